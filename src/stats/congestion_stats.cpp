// Second-generation congestion statistics: the list of a port's entry and
// one entry per target it sees, its release, the process-wide list of the
// monitors and the statistics reset.
#include <string.h>

#include "../inventory/inventory.h"
#include "congestion_list.h"
#include "monitor_frame.h"
#include "port_stats.h"

std::atomic<uint32_t> g_bStopGetSanCongMgmtStat{0};
ScmrStatisticsEntry *g_pSanCongMgmtV2 = nullptr;

namespace {

constexpr uint32_t kFeatureCongestion = 6;

// Counters first to 26 (1-based) from the access library's record: the 24
// before the PUN pair from the same words, the pair by name (the record
// holds the PUN count first, the entry the PUN clear count).
void copy_counters(ScmrStatisticsEntry *e, const SDScmStatistics &rec, int first)
{
    static_assert(offsetof(SDScmStatistics, PUNCount) == 24 * 8, "24 counters lead the PUN pair");
    static_assert(offsetof(ScmrStatisticsEntry, PunClearCount) - offsetof(ScmrStatisticsEntry, CongestionAlarmCount) ==
                      24 * 8,
                  "24 counters lead the PUN pair");
    uint64_t *to = &e->CongestionAlarmCount;
    const uint64_t *from = &rec.CongestionAlarmCount;
    for (int i = first - 1; i < 24; i++)
        to[i] = from[i];
    e->PunClearCount = rec.PUNClearCount;
    e->PunCount = rec.PUNCount;
}

// The port's and the targets' counters from the one congestion record;
// each entry its own time stamp.
struct SecondGeneration {
    const char *fn = "GetSCMRStatistics";
    uint32_t empty_result = SCMR_ST_STOPPED;

    void begin() {}

    void stamp(char *time, size_t size) { snprintf(time, size, "%s", CoreGetTimestamp(2)); }

    void read_port(CoreDevice *dev, ScmrStatisticsEntry *port)
    {
        SDScmStatistics rec;
        memset(&rec, 0, sizeof(rec));
        SDStatus st = SDGetSCMStatistics(dev->DeviceHandle, 0, &rec);
        if (st != 0) {
            port->Status = SCMR_ST_READ_FAILED;
            snprintf(port->Message, sizeof(port->Message), "Unable to retrieve SCMR statistics for initiator!");
            WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMRStatistics: SDGetStatistics failed with error %d (%s)!", st,
                           SDGetErrorString(st));
            return;
        }
        port->Status = SCMR_ST_OK;
        copy_counters(port, rec, 1);
    }

    const char *target_type(const CoreTarget *) { return "FCP Disk"; }

    void read_target(CoreDevice *dev, SDScmAddress &addr, ScmrStatisticsEntry *e)
    {
        SDScmStatistics rec;
        memset(&rec, 0, sizeof(rec));
        SDStatus st = SDGetPortSCMStatisticsFC(dev->DeviceHandle, 0, &addr, &rec);
        if (st == 0) {
            copy_counters(e, rec, 3);
            return;
        }
        e->Status = SCMR_ST_READ_FAILED;
        snprintf(e->Message, sizeof(e->Message), "%s", st == 0x2000006Fu ? "FW mailbox failed" : "Link Failure");
    }
};

} // namespace

ZC_EXPORT uint32_t GetSCMRStatistics(CoreDevice *dev, ScmrStatisticsEntry **list)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMRStatistics: Enter...");
    SecondGeneration gen;
    return congestion_list::build(gen, dev, list);
}

ZC_EXPORT void FreeScmrStatsList(ScmrStatisticsEntry *list) { congestion_list::free_list("FreeScmrStatsList", list); }

ZC_EXPORT uint32_t AddEntryToScmrStatisticsList(ScmrStatisticsEntry *entry)
{
    return congestion_list::add_entry("AddEntryToScmrStatisticsList", &g_pSanCongMgmtV2, entry);
}

ZC_EXPORT uint32_t SANCongMgmtResetStatistics(CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SANCongMgmtResetStatistics: Enter...");
    if (dev == nullptr)
        return SCMR_ST_RESET_FAILED;
    std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
    std::string model = stats_model(dev);
    char msg[256];
    uint32_t ret;
    if (CheckFeatureSupport(dev, kFeatureCongestion) == 0) {
        snprintf(msg, sizeof(msg), "Operation not supported or disabled with current HBA %u (%s)!",
                 dev->DeviceInstance, model.c_str());
        stats_report(true, msg);
        return STATS_ERR_NOT_SUPPORTED;
    }
    if (CoreIsPLWTFeatureEnabled(dev) == 0) {
        snprintf(msg, sizeof(msg), "PLWT feature is currently disabled with HBA %u (%s)!", dev->DeviceInstance,
                 model.c_str());
        stats_report(true, msg);
        return SCMR_ST_FEATURE_DISABLED;
    }
    uint32_t mode = CoreGetSanCongMgmtFabricConnectionMode(dev);
    if (mode == 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "SANCongMgmtResetStatistics: ScmRdfFabricConnection=0x%x", mode);
    uint8_t option;
    if (CoreIsDriverWithSanCongMgmtV2Support(dev) != 0)
        option = CoreIsDriverWithSanCongMgmtSupport(dev) != 0 ? 3 : 2;
    else if (CoreIsDriverWithSanCongMgmtSupport(dev) != 0)
        option = 1;
    else
        option = 0;
    if (option == 0) {
        stats_report(true, "Command aborted (Unsupported OS or driver)!");
        ret = SCMR_ST_DRIVER_UNSUPPORTED;
    } else {
        // The 24-byte request; its first byte is the control option.
        uint8_t *req = static_cast<uint8_t *>(CoreZMalloc(24));
        if (req == nullptr) {
            stats_report(true, "Unable to allocate memory!");
            return STATS_ERR_NO_MEMORY;
        }
        req[0] = option;
        WEXOLogMessage(CORE_MSG_DEBUG, "SANCongMgmtResetStatistics: Set control option=0x%x", option);
        SDStatus st = SDSendSCMMgmt(dev->DeviceHandle, 0, reinterpret_cast<SDScmCommand *>(req));
        CoreFree(req);
        if (st != 0) {
            snprintf(msg, sizeof(msg), "Unable to reset statistics of HBA %u (%s)!", dev->DeviceInstance,
                     model.c_str());
            stats_report(true, msg);
            ret = SCMR_ST_RESET_FAILED;
        } else {
            snprintf(msg, sizeof(msg), "PLWT Statistics of HBA %u (%s) have been reset.", dev->DeviceInstance,
                     model.c_str());
            stats_report(false, msg);
            ret = 0;
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "SANCongMgmtResetStatistics: returns %d", ret);
    return ret;
}
