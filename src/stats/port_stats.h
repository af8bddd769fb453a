// Records and entry points of the port queries of the statistics layer:
// port statistics and rates, the monitor options table, board
// temperature, firmware private statistics, congestion statistics,
// lockdown modes, credit-recovery state and FEC counters. The FC_ layer
// and the command-line handlers read these records by field.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <string>

#include "../core/core.h"
#include "../include/scmr_records.h"
#include "../include/stats_pace.h"

// Result codes of these queries.
#define STATS_ERR_NOT_SUPPORTED 7u
#define STATS_ERR_NO_DEVICE 8u
#define STATS_ERR_RESET_REFUSED 54u
#define STATS_ERR_NO_MEMORY 115u
#define STATS_ERR_UNSUPPORTED_HBA 121u
#define BBCR_ERR_READ 247u
#define BBCR_OFFLINE 248u
#define FEC_ERR_UNSUPPORTED_FW 310u
#define FEC_ERR_RESET_FAILED 312u

// One poll of a port's statistics.
struct StatDataEntry {
    uint64_t ControllerErrors; // "HBA Port Errors"
    uint64_t DeviceErrors;
    uint64_t Resets;
    uint64_t Interrupts;
    uint64_t IOCount;
    uint64_t IOPerSecond;
    uint64_t BytesPerSecond; // "BPS"
    int32_t Status;          // -1 while a poll runs, 0 after it, 8 no adapter, else the access library's failure
    char TimeStamp[32];
};

// The monitor options: a long name, a two-letter alias and the value text.
struct UserOptionEntry {
    char LongName[20];
    char Alias[3];
    char Value[260];
};
#define USER_STAT_OPTIONS 6

// Temperature states and status codes.
#define TEMP_STATE_GOOD 0
#define TEMP_STATE_BELOW_MIN 1
#define TEMP_STATE_ABOVE_MAX 2
#define TEMP_STATE_MBX_UNSUPPORTED 3
#define TEMP_STATE_MBX_FAILED 4
#define TEMP_STATE_BUFFER_SMALL 5
#define TEMP_STATE_UNREADABLE 6
#define TEMP_STATE_UNKNOWN 7
#define TEMP_ST_BUFFER_SMALL 600u
#define TEMP_ST_READ_FAILED 601u
#define TEMP_ST_MBX_FAILED 603u
#define TEMP_ST_MBX_UNSUPPORTED 604u
#define TEMP_ST_NOT_READ 605u

// One temperature reading of one adapter; its first six 16-bit fields are
// the record the daemon hands to GetAdapterAsicBoardTemperature.
struct BoardTempEntry {
    uint16_t Temperature; // whole degrees Celsius
    uint16_t Fraction;    // printed after a point
    uint16_t State;
    int16_t LowAlarm;
    int16_t HighAlarm;
    uint16_t Status;
    char Time[16];
    char Model[32];
    char SerialNo[32];
    uint8_t WWPN[8];
    BoardTempEntry *Next;
};

// The on-chip reading of GetAdapterOnChipThermalTemperature.
struct OnChipThermalRecord {
    uint16_t Temperature;
    uint16_t Fraction;
    uint16_t State;
    uint16_t Status;
    char Time[16];
    uint8_t WWPN[8];
};

// One chip temperature reading.
struct ChipTemperatureReading {
    int16_t Temperature; // whole degrees Celsius
    int16_t Fraction;
    uint16_t Status; // 0 good, 1 below the low alarm, 2 above the high alarm, 3 to 6 read errors
    int16_t Result;  // 0 for a reading, else an error code
    char Time[16];
};
static_assert(sizeof(ChipTemperatureReading) == 24, "ChipTemperatureReading");

// Firmware private statistics: 128 words, of which the firmware fills
// the first 62.
struct FwPrivStatsRecord {
    uint32_t Words0[24];
    uint32_t SyStatProtocolErr; // word 24
    uint32_t Words25[6];
    uint32_t SyStatELSProtoErr; // word 31
    uint32_t Words32[26];
    uint32_t SyStatFECCorrErr;          // word 58
    uint32_t SyStatFECUncorrErr;        // word 59
    uint32_t SyStatFpmRcvdBufCrLostDrv; // word 60, credits lost on receive
    uint32_t SyStatFpmXmitCrLostDrv;    // word 61, credits lost on transmit
    uint32_t Words62[66];
};

// Congestion statistics of a port (entry id 128) or of one of its targets.
#define SCMR_ENTRY_PORT 128u
#define SCMR_ST_OK 0u
#define SCMR_ST_PORT_NOT_READ 261u
#define SCMR_ST_READ_FAILED 262u
#define SCMR_ST_RESET_FAILED 263u
#define SCMR_ST_FEATURE_DISABLED 267u
#define SCMR_ST_STOPPED 268u
#define SCMR_ST_TARGET_ABSENT 116u
#define SCMR_ST_DRIVER_UNSUPPORTED 120u
#define SCMR_COUNTERS 26


// Running credit-recovery state of one port (SDGetBBCRData).
struct BBCreditData {
    uint8_t Status; // 1 enabled, 2 recovery not running
    uint8_t State;  // 1 online, 0 offline
    uint8_t ConfiguredBBSCN;
    uint8_t NegotiatedBBSCN; // only online
    uint8_t OfflineReason;   // only offline
    uint8_t Reserved[3];
};

// Lockdown modes and their results.
#define LOCKDOWN_MODE_CONFIG 0u
#define LOCKDOWN_MODE_FW_UPDATE 1u
#define LOCKDOWN_MODE_MPI 2u
#define LOCKDOWN_ERR_NO_MPI 221u
#define LOCKDOWN_ERR_FW 222u
#define LOCKDOWN_ERR_DRIVER 223u
#define LOCKDOWN_ERR_MPI_NOT_RUNNING 224u

static_assert(sizeof(StatDataEntry) == 96, "StatDataEntry");
static_assert(offsetof(StatDataEntry, Status) == 56, "StatDataEntry");
static_assert(offsetof(StatDataEntry, TimeStamp) == 60, "StatDataEntry");
static_assert(sizeof(UserOptionEntry) == 283, "UserOptionEntry");
static_assert(offsetof(BoardTempEntry, Status) == 10, "BoardTempEntry");
static_assert(offsetof(BoardTempEntry, Time) == 12, "BoardTempEntry");
static_assert(offsetof(BoardTempEntry, Model) == 28, "BoardTempEntry");
static_assert(offsetof(BoardTempEntry, SerialNo) == 60, "BoardTempEntry");
static_assert(offsetof(BoardTempEntry, WWPN) == 92, "BoardTempEntry");
static_assert(offsetof(BoardTempEntry, Next) == 104, "BoardTempEntry");
static_assert(sizeof(BoardTempEntry) == 112, "BoardTempEntry");
static_assert(offsetof(OnChipThermalRecord, Time) == 8, "OnChipThermalRecord");
static_assert(offsetof(OnChipThermalRecord, WWPN) == 24, "OnChipThermalRecord");
static_assert(sizeof(OnChipThermalRecord) == 32, "OnChipThermalRecord");
static_assert(sizeof(FwPrivStatsRecord) == 512, "FwPrivStatsRecord");
static_assert(offsetof(FwPrivStatsRecord, SyStatProtocolErr) == 96, "FwPrivStatsRecord");
static_assert(offsetof(FwPrivStatsRecord, SyStatELSProtoErr) == 124, "FwPrivStatsRecord");
static_assert(offsetof(FwPrivStatsRecord, SyStatFECCorrErr) == 232, "FwPrivStatsRecord");
static_assert(offsetof(FwPrivStatsRecord, SyStatFECUncorrErr) == 236, "FwPrivStatsRecord");
static_assert(offsetof(FwPrivStatsRecord, SyStatFpmXmitCrLostDrv) == 244, "FwPrivStatsRecord");
static_assert(sizeof(BBCreditData) == 8, "BBCreditData");
static_assert(offsetof(BBCreditData, OfflineReason) == 4, "BBCreditData");

// The one lock of the statistics poll, the statistics resets and the
// congestion list build: it guards the process-wide statistics entry and
// the devices' statistics blocks and rate bookkeeping. A caller that
// copies a device record the poll writes, or reads the entry a poll
// returned, holds it around the call and the copy (it is recursive).
std::recursive_mutex &stats_poll_mutex();

// The 12-hour clock text ("hh:mm:ss AM", at most 15 characters) of when,
// or of the current time when when is null; empty when the local time
// cannot be computed.
void stats_clock_text(char *out, size_t size, const time_t *when);

// The report frame's escaper (cli_xml::escape) under the name the library
// exports; the subsystems call the frame's.
std::string stats_xml_text(const std::string &text);

// The wait of the statistics rate for a read of the device at `now`: the
// SetRate seconds when its last read was in that same second, else 0.
// The caller holds stats_poll_mutex.
uint32_t stats_rate_wait(const CoreDevice *dev, time_t now);
// The port's statistics read at `now`, for the rate's next look (kept by
// the port's name across refreshes). The caller holds stats_poll_mutex.
void stats_mark_read(CoreDevice *dev, time_t now);

struct AdapterBBCRInfo; // the credit-recovery request of the port features

extern "C" {

// Port statistics and rates.
extern StatDataEntry *gGetStatDataStatNewEntry;
extern uint32_t gHBAStatStatus;
extern std::atomic<uint32_t> g_bStopGetStat; // monitor stop flag
StatDataEntry *GetHBAStatistics(CoreDevice *dev);
// GetHBAStatistics with this poll's own outcome in *status (0, or the
// failure of the read), which the shared entry may lose to the next poll.
StatDataEntry *PollHBAStatistics(CoreDevice *dev, uint32_t *status);
// PollHBAStatistics that answers the statistics rate's wait in the pace in
// place of making it: the device is then not read, and the entry and
// *status are not touched.
StatDataEntry *PollHBAStatisticsPaced(CoreDevice *dev, uint32_t *status, ZeltaStatsPace *pace);
uint32_t ResetHBAStatistics(CoreDevice *dev);
StatDataEntry *ResetHBAStatisticsCounter(CoreDevice *dev);
void FreeHBAStatisticList(void);

// Monitor options.
extern UserOptionEntry UserHBAStatTable[USER_STAT_OPTIONS];
uint32_t ValidateHBAStatisticsParamName(const char *name);
uint32_t ValidateHBAStatisticsParamValue(uint32_t index, uint32_t value, char *message);
uint32_t ValidateGetTemperatureParamName(const char *name);
uint32_t ValidateGetTemperatureParamValue(uint32_t index, int32_t value, char *message);
void AddUserDataForHBAStatistics(const char *name, const char *value, int32_t rows);
int32_t GetStatisticsUserConfig(const char *name, char *value);
void ResetDefaultUserStatSettings(void);
void PrintUserDataForHBAStatistics(void);
void PrintUserDataForThermalTempSettings(void);
void PrintCurSettingsForMotitorCongestion(void);

// Board temperature.
extern uint32_t gBoardTempStatus;
extern OnChipThermalRecord *gHBAOnChipThermalTemperature;
uint32_t GetAdapterAsicBoardTemperature(CoreDevice *dev, void *record);
OnChipThermalRecord *GetAdapterOnChipThermalTemperature(CoreDevice *dev, OnChipThermalRecord *rec);
int32_t SaveAdapterOnChipThermalTemperatureToFile(const OnChipThermalRecord *rec, FILE *stream);
BoardTempEntry *ReadAdapterTemperature(CoreDevice *dev);
BoardTempEntry *ReadTemperatureAllAdapters(void);
void FreeBoardTemperatureList(BoardTempEntry *list);
void FreeHBABoardTempList(void);
uint32_t DisplayAdapterBoardTemperatureInfo(CoreDevice *dev, uint32_t open, uint32_t close);
const char *GetBoardTempStateText(uint32_t state);

// Firmware private statistics.
uint32_t GetAdapterFwPrivateStatsData(CoreDevice *dev, FwPrivStatsRecord *rec, uint32_t size);
// GetAdapterFwPrivateStatsData that answers the statistics rate's wait in
// the pace (result 0, nothing read) in place of making it; the read after
// the wait keeps the time the wait was found at.
uint32_t GetAdapterFwPrivateStatsDataPaced(CoreDevice *dev, FwPrivStatsRecord *rec, uint32_t size,
                                           ZeltaStatsPace *pace);

// Congestion statistics.
extern std::atomic<uint32_t> g_bStopGetSanCongMgmtStat; // congestion monitor stop flag
extern ScmrStatisticsEntry *g_pSanCongMgmtV2;
uint32_t GetSCMRStatistics(CoreDevice *dev, ScmrStatisticsEntry **list);
void FreeScmrStatsList(ScmrStatisticsEntry *list);
uint32_t AddEntryToScmrStatisticsList(ScmrStatisticsEntry *entry);
uint32_t SANCongMgmtResetStatistics(CoreDevice *dev);

// FEC error counters.
uint32_t ResetFECCounters(CoreDevice *dev);
uint32_t ResetAdapterFECErrorCounters(CoreDevice *dev, uint32_t all_ports, uint32_t emit_status, uint32_t hba_frame);
uint32_t ResetAllAdaptersFECErrorCounters(void *unused, uint32_t all_ports, uint32_t emit_status, uint32_t hba_frame);

uint32_t DisplayAdapterFECErrorCounters(CoreDevice *dev, uint32_t all_ports, uint32_t emit_status, uint32_t hba_frame);
uint32_t XML_EmitDisplayAdapterRcvdFECErrorCounters(CoreDevice *dev, uint32_t all_ports, uint32_t emit_status,
                                                    uint32_t hba_frame, uint32_t correctable, uint32_t uncorrectable);

// Credit-recovery state.
char *GetBBCreditOfflineReasonCodeString(uint32_t code, char *buf, uint32_t size);
uint32_t GetAdapterBBCreditInfo(CoreDevice *dev, BBCreditData *data);
uint32_t CopyBBCreditData(CoreDevice *dev, const BBCreditData *data, AdapterBBCRInfo *info);
uint32_t GetAdapterBBCreditData(CoreDevice *dev, AdapterBBCRInfo *info, uint32_t all_ports);
uint32_t GetAdapterBBCRInfo(CoreDevice *dev, AdapterBBCRInfo *info, uint32_t all_ports);
void PrintBBCrData(const BBCreditData *data);
uint32_t DisplayAdapterBBCreditsInfo(CoreDevice *dev, uint32_t all_ports, uint32_t show_state, uint32_t emit_status,
                                     uint32_t hba_frame);
uint32_t DisplayAllAdaptersBBCreditsInfo(uint32_t all_ports, uint32_t show_state);
uint32_t XML_EmitDisplayAdapterBBCreditsInfo(CoreDevice *dev, AdapterBBCRInfo *info, uint32_t show_state,
                                             uint32_t emit_status, uint32_t hba_frame);
uint32_t DisplayAdapterBBCreditsStats(CoreDevice *dev, uint32_t unused, uint32_t emit_status, uint32_t hba_frame);
uint32_t XML_EmitDisplayAdapterBBCreditsStats(CoreDevice *dev, uint32_t state, uint32_t received,
                                              uint32_t transmitted, uint32_t emit_status, uint32_t hba_frame);

// Lockdown modes.
uint32_t GetAdapterLockdownMode(CoreDevice *dev, uint32_t mode, uint8_t *flag);
uint32_t GetAdapterConfigLockdownMode(CoreDevice *dev, uint8_t *flag);
uint32_t GetAdapterFwLockdownMode(CoreDevice *dev, uint8_t *flag);
uint32_t GetAdapterMpiDisableMode(CoreDevice *dev, uint8_t *flag);

} // extern "C"
