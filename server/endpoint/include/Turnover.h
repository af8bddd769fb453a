// The memory of turnover: how many connections of each client address, and
// of each address's network (its /24), have been turned over of late, each
// counting half after kTurnoverHalfLife. The choice of who makes room
// (Standing.h) reads it; the endpoint tells it what turned over. Used on
// the endpoint's thread only.
//
// A memory holds a fixed number of keys in sets of kTurnoverWays, a set
// chosen by a hash seeded anew for each memory, so that no client can aim
// its addresses at one set: a key new to a full set takes the place of the
// one with the fewest of late there. It takes its memory once the first
// key comes (12 bytes a key), and counting or asking looks at one set,
// however many keys it holds. The addresses' holds kAddressesKept, four
// times the 65,536 addresses it is to remember at once: that many overflow
// one of its 8,192 sets (of 32, 8 on average) by a chance of about one in
// four million.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace server {

// Two minutes: one turnover counts for a half-life (counts are rounded), so
// an address of a pool of 65,536 opened again at 550 connections a second
// or more is still remembered when it is back; a slower stream turns the
// 100 slots over in 180 ms or more, which a silent newcomer outlives.
constexpr std::chrono::seconds kTurnoverHalfLife{120};
constexpr size_t kTurnoverWays = 32;
constexpr size_t kAddressesKept = 262144;
constexpr size_t kNetworksKept = 65536;

class TurnoverMemory {
public:
    // `kept`: a multiple of kTurnoverWays.
    explicit TurnoverMemory(size_t kept);
    // One more for `key` at `now`.
    void add(uint32_t key, std::chrono::steady_clock::time_point now);
    // Its count of late at `now`, rounded: one turnover counts for a
    // half-life. 0 for a key not remembered.
    size_t of(uint32_t key, std::chrono::steady_clock::time_point now) const;

private:
    struct Entry {
        uint32_t key = 0;
        float count = 0; // as at `at`; 0: a free place
        uint32_t at = 0; // in sixteenths of a second since start_
    };
    uint32_t ticksAt(std::chrono::steady_clock::time_point now) const;
    float decayed(const Entry &entry, uint32_t now) const;
    size_t setOf(uint32_t key) const;

    const size_t kept_;
    std::vector<Entry> entries_;
    uint64_t seed_;
    std::chrono::steady_clock::time_point start_;
};

// The network of an IPv4 address in network order: its /24.
uint32_t networkOf(uint32_t address);

// A connection of an address turned over: as the address's and as its
// network's.
class Turnover {
public:
    void turnedOver(uint32_t address, std::chrono::steady_clock::time_point now)
    {
        addresses_.add(address, now);
        networks_.add(networkOf(address), now);
    }
    size_t ofAddress(uint32_t address, std::chrono::steady_clock::time_point now) const
    {
        return addresses_.of(address, now);
    }
    size_t ofNetwork(uint32_t address, std::chrono::steady_clock::time_point now) const
    {
        return networks_.of(networkOf(address), now);
    }

private:
    TurnoverMemory addresses_{kAddressesKept};
    TurnoverMemory networks_{kNetworksKept};
};

} // namespace server
