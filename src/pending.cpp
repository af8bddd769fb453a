// Functions of the management library that wait for their own code; each
// answers the nearest failure its caller knows and nothing else.
#include "conffiles/conffiles.h"
#include "core/core.h"
#include "zelta_api.h"
#include "flashimage/flashimage.h"

// Waits for the persistent configuration store of the configuration files.
ZC_EXPORT uint32_t FoStoreRead(uint32_t, uint32_t, const FoHbaRecord *, void *, uint32_t) { return FO_ERR_NO_STORED_DATA; }
// Waits for the persistent configuration store of the configuration files.
ZC_EXPORT uint32_t FoStoreWrite(uint32_t, uint32_t, const FoHbaRecord *, const void *, uint32_t) { return FO_ERR_NO_STORED_DATA; }
// Waits for the command-line front end's display settings.
ZC_EXPORT void SetDisplayMode(uint32_t) {}
// Waits for the congestion-management wrappers of the FC_ layer.
ZC_EXPORT ZeltaStatus ZELTA_IsPLWTFeatureEnabled(ZeltaDevice *, uint8_t *) { return ZELTA_ERR_NOT_SUPPORTED; }
// Waits for the adapter configuration stores.
ZC_EXPORT uint32_t retrieveSpecificVpdField(const CoreDevice *, const char *, char *, uint32_t) { return CORE_FAIL; }
// Waits for the adapter inventory's device list release.
ZC_EXPORT void FreeMyDeviceList(uint32_t) {}
// Waits for the adapter inventory's device list build.
ZC_EXPORT void BuildWEXODevices(void) {}
// Waits for the adapter inventory's target state copy.
ZC_EXPORT void CoreInitializeTargets(void) {}
// Waits for the configuration-file layer's EDIF path.
ZC_EXPORT uint32_t WEXOSetEDiffConfigPath(void) { return CORE_FAIL; }
// Waits for the front end's XML reports.
ZC_EXPORT uint32_t XML_EmitStatusMessage(uint32_t, const char *, uint32_t, uint32_t, uint32_t) { return CORE_FAIL; }
// Waits for the front end's XML reports.
ZC_EXPORT uint32_t XML_EmitAliasInfo(const CoreDevice *, uint32_t, uint32_t) { return CORE_FAIL; }
// Waits for the flash image's active regions.
ZC_EXPORT uint32_t CoreGetActiveRegions(CoreDevice *, ActiveRegionsInfo *) { return SD_ERR_NOT_SUPPORTED; }
// Waits for the flash image's auxiliary image-status update.
ZC_EXPORT uint32_t CoreUpdateAuxImageStatus(CoreDevice *, ActiveRegionsInfo *, uint8_t, uint8_t) { return CORE_FAIL; }
