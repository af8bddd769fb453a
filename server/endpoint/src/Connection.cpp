// A client connection's phases and what moves it from one to the next.
#include "Connection.h"
#include "RequestFraming.h"
#include "Replies.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace server {

namespace {

// What the kernel keeps of a connection's replies not yet sent: beyond it a
// socket takes no more, so replies do not pile up in the kernel behind a
// client that does not read.
constexpr int kUnsentLimit = 16 * 1024;

// Ending: the send queue is looked at after this, then at twice the step
// before, up to the longest step; once it is empty, at the longest.
constexpr std::chrono::milliseconds kFirstLook{5};
constexpr std::chrono::milliseconds kLongestLook{250};

// Ending: what is read and dropped at one look at most.
constexpr size_t kDropPerEvent = 256 * 1024;

// Ending: the receive buffer, so that a client that goes on sending gets
// little in between the looks.
constexpr int kEndingReceiveBuffer = 4096;

const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

} // namespace

Connection::Connection(uint64_t id, int fd, uint32_t address, Pistache::Address peer, const ConnectionLimits &limits,
                       Clock::time_point now, Admission::Ticket ticket, std::function<Clock::time_point()> clock)
    : id_(id), fd_(fd), socket_(std::make_shared<ReplySocket>(fd)), share_(std::make_shared<JobShare>()),
      address_(address), peer_(std::move(peer)),
      limits_(limits), opened_(now), ticket_(std::move(ticket)), since_(now), clock_(std::move(clock)),
      replies_(limits.writeWindow, limits.writeMinimum, limits.writeAllowance, ticket_.unwritten())
{
    setsockopt(fd_, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentLimit, sizeof kUnsentLimit);
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // a reply goes out at once, not behind an ACK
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
        return (ended_ ? 0u : static_cast<uint32_t>(EPOLLIN | EPOLLRDHUP)) |
               (replies_.empty() ? 0u : static_cast<uint32_t>(EPOLLOUT));
    case Phase::Routing:
    case Phase::Delayed:
        // The client's end, once; a reset still shows (EPOLLERR, EPOLLHUP).
        return ended_ || endSeen_ ? 0u : static_cast<uint32_t>(EPOLLRDHUP);
    case Phase::Writing:
    case Phase::Closing:
        return EPOLLOUT;
    case Phase::Ending:
        return EPOLLRDHUP; // its input is read at the looks only
    case Phase::Deserted:
    case Phase::Gone:
        break;
    }
    return 0;
}

void Connection::enter(Phase phase, Clock::time_point now)
{
    auto reading = [](Phase p) { return p == Phase::Head || p == Phase::Body; };
    if (reading(phase)) {
        // Its bytes were read now, or before the reply to the request
        // before it: then the request begins now.
        const Clock::time_point read = std::max(now, lastRead_);
        if (!reading(phase_))
            begun_ = read; // the request's first byte
        if (read - begun_ < kHeadGrace)
            firstBytes_ = input_.size();
    }
    if (phase != phase_)
        since_ = now;
    phase_ = phase;
}

void Connection::onEvents(uint32_t events, Clock::time_point now)
{
    if (fd_ < 0)
        return;
    if ((events & EPOLLERR) != 0) {
        gone();
        return;
    }
    if ((events & EPOLLRDHUP) != 0)
        endSeen_ = true; // read in its turn, after the bytes before it
    if ((events & EPOLLIN) != 0)
        inputTold_ = true; // until a read takes it
    switch (phase_) {
    case Phase::Idle:
    case Phase::Head:
    case Phase::Body:
        if ((events & EPOLLOUT) != 0)
            writeOut(now); // a 100 Continue
        if (fd_ >= 0 && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)) != 0)
            readInput(now);
        return;
    case Phase::Ending:
        drain(now);
        return;
    case Phase::Writing:
    case Phase::Closing:
    case Phase::Routing:
    case Phase::Delayed:
        if ((events & EPOLLHUP) != 0) {
            gone(); // both ways shut: a reset
            return;
        }
        if ((events & EPOLLRDHUP) != 0 && (phase_ == Phase::Routing || phase_ == Phase::Delayed))
            onEndWhileRouted();
        if ((events & EPOLLOUT) != 0 && (phase_ == Phase::Writing || phase_ == Phase::Closing))
            writeOut(now);
        return;
    case Phase::Deserted:
    case Phase::Gone:
        return;
    }
}

ssize_t Connection::receive(int &error)
{
    // One byte over the largest request, so that the framing sees one that
    // is over it.
    const size_t most = limits_.requestLimit + 1;
    const size_t had = input_.size();
    if (ended_ || had >= most)
        return 0;
    input_.resize(most);
    ssize_t n;
    do
        n = ::recv(fd_, &input_[had], most - had, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    error = n < 0 ? errno : 0;
    if (n > 0)
        lastRead_ = clock_();
    input_.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n >= 0 || error == EAGAIN || error == EWOULDBLOCK)
        inputTold_ = input_.size() >= most; // a full read may have left more
    if (n == 0)
        ended_ = true;
    return n;
}

void Connection::readInput(Clock::time_point now)
{
    int error = 0;
    if (receive(error) < 0) {
        if (error != EAGAIN && error != EWOULDBLOCK)
            gone();
        return;
    }
    frame(now);
}

bool Connection::lastBeforeTheEnd(size_t requestLength)
{
    // Its end is behind what it sent, and a recv that returns bytes does not
    // return the end with them: read until the end, a failure (which shows
    // at the next event) or the input full.
    int error = 0;
    if (!ended_ && endSeen_)
        while (!ended_ && receive(error) > 0) {
        }
    if (!ended_)
        return false;
    if (requestLength >= input_.size())
        return true;
    const FramedRequest rest =
        frameRequest(input_.data() + requestLength, input_.size() - requestLength, limits_.requestLimit);
    return !rest.whole && !rest.refusal; // an unfinished request is not answered
}

void Connection::onEndWhileRouted()
{
    if (!lastBeforeTheEnd(0))
        return; // a request follows, or the end is behind what the framing cannot hold yet
    share_->lastRequest.store(true, std::memory_order_release);
    if (phase_ == Phase::Delayed && !delayed_.closes) {
        delayed_.bytes = sayingClose(delayed_.bytes);
        delayed_.closes = true;
    }
}

void Connection::closeIfLast(Outcome &outcome) const
{
    // What a worker has written already cannot be changed.
    if (!outcome.closes && outcome.written == 0 && share_->lastRequest.load(std::memory_order_acquire)) {
        outcome.bytes = sayingClose(outcome.bytes);
        outcome.closes = true;
    }
}

void Connection::frame(Clock::time_point now)
{
    const FramedRequest request =
        input_.empty() ? FramedRequest() : frameRequest(input_.data(), input_.size(), limits_.requestLimit, framing_);
    if (request.refusal) {
        http11_ = request.http11 || !request.headWhole;
        headRequest_ = request.head;
        refuse(request.refusal.status, request.refusal.reason, now);
        return;
    }
    if (request.whole) {
        Job job;
        job.connection = id_;
        job.address = address_;
        job.bytes = request.toRead;
        job.bytes.append(input_, request.bodyStart, request.length - request.bodyStart);
        job.head = request.head;
        job.http11 = request.http11;
        job.closes = request.closes || lastBeforeTheEnd(request.length);
        job.read = request.toRead.compare(0, 4, "GET ") == 0; // a HEAD reads as its GET
        job.peer = peer_;
        job.share = share_;
        if (replies_.empty())
            job.socket = socket_; // nothing before its reply: the worker may write it
        input_.erase(0, request.length);
        framing_.reset();
        http11_ = request.http11;
        headRequest_ = request.head;
        routedRead_ = job.read;
        credentials_ = request.credentials;
        job_ = std::move(job);
        enter(Phase::Routing, now);
        return;
    }
    if (ended_) {
        // Nothing more comes: all the client sent whole is answered, and a
        // request it left unfinished cannot be. Its end is read, so closing
        // loses nothing written.
        close();
        return;
    }
    if (!request.begun) {
        enter(Phase::Idle, now);
        return;
    }
    http11_ = request.http11 || !request.headWhole;
    headRequest_ = request.head;
    if (request.headWhole) {
        const bool headNew = phase_ != Phase::Body;
        if (headNew) {
            declared_ = request.declared;
            credentials_ = request.credentials;
        }
        enter(Phase::Body, now);
        if (headNew && request.expectsContinue) {
            replies_.push(kContinue); // the head is whole, the body has yet to come
            writeOut(now);
        }
        return;
    }
    enter(Phase::Head, now);
}

void Connection::onOutcome(Outcome outcome, Clock::time_point now)
{
    if (phase_ == Phase::Deserted) {
        phase_ = Phase::Gone; // its request is done
        return;
    }
    if (phase_ != Phase::Routing)
        return;
    answered_ = true;
    closeIfLast(outcome);
    if (outcome.delay.count() > 0) {
        delayed_ = std::move(outcome);
        delayedUntil_ = now + delayed_.delay;
        enter(Phase::Delayed, now);
        return;
    }
    deliver(outcome.bytes, outcome.closes, now, std::min(outcome.written, outcome.bytes.size()));
}

void Connection::awaitReply(bool inputWatched)
{
    if (phase_ == Phase::Routing)
        share_->wakeForReply.store(!inputWatched || !input_.empty() || ended_ || endSeen_);
}

void Connection::onWithdrawn()
{
    if (phase_ == Phase::Deserted)
        phase_ = Phase::Gone;
}

void Connection::deliver(const std::string &bytes, bool closes, Clock::time_point now, size_t written)
{
    if (closes)
        lastReply(now);
    answered_ = true;
    replies_.taken(written);
    replies_.push(bytes.data() + written, bytes.size() - written);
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
    if (phase_ == Phase::Closing)
        startEnding(now);
    else if (phase_ == Phase::Writing) {
        replied_ = now;
        frame(now); // the next request may be in what was read
    }
}

void Connection::startEnding(Clock::time_point now)
{
    // FIN after the reply; what the client still sends is read and dropped
    // until the reply has left, so that its arrival does not reset it.
    ::shutdown(fd_, SHUT_WR);
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kEndingReceiveBuffer, sizeof kEndingReceiveBuffer);
    input_.clear();
    framing_.reset();
    ticket_.linger();
    enter(Phase::Ending, now);
    lookStep_ = kFirstLook;
    nextLook_ = now;
    drain(now);
}

void Connection::drain(Clock::time_point now)
{
    char buffer[16384];
    size_t dropped = 0;
    while (dropped < kDropPerEvent) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            dropped += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        close(); // the client's end, after all it sent: nothing is lost; or an error
        return;
    }
    if (dropped > 0)
        heard_ = now;
    if (now >= nextLook_) {
        int unsent = 0;
        const bool left = ioctl(fd_, SIOCOUTQ, &unsent) != 0 || unsent == 0;
        if (left && (now - heard_ >= kQuiet || now - since_ >= linger_)) {
            close(); // all written has left and is acknowledged, and the client has stopped or had its time
            return;
        }
        nextLook_ = now + lookStep_;
        if (since_ + linger_ > now)
            nextLook_ = std::min(nextLook_, since_ + linger_);
        lookStep_ = left ? kLongestLook : std::min<Clock::duration>(lookStep_ * 2, kLongestLook);
    }
    if (now - since_ >= limits_.ending)
        close();
}

void Connection::refuse(int code, const std::string &text, Clock::time_point now)
{
    deliver(refusalBytes(http11_, headRequest_, code, text), true, now);
    input_.clear(); // after its reply is told what came: nothing more of it is framed
    framing_.reset();
}

void Connection::lastReply(Clock::time_point now)
{
    // Told while its request comes, or with bytes read behind it, the
    // client may still be sending; after a whole request it has stopped,
    // unless what a look finds says otherwise.
    const bool reading = phase_ == Phase::Idle || phase_ == Phase::Head || phase_ == Phase::Body;
    heard_ = reading || !input_.empty() ? now : now - kQuiet;
    linger_ = std::min<Clock::duration>(kLinger, phase_ == Phase::Body ? bodyAllowance() : limits_.head);
}

Connection::Clock::duration Connection::bodyAllowance() const
{
    return limits_.bodyGrace + std::chrono::seconds(declared_ / limits_.bodyRate);
}

void Connection::onClock(Clock::time_point now)
{
    if (now < nextDeadline())
        return;
    switch (phase_) {
    case Phase::Idle:
        close();
        return;
    case Phase::Ending:
        drain(now);
        return;
    case Phase::Head:
    case Phase::Body:
        refuse(408, kRequestTimeout, now);
        return;
    case Phase::Delayed:
        deliver(delayed_.bytes, delayed_.closes, now);
        return;
    case Phase::Writing:
    case Phase::Closing:
        if (replies_.writeTooSlow(now))
            reset();
        return;
    case Phase::Routing:
    case Phase::Deserted:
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
        return since_ + bodyAllowance();
    case Phase::Delayed:
        return delayedUntil_;
    case Phase::Writing:
    case Phase::Closing:
        return replies_.nextJudgement();
    case Phase::Ending:
        return std::min<Clock::time_point>(nextLook_, since_ + limits_.ending);
    case Phase::Routing:
    case Phase::Deserted:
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

ConnectionView Connection::view(Clock::time_point now) const
{
    ConnectionView view;
    view.phase = phase_;
    view.holdsSlot = ticket_.holdsSlot();
    // The poll is level-triggered and watches every idle connection's input:
    // what it has not told of has not come.
    view.bytesWaiting = phase_ == Phase::Idle && view.holdsSlot && inputTold_;
    view.sinceFirstByte = now - begun_;
    view.firstBytes = firstBytes_;
    view.bytes = input_.size();
    view.behindTheMinimum = replies_.behindTheMinimum(now);
    view.signedIn = share_->signedIn.load(std::memory_order_acquire);
    view.answered = answered_;
    view.credentials = credentials_;
    view.checkFailed = checkFailed();
    view.opened = opened_;
    view.since = since_;
    view.replied = replied_;
    return view;
}

void Connection::evict(Heard heard, Clock::time_point now)
{
    switch (heard) {
    case Heard::Nothing:
        return;
    case Heard::End: {
        // As at its idle limit, unless a request has come since the choice
        // looked: that one hears 503.
        int error = 0;
        if (receive(error) <= 0) {
            close();
            return;
        }
        [[fallthrough]];
    }
    case Heard::TooMany:
        ticket_.linger(); // the slot is the new connection's at once
        routedRead_ = false;
        refuse(503, kTooManyConnections, now);
        return;
    case Heard::AfterDelay:
        ticket_.linger();
        delayed_.bytes = sayingClose(delayed_.bytes);
        delayed_.closes = true;
        return;
    case Heard::Reset:
        reset();
        return;
    case Heard::Dropped:
        phase_ = Phase::Gone; // the endpoint has taken its request back
        return;
    }
}

void Connection::reapIfEnded()
{
    if (phase_ != Phase::Idle || ended_ || !input_.empty())
        return;
    char byte;
    if (::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
        close();
}

void Connection::stop(Clock::time_point now)
{
    switch (phase_) {
    case Phase::Writing:
        lastReply(now);
        enter(Phase::Closing, now);
        return;
    case Phase::Closing:
        return;
    case Phase::Idle:
    case Phase::Head:
    case Phase::Body:
    case Phase::Delayed:
    case Phase::Routing:
        if (!replies_.empty()) { // a 100 Continue
            close();
            return;
        }
        delayed_ = Outcome();
        startEnding(now); // told nothing, it is not waited for
        return;
    case Phase::Ending:
        return;
    case Phase::Deserted:
    case Phase::Gone:
        phase_ = Phase::Gone;
        return;
    }
}

void Connection::gone()
{
    const bool routing = phase_ == Phase::Routing;
    close();
    if (routing)
        phase_ = Phase::Deserted; // its request is still with the workers
}

void Connection::reset()
{
    const ::linger now{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close();
}

void Connection::close()
{
    if (fd_ >= 0) {
        socket_->close(); // under its lock: no worker writes to the number once it is reused
        fd_ = -1;
    }
    replies_.clear();
    std::string().swap(input_);
    framing_.reset();
    job_.reset();
    phase_ = Phase::Gone;
}

} // namespace server
