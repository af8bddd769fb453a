// What a connection holds, as the choice of one to make room for a new
// connection reads it, and that choice: one function over the connections'
// answers, with no socket in it.
//
// While every slot is taken, connections give way in three kinds, the first
// before the second before the third:
//   gone       its client has gone and its request has not started (held
//              back for its address, or waiting for a worker): nothing is
//              lost, its client can learn nothing either way; oldest first,
//              whatever its address holds;
//   stranger   none of its requests has passed the credential check: in
//              every phase but a request with the workers, its refusal
//              being written included (a refusal dropped loses nothing); of
//              the address that holds the most such connections, and more
//              than the new connection's address holds of them, the oldest
//              first;
//   signed in  a request of it has passed the credential check: idle with
//              nothing waiting, a request begun, or whole and held back, or
//              a reply held back; of the address that holds the most
//              slots, and more than the new connection's address holds, the
//              idle before the begun or held back before the held reply,
//              each the longest in its phase first.
// So nobody without the password, from any number of addresses, keeps out a
// client who has it, and a client who is in keeps its connections while
// any other can make room.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace server {

struct Standing {
    enum class Holds {
        NoSlot,      // ending, or its slot given up already
        Nothing,     // idle: nothing read but the blank lines the framing skips, nothing waiting
        Arrived,     // idle, and bytes wait in the kernel: a request may have come
        Begun,       // a request begun, not whole
        HeldBack,    // whole, held back for its address: not given to a worker
        WithWorkers, // given to the workers (started or not)
        HeldReply,   // its reply waits out a delay
        Writing,     // a reply waits for the socket
    };
    Holds holds = Holds::NoSlot;
    bool signedIn = false;   // a request of it has passed the credential check
    bool clientGone = false; // its client has gone (its request is still with the endpoint or the workers)
    std::chrono::steady_clock::time_point opened; // the connection was made
    std::chrono::steady_clock::time_point since;  // its phase began
};

struct RoomCandidate {
    uint32_t address = 0; // the client's
    Standing standing;
};

// Which of `connections` may make room for a new one from `newcomer`, in
// the order they are to be asked (a gone one whose request has started by
// then cannot, and the next is asked). `sameAddressOnly`: the newcomer's
// address holds its whole share, so only that address's gone connections
// may make room.
std::vector<size_t> makeRoomOrder(const std::vector<RoomCandidate> &connections, uint32_t newcomer,
                                  bool sameAddressOnly = false);

} // namespace server
