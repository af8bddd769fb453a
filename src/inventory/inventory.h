// Internal header of the adapter inventory: port status and identity, HBA
// parameters, driver checks, feature support, SFP check, beacon, target
// link speed, virtual ports, driver feature lists and the per-target
// setting list. Command-line status numbers unless said otherwise.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "../core/core.h"
#include "stats_pace.h"
#include "../cli/state/option_state.h"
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

// One row of the user's driver feature settings (-1: not given).
struct UserFeatureEntry {
    char ShortName[3];
    char LongName[41];
    uint32_t Feature;
    int32_t Value;
};

// A pending persistent LUN name of the command line.
struct UdevTargetLunItem {
    char Name[80];
    uint32_t TargetId;
    uint32_t LunId;
    UdevTargetLunItem *Next;
};

// A name a LUN already has.
struct UdevNameItem {
    uint32_t TargetId;
    uint32_t LunId;
    char Name[80];
    UdevNameItem *Next;
};

// One option of the target beacon.
struct TargetBeaconOption {
    char Name[20];
    char Alias[3];
    char Value[256];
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

// Target information report.
uint32_t PrintSingleTargetInformation(CoreDevice *dev, CoreTarget *tgt, uint32_t detail);
uint32_t PrintTargetInformation(CoreDevice *dev, uint32_t detail);
uint32_t PrintATarget(CoreDevice *dev, CoreTarget *tgt, uint32_t detail);
uint32_t DisplayAllHBATargetInfo(uint32_t detail);
uint32_t DisplayHBATargetInfoByDevWWPN(const uint8_t *wwpn, uint32_t detail);
uint32_t DisplayHBATargetInfoByDevNum(uint32_t instance, uint32_t detail);
uint32_t DisplaySingleTargetInformationByDevNumAndTargetPortID(uint32_t instance, const uint8_t *port_id);
uint32_t DisplaySingleTargetInformationByDevNumAndTargetWWPN(uint32_t instance, const uint8_t *wwpn);
uint32_t DisplaySingleTargetInformationByDevWWPNAndTargetPortID(const uint8_t *dev_wwpn, const uint8_t *port_id);
uint32_t DisplaySingleTargetInformationByDevWWPNAndTargetWWPN(const uint8_t *dev_wwpn, const uint8_t *wwpn);
uint32_t DisplaySpecificTargetInfo(CoreDevice *dev, const uint8_t *key, uint32_t by_wwpn, uint32_t detail);
void PrintTargetHeader(const CoreDevice *dev, const CoreTarget *tgt);
uint32_t SANCongestionTargetInfo(CoreDevice *dev, const CoreTarget *tgt);
uint32_t ListAdapterSanCongMgmtSlowDevices(CoreDevice *dev, uint32_t mode);

// LUN information report.
uint32_t getPerQualType(uint32_t byte0);
uint32_t getDeviceType(uint32_t byte0);
const char *getLUNTypeString(uint32_t type);
uint32_t RetrieveFirstLUNOfTarget(const CoreTarget *tgt);
void DisplayTargetLUNHeader(const CoreTarget *tgt);
void DisplayLunInfo(const CoreLun *lun, uint32_t short_form);
void DisplayLunList(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun);
void DisplayLunQoSInfo(const CoreLun *lun, uint32_t qos);
uint32_t DisplayTargetLunList(const CoreDevice *dev, const CoreTarget *tgt);
uint32_t DisplaySingleHBAAllLunsByWWPN(const uint8_t *wwpn);
uint32_t DisplaySingleHBAAllLunsByDevNum(uint32_t instance);
uint32_t DisplaySingleHBASingleTargetAllLunsByWWPNAndTargetPortID(const uint8_t *wwpn, const uint8_t *id);
uint32_t DisplaySingleHBASingleTargetAllLunsByWWPNAndTargetWWPN(const uint8_t *wwpn, const uint8_t *tgt);
uint32_t DisplaySingleHBASingleTargetAllLunsByDevNumAndTargetPortID(uint32_t instance, const uint8_t *id);
uint32_t DisplaySingleHBASingleTargetAllLunsByDevNumAndTargetWWPN(uint32_t instance, const uint8_t *tgt);
uint32_t DisplaySingleHBASingleTargetSingleLunsByDevWWPNAndTargetPortID(const uint8_t *wwpn, const uint8_t *id,
                                                                       uint32_t lun);
uint32_t DisplaySingleHBASingleTargetSingleLunsByDevWWPNAndTargetWWPN(const uint8_t *wwpn, const uint8_t *tgt,
                                                                     uint32_t lun);
uint32_t DisplaySingleHBASingleTargetSingleLunsByDevNumAndTargetPortID(uint32_t instance, const uint8_t *id,
                                                                      uint32_t lun);
uint32_t DisplaySingleHBASingleTargetSingleLunsByDevNumAndTargetWWPN(uint32_t instance, const uint8_t *tgt,
                                                                    uint32_t lun);
uint32_t DisplayALLHBAsAllTargetsAllLuns(void);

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
// GetFCTargetLinkSpeed that, given a pace, makes one try per call and
// answers the wait before the next in it (result 0, *speed untouched) in
// place of making it.
uint32_t GetFCTargetLinkSpeedPaced(const CoreDevice *dev, const CoreTarget *tgt, uint32_t *speed, ZeltaStatsPace *pace);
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

// Virtual port listing.
uint32_t ListVirtualPortsHBA(const CoreDevice *dev);
uint32_t ListVirtualPortsHBA_1(const CoreDevice *dev);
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

// Persistent LUN names.
extern UdevTargetLunItem *g_udevtargetlunlist;
extern UdevNameItem *g_udevnamelist;
uint32_t CreateUDevTargetLunList(uint16_t tid, uint16_t lid, const char *name);
void FreeUdevTargetLunItemList(void);
uint32_t BuildUDevNameList(uint32_t tid, uint32_t lid, char *text);
void FreeUdevNameList(void);
void PrintUdevNameList(void);
uint32_t CheckDuplicateExistingUdevNames(const char *name);
UdevNameItem *GetUdevNameList(void);
uint32_t GetUdevLunName(const CoreDevice *dev, uint32_t tid, uint32_t lid, char *buf);
uint32_t IsSupportedUDevLunType(const CoreLun *lun);
uint32_t CheckUdevOSSupport(void);
uint32_t DisplayPersistentNamesForSpecificLun(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun);
uint32_t DisplayUDevPersistentLunName(const CoreDevice *dev);
uint32_t DisplayLinuxUDevLunNamePerHBA(CoreDevice *dev);
uint32_t SetLinuxLunUDevNamePerHBA(const CoreDevice *dev, uint32_t tid, uint32_t lid, const char *name);
uint32_t SetUDevPersistentLunName(const CoreDevice *dev);
uint32_t DeleteUDevPersistentLunName(const CoreDevice *dev, const char *name);
// The driver's persistent LUN names (access library).
SDStatus SDGetLunUdevName(uint32_t handle, ...);
SDStatus SDSetLunUdevName(uint32_t handle, ...);
SDStatus SDDeleteLunUdevName(uint32_t handle, ...);

// Driver settings: the user feature table and commands.
extern UserFeatureEntry User_Feature_Entry[5];
void InitializeFeatureTable(void);
uint32_t ValidateFeatureName(const char *name);
uint32_t ValidateFeatureValue(uint32_t index, uint32_t value);
void AddUserFeatureConfig(const char *name, uint32_t value);
uint32_t CheckUserFeatureConfigData(void);
uint32_t RetrieveSpecificUserFeatureConfigData(const char *name);
void PrintUserFeatureConfigData(void);
uint32_t GetDriverSettingState(void);
uint32_t SetDriverSettingState(uint32_t state);
uint32_t UpdateFeatureFromUser(const CoreDevice *dev, FeatureSetRequest *req);
uint32_t SetHBAFeatureList(const CoreDevice *dev);
uint32_t GetHBAFeatureList(const CoreDevice *dev);
uint32_t PopulateUserFeaturesTable(const CoreDevice *dev, uint32_t mode);
void PrintHBAFeatureList(const CoreDevice *dev, FeatureResultEntry **list);
void PrintFeatureConfigTable(const CoreDevice *dev, FeatureSetRequest *req);
void PrintHBAFeatureSetList(const void *unused, const FeatureSetEntry *head);
void PrintHBAFeatureSetRequestList(const FeatureSetRequest *req);

// Target beacon.
extern TargetBeaconOption UserTargetBeaconTable[3];
extern char BeaconStatusIndicator[3];
extern int32_t LEDCounter;
extern uint32_t g_bFlashBeaconDone;
uint32_t ValidateTargetBeaconParamName(const char *name);
uint32_t ValidateTargetBeaconParamValue(uint32_t index, uint32_t value, char *msg, uint32_t size);
void AddUserDataForTargetBeacon(const char *name, const char *value);
int32_t GetTargetBeaconUserConfig(const char *name, char *buf);
void PrintUserDataForTargetBeacon(void);
uint32_t UpdateTargetBeaconControlFlag(CoreDevice *dev);
void CreateThreadForTargetBeacon(CoreDevice *dev);
uint32_t StartQueryTargetBeacon(CoreDevice *dev);
uint32_t FlashTargetLED(const CoreDevice *dev);
uint32_t SetTargetBeaconOn(const CoreDevice *dev);
uint32_t StartResetTargetBeacon(CoreDevice *dev);
void UpdateBeaconLED(const char *indicator);
uint32_t QueryTargetBeaconStatus(uint32_t handle, const CoreTarget *tgt);
uint32_t DisplayTargetBeaconingSpecificHBA(CoreDevice *dev);
void PrintTargetBeaconHeader(void);
void PrintTargetBeaconResult(const CoreDevice *dev);
void PrintTargetInBeaconList(const CoreDevice *dev);
void PrintTargetBeaconActiveResult(uint32_t status);
uint32_t ResetTargetBeaconInfo(void);

// All-information report.
uint32_t DisplayAllInformation(void);
uint32_t DisplayAllInformationByDevWWPN(const uint8_t *wwpn);
uint32_t DisplayAllInformationByDevNum(uint32_t instance);
void AllInfo(CoreDevice *dev);
void AllInfoForThisOneDevice(CoreDevice *dev);
void AllInfoForThisFCoEDevice(CoreDevice *dev);

// Target link speed commands.
uint32_t SetFCTargetLinkSpeedSelectedTargets(const CoreDevice *dev);
uint32_t SetFCTargetLinkSpeedAllTargets(const CoreDevice *dev);
uint32_t SetFCTargetLinkSpeedAllTargetsAllHBAs(void);
uint32_t DisplayAllFCTargetLinkSpeedsAllHBAs(void);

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
void FreeUservSANList(void);
void FreeQoSLunList(void);
uint32_t GetDeviceMaxVportsSupportQOS(const CoreDevice *dev);
void SetUpdateQoSListStatus(uint32_t flag);
uint32_t IsQoSTypeChanged(const CoreDevice *dev, uint32_t *current, uint32_t requested);
uint32_t SetQoSEnableState(CoreAdapter *entry, const char *state, uint32_t type);
uint32_t ParseVSANParameters(uint32_t command, const char *text);
uint32_t GetMpiCfgVersionFromAdapter(CoreDevice *dev);
const uint8_t *GetMpiCfgVersion(void);
void FreeMpiCfgVersion(void);
uint32_t DisplayNicMpiParameters(CoreDevice *dev, uint32_t port, uint32_t a, uint32_t b);

} // extern "C"

// The beacon's log file name of a "LogFile" value: its first word with
// "csv" or ".csv" added unless it ends in a csv extension; "" for "N/A".
std::string inv_beacon_log_name(const char *value);
// The persistent-binding sections of the all-information report are left
// out for a driver that is an ioctl, "-k"/".k" and VMware driver at once.
bool inv_persistent_sections_shown(const CoreDevice *dev);

// Device list copies: each owns copies of the targets and LUNs.
CoreDevice *inv_copy_device(const CoreDevice *src);
void inv_free_device(CoreDevice *dev);

// FindTargetInTargetListByWWPN: each property is read afresh into the
// lookup's own copy and compared there (the target records keep what the
// last rebuild read, for the readers on other threads); the found record's
// fresh property goes into *fresh when given.
CoreTarget *inv_find_target_by_wwpn(const CoreDevice *dev, const uint8_t *wwpn, DiscTargetProperty *fresh);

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
// Reports a text formed from the instance and that model text (form: a
// "%u" and a "%s"); answers the result.
uint32_t inv_report_model(const CoreDevice *dev, uint32_t result, const char *form);
// Texts of a port speed code, of a supported-speed mask ("4 8 16 Gbps"),
// of a lockdown query's result and of an enable flag (1 "Enabled").
const char *inv_port_speed_text(uint32_t code);
void inv_speed_list(uint32_t mask, char *out, size_t size);
const char *inv_enabled(uint32_t value);

// The lockdown lines: the general report's three and the firmware update
// line of the adapter information block.
enum class InvLockdownLine { Config, FirmwareUpdate, Mpi, Information };
const char *inv_lockdown_text(uint32_t rc, uint8_t state, InvLockdownLine line);

#define INV_WWN_FMT "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define INV_WWN_ARGS(w) (w)[0], (w)[1], (w)[2], (w)[3], (w)[4], (w)[5], (w)[6], (w)[7]

// The target reports' shared texts: "No fabric attached devices on
// selected HBA %u!" answering the given result, and the two "Specified
// device not found" texts answering 119.
uint32_t inv_no_targets(const CoreDevice *dev, uint32_t result);
uint32_t inv_target_port_id_not_found(const uint8_t *port_id);
uint32_t inv_target_wwpn_not_found(const uint8_t *wwpn);
// Whether the chip kind takes the iIDMA code; on chip kind 27 without the
// rate test the 64 Gbps row applies.
bool inv_iidma_allowed(const CoreDevice *dev, uint32_t code, bool rate_test);
// The rate of an iIDMA code: its hexadecimal digits read as decimal.
uint32_t inv_iidma_gbps(uint32_t code);
// Online: bit 1 of the agent flags and bit 0 of the target flags.
bool inv_target_online(const CoreTarget *tgt);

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
