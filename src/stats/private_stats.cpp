// Firmware private statistics of the newer FC chips: FEC, credit-loss and
// protocol error counts, read into the 512-byte record.
#include <string.h>

#include <fcm/seams.h>

#include "port_stats.h"

ZC_EXPORT uint32_t GetAdapterFwPrivateStatsData(CoreDevice *dev, FwPrivStatsRecord *rec, uint32_t size)
{
    return core_run_paced(
        [&](ZeltaStatsPace *pace) { return GetAdapterFwPrivateStatsDataPaced(dev, rec, size, pace); });
}

ZC_EXPORT uint32_t GetAdapterFwPrivateStatsDataPaced(CoreDevice *dev, FwPrivStatsRecord *rec, uint32_t,
                                                     ZeltaStatsPace *pace)
{
    const bool first = ZeltaPaceStart(pace);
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
        // A second read within the same second waits SetRate seconds, which
        // the caller makes; the read after it keeps the time the wait was
        // found at.
        time_t now = first ? fcm::now() : (time_t)pace->Since;
        if (first) {
            std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
            pace->Wait = stats_rate_wait(dev, now);
        }
        pace->Since = (int64_t)now;
        if (pace->Wait > 0) {
            CoreFree(work);
            return 0;
        }
        if (CoreGetAdapterFwPrivateStatsData(dev, reinterpret_cast<uint32_t *>(work), sizeof(*work)) == 0) {
            {
                std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
                stats_mark_read(dev, now);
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
