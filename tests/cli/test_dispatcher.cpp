// The second pass: command words, the information commands' rules from the
// argument vector to the option state, and the preference gate.
#include "cli_fixture.h"

namespace {

// Feeds whole argument vectors through the parser and reads the result from the global option
// state it leaves behind. The main table checks four things for each vector: the returned status,
// the operation number, the flags that were set and the text that was reported. The tests after it
// cover a length limit, an option that depends on a preference, a setting that changes with the
// command, and the XML form of an error. Both parse and run come from the fixture; run appears
// here only where a disabled option has to print its message.
class Dispatcher : public CliTest {};

// These are the bytes of 21:00:00:24:ff:12:34:56 in the order written, so the memcmp in the "-c"
// row also checks that the parser keeps that order.
const uint8_t kWwpn[8] = {0x21, 0x00, 0x00, 0x24, 0xff, 0x12, 0x34, 0x56};

TEST_F(Dispatcher, InformationCommandsFromArgvToState)
{
    struct Case {
        std::initializer_list<std::string> args;
        uint32_t status;
        int32_t op;
        // Evaluated after the parse, because it reads the globals as the parser left them.
        std::function<bool()> state;
        const char *text; // the final parse-error text; null: none
    };
    // Status and error text are independent: "-t 200" and "-dm x1 gen" return 0 and still report
    // an error. A refused command can also leave its state set: "-c 1 2" gives 135 with
    // bSearchByDevNumber at 1. An op of -1 means that the command chose no operation number, while
    // "-i 2 sfpx" is refused and keeps 110. With "-h" in front, the unknown word in "-i 2 bad" is
    // not refused.
    const Case cases[] = {
        {{"-g"}, 0, -1, [] { return bHostInfo == 1; }, nullptr},
        {{"/G", "x"}, 135, -1, [] { return bHostInfo == 1; }, "Unsupported command line option!"},
        {{"-h", "-g"}, 0, -1, [] { return bHostInfo == 1 && bHelp == 1; }, nullptr},
        {{"-c"}, 0, -1, [] { return bHBAParams == 1 && bAllHBA == 1; }, nullptr},
        {{"-c", "1", "2"}, 135, -1, [] { return bSearchByDevNumber == 1; }, "Unsupported command line option!"},
        {{"-c", "abc"}, 135, -1, [] { return bHBAParams == 1; }, "Unsupported command line option 'abc'!"},
        {{"-c", "21:00:00:24:ff:12:34:56"}, 0, -1,
         [] { return bSearchByDevWWPN == 1 && memcmp(deviceWWPortName, kWwpn, 8) == 0; }, nullptr},
        {{"-i"}, 0, 110, [] { return bHBAGenInfo == 1 && bAllHBA == 1; }, nullptr},
        {{"-i", "vpd"}, 0, 111, [] { return bAllHBA == 1; }, nullptr},
        {{"-i", "2", "--pci"}, 0, 112, [] { return deviceNumber == 2 && bAllHBA == 0; }, nullptr},
        {{"-i", "2"}, 0, 110, [] { return bSearchByDevNumber == 1; }, nullptr},
        {{"-i", "2", "/rclock"}, 0, 189, [] { return true; }, nullptr},
        {{"-i", "/flash"}, 0, 162, [] { return bAllHBA == 1; }, nullptr},
        {{"-i", "2", "sfpx"}, 135, 110, [] { return true; }, "Unsupported command line option 'sfpx'!"},
        {{"-h", "-i", "2", "bad"}, 0, 110, [] { return bHBAGenInfo == 1; }, nullptr},
        {{"-t", "all"}, 0, -1, [] { return bAllHBA == 1 && bAllTarget == 1; }, nullptr},
        {{"-t", "all", "010203"}, 135, -1, [] { return true; }, "Unsupported command line option 'all'!"},
        {{"-t", "1", "01-02-03"}, 0, -1, [] { return bSearchByTargetPortID == 1 && targetPortID[2] == 3; }, nullptr},
        {{"-t", "200"}, 0, -1, [] { return bAllHBA == 1; }, "HBA instance number must be from 0 to 128!"},
        {{"-l"}, 134, -1, [] { return bHBALunInfo == 1; }, "Option requires additional input(s)!"},
        {{"-l", "all"}, 130, -1, [] { return true; }, "Please specify the HBA instance or WWPN number!"},
        {{"-l", "1"}, 0, -1, [] { return bAllTarget == 1 && bAllLun == 0; }, nullptr},
        {{"-l", "1", "2100002400000001"}, 0, -1, [] { return bSearchByTargetWWPN == 1 && bAllLun == 1; }, nullptr},
        {{"-l", "1", "2100002400000001", "7"}, 0, -1, [] { return lunID == 7 && bAllLun == 0; }, nullptr},
        {{"-z"}, 0, -1, [] { return bAllInformation == 1 && bAllHBA == 1; }, nullptr},
        {{"-ei"}, 0, -1, [] { return bGetExitCode == 1; }, nullptr},
        {{"-ei", "a", "b"}, 137, -1, [] { return bGetExitCode == 1; }, "Unsupported command line option!"},
        {{"-dm", "1"}, 137, -1, [] { return bGetDMIGenInfo == 1; }, "Unsupported command line option!"},
        {{"-dm", "1", "general"}, 0, 36, [] { return true; }, nullptr},
        {{"-dm", "1", "--det"}, 0, 37, [] { return true; }, nullptr},
        {{"-dm", "1", "/save", "/tmp/sfp.txt"}, 0, 38, [] { return strcmp(FileName, "/tmp/sfp.txt") == 0; }, nullptr},
        {{"-dm", "1", "save"}, 134, -1, [] { return true; }, "Option requires additional input(s)!"},
        {{"-dm", "1", "all"}, 137, -1, [] { return true; }, "Unsupported command line option 'all'!"},
        {{"-dm", "x1", "gen"}, 0, -1, [] { return true; }, "Invalid HBA number!"},
        {{"-sd"}, 0, 26, [] { return bSerdesParams == 1 && bAllHBA == 1; }, nullptr},
        {{"-sd", "1", "2"}, 135, 26, [] { return true; }, "Unsupported command line option!"},
        {{"-ha", "1", "view"}, 0, -1, [] { return bSetHBAAlias == 1 && bGetHBAAlias == 1; }, nullptr},
        {{"-ha", "1", "delete"}, 0, -1, [] { return strcmp(FileName, " ") == 0; }, nullptr},
        {{"-pa", "1", "Info"}, 0, -1, [] { return bSetHBAPortAlias == 1 && bGetHBAPortAlias == 1; }, nullptr},
        {{"-pa", "1"}, 137, -1, [] { return true; }, "Unsupported command line option!"},
        {{"-ha", "all", "x"}, 130, -1, [] { return true; }, "Please specify the HBA instance or WWPN number!"},
        {{"-v"}, 0, -1, [] { return bGetAppVersion == 1; }, nullptr},
        {{"/int"}, 0, -1, [] { return bMenu == 1; }, nullptr},
        {{"-nosuch"}, 137, -1, [] { return true; }, "Unsupported command line option!"},
    };
    for (const Case &c : cases) {
        // Names the row by its first word and argument count, so {"-c", "1", "2"} shows as "-c
        // ...3".
        std::string label = *c.args.begin() + std::string(" ...") + std::to_string(c.args.size());
        EXPECT_EQ(c.status, parse(c.args)) << label;
        EXPECT_EQ(c.op, g_CmdOperation) << label;
        EXPECT_TRUE(c.state()) << label;
        // The expected text, not the status, decides which branch runs, since some rows report an
        // error with status 0.
        if (c.text != nullptr) {
            EXPECT_EQ(1u, bParseErr) << label;
            EXPECT_STREQ(c.text, g_ParseErrMsg) << label;
            EXPECT_EQ(std::vector<std::string>{c.text}, lines()) << label << ": reported once";
        } else {
            EXPECT_EQ(0u, bParseErr) << label << ": " << g_ParseErrMsg;
            EXPECT_TRUE(lines().empty()) << label;
        }
    }
}

TEST_F(Dispatcher, AliasLengthLimit)
{
    // The two lengths sit on either side of the limit: 100 characters are stored whole in
    // FileName, and 101 give 135. One case goes through "-ha" and the other through "-pa", so both
    // options depend on the same bound.
    std::string a100(100, 'a'), a101(101, 'a');
    EXPECT_EQ(0u, parse({"-ha", "1", a100}));
    EXPECT_EQ(a100, FileName);
    EXPECT_EQ(135u, parse({"-pa", "1", a101}));
    EXPECT_STREQ("HBA/Port alias name exceeds max length (100 characters)!", g_ParseErrMsg);
}

TEST_F(Dispatcher, TopologyFollowsItsPreference)
{
    // With no preference set, the refusal is not a parse failure: run returns 0, prints one line
    // and leaves bGetTopology at 0.
    EXPECT_EQ(0u, run({"-tp"}));
    EXPECT_EQ(0u, bGetTopology);
    EXPECT_EQ(std::vector<std::string>{"Option is currently disabled!"}, lines());

    prefs("node.agent.fabric.scanning.enable=1\n");
    EXPECT_EQ(0u, parse({"-topology"}));
    EXPECT_EQ(1u, bGetTopology);
    EXPECT_EQ(1u, bOptionEnable);
    EXPECT_EQ(1u, CoreGetTargestLUNDiscoveryOption());
    EXPECT_EQ(137u, parse({"/tp", "a", "b"}));
}

TEST_F(Dispatcher, TargetDiscoveryIsSwitchedPerCommand)
{
    // Starts from 1 so that the 0 after "-g" must come from the parse. In the second vector
    // "--fast" turns discovery off in the first pass and "-t" turns it on again, so the final
    // value is 1.
    CoreSetTargestLUNDiscoveryOption(1);
    parse({"-g"});
    EXPECT_EQ(0u, CoreGetTargestLUNDiscoveryOption());
    parse({"--fast", "-t"});
    EXPECT_EQ(1u, CoreGetTargestLUNDiscoveryOption());
}

TEST_F(Dispatcher, XmlReportOfAParseError)
{
    EXPECT_EQ(135u, parse({"-x", "-c", "1", "2"}));
    // The count is asserted before lines()[5] is read, because indexing past the end of a vector
    // is undefined.
    ASSERT_EQ(8u, lines().size());
    EXPECT_EQ("    <ErrorMsg> Unsupported command line option! </ErrorMsg>", lines()[5]);
    EXPECT_TRUE(parses(lines()));
}

} // namespace
