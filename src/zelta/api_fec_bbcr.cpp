// Exported FEC and buffer-to-buffer credit recovery entry points.
#include "zelta.h"

ZC_EXPORT ZeltaStatus ZELTA_FCGetFECSupportInfo(ZeltaDevice *device, uint32_t *option)
{
    ZeltaProfile p("ZELTA_FCGetFECSupportInfo");
    return FC_GetFECSupportInfo(device, option);
}

ZC_EXPORT ZeltaStatus ZELTA_FCSetFECSupportInfo(ZeltaDevice *device, uint32_t option)
{
    ZeltaProfile p("ZELTA_FCSetFECSupportInfo");
    return FC_SetFECSupportInfo(device, option);
}

ZC_EXPORT ZeltaStatus ZELTA_ResetFECCounters(ZeltaDevice *device)
{
    ZeltaProfile p("ZELTA_ResetFECCounters");
    return FC_ResetFECCounters(device);
}

ZC_EXPORT ZeltaStatus ZELTA_FCSetBBCSupportInfo(ZeltaDevice *device, uint8_t option, uint8_t value)
{
    ZeltaProfile p("ZELTA_FCSetBBCSupportInfo");
    return FC_SetBBCSupportInfo(device, option, value);
}

ZC_EXPORT ZeltaStatus ZELTA_FCGetBBCSupportInfo(ZeltaDevice *device, uint8_t *option, uint8_t *configured)
{
    ZeltaProfile p("ZELTA_FCGetBBCSupportInfo");
    return FC_GetBBCSupportInfo(device, option, configured);
}

ZC_EXPORT ZeltaStatus ZELTA_FCGetBBCSupportInfoEx(ZeltaDevice *device, uint8_t *option, uint8_t *configured,
                                                  uint8_t *status, uint8_t *negotiated, char *reason, uint32_t size)
{
    ZeltaProfile p("ZELTA_FCGetBBCSupportInfoEx");
    return FC_GetBBCSupportInfoEx(device, option, configured, status, negotiated, reason, size);
}
