// One client connection of the endpoint and its one state, the phase of its
// life, with the clock that bounds each phase:
//
//   Idle      nothing pending (an empty line aside): ended without a reply
//             after `idle`;
//   Head      a request has begun: its head must be whole within `head` of
//             its first byte, else 408;
//   Body      its head is whole (100 Continue sent when asked): its body must
//             follow within `bodyGrace` and a second per `bodyRate` bytes
//             declared, else 408;
//   Routing   the request is whole and with the route workers (held back,
//             waiting for a worker, or running); nothing more is read
//             (what the client sends meanwhile stays in the kernel) but
//             its end, which makes the reply say the connection closes
//             when the request was its last; its worker writes the reply
//             as far as the socket takes it at once when nothing is written
//             before it, the rest is this connection's to write;
//   Delayed   the reply waits out a delay (PAM's failure delay);
//   Writing   the reply waits for the socket, which must take `writeMinimum`
//             bytes in each `writeWindow` that bytes wait, what it took
//             beyond that before counting up to `writeAllowance`
//             (ReplyQueue.h), else the connection is reset; behind that
//             pace, a signed-in reply may make room (Standing.h); then the
//             next request is framed from what was read;
//   Closing   as Writing, for a reply after which the connection ends;
//   Ending    the last reply is written and our end shut: what the client
//             still sends is read and dropped, at the times the send queue
//             is looked at and when the client ends its side, until the
//             client's end, or until what was written has left (the send
//             queue is empty) and the client, told while it may still be
//             sending (its request not whole, or bytes behind it), has been
//             quiet for a while or had 2 s (no more than its request's
//             limit), or until `ending` has passed, so that neither the
//             reply nor the client's reading of it is lost to a reset; the
//             connection's slot is free meanwhile (the endpoint bounds how
//             many such connections it keeps);
//   Deserted  the client has gone while its request is with the workers:
//             the descriptor is closed, the slot kept until the request is
//             done, or until it makes room (Standing.h);
//   Gone      the descriptor is closed and nothing of it runs.
//
// A request once begun is never ended without a reply while its client is
// there, and a reply after which the connection ends says so ("Connection:
// close"). A client that ends its sending side is still answered: the
// requests it sent whole are served, then the connection ends; a client
// that has gone shows as a failed write (or a reset), and a read it sent
// that has not begun is then not run.
//
// The connection holds its Admission ticket from its making to its
// destruction: a slot until it is Ending, then its descriptor only (one
// refused a slot at its making holds its descriptor only throughout).
//
// Used on the endpoint's thread only.
#pragma once

#include "Admission.h"
#include "ReplyQueue.h"
#include "RequestFraming.h"
#include "RouteWorkers.h"
#include "Standing.h"

#include <pistache/net.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace server {

struct ConnectionLimits {
    std::chrono::milliseconds idle{10000};
    std::chrono::milliseconds head{10000};
    std::chrono::milliseconds bodyGrace{10000};
    size_t bodyRate = 512;                        // bytes a second, past the grace
    std::chrono::milliseconds writeWindow{10000};
    size_t writeMinimum = 20 * 1024;              // bytes a waiting reply must get out in a window: 2 KiB/s
    size_t writeAllowance = 160 * 1024;           // the most of what was taken that counts later: 8 windows
    std::chrono::milliseconds ending{5000};       // the most an ended connection waits for its replies to leave
    size_t requestLimit = 4096;                   // the largest request, head and body
};

// What a 408 says.
inline constexpr char kRequestTimeout[] = "Request Timeout";

// Ending: once the last reply has left, what a client told it while it may
// still be sending sends is read and dropped for kLinger at most (and no
// longer than its request was allowed), so that its writes meet no reset
// before it reads its reply; and until it has been quiet for kQuiet, which
// spares the descriptor of one that has stopped.
inline constexpr std::chrono::seconds kLinger{2};
inline constexpr std::chrono::milliseconds kQuiet{500};

class Connection {
public:
    using Clock = std::chrono::steady_clock;

    using Phase = ConnectionPhase;

    // `clock`: read as bytes are read, for the pace of a request (Standing.h).
    Connection(uint64_t id, int fd, uint32_t address, Pistache::Address peer, const ConnectionLimits &limits,
               Clock::time_point now, Admission::Ticket ticket = Admission::Ticket(),
               std::function<Clock::time_point()> clock = &Clock::now);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    int fd() const { return fd_; }
    uint32_t address() const { return address_; }
    Phase phase() const { return phase_; }

    // The events the endpoint's poll waits for in this phase (EPOLL*).
    // The poll may watch more for a while (the endpoint's choice): what
    // the phase does not want it ignores.
    uint32_t events() const;

    // What happened on the socket (EPOLL* bits).
    void onEvents(uint32_t events, Clock::time_point now);
    // The route's reply to the request of this connection.
    void onOutcome(Outcome outcome, Clock::time_point now);
    // Routing: tells its worker whether the endpoint is to be woken for a
    // reply the worker writes whole. It is unless the poll watches the
    // connection's input (`inputWatched`) and nothing is read of it yet:
    // the client's next request or its end is then the endpoint's news.
    void awaitReply(bool inputWatched);
    // The limits of the phase, at `now`.
    void onClock(Clock::time_point now);
    // When onClock() next has something to do.
    Clock::time_point nextDeadline() const;

    // The request framed whole, for the route workers (once).
    std::optional<Job> takeJob();
    // Deserted with a read that is not to be run: the endpoint withdraws
    // it and calls onWithdrawn() when it could.
    bool readToCancel() const { return phase_ == Phase::Deserted && routedRead_; }
    void onWithdrawn();

    // What it shows of itself now, for the choice of a connection to make
    // room (Standing.h): of what has come, what the poll has told of
    // (onEvents), without a call to the socket.
    ConnectionView view(Clock::time_point now) const;
    // Gives up its slot at once, told `heard` as the choice says
    // (Standing.h): it ends as at its idle limit; or it is answered 503
    // "Too many connections" and ends; or its delayed reply still goes at
    // its time, saying the connection closes, and it ends after it; or the
    // reply being written is dropped with it; or, its client gone, the
    // request the endpoint has taken back is not run.
    void evict(Heard heard, Clock::time_point now);
    bool ticketHoldsSlot() const { return ticket_.holdsSlot(); }
    // Credentials sent on it have failed the check.
    bool checkFailed() const { return share_->credentialsFailed.load(std::memory_order_acquire); }
    // Idle, and its client has ended its side already: ends it.
    void reapIfEnded();

    // The endpoint stops: a reply being written goes on being written and
    // delivered, a connection with nothing unwritten ends as Ending does,
    // what waits or is delayed is dropped.
    void stop(Clock::time_point now);
    // Ends the connection at once: nothing more is written.
    void close();

private:
    void readInput(Clock::time_point now);
    void frame(Clock::time_point now);
    void enter(Phase phase, Clock::time_point now);
    // `written`: of `bytes`, what a route worker has written already.
    void deliver(const std::string &bytes, bool closes, Clock::time_point now, size_t written = 0);
    void writeOut(Clock::time_point now);
    // The reply being queued is the last: what the client may still send
    // after it is read for a while (Ending).
    void lastReply(Clock::time_point now);
    void startEnding(Clock::time_point now);
    void drain(Clock::time_point now);
    // Body: the most its body may take after its head.
    Clock::duration bodyAllowance() const;
    // Reads what the socket holds into input_, as far as it has room (the
    // recv's count, 0 also with no room); the client's end, when it comes
    // after them, sets ended_. `error`: errno of a failed recv.
    ssize_t receive(int &error);
    // The request framed whole is the last the client sent before it ended
    // its side: its reply says the connection closes.
    bool lastBeforeTheEnd(size_t requestLength);
    // Routing or Delayed, the client's end told: when the request is its last,
    // its reply says the connection closes.
    void onEndWhileRouted();
    // The reply says the connection closes when the request was the last.
    void closeIfLast(Outcome &outcome) const;
    void refuse(int code, const std::string &text, Clock::time_point now);
    void gone();
    void reset();

    const uint64_t id_;
    int fd_;
    std::shared_ptr<ReplySocket> socket_; // fd_, as the route workers write replies to it
    std::shared_ptr<JobShare> share_;     // what it and its jobs' workers tell each other
    const uint32_t address_;
    const Pistache::Address peer_;
    const ConnectionLimits limits_;
    const Clock::time_point opened_;
    Admission::Ticket ticket_;        // before replies_: it outlives their count
    Phase phase_ = Phase::Idle;
    Clock::time_point since_;         // the phase began (Head: the request's first byte)
    Clock::time_point replied_;       // answered: its last reply was written whole
    const std::function<Clock::time_point()> clock_;
    Clock::time_point begun_;         // Head, Body: the request's first byte, as read
    Clock::time_point lastRead_;      // bytes were read last
    size_t firstBytes_ = 0;           // Head, Body: of the request, what came within kHeadGrace of its first byte
    Clock::time_point delayedUntil_;  // Delayed: the reply goes then
    Clock::time_point nextLook_;      // Ending: when the send queue is looked at next
    Clock::duration lookStep_{0};
    Clock::time_point heard_;         // Ending: the client was last heard, or was told while it may be sending
    Clock::duration linger_{0};       // Ending: the most what it sends is read once the reply has left
    Outcome delayed_;                 // Delayed: the reply
    size_t declared_ = 0;             // Body: the length it declares
    bool http11_ = true;              // of the request being read, for its refusals
    bool headRequest_ = false;
    bool routedRead_ = false;         // Routing: the request is a read
    bool ended_ = false;              // the client has ended its sending side: nothing more comes
    bool answered_ = false;           // a reply to it has come
    bool credentials_ = false;        // Body, Routing: its head has readable Basic credentials; Idle: the last one's
    bool endSeen_ = false;            // the poll has told of the client's end, which ended_ has not read yet
    bool inputTold_ = false;          // the poll has told of input that no read has taken since
    std::string input_;               // read, not yet framed: at most one request over the largest size
    FramingProgress framing_;         // what the framing has judged of input_ (reset when any of it is taken)
    ReplyQueue replies_;
    std::optional<Job> job_;
};

} // namespace server
