// The command-line device list: whole copies of the management core's
// device records, in adapter serial number order. Each copy owns copies of
// the core record's targets and LUNs, so the core can free or rediscover
// its own lists without leaving a copy pointing at freed records, and
// freeing a copy never frees the core's.
#include <string.h>

#include "inventory.h"

static WexoDeviceList g_wexoDeviceList;

namespace {

bool same(const uint8_t *a, const uint8_t *b, size_t n) { return memcmp(a, b, n) == 0; }

// Copies the LUN list of src into dst; false when memory runs out.
bool copy_luns(CoreTarget *dst, const CoreTarget *src)
{
    InitLunList(dst);
    for (const CoreLun *l = src->LunHead; l != nullptr; l = l->Next) {
        CoreLun *c = CreateNewLun();
        if (c == nullptr)
            return false;
        memcpy(c, l, sizeof(CoreLun));
        core_list_append(dst->LunCount, dst->LunHead, dst->LunTail, c);
    }
    return true;
}

} // namespace

// A fresh copy of a device record with its own target and LUN lists and
// empty links; none when memory runs out.
CoreDevice *inv_copy_device(const CoreDevice *src)
{
    if (src == nullptr)
        return nullptr;
    CoreDevice *c = CreateNewDevice();
    if (c == nullptr)
        return nullptr;
    memcpy(c, src, sizeof(CoreDevice));
    c->Next = c->Prev = nullptr;
    InitTargetList(c);
    for (const CoreTarget *t = src->TargetHead; t != nullptr; t = t->Next) {
        CoreTarget *ct = CreateNewTarget();
        if (ct == nullptr) {
            inv_free_device(c);
            return nullptr;
        }
        memcpy(ct, t, sizeof(CoreTarget));
        core_list_append(c->TargetCount, c->TargetHead, c->TargetTail, ct);
        if (!copy_luns(ct, t)) {
            inv_free_device(c);
            return nullptr;
        }
    }
    return c;
}

// Frees a copy made by inv_copy_device with its targets and LUNs; the
// driver handle stays open (the core record owns it).
void inv_free_device(CoreDevice *dev)
{
    if (dev == nullptr)
        return;
    RemoveAllTargetsFromTargetList(dev);
    CoreFree(dev);
}

ZC_EXPORT WexoDeviceList *GetMyDeviceList(void) { return &g_wexoDeviceList; }

ZC_EXPORT void InitMyDeviceList(void)
{
    g_wexoDeviceList.DeviceCount = 0;
    g_wexoDeviceList.DeviceHead = nullptr;
    g_wexoDeviceList.DeviceTail = nullptr;
}

ZC_EXPORT uint32_t RemoveAllDevicesFromMyDeviceList(void)
{
    CoreDevice *d = g_wexoDeviceList.DeviceHead;
    while (d != nullptr) {
        CoreDevice *next = d->Next;
        inv_free_device(d);
        d = next;
    }
    // Nothing is left to point at the freed records.
    InitMyDeviceList();
    return 0;
}

ZC_EXPORT uint32_t CloneFreeWEXODeviceList(CoreDevice *head)
{
    while (head != nullptr) {
        CoreDevice *next = head->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "CloneFreeWEXODeviceList: Deallocating HBA port %d...", head->DeviceInstance);
        inv_free_device(head);
        head = next;
    }
    return 0;
}

ZC_EXPORT CoreDevice *FindDeviceInWEXODeviceList(const CoreDevice *dev)
{
    if (dev == nullptr)
        return nullptr;
    for (CoreDevice *d = g_wexoDeviceList.DeviceHead; d != nullptr; d = d->Next)
        if (same(d->DeviceNodeProperty.WWNN, dev->DeviceNodeProperty.WWNN, 8) &&
            same(d->DevicePortProperty.WWPN, dev->DevicePortProperty.WWPN, 8) &&
            same(d->DevicePortProperty.PortId, dev->DevicePortProperty.PortId, 3))
            return d;
    return nullptr;
}

ZC_EXPORT uint32_t WEXOUpdateCoreDevices(void)
{
    WEXOGetFabricScanningOption();
    uint32_t scanning = CoreGetFabricScanning();
    if (scanning == 1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOUpdateCoreDevices: Calling OSSUpdateCoreDevices with fabricScanningEnable=%d",
                       scanning);
        OSSUpdateCoreDevices();
    }
    return 0;
}
