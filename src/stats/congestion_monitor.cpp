// Congestion statistics on the command line: the port's congestion state,
// the second- and first-generation displays, the CSV exports and the three
// monitors that poll the lists.
#include <string.h>

#include <fcm/seams.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "../diag/diag.h"
#include "../inventory/inventory.h"
#include "monitor_frame.h"
#include "monitors.h"
#include "port_stats.h"

namespace {

constexpr uint32_t kFeatureCongestion = 6;
const std::string kDash42(42, '-');
const std::string kDash47(47, '-');

// Counter n (1-based, as numbered for the second-generation list).
uint64_t counter(const ScmrStatisticsEntry *e, int n) { return (&e->CongestionAlarmCount)[n - 1]; }

// One line of a counter table: n is the number that counter() takes, and text is a printf format.
// The format must hold exactly one %llu, because print_counters passes exactly one unsigned long
// long.
struct Named {
    int n;
    const char *text;
};

// Rows stand in display order, not in counter order: 5 comes before 4, and 7 before 6. The alarm
// and warning rows must stay the first two, since the target display leaves them out by starting
// at row 2.
const Named kMitigation[] = {{1, "Congestion Alarm Count: %llu"},   {2, "Congestion Warning Count: %llu"},
                             {3, "Cleared Congestion Count: %llu"}, {5, "Throttled Up Count: %llu"},
                             {4, "Throttled Down Count: %llu"},     {7, "Bottom Out Count: %llu"},
                             {6, "Returned Busy Count: %llu"}};
// Counters 8 to 24, again in display order, with 15 placed between 11 and 12. Both the port and
// the target display print the whole table.
const Named kNotifications[] = {
    {8, "Link Failure Count: %llu"},
    {9, "Link Unknown Event Count: %llu"},
    {10, "Loss Of Sync Count: %llu"},
    {11, "Loss Of Signal Count: %llu"},
    {15, "Link Device Specific Event Count: %llu"},
    {12, "Primitive Seq Protocol Error Count: %llu"},
    {13, "Invalid Transmission Word Count: %llu"},
    {14, "Invalid CRC Count: %llu"},
    {16, "Delivery Failure Unknown Count: %llu"},
    {17, "Delivery Timeout Count: %llu"},
    {18, "Delivery Unable To Route Count: %llu"},
    {19, "Delivery Failure Device Specific Count: %llu"},
    {20, "Congestion Clear Count: %llu"},
    {21, "Congestion Lost Credit Count: %llu"},
    {22, "Congestion Credit Stall Count: %llu"},
    {23, "Congestion Oversubscription Count: %llu"},
    {24, "Congestion Device Specific Count: %llu"},
};

// N is deduced from the table, so a new row is printed without any other change. Starting at first
// = 2, kMitigation begins with counter 3, the cleared count.
template <size_t N>
void print_counters(const ScmrStatisticsEntry *e, const Named (&rows)[N], size_t first = 0)
{
    for (size_t i = first; i < N; i++)
        stats_print(rows[i].text, (unsigned long long)counter(e, rows[i].n));
}

void section(const char *title)
{
    tavpPrint(kDash42.c_str());
    tavpPrint(title);
    tavpPrint(kDash42.c_str());
}

// Formats the three bytes of a port ID in the order they are stored: 0x01, 0x0a, 0xff gives
// "01:0a:ff".
std::string pid_text(const uint8_t *id) { return stats_format("%02x:%02x:%02x", id[0], id[1], id[2]); }

// The status text; its refresh goes into a copy of the record.
std::string status_text(const CoreDevice *dev)
{
    CoreDevice mine;
    // One byte larger than the length passed below and zero-filled, so the text stays terminated
    // even if all 32 bytes are used.
    char status[33] = {0};
    GetAdapterStatus(core_copy_device(dev, &mine), status, 32);
    return status;
}

// Counters of the CSV lines, in the order of their headers.
const int kPortCsv[] = {1, 2, 3, 5, 4, 7, 6, 8, 9, 10, 11, 15, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24};
const int kTargetCsv[] = {3, 5, 4, 7, 6, 8, 9, 10, 11, 15, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26};
// After Time and WWPN come 24 names, one for each number in kPortCsv and in the same order. A
// counter added to or moved in one must be changed in the other, or the values end up under the
// wrong heading.
const char kPortHeader[] =
    "\"Time\",\"WWPN\",\"CongestionAlarmCnt\",\"CongestionWarningCnt\",\"ClearedCnt\",\"ThrottledUpCnt\","
    "\"ThrottleDownCnt\",\"BottomedOutCnt\",\"ReturnedBusyCnt\",\"LinkFailureCnt\",\"LinkUnknownEventCnt\","
    "\"LossOfSyncCnt\",\"LossOfSignalCnt\",\"LinkDeviceSpecificEventCnt\",\"PrimSeqProtocolErrCnt\","
    "\"InvalidTransWordCnt\",\"InvalidCRCCnt\",\"DeliveryFailureUnknownCnt\",\"DeliveryTimeOutCnt\","
    "\"DeliveryUnableToRouteCnt\",\"DeliveryFailureDeviceSpecificCnt\",\"CongestionClearCnt\","
    "\"CongestionLostCreditCnt\",\"CongestionCreditStallCnt\",\"CongestionOversubscription\","
    "\"CongestionDeviceSpecificCnt\"\n";
const char kTargetHeader[] =
    "\"Time\",\"WWPN\",\"ClearedCongestionCnt\",\"ThrottledUpCnt\",\"ThrottleDownCnt\",\"BottomedOutCnt\","
    "\"ReturnedBusyCnt\",\"LinkFailureCnt\",\"LinkUnknownEventCnt\",\"LossOfSyncCnt\",\"LossOfSignalCnt\","
    "\"LinkDeviceSpecificEventCnt\",\"PrimSeqProtocolErrCnt\",\"InvalidTransWordCnt\",\"InvalidCRCCnt\","
    "\"DeliveryFailureUnknownCnt\",\"DeliveryTimeOutCnt\",\"DeliveryUnableToRouteCnt\","
    "\"DeliveryFailureDeviceSpecificCnt\",\"PeerCongestionClearCnt\",\"PeerCongestionLostCreditCnt\","
    "\"PeerCongestionCreditStallCnt\",\"PeerCongestionOversubscription\",\"PeerCongestionDeviceSpecificCnt\","
    "\"PUNCnt\",\"PUNClearCnt\"\n";

// Writes one CSV line per entry of the wanted sort; the heading line is written earlier, by
// run_monitor. Without a name or a list the file is not touched.
template <size_t N>
void export_lines(const char *name, const ScmrStatisticsEntry *list, bool ports, const int (&order)[N])
{
    if (name == nullptr || list == nullptr)
        return;
    FILE *f = core_open_output_file(name, true);
    if (f == nullptr)
        return;
    // The first entry is the port's. If it still says the port was not read, no line is written
    // for this poll, not even for targets further down the list.
    if (list->Status != SCMR_ST_PORT_NOT_READ) {
        for (const ScmrStatisticsEntry *e = list; e != nullptr; e = e->Next) {
            // With ports set, only the port's entry passes; without it, only the others do. One
            // list can thus feed either export.
            if ((e->EntryId == SCMR_ENTRY_PORT) != ports)
                continue;
            // A line is the time, the WWPN and then the counters in the given order, so for
            // kPortCsv it begins time,wwpn,counter 1,counter 2,counter 3,counter 5.
            std::string line = std::string(e->Time) + "," + stats_wwn(e->WWPN);
            for (int n : order)
                line += stats_format(",%llu", (unsigned long long)counter(e, n));
            fprintf(f, "%s\n", line.c_str());
        }
    }
    // A failed close is only logged; the monitor goes on and tries again with the next poll.
    if (!core_close_output_file(f))
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to write log file (%s)!", name);
}

// Selects the variant of run_monitor. Port and Target both poll the second-generation list and
// differ in checks, log and display; FirstGen polls the older list.
enum class Monitor { Port, Target, FirstGen };

// The text after the last slash: "logs/run.csv" gives "run.csv", and a value without a slash is
// returned whole.
std::string file_part(const std::string &value)
{
    size_t slash = value.rfind('/');
    return slash == std::string::npos ? value : value.substr(slash + 1);
}

// The counterpart of file_part, keeping the slash: "logs/run.csv" gives "logs/", and a value
// without a slash gives an empty string. Joined together, the two parts always give the value
// back.
std::string dir_part(const std::string &value)
{
    size_t slash = value.rfind('/');
    return slash == std::string::npos ? std::string() : value.substr(0, slash + 1);
}

std::string app_data_dir()
{
    char dir[260] = {0};
    GetAppDataPath(dir, sizeof(dir));
    return fcm::path(dir);
}

// The log file name of a monitor from the LogToFile word.
std::string log_name(Monitor m, const std::string &value)
{
    // As large as the option table's value field, from which the size is taken.
    char ext[sizeof(UserHBAStatTable[0].Value)] = {0};
    GetFileExtension(value.c_str(), ext);
    bool csv = striscmp(ext, "csv") == 0;
    // A value such as "run." already has its dot, so only "csv" is added to it below.
    bool dot = value.find('.') != std::string::npos;
    switch (m) {
    case Monitor::Port:
        if (csv)
            return value;
        // "run." becomes "run.csv" where it stands, while a bare "run" becomes run.csv in the
        // application data directory.
        return dot ? value + "csv" : app_data_dir() + "/" + value + ".csv";
    case Monitor::Target:
        // The prefix goes on the file's own name, beside the value's directory.
        if (csv)
            return dir_part(value) + "plwt_initiator_" + file_part(value);
        return app_data_dir() + "/plwt_initiator_" + file_part(value) + (dot ? "csv" : ".csv");
    case Monitor::FirstGen:
        if (csv)
            return value;
        // Unlike the port monitor, a bare name is not moved to the application data directory:
        // "run" becomes "run.csv", relative to the current directory.
        return value + (dot ? "csv" : ".csv");
    }
    return value;
}

// Puts back what a run changes. The stop flag is shared with the list builders, which drop their
// entries while it is set, so it has to be cleared before another list can be built.
void end_monitor(bool v2)
{
    if (v2)
        DeleteAllDevicesInLinkStatusList();
    stats_monitor_terminal_reset();
    g_bStopGetSanCongMgmtStat = 0;
}

// The common body of the three monitors. After the checks it opens the log, then repeats one cycle
// of building, exporting, showing and freeing a list, until the poll count is reached, the abort
// key comes, a build fails or the stop flag is set elsewhere. At least one cycle runs. The result
// is a check's code, 4 when the first-generation log does not close properly, or 0.
uint32_t run_monitor(CoreDevice *dev, Monitor m)
{
    bool v2 = m != Monitor::FirstGen;
    if (dev == nullptr) {
        stats_report(true, "Adapter not found!");
        tavpPrint("\n");
        end_monitor(v2);
        return STATS_ERR_NO_DEVICE;
    }
    std::string model = stats_model(dev);
    unsigned inst = dev->DeviceInstance;
    bool gen1 = CoreIsDriverWithSanCongMgmtSupport(dev) != 0;
    bool gen2 = CoreIsDriverWithSanCongMgmtV2Support(dev) != 0;
    if (CheckFeatureSupport(dev, kFeatureCongestion) == 0) {
        stats_report(true, stats_format("Operation not supported or disabled with current HBA %u (%s)!", inst,
                                        model.c_str()));
        return STATS_ERR_NOT_SUPPORTED;
    }
    // The second-generation monitors accept a driver that supports either generation, the
    // first-generation monitor only one that reports the first. With a driver that reports only
    // the second, Port and Target run and FirstGen is refused.
    if (v2 ? !(gen1 || gen2) : !gen1) {
        stats_report(true, "Command aborted (Unsupported OS or driver)!");
        return SCMR_ST_DRIVER_UNSUPPORTED;
    }
    if (v2 && CoreIsPLWTFeatureEnabled(dev) == 0) {
        stats_report(true, stats_format("PLWT feature is currently disabled with HBA %u (%s)!", inst, model.c_str()));
        return SCMR_ST_FEATURE_DISABLED;
    }
    // Only the target monitor needs a live link and at least one target. The port monitor also
    // runs with the link down.
    if (m == Monitor::Target) {
        CoreDevice mine;
        // The status query works on a local copy, so the shared device record is not changed by
        // it.
        if (GetHBADevicePortStatus(core_copy_device(dev, &mine)) != 1) {
            stats_report(true, stats_format("Command aborted. HBA %u (%s) link is currently down", inst, model.c_str()));
            return SCMR_ST_STOPPED;
        }
        if (dev->TargetHead == nullptr) {
            stats_report(true, stats_format("HBA %u (%s) has no connected storage devices", inst, model.c_str()));
            return SCMR_ST_STOPPED;
        }
    }
    time_t start = fcm::now();
    bool xml = bXmlOutPut != 0;
    if (xml) {
        if (bAllInformation == 0)
            XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
        if (v2)
            tavpPrint("\t\t<CongestionStatistics>");
    } else {
        PrintCurSettingsForMotitorCongestion();
    }
    int32_t auto_poll = stats_option("AP", 10);
    int32_t rate = stats_option("SR", 20);
    int32_t abort_key = (int32_t)GetAsciiAbortConfigKey(nullptr);

    std::string name;
    // Stays open for the whole first-generation run and is closed after the loop. The other
    // monitors close their file once the heading is written, and each export opens it again.
    FILE *first_gen_log = nullptr;
    std::string word = stats_log_option_word();
    // An empty word and "N/A", in any case of letters, both mean that no log is kept.
    if (!word.empty() && striscmp(word.c_str(), "N/A") != 0) {
        name = log_name(m, word);
        FILE *f = core_open_output_file(name.c_str(), m != Monitor::FirstGen);
        // A log that cannot be opened does not stop the monitor. Clearing the name is what keeps
        // the loop from trying to export at each poll.
        if (f == nullptr) {
            stats_print("Unable to open log file (%s)!", name.c_str());
            name.clear();
        } else if (m == Monitor::FirstGen) {
            DisplayAdapterHostInfo(dev, f);
            first_gen_log = f;
        } else {
            fputs(m == Monitor::Port ? kPortHeader : kTargetHeader, f);
            if (!core_close_output_file(f))
                WEXOLogMessage(CORE_MSG_DEBUG, "Unable to write log file (%s)!", name.c_str());
        }
    }

    // The count is capped at 256, so 1000 becomes 256. Zero or a negative value is kept and means
    // no count: the run then goes on until it is stopped.
    int32_t limit = auto_poll > 256 ? 256 : auto_poll;
    int32_t done = 0;
    // Declared outside the loop because the closing XML status is taken from the last build.
    uint32_t last_build = 0;
    for (;;) {
        bool failed;
        if (v2) {
            ScmrStatisticsEntry *list = nullptr;
            last_build = GetSCMRStatistics(dev, &list);
            // A disabled feature does not show in the result: congestion_list::build returns 0 for
            // it and puts the status in the list's first entry. Both have to be tested, or the
            // monitor would go on polling a disabled port.
            failed = last_build != 0 || (list != nullptr && list->Status == SCMR_ST_FEATURE_DISABLED);
            // The export is independent of the display format, so a log is also written when the
            // output is XML.
            if (!name.empty()) {
                if (m == Monitor::Port)
                    ExportSANCongestionV2StatsToCSVFile(name.c_str(), list, 1);
                else
                    ExportSANCongestionV2TargetStatsToCSVFile(name.c_str(), list, 1);
            }
            if (xml)
                XML_EmitSANCongestionV2StatsResult(dev, list, 0, 0);
            else if (m == Monitor::Port)
                PrintSANCongestionV2Stats(dev, list, 1);
            else
                PrintSANCongestionV2TargetStats(dev, list, 1);
            // Each cycle owns its list. The export and the display only read it, and it must not
            // be used after this point.
            FreeScmrStatsList(list);
        } else {
            ScmStatisticsEntry *list = nullptr;
            last_build = GetSCMStatistics(dev, &list);
            failed = last_build != 0 || (list != nullptr && list->Status == SCMR_ST_FEATURE_DISABLED);
            if (!xml)
                PrintSANCongestionStats(dev, list);
            FreeScmStatsList(list);
        }
        done++;
        // A list that could not be built ends the run.
        if (failed)
            g_bStopGetSanCongMgmtStat = 1;
        // A run without a count ends on the abort key, which the end of input stands for.
        int32_t key = stats_monitor_key(nullptr, limit > 0 ? -1 : abort_key);
        if (key == abort_key)
            g_bStopGetSanCongMgmtStat = 1;
        else if (key >= 0 && strchr("rXCcTt", key) == nullptr)
            WEXOLogMessage(CORE_MSG_DEBUG, "ASCII Key No: %d\n", key);
        // done was already increased for this cycle, so a count of 3 ends after exactly three
        // lists, with no pause after the last one.
        if (limit > 0 && done >= limit)
            g_bStopGetSanCongMgmtStat = 1;
        if (g_bStopGetSanCongMgmtStat.load() != 0)
            break;
        // The pause is skipped when a key was read, so pressing a key other than the abort key
        // brings the next poll at once.
        if (key < 0)
            OSSSleep((uint32_t)rate);
    }

    uint32_t result = 0;
    double seconds = (double)(fcm::now() - start);
    if (v2)
        WEXOLogMessage(CORE_MSG_DEBUG, "\nSANCongMgmtV2Statistics: Finished %d iterations in %.0f second(s)...", done,
                       seconds);
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "\n\nSANCongMgmtStatistics: Finished %d iterations in %.0f second(s)...", done,
                       seconds);
    if (xml && bAllInformation == 0) {
        if (v2)
            tavpPrint("\t\t</CongestionStatistics>");
        XML_EmitHBAHeaderFooter(dev, 0, 1);
        // Only the last build decides the status: an earlier cycle cannot have failed, since a
        // failure ends the loop.
        XML_EmitStatusMessage(last_build != 0 ? 1 : 0, nullptr, 0, 0, 1);
    }
    tavpPrint("\n");
    // Only the first-generation log is still open here. A failed close means the log may be
    // incomplete, so it is reported to the user and changes the result.
    if (first_gen_log != nullptr && !core_close_output_file(first_gen_log)) {
        stats_print("The log file (%s) was not successfully closed!", name.c_str());
        result = 4;
    }
    end_monitor(v2);
    return result;
}

} // namespace

// Prints the identity, status and congestion state of one port between two dashed lines. A print
// value of 0 makes the call do nothing, and the result is 0 in every case.
ZC_EXPORT uint32_t DisplayAdapterPortScmrStats(CoreDevice *record, uint32_t print)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterPortScmrStats: Enter...");
    if (dev == nullptr || print == 0)
        return 0;
    std::string model = stats_model(dev);
    tavpPrint(kDash47.c_str());
    // A virtual port is named by its virtual port ID, since its physical port index would not tell
    // it from others on the same port.
    if (isVirtualPortHBA(dev) != 0)
        stats_print("HBA Instance: %u (%s vport %d)", dev->DeviceInstance, model.c_str(),
                    (int)dev->DeviceNodeProperty.VirtualPortId);
    else
        stats_print("HBA Instance: %u (%s port %d)", dev->DeviceInstance, model.c_str(), (int)GetPortIndex(dev));
    stats_print("Port Name: %s", stats_wwn(dev->DevicePortProperty.WWPN).c_str());
    stats_print("PortID: %s", pid_text(dev->DevicePortProperty.PortId).c_str());
    stats_print("HBA Status: %s", status_text(dev).c_str());
    if (CheckFeatureSupport(dev, kFeatureCongestion) != 0) {
        // Bit 0 of the connection mode must be set before a state is shown. With a mode of 2, for
        // instance, the port is shown as "Unknown" and its properties are not read again.
        if ((CoreGetSanCongMgmtFabricConnectionMode(dev) & 1) == 0) {
            stats_print("Congestion Current State: %s", "Unknown");
        } else {
            // The port properties are read again into the local copy, so that the state printed
            // below is the present one rather than that of the record's last refresh.
            SDGetHbaDevicePortProperty(dev->DeviceHandle, 0, &dev->DevicePortProperty);
            const DevicePortProperty &p = dev->DevicePortProperty;
            if (CoreIsDriverWithSanCongMgmtV2Support(dev) == 0) {
                // A first-generation driver gives event flags instead of a state. Several can be
                // set at once and each prints its own line: a value of 5 prints both "Congestion"
                // and "Link Integrity".
                uint16_t flags = p.ScmCurrentEvents;
                if (flags == 0)
                    stats_print("Last Event: %s", "None");
                if ((flags & 1) != 0)
                    stats_print("Last Event: %s", "Congestion");
                if ((flags & 2) != 0)
                    stats_print("Last Event: %s", "Delivery");
                if ((flags & 4) != 0)
                    stats_print("Last Event: %s", "Link Integrity");
                stats_print("Seconds Since Last Event: %u (sec)", p.ScmSecondsSinceLastEvent);
            } else {
                const char *state = p.ScmCurrentState == 0 ? "Healthy" : p.ScmCurrentState == 1 ? "Congested" : "Unknown";
                stats_print("Congestion Current State: %s", state);
            }
        }
    }
    tavpPrint(kDash47.c_str());
    return 0;
}

// Shows the port's entry of a second-generation list and skips the targets. The device serves only
// for the status line; everything else comes from the entry. The last parameter is not used.
ZC_EXPORT void PrintSANCongestionV2Stats(CoreDevice *record, const ScmrStatisticsEntry *list, uint32_t)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    if (dev == nullptr || list == nullptr)
        return;
    GetHBADevicePortStatus(dev);
    // A list for a disabled feature holds one entry with nothing but a status and a message, so
    // the message is all that is printed.
    if (list->Status == SCMR_ST_FEATURE_DISABLED) {
        tavpPrint(list->Message);
        return;
    }
    for (const ScmrStatisticsEntry *e = list; e != nullptr; e = e->Next) {
        if (e->EntryId != SCMR_ENTRY_PORT)
            continue;
        stats_print("HBA WWNN   : %s", stats_wwn(e->WWNN).c_str());
        stats_print("HBA WWPN   : %s", stats_wwn(e->WWPN).c_str());
        stats_print("HBA PID    : %s", pid_text(e->PortId).c_str());
        stats_print("HBA Status : %s", status_text(dev).c_str());
        stats_print("Time       : %s", e->Time);
        section("Congestion Mitigation");
        print_counters(e, kMitigation);
        section("Rx Fabric Performance Impact Notifications");
        print_counters(e, kNotifications);
        tavpPrint(kDash47.c_str());
    }
}

// The counterpart of PrintSANCongestionV2Stats: it skips the port's entry and prints the targets.
// The entries hold all that is shown, so the device is not used.
ZC_EXPORT void PrintSANCongestionV2TargetStats(CoreDevice *, const ScmrStatisticsEntry *list, uint32_t)
{
    if (list == nullptr)
        return;
    if (list->Status == SCMR_ST_FEATURE_DISABLED) {
        tavpPrint(list->Message);
        return;
    }
    for (const ScmrStatisticsEntry *e = list; e != nullptr; e = e->Next) {
        if (e->EntryId == SCMR_ENTRY_PORT)
            continue;
        stats_print("Target WWPN: %s", stats_wwn(e->WWPN).c_str());
        stats_print("Target WWNN: %s", stats_wwn(e->WWNN).c_str());
        stats_print("Target PID : %s", pid_text(e->PortId).c_str());
        stats_print("Time       : %s", e->Time);
        tavpPrint(kDash47.c_str());
        section("Congestion Mitigation");
        print_counters(e, kMitigation, 2); // the port's alarm and warning counts are not a target's
        section("Rx Fabric Performance Impact Notifications");
        print_counters(e, kNotifications);
        // Counter 26 stands in neither table because the port display, which shares them, does not
        // show it.
        stats_print("PUN Count: %llu", (unsigned long long)counter(e, 26));
        tavpPrint(kDash47.c_str());
    }
}

// The first-generation display, with the port and its targets in one run. The port's current state
// is printed first, even when the list then turns out to hold no port counters.
ZC_EXPORT void PrintSANCongestionStats(CoreDevice *dev, const ScmStatisticsEntry *list)
{
    if (list == nullptr)
        return;
    DisplayAdapterPortScmrStats(dev, 1);
    // congestion_list::build gives the port's entry this status and a message before reading its
    // counters. If the status is still there, only the message is shown and the targets are left
    // out.
    if (list->Status == SCMR_ST_PORT_NOT_READ) {
        tavpPrint(list->Message);
        return;
    }
    for (const ScmStatisticsEntry *e = list; e != nullptr; e = e->Next) {
        const uint32_t *c = e->Counters;
        bool port = e->EntryId == SCMR_ENTRY_PORT;
        stats_print(port ? "Initiator: %s" : "Device: %s", stats_wwn(e->WWPN).c_str());
        stats_print("Time: %s", e->Time);
        tavpPrint(kDash47.c_str());
        // The rows follow the display order, so the indexes jump between 6 and 11. Both the port
        // and the targets have these six counters.
        stats_print("Primitive Seq Protocol Error Count: %u", c[9]);
        stats_print("Invalid CRC Count: %u", c[11]);
        stats_print("Invalid Transmission Word Count: %u", c[10]);
        stats_print("Link Failure Count: %u", c[6]);
        stats_print("Loss Of Signal Count: %u", c[8]);
        stats_print("Loss Of Sync Count: %u", c[7]);
        // The alarm and warning counts exist only for the port and are 64-bit fields of their own;
        // the delivery and peer counts are shown only for targets.
        if (port) {
            stats_print("Congestion Alarm Count: %llu", (unsigned long long)e->CongestionAlarms);
            stats_print("Congestion Warning Count: %llu", (unsigned long long)e->CongestionWarnings);
        } else {
            static const char *const texts[] = {
                "Delivery Failure Unknown Count: %u",      "Delivery Timeout Count: %u",
                "Delivery Unable To Route Count: %u",      "Delivery Failure Device Specific Count: %u",
                "Peer Congestion Clear Count: %u",         "Peer Congestion Lost Credit Count: %u",
                "Peer Congestion Credit Stall Count: %u",  "Peer Congestion Oversubscription Count: %u",
                "Peer Congestion Device Specific Count: %u"};
            stats_print("Link Unknown Event: %u", e->LinkUnknownEvents);
            stats_print("Link Device Specific Event: %u", e->LinkDeviceSpecificEvents);
            // Text i belongs to counter 12 + i, so the nine texts cover 12 to 20, and i = 4, the
            // peer clear count, reads c[16]. The loop bound and the table must be changed
            // together.
            for (int i = 0; i < 9; i++)
                stats_print(texts[i], c[12 + i]);
        }
        tavpPrint(kDash47.c_str());
    }
}

// Exports only the port's entry, with the columns of kPortHeader. The last parameter is not used.
ZC_EXPORT void ExportSANCongestionV2StatsToCSVFile(const char *name, const ScmrStatisticsEntry *list, uint32_t)
{
    export_lines(name, list, true, kPortCsv);
}

// Exports only the target entries; the alarm and warning counts are not among their columns.
ZC_EXPORT void ExportSANCongestionV2TargetStatsToCSVFile(const char *name, const ScmrStatisticsEntry *list, uint32_t)
{
    export_lines(name, list, false, kTargetCsv);
}

ZC_EXPORT uint32_t SANCongMgmtV2Statistics(CoreDevice *dev) { return run_monitor(dev, Monitor::Port); }

ZC_EXPORT uint32_t SANCongMgmtV2TargetStatistics(CoreDevice *dev) { return run_monitor(dev, Monitor::Target); }

ZC_EXPORT uint32_t SANCongMgmtStatistics(CoreDevice *dev) { return run_monitor(dev, Monitor::FirstGen); }
