// A connection's unwritten replies: written as far as the socket takes
// them, and judged by the rate the socket takes them at while it is full.
#include "ReplyQueue.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Pair {
    int fds[2] = {-1, -1};
    Pair()
    {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        const int small = 4096;
        setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    ~Pair()
    {
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
    size_t drain(size_t most)
    {
        std::vector<char> buffer(most);
        const ssize_t n = recv(fds[1], buffer.data(), most, MSG_DONTWAIT);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
};

// The client reads `lump` bytes of the queue's reply, which the queue
// writes at `now` as the socket takes them; false when its reply was
// written whole (the test's reply is far larger).
bool readLump(Pair &pair, server::ReplyQueue &queue, size_t lump, Clock::time_point now)
{
    const size_t before = queue.unwritten();
    while (before - queue.unwritten() < lump) {
        pair.drain(std::min<size_t>(lump - (before - queue.unwritten()), 4096));
        if (queue.writeTo(pair.fds[0], now) != server::ReplyQueue::Write::Blocked)
            return false;
    }
    return true;
}

} // namespace

TEST(ReplyQueue, WritesWhatTheSocketTakesAndKeepsTheRest)
{
    Pair pair;
    size_t account = 0;
    server::ReplyQueue queue(1s, 1024, 1024, &account);
    queue.push("small");
    EXPECT_EQ(queue.writeTo(pair.fds[0], Clock::now()), server::ReplyQueue::Write::Done);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(account, 0u);

    queue.push(std::string(1 << 20, 'x'));
    EXPECT_EQ(queue.writeTo(pair.fds[0], Clock::now()), server::ReplyQueue::Write::Blocked);
    EXPECT_GT(queue.unwritten(), 0u);
    EXPECT_EQ(account, queue.unwritten());
    size_t read = 0;
    while (queue.writeTo(pair.fds[0], Clock::now()) == server::ReplyQueue::Write::Blocked)
        read += pair.drain(1 << 16);
    for (size_t n; (n = pair.drain(1 << 20)) > 0;)
        read += n;
    EXPECT_EQ(read, 5u + (1u << 20));
    EXPECT_EQ(account, 0u);

    close(pair.fds[1]);
    pair.fds[1] = -1;
    queue.push("to nobody");
    EXPECT_EQ(queue.writeTo(pair.fds[0], Clock::now()), server::ReplyQueue::Write::Failed);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(account, 0u);
}

// The socket full, judged at each window's end on the credit of what it
// took (the bytes a worker wrote at once among them), up to the allowance:
// a socket that takes the minimum each window passes, and so does one that
// takes its bytes in lumps windows apart; one that takes nothing after a
// large first lump is too slow once the allowance is spent, one under the
// rate once its credit is.
TEST(ReplyQueue, ASocketIsJudgedOnTheCreditOfWhatItTook)
{
    constexpr size_t kMinimum = 64 * 1024, kAllowance = 4 * kMinimum;
    constexpr int kWindows = 24;
    struct Case {
        const char *name;
        size_t firstLump;   // what a worker wrote at once
        size_t lump;        // taken in each window that takes some
        int every;          // windows apart
        int tooSlowAtLeast; // the window at whose end it is too slow; 0: none of kWindows
        int tooSlowAtMost;
    };
    for (const Case &c : {
             Case{"steady, above the minimum", 0, kMinimum + 4096, 1, 0, 0},
             Case{"in lumps three windows apart, above the rate", 0, 3 * kMinimum + 8192, 3, 0, 0},
             Case{"in lumps of the allowance, as far apart as it reaches", 0, kAllowance, 4, 0, 0},
             Case{"nothing after a large first lump", 1 << 20, 0, 1, 5, 5},
             Case{"under the rate after a large first lump", 1 << 20, kMinimum * 3 / 8, 1, 6, 8},
             Case{"under the rate", 0, kMinimum / 2, 1, 1, 1},
         }) {
        SCOPED_TRACE(c.name);
        Pair pair;
        server::ReplyQueue queue(1s, kMinimum, kAllowance);
        queue.taken(c.firstLump);
        queue.push(std::string(32 << 20, 'x'));
        const auto start = Clock::now();
        ASSERT_EQ(queue.writeTo(pair.fds[0], start), server::ReplyQueue::Write::Blocked);
        EXPECT_FALSE(queue.writeTooSlow(start + 999ms));
        EXPECT_EQ(queue.nextJudgement(), start + 1s);
        int tooSlowAt = 0;
        for (int window = 1; window <= kWindows && tooSlowAt == 0; window++) {
            const auto end = start + window * 1s;
            if (c.lump > 0 && (window - 1) % c.every == 0) {
                // Taken early in the window, as the client reads.
                ASSERT_TRUE(readLump(pair, queue, c.lump, end - 900ms));
            }
            ASSERT_EQ(queue.nextJudgement(), end);
            if (queue.writeTooSlow(end))
                tooSlowAt = window;
        }
        if (c.tooSlowAtLeast == 0) {
            EXPECT_EQ(tooSlowAt, 0);
        } else {
            EXPECT_GE(tooSlowAt, c.tooSlowAtLeast);
            EXPECT_LE(tooSlowAt, c.tooSlowAtMost);
        }
    }
}

// Between the window ends, the same credit tells whether the socket is
// behind the minimum now. A reader at the minimum whose socket takes lumps
// far apart, after a first one that the client's buffers took, is never
// behind, nor one over it that took nothing at first; one at half the
// minimum, or one that takes nothing after its first lump, is behind, and
// is so before it is too slow.
TEST(ReplyQueue, BehindTheMinimumIsTheCreditShortOfTheTimeWaited)
{
    constexpr size_t kMinimum = 64 * 1024, kAllowance = 8 * kMinimum;
    constexpr int kSteps = 10, kWindows = 30; // steps of a window, windows looked at
    struct Case {
        const char *name;
        size_t firstLump; // what its buffers took as the reply began
        size_t lump;      // taken every `every` steps, from the first on
        int every;
        bool keeps;
    };
    for (const Case &c : {
             Case{"at the minimum, 8 steps apart", kMinimum, kMinimum * 8 / 10, 8, true},
             Case{"at the minimum, 7 windows apart", kAllowance, 7 * kMinimum, 7 * kSteps, true},
             Case{"over the minimum, 3 windows apart, nothing at first", 0, 3 * kMinimum + 8192, 3 * kSteps, true},
             Case{"at half the minimum", kAllowance, kMinimum / 2, kSteps, false},
             Case{"nothing after a first lump of the allowance", kAllowance, 0, kSteps, false},
         }) {
        SCOPED_TRACE(c.name);
        Pair pair;
        server::ReplyQueue queue(1s, kMinimum, kAllowance);
        queue.taken(c.firstLump);
        queue.push(std::string(32 << 20, 'x'));
        const auto start = Clock::now();
        ASSERT_EQ(queue.writeTo(pair.fds[0], start), server::ReplyQueue::Write::Blocked);
        int behindAt = 0, tooSlowAt = 0; // steps; 0: not in kWindows
        for (int step = 1; step <= kWindows * kSteps && tooSlowAt == 0; step++) {
            const auto now = start + step * 100ms;
            if (c.lump > 0 && step % c.every == 1) {
                ASSERT_TRUE(readLump(pair, queue, c.lump, now));
            }
            const bool behind = queue.behindTheMinimum(now);
            if (behind && behindAt == 0)
                behindAt = step;
            if (c.lump == 0 && behindAt != 0) {
                ASSERT_TRUE(behind) << "behind at step " << behindAt << ", not at " << step;
            }
            if (step % kSteps == 0 && queue.writeTooSlow(now))
                tooSlowAt = step;
        }
        if (c.keeps) {
            EXPECT_EQ(behindAt, 0);
            EXPECT_EQ(tooSlowAt, 0);
        } else {
            EXPECT_NE(tooSlowAt, 0);
            EXPECT_NE(behindAt, 0);
            EXPECT_LT(behindAt, tooSlowAt);
        }
    }
}

// A reader slower than the minimum is judged across replies: with its
// socket full, each small reply waits less than a window, but the time
// bytes waited adds up; a reader at the rate that pauses between replies,
// nothing waiting meanwhile, is never judged slow.
TEST(ReplyQueue, TheRateIsJudgedAcrossReplies)
{
    for (bool slow : {true, false}) {
        SCOPED_TRACE(slow ? "below the rate" : "at the rate, with pauses");
        Pair pair;
        server::ReplyQueue queue(1s, 4096, 8192);
        auto now = Clock::now();
        bool judgedSlow = false;
        for (int reply = 0; reply < 40 && !judgedSlow; reply++) {
            queue.push(std::string(1200, 'x'));
            while (!judgedSlow && queue.writeTo(pair.fds[0], now) != server::ReplyQueue::Write::Done) {
                now += 300ms;
                pair.drain(slow ? 600 : 65536); // 2000 bytes a second, or all
                judgedSlow = queue.writeTooSlow(now);
            }
            if (!slow) {
                while (pair.drain(65536) > 0) {
                }
                now += 5s;
            }
        }
        EXPECT_EQ(judgedSlow, slow);
    }
}
