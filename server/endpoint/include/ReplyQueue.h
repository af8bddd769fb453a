// What waits to be written on one connection: reply bytes, written to a
// non-blocking socket as far as it takes them, with the rate at which the
// socket takes them while bytes wait. A client that does not read, or reads
// slower than the minimum, lets its socket fill; writeTooSlow() tells when
// it has fallen behind the minimum, so that its connection can be ended and
// its slot given to a client that reads.
//
// The rule is a credit: each byte the socket takes adds to it, up to the
// allowance; at the end of each window of the time bytes waited (reckoned
// across replies, the time nothing waited not counted) the minimum is
// taken from it, and the socket is too slow when the credit holds less
// than that then. A client's receive window may open in lumps far apart
// (on loopback, only once the client has read tens of KB, later 150 KB
// and more: a reader at the minimum takes nothing for a minute at a time),
// so what the socket took beyond the minimum counts for the windows after,
// up to the allowance: a lump of the allowance carries it through the next
// floor(allowance / minimum) window ends.
//
// Between the window ends the same credit tells whether the socket is
// behind the minimum now (behindTheMinimum()): the credit does not pay for
// the part of the window waited so far. A reader at the minimum is never
// behind, however far apart its lumps, while the credit of the lumps before
// carries it; one that reads nothing is behind once the credit of what its
// buffers took at first is spent, within the window before it is too slow.
// It cannot be told from a reader at the minimum before then: neither
// socket takes anything.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

namespace server {

class ReplyQueue {
public:
    using Clock = std::chrono::steady_clock;

    // `window`: how long bytes may wait for the socket before its rate is
    // judged; `minimum`: the bytes it must take in each such window;
    // `allowance`: the most credit it keeps (the minimum at least);
    // `account`: where the unwritten bytes are counted besides (its
    // client address's count), if anywhere.
    ReplyQueue(Clock::duration window, size_t minimum, size_t allowance, size_t *account = nullptr)
        : window_(window), minimum_(minimum), allowance_(std::max(allowance, minimum)), account_(account)
    {
    }
    ~ReplyQueue() { clear(); }
    ReplyQueue(const ReplyQueue &) = delete;
    ReplyQueue &operator=(const ReplyQueue &) = delete;

    void push(const std::string &bytes) { push(bytes.data(), bytes.size()); }
    void push(const char *bytes, size_t length);
    bool empty() const { return written_ == out_.size(); }
    size_t unwritten() const { return out_.size() - written_; }

    enum class Write {
        Done,    // nothing waits any more
        Blocked, // the socket takes no more for now
        Failed,  // the connection is gone (reset, or the client's end shut)
    };
    // Writes what waits as far as the socket takes it.
    Write writeTo(int fd, Clock::time_point now);
    // Bytes written to the socket besides (the part of a reply a route
    // worker wrote at once) count as taken.
    void taken(size_t bytes);

    // Bytes have waited for a window at whose end the credit held less than
    // the minimum; the time nothing waited does not count.
    bool writeTooSlow(Clock::time_point now);
    // Bytes wait and the credit holds less than the minimum's share of the
    // window waited so far (at the window's end, the whole minimum: what
    // writeTooSlow() then judges); false while nothing waits.
    bool behindTheMinimum(Clock::time_point now) const;
    // When writeTooSlow() is next worth asking; Clock::time_point::max()
    // while nothing waits.
    Clock::time_point nextJudgement() const;

    // Drops what waits and gives its memory back.
    void clear();

private:
    void account(long delta);

    const Clock::duration window_;
    const size_t minimum_;
    const size_t allowance_;
    size_t *const account_;
    std::string out_;
    size_t written_ = 0;
    bool waiting_ = false;             // the last write met a full socket
    Clock::time_point waitingSince_;   // ...since then
    Clock::duration waitedBefore_{0};  // waited in the window before waitingSince_
    size_t credit_ = 0;                // taken and not yet spent on a window, at most allowance_
};

} // namespace server
