// The daemon log: the switch from the environment and the switch file, the
// lines LogWrite sends and the system log's mask. The switch is decided once per process, so
// every case runs in a fresh child process.
#include "KrbnFcLog.h"

#include "SyslogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <syslog.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A child process re-runs the test: it takes the parent's root.
        if (const char *inherited = getenv("KRBNFC_LOG_TEST_ROOT")) {
            root = inherited;
            return;
        }
        char tmpl[] = "/tmp/krbnfc-log-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        owner = true;
        setenv("KRBNFC_LOG_TEST_ROOT", tmpl, 1);
        fs::create_directories(root / "var/tmp");
        fs::create_directories(root / "var/log");
    }
    void TearDown() override
    {
        if (owner) {
            unsetenv("KRBNFC_LOG_TEST_ROOT");
            fs::remove_all(root);
        }
    }

    void writeSwitch(const std::string &text)
    {
        std::ofstream(root / "var/tmp/krbnfclog.conf", std::ios::binary) << text;
    }

    // Runs LogInit in a child with the scratch root and the given variable,
    // and exits 0 when the switch is on, 1 when off.
    void expectSwitch(const char *env, bool on)
    {
        const std::string r = root.string();
        EXPECT_EXIT(
            {
                setenv("FCM_ROOT", r.c_str(), 1);
                if (env)
                    setenv("DEBUG_LEVEL_OMIPROVIDER", env, 1);
                else
                    unsetenv("DEBUG_LEVEL_OMIPROVIDER");
                LogInit();
                std::exit(IsLogEnabled() ? 0 : 1);
            },
            ::testing::ExitedWithCode(on ? 0 : 1), "");
    }

    fs::path root;
    bool owner = false;
};

} // namespace

TEST_F(LogTest, EnvironmentVariableWinsWhateverItHolds)
{
    writeSwitch("LOG=0\n");
    expectSwitch("0", true);
    expectSwitch("yes", true);
}

TEST_F(LogTest, EmptyEnvironmentVariableCountsAsUnset)
{
    writeSwitch("LOG=1\n");
    expectSwitch("", true);
    writeSwitch("LOG=0\n");
    expectSwitch("", false);
}

TEST_F(LogTest, SwitchFileTable)
{
    struct Case {
        const char *text;
        bool on;
    } cases[] = {
        {"LOG=1\n", true},
        {"LOG=1", false},             // no newline: no entry is read
        {"LOG=1\nLOG=0\n", false},    // the last entry decides
        {"LOG=0\nLOG=1", false},      // only one entry is read
        {"LOG=0\nLOG=7\n", true},
        {"LOG=-5\n", false},
        {"LOG=abc\nLOG=1\n", false},  // reading stops at the first non-entry
        {" LOG=1\n", false},          // a leading blank is not skipped
        {"LOG=1\n\n   LOG=2\n\n", true},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        writeSwitch(c.text);
        expectSwitch(nullptr, c.on);
    }
}

TEST_F(LogTest, MissingSwitchFileLeavesTheLogOff)
{
    expectSwitch(nullptr, false);
}

TEST_F(LogTest, SwitchFileThatTurnsTheLogOnSaysSo)
{
    writeSwitch("LOG=1\n");
    const std::string r = root.string();
    EXPECT_EXIT(
        {
            setenv("FCM_ROOT", r.c_str(), 1);
            unsetenv("DEBUG_LEVEL_OMIPROVIDER");
            LogInit();
            auto lines = takeSyslog();
            bool ok = lines.size() == 1 && lines[0].priority == LOG_INFO &&
                      lines[0].text.rfind("[INFO]  LogInit() <", 0) == 0 &&
                      lines[0].text.find(">: Logging Enabled") != std::string::npos;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LogTest, LinesByLevel)
{
    const std::string r = root.string();
    EXPECT_EXIT(
        {
            setenv("FCM_ROOT", r.c_str(), 1);
            setenv("DEBUG_LEVEL_OMIPROVIDER", "1", 1);
            LogInit();
            LogWrite(0, "%s %d", "info", 1);
            LogWrite(1, "x");
            LogWrite(2, "debug");
            LogWrite(3, "dropped");
            LogWrite(-1, "dropped");
            LogWrite(1, "%s", "100% sure %d %s");
            auto lines = takeSyslog();
            bool ok = lines.size() == 4 && lines[0].priority == LOG_INFO &&
                      lines[0].text == "[INFO]  info 1" && lines[1].priority == LOG_DEBUG &&
                      lines[1].text == "[ERROR]  x" && lines[2].priority == LOG_DEBUG &&
                      lines[2].text == "[DEBUG]  debug" && lines[3].text == "[ERROR]  100% sure %d %s";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The gate file is created and stays empty.
    EXPECT_TRUE(fs::exists(root / "var/log/KrbnFcArbolite.log"));
    EXPECT_EQ(fs::file_size(root / "var/log/KrbnFcArbolite.log"), 0u);
}

TEST_F(LogTest, LongMessageIsCutTo999Characters)
{
    const std::string r = root.string();
    EXPECT_EXIT(
        {
            setenv("FCM_ROOT", r.c_str(), 1);
            setenv("DEBUG_LEVEL_OMIPROVIDER", "1", 1);
            LogInit();
            LogWrite(1, "%s", std::string(1200, 'a').c_str());
            auto lines = takeSyslog();
            std::exit(lines.size() == 1 && lines[0].text == "[ERROR]  " + std::string(999, 'a') ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LogTest, NothingIsSentWhenOffOrWhenTheGateCannotBeOpened)
{
    const std::string r = root.string();
    EXPECT_EXIT(
        {
            setenv("FCM_ROOT", r.c_str(), 1);
            unsetenv("DEBUG_LEVEL_OMIPROVIDER");
            LogInit();
            LogWrite(0, "off");
            std::exit(takeSyslog().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    fs::remove_all(root / "var/log");
    EXPECT_EXIT(
        {
            setenv("FCM_ROOT", r.c_str(), 1);
            setenv("DEBUG_LEVEL_OMIPROVIDER", "1", 1);
            LogInit();
            LogWrite(0, "no gate");
            std::exit(takeSyslog().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The system log lets the daemon's lines through while its socket is there
// and none while it is missing, looked at once a second at most either way:
// a change of the socket shows in the lines a second after the look that
// saw it last, not at the next line. (The capture keeps the mask, as the C
// library does.)
TEST_F(LogTest, SystemLogLinesGoThroughWhileItsSocketIsThereLookedAtOnceASecond)
{
    using Clock = std::chrono::steady_clock;
    const fs::path socket = root / "log";
    setenv("FCM_SYSLOG_SOCKET", socket.c_str(), 1);
    struct Look {
        Clock::time_point began, ended;
    };
    // A line after FollowSystemLog, until it comes through (or is kept
    // back) as `through` says, 10 s at most (the rule's figure is 1 s): the
    // call whose look made the change, which only a look does.
    auto until = [](bool through) -> std::optional<Look> {
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline) {
            takeSyslog();
            Look look;
            look.began = Clock::now();
            FollowSystemLog();
            look.ended = Clock::now();
            syslog(LOG_INFO, "probe");
            if (takeSyslog().empty() != through)
                return look;
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    };
    const std::optional<Look> missing = until(false);
    ASSERT_TRUE(missing) << "lines go through without the socket";
    std::ofstream(socket).put('\n');
    const std::optional<Look> there = until(true);
    ASSERT_TRUE(there) << "no line goes through with the socket there";
    EXPECT_GE(there->ended - missing->began, 1s) << "a missing socket is looked for more than once a second";
    fs::remove(socket);
    const std::optional<Look> gone = until(false);
    ASSERT_TRUE(gone) << "lines go through once the socket has gone";
    EXPECT_GE(gone->ended - there->began, 1s) << "a socket there is looked at more than once a second";

    // The program's other tests have a system log again.
    setenv("FCM_SYSLOG_SOCKET", "/dev/null", 1);
    ASSERT_TRUE(until(true));
}
