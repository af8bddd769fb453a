// Functions of the management library that wait for their own code; each
// answers the nearest failure its caller knows and nothing else.
#include "conffiles/conffiles.h"
#include "core/core.h"
#include "zelta_api.h"

// Waits for the agent properties file access.
ZC_EXPORT char *PrefGetProperty(FILE *, const char *) { return nullptr; }
// Waits for the agent properties file access.
ZC_EXPORT uint32_t PrefSetProperty(FILE *, const char *, const char *) { return CORE_FAIL; }
// Waits for the file, path and preference-file helpers.
ZC_EXPORT const char *WEXOGetConfigFileName(void) { return ""; }
// Waits for the file, path and preference-file helpers.
ZC_EXPORT FILE *WEXOOpenPreferenceFile(const char *, int32_t) { return nullptr; }
// Waits for the file, path and preference-file helpers.
ZC_EXPORT char *GetFileExtension(const char *, char *out)
{
    if (out != nullptr)
        out[0] = '\0';
    return nullptr;
}
// Waits for the persistent configuration store of the configuration files.
ZC_EXPORT uint32_t FoStoreRead(uint32_t, uint32_t, const FoHbaRecord *, void *, uint32_t) { return FO_ERR_NO_STORED_DATA; }
// Waits for the persistent configuration store of the configuration files.
ZC_EXPORT uint32_t FoStoreWrite(uint32_t, uint32_t, const FoHbaRecord *, const void *, uint32_t) { return FO_ERR_NO_STORED_DATA; }
// Waits for the fabric topology scan.
ZC_EXPORT uint32_t OSSCleanupTopo(void) { return CORE_FAIL; }
// Waits for the fabric topology scan.
ZC_EXPORT uint32_t OSSUpdateCoreFabricDevices(void) { return 1; }
// Waits for the command-line front end's display settings.
ZC_EXPORT void SetDisplayMode(uint32_t) {}
// Waits for the congestion-management wrappers of the FC_ layer.
ZC_EXPORT ZeltaStatus ZELTA_IsPLWTFeatureEnabled(ZeltaDevice *, uint8_t *) { return ZELTA_ERR_NOT_SUPPORTED; }
// Waits for the adapter configuration stores.
ZC_EXPORT uint32_t retrieveSpecificVpdField(const CoreDevice *, const char *, char *, uint32_t) { return CORE_FAIL; }
