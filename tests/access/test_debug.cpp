// Debug output: mask gating, the number form, the line buffer, the log
// file and the dump tables.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "xov_internal.h"

extern "C" {
// The library's own variable for the log file path. The fixture empties it before and after each
// test, so a path under an earlier scratch root is not carried over.
extern char xovlog_path[512];
// Expected to be null between calls: the tests look at it after output to see that the log file
// was not left open.
extern FILE *xovdbg_fp;
}

namespace {

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison or a missing stamp and not as an error here.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Uses lstat so that a symbolic link counts as present even when its target does not exist.
bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A scratch root with var/tmp for the log file, the debug semaphore absent,
// and standard error captured.
class DebugTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/xovdbg.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ASSERT_EQ(mkdir((root_ + "/var").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root_ + "/var/tmp").c_str(), 0777), 0);
        log_ = root_ + "/var/tmp/libxovnlx.log";
        // The value is copied into old_root_ before setenv, because the pointer from getenv may
        // become invalid when the variable changes. had_root_ keeps an unset variable apart from
        // an empty one, so that TearDown can restore either state.
        const char *old = getenv("FCM_ROOT");
        had_root_ = old != nullptr;
        if (had_root_)
            old_root_ = old;
        setenv("FCM_ROOT", root_.c_str(), 1);
        saved_mask_ = xov_debug;
        saved_sem_ = api_dbg_sem_id;
        // With -1 there is no semaphore to take, so the tests neither depend on nor disturb one
        // that exists on the host.
        api_dbg_sem_id = -1;
        xovlog_path[0] = '\0';
        // GoogleTest allows one capture of standard error at a time. capturing_ records that one
        // is open, so that TearDown ends it just when the test body has not done so.
        testing::internal::CaptureStderr();
        capturing_ = true;
    }

    // Also runs when SetUp stopped at a failed assertion, which is why the saved values have
    // defaults. The capture is ended first, so that later messages reach the real standard error
    // and the next test can start its own.
    void TearDown() override
    {
        if (capturing_)
            testing::internal::GetCapturedStderr();
        xov_debug = saved_mask_;
        api_dbg_sem_id = saved_sem_;
        xovlog_path[0] = '\0';
        if (had_root_)
            setenv("FCM_ROOT", old_root_.c_str(), 1);
        else
            unsetenv("FCM_ROOT");
        std::string cmd = "rm -rf '" + root_ + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << root_;
    }

    // Ends the capture as well as returning its text, so it works once per capture. A test that
    // wants more output must call CaptureStderr and set capturing_ again, as the line buffer test
    // does.
    std::string err()
    {
        capturing_ = false;
        return testing::internal::GetCapturedStderr();
    }

    std::string root_;
    std::string log_;
    std::string old_root_;
    bool had_root_ = false;
    bool capturing_ = false;
    uint32_t saved_mask_ = 0;
    int32_t saved_sem_ = -1;
};

// Takes one "%b %d %T: " stamp off the front of s; false when s has none.
bool take_stamp(std::string &s)
{
    // A pattern and not a sample: 'A' stands for a capital letter, 'a' for a small one, '0' for a
    // digit, and other characters for themselves. "Mar 07 12:30:05: " matches. The stamp is 17
    // characters long; sizeof also counts the closing null, hence the subtraction.
    static const char form[] = "Aaa 00 00:00:00: ";
    const size_t n = sizeof(form) - 1;
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; i++) {
        char f = form[i], c = s[i];
        bool ok = (f == 'A')   ? (c >= 'A' && c <= 'Z')
                  : (f == 'a') ? (c >= 'a' && c <= 'z')
                  : (f == '0') ? (c >= '0' && c <= '9')
                               : c == f;
        if (!ok)
            return false;
    }
    // Reached only after all 17 characters match, so a string without a stamp comes back unchanged
    // and can be shown in the failure message.
    s.erase(0, n);
    return true;
}

TEST_F(DebugTest, MaskZeroWritesNothing)
{
    xov_debug = 0;
    uint8_t data[4] = {1, 2, 3, 4};
    xovfcapi_dbg_print("fn", ": entered.", 5, 16, 1);
    xovfcapi_dbg_dump("title", data, 8, 4);
    xovfcapi_dbg_putc('\n');
    // Even a trace call that carries all bits is silent when the mask is 0, since the two have no
    // bit in common.
    xov_trace(0xffffffffu, "fn", ": entered.");
    xov_trace_h_num(0xffffffffu, "fn", 1, "): exiting. status=", 0, 16);
    EXPECT_EQ(err(), "");
    EXPECT_FALSE(exists(log_));
}

TEST_F(DebugTest, NumberForm)
{
    struct Case {
        uint64_t value;
        uint32_t base;
        const char *text;
    };
    // In base 16 the suffix h appears from 10 upwards, and a single digit 0 to 9 goes without it,
    // being the same in both bases. Base 10 has no suffix. The largest 64-bit value checks that
    // the digit buffer is long enough in both.
    const Case cases[] = {
        {0, 16, "0"},
        {9, 16, "9"},
        {10, 16, "Ah"},
        {0x10, 16, "10h"},
        {255, 16, "FFh"},
        {0x20000066, 16, "20000066h"},
        {UINT64_MAX, 16, "FFFFFFFFFFFFFFFFh"},
        {0, 10, "0"},
        {10, 10, "10"},
        {195887123, 10, "195887123"},
        {UINT64_MAX, 10, "18446744073709551615"},
    };
    xov_debug = XOV_DBG_TRACE;
    std::string want;
    for (const Case &c : cases) {
        // A null function name adds no text before the title, and the last argument, 1, ends the
        // line.
        xovfcapi_dbg_print(nullptr, "=", c.value, c.base, 1);
        want += std::string("=") + c.text + "\n";
    }
    EXPECT_EQ(err(), want);
}

TEST_F(DebugTest, TraceLineShapesFollowTheirBit)
{
    xov_debug = XOV_DBG_TRACE;
    xov_trace(XOV_DBG_TRACE, "xovfcapi_load_lib", ": entered.");
    // The mask holds just the trace bit, so this line and the XOV_DBG_VPORT one further down must
    // be missing from the output: six calls, four lines.
    xov_trace(XOV_DBG_ERR, "xovfcapi_load_lib", ": not written.");
    xov_trace_num(XOV_DBG_TRACE, "xovfcapi_load_lib", ": got api_flash_sem_id=", 42, 10);
    // The handle forms put "(" and the number between the name and the text, which is why the text
    // itself begins with the closing bracket.
    xov_trace_h(XOV_DBG_TRACE, "SDOpenDevice", 3, "): entered.");
    xov_trace_h_num(XOV_DBG_TRACE, "SDVerifyHbaNVRam", 12, "): exiting. ret=", 0x20000066, 16);
    xov_trace_h(XOV_DBG_VPORT, "SDCreateVport", 1, "): entered.");
    EXPECT_EQ(err(), "xovfcapi_load_lib: entered.\n"
                     "xovfcapi_load_lib: got api_flash_sem_id=42\n"
                     "SDOpenDevice(3): entered.\n"
                     "SDVerifyHbaNVRam(12): exiting. ret=20000066h\n");
}

TEST_F(DebugTest, LineIsWrittenWhenItPasses250Characters)
{
    xov_debug = XOV_DBG_TRACE;
    std::string a250(250, 'a');
    // Base 0 prints no number and the final 0 leaves the line open, so exactly 250 characters wait
    // in the buffer and nothing is written yet.
    xovfcapi_dbg_print(nullptr, a250.c_str(), 0, 0, 0);
    std::string first = err();
    EXPECT_EQ(first, "");

    testing::internal::CaptureStderr();
    capturing_ = true;
    // The 251st character passes the limit, and the whole buffer goes out without a line end. The
    // "tail" call that follows must then show its own text alone, which proves that the buffer was
    // emptied.
    xovfcapi_dbg_putc('b');
    EXPECT_EQ(err(), a250 + "b");

    testing::internal::CaptureStderr();
    capturing_ = true;
    xovfcapi_dbg_print(nullptr, "tail", 0, 0, 1);
    EXPECT_EQ(err(), "tail\n");
}

TEST_F(DebugTest, LongLineCarriesOneStampInTheLogFile)
{
    xov_debug = XOV_DBG_TRACE | XOV_DBG_LOGFILE;
    // Long enough to pass the 250-character limit more than once, so the line is written in
    // several pieces. Only the first piece may carry a stamp; a stamp per piece would break up the
    // text compared below.
    std::string text(600, 'x');
    xovfcapi_dbg_print("fn", text.c_str(), 0, 0, 1);
    std::string line = "fn" + text + "\n";
    EXPECT_EQ(err(), line);
    std::string file = read_file(log_);
    ASSERT_TRUE(take_stamp(file)) << file;
    EXPECT_EQ(file, line);
    EXPECT_EQ(xovdbg_fp, nullptr);
}

TEST_F(DebugTest, LogFileStampsEachLineBeforeItsText)
{
    xov_debug = XOV_DBG_TRACE | XOV_DBG_LOGFILE;
    xov_trace(XOV_DBG_TRACE, "xovfcapi_load_lib", ": entered.");
    xov_trace_h_num(XOV_DBG_TRACE, "SDGetMPIFwDump", 2, "): exiting. ret=", 0x20000066, 16);
    EXPECT_EQ(err(), "xovfcapi_load_lib: entered.\nSDGetMPIFwDump(2): exiting. ret=20000066h\n");
    std::string file = read_file(log_);
    std::string first = "xovfcapi_load_lib: entered.\n";
    ASSERT_TRUE(take_stamp(file)) << file;
    // The stamp of the first line is gone by now, so the text must stand at position 0. It is
    // removed in turn to bring the second stamp to the front, which shows that stamps and texts
    // alternate.
    ASSERT_EQ(file.compare(0, first.size(), first), 0) << file;
    file.erase(0, first.size());
    ASSERT_TRUE(take_stamp(file)) << file;
    EXPECT_EQ(file, "SDGetMPIFwDump(2): exiting. ret=20000066h\n");
    EXPECT_EQ(std::string(xovlog_path), log_);
}

TEST_F(DebugTest, NoLogFileWithoutItsBit)
{
    xov_debug = XOV_DBG_TRACE | XOV_DBG_ERR;
    xov_trace(XOV_DBG_ERR, "fn", ": failed.");
    EXPECT_EQ(err(), "fn: failed.\n");
    EXPECT_FALSE(exists(log_));
}

TEST_F(DebugTest, LogFileIsPrivateAndLinksAreNotFollowed)
{
    // With this umask a file created with the usual 0666 would end up as 0644. Seeing 0600
    // therefore shows that the library asks for a private file itself. The old umask returns at
    // once because it applies to the whole process.
    mode_t old = umask(022);
    xov_debug = XOV_DBG_TRACE | XOV_DBG_LOGFILE;
    xov_trace(XOV_DBG_TRACE, "fn", ": one.");
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(log_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The real log has to go before a link can be made under its name.
    ASSERT_EQ(unlink(log_.c_str()), 0);

    std::string victim = root_ + "/victim";
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the link is used.
        std::ofstream(victim) << "keep";
    }
    ASSERT_EQ(symlink(victim.c_str(), log_.c_str()), 0);
    xov_trace(XOV_DBG_TRACE, "fn", ": two.");
    EXPECT_EQ(read_file(victim), "keep");
    // The line still reaches standard error.
    EXPECT_EQ(err(), "fn: one.\nfn: two.\n");
    EXPECT_EQ(xovdbg_fp, nullptr);
}

TEST_F(DebugTest, FailingSemaphoreDoesNotRecurse)
{
    // A removed set: every operation on it fails and writes a warning.
    int id = semget(IPC_PRIVATE, 1, 0600);
    ASSERT_GE(id, 0);
    ASSERT_EQ(semctl(id, 0, IPC_RMID), 0);
    // The warning about a failed semaphore operation is debug output too. If writing it tried the
    // semaphore again, the call would never end; the test passes by returning with the line
    // written.
    api_dbg_sem_id = id;
    xov_debug = XOV_DBG_TRACE;
    xov_trace(XOV_DBG_TRACE, "fn", ": entered.");
    std::string out = err();
    // A search and not an exact comparison, because the warnings share the same output.
    EXPECT_NE(out.find("fn: entered.\n"), std::string::npos) << out;
}

TEST_F(DebugTest, ThreadsDoNotMixLinesOfOneCall)
{
    xov_debug = XOV_DBG_TRACE;
    const int threads = 4, lines = 300;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        // t is captured by value: the loop changes it while the threads run, and a reference would
        // give them the wrong number.
        pool.emplace_back([t] {
            std::string text = ": thread " + std::to_string(t) + " " + std::string(40, (char)('a' + t));
            for (int i = 0; i < lines; i++)
                xovfcapi_dbg_print("fn", text.c_str(), (uint64_t)i, 10, 1);
        });
    }
    // All threads must have finished before err() ends the capture, or their last lines would be
    // lost.
    for (std::thread &th : pool)
        th.join();
    std::istringstream in(err());
    // One counter per thread, used both as the number expected next and as the total at the end.
    // After 17 good lines of thread 2, the next must read "fn: thread 2 ", forty times c, then 17.
    std::vector<int> seen(threads, 0);
    std::string line;
    while (std::getline(in, line)) {
        ASSERT_EQ(line.compare(0, 11, "fn: thread "), 0) << line;
        ASSERT_GT(line.size(), 13u) << line;
        int t = line[11] - '0';
        // Guards the index into seen, since a mixed-up line could hold some other character in
        // this place.
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        // Each thread's lines arrive whole and in its own order.
        std::string want = ": thread " + std::to_string(t) + " " + std::string(40, (char)('a' + t));
        EXPECT_EQ(line, "fn" + want + std::to_string(seen[t]));
        seen[t]++;
    }
    for (int t = 0; t < threads; t++)
        EXPECT_EQ(seen[t], lines) << "thread " << t;
}

// One table of xovfcapi_dbg_dump: units are the values, bits the width of each, and want the
// complete expected output. An empty title means that no title line is printed.
struct DumpCase {
    const char *name;
    uint32_t bits;
    std::vector<uint64_t> units;
    const char *title;
    std::string want;
};

std::string dashes(int n) { return std::string(n, '-') + "\n"; }

// The headings and rules follow the cell width: 16 bytes of 5 characters make 80, 8 words of 7
// make 56, 4 double words of 11 make 44, and 2 quad words of 19 make 38.
const char *const kHead8 = " 0    1    2    3    4    5    6    7    8    9    Ah   Bh   Ch   Dh   Eh   Fh\n";
const char *const kHead16 = "   0      2      4      6      8      Ah     Ch     Eh\n";
const char *const kHead32 = "       0          4          8          Ch\n";
const char *const kHead64 = "               0                  4\n";

std::vector<uint64_t> counting(int n)
{
    std::vector<uint64_t> v;
    for (int i = 0; i < n; i++)
        v.push_back((uint64_t)i);
    return v;
}

// Differs from the heading in the two spaces at its end: in a data row the last cell keeps its
// separator too.
const std::string kRow8 = " 0    1    2    3    4    5    6    7    8    9    Ah   Bh   Ch   Dh   Eh   Fh  \n";

// The cases cover a full row plus a rest (20 bytes), a row that ends exactly at 16 without an
// empty one after it, no units at all, which leaves the heading between two rules, and an
// unsupported width of 12, which prints the title and stops.
std::vector<DumpCase> dump_cases()
{
    return {
        {"bytes20", 8, counting(20), "Flash layout data",
         "Flash layout data\n" + std::string(kHead8) + dashes(80) + kRow8 + "10h  11h  12h  13h  \n" + dashes(80)},
        {"bytes16", 8, counting(16), "", std::string(kHead8) + dashes(80) + kRow8 + dashes(80)},
        {"words", 16, {0x1, 0xABCD, 0xA}, "", std::string(kHead16) + dashes(56) + "   1   ABCDh     Ah  \n" + dashes(56)},
        {"dwords", 32, {0x12345678, 5, 0xFFFFFFFF, 0x20000066, 0x10},
         "",
         std::string(kHead32) + dashes(44) + "12345678h         5   FFFFFFFFh  20000066h  \n" + "      10h  \n" +
             dashes(44)},
        {"qwords", 64, {0x20000066, UINT64_MAX, 3}, "T",
         "T\n" + std::string(kHead64) + dashes(38) + "        20000066h  FFFFFFFFFFFFFFFFh  \n" +
             "               3   \n" + dashes(38)},
        {"empty", 32, {}, "", std::string(kHead32) + dashes(44) + dashes(44)},
        {"bad_width", 12, {1, 2}, "Title only", "Title only\n"},
    };
}

class DebugDumpTest : public DebugTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(DebugDumpTest, Table)
{
    const DumpCase &c = GetParam();
    // The width of 12 is not a whole number of bytes; 1 stands in so that the buffer can still be
    // filled for that case.
    uint32_t bytes = c.bits % 8 == 0 ? c.bits / 8 : 1;
    // Odd start, so that wide units are read from unaligned addresses.
    std::vector<uint8_t> buf(1 + c.units.size() * 8);
    for (size_t i = 0; i < c.units.size(); i++) {
        uint64_t v = c.units[i];
        // Copies the low bytes of the value, which come first in memory on such a host: 0xABCD in
        // 16 bits is stored as CD AB.
        memcpy(&buf[1 + i * bytes], &v, bytes); // little-endian host
    }
    xov_debug = XOV_DBG_TRACE;
    xovfcapi_dbg_dump(c.title, buf.data() + 1, c.bits, (uint32_t)c.units.size());
    EXPECT_EQ(err(), c.want);
}

// GoogleTest builds the test names from these strings, so they must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DebugDump, DebugDumpTest, ::testing::ValuesIn(dump_cases()),
                         [](const ::testing::TestParamInfo<DumpCase> &i) { return std::string(i.param.name); });

} // namespace
