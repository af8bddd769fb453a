// Functions the load calls that wait for their own code. Each answers the
// nearest failure its caller knows and nothing else.
#include <errno.h>

#include "xov_internal.h"

// Waits for the port listing requests.
XOV_EXPORT uint32_t xovfcapi_get_port_summary(XovPdb *, uint8_t *) { return 27; }
// Waits for the NVMe target lists.
XOV_EXPORT void xovfcapi_create_nvme_tgt_list(XovPdb *, const uint8_t *) {}
// Waits for the event database.
XOV_EXPORT uint32_t xovfcapi_open_database(int32_t *) { errno = EIO; return 1; }
// Waits for the event database.
XOV_EXPORT uint32_t xovfcapi_close_database(int32_t) { return 0; }
// Waits for the event database.
XOV_EXPORT SDStatus SDDisableAen(uint32_t) { return SD_ERR_NOT_SUPPORTED; }
// Waits for the i2c transfers of the port listing requests.
XOV_EXPORT uint32_t xovfcapi_get_i2c_buffer(XovPdb *, uint16_t, uint16_t, uint16_t, uint16_t, uint8_t *) { return 27; }
// Waits for the i2c transfers of the port listing requests.
XOV_EXPORT uint32_t xovfcapi_set_i2c_buffer(XovPdb *, uint16_t, uint16_t, uint16_t, uint16_t, const uint8_t *) { return 27; }
