// The daemon's adapter to the management library.
#pragma once

#include <pthread.h>
#include <cstddef>
#include <cstdint>
#include <map>

#include "zelta_api.h"

typedef uint32_t KRBN_FC_PRVDR_STATUS;
using KrbnFcStatus = KRBN_FC_PRVDR_STATUS;

// Provider status codes of its own.
enum : uint32_t {
    KRBN_FC_PRVDR_SUCCESS = 0,
    KRBN_FC_PRVDR_INVALID_PARAMETER = 2,
    KRBN_FC_PRVDR_VIRTUAL_PORT = 29,
    KRBN_FC_PRVDR_NO_MEMORY = 40,
    KRBN_FC_PRVDR_OPTION_UNSUPPORTED = 113,
    KRBN_FC_PRVDR_NO_HBA = 114,
    KRBN_FC_PRVDR_TARGET_NOT_FOUND = 139,
    KRBN_FC_PRVDR_DRIVER_UNSUPPORTED = 118,
    KRBN_FC_PRVDR_UNSUPPORTED_HBA = 121,
    KRBN_FC_PRVDR_VPORT_NOT_ON_PORT = 127,
    KRBN_FC_PRVDR_SCM_FABRIC_UNAVAILABLE = 301,
    KRBN_FC_PRVDR_INVALID_PATH_FORMAT = 500,
    KRBN_FC_PRVDR_DIRECTORY_MISSING = 501,
    KRBN_FC_PRVDR_FILE_NAME_MISSING = 502,
    KRBN_FC_PRVDR_PLWT_DISABLED = 503,
    // A test that had not begun when the daemon's stop came.
    KRBN_FC_PRVDR_STOPPING = 0xFFFFFFF0u,
    KRBN_FC_PRVDR_FAILURE = 0xFFFFFFFFu,
};

// Size of the buffers that status texts are written into.
#define KRBN_FC_PRVDR_STATUS_TEXT_SIZE 128

void KRBN_FC_PRVDR_InitLock(pthread_mutex_t *mutex);
void KRBN_FC_PRVDR_DestroyLock(pthread_mutex_t *mutex);
void KRBN_FC_PRVDR_Lock(pthread_mutex_t *mutex);
void KRBN_FC_PRVDR_Unlock(pthread_mutex_t *mutex);

// Status texts: nothing is written to a null buffer or one below 128 bytes.
void KRBN_FC_PRVDR_GetStatusString(KRBN_FC_PRVDR_STATUS status, char *buffer, uint16_t size);

// Bounded text utilities; the size is the destination's capacity.
int KRBN_FC_PRVDR_Snprintf(char *dest, size_t size, size_t count, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void KRBN_FC_PRVDR_StrCopy(char *dest, size_t size, const char *src);
void KRBN_FC_PRVDR_StrCopyN(char *dest, size_t size, const char *src, size_t count);
void KRBN_FC_PRVDR_StrCat(char *dest, size_t size, const char *src);
void KRBN_FC_PRVDR_StrAppend(char *dest, size_t size, const char *src, size_t count);
void KRBN_FC_PRVDR_ReplaceCRWithSpace(char *text);
void KRBN_FC_PRVDR_LTrim(char *text);
void KRBN_FC_PRVDR_Trim(char *text);
bool KRBN_FC_PRVDR_IsDelimiterChar(char c);
bool KRBN_FC_PRVDR_IsCommentChar(char c);
char *KRBN_FC_PRVDR_SubString(const char *text, int8_t first, int8_t last);
bool KRBN_FC_PRVDR_CompareWWN(const uint8_t *a, const uint8_t *b);
bool KRBN_FC_PRVDR_ComparePortID(const uint8_t *a, const uint8_t *b);

// Checks of user input and paths, and device accessors.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidateUserDataPattern(const char *pattern, uint32_t length, uint8_t *out,
                                                          char *message, size_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidateWWPN(const char *wwpn, uint32_t length, uint8_t *out);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckIfFileAlreadyPresent(const char *path, uint8_t *present);
void KRBN_FC_PRVDR_GetAdapterChipVersion(uint16_t revision, uint32_t chipKind, char *text, size_t size);
void KRBN_FC_PRVDR_GetDriverVersion(const ZeltaDevice *device, void *unused, char *out);
bool KRBN_FC_PRVDR_IsWindowsDriverWithSupportedSpeed(const char *version);

// Port state and speed texts of one device.
KRBN_FC_PRVDR_STATUS GetPortStatus(const ZeltaDevice *device, char *text, size_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetActualDataRate(const ZeltaDevice *device, char *text, size_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSupportedSpeed(const ZeltaDevice *device, uint32_t chipKind, char *text,
                                                     size_t size, uint32_t *maxSpeed);

// Congestion texts of a port record.
typedef struct TSSR_ZELTA_PLWT_TEXTS {
    char CongestionCurrentState[32];
    char LastEventKind[32];
    char SecondsSinceLastEvent[32];
    char LinkIntegrityEventType[32];
    char LinkIntegrityEventThreshold[32];
    char DeliveryReasonCode[32];
    char CongestionEventType[32];
    char CongestionEventPeriod[32];
    char CongestionSeverity[32];
    char FabricConnectionFlags[64];
    char LinkIntegrityEvents[32];
    char DeliveryNotificationEvents[32];
} TSSR_ZELTA_PLWT_TEXTS;

// Congestion state of one target.
typedef struct TSSR_ZELTA_TARGET_PLWT_STATE {
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint8_t PortID[3];
    char CurrentState[128];
    char LastEvent[128];
    char SecondsSinceLastEvent[32];
    char LinkIntegrityEventType[32];
    char LinkIntegrityEventThreshold[32];
    char DeliveryReasonCodeType[32];
    char PeerCongestionEventType[32];
    char PeerCongestionEventPeriod[32];
    char LinkIntegrityEvents[32];
    char VirtualLane[64];
    char IOThrottling[32];
} TSSR_ZELTA_TARGET_PLWT_STATE;

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortPLWTStatsDetails(const ZeltaDevice *device, TSSR_ZELTA_PLWT_TEXTS *texts);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetPLWTStatsDetails(const ZeltaDevice *device, const ZeltaTarget *target,
                                                            TSSR_ZELTA_TARGET_PLWT_STATE *state);

// Congestion management of a port and its targets. Every port handle is
// the whole 64-bit PhyPortHandle (114 when no port has it); a port without
// protocol entry answers 0 with nothing done.

// Congestion state of a port.
typedef struct TSSR_ZELTA_PORT_PLWT_CHECK {
    uint8_t PortName[8];
    uint8_t NodeName[8];
    uint8_t PortID[3];
    char HBAStatus[64];
    char CongestionCurrentState[32];
    char CongestionSeverity[32];
    char SecondsSinceLastEvent[32];
    char FabricConnectionFlags[64];
    char LinkIntegrityEvents[32];
    char DeliveryNotificationEvents[32];
    char VirtualLane[64];
    char IOThrottling[32];
} TSSR_ZELTA_PORT_PLWT_CHECK;

// Congestion statistics of a port.
typedef struct TSSR_ZELTA_PORT_PLWT_STATS {
    uint8_t NodeName[8];
    uint8_t PortName[8];
    char PortID[16];
    char HBAStatus[64];
    char TimeStamp[32];
    char Message[256];
    char CongestionCurrentState[64];
    uint64_t CongestionAlarm;
    uint64_t CongestionWarning;
    uint64_t ClearedCongestionCount;
    uint64_t ThrottledUpCount;
    uint64_t ThrottledDownCount;
    uint64_t BottomOutCount;
    uint64_t ReturnedBusyCount;
    uint64_t LinkFailureCount;
    uint64_t LinkUnknownEvent;
    uint64_t LossOfSyncCount;
    uint64_t LossOfSignalCount;
    uint64_t LinkDeviceSpecificEvent;
    uint64_t PrimitiveSeqProtocolErrorCount;
    uint64_t InvalidTransmissionWordCount;
    uint64_t InvalidCRCCount;
    uint64_t DeliveryFailureUnknownCount;
    uint64_t DeliveryTimeoutCount;
    uint64_t DeliveryUnableToRouteCount;
    uint64_t DeliveryFailureDeviceSpecificCount;
    uint64_t PeerCongestionClearCount;
    uint64_t PeerCongestionLostCreditCount;
    uint64_t PeerCongestionCreditStallCount;
    uint64_t PeerCongestionOversubscriptionCount;
    uint64_t PeerCongestionDeviceSpecificCount;
} TSSR_ZELTA_PORT_PLWT_STATS;

// Congestion statistics of one target, a node of the caller's list.
typedef struct TSSR_ZELTA_TARGET_PLWT_STATS {
    char Message[128];
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint8_t PortID[3];
    char TimeStamp[32];
    uint64_t ClearedCongestionCount;
    uint64_t ThrottledUpCount;
    uint64_t ThrottledDownCount;
    uint64_t BottomOutCount;
    uint64_t ReturnedBusyCount;
    uint64_t LinkFailureCount;
    uint64_t LinkUnknownEvent;
    uint64_t LossOfSyncCount;
    uint64_t LossOfSignalCount;
    uint64_t LinkDeviceSpecificEvent;
    uint64_t PrimitiveSeqProtocolErrorCount;
    uint64_t InvalidTransmissionWordCount;
    uint64_t InvalidCRCCount;
    uint64_t DeliveryFailureUnknownCount;
    uint64_t DeliveryTimeoutCount;
    uint64_t DeliveryUnableToRouteCount;
    uint64_t DeliveryFailureDeviceSpecificCount;
    uint64_t PeerCongestionClearCount;
    uint64_t PeerCongestionLostCreditCount;
    uint64_t PeerCongestionCreditStallCount;
    uint64_t PeerCongestionOversubscriptionCount;
    uint64_t PeerCongestionDeviceSpecificCount;
    uint64_t PUNCount;
    uint64_t PUNClearCount;
    struct TSSR_ZELTA_TARGET_PLWT_STATS *pNext;
} TSSR_ZELTA_TARGET_PLWT_STATS;
static_assert(sizeof(TSSR_ZELTA_TARGET_PLWT_STATS) == 384, "TSSR_ZELTA_TARGET_PLWT_STATS");
static_assert(offsetof(TSSR_ZELTA_TARGET_PLWT_STATS, TimeStamp) == 147, "TSSR_ZELTA_TARGET_PLWT_STATS");
static_assert(offsetof(TSSR_ZELTA_TARGET_PLWT_STATS, pNext) == 376, "TSSR_ZELTA_TARGET_PLWT_STATS");

// The port's congestion profile as texts.
typedef struct TSSR_ZELTA_PORT_PLWT_PROFILE {
    char HBAStatus[64];
    char PortName[32];
    char NodeName[32];
    char HBAModel[64];
    char PortID[16];
    uint32_t HBAInstance;
    uint32_t HBAPort;
    char ConfigurationStatus[32];
    char ProfileManagement[32];
    char ProfileActivation[32];
} TSSR_ZELTA_PORT_PLWT_PROFILE;

// Whether the port's PLWT feature is switched on (flag 1).
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_IsPLWTFeatureEnabled(uint32_t hostHandle, uint64_t portHandle, uint8_t *enabled);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortPLWTStats(uint32_t hostHandle, uint64_t portHandle,
                                                   TSSR_ZELTA_PORT_PLWT_STATS *stats);
// The targets' entries of the port's statistics, in the library's order;
// released with KRBN_FC_PRVDR_FreeTargetPLWTStatsList.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetPLWTStats(uint32_t hostHandle, uint64_t portHandle,
                                                     TSSR_ZELTA_TARGET_PLWT_STATS **list, uint32_t *count);
void KRBN_FC_PRVDR_PerapareTargetPLWTStatsList(const ScmrStatisticsEntry *statistics,
                                               TSSR_ZELTA_TARGET_PLWT_STATS **list, uint32_t *count);
void KRBN_FC_PRVDR_FreeTargetPLWTStatsList(TSSR_ZELTA_TARGET_PLWT_STATS *list);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ResetPLWTStatistics(uint32_t hostHandle, uint64_t portHandle);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortPLWTCheck(uint32_t hostHandle, uint64_t portHandle,
                                                   TSSR_ZELTA_PORT_PLWT_CHECK *check);
// 139 when the port sees no target with that handle.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetPLWTCheck(uint32_t hostHandle, uint64_t portHandle, uint32_t targetHandle,
                                                     TSSR_ZELTA_TARGET_PLWT_STATE *state);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortPLWTProfile(uint32_t hostHandle, uint64_t portHandle,
                                                     TSSR_ZELTA_PORT_PLWT_PROFILE *profile);
// Control flag 0 the driver's settings, 1 the NVRAM profile.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetPortPLWTProfileManagement(uint32_t hostHandle, uint64_t portHandle,
                                                               uint8_t control);
// The profile (0 to 4) from the NVRAM: the control flag becomes 1.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetPortPLWTProfileActivation(uint32_t hostHandle, uint64_t portHandle,
                                                               uint8_t profile);

// ---------------------------------------------------------------------------
// Library session and host registry.

// Handed to KRBN_FC_PRVDR_ConnectHost; zero-filled before use.
typedef struct HostConnectRecord {
    char HostName[64];
    uint32_t isLocal;
    uint32_t isPersisted;
    uint32_t useLocalLibrary;
    char UserName[128];
    char Password[128];
} HostConnectRecord;

// System information as a host object keeps it.
typedef struct HostSystemInfo {
    uint8_t isAdmin;
    uint16_t OperatingSystem;
    uint16_t Architecture;
    uint32_t VersionWord[4];
    uint16_t ServicePackMajor;
    uint16_t ServicePackMinor;
    uint16_t SuiteMask;
    uint8_t ProductType;
    uint32_t Reserved;
} HostSystemInfo;

// One connected host.
typedef struct HostObject {
    uint32_t HostHandle;
    uint32_t HostInfoValid;
    uint32_t SystemInfoValid;
    ZeltaHostInfo HostInfo;
    HostSystemInfo SystemInfo;
} HostObject;

typedef struct RemoteHostEntry {
    uint32_t HostHandle;
    char HostIP[1024];
    struct RemoteHostEntry *pNext;
} RemoteHostEntry;

// One line of the persisted hosts file; the password is never written there.
typedef struct PersistHostRecord {
    char HostName[64];
    char UserName[128];
    char Password[128];
} PersistHostRecord;

// The process's managed hosts by handle; owns its objects.
class HostRegistry {
public:
    // Empties the registry and hands back the process's one registry.
    static HostRegistry &instance();
    // The process's registry as it stands.
    static HostRegistry &current();

    int addHost(uint32_t handle, HostObject *object);
    int findHost(uint32_t handle, HostObject **object) const;
    int removeHost(uint32_t handle);
    size_t size() const;
    void clear();

    HostRegistry() = default;
    ~HostRegistry();
    HostRegistry(const HostRegistry &) = delete;
    HostRegistry &operator=(const HostRegistry &) = delete;

private:
    std::map<uint32_t, HostObject *> m_hosts;
};

// Loads (true) or unloads (false) the library and the host registry.
KrbnFcStatus KRBN_FC_PRVDR_LoadZeltaLibrary(bool load);
// The host handles, remote hosts first and the local host last; the caller
// releases the array with free().
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetHosts(uint32_t *count, uint32_t **handles);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ConnectHost(const HostConnectRecord *record, uint32_t *handle);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DisconnectHost(const uint32_t *handle);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetHostInfo(uint32_t handle, ZeltaHostInfo *info);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetHostInfoFromHostHandle(uint32_t handle, ZeltaHostInfo *info);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSystemInfo(uint32_t handle, ZeltaSystemInfo *info);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSystemInfoFromHostHandle(uint32_t handle, ZeltaSystemInfo *info);
uint32_t KRBN_FC_PRVDR_GetHostHandle(const char *address);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetHostIP(uint32_t handle, char *address);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_RefreshData(void);
// True while the library is loaded.
bool KRBN_FC_PRVDR_IsLibraryLoaded(void);
// The daemon stops: from now on no test begins on its port, and one waiting
// for its port answers KRBN_FC_PRVDR_STOPPING at once; the tests running go
// on to their end.
void KRBN_FC_PRVDR_StopTests(void);

uint32_t AddToRemoteHostsList(uint32_t handle, const char *address);
uint32_t RemoveFromRemoteHostsList(uint32_t handle);
PersistHostRecord **RetrievePersistHost(uint32_t *count);
uint32_t PersistHost(void);
uint32_t RemovePersistedHost(const char *hostName);
size_t DeleteLine(char *text, size_t length, const char *hostName);

// ---------------------------------------------------------------------------
// Handles and handle resolution.

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterHandle(uint64_t *handle, const PhyPortEntry *port,
                                                   const ZeltaDevice *device);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetVirtualPortHandle(uint32_t *handle, const uint8_t *wwpn, uint32_t length);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetHandle(uint32_t *handle, const uint8_t *portId, uint32_t addressType);
// The port handle handed out for a Fibre Channel protocol entry's device:
// the format's value, unless that value was handed out for another port
// since the library was loaded; then a value of the port's own with bit 62
// set, which the format never makes.
uint64_t KRBN_FC_PRVDR_GetPortHandle(const ZeltaDevice *device);

// Resolves an adapter handle (adapterMode true) or a port handle. A value
// handed out names the device it was handed out for (a port by its WWPN and
// WWNN, an adapter by its serial number or its first port's names), 114 when
// that device is gone. Another value: a port handle matches all 64 bits
// first; its low half alone resolves only when exactly one port carries it;
// an adapter handle resolves when one adapter alone has it. 114 when nothing
// (or more than one) matches.
// The walked tree root is handed back through root when it is not null.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(uint64_t handle, AdapterEntry **adapter,
                                                            PhyPortEntry **port, ProtocolEntry **protocol,
                                                            bool adapterMode, AdapterEntryList **root = nullptr);

// Whether a value names a physical port, an adapter, a valid target of the
// port now, by the resolver's rule; nothing is handed out. 0 when it does,
// else the resolver's answer (139 for a target the port does not see).
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckPhyPortHandle(uint64_t portHandle);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckAdapterHandle(uint64_t adapterHandle);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckTargetHandle(uint64_t portHandle, uint32_t targetHandle);
// Whether two port handle values name one port now, by the resolver's rule:
// a listing's value and a client's may differ and name one port. Equal
// values count as one whatever they name.
bool KRBN_FC_PRVDR_SamePort(uint64_t portHandle, uint64_t otherHandle);

void KRBN_FC_PRVDR_PrintAdapterEntry(const AdapterEntry *adapter);
void KRBN_FC_PRVDR_PrintPortEntry(const PhyPortEntry *port);
void KRBN_FC_PRVDR_PrintProtocolEntry(const ProtocolEntry *protocol);
void KRBN_FC_PRVDR_PrintFCProtocolEntry(const ProtocolEntry *protocol);

// ---------------------------------------------------------------------------
// Adapter list.

typedef struct TSSR_ZELTA_ADAPTER {
    uint64_t AdapterHandle;
    char SerialNumber[32];
    char Manufacturer[80];
    char AdapterModel[32];
    uint32_t AdapterType;
    uint16_t PCIBusID;
    char ChipRevision[16];
    uint16_t SubSystemID;
    uint16_t VendorID;
    uint16_t DeviceID;
    uint16_t SubVendorID;
    uint32_t PhysicalPortCount;
    char SpareVersion[32];
    char FCodeVersion[32];
    char FlashBIOSVersion[32];
    char EFIVersion[32];
    char FlashFirmwareVersion[32];
    char ActiveFirmwareVersion[32];
    char FlashMultiBootVersion[32];
    char MPIFirmwareVersion[32];
    char PEPFirmwareVersion[32];
    char PreLoadFirmwareVersion[32];
    uint32_t ChipRevisionNumber;
    char DriverVersion[128];
    char HBADescription[128];
    char MPISoftROMVersion[32];
    char PEPSoftROMVersion[32];
    char PEPBrdCfgVersion[32];
    char FCBrdCfgVersion[32];
    char CrbinitVersion[32];
    char PegtuneVersion[32];
    char PCIeSerdesVersion[32];
    char FlashImageVersion[32];
    char FamilyFirmwareVersion[32];
    char DeviceKZPID[16];
    char FirmwareUpdateLockdown[128];
    struct TSSR_ZELTA_ADAPTER *pNext;
} TSSR_ZELTA_ADAPTER;

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterList(uint32_t hostHandle, TSSR_ZELTA_ADAPTER **list, uint32_t *count);
void KRBN_FC_PRVDR_FreeAdapterList(TSSR_ZELTA_ADAPTER *list);
void KRBN_FC_PRVDR_GetComponentVersions(uint32_t hostHandle, ZeltaDevice *device, uint32_t chipKind,
                                        TSSR_ZELTA_ADAPTER *node);
void KRBN_FC_PRVDR_GetMBIVersions(uint32_t hostHandle, ZeltaDevice *device, uint32_t chipKind,
                                  TSSR_ZELTA_ADAPTER *node);
// VPD display lines: the caller frees each line and then the array.
char **KRBN_FC_PRVDR_GetVpdInfo(const uint8_t *vpd, int32_t length, uint32_t *count);
char *KRBN_FC_PRVDR_ParseVpdField(const uint8_t *field, const uint8_t *data, int32_t length);

// ---------------------------------------------------------------------------
// Port list.

typedef struct TSSR_ZELTA_PHYPORT {
    uint64_t PhyPortHandle;
    uint64_t VirtualPortHandle;
    uint32_t PhyPortNumber;
    uint32_t DeviceHandle;
    uint32_t HBAPortNumber;
    uint32_t PCIBusNumber;
    uint32_t PCIDeviceNumber;
    uint32_t PCIFunctionNumber;
    uint8_t PortID[3];
    uint32_t SubSystemID;
    uint32_t DeviceNumber;
    uint32_t PortType;
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint8_t PortStatusCode;
    char ActualDataRate[64];
    uint32_t PCIDeviceID;
    uint32_t VendorID;
    uint32_t SubsystemDeviceID;
    uint32_t SubsystemVendorID;
    char HBATemperature[16];
    char SupportedSpeed[64];
    uint8_t PrincipalFabricWWN[8];
    uint8_t AdjacentFabricWWN[8];
    uint8_t ConnectionMode;
    char PCIeMaxBusWidth[32];
    char PCIeNegotiatedWidth[32];
    char PCIeMaxBusSpeed[32];
    char PCIeNegotiatedSpeed[32];
    char HBADescription[128];
    uint8_t IsVirtual;
    char FwPreloadTablesVersion[128];
    uint8_t IsBootFromSAN;
    char FECSupport[16];
    char BBCRSupport[16];
    char BBCRConfiguredSCN[16];
    uint8_t PortPropertyBlock[18];
    char HBAStatus[128];
    char SerialNumber[32];
    char DriverVersion[32];
    char BIOSVersion[32];
    char RunningFirmwareVersion[32];
    char RunningMPIFirmwareVersion[32];
    char RunningPEPFirmwareVersion[32];
    char FlashBIOSVersion[32];
    char FCodeVersion[32];
    char EFIVersion[32];
    char FlashFirmwareVersion[32];
    char MPIFirmwareVersion[32];
    char PEPFirmwareVersion[32];
    char ChipModelName[256];
    char ChipRevision[16];
    char ConfigLockdown[64];
    char FirmwareUpdateLockdown[64];
    char MPILockdown[64];
    TSSR_ZELTA_PLWT_TEXTS Congestion;
    char HostNQN[256];
    char HostID[64];
    char VirtualLane[64];
    char ValidFWImage[5][32];
    struct TSSR_ZELTA_PHYPORT *pNext;
} TSSR_ZELTA_PHYPORT;

// One physical port handle of KRBN_FC_PRVDR_GetPhyPorts.
typedef struct TSSR_ZELTA_PHYPORT_HANDLE {
    uint64_t Reserved;
    uint64_t PhyPortHandle;
    struct TSSR_ZELTA_PHYPORT_HANDLE *pNext;
} TSSR_ZELTA_PHYPORT_HANDLE;

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortList(uint32_t hostHandle, TSSR_ZELTA_PHYPORT **list, uint32_t *count,
                                               uint8_t virtualPorts);
void KRBN_FC_PRVDR_FreePortList(TSSR_ZELTA_PHYPORT *list);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortListMinimal(uint32_t hostHandle, TSSR_ZELTA_PHYPORT **list,
                                                      uint32_t *count, uint8_t virtualPorts);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPhyPorts(uint32_t hostHandle, TSSR_ZELTA_PHYPORT_HANDLE **list);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdatePhyPortList(const ZeltaDevice *device, TSSR_ZELTA_PHYPORT_HANDLE **list);
void KRBN_FC_PRVDR_FreePhyPortsList(TSSR_ZELTA_PHYPORT_HANDLE *list);

// ---------------------------------------------------------------------------
// Target, LUN and port-statistics lists.

typedef struct TSSR_ZELTA_TARGET {
    uint32_t TargetHandle;
    uint64_t PortHandle;
    uint8_t NodeWWN[8];
    uint8_t PortWWN[8];
    uint8_t PortID[3];
    uint16_t Path;
    uint16_t TargetID;
    uint8_t TargetBytes[3];
    uint16_t TargetWord;
    uint8_t InquiryHead[8];
    char TargetVendorID[8];
    char TargetProductID[16];
    char TargetRevision[8];
    uint8_t StateByte;
    uint8_t StateByte2;
    uint16_t RoleFlags;
    uint32_t TargetFlags;
    uint32_t TargetFlagsWord;
    uint16_t DeviceID;
    uint16_t TargetBaseLunNumber;
    uint32_t BaseLunWord;
    uint32_t TargetType;
    uint32_t TargetTypeWord;
    char SerialNumber[65];
    uint8_t TargetPropertyBlock[18];
    char RemoteType[32];
    char RekeyCount[32];
    char SessionState[32];
    char SecureMode[32];
    char Status[32];
    char LinkStatus[32];
    char CongestionCurrentState[32];
    char VirtualLane[64];
    char StorageNQN[256];
    char StorageControllerID[64];
    char IOThrottling[32];
    struct TSSR_ZELTA_TARGET *pNext;
} TSSR_ZELTA_TARGET;

typedef struct TSSR_ZELTA_TARGET_LUN {
    uint32_t LunHandle;
    uint32_t TargetHandle;
    uint64_t PortHandle;
    char LunID[16];
    char NSID[16];
    uint8_t LunBytes[4];
    char LunVendorID[8];
    char LunProductID[16];
    char LunRevision[8];
    uint8_t LunPathByte;
    char WWULN[254];
    uint64_t BlockCount;
    uint32_t BlockSize;
    uint32_t BlockSizeWord;
    char LunOSSDeviceName[256];
    uint32_t DeviceNameWords[3];
    char Size[16];
    char DeviceType[256];
    struct TSSR_ZELTA_TARGET_LUN *pNext;
} TSSR_ZELTA_TARGET_LUN;

typedef struct TSSR_ZELTA_PORTSTAT {
    uint64_t PhyPortHandle;
    uint32_t ControllerErrorCount;
    uint32_t DeviceErrorCount;
    uint32_t IOCount;
    uint32_t MegabyteCount;
    uint32_t LipResetCount;
    uint32_t InterruptCount;
    uint32_t LinkFailureCount;
    uint32_t LossOfSyncCount;
    uint32_t LossOfSignalCount;
    uint32_t PrimitiveSeqProtocolErrorCount;
    uint32_t InvalidTransmissionWordCount;
    uint32_t InvalidCRCCount;
    struct TSSR_ZELTA_PORTSTAT *pNext;
} TSSR_ZELTA_PORTSTAT;

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetList(uint32_t hostHandle, TSSR_ZELTA_TARGET **list, uint32_t *count);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetLUNList(uint32_t hostHandle, TSSR_ZELTA_TARGET_LUN **list,
                                                    uint32_t *count);
// The counters of the physical ports, each under the handle it has when
// read; 114 with the list of the others when a port went while the listing
// waited out the statistics rate.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortStatList(uint32_t hostHandle, TSSR_ZELTA_PORTSTAT **list, uint32_t *count);
void KRBN_FC_PRVDR_FreeTargetList(TSSR_ZELTA_TARGET *list);
void KRBN_FC_PRVDR_FreeTargetLUNList(TSSR_ZELTA_TARGET_LUN *list);
void KRBN_FC_PRVDR_FreePortStatList(TSSR_ZELTA_PORTSTAT *list);

// ---------------------------------------------------------------------------
// Handle checks and identity lists.

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterListOnHost(uint32_t hostHandle, TSSR_ZELTA_ADAPTER **list,
                                                        uint32_t *count);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortListOnAdapter(uint32_t hostHandle, uint64_t adapterHandle,
                                                        TSSR_ZELTA_PHYPORT **list, uint32_t *count);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetListOnPort(uint32_t hostHandle, uint64_t portHandle,
                                                       TSSR_ZELTA_TARGET **list, uint32_t *count);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetLunListToTarget(uint32_t hostHandle, uint64_t portHandle,
                                                            uint32_t targetHandle, TSSR_ZELTA_TARGET_LUN **list,
                                                            uint32_t *lunCount, uint32_t *namespaceCount);
uint32_t KRBN_FC_PRVDR_ValidateLunOnTarget(uint32_t hostHandle, uint64_t portHandle, uint32_t targetHandle,
                                           uint32_t lun);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidatetargetOnPort(uint32_t hostHandle, uint64_t portHandle,
                                                        const uint8_t *wwpn);

// ---------------------------------------------------------------------------
// Port state and speed texts by port handle.

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortStatus(uint32_t hostHandle, uint64_t portHandle, char *text, size_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSupportedSpeedFromPortHandle(uint32_t hostHandle, uint64_t portHandle,
                                                                   uint32_t *maxSpeed);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortWWPN(uint32_t hostHandle, uint64_t portHandle, char *text, uint16_t size);

// ---------------------------------------------------------------------------
// HBA parameters and boot settings of a port. A field holding 0xFFFFFFFF is
// a setting the port's adapter does not offer.

#define KRBN_FC_PRVDR_NOT_OFFERED 0xFFFFFFFFu

typedef struct TSSR_FC_PORT_HBA_PARAM {
    uint64_t PhyPortHandle;
    uint32_t DataRate;
    uint32_t ConnectionOptions;
    uint32_t EnableFibreChannelTapeSupport;
    uint32_t MaxLunsPerTarget;
    uint32_t EnableHardLoopId;
    uint32_t HardLoopId;
    uint32_t FrameSize;
    uint32_t EnableLipReset;
    uint32_t EnableLipFullLogin;
    uint32_t EnableTargetReset;
    uint32_t EnableExtendedLogging;
    uint32_t LoopResetDelay;
    uint32_t LoginRetryCount;
    uint32_t PortDownRetryCount;
    uint32_t ExecutionThrottle;
    uint32_t LinkDownError;
    uint32_t FastErrorReporting;
    uint32_t OperationMode;
    uint32_t InterruptDelayTimer;
    uint32_t LinkDownTimeout;
    uint32_t EnableFibreChannelConfirm;
    uint32_t HbaBind;
    uint32_t Enable64BitsAddressing;
    uint32_t EnableFastCommandPosting;
    uint32_t RIOMode;
    uint32_t DisableBIOS;
    uint32_t EnableSelectableBoot;
    uint8_t BootPortName[8];
    uint16_t BootLunNumber;
    uint32_t EnableSelectiveLogin;
    uint32_t EnableAltBootDevice;
    uint32_t EnableBootOrderList;
    uint32_t EnableSelectiveLUN;
    uint32_t ForceWorldLogin;
    uint32_t RecvOutOfOrderDataBit;
    uint32_t SubSystemVendorID0;
    uint32_t SubSystemDeviceID0;
    uint32_t SubSystemVendorID1;
    uint32_t SubSystemDeviceID1;
    uint8_t Alt1BootPortName[8];
    uint16_t BootLunNumber1;
    uint8_t Alt2BootPortName[8];
    uint16_t BootLunNumber2;
    uint8_t Alt3BootPortName[8];
    uint16_t BootLunNumber3;
    uint32_t DescendingLoopIDSearch;
    uint32_t EnableLRBit;
    uint32_t EnableFabricAssignWWN;
    uint32_t EnableFabricAssignBootLun;
    uint32_t EnableDport;
    uint32_t EnableDistanceSupport;
    uint32_t MinSpeed;
    uint32_t PreferFCP;
    uint32_t DisableSCM; // read: 1 SCM enabled; handed to the change: 1 disables
    uint8_t NVMeEnable;
    uint8_t Alt4BootPortName[8];
    uint16_t BootLunNumber4;
    uint8_t Alt5BootPortName[8];
    uint16_t BootLunNumber5;
    uint8_t Alt6BootPortName[8];
    uint16_t BootLunNumber6;
    uint8_t Alt7BootPortName[8];
    uint16_t BootLunNumber7;
    uint8_t IsBIOS;
    uint8_t IsUEFI;
    uint32_t EnableVirtualLane;
    // Status of reading this port's block; the record holds nothing
    // usable when it is not 0.
    uint32_t ReadStatus;
    struct TSSR_FC_PORT_HBA_PARAM *pNext;
} TSSR_FC_PORT_HBA_PARAM;

typedef struct TSSR_FC_PORT_HBA_PARAM_TEXT {
    char DataRate[32];
    char ConnectionOptions[64];
    char EnableFibreChannelTapeSupport[32];
    char MaxLunsPerTarget[32];
    char EnableHardLoopId[32];
    char HardLoopId[32];
    char FrameSize[32];
    char LIPFullLogin[32];
    char TargetReset[32];
    char EnableExtendedLogging[32];
    char LoopResetDelay[64];
    char LoginRetryCount[32];
    char PortDownRetryCount[32];
    char ExecutionThrottle[32];
    char OperationMode[128];
    char InterruptDelayTimer[32];
    char LinkDownTimeout[64];
    char OutOfOrderFrameAssembly[32];
    char FabricAssignWWN[32];
    char LRExtendedCredits[32];
    char PreferFCPSupport[128];
    char PLWTSupport[32];
    char HostAdapterBIOS[32];
    char VirtualLane[32];
} TSSR_FC_PORT_HBA_PARAM_TEXT;
static_assert(sizeof(TSSR_FC_PORT_HBA_PARAM_TEXT) == 33 * 32, "TSSR_FC_PORT_HBA_PARAM_TEXT");

// Boot entry n of a record: 0 the primary, 1 to 7 the alternates.
struct PrvdrBootEntryRef {
    uint8_t *name;
    uint16_t *lun;
};
PrvdrBootEntryRef PrvdrBootEntry(TSSR_FC_PORT_HBA_PARAM *record, unsigned n);

// Boot kinds of the boot-settings reads and changes.
enum : uint8_t { KRBN_FC_PRVDR_BOOT_BIOS = 1, KRBN_FC_PRVDR_BOOT_UEFI = 2, KRBN_FC_PRVDR_BOOT_NVME = 4 };

// kind non-zero: HBA parameters; 0: boot settings of bootKind. Each record
// carries the status of its own read.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortHBAParameter(uint32_t hostHandle, TSSR_FC_PORT_HBA_PARAM **list,
                                                       uint32_t *count, uint32_t kind, uint8_t bootKind);
void KRBN_FC_PRVDR_FreePortHBAParameter(TSSR_FC_PORT_HBA_PARAM *list);
void KRBN_FC_PRVDR_ValidateHBAParameters(const ZeltaDevice *device, TSSR_FC_PORT_HBA_PARAM *record,
                                         HbaParamsInfo block);
void KRBN_FC_PRVDR_TranslatePortParamsToStrings(const TSSR_FC_PORT_HBA_PARAM *record,
                                                TSSR_FC_PORT_HBA_PARAM_TEXT *text);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetPortHBAParameter(uint32_t hostHandle, const TSSR_FC_PORT_HBA_PARAM *record,
                                                       uint32_t kind, char *message, uint32_t size,
                                                       uint8_t bootKind);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateLinkSpeedToAllTargets(uint32_t hostHandle, uint64_t portHandle,
                                                               uint16_t speed, char *message, uint32_t size);

// The library's boot-from-SAN mode is process-wide: a boot request holds
// this (recursive) lock from selecting the mode until the read or write
// that depends on it is done. Take it before any other provider lock.
class KrbnFcBootModeGuard {
public:
    KrbnFcBootModeGuard();
    ~KrbnFcBootModeGuard();
    KrbnFcBootModeGuard(const KrbnFcBootModeGuard &) = delete;
    KrbnFcBootModeGuard &operator=(const KrbnFcBootModeGuard &) = delete;
};

// ---------------------------------------------------------------------------
// Files named in requests: an absolute path without "." or ".."
// components, control characters or backslashes (else 500), its directory
// existing (501; 2 for a directory part of 512 characters or more), not
// ending in '/' (502). The check's present flag tells what stands at the
// name: nothing, a regular file, or something else (a link, a directory).
// A save refuses anything at the name; only a regular file can be read.
enum : uint8_t { KRBN_FC_PRVDR_FILE_ABSENT = 0, KRBN_FC_PRVDR_FILE_REGULAR = 1, KRBN_FC_PRVDR_FILE_OTHER = 2 };

// A new file of mode 0600 for writing, never through a link; -1 when it
// cannot be made (a file in the way included).
int KRBN_FC_PRVDR_CreateRequestFile(const char *path);
// The regular file at the path for reading, never through a link; -1 when
// there is none.
int KRBN_FC_PRVDR_OpenRequestFile(const char *path);

// The parameter file and the BIOS and UEFI boot configuration files.
bool KRBN_FC_PRVDR_SaveFCPortHBAParams(const char *path, const TSSR_FC_PORT_HBA_PARAM *record, uint32_t hostHandle,
                                       char *message, uint32_t size);
bool KRBN_FC_PRVDR_SetFCPortHBAParams(const char *path, TSSR_FC_PORT_HBA_PARAM *record, uint32_t hostHandle,
                                      char *message, uint32_t size);
bool KRBN_FC_PRVDR_SaveFCPortBootParams(const char *path, const TSSR_FC_PORT_HBA_PARAM *record, uint32_t hostHandle,
                                        char *message, uint32_t size);
bool KRBN_FC_PRVDR_SetFCPortBootParams(const char *path, TSSR_FC_PORT_HBA_PARAM *record, uint32_t hostHandle,
                                       char *message, uint32_t size);
bool KRBN_FC_PRVDR_SaveFCPortUEFIBootParams(const char *path, const TSSR_FC_PORT_HBA_PARAM *record,
                                            uint32_t hostHandle, char *message, uint32_t size);
bool KRBN_FC_PRVDR_SetFCPortUEFIBootParams(const char *path, TSSR_FC_PORT_HBA_PARAM *record, uint32_t hostHandle,
                                           char *message, uint32_t size);

// ---------------------------------------------------------------------------
// NVMe boot configuration of a port.

typedef struct NvmeBfsConfig {
    uint32_t HostHandle;
    uint64_t PhyPortHandle;
    uint32_t DisableBIOS;
    uint32_t EnableSelectiveLogin;
    uint32_t EnableSelectiveLUN;
    uint32_t ForceWorldLogin;
    uint32_t EnableFabricAssignBootLun;
    uint8_t NVMeEnable;
    FcNVMeBootParams bootParams;
} NvmeBfsConfig;
static_assert(sizeof(NvmeBfsConfig) == 2600, "NvmeBfsConfig");
static_assert(offsetof(NvmeBfsConfig, NVMeEnable) == 36 && offsetof(NvmeBfsConfig, bootParams) == 40,
              "NvmeBfsConfig");

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortNVMeBFS(uint32_t hostHandle, uint64_t portHandle, NvmeBfsConfig *record,
                                                  char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveFCPortNVMeBootParams(uint32_t hostHandle, uint64_t portHandle,
                                                            const char *path, char *message, uint32_t size);
bool KRBN_FC_PRVDR_SaveFCNVMeBootParamsToFile(uint64_t portHandle, const HbaParamsInfo *settings,
                                              const FcNVMeBootParams *block, const char *path, char *message,
                                              uint32_t size);
bool KRBN_FC_PRVDR_SetFCPortNVMEBootParamsFromFile(uint32_t hostHandle, uint64_t portHandle, const char *path,
                                                   NvmeBfsConfig *record, char *message, uint32_t size);
// The storage entries of the record against the port's targets, nothing
// written: 0, or 2 with the refusal (the set runs it before any write).
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckNVMeBootEntries(uint32_t hostHandle, uint64_t portHandle,
                                                        const NvmeBfsConfig *record, char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetPortNVMeParamters(uint32_t hostHandle, uint64_t portHandle,
                                                        const NvmeBfsConfig *record, char *message, uint32_t size);

// NVRAM image of a port to and from a file; the library makes and reads
// the file, the path is checked here.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_PortConfigNVRAMToFile(uint32_t hostHandle, uint64_t portHandle, const char *path);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_PortUpdateNVRAMFromFile(uint32_t hostHandle, uint64_t portHandle,
                                                           const char *path);

// ---------------------------------------------------------------------------
// Adapter flash, configuration regions and firmware dumps. Each takes the
// AdapterHandle (114 when no adapter has it; 0 with nothing done for an
// adapter without protocol entry) and a path of the request-file rules
// (500, 501, 502 or 2 for a path they refuse). The library makes the saved
// files itself (new files only); the updates read only a regular file (3
// for anything else). The updates hold the tree lock exclusively: the
// library rewrites the records the listings read.

// The flash image update; flags are only logged. 201 after a successful
// update of an adapter that runs the new image only after a reboot.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateFlashFromFile(uint32_t hostHandle, uint64_t adapterHandle, const char *path,
                                                       uint32_t flags);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveAdapterConfigSerdesRegionToFile(uint32_t hostHandle, uint64_t adapterHandle,
                                                                       const char *path);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveAdapterConfigFirmwareTableToFile(uint32_t hostHandle, uint64_t adapterHandle,
                                                                        const char *path);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveAdapterConfigMpiCfgToDatFile(uint32_t hostHandle, uint64_t adapterHandle,
                                                                    const char *path);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateAdapterSpecificFlashRegionFromFile(uint32_t hostHandle,
                                                                            uint64_t adapterHandle, const char *path);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateAdapterConfigFirmwareTableFromFile(uint32_t hostHandle,
                                                                            uint64_t adapterHandle, const char *path);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateAdapterMpiCfgFromDatFile(uint32_t hostHandle, uint64_t adapterHandle,
                                                                  const char *path);

// The 48-byte flash memo block (block untouched on a failed resolution).
// Version bytes 20-22 left zero by the library are read from the adapter's
// multi-boot version text; a text with a version in it answers 0.
#define KRBN_FC_PRVDR_FLASH_MEMO_BLOCK_SIZE 48
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterFlashMemoBlock(uint32_t hostHandle, uint64_t adapterHandle,
                                                           uint8_t *block);
// The name of a four-character flash tool id ("Unknown" for any other
// text) into name; the second argument is not used.
void KRBN_FC_PRVDR_Mapp_FlashToolId(const char *id, uint32_t unused, char *name, size_t size);

// One result per physical port of a dump, in port order.
typedef struct FirmwareDumpPortResult {
    uint64_t PhyPortHandle;
    KRBN_FC_PRVDR_STATUS Status;
    struct FirmwareDumpPortResult *pNext;
} FirmwareDumpPortResult;

// Every physical port's firmware dump into one new file (created before
// the first dump is taken; 101 when it cannot be made), a result per
// port. 106 when a dump is written short, 40 when a result cannot be
// allocated; the results gathered so far are handed back either way.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveFirmwareDumpToFile(uint32_t hostHandle, uint64_t adapterHandle,
                                                          const char *path, FirmwareDumpPortResult **list,
                                                          uint16_t *count);
// The same with the MPI dump, which the library does not keep (36 per
// port): the file is made only once a dump holds bytes.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SaveMPIFirmwareDumpToFile(uint32_t hostHandle, uint64_t adapterHandle,
                                                             const char *path, FirmwareDumpPortResult **list,
                                                             uint16_t *count);
void KRBN_FC_PRVDR_FreeFirmwareDumpResultList(FirmwareDumpPortResult *list);

// The adapter personality, 0 FC and 1 CNA. Outside the converged family
// the read answers FC and the change 121; a change the adapter does not
// let the user make answers 121, a virtual port 29.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPersonalityType(uint32_t hostHandle, uint64_t adapterHandle,
                                                     uint8_t *personality);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetPersonalityType(uint32_t hostHandle, uint64_t adapterHandle,
                                                     uint8_t personality);
// Virtual ports of a physical port (named by the low half of its handle).

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetNoOfAvailableVPorts(uint32_t hostHandle, uint32_t portHandle, uint32_t *count);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CreateVPort(uint32_t hostHandle, uint32_t portHandle, uint32_t count);
// 127 unless the virtual port of that WWPN text belongs to the port.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DeleteVPort(uint32_t hostHandle, uint32_t portHandle, const char *wwpn);
// 0 when the virtual port sits under the physical port in the tree, the
// WWPN check's status for a text that is no WWPN, else 0xFFFFFFFF.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_FindVirtualPortOnGivenPhysicalPort(const ZeltaDevice *physical, const char *wwpn,
                                                                     const AdapterEntryList *tree);

// ---------------------------------------------------------------------------
// EDIF security configuration: the IPsec service's auth-els file, read into
// a list of its items and written back whole. Every operation reports its
// refusals through the message buffer; the shared secret appears in no log
// line and no message.

typedef struct KRBN_FC_PRVDR_EDIF_ENTRY {
    char *Name;           // the word, brace or comment line of the item
    int16_t Level;        // 1 auth-els, 2 disabled_remotes, 3 remote groups, 4 rekey_config,
                          // 5 rekey groups, 6 shared_secret_config, 7 shared-secret groups
    int16_t RemoteNumber; // the number of a "remote_" name
    uint16_t Kind;        // 1 header or brace, 2 integer value, 4 text value, 5 comment
    int16_t Index;        // position in the list after every read and before every write
    int32_t IntValue;
    char *TextValue;
    uint8_t DisabledMode; // 1 when the member's line is commented out
    struct KRBN_FC_PRVDR_EDIF_ENTRY *pNext;
} KRBN_FC_PRVDR_EDIF_ENTRY;

// Entry points; the host handle is only logged.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetEdifConfigFromFile(uint32_t hostHandle, KRBN_FC_PRVDR_EDIF_ENTRY **config,
                                                        char *message, uint32_t size);
// Selector 1 auth-els load ("yes" or "no"), 2 the shared secret.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetConfigString(uint32_t hostHandle, uint8_t selector, const char *value,
                                                  char *message, uint32_t size);
// Selector 0 key_size, 1 rekey_time, 2 reauth_time, 3 reauth_retry_time.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetRekeyConfigValue(uint32_t hostHandle, uint8_t selector, uint32_t value,
                                                      char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_AddRemotePortConfig(uint32_t hostHandle, const char *wwpn, char *message,
                                                      uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetRemotePortConfig(uint32_t hostHandle, uint8_t index, const char *wwpn,
                                                      char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DeleteRemotePortConfig(uint32_t hostHandle, uint8_t index, char *message,
                                                         uint32_t size);

// Setters behind the entry points.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Set_AutELS(const char *value, char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Set_SharedSecretKey(const char *secret, char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Set_ReyKey(uint8_t selector, uint32_t value, char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Add_RemoteConfig(const char *wwpn, char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Update_RemoteConfig(uint8_t index, const char *wwpn, char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_Delete_RemoteConfig(uint8_t index, char *message, uint32_t size);

// The reader and writer of the file and the list routines. The caller
// frees a list with KRBN_FC_PRVDR_EDifConfigDestroyList.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_TokenizeEdifConfigFile(KRBN_FC_PRVDR_EDIF_ENTRY **list, char *message,
                                                         uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ReadEdifConfigFile(KRBN_FC_PRVDR_EDIF_ENTRY **list, char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_EDifConfigWriteToFile(KRBN_FC_PRVDR_EDIF_ENTRY *list, char *message,
                                                        uint32_t size);
void KRBN_FC_PRVDR_EDifConfigDestroyList(KRBN_FC_PRVDR_EDIF_ENTRY **list);
// The member of a group (both at the given level); its position to index.
KRBN_FC_PRVDR_EDIF_ENTRY *KRBN_FC_PRVDR_ConfigSearchGroupEntry(KRBN_FC_PRVDR_EDIF_ENTRY *list, const char *group,
                                                              const char *member, uint16_t level, uint16_t *index);
// 1 when an active text value of that level is the text (in any case).
uint32_t KRBN_FC_PRVDR_ConfigFindDuplicateStringValue(const KRBN_FC_PRVDR_EDIF_ENTRY *list, const char *text,
                                                      uint16_t level);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_EDifConfigSetInteger(KRBN_FC_PRVDR_EDIF_ENTRY *list, const char *name,
                                                       int32_t value, uint16_t level, uint16_t index, uint8_t mode);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_EDifConfigSetString(KRBN_FC_PRVDR_EDIF_ENTRY *list, const char *name,
                                                      const char *text, uint16_t level, uint16_t index, uint8_t mode);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_AddEDifCfgRemotePort(const char *wwpn, char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_AddEDifCfgSharedSecretGroup(const char *secret, char *message, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DeleteEDifCfgRemotePort(const char *group, char *message, uint32_t size);

// ---------------------------------------------------------------------------
// Port features. Every port handle is the whole 64-bit PhyPortHandle; 114
// when no port has it, 121 for an adapter without the feature.

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_PortGetQoS(uint32_t hostHandle, uint64_t portHandle, SDQosTable *table);
// The firmware trace into a new file (0600, never through a link): the
// path check's status, 2 when something stands at the path, 38 when the
// port keeps no trace, 101 when the file cannot be made, 3 when it cannot
// be written whole (it is removed then).
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_PortGetTraceBuffer(uint32_t hostHandle, uint64_t portHandle, const char *path);
// The converged adapter's statistics of the port, in a table the caller
// releases with ZELTA_FreeMem.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetDCEStatistics(uint32_t hostHandle, uint64_t portHandle,
                                                    ZeltaNamedStatistic **stats, uint32_t *count);
// The port's NVRAM back to its defaults.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_RestoreDefaultNvram(uint32_t hostHandle, uint64_t portHandle);
// Chip kinds 24, 25 and 27: "FECCorrErr" and "FECUncorrErr" in an array the
// caller releases with ZELTA_FreeMem.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetFWPrivateStats(uint32_t hostHandle, uint64_t portHandle,
                                                     ZeltaNamedStatistic **stats, uint32_t *count);
// Beacon state 1 on, 2 off (0 any other state read); 29 for a virtual port.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterBeaconStatus(uint32_t hostHandle, uint64_t portHandle, uint32_t *state);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateAdapterBeaconStatus(uint32_t hostHandle, uint64_t portHandle,
                                                           uint32_t state);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterAsicBoardTemperature(uint32_t hostHandle, uint64_t portHandle,
                                                                 uint16_t *record);
// FEC option: 0 off, 1 on, 2 when the library could not read it.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetFECSupportInfo(uint32_t hostHandle, uint64_t portHandle, uint32_t *option);
// 131 at a speed whose FEC the standard fixes.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetFECSupportInfo(uint32_t hostHandle, uint64_t portHandle, uint32_t option);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ResetFECCounters(uint32_t hostHandle, uint64_t portHandle);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetBBCSupportInfoEx(uint32_t hostHandle, uint64_t portHandle, uint8_t *option,
                                                      uint8_t *configured, uint8_t *state, uint8_t *negotiated,
                                                      char *reason, uint32_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetBBCSupportInfo(uint32_t hostHandle, uint64_t portHandle, uint8_t option,
                                                    uint8_t value);
// The port's D-Port setting (0 or 1) into setting on status 0; 0xFFFFFFFF
// when the library cannot read it (setting untouched on every failure).
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckAdapterDPortOption(uint32_t hostHandle, uint64_t portHandle,
                                                          uint32_t *setting);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ConfigureAdapterDPortSettings(uint32_t hostHandle, uint64_t portHandle,
                                                               uint8_t value, uint8_t allPorts);
// The text of a link speed code ("Unknown" for a code without one).
void KRBN_FC_PRVDR_GetLinkSpeedString(uint32_t code, char *text, size_t size);
// Link speed toward the port's target of that handle: 139 when the port
// sees no such target, 40 when the working copy cannot be allocated.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetLinkSpeed(uint32_t hostHandle, uint64_t portHandle, uint32_t targetHandle,
                                                      char *speedText, size_t speedSize, char *message,
                                                      size_t messageSize);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateTargetLinkSpeed(uint32_t hostHandle, uint64_t portHandle,
                                                         uint32_t targetHandle, uint16_t speed, char *message,
                                                         size_t size);

// ---------------------------------------------------------------------------
// Diagnostics of one port. Every port handle is the whole 64-bit
// PhyPortHandle (114 when no port has it). The texts about the tested port
// are "%02x:..:%02x" names and the "%02x:%02x:%02x" port id.

// One entry of a link status test, copied from the library's entry.
typedef struct TSSR_ZELTA_LINKSTATUS {
    uint64_t phyPortHandle;
    int32_t iLinkStatus;
    char acLinkStatusMessage[64];
    int32_t iLoopID;
    uint8_t acPortID[3];
    uint8_t acNodeWWN[8];
    uint8_t acPortWWN[8];
    char acDevType[16];
    uint32_t lControllerErrorCount;
    uint32_t lDeviceErrorCount;
    uint32_t lIOCount;
    uint32_t lMegabyteCount;
    uint32_t lLipResetCount;
    uint32_t lInterruptCount;
    uint32_t lLinkFailureCount;
    uint32_t lLossOfSyncCount;
    uint32_t lLossOfSignalCount;
    uint32_t lPrimitiveSeqProtocolErrorCount;
    uint32_t lInvalidTranmissionWordCount;
    uint32_t lInvalidCRCCount;
    struct {
        int32_t iStatus;
        char acStatus[256];
        char acReserved[64];
    } status;
    struct TSSR_ZELTA_LINKSTATUS *pNext;
} TSSR_ZELTA_LINKSTATUS;

// Read/write buffer results: the library's entries, copied whole and
// chained through their own next pointer.
typedef RWBufferTestResult TSSR_ZELTA_RWBUFFER;

// The library's default test settings and the status of reading them.
typedef struct TSSR_ZELTA_DIAG_DEFAULTS {
    DiagParam Params;
    KRBN_FC_PRVDR_STATUS Status;
} TSSR_ZELTA_DIAG_DEFAULTS;

// The measurement texts of a second-generation D-Port test.
typedef struct TSSR_ZELTA_DPORT_DETAILS {
    char TxPower[32];
    char RxPower[32];
    char RoundTripLinkLatency[32];
    char CableLinkDistance[32];
    char AllowablePowerLoss[32];
    char EgressPower[128];
    char IngressPower[128];
} TSSR_ZELTA_DPORT_DETAILS;

// Checks and adjusts a test's settings for the port's adapter: 0, 2 or 113
// with the refusal in message, 0xFFFFFFFF when the frame size cannot be read.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidateInputDiagnosticParameters(const ZeltaDevice *device, DiagParam *params,
                                                                    uint8_t skip, char *message, size_t size);
LoopbackTestResult KRBN_FC_PRVDR_DiagnosticsLoopBackTest(uint32_t hostHandle, uint64_t portHandle,
                                                         const DiagParam *params);
TSSR_ZELTA_DIAG_DEFAULTS KRBN_FC_PRVDR_ResetToDefault(uint32_t hostHandle, uint64_t portHandle, char *wwpn,
                                                      uint16_t size, uint32_t testKind);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsAbortTest(uint32_t hostHandle, uint64_t portHandle, char *wwpn,
                                                       uint16_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsFCPingTest(uint32_t hostHandle, uint64_t portHandle,
                                                        const DiagParam *params, const char *target, char *wwpn,
                                                        uint16_t size, uint32_t *elapsedMs, char *message,
                                                        uint32_t messageSize);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsEchoElsTest(uint32_t hostHandle, uint64_t portHandle,
                                                         const char *target, int32_t count, uint32_t stopOnError,
                                                         int16_t addressType, char *wwpn, uint16_t size,
                                                         ElsEchoTestResult *result);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsCTCommandTest(uint32_t hostHandle, uint64_t portHandle,
                                                           const char *target, int32_t count, uint32_t stopOnError,
                                                           uint32_t *elapsedMs, char *message, uint32_t messageSize,
                                                           uint32_t command, char *wwpn, uint16_t size);
// The port's state text into text and its link status entries into list
// (count set); an empty library list leaves list, text and count alone.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_LinkStatus_DiagTest(uint32_t hostHandle, uint64_t portHandle,
                                                      TSSR_ZELTA_LINKSTATUS **list, char *text, size_t size,
                                                      uint32_t *count);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateLinkStatusResultList(const ZeltaDevice *device, TSSR_ZELTA_LINKSTATUS **list,
                                                             const LinkStatusEntry *entries, char *text, size_t size,
                                                             uint32_t *count);
void KRBN_FC_PRVDR_FreeLinkStatusResultList(TSSR_ZELTA_LINKSTATUS *list);
// The link status entries of every Fibre Channel port, in tree order.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetLinkStatus(TSSR_ZELTA_LINKSTATUS **list);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsReadWriteBufferTest(uint32_t hostHandle, uint64_t portHandle,
                                                                 TSSR_ZELTA_RWBUFFER **list, DiagParam *params);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateReadWriteBufferResultList(TSSR_ZELTA_RWBUFFER **list,
                                                                  const RWBufferTestResult *entries);
void KRBN_FC_PRVDR_FreeReadWriteBufferResultList(TSSR_ZELTA_RWBUFFER *list);
// Chip kinds 24 and up; the RDP text is decoded per call. The three port
// texts are written whenever the port resolves.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticsRDPTest(uint32_t hostHandle, uint64_t portHandle, char *wwpn,
                                                     size_t wwpnSize, char *wwnn, size_t wwnnSize, char *portId,
                                                     size_t portIdSize, char *rdp, size_t rdpSize);
// The node name into nodeName (8 bytes); version 1 when the second
// generation of the test ran. The port's identity fields of the record are
// filled after the test or a refusal. A test whose port went after its
// start answers 114 with the overall result KRBN_FC_PRVDR_DPORT_RESULTS_UNREAD.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_DiagnosticDPortTest(uint32_t hostHandle, uint64_t portHandle, uint8_t *nodeName,
                                                      uint8_t *version, DPortTestResult *result);
#define KRBN_FC_PRVDR_DPORT_RESULTS_UNREAD 0xFE
void KRBN_FC_PRVDR_GetDportStatusString(uint8_t code, char *text, size_t size);
void KRBN_FC_PRVDR_GetDportErrorString(uint8_t code, char *text, size_t size);
void KRBN_FC_PRVDR_GetDportResultDetails(uint8_t version, TSSR_ZELTA_DPORT_DETAILS *details, DPortTestResult result);
// 0 when the WWPN is the principal fabric name of the port or a target of it.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidateTargetOrPrincipalWWPN(uint32_t hostHandle, uint64_t portHandle,
                                                                const uint8_t *wwpn);

// ---------------------------------------------------------------------------
// VPD and SFP data.

// The VPD display lines of a port: the caller frees each line, then the array.
typedef struct TSSR_ZELTA_VPD_LIST {
    char **Lines;
    uint32_t Count;
} TSSR_ZELTA_VPD_LIST;

// The transceiver's two pages as the library reads them (serial id first).
typedef struct KRBN_FC_PRVDR_SFP_BLOCK {
    uint8_t Data[512];
} KRBN_FC_PRVDR_SFP_BLOCK;

// The VPD of the adapter's first Fibre Channel port (selector passed on).
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetVpd(uint32_t hostHandle, uint64_t adapterHandle, uint16_t selector,
                                         void *buffer, uint32_t *size);
// Count 0 when the read fails (or its buffer cannot be allocated, status 0).
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetVpdData(uint32_t hostHandle, uint64_t portHandle, TSSR_ZELTA_VPD_LIST *list);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSFPData(uint32_t hostHandle, uint64_t portHandle,
                                             KRBN_FC_PRVDR_SFP_BLOCK *block);
// The DMI table and the transceiver's fields appended to text, cut to its
// size; always 1.
uint32_t DecodeSFPData(char *text, size_t size, KRBN_FC_PRVDR_SFP_BLOCK block);
