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

// Adapter events: enable, read and disable per port. Each event record of
// SDGetAen is 16 bytes; only its first 32-bit word, the type, is written.
#define SD_AEN_RECORD_SIZE 16u
SDStatus SDEnableAen(uint32_t handle);
SDStatus SDDisableAen(uint32_t handle);
SDStatus SDGetAen(uint32_t handle, void *records, uint32_t size, uint32_t *count);

// Diagnostics and statistics. Unused arguments are kept for the callers'
// calling shape. The world-wide address is a 16-bit type (2: a WWPN)
// followed by the 8-byte name.
SDStatus SDGetStatistics(uint32_t handle, uint32_t unused, void *stats);
SDStatus SDGetStatisticsFC(uint32_t handle, uint16_t unused, const void *address, void *stats);
SDStatus SDGetPortStatisticsFC(uint32_t handle, uint16_t unused, const void *address, void *stats);
SDStatus SDResetStatistics(uint32_t handle);
SDStatus SDRunDiagLoopbackEx(uint32_t handle, uint32_t unused, uint16_t options, const void *xmit,
                             uint32_t xfer_len, void *recv, uint32_t recv_len, uint32_t count, void *result);
SDStatus SDRunDiagLoopback(uint32_t handle, uint32_t unused, uint16_t options, const void *xmit, uint16_t xfer_len,
                           void *recv, uint16_t recv_len, uint16_t count, void *result);
SDStatus SDGetBoardTemp(uint32_t handle, uint32_t unused, uint32_t *temp, uint16_t size);
SDStatus SDReadSerdesParams(uint32_t handle, void *buf, uint32_t size);
SDStatus SDGetTraceBuffer(uint32_t handle, void *buf, uint32_t *size);
SDStatus SDGetBeaconControl(uint32_t handle, uint32_t *state);
SDStatus SDUpdateBeaconControl(uint32_t handle, uint32_t state);
SDStatus SDGetBBCRData(uint32_t handle, uint32_t unused, void *bbcr);
SDStatus SDGetPrivStats(uint32_t handle, uint32_t unused, void *buf, uint32_t size);
SDStatus SDGetPrivStatsEx(uint32_t handle, uint32_t unused, void *buf, uint32_t size, uint32_t selector);
SDStatus SDRunDportDiagEx(uint32_t handle, uint32_t unused, void *result);
SDStatus SDRunDportDiagEx2(uint32_t handle, uint32_t unused, void *result);

#define SD_LOOPBACK_RESULT_SIZE 13u
#define SD_TRACE_BUFFER_MIN 0x30000u
#define SD_BBCR_RECORD_SIZE 5u
#define SD_DPORT_RESULT_SIZE 72u
#define SD_DPORT_RESULT_V2_SIZE 1146u

#ifdef __cplusplus
}
#endif
