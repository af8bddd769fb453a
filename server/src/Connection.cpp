// A client connection's phases and what moves it from one to the next.
#include "Connection.h"
#include "RequestFraming.h"
#include "Replies.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace server {

namespace {

// What the kernel keeps of a connection's replies not yet sent: beyond it a
// socket takes no more, so replies do not pile up in the kernel behind a
// client that does not read.
constexpr int kUnsentLimit = 16 * 1024;

const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

} // namespace

Connection::Connection(uint64_t id, int fd, uint32_t address, Pistache::Address peer, const ConnectionLimits &limits,
                       Clock::time_point now)
    : id_(id), fd_(fd), address_(address), peer_(std::move(peer)), limits_(limits), since_(now),
      replies_(limits.writeWindow, limits.writeMinimum)
{
    setsockopt(fd_, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentLimit, sizeof kUnsentLimit);
}

Connection::~Connection()
{
    close();
}

uint32_t Connection::events() const
{
    switch (phase_) {
    case Phase::Idle:
    case Phase::Head:
    case Phase::Body:
        return EPOLLIN | EPOLLRDHUP | (replies_.empty() ? 0u : static_cast<uint32_t>(EPOLLOUT));
    case Phase::Routing:
    case Phase::Held:
        return EPOLLRDHUP;
    case Phase::Writing:
    case Phase::Closing:
        return EPOLLOUT | EPOLLRDHUP;
    case Phase::Ending:
        return EPOLLIN | EPOLLRDHUP;
    case Phase::Gone:
        break;
    }
    return 0;
}

void Connection::enter(Phase phase, Clock::time_point now)
{
    if (phase != phase_)
        since_ = now;
    phase_ = phase;
}

void Connection::onEvents(uint32_t events, Clock::time_point now)
{
    if (phase_ == Phase::Gone)
        return;
    if ((events & EPOLLERR) != 0) {
        gone();
        return;
    }
    switch (phase_) {
    case Phase::Idle:
    case Phase::Head:
    case Phase::Body:
        if ((events & EPOLLOUT) != 0)
            writeOut(now); // a 100 Continue
        if (phase_ != Phase::Gone && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)) != 0)
            readInput((events & (EPOLLRDHUP | EPOLLHUP)) != 0, now);
        return;
    case Phase::Ending:
        drain(now);
        return;
    case Phase::Writing:
    case Phase::Closing:
        if ((events & (EPOLLRDHUP | EPOLLHUP)) != 0) {
            gone();
            return;
        }
        if ((events & EPOLLOUT) != 0)
            writeOut(now);
        return;
    case Phase::Routing:
    case Phase::Held:
        if ((events & (EPOLLRDHUP | EPOLLHUP)) != 0)
            gone();
        return;
    case Phase::Gone:
        return;
    }
}

void Connection::readInput(bool ended, Clock::time_point now)
{
    const size_t room = input_.size() < limits_.requestLimit ? limits_.requestLimit - input_.size() : 0;
    if (room == 0) {
        frame(now); // never reached: a full input is framed or refused at once
        return;
    }
    const size_t had = input_.size();
    input_.resize(had + room);
    ssize_t n;
    do
        n = ::recv(fd_, &input_[had], room, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    input_.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n == 0 || (n > 0 && ended)) {
        // The client has ended its side: a change it sent whole is still
        // made, nothing more is answered.
        frame(now);
        if (job_ && job_->read)
            job_.reset();
        gone();
        return;
    }
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            gone();
        return;
    }
    frame(now);
}

void Connection::frame(Clock::time_point now)
{
    if (input_.empty()) {
        enter(Phase::Idle, now);
        return;
    }
    const FramedRequest request = frameRequest(input_.data(), input_.size(), limits_.requestLimit);
    http11_ = request.http11 || !request.headWhole;
    headRequest_ = request.head;
    if (request.refusal) {
        refuse(request.refusal.status, request.refusal.reason, now);
        return;
    }
    if (!request.begun) {
        enter(Phase::Idle, now);
        return;
    }
    if (request.whole) {
        Job job;
        job.connection = id_;
        job.bytes = request.toRead;
        job.bytes.append(input_, request.bodyStart, request.length - request.bodyStart);
        job.head = request.head;
        job.http11 = request.http11;
        job.closes = request.closes;
        job.read = request.toRead.compare(0, 4, "GET ") == 0; // a HEAD reads as its GET
        job.peer = peer_;
        input_.erase(0, request.length);
        routedRead_ = job.read;
        job_ = std::move(job);
        enter(Phase::Routing, now);
        return;
    }
    if (input_.size() >= limits_.requestLimit) {
        refuse(413, kTooLarge, now);
        return;
    }
    if (request.headWhole) {
        if (phase_ != Phase::Body) {
            declared_ = request.declared;
            enter(Phase::Body, now);
            if (request.expectsContinue) {
                replies_.push(kContinue); // the head is whole, the body has yet to come
                writeOut(now);
            }
        }
        return;
    }
    enter(Phase::Head, now);
}

void Connection::onOutcome(Outcome outcome, Clock::time_point now)
{
    if (phase_ != Phase::Routing)
        return;
    if (outcome.delay.count() > 0) {
        held_ = std::move(outcome);
        heldUntil_ = now + held_.delay;
        enter(Phase::Held, now);
        return;
    }
    deliver(outcome.bytes, outcome.closes, now);
}

void Connection::deliver(const std::string &bytes, bool closes, Clock::time_point now)
{
    replies_.push(bytes);
    enter(closes ? Phase::Closing : Phase::Writing, now);
    writeOut(now);
}

void Connection::writeOut(Clock::time_point now)
{
    switch (replies_.writeTo(fd_, now)) {
    case ReplyQueue::Write::Blocked:
        return;
    case ReplyQueue::Write::Failed:
        gone();
        return;
    case ReplyQueue::Write::Done:
        break;
    }
    if (phase_ == Phase::Closing) {
        // FIN after the reply; what the client still sends is read and
        // dropped for a while, so that its arrival does not reset the reply.
        ::shutdown(fd_, SHUT_WR);
        drained_ = 0;
        enter(Phase::Ending, now);
        return;
    }
    if (phase_ == Phase::Writing)
        frame(now); // the next request may be in what was read
}

void Connection::drain(Clock::time_point now)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            drained_ += static_cast<size_t>(n);
            if (drained_ >= limits_.endingBytes) {
                close();
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && now - since_ < limits_.ending)
            return;
        close(); // the client's end, an error, or the time is up
        return;
    }
}

void Connection::refuse(int code, const std::string &text, Clock::time_point now)
{
    input_.clear();
    deliver(refusalBytes(http11_, headRequest_, code, text), true, now);
}

void Connection::onClock(Clock::time_point now)
{
    if (now < nextDeadline())
        return;
    switch (phase_) {
    case Phase::Idle:
    case Phase::Ending:
        close();
        return;
    case Phase::Head:
    case Phase::Body:
        refuse(408, kRequestTimeout, now);
        return;
    case Phase::Held:
        deliver(held_.bytes, held_.closes, now);
        return;
    case Phase::Writing:
    case Phase::Closing:
        if (replies_.writeTooSlow(now))
            reset();
        return;
    case Phase::Routing:
    case Phase::Gone:
        return;
    }
}

Connection::Clock::time_point Connection::nextDeadline() const
{
    switch (phase_) {
    case Phase::Idle:
        return since_ + limits_.idle;
    case Phase::Head:
        return since_ + limits_.head;
    case Phase::Body:
        return since_ + limits_.bodyGrace + std::chrono::seconds(declared_ / limits_.bodyRate);
    case Phase::Held:
        return heldUntil_;
    case Phase::Writing:
    case Phase::Closing:
        return replies_.nextJudgement();
    case Phase::Ending:
        return since_ + limits_.ending;
    case Phase::Routing:
    case Phase::Gone:
        break;
    }
    return Clock::time_point::max();
}

std::optional<Job> Connection::takeJob()
{
    std::optional<Job> job;
    job.swap(job_);
    return job;
}

void Connection::gone()
{
    if (phase_ == Phase::Routing && routedRead_)
        cancelRead_ = true;
    close();
}

void Connection::reset()
{
    const linger now{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close();
}

void Connection::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    replies_.clear();
    std::string().swap(input_);
    phase_ = Phase::Gone;
}

} // namespace server
