// The command-line temperature monitors: one adapter, or every adapter of
// the host on a thread of its own; each round's readings are shown as a
// table and appended to the monitor's log file.
#include <string.h>

#include <fcm/seams.h>

#include "../cli/state/option_state.h"
#include "monitor_frame.h"
#include "monitors.h"
#include "port_stats.h"

namespace {

void entry_line(FILE *f, const BoardTempEntry *e)
{
    // The precision in %9.32s caps each text at 32 characters, and 9 is only the minimum width.
    // The temperature is kept unsigned and goes through int16_t to get its sign back: 0xFFFB
    // prints as -5.
    fprintf(f, "%s %9.32s %13.32s %7d %12d %s\n", e->Time, e->Model, e->SerialNo, (int)(int16_t)e->Temperature,
            (int)e->HighAlarm, GetBoardTempStateText(e->State));
}

// The log file of a run; empty name when no file is used.
uint32_t open_log(const std::string &value, const char *started, std::string *name)
{
    // An empty value or "N/A" means no log file was asked for, which counts as success.
    if (value.empty() || striscmp(value.c_str(), "N/A") == 0)
        return 0;
    char base[sizeof(UserHBAStatTable[0].Value)];
    core_copy(base, sizeof(base), value.c_str());
    // The extension is cut off in place, so the start time can go between the base name and "csv".
    // A failure here goes back to run_monitor, which still polls, but without a file, and returns
    // this code at the end.
    uint32_t rc = GetFileNameNoExtension(base, (int32_t)sizeof(base));
    if (rc != 0)
        return rc;
    std::string candidate = stats_format("%s_%s.%s", base, started, "csv");
    FILE *f = core_open_output_file(candidate.c_str(), true);
    if (f == nullptr)
        return 0; // the file stays off
    // The option row takes the real, time-stamped name in place of the one the user typed. The
    // limit of 3 rows is just enough, since LF is the third row of the table.
    AddUserDataForHBAStatistics("LF", candidate.c_str(), 3);
    fputs("#Monitoring HBA ASIC Temperature\n", f);
    fputs("Time,HBA Model,Serial Number,Temp(C),Threshold(C),Status\n", f);
    // A failed close is only logged; the name is still handed back, so later rounds try the same
    // file.
    if (!core_close_output_file(f))
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to write log file (%s)!", candidate.c_str());
    *name = candidate;
    return 0;
}

std::string whole_log_option(void)
{
    // The buffer must be as large as the table's Value field, because GetStatisticsUserConfig
    // copies the whole field. The zero fill gives an empty string if no row matches.
    char value[sizeof(UserHBAStatTable[0].Value)] = {0};
    GetStatisticsUserConfig("LF", value);
    value[sizeof(value) - 1] = '\0';
    return value;
}

// The loop both monitors share; read gives one round's list.
uint32_t run_monitor(CoreDevice *dev, bool single, BoardTempEntry *(*read)(CoreDevice *))
{
    uint32_t result = 0;
    // A null device is an error only for the single monitor; the one for all adapters passes null
    // on purpose.
    if (single && dev == nullptr) {
        tavpPrint("Adapter not found!");
        result = STATS_ERR_NO_DEVICE;
    } else {
        time_t start = fcm::now();
        char started[32];
        // The timestamp is taken once, before the loop, so all rounds of a run go to one file.
        core_copy(started, sizeof(started), CoreGetTimestamp(3));
        int32_t abort_key = (int32_t)GetAsciiAbortConfigKey(nullptr);
        std::string log_name;
        result = open_log(single ? stats_log_option_word() : whole_log_option(), started, &log_name);
        int32_t auto_poll = stats_option("AP", 10);
        int32_t rate = stats_option("SR", 5);
        // The count is capped at 256, so 300 gives 256 rounds. 0 is left as it is and means
        // polling without end.
        int32_t limit = auto_poll > 256 ? 256 : auto_poll;
        int32_t done = 0;
        for (;;) {
            // Each round owns the list it gets: it is exported, shown and then freed before the
            // next read. A null list skips the output but still counts as a round.
            BoardTempEntry *list = read(dev);
            if (list != nullptr) {
                if (!log_name.empty())
                    ExportAllHbaTemperatureToCsvFile(list, log_name.c_str());
                if (bXmlOutPut == 0)
                    DisplayMonitoringHBATemperatureResults(list);
                FreeBoardTemperatureList(list);
            }
            done++;
            if (limit == 0) {
                // Only the abort key ends this run: the end of input stands for it.
                int32_t key = stats_monitor_key(nullptr, abort_key);
                // The flag is raised before leaving so that other code reading it sees the stop;
                // the end of this function lowers it again.
                if (key == abort_key) {
                    g_bStopGetStat = 1;
                    break;
                }
                // The pause comes only when no key was read. Another key starts the next round at
                // once.
                if (key < 0)
                    OSSSleep((uint32_t)rate);
                if (g_bStopGetStat.load() != 0 && kbhit() > 0)
                    break;
                continue;
            }
            // A bounded run leaves before the pause of its last round: with a limit of 3 there are
            // three readings and two pauses. A raised stop flag makes the current round the last.
            bool last = done >= limit || g_bStopGetStat.load() != 0;
            int32_t key = stats_monitor_key(nullptr, -1);
            if (last || key == abort_key)
                break;
            if (key < 0)
                OSSSleep((uint32_t)rate);
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "Finished %d iterations in %.0f second(s)...", done,
                       (double)(fcm::now() - start));
        tavpPrint("\n");
    }
    // This is reached on the path without an adapter too, so the terminal is reset however the run
    // ended.
    stats_monitor_terminal_reset();
    // The flag is shared by all monitors, and a value left at 1 would end the next bounded run
    // after one round.
    g_bStopGetStat = 0;
    return result;
}

// These two wrappers give both readers the one signature that run_monitor takes; read_all ignores
// the device.
BoardTempEntry *read_one(CoreDevice *dev) { return ReadAdapterTemperature(dev); }
BoardTempEntry *read_all(CoreDevice *) { return ReadTemperatureAllAdapters(); }

} // namespace

ZC_EXPORT void DisplayMonitoringHBATemperatureResults(const BoardTempEntry *list)
{
    if (list == nullptr)
        return;
    const std::string dashes(41, '-');
    tavpPrint("HBA Board Thermal Temperature");
    tavpPrint(dashes.c_str());
    tavpPrint("General keyboard shortcuts:\n      <Enter>    - Cancel the current task");
    tavpPrint(dashes.c_str());
    tavpPrint("Time        HBA Model Serial Number Temp(C) Threshold(C) Status");
    tavpPrint("----------- --------- ------------- ------- ------------ -------------------");
    for (const BoardTempEntry *e = list; e != nullptr; e = e->Next)
        stats_print("%11s %9.32s %13.32s %7d %12d %19s", e->Time, e->Model, e->SerialNo, (int)(int16_t)e->Temperature,
                    (int)e->HighAlarm, GetBoardTempStateText(e->State));
}

ZC_EXPORT void ExportAllHbaTemperatureToCsvFile(const BoardTempEntry *list, const char *name)
{
    if (list == nullptr || name == nullptr)
        return;
    // The file is opened and closed in every round, so finished rounds are already written out if
    // the run is cut short.
    FILE *f = core_open_output_file(name, true);
    if (f == nullptr) {
        stats_print("Unable to open log file (%s)!", name);
        return;
    }
    for (const BoardTempEntry *e = list; e != nullptr; e = e->Next)
        entry_line(f, e);
    if (!core_close_output_file(f))
        stats_print("Unable to write log file (%s)!", name);
}

ZC_EXPORT uint32_t StartMonitoringAdapterTemperaturel(CoreDevice *dev) { return run_monitor(dev, true, read_one); }

ZC_EXPORT uint32_t StartMonitoringTemperatureForAllHBAs(void) { return run_monitor(nullptr, false, read_all); }

ZC_EXPORT uint32_t CreateThreadForHBAGetBoardTemp(void)
{
    // The texts are static, so the reference stays valid however long the frame uses it.
    static const MonitorFrameTexts texts = {"CreateThreadForHBAGetBoardTemp", false, true, false, CORE_MSG_DEBUG};
    stats_monitor_frame(texts, [](CoreDevice *) { return StartMonitoringTemperatureForAllHBAs(); }, nullptr);
    // The status returned is gBoardTempStatus, not the value the lambda gives to the frame.
    return gBoardTempStatus;
}
