// Exported adapter feature and version entry points.
#include "zelta.h"

ZC_EXPORT ZeltaStatus ZELTA_GetFwPreloadTablesVersion(ZeltaDevice *device, char **text, uint32_t *size)
{
    ZeltaProfile p("ZELTA_GetFwPreloadTablesVersion");
    return FC_GetFwPreloadTablesVersion(device, text, size);
}

ZC_EXPORT ZeltaStatus ZELTA_UpdateAdapterBeaconStatus(ZeltaDevice *device, uint32_t state)
{
    ZeltaProfile p("ZELTA_UpdateAdapterBeaconStatus");
    return FC_UpdateAdapterBeaconStatus(device, state);
}

ZC_EXPORT ZeltaStatus ZELTA_GetAdapterBeaconStatus(ZeltaDevice *device, uint32_t *state)
{
    ZeltaProfile p("ZELTA_GetAdapterBeaconStatus");
    return FC_GetAdapterBeaconStatus(device, state);
}

ZC_EXPORT ZeltaStatus ZELTA_GetUUIDFromI2CVPD(ZeltaDevice *device, char **text, uint32_t *size)
{
    ZeltaProfile p("ZELTA_GetUUIDFromI2CVPD");
    return FC_GetUUIDFromI2CVPD(device, text, size);
}

ZC_EXPORT ZeltaStatus ZELTA_GetMBIVersionString(ZeltaDevice *device, char **text, uint32_t *size)
{
    ZeltaProfile p("ZELTA_GetMBIVersionString");
    return FC_GetMBIVersionString(device, text, size);
}

ZC_EXPORT ZeltaStatus ZELTA_GetEDCChipsetVersion(ZeltaDevice *device, uint32_t address, char **versionA,
                                                 uint32_t *sizeA, char **versionB, uint32_t *sizeB)
{
    ZeltaProfile p("ZELTA_GetEDCChipsetVersion");
    return FC_GetEDCChipsetVersion(device, (uint16_t)(address & 0xFFFFu), versionA, sizeA, versionB, sizeB);
}

ZC_EXPORT ZeltaStatus ZELTA_GetAdapterEDCChipsetStatus(ZeltaDevice *device, uint32_t address, uint8_t **status,
                                                       uint32_t *size)
{
    ZeltaProfile p("ZELTA_GetAdapterEDCChipsetStatus");
    return FC_GetAdapterEDCChipsetStatus(device, (uint16_t)(address & 0xFFFFu), status, size);
}

ZC_EXPORT ZeltaStatus ZELTA_GetAdapterEDCSettings(ZeltaDevice *device, uint8_t *settings)
{
    ZeltaProfile p("ZELTA_GetAdapterEDCSettings");
    return FC_GetAdapterEDCSettings(device, settings);
}

ZC_EXPORT ZeltaStatus ZELTA_FCGetFlashImageVersion(uint8_t *record, const uint8_t *image, uint32_t size)
{
    ZeltaProfile p("ZELTA_FCGetFlashImageVersion");
    return FC_GetFlashImageVersion(record, image, size);
}

ZC_EXPORT ZeltaStatus ZELTA_FCGetAdapterVersions(ZeltaDevice *device, uint8_t *record)
{
    ZeltaProfile p("ZELTA_FCGetAdapterVersions");
    return FC_GetAdapterVersions(device, record);
}

ZC_EXPORT ZeltaStatus ZELTA_FCGetFlashImageSupportedAdapters(uint8_t **list, uint32_t *count, char **text,
                                                             const uint8_t *image, uint32_t size)
{
    ZeltaProfile p("ZELTA_FCGetFlashImageSupportedAdapters");
    return FC_GetFlashImageSupportedAdaptersV4(list, count, text, image, size);
}

ZC_EXPORT ZeltaStatus ZELTA_GetFlashComponentVersion(ZeltaDevice *device, uint8_t *record)
{
    ZeltaProfile p("ZELTA_GetFlashComponentVersion");
    return FC_GetFlashComponentVersion(device, record);
}

ZC_EXPORT ZeltaStatus ZELTA_GetPortIndex(ZeltaDevice *device, uint32_t *index)
{
    ZeltaProfile p("ZELTA_GetPortIndex");
    return FC_GetPortIndex(device, index);
}

ZC_EXPORT ZeltaStatus ZELTA_IsRebootRequired(uint8_t *required)
{
    ZeltaProfile p("ZELTA_IsRebootRequired");
    return FC_IsRebootRequired(required);
}

ZC_EXPORT ZeltaStatus ZELTA_IsMezzAdapter(ZeltaDevice *device, uint8_t *mezz)
{
    ZeltaProfile p("ZELTA_IsMezzAdapter");
    return FC_IsMezzAdapter(device, mezz);
}

ZC_EXPORT uint8_t ZELTA_IsBiosAvailableWithAdapter(ZeltaDevice *device, uint8_t *available)
{
    ZeltaProfile p("ZELTA_IsBiosAvailableWithAdapter");
    return (uint8_t)(FC_IsBiosAvailableWithAdapter(device, available) & 0xFFu);
}

ZC_EXPORT uint8_t ZELTA_IsEfiAvailableWithAdapter(ZeltaDevice *device, uint8_t *available)
{
    ZeltaProfile p("ZELTA_IsEfiAvailableWithAdapter");
    return (uint8_t)(FC_IsEfiAvailableWithAdapter(device, available) & 0xFFu);
}

ZC_EXPORT ZeltaStatus ZELTA_GetAdapterAsicBoardTemperature(ZeltaDevice *device, uint16_t *record)
{
    ZeltaProfile p("ZELTA_GetAdapterAsicBoardTemperature");
    return FC_GetAdapterAsicBoardTemperature(device, record);
}

ZC_EXPORT ZeltaStatus ZELTA_GetLockdownStatus(ZeltaDevice *device, ZeltaLockdownStatus *state)
{
    ZeltaProfile p("ZELTA_GetLockdownStatus");
    return FC_GetLockdownStatus(device, state);
}

ZC_EXPORT ZeltaStatus ZELTA_GetFWPrivateStats(ZeltaDevice *device, ZeltaNamedStatistic **stats, uint32_t *count)
{
    ZeltaProfile p("ZELTA_GetFWPrivateStats");
    return FC_GetFWPrivateStats(device, stats, count);
}

ZC_EXPORT ZeltaStatus ZELTA_GetFWPrivateStatsPaced(ZeltaDevice *device, ZeltaNamedStatistic **stats, uint32_t *count,
                                                   ZeltaStatsPace *pace)
{
    ZeltaProfile p("ZELTA_GetFWPrivateStatsPaced");
    return FC_GetFWPrivateStatsPaced(device, stats, count, pace);
}
