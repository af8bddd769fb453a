// Second-generation congestion statistics: the list of a port's entry and
// one entry per target it sees, its release, the process-wide list of the
// monitors and the statistics reset.
#include <string.h>

#include "../cli/cli.h"
#include "../inventory/inventory.h"
#include "port_stats.h"

std::atomic<uint32_t> g_bStopGetSanCongMgmtStat{0};
ScmrStatisticsEntry *g_pSanCongMgmtV2 = nullptr;

namespace {

constexpr uint32_t kFeatureCongestion = 6;

// A console message, or a failure status element in XML mode.
void report(const char *text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text, 0, 1, 1);
    else
        tavpPrint(text);
}

void model_text(const CoreDevice *dev, char (&out)[33])
{
    memcpy(out, dev->DeviceNodeProperty.Model, 32);
    out[32] = '\0';
}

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

void append(ScmrStatisticsEntry **list, ScmrStatisticsEntry *e)
{
    e->Next = nullptr;
    if (*list == nullptr) {
        *list = e;
        return;
    }
    ScmrStatisticsEntry *t = *list;
    while (t->Next != nullptr)
        t = t->Next;
    t->Next = e;
}

ScmrStatisticsEntry *new_entry() { return static_cast<ScmrStatisticsEntry *>(CoreZMalloc(sizeof(ScmrStatisticsEntry))); }

uint32_t list_result(ScmrStatisticsEntry *const *list) { return *list == nullptr ? SCMR_ST_STOPPED : 0; }

} // namespace

ZC_EXPORT uint32_t GetSCMRStatistics(CoreDevice *dev, ScmrStatisticsEntry **list)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMRStatistics: Enter...");
    // A failure is told by the result and the entries; the monitors' stop
    // flag is theirs to set.
    if (dev == nullptr || list == nullptr) {
        report("No compatible HBA(s) found in current system !");
        return STATS_ERR_NOT_SUPPORTED;
    }
    std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
    ScmrStatisticsEntry *port = new_entry();
    if (port == nullptr) {
        report("Unable to allocate memory!");
        return STATS_ERR_NO_MEMORY;
    }
    char model[33];
    model_text(dev, model);
    if (CoreIsPLWTFeatureEnabled(dev) == 0) {
        snprintf(port->Message, sizeof(port->Message), "PLWT feature is currently disabled with HBA %u (%s)!",
                 dev->DeviceInstance, model);
        port->Status = SCMR_ST_FEATURE_DISABLED;
        append(list, port);
        return 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMRStatistics: ScmRdfFabricConnection=0x%x",
                   CoreGetSanCongMgmtFabricConnectionMode(dev));
    port->EntryId = SCMR_ENTRY_PORT;
    port->Status = SCMR_ST_PORT_NOT_READ;
    memcpy(port->PortId, dev->DevicePortProperty.PortId, 3);
    memcpy(port->WWNN, dev->DeviceNodeProperty.WWNN, 8);
    memcpy(port->WWPN, dev->DevicePortProperty.WWPN, 8);
    snprintf(port->Message, sizeof(port->Message), "Congestion Management not available on connected fabric");
    snprintf(port->Type, sizeof(port->Type), "Port");
    snprintf(port->Time, sizeof(port->Time), "%s", CoreGetTimestamp(2));

    SDScmStatistics rec;
    memset(&rec, 0, sizeof(rec));
    SDStatus st = SDGetSCMStatistics(dev->DeviceHandle, 0, &rec);
    if (st != 0) {
        port->Status = SCMR_ST_READ_FAILED;
        snprintf(port->Message, sizeof(port->Message), "Unable to retrieve SCMR statistics for initiator!");
        WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMRStatistics: SDGetStatistics failed with error %d (%s)!", st,
                       SDGetErrorString(st));
    } else {
        port->Status = SCMR_ST_OK;
        copy_counters(port, rec, 1);
    }
    if (g_bStopGetSanCongMgmtStat.load() != 0) {
        CoreFree(port);
        return list_result(list);
    }
    append(list, port);

    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        ScmrStatisticsEntry *e = new_entry();
        if (e == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetSCMRStatistics: Unable to allocate memory for return result!");
            return STATS_ERR_NO_MEMORY;
        }
        const DiscTargetProperty &p = t->DiscTargetProperty;
        e->Status = SCMR_ST_OK;
        snprintf(e->Message, sizeof(e->Message), "Failed");
        e->EntryId = p.TargetID;
        memcpy(e->PortId, p.PortId, 3);
        memcpy(e->WWNN, p.WWNN, 8);
        memcpy(e->WWPN, p.WWPN, 8);
        snprintf(e->Type, sizeof(e->Type), "FCP Disk");
        snprintf(e->Time, sizeof(e->Time), "%s", CoreGetTimestamp(2));
        bool present = (t->TargetAgentFlags & 0x2) != 0 && (t->TargetFlags & 0x1) != 0;
        if (present) {
            SDScmAddress addr;
            memset(&addr, 0, sizeof(addr));
            addr.AddressType = SD_SCM_ADDRESS_WWPN;
            memcpy(addr.WWPN, p.WWPN, 8);
            memset(&rec, 0, sizeof(rec));
            st = SDGetPortSCMStatisticsFC(dev->DeviceHandle, 0, &addr, &rec);
            if (st == 0) {
                copy_counters(e, rec, 3);
            } else {
                e->Status = SCMR_ST_READ_FAILED;
                snprintf(e->Message, sizeof(e->Message), "%s", st == 0x2000006Fu ? "FW mailbox failed" : "Link Failure");
            }
        } else {
            const uint8_t *w = p.WWPN;
            e->Status = SCMR_ST_TARGET_ABSENT;
            snprintf(e->Message, sizeof(e->Message),
                     "Target (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x) not present. Skipping...", w[0], w[1], w[2],
                     w[3], w[4], w[5], w[6], w[7]);
            snprintf(e->Type, sizeof(e->Type), "Device");
        }
        if (g_bStopGetSanCongMgmtStat.load() != 0)
            CoreFree(e);
        else
            append(list, e);
    }
    return list_result(list);
}

ZC_EXPORT void FreeScmrStatsList(ScmrStatisticsEntry *list)
{
    while (list != nullptr) {
        ScmrStatisticsEntry *next = list->Next;
        const uint8_t *w = list->WWPN;
        WEXOLogMessage(CORE_MSG_DEBUG, "FreeScmrStatsList: Freeing %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0],
                       w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        CoreFree(list);
        list = next;
    }
}

ZC_EXPORT uint32_t AddEntryToScmrStatisticsList(ScmrStatisticsEntry *entry)
{
    if (entry == nullptr)
        return CORE_FAIL;
    const uint8_t *w = entry->WWPN;
    WEXOLogMessage(CORE_MSG_DEBUG,
                   "AddEntryToScmrStatisticsList: Adding %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2],
                   w[3], w[4], w[5], w[6], w[7]);
    append(&g_pSanCongMgmtV2, entry);
    return 0;
}

ZC_EXPORT uint32_t SANCongMgmtResetStatistics(CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SANCongMgmtResetStatistics: Enter...");
    if (dev == nullptr)
        return SCMR_ST_RESET_FAILED;
    std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
    char model[33];
    model_text(dev, model);
    char msg[256];
    uint32_t ret;
    if (CheckFeatureSupport(dev, kFeatureCongestion) == 0) {
        snprintf(msg, sizeof(msg), "Operation not supported or disabled with current HBA %u (%s)!",
                 dev->DeviceInstance, model);
        report(msg);
        return STATS_ERR_NOT_SUPPORTED;
    }
    if (CoreIsPLWTFeatureEnabled(dev) == 0) {
        snprintf(msg, sizeof(msg), "PLWT feature is currently disabled with HBA %u (%s)!", dev->DeviceInstance,
                 model);
        report(msg);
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
        report("Command aborted (Unsupported OS or driver)!");
        ret = SCMR_ST_DRIVER_UNSUPPORTED;
    } else {
        // The 24-byte request; its first byte is the control option.
        uint8_t *req = static_cast<uint8_t *>(CoreZMalloc(24));
        if (req == nullptr) {
            report("Unable to allocate memory!");
            return STATS_ERR_NO_MEMORY;
        }
        req[0] = option;
        WEXOLogMessage(CORE_MSG_DEBUG, "SANCongMgmtResetStatistics: Set control option=0x%x", option);
        SDStatus st = SDSendSCMMgmt(dev->DeviceHandle, 0, reinterpret_cast<SDScmCommand *>(req));
        CoreFree(req);
        if (st != 0) {
            snprintf(msg, sizeof(msg), "Unable to reset statistics of HBA %u (%s)!", dev->DeviceInstance, model);
            report(msg);
            ret = SCMR_ST_RESET_FAILED;
        } else {
            snprintf(msg, sizeof(msg), "PLWT Statistics of HBA %u (%s) have been reset.", dev->DeviceInstance,
                     model);
            if (bXmlOutPut != 0)
                XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
            else
                tavpPrint(msg);
            ret = 0;
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "SANCongMgmtResetStatistics: returns %d", ret);
    return ret;
}
