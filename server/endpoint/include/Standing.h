// What a connection holds now (its standing, read off a view the connection
// fills), the choice of one to make room for a new connection over the
// standings, and what the one chosen is told: functions over plain values,
// with no socket in them. This is the one statement of the rule; the README
// says what a client sees of it.
//
// A connection is judged by what it holds now (what has come on it is read
// before the choice), not by its past. While every slot is taken, a new
// connection takes the slot of one that may make room, asked in this order:
//   1 gone       its client has gone and its request has not begun (held
//                back or queued): that request is dropped, not run, whether
//                a read or a change (its client can learn nothing either
//                way); the oldest first, of any address;
//   2 its own    of the newcomer's own address, what would make room for a
//                newcomer of another address and holds nothing that may
//                carry the password: its known strangers (below), the
//                oldest first, then its stalled replies to clients who are
//                in, the longest stalled first, then, while it holds more
//                than its part of the bound (step 4) and another address
//                less, its replies being written to clients who are in, the
//                longest first. An address pays for its newcomers with its
//                own first;
//   3 strangers  of the other addresses, connections none of whose requests
//                has passed the credential check, in every phase but a
//                request a worker has begun (at most as many as there are
//                workers), in three groups, each before the next:
//                  known      it holds nothing that may carry the password:
//                             credentials sent on it have failed the check
//                             (a wrong password, an unknown user,
//                             credentials that cannot be read, another
//                             scheme than Basic), whatever it sends next
//                             until a request of it passes (it is then
//                             signed in); idle after a reply to a request
//                             with credentials, a refusal delayed or being
//                             written, a whole request without credentials
//                             (it can only be refused), a body coming after
//                             such a head, or a request not whole that has
//                             fallen behind a client's pace (below: no more
//                             than silence);
//                  open       what a stranger can hold without credentials
//                             accepted: nothing sent and no reply yet,
//                             however long; idle after a reply to a request
//                             without credentials (a 401 for missing ones
//                             shows nothing that failed), aged from its
//                             reply; bytes come that are not framed yet (in
//                             the kernel); a head not whole at a client's
//                             pace, or a body at that pace after a head with
//                             credentials (they are checked once it is
//                             whole);
//                  may carry  a whole request with credentials waiting for
//                             its check, whatever came before it on a
//                             connection whose credentials have not failed
//                             (a retry with the password after a 401 for a
//                             request without them too), unless its
//                             address churns (kTurnedOverFew): then it goes
//                             with the open;
//                within a group, of the address that holds the most
//                strangers first (those that may carry the password not
//                counted: a client opening connections at once has its
//                requests waiting for their check), then of the address
//                whose connections have been turned over the most of late
//                (kTurnedOverFew), then the oldest: a silent newcomer is
//                never the first to go, it outlives a full turnover of the
//                slots, however fast strangers open connections again, and
//                a few addresses pay for their own churn;
//   4 signed in  of the other addresses that hold more slots than the
//                newcomer's, connections a request of which has passed the
//                check (from the moment the worker's check passes): idle
//                with nothing waiting, a request not whole or whole and not
//                begun, a reply delayed, or a reply whose socket has fallen
//                behind the minimum write rate (ReplyQueue.h: a reader at
//                the minimum keeps it); and while the newcomer's address,
//                the newcomer counted, holds less than its part of the
//                bound (the bound over the addresses present: those
//                holding a slot and the newcomer's), of an address holding
//                more than its part also a request come to the kernel and
//                a reply being written, however fast it is read; of the
//                address that holds the most slots first, in that order of
//                phases (a reply being written last), the longest in its
//                phase first. So a few addresses of an account never hold
//                the bound: a newcomer of another address always gets in.
// Of the newcomer's own address, silent connections, those that may carry
// the password and those of a client who is in are never taken for it but
// for its stalled replies and, while it holds more than its part and
// another address less, its replies being written (those would give way to
// that address's newcomer): a client opening connections at once keeps
// them all. So they do not spare another address's client who is in: a
// newcomer of an address holding 24 silent connections of its own takes an
// idle connection of a client who is in of an address holding 25, not one
// of its own. When the newcomer's address holds its whole share, only its
// own gone connections make room (an address at its share does not turn
// its own connections over). So nobody without the password, from any
// number of addresses, keeps out a client who has it while the slots less
// the workers are strangers', and a client who is in keeps its connections
// while a gone connection or a stranger of another address (steps 1 and
// 3), or one that step 2 names, can make room, and while no address is
// short of its part.
//
// An idle connection that gives way after a reply, a 401 for a request
// without credentials too, is ended as at its idle limit (its client may
// retry on a new connection), unless a request has come on it meanwhile:
// that one is told 503, as one idle before its first request is.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace server {

// A request not whole keeps a client's pace (Holds::Begun), from its first
// byte as read:
//   - for kHeadGrace, whatever has come of it;
//   - after that only if its first kHeadGrace brought kFirstBytes, and then
//     for kFirstStretch and one second more for each kPace bytes come of it.
// Else it is overdue (Holds::Overdue), with the known strangers. A client
// writes its request line at once, most often its whole head (and a body
// within the largest request's 4 KiB), whose segments come back to back;
// what it writes in a second piece may wait a round trip: the rest of its
// head, its body after the 100 Continue (sent as soon as a head that asks
// for it is whole, whatever its credentials). kFirstStretch covers a far
// link's round trip, and the pace, what Apache's mod_reqtimeout asks of a
// head (500 bytes a second), a head or body over a slow link (a 3 KiB head
// at 400 kbit/s comes at 50,000). A head that begins with less than a
// request line (a byte, or bytes trickling in) is overdue after
// kHeadGrace: heads opened again at once as they are ended turn all the
// slots over in some tens of ms on the loopback, and a grace as long as
// their life would rank every one of them with a silent newcomer. A
// stranger that keeps the pace cannot be told from a client that does: it
// ranks as silence while it comes, up to the head and body limits
// (Connection.h), its address's strangers and turnover and its age
// deciding among them.
constexpr std::chrono::milliseconds kHeadGrace{5};
constexpr size_t kFirstBytes = 16; // "GET / HTTP/1.1\r\n", the shortest request line
constexpr std::chrono::milliseconds kFirstStretch{100};
constexpr size_t kPace = 500; // bytes a second

// Whether a request not whole keeps the pace `sinceFirstByte` after its
// first byte, `firstBytes` of it having come within kHeadGrace of that
// byte and `bytes` in all.
bool keepsPace(std::chrono::steady_clock::duration sinceFirstByte, size_t firstBytes, size_t bytes);

// The phases of a connection's life (Connection.h says what each is).
enum class ConnectionPhase { Idle, Head, Body, Routing, Delayed, Writing, Closing, Ending, Deserted, Gone };

// What a connection shows of itself to the choice, as it fills it.
struct ConnectionView {
    ConnectionPhase phase = ConnectionPhase::Gone;
    bool holdsSlot = false;        // its ticket holds a slot
    bool bytesWaiting = false;     // Idle: the poll told of input no read has taken (a blank line at most read)
    std::chrono::steady_clock::duration sinceFirstByte{}; // Head, Body: since the request's first byte, as read
    size_t firstBytes = 0;         // Head, Body: of the request, what came within kHeadGrace of its first byte
    size_t bytes = 0;              // Head, Body: what has come of the request
    bool behindTheMinimum = false; // Writing, Closing: its socket has fallen behind the minimum write rate
    bool signedIn = false;         // a request of it has passed the credential check
    bool answered = false;         // it has had a reply
    bool credentials = false;      // Body, Routing: the request's head has an Authorization line;
                                   // Idle: the head of the request last answered had one
    bool checkFailed = false;      // credentials sent on it have failed the check
    std::chrono::steady_clock::time_point opened; // the connection was made
    std::chrono::steady_clock::time_point since;  // its phase began
};

struct Standing {
    enum class Holds {
        NoSlot,   // ending, or its slot given up already
        Nothing,  // idle: nothing read but the blank lines the framing skips, nothing waiting
        Arrived,  // idle, and bytes wait in the kernel: a request may have come
        Begun,    // a request begun, not whole, at a client's pace (keepsPace)
        Overdue,  // a request begun, not whole, behind that pace
        HeldBack, // whole, held back by the workers for its address's unwritten replies
        Queued,   // whole, waiting for a worker
        Running,  // a worker has begun its request
        Delayed,  // its reply waits out a delay (PAM's failure delay)
        Writing,  // a reply waits for the socket
        Stalled,  // a reply waits for a socket behind the minimum write rate (ReplyQueue.h)
    };
    // What the route workers say of the request a connection has with them:
    // begun (or done), or not begun, queued or held back.
    enum class WithWorkers { Begun, Queued, HeldBack };

    Holds holds = Holds::NoSlot;
    bool signedIn = false;    // a request of it has passed the credential check
    bool answered = false;    // it has had a reply
    bool credentials = false; // the whole head of its request has an Authorization line: a request
                              // not begun (HeldBack, Queued) or one whose body is coming; idle
                              // after a reply (Nothing), the request answered
    bool headWhole = false;   // Begun, Overdue: the head is whole, its body is coming
    bool checkFailed = false; // credentials sent on it have failed the check
    bool clientGone = false;  // its client has gone (its request is still with the workers)
    std::chrono::steady_clock::time_point opened; // the connection was made
    std::chrono::steady_clock::time_point since;  // its phase began
};

// What `view` holds now; `request`: what the workers say of its request,
// which counts while it is with them (Routing, Deserted).
Standing standingOf(const ConnectionView &view, Standing::WithWorkers request);

// What a connection that gives way is told.
enum class Heard {
    Nothing,    // it holds no slot, or a request a worker has begun: it cannot give way
    End,        // idle after its requests, nothing come since: it ends as at its idle limit
                // (a request come meanwhile is told 503)
    TooMany,    // 503 "Too many connections", then the end: a request may be on its way, is
                // coming or was taken back from the workers
    AfterDelay, // its delayed reply still goes at its time, saying the connection closes, then the end
    Reset,      // the reply being written is dropped with the connection (a reset)
    Dropped,    // its client has gone: the request taken back is not run
};

// How a connection gives way, from its standing: its request is taken back
// from the workers first when it has not begun (one that cannot be taken
// back has begun since, and the connection does not give way), then it is
// told `heard`. Its slot is free at once. A stranger that held what one
// can hold without credentials accepted (the group open, below), or a
// request behind a client's pace, counts in its address's turnover
// (Admission::turnedOver): heads that fall behind the pace and are opened
// again as they are ended would else never churn, and once they turn the
// slots over faster than the pace's grace, their fresh heads rank with a
// newcomer, which is then the oldest there.
struct GivingWay {
    bool takeBack = false;
    Heard heard = Heard::Nothing;
    bool turnsOver = false;
};
GivingWay givingWay(const Standing &standing);

struct RoomCandidate {
    uint32_t address = 0; // the client's
    Standing standing;
    size_t turnedOver = 0; // its address's connections turned over of late (Admission::turnedOverOfLate)
};

// Of strangers alike, the address whose connections have been turned over
// the most of late (made room for a newcomer holding nothing but what a
// stranger can hold or a request behind the pace, been refused a slot, or
// had credentials fail the check, as a client that opens them again as
// they end, or one connection per wrong password, makes them) goes first,
// counted in steps that double from this: below it, few (the address does
// not churn), and the oldest goes first. A client opening connections one
// by one whose requests are answered or refused for want of credentials
// turns none over.
constexpr size_t kTurnedOverFew = 4;

// Which of `connections` may make room for a new one from `newcomer`, in
// the order they are to be asked (a gone one whose request has begun by
// then cannot, and the next is asked). `atShare`: the newcomer's address
// holds its whole share.
std::vector<size_t> makeRoomOrder(const std::vector<RoomCandidate> &connections, uint32_t newcomer,
                                  bool atShare = false);

} // namespace server
