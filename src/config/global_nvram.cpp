// The raw and global NVRAM updates of all adapters, the global NVRAM of
// one adapter and the NOVRAM programming of a new serial number.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "../cli/cli.h"
#include "../inventory/inventory.h"
#include "adapter_lock.h"
#include "nvram_def.h"
#include "nvram_text.h"
#include "read_scope.h"

UserOptionEntry NOVRAMProgOptionTable[3] = {
    {"SerialNo", "SN", 12345, ""},
    {"MultiPort", "MP", 0, ""},
    {"DateCode", "DC", 0, ""},
};

static char g_NOVRAMSerialNumber[32];

#define GNV_REGION 0x18u
#define GNV_SIZE 512u
#define GNV_ERR_REGION 36u
#define GNV_ERR_FLASH_STATE 20u

uint32_t cfg_option_value(const char *alias)
{
    for (const UserOptionEntry &e : NOVRAMProgOptionTable)
        if (strcasecmp(e.Alias, alias) == 0)
            return e.Value;
    return 0;
}

namespace {

// The size of region 0x18 from the flash layout; 0 on success, else a
// status (36 layout or region missing, 115 no memory).
uint32_t global_region_size(const CoreDevice *dev, const char *who, uint32_t &size)
{
    size = 0;
    uint32_t head[2] = {0, 0};
    SDStatus st = SDGetOptionRomLayout(dev->DeviceHandle, 0, head);
    if (st != 0 && st != 0x20000072u)
        return GNV_ERR_REGION;
    uint32_t count = head[1];
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Number of Region=0x%x", who, count);
    if (count == 0 || count > 4096)
        return GNV_ERR_REGION;
    std::vector<uint32_t> table;
    try {
        table.assign(2 + 2 * (size_t)count, 0);
    } catch (...) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s:Unable to allocate memory !", who);
        return CFG_ERR_NO_MEMORY;
    }
    table[1] = count;
    if (SDGetOptionRomLayout(dev->DeviceHandle, 0, table.data()) != 0)
        return GNV_ERR_REGION;
    uint32_t n = table[1] < count ? table[1] : count;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t code = table[2 + 2 * i], sz = table[3 + 2 * i];
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region=0x%x Size=%d.", who, code, (int)sz);
        if (code == GNV_REGION && size == 0) {
            size = sz;
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Found Region=0x%x, Size=0x%x (%d)", who, code, sz, (int)sz);
        }
    }
    return size >= 1 ? 0 : GNV_ERR_REGION;
}

// Reads region 0x18, lays the global image over its first 512 bytes and
// writes it back. 0 or 0x20000100 written; 36 region missing or smaller
// than the image; 115; else the read or write status.
uint32_t write_global_region(CoreDevice *dev, const uint8_t *image, const char *who, bool &written)
{
    written = false;
    uint32_t size = 0;
    uint32_t rc = global_region_size(dev, who, size);
    if (rc != 0)
        return rc;
    // The global image must fit the region.
    if (size < GNV_SIZE)
        return GNV_ERR_REGION;
    uint8_t *region = (uint8_t *)CoreZMalloc(size);
    if (region == nullptr) {
        tavpPrint("Unable to allocate memory!");
        return CFG_ERR_NO_MEMORY;
    }
    SDStatus st = SDGetOptionRomEx(dev->DeviceHandle, 0, region, size, GNV_REGION);
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DoGlobalNVRAMUpdateAll: SDGetOptionRomEx returned Error code 0x%x", st);
        CoreFree(region);
        return st;
    }
    memcpy(region, image, GNV_SIZE);
    WEXOLogMessage(CORE_MSG_DEBUG, "DoGlobalNVRAMUpdateAll: Updating Global Nvram [%c%c%c%c.....]", image[0],
                   image[1], image[2], image[3]);
    st = SDUpdateOptionRomEx2(dev->DeviceHandle, 0, region, size, GNV_REGION);
    core_scope_forget();
    CoreFree(region);
    if (st == 0 || st == 0x20000100u) {
        written = true;
        SetNoRebootRequired(0);
        return st;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "DoGlobalNVRAMUpdateAll: SDUpdateOptionRomEx2 returned Error code 0x%x", st);
    return st;
}

void show_status(uint32_t failed, const std::string &text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(failed, failed != 0 ? text.c_str() : nullptr, failed != 0 ? 0 : 1, 0, 0);
    else
        tavpPrint(text.c_str());
}

} // namespace

ZC_EXPORT uint32_t DoRawNVRAMUpdateAll(const char *path)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        cfg_show_failure("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    const char *p = path != nullptr ? path : "";
    uint32_t updated = 0, last = 0, last_failure = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0 || isFCOeHBA(d) != 0)
            continue;
        std::string model = cfg_model(d);
        uint32_t n = d->DeviceInstance;
        uint16_t chip = 0;
        if (isAdapterSupported(d, &chip) == 0) {
            show_status(1, cfg_format("HBA Parameters update is not supported with selected HBA %u!", n));
            last = last_failure = CFG_ERR_NOT_SUPPORTED_HBA;
            continue;
        }
        AdapterConfigLock lock(d);
        uint32_t size = cfg_nvram_size(d);
        uint8_t image[512] = {0};
        char serial[32] = {0};
        GetAdapterSerialNoFromAPIs(d, serial);
        serial[sizeof(serial) - 1] = '\0';
        uint32_t rc = updateNvramBuffer(d, path, serial, image, size, 0, 0, 0);
        if (rc != 0) {
            std::string m;
            switch (rc) {
            case 1: m = cfg_format("Unable to open NVRAM file (%s)!", p); break;
            case 2: m = cfg_format("Unable to read file %s (Read error) !", p); break;
            case 5:
                m = cfg_format("Skipping HBA Parameters Update on HBA %u - %s.\nIncorrect NVRAM file for this HBA "
                               "(WWPN %s)!",
                               n, model.c_str(), cfg_wwn_text(d->DevicePortProperty.WWPN).c_str());
                break;
            case 6: m = "NVRAM file must be 256 or 512 bytes!"; break;
            case 13: m = cfg_format("Selected file (%s) appears to be corrupted!", p); break;
            default: m = cfg_format("Selected file (%s) appears to have invalid data!", p); break;
            }
            show_status(1, m);
            last = last_failure = rc;
            continue;
        }
        if (bXmlOutPut == 0)
            tavpPrint(cfg_format("Updating HBA Parameters on HBA %u - %8s. Please wait...", n, model.c_str()).c_str());
        if (updateNVRam(d, image, size, 0, 1) != 0) {
            show_status(1, cfg_format("Failed to update HBA parameters of selected HBA %u!", n));
            last = last_failure = CFG_ERR_NVRAM_COMMIT;
            continue;
        }
        updated++;
        last = 0;
        show_status(0, IsNoRebootRequired() != 0
                           ? cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u.", n)
                           : cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u and a "
                                        "reboot is required.",
                                        n));
    }
    if (bXmlOutPut != 0)
        XML_EmitMainFooter();
    (void)last;
    // Any adapter that failed makes the run fail.
    return last_failure;
}

ZC_EXPORT uint32_t DoGlobalNVRAMUpdateAll(const char *path)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        cfg_show_failure("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    const char *p = path != nullptr ? path : "";
    uint32_t last_failure = 0;
    uint32_t result = 0;
    bool ended = false;
    for (CoreDevice *d = list->DeviceHead; d != nullptr && !ended; d = d->Next) {
        if (isVirtualPortHBA(d) != 0 || isFCOeHBA(d) != 0 || CoreGetKZPType(d) != 12)
            continue;
        std::string model = cfg_model(d);
        uint32_t n = d->DeviceInstance;
        uint32_t state = CheckAdapterFlashUpdateStatus(d, 1);
        if (state == 5 || state == 6 || state == 7 || state == 19) {
            show_status(1, cfg_format("Flash update/save option is unsupported with this HBA %u (%s)!", n,
                                      model.c_str()));
            result = GNV_ERR_FLASH_STATE;
            ended = true;
            break;
        }
        if (state == 2 || state == 4) {
            show_status(1, cfg_format("Skipping Global NVRAM update on HBA %u - %s.", n, model.c_str()));
            continue;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "DoGlobalNVRAMUpdateAll: updateType=%d", (int)state);
        uint16_t chip = 0;
        if (isAdapterSupported(d, &chip) == 0) {
            show_status(1, cfg_format("HBA Parameters update is not supported with selected HBA %u!", n));
            last_failure = CFG_ERR_NOT_SUPPORTED_HBA;
            continue;
        }
        AdapterConfigLock lock(d);
        uint8_t image[GNV_SIZE] = {0};
        char serial[32] = {0};
        GetAdapterSerialNoFromAPIs(d, serial);
        serial[sizeof(serial) - 1] = '\0';
        uint32_t rc = updateGlobalNvramBuffer(d, path, serial, image, GNV_SIZE, 0, 0, 1);
        if (rc != 0) {
            std::string m;
            switch (rc) {
            case 1: m = cfg_format("Unable to open Global NVRAM file (%s)!", p); break;
            case 2: m = cfg_format("Unable to read file %s (Read error) !", p); break;
            case 5:
                m = cfg_format("Skipping Global NVRAM Update on HBA %u - %s.\nIncorrect Global NVRAM file for this "
                               "HBA (WWPN %s)!",
                               n, model.c_str(), cfg_wwn_text(d->DevicePortProperty.WWPN).c_str());
                break;
            case 6: m = "Global NVRAM file must be 512 bytes!"; break;
            case 13: m = cfg_format("Selected file (%s) appears to be corrupted!", p); break;
            default: m = cfg_format("Selected file (%s) appears to have invalid data!", p); break;
            }
            show_status(1, m);
            last_failure = rc;
            continue;
        }
        if (bXmlOutPut == 0)
            tavpPrint(cfg_format("Updating Global Nvram on HBA %u - %8s. Please wait...", n, model.c_str()).c_str());
        bool written = false;
        rc = write_global_region(d, image, "DoGlobalNVRAMUpdateAll", written);
        if (written) {
            show_status(0, cfg_format("Global NVRAM update complete. Changes have been saved to HBA %u and a reboot "
                                      "is required.",
                                      n));
            continue;
        }
        show_status(1, cfg_format("Failed to update Global Nvram of selected HBA %u!", n));
        last_failure = rc;
        if (rc == GNV_ERR_REGION || rc == CFG_ERR_NO_MEMORY) {
            result = rc;
            ended = true;
        }
    }
    if (bXmlOutPut != 0)
        XML_EmitMainFooter();
    if (ended)
        return result;
    // Any adapter that failed makes the run fail.
    return last_failure;
}

ZC_EXPORT uint32_t UpdateAdapterGlobalNVRAMFromFile(CoreDevice *dev, const char *path)
{
    uint32_t checked = cfg_port_check(dev);
    if (checked != 0)
        return checked;
    std::string model = cfg_model(dev);
    uint32_t n = dev->DeviceInstance;
    uint32_t ignore = GetForceUpdateOption() != 0 ? 1 : 0;
    if (ignore != 0) {
        if (CoreGetKZPType(dev) == 12)
            WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterGlobalNVRAMFromFile: Skip checking ssdid and ssvid!");
    } else {
        uint16_t chip = 0;
        if (isAdapterSupported(dev, &chip) == 0) {
            cfg_show_failure(cfg_format("HBA Parameters update is not supported with selected HBA %u!", n).c_str());
            return CFG_ERR_NOT_SUPPORTED_HBA;
        }
    }
    std::string invalid =
        cfg_format("Update aborted (Invalid file). Please select a different file for this HBA %u (%s)!", n,
                   model.c_str());
    if (CoreGetKZPType(dev) != 12) {
        cfg_show_failure(invalid.c_str());
        return DEF_ERR_IDS;
    }
    AdapterConfigLock lock(dev);
    uint8_t image[GNV_SIZE] = {0};
    char serial[32] = {0};
    GetAdapterSerialNoFromAPIs(dev, serial);
    serial[sizeof(serial) - 1] = '\0';
    const char *p = path != nullptr ? path : "";
    uint32_t rc = updateGlobalNvramBuffer(dev, path, serial, image, GNV_SIZE, 0, ignore, 1);
    if (rc != 0) {
        std::string m;
        switch (rc) {
        case 1: m = cfg_format("Unable to open NVRAM file (%s)!", p); break;
        case 2: m = cfg_format("Unable to read file %s (Read error) !", p); break;
        case 5: m = invalid; break;
        case 6: m = "Global NVRAM file must be 512 bytes!"; break;
        case 13: m = cfg_format("Selected file (%s) appears to be corrupted!", p); break;
        default: m = cfg_format("Selected file (%s) appears to have invalid data!", p); break;
        }
        cfg_show_failure(m.c_str());
        return rc;
    }
    if (bXmlOutPut == 0)
        tavpPrint(cfg_format("Updating Global Nvram on HBA %u - %8s. Please wait...", n, model.c_str()).c_str());
    bool written = false;
    rc = write_global_region(dev, image, "UpdateAdapterGlobalNVRAMFromFile", written);
    if (!written) {
        cfg_show_failure(cfg_format("Failed to update Global Nvram of selected HBA %u!", n).c_str());
        return rc;
    }
    cfg_show_success(
        cfg_format("Global NVRAM update complete. Changes have been saved to HBA %u and a reboot is required.", n)
            .c_str());
    return rc;
}

ZC_EXPORT uint32_t addOptionForProgrammingNOVRAM(const char *name, uint32_t value)
{
    if (name == nullptr)
        return 60;
    bool found = false;
    for (UserOptionEntry &e : NOVRAMProgOptionTable) {
        if (strcasecmp(e.Alias, name) == 0 || strcasecmp(e.Name, name) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "Adding option %s=%d...", name, (int)value);
            e.Value = value;
            found = true;
        }
    }
    return found ? 0 : 60;
}

ZC_EXPORT int32_t validateSerialNumber(char *serial)
{
    if (serial == nullptr)
        return -1;
    size_t n = strnlen(serial, 64);
    if (n >= 14) {
        WEXOLogMessage(CORE_MSG_DEBUG, "validateSerialNumber: Serial Number must be a 13 characters!");
        return 2;
    }
    if (n < 13) {
        WEXOLogMessage(CORE_MSG_DEBUG, "validateSerialNumber: Missing digits Serial Number!");
        return 1;
    }
    snprintf(g_NOVRAMSerialNumber, sizeof(g_NOVRAMSerialNumber), "%s", serial + 7);
    WEXOLogMessage(CORE_MSG_DEBUG, "validateSerialNumber: Serial Number=%s", g_NOVRAMSerialNumber);
    char c = (char)tolower((unsigned char)serial[7]);
    if (c < 'a' || c > 'u') {
        WEXOLogMessage(CORE_MSG_DEBUG, "validateSerialNumber: Serial Number must be between a00000 - u97151");
        return 3;
    }
    for (int i = 8; i < 13; i++) {
        if (!isdigit((unsigned char)serial[i])) {
            WEXOLogMessage(CORE_MSG_DEBUG, "validateSerialNumber: The last 5 characters must be numberic values");
            return 4;
        }
    }
    uint32_t value = (uint32_t)(c - 'a') * 100000u + (uint32_t)atoi(serial + 8);
    if (value > 0x1FFFFF) {
        WEXOLogMessage(CORE_MSG_DEBUG, "validateSerialNumber: Serial Number must be less then u97152");
        return 5;
    }
    serial[7] = (char)(c - 'a');
    addOptionForProgrammingNOVRAM("SN", value);
    uint32_t dc = (uint32_t)atoi(serial + 3);
    return (int32_t)addOptionForProgrammingNOVRAM("DC", dc);
}

ZC_EXPORT uint32_t updateNOVRAMBuffer(const CoreDevice *dev, uint8_t *image, uint32_t serial, uint32_t date_code)
{
    if (dev == nullptr || image == nullptr)
        return CFG_ERR_NO_DEVICE;
    uint32_t mp = cfg_option_value("MP");
    WEXOLogMessage(CORE_MSG_DEBUG, "SN=%d MP=%d", (int)cfg_option_value("SN"), (int)mp);
    bool big = CoreGetKZPType(dev) >= 8;
    size_t p = big ? 20 : 18;
    uint8_t name[4];
    for (uint32_t i = 0; i < 4; i++)
        name[i] = (uint8_t)SDGetVariableValue(dev->DeviceHandle, image, 24 + i);
    image[p + 0] = name[0];
    image[p + 1] = mp != 0 ? 1 : name[1];
    image[p + 2] = name[2];
    image[p + 3] = name[3];
    image[p + 5] = (uint8_t)(((serial >> 16) & 0x1F) | (mp != 0 ? 0x20 : 0) |
                             (date_code >= 525 && date_code <= 9699 ? 0x80 : 0));
    image[p + 6] = (uint8_t)(serial & 0xFF);
    image[p + 7] = (uint8_t)((serial >> 8) & 0xFF);
    const uint8_t *w = image + p;
    WEXOLogMessage(CORE_MSG_DEBUG,
                   big ? "wwpn(buffer 512)=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x\n"
                       : "wwpn(buffer 256)=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x\n",
                   w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    return 0;
}

ZC_EXPORT uint32_t loadModifiedNVRAMToHBA(CoreDevice *dev, uint32_t force)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "loadModifiedNVRAMToHBA: Force mode=%d", (int)force);
    uint16_t chip = 0;
    if (dev == nullptr || isAdapterSupported(dev, &chip) == 0)
        return CFG_ERR_NO_DEVICE;
    AdapterConfigLock lock(dev);
    uint16_t ssdid = cfg_ssdid(dev), ssvid = cfg_ssvid(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "loadModifiedNVRAMToHBA: SSDID=0x%04X, SSVID=0x%04X", ssdid, ssvid);
    uint32_t size = cfg_nvram_size(dev);
    char tmpl[260];
    if (FindNVRAMDir(dev, tmpl, sizeof(tmpl), ssdid, ssvid) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "loadModifiedNVRAMToHBA: Unable to find the matched NVRAM template file for SSDID=0x%04X, "
                       "SSVID=0x%04X",
                       ssdid, ssvid);
        return DEF_ERR_NO_TEMPLATE;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "loadModifiedNVRAMToHBA: SSDID=0x%04X, SSVID=0x%04X, NVRAM File=%s", ssdid, ssvid,
                   tmpl);
    uint32_t fsize = 0;
    uint32_t rc = getFileSize(tmpl, &fsize);
    if (rc == 1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "loadModifiedNVRAMToHBA: Default NVRAM file not found!");
        return rc;
    }
    if (rc == 13) {
        WEXOLogMessage(CORE_MSG_DEBUG, "loadModifiedNVRAMToHBA: NVRAM file %s is corrupted!", tmpl);
        return rc;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "loadModifiedNVRAMToHBA: NVRAM size=%d", (int)fsize);
    uint8_t image[512] = {0};
    char serial[32];
    snprintf(serial, sizeof(serial), "%s", g_NOVRAMSerialNumber);
    rc = updateNvramBuffer(dev, tmpl, serial, image, size, 1, 0, 0);
    if (rc != 0)
        return rc;
    if (bXmlOutPut == 0)
        tavpPrint(cfg_format("Updating HBA Parameters on HBA %u - %8s. Please wait...", dev->DeviceInstance,
                             cfg_model(dev).c_str())
                      .c_str());
    rc = updateNVRam(dev, image, size, 1, 1);
    WEXOLogMessage(CORE_MSG_DEBUG, "loadModifiedNVRAMToHBA: returned %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t programAdapterNOVRAM(CoreDevice *dev, uint32_t force)
{
    if (dev == nullptr) {
        cfg_show_failure("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    uint32_t rc = loadModifiedNVRAMToHBA(dev, force);
    uint32_t n = dev->DeviceInstance;
    std::string m;
    switch (rc) {
    case 0:
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
        else
            tavpPrint(cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u.", n).c_str());
        return 0;
    case 8: m = "No compatible HBA(s) found in current system !"; break;
    case 1: m = "Cannot open default/template file!"; break;
    case 2: m = "Cannot read default/template file!"; break;
    case 5:
        m = cfg_format("Update aborted (Invalid file). Please select a different file for this HBA %u (%s)!", n,
                       cfg_model(dev).c_str());
        break;
    case 13: m = "NVRAM file must be 256 or 512 bytes!"; break;
    case 115: m = "Unable to allocate memory!"; break;
    default: m = cfg_format("Failed to program HBA parameters (HBA %u)!", n); break;
    }
    cfg_show_failure(m.c_str());
    return rc;
}
