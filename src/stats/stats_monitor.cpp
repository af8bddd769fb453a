// The command-line statistics monitor of one port (screen table, CSV
// export, counter reset and stop keys), its thread frame and the one-shot
// statistics reset command.
#include <string.h>

#include <fcm/seams.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "../inventory/inventory.h"
#include "monitor_frame.h"
#include "monitors.h"
#include "port_stats.h"

namespace {

const char kAdapterNotFound[] = "Adapter not found!";

void csv_line(FILE *f, const StatDataEntry *e)
{
    fprintf(f, "%s,%ld,%ld,%ld,%ld,%ld,%ld\n", e->TimeStamp, (long)e->ControllerErrors, (long)e->DeviceErrors,
            (long)e->Resets, (long)e->IOCount, (long)e->IOPerSecond, (long)e->BytesPerSecond);
}

// The monitor's log file: the LogToFile value without its extension, the
// adapter's model and serial number (reduced to file-name characters),
// the port and the start time.
uint32_t log_file_name(const CoreDevice *dev, const char *started, std::string *name)
{
    std::string word = stats_log_option_word();
    if (word.empty() || striscmp(word.c_str(), "N/A") == 0)
        return 0;
    char base[sizeof(UserHBAStatTable[0].Value)];
    core_copy(base, sizeof(base), word.c_str());
    uint32_t rc = GetFileNameNoExtension(base, (int32_t)sizeof(base));
    if (rc != 0)
        return rc;
    *name = stats_format("%s_%s_%s_port_%d_%s.%s", base, core_file_name_part(stats_model(dev).c_str()).c_str(),
                         core_file_name_part(stats_serial(dev).c_str()).c_str(), (int)GetPortIndex(dev), started,
                         "csv");
    AddUserDataForHBAStatistics("LF", name->c_str(), 3);
    return 0;
}

void write_log_head(const CoreDevice *dev, const std::string &name)
{
    FILE *f = core_open_output_file(name.c_str(), true);
    if (f == nullptr)
        return;
    DisplayAdapterHostInfo(dev, f);
    fputs("Time,HBA Port Errors,Device Errors,Reset,I/O Count,IOPS,BPS\n", f);
    if (!core_close_output_file(f))
        WEXOLogMessage(CORE_MSG_DEBUG, "StartQueryHBAStatistics: Unable to write log file (%s)!", name.c_str());
}

void show(CoreDevice *dev, const StatDataEntry *e)
{
    if (bXmlOutPut != 0) {
        if (e != nullptr)
            XML_EmitHBAStatisticsResult(dev, e, 0, 0);
    } else
        PrintHBAStatisticsResult(dev, e);
}

} // namespace

ZC_EXPORT void PrintHBAStatisticsHeader(void)
{
    const std::string dashes(41, '-');
    tavpPrint("Monitoring");
    tavpPrint(dashes.c_str());
    tavpPrint("General keyboard shortcuts:\n      R     - Clear all counters next iteration in this session \n"
              "      ENTER - Stop");
    tavpPrint(dashes.c_str());
    tavpPrint("HBA Port Errors Device Errors Reset I/O Count  IOPS  BPS        Time");
    tavpPrint("--- ----------- ------------- ----- ---------- ----- ---------- -----------");
}

ZC_EXPORT void PrintHBAStatisticsResult(const CoreDevice *dev, const StatDataEntry *e)
{
    if (dev == nullptr)
        return;
    PrintHBAHeader(dev);
    PrintHBAStatisticsHeader();
    if (e != nullptr)
        stats_diag_print("%3d %11ld %13ld %5ld %10ld %5ld %10ld %11s\n", (int)dev->DeviceInstance,
                         (long)e->ControllerErrors, (long)e->DeviceErrors, (long)e->Resets, (long)e->IOCount,
                         (long)e->IOPerSecond, (long)e->BytesPerSecond, e->TimeStamp);
}

ZC_EXPORT void ExportHBAStatisticsToCsvFile(const StatDataEntry *e, const char *name)
{
    if (e == nullptr || name == nullptr)
        return;
    FILE *f = core_open_output_file(name, true);
    if (f == nullptr) {
        stats_print("Unable to open log file (%s)!", name);
        return;
    }
    csv_line(f, e);
    if (!core_close_output_file(f))
        stats_print("Unable to write log file (%s)!", name);
}

ZC_EXPORT void SaveHBAStatisticsToLogFile(const StatDataEntry *e, FILE *f)
{
    if (e != nullptr && f != nullptr)
        csv_line(f, e);
}

ZC_EXPORT uint32_t StartQueryHBAStatistics(CoreDevice *dev)
{
    if (dev == nullptr) {
        stats_report(true, kAdapterNotFound);
        stats_monitor_terminal_reset();
        g_bStopGetStat = 0;
        FreeHBAStatisticList();
        return STATS_ERR_NO_DEVICE;
    }
    time_t start = fcm::now();
    if (bXmlOutPut != 0) {
        if (bAllInformation == 0)
            XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    }
    int32_t abort_key = (int32_t)GetAsciiAbortConfigKey(nullptr);
    char started[32];
    core_copy(started, sizeof(started), CoreGetTimestamp(3));
    std::string log_name;
    uint32_t result = log_file_name(dev, started, &log_name);
    bool file_on = result == 0 && !log_name.empty();
    int32_t auto_poll = stats_option("AP", 10);
    int32_t rate = stats_option("SR", 5);
    if (file_on)
        write_log_head(dev, log_name);
    int32_t limit = auto_poll > 256 ? 256 : auto_poll;

    int32_t done = 0;
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
            StatDataEntry *e = GetHBAStatistics(dev);
            if (e != nullptr && file_on)
                ExportHBAStatisticsToCsvFile(e, log_name.c_str());
            show(dev, e);
        }
        done++;
        bool last = (limit > 0 && done >= limit) || g_bStopGetStat.load() != 0;
        // A run without a count ends on the abort key, which the end of input stands for.
        int32_t key = stats_monitor_key("StartQueryHBAStatistics", limit > 0 ? -1 : abort_key);
        if (key == abort_key) {
            g_bStopGetStat = 1;
            break;
        }
        if (key == 'r' || key == 'X') {
            std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
            ResetHBAStatistics(dev);
            show(dev, ResetHBAStatisticsCounter(dev));
        }
        if (last)
            break;
        if (key < 0)
            OSSSleep((uint32_t)rate);
    }

    if (bXmlOutPut != 0 && bAllInformation == 0) {
        XML_EmitHBAHeaderFooter(dev, 0, 1);
        XML_EmitStatusMessage(result != 0 ? 1 : 0, nullptr, 0, 0, 1);
    }
    tavpPrint("\n");
    WEXOLogMessage(CORE_MSG_DEBUG, "StartQueryHBAStatistics: Finished %d iterations in %.0f second(s)...", done,
                   (double)(fcm::now() - start));
    stats_monitor_terminal_reset();
    g_bStopGetStat = 0;
    FreeHBAStatisticList();
    return result;
}

ZC_EXPORT uint32_t CreateThreadForHBAStatistics(CoreDevice *dev)
{
    static const MonitorFrameTexts texts = {"CreateThreadForHBAStatistics", true, false, false, CORE_MSG_DEBUG};
    stats_monitor_frame(texts, StartQueryHBAStatistics, dev);
    return gHBAStatStatus;
}

ZC_EXPORT uint32_t StartResetHBAStatistics(CoreDevice *dev)
{
    if (dev == nullptr) {
        stats_report(true, kAdapterNotFound);
        return STATS_ERR_NO_DEVICE;
    }
    uint32_t rc = ResetHBAStatistics(dev);
    std::string model = stats_model(dev);
    if (rc != 0)
        stats_report(true, stats_format("Unable to reset statistics of HBA %u (%s)", dev->DeviceInstance,
                                        model.c_str()));
    else
        stats_report(false, stats_format("Reset statistics complete on HBA %u (%s)", dev->DeviceInstance,
                                         model.c_str()));
    return rc;
}
