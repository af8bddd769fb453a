// What a connection holds, as the choice of one to make room for a new
// connection reads it, and that choice: one function over the connections'
// answers, with no socket in it. This is the one statement of the rule; the
// README says what a client sees of it.
//
// While every slot is taken, connections give way in three kinds, the first
// before the second before the third:
//   gone       its client has gone and its request has not begun (held back
//              or waiting for a worker): that request is dropped, not run,
//              whether a read or a change (its client can learn nothing
//              either way); oldest first, whatever its address holds;
//   stranger   none of its requests has passed the credential check: in
//              every phase but a request a worker has begun (at most as
//              many as there are workers), its refusal being written
//              included; in three groups, each before the next: known
//              strangers (it has had a reply, or holds whole a request
//              without credentials, which can only be refused), the silent
//              (no reply, nothing sent), and those whose bytes or request
//              with credentials may carry the password; within a group, of
//              the address that holds the most strangers that may make
//              room, the oldest first. Only of an address that holds more
//              of those than the new connection's address holds known
//              strangers (a client opening connections at once is not kept
//              out by its own not yet checked);
//   signed in  a request of it has passed the credential check (from the
//              moment the worker's check passes): idle with nothing
//              waiting, a request begun, or whole and not begun, a reply
//              held back, or a reply whose socket has fallen behind the
//              minimum write rate (ReplyQueue.h: a reader at the minimum
//              keeps it); of the address that holds the most slots, and more
//              than the new connection's address holds, in that order of
//              phases, each the longest in its phase first.
// When the new connection's address holds its whole share, only its own
// gone connections make room. So nobody without the password, from any
// number of addresses, keeps out a client who has it while the slots less
// the workers are strangers', and a client who is in keeps its connections
// while any other can make room.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace server {

struct Standing {
    enum class Holds {
        NoSlot,    // ending, or its slot given up already
        Nothing,   // idle: nothing read but the blank lines the framing skips, nothing waiting
        Arrived,   // idle, and bytes wait in the kernel: a request may have come
        Begun,     // a request begun, not whole
        HeldBack,  // whole, held back for its address's unwritten replies
        Queued,    // whole, waiting for a worker
        Running,   // a worker has begun its request
        HeldReply, // its reply waits out a delay
        Writing,   // a reply waits for the socket
        Stalled,   // a reply waits for a socket behind the minimum write rate (ReplyQueue.h)
    };
    Holds holds = Holds::NoSlot;
    bool signedIn = false;   // a request of it has passed the credential check
    bool answered = false;   // it has had a reply
    bool credentials = false; // the request it holds whole (HeldBack, Queued) has an Authorization line
    bool clientGone = false; // its client has gone (its request is still held, queued or running)
    std::chrono::steady_clock::time_point opened; // the connection was made
    std::chrono::steady_clock::time_point since;  // its phase began
};

struct RoomCandidate {
    uint32_t address = 0; // the client's
    Standing standing;
};

// Which of `connections` may make room for a new one from `newcomer`, in
// the order they are to be asked (a gone one whose request has begun by
// then cannot, and the next is asked). `sameAddressOnly`: the newcomer's
// address holds its whole share.
std::vector<size_t> makeRoomOrder(const std::vector<RoomCandidate> &connections, uint32_t newcomer,
                                  bool sameAddressOnly = false);

} // namespace server
