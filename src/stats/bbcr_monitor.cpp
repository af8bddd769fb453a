// The command-line monitor of a port's buffer-to-buffer credit-loss
// counts (firmware private statistics), its thread frame and settings
// print.
#include <string.h>

#include <fcm/seams.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../inventory/inventory.h"
#include "monitor_frame.h"
#include "monitors.h"
#include "port_stats.h"

uint32_t gBBCreditStatStatus = 0;

namespace {

// bb gives bb.csv, bb.txt gives bb.txtcsv, bb.CSV stays.
std::string csv_name(const std::string &value)
{
    char ext[sizeof(UserHBAStatTable[0].Value)] = {0};
    GetFileExtension(value.c_str(), ext);
    if (striscmp(ext, "csv") == 0)
        return value;
    return value + (value.find('.') != std::string::npos ? "csv" : ".csv");
}

} // namespace

ZC_EXPORT void PrintHBABBCRHeader(void)
{
    const std::string dashes(41, '-');
    tavpPrint("HBA BBC Recovery");
    tavpPrint(dashes.c_str());
    tavpPrint("General keyboard shortcuts:\n        ENTER - Cancel the current task");
    tavpPrint(dashes.c_str());
    tavpPrint("HBA Port Transmitted  Received     Time");
    tavpPrint("No  No   Credit Lost  Credit Lost");
    tavpPrint("--- ---- ------------ ------------ -----------");
}

ZC_EXPORT void PrintHBABBCreditStats(const CoreDevice *dev, uint32_t port, const FwPrivStatsRecord *rec)
{
    if (dev == nullptr)
        return;
    // The time of the read, not of the print (kept under the poll lock).
    time_t when;
    {
        std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
        when = (time_t)dev->StatPrevPollTime;
    }
    char clock[16];
    stats_clock_text(clock, sizeof(clock), &when);
    PrintHBAHeader(dev);
    PrintHBABBCRHeader();
    if (rec != nullptr)
        stats_diag_print("%3d %4d %12d %12d %11s\n", (int)dev->DeviceInstance, (int)port,
                         (int)rec->SyStatFpmXmitCrLostDrv, (int)rec->SyStatFpmRcvdBufCrLostDrv, clock);
}

ZC_EXPORT void PrintUserDataForBBCredit(void)
{
    const std::string dashes(35, '-');
    tavpPrint(dashes.c_str());
    tavpPrint("HBA BBC Recovery");
    tavpPrint(dashes.c_str());
    for (int i = 0; i < 2; i++)
        stats_print("%s (%s): %s", UserHBAStatTable[i].LongName, UserHBAStatTable[i].Alias, UserHBAStatTable[i].Value);
}

ZC_EXPORT uint32_t StartAdapterGetBBCRStats(CoreDevice *dev)
{
    if (dev == nullptr) {
        stats_report(true, "Adapter not found!");
        tavpPrint("\n");
        stats_monitor_terminal_reset();
        g_bStopGetStat = 0;
        FreeHBAStatisticList();
        return STATS_ERR_NO_DEVICE;
    }
    uint32_t kind = CoreGetKZPType(dev);
    if (!(kind == 25 || (kind == 27 && dev->DeviceChipProperty.ChipRevision != 0))) {
        stats_report(true, "Option is unsupported with selected HBA!");
        stats_monitor_terminal_reset();
        return 136;
    }
    time_t start = fcm::now();
    if (bXmlOutPut != 0)
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    uint32_t port = GetPortIndex(dev);
    int32_t abort_key = (int32_t)GetAsciiAbortConfigKey(nullptr);
    FwPrivStatsRecord *rec = static_cast<FwPrivStatsRecord *>(CoreZMalloc(sizeof(FwPrivStatsRecord)));
    if (rec == nullptr) {
        gBBCreditStatStatus = STATS_ERR_NO_MEMORY;
        stats_monitor_terminal_reset();
        return STATS_ERR_NO_MEMORY;
    }
    FILE *log = nullptr;
    std::string log_name;
    std::string word = stats_log_option_word();
    if (!word.empty() && striscmp(word.c_str(), "N/A") != 0) {
        log_name = csv_name(word);
        log = core_open_output_file(log_name.c_str(), false);
        if (log == nullptr) {
            stats_print("Unable to open log file (%s)!", log_name.c_str());
            gBBCreditStatStatus = 1;
        }
    }
    int32_t auto_poll = stats_option("AP", 10);
    int32_t rate = stats_option("SR", 5);
    if (log != nullptr)
        DisplayAdapterHostInfo(dev, log);

    uint32_t last_read = 0;
    int32_t limit = auto_poll > 256 ? 256 : auto_poll;
    int32_t done = 0;
    for (;;) {
        last_read = GetAdapterFwPrivateStatsData(dev, rec, sizeof(*rec));
        if (last_read == 0) {
            gBBCreditStatStatus = 0;
            if (bXmlOutPut == 0)
                PrintHBABBCreditStats(dev, port, rec);
        }
        done++;
        bool last = (limit > 0 && done >= limit) || (limit > 0 && g_bStopGetStat.load() != 0);
        // A run without a count ends on the abort key, which the end of input stands for.
        int32_t key = stats_monitor_key(nullptr, limit > 0 ? -1 : abort_key);
        if (key == abort_key) {
            if (limit == 0)
                g_bStopGetStat = 1;
            break;
        }
        if (last)
            break;
        if (key < 0)
            OSSSleep((uint32_t)rate);
    }

    uint32_t result = last_read;
    if (bXmlOutPut != 0 && bAllInformation == 0) {
        XML_EmitHBAHeaderFooter(dev, 0, 1);
        XML_EmitStatusMessage(last_read != 0 ? 1 : 0, nullptr, 0, 0, 1);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterGetBBCRStats: Finished %d iterations in %.0f second(s)...", done,
                   (double)(fcm::now() - start));
    CoreFree(rec);
    tavpPrint("\n");
    if (log != nullptr && !core_close_output_file(log)) {
        stats_print("The log file (%s) was not successfully closed!", log_name.c_str());
        result = 4;
    }
    stats_monitor_terminal_reset();
    g_bStopGetStat = 0;
    FreeHBAStatisticList();
    return result;
}

ZC_EXPORT uint32_t CreateGetBBCreditStatsThread(CoreDevice *dev)
{
    static const MonitorFrameTexts texts = {"CreateGetBBCreditStatsThread", true, true, true, CORE_MSG_DEBUG};
    stats_monitor_frame(texts, StartAdapterGetBBCRStats, dev);
    return gBBCreditStatStatus;
}
