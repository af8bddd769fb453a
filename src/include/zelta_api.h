// The management library's public interface: status codes, the host,
// system and address records, and the ZELTA_ entry points. The adapter
// tree records are in zelta_tree.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "diag_records.h"
#include "boot_records.h"
#include "hba_params.h"
#include "scmr_records.h"
#include "stats_pace.h"
#include "zelta_tree.h"

typedef uint32_t ZeltaStatus;

// Status codes of the ZELTA_ and FC_ functions.
enum {
    ZELTA_SUCCESS = 0,
    ZELTA_ERR_SYNC = 1,
    ZELTA_ERR_INVALID_ARGUMENT = 2,
    ZELTA_ERR_FILE_NOT_FOUND = 3,
    ZELTA_ERR_BUFFER_TOO_SMALL = 4,
    ZELTA_ERR_OPERATION_FAILED = 6,
    ZELTA_ERR_PORT_NOT_FOUND = 8,
    ZELTA_ERR_NVME_BOOT_PARAMS = 9,
    ZELTA_ERR_NVRAM_UPDATE = 11,
    ZELTA_ERR_NULL_PORT = 12,
    ZELTA_ERR_CONFIG_STORE = 13,
    ZELTA_ERR_PRELOAD_UPDATE = 14,
    ZELTA_ERR_REGION_UPDATE = 15,
    ZELTA_ERR_SERDES_SAVE = 16,
    ZELTA_ERR_PRELOAD_SAVE = 17,
    ZELTA_ERR_MPI_SAVE = 18,
    ZELTA_ERR_NVRAM_SAVE = 20,
    ZELTA_ERR_VIRTUAL_PORT = 29,
    ZELTA_FUNCTION_NOT_APPLICABLE = 36,
    ZELTA_ERR_NOT_SUPPORTED = 38,
    ZELTA_ERR_NO_MEMORY = 40,
    ZELTA_ERR_PEP_UPDATE = 62,
    ZELTA_ERR_VPORT_NOT_APPLICABLE = 100,
    ZELTA_ERR_OPEN_FILE = 101,
    ZELTA_ERR_READ_FILE = 102,
    ZELTA_ERR_CONFIG_FILE = 103,
    ZELTA_ERR_FILE_FOR_ADAPTER = 104,
    ZELTA_ERR_FILE_CORRUPTED = 105,
    ZELTA_ERR_FILE_SIZE = 106,
    ZELTA_ERR_CHECKSUM = 107,
    ZELTA_ERR_INVALID_DATA = 108,
    ZELTA_ERR_FLASH_SAVE_UNSUPPORTED = 109,
    ZELTA_ERR_SERIAL_NUMBER = 110,
    ZELTA_ERR_INPUT_DATA_FILE = 111,
    ZELTA_ERR_TEMPLATE_NOT_FOUND = 112,
    ZELTA_ERR_ADAPTER_UNSUPPORTED = 113,
    ZELTA_ERR_ADAPTER_NOT_FOUND = 114,
    ZELTA_ERR_SUBSYSTEM_MISMATCH = 115,
    ZELTA_ERR_RESTORE_DEFAULTS = 116,
    ZELTA_ERR_HBA_PARAMS = 117,
    ZELTA_ERR_COMMAND_ABORTED = 118,
    ZELTA_ERR_PRELOAD_DATA_FILE = 120,
    ZELTA_ERR_DISABLED = 121,
    ZELTA_ERR_ADAPTER_NOT_READY = 122,
    ZELTA_ERR_FWDUMP_DISABLED = 123,
    ZELTA_ERR_NO_FWDUMP = 124,
    ZELTA_ERR_VPORT_CREATE = 125,
    ZELTA_ERR_NO_VPORT = 126,
    ZELTA_ERR_VPORT_MISSING = 127,
    ZELTA_ERR_VPORT_DELETE = 128,
    ZELTA_ERR_DPORT_DISABLED = 129,
    ZELTA_ERR_PORT_DOWN = 130,
    ZELTA_ERR_TEST_SPEED = 131,
    ZELTA_ERR_BOOT_FROM_SAN = 132,
    ZELTA_ERR_LOCKDOWN = 133,
    ZELTA_ERR_LOCKDOWN_UNSUPPORTED = 134,
    ZELTA_ERR_ELS_REJECTED = 135,
    ZELTA_ERR_DEVICE_OFFLINE = 136,
    ZELTA_ERR_LUN0_UNAVAILABLE = 137,
    ZELTA_ERR_PASSTHRU = 138,
    ZELTA_ERR_TARGET_NOT_FOUND = 139,
    ZELTA_ERR_TARGET_SPEED_QUERY = 140,
    ZELTA_ERR_TARGET_SPEED_UNSUPPORTED = 141,
    ZELTA_ERR_TARGET_SPEED = 143,
    ZELTA_ERR_ECHO = 196,
    ZELTA_ERR_ECHO_SIZE = 197,
    ZELTA_SUCCESS_REBOOT_REQUIRED = 201,
    ZELTA_UPDATE_ERROR_VALIDATE_FLASH_IMAGE_COMPONENTS = 522,
};
#define ZELTA_ERR_GENERAL 0xFFFFFFFFu

// Host information record; the caller zeroes it and sets Version to 1.
typedef struct ZeltaHostInfo {
    uint64_t Version;
    char HostName[256];
    char OSVersion[256];
    uint8_t Reserved[384];
    uint32_t HostID;
    uint32_t HostInfoValid;
    uint8_t Reserved2[8];
} ZeltaHostInfo;

typedef struct ZeltaSystemInfo {
    uint16_t Version;
    uint16_t OperatingSystem;
    uint16_t Architecture;
    uint16_t Reserved;
    union {
        struct {
            uint32_t ProductType;
            uint32_t MajorVersion;
            uint32_t MinorVersion;
        } Linux;
        uint8_t Raw[156];
    };
} ZeltaSystemInfo;

// Address record of ZELTA_ConvertIPAddressFromString.
typedef struct ZeltaIPAddress {
    uint8_t Address[16];
    uint16_t Protocol; // 0 IPv4, 1 IPv6
} ZeltaIPAddress;

static_assert(sizeof(ZeltaHostInfo) == 920, "ZeltaHostInfo");
static_assert(offsetof(ZeltaHostInfo, HostName) == 8, "ZeltaHostInfo");
static_assert(offsetof(ZeltaHostInfo, OSVersion) == 264, "ZeltaHostInfo");
static_assert(offsetof(ZeltaHostInfo, Reserved) == 520, "ZeltaHostInfo");
static_assert(offsetof(ZeltaHostInfo, HostID) == 904, "ZeltaHostInfo");
static_assert(offsetof(ZeltaHostInfo, HostInfoValid) == 908, "ZeltaHostInfo");
static_assert(sizeof(ZeltaSystemInfo) == 164, "ZeltaSystemInfo");
static_assert(offsetof(ZeltaSystemInfo, OperatingSystem) == 2, "ZeltaSystemInfo");
static_assert(offsetof(ZeltaSystemInfo, Architecture) == 4, "ZeltaSystemInfo");
static_assert(offsetof(ZeltaSystemInfo, Linux.ProductType) == 8, "ZeltaSystemInfo");
static_assert(offsetof(ZeltaSystemInfo, Linux.MajorVersion) == 12, "ZeltaSystemInfo");
static_assert(offsetof(ZeltaSystemInfo, Linux.MinorVersion) == 16, "ZeltaSystemInfo");
static_assert(sizeof(ZeltaIPAddress) == 18 && offsetof(ZeltaIPAddress, Protocol) == 16, "ZeltaIPAddress");

typedef void (*ZeltaAlarmCallback)(uint32_t instance, uint32_t word, uint32_t status, void *data);

extern "C" {

// Library lifecycle and the adapter tree. The tree stays owned by the
// library and valid until the next initialize, refresh, uninitialize or swap.
ZeltaStatus ZELTA_Initialize(int32_t traceLevel, const char *installDir);
ZeltaStatus ZELTA_Uninitialize(void);
ZeltaStatus ZELTA_RefreshData(void);
ZeltaStatus ZELTA_SetToolID(int32_t toolId);
ZeltaStatus ZELTA_SetToolVersion(int32_t v1, int32_t v2, int32_t v3, int32_t v4);
AdapterEntryList *ZELTA_GetAdapterList(void);
uint32_t ZELTA_GetAdapterCount(void);
ZeltaStatus ZELTA_UpdateBackupAdapterList(void);
ZeltaStatus ZELTA_SwapBackupToMainAdapterList(void);

// Host, system and OS information.
ZeltaStatus ZELTA_GetHostInfo(ZeltaHostInfo *info);
ZeltaStatus ZELTA_GetSystemInfo(ZeltaSystemInfo *info);
ZeltaStatus ZELTA_GetOSName(char *buf, int64_t *size);
uint32_t ReadKeyValue(const char *path, const char *key, char *value, uint32_t size, char separator);

// IP address text conversion.
ZeltaStatus ZELTA_ConvertIPAddressFromString(const char *text, ZeltaIPAddress *addr, uint32_t version);

// Configuration-change polling and alarm callbacks.
uint32_t ZELTA_DidConfigChange(void);
ZeltaStatus ZELTA_ResetConfigChange(void);
ZeltaStatus ZELTA_RegisterAlarmNotificationCallback(ZeltaAlarmCallback cb);
ZeltaStatus ZELTA_UnRegisterAlarmNotificationCallback(ZeltaAlarmCallback cb);

// A read scope of the calling thread: until it is closed, reads of the
// same flash region, NVRAM image, VPD or active image set are asked of the
// driver once (a write through the library in between is read afresh).
// Scopes nest; what was read goes with the outermost close.
void ZELTA_OpenReadScope(void);
void ZELTA_CloseReadScope(void);

// Memory the library allocated for its caller.
void ZELTA_FreeMem(void *p);
void ZELTA_COMInitByAnotherModule(void);

// Congestion management: whether the port's PLWT setting is on.
ZeltaStatus ZELTA_IsPLWTFeatureEnabled(ZeltaDevice *device, uint8_t *enabled);

// Port queries of the adapter inventory, configuration and statistics.
// Records the caller zeroes: the component versions (252 bytes), the flash
// memo block (48 bytes) and the temperature (64 bytes of 16-bit words).
typedef struct ZeltaLockdownStatus {
    uint8_t ConfigLocked;
    uint8_t FirmwareLocked;
    uint8_t MpiLocked;
    uint8_t Reserved;
    uint32_t ConfigStatus;
    uint32_t FirmwareStatus;
    uint32_t MpiStatus;
} ZeltaLockdownStatus;
static_assert(sizeof(ZeltaLockdownStatus) == 16 && offsetof(ZeltaLockdownStatus, ConfigStatus) == 4,
              "ZeltaLockdownStatus");

// A named statistic of the library-allocated statistic arrays.
typedef struct ZeltaNamedStatistic {
    char Name[256];
    uint64_t Value;
} ZeltaNamedStatistic;
static_assert(sizeof(ZeltaNamedStatistic) == 264 && offsetof(ZeltaNamedStatistic, Value) == 256,
              "ZeltaNamedStatistic");
static_assert(offsetof(ZeltaLockdownStatus, FirmwareStatus) == 8 && offsetof(ZeltaLockdownStatus, MpiStatus) == 12,
              "ZeltaLockdownStatus");

ZeltaStatus ZELTA_GetFCAdapterDecription(ZeltaDevice *device, char *text, uint32_t size);
ZeltaStatus ZELTA_GetFlashComponentVersion(ZeltaDevice *device, uint8_t *record);
ZeltaStatus ZELTA_GetAdapterFlashMemoBlock(ZeltaDevice *device, uint8_t *block);
ZeltaStatus ZELTA_GetLockdownStatus(ZeltaDevice *device, ZeltaLockdownStatus *state);
ZeltaStatus ZELTA_FCGetBBCSupportInfo(ZeltaDevice *device, uint8_t *support, uint8_t *stateChangeNumber);
ZeltaStatus ZELTA_GetAdapterAsicBoardTemperature(ZeltaDevice *device, uint16_t *record);
ZeltaStatus ZELTA_GetPortIndex(ZeltaDevice *device, uint32_t *index);
ZeltaStatus ZELTA_GetFwPreloadTablesVersion(ZeltaDevice *device, char **text, uint32_t *length);
ZeltaStatus ZELTA_FCGetFECSupportInfo(ZeltaDevice *device, uint32_t *option);
ZeltaStatus ZELTA_UpdatePortProperty(ZeltaDevice *device);
ZeltaStatus ZELTA_UpdateDiscTargetProperty(ZeltaDevice *device, uint32_t targetNumber);
ZeltaStatus ZELTA_RefreshDeviceStats(ZeltaDevice *device);
// ZELTA_RefreshDeviceStats that answers the statistics rate's wait in
// *pace (and reads nothing) in place of making it.
ZeltaStatus ZELTA_RefreshDeviceStatsPaced(ZeltaDevice *device, ZeltaStatsPace *pace);
ZeltaStatus ZELTA_ResetDeviceStats(ZeltaDevice *device);
ZeltaStatus ZELTA_GetVpd(uint32_t handle, uint32_t port, void *buffer, uint32_t *size);
ZeltaStatus ZELTA_GetPortStatisticsFC(uint32_t handle, uint32_t port, const void *address, DeviceStatistics *stats);
ZeltaStatus ZELTA_GetHbaDevicePortProperty(uint32_t handle, uint32_t port, DevicePortProperty *prop);

// Virtual ports of a physical port.
ZeltaStatus ZELTA_GetNumberofVirtualPortsSupported(ZeltaDevice *device, uint32_t *count);
ZeltaStatus ZELTA_CreateVirtualPort(ZeltaDevice *device, int32_t count);
ZeltaStatus ZELTA_DeleteVirtualPort(ZeltaDevice *device, const char *name);

// Target link speed and QoS. The target number counts from 0 in the
// port's target list.
ZeltaStatus ZELTA_GetTargetLinkSpeed(ZeltaDevice *device, uint32_t target, uint32_t *speed);
// ZELTA_GetTargetLinkSpeed that answers each wait between its tries in
// *pace in place of making it: called again after it until the pace asks
// for no more.
ZeltaStatus ZELTA_GetTargetLinkSpeedPaced(ZeltaDevice *device, uint32_t target, uint32_t *speed, ZeltaStatsPace *pace);
ZeltaStatus ZELTA_SetTargetLinkSpeed(ZeltaDevice *device, uint32_t target, uint32_t speed);
ZeltaStatus ZELTA_SetTargetLinkSpeedToAlltargets(ZeltaDevice *device, uint32_t speed, uint8_t *wwpn, uint32_t size);
ZeltaStatus ZELTA_SDGetQoS(ZeltaDevice *device, SDQosTable *table);
ZeltaStatus ZELTA_SDSetQoS(ZeltaDevice *device, SDQosTable *table);

// Adapter features and versions. Texts and buffers handed out are the
// caller's, released with ZELTA_FreeMem.
ZeltaStatus ZELTA_UpdateAdapterBeaconStatus(ZeltaDevice *device, uint32_t state);
ZeltaStatus ZELTA_GetAdapterBeaconStatus(ZeltaDevice *device, uint32_t *state);
ZeltaStatus ZELTA_GetUUIDFromI2CVPD(ZeltaDevice *device, char **text, uint32_t *size);
ZeltaStatus ZELTA_GetMBIVersionString(ZeltaDevice *device, char **text, uint32_t *size);
ZeltaStatus ZELTA_GetEDCChipsetVersion(ZeltaDevice *device, uint32_t address, char **versionA, uint32_t *sizeA,
                                       char **versionB, uint32_t *sizeB);
ZeltaStatus ZELTA_GetAdapterEDCChipsetStatus(ZeltaDevice *device, uint32_t address, uint8_t **status, uint32_t *size);
ZeltaStatus ZELTA_GetAdapterEDCSettings(ZeltaDevice *device, uint8_t *settings);
ZeltaStatus ZELTA_FCGetFlashImageVersion(uint8_t *record, const uint8_t *image, uint32_t size);
ZeltaStatus ZELTA_FCGetAdapterVersions(ZeltaDevice *device, uint8_t *record);
ZeltaStatus ZELTA_FCGetFlashImageSupportedAdapters(uint8_t **list, uint32_t *count, char **text, const uint8_t *image,
                                                   uint32_t size);
ZeltaStatus ZELTA_IsRebootRequired(uint8_t *required);
ZeltaStatus ZELTA_IsMezzAdapter(ZeltaDevice *device, uint8_t *mezz);
uint8_t ZELTA_IsBiosAvailableWithAdapter(ZeltaDevice *device, uint8_t *available);
uint8_t ZELTA_IsEfiAvailableWithAdapter(ZeltaDevice *device, uint8_t *available);

// FEC and buffer-to-buffer credit recovery.
ZeltaStatus ZELTA_FCSetFECSupportInfo(ZeltaDevice *device, uint32_t option);
ZeltaStatus ZELTA_ResetFECCounters(ZeltaDevice *device);
ZeltaStatus ZELTA_FCGetBBCSupportInfoEx(ZeltaDevice *device, uint8_t *option, uint8_t *configured, uint8_t *status,
                                        uint8_t *negotiated, char *reason, uint32_t size);
ZeltaStatus ZELTA_FCSetBBCSupportInfo(ZeltaDevice *device, uint8_t option, uint8_t value);

ZeltaStatus ZELTA_GetFWPrivateStats(ZeltaDevice *device, ZeltaNamedStatistic **stats, uint32_t *count);
// ZELTA_GetFWPrivateStats that answers the statistics rate's wait in
// *pace (with no statistics) in place of making it.
ZeltaStatus ZELTA_GetFWPrivateStatsPaced(ZeltaDevice *device, ZeltaNamedStatistic **stats, uint32_t *count,
                                         ZeltaStatsPace *pace);

// Congestion management: statistics of a port and its targets (a list the
// caller releases with ZELTA_FreeSCMRStatisticsList), their reset, the profile.
ZeltaStatus ZELTA_GetSCMRStatisticsList(ZeltaDevice *device, ScmrStatisticsEntry **head);
ZeltaStatus ZELTA_FreeSCMRStatisticsList(ScmrStatisticsEntry *head);
ZeltaStatus ZELTA_SANCongMgmtResetStatistics(ZeltaDevice *device);
ZeltaStatus ZELTA_GetSCMRProfile(ZeltaDevice *device, uint8_t *profile);
ZeltaStatus ZELTA_SetSCMRProfile(ZeltaDevice *device, uint8_t *profile);

// Firmware dumps and the firmware trace buffer. The buffers handed out are
// the caller's, released with ZELTA_FreeMem also after a failed call.
ZeltaStatus ZELTA_SDGetFwDump(uint32_t handle, uint32_t port, void *buffer, uint32_t *size);
ZeltaStatus ZELTA_SDGetFwDump2(uint32_t handle, uint32_t port, uint8_t **buffer, uint32_t *size);
ZeltaStatus ZELTA_SDGetTraceBuffer(uint32_t handle, uint8_t **buffer, uint32_t *size);
ZeltaStatus ZELTA_SDGetMPIFwDump(uint32_t handle, uint32_t port, uint8_t **buffer, uint32_t *size);

// Diagnostic tests. A test runs inside the call; a second test waits for
// the first. ZELTA_AbortDiagTest stops the running test at its next check.
ZeltaStatus ZELTA_GetSFPData(ZeltaDevice *device, uint8_t *buffer);
LoopbackTestResult ZELTA_DiagnosticsLoopBackTest(ZeltaDevice *device, DiagParam *params);
// ZELTA_DiagnosticsLoopBackTest into the caller's record, one attempt per
// call, that answers the wait before the next attempt in *pace in place of
// making it: called again with the same records after it, until the pace
// asks for no more.
ZeltaStatus ZELTA_DiagnosticsLoopBackTestPaced(ZeltaDevice *device, DiagParam *params, LoopbackTestResult *result,
                                               ZeltaStatsPace *pace);
RWBufferTestResult *ZELTA_DiagnosticsReadWriteBufferTest(ZeltaDevice *device, DiagParam *params);
void ZELTA_FreeRWBufferTestResultList(RWBufferTestResult *list);
ZeltaStatus ZELTA_DiagnosticsEchoElsTest(ZeltaDevice *device, const char *destination, int32_t count,
                                         uint32_t stopOnError, uint16_t addressType, ElsEchoTestResult *result);
ZeltaStatus ZELTA_DiagnosticsRDPTest(ZeltaDevice *device, uint8_t *response, uint32_t *size);
ZeltaStatus ZELTA_DiagnosticsFCPingTest(ZeltaDevice *device, const char *wwpn, int32_t count, uint32_t stopOnError,
                                        uint32_t *elapsedMs, char *message, uint32_t messageSize);
ZeltaStatus ZELTA_DiagnosticsCTCommand(ZeltaDevice *device, const char *wwpn, int32_t count, uint32_t stopOnError,
                                       uint32_t *elapsedMs, char *message, uint32_t messageSize, uint32_t command);
// The CT command that answers each wait before a resend to a busy fabric in
// *pace in place of making it: called again after it, with the same
// arguments, until the pace asks for no more.
ZeltaStatus ZELTA_DiagnosticsCTCommandPaced(ZeltaDevice *device, const char *wwpn, int32_t count, uint32_t stopOnError,
                                            uint32_t *elapsedMs, char *message, uint32_t messageSize, uint32_t command,
                                            ZeltaStatsPace *pace);
DiagParam ZELTA_ResetToDefaultSettings(ZeltaDevice *device, uint32_t testKind);
void ZELTA_AbortDiagTest(ZeltaDevice *device, uint32_t unused);

// D-Port option, setting and tests, and link status. A link status list
// is the caller's, released with ZELTA_FreeLinkStatusResultList.
uint32_t ZELTA_CheckAdapterDPortOption(ZeltaDevice *device);
ZeltaStatus ZELTA_ConfigureAdapterDPortSettings(ZeltaDevice *device, uint8_t value, uint8_t allPorts);
DPortTestResult ZELTA_DiagnosticDPortTest(ZeltaDevice *device, DPortTestResult *record);
ZeltaStatus ZELTA_DiagnosticDPortTestEX(ZeltaDevice *device, DPortTestResult *record);
ZeltaStatus ZELTA_DiagnosticDPortTestV2(ZeltaDevice *device, DPortTestResult *record);
// The D-Port tests that answer each wait for the switch in *pace in place
// of making it: called again after it, with the same record, until the
// pace asks for no more.
ZeltaStatus ZELTA_DiagnosticDPortTestEXPaced(ZeltaDevice *device, DPortTestResult *record, ZeltaStatsPace *pace);
ZeltaStatus ZELTA_DiagnosticDPortTestV2Paced(ZeltaDevice *device, DPortTestResult *record, ZeltaStatsPace *pace);
LinkStatusEntry *ZELTA_GetLinkStatus(ZeltaDevice *device);
void ZELTA_FreeLinkStatusResultList(LinkStatusEntry *list);
// HBA parameters and boot settings of a port. The NVRAM image selector is
// 0 for the port's initial image, 1 for its current one. The boot-from-SAN
// configuration mode is process-wide: 1 BIOS, 2 UEFI, 4 UEFI with FC-NVMe.
#define ZELTA_UEFI_NVME_BOOT_MODE 4
ZeltaStatus ZELTA_GetHBAParamsInfo(ZeltaDevice *device, HbaParamsInfo *params, void *unused, uint32_t selector);
ZeltaStatus ZELTA_UpdateHBAParameters(ZeltaDevice *device, HbaParamsInfo *params);
ZeltaStatus ZELTA_GetBootDeviceInfo(ZeltaDevice *device, HbaParamsInfo *params, uint32_t selector);
ZeltaStatus ZELTA_SetBootDeviceInfo(ZeltaDevice *device, HbaParamsInfo *params);
ZeltaStatus ZELTA_LoadHBAParametersFromTemplateFile(ZeltaDevice *device, uint32_t number);
ZeltaStatus ZELTA_PostVerifyHBAParameter(ZeltaDevice *device);
ZeltaStatus ZELTA_FCIsConfigureToBootFromSAN(ZeltaDevice *device, uint8_t *bootFromSan);
uint8_t ZELTA_GetBfsConfigMode(void);
ZeltaStatus ZELTA_SetBfsConfigMode(uint8_t mode);
ZeltaStatus ZELTA_GetNVMeBootDeviceEntries(ZeltaDevice *device, FcNVMeBootParams *block);
ZeltaStatus ZELTA_SetNVMeBootDeviceEntries(ZeltaDevice *device, FcNVMeBootParams *block);
// ZELTA_SetNVMeBootDeviceEntries that answers the settle waits after the
// write in *pace in place of making them: called again after each, with
// the same block, until the pace asks for no more.
ZeltaStatus ZELTA_SetNVMeBootDeviceEntriesPaced(ZeltaDevice *device, FcNVMeBootParams *block, ZeltaStatsPace *pace);

// A port's NVRAM, flash regions and configuration files. File names are
// used as given. An update from a file that does not exist answers
// ZELTA_ERR_FILE_NOT_FOUND without touching the adapter (the NVRAM update
// answers ZELTA_ERR_OPERATION_FAILED for any failure); a port record that
// matches no device is success with nothing done.
ZeltaStatus ZELTA_UpdateAdapterNVRAMFromFile(ZeltaDevice *device, const char *fileName);
ZeltaStatus ZELTA_UpdateAdapterFirmwareTableFromFile(ZeltaDevice *device, const char *fileName);
ZeltaStatus ZELTA_UpdateSpecificFlashRegionFromFile(ZeltaDevice *device, const char *fileName);
ZeltaStatus ZELTA_UpdateAdapterMpiCfgFromDatFile(ZeltaDevice *device, const char *fileName);
ZeltaStatus ZELTA_UpdateAdapterPEPCfgFromFile(ZeltaDevice *device, const char *fileName);
ZeltaStatus ZELTA_SaveAdapterSerdesRegionToFile(ZeltaDevice *device, const char *fileName);
ZeltaStatus ZELTA_SaveAdapterFirmwareTableToFile(ZeltaDevice *device, const char *fileName);
ZeltaStatus ZELTA_SaveAdapterMpiCfgToDatFile(ZeltaDevice *device, const char *fileName);
ZeltaStatus ZELTA_SaveSingleAdapterNVRAMToFile(ZeltaDevice *device, const char *fileName);
ZeltaStatus ZELTA_RestoreDefaultNVRAM(ZeltaDevice *device);
ZeltaStatus ZELTA_DoGlobalNVRAMUpdateAll(const char *fileName);

// Writes a flash image file to the port's adapter (a reset option of 0
// keeps the adapter from being reset afterwards), refreshes the version
// texts of the adapter's tree entry in place and applies the adapter's
// payload files. ZELTA_SUCCESS_REBOOT_REQUIRED when a reboot runs the new
// image. The tree entry is rewritten while other threads may read the
// tree: callers hold their own tree lock exclusively around the call.
ZeltaStatus ZELTA_doOptionROMUpdate(ZeltaDevice *device, const char *fileName, uint32_t resetOption);

// Converged adapters. The FCoE general information of a port: VLAN id,
// addressing mode (0x8000 FPMA, else SPMA), VN port MAC address and the
// running NIC MPI and EDC PHY firmware versions.
typedef struct FCoEGeneralInfo {
    uint32_t VlanId;
    uint32_t AddressingMode;
    uint8_t VnPortMac[6];
    uint16_t NicMpiVersion[3];
    uint16_t EdcPhyVersion[3];
    uint8_t Reserved[2];
} FCoEGeneralInfo;
static_assert(sizeof(FCoEGeneralInfo) == 28, "FCoEGeneralInfo");
static_assert(offsetof(FCoEGeneralInfo, AddressingMode) == 4 && offsetof(FCoEGeneralInfo, VnPortMac) == 8,
              "FCoEGeneralInfo");
static_assert(offsetof(FCoEGeneralInfo, NicMpiVersion) == 14 && offsetof(FCoEGeneralInfo, EdcPhyVersion) == 20 &&
                  offsetof(FCoEGeneralInfo, Reserved) == 26,
              "FCoEGeneralInfo");

// 1 when the user may change the adapter's personality, 0 when not, and
// ZELTA_ERR_VIRTUAL_PORT for a virtual port (no permission value).
uint32_t ZELTA_CheckPometPersonalityChangeOption(ZeltaDevice *device);
ZeltaStatus ZELTA_GetPersonalityType(ZeltaDevice *device, uint8_t *personality);
ZeltaStatus ZELTA_ChangePersonalityType(ZeltaDevice *device, uint8_t personality);
// The DCBX parameters in a 256-byte buffer of the caller's.
ZeltaStatus ZELTA_GetDCBXParams(ZeltaDevice *device, uint8_t **buffer, uint32_t *size);
// The 112-byte MPI configuration parameters, kept in the record after the
// first successful read until the tree is rebuilt.
ZeltaStatus ZELTA_GetMpiConfigTableParams(ZeltaDevice *device, uint8_t *params);
ZeltaStatus ZELTA_GetDCEStatistics(ZeltaDevice *device, ZeltaNamedStatistic **stats, uint32_t *count);
ZeltaStatus ZELTA_GetFCFPrimVLANConfig(ZeltaDevice *device, uint32_t *vlanId, uint8_t *flag);
ZeltaStatus ZELTA_SetFCFPrimVLANConfig(ZeltaDevice *device, uint32_t vlanId, uint8_t flag);
ZeltaStatus ZELTA_GetFCoEGeneralInfo(ZeltaDevice *device, FCoEGeneralInfo *info);

// Entry points that answer ZELTA_ERR_NOT_SUPPORTED whatever they are given.
ZeltaStatus ZELTA_UpdateiSCSIFW(...);
ZeltaStatus ZELTA_GetHbaDevicePortalPropertyiSCSI(...);
ZeltaStatus ZELTA_SDGetCoreDump(...);
ZeltaStatus ZELTA_iSCSIGetVpd(...);
ZeltaStatus ZELTA_GetiSCSIHBAParams(...);
ZeltaStatus ZELTA_SetiSCSIHBAParams(...);
ZeltaStatus ZELTA_GetiSCSIBiosBootParams(...);
ZeltaStatus ZELTA_SetiSCSIBiosBootParams(...);
ZeltaStatus ZELTA_GetiSCSIBootcodeDataFlags(...);
ZeltaStatus ZELTA_GetiSCSITCPOptions(...);
ZeltaStatus ZELTA_IsBootCodeSupported(...);
ZeltaStatus ZELTA_GetiSCSIHBAVersionCheckBootcodeDhcp(...);
ZeltaStatus ZELTA_GetiSCSIPortConfig(...);
ZeltaStatus ZELTA_SetiSCSIPortConfig(...);
ZeltaStatus ZELTA_SetBeaconing(...);
ZeltaStatus ZELTA_PerformLoopBackTest(...);
ZeltaStatus ZELTA_SDGetiDCBXData(...);
ZeltaStatus ZELTA_SDGetiDCBXConfig(...);
ZeltaStatus ZELTA_SDSetiDCBXConfig(...);
ZeltaStatus ZELTA_SDIGetMiniDumpConfig(...);
ZeltaStatus ZELTA_SDISetMiniDumpConfig(...);
ZeltaStatus ZELTA_ConvertIPAddressToString(...);
ZeltaStatus ZELTA_GetiSCSIStatistics(...);
ZeltaStatus ZELTA_SDDiagPing(...);

} // extern "C"
