// Reset of a port's firmware private statistics counters through the
// private-statistics request: option 1 the link counters, 4 the FEC
// counters.
#include "../stats/port_stats.h"
#include "diag.h"

ZC_EXPORT uint32_t ResetFwPrivStatsCounters(CoreDevice *dev, uint16_t option)
{
    if (dev == nullptr)
        return STATS_ERR_NO_DEVICE;
    void *buf = CoreZMalloc(sizeof(FwPrivStatsRecord));
    if (buf == nullptr)
        return STATS_ERR_NO_MEMORY;
    SDStatus st = SDGetPrivStatsEx(dev->DeviceHandle, 0, buf, sizeof(FwPrivStatsRecord), option);
    CoreFree(buf);
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ResetFwPrivStatsCounters: SDGetPrivStatsEx(%u) failed (0x%x) (%s)", option,
                       st, SDGetErrorString(st));
        return 55;
    }
    return 0;
}
