// The per-target setting list: values (link rates, beacon requests) that a
// command applies to named remote ports.
#include <string.h>

#include "inventory.h"

BeaconTargetEntry *g_BeaconTargetList = nullptr;

namespace {

#define WWN_FMT "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define WWN_ARGS(w) (w)[0], (w)[1], (w)[2], (w)[3], (w)[4], (w)[5], (w)[6], (w)[7]

void take_value(BeaconTargetEntry *e, const char *text)
{
    core_copy(e->ValueText, sizeof(e->ValueText), text != nullptr ? text : "");
    e->Value = hexToDec(e->ValueText);
}

BeaconTargetEntry *first_with(const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return nullptr;
    for (BeaconTargetEntry *e = g_BeaconTargetList; e != nullptr; e = e->Next)
        if (memcmp(e->TargetWWPN, wwpn, 8) == 0)
            return e;
    return nullptr;
}

} // namespace

ZC_EXPORT uint32_t AddTargetToBeaconTargetList(const CoreDevice *port, const uint8_t *key, const char *value,
                                               uint32_t number, uint32_t by_port_id)
{
    BeaconTargetEntry *e = static_cast<BeaconTargetEntry *>(CoreZMalloc(sizeof(BeaconTargetEntry)));
    if (e == nullptr)
        return 115;
    e->EntryNumber = (uint16_t)number;
    if (port != nullptr) {
        memcpy(e->AdapterWWPN, port->DevicePortProperty.WWPN, 8);
        memcpy(e->AdapterWWNN, port->DeviceNodeProperty.WWNN, 8);
        memcpy(e->AdapterPortId, port->DevicePortProperty.PortId, 3);
    }
    if (key != nullptr) {
        if (by_port_id != 0)
            memcpy(e->TargetPortId, key, 3);
        else
            memcpy(e->TargetWWPN, key, 8);
    }
    take_value(e, value);
    e->ByPortId = by_port_id;
    BeaconTargetEntry **tail = &g_BeaconTargetList;
    while (*tail != nullptr)
        tail = &(*tail)->Next;
    *tail = e;
    WEXOLogMessage(CORE_MSG_DEBUG, "AddTargetToBeaconTargetList: Added entry %d: HBA WWPN " WWN_FMT " TargetWWPN " WWN_FMT
                                   " %s 0x%x",
                   e->EntryNumber, WWN_ARGS(e->AdapterWWPN), WWN_ARGS(e->TargetWWPN), e->ValueText, e->Value);
    return 0;
}

ZC_EXPORT BeaconTargetEntry *FindTargetInBeaconList(const CoreDevice *, const uint8_t *wwpn)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "FindTargetInBeaconList: enter...");
    BeaconTargetEntry *e = first_with(wwpn);
    if (e != nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "FindTargetInBeaconList: Matched " WWN_FMT " iiDMA=%d (0x%x)",
                       WWN_ARGS(e->TargetWWPN), e->Value, e->Value);
    return e;
}

ZC_EXPORT BeaconTargetEntry *FindDeviceInFlashDeviceBeaconList(const uint8_t *wwpn)
{
    if (wwpn != nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "FindDeviceInFlashDeviceBeaconList: search " WWN_FMT, WWN_ARGS(wwpn));
    BeaconTargetEntry *e = first_with(wwpn);
    if (e != nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "FindDeviceInFlashDeviceBeaconList: value=0x%x", e->Value);
    return e;
}

ZC_EXPORT void UpdateEntryInBeaconTargetList(const CoreDevice *port, const uint8_t *wwpn, const char *value)
{
    if (wwpn == nullptr)
        return;
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateEntryInBeaconTargetList: search " WWN_FMT, WWN_ARGS(wwpn));
    for (BeaconTargetEntry *e = g_BeaconTargetList; e != nullptr; e = e->Next) {
        if (memcmp(e->TargetWWPN, wwpn, 8) != 0)
            continue;
        if (port != nullptr && (memcmp(e->AdapterWWNN, port->DeviceNodeProperty.WWNN, 8) != 0 ||
                                memcmp(e->AdapterWWPN, port->DevicePortProperty.WWPN, 8) != 0 ||
                                memcmp(e->AdapterPortId, port->DevicePortProperty.PortId, 3) != 0))
            continue;
        take_value(e, value);
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateEntryInBeaconTargetList: updated entry %d: %s", e->EntryNumber,
                       e->ValueText);
        return;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateEntryInBeaconTargetList: no entry");
}

ZC_EXPORT void DeleteBeaconEntryInBeaconTargetList(const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return;
    WEXOLogMessage(CORE_MSG_DEBUG, "DeleteBeaconEntryInBeaconTargetList: " WWN_FMT, WWN_ARGS(wwpn));
    for (BeaconTargetEntry **p = &g_BeaconTargetList; *p != nullptr; p = &(*p)->Next) {
        if (memcmp((*p)->TargetWWPN, wwpn, 8) == 0) {
            BeaconTargetEntry *gone = *p;
            *p = gone->Next;
            CoreFree(gone);
            WEXOLogMessage(CORE_MSG_DEBUG, "DeleteBeaconEntryInBeaconTargetList: found and deleted");
            return;
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "DeleteBeaconEntryInBeaconTargetList: not found");
}

ZC_EXPORT uint32_t CountTargetInBeaconList(void)
{
    uint32_t n = 0;
    for (const BeaconTargetEntry *e = g_BeaconTargetList; e != nullptr; e = e->Next)
        n++;
    return n;
}

ZC_EXPORT void FreeBeaconTargetList(void)
{
    BeaconTargetEntry *e = g_BeaconTargetList;
    while (e != nullptr) {
        BeaconTargetEntry *next = e->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "FreeBeaconTargetList: Freeing entry %d...", e->EntryNumber);
        CoreFree(e);
        e = next;
    }
    g_BeaconTargetList = nullptr;
}
