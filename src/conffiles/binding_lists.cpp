// The persistent binding working lists: target items, persistent devices
// and used target ids, with the failover detection tests.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "../cli/frame/xml_frame.h"
#include "binding.h"
#include "../cli/state/option_state.h"
#include "../core/discovery.h"
#include "../inventory/inventory.h"

TargetItem *g_headtargetitemlist = nullptr;
TargetItem *g_cmdtargetitemlist = nullptr;
PersistentDevice *g_GetDevicePersisListWWNList = nullptr;
UsedTargetId *g_UsedTargetIDList = nullptr;

#define PB_LOG CORE_MSG_DEBUG

using core_disc::hba_record;
using core_disc::wwn_zero;

namespace {

bool same8(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 8) == 0; }
bool same3(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 3) == 0; }

// Whether an item is the target by the binding mode's rule.
template <typename T>
bool matches(const T *it, const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id, uint32_t by_port_name)
{
    if (by_port_name != 0)
        return same8(it->NodeName, wwnn) && same8(it->PortName, wwpn);
    return same3(it->PortId, port_id);
}

template <typename T>
void append(T **head, T *rec)
{
    T **at = head;
    while (*at != nullptr)
        at = &(*at)->Next;
    *at = rec;
}

template <typename T>
T *new_record(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id, uint32_t target_id)
{
    T *rec = static_cast<T *>(CoreZMalloc(sizeof(T)));
    if (rec == nullptr)
        return nullptr;
    if (wwnn != nullptr)
        memcpy(rec->NodeName, wwnn, 8);
    if (wwpn != nullptr)
        memcpy(rec->PortName, wwpn, 8);
    if (port_id != nullptr)
        memcpy(rec->PortId, port_id, 3);
    rec->TargetId = (uint16_t)target_id;
    return rec;
}

uint32_t append_item(TargetItem **head, const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                     uint32_t target_id)
{
    TargetItem *it = new_record<TargetItem>(wwnn, wwpn, port_id, target_id);
    if (it == nullptr)
        return PB_NO_MEMORY;
    append(head, it);
    return PB_OK;
}

TargetItem *first_holder(uint32_t target_id)
{
    for (TargetItem *it = g_headtargetitemlist; it != nullptr; it = it->Next)
        if (it->TargetId == target_id)
            return it;
    return nullptr;
}

// A stored entry's place in a list, by the rules of the adapter's reader:
// by port name the discovered target's port id wins, by port id only an
// entry of a discovered target is taken.
bool entry_for_list(CoreDevice *dev, const FoPortSummaryEntry &e, uint32_t by_port_name, uint8_t *port_id)
{
    if (!pb_named(e))
        return false;
    memcpy(port_id, e.PortId, 3);
    if (by_port_name != 0) {
        const CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e.NodeName, e.PortName);
        if (t != nullptr)
            memcpy(port_id, t->DiscTargetProperty.PortId, 3);
        return true;
    }
    return FindTargetInTargetListByPortID(dev, e.PortId) != nullptr;
}

// Reads the adapter's bindings and hands each selected entry to add.
template <typename Add>
uint32_t read_bindings(CoreDevice *dev, uint32_t by_port_name, Add add)
{
    if (dev == nullptr) {
        pb_message("Adapter not found!");
        return PB_NO_ADAPTER;
    }
    HeapBlock<FOPortSummaryList> list;
    if (list.get() == nullptr)
        return PB_NO_MEMORY;
    if (pb_read_targets(dev, list.get()) != 0)
        return PB_STORE_READ;
    uint32_t n = pb_entry_count(list.get());
    if (n == 0)
        return PB_NO_BINDING;
    for (uint32_t i = 0; i < n; i++) {
        const FoPortSummaryEntry &e = list->Entry[i];
        uint8_t port_id[3];
        if (entry_for_list(dev, e, by_port_name, port_id))
            add(e, port_id);
    }
    return PB_OK;
}

// Records the ids of a list as taken; the last record's id, or none.
template <typename T>
uint32_t record_ids(const T *head, uint32_t none)
{
    uint32_t last = none;
    for (const T *it = head; it != nullptr; it = it->Next) {
        AddIDToUsedIDList(it->TargetId);
        last = it->TargetId;
    }
    return last;
}

} // namespace

uint32_t pb_own_document(void) { return bAllHBA != 0 ? 0 : 1; }

void pb_message(const char *text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text, 0, pb_own_document(), pb_own_document());
    else
        tavpPrint(text);
}

void pb_messagef(const char *fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    pb_message(text);
}

void pb_console(const char *fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    tavpPrint(text);
}

uint32_t pb_read_targets(const CoreDevice *dev, FOPortSummaryList *list)
{
    memset(list, 0, sizeof(*list));
    FoHbaData hba = hba_record(dev);
    uint32_t st = ISDFoGetTargetData(dev->DeviceHandle, dev->DeviceInstance, &hba, list, 1);
    if (st != 0 && st != FO_ERR_NUMBER_OPTION && st != FO_ERR_STORE)
        return st;
    return 0;
}

uint32_t pb_entry_count(const FOPortSummaryList *list)
{
    return list->EntryCount < FO_LIST_MAX_ENTRIES ? list->EntryCount : FO_LIST_MAX_ENTRIES;
}

bool pb_named(const FoPortSummaryEntry &e) { return !wwn_zero(e.NodeName) && !wwn_zero(e.PortName); }

uint32_t pb_read_luns(const CoreDevice *dev, FOLunDataList *list, uint32_t source)
{
    FoHbaData hba = hba_record(dev);
    uint32_t st = ISDFoGetLunData(dev->DeviceHandle, dev->DeviceInstance, &hba, list, source);
    return st == FO_ERR_NUMBER_OPTION || st == FO_ERR_STORE ? 0 : st;
}

uint32_t pb_lun_count(const FOLunDataList *list)
{
    return list->EntryCount < FO_LIST_MAX_ENTRIES ? list->EntryCount : FO_LIST_MAX_ENTRIES;
}

uint32_t pb_by_port_name(const CoreDevice *dev)
{
    uint32_t by_port_name = 0;
    if (isBindByPortName(dev, &by_port_name) != 0)
        return 1;
    return by_port_name;
}

void pb_target_info(const CoreTarget *t, char *info, size_t size)
{
    snprintf(info, size, "%.8s %.16s", reinterpret_cast<const char *>(t->TargetInquiryData + 8),
             reinterpret_cast<const char *>(t->TargetInquiryData + 16));
    Trim(info);
}

// Target item lists.

ZC_EXPORT uint32_t GetTargetItemBindingListfromHBA(CoreDevice *dev, uint32_t by_port_name)
{
    return read_bindings(dev, by_port_name, [](const FoPortSummaryEntry &e, const uint8_t *port_id) {
        append_item(&g_headtargetitemlist, e.NodeName, e.PortName, port_id, e.TargetId);
    });
}

ZC_EXPORT uint32_t AddTargetItemToList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                       uint32_t target_id, uint32_t keep)
{
    for (TargetItem *it = g_cmdtargetitemlist; it != nullptr; it = it->Next) {
        if (same8(it->NodeName, wwnn) && same8(it->PortName, wwpn) && same3(it->PortId, port_id)) {
            if (keep == 0)
                it->TargetId = (uint16_t)target_id;
            return PB_OK;
        }
        if (it->TargetId == (uint16_t)target_id) {
            const uint8_t *p = it->PortName;
            WEXOLogMessage(PB_LOG,
                           "AddTargetItemToList: Duplicate target ID %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x %d - "
                           "%d\n",
                           p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], (int)target_id, (int)target_id);
            return PB_DUPLICATE_ID;
        }
    }
    return append_item(&g_cmdtargetitemlist, wwnn, wwpn, port_id, target_id);
}

ZC_EXPORT uint32_t AddNewEntryToTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                               uint32_t target_id, uint32_t by_port_name)
{
    TargetItem *holder = first_holder(target_id);
    TargetItem *self = SearchTargetInTargetItemList(wwnn, wwpn, port_id, target_id, by_port_name);
    if (self == nullptr) {
        if (holder != nullptr && !same8(holder->NodeName, wwnn) && !same8(holder->PortName, wwpn) &&
            !same3(holder->PortId, port_id))
            return PB_DUPLICATE_ID;
        return append_item(&g_headtargetitemlist, wwnn, wwpn, port_id, target_id);
    }
    uint16_t previous = self->TargetId;
    self->TargetId = (uint16_t)target_id;
    if (holder != nullptr && holder != self)
        holder->TargetId = previous;
    return PB_OK;
}

ZC_EXPORT uint32_t AddConfiguredTargetItemToList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                                 uint32_t target_id)
{
    return append_item(&g_headtargetitemlist, wwnn, wwpn, port_id, target_id);
}

ZC_EXPORT TargetItem *SearchTargetInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                                   uint32_t, uint32_t by_port_name)
{
    for (TargetItem *it = g_headtargetitemlist; it != nullptr; it = it->Next)
        if (matches(it, wwnn, wwpn, port_id, by_port_name))
            return it;
    return nullptr;
}

ZC_EXPORT TargetItem *SearchPersistentDeviceInTargetItemList(const uint8_t *names)
{
    for (TargetItem *it = g_headtargetitemlist; it != nullptr; it = it->Next)
        if (same8(it->NodeName, names) && same8(it->PortName, names + 8))
            return it;
    return nullptr;
}

ZC_EXPORT int32_t FindLocationInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                               uint32_t target_id, uint32_t by_port_name)
{
    WEXOLogMessage(PB_LOG, "FindLocationInTargetItemList: target id %d", (int)target_id);
    int32_t at = 0;
    for (TargetItem *it = g_headtargetitemlist; it != nullptr; it = it->Next, at++)
        if (matches(it, wwnn, wwpn, port_id, by_port_name))
            return at;
    return -1;
}

ZC_EXPORT int32_t UpdateTargetEntryInTargetItemList(const uint8_t *, const uint8_t *, const uint8_t *port_id,
                                                    uint32_t current_id, uint32_t new_id, uint32_t by_port_name)
{
    int32_t at = 0;
    for (TargetItem *it = g_headtargetitemlist; it != nullptr; it = it->Next, at++) {
        bool hit = by_port_name != 0 ? it->TargetId == (uint16_t)current_id : same3(it->PortId, port_id);
        if (hit) {
            it->TargetId = (uint16_t)new_id;
            return at;
        }
    }
    return -1;
}

ZC_EXPORT uint32_t DeleteEntryInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                               uint32_t target_id)
{
    WEXOLogMessage(PB_LOG, "DeleteEntryInTargetItemList: target id %d", (int)target_id);
    uint32_t at = 0;
    for (TargetItem **link = &g_headtargetitemlist; *link != nullptr; link = &(*link)->Next, at++) {
        TargetItem *it = *link;
        if (same8(it->NodeName, wwnn) && same8(it->PortName, wwpn) && same3(it->PortId, port_id)) {
            *link = it->Next;
            CoreFree(it);
            return at;
        }
    }
    return PB_NOT_BOUND;
}

ZC_EXPORT uint32_t isUniqueID(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *, uint32_t target_id)
{
    const TargetItem *holder = first_holder(target_id);
    if (holder == nullptr)
        return 1;
    return same8(holder->NodeName, wwnn) || same8(holder->PortName, wwpn) ? 1 : 0;
}

ZC_EXPORT uint32_t checkForInvalidAndDuplicateID(const CoreDevice *dev)
{
    if (dev == nullptr)
        return PB_NO_ADAPTER;
    // Every id is at most 254, the first item's too.
    for (const TargetItem *it = g_headtargetitemlist; it != nullptr; it = it->Next) {
        if (it->TargetId > PB_MAX_TARGET_ID)
            return PB_INVALID_ID;
        for (const TargetItem *later = it->Next; later != nullptr; later = later->Next) {
            if (later->TargetId > PB_MAX_TARGET_ID)
                return PB_INVALID_ID;
            if (later->TargetId == it->TargetId)
                return PB_DUPLICATE_ID;
        }
    }
    return PB_OK;
}

ZC_EXPORT uint16_t GetTotalTargetInTargetItemList(void)
{
    uint16_t n = 0;
    for (const TargetItem *it = g_headtargetitemlist; it != nullptr; it = it->Next)
        n++;
    return n;
}

ZC_EXPORT void PrintTargetItemList(void)
{
    for (const TargetItem *it = g_headtargetitemlist; it != nullptr; it = it->Next) {
        const uint8_t *p = it->PortName, *d = it->PortId;
        WEXOLogMessage(PB_LOG, "PrintTargetItemList: %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x %02x:%02x:%02x ID %d",
                       p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], d[0], d[1], d[2], it->TargetId);
    }
}

ZC_EXPORT void FreeTargetItemList(void)
{
    while (g_headtargetitemlist != nullptr) {
        TargetItem *it = g_headtargetitemlist;
        g_headtargetitemlist = it->Next;
        WEXOLogMessage(PB_LOG, "Freeing node id %d...", it->TargetId);
        CoreFree(it);
    }
}

// Persistent device list.

ZC_EXPORT uint32_t GetPersistentDeviceListSpecificHBA(CoreDevice *dev, uint32_t by_port_name)
{
    return read_bindings(dev, by_port_name, [](const FoPortSummaryEntry &e, const uint8_t *) {
        if (SearchPersistentDeviceInPersistentDeviceListByWWPN(e.PortName, e.NodeName) != nullptr)
            return;
        PersistentDevice *rec = new_record<PersistentDevice>(e.NodeName, e.PortName, e.PortId, e.TargetId);
        if (rec != nullptr)
            append(&g_GetDevicePersisListWWNList, rec);
    });
}

ZC_EXPORT uint32_t GetPersistentDeviceList(void)
{
    FreePersistentDeviceList();
    static const size_t kSlots = 256;
    HeapBlock<uint8_t[kSlots * 8]> names;
    if (names.get() == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    uint32_t st = ISDFoGetPersistentTargetEntryList(*names.get());
    if (st != 0)
        return st;
    uint32_t added = 0;
    for (size_t i = 0; i < kSlots; i++) {
        const uint8_t *name = *names.get() + i * 8;
        if (wwn_zero(name))
            continue;
        PersistentDevice *rec = new_record<PersistentDevice>(name, nullptr, nullptr, added);
        if (rec == nullptr)
            break;
        append(&g_GetDevicePersisListWWNList, rec);
        added++;
    }
    return 0;
}

ZC_EXPORT PersistentDevice *SearchPersistentDeviceInPersistentDeviceList(const uint8_t *wwnn)
{
    for (PersistentDevice *d = g_GetDevicePersisListWWNList; d != nullptr; d = d->Next)
        if (same8(d->NodeName, wwnn))
            return d;
    return nullptr;
}

ZC_EXPORT PersistentDevice *SearchPersistentDeviceInPersistentDeviceListByWWPN(const uint8_t *wwpn,
                                                                              const uint8_t *wwnn)
{
    for (PersistentDevice *d = g_GetDevicePersisListWWNList; d != nullptr; d = d->Next)
        if (same8(d->PortName, wwpn) && same8(d->NodeName, wwnn))
            return d;
    return nullptr;
}

ZC_EXPORT PersistentDevice *SearchPersistentDeviceInPersistentDeviceListByPortId(const uint8_t *port_id)
{
    for (PersistentDevice *d = g_GetDevicePersisListWWNList; d != nullptr; d = d->Next)
        if (same3(d->PortId, port_id))
            return d;
    return nullptr;
}

ZC_EXPORT PersistentDevice *SearchDeviceInPersistentDeviceList(const PersistentDevice *device)
{
    if (device == nullptr)
        return nullptr;
    for (PersistentDevice *d = g_GetDevicePersisListWWNList; d != nullptr; d = d->Next)
        if (same8(d->NodeName, device->NodeName) && same8(d->PortName, device->PortName) &&
            same3(d->PortId, device->PortId))
            return d;
    return nullptr;
}

ZC_EXPORT uint32_t SearchTargetIDInPersistentDeviceList(const uint8_t *names, uint32_t target_id)
{
    for (const PersistentDevice *d = g_GetDevicePersisListWWNList; d != nullptr; d = d->Next) {
        if (d->TargetId != (uint16_t)target_id)
            continue;
        bool same = same8(d->NodeName, names) && same8(d->PortName, names + 8);
        CoreLogMessage(CORE_MSG_DEBUG, "SearchTargetIDInPersistentDeviceList: id %d held by %s target",
                       (int)target_id, same ? "the same" : "another");
        return same ? 1 : 0;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "SearchTargetIDInPersistentDeviceList: id %d is free", (int)target_id);
    return 1;
}

ZC_EXPORT uint32_t PersistentDeviceListCount(void)
{
    uint32_t n = 0;
    for (const PersistentDevice *d = g_GetDevicePersisListWWNList; d != nullptr; d = d->Next)
        n++;
    return n;
}

ZC_EXPORT void PrintPersistentDeviceList(void)
{
    if (g_GetDevicePersisListWWNList == nullptr) {
        WEXOLogMessage(PB_LOG, "PrintPersistentDeviceList: No entry!");
        return;
    }
    for (const PersistentDevice *d = g_GetDevicePersisListWWNList; d != nullptr; d = d->Next) {
        const uint8_t *n = d->NodeName, *p = d->PortId;
        WEXOLogMessage(PB_LOG,
                       "PrintPersistentDeviceList:: %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x %02x:%02x:%02x %d", n[0],
                       n[1], n[2], n[3], n[4], n[5], n[6], n[7], p[0], p[1], p[2], d->TargetId);
    }
}

ZC_EXPORT void FreePersistentDeviceList(void)
{
    while (g_GetDevicePersisListWWNList != nullptr) {
        PersistentDevice *d = g_GetDevicePersisListWWNList;
        g_GetDevicePersisListWWNList = d->Next;
        const uint8_t *n = d->NodeName;
        WEXOLogMessage(PB_LOG, "Deallocating Persistent id %d - %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", d->TargetId,
                       n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
        CoreFree(d);
    }
}

// Target ids.

ZC_EXPORT uint32_t isUniqueTargetID(uint32_t target_id)
{
    for (const UsedTargetId *u = g_UsedTargetIDList; u != nullptr; u = u->Next)
        if (u->TargetId == target_id)
            return 0;
    return 1;
}

ZC_EXPORT uint32_t AddIDToUsedIDList(uint32_t target_id)
{
    if (isUniqueTargetID(target_id) == 0)
        return PB_DUPLICATE_ID;
    UsedTargetId *u = static_cast<UsedTargetId *>(CoreZMalloc(sizeof(UsedTargetId)));
    if (u == nullptr)
        return PB_NO_MEMORY; // an unrecorded id could be handed out twice
    u->TargetId = target_id;
    append(&g_UsedTargetIDList, u);
    return PB_OK;
}

ZC_EXPORT uint32_t AddIDFromTargetItemList(void) { return record_ids(g_headtargetitemlist, 65535); }

ZC_EXPORT uint32_t AddIDFromFOPortSumary(void) { return record_ids(g_GetDevicePersisListWWNList, 0); }

ZC_EXPORT uint32_t FindNextAvailableIDFromFOPortSumary(void)
{
    const PersistentDevice *last = g_GetDevicePersisListWWNList;
    if (last == nullptr)
        return 0;
    while (last->Next != nullptr)
        last = last->Next;
    return (uint32_t)last->TargetId + 1;
}

ZC_EXPORT int32_t GenRandomTargetID(int32_t bound)
{
    if (bound < 1)
        return 0;
    for (int32_t id = 0; id < bound; id++) {
        if (isUniqueTargetID((uint32_t)id) == 0)
            continue;
        return AddIDToUsedIDList((uint32_t)id) == PB_OK ? id : PB_ID_NO_MEMORY;
    }
    return PB_ID_NONE_FREE;
}

ZC_EXPORT int32_t GetAvailableIDFromTargetItemList(uint32_t, int32_t bound)
{
    uint32_t items = GetTotalTargetInTargetItemList();
    WEXOLogMessage(PB_LOG, "GetAvailableIDFromTargetItemList: Total of target item list: %d\n", (int)items);
    WEXOLogMessage(PB_LOG, "GetAvailableIDFromTargetItemList: Total of configured devices %d\n",
                   (int)(items + PersistentDeviceListCount()));
    for (int32_t id = 0; id <= bound; id++)
        if (isUniqueTargetID((uint32_t)id) != 0)
            return id;
    return GenRandomTargetID(bound);
}

ZC_EXPORT void PrintUsedTargetIDList(void)
{
    int n = 0;
    for (const UsedTargetId *u = g_UsedTargetIDList; u != nullptr; u = u->Next, n++)
        WEXOLogMessage(PB_LOG, "%3d: Not available ID: %d", n, (int)u->TargetId);
}

ZC_EXPORT void FreeUsedTargetIDList(void)
{
    while (g_UsedTargetIDList != nullptr) {
        UsedTargetId *u = g_UsedTargetIDList;
        g_UsedTargetIDList = u->Next;
        WEXOLogMessage(PB_LOG, "Freeing node id %d...", (int)u->TargetId);
        CoreFree(u);
    }
}

// Failover detection and stored ids.

ZC_EXPORT uint32_t DetectFailOverConfigBySBMSpecificHBA(CoreDevice *dev)
{
    if (dev == nullptr) {
        pb_message("Adapter not found!");
        return PB_NO_ADAPTER;
    }
    HeapBlock<FOPortSummaryList> list;
    if (list.get() == nullptr)
        return PB_NO_MEMORY;
    if (pb_read_targets(dev, list.get()) != 0) {
        tavpPrint("Unable to read persistent data from persistent storage!");
        return PB_STORE_READ;
    }
    uint32_t n = pb_entry_count(list.get());
    for (uint32_t i = 0; i < n; i++) {
        const FoPortSummaryEntry &e = list->Entry[i];
        if (wwn_zero(e.NodeName))
            continue;
        const uint8_t *p = e.PortName;
        WEXOLogMessage(PB_LOG,
                       "DetectFailOverConfigBySBMSpecificHBA: pPSFoPortSummaryEntry "
                       "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x 0x%04X",
                       p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], e.Control);
        if ((e.Control & 0x80) != 0)
            return 1;
    }
    return 0;
}

ZC_EXPORT uint32_t DetectFailOverConfigBySBMAllHBAs(void)
{
    WexoDeviceList *l = GetMyDeviceList();
    if (l == nullptr || l->DeviceHead == nullptr) {
        pb_message("No compatible HBA(s) found in current system !");
        return PB_STORE_READ;
    }
    for (const CoreDevice *d = l->DeviceHead; d != nullptr; d = d->Next)
        if (isCurrDriverType(d, "-fo") != 0)
            return 1;
    return 0;
}

ZC_EXPORT uint32_t GetTargetIdFromFOPortSummaryPerAdapter(CoreDevice *dev, const CoreTarget *target,
                                                          uint16_t *target_id)
{
    if (dev == nullptr)
        return PB_NO_ADAPTER;
    if (target == nullptr)
        return PB_NOTHING;
    if (target_id != nullptr)
        *target_id = target->DiscTargetProperty.TargetID;
    HeapBlock<FOPortSummaryList> list;
    if (list.get() == nullptr)
        return PB_NO_MEMORY;
    uint32_t st = pb_read_targets(dev, list.get());
    if (st != 0) {
        WEXOLogMessage(PB_LOG, "GetTargetIdFromFOPortSummaryPerAdapter: ISDFoGetTargetData() failed 0x%x (%s)", st,
                       SDGetErrorString(st));
        return PB_STORE_READ;
    }
    const uint8_t *wwnn = target->DiscTargetProperty.WWNN, *wwpn = target->DiscTargetProperty.WWPN;
    uint32_t n = pb_entry_count(list.get());
    for (uint32_t i = 0; i < n; i++) {
        const FoPortSummaryEntry &e = list->Entry[i];
        if (pb_named(e) && same8(e.NodeName, wwnn) && same8(e.PortName, wwpn)) {
            if (target_id != nullptr)
                *target_id = e.TargetId;
            break;
        }
    }
    return PB_OK;
}

// Old merge operations.

ZC_EXPORT uint32_t SearchTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                        uint32_t target_id, uint32_t by_port_name)
{
    for (TargetItem *it = g_headtargetitemlist; it != nullptr; it = it->Next) {
        if (by_port_name != 0) {
            if (!same8(it->NodeName, wwnn) || !same8(it->PortName, wwpn))
                continue;
            const uint8_t *p = it->PortName;
            WEXOLogMessage(PB_LOG,
                           "SearchTargetItemList: Found Device (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x) has same id "
                           "as previous (%d - %d)!\n",
                           p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], it->TargetId, (int)target_id);
            if (it->TargetId == (uint16_t)target_id)
                return 1;
            continue;
        }
        if (!same3(it->PortId, port_id))
            continue;
        if (it->TargetId == (uint16_t)target_id)
            return 1;
        uint32_t r = FindTargetInTargetItemList(it->NodeName, it->PortName, it->PortId, it->TargetId, 0);
        if (it->Next == nullptr)
            return r;
    }
    return 0;
}

ZC_EXPORT uint32_t FindTargetInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                              uint32_t target_id, uint32_t by_port_name)
{
    if (g_headtargetitemlist == nullptr)
        return 0;
    PersistentDevice *holder = nullptr, *match = nullptr;
    for (PersistentDevice *d = g_GetDevicePersisListWWNList; d != nullptr; d = d->Next) {
        if (holder == nullptr && d->TargetId == (uint16_t)target_id)
            holder = d;
        if (match == nullptr && matches(d, wwnn, wwpn, port_id, by_port_name))
            match = d;
    }
    if (match == nullptr)
        return 0;
    uint16_t previous = match->TargetId;
    if (by_port_name != 0 && previous == (uint16_t)target_id)
        return 0;
    match->TargetId = (uint16_t)target_id;
    if (holder != nullptr) {
        holder->TargetId = previous;
        AddTargetItemToList(holder->NodeName, holder->PortName, holder->PortId, previous, 0);
    }
    return 1;
}

ZC_EXPORT uint32_t FindAndUpdateTargetInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn,
                                                       const uint8_t *port_id, uint32_t target_id)
{
    const TargetItem *holder = first_holder(target_id);
    if (holder == nullptr)
        return 0;
    return !same8(holder->NodeName, wwnn) && !same8(holder->PortName, wwpn) && !same3(holder->PortId, port_id) ? 1
                                                                                                               : 0;
}
