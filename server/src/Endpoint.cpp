// The endpoint's thread: accept and admission, the poll over the
// connections, the replies coming back from the route workers, and the
// connections' clocks.
#include "Endpoint.h"
#include "Replies.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Poll tags of the endpoint's own descriptors; connections count from kFirstConnection.
constexpr uint64_t kListenTag = 1;
constexpr uint64_t kWakeTag = 2;
constexpr uint64_t kSignalTag = 3;
constexpr uint64_t kFirstConnection = 16;

// The longest the poll waits, deadlines or not: shutdown() and the workers
// wake it at once through the wake descriptor, so this is only a backstop.
constexpr std::chrono::milliseconds kLongestWait{250};

// Memory the connections held is given back this often at most, once
// enough of them have closed.
constexpr std::chrono::seconds kTrimInterval{1};
constexpr size_t kTrimAfterClosed = 8;

std::runtime_error failure(const std::string &what)
{
    return std::runtime_error(what + ": " + strerror(errno));
}

size_t descriptorLimitNow()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<size_t>(limit.rlim_cur);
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
    if (listen(listenFd_, options_.backlog) != 0)
        throw failure("cannot listen");
    admission_ = std::make_unique<Admission>(options_.descriptorLimit, descriptorsOpen());
    workers_ = std::make_unique<RouteWorkers>(*router_, options_.threads, options_.limits.requestLimit,
                                              [this] { wake(); }, admission_.get());
    lastTrim_ = Clock::now();
}

void Endpoint::finish()
{
    // No request starts from now on; the running ones finish, and their
    // replies are written as far as their sockets take them at once. What
    // else waits to be written goes with the connections.
    ::close(listenFd_);
    listenFd_ = -1;
    workers_->stop();
    const auto now = Clock::now();
    for (Outcome &outcome : workers_->takeOutcomes()) {
        auto it = connections_.find(outcome.connection);
        if (it != connections_.end() && outcome.delay.count() == 0) // a held refusal goes with its connection
            it->second->onOutcome(std::move(outcome), now);
    }
    connections_.clear();
    orphans_.clear();
    if (signalFd_ >= 0) {
        ::close(signalFd_);
        signalFd_ = -1;
    }
}

void Endpoint::serve(const sigset_t *stopSignals)
{
    start(stopSignals);
    loop();
    finish();
}

void Endpoint::serveThreaded()
{
    start(nullptr);
    thread_ = std::thread([this] {
        loop();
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
        Clock::time_point next = now + kLongestWait;
        for (const auto &entry : connections_)
            next = std::min(next, entry.second->nextDeadline());
        if (!accepting_)
            next = std::min(next, acceptResume_);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        const int n = epoll_wait(pollFd_, events, 64, static_cast<int>(std::max<long long>(wait, 0)));
        if (n < 0 && errno != EINTR)
            throw failure("the endpoint's poll failed");
        now = Clock::now();
        for (int i = 0; i < n; i++) {
            const uint64_t tag = events[i].data.u64;
            if (tag == kListenTag) {
                acceptSome(now);
            } else if (tag == kWakeTag) {
                uint64_t count;
                (void)!::read(wakeFd_, &count, sizeof count); // one read takes every wake
                for (Outcome &outcome : workers_->takeOutcomes()) {
                    auto orphan = orphans_.find(outcome.connection);
                    if (orphan != orphans_.end()) {
                        admission_->release(orphan->second); // its client has gone: the slot is free now
                        orphans_.erase(orphan);
                        continue;
                    }
                    auto it = connections_.find(outcome.connection);
                    if (it == connections_.end())
                        continue;
                    const Settling settling(*it->second);
                    it->second->onOutcome(std::move(outcome), now);
                    settle(*it->second, settling);
                }
            } else if (tag == kSignalTag) {
                signalfd_siginfo info;
                while (::read(signalFd_, &info, sizeof info) > 0) {
                }
                stop_ = true;
            } else {
                auto it = connections_.find(tag);
                if (it == connections_.end())
                    continue;
                const Settling settling(*it->second, events[i].events);
                it->second->onEvents(events[i].events, now);
                settle(*it->second, settling);
            }
        }
        if (!accepting_ && now >= acceptResume_) {
            accepting_ = true;
            watch(listenFd_, EPOLLIN, kListenTag, false);
        }
        for (auto it = connections_.begin(); it != connections_.end();) {
            Connection &connection = *(it++)->second; // settle() may erase it
            if (connection.nextDeadline() <= now) {
                const Settling settling(connection);
                connection.onClock(now);
                settle(connection, settling);
            }
        }
        if (closedSinceTrim_ > 0 && (closedSinceTrim_ >= kTrimAfterClosed || connections_.empty()) &&
            now - lastTrim_ >= kTrimInterval) {
            malloc_trim(0); // what the clients' connections held goes back to the system
            closedSinceTrim_ = 0;
            lastTrim_ = now;
        }
    }
}

void Endpoint::settle(Connection &connection, const Settling &before)
{
    bool withWorkers = before.phase == Connection::Phase::Routing;
    if (std::optional<Job> job = connection.takeJob()) {
        workers_->submit(std::move(*job));
        withWorkers = true;
    }
    if (connection.phase() == Connection::Phase::Gone) {
        if (withWorkers && connection.readToCancel() && workers_->cancel(connection.id()))
            withWorkers = false;
        // A request of a client that has gone still runs (a change, or a
        // read already started): its slot stays taken until it is done, so
        // that clients which leave at once cannot queue requests without end.
        if (withWorkers)
            orphans_.emplace(connection.id(), connection.address());
        else
            admission_->release(connection.address());
        closedSinceTrim_++;
        connections_.erase(connection.id()); // its descriptor is closed: the poll forgets it
        return;
    }
    // Input is left watched in a phase that does not read it until some
    // comes then, so that a request and its reply change nothing in the poll.
    uint32_t events = connection.events();
    if ((connection.watched() & EPOLLIN) != 0 && ((before.fired & EPOLLIN) == 0 || (before.events & EPOLLIN) != 0))
        events |= EPOLLIN;
    if (events != connection.watched()) {
        watch(connection.fd(), events, connection.id(), false);
        connection.setWatched(events);
    }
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
        if (admission_->admit(address) != Admission::Verdict::Admitted) {
            static const std::string refusal = refusalBytes(true, false, 503, kTooManyConnections);
            ssize_t sent;
            do
                sent = ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            while (sent < 0 && errno == EINTR);
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
            continue;
        }
        const uint64_t id = nextId_++;
        auto connection = std::make_unique<Connection>(id, fd, address, Pistache::Address::fromUnix(&peer),
                                                       options_.limits, now);
        epoll_event event{};
        event.events = connection->events();
        event.data.u64 = id;
        if (epoll_ctl(pollFd_, EPOLL_CTL_ADD, fd, &event) != 0) {
            admission_->release(address);
            continue; // the connection closes with its object
        }
        connection->setWatched(event.events);
        connections_.emplace(id, std::move(connection));
    }
}

} // namespace server
