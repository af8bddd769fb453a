// Functions of the management library that wait for their own code; each
// answers the nearest failure its caller knows and nothing else.
#include "core/core.h"
#include "flashimage/flashimage.h"

// Waits for device discovery.
ZC_EXPORT uint32_t CoreInitializeDevices(void) { return CORE_FAIL; }
// Waits for device discovery.
ZC_EXPORT uint32_t CoreReinitializeDevices(uint32_t) { return CORE_FAIL; }
// Waits for event and port-state handling.
ZC_EXPORT uint32_t CoreHandleAEN(void) { return CORE_FAIL; }
// Waits for event and port-state handling.
ZC_EXPORT uint32_t CoreHandlePortStateChange(void) { return CORE_FAIL; }
// Waits for event and port-state handling.
ZC_EXPORT uint32_t CoreHandleLunPathChange(void) { return CORE_FAIL; }
// Waits for event and port-state handling.
ZC_EXPORT uint32_t CoreFOStopStatistics(void) { return CORE_FAIL; }
// Waits for the per-device adapter queries.
ZC_EXPORT uint32_t CoreHandleTargetBeacon(void) { return CORE_FAIL; }
// Waits for the fabric topology scan.
ZC_EXPORT uint32_t OSSCleanupTopo(void) { return CORE_FAIL; }
// Waits for the fabric topology scan.
ZC_EXPORT uint32_t OSSUpdateCoreFabricDevices(void) { return 1; }
// Waits for the command-line front end's display settings.
ZC_EXPORT void SetDisplayMode(uint32_t) {}
// Waits for the command-line device list of the adapter inventory.
ZC_EXPORT CoreDeviceList *GetMyDeviceList(void)
{
    static CoreDeviceList empty;
    return &empty;
}
// Waits for the adapter inventory's serial numbers.
ZC_EXPORT void GetAdapterSerialNo(const CoreDevice *, char *out)
{
    if (out != nullptr)
        snprintf(out, 32, "%s", "N/A");
}
// Waits for the adapter inventory's device list release.
ZC_EXPORT void FreeMyDeviceList(uint32_t) {}
// Waits for the adapter inventory's device list build.
ZC_EXPORT void BuildWEXODevices(void) {}
// Waits for the adapter inventory's target state copy.
ZC_EXPORT void CoreInitializeTargets(void) {}
// Waits for the adapter classification.
ZC_EXPORT uint32_t isFCOeHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isIBM8GMezzHBA(const CoreDevice *) { return 0; }
// Waits for the adapter support check.
ZC_EXPORT uint32_t DetectSupportedAdapter(void) { return 0; }
// Waits for the configuration-file layer's EDIF path.
ZC_EXPORT uint32_t WEXOSetEDiffConfigPath(void) { return CORE_FAIL; }
// Waits for event and port-state handling.
ZC_EXPORT uint32_t CoreGenerateHostNotificationAlarm(uint32_t, uint32_t, uint32_t, const char *) { return CORE_FAIL; }
// Waits for the front end's XML reports.
ZC_EXPORT uint32_t XML_EmitStatusMessage(uint32_t, const char *, uint32_t, uint32_t, uint32_t) { return CORE_FAIL; }
// Waits for the front end's XML reports.
ZC_EXPORT uint32_t XML_EmitAliasInfo(const CoreDevice *, uint32_t, uint32_t) { return CORE_FAIL; }
// Waits for the flash image's active regions.
ZC_EXPORT uint32_t CoreGetActiveRegions(CoreDevice *, ActiveRegionsInfo *) { return SD_ERR_NOT_SUPPORTED; }
// Waits for the flash image's auxiliary image-status update.
ZC_EXPORT uint32_t CoreUpdateAuxImageStatus(CoreDevice *, ActiveRegionsInfo *, uint8_t, uint8_t) { return CORE_FAIL; }
// Waits for the access library's event database (kept inside this library).
extern "C" __attribute__((visibility("hidden"))) SDStatus SDGetAen(uint32_t, void *, uint32_t, uint32_t *count)
{
    if (count != nullptr)
        *count = 0;
    return SD_ERR_NOT_SUPPORTED;
}
// Waits for the access library's transceiver access (kept inside this library).
extern "C" __attribute__((visibility("hidden"))) SDStatus SDReadSFPData(uint32_t, uint32_t, uint16_t, uint8_t *,
                                                                       uint16_t, uint16_t, uint16_t)
{
    return SD_ERR_NOT_SUPPORTED;
}
// Waits for the access library's transceiver access (kept inside this library).
extern "C" __attribute__((visibility("hidden"))) SDStatus SDWriteSFPData(uint32_t, uint32_t, uint16_t,
                                                                        const uint8_t *, uint16_t, uint16_t, uint16_t)
{
    return SD_ERR_NOT_SUPPORTED;
}
