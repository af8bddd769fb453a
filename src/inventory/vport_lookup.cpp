// Virtual port lookup in the driver and in the core device list, the
// per-port virtual-port maximum and the count of free virtual ports.
#include <string.h>
#include <strings.h>

#include "inventory.h"

namespace {

uint32_t g_maxVports = INV_VPORT_SLOTS;

bool port_id_zero(const CoreDevice *d)
{
    const uint8_t *p = d->DevicePortProperty.PortId;
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

} // namespace

ZC_EXPORT VirtualPortInfo *FindVPortByVPortID(uint32_t instance, uint32_t id)
{
    CoreDevice *dev = FindNLXDeviceInNLXDeviceList(instance);
    if (dev == nullptr)
        return nullptr;
    VirtualPortInfo *info = static_cast<VirtualPortInfo *>(CoreZMalloc(sizeof(VirtualPortInfo)));
    if (info == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindVPortByVPortID: Unable allocated memory!");
        return nullptr;
    }
    for (uint32_t slot = 0; slot < INV_VPORT_SLOTS; slot++) {
        memset(info, 0, sizeof(*info));
        if (SDVportGetinfo(dev->DeviceHandle, slot, info) == 0 && info->VPortId == id) {
            WEXOLogMessage(CORE_MSG_DEBUG, "FindVPortByVPortID: Found matching vport %d", id);
            return info;
        }
    }
    CoreFree(info);
    return nullptr;
}

ZC_EXPORT uint32_t GetMaxSupportedNoVports(void) { return g_maxVports; }

ZC_EXPORT void SetMaxSupportedNoVports(uint32_t value) { g_maxVports = value; }

ZC_EXPORT uint32_t GetMaxVports(void)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetDeviceMaxVportsSupportQOS: Returns nMaxVports=%d", g_maxVports);
    return g_maxVports;
}

ZC_EXPORT void SetMaxSupportedVPortsByDriver(const CoreDevice *, const char *) { g_maxVports = 63; }

ZC_EXPORT int32_t GetNumberOfAvailableVports(const CoreDevice *dev)
{
    int32_t max = (int32_t)g_maxVports;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetNumberOfAvailableVports: Max NPIVs supported by driver=%d", max);
    const CoreAdapter *e = dev != nullptr ? FindAdapterInAdapterListByNLXDevice(dev) : nullptr;
    int32_t result = max;
    if (e != nullptr && max >= 0) {
        // Slots 0 to the maximum, both included, within the 126 that exist.
        int32_t last = max < INV_VPORT_SLOTS ? max : INV_VPORT_SLOTS - 1;
        int32_t used = 0;
        for (int32_t i = 0; i <= last; i++)
            if (e->vPortWWPN[i] != nullptr && IsWwpnValid(e->vPortWWPN[i]))
                used++;
        result = max - used;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetNumberOfAvailableVports: Available vPorts=%d", result);
    return result;
}

ZC_EXPORT CoreDevice *FindVMwareVirtualPort(const CoreDevice *phys, const char *serial, uint32_t id)
{
    if (phys == nullptr || serial == nullptr || isVirtualPortHBA(phys) || port_id_zero(phys))
        return nullptr;
    uint32_t kind = CoreGetKZPType(phys);
    const uint8_t *pid = phys->DevicePortProperty.PortId;
    WEXOLogMessage(CORE_MSG_DEBUG, "FindVMwareVirtualPort: HBA %d KZP=%d Interface=%d PortId %02x:%02x:%02x",
                   phys->DeviceInstance, kind, phys->DeviceNodeProperty.PortInterfaceType, pid[0], pid[1], pid[2]);
    size_t match = kind == 15 || kind == 17 || kind == 21 || kind == 26 ? 1 : 2;
    uint32_t port = GetPortIndex(phys);
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (!isVirtualPortHBA(d))
            continue;
        char sn[32] = {0};
        GetAdapterSerialNo(d, sn);
        const uint8_t *vid = d->DevicePortProperty.PortId;
        if (strcasecmp(sn, serial) != 0 || memcmp(vid, pid, match) != 0 || d->DeviceInstance == phys->DeviceInstance ||
            d->DeviceNodeProperty.VirtualPortId != id || GetPortIndex(d) != port)
            continue;
        WEXOLogMessage(CORE_MSG_DEBUG, "FindVMwareVirtualPort: *HBA %d Interface=%d PortId %02x:%02x:%02x",
                       d->DeviceInstance, d->DeviceNodeProperty.PortInterfaceType, vid[0], vid[1], vid[2]);
        return d;
    }
    return nullptr;
}

ZC_EXPORT CoreDevice *FindSolarisVirtualPort(const CoreDevice *phys, const char *serial, uint32_t id)
{
    if (phys == nullptr || serial == nullptr || isVirtualPortHBA(phys) || port_id_zero(phys))
        return nullptr;
    const uint8_t *pw = phys->DevicePortProperty.WWPN;
    WEXOLogMessage(CORE_MSG_DEBUG,
                   "FindSolarisVirtualPort: Physical HBA %d %.32s SN=%s WWPN=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
                   phys->DeviceInstance, phys->DeviceNodeProperty.Model, serial, pw[0], pw[1], pw[2], pw[3], pw[4],
                   pw[5], pw[6], pw[7]);
    if (isXOVCDriver(phys))
        return nullptr;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (!isVirtualPortHBA(d))
            continue;
        char sn[32] = {0};
        GetAdapterSerialNo(d, sn);
        const uint8_t *vw = d->DevicePortProperty.WWPN;
        if (strcasecmp(sn, serial) != 0 || vw[0] != pw[0] || vw[1] == pw[1] || memcmp(vw + 2, pw + 2, 6) != 0 ||
            d->DeviceNodeProperty.VirtualPortId != id)
            continue;
        CoreLogMessage(CORE_MSG_DEBUG,
                       "FindSolarisVirtualPort: *HBA %d %.32s vp id=%d Interface=%d "
                       "WWPN=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
                       d->DeviceInstance, d->DeviceNodeProperty.Model, id, d->DeviceNodeProperty.PortInterfaceType,
                       vw[0], vw[1], vw[2], vw[3], vw[4], vw[5], vw[6], vw[7]);
        return d;
    }
    return nullptr;
}

ZC_EXPORT uint32_t GetvPortBindingState(const CoreAdapter *entry)
{
    if (entry == nullptr || entry->vSANId == 0xFFFF)
        return CORE_FAIL;
    return entry->vSANId;
}

ZC_EXPORT uint32_t UpdatevPortBoundvSANId(const CoreAdapter *entry, uint32_t vsan)
{
    if (entry == nullptr)
        return CORE_FAIL;
    for (CoreAdapter *a = GetAdapterList()->AdapterHead; a != nullptr; a = a->Next) {
        if (memcmp(a->WWNN, entry->WWNN, 8) == 0 && memcmp(a->WWPN, entry->WWPN, 8) == 0) {
            a->vSANId = (uint16_t)vsan;
            return 0;
        }
    }
    return CORE_FAIL;
}
