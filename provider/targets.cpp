// The target, LUN and port-statistics lists: caller-owned copies of the
// discovered targets, their LUNs and the statistics of the physical ports.
#include "prvdr.h"
#include "prvdr_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace krbn_prvdr;
using namespace prvdr_list;

namespace {

// Builds three linked lists from the library's adapter tree and hands them to the caller, who
// gives each back to its matching free function. The getters clear their outputs first and publish
// head and count only after the whole list is built. The target walk refreshes tree records and so
// holds the tree exclusively, while the LUN walk holds it shared. Port statistics go in two
// phases: counters are read port by port and kept under the port's names, then nodes are built
// under one shared hold for the ports that can still be found.
constexpr uint16_t kRoleValidTarget = 0x2;
constexpr uint32_t kTargetOnline = 0x1;
constexpr uint32_t kTargetNvme = 0x800;
constexpr uint8_t kUnconfiguredPath = 0x40;

// The secure-port block a target record keeps.
constexpr size_t kSecurePortId = 0, kSecureWwpn = 4, kSecureRole = 12, kSecureRemoteState = 13,
                 kSecureAuthState = 14;

bool isNvme(const ZeltaTarget *t)
{
    return (t->TargetFlags & kTargetNvme) != 0;
}

bool driverWithCongestion(const ZeltaDevice *d)
{
    return CoreIsDriverWithSanCongMgmtV2Support(d) != 0 || CoreIsDriverWithSanCongMgmtSupport(d) != 0;
}

// The defaults go in first and stay whenever the secure-port block does not belong to this target,
// so the early return leaves complete texts behind.
void securityTexts(TSSR_ZELTA_TARGET *node, const ZeltaTarget *t)
{
    put(node->RemoteType, "Unknown");
    put(node->SessionState, "N/A");
    put(node->SecureMode, "Disabled");
    put(node->RekeyCount, "0");
    const uint8_t *s = t->TargetSecureInfo;
    const DiscTargetProperty &tp = t->DiscTargetProperty;
    // The block counts only if both its port name and its three-byte port ID equal the target's
    // current ones.
    if (memcmp(s + kSecureWwpn, tp.WWPN, 8) != 0 || memcmp(s + kSecurePortId, tp.PortId, 3) != 0)
        return;
    switch (s[kSecureRole]) {
    case 1:
        put(node->RemoteType, "Target");
        break;
    case 2:
        put(node->RemoteType, "Initiator");
        break;
    case 3:
        put(node->RemoteType, "Initiator-Target");
        break;
    default:
        put(node->RemoteType, "Unknown");
        break;
    }
    const uint8_t remote = s[kSecureRemoteState];
    const uint8_t auth = s[kSecureAuthState];
    // Remote state 1 with an auth state of 0 to 5 is the one case shown as enabled. Remote 0
    // splits by the auth state: 1 gives N/A, 3 gives Auth pending, 6 gives Auth failed. The rest,
    // such as remote 1 with auth 6, ends as Auth unknown.
    if (remote == 1 && auth <= 5) {
        put(node->SessionState, "Auth complete");
        put(node->SecureMode, "Enabled");
    } else if (remote == 0) {
        put(node->SessionState, auth <= 1 ? "N/A" : auth <= 5 ? "Auth pending" : "Auth failed");
        put(node->SecureMode, "Disabled");
    } else {
        put(node->SessionState, "Auth unknown");
        put(node->SecureMode, "Disabled");
    }
}

// Copies one target record into its node. The status, link, congestion, security and storage texts
// are left to the caller, which must run this first because it may still change TargetType
// afterwards.
void fillTarget(TSSR_ZELTA_TARGET *node, const ZeltaTarget *t, const ZeltaDevice *port, uint64_t portHandle)
{
    const DiscTargetProperty &tp = t->DiscTargetProperty;
    node->TargetHandle = PrvdrHandOutTargetHandle(port, t);
    node->PortHandle = portHandle;
    memcpy(node->NodeWWN, tp.WWNN, 8);
    memcpy(node->PortWWN, tp.WWPN, 8);
    memcpy(node->PortID, tp.PortId, 3);
    // Bus numbers above 256 are shown as path 0: 256 stays 256, 257 becomes 0.
    node->Path = tp.BusNumber > 256 ? 0 : tp.BusNumber;
    node->TargetID = tp.TargetID;
    node->TargetBytes[0] = tp.PortType;
    node->TargetBytes[1] = tp.TargetState;
    node->TargetBytes[2] = tp.Reserved2;
    node->TargetWord = tp.LoopID;
    // SCSI inquiry data has fixed columns: vendor in bytes 8 to 15, product in 16 to 31, revision
    // in 32 to 35. These are raw copies that add no terminator.
    memcpy(node->InquiryHead, t->TargetInquiryData, 8);
    memcpy(node->TargetVendorID, t->TargetInquiryData + 8, 8);
    memcpy(node->TargetProductID, t->TargetInquiryData + 16, 16);
    if (isNvme(t))
        memcpy(node->TargetRevision, t->NvmeTargetInfo.FirmwareRevision, 8);
    else
        memcpy(node->TargetRevision, t->TargetInquiryData + 32, 4);
    node->StateByte = t->TargetMultipathControl;
    node->StateByte2 = t->TargetNonMultipathControl;
    node->RoleFlags = t->TargetAgentFlags;
    node->TargetFlags = t->TargetFlags;
    node->TargetFlagsWord = t->TargetBindState;
    node->DeviceID = t->TargetLoopID;
    node->TargetBaseLunNumber = t->TargetPortDbWord;
    node->BaseLunWord = t->TargetAbilityFlags;
    node->TargetType = t->TargetType;
    node->TargetTypeWord = t->TargetBeaconState;
    // The stated length is held to 64 bytes: 20 copies 20, 200 copies 64.
    const uint32_t serial = t->TargetSerialLength < 64 ? t->TargetSerialLength : 64;
    memcpy(node->SerialNumber, t->TargetSerialNumber, serial);
    // The block starts at the byte right after the three-byte port ID, and its length is that of
    // the node's field. Moving or adding members behind PortId changes what ends up here.
    const uint8_t *block = reinterpret_cast<const uint8_t *>(&tp) + offsetof(DiscTargetProperty, PortId) + 3;
    memcpy(node->TargetPropertyBlock, block, sizeof node->TargetPropertyBlock);
    reduceFirstWord(node->TargetPropertyBlock);
}

// The index is the SCSI peripheral device type, so the table's order is fixed. 0x0D gives the
// enclosure text; 0x12 and above lie past the 18 entries and give Unknown.
const char *deviceTypeText(uint8_t type)
{
    static const char *const kTypes[0x12] = {
        "SBC-2 Direct access block device (e.g. magnetic disk)",
        "SSC-2 Sequential-access device (e.g. magnetic tape)",
        "SSC Printer device",
        "PC-2 Processor device",
        "SBC Write-once device (e.g. some optical disks)",
        "MMC-4 CD/DVD device",
        "Scanner device (obsolete)",
        "SBC Optical memory device (e.g. some optical disks)",
        "SMC-2 Medium changer device  (e.g. jukeboxes)",
        "Communications device (obsolete)",
        "Obsolete",
        "Obsolete",
        "SCC-2 Storage array controller device (e.g. RAID)",
        "SES Enclosure services device",
        "RBC Simplified direct-access device (e.g. magnetic disk)",
        "OCRW Optical card reader/writer device",
        "BCC Bridge Controller Commands",
        "OSD Object-based Storage Device",
    };
    return type < 0x12 ? kTypes[type] : "Unknown";
}

// Writes the capacity as text, or Unknown if there is none to show. Below 1000 the megabytes are
// printed as they are, otherwise divided by 1024: 999 gives 999.00 MB, 1000 gives 0.98 GB and 2048
// gives 2.00 GB.
void sizeText(char (&field)[16], uint8_t type, uint64_t blocks, uint32_t blockSize)
{
    if (type == 0x0C) {
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Device Type = 0x0C", __func__, __LINE__);
        put(field, "Unknown");
        return;
    }
    // Seen as signed, block sizes from 0x80000000 up are negative, so they are refused together
    // with 0 before the calculation.
    if (static_cast<int32_t>(blockSize) <= 0) {
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: LunBytesPerBlock <= 0", __func__, __LINE__);
        put(field, "Unknown");
        return;
    }
    const uint32_t mib = CoreCalcLunSize(blocks, blockSize);
    if (mib == 0) {
        put(field, "Unknown");
        return;
    }
    const float s = static_cast<float>(mib);
    if (s < 1000.0f)
        snprintf(field, sizeof field, "%.2f MB", static_cast<double>(s));
    else
        snprintf(field, sizeof field, "%.2f GB", static_cast<double>(s * 0.0009765625f));
}

// Each LUN node also carries the handles of its target and port, so it can be placed without going
// back to the tree.
void fillLun(TSSR_ZELTA_TARGET_LUN *node, const ZeltaTarget *t, const ZeltaLun *l, const ZeltaDevice *port,
             uint64_t portHandle)
{
    node->LunHandle = l->LunID;
    node->TargetHandle = PrvdrHandOutTargetHandle(port, t);
    node->PortHandle = portHandle;
    // The number appears in one of two columns: 3 on an NVMe target gives NSID 3 and LunID N/A, on
    // other targets the reverse.
    if (isNvme(t)) {
        put(node->LunID, "N/A");
        snprintf(node->NSID, sizeof node->NSID, "%u", l->LunID);
    } else {
        snprintf(node->LunID, sizeof node->LunID, "%u", l->LunID);
        put(node->NSID, "N/A");
    }
    memcpy(node->LunBytes, reinterpret_cast<const uint8_t *>(l) + 2, 4);
    memcpy(node->LunVendorID, l->LunInquiryData + 8, 8);
    memcpy(node->LunProductID, l->LunInquiryData + 16, 16);
    // This choice goes by the LUN's own flag, not by isNvme of its target.
    if (l->LunFlags & 1)
        memcpy(node->LunRevision, l->NvmeLunRevision, 8);
    else
        memcpy(node->LunRevision, l->LunInquiryData + 32, 4);
    node->LunPathByte = l->LunPathValid;
    node->BlockCount = l->LunLastBlock;
    node->BlockSize = l->LunBlockSize;
    node->BlockSizeWord = l->LunReserved1;
    KRBN_FC_PRVDR_StrCopyN(node->LunOSSDeviceName, sizeof node->LunOSSDeviceName, l->LunOSDeviceName,
                           sizeof l->LunOSDeviceName);
    memcpy(node->DeviceNameWords, &l->LunReserved2, 8);
    memcpy(&node->DeviceNameWords[2], &l->LunPassivePath, 4);

    // The low five bits of inquiry byte 0 are the device type. The upper three are a qualifier and
    // must go, or 0x20 would be looked up as type 32 instead of 0.
    const uint8_t type = l->LunInquiryData[0] & 0x1F;
    put(node->DeviceType, deviceTypeText(type));
    sizeText(node->Size, type, l->LunLastBlock, l->LunBlockSize);

    // TargetType is read from the record here; the 0xFF that the target list shows for such
    // targets is put only into its node.
    if (t->TargetType == 0 && isNvme(t)) {
        put(node->WWULN, "N/A");
    } else {
        const unsigned n = l->LunWWULNSize < sizeof l->LunWWULN ? l->LunWWULNSize : sizeof l->LunWWULN;
        // Each turn writes at most three characters, and the bound keeps a byte for the
        // terminator. Colons stand between bytes, not after the last: 0x50, 0x06, 0x0e gives
        // 50:06:0e.
        size_t at = 0;
        for (unsigned i = 0; i < n && at + 3 <= sizeof node->WWULN - 1; i++)
            at += static_cast<size_t>(snprintf(node->WWULN + at, sizeof node->WWULN - at, i + 1 < n ? "%02x:" : "%02x",
                                               l->LunWWULN[i]));
    }
}

} // namespace

void KRBN_FC_PRVDR_FreeTargetList(TSSR_ZELTA_TARGET *list) { freeNodes(list); }
void KRBN_FC_PRVDR_FreeTargetLUNList(TSSR_ZELTA_TARGET_LUN *list) { freeNodes(list); }
void KRBN_FC_PRVDR_FreePortStatList(TSSR_ZELTA_PORTSTAT *list) { freeNodes(list); }

// Lists the targets that have the valid-target bit. The calling thread must not already hold the
// tree shared, since lockExclusive aborts on such an upgrade.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetList(uint32_t, TSSR_ZELTA_TARGET **listOut, uint32_t *countOut)
{
    PRVDR_ENTER();
    if (listOut == nullptr || countOut == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    *listOut = nullptr;
    *countOut = 0;
    // The target property refreshes write the library's target records,
    // so no other reader may walk them meanwhile.
    KrbnFcTreeWriteGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    // One buffer serves the whole walk and is overwritten for each entry, so nodes must take
    // copies and never point into it.
    ZeltaDevice *work = static_cast<ZeltaDevice *>(calloc(1, sizeof(ZeltaDevice)));
    if (root == nullptr || work == nullptr) {
        free(work);
        PRVDR_EXIT();
        return 0;
    }
    TSSR_ZELTA_TARGET *head = nullptr, *tail = nullptr;
    uint32_t count = 0;
    const bool done = forEachFcEntry(root, [&](ProtocolEntry *e) {
        // A shallow copy: its TargetList is the tree's own, and
        // ZELTA_UpdateDiscTargetProperty below writes those target
        // records. Only the exclusive tree lock taken above makes that
        // safe; under a shared one it races with every reader of them.
        memset(work, 0, sizeof(ZeltaDevice));
        memcpy(work, &e->ZeltaDevice, sizeof(ZeltaDevice));
        const uint64_t portHandle = KRBN_FC_PRVDR_GetPortHandle(work);
        if (work->DeviceNodeProperty.PortInterfaceType != 3)
            ZELTA_UpdatePortProperty(work);
        // Position in the whole target list, counted in the loop header so that skipped targets
        // count too: if the second of three lacks the valid-target bit, the refresh gets 0 and 2.
        uint32_t number = 0;
        for (ZeltaTarget *t = work->TargetList.pFirst; t != nullptr; t = t->pNext, number++) {
            if ((t->TargetAgentFlags & kRoleValidTarget) == 0)
                continue;
            TSSR_ZELTA_TARGET *node = newNode<TSSR_ZELTA_TARGET>();
            if (node == nullptr) {
                LogWrite(KRBN_LOG_ERROR, "TSSR_ZELTA_TARGET Memory Allocation Failed");
                return false;
            }
            // Appended before it is filled, so that freeNodes(head) also reaches this node if a
            // later allocation fails.
            append(head, tail, node);
            fillTarget(node, t, work, portHandle);

            const bool congestion = driverWithCongestion(work);
            if (congestion) {
                const uint8_t state = t->DiscTargetProperty.ScmCurrentState;
                put(node->CongestionCurrentState, state == 0 ? "Healthy" : state == 1 ? "Congested" : "Unknown");
            } else {
                put(node->CongestionCurrentState, "Unknown");
            }
            securityTexts(node, t);
            // An NVMe target of type 0 is listed as 0xFF. This has to follow fillTarget, which
            // writes the record's own type.
            if (node->TargetType == 0 && isNvme(t))
                node->TargetType = 0xFF;
            // The first match wins. Without the online bit, a control byte of exactly 0x40 gives
            // Unconfigured and keeps the congestion text set above. Other targets are Unconfigured
            // with congestion Unknown under a driver with congestion support, and Offline under
            // the rest.
            if ((t->TargetAgentFlags & kRoleValidTarget) != 0 && (t->TargetFlags & kTargetOnline) != 0) {
                put(node->Status, "Online");
            } else if (t->TargetMultipathControl == kUnconfiguredPath) {
                put(node->Status, "Unconfigured");
            } else if (congestion) {
                put(node->Status, "Unconfigured");
                put(node->CongestionCurrentState, "Unknown");
            } else {
                put(node->Status, "Offline");
            }
            GetPortStatus(work, node->LinkStatus, sizeof node->LinkStatus);
            ZELTA_UpdateDiscTargetProperty(work, number);

            TSSR_ZELTA_TARGET_PLWT_STATE plwt;
            // Zeroed first, so that texts the call does not fill are copied as empty ones rather
            // than as stack bytes.
            memset(&plwt, 0, sizeof plwt);
            KRBN_FC_PRVDR_GetTargetPLWTStatsDetails(work, t, &plwt);
            KRBN_FC_PRVDR_StrCopyN(node->VirtualLane, sizeof node->VirtualLane, plwt.VirtualLane, 63);
            KRBN_FC_PRVDR_StrCopyN(node->IOThrottling, sizeof node->IOThrottling, plwt.IOThrottling, 31);
            if (isNvme(t)) {
                KRBN_FC_PRVDR_StrCopyN(node->StorageNQN, sizeof node->StorageNQN, t->NvmeTargetInfo.SubsystemNqn, 255);
                snprintf(node->StorageControllerID, sizeof node->StorageControllerID, "0x%x",
                         t->NvmeTargetInfo.ControllerNumber);
            } else {
                put(node->StorageNQN, "N/A");
                put(node->StorageControllerID, "N/A");
            }
            count++;
        }
        return true;
    });
    free(work);
    // The partial list is freed, and the caller's outputs stay null and 0 as set at the start.
    if (!done) {
        freeNodes(head);
        return KRBN_FC_PRVDR_NO_MEMORY;
    }
    *listOut = head;
    *countOut = count;
    PRVDR_EXIT();
    return 0;
}

// Lists LUNs in the order of the walk. Unlike the target list it does not look at the valid-target
// bit, so a LUN may carry the handle of a target that is not listed there.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetLUNList(uint32_t, TSSR_ZELTA_TARGET_LUN **listOut, uint32_t *countOut)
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
    TSSR_ZELTA_TARGET_LUN *head = nullptr, *tail = nullptr;
    uint32_t count = 0;
    const bool done = forEachFcEntry(root, [&](ProtocolEntry *e) {
        const ZeltaDevice *dev = &e->ZeltaDevice;
        const uint64_t portHandle = KRBN_FC_PRVDR_GetPortHandle(dev);
        for (const ZeltaTarget *t = dev->TargetList.pFirst; t != nullptr; t = t->pNext)
            for (const ZeltaLun *l = t->LunList.pFirst; l != nullptr; l = l->pNext) {
                TSSR_ZELTA_TARGET_LUN *node = newNode<TSSR_ZELTA_TARGET_LUN>();
                if (node == nullptr) {
                    LogWrite(KRBN_LOG_ERROR, "%s() <%d>: TSSR_ZELTA_TARGET_LUN  - Memory Allocation Failed",
                             "KRBN_FC_PRVDR_GetTargetLUNList", __LINE__);
                    return false;
                }
                append(head, tail, node);
                fillLun(node, t, l, dev, portHandle);
                count++;
            }
        return true;
    });
    if (!done) {
        freeNodes(head);
        return KRBN_FC_PRVDR_NO_MEMORY;
    }
    *listOut = head;
    *countOut = count;
    PRVDR_EXIT();
    return 0;
}

namespace {

// The physical ports with a device of the driver, by their names, that are
// not among those already read; names two ports share once (they are
// taken for one port).
std::vector<PrvdrPortNames> portsToRead(const std::vector<PrvdrPortNames> &read)
{
    std::vector<PrvdrPortNames> ports;
    const auto among = [](const std::vector<PrvdrPortNames> &list, const PrvdrPortNames &names) {
        return std::any_of(list.begin(), list.end(),
                           [&](const PrvdrPortNames &n) { return PrvdrSameNames(n, names); });
    };
    // Held just for this collection. The returned names are copies, so they stay usable after the
    // guard is released.
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    if (root != nullptr)
        forEachFcEntry(root, [&](ProtocolEntry *e) {
            if (e->ZeltaDevice.DeviceNodeProperty.PortInterfaceType == 3 || e->ZeltaDevice.DeviceHandle == 0)
                return true;
            const PrvdrPortNames names = PrvdrPortNamesOf(e);
            // Checked against both lists: read drops ports of earlier rounds, ports drops a second
            // entry with the same names in this one.
            if (!among(read, names) && !among(ports, names))
                ports.push_back(names);
            return true;
        });
    return ports;
}

// One port's result, kept between the two phases. It holds names instead of an entry pointer or
// handle, as the tree may change before the nodes are built.
struct PortCounters {
    PrvdrPortNames names;
    uint32_t counters[12];
};

} // namespace

// A status of KRBN_FC_PRVDR_NO_HBA still comes with a list, which the caller must free;
// KRBN_FC_PRVDR_NO_MEMORY comes with none.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortStatList(uint32_t, TSSR_ZELTA_PORTSTAT **listOut, uint32_t *countOut)
{
    PRVDR_ENTER();
    if (listOut == nullptr || countOut == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    *listOut = nullptr;
    *countOut = 0;
    // The physical ports, each read in turn: a port's read may wait out the
    // statistics rate, which it does without the tree lock, so each port is
    // found again by its names, and the listing is made as of its end. A
    // port the last sync kept without a device of the driver (the high half
    // of its handle 0) has no counters to read: it is left out.
    ZeltaDevice *work = static_cast<ZeltaDevice *>(calloc(1, sizeof(ZeltaDevice)));
    if (work == nullptr) {
        PRVDR_EXIT();
        return 0;
    }
    // The first refresh that fails is the one reported in the log.
    ZeltaStatus firstFailure = 0;
    // A port listed at the start that a refresh removed meanwhile.
    bool gone = false;
    // Holds each port attempted, whether its read succeeded or not, so a failing port is not tried
    // again in a later round.
    std::vector<PrvdrPortNames> tried;
    std::vector<PortCounters> read;
    // Ports a refresh brought meanwhile are read after the others, a few
    // rounds at most.
    for (int round = 0; round < 4; round++) {
        // The first round gets all ports, later ones just the newcomers: if C appears while A and
        // B are read, round two returns C and round three nothing, which ends the loop.
        const std::vector<PrvdrPortNames> ports = portsToRead(tried);
        if (ports.empty())
            break;
        for (const PrvdrPortNames &names : ports) {
            tried.push_back(names);
            // work holds this port's counters only if the status is 0. Otherwise it may still hold
            // an earlier port's, so both failure branches leave before it is read.
            const KRBN_FC_PRVDR_STATUS st =
                PrvdrPacedNamedRead(__func__, names, [&](ProtocolEntry *e, ZeltaStatsPace *pace) {
                    // A shallow copy, whose TargetList is the tree's own. The
                    // shared tree lock is enough only because the statistics
                    // refresh writes fields held in the copy itself and leaves
                    // that list alone; a call here that writes through it needs
                    // the exclusive lock, as the target list takes.
                    memset(work, 0, sizeof(ZeltaDevice));
                    memcpy(work, &e->ZeltaDevice, sizeof(ZeltaDevice));
                    return ZELTA_RefreshDeviceStatsPaced(work, pace);
                });
            if (st == KRBN_FC_PRVDR_NO_HBA) {
                gone = true;
                continue;
            }
            if (st != 0) {
                // No counters were read: the port is left out rather than
                // listed with counters the adapter never gave.
                if (firstFailure == 0)
                    firstFailure = st;
                continue;
            }
            PortCounters c;
            c.names = names;
            // Copied out at once, since the next port overwrites work. The size is that of the
            // local array: 12 counters of 4 bytes, 48 bytes.
            memcpy(c.counters, work->DeviceStatistics.Counters, sizeof c.counters);
            read.push_back(c);
        }
    }
    free(work);

    TSSR_ZELTA_PORTSTAT *head = nullptr, *tail = nullptr;
    uint32_t count = 0;
    bool done = true;
    {
        // Each port read under the handle it has now; a port gone since its
        // read is not listed.
        KrbnFcTreeReadGuard tree;
        // Handles that already have a node. A later port with the same handle is logged and passed
        // over, so no handle is listed twice.
        std::vector<uint64_t> listed;
        for (const PortCounters &c : read) {
            // The entry is looked up and used under this block's guard; the node keeps only its
            // handle.
            ProtocolEntry *e = nullptr;
            const KRBN_FC_PRVDR_STATUS st = PrvdrPortOfNames(__func__, c.names, &e);
            if (st == KRBN_FC_PRVDR_NO_HBA)
                gone = true;
            if (st != 0)
                continue;
            const uint64_t handle = KRBN_FC_PRVDR_GetPortHandle(&e->ZeltaDevice);
            if (std::find(listed.begin(), listed.end(), handle) != listed.end()) {
                // Two ports under one handle: neither can be told by it.
                LogWrite(KRBN_LOG_ERROR, "%s() <%d>: PortHandle 0x%llx is ambiguous", __func__, __LINE__,
                         static_cast<unsigned long long>(handle));
                continue;
            }
            listed.push_back(handle);
            TSSR_ZELTA_PORTSTAT *node = newNode<TSSR_ZELTA_PORTSTAT>();
            if (node == nullptr) {
                LogWrite(KRBN_LOG_ERROR, " ");
                done = false;
                break;
            }
            append(head, tail, node);
            node->PhyPortHandle = handle;
            // The counters are told apart by position alone, so this order has to follow the
            // library's array.
            const uint32_t *counters = c.counters;
            node->ControllerErrorCount = counters[0];
            node->DeviceErrorCount = counters[1];
            node->IOCount = counters[2];
            node->MegabyteCount = counters[3];
            node->LipResetCount = counters[4];
            node->InterruptCount = counters[5];
            node->LinkFailureCount = counters[6];
            node->LossOfSyncCount = counters[7];
            node->LossOfSignalCount = counters[8];
            node->PrimitiveSeqProtocolErrorCount = counters[9];
            node->InvalidTransmissionWordCount = counters[10];
            node->InvalidCRCCount = counters[11];
            count++;
        }
    }
    if (!done) {
        freeNodes(head);
        return KRBN_FC_PRVDR_NO_MEMORY;
    }
    // Read failures other than a missing port leave the returned status alone; the caller sees
    // them only as a shorter list.
    if (firstFailure != 0)
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: ZELTA_RefreshDeviceStats returned %u", __func__, __LINE__, firstFailure);
    *listOut = head;
    *countOut = count;
    PRVDR_EXIT();
    // The ports still there are listed; the answer says one went.
    return gone ? KRBN_FC_PRVDR_STATUS{KRBN_FC_PRVDR_NO_HBA} : KRBN_FC_PRVDR_STATUS{0};
}
