// NVRAM text files: the port's template, the text file written from an
// image, the saves and the loads. A save never writes over a file; a load
// reads only a regular file, never through a link.
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <fcm/zastrel_ids.h>

#include "../cli/cli.h"
#include "../core/reqfile.h"
#include "../inventory/inventory.h"
#include "../zelta/zelta.h"
#include "adapter_lock.h"
#include "nvram_image.h"
#include "nvram_def.h"
#include "nvram_text.h"

namespace {

struct TemplateName {
    const char *file;
    const char *fallback;
};

TemplateName template_names(uint32_t kind)
{
    switch (kind) {
    case 0: return {"nvramh7.dat", "nvramh7.dat"};
    case 1: return {"nvramk0.dat", "nvramk0.dat"};
    case 2: case 3: case 4: case 5: case 6: case 7: return {"nvramh8.dat", "nvramh8.dat"};
    case 8: case 10: return {"nvramk1.dat", "nvramk1a.dat"};
    case 9: case 11: return {"nvramk1.dat", "nvramk1b.dat"};
    case 13: return {"nvramk1.dat", "nvramm9.dat"};
    case 12: return {"nvramk2.dat", "nvramk2.dat"};
    case 15: return {"nvramk2.dat", "nvramm5.dat"};
    case 17: return {"nvramk2.dat", "nvramm7.dat"};
    case 21: return {"nvramm8fe.dat", "nvramm8fe.dat"};
    case 24: return {"nvramm8fc.dat", "nvramm8fc.dat"};
    case 26: return {"nvramm9fe.dat", "nvramm9fe.dat"};
    default: return {"nvramh6fc.dat", "nvramh6fc.dat"};
    }
}

uint32_t g_LineCount;

// One template line scanned for the dump: the line cut after "= ", the
// field's size, and how the scan ended.
enum class Scan { Field, Other, Invalid, Ids };

struct Field {
    std::string prefix;
    bool is_string = false;
    uint32_t bytes = 0;
    uint32_t bits = 0;
};

Scan scan_line(const std::string &raw, Field &f, uint16_t ssdid, uint16_t ssvid, uint32_t skip_ids)
{
    char line[DEF_LINE_MAX + 1];
    snprintf(line, sizeof(line), "%s", raw.c_str());
    g_LineCount++;
    WEXOLogMessage(CORE_MSG_DEBUG, "BuildPrefixStringFromFile: Line (%d) read from NVRAM file \n%s", (int)g_LineCount,
                   line);
    int32_t idx = parseDataType(line);
    uint32_t flags = getDataType();
    if ((flags & DEF_NUMBER) && skip_ids == 0 && (flags & (DEF_SSVID | DEF_SSDID))) {
        uint32_t width = getDataNumSize(line, idx);
        if (getDataNumBufSize(line, width, 0, 0) < 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "BuildPrefixStringFromFile: Source file has invalid data - bytes %d!", 0);
            return Scan::Invalid;
        }
        uint8_t b[512] = {0};
        getDataNum(b);
        uint16_t v = (uint16_t)(b[0] | b[1] << 8);
        if ((flags & DEF_SSVID) && v != ssvid) {
            WEXOLogMessage(CORE_MSG_DEBUG, "BuildPrefixStringFromFile: Adapter vendor IDs in NVRAM (0x%04x)", ssvid);
            WEXOLogMessage(CORE_MSG_DEBUG, "BuildPrefixStringFromFile: Adapter vendor IDs from source file (0x%04x)", v);
            return Scan::Ids;
        }
        if ((flags & DEF_SSDID) && v != ssdid) {
            WEXOLogMessage(CORE_MSG_DEBUG, "BuildPrefixStringFromFile: Adapter device IDs in NVRAM (0x%04x)", ssdid);
            WEXOLogMessage(CORE_MSG_DEBUG, "BuildPrefixStringFromFile: Adapter device IDs from source file (0x%04x)", v);
            return Scan::Ids;
        }
    }
    // line now has its leading blanks dropped.
    if (line[0] == ';' || line[0] == '\0' || line[0] == '\r' || line[0] == '\n')
        return Scan::Other;
    bool is_string = false;
    const char *at = cfg_field_marker(line, &is_string);
    uint64_t low = 0;
    if (at != nullptr && is_string) {
        f.is_string = true;
    } else if (at != nullptr) {
        f.is_string = false;
        const char *s = at;
        while (s > line && isdigit((unsigned char)s[-1]))
            s--;
        low = strtoull(s, nullptr, 10);
    } else {
        return Scan::Other;
    }
    const char *p = at + 1;
    while (*p == ' ' || *p == '\t')
        p++;
    if (!isdigit((unsigned char)*p)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Error: source file is corrupted - bits %d!", 0);
        return Scan::Invalid;
    }
    uint64_t high = strtoull(p, nullptr, 10);
    const char *eq = strchr(p, '=');
    if (eq == nullptr)
        return Scan::Invalid;
    f.prefix.assign(line, (size_t)(eq - line) + 1);
    f.prefix += ' ';
    if (f.is_string) {
        f.bytes = (uint32_t)(high > 80 ? 80 : high);
        f.bits = 0;
    } else {
        if (high <= low) {
            WEXOLogMessage(CORE_MSG_DEBUG, "BuildPrefixStringFromFile: invalid data - source line number %d!",
                           (int)g_LineCount);
            WEXOLogMessage(CORE_MSG_DEBUG, "BuildPrefixStringFromFile: lowRange=%d highRange=%d!", (int)low,
                           (int)high);
            return Scan::Invalid;
        }
        uint32_t width = 0;
        for (uint64_t v = high; v != 0; v >>= 1)
            width++;
        f.bytes = width / 8;
        f.bits = width % 8;
    }
    return Scan::Field;
}

} // namespace

const char *cfg_field_marker(const char *line, bool *is_string)
{
    const char *quote = strchr(line, '"');
    const char *dash = nullptr;
    for (const char *p = line[0] != '\0' ? line + 1 : line; *p != '\0'; p++)
        if (*p == '-' && isdigit((unsigned char)p[-1])) {
            dash = p;
            break;
        }
    *is_string = quote != nullptr && (dash == nullptr || quote < dash);
    return *is_string ? quote : dash;
}

ZC_EXPORT void initialize_NVRAMOffset(NVRAMOffset *pos)
{
    if (pos != nullptr)
        pos->Byte = pos->Bit = 0;
}

ZC_EXPORT void inc_NVRAMOffset(uint32_t bytes, uint32_t bits, NVRAMOffset *pos)
{
    if (pos == nullptr)
        return;
    pos->Bit += bits;
    pos->Byte += pos->Bit / 8 + bytes;
    pos->Bit %= 8;
}

ZC_EXPORT uint32_t RetrieveData(const uint8_t *image, const NVRAMOffset *pos, uint32_t index, uint32_t order)
{
    if (image == nullptr || pos == nullptr)
        return 0;
    uint32_t bit = pos->Bit + index;
    uint8_t b = image[pos->Byte + bit / 8];
    uint32_t k = bit % 8;
    return order == 1 ? (b >> k) & 1u : (b >> (7 - k)) & 1u;
}

ZC_EXPORT uint32_t FindNVRAMTemplateFile(const CoreDevice *dev, char *path, uint32_t size, uint16_t ssdid,
                                         uint16_t ssvid)
{
    if (dev == nullptr || path == nullptr || size == 0)
        return 0;
    TemplateName names = template_names(CoreGetKZPType(dev));
    char ids[16];
    if (ssvid == ZASTREL_PCI_VENDOR_ID)
        snprintf(ids, sizeof(ids), "x%04x", ssdid);
    else
        snprintf(ids, sizeof(ids), "x%04xx%04x", ssvid, ssdid);
    char dir[260] = {0};
    WEXOGetInstallationDir(dir, sizeof(dir));
    WEXOLogMessage(CORE_MSG_DEBUG, "FindNVRAMDir: Found sub-directory that matched %s", ids);
    WEXOLogMessage(CORE_MSG_DEBUG, "FindNVRAMDir: Directory=%s", dir);
    snprintf(path, size, "%s/%s/%s_%s", dir, "data", ids, names.file);
    WEXOLogMessage(CORE_MSG_DEBUG, "FindNVRAMDir: Full path of NVRAM template file (%s)", path);
    FILE *f = fopen(path, "r");
    if (f != nullptr) {
        fclose(f);
        return 0;
    }
    snprintf(path, size, "%s/%s/%s_%s", dir, "data", "default", names.fallback);
    WEXOLogMessage(CORE_MSG_DEBUG, "FindNVRAMDir: Use default template file (%s)", path);
    return 1;
}

ZC_EXPORT uint32_t FindNVRAMDir(const CoreDevice *dev, char *path, uint32_t size, uint16_t ssdid, uint16_t ssvid)
{
    return FindNVRAMTemplateFile(dev, path, size, ssdid, ssvid);
}

ZC_EXPORT uint32_t DumpNVRAMtoFile(const uint8_t *image, uint32_t image_size, const char *tmpl, const char *out,
                                   uint16_t ssdid, uint16_t ssvid, uint32_t skip_ids)
{
    std::lock_guard<std::recursive_mutex> hold(cfg_def_mutex());
    WEXOLogMessage(CORE_MSG_DEBUG, "DumpNVRAMtoFile enters (%d).", 0);
    if (image == nullptr || out == nullptr)
        return DEF_ERR_OPEN;
    std::string text;
    uint32_t rc = cfg_read_def_file(tmpl, text);
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_ERROR, "Unable to open file '%s' for reading!", tmpl != nullptr ? tmpl : "");
        return DEF_ERR_OPEN;
    }
    std::vector<std::string> lines;
    if (!cfg_split_lines(text, lines))
        return DEF_ERR_INVALID;
    std::string result;
    NVRAMOffset pos;
    initialize_NVRAMOffset(&pos);
    for (const std::string &l : lines) {
        Field f;
        Scan s = scan_line(l, f, ssdid, ssvid, skip_ids);
        if (s == Scan::Ids)
            return DEF_ERR_IDS;
        if (s == Scan::Invalid)
            return DEF_ERR_CORRUPT;
        if (s == Scan::Other) {
            // Comments and lines that carry no field are copied unchanged.
            result += l;
            continue;
        }
        uint64_t need = (uint64_t)f.bytes * 8 + f.bits;
        if ((uint64_t)pos.Byte * 8 + pos.Bit + need > (uint64_t)image_size * 8)
            return DEF_ERR_CORRUPT;
        std::string o = f.prefix;
        if (f.is_string) {
            const uint8_t *d = image + pos.Byte;
            o += '"';
            if (f.bytes > 0 && d[0] != 0) {
                for (uint32_t i = 0; i < f.bytes; i++)
                    o += d[i] < 32 ? ' ' : (char)d[i];
            } else {
                o.append(f.bytes > 1 ? f.bytes - 1 : 1, ' ');
            }
            o += "\"\r\n";
        } else {
            uint32_t value = 0;
            if (f.bits == 0) {
                uint32_t n = f.bytes > 32 ? 32 : f.bytes;
                for (uint32_t i = 0; i < n; i++) {
                    uint32_t byte = 0;
                    for (uint32_t k = 0; k < 8; k++)
                        byte = (byte << 1) | RetrieveData(image, &pos, i * 8 + k, 0);
                    if (i < 4)
                        value |= byte << (8 * i);
                }
            } else {
                uint32_t n = f.bytes * 8 + f.bits;
                if (n > 65)
                    n = 65;
                for (uint32_t k = 0; k < n && k < 32; k++)
                    value |= RetrieveData(image, &pos, k, 1) << k;
            }
            o += cfg_format("%u", value);
            o += "\r\n";
        }
        // A line the loader would refuse is not written.
        if (o.size() > DEF_LINE_MAX)
            return DEF_ERR_INVALID;
        result += o;
        inc_NVRAMOffset(f.bytes, f.bits, &pos);
    }
    int fd = core_create_request_file(out);
    if (fd < 0) {
        WEXOLogMessage(CORE_MSG_ERROR, "Unable to open file '%s' for writing!", out);
        return DEF_ERR_OPEN;
    }
    bool ok = core_write_all(fd, result.data(), result.size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok)
        return DEF_ERR_READ;
    WEXOLogMessage(CORE_MSG_DEBUG, "DumpNVRAMtoFile returns (%d).", 0);
    return 0;
}

ZC_EXPORT uint32_t SaveNVRAMToFile(CoreDevice *dev, const char *path)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    std::lock_guard<std::recursive_mutex> hold(cfg_def_mutex());
    char serial[32] = {0};
    GetAdapterSerialNoFromAPIs(dev, serial);
    serial[sizeof(serial) - 1] = '\0';
    WEXOLogMessage(CORE_MSG_DEBUG, "SaveNVRAMToFile: Adapter %d serial number=%s", (int)dev->DeviceInstance, serial);
    uint16_t ssdid = cfg_ssdid(dev), ssvid = cfg_ssvid(dev);
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0)
        return CFG_ERR_NOT_SUPPORTED_HBA;
    uint32_t size = cfg_nvram_size(dev);
    std::vector<uint8_t> copy(size);
    core_copy_nvram_image(dev, CoreImage::Current, copy.data(), size);
    char tmpl[260];
    uint32_t is_default = FindNVRAMDir(dev, tmpl, sizeof(tmpl), ssdid, ssvid);
    std::vector<uint8_t> check(size, 0);
    uint32_t rc = updateNvramBuffer(dev, tmpl, serial, check.data(), size, 0, is_default, 0);
    if (rc != 0)
        return rc;
    if (bXmlOutPut == 0)
        tavpPrint(cfg_format("Saving current HBA Parameters of HBA %u to file %s...", dev->DeviceInstance, path)
                      .c_str());
    return DumpNVRAMtoFile(copy.data(), size, tmpl, path, ssdid, ssvid, is_default);
}

ZC_EXPORT uint32_t SaveSingleAdapterNVRAMToFile(CoreDevice *dev, const char *path)
{
    if (dev == nullptr) {
        cfg_show_failure("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev) != 0) {
        cfg_show_failure(cfg_format("Ignored virtual HBA (%s)!", cfg_wwn_text(dev->DevicePortProperty.WWPN).c_str()).c_str());
        return CFG_ERR_VIRTUAL_PORT;
    }
    uint32_t rc = SaveNVRAMToFile(dev, path);
    uint32_t n = dev->DeviceInstance;
    const char *p = path != nullptr ? path : "";
    std::string m;
    switch (rc) {
    case 0:
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
        else
            tavpPrint(cfg_format("HBA Parameters saved successfully (HBA %u - %s).", n, p).c_str());
        return 0;
    case 1: m = "Cannot open default/template file!"; break;
    case 2: m = "Error: File read error!"; break;
    case 5:
        m = cfg_format("Unable to save current NVRAM of HBA %u (%s) to file. Please check the nvram template directory!",
                       n, cfg_model(dev).c_str());
        break;
    case 6: m = "NVRAM file must be 256 or 512 bytes!"; break;
    case 7:
        m = cfg_format("Operation not supported or disabled with current HBA %u (%s)!", n, cfg_model(dev).c_str());
        break;
    case 14: m = cfg_format("Selected file has incorrect checksum (%s)!", p); break;
    case 15: m = cfg_format("Selected file has invalid data (%s)!", p); break;
    case 80: m = cfg_format("Specified HBA serial number is invalid (HBA %u)!", n); break;
    default: m = cfg_format("Unable to save current HBA Parameters of this HBA %u to %s!", n, p); break;
    }
    cfg_show_failure(m.c_str());
    return rc;
}

// A file name part kept to [A-Za-z0-9._-].
static std::string safe_name(const char *text)
{
    std::string s = text != nullptr ? text : "";
    for (char &c : s)
        if (!(isalnum((unsigned char)c) || c == '.' || c == '_' || c == '-'))
            c = '_';
    return s;
}

ZC_EXPORT uint32_t SaveAllHBAsNVRAMToFile(char *base)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        cfg_show_failure("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    if (base == nullptr)
        return DEF_ERR_OPEN;
    std::string given = base;
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    uint32_t rc = 0;
    bool failed = false;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        char serial[32] = {0};
        GetAdapterSerialNoFromAPIs(d, serial);
        serial[sizeof(serial) - 1] = '\0';
        // The directory part stays as given; the file name part is built.
        std::string dir, name = given;
        size_t slash = given.rfind('/');
        if (slash != std::string::npos) {
            dir = given.substr(0, slash + 1);
            name = given.substr(slash + 1);
        }
        std::string path = dir + cfg_format("%u_%s_%s", d->DeviceInstance, safe_name(serial).c_str(), name.c_str());
        snprintf(base, 256, "%s", path.c_str());
        rc = SaveNVRAMToFile(d, base);
        if (rc == 0) {
            if (bXmlOutPut == 0)
                tavpPrint(cfg_format("HBA Parameters saved successfully (HBA %u - %s).", d->DeviceInstance, base).c_str());
        } else {
            failed = true;
            if (bXmlOutPut == 0)
                tavpPrint(cfg_format("Unable to save current HBA Parameters of this HBA %u to %s!", d->DeviceInstance,
                                     base)
                              .c_str());
        }
        if (bMenu != 0) {
            tavpDiagnosticsPrint("\n\t\tPress <Enter> to continue: ");
            TAVP_GetEnterKeystroke();
        }
    }
    if (bXmlOutPut != 0) {
        XML_EmitStatusMessage(failed ? 1 : 0, failed ? "Error" : nullptr, 0, 0, 0);
        XML_EmitMainFooter();
    }
    return rc;
}

uint32_t cfg_load_nvram_file(CoreDevice *dev, const char *path, uint32_t ignore_ids)
{
    uint32_t checked = cfg_port_check(dev);
    if (checked != 0)
        return checked;
    std::string model = cfg_model(dev);
    char serial[32] = {0};
    GetAdapterSerialNoFromAPIs(dev, serial);
    serial[sizeof(serial) - 1] = '\0';
    uint32_t n = dev->DeviceInstance;
    if (ignore_ids != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterNVRAMFromFile: Skip checking ssdid and ssvid!");
    } else {
        uint16_t chip = 0;
        if (isAdapterSupported(dev, &chip) == 0) {
            cfg_show_failure(cfg_format("HBA Parameters update is not supported with selected HBA %u!", n).c_str());
            return CFG_ERR_NOT_SUPPORTED_HBA;
        }
    }
    AdapterConfigLock lock(dev);
    uint32_t size = cfg_nvram_size(dev);
    uint8_t image[512] = {0};
    uint32_t rc = updateNvramBuffer(dev, path, serial, image, size, 0, ignore_ids, 0);
    const char *p = path != nullptr ? path : "";
    if (rc != 0) {
        std::string m;
        switch (rc) {
        case 1: m = cfg_format("Unable to open NVRAM file (%s)!", p); break;
        case 2: m = cfg_format("Unable to read file %s (Read error) !", p); break;
        case 5:
            m = cfg_format("Update aborted (Invalid file). Please select a different file for this HBA %u (%s)!", n,
                           model.c_str());
            break;
        case 6: m = "NVRAM file must be 256 or 512 bytes!"; break;
        case 13: m = cfg_format("Selected file (%s) appears to be corrupted!", p); break;
        default: m = cfg_format("Selected file (%s) appears to have invalid data!", p); break;
        }
        cfg_show_failure(m.c_str());
        return rc;
    }
    if (bXmlOutPut == 0)
        tavpPrint(cfg_format("Updating HBA Parameters on HBA %u - %8s. Please wait...", n, model.c_str()).c_str());
    if (updateNVRam(dev, image, size, 0, 1) != 0) {
        cfg_show_failure(cfg_format("Failed to update HBA parameters of selected HBA %u!", n).c_str());
        return CFG_ERR_NVRAM_COMMIT;
    }
    cfg_show_success(
        (IsNoRebootRequired() != 0
             ? cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u.", n)
             : cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u and a reboot is required.",
                          n))
            .c_str());
    return 0;
}

ZC_EXPORT uint32_t UpdateAdapterNVRAMFromFile(CoreDevice *dev, const char *path)
{
    return cfg_load_nvram_file(dev, path, GetForceUpdateOption() != 0 ? 1 : 0);
}

ZC_EXPORT uint32_t LoadNVRAMDefaultToSpecificHBA(CoreDevice *dev, char *path, uint32_t size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "LoadNVRAMDefaultToSpecificHBA: enter");
    if (dev == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "LoadNVRAMDefaultToSpecificHBA: returned %d", 8);
        return CFG_ERR_NO_DEVICE;
    }
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "LoadNVRAMDefaultToSpecificHBA: returned %d", 7);
        return CFG_ERR_NOT_SUPPORTED_HBA;
    }
    if (path == nullptr || size == 0)
        return DEF_ERR_OPEN;
    AdapterConfigLock lock(dev);
    uint16_t ssdid = cfg_ssdid(dev), ssvid = cfg_ssvid(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "LoadNVRAMDefaultToSpecificHBA: SSDID=0x%04X, SSVID=0x%04X", ssdid, ssvid);
    uint32_t is_default = FindNVRAMDir(dev, path, size, ssdid, ssvid);
    uint32_t fsize = 0;
    uint32_t rc = getFileSize(path, &fsize);
    if (rc == 1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "LoadNVRAMDefaultToSpecificHBA: Default NVRAM file not found!");
        return rc;
    }
    if (rc == 13) {
        WEXOLogMessage(CORE_MSG_DEBUG, "LoadNVRAMDefaultToSpecificHBA: NVRAM file %s is corrupted!", path);
        return rc;
    }
    uint32_t isize = cfg_nvram_size(dev);
    uint8_t image[512] = {0};
    char serial[32] = {0};
    GetAdapterSerialNoFromAPIs(dev, serial);
    serial[sizeof(serial) - 1] = '\0';
    rc = updateNvramBuffer(dev, path, serial, image, isize, 0, is_default, 0);
    if (rc != 0)
        return rc;
    if (bXmlOutPut == 0)
        tavpPrint(cfg_format("Restoring default nvram settings of HBA %u - %s. Please wait...", dev->DeviceInstance,
                             cfg_model(dev).c_str())
                      .c_str());
    rc = updateNVRam(dev, image, isize, 1, 1);
    WEXOLogMessage(CORE_MSG_DEBUG, "LoadNVRAMDefaultToSpecificHBA: returned %d", (int)rc);
    return rc;
}
