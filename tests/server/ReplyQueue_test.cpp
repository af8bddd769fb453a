// A connection's unwritten replies: written as far as the socket takes
// them, and judged by the rate the socket takes them at while it is full.
#include "ReplyQueue.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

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

} // namespace

TEST(ReplyQueue, WritesWhatTheSocketTakesAndKeepsTheRest)
{
    Pair pair;
    server::ReplyQueue queue(1s, 1024);
    const size_t before = server::ReplyQueue::unwrittenInAll();
    queue.push("small");
    EXPECT_EQ(queue.writeTo(pair.fds[0], Clock::now()), server::ReplyQueue::Write::Done);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(server::ReplyQueue::unwrittenInAll(), before);

    queue.push(std::string(1 << 20, 'x'));
    EXPECT_EQ(queue.writeTo(pair.fds[0], Clock::now()), server::ReplyQueue::Write::Blocked);
    EXPECT_GT(queue.unwritten(), 0u);
    EXPECT_EQ(server::ReplyQueue::unwrittenInAll(), before + queue.unwritten());
    size_t read = 0;
    while (queue.writeTo(pair.fds[0], Clock::now()) == server::ReplyQueue::Write::Blocked)
        read += pair.drain(1 << 16);
    for (size_t n; (n = pair.drain(1 << 20)) > 0;)
        read += n;
    EXPECT_EQ(read, 5u + (1u << 20));
    EXPECT_EQ(server::ReplyQueue::unwrittenInAll(), before);

    close(pair.fds[1]);
    pair.fds[1] = -1;
    queue.push("to nobody");
    EXPECT_EQ(queue.writeTo(pair.fds[0], Clock::now()), server::ReplyQueue::Write::Failed);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(server::ReplyQueue::unwrittenInAll(), before);
}

// The socket full for a window: too slow when it took less than the
// minimum in it; each window is judged on its own.
TEST(ReplyQueue, ASocketFullForAWindowIsJudgedByWhatItTookInIt)
{
    struct Case {
        const char *name;
        size_t takenPerWindow;
        bool tooSlow;
    };
    for (const Case &c : {Case{"nothing read", 0, true}, Case{"below the rate", 512, true},
                          Case{"at the rate", 8192, false}}) {
        SCOPED_TRACE(c.name);
        Pair pair;
        server::ReplyQueue queue(1s, 4096);
        queue.push(std::string(1 << 20, 'x'));
        auto now = Clock::now();
        ASSERT_EQ(queue.writeTo(pair.fds[0], now), server::ReplyQueue::Write::Blocked);
        EXPECT_FALSE(queue.writeTooSlow(now + 999ms));
        EXPECT_EQ(queue.nextJudgement(), now + 1s);
        bool slow = false;
        for (int window = 1; window <= 3 && !slow; window++) {
            size_t taken = 0;
            while (taken < c.takenPerWindow) {
                taken += pair.drain(std::min<size_t>(c.takenPerWindow - taken, 4096));
                queue.writeTo(pair.fds[0], now + window * 1s - 1ms);
            }
            slow = queue.writeTooSlow(now + window * 1s);
        }
        EXPECT_EQ(slow, c.tooSlow);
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
        server::ReplyQueue queue(1s, 4096);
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
