// Exported converged-adapter entry points.
#include "zelta.h"

ZC_EXPORT uint32_t ZELTA_CheckPometPersonalityChangeOption(ZeltaDevice *device)
{
    ZeltaProfile p("ZELTA_CheckPometPersonalityChangeOption");
    return FC_CheckPometPersonalityChangeOption(device);
}

ZC_EXPORT ZeltaStatus ZELTA_GetPersonalityType(ZeltaDevice *device, uint8_t *personality)
{
    ZeltaProfile p("ZELTA_GetPersonalityType");
    return FC_GetPersonalityType(device, personality);
}

ZC_EXPORT ZeltaStatus ZELTA_ChangePersonalityType(ZeltaDevice *device, uint8_t personality)
{
    ZeltaProfile p("ZELTA_ChangePersonalityType");
    return FC_ChangePersonalityType(device, personality);
}

ZC_EXPORT ZeltaStatus ZELTA_GetDCBXParams(ZeltaDevice *device, uint8_t **buffer, uint32_t *size)
{
    ZeltaProfile p("ZELTA_GetDCBXParams");
    return FC_GetDCBXParams(device, buffer, size);
}

ZC_EXPORT ZeltaStatus ZELTA_GetMpiConfigTableParams(ZeltaDevice *device, uint8_t *params)
{
    ZeltaProfile p("ZELTA_GetMpiConfigTableParams");
    return FC_GetMpiConfigTableParams(device, params);
}

ZC_EXPORT ZeltaStatus ZELTA_GetDCEStatistics(ZeltaDevice *device, ZeltaNamedStatistic **stats, uint32_t *count)
{
    ZeltaProfile p("ZELTA_GetDCEStatistics");
    return FC_GetDCEStatistics(device, stats, count);
}

ZC_EXPORT ZeltaStatus ZELTA_GetFCFPrimVLANConfig(ZeltaDevice *device, uint32_t *vlanId, uint8_t *flag)
{
    ZeltaProfile p("ZELTA_GetFCFPrimVLANConfig");
    return FC_GetFCFPrimVLANConfig(device, vlanId, flag);
}

ZC_EXPORT ZeltaStatus ZELTA_SetFCFPrimVLANConfig(ZeltaDevice *device, uint32_t vlanId, uint8_t flag)
{
    ZeltaProfile p("ZELTA_SetFCFPrimVLANConfig");
    return FC_SetFCFPrimVLANConfig(device, vlanId, flag);
}

ZC_EXPORT ZeltaStatus ZELTA_GetFCoEGeneralInfo(ZeltaDevice *device, FCoEGeneralInfo *info)
{
    ZeltaProfile p("ZELTA_GetFCoEGeneralInfo");
    return FC_GetFCoEGeneralInfo(device, info);
}
