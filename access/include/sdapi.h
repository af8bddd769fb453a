// Device-management API of the access library: the SD entry points the
// management library calls directly. Results are SDStatus values.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t SDStatus;

#define SD_OK 0u
#define SD_ERR_INVALID_PARAMETER 0x20000064u
#define SD_ERR_INVALID_HANDLE 0x20000065u
#define SD_ERR_NOT_SUPPORTED 0x20000066u
#define SD_ERR_DEVICE_NOT_FOUND 0x2000006Du
#define SD_ERR_BUFFER_TOO_SMALL 0x20000072u
#define SD_ERR_INVALID_REQUEST 0x20000073u
#define SD_ERR_OUT_OF_MEMORY 0x20000074u
#define SD_ERR_UNKNOWN 0x20000075u

#define SD_VERSION_PACKED 0x01034200u

SDStatus SDGetVersion(void *version);
uint32_t SDGetNumberOfAdapters(void);
SDStatus SDOpenDevice(uint32_t instance, uint32_t *handle);
SDStatus SDCloseDevice(uint32_t handle);
// 0 when the loaded port list holds every port the driver counted;
// SD_ERR_UNKNOWN when nothing is loaded or the driver left a port unread.
SDStatus SDGetDiscoveryStatus(void);
// The common HBA library's last load of this library in this process (its
// HBA_STATUS; 0 when it loaded, or was not loaded since the last call), and
// forgets it.
SDStatus SDTakeSniaLoadStatus(void);

// Caller records of the property, discovery, statistics and NVMe queries.
// Packed; the library writes only the fields it names, so callers pass
// zeroed records.
#pragma pack(push, 1)

typedef struct DeviceChipProperty {
    uint16_t VendorId;
    uint16_t DeviceId;
    uint16_t SubVendorId;
    uint16_t SubSystemId;
    uint16_t PciBus;
    uint16_t PciDevFn;
    uint8_t Reserved1[16];
    uint16_t ChipRevision;
    uint16_t Reserved2;
    uint8_t Reserved3[16];
    uint16_t PciDomain;
    uint16_t PcieLinkCap;
    uint16_t PcieLinkStat;
    uint8_t PortNumber;
    uint8_t Reserved4[25];
} DeviceChipProperty;

typedef struct DeviceDriverProperty {
    char DriverVersion[32];
    uint32_t DriverBusNumber;
    uint16_t DriverWord; // LUNs per target
    uint8_t Reserved1[2];
    uint8_t DriverData1[8];
    uint32_t DriverData2;
    uint32_t DriverAttributes;
    uint8_t DriverData3[16];
    uint8_t Reserved2[32];
} DeviceDriverProperty;

typedef struct DeviceNodeProperty {
    uint8_t WWNN[8];
    char Manufacturer[64];
    uint8_t NodeExtraBytes[16];
    char Model[32];
    char SerialNumber[32];
    char DriverVersion[32];
    char FirmwareVersion[32];
    char OptionRomVersion[32];
    uint16_t VirtualPortId;
    uint16_t PortInterfaceType; // 1 FC port, 3 virtual port, 4 FCoE function
    uint8_t Reserved1[8];
    uint32_t OptionRomFlags;
    uint32_t FlashFirmwareVersion;
    uint32_t EfiVersion;
    uint32_t FCodeVersion;
    uint8_t RunningMpiVersion[4];
    uint8_t RunningPepVersion[4];
    uint32_t FlashMpiVersion;
    uint32_t FlashPepVersion;
    uint8_t Reserved2[96];
} DeviceNodeProperty;

typedef struct DevicePortProperty {
    uint8_t WWPN[8];
    uint8_t PortId[3];
    uint8_t PortType;
    uint8_t PortState;
    uint8_t Topology;
    uint16_t DiscoveredPorts;
    uint16_t DiscoveredTargets;
    char DeviceName[34];
    uint32_t PortSpeed;
    uint16_t LinkState1;
    uint16_t LinkState2;
    uint16_t LinkState3;
    uint16_t LinkState4;
    uint8_t SupportedSpeed;
    uint8_t Reserved1[3];
    uint8_t PrincipalFabricWWPN[8];
    uint8_t AdjacentFabricWWN[8];
    uint16_t ScmCurrentEvents;
    uint16_t ScmLinkIntegrityEventType;
    uint32_t ScmLinkIntegrityThreshold;
    uint16_t ScmDeliveryReason;
    uint16_t ScmCongestionEventType;
    uint32_t ScmCongestionEventPeriod;
    uint8_t ScmCongestionSeverity;
    uint8_t ScmFabricConnection;
    uint8_t ScmCurrentState;
    uint8_t ScmV2Byte;
    uint32_t ScmSecondsSinceLastEvent;
    uint8_t ScmLinkIntegrityEvents;
    uint8_t ScmDeliveryEvents;
    uint8_t ScmV2Flags;
    uint8_t Reserved2[1];
    // State of a converged port's FCoE engine (0x8 state valid, 0x4 golden
    // image running); this library leaves it 0.
    uint16_t FcoeEngineState;
    uint8_t Reserved3[34];
} DevicePortProperty;

typedef struct DeviceStatistics {
    uint8_t Counters[48];
    uint8_t Reserved1[40];
    uint64_t ScmCounter1;
    uint64_t ScmCounter2;
    uint8_t Reserved2[80];
} DeviceStatistics;

typedef struct DiscTargetProperty {
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    uint8_t PortId[3];
    uint8_t Reserved1;
    uint16_t BusNumber;
    uint16_t TargetID;
    uint8_t PortType; // 0 FCP, other NVMe
    uint8_t TargetState;
    uint8_t Reserved2;
    uint8_t TargetType; // 1 FCP, 2 NVMe
    uint16_t LoopID;
    uint16_t ScmCurrentEvents;
    uint16_t ScmLinkIntegrityEventType;
    uint8_t Reserved3[2];
    uint32_t ScmLinkIntegrityThreshold;
    uint16_t ScmDeliveryReason;
    uint16_t ScmCongestionEventType;
    uint32_t ScmCongestionEventPeriod;
    uint8_t ScmCurrentState;
    uint8_t ScmLinkIntegrityEvents;
    uint16_t ScmV2Word;
    uint32_t ScmSecondsSinceLastEvent;
    uint8_t Reserved4[104];
} DiscTargetProperty;

typedef struct NvmeTargetInfo {
    uint16_t VendorId;
    uint16_t SubsystemVendorId;
    char SerialNumber[20];
    char ModelNumber[40];
    char FirmwareRevision[8];
    uint8_t IeeeOui[3];
    uint8_t Reserved1[3];
    uint16_t ControllerNumber;
    uint8_t IdentifyData100[16];
    char SubsystemNqn[256];
    uint8_t Reserved2[672];
} NvmeTargetInfo;

typedef struct NvmeHostInfo {
    uint8_t HostId[16];
    char HostNqn[256];
    uint8_t Reserved[240];
} NvmeHostInfo;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DeviceChipProperty) == 80, "DeviceChipProperty");
static_assert(offsetof(DeviceChipProperty, DeviceId) == 2, "DeviceChipProperty");
static_assert(offsetof(DeviceChipProperty, SubVendorId) == 4, "DeviceChipProperty");
static_assert(offsetof(DeviceChipProperty, ChipRevision) == 28, "DeviceChipProperty");
static_assert(offsetof(DeviceChipProperty, PortNumber) == 54, "DeviceChipProperty");
static_assert(sizeof(DeviceDriverProperty) == 104, "DeviceDriverProperty");
static_assert(offsetof(DeviceDriverProperty, DriverWord) == 36, "DeviceDriverProperty");
static_assert(offsetof(DeviceDriverProperty, DriverAttributes) == 52, "DeviceDriverProperty");
static_assert(sizeof(DeviceNodeProperty) == 388, "DeviceNodeProperty");
static_assert(offsetof(DeviceNodeProperty, Model) == 88, "DeviceNodeProperty");
static_assert(offsetof(DeviceNodeProperty, SerialNumber) == 120, "DeviceNodeProperty");
static_assert(offsetof(DeviceNodeProperty, FirmwareVersion) == 184, "DeviceNodeProperty");
static_assert(offsetof(DeviceNodeProperty, PortInterfaceType) == 250, "DeviceNodeProperty");
static_assert(offsetof(DeviceNodeProperty, OptionRomFlags) == 260, "DeviceNodeProperty");
static_assert(offsetof(DeviceNodeProperty, FlashPepVersion) == 288, "DeviceNodeProperty");
static_assert(sizeof(DevicePortProperty) == 148, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, PortId) == 8, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, PortState) == 12, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, DiscoveredTargets) == 16, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, DeviceName) == 18, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, PortSpeed) == 52, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, SupportedSpeed) == 64, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, PrincipalFabricWWPN) == 68, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, FcoeEngineState) == 112, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, AdjacentFabricWWN) == 76, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, ScmV2Flags) == 110, "DevicePortProperty");
static_assert(sizeof(DeviceStatistics) == 184, "DeviceStatistics");
static_assert(offsetof(DeviceStatistics, ScmCounter1) == 88, "DeviceStatistics");
static_assert(sizeof(DiscTargetProperty) == 160, "DiscTargetProperty");
static_assert(offsetof(DiscTargetProperty, PortId) == 16, "DiscTargetProperty");
static_assert(offsetof(DiscTargetProperty, BusNumber) == 20, "DiscTargetProperty");
static_assert(offsetof(DiscTargetProperty, PortType) == 24, "DiscTargetProperty");
static_assert(offsetof(DiscTargetProperty, TargetType) == 27, "DiscTargetProperty");
static_assert(offsetof(DiscTargetProperty, LoopID) == 28, "DiscTargetProperty");
static_assert(offsetof(DiscTargetProperty, ScmSecondsSinceLastEvent) == 52, "DiscTargetProperty");
static_assert(sizeof(NvmeTargetInfo) == 1024, "NvmeTargetInfo");
static_assert(offsetof(NvmeTargetInfo, SerialNumber) == 4, "NvmeTargetInfo");
static_assert(offsetof(NvmeTargetInfo, FirmwareRevision) == 64, "NvmeTargetInfo");
static_assert(offsetof(NvmeTargetInfo, SubsystemNqn) == 96, "NvmeTargetInfo");
static_assert(sizeof(NvmeHostInfo) == 512, "NvmeHostInfo");
static_assert(offsetof(NvmeHostInfo, HostNqn) == 16, "NvmeHostInfo");
#endif

// Events of one port: clears the port's events bit; no driver call.
SDStatus SDDisableAen(uint32_t handle);

// ---------------------------------------------------------------------------
// Discovered ports and targets, SCSI pass-through, NVMe targets, port
// database listing, firmware dump, transceiver, target link speed and
// secure ports.

#define SD_ERR_FAILED 0x20000063u
#define SD_ERR_NOT_FROM_DEVICE 0x20000077u

#define SD_ADDRESS_WWPN 2u

#pragma pack(push, 1)

typedef struct ScsiAddress {
    uint16_t Bus; // not used
    uint16_t TargetId;
    uint16_t Lun;
} ScsiAddress;

typedef struct FcAddress {
    uint16_t AddressType; // 2: Name is a WWPN
    uint8_t Name[8];
    uint16_t Lun;
} FcAddress;

typedef struct DiscPortProperty {
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    uint8_t PortId[3];
    uint8_t Reserved1;
    uint16_t BusNumber;
    uint16_t TargetID;
    uint8_t PortType;
    uint8_t TargetState;
    uint8_t Reserved2;
    uint8_t TargetType;
    uint16_t LoopID;
    uint8_t Reserved3[34];
} DiscPortProperty;

typedef struct PortDatabaseEntry {
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    uint8_t PortId[3];
    uint8_t EntryFlags;
    uint32_t EntryWord1;
    uint16_t EntryWord2;
    uint8_t Reserved1[130];
    uint32_t DeviceFlags; // 0x800: NVMe target
    uint16_t LoopId;
    uint16_t EntryWord3;
    uint8_t Reserved2[128];
} PortDatabaseEntry;

typedef struct PortDatabaseHeader {
    uint32_t TotalCount;
    uint32_t ReturnedCount;
} PortDatabaseHeader;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ScsiAddress) == 6, "ScsiAddress");
static_assert(sizeof(FcAddress) == 12, "FcAddress");
static_assert(offsetof(FcAddress, Lun) == 10, "FcAddress");
static_assert(sizeof(DiscPortProperty) == 64, "DiscPortProperty");
static_assert(offsetof(DiscPortProperty, BusNumber) == 20, "DiscPortProperty");
static_assert(offsetof(DiscPortProperty, TargetType) == 27, "DiscPortProperty");
static_assert(offsetof(DiscPortProperty, LoopID) == 28, "DiscPortProperty");
static_assert(sizeof(PortDatabaseEntry) == 292, "PortDatabaseEntry");
static_assert(offsetof(PortDatabaseEntry, EntryWord1) == 20, "PortDatabaseEntry");
static_assert(offsetof(PortDatabaseEntry, DeviceFlags) == 156, "PortDatabaseEntry");
static_assert(offsetof(PortDatabaseEntry, LoopId) == 160, "PortDatabaseEntry");
static_assert(offsetof(PortDatabaseEntry, EntryWord3) == 162, "PortDatabaseEntry");
#endif

SDStatus SDGetDiscPortProperty(uint32_t handle, uint32_t unused1, uint16_t index, uint32_t unused2,
                               DiscPortProperty *prop);
SDStatus SDGetDiscTargetProperty(uint32_t handle, uint32_t unused1, uint16_t index, uint32_t unused2,
                                 DiscTargetProperty *prop);
SDStatus SDSendScsiPassThru(uint32_t handle, ScsiAddress *addr, const uint8_t *cdb, uint32_t cdb_len,
                            const void *write_buf, uint32_t write_len, void *read_buf, uint32_t read_len,
                            uint8_t *sense, uint32_t sense_len);
SDStatus SDSendScsiInquiryCmd(uint32_t handle, ScsiAddress *addr, void *read_buf, uint32_t read_len,
                              uint8_t *sense, uint32_t sense_len);
SDStatus SDSendScsiReadCapacityCmd(uint32_t handle, ScsiAddress *addr, void *read_buf, uint32_t read_len,
                                   uint8_t *sense, uint32_t sense_len);
SDStatus SDSendScsiReportLunsCmd(uint32_t handle, ScsiAddress *addr, void *list, uint32_t list_len,
                                 uint8_t *sense, uint32_t sense_len);
SDStatus SDSendScsiPassThruFC(uint32_t handle, FcAddress *addr, const uint8_t *cdb, uint32_t cdb_len,
                              const void *write_buf, uint32_t write_len, void *read_buf, uint32_t read_len,
                              uint8_t *sense, uint32_t sense_len);
SDStatus SDSendScsiInquiryCmdFC(uint32_t handle, FcAddress *addr, void *read_buf, uint32_t read_len,
                                uint8_t *sense, uint32_t sense_len);
SDStatus SDSendScsiReadCapacityCmdFC(uint32_t handle, FcAddress *addr, void *read_buf, uint32_t read_len,
                                     uint8_t *sense, uint32_t sense_len);
SDStatus SDSendScsiReportLunsCmdFC(uint32_t handle, FcAddress *addr, void *list, uint32_t list_len,
                                   uint8_t *sense, uint32_t sense_len);

SDStatus SDGetNVMeTargetInfo(uint32_t handle, const FcAddress *addr, NvmeTargetInfo *info);
SDStatus SDGetNVMeHostInfo(uint32_t handle, uint32_t unused, NvmeHostInfo *info);

SDStatus SDGetPortDatabase(uint32_t handle, uint32_t mask, void *buf, uint32_t size);
SDStatus SDGetFwDump(uint32_t handle, uint16_t option, void *buf, uint32_t *len);
SDStatus SDGetTargetIDMALinkSpeed(uint32_t handle, uint32_t unused, const FcAddress *addr, uint32_t *speed);
SDStatus SDSetTargetIDMALinkSpeed(uint32_t handle, uint32_t unused, uint16_t op, const FcAddress *addr,
                                  uint32_t speed);
SDStatus SDReadSFPData(uint32_t handle, uint32_t unused, uint16_t dev_addr, void *buf, uint16_t len,
                       uint16_t offset, uint16_t option);
SDStatus SDWriteSFPData(uint32_t handle, uint32_t unused, uint16_t dev_addr, const void *data, uint16_t len,
                        uint16_t offset, uint16_t option);
SDStatus SDGetSFPData(uint32_t handle, uint32_t unused, void *buf, uint32_t size);
SDStatus SDGetSecurePortInfo(uint32_t handle, uint32_t unused, void *info, uint32_t size);

#define SD_ERR_ELS_REJECT 0x200000B0u

const char *SDGetErrorString(uint32_t status);
SDStatus SDXlateNLXErr(uint32_t driver_status, uint32_t scsi_status);


// ---------------------------------------------------------------------------
// Adapter and port properties, congestion statistics and commands, lockdown.
#include <stddef.h>

// Caller records of the property queries. Packed; the library writes only
// the fields it names, so callers pass zeroed records.
#pragma pack(push, 1)

typedef struct DeviceFirmwareProperty {
    uint8_t FirmwareBytes[3];
    uint8_t Reserved1[29];
    uint32_t FirmwareAttributes;         // running firmware attributes, low 32 bits
    uint32_t ExtendedFirmwareAttributes; // high 32 bits
} DeviceFirmwareProperty;

// Congestion counters of a port or a target, version 2.
typedef struct SDScmStatistics {
    uint64_t CongestionAlarmCount;
    uint64_t CongestionWarningCount;
    uint64_t ClearedCongestionCount;
    uint64_t ThrottledDownCount;
    uint64_t ThrottledUpCount;
    uint64_t ReturnedBusyCount;
    uint64_t BottomOutCount;
    uint64_t LinkFailureCount;
    uint64_t LinkUnknownEventCount;
    uint64_t LossOfSyncCount;
    uint64_t LossOfSignalCount;
    uint64_t PrimitiveSeqProtocolErrorCount;
    uint64_t InvalidTransmissionWordCount;
    uint64_t InvalidCRCCount;
    uint64_t LinkDeviceSpecificEventCount;
    uint64_t DeliveryFailureUnknownCount;
    uint64_t DeliveryTimeoutCount;
    uint64_t DeliveryUnableToRouteCount;
    uint64_t DeliveryFailureDeviceSpecificCount;
    uint64_t CongestionClearCount; // peer congestion for a target
    uint64_t CongestionLostCreditCount;
    uint64_t CongestionCreditStallCount;
    uint64_t CongestionOversubscriptionCount;
    uint64_t CongestionDeviceSpecificCount;
    uint64_t PUNCount;
    uint64_t PUNClearCount;
    uint64_t LastValue;
} SDScmStatistics;

#define SD_SCM_ADDRESS_WWPN 2

typedef struct SDScmAddress {
    uint16_t AddressType; // must be SD_SCM_ADDRESS_WWPN
    uint8_t WWPN[8];
    uint16_t Reserved;
} SDScmAddress;

// Congestion statistics of a target, version 1; the library writes
// LinkFailureCount to PeerCongestionDeviceSpecific and the two link event
// counts at the end.
typedef struct SDTargetScmStatistics {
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
    uint32_t DeliveryFailureUnknown;
    uint32_t DeliveryTimeout;
    uint32_t DeliveryUnableToRoute;
    uint32_t DeliveryFailureDeviceSpecific;
    uint32_t PeerCongestionClear;
    uint32_t PeerCongestionLostCredit;
    uint32_t PeerCongestionCreditStall;
    uint32_t PeerCongestionOversubscription;
    uint32_t PeerCongestionDeviceSpecific;
    uint32_t Reserved[5];
    uint32_t LinkUnknownEvent;
    uint32_t LinkDeviceSpecificEvent;
} SDTargetScmStatistics;

typedef struct SDLockdownState {
    uint32_t Signature;
    uint32_t ConfigDisableFlags;
    uint32_t FwUpdateDisableFlags;
    uint32_t MpiDisableFlags;
    uint32_t LockdownSupport; // 0x1 configuration, 0x2 firmware update, 0x4 MPI changes disabled
    uint32_t KZPFwLockdown;
} SDLockdownState;

// Congestion command: 1-3 reset the counters (0x1 version 1, 0x2 version
// 2), 4 sets the profile (Value1 control, Value2 policy), 8 reads it back.
typedef struct SDScmCommand {
    uint8_t Command;
    uint8_t Value1;
    uint8_t Value2;
} SDScmCommand;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DeviceFirmwareProperty) == 40, "DeviceFirmwareProperty");
static_assert(offsetof(DeviceFirmwareProperty, FirmwareAttributes) == 32, "DeviceFirmwareProperty");
static_assert(offsetof(DevicePortProperty, LinkState1) == 56, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, ScmCurrentEvents) == 84, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, ScmCongestionEventPeriod) == 96, "DevicePortProperty");
static_assert(offsetof(DevicePortProperty, ScmSecondsSinceLastEvent) == 104, "DevicePortProperty");
static_assert(offsetof(DeviceNodeProperty, VirtualPortId) == 248, "DeviceNodeProperty");
static_assert(offsetof(DeviceNodeProperty, RunningMpiVersion) == 276, "DeviceNodeProperty");
static_assert(offsetof(DeviceDriverProperty, DriverData3) == 56, "DeviceDriverProperty");
static_assert(sizeof(SDScmStatistics) == 216, "SDScmStatistics");
static_assert(offsetof(SDScmStatistics, LastValue) == 208, "SDScmStatistics");
static_assert(sizeof(SDScmAddress) == 12, "SDScmAddress");
static_assert(offsetof(SDScmAddress, WWPN) == 2, "SDScmAddress");
static_assert(sizeof(SDTargetScmStatistics) == 112, "SDTargetScmStatistics");
static_assert(offsetof(SDTargetScmStatistics, LinkFailureCount) == 24, "SDTargetScmStatistics");
static_assert(offsetof(SDTargetScmStatistics, PeerCongestionDeviceSpecific) == 80, "SDTargetScmStatistics");
static_assert(offsetof(SDTargetScmStatistics, LinkUnknownEvent) == 104, "SDTargetScmStatistics");
static_assert(sizeof(SDLockdownState) == 24, "SDLockdownState");
static_assert(sizeof(SDScmCommand) == 3, "SDScmCommand");
#endif

SDStatus SDGetHbaDeviceChipProperty(uint32_t handle, DeviceChipProperty *prop);
SDStatus SDGetHbaDeviceNodeProperty(uint32_t handle, DeviceNodeProperty *prop);
SDStatus SDGetHbaDevicePortProperty(uint32_t handle, uint32_t unused, DevicePortProperty *prop);
SDStatus SDGetHbaDeviceDriverProperty(uint32_t handle, DeviceDriverProperty *prop);
SDStatus SDGetHbaDeviceFirmwareProperty(uint32_t handle, DeviceFirmwareProperty *prop);
SDStatus SDGetSCMStatistics(uint32_t handle, uint32_t unused, SDScmStatistics *stats);
SDStatus SDGetPortSCMStatisticsFC(uint32_t handle, uint32_t unused, SDScmAddress *target, SDScmStatistics *stats);
SDStatus SDGetPortSCMStatsFC(uint32_t handle, uint32_t unused, SDScmAddress *target, SDTargetScmStatistics *stats);
SDStatus SDSendSCMMgmt(uint32_t handle, uint32_t unused, SDScmCommand *cmd);
SDStatus SDGetAdapterLockdownState(uint32_t handle, uint32_t unused, SDLockdownState *state);

// ---------------------------------------------------------------------------
// Quality of service, converged adapters, serdes registers and flash update
// sessions.

#define SD_ERR_OPTROM_TOO_BIG 0x20000084u
#define SD_ERR_REGION_NOT_FOUND 0x200000ADu
#define SD_ERR_SESSION_IN_PROGRESS 0x200000C0u
#define SD_ERR_SESSION_EXPIRED 0x200000C1u
#define SD_ERR_NOT_ACTIVATED 0x20000100u

#define SD_FLASH_UPDATE_ONLINE_ACTIVATION 0x4ull

#pragma pack(push, 1)

// One QoS table entry (32 bytes).
typedef struct SDQosEntry {
    uint8_t qos[3];
    uint8_t rsvd0;
    uint8_t wwpn[8];
    uint8_t rsvd1[20];
} SDQosEntry;

// QoS table of SDGetQoS and SDSetQoS; the caller sizes it 4 + 32 * count.
typedef struct SDQosTable {
    uint16_t count;
    uint16_t count_hi; // the driver fills the count as a 32-bit word
    SDQosEntry entry[1];
} SDQosTable;

// LUN QoS of one target (272 bytes).
typedef struct SDLunQos {
    uint8_t wwpn[8];
    uint8_t rsvd[8];
    uint8_t qos[256];
} SDLunQos;

// The management form of the converged engine request; only the data
// buffer size and address are read here.
typedef struct SDCorvoRequest {
    uint16_t operation;
    uint32_t param[3];
    uint32_t total_byte_count;
    uint64_t data; // address of the data buffer
} SDCorvoRequest;

// The engine's other request forms over the same bytes: reset (command 1),
// running firmware version (2) and firmware load (3).
typedef struct SDCorvoResetRequest {
    uint16_t reset_option;
    uint8_t rsvd[24];
} SDCorvoResetRequest;

typedef struct SDCorvoVersionRequest {
    uint32_t version; // major in bits 16-23, minor 8-15, build 0-7
    uint8_t rsvd[22];
} SDCorvoVersionRequest;

typedef struct SDCorvoFwUpdateRequest {
    uint16_t flag; // 2
    uint32_t total_size;
    uint64_t image; // address of the joined image
    uint8_t rsvd[12];
} SDCorvoFwUpdateRequest;

typedef union SDCorvoRequestForms {
    SDCorvoRequest manage;
    SDCorvoResetRequest reset;
    SDCorvoVersionRequest version;
    SDCorvoFwUpdateRequest update;
} SDCorvoRequestForms;

#pragma pack(pop)

SDStatus SDGetQoS(uint32_t handle, SDQosTable *table);
SDStatus SDSetQoS(uint32_t handle, SDQosTable *table);
SDStatus SDGetLunQosEnable(uint32_t handle, uint32_t reserved, uint8_t *enabled);
SDStatus SDGetLunQos(uint32_t handle, uint32_t reserved, SDLunQos *lun_qos);
SDStatus SDSetLunQos(uint32_t handle, uint32_t reserved, SDLunQos *lun_qos);

SDStatus SDGetCnaPortData(uint32_t handle, uint32_t reserved, uint32_t op, void *buf, uint32_t *len);
SDStatus SDCorvoMgt(uint32_t handle, uint16_t op, SDCorvoRequest *req);

#ifdef __cplusplus
static_assert(sizeof(SDCorvoRequest) == 26 && offsetof(SDCorvoRequest, total_byte_count) == 14 &&
                  offsetof(SDCorvoRequest, data) == 18,
              "SDCorvoRequest");
static_assert(sizeof(SDCorvoResetRequest) == 26 && sizeof(SDCorvoVersionRequest) == 26, "SDCorvoRequest forms");
static_assert(sizeof(SDCorvoFwUpdateRequest) == 26 && offsetof(SDCorvoFwUpdateRequest, total_size) == 2 &&
                  offsetof(SDCorvoFwUpdateRequest, image) == 6,
              "SDCorvoFwUpdateRequest");
static_assert(sizeof(SDCorvoRequestForms) == 26, "SDCorvoRequestForms");
#endif
SDStatus SDGetFCSerDesRegister(uint32_t handle, uint32_t reserved, uint16_t addr, uint16_t *value);
SDStatus SDSetFCSerDesRegister(uint32_t handle, uint32_t reserved, uint16_t addr, uint16_t value);
SDStatus SDGetFCSerDesRegisterEx(uint32_t handle, uint32_t reserved, uint32_t addr, uint32_t *value);
SDStatus SDSetFCSerDesRegisterEx(uint32_t handle, uint32_t reserved, uint32_t addr, uint32_t value);

// The process's online-update mode: set by SDGetFlashUpdateCapabilities,
// cleared by SDEndFlashUpdate. While it is 1, SDUpdateOptionRomEx2 asks a
// session token for the firmware regions of every online-update adapter.
extern uint8_t ofu_enabled;

SDStatus SDGetFlashUpdateCapabilities(uint32_t handle, uint32_t reserved, uint64_t *caps);
SDStatus SDSendFlashUpdateFWAttributes(uint32_t handle, uint32_t reserved, uint64_t attrs, uint32_t attr_word);
SDStatus SDStartFlashUpdate(uint32_t handle, uint32_t reserved, int32_t *token);
SDStatus SDEndFlashUpdate(uint32_t handle, uint32_t reserved, uint32_t token);
SDStatus SDOnlineActivateFlashUpdate(uint32_t handle);


// ---------------------------------------------------------------------------
// Flash regions, NVRAM and VPD.

#define SD_ERR_INVALID_CONFIG 0x20000104u

// Which image set's copy of each region group is in force: 1 primary,
// 2 secondary, 0 neither. Callers pass it zeroed.
#pragma pack(push, 1)
typedef struct ActiveRegionsInfo {
    uint8_t ActiveGlobalRegions;
    uint8_t ActiveBoardConfig;
    uint8_t ActiveVpdNvram;
    uint8_t ActiveNpivConfig01;
    uint8_t ActiveNpivConfig23;
    uint8_t ActiveNVMeParameters;
    uint8_t reserved[31];
} ActiveRegionsInfo;
#pragma pack(pop)

SDStatus SDGetOptionRomEx(uint32_t handle, uint32_t reserved, void *buffer, uint32_t size, uint32_t region);
SDStatus SDGetOptionRomLayout(uint32_t handle, uint32_t reserved, uint32_t *layout);
SDStatus SDGetActiveRegions(uint32_t handle, uint32_t reserved, ActiveRegionsInfo *regions);
SDStatus SDGetNVRam(uint32_t handle, uint32_t reserved1, uint32_t reserved2, void *buffer, uint32_t size);
SDStatus SDUpdateNVRam(uint32_t handle, uint32_t options, uint32_t reserved, void *buffer, uint32_t size);
SDStatus SDGetVpd(uint32_t handle, uint16_t reserved, void *buffer, uint32_t *size);
SDStatus SDUpdateVpd(uint32_t handle, uint32_t reserved, void *buffer, uint32_t *size);
uint32_t SDGetVariableValue(uint32_t handle, const void *nvram, uint32_t id);
SDStatus SDSetVariableValue(uint32_t handle, void *nvram, uint32_t id, uint32_t value);
SDStatus SDReloadNvramAndInitFw(uint32_t handle, uint32_t reserved);
SDStatus SDUpdateOptionRomEx2(uint32_t handle, uint32_t options, void *buffer, uint32_t size, uint32_t region);

// Adapter events: enable and read per port (SDDisableAen above). Each
// event record of SDGetAen is 16 bytes; only its first 32-bit word, the
// type, is written.
#define SD_AEN_RECORD_SIZE 16u
SDStatus SDEnableAen(uint32_t handle);
SDStatus SDGetAen(uint32_t handle, void *records, uint32_t size, uint32_t *count);

// Diagnostics and statistics. Unused arguments are kept for the callers'
// calling shape. The world-wide address is a 16-bit type (2: a WWPN)
// followed by the 8-byte name.
SDStatus SDGetStatistics(uint32_t handle, uint32_t unused, DeviceStatistics *stats);
SDStatus SDGetStatisticsFC(uint32_t handle, uint16_t unused, const void *address, DeviceStatistics *stats);
SDStatus SDGetPortStatisticsFC(uint32_t handle, uint16_t unused, const void *address, DeviceStatistics *stats);
SDStatus SDResetStatistics(uint32_t handle);
SDStatus SDRunDiagLoopbackEx(uint32_t handle, uint32_t unused, uint16_t options, const void *xmit,
                             uint32_t xfer_len, void *recv, uint32_t recv_len, uint32_t count, void *result);
SDStatus SDRunDiagLoopback(uint32_t handle, uint32_t unused, uint16_t options, const void *xmit, uint16_t xfer_len,
                           void *recv, uint16_t recv_len, uint16_t count, void *result);
// SDRunDiagLoopbackEx for a caller that waits between its retries itself:
// a reset made for a retry answers SD_OK with the wait before the request
// is made again in *waitSeconds (0 once the test is done) and the resets
// made so far in *resets (0 at the test's start).
SDStatus SDRunDiagLoopbackPaced(uint32_t handle, uint32_t unused, uint16_t options, const void *xmit,
                                uint32_t xfer_len, void *recv, uint32_t recv_len, uint32_t count, void *result,
                                uint32_t *resets, uint32_t *waitSeconds);
SDStatus SDGetBoardTemp(uint32_t handle, uint32_t unused, uint32_t *temp, uint16_t size);
SDStatus SDReadSerdesParams(uint32_t handle, void *buf, uint32_t size);
SDStatus SDGetTraceBuffer(uint32_t handle, void *buf, uint32_t *size);
SDStatus SDGetBeaconControl(uint32_t handle, uint32_t *state);
SDStatus SDUpdateBeaconControl(uint32_t handle, uint32_t state);
SDStatus SDGetBBCRData(uint32_t handle, uint32_t unused, void *bbcr);
SDStatus SDGetPrivStats(uint32_t handle, uint32_t unused, void *buf, uint32_t size);
SDStatus SDGetPrivStatsEx(uint32_t handle, uint32_t unused, void *buf, uint32_t size, uint32_t selector);
SDStatus SDRunDportDiagEx(uint32_t handle, uint32_t unused, void *result);
// SDRunDportDiagEx in its two requests, for a caller that waits between
// them itself: the start, which answers in *waitSeconds how long the test
// runs before its results may be read, and the results.
SDStatus SDStartDportDiagEx(uint32_t handle, uint32_t unused, void *result, uint32_t *waitSeconds);
SDStatus SDGetDportDiagExResults(uint32_t handle, uint32_t unused, void *result);
SDStatus SDRunDportDiagEx2(uint32_t handle, uint32_t unused, void *result);
// Entry points of the older interface that the library still calls and
// that answer SD_ERR_NOT_SUPPORTED whatever they are given.
SDStatus SDRunDportDiag(uint32_t handle, ...);
SDStatus SDSwapTargetDevice(uint32_t handle, ...);
uint32_t xova_get_os_device_name_by_handle(...);

#define SD_LOOPBACK_RESULT_SIZE 13u
#define SD_TRACE_BUFFER_MIN 0x30000u
#define SD_BBCR_RECORD_SIZE 5u
#define SD_DPORT_RESULT_SIZE 72u
#define SD_DPORT_RESULT_V2_SIZE 1146u

// ---------------------------------------------------------------------------
// Flash region update; CT, ELS, RNID and mailbox pass-through.

#define SD_ERR_ELS_REJECTED 0x200000B0u
#define SD_ERR_NO_UPDATE_TOKEN 0x200000C2u
#define SD_ERR_VPD_UPDATE 0x20000106u
#define SD_ERR_INVALID_REGION 0x20000109u

#define SD_FC_ADDRESS_NODE_NAME 1
#define SD_FC_ADDRESS_PORT_NAME 2
#define SD_FC_ADDRESS_PORT_ID 3 // domain, area, AL_PA in Name[0..2]

SDStatus SDUpdateOptionRomEx(uint32_t handle, uint32_t options, void *buffer, uint32_t size, uint32_t region);

SDStatus SDSendCTPassThru(uint32_t handle, const void *request, uint32_t request_len, void *response,
                          uint32_t response_len);
SDStatus SDSendElsPassThru(uint32_t handle, uint32_t unused, const FcAddress *addr, const void *data,
                           uint32_t data_len, void *response, uint32_t *response_len, uint32_t command);
SDStatus SDSendElsEcho(uint32_t handle, uint32_t unused, const FcAddress *addr, const void *data, uint32_t len,
                       void *response, uint32_t *response_len);
SDStatus SDMailboxPassthru(uint32_t handle, uint32_t unused, const uint16_t *mb_in, uint16_t count_in,
                           uint16_t *mb_out, uint16_t count_out);

#ifdef __cplusplus
}
#endif
