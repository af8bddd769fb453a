// CNA management: the records of the FCoE engine channel, the field-table
// rows that describe every converged statistics, log and panic-log buffer,
// the converged (DCE) statistics state and the engine's command handlers.
#pragma once

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include "../core/core.h"

// ---------------------------------------------------------------------------
// The engine channel.

#define CORVO_DATA_AREA 33224u
#define CORVO_INFO_SIZE 32768u
#define CORVO_SEGMENT_DATA 65536

// Commands (the low 16 bits of iParam).
#define CORVO_CMD_RESET 1u
#define CORVO_CMD_FW_VERSION 2u
#define CORVO_CMD_FW_UPDATE 3u
#define CORVO_CMD_MANAGE 4u

// Management operations.
#define CORVO_OP_READ_MEMORY 0
#define CORVO_OP_WRITE_MEMORY 1
#define CORVO_OP_SET_PARAMS 2
#define CORVO_OP_GET_INFO 3

// Information kinds of an information query.
#define CORVO_INFO_LOG_LAYOUT 1u
#define CORVO_INFO_LOG_DATA 2u
#define CORVO_INFO_PORT_STATS 3u
#define CORVO_INFO_LIF_STATS 4u
#define CORVO_INFO_CHIP_STATS 5u
#define CORVO_INFO_PARAMS 6u
#define CORVO_INFO_PANIC_LOG 7u

// Statuses of the status records.
#define CORVO_ST_NO_DEVICE 8u
#define CORVO_ST_NO_MEMORY 115u
#define CORVO_ST_RESET_FAILED 1101u
#define CORVO_ST_VERSION_FAILED 1102u
#define CORVO_ST_UPDATE_FAILED 1103u
#define CORVO_ST_MANAGE_FAILED 1104u
#define CORVO_ST_BAD_SEGMENT 1108u

// Bits of the port's FCoE-engine state word.
#define CORVO_STATE_VALID 0x8u
#define CORVO_STATE_GOLDEN 0x4u

// One piece of a firmware image; the pieces in order make the image.
struct CorvoFwSegment {
    uint32_t Kind; // 1
    int32_t DataSize;
    uint8_t Data[CORVO_SEGMENT_DATA];
    CorvoFwSegment *Next;
};
static_assert(sizeof(CorvoFwSegment) == 65552 && offsetof(CorvoFwSegment, Next) == 65544, "CorvoFwSegment");

struct CorvoUpdateFwInfo {
    int32_t TotalSize;
    CorvoFwSegment Segment; // the first segment
};

struct CorvoMemoryParams {
    uint32_t StartingAddr;
    uint32_t Word1;
    uint32_t Word2; // the third parameter word of a memory write
};

struct CorvoConfigParams {
    uint32_t ConfigParamCode;
    uint32_t ConfigParamData0; // port type, pause type, class of service, retry count
    uint32_t ConfigParamData1; // firmware-update time-out, engine time-out
    uint8_t FCMap[3];
    uint32_t PauseFcoeWord; // pause mask 0-7, FCoE configuration 16-23, its enable 24-31
};

struct CorvoInfoParams {
    uint32_t InfoDataType;
    uint32_t InfoContext;
    uint32_t Word3;
};

struct CorvoManageInfoRecord {
    uint16_t Operation;
    CorvoMemoryParams CorvoMemory;
    CorvoConfigParams CorvoConfig;
    CorvoInfoParams info_param;
    uint32_t TotalByteCount;
    uint8_t Data[CORVO_DATA_AREA];
};

// The management record: a caller's request, and the library's management
// status record.
struct CorvoMgtRecord {
    uint32_t iAdapter;
    uint32_t iParam;
    uint16_t ResetOption;
    CorvoUpdateFwInfo CorvoUpdateFw;
    CorvoManageInfoRecord CorvoManageInfo;
    char Message[256];
    uint32_t Status;
};
static_assert(offsetof(CorvoMgtRecord, ResetOption) == 8 && offsetof(CorvoMgtRecord, CorvoUpdateFw) == 16,
              "CorvoMgtRecord");
static_assert(offsetof(CorvoUpdateFwInfo, Segment) == 8, "CorvoUpdateFwInfo");
static_assert(offsetof(CorvoConfigParams, FCMap) == 12 && offsetof(CorvoConfigParams, PauseFcoeWord) == 16,
              "CorvoConfigParams");
static_assert(offsetof(CorvoManageInfoRecord, CorvoMemory) == 4 && offsetof(CorvoManageInfoRecord, CorvoConfig) == 16 &&
                  offsetof(CorvoManageInfoRecord, info_param) == 36 &&
                  offsetof(CorvoManageInfoRecord, TotalByteCount) == 48 && offsetof(CorvoManageInfoRecord, Data) == 52,
              "CorvoManageInfoRecord");
static_assert(offsetof(CorvoMgtRecord, CorvoManageInfo) == 65576 &&
                  offsetof(CorvoMgtRecord, Message) == 65576 + 52 + CORVO_DATA_AREA &&
                  offsetof(CorvoMgtRecord, Status) == 65576 + 52 + CORVO_DATA_AREA + 256,
              "CorvoMgtRecord");

// The request handed to the access library, one form per command.
typedef SDCorvoRequestForms CorvoMgtRequest;

// Status record of the reset, version and firmware-update calls.
struct CorvoCmdStatus {
    uint32_t Status;
    char Message[256];
    uint8_t GoldenImage;
    uint32_t FwVersion;
};
static_assert(offsetof(CorvoCmdStatus, GoldenImage) == 260 && offsetof(CorvoCmdStatus, FwVersion) == 264 &&
                  sizeof(CorvoCmdStatus) == 268,
              "CorvoCmdStatus");

// The engine parameters of one engine port.
struct CorvoParams {
    uint32_t PortSelection;
    uint32_t PortType;
    uint32_t PauseType;
    uint32_t FCoECOS;
    uint32_t FirmwareUpdateTimeOut;
    uint32_t CorvoTimeOut;
    uint32_t RetryCount;
    uint32_t PriorityPauseMask;
    uint32_t FCoEConfig;
    uint32_t FCoEConfigMin;
    uint32_t FCoEConfigMax;
    uint32_t FCoEConfigEnable;
    uint8_t FCMap[3];
};
static_assert(offsetof(CorvoParams, FCMap) == 48 && sizeof(CorvoParams) == 52, "CorvoParams");

// ---------------------------------------------------------------------------
// Field tables.

// Row types.
#define FIELD_TIME_STAMP 1
#define FIELD_XML_CLOSE 89
#define FIELD_XML_OPEN 90
#define FIELD_BIT_TABLE_CODE 91
#define FIELD_GROUP 92
#define FIELD_NONE 93
#define FIELD_BIT_TABLE 94
#define FIELD_BYTE_TABLE 95
#define FIELD_U64 96
#define FIELD_U32 97
#define FIELD_U16 98
#define FIELD_RAW 99
#define FIELD_TEXT 100

#define FIELD_END_OFFSET 0xFFFFu
#define FIELD_GROUP_OFFSET 0xFFFEu
#define FIELD_NO_DATA 0x8000u

// One entry of a row's code table; a code of 0xFFFF ends the table.
struct FieldCodeEntry {
    uint16_t Code;
    const char *Name;
    const char *XmlOpen;
    const char *XmlClose;
};

// One row of a field table. The subfield columns are used by the DCBX
// display only.
struct FieldTableEntry {
    uint16_t Offset;
    const char *Name;
    const char *XmlOpen;
    const char *XmlClose;
    const FieldCodeEntry *Codes;
    uint16_t Size;
    uint16_t Type;
    uint8_t SubFields = 0;
    uint32_t SubFieldCount = 0;
    const uint32_t *SubFieldBits = nullptr;
    const char *const *SubFieldNames = nullptr;
    const char *const *SubFieldXml = nullptr;
};
static_assert(offsetof(FieldTableEntry, Name) == 8 && offsetof(FieldTableEntry, Codes) == 32 &&
                  offsetof(FieldTableEntry, Size) == 40 && offsetof(FieldTableEntry, Type) == 42 &&
                  offsetof(FieldTableEntry, SubFieldCount) == 48 && sizeof(FieldTableEntry) == 80,
              "FieldTableEntry");

// ---------------------------------------------------------------------------
// The engine's logs.

struct CorvoLogTableEntry {
    uint32_t DescOffset;
    uint32_t NumEntries;
    uint32_t LogId;
    uint32_t EntrySize;
    char Name[80];
    CorvoLogTableEntry *Next;
};

struct CorvoEnabledLog {
    char Name[64];
    uint32_t LogId;
    CorvoEnabledLog *Next;
};

// One fetched panic log.
struct CorvoPanicLogEntry {
    uint32_t Instance;
    uint32_t LogOffset; // 164
    uint32_t Preset;
    uint32_t Head;
    uint32_t EntrySize;
    uint32_t NumEntries;
    uint32_t PanicFlag;
    uint32_t PanicType; // bit 0 solicited panic, bit 1 CPU exception
    uint32_t Reserved;
    uint32_t ExceptionPC;
    uint32_t Cause;
    uint32_t StatusReg;
    uint32_t Registers[32];
    CorvoPanicLogEntry *Next;
};

// ---------------------------------------------------------------------------
// Converged statistics.

#define CNA_STAT_BUFFER_SIZE 32768u

struct Sorted64BitStatEntry {
    char Name[128];
    uint64_t Value;
};
static_assert(sizeof(Sorted64BitStatEntry) == 136 && offsetof(Sorted64BitStatEntry, Value) == 128,
              "Sorted64BitStatEntry");

struct Sorted32BitStatEntry {
    char Name[128];
    uint32_t Value;
};
static_assert(sizeof(Sorted32BitStatEntry) == 132, "Sorted32BitStatEntry");

// Display types and sort modes of the statistics.
#define STAT_DISPLAY_ABSOLUTE 0u
#define STAT_DISPLAY_RATE 1u
#define STAT_DISPLAY_BASELINE 2u
#define STAT_SORT_TABLE 0u
#define STAT_SORT_NAME_UP 1u
#define STAT_SORT_NAME_DOWN 2u
#define STAT_SORT_VALUE_UP 3u
#define STAT_SORT_VALUE_DOWN 4u

extern "C" {

// The engine channel and its status records.
extern CorvoMgtRecord *g_ptrCorvoManage;
extern CorvoCmdStatus *g_ptrCorvoReset;
extern CorvoCmdStatus *g_ptrCorvoGetFWVersion;
extern CorvoCmdStatus *g_ptrCorvoUpdateFW;
CorvoMgtRecord **CorvoManage(CoreDevice *dev, CorvoMgtRecord *rec);
CorvoMgtRecord **CorvoManage_V2(CoreDevice *dev, CorvoMgtRecord *rec, const CorvoParams *params);
CorvoCmdStatus **ResetCorvoASIC(CoreDevice *dev, CorvoMgtRecord *rec);
CorvoCmdStatus **GetCorvoFWVersion(CoreDevice *dev, CorvoMgtRecord *rec);
CorvoCmdStatus **UpdateCorvoFirmware(CoreDevice *dev, CorvoMgtRecord *rec);
CorvoMgtRecord *GetCorvoMgtStatus(void);
CorvoCmdStatus *GetCorvoASICResetStatus(void);
CorvoCmdStatus *GetCorvoReadFWVersionStatus(void);
CorvoCmdStatus *GetCorvoUpdateFWVersionStatus(void);
void FreeCorvoManageStatus(void);
void FreeCorvoASICResetStatus(void);
void FreeCorvoGetFWVersionStatus(void);
void FreeCorvoUpdateFWVersionStatus(void);

// Converged statistics tables, state and query.
extern const FieldTableEntry DCE_64BitStatTable[];
extern const FieldTableEntry DCE_32BitStatTable[];
extern uint8_t *g_pCurrentStatBuffer;
extern uint8_t *g_pPreviousRateStatBuffer;
extern uint8_t *g_pBaseLineStatBuffer;
extern Sorted64BitStatEntry *g_pSorted64BitStatTable;
extern Sorted32BitStatEntry *g_pSorted32BitStatTable;
extern uint16_t g_MaxStatEntryNum;
extern uint32_t g_IsUsing32BitStatField;
extern uint32_t g_bStopMonitoring;
extern uint32_t StatDisplayType;
extern uint32_t StatSortMode;
// Held from a query through load, sort and copy-out by every user of the
// statistics state above and of the management status record's answer.
extern pthread_mutex_t g_CnaStatisticsLock;
uint32_t GetCnaStatisticsInfo(CoreDevice *dev, uint8_t *buffer, uint32_t size);
uint32_t GetLinuxXGMACStats(CoreDevice *dev, uint8_t *buffer, uint32_t size);
uint16_t GetCnaStatMaxFieldNum(const FieldTableEntry *table);
void LoadCnaStatTableStructure(const uint8_t *buffer, uint32_t size, const FieldTableEntry *table);
void LoadCna32BitStatTableStructure(const uint8_t *buffer, uint32_t size, const FieldTableEntry *table);
void SortCnaStatTable(void);
void SortCna32BitStatTable(void);
int CompareStatNameAscending(const void *a, const void *b);
int CompareStatNameDescending(const void *a, const void *b);
int CompareStatValueAscending(const void *a, const void *b);
int CompareStatValueDescending(const void *a, const void *b);

// Engine firmware and reset commands.
uint32_t CorvoFirmwareUpdate(CoreDevice *dev, const char *path);
uint32_t ResetCorvoChip(CoreDevice *dev);

// Engine memory diagnostics.
extern uint8_t *g_ptrCorvoBuf;
extern uint32_t g_iRetBufSize;
void InitializeUserConfigTable(void);
int32_t ValidateCorvoDiagnosticsParamName(const char *name);
int32_t ValidateCorvoDiagParamValue(int32_t entry, const char *text);
int32_t ParseCorvoDiagnosticsUserInputs(const char *name, const char *text);
void AddUserConfig(const char *name, uint32_t value);
int32_t RetrieveValueFromUserConfig(const char *name);
uint32_t CorvoReadMemory(CoreDevice *dev, uint32_t address, uint32_t size);
uint32_t CorvoDiagnosticsWriteMemory(CoreDevice *dev, uint8_t *data, uint32_t data_size, uint32_t address,
                                     uint32_t byte_count);
uint32_t CorvoWriteMemory(CoreDevice *dev, uint32_t address, uint32_t byte_count);
uint32_t CorvoWriteMemoryCmdLine(CoreDevice *dev, uint32_t address, uint32_t size, uint32_t modify);
uint32_t ModifyCorvoMemoryBuf(uint32_t value, uint32_t offset);
uint32_t GetCorvoBufSize(void);
void FreeCorvoMemoryBuf(void);

// Engine parameters.
extern uint32_t iUserMask[8];
uint32_t GetCorvoParams(CoreDevice *dev, CorvoParams *params, uint32_t port);
uint32_t UpdateCorvoLocalParams(const uint8_t *block, CorvoParams *params, uint32_t port);
uint32_t UpdateUserCorvoParamsConfig(CoreDevice *dev, CorvoParams *params, int32_t count);
uint32_t UpdateCorvoParams(CoreDevice *dev, CorvoParams *params, uint32_t port);
uint32_t SetCorvoParameters(CoreDevice *dev, uint32_t port);
uint32_t DisplayCorvoParameters(CoreDevice *dev, uint32_t port);
uint32_t PrintCorvoParams(CoreDevice *dev, CorvoParams *params, uint32_t port);
uint32_t IsCorvoConfigChanged(CoreDevice *dev, const CorvoParams *params);
int32_t GetCorvoPauseBitMask(char *text);
uint32_t getBitMask(void);
uint32_t setBitMask(uint32_t mask);
void CopyBitMask(const uint32_t *flags);
uint32_t corvoSwap(uint32_t value);
uint32_t FillBuffer(const char *path, uint8_t *buffer, uint32_t size);

// Field-table printers and readers.
void PrintASICLIFStats(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table);
void PrintLIFStatisticsCPU(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table);
void PrintEthernetLIFStats(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table);
void PrintFCStatistics(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table);
void PrintCNAStats(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table);
void PrintNSLLIFStats(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table);
void Corvo_PrintByteData(const FieldTableEntry *row, const uint8_t *buffer, uint32_t width);
void Corvo_PrintRawData(const FieldTableEntry *row, const uint8_t *buffer);
void Corvo_PrintAsciiData(const FieldTableEntry *row, const uint8_t *buffer);
void Corvo_PrintByteTableData(const FieldTableEntry *row, const uint8_t *buffer);
void Corvo_PrintBitTableData(const FieldTableEntry *row, const uint8_t *buffer);
// The line is the caller's 256-character buffer.
void Corvo_PrintBitTableDataCode(const FieldTableEntry *row, const uint8_t *buffer, char *line);
char *Corvo_GetByteData(const FieldTableEntry *row, const uint8_t *buffer, uint32_t width, uint32_t index,
                        char *text, uint32_t text_size);
char *Corvo_GetAsciiData(const FieldTableEntry *row, const uint8_t *buffer, char *out, uint32_t out_size);
uint32_t Corvo_GetRawData(const FieldTableEntry *row, const uint8_t *buffer, uint32_t print);
char *Corvo_GetBitDataCodeTable(const FieldTableEntry *row, const uint8_t *buffer, const FieldCodeEntry *codes,
                                char *text, uint32_t join, uint32_t size);
char *Corvo_GetByteTableDataCode(const FieldTableEntry *row, const uint8_t *buffer, const FieldCodeEntry *codes,
                                 char *text, uint32_t size);
char *Corvo_PrintByteTableDataCode(const FieldTableEntry *row, const uint8_t *buffer, const FieldCodeEntry *codes);
const FieldTableEntry *Corvo_GetFieldEntry(const uint8_t *buffer, uint32_t size, const char *name,
                                           const FieldTableEntry *table);
uint32_t Corvo_getDataValue(const uint8_t *buffer, uint32_t size, const char *name, const FieldTableEntry *table);
char *Corvo_GetFieldData(const uint8_t *buffer, uint32_t size, const FieldCodeEntry *codes, uint16_t type,
                         uint16_t offset, char *text, uint32_t text_size, const FieldTableEntry *table);

// Engine statistics: the field tables and the commands.
extern const FieldTableEntry CorvoASICStatTable[];
extern const FieldTableEntry CorvoCPUStatTable[];
extern const FieldTableEntry CorvoEthernetLIFStatTable[];
extern const FieldTableEntry CorvoFCLIFStatTable[];
extern const FieldTableEntry CorvoEthernetPortStatTable[];
extern const FieldTableEntry CorvoFCPortStatTable[];
extern const FieldTableEntry CorvoNSLStatTable[];
uint32_t GetCorvoStatisticsASIC(CoreDevice *dev);
uint32_t GetCorvoStatisticsCPU(CoreDevice *dev);
uint32_t GetCorvoStatisticsEthernet(CoreDevice *dev, uint32_t lif, uint32_t port);
uint32_t GetCorvoStatisticsFC(CoreDevice *dev, uint32_t lif, uint32_t port);
void CorvoPrintASICStats(const uint8_t *buffer, uint32_t size);
void CorvoPrintCPULIFStats(const uint8_t *buffer, uint32_t size);
void CorvoPrintEthernetStats(const uint8_t *buffer, uint32_t size, uint32_t port, uint32_t lif);
void CorvoPrintFCStats(const uint8_t *buffer, uint32_t size, uint32_t port, uint32_t lif);
void CorvoPrintNSLLIFStats(const uint8_t *buffer, uint32_t size, uint32_t port);

// Engine general information and logs.
extern int32_t BYTES_NUM_LOGS, BYTES_LOG_ID, BYTES_NUM_ENTRIES, BYTES_ENTRY_SIZE, BYTES_LOG_NAME;
extern int32_t OFFSET_NUM_ENTRIES, OFFSET_ENTRY_SIZE, OFFSET_LOG_NAME, OFFSET_LOG_ID, OFFSET_LOG_DATA;
uint32_t PrintCorvoGenInfo(CoreDevice *dev);
uint32_t DisplayCorvoGeneralInfo(CoreDevice *dev);
CorvoLogTableEntry *GetCorvoLogTableList(void);
CorvoEnabledLog *GetCorvoEnabledLogList(void);
uint32_t GetCorvoLogEntryLayout(CoreDevice *dev);
// Only descriptors inside the size's bytes are read.
uint32_t BuildLogTableEntryList(const uint8_t *layout, uint32_t size);
CorvoLogTableEntry *FindLogEntryInCorvoLogTableList(uint32_t id);
uint32_t GetTotalEntriesInCorvoLogTableList(void);
void FreeCorvoLogTableList(void);
uint32_t AddEnabledLogList(CorvoEnabledLog *entry);
uint32_t FreeEnabledLogList(void);
uint32_t FindEntryInEnabledLogList(const char *name, uint32_t id);
uint32_t BuildEnableLogsList(void);
void PrintCorvoLogTableList(CoreDevice *dev);
uint32_t ListCorvoLogEntryLayOut(CoreDevice *dev);
uint32_t PrintCorvoLogDataPerLogID(CoreDevice *dev, uint32_t id);
uint32_t PrintSpecificLogData(const uint8_t *data, uint32_t size, uint32_t id);
uint32_t DisplayCorvoLogDataPerLogID(CoreDevice *dev, uint32_t id);

// Network-side statistics and the panic log.
uint32_t GetCorvoStatisticsNSL(CoreDevice *dev, uint32_t port);
CorvoPanicLogEntry *GetCorvoPanicLogTableList(void);
uint32_t BuildPanicLogEntryList(uint32_t instance, const uint8_t *data, uint32_t size);
CorvoPanicLogEntry *FindPanicLogEntryInCorvoPanicLogList(uint32_t instance);
uint32_t GetTotalEntriesInCorvoPanicLogList(void);
void FreeCorvoPanicLogList(void);
uint32_t PrintPanicLogData(uint32_t instance, const uint8_t *data, uint32_t size);
void PrintCorvoPanicLogList(CoreDevice *dev);
uint32_t GetCorvoPanicLog(CoreDevice *dev);
uint32_t DisplayCorvoPanicLogData(CoreDevice *dev);

// The converged statistics monitor.
struct CnaStatConfigEntry {
    char Name[20];
    char Alias[3];
    char Value[260];
};
extern CnaStatConfigEntry UserDceStatConfig[4];
extern uint64_t g_IterationCount;
extern uint32_t g_AlreadyPreservedBaseLine;
extern time_t baseTime, startTime, endTime;
extern double elapseTime;
uint32_t ValidateCNAStatisticsParamName(const char *name);
// The message buffer holds size characters.
uint32_t ValidateCNAStatisticsParamValue(uint32_t index, uint32_t value, char *message, uint32_t size);
void AddUserDataForCNAStatistics(const char *name, const char *value);
int32_t GetCNAStatisticsUserConfig(const char *name, char *out);
const char *TranslateStatsDisplayTypeToString(const char *text);
void PrintUserDataForCNAStatistics(void);
uint32_t IsPrintingCnaStatistics(void);
void PrintCnaStatisticsTiming(void);
void PrintCnaSortedStatTable(void);
void PrintCna32BitSortedStatTable(void);
void PrintCnaStatisticsInfo(CoreDevice *dev, const uint8_t *buffer, uint32_t size);
uint32_t StartGetCnaStatisticsData(CoreDevice *dev);
uint32_t CreateThreadForCnaStatistics(CoreDevice *dev);

// DCBX parameters and general FCoE information of a converged port.
extern const FieldTableEntry DcbxParamDisplayTable[];
uint32_t GetCnaDcbxParametersInfo(CoreDevice *dev, uint32_t mode, uint32_t head, uint32_t foot);
void PrintCnaDcbxParametersInfo(CoreDevice *dev, const uint8_t *data, uint32_t length, uint32_t mode, uint32_t head,
                                uint32_t foot);
void PrintDcbxParams(const uint8_t *data, uint32_t length, const FieldTableEntry *table);
void CNA_PrintByteData(const FieldTableEntry *row, const uint8_t *data, uint32_t size);
uint32_t CNA_GetByteFieldData(const FieldTableEntry *row, const uint8_t *data, uint32_t size, uint32_t sub);
uint32_t CNA_GetTwoByteFieldData(const FieldTableEntry *row, const uint8_t *data, uint32_t size, uint32_t sub);
void PrintRawHexData(const uint8_t *data, uint32_t length);
uint32_t DisplayCNAGeneralInfo(CoreDevice *dev, uint32_t head, uint32_t foot);
void PrintFCoEGenInfo(CoreDevice *dev, uint32_t vlan, uint32_t mode, const uint8_t *mac, const uint16_t *mpi,
                      const uint16_t *edc);

} // extern "C"

// Holds g_CnaStatisticsLock for a scope.
class CnaStatisticsGuard {
  public:
    CnaStatisticsGuard() { pthread_mutex_lock(&g_CnaStatisticsLock); }
    ~CnaStatisticsGuard() { pthread_mutex_unlock(&g_CnaStatisticsLock); }
    CnaStatisticsGuard(const CnaStatisticsGuard &) = delete;
    CnaStatisticsGuard &operator=(const CnaStatisticsGuard &) = delete;
};
