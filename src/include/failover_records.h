// The failover driver's records: the adapter identity, the target and LUN
// lists, the path query, the driver version and the load-balancing policy,
// which the configuration-file layer and the core's discovery exchange.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define FO_CAP_NONE 0x30000002u
#define FO_CAP_TARGET 0x30000003u
#define FO_CAP_LUN 0x30000004u
#define FO_API_VERSION 0x3000109u

// Every store file that cannot be opened, read or parsed.
#define FO_ERR_STORE 0x20000078u
// A store whose option holds a plain number.
#define FO_ERR_NUMBER_OPTION 0x20000076u
// Older names of the two statuses.
#define FO_ERR_NO_STORED_DATA FO_ERR_NUMBER_OPTION
#define FO_ERR_NO_STORED_DATA2 FO_ERR_STORE

// Failover list layouts.
#define FO_SYSPARAMS_SIZE 64u
#define FO_PATHS_SIZE 11320u
#define FO_PATHS_INDEX_OFFSET 40u
#define FO_PATHS_ENTRY_OFFSET 4140u
#define FO_PATHS_ENTRY_SIZE 28u
#define FO_LIST_HEADER 32u
#define FO_LIST_MAX_ENTRIES 256u
#define FO_MAX_LUNS 4096u
#define FO_TARGET_ENTRY_SIZE 32u
#define FO_TARGET_DATA_SIZE (FO_LIST_HEADER + FO_LIST_MAX_ENTRIES * FO_TARGET_ENTRY_SIZE) // 8224
#define FO_LUN_ENTRY_SIZE 4128u
#define FO_LUN_ENTRY_LUNS 32u // offset of the per-LUN bytes in an entry
#define FO_LUN_DATA_SIZE (FO_LIST_HEADER + FO_LIST_MAX_ENTRIES * FO_LUN_ENTRY_SIZE) // 1,056,800

// LUN flag bits.
#define FO_LUN_ENABLED 0x80u
#define FO_LUN_PREFERRED 0x40u

#pragma pack(push, 1)
// Adapter identity handed to the failover list calls.
struct FoHbaData {
    uint8_t NodeName[8];
    uint8_t PortName[8];
    char Model[32];
    uint8_t Reserved[80];
};

struct FoPortSummaryEntry {
    uint8_t Reserved0[2];
    uint8_t DeviceIndex;
    uint8_t TargetId;
    uint8_t Reserved1[4];
    uint8_t Control; // 0x10 known across adapters by port name, 0x40 no preferred masks
    uint8_t Reserved2[3];
    uint8_t PortId[3];
    uint8_t Reserved3;
    uint8_t NodeName[8];
    uint8_t PortName[8];
};

struct FOPortSummaryList {
    uint16_t Reserved0;
    uint16_t EntryCount;
    uint8_t Reserved1[28];
    FoPortSummaryEntry Entry[FO_LIST_MAX_ENTRIES];
};

struct FoLunDataEntry {
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint8_t Reserved0[2];
    uint8_t DeviceIndex;
    uint8_t TargetId;
    uint8_t Reserved1[12];
    uint8_t Lun[FO_MAX_LUNS];
};

struct FOLunDataList {
    uint16_t Reserved0;
    uint16_t EntryCount;
    uint8_t Reserved1[28];
    FoLunDataEntry Entry[FO_LIST_MAX_ENTRIES];
};

// Path query of ISDFoGetPaths and ISDFoSetCurrentPath.
struct FoPathQuery {
    uint8_t Instance;
    uint8_t Reserved;
    uint16_t AddressType; // 1 node name, 2 port name, 3 port id, 4 target number
    uint8_t Address[8];
    uint16_t Lun;
    uint16_t PathIndex; // ISDFoSetCurrentPath only
};

struct FoDriverVersion {
    uint16_t Field0;
    uint8_t Field1;
    uint8_t Reserved;
    char Version1[16];
    char Version2[16];
};

struct FoLbEntry {
    uint8_t NodeName[8];
    uint32_t Type; // 0: no load-balancing token
    uint8_t Reserved[12];
};

struct FoLbPolicy {
    uint16_t HostNumber;
    uint16_t EntryCount;
    uint8_t Reserved[28];
    FoLbEntry Entry[FO_LIST_MAX_ENTRIES];
};
#pragma pack(pop)

static_assert(sizeof(FoHbaData) == 128, "FoHbaData");
static_assert(offsetof(FoHbaData, PortName) == 8, "FoHbaData");
static_assert(offsetof(FoHbaData, Model) == 16, "FoHbaData");
static_assert(sizeof(FoPortSummaryEntry) == FO_TARGET_ENTRY_SIZE, "FoPortSummaryEntry");
static_assert(offsetof(FoPortSummaryEntry, DeviceIndex) == 2, "FoPortSummaryEntry");
static_assert(offsetof(FoPortSummaryEntry, TargetId) == 3, "FoPortSummaryEntry");
static_assert(offsetof(FoPortSummaryEntry, Control) == 8, "FoPortSummaryEntry");
static_assert(offsetof(FoPortSummaryEntry, PortId) == 12, "FoPortSummaryEntry");
static_assert(offsetof(FoPortSummaryEntry, NodeName) == 16, "FoPortSummaryEntry");
static_assert(offsetof(FoPortSummaryEntry, PortName) == 24, "FoPortSummaryEntry");
static_assert(sizeof(FOPortSummaryList) == FO_TARGET_DATA_SIZE, "FOPortSummaryList");
static_assert(offsetof(FOPortSummaryList, EntryCount) == 2, "FOPortSummaryList");
static_assert(offsetof(FOPortSummaryList, Entry) == FO_LIST_HEADER, "FOPortSummaryList");
static_assert(sizeof(FoLunDataEntry) == FO_LUN_ENTRY_SIZE, "FoLunDataEntry");
static_assert(offsetof(FoLunDataEntry, DeviceIndex) == 18, "FoLunDataEntry");
static_assert(offsetof(FoLunDataEntry, TargetId) == 19, "FoLunDataEntry");
static_assert(offsetof(FoLunDataEntry, Lun) == FO_LUN_ENTRY_LUNS, "FoLunDataEntry");
static_assert(sizeof(FOLunDataList) == FO_LUN_DATA_SIZE, "FOLunDataList");
static_assert(offsetof(FOLunDataList, Entry) == FO_LIST_HEADER, "FOLunDataList");
static_assert(sizeof(FoPathQuery) == 16, "FoPathQuery");
static_assert(offsetof(FoPathQuery, AddressType) == 2, "FoPathQuery");
static_assert(offsetof(FoPathQuery, Address) == 4, "FoPathQuery");
static_assert(offsetof(FoPathQuery, Lun) == 12, "FoPathQuery");
static_assert(offsetof(FoPathQuery, PathIndex) == 14, "FoPathQuery");
static_assert(sizeof(FoDriverVersion) == 36, "FoDriverVersion");
static_assert(sizeof(FoLbEntry) == 24, "FoLbEntry");
static_assert(sizeof(FoLbPolicy) == 6176, "FoLbPolicy");
static_assert(offsetof(FoLbPolicy, Entry) == 32, "FoLbPolicy");
