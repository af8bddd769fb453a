// The core log line, the console line, the hex dump, the time stamp and
// the allocator.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "test_util.h"

TEST(CoreLog, TypeWordsAndStreams)
{
    struct Case {
        int32_t type;
        const char *out;
        const char *err;
    } cases[] = {
        {3, "", "Error: x=5\n"},
        {100, "Debug: x=5\n", ""},
        {1, "Info: x=5\n", ""},
        {2, "Warning: x=5\n", ""},
        {7, "Unknown: x=5\n", ""},
        {0, "Unknown: x=5\n", ""},
    };
    for (const Case &c : cases) {
        Captured got = capture([&] { EXPECT_EQ(0u, CoreLogMessage(c.type, "x=%d", 5)); });
        EXPECT_EQ(c.out, got.out) << "type " << c.type;
        EXPECT_EQ(c.err, got.err) << "type " << c.type;
    }
}

// Standard output into a pipe (a journal, `| tee`) is block-buffered: a
// child writes trace lines there and then waits, neither ending nor
// flushing, and the lines are read from the pipe meanwhile.
TEST(CoreLog, EachLineIsOutWhenItIsWrittenIntoAPipe)
{
    int out[2], written[2];
    ASSERT_EQ(0, pipe(out));
    ASSERT_EQ(0, pipe(written));
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        static char buffer[1 << 16];
        setvbuf(stdout, buffer, _IOFBF, sizeof buffer); // as a pipe has it
        CoreLogMessage(CORE_MSG_DEBUG, "first line");
        CoreLogMessage(CORE_MSG_INFO, "second line");
        const char done = 1;
        if (write(written[1], &done, 1) != 1)
            _exit(1);
        pause(); // ended by the test, its buffer never flushed
        _exit(0);
    }
    close(out[1]);
    close(written[1]);
    char done;
    EXPECT_EQ(1, read(written[0], &done, 1));
    std::string got;
    const std::string want = "Debug: first line\nInfo: second line\n";
    while (got.size() < want.size()) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 2000) != 1)
            break;
        char chunk[256];
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        got.append(chunk, (size_t)n);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(out[0]);
    close(written[0]);
    EXPECT_EQ(want, got);
}

TEST(CoreLog, TextEndingInNewlineGivesEmptyLine)
{
    Captured got = capture([] { CoreLogMessage(100, "a\n"); });
    EXPECT_EQ("Debug: a\n\n", got.out);
}

TEST(CoreLog, LongTextCutAt511)
{
    std::string big(600, 'q');
    Captured got = capture([&] { CoreLogMessage(1, "%s", big.c_str()); });
    EXPECT_EQ("Info: " + std::string(511, 'q') + "\n", got.out);
}

TEST(CoreLog, QuietCopyIsTakenOnlyAtOSInitialize)
{
    // Quiet mode set before start-up silences the log line, even errors.
    CoreSetQuietMode(1);
    char tool[] = "tool", z[] = "-z";
    char *argv[] = {tool, z};
    capture([&] { OSSInitialize(2, argv); });
    Captured got = capture([] { CoreLogMessage(3, "hidden"); });
    EXPECT_EQ("", got.err);
    // Leaving quiet mode changes nothing until the next start-up.
    CoreSetQuietMode(0);
    got = capture([] { CoreLogMessage(3, "still hidden"); });
    EXPECT_EQ("", got.err);
    capture([&] { OSSInitialize(2, argv); });
    got = capture([] { CoreLogMessage(3, "shown"); });
    EXPECT_EQ("Error: shown\n", got.err);
    EXPECT_EQ(0u, OSSDeleteCriticalSection());
}

TEST(CorePrint, WritesTextAsItIsAndObeysQuietAtOnce)
{
    Captured got = capture([] { CorePrint(3, "boom %d", 1); });
    EXPECT_EQ("boom 1", got.err);
    EXPECT_EQ("", got.out);
    got = capture([] { CorePrint(0, "plain"); });
    EXPECT_EQ("plain", got.out);
    CoreSetQuietMode(1);
    got = capture([] { CorePrint(3, "boom"); });
    EXPECT_EQ("", got.err);
    CoreSetQuietMode(0);
}

static const char kDumpHeader[] = "        \n          00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n";

TEST(CoreHexDump, ShortLine)
{
    const uint8_t bytes[] = {0x41, 0x00, 0x7F};
    Captured got = capture([&] { CoreHexDump(bytes, 3); });
    std::string want = kDumpHeader;
    want += "00000000  41 00 7f " + std::string(14, ' ') + "A.\x7f\n";
    want += "000010  \n";
    EXPECT_EQ(want, got.out);
}

TEST(CoreHexDump, FullLineAndEmpty)
{
    uint8_t bytes[17];
    for (int i = 0; i < 17; i++)
        bytes[i] = (uint8_t)('a' + i);
    Captured got = capture([&] { CoreHexDump(bytes, 17); });
    std::string want = kDumpHeader;
    want += "00000000  61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70  abcdefghijklmnop\n";
    want += "00000010  71 " + std::string(16, ' ') + "q\n";
    want += "000020  \n";
    EXPECT_EQ(want, got.out);

    got = capture([] { CoreHexDump(nullptr, 0); });
    EXPECT_EQ(std::string(kDumpHeader) + "000000  \n", got.out);
}

TEST(CoreTimestamp, Forms)
{
    struct Case {
        uint32_t form;
        const char *pattern;
    } cases[] = {
        {0, R"(\d\d/\d\d/\d{4})"},
        {1, R"(\d\d:\d\d:\d\d)"},
        {2, R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"},
        {3, R"(\d{14})"},
        {5, R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"},
        {256, R"(\d\d/\d\d/\d{4})"}, // only the low 8 bits count
        {259, R"(\d{14})"},
    };
    for (const Case &c : cases) {
        std::string got = CoreGetTimestamp(c.form);
        EXPECT_TRUE(std::regex_match(got, std::regex(c.pattern))) << c.form << ": " << got;
    }
    EXPECT_EQ(CoreGetTimestamp(1), CoreGetTimestamp(7)); // one shared text
}

TEST(CoreAlloc, ZeroSizeAndNullFree)
{
    Captured got = capture([] {
        EXPECT_EQ(nullptr, CoreMalloc(0));
        EXPECT_EQ(nullptr, CoreZMalloc(0));
        CoreFree(nullptr);
    });
    EXPECT_EQ("Warning: CoreMalloc: Attempted to allocate ZERO bytes - returning NULL...\n"
              "Warning: CoreMalloc: Attempted to allocate ZERO bytes - returning NULL...\n"
              "Warning: CoreFree: Attempted to free NULL pointer...\n",
              got.out);
}

TEST(CoreAlloc, ZMallocZeroFills)
{
    unsigned char *p = static_cast<unsigned char *>(CoreZMalloc(4096));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 4096; i++)
        ASSERT_EQ(0, p[i]);
    CoreFree(p);
}
