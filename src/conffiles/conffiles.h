// The configuration-file layer: the adapter subsystem-id list, the
// encryption-capable test, the failover interface with its configuration
// store, the legacy driver's HBA feature list and the string helpers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "failover_records.h"

#pragma pack(push, 1)
struct HbaFeatureEntry {
    uint32_t Version;
    uint32_t Size;
    uint32_t FeatureId;
    uint32_t Group;
    uint32_t Minimum;
    uint32_t Maximum;
    uint32_t Default;
    uint32_t Current;
    uint32_t Flags;
    uint32_t Reserved0;
    char Name[40];
    uint64_t Reserved1;
};

struct HbaFeatureList {
    uint32_t Count;
    HbaFeatureEntry Entry[1];
};

struct HbaFeatureSetting {
    uint32_t FeatureId;
    uint32_t Value;
    uint32_t Flag;
    uint32_t Reserved;
};

struct HbaFeatureSetList {
    uint32_t Count;
    HbaFeatureSetting Entry[1];
};

struct DrvParamOption {
    uint16_t Set;
    uint16_t Remove;
    int32_t Value;
    char Name[32];
};
#pragma pack(pop)

static_assert(sizeof(HbaFeatureEntry) == 88, "HbaFeatureEntry");
static_assert(offsetof(HbaFeatureEntry, Current) == 28, "HbaFeatureEntry");
static_assert(offsetof(HbaFeatureEntry, Flags) == 32, "HbaFeatureEntry");
static_assert(offsetof(HbaFeatureEntry, Name) == 40, "HbaFeatureEntry");
static_assert(offsetof(HbaFeatureList, Entry) == 4, "HbaFeatureList");
static_assert(sizeof(HbaFeatureSetting) == 16, "HbaFeatureSetting");
static_assert(offsetof(HbaFeatureSetList, Entry) == 4, "HbaFeatureSetList");
static_assert(sizeof(DrvParamOption) == 40, "DrvParamOption");
static_assert(offsetof(DrvParamOption, Name) == 8, "DrvParamOption");

// One entry of the adapter subsystem-id list.
struct SubSystemIDEntry {
    char SubSystemDeviceId[20];
    char SubSystemVendorId[20];
    char ChipName[10];
    char Description[128];
    char Supported[10];
    char Flag6[10];
    char Flag7[10];
    SubSystemIDEntry *Next;
};

// The Blowfish state: P-array, then the four S-boxes.
struct BlowfishState {
    uint32_t P[18];
    uint32_t S[4][256];
};
static_assert(sizeof(BlowfishState) == (18 + 1024) * 4, "BlowfishState");

struct CoreDevice;

extern "C" {

// Subsystem-id list.
SubSystemIDEntry *BuildSubSystemListFromFile(const char *path);
SubSystemIDEntry *BuildSubSystemListFromEncryptedFile(const char *path, const uint8_t *key, uint16_t key_len);
SubSystemIDEntry *FindSubSystemInSubSystemList(SubSystemIDEntry *list, uint16_t ssdid, uint16_t ssvid);
SubSystemIDEntry *AddSubSystemToSubSystemList(SubSystemIDEntry **head, const char *f1, const char *f2,
                                              const char *f3, const char *f4, const char *f5, const char *f6,
                                              const char *f7);
SubSystemIDEntry *CreateNewSubSystemID(void);
uint32_t PopulateSubSystemData(SubSystemIDEntry *entry, char *line, uint32_t size);
void PrintSubSystemIDList(const SubSystemIDEntry *list);
uint32_t CountSubSystemID(const SubSystemIDEntry *list);
void DeleteSubSystemIDList(SubSystemIDEntry **head);
int32_t CoreCheckConfigFile(const char *path);
uint32_t CoreIsAdapterWithEncryption(const CoreDevice *dev);

// Blowfish and the hex-text routines.
void BlowfishInit(BlowfishState *state, const uint8_t *key, uint32_t key_len);
void BlowfishEncrypt(const BlowfishState *state, uint32_t *left, uint32_t *right);
void BlowfishDecrypt(const BlowfishState *state, uint32_t *left, uint32_t *right);
void BlowfishEncryptBlock(const BlowfishState *state, uint8_t *out, uint32_t out_off, const uint8_t *in,
                          uint32_t in_off);
void BlowfishDecryptBlock(const BlowfishState *state, uint8_t *out, uint32_t out_off, const uint8_t *in,
                          uint32_t in_off);
uint32_t BlowfishEncryptBuffer(const BlowfishState *state, uint8_t *out, const uint8_t *in, uint32_t len);
uint32_t BlowfishDecryptBuffer(const BlowfishState *state, uint8_t *out, const uint8_t *in, uint32_t len);
// out must hold 2 x (the text length rounded up to 8) + 1 characters.
int32_t CoreEncryptHexBuffer(char *out, const char *in);
// Refuses (-1) an output smaller than len / 2 bytes.
int32_t CoreDecryptHexBuffer(uint8_t *out, size_t out_size, const char *hex, uint16_t len);
void ConvertByteArrayToEncodedString(char *out, const uint8_t *bytes, uint32_t count);
// The number of bytes written, or -1 when out_size is too small.
int32_t ConvertEncodedStringToByteArray(uint8_t *out, size_t out_size, const char *hex);

// Failover driver interface.
uint32_t XovFailOverDeviceIoControl(uint32_t handle, uint32_t code, uint16_t value, void *in, uint32_t in_len,
                                    void *out, uint32_t out_len, uint32_t *ret_len);
uint32_t ISDFoGetFoCapability(uint32_t handle, uint32_t *capability);
uint32_t ISDFoGetApiVersion(char *buf, size_t size);
uint32_t ISDFoGetFoDriverVersion(uint32_t handle, FoDriverVersion *version);
uint32_t ISDFoGetSysParams(uint32_t handle, void *params);
uint32_t ISDFoSetSysParams(uint32_t handle, const void *params);
uint32_t ISDFoGetPaths(uint32_t handle, const FoPathQuery *query, void *paths);
uint32_t ISDFoSetCurrentPath(uint32_t handle, const FoPathQuery *query);
uint32_t ISDFoGetStatistics(uint32_t handle, uint32_t instance);
uint32_t ISDFoResetStatistics(uint32_t handle, uint32_t instance);
uint32_t ISDFoGetTargetData(uint32_t handle, uint32_t instance, const FoHbaData *hba, FOPortSummaryList *list,
                            uint16_t persistent);
uint32_t ISDFoSetTargetData(uint32_t handle, uint32_t instance, const FoHbaData *hba, const FOPortSummaryList *list,
                            uint16_t persistent);
uint32_t ISDFoGetLunData(uint32_t handle, uint32_t instance, const FoHbaData *hba, FOLunDataList *list,
                         uint16_t persistent);
uint32_t ISDFoSetLunData(uint32_t handle, uint32_t instance, const FoHbaData *hba, const FOLunDataList *list,
                         uint16_t persistent);
uint32_t ISDFoGetPersistentDeviceEntryList(uint8_t *names);
uint32_t ISDFoGetPersistentTargetEntryList(uint8_t *names);
uint32_t ISDFoDeletePersistentTargetEntry(const uint8_t *node_name);
uint32_t ISDFoDeletePersistentDeviceEntry(const uint8_t *port_name);
uint32_t ISDFoGetLBPolicy(uint32_t handle, uint32_t instance, FoLbPolicy *policy, uint16_t persistent);
uint32_t ISDFoSetLBPolicy(uint32_t handle, uint32_t instance, FoLbPolicy *policy, uint16_t persistent);
uint32_t xovapi_hba_support_new_cfg_store(uint32_t handle, uint32_t instance);
uint32_t xovapi_drvr_support_new_cfg_store(const char *driver, uint8_t *found);
// Copies the text without its leading blanks and tabs (out may be text).
void RemoveLeadingSpaces(const char *text, char *out);
// Appends the 8-byte name to the list of count names (at most 32) unless
// it is listed.
void AddUniqueTargetToPersistentList(const uint8_t *name, uint8_t *list, uint32_t *count);

// HBA feature list of the legacy driver.
uint32_t SDGetHbaSupportedFeatureList(uint32_t handle, void *list);
uint32_t SDGetHbaFeature(uint32_t handle, uint32_t feature, HbaFeatureEntry *entry);
uint32_t SDSetHbaFeature(uint32_t handle, uint32_t feature, uint32_t value, uint32_t flag);
uint32_t SDSetHbaFeatureList(uint32_t handle, void *list);

// A new zero-filled copy of the text's last count characters (all of
// them when the text is shorter), released with CoreFree; null for a null
// or empty text or without memory.
char *RightTrim(const char *text, uint32_t count);

} // extern "C"
