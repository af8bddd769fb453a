// The statistics and credit-loss monitors: iterations and pauses by
// AutoPoll, the stop, reset and other keys, the CSV log's name, header
// and lines, adapter texts and links in the log path, and the thread
// frame that releases its creator every time.
#include <filesystem>

#include "monitor_fixture.h"
#include "time_bound.h"

namespace {

using StatsMonitor = MonitorTest;

TEST_F(StatsMonitor, IterationsAndPausesByAutoPoll)
{
    struct Case {
        const char *auto_poll;
        size_t polls;
        long long slept; // seconds: pauses of SetRate 5
    } cases[] = {{"1", 1, 0}, {"3", 3, 10}, {"300", 256, 255 * 5}};
    time_t at = 1700000000;
    for (const Case &c : cases) {
        CoreDevice *d = open_dev(P32);
        options(c.auto_poll, "5", "N/A");
        restart_clock(at += 10000);
        clear_trace();
        lines().clear();
        EXPECT_EQ(0u, CreateThreadForHBAStatistics(d)) << c.auto_poll;
        EXPECT_EQ(c.polls, calls_of(XOV_CB_PORT_STATS)) << c.auto_poll;
        EXPECT_EQ(c.polls, count_prefix("HBA Port Errors Device Errors")) << c.auto_poll;
        EXPECT_EQ(c.slept, slept()) << c.auto_poll;
        EXPECT_EQ(0u, g_bStopGetStat.load());
        EXPECT_EQ(nullptr, gGetStatDataStatNewEntry) << "the entry is released at the end";
    }
}

TEST_F(StatsMonitor, KeysStopResetAndSkipThePause)
{
    CoreDevice *d = open_dev(P32);
    // AutoPoll 0 runs until the abort key: "a" skips the pause, "R" is not
    // a reset, "r" and "X" reset, Enter stops.
    options("0", "5", "N/A");
    keys("aRrX\n");
    EXPECT_EQ(0u, StartQueryHBAStatistics(d));
    EXPECT_EQ(5u, calls_of(XOV_CB_PORT_STATS));
    EXPECT_EQ(2u, calls_of(XOV_CB_RESET_STATS));
    // No pause after a key; the poll after "a" and after "R" waits SetRate
    // as a second poll within one second does, the polls after a reset do not.
    EXPECT_EQ(10, slept());
    // Five polls and two printed resets.
    EXPECT_EQ(7u, count_prefix("HBA Port Errors Device Errors"));
    EXPECT_EQ(0u, g_bStopGetStat.load()) << "cleared at the end";

    // With AutoPoll 3 the abort key in the first round ends the run.
    options("3", "5", "N/A");
    clear_trace();
    keys("\n");
    EXPECT_EQ(0u, StartQueryHBAStatistics(d));
    EXPECT_EQ(1u, calls_of(XOV_CB_PORT_STATS));
}

TEST_F(StatsMonitor, CsvLogNameHeaderAndLines)
{
    CoreDevice *d = open_dev(P32);
    options("2", "5", (dir_ + "/stats.txt").c_str());
    EXPECT_EQ(0u, StartQueryHBAStatistics(d));
    std::string name = dir_ + "/stats_ZS3202_STA32A_port_1_11142023221320.csv";
    char stored[260];
    GetStatisticsUserConfig("LF", stored);
    EXPECT_EQ(name, stored) << "the generated name is the new LogToFile value";
    std::string text = file_text(name);
    std::vector<std::string> l = split_lines(text);
    ASSERT_GE(l.size(), 3u);
    size_t head = text.find("Time,HBA Port Errors,Device Errors,Reset,I/O Count,IOPS,BPS\n");
    ASSERT_NE(std::string::npos, head);
    EXPECT_GT(head, 0u) << "the host information comes first";
    EXPECT_EQ("22:13:20,1,2,3,100,0,0", l[l.size() - 2]);
    EXPECT_EQ("22:13:25,1,2,3,100,0,0", l[l.size() - 1]);
    struct stat st;
    ASSERT_EQ(0, stat(name.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(StatsMonitor, AdapterTextsCannotMoveTheLog)
{
    CoreDevice *d = open_dev(P32);
    snprintf(d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model), "../M/x");
    options("1", "5", (dir_ + "/s").c_str());
    EXPECT_EQ(0u, StartQueryHBAStatistics(d));
    EXPECT_TRUE(exists(dir_ + "/s__._M_x_STA32A_port_1_11142023221320.csv"));
    EXPECT_EQ("_._M_x", core_file_name_part("../M/x"));
    EXPECT_EQ("a_b-c.d", core_file_name_part("a b-c.d"));
    EXPECT_EQ("_hidden", core_file_name_part(".hidden"));
    EXPECT_EQ("", core_file_name_part(nullptr));
}

TEST_F(StatsMonitor, LinkedOrUnopenableLogIsNotWritten)
{
    CoreDevice *d = open_dev(P32);
    std::string victim = dir_ + "/victim";
    { std::ofstream(victim) << "keep"; }
    std::string name = dir_ + "/l_ZS3202_STA32A_port_1_11142023221320.csv";
    ASSERT_EQ(0, symlink(victim.c_str(), name.c_str()));
    options("2", "5", (dir_ + "/l.csv").c_str());
    EXPECT_EQ(0u, StartQueryHBAStatistics(d));
    EXPECT_EQ("keep", file_text(victim));
    EXPECT_EQ(2u, count_prefix("Unable to open log file (" + name + ")!"));

    // A directory in the file's place.
    options("1", "5", (dir_ + "/m.csv").c_str());
    restart_clock();
    ASSERT_EQ(0, mkdir((dir_ + "/m_ZS3202_STA32A_port_1_11142023221320.csv").c_str(), 0700));
    lines().clear();
    EXPECT_EQ(0u, StartQueryHBAStatistics(d));
    EXPECT_EQ(1u, count_prefix("Unable to open log file ("));
}

TEST_F(StatsMonitor, NoAdapterAndTheResetCommand)
{
    // The frame comes back although its thread had nothing to do.
    CreateThreadForHBAStatistics(nullptr);
    EXPECT_TRUE(printed("Adapter not found!"));
    EXPECT_EQ(8u, StartQueryHBAStatistics(nullptr));
    EXPECT_EQ(8u, StartResetHBAStatistics(nullptr));
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(0u, StartResetHBAStatistics(d));
    EXPECT_TRUE(printed("Reset statistics complete on HBA 0 (ZS3202)"));
    unload();
    use(fault(base(), XOV_CB_RESET_STATS, P32, 5));
    d = open_dev(P32);
    EXPECT_EQ(54u, StartResetHBAStatistics(d));
    EXPECT_TRUE(printed("Unable to reset statistics of HBA 0 (ZS3202)"));
}

// Standard input at its end: no key will ever come, so a run without a
// count ends after its first round, as its abort key would end it, and a
// counted run makes its rounds.
TEST_F(StatsMonitor, EndOfInputEndsARunWithoutACount)
{
    CoreDevice *d = open_dev(P32);
    std::filesystem::create_directories(dir_ + "/var/log");
    struct Case {
        const char *name;
        uint32_t (*run)(CoreDevice *);
        const char *line; // printed once per round
    } cases[] = {
        {"statistics", StartQueryHBAStatistics, "HBA Port Errors Device Errors"},
        {"temperature", StartMonitoringAdapterTemperaturel, "HBA Board Thermal Temperature"},
        {"credit", StartAdapterGetBBCRStats, "HBA Port Transmitted  Received     Time"},
        {"congestion", SANCongMgmtV2Statistics, "HBA WWPN   : "},
    };
    end_input();
    for (const Case &c : cases) {
        for (const auto &[auto_poll, rounds] : {std::pair<const char *, size_t>{"0", 1}, {"3", 3}}) {
            options(auto_poll, "5", "N/A");
            lines().clear();
            uint32_t rc = 1;
            within_seconds(120, c.name, [&] { rc = c.run(d); });
            EXPECT_EQ(0u, rc) << c.name;
            EXPECT_EQ(rounds, count_prefix(c.line)) << c.name << " AutoPoll " << auto_poll;
            EXPECT_EQ(0u, g_bStopGetStat.load()) << c.name;
        }
    }
}

using CreditMonitor = MonitorTest;

TEST_F(CreditMonitor, ChipsIterationsAndLogName)
{
    CoreDevice *d = open_dev(P32);
    options("300", "5", (dir_ + "/bb").c_str());
    EXPECT_EQ(0u, CreateGetBBCreditStatsThread(d));
    EXPECT_EQ(256u, calls_of(XOV_CB_PRIV_STATS_EX) + calls_of(XOV_CB_PRIV_STATS));
    EXPECT_EQ(255 * 5, slept());
    std::string text = file_text(dir_ + "/bb.csv");
    EXPECT_FALSE(text.empty()) << "the host information";
    EXPECT_EQ(std::string::npos, text.find("Credit Lost")) << "nothing but the host information";
    EXPECT_EQ(256u, count_prefix("HBA Port Transmitted  Received     Time"));

    struct Name {
        const char *value, *file;
    } names[] = {{"/bb.txt", "/bb.txtcsv"}, {"/bb.CSV", "/bb.CSV"}};
    for (const Name &n : names) {
        options("1", "5", (dir_ + n.value).c_str());
        EXPECT_EQ(0u, StartAdapterGetBBCRStats(d));
        EXPECT_TRUE(exists(dir_ + n.file)) << n.value;
    }
    // A log that cannot be opened only disables the file.
    options("1", "5", (dir_ + "/no/such/dir/bb").c_str());
    gBBCreditStatStatus = 0;
    EXPECT_EQ(0u, StartAdapterGetBBCRStats(d));

    CoreDevice *d16 = open_dev(P16);
    EXPECT_EQ(136u, StartAdapterGetBBCRStats(d16));
    CoreDevice *d64 = open_dev(P64); // kind 27 of chip revision 0
    EXPECT_EQ(136u, StartAdapterGetBBCRStats(d64));
    lines().clear();
    CreateGetBBCreditStatsThread(nullptr);
    EXPECT_TRUE(printed("Adapter not found!"));
}

TEST_F(CreditMonitor, AbortKeyEndsWithoutSleeping)
{
    CoreDevice *d = open_dev(P32);
    options("10", "5", "N/A");
    keys("x\n");
    EXPECT_EQ(0u, StartAdapterGetBBCRStats(d));
    EXPECT_EQ(2u, count_prefix("HBA Port Transmitted  Received     Time"));
    // No pause after a key; the second read within the second waits SetRate.
    EXPECT_EQ(5, slept());
}

} // namespace
