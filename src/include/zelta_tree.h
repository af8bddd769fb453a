// The adapter tree that the management library hands to its callers:
// adapters by serial number, their physical ports, and per port one
// protocol entry for each port name with a copy of its device record.
// The daemon reads these records by their layout, so every size and
// offset is pinned here and both sides build from this one header.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sdapi.h"

extern "C" {

// Lays out, as plain C records, a tree that is walked from AdapterEntryList down through counted
// linked lists: an adapter leads to its physical ports, a port to its protocol entries. Each
// protocol entry embeds a whole ZeltaDevice, whose target list leads on to the targets and their
// LUNs. Adapters, ports and protocol entries link forward only, while targets and LUNs link both
// ways. There are no functions here: the assertions at the end stop the build when a field moves,
// since code on the other side of the interface finds fields by their offsets.
struct ZeltaLun;
struct ZeltaTarget;
struct AdapterEntry;
struct PhyPortEntry;
struct ProtocolEntry;

// A LUN of a tree copy: the leading fields of the core's LUN record with
// links of its own.
typedef struct ZeltaLun {
    uint16_t LunID;
    uint8_t LunData;
    uint8_t LunMaskState;
    uint8_t LunInquiryData[36];
    uint8_t LunPathValid;
    uint8_t LunWWULN[32];
    uint8_t LunWWULNSize;
    // The byte fields before this one end at offset 74, so the compiler leaves six bytes of
    // padding to put this 64-bit field at 80.
    uint64_t LunLastBlock;
    uint32_t LunBlockSize;
    uint32_t LunReserved1;
    char LunOSDeviceName[256];
    uint64_t LunReserved2;
    uint32_t LunPassivePath;
    uint8_t LunFlags;
    char NvmeLunRevision[8];
    // Takes offsets 373 to 375, so the links begin at 376, a multiple of 8, without hidden
    // padding.
    uint8_t LunReserved3[3];
    struct ZeltaLun *pNext;
    struct ZeltaLun *pPrev;
} ZeltaLun;

// The other list headers below have this same shape: a 32-bit count, four bytes of padding and two
// pointers, 24 bytes in all. The count is held apart from the chain, so adding or removing a
// record means changing Count, the end pointers and the neighbours' links together.
typedef struct ZeltaLunList {
    uint32_t Count;
    ZeltaLun *pFirst;
    ZeltaLun *pLast;
} ZeltaLunList;

// A target of a tree copy: the core target's fields with a LUN list of
// its own in place of the core's.
typedef struct ZeltaTarget {
    ::DiscTargetProperty DiscTargetProperty;
    uint8_t TargetInquiryData[36];
    uint8_t TargetMultipathControl;
    uint8_t TargetNonMultipathControl;
    uint16_t TargetAgentFlags;
    uint32_t TargetFlags;
    uint32_t TargetBindState;
    uint16_t TargetLoopID;
    uint16_t TargetPortDbWord;
    uint32_t TargetAbilityFlags;
    uint32_t TargetWWULNOffset;
    uint16_t TargetLastLun;
    // The header is embedded but the LUN records are not. A plain structure assignment of a target
    // therefore copies only these pointers, and both targets then lead to the same LUNs; a
    // separate copy needs its LUNs duplicated and relinked.
    ZeltaLunList LunList;
    uint32_t TargetType;
    uint32_t TargetBeaconState;
    uint32_t TargetSerialOffset;
    uint8_t TargetSerialNumber[64];
    uint32_t TargetSerialLength;
    uint8_t TargetSecureInfo[72];
    ::NvmeTargetInfo NvmeTargetInfo;
    struct ZeltaTarget *pNext;
    struct ZeltaTarget *pPrev;
} ZeltaTarget;

typedef struct ZeltaTargetList {
    uint32_t Count;
    ZeltaTarget *pFirst;
    ZeltaTarget *pLast;
} ZeltaTargetList;

// The library's copy of one device record of the command-line core.
typedef struct ZeltaDevice {
    uint32_t NotificationStatus;
    uint32_t DeviceHandle;
    uint32_t Instance;
    ::DeviceChipProperty DeviceChipProperty;
    ::DeviceDriverProperty DeviceDriverProperty;
    ::DeviceNodeProperty DeviceNodeProperty;
    ::DevicePortProperty DevicePortProperty;
    // Bridges offsets 732 to 736, so that the statistics record after it starts on an 8-byte
    // boundary.
    uint8_t Reserved1[4];
    ::DeviceStatistics DeviceStatistics;
    uint8_t Reserved2[12];
    uint32_t DeviceFlashSequenceNumber;
    uint32_t DeviceReserved2;
    uint8_t Reserved3[8];
    // The two images are 512 bytes each, at offsets 948 and 1460. Both offsets are multiples of 4
    // but not of 8, so a 64-bit value inside them should be read with memcpy and not through a
    // cast pointer.
    uint8_t DeviceInitialNVRAM[512];
    uint8_t DeviceCurrentNVRAM[512];
    uint32_t DeviceFlags;
    // The order of this list carries meaning: the target numbers of the ZELTA_ calls count along
    // it from 0, so number 2 is pFirst->pNext->pNext. Reordering the list or removing a record
    // changes which target a number held by a caller refers to.
    ZeltaTargetList TargetList;
    uint32_t BeaconControl;
    uint32_t DeviceStateWord1;
    uint32_t DeviceStateWord2;
    uint8_t DeviceStateByte1;
    uint8_t DeviceStateByte2;
    // The two state bytes before it sit at 2012 and 2013; two bytes of padding bring this field to
    // 2016.
    uint64_t DeviceStateQword;
    uint32_t DeviceStateWord3;
    // Goes together with the 112 bytes after it, which have the size of the block
    // ZELTA_GetMpiConfigTableParams hands out. Because both lie inside the device record, a
    // rebuilt tree starts with new ones.
    uint32_t MpiConfigCached;
    uint8_t MpiConfigCache[112];
    NvmeHostInfo NVMeHostInfo;
} ZeltaDevice;

// Protocol types of a protocol entry; below ZELTA_PROTOCOL_NIC is Fibre
// Channel.
#define ZELTA_PROTOCOL_FC 0u
// The numeric order is part of the contract, because Fibre Channel is recognised by a value below
// ZELTA_PROTOCOL_NIC: 0 and 1 pass, 2 and 3 do not. A new Fibre Channel type numbered 4 would fail
// that test. A zeroed entry reads as ZELTA_PROTOCOL_FC.
#define ZELTA_PROTOCOL_FC_CNA 1u
#define ZELTA_PROTOCOL_NIC 2u
#define ZELTA_PROTOCOL_ISCSI 3u

// The device record is held by value, so a pointer to it is valid only as long as this entry, and
// a copy of the entry still shares the target records with the one it was copied from.
typedef struct ProtocolEntry {
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    ::ZeltaDevice ZeltaDevice;
    // Keeps the fields after it in place: the device record ends at 16 + 2656 = 2672, and 7792
    // more bytes lead to BusNumber at 10464. If ZeltaDevice grew by 8 bytes, this array would have
    // to shrink to 7784 for the later offsets to hold.
    uint8_t Reserved[7792];
    uint8_t BusNumber;
    uint8_t DeviceNumber;
    // The physical port record carries a bus and a device number but no function number, so the
    // full PCI address of a port is found only at this level.
    uint8_t FunctionNumber;
    uint32_t ProtocolType;
    struct ProtocolEntry *pNext;
} ProtocolEntry;

typedef struct ProtocolList {
    uint32_t Count;
    ProtocolEntry *pFirst;
    ProtocolEntry *pLast;
} ProtocolList;

typedef struct PhyPortEntry {
    uint8_t PortNumber;
    uint8_t BusNumber;
    uint8_t DeviceNumber;
    // A pointer to a separate list header, unlike the embedded TargetList of a device, so reaching
    // the first protocol entry takes two steps: pProtocolList, then pFirst.
    ProtocolList *pProtocolList;
    struct PhyPortEntry *pNext;
} PhyPortEntry;

typedef struct PhyPortList {
    uint32_t Count;
    PhyPortEntry *pFirst;
    PhyPortEntry *pLast;
} PhyPortList;

typedef struct AdapterEntry {
    char SerialNumber[32];
    uint32_t AdapterType;
    char Manufacturer[80];
    uint16_t VendorID;
    uint16_t SubVendorID;
    uint16_t SubSystemID;
    uint16_t PciBusNumber;
    char FirmwareVersion[32];
    char AdapterModel[32];
    char FlashBIOSVersion[32];
    char FCodeVersion[32];
    char EFIVersion[32];
    char FlashFirmwareVersion[32];
    char FlashMultiBootVersion[32];
    uint32_t ChipRevision;
    char ReservedVersion[32];
    // Fills offsets 384 to 776, where the port list pointer must stand; a field added to the
    // record has to be taken out of this space.
    uint8_t Reserved[392];
    PhyPortList *pPhyPortList;
    struct AdapterEntry *pNext;
} AdapterEntry;

typedef struct AdapterEntryList {
    uint32_t Count;
    AdapterEntry *pFirst;
    AdapterEntry *pLast;
} AdapterEntryList;

} // extern "C"

// The sizes hold only where pointers are 8 bytes. With 4-byte pointers this header would be 12
// bytes and the build would stop here.
static_assert(sizeof(AdapterEntryList) == 24, "AdapterEntryList");
static_assert(offsetof(AdapterEntryList, pFirst) == 8, "AdapterEntryList");
static_assert(offsetof(AdapterEntryList, pLast) == 16, "AdapterEntryList");
static_assert(sizeof(PhyPortList) == 24 && offsetof(PhyPortList, pFirst) == 8 &&
                  offsetof(PhyPortList, pLast) == 16,
              "PhyPortList");
static_assert(sizeof(ProtocolList) == 24 && offsetof(ProtocolList, pFirst) == 8 &&
                  offsetof(ProtocolList, pLast) == 16,
              "ProtocolList");

static_assert(sizeof(AdapterEntry) == 792, "AdapterEntry");
static_assert(offsetof(AdapterEntry, AdapterType) == 32, "AdapterEntry");
static_assert(offsetof(AdapterEntry, Manufacturer) == 36, "AdapterEntry");
static_assert(offsetof(AdapterEntry, VendorID) == 116, "AdapterEntry");
static_assert(offsetof(AdapterEntry, SubVendorID) == 118, "AdapterEntry");
static_assert(offsetof(AdapterEntry, SubSystemID) == 120, "AdapterEntry");
static_assert(offsetof(AdapterEntry, PciBusNumber) == 122, "AdapterEntry");
static_assert(offsetof(AdapterEntry, FirmwareVersion) == 124, "AdapterEntry");
static_assert(offsetof(AdapterEntry, AdapterModel) == 156, "AdapterEntry");
static_assert(offsetof(AdapterEntry, FlashBIOSVersion) == 188, "AdapterEntry");
static_assert(offsetof(AdapterEntry, FCodeVersion) == 220, "AdapterEntry");
static_assert(offsetof(AdapterEntry, EFIVersion) == 252, "AdapterEntry");
static_assert(offsetof(AdapterEntry, FlashFirmwareVersion) == 284, "AdapterEntry");
static_assert(offsetof(AdapterEntry, FlashMultiBootVersion) == 316, "AdapterEntry");
static_assert(offsetof(AdapterEntry, ChipRevision) == 348, "AdapterEntry");
static_assert(offsetof(AdapterEntry, ReservedVersion) == 352, "AdapterEntry");
static_assert(offsetof(AdapterEntry, Reserved) == 384, "AdapterEntry");
static_assert(offsetof(AdapterEntry, pPhyPortList) == 776, "AdapterEntry");
static_assert(offsetof(AdapterEntry, pNext) == 784, "AdapterEntry");

static_assert(sizeof(PhyPortEntry) == 24, "PhyPortEntry");
static_assert(offsetof(PhyPortEntry, BusNumber) == 1, "PhyPortEntry");
static_assert(offsetof(PhyPortEntry, DeviceNumber) == 2, "PhyPortEntry");
static_assert(offsetof(PhyPortEntry, pProtocolList) == 8, "PhyPortEntry");
static_assert(offsetof(PhyPortEntry, pNext) == 16, "PhyPortEntry");

// Depends on the size of ZeltaDevice, so a change to the device record or to a record embedded in
// it shows up here as well as in the assertions on ZeltaDevice.
static_assert(sizeof(ProtocolEntry) == 10480, "ProtocolEntry");
static_assert(offsetof(ProtocolEntry, WWPN) == 8, "ProtocolEntry");
static_assert(offsetof(ProtocolEntry, ZeltaDevice) == 16, "ProtocolEntry");
static_assert(offsetof(ProtocolEntry, Reserved) == 2672, "ProtocolEntry");
static_assert(offsetof(ProtocolEntry, BusNumber) == 10464, "ProtocolEntry");
static_assert(offsetof(ProtocolEntry, DeviceNumber) == 10465, "ProtocolEntry");
static_assert(offsetof(ProtocolEntry, FunctionNumber) == 10466, "ProtocolEntry");
static_assert(offsetof(ProtocolEntry, ProtocolType) == 10468, "ProtocolEntry");
static_assert(offsetof(ProtocolEntry, pNext) == 10472, "ProtocolEntry");

// Checks a field inside an embedded record by adding the member's offset to the field's offset in
// its own type. One argument serves for both because each such member has the name of its global
// type, which the leading :: selects. For PortNumber, 12 for DeviceChipProperty plus 54 within it
// gives 66.
#define ZELTA_DEV_AT(field, sub, at)                                                                         \
    static_assert(offsetof(ZeltaDevice, field) + offsetof(::field, sub) == (at), "ZeltaDevice " #sub)
static_assert(sizeof(ZeltaDevice) == 2656, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceHandle) == 4, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, Instance) == 8, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceChipProperty) == 12, "ZeltaDevice");
ZELTA_DEV_AT(DeviceChipProperty, DeviceId, 14);
ZELTA_DEV_AT(DeviceChipProperty, SubVendorId, 16);
ZELTA_DEV_AT(DeviceChipProperty, SubSystemId, 18);
ZELTA_DEV_AT(DeviceChipProperty, PciBus, 20);
ZELTA_DEV_AT(DeviceChipProperty, PciDevFn, 22);
ZELTA_DEV_AT(DeviceChipProperty, ChipRevision, 40);
ZELTA_DEV_AT(DeviceChipProperty, PortNumber, 66);
static_assert(offsetof(ZeltaDevice, DeviceDriverProperty) == 92, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceNodeProperty) == 196, "ZeltaDevice");
ZELTA_DEV_AT(DeviceNodeProperty, Manufacturer, 204);
ZELTA_DEV_AT(DeviceNodeProperty, Model, 284);
ZELTA_DEV_AT(DeviceNodeProperty, SerialNumber, 316);
ZELTA_DEV_AT(DeviceNodeProperty, DriverVersion, 348);
ZELTA_DEV_AT(DeviceNodeProperty, FirmwareVersion, 380);
ZELTA_DEV_AT(DeviceNodeProperty, OptionRomVersion, 412);
ZELTA_DEV_AT(DeviceNodeProperty, PortInterfaceType, 446);
ZELTA_DEV_AT(DeviceNodeProperty, OptionRomFlags, 456);
ZELTA_DEV_AT(DeviceNodeProperty, FlashFirmwareVersion, 460);
ZELTA_DEV_AT(DeviceNodeProperty, EfiVersion, 464);
ZELTA_DEV_AT(DeviceNodeProperty, FCodeVersion, 468);
static_assert(offsetof(ZeltaDevice, DevicePortProperty) == 584, "ZeltaDevice");
ZELTA_DEV_AT(DevicePortProperty, PortId, 592);
ZELTA_DEV_AT(DevicePortProperty, PortState, 596);
ZELTA_DEV_AT(DevicePortProperty, DeviceName, 602);
ZELTA_DEV_AT(DevicePortProperty, PortSpeed, 636);
ZELTA_DEV_AT(DevicePortProperty, SupportedSpeed, 648);
ZELTA_DEV_AT(DevicePortProperty, PrincipalFabricWWPN, 652);
ZELTA_DEV_AT(DevicePortProperty, AdjacentFabricWWN, 660);
#undef ZELTA_DEV_AT
static_assert(offsetof(ZeltaDevice, Reserved1) == 732, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceStatistics) == 736, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, Reserved2) == 920, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceFlashSequenceNumber) == 932, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceReserved2) == 936, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, Reserved3) == 940, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceInitialNVRAM) == 948, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceCurrentNVRAM) == 1460, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceFlags) == 1972, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, TargetList) == 1976, "ZeltaDevice");
// Adds the list's place in the device to the pointer's place in the header, 1976 + 8, which is
// where a reader working by offset looks for the first target.
static_assert(offsetof(ZeltaDevice, TargetList) + offsetof(ZeltaTargetList, pFirst) == 1984, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, TargetList) + offsetof(ZeltaTargetList, pLast) == 1992, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, BeaconControl) == 2000, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceStateWord1) == 2004, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceStateByte1) == 2012, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceStateQword) == 2016, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, DeviceStateWord3) == 2024, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, MpiConfigCached) == 2028, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, MpiConfigCache) == 2032, "ZeltaDevice");
static_assert(offsetof(ZeltaDevice, NVMeHostInfo) == 2144, "ZeltaDevice");

// The links come last, at 1424 and 1432, so a change in the size of any embedded record ahead of
// them, NvmeTargetInfo included, moves them and is caught here.
static_assert(sizeof(ZeltaTarget) == 1440, "ZeltaTarget");
static_assert(offsetof(ZeltaTarget, TargetInquiryData) == 160, "ZeltaTarget");
static_assert(offsetof(ZeltaTarget, LunList) == 224, "ZeltaTarget");
static_assert(offsetof(ZeltaTarget, LunList) + offsetof(ZeltaLunList, pFirst) == 232, "ZeltaTarget");
static_assert(offsetof(ZeltaTarget, LunList) + offsetof(ZeltaLunList, pLast) == 240, "ZeltaTarget");
static_assert(offsetof(ZeltaTarget, NvmeTargetInfo) == 400, "ZeltaTarget");
static_assert(offsetof(ZeltaTarget, pNext) == 1424, "ZeltaTarget");
static_assert(offsetof(ZeltaTarget, pPrev) == 1432, "ZeltaTarget");
static_assert(sizeof(ZeltaTargetList) == 24, "ZeltaTargetList");

static_assert(sizeof(ZeltaLun) == 392, "ZeltaLun");
static_assert(offsetof(ZeltaLun, LunOSDeviceName) == 96, "ZeltaLun");
// An odd offset is fine for this field because it is an array of char; it follows directly on the
// single flag byte at 364.
static_assert(offsetof(ZeltaLun, NvmeLunRevision) == 365, "ZeltaLun");
static_assert(offsetof(ZeltaLun, pNext) == 376, "ZeltaLun");
static_assert(offsetof(ZeltaLun, pPrev) == 384, "ZeltaLun");
