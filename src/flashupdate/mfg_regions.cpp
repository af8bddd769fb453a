// Manufacturing commands over one flash region by its code: a region saved
// to a file (one port, or one file per adapter), a binary file written over
// the start of a region, and a region erased to 0xFF, either any region or
// one of the converged Pomet family's four fixed regions.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "../config/adapter_lock.h"
#include "../config/config.h"
#include "../inventory/inventory.h"
#include "fu_internal.h"

namespace {

const char kNoHba[] = "No compatible HBA(s) found in current system !";
const char kNoAdapter[] = "Adapter not found!";
const char kOpenForReading[] = "Unable to open file '%s' for reading!";
const char kCorrupted[] = "Selected file (%s) appears to be corrupted!";
const char kNoRegion[] = "Unable to find valid flash region of HBA %u (%s)!";
const char kIncomplete[] = "Unable to complete request!";
const char kVirtual[] = "Option is not available with virtual port HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!";

const uint32_t kPometSelector = 3;
const uint32_t kEraseFailed = 220;
const uint32_t kEraseAllFailed = 218;

CoreDevice *first_device() { return fu_device_list_empty() ? nullptr : GetMyDeviceList()->DeviceHead; }

// The checks the save and the binary update start with: 0 to go on.
uint32_t check_port(const CoreDevice *dev, const char *path)
{
    if (dev == nullptr) {
        tavpPrint(kNoHba);
        return FU_ERR_NO_DEVICE;
    }
    if (path == nullptr) {
        fu_print(kOpenForReading, "");
        return FU_ERR_OPEN;
    }
    if (isVirtualPortHBA(dev) != 0) {
        char line[256];
        fu_virtual_port_text(dev, kVirtual, line, sizeof line);
        tavpPrint(line);
        return FU_ERR_VIRTUAL_PORT;
    }
    return 0;
}

// The region's size: 0 and a size above zero to go on; else the status
// to return (the query's, or 0 for an empty region) after its message.
bool region_size(const CoreDevice *dev, uint32_t region, uint32_t *size, uint32_t *status)
{
    *size = 0;
    *status = GetOptionROMRegionSize(dev, region, size);
    if (*status == 0 && *size != 0)
        return true;
    fu_print(kNoRegion, dev->DeviceInstance, fu_model(dev).c_str());
    return false;
}

// A region-sized buffer; false when memory is short.
bool alloc(std::vector<uint8_t> &buf, size_t size, uint8_t fill = 0)
{
    try {
        buf.assign(size, fill);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Whether two ports belong to one adapter (serial numbers, ignoring case).
bool same_adapter(const char *a, const CoreDevice *dev)
{
    char serial[33] = {0};
    GetAdapterSerialNo(dev, serial);
    return strcasecmp(a, serial) == 0;
}

// The all-adapters save's file for a port: the model and serial texts,
// reduced to file-name characters, before the given name's last part.
std::string adapter_file_name(const CoreDevice *dev, const char *name)
{
    char serial[33] = {0};
    GetAdapterSerialNo(dev, serial);
    std::string given(name);
    size_t slash = given.rfind('/');
    std::string dir = slash == std::string::npos ? "" : given.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? given : given.substr(slash + 1);
    char out[1024];
    snprintf(out, sizeof out, "%s_%s_%s", core_file_name_part(fu_model(dev).c_str()).c_str(),
             core_file_name_part(serial).c_str(), base.c_str());
    return dir + out;
}

// Runs visit on the first non-virtual port of each adapter (a port whose
// serial number differs from the non-virtual port's before it); visit
// answers false for a port it passes over. The last visit's status, 8
// when none ran.
template <class Visit>
uint32_t first_ports(Visit visit)
{
    uint32_t last = FU_ERR_NO_DEVICE;
    char previous[33] = {0};
    bool first = true;
    for (CoreDevice *d = first_device(); d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0)
            continue;
        bool repeat = !first && same_adapter(previous, d);
        first = false;
        memset(previous, 0, sizeof previous);
        GetAdapterSerialNo(d, previous);
        if (!repeat)
            (void)visit(d, &last);
    }
    return last;
}

// The first checks of the all-adapters save and update: 1 without a
// file name, 8 without a device; 0 to go on.
uint32_t all_adapters_check(const char *path)
{
    if (path == nullptr) {
        fu_print(kOpenForReading, "");
        return FU_ERR_OPEN;
    }
    if (fu_device_list_empty()) {
        tavpPrint(kNoHba);
        return FU_ERR_NO_DEVICE;
    }
    return 0;
}

bool takes_selector(const CoreDevice *dev, uint32_t selector)
{
    uint32_t kind = CoreGetKZPType(dev);
    switch (selector) {
    case 2:
        return kind == 17;
    case 3:
        return kind == 21 || kind == 24;
    case 7:
        return kind == 25;
    case 9:
        return kind == 27;
    default:
        return false;
    }
}

bool passes_filter(const CoreDevice *dev, uint32_t filter, const char *fn)
{
    if (filter == 0xFFFF || dev->DeviceChipProperty.SubSystemId == filter)
        return true;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Skipping HBA 0x%4X 0x%4X", fn, dev->DeviceChipProperty.SubVendorId, filter);
    return false;
}

bool erased(uint32_t status) { return status == 0 || status == FU_REBOOT_REQUIRED; }

// One of the Pomet family's fixed regions.
struct FixedRegion {
    uint32_t region;
    const char *message;
    uint32_t not_applicable;
    uint32_t failed;
    const char *all_name;
};
const FixedRegion kCrbInit = {0x70, "Erasing CRBInit of HBA %u (%s)", 216, 216, "PDWKEraseCRBInitAllHBAs"};
const FixedRegion kNicBoot = {0x2E, "Erasing NIC boot code of HBA %u (%s)", 217, 217, "PDWKEraseNicBootCodeAllHBAs"};
const FixedRegion kIscsiBoot = {0x4F, "Erasing iSCSI boot code of HBA %u (%s)", 218, 218,
                                "PDWKEraseISCSIBootCodeAllHBAs"};
const FixedRegion kFcoeBoot = {0xA2, "Erasing FCoE boot code of HBA %u (%s)", 217, 219,
                               "PDWKEraseFCoEBootCodeAllHBAs"};

bool pomet_port(const CoreDevice *dev, uint32_t selector)
{
    uint32_t kind = CoreGetKZPType(dev);
    return isVirtualPortHBA(dev) == 0 && selector == kPometSelector && (kind == 21 || kind == 24);
}

uint32_t erase_fixed_port(const FixedRegion &f, CoreDevice *dev, uint32_t selector, uint32_t ssdid)
{
    if (dev == nullptr) {
        tavpPrint(kNoAdapter);
        return f.not_applicable;
    }
    if (!pomet_port(dev, selector))
        return f.not_applicable;
    fu_print(f.message, dev->DeviceInstance, fu_model(dev).c_str());
    uint32_t rc = PDWKEraseAdapterFlashRegion(dev, f.region, ssdid);
    tavpPrint(erased(rc) ? "Success" : kIncomplete);
    return rc;
}

uint32_t erase_fixed_all(const FixedRegion &f, uint32_t selector, uint32_t filter)
{
    if (fu_device_list_empty()) {
        tavpPrint(kNoHba);
        return FU_ERR_NO_DEVICE;
    }
    uint32_t last = FU_ERR_NO_DEVICE, failures = 0;
    for (CoreDevice *d = first_device(); d != nullptr; d = d->Next) {
        if (!pomet_port(d, selector) || !passes_filter(d, filter, f.all_name))
            continue;
        last = erase_fixed_port(f, d, selector, d->DeviceChipProperty.SubSystemId);
        if (!erased(last))
            failures++;
    }
    return failures != 0 ? f.failed : last;
}

} // namespace

ZC_EXPORT uint32_t PDWKSaveAdapterFlashRegionToFile(CoreDevice *dev, uint32_t region, const char *path)
{
    uint32_t rc = check_port(dev, path);
    if (rc != 0)
        return rc;
    uint32_t size = 0;
    if (!region_size(dev, region, &size, &rc))
        return rc;
    std::vector<uint8_t> image;
    if (!alloc(image, size))
        return 0;
    fu_print("Saving current adapter (%s) flash to '%s'..., please wait", fu_model(dev).c_str(), path);
    rc = GetOptionROMRegionData(dev, image.data(), region, &size);
    if (rc == 0)
        rc = DumpToFile(dev, image.data(), size, path);
    tavpPrint(rc == 0 ? "Command completed successfully." : kIncomplete);
    return rc;
}

ZC_EXPORT uint32_t PDWKSaveAllAdaptersFlashRegionToFile(uint32_t region, const char *name)
{
    uint32_t rc = all_adapters_check(name);
    if (rc != 0)
        return rc;
    return first_ports([&](CoreDevice *d, uint32_t *last) {
        *last = PDWKSaveAdapterFlashRegionToFile(d, region, adapter_file_name(d, name).c_str());
        return true;
    });
}

ZC_EXPORT uint32_t PDWKUpdateAdapterFlashRegionFromBinFile(CoreDevice *dev, uint32_t region, const char *path)
{
    uint32_t rc = check_port(dev, path);
    if (rc != 0)
        return rc;
    uint32_t file_size = 0;
    rc = getFileSize(path, &file_size);
    if (rc == 1 || rc == 13) {
        fu_print(rc == 1 ? kOpenForReading : kCorrupted, path);
        return rc;
    }
    std::vector<uint8_t> file;
    rc = fu_read_image_file(path, file);
    if (rc == FU_ERR_NO_MEMORY) {
        tavpPrint("Unable to allocate memory!");
        return rc;
    }
    if (rc != 0) {
        fu_print(kOpenForReading, path);
        return 2;
    }
    if (file.size() < file_size) {
        fu_print(kCorrupted, path);
        return 6;
    }
    file.resize(file_size);

    // One read, patch and write of the region at a time on the adapter.
    AdapterConfigLock adapter(dev);
    std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
    uint32_t size = 0;
    if (!region_size(dev, region, &size, &rc))
        return rc;
    std::string model = fu_model(dev);
    // The file goes over the start of the region: it must fit.
    if (file.size() > size) {
        fu_print(kFuNotAcceptableData, path, dev->DeviceInstance, model.c_str());
        return FU_ERR_IMAGE_SIZE;
    }
    std::vector<uint8_t> image;
    if (!alloc(image, size))
        return 0;
    fu_print("Updating adapter (%s) flash from file '%s'..., please wait", model.c_str(), path);
    rc = GetOptionROMRegionData(dev, image.data(), region, &size);
    if (rc != 0) {
        tavpPrint(kIncomplete);
        return rc;
    }
    if (!file.empty())
        memcpy(image.data(), file.data(), file.size());
    uint16_t options = 0;
    SDStatus st = AppUpdateOptionRomEx3(dev, image.data(), region, size, &options);
    if (st == 0) {
        tavpPrint("Success.");
        return 0;
    }
    if (st == SD_ERR_NOT_ACTIVATED) {
        tavpPrint("Success (Reboot required).");
        return FU_REBOOT_REQUIRED;
    }
    fu_print("Unable to update region 0x%x!", region);
    return st;
}

ZC_EXPORT uint32_t PDWKUpdateAllAdaptersFlashRegionFromBinFile(uint32_t region, const char *path, uint32_t selector)
{
    uint32_t rc = all_adapters_check(path);
    if (rc != 0)
        return rc;
    // The previous serial number is every non-virtual port's, matching or not.
    return first_ports([&](CoreDevice *d, uint32_t *last) {
        if (!takes_selector(d, selector))
            return false;
        *last = PDWKUpdateAdapterFlashRegionFromBinFile(d, region, path);
        return true;
    });
}

ZC_EXPORT uint32_t PDWKEraseAdapterFlashRegion(CoreDevice *dev, uint32_t region, uint32_t)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    if (isVirtualPortHBA(dev) != 0)
        return FU_ERR_VIRTUAL_PORT;
    AdapterConfigLock adapter(dev);
    std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
    uint32_t size = 0;
    if (GetOptionROMRegionSize(dev, region, &size) != 0 || size == 0) {
        WEXOLogMessage(CORE_MSG_ERROR, "Unable to read flash region 0x%x of HBA instance %d (%s)!", region,
                       (int)dev->DeviceInstance, fu_model(dev).c_str());
        return FU_ERR_REGION_LIST;
    }
    std::vector<uint8_t> image;
    if (!alloc(image, size))
        return FU_ERR_NO_MEMORY;
    if (GetOptionROMRegionData(dev, image.data(), region, &size) != 0)
        return FU_ERR_REGION_READ;
    memset(image.data(), 0xFF, image.size());
    uint16_t options = 0;
    SDStatus st = AppUpdateOptionRomEx3(dev, image.data(), region, size, &options);
    if (st == 0)
        return 0;
    return st == SD_ERR_NOT_ACTIVATED ? FU_REBOOT_REQUIRED : kEraseFailed;
}

ZC_EXPORT uint32_t PDWKFlashRegionEraseHBAPort(CoreDevice *dev, uint32_t region)
{
    if (dev == nullptr) {
        tavpPrint(kNoAdapter);
        return FU_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev) != 0) {
        char line[256];
        fu_virtual_port_text(dev, "Option is unsupported with NPIV port (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)",
                             line, sizeof line);
        tavpPrint(line);
        return FU_ERR_NO_DEVICE;
    }
    char line[256];
    fu_format(line, sizeof line, "Erasing region 0x%x of HBA %u (%s)...", region, dev->DeviceInstance,
              fu_model(dev).c_str());
    tavpDiagnosticsPrint(line);
    uint32_t rc = PDWKEraseAdapterFlashRegion(dev, region, dev->DeviceChipProperty.SubSystemId);
    if (erased(rc)) {
        tavpDiagnosticsPrint("Success");
        return rc;
    }
    tavpDiagnosticsPrint("Failed");
    return kEraseFailed;
}

ZC_EXPORT uint32_t PDWKEraseFlashRegionAllHBAs(uint32_t region, uint32_t filter)
{
    if (fu_device_list_empty()) {
        tavpPrint(kNoHba);
        return FU_ERR_NO_DEVICE;
    }
    uint32_t last = FU_ERR_NO_DEVICE, failures = 0;
    for (CoreDevice *d = first_device(); d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0 || !passes_filter(d, filter, "PDWKEraseFlashRegionAllHBAs"))
            continue;
        last = PDWKFlashRegionEraseHBAPort(d, region);
        if (!erased(last))
            failures++;
    }
    return failures != 0 ? kEraseAllFailed : last;
}

ZC_EXPORT uint32_t PDWKEraseCRBInitHBAPort(CoreDevice *dev, uint32_t selector, uint32_t ssdid)
{
    return erase_fixed_port(kCrbInit, dev, selector, ssdid);
}

ZC_EXPORT uint32_t PDWKEraseNicBootCodeHBAPort(CoreDevice *dev, uint32_t selector, uint32_t ssdid)
{
    return erase_fixed_port(kNicBoot, dev, selector, ssdid);
}

ZC_EXPORT uint32_t PDWKEraseISCSIBootCodeHBAPort(CoreDevice *dev, uint32_t selector, uint32_t ssdid)
{
    return erase_fixed_port(kIscsiBoot, dev, selector, ssdid);
}

ZC_EXPORT uint32_t PDWKEraseFCoEBootCodeHBAPort(CoreDevice *dev, uint32_t selector, uint32_t ssdid)
{
    return erase_fixed_port(kFcoeBoot, dev, selector, ssdid);
}

ZC_EXPORT uint32_t PDWKEraseCRBInitAllHBAs(uint32_t selector, uint32_t filter)
{
    return erase_fixed_all(kCrbInit, selector, filter);
}

ZC_EXPORT uint32_t PDWKEraseNicBootCodeAllHBAs(uint32_t selector, uint32_t filter)
{
    return erase_fixed_all(kNicBoot, selector, filter);
}

ZC_EXPORT uint32_t PDWKEraseISCSIBootCodeAllHBAs(uint32_t selector, uint32_t filter)
{
    return erase_fixed_all(kIscsiBoot, selector, filter);
}

ZC_EXPORT uint32_t PDWKEraseFCoEBootCodeAllHBAs(uint32_t selector, uint32_t filter)
{
    return erase_fixed_all(kFcoeBoot, selector, filter);
}
