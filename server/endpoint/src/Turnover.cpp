// The memory of turnover (Turnover.h).
#include "Turnover.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace server {

namespace {

// At this rate a 32-bit tick count lasts 2^28 seconds, about eight and a half years from start_.
constexpr double kTicksPerSecond = 16;

} // namespace

uint32_t networkOf(uint32_t address)
{
    // The mask is put in network order like the address, so the last octet is cleared whatever the
    // host's byte order.
    return address & htonl(0xffffff00u);
}

TurnoverMemory::TurnoverMemory(size_t kept) : kept_(kept), start_(std::chrono::steady_clock::now())
{
    std::random_device random;
    seed_ = (static_cast<uint64_t>(random()) << 32) ^ random();
}

uint32_t TurnoverMemory::ticksAt(std::chrono::steady_clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - start_).count();
    return seconds <= 0 ? 0 : static_cast<uint32_t>(seconds * kTicksPerSecond);
}

float TurnoverMemory::decayed(const Entry &entry, uint32_t now) const
{
    // An entry can be stamped later than `now`; the unsigned subtraction below would then wrap to
    // a huge age.
    if (now <= entry.at)
        return entry.count;
    const double halves = (now - entry.at) / kTicksPerSecond / static_cast<double>(kTurnoverHalfLife.count());
    return static_cast<float>(entry.count * std::exp2(-halves));
}

// Gives a set's number, not an entry's index: callers multiply by kTurnoverWays. kept_ must be at
// least kTurnoverWays, or the modulus is zero.
size_t TurnoverMemory::setOf(uint32_t key) const
{
    uint64_t h = key + seed_; // splitmix64's mix
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    h ^= h >> 31;
    return static_cast<size_t>(h % (kept_ / kTurnoverWays));
}

void TurnoverMemory::add(uint32_t key, std::chrono::steady_clock::time_point now)
{
    if (entries_.empty())
        entries_.resize(kept_);
    const uint32_t ticks = ticksAt(now);
    Entry *set = &entries_[setOf(key) * kTurnoverWays];
    Entry *fewest = set;
    float fewestCount = decayed(*set, ticks);
    for (size_t i = 0; i < kTurnoverWays; i++) {
        Entry &entry = set[i];
        if (entry.count > 0 && entry.key == key) {
            // The old count fades before the new one is added: 3 from one half-life ago becomes
            // 1.5 + 1 = 2.5.
            entry.count = decayed(entry, ticks) + 1;
            entry.at = std::max(entry.at, ticks);
            return;
        }
        const float count = entry.count > 0 ? decayed(entry, ticks) : 0;
        // An unused entry counts as 0, so it is taken before one still in use; when the set is
        // full, the key with the smallest faded count is forgotten.
        if (count < fewestCount) {
            fewest = &entry;
            fewestCount = count;
        }
    }
    *fewest = Entry{key, 1, ticks};
}

size_t TurnoverMemory::of(uint32_t key, std::chrono::steady_clock::time_point now) const
{
    // The table is allocated by the first add().
    if (entries_.empty())
        return 0;
    const Entry *set = &entries_[setOf(key) * kTurnoverWays];
    // Rounded to nearest: a single add reads as 1 up to one half-life (0.5), then as 0.
    for (size_t i = 0; i < kTurnoverWays; i++)
        if (set[i].count > 0 && set[i].key == key)
            return static_cast<size_t>(std::lround(decayed(set[i], ticksAt(now))));
    return 0;
}

} // namespace server
