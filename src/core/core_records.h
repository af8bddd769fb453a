// The device database records: one CoreDevice per opened port, its
// CoreTarget list and each target's CoreLun list. Other layers copy these
// records byte for byte, so every offset is pinned here.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sdapi.h"

struct CoreLun {
    uint16_t LunID;
    uint8_t LunData;      // bit 7: presented to the host
    uint8_t LunMaskState;
    uint8_t LunInquiryData[36];
    uint8_t LunPathValid;
    uint8_t LunWWULN[32];
    uint8_t LunWWULNSize;
    uint64_t LunLastBlock; // 0xFEFEFEFE when unknown
    uint32_t LunBlockSize; // 0xFEFEFEFE when unknown
    uint32_t LunReserved1; // always 0xFEFEFEFE
    char LunOSDeviceName[256];
    uint64_t LunReserved2; // always 0xFEFEFEFEFEFEFEFE
    uint32_t LunPassivePath;
    uint8_t LunFlags; // bit 0: NVMe namespace
    char NvmeLunRevision[8];
    uint32_t LunNSID;
    CoreLun *Next;
    CoreLun *Prev;
};

struct CoreTarget {
    ::DiscTargetProperty DiscTargetProperty;
    uint8_t TargetInquiryData[36];
    uint8_t TargetMultipathControl;
    uint8_t TargetNonMultipathControl;
    uint16_t TargetAgentFlags;
    uint32_t TargetFlags; // bit 0 ready, bit 11 NVMe target
    uint32_t TargetBindState;
    uint16_t TargetLoopID;
    uint16_t TargetPortDbWord;
    uint32_t TargetAbilityFlags;
    uint32_t TargetWWULNOffset;
    uint16_t TargetLastLun;
    uint32_t LunCount;
    CoreLun *LunHead;
    CoreLun *LunTail;
    uint32_t TargetType; // 999 when unknown
    uint32_t TargetBeaconState;
    uint32_t TargetSerialOffset;
    uint8_t TargetSerialNumber[64];
    uint32_t TargetSerialLength;
    uint8_t TargetSecureInfo[72];
    ::NvmeTargetInfo NvmeTargetInfo;
    CoreTarget *Next;
    CoreTarget *Prev;
};

struct CoreDevice {
    uint32_t DeviceState; // bits 0 and 12 survive a re-initialize
    uint32_t DeviceHandle;
    uint32_t DeviceInstance;
    ::DeviceChipProperty DeviceChipProperty;
    ::DeviceDriverProperty DeviceDriverProperty;
    ::DeviceNodeProperty DeviceNodeProperty;
    ::DevicePortProperty DevicePortProperty;
    uint8_t DeviceGap1[4];
    ::DeviceStatistics DeviceStatistics;
    // Rate bookkeeping of the statistics poll.
    uint32_t StatPrevIOCount;
    uint32_t StatPrevMBCount;
    uint32_t StatPrevPollTime; // seconds of the clock
    uint32_t DeviceReserved1;
    uint32_t DeviceReserved2;
    uint8_t DeviceGap3[8];
    uint8_t DeviceInitialNVRAM[512];
    uint8_t DeviceCurrentNVRAM[512];
    uint32_t DeviceCoreFlags; // bit 31 events on, 27 target failover, 26 LUN failover
    uint32_t TargetCount;
    CoreTarget *TargetHead;
    CoreTarget *TargetTail;
    uint32_t DeviceBeaconState;
    uint32_t DeviceStateWord1;
    uint32_t DeviceStateWord2;
    uint8_t DeviceStateByte1; // 'U' at creation
    uint8_t DeviceStateByte2;
    uint64_t DeviceStateQword;
    uint32_t DeviceStateWord3;
    NvmeHostInfo DeviceNVMeHostInfo;
    CoreDevice *Next;
    CoreDevice *Prev;
};

struct CoreDeviceList {
    uint32_t DeviceCount;
    CoreDevice *DeviceHead;
    CoreDevice *DeviceTail;
};

// The command-line device list header: copies of the core records in
// adapter serial number order.
struct WexoDeviceList {
    uint32_t DeviceCount;
    CoreDevice *DeviceHead;
    CoreDevice *DeviceTail;
};

// The command-line adapter list: one CoreAdapter per port of the
// command-line device list (physical ports, FCoE functions, virtual ports).
#define CORE_VPORT_SLOTS 126

struct CoreAdapter {
    uint32_t Instance;
    uint16_t OSInstance;
    uint32_t PhysicalPort;
    uint32_t Handle;
    uint8_t ConfigState;
    uint8_t PciDevice;
    uint8_t PciBus;
    uint8_t PciFunction;
    uint32_t BeaconState;
    uint32_t EnableStatus;
    uint16_t AdapterClass;
    uint16_t vPortId;
    uint16_t SSVID;
    uint16_t SSDID;
    uint16_t DeviceID;
    uint16_t ChipType;
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    uint8_t MacAddress[6];
    char Model[32];
    char SerialNo[32];
    char WWPNText[24];
    char WWNNText[24];
    char Description[128];
    uint8_t PortId[3];
    uint16_t InterfaceType; // 1 FC port, 3 NPIV virtual port, 4 FCoE function
    uint16_t vSANId;
    uint16_t QoSType;
    uint16_t QoSBandwidthType;
    uint16_t QoSSettingLock;
    uint16_t QoSSettingEnable;
    uint16_t QoSVal;
    uint32_t PortSpeed;
    uint8_t *vPortWWPN[CORE_VPORT_SLOTS]; // 8-byte buffers, owned by the record
    char AdapterStatus[32];
    uint32_t FlashAccess;
    CoreAdapter *Next;
    CoreAdapter *Prev;
};

struct CoreAdapterList {
    uint32_t AdapterCount;
    CoreAdapter *AdapterHead;
    CoreAdapter *AdapterTail;
};

// Virtual port information of one driver slot (SDVportGetinfo).
struct VirtualPortInfo {
    uint32_t Info[2];
    uint32_t VPortId;
    uint8_t Reserved[16];
    uint8_t WWPN[8];
};

// Element of the virtual-port arrays that SortVirtualPortArray sorts.
struct CoreVPortElement {
    uint32_t Instance;
    uint32_t vPortId;
    uint8_t WWPN[8];
    uint8_t Name[8];
    uint8_t PortId[3];
};

#define CORE_DEVFLAG_AEN_ENABLED 0x80000000u
#define CORE_DEVFLAG_TARGET_FO 0x08000000u
#define CORE_DEVFLAG_LUN_FO 0x04000000u

static_assert(sizeof(CoreLun) == 400, "CoreLun");
static_assert(offsetof(CoreLun, LunInquiryData) == 4, "CoreLun");
static_assert(offsetof(CoreLun, LunWWULN) == 41, "CoreLun");
static_assert(offsetof(CoreLun, LunLastBlock) == 80, "CoreLun");
static_assert(offsetof(CoreLun, LunOSDeviceName) == 96, "CoreLun");
static_assert(offsetof(CoreLun, LunPassivePath) == 360, "CoreLun");
static_assert(offsetof(CoreLun, NvmeLunRevision) == 365, "CoreLun");
static_assert(offsetof(CoreLun, LunNSID) == 376, "CoreLun");
static_assert(offsetof(CoreLun, Next) == 384, "CoreLun");
static_assert(offsetof(CoreLun, Prev) == 392, "CoreLun");

static_assert(sizeof(CoreTarget) == 1440, "CoreTarget");
static_assert(offsetof(CoreTarget, TargetInquiryData) == 160, "CoreTarget");
static_assert(offsetof(CoreTarget, TargetAgentFlags) == 198, "CoreTarget");
static_assert(offsetof(CoreTarget, TargetFlags) == 200, "CoreTarget");
static_assert(offsetof(CoreTarget, LunCount) == 224, "CoreTarget");
static_assert(offsetof(CoreTarget, LunHead) == 232, "CoreTarget");
static_assert(offsetof(CoreTarget, LunTail) == 240, "CoreTarget");
static_assert(offsetof(CoreTarget, TargetSerialNumber) == 260, "CoreTarget");
static_assert(offsetof(CoreTarget, NvmeTargetInfo) == 400, "CoreTarget");
static_assert(offsetof(CoreTarget, Next) == 1424, "CoreTarget");
static_assert(offsetof(CoreTarget, Prev) == 1432, "CoreTarget");

static_assert(sizeof(CoreDevice) == 2560, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceHandle) == 4, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceInstance) == 8, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceChipProperty) == 12, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceChipProperty) + offsetof(DeviceChipProperty, DeviceId) == 14, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceChipProperty) + offsetof(DeviceChipProperty, PortNumber) == 66, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceDriverProperty) == 92, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceNodeProperty) == 196, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceNodeProperty) + offsetof(DeviceNodeProperty, Model) == 284, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceNodeProperty) + offsetof(DeviceNodeProperty, PortInterfaceType) == 446, "CoreDevice");
static_assert(offsetof(CoreDevice, DevicePortProperty) == 584, "CoreDevice");
static_assert(offsetof(CoreDevice, DevicePortProperty) + offsetof(DevicePortProperty, PortId) == 592, "CoreDevice");
static_assert(offsetof(CoreDevice, DevicePortProperty) + offsetof(DevicePortProperty, PortState) == 596, "CoreDevice");
static_assert(offsetof(CoreDevice, DevicePortProperty) + offsetof(DevicePortProperty, PortSpeed) == 636, "CoreDevice");
static_assert(offsetof(CoreDevice, DevicePortProperty) + offsetof(DevicePortProperty, AdjacentFabricWWN) == 660, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceStatistics) == 736, "CoreDevice");
static_assert(offsetof(CoreDevice, StatPrevIOCount) == 920, "CoreDevice");
static_assert(offsetof(CoreDevice, StatPrevPollTime) == 928, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceReserved1) == 932, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceReserved2) == 936, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceInitialNVRAM) == 948, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceCurrentNVRAM) == 1460, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceCoreFlags) == 1972, "CoreDevice");
static_assert(offsetof(CoreDevice, TargetCount) == 1976, "CoreDevice");
static_assert(offsetof(CoreDevice, TargetHead) == 1984, "CoreDevice");
static_assert(offsetof(CoreDevice, TargetTail) == 1992, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceBeaconState) == 2000, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceStateByte1) == 2012, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceStateQword) == 2016, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceStateWord3) == 2024, "CoreDevice");
static_assert(offsetof(CoreDevice, DeviceNVMeHostInfo) == 2028, "CoreDevice");
static_assert(offsetof(CoreDevice, Next) == 2544, "CoreDevice");
static_assert(offsetof(CoreDevice, Prev) == 2552, "CoreDevice");
static_assert(offsetof(CoreAdapter, PhysicalPort) == 8, "CoreAdapter");
static_assert(offsetof(CoreAdapter, ConfigState) == 16, "CoreAdapter");
static_assert(offsetof(CoreAdapter, BeaconState) == 20, "CoreAdapter");
static_assert(offsetof(CoreAdapter, WWNN) == 40, "CoreAdapter");
static_assert(offsetof(CoreAdapter, MacAddress) == 56, "CoreAdapter");
static_assert(offsetof(CoreAdapter, SerialNo) == 94, "CoreAdapter");
static_assert(offsetof(CoreAdapter, Description) == 174, "CoreAdapter");
static_assert(offsetof(CoreAdapter, PortId) == 302, "CoreAdapter");
static_assert(offsetof(CoreAdapter, InterfaceType) == 306, "CoreAdapter");
static_assert(offsetof(CoreAdapter, PortSpeed) == 320, "CoreAdapter");
static_assert(offsetof(CoreAdapter, vPortWWPN) == 328, "CoreAdapter");
static_assert(offsetof(CoreAdapter, AdapterStatus) == 1336, "CoreAdapter");
static_assert(offsetof(CoreAdapter, Next) == 1376, "CoreAdapter");
static_assert(sizeof(CoreAdapter) == 1392, "CoreAdapter");
static_assert(offsetof(VirtualPortInfo, VPortId) == 8, "VirtualPortInfo");
static_assert(offsetof(VirtualPortInfo, WWPN) == 28, "VirtualPortInfo");
static_assert(sizeof(VirtualPortInfo) == 36, "VirtualPortInfo");
static_assert(offsetof(CoreVPortElement, PortId) == 24, "CoreVPortElement");
