// Functions the load calls that wait for their own code. Each answers the
// nearest failure its caller knows and nothing else.
#include "xov_internal.h"

// Waits for the converged adapter requests.
XOV_EXPORT uint32_t xovfcapi_query_adapter_versions(XovPdb *) { return 27; }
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
// Waits for the flash region reset.
XOV_EXPORT uint32_t xovfcapi_reset_region(XovPdb *, uint32_t) { return 27; }
// Waits for the NVRAM parameter access.
XOV_EXPORT uint32_t SDGetVariableValue(uint32_t, const uint8_t *, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
// Waits for the node record from flash of the flash image versions.
XOV_EXPORT uint32_t xovfcapi_read_flash_versions(XovPdb *, uint8_t *) { return 27; }
// Waits for the flash MPI and PEP versions of the flash image versions.
XOV_EXPORT uint32_t xovfcapi_get_flash_mpi_pep_versions(XovPdb *, uint8_t *, uint32_t *) { return 27; }
