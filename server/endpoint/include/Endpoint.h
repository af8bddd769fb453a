// The daemon's HTTP endpoint: a listening socket and one thread of its own
// (the one that calls serve(), the main thread in the daemon) that accepts,
// admits, reads, frames, writes and ends every connection, beside the route
// workers that run the route handlers (RouteWorkers.h). The endpoint's
// thread never runs a route, so its limits hold whatever the routes do.
//
// Admission (Admission.h) is decided where connections are accepted. While
// all slots are taken, a new connection takes the slot of one that may make
// room, chosen as Standing.h says; one refused is answered 503 "Too many
// connections" and ends as one that made room does (Connection.h: Ending),
// holding its descriptor only. While connections are made to give way or
// refused for want of a slot, a line says so once a second at most, to
// the system log and standard error. When an accept fails for want of a
// descriptor, accepting pauses for acceptBackoff, the rest goes on.
//
// A job goes to the workers held back while its client address has
// kReplyShare bytes of replies unwritten or more (RouteWorkers.h keeps every
// job not begun), so that one address's slow readers never hold back
// another's routes; the workers take the addresses' jobs in turn, so that
// one address's long routes do not either.
//
// The endpoint's clock is its poll's wait, bounded by the next deadline of
// its connections (Connection.h); it needs no descriptor of its own once
// made, and init() fails when what it needs cannot be made.
#pragma once

#include "Admission.h"
#include "Connection.h"
#include "RouteWorkers.h"
#include "Standing.h"
#include "Turnover.h"

#include <pistache/net.h>
#include <pistache/router.h>

#include <signal.h>
#include <sys/epoll.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace server {

// Unwritten reply bytes of one client address past which its next job
// waits until some are written (or their connections ended).
constexpr size_t kReplyShare = 2 * 1024 * 1024;

struct EndpointOptions {
    int threads = 2;              // route workers
    bool reuseAddr = false;       // SO_REUSEADDR on the listening socket
    int backlog = 0;              // connects the kernel queues before they are accepted; 0: the most the system allows
    ConnectionLimits limits;      // requestLimit: the largest request (4096)
    size_t descriptorLimit = 0;   // the soft limit of open descriptors; 0: taken from the process at init()
    std::chrono::milliseconds acceptBackoff{100};
    std::chrono::milliseconds stopGrace{2000}; // the most the stop waits for written replies to leave
    // Called on the endpoint's thread when the stop begins, before it waits
    // for the running requests: what they wait for that has not begun can
    // give up then.
    std::function<void()> onStop;
};

class Endpoint {
public:
    explicit Endpoint(Pistache::Address address);
    ~Endpoint();
    Endpoint(const Endpoint &) = delete;
    Endpoint &operator=(const Endpoint &) = delete;

    // Binds (it listens once it serves) and makes the poll and wake
    // descriptors; throws std::runtime_error saying what failed, a
    // std::system_error (the errno its code) where a system call failed.
    void init(const EndpointOptions &options = EndpointOptions());
    // The routes registered on the router so far are those served.
    void setHandler(const Pistache::Rest::Router &router);

    // Serves on the calling thread until shutdown() or, when given, one of
    // `stopSignals` (which the caller keeps blocked in every thread). Then
    // no request starts any more, those waiting are dropped, the running
    // ones finish and their replies are written; replies written are
    // delivered to clients that read them within stopGrace, then every
    // connection is closed. Throws std::runtime_error when it cannot start
    // or its poll fails, once the workers have ended.
    void serve(const sigset_t *stopSignals = nullptr);
    // serve() on a thread of its own, until shutdown(); it listens once
    // this returns.
    void serveThreaded();
    // From any thread.
    void shutdown();

    uint16_t port() const { return port_; }
    const Admission &admission() const { return *admission_; }
    const RouteWorkers &workers() const { return *workers_; }

private:
    struct Entry {
        std::unique_ptr<Connection> connection;
        uint32_t watched = 0; // the events the poll waits for
        uint32_t wanted = 0;  // the connection's own, at the last look
        bool lingering = false; // its ticket holds no slot any more
        bool failed = false;    // credentials sent on it have failed, counted in its address's turnover
    };

    void start(const sigset_t *stopSignals);
    void loop();
    // What the poll told of one connection.
    void onConnectionEvents(const epoll_event &event, std::chrono::steady_clock::time_point now);
    // What the poll tells has come on the connections since its round,
    // without waiting: it is read.
    void takeNews(std::chrono::steady_clock::time_point now);
    // Waits for the poll until `latest` or the connections' next deadline.
    int pollRound(epoll_event *events, int most, std::chrono::steady_clock::time_point now,
                  std::chrono::steady_clock::time_point latest);
    void finish();
    // The workers' outcomes so far, each given to its connection; with
    // those of replies being written (RouteWorkers::takeOutcomes).
    void takeOutcomes(std::chrono::steady_clock::time_point now, bool withRepliesBeingWritten = false);
    void acceptSome(std::chrono::steady_clock::time_point now);
    // A slot for a connection of `address`, room made for it if need be.
    bool admit(uint32_t address, Admission::Ticket &ticket, std::chrono::steady_clock::time_point now);
    // One connection that may make room for a new one from `address` (all
    // slots taken, or `atShare` that address's share) gives its slot up,
    // what has come on the connections read first; false when none may.
    bool makeRoom(uint32_t address, bool atShare, std::chrono::steady_clock::time_point now);
    // The choice (Standing.h) over every connection's standing, built from
    // the connection and what the workers say of its request.
    bool chooseAndEvict(uint32_t address, bool atShare, std::chrono::steady_clock::time_point now);
    // After a call into the connection (for the poll's `fired` events, if
    // any): its request to the workers, its end, or the events the poll now
    // watches for it.
    void settle(uint64_t id, uint32_t fired = 0);
    // To the workers, held back while its address's replies are unwritten
    // past their share.
    void dispatch(Job job);
    bool mayRun(uint32_t address) const;
    void clockPass(std::chrono::steady_clock::time_point now);
    // A connection has given its slot up and holds its descriptor only: past
    // the bounds of those, the one that gave its slot up first is closed.
    void limitLingering(uint64_t id, uint32_t address);
    // A connection gave way (as `giver`) or, without one, a newcomer was
    // refused while every slot was taken: counted for the line that says
    // so, written when a second has passed since the last.
    void noteBoundFull(const GivingWay::Giver *giver, std::chrono::steady_clock::time_point now);
    void watch(int fd, uint32_t events, uint64_t tag, bool add);
    void wake();

    Pistache::Address address_;
    EndpointOptions options_;
    std::shared_ptr<Pistache::Rest::Router> router_;
    std::unique_ptr<Admission> admission_;
    Turnover turnover_;
    struct BoundFull {
        size_t gaveWay[3] = {};                         // by GivingWay::Giver
        size_t refused = 0;
        std::optional<std::chrono::steady_clock::time_point> said; // the last line
    } boundFull_;
    std::unique_ptr<RouteWorkers> workers_;
    int listenFd_ = -1;
    int pollFd_ = -1;
    int wakeFd_ = -1;
    int signalFd_ = -1;
    uint16_t port_ = 0;
    bool accepting_ = true;
    std::chrono::steady_clock::time_point acceptResume_;
    uint64_t nextId_;
    std::map<uint64_t, Entry> connections_; // by id: by age
    std::deque<uint64_t> lingerOrder_;                // connections as they gave up their slots
    size_t closedSinceTrim_ = 0;
    std::chrono::steady_clock::time_point lastTrim_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace server
