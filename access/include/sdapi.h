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
// Quality of service, converged adapters, serdes registers and flash update
// sessions.

#define SD_ERR_OPTROM_TOO_BIG 0x20000084u
#define SD_ERR_REGION_NOT_FOUND 0x200000ADu
#define SD_ERR_SESSION_IN_PROGRESS 0x200000C0u
#define SD_ERR_SESSION_EXPIRED 0x200000C1u
#define SD_ERR_NOT_ACTIVATED 0x20000100u

#define SD_FLASH_UPDATE_ONLINE_ACTIVATION 0x4ull

#pragma pack(push, 1)

// One QoS table entry (32 bytes).
typedef struct SDQosEntry {
    uint8_t qos[3];
    uint8_t rsvd0;
    uint8_t wwpn[8];
    uint8_t rsvd1[20];
} SDQosEntry;

// QoS table of SDGetQoS and SDSetQoS; the caller sizes it 4 + 32 * count.
typedef struct SDQosTable {
    uint16_t count;
    uint16_t count_hi; // the driver fills the count as a 32-bit word
    SDQosEntry entry[1];
} SDQosTable;

// LUN QoS of one target (272 bytes).
typedef struct SDLunQos {
    uint8_t wwpn[8];
    uint8_t rsvd[8];
    uint8_t qos[256];
} SDLunQos;

// The management form of the converged engine request; only the data
// buffer size and address are read here.
typedef struct SDCorvoRequest {
    uint16_t operation;
    uint32_t param[3];
    uint32_t total_byte_count;
    uint64_t data; // address of the data buffer
} SDCorvoRequest;

#pragma pack(pop)

SDStatus SDGetQoS(uint32_t handle, SDQosTable *table);
SDStatus SDSetQoS(uint32_t handle, SDQosTable *table);
SDStatus SDGetLunQosEnable(uint32_t handle, uint32_t reserved, uint8_t *enabled);
SDStatus SDGetLunQos(uint32_t handle, uint32_t reserved, SDLunQos *lun_qos);
SDStatus SDSetLunQos(uint32_t handle, uint32_t reserved, SDLunQos *lun_qos);

SDStatus SDGetCnaPortData(uint32_t handle, uint32_t reserved, uint32_t op, void *buf, uint32_t *len);
SDStatus SDCorvoMgt(uint32_t handle, uint16_t op, SDCorvoRequest *req);
SDStatus SDGetFCSerDesRegister(uint32_t handle, uint32_t reserved, uint16_t addr, uint16_t *value);
SDStatus SDSetFCSerDesRegister(uint32_t handle, uint32_t reserved, uint16_t addr, uint16_t value);
SDStatus SDGetFCSerDesRegisterEx(uint32_t handle, uint32_t reserved, uint32_t addr, uint32_t *value);
SDStatus SDSetFCSerDesRegisterEx(uint32_t handle, uint32_t reserved, uint32_t addr, uint32_t value);

SDStatus SDGetFlashUpdateCapabilities(uint32_t handle, uint32_t reserved, uint64_t *caps);
SDStatus SDSendFlashUpdateFWAttributes(uint32_t handle, uint32_t reserved, uint64_t attrs, uint32_t attr_word);
SDStatus SDStartFlashUpdate(uint32_t handle, uint32_t reserved, int32_t *token);
SDStatus SDEndFlashUpdate(uint32_t handle, uint32_t reserved, uint32_t token);
SDStatus SDOnlineActivateFlashUpdate(uint32_t handle);

#ifdef __cplusplus
}
#endif
