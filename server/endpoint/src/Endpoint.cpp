// The endpoint's thread: accept, the poll over the connections, the replies
// coming back from the route workers, and the connections' clocks. Whom it
// admits and who makes room: EndpointAdmission.cpp.
#include "Endpoint.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Poll tags of the endpoint's own descriptors; connections count from kFirstConnection.
constexpr uint64_t kListenTag = 1;
constexpr uint64_t kWakeTag = 2;
constexpr uint64_t kSignalTag = 3;
constexpr uint64_t kFirstConnection = 16;

// The most the poll tells before a choice: as many as there can be
// connections (with a slot and ending) and the endpoint's own descriptors.
constexpr int kNewsBatch = static_cast<int>(2 * kConnectionLimit) + 4;

// The longest the poll waits, deadlines or not: shutdown() and the workers
// wake it at once through the wake descriptor, so this is only a backstop.
constexpr std::chrono::milliseconds kLongestWait{250};

// Memory the connections held is given back this often at most, once
// enough of them have closed.
constexpr std::chrono::seconds kTrimInterval{1};
constexpr size_t kTrimAfterClosed = 8;

// The system's error with what failed: its text "<what>: <strerror>", its
// code the errno, for a caller that tells one failure from another.
std::system_error failure(const std::string &what)
{
    return std::system_error(errno, std::generic_category(), what);
}

// The descriptors open in the process now; counted once, when serving starts.
size_t descriptorsOpen()
{
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return 0;
    size_t open = 0;
    while (readdir(dir) != nullptr)
        open++;
    closedir(dir);
    return open > 3 ? open - 3 : 0; // ".", ".." and the directory's own
}

// The most connects the kernel queues for the listening socket: listen()
// cuts a backlog to net.core.somaxconn, so that is asked for; when it cannot
// be read, the kernel's own default, cut the same way. A burst of clients
// then waits there, not for their SYNs to be sent again.
int largestBacklog()
{
    int most = 0;
    if (FILE *limit = fopen("/proc/sys/net/core/somaxconn", "re")) {
        if (fscanf(limit, "%d", &most) != 1)
            most = 0;
        fclose(limit);
    }
    return most > 0 ? most : 4096;
}

} // namespace

Endpoint::Endpoint(Pistache::Address address) : address_(std::move(address)), nextId_(kFirstConnection) {}

Endpoint::~Endpoint()
{
    shutdown();
    for (int fd : {listenFd_, pollFd_, wakeFd_})
        if (fd >= 0)
            ::close(fd);
}

void Endpoint::init(const EndpointOptions &options)
{
    options_ = options;
    if (options_.descriptorLimit == 0)
        options_.descriptorLimit = descriptorLimitNow();
    pollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (pollFd_ < 0)
        throw failure("cannot make the endpoint's poll");
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        throw failure("cannot make the endpoint's wake descriptor");
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw failure("cannot make the listening socket");
    if (options_.reuseAddr) {
        const int one = 1;
        setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(address_.port()));
    if (inet_pton(AF_INET, address_.host().c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + address_.host());
    if (bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        throw failure("cannot bind " + address_.host() + ":" + std::to_string(static_cast<uint16_t>(address_.port())));
    socklen_t length = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &length);
    port_ = ntohs(addr.sin_port);
    watch(listenFd_, EPOLLIN, kListenTag, true);
    watch(wakeFd_, EPOLLIN, kWakeTag, true);
}

void Endpoint::setHandler(const Pistache::Rest::Router &router)
{
    router_ = std::make_shared<Pistache::Rest::Router>(router);
}

void Endpoint::watch(int fd, uint32_t events, uint64_t tag, bool add)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = tag;
    if (epoll_ctl(pollFd_, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event) != 0 && add)
        throw failure("cannot poll a descriptor");
}

void Endpoint::wake()
{
    const uint64_t one = 1;
    ssize_t n;
    do
        n = ::write(wakeFd_, &one, sizeof one);
    while (n < 0 && errno == EINTR);
}

void Endpoint::start(const sigset_t *stopSignals)
{
    if (pollFd_ < 0 || !router_)
        throw std::runtime_error("the endpoint is not set up");
    if (stopSignals != nullptr) {
        signalFd_ = signalfd(-1, stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
        if (signalFd_ < 0)
            throw failure("cannot make the endpoint's signal descriptor");
        watch(signalFd_, EPOLLIN, kSignalTag, true);
    }
    if (listen(listenFd_, options_.backlog > 0 ? options_.backlog : largestBacklog()) != 0)
        throw failure("cannot listen");
    admission_ = std::make_unique<Admission>(options_.descriptorLimit, descriptorsOpen());
    workers_ = std::make_unique<RouteWorkers>(*router_, options_.threads, options_.limits.requestLimit,
                                              [this] { wake(); }, admission_.get());
    lastTrim_ = Clock::now();
}

void Endpoint::finish()
{
    // No request starts from now on; the running ones finish, and their
    // replies are written. Every connection then ends as after its last
    // reply, so that what was written is delivered to a client that reads
    // it, for stopGrace at most; then all are closed.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (options_.onStop)
        options_.onStop();
    workers_->stop();
    auto now = Clock::now();
    for (Outcome &outcome : workers_->takeOutcomes()) {
        const uint64_t id = outcome.connection;
        auto it = connections_.find(id);
        if (it != connections_.end() && outcome.delay.count() == 0) { // a delayed refusal goes with its connection
            it->second.connection->onOutcome(std::move(outcome), now);
            settle(id);
        }
    }
    std::vector<uint64_t> ids;
    for (const auto &entry : connections_)
        ids.push_back(entry.first);
    for (uint64_t id : ids) {
        auto it = connections_.find(id);
        if (it == connections_.end())
            continue;
        it->second.connection->stop(now);
        settle(id);
    }
    const auto deadline = now + options_.stopGrace;
    epoll_event events[64];
    while (!connections_.empty() && now < deadline) {
        const int n = pollRound(events, 64, now, deadline);
        if (n < 0 && errno != EINTR)
            break;
        now = Clock::now();
        for (int i = 0; i < n; i++) {
            const uint64_t tag = events[i].data.u64;
            auto it = connections_.find(tag);
            if (tag < kFirstConnection || it == connections_.end())
                continue;
            it->second.connection->onEvents(events[i].events, now);
            settle(tag);
        }
        clockPass(now);
    }
    connections_.clear();
    lingerOrder_.clear();
    if (signalFd_ >= 0) {
        ::close(signalFd_);
        signalFd_ = -1;
    }
}

void Endpoint::serve(const sigset_t *stopSignals)
{
    start(stopSignals);
    try {
        loop();
    } catch (...) {
        finish(); // the workers end before what they use may go
        throw;
    }
    finish();
}

void Endpoint::serveThreaded()
{
    start(nullptr);
    thread_ = std::thread([this] {
        try {
            loop();
        } catch (const std::exception &e) {
            fprintf(stderr, "the endpoint stops: %s\n", e.what());
        }
        finish();
    });
}

void Endpoint::shutdown()
{
    stop_ = true;
    if (wakeFd_ >= 0)
        wake();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void Endpoint::loop()
{
    epoll_event events[64];
    while (!stop_) {
        Clock::time_point now = Clock::now();
        // A worker that wrote its reply whole does not wake the endpoint
        // unless asked (Connection::awaitReply): what came so is taken
        // before the wait, and its connections' deadlines with it.
        while (workers_->outcomesPending())
            takeOutcomes(now);
        const int n = pollRound(events, 64, now, accepting_ ? now + kLongestWait : std::min(now + kLongestWait, acceptResume_));
        if (n < 0 && errno != EINTR)
            throw failure("the endpoint's poll failed");
        now = Clock::now();
        for (int i = 0; i < n; i++)
            if (events[i].data.u64 == kWakeTag) {
                uint64_t count;
                (void)!::read(wakeFd_, &count, sizeof count); // one read takes every wake
            }
        // The outcomes before the connections' news: a client that has read
        // its reply may have sent its next request already.
        if (workers_->outcomesPending())
            takeOutcomes(now);
        bool toAccept = false;
        for (int i = 0; i < n; i++) {
            const uint64_t tag = events[i].data.u64;
            if (tag == kListenTag) {
                toAccept = true; // after the connections' own news: an end read frees its slot first
            } else if (tag == kWakeTag) {
                continue;
            } else if (tag == kSignalTag) {
                signalfd_siginfo info;
                while (::read(signalFd_, &info, sizeof info) > 0) {
                }
                stop_ = true;
            } else {
                onConnectionEvents(events[i], now);
            }
        }
        if (toAccept)
            acceptSome(now);
        if (!accepting_ && now >= acceptResume_) {
            accepting_ = true;
            watch(listenFd_, EPOLLIN, kListenTag, false);
        }
        clockPass(now);
        if (workers_->holdsBack())
            workers_->release([this](uint32_t address) { return mayRun(address); });
        if (closedSinceTrim_ > 0 && (closedSinceTrim_ >= kTrimAfterClosed || connections_.empty()) &&
            now - lastTrim_ >= kTrimInterval) {
            malloc_trim(0); // what the clients' connections held goes back to the system
            closedSinceTrim_ = 0;
            lastTrim_ = now;
        }
    }
}

void Endpoint::onConnectionEvents(const epoll_event &event, Clock::time_point now)
{
    const uint64_t tag = event.data.u64;
    auto it = connections_.find(tag);
    if (tag < kFirstConnection || it == connections_.end())
        return;
    if ((event.events & EPOLLIN) != 0 && it->second.connection->phase() == Connection::Phase::Routing) {
        // The client may have read the reply its worker wrote and sent its
        // next request before the worker handed the outcome back (the
        // client, woken by the write, can run first): that write is waited
        // for, so that the request is read now, not after a wake.
        takeOutcomes(now, true);
        it = connections_.find(tag);
        if (it == connections_.end())
            return;
    }
    it->second.connection->onEvents(event.events, now);
    settle(tag, event.events);
}

void Endpoint::takeNews(Clock::time_point now)
{
    // The poll is level-triggered and watches the input of every connection
    // that reads, so what it does not tell of has not come: the other
    // connections are not asked. Its own descriptors wait for the next round.
    epoll_event events[kNewsBatch];
    int n;
    do
        n = epoll_wait(pollFd_, events, kNewsBatch, 0);
    while (n < 0 && errno == EINTR);
    for (int i = 0; i < n; i++)
        onConnectionEvents(events[i], now);
}

int Endpoint::pollRound(epoll_event *events, int most, Clock::time_point now, Clock::time_point latest)
{
    Clock::time_point next = latest;
    for (const auto &entry : connections_)
        next = std::min(next, entry.second.connection->nextDeadline());
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return epoll_wait(pollFd_, events, most, static_cast<int>(std::max<long long>(wait, 0)));
}

void Endpoint::takeOutcomes(Clock::time_point now, bool withRepliesBeingWritten)
{
    for (Outcome &outcome : workers_->takeOutcomes(withRepliesBeingWritten)) {
        auto it = connections_.find(outcome.connection);
        if (it == connections_.end())
            continue;
        const uint64_t id = outcome.connection;
        // Its clocks from when it came: one not woken for is taken late.
        const Clock::time_point came = std::min(now, outcome.done);
        Entry &entry = it->second;
        entry.connection->onOutcome(std::move(outcome), came);
        if (!entry.failed && entry.connection->checkFailed()) {
            entry.failed = true;
            turnover_.turnedOver(entry.connection->address(), now);
        }
        settle(id);
    }
}

void Endpoint::clockPass(Clock::time_point now)
{
    std::vector<uint64_t> due;
    for (const auto &entry : connections_)
        if (entry.second.connection->nextDeadline() <= now)
            due.push_back(entry.first);
    for (uint64_t id : due) {
        auto it = connections_.find(id); // an earlier one's end may have ended it
        if (it == connections_.end())
            continue;
        it->second.connection->onClock(now);
        settle(id);
    }
}

void Endpoint::settle(uint64_t id, uint32_t fired)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    Entry &entry = it->second;
    Connection &connection = *entry.connection;
    if (std::optional<Job> job = connection.takeJob())
        dispatch(std::move(*job));
    if (connection.readToCancel() && workers_->cancel(id))
        connection.onWithdrawn();
    switch (connection.phase()) {
    case Connection::Phase::Gone:
        connections_.erase(it); // its ticket goes back with it; its descriptor is closed, the poll forgets it
        closedSinceTrim_++;
        return;
    case Connection::Phase::Deserted:
        entry.watched = 0; // no descriptor any more
        return;
    default:
        break;
    }
    if (!entry.lingering && !connection.ticketHoldsSlot()) {
        entry.lingering = true;
        limitLingering(id, connection.address());
        it = connections_.find(id);
        if (it == connections_.end())
            return;
    }
    // Input is left watched in a phase that does not read it until some
    // comes then, so that a request and its reply change nothing in the poll.
    Entry &now = it->second;
    const uint32_t wanted = now.connection->events();
    uint32_t events = wanted;
    constexpr uint32_t kInput = EPOLLIN | EPOLLRDHUP;
    if ((now.watched & EPOLLIN) != 0 && ((fired & kInput) == 0 || (now.wanted & EPOLLIN) != 0))
        events |= now.watched & kInput;
    now.wanted = wanted;
    if (events != now.watched) {
        watch(now.connection->fd(), events, id, false);
        now.watched = events;
    }
    now.connection->awaitReply((events & EPOLLIN) != 0);
}

bool Endpoint::mayRun(uint32_t address) const
{
    return admission_->unwrittenOf(address) < kReplyShare;
}

void Endpoint::dispatch(Job job)
{
    const bool heldBack = !mayRun(job.address);
    workers_->submit(std::move(job), heldBack);
}

void Endpoint::acceptSome(Clock::time_point now)
{
    // A few at a time: the connections served are looked at in between.
    for (int i = 0; i < 32; i++) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(listenFd_, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // No descriptor for it: the client waits in the backlog.
                accepting_ = false;
                acceptResume_ = now + options_.acceptBackoff;
                watch(listenFd_, 0, kListenTag, false);
            }
            return;
        }
        const uint32_t address = peer.sin_addr.s_addr;
        Admission::Ticket ticket;
        const bool admitted = admit(address, ticket, now);
        if (!admitted) {
            // A refusal at the address's own share is no turnover: a client
            // opening more connections at once than its share turns none over.
            if (admission_->slotsOf(address) < admission_->share()) {
                turnover_.turnedOver(address, now);
                noteBoundFull(nullptr, now);
            }
            admission_->refuse(address, ticket); // it holds its descriptor while it is told so
        }
        const uint64_t id = nextId_++;
        auto connection = std::make_unique<Connection>(id, fd, address, Pistache::Address::fromUnix(&peer),
                                                       options_.limits, now, std::move(ticket));
        if (!admitted) {
            // 503, then it ends as one that made room: what the client still
            // sends is read, so that the close does not reset the refusal away.
            connection->evict(Heard::TooMany, now);
            if (connection->phase() == Connection::Phase::Gone)
                continue;
        }
        epoll_event event{};
        event.events = connection->events();
        event.data.u64 = id;
        if (epoll_ctl(pollFd_, EPOLL_CTL_ADD, fd, &event) != 0)
            continue; // the connection closes with its object, its ticket with it
        Entry entry;
        entry.connection = std::move(connection);
        entry.watched = event.events;
        entry.wanted = event.events;
        connections_.emplace(id, std::move(entry));
        if (!admitted)
            settle(id); // among those that hold their descriptor only, which are bounded
    }
}

} // namespace server
