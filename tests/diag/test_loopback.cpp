// The loopback test: frames and option words sent to the driver, retries
// over the sleep seam, the outcome of failed requests, a fresh result per
// run, the command-line loop and two ports tested from two threads.
#include <thread>

#include "diag_fixture.h"
#include "hooks.h"

namespace {

// Fixture that has the hooks record the frame, option word and count of each loopback request, so
// the tests can check what reached the driver as well as the result.
class Loopback : public DiagTest {
protected:
    void SetUp() override
    {
        DiagTest::SetUp();
        diag_hooks().record_loopback = true;
        // The hooks outlive a test, so old calls are dropped; the tests index the recorded calls
        // from 0.
        diag_hooks().loopback_calls.clear();
    }
    void TearDown() override
    {
        diag_hooks().record_loopback = false;
        DiagTest::TearDown();
    }

    // The port's loopback answers, in turn.
    void answers(uint32_t instance, json results)
    {
        // Starts again from the base description, so changes made by an earlier use() are not
        // carried over. A list with one answer serves all thirty attempts of a run.
        json d = base();
        d["adapters"][0]["ports"][instance]["loopback"]["results"] = results;
        use(d);
    }

    static DiagParam run_record(uint32_t pattern, uint32_t type, int32_t size, uint8_t conn)
    {
        DiagParam p;
        // Cleared first, so fields not set below are zero and a test sets just the ones it cares
        // about.
        memset(&p, 0, sizeof p);
        p.PatternType = pattern;
        p.LoopbackType = type;
        p.DataSize = size;
        p.ConnectionKind = conn;
        // Comes back as the count of the recorded call, which the CRPAT test expects to be 7.
        p.TestIncrement = 7;
        const uint8_t pat[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        memcpy(p.DataPattern, pat, 8);
        return p;
    }

    // Counts the requests with id 38, the id that the faults below are set on. clear_trace()
    // starts the count again.
    size_t calls(uint32_t) const { return sent(38); }
};

// The twelve bytes that fill pattern type 1 frames, repeated from the start of each 12-byte block.
const uint8_t kCrpat[12] = {0xBE, 0xD7, 0x23, 0x47, 0x6B, 0x8F, 0xB3, 0x14, 0x5E, 0xFB, 0x35, 0x59};

// The same pattern and size give two different frames, depending on the connection kind: 2 sends a
// 1512-byte frame, 1 sends a 192-byte echo with 0x8000 added to the option word.
TEST_F(Loopback, CrpatFramesOnLoopAndPointToPoint)
{
    CoreDevice *d = open_dev(LOOP_PORT);
    DiagParam p = run_record(1, 2, 512, 2);
    LoopbackTestResult *r = DiagnosticsLoopBackTest(d, &p);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->ResultText, "Success");
    ASSERT_EQ(diag_hooks().loopback_calls.size(), 1u);
    const LoopbackCall &loop = diag_hooks().loopback_calls[0];
    EXPECT_EQ(loop.options, 0xF2);
    EXPECT_EQ(loop.count, 7u);
    // The requested 512 is replaced, and the caller's record shows the size used.
    EXPECT_EQ(p.DataSize, 1512);
    // The layout adds up as 8 bytes of Ethernet preamble and start delimiter, 124 * 12 = 1488 of
    // pattern and 4 tail bytes, 1500 in all. The last 12 bytes stay zero.
    std::vector<uint8_t> want(1512, 0);
    for (int i = 0; i < 7; i++)
        want[i] = 0x55;
    want[7] = 0xD5;
    for (int i = 0; i < 124; i++)
        memcpy(want.data() + 8 + 12 * i, kCrpat, 12);
    const uint8_t tail[4] = {0xF8, 0x79, 0x05, 0x59};
    memcpy(want.data() + 1496, tail, 4);
    EXPECT_EQ(loop.frame, want);

    DiagParam q = run_record(1, 2, 512, 1);
    DiagnosticsLoopBackTest(d, &q);
    ASSERT_EQ(diag_hooks().loopback_calls.size(), 2u);
    const LoopbackCall &echo = diag_hooks().loopback_calls[1];
    EXPECT_EQ(echo.options, 0x80F2);
    ASSERT_EQ(echo.frame.size(), 192u);
    EXPECT_EQ(std::vector<uint8_t>(echo.frame.begin(), echo.frame.begin() + 4), (std::vector<uint8_t>{0x10, 0, 0, 0}));
    // 192 bytes are 16 blocks of 12. The echo word overwrites the first four bytes of block 0, so
    // that block is compared from its fifth byte on, after the loop.
    for (int i = 1; i < 16; i++)
        EXPECT_EQ(memcmp(echo.frame.data() + 12 * i, kCrpat, 12), 0) << i;
    EXPECT_EQ(memcmp(echo.frame.data() + 4, kCrpat + 4, 8), 0);
}

TEST_F(Loopback, FrameSizesPatternsAndOptionWords)
{
    CoreDevice *d = open_dev(LOOP_PORT);
    const uint8_t custom[8] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7};
    // Pattern type 4 takes its bytes from this global and not from the record, so it is filled
    // before the runs. The run also copies it into the record.
    memcpy(CustomizedDataPattern, custom, 8);
    // The frame sent and the size written back can differ. Size 512 with pattern 0 sends 256 bytes
    // yet leaves 512 in the record; size 4 is raised to 8 in both; patterns 2 and 3 send 228 and
    // 252 bytes and leave the requested 8. Connection kind 1 adds 0x8000 to the option word.
    struct Case {
        uint32_t pattern, type;
        int32_t size;
        uint8_t conn;
        uint16_t option;
        size_t frame;
        int32_t size_after;
    } cases[] = {
        {0, 0, 512, 2, 0xF0, 256, 512}, {4, 1, 100, 2, 0xF1, 100, 100}, {5, 4, 4, 2, 0xF1, 8, 8},
        {2, 3, 8, 2, 0xF2, 228, 8},     {3, 2, 8, 1, 0x80F2, 252, 8},  {5, 2, 64, 1, 0x80F2, 64, 64},
        {0, 6, 8, 3, 0xF2, 8, 8},
    };
    for (const Case &c : cases) {
        // Emptied per case, so the one recorded call belongs to this case.
        diag_hooks().loopback_calls.clear();
        DiagParam p = run_record(c.pattern, c.type, c.size, c.conn);
        ASSERT_NE(DiagnosticsLoopBackTest(d, &p), nullptr);
        ASSERT_EQ(diag_hooks().loopback_calls.size(), 1u) << c.pattern << "/" << c.type;
        const LoopbackCall &call = diag_hooks().loopback_calls[0];
        EXPECT_EQ(call.options, c.option) << c.pattern << "/" << c.type;
        EXPECT_EQ(call.frame.size(), c.frame) << c.pattern << "/" << c.type;
        EXPECT_EQ(p.DataSize, c.size_after) << c.pattern << "/" << c.type;
        if (c.pattern == 4) {
            for (size_t i = 0; i < call.frame.size(); i++)
                ASSERT_EQ(call.frame[i], custom[i % 8]) << i;
            EXPECT_EQ(memcmp(p.DataPattern, custom, 8), 0);
        }
        if (c.pattern == 5 && c.conn == 1) { // ELS ECHO word, then seven copies, four bytes left zero
            EXPECT_EQ(call.frame[0], 0x10);
            EXPECT_EQ(call.frame[4], 0x11);
            // 4 + 7 * 8 = 60, so index 59 is the last byte of the seventh copy and index 60 the
            // first zero.
            EXPECT_EQ(call.frame[59], 0x88);
            EXPECT_EQ(call.frame[60], 0);
        }
    }
}

TEST_F(Loopback, RandomPatternIsDrawnWhenAskedAndReported)
{
    CoreDevice *d = open_dev(LOOP_PORT);
    g_bGenerateRandom = 1;
    DiagParam p = run_record(0, 2, 16, 2);
    LoopbackTestResult *r = DiagnosticsLoopBackTest(d, &p);
    ASSERT_NE(r, nullptr);
    // The drawn bytes replace those the record came with, and the same eight have to appear in the
    // record, the result and the frame.
    EXPECT_EQ(memcmp(r->DataPattern, p.DataPattern, 8), 0);
    ASSERT_EQ(diag_hooks().loopback_calls.size(), 1u);
    EXPECT_EQ(memcmp(diag_hooks().loopback_calls[0].frame.data() + 8, p.DataPattern, 8), 0);
    EXPECT_EQ(r->PatternType, 0u);
}

TEST_F(Loopback, ErrorsAreRetriedAndASuccessClearsTheCounters)
{
    // One such answer adds 1 CRC error, and detail1 adds its low half (2) to the disparity errors
    // and its high half (3) to the frame length errors.
    json err = {{"completion", "0x400C"}, {"subcode", 1}, {"detail1", "0x00030002"}};
    answers(LOOP_PORT, {err, err, err, {{"completion", "0x4000"}}});
    CoreDevice *d = open_dev(LOOP_PORT);
    DiagParam p = run_record(5, 2, 8, 2);
    LoopbackTestResult *r = DiagnosticsLoopBackTest(d, &p);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->ResultText, "Success");
    EXPECT_EQ(r->TestResult, 1u);
    EXPECT_EQ(r->Status, 0u);
    // The three failed attempts had already counted errors; the success on the fourth wipes them,
    // so the run reports none.
    EXPECT_EQ(r->CRCErrors + r->DisparityErrors + r->FrameLengthErrors, 0u);
    EXPECT_EQ(calls(1), 4u);
    EXPECT_EQ(g_iDiagResult, 0);
}

TEST_F(Loopback, ThirtyErrorsSumTheCountersOnceForTheRun)
{
    answers(LOOP_PORT, {{{"completion", "0x400C"}, {"subcode", 1}, {"detail1", "0x00030002"}}});
    CoreDevice *d = open_dev(LOOP_PORT);
    // The second run shows that the sums start from zero: 30 attempts give 30 * 1, 30 * 2 and 30 *
    // 3 again, not twice that. The message prints the same numbers in hex, 0x1e, 0x3c and 0x5a.
    for (int run = 0; run < 2; run++) {
        // Built anew per run, since a run can write to its record.
        DiagParam p = run_record(5, 2, 8, 2);
        LoopbackTestResult *r = DiagnosticsLoopBackTest(d, &p);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->ResultText, "Error");
        EXPECT_EQ(r->TestResult, 4u);
        EXPECT_EQ(r->Status, 42u);
        EXPECT_EQ(r->CRCErrors, 30u) << run; // not summed over runs
        EXPECT_EQ(r->DisparityErrors, 60u);
        EXPECT_EQ(r->FrameLengthErrors, 90u);
        EXPECT_STREQ(r->Message, "CRCError=0x001e DisparityError==0x003c FrameLengthError=0x005a\n");
    }
    EXPECT_EQ(calls(1), 60u);
    // A run without a device gives a cleared record, not the last one.
    DiagParam p = run_record(5, 2, 8, 2);
    LoopbackTestResult *r = DiagnosticsLoopBackTest(nullptr, &p);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Status, 0u);
    EXPECT_EQ(r->CRCErrors, 0u);
    EXPECT_STREQ(r->ResultText, "");
}

// Two kinds of driver failure are worth another attempt and use up all thirty; another one ends
// the run at once. All of them finish alike, with result 4 and status 42, also left in
// g_iDiagResult.
TEST_F(Loopback, FailedRequestsEndAsFailedTests)
{
    struct Case {
        uint32_t driver_status;
        const char *text;
        size_t calls;
    } cases[] = {
        {6, "Error=0x20000064 (", 1},  // any other failure ends at once
        {2, "Failure", 30},            // busy, thirty times
        {9, "DevNotFound", 30},        // not found, thirty times
    };
    for (const Case &c : cases) {
        // The previous case's driver and trace go first; otherwise its fault would still answer
        // and its requests would be counted here.
        unload();
        clear_trace();
        // No count is given, so the fault lasts through all thirty attempts.
        use(with_fault(base(), {{"id", 38}, {"status", c.driver_status}}));
        CoreDevice *d = open_dev(LOOP_PORT);
        DiagParam p = run_record(5, 2, 8, 2);
        LoopbackTestResult *r = DiagnosticsLoopBackTest(d, &p);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::string(r->ResultText).rfind(c.text, 0), 0u) << r->ResultText;
        EXPECT_EQ(r->TestResult, 4u) << c.driver_status;
        EXPECT_EQ(r->Status, 42u) << c.driver_status;
        EXPECT_EQ(g_iDiagResult, 42) << c.driver_status;
        EXPECT_EQ(calls(1), c.calls) << c.driver_status;
    }
}

// A paced run makes one attempt per call into the caller's record and
// leaves each wait before a retry to its caller: the attempts, the waits,
// the counters summed over the run and the outcome are those of a run that
// waits itself.
TEST_F(Loopback, PacedRunLeavesTheWaitsToItsCaller)
{
    const json err = {{"completion", "0x400C"}, {"subcode", 1}, {"detail1", "0x00030002"}};
    const struct {
        const char *what;
        json results;
        json fault; // null: none
        size_t calls;
        const char *text;
        uint32_t status, crc;
    } cases[] = {
        {"errors, then a success", {err, err, err, {{"completion", "0x4000"}}}, nullptr, 4, "Success", 0, 0},
        {"thirty errors", {err}, nullptr, 30, "Error", 42, 30},
        {"busy thirty times", {{{"completion", "0x4000"}}}, {{"id", 38}, {"status", 2}}, 30, "Failure", 42, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        unload();
        clear_trace();
        json d = base();
        d["adapters"][0]["ports"][LOOP_PORT]["loopback"]["results"] = c.results;
        use(c.fault.is_null() ? d : with_fault(d, c.fault));
        CoreDevice *dev = open_dev(LOOP_PORT);
        DiagParam p = run_record(5, 2, 8, 2);
        LoopbackTestResult r;
        memset(&r, 0xA5, sizeof r); // the first call starts the record afresh
        // The same record r is passed to each call, which is how the counters add up across
        // attempts. The call has to return that record and not one of the library's.
        const std::vector<uint32_t> waits = run_paced([&](ZeltaStatsPace *pace) {
            ASSERT_EQ(DiagnosticsLoopBackTestPaced(dev, &p, &r, pace), &r);
        });
        // There is a wait between attempts but none after the last: 4 attempts make 3 waits and 30
        // make 29, each with the value 1.
        EXPECT_EQ(waits, std::vector<uint32_t>(c.calls - 1, 1u));
        EXPECT_EQ(calls(1), c.calls);
        EXPECT_STREQ(r.ResultText, c.text);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.CRCErrors, c.crc);
        EXPECT_EQ(r.DisparityErrors, 2 * c.crc);
    }
}

// The size is cut from 100000 to 65536 and written back. The run then fails with the access
// library's error, and no loopback request is recorded.
TEST_F(Loopback, MaximumIoEndsWithTheAccessLibrarysAnswer)
{
    CoreDevice *d = open_dev(LOOP_PORT);
    DiagParam p = run_record(5, 5, 100000, 2);
    p.DataIntegrityCheck = 1;
    LoopbackTestResult *r = DiagnosticsLoopBackTest(d, &p);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(p.DataSize, 65536);
    EXPECT_EQ(std::string(r->ResultText).rfind("Error=0x20000066 (", 0), 0u) << r->ResultText;
    EXPECT_EQ(r->Status, 42u);
    EXPECT_TRUE(diag_hooks().loopback_calls.empty());
}

TEST_F(Loopback, CommandLineLoopCountsPassesAndStopsOnError)
{
    CoreDevice *d = open_dev(LOOP_PORT);
    // Ten in steps of three takes four passes (3, 6, 9 and the rest), so four runs and four
    // requests.
    AddUserDiagnosticsData("TC", "10");
    AddUserDiagnosticsData("TI", "3");
    AddUserDiagnosticsData("DP", "55");
    EXPECT_EQ(DiagnosticsLoopbackTest(d), 0u);
    EXPECT_EQ(g_TotalRun, 4);
    EXPECT_EQ(calls(1), 4u);
    EXPECT_EQ(diag_state(), 3u);
    // The global result pointer is null again once the loop has returned.
    EXPECT_EQ(gDiagLoopbackTestResult, nullptr);

    answers(LOOP_PORT, {{{"completion", "0x4006"}}});
    unload();
    clear_trace();
    d = open_dev(LOOP_PORT);
    // With OE set to 1 the loop ends at the first failing pass, hence a total of 1. This run goes
    // in through CreateLoopbackThreadTest, which passes the 40 on to its caller.
    AddUserDiagnosticsData("OE", "1");
    EXPECT_EQ(CreateLoopbackThreadTest(d), 40u);
    EXPECT_EQ(g_TotalRun, 1);

    EXPECT_EQ(DiagnosticsLoopbackTest(nullptr), 8u);
    // A type outside the accepted ones is refused with 48, even on a good device.
    AddUserDiagnosticsData("LT", "7");
    EXPECT_EQ(DiagnosticsLoopbackTest(d), 48u);
}

TEST_F(Loopback, TwoPortsFromTwoThreadsGetTheirOwnResults)
{
    json d = base();
    // One port fails and the other succeeds, so a result that reached the wrong thread shows up as
    // the wrong text.
    d["adapters"][0]["ports"][P2P_PORT]["loopback"]["results"] = {{{"completion", "0x4006"}}};
    use(d);
    CoreDevice *a = open_dev(LOOP_PORT);
    CoreDevice *b = open_dev(P2P_PORT);
    // The recorded calls are not read in this test, and both threads would add to the one list.
    diag_hooks().record_loopback = false;
    auto worker = [](CoreDevice *dev, const char *want, int *bad) {
        for (int i = 0; i < 15; i++) {
            DiagParam p = run_record(5, 2, 8, 2);
            LoopbackTestResult copy;
            {
                // What the daemon's entry point does: run and copy under the lock.
                std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
                LoopbackTestResult *r = DiagnosticsLoopBackTest(dev, &p);
                // On failure this returns from the worker alone, and the lock guard releases the
                // mutex on the way out.
                ASSERT_NE(r, nullptr);
                // Copied while the lock is held, because a run on the other thread could change
                // what r points to; the comparison can then be made outside the lock.
                copy = *r;
            }
            if (strcmp(copy.ResultText, want) != 0)
                (*bad)++;
        }
    };
    int bad_a = 0, bad_b = 0;
    std::thread t1(worker, a, "Success", &bad_a);
    std::thread t2(worker, b, "Param Error", &bad_b);
    t1.join();
    t2.join();
    EXPECT_EQ(bad_a, 0);
    EXPECT_EQ(bad_b, 0);
}

// Needs no fixture, as the function works on the caller's two bytes alone, one character and its
// terminator. The four characters repeat, so step 4 shows the first again, and a negative step
// leaves the buffer as it was.
TEST(LoopbackDisplay, ProgressIndicator)
{
    char b[2] = {'x', 'y'};
    const char want[] = {'-', '\\', '|', '/', '-'};
    for (int n = 0; n < 5; n++) {
        UpdateProgressIndicator(b, n);
        EXPECT_EQ(b[0], want[n]) << n;
        EXPECT_EQ(b[1], '\0');
    }
    b[0] = 'x';
    UpdateProgressIndicator(b, -1);
    EXPECT_EQ(b[0], 'x');
}

} // namespace
