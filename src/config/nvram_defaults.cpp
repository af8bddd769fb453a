// Putting a port's NVRAM back to the defaults kept in the adapter's own
// flash: a default image behind a marker in the option ROM or boot code
// of the older chips, a default region per port on the newest chip.
#include <stdio.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../flashimage/flashimage.h"
#include "../flashupdate/flashupdate.h"
#include "../inventory/inventory.h"
#include "adapter_lock.h"
#include "config_areas.h"
#include "nvram_image.h"

namespace {

const char *kPrefKey = "node.hba.nvram.setdefault.enable";
const uint32_t kRomSearchSize = 0x40000;
const uint32_t kNoLayoutSearchSize = 0x100000;
const uint32_t kImageBuffer = 512;
const uint32_t kIdSsvidOffset = 504;
const uint32_t kIdSsdidOffset = 506;
const uint8_t kMarker[6] = {'M', 'E', 'K', 'Z', 'P', ' '};

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

std::string model_of(const CoreDevice *dev)
{
    char m[80];
    cfg_model_text(dev, m, sizeof(m));
    return m;
}

std::string raw_model(const CoreDevice *dev)
{
    char m[sizeof(dev->DeviceNodeProperty.Model) + 1] = {0};
    memcpy(m, dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    return m;
}

// The chip kind 27 default region of the port.
uint32_t default_region(const CoreDevice *dev)
{
    uint32_t port = GetPortIndex(dev);
    return port >= 2 && port <= 4 ? 0x18F + 2 * port : 0x191;
}

void progress(const CoreDevice *dev, const std::string &model)
{
    if (bXmlOutPut == 0)
        tavpPrint(cfg_format("Restoring default nvram settings of HBA %u - %s. Please wait...", dev->DeviceInstance,
                             model.c_str())
                      .c_str());
}

// The search space size of kinds 8 to 26 from the flash layout; 0 and the
// size, or 115 when the layout cannot be read the second time.
uint32_t search_size(const CoreDevice *dev, uint32_t region, uint32_t *size)
{
    uint32_t probe[2] = {0, 0};
    SDStatus first = SDGetOptionRomLayout(dev->DeviceHandle, 0, probe);
    uint32_t count = probe[1];
    uint32_t *table = static_cast<uint32_t *>(CoreZMalloc(((uint64_t)count * 2 + 2) * 4));
    if (table == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefault: Unable to get the OptionROM layout of HBA port %d (0x%x) (%s)!",
                       (int)dev->DeviceInstance, first, SDGetErrorString(first));
        *size = kNoLayoutSearchSize;
        return 0;
    }
    table[1] = count;
    SDStatus st = SDGetOptionRomLayout(dev->DeviceHandle, 0, table);
    if (st != SD_OK) {
        CoreFree(table);
        return CFG_ERR_NO_MEMORY;
    }
    // Entries beyond the room given are not read.
    uint32_t n = table[1] < count ? table[1] : count;
    uint32_t largest = 0, found = 0;
    bool match = false;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t code = table[2 + 2 * i], rsize = table[3 + 2 * i];
        WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefault: Region No=0x%x Size=%d.", code, (int)rsize);
        if (rsize > largest)
            largest = rsize;
        if (code == region) {
            found = rsize;
            match = true;
            break;
        }
    }
    CoreFree(table);
    if (n == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefault: No valid region found (%d)!!", (int)n);
        *size = kRomSearchSize;
    } else {
        *size = match ? found : largest;
    }
    return 0;
}

// Finds the default image in the search space: the first marker whose
// image lies wholly inside it. Returns its offset (of the signature) or -1.
long find_default(const uint8_t *buf, uint32_t size, uint32_t image)
{
    for (uint64_t p = 0; p + 7 <= size; p++) {
        if (memcmp(buf + p, kMarker, sizeof(kMarker)) != 0)
            continue;
        // A marker too near the end carries no whole image: absent.
        if (p + 2 + image > size)
            return -1;
        return (long)(p + 2);
    }
    return -1;
}

struct Buffer {
    uint8_t *p = nullptr;
    ~Buffer() { CoreFree(p); }
};

} // namespace

ZC_EXPORT uint32_t ValidateNvramData(const CoreDevice *dev, const uint8_t *image, uint32_t size)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateNvramData: subsystemvendorid=0x%04x", dev->DeviceChipProperty.SubVendorId);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateNvramData: subsystemdeviceid=0x%04x", dev->DeviceChipProperty.SubSystemId);
    if (image == nullptr || CoreIsValidNvram(dev, image, size) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ValidateNvramData: Invalid NVRAM signature/data (Error=%d)!",
                       (int)CFG_ERR_INVALID_IMAGE);
        return CFG_ERR_INVALID_IMAGE;
    }
    uint8_t wwnn[8], wwpn[8];
    for (uint32_t i = 0; i < 8; i++) {
        wwnn[i] = (uint8_t)SDGetVariableValue(dev->DeviceHandle, image, 35 + i);
        wwpn[i] = (uint8_t)SDGetVariableValue(dev->DeviceHandle, image, 24 + i);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateNvramData: WWNN Default=%s", cfg_wwn_text(wwnn).c_str());
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateNvramData: WWPN Default=%s", cfg_wwn_text(wwpn).c_str());
    return 0;
}

ZC_EXPORT uint32_t IsNvramRestoreDefaultFromFlashSupport(const CoreDevice *dev)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    auto answer = [](uint32_t rc) {
        WEXOLogMessage(CORE_MSG_DEBUG, "IsNvramRestoreDefaultFromFlashSupport: Unsupported HBA (Error=%d)!", (int)rc);
        return rc;
    };
    // The older chips keep no default region.
    if (CoreGetKZPType(dev) < 27)
        return answer(CFG_ERR_UNSUPPORTED);
    uint32_t region = default_region(dev);
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &size);
    if (rc != 0)
        return answer(rc);
    if (size == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "IsNvramRestoreDefaultFromFlashSupport: Failed to read flash region 0x%x)!",
                       region);
        return answer(CFG_ERR_UNSUPPORTED);
    }
    const uint32_t room = size < kImageBuffer ? kImageBuffer : size;
    Buffer buf;
    buf.p = static_cast<uint8_t *>(CoreZMalloc(room));
    if (buf.p == nullptr)
        return CFG_ERR_NO_MEMORY;
    if (getHBAOptionROMInfos(dev, buf.p, region, room) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "IsNvramRestoreDefaultFromFlashSupport: Failed to read flash region 0x%x)!",
                       region);
        return answer(CFG_ERR_UNSUPPORTED);
    }
    return answer(ValidateNvramData(dev, buf.p, kImageBuffer));
}

ZC_EXPORT uint32_t RestoreNVRAMDefaultFromFlash(CoreDevice *dev)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (CoreGetKZPType(dev) < 27) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefaultFromFlash: Unsupported HBA!");
        return CFG_ERR_UNSUPPORTED;
    }
    uint32_t region = default_region(dev);
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &size);
    if (rc != 0 || size == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefaultFromFlash: Unable to get flash layout/size of region 0x%x",
                       region);
        return rc != 0 ? rc : CFG_ERR_RESTORE;
    }
    // The region is read whole; its first 512 bytes are the image.
    const uint32_t room = size < kImageBuffer ? kImageBuffer : size;
    Buffer buf;
    buf.p = static_cast<uint8_t *>(CoreZMalloc(room));
    if (buf.p == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefaultFromFlash: Unable to get flash data of region 0x%x", region);
        return CFG_ERR_NO_MEMORY;
    }
    if (getHBAOptionROMInfos(dev, buf.p, region, room) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefaultFromFlash: Memory error!");
        return CFG_ERR_NO_MEMORY;
    }
    if (ValidateNvramData(dev, buf.p, kImageBuffer) != 0)
        return CFG_ERR_RESTORE;
    progress(dev, raw_model(dev));
    rc = CoreUpdateNVRam(dev, buf.p, kImageBuffer, 1);
    if (rc == 0 || rc == CORE_NVRAM_ACTIVATED) {
        SetNoRebootRequired(1);
        return 0;
    }
    SetNoRebootRequired(0);
    return rc == CORE_NVRAM_WRITTEN ? CFG_REBOOT_REQUIRED : CFG_ERR_RESTORE;
}

ZC_EXPORT uint32_t RestoreNVRAMDefault(CoreDevice *dev)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    AdapterConfigLock lock(dev);
    uint16_t ssdid = (uint16_t)core_nvram_image_value(dev, CoreImage::Current, 128);
    uint16_t ssvid = (uint16_t)core_nvram_image_value(dev, CoreImage::Current, 127);
    WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefault: subsystemvendorid=0x%04x", ssvid);
    WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefault: subsystemdeviceid=0x%04x", ssdid);
    uint32_t kind = CoreGetKZPType(dev);
    uint32_t image = CFG_NVRAM_SIZE;
    uint32_t size = 0;
    Buffer space;
    if (kind <= 7) {
        if (WEXOPreferenceGetKeyValue(kPrefKey, 0) == 0)
            return CFG_ERR_UNSUPPORTED;
        space.p = static_cast<uint8_t *>(CoreZMalloc(kRomSearchSize));
        if (space.p == nullptr)
            return CFG_ERR_NO_MEMORY;
        if (SDGetOptionRomEx(dev->DeviceHandle, 0, space.p, kRomSearchSize, 0xFF) != SD_OK)
            return CFG_ERR_REGION_READ;
        size = kRomSearchSize;
        image = CFG_NVRAM_SIZE_SMALL;
    } else {
        if (isStrandvelAdapter(dev) != 0 && WEXOPreferenceGetKeyValue(kPrefKey, 0) == 0)
            return CFG_ERR_UNSUPPORTED;
        if (kind == 27)
            return RestoreNVRAMDefaultFromFlash(dev);
        if (kind >= 12) {
            char raw[sizeof(dev->DeviceDriverProperty.DriverVersion) + 1] = {0};
            memcpy(raw, dev->DeviceDriverProperty.DriverVersion, sizeof(dev->DeviceDriverProperty.DriverVersion));
            char clean[65] = {0};
            CleanStr(raw, clean);
            if (isVMwareSpecificInboxDriver(clean) != 0)
                return CFG_ERR_INBOX_DRIVER;
        }
        uint32_t region = kind == 21 || kind == 26 ? 0xA2 : 0x07;
        WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefault: uBiosRegion = 0x%x", region);
        uint32_t rc = search_size(dev, region, &size);
        if (rc != 0)
            return rc;
        space.p = static_cast<uint8_t *>(CoreZMalloc(size != 0 ? size : 1));
        if (space.p == nullptr)
            return CFG_ERR_NO_MEMORY;
        if (SDGetOptionRomEx(dev->DeviceHandle, 0, space.p, size, region) != SD_OK)
            return CFG_ERR_REGION_READ;
    }
    // Both image buffers hold a full 512-byte image, zero-filled, so the
    // identity fields lie inside them for either image size.
    Buffer found, out;
    found.p = static_cast<uint8_t *>(CoreZMalloc(kImageBuffer));
    out.p = static_cast<uint8_t *>(CoreZMalloc(kImageBuffer));
    if (found.p == nullptr || out.p == nullptr)
        return CFG_ERR_NO_MEMORY;
    long at = find_default(space.p, size, image);
    WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefault: Copying BIOS nvram default area starting at offset 0x%x (%d)...",
                   at < 0 ? 0u : (uint32_t)at, at < 0 ? 0 : (int)at);
    if (at >= 0)
        memcpy(found.p, space.p + at, image);
    memcpy(out.p, found.p, kImageBuffer);
    uint16_t img_ssvid = le16(out.p + kIdSsvidOffset), img_ssdid = le16(out.p + kIdSsdidOffset);
    WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefault: HBA nvram ssvid=0x%04x  BIOS nvram ssvid=0x%04x", ssvid,
                   img_ssvid);
    WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefault: HBA nvram ssdid=0x%04x BIOS nvram ssdid=0x%04x", ssdid,
                   img_ssdid);
    // No default area is a mismatch even for a port whose ids read 0.
    if (at < 0 || img_ssvid != ssvid || img_ssdid != ssdid) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RestoreNVRAMDefault: subsystem device/vendor id mismatched!");
        return CFG_ERR_ID_MISMATCH;
    }
    progress(dev, model_of(dev));
    uint32_t rc = updateNVRam(dev, out.p, image, 1, 1);
    WEXOLogMessage(CORE_MSG_DEBUG, "RestoreDefaultNVRAM: returned %d", (int)rc);
    return rc;
}

namespace {

// The message and result of a restore status.
uint32_t restore_message(const CoreDevice *dev, uint32_t status, std::string &text)
{
    uint32_t n = dev->DeviceInstance;
    switch (status) {
    case 0:
    case CFG_REBOOT_REQUIRED:
        text = IsNoRebootRequired() != 0
                   ? cfg_format("HBA Parameters Restore Defaults Complete. Changes have been saved toHBA %u.", n)
                   : cfg_format("HBA Parameters Restore Defaults Complete. Changes have been saved toHBA %u and a "
                                "reboot is required.",
                                n);
        return 0;
    case CFG_ERR_NO_DEVICE:
        text = "Adapter not found!";
        return status;
    case CFG_ERR_ID_MISMATCH:
        text = cfg_format("HBA %u (%s) subsystem vendor/device id mismatched!", n, model_of(dev).c_str());
        return status;
    case CFG_ERR_NVRAM_READ:
        text = cfg_format("Unable to retrieve HBA parameters of HBA %u (%s)!", n, raw_model(dev).c_str());
        return status;
    case CFG_ERR_NO_MEMORY:
        text = "Unable to allocate memory!";
        return status;
    case CFG_ERR_INBOX_DRIVER:
        text = "Command aborted (Unsupported OS or driver)!";
        return status;
    case CFG_ERR_UNSUPPORTED:
        text = cfg_format("Operation is not supported with current HBA %u (%s)!", n, model_of(dev).c_str());
        return status;
    default:
        text = cfg_format("Unable to restore defaults settings on this HBA %u (%s)!", n, raw_model(dev).c_str());
        return CFG_ERR_RESTORE;
    }
}

// One port's report inside the all-ports XML document, or a line.
void port_report(const CoreDevice *dev, uint32_t result, const std::string &text)
{
    if (bXmlOutPut == 0) {
        tavpPrint(text.c_str());
        return;
    }
    XML_EmitHBAHeaderFooter(dev, 1, 0);
    if (result == 0)
        XML_EmitStatusMessage(0, nullptr, IsNoRebootRequired() != 0 ? 0 : 1, 0, 0);
    else
        XML_EmitStatusMessage(1, text.c_str(), 0, 0, 0);
    XML_EmitHBAHeaderFooter(nullptr, 0, 1);
}

} // namespace

ZC_EXPORT uint32_t RestoreDefaultNVRAM(CoreDevice *dev)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    uint32_t result;
    std::string text;
    if (isVirtualPortHBA(dev)) {
        text = "Option is not available with virtual port HBA (" + cfg_wwn_text(dev->DevicePortProperty.WWPN) + ")!";
        result = CFG_ERR_VIRTUAL_PORT;
    } else {
        result = restore_message(dev, RestoreNVRAMDefault(dev), text);
    }
    if (bXmlOutPut == 0) {
        tavpPrint(text.c_str());
    } else {
        if (result == 0)
            XML_EmitStatusMessage(0, nullptr, IsNoRebootRequired() != 0 ? 0 : 1, 1, 1);
        else
            XML_EmitStatusMessage(1, text.c_str(), 0, 1, 1);
        SetNoRebootRequired(0);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "RestoreDefaultNVRAM: returned %d", (int)result);
    return result;
}

ZC_EXPORT uint32_t RestoreNVRAMDefaultAllHBAs(void)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, "No compatible HBA(s) found in current system !", 0, 1, 1);
        else
            tavpPrint("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    int restored = 0, failed = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        SetNoRebootRequired(0);
        if (isVirtualPortHBA(d)) {
            std::string text = "Ignored virtual HBA (" + cfg_wwn_text(d->DevicePortProperty.WWPN) + ")!";
            if (bXmlOutPut == 0)
                tavpPrint(text.c_str());
            continue;
        }
        std::string text;
        uint32_t result = restore_message(d, RestoreNVRAMDefault(d), text);
        port_report(d, result, text);
        if (result == 0)
            restored++;
        else
            failed++;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainFooter();
    if (failed != 0)
        return CFG_ERR_RESTORE;
    return restored != 0 ? 0 : CFG_ERR_NO_DEVICE;
}
