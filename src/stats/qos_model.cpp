// The virtual-port QoS model: a working copy of the adapter list's QoS
// values, one list of vPort entries per physical port under the master
// list, its lookups and its write-back; and the port-name texts.
#include <fcm/zastrel_ids.h>

#include "qos.h"

int16_t MAX_BW_PERCENTAGE = 100;
QoSMasterList masterList;
uint32_t QoSListInitialized = 0;
static uint32_t g_updateQoSList = 1;

namespace {

bool same8(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 8) == 0; }

// The lists of the master list, in index order.
template <typename F>
QoSvPortList *find_list(F f)
{
    for (uint32_t i = 0; i < masterList.portCount && i < QOS_MASTER_PORTS; i++) {
        QoSvPortList *l = masterList.index[i];
        if (l != nullptr && f(l))
            return l;
    }
    return nullptr;
}

// The entry of a list with this port name and its position, by count.
QoSvPortEntry *find_entry(const QoSvPortList *l, const uint8_t *wwpn, int32_t *pos)
{
    QoSvPortEntry *e = l->pHead;
    for (int32_t i = 0; e != nullptr && i < l->NumOfVirtualPorts; i++, e = e->pNext) {
        if (same8(e->WWPN, wwpn)) {
            if (pos != nullptr)
                *pos = i;
            return e;
        }
    }
    return nullptr;
}

void free_list(QoSvPortList *l)
{
    QoSvPortEntry *e = l->pHead;
    while (e != nullptr) {
        QoSvPortEntry *next = e->pNext;
        CoreFree(e);
        e = next;
    }
    CoreFree(l);
}

} // namespace

// Port names.

ZC_EXPORT char *GetWwpn(const uint8_t *wwpn)
{
    // One buffer per thread: the daemon's two workers both name ports.
    static thread_local char text[40];
    if (wwpn == nullptr) {
        text[0] = '\0';
        return text;
    }
    snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", wwpn[0], wwpn[1], wwpn[2], wwpn[3],
             wwpn[4], wwpn[5], wwpn[6], wwpn[7]);
    return text;
}

ZC_EXPORT void PrintWwpn(const uint8_t *wwpn)
{
    if (wwpn != nullptr)
        tavpPrint(GetWwpn(wwpn));
}

// Limits and device test.

ZC_EXPORT uint32_t GetDeviceMaxVportsSupportQOS(const CoreDevice *) { return QOS_MAX_VPORTS; }

ZC_EXPORT uint32_t GetMaxVportsSupportQOS(uint32_t instance)
{
    FindNLXDeviceInNLXDeviceList(instance);
    return QOS_MAX_VPORTS;
}

ZC_EXPORT uint32_t IsQoSSupportedDevice(uint16_t device_id) { return zastrel::id_in(zastrel::kVportQosChips, device_id) ? 1 : 0; }

ZC_EXPORT uint32_t GetUpdateQoSListStatus(void) { return g_updateQoSList; }
ZC_EXPORT void SetUpdateQoSListStatus(uint32_t value) { g_updateQoSList = value; }

// Building.

ZC_EXPORT uint32_t InitPort(QoSvPortEntry **entry)
{
    if (entry == nullptr)
        return 0;
    *entry = static_cast<QoSvPortEntry *>(CoreZMalloc(sizeof(QoSvPortEntry)));
    return *entry != nullptr ? 1 : 0;
}

ZC_EXPORT uint32_t InitPortList(QoSvPortList **list)
{
    if (list == nullptr)
        return 0;
    *list = static_cast<QoSvPortList *>(CoreZMalloc(sizeof(QoSvPortList)));
    return *list != nullptr ? 1 : 0;
}

ZC_EXPORT void CopyPort(QoSvPortEntry *to, const QoSvPortEntry *from)
{
    if (to != nullptr && from != nullptr)
        memcpy(to, from, sizeof(*to));
}

ZC_EXPORT uint32_t AddNodeToPortList(QoSvPortList *list, QoSvPortEntry *entry)
{
    if (list == nullptr || entry == nullptr)
        return QOS_ERR_ENTRY_ALLOC;
    if (list->NumOfVirtualPorts >= QOS_VPORT_SLOTS) {
        WEXOLogMessage(CORE_MSG_DEBUG, "AddNodeToPortList: Can't handle more than %d virtual ports", QOS_VPORT_SLOTS);
        return QOS_ERR_LIST_FULL;
    }
    entry->pNext = nullptr;
    entry->pPrev = list->pTail;
    if (list->pTail == nullptr) {
        list->pHead = list->pCurrent = entry;
    } else {
        list->pTail->pNext = entry;
    }
    list->pTail = entry;
    list->NumOfVirtualPorts++;
    if (list->QoSType == QOS_BY_BANDWIDTH)
        return InitializePortListValues(list);
    return 0;
}

ZC_EXPORT uint32_t AddVirtualPortToVirtualList(QoSvPortList *list, const QoSvPortEntry *src)
{
    if (src == nullptr || list == nullptr)
        return QOS_ERR_ENTRY_ALLOC;
    QoSvPortEntry *e = nullptr;
    if (!InitPort(&e))
        return QOS_ERR_ENTRY_ALLOC;
    CopyPort(e, src);
    uint32_t rc = AddNodeToPortList(list, e);
    if (rc == QOS_ERR_LIST_FULL)
        CoreFree(e); // never linked
    return rc;
}

ZC_EXPORT uint32_t CreateVirtualPortList(QoSvPortList **slot, const CoreAdapter *phys, const CoreAdapter *adapter)
{
    if (phys == nullptr || slot == nullptr)
        return QOS_ERR_NO_PHYSICAL;
    QoSvPortList *l = nullptr;
    if (!InitPortList(&l))
        return QOS_ERR_LIST_ALLOC;
    *slot = l;
    memcpy(l->WWPN, phys->WWPN, 8);
    l->PhysicalPort = phys->PhysicalPort;
    l->QoSType = phys->QoSType;
    l->QoSVal = phys->QoSVal;
    uint32_t rc = 0;
    const CoreAdapter *a = adapter != nullptr ? adapter : phys;
    for (int i = 0; i < QOS_VPORT_SLOTS; i++) {
        const uint8_t *w = a->vPortWWPN[i];
        if (w == nullptr || !IsWwpnValid(w))
            continue;
        memcpy(l->virtualWwpn[i], w, 8);
        const CoreAdapter *v = FindAdapterInAdapterListByWWN(w);
        if (v == nullptr || !IsQoSSupportedDevice(v->DeviceID))
            continue;
        QoSvPortEntry e;
        memset(&e, 0, sizeof(e));
        e.vPortId = v->vPortId;
        memcpy(e.WWPN, v->WWPN, 8);
        e.PhysicalPort = v->PhysicalPort;
        e.QoSType = v->QoSType;
        e.QoSVal = (int16_t)v->QoSVal;
        e.QoSSettingLock = v->QoSSettingLock;
        e.QoSSettingEnable = v->QoSSettingEnable;
        e.PortSpeed = v->PortSpeed;
        e.Instance = v->Instance;
        rc = AddVirtualPortToVirtualList(l, &e);
        if (rc != 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "CreateVirtualPortList: Failed to add virtual port %s (error=%d)",
                           GetWwpn(v->WWPN), rc);
    }
    return rc;
}

ZC_EXPORT uint32_t InitializeQoSList(void)
{
    CoreAdapterList *al = GetAdapterList();
    if (al->AdapterHead == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "InitializeQoSList: Exit. Adapter List is empty!");
        return 0;
    }
    for (CoreAdapter *a = al->AdapterHead; a != nullptr; a = a->Next) {
        if (!IsQoSSupportedDevice(a->DeviceID) || a->InterfaceType == 3 || a->InterfaceType == 4)
            continue;
        if (masterList.portCount >= QOS_MASTER_PORTS)
            continue;
        uint8_t at = masterList.portCount++;
        uint32_t rc = CreateVirtualPortList(&masterList.index[at], a, a);
        if (rc != 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "InitializeQoSList: Failed to add physical port %s to Master List (error=%d)",
                           GetWwpn(a->WWPN), rc);
        if (masterList.index[at] == nullptr)
            masterList.portCount--; // no list was made: the slot stays free
    }
    QoSListInitialized = 1;
    return 0;
}

ZC_EXPORT void FreeQoSList(void)
{
    for (uint32_t i = 0; i < masterList.portCount && i < QOS_MASTER_PORTS; i++) {
        if (masterList.index[i] != nullptr)
            free_list(masterList.index[i]);
        masterList.index[i] = nullptr;
    }
    masterList.portCount = 0;
    QoSListInitialized = 0;
}

// Lookups.

ZC_EXPORT QoSvPortList *GetVirtualPortList(const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return nullptr;
    return find_list([&](QoSvPortList *l) { return find_entry(l, wwpn, nullptr) != nullptr; });
}

ZC_EXPORT int32_t GetVirtualPortListIndex(const uint8_t *wwpn)
{
    QoSvPortList *l = GetVirtualPortList(wwpn);
    for (int32_t i = 0; l != nullptr && i < masterList.portCount; i++)
        if (masterList.index[i] == l)
            return i;
    return -1;
}

ZC_EXPORT QoSvPortEntry *GetVirtualPort(const uint8_t *wwpn)
{
    QoSvPortList *l = GetVirtualPortList(wwpn);
    return l != nullptr ? find_entry(l, wwpn, nullptr) : nullptr;
}

ZC_EXPORT int32_t GetVirtualPortIndex(const uint8_t *wwpn)
{
    QoSvPortList *l = GetVirtualPortList(wwpn);
    int32_t pos = -1;
    if (l != nullptr)
        find_entry(l, wwpn, &pos);
    return pos;
}

ZC_EXPORT QoSvPortList *GetPhysicalPortList(const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return nullptr;
    return find_list([&](QoSvPortList *l) { return same8(l->WWPN, wwpn); });
}

ZC_EXPORT int32_t FindTargetVirtualList(const QoSvPortEntry *entry)
{
    if (entry == nullptr || entry->vPortId >= QOS_VPORT_SLOTS)
        return -1;
    for (int32_t i = 0; i < masterList.portCount; i++) {
        QoSvPortList *l = masterList.index[i];
        if (l != nullptr && same8(l->virtualWwpn[entry->vPortId], entry->WWPN))
            return i;
    }
    return -1;
}

ZC_EXPORT uint32_t IsVirtualListValid(const QoSvPortList *list)
{
    if (list == nullptr)
        return 0;
    return find_list([&](QoSvPortList *l) { return l == list; }) != nullptr ? 1 : 0;
}

ZC_EXPORT uint32_t IsVirtualPortValid(const QoSvPortEntry *entry)
{
    if (entry == nullptr)
        return 0;
    QoSvPortList *l = find_list([&](QoSvPortList *l) {
        for (QoSvPortEntry *e = l->pHead; e != nullptr; e = e->pNext)
            if (e == entry)
                return true;
        return false;
    });
    return l != nullptr ? 1 : 0;
}

// Write-back and trace.

ZC_EXPORT uint32_t CommitChangesToAdapterList(void)
{
    if (masterList.portCount == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "CommitChangesToAdapterList: Master List is empty");
        return 0;
    }
    for (uint32_t i = 0; i < masterList.portCount; i++) {
        QoSvPortList *l = masterList.index[i];
        if (l == nullptr)
            continue;
        CoreAdapter *phys = FindAdapterInAdapterListByWWN(l->WWPN);
        if (phys != nullptr && l->QoSType == QOS_BY_BANDWIDTH) {
            phys->QoSType = QOS_BY_BANDWIDTH;
            phys->QoSVal = 0;
        } else if (phys != nullptr && l->QoSType == QOS_BY_PRIORITY) {
            phys->QoSType = QOS_BY_PRIORITY;
            phys->QoSVal = 1;
        }
        QoSvPortEntry *e = l->pHead;
        for (int32_t n = 0; e != nullptr && n < l->NumOfVirtualPorts; n++, e = e->pNext) {
            CoreAdapter *v = FindAdapterInAdapterListByWWN(e->WWPN);
            if (v == nullptr)
                continue;
            v->QoSSettingEnable = e->QoSSettingEnable;
            v->QoSSettingLock = e->QoSSettingLock;
            v->QoSType = e->QoSType;
            v->QoSBandwidthType = e->QoSBwType;
            v->QoSVal = (uint16_t)e->QoSVal;
            if (e->QoSType == QOS_BY_PRIORITY && e->QoSVal != 1 && e->QoSVal != 3 && e->QoSVal != 5)
                v->QoSVal = 1;
        }
    }
    return 0;
}

ZC_EXPORT void PrintQoSList(void)
{
    for (uint32_t i = 0; i < masterList.portCount; i++) {
        QoSvPortList *l = masterList.index[i];
        if (l == nullptr)
            continue;
        WEXOLogMessage(CORE_MSG_DEBUG, "PrintQoSList: [%d] Physical port WWPN=%s", i, GetWwpn(l->WWPN));
        QoSvPortEntry *e = l->pHead;
        for (int32_t n = 0; e != nullptr && n < l->NumOfVirtualPorts; n++, e = e->pNext)
            WEXOLogMessage(CORE_MSG_DEBUG, "PrintQoSList:     vPort WWPN=%s vPortId=%d", GetWwpn(e->WWPN), e->vPortId);
    }
}

void qos_print(const char *fmt, ...)
{
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof(line), fmt, ap);
    va_end(ap);
    tavpPrint(line);
}
