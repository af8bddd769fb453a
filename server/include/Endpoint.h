// The daemon's HTTP endpoint: a listening socket and one thread of its own
// (the one that calls serve(), the main thread in the daemon) that accepts,
// admits, reads, frames, writes and ends every connection, beside the route
// workers that run the route handlers (RouteWorkers.h). The endpoint's
// thread never runs a route, so its limits hold whatever the routes do.
//
// Admission (Admission.h) is decided where connections are accepted: one
// refused is answered 503 "Too many connections" and closed at once. When
// an accept fails for want of a descriptor, accepting pauses for
// acceptBackoff, the rest goes on.
//
// The endpoint's clock is its poll's wait, bounded by the next deadline of
// its connections (Connection.h); it needs no descriptor of its own once
// made, and init() fails when what it needs cannot be made.
#pragma once

#include "Admission.h"
#include "Connection.h"
#include "RouteWorkers.h"

#include <pistache/net.h>
#include <pistache/router.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>

namespace server {

struct EndpointOptions {
    int threads = 2;              // route workers
    bool reuseAddr = false;       // SO_REUSEADDR on the listening socket
    int backlog = 128;
    ConnectionLimits limits;      // requestLimit: the largest request (4096)
    size_t descriptorLimit = 0;   // the soft limit of open descriptors; 0: taken from the process at init()
    std::chrono::milliseconds acceptBackoff{100};
};

class Endpoint {
public:
    explicit Endpoint(Pistache::Address address);
    ~Endpoint();
    Endpoint(const Endpoint &) = delete;
    Endpoint &operator=(const Endpoint &) = delete;

    // Binds (it listens once it serves) and makes the poll and wake
    // descriptors; throws std::runtime_error saying what failed.
    void init(const EndpointOptions &options = EndpointOptions());
    // The routes registered on the router so far are those served.
    void setHandler(const Pistache::Rest::Router &router);

    // Serves on the calling thread until shutdown() or, when given, one of
    // `stopSignals` (which the caller keeps blocked in every thread). Then
    // no request starts any more, the running ones finish, connections are
    // closed (unwritten replies dropped). Throws std::runtime_error when
    // it cannot start.
    void serve(const sigset_t *stopSignals = nullptr);
    // serve() on a thread of its own, until shutdown(); it listens once
    // this returns.
    void serveThreaded();
    // From any thread.
    void shutdown();

    uint16_t port() const { return port_; }
    const Admission &admission() const { return *admission_; }

private:
    void start(const sigset_t *stopSignals);
    void loop();
    void finish();
    void acceptSome(std::chrono::steady_clock::time_point now);
    // What the endpoint knew of a connection before it was called, and the
    // events of the poll it was called for.
    struct Settling {
        explicit Settling(const Connection &connection, uint32_t fired = 0)
            : phase(connection.phase()), events(connection.events()), fired(fired) {}
        Connection::Phase phase;
        uint32_t events;
        uint32_t fired;
    };
    // After a call into the connection: its request to the workers, its
    // end, or the events the poll now watches for it.
    void settle(Connection &connection, const Settling &before);
    void watch(int fd, uint32_t events, uint64_t tag, bool add);
    void wake();

    Pistache::Address address_;
    EndpointOptions options_;
    std::shared_ptr<Pistache::Rest::Router> router_;
    std::unique_ptr<Admission> admission_;
    std::unique_ptr<RouteWorkers> workers_;
    int listenFd_ = -1;
    int pollFd_ = -1;
    int wakeFd_ = -1;
    int signalFd_ = -1;
    uint16_t port_ = 0;
    bool accepting_ = true;
    std::chrono::steady_clock::time_point acceptResume_;
    uint64_t nextId_;
    std::map<uint64_t, std::unique_ptr<Connection>> connections_;
    // Connections whose client has gone while a request of theirs runs or
    // waits for a worker: their address, whose slot they keep until then.
    std::map<uint64_t, uint32_t> orphans_;
    size_t closedSinceTrim_ = 0;
    std::chrono::steady_clock::time_point lastTrim_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace server
