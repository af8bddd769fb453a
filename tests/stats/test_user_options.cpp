// The monitor options table: name lookups, value checks, stores, reads
// and the settings prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/port_stats.h"

namespace {

// Checks the option table behind the monitor commands: a name is resolved to an index, the index
// selects a range check, and the text is stored in a row that can be read back or printed. The
// table and the captured lines are global, so each test starts from the default values and an
// empty list. Storing and checking are separate steps: a store takes a value without testing its
// range.
std::vector<std::string> g_lines;
void sink(const char *line) { g_lines.push_back(line); }

class Options : public testing::Test {
protected:
    void SetUp() override
    {
        g_lines.clear();
        // Both print channels go to the same function, so their lines are collected in one list in
        // the order of printing.
        core_set_print_sinks(sink, sink);
        ResetDefaultUserStatSettings();
    }
    void TearDown() override { core_set_print_sinks(nullptr, nullptr); }
};

TEST_F(Options, NameLookups)
{
    // The commands agree on indexes 0 to 2 and part at 3, which is DeviceFilter for the statistics
    // and LO for the temperature. An index must therefore only be passed to the value check of its
    // own command.
    struct Case {
        const char *name;
        uint32_t stats, temperature;
    } cases[] = {
        {"ap", 0, 0},          {"Ap", 0, 0},          {"AUTOPOLL", 0, 0},   {"SR", 1, 1},
        {"setrate", 1, 1},     {"LF", 2, 2},          {"LogToFile", 2, 2},  {"DF", 3, CORE_FAIL},
        {"DeviceFilter", 3, CORE_FAIL}, {"LO", CORE_FAIL, 3}, {"HiAlarm", CORE_FAIL, 4}, {"XX", CORE_FAIL, CORE_FAIL},
        {"", CORE_FAIL, CORE_FAIL},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.stats, ValidateHBAStatisticsParamName(c.name)) << c.name;
        EXPECT_EQ(c.temperature, ValidateGetTemperatureParamName(c.name)) << c.name;
    }
    EXPECT_EQ(CORE_FAIL, ValidateHBAStatisticsParamName(nullptr));
}

TEST_F(Options, ValueChecks)
{
    // The commands share these two texts but not the error code: 52 for the statistics, 602 for
    // the temperature.
    const std::string iterations = "Polling iteration value must be from 0 to 256. (0 = non-stop polling)!";
    const std::string interval = "Polling time interval must be 0 or between 5 and 300 seconds!";
    struct Case {
        bool temperature;
        uint32_t index;
        int32_t value;
        uint32_t result;
        std::string message;
    } cases[] = {
        {false, 0, 0, 0, ""},      {false, 0, 256, 0, ""},        {false, 0, 257, 52, iterations},
        {false, 1, 0, 0, ""},      {false, 1, 5, 0, ""},          {false, 1, 300, 0, ""},
        {false, 1, 1, 52, interval}, {false, 1, 4, 52, interval}, {false, 1, 301, 52, interval},
        {false, 2, 12345, 0, ""},  {false, 3, 1, 0, ""},
        {false, 3, 2, 52, "Device filter option must be 0 or 1!"}, {false, 4, 0, 52, ""},
        {true, 0, 256, 0, ""},     {true, 0, 257, 602, iterations}, {true, 1, 4, 602, interval},
        {true, 3, 5, 0, ""},       {true, 3, 6, 602, "Minimum Threshold must be in the range 0-5!"},
        {true, 3, -1, 602, "Minimum Threshold must be in the range 0-5!"},
        {true, 4, 1, 0, ""},       {true, 4, 100, 0, ""},
        {true, 4, 0, 602, "Maximum Threshold must be in the range 1-100!"}, {true, 5, 0, 602, ""},
    };
    for (const Case &c : cases) {
        // Starts empty because an index past the last option fails without writing a message, as
        // index 4 does for the statistics.
        char msg[256] = "";
        // The statistics check takes an unsigned value, the temperature check a signed one, which
        // lets it refuse -1 as a minimum threshold.
        uint32_t r = c.temperature ? ValidateGetTemperatureParamValue(c.index, c.value, msg)
                                   : ValidateHBAStatisticsParamValue(c.index, (uint32_t)c.value, msg);
        EXPECT_EQ(c.result, r) << c.temperature << " " << c.index << " " << c.value;
        EXPECT_EQ(c.message, msg) << c.temperature << " " << c.index << " " << c.value;
    }
}

TEST_F(Options, StoresAndReads)
{
    char value[260] = "";
    EXPECT_EQ(10, GetStatisticsUserConfig("AP", value));
    EXPECT_STREQ("10", value);
    EXPECT_EQ(-1, GetStatisticsUserConfig("DF", value)); // the row exists but is not searched
    // The value comes back twice, as text in the buffer and as a number. Text that is no number,
    // such as N/A, returns 0, while -1 reports a failed lookup.
    EXPECT_EQ(0, GetStatisticsUserConfig("LF", value));
    EXPECT_STREQ("N/A", value);
    EXPECT_EQ(-1, GetStatisticsUserConfig("AP", nullptr));
    EXPECT_EQ(-1, GetStatisticsUserConfig("nothing", value));

    // The last argument limits how many rows are searched. With 3 the HI row is not reached and
    // stays at 120, with 6 it becomes 90, and with 0 even SR keeps its 10.
    AddUserDataForHBAStatistics("HI", "90", 3); // beyond the first three rows
    EXPECT_EQ(120, GetStatisticsUserConfig("HiAlarm", value));
    AddUserDataForHBAStatistics("hi", "90", 6);
    EXPECT_EQ(90, GetStatisticsUserConfig("HI", value));
    AddUserDataForHBAStatistics("sr", "30", 0);
    EXPECT_EQ(10, GetStatisticsUserConfig("SR", value));

    // A name of 400 characters is cut to 259, which with the terminator fills the 260-byte buffer.
    std::string long_name(400, 'x');
    AddUserDataForHBAStatistics("LF", long_name.c_str(), 6);
    GetStatisticsUserConfig("LF", value);
    EXPECT_EQ(std::string(259, 'x'), value);

    ResetDefaultUserStatSettings();
    EXPECT_EQ(10, GetStatisticsUserConfig("LO", value));
    EXPECT_EQ(120, GetStatisticsUserConfig("HI", value));
    EXPECT_EQ(0, GetStatisticsUserConfig("LF", value));
    EXPECT_STREQ("N/A", value);
}

TEST_F(Options, SettingsPrints)
{
    const std::string dashes(35, '-');
    PrintUserDataForHBAStatistics();
    EXPECT_EQ((std::vector<std::string>{dashes, "Statistics Settings", dashes, "AutoPoll (AP): 10",
                                        "SetRate (SR): 10", "LogToFile (LF): N/A"}),
              g_lines);
    g_lines.clear();
    PrintUserDataForThermalTempSettings();
    // Three heading lines and five options, so the last index, 7, is HI.
    ASSERT_EQ(8u, g_lines.size());
    EXPECT_EQ("Monitor HBA Temperature", g_lines[1]);
    EXPECT_EQ("HiAlarm (HI): 120", g_lines[7]);
    g_lines.clear();
    PrintCurSettingsForMotitorCongestion();
    // Three heading lines, three options and a closing rule, which the other two prints do not
    // have.
    ASSERT_EQ(7u, g_lines.size());
    EXPECT_EQ("PLWT Statistics Monitoring Settings", g_lines[1]);
    EXPECT_EQ(dashes, g_lines[6]);
}

} // namespace
