// The command line's listing of a physical port's virtual ports, from the
// adapter list or from the driver's virtual port slots.
#include <stdio.h>
#include <string.h>

#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "inventory.h"
#include "../cli/frame/xml_frame.h"

namespace {

const uint8_t kNoName[8] = {0};

uint32_t gen_type() { return g_UserVPortOption != nullptr ? g_UserVPortOption->iGenType : 0; }

const uint8_t *wanted_name() { return g_UserVPortOption != nullptr ? g_UserVPortOption->PortName : kNoName; }

// Steps 1 and 2 of both listings: the device and its chip kind; 0 when
// the listing may go on.
uint32_t check_device(const CoreDevice *dev)
{
    if (dev == nullptr) {
        inv_report(8, "Adapter not found!");
        return 8;
    }
    if (CoreGetKZPType(dev) < 9)
        return inv_report_model(dev, 7, "Operation not supported or disabled with current HBA %u (%s)!");
    return 0;
}

bool same_adapter(const CoreDevice *a, const CoreDevice *b)
{
    char sa[64] = {0}, sb[64] = {0};
    GetAdapterSerialNo(a, sa);
    GetAdapterSerialNo(b, sb);
    return strcmp(sa, sb) == 0;
}

uint32_t show(const CoreAdapter *rec, uint32_t head)
{
    if (bXmlOutPut != 0)
        return XML_EmitVirtualPortInfo(rec, head, 1);
    return PrintVirtualPortInfo(rec, 0);
}

uint32_t none_found(const CoreDevice *dev, bool named_form_of_driver)
{
    char text[256];
    if (gen_type() == 0) {
        snprintf(text, sizeof(text), "HBA %u does not have any virtual port!", dev->DeviceInstance);
        inv_report(283, text);
        return 283;
    }
    const uint8_t *w = wanted_name();
    if (named_form_of_driver)
        snprintf(text, sizeof(text), "Virtual port (" INV_WWN_FMT ") not found on this HBA (Instance %d)!",
                 INV_WWN_ARGS(w), (int32_t)dev->DeviceInstance);
    else
        snprintf(text, sizeof(text), "Specified vPort " INV_WWN_FMT " does not exist (HBA %u)!", INV_WWN_ARGS(w),
                 dev->DeviceInstance);
    inv_report(284, text);
    return 284;
}

} // namespace

ZC_EXPORT uint32_t ListVirtualPortsHBA(const CoreDevice *dev)
{
    uint32_t rc = check_device(dev);
    if (rc != 0)
        return rc;
    char serial[64] = {0};
    GetAdapterSerialNo(dev, serial);
    int32_t vf = WEXOPreferenceGetKeyValue("node.hba.virtual.vf.enable", 0);
    WEXOLogMessage(CORE_MSG_DEBUG, "ListVirtualHBAPorts: g_UserVPortOption->iGenType=%d vf=%d", (int32_t)gen_type(),
                   vf);
    CoreAdapter *phys = FindAdapterInAdapterListByNLXDevice(dev);
    if (phys == nullptr)
        return none_found(dev, false);
    if (gen_type() == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ListVirtualHBAPorts: List all virtual ports of HBA %d", dev->DeviceInstance);
        if (bXmlOutPut != 0)
            XML_EmitMainHeader();
        uint32_t shown = 0;
        for (int slot = 0; slot < INV_VPORT_SLOTS; slot++) {
            const uint8_t *w = phys->vPortWWPN[slot];
            if (w == nullptr || IsWwpnValid(w) == 0)
                continue;
            WEXOLogMessage(CORE_MSG_DEBUG, "ListVirtualHBAPorts: pAdapterEntryPhyNode->WindowsVPortArray[%d]", slot);
            CoreAdapter *rec = FindAdapterInAdapterListByWWN(w);
            if (rec == nullptr || rec->ConfigState != 1)
                continue;
            rc = show(rec, 0);
            shown++;
        }
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
        return shown != 0 ? rc : none_found(dev, false);
    }
    for (int slot = 0; slot < INV_VPORT_SLOTS; slot++) {
        const uint8_t *w = phys->vPortWWPN[slot];
        if (w == nullptr || IsWwpnValid(w) == 0)
            continue;
        CoreAdapter *rec = nullptr;
        if (memcmp(w, wanted_name(), 8) == 0) {
            rec = FindAdapterInAdapterListByWWN(w);
        } else {
            CoreDevice *vdev = FindDeviceInDeviceListByDeviceWWPN(w);
            if (vdev != nullptr && same_adapter(vdev, dev))
                rec = FindAdapterInAdapterListByNLXDevice(vdev);
        }
        if (rec != nullptr && rec->ConfigState == 1)
            return show(rec, 1);
    }
    return none_found(dev, false);
}

ZC_EXPORT uint32_t ListVirtualPortsHBA_1(const CoreDevice *dev)
{
    uint32_t rc = check_device(dev);
    if (rc != 0)
        return rc;
    uint32_t shown = 0;
    for (uint32_t id = 0; id < INV_VPORT_SLOTS; id++) {
        VirtualPortInfo *info = FindVPortByVPortID(dev->DeviceInstance, id);
        if (info == nullptr)
            continue;
        CoreDevice *vdev = FindDeviceInDeviceListByDeviceWWPN(info->WWPN);
        bool named = memcmp(info->WWPN, wanted_name(), 8) == 0;
        CoreFree(info);
        if (vdev == nullptr || isVirtualPortHBA(vdev) == 0)
            continue;
        if (gen_type() != 0 && !named && !same_adapter(vdev, dev))
            continue;
        rc = bXmlOutPut != 0 ? XML_EmitHBAGenInfo(vdev, shown == 0 ? 1 : 0, 0) : PrintHBAGenInfos(vdev);
        shown++;
        if (gen_type() != 0)
            return rc;
    }
    return shown != 0 ? rc : none_found(dev, true);
}

ZC_EXPORT uint32_t CmdLineListVirtualPortsHBA(const CoreDevice *dev)
{
    uint32_t rc;
    if (gen_type() != 0) {
        CoreAdapter *rec = FindAdapterInAdapterListByWWN(wanted_name());
        if (rec == nullptr)
            return 0;
        rc = UpdateAdapterEntryNodeInAdapterList(rec, 1, 1);
    } else {
        rc = UpdateAllAdapterEntryNodesInAdapterList(dev, 1);
    }
    if (rc != 0)
        return rc;
    return ListVirtualPortsHBA(dev);
}
