// Functions the load calls that wait for their own code. Each answers the
// nearest failure its caller knows and nothing else.
#include <errno.h>

#include "xov_internal.h"

// Waits for the event database.
XOV_EXPORT uint32_t xovfcapi_open_database(int32_t *) { errno = EIO; return 1; }
// Waits for the event database.
XOV_EXPORT uint32_t xovfcapi_close_database(int32_t) { return 0; }
// Waits for the event database.
XOV_EXPORT SDStatus SDDisableAen(uint32_t) { return SD_ERR_NOT_SUPPORTED; }
// Waits for the flash region update.
XOV_EXPORT SDStatus SDUpdateOptionRomEx2(uint32_t, uint32_t, void *, uint32_t, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
