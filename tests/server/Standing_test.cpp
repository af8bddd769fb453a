// Which connection makes room for a new one while every slot is taken:
// the order over the connections' answers, as tables of the connections
// there and the order they are asked in.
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
// began at the same time), whether it has had a reply and whether its
// whole request not begun, or the whole head of a body coming, has
// credentials, whether its head is whole, whether credentials sent on it
// have failed the check, its address's turnover, when its phase began (s
// after the start; -1: as it was made), its network's turnover and when its
// last reply was written (s after the start; -1: as its phase began).
struct Conn {
    uint32_t address;
    Holds holds;
    bool signedIn = false;
    bool gone = false;
    int opened = 0;
    bool answered = false;
    bool credentials = false;
    bool headWhole = false;
    bool checkFailed = false;
    size_t turnover = 0;
    int since = -1;
    size_t networkTurnover = 0;
    int replied = -1;
};

std::vector<RoomCandidate> candidatesOf(const std::vector<Conn> &conns)
{
    const Clock::time_point start{};
    std::vector<RoomCandidate> out;
    for (const Conn &h : conns) {
        RoomCandidate c;
        c.address = h.address;
        c.standing.holds = h.holds;
        c.standing.signedIn = h.signedIn;
        c.standing.clientGone = h.gone;
        c.standing.answered = h.answered;
        c.standing.credentials = h.credentials;
        c.standing.headWhole = h.headWhole;
        c.standing.checkFailed = h.checkFailed;
        c.standing.opened = start + std::chrono::seconds(h.opened);
        c.standing.since = h.since < 0 ? c.standing.opened : start + std::chrono::seconds(h.since);
        c.standing.replied = h.replied < 0 ? c.standing.since : start + std::chrono::seconds(h.replied);
        c.turnover = h.turnover;
        c.networkTurnover = h.networkTurnover;
        out.push_back(c);
    }
    return out;
}

constexpr bool kIn = true;
constexpr bool kGone = true;
constexpr bool kAnswered = true;
constexpr bool kCredentials = true;
constexpr bool kHeadWhole = true;
constexpr bool kFailed = true;

} // namespace

// Alone beside connections that may not make room (a request a worker has
// begun, or a reply being written to a client who is in), each kind of
// connection makes room or does not.
TEST(Standing, EachPhaseMayMakeRoomOrNot)
{
    struct Row {
        const char *name;
        Conn conn;
        bool makesRoom;
    };
    const Row rows[] = {
        {"an empty line only, or nothing", {2, Holds::Nothing}, true},
        {"a request come to the kernel, no credentials yet", {2, Holds::Arrived}, true},
        {"a request begun", {2, Holds::Begun}, true},
        {"a request begun and overdue", {2, Holds::Overdue}, true},
        {"a request held back for its address", {2, Holds::HeldBack}, true},
        {"a stranger's request waiting for a worker", {2, Holds::Queued, false, false, 0, kAnswered}, true},
        {"a stranger's first request waiting for a worker", {2, Holds::Queued}, true},
        {"a stranger's request a worker has begun", {2, Holds::Running}, false},
        {"a refusal delayed for PAM's delay", {2, Holds::Delayed, false, false, 0, kAnswered}, true},
        {"a refusal being written to a client without credentials", {2, Holds::Writing, false, false, 0, kAnswered},
         true},
        {"a refusal its client has stopped taking", {2, Holds::Stalled, false, false, 0, kAnswered}, true},
        {"an idle connection of a client who is in", {2, Holds::Nothing, kIn}, true},
        {"a request come to the kernel of a client who is in", {2, Holds::Arrived, kIn}, false},
        {"a request begun by a client who is in", {2, Holds::Begun, kIn}, true},
        {"a request of a client who is in, held back", {2, Holds::HeldBack, kIn}, true},
        {"a request of a client who is in, waiting for a worker and its check", {2, Holds::Queued, kIn}, true},
        {"a request of a client who is in, begun", {2, Holds::Running, kIn}, false},
        {"a reply delayed for a client who is in", {2, Holds::Delayed, kIn}, true},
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
        // address holds two and a third address one (requests begun): none
        // is short of its part.
        const std::vector<Conn> conns = {row.conn,          {2, Holds::Running}, {2, Holds::Writing, kIn},
                                         {9, Holds::Running}, {9, Holds::Running}, {7, Holds::Running}};
        const std::vector<size_t> order = server::makeRoomOrder(candidatesOf(conns), 9);
        if (row.makesRoom)
            EXPECT_EQ(order, std::vector<size_t>{0});
        else
            EXPECT_TRUE(order.empty()) << order.size() << " may";
    }
}

// A stranger is ranked by what it holds now, whatever came before but
// credentials that have failed the check: beside one of each group (idle
// after credentials failed; silent; a first request with credentials
// waiting), all younger and of addresses of their own, it goes with its
// group, first within it. Nothing a stranger can hold without credentials
// accepted goes after silence but a whole request with credentials. (Requests
// with credentials after a wrong password were ranked as may carry it, and
// a body coming after a head without credentials; a head or body at the
// pace, and bytes come, after silence; idle after a 401 for a request
// without credentials, before it.)
TEST(Standing, AStrangerIsRankedByWhatItHoldsNow)
{
    enum Group { kKnown, kOpen, kMayCarry };
    struct Row {
        const char *name;
        Holds holds;
        bool answered;
        bool credentials;
        Group group;
        bool headWhole = false;
        bool checkFailed = false;
    };
    const Row rows[] = {
        {"idle after a 401 for a request without credentials", Holds::Nothing, kAnswered, false, kOpen},
        {"idle after a refusal of a request with credentials", Holds::Nothing, kAnswered, kCredentials, kKnown},
        {"nothing sent, no reply", Holds::Nothing, false, false, kOpen},
        {"a retry with the password after a refusal, waiting for a worker", Holds::Queued, kAnswered, kCredentials,
         kMayCarry},
        {"a retry with the password after a refusal, held back", Holds::HeldBack, kAnswered, kCredentials, kMayCarry},
        {"a first request with credentials, waiting", Holds::Queued, false, kCredentials, kMayCarry},
        {"a request without credentials after a refusal", Holds::Queued, kAnswered, false, kKnown},
        {"a first request without credentials, held back", Holds::HeldBack, false, false, kKnown},
        {"bytes come to the kernel after a refusal", Holds::Arrived, kAnswered, false, kOpen},
        {"bytes come to the kernel, nothing before", Holds::Arrived, false, false, kOpen},
        {"a request begun after a refusal", Holds::Begun, kAnswered, false, kOpen},
        {"a first request begun", Holds::Begun, false, false, kOpen},
        {"a first request begun and overdue", Holds::Overdue, false, false, kKnown},
        {"a request begun after a refusal and overdue", Holds::Overdue, kAnswered, false, kKnown},
        {"a refusal delayed", Holds::Delayed, kAnswered, false, kKnown},
        {"a refusal being written", Holds::Writing, kAnswered, false, kKnown},
        {"a refusal not taken", Holds::Stalled, kAnswered, false, kKnown},
        {"a body coming after a head with credentials", Holds::Begun, false, kCredentials, kOpen, kHeadWhole},
        {"a body coming after a head without credentials", Holds::Begun, false, false, kKnown, kHeadWhole},
        {"a body overdue after a head with credentials", Holds::Overdue, false, kCredentials, kKnown, kHeadWhole},
        {"credentials failed, then a request with the password waiting", Holds::Queued, kAnswered, kCredentials,
         kKnown, false, kFailed},
        {"credentials failed, then a request with the password held back", Holds::HeldBack, kAnswered, kCredentials,
         kKnown, false, kFailed},
        {"credentials failed, then bytes come to the kernel", Holds::Arrived, kAnswered, false, kKnown, false, kFailed},
        {"credentials failed, then a head begun", Holds::Begun, kAnswered, false, kKnown, false, kFailed},
        {"credentials failed, then a body coming after a head with the password", Holds::Begun, kAnswered,
         kCredentials, kKnown, kHeadWhole, kFailed},
        {"credentials failed, its refusal delayed", Holds::Delayed, kAnswered, false, kKnown, false, kFailed},
    };
    const std::vector<size_t> byGroup[] = {{0, 1, 2, 3}, {1, 0, 2, 3}, {1, 2, 0, 3}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Conn> conns = {{2, row.holds, false, false, 0, row.answered, row.credentials,
                                          row.headWhole, row.checkFailed},
                                         {3, Holds::Nothing, false, false, 1, kAnswered, false, false, kFailed},
                                         {4, Holds::Nothing, false, false, 1},
                                         {5, Holds::Queued, false, false, 1, false, kCredentials}};
        EXPECT_EQ(server::makeRoomOrder(candidatesOf(conns), 9), byGroup[row.group]);
    }
}

// Several connections at once: the one asked first, and the address rules.
TEST(Standing, GoneBeforeStrangersBeforeClientsWhoAreIn)
{
    struct Row {
        const char *name;
        std::vector<Conn> conns;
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
        {"strangers answered, then silent or with bytes come, then those whose first request (the password, maybe) "
         "waits",
         {{3, Holds::Queued, false, false, 0, false, kCredentials},
          {4, Holds::Nothing, false, false, 1},
          {5, Holds::Arrived, false, false, 2},
          {6, Holds::Queued, false, false, 3, kAnswered},
          {7, Holds::Writing, false, false, 4, kAnswered}},
         9,
         {3, 4, 1, 2, 0}},
        {"heads behind the pace go with the known strangers; heads at the pace with silence, a newcomer last",
         {{3, Holds::Begun, false, false, 5},
          {4, Holds::Overdue, false, false, 1},
          {5, Holds::Nothing, false, false, 9},
          {6, Holds::Overdue, false, false, 0},
          {7, Holds::Begun, false, false, 2}},
         9,
         {3, 1, 4, 0, 2}},
        {"a body at the pace after a head with credentials goes before a silent newcomer",
         {{3, Holds::Nothing, false, false, 9}, {4, Holds::Begun, false, false, 0, false, kCredentials, kHeadWhole}},
         9,
         {1, 0}},
        {"idle after a 401 for a request without credentials: as silent, aged from its reply",
         {{3, Holds::Nothing, false, false, 0, kAnswered, false, false, false, 0, 8},
          {4, Holds::Nothing, false, false, 5},
          {5, Holds::Begun, false, false, 6}},
         9,
         {1, 2, 0}},
        {"a client who is in stays in after credentials that fail the check",
         {{3, Holds::Nothing, kIn, false, 0, kAnswered, false, false, kFailed},
          {4, Holds::Nothing, false, false, 1, kAnswered}},
         9,
         {1, 0}},
        {"strangers: the address that holds the most of them first",
         {{3, Holds::Writing, false, false, 0, kAnswered},
          {4, Holds::Nothing, false, false, 5, kAnswered, false, false, kFailed},
          {4, Holds::Nothing, false, false, 6, kAnswered, false, false, kFailed}},
         9,
         {1, 2, 0}},
        {"requests that may carry the password count in no address's strangers: a client opening connections at "
         "once keeps its silent one while it waits for their check",
         {{3, Holds::Nothing, false, false, 10},
          {3, Holds::Queued, false, false, 10, false, kCredentials},
          {3, Holds::Queued, false, false, 10, false, kCredentials},
          {3, Holds::Queued, false, false, 10, false, kCredentials},
          {4, Holds::Begun, false, false, 0},
          {5, Holds::Begun, false, false, 1}},
         9,
         {4, 5, 0, 1, 2, 3}},
        {"strangers alike: the address whose connections were turned over the most of late first, however young",
         {{3, Holds::Nothing, false, false, 0}, {4, Holds::Nothing, false, false, 5, false, false, false, false, 100}},
         9,
         {1, 0}},
        {"strangers alike: an address turned over once goes before one that never has, however young",
         {{3, Holds::Nothing, false, false, 0}, {4, Holds::Nothing, false, false, 5, false, false, false, false, 1}},
         9,
         {1, 0}},
        {"strangers alike: turned over as often, the oldest first",
         {{3, Holds::Nothing, false, false, 0, false, false, false, false, 2},
          {4, Holds::Nothing, false, false, 5, false, false, false, false, 3}},
         9,
         {0, 1}},
        {"strangers alike: turned over of late counts in steps that double",
         {{3, Holds::Begun, false, false, 0, false, false, false, false, server::kTurnoverFew},
          {4, Holds::Begun, false, false, 5, false, false, false, false, 2 * server::kTurnoverFew - 1},
          {5, Holds::Begun, false, false, 6, false, false, false, false, 2 * server::kTurnoverFew}},
         9,
         {2, 0, 1}},
        {"strangers alike in their address's turnover: the address whose network turned over the most first",
         {{3, Holds::Nothing, false, false, 0}, {4, Holds::Nothing, false, false, 5, false, false, false, false, 0, -1, 100}},
         9,
         {1, 0}},
        {"strangers: the address's own turnover before its network's",
         {{3, Holds::Nothing, false, false, 5, false, false, false, false, server::kTurnoverFew},
          {4, Holds::Nothing, false, false, 0, false, false, false, false, 0, -1, 1000}},
         9,
         {0, 1}},
        {"a retry after a 401 for a request without credentials ages from the reply while it comes",
         {{3, Holds::Arrived, false, false, 0, kAnswered, false, false, false, 0, -1, 0, 8},
          {4, Holds::Begun, false, false, 1, kAnswered, false, false, false, 0, -1, 0, 9},
          {5, Holds::Nothing, false, false, 5}},
         9,
         {2, 0, 1}},
        {"a whole request with credentials of an address that turns over goes with the open, before a silent newcomer",
         {{3, Holds::Nothing, false, false, 9},
          {4, Holds::Queued, false, false, 0, false, kCredentials, false, false, server::kTurnoverFew},
          {5, Holds::Queued, false, false, 1, false, kCredentials, false, false, server::kTurnoverFew - 1}},
         9,
         {1, 0, 2}},
        {"strangers: the address that holds the most of them first, whatever another has turned over",
         {{3, Holds::Nothing, false, false, 0},
          {3, Holds::Nothing, false, false, 1},
          {4, Holds::Nothing, false, false, 5, false, false, false, false, 1000}},
         9,
         {0, 1, 2}},
        {"a stranger's request a worker has begun counts in no address's figure",
         {{4, Holds::Running, false, false, 0, kAnswered},
          {4, Holds::Running, false, false, 1, kAnswered},
          {4, Holds::Nothing, false, false, 2, kAnswered},
          {5, Holds::Nothing, false, false, 3, kAnswered},
          {5, Holds::Nothing, false, false, 4, kAnswered}},
         9,
         {3, 4, 2}},
        {"the newcomer's own known stranger makes room for it first, before older ones of others",
         {{3, Holds::Nothing, false, false, 5, kAnswered, false, false, kFailed},
          {4, Holds::Nothing, false, false, 0, kAnswered, false, false, kFailed},
          {5, Holds::Nothing, false, false, 1}},
         3,
         {0, 1, 2}},
        {"its own known strangers and then its stalled replies, before another's request waiting for its check",
         {{3, Holds::Stalled, kIn, false, 1},
          {3, Holds::Delayed, false, false, 2, kAnswered},
          {3, Holds::Stalled, kIn, false, 0},
          {4, Holds::Queued, false, false, 3, false, kCredentials},
          {5, Holds::Stalled, kIn, false, 4},
          {5, Holds::Stalled, kIn, false, 5},
          {5, Holds::Stalled, kIn, false, 6},
          {5, Holds::Stalled, kIn, false, 7}},
         3,
         {1, 2, 0, 3, 4, 5, 6, 7}},
        {"a client gone goes before the newcomer's own known strangers",
         {{3, Holds::Nothing, false, false, 0, kAnswered, false, false, kFailed}, {4, Holds::Queued, kIn, kGone, 5}},
         3,
         {1, 0}},
        {"its own silent ones, those that may carry the password and its clients who are in are not taken for it",
         {{3, Holds::Nothing, false, false, 0},
          {3, Holds::Arrived, false, false, 1},
          {3, Holds::Queued, false, false, 2, false, kCredentials},
          {3, Holds::Begun, false, false, 3},
          {3, Holds::Running, false, false, 4},
          {3, Holds::Nothing, kIn, false, 5},
          {3, Holds::Queued, kIn, false, 6},
          {4, Holds::Nothing, false, false, 7}},
         3,
         {7}},
        {"a client opening connections at once: its own waiting for their check stay while others who are in give way",
         {{3, Holds::Queued, false, false, 5, false, kCredentials},
          {3, Holds::Arrived, false, false, 6},
          {3, Holds::Nothing, false, false, 7},
          {4, Holds::Nothing, kIn, false, 0},
          {4, Holds::Nothing, kIn, false, 1},
          {4, Holds::Nothing, kIn, false, 2},
          {4, Holds::Nothing, kIn, false, 3},
          {5, Holds::Nothing, kIn, false, 4}},
         3,
         {3, 4, 5, 6}},
        {"a client who is in on the newcomer's address does not keep strangers in",
         {{3, Holds::Nothing, kIn, false, 0},
          {3, Holds::Nothing, kIn, false, 1},
          {3, Holds::Nothing, kIn, false, 2},
          {4, Holds::Nothing, false, false, 3}},
         3,
         {3}},
        {"clients who are in: the address that holds the most slots, the idle before the waiting, the longest first",
         {{3, Holds::Delayed, kIn, false, 0},
          {3, Holds::Begun, kIn, false, 1},
          {3, Holds::Nothing, kIn, false, 3},
          {3, Holds::Nothing, kIn, false, 2},
          {4, Holds::Nothing, kIn, false, 0}},
         9,
         {3, 2, 1, 0, 4}},
        {"clients who are in: the idle, a request not begun, a delayed reply, then a reply not taken",
         {{3, Holds::Stalled, kIn, false, 0},
          {3, Holds::Delayed, kIn, false, 1},
          {3, Holds::Queued, kIn, false, 2},
          {3, Holds::Overdue, kIn, false, 3},
          {3, Holds::Nothing, kIn, false, 4}},
         9,
         {4, 2, 3, 1, 0}},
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
        EXPECT_EQ(server::makeRoomOrder(candidatesOf(row.conns), row.newcomer), row.order);
    }
}

// While the bound is full, an address holding more than its part of it (the
// slots over the addresses present, the newcomer's counted) gives way to a
// newcomer of an address that holds less, its replies being written and
// requests come to the kernel of clients who are in too; and its own
// newcomer takes its own replies being written first. A client who is in
// keeps them while no address is short. (Replies being written to clients
// who are in never gave way: four addresses held the bound.)
TEST(Standing, AnAddressOverItsPartGivesWayToOneShortOfIt)
{
    struct Row {
        const char *name;
        std::vector<Conn> conns;
        uint32_t newcomer;
        std::vector<size_t> order;
    };
    const Row rows[] = {
        {"a fifth address's newcomer: the idle, a request not begun, then replies being written, longest first",
         {{3, Holds::Writing, kIn, false, 0},
          {3, Holds::Nothing, kIn, false, 5},
          {4, Holds::Writing, kIn, false, 1},
          {4, Holds::Arrived, kIn, false, 2},
          {5, Holds::Queued, kIn, false, 3},
          {5, Holds::Writing, kIn, false, 4}},
         9,
         {1, 3, 4, 0, 2, 5}},
        {"the address that holds the most slots first",
         {{3, Holds::Writing, kIn, false, 0},
          {3, Holds::Writing, kIn, false, 5},
          {4, Holds::Writing, kIn, false, 1},
          {4, Holds::Writing, kIn, false, 2},
          {4, Holds::Writing, kIn, false, 3}},
         9,
         {2, 3, 4, 0, 1}},
        {"a newcomer's address that would not be short with it keeps the others' replies being written",
         {{3, Holds::Writing, kIn, false, 0},
          {3, Holds::Writing, kIn, false, 1},
          {4, Holds::Writing, kIn, false, 2},
          {4, Holds::Arrived, kIn, false, 3},
          {9, Holds::Running, kIn, false, 4}},
         9,
         {}},
        {"its own newcomer takes its own replies being written first while another address is short",
         {{3, Holds::Writing, kIn, false, 2},
          {3, Holds::Writing, kIn, false, 0},
          {3, Holds::Stalled, kIn, false, 1},
          {4, Holds::Writing, kIn, false, 3},
          {4, Holds::Writing, kIn, false, 4},
          {4, Holds::Writing, kIn, false, 5},
          {5, Holds::Queued, false, false, 6, false, kCredentials}},
         3,
         {2, 1, 0, 6}},
        {"beside many addresses of one stranger each none is short: its own replies being written are kept",
         {{3, Holds::Writing, kIn, false, 0},
          {3, Holds::Writing, kIn, false, 1},
          {3, Holds::Writing, kIn, false, 2},
          {4, Holds::Nothing, false, false, 3},
          {5, Holds::Nothing, false, false, 4},
          {6, Holds::Nothing, false, false, 5},
          {7, Holds::Nothing, false, false, 6},
          {8, Holds::Nothing, false, false, 7},
          {10, Holds::Nothing, false, false, 8}},
         3,
         {3, 4, 5, 6, 7, 8}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(server::makeRoomOrder(candidatesOf(row.conns), row.newcomer), row.order);
    }
}

// The newcomer's address holds its whole share: only its own connections
// whose clients have gone may make room, not its known strangers nor its
// stalled replies, nor any of another address.
TEST(Standing, AtItsShareOnlyTheAddressesOwnGoneConnectionsMakeRoom)
{
    const std::vector<Conn> conns = {{3, Holds::Nothing, false, false, 0},
                                     {3, Holds::HeldBack, kIn, kGone, 1},
                                     {3, Holds::Stalled, kIn, false, 3},
                                     {3, Holds::Overdue, false, false, 5},
                                     {3, Holds::Nothing, false, false, 6, kAnswered},
                                     {4, Holds::Queued, kIn, kGone, 0},
                                     {4, Holds::Nothing, false, false, 2}};
    EXPECT_EQ(server::makeRoomOrder(candidatesOf(conns), 3, true), std::vector<size_t>{1});
    EXPECT_TRUE(server::makeRoomOrder(candidatesOf(conns), 5, true).empty());
}

// How a connection gives way, by what it holds: whether its request is
// taken back from the workers first and what it is told. One the choice
// may ask is always told something that frees its slot.
TEST(Standing, HowAConnectionGivesWay)
{
    using server::Heard;
    struct Row {
        const char *name;
        Conn conn;
        bool takeBack;
        Heard heard;
    };
    const Row rows[] = {
        {"idle before its first request", {2, Holds::Nothing}, false, Heard::TooMany},
        {"idle after a reply", {2, Holds::Nothing, false, false, 0, kAnswered}, false, Heard::End},
        {"idle after a reply to a client who is in", {2, Holds::Nothing, kIn, false, 0, kAnswered}, false, Heard::End},
        {"bytes come since its last reply", {2, Holds::Arrived, false, false, 0, kAnswered}, false, Heard::TooMany},
        {"a request begun", {2, Holds::Begun, false, false, 0, kAnswered}, false, Heard::TooMany},
        {"a request behind the pace", {2, Holds::Overdue}, false, Heard::TooMany},
        {"a body coming of a client who is in", {2, Holds::Begun, kIn, false, 0, kAnswered, kCredentials, kHeadWhole},
         false, Heard::TooMany},
        {"a request waiting for a worker", {2, Holds::Queued, false, false, 0, false, kCredentials}, true,
         Heard::TooMany},
        {"a request held back", {2, Holds::HeldBack, kIn}, true, Heard::TooMany},
        {"a client gone, its request waiting", {2, Holds::Queued, kIn, kGone}, true, Heard::Dropped},
        {"a client gone, its request held back", {2, Holds::HeldBack, false, kGone}, true, Heard::Dropped},
        {"a refusal delayed", {2, Holds::Delayed, false, false, 0, kAnswered, false, false, kFailed}, false,
         Heard::AfterDelay},
        {"a reply delayed for a client who is in", {2, Holds::Delayed, kIn, false, 0, kAnswered}, false,
         Heard::AfterDelay},
        {"a refusal being written", {2, Holds::Writing, false, false, 0, kAnswered}, false, Heard::Reset},
        {"a reply its client who is in does not take", {2, Holds::Stalled, kIn, false, 0, kAnswered}, false,
         Heard::Reset},
        {"a request a worker has begun", {2, Holds::Running}, false, Heard::Nothing},
        {"a client gone, its request begun", {2, Holds::Running, false, kGone}, false, Heard::Nothing},
        {"no slot (ending)", {2, Holds::NoSlot}, false, Heard::Nothing},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<RoomCandidate> candidates = candidatesOf({row.conn});
        const server::GivingWay way = server::givingWay(candidates[0].standing);
        EXPECT_EQ(way.takeBack, row.takeBack);
        EXPECT_EQ(way.heard, row.heard);
        if (!server::makeRoomOrder(candidates, 9).empty()) {
            EXPECT_NE(way.heard, Heard::Nothing) << "asked, and keeps its slot";
        }
    }
}

// A stranger that gives way holding what one can hold without credentials
// accepted, or a request behind a client's pace, counts in its address's
// turnover; one that held a refusal, a request that can only be refused,
// or a request with credentials does not, nor one whose credentials failed
// (counted at the check), nor a client who is in. (Counting every
// connection opened, a client opening its connections one by one ranked
// as one whose turnover was high. Not counting the heads behind the pace, one-byte
// heads opened again as they were ended never counted: in the release
// build they turned the slots over within the pace's grace, and a
// client's request in pieces was then the oldest of the strangers alike.)
TEST(Standing, WhatGivesWayHoldingWhatAStrangerCanHoldCountsInItsTurnover)
{
    struct Row {
        const char *name;
        Conn conn;
        bool countsInTurnover;
    };
    const Row rows[] = {
        {"silent", {2, Holds::Nothing}, true},
        {"a head at the pace", {2, Holds::Begun}, true},
        {"a body at the pace after a head with credentials",
         {2, Holds::Begun, false, false, 0, false, kCredentials, kHeadWhole},
         true},
        {"idle after a 401 for a request without credentials", {2, Holds::Nothing, false, false, 0, kAnswered}, true},
        {"a head behind the pace", {2, Holds::Overdue}, true},
        {"a head behind the pace after credentials failed",
         {2, Holds::Overdue, false, false, 0, kAnswered, false, false, kFailed},
         false},
        {"a whole request without credentials", {2, Holds::Queued}, false},
        {"a whole request with credentials", {2, Holds::Queued, false, false, 0, false, kCredentials}, false},
        {"idle after credentials failed", {2, Holds::Nothing, false, false, 0, kAnswered, false, false, kFailed},
         false},
        {"a client who is in, idle", {2, Holds::Nothing, kIn, false, 0, kAnswered}, false},
        {"a client gone", {2, Holds::Queued, false, kGone}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(server::givingWay(candidatesOf({row.conn})[0].standing).countsInTurnover, row.countsInTurnover);
    }
}
