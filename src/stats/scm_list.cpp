// First-generation congestion statistics: the port's entry from its port
// statistics and one entry per target from the target statistics query.
#include <string.h>

#include "../cli/cli.h"
#include "../inventory/inventory.h"
#include "monitor_frame.h"
#include "monitors.h"
#include "port_stats.h"

ScmStatisticsEntry *g_pSanCongMgmt = nullptr;

namespace {

ScmStatisticsEntry *new_entry() { return static_cast<ScmStatisticsEntry *>(CoreZMalloc(sizeof(ScmStatisticsEntry))); }

void append(ScmStatisticsEntry **list, ScmStatisticsEntry *e)
{
    e->Next = nullptr;
    ScmStatisticsEntry **at = list;
    while (*at != nullptr)
        at = &(*at)->Next;
    *at = e;
}

uint32_t list_result(ScmStatisticsEntry *const *list) { return *list == nullptr ? SCMR_ST_READ_FAILED : 0; }

uint32_t word(const DeviceStatistics &s, int i)
{
    uint32_t v;
    memcpy(&v, s.Counters + 4 * i, 4);
    return v;
}

} // namespace

ZC_EXPORT uint32_t GetSCMStatistics(CoreDevice *dev, ScmStatisticsEntry **list)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMStatistics: Enter...");
    // Failures are told by the result and the entries; stopping is the
    // monitors' own decision.
    if (dev == nullptr || list == nullptr) {
        stats_report(true, "No compatible HBA(s) found in current system !");
        return STATS_ERR_NOT_SUPPORTED;
    }
    std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
    char clock[16];
    stats_clock_text(clock, sizeof(clock), nullptr);
    ScmStatisticsEntry *port = new_entry();
    if (port == nullptr) {
        stats_report(true, "Unable to allocate memory!");
        return STATS_ERR_NO_MEMORY;
    }
    std::string model = stats_model(dev);
    if (CoreIsPLWTFeatureEnabled(dev) == 0) {
        snprintf(port->Message, sizeof(port->Message), "PLWT feature is currently disabled with HBA %u (%s)!",
                 dev->DeviceInstance, model.c_str());
        port->Status = SCMR_ST_FEATURE_DISABLED;
        append(list, port);
        return 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMStatistics: ScmRdfFabricConnection=0x%x",
                   CoreGetSanCongMgmtFabricConnectionMode(dev));
    port->EntryId = SCMR_ENTRY_PORT;
    port->Status = SCMR_ST_PORT_NOT_READ;
    memcpy(port->PortId, dev->DevicePortProperty.PortId, 3);
    memcpy(port->WWNN, dev->DeviceNodeProperty.WWNN, 8);
    memcpy(port->WWPN, dev->DevicePortProperty.WWPN, 8);
    snprintf(port->Message, sizeof(port->Message), "Congestion Management not available on connected fabric");
    snprintf(port->Type, sizeof(port->Type), "Port");
    core_copy(port->Time, sizeof(port->Time), clock);

    DeviceStatistics stats;
    memset(&stats, 0, sizeof(stats));
    SDStatus st = SDGetStatistics(dev->DeviceHandle, 0, &stats);
    if (st != 0) {
        port->Status = SCMR_ST_READ_FAILED;
        snprintf(port->Message, sizeof(port->Message), "Unable to retrieve SCM statistics for initiator!");
        WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMStatistics: SDGetStatistics failed with error %d (%s)!", st,
                       SDGetErrorString(st));
    } else {
        port->Status = SCMR_ST_OK;
        port->Counters[0] = word(stats, 0);
        for (int i = 6; i <= 11; i++) // link failure to invalid CRC
            port->Counters[i] = word(stats, i);
        port->CongestionAlarms = stats.ScmCounter1;
        port->CongestionWarnings = stats.ScmCounter2;
    }
    if (g_bStopGetSanCongMgmtStat.load() != 0) {
        CoreFree(port);
        return list_result(list);
    }
    append(list, port);

    static const char *const kTargetCounters[] = {
        "DeviceErrorCount", "IOCount", "MegabyteCount", "LipResetCount", "InterruptCount", "LinkFailureCount",
        "LossOfSyncCount", "LossOfSignalCount", "PrimitiveSeqProtocolErrorCount", "InvalidTransmissionWordCount",
        "InvalidCRCCount", "DeliveryFailureUnknown", "DeliveryTimeout", "DeliveryUnableToRoute",
        "DeliveryFailureDeviceSpecific", "PeerCongestionClear", "PeerCongestionLostCredit",
        "PeerCongestionCreditStall", "PeerCongestionOversubscription", "PeerCongestionDeviceSpecific"};
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        ScmStatisticsEntry *e = new_entry();
        if (e == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMStatistics: Unable to allocate memory for return result!");
            return STATS_ERR_NO_MEMORY;
        }
        const DiscTargetProperty &p = t->DiscTargetProperty;
        e->Status = SCMR_ST_OK;
        snprintf(e->Message, sizeof(e->Message), "Failed");
        e->EntryId = p.TargetID;
        memcpy(e->PortId, p.PortId, 3);
        memcpy(e->WWNN, p.WWNN, 8);
        memcpy(e->WWPN, p.WWPN, 8);
        snprintf(e->Type, sizeof(e->Type), "%s", (t->TargetFlags & (1u << 11)) != 0 ? "NVMe Disk" : "FCP Disk");
        core_copy(e->Time, sizeof(e->Time), clock);
        bool present = (t->TargetAgentFlags & 0x2) != 0 && (t->TargetFlags & 0x1) != 0;
        if (present) {
            SDScmAddress addr;
            memset(&addr, 0, sizeof(addr));
            addr.AddressType = SD_SCM_ADDRESS_WWPN;
            memcpy(addr.WWPN, p.WWPN, 8);
            SDTargetScmStatistics ts;
            memset(&ts, 0, sizeof(ts));
            st = SDGetPortSCMStatsFC(dev->DeviceHandle, 0, &addr, &ts);
            if (st == 0) {
                const uint32_t *from = &ts.DeviceErrorCount;
                for (int i = 0; i < 20; i++) {
                    e->Counters[1 + i] = from[i];
                    WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMStatistics: TargetStatistics.%s=%d", kTargetCounters[i],
                                   (int)from[i]);
                }
                e->LinkUnknownEvents = ts.LinkUnknownEvent;
                e->LinkDeviceSpecificEvents = ts.LinkDeviceSpecificEvent;
            } else {
                e->Status = SCMR_ST_READ_FAILED;
                if (st == 0x2000006Fu)
                    snprintf(e->Message, sizeof(e->Message), "Device has been removed (0x%x) (%s)", st,
                             SDGetErrorString(st));
                else
                    snprintf(e->Message, sizeof(e->Message), "Link Failure");
            }
        } else {
            e->Status = SCMR_ST_TARGET_ABSENT;
            snprintf(e->Message, sizeof(e->Message), "Target (%s) not present. Skipping...", stats_wwn(p.WWPN).c_str());
            snprintf(e->Type, sizeof(e->Type), "Device");
        }
        if (g_bStopGetSanCongMgmtStat.load() != 0)
            CoreFree(e);
        else
            append(list, e);
    }
    return list_result(list);
}

ZC_EXPORT void FreeScmStatsList(ScmStatisticsEntry *list)
{
    while (list != nullptr) {
        ScmStatisticsEntry *next = list->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "FreeScmStatsList: Freeing %s", stats_wwn(list->WWPN).c_str());
        CoreFree(list);
        list = next;
    }
}

ZC_EXPORT uint32_t AddEntryToScmStatisticsList(ScmStatisticsEntry *entry)
{
    if (entry == nullptr)
        return CORE_FAIL;
    WEXOLogMessage(CORE_MSG_DEBUG, "AddEntryToScmStatisticsList: Adding %s", stats_wwn(entry->WWPN).c_str());
    append(&g_pSanCongMgmt, entry);
    return 0;
}
