// Diagnostics: the fabric configuration server queries sent through the
// SNIA HBA API's CT pass-through.
#pragma once

#include <time.h>

#include <hbaapi.h>

#include "../core/core.h"

extern "C" {

// Which HBA API call carries CT requests: 2 the V2 pass-through from the
// adapter's port 0, 1 the original one.
extern uint32_t gHbaApiVersion;

// Sends one CT request by the version rule: the V2 pass-through from port
// 0's WWPN (attrs_failed set when that read fails), the original one, or
// HBA_STATUS_ERROR for another version.
HBA_STATUS diag_ct_send(HBA_HANDLE handle, uint8_t *req, uint32_t req_len, uint8_t *rsp, uint32_t rsp_len,
                        bool *attrs_failed);

// Each answers the accepted response (released by the caller with free)
// or none.
uint8_t *GetInterconnectElementList(HBA_HANDLE handle, uint32_t adapter);
uint8_t *GetInterconnectElementType(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementDomainID(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementManagementAddressList(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementPortType(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementPhyscalPortNumber(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementPortState(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementAttachedPorts(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementManagementAddress(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementFabricName(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementPortSpeedCap(HBA_HANDLE handle, const uint8_t *name);

// Name server queries.
uint8_t *GetPortIDFromPortName(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetPortFC_4_Feautures(HBA_HANDLE handle, HBA_PORTATTRIBUTES attrs);
// The local port's own FC-4 features and types: logged, the send status
// answered.
HBA_STATUS GetFC_4_Feautures(HBA_HANDLE handle);
HBA_STATUS GetFC_4_Types(HBA_HANDLE handle);
// Lists the fabric's FCP node or port names; with a selection, the name the
// operator picks from standard input is copied to its 8 bytes.
HBA_STATUS GetNodeNames(HBA_HANDLE handle, uint8_t *selection);
HBA_STATUS GetPortNames(HBA_HANDLE handle, uint8_t *selection);

// Log helpers of the queries' values.
void PrintBuffer(const uint8_t *buffer, uint32_t length);
void PrintHexString(const uint8_t *bytes, uint32_t length, uint32_t flags);
void PrintWWN(const uint8_t *name);
void printInterconnectElementType(uint8_t value);
void printInterconnectElementPortType(uint8_t value);
void printInterconnectElementPortModuleType(uint8_t value);
void printInterconnectElementTXPortType(uint8_t value);
void printInterconnectElementPortState(uint8_t value);
void printInterconnectElementPortSpeedCap(uint16_t value);
void printInterconnectElementPortOpSpeed(uint16_t value);

} // extern "C"

// ---------------------------------------------------------------------------
// Diagnostic tests: parameter table, loopback, read/write buffer, FC ping,
// D-Port and link status.

#include <mutex>

#include "diag_records.h"
#include "stats_pace.h"

// The one lock of the diagnostics' process-wide state (table, pattern,
// result record and list): the FC_ wrappers hold it from their pattern
// copy to their copy-out, the command-line runs for their whole run. It
// is recursive, so a run taken under a wrapper's hold may take it again.
std::recursive_mutex &fcm_diag_mutex();

extern "C" {

// One row of the diagnostics option tables.
struct UserDiagOptionEntry {
    char Alias[3];
    char Name[20];
    char Value[20];
};
#define DIAG_TABLE_ROWS 6

// An entry of the list of target ports excluded from a run.
struct DisableDiagDevice {
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    uint8_t Reserved[8];
    uint32_t EntryNumber;
    DisableDiagDevice *Next;
};

// Shared test state.
extern UserDiagOptionEntry UserDiagnosticsParam[DIAG_TABLE_ROWS];
extern UserDiagOptionEntry UserDiagnosticsElsEchoParam[DIAG_TABLE_ROWS];
extern uint32_t g_bGenerateRandom;
extern int32_t g_iDiagResult;
extern int32_t g_iDiagTotalErrors;
extern int32_t g_TotalRun;
extern int32_t g_bDiagErr;
extern DisableDiagDevice *g_NLXDisableDiagDeviceList;
extern LoopbackTestResult *gDiagLoopbackTestResult;
extern RWBufferTestResult *gDiagRWBufferTestResultList;

// Parameter table.
UserDiagOptionEntry *InitializeUserDiagnosticsTable(uint32_t arg);
void AddUserDiagnosticsData(const char *name, const char *value);
uint32_t GetUserDiagParamValue(const char *name);
int32_t GetUserDiagParamValueStr(const char *alias, char *out);
int32_t ValidateDiagnosticsParamName(const char *name);
uint32_t ValidateDiagnosticsParamValue(int32_t index, uint32_t value, char *message, uint32_t mode);
int32_t CompareUserDiagParamValue(const char *count_name, const char *increment_name);
void PrintUserDiagnosticsData(void);
void CopyUserDiagnosticsDataToDiagTable(CoreDevice *dev, DiagParam *rec, uint32_t mode);
void GenerateRandomPattern(uint32_t *words);
uint32_t GenerateIndex(void);
uint32_t CheckSupportedLoopbackType(CoreDevice *dev);
uint32_t isDellGostraCard(const CoreDevice *dev);
uint32_t AddDeviceToDisableList(const uint8_t *wwpn, uint32_t number);
DisableDiagDevice *FindDeviceInDisableDiagList(const uint8_t *wwpn);
void DeleteDeviceFromDisableDiagList(const uint8_t *wwpn);
void DeleteAllDeviceFromDisableDiagList(void);
void PrintDisableDiagDeviceList(void);
uint32_t CountDisableDiagDeviceList(void);
uint32_t CheckExDevicesToRunDiagnostics(CoreDevice *dev);
void PrintDiagnosticsDataParams(CoreDevice *dev, DiagParam *rec, uint32_t mode);
void PrintCurrDiagnosticsParams(CoreDevice *dev, DiagParam *rec, uint32_t mode);
uint32_t CreateLoopbackThreadTest(CoreDevice *dev);
uint32_t CreateReadWriteBufferThreadTest(CoreDevice *dev);
uint32_t CreateFCPingThreadTest(CoreDevice *dev);
uint32_t CreateDPortDiagnosticThreadTest(CoreDevice *dev);

// Loopback.
LoopbackTestResult *DiagnosticsLoopBackTest(CoreDevice *dev, DiagParam *rec);
// The loopback test that makes one attempt per call into the caller's
// record `r` and answers the wait before the next in the pace in place of
// making it; called again with the same records after the wait.
LoopbackTestResult *DiagnosticsLoopBackTestPaced(CoreDevice *dev, DiagParam *rec, LoopbackTestResult *r,
                                                 ZeltaStatsPace *pace);
uint32_t StartAdapterDiagnosticsLoopbackTest(CoreDevice *dev);
uint32_t DiagnosticsLoopbackTest(CoreDevice *dev);
void FreeDiagLoopBackList(void);
void PrintDiagnosticsLoopbackHeader(void);
void PrintWindowsDiagnosticsLoopbackHeader(void);
void PrintDiagnosticsLoopBackResult(const DiagParam *rec, const LoopbackTestResult *res);
void UpdateProgressIndicator(char *buf, int32_t n);

// Read/write buffer.
RWBufferTestResult *DiagnosticsReadWriteBufferTest(CoreDevice *dev, DiagParam *rec);
uint32_t StartAdapterDiagnosticsReadWriteBufferTest(CoreDevice *dev);
uint32_t RunDiagnosticsReadWriteBufferTest(CoreDevice *dev);
uint32_t RunDiagnosticsRwBufferTest(CoreDevice *dev);
RWBufferTestResult *FindEntryRWBufferTestResultList(const RWBufferTestResult *entry);
uint32_t AddEntryToRWBufferTestResultList(RWBufferTestResult *entry);
void DeleteReadWriteBufferTestResultList(void);
void FreeRWBufferTestResultList(RWBufferTestResult *head);
void FreeDiagRWBufferList(void);
void PrintDiagnosticsReadWriteBufferResult(CoreDevice *dev, RWBufferTestResult *list, DiagParam *rec, uint32_t mode);
void PrintDiagnosticsReadWriteBufferResult2(CoreDevice *dev, RWBufferTestResult *list, DiagParam *rec);
void PrintDiagnosticsReadWriteBufferHeader(void);

// FC ping.
uint32_t DiagnosticsFCPing(CoreDevice *dev, const char *wwpn_text, int32_t count, uint32_t stop_on_error,
                           uint32_t *elapsed_ms, char *message, uint32_t message_size);
RWBufferTestResult *DiagnosticsFCPingTest(CoreDevice *dev, DiagParam *rec);
uint32_t StartAdapterDiagnosticsFCPingTest(CoreDevice *dev);
uint32_t RunFCPingTest(CoreDevice *dev);
uint32_t CompareUserFCPingParamValue(const char *count_name, const char *increment_name);

// CT ping and fabric trace route through the SNIA HBA API (command 1 or 2).
uint32_t DiagnosticsCTCommand(CoreDevice *dev, const char *wwpn_text, int32_t count, uint32_t stop_on_error,
                              uint32_t *elapsed_ms, char *message, uint32_t message_size, uint32_t command);
// The same, answering each second's wait before a resend to a busy fabric
// in *pace in place of making it: called again after the wait, with the
// same arguments and pace, until the pace asks for no more.
uint32_t DiagnosticsCTCommandPaced(CoreDevice *dev, const char *wwpn_text, int32_t count, uint32_t stop_on_error,
                                   uint32_t *elapsed_ms, char *message, uint32_t message_size, uint32_t command,
                                   ZeltaStatsPace *pace);
uint8_t *SendFCP(HBA_HANDLE handle, const uint8_t *dest, uint32_t token);
uint32_t CTDoFCPing(HBA_HANDLE handle, const uint8_t *dest, uint8_t **result);
uint8_t *GetFTRList(HBA_HANDLE handle, const uint8_t *dest, uint32_t token);
uint32_t CTGetTraceRoutePath(HBA_HANDLE handle, const uint8_t *dest, CtPathList **list);
RWBufferTestResult *DiagnosticsCTPingTest(CoreDevice *dev, DiagParam *rec);
RWBufferTestResult *DiagnosticsCTFabricTraceRouteTest(CoreDevice *dev, DiagParam *rec);
uint32_t StartAdapterDiagnosticsCTPingTest(CoreDevice *dev);
uint32_t StartAdapterDiagnosticsCTFabricTraceRouteTest(CoreDevice *dev);
uint32_t RunCTPingTest(CoreDevice *dev);
uint32_t RunCTFabricTraceRouteTest(CoreDevice *dev);
uint32_t CreateCTPingThreadTest(CoreDevice *dev);
uint32_t CreateCTFabricTraceRouteThreadTest(CoreDevice *dev);

// ELS echo: the destination list the parser fills and one result entry
// per ECHO frame.
struct ElsEchoDestination {
    uint32_t PayloadSize;
    uint32_t Interval;
    uint32_t Count;
    uint8_t Flag;
    uint8_t WWPN[8];
    uint8_t PortId[3];
    ElsEchoDestination *Next;
};
struct ElsEchoResult {
    uint32_t PayloadSize;
    uint32_t Interval;
    uint32_t Sequence;
    uint32_t FramesSent;
    uint32_t FramesReceived;
    uint8_t DestWWPN[8];
    uint8_t DestPortId[3];
    uint32_t Status;
    char StatusText[DIAG_TEXT_SIZE];
    uint8_t Pattern[8];
    uint32_t ResponseBytes;
    float ResponseMs;
    ElsEchoResult *Next;
};
extern ElsEchoDestination *gDiagElsEchoPingList;
extern ElsEchoResult *gDiagElsEchoPingResultList;
uint32_t RunEchoPingTest(CoreDevice *dev);
uint32_t StartAdapterDiagnosticsEchoPingTest(CoreDevice *dev);
ElsEchoResult *DiagnosticsElsEchoPingTest(CoreDevice *dev, ElsEchoDestination *list, DiagParam *rec);
void UpdateElsEchoTestParameters(CoreDevice *dev, DiagParam *rec, uint32_t mode);
uint32_t DisplayDiagnosticSettings(CoreDevice *dev, uint32_t mode);
uint32_t CreateEchoElsPingThreadTest(CoreDevice *dev);
ElsEchoDestination *GetDiagnosticsElsEchoPingList(void);
uint32_t AddDiagnosticsElsEchoPingDestList(const uint8_t *wwpn, const uint8_t *port_id, uint32_t interval,
                                           uint32_t size, uint32_t count);
uint32_t AddDiagnosticsElsEchoPingTestList(ElsEchoDestination *entry);
ElsEchoDestination *FindDestTargetInDiagnosticsList(const void *unused, const uint8_t *wwpn);
void UpdateEntryInDestinationTargetList(const void *unused, const ElsEchoDestination *entry);
void DeletEntryInDiagnosticsList(const uint8_t *wwpn);
void FreeDiagnosticsElsEchoPingList(void);
void FreeDiagnosticsElsEchoPingTestResultList(void);
void PrintDiagnosticsElsEchoPingTestResult(CoreDevice *dev, ElsEchoResult *list);
void PrintElsEchoPingResultTable(ElsEchoResult *list);
int32_t ValidateDiagnosticsElsEchoPingParamName(const char *name);
void AddUserDiagnosticsElsEchoPingData(const char *name, const char *value);
uint32_t GetUserDiagnosticsElsEchoParamValue(const char *name);
uint32_t GetUserDiagnosticsElsEchoParamStr(const char *name, char *out);
uint32_t GetSwitchWWN(CoreDevice *dev, uint8_t *wwn, uint32_t type);

// Switch-port beacon: the option table the parser fills and the LCB
// request of one port.
struct UserSwPortBeaconEntry {
    char Alias[4];
    char Name[20];
    char Value[20];
};
#define SW_PORT_BEACON_ROWS 5
extern UserSwPortBeaconEntry UserSwPortBeaconParam[SW_PORT_BEACON_ROWS];
void InitializUserSwPortBeaconTable(void);
uint32_t ValidateSwPortBeaconParamName(const char *text);
uint32_t ValidateSwPortBeaconParamVal(uint32_t index, uint32_t value, char *message);
void AddUserSwPortBeaconParam(const char *name, const char *value);
uint32_t GetUserSwPortBeaconParamValue(const char *name);
uint32_t GetUserSwPortBeaconParamStr(const char *alias, char *out);
uint32_t DisplaySwPortBeaconConfig(void);
uint32_t SendLinkCableBeaconFromAdapterToSwitch(CoreDevice *dev);
uint32_t SendLCBCmdFromAdapterToSwitch(CoreDevice *dev, uint8_t sub_command, uint8_t flash_mode, uint8_t capability,
                                       uint8_t frequency, uint16_t duration);
uint32_t CheckSwitchPortBeaconRetBuffer(CoreDevice *dev, const uint8_t *accept);

// D-Port.
DPortTestResult *DPortDiagnosticTest(CoreDevice *dev, DPortTestResult *rec);
DPortTestResult *DPortDiagnosticTestV2(CoreDevice *dev, DPortTestResult *rec);
// The D-Port tests that make one attempt per call and answer the wait for
// the switch in the pace in place of making it; the record keeps what the
// attempts found for the call after the wait.
DPortTestResult *DPortDiagnosticTestPaced(CoreDevice *dev, DPortTestResult *rec, ZeltaStatsPace *pace);
DPortTestResult *DPortDiagnosticTestV2Paced(CoreDevice *dev, DPortTestResult *rec, ZeltaStatsPace *pace);
SDStatus AppRunDportDiagTestEx(CoreDevice *dev, uint8_t *answer);
SDStatus AppRunDportDiagTestEx2(CoreDevice *dev, uint8_t *answer);
SDStatus AppRunDportDiagTest(CoreDevice *dev, void *arg, uint32_t *size);
char *GetDportTestResult(uint32_t code, char *buf, uint32_t size);
uint32_t CheckAdapterDPortOption(const CoreDevice *dev);
uint32_t StartAdapterDPortDiagnosticsTest(CoreDevice *dev);
uint32_t RunDPortDiagnosticTest(CoreDevice *dev);
uint32_t DisplayAdapterDPortDiagnosticResult(CoreDevice *dev, DPortTestResult *rec);

// Link status.
extern uint32_t g_bStopLinkStatus;
extern LinkStatusEntry *g_pLinkStatusList;
extern LinkStatusEntry *g_pLinkStatusSavedList;
LinkStatusEntry *GetLinkStatus(CoreDevice *dev);
LinkStatusEntry *GetFCoELinkStatus(CoreDevice *dev);
void FreeLinkStatusResultList(LinkStatusEntry *list);
uint32_t AddLinkStatusToLinkStatusList(LinkStatusEntry *entry);
uint32_t AddLinkStatusToLinkStatusSavedList(LinkStatusEntry *entry);
LinkStatusEntry *FindDeviceInLinkStatusList(const LinkStatusEntry *entry);
void DeleteAllDevicesInLinkStatusList(void);
uint32_t ResetLinkStatus(CoreDevice *dev);
LinkStatusEntry *ResetCurrentLinkStatus(CoreDevice *dev);
uint32_t ResetFwPrivStatsCounters(CoreDevice *dev, uint16_t option);
uint32_t ResetLinkStatusCounters(CoreDevice *dev);
void AddUserDataForLinkStatus(const char *name, const char *value);
int32_t GetLinkStatusUserConfig(const char *name, char *out);
void SaveLinkStatusToLogFile(const LinkStatusEntry *list, FILE *f);
void ExportFcHBALinkStatusResultToCsvFile(const LinkStatusEntry *list, const char *path);
void ExportFcTargetLinkStatusResultToCsvFile(const LinkStatusEntry *list, const char *path);
void ExportFcoeHBALinkStatusResultToCsvFile(const LinkStatusEntry *list, const char *path);
void ExportFcoeTargetLinkStatusResultToCsvFile(const LinkStatusEntry *list, const char *path);
void PrintUserDataForLinkStatus(void);
void PrintLinkStatHeader(void);
void PrintLinkStatusResult(CoreDevice *dev, const LinkStatusEntry *list);
void PrintFCoELinkStatHeader(void);
void PrintFCoELinkStatusResult(CoreDevice *dev, const LinkStatusEntry *list);
void CreateThreadForLinkStatus(CoreDevice *dev);
uint32_t StartGetLinkStatus(CoreDevice *dev);

// SFP blocks: field dump, media summary and DMI table (the last computed
// block behind the exported arrays), and the command-line displays.
#include "sfp_records.h"
extern float valueArray[5][5];
extern float slopeArray[5];
extern float offsetArray[5];
extern float rxPowerArray[5];
const SfpFieldEntry *GetFieldEntry(const uint8_t *data, uint16_t size, const char *name);
char *GetFieldData(const uint8_t *data, uint16_t size, const SfpCodeEntry *table, uint16_t kind, int16_t position,
                   char *out, uint32_t out_size);
uint32_t getDataValue(const uint8_t *data, uint16_t size, const char *name);
uint32_t GetRawData(const SfpFieldEntry *entry, const uint8_t *data, uint32_t print);
char *GetAsciiData(const SfpFieldEntry *entry, const uint8_t *data, char *out);
char *GetByteData(const SfpFieldEntry *entry, const uint8_t *data, uint32_t count, uint32_t index, char *out,
                  uint32_t out_size);
char *GetBitDataCodeTable(const SfpFieldEntry *entry, const uint8_t *data, const SfpCodeEntry *table, char *out,
                          uint32_t out_size, uint32_t all);
char *GetByteTableDataCode(const SfpFieldEntry *entry, const uint8_t *data, const SfpCodeEntry *table, char *out,
                           uint32_t out_size);
char *PrintByteTableDataCode(const SfpFieldEntry *entry, const uint8_t *data, const SfpCodeEntry *table);
uint32_t GetSFPTableBitValue(const uint8_t *data, uint16_t size, const char *name, uint32_t mask);
void PrintSFP(const uint8_t *data, uint16_t size);
void PrintMediaInformation(const uint8_t *data, uint16_t size, uint32_t show_maker);
void XML_PrintMediaInformation(const uint8_t *data, uint16_t size, uint32_t show_maker);
void PrintMediaInformationText(const uint8_t *data, uint16_t size, uint32_t show_maker);
void PrintMediaInformationXml(const uint8_t *data, uint16_t size, uint32_t show_maker);
void CalculateDMIData(const uint8_t *data, uint16_t size);
void PrintSFPDMI(const uint8_t *data, uint16_t size, uint32_t show_maker);
float getValueAt(uint32_t column, uint32_t row);
char *getDMIStatusAt(uint32_t column, uint32_t row, char *text);
float int_bits_to_float(uint32_t bits);
float buildFloat(uint32_t bits);
float buildSlope(uint16_t word);
float VoltageCalc(const char *hex);
float TxBiasCalc(const char *hex);
float TxRxPowerCalc(const char *hex);
SfpDataRecord *GetDMIData(CoreDevice *dev);
uint32_t DisplayDMIDetailsHBA(CoreDevice *dev, uint32_t emit_main_header, uint32_t footer);
uint32_t DisplayDMIGenHBA(CoreDevice *dev, uint32_t emit_headers, uint32_t footer);
uint32_t DisplayDMIDetailsAllHBAs(void);
uint32_t DisplayDMIGenAllHBAs(void);
uint32_t DisplayOpticalTransDiagCurrentHBA(CoreDevice *dev, const char *path, uint32_t fields_only,
                                           uint32_t emit_main_header, uint32_t footer);
uint32_t SaveSFPDataToFile(CoreDevice *dev, const char *path);

// RDP accepts.
uint32_t ParseRDPDataBuffer(const uint8_t *buffer, uint32_t length, uint32_t *isCisco);
uint32_t SendRDPFromAdapterToSwitch(CoreDevice *dev);
uint32_t DisplayRDPInfoFromFile(const char *path);
uint32_t DecodePortSpeedCapabilities(uint16_t bits, char *out, uint32_t out_size);
uint32_t DecodePortOperatingSpeed(uint16_t bits);
void DecodeSFPFlagInfo(uint16_t flags);
void DecodePNPortPhysicalType(uint32_t word);
float CalculateVoltage(uint16_t count);
float CalculateTxBias(uint16_t count);
float CalculateTxRxPower(uint16_t count);
float CalculateTemperatureHighAlarm(uint16_t value);
float CalculateTemperatureLowAlarm(uint16_t value);
float CalculateTemperatureHighWarning(uint16_t value);
float CalculateTemperatureLowWarning(uint16_t value);
float CalculateAlarmWarning(uint16_t value);

// The access library's maximum I/O request (handle, transmit, size,
// receive, size, 10, iterations, integrity check).
SDStatus SDDiagIO(uint32_t handle, ...);

} // extern "C"

// Helpers shared by the diagnostics files.

// A formatted line to the command-line console (discarded in this library).
void diag_print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A failure message: the XML status block under XML output, else the console.
void diag_report(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A formatted text.
std::string diag_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// True when the abort key waits on standard input (read, input flushed).
// The end of input counts as the abort key in a continuous run, which
// nothing else ends, and as no key in a counted one.
bool diag_abort_key(uint32_t key, bool continuous);
// The opening of a target test loop under the diagnostics lock: the run
// counters cleared, the adapter and its targets checked, the parameter
// record filled from the user's settings of that mode and the state set
// running. Null after the refusal is reported, its code in *rc (8 no
// adapter, 119 no targets, 115 no memory).
DiagParam *diag_target_loop_open(CoreDevice *dev, uint32_t mode, uint32_t *rc);
// The checks before a target test: 0 when the adapter has a target that
// is not disabled, else 8 (no adapter), 46 (no target) or 45 with the
// given text (every target disabled), the refusal reported.
uint32_t diag_targets_check(const CoreDevice *dev, const char *all_disabled);
// The passes of a loop that is not continuous: the test count in steps of
// the increment, none without an increment.
uint32_t diag_passes(const DiagParam *rec);
// Copies an option row's value text (at most capacity bytes) into out and
// answers its length.
uint32_t diag_copy_value(const char *value, size_t capacity, char *out);
// Link counters of a result entry as the second reading less the first:
// "Success" when none moved, else -12 "Error " and the counters' text.
void diag_set_link_deltas(RWBufferTestResult *e, const DeviceStatistics &before, const DeviceStatistics &after);
// A target the run leaves out: one of the run record's excluded port ids
// or of the user's excluded targets.
bool diag_target_excluded(CoreDevice *dev, const CoreTarget *t, const DiagParam *rec);
// A result entry for a target, as the buffer and ping tests start it.
void diag_fill_entry(RWBufferTestResult *e, const CoreTarget *t);
// The run's pattern: fresh random bytes, or the user's own.
void diag_set_pattern(DiagParam *rec);
// An entry for a target that is not online.
void diag_entry_absent(RWBufferTestResult *e, const uint8_t *w);
// Why the target's statistics could not be read, as the entry shows it.
void diag_stats_failed_text(RWBufferTestResult *e, SDStatus st, bool post);
// Appends to the global list; an entry for a target already listed only
// updates that one and is released.
void diag_append_result(RWBufferTestResult *e);
// Puts standard input back into line mode with echo (no shell).
void diag_restore_terminal(void);
// The adapter's model text without trailing blanks, "-S" added for the
// OEM boards that carry it.
std::string diag_model(const CoreDevice *dev);
// A target is online when it is present and ready.
bool diag_target_online(const CoreTarget *t);
// Milliseconds of a monotonic clock.
uint64_t diag_now_ms(void);
// The diagnostic state word, read and written atomically.
uint32_t diag_state(void);
void diag_set_state(uint32_t s);
// The test thread of a command-line wrapper: runs start(dev) and waits for it.
uint32_t diag_run_test_thread(const char *fn, bool prefixed, uint32_t (*start)(CoreDevice *), CoreDevice *dev,
                              bool teardown_logs);
