// The two checksums of the FC board configuration area.
#include <gtest/gtest.h>

#include <vector>

#include "config/config.h"

namespace {

uint32_t sum(const std::vector<uint8_t> &b, size_t from, size_t to)
{
    uint32_t s = 0;
    for (size_t i = from; i < to; i += 4)
        s += (uint32_t)b[i] | (uint32_t)b[i + 1] << 8 | (uint32_t)b[i + 2] << 16 | (uint32_t)b[i + 3] << 24;
    return s;
}

} // namespace

TEST(BoardConfigAreaChecksum, BothAreasSumToZero)
{
    std::vector<uint8_t> area(0xEE00);
    for (size_t i = 0; i < area.size(); i++)
        area[i] = (uint8_t)(i * 7 + 3);
    uint32_t serdes = ComputeFCBoardConfigAreaChecksum(area.data(), 0xEE00, 8, 0x1200, 0x1208, 0xEE00);
    EXPECT_EQ(sum(area, 0, 0x1200), 0u);
    EXPECT_EQ(sum(area, 0x1200, 0xEE00), 0u);
    uint32_t stored = area[0x1208] | area[0x1209] << 8 | area[0x120A] << 16 | (uint32_t)area[0x120B] << 24;
    EXPECT_EQ(serdes, stored);
    // Stale checksums do not change the result.
    area[8] ^= 0x55;
    area[0x1209] ^= 0x55;
    EXPECT_EQ(ComputeFCBoardConfigAreaChecksum(area.data(), 0xEE00, 8, 0x1200, 0x1208, 0xEE00), serdes);
}

TEST(BoardConfigAreaChecksum, NoSerdesAreaStoresZero)
{
    std::vector<uint8_t> area(0x20, 0x11);
    EXPECT_EQ(ComputeFCBoardConfigAreaChecksum(area.data(), 0x20, 8, 0x10, 0x14, 0x10), 0u);
    EXPECT_EQ(sum(area, 0, 0x10), 0u);
    EXPECT_EQ(area[0x14] | area[0x15] | area[0x16] | area[0x17], 0);
}
