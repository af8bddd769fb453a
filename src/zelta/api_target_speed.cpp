// Exported property refreshes, target link speed and QoS entry points.
#include "zelta.h"

ZC_EXPORT ZeltaStatus ZELTA_UpdatePortProperty(ZeltaDevice *device)
{
    ZeltaProfile p("ZELTA_UpdatePortProperty");
    return FC_UpdatePortProperty(device);
}

ZC_EXPORT ZeltaStatus ZELTA_UpdateDiscTargetProperty(ZeltaDevice *device, uint32_t target)
{
    ZeltaProfile p("ZELTA_UpdateDiscTargetProperty");
    return FC_UpdateDiscTargetProperty(device, (uint16_t)(target & 0xFFFFu));
}

ZC_EXPORT ZeltaStatus ZELTA_GetTargetLinkSpeed(ZeltaDevice *device, uint32_t target, uint32_t *speed)
{
    ZeltaProfile p("ZELTA_GetTargetLinkSpeed");
    return FC_GetTargetLinkSpeed(device, (uint16_t)(target & 0xFFFFu), speed);
}

ZC_EXPORT ZeltaStatus ZELTA_GetTargetLinkSpeedPaced(ZeltaDevice *device, uint32_t target, uint32_t *speed,
                                                    ZeltaStatsPace *pace)
{
    ZeltaProfile p("ZELTA_GetTargetLinkSpeedPaced");
    return FC_GetTargetLinkSpeedPaced(device, (uint16_t)(target & 0xFFFFu), speed, pace);
}

ZC_EXPORT ZeltaStatus ZELTA_SetTargetLinkSpeed(ZeltaDevice *device, uint32_t target, uint32_t speed)
{
    ZeltaProfile p("ZELTA_SetTargetLinkSpeed");
    return FC_SetTargetLinkSpeed(device, (uint16_t)(target & 0xFFFFu), speed);
}

ZC_EXPORT ZeltaStatus ZELTA_SetTargetLinkSpeedToAlltargets(ZeltaDevice *device, uint32_t speed, uint8_t *wwpn,
                                                           uint32_t size)
{
    ZeltaProfile p("ZELTA_SetTargetLinkSpeedToAlltargets");
    return FC_SetTargetLinkSpeedToAlltargets(device, speed, wwpn, size);
}

ZC_EXPORT ZeltaStatus ZELTA_SDGetQoS(ZeltaDevice *device, SDQosTable *table)
{
    ZeltaProfile p("ZELTA_SDGetQoS");
    return FC_SDGetQoS(device, table);
}

ZC_EXPORT ZeltaStatus ZELTA_SDSetQoS(ZeltaDevice *device, SDQosTable *table)
{
    ZeltaProfile p("ZELTA_SDSetQoS");
    return FC_SDSetQoS(device, table);
}
