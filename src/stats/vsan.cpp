// User virtual fabrics (vSANs): the library's own vSAN list with the vPort
// ids bound to each, the default set made at every device-list build, and
// the vSAN operations of the access library with their reports.
#include <strings.h>

#include "../cli/xml_writers.h"
#include "qos.h"

extern "C" {
// These are declared with open argument lists, so the compiler checks nothing after the handle.
// Each call must pass exactly the types the library reads: 32-bit ids by value, and pointers for
// results.
SDStatus SDVsanCreate(uint32_t handle, ...);
SDStatus SDVsanDelete(uint32_t handle, ...);
SDStatus SDVsanBind(uint32_t handle, ...);
SDStatus SDVsanUnbind(uint32_t handle, ...);
SDStatus SDVsanGetinfo(uint32_t handle, ...);
}

namespace {

// Marks an empty slot, both in a vSAN's own list and in the lists callers pass in. 0 cannot serve
// for this, since it would be taken as an id.
constexpr uint32_t kFreeSlot = 0xFFFFFFFFu;
// The id under which a report gathers the ports that CopyNlxToRpcVSANInfo finds with a vSAN value
// of 0. It lies outside the 0 to 127 allowed in the user list, so the two cannot clash.
constexpr uint32_t kFakeVSAN = 999;
constexpr uint32_t kNoMemory = 115;

// Nodes are appended at the end, so the list keeps the order of creation. FreeUservSANList
// releases it.
UserVSANNode *g_userVSANList = nullptr;
// The last report handed out. It stays owned here, and the next GetVirtualSANInfo frees it.
VirtualSANReport *g_vsanReport = nullptr;
// Allocated by the first CreateVirtualSAN and reused by later calls, so each call overwrites the
// result before it.
VirtualSANCreateResult *g_vsanCreateResult = nullptr;

UserVSANNode *find_vsan(uint32_t id)
{
    for (UserVSANNode *n = g_userVSANList; n != nullptr; n = n->pNext)
        if (n->vSANId == id)
            return n;
    return nullptr;
}

// The critical section of the OS layer around one adapter operation.
struct Section {
    // The section is entered on construction and left on every return path, which the operations
    // with many early returns rely on.
    Section() { OSSEnterCriticalSection(); }
    ~Section() { OSSLeaveCriticalSection(); }
    // A copy would leave the section a second time on destruction, so copying is ruled out.
    Section(const Section &) = delete;
    Section &operator=(const Section &) = delete;
};

uint32_t vport_vsan(const VirtualPortInfo *info)
{
    uint32_t v;
    // The value sits in bytes 4 to 7 of Reserved. memcpy reads it without asking anything of the
    // alignment.
    memcpy(&v, info->Reserved + 4, 4);
    return v;
}

void free_report_nodes(VSANReportNode *n)
{
    while (n != nullptr) {
        // Both links are read before their node is freed, and the ports of a vSAN go before the
        // vSAN node that leads to them.
        VSANReportNode *next = n->pNext;
        VPortReportNode *p = n->pVirtualPort;
        while (p != nullptr) {
            VPortReportNode *pn = p->pNextEntry;
            CoreFree(p);
            p = pn;
        }
        CoreFree(n);
        n = next;
    }
}

// Appends a new vPort node to a report node; false without memory.
bool append_vport(uint32_t device, VSANReportNode *node, const VirtualPortInfo *info)
{
    auto *p = static_cast<VPortReportNode *>(CoreZMalloc(sizeof(VPortReportNode)));
    if (p == nullptr) {
        // The message tells whether the first port of the vSAN or a later one could not be stored;
        // the list built so far is left intact.
        if (node->pVirtualPort == nullptr)
            WEXOLogMessage(CORE_MSG_ERROR, "CopyNlxToRpcVSANInfo: Unable to allocate memory for pRpc->pVirtualPort!");
        else
            WEXOLogMessage(CORE_MSG_ERROR, "CopyNlxToRpcVSANInfo: Unable to allocate memory for "
                                           "pRemoteHBAVirtualPortInfo ->pNextEntry!");
        return false;
    }
    CopyNlxToRpcVPortInfo(device, p, info);
    // Walking the address of each link, not the nodes, makes an empty list and a filled one the
    // same case.
    VPortReportNode **at = &node->pVirtualPort;
    while (*at != nullptr)
        at = &(*at)->pNextEntry;
    *at = p;
    return true;
}

} // namespace

// The user list.

ZC_EXPORT uint32_t AddUserVSANParameters(uint32_t id, uint32_t qos, const uint32_t *list, uint32_t command)
{
    // The ranges are checked for every command, even those that use only the id: QoS 0 to 7, id 0
    // to 127.
    if (qos > 7 || id > 127)
        return CORE_FAIL;
    UserVSANNode *n = find_vsan(id);
    // An unknown id is created whatever the command is, with its slots all empty; the passed list
    // is not read. Callers that must not create a vSAN have to ask DoesVSANExist first.
    if (n == nullptr) {
        n = static_cast<UserVSANNode *>(CoreZMalloc(sizeof(UserVSANNode)));
        if (n == nullptr)
            return kNoMemory;
        n->vSANId = id;
        n->QoS = qos;
        for (uint32_t &s : n->iVPortBoundIdList)
            s = kFreeSlot;
        UserVSANNode **at = &g_userVSANList;
        while (*at != nullptr)
            at = &(*at)->pNext;
        *at = n;
        return 0;
    }
    // From here on the vSAN exists. Commands 0 and 1 leave it as it is, 2 sets its QoS, 4 binds
    // ports and 5 unbinds one.
    switch (command) {
    case 0:
    case 1:
        // Creating an id again succeeds without change, so a QoS set earlier survives a second
        // CreateUservSANs.
        return 0;
    case 2:
        n->QoS = qos;
        return 0;
    case 4: {
        // 288 stands until a first port is bound, so a list with nothing but free slots returns
        // it.
        uint32_t status = 288;
        if (list == nullptr)
            return status;
        for (int i = 0; i < QOS_VPORT_SLOTS; i++) {
            uint32_t vp = list[i];
            if (vp == kFreeSlot)
                continue;
            // A repeat anywhere in the vSAN is refused, whatever slot holds it.
            for (uint32_t s : n->iVPortBoundIdList)
                if (s == vp)
                    return 290;
            int free_slot = -1;
            // The lowest free slot is taken, so gaps left by an unbind are filled first.
            for (int s = 0; s < QOS_VPORT_SLOTS && free_slot < 0; s++)
                if (n->iVPortBoundIdList[s] == kFreeSlot)
                    free_slot = s;
            if (free_slot < 0)
                return status;
            n->iVPortBoundIdList[free_slot] = vp;
            status = 0;
        }
        return status;
    }
    case 5: {
        if (list == nullptr)
            return 289;
        for (int i = 0; i < QOS_VPORT_SLOTS; i++) {
            // Free entries are passed over, and the first used one decides the result. For a list
            // of free, 9, 4 only 9 is looked for: it is unbound with 0, or 289 is returned when it
            // is not there.
            if (list[i] == kFreeSlot)
                continue;
            // Searched in every slot, as the bind does.
            for (int s = 0; s < QOS_VPORT_SLOTS; s++) {
                if (n->iVPortBoundIdList[s] == list[i]) {
                    n->iVPortBoundIdList[s] = kFreeSlot;
                    return 0;
                }
            }
            return 289;
        }
        return 289;
    }
    default:
        return 288;
    }
}

ZC_EXPORT uint32_t CreateUservSANs(void)
{
    uint32_t free_list[QOS_VPORT_SLOTS];
    for (uint32_t &s : free_list)
        s = kFreeSlot;
    uint32_t rc = 0;
    // Makes ids 0 to 6 with two ids to each QoS level: the integer division gives 0, 0, 1, 1, 2,
    // 2, 3. Command 1 leaves ids that already exist untouched, so this may run at every
    // device-list build.
    for (uint32_t id = 0; id < 7; id++)
        rc = AddUserVSANParameters(id, id / 2, free_list, 1);
    WEXOLogMessage(CORE_MSG_DEBUG, "Total vSANs created: %d", GetTotalvSANCount());
    // This is the result of the last id only.
    return rc;
}

ZC_EXPORT uint32_t GetTotalvSANCount(void)
{
    uint32_t n = 0;
    for (UserVSANNode *v = g_userVSANList; v != nullptr; v = v->pNext)
        n++;
    return n;
}

// Hands out the live list, not a copy. The caller must not free it, and the pointer is no longer
// valid after FreeUservSANList.
ZC_EXPORT UserVSANNode *GetUserVSANList(void) { return g_userVSANList; }

ZC_EXPORT uint32_t DoesVSANExist(uint32_t id) { return find_vsan(id) != nullptr ? 1 : 0; }

ZC_EXPORT void FreeUservSANList(void)
{
    while (g_userVSANList != nullptr) {
        // The head moves on as each node goes, so the list is empty at the end and can be built
        // again.
        UserVSANNode *next = g_userVSANList->pNext;
        CoreFree(g_userVSANList);
        g_userVSANList = next;
    }
}

ZC_EXPORT void FreeParsingvSANList(void)
{
    // The same head-moving release for the list parsed from the command line; UpdateVirtualFabrics
    // calls it when it has used the entries.
    while (g_ParsingVSANList != nullptr) {
        ParsedVSANNode *next = g_ParsingVSANList->pNext;
        CoreFree(g_ParsingVSANList);
        g_ParsingVSANList = next;
    }
}

ZC_EXPORT uint32_t ParseVSANParameters(uint32_t kind, const char *text)
{
    // Kinds 4 and 5 store the number in the pending vPort options, and 3 picks the vSAN to work
    // on. Other kinds are accepted without looking at the text.
    switch (kind) {
    case 4:
    case 5: {
        uint32_t n = CheckNumber(text);
        // 127 is the highest id accepted, the same limit as in AddUserVSANParameters. The vPort
        // options must have been set up before this call.
        if (n >= 128 || g_UserVPortOption == nullptr)
            return CORE_FAIL;
        g_UserVPortOption->vSAN = n;
        WEXOLogMessage(CORE_MSG_DEBUG, "Add VSAN number to User vPort parameters: %d", n);
        return 0;
    }
    case 3: {
        // The word "all" raises bAllVF and leaves g_vSANNumber as it was, so the flag has to be
        // looked at before the number.
        if (text != nullptr && strcasecmp(text, "all") == 0) {
            bAllVF = 1;
            return 0;
        }
        uint32_t n = CheckNumber(text);
        if (n >= 128)
            return CORE_FAIL;
        g_vSANNumber = n;
        return 0;
    }
    default:
        return 0;
    }
}

// Display.

ZC_EXPORT void DisplayUservSANInfo(uint32_t id)
{
    UserVSANNode *n = find_vsan(id);
    bool any = false;
    if (n != nullptr)
        for (uint32_t s : n->iVPortBoundIdList)
            if (s != kFreeSlot) {
                qos_print("Bound to vPort %d", s);
                any = true;
            }
    // An unknown id gives the same line as a vSAN without ports.
    if (!any)
        qos_print("No Bound vPorts");
}

ZC_EXPORT uint32_t PrintVSANInfo(const UserVSANNode *node)
{
    if (node == nullptr)
        return CORE_FAIL;
    qos_print("VF (%d), QoS %d", node->vSANId, node->QoS);
    // The ports are looked up again by id in the user list, so the node passed in should be one
    // from that list.
    DisplayUservSANInfo(node->vSANId);
    return 0;
}

ZC_EXPORT uint32_t ListAllvSANs(void)
{
    // An empty list returns 0 and prints nothing; otherwise the result is that of the last vSAN
    // printed.
    uint32_t rc = 0, count = GetTotalvSANCount();
    UserVSANNode *n = g_userVSANList;
    for (uint32_t i = 0; n != nullptr && i < count; i++, n = n->pNext)
        rc = PrintVSANInfo(n);
    return rc;
}

// Adapter operations.

static uint32_t bind_op(const VSANRequest *req, bool bind)
{
    if (req == nullptr)
        return CORE_FAIL;
    // Taken before the device lookup and held until the return, so the lookup and the library call
    // form one step.
    Section cs;
    CoreDevice *d = FindDeviceInDeviceListByDeviceNumber(req->DeviceNumber);
    if (d == nullptr)
        return CORE_FAIL;
    SDStatus st = bind ? SDVsanBind(d->DeviceHandle, req->vSANId, req->vPortId)
                       : SDVsanUnbind(d->DeviceHandle, req->vSANId, req->vPortId);
    // The two formats take the same arguments in the same order; a change to one has to be made to
    // the other.
    if (st != 0)
        WEXOLogMessage(CORE_MSG_ERROR,
                       bind ? "Failed to bind Vport %d to VSAN %d, error 0x%x (%s)"
                            : "Failed to unbind Vport %d to VSAN %d, error 0x%x (%s)",
                       req->vPortId, req->vSANId, st, SDGetErrorString(st));
    // The library's own code is returned, while CORE_FAIL stands for a null request or an unknown
    // device.
    return st;
}

ZC_EXPORT uint32_t BindHBAVportToVSAN(const VSANRequest *req) { return bind_op(req, true); }
ZC_EXPORT uint32_t UnbindHBAVportFromVSAN(const VSANRequest *req) { return bind_op(req, false); }

// The result is a fresh allocation that the caller must release with CoreFree. Null covers an
// unknown device, no memory and no match alike. No critical section is taken here;
// CreateVirtualSAN calls it inside its own.
ZC_EXPORT VirtualSANInfo *FindVSANByVSANID(uint32_t device, uint32_t id)
{
    CoreDevice *d = FindDeviceInDeviceListByDeviceNumber(device);
    if (d == nullptr)
        return nullptr;
    auto *info = static_cast<VirtualSANInfo *>(CoreZMalloc(sizeof(VirtualSANInfo)));
    if (info == nullptr) {
        WEXOLogMessage(CORE_MSG_ERROR,
                       "FindVSANByVSANID: Memory error allocating for pVirtualSANInfoStruct, returning!");
        return nullptr;
    }
    for (uint32_t slot = 0; slot < QOS_VPORT_SLOTS; slot++) {
        // The library is asked by slot, not by id, so the slots are tried in turn. Clearing the
        // buffer keeps data of the slot before from being taken for an answer.
        memset(info, 0, sizeof(*info));
        if (SDVsanGetinfo(d->DeviceHandle, slot, info) == 0 && info->vSANId == id)
            return info;
    }
    CoreFree(info);
    WEXOLogMessage(CORE_MSG_WARNING, "FindVSANByVSANID: Could not find a matching VSAN from SDVSANGetInfo call!");
    return nullptr;
}

ZC_EXPORT VirtualSANCreateResult **CreateVirtualSAN(const VSANRequest *req)
{
    // The address of the global pointer is returned, so the caller reads the result through it and
    // must not free it. When this allocation fails, the pointer behind the address is null.
    if (g_vsanCreateResult == nullptr) {
        g_vsanCreateResult = static_cast<VirtualSANCreateResult *>(CoreZMalloc(sizeof(VirtualSANCreateResult)));
        if (g_vsanCreateResult == nullptr)
            return &g_vsanCreateResult;
    }
    VirtualSANCreateResult *r = g_vsanCreateResult;
    Section cs;
    CoreDevice *d = req != nullptr ? FindDeviceInDeviceListByDeviceNumber(req->DeviceNumber) : nullptr;
    if (d == nullptr) {
        // Only Status is written on a failure. The id and counts may still be those of an earlier
        // success, so Status has to be read first.
        r->Status = CORE_FAIL;
        return &g_vsanCreateResult;
    }
    uint32_t id = 0;
    SDStatus st = SDVsanCreate(d->DeviceHandle, &id);
    if (st != 0) {
        r->Status = st;
        return &g_vsanCreateResult;
    }
    // The create call gives only the id; the counts come from reading the new vSAN back. If that
    // fails, CORE_FAIL is reported although the create call itself succeeded.
    VirtualSANInfo *info = FindVSANByVSANID(req->DeviceNumber, id);
    if (info == nullptr) {
        r->Status = CORE_FAIL;
        return &g_vsanCreateResult;
    }
    r->vSANId = info->vSANId;
    r->AvailableCount = info->AvailableCount;
    r->UsedCount = info->UsedCount;
    WEXOLogMessage(CORE_MSG_DEBUG, "Available VSANs: %d, Used VSANs: %d\n", info->AvailableCount, info->UsedCount);
    r->Status = 0;
    CoreFree(info);
    return &g_vsanCreateResult;
}

ZC_EXPORT uint32_t DeleteVirtualSAN(const VSANRequest *req)
{
    if (req == nullptr)
        return CORE_FAIL;
    Section cs;
    CoreDevice *d = FindDeviceInDeviceListByDeviceNumber(req->DeviceNumber);
    if (d == nullptr)
        return CORE_FAIL;
    // Each port id from 1 to 125 is unbound before the delete. The results are dropped on purpose
    // of the loop: an id that is not bound to this vSAN must not stop it. Only the delete decides
    // what is returned.
    for (uint32_t vp = 1; vp <= 125; vp++)
        SDVsanUnbind(d->DeviceHandle, req->vSANId, vp);
    SDStatus st = SDVsanDelete(d->DeviceHandle, req->vSANId);
    if (st != 0)
        WEXOLogMessage(CORE_MSG_ERROR, "Failed to delete VSAN id %d, error 0x%x (%s)", req->vSANId, st,
                       SDGetErrorString(st));
    return st;
}

ZC_EXPORT uint32_t CopyNlxToRpcVPortInfo(uint32_t device, VPortReportNode *node, const VirtualPortInfo *info)
{
    // With either pointer null nothing is copied, and the result is still 0.
    if (node == nullptr || info == nullptr)
        return 0;
    node->DeviceNumber = device;
    node->vPortId = info->VPortId;
    // Takes bytes 8 to 15 of Reserved, right behind the vSAN value that vport_vsan reads.
    memcpy(node->Value8A, info->Reserved + 8, 8);
    memcpy(node->Value8B, info->WWPN, 8);
    node->Value32A = info->Info[0];
    node->Value32B = info->Info[1];
    return 0;
}

// Fills one report node in one of two ways: from info, with the ports that vSAN lists, or, when
// info is null, as the node 999 with the ports whose vSAN value is 0. Ports are added to the node,
// so it should be new and zeroed.
ZC_EXPORT uint32_t CopyNlxToRpcVSANInfo(uint32_t device, VSANReportNode *node, const VirtualSANInfo *info)
{
    if (node == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "CopyNlxToRpcVSANInfo: copy skipped, Rpc and Nlx are NULL!\n");
        return 0;
    }
    // Allocated before the two ways part, so every return below has to free it.
    auto *vp = static_cast<VirtualPortInfo *>(CoreZMalloc(sizeof(VirtualPortInfo)));
    if (vp == nullptr) {
        WEXOLogMessage(CORE_MSG_ERROR, "CopyNlxToRpcVSANInfo: Unable to allocate memory for pVirtualPortInfo!");
        return CORE_FAIL;
    }
    uint32_t rc = 0;
    if (info != nullptr) {
        node->DeviceNumber = device;
        node->vSANId = info->vSANId;
        node->vPortCount = info->vPortCount;
        node->AvailableCount = info->AvailableCount;
        node->UsedCount = info->UsedCount;
        WEXOLogMessage(CORE_MSG_DEBUG, "The Vport count is: %u", info->vPortCount);
        if (info->vPortCount == 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "No VPorts returned on this physical HBA...\n");
        // The count comes from the library, and the cap keeps the index inside vPortIds if it is
        // larger than the array.
        uint32_t count = info->vPortCount < QOS_VPORT_SLOTS ? info->vPortCount : QOS_VPORT_SLOTS;
        for (uint32_t i = 0; i < count && rc == 0; i++) {
            VirtualPortInfo *found = FindVPortByVPortID(device, info->vPortIds[i]);
            if (found == nullptr) {
                WEXOLogMessage(CORE_MSG_ERROR,
                               "CopyNlxToRpcVSANInfo: Error finding matching VPORT_INFO for VPort ID "
                               "(pNlx->vp_id[iter]): %u",
                               info->vPortIds[i]);
                // One port that cannot be found ends the copy. The ports added before it stay in
                // the node, and the caller gets CORE_FAIL.
                rc = CORE_FAIL;
                break;
            }
            if (!append_vport(device, node, found))
                rc = CORE_FAIL;
            // FindVPortByVPortID hands over its result, and append_vport has copied what it needs,
            // so it is freed whether or not the append worked.
            CoreFree(found);
        }
        CoreFree(vp);
        return rc;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "Copying VPort Info for fake VSAN (999)...");
    node->DeviceNumber = device;
    node->vSANId = kFakeVSAN;
    CoreDevice *d = FindDeviceInDeviceListByDeviceNumber(device);
    if (d == nullptr) {
        CoreFree(vp);
        return CORE_FAIL;
    }
    bool any = false;
    for (uint32_t slot = 0; slot < QOS_VPORT_SLOTS; slot++) {
        memset(vp, 0, sizeof(*vp));
        SDStatus st = SDVportGetinfo(d->DeviceHandle, slot, vp);
        // A slot that gives an error is logged and passed over; it does not end the scan or change
        // the result. Only running out of memory does.
        if (st == 1) {
            WEXOLogMessage(CORE_MSG_ERROR, "Fatal error (%u) from SDVportGetinfo call (fake), VPort ID: %d", st, slot);
        } else if (st != 0) {
            WEXOLogMessage(CORE_MSG_ERROR, "Unknown error (%u) from SDVportGetinfo call, VPort ID: %d", st, slot);
        } else if (vport_vsan(vp) == 0) {
            if (!append_vport(device, node, vp)) {
                rc = CORE_FAIL;
                break;
            }
            any = true;
        }
    }
    if (!any)
        WEXOLogMessage(CORE_MSG_DEBUG, "No VPorts returned on this physical HBA...\n");
    CoreFree(vp);
    return rc;
}

ZC_EXPORT VirtualSANReport **GetVirtualSANInfo(const VSANRequest *req)
{
    Section cs;
    // The previous report goes first: each call hands out a new one.
    if (g_vsanReport != nullptr) {
        // The port and vSAN nodes hang on the report, so they must go before it. Pointers a caller
        // kept from the last report are invalid from here on.
        free_report_nodes(g_vsanReport->pFirst);
        CoreFree(g_vsanReport);
        g_vsanReport = nullptr;
    }
    g_vsanReport = static_cast<VirtualSANReport *>(CoreZMalloc(sizeof(VirtualSANReport)));
    if (g_vsanReport == nullptr)
        return &g_vsanReport;
    VirtualSANReport *r = g_vsanReport;
    uint32_t device = req != nullptr ? req->DeviceNumber : 0;
    CoreDevice *d = req != nullptr ? FindDeviceInDeviceListByDeviceNumber(device) : nullptr;
    // Allocated only when the device was found, so the single null test below covers a null
    // request, an unknown device and no memory.
    auto *info = d != nullptr ? static_cast<VirtualSANInfo *>(CoreZMalloc(sizeof(VirtualSANInfo))) : nullptr;
    if (info == nullptr) {
        r->Status = -1;
        return &g_vsanReport;
    }
    VSANReportNode *last = nullptr;
    // Appends a zeroed node and remembers it as the last one, which keeps the report in slot order
    // without walking the list.
    auto add_node = [&]() -> VSANReportNode * {
        auto *n = static_cast<VSANReportNode *>(CoreZMalloc(sizeof(VSANReportNode)));
        if (n == nullptr)
            return nullptr;
        if (last == nullptr)
            r->pFirst = n;
        else
            last->pNext = n;
        last = n;
        return n;
    };
    bool any = false;
    for (uint32_t slot = 0; slot < QOS_VPORT_SLOTS; slot++) {
        memset(info, 0, sizeof(*info));
        SDStatus st = SDVsanGetinfo(d->DeviceHandle, slot, info);
        // A slot that gives an error adds no node, and the scan goes on with the next one.
        if (st != 0) {
            WEXOLogMessage(CORE_MSG_ERROR,
                           st == 1 ? "Fatal error (%u) from SDVsanGetinfo call, VSAN ID: %d"
                                   : "Unknown error (%u) from SDVsanGetinfo call, VSAN ID: %d",
                           st, slot);
            continue;
        }
        VSANReportNode *n = add_node();
        if (n == nullptr) {
            CoreFree(info);
            // The nodes linked so far remain in the report with Status -1; the next call releases
            // them.
            r->Status = -1;
            return &g_vsanReport;
        }
        any = true;
        // A vSAN whose ports could not all be copied stays in the report as far as it was filled
        // and does not change Status.
        if (CopyNlxToRpcVSANInfo(device, n, info) != 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "Error copying from Nlx to Rpc for VSAN: %d", info->vSANId);
    }
    if (!any)
        WEXOLogMessage(CORE_MSG_DEBUG, "No VSAN found on HBA %d!\n", device);
    // The node for ports without a vSAN comes last, even when no vSAN was found. Unlike a real
    // vSAN, a failure here makes the whole report fail.
    VSANReportNode *fake = add_node();
    if (fake == nullptr || CopyNlxToRpcVSANInfo(device, fake, nullptr) != 0) {
        CoreFree(info);
        r->Status = -1;
        return &g_vsanReport;
    }
    CoreFree(info);
    r->Status = 0;
    return &g_vsanReport;
}

// Command line.

ZC_EXPORT uint32_t UpdateVirtualFabrics(const CoreDevice *dev)
{
    if (bXmlOutPut != 0) {
        XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    }
    uint32_t status = 0;
    for (ParsedVSANNode *p = g_ParsingVSANList; p != nullptr; p = p->pNext) {
        // Needed because AddUserVSANParameters would create an unknown id instead of refusing it.
        if (!DoesVSANExist(p->vSANId)) {
            char text[64];
            snprintf(text, sizeof(text), "Virtual Fabric %d does not exist!", p->vSANId);
            if (bXmlOutPut != 0) {
                XML_EmitVirtualFabricHeaderFooter(p->vSANId, 1, 0);
                XML_EmitStatusMessage(1, text, 0, 0, 0);
                XML_EmitVirtualFabricHeaderFooter(p->vSANId, 0, 1);
            } else {
                tavpPrint(text);
            }
            status = 410;
            // The first unknown id ends the run with 410. Entries handled before it keep their new
            // QoS, and those after it are not tried.
            break;
        }
        // Command 2 changes only the QoS, so no port list is passed.
        status = AddUserVSANParameters(p->vSANId, p->QoS, nullptr, 2);
        if (status != 0)
            continue;
        if (bXmlOutPut != 0) {
            XML_EmitVirtualFabricHeaderFooter(p->vSANId, 1, 0);
            XML_EmitStatusMessage(0, nullptr, 1, 0, 0);
            XML_EmitVirtualFabricHeaderFooter(p->vSANId, 0, 1);
        } else {
            qos_print("VF QoS Priority Settings completed with good status for VF %d", p->vSANId);
        }
    }
    // The parsed entries are used up on both ways out of the loop, so the next command starts with
    // an empty list.
    FreeParsingvSANList();
    // Closes the elements opened at the top. The break above still leads here, which keeps the XML
    // complete after an unknown id.
    if (bXmlOutPut != 0) {
        XML_EmitHBAHeaderFooter(nullptr, 0, 1);
        XML_EmitMainFooter();
    }
    return status;
}
