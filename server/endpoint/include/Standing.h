// What a connection holds now (its standing, read off a view the connection
// fills), the choice of one to make room for a new connection over the
// standings, and what the one chosen is told: functions over plain values,
// with no socket in them. The key below is the rule; the README says what
// a client sees of it.
//
// While every slot is taken, a new connection (the newcomer) takes the slot
// of the first in this key that can give it up (makeRoomOrder; a request a
// worker has begun since cannot). A connection is judged by what it holds
// now: what has come on it is read before the choice.
//
//  step        who is asked                  ordered by              what it hears
//  1 gone      its client gone, its request  the oldest              nothing: the request is
//              held back or queued; of any                           dropped, not run
//              address
//  2 own       of the newcomer's address:    the oldest              as in step 3
//              its known strangers;
//              then its stalled replies,     the longest in its      the reply is reset
//              and, while it holds more      phase
//              than its part and another
//              address less, its replies
//              being written to clients
//              who are in
//  3 strangers of other addresses, those     group: known, open,     503; idle after a reply:
//              none of whose requests has    may carry (below);      the end; a refusal
//              passed the check, but a       the address holding     delayed: at its time;
//              request a worker has begun    the most strangers      being written: a reset
//                                            (may carry not
//                                            counted); the most
//                                            turnoverSteps of the
//                                            address, then of its
//                                            network (/24); the oldest
//                                            (after a reply: from the
//                                            reply until the next
//                                            request is whole)
//  4 signed in of other addresses holding    the address holding     as a stranger; a request
//              more slots than the           the most slots; idle,   not begun is taken back
//              newcomer's, those a request   then a request (in the  and told 503
//              of which has passed the       kernel, not whole or not
//              check: idle, a request not    begun), then a reply
//              whole or not begun, a reply   delayed, then stalled,
//              delayed or stalled; while     then being written; the
//              the newcomer's address is     longest in its phase
//              short of its part, of an
//              address over it, also a
//              request come to the kernel
//              and a reply being written
//
//  stranger groups  known      credentials sent on it failed the check
//                              (until a request of it passes); idle after
//                              a reply to a request with credentials; a
//                              whole request without readable Basic
//                              credentials, or a body after such a head;
//                              a request behind a client's pace
//                              (keepsPace); a refusal delayed, being
//                              written or stalled
//                   open       nothing sent yet, however long; idle after a
//                              reply to a request without credentials;
//                              bytes in the kernel; a head at a client's
//                              pace, or a body at that pace after a head
//                              with readable Basic credentials; a whole
//                              request with them from an address whose
//                              turnover is kTurnoverFew or more
//                   may carry  a whole request with readable Basic
//                              credentials (a user and password) waiting
//                              for its check, from an address whose
//                              turnover is less than kTurnoverFew
//
// An address's part of the bound is the slots held over the addresses
// present (those holding a slot, and the newcomer's); it is short of it when
// one more connection of it would leave it short still. While the
// newcomer's address holds its whole share, only its own gone connections
// are asked.
//
// Why: nothing a stranger can send without the password (silence, bytes at
// a client's pace, another scheme, a wrong password) outranks a request
// that may carry it, so nobody without the password, from any number of
// addresses, keeps out a client who has it while the slots less the
// workers are strangers'; within a group an address pays for its own
// numbers and turnover first (of a pool of addresses, each that has
// turned over once, however large the pool and whatever its pace), then
// its network's (of addresses never used twice, their networks'), and the
// oldest goes before a silent newcomer, which so outlives a full turnover
// of the slots however fast strangers open connections again. A network's
// turnover only orders addresses alike in their own: a client sharing a
// network with strangers keeps its requests that may carry the password
// their place, and only its silent connections rank with the strangers'.
// An address pays for its newcomers with its own known strangers and
// stalled replies first, never with its silent connections, those that may
// carry the password or those of a client who is in, so a client opening
// connections at once keeps them all (an address at its share does not
// turn its own connections over). A client who is in keeps its
// connections while a gone connection or a stranger of another address can
// make room, and while no address is short of its part: so a few addresses
// of an account never hold the bound. An idle connection that gives way
// after a reply ends as at its idle limit (its client may retry on a new
// connection) unless a request has come on it meanwhile: that one is told
// 503, as one idle before its first request.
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
    bool credentials = false;      // Body, Routing: the request's head has readable Basic credentials
                                   // (RequestFraming.h); Idle: the head of the request last answered had
    bool checkFailed = false;      // credentials sent on it have failed the check
    std::chrono::steady_clock::time_point opened;  // the connection was made
    std::chrono::steady_clock::time_point since;   // its phase began
    std::chrono::steady_clock::time_point replied; // answered: its last reply was written whole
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
    bool credentials = false; // the whole head of its request has readable Basic credentials: a
                              // request not begun (HeldBack, Queued) or one whose body is coming;
                              // idle after a reply (Nothing), the request answered
    bool headWhole = false;   // Begun, Overdue: the head is whole, its body is coming
    bool checkFailed = false; // credentials sent on it have failed the check
    bool clientGone = false;  // its client has gone (its request is still with the workers)
    std::chrono::steady_clock::time_point opened; // the connection was made
    std::chrono::steady_clock::time_point since;  // its phase began
    std::chrono::steady_clock::time_point replied; // answered: its last reply was written whole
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
// told `heard`. Its slot is free at once. A stranger of the group open by
// what it holds, its address's turnover aside (a whole request with
// credentials is not), or with a request behind a client's pace, counts in
// its address's turnover (countsInTurnover): heads that fall behind the
// pace and are opened again as they are ended would else never count, and
// once they turn the slots over faster than the pace's grace, their fresh
// heads rank with a newcomer, which is then the oldest there.
struct GivingWay {
    enum class Giver { Gone, Stranger, SignedIn };
    bool takeBack = false;
    Heard heard = Heard::Nothing;
    bool countsInTurnover = false;
    Giver giver = Giver::Stranger; // its step of the key, the newcomer's own address aside
};
GivingWay givingWay(const Standing &standing);

struct RoomCandidate {
    uint32_t address = 0; // the client's
    Standing standing;
    size_t turnover = 0;        // its address's (Turnover.h)
    size_t networkTurnover = 0; // its address's network's
};

// An address's turnover: its connections that gave way holding what a
// stranger holds of the group open or a request behind the pace, that
// were refused a slot while every slot was taken, or whose credentials
// failed the check (once a connection), of late (Turnover.h). A client
// opening connections one by one whose requests are answered, or refused
// for want of credentials, turns none over. The key orders strangers by
// turnoverSteps, steps that double (0; 1; 2-3; 4-7; ...): an address of a
// pool that has turned over once goes before a newcomer's that never
// has, however many addresses the pool holds and whatever its pace. Its
// whole requests with credentials may carry the password while it is
// under kTurnoverFew: a few wrong passwords leave a client's right one its
// place.
constexpr size_t kTurnoverFew = 4;
size_t turnoverSteps(size_t turnover);

// Which of `connections` may make room for a new one from `newcomer`, in
// the order they are to be asked (a gone one whose request has begun by
// then cannot, and the next is asked). `atShare`: the newcomer's address
// holds its whole share.
std::vector<size_t> makeRoomOrder(const std::vector<RoomCandidate> &connections, uint32_t newcomer,
                                  bool atShare = false);

} // namespace server
