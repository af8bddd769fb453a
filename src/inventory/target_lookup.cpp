// Lookups over the targets and LUNs of the device list's ports, target
// counts, the NVMe test and device-type text, and the per-LUN working
// state reset after a rebuild.
#include <stdio.h>
#include <string.h>

#include "inventory.h"

namespace {

constexpr uint32_t kNvmeTargetFlag = 0x800;

bool same(const uint8_t *a, const uint8_t *b, size_t n) { return memcmp(a, b, n) == 0; }

CoreDevice *first_port() { return GetMyDeviceList()->DeviceHead; }

} // namespace

ZC_EXPORT CoreTarget *FindTargetInTargetListByPortID(const CoreDevice *dev, const uint8_t *port_id)
{
    if (dev == nullptr || port_id == nullptr)
        return nullptr;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        if (same(t->DiscTargetProperty.PortId, port_id, 3))
            return t;
    return nullptr;
}

CoreTarget *inv_find_target_by_wwpn(const CoreDevice *dev, const uint8_t *wwpn, DiscTargetProperty *fresh)
{
    if (dev == nullptr || wwpn == nullptr || dev->TargetCount == 0 || dev->TargetHead == nullptr)
        return nullptr;
    uint32_t i = 0;
    for (CoreTarget *t = dev->TargetHead; t != nullptr && i < dev->TargetCount; t = t->Next, i++) {
        // The lookup's own copy of the record's property: a failed read
        // leaves it as the record has it.
        DiscTargetProperty p = t->DiscTargetProperty;
        SDGetDiscTargetProperty(dev->DeviceHandle, 0, (uint16_t)i, 0, &p);
        if (same(p.WWPN, wwpn, 8)) {
            if (fresh != nullptr)
                *fresh = p;
            return t;
        }
    }
    return nullptr;
}

ZC_EXPORT CoreTarget *FindTargetInTargetListByWWPN(const CoreDevice *dev, const uint8_t *wwpn)
{
    return inv_find_target_by_wwpn(dev, wwpn, nullptr);
}

ZC_EXPORT CoreTarget *FindTargetInTargetListByWWNN(const CoreDevice *dev, const uint8_t *wwnn)
{
    if (dev == nullptr || wwnn == nullptr)
        return nullptr;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        if (same(t->DiscTargetProperty.WWNN, wwnn, 8))
            return t;
    return nullptr;
}

ZC_EXPORT CoreTarget *FindTargetInSpecificHBA(const CoreDevice *dev, const DiscTargetProperty *key)
{
    if (dev == nullptr || key == nullptr)
        return nullptr;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        const DiscTargetProperty &p = t->DiscTargetProperty;
        if (same(p.WWNN, key->WWNN, 8) && same(p.WWPN, key->WWPN, 8) && same(p.PortId, key->PortId, 3))
            return t;
    }
    return nullptr;
}

ZC_EXPORT CoreTarget *FindFirstTargetFromDevice(const CoreDevice *dev)
{
    if (dev == nullptr)
        return nullptr;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        if (t->LunHead == nullptr)
            return nullptr;
        if (t->LunHead->LunID == 0)
            return t;
    }
    return nullptr;
}

ZC_EXPORT CoreTarget *FindTargetInAllDeviceList(const uint8_t *wwpn)
{
    for (CoreDevice *d = first_port(); d != nullptr; d = d->Next) {
        CoreTarget *t = FindTargetInTargetListByWWPN(d, wwpn);
        if (t != nullptr)
            return t;
    }
    return nullptr;
}

ZC_EXPORT CoreTarget *FindTarget(const uint8_t *wwnn, const uint8_t *wwpn)
{
    if (wwnn == nullptr || wwpn == nullptr)
        return nullptr;
    CoreTarget *found = nullptr;
    for (CoreDevice *d = first_port(); d != nullptr; d = d->Next) {
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next) {
            if (same(t->DiscTargetProperty.WWNN, wwnn, 8) && same(t->DiscTargetProperty.WWPN, wwpn, 8)) {
                found = t;
                break;
            }
        }
    }
    return found;
}

ZC_EXPORT CoreDevice *FindWhichHBAConnected(const CoreDevice *port, const DiscTargetProperty *key)
{
    if (key == nullptr)
        return nullptr;
    for (CoreDevice *d = first_port(); d != nullptr; d = d->Next) {
        const uint8_t *w = d->DevicePortProperty.WWPN;
        WEXOLogMessage(CORE_MSG_DEBUG, "FindWhichHBAConnected: HBA %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x\n", w[0],
                       w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        if (port == nullptr || FindTargetInSpecificHBA(d, key) == nullptr)
            continue;
        if (same(d->DeviceNodeProperty.WWNN, port->DeviceNodeProperty.WWNN, 8) &&
            same(d->DevicePortProperty.WWPN, port->DevicePortProperty.WWPN, 8) &&
            same(d->DevicePortProperty.PortId, port->DevicePortProperty.PortId, 3))
            return d;
    }
    return nullptr;
}

ZC_EXPORT uint32_t GetCurrentTargetID(uint32_t, const CoreTarget *tgt)
{
    if (tgt == nullptr)
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "Target ID=%d", tgt->DiscTargetProperty.TargetID);
    return tgt->DiscTargetProperty.TargetID;
}

ZC_EXPORT uint32_t GetDiscTargetCount(const CoreDevice *dev) { return dev == nullptr ? 0 : dev->TargetCount; }

ZC_EXPORT uint32_t GetTotalTargetCount(void)
{
    uint32_t n = 0;
    for (CoreDevice *d = first_port(); d != nullptr; d = d->Next)
        n += d->TargetCount;
    return n;
}

ZC_EXPORT uint32_t IsNvmeTarget(const CoreTarget *tgt)
{
    uint32_t r = tgt != nullptr && (tgt->TargetFlags & kNvmeTargetFlag) != 0 ? 1 : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "IsNvmeTarget: return %d", r);
    return r;
}

ZC_EXPORT int32_t GetDeviceTypeStr(const CoreTarget *tgt, char *buf, uint32_t size)
{
    if (tgt == nullptr || buf == nullptr)
        return 0;
    const char *text;
    switch (tgt->TargetType) {
    case 0: text = (tgt->TargetFlags & kNvmeTargetFlag) != 0 ? "NVMe Disk" : "FCP Disk"; break;
    case 1: text = "Tape"; break;
    case 4: text = "Optical"; break;
    case 5: text = "CDROM"; break;
    case 8: text = "Changer"; break;
    case 12: text = "Raid"; break;
    case 13: text = "SAF-TE"; break;
    default: text = "Device"; break;
    }
    return snprintf(buf, size, "%s ", text);
}

ZC_EXPORT void CoreInitializeTargets(void)
{
    for (CoreDevice *d = first_port(); d != nullptr; d = d->Next)
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
            for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
                l->LunMaskState = l->LunData;
}

ZC_EXPORT uint32_t ListNvmeDevicesAllHBAs(void) { return 0; }
