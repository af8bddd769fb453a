// Which connection makes room for a new one while every slot is taken:
// the order over the connections' answers, as tables of the connections
// held and the one asked first.
#include "Standing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using server::RoomCandidate;
using server::Standing;
using Holds = Standing::Holds;
using Clock = std::chrono::steady_clock;

// One connection: its address (a small number), what it holds, whether it
// is in or its client gone, when it was made (s after a start; its phase
// began at the same time) and whether it has had a reply.
struct Held {
    uint32_t address;
    Holds holds;
    bool signedIn = false;
    bool gone = false;
    int opened = 0;
    bool answered = false;
    bool credentials = false; // its request held whole has an Authorization line
};

std::vector<RoomCandidate> candidatesOf(const std::vector<Held> &held)
{
    const Clock::time_point start{};
    std::vector<RoomCandidate> out;
    for (const Held &h : held) {
        RoomCandidate c;
        c.address = h.address;
        c.standing.holds = h.holds;
        c.standing.signedIn = h.signedIn;
        c.standing.clientGone = h.gone;
        c.standing.answered = h.answered;
        c.standing.credentials = h.credentials;
        c.standing.opened = start + std::chrono::seconds(h.opened);
        c.standing.since = c.standing.opened;
        out.push_back(c);
    }
    return out;
}

constexpr bool kIn = true;
constexpr bool kGone = true;
constexpr bool kAnswered = true;
constexpr bool kCredentials = true;

} // namespace

// Alone beside connections that may not make room (a request a worker has
// begun, or a reply being written to a client who is in), each kind of
// connection makes room or does not.
TEST(Standing, EachPhaseMayMakeRoomOrNot)
{
    struct Row {
        const char *name;
        Held held;
        bool makesRoom;
    };
    const Row rows[] = {
        {"an empty line only, or nothing", {2, Holds::Nothing}, true},
        {"a request come to the kernel, no credentials yet", {2, Holds::Arrived}, true},
        {"a request begun", {2, Holds::Begun}, true},
        {"a request held back for its address", {2, Holds::HeldBack}, true},
        {"a stranger's request waiting for a worker", {2, Holds::Queued, false, false, 0, kAnswered}, true},
        {"a stranger's first request waiting for a worker", {2, Holds::Queued}, true},
        {"a stranger's request a worker has begun", {2, Holds::Running}, false},
        {"a refusal held for PAM's delay", {2, Holds::HeldReply, false, false, 0, kAnswered}, true},
        {"a refusal being written to a client without credentials", {2, Holds::Writing, false, false, 0, kAnswered},
         true},
        {"a refusal its client has stopped taking", {2, Holds::Stalled, false, false, 0, kAnswered}, true},
        {"an idle connection of a client who is in", {2, Holds::Nothing, kIn}, true},
        {"a request come to the kernel of a client who is in", {2, Holds::Arrived, kIn}, false},
        {"a request begun by a client who is in", {2, Holds::Begun, kIn}, true},
        {"a request of a client who is in, held back", {2, Holds::HeldBack, kIn}, true},
        {"a request of a client who is in, waiting for a worker and its check", {2, Holds::Queued, kIn}, true},
        {"a request of a client who is in, begun", {2, Holds::Running, kIn}, false},
        {"a reply held for a client who is in", {2, Holds::HeldReply, kIn}, true},
        {"a reply being written to a client who is in", {2, Holds::Writing, kIn}, false},
        {"a reply to a client who is in that its socket has not taken for the stall", {2, Holds::Stalled, kIn}, true},
        {"a client gone with a request waiting for a worker", {2, Holds::Queued, kIn, kGone}, true},
        {"a client gone with a request held back", {2, Holds::HeldBack, false, kGone}, true},
        {"a client gone with a request begun", {2, Holds::Running, false, kGone}, false},
        {"no slot (ending)", {2, Holds::NoSlot}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Its address holds two more that may not make room; the newcomer's
        // address holds none.
        const std::vector<Held> held = {row.held, {2, Holds::Running}, {2, Holds::Writing, kIn}};
        const std::vector<size_t> order = server::makeRoomOrder(candidatesOf(held), 9);
        if (row.makesRoom)
            EXPECT_EQ(order, std::vector<size_t>{0});
        else
            EXPECT_TRUE(order.empty()) << order.size() << " may";
    }
}

// Several connections at once: the one asked first, and the address rule
// within each kind.
TEST(Standing, GoneBeforeStrangersBeforeClientsWhoAreIn)
{
    struct Row {
        const char *name;
        std::vector<Held> held;
        uint32_t newcomer;
        std::vector<size_t> order; // all that may make room, in the order asked
    };
    const Row rows[] = {
        {"a client gone before an idle stranger, whatever its address holds",
         {{2, Holds::Nothing, false, false, 0}, {2, Holds::Nothing, false, false, 1}, {3, Holds::Queued, kIn, kGone, 5}},
         9,
         {2, 0, 1}},
        {"strangers before an idle client who is in, whose address holds the most",
         {{2, Holds::Nothing, kIn, false, 0},
          {2, Holds::Nothing, kIn, false, 1},
          {2, Holds::Nothing, kIn, false, 2},
          {3, Holds::Writing, false, false, 3, kAnswered},
          {4, Holds::Begun, false, false, 4, kAnswered}},
         9,
         {3, 4, 0, 1, 2}},
        {"strangers of one address each: the oldest first, a fresh one (a client about to sign in) last",
         {{3, Holds::Writing, false, false, 1, kAnswered},
          {4, Holds::Nothing, false, false, 9},
          {5, Holds::Writing, false, false, 0, kAnswered}},
         9,
         {2, 0, 1}},
        {"strangers answered, then silent, then those whose first request (the password, maybe) waits",
         {{3, Holds::Queued, false, false, 0, false, kCredentials},
          {4, Holds::Nothing, false, false, 1},
          {5, Holds::Arrived, false, false, 2},
          {6, Holds::Queued, false, false, 3, kAnswered},
          {7, Holds::Writing, false, false, 4, kAnswered}},
         9,
         {3, 4, 1, 0, 2}},
        {"a request without credentials waiting can only be refused: a known stranger",
         {{3, Holds::Queued, false, false, 0, false, kCredentials},
          {4, Holds::Nothing, false, false, 1},
          {5, Holds::Queued, false, false, 2},
          {6, Holds::HeldBack, false, false, 3}},
         9,
         {2, 3, 1, 0}},
        {"known strangers of the newcomer's address keep it from taking others' strangers",
         {{3, Holds::Queued, false, false, 0}, {4, Holds::Nothing, false, false, 1}},
         3,
         {}},
        {"strangers: the address that holds the most of them first",
         {{3, Holds::Writing, false, false, 0, kAnswered},
          {4, Holds::Nothing, false, false, 5, kAnswered},
          {4, Holds::Nothing, false, false, 6, kAnswered}},
         9,
         {1, 2, 0}},
        {"a stranger's request a worker has begun counts in no address's figure",
         {{4, Holds::Running, false, false, 0, kAnswered},
          {4, Holds::Running, false, false, 1, kAnswered},
          {4, Holds::Nothing, false, false, 2, kAnswered},
          {5, Holds::Nothing, false, false, 3, kAnswered},
          {5, Holds::Nothing, false, false, 4, kAnswered}},
         9,
         {3, 4, 2}},
        {"strangers only of addresses that hold more of them than the newcomer's known strangers",
         {{3, Holds::Nothing, false, false, 0, kAnswered},
          {4, Holds::Nothing, false, false, 1, kAnswered},
          {4, Holds::Nothing, false, false, 2, kAnswered}},
         3,
         {1, 2}},
        {"a client opening connections at once is not kept out by its own not yet checked",
         {{3, Holds::Arrived, false, false, 0},
          {3, Holds::Queued, false, false, 1, false, kCredentials},
          {3, Holds::Running, false, false, 2},
          {3, Holds::Nothing, kIn, false, 3},
          {4, Holds::Nothing, false, false, 4}},
         3,
         {4, 0, 1}},
        {"a client who is in on the newcomer's address does not keep strangers in",
         {{3, Holds::Nothing, kIn, false, 0},
          {3, Holds::Nothing, kIn, false, 1},
          {3, Holds::Nothing, kIn, false, 2},
          {4, Holds::Nothing, false, false, 3}},
         3,
         {3}},
        {"clients who are in: the address that holds the most slots, the idle before the waiting, the longest first",
         {{3, Holds::HeldReply, kIn, false, 0},
          {3, Holds::Begun, kIn, false, 1},
          {3, Holds::Nothing, kIn, false, 3},
          {3, Holds::Nothing, kIn, false, 2},
          {4, Holds::Nothing, kIn, false, 0}},
         9,
         {3, 2, 1, 0, 4}},
        {"clients who are in: the idle, a request not begun, a held reply, then a reply not taken",
         {{3, Holds::Stalled, kIn, false, 0},
          {3, Holds::HeldReply, kIn, false, 1},
          {3, Holds::Queued, kIn, false, 2},
          {3, Holds::Nothing, kIn, false, 3}},
         9,
         {3, 2, 1, 0}},
        {"clients who are in only of addresses that hold more slots than the newcomer's",
         {{3, Holds::Nothing, kIn, false, 0}, {4, Holds::Nothing, kIn, false, 1}, {4, Holds::Nothing, kIn, false, 2}},
         3,
         {1, 2}},
        {"nothing may: requests begun and replies being written to clients who are in",
         {{3, Holds::Running, false, false, 0}, {4, Holds::Writing, kIn, false, 1}, {5, Holds::Arrived, kIn, false, 2}},
         9,
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(server::makeRoomOrder(candidatesOf(row.held), row.newcomer), row.order);
    }
}

// The newcomer's address holds its whole share: only its own connections
// whose clients have gone may make room.
TEST(Standing, AtItsShareOnlyTheAddressesOwnGoneConnectionsMakeRoom)
{
    const std::vector<Held> held = {{3, Holds::Nothing, false, false, 0},
                                    {3, Holds::HeldBack, kIn, kGone, 1},
                                    {4, Holds::Queued, kIn, kGone, 0},
                                    {4, Holds::Nothing, false, false, 2}};
    EXPECT_EQ(server::makeRoomOrder(candidatesOf(held), 3, true), std::vector<size_t>{1});
    EXPECT_TRUE(server::makeRoomOrder(candidatesOf(held), 5, true).empty());
}
