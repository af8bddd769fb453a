// The device database: the process-wide list of CoreDevice records, each
// device's target list and each target's LUN list, with their create,
// add, find, delete and clone operations, and the bounded appends.
#include <string.h>

#include "../conffiles/conffiles.h"
#include "core.h"

static CoreDeviceList g_coreDeviceList;

namespace {

bool same8(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 8) == 0; }
bool same3(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 3) == 0; }

constexpr uint32_t kFeaturePersistentBinding = 4;
constexpr size_t kFeatureEntrySize = 88;
constexpr size_t kFeatureIdOffset = 8;
constexpr size_t kFeatureValueOffset = 28;

// Finds the binding entry in a feature list of count entries.
bool binding_entry(const uint8_t *list, uint32_t count, uint32_t *value)
{
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *e = list + 4 + (size_t)i * kFeatureEntrySize;
        uint32_t id;
        memcpy(&id, e + kFeatureIdOffset, 4);
        if (id == kFeaturePersistentBinding) {
            memcpy(value, e + kFeatureValueOffset, 4);
            return true;
        }
    }
    return false;
}

} // namespace

// Devices.

ZC_EXPORT CoreDeviceList *GetDeviceList(void) { return &g_coreDeviceList; }

ZC_EXPORT void InitDeviceList(void)
{
    g_coreDeviceList.DeviceCount = 0;
    g_coreDeviceList.DeviceHead = nullptr;
    g_coreDeviceList.DeviceTail = nullptr;
}

ZC_EXPORT CoreDevice *CreateNewDevice(void) { return static_cast<CoreDevice *>(CoreZMalloc(sizeof(CoreDevice))); }

ZC_EXPORT uint32_t AddDeviceToDeviceList(CoreDevice *dev)
{
    if (dev == nullptr || FindDeviceInDeviceList(dev) != nullptr)
        return CORE_FAIL;
    CoreDeviceList &l = g_coreDeviceList;
    core_list_append(l.DeviceCount, l.DeviceHead, l.DeviceTail, dev);
    return 0;
}

ZC_EXPORT CoreDevice *FindDeviceInDeviceList(const CoreDevice *dev)
{
    if (dev == nullptr)
        return nullptr;
    for (CoreDevice *d = g_coreDeviceList.DeviceHead; d != nullptr; d = d->Next)
        if (same8(d->DeviceNodeProperty.WWNN, dev->DeviceNodeProperty.WWNN) &&
            same8(d->DevicePortProperty.WWPN, dev->DevicePortProperty.WWPN) &&
            same3(d->DevicePortProperty.PortId, dev->DevicePortProperty.PortId))
            return d;
    return nullptr;
}

static void log_wwn(const char *what, const uint8_t *w)
{
    CoreLogMessage(CORE_MSG_DEBUG, "%s %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", what, w[0], w[1], w[2], w[3], w[4],
                   w[5], w[6], w[7]);
}

ZC_EXPORT CoreDevice *FindNLXAPIAdapterByWWPN(const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return nullptr;
    log_wwn("FindNLXAPIAdapterByWWPN: looking for WWPN", wwpn);
    for (CoreDevice *d = g_coreDeviceList.DeviceHead; d != nullptr; d = d->Next) {
        log_wwn("FindNLXAPIAdapterByWWPN: trying WWPN", d->DevicePortProperty.WWPN);
        if (same8(d->DevicePortProperty.WWPN, wwpn)) {
            log_wwn("FindNLXAPIAdapterByWWPN: found WWPN", wwpn);
            return d;
        }
    }
    return nullptr;
}

void core_release_device(CoreDevice *dev)
{
    if (dev->DeviceCoreFlags & CORE_DEVFLAG_AEN_ENABLED) {
        SDStatus st = SDDisableAen(dev->DeviceHandle);
        if (st != SD_OK)
            CoreLogMessage(CORE_MSG_ERROR, "SDDisableAen: Failed on device[%d]: (0x%x) (%s)", dev->DeviceInstance, st,
                           SDGetErrorString(st));
        dev->DeviceCoreFlags &= ~CORE_DEVFLAG_AEN_ENABLED;
    }
    SDStatus st = SDCloseDevice(dev->DeviceHandle);
    if (st != SD_OK)
        CoreLogMessage(CORE_MSG_ERROR, "SDCloseDevice: Unable to close device[%d]: (0x%x) (%s)", dev->DeviceInstance,
                       st, SDGetErrorString(st));
    dev->DeviceHandle = 0;
}

void core_free_device_record(CoreDevice *dev)
{
    RemoveAllTargetsFromTargetList(dev);
    CoreFree(dev);
}

ZC_EXPORT uint32_t DeleteDevice(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    RemoveAllTargetsFromTargetList(dev);
    core_release_device(dev);
    CoreFree(dev);
    return 0;
}

ZC_EXPORT uint32_t RemoveAllDevicesFromDeviceList(void)
{
    while (g_coreDeviceList.DeviceHead != nullptr) {
        CoreDevice *d = g_coreDeviceList.DeviceHead;
        g_coreDeviceList.DeviceHead = d->Next;
        DeleteDevice(d);
    }
    InitDeviceList();
    return 0;
}

ZC_EXPORT CoreDevice *CloneCopyNLXDeviceList(const CoreDeviceList *list)
{
    if (list == nullptr || list->DeviceHead == nullptr)
        return nullptr;
    CoreDevice *first = nullptr;
    CoreDevice *prev = nullptr;
    for (const CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        CoreDevice *c = static_cast<CoreDevice *>(CoreZMalloc(sizeof(CoreDevice)));
        if (c == nullptr) {
            CloneFreeNLXDeviceList(first);
            return nullptr;
        }
        memcpy(c, d, sizeof(CoreDevice));
        c->Prev = prev;
        c->Next = nullptr;
        if (prev != nullptr)
            prev->Next = c;
        else
            first = c;
        prev = c;
    }
    return first;
}

ZC_EXPORT uint32_t CloneFreeNLXDeviceList(CoreDevice *first)
{
    while (first != nullptr) {
        CoreDevice *next = first->Next;
        CoreFree(first);
        first = next;
    }
    return 0;
}

// Targets.

ZC_EXPORT void InitTargetList(CoreDevice *dev)
{
    if (dev == nullptr)
        return;
    dev->TargetCount = 0;
    dev->TargetHead = nullptr;
    dev->TargetTail = nullptr;
}

ZC_EXPORT CoreTarget *CreateNewTarget(void)
{
    CoreTarget *t = static_cast<CoreTarget *>(CoreZMalloc(sizeof(CoreTarget)));
    if (t != nullptr)
        t->TargetType = 999;
    return t;
}

ZC_EXPORT uint32_t AddTargetToTargetList(CoreDevice *dev, CoreTarget *tgt)
{
    if (dev == nullptr || tgt == nullptr || FindTargetInTargetList(dev, tgt) != nullptr)
        return CORE_FAIL;
    core_list_append(dev->TargetCount, dev->TargetHead, dev->TargetTail, tgt);
    return 0;
}

ZC_EXPORT CoreTarget *FindTargetInTargetList(const CoreDevice *dev, const CoreTarget *tgt)
{
    if (dev == nullptr || tgt == nullptr)
        return nullptr;
    const DiscTargetProperty &k = tgt->DiscTargetProperty;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        const DiscTargetProperty &p = t->DiscTargetProperty;
        if (same8(p.WWNN, k.WWNN) && same8(p.WWPN, k.WWPN) && same3(p.PortId, k.PortId))
            return t;
    }
    return nullptr;
}

ZC_EXPORT CoreTarget *FindTargetByWWNNInTargetList(const CoreDevice *dev, const uint8_t *wwnn)
{
    if (dev == nullptr || wwnn == nullptr)
        return nullptr;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        if (same8(t->DiscTargetProperty.WWNN, wwnn))
            return t;
    return nullptr;
}

ZC_EXPORT CoreTarget *FindTargetByWWNNAndWWPNInTargetList(const CoreDevice *dev, const uint8_t *wwnn,
                                                          const uint8_t *wwpn)
{
    if (dev == nullptr || wwnn == nullptr || wwpn == nullptr)
        return nullptr;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        if (same8(t->DiscTargetProperty.WWNN, wwnn) && same8(t->DiscTargetProperty.WWPN, wwpn))
            return t;
    return nullptr;
}

ZC_EXPORT CoreTarget *FindTargetByWWNNAndWWPNOrPortIdInTargetList(const CoreDevice *dev, const uint8_t *wwnn,
                                                                  const uint8_t *wwpn, const uint8_t *port_id)
{
    if (dev == nullptr)
        return nullptr;
    // A failed query, or no binding entry, counts as binding by name.
    uint32_t by_name = 1;
    if (isBindByPortName(dev, &by_name) != 0 || by_name != 0)
        return FindTargetByWWNNAndWWPNInTargetList(dev, wwnn, wwpn);
    if (port_id == nullptr)
        return nullptr;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        if (same3(t->DiscTargetProperty.PortId, port_id))
            return t;
    return nullptr;
}

// Walks the targets with both names equal and takes the first of one kind.
static CoreTarget *find_by_kind(const CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn, uint8_t type,
                                uint8_t port_type)
{
    if (dev == nullptr || wwnn == nullptr || wwpn == nullptr)
        return nullptr;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        const DiscTargetProperty &p = t->DiscTargetProperty;
        if (!same8(p.WWNN, wwnn) || !same8(p.WWPN, wwpn))
            continue;
        if (p.TargetType == type || p.PortType == port_type)
            return t;
    }
    return nullptr;
}

ZC_EXPORT CoreTarget *FindFCPTargetByWWNNAndWWPNInTargetList(const CoreDevice *dev, const uint8_t *wwnn,
                                                             const uint8_t *wwpn)
{
    return find_by_kind(dev, wwnn, wwpn, 1, 0);
}

ZC_EXPORT CoreTarget *FindNVMeTargetByWWNNAndWWPNInTargetList(const CoreDevice *dev, const uint8_t *wwnn,
                                                              const uint8_t *wwpn)
{
    return find_by_kind(dev, wwnn, wwpn, 2, 1);
}

ZC_EXPORT CoreTarget *FindTargetInTargetListPrim(const uint8_t *wwnn, const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return nullptr;
    for (CoreDevice *d = g_coreDeviceList.DeviceHead; d != nullptr; d = d->Next)
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
            if (same8(t->DiscTargetProperty.WWPN, wwpn) && (wwnn == nullptr || same8(t->DiscTargetProperty.WWNN, wwnn)))
                return t;
    return nullptr;
}

ZC_EXPORT uint32_t isBindByPortName(const CoreDevice *dev, uint32_t *by_name)
{
    if (dev == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "GetFeatures: Adapter not found.\n");
        return SD_ERR_INVALID_PARAMETER;
    }
    uint8_t one[4 + kFeatureEntrySize] = {0};
    uint32_t count = 1;
    memcpy(one, &count, 4);
    uint32_t st = SDGetHbaSupportedFeatureList(dev->DeviceHandle, one);
    uint32_t value = 0;
    if (st == 0) {
        if (binding_entry(one, 1, &value) && by_name != nullptr)
            *by_name = value;
        return 0;
    }
    if (st != SD_ERR_BUFFER_TOO_SMALL) {
        CoreLogMessage(CORE_MSG_DEBUG, "GetFeatures: SDGetHbaSupportedFeatureList failed with error:  %d.\n", st);
        return st;
    }
    memcpy(&count, one, 4);
    if (count == 0) // the driver asked for no room: nothing to read
        return 0;
    uint8_t *list = static_cast<uint8_t *>(CoreZMalloc((uint64_t)(count - 1) * kFeatureEntrySize + 92));
    if (list == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "GetFeatures: Unable to allocate memory for SDGetHbaSupportedFeatureList call.\n");
        return SD_ERR_OUT_OF_MEMORY;
    }
    memcpy(list, &count, 4);
    st = SDGetHbaSupportedFeatureList(dev->DeviceHandle, list);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "GetFeatures: Second call to SDGetHbaSupportedFeatureList failed with error:  %d.\n",
                       st);
        CoreFree(list);
        return st;
    }
    // Read no more entries than the buffer holds, whatever the count says.
    uint32_t filled;
    memcpy(&filled, list, 4);
    if (binding_entry(list, filled < count ? filled : count, &value) && by_name != nullptr)
        *by_name = value;
    CoreFree(list);
    return 0;
}

ZC_EXPORT uint32_t DeleteTarget(CoreTarget *tgt)
{
    if (tgt == nullptr)
        return CORE_FAIL;
    RemoveAllLunsFromLunList(tgt);
    CoreFree(tgt);
    return 0;
}

ZC_EXPORT uint32_t RemoveAllTargetsFromTargetList(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    while (dev->TargetHead != nullptr) {
        CoreTarget *t = dev->TargetHead;
        dev->TargetHead = t->Next;
        DeleteTarget(t);
    }
    InitTargetList(dev);
    return 0;
}

ZC_EXPORT uint32_t CheckAndAddNewTargets(CoreDevice *) { return 0; }

// LUNs.

ZC_EXPORT void InitLunList(CoreTarget *tgt)
{
    if (tgt == nullptr)
        return;
    tgt->LunCount = 0;
    tgt->LunHead = nullptr;
    tgt->LunTail = nullptr;
}

ZC_EXPORT CoreLun *CreateNewLun(void) { return static_cast<CoreLun *>(CoreZMalloc(sizeof(CoreLun))); }

ZC_EXPORT uint32_t AddLunToLunList(CoreTarget *tgt, CoreLun *lun)
{
    if (tgt == nullptr || lun == nullptr || FindLunInLunList(tgt, lun) != nullptr)
        return CORE_FAIL;
    core_list_append(tgt->LunCount, tgt->LunHead, tgt->LunTail, lun);
    return 0;
}

ZC_EXPORT CoreLun *FindLunInLunList(const CoreTarget *tgt, const CoreLun *lun)
{
    if (tgt == nullptr || lun == nullptr)
        return nullptr;
    for (CoreLun *l = tgt->LunHead; l != nullptr; l = l->Next)
        if (l->LunID == lun->LunID)
            return l;
    return nullptr;
}

ZC_EXPORT uint32_t DeleteLun(CoreLun *lun)
{
    if (lun == nullptr)
        return CORE_FAIL;
    CoreFree(lun);
    return 0;
}

ZC_EXPORT uint32_t RemoveAllLunsFromLunList(CoreTarget *tgt)
{
    if (tgt == nullptr)
        return CORE_FAIL;
    while (tgt->LunHead != nullptr) {
        CoreLun *l = tgt->LunHead;
        tgt->LunHead = l->Next;
        DeleteLun(l);
    }
    InitLunList(tgt);
    return 0;
}

// Appends. s_strcat is bounded by the destination's size: it appends what
// fits and always terminates.

ZC_EXPORT void s_strcat(char *dst, uint32_t size, const char *src)
{
    if (dst == nullptr || src == nullptr || size == 0)
        return;
    size_t used = strnlen(dst, size);
    if (used >= size) // not terminated within its size: leave it
        return;
    size_t room = size - 1 - used;
    size_t n = strlen(src);
    if (n > room)
        n = room;
    memcpy(dst + used, src, n);
    dst[used + n] = '\0';
}

ZC_EXPORT void s_strncat(char *dst, const char *src, uint32_t n)
{
    if (dst == nullptr || src == nullptr || n == 0)
        return;
    snprintf(dst + strlen(dst), (size_t)n + 1, "%s", src);
}
