// The plot tool lookup, the monitoring parameters and one bandwidth
// measurement, and the monitoring loop's cycles.
#include "monitor_fixture.h"

namespace {

using BandwidthMonitor = MonitorTest;

TEST_F(BandwidthMonitor, PlotToolLookup)
{
    // The installation directory is process-wide, so the old one is saved here and put back at the
    // end, each time followed by WEXOSetReferenceFile().
    char saved[1024] = {0};
    WEXOGetInstallationDir(saved, sizeof(saved));
    WEXOSetInstallationDir((dir_ + "/").c_str(), 0);
    WEXOSetReferenceFile();
    std::string tools = dir_ + "/tools";
    ASSERT_EQ(0, mkdir(tools.c_str(), 0700));
    { std::ofstream(dir_ + "/vgcli.properties") << "node.app.external.plot.path=" << tools << "\n"; }
    std::string tool = tools + "/gnuplot";
    { std::ofstream(tool) << "#!/bin/sh\n"; }
    // Without an execute bit the tool does not count as found, and the stored path stays empty.
    // Mode 0700 on the same file makes the lookup succeed.
    chmod(tool.c_str(), 0644);
    EXPECT_EQ(0xFFFFFFFFu, WEXOFindExternalPlotToolPath());
    EXPECT_STREQ("", CoreGetExternalPlotToolPath());
    chmod(tool.c_str(), 0700);
    EXPECT_EQ(0u, WEXOFindExternalPlotToolPath());
    EXPECT_EQ(tool, CoreGetExternalPlotToolPath());
    { std::ofstream(dir_ + "/vgcli.properties") << "other=1\n"; }
    // The tool is still there and executable, but the properties file no longer names its
    // directory.
    EXPECT_EQ(0xFFFFFFFFu, WEXOFindExternalPlotToolPath());
    EXPECT_EQ(0u, WEXOSetExternalPlotToolPath("/opt/x"));
    EXPECT_STREQ("/opt/x", CoreGetExternalPlotToolPath());
    EXPECT_EQ(0xFFFFFFFFu, WEXOSetExternalPlotToolPath(nullptr));
    WEXOSetInstallationDir(saved, 0);
    WEXOSetReferenceFile();
}

TEST_F(BandwidthMonitor, MonitoringParameters)
{
    InitializeUserMonitoringParams();
    struct Case {
        const char *name, *value;
        uint32_t rc;
        const char *msg;
    } cases[] = {
        {"--Interval", "86400", 0, ""},
        {"-i", "86401", 60, "Invalid/unsupported input!"},
        {"-I", "0", 60, "Invalid/unsupported input!"},
        {"-P", "0", 60, "Invalid/unsupported input!"},
        {"-F", "x", 60, "Invalid/unsupported input!"},
        {"--Nope", "1", 60, "Invalid/unsupported option!"},
    };
    for (const Case &c : cases) {
        // Starts empty on each pass, so an accepted pair also proves that no message was written.
        char msg[256] = "";
        EXPECT_EQ(c.rc, ParseUserMonitoringParams(c.name, c.value, msg)) << c.name << c.value;
        EXPECT_STREQ(c.msg, msg) << c.name << c.value;
    }
    char msg[256];
    EXPECT_EQ(60u, ValidateUserMonitoringParamValue(1, 0, msg));
    EXPECT_STREQ("Monitoring interval must be 60 (1 minutes), 3600 (1 hour) or 86400 (1 days)!", msg);
    EXPECT_EQ(60u, ValidateUserMonitoringParamValue(5, 0, msg));
    EXPECT_STREQ("Invalid diagnostics option (value)!", msg);
    // The 86400 accepted in the table is not what is read back: ParseUserMonitoringParams checks a
    // pair, and AddUserMonitoringParamValue below is the call that stores one.
    EXPECT_EQ(60u, GetUserMonitoringParamValue("-I"));
    EXPECT_EQ(0u, AddUserMonitoringParamValue("--interval", "10"));
    EXPECT_EQ(10u, GetUserMonitoringParamValue("-I"));
    // An unknown option is answered here with 0xFFFFFFFF, not with the 60 that parsing gives.
    EXPECT_EQ(0xFFFFFFFFu, AddUserMonitoringParamValue("-Q", "1"));
    InitializeUserMonitoringParams();
    EXPECT_EQ(3600u, GetUserMonitoringParamValue("--Period"));
}

TEST_F(BandwidthMonitor, OneMeasurementTenSecondsApart)
{
    InitializeUserMonitoringParams();
    CoreDevice *d = open_dev(P32);
    // A null second argument asks for a new record holding the first sample. Passing that record
    // back later updates it in place from the difference between the two samples.
    BandwidthRecord *r = GetHBABandwidth(d, nullptr);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0u, r->Status);
    // 5000 more I/Os and 5000 more megabytes ten seconds later.
    set_port_stats(P32, {1, 2, 5100, 5010, 3, 4, 5, 6, 7, 8, 9, 10});
    set_clock(1700000010);
    GetHBABandwidth(d, r);
    EXPECT_EQ(0u, r->Status);
    EXPECT_EQ(5100u, r->IOCount);
    // 5000 I/Os over 10 seconds.
    EXPECT_FLOAT_EQ(500.0f, r->IOPerSecond);
    // The counter is in units of 1048576 bytes and the rate in units of 1000000, so 500 a second
    // becomes 524.288.
    EXPECT_FLOAT_EQ((float)(5000.0 * 1048576.0 / 10.0 / 1000000.0), r->MBPerSecond);
    // 1000 / 5000 * 60 = 12.
    EXPECT_FLOAT_EQ((float)(1000.0 / 5000.0 * 60.0), r->AvgResponseTime);
    EXPECT_STREQ("STA32A", r->SerialNo);
    // The standing clock's 1700000010, in the UTC zone that the fixture sets.
    EXPECT_STREQ("11/14/2023 22:13:30", r->TimeStamp);
    std::string out = dir_ + "/hist";
    FILE *f = fopen(out.c_str(), "w");
    PrintBandwidthHistoryData(f, r);
    fclose(f);
    EXPECT_EQ("11/14/2023 22:13:30 21:00:00:0a:f5:c1:32:01 ZS3202 STA32A 500.000 524.288 12.000\n", file_text(out));
    FreeMonitoringBandwidthList(r);
    // A null device still yields a record, with status 8, and it has to be freed like any other.
    BandwidthRecord *none = GetHBABandwidth(nullptr, nullptr);
    EXPECT_EQ(8u, none->Status);
    FreeMonitoringBandwidthList(none);
}

TEST_F(BandwidthMonitor, LoopCyclesAndItsThread)
{
    InitializeUserMonitoringParams();
    AddUserMonitoringParamValue("-P", "5");
    AddUserMonitoringParamValue("-I", "10");
    keys("k");
    EXPECT_EQ(0u, CreateThreadForMonitoringBandwidth());
    // Six sleeps of the 10-second interval make 60. The sleeps move only the standing clock, so no
    // real time passes.
    EXPECT_EQ(60, slept()) << "7 cycles with 6 sleeps between them";
    EXPECT_EQ(0u, g_bStopGetStat.load());
}

} // namespace
