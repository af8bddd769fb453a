// Entry points and records of the command-line monitors, exports and
// dumps of the statistics layer: the statistics, temperature, credit-loss,
// congestion and bandwidth monitors, the firmware dumps, the first-
// generation congestion list, the congestion profile command and the plot
// tool lookup.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "../core/core.h"
#include "port_stats.h"

// The message buffers of the parameter checks hold at least this much.
#define SCMR_MESSAGE_ROOM 256

// Congestion-profile parameters: "RevertToDrv" ("RD") and "Activation"
// ("AC"); -1 means not given.
struct ScmrProfileOptionEntry {
    char Alias[4];
    char LongName[16];
    int32_t Value;
};
#define SCMR_PROFILE_OPTIONS 2
// The profile record of the core's profile read and write: disable flag,
// profile control (bit 0: the NVRAM profile applies) and profile.
#define SCMR_PROFILE_RECORD 16

// Bandwidth monitoring parameters: "--Period", "--Interval", "--File".
struct MonitoringOptionEntry {
    char Alias[4];
    char LongName[16];
    char Value[16];
};
#define MONITORING_OPTIONS 3

// One port's bandwidth in one monitoring cycle.
struct BandwidthRecord {
    char TimeStamp[32];
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    char SerialNo[32];
    char Model[32];
    uint64_t IOCount;
    float IOPerSecond;
    float MBPerSecond;
    float AvgResponseTime;
    uint32_t Status; // 53 while measuring, 0 done, 8 no adapter
    BandwidthRecord *Next;
};
static_assert(offsetof(BandwidthRecord, IOCount) == 112, "BandwidthRecord");
static_assert(offsetof(BandwidthRecord, Status) == 132, "BandwidthRecord");
static_assert(sizeof(BandwidthRecord) == 144, "BandwidthRecord");

// First-generation congestion statistics of a port (entry id 128) or of
// one of its targets.
struct ScmStatisticsEntry {
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    uint32_t EntryId;
    uint8_t PortId[3];
    char Type[10]; // "Port", "FCP Disk", "NVMe Disk" or "Device"
    // ControllerErrorCount, DeviceErrorCount, IOCount, MegabyteCount,
    // LipResetCount, InterruptCount, LinkFailureCount, LossOfSyncCount,
    // LossOfSignalCount, PrimitiveSeqProtocolErrorCount,
    // InvalidTransmissionWordCount, InvalidCRCCount, DeliveryFailureUnknown,
    // DeliveryTimeout, DeliveryUnableToRoute, DeliveryFailureDeviceSpecific,
    // PeerCongestionClear, PeerCongestionLostCredit,
    // PeerCongestionCreditStall, PeerCongestionOversubscription,
    // PeerCongestionDeviceSpecific.
    uint32_t Counters[21];
    uint64_t CongestionAlarms;   // port only
    uint64_t CongestionWarnings; // port only
    uint32_t LinkUnknownEvents;        // targets only
    uint32_t LinkDeviceSpecificEvents; // targets only
    uint32_t Status;
    char Message[256];
    char Time[16];
    ScmStatisticsEntry *Next;
};
static_assert(offsetof(ScmStatisticsEntry, Type) == 23, "ScmStatisticsEntry");
static_assert(offsetof(ScmStatisticsEntry, Counters) == 36, "ScmStatisticsEntry");
static_assert(offsetof(ScmStatisticsEntry, CongestionAlarms) == 120, "ScmStatisticsEntry");
static_assert(offsetof(ScmStatisticsEntry, Status) == 144, "ScmStatisticsEntry");
static_assert(offsetof(ScmStatisticsEntry, Time) == 404, "ScmStatisticsEntry");
static_assert(sizeof(ScmStatisticsEntry) == 432, "ScmStatisticsEntry");

extern "C" {

// First-generation congestion list.
extern ScmStatisticsEntry *g_pSanCongMgmt;
uint32_t GetSCMStatistics(CoreDevice *dev, ScmStatisticsEntry **list);
void FreeScmStatsList(ScmStatisticsEntry *list);
uint32_t AddEntryToScmStatisticsList(ScmStatisticsEntry *entry);

// Congestion displays, exports and monitors.
uint32_t DisplayAdapterPortScmrStats(CoreDevice *dev, uint32_t print);
void PrintSANCongestionV2Stats(CoreDevice *dev, const ScmrStatisticsEntry *list, uint32_t flag);
void PrintSANCongestionV2TargetStats(CoreDevice *dev, const ScmrStatisticsEntry *list, uint32_t flag);
void PrintSANCongestionStats(CoreDevice *dev, const ScmStatisticsEntry *list);
void ExportSANCongestionV2StatsToCSVFile(const char *name, const ScmrStatisticsEntry *list, uint32_t flag);
void ExportSANCongestionV2TargetStatsToCSVFile(const char *name, const ScmrStatisticsEntry *list, uint32_t flag);
uint32_t SANCongMgmtV2Statistics(CoreDevice *dev);
uint32_t SANCongMgmtV2TargetStatistics(CoreDevice *dev);
uint32_t SANCongMgmtStatistics(CoreDevice *dev);

// Statistics monitor and reset.
uint32_t CreateThreadForHBAStatistics(CoreDevice *dev);
uint32_t StartQueryHBAStatistics(CoreDevice *dev);
void PrintHBAStatisticsHeader(void);
void PrintHBAStatisticsResult(const CoreDevice *dev, const StatDataEntry *e);
void ExportHBAStatisticsToCsvFile(const StatDataEntry *e, const char *name);
void SaveHBAStatisticsToLogFile(const StatDataEntry *e, FILE *f);
uint32_t StartResetHBAStatistics(CoreDevice *dev);

// Credit-loss monitor.
extern uint32_t gBBCreditStatStatus;
void PrintHBABBCRHeader(void);
void PrintHBABBCreditStats(const CoreDevice *dev, uint32_t port, const FwPrivStatsRecord *rec);
uint32_t StartAdapterGetBBCRStats(CoreDevice *dev);
uint32_t CreateGetBBCreditStatsThread(CoreDevice *dev);
void PrintUserDataForBBCredit(void);

// Temperature monitors.
void DisplayMonitoringHBATemperatureResults(const BoardTempEntry *list);
void ExportAllHbaTemperatureToCsvFile(const BoardTempEntry *list, const char *name);
uint32_t StartMonitoringAdapterTemperaturel(CoreDevice *dev);
uint32_t StartMonitoringTemperatureForAllHBAs(void);
uint32_t CreateThreadForHBAGetBoardTemp(void);

// Congestion profiles.
extern ScmrProfileOptionEntry ScmrProfileParams[SCMR_PROFILE_OPTIONS];
void InitializeScmrProfile(void);
uint32_t ValidateScmrProfileParamName(const char *name);
uint32_t ValidateScmrProfileParamValue(uint32_t row, int32_t value, char *msg);
uint32_t ParseScmrProfileParams(const char *name, const char *value, char *msg);
uint32_t AddScmrProfileParamValue(const char *name, const char *value);
uint32_t GetScmrProfileParamValue(const char *name);
uint32_t UpdateSCMRProfileUserSettings(CoreDevice *dev, uint8_t *profile);
uint32_t ConfigureHBAPortSCMRProfile(CoreDevice *dev);
uint32_t ConfigureAdapterSCMRProfile(CoreDevice *dev, uint32_t all_ports);
uint32_t DisplayHBAPortSCMRProfile(CoreDevice *dev, uint32_t emit_status, uint32_t hba_frame);
uint32_t DisplayAdapterSANCongMgmtOption(CoreDevice *dev, uint32_t all_ports);
uint32_t GetAdapterNvramScmDisableOpt(CoreDevice *dev);

// Plot tool and bandwidth monitoring.
extern MonitoringOptionEntry UserMonitoringSettings[MONITORING_OPTIONS];
uint32_t WEXOSetExternalPlotToolPath(const char *path);
uint32_t WEXOFindExternalPlotToolPath(void);
const char *CoreGetExternalPlotToolPath(void);
void InitializeUserMonitoringParams(void);
uint32_t ValidateUserMonitoringParamName(const char *name);
uint32_t ValidateUserMonitoringParamValue(uint32_t row, int32_t value, char *msg);
uint32_t ParseUserMonitoringParams(const char *name, const char *value, char *msg);
uint32_t AddUserMonitoringParamValue(const char *name, const char *value);
uint32_t GetUserMonitoringParamValue(const char *name);
BandwidthRecord *GetHBABandwidth(CoreDevice *dev, BandwidthRecord *rec);
BandwidthRecord *MonitoringBandwidthAllAdapters(void);
void PrintBandwidthHistoryData(FILE *stream, const BandwidthRecord *list);
void FreeMonitoringBandwidthList(BandwidthRecord *list);
void PrintCongestionMonitoringSectionFieldNames(void);
uint32_t StartMonitoringBandwidthAllHBAs(void);
uint32_t CreateThreadForMonitoringBandwidth(void);

} // extern "C"

extern "C" {

// Firmware and MPI dumps.
uint32_t GetAdapterFirmwareDump(CoreDevice *dev, uint32_t mode, const char *target);
uint32_t GetAdapterPortFirmwareDump(CoreDevice *dev, uint32_t mode, const char *file);
uint32_t GetAdapterPortFirmwareDumpRaw(CoreDevice *dev, const char *file);
uint32_t GetAdapterFirmwareDumpAll(CoreDevice *dev, uint32_t mode, const char *file);
uint32_t ForceAdapterFirmwareDump(void);
uint32_t ForceAdapterMpiFwDump(CoreDevice *dev);
uint32_t GetAdapterMpiFwDump(CoreDevice *dev, const char *file);
uint32_t GetAdapterMpiFwDumpAll(CoreDevice *dev, const char *file);

} // extern "C"
