// The order in which connections make room for a new one.
#include "Standing.h"

#include <algorithm>
#include <unordered_map>

namespace server {

namespace {

using Holds = Standing::Holds;

enum Kind { kGone, kStranger, kSignedIn, kNone };

bool waitsNotBegun(Holds holds)
{
    return holds == Holds::HeldBack || holds == Holds::Queued;
}

Kind kindOf(const Standing &s)
{
    if (s.holds == Holds::NoSlot)
        return kNone;
    if (s.clientGone)
        return waitsNotBegun(s.holds) ? kGone : kNone;
    if (!s.signedIn)
        return s.holds == Holds::Running ? kNone : kStranger;
    switch (s.holds) {
    case Holds::Nothing:
    case Holds::Begun:
    case Holds::HeldBack:
    case Holds::Queued:
    case Holds::HeldReply:
    case Holds::Stalled:
        return kSignedIn;
    default:
        return kNone; // a request has come or runs, or its reply is being taken
    }
}

// Of a stranger: answered (or to be refused) before silent before one whose
// bytes may be the password.
int strangerRank(const Standing &s)
{
    if (s.answered || (waitsNotBegun(s.holds) && !s.credentials))
        return 0;
    return s.holds == Holds::Nothing ? 1 : 2;
}

// Of a client who is in: the idle first, then a request not begun, then a
// reply held back, then a reply its socket does not take.
int signedInRank(Holds holds)
{
    switch (holds) {
    case Holds::Nothing:
        return 0;
    case Holds::HeldReply:
        return 2;
    case Holds::Stalled:
        return 3;
    default:
        return 1;
    }
}

struct Held {
    size_t slots = 0;
    size_t strangers = 0; // strangers that may make room
    size_t known = 0;     // ...of them, those answered or to be refused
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
        if (kindOf(c.standing) == kStranger) {
            h.strangers++;
            h.known += strangerRank(c.standing) == 0 ? 1 : 0;
        }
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
            if (!sameAddressOnly && h.strangers > mine.known)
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
        const Standing &x = connections[a].standing;
        const Standing &y = connections[b].standing;
        const Kind kx = kindOf(x), ky = kindOf(y);
        if (kx != ky)
            return kx < ky;
        if (kx == kGone)
            return x.opened < y.opened;
        const Held &hx = held[connections[a].address], &hy = held[connections[b].address];
        if (kx == kStranger) {
            const int rx = strangerRank(x), ry = strangerRank(y);
            if (rx != ry)
                return rx < ry;
            if (hx.strangers != hy.strangers)
                return hx.strangers > hy.strangers;
            return x.opened < y.opened;
        }
        if (hx.slots != hy.slots)
            return hx.slots > hy.slots;
        const int rx = signedInRank(x.holds), ry = signedInRank(y.holds);
        if (rx != ry)
            return rx < ry;
        return x.since < y.since;
    });
    return order;
}

} // namespace server
