// The flash control file and its version list, the two entry builders
// (from the file, from the adapter), the lookup by subsystem ids and the
// update policy. Versions are compared as texts, byte by byte.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "../cli/state/option_state.h"
#include "../core/reqfile.h"
#include "../flashupdate/flashupdate.h"
#include "flashctl.h"
#include "nvram_image.h"

FlashCtrVersionEntry *g_VersionCtrEntryList = nullptr;

namespace {

const size_t kLineMax = 254;
const char kDelimiters[] = "\n\r\t,";

void trim_blanks(std::string &s)
{
    size_t b = s.find_first_not_of(' ');
    size_t e = s.find_last_not_of(' ');
    s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Copies a field into its entry text; false when it is longer than limit.
bool set_text(char *dest, size_t limit, const std::string &field)
{
    if (field.size() > limit)
        return false;
    memcpy(dest, field.data(), field.size());
    dest[field.size()] = '\0';
    return true;
}

void set_version(uint8_t *dest, uint32_t width, const std::string &field)
{
    std::string copy = field;
    FillVersion(&copy[0], dest, width);
}

// Fills an entry from one line's fields; false when a field is too long.
bool fill_from_line(FlashCtrVersionEntry *e, char *line)
{
    std::vector<std::string> fields;
    char *save = nullptr;
    for (char *tok = strtok_r(line, kDelimiters, &save); tok != nullptr && fields.size() < 9;
         tok = strtok_r(nullptr, kDelimiters, &save)) {
        std::string f = tok;
        trim_blanks(f);
        fields.push_back(f);
    }
    fields.resize(9);
    if (!set_text(e->SubSystemDeviceId, 9, fields[0]) || !set_text(e->SubSystemVendorId, 9, fields[1]) ||
        !set_text(e->Model, 31, fields[2]) || !set_text(e->ImageFileName, 255, fields[7]))
        return false;
    set_version(e->BiosVersion, 2, fields[3]);
    set_version(e->EfiVersion, 2, fields[4]);
    set_version(e->FCodeVersion, 2, fields[5]);
    set_version(e->FirmwareVersion, 3, fields[6]);
    set_version(e->MultiBootVersion, 3, fields[8]);
    return true;
}

bool skipped(const char *line)
{
    while (*line == ' ' || *line == '\t')
        line++;
    return *line == '\0' || *line == '\n' || *line == '\r' || *line == '#' || *line == ';';
}

// The adapter's subsystem ids from its current NVRAM image, "0x%04x".
void subsystem_texts(const CoreDevice *dev, char *device, char *vendor)
{
    uint32_t ssdid = core_nvram_image_value(dev, CoreImage::Current, 128);
    uint32_t ssvid = core_nvram_image_value(dev, CoreImage::Current, 127);
    snprintf(device, 10, "0x%04x", ssdid & 0xFFFFu);
    snprintf(vendor, 10, "0x%04x", ssvid & 0xFFFFu);
}

std::string field_text(const char *field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

void two_part_text(char *out, size_t size, const uint8_t *v) { snprintf(out, size, "%d.%02d", v[0], v[1]); }

// The policy's comparison: -1, 0 or 1 as the texts sort.
int compare(const char *a, const char *b)
{
    int c = strcmp(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

struct VersionTexts {
    char bios[16], efi[16], fcode[16], fw[24], mb[24];
};

void texts_of(const FlashCtrVersionEntry *e, VersionTexts *t)
{
    two_part_text(t->bios, sizeof(t->bios), e->BiosVersion);
    two_part_text(t->efi, sizeof(t->efi), e->EfiVersion);
    two_part_text(t->fcode, sizeof(t->fcode), e->FCodeVersion);
    snprintf(t->fw, sizeof(t->fw), "%d.%02d.%02d", e->FirmwareVersion[0], e->FirmwareVersion[1],
             e->FirmwareVersion[2]);
    snprintf(t->mb, sizeof(t->mb), "%02d%02d%02d", e->MultiBootVersion[0], e->MultiBootVersion[1],
             e->MultiBootVersion[2]);
}

} // namespace

ZC_EXPORT FlashCtrVersionEntry *CreateNewEntry(void)
{
    return static_cast<FlashCtrVersionEntry *>(CoreZMalloc(sizeof(FlashCtrVersionEntry)));
}

ZC_EXPORT FlashCtrVersionEntry *InsertNewEntry(FlashCtrVersionEntry *entry)
{
    if (entry == nullptr)
        return g_VersionCtrEntryList;
    entry->Next = nullptr;
    if (g_VersionCtrEntryList == nullptr) {
        g_VersionCtrEntryList = entry;
        return entry;
    }
    FlashCtrVersionEntry *tail = g_VersionCtrEntryList;
    while (tail->Next != nullptr)
        tail = tail->Next;
    tail->Next = entry;
    return g_VersionCtrEntryList;
}

ZC_EXPORT void DeleteFlashCtrVersionList(void)
{
    FlashCtrVersionEntry *e = g_VersionCtrEntryList;
    while (e != nullptr) {
        FlashCtrVersionEntry *next = e->Next;
        CoreFree(e);
        e = next;
    }
    g_VersionCtrEntryList = nullptr;
    WEXOLogMessage(CORE_MSG_DEBUG, "DeleteFlashCtrVersionList: OK.");
}

ZC_EXPORT void PrintFlashCtrVersionList(const FlashCtrVersionEntry *first)
{
    int n = 1;
    for (const FlashCtrVersionEntry *e = first; e != nullptr; e = e->Next, n++) {
        std::string dev = field_text(e->SubSystemDeviceId, sizeof(e->SubSystemDeviceId));
        std::string ven = field_text(e->SubSystemVendorId, sizeof(e->SubSystemVendorId));
        std::string model = field_text(e->Model, sizeof(e->Model));
        std::string file = field_text(e->ImageFileName, sizeof(e->ImageFileName));
        WEXOLogMessage(CORE_MSG_DEBUG, "%2d: %s %s %s %d.%02d %d.%02d %d.%02d %d.%02d.%02d %s %02d.%02d.%02d ", n,
                       dev.c_str(), ven.c_str(), model.c_str(), e->BiosVersion[0], e->BiosVersion[1],
                       e->EfiVersion[0], e->EfiVersion[1], e->FCodeVersion[0], e->FCodeVersion[1],
                       e->FirmwareVersion[0], e->FirmwareVersion[1], e->FirmwareVersion[2], file.c_str(),
                       e->MultiBootVersion[0], e->MultiBootVersion[1], e->MultiBootVersion[2]);
    }
}

ZC_EXPORT uint32_t FillVersion(char *text, uint8_t *dest, uint32_t width)
{
    if (text == nullptr)
        return CORE_FAIL;
    if (dest == nullptr)
        return 0;
    char *save = nullptr;
    uint32_t i = 0;
    for (char *part = strtok_r(text, ".", &save); part != nullptr && i < width;
         part = strtok_r(nullptr, ".", &save), i++)
        dest[i] = (uint8_t)strtoul(part, nullptr, 10);
    return 0;
}

ZC_EXPORT uint32_t BuildFlashCtrListFromFile(const char *path)
{
    static const char *fn = "BuildFlashCtrListFromFile";
    FILE *f = core_open_request_file(path);
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s: Unable to open file '%s'!", fn, path != nullptr ? path : "");
        return FLASHCTR_ERR_OPEN;
    }
    char line[kLineMax + 2];
    uint32_t number = 0;
    while (fgets(line, sizeof(line), f) != nullptr) {
        number++;
        size_t n = strlen(line);
        if (n > 0 && line[n - 1] != '\n' && !feof(f)) {
            // A line longer than the format allows: skipped whole.
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
            WEXOLogMessage(CORE_MSG_ERROR, "%s: Line %u is too long, skipped!", fn, number);
            continue;
        }
        if (skipped(line))
            continue;
        FlashCtrVersionEntry *e = CreateNewEntry();
        if (e == nullptr) {
            fclose(f);
            DeleteFlashCtrVersionList();
            return FLASHCTR_ERR_NO_MEMORY;
        }
        if (!fill_from_line(e, line)) {
            WEXOLogMessage(CORE_MSG_ERROR, "%s: Line %u has a field too long, skipped!", fn, number);
            CoreFree(e);
            continue;
        }
        InsertNewEntry(e);
    }
    fclose(f);
    PrintFlashCtrVersionList(g_VersionCtrEntryList);
    return 0;
}

ZC_EXPORT FlashCtrVersionEntry *GetVersionFromFlashCtrFile(const CoreDevice *dev, FlashCtrVersionEntry *dest)
{
    if (dev == nullptr || dest == nullptr || g_VersionCtrEntryList == nullptr)
        return dest;
    char device[10], vendor[10];
    subsystem_texts(dev, device, vendor);
    for (const FlashCtrVersionEntry *e = g_VersionCtrEntryList; e != nullptr; e = e->Next) {
        if (strcasecmp(e->SubSystemDeviceId, device) == 0 && strcasecmp(e->SubSystemVendorId, vendor) == 0) {
            memcpy(dest, e, sizeof(*dest));
            // The copy is the caller's: it must not point into the list.
            dest->Next = nullptr;
            break;
        }
    }
    return dest;
}

ZC_EXPORT FlashCtrVersionEntry *BuildFlashCtrListFromHBA(const CoreDevice *dev, FlashCtrVersionEntry *dest)
{
    if (dev == nullptr || dest == nullptr)
        return nullptr;
    memset(dest, 0, sizeof(*dest));
    subsystem_texts(dev, dest->SubSystemDeviceId, dest->SubSystemVendorId);
    const DeviceNodeProperty &n = dev->DeviceNodeProperty;
    std::string model = field_text(n.Model, sizeof(n.Model));
    set_text(dest->Model, 31, model.substr(0, 31));
    std::string bios = field_text(n.OptionRomVersion, sizeof(n.OptionRomVersion));
    uint32_t kind = CoreGetKZPType(dev);
    char text[40];
    if (kind < 8) {
        char clean[40] = {0};
        if (CleanStr(bios.c_str(), clean) != 0)
            clean[0] = '\0';
        set_version(dest->BiosVersion, 2, clean);
        set_version(dest->FirmwareVersion, 3, field_text(n.FirmwareVersion, sizeof(n.FirmwareVersion)));
        return dest;
    }
    set_version(dest->BiosVersion, 2, bios);
    const uint8_t *efi = reinterpret_cast<const uint8_t *>(&n.EfiVersion);
    const uint8_t *fcode = reinterpret_cast<const uint8_t *>(&n.FCodeVersion);
    const uint8_t *fw = reinterpret_cast<const uint8_t *>(&n.FlashFirmwareVersion);
    if ((n.OptionRomFlags & 0x2u) != 0) {
        snprintf(text, sizeof(text), "%d.%02d", efi[0], efi[1]);
        set_version(dest->EfiVersion, 2, text);
    }
    snprintf(text, sizeof(text), "%d.%02d", fcode[0], fcode[1]);
    set_version(dest->FCodeVersion, 2, text);
    if ((n.OptionRomFlags & 0x1u) != 0) {
        snprintf(text, sizeof(text), "%d.%02d.%02d", fw[0], fw[1], fw[2]);
        set_version(dest->FirmwareVersion, 3, text);
    }
    if (kind > 11) {
        CnaImageVersions v;
        memset(&v, 0, sizeof(v));
        if (GetExistingCNAFlashImageVersions(dev, &v) == 0) {
            snprintf(text, sizeof(text), "%d.%02d.%02d", v.ExistingMbi[0], v.ExistingMbi[1], v.ExistingMbi[2]);
            WEXOLogMessage(CORE_MSG_DEBUG, "BuildFlashCtrListFromHBA: MultibootVersion=%s", text);
            set_version(dest->MultiBootVersion, 3, text);
        }
    }
    return dest;
}

ZC_EXPORT uint32_t GetFlashUpdatePolicy(const CoreDevice *dev, const FlashCtrVersionEntry *adapter,
                                        const FlashCtrVersionEntry *file)
{
    if (adapter == nullptr || file == nullptr)
        return 0;
    uint32_t kind = dev != nullptr ? CoreGetKZPType(dev) : 2;
    VersionTexts a, f;
    texts_of(adapter, &a);
    texts_of(file, &f);
    int bios = compare(a.bios, f.bios), efi = compare(a.efi, f.efi), fcode = compare(a.fcode, f.fcode);
    int fw = compare(a.fw, f.fw), mb = compare(a.mb, f.mb);
    bool boot_kind = kind >= 8 && kind <= 13;
    bool mb_kind = kind > 14;
    switch (g_iFlashMode) {
    case FLASH_MODE_STANDARD:
        WEXOLogMessage(CORE_MSG_DEBUG, "Standard mode.");
        if (boot_kind)
            return bios < 0 || efi < 0 || fcode < 0 || fw < 0 || ((kind == 12 || kind == 13) && mb < 0) ? 1 : 0;
        return (mb_kind ? mb : bios) < 0 ? 1 : 0;
    case FLASH_MODE_FORCE_WRITE:
        WEXOLogMessage(CORE_MSG_DEBUG, "Force Write mode.");
        return 1;
    case FLASH_MODE_FORCE_REWRITE:
        WEXOLogMessage(CORE_MSG_DEBUG, "Force ReWrite mode.");
        if (boot_kind)
            return bios <= 0 || efi <= 0 || fcode <= 0 || fw <= 0 ? 1 : 0;
        return (mb_kind ? mb : bios) <= 0 ? 1 : 0;
    case FLASH_MODE_FORCE_DOWNGRADE:
        WEXOLogMessage(CORE_MSG_DEBUG, "Force Downgrade mode.");
        if (boot_kind)
            return bios != 0 || efi != 0 || fcode != 0 || fw != 0 ? 1 : 0;
        return (mb_kind ? mb : bios) != 0 ? 1 : 0;
    default:
        WEXOLogMessage(CORE_MSG_ERROR, "GetFlashUpdatePolicy: Unknown command line option!");
        return 0;
    }
}
