// Functions the load calls that wait for their own code. Each answers the
// nearest failure its caller knows and nothing else.
#include <errno.h>

#include "xov_internal.h"

// Waits for the converged adapter requests.
XOV_EXPORT uint32_t xovfcapi_query_adapter_versions(XovPdb *) { return 27; }
// Waits for the flash image versions.
XOV_EXPORT uint32_t xovfcapi_get_flash_mpi_edc_versions(XovPdb *) { return 27; }
// Waits for the flash image versions.
XOV_EXPORT uint32_t xovfcapi_get_nic_bootcode_version(XovPdb *) { return 27; }
// Waits for the active image set of the flash code.
XOV_EXPORT void xovfcapi_get_active_image_set(XovPdb *) {}
// Waits for the event database.
XOV_EXPORT uint32_t xovfcapi_open_database(int32_t *) { errno = EIO; return 1; }
// Waits for the event database.
XOV_EXPORT uint32_t xovfcapi_close_database(int32_t) { return 0; }
// Waits for the event database.
XOV_EXPORT SDStatus SDDisableAen(uint32_t) { return SD_ERR_NOT_SUPPORTED; }
// Waits for the NVRAM parameter access.
XOV_EXPORT uint32_t SDGetVariableValue(uint32_t, const uint8_t *, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
// Waits for the congestion management requests.
XOV_EXPORT uint32_t xovfcapi_get_target_scm(XovPdb *, uint8_t *) { return 27; }
// Waits for the congestion management requests.
XOV_EXPORT uint32_t xovfcapi_get_target_scm_v2(XovPdb *, uint8_t *) { return 27; }
