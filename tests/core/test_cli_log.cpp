// The command-line log facility and the library log file it feeds.
#include <regex>

#include "../../src/cli/cli.h"
#include "../../src/zelta/zelta.h"
#include "test_util.h"

// Checks where messages go: to the console streams, to a log file named by the caller, or to the
// library's own log below FCM_ROOT. Three global flags for silence, system log and XML output,
// together with the debug switch, decide which of these receives a message and with what prefix.
// The fixture points FCM_ROOT at a scratch directory before it initialises the library log, and
// afterwards closes the log file and resets the flags, since all of this is state of the whole
// process. The last tests need no fixture and cover the message type names and the alarm
// callbacks.
class CliLog : public testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override
    {
        setenv("FCM_ROOT", dir.path().c_str(), 1);
        std::filesystem::create_directories(dir.file("var/tmp"));
        InitializeLogMessageFile();
        // The tests start with the debug switch off, whatever came before.
        debug_ = GetCoreEnableDebugMessage();
        SetCoreEnableDebugMessage(0);
    }
    void TearDown() override
    {
        SetCoreEnableDebugMessage(debug_);
        WEXOUnInitializeLogFile();
        unsetenv("FCM_ROOT");
        bSilent = bSysLog = bXmlOutPut = 0;
    }
    uint32_t debug_ = 0;
    std::string library_log() const { return read_file(dir.file("var/tmp/zelta.log")); }
};

TEST_F(CliLog, DebugLogFollowsTheSwitch)
{
    WEXOLogMessage(3, "x=%d", 5);
    // With the switch off even an error is dropped, and the file is not created at all.
    EXPECT_FALSE(std::filesystem::exists(dir.file("var/tmp/zelta.log")));
    SetCoreEnableDebugMessage(1);
    WEXOLogMessage(3, "x=%d", 5);
    WEXOLogMessage(100, "a\n");
    WEXOLogMessage(0, "plain");
    WEXOLogMessage(200, "p");
    // A newline is added whatever the text ends with, so "a\n" leaves an empty line behind it.
    // Type 0 has no name of its own and is logged as Unknown.
    EXPECT_EQ("Error: x=5\nDebug: a\n\nUnknown: plain\nProfile: p\n", library_log());
}

TEST_F(CliLog, DebugLogCutAt255)
{
    SetCoreEnableDebugMessage(1);
    std::string big(400, 'w');
    WEXOLogMessage(1, "%s", big.c_str());
    // The limit of 255 applies to the formatted text alone; the prefix and the newline come on top
    // of it.
    EXPECT_EQ("Info: " + std::string(255, 'w') + "\n", library_log());
}

TEST_F(CliLog, LibraryLogWithoutPathWritesNothing)
{
    // SetUp has already set the path, so it is emptied here. The call must then report 1 even
    // though the debug switch is on.
    messagesfile[0] = '\0';
    SetCoreEnableDebugMessage(1);
    EXPECT_EQ(1u, WEXOOSSLogMessage(3, "lost"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("var/tmp/zelta.log")));
}

TEST_F(CliLog, PrintMessageRules)
{
    // Errors go to the error stream and the rest to standard output. Type 0 has no prefix and type
    // 100 stays hidden. XML output drops a warning but lets an error through. Silence drops even
    // the error, yet with the system log flag also set a warning appears again.
    struct Case {
        uint32_t silent, syslog, xml;
        int32_t type;
        const char *out, *err;
    } cases[] = {
        {0, 0, 0, 0, "t", ""},
        {0, 0, 0, 1, "Info: t", ""},
        {0, 0, 0, 3, "", "Error: t"},
        {0, 0, 0, 100, "", ""},
        {0, 0, 1, 3, "", "Error: t"},
        {0, 0, 1, 2, "", ""},
        {1, 0, 0, 3, "", ""},
        {1, 1, 0, 2, "Warning: t", ""},
    };
    for (const Case &c : cases) {
        // All three flags are written for every row, so no row depends on the one before.
        bSilent = c.silent;
        bSysLog = c.syslog;
        bXmlOutPut = c.xml;
        Captured got = capture([&] { PrintMessage(c.type, "t"); });
        EXPECT_EQ(c.out, got.out) << c.type << " s" << c.silent << " l" << c.syslog << " x" << c.xml;
        EXPECT_EQ(c.err, got.err) << c.type << " s" << c.silent << " l" << c.syslog << " x" << c.xml;
    }
    // This still runs with the flags of the last row, silent and system log both set, under which
    // a warning is printed.
    Captured got = capture([] { WexoPrint(2, "n=%d", 3); });
    EXPECT_EQ("Warning: n=3", got.out);
}

TEST_F(CliLog, OpenLogFileTakesConsoleMessages)
{
    std::string name = dir.file("cli.log");
    // The return value is the length of the name now in force.
    EXPECT_EQ(name.size(), SetLogFileName(name.c_str()));
    EXPECT_EQ(name, GetLogFileName());
    EXPECT_EQ(0u, WEXOInitializeLogFile("a+"));
    bSilent = bSysLog = 1;
    Captured got = capture([] {
        PrintMessage(3, "e");
        debugPrint(2, "%s", "d");
    });
    EXPECT_EQ("", got.out);
    EXPECT_EQ("", got.err);
    EXPECT_EQ(1u, WEXOInitializeLogFile(nullptr)); // leaves the open file open
    // Silence held back the first debugPrint, so the file will contain a single "d", written by
    // the next call.
    bSilent = 0;
    debugPrint(2, "%s", "d");
    // Closing the file before it is read makes sure that buffered text has reached it.
    WEXOUnInitializeLogFile();
    std::string text = read_file(name);
    // PrintMessage adds no newline, so the time stamp of the debug line follows directly on
    // "Error: e".
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(Error: e[A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d [AP]M : d\n)")))
        << text;

    // Null and a name of 300 characters are both refused; the old name stays, and its length is
    // returned.
    EXPECT_EQ(name.size(), SetLogFileName(nullptr));
    std::string too_long(300, 'n');
    EXPECT_EQ(name.size(), SetLogFileName(too_long.c_str()));
    SetLogFileName(dir.file("no/such/dir/x.log").c_str());
    EXPECT_EQ(1u, WEXOInitializeLogFile("a+"));
}

TEST_F(CliLog, DebugPrintLevelsAndSilence)
{
    // Level 4 is above what debugPrint shows, while level 2 is printed with a time stamp.
    Captured got = capture([] { debugPrint(4, "%s", "a"); });
    EXPECT_EQ("", got.out);
    got = capture([] { debugPrint(2, "%s", "a"); });
    EXPECT_TRUE(std::regex_match(got.out, std::regex(R"([A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d [AP]M : a\n)")))
        << got.out;
    bSilent = 1;
    got = capture([] { debugPrint(0, "%s", "a"); });
    EXPECT_EQ("", got.out);
}

TEST_F(CliLog, MenuMessages)
{
    Captured got = capture([] {
        WEXOMenuLogMessage(100, "hidden");
        WEXOMenuLogMessage(2, "w%d", 1);
        WEXOMenuLogMessage(0, "raw");
    });
    // Neither message gets a newline, so the two texts run together; type 0 is printed without a
    // prefix.
    EXPECT_EQ("Warning: w1raw", got.out);
    SetCoreEnableDebugMessage(1);
    got = capture([] { WEXOMenuLogMessage(100, "shown"); });
    EXPECT_EQ("Debug: shown", got.out);
}

// These calls must produce nothing on either stream. XOV_Unicode_StdPrint differs: it prints and
// returns the number of characters, 5 for "hello".
TEST_F(CliLog, ConsoleSinksDiscard)
{
    Captured got = capture([] {
        tavpPrint("line");
        tavpDiagnosticsPrint("\n\t\tPress <Enter> to continue: ");
        uint8_t b[20] = {1};
        HexDump(b, 20);
        ShowHostInfo();
    });
    EXPECT_EQ("", got.out);
    EXPECT_EQ("", got.err);
    got = capture([] { EXPECT_EQ(5, XOV_Unicode_StdPrint("%s", "hello")); });
    EXPECT_EQ("hello", got.out);
}

TEST_F(CliLog, TraceFileName)
{
    // No preference file can be opened yet.
    SetCoreEnableDebugMessage(1);
    EXPECT_EQ(0xFFFFFFFFu, SetAppTraceFileName());
    EXPECT_EQ("Debug: Failed to open preference file ().\nWarning: Unable to open preference file ().\n", library_log());

    // The time is filled in by hand to make the name predictable. Years count from 1900 and months
    // from 0, so 11 is December; minutes stay 0. The stamp reads month, day, year, hour, minute,
    // second: 12 15 2026 08 00 05.
    struct tm t = {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 15;
    t.tm_hour = 8;
    t.tm_sec = 5;
    char out[256];
    // The stamp goes between the name and its extension. With no extension given, "log" is still
    // used; a name equal to the extension leaves an empty text, and a null time leaves the name
    // unstamped.
    core_compose_trace_name(out, sizeof(out), "trace.log", "log", &t);
    EXPECT_STREQ("trace.12152026080005.log", out);
    core_compose_trace_name(out, sizeof(out), "trace", nullptr, &t);
    EXPECT_STREQ("trace.12152026080005.log", out);
    core_compose_trace_name(out, sizeof(out), "log", "log", &t);
    EXPECT_STREQ("", out);
    core_compose_trace_name(out, sizeof(out), "trace", nullptr, nullptr);
    EXPECT_STREQ("trace", out);
}

TEST(MessageTypes, Names)
{
    EXPECT_STREQ("Info", WEXOTranslateMessageTypeToString(1));
    EXPECT_STREQ("Warning", WEXOTranslateMessageTypeToString(2));
    EXPECT_STREQ("Error", WEXOTranslateMessageTypeToString(3));
    EXPECT_STREQ("Debug", WEXOTranslateMessageTypeToString(100));
    // The two translators disagree about type 200: this one does not know it, the other calls it
    // Profile, as the library log does.
    EXPECT_STREQ("Unknown", WEXOTranslateMessageTypeToString(200));
    EXPECT_STREQ("Profile", TranslateMessageTypeToString(200));
    EXPECT_STREQ("Unknown", TranslateMessageTypeToString(0));
}

// Each entry holds the number of the callback, its first argument, and the sum of the other two.
// It lives at file scope because the callbacks are plain functions that cannot capture a local.
static std::vector<std::array<uint32_t, 3>> g_alarms;
static void alarm_a(uint32_t i, uint32_t w, uint32_t s, void *) { g_alarms.push_back({1, i, s + w}); }
static void alarm_b(uint32_t i, uint32_t w, uint32_t s, void *) { g_alarms.push_back({2, i, s + w}); }

TEST(Alarms, FanOutInSlotOrder)
{
    EXPECT_EQ(0u, FC_GenerateHostNotificationAlarm(1, 0, 5, nullptr)); // none registered
    EXPECT_TRUE(g_alarms.empty());
    EXPECT_EQ(0u, FC_RegisterAlarmNotificationCallback(alarm_a));
    EXPECT_EQ(0u, FC_RegisterAlarmNotificationCallback(alarm_b));
    // Registering a callback twice succeeds without adding a second entry, which the single call
    // to alarm_a below confirms.
    EXPECT_EQ(0u, FC_RegisterAlarmNotificationCallback(alarm_a)); // already there
    EXPECT_EQ(2u, FC_RegisterAlarmNotificationCallback(nullptr));
    EXPECT_EQ(0u, FC_GenerateHostNotificationAlarm(3, 0, 7, nullptr));
    EXPECT_EQ((std::vector<std::array<uint32_t, 3>>{{1, 3, 7}, {2, 3, 7}}), g_alarms);
    EXPECT_EQ(0u, FC_UnRegisterAlarmNotificationCallback(alarm_a));
    // Removing a callback that is no longer registered gives 2, the same code as registering null.
    EXPECT_EQ(2u, FC_UnRegisterAlarmNotificationCallback(alarm_a));
    g_alarms.clear();
    FC_GenerateHostNotificationAlarm(4, 0, 1, nullptr);
    EXPECT_EQ((std::vector<std::array<uint32_t, 3>>{{2, 4, 1}}), g_alarms);
}
