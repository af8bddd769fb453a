// Failover and driver feature queries of the configuration-file layer
// that the management core uses.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define FO_CAP_NONE 0x30000002u
#define FO_CAP_TARGET 0x30000003u
#define FO_CAP_LUN 0x30000004u

// Failover HBA record handed to the failover store calls.
#pragma pack(push, 1)
struct FoHbaRecord {
    uint8_t WWNN[8];
    uint8_t WWPN[8];
    char Model[32];
};
// Path query of ISDFoGetPaths.
struct FoPathQuery {
    uint16_t Instance;
    uint16_t AddressType; // 1 node WWN, 2 port WWN, 3 port id
    uint8_t Address[8];
    uint32_t Reserved;
};
#pragma pack(pop)

// Failover list layouts.
#define FO_SYSPARAMS_SIZE 64u
#define FO_PATHS_SIZE 11320u
#define FO_PATHS_INDEX_OFFSET 40u
#define FO_PATHS_ENTRY_OFFSET 4140u
#define FO_PATHS_ENTRY_SIZE 28u
#define FO_LIST_HEADER 32u
#define FO_LIST_MAX_ENTRIES 256u
#define FO_TARGET_ENTRY_SIZE 32u
#define FO_TARGET_DATA_SIZE (FO_LIST_HEADER + FO_LIST_MAX_ENTRIES * FO_TARGET_ENTRY_SIZE) // 8224
#define FO_LUN_ENTRY_SIZE 4128u
#define FO_LUN_ENTRY_LUNS 32u // offset of the per-LUN bytes in an entry
#define FO_LUN_DATA_SIZE (FO_LIST_HEADER + FO_LIST_MAX_ENTRIES * FO_LUN_ENTRY_SIZE) // 1,056,800

// Statuses of the failover store for stored data that is not there.
#define FO_ERR_NO_STORED_DATA 0x20000076u
#define FO_ERR_NO_STORED_DATA2 0x20000078u

extern "C" {

uint32_t ISDFoGetSysParams(uint32_t handle, void *params);
uint32_t ISDFoSetSysParams(uint32_t handle, const void *params);
uint32_t ISDFoGetPaths(uint32_t handle, const FoPathQuery *query, void *paths);
uint32_t ISDFoGetTargetData(uint32_t handle, uint32_t instance, const FoHbaRecord *hba, void *list,
                            uint16_t selector);
uint32_t ISDFoSetTargetData(uint32_t handle, uint32_t instance, const FoHbaRecord *hba, const void *list,
                            uint16_t selector);
uint32_t ISDFoGetLunData(uint32_t handle, uint32_t instance, const FoHbaRecord *hba, void *list, uint16_t selector);
uint32_t ISDFoSetLunData(uint32_t handle, uint32_t instance, const FoHbaRecord *hba, const void *list,
                         uint16_t selector);

// The persistent configuration store the failover lists are kept in
// (kind 0 target data, 1 LUN data).
uint32_t FoStoreRead(uint32_t kind, uint32_t instance, const FoHbaRecord *hba, void *list, uint32_t size);
uint32_t FoStoreWrite(uint32_t kind, uint32_t instance, const FoHbaRecord *hba, const void *list, uint32_t size);

uint32_t ISDFoGetFoCapability(uint32_t handle, uint32_t *capability);
uint32_t ISDFoGetApiVersion(char *buf, size_t size);
uint32_t ISDFoGetFoDriverVersion(uint32_t handle, void *version);
uint32_t SDGetHbaSupportedFeatureList(uint32_t handle, void *list);

// A new zero-filled copy of the text's last count characters (all of
// them when the text is shorter), released with CoreFree; null for a null
// or empty text or without memory.
char *RightTrim(const char *text, uint32_t count);

} // extern "C"
