// The order in which connections make room for a new one.
#include "Standing.h"

#include <algorithm>
#include <unordered_map>

namespace server {

namespace {

using Holds = Standing::Holds;

enum Kind { kGone, kStranger, kSignedIn, kNone };

Kind kindOf(const Standing &s)
{
    if (s.holds == Holds::NoSlot)
        return kNone;
    if (s.clientGone)
        return s.holds == Holds::HeldBack || s.holds == Holds::WithWorkers ? kGone : kNone;
    if (!s.signedIn)
        return s.holds == Holds::WithWorkers ? kNone : kStranger;
    switch (s.holds) {
    case Holds::Nothing:
    case Holds::Begun:
    case Holds::HeldBack:
    case Holds::HeldReply:
        return kSignedIn;
    default:
        return kNone; // a request has come, is with the workers, or its reply is being written
    }
}

// Of a client who is in: the idle first, then a request not started, then
// a reply held back.
int phaseRank(Holds holds)
{
    switch (holds) {
    case Holds::Nothing:
        return 0;
    case Holds::HeldReply:
        return 2;
    default:
        return 1;
    }
}

struct Held {
    size_t slots = 0;
    size_t strangers = 0; // slots of connections none of whose requests passed the check
};

} // namespace

std::vector<size_t> makeRoomOrder(const std::vector<RoomCandidate> &connections, uint32_t newcomer,
                                  bool sameAddressOnly)
{
    std::unordered_map<uint32_t, Held> held;
    for (const RoomCandidate &c : connections) {
        if (c.standing.holds == Holds::NoSlot)
            continue;
        Held &h = held[c.address];
        h.slots++;
        if (!c.standing.signedIn && !c.standing.clientGone)
            h.strangers++;
    }
    const Held mine = held.count(newcomer) != 0 ? held[newcomer] : Held();

    std::vector<size_t> order;
    for (size_t i = 0; i < connections.size(); i++) {
        const RoomCandidate &c = connections[i];
        const Held &h = held[c.address];
        switch (kindOf(c.standing)) {
        case kGone:
            if (!sameAddressOnly || c.address == newcomer)
                order.push_back(i);
            break;
        case kStranger:
            if (!sameAddressOnly && h.strangers > mine.strangers)
                order.push_back(i);
            break;
        case kSignedIn:
            if (!sameAddressOnly && h.slots > mine.slots)
                order.push_back(i);
            break;
        case kNone:
            break;
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const RoomCandidate &x = connections[a];
        const RoomCandidate &y = connections[b];
        const Kind kx = kindOf(x.standing), ky = kindOf(y.standing);
        if (kx != ky)
            return kx < ky;
        if (kx == kGone)
            return x.standing.opened < y.standing.opened;
        const Held &hx = held[x.address], &hy = held[y.address];
        if (kx == kStranger) {
            if (hx.strangers != hy.strangers)
                return hx.strangers > hy.strangers;
            return x.standing.opened < y.standing.opened;
        }
        if (hx.slots != hy.slots)
            return hx.slots > hy.slots;
        const int rx = phaseRank(x.standing.holds), ry = phaseRank(y.standing.holds);
        if (rx != ry)
            return rx < ry;
        return x.standing.since < y.standing.since;
    });
    return order;
}

} // namespace server
