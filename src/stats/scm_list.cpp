// First-generation congestion statistics: the port's entry from its port
// statistics and one entry per target from the target statistics query.
#include <string.h>

#include "../inventory/inventory.h"
#include "congestion_list.h"
#include "monitor_frame.h"
#include "monitors.h"
#include "port_stats.h"

ScmStatisticsEntry *g_pSanCongMgmt = nullptr;

namespace {

uint32_t word(const DeviceStatistics &s, int i)
{
    uint32_t v;
    memcpy(&v, s.Counters + 4 * i, 4);
    return v;
}

// The port's counters from its port statistics, a target's from the
// target statistics query; one clock text for the whole list.
struct FirstGeneration {
    const char *fn = "GetSCMStatistics";
    uint32_t empty_result = SCMR_ST_READ_FAILED;
    char clock[16] = {0};

    void begin() { stats_clock_text(clock, sizeof(clock), nullptr); }

    void stamp(char *time, size_t size) { core_copy(time, size, clock); }

    void read_port(CoreDevice *dev, ScmStatisticsEntry *port)
    {
        DeviceStatistics stats;
        memset(&stats, 0, sizeof(stats));
        SDStatus st = SDGetStatistics(dev->DeviceHandle, 0, &stats);
        if (st != 0) {
            port->Status = SCMR_ST_READ_FAILED;
            snprintf(port->Message, sizeof(port->Message), "Unable to retrieve SCM statistics for initiator!");
            WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMStatistics: SDGetStatistics failed with error %d (%s)!", st,
                           SDGetErrorString(st));
            return;
        }
        port->Status = SCMR_ST_OK;
        port->Counters[0] = word(stats, 0);
        for (int i = 6; i <= 11; i++) // link failure to invalid CRC
            port->Counters[i] = word(stats, i);
        port->CongestionAlarms = stats.ScmCounter1;
        port->CongestionWarnings = stats.ScmCounter2;
    }

    const char *target_type(const CoreTarget *t)
    {
        return (t->TargetFlags & (1u << 11)) != 0 ? "NVMe Disk" : "FCP Disk";
    }

    void read_target(CoreDevice *dev, SDScmAddress &addr, ScmStatisticsEntry *e)
    {
        static const char *const kTargetCounters[] = {
            "DeviceErrorCount", "IOCount", "MegabyteCount", "LipResetCount", "InterruptCount", "LinkFailureCount",
            "LossOfSyncCount", "LossOfSignalCount", "PrimitiveSeqProtocolErrorCount", "InvalidTransmissionWordCount",
            "InvalidCRCCount", "DeliveryFailureUnknown", "DeliveryTimeout", "DeliveryUnableToRoute",
            "DeliveryFailureDeviceSpecific", "PeerCongestionClear", "PeerCongestionLostCredit",
            "PeerCongestionCreditStall", "PeerCongestionOversubscription", "PeerCongestionDeviceSpecific"};
        SDTargetScmStatistics ts;
        memset(&ts, 0, sizeof(ts));
        SDStatus st = SDGetPortSCMStatsFC(dev->DeviceHandle, 0, &addr, &ts);
        if (st == 0) {
            const uint32_t *from = &ts.DeviceErrorCount;
            for (int i = 0; i < 20; i++) {
                e->Counters[1 + i] = from[i];
                WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMStatistics: TargetStatistics.%s=%d", kTargetCounters[i],
                               (int)from[i]);
            }
            e->LinkUnknownEvents = ts.LinkUnknownEvent;
            e->LinkDeviceSpecificEvents = ts.LinkDeviceSpecificEvent;
            return;
        }
        e->Status = SCMR_ST_READ_FAILED;
        if (st == 0x2000006Fu)
            snprintf(e->Message, sizeof(e->Message), "Device has been removed (0x%x) (%s)", st, SDGetErrorString(st));
        else
            snprintf(e->Message, sizeof(e->Message), "Link Failure");
    }
};

} // namespace

ZC_EXPORT uint32_t GetSCMStatistics(CoreDevice *dev, ScmStatisticsEntry **list)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMStatistics: Enter...");
    FirstGeneration gen;
    return congestion_list::build(gen, dev, list);
}

ZC_EXPORT void FreeScmStatsList(ScmStatisticsEntry *list) { congestion_list::free_list("FreeScmStatsList", list); }

ZC_EXPORT uint32_t AddEntryToScmStatisticsList(ScmStatisticsEntry *entry)
{
    return congestion_list::add_entry("AddEntryToScmStatisticsList", &g_pSanCongMgmt, entry);
}
