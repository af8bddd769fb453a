// The configuration-file layer: the adapter subsystem-id list, the
// encryption-capable test, the failover interface with its configuration
// store, the legacy driver's HBA feature list and the string helpers.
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
