// Manufacturing NVRAM saves: the NVRAM region as stored in flash, written
// as a text file through the default template; and the line readers of the
// older definition-file form.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../cli/state/option_state.h"
#include "../inventory/inventory.h"
#include "../mfg/mfg_internal.h"
#include "nvram_def.h"
#include "nvram_text.h"

namespace {

// Saves an adapter's flash NVRAM region as a text file, and parses single lines of definition
// files. The one-adapter save picks a region from the protocol and PCI function, settles its size,
// reads the image and hands it to DumpNVRAMtoFile with a default template; the all-adapter save
// calls it for each matching device with a file name of its own. The two line readers stand apart
// from saving: they share the line buffer, string flag and line count under cfg_def_mutex, and the
// suffix reader depends on the flag left by the prefix reader.
const char *kSave = "PDWKSaveAdapterNVRAMToFile";

// Every exit of PDWKSaveAdapterNVRAMToFile goes through here; a new return that bypasses it would
// leave its status out of the debug log.
uint32_t save_returns(uint32_t rc)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: returns %d", kSave, (int)rc);
    return rc;
}

// An unknown family matches no chip kind, so a save with family 4, say, ends as CFG_ERR_NO_DEVICE.
bool family_matches(uint32_t kind, uint32_t family)
{
    switch (family) {
    case 3: return kind == 21 || kind == 24;
    case 7: return kind == 25;
    case 9: return kind == 27;
    default: return false;
    }
}

std::string model_of(const CoreDevice *dev)
{
    char m[64];
    cfg_model_text(dev, m, sizeof(m));
    return m;
}

// The line state of the older readers.
char g_DefLine[DEF_LINE_MAX + 1];
// Set while a prefix line is parsed and read by the next suffix call, to choose between a quoted
// and a decimal value.
bool g_DefString;
// Used in the error messages of both readers; it counts each line consumed, comments and overlong
// lines included.
uint32_t g_DefLineCount;

// Reads the next line into g_DefLine, its end of line dropped; false at
// end of file. *too_long when the line had more than DEF_LINE_MAX
// characters (the rest of it is skipped).
bool read_def_line(FILE *f, bool *too_long)
{
    *too_long = false;
    size_t n = 0;
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n') {
        if (n < DEF_LINE_MAX)
            g_DefLine[n++] = (char)c;
        else
            *too_long = true;
    }
    // A last line without a newline still counts: false is returned only if no character came
    // before the end of file.
    if (c == EOF && n == 0 && !*too_long)
        return false;
    while (n > 0 && g_DefLine[n - 1] == '\r')
        n--;
    // The buffer is one byte longer than DEF_LINE_MAX, so the terminator fits even after a full
    // line.
    g_DefLine[n] = '\0';
    g_DefLineCount++;
    return true;
}

// Blank lines, and lines of spaces or tabs alone, count as comments too.
bool is_comment(const char *line)
{
    while (*line == ' ' || *line == '\t')
        line++;
    return *line == ';' || *line == '\0';
}

} // namespace

ZC_EXPORT uint32_t PDWKSaveAdapterNVRAMToFile(CoreDevice *dev, const char *path, uint32_t fcoe, uint32_t family)
{
    if (dev == nullptr) {
        cfg_show_failure("Adapter not found!");
        return save_returns(CFG_ERR_NO_DEVICE);
    }
    uint32_t kind = CoreGetKZPType(dev);
    if (isVirtualPortHBA(dev) != 0 || !family_matches(kind, family))
        return save_returns(CFG_ERR_NO_DEVICE);
    CorePciProperty pci;
    memset(&pci, 0, sizeof(pci));
    bool second = false;
    // If the query fails, second stays false, as it does for functions 0, 2 and 6.
    if (CoreGetAdapterPCIProperty(dev, &pci) == 0)
        second = !(pci.PciFunction == 0 || pci.PciFunction == 2 || pci.PciFunction == 6);
    // Only fcoe equal to 1 takes the first pair. For example, fcoe 1 on PCI function 1 reads
    // region 0xAC, and fcoe 0 on function 0 reads 0x15.
    uint32_t region = fcoe == 1 ? (second ? 0xACu : 0xAAu) : (second ? 0x17u : 0x15u);
    uint32_t size = cfg_nvram_size(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: uRegion = 0x%x size = 0x%x", kSave, region, size);
    uint32_t listed_size = 0;
    bool listed = false;
    uint32_t rc = MfgLayoutRegionSize(dev, region, &listed_size, &listed);
    if (rc == CFG_ERR_NO_MEMORY) {
        cfg_show_failure("Unable to allocate memory for temporary buffer!");
        return save_returns(rc);
    }
    if (rc != 0) {
        cfg_show_failure(cfg_format("Unable to get option rom flash layout of HBA instance %u (%s)!",
                                    dev->DeviceInstance, model_of(dev).c_str())
                             .c_str());
        return save_returns(36);
    }
    // A nonzero size from the flash layout overrides the one cfg_nvram_size gave.
    if (listed && listed_size != 0)
        size = listed_size;
    std::vector<uint8_t> image;
    try {
        // An allocation failure becomes a status here, so that no exception leaves the exported
        // function.
        image.assign(size, 0);
    } catch (...) {
        cfg_show_failure("Unable to allocate memory for temporary buffer!");
        return save_returns(CFG_ERR_NO_MEMORY);
    }
    SDStatus st = SDGetOptionRomEx(dev->DeviceHandle, 0, image.data(), size, region);
    if (st != 0) {
        cfg_show_failure(cfg_format("Selected file (%s) appears to have invalid data!", path != nullptr ? path : "")
                             .c_str());
        return save_returns(st);
    }
    // Both ids lie inside the 512-byte image; a smaller region has none.
    uint16_t ssvid = 0, ssdid = 0;
    if (size >= 512) {
        ssvid = (uint16_t)SDGetVariableValue(dev->DeviceHandle, image.data(), 127);
        ssdid = (uint16_t)SDGetVariableValue(dev->DeviceHandle, image.data(), 128);
    }
    char dir[260] = {0};
    WEXOGetInstallationDir(dir, sizeof(dir));
    std::string tmpl = cfg_format("%s/%s/%s_%s", dir, "data", "default", fcoe == 1 ? "nvramm8fe.dat" : "nvramm8fc.dat");
    if (bXmlOutPut == 0)
        tavpPrint(cfg_format("Saving current HBA Parameters of HBA %u to file %s...", dev->DeviceInstance,
                             path != nullptr ? path : "")
                      .c_str());
    // The dump's failure (a template running past the region, a file that
    // cannot be created) is the save's.
    rc = DumpNVRAMtoFile(image.data(), size, tmpl.c_str(), path, ssdid, ssvid, 1);
    return save_returns(rc);
}

// Only family 3 with a base path saves anything; otherwise, or when no device qualifies, the
// result stays CFG_ERR_NO_DEVICE. One failing adapter does not stop the loop, but makes the final
// status CFG_ERR_NVRAM_COMMIT even if later ones succeed.
ZC_EXPORT uint32_t PDWKSaveAllAdapterNVRAMToFiles(const char *base, uint32_t fcoe, uint32_t family)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        cfg_show_failure("No compatible HBA(s) found in current system !");
        WEXOLogMessage(CORE_MSG_DEBUG, "PDWKSaveAllAdapterNVRAMToFiles: returns %d", 8);
        return CFG_ERR_NO_DEVICE;
    }
    uint32_t rc = CFG_ERR_NO_DEVICE;
    bool failed = false;
    if (family == 3 && base != nullptr) {
        // The directory part stays as given; the file name part is built
        // from the model, kept to safe characters.
        std::string given = base, dir, name = base;
        size_t slash = given.rfind('/');
        if (slash != std::string::npos) {
            dir = given.substr(0, slash + 1);
            name = given.substr(slash + 1);
        }
        for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
            uint32_t kind = CoreGetKZPType(d);
            if (isVirtualPortHBA(d) != 0 || (kind != 21 && kind != 24))
                continue;
            std::string model = model_of(d);
            for (char &c : model)
                if (!(isalnum((unsigned char)c) || c == '.' || c == '_' || c == '-'))
                    c = '_';
            // The instance number keeps two adapters of one model from sharing a file. Model "X
            // 1", instance 2 and base "/tmp/out.txt" give "/tmp/X_1_2_out.txt".
            std::string p = dir + cfg_format("%s_%u_%s", model.c_str(), d->DeviceInstance, name.c_str());
            rc = PDWKSaveAdapterNVRAMToFile(d, p.c_str(), fcoe, 3);
            if (rc != 0)
                failed = true;
        }
    }
    if (failed)
        rc = CFG_ERR_NVRAM_COMMIT;
    WEXOLogMessage(CORE_MSG_DEBUG, "PDWKSaveAllAdapterNVRAMToFiles: returns %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t GetBitMask(const char *text)
{
    if (text == nullptr || !isdigit((unsigned char)*text))
        return 0;
    return (uint32_t)strtoull(text, nullptr, 10);
}

// Returns the shared line buffer cut after the equals sign, so the next call of either reader
// overwrites the text. Null means a null or exhausted file, an overlong line, or a line without a
// byte count of 1 to 8 and an equals sign after the marker.
ZC_EXPORT char *BuildPreFixStringFromDefFile(FILE *def, FILE *out, uint32_t *mask)
{
    if (def == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(cfg_def_mutex());
    bool too_long = false;
    for (;;) {
        if (!read_def_line(def, &too_long))
            return nullptr;
        if (too_long) {
            tavpPrint(cfg_format("Error: Source %u too long. Line exceeds 100 characters", g_DefLineCount).c_str());
            return nullptr;
        }
        if (!is_comment(g_DefLine))
            break;
        if (out != nullptr)
            fprintf(out, "%s\r\n", g_DefLine);
    }
    const char *at = cfg_field_marker(g_DefLine, &g_DefString);
    uint32_t n = 0;
    const char *eq = nullptr;
    if (at != nullptr) {
        const char *p = at + 1;
        while (*p == ' ' || *p == '\t')
            p++;
        // Counts above 8 are folded to 0, so the one test below rejects missing and oversized
        // counts alike.
        n = GetBitMask(p);
        if (n > 8)
            n = 0;
        eq = strchr(at, '=');
    }
    if (n == 0 || eq == nullptr) {
        tavpPrint(cfg_format("Error: Invalid source line number %u", g_DefLineCount).c_str());
        return nullptr;
    }
    // Cut after "= ", the line buffer holding at most DEF_LINE_MAX characters.
    size_t cut = (size_t)(eq - g_DefLine) + 1;
    // With the equals sign at index 10, the blank goes to 11 and the terminator to 12. A sign in
    // the last place of a full line gets no blank.
    if (cut < DEF_LINE_MAX)
        g_DefLine[cut++] = ' ';
    g_DefLine[cut] = '\0';
    // One byte gives 0xFF and two give 0xFFFF. From four bytes up the mask is set directly, since
    // shifting a 32-bit value by 32 or more is undefined.
    if (mask != nullptr)
        *mask = n >= 4 ? 0xFFFFFFFFu : (1u << (8 * n)) - 1u;
    return g_DefLine;
}

// Must follow the prefix call for the same field, whose string flag decides which form of value is
// accepted here. On failure *value is left alone; on success the whole line is returned, again in
// the shared buffer.
ZC_EXPORT char *BuildSuffixStringFromDefFile(FILE *def, uint32_t *value)
{
    if (def == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(cfg_def_mutex());
    bool too_long = false;
    do {
        if (!read_def_line(def, &too_long))
            return nullptr;
        if (too_long) {
            tavpPrint(cfg_format("Error: Source %u too long. Line exceeds 100 characters", g_DefLineCount).c_str());
            return nullptr;
        }
    } while (is_comment(g_DefLine));
    const char *eq = strchr(g_DefLine, '=');
    const char *p = eq != nullptr ? eq + 1 : nullptr;
    while (p != nullptr && (*p == ' ' || *p == '\t'))
        p++;
    uint32_t v = 0;
    bool ok = false;
    if (p != nullptr && g_DefString) {
        const char *close = *p == '"' ? strchr(p + 1, '"') : nullptr;
        if (close != nullptr) {
            // Packed first character in the low byte; four characters fit.
            uint32_t i = 0;
            // The text "AB" packs to 0x4241. An empty pair of quotes gives 0 and is still valid.
            for (const char *c = p + 1; c < close && i < 4; c++, i++)
                v |= (uint32_t)(uint8_t)*c << (8 * i);
            ok = true;
        }
    } else if (p != nullptr && isdigit((unsigned char)*p)) {
        v = (uint32_t)strtoull(p, nullptr, 10);
        ok = true;
    }
    if (!ok) {
        tavpPrint(cfg_format("Error: Invalid source line number %u", g_DefLineCount).c_str());
        return nullptr;
    }
    if (value != nullptr)
        *value = v;
    return g_DefLine;
}
