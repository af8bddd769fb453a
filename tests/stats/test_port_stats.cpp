// Port statistics polls and their rates over a standing clock, failed
// reads, resets, the process-wide entry and the 12-hour clock text.
#include <thread>

#include "portstats_fixture.h"

namespace {

using Stats = PortStatsTest;

// Only the I/O and megabyte counters, words 2 and 3, vary between blocks. The other ten stay the
// same, so a change in a rate can come from these two alone.
std::vector<uint32_t> words(uint32_t io, uint32_t mb)
{
    return {1, 2, io, mb, 3, 4, 5, 6, 7, 8, 9, 10};
}

TEST_F(Stats, FirstPollFillsTheEntryAndSecondGivesRates)
{
    CoreDevice *d = open_dev(P32);
    StatDataEntry *e = GetHBAStatistics(d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(0, e->Status);
    EXPECT_EQ(0u, gHBAStatStatus);
    EXPECT_EQ(1u, e->ControllerErrors);
    EXPECT_EQ(2u, e->DeviceErrors);
    EXPECT_EQ(100u, e->IOCount);
    EXPECT_EQ(3u, e->Resets);
    EXPECT_EQ(4u, e->Interrupts);
    // Previous poll time 0: the whole clock is the duration.
    EXPECT_EQ(0u, e->IOPerSecond);
    // Megabytes count as 1048576 bytes each, and the integer division gives 10485760 / 1700000000
    // = 0.
    EXPECT_EQ(10ull * 1048576 / 1700000000ull, e->BytesPerSecond);
    EXPECT_STREQ("22:13:20", e->TimeStamp);
    EXPECT_EQ(1700000000u, d->StatPrevPollTime);
    EXPECT_EQ(100u, d->StatPrevIOCount);
    EXPECT_EQ(10u, d->StatPrevMBCount);

    set_port_stats(P32, words(600, 20));
    set_clock(1700000010);
    e = GetHBAStatistics(d);
    ASSERT_NE(e, nullptr);
    // (600 - 100) / 10 seconds is 50. The megabytes give (20 - 10) * 1048576 / 10 = 1048576 bytes
    // per second.
    EXPECT_EQ(50u, e->IOPerSecond);
    EXPECT_EQ(10ull * 1048576 / 10, e->BytesPerSecond);
    EXPECT_EQ(600u, e->IOCount);
    EXPECT_EQ(e, gGetStatDataStatNewEntry);
}

// Each case polls twice, first for a baseline and then to measure. Differences are taken modulo
// 2^32: 0x10 - 0xFFFFFFF0 is 0x20, which over 2 seconds gives 0x10. The byte rate needs 64 bits,
// as 5000 * 1048576 is 5242880000, above the 32-bit limit of 4294967295.
TEST_F(Stats, RatesFromTheCounterDifferences)
{
    struct Case {
        const char *what;
        uint32_t io0, mb0, io1, mb1;
        int dt;
        uint64_t io_rate, byte_rate;
    } cases[] = {
        {"wrapped I/O counter", 0xFFFFFFF0u, 0, 0x10, 0, 2, 0x10, 0},
        {"5,000 megabytes without 32-bit truncation", 0, 0, 0, 5000, 1, 0, 5000ull * 1048576},
        {"megabytes over ten seconds", 0, 100, 0, 5100, 10, 0, 5000ull * 1048576 / 10},
        {"wrapped megabyte counter", 0, 0xFFFFFFFFu, 0, 4999, 5, 0, 5000ull * 1048576 / 5},
        {"nothing moved", 7, 7, 7, 7, 3, 0, 0},
    };
    CoreDevice *d = open_dev(P32);
    long long t = 1700001000;
    for (const Case &c : cases) {
        set_port_stats(P32, words(c.io0, c.mb0));
        set_clock(t);
        ASSERT_NE(GetHBAStatistics(d), nullptr);
        set_port_stats(P32, words(c.io1, c.mb1));
        t += c.dt;
        set_clock(t);
        StatDataEntry *e = GetHBAStatistics(d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(c.io_rate, e->IOPerSecond) << c.what;
        EXPECT_EQ(c.byte_rate, e->BytesPerSecond) << c.what;
        // Puts the next baseline poll well after this case's last one, so that it neither shares
        // its second nor finds the clock gone back.
        t += 100;
    }
}

TEST_F(Stats, SecondPollInTheSameSecondWaitsSetRateThroughTheSleepSeam)
{
    AddUserDataForHBAStatistics("SR", "5", USER_STAT_OPTIONS);
    CoreDevice *d = open_dev(P32);
    set_port_stats(P32, words(1000, 0));
    ASSERT_NE(GetHBAStatistics(d), nullptr);
    set_port_stats(P32, words(1050, 0));
    StatDataEntry *e = GetHBAStatistics(d); // same standing second
    ASSERT_NE(e, nullptr);
    // The wait moved the standing clock on by SetRate seconds.
    EXPECT_EQ(1700000005u, d->StatPrevPollTime);
    // (1050 - 1000) / 5 is 10: the duration includes the wait, and without it would be zero.
    EXPECT_EQ(10u, e->IOPerSecond);
}

// The rate is the port's: a poll in the same second as the port's last one
// waits also when it reads a record made anew (a refresh rebuilds them),
// and a port of its own does not wait.
TEST_F(Stats, TheRateHoldsForAPortWhoseRecordWasMadeAnew)
{
    AddUserDataForHBAStatistics("SR", "5", USER_STAT_OPTIONS);
    set_clock(1700100000);
    set_port_stats(P32, words(1000, 0));
    ASSERT_NE(GetHBAStatistics(open_dev(P32)), nullptr);
    CoreDevice *again = open_dev(P32);
    ASSERT_NE(GetHBAStatistics(again), nullptr); // same standing second
    EXPECT_EQ(1700100005u, again->StatPrevPollTime);
    CoreDevice *other = open_dev(P16);
    ASSERT_NE(GetHBAStatistics(other), nullptr);
    // P32 was last polled in this very second, so a wait shared between ports would have given
    // 1700100010 here.
    EXPECT_EQ(1700100005u, other->StatPrevPollTime) << "a port of its own waits for no other";
}

// A paced poll in the same second answers the wait without reading or
// sleeping; after its caller's wait it polls without another.
TEST_F(Stats, PacedSecondPollLeavesTheWaitToItsCaller)
{
    AddUserDataForHBAStatistics("SR", "5", USER_STAT_OPTIONS);
    CoreDevice *d = open_dev(P32);
    set_port_stats(P32, words(1000, 0));
    // Wait is the answer to the caller, and Waited is the caller's word that it has slept. Both
    // start at zero for a new poll.
    ZeltaStatsPace pace = {};
    // The polls here do not report 99, so finding it again later shows that status was not
    // written.
    uint32_t status = 99;
    ASSERT_NE(PollHBAStatisticsPaced(d, &status, &pace), nullptr);
    EXPECT_EQ(0u, pace.Wait);
    EXPECT_EQ(0u, status);

    set_port_stats(P32, words(1050, 0));
    clear_trace();
    pace = {};
    status = 99;
    // A nonzero Wait means that nothing was polled, so a caller has to look at it before it uses
    // status.
    PollHBAStatisticsPaced(d, &status, &pace);
    EXPECT_EQ(5u, pace.Wait);
    EXPECT_EQ(99u, status);
    EXPECT_EQ(0u, calls_of(XOV_CB_PORT_STATS));
    EXPECT_EQ(1700000000, (long long)fcm::now()) << "slept";

    fcm::sleep_us(5000000ULL);
    pace.Waited = 1;
    StatDataEntry *e = PollHBAStatisticsPaced(d, &status, &pace);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(0u, pace.Wait);
    EXPECT_EQ(0u, status);
    EXPECT_EQ(1u, calls_of(XOV_CB_PORT_STATS));
    EXPECT_EQ(1700000005, (long long)fcm::now()) << "waited again";
    EXPECT_EQ(1700000005u, d->StatPrevPollTime);
    EXPECT_EQ(10u, e->IOPerSecond);
}

// A clock behind the previous poll leaves no usable duration, so the rates are zero while the
// counters shown are the new ones. The stored time and I/O count both stay from the last good
// poll, which keeps them a matching pair for the next rate.
TEST_F(Stats, ClockGoneBackGivesZeroRatesAndKeepsTheBookkeeping)
{
    CoreDevice *d = open_dev(P32);
    ASSERT_NE(GetHBAStatistics(d), nullptr);
    set_port_stats(P32, words(900, 90));
    set_clock(1600000000);
    StatDataEntry *e = GetHBAStatistics(d);
    EXPECT_EQ(0u, e->IOPerSecond);
    EXPECT_EQ(0u, e->BytesPerSecond);
    EXPECT_EQ(900u, e->IOCount);
    EXPECT_EQ(1700000000u, d->StatPrevPollTime);
    EXPECT_EQ(100u, d->StatPrevIOCount);
}

TEST_F(Stats, FailedReadIsReportedWithTheAccessLibraryStatus)
{
    use(fault(base(), XOV_CB_PORT_STATS, P32, 11, 1)); // mailbox failed, once
    CoreDevice *d = open_dev(P32);
    StatDataEntry *e = GetHBAStatistics(d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(0x2000006F, e->Status);
    EXPECT_EQ(0x2000006Fu, gHBAStatStatus);
    EXPECT_EQ(0u, e->IOPerSecond);
    EXPECT_EQ(0u, e->BytesPerSecond);
    EXPECT_EQ(0u, d->StatPrevPollTime); // nothing to compute the next rate from

    set_clock(1700000001);
    e = GetHBAStatistics(d);
    EXPECT_EQ(0, e->Status);
    EXPECT_EQ(100u, e->IOCount);
}

// Polls and counter resets return an entry even without a device, so callers must look at Status
// and not just at the pointer. ResetHBAStatistics gives the code itself.
TEST_F(Stats, NullDeviceGivesStatusEight)
{
    StatDataEntry *e = GetHBAStatistics(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(8, e->Status);
    EXPECT_EQ(8u, gHBAStatStatus);
    EXPECT_EQ(8u, ResetHBAStatistics(nullptr));
    e = ResetHBAStatisticsCounter(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(8, e->Status);
}

TEST_F(Stats, ResetClearsTheBlockAndTheDriverCounters)
{
    CoreDevice *d = open_dev(P32);
    ASSERT_NE(GetHBAStatistics(d), nullptr);
    EXPECT_EQ(0u, ResetHBAStatistics(d));
    EXPECT_EQ(0u, gHBAStatStatus);
    EXPECT_EQ(0u, d->StatPrevPollTime);
    EXPECT_EQ(0u, d->StatPrevIOCount);
    EXPECT_TRUE(state()["ports"]["0"]["statistics_reset"].get<bool>());

    // The next poll counts from zero bookkeeping and the adapter's zeros.
    set_clock(1700000004);
    StatDataEntry *e = GetHBAStatistics(d);
    EXPECT_EQ(0u, e->IOCount);
    EXPECT_EQ(0u, e->ControllerErrors);
    // Had the old count of 100 been kept, 0 - 100 would wrap to 4294967196 and could show as a
    // huge rate.
    EXPECT_EQ(0u, e->IOPerSecond);
}

TEST_F(Stats, ResetRefusedByTheAdapterGivesFiftyFour)
{
    use(fault(base(), XOV_CB_RESET_STATS, P32, 5));
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(54u, ResetHBAStatistics(d));
    EXPECT_EQ(54u, gHBAStatStatus);
}

// This reset zeroes the entry and the device's bookkeeping without a driver call, so the adapter's
// own counters keep their values.
TEST_F(Stats, CounterResetZeroesTheEntryWithoutTheAdapter)
{
    CoreDevice *d = open_dev(P32);
    ASSERT_NE(GetHBAStatistics(d), nullptr);
    clear_trace();
    set_clock(1699920000 + 86400 + 13 * 3600 + 5 * 60 + 9); // 13:05:09 the next day
    StatDataEntry *e = ResetHBAStatisticsCounter(d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(0, e->Status);
    EXPECT_EQ(0u, e->IOCount);
    EXPECT_EQ(0u, e->ControllerErrors);
    EXPECT_STREQ("01:05:09 PM", e->TimeStamp);
    EXPECT_EQ(0u, d->StatPrevPollTime);
    EXPECT_TRUE(trace_lines().empty());
}

TEST_F(Stats, FreeTwiceThenANewEntry)
{
    CoreDevice *d = open_dev(P32);
    ASSERT_NE(GetHBAStatistics(d), nullptr);
    FreeHBAStatisticList();
    EXPECT_EQ(nullptr, gGetStatDataStatNewEntry);
    FreeHBAStatisticList();
    EXPECT_EQ(nullptr, gGetStatDataStatNewEntry);
    set_clock(1700000002);
    EXPECT_NE(GetHBAStatistics(d), nullptr);
}

TEST(StatsClock, TwelveHourClockText)
{
    // The expected texts are UTC, so the zone is fixed first; tzset makes the C library take up
    // the new value.
    setenv("TZ", "UTC0", 1);
    tzset();
    struct Case {
        int hour;
        const char *want;
    } cases[] = {{0, "12:07:08 AM"}, {1, "01:07:08 AM"}, {11, "11:07:08 AM"},
                 {12, "12:07:08 AM"}, {13, "01:07:08 PM"}, {23, "11:07:08 PM"}};
    for (const Case &c : cases) {
        time_t t = 1699920000 + c.hour * 3600 + 7 * 60 + 8; // a day starting at 00:00 UTC
        char text[32];
        stats_clock_text(text, sizeof(text), &t);
        EXPECT_STREQ(c.want, text) << c.hour;
    }
    // Room for five characters and the terminator, so "12:00:00 AM" is cut to "12:00".
    char small[6];
    time_t t = 1699920000;
    stats_clock_text(small, sizeof(small), &t);
    EXPECT_STREQ("12:00", small);
}

// The daemon's two worker threads poll and list at the same time.
TEST_F(Stats, PollsAndCongestionListsFromTwoThreads)
{
    unsetenv("FCM_CLOCK");
    // A rate of 0 keeps the many polls that fall in the same second from waiting.
    AddUserDataForHBAStatistics("SR", "0", USER_STAT_OPTIONS);
    CoreDevice *a = open_dev(P32);
    CoreDevice *b = open_dev(P64);
    auto work = [&](CoreDevice *d, int rounds) {
        for (int i = 0; i < rounds; i++) {
            {
                // The entry is shared by the whole process, so the lock has to cover the reading
                // of e as well as the poll. Otherwise the other thread's poll could change it in
                // between.
                std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
                StatDataEntry *e = GetHBAStatistics(d);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(0, e->Status);
            }
            ScmrStatisticsEntry *list = nullptr;
            // Both threads list device a, even the one that polls b, so lists also run beside a's
            // polls. The list belongs to the caller, who frees it.
            EXPECT_EQ(0u, GetSCMRStatistics(a, &list));
            ASSERT_NE(list, nullptr);
            FreeScmrStatsList(list);
        }
    };
    std::thread t1(work, a, 150);
    std::thread t2(work, b, 150);
    // The lambda holds a by reference, so both threads must end before this scope does.
    t1.join();
    t2.join();
}

} // namespace

namespace {

// The statistics and congestion stamps of the two worker threads do not
// share one text.
TEST(StatsTimestamp, OneTextPerThread)
{
    char *mine = CoreGetTimestamp(1);
    char *theirs = nullptr;
    // The pointer is kept for comparing addresses; the text behind it is not read once its thread
    // has ended.
    std::thread t([&] { theirs = CoreGetTimestamp(2); });
    t.join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(8u, strlen(mine));
}

} // namespace
