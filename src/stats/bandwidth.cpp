// The external plot tool's location and the command-line bandwidth
// monitoring: its three parameters, one port's measurement, the list
// print and release, and the monitoring loop with its thread frame.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fcm/seams.h>

#include "../cli/state/option_state.h"
#include "monitor_frame.h"
#include "monitors.h"
#include "port_stats.h"

namespace {

char g_plotToolPath[260] = {0};

const MonitoringOptionEntry kMonitoringDefaults[MONITORING_OPTIONS] = {
    {"-P", "--Period", "3600"}, {"-I", "--Interval", "60"}, {"-F", "--File", "1"}};

} // namespace

MonitoringOptionEntry UserMonitoringSettings[MONITORING_OPTIONS] = {
    {"-P", "--Period", "3600"}, {"-I", "--Interval", "60"}, {"-F", "--File", "1"}};

ZC_EXPORT uint32_t WEXOSetExternalPlotToolPath(const char *path)
{
    if (path == nullptr)
        return CORE_FAIL;
    memset(g_plotToolPath, 0, sizeof(g_plotToolPath));
    core_copy(g_plotToolPath, sizeof(g_plotToolPath), path);
    return 0;
}

ZC_EXPORT const char *CoreGetExternalPlotToolPath(void) { return g_plotToolPath; }

ZC_EXPORT uint32_t WEXOFindExternalPlotToolPath(void)
{
    memset(g_plotToolPath, 0, sizeof(g_plotToolPath));
    FILE *f = WEXOOpenPreferenceFile(WEXOGetConfigFileName(), 0);
    if (f == nullptr)
        return CORE_FAIL;
    uint32_t ret = CORE_FAIL;
    const char *dir = PrefGetProperty(f, "node.app.external.plot.path");
    if (dir != nullptr) {
        std::string tool = stats_format("%s/%s", dir, "gnuplot");
        struct stat st;
        if (tool.size() < sizeof(g_plotToolPath) && stat(tool.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            (st.st_mode & 0100) != 0) {
            core_copy(g_plotToolPath, sizeof(g_plotToolPath), tool.c_str());
            ret = 0;
        }
    }
    PrefClosePreferenceFile(f);
    return ret;
}

ZC_EXPORT void InitializeUserMonitoringParams(void)
{
    memcpy(UserMonitoringSettings, kMonitoringDefaults, sizeof(UserMonitoringSettings));
}

ZC_EXPORT uint32_t ValidateUserMonitoringParamName(const char *name)
{
    return stats_row_index(UserMonitoringSettings, name);
}

ZC_EXPORT uint32_t ValidateUserMonitoringParamValue(uint32_t row, int32_t value, char *msg)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateUserMonitoringParamValue: uIndex=%d, iValue=%d", (int)row, value);
    switch (row) {
    case 0:
        if (value != 0)
            return 0;
        stats_message(msg, "Monitoring period must be 3600 (60 minutes),86400(24 hours) or 864000 (10 days)!");
        return 60;
    case 1:
        if (value >= 1 && value <= 86400)
            return 0;
        stats_message(msg, "Monitoring interval must be 60 (1 minutes), 3600 (1 hour) or 86400 (1 days)!");
        return 60;
    case 2:
        if (value == 0 || value == 1)
            return 0;
        stats_message(msg, "Monitoring file setting must be 0 (Disable) or 1 (Enable)!");
        return 60;
    default:
        stats_message(msg, "Invalid diagnostics option (value)!");
        return 60;
    }
}

ZC_EXPORT uint32_t ParseUserMonitoringParams(const char *name, const char *value, char *msg)
{
    uint32_t row = ValidateUserMonitoringParamName(name);
    if (row == CORE_FAIL) {
        stats_message(msg, "Invalid/unsupported option!");
        return 60;
    }
    uint32_t number = value != nullptr ? CheckNumber(value) : CORE_FAIL;
    if (number == CORE_FAIL || ValidateUserMonitoringParamValue(row, (int32_t)number, msg) != 0) {
        stats_message(msg, "Invalid/unsupported input!");
        return 60;
    }
    return 0;
}

ZC_EXPORT uint32_t AddUserMonitoringParamValue(const char *name, const char *value)
{
    uint32_t ret = CORE_FAIL;
    for (MonitoringOptionEntry &row : UserMonitoringSettings) {
        if (stats_row_named(row, name) && value != nullptr) {
            core_copy(row.Value, sizeof(row.Value), value);
            ret = 0;
        }
    }
    return ret;
}

ZC_EXPORT uint32_t GetUserMonitoringParamValue(const char *name)
{
    uint32_t ret = CORE_FAIL;
    for (const MonitoringOptionEntry &row : UserMonitoringSettings)
        if (stats_row_named(row, name))
            ret = (uint32_t)atoi(row.Value);
    return ret;
}

ZC_EXPORT BandwidthRecord *GetHBABandwidth(CoreDevice *dev, BandwidthRecord *rec)
{
    if (rec == nullptr)
        rec = static_cast<BandwidthRecord *>(CoreZMalloc(sizeof(BandwidthRecord)));
    if (rec == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetHBABandwidth: Unable to allocate memory for return result!");
        return nullptr;
    }
    if (dev == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetHBABandwidth: Unable to locate specified adapter");
        rec->Status = STATS_ERR_NO_DEVICE;
        return rec;
    }
    int32_t interval = (int32_t)GetUserMonitoringParamValue("-I");
    std::string serial = stats_serial(dev);
    core_copy(rec->SerialNo, sizeof(rec->SerialNo), serial.c_str());
    memcpy(rec->WWNN, dev->DeviceNodeProperty.WWNN, 8);
    memcpy(rec->WWPN, dev->DevicePortProperty.WWPN, 8);
    core_copy(rec->Model, sizeof(rec->Model), stats_model(dev).c_str());
    rec->Status = 53;
    rec->Next = nullptr;

    std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
    SDStatus st = SDGetStatistics(dev->DeviceHandle, 0, &dev->DeviceStatistics);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetHBABandwidth: SDGetStatistics() returns 0x%x", st);
    time_t now = fcm::now();
    int64_t duration = (int64_t)now - (int64_t)dev->StatPrevPollTime;
    uint32_t io, mb;
    memcpy(&io, dev->DeviceStatistics.Counters + 8, 4);
    memcpy(&mb, dev->DeviceStatistics.Counters + 12, 4);
    float iops = 0, mbps = 0, response = 0;
    if (duration > 0) {
        uint32_t io_delta = io - dev->StatPrevIOCount;
        uint64_t iops_whole = (uint64_t)io_delta / (uint64_t)duration;
        iops = (float)iops_whole;
        // The byte product in 64 bits: a large megabyte delta does not wrap.
        uint64_t bytes = (uint64_t)(uint32_t)(mb - dev->StatPrevMBCount) * 1048576ULL;
        mbps = (float)((double)bytes / (double)duration / 1000000.0);
        if (iops_whole > 0)
            response = (float)(1000.0 / (double)io_delta * (double)interval);
        dev->StatPrevIOCount = io;
        dev->StatPrevMBCount = mb;
    }
    dev->StatPrevPollTime = (uint32_t)now;
    rec->Status = 0;
    rec->IOPerSecond = iops;
    rec->MBPerSecond = mbps;
    rec->AvgResponseTime = response;
    rec->IOCount = io;
    core_copy(rec->TimeStamp, sizeof(rec->TimeStamp), CoreGetTimestamp(2));
    return rec;
}

ZC_EXPORT BandwidthRecord *MonitoringBandwidthAllAdapters(void)
{
    WexoDeviceList *list = GetMyDeviceList();
    for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next)
        (void)CoreGetKZPType(d);
    return nullptr;
}

ZC_EXPORT void PrintBandwidthHistoryData(FILE *stream, const BandwidthRecord *list)
{
    FILE *out = stream != nullptr ? stream : stdout;
    for (const BandwidthRecord *r = list; r != nullptr; r = r->Next)
        fprintf(out, "%s %s %s %s %.3f %.3f %.3f\n", r->TimeStamp, stats_wwn(r->WWPN).c_str(), r->Model,
                r->SerialNo, (double)r->IOPerSecond, (double)r->MBPerSecond, (double)r->AvgResponseTime);
}

ZC_EXPORT void FreeMonitoringBandwidthList(BandwidthRecord *list)
{
    while (list != nullptr) {
        BandwidthRecord *next = list->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "FreeMonitoringBandwidthList: Freeing %s %s", list->SerialNo,
                       stats_wwn(list->WWPN).c_str());
        CoreFree(list);
        list = next;
    }
}

ZC_EXPORT void PrintCongestionMonitoringSectionFieldNames(void)
{
    const std::string dashes(41, '-');
    printf("%s\n", dashes.c_str());
    printf("HBA Board Thermal Temperature\n");
    printf("%s\n", dashes.c_str());
    printf("General keyboard shortcuts:\n      <Enter>    - Cancel the current task\n");
    printf("%s\n", dashes.c_str());
    printf("Time        HBA Model Serial Number Temp(C) Threshold(C) Status\n");
    printf("----------- --------- ------------- ------- ------------ -------------------\n");
}

ZC_EXPORT uint32_t StartMonitoringBandwidthAllHBAs(void)
{
    time_t start = fcm::now();
    uint32_t key = GetAsciiAbortConfigKey(nullptr);
    int32_t period = (int32_t)GetUserMonitoringParamValue("--Period");
    if (period == -1)
        period = 3600;
    int32_t interval = (int32_t)GetUserMonitoringParamValue("--Interval");
    if (interval < 0)
        interval = 120;
    int32_t file = (int32_t)GetUserMonitoringParamValue("--File");
    WEXOLogMessage(CORE_MSG_DEBUG, "StartMonitoringBandwidthAllHBAs: AbortKey=0x%x Period=%d Interval=%d File=%d",
                   key, period, interval, file);
    int32_t cycle = 0;
    for (;;) {
        BandwidthRecord *list = MonitoringBandwidthAllAdapters();
        if (list != nullptr) {
            if (bXmlOutPut == 0)
                PrintBandwidthHistoryData(nullptr, list);
            FreeMonitoringBandwidthList(list);
        }
        (void)stats_monitor_key(nullptr, -1); // read and flushed; it does not end the loop
        if (cycle > period || g_bStopGetStat.load() != 0)
            break;
        cycle++;
        OSSSleep((uint32_t)interval);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "Finished %d iterations in %.0f second(s)...", cycle,
                   (double)(fcm::now() - start));
    tavpPrint("\n");
    stats_monitor_terminal_reset();
    g_bStopGetStat = 0;
    return 0;
}

ZC_EXPORT uint32_t CreateThreadForMonitoringBandwidth(void)
{
    static const MonitorFrameTexts texts = {"CreateThreadForMonitoringBandwidth", false, true, false,
                                            CORE_MSG_WARNING};
    stats_monitor_frame(texts, [](CoreDevice *) { return StartMonitoringBandwidthAllHBAs(); }, nullptr);
    return gBoardTempStatus;
}
