// What a connection holds now, as the choice of one to make room for a new
// connection reads it, and that choice: one function over the connections'
// answers, with no socket in it. This is the one statement of the rule; the
// README says what a client sees of it.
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
//                in, the longest stalled first. An address pays for its
//                newcomers with its own first;
//   3 strangers  of the other addresses, connections none of whose requests
//                has passed the credential check, in every phase but a
//                request a worker has begun (at most as many as there are
//                workers), in three groups, each before the next:
//                  known      it holds nothing that may carry the password:
//                             idle after a reply, a refusal delayed or
//                             being written, a whole request without
//                             credentials (it can only be refused), or a
//                             request not whole kHeadGrace after its first
//                             byte (no more than silence: no client's that
//                             writes its request at once);
//                  silent     nothing sent and no reply yet, however long;
//                  may carry  bytes come that are not framed yet (in the
//                             kernel, or a request within kHeadGrace of its
//                             first byte), or a whole request with
//                             credentials, whatever came before it (a retry
//                             with the password after a 401 too);
//                within a group, of the address that holds the most
//                strangers first, the oldest first;
//   4 signed in  of the other addresses that hold more slots than the
//                newcomer's, connections a request of which has passed the
//                check (from the moment the worker's check passes): idle
//                with nothing waiting, a request not whole or whole and not
//                begun, a reply delayed, or a reply whose socket has fallen
//                behind the minimum write rate (ReplyQueue.h: a reader at
//                the minimum keeps it); of the address that holds the most
//                slots first, in that order of phases, the longest in its
//                phase first.
// Of the newcomer's own address, silent connections, those that may carry
// the password and those of a client who is in (stalled replies aside) are
// never taken for it: a client opening connections at once keeps them all.
// When the newcomer's address holds its whole share, only its own gone
// connections make room (an address at its share does not turn its own
// connections over). So nobody without the password, from any number of
// addresses, keeps out a client who has it while the slots less the workers
// are strangers', and a client who is in keeps its connections while any
// other can make room.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace server {

// From a request's first byte, the time its client's whole request has to
// come before it is known as no client's that may carry the password. A
// client writes its request at once (its head, and a body within the
// largest request's 4 KiB, in one write): its segments come back to back,
// 4 KiB within 3.3 ms at 10 Mb/s, and what has come is read before a
// choice. No longer: heads opened again at once as they are ended turn all
// the slots over in some tens of ms on the loopback, and a grace as long as
// their life would rank every one of them before a silent newcomer.
constexpr std::chrono::milliseconds kHeadGrace{5};

struct Standing {
    enum class Holds {
        NoSlot,   // ending, or its slot given up already
        Nothing,  // idle: nothing read but the blank lines the framing skips, nothing waiting
        Arrived,  // idle, and bytes wait in the kernel: a request may have come
        Begun,    // a request begun, not whole, within kHeadGrace of its first byte
        Overdue,  // a request begun, not whole kHeadGrace after its first byte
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
    bool credentials = false; // its whole request not begun (HeldBack, Queued) has an Authorization line
    bool clientGone = false;  // its client has gone (its request is still with the workers)
    std::chrono::steady_clock::time_point opened; // the connection was made
    std::chrono::steady_clock::time_point since;  // its phase began
};

struct RoomCandidate {
    uint32_t address = 0; // the client's
    Standing standing;
};

// Which of `connections` may make room for a new one from `newcomer`, in
// the order they are to be asked (a gone one whose request has begun by
// then cannot, and the next is asked). `atShare`: the newcomer's address
// holds its whole share.
std::vector<size_t> makeRoomOrder(const std::vector<RoomCandidate> &connections, uint32_t newcomer,
                                  bool atShare = false);

} // namespace server
