// The failover queries the core makes. Requests that would reach the
// driver go through the access library's older ioctl interface, which
// fails in this system, so they end with "invalid parameter".
#include <stdio.h>

#include "../core/core.h"
#include "conffiles.h"

ZC_EXPORT uint32_t ISDFoGetFoCapability(uint32_t, uint32_t *capability)
{
    // No instance is marked failover-capable by the access library.
    if (capability != nullptr)
        *capability = FO_CAP_NONE;
    return 0;
}

ZC_EXPORT uint32_t ISDFoGetApiVersion(char *buf, size_t size)
{
    if (buf != nullptr && size > 0)
        snprintf(buf, size, "%ld.%ld.%ld build%ld", 3L, 0L, 1L, 9L);
    return 0x3000109u;
}

ZC_EXPORT uint32_t ISDFoGetFoDriverVersion(uint32_t, void *) { return SD_ERR_INVALID_PARAMETER; }

ZC_EXPORT uint32_t SDGetHbaSupportedFeatureList(uint32_t, void *list)
{
    if (list == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    return SD_ERR_INVALID_PARAMETER;
}

// The requests below reach the driver through the access library's legacy
// interface, which fails in this system: they end with "invalid
// parameter". A non-zero selector reads or writes the persistent store.

ZC_EXPORT uint32_t ISDFoGetSysParams(uint32_t, void *) { return SD_ERR_INVALID_PARAMETER; }

ZC_EXPORT uint32_t ISDFoSetSysParams(uint32_t, const void *) { return SD_ERR_INVALID_PARAMETER; }

ZC_EXPORT uint32_t ISDFoGetPaths(uint32_t, const FoPathQuery *, void *) { return SD_ERR_INVALID_PARAMETER; }

// Only the persistent store (a non-zero selector) answers a list request.
static bool store_request(const FoHbaRecord *hba, const void *list, uint16_t selector)
{
    return list != nullptr && hba != nullptr && selector != 0;
}

ZC_EXPORT uint32_t ISDFoGetTargetData(uint32_t, uint32_t instance, const FoHbaRecord *hba, void *list,
                                      uint16_t selector)
{
    if (!store_request(hba, list, selector))
        return SD_ERR_INVALID_PARAMETER;
    return FoStoreRead(0, instance, hba, list, FO_TARGET_DATA_SIZE);
}

ZC_EXPORT uint32_t ISDFoSetTargetData(uint32_t, uint32_t instance, const FoHbaRecord *hba, const void *list,
                                      uint16_t selector)
{
    if (!store_request(hba, list, selector))
        return SD_ERR_INVALID_PARAMETER;
    return FoStoreWrite(0, instance, hba, list, FO_TARGET_DATA_SIZE);
}

ZC_EXPORT uint32_t ISDFoGetLunData(uint32_t, uint32_t instance, const FoHbaRecord *hba, void *list,
                                   uint16_t selector)
{
    if (!store_request(hba, list, selector))
        return SD_ERR_INVALID_PARAMETER;
    return FoStoreRead(1, instance, hba, list, FO_LUN_DATA_SIZE);
}

ZC_EXPORT uint32_t ISDFoSetLunData(uint32_t, uint32_t instance, const FoHbaRecord *hba, const void *list,
                                   uint16_t selector)
{
    if (!store_request(hba, list, selector))
        return SD_ERR_INVALID_PARAMETER;
    return FoStoreWrite(1, instance, hba, list, FO_LUN_DATA_SIZE);
}
