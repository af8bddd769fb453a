// Functions the load calls that wait for their own code. Each answers the
// nearest failure its caller knows and nothing else.
#include "xov_internal.h"

// Waits for the port listing requests.
XOV_EXPORT uint32_t xovfcapi_get_port_summary(XovPdb *, uint8_t *) { return 27; }
// Waits for the NVMe target lists.
XOV_EXPORT void xovfcapi_create_nvme_tgt_list(XovPdb *, const uint8_t *) {}
// Waits for the flash region update.
XOV_EXPORT SDStatus SDUpdateOptionRomEx2(uint32_t, uint32_t, void *, uint32_t, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
