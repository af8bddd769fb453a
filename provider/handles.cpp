// Handles of adapters, ports and targets, made from the library's adapter
// tree, the values handed out for them, and the resolver that finds the
// device a value names again.
#include "prvdr.h"
#include "prvdr_list.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

bool isVirtual(const ZeltaDevice *d)
{
    return d->DeviceNodeProperty.PortInterfaceType == 3;
}

// What each handle value handed out names, for the library's session: a
// port by its names, an adapter by its serial number (or its first port's
// names), a target by its WWPN on the port it was listed for. A value a
// listing would hand out for a device while it names another is handed out
// as one the handle formats never make: bit 62 of a port or adapter handle,
// bits 24-31 of a target handle.
constexpr uint64_t kOwnValue = uint64_t{1} << 62;

std::string portKey(const ZeltaDevice *d)
{
    std::string key(reinterpret_cast<const char *>(d->DevicePortProperty.WWPN), 8);
    key.append(reinterpret_cast<const char *>(d->DeviceNodeProperty.WWNN), 8);
    return key;
}

std::string portKey(const PrvdrPortNames &names)
{
    std::string key(reinterpret_cast<const char *>(names.wwpn), 8);
    key.append(reinterpret_cast<const char *>(names.wwnn), 8);
    return key;
}

// False when the adapter has neither a serial number nor a first port to
// take its names from.
bool adapterKey(const AdapterEntry *a, std::string *key)
{
    const size_t serial = strnlen(a->SerialNumber, sizeof a->SerialNumber);
    if (serial != 0) {
        *key = "S" + std::string(a->SerialNumber, serial);
        return true;
    }
    const PhyPortEntry *port = a->pPhyPortList != nullptr ? a->pPhyPortList->pFirst : nullptr;
    if (port == nullptr || port->pProtocolList == nullptr || port->pProtocolList->pFirst == nullptr)
        return false;
    *key = "P" + portKey(&port->pProtocolList->pFirst->ZeltaDevice);
    return true;
}

std::string targetKey(const std::string &port, const ZeltaTarget *t)
{
    return port + std::string(reinterpret_cast<const char *>(t->DiscTargetProperty.WWPN), 8);
}

class HandedOut {
public:
    static HandedOut &instance()
    {
        static HandedOut handles;
        return handles;
    }

    uint64_t port(uint64_t usual, const std::string &key)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return handOut(m_ports, m_portOwn, usual, key, [&] {
            return kOwnValue | (m_nextPort++ & 0x3FFFFFFFu) << 32 | (usual & 0xFFFFFFFFu);
        });
    }
    uint64_t adapter(uint64_t usual, const std::string &key)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return handOut(m_adapters, m_adapterOwn, usual, key, [&] {
            return kOwnValue | (m_nextAdapter++ & 0x3FFFu) << 48 | (usual & 0xFFFFFFFFFFFFull);
        });
    }
    // 0 when the 255 values of the target's address on its port are spent.
    uint32_t target(uint32_t usual, const std::string &port, const std::string &key)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::map<uint64_t, std::string> &values = m_targets[port];
        return static_cast<uint32_t>(handOut(values, m_targetOwn, usual, key, [&]() -> uint64_t {
            for (uint64_t n = 1; n < 256; n++) {
                const uint64_t value = n << 24 | (usual & 0xFFFFFFu);
                if (values.count(value) == 0)
                    return value;
            }
            return 0;
        }));
    }

    // What the value was handed out for, if it was.
    bool portOf(uint64_t value, std::string *key) const { return find(m_ports, value, key); }
    bool adapterOf(uint64_t value, std::string *key) const { return find(m_adapters, value, key); }
    bool targetOf(const std::string &port, uint32_t value, std::string *key) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_targets.find(port);
        if (it == m_targets.end())
            return false;
        const auto v = it->second.find(value);
        if (v == it->second.end())
            return false;
        *key = v->second;
        return true;
    }

    void forget()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ports.clear();
        m_portOwn.clear();
        m_adapters.clear();
        m_adapterOwn.clear();
        m_targets.clear();
        m_targetOwn.clear();
    }

private:
    // The usual value unless it was handed out for another device; then the
    // device's own value, made at its first need.
    template <typename Make>
    static uint64_t handOut(std::map<uint64_t, std::string> &values, std::map<std::string, uint64_t> &own,
                            uint64_t usual, const std::string &key, Make make)
    {
        const auto it = values.find(usual);
        if (it == values.end()) {
            values.emplace(usual, key);
            return usual;
        }
        if (it->second == key)
            return usual;
        const auto mine = own.find(key);
        if (mine != own.end())
            return mine->second;
        const uint64_t value = make();
        if (value == 0) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: no handle value left for a device", __func__, __LINE__);
            return 0;
        }
        own.emplace(key, value);
        values.emplace(value, key);
        return value;
    }
    bool find(const std::map<uint64_t, std::string> &values, uint64_t value, std::string *key) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = values.find(value);
        if (it == values.end())
            return false;
        *key = it->second;
        return true;
    }

    mutable std::mutex m_lock;
    std::map<uint64_t, std::string> m_ports, m_adapters;
    std::map<std::string, uint64_t> m_portOwn, m_adapterOwn, m_targetOwn;
    // By the port the targets were listed for.
    std::map<std::string, std::map<uint64_t, std::string>> m_targets;
    uint64_t m_nextPort = 1, m_nextAdapter = 1;
};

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
    if (device == nullptr)
        return 0;
    return HandedOut::instance().port(PrvdrPortHandleOf(device), portKey(device));
}

bool PrvdrHandOutAdapterHandle(const AdapterEntry *adapter, uint64_t *handle)
{
    std::string key;
    if (!PrvdrAdapterHandleOf(adapter, handle) || !adapterKey(adapter, &key))
        return false;
    *handle = HandedOut::instance().adapter(*handle, key);
    return true;
}

uint32_t PrvdrHandOutTargetHandle(const ZeltaDevice *port, const ZeltaTarget *target)
{
    uint32_t usual = 0;
    KRBN_FC_PRVDR_GetTargetHandle(&usual, target->DiscTargetProperty.PortId, 3);
    const std::string key = portKey(port);
    return HandedOut::instance().target(usual, key, targetKey(key, target));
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
bool firstEntryOf(AdapterEntry *a, PortMatch *out, bool *kept)
{
    for (PhyPortEntry *p = a->pPhyPortList != nullptr ? a->pPhyPortList->pFirst : nullptr; p != nullptr;
         p = p->pNext)
        for (ProtocolEntry *e = p->pProtocolList ? p->pProtocolList->pFirst : nullptr; e != nullptr; e = e->pNext) {
            if (!PrvdrIsFibreChannel(e))
                continue;
            if (withoutDevice(e)) {
                *kept = true;
                continue;
            }
            *out = PortMatch{a, p, e};
            return true;
        }
    return false;
}

// The adapter a handle names: the one it was handed out for, else the one
// adapter whose handle it is (none when two are).
AdapterEntry *adapterNamed(AdapterEntryList *list, uint64_t handle, bool log)
{
    std::string owner;
    const bool handedOut = HandedOut::instance().adapterOf(handle, &owner);
    AdapterEntry *found = nullptr;
    unsigned matches = 0;
    for (AdapterEntry *a = list->pFirst; a != nullptr; a = a->pNext) {
        if (log)
            KRBN_FC_PRVDR_PrintAdapterEntry(a);
        std::string key;
        uint64_t adapterHandle = 0;
        const bool match = handedOut ? adapterKey(a, &key) && key == owner
                                     : PrvdrAdapterHandleOf(a, &adapterHandle) && adapterHandle == handle;
        if (match && matches++ == 0)
            found = a;
    }
    if (matches > 1) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: AdapterHandle 0x%llx is ambiguous",
                 "KRBN_FC_PRVDR_GetFCDevDetailsFromHandle", __LINE__, static_cast<unsigned long long>(handle));
        return nullptr;
    }
    return found;
}

bool findAdapter(AdapterEntryList *list, uint64_t handle, PortMatch *out, bool *kept)
{
    AdapterEntry *a = adapterNamed(list, handle, true);
    if (a == nullptr || !firstEntryOf(a, out, kept))
        return false;
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Found AdapterHandle", "KRBN_FC_PRVDR_GetFCDevDetailsFromHandle", __LINE__);
    return true;
}

// The entry with the port's names and where it is in the tree.
bool findPortByNames(AdapterEntryList *list, const std::string &key, PortMatch *out)
{
    for (AdapterEntry *a = list->pFirst; a != nullptr; a = a->pNext)
        for (PhyPortEntry *p = a->pPhyPortList != nullptr ? a->pPhyPortList->pFirst : nullptr; p != nullptr;
             p = p->pNext)
            for (ProtocolEntry *e = p->pProtocolList != nullptr ? p->pProtocolList->pFirst : nullptr; e != nullptr;
                 e = e->pNext)
                if (PrvdrIsFibreChannel(e) && portKey(&e->ZeltaDevice) == key) {
                    *out = PortMatch{a, p, e};
                    return true;
                }
    return false;
}

} // namespace

// Every route that names a port or an adapter comes through here: a value
// handed out names the device it was handed out for, wherever a sync put
// it; another value names the one device whose handle it is. A port the
// driver did not answer for at the last sync is refused before anything is
// asked of it.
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
    bool found = false;
    std::string owner;
    if (adapterMode) {
        found = findAdapter(list, handle, &m, &kept);
    } else if (HandedOut::instance().portOf(handle, &owner)) {
        found = findPortByNames(list, owner, &m);
        if (!found)
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: the port of PortHandle 0x%llx is gone", __func__, __LINE__,
                     static_cast<unsigned long long>(handle));
    } else {
        found = findPort(list, handle, &m, true);
    }
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!found)
        st = kept ? KRBN_FC_PRVDR_FAILURE : KRBN_FC_PRVDR_NO_HBA;
    else if (!adapterMode && withoutDevice(m.protocol))
        st = KRBN_FC_PRVDR_FAILURE;
    if (st == KRBN_FC_PRVDR_FAILURE)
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

AdapterEntry *PrvdrAdapterNamed(uint64_t adapterHandle)
{
    AdapterEntryList *list = ZELTA_GetAdapterList();
    return list != nullptr ? adapterNamed(list, adapterHandle, false) : nullptr;
}

KRBN_FC_PRVDR_STATUS PrvdrPortOfNames(const char *func, const PrvdrPortNames &names, ProtocolEntry **protocol)
{
    *protocol = nullptr;
    AdapterEntryList *list = ZELTA_GetAdapterList();
    PortMatch m;
    if (list == nullptr || !findPortByNames(list, portKey(names), &m)) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: the port is gone: no port has its names", func, __LINE__);
        return KRBN_FC_PRVDR_NO_HBA;
    }
    if (withoutDevice(m.protocol)) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: the driver did not answer for the port at the last sync", func,
                 __LINE__);
        return KRBN_FC_PRVDR_FAILURE;
    }
    *protocol = m.protocol;
    return 0;
}

void PrvdrForgetHandedOutHandles()
{
    HandedOut::instance().forget();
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

ZeltaTarget *PrvdrFindTarget(ProtocolEntry *start, uint32_t targetHandle, ProtocolEntry **entry, uint16_t *position,
                             bool startOnly, bool validOnly)
{
    constexpr uint16_t kRoleValidTarget = 0x2;
    if (start == nullptr)
        return nullptr;
    // Handed out for a target of the start's port: that target by its WWPN.
    const std::string port = portKey(&start->ZeltaDevice);
    std::string owner;
    const bool handedOut = HandedOut::instance().targetOf(port, targetHandle, &owner);
    for (ProtocolEntry *e = start; e != nullptr; e = startOnly ? nullptr : e->pNext) {
        if (!PrvdrIsFibreChannel(e))
            continue;
        uint16_t n = 0;
        for (ZeltaTarget *t = e->ZeltaDevice.TargetList.pFirst; t != nullptr; t = t->pNext, n++) {
            if (validOnly && (t->TargetAgentFlags & kRoleValidTarget) == 0)
                continue;
            uint32_t handle = 0;
            KRBN_FC_PRVDR_GetTargetHandle(&handle, t->DiscTargetProperty.PortId, 3);
            if (handedOut ? targetKey(port, t) == owner : handle == targetHandle) {
                *entry = e;
                *position = n;
                return t;
            }
        }
    }
    return nullptr;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckPhyPortHandle(uint64_t portHandle)
{
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *e = nullptr;
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, &e, false);
    if (st == 0 && (e == nullptr || isVirtual(&e->ZeltaDevice)))
        st = KRBN_FC_PRVDR_NO_HBA;
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckAdapterHandle(uint64_t adapterHandle)
{
    return KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(adapterHandle, nullptr, nullptr, nullptr, true);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckTargetHandle(uint64_t portHandle, uint32_t targetHandle)
{
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *e = nullptr;
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, &e, false);
    if (st != 0 || e == nullptr)
        return st != 0 ? st : KRBN_FC_PRVDR_STATUS{KRBN_FC_PRVDR_NO_HBA};
    ProtocolEntry *entry = nullptr;
    uint16_t position = 0;
    return PrvdrFindTarget(e, targetHandle, &entry, &position, true) != nullptr
               ? KRBN_FC_PRVDR_STATUS{0}
               : KRBN_FC_PRVDR_STATUS{KRBN_FC_PRVDR_TARGET_NOT_FOUND};
}

bool KRBN_FC_PRVDR_SamePort(uint64_t portHandle, uint64_t otherHandle)
{
    if (portHandle == otherHandle)
        return true;
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *port = nullptr, *other = nullptr;
    return KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, &port, false) == 0 &&
           KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(otherHandle, nullptr, nullptr, &other, false) == 0 &&
           port != nullptr && port == other;
}
