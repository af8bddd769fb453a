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

#ifdef __cplusplus
}
#endif
