// Internal header of the adapter inventory: port status and identity, HBA
// parameters, driver checks, feature support, SFP check, beacon, target
// link speed, virtual ports, driver feature lists and the per-target
// setting list. Command-line status numbers unless said otherwise.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "../core/core.h"
#include "../cli/option_state.h"
#include "../flashimage/flashimage.h"
#include "hba_params.h"
#include "../conffiles/conffiles.h"

#define BEACON_STATUS_ON 0x01ED0017u
#define BEACON_STATUS_OFF 0x01ED00FFu
#define SD_ERR_TARGET_GET_FAILED 0x20000081u

#define INV_VPORT_SLOTS CORE_VPORT_SLOTS

// Driver feature entry as SDGetHbaSupportedFeatureList fills it.
struct DriverFeatureEntry {
    uint32_t Words[10]; // 2 feature id, 6 default, 7 current, 9 operation
    char Name[40];
    uint8_t Reserved[8];
};
static_assert(sizeof(DriverFeatureEntry) == 88, "DriverFeatureEntry");

struct FeatureResultEntry {
    uint32_t Words[10];
    char Name[40];
    uint32_t Status;
    char Message[256];
    FeatureResultEntry *Next;
};

struct FeatureSetEntry {
    uint32_t iFeature;
    uint32_t iCurrent;
    uint32_t iOperation;
    char Name[64];
    FeatureSetEntry *Next;
};

struct FeatureSetRequest {
    uint32_t Instance;
    FeatureSetEntry *Head;
};

struct FeatureSetStatus {
    uint32_t Status;
    char Message[256];
};

struct BeaconTargetEntry {
    uint16_t EntryNumber;
    uint8_t AdapterWWPN[8];
    uint8_t AdapterWWNN[8];
    uint8_t AdapterPortId[3];
    uint8_t TargetWWNN[8];
    uint8_t TargetWWPN[8];
    uint8_t TargetPortId[3];
    uint32_t Value;
    char ValueText[8];
    uint32_t ByPortId;
    BeaconTargetEntry *Next;
};

struct UserVPortOption {
    uint32_t iGenType;
    uint32_t CommandType;
    uint32_t vSAN;
    uint8_t SecondByte;
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint32_t Count;
};

struct VPortCreateRequest {
    uint32_t Instance;
    uint32_t VPortId;
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint32_t Options;
};

struct VPortCreateResult {
    uint32_t VPortId;
    uint32_t Info[2];
    uint32_t Status;
};

struct VPortDeleteRequest {
    uint32_t Instance;
    uint32_t VPortId;
};

extern "C" {

// Device list.
void InitMyDeviceList(void);
uint32_t RemoveAllDevicesFromMyDeviceList(void);
uint32_t CloneFreeWEXODeviceList(CoreDevice *head);
CoreDevice *FindDeviceInWEXODeviceList(const CoreDevice *dev);
uint32_t WEXOUpdateCoreDevices(void);

// Adapter list construction and ordering.
int32_t FindLocationInList(const CoreDevice *a, const CoreDevice *b, uint32_t by_port_id);
uint32_t CreateAdapterEntryFromNLXDevice(CoreDevice *dev, CoreAdapter *entry);
CoreDevice *SortAdapterList(CoreDeviceList *list);
CoreDevice *AddVirtualPortsToAdapterList(CoreDevice *head);
uint32_t BuildAdapterEntryList(CoreDevice *head);

// Device rebuild and release.
CoreDevice *BuildWEXODeviceList(CoreDevice *input);
uint32_t WEXOReinitializeDevices(void);

// LUN QoS display.
void DisplayLunQoSInfo(const CoreLun *lun, uint32_t qos);

// Target lookup.
CoreTarget *FindTargetInTargetListByPortID(const CoreDevice *dev, const uint8_t *port_id);
CoreTarget *FindTargetInTargetListByWWPN(const CoreDevice *dev, const uint8_t *wwpn);
CoreTarget *FindTargetInTargetListByWWNN(const CoreDevice *dev, const uint8_t *wwnn);
CoreTarget *FindTargetInSpecificHBA(const CoreDevice *dev, const DiscTargetProperty *key);
CoreTarget *FindFirstTargetFromDevice(const CoreDevice *dev);
CoreTarget *FindTargetInAllDeviceList(const uint8_t *wwpn);
CoreTarget *FindTarget(const uint8_t *wwnn, const uint8_t *wwpn);
CoreDevice *FindWhichHBAConnected(const CoreDevice *port, const DiscTargetProperty *key);
uint32_t GetCurrentTargetID(uint32_t unused, const CoreTarget *tgt);
uint32_t GetDiscTargetCount(const CoreDevice *dev);
uint32_t GetTotalTargetCount(void);
uint32_t IsNvmeTarget(const CoreTarget *tgt);
int32_t GetDeviceTypeStr(const CoreTarget *tgt, char *buf, uint32_t size);
uint32_t ListNvmeDevicesAllHBAs(void);

// Port status and identity.
uint32_t GetHBADevicePortStatus(CoreDevice *dev);
uint32_t GetAdapterStatus(CoreDevice *dev, char *text, int32_t size);
void GetAdapterSerialNoFromAPIs(const CoreDevice *dev, char *out);
uint32_t GetAdapterDescription(const CoreDevice *dev, char *out, int32_t size);
uint32_t GetDeviceMacAddress(const CoreDevice *dev, uint8_t *mac);
uint32_t UpdateHBADeviceNodeProperty(CoreDevice *dev);
uint32_t ConvertPortSpeedToDecimal(uint32_t code);
uint32_t GetPCIWidthString(uint32_t code, char *out);
uint32_t GetPCISpeedString(uint32_t code, char *out);
uint32_t GetLinkState2String(uint32_t code, char *out);
uint32_t GetAdapterOSInstance(const CoreDevice *dev);
uint32_t GetAdapterBeaconState(const CoreDevice *dev);
uint32_t UpdateAdapterBeaconState(const CoreDevice *dev, uint32_t state);
uint32_t Detect2GbHBA(void);
uint32_t Detect4GbHBA(void);
uint32_t Detect8GbHBA(void);
uint32_t Detect16GbHBA(void);
uint32_t DetectQoSSupportedDevice(void);

// HBA parameters.
uint32_t GetHBAParamsInfo(CoreDevice *dev, HbaParamsInfo *params, void *reserved, uint32_t copy);
// Applies the command line's queued name=value parameter settings to the
// record (count: the parameter table's size).
uint32_t UpdateUserNVRAMConfig(CoreDevice *dev, HbaParamsInfo *params, uint32_t count);
// The adapter header block of the command-line reports.
void PrintHBAHeader(const CoreDevice *dev);

uint32_t SearchUserNVRAMConfig(const char *name);

// Device overview, NVMe host identity and aliases.
uint32_t DisplayZastrelDevices(void);
uint32_t DisplayNVMeHostInfo(CoreDevice *dev, uint32_t bits);
uint32_t UpdateAdapterAlias(CoreDevice *dev, const char *alias, uint32_t kind);

// Adapter information report.
uint32_t GetAdapterPortState(CoreDevice *dev);
uint32_t GetAdapterConnectionMode(CoreDevice *dev);
uint32_t GetAdapterFlashFirmwareVersion(CoreDevice *dev, char *text, int32_t size);
uint32_t DisplayAdapterPCIFunctionNumber(const CoreDevice *dev);
uint32_t DisplayAdapterPCIFunction(const CoreDevice *dev);
uint32_t DisplayAllAdaptersPCIFunction(void);
uint32_t DisplayAdapterSerdesParams(CoreDevice *dev);
const char *GetFCChipVersionMappingStr(uint32_t revision, uint32_t kind);
uint32_t PrintHBAInformation(CoreDevice *dev);
uint32_t DisplayHBAGeneralInformation(uint32_t instance);
uint32_t ResyncAllAdaptersFlashVersion(void);
uint32_t GetAdapterFCTrace(CoreDevice *dev, const char *file);
uint32_t DisplayAdapterHostInfo(const CoreDevice *dev, FILE *out);
uint32_t DisplayAdapterFlashComponentsVersion(CoreDevice *dev, uint32_t unused, uint32_t header);
uint32_t DisplayAllAdaptersFlashComponentsVersion(void);

// HBA parameter report.
void PrintHBAParamsInfo(CoreDevice *dev, const HbaParamsInfo *params, uint32_t copy);
uint32_t DisplayAllHBAParamsInfo(void);
uint32_t DisplayHBAParamsInfoByDevWWPN(const uint8_t *wwpn);
uint32_t DisplayHBAParamsInfoByDevNum(uint32_t instance);

// General information report.
uint32_t PrintHBAGenInfos(CoreDevice *dev);
uint32_t DisplayAllHBAGeneralInfo(void);
uint32_t DisplayHBAGeneralInfoByDevWWPN(const uint8_t *wwpn);
uint32_t DisplayHBAGeneralInfoByDevNum(uint32_t instance);

// Congestion, virtual lane and I/O throttling views.
uint32_t DisplayAdapterSCMInfo(CoreDevice *dev);
uint32_t DisplayAdapterSanCongMgmtStatus(CoreDevice *dev);
uint32_t DisplayAdapterIOThrottlingStatus(CoreDevice *dev);
uint32_t DisplayAdapterVirtualLaneStatus(CoreDevice *dev);

// Driver kind and configuration checks.
uint32_t DetectLinuxVmWareDriver(void);
uint32_t DetectLinuxIOCTLModuleDriver(void);
uint32_t DetectLinuxSysFSDriver(void);
uint32_t DetectMiniPortDriverType(void);
uint32_t DetectMiniPortDriverTypeForSingleAdapter(void);
uint32_t isVMwareSpecificInboxDriver(const char *version);
uint32_t isWindowsServer2k8InboxDriver(const char *version);
uint32_t isFlashFixedLinuxVersion(char *version);
uint32_t isFcodeVersion(const char *version);
uint32_t CheckForRebootMsg(uint32_t unused, uint32_t count);
uint32_t IsConfigChanged(const CoreDevice *dev, const HbaParamsInfo *params);

// Feature and speed support.
uint32_t CheckFeatureSupport(const CoreDevice *dev, uint32_t feature);
uint32_t CheckAdapterSupportedFeature(uint32_t feature);
uint32_t GetSupportedDataRateSetting(const CoreDevice *dev, uint32_t rate);
uint32_t GetAdapterMaxSupportedSpeed(const CoreDevice *dev);
uint32_t GetSmartSANStatusFC(const CoreDevice *dev, uint32_t head, uint32_t foot);
uint32_t GetSmartSANStatusFCAllAdapters(void);
uint32_t ConfigureSmartSANFC(const CoreDevice *dev, uint32_t value);
uint32_t ConfigureSmartSANFCAllAdapters(uint32_t value);

// SFP module check.
uint32_t CheckAdapterSFPModule(CoreDevice *dev, uint32_t head, uint32_t foot);
uint32_t CheckAllAdaptersSFPModule(uint32_t head, uint32_t foot);
uint32_t GetAdapterMinSupportedSpeed(CoreDevice *dev);
uint32_t UpdatePhysicalPortNumbers(void);

// Port beacon.
uint32_t GetAdapterBeaconStatus(const CoreDevice *dev, uint32_t *state);
uint32_t UpdateAdapterBeacon(const CoreDevice *dev, uint32_t mode);
uint32_t DisplayBeaconStatusOfSingleHBA(const CoreDevice *dev);
uint32_t SetAdapterBeacon(const CoreDevice *dev);

// Target link speed.
uint32_t GetFCTargetIIDMA(const CoreDevice *dev, const CoreTarget *tgt, uint32_t *speed);
uint32_t GetFCTargetLinkSpeed(const CoreDevice *dev, const CoreTarget *tgt, uint32_t *speed);
uint32_t SetFCTargetIIDMA(const CoreDevice *dev, const CoreTarget *tgt, uint32_t code);

// Virtual port WWNs and parameters.
extern uint32_t g_VPortWWNs[INV_VPORT_SLOTS];
extern UserVPortOption *g_UserVPortOption;
void initVPortWWNArray(void);
void resetVPortWWNArray(int32_t index, int32_t byte);
uint32_t GetNumberOfVPortWWN(void);
uint32_t *GetVPortWWNArray(void);
uint32_t isUniqueValInArray(int32_t index, int32_t byte, int32_t count);
uint32_t updateVPortWWNArray(int32_t index, int32_t byte, int32_t count);
uint32_t isUniqueVirtualPortWWPN(const uint8_t *wwpn);
uint32_t populateVPortWWNArray(const uint8_t *base, int32_t count, int32_t limit, uint32_t mode);
uint32_t GenerateVPortWWN(const CoreDevice *dev, uint8_t *result, uint32_t flag);
uint32_t AddUserVPortParameters(uint32_t command, uint32_t gen_type, const uint8_t *value);
uint32_t ParseVportParameters(int32_t command, const char *text);
uint32_t ParseVportParametersEx(uint32_t command, const char *first, const char *second);
void FreeUserVportOptions(void);
uint32_t PrintVirtualPortInfo(const CoreAdapter *entry, uint32_t flag);

// Virtual port lookup and limits.
uint32_t GetMaxSupportedNoVports(void);
void SetMaxSupportedNoVports(uint32_t value);
uint32_t GetMaxVports(void);
void SetMaxSupportedVPortsByDriver(const CoreDevice *dev, const char *driver);
int32_t GetNumberOfAvailableVports(const CoreDevice *dev);
CoreDevice *FindVMwareVirtualPort(const CoreDevice *phys, const char *serial, uint32_t id);
CoreDevice *FindSolarisVirtualPort(const CoreDevice *phys, const char *serial, uint32_t id);
uint32_t GetvPortBindingState(const CoreAdapter *entry);
uint32_t UpdatevPortBoundvSANId(const CoreAdapter *entry, uint32_t vsan);

// Virtual port creation and deletion.
VPortCreateResult *CreateVirtualPortAdapter(VPortCreateRequest *req);
uint32_t DeleteVirtualPort(const VPortDeleteRequest *req);
uint32_t AddNewvPortToAdapterList(const CoreDevice *dev, const VPortCreateRequest *req);
uint32_t CreateVirtualPortHBA(const CoreDevice *dev);
uint32_t DeleteVirtualPortHBA(const CoreDevice *dev);
uint32_t DeletevPortInAdapterList(CoreAdapter *entry);
uint32_t CmdLineCreateVirtualPortsHBA(const CoreDevice *dev);
uint32_t CmdLineDeleteVirtualPortHBA(const CoreDevice *dev);
uint32_t CmdLineListVirtualPortsHBA(const CoreDevice *dev);

// Driver feature result lists.
extern FeatureResultEntry *g_ptrGetFeatureList;
extern FeatureSetEntry *g_ptrSetFeatureList;
extern FeatureSetStatus *g_ptrSetFeatureStatus;
FeatureResultEntry **GetFeatures(const uint32_t *port);
FeatureSetStatus *SetFeatures(const FeatureSetRequest *req);
FeatureResultEntry *FindFeatureInFeatureGetList(FeatureResultEntry **head, uint32_t id);
uint32_t GetFeatureConfig(const CoreDevice *dev, uint32_t id);
void FreeGetFeatureResultList(void);
void FreeSetFeatureResultList(void);

// Per-target setting list.
extern BeaconTargetEntry *g_BeaconTargetList;
uint32_t AddTargetToBeaconTargetList(const CoreDevice *port, const uint8_t *key, const char *value, uint32_t number,
                                     uint32_t by_port_id);
BeaconTargetEntry *FindTargetInBeaconList(const CoreDevice *port, const uint8_t *wwpn);
BeaconTargetEntry *FindDeviceInFlashDeviceBeaconList(const uint8_t *wwpn);
void UpdateEntryInBeaconTargetList(const CoreDevice *port, const uint8_t *wwpn, const char *value);
void DeleteBeaconEntryInBeaconTargetList(const uint8_t *wwpn);
uint32_t CountTargetInBeaconList(void);
void FreeBeaconTargetList(void);

// Services of the configuration stores, statistics, configuration files
// and the command-line front end.
uint32_t DetectQoSTypeInconsistenciesPerHBA(const CoreDevice *dev);
uint32_t AddjustVirtualPortsQoS(const CoreDevice *dev);
uint32_t CreateUservSANs(void);
void DeleteAllDeviceFromDisableDiagList(void);
void FreePersistentDeviceList(void);
void FreeHBAStatisticList(void);
void FreeDiagLoopBackList(void);
void FreeDiagRWBufferList(void);
void FreeHBABoardTempList(void);
void FreeUservSANList(void);
void freeUserOptionROMReq(void);
void FreeQoSLunList(void);
void FreeQoSList(void);
uint32_t GetAdapterFeatureMask(const CoreDevice *dev, uint8_t *mask);
uint32_t GetDeviceMaxVportsSupportQOS(const CoreDevice *dev);
void SetUpdateQoSListStatus(uint32_t flag);
uint32_t IsQoSTypeChanged(const CoreDevice *dev, uint32_t *current, uint32_t requested);
uint32_t SetQoSEnableState(CoreAdapter *entry, const char *state, uint32_t type);
uint32_t ParseVSANParameters(uint32_t command, const char *text);
uint32_t XML_EmitCheckAdapterSFPModule(CoreDevice *dev, uint32_t head, uint32_t foot);
uint32_t XML_EmitCheckAllAdaptersSFPModule(uint32_t head, uint32_t foot);
uint32_t XML_EmitGetSmartSANFCStatus(const CoreDevice *dev, uint32_t state, uint32_t head, uint32_t foot);
uint32_t XML_EmitVirtualPortInfo(const CoreAdapter *entry, uint32_t head, uint32_t foot);
uint32_t XML_EmitHbaParametersSettingInfo(const CoreDevice *dev, const HbaParamsInfo *params, uint32_t flag,
                                      uint32_t head, uint32_t hba);
uint32_t XML_EmitHBAInformation(const CoreDevice *dev, uint32_t head, uint32_t foot);
uint32_t XML_EmitReadAdaptersSerdesParams(const CoreDevice *dev);
uint32_t XML_EmitHBAGenInfo(const CoreDevice *dev, uint32_t head, uint32_t mode);
uint32_t XML_EmitSANCongestionHbaPortInfo(const CoreDevice *dev, uint32_t a, uint32_t b, uint32_t c);
uint32_t RetrieveMBIVersionFromAdapter(CoreDevice *dev, char *text, uint32_t size);
uint32_t PrintAdapterFlashComponentsVersion(CoreDevice *dev, const uint8_t *record);

} // extern "C"

// Device list copies: each owns copies of the targets and LUNs.
CoreDevice *inv_copy_device(const CoreDevice *src);
void inv_free_device(CoreDevice *dev);

// Bounded formatting of one console line (256 bytes) to the print sink.
void inv_print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Reports a command-line handler's text: the print sink, or in XML mode the
// status block (0 without text, else 1 with it).
void inv_report(uint32_t result, const char *text);

// Report lines: the label padded to 31 characters, ": " and the value, in
// a 256-byte line; the separator of 80 hyphens.
void inv_field(const char *label, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void inv_separator(void);
void inv_wwn_text(const uint8_t *wwn, char *out, size_t size);
// The model text without trailing blanks, "-S" added for a Sun adapter.
void inv_model_text(const CoreDevice *dev, char *out, size_t size);
// Texts of a port speed code, of a supported-speed mask ("4 8 16 Gbps"),
// of a lockdown query's result and of an enable flag (1 "Enabled").
const char *inv_port_speed_text(uint32_t code);
void inv_speed_list(uint32_t mask, char *out, size_t size);
const char *inv_enabled(uint32_t value);

// The lockdown lines: the general report's three and the firmware update
// line of the adapter information block.
enum class InvLockdownLine { Config, FirmwareUpdate, Mpi, Information };
const char *inv_lockdown_text(uint32_t rc, uint8_t state, InvLockdownLine line);

// The pause of the interactive menu mode after each port of a report.
void inv_menu_pause(void);
bool inv_ia64_host(void);
// A report's failure: "Unable to query adapter information (HBA %u)!" for a
// non-zero result, which is returned.
uint32_t inv_query_result(uint32_t rc, uint32_t instance);
// The selectors' not-found reports; both answer 8.
uint32_t inv_no_such_instance(uint32_t instance);
uint32_t inv_no_such_wwpn(const uint8_t *wwpn);

// A code and its text; the lookup gives the other text for a code not listed.
struct InvCodeText {
    uint32_t code;
    const char *text;
};
template <size_t N>
const char *inv_lookup(const InvCodeText (&table)[N], uint32_t code, const char *other)
{
    for (const InvCodeText &row : table)
        if (row.code == code)
            return row.text;
    return other;
}
