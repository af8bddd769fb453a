// Firmware private statistics of the newer FC chips: FEC, credit-loss and
// protocol error counts, read into the 512-byte record.
#include <string.h>

#include <fcm/seams.h>

#include "port_stats.h"

ZC_EXPORT uint32_t GetAdapterFwPrivateStatsData(CoreDevice *dev, FwPrivStatsRecord *rec, uint32_t)
{
    if (dev == nullptr)
        return STATS_ERR_NO_DEVICE;
    FwPrivStatsRecord *work = static_cast<FwPrivStatsRecord *>(CoreZMalloc(sizeof(FwPrivStatsRecord)));
    if (work == nullptr)
        return STATS_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    uint32_t ret;
    if (kind != 25 && kind != 27) {
        ret = STATS_ERR_NOT_SUPPORTED;
    } else {
        // A second read within the same second waits SetRate seconds.
        time_t now = fcm::now();
        uint32_t prev;
        {
            std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
            prev = dev->StatPrevPollTime;
        }
        if ((int32_t)prev == (int32_t)now) {
            char value[sizeof(UserHBAStatTable[0].Value)];
            int32_t wait = GetStatisticsUserConfig("SR", value);
            if (wait > 0)
                OSSSleep((uint32_t)wait);
        }
        if (CoreGetAdapterFwPrivateStatsData(dev, reinterpret_cast<uint32_t *>(work), sizeof(*work)) == 0) {
            {
                std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
                dev->StatPrevPollTime = (uint32_t)now;
            }
            WEXOLogMessage(CORE_MSG_DEBUG, " GetAdapterFwPrivateStatsData:  SyStatFpmRcvdBufCrLostDrv=0x%x",
                           work->SyStatFpmRcvdBufCrLostDrv);
            WEXOLogMessage(CORE_MSG_DEBUG, " GetAdapterFwPrivateStatsData:  SyStatFpmXmitCrLostDrv=0x%x",
                           work->SyStatFpmXmitCrLostDrv);
            WEXOLogMessage(CORE_MSG_DEBUG, " GetAdapterFwPrivateStatsData:  SyStatFECCorrErr=0x%x",
                           work->SyStatFECCorrErr);
            WEXOLogMessage(CORE_MSG_DEBUG, " GetAdapterFwPrivateStatsData:  SyStatFECUncorrErr=0x%x",
                           work->SyStatFECUncorrErr);
            WEXOLogMessage(CORE_MSG_DEBUG, " GetAdapterFwPrivateStatsData:  SyStatProtocolErr=0x%x",
                           work->SyStatProtocolErr);
            WEXOLogMessage(CORE_MSG_DEBUG, " GetAdapterFwPrivateStatsData:  SyStatELSProtoErr=0x%x",
                           work->SyStatELSProtoErr);
            if (rec != nullptr)
                memcpy(rec, work, sizeof(*work));
            ret = 0;
        } else {
            ret = 246;
        }
    }
    CoreFree(work);
    WEXOLogMessage(CORE_MSG_DEBUG, " GetAdapterFwPrivateStatsData:  returns %d", ret);
    return ret;
}
