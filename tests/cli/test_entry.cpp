// The command-line entry and its first pass: global switches, the output
// file, the argument file, the limits and the way a run ends.
#include <locale.h>

#include <fstream>

#include "config/config.h"
#include "cli_fixture.h"
#include "zelta/zelta.h"

namespace {

// Drives the program's entry at three depths: FirstPassParseArg alone, parse for both passes, and
// run for a whole command with its start-up and shutdown. The first pass consumes the global
// switches, handles the output and argument files, and leaves the remaining words in argumentList
// for the second. The tests read the outcome from global state, the printed lines and the trace of
// adapter calls. That state outlives a test, so a test that changes the locale, the log level or
// the working directory must put it back itself.
class Entry : public CliTest {
protected:
    // The temporary stream closes at the end of its statement, so the bytes are on disk before the
    // path is returned. An existing file of the same name is replaced.
    std::string write(const std::string &name, const std::string &bytes)
    {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(Entry, GlobalSwitchesInBothFormsSetTheirStateAndAreConsumed)
{
    struct Case {
        const char *dash;
        const char *slash;
        std::function<bool()> effect;
    };
    // Both spellings must act alike, and the upper-case "/V9M" and "/FORCE" show that case does
    // not matter. "--m8xx" and "--k3xx" both select family 3. The "-fc" row has no state to check,
    // so only its removal is tested.
    const Case cases[] = {
        {"-s", "/s", [] { return bSilent == 1; }},
        {"-x", "/x", [] { return bXmlOutPut == 1 && bXmlOutPut2 == 0; }},
        {"-x2", "/x2", [] { return bXmlOutPut == 1 && bXmlOutPut2 == 1; }},
        {"-fc", "/fc", [] { return true; }},
        {"-pmt", "/pmt", [] { return bEnablePomet == 1; }},
        {"-v9m", "/V9M", [] { return bEnableV9M == 1; }},
        {"-l8", "/l8", [] { return bEnableL8 == 1; }},
        {"-drn", "/drn", [] { return bEnableDrune == 1; }},
        {"-fnk", "/fnk", [] { return bEnableFenok == 1; }},
        {"-tulp", "/tulp", [] { return bEnableTulp == 1; }},
        {"-ibm", "/ibm", [] { return uOEMType == 3; }},
        {"--ports", "/ports", [] { return bAllPorts == 1; }},
        {"--k1xx", "/k1xx", [] { return g_AdapterFamilyType == 4; }},
        {"--k2xx", "/k2xx", [] { return g_AdapterFamilyType == 5; }},
        {"--m6xx", "/m6xx", [] { return g_AdapterFamilyType == 1; }},
        {"--m7xx", "/m7xx", [] { return g_AdapterFamilyType == 2; }},
        {"--m8xx", "/m8xx", [] { return g_AdapterFamilyType == 3; }},
        {"--k3xx", "/k3xx", [] { return g_AdapterFamilyType == 3; }},
        {"--k3rx", "/k3rx", [] { return g_AdapterFamilyType == 8; }},
        {"--k4xx", "/k4xx", [] { return g_AdapterFamilyType == 7; }},
        {"--k5xx", "/k5xx", [] { return g_AdapterFamilyType == 9; }},
        {"--force", "/FORCE", [] { return g_ForceUpdate == 1 && GetForceUpdateOption() == 1; }},
        {"--fast", "/fast", [] { return CoreGetTargestLUNDiscoveryOption() == 0; }},
        {"--uefi", "/uefi", [] { return GetBfsConfigMode() == BFS_MODE_UEFI; }},
        {"--nvme", "/nvme", [] { return (GetBfsConfigMode() & BFS_MODE_NVME) != 0; }},
        {"--bios", "/bios", [] { return GetBfsConfigMode() == BFS_MODE_BIOS; }},
    };
    for (const Case &c : cases)
        for (const char *form : {c.dash, c.slash}) {
            InitializeParameters();
            // "--fast" is expected to leave 0, so the option starts at 1 to make the change
            // visible.
            CoreSetTargestLUNDiscoveryOption(1);
            SetBfsConfigMode(BFS_MODE_BIOS);
            Argv a({form, "keep"});
            EXPECT_EQ(0u, FirstPassParseArg(a.argc(), a.argv(), 0)) << form;
            EXPECT_TRUE(c.effect()) << form;
            // Index 0 is the program name, so the switch is at 1. A consumed switch is emptied in
            // the caller's own vector, while "keep" moves on as the single entry of argumentList.
            EXPECT_EQ("", a.at(1)) << form << " is blanked";
            ASSERT_EQ(1u, argumentCount) << form;
            EXPECT_STREQ("keep", argumentList[0]);
            EXPECT_EQ(0u, bParseErr) << form;
        }
    CleanUpArgumentList();

    // "-pr" drops itself and a following "fc", nothing else.
    Argv a({"-pr", "fc", "-pr", "-g"});
    EXPECT_EQ(0u, FirstPassParseArg(a.argc(), a.argv(), 0));
    ASSERT_EQ(1u, argumentCount);
    EXPECT_STREQ("-g", argumentList[0]);
    CleanUpArgumentList();
}

TEST_F(Entry, HelpAndXmlInEitherOrderEndAsPlainTextOnTheHelpPath)
{
    for (auto order : {std::vector<std::string>{"-x", "-h"}, std::vector<std::string>{"-h", "-x"}}) {
        InitializeParameters();
        EXPECT_EQ(0u, run(order));
        EXPECT_EQ(std::vector<std::string>{"Online help is not available with XML output!"}, lines()) << order[0];
        EXPECT_EQ(1u, bHelp);
        // The XML flag is off again by the end, which is why the one line above is plain text.
        EXPECT_EQ(0u, bXmlOutPut);
    }
    EXPECT_EQ(0u, run({"-h"}));
    EXPECT_TRUE(lines().empty());
    // The same vectors give 136 from parse, while run turns that into 0 because help was asked
    // for.
    EXPECT_EQ(136u, parse({"-x", "-h"}));
    EXPECT_EQ(136u, parse({"-h", "-x"}));
    // "-s" then "-h": silent and help; "-h" is then read again on its own.
    EXPECT_EQ(0u, parse({"-s", "-h"}));
    EXPECT_EQ(1u, bSilent);
    EXPECT_EQ(1u, bHelp);
    EXPECT_EQ(0u, bParseErr);
}

TEST_F(Entry, OutputFileIsCreatedAndTheSystemLogRefusesXmlAndHelp)
{
    std::string out = dir_ + "/out.txt";
    EXPECT_EQ(0u, parse({"-o", out, "-g"}));
    EXPECT_EQ(0, access(out.c_str(), F_OK));
    EXPECT_EQ(1u, bHostInfo);
    EXPECT_EQ(0u, bSysLog);
    // Closes the output file that "-o" opened, so the next parse begins without one.
    WEXOUnInitializeLogFile();
    // A relative name is taken against the working directory.
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(0, chdir(dir_.c_str()));
        // The status is kept in a variable and checked only after the directory is restored. A
        // failing ASSERT in between would return at once and leave the later tests in the wrong
        // directory.
        uint32_t rc = parse({"-o", "typed.txt", "-g"});
        WEXOUnInitializeLogFile();
        ASSERT_EQ(0, chdir(cwd));
        EXPECT_EQ(0u, rc) << g_ParseErrMsg;
        EXPECT_EQ(0, access((dir_ + "/typed.txt").c_str(), F_OK));
    }

    EXPECT_EQ(0u, parse({"-o", "system"}));
    EXPECT_EQ(1u, bSysLog);
    // The system log's path is taken below the test's own directory, so the host's real log is not
    // written.
    EXPECT_EQ(0, access((dir_ + "/var/adm/messages").c_str(), F_OK));
    WEXOUnInitializeLogFile();

    struct Case {
        std::initializer_list<std::string> args;
        uint32_t status;
        // Holds a std::string because the last row builds its text from dir_; a plain pointer into
        // that temporary would dangle once the table is built.
        std::string text;
    };
    // The statuses tell the causes apart: 136 for options that cannot be combined, 134 for a
    // missing name and 1 for a file that cannot be opened. XML and help are refused with the
    // system log whether they stand before or after "-o".
    const Case cases[] = {
        {{"-x", "-o", "system"}, 136, "Error: Cannot generate xml output format to the system log file"},
        {{"-o", "system", "-h"}, 136, "Online help is not available with the system log as output!"},
        {{"-o", "-h", "-g"}, 136, "Error: This option must be combined with other command!"},
        {{"-o"}, 134, "Option requires additional input(s)!"},
        {{"-o", "no-such-folder/out.txt", "-g"}, 1, "Unable to open file 'no-such-folder/out.txt' for writing!"},
        {{"-o", dir_ + "/none/out.txt", "-g"}, 1, "Unable to open file '" + dir_ + "/none/out.txt' for writing!"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.status, parse(c.args)) << c.text;
        EXPECT_EQ(1u, bParseErr) << c.text;
        EXPECT_EQ(c.text, g_ParseErrMsg);
        WEXOUnInitializeLogFile();
    }
    // A later success keeps the status of an earlier failure.
    EXPECT_EQ(136u, parse({"-x", "-h", "-o", out}));
    WEXOUnInitializeLogFile();
    // The XML refusal is reported as XML.
    parse({"-x", "-o", "system"});
    // In the XML report the message is the sixth line, after the status line at index 4.
    EXPECT_EQ("    <ErrorMsg> Error: Cannot generate xml output format to the system log file </ErrorMsg>",
              lines().at(5));
}

TEST_F(Entry, ArgumentCountLimit)
{
    std::vector<std::string> args = {"-g"};
    // "-g" and op1 to op254 make exactly 255 arguments, the largest accepted count. The program
    // name is not counted, and op255 is the one too many.
    for (int i = 1; i < 255; i++)
        args.push_back("op" + std::to_string(i));
    Argv ok(args);
    EXPECT_EQ(0u, FirstPassParseArg(ok.argc(), ok.argv(), 0));
    EXPECT_EQ(255u, argumentCount);
    EXPECT_EQ(0u, bParseErr);
    CleanUpArgumentList();

    args.push_back("op255");
    Argv over(args);
    EXPECT_EQ(135u, FirstPassParseArg(over.argc(), over.argv(), 0));
    EXPECT_STREQ("Maximum number of command line options exceeded!", g_ParseErrMsg);
    EXPECT_EQ(std::vector<std::string>{"Maximum number of command line options exceeded!"}, lines());
}

TEST_F(Entry, ArgumentFileLimitsAndTokens)
{
    struct Case {
        std::string bytes;
        uint32_t status;
        const char *text; // null: accepted
    };
    // Two characters and 4092 spaces make 4094 bytes, the largest file accepted; one more space
    // gives status 15. The trailing spaces add no arguments, so "-g" still runs as if alone.
    std::string fill4094 = "-g" + std::string(4092, ' ');
    std::string tokens254, tokens255;
    // Each token takes two bytes, so 254 of them are only 508 bytes and the count limit is reached
    // long before the size limit.
    for (int i = 0; i < 254; i++)
        tokens254 += "t\n";
    tokens255 = tokens254 + "t";
    // A status from the second pass shows that the file itself was accepted. A word of 255
    // characters gets through and fails as an extra argument to "-g" with 135, while 256
    // characters are stopped with 15. 254 tokens reach the command lookup and give 137; the 255th
    // is refused, so a file may hold one argument fewer than the command line. A "-f" inside a
    // file is not followed and gives 134.
    const Case cases[] = {
        {fill4094, 0, nullptr},
        {fill4094 + " ", 15, "Maximum file size exceeded!"},
        {"-g " + std::string(255, 'a'), 135, "Unsupported command line option!"},
        {"-g " + std::string(256, 'a'), 15, "Command line options exceeded maximum length limit!"},
        {tokens254, 137, "Unsupported command line option!"},
        {tokens255, 135, "Maximum number of command line options exceeded!"},
        {"-f other.txt", 134, "Unsupported command line option!"},
    };
    for (const Case &c : cases) {
        std::string path = write("args.txt", c.bytes);
        uint32_t st = parse({"-f", path});
        EXPECT_EQ(c.status, st) << (c.text ? c.text : "accepted") << " " << c.bytes.size();
        if (c.text == nullptr) {
            EXPECT_EQ(0u, bParseErr);
            EXPECT_EQ(1u, bHostInfo);
        } else {
            EXPECT_STREQ(c.text, g_ParseErrMsg);
        }
    }

    // Tabs belong to tokens; 0xFF, CR and LF end them; the command line's
    // switches stay in force while its other arguments are replaced.
    std::string path = write("args.txt", std::string("-x\t-g\r\n-t\xff" "all"));
    EXPECT_EQ(137u, parse({"-s", "-c", "-f", path}));
    EXPECT_EQ(1u, bSilent);
    // "-c" stood on the command line and was replaced by the file's contents, so its flag stays 0,
    // while "-s" was already applied.
    EXPECT_EQ(0u, bHBAParams);
    EXPECT_EQ(0u, bXmlOutPut);
    EXPECT_EQ(1u, bParseErr); // "-x\t-g" is one unknown command word
    EXPECT_STREQ("Unsupported command line option!", g_ParseErrMsg);
    path = write("args2.txt", "-t\xff" "all");
    // The 0xFF byte separates "-t" from "all" as a space would, so this file gives the same flags
    // as typing "-t all".
    EXPECT_EQ(0u, parse({"-f", path}));
    EXPECT_EQ(1u, bHBATargetInfo);
    EXPECT_EQ(1u, bAllHBA);
    EXPECT_EQ(1u, bAllTarget);

    EXPECT_EQ(1u, parse({"-f", dir_ + "/missing.txt"}));
    EXPECT_EQ(std::vector<std::string>{"Unable to open file '" + dir_ + "/missing.txt' for reading!"}, lines());
    EXPECT_EQ(134u, parse({"-f"}));
    // Help on the switch: no file is read.
    EXPECT_EQ(0u, parse({"-f", "-h"}));
    EXPECT_EQ(1u, bHelp);
    for (const std::string &l : lines())
        EXPECT_EQ(std::string::npos, l.find("Unable to open")) << l;
    EXPECT_EQ(0u, run({"-f", "-h"}));
}

TEST_F(Entry, ArgumentFileFailuresPrintPlainTextEvenWithXml)
{
    // Two characters and 4093 spaces make 4095 bytes, one over the limit. The expected output is a
    // single line although "-x" was read first.
    std::string path = write("args.txt", "-g" + std::string(4093, ' '));
    EXPECT_EQ(15u, parse({"-x", "-f", path}));
    EXPECT_EQ(std::vector<std::string>{"Maximum file size exceeded!"}, lines());
}

TEST_F(Entry, VersionWritesTheBannerOrBuildDocumentWithoutAdapterCalls)
{
    EXPECT_EQ(0u, run({"-v"}));
    ASSERT_EQ(4u, lines().size());
    EXPECT_EQ("Lumora FCAPI", lines()[0]);
    EXPECT_EQ("Version 2.5.1 (Build 8)", lines()[1]);
    EXPECT_EQ(0u, run({"-x", "-v"}));
    EXPECT_EQ("    <VersionInfo>", lines().at(4));
    EXPECT_EQ("</Zastrel>", lines().back());
    EXPECT_TRUE(parses(lines()));
    // An empty trace shows that neither form of the version command called an adapter.
    EXPECT_EQ("", trace());
}

TEST_F(Entry, ParseErrorReturnsItsStatusAndNoCommandIsDisabled)
{
    // Once a parse error is reported, run hands back the parser's status unchanged: 137 for an
    // unknown command, 135 for surplus arguments.
    EXPECT_EQ(137u, run({"-nosuch"}));
    EXPECT_EQ(std::vector<std::string>{"Unsupported command line option!"}, lines());
    EXPECT_EQ(135u, run({"-c", "1", "2"}));
    EXPECT_EQ(137u, run({"-x", "-nosuch"}));
    EXPECT_EQ("    <Status> 1 </Status>", lines().at(4));
    EXPECT_TRUE(parses(lines()));

    // No arguments at all and the word "int" without a dash both select the menu. That counts as
    // disabled, not as an error, so run returns 0.
    for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"int"}}) {
        EXPECT_EQ(0u, run(args));
        EXPECT_EQ(1u, bMenu);
        EXPECT_EQ(std::vector<std::string>{"Option is currently disabled!"}, lines());
    }
    EXPECT_EQ("", trace());
}

TEST_F(Entry, AcceptedCommandStartsTheDevices)
{
    // The start-up loads the SNIA library, which reads the /etc/hba.conf of
    // the test's own host.
    use(fixture("core-adapters-sim.json"));
    EXPECT_EQ(0u, run({"-g"}));
    EXPECT_EQ(1u, bHostInfo);
    // A nonempty trace is the counterpart of the version test: an accepted command does reach the
    // adapter calls.
    EXPECT_NE("", trace());
    // The run closes what it opened: no device stays, the access library
    // is unloaded and its event thread gone.
    EXPECT_EQ(0u, GetMyDeviceList()->DeviceCount);
    EXPECT_EQ(nullptr, GetDeviceList()->DeviceHead);
    EXPECT_EQ(0u, load_library_done);
    EXPECT_EQ(0u, xovfcapi_ev_thread_id);
    // A second run in the same process starts from the defaults and
    // leaves nothing of the first allocated.
    EXPECT_EQ(0u, run({"-i", "0", "pci"}));
    // "-g" set this flag in the first run, so 0 shows that the second run reset the options before
    // parsing.
    EXPECT_EQ(0u, bHostInfo);
    EXPECT_EQ(112, g_CmdOperation);
    EXPECT_EQ(0, deviceNumber);
    FreeMyDeviceList(1);
}

// Standard output is the command's: the library's log lines go where the
// trace level sends them, and the normal path frees no null pointer.
TEST_F(Entry, CommandOutputHoldsOnlyTheCommandsText)
{
    use(fixture("core-adapters-sim.json"));
    // The folder is created before the log file is initialized, because opening a file does not
    // create its parent directories.
    std::filesystem::create_directories(dir_ + "/var/tmp");
    InitializeLogMessageFile();
    std::string log = dir_ + "/var/tmp/zelta.log";
    const struct {
        int32_t level;
        bool console, file, info;
    } cases[] = {
        {8, false, true, false},      // the level before any initialize: the log, Debug lines only
        {8 | 1, false, true, true},   // with Info lines
        {1 | 2 | 4, true, false, false}, // no bit 8: the console
    };
    for (const auto &c : cases) {
        gTraceLevel = c.level;
        // Opening with trunc empties the log, so each level is judged only by its own run.
        std::ofstream(log, std::ios::trunc).close();
        // Text still waiting in the stdio buffer would otherwise be written after the redirection
        // and counted as the command's output.
        fflush(stdout);
        testing::internal::CaptureStdout();
        EXPECT_EQ(0u, run({"-g"}));
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        std::string file = read_file(log);
        EXPECT_EQ(c.console, out.find("Debug: OSSInitialize: Cmd line option: -g\n") != std::string::npos)
            << c.level << "\n" << out;
        if (!c.console) {
            // Standard output must be completely empty here, not merely free of the Debug line.
            EXPECT_EQ("", out) << c.level;
        }
        EXPECT_EQ(std::string::npos, out.find("CoreFree: Attempted to free NULL pointer")) << c.level;
        EXPECT_EQ(c.file, file.find("Debug: OSSInitialize: Cmd line option: -g\n") != std::string::npos)
            << c.level << "\n" << file;
        // The added newline lets a single search find "Info: " at the start of any line, including
        // the first, without matching it in the middle of one.
        EXPECT_EQ(c.info, ("\n" + file).find("\nInfo: ") != std::string::npos) << c.level << "\n" << file;
        EXPECT_EQ(std::string::npos, file.find("CoreFree: Attempted to free NULL pointer")) << c.level;
    }
    // The level and both file names are global, so they are reset here to keep later tests from
    // logging into this test's directory.
    gTraceLevel = 8;
    messagesfile[0] = '\0';
    oldmessagesfile[0] = '\0';
}

TEST_F(Entry, DebugTraceAndQuietModeComeFromThePreferences)
{
    prefs("node.app.core.messages.disable=1\nnode.app.messages.trace.enable=1\nnode.app.messages.trace.file=t.log\n");
    // Debug messages start switched off, so the 1 read after the run can only come from the
    // preferences.
    SetCoreEnableDebugMessage(0);
    EXPECT_EQ(0u, run({"-v"}));
    EXPECT_EQ(1u, CoreGetQuietMode());
    EXPECT_EQ(1u, GetCoreEnableDebugMessage());
    SetCoreEnableDebugMessage(0);
}

TEST_F(Entry, NumbersKeepTheirCFormUnderAnyLocale)
{
    // The environment's locale is taken for everything but numbers.
    setenv("LC_ALL", "C.utf8", 1);
    run({"-v"});
    EXPECT_STREQ("C", setlocale(LC_NUMERIC, nullptr));
    EXPECT_STREQ("C.utf8", setlocale(LC_CTYPE, nullptr));
    // Under a locale with a decimal comma, strtof would stop at the dot and return 1.
    EXPECT_FLOAT_EQ(1.5f, strtof("1.5", nullptr));
    unsetenv("LC_ALL");
    // The locale belongs to the whole process, so both the variable and the active locale are put
    // back for the tests that follow.
    setlocale(LC_ALL, "C");
}

} // namespace
