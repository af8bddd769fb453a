// Exported port queries: adapter description, VPD, port statistics and
// property, flash memo block, statistics reset.
#include "zelta.h"

ZC_EXPORT ZeltaStatus ZELTA_GetFCAdapterDecription(ZeltaDevice *device, char *text, uint32_t size)
{
    ZeltaProfile p("ZELTA_GetFCAdapterDecription");
    return FC_GetAdapterDecription(device, text, size);
}

ZC_EXPORT ZeltaStatus ZELTA_GetVpd(uint32_t handle, uint32_t port, void *buffer, uint32_t *size)
{
    ZeltaProfile p("ZELTA_GetVpd");
    return FC_GetVpd(handle, (uint16_t)(port & 0xFFFFu), buffer, size);
}

ZC_EXPORT ZeltaStatus ZELTA_GetPortStatisticsFC(uint32_t handle, uint32_t port, const void *address,
                                                DeviceStatistics *stats)
{
    ZeltaProfile p("ZELTA_GetPortStatisticsFC");
    return FC_GetPortStatisticsFC(handle, (uint16_t)(port & 0xFFFFu), address, stats);
}

ZC_EXPORT ZeltaStatus ZELTA_GetHbaDevicePortProperty(uint32_t handle, uint32_t port, DevicePortProperty *prop)
{
    ZeltaProfile p("ZELTA_GetHbaDevicePortProperty");
    return FC_GetHbaDevicePortProperty(handle, (uint16_t)(port & 0xFFFFu), prop);
}

ZC_EXPORT ZeltaStatus ZELTA_GetAdapterFlashMemoBlock(ZeltaDevice *device, uint8_t *block)
{
    ZeltaProfile p("ZELTA_GetAdapterFlashMemoBlock");
    return FC_GetAdapterFlashMemoBlock(device, block);
}

ZC_EXPORT ZeltaStatus ZELTA_ResetDeviceStats(ZeltaDevice *device)
{
    ZeltaProfile p("ZELTA_ResetDeviceStats");
    return FC_ResetDeviceStats(device);
}

ZC_EXPORT ZeltaStatus ZELTA_RefreshDeviceStats(ZeltaDevice *device)
{
    ZeltaProfile p("ZELTA_RefreshDeviceStats");
    return FC_RefreshDeviceStats(device);
}

ZC_EXPORT ZeltaStatus ZELTA_RefreshDeviceStatsPaced(ZeltaDevice *device, ZeltaStatsPace *pace)
{
    ZeltaProfile p("ZELTA_RefreshDeviceStatsPaced");
    return FC_RefreshDeviceStatsPaced(device, pace);
}
