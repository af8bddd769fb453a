// NVRAM parameters by variable id: where each variable sits in the NVRAM
// image (the 32-bit word's byte offset, its lowest bit and its width), and
// the reads and writes of one variable in a caller's copy of the image.
#include <string.h>

#include "xov_internal.h"

#define XOV_NVRAM_VARS 188u
#define XOV_NVRAM_ABSENT 0xDEADDEADu
#define NA XOV_NVRAM_ABSENT

extern "C" {
__attribute__((visibility("default"))) extern const uint32_t xov_nvram_offset_k1xx[XOV_NVRAM_VARS] = {
    /*   0 */ 0x000, 0x004, NA   , 0x02C, 0x02C, 0x02C, 0x02C, 0x02C,
    /*   8 */ 0x02C, 0x02C, 0x02C, 0x02C, 0x02C, 0x02C, 0x02C, 0x02C,
    /*  16 */ 0x02C, 0x02C, NA   , 0x00C, 0x010, 0x00E, 0x024, NA   ,
    /*  24 */ 0x014, 0x015, 0x016, 0x017, 0x018, 0x019, 0x01A, 0x01B,
    /*  32 */ 0x012, NA   , 0x02A, 0x01C, 0x01D, 0x01E, 0x01F, 0x020,
    /*  40 */ 0x021, 0x022, 0x023, 0x030, 0x030, 0x030, 0x030, 0x030,
    /*  48 */ 0x030, NA   , NA   , NA   , NA   , 0x028, 0x034, 0x034,
    /*  56 */ 0x034, 0x034, 0x100, NA   , 0x100, 0x100, NA   , NA   ,
    /*  64 */ NA   , NA   , NA   , 0x100, 0x100, NA   , NA   , NA   ,
    /*  72 */ 0x114, 0x115, 0x116, 0x117, 0x118, 0x119, 0x11A, 0x11B,
    /*  80 */ 0x11C, 0x148, 0x154, 0x150, NA   , NA   , NA   , NA   ,
    /*  88 */ NA   , NA   , NA   , NA   , 0x144, 0x144, 0x144, 0x144,
    /*  96 */ 0x144, 0x156, 0x120, 0x121, 0x122, 0x123, 0x124, 0x125,
    /* 104 */ 0x126, 0x127, 0x128, 0x12C, 0x12D, 0x12E, 0x12F, 0x130,
    /* 112 */ 0x131, 0x132, 0x133, 0x134, 0x138, 0x139, 0x13A, 0x13B,
    /* 120 */ 0x13C, 0x13D, 0x13E, 0x13F, 0x140, 0x1F8, 0x1FA, 0x1F8,
    /* 128 */ 0x1FA, 0x1FC, 0x02C, 0x19C, 0x02C, 0x196, 0x196, 0x0C0,
    /* 136 */ 0x196, 0x196, 0x0B4, 0x0B4, 0x0B4, 0x0B5, 0x145, 0x145,
    /* 144 */ 0x145, 0x145, 0x145, 0x145, 0x145, 0x1A0, 0x1A1, 0x1A2,
    /* 152 */ 0x1A3, 0x1A4, 0x1A5, 0x1A6, 0x1A7, 0x1A8, 0x1AC, 0x1AD,
    /* 160 */ 0x1AE, 0x1AF, 0x1B0, 0x1B1, 0x1B2, 0x1B3, 0x1B4, 0x1B8,
    /* 168 */ 0x1B9, 0x1BA, 0x1BB, 0x1BC, 0x1BD, 0x1BE, 0x1BF, 0x1C0,
    /* 176 */ 0x1C4, 0x1C5, 0x1C6, 0x1C7, 0x1C8, 0x1C9, 0x1CA, 0x1CB,
    /* 184 */ 0x1CC, 0x0C1, 0x0C1, 0x0C1,
};
__attribute__((visibility("default"))) extern const uint32_t xov_nvram_bit_loc_k1xx[XOV_NVRAM_VARS] = {
    /*   0 */  0,  0,  0,  0,  1,  2,  3,  4,
    /*   8 */  5,  6,  7,  8,  9, 10, 11, 12,
    /*  16 */ 13, 14,  0,  0,  0,  0,  0,  0,
    /*  24 */  0,  0,  0,  0,  0,  0,  0,  0,
    /*  32 */  0,  0,  0,  0,  0,  0,  0,  0,
    /*  40 */  0,  0,  0,  0,  4,  7,  8,  9,
    /*  48 */ 12,  0,  0,  0,  0,  0,  0,  4,
    /*  56 */  6, 13,  1,  0,  3,  4,  0,  0,
    /*  64 */  0,  0,  0, 10, 11,  0,  0,  0,
    /*  72 */  0,  0,  0,  0,  0,  0,  0,  0,
    /*  80 */  0,  0,  0,  0,  0,  0,  0,  0,
    /*  88 */  0,  0,  0,  0,  0,  1,  3,  5,
    /*  96 */  7,  0,  0,  0,  0,  0,  0,  0,
    /* 104 */  0,  0,  0,  0,  0,  0,  0,  0,
    /* 112 */  0,  0,  0,  0,  0,  0,  0,  0,
    /* 120 */  0,  0,  0,  0,  0,  0,  0,  0,
    /* 128 */  0,  0,  6,  0,  7,  0,  2,  0,
    /* 136 */  6,  7,  0,  1,  2,  0,  0,  1,
    /* 144 */  2,  3,  4,  5,  6,  0,  0,  0,
    /* 152 */  0,  0,  0,  0,  0,  0,  0,  0,
    /* 160 */  0,  0,  0,  0,  0,  0,  0,  0,
    /* 168 */  0,  0,  0,  0,  0,  0,  0,  0,
    /* 176 */  0,  0,  0,  0,  0,  0,  0,  0,
    /* 184 */  0,  0,  1,  2,
};
__attribute__((visibility("default"))) extern const uint32_t xov_nvram_bit_len_k1xx[XOV_NVRAM_VARS] = {
    /*   0 */ 32, 16,  0,  1,  1,  1,  1,  1,
    /*   8 */  1,  1,  1,  1,  1,  1,  1,  1,
    /*  16 */  1,  1,  0, 16, 16, 16,  8,  0,
    /*  24 */  8,  8,  8,  8,  8,  8,  8,  8,
    /*  32 */ 16,  0, 16,  8,  8,  8,  8,  8,
    /*  40 */  8,  8,  8,  4,  3,  1,  1,  1,
    /*  48 */  1,  0,  0,  0,  0, 16,  1,  2,
    /*  56 */  1,  3,  1,  0,  1,  1,  0,  0,
    /*  64 */  0,  0,  0,  1,  1,  0,  0,  0,
    /*  72 */  8,  8,  8,  8,  8,  8,  8,  8,
    /*  80 */ 16,  8, 16, 16,  0,  0,  0,  0,
    /*  88 */  0,  0,  0,  0,  1,  1,  1,  1,
    /*  96 */  1, 16,  8,  8,  8,  8,  8,  8,
    /* 104 */  8,  8, 16,  8,  8,  8,  8,  8,
    /* 112 */  8,  8,  8, 16,  8,  8,  8,  8,
    /* 120 */  8,  8,  8,  8, 16, 16, 16, 16,
    /* 128 */ 16, 32,  1,  1,  1,  1,  4,  8,
    /* 136 */  1,  1,  1,  1,  1,  8,  1,  1,
    /* 144 */  1,  1,  1,  1,  1,  8,  8,  8,
    /* 152 */  8,  8,  8,  8,  8, 16,  8,  8,
    /* 160 */  8,  8,  8,  8,  8,  8, 16,  8,
    /* 168 */  8,  8,  8,  8,  8,  8,  8, 16,
    /* 176 */  8,  8,  8,  8,  8,  8,  8,  8,
    /* 184 */ 16,  1,  1,  1,
};
__attribute__((visibility("default"))) extern const uint32_t xov_nvram_bitmask[33] = {
    0x00000000, 0x00000001, 0x00000003, 0x00000007, 0x0000000F, 0x0000001F, 0x0000003F, 0x0000007F,
    0x000000FF, 0x000001FF, 0x000003FF, 0x000007FF, 0x00000FFF, 0x00001FFF, 0x00003FFF, 0x00007FFF,
    0x0000FFFF, 0x0001FFFF, 0x0003FFFF, 0x0007FFFF, 0x000FFFFF, 0x001FFFFF, 0x003FFFFF, 0x007FFFFF,
    0x00FFFFFF, 0x01FFFFFF, 0x03FFFFFF, 0x07FFFFFF, 0x0FFFFFFF, 0x1FFFFFFF, 0x3FFFFFFF, 0x7FFFFFFF,
    0xFFFFFFFF,
};
}
#undef NA

// The word is little-endian at any byte offset, aligned or not.
static uint32_t word_at(const uint8_t *nvram, uint32_t off)
{
    return (uint32_t)nvram[off] | ((uint32_t)nvram[off + 1] << 8) | ((uint32_t)nvram[off + 2] << 16) |
           ((uint32_t)nvram[off + 3] << 24);
}

static void put_word(uint8_t *nvram, uint32_t off, uint32_t w)
{
    for (int i = 0; i < 4; i++)
        nvram[off + i] = (uint8_t)(w >> (8 * i));
}

XOV_EXPORT uint32_t xovfcapi_get_nvram_param(const uint8_t *nvram, uint32_t id)
{
    if (nvram == nullptr || id >= XOV_NVRAM_VARS || xov_nvram_offset_k1xx[id] == XOV_NVRAM_ABSENT)
        return 0;
    uint32_t word = word_at(nvram, xov_nvram_offset_k1xx[id]);
    if (id == 0)
        return word;
    return (word >> xov_nvram_bit_loc_k1xx[id]) & xov_nvram_bitmask[xov_nvram_bit_len_k1xx[id]];
}

XOV_EXPORT uint32_t xovfcapi_set_nvram_param(uint8_t *nvram, uint32_t id, uint32_t value)
{
    if (nvram == nullptr || id >= XOV_NVRAM_VARS)
        return 6;
    uint32_t off = xov_nvram_offset_k1xx[id];
    if (off == XOV_NVRAM_ABSENT || xovfcapi_get_nvram_param(nvram, id) == value)
        return 0;
    if (id == 0) {
        put_word(nvram, off, value);
        return 0;
    }
    uint32_t m = xov_nvram_bitmask[xov_nvram_bit_len_k1xx[id]];
    uint32_t s = xov_nvram_bit_loc_k1xx[id];
    uint32_t word = word_at(nvram, off);
    put_word(nvram, off, ((value & m) << s) | (word & ~(m << s)));
    return 0;
}
