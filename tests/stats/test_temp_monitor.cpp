// The temperature monitors: readings and pauses by AutoPoll, the abort
// key, the log file's name and lines, and the all-adapter monitor on its
// thread.
#include "monitor_fixture.h"

namespace {

using TempMonitor = MonitorTest;

// Runs the temperature monitors on simulated adapters and checks readings, pauses, console lines
// and the CSV log. The options give the number of rounds, the pause and the log name; each round
// reads, prints and logs, and pauses fall only between rounds. The simulated clock moves on with
// every pause, which fixes the times in the lines and the stamp in the file name.
TEST_F(TempMonitor, SingleAdapterRoundsPausesAndLog)
{
    CoreDevice *d = open_dev(P32);
    options("2", "5", (dir_ + "/temp.log").c_str());
    EXPECT_EQ(0u, StartMonitoringAdapterTemperaturel(d));
    EXPECT_EQ(2u, calls_of(XOV_CB_BOARD_TEMP));
    EXPECT_EQ(5, slept()) << "one pause between two readings";
    std::string name = dir_ + "/temp_11142023221320.csv";
    char stored[260];
    GetStatisticsUserConfig("LF", stored);
    EXPECT_EQ(name, stored);
    std::vector<std::string> l = split_lines(file_text(name));
    // Two heading lines and one line for each of the two readings.
    ASSERT_EQ(4u, l.size());
    EXPECT_EQ("#Monitoring HBA ASIC Temperature", l[0]);
    EXPECT_EQ("Time,HBA Model,Serial Number,Temp(C),Threshold(C),Status", l[1]);
    EXPECT_EQ("22:13:20    ZS3202        STA32A      52          100 Good", l[2]);
    EXPECT_EQ("22:13:25    ZS3202        STA32A      52          100 Good", l[3]);
    EXPECT_EQ(2u, count_prefix("HBA Board Thermal Temperature"));
    EXPECT_TRUE(printed("   22:13:20    ZS3202        STA32A      52          100                Good"));
    EXPECT_EQ(0u, g_bStopGetStat.load());

    EXPECT_EQ(8u, StartMonitoringAdapterTemperaturel(nullptr));
    EXPECT_TRUE(printed("Adapter not found!"));
}

TEST_F(TempMonitor, AbortKeyEndsContinuousRun)
{
    CoreDevice *d = open_dev(P32);
    options("0", "5", "N/A");
    keys("q\n");
    EXPECT_EQ(0u, StartMonitoringAdapterTemperaturel(d));
    // "q" is not the abort key: it only cuts the pause short and leads to a second reading, after
    // which Enter ends the run.
    EXPECT_EQ(2u, calls_of(XOV_CB_BOARD_TEMP));
    EXPECT_EQ(0, slept());
    EXPECT_EQ(0u, g_bStopGetStat.load()) << "the stop flag is clear again";
}

TEST_F(TempMonitor, NegativeTemperatureShownSigned)
{
    BoardTempEntry e = {};
    // The field is unsigned, so -3 is held as 65533 and both outputs have to turn it back into a
    // signed number.
    e.Temperature = (uint16_t)-3;
    e.HighAlarm = 100;
    snprintf(e.Time, sizeof(e.Time), "01:02:03");
    snprintf(e.Model, sizeof(e.Model), "M");
    snprintf(e.SerialNo, sizeof(e.SerialNo), "S");
    std::string name = dir_ + "/neg.csv";
    ExportAllHbaTemperatureToCsvFile(&e, name.c_str());
    EXPECT_EQ("01:02:03         M             S      -3          100 Good\n", file_text(name));
    DisplayMonitoringHBATemperatureResults(&e);
    EXPECT_TRUE(printed("   01:02:03         M             S      -3          100                Good"));
}

TEST_F(TempMonitor, AllAdaptersOnTheirThread)
{
    for (int p : {P32, P32_2, P64})
        list_dev(open_dev(p));
    options("2", "5", (dir_ + "/all").c_str());
    EXPECT_EQ(0u, CreateThreadForHBAGetBoardTemp());
    // Two adapters (the second port of the first is skipped), two rounds.
    EXPECT_EQ(4u, calls_of(XOV_CB_BOARD_TEMP));
    std::vector<std::string> l = split_lines(file_text(dir_ + "/all_11142023221320.csv"));
    // Two heading lines plus two rounds of two adapters, so l[3] is the second adapter of the
    // first round.
    ASSERT_EQ(6u, l.size());
    EXPECT_NE(std::string::npos, l[3].find("STA64A"));
    // The pause belongs to the round, not to the single adapter.
    EXPECT_EQ(5, slept());
}

} // namespace
