// Identity lists (the handles of a host's adapters, an adapter's ports, a
// port's targets and a target's LUNs) and the membership checks over them.
#include "prvdr.h"
#include "prvdr_list.h"

#include <cstring>

using namespace prvdr_list;

namespace {

constexpr uint32_t kTargetNvme = 0x800;
constexpr uint16_t kRoleValidTarget = 0x2;

// The target a target handle names behind the port of that handle.
const ZeltaTarget *findTarget(uint64_t portHandle, uint32_t targetHandle)
{
    ProtocolEntry *port = nullptr;
    if (KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, &port, false) != 0 || port == nullptr)
        return nullptr;
    ProtocolEntry *entry = nullptr;
    uint16_t position = 0;
    return PrvdrFindTarget(port, targetHandle, &entry, &position, true, false);
}

} // namespace

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterListOnHost(uint32_t, TSSR_ZELTA_ADAPTER **listOut, uint32_t *countOut)
{
    PRVDR_ENTER();
    if (listOut == nullptr || countOut == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    *listOut = nullptr;
    *countOut = 0;
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    if (root == nullptr) {
        PRVDR_EXIT();
        return 0;
    }
    TSSR_ZELTA_ADAPTER *head = nullptr, *tail = nullptr;
    uint32_t count = 0;
    for (AdapterEntry *a = root->pFirst; a != nullptr; a = a->pNext) {
        uint64_t handle = 0;
        // An adapter without a first port has no handle to list.
        if (!PrvdrHandOutAdapterHandle(a, &handle))
            continue;
        TSSR_ZELTA_ADAPTER *node = newNode<TSSR_ZELTA_ADAPTER>();
        if (node == nullptr) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Memory allocation failed !!", __func__, __LINE__);
            freeNodes(head);
            return KRBN_FC_PRVDR_NO_MEMORY;
        }
        append(head, tail, node);
        node->AdapterHandle = handle;
        count++;
    }
    *listOut = head;
    *countOut = count;
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortListOnAdapter(uint32_t, uint64_t adapterHandle, TSSR_ZELTA_PHYPORT **listOut,
                                                        uint32_t *countOut)
{
    PRVDR_ENTER();
    if (listOut == nullptr || countOut == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    *listOut = nullptr;
    *countOut = 0;
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    if (root == nullptr) {
        PRVDR_EXIT();
        return 0;
    }
    AdapterEntry *adapter = PrvdrAdapterNamed(adapterHandle);
    if (adapter == nullptr || adapter->pPhyPortList == nullptr) {
        PRVDR_EXIT();
        return 0;
    }
    TSSR_ZELTA_PHYPORT *head = nullptr, *tail = nullptr;
    uint32_t count = 0;
    for (PhyPortEntry *p = adapter->pPhyPortList->pFirst; p != nullptr; p = p->pNext) {
        if (p->pProtocolList == nullptr)
            continue;
        for (ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext) {
            if (!PrvdrIsFibreChannel(e) || e->ZeltaDevice.DeviceNodeProperty.PortInterfaceType == 3)
                continue;
            TSSR_ZELTA_PHYPORT *node = newNode<TSSR_ZELTA_PHYPORT>();
            if (node == nullptr) {
                LogWrite(KRBN_LOG_ERROR, "%s() <%d>: TSSR_ZELTA_PHYPORT  - Memory Allocation failed", __func__,
                         __LINE__);
                freeNodes(head);
                return KRBN_FC_PRVDR_NO_MEMORY;
            }
            append(head, tail, node);
            node->PhyPortHandle = KRBN_FC_PRVDR_GetPortHandle(&e->ZeltaDevice);
            node->PhyPortNumber = e->ZeltaDevice.DeviceChipProperty.PortNumber;
            count++;
        }
    }
    *listOut = head;
    *countOut = count;
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetListOnPort(uint32_t, uint64_t portHandle, TSSR_ZELTA_TARGET **listOut,
                                                       uint32_t *countOut)
{
    PRVDR_ENTER();
    if (listOut == nullptr || countOut == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    if (root == nullptr) {
        PRVDR_EXIT();
        return 0;
    }
    ProtocolEntry *port = nullptr;
    const ZeltaDevice *device = nullptr;
    if (KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, &port, false) == 0 && port != nullptr)
        device = &port->ZeltaDevice;
    TSSR_ZELTA_TARGET *head = nullptr, *tail = nullptr;
    uint32_t count = 0;
    for (const ZeltaTarget *t = device != nullptr ? device->TargetList.pFirst : nullptr; t != nullptr; t = t->pNext) {
        TSSR_ZELTA_TARGET *node = newNode<TSSR_ZELTA_TARGET>();
        if (node == nullptr) {
            LogWrite(KRBN_LOG_ERROR, "TSSR_ZELTA_TARGET Memory Allocation Failed");
            freeNodes(head);
            return KRBN_FC_PRVDR_NO_MEMORY;
        }
        append(head, tail, node);
        const DiscTargetProperty &tp = t->DiscTargetProperty;
        node->TargetHandle = PrvdrHandOutTargetHandle(device, t);
        // The handle that matched, so a virtual port's targets name that port.
        node->PortHandle = portHandle;
        memcpy(node->NodeWWN, tp.WWNN, 8);
        memcpy(node->PortWWN, tp.WWPN, 8);
        node->TargetID = tp.TargetID;
        count++;
    }
    *listOut = head;
    *countOut = count;
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetLunListToTarget(uint32_t, uint64_t portHandle, uint32_t targetHandle,
                                                            TSSR_ZELTA_TARGET_LUN **listOut, uint32_t *lunCount,
                                                            uint32_t *namespaceCount)
{
    PRVDR_ENTER();
    if (listOut == nullptr || lunCount == nullptr || namespaceCount == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    *listOut = nullptr;
    *lunCount = 0;
    *namespaceCount = 0;
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    if (root == nullptr) {
        PRVDR_EXIT();
        return 0;
    }
    const ZeltaTarget *target = findTarget(portHandle, targetHandle);
    TSSR_ZELTA_TARGET_LUN *head = nullptr, *tail = nullptr;
    uint32_t luns = 0, namespaces = 0;
    for (const ZeltaLun *l = target != nullptr ? target->LunList.pFirst : nullptr; l != nullptr; l = l->pNext) {
        TSSR_ZELTA_TARGET_LUN *node = newNode<TSSR_ZELTA_TARGET_LUN>();
        if (node == nullptr) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: TSSR_ZELTA_TARGET_LUN  - Memory Allocation Failed", __func__,
                     __LINE__);
            freeNodes(head);
            return KRBN_FC_PRVDR_NO_MEMORY;
        }
        append(head, tail, node);
        node->LunHandle = l->LunID;
        node->TargetHandle = targetHandle;
        node->PortHandle = portHandle;
        if (target->TargetFlags & kTargetNvme)
            namespaces++;
        else
            luns++;
    }
    *listOut = head;
    *lunCount = luns;
    *namespaceCount = namespaces;
    PRVDR_EXIT();
    return 0;
}

bool PrvdrTargetHasLun(const ZeltaTarget *target, uint32_t lun)
{
    for (const ZeltaLun *l = target->LunList.pFirst; l != nullptr; l = l->pNext)
        if (l->LunID == lun)
            return true;
    return false;
}

uint32_t KRBN_FC_PRVDR_ValidateLunOnTarget(uint32_t, uint64_t portHandle, uint32_t targetHandle, uint32_t lun)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    uint32_t found = 0;
    if (root != nullptr) {
        const ZeltaTarget *target = findTarget(portHandle, targetHandle);
        found = target != nullptr && PrvdrTargetHasLun(target, lun) ? 1 : 0;
    }
    PRVDR_EXIT();
    return found;
}

namespace {

// The WWPN against the valid targets of the port's Fibre Channel entries
// and, with principal set, against each entry's principal fabric name.
KRBN_FC_PRVDR_STATUS matchPortName(const char *func, uint64_t portHandle, const uint8_t *wwpn, bool principal)
{
    if (wwpn == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *protocol = nullptr;
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, &protocol, false);
    if (st != 0) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: status %u, failed after calling  KRBN_FC_PRVDR_GetFCDevDetailsFromHandle",
                 func, __LINE__, st);
        return st;
    }
    if (protocol == nullptr) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: pProtocol is NULL", func, __LINE__);
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    for (const ProtocolEntry *e = protocol; e != nullptr; e = e->pNext) {
        if (!PrvdrIsFibreChannel(e))
            continue;
        if (principal && memcmp(e->ZeltaDevice.DevicePortProperty.PrincipalFabricWWPN, wwpn, 8) == 0) {
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Matched with Principal Fabric WWPN", func, __LINE__);
            return 0;
        }
        for (const ZeltaTarget *t = e->ZeltaDevice.TargetList.pFirst; t != nullptr; t = t->pNext)
            if ((t->TargetAgentFlags & kRoleValidTarget) != 0 && memcmp(t->DiscTargetProperty.WWPN, wwpn, 8) == 0) {
                LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Targets matched", func, __LINE__);
                return 0;
            }
    }
    return KRBN_FC_PRVDR_INVALID_PARAMETER;
}

} // namespace

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidatetargetOnPort(uint32_t, uint64_t portHandle, const uint8_t *wwpn)
{
    PRVDR_ENTER();
    const KRBN_FC_PRVDR_STATUS st = matchPortName(__func__, portHandle, wwpn, false);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidateTargetOrPrincipalWWPN(uint32_t, uint64_t portHandle, const uint8_t *wwpn)
{
    PRVDR_ENTER();
    const KRBN_FC_PRVDR_STATUS st = matchPortName(__func__, portHandle, wwpn, true);
    PRVDR_EXIT();
    return st;
}
