// Congestion management of a port and its targets: their state, their
// statistics and its reset, and the port's PLWT profile.
#include "prvdr.h"
#include "prvdr_list.h"

#include <cstring>
#include <initializer_list>

using namespace krbn_prvdr;
using namespace prvdr_list;

namespace {

constexpr uint8_t kFeatureCongestion = 6;

// The admission checks, applied in the order each operation lists them.
enum class Check { Family, Virtual, Supported, Enabled, Registered, DriverScmr, DriverScm };

KRBN_FC_PRVDR_STATUS refuse(const char *func, KRBN_FC_PRVDR_STATUS status, const char *why)
{
    LogWrite(KRBN_LOG_ERROR, "%s() <%d>: %s", func, __LINE__, why);
    return status;
}

// The checks run in list order and the first refusal is the answer, so the order decides the
// status of a port that fails several. With {Family, Virtual, Supported}, a virtual port that also
// lacks the feature answers KRBN_FC_PRVDR_VIRTUAL_PORT. A result of 0 means that the whole list
// passed. func is the operation's name for the log.
KRBN_FC_PRVDR_STATUS admit(const char *func, ZeltaDevice *d, std::initializer_list<Check> checks)
{
    for (Check c : checks) {
        switch (c) {
        case Check::Family:
            if (!PrvdrInPlwtFamilies(d))
                return refuse(func, KRBN_FC_PRVDR_OPTION_UNSUPPORTED, "Option Unsupported on HBA");
            break;
        case Check::Virtual:
            if (d->DeviceNodeProperty.PortInterfaceType == 3)
                return refuse(func, KRBN_FC_PRVDR_VIRTUAL_PORT, "Not applicable to Virtual Port");
            break;
        case Check::Supported:
            // CheckFeatureSupport answers 0 when the feature is there, the opposite sense of
            // PrvdrInPlwtFamilies above.
            if (CheckFeatureSupport(d, kFeatureCongestion) != 0)
                return refuse(func, KRBN_FC_PRVDR_OPTION_UNSUPPORTED, "Congestion management not supported");
            break;
        // The braces confine enabled and st to this case, since C++ lets no later label jump past
        // their initialisation. A query that fails passes the library's own status on; one that
        // succeeds with a value other than 1 becomes KRBN_FC_PRVDR_PLWT_DISABLED.
        case Check::Enabled: {
            uint8_t enabled = 0;
            const ZeltaStatus st = ZELTA_IsPLWTFeatureEnabled(d, &enabled);
            if (st != 0)
                return refuse(func, st, "ZELTA_IsPLWTFeatureEnabled failed");
            if (enabled != 1)
                return refuse(func, KRBN_FC_PRVDR_PLWT_DISABLED, "PLWT Feature is disabled !!");
            break;
        }
        case Check::Registered:
            if (CoreGetSanCongMgmtFabricConnectionMode(d) == 0)
                return refuse(func, KRBN_FC_PRVDR_SCM_FABRIC_UNAVAILABLE,
                              "Congestion Management not available on connected fabric");
            break;
        case Check::DriverScmr:
            if (!CoreIsDriverWithSanCongMgmtV2Support(d))
                return refuse(func, KRBN_FC_PRVDR_DRIVER_UNSUPPORTED, "Option unsupported by driver");
            break;
        // This is the weaker of the two driver checks: either kind of support satisfies it, where
        // DriverScmr demands V2. The statistics reset uses this one, the port's statistics the
        // stricter one.
        case Check::DriverScm:
            if (!CoreIsDriverWithSanCongMgmtV2Support(d) && !CoreIsDriverWithSanCongMgmtSupport(d))
                return refuse(func, KRBN_FC_PRVDR_DRIVER_UNSUPPORTED, "Option unsupported by driver");
            break;
        }
    }
    return 0;
}

// Reads eight bytes of w and makes 23 characters of them (eight pairs and seven colons), so a
// field needs 24 bytes to hold the whole name.
void wwnText(char *text, size_t size, const uint8_t *w)
{
    KRBN_FC_PRVDR_Snprintf(text, size, size - 1, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3],
                           w[4], w[5], w[6], w[7]);
}

void portIdText(char *text, size_t size, const uint8_t *id)
{
    KRBN_FC_PRVDR_Snprintf(text, size, size - 1, "%02x:%02x:%02x", id[0], id[1], id[2]);
}

// A text of a library record into a field, cut to the field; the source
// is read no further than its own width.
template <size_t N, size_t M>
void copyText(char (&to)[N], const char (&from)[M])
{
    // The length stops at N - 1, which leaves room for a terminator, and at M, since a source that
    // fills its field may carry none. With N = 8, M = 16 and a text of 12 characters, 7 are copied
    // and one zero follows. The memset clears the rest of the field too, so no earlier text
    // remains behind a shorter one.
    const size_t n = strnlen(from, N - 1 < M ? N - 1 : M);
    memcpy(to, from, n);
    memset(to + n, 0, N - n);
}

// The counters a port and a target share, by name (the library keeps
// them in another order).
template <typename T>
void copySharedCounters(T *to, const ScmrStatisticsEntry *from)
{
    // T has to offer these fields by name. The last five change theirs on the way: the record's
    // Congestion counters become the PeerCongestion ones. Counters that just one side has, such as
    // alarms and warnings for the port or the PUN counts for a target, are set by the callers.
    to->ClearedCongestionCount = from->ClearedCongestionCount;
    to->ThrottledUpCount = from->ThrottledUpCount;
    to->ThrottledDownCount = from->ThrottledDownCount;
    to->BottomOutCount = from->BottomOutCount;
    to->ReturnedBusyCount = from->ReturnedBusyCount;
    to->LinkFailureCount = from->LinkFailureCount;
    to->LinkUnknownEvent = from->LinkUnknownEvent;
    to->LossOfSyncCount = from->LossOfSyncCount;
    to->LossOfSignalCount = from->LossOfSignalCount;
    to->LinkDeviceSpecificEvent = from->LinkDeviceSpecificEvent;
    to->PrimitiveSeqProtocolErrorCount = from->PrimitiveSeqProtocolErrorCount;
    to->InvalidTransmissionWordCount = from->InvalidTransmissionWordCount;
    to->InvalidCRCCount = from->InvalidCRCCount;
    to->DeliveryFailureUnknownCount = from->DeliveryFailureUnknownCount;
    to->DeliveryTimeoutCount = from->DeliveryTimeoutCount;
    to->DeliveryUnableToRouteCount = from->DeliveryUnableToRouteCount;
    to->DeliveryFailureDeviceSpecificCount = from->DeliveryFailureDeviceSpecificCount;
    to->PeerCongestionClearCount = from->CongestionClearCount;
    to->PeerCongestionLostCreditCount = from->CongestionLostCreditCount;
    to->PeerCongestionCreditStallCount = from->CongestionCreditStallCount;
    to->PeerCongestionOversubscriptionCount = from->CongestionOversubscriptionCount;
    to->PeerCongestionDeviceSpecificCount = from->CongestionDeviceSpecificCount;
}

// Reads the profile, lets `change` edit it and writes it back.
template <typename F>
KRBN_FC_PRVDR_STATUS changeProfile(const char *func, uint64_t portHandle, F &&change)
{
    // The guard lives to the end of the function, so the port found in the tree stays covered for
    // both the read and the write of its profile. PRVDR_ENTER and PRVDR_EXIT are left to the two
    // callers.
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!PrvdrResolvePort(func, portHandle, &p, &st))
        return st;
    ZeltaDevice *d = &p->ZeltaDevice;
    st = admit(func, d, {Check::Family, Check::Virtual, Check::Supported});
    if (st != 0)
        return st;
    uint8_t profile[16] = {};
    // The whole 16-byte block is read first because the whole block is written back: bytes that
    // change does not touch keep the values they had. A failed read must return before the write,
    // or the zeroed buffer would replace the port's profile.
    st = ZELTA_GetSCMRProfile(d, profile);
    if (st != 0)
        return refuse(func, st, "ZELTA_GetSCMRProfile failed");
    change(profile);
    return ZELTA_SetSCMRProfile(d, profile);
}

} // namespace

// Asks the library directly, without the admission checks, so the answer may also be a library
// status. When the handle does not resolve, *enabled is left as the caller set it.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_IsPLWTFeatureEnabled(uint32_t, uint64_t portHandle, uint8_t *enabled)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st))
        st = ZELTA_IsPLWTFeatureEnabled(&p->ZeltaDevice, enabled);
    PRVDR_EXIT();
    return st;
}

// The port's state, id and names are filled in before the admission checks, so a refused port can
// still be shown with its identity. Time stamp and congestion state start as "N/A" and are
// replaced only when the library delivers a statistics record.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortPLWTStats(uint32_t, uint64_t portHandle, TSSR_ZELTA_PORT_PLWT_STATS *stats)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        return st;
    }
    ZeltaDevice *d = &p->ZeltaDevice;
    GetPortStatus(d, stats->HBAStatus, sizeof stats->HBAStatus);
    portIdText(stats->PortID, sizeof stats->PortID, d->DevicePortProperty.PortId);
    memcpy(stats->NodeName, p->WWNN, sizeof stats->NodeName);
    memcpy(stats->PortName, p->WWPN, sizeof stats->PortName);
    put(stats->TimeStamp, "N/A");
    put(stats->CongestionCurrentState, "N/A");

    TSSR_ZELTA_PLWT_TEXTS scratch;
    // Enabled stands last, so KRBN_FC_PRVDR_PLWT_DISABLED comes only from a port that has passed
    // the other checks, the driver's included.
    st = admit(__func__, d, {Check::Family, Check::Virtual, Check::Supported, Check::DriverScmr, Check::Enabled});
    if (st == KRBN_FC_PRVDR_PLWT_DISABLED)
        KRBN_FC_PRVDR_GetPortPLWTStatsDetails(d, &scratch);
    if (st != 0) {
        PRVDR_EXIT();
        return st;
    }
    ScmrStatisticsEntry *list = nullptr;
    st = ZELTA_GetSCMRStatisticsList(d, &list);
    // The test is on the list and not on st: records that arrive are used whatever the status, and
    // that status is still returned. Only the first entry is read here, because it is the port's;
    // KRBN_FC_PRVDR_PerapareTargetPLWTStatsList takes the ones behind it.
    if (list != nullptr) {
        stats->CongestionAlarm = list->CongestionAlarmCount;
        stats->CongestionWarning = list->CongestionWarningCount;
        copySharedCounters(stats, list);
        memcpy(stats->PortName, list->WWPN, sizeof stats->PortName);
        copyText(stats->TimeStamp, list->Time);
        copyText(stats->Message, list->Message);
        KRBN_FC_PRVDR_GetPortPLWTStatsDetails(d, &scratch);
        copyText(stats->CongestionCurrentState, scratch.CongestionCurrentState);
    }
    ZELTA_FreeSCMRStatisticsList(list);
    PRVDR_EXIT();
    return st;
}

// Converts the library's records into a list of its own, which the caller releases with
// KRBN_FC_PRVDR_FreeTargetPLWTStatsList. The result is whole or empty: if a node cannot be
// allocated, those already built are freed and the outputs become null and 0. Null statistics, or
// a port entry without followers, give the same empty result.
void KRBN_FC_PRVDR_PerapareTargetPLWTStatsList(const ScmrStatisticsEntry *statistics,
                                               TSSR_ZELTA_TARGET_PLWT_STATS **listOut, uint32_t *countOut)
{
    TSSR_ZELTA_TARGET_PLWT_STATS *head = nullptr, *tail = nullptr;
    uint32_t count = 0;
    // The first entry is the port's.
    for (const ScmrStatisticsEntry *e = statistics != nullptr ? statistics->Next : nullptr; e != nullptr;
         e = e->Next) {
        TSSR_ZELTA_TARGET_PLWT_STATS *node = newNode<TSSR_ZELTA_TARGET_PLWT_STATS>();
        if (node == nullptr) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: TSSR_ZELTA_TARGET_PLWT_STATS Memory Allocation Failed", __func__,
                     __LINE__);
            freeNodes(head);
            head = nullptr;
            count = 0;
            break;
        }
        copyText(node->Message, e->Message);
        // The three copies take the width of the destination field, so the record's fields must be
        // at least as wide.
        memcpy(node->NodeName, e->WWNN, sizeof node->NodeName);
        memcpy(node->PortName, e->WWPN, sizeof node->PortName);
        memcpy(node->PortID, e->PortId, sizeof node->PortID);
        copyText(node->TimeStamp, e->Time);
        copySharedCounters(node, e);
        node->PUNCount = e->PunCount;
        node->PUNClearCount = e->PunClearCount;
        append(head, tail, node);
        count++;
    }
    *listOut = head;
    *countOut = count;
}

void KRBN_FC_PRVDR_FreeTargetPLWTStatsList(TSSR_ZELTA_TARGET_PLWT_STATS *list) { freeNodes(list); }

// Both outputs are cleared first, so each early return leaves an empty list that may be handed to
// the free function. The library's records are released here once converted; the caller owns only
// the converted list.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetPLWTStats(uint32_t, uint64_t portHandle,
                                                     TSSR_ZELTA_TARGET_PLWT_STATS **list, uint32_t *count)
{
    PRVDR_ENTER();
    *list = nullptr;
    *count = 0;
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st))
        st = admit(__func__, &p->ZeltaDevice, {Check::Enabled});
    // The test of p catches a handle that did not resolve although st is still 0; without it the
    // next call would go through a null pointer.
    if (p == nullptr || st != 0) {
        PRVDR_EXIT();
        return st;
    }
    ScmrStatisticsEntry *statistics = nullptr;
    st = ZELTA_GetSCMRStatisticsList(&p->ZeltaDevice, &statistics);
    KRBN_FC_PRVDR_PerapareTargetPLWTStatsList(statistics, list, count);
    ZELTA_FreeSCMRStatisticsList(statistics);
    PRVDR_EXIT();
    return st;
}

// Needs a registered fabric connection, which reading the statistics does not ask for, but not
// that the feature is enabled.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ResetPLWTStatistics(uint32_t, uint64_t portHandle)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        st = admit(__func__, &p->ZeltaDevice,
                   {Check::Family, Check::Virtual, Check::Supported, Check::Registered, Check::DriverScm});
        if (st == 0)
            st = ZELTA_SANCongMgmtResetStatistics(&p->ZeltaDevice);
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortPLWTCheck(uint32_t, uint64_t portHandle, TSSR_ZELTA_PORT_PLWT_CHECK *check)
{
    PRVDR_ENTER();
    // The refresh writes the port's record in the library's tree.
    KrbnFcTreeWriteGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        return st;
    }
    ZeltaDevice *d = &p->ZeltaDevice;
    ZELTA_UpdatePortProperty(d);
    GetPortStatus(d, check->HBAStatus, sizeof check->HBAStatus);
    memcpy(check->PortName, p->WWPN, sizeof check->PortName);
    memcpy(check->NodeName, p->WWNN, sizeof check->NodeName);
    memcpy(check->PortID, d->DevicePortProperty.PortId, sizeof check->PortID);

    TSSR_ZELTA_PLWT_TEXTS texts;
    // This status is the one returned at the end; the fields below are filled in whatever it is.
    st = KRBN_FC_PRVDR_GetPortPLWTStatsDetails(d, &texts);
    copyText(check->CongestionCurrentState, texts.CongestionCurrentState);
    copyText(check->CongestionSeverity, texts.CongestionSeverity);
    copyText(check->SecondsSinceLastEvent, texts.SecondsSinceLastEvent);
    copyText(check->FabricConnectionFlags, texts.FabricConnectionFlags);
    copyText(check->LinkIntegrityEvents, texts.LinkIntegrityEvents);
    copyText(check->DeliveryNotificationEvents, texts.DeliveryNotificationEvents);

    const DevicePortProperty &pp = d->DevicePortProperty;
    // The lane byte is read only for a port that isTulpHBA accepts, where 1 and 2 have their own
    // texts and other values read "Disabled". Other ports show "N/A".
    if (isTulpHBA(d)) {
        const uint8_t lane = pp.ScmV2Byte;
        put(check->VirtualLane, lane == 1 ? "Operational" : lane == 2 ? "Non-Operational" : "Disabled");
    } else {
        put(check->VirtualLane, "N/A");
    }
    const uint8_t throttle = pp.ScmV2Flags;
    // The port's own flag decides when it is 1 or 2. For other values the driver's top attribute
    // bit does: a flag of 0 with attributes 0x80000000 gives "Disabled", and with that bit clear
    // "None".
    if (throttle == 1)
        put(check->IOThrottling, "None");
    else if (throttle == 2)
        put(check->IOThrottling, "Active");
    else
        put(check->IOThrottling, (d->DeviceDriverProperty.DriverAttributes >> 31) & 1 ? "Disabled" : "None");
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetPLWTCheck(uint32_t, uint64_t portHandle, uint32_t targetHandle,
                                                     TSSR_ZELTA_TARGET_PLWT_STATE *state)
{
    PRVDR_ENTER();
    // The refresh writes the target's record in the library's tree.
    KrbnFcTreeWriteGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        return st;
    }
    ProtocolEntry *entry = nullptr;
    uint16_t position = 0;
    // The search also yields the protocol entry that holds the target and the target's position
    // there. The calls below use that entry's device and not p's, since the position counts only
    // within it.
    ZeltaTarget *t = PrvdrFindTarget(p, targetHandle, &entry, &position);
    if (t == nullptr) {
        PRVDR_EXIT();
        return refuse(__func__, KRBN_FC_PRVDR_TARGET_NOT_FOUND, "Target not found");
    }
    // The refresh has to come before the details are read through t, or the state would be made
    // from the older record.
    ZELTA_UpdateDiscTargetProperty(&entry->ZeltaDevice, position);
    st = KRBN_FC_PRVDR_GetTargetPLWTStatsDetails(&entry->ZeltaDevice, t, state);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortPLWTProfile(uint32_t, uint64_t portHandle,
                                                     TSSR_ZELTA_PORT_PLWT_PROFILE *profile)
{
    PRVDR_ENTER();
    // The refresh writes the port's record in the library's tree.
    KrbnFcTreeWriteGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        return st;
    }
    memset(profile, 0, sizeof *profile);
    ZeltaDevice *d = &p->ZeltaDevice;
    ZELTA_UpdatePortProperty(d);
    GetPortStatus(d, profile->HBAStatus, sizeof profile->HBAStatus);
    wwnText(profile->PortName, sizeof profile->PortName, p->WWPN);
    wwnText(profile->NodeName, sizeof profile->NodeName, p->WWNN);
    portIdText(profile->PortID, sizeof profile->PortID, d->DevicePortProperty.PortId);
    // The model is asked for at once so that a refused port shows it too, but its status is kept
    // aside. It is looked at only after the admission checks, whose refusal therefore takes
    // precedence.
    const ZeltaStatus model = ZELTA_GetFCAdapterDecription(d, profile->HBAModel, sizeof profile->HBAModel);
    put(profile->ConfigurationStatus, "N/A");
    put(profile->ProfileManagement, "N/A");
    put(profile->ProfileActivation, "N/A");
    ZELTA_GetPortIndex(d, &profile->HBAPort);
    profile->HBAInstance = d->Instance;

    st = admit(__func__, d, {Check::Family, Check::Virtual, Check::Supported});
    if (st == 0 && model != 0)
        st = refuse(__func__, model, "ZELTA_GetFCAdapterDecription failed");
    uint8_t bytes[16] = {};
    if (st == 0) {
        st = ZELTA_GetSCMRProfile(d, bytes);
        if (st != 0)
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: ZELTA_GetSCMRProfile failed, status = %u", __func__, __LINE__, st);
    }
    if (st == 0) {
        static const char *const kPolicies[] = {"Monitor Only", "Conservative", "Moderate", "Aggressive", "Defensive"};
        // Zero stands for enabled here. Values above 1 leave the "N/A" set earlier. As an example,
        // bytes 0, 1, 2 read as "Enabled", "NVRAM" and "Moderate".
        if (bytes[0] == 0 || bytes[0] == 1)
            put(profile->ConfigurationStatus, bytes[0] == 0 ? "Enabled" : "Disabled");
        put(profile->ProfileManagement, bytes[1] == 0 ? "Driver_Settings" : bytes[1] == 1 ? "NVRAM" : "Unknown");
        // The comparison with 5 keeps the index inside kPolicies, so it must change together with
        // the table.
        put(profile->ProfileActivation, bytes[2] < 5 ? kPolicies[bytes[2]] : "Unknown");
    }
    PRVDR_EXIT();
    return st;
}

// Replaces only byte 1, the source of the settings: KRBN_FC_PRVDR_GetPortPLWTProfile shows 0 as
// "Driver_Settings" and 1 as "NVRAM". The chosen policy in byte 2 stays.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetPortPLWTProfileManagement(uint32_t, uint64_t portHandle, uint8_t control)
{
    PRVDR_ENTER();
    const KRBN_FC_PRVDR_STATUS st = changeProfile(__func__, portHandle, [control](uint8_t *b) { b[1] = control; });
    PRVDR_EXIT();
    return st;
}

// Sets two bytes in one write, so policy and source cannot drift apart. Policy 3 is stored as
// bytes 1, 3 and reads back as "NVRAM" and "Aggressive".
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetPortPLWTProfileActivation(uint32_t, uint64_t portHandle, uint8_t policy)
{
    PRVDR_ENTER();
    const KRBN_FC_PRVDR_STATUS st = changeProfile(__func__, portHandle, [policy](uint8_t *b) {
        b[1] = 1; // a chosen profile comes from the NVRAM
        b[2] = policy;
    });
    PRVDR_EXIT();
    return st;
}
