// The diagnostics, statistics and beacon pairs and commands: data patterns,
// test options, monitor options, target and switch-port beacons, and the
// commands from the argument vector to the option state.
#include "command_cases.h"
#include "diag/diag.h"
#include "inventory/inventory.h"
#include "stats/port_stats.h"

namespace {

// Checks the diagnostics, statistics and beacon parsers one pair at a time, then the same options
// as whole commands. The parsers take a name and a value, write their text into the buffer passed
// in, and return codes that differ by parser and may mark a kind of pair instead of a failure.
// Accepted values land in global tables, address buffers and a linked list, which later checks
// read. The command tests show how those codes become a final status, which is often a different
// number.
class DiagCommands : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // Some tests check that a call leaves the flag at 0, so it must not carry over from an
        // earlier test.
        bParseErr = 0;
    }
};

std::string stat(const char *name)
{
    // Zeroed, so the result is an empty string if the lookup writes nothing.
    char v[260] = {};
    GetStatisticsUserConfig(name, v);
    return v;
}

size_t beacon_targets()
{
    size_t n = 0;
    // Counts by following Next to the null that ends the list; an empty list gives 0.
    for (BeaconTargetEntry *e = g_BeaconTargetList; e != nullptr; e = e->Next)
        n++;
    return n;
}

TEST_F(DiagCommands, DataPatterns)
{
    // The known content the buffer gets before each case, so any unwanted write can be seen.
    const uint8_t eight[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    struct Case {
        const char *text;
        uint32_t rc;
        uint32_t custom;
        const char *msg;
    };
    // Length decides between the two refusals. Sixteen characters (plain digits) and 23 (sixteen
    // digits with seven dashes) are the full forms, and bad content there gives 3. Other lengths
    // that cannot be used, such as 18 digits or zz, give 4 and repeat the text typed. A named
    // pattern or a single byte such as A5 clears the custom flag.
    const Case cases[] = {
        {"crpat", 0, 0, ""},
        {"A5", 0, 0, ""},
        {"0123456789abcdef", 0, 1, ""},
        {"01-23-45-67-89-ab-cd-ef", 0, 1, ""},
        {"0123456789abcdeg", 3, 1, "Unrecognized data pattern!"},
        // Eleven pairs in 23 characters would not fit the pattern.
        {"0123456789abcdef0123456", 3, 1, "Unrecognized data pattern!"},
        {"0123456789abcdef01", 4, 1, "Invalid hexadecimal number (0123456789abcdef01)!"},
        {"01-23-45-67-89-ab-cd-ef-01", 4, 1, "Invalid hexadecimal number (01-23-45-67-89-ab-cd-ef-01)!"},
        {"zz", 4, 1, "Invalid hexadecimal number (zz)!"},
    };
    for (const Case &c : cases) {
        memcpy(CustomizedDataPattern, eight, 8);
        // Starting from 1 shows both effects: a named pattern must clear the flag and a refused
        // text must leave it alone.
        bCustomPattern = 1;
        bParseErr = 0;
        g_ParseErrMsg[0] = '\0';
        EXPECT_EQ(c.rc, ParseDataPattern(c.text, g_ParseErrMsg)) << c.text;
        EXPECT_EQ(c.custom, bCustomPattern) << c.text;
        EXPECT_STREQ(c.msg, g_ParseErrMsg);
        EXPECT_EQ(c.rc != 0 ? 1u : 0u, bParseErr) << c.text;
        // Only an accepted custom pattern may write the buffer; a refused text, a named pattern or
        // a single byte must not.
        if (c.rc != 0 || c.custom == 0) {
            EXPECT_EQ(0, memcmp(eight, CustomizedDataPattern, 8)) << c.text;
        }
    }
    // Four digits are two bytes, and only those are written. The other six keep what the loop left
    // there, so a short custom pattern is not padded.
    EXPECT_EQ(0u, ParseDataPattern("fedc", g_ParseErrMsg));
    const uint8_t partial[8] = {0xFE, 0xDC, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(0, memcmp(partial, CustomizedDataPattern, 8));
    EXPECT_EQ(0xFFFFFFFFu, ParseDataPattern(nullptr, g_ParseErrMsg));
}

TEST_F(DiagCommands, DiagnosticsPairs)
{
    bLoopBackTest = 1;
    // The table is filled before the pairs are parsed, since they are looked up in it.
    InitializeUserDiagnosticsTable(2);
    struct Case {
        const char *name;
        const char *value;
        uint32_t rc;
        const char *msg;
    };
    // Codes 1 and 2 are not errors: 1 marks a port to exclude and 2 a target address, while 0 is
    // an ordinary test parameter. Failures have numbers of their own: 132 for an empty port name,
    // 130 for a malformed one, 131 for a port ID that is not three bytes, and 48 for other names
    // or values.
    const Case cases[] = {
        {"-ex", "", 132, "Invalid World Wide Port Name!"},
        {"-ex", "2100002400000001", 1, ""},
        {"-wwn", "21-00-00-24-00-00-00-01", 2, ""},
        {"--PortName", "xyz", 130, "Invalid World Wide Port Name!"},
        {"-fcid", "0a0b0c", 2, ""},
        {"--FCId", "0a0b", 131, "Invalid Port ID!"},
        {"NoSuch", "1", 48, "Invalid diagnostics option (flag)!"},
        {"DP", "CRPAT", 0, ""},
        {"DataPattern", "0123456789abcdefff", 48, "Invalid diagnostics option (value)!"},
        {"TC", "10", 0, ""},
        {"TC", "x", 48, "Invalid diagnostics option (value)!"},
        {"OE", "3", 48, "Invalid diagnostics option (value)!"},
    };
    for (const Case &c : cases) {
        bParseErr = 0;
        g_ParseErrMsg[0] = '\0';
        EXPECT_EQ(c.rc, ParseDiagnosticsParameters(c.name, c.value, g_ParseErrMsg)) << c.name << "=" << c.value;
        EXPECT_STREQ(c.msg, g_ParseErrMsg) << c.name;
    }
    // The third byte still comes from the accepted 0a0b0c; the refused 0a0b did not change it.
    EXPECT_EQ(0x0C, targetPortID[2]);
    EXPECT_EQ(0xFFFFFFFFu, ParseDiagnosticsParameters("TC", nullptr, g_ParseErrMsg));
    // Numbers above the tables' largest value reach the check at that value.
    prefs("node.hba.diagnostics.extended.enable=1\n");
    EXPECT_EQ(0u, ParseDiagnosticsParameters("DS", "99999999", g_ParseErrMsg));
}

TEST_F(DiagCommands, ElsEchoPairs)
{
    bEchoPingTest = 1;
    InitializeUserDiagnosticsTable(6);
    // As in the other diagnostics parser, 2 means that the pair was a target address.
    EXPECT_EQ(2u, ParseDiagnosticsElsEchoPingParameters("-wwn", "2100002400000001", g_ParseErrMsg));
    EXPECT_EQ(48u, ParseDiagnosticsElsEchoPingParameters("-x", "1", g_ParseErrMsg));
    EXPECT_STREQ("Invalid/unsupported option!", g_ParseErrMsg);
    EXPECT_EQ(0u, ParseDiagnosticsElsEchoPingParameters("-P", "55", g_ParseErrMsg));
    EXPECT_EQ(48u, ParseDiagnosticsElsEchoPingParameters("-C", "abc", g_ParseErrMsg));
    EXPECT_STREQ("Invalid/unsupported input!", g_ParseErrMsg);
    // An empty name gives 130 here, whereas ParseDiagnosticsParameters returns 132 for it.
    EXPECT_EQ(130u, AddDiagnosticsElsEchoPingDestination("", "010203", 8, 1, 1));
    EXPECT_STREQ("Invalid World Wide Port Name!", g_ParseErrMsg);
    // The status is the same as for the empty name, so only the text tells the two apart.
    EXPECT_EQ(130u, AddDiagnosticsElsEchoPingDestination("21", "010203", 8, 1, 1));
    EXPECT_STREQ("Invalid World Wide Node Name!", g_ParseErrMsg);
    // The name is valid here, so the failure comes from the port ID, which has two bytes instead
    // of three.
    EXPECT_EQ(131u, AddDiagnosticsElsEchoPingDestination("2100002400000001", "0102", 8, 1, 1));
    EXPECT_STREQ("Invalid Port ID!", g_ParseErrMsg);
}

TEST_F(DiagCommands, MonitorPairs)
{
    // The parser is part of the row because both monitor parsers share a signature but know
    // different names and return different failure codes.
    struct Case {
        uint32_t (*parse)(const char *, const char *, char *);
        const char *name;
        const char *value;
        uint32_t rc;
        const char *msg;
    };
    // AP ends at 256, so 257 is refused. HI belongs to the temperature parser and is unknown to
    // the statistics one. Failures return 52 for statistics and 602 for temperature. An empty
    // value fails with 52 and no text, so the status has to be checked and not just the message.
    const Case cases[] = {
        {ParseHBAStatisticsParameters, "LF", "any text", 0, ""},
        {ParseHBAStatisticsParameters, "AP", "256", 0, ""},
        {ParseHBAStatisticsParameters, "AP", "257", 52, "Invalid/unsupported input!"},
        {ParseHBAStatisticsParameters, "SR", "x", 52, "Invalid/unsupported input!"},
        {ParseHBAStatisticsParameters, "HI", "1", 52, "Invalid/unsupported option!"},
        {ParseHBAStatisticsParameters, "AP", "", 52, ""},
        {ParseHBAGetBoardTempParameters, "HI", "100", 0, ""},
        {ParseHBAGetBoardTempParameters, "LO", "6", 602, "Invalid/unsupported input!"},
        {ParseHBAGetBoardTempParameters, "LogToFile", "x", 0, ""},
    };
    for (const Case &c : cases) {
        bParseErr = 0;
        g_ParseErrMsg[0] = '\0';
        EXPECT_EQ(c.rc, c.parse(c.name, c.value, g_ParseErrMsg)) << c.name << "=" << c.value;
        EXPECT_STREQ(c.msg, g_ParseErrMsg) << c.name;
        EXPECT_EQ(c.rc != 0 ? 1u : 0u, bParseErr) << c.name;
    }
    // Without a text buffer even a valid pair is refused.
    EXPECT_EQ(52u, ParseHBAStatisticsParameters("AP", "1", nullptr));
}

TEST_F(DiagCommands, TargetAndSwitchPortBeaconPairs)
{
    // Three operands after the command: two targets and the state.
    EXPECT_EQ(0u, ParseTargetBeaconParameters("2100002400000001", "on", 3, 0, g_ParseErrMsg, 256));
    EXPECT_EQ(0u, ParseTargetBeaconParameters("2100002400000002", "on", 3, 1, g_ParseErrMsg, 256));
    // A repeated name is accepted but not listed again, which is why the count below is 2 and not
    // 3.
    EXPECT_EQ(0u, ParseTargetBeaconParameters("2100002400000002", "on", 3, 1, g_ParseErrMsg, 256));
    EXPECT_EQ(2u, beacon_targets());
    g_ParseErrMsg[0] = '\0';
    // Position 2 is the last of the three operands, the state itself and not a target. The parser
    // returns 132 but leaves the text and the flag alone, so a caller can treat it as the end of
    // the list.
    EXPECT_EQ(132u, ParseTargetBeaconParameters("on", "on", 3, 2, g_ParseErrMsg, 256));
    EXPECT_STREQ("", g_ParseErrMsg);
    EXPECT_EQ(0u, bParseErr);
    // The same 132 comes back for an empty name, this time with a text. The status alone does not
    // separate the two cases.
    EXPECT_EQ(132u, ParseTargetBeaconParameters("", "on", 3, 0, g_ParseErrMsg, 256));
    EXPECT_STREQ("Invalid World Wide Port Name!", g_ParseErrMsg);
    EXPECT_EQ(130u, ParseTargetBeaconParameters("21xx", "on", 3, 0, g_ParseErrMsg, 256));

    bParseErr = 0;
    // Accepts the long name and the state in capitals.
    EXPECT_EQ(0u, ParseSwPortBeaconParameters("--BeaconCmd", "OFF", g_ParseErrMsg));
    EXPECT_EQ(244u, ParseSwPortBeaconParameters("-BC", "3", g_ParseErrMsg));
    EXPECT_STREQ("Invalid/unsupported input!", g_ParseErrMsg);
    EXPECT_EQ(244u, ParseSwPortBeaconParameters("-nosuch", "3", g_ParseErrMsg));
    EXPECT_STREQ("Invalid/unsupported option!", g_ParseErrMsg);
    // A missing value gives 0xFFFFFFFF, apart from the 244 used for unknown names and bad values.
    EXPECT_EQ(0xFFFFFFFFu, ParseSwPortBeaconParameters("-BC", nullptr, g_ParseErrMsg));
}

TEST_F(DiagCommands, CommandsFromArgvToState)
{
    const char *kMissing = "Option requires additional input(s)!";
    const char *kUnsupported = "Unsupported command line option!";
    // Sixteen hexadecimal digits make the eight bytes of a port name, the last of them 01.
    const char *kWwpn = "2100002400000001";
    // Some failures leave the status at 0 and show only in the text. In the -gs row AP 300 is over
    // the limit of 256 and is reported, but SR 10 is still stored and the view still starts. The
    // increment must be below the count: TC 10 with TI 5 runs, TC 5 with TI 10 ends with 48. For
    // -tb the last operand is the state and the ones before it are targets, so two names and 1
    // list two targets. The word all is refused with 130 by -tb but with 135 by -rdp.
    expect_cases({
        {{"-kl", "1", "TC", "10", "TI", "5"}, 0, -1, [] { return bLoopBackTest == 1 && GetUserDiagParamValue("tc") == 10; },
         nullptr},
        {{"-kl", "1", "TC", "5", "TI", "10"}, 48, -1, nullptr,
         "Diagnostics Test Increment value (10) must be less than Test Count value (5)!"},
        {{"-kl", "1", "XX", "5"}, 48, -1, nullptr, "Invalid diagnostics option (flag)!"},
        {{"-kl"}, 134, -1, nullptr, kMissing},
        {{"-kl", "q"}, 0, -1, nullptr, "Invalid HBA number!"},
        {{"-kr", "1", "DS", "8"}, 0, -1, [] { return bReadWriteBufferTest == 1; }, nullptr},
        {{"-kr", "1", "DS"}, 134, -1, nullptr, kMissing},
        {{"-kr", "1", "-ex", kWwpn}, 0, -1,
         [] { return FindDeviceInDisableDiagList(targetWWPortName) != nullptr; }, nullptr},
        {{"-kr", "1", "-ex", "2100"}, 130, -1, nullptr, "Invalid World Wide Port Name!"},
        {{"-gs", "1", "--reset"}, 0, -1, [] { return bResetHBAStatistics == 1 && bViewHBAStatistics == 0; }, nullptr},
        {{"-gs", "1", "reset"}, 137, -1, nullptr, kUnsupported},
        {{"-gs"}, 137, -1, nullptr, kUnsupported},
        {{"-gs", "1", "AP", "300", "SR", "10"}, 0, -1,
         [] { return bViewHBAStatistics == 1 && stat("SR") == "10" && stat("AP") != "300"; },
         "Invalid/unsupported input!"},
        {{"-ls", "1", "/reset"}, 0, -1, [] { return bResetLinkStatus == 1 && bLinkStatus == 1; }, nullptr},
        {{"-ls", "1", "AP", "3"}, 0, -1, [] { return bViewLinkStatus == 1; }, nullptr},
        {{"-tr", "1", "--info"}, 0, 114, [] { return bAsicTempareature == 1; }, nullptr},
        {{"-tr", "1", "info"}, 135, -1, nullptr, "Unsupported command line option 'info'!"},
        {{"-tr", "1"}, 134, -1, nullptr, kMissing},
        {{"-a", "1"}, 0, -1, [] { return bAdapterLED == 1 && bSetAdapterLEDState == 1; }, nullptr},
        {{"-a", "1", "view"}, 0, -1, [] { return bGetAdapterLEDState == 1 && bSetAdapterLEDState == 0; }, nullptr},
        {{"-a", "1", "on"}, 135, -1, nullptr, "Unsupported command line option 'on'!"},
        {{"-a", "1", "view", "x"}, 135, -1, nullptr, kUnsupported},
        {{"-a"}, 135, -1, nullptr, kUnsupported},
        {{"-tb", "1", kWwpn, "on"}, 0, -1, [] { return bTargetBeacon == 1 && beacon_targets() == 1; }, nullptr},
        {{"-tb", "1", kWwpn, "2100002400000002", "1"}, 0, -1, [] { return beacon_targets() == 2; }, nullptr},
        {{"-tb", "1", kWwpn, "blink"}, 135, -1, nullptr, kUnsupported},
        {{"-tb", "all", kWwpn, "on"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
        {{"-tb", "1"}, 137, -1, nullptr, kUnsupported},
        {{"-rdp", "1", "--info"}, 0, 150, [] { return bRDP == 1; }, nullptr},
        {{"-rdp", "1", "--info", "x"}, 135, -1, nullptr, kUnsupported},
        {{"-rdp", "1", "info"}, 135, -1, nullptr, "Unsupported command line option 'info'!"},
        {{"-rdp", "all", "--info"}, 135, -1, nullptr, "Unsupported command line option '--info'!"},
        {{"-rdp", "1"}, 134, -1, nullptr, kMissing},
    });
}

TEST_F(DiagCommands, GatedCommands)
{
    // Preference 0: the gated commands stop with 136 and the run reports
    // the option as disabled; the temperature monitor reports it itself.
    struct Gate {
        std::vector<std::string> args;
        uint32_t status;
    };
    // The status depends on the command: the first four return 136, while -tm and -lcb return 0.
    // Only the text is common to all six.
    const Gate gates[] = {{{"-fcp", "1"}, 136},  {{"-ctping", "1"}, 136}, {{"/ftr", "1"}, 136},
                          {{"-fcep", "1"}, 136}, {{"-tm", "1"}, 0},       {{"-lcb", "1", "-BC", "on"}, 0}};
    for (const Gate &g : gates) {
        EXPECT_EQ(g.status, run(g.args)) << g.args[0];
        // Compares the whole output, so a second line, for example a repeat of the same message,
        // would fail as well.
        EXPECT_EQ(std::vector<std::string>{"Option is currently disabled!"}, lines()) << g.args[0];
    }
    // Opens the commands for the rows below, so the closed-gate checks have to come first.
    prefs("node.hba.diagnostics.fcping.enable=1\nnode.host.monitor.temperature.enable=1\n"
          "node.hba.diagnostics.lcb.enable=1\n");
    // Parser codes do not reach the user unchanged: a bad -BC value gives 244 in the parser but
    // the command ends with 137, and an unknown -fcep option turns from 48 into 137. The increment
    // check also differs by command: -ftraceroute reports it with status 0, where -kl returns 48.
    // Turning the beacon off is stored as 2, so 0 must not be read as off. The name
    // 2100002400000001 ends in 01, which is what byte 7 is checked for.
    expect_cases({
        // The test's target is a pair of its own.
        {{"-fcp", "1", "-wwn", "2100002400000001", "TC", "5"}, 0, -1,
         [] { return bFCPingTest == 1 && targetWWPortName[7] == 1 && GetUserDiagParamValue("tc") == 5; }, nullptr},
        {{"-ctp", "1", "-fcid", "010203"}, 0, -1, [] { return bCTPingTest == 1 && targetPortID[2] == 3; }, nullptr},
        {{"-ctp", "all", "TC", "5"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
        {{"-ftraceroute", "1", "TC", "1", "TI", "2"}, 0, -1, [] { return bCTFTRTest == 1; },
         "Diagnostics Test Increment value (2) must be less than Test Count value (1)!"},
        {{"-fcep", "1", "-wwn", "2100002400000001", "-C", "1"}, 0, -1, [] { return bEchoPingTest == 1; }, nullptr},
        {{"-fcep", "1", "-nosuch", "1"}, 137, -1, nullptr, "Unsupported command line option!"},
        {{"-tm", "1", "HI", "100"}, 0, 160, [] { return bAsicTempareature == 1 && stat("HI") == "100"; }, nullptr},
        {{"-tm", "1", "HI"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-tm", "q"}, 137, -1, nullptr, "Unsupported command line option!"},
        {{"-lcb", "1", "-BC", "off"}, 0, -1, [] { return bLCB == 1 && GetUserSwPortBeaconParamValue("-BC") == 2; },
         nullptr},
        {{"-lcb", "1", "-BC", "5"}, 137, -1, nullptr, "Invalid/unsupported input!"},
        {{"-lcb", "1"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-lcb", "1", "-BC"}, 134, -1, nullptr, "Option requires additional input(s)!"},
    });
}

} // namespace
