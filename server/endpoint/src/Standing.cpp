// The order in which connections make room for a new one (Standing.h).
#include "Standing.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace server {

namespace {

using Holds = Standing::Holds;

enum class Kind { Gone, Stranger, SignedIn, None };

bool notBegun(Holds holds)
{
    return holds == Holds::HeldBack || holds == Holds::Queued;
}

Kind kindOf(const Standing &s)
{
    if (s.holds == Holds::NoSlot)
        return Kind::None;
    if (s.clientGone)
        return notBegun(s.holds) ? Kind::Gone : Kind::None;
    if (!s.signedIn)
        return s.holds == Holds::Running ? Kind::None : Kind::Stranger;
    return s.holds == Holds::Running ? Kind::None : Kind::SignedIn;
}

// A stranger's group: what it holds now, unless its credentials have
// failed the check; `turnover`, its address's.
enum class Group { Known, Open, MayCarry };

Group groupOf(const Standing &s, size_t turnover = 0)
{
    if (s.checkFailed)
        return Group::Known;
    switch (s.holds) {
    case Holds::Nothing:
        return s.answered && s.credentials ? Group::Known : Group::Open;
    case Holds::Arrived:
        return Group::Open;
    case Holds::Begun:
        return !s.headWhole || s.credentials ? Group::Open : Group::Known;
    case Holds::HeldBack:
    case Holds::Queued:
        if (!s.credentials)
            return Group::Known;
        return turnover < kTurnoverFew ? Group::MayCarry : Group::Open; // an address that turns over has shown it
    default:
        return Group::Known; // overdue, or a refusal delayed, being written or stalled
    }
}

// A stranger's age: after a reply, from the reply, as a newcomer then,
// until its next request is whole.
std::chrono::steady_clock::time_point ageOf(const Standing &s)
{
    const bool sinceReply = s.holds == Holds::Nothing || s.holds == Holds::Arrived || s.holds == Holds::Begun;
    return s.answered && sinceReply ? s.replied : s.opened;
}

// Of a client who is in: the idle first, then a request (come to the
// kernel, not whole, or whole and not begun; come to the kernel only of an
// address over its part), then a reply delayed, then a reply its socket
// does not take, then (of an address over its part) a reply being written.
int signedInRank(Holds holds)
{
    switch (holds) {
    case Holds::Nothing:
        return 0;
    case Holds::Delayed:
        return 2;
    case Holds::Stalled:
        return 3;
    case Holds::Writing:
        return 4;
    default:
        return 1;
    }
}

// Of a client who is in, what gives way only to a newcomer of an address
// short of its part, from an address over it.
bool onlyOverPart(Holds holds)
{
    return holds == Holds::Arrived || holds == Holds::Writing;
}

// What one address holds of the slots.
struct AddressCounts {
    size_t slots = 0;
    size_t strangers = 0; // connections of the kind stranger, but those that may carry the password
};

// The steps of the rule (Standing.h), in their order.
enum Step { kGoneStep, kOwnStep, kStrangerStep, kSignedInStep };

} // namespace

bool keepsPace(std::chrono::steady_clock::duration sinceFirstByte, size_t firstBytes, size_t bytes)
{
    if (sinceFirstByte < kHeadGrace)
        return true;
    if (firstBytes < kFirstBytes)
        return false;
    const std::chrono::microseconds earned(static_cast<long long>(bytes) * 1000000 / static_cast<long long>(kPace));
    return sinceFirstByte <= kFirstStretch + earned;
}

Standing standingOf(const ConnectionView &view, Standing::WithWorkers request)
{
    using Phase = ConnectionPhase;
    Standing standing;
    standing.signedIn = view.signedIn;
    standing.answered = view.answered;
    standing.credentials = view.credentials;
    standing.checkFailed = view.checkFailed;
    standing.opened = view.opened;
    standing.since = view.since;
    standing.replied = view.replied;
    if (!view.holdsSlot)
        return standing;
    switch (view.phase) {
    case Phase::Idle:
        standing.holds = view.bytesWaiting ? Holds::Arrived : Holds::Nothing;
        break;
    case Phase::Head:
    case Phase::Body:
        standing.holds = keepsPace(view.sinceFirstByte, view.firstBytes, view.bytes) ? Holds::Begun : Holds::Overdue;
        standing.headWhole = view.phase == Phase::Body;
        break;
    case Phase::Deserted:
        standing.clientGone = true;
        [[fallthrough]];
    case Phase::Routing:
        switch (request) {
        case Standing::WithWorkers::Begun:
            standing.holds = Holds::Running;
            break;
        case Standing::WithWorkers::Queued:
            standing.holds = Holds::Queued;
            break;
        case Standing::WithWorkers::HeldBack:
            standing.holds = Holds::HeldBack;
            break;
        }
        break;
    case Phase::Delayed:
        standing.holds = Holds::Delayed;
        break;
    case Phase::Writing:
    case Phase::Closing:
        standing.holds = view.behindTheMinimum ? Holds::Stalled : Holds::Writing;
        break;
    case Phase::Ending:
    case Phase::Gone:
        break;
    }
    return standing;
}

size_t turnoverSteps(size_t turnover)
{
    size_t steps = 0;
    for (size_t n = turnover; n != 0; n /= 2)
        steps++;
    return steps;
}

GivingWay givingWay(const Standing &s)
{
    GivingWay way;
    way.giver = s.clientGone ? GivingWay::Giver::Gone
                : s.signedIn ? GivingWay::Giver::SignedIn
                             : GivingWay::Giver::Stranger;
    switch (s.holds) {
    case Holds::Nothing:
        way.heard = s.answered ? Heard::End : Heard::TooMany;
        break;
    case Holds::Arrived:
    case Holds::Begun:
    case Holds::Overdue:
        way.heard = Heard::TooMany;
        break;
    case Holds::HeldBack:
    case Holds::Queued:
        way.takeBack = true;
        way.heard = s.clientGone ? Heard::Dropped : Heard::TooMany;
        break;
    case Holds::Delayed:
        way.heard = Heard::AfterDelay;
        break;
    case Holds::Writing:
    case Holds::Stalled:
        way.heard = Heard::Reset; // a refusal to a stranger, or a reply its client has stopped taking
        break;
    case Holds::NoSlot:
    case Holds::Running:
        return way;
    }
    // Credentials that failed count at their check (the endpoint counts them).
    way.countsInTurnover = kindOf(s) == Kind::Stranger && !s.checkFailed &&
                    (groupOf(s) == Group::Open || s.holds == Holds::Overdue);
    return way;
}

std::vector<size_t> makeRoomOrder(const std::vector<RoomCandidate> &connections, uint32_t newcomer, bool atShare)
{
    std::unordered_map<uint32_t, AddressCounts> counts;
    size_t total = 0;
    for (const RoomCandidate &c : connections) {
        if (c.standing.holds == Holds::NoSlot)
            continue;
        AddressCounts &n = counts[c.address];
        n.slots++;
        n.strangers += kindOf(c.standing) == Kind::Stranger &&
                               groupOf(c.standing, c.turnover) != Group::MayCarry
                           ? 1
                           : 0;
        total++;
    }
    const size_t mySlots = counts.count(newcomer) != 0 ? counts[newcomer].slots : 0;
    // An address's part of the bound: the slots held over the addresses
    // present, the newcomer's counted. An address is short of it when one
    // more connection of it would leave it short still.
    const size_t present = counts.size() + (counts.count(newcomer) != 0 ? 0 : 1);
    const bool newcomerShort = (mySlots + 1) * present < total;
    auto overPart = [&](const AddressCounts &n) { return n.slots * present > total; };
    bool anotherShort = false;
    for (const auto &entry : counts)
        anotherShort = anotherShort || (entry.first != newcomer && (entry.second.slots + 1) * present < total);

    // Each that may make room, with what it is asked by, the smallest first:
    // its step, then what orders the step (Standing.h's key), then the
    // oldest.
    struct Key {
        int step = 0;
        long first = 0;
        long second = 0;
        long third = 0;
        long fourth = 0;
        std::chrono::steady_clock::time_point since;
        size_t index = 0;
        bool operator<(const Key &o) const
        {
            return std::tie(step, first, second, third, fourth, since, index) <
                   std::tie(o.step, o.first, o.second, o.third, o.fourth, o.since, o.index);
        }
    };
    std::vector<Key> keys;
    for (size_t i = 0; i < connections.size(); i++) {
        const RoomCandidate &c = connections[i];
        const Standing &s = c.standing;
        const bool own = c.address == newcomer;
        const AddressCounts &n = counts[c.address];
        switch (kindOf(s)) {
        case Kind::Gone:
            if (!atShare || own)
                keys.push_back({kGoneStep, 0, 0, 0, 0, s.opened, i});
            break;
        case Kind::Stranger:
            if (atShare)
                break;
            if (own) {
                if (groupOf(s) == Group::Known)
                    keys.push_back({kOwnStep, 0, 0, 0, 0, s.opened, i});
            } else {
                keys.push_back({kStrangerStep, static_cast<long>(groupOf(s, c.turnover)),
                                -static_cast<long>(n.strangers), -static_cast<long>(turnoverSteps(c.turnover)),
                                -static_cast<long>(turnoverSteps(c.networkTurnover)), ageOf(s), i});
            }
            break;
        case Kind::SignedIn:
            if (atShare)
                break;
            if (own) {
                if (s.holds == Holds::Stalled || (s.holds == Holds::Writing && overPart(n) && anotherShort))
                    keys.push_back({kOwnStep, 1, signedInRank(s.holds), 0, 0, s.since, i});
            } else if (onlyOverPart(s.holds) ? newcomerShort && overPart(n) : n.slots > mySlots) {
                keys.push_back({kSignedInStep, -static_cast<long>(n.slots), signedInRank(s.holds), 0, 0, s.since, i});
            }
            break;
        case Kind::None:
            break;
        }
    }
    std::sort(keys.begin(), keys.end());
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (const Key &key : keys)
        order.push_back(key.index);
    return order;
}

} // namespace server
