// A connection's unwritten replies and the rate its socket takes them at.
#include "ReplyQueue.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace server {

namespace {

// Bytes kept past a large reply: more room than that goes with it.
constexpr size_t kKeptRoom = 64 * 1024;

} // namespace

void ReplyQueue::account(long delta)
{
    if (account_ != nullptr)
        *account_ += static_cast<size_t>(delta); // wraps back for a negative delta
}

void ReplyQueue::push(const char *bytes, size_t length)
{
    out_.append(bytes, length);
    account(static_cast<long>(length));
}

ReplyQueue::Write ReplyQueue::writeTo(int fd, Clock::time_point now)
{
    while (!empty()) {
        const ssize_t n = ::send(fd, out_.data() + written_, out_.size() - written_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written_ += static_cast<size_t>(n);
            taken(static_cast<size_t>(n));
            account(-n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waiting_) {
                waiting_ = true;
                waitingSince_ = now;
            }
            return Write::Blocked;
        }
        clear();
        return Write::Failed;
    }
    // All written: the window pauses until bytes wait again.
    if (waiting_) {
        waitedBefore_ += now - waitingSince_;
        waiting_ = false;
    }
    if (out_.capacity() > kKeptRoom)
        std::string().swap(out_);
    else
        out_.clear();
    written_ = 0;
    return Write::Done;
}

void ReplyQueue::taken(size_t bytes)
{
    credit_ = bytes < allowance_ - credit_ ? credit_ + bytes : allowance_;
}

bool ReplyQueue::writeTooSlow(Clock::time_point now)
{
    if (!waiting_ || waitedBefore_ + (now - waitingSince_) < window_)
        return false;
    if (behindTheMinimum(now))
        return true;
    // The window is paid for; the next one begins.
    credit_ -= minimum_;
    waitingSince_ = now;
    waitedBefore_ = Clock::duration(0);
    return false;
}

bool ReplyQueue::behindTheMinimum(Clock::time_point now) const
{
    if (!waiting_)
        return false;
    const Clock::duration waited =
        std::clamp(waitedBefore_ + (now - waitingSince_), Clock::duration(0), window_);
    // credit / minimum < waited / window, in integers wide enough for any of them
    using Wide = unsigned __int128;
    return Wide(credit_) * Wide(window_.count()) < Wide(minimum_) * Wide(waited.count());
}

ReplyQueue::Clock::time_point ReplyQueue::nextJudgement() const
{
    return waiting_ ? waitingSince_ + (window_ - waitedBefore_) : Clock::time_point::max();
}

void ReplyQueue::clear()
{
    account(-static_cast<long>(unwritten()));
    std::string().swap(out_);
    written_ = 0;
    waiting_ = false;
    waitedBefore_ = Clock::duration(0);
    credit_ = 0;
}

} // namespace server
