// One client connection of the endpoint and its one state, the phase of its
// life, with the clock that bounds each phase:
//
//   Idle     nothing pending (an empty line aside): ended without a reply
//            after `idle`;
//   Head     a request has begun: its head must be whole within `head` of
//            its first byte, else 408;
//   Body     its head is whole (100 Continue sent when asked): its body must
//            follow within `bodyGrace` and a second per `bodyRate` bytes
//            declared, else 408;
//   Routing  the request is whole and with the route workers; nothing more
//            is read (what the client sends meanwhile stays in the kernel);
//   Held     the reply waits out a delay (PAM's failure delay);
//   Writing  the reply waits for the socket, which must take `writeMinimum`
//            bytes in each `writeWindow`, else the connection is reset;
//            then the next request is framed from what was read;
//   Closing  as Writing, for a reply after which the connection ends;
//   Ending   the last reply is written and our end shut: what the client
//            still sends is read and dropped, up to `endingBytes` or for
//            `ending`, so the reply is not lost to a reset;
//   Gone     the descriptor is closed.
//
// A request once begun is never ended without a reply while its client is
// there. A client that ends its side is gone: its connection is closed at
// once, in any phase; a read it sent that has not started is not run, a
// change is carried out all the same.
//
// Used on the endpoint's thread only.
#pragma once

#include "ReplyQueue.h"
#include "RouteWorkers.h"

#include <pistache/net.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace server {

struct ConnectionLimits {
    std::chrono::milliseconds idle{10000};
    std::chrono::milliseconds head{10000};
    std::chrono::milliseconds bodyGrace{10000};
    size_t bodyRate = 512;                        // bytes a second, past the grace
    std::chrono::milliseconds writeWindow{10000};
    size_t writeMinimum = 20 * 1024;              // bytes a full socket takes in a window: 2 KiB/s
    std::chrono::milliseconds ending{1000};
    size_t endingBytes = 64 * 1024;
    size_t requestLimit = 4096;                   // the largest request, head and body
};

// What a 408 says.
inline constexpr char kRequestTimeout[] = "Request Timeout";

class Connection {
public:
    using Clock = std::chrono::steady_clock;

    enum class Phase { Idle, Head, Body, Routing, Held, Writing, Closing, Ending, Gone };

    Connection(uint64_t id, int fd, uint32_t address, Pistache::Address peer, const ConnectionLimits &limits,
               Clock::time_point now);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    uint64_t id() const { return id_; }
    int fd() const { return fd_; }
    uint32_t address() const { return address_; }
    Phase phase() const { return phase_; }

    // The events the endpoint's poll waits for in this phase (EPOLL*).
    uint32_t events() const;
    // The events the poll watches for it now, kept by the endpoint: events()
    // or, for a while, more (what the phase does not want it ignores).
    uint32_t watched() const { return watched_; }
    void setWatched(uint32_t events) { watched_ = events; }

    // What happened on the socket (EPOLL* bits).
    void onEvents(uint32_t events, Clock::time_point now);
    // The route's reply to the request of this connection.
    void onOutcome(Outcome outcome, Clock::time_point now);
    // The limits of the phase, at `now`.
    void onClock(Clock::time_point now);
    // When onClock() next has something to do.
    Clock::time_point nextDeadline() const;

    // The request framed whole, for the route workers (once).
    std::optional<Job> takeJob();
    // The connection went while its request was with the route workers and
    // that request is a read: it is not to be run.
    bool readToCancel() const { return cancelRead_; }

    // Ends the connection at once (shutdown): nothing more is written.
    void close();

private:
    // `ended`: the client has ended its side after what is to be read.
    void readInput(bool ended, Clock::time_point now);
    void drain(Clock::time_point now);
    void frame(Clock::time_point now);
    void enter(Phase phase, Clock::time_point now);
    void deliver(const std::string &bytes, bool closes, Clock::time_point now);
    void writeOut(Clock::time_point now);
    void refuse(int code, const std::string &text, Clock::time_point now);
    void gone();
    void reset();

    const uint64_t id_;
    int fd_;
    const uint32_t address_;
    const Pistache::Address peer_;
    const ConnectionLimits limits_;
    Phase phase_ = Phase::Idle;
    Clock::time_point since_;        // the phase began (Head: the request's first byte)
    Clock::time_point heldUntil_;    // Held: the reply goes then
    Outcome held_;                   // Held: the reply
    size_t declared_ = 0;            // Body: the length it declares
    bool http11_ = true;             // of the request being read, for its refusals
    bool headRequest_ = false;
    bool routedRead_ = false;        // Routing: the request is a read
    bool cancelRead_ = false;
    std::string input_;              // read, not yet framed: at most one request of the largest size
    size_t drained_ = 0;             // Ending: bytes read and dropped
    ReplyQueue replies_;
    std::optional<Job> job_;
    uint32_t watched_ = 0;
};

} // namespace server
