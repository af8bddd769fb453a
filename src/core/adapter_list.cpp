// The command-line adapter list: one CoreAdapter per port of the
// command-line device list, its create, add, find, update and remove
// operations, the tie between virtual ports and their physical port, the
// QoS display texts and the sort of virtual-port arrays.
#include <stdlib.h>
#include <strings.h>

#include "core.h"

static CoreAdapterList g_adapterList;

namespace {

bool same8(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 8) == 0; }

bool same_port(const CoreAdapter *a, const CoreAdapter *b) { return same8(a->WWNN, b->WWNN) && same8(a->WWPN, b->WWPN); }

bool belongs_to(const CoreAdapter *a, const CoreDevice *d)
{
    return same8(a->WWNN, d->DeviceNodeProperty.WWNN) && same8(a->WWPN, d->DevicePortProperty.WWPN);
}

bool same_serial(const CoreAdapter *a, const CoreAdapter *b) { return strncmp(a->SerialNo, b->SerialNo, 32) == 0; }

// The listed record with the argument's serial number and both names.
CoreAdapter *find_by_serial_and_names(const CoreAdapter *rec)
{
    for (CoreAdapter *a = g_adapterList.AdapterHead; a != nullptr; a = a->Next)
        if (same_serial(a, rec) && same_port(a, rec))
            return a;
    return nullptr;
}

uint16_t port_type(const CoreDevice *d) { return d->DeviceNodeProperty.PortInterfaceType; }

// Calls f for the record of every virtual port named in a physical
// port's slots.
template <typename F>
void for_each_vport_record(const CoreAdapter *phys, F f)
{
    for (int i = 0; i < CORE_VPORT_SLOTS; i++) {
        const uint8_t *w = phys->vPortWWPN[i];
        if (w == nullptr || !IsWwpnValid(w))
            continue;
        CoreAdapter *v = FindAdapterInAdapterListByWWN(w);
        if (v != nullptr && f(v))
            return;
    }
}

void unlink(CoreAdapter *a)
{
    CoreAdapterList &l = g_adapterList;
    if (a->Prev != nullptr)
        a->Prev->Next = a->Next;
    else
        l.AdapterHead = a->Next;
    if (a->Next != nullptr)
        a->Next->Prev = a->Prev;
    else
        l.AdapterTail = a->Prev;
    a->Next = a->Prev = nullptr;
    l.AdapterCount--;
}

void hex_text(const uint8_t *b, int n, char *out)
{
    for (int i = 0; i < n; i++)
        snprintf(out + 2 * i, 3, "%02x", b[i]);
    out[2 * n] = '\0';
}

int compare_hex(const uint8_t *a, const uint8_t *b, int n)
{
    char ta[17], tb[17];
    hex_text(a, n, ta);
    hex_text(b, n, tb);
    return strcmp(ta, tb);
}

// Sets the buffer to text, cleared first and cut to the size.
char *put_text(char *buf, uint32_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
char *put_text(char *buf, uint32_t size, const char *fmt, ...)
{
    if (buf == nullptr)
        return nullptr;
    memset(buf, 0, size);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return buf;
}

} // namespace

// List and records.

ZC_EXPORT CoreAdapterList *GetAdapterList(void) { return &g_adapterList; }

ZC_EXPORT uint32_t GetCountOfEntryInAdapterList(void) { return g_adapterList.AdapterCount; }

ZC_EXPORT void InitAdapterList(void)
{
    g_adapterList.AdapterCount = 0;
    g_adapterList.AdapterHead = nullptr;
    g_adapterList.AdapterTail = nullptr;
}

ZC_EXPORT CoreAdapter *CreateNewAdapter(void) { return static_cast<CoreAdapter *>(CoreZMalloc(sizeof(CoreAdapter))); }

ZC_EXPORT uint32_t DeleteAdapter(CoreAdapter *rec)
{
    if (rec == nullptr)
        return 8;
    for (int i = 0; i < CORE_VPORT_SLOTS; i++) {
        if (rec->vPortWWPN[i] != nullptr) {
            CoreFree(rec->vPortWWPN[i]);
            rec->vPortWWPN[i] = nullptr;
        }
    }
    CoreFree(rec);
    return 0;
}

ZC_EXPORT CoreAdapter *FindAdapterInAdapterList(CoreAdapter *rec)
{
    if (rec == nullptr)
        return nullptr;
    for (CoreAdapter *a = g_adapterList.AdapterHead; a != nullptr; a = a->Next)
        if (same_port(a, rec))
            return rec;
    return nullptr;
}

ZC_EXPORT uint32_t AddNewAdapterToAdapterList(CoreAdapter *rec)
{
    if (rec == nullptr || FindAdapterInAdapterList(rec) != nullptr)
        return CORE_FAIL;
    CoreAdapter *copy = static_cast<CoreAdapter *>(CoreMalloc(sizeof(CoreAdapter)));
    if (copy == nullptr)
        return CORE_FAIL;
    memcpy(copy, rec, sizeof(CoreAdapter));
    CoreAdapterList &l = g_adapterList;
    core_list_append(l.AdapterCount, l.AdapterHead, l.AdapterTail, copy);
    WEXOLogMessage(CORE_MSG_DEBUG, "AddNewAdapterToAdapterList: added HBA %u (count %u)", copy->Instance,
                   l.AdapterCount);
    return 0;
}

ZC_EXPORT int32_t FindLocationInAdapterEntryList(const CoreAdapter *listed, const CoreAdapter *added)
{
    if (listed == nullptr || added == nullptr)
        return 0;
    char ta[17], tb[17];
    hex_text(listed->WWPN, 8, ta);
    hex_text(added->WWPN, 8, tb);
    // The physical ports of the two converged families run in descending
    // port-name order among themselves.
    bool physical = listed->InterfaceType != 3 && added->InterfaceType != 3;
    if (physical && ((isV9MAdapter(listed) && isV9MAdapter(added)) || (isPometAdapter(listed) && isPometAdapter(added))))
        return strcmp(tb, ta);
    return strcmp(ta, tb);
}

ZC_EXPORT uint32_t AddAdapterToAdapterList(CoreAdapter *rec)
{
    if (rec == nullptr || FindAdapterInAdapterList(rec) != nullptr)
        return CORE_FAIL;
    CoreAdapterList &l = g_adapterList;
    CoreAdapter *before = nullptr;
    for (CoreAdapter *r = l.AdapterHead; r != nullptr; r = r->Next) {
        if (FindLocationInAdapterEntryList(r, rec) > 0) {
            before = r;
            break;
        }
    }
    rec->Next = before;
    if (before == nullptr) {
        rec->Prev = l.AdapterTail;
        if (l.AdapterTail != nullptr)
            l.AdapterTail->Next = rec;
        else
            l.AdapterHead = rec;
        l.AdapterTail = rec;
    } else {
        rec->Prev = before->Prev;
        if (before->Prev != nullptr)
            before->Prev->Next = rec;
        else
            l.AdapterHead = rec;
        before->Prev = rec;
    }
    l.AdapterCount++;
    return 0;
}

ZC_EXPORT uint32_t DeleteAdapterNodeFromAdapterList(const CoreAdapter *rec)
{
    if (rec == nullptr || g_adapterList.AdapterHead == nullptr)
        return CORE_FAIL;
    for (CoreAdapter *a = g_adapterList.AdapterHead; a != nullptr; a = a->Next) {
        if (same_port(a, rec)) {
            unlink(a);
            return DeleteAdapter(a);
        }
    }
    return CORE_FAIL;
}

ZC_EXPORT uint32_t RemoveAllAdaptersFromAdapterList(void)
{
    CoreAdapter *a = g_adapterList.AdapterHead;
    while (a != nullptr) {
        CoreAdapter *next = a->Next;
        DeleteAdapter(a);
        a = next;
    }
    InitAdapterList();
    return 0;
}

// Lookups.

ZC_EXPORT CoreAdapter *FindAdapterInAdapterListByNLXDevice(const CoreDevice *dev)
{
    if (dev == nullptr)
        return nullptr;
    for (CoreAdapter *a = g_adapterList.AdapterHead; a != nullptr; a = a->Next)
        if (belongs_to(a, dev))
            return a;
    return nullptr;
}

ZC_EXPORT CoreAdapter *FindAdapterInAdapterListByWWN(const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return nullptr;
    for (CoreAdapter *a = g_adapterList.AdapterHead; a != nullptr; a = a->Next)
        if (same8(a->WWPN, wwpn))
            return a;
    return nullptr;
}

ZC_EXPORT CoreAdapter *FindVirtualPortInAdapterListByVPortID(uint32_t vport_id)
{
    for (CoreAdapter *a = g_adapterList.AdapterHead; a != nullptr; a = a->Next)
        if (a->InterfaceType == 3 && a->vPortId == vport_id)
            return a;
    return nullptr;
}

ZC_EXPORT CoreDevice *FindDeviceInDeviceListByAdapterEntry(const CoreAdapter *rec)
{
    if (rec == nullptr)
        return nullptr;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (belongs_to(rec, d))
            return d;
    return nullptr;
}

ZC_EXPORT CoreDevice *FindNLXDeviceInNLXDeviceList(uint32_t instance)
{
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (d->DeviceInstance == instance)
            return d;
    return nullptr;
}

ZC_EXPORT CoreAdapter *FindPhysicalAdapterEntryByVirtualPortInAdapterList(const CoreAdapter *vport)
{
    if (vport == nullptr)
        return nullptr;
    for (CoreAdapter *a = g_adapterList.AdapterHead; a != nullptr; a = a->Next)
        if (same_serial(a, vport) && a->InterfaceType != 3)
            return a;
    return nullptr;
}

ZC_EXPORT CoreDevice *FindPhysicalPortByVirtualPortInAdapterList(const CoreAdapter *vport)
{
    CoreAdapter *phys = FindPhysicalAdapterEntryByVirtualPortInAdapterList(vport);
    return phys != nullptr ? FindNLXAPIAdapterByWWPN(phys->WWPN) : nullptr;
}

ZC_EXPORT CoreDevice *FindAdapterPortMultiPortHBA(const CoreDevice *dev)
{
    if (dev == nullptr)
        return nullptr;
    char serial[32], other[32];
    GetAdapterSerialNo(dev, serial);
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        GetAdapterSerialNo(d, other);
        if (strcmp(serial, other) != 0)
            continue;
        if (same8(d->DeviceNodeProperty.WWNN, dev->DeviceNodeProperty.WWNN))
            continue; // the same port
        if (!same8(d->DevicePortProperty.WWPN, dev->DevicePortProperty.WWPN) && d->DeviceInstance != dev->DeviceInstance)
            return d;
    }
    return nullptr;
}

uint32_t core_ports_sharing_serial(const CoreDevice *dev, bool physical_only)
{
    char serial[32] = "", other[32];
    if (dev != nullptr)
        GetAdapterSerialNo(dev, serial);
    uint32_t n = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        GetAdapterSerialNo(d, other);
        if (strcasecmp(serial, other) == 0 && !(physical_only && isVirtualPortHBA(d)))
            n++;
    }
    return n;
}

ZC_EXPORT uint32_t GetNumberOfPortsOnThisHBA(const CoreDevice *dev) { return core_ports_sharing_serial(dev, true); }

// Updates.

ZC_EXPORT CoreAdapter *UpdateAdapterEntryInAdapterList(const CoreAdapter *rec)
{
    if (rec == nullptr)
        return nullptr;
    CoreAdapter *a = find_by_serial_and_names(rec);
    if (a == nullptr)
        return nullptr;
    a->QoSSettingEnable = rec->QoSSettingEnable;
    a->QoSSettingLock = rec->QoSSettingLock;
    a->QoSType = rec->QoSType;
    a->QoSBandwidthType = rec->QoSBandwidthType;
    a->QoSVal = rec->QoSVal;
    a->PhysicalPort = rec->PhysicalPort;
    a->vPortId = rec->vPortId;
    return a;
}

ZC_EXPORT CoreAdapter *UpdatePhysicalAdapterEntryByVirtualPortInAdapterList(const CoreAdapter *vport)
{
    if (vport == nullptr)
        return nullptr;
    for (CoreAdapter *a = g_adapterList.AdapterHead; a != nullptr; a = a->Next) {
        if (same_serial(a, vport) && a->InterfaceType == 1 && memcmp(a->PortId, vport->PortId, 2) == 0) {
            a->QoSType = vport->QoSType;
            a->QoSBandwidthType = vport->QoSBandwidthType;
            a->QoSVal = vport->QoSType != 1 ? 1 : 0;
            return a;
        }
    }
    return nullptr;
}

ZC_EXPORT uint32_t UpdateAdapterEntryList(const CoreDevice *dev)
{
    CoreAdapter *a = FindAdapterInAdapterListByNLXDevice(dev);
    if (a == nullptr)
        return 8;
    if (a->InterfaceType == 3)
        a->vPortId = GetVirtualPortID(dev);
    return 0;
}

ZC_EXPORT CoreAdapter *FindAndUpdateAdapterInAdapterListByNLXDevice(const CoreDevice *dev)
{
    if (dev == nullptr)
        return nullptr;
    char serial[32];
    GetAdapterSerialNo(dev, serial);
    for (CoreAdapter *a = g_adapterList.AdapterHead; a != nullptr; a = a->Next) {
        if (strncmp(a->SerialNo, serial, 32) != 0 || !belongs_to(a, dev))
            continue;
        if (isVirtualPortHBA(dev))
            a->vPortId = GetVirtualPortID(dev);
        a->PhysicalPort = GetPortIndex(dev);
        return a;
    }
    return nullptr;
}

ZC_EXPORT uint32_t UpdatePhysicalAdapterEntryVportArray(const CoreDevice *dev, CoreAdapter *rec)
{
    if (dev == nullptr || rec == nullptr)
        return 8;
    if (isVirtualPortHBA(dev))
        return 286;
    uint32_t status = 0;
    for (uint32_t id = 0; id < CORE_VPORT_SLOTS; id++) {
        VirtualPortInfo *info = FindVPortByVPortID(dev->DeviceInstance, id);
        if (info == nullptr)
            continue;
        const uint8_t *wwpn = info->WWPN;
        if (IsWwpnValid(wwpn)) {
            // Records of older chips come without slot buffers.
            if (rec->vPortWWPN[id] == nullptr)
                rec->vPortWWPN[id] = static_cast<uint8_t *>(CoreZMalloc(8));
            if (rec->vPortWWPN[id] != nullptr) {
                memcpy(rec->vPortWWPN[id], wwpn, 8);
                rec->vPortId = (uint16_t)info->VPortId;
            } else {
                status = 0xFFFFFFEFu;
            }
        }
        CoreFree(info);
    }
    return status;
}

ZC_EXPORT uint32_t UpdateAdapterEntryNodeInAdapterList(const CoreAdapter *rec, uint32_t value, uint8_t flag)
{
    if (rec == nullptr)
        return 8;
    CoreAdapter *a = find_by_serial_and_names(rec);
    if (a == nullptr)
        return 0;
    if (a != rec) {
        CoreAdapter *next = a->Next, *prev = a->Prev;
        // The listed record keeps its own slot buffers; only their
        // contents follow the argument, so no buffer gets two owners.
        uint8_t *slots[CORE_VPORT_SLOTS];
        memcpy(slots, a->vPortWWPN, sizeof(slots));
        memcpy(a, rec, sizeof(CoreAdapter));
        memcpy(a->vPortWWPN, slots, sizeof(slots));
        for (int i = 0; i < CORE_VPORT_SLOTS; i++) {
            const uint8_t *src = rec->vPortWWPN[i];
            if (src == nullptr || src == a->vPortWWPN[i])
                continue;
            if (a->vPortWWPN[i] == nullptr)
                a->vPortWWPN[i] = static_cast<uint8_t *>(CoreZMalloc(8));
            if (a->vPortWWPN[i] != nullptr)
                memcpy(a->vPortWWPN[i], src, 8);
        }
        a->Next = next;
        a->Prev = prev;
    }
    if (flag != 0)
        a->ConfigState = (uint8_t)value;
    else
        a->ConfigState = rec->ConfigState == 0 ? 1 : 0;
    return 0;
}

ZC_EXPORT uint32_t UpdateAllAdapterEntryNodesInAdapterList(const CoreDevice *dev, uint32_t value)
{
    if (dev == nullptr)
        return 8;
    CoreAdapter *phys = FindAdapterInAdapterListByNLXDevice(dev);
    if (port_type(dev) != 1 || phys == nullptr)
        return 0;
    for_each_vport_record(phys, [&](CoreAdapter *v) {
        v->ConfigState = (uint8_t)value;
        return false;
    });
    return 0;
}

ZC_EXPORT uint32_t CheckAdapterEntryConfigStatusInAdapterList(const CoreDevice *dev)
{
    if (dev == nullptr || port_type(dev) != 1)
        return 0;
    CoreAdapter *phys = FindAdapterInAdapterListByNLXDevice(dev);
    if (phys == nullptr)
        return 0;
    uint32_t found = 0;
    for_each_vport_record(phys, [&](CoreAdapter *v) { return (found = v->ConfigState == 1 ? 1 : 0) != 0; });
    return found;
}

ZC_EXPORT uint32_t CheckvPortConfigStatusInAdapterList(const CoreDevice *dev, uint32_t state)
{
    if (dev == nullptr)
        return 8;
    CoreAdapter *phys = FindAdapterInAdapterListByNLXDevice(dev);
    if (port_type(dev) != 1 || phys == nullptr)
        return 0;
    uint32_t differs = 0;
    for_each_vport_record(phys, [&](CoreAdapter *v) { return (differs = v->ConfigState != state ? 1 : 0) != 0; });
    return differs;
}

ZC_EXPORT uint32_t UpdateFlashAccessAdapterEntry(const CoreDevice *dev, uint32_t value)
{
    if (dev == nullptr || port_type(dev) != 1)
        return 8;
    CoreAdapter *a = FindAdapterInAdapterListByNLXDevice(dev);
    if (a == nullptr)
        return 8;
    a->FlashAccess = value;
    return 0;
}

ZC_EXPORT uint32_t UpdateOtherPortDeviceNodeProperty(const CoreDevice *dev, const DeviceNodeProperty *node)
{
    if (dev == nullptr || node == nullptr)
        return 8;
    char serial[32], other[32];
    GetAdapterSerialNo(dev, serial);
    uint32_t port = GetPortIndex(dev);
    uint32_t updated = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        GetAdapterSerialNo(d, other);
        if (strcmp(serial, other) != 0 || same8(d->DeviceNodeProperty.WWNN, dev->DeviceNodeProperty.WWNN) ||
            same8(d->DevicePortProperty.WWPN, dev->DevicePortProperty.WWPN) ||
            d->DeviceInstance == dev->DeviceInstance || GetPortIndex(d) == port)
            continue;
        DeviceNodeProperty &n = d->DeviceNodeProperty;
        memcpy(n.FirmwareVersion, node->FirmwareVersion, sizeof(n.FirmwareVersion));
        memcpy(n.OptionRomVersion, node->OptionRomVersion, sizeof(n.OptionRomVersion));
        n.FlashFirmwareVersion = node->FlashFirmwareVersion;
        n.EfiVersion = node->EfiVersion;
        n.FCodeVersion = node->FCodeVersion;
        updated++;
    }
    return updated != 0 ? 0 : 8;
}

ZC_EXPORT uint32_t UpdateAdapterEntryVportList(void) { return 0; }

ZC_EXPORT uint32_t DeleteNLXDeviceFromNLXDeviceList(const CoreDevice *dev)
{
    WexoDeviceList *l = GetMyDeviceList();
    if (dev == nullptr || l->DeviceHead == nullptr)
        return CORE_FAIL;
    for (CoreDevice *d = l->DeviceHead; d != nullptr; d = d->Next) {
        if (!same8(d->DeviceNodeProperty.WWNN, dev->DeviceNodeProperty.WWNN) ||
            !same8(d->DevicePortProperty.WWPN, dev->DevicePortProperty.WWPN))
            continue;
        if (d->Prev != nullptr)
            d->Prev->Next = d->Next;
        else
            l->DeviceHead = d->Next;
        if (d->Next != nullptr)
            d->Next->Prev = d->Prev;
        else
            l->DeviceTail = d->Prev;
        l->DeviceCount--;
        return DeleteDevice(d);
    }
    return CORE_FAIL;
}

// QoS display texts.

ZC_EXPORT char *GetAdapterQoSType(uint32_t type, char *buf, uint32_t size)
{
    uint16_t t = (uint16_t)type;
    return put_text(buf, size, "%s", t == 0 ? "[Priority]" : t == 1 ? "[Bandwidth]" : "[Unspecified]");
}

ZC_EXPORT char *GetAdapterQoSValue(uint32_t type, uint32_t bw_type, uint32_t value, uint32_t port_speed, char *buf,
                                   uint32_t size)
{
    if (type == 0)
        return put_text(buf, size, "%s", value == 3 ? "[Medium]" : value == 1 ? "[Low]" : "[High]");
    if (type != 1)
        return put_text(buf, size, "[Unspecified]");
    if (bw_type != 2)
        return put_text(buf, size, "[%d%%]", (int)value);
    float s = PercentageToSpeed((int16_t)value, port_speed);
    if (s != 0.0f && s < 1.0f)
        return put_text(buf, size, "[%01.02f Mbps]", (double)(s * 1000.0f));
    return put_text(buf, size, "[%01.02f Gbps]", (double)s);
}

ZC_EXPORT char *GetAdapterLock(uint32_t value, char *buf, uint32_t size)
{
    return put_text(buf, size, "%s", (uint16_t)value == 0 ? "[Unlocked]" : "[Locked]");
}

ZC_EXPORT char *GetAdapterEnable(uint32_t value, char *buf, uint32_t size)
{
    return put_text(buf, size, "%s", (uint16_t)value == 0 ? "[Disabled]" : "[Enabled]");
}

// Sorting.

ZC_EXPORT int CompareInstanceNumber(const void *a, const void *b)
{
    return (int)(static_cast<const CoreVPortElement *>(a)->Instance - static_cast<const CoreVPortElement *>(b)->Instance);
}

ZC_EXPORT int CompareVportId(const void *a, const void *b)
{
    return (int)(static_cast<const CoreVPortElement *>(a)->vPortId - static_cast<const CoreVPortElement *>(b)->vPortId);
}

ZC_EXPORT int ComparePortName(const void *a, const void *b)
{
    return compare_hex(static_cast<const CoreVPortElement *>(a)->WWPN, static_cast<const CoreVPortElement *>(b)->WWPN, 8);
}

ZC_EXPORT int ComparePortID(const void *a, const void *b)
{
    return compare_hex(static_cast<const CoreVPortElement *>(a)->PortId, static_cast<const CoreVPortElement *>(b)->PortId,
                       3);
}

ZC_EXPORT int CompareAdapterEntryWWPN(const void *a, const void *b)
{
    return compare_hex(static_cast<const CoreAdapter *>(a)->WWPN, static_cast<const CoreAdapter *>(b)->WWPN, 8);
}

ZC_EXPORT void SortVirtualPortArray(CoreVPortElement *array, uint32_t count, uint32_t key)
{
    if (array == nullptr || count < 2)
        return;
    int (*cmp)(const void *, const void *) = key == 1   ? ComparePortName
                                             : key == 2 ? ComparePortID
                                             : key == 3 ? CompareVportId
                                                        : CompareInstanceNumber;
    qsort(array, count, sizeof(CoreVPortElement), cmp);
}
