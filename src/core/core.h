// Internal header of the management core: its records, settings, log
// sinks, OS layer and helpers, shared by every file of the management
// library. Entry points keep C linkage; results are unsigned 32-bit
// statuses (0 success, 0xFFFFFFFF general failure) unless said otherwise.
#pragma once

#include <pthread.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core_records.h"
#include "../include/stats_pace.h"

#define ZC_EXPORT extern "C" __attribute__((visibility("default")))

// Message types of the log routines.
#define CORE_MSG_PLAIN 0
#define CORE_MSG_INFO 1
#define CORE_MSG_WARNING 2
#define CORE_MSG_ERROR 3
#define CORE_MSG_DEBUG 100

#define CORE_FAIL 0xFFFFFFFFu
#define CORE_NEED_REBUILD 0xFFFFFFFEu

// A paced call run to its end in place, as the provider's loop runs it
// without its locks: from a record of zeros, called with Wait 0 each time,
// each wait it answers slept with the library's sleep and counted, until it
// answers a failure or no wait. A paced function thus sets Wait only to
// ask for one. The unpaced entry points are this over their paced ones.
uint32_t core_run_paced(const std::function<uint32_t(ZeltaStatsPace *)> &call);

extern "C" {

// Log, console lines and memory.
uint32_t CoreLogMessage(int32_t type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
uint32_t OSSLogMessage(int32_t type, const char *text);
// Marks the span of a command-line run, whose standard output is the
// command's output (nested runs count).
void core_command_run(bool begins);
uint32_t CorePrint(int32_t type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void CoreHexDump(const void *buf, int32_t len);
char *CoreGetTimestamp(uint32_t form);
void *CoreMalloc(uint64_t size);
void *CoreZMalloc(uint64_t size);
void CoreFree(void *block);

// OS layer.
extern uint32_t g_bOperateInQuietMode;
extern char g_hostSystemType[64];
extern pthread_cond_t g_mainWaitCondition;
// The command line's wait for a monitor or test thread that runs beside it.
extern pthread_mutex_t g_mainWaitConditionMutex;
extern pthread_t g_coreLoopThreadHandle;
uint32_t OSSInitialize(int32_t argc, char **argv);
uint32_t OSSUninitialize(void);
const char *OSSGetConfigPath(void);
// 0 when the last OSSInitialize's load of the HBA API library loaded this
// build's access library (or had none to load), else the status it failed with.
uint32_t OSSGetHBALibraryStatus(void);
const char *OSSGetHostName(void);
uint32_t OSSGetHostInformation(void *buf);
uint32_t OSSInitCriticalSection(void);
uint32_t OSSDeleteCriticalSection(void);
int32_t OSSEnterCriticalSection(void);
int32_t OSSLeaveCriticalSection(void);
void OSSInitCorePollingLoop(void);
uint32_t OSSContinueCorePollingLoop(void);
uint32_t OSSStopCorePollingLoop(void);
int32_t OSSPreInitializeDevices(void);
uint32_t OSSPostInitializeDevices(void);
uint32_t OSSPostCorePollingLoop(void);
uint32_t OSSInnerCorePollingLoop(void);
uint32_t OSSOuterCorePollingLoop(void);
uint32_t OSSGenerateHostNotificationAlarm(void);
uint32_t OSSPreCorePollingLoop(void);
uint32_t OSSUpdateCoreDevices(void);
uint32_t OSSSleep(uint32_t seconds);
uint32_t OSSRebootHost(void);
void GetLinuxDistributionType(void);
uint32_t GetAppDataPath(char *buf, int32_t size);
uint32_t getHostSystemType(void);
const char *OSSGetHostType(void);
const char *OSSGetHostVersion(void);
uint32_t isHostSystemType(const char *word);
uint32_t GetHostInfo(char *host, char *os_type, char *os_version, uint32_t size);
void ShowHostInfo(void);

// Core lifecycle and settings.
extern char g_configurationFileName[260];
// The flash control file of the command-line flash update.
extern char g_FlashVersionCfgFileName[260];
extern int32_t g_corePollingInterval;
extern uint32_t g_coreFabricScanningEnable;
extern uint32_t g_coreQuietModeEnable;
extern uint32_t g_SecuredFlashUpdateEnable;
extern uint32_t g_inUserMode;
extern uint32_t g_configChange;
extern uint8_t g_AuxToolId;
extern char g_ToolVersion[32];
uint32_t CorePreInitialize(void);
uint32_t CoreInitialize(void);
uint32_t CoreUninitialize(void);
const char *CoreGetConfigFileName(void);
void CoreBeginSingleUserMode(void);
void CoreEndSingleUserMode(void);
uint32_t CoreInSingleUserMode(void);
uint32_t CoreDoSingleRefresh(void);
uint32_t CoreRequiresSingleRefresh(void);
uint32_t CoreClearSingleRefresh(void);
uint32_t CoreForceSingleRefresh(void);
void CoreSetSkipAen(uint32_t flag);
uint32_t CoreGetSkipAen(void);
void CorePollingLoop(void);
uint32_t CoreLoadPollingInterval(void);
int32_t CoreGetPollingInterval(void);
uint32_t CoreSetPollingInterval(int32_t seconds);
uint32_t CoreLoadFabricScanning(void);
uint32_t CoreGetFabricScanning(void);
uint32_t CoreLoadQuietMode(void);
uint32_t CoreGetQuietMode(void);
uint32_t CoreSetQuietMode(uint32_t value);
uint32_t CoreGetFlashUpdateConfig(void);
uint32_t CoreBuildTargetBeaconKey(char *key, uint32_t device, const uint8_t *wwpn);
uint32_t CoreGetTargetBeaconState(const char *key, uint32_t *state);
uint32_t CoreSetTargetBeaconState(const char *key, int32_t state);
uint32_t CoreBuildiiDMAKey(char *key, const uint8_t *port_wwpn, const uint8_t *target_wwpn);
uint32_t CoreGetiiDMAValue(const char *key, uint32_t *value);
uint32_t CoreSetiiDMAValue(const char *key, uint32_t value);
uint32_t CoreValidateConfigurationPassword(const char *password);
uint32_t CoreUpdateConfigurationPassword(const char *password);
void *CreateNewHostInformation(void);
uint32_t DeleteHostInformation(void *record);
uint32_t GetHostInformation(void *record);
void CoreSetToolId(uint32_t id);
uint8_t CoreGetToolId(void);
void CoreSetToolVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
const char *CoreGetToolVersion(void);
void CoreSetTargestLUNDiscoveryOption(uint32_t option);
uint8_t CoreGetTargestLUNDiscoveryOption(void);
uint32_t CoreSetEDiffConfigPath(const char *dir);
uint32_t CoreFindEDiffConfigPath(void);
const char *CoreGetEDiffConfigPath(void);
int32_t CoreCompareIEPortName(const uint8_t *a, const uint8_t *b);
void *CoreNeutralize(void *p);
const char *CoreGetFullPathName(const char *path);

// Agent properties file access.
// The writers of preference files (WEXOPrefSetProperty, PrefSetProperty,
// the entry editor and the merge) follow one rule. A link at the name is
// followed: the file it resolves to is replaced, its mode kept, and the
// link stays; a link that leads nowhere is refused with the writer's
// failure. Each reads and replaces the file under an exclusive flock on
// the file (one not there yet: on a lock file beside it, while it is
// made), so writers of one file at once keep each other's keys and
// writers of other files do not wait for them; the file is replaced by a
// new one made beside it, so a writer killed at any moment leaves the
// file as it was (or no file where there was none) or the whole new one.
// A value is set only when its reader can give it back whole (see the
// value sizes).
// Room of PrefGetProperty's value with its terminator, and so the longest
// value PrefSetProperty sets (511 bytes).
#define CORE_PREF_STREAM_VALUE_SIZE 512
struct StringNode {
    char Line[256];
    uint32_t Keep; // 1: written back
    StringNode *Next;
};
FILE *PrefOpenPreferenceFile(const char *path);
FILE *PrefOpenPreferenceFileWriteMode(const char *path);
uint32_t PrefClosePreferenceFile(FILE *stream);
char *PrefGetProperty(FILE *stream, const char *key);
uint32_t PrefSetProperty(FILE *stream, const char *key, const char *value);
uint32_t CoreGetStringValueFromPropertiesFile(const char *key, char *out);
uint32_t CoreSetStringIntoPropertiesFile(const char *entry, const char *value);
uint32_t GetAdapterNumberFromWWNNString(const char *entry);
uint32_t GetAdapterNumberFromWWPNString(const char *entry);
void ReclaimLinkedListMemory(StringNode *first);
uint32_t MergePropertiesFiles(void);

// Adapter feature and NVRAM services.
uint32_t CoreIsDriverWithSanCongMgmtSupport(const CoreDevice *dev);
uint32_t CoreIsDriverWithLockdownSupport(const CoreDevice *dev);
uint32_t CoreIsDriverWithSanCongMgmtV2Support(const CoreDevice *dev);
uint32_t CoreIsDriverWithSanCongMgmtProfileSupport(const CoreDevice *dev);
uint32_t CoreIsDriverWithDPortV2Support(const CoreDevice *dev);
uint32_t CoreIsDriverWithVirtualLaneSupport(const CoreDevice *dev);
uint32_t CoreIsDriverWithIOThrottlingSupport(const CoreDevice *dev);
uint32_t CoreIsBiosAvailableWithAdapter(const CoreDevice *dev);
uint32_t CoreIsEfiAvailableWithAdapter(const CoreDevice *dev);
uint32_t CoreGetSanCongMgmtFabricConnectionMode(const CoreDevice *dev);
uint32_t CoreGetAdapterLockDownState(CoreDevice *dev, SDLockdownState *state);
uint32_t CoreIsPLWTFeatureEnabled(CoreDevice *dev);
uint32_t CoreGetSCMRProfile(CoreDevice *dev, uint8_t *profile);
uint32_t CoreSetSCMRProfile(CoreDevice *dev, const uint8_t *profile);
uint32_t CoreIsAdapterVirtualLaneEnabled(CoreDevice *dev);
uint32_t CoreIsOnlineFlashUpdateSupportedNLXAPI(void);
uint32_t CorePreserveFCBrdCfgData(CoreDevice *dev, uint8_t *cur, uint8_t *neu);
uint32_t CorePreserveKZPDefaults(CoreDevice *dev, const uint8_t *cur, uint32_t cur_len, uint8_t *neu,
                                 uint32_t neu_len);
uint32_t CoreGetPLDMFwImageHeaderSize(const uint8_t *image);
uint32_t CoreIsPLDMFwImage(const uint8_t *image);
uint32_t CoreUpdateVersionInI2cVpdOverAll(uint32_t handle, uint16_t port, const char *version, const char *dfield,
                                          uint32_t length);
uint32_t CoreHandleVersionInI2cVpdOverAll(uint32_t handle, uint32_t length, const char *version, const char *dfield);

// Chip kinds.
uint32_t CoreGetKZPType(const CoreDevice *dev);
uint32_t CoreGetKZP4GbType(const CoreDevice *dev);
uint32_t CoreGetKZP8GbType(const CoreDevice *dev);
uint32_t CoreGetKZP16GbType(const CoreDevice *dev);
uint32_t CoreGetKZP32GbType(const CoreDevice *dev);
uint32_t CoreGetKZP64GbType(const CoreDevice *dev);
uint32_t CoreGetKZPm5xxType(const CoreDevice *dev);
uint32_t CoreGetCNAType(const CoreDevice *dev);
uint32_t CoreGetKZP16GbKavrelType(const CoreDevice *dev);
uint32_t CoreIsV9M(const CoreDevice *dev);
uint32_t CoreIsPomet(const CoreDevice *dev);
uint32_t CoreIsDrune(const CoreDevice *dev);
uint32_t CoreIsSekto(const CoreDevice *dev);
uint32_t CoreIsBrandol(const CoreDevice *dev);
uint32_t CoreIsFenok(const CoreDevice *dev);
uint32_t CoreIsTulp(const CoreDevice *dev);
uint32_t CoreCalcLunSize(uint64_t blocks, uint32_t block_size);
uint32_t CoreIsHostSystemType(const char *word);
uint32_t CoreIsHostSystemEFISupportedType(void);

// Device, target and LUN lists.
CoreDeviceList *GetDeviceList(void);
void InitDeviceList(void);
CoreDevice *CreateNewDevice(void);
uint32_t AddDeviceToDeviceList(CoreDevice *dev);
CoreDevice *FindDeviceInDeviceList(const CoreDevice *dev);
CoreDevice *FindNLXAPIAdapterByWWPN(const uint8_t *wwpn);
uint32_t DeleteDevice(CoreDevice *dev);
// The two halves of DeleteDevice: what the device holds of the access
// library (its events and its handle, which becomes 0), and its record
// with its targets.
void core_release_device(CoreDevice *dev);
void core_free_device_record(CoreDevice *dev);
uint32_t RemoveAllDevicesFromDeviceList(void);
CoreDevice *CloneCopyNLXDeviceList(const CoreDeviceList *list);
uint32_t CloneFreeNLXDeviceList(CoreDevice *first);
void InitTargetList(CoreDevice *dev);
CoreTarget *CreateNewTarget(void);
uint32_t AddTargetToTargetList(CoreDevice *dev, CoreTarget *tgt);
CoreTarget *FindTargetInTargetList(const CoreDevice *dev, const CoreTarget *tgt);
CoreTarget *FindTargetByWWNNInTargetList(const CoreDevice *dev, const uint8_t *wwnn);
CoreTarget *FindTargetByWWNNAndWWPNInTargetList(const CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn);
CoreTarget *FindTargetByWWNNAndWWPNOrPortIdInTargetList(const CoreDevice *dev, const uint8_t *wwnn,
                                                        const uint8_t *wwpn, const uint8_t *port_id);
CoreTarget *FindFCPTargetByWWNNAndWWPNInTargetList(const CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn);
CoreTarget *FindNVMeTargetByWWNNAndWWPNInTargetList(const CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn);
CoreTarget *FindTargetInTargetListPrim(const uint8_t *wwnn, const uint8_t *wwpn);
uint32_t isBindByPortName(const CoreDevice *dev, uint32_t *by_name);
uint32_t DeleteTarget(CoreTarget *tgt);
uint32_t RemoveAllTargetsFromTargetList(CoreDevice *dev);
uint32_t CheckAndAddNewTargets(CoreDevice *dev);
void InitLunList(CoreTarget *tgt);
CoreLun *CreateNewLun(void);
uint32_t AddLunToLunList(CoreTarget *tgt, CoreLun *lun);
CoreLun *FindLunInLunList(const CoreTarget *tgt, const CoreLun *lun);
uint32_t DeleteLun(CoreLun *lun);
uint32_t RemoveAllLunsFromLunList(CoreTarget *tgt);
void s_strcat(char *dst, uint32_t size, const char *src);
void s_strncat(char *dst, const char *src, uint32_t n);

// Command-line log facility.
extern uint32_t g_CoreEnableDebugMessage;
extern FILE *g_fp;
extern char g_LogFileName[256];
extern char g_AppTraceFileName[256];
const char *WEXOTranslateMessageTypeToString(int32_t type);
uint32_t WEXOLogMessage(int32_t type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void PrintMessage(int32_t type, const char *text);
void WexoPrint(int32_t type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void WEXOMenuLogMessage(int32_t type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
char *GetLogFileName(void);
uint32_t SetLogFileName(const char *name);
uint32_t GetCoreEnableDebugMessage(void);
uint32_t SetCoreEnableDebugMessage(uint32_t value);
uint32_t WEXOInitializeLogFile(const char *mode);
void WEXOUnInitializeLogFile(void);
uint32_t SetAppTraceFileName(void);
void debugPrint(int32_t level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tavpPrint(const char *line);
void tavpDiagnosticsPrint(const char *text);
uint32_t XOV_Unicode_DBGPrint(const char *text);
int32_t XOV_Unicode_StdPrint(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int32_t OSD_ClearScreen(void);

// Paths, preference file and file helpers of the command-line core.
#define CORE_PARSER_RECORDS 60
// Room for a value with its terminator: what the callers of
// WEXOPrefGetProperty give, and so the longest value WEXOPrefSetProperty
// sets (255 bytes).
#define CORE_PREF_VALUE_SIZE 256
struct ParserConfigRecord {
    uint32_t Index;
    char Name[256];
    int32_t UserValue;
    int32_t DefaultValue;
};
extern ParserConfigRecord ParserConfig[CORE_PARSER_RECORDS];
uint32_t WEXOGetInstallationDir(char *dir, uint32_t length);
uint32_t WEXOSetInstallationDir(const char *dir, uint32_t length);
uint32_t WEXOGetCurrentDir(char *dir, uint32_t length);
uint32_t WEXOSetCurrentDir(const char *dir, uint32_t length);
const char *WEXOGetConfigFileName(void);
const char *GetMenuConfigFileName(void);
const char *WEXOGetAliasFileName(void);
const char *WEXOGetGlobalAliasFileName(void);
const char *WEXOGetExitCodesFileName(void);
void WEXOSetReferenceFile(void);
void InitPath(void);
uint32_t SetApplicationPath(char *out, int32_t size);
uint32_t CheckApplicationPath(void);
uint32_t SetAppPath(const char *dir);
uint32_t SetWEXOPath(void);
uint32_t GetAppInstallationDirectory(uint32_t reserved, int32_t size);
uint32_t SetAppPathInPropertyFile(const char *dir);
FILE *WEXOOpenPreferenceFile(const char *path, int32_t mode);
int32_t WEXOPreferenceGetKeyValue(const char *key, int32_t mode);
uint32_t WEXOPreferenceSetKeyValue(const char *key, int32_t value);
uint32_t WEXOPrefGetProperty(FILE *stream, const char *key, char *out);
uint32_t WEXOPrefSetProperty(const char *path, const char *key, const char *value, uint32_t overwrite);
uint32_t CheckFile(FILE *stream, const char *name, uint32_t fold);
CoreDevice *FindDeviceInDeviceListByDeviceNumber(uint32_t n);
CoreDevice *FindDeviceInDeviceListByDeviceWWPN(const uint8_t *wwpn);
char *GetFileExtension(const char *name, char *out);
uint32_t GetFileNameNoExtension(char *name, int32_t size);
uint32_t CheckFileExtension(const char *extension, const char *wanted);
uint32_t isFileExists(const char *path);
uint32_t IsFileExist(const char *path);
uint32_t isDirExists(const char *path);
uint32_t CreateNewDir(const char *path);
uint32_t getFileSize(const char *path, uint32_t *size);
uint32_t filesize(FILE *stream);
uint32_t GetBinaryFileSize(const char *path);
uint32_t IsBinary(const uint8_t *buffer, uint32_t n);
uint32_t FileBinary(FILE *stream);
uint32_t saveBufferToFile(const void *buffer, uint32_t n, const char *path);
uint32_t WriteBufferToFile(const char *path, const char *mode, const void *buffer, uint32_t n);
uint32_t ConvertDosFileToUnixFile(FILE *in, FILE *out, uint32_t all);
uint32_t ConvertUnixFileToDosFile(FILE *in, FILE *out, uint32_t all);
void BuildFileName(char *out, const char *prefix, const char *suffix, uint32_t size);
void PrintTimeStamp(void);
uint32_t msleep(uint32_t ms);
void OSSMSleep(uint32_t ms);
void *CoreRMalloc(void *block, uint64_t size);
int32_t Get_Capability_Mask_Config_Option(void);
uint32_t GetAsciiAbortConfigKey(char *out);
uint32_t BuildAndParseMenuConfigFile(const char *path);
int32_t GetCommandLineOptionStatus(const char *name, uint32_t count);
void PrintCommandLineOptionStatus(uint32_t count);
uint32_t ComputeChecksum32(uint8_t *buffer, uint32_t size, uint32_t index, uint32_t store);
uint32_t VerifyChecksum32(const uint8_t *buffer, uint32_t size, uint32_t index);
uint16_t ComputeChecksum16(uint8_t *buffer, uint32_t size, uint32_t index, uint32_t store);
uint8_t ComputeChecksum8(uint8_t *buffer, uint32_t size, uint32_t index, uint32_t store);
void DummyFunction(void);
uint32_t SetHBAHardwarePortNumber(void);

// Driver and firmware capability tests.
extern uint32_t g_RunWithVirtualDriver;
uint32_t isEsxDriverWithSupportedSpeed(const char *v);
uint32_t isLinuxDriverWithSupportedSpeed(const char *v);
uint32_t isLinuxDriverWithDPortSupport(const char *v);
uint32_t isFirmwareWithFECSupport(const char *v);
uint32_t isFirmwareWithBBCRSupport(const char *v);
uint32_t isFirmwareWithDPortSupport(const char *v);
uint32_t isFirmwareWithTemperatureReadSupport(const char *v);
uint32_t isFirmwareWithEdcUpdateSupport(const char *v);
uint32_t isFCoELinkStatsSupport(const char *v);
uint32_t isLinuxNlxApiWithEdcUpdateSupport(const char *v);
uint32_t isLoopbackEnabledLinuxFCoEDriver(const char *v);
uint32_t isSLESDrvWithStatsSupport(const char *v);
uint32_t isRHELDrvWithStatsSupport(const char *v);
uint32_t isImprovedInboxPhase2DriverVersion(const char *v);
uint32_t isWindowsFCoEDriverWithResetDisableSupport(const char *v, uint32_t flag);
uint32_t isMaxBiDiSupportedKernel(const char *v);
uint32_t isDriverWithSupportedSpeed(const CoreDevice *dev);
uint32_t isSupportedLinuxNlxApi(void);
uint32_t IsLinuxSysfsWithStatsSupportsDriver(void);
uint32_t countTokenDriverVersion(const char *v);
uint32_t IsLinuxVPortSupportsDriver(void);
uint32_t isLinuxIOCTLModuleOnlyDriverVersion(const char *v);
uint32_t isWindowsLegacyDriver(const char *v);
uint32_t isWindowsServerFECImplDriverVersion(const char *v, int32_t size);
uint32_t isLinux24Kernel(void);
uint32_t _IsESX5OrAbove(void);
uint32_t isCurrDriverType(const CoreDevice *dev, const char *sub);
uint32_t isXOVCDriver(const CoreDevice *dev);
uint32_t isXOVADriver(const CoreDevice *dev);
uint32_t getVersion(char *text);
uint32_t is1MBOptionROMUpdateSupport(const CoreDevice *dev, const char *chip);
uint32_t GetSpecificKZP4GbType(const CoreDevice *dev);
uint32_t FindWhichKZP2GType(const CoreDevice *dev);
uint32_t Get4GbAnd8GbKZPType(const CoreDevice *dev);
uint32_t isStorPortDriverSpecificHBA(const CoreDevice *dev);
uint32_t GetHBADriverType(const CoreDevice *dev);
uint32_t isSolarisXOVADriverWithNPIV(const CoreDevice *dev);
uint32_t DetectSolarisXOVADriverWithNPIV(void);
uint32_t WEXOGetVirtualDriverRunStatus(void);
uint32_t WEXOGetFabricScanningOption(void);
uint32_t WEXOSetFabricScanningOption(uint32_t value);
uint32_t WEXOForceFabricScanningOption(uint32_t value);

// Console and terminal input.
#define CORE_MENU_ENTRIES 11
struct MenuControlEntry {
    char Name[64];
    uint32_t Loaded;
    uint32_t Default;
    char Text[8];
};
extern MenuControlEntry MenuControlList[CORE_MENU_ENTRIES];
uint32_t get_terminfo(void);
uint32_t restore_terminfo(void);
uint32_t set_tty_raw(void);
uint32_t set_tty_cbreak(void);
uint32_t set_tty_cooked(void);
uint32_t set_tty_echo(void);
int32_t kbhit(void);
int32_t kb_getc(void);
int32_t kb_getc_w(void);
// A key of the command-line monitors, read without waiting: the byte
// read, CORE_NO_KEY when none is waiting, or at_end when standard input is
// at its end (a script's or a service's), where no key will ever come. An
// endless run passes the key that stops it, a counted run CORE_NO_KEY.
#define CORE_NO_KEY (-1)
int32_t kb_key(int32_t at_end);
int32_t getkey(void);
uint32_t MC_ParseConfigFile(const char *path);
uint32_t GetEnterKeystroke(void);
char *getUserName(char *out, int32_t size);
char *GetPassword(char *out, int32_t size);

// Adapter alias store.
uint32_t GetAdapterAlias(const CoreDevice *dev, char *out, uint32_t port);
uint32_t SetAdapterAlias(const CoreDevice *dev, const char *alias, uint32_t port);
uint32_t DisplayAdapterAlias(const CoreDevice *dev, uint32_t port);

// Installer archive, host user check and agent update.
struct spwd;
extern pthread_cond_t g_scriptWaitCondition;
int32_t OSSValidateSystemUser(const char *user, const char *password);
uint32_t ValidateSystemUserPassword(const struct spwd *entry, const char *password);
uint32_t ValidateSystemUserGroup(const struct spwd *entry);
int32_t ValidateSystemUserGroupType(const struct spwd *entry, const char *group);
uint32_t OSSGetDriverVersion(const char *dir, const char *name, char *out);
uint32_t OSSGetDriverVersionHP(const char *dir, const char *name, char *out);
uint32_t OSSGetDriverDirName(const char *dir, const char *name, char *out);
void *OSSUpdateAgent(void *request);

// Command-line start-up, shutdown and event polling.
extern uint32_t g_localConfigChange;
extern uint32_t g_rebuildDBRequest;
extern uint16_t g_lastAenCode;
extern uint32_t g_firstPollPass;
extern uint32_t g_ResourcesDeallocated;
extern uint32_t g_signalHandlerInProgress;
extern uint32_t g_bIsIA64Host;
extern uint32_t g_MacOSXi386; // never set on this host
extern volatile uint32_t g_DiagState;
void CmdInit(int32_t argc, char **argv);
uint32_t initialize(int32_t argc, char **argv);
void CreateInitializeStatusThread(void);
uint32_t MenuInit(void);
void WEXOOSSInitialize(void);
uint32_t cleanup(void);
void CmdRelease(void);
void termination_handler(int32_t sig);
uint32_t CreateGetAenThread(void);
uint32_t startGetAenEvents(void);
uint32_t pollingEvents(void);
uint32_t handleAEN(void);
uint32_t GetConfigChangeStatus(void);
uint32_t getRebuildDBRequest(void);
uint32_t forceSingleRefresh(void);
uint32_t ClearSingleRefresh(void);
void ShowProgressBar(void);

// Neighbours: adapter inventory, configuration files and the front end's
// XML reports.
void FreeMyDeviceList(uint32_t flag);
void BuildWEXODevices(void);
void CoreInitializeTargets(void);
uint32_t WEXOSetEDiffConfigPath(void);

// String, number and WWN helpers.
uint32_t WWNatoi(const char *text, uint8_t *wwn);
uint32_t PortIDatoi(const char *text, uint8_t *port_id);
uint32_t GetStringWWN(const uint8_t *wwn, char *out, uint32_t size);
uint32_t GetStringPortID(const uint8_t *port_id, char *out, uint32_t size);
uint32_t CheckNumber(const char *text);
uint32_t CheckLunID(const char *text);
uint32_t CheckHexNumber(const char *text);
uint32_t ValidateHexInput(const char *text, char *out, uint32_t len);
uint32_t ValidateBinaryString(const char *text);
uint32_t FillDataPattern(const char *text, uint8_t *out);
uint32_t BuildHexStr(const char *text, uint8_t *out, uint32_t len);
uint32_t hexToDec(const char *text);
uint32_t hexToDec2(const char *text);
int64_t HexToLong(const char *text);
uint64_t HexToULong(const char *text);
uint64_t HexToULong64(const char *text);
uint32_t TrimHexString(const char *text);
uint32_t bin2dec(const char *text);
char *itoa(int64_t value, char *out, int32_t base);
char *DecToHex(int64_t value, char *out);
int32_t int2hex(uint64_t value, char *out, uint32_t size);
char *ConvertAsciiStrToHexStr(char *out, const char *text, uint32_t len);
float intBitsToFloat(uint32_t bits);
uint32_t striscmp(const char *a, const char *b);
const char *strnistr(const char *haystack, const char *needle, uint32_t exact);
// One text lowered once for many case-blind searches: has(word) answers
// as strnistr(text, word, 0) != nullptr does (both cut to 255 characters),
// without lowering the text again for each word.
class CoreLoweredText {
  public:
    explicit CoreLoweredText(const char *text);
    bool has(const char *word) const;
    // The same, for a word of `len` characters.
    bool has(const char *word, size_t len) const;

  private:
    const int32_t *lower_; // the locale's lowering, as tolower applies it
    char low_[256];
    size_t len_ = 0;
    uint64_t present_[4] = {0, 0, 0, 0}; // which lowered bytes occur
    bool null_ = false;
};
char *strtolower(char *text);
char *strtoupper(char *text);
char *strtolwr(char *text);
uint32_t CleanStr(const char *src, char *dst);
uint32_t CleanStr2(const char *src, char *dst);
uint32_t CleanStr3(const char *src, char *dst);
uint32_t CleanDeviceStr(const char *src, char *dst);
uint32_t StripEndWhiteSpace(const char *src, char *dst);
void LTrim(char *text);
void RTrim(char *text);
void Trim(char *text);
char *RTrimBuf(char *text, char c);
char *LTrimBuf(char *text, char c);
char *TrimBuf(char *text, char c);
uint32_t StrSafeCat(char *dst, uint32_t size, const char *src);
char *substring(const char *text, uint32_t start, uint32_t n);
char *left(const char *text, uint32_t n);
char *right(const char *text, uint32_t n);
char *mid(const char *text, uint32_t start, uint32_t n);
uint32_t GetMSB(uint32_t v);
int32_t Sign(int32_t v);
uint16_t swapshort(uint16_t v);
uint32_t swapint(uint32_t v);
uint16_t swapData(uint32_t v);
void Chg_Endian(uint8_t *buf, int32_t n);
uint32_t findbit(uint32_t value, uint32_t bit, uint32_t wide);
void bit_set(uint64_t *mask, uint32_t n);
void bit_clr(uint64_t *mask, uint32_t n);
uint32_t bit_tst(uint32_t word, uint32_t n);
uint32_t ReverseBits(uint32_t v, int32_t top);
void HexDump(const void *buf, int32_t n);
int32_t inet_aton1(const char *text, uint32_t *addr);
uint32_t validate_ip(const char *text);
uint32_t parse_inetaddr(const char *text);

// Device discovery.
uint32_t CoreInitializeDevices(void);
// The first driver failure of the last CoreInitializeDevices, 0 when every
// port the driver has was found and read.
uint32_t CoreGetDiscoveryStatus(void);
void CreateNewNLXDevice(uint32_t handle, uint32_t instance);
uint32_t CoreReinitializeDevices(uint32_t reason);
uint32_t ApplyDeviceConfiguration(void);
uint32_t CoreTargetDeviceReplacement(CoreDevice *dev, const uint8_t *old_wwnn, const uint8_t *old_wwpn,
                                     const uint8_t *old_port_id, const uint8_t *new_wwnn, const uint8_t *new_wwpn,
                                     const uint8_t *new_port_id);

// Target discovery.
uint32_t RetrieveTargetSummaryForDevice(CoreDevice *dev);
uint32_t RetrievePortSummaryForDevice(CoreDevice *dev);
uint32_t RetrieveTargetPersistForDevice(CoreDevice *dev);
uint32_t RetrieveTargetDataForTargets(CoreDevice *dev);
uint32_t CheckTargetReady(CoreDevice *dev, CoreTarget *tgt);
uint32_t UpdateTargetWithOEMParameters(CoreDevice *dev, CoreTarget *tgt);

// LUN discovery.
uint32_t RetrieveLunsForTarget(CoreDevice *dev, CoreTarget *tgt);
uint32_t CheckLunReady(CoreDevice *dev, CoreTarget *tgt, uint16_t lun, uint32_t *passive);
SDStatus SDSendScsiReadCapacityLargeCmdFC(uint32_t handle, FcAddress *addr, void *buf, uint32_t len, uint8_t *sense,
                                          uint32_t sense_len);
uint32_t RetrieveWWULunNumberForLun(CoreDevice *dev, CoreTarget *tgt, CoreLun *lun);
uint32_t RetrieveSerialNumberForTarget(CoreDevice *dev, CoreTarget *tgt, CoreLun *lun);
uint32_t GetSingleTargetsOSMapping(CoreDevice *dev, CoreTarget *tgt, uint16_t lun, char *name);
const char *GetSCSIPeripheralType(uint32_t type);
uint32_t RetrieveLunDataForTargets(CoreDevice *dev);
uint32_t RetrievePathInfoForTargets(CoreDevice *dev);
uint32_t CoreUpdateLunOSDeviceName(void);

// Event and port-state handling.
uint32_t CoreHandleAEN(void);
uint32_t CoreHandlePortStateChange(void);
uint32_t CoreHandleLunPathChange(void);
uint32_t CoreGenerateHostNotificationAlarm(uint32_t device, uint32_t event, uint32_t value, const char *text);
uint32_t CoreFOSetParameters(uint32_t mode);
uint32_t CoreFOStartStatistics(void);
uint32_t CoreFOStopStatistics(void);

// Device configuration and NVRAM preservation.
uint32_t SaveDeviceConfiguration(CoreDevice *dev);
uint32_t SaveLinuxDeviceConfiguration(CoreDevice *dev);
uint32_t UpdateDeviceConfiguration(CoreDevice *dev, uint16_t selector);
uint32_t PreserveNvramData(CoreDevice *dev, uint8_t *new_image, uint32_t option);
uint32_t PreserveFirmwareNVRAMData(uint32_t variant, uint8_t *new_image, const uint8_t *current);
uint32_t PreserveAltWWNNVRAMData(uint8_t *new_image, const uint8_t *current);
uint32_t PreserveMACAddressNVRAMData(uint8_t *new_image, const uint8_t *current);
uint32_t PreserveOptionROMUnusedData(uint8_t *new_image, const uint8_t *old_image);

// Fabric scan.
uint32_t CoreHandleTargetBeacon(void);
uint32_t OSSCleanupTopo(void);
uint32_t OSSUpdateCoreFabricDevices(void);
uint32_t OSSUpdateBeaconTopo(const uint8_t *wwn, uint32_t state);
uint32_t FindKTRAPISwitchIPByWWN(const uint8_t *wwn, char *ip);
uint32_t GetSwitchIPFromMA(const uint8_t *entry, char *ip);
uint32_t SDGetHBAAPIIndexUsingNLXIndex(uint32_t device, uint32_t *index, const uint8_t *wwpn);
uint32_t IsZastrelOUI(const uint8_t *wwn, uint8_t *flag);
#define CORE_TOPO_ADAPTERS 256
extern void *g_topoArray[CORE_TOPO_ADAPTERS];

// Fabric diagnostic requests, dumps and file services.
struct CtPathEntry {
    uint8_t FabricWWN[8];
    uint8_t DomainId[4];
    uint8_t IngressPortName[8];
    uint32_t IngressPortNumber;
    uint8_t EgressPortName[8];
    uint32_t EgressPortNumber;
    uint8_t Reserved[4];
    CtPathEntry *Next;
};
struct CtPathList {
    uint8_t Reserved[44];
    uint32_t PathCount;
    CtPathEntry *First;
};
uint32_t CoreSendElsEcho(uint32_t handle, uint16_t port, const FcAddress *dest, const uint8_t *request,
                         uint32_t request_len, uint8_t *response, uint32_t *response_len);
uint32_t CoreGetElsEchoPath(uint32_t handle, uint16_t port, const FcAddress *dest, const void *data, uint32_t len,
                            void *response, uint32_t *response_len);
uint8_t *CoreGetCTFTRList(const CoreDevice *dev, const uint8_t *dest, uint32_t max_paths);
uint32_t CoreGetCTFabricTraceRoutePath(const CoreDevice *dev, const uint8_t *dest, CtPathList **out);
void CoreFreeCtPathList(CtPathList *list);
uint32_t CoreSendCTPassThruFCPing(const CoreDevice *dev, const uint8_t *dest);
uint32_t CoreGetDumpDataSize(const CoreDevice *dev, char *name, uint32_t *size);
uint32_t CoreGetFirmwareDumpData(const CoreDevice *dev, uint8_t *buf, uint32_t size, uint32_t kind);
uint32_t CoreGetMpiFwDump(const CoreDevice *dev, const char *name);
uint32_t CoreGetMpiFwDumpSize(void);
uint32_t CoreCopyFile(const char *src, const char *dst);
uint32_t CoreReadFileToBuffer(uint8_t **out, const char *path, uint32_t *length);
uint32_t CoreReplaceString(const char *src, const char *wanted, const char *with, char *result);
uint32_t CoreGetFilePermission(const char *path, uint32_t mode);
uint32_t CoreRestartStrongSwanService(void);

// NPIV targets and LUNs.
uint32_t QueryNPIVTargetInformation(CoreDevice *dev, CoreTarget *tgt);
uint32_t QueryLunsForNPIVTarget(CoreDevice *dev, CoreTarget *tgt);


// Command-line adapter list.
CoreAdapterList *GetAdapterList(void);
uint32_t GetCountOfEntryInAdapterList(void);
void InitAdapterList(void);
CoreAdapter *CreateNewAdapter(void);
uint32_t DeleteAdapter(CoreAdapter *rec);
CoreAdapter *FindAdapterInAdapterList(CoreAdapter *rec);
uint32_t AddNewAdapterToAdapterList(CoreAdapter *rec);
uint32_t AddAdapterToAdapterList(CoreAdapter *rec);
uint32_t DeleteAdapterNodeFromAdapterList(const CoreAdapter *rec);
uint32_t RemoveAllAdaptersFromAdapterList(void);
CoreAdapter *FindAdapterInAdapterListByNLXDevice(const CoreDevice *dev);
CoreAdapter *FindAdapterInAdapterListByWWN(const uint8_t *wwpn);
CoreAdapter *FindVirtualPortInAdapterListByVPortID(uint32_t vport_id);
CoreDevice *FindDeviceInDeviceListByAdapterEntry(const CoreAdapter *rec);
CoreDevice *FindNLXDeviceInNLXDeviceList(uint32_t instance);
CoreAdapter *FindPhysicalAdapterEntryByVirtualPortInAdapterList(const CoreAdapter *vport);
CoreDevice *FindPhysicalPortByVirtualPortInAdapterList(const CoreAdapter *vport);
CoreDevice *FindAdapterPortMultiPortHBA(const CoreDevice *dev);
uint32_t GetNumberOfPortsOnThisHBA(const CoreDevice *dev);
CoreAdapter *UpdateAdapterEntryInAdapterList(const CoreAdapter *rec);
CoreAdapter *UpdatePhysicalAdapterEntryByVirtualPortInAdapterList(const CoreAdapter *vport);
uint32_t UpdateAdapterEntryList(const CoreDevice *dev);
CoreAdapter *FindAndUpdateAdapterInAdapterListByNLXDevice(const CoreDevice *dev);
uint32_t UpdatePhysicalAdapterEntryVportArray(const CoreDevice *dev, CoreAdapter *rec);
uint32_t UpdateAdapterEntryNodeInAdapterList(const CoreAdapter *rec, uint32_t value, uint8_t flag);
uint32_t UpdateAllAdapterEntryNodesInAdapterList(const CoreDevice *dev, uint32_t value);
uint32_t CheckAdapterEntryConfigStatusInAdapterList(const CoreDevice *dev);
uint32_t CheckvPortConfigStatusInAdapterList(const CoreDevice *dev, uint32_t state);
uint32_t UpdateFlashAccessAdapterEntry(const CoreDevice *dev, uint32_t value);
uint32_t UpdateOtherPortDeviceNodeProperty(const CoreDevice *dev, const DeviceNodeProperty *node);
uint32_t UpdateAdapterEntryVportList(void);
uint32_t DeleteNLXDeviceFromNLXDeviceList(const CoreDevice *dev);
char *GetAdapterQoSType(uint32_t type, char *buf, uint32_t size);
char *GetAdapterQoSValue(uint32_t type, uint32_t bw_type, uint32_t value, uint32_t port_speed, char *buf,
                         uint32_t size);
char *GetAdapterLock(uint32_t value, char *buf, uint32_t size);
char *GetAdapterEnable(uint32_t value, char *buf, uint32_t size);
void SortVirtualPortArray(CoreVPortElement *array, uint32_t count, uint32_t key);
int CompareInstanceNumber(const void *a, const void *b);
int CompareVportId(const void *a, const void *b);
int ComparePortName(const void *a, const void *b);
int ComparePortID(const void *a, const void *b);
int CompareAdapterEntryWWPN(const void *a, const void *b);
int32_t FindLocationInAdapterEntryList(const CoreAdapter *listed, const CoreAdapter *added);

// Adapter classification.
uint32_t isVirtualPortHBA(const CoreDevice *dev);
uint32_t isFCOeHBA(const CoreDevice *dev);
uint32_t isAdapterLRType(const CoreDevice *dev);
uint32_t isCNAWithLROptionEnable(const CoreDevice *dev);
uint32_t GetAdapterChipRevision(const CoreDevice *dev);
uint32_t isTulpHBA(const CoreDevice *dev);
uint32_t isPCIExpressHBA(const CoreDevice *dev);
uint32_t isFCoECNA(const CoreDevice *dev);
uint32_t isStrandvelAdapter(const CoreDevice *dev);
uint32_t isWandrelHBA(const CoreDevice *dev);
uint32_t isV9MHBA(const CoreDevice *dev);
uint32_t isV9MAdapter(const CoreAdapter *rec);
uint32_t isPometHBA(const CoreDevice *dev);
uint32_t isPometCNA(const CoreDevice *dev);
uint32_t isPometAdapter(const CoreAdapter *rec);
uint32_t isDruneHBA(const CoreDevice *dev);
uint32_t isKZPk1v3(const CoreDevice *dev);
uint32_t isOpenPowerPCBrandol(const CoreDevice *dev);
uint32_t isStorvanAdapter(const CoreDevice *dev);
uint32_t isEServerBladeCenterHBA(const CoreDevice *dev);
uint32_t isDellBladeServerHBA(const CoreDevice *dev);
uint32_t isTobreniMezzHBA(const CoreDevice *dev);
uint32_t isMezzHBA(const CoreDevice *dev);
uint32_t isVEMTAR4GAdapter(const CoreDevice *dev);
uint32_t isOlvenarHBA(const CoreDevice *dev);
uint32_t isSUNHBA(const CoreDevice *dev);
uint32_t isIBM8GMezzHBA(const CoreDevice *dev);
uint32_t isEDCUpdateSupported(const CoreDevice *dev);
uint32_t isVitesseEDCUpdateSupported(const CoreDevice *dev);
uint32_t isGlapoHBA(const CoreDevice *dev);
uint32_t isMordaleHBA(const CoreDevice *dev);
uint32_t isPilbetHBA(const CoreDevice *dev);
uint32_t isDellHalvernikHBA(const CoreDevice *dev);
uint32_t isBrocadeFeatureUnSupportedAdapters(const CoreDevice *dev);
uint32_t is16GN4FCOnlyHBA(const CoreDevice *dev);
uint32_t isMezz16GHBA(const CoreDevice *dev);
uint32_t isMezz32GHBA(const CoreDevice *dev);
uint32_t isIBM32GbHBA(const CoreDevice *dev);
uint32_t isTargetModeVJ(const CoreDevice *dev);
uint32_t isFenok16GHBA(const CoreDevice *dev);
uint32_t isFenok32GHBA(const CoreDevice *dev);
uint32_t isFenokHBA(const CoreDevice *dev);
uint32_t isBrandol16GHBA(const CoreDevice *dev);
uint32_t isBrandol32GHBA(const CoreDevice *dev);
uint32_t isBrandolHBA(const CoreDevice *dev);
uint32_t GetHardwareType(const CoreDevice *dev, char *buf, uint32_t size);
uint32_t GetAdapterType(const CoreDevice *dev, char *buf);
uint32_t GetKZPModelName(uint32_t chip_id, char *buf, uint32_t len);
uint32_t updateModelStrForSingleBIOSHBA(CoreDevice *dev);
uint32_t UpdateModelStringForBladeServer(char *model);

// Port index, adapter support and flash-update eligibility.
uint32_t GetPortIndex(const CoreDevice *dev);
uint32_t GetAdapterPciPhysicalPortNumber(const CoreDevice *dev);
uint32_t GetPortIndexOEM(const CoreDevice *dev);
uint32_t GetNumberOfPortsOEMHBA(const CoreDevice *dev);
uint32_t QueryHBAType(const CoreDevice *dev);
uint32_t hasSingleBIOSChip(const CoreDevice *dev);
uint32_t isSingleBIOSChipOEM(const CoreDevice *dev);
uint32_t isAdapterSupported(const CoreDevice *dev, uint16_t *chip_type);
uint32_t DetectSupportedAdapter(void);
uint32_t CheckPortUpdateOption(const CoreDevice *dev, uint32_t flag);
uint32_t CheckAdapterFlashUpdateStatus(const CoreDevice *dev, uint32_t flag);
uint32_t UpdateHBAVersionForOEM(CoreDevice *dev);

// Fabric and switch queries.
uint32_t CoreGetSwitchDomainID(const CoreDevice *dev, const uint8_t *switch_name, uint8_t *domain);
uint32_t CoreGetPrincipalFabricWWN(const CoreDevice *dev, uint8_t *wwn, uint32_t size);
uint32_t CoreGetAttachedSwitchFabricWWN(const CoreDevice *dev, uint8_t *wwn, uint32_t size);
uint32_t CoreGetAdjacentFabricWWN(const CoreDevice *dev, uint8_t *wwn, uint32_t size);
uint32_t CoreGetAdjacentAdapterPortName(const CoreDevice *dev, uint8_t *wwn);
uint32_t CoreGetDestinationAddressType(const CoreDevice *dev, const uint8_t *name);
uint32_t CoreUpdateFabricWWN(void);

// Per-device adapter queries.
struct CorePciProperty {
    uint16_t DeviceId;
    uint16_t ChipRevision;
    uint16_t PortClass;
    uint16_t PciDevice;
    uint16_t PciBus;
    uint16_t PciFunction;
};
struct CoreLcbParams {
    uint8_t Command;
    uint8_t Unused[2];
    uint8_t Capability;
    uint8_t Status;
    uint8_t Frequency;
    uint16_t Duration;
};
#define CORE_PRIV_STATS_WORDS 62
uint32_t CoreGetAdapterPCIProperty(const CoreDevice *dev, CorePciProperty *out);
uint32_t CoreGetAdapterFwPrivateStatsData(const CoreDevice *dev, uint32_t *out, uint32_t size);
uint32_t CoreELSendRDP(const CoreDevice *dev, uint8_t **resp, uint32_t *len, void *unused);
uint32_t CoreELSendLCB(const CoreDevice *dev, const CoreLcbParams *params, uint8_t **resp, uint32_t *len);
uint32_t CoreIsLunQoSEnable(const CoreDevice *dev);
uint32_t CoreGetTargetLunQoSData(const CoreDevice *dev, SDLunQos *rec);
uint32_t CoreSetTargetLunQoSConfig(const CoreDevice *dev, const SDLunQos *rec);
uint32_t CoreSaveTargetLunQoSConfig(const CoreDevice *dev, uint32_t port);
uint32_t CoreGetSecurePortInfo(const CoreDevice *dev, uint8_t **out);
void CorePrintSecurePortInfo(const uint8_t *list);
uint32_t RetrieveSecureInfoForTargets(CoreDevice *dev);

// Access library requests that its public header does not declare: they
// answer that the command is not supported. The virtual-port requests are
// defined there with a variable argument list: (handle, node name, port
// name, options, id out), (handle, id) and (handle, slot, VirtualPortInfo
// out).
SDStatus SDCreateVport(uint32_t handle, ...);
SDStatus SDDeleteVport(uint32_t handle, ...);
SDStatus SDVportGetinfo(uint32_t handle, ...);
SDStatus SDGetOptionRomOffset(uint32_t handle, uint32_t unused, void *buf, uint32_t offset, uint32_t size);
SDStatus SDUpdateOptionRomOffset(uint32_t handle, uint32_t unused, const void *buf, uint32_t offset, uint32_t size);
// The boot code of adapters without a region layout: read and written whole.
SDStatus SDGetOptionRom(uint32_t handle, uint32_t unused, void *buf, uint32_t size);
SDStatus SDUpdateOptionRom(uint32_t handle, uint32_t unused, void *buf, uint32_t size);

// Adapter inventory: the command-line device list and adapter identity.
WexoDeviceList *GetMyDeviceList(void);
void GetSerialNo(const CoreDevice *dev, char *out);
void GetAdapterSerialNo(const CoreDevice *dev, char *out);
uint16_t GetVirtualPortID(const CoreDevice *dev);
VirtualPortInfo *FindVPortByVPortID(uint32_t instance, uint32_t vport_id);

// Virtual-port QoS helpers.
uint32_t IsWwpnValid(const uint8_t *wwpn);
float GetQoSMaxLineRate(uint32_t port_speed);
float PercentageToSpeed(int16_t percent, uint32_t port_speed);

} // extern "C"

// Frees a block, if there is one, and forgets it: releasing what was never
// allocated is a normal path here, not the warning CoreFree gives.
template <typename T>
inline void core_free(T *&p)
{
    if (p != nullptr)
        CoreFree(p);
    p = nullptr;
}

// The adapter event kinds: one table for every handler of SDGetAen's
// events, keyed by the event code SDGetAen gives.
struct CoreAenKind {
    uint32_t code;
    const char *name;
    uint32_t set;     // state bits the event sets
    uint32_t clear;   // state bits the event clears
    bool rebuild;     // the event asks for a device database rebuild
};
const CoreAenKind &CoreAenLookup(uint32_t code);

// Helpers shared inside the library.

// Request threads read the device records at once (the daemon serves on
// two), and only a rebuild or refresh writes them. A request that asks the
// driver again keeps the answer in a copy of its own and reads it there.
// The port's property as the driver answers it now, into *port; a failed
// read leaves *port as it was.
SDStatus core_read_port_property(const CoreDevice *dev, DevicePortProperty *port);
// CoreGetSanCongMgmtFabricConnectionMode with the property it reads put
// into *port (which a failed read leaves as it was).
uint32_t core_fabric_connection_mode(const CoreDevice *dev, DevicePortProperty *port);
// A command-line report's own copy of the record it describes (the NVRAM
// images taken under their lock), for the refreshes its Part makes in the
// record: *mine, or null for no record. Its target list is the record's.
CoreDevice *core_copy_device(const CoreDevice *dev, CoreDevice *mine);

// f's answer, or fail when memory runs short on the way: no C++ exception
// leaves an exported function of the library.
template <class F>
uint32_t core_guarded(uint32_t fail, F f)
{
    try {
        return f();
    } catch (const std::exception &) {
        return fail;
    }
}

// True when text can stand as a key or value of a key=value line.
bool core_pref_text_ok(const char *text);
// Replaces path with content through a new file made beside it (its
// owner, group and mode those of the file it replaces) renamed over it.
uint32_t core_replace_file(const char *path, const std::string &content, int *fd_out);
// The name a writer that follows links replaces (the preference writers,
// the module configuration writers): path itself, or the file a link at
// path resolves to; false for a link that leads nowhere or loops.
bool pref_target(const char *path, std::string *target);
// A preference file held for one writer's read and replace, by the rule
// above: the regular file the name resolves to, under an exclusive flock
// of the file, or of the lock file beside a file not there yet. A file
// replaced while the lock was awaited is opened and locked anew.
class CorePrefLock {
  public:
    // create: a missing file is no failure: the lock is held without a
    // stream, and replace() makes the file (mode 0644).
    CorePrefLock(const char *path, bool create);
    ~CorePrefLock();
    CorePrefLock(const CorePrefLock &) = delete;
    CorePrefLock &operator=(const CorePrefLock &) = delete;
    bool locked() const { return held_; }
    // The locked file, open for reading; null when it is not there yet.
    FILE *stream() const { return stream_; }
    // The name the file has: the one a link at the given name leads to.
    const std::string &path() const { return path_; }
    // core_replace_file of the locked file's name.
    uint32_t replace(const std::string &content, int *fd_out = nullptr);

  private:
    int lock_missing();
    std::string path_;
    FILE *stream_ = nullptr;
    std::string lock_path_; // the lock file of a file not there yet
    int lock_fd_ = -1;
    bool held_ = false;
};
// The lines of a stream from its start, each whole with its line feed (the
// last one without when the file does not end with one), NUL bytes kept.
// False (and no lines) on a read error, when memory runs short, or on any
// other stop before the end.
bool core_read_lines(FILE *stream, std::vector<std::string> *lines);
// The same lines handed to take one at a time (it may keep or move the
// text); false as above, or when take answers false.
bool core_for_each_line(FILE *stream, const std::function<bool(std::string &)> &take);
// The key of a key=value line: the text before its first '=', or the line
// without its line end when it has no '='.
std::string core_line_key(const std::string &line);
// The one rule of which line holds a key, for the readers and writers of
// preference files alike: a line whose own key is key (never empty).
bool core_is_key_line(const std::string &line, const char *key);
// The first line of lines that holds key, or null.
const std::string *core_find_key_line(const std::vector<std::string> &lines, const char *key);
// The value of a key's line: after its '=', up to the next '=' or the line
// end; false when there is none (no '=' or nothing after it).
bool core_line_value(const std::string &line, std::string *value);
// What core_pref_lookup found.
enum { CORE_PREF_VALUE, CORE_PREF_NO_VALUE, CORE_PREF_ABSENT, CORE_PREF_READ_ERROR };
// Reads the stream from its start for key's line; *value is set for
// CORE_PREF_VALUE.
uint32_t core_pref_lookup(FILE *stream, const char *key, std::string *value);
// The content of a preference file with key set: every line not about the
// key kept byte for byte; the key's lines take the value (overwrite) or
// keep theirs (a line of the key alone gets its '='), each with its own
// line end; a key not there is added on a line of its own.
std::string core_pref_rewrite(const std::vector<std::string> &lines, const char *key, const char *value,
                              bool overwrite);
// The entry editor's rewrite of an opened agent properties file: the file
// is read again at path under the writers' lock, so that a writer that
// replaced it since in was opened is not undone. An empty value drops
// every line of the key.
uint32_t core_properties_edit(FILE *in, const char *path, const char *entry);
// Parses the access library's version text into major and minor.
void core_parse_api_version(const char *text, uint32_t *major, uint32_t *minor);
uint32_t core_online_update_supported(const char *version, const char *os_type);
// The level _IsESX5OrAbove answers for a kernel release text.
uint32_t core_esx_release_level(const char *release);
// Applies one device's fetched events; true when one counts as a change.
bool core_apply_aen_events(CoreDevice *dev, const uint8_t *records, uint32_t count);
// True when password hashes to stored (a crypt hash with its salt); the
// compare takes the same time wherever they differ.
bool core_password_matches(const char *password, const char *stored);
// True when the file at path opens for reading.
bool core_file_readable(const std::string &path);
// The ports of the command-line device list whose adapter serial number
// is dev's (any case), the virtual ports left out when physical_only.
uint32_t core_ports_sharing_serial(const CoreDevice *dev, bool physical_only);

static_assert(sizeof(CtPathEntry) == 48, "CtPathEntry");
static_assert(offsetof(CtPathEntry, IngressPortNumber) == 20, "CtPathEntry");
static_assert(offsetof(CtPathEntry, EgressPortNumber) == 32, "CtPathEntry");
static_assert(offsetof(CtPathEntry, Next) == 40, "CtPathEntry");
static_assert(sizeof(CtPathList) == 56, "CtPathList");
static_assert(offsetof(CtPathList, PathCount) == 44, "CtPathList");
static_assert(offsetof(CtPathList, First) == 48, "CtPathList");

// Test hook: the command-line console lines go to these sinks when set.
typedef void (*CorePrintSink)(const char *line);
void core_set_print_sinks(CorePrintSink print, CorePrintSink diagnostics);

// Starts args[0] (an absolute path) directly with args as its argument
// vector and waits for it; its standard output goes to out when given,
// quiet sends what it writes to /dev/null. The wait status, or -1 when it
// could not be started.
int core_run_program(const std::vector<std::string> &args, std::string *out, bool quiet);

// Files written for the user. core_file_name_part reduces an adapter
// text (model, serial number) to letters, digits, '.', '_' and '-' (others
// become '_', no leading '.') for use inside a file name.
// core_open_output_file opens a path (the library's name rule of
// core_request_path_ok) for appending or emptied, never through a link, a
// regular file only, created with mode 0600; null when it cannot.
// core_close_output_file flushes and closes; false when any write or the
// close failed.
std::string core_file_name_part(const char *text);
FILE *core_open_output_file(const char *path, bool append);
bool core_close_output_file(FILE *f);

// The value of a hexadecimal digit (either case), or -1.
int core_hex_digit(int c);

// The library's one sleep: every wait of the management library goes
// through it so that tests can shorten the waits.
void core_sleep_us(unsigned long long usec);

// Composes the trace file name from the configured name, its extension
// (none when it has none) and the local time (none when unknown).
void core_compose_trace_name(char *out, size_t size, const char *configured, const char *ext,
                             const struct tm *now);

// Appends rec at the tail of a count/head/tail list of Next/Prev records.
template <typename T>
inline void core_list_append(uint32_t &count, T *&head, T *&tail, T *rec)
{
    rec->Next = nullptr;
    rec->Prev = tail;
    if (tail == nullptr)
        head = rec;
    else
        tail->Next = rec;
    tail = rec;
    count++;
}

// Bounded copies into a fixed field: cut to size - 1, always terminated.
// The source is read up to its terminator and never past its src_size
// bytes: a fixed field of that size need not hold a terminator.
inline void core_copy(char *dst, size_t size, const char *src, size_t src_size)
{
    if (dst == nullptr || size == 0)
        return;
    size_t n = src != nullptr ? strnlen(src, size - 1 < src_size ? size - 1 : src_size) : 0;
    if (n > 0)
        memcpy(dst, src, n);
    dst[n] = '\0';
}

// A fixed field (or any array) as the source: read within its size.
template <size_t N>
inline void core_copy(char *dst, size_t size, const char (&src)[N])
{
    core_copy(dst, size, src, N);
}

inline void core_copy(char *dst, size_t size, const std::string &src)
{
    core_copy(dst, size, src.data(), src.size());
}

// A terminated text given by a pointer (null copies the empty text). A
// pointer into a fixed field passes the field's size instead.
template <typename T, std::enable_if_t<std::is_convertible<T, const char *>::value, int> = 0>
inline void core_copy(char *dst, size_t size, T src)
{
    const char *text = src;
    core_copy(dst, size, text, size);
}

// CleanStr of a text that may fill its `src_size` bytes without a
// terminator (a fixed field): read within them. `dst` holds `src_size` + 1.
uint32_t CleanStrN(const char *src, size_t src_size, char *dst);

// The same for a fixed field, into a destination that holds any text of it.
template <size_t N, size_t M>
inline uint32_t CleanStrN(const char (&src)[N], char (&dst)[M])
{
    static_assert(M > N, "the destination holds the whole field and its terminator");
    return CleanStrN(src, N, dst);
}
