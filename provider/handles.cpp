// Handles of adapters, ports and targets, made from the library's adapter
// tree, and the resolver that finds an adapter or port handle again.
#include "prvdr.h"
#include "prvdr_list.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

bool isVirtual(const ZeltaDevice *d)
{
    return d->DeviceNodeProperty.PortInterfaceType == 3;
}

// A port's names, by which a handle is known to stand for it.
struct PortNames {
    uint8_t wwnn[8];
    uint8_t wwpn[8];

    explicit PortNames(const ZeltaDevice *d)
    {
        memcpy(wwnn, d->DeviceNodeProperty.WWNN, sizeof wwnn);
        memcpy(wwpn, d->DevicePortProperty.WWPN, sizeof wwpn);
    }
    bool operator==(const PortNames &o) const
    {
        return memcmp(wwnn, o.wwnn, sizeof wwnn) == 0 && memcmp(wwpn, o.wwpn, sizeof wwpn) == 0;
    }
};

// Handles that a sync gave to another port than the one they named before
// it, with that port's names: refused until a listing hands them out again
// (a client that read them before the sync would reach the other port).
std::mutex g_movedLock;
std::map<uint64_t, PortNames> g_moved;

void forgetMovedHandle(uint64_t handle)
{
    std::lock_guard<std::mutex> hold(g_movedLock);
    if (!g_moved.empty())
        g_moved.erase(handle);
}

// Whether the handle named another port than that one before a sync.
bool namedAnotherPort(uint64_t handle, const ZeltaDevice *d)
{
    std::lock_guard<std::mutex> hold(g_movedLock);
    const auto it = g_moved.find(handle);
    return it != g_moved.end() && !(it->second == PortNames(d));
}

struct PortMatch {
    AdapterEntry *adapter = nullptr;
    PhyPortEntry *port = nullptr;
    ProtocolEntry *protocol = nullptr;
};

// The Fibre Channel entry of a port handle in the tree: all 64 bits first;
// the low half alone only when exactly one port carries it, since two
// ports may share WWPN bytes 4-7. False when none (or more than one) does.
bool findPort(AdapterEntryList *list, uint64_t handle, PortMatch *out, bool log)
{
    PortMatch low;
    unsigned lowMatches = 0;
    for (AdapterEntry *a = list->pFirst; a != nullptr; a = a->pNext) {
        if (log)
            KRBN_FC_PRVDR_PrintAdapterEntry(a);
        if (a->pPhyPortList == nullptr)
            continue;
        for (PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext) {
            if (log)
                KRBN_FC_PRVDR_PrintPortEntry(p);
            if (p->pProtocolList == nullptr)
                continue;
            for (ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext) {
                if (log)
                    KRBN_FC_PRVDR_PrintProtocolEntry(e);
                if (!PrvdrIsFibreChannel(e))
                    continue;
                if (log)
                    KRBN_FC_PRVDR_PrintFCProtocolEntry(e);
                const uint64_t portHandle = PrvdrPortHandleOf(&e->ZeltaDevice);
                if (portHandle == handle) {
                    if (log)
                        LogWrite(KRBN_LOG_DEBUG,
                                 isVirtual(&e->ZeltaDevice) ? "%s() <%d>: Found Virtual PortHandle"
                                                            : "%s() <%d>: Found PortHandle",
                                 "KRBN_FC_PRVDR_GetFCDevDetailsFromHandle", __LINE__);
                    *out = PortMatch{a, p, e};
                    return true;
                }
                if (static_cast<uint32_t>(portHandle) == static_cast<uint32_t>(handle) && lowMatches++ == 0)
                    low = PortMatch{a, p, e};
            }
        }
    }
    if (lowMatches == 1) {
        if (log)
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Found PortHandle", "KRBN_FC_PRVDR_GetFCDevDetailsFromHandle",
                     __LINE__);
        *out = low;
        return true;
    }
    if (lowMatches > 1 && log)
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: PortHandle 0x%llx is ambiguous", "KRBN_FC_PRVDR_GetFCDevDetailsFromHandle",
                 __LINE__, static_cast<unsigned long long>(handle));
    return false;
}

} // namespace

bool PrvdrIsFibreChannel(const ProtocolEntry *p)
{
    return p->ProtocolType == ZELTA_PROTOCOL_FC || p->ProtocolType == ZELTA_PROTOCOL_FC_CNA;
}

bool PrvdrAdapterHandleOf(const AdapterEntry *adapter, uint64_t *handle)
{
    if (adapter == nullptr || adapter->pPhyPortList == nullptr)
        return false;
    const PhyPortEntry *port = adapter->pPhyPortList->pFirst;
    if (port == nullptr || port->pProtocolList == nullptr || port->pProtocolList->pFirst == nullptr)
        return false;
    KRBN_FC_PRVDR_GetAdapterHandle(handle, port, &port->pProtocolList->pFirst->ZeltaDevice);
    return true;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterHandle(uint64_t *handle, const PhyPortEntry *port,
                                                   const ZeltaDevice *device)
{
    if (handle == nullptr || port == nullptr || device == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    *handle = static_cast<uint64_t>(device->Instance) | static_cast<uint64_t>(port->BusNumber) << 32 |
              static_cast<uint64_t>(port->DeviceNumber) << 40;
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetVirtualPortHandle(uint32_t *handle, const uint8_t *wwpn, uint32_t length)
{
    if (handle == nullptr || wwpn == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    if (length == 8)
        *handle = static_cast<uint32_t>(wwpn[0]) << 24 | static_cast<uint32_t>(wwpn[1]) << 16 |
                  static_cast<uint32_t>(wwpn[6]) << 8 | wwpn[7];
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetHandle(uint32_t *handle, const uint8_t *portId, uint32_t addressType)
{
    if (handle == nullptr || portId == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    if (addressType == 3)
        *handle = static_cast<uint32_t>(portId[0]) << 16 | static_cast<uint32_t>(portId[1]) << 8 | portId[2];
    return 0;
}

uint64_t PrvdrPortHandleOf(const ZeltaDevice *device)
{
    if (device == nullptr)
        return 0;
    const uint8_t *w = device->DevicePortProperty.WWPN;
    uint32_t low = 0;
    if (isVirtual(device))
        KRBN_FC_PRVDR_GetVirtualPortHandle(&low, w, 8);
    else
        low = static_cast<uint32_t>(w[4]) | static_cast<uint32_t>(w[5]) << 8 | static_cast<uint32_t>(w[6]) << 16 |
              static_cast<uint32_t>(w[7]) << 24;
    return static_cast<uint64_t>(device->DeviceHandle) << 32 | low;
}

uint64_t KRBN_FC_PRVDR_GetPortHandle(const ZeltaDevice *device)
{
    const uint64_t handle = PrvdrPortHandleOf(device);
    if (device != nullptr)
        forgetMovedHandle(handle);
    return handle;
}

void KRBN_FC_PRVDR_PrintAdapterEntry(const AdapterEntry *a)
{
    if (a != nullptr)
        LogWrite(KRBN_LOG_DEBUG, "AdapterType = 0x%x, VendorID = 0x%04x, SubVendorID = 0x%04x, PciBusNumber = %u",
                 a->AdapterType, a->VendorID, a->SubVendorID, a->PciBusNumber);
}

void KRBN_FC_PRVDR_PrintPortEntry(const PhyPortEntry *p)
{
    if (p != nullptr)
        LogWrite(KRBN_LOG_DEBUG, "PortNumber = %u, BusNumber = %u, DeviceNumber = %u", p->PortNumber, p->BusNumber,
                 p->DeviceNumber);
}

void KRBN_FC_PRVDR_PrintProtocolEntry(const ProtocolEntry *p)
{
    if (p != nullptr)
        LogWrite(KRBN_LOG_DEBUG, "DeviceNumber = %u, BusNumber = %u, FunctionNumber = %u, ProtocolType = %u",
                 p->DeviceNumber, p->BusNumber, p->FunctionNumber, p->ProtocolType);
}

void KRBN_FC_PRVDR_PrintFCProtocolEntry(const ProtocolEntry *p)
{
    if (p == nullptr)
        return;
    const uint8_t *w = p->ZeltaDevice.DevicePortProperty.WWPN;
    LogWrite(KRBN_LOG_DEBUG,
             "DeviceHandle = %u, Instance = %u, InterfaceType = %u, WWPN = %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
             p->ZeltaDevice.DeviceHandle, p->ZeltaDevice.Instance, p->ZeltaDevice.DeviceNodeProperty.PortInterfaceType,
             w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

namespace {

// An entry the last sync kept without a device of the driver (the high half
// of its handle 0): nothing can be asked of the driver through it.
bool withoutDevice(const ProtocolEntry *e)
{
    return e->ZeltaDevice.DeviceHandle == 0;
}

// The adapter's first Fibre Channel entry with a device; *kept when the
// adapter has entries but the last sync kept them all without one.
bool findAdapter(AdapterEntryList *list, uint64_t handle, PortMatch *out, bool *kept)
{
    for (AdapterEntry *a = list->pFirst; a != nullptr; a = a->pNext) {
        KRBN_FC_PRVDR_PrintAdapterEntry(a);
        uint64_t adapterHandle = 0;
        if (a->pPhyPortList == nullptr || !PrvdrAdapterHandleOf(a, &adapterHandle) || adapterHandle != handle)
            continue;
        for (PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext)
            for (ProtocolEntry *e = p->pProtocolList ? p->pProtocolList->pFirst : nullptr; e != nullptr;
                 e = e->pNext) {
                if (!PrvdrIsFibreChannel(e))
                    continue;
                if (withoutDevice(e)) {
                    *kept = true;
                    continue;
                }
                LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Found AdapterHandle", "KRBN_FC_PRVDR_GetFCDevDetailsFromHandle",
                         __LINE__);
                *out = PortMatch{a, p, e};
                return true;
            }
    }
    return false;
}

} // namespace

// Every route that names a port or an adapter comes through here: a handle
// that stood for another port before the last sync, and a port the driver
// did not answer for at it, are refused before anything is asked of it.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(uint64_t handle, AdapterEntry **adapterOut,
                                                            PhyPortEntry **portOut, ProtocolEntry **protocolOut,
                                                            bool adapterMode, AdapterEntryList **root)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *list = ZELTA_GetAdapterList();
    if (list == nullptr || list->pFirst == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_NO_HBA;
    }
    if (root != nullptr)
        *root = list;

    PortMatch m;
    bool kept = false;
    const bool found = adapterMode ? findAdapter(list, handle, &m, &kept) : findPort(list, handle, &m, true);
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!found)
        st = kept ? KRBN_FC_PRVDR_FAILURE : KRBN_FC_PRVDR_NO_HBA;
    else if (!adapterMode && namedAnotherPort(handle, &m.protocol->ZeltaDevice))
        st = KRBN_FC_PRVDR_NO_HBA;
    else if (!adapterMode && withoutDevice(m.protocol))
        st = KRBN_FC_PRVDR_FAILURE;
    if (st == KRBN_FC_PRVDR_NO_HBA && found)
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: PortHandle 0x%llx named another port before the last sync", __func__,
                 __LINE__, static_cast<unsigned long long>(handle));
    else if (st == KRBN_FC_PRVDR_FAILURE)
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: the driver did not answer for the port of 0x%llx at the last sync",
                 __func__, __LINE__, static_cast<unsigned long long>(handle));
    if (st == 0) {
        if (adapterOut != nullptr)
            *adapterOut = m.adapter;
        if (portOut != nullptr)
            *portOut = m.port;
        if (protocolOut != nullptr)
            *protocolOut = m.protocol;
    }
    PRVDR_EXIT();
    return st;
}

void PrvdrNoteMovedHandles(const std::function<void()> &rebuild)
{
    // What each handle named before the rebuild.
    std::map<uint64_t, PortNames> before;
    AdapterEntryList *list = ZELTA_GetAdapterList();
    if (list != nullptr)
        prvdr_list::forEachFcEntry(list, [&](ProtocolEntry *e) {
            before.emplace(PrvdrPortHandleOf(&e->ZeltaDevice), PortNames(&e->ZeltaDevice));
            return true;
        });
    rebuild();
    list = ZELTA_GetAdapterList();
    if (list == nullptr)
        return;
    std::lock_guard<std::mutex> hold(g_movedLock);
    for (const auto &[handle, names] : before) {
        PortMatch m;
        if (findPort(list, handle, &m, false) && !(PortNames(&m.protocol->ZeltaDevice) == names))
            g_moved.emplace(handle, names); // an earlier sync's names stay: those are what a client may hold
    }
}

void PrvdrForgetMovedHandles()
{
    std::lock_guard<std::mutex> hold(g_movedLock);
    g_moved.clear();
}

bool PrvdrResolvePort(const char *func, uint64_t portHandle, ProtocolEntry **protocol, KRBN_FC_PRVDR_STATUS *answer)
{
    *protocol = nullptr;
    *answer = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, protocol, false);
    if (*answer != 0)
        return false;
    if (*protocol == nullptr) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: pProtocol is NULL", func, __LINE__);
        return false;
    }
    return true;
}

ZeltaTarget *PrvdrFindTarget(ProtocolEntry *start, uint32_t targetHandle, ProtocolEntry **entry, uint16_t *position)
{
    constexpr uint16_t kRoleValidTarget = 0x2;
    for (ProtocolEntry *e = start; e != nullptr; e = e->pNext) {
        if (!PrvdrIsFibreChannel(e))
            continue;
        uint16_t n = 0;
        for (ZeltaTarget *t = e->ZeltaDevice.TargetList.pFirst; t != nullptr; t = t->pNext, n++) {
            if ((t->TargetAgentFlags & kRoleValidTarget) == 0)
                continue;
            uint32_t handle = 0;
            KRBN_FC_PRVDR_GetTargetHandle(&handle, t->DiscTargetProperty.PortId, 3);
            if (handle == targetHandle) {
                *entry = e;
                *position = n;
                return t;
            }
        }
    }
    return nullptr;
}
