// The endpoint's admission policy: whether a new connection is taken, the
// choice of one to make room for it (Standing.h) and the bound on those
// that gave their slot up. The slot counts themselves are Admission's.
#include "Endpoint.h"

#include <syslog.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// The line that says the bound is full comes this often at most.
constexpr std::chrono::seconds kBoundFullLineEvery{1};

} // namespace

void Endpoint::limitLingering(uint64_t id, uint32_t address)
{
    // Connections without a slot (ending, or a delayed reply that made room)
    // hold a descriptor each: as many as the bound at most, a share of that
    // per address, and none that a credential check would need; past it the
    // one that lost its slot first is closed.
    lingerOrder_.push_back(id);
    auto stillEnding = [this](uint64_t other) {
        auto it = connections_.find(other);
        return it != connections_.end() && it->second.lingering;
    };
    if (lingerOrder_.size() > 4 * (admission_->lingering() + 1))
        lingerOrder_.erase(std::remove_if(lingerOrder_.begin(), lingerOrder_.end(),
                                          [&](uint64_t other) { return !stillEnding(other); }),
                           lingerOrder_.end());
    auto closeFirst = [&](bool ofAddress) {
        for (auto it = lingerOrder_.begin(); it != lingerOrder_.end();) {
            if (!stillEnding(*it)) {
                it = lingerOrder_.erase(it);
                continue;
            }
            auto entry = connections_.find(*it);
            if (!ofAddress || entry->second.connection->address() == address) {
                lingerOrder_.erase(it);
                connections_.erase(entry);
                closedSinceTrim_++;
                return true;
            }
            ++it;
        }
        return false;
    };
    while (admission_->lingeringOf(address) > admission_->share() && closeFirst(true)) {
    }
    while (admission_->lingering() > admission_->bound() && closeFirst(false)) {
    }
    while (admission_->lingering() > 0 && admission_->shortOfDescriptors() && closeFirst(false)) {
    }
}

bool Endpoint::admit(uint32_t address, Admission::Ticket &ticket, Clock::time_point now)
{
    Admission::Verdict verdict = admission_->admit(address, ticket);
    if (verdict != Admission::Verdict::Admitted) {
        // A client may have read a reply its worker wrote and come back
        // before the endpoint heard of it: that request is done.
        takeOutcomes(now, true);
        verdict = admission_->admit(address, ticket);
    }
    if (verdict == Admission::Verdict::OverShare) {
        // Its connections whose client has ended but whose end is not read
        // yet hold no request: they are ended first.
        std::vector<uint64_t> ids;
        for (const auto &entry : connections_)
            if (entry.second.connection->address() == address)
                ids.push_back(entry.first);
        for (uint64_t id : ids) {
            connections_.at(id).connection->reapIfEnded();
            settle(id);
        }
        verdict = admission_->admit(address, ticket);
    }
    // All slots, or all of its address's, taken: one that may make room does.
    if (verdict != Admission::Verdict::Admitted &&
        makeRoom(address, admission_->slotsOf(address) >= admission_->share(), now))
        verdict = admission_->admit(address, ticket);
    return verdict == Admission::Verdict::Admitted;
}

bool Endpoint::makeRoom(uint32_t address, bool atShare, Clock::time_point now)
{
    // What has come on the connections since the poll round is read first:
    // a request come whole is then a request (which a free worker may begin
    // at once), a head's rest is no longer missing, and a client that has
    // ended or reset is seen to have gone.
    takeNews(now);
    // The workers take fast requests faster than a choice is made beside
    // them: while it is made, no job begins, and the replies done are taken
    // first, so that a connection whose request is done is seen in its next
    // phase, not as one whose request runs.
    workers_->pause();
    takeOutcomes(now, true);
    // What has come meanwhile is read too (its requests wait for the
    // resume): what the poll has not told of is taken as not come.
    takeNews(now);
    // A connection whose last reply was done, or that has ended, may have
    // given its slot back.
    const bool freed = admission_->open() < admission_->bound() && admission_->slotsOf(address) < admission_->share();
    const bool made = freed || chooseAndEvict(address, atShare, now);
    workers_->resume();
    return made;
}

bool Endpoint::chooseAndEvict(uint32_t address, bool atShare, Clock::time_point now)
{
    // Chosen under the workers' lock, so that what the workers say of the
    // requests with them stays true until their connection is asked: they
    // take jobs faster than a choice made beside them.
    uint64_t victim = 0;
    GivingWay victimWay;
    workers_->choose([&](const RouteWorkers::NotBegun &notBegun, const std::function<bool(uint64_t)> &takeBack) {
        std::vector<uint64_t> ids;
        std::vector<RoomCandidate> candidates;
        ids.reserve(connections_.size());
        candidates.reserve(connections_.size());
        for (const auto &entry : connections_) {
            const Connection &c = *entry.second.connection;
            if (entry.second.lingering || (atShare && c.address() != address))
                continue; // it holds no slot; or only its own address's may make room: the others are not asked
            const auto it = notBegun.find(entry.first);
            const Standing::WithWorkers request = it == notBegun.end() ? Standing::WithWorkers::Begun
                                                  : it->second         ? Standing::WithWorkers::HeldBack
                                                                       : Standing::WithWorkers::Queued;
            ids.push_back(entry.first);
            candidates.push_back(RoomCandidate{c.address(), standingOf(c.view(now), request),
                                               turnover_.ofAddress(c.address(), now),
                                               turnover_.ofNetwork(c.address(), now)});
        }
        for (size_t i : makeRoomOrder(candidates, address, atShare)) {
            const GivingWay way = givingWay(candidates[i].standing);
            if (!way.takeBack || takeBack(ids[i])) {
                victim = ids[i];
                victimWay = way;
                return;
            }
        }
    });
    if (victim == 0)
        return false;
    Connection &chosen = *connections_.at(victim).connection;
    if (victimWay.countsInTurnover)
        turnover_.turnedOver(chosen.address(), now);
    // Room made at the newcomer's share only may leave slots free.
    const bool everySlotTaken = admission_->open() >= admission_->bound();
    chosen.evict(victimWay.heard, now);
    settle(victim);
    if (everySlotTaken)
        noteBoundFull(&victimWay.giver, now);
    return true;
}

void Endpoint::noteBoundFull(const GivingWay::Giver *giver, Clock::time_point now)
{
    if (giver != nullptr)
        boundFull_.gaveWay[static_cast<size_t>(*giver)]++;
    else
        boundFull_.refused++;
    if (boundFull_.said && now - *boundFull_.said < kBoundFullLineEvery)
        return;
    using Giver = GivingWay::Giver;
    const size_t *gave = boundFull_.gaveWay;
    char line[320];
    snprintf(line, sizeof line,
             "KrbnFcVexaDaemon: all %zu connection slots are taken; since the last such line %zu connections "
             "made room for new ones (%zu strangers, %zu of clients who are in, %zu whose clients had gone) "
             "and %zu new ones were refused",
             admission_->bound(), gave[0] + gave[1] + gave[2], gave[static_cast<size_t>(Giver::Stranger)],
             gave[static_cast<size_t>(Giver::SignedIn)], gave[static_cast<size_t>(Giver::Gone)], boundFull_.refused);
    syslog(LOG_WARNING, "%s", line);
    fprintf(stderr, "%s\n", line);
    boundFull_ = BoundFull();
    boundFull_.said = now;
}

} // namespace server
