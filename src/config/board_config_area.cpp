// Checksums of the FC board configuration area: one for the board data,
// one for the serdes data that follows it.
#include "config.h"

namespace {

uint32_t word_sum(const uint8_t *p, uint32_t from, uint32_t to)
{
    uint32_t sum = 0;
    for (uint32_t i = from; i < to; i += 4)
        sum += (uint32_t)p[i] | (uint32_t)p[i + 1] << 8 | (uint32_t)p[i + 2] << 16 | (uint32_t)p[i + 3] << 24;
    return sum;
}

void put32(uint8_t *p, uint32_t v)
{
    for (int b = 0; b < 4; b++)
        p[b] = (uint8_t)(v >> (8 * b));
}

} // namespace

ZC_EXPORT uint32_t ComputeFCBoardConfigAreaChecksum(uint8_t *area, uint32_t, uint32_t board_cks, uint32_t board_len,
                                                    uint32_t serdes_cks, uint32_t serdes_end)
{
    if (area == nullptr)
        return 0;
    // The board sum is taken before the serdes field is cleared, so it
    // must not cover that field.
    put32(area + board_cks, 0);
    put32(area + board_cks, 0u - word_sum(area, 0, board_len));
    put32(area + serdes_cks, 0);
    uint32_t serdes = board_len < serdes_end ? 0u - word_sum(area, board_len, serdes_end) : 0u;
    put32(area + serdes_cks, serdes);
    return serdes;
}
