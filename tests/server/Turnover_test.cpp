// The memory of turnover: counts that halve, a memory that holds the
// addresses of a large pool at once, and the networks beside them.
#include "Turnover.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

uint32_t ip(const char *text)
{
    in_addr addr{};
    inet_pton(AF_INET, text, &addr);
    return addr.s_addr;
}

// The `n`th address of 10.0.0.0/8, in network order.
uint32_t nth(uint32_t n)
{
    return htonl(0x0a000000u + n);
}

} // namespace

// Each turnover counts one, half after each half-life.
TEST(Turnover, CountsHalveEachHalfLife)
{
    server::TurnoverMemory memory(server::kNetworksKept);
    const Clock::time_point t0 = Clock::now();
    const uint32_t busy = ip("127.0.0.2");
    for (int i = 0; i < 40; i++)
        memory.add(busy, t0);
    memory.add(ip("127.0.0.3"), t0);
    EXPECT_EQ(memory.of(busy, t0), 40u);
    EXPECT_EQ(memory.of(ip("127.0.0.3"), t0), 1u);
    EXPECT_EQ(memory.of(ip("127.0.0.4"), t0), 0u);
    EXPECT_EQ(memory.of(busy, t0 + server::kTurnoverHalfLife), 20u);
    EXPECT_EQ(memory.of(busy, t0 + 3 * server::kTurnoverHalfLife), 5u);
    memory.add(busy, t0 + 3 * server::kTurnoverHalfLife);
    EXPECT_EQ(memory.of(busy, t0 + 3 * server::kTurnoverHalfLife), 6u);
}

// 65,536 addresses that each turned over are all remembered, and again
// each time they turn over; four times as many others, later, push out
// those with the fewest of late (the others themselves), never the one
// just counted nor the pool's. (Of the 4,096 addresses kept before, a pool
// of 5,000 was forgotten as it came.)
TEST(Turnover, TheAddressesOfALargePoolAreRememberedAtOnce)
{
    constexpr uint32_t kPool = 65536;
    server::TurnoverMemory memory(server::kAddressesKept);
    const Clock::time_point t0 = Clock::now();
    for (size_t round = 1; round <= 3; round++) {
        for (uint32_t n = 0; n < kPool; n++)
            memory.add(nth(n), t0);
        size_t remembered = 0;
        for (uint32_t n = 0; n < kPool; n++)
            remembered += memory.of(nth(n), t0) == round ? 1 : 0;
        EXPECT_EQ(remembered, kPool) << "round " << round;
    }

    // A half-life later the pool's count is 1.5 each, the others' 1.
    const Clock::time_point later = t0 + server::kTurnoverHalfLife;
    const uint32_t others = 0x00100000u;
    for (uint32_t n = 0; n < 4 * kPool; n++) {
        memory.add(nth(others + n), later);
        ASSERT_EQ(memory.of(nth(others + n), later), 1u) << "the one just counted forgotten";
    }
    size_t pool = 0;
    for (uint32_t n = 0; n < kPool; n++)
        pool += memory.of(nth(n), later) >= 1 ? 1 : 0;
    EXPECT_EQ(pool, kPool) << "the pool's pushed out by others with fewer";
}

// An address's turnover counts for its network (its /24) too.
TEST(Turnover, AnAddressCountsForItsNetwork)
{
    server::Turnover turnover;
    const Clock::time_point t0 = Clock::now();
    for (int n = 1; n <= 10; n++)
        turnover.turnedOver(ip(("192.0.2." + std::to_string(n)).c_str()), t0);
    EXPECT_EQ(turnover.ofAddress(ip("192.0.2.1"), t0), 1u);
    EXPECT_EQ(turnover.ofAddress(ip("192.0.2.200"), t0), 0u);
    EXPECT_EQ(turnover.ofNetwork(ip("192.0.2.200"), t0), 10u);
    EXPECT_EQ(turnover.ofNetwork(ip("192.0.3.1"), t0), 0u);
}
