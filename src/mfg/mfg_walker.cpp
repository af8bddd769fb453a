// The manufacturing driver walk over an area's table row, and the output
// helpers of the per-port work functions.
#include "mfg_walker.h"

#include <stdarg.h>
#include <stdio.h>

#include "../cli/cli_parse.h"
#include "../cli/state/option_state.h"
#include "../inventory/inventory.h"

namespace {

const char kNoAdapter[] = "Adapter not found!";
const char kNoHba[] = "No compatible HBA(s) found in current system !";
const char kUnsupported[] = "Option is unsupported with selected HBA!";

// The first fit of the family for this HBA type that has `use`; null for none.
const MfgFit *fit_of(const MfgFamily &f, uint32_t hba_type, uint32_t use)
{
    for (size_t i = 0; i < f.fit_count; i++)
        if (f.fits[i].hba_type == hba_type && (f.fits[i].uses & use) != 0)
            return &f.fits[i];
    return nullptr;
}

// Whether the family takes this port for this HBA type in the role `use`.
bool takes(const MfgFamily &f, const CoreDevice *dev, const MfgArgs &args, uint32_t use)
{
    const MfgFit *fit = fit_of(f, args.hba_type, use);
    if (fit == nullptr)
        return false;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind >= 32 || (fit->chips & (1u << kind)) == 0)
        return false;
    return f.accept == nullptr || f.accept(dev, args);
}

// The family an HBA type is routed to by a dispatcher; area.family_count
// when none.
size_t route(const MfgArea &area, uint32_t hba_type, uint32_t use)
{
    for (size_t i = 0; i < area.family_count; i++)
        if (fit_of(area.families[i], hba_type, use) != nullptr)
            return i;
    return area.family_count;
}

bool device_list_empty()
{
    WexoDeviceList *list = GetMyDeviceList();
    return list == nullptr || list->DeviceHead == nullptr;
}


uint32_t check_file(const char *path, void (*put)(const std::string &))
{
    uint32_t size = 0;
    uint32_t rc = getFileSize(path, &size);
    if (rc == 1)
        put(MfgFormat("Unable to open file '%s' for reading!", path != nullptr ? path : ""));
    else if (rc == 13)
        put(MfgFormat("Selected file (%s) appears to be corrupted!", path != nullptr ? path : ""));
    else
        rc = 0;
    return rc;
}

void print_line(const std::string &text) { tavpPrint(text.c_str()); }

} // namespace

std::string MfgFormat(const char *fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return buf;
}

void MfgShow(const std::string &text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text.c_str(), 0, 1, 1);
    else
        tavpPrint(text.c_str());
}

void MfgShowSuccess(const char *text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 1, 1, 1);
    else
        tavpPrint(text);
}

void MfgProgress(const std::string &text)
{
    if (bXmlOutPut == 0)
        tavpPrint(text.c_str());
}

std::string MfgVirtualPortText(const CoreDevice *dev)
{
    return "Option is not available with virtual port HBA (" + cli_xml::wwn(dev->DevicePortProperty.WWPN) + ")!";
}

uint32_t MfgCheckFile(const char *path) { return check_file(path, print_line); }

uint32_t MfgCheckFileShown(const char *path) { return check_file(path, MfgShow); }

uint32_t MfgPortDriver(const MfgArea &area, size_t family, const CoreDevice *dev, const MfgArgs &args)
{
    const MfgFamily &f = area.families[family];
    if (dev == nullptr) {
        tavpPrint(kNoAdapter);
        return f.refusal;
    }
    if (isVirtualPortHBA(dev) != 0 || !takes(f, dev, args, MFG_FIT_PORT))
        return f.refusal;
    return f.work(dev, args);
}

uint32_t MfgPortDispatch(const MfgArea &area, const CoreDevice *dev, const MfgArgs &args)
{
    if ((area.flags & MFG_AREA_PORT_FILE_CHECK) != 0) {
        uint32_t rc = MfgCheckFile(args.path);
        if (rc != 0)
            return rc;
    }
    if (dev == nullptr || isVirtualPortHBA(dev) != 0) {
        tavpPrint(kNoAdapter);
        return area.no_port;
    }
    size_t family = route(area, args.hba_type, MFG_FIT_DISPATCH);
    if (family == area.family_count)
        return area.unknown_type;
    return MfgPortDriver(area, family, dev, args);
}

uint32_t MfgAllDriver(const MfgArea &area, size_t family, const MfgArgs &args, uint32_t filter)
{
    const MfgFamily &f = area.families[family];
    if (device_list_empty()) {
        tavpPrint(kNoHba);
        return f.empty_list;
    }
    if ((area.flags & MFG_AREA_FILE_CHECK) != 0) {
        uint32_t rc = MfgCheckFile(args.path);
        if (rc != 0)
            return rc;
    }
    uint32_t last = 0, failures = 0, updated = 0;
    bool reboot = false;
    for (CoreDevice *dev = GetMyDeviceList()->DeviceHead; dev != nullptr; dev = dev->Next) {
        if (isVirtualPortHBA(dev) != 0 || !takes(f, dev, args, MFG_FIT_WALK))
            continue;
        if (filter != 0xFFFF && dev->DeviceChipProperty.SubSystemId != filter) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Skipping HBA 0x%4X 0x%4X", f.all_name,
                           dev->DeviceChipProperty.SubVendorId, filter);
            continue;
        }
        if ((area.flags & MFG_AREA_ADMIT) != 0) {
            uint32_t status = CheckAdapterFlashUpdateStatus(dev, 0);
            if (status != 1 && status != 3)
                continue;
        }
        last = MfgPortDriver(area, family, dev, args);
        updated++;
        if (last == 0)
            continue;
        if (last == MFG_REBOOT && (area.flags & MFG_AREA_REBOOT_OK) != 0) {
            reboot = true;
            continue;
        }
        if (last == 11 && (f.flags & MFG_FAMILY_OEM_11) != 0 && GetOEMTypeFromCmdLine() == 3)
            continue;
        failures++;
    }
    if (failures != 0)
        return area.failure;
    if (updated == 0)
        return area.none_updated;
    return reboot ? MFG_REBOOT : last;
}

uint32_t MfgAllDispatch(const MfgArea &area, const MfgArgs &args, uint32_t filter)
{
    if (device_list_empty()) {
        tavpPrint(kNoHba);
        return 8;
    }
    if ((area.flags & MFG_AREA_FILE_CHECK) != 0) {
        uint32_t rc = MfgCheckFile(args.path);
        if (rc != 0)
            return rc;
    }
    size_t family = route(area, args.hba_type, MFG_FIT_ALL_DISPATCH);
    if (family == area.family_count) {
        if ((area.flags & MFG_AREA_UNKNOWN_MSG) != 0)
            tavpPrint(kUnsupported);
        return area.unknown_type;
    }
    return MfgAllDriver(area, family, args, filter);
}
