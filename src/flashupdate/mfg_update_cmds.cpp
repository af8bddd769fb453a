// The manufacturing tool's update commands: FC firmware, FCoE firmware and
// soft ROM written through the manufacturing region writer, and a combined
// flash image handed to the update dispatcher, each for one port or for
// every port of a family. The families are one table of selectors and
// chip kinds read by one per-port check and one walk.
#include <string.h>

#include "../inventory/inventory.h"
#include "fu_internal.h"

namespace {

const char kNoHba[] = "No compatible HBA(s) found in current system !";
const char kNoAdapter[] = "Adapter not found!";

// A set of chip kinds as a bit mask.
constexpr uint32_t kinds() { return 0; }
template <class... K>
constexpr uint32_t kinds(uint32_t k, K... more)
{
    return (1u << k) | kinds(more...);
}

// The chip kinds one selector admits in a family.
struct Admits {
    uint32_t selector;
    uint32_t kinds;
};

// One family of the whole-flash or firmware commands.
struct Family {
    const char *all_name;     // heads the filter's skip log line
    const Admits *admits;
    size_t admit_count;
    uint32_t refusal;         // per port: no device, virtual port, not admitted
    bool walk_any_kind;       // the walk leaves the kind check to the per-port command
    bool reboot_not_failure;  // the walk does not count 201 as a failure
    uint32_t failed;          // the walk: one or more failures
    uint32_t none_ran;        // the walk: no port ran (0: the file size status)
    bool check_file;          // the walk measures the file first
};

const Admits kV9mAdmits[] = {{2, kinds(16, 17, 18)}};
const Admits kPometAdmits[] = {{3, kinds(21, 24)}, {7, kinds(25)}, {9, kinds(27)}};
const Admits kFcAdmits[] = {{5, kinds(12)}};
const Admits kDruneAdmits[] = {{6, kinds(26)}};
const Admits kFcFirmwareAdmits[] = {{3, kinds(24)}};
const Admits kFcoeFirmwareAdmits[] = {{3, kinds(21)}};

const Family kV9m = {"PDWKUpdateFlashFromFileToAllV9MHBAs", kV9mAdmits, 1, 360, true, false, FU_ERR_WRITE, 0, true};
const Family kPomet = {"PDWKUpdateFlashFromFileToAllPometHBAs", kPometAdmits, 3, FU_ERR_WRITE, false, true,
                       FU_ERR_WRITE, 0, true};
const Family kFc = {"PDWKUpdateFlashFromFileToAllFCHBAs", kFcAdmits, 1, 360, false, false, FU_ERR_WRITE, 0, true};
const Family kDrune = {"PDWKUpdateFlashFromFileToAllDruneHBAs", kDruneAdmits, 1, 360, false, false, FU_ERR_WRITE, 0,
                       true};
const Family kFcFirmware = {"PDWKUpdateFCFirmwareFromFileToAllHBAs", kFcFirmwareAdmits, 1, FU_ERR_WRITE, false, false,
                            459, FU_ERR_NO_DEVICE, false};
const Family kFcoeFirmware = {"PDWKUpdateFCoEFirmwareFromFileToAllHBAs", kFcoeFirmwareAdmits, 1, FU_ERR_WRITE, false,
                              false, 461, FU_ERR_NO_DEVICE, false};

bool admitted(const Family &f, const CoreDevice *dev, uint32_t selector)
{
    uint32_t kind = CoreGetKZPType(dev);
    for (size_t i = 0; i < f.admit_count; i++)
        if (f.admits[i].selector == selector && kind < 32 && (f.admits[i].kinds & (1u << kind)) != 0)
            return true;
    return false;
}

// The file check of the walks: 1 and 13 with their messages, else 0.
uint32_t check_file(const char *path)
{
    uint32_t size = 0;
    uint32_t rc = getFileSize(path, &size);
    if (rc == 1)
        fu_print("Unable to open file '%s' for reading!", path != nullptr ? path : "");
    else if (rc == 13)
        fu_print("Selected file (%s) appears to be corrupted!", path);
    else
        return 0;
    return rc;
}

// Whether a port is the family's, or refused before its work runs: 0 to go
// on, else the family's status.
uint32_t gate(const Family &f, const CoreDevice *dev, uint32_t selector)
{
    if (dev == nullptr) {
        tavpPrint(kNoAdapter);
        return f.refusal;
    }
    if (isVirtualPortHBA(dev) != 0 || !admitted(f, dev, selector))
        return f.refusal;
    return 0;
}

uint32_t whole_flash(const Family &f, CoreDevice *dev, const char *path, uint32_t selector)
{
    uint32_t rc = gate(f, dev, selector);
    if (rc != 0)
        return rc;
    uint16_t count = 0;
    return updateOptionROMSingleHBA(dev, path, &count, 0, 1);
}

// The FC and FCoE firmware through the region writer.
uint32_t firmware(const Family &f, CoreDevice *dev, const char *path, uint32_t selector, uint32_t region)
{
    uint32_t rc = gate(f, dev, selector);
    if (rc != 0)
        return rc;
    rc = PDWKFlashRegionUpdate(dev, path, region);
    if (rc == 0 || rc == FU_REBOOT_REQUIRED) {
        fu_print("Firmware update completed successfully (Instance %u - %s).", dev->DeviceInstance,
                 fu_model(dev).c_str());
    }
    return rc;
}

using PortCommand = uint32_t (*)(CoreDevice *dev, const char *path, uint32_t selector);

// Every admitted port of the family (each port, not each adapter).
uint32_t walk(const Family &f, PortCommand command, const char *path, uint32_t selector, uint32_t filter)
{
    if (fu_device_list_empty()) {
        tavpPrint(kNoHba);
        return FU_ERR_NO_DEVICE;
    }
    uint32_t last = f.none_ran;
    if (f.check_file) {
        last = check_file(path);
        if (last != 0)
            return last;
    }
    uint32_t failures = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0 || (!f.walk_any_kind && !admitted(f, d, selector)))
            continue;
        if (filter != 0xFFFF && d->DeviceChipProperty.SubSystemId != filter) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Skipping HBA 0x%4X 0x%4X", f.all_name,
                           d->DeviceChipProperty.SubVendorId, filter);
            continue;
        }
        uint32_t status = CheckAdapterFlashUpdateStatus(d, 0);
        if (status != 1 && status != 3)
            continue;
        last = command(d, path, selector);
        if (last != 0 && !(f.reboot_not_failure && last == FU_REBOOT_REQUIRED))
            failures++;
    }
    return failures != 0 ? f.failed : last;
}

struct Route {
    uint32_t selector;
    uint32_t (*port)(CoreDevice *dev, const char *path, uint32_t selector);
    uint32_t (*all)(const char *path, uint32_t selector, uint32_t filter);
};
const Route *route(uint32_t selector);

const uint32_t kSoftRomSelector = 3;

bool soft_rom_port(const CoreDevice *dev, uint32_t selector)
{
    return selector == kSoftRomSelector && isVirtualPortHBA(dev) == 0 && isPilbetHBA(dev) != 0;
}

} // namespace

ZC_EXPORT uint32_t PDWKUpdateFCFirmwareFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t selector)
{
    return firmware(kFcFirmware, dev, path, selector, FU_FIRMWARE_REGION);
}

ZC_EXPORT uint32_t PDWKUpdateFCoEFirmwareFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t selector)
{
    return firmware(kFcoeFirmware, dev, path, selector, FU_REGION_FCOE_FW);
}

ZC_EXPORT uint32_t PDWKUpdateSoftROMFirmwareFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t selector)
{
    if (dev == nullptr) {
        tavpPrint(kNoAdapter);
        return FU_ERR_NO_DEVICE;
    }
    char line[320];
    std::string model = fu_model(dev);
    if (!soft_rom_port(dev, selector)) {
        fu_format(line, sizeof line, "Operation not supported or disabled with current HBA %u (%s)!",
                  dev->DeviceInstance, model.c_str());
        tavpPrint(line);
        return FU_ERR_NOT_APPLICABLE;
    }
    uint32_t rc = PDWKFlashRegionUpdate(dev, path, 0x03);
    if (rc == 0 || rc == FU_REBOOT_REQUIRED) {
        fu_format(line, sizeof line,
                  "Soft ROM update complete. Changes have been saved to HBA %u (%s).\nYou must reboot in order for "
                  "the changes to become effective.",
                  dev->DeviceInstance, model.c_str());
        tavpPrint(line);
    }
    return rc;
}

ZC_EXPORT uint32_t PDWKUpdateFCFirmwareFromFileToAllHBAs(const char *path, uint32_t selector, uint32_t filter)
{
    return walk(kFcFirmware, PDWKUpdateFCFirmwareFromFileToHBAPort, path, selector, filter);
}

ZC_EXPORT uint32_t PDWKUpdateFCoEFirmwareFromFileToAllHBAs(const char *path, uint32_t selector, uint32_t filter)
{
    return walk(kFcoeFirmware, PDWKUpdateFCoEFirmwareFromFileToHBAPort, path, selector, filter);
}

ZC_EXPORT uint32_t PDWKUpdateSoftROMFirmwareFromFileToAllHBAs(const char *path, uint32_t selector)
{
    if (fu_device_list_empty()) {
        tavpPrint(kNoHba);
        return FU_ERR_NO_DEVICE;
    }
    uint32_t last = FU_ERR_NO_DEVICE, last_check = 0, failures = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (!soft_rom_port(d, selector))
            continue;
        last_check = CheckAdapterFlashUpdateStatus(d, 0);
        if (last_check != 1 && last_check != 3)
            continue;
        last = PDWKUpdateSoftROMFirmwareFromFileToHBAPort(d, path, selector);
        if (last != 0)
            failures++;
    }
    if (last_check == 0) {
        tavpPrint("Unable to find any matching adapter!");
        return last;
    }
    return failures != 0 ? 900 : last;
}

ZC_EXPORT uint32_t PDWKUpdateFlashFromFileToV9MHBAPort(CoreDevice *dev, const char *path, uint32_t selector)
{
    return whole_flash(kV9m, dev, path, selector);
}

ZC_EXPORT uint32_t PDWKUpdateFlashFromFileToPometHBAPort(CoreDevice *dev, const char *path, uint32_t selector)
{
    return whole_flash(kPomet, dev, path, selector);
}

ZC_EXPORT uint32_t PDWKUpdateFlashFromFileToDruneHBAPort(CoreDevice *dev, const char *path, uint32_t selector)
{
    return whole_flash(kDrune, dev, path, selector);
}

ZC_EXPORT uint32_t PDWKUpdateFlashFromFileToFCHBAPort(CoreDevice *dev, const char *path, uint32_t selector)
{
    return whole_flash(kFc, dev, path, selector);
}

ZC_EXPORT uint32_t PDWKUpdateFlashFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t selector)
{
    if (dev == nullptr) {
        tavpPrint(kNoAdapter);
        return 19;
    }
    const Route *r = route(selector);
    if (isVirtualPortHBA(dev) != 0 || r == nullptr)
        return 19;
    return r->port(dev, path, selector);
}

ZC_EXPORT uint32_t PDWKUpdateFlashFromFileToAllV9MHBAs(const char *path, uint32_t selector, uint32_t filter)
{
    return walk(kV9m, PDWKUpdateFlashFromFileToV9MHBAPort, path, selector, filter);
}

ZC_EXPORT uint32_t PDWKUpdateFlashFromFileToAllPometHBAs(const char *path, uint32_t selector, uint32_t filter)
{
    return walk(kPomet, PDWKUpdateFlashFromFileToPometHBAPort, path, selector, filter);
}

ZC_EXPORT uint32_t PDWKUpdateFlashFromFileToAllDruneHBAs(const char *path, uint32_t selector, uint32_t filter)
{
    return walk(kDrune, PDWKUpdateFlashFromFileToDruneHBAPort, path, selector, filter);
}

ZC_EXPORT uint32_t PDWKUpdateFlashFromFileToAllFCHBAs(const char *path, uint32_t selector, uint32_t filter)
{
    return walk(kFc, PDWKUpdateFlashFromFileToFCHBAPort, path, selector, filter);
}

ZC_EXPORT uint32_t PDWKUpdateFlashFromFileToAllHBAs(const char *path, uint32_t selector, uint32_t filter)
{
    if (fu_device_list_empty()) {
        tavpPrint(kNoHba);
        return FU_ERR_NO_DEVICE;
    }
    uint32_t rc = check_file(path);
    if (rc != 0)
        return rc;
    const Route *r = route(selector);
    return r != nullptr ? r->all(path, selector, filter) : rc;
}

namespace {

// The whole-flash family of each selector (Fenok and Tulp go the Pomet way).
const Route kRoutes[] = {
    {2, PDWKUpdateFlashFromFileToV9MHBAPort, PDWKUpdateFlashFromFileToAllV9MHBAs},
    {3, PDWKUpdateFlashFromFileToPometHBAPort, PDWKUpdateFlashFromFileToAllPometHBAs},
    {5, PDWKUpdateFlashFromFileToFCHBAPort, PDWKUpdateFlashFromFileToAllFCHBAs},
    {6, PDWKUpdateFlashFromFileToDruneHBAPort, PDWKUpdateFlashFromFileToAllDruneHBAs},
    {7, PDWKUpdateFlashFromFileToPometHBAPort, PDWKUpdateFlashFromFileToAllPometHBAs},
    {9, PDWKUpdateFlashFromFileToPometHBAPort, PDWKUpdateFlashFromFileToAllPometHBAs},
};

const Route *route(uint32_t selector)
{
    for (const Route &r : kRoutes)
        if (r.selector == selector)
            return &r;
    return nullptr;
}

} // namespace
