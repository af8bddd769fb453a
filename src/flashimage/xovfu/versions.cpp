// The flash utility library's versions: the version texts of an image
// file (layout table or multi-boot block), the table bounds and chip
// revision checks, the adapters an image serves with its chip-revision
// text, the version texts of an adapter's flash and a port's boot
// information.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include <fcm/zastrel_ids.h>

#include "../ilt.h"
#include "xovfu_internal.h"

namespace {

const uint32_t kMbvAt = 0xBFFC0;
const uint32_t kMbvMinSize = 0xC0002;

void pxe_text(char *field, const uint8_t pair[2])
{
    char major[8];
    snprintf(major, sizeof(major), "%.2x", pair[0]);
    xovfu_text(field, "%c.0.%c.%x", major[0], major[1], pair[1]);
}

bool zero(const uint8_t *v, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (v[i] != 0)
            return false;
    return true;
}

void pair_text(char *field, const uint8_t pair[2])
{
    if (!zero(pair, 2))
        xovfu_text(field, "%u.%u", pair[0], pair[1]);
}

void fw_text(char *field, const uint8_t v[3])
{
    if (!zero(v, 3))
        xovfu_text(field, "%u.%.2u.%.2u", v[0], v[1], v[2]);
}

void trailer_text(char *field, const uint8_t v[3])
{
    if (!zero(v, 3))
        xovfu_text(field, "%u.%u.%u", v[0], v[1], v[2]);
}

const ILT_Region_t *region_at(const void *image, int32_t i)
{
    return reinterpret_cast<const ILT_Region_t *>(ilt_bytes(image) + ILT_ENTRY_SIZE * (uint32_t)(i + 1));
}

int32_t last_region(const void *image) { return (int32_t)fi_le16(ilt_bytes(image) + 10) - 2; }

} // namespace

ZC_EXPORT uint32_t xovfuValidateMBV(const uint8_t *image, uint32_t size)
{
    if (image == nullptr || size < kMbvMinSize) {
        xovfuLogMessage(2, "xovfuValidateMBV: Image too small");
        return 0;
    }
    if (memcmp(image + kMbvAt, "ZMBV", 4) != 0) {
        xovfuLogMessage(2, "xovfuValidateMBV: Invalid signature");
        return 0;
    }
    return 1;
}

ZC_EXPORT uint32_t xovfuILT_ValidateILTHeader(const uint8_t *image, uint32_t size)
{
#define VH "xovfuILT_ValidateILTHeader "
    if (image == nullptr)
        return 0;
    if (size < ILT_HEADER_SIZE) {
        xovfuLogMessage(1, VH "buffer is too small - no ILT_Header_t");
        return 0;
    }
    uint64_t n = fi_le16(image + 10);
    if (n > ILT_MAX_ENTRIES) {
        xovfuLogMessage(1, VH "invalid ILT Region count");
        return 0;
    }
    if (size < 32 * n) {
        xovfuLogMessage(1, VH "buffer is too small - missing ILT_Region_t");
        return 0;
    }
    if (size < 32 * n + 32) {
        xovfuLogMessage(1, VH "buffer is too small - no ILT_Timestamp_t");
        return 0;
    }
    if (size < 32 * n + 40) {
        xovfuLogMessage(1, VH "buffer is too small - no ILT_CardTypeHeader_t");
        return 0;
    }
    uint32_t lists = fi_le16(image + 32 * n + 32);
    uint64_t at = 32 * n + 40;
    for (uint32_t i = 0; i < lists; i++) {
        if (!fi_fits(size, at, ILT_CARD_LIST_SIZE)) {
            xovfuLogMessage(1, VH "buffer is too small - no ILT_CardTypeList_t header");
            return 0;
        }
        uint64_t entries = fi_le16(image + at + 2);
        if (entries > ILT_MAX_LIST_ENTRIES) {
            xovfuLogMessage(1, VH "invalid ILT Region count");
            return 0;
        }
        if (!fi_fits(size, at + ILT_CARD_LIST_SIZE, ILT_CARD_ENTRY_SIZE * entries)) {
            xovfuLogMessage(1, VH "buffer is too small - missing ILT_CardTypeList_Entry_t");
            return 0;
        }
        at += ILT_CARD_LIST_SIZE + ILT_CARD_ENTRY_SIZE * entries;
    }
    return 1;
#undef VH
}

ZC_EXPORT uint32_t xovfuValidateILTChipVersion(uint32_t chip_rev, const uint8_t *image, uint32_t size)
{
#define CV "xovfuValidateILTChipVersion: "
    xovfuLogMessage(0, CV "Enter...");
    uint16_t rev = (uint16_t)chip_rev;
    if (image == nullptr || size < ILT_HEADER_SIZE) {
        xovfuLogMessage(0, CV "Image buffer too small");
        return XOVFU_STATUS_NOT_FOR_ADAPTER;
    }
    if (xovfuILT_Header_CompareSignature(image) == 0) {
        xovfuLogMessage(0, CV "ILT signature not match!");
        return XOVFU_STATUS_ILT_SIGNATURE;
    }
    bool named = false, matched = false, firmware = false;
    if (ilt_entries_fit(image, size)) {
        for (int32_t i = 0; i <= last_region(image); i++) {
            const ILT_Region_t *r = region_at(image, i);
            uint16_t code = ilt_region_code(r), entry_rev = ilt_region_chip_rev(r);
            xovfuLogMessage(0, CV "Region Index=%d, RegionType=0x%02x, ILT Chip Revision=0x%02x", i, code,
                            entry_rev);
            if (entry_rev != 0) {
                named = true;
                matched = matched || entry_rev == rev;
            }
            if ((rev == 0x54 && code == XOVFU_REGION_V9M_FW) || (rev != 0x54 && rev != 0 && code == XOVFU_REGION_FW))
                firmware = true;
        }
    }
    uint32_t result = firmware && (matched || !named) ? 0 : XOVFU_STATUS_CHIP_NOT_IN_IMAGE;
    if (result != 0)
        xovfuLogMessage(0, CV "chipRevision 0x%02x not found in image", rev);
    xovfuLogMessage(0, CV "return %d", result);
    return result;
#undef CV
}

ZC_EXPORT uint32_t xovfuGetImageFWVersions(const uint8_t *image, FlashImageVersionInfo *record, uint32_t size)
{
    if (image == nullptr || record == nullptr || !ilt_table_fits(image, size))
        return XOVFU_STATUS_ILT_CORRUPT;
    uint32_t family = 0;
    if (xovfuILT_CardTypeList_SearchSignatureInDefaultCardList(image, ZDEV_FU_V9M_BASE, 0xFFFF, 0xFFFF) != 0)
        family = ZDEV_FU_V9M_BASE;
    else if (xovfuILT_CardTypeList_SearchSignatureInDefaultCardList(image, ZDEV_FU_POMET_BASE, 0xFFFF, 0xFFFF) != 0)
        family = ZDEV_FU_POMET_BASE;
    else if (xovfuILT_CardTypeList_SearchSignatureInDefaultCardList(image, ZDEV_FU_DRUNE_BASE, 0xFFFF, 0xFFFF) != 0)
        family = ZDEV_FU_DRUNE_BASE;
    else
        family = ZDEV_WANDREL_A;
    memcpy(record->NewMbi, image + 13, 3);
    uint32_t status = 0;
    bool wandrel = xovfuIsWandrelDevice((int32_t)family) != 0;
    for (int32_t i = 0; i <= last_region(image); i++) {
        const ILT_Region_t *r = xovfuILT_Region_GetRegionByIndex(image, (uint16_t)i);
        if (r == nullptr)
            continue;
        if (wandrel) {
            if (ilt_region_code(r) == XOVFU_REGION_MPI_FW) {
                for (int k = 0; k < 3; k++)
                    record->NewMpiFirmware[k] = ilt_region_ver(r, k);
                xovfuLogMessage(0, "xovfuGetImageFWVersions() NewMpiFwVersion=[%u.%u.%u]", record->NewMpiFirmware[0],
                                record->NewMpiFirmware[1], record->NewMpiFirmware[2]);
            } else {
                xovfuLogMessage(0, "xovfuGetImageFWVersions: Unknown DeviceID %x", family);
                status = XOVFU_STATUS_UNKNOWN_DEVICE;
            }
            continue;
        }
        bool known = false;
        if (xovfu_validate_region(family, r, image, record, size, &known) != 0)
            status = XOVFU_STATUS_INVALID;
    }
    xovfuLogMessage(0, "xovfuGetImageFWVersions: complete with status=%u", status);
    return status;
}

ZC_EXPORT uint32_t xovfuGetFirmwareImageVersion(FlashVersionTexts *versions, uint32_t size, const uint8_t *image)
{
    if (image == nullptr || versions == nullptr)
        return XOVFU_STATUS_FAILURE;
    memset(versions, 0, sizeof(*versions));
    // An older image's first bytes may pass the table's bounds check: the
    // multi-boot block is looked for whenever no signed table is there.
    bool fits = xovfuILT_ValidateILTHeader(image, size) != 0;
    if (!fits || xovfuILT_Header_CompareSignature(image) == 0) {
        if (xovfuValidateMBV(image, size) == 0) {
            xovfuLogMessage(3, fits ? "xovfuGetFirmwareImageVersion: Invalid ILTHeader signature"
                                    : "xovfuGetFirmwareImageVersion: Invalid ILTHeader");
            return XOVFU_STATUS_ILT_CORRUPT;
        }
        const uint8_t *v = image + kMbvAt + 4;
        xovfu_text(versions->MultiBootVersion, "%d.%.2d.%.2d", v[0], v[1], v[2]);
        xovfu_text(versions->MultiBootVersionF2, "%d.%d.%d", v[0], v[1], v[2]);
        return 0;
    }
    const uint8_t *v = image + 13;
    xovfu_text(versions->MultiBootVersion, "%d.%.2d.%.2d", v[0], v[1], v[2]);
    xovfu_text(versions->MultiBootVersionF2, "%u.%u.%u", v[0], v[1], v[2]);
    FlashImageVersionInfo r;
    memset(&r, 0, sizeof(r));
    if (xovfuGetImageFWVersions(image, &r, size) != 0)
        return 0;
    fw_text(versions->FCFirmwareVersion, r.NewFcFirmware);
    fw_text(versions->NICFirmwareVersion, r.NewMpiFirmware);
    fw_text(versions->NICFirmwareVersion, r.NewNicFirmware);
    if (!zero(r.NewPxeBoot, 2))
        pxe_text(versions->NicBiosBoot, r.NewPxeBoot);
    if (!zero(r.NewNicEfi, 2))
        pxe_text(versions->NicEFIBoot, r.NewNicEfi);
    pair_text(versions->NicFCodeBoot, r.NewNicFCode);
    pair_text(versions->FCBiosBoot, r.NewFcBios);
    pair_text(versions->FCFCodeBoot, r.NewFcFCode);
    pair_text(versions->FCEFIBoot, r.NewFcEfi);
    pair_text(versions->FCoEBiosBoot, r.NewFcoeBios);
    pair_text(versions->FCoEFCodeBoot, r.NewFcoeFCode);
    pair_text(versions->FCoEEFIBoot, r.NewFcoeEfi);
    pair_text(versions->iSCSIBiosBoot, r.NewIscsiBios);
    pair_text(versions->iSCSIFCodeBoot, r.NewIscsiFCode);
    pair_text(versions->iSCSIEFIBoot, r.NewIscsiEfi);
    trailer_text(versions->CRBInit, r.NewCrbInit);
    trailer_text(versions->PegTune, r.NewPegtune);
    trailer_text(versions->BootLoader, r.NewBootloader);
    return 0;
}

namespace {

const char *chip_name(uint16_t value, char *scratch, size_t room)
{
    switch (value) {
    case 0x01:
        return "A0";
    case 0x02:
    case 0x54:
        return "B0";
    case 0x55:
        return "B1";
    case 0x58:
        return "C0";
    case 0x5C:
        return "D0";
    default:
        snprintf(scratch, room, "0x%2.2X", value);
        return scratch;
    }
}

} // namespace

ZC_EXPORT uint32_t xovfuGetFirmwareImageSupportedAdapters(XovfuSupportedAdapter **list, uint32_t *count,
                                                          const uint8_t *image, uint32_t size)
{
#define SA "xovfuGetFirmwareImageSupportedAdapters: "
    if (list == nullptr || count == nullptr)
        return XOVFU_STATUS_FAILURE;
    *list = nullptr;
    *count = 0;
    if (g_xovfuLogMsg == nullptr && gDeviceUpdateFunctionCount > 0)
        g_xovfuLogMsg = gDeviceUpdateFunctions[gDeviceUpdateFunctionCount - 1].LogMessage;
    if (xovfuILT_ValidateILTHeader(image, size) == 0) {
        xovfuLogMessage(3, SA "Invalid ILTHeader");
        return XOVFU_STATUS_ILT_CORRUPT;
    }
    if (xovfuILT_Header_CompareSignature(image) == 0) {
        xovfuLogMessage(3, SA "Invalid ILTHeader signature");
        return XOVFU_STATUS_ILT_CORRUPT;
    }
    uint16_t lists = xovfuILT_CardType_Header_GetNumOfCardTypeList(image);
    xovfuLogMessage(0, SA "numberOfCardType=%x", lists);
    uint32_t status = 0, n = 0;
    XovfuSupportedAdapter *items = nullptr;
    for (uint16_t i = 0; i < lists && status != XOVFU_STATUS_NO_MEMORY; i++) {
        const uint8_t *l = static_cast<const uint8_t *>(xovfuILT_CardTypeList_GetCardTypeListByIndex(image, i));
        if (l == nullptr) {
            status = XOVFU_STATUS_INVALID;
            continue;
        }
        if (fi_le16(l) == 0 && lists != 1)
            continue;
        uint16_t entries = fi_le16(l + 2);
        xovfuLogMessage(0, SA "list i=%x list->noEntriesInList=%x", i, entries);
        for (uint32_t e = 0; e < entries; e++) {
            const uint8_t *b = l + ILT_CARD_LIST_SIZE + ILT_CARD_ENTRY_SIZE * e;
            XovfuSupportedAdapter item = {fi_le16(b + 2), fi_le16(b), fi_le16(b + 6), fi_le16(b + 4)};
            bool seen = false;
            for (uint32_t k = 0; k < n && !seen; k++)
                seen = memcmp(&items[k], &item, sizeof(item)) == 0;
            if (seen)
                continue;
            auto *grown = static_cast<XovfuSupportedAdapter *>(CoreZMalloc(sizeof(item) * (uint64_t)(n + 1)));
            if (grown == nullptr) {
                status = XOVFU_STATUS_NO_MEMORY;
                CoreFree(items);
                items = nullptr;
                n = 0;
                break;
            }
            if (items != nullptr) {
                memcpy(grown, items, sizeof(item) * n);
                CoreFree(items);
            }
            items = grown;
            items[n++] = item;
            xovfuLogMessage(0, SA "added entry sid=%4.4x vid=%4.4x ssid=%4.4x svid=%4.4x", item.DeviceId,
                            item.VendorId, item.SubsystemDeviceId, item.SubsystemVendorId);
        }
    }
    xovfuLogMessage(0, SA "returns %u entries", n);
    *list = items;
    *count = n;
    return status;
#undef SA
}

ZC_EXPORT uint32_t xovfuGetFirmwareImageSupportedAdaptersV2(XovfuSupportedAdapter **list, uint32_t *count,
                                                            char **text, const uint8_t *image, uint32_t size)
{
    if (text == nullptr)
        return XOVFU_STATUS_FAILURE;
    *text = nullptr;
    const size_t kText = 128;
    char *t = static_cast<char *>(CoreZMalloc(kText));
    if (t == nullptr)
        return XOVFU_STATUS_NO_MEMORY;
    uint32_t st = xovfuGetFirmwareImageSupportedAdapters(list, count, image, size);
    if (st != 0) {
        xovfuLogMessage(0, "xovfuGetFirmwareImageSupportedAdaptersV2: Failure retrieving cardList");
        CoreFree(t);
        return st;
    }
    bool v9m = false, wandrel = false;
    for (uint32_t i = 0; i < *count; i++) {
        v9m = v9m || xovfuIsV9MDevice((int32_t)(*list)[i].DeviceId) != 0;
        wandrel = wandrel || xovfuIsWandrelDevice((int32_t)(*list)[i].DeviceId) != 0;
    }
    std::vector<uint16_t> values;
    auto gather = [&](uint16_t v) {
        if (values.size() < 8 && std::find(values.begin(), values.end(), v) == values.end())
            values.push_back(v);
    };
    uint16_t n = fi_le16(image + 10);
    if (n != 1) {
        for (int32_t i = 0; i <= (int32_t)n - 2; i++) {
            const ILT_Region_t *r = xovfuILT_Region_GetRegionByIndex(image, (uint16_t)i);
            if (r == nullptr)
                continue;
            gather(ilt_region_chip_rev(r));
            uint16_t code = ilt_region_code(r);
            if (wandrel && code == XOVFU_REGION_FC_FW) {
                gather(1);
                gather(2);
            } else if (v9m && code == XOVFU_REGION_V9M_FW) {
                gather(0x54);
            } else if (v9m && code == XOVFU_REGION_FW) {
                gather(0x58);
            }
        }
    }
    std::string names;
    for (uint16_t v : values) {
        if (v == 0)
            continue;
        char scratch[16];
        if (!names.empty())
            names += ", ";
        names += chip_name(v, scratch, sizeof(scratch));
    }
    snprintf(t, kText, "%s", names.empty() ? "UNKNOWN" : names.c_str());
    xovfuLogMessage(0, "xovfuGetFirmwareImageSupportedAdaptersV2 reporting chipID's [%s]", t);
    *text = t;
    return 0;
}

ZC_EXPORT uint32_t xovfuFindLegacyFirmwareTag(const uint8_t *image, uint32_t size, const char *family)
{
    if (image == nullptr || family == nullptr || strlen(family) != 2)
        return 0;
    const uint32_t kTag = 16;
    for (uint64_t p = 0; p + kTag <= size; p++) {
        const char *t = reinterpret_cast<const char *>(image + p);
        if (memcmp(t, "Kzp", 3) == 0 && memcmp(t + 3, family, 2) == 0 && memcmp(t + 5, "xx", 2) == 0 &&
            memcmp(t + 8, "Firmware", 8) == 0)
            return 1;
    }
    return 0;
}

namespace {

// One older single-family firmware file: its tag digits and device ids.
struct LegacyFamily {
    const char *digits;
    uint16_t ids[2];
    uint32_t count;
};
const LegacyFamily kLegacy[] = {
    {"24", {ZDEV_4G_EXTRA, ZDEV_4G_PCIE}, 2},
    {"25", {ZDEV_8G_A, 0}, 1},
};

} // namespace

ZC_EXPORT uint32_t xovfuGetFirmwareImageSupportedAdaptersV3(XovfuSupportedAdapter **list, uint32_t *count,
                                                            char **text, const uint8_t *image, uint32_t size)
{
    if (list == nullptr || count == nullptr || text == nullptr)
        return XOVFU_STATUS_FAILURE;
    *list = nullptr;
    *count = 0;
    *text = nullptr;
    for (const LegacyFamily &f : kLegacy) {
        if (xovfuFindLegacyFirmwareTag(image, size, f.digits) == 0)
            continue;
        auto *items = static_cast<XovfuSupportedAdapter *>(CoreZMalloc(sizeof(XovfuSupportedAdapter) * f.count));
        char *t = static_cast<char *>(CoreZMalloc(24));
        if (items == nullptr || t == nullptr) {
            CoreFree(items);
            CoreFree(t);
            return XOVFU_STATUS_NO_MEMORY;
        }
        for (uint32_t i = 0; i < f.count; i++)
            items[i] = {f.ids[i], ZASTREL_PCI_VENDOR_ID, 0xFFFF, 0xFFFF};
        snprintf(t, 24, "NA");
        *list = items;
        *count = f.count;
        *text = t;
        return 0;
    }
    return xovfuGetFirmwareImageSupportedAdaptersV2(list, count, text, image, size);
}

namespace {

#define GV "xovfuGetFlashVersions: "

// The version after "ersion" in the first 256 bytes of a firmware region.
void scan_version(char *field, const uint8_t *region, uint32_t size)
{
    if (size < 256)
        return;
    char text[256];
    memcpy(text, region, 255);
    text[255] = '\0';
    for (uint32_t p = 0; p <= 223; p++) {
        if (memcmp(text + p, "ersion", 6) != 0)
            continue;
        const char *v = text + p + 6;
        while (*v == ' ')
            v++;
        size_t n = strcspn(v, " $");
        xovfu_text(field, "%.*s", (int)std::min<size_t>(n, 23), v);
        return;
    }
}

struct Reader {
    XovfuDeviceUpdateFunctions *entry;
    void *device;
    uint32_t device_id;
};

// Reads a region; a failure is logged with the step's texts.
uint32_t read(const Reader &r, uint32_t region, const char *what, bool with_code, uint8_t **buf, uint32_t *size)
{
    uint32_t st = xovfuMakeFlashRegionBuffer(r.device, r.device_id, region, size, buf);
    char line[160];
    if (st != 0) {
        if (with_code)
            snprintf(line, sizeof(line), GV "xovfuMakeFlashRegionBuffer(%s %x) failed with error %u", what, region,
                     st);
        else
            snprintf(line, sizeof(line), GV "xovfuMakeFlashRegionBuffer(%s) failed with error %u", what, st);
        xovfuLogMessage(3, "%s", line);
        *buf = nullptr;
        return st;
    }
    st = r.entry->ReadFlashRegion != nullptr ? r.entry->ReadFlashRegion(r.device, region, *size, *buf) : 1;
    if (st != 0) {
        if (with_code)
            snprintf(line, sizeof(line), GV "xovfuReadFlashRegion(%s %x) failed with error %u", what, region, st);
        else
            snprintf(line, sizeof(line), GV "xovfuReadFlashRegion(%s) failed with error %u", what, st);
        xovfuLogMessage(3, "%s", line);
        free(*buf);
        *buf = nullptr;
    }
    return st;
}

using ReaderFn = uint32_t (*)(const uint8_t *, FlashImageVersionInfo *, uint16_t, uint32_t);

// A boot-code region read by the family's reader into a zeroed record.
uint32_t boot_versions(const Reader &r, uint32_t region, const char *what, ReaderFn reader, uint16_t type,
                       FlashImageVersionInfo *rec)
{
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    uint32_t st = read(r, region, what, true, &buf, &size);
    if (st != 0)
        return st;
    memset(rec, 0, sizeof(*rec));
    st = reader(buf, rec, type, size);
    free(buf);
    if (st != 0)
        xovfuLogMessage(3, GV "xovfuGetImageBootVersions(%s) failed with error %u", what, st);
    return st;
}

// The boot-code texts of one function from a record's pairs.
void boot_texts(const uint8_t bios[2], const uint8_t fcode[2], const uint8_t efi[2], char *bios_field,
                char *fcode_field, char *efi_field)
{
    pair_text(bios_field, bios);
    pair_text(fcode_field, fcode);
    pair_text(efi_field, efi);
}

bool region_in_layout(const Reader &r, uint32_t region)
{
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    uint32_t st = xovfuMakeFlashRegionBuffer(r.device, r.device_id, region, &size, &buf);
    free(buf);
    return st == 0;
}

} // namespace

ZC_EXPORT uint32_t xovfuGetFlashVersions(void *device, uint32_t device_id, uint32_t, FlashVersionTexts *out)
{
    xovfuLogMessage(0, "xovfuGetFlashVersions");
    if (out == nullptr)
        return XOVFU_STATUS_MISSING_ARGUMENT;
    memset(out, 0, sizeof(*out));
    XovfuDeviceUpdateFunctions *e = xovfu_select(device_id);
    if (e == nullptr)
        return XOVFU_STATUS_UNKNOWN_DEVICE;
    xovfuLogMessage(0, GV "DeviceID protocol supported");
    Reader r{e, device, device_id};
    int32_t id = (int32_t)device_id;
    bool v9m = xovfuIsV9MDevice(id) != 0, pomet = xovfuIsPometDevice(id) != 0, drune = xovfuIsDruneDevice(id) != 0;
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    uint32_t st = read(r, XOVFU_REGION_VPD, "VPD", false, &buf, &size);
    if (st != 0)
        return st;
    XovfuVpdInfo *info = static_cast<XovfuVpdInfo *>(xovfuZMalloc(sizeof(XovfuVpdInfo)));
    if (info == nullptr) {
        free(buf);
        return XOVFU_STATUS_NO_MEMORY;
    }
    st = xovfuGetVPDInfoFromBuf(buf, size, info);
    free(buf);
    if (st != 0) {
        xovfuLogMessage(3, GV "xovfuGetVPDInfoFromBuf() failed with error %u", st);
        free(info);
        return st;
    }
    for (uint32_t i = 0; i < info->Count && i < XOVFU_VPD_ENTRIES; i++) {
        const XovfuVpdInfoEntry &x = info->Entries[i];
        if (strcmp(x.Keyword, "RM") != 0 && strcmp(x.Keyword, "V9") != 0)
            continue;
        auto number = [&](size_t from, size_t n) {
            std::string d(x.Data);
            return from < d.size() ? atoi(d.substr(from, n).c_str()) : 0;
        };
        int major = number(0, 2), minor = number(2, 2), sub = number(4, std::string::npos);
        xovfu_text(out->MultiBootVersion, "%d.%.2d.%.2d", major, minor, sub);
        xovfu_text(out->MultiBootVersionF2, "%d.%d.%d", major, minor, sub);
        xovfuLogMessage(0, GV "MultiBootVersion=%s", out->MultiBootVersion);
        break;
    }
    free(info);
    uint32_t fw_region;
    if (v9m)
        fw_region = region_in_layout(r, XOVFU_REGION_V9M_FW) ? XOVFU_REGION_V9M_FW : XOVFU_REGION_FW;
    else if (pomet || drune)
        fw_region = XOVFU_REGION_FW;
    else {
        xovfuLogMessage(0, GV "DeviceID HW not supported");
        return XOVFU_STATUS_UNKNOWN_DEVICE;
    }
    if ((st = read(r, fw_region, "FW", true, &buf, &size)) != 0)
        return st;
    if (size >= 8)
        xovfu_text(out->NICFirmwareVersion, "%u.%u.%u", buf[4], buf[5], fi_le16(buf + 6));
    else
        xovfu_text(out->NICFirmwareVersion, "0.0.0");
    free(buf);
    xovfuLogMessage(0, GV "NICFirmwareVersion=%s", out->NICFirmwareVersion);
    if (pomet) {
        if ((st = read(r, XOVFU_REGION_FCOE_FW, "FW", true, &buf, &size)) != 0)
            return st;
        scan_version(out->FCoEFirmwareVersion, buf, size);
        free(buf);
        xovfuLogMessage(0, GV "FCoEFirmwareVersion=%s", out->FCoEFirmwareVersion);
        if ((st = read(r, XOVFU_REGION_FC_FW, "FC FW", true, &buf, &size)) != 0)
            return st;
        scan_version(out->FCFirmwareVersion, buf, size);
        free(buf);
        xovfuLogMessage(0, GV "FCFirmwareVersion=%s", out->FCFirmwareVersion);
    }
    // The Drune functions are read as the Pomet functions of their kind.
    ReaderFn reader = v9m ? xovfuGetV9MImageBootVersions : xovfuGetPometImageBootVersions;
    uint32_t base = v9m ? ZDEV_FU_V9M_BASE : pomet ? ZDEV_FU_POMET_BASE : ZDEV_FU_DRUNE_BASE;
    FlashImageVersionInfo rec;
    if ((st = boot_versions(r, XOVFU_REGION_NIC_BOOT, "NIC BOOT", reader, (uint16_t)base, &rec)) != 0)
        return st;
    if (!zero(rec.NewPxeBoot, 2))
        pxe_text(out->NicBiosBoot, rec.NewPxeBoot);
    pair_text(out->NicFCodeBoot, rec.NewNicFCode);
    if (!zero(rec.NewNicEfi, 2))
        pxe_text(out->NicEFIBoot, rec.NewNicEfi);
    uint32_t fcoe_region = v9m ? XOVFU_REGION_BOOT_07 : XOVFU_REGION_FCOE_BOOT;
    if ((st = boot_versions(r, fcoe_region, "FCoE BOOT", reader, (uint16_t)(base + 1), &rec)) != 0)
        return st;
    // The V9M reader files the FCoE function's boot code into the FC pairs.
    if (v9m)
        boot_texts(rec.NewFcBios, rec.NewFcFCode, rec.NewFcEfi, out->FCoEBiosBoot, out->FCoEFCodeBoot,
                   out->FCoEEFIBoot);
    else
        boot_texts(rec.NewFcoeBios, rec.NewFcoeFCode, rec.NewFcoeEfi, out->FCoEBiosBoot, out->FCoEFCodeBoot,
                   out->FCoEEFIBoot);
    if (pomet) {
        if ((st = boot_versions(r, XOVFU_REGION_BOOT_07, "FC BOOT", reader, ZDEV_FU_POMET_FC, &rec)) != 0)
            return st;
        if (rec.NewFcBios[0] != 0)
            xovfu_text(out->FCBiosBoot, "%u.%u", rec.NewFcBios[0], rec.NewFcBios[1]);
        pair_text(out->FCFCodeBoot, rec.NewFcFCode);
        pair_text(out->FCEFIBoot, rec.NewFcEfi);
    }
    if ((st = boot_versions(r, XOVFU_REGION_ISCSI_BOOT, "iSCSI BOOT", reader, (uint16_t)(base + 2), &rec)) != 0)
        return st;
    boot_texts(rec.NewIscsiBios, rec.NewIscsiFCode, rec.NewIscsiEfi, out->iSCSIBiosBoot, out->iSCSIFCodeBoot,
               out->iSCSIEFIBoot);
    struct Trailer {
        uint32_t region;
        const char *what;
        char *field;
        const char *line;
    };
    const Trailer trailers[] = {
        {XOVFU_REGION_PEGTUNE, "PegTune", out->PegTune, GV "PegTune=%s"},
        {XOVFU_REGION_CRBINIT, "CRBINIT", out->CRBInit, GV "CRBInit=%s"},
        {XOVFU_REGION_BOOTLOADER, "BOOTLOADER", out->BootLoader, GV "BootLoader=%s"},
    };
    for (const Trailer &t : trailers) {
        if ((st = read(r, t.region, t.what, true, &buf, &size)) != 0)
            return st;
        if (size >= 32) {
            const uint8_t *v = buf + size - 32 + 4;
            xovfu_text(t.field, "%u.%u.%u", v[0], v[1], v[2]);
        }
        free(buf);
        xovfuLogMessage(0, t.line, t.field);
    }
    return 0;
}

ZC_EXPORT uint32_t xovfuGetPortBootInfo(void *device, uint32_t device_id, uint32_t port, XovfuPortBootInfo *info)
{
    xovfuLogMessage(0, "xovfuGetPortBootInfo");
    if (info == nullptr)
        return XOVFU_STATUS_MISSING_ARGUMENT;
    memset(info, 0, sizeof(*info));
    XovfuDeviceUpdateFunctions *e = xovfu_select(device_id);
    if (e == nullptr)
        return XOVFU_STATUS_UNKNOWN_DEVICE;
    xovfuLogMessage(0, "xovfuGetPortBootInfo: DeviceID protocol supported");
    int32_t id = (int32_t)device_id;
    if (xovfuIsV9MDevice(id) == 0 && xovfuIsPometDevice(id) == 0 && xovfuIsDruneDevice(id) == 0) {
        xovfuLogMessage(0, "xovfuGetPortBootInfo: DeviceID HW not supported");
        return XOVFU_STATUS_UNKNOWN_DEVICE;
    }
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    uint32_t st = xovfuMakeFlashRegionBuffer(device, device_id, XOVFU_REGION_ISCSI_PARAMS, &size, &buf);
    if (st != 0) {
        xovfuLogMessage(3, "xovfuGetPortBootInfo: xovfuMakeFlashRegionBuffer(ISCSI_PARAMETERS) failed with error %u",
                        st);
        return st;
    }
    st = e->ReadFlashRegion != nullptr ? e->ReadFlashRegion(device, XOVFU_REGION_ISCSI_PARAMS, size, buf) : 1;
    if (st != 0) {
        xovfuLogMessage(3, "xovfuGetPortBootInfo() - xovfuReadFlashRegion(ISCSI_PARAMETERS) failed with error %u",
                        st);
    } else {
        if (port <= 3 && fi_fits(size, 1024 * port + 944, 2)) {
            info->ISCSIFlags = fi_le16(buf + 1024 * port + 944);
        } else {
            info->ISCSIFlags = 0xFF00;
            if (port > 3)
                xovfuLogMessage(0, "xovfuGetPortBootInfo() -  physicalPort value out of range 0..3");
        }
        info->BootMode = (uint8_t)(info->ISCSIFlags >> 8);
        if (info->BootMode > 4) {
            xovfuLogMessage(0, "xovfuGetPortBootInfo() - invalid mode - pBootInfo->ISCSIFlags = 0x%4.4x",
                            info->ISCSIFlags);
            info->BootMode = 4;
        }
    }
    free(buf);
    if (xovfuIsV9MDevice(id) == 0)
        return st;
    uint32_t nvram = port == 0 ? XOVFU_REGION_V9M_FCOE_NVRAM0 : XOVFU_REGION_V9M_FCOE_NVRAM1;
    buf = nullptr;
    st = xovfuMakeFlashRegionBuffer(device, device_id, nvram, &size, &buf);
    if (st != 0 || buf == nullptr) {
        xovfuLogMessage(3,
                        "xovfuGetPortBootInfo: xovfuMakeFlashRegionBuffer(NLX_OPT_ROM_REGION_V9M_FCOE_NVRAM_%u) failed "
                        "with error %u",
                        port, st);
        return st;
    }
    st = e->ReadFlashRegion != nullptr ? e->ReadFlashRegion(device, nvram, size, buf) : 1;
    if (st != 0) {
        xovfuLogMessage(3,
                        "xovfuGetPortBootInfo() - xovfuReadFlashRegion(NLX_OPT_ROM_REGION_V9M_FCOE_NVRAM_%u) failed "
                        "with error %u",
                        port, st);
    } else if (size > 257) {
        uint16_t word = fi_le16(buf + 256);
        xovfuLogMessage(0, "xovfuGetPortBootInfo: Port%u, hostParamBlock=%4.4X", port, word);
        info->FCoEHostParam = (word & 8) != 0 ? 1 : 0;
    }
    free(buf);
    return st;
}
#undef GV
