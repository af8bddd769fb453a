// The daemon's adapter to the management library.
#pragma once

#include <pthread.h>
#include <cstdint>

#include "zelta_api.h"

typedef uint32_t KRBN_FC_PRVDR_STATUS;
using KrbnFcStatus = KRBN_FC_PRVDR_STATUS;

// Provider status codes of its own.
enum : uint32_t {
    KRBN_FC_PRVDR_SUCCESS = 0,
    KRBN_FC_PRVDR_INVALID_PARAMETER = 2,
    KRBN_FC_PRVDR_VIRTUAL_PORT = 29,
    KRBN_FC_PRVDR_NO_MEMORY = 40,
    KRBN_FC_PRVDR_OPTION_UNSUPPORTED = 113,
    KRBN_FC_PRVDR_NO_HBA = 114,
    KRBN_FC_PRVDR_DRIVER_UNSUPPORTED = 118,
    KRBN_FC_PRVDR_SCM_FABRIC_UNAVAILABLE = 301,
    KRBN_FC_PRVDR_INVALID_PATH_FORMAT = 500,
    KRBN_FC_PRVDR_DIRECTORY_MISSING = 501,
    KRBN_FC_PRVDR_FILE_NAME_MISSING = 502,
    KRBN_FC_PRVDR_PLWT_DISABLED = 503,
    KRBN_FC_PRVDR_FAILURE = 0xFFFFFFFFu,
};

// Size of the buffers that status texts are written into.
#define KRBN_FC_PRVDR_STATUS_TEXT_SIZE 128

// Loads and initializes the management library; 0 or the failing step's status.
KrbnFcStatus KRBN_FC_PRVDR_LoadZeltaLibrary(bool load);

void KRBN_FC_PRVDR_InitLock(pthread_mutex_t *mutex);
void KRBN_FC_PRVDR_Lock(pthread_mutex_t *mutex);
void KRBN_FC_PRVDR_Unlock(pthread_mutex_t *mutex);

// Status texts: nothing is written to a null buffer or one below 128 bytes.
void KRBN_FC_PRVDR_GetStatusString(KRBN_FC_PRVDR_STATUS status, char *buffer, uint16_t size);

// Bounded text utilities; the size is the destination's capacity.
int KRBN_FC_PRVDR_Snprintf(char *dest, size_t size, size_t count, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void KRBN_FC_PRVDR_StrCopy(char *dest, size_t size, const char *src);
void KRBN_FC_PRVDR_StrCopyN(char *dest, size_t size, const char *src, size_t count);
void KRBN_FC_PRVDR_StrCat(char *dest, size_t size, const char *src);
void KRBN_FC_PRVDR_StrAppend(char *dest, size_t size, const char *src, size_t count);
void KRBN_FC_PRVDR_ReplaceCRWithSpace(char *text);
void KRBN_FC_PRVDR_LTrim(char *text);
void KRBN_FC_PRVDR_Trim(char *text);
bool KRBN_FC_PRVDR_IsDelimiterChar(char c);
bool KRBN_FC_PRVDR_IsCommentChar(char c);
char *KRBN_FC_PRVDR_SubString(const char *text, int8_t first, int8_t last);
bool KRBN_FC_PRVDR_CompareWWN(const uint8_t *a, const uint8_t *b);
bool KRBN_FC_PRVDR_ComparePortID(const uint8_t *a, const uint8_t *b);

// Checks of user input and paths, and device accessors.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidateUserDataPattern(const char *pattern, uint32_t length, uint8_t *out,
                                                          char *message, size_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ValidateWWPN(const char *wwpn, uint32_t length, uint8_t *out);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckIfFileAlreadyPresent(const char *path, uint8_t *present);
void KRBN_FC_PRVDR_GetAdapterChipVersion(uint16_t revision, uint32_t chipKind, char *text, size_t size);
void KRBN_FC_PRVDR_GetDriverVersion(const ZeltaDevice *device, void *unused, char *out);
bool KRBN_FC_PRVDR_IsWindowsDriverWithSupportedSpeed(const char *version);

// Port state and speed texts of one device.
KRBN_FC_PRVDR_STATUS GetPortStatus(const ZeltaDevice *device, char *text, size_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetActualDataRate(const ZeltaDevice *device, char *text, size_t size);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSupportedSpeed(const ZeltaDevice *device, uint32_t chipKind, char *text,
                                                     size_t size, uint32_t *maxSpeed);

// Congestion texts of a port record.
typedef struct TSSR_ZELTA_PLWT_TEXTS {
    char CongestionCurrentState[32];
    char LastEventKind[32];
    char SecondsSinceLastEvent[32];
    char LinkIntegrityEventType[32];
    char LinkIntegrityEventThreshold[32];
    char DeliveryReasonCode[32];
    char CongestionEventType[32];
    char CongestionEventPeriod[32];
    char CongestionSeverity[32];
    char FabricConnectionFlags[64];
    char LinkIntegrityEvents[32];
    char DeliveryNotificationEvents[32];
} TSSR_ZELTA_PLWT_TEXTS;

// Congestion state of one target.
typedef struct TSSR_ZELTA_TARGET_PLWT_STATE {
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint8_t PortID[3];
    char CurrentState[128];
    char LastEvent[128];
    char SecondsSinceLastEvent[32];
    char LinkIntegrityEventType[32];
    char LinkIntegrityEventThreshold[32];
    char DeliveryReasonCodeType[32];
    char PeerCongestionEventType[32];
    char PeerCongestionEventPeriod[32];
    char LinkIntegrityEvents[32];
    char VirtualLane[64];
    char IOThrottling[32];
} TSSR_ZELTA_TARGET_PLWT_STATE;

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortPLWTStatsDetails(const ZeltaDevice *device, TSSR_ZELTA_PLWT_TEXTS *texts);
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetPLWTStatsDetails(const ZeltaDevice *device, const ZeltaTarget *target,
                                                            TSSR_ZELTA_TARGET_PLWT_STATE *state);
