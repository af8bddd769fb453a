// Boot records of the configuration stores: one port's FC-NVMe boot block
// as the adapter's boot code reads it from flash (little-endian, 2,560
// bytes at the start of the port's 4 KiB slot), and the requested boot
// entry that the command line's FC and NVMe boot commands queue.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef struct FcNVMeBootEntry {
    uint8_t TargetWWPN[8];
    uint8_t TargetWWNN[8];
    uint32_t TargetNSID;
    uint16_t ControllerID;
    uint8_t Reserved1[2];
    uint8_t Flags; // non-zero: the drive boots
    uint8_t Reserved2[3];
    char TargetNQN[256];
} FcNVMeBootEntry;

#define FC_NVME_BOOT_ENTRIES 8
#define FC_NVME_BOOT_PARAMS_SIZE 2560u
#define FC_NVME_BOOT_SIGNATURE 0x4D564E5Au // "ZNVM" read as a little-endian word
#define FC_NVME_BOOT_VERSION 2u

typedef struct FcNVMeBootParams {
    uint32_t Signature;
    uint32_t Version;
    uint32_t Length; // bytes the checksum covers
    uint32_t Checksum;
    FcNVMeBootEntry BootEntry[FC_NVME_BOOT_ENTRIES];
    char HostNQN[256];
    uint8_t HostID[16];
} FcNVMeBootParams;

// One requested boot entry of the command line; FC and NVMe entries share
// the record and the list.
typedef struct BootDeviceEntry {
    uint8_t TargetWWNN[8];
    uint8_t TargetWWPN[8]; // all zero: clear the slot
    uint32_t TargetId;
    uint32_t LunID;  // NVMe: the namespace id
    uint32_t Entry;  // boot slot 0 (primary) to 7
    uint32_t Option; // NVMe: the operation mode
    uint16_t ControllerID;
    uint8_t Flags;
    uint8_t Marker; // 2 in entries of the NVMe builders
    char TargetNQN[256];
    struct BootDeviceEntry *Next;
} BootDeviceEntry;

#ifdef __cplusplus
static_assert(sizeof(FcNVMeBootEntry) == 284, "FcNVMeBootEntry");
// The storage port name leads each entry, the node name follows: the
// library and the daemon read the entries by this one layout.
static_assert(offsetof(FcNVMeBootEntry, TargetWWPN) == 0, "FcNVMeBootEntry");
static_assert(offsetof(FcNVMeBootEntry, TargetWWNN) == 8, "FcNVMeBootEntry");
static_assert(offsetof(FcNVMeBootEntry, TargetNSID) == 16, "FcNVMeBootEntry");
static_assert(offsetof(FcNVMeBootEntry, ControllerID) == 20, "FcNVMeBootEntry");
static_assert(offsetof(FcNVMeBootEntry, Flags) == 24, "FcNVMeBootEntry");
static_assert(offsetof(FcNVMeBootEntry, TargetNQN) == 28, "FcNVMeBootEntry");
static_assert(sizeof(FcNVMeBootParams) == FC_NVME_BOOT_PARAMS_SIZE, "FcNVMeBootParams");
static_assert(offsetof(FcNVMeBootParams, Checksum) == 12, "FcNVMeBootParams");
static_assert(offsetof(FcNVMeBootParams, BootEntry) == 16, "FcNVMeBootParams");
static_assert(offsetof(FcNVMeBootParams, HostNQN) == 2288, "FcNVMeBootParams");
static_assert(offsetof(FcNVMeBootParams, HostID) == 2544, "FcNVMeBootParams");
static_assert(offsetof(BootDeviceEntry, TargetWWPN) == 8, "BootDeviceEntry");
static_assert(offsetof(BootDeviceEntry, TargetId) == 16, "BootDeviceEntry");
static_assert(offsetof(BootDeviceEntry, Entry) == 24, "BootDeviceEntry");
static_assert(offsetof(BootDeviceEntry, ControllerID) == 32, "BootDeviceEntry");
static_assert(offsetof(BootDeviceEntry, Flags) == 34, "BootDeviceEntry");
static_assert(offsetof(BootDeviceEntry, TargetNQN) == 36, "BootDeviceEntry");
#endif
