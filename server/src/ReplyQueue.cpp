// A connection's unwritten replies and the rate its socket takes them at.
#include "ReplyQueue.h"

#include <sys/socket.h>

#include <atomic>
#include <cerrno>

namespace server {

namespace {

// Bytes kept past a large reply: more room than that goes with it.
constexpr size_t kKeptRoom = 64 * 1024;

std::atomic<size_t> g_unwritten{0};

} // namespace

size_t ReplyQueue::unwrittenInAll()
{
    return g_unwritten.load(std::memory_order_relaxed);
}

void ReplyQueue::account(long delta)
{
    if (delta >= 0)
        g_unwritten.fetch_add(static_cast<size_t>(delta), std::memory_order_relaxed);
    else
        g_unwritten.fetch_sub(static_cast<size_t>(-delta), std::memory_order_relaxed);
}

void ReplyQueue::push(const std::string &bytes)
{
    out_ += bytes;
    account(static_cast<long>(bytes.size()));
}

ReplyQueue::Write ReplyQueue::writeTo(int fd, Clock::time_point now)
{
    while (!empty()) {
        const ssize_t n = ::send(fd, out_.data() + written_, out_.size() - written_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written_ += static_cast<size_t>(n);
            windowBytes_ += static_cast<size_t>(n);
            account(-n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!full_) {
                full_ = true;
                windowFrom_ = now;
                windowBytes_ = 0;
            }
            return Write::Blocked;
        }
        clear();
        return Write::Failed;
    }
    clear();
    return Write::Done;
}

bool ReplyQueue::writeTooSlow(Clock::time_point now)
{
    if (!full_ || now - windowFrom_ < window_)
        return false;
    if (windowBytes_ < minimum_)
        return true;
    windowFrom_ = now; // a window passed at the rate: the next one is judged afresh
    windowBytes_ = 0;
    return false;
}

ReplyQueue::Clock::time_point ReplyQueue::nextJudgement() const
{
    return full_ ? windowFrom_ + window_ : Clock::time_point::max();
}

void ReplyQueue::clear()
{
    account(-static_cast<long>(unwritten()));
    if (out_.capacity() > kKeptRoom)
        std::string().swap(out_);
    else
        out_.clear();
    written_ = 0;
    full_ = false;
    windowBytes_ = 0;
}

} // namespace server
