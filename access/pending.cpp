// Functions the load calls that wait for their own code. Each answers the
// nearest failure its caller knows and nothing else.
#include <errno.h>

#include "xov_internal.h"

// Waits for the flash image versions.
XOV_EXPORT uint32_t xovfcapi_get_flash_mpi_edc_versions(XovPdb *) { return 27; }
// Waits for the flash image versions.
XOV_EXPORT uint32_t xovfcapi_get_nic_bootcode_version(XovPdb *) { return 27; }
// Waits for the active image set of the flash code.
XOV_EXPORT void xovfcapi_get_active_image_set(XovPdb *) {}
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
// Waits for the NVRAM parameter access.
XOV_EXPORT uint32_t SDGetVariableValue(uint32_t, const uint8_t *, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
// Waits for the node record from flash of the flash image versions.
XOV_EXPORT uint32_t xovfcapi_read_flash_versions(XovPdb *, uint8_t *) { return 27; }
// Waits for the flash MPI and PEP versions of the flash image versions.
XOV_EXPORT uint32_t xovfcapi_get_flash_mpi_pep_versions(XovPdb *, uint8_t *, uint32_t *) { return 27; }
// Waits for the flash region lookup of the flash code.
XOV_EXPORT uint32_t xovfcapi_map_region(XovPdb *, uint32_t, uint64_t *start, uint64_t *size) { if (start) *start = 0; if (size) *size = 0; return 1; }
// Waits for the flash write of the flash code.
XOV_EXPORT uint32_t xovfcapi_write_flash(XovPdb *, const void *, uint64_t, uint64_t) { return 27; }
// Waits for the region reset of the flash code.
XOV_EXPORT uint32_t xovfcapi_reset_region(XovPdb *, uint32_t) { return 27; }
// Waits for the region attribute tests of the flash code.
XOV_EXPORT uint32_t xovfcapi_is_region_reset_needed(XovPdb *, uint32_t) { return 1; }
