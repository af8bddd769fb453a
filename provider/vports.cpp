// NPIV virtual ports of a physical port: the available count, creation,
// and deletion after checking that the virtual port belongs to the port.
#include "prvdr.h"

#include <cstring>

namespace {

bool isVirtual(const ZeltaDevice *d)
{
    return d->DeviceNodeProperty.PortInterfaceType == 3;
}

// The physical port's own protocol entry: the resolved record itself, or a
// physical entry carrying its port name.
bool isPhysicalPort(const ProtocolEntry *e, const ZeltaDevice *physical)
{
    if (&e->ZeltaDevice == physical)
        return true;
    return !isVirtual(&e->ZeltaDevice) &&
           KRBN_FC_PRVDR_CompareWWN(e->ZeltaDevice.DevicePortProperty.WWPN, physical->DevicePortProperty.WWPN);
}

} // namespace

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_FindVirtualPortOnGivenPhysicalPort(const ZeltaDevice *physical, const char *wwpn,
                                                                     const AdapterEntryList *tree)
{
    PRVDR_ENTER();
    uint8_t wanted[32] = {};
    KRBN_FC_PRVDR_STATUS st =
        KRBN_FC_PRVDR_ValidateWWPN(wwpn, wwpn != nullptr ? static_cast<uint32_t>(strnlen(wwpn, 64)) : 0, wanted);
    if (st != 0) {
        PRVDR_EXIT();
        return st;
    }
    if (tree == nullptr || physical == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_FAILURE;
    }
    // The virtual port belongs to the physical port when both sit in one
    // port entry of the tree; bus and function numbers repeat across
    // adapters and are no proof of ownership.
    for (const AdapterEntry *a = tree->pFirst; a != nullptr; a = a->pNext) {
        if (a->pPhyPortList == nullptr)
            continue;
        for (const PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext) {
            if (p->pProtocolList == nullptr)
                continue;
            bool owner = false, holdsVirtual = false;
            for (const ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext) {
                if (!PrvdrIsFibreChannel(e))
                    continue;
                const ZeltaDevice *d = &e->ZeltaDevice;
                if (isVirtual(d) && KRBN_FC_PRVDR_CompareWWN(d->DevicePortProperty.WWPN, wanted))
                    holdsVirtual = true;
                else if (isPhysicalPort(e, physical))
                    owner = true;
            }
            if (owner && holdsVirtual) {
                LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Virtual port %s found on the physical port", __func__, __LINE__,
                         wwpn);
                PRVDR_EXIT();
                return 0;
            }
        }
    }
    LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Virtual port %s not found on the physical port", __func__, __LINE__, wwpn);
    PRVDR_EXIT();
    return KRBN_FC_PRVDR_FAILURE;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetNoOfAvailableVPorts(uint32_t, uint32_t portHandle, uint32_t *count)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *protocol = nullptr;
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, &protocol, false);
    if (st == 0)
        st = ZELTA_GetNumberofVirtualPortsSupported(&protocol->ZeltaDevice, count);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CreateVPort(uint32_t, uint32_t portHandle, uint32_t count)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *protocol = nullptr;
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, &protocol, false);
    if (st == 0) {
        // The library's count is signed; more than it can hold asks for all.
        const int32_t n = count > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(count);
        st = ZELTA_CreateVirtualPort(&protocol->ZeltaDevice, n);
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DeleteVPort(uint32_t, uint32_t portHandle, const char *wwpn)
{
    PRVDR_ENTER();
    // One hold over resolution, check and deletion: the tree the check
    // reads is the one the resolution walked.
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *protocol = nullptr;
    AdapterEntryList *root = nullptr;
    KRBN_FC_PRVDR_STATUS st =
        KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, &protocol, false, &root);
    if (st != 0) {
        PRVDR_EXIT();
        return st;
    }
    if (KRBN_FC_PRVDR_FindVirtualPortOnGivenPhysicalPort(&protocol->ZeltaDevice, wwpn, root) != 0) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Virtual port of provided WWPN not found associated with provided Physical Port",
                 __func__, __LINE__);
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_VPORT_NOT_ON_PORT;
    }
    st = ZELTA_DeleteVirtualPort(&protocol->ZeltaDevice, wwpn);
    PRVDR_EXIT();
    return st;
}
