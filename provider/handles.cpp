// Handles of adapters, ports and targets, made from the library's adapter
// tree, and the resolver that finds an adapter or port handle again.
#include "prvdr.h"

namespace {

bool isVirtual(const ZeltaDevice *d)
{
    return d->DeviceNodeProperty.PortInterfaceType == 3;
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

uint64_t KRBN_FC_PRVDR_GetPortHandle(const ZeltaDevice *device)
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

    // In port mode the whole handle decides; the low half alone only when
    // exactly one port carries it, since two ports may share WWPN bytes 4-7.
    AdapterEntry *lowAdapter = nullptr;
    PhyPortEntry *lowPort = nullptr;
    ProtocolEntry *lowProtocol = nullptr;
    unsigned lowMatches = 0;

    for (AdapterEntry *a = list->pFirst; a != nullptr; a = a->pNext) {
        KRBN_FC_PRVDR_PrintAdapterEntry(a);
        if (a->pPhyPortList == nullptr)
            continue;
        uint64_t adapterHandle = 0;
        const bool hasHandle = PrvdrAdapterHandleOf(a, &adapterHandle);
        for (PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext) {
            KRBN_FC_PRVDR_PrintPortEntry(p);
            if (p->pProtocolList == nullptr)
                continue;
            for (ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext) {
                KRBN_FC_PRVDR_PrintProtocolEntry(e);
                if (!PrvdrIsFibreChannel(e))
                    continue;
                bool found = false;
                if (adapterMode) {
                    found = hasHandle && adapterHandle == handle;
                    if (found)
                        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Found AdapterHandle", __func__, __LINE__);
                } else {
                    KRBN_FC_PRVDR_PrintFCProtocolEntry(e);
                    const uint64_t portHandle = KRBN_FC_PRVDR_GetPortHandle(&e->ZeltaDevice);
                    found = portHandle == handle;
                    if (!found && static_cast<uint32_t>(portHandle) == static_cast<uint32_t>(handle)) {
                        if (lowMatches++ == 0) {
                            lowAdapter = a;
                            lowPort = p;
                            lowProtocol = e;
                        }
                    }
                    if (found)
                        LogWrite(KRBN_LOG_DEBUG,
                                 isVirtual(&e->ZeltaDevice) ? "%s() <%d>: Found Virtual PortHandle"
                                                            : "%s() <%d>: Found PortHandle",
                                 __func__, __LINE__);
                }
                if (found) {
                    if (adapterOut != nullptr)
                        *adapterOut = a;
                    if (portOut != nullptr)
                        *portOut = p;
                    if (protocolOut != nullptr)
                        *protocolOut = e;
                    PRVDR_EXIT();
                    return 0;
                }
            }
        }
    }
    if (lowMatches == 1) {
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Found PortHandle", __func__, __LINE__);
        if (adapterOut != nullptr)
            *adapterOut = lowAdapter;
        if (portOut != nullptr)
            *portOut = lowPort;
        if (protocolOut != nullptr)
            *protocolOut = lowProtocol;
        PRVDR_EXIT();
        return 0;
    }
    if (lowMatches > 1)
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: PortHandle 0x%llx is ambiguous", __func__, __LINE__,
                 static_cast<unsigned long long>(handle));
    PRVDR_EXIT();
    return KRBN_FC_PRVDR_NO_HBA;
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
