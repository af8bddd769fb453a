// The congestion statistics list of the management library: one entry for
// the port (entry id 128), then one per target it sees. The library builds
// it and its callers (the command line, the daemon's provider) read it by
// field; it is released with ZELTA_FreeSCMRStatisticsList.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct ScmrStatisticsEntry {
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    uint32_t EntryId;
    uint8_t PortId[3];
    char Type[9]; // "Port", "FCP Disk" or "Device"
    // The 26 counters, in the order of the access library's record but for
    // the PUN pair, which the record holds the other way round.
    uint64_t CongestionAlarmCount;   // port only
    uint64_t CongestionWarningCount; // port only
    uint64_t ClearedCongestionCount;
    uint64_t ThrottledDownCount;
    uint64_t ThrottledUpCount;
    uint64_t ReturnedBusyCount;
    uint64_t BottomOutCount;
    uint64_t LinkFailureCount;
    uint64_t LinkUnknownEvent;
    uint64_t LossOfSyncCount;
    uint64_t LossOfSignalCount;
    uint64_t PrimitiveSeqProtocolErrorCount;
    uint64_t InvalidTransmissionWordCount;
    uint64_t InvalidCRCCount;
    uint64_t LinkDeviceSpecificEvent;
    uint64_t DeliveryFailureUnknownCount;
    uint64_t DeliveryTimeoutCount;
    uint64_t DeliveryUnableToRouteCount;
    uint64_t DeliveryFailureDeviceSpecificCount;
    uint64_t CongestionClearCount; // a target's: peer congestion notifications
    uint64_t CongestionLostCreditCount;
    uint64_t CongestionCreditStallCount;
    uint64_t CongestionOversubscriptionCount;
    uint64_t CongestionDeviceSpecificCount;
    uint64_t PunClearCount;
    uint64_t PunCount;
    uint32_t Status;
    char Message[256];
    char Time[32];
    ScmrStatisticsEntry *Next;
};

static_assert(offsetof(ScmrStatisticsEntry, EntryId) == 16, "ScmrStatisticsEntry");
static_assert(offsetof(ScmrStatisticsEntry, PortId) == 20, "ScmrStatisticsEntry");
static_assert(offsetof(ScmrStatisticsEntry, Type) == 23, "ScmrStatisticsEntry");
static_assert(offsetof(ScmrStatisticsEntry, CongestionAlarmCount) == 32, "ScmrStatisticsEntry");
static_assert(offsetof(ScmrStatisticsEntry, PunCount) == 32 + 25 * 8, "ScmrStatisticsEntry");
static_assert(offsetof(ScmrStatisticsEntry, Status) == 240, "ScmrStatisticsEntry");
static_assert(offsetof(ScmrStatisticsEntry, Message) == 244, "ScmrStatisticsEntry");
static_assert(offsetof(ScmrStatisticsEntry, Time) == 500, "ScmrStatisticsEntry");
static_assert(offsetof(ScmrStatisticsEntry, Next) == 536, "ScmrStatisticsEntry");
static_assert(sizeof(ScmrStatisticsEntry) == 544, "ScmrStatisticsEntry");
