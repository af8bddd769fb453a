// The library log: naming and restart of the file by the trace level, the
// gating of levelled lines, the line format and the refusal of links.
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <thread>

#include "../../src/cli/cli.h"
#include "../../src/cli/cli_parse.h"
#include "../../src/core/read_scope.h"
#include "zelta_test_util.h"

namespace {

// Writes lines through the library's log calls into a scratch root and reads the files back. A
// trace level with bit 1 names and restarts the log, moving the old file to the previous one;
// other bits decide which kinds of line are let in. The fixture saves the process-wide switches
// that the level changes and restores them afterwards. The later tests go under the line format:
// size bound, concurrent writers, links, and files swapped beneath an open log.
class LogTest : public ::testing::Test {
  protected:
    // The trace level drives process-wide console switches: each test
    // leaves them as it found them.
    void SetUp() override
    {
        quiet_ = CoreGetQuietMode();
        display_ = GetDisplayMode();
        debug_ = GetCoreEnableDebugMessage();
        level_ = gTraceLevel;
    }
    void TearDown() override
    {
        CoreSetQuietMode(quiet_);
        SetDisplayMode(display_);
        SetCoreEnableDebugMessage(debug_);
        // The level is written back directly: applying it would ignore a 0, and with bit 1 set
        // would restart the log.
        gTraceLevel = level_;
    }

    uint32_t quiet_ = 0, display_ = 0, debug_ = 0;
    int32_t level_ = 0;
    // Members are built in the order of declaration, so root has to stand before the two paths
    // made from it.
    ScratchRoot root;
    std::string log = root.file("/var/tmp/zelta.log");
    std::string prev = root.file("/var/tmp/zelta_prev.log");
};

const char kStamp[] = R"(\d\d:\d\d:\d\d\.\d{3})";

TEST_F(LogTest, NoFileUntilALevelWithBitOne)
{
    // None of these levels has bit 1. No log may appear and its name must stay empty, for debug
    // and profiler lines too, which have no level bit of their own here.
    for (int32_t level : {0, 2, 4, 8, 0x10}) {
        zelta_ApplyTraceLevel(level);
        LogDebug(__FILE__, __LINE__, "debug");
        LogError(__FILE__, __LINE__, "error");
        ProfilerEnterFunction("f");
        ProfilerExitFunction("f");
        EXPECT_FALSE(exists(log)) << level;
        EXPECT_EQ('\0', messagesfile[0]) << level;
    }
}

TEST_F(LogTest, TraceBitsGateInfoWarningAndError)
{
    struct Case {
        int32_t level;
        bool info, warning, error;
    } cases[] = {
        {1, true, false, false},  {3, true, true, false},   {5, true, false, true},
        {7, true, true, true},    {0x102, false, true, false}, // only the low byte counts
        {0x104, false, false, true}, {0x100, false, false, false},
    };
    zelta_ApplyTraceLevel(1);
    for (const Case &c : cases) {
        // The checks look for a word anywhere in the file, so each row needs a log started anew;
        // an "Info: " left from the row before would fail a row that expects none.
        OpenCoreMessagesFile();
        // Set directly, so that the row changes the gate and nothing else. Just the low byte is
        // tested: 0x102 leaves 2, so warnings pass, and 0x100 leaves 0, so none of the three do.
        gTraceLevel = c.level;
        LogInfo("u.cpp", 1, "i");
        LogWarning("u.cpp", 2, "w");
        LogError("u.cpp", 3, "e");
        // Debug lines do not depend on the bits in these rows; they are written whenever the file
        // is open.
        LogDebug("u.cpp", 4, "d");
        std::string text = read_file(log);
        EXPECT_EQ(c.info, text.find("Info: ") != std::string::npos) << c.level;
        EXPECT_EQ(c.warning, text.find("Warning: ") != std::string::npos) << c.level;
        EXPECT_EQ(c.error, text.find("Error: ") != std::string::npos) << c.level;
        EXPECT_NE(std::string::npos, text.find("Debug: ")) << c.level;
    }
}

TEST_F(LogTest, LevelledLinesCarryTimeUnitAndLine)
{
    zelta_ApplyTraceLevel(7);
    // The directory is dropped from the unit and the line number is padded to four digits: 42
    // becomes 0042, while 123456 keeps all six.
    LogInfo("/src/zelta/unit.cpp", 42, "v=%d %s", 7, "x");
    LogError("unit.cpp", 123456, "big line");
    // Without a unit the line number is left out as well.
    LogDebug(nullptr, 9, "no unit %u", 3u);
    // The "%d" comes in as an argument and must appear unchanged, so the finished text may not be
    // formatted a second time.
    LogDebug("a/b.cpp", 5, "%s", "100%d literal");
    std::vector<std::string> got = lines_of(read_file(log));
    ASSERT_EQ(4u, got.size());
    EXPECT_TRUE(std::regex_match(got[0], std::regex(std::string("Info: ") + kStamp + R"(:unit\.cpp\(0042\):v=7 x)")))
        << got[0];
    EXPECT_TRUE(std::regex_match(got[1], std::regex(std::string("Error: ") + kStamp + R"(:unit\.cpp\(123456\):big line)")))
        << got[1];
    EXPECT_TRUE(std::regex_match(got[2], std::regex(std::string("Debug: ") + kStamp + ":no unit 3")));
    EXPECT_TRUE(std::regex_match(got[3], std::regex(std::string("Debug: ") + kStamp + R"(:b\.cpp\(0005\):100%d literal)")))
        << got[3];
}

TEST_F(LogTest, LongTextsAreCutTo511Characters)
{
    zelta_ApplyTraceLevel(1);
    // 600 characters are over the limit for both calls. The word "Debug: " lies outside the 511,
    // but time, unit and line lie inside: ":u.cpp(0001):" is 13 characters and the stamp 12, so
    // the second line has room for 486 letters.
    std::string big(600, 'q');
    LogMessage(ZLOG_DEBUG, "%s", big.c_str());
    LogDebug("u.cpp", 1, "%s", big.c_str());
    std::vector<std::string> got = lines_of(read_file(log));
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("Debug: " + std::string(511, 'q'), got[0]);
    EXPECT_EQ(strlen("Debug: ") + 511, got[1].size());
}

TEST_F(LogTest, BitOneMovesTheFileToThePreviousOne)
{
    zelta_ApplyTraceLevel(1);
    LogDebug("u.cpp", 1, "first");
    // The same level again is still a restart; bit 1 counts, not a change of level.
    zelta_ApplyTraceLevel(1);
    EXPECT_EQ("", read_file(log));
    EXPECT_NE(std::string::npos, read_file(prev).find("first"));
    LogDebug("u.cpp", 1, "second");
    zelta_ApplyTraceLevel(31);
    // Just one older file is kept: the second restart replaces "first" with "second".
    EXPECT_EQ(std::string::npos, read_file(prev).find("first"));
    EXPECT_NE(std::string::npos, read_file(prev).find("second"));
    EXPECT_EQ("", read_file(log));
}

TEST_F(LogTest, PastEightMiBTheFileMovesToThePreviousOne)
{
    const off_t bound = 8 * 1024 * 1024;
    zelta_ApplyTraceLevel(1);
    // Gives the previous file a known content, so that it shows exactly when a move takes place.
    write_file(prev, "older run\n");
    LogDebug("u.cpp", 1, "first");
    const off_t first = (off_t)read_file(log).size();

    // Up to the bound the file stays where it is.
    ASSERT_EQ(0, truncate(log.c_str(), bound - 20));
    OSSLogMessage2(ZLOG_PROFILE, "fits");
    // "Profile: fits" and its newline are 14 bytes, so the file ends 6 bytes below the bound, and
    // whatever line comes next must pass it.
    EXPECT_EQ(bound - 20 + (off_t)strlen("Profile: fits\n"), (off_t)read_file(log).size());
    EXPECT_EQ("older run\n", read_file(prev));

    // The line that passes it is the last of the moved file.
    ProfilerEnterFunction("passes the bound");
    EXPECT_FALSE(exists(log));
    std::string moved = read_file(prev);
    // The passing line is written whole before the move, so the moved file is larger than the
    // bound and no line is split between the files.
    EXPECT_GT((off_t)moved.size(), bound);
    EXPECT_EQ(0u, moved.rfind("Debug: ", 0)) << "the moved file starts with the first line";
    EXPECT_EQ(first, (off_t)moved.find('\n') + 1);
    EXPECT_NE(std::string::npos, moved.find("Profile: PROFILER ENTER FUNCTION passes the bound\n"));

    // The newest lines start the file anew.
    ProfilerExitFunction("passes the bound");
    LogDebug("u.cpp", 2, "newest");
    std::vector<std::string> got = lines_of(read_file(log));
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(0u, got[0].rfind("Profile: PROFILER EXIT FUNCTION passes the bound ", 0));
    EXPECT_NE(std::string::npos, got[1].find(":newest"));
    // An unchanged size shows that the later lines went to the new file alone.
    EXPECT_EQ(moved.size(), read_file(prev).size());
}

TEST_F(LogTest, LinesOfConcurrentWritersNeverInterleave)
{
    // Processes and their threads append long lines of every kind at once;
    // a line written in pieces would be torn by the others' lines.
    zelta_ApplyTraceLevel(31);
    // 3 processes with 3 threads and 150 lines each give 1350 lines, 50 of each kind per thread.
    const int kProcesses = 3, kThreads = 3, kLines = 150;
    auto write_lines = [&](int writer) {
        // The writers are numbered 0 to 8 and so get the letters a to i; a line made of two
        // writers' pieces shows two letters.
        std::string body(400, (char)('a' + writer));
        for (int i = 0; i < kLines; i++) {
            switch (i % 3) {
            case 0: LogDebug("w.cpp", writer, "%s", body.c_str()); break;
            case 1: WEXOLogMessage(CORE_MSG_DEBUG, "%.200s", body.c_str()); break;
            // The body itself is the format here, which works because it holds letters only and no
            // percent sign.
            default: OSSLogMessage2(ZLOG_PROFILE, body.c_str()); break;
            }
        }
    };
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; p++) {
        // The children are forked before any writer thread is started, so each one creates its own
        // threads from a single-threaded state.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; t++)
                threads.emplace_back(write_lines, p * kThreads + t);
            for (auto &t : threads)
                t.join();
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    // One writer's letter, as many times as its kind of line carries it.
    auto whole = [](const std::string &line) {
        static const std::regex head(std::string("Debug: ") + kStamp + R"(:w\.cpp\(\d{4}\):)");
        std::smatch m;
        std::string rest;
        size_t want = 400;
        // The stamped form has to be tried first: core lines also begin with "Debug: " but carry
        // no stamp and just 200 letters, so the plain prefix would match both kinds.
        if (std::regex_search(line, m, head, std::regex_constants::match_continuous))
            rest = m.suffix();
        else if (line.rfind("Profile: ", 0) == 0)
            rest = line.substr(strlen("Profile: "));
        else if (line.rfind("Debug: ", 0) == 0)
            rest = line.substr(strlen("Debug: ")), want = 200;
        // The length is compared first, which keeps rest[0] from being read on an empty text.
        return rest.size() == want && rest.find_first_not_of(rest[0]) == std::string::npos;
    };
    std::vector<std::string> got = lines_of(read_file(log));
    // The line count catches lost lines, which the check of each single line could not see.
    EXPECT_EQ((size_t)(kProcesses * kThreads * kLines), got.size());
    for (const std::string &line : got)
        ASSERT_TRUE(whole(line)) << line;
}

TEST_F(LogTest, NoRestartInsideARefreshOrWithoutBitOne)
{
    zelta_ApplyTraceLevel(1);
    LogDebug("u.cpp", 1, "kept");
    // Level 6 has no bit 1 and so leaves the file in place.
    zelta_ApplyTraceLevel(6);
    // While this flag is set, even a level with bit 1 must not restart the log. It is global and
    // has to be cleared again, or restarts would stay off for later tests.
    guInRefreshData = 1;
    zelta_ApplyTraceLevel(1);
    guInRefreshData = 0;
    EXPECT_NE(std::string::npos, read_file(log).find("kept"));
    EXPECT_FALSE(exists(prev));
}

TEST_F(LogTest, LevelZeroQuietsTheCoreAndKeepsTheLevel)
{
    zelta_ApplyTraceLevel(31);
    EXPECT_EQ(1u, GetCoreEnableDebugMessage());
    WEXOLogMessage(CORE_MSG_INFO, "core says %d", 5);
    EXPECT_NE(std::string::npos, read_file(log).find("Info: core says 5\n"));

    zelta_ApplyTraceLevel(0);
    // Level 0 does not replace the stored 31; it switches the core's debug and console output off.
    // That is why the core line below is missing although the stored level would let it in.
    EXPECT_EQ(31, gTraceLevel);
    EXPECT_EQ(0u, GetCoreEnableDebugMessage());
    EXPECT_EQ(1u, CoreGetQuietMode());
    WEXOLogMessage(CORE_MSG_INFO, "silent");
    EXPECT_EQ(std::string::npos, read_file(log).find("silent"));
}

TEST_F(LogTest, LinksAtTheLogNamesAreNotFollowed)
{
    std::string victim = root.file("/victim");
    write_file(victim, "keep");
    // The link stands at the log's name before anything opens it. Each way of opening or writing
    // the log is then tried in turn, and the target's text must come through unchanged.
    ASSERT_EQ(0, symlink(victim.c_str(), log.c_str()));
    InitializeLogMessageFile();
    OpenCoreMessagesFile();
    OSSLogMessage2(ZLOG_ERROR, "planted");
    SetLogFileName(messagesfile);
    EXPECT_EQ(1u, WEXOInitializeLogFile("a+"));
    EXPECT_EQ("keep", read_file(victim));
}

// The descriptors of this process open on a file of that name.
size_t open_on(const std::string &path)
{
    size_t n = 0;
    // Descriptors 0 to 1023 are looked up in /proc; a closed number makes readlink fail and is
    // passed over.
    for (int fd = 0; fd < 1024; fd++) {
        char target[4096];
        ssize_t len = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        // readlink adds no closing zero, so its length is used. Matching the beginning of the name
        // lets a folder stand for all files in it, and still finds a removed file, whose name
        // /proc shows with an added " (deleted)".
        if (len > 0 && std::string(target, (size_t)len).rfind(path, 0) == 0)
            n++;
    }
    return n;
}

// Each line lands in the file that is at the log's name when it is
// written, whatever was done to the file since the line before: so too
// inside a read scope, where a thread keeps the file open between lines
// and closes it when the scope ends.
TEST_F(LogTest, EachLineGoesToTheFileAtTheNameWhenItIsWritten)
{
    zelta_ApplyTraceLevel(1);
    const std::string moved = root.file("/var/tmp/moved.log");
    const std::string other = root.file("/var/tmp/other.log");
    const std::string victim = root.file("/victim");
    for (bool scoped : {false, true}) {
        SCOPED_TRACE(scoped ? "inside a read scope" : "outside a read scope");
        // The second pass must not find files left by the first; names that do not exist are
        // simply passed over.
        unlink(log.c_str());
        unlink(moved.c_str());
        unlink(victim.c_str());
        {
            // The pointer makes the scope optional, and the inner braces end it before the last
            // check counts open files.
            std::unique_ptr<CoreReadScope> scope(scoped ? new CoreReadScope : nullptr);
            OSSLogMessage2(ZLOG_PROFILE, "one");
            EXPECT_EQ(scoped ? 1u : 0u, open_on(log)) << "the scope keeps the file it writes open";
            // An open descriptor follows a renamed file. If the kept one were used blindly, "two"
            // would land in the moved file.
            ASSERT_EQ(0, rename(log.c_str(), moved.c_str()));
            OSSLogMessage2(ZLOG_PROFILE, "two");
            EXPECT_EQ("Profile: one\n", read_file(moved));
            EXPECT_EQ("Profile: two\n", read_file(log));

            // After an unlink, a kept descriptor would still accept the line, but into a file that
            // no longer has a name.
            ASSERT_EQ(0, unlink(log.c_str()));
            OSSLogMessage2(ZLOG_PROFILE, "three");
            EXPECT_EQ("Profile: three\n", read_file(log));

            write_file(other, "other\n");
            // Here the name exists but leads to a different file, so finding the name is not
            // enough; the line must be appended behind the text already there.
            ASSERT_EQ(0, rename(other.c_str(), log.c_str()));
            OSSLogMessage2(ZLOG_PROFILE, "four");
            EXPECT_EQ("other\nProfile: four\n", read_file(log));

            // Emptied in place, the file takes the next line at its start.
            ASSERT_EQ(0, truncate(log.c_str(), 0));
            OSSLogMessage2(ZLOG_PROFILE, "five");
            EXPECT_EQ("Profile: five\n", read_file(log));

            // A link put in its place is not written through, and the file
            // the thread wrote before gets nothing either.
            write_file(victim, "keep");
            ASSERT_EQ(0, rename(log.c_str(), moved.c_str()));
            ASSERT_EQ(0, symlink(victim.c_str(), log.c_str()));
            // This line goes nowhere: neither the link's target nor the moved file may receive it.
            // Logging must recover once the link is gone, as "seven" shows.
            OSSLogMessage2(ZLOG_PROFILE, "six");
            EXPECT_EQ("keep", read_file(victim));
            EXPECT_EQ("Profile: five\n", read_file(moved));
            ASSERT_EQ(0, unlink(log.c_str()));
            OSSLogMessage2(ZLOG_PROFILE, "seven");
            EXPECT_EQ("Profile: seven\n", read_file(log));
        }
        // Once the line is written (outside) or the scope has ended, nothing
        // holds the file or its folder: removing them frees them.
        EXPECT_EQ(0u, open_on(root.file("/var/tmp")));
    }
}

TEST_F(LogTest, RenameOfAMissingFileSucceeds)
{
    // A missing source counts as success, because on a first run there is no log to move. The
    // second call replaces an existing target.
    EXPECT_EQ(0, RenameLogFile(log.c_str(), prev.c_str()));
    write_file(prev, "old");
    write_file(log, "new");
    EXPECT_EQ(0, RenameLogFile(log.c_str(), prev.c_str()));
    EXPECT_EQ("new", read_file(prev));
    EXPECT_FALSE(exists(log));
}

TEST(LogWords, MessageTypesAndTimeStamp)
{
    EXPECT_STREQ("Info", TranslateMessageTypeToString(1));
    EXPECT_STREQ("Profile", TranslateMessageTypeToString(200));
    EXPECT_STREQ("Unknown", TranslateMessageTypeToString(0));
    // The low 32 bits are 100 and one higher bit is set; the lookup has to go by the full 64-bit
    // value.
    EXPECT_STREQ("Unknown", TranslateMessageTypeToString(0x100000064LL));

    // The stamp has 12 characters and a closing zero. A size of 12 is too small and gives an empty
    // text rather than a cut one, while a null buffer or a size of 0 gives null.
    char buf[13];
    EXPECT_EQ(nullptr, zeltaGetTimeStamp(nullptr, 13));
    EXPECT_EQ(nullptr, zeltaGetTimeStamp(buf, 0));
    EXPECT_STREQ("", zeltaGetTimeStamp(buf, 12));
    EXPECT_TRUE(std::regex_match(zeltaGetTimeStamp(buf, sizeof(buf)), std::regex(kStamp))) << buf;
}

} // namespace
