// The converged statistics monitor: its options, and the monitor itself
// with keys fed through a pipe on standard input (written by the engine
// model at chosen queries, so each key lands between two given polls),
// and the terminal settings over a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <map>

#include "cna_fixture.h"
#include "time_bound.h"

namespace {

class CnaMonitor : public CnaTest {
  protected:
    int saved_in_ = -1, keys_ = -1;

    void TearDown() override
    {
        if (saved_in_ >= 0) {
            dup2(saved_in_, 0);
            close(saved_in_);
        }
        if (keys_ >= 0)
            close(keys_);
        for (const char *n : {"AP", "SR", "DT"})
            AddUserDataForCNAStatistics(n, n[0] == 'A' ? "10" : n[0] == 'S' ? "5" : "0");
        StatDisplayType = STAT_DISPLAY_ABSOLUTE;
        StatSortMode = STAT_SORT_TABLE;
        CnaTest::TearDown();
    }

    // Standard input becomes an empty pipe whose write end the test keeps.
    void pipe_stdin()
    {
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        saved_in_ = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
        keys_ = fds[1];
    }

    // The engine answers query n with every counter at 1000 * n and, after
    // query n, standard input holds the keys given for n.
    void script(const std::map<size_t, std::string> &keys)
    {
        engine().on = true;
        int fd = keys_;
        engine().on_call = [this, keys, fd](size_t n) {
            std::vector<uint8_t> block(4096);
            for (int k = 0; k < 80; k++) {
                uint64_t v = 1000 * (uint64_t)n;
                memcpy(&block[dce_offset(k)], &v, 8);
            }
            engine().info[{3, 0}] = block;
            auto it = keys.find(n);
            if (it != keys.end())
                (void)!write(fd, it->second.data(), it->second.size());
        };
    }

    static void options(const char *polls, const char *rate, const char *details = "0")
    {
        AddUserDataForCNAStatistics("AutoPoll", polls);
        AddUserDataForCNAStatistics("SetRate", rate);
        AddUserDataForCNAStatistics("Details", details);
    }

    static size_t count(const std::string &what)
    {
        size_t n = 0;
        for (size_t at = printed().find(what); at != std::string::npos; at = printed().find(what, at + 1))
            n++;
        return n;
    }

    // The value of the first counter in each display, in order.
    static std::vector<uint64_t> shown()
    {
        std::vector<uint64_t> out;
        const std::string key = "Transmit Packets: ";
        for (size_t at = printed().find(key); at != std::string::npos; at = printed().find(key, at + 1))
            out.push_back(strtoull(printed().c_str() + at + key.size(), nullptr, 10));
        return out;
    }
};

TEST_F(CnaMonitor, Options)
{
    char msg[256];
    struct Case {
        const char *name;
        uint32_t value, rc;
        const char *text;
    };
    const Case cases[] = {
        {"SetRate", 4, 52, "Polling time interval must be 0 or between 5 and 300 seconds!"},
        {"SR", 301, 52, "Polling time interval must be 0 or between 5 and 300 seconds!"},
        {"SetRate", 0, 0, ""},
        {"SetRate", 300, 0, ""},
        {"AutoPoll", 257, 52, "Polling iteration value must be from 0 to 256. (0 = non-stop polling)!"},
        {"ap", 256, 0, ""},
        {"Details", 3, 52, "Incorrect statistics detail type!"},
        {"LogToFile", 99, 0, ""},
    };
    for (const Case &c : cases) {
        msg[0] = '\0';
        uint32_t i = ValidateCNAStatisticsParamName(c.name);
        ASSERT_LT(i, 4u) << c.name;
        EXPECT_EQ(c.rc, ValidateCNAStatisticsParamValue(i, c.value, msg, sizeof msg)) << c.name << c.value;
        EXPECT_STREQ(c.text, msg);
    }
    EXPECT_EQ(0xFFFFFFFFu, ValidateCNAStatisticsParamName("Rate"));
    // The message buffer's size bounds the text.
    char small[8] = "";
    EXPECT_EQ(52u, ValidateCNAStatisticsParamValue(3, 5, small, sizeof small));
    EXPECT_STREQ("Incorre", small);
    EXPECT_EQ(52u, ValidateCNAStatisticsParamValue(3, 5, nullptr, 0));
    AddUserDataForCNAStatistics("DT", "2");
    char value[260];
    EXPECT_EQ(1, GetCNAStatisticsUserConfig("Details", value));
    EXPECT_STREQ("Baseline", TranslateStatsDisplayTypeToString(value));
    EXPECT_EQ(-1, GetCNAStatisticsUserConfig("Nothing", value));
    PrintUserDataForCNAStatistics();
    EXPECT_NE(std::string::npos, printed().find("Details (DT): Baseline"));
}

TEST_F(CnaMonitor, CountedPollsOverTheSimulatedPort)
{
    pipe_stdin();
    options("3", "0");
    EXPECT_EQ(0u, StartGetCnaStatisticsData(dev(kDual1)));
    EXPECT_EQ(3u, count("DCE Statistics Details for CNA 0 (ZC4402-CNA)"));
    EXPECT_EQ((std::vector<uint64_t>{1, 1, 1}), shown());
    EXPECT_EQ(nullptr, g_pCurrentStatBuffer);
    EXPECT_EQ(nullptr, g_pSorted64BitStatTable);
}

TEST_F(CnaMonitor, BaselineKeysAndSortKeys)
{
    pipe_stdin();
    // Query 1 is followed by B, query 2 by B again: the first baseline stays.
    script({{1, "B"}, {2, "B"}});
    options("5", "0");
    ASSERT_EQ(0u, StartGetCnaStatisticsData(dev(kDual1)));
    EXPECT_EQ((std::vector<uint64_t>{1000, 0, 1000, 1000, 2000}), shown());
    EXPECT_EQ(4u, engine().calls.size()) << "a key takes a poll's place";
    // C takes a new baseline in the Baseline display; ] sorts names down.
    engine().calls.clear();
    printed().clear();
    script({{1, "C"}, {2, "]"}});
    options("4", "0", "2");
    ASSERT_EQ(0u, StartGetCnaStatisticsData(dev(kDual1)));
    EXPECT_EQ((std::vector<uint64_t>{1000, 0, 1000, 1000}), shown());
    EXPECT_EQ(STAT_SORT_NAME_DOWN, StatSortMode);
    EXPECT_LT(printed().rfind("Transmit Unicast Packets"), printed().rfind("Receive Broadcast Packets"));
}

TEST_F(CnaMonitor, EnterEndsANonStopMonitor)
{
    pipe_stdin();
    script({{3, "\n"}});
    options("0", "0");
    EXPECT_EQ(0u, StartGetCnaStatisticsData(dev(kDual1)));
    EXPECT_EQ(4u, engine().calls.size());
    EXPECT_EQ(4u, g_IterationCount);
    EXPECT_EQ(0u, g_bStopMonitoring);
}

// Standard input at its end, as a script's or a service's: a non-stop
// monitor ends as Enter would end it, a counted one makes its polls.
TEST_F(CnaMonitor, EndOfInputEndsANonStopMonitor)
{
    pipe_stdin();
    close(keys_);
    keys_ = -1;
    options("0", "0");
    uint32_t rc = 1;
    within_seconds(120, "the non-stop monitor", [&] { rc = StartGetCnaStatisticsData(dev(kDual1)); });
    EXPECT_EQ(0u, rc);
    // The first pass finds the end of input where a key would be: no poll follows.
    EXPECT_EQ(1u, g_IterationCount);
    EXPECT_EQ(0u, count("DCE Statistics Details for CNA 0 (ZC4402-CNA)"));
    EXPECT_EQ(0u, g_bStopMonitoring);
    printed().clear();
    options("3", "0");
    within_seconds(120, "the counted monitor", [&] { rc = StartGetCnaStatisticsData(dev(kDual1)); });
    EXPECT_EQ(0u, rc);
    EXPECT_EQ(3u, count("DCE Statistics Details for CNA 0 (ZC4402-CNA)"));
}

TEST_F(CnaMonitor, AFailedFirstQueryPrintsOnceAndIsReturned)
{
    pipe_stdin();
    options("3", "0");
    EXPECT_EQ(480u, StartGetCnaStatisticsData(dev(kFcOnly)));
    EXPECT_EQ(1u, count("DCE Statistics Details for CNA 3"));
    // Non-stop, a failing poll keeps polling until a key, a second apart.
    engine().on = true;
    int fd = keys_;
    engine().on_call = [fd](size_t n) {
        if (n == 0) {
            std::vector<uint8_t> block(4096);
            engine().info[{3, 0}] = block;
        } else {
            engine().info.clear();
        }
        if (n == 3)
            (void)!write(fd, "x", 1);
    };
    options("0", "0");
    EXPECT_EQ(480u, StartGetCnaStatisticsData(dev(kDual1)));
    EXPECT_EQ(4u, engine().calls.size());
    EXPECT_EQ(0u, g_bStopMonitoring);
}

TEST_F(CnaMonitor, TheTerminalSettingsComeBack)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(0, grantpt(master));
    ASSERT_EQ(0, unlockpt(master));
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    saved_in_ = dup(0);
    dup2(slave, 0);
    close(slave);
    struct termios before;
    ASSERT_EQ(0, tcgetattr(0, &before));
    ASSERT_NE(0u, before.c_lflag & ICANON);
    options("2", "0");
    EXPECT_EQ(0u, CreateThreadForCnaStatistics(dev(kDual1)));
    struct termios after;
    ASSERT_EQ(0, tcgetattr(0, &after));
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(2u, count("DCE Statistics Details for CNA 0"));
    close(master);
}

} // namespace
