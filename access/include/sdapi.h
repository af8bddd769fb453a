// Device-management API of the access library: the SD entry points the
// management library calls directly. Results are SDStatus values.
#pragma once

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

const char *SDGetErrorString(uint32_t status);
SDStatus SDXlateNLXErr(uint32_t driver_status, uint32_t scsi_status);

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
uint32_t SDGetVariableValue(uint32_t handle, void *nvram, uint32_t id);
SDStatus SDSetVariableValue(uint32_t handle, void *nvram, uint32_t id, uint32_t value);
SDStatus SDReloadNvramAndInitFw(uint32_t handle, uint32_t reserved);
SDStatus SDUpdateOptionRomEx2(uint32_t handle, uint32_t options, void *buffer, uint32_t size, uint32_t region);

#ifdef __cplusplus
}
#endif
