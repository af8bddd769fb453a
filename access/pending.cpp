// Functions the load calls that wait for their own code. Each answers the
// nearest failure its caller knows and nothing else.
#include "xov_internal.h"

// Waits for the flash region update.
XOV_EXPORT SDStatus SDUpdateOptionRomEx2(uint32_t, uint32_t, void *, uint32_t, uint32_t) { return SD_ERR_NOT_SUPPORTED; }

// Waits for the CT pass-through.
XOV_EXPORT uint32_t xovfcapi_send_ct_passthru(XovPdb *, const void *, uint32_t, void *, uint32_t *) { return 27; }
// Waits for the RNID request.
XOV_EXPORT uint32_t xovfcapi_send_rnid(XovPdb *, const uint8_t *, uint8_t *, uint32_t) { return 27; }
// Waits for the RNID management information write.
XOV_EXPORT uint32_t xovfcapi_set_rnid_info(XovPdb *, const uint8_t *, uint32_t) { return 27; }
// Waits for the RNID management information read.
XOV_EXPORT uint32_t xovfcapi_get_rnid_info(XovPdb *, uint8_t *, uint32_t) { return 27; }
