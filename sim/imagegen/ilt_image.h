// A combined flash image: the image layout table at its start (header,
// region entries, time stamp, card-type lists) and the components behind
// it, and the RISC firmware component. The image generator writes its
// images with these; the flash image tests build theirs with them.
#pragma once

#include <stdint.h>
#include <string.h>

#include <array>
#include <vector>

namespace iltimage {

using Bytes = std::vector<uint8_t>;

inline void le16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
inline uint16_t rd16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
inline void be32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (24 - 8 * i));
}

// One region entry and its component.
struct Comp {
    Comp(uint16_t c = 0, std::array<uint8_t, 3> v = {0, 0, 0}, uint16_t ct = 0, uint16_t rev = 0, Bytes d = {},
         int64_t off = -1, int64_t sz = -1)
        : code(c), ver(v), card_type(ct), chip_rev(rev), data(std::move(d)), offset(off), size(sz)
    {
    }
    uint16_t code;
    std::array<uint8_t, 3> ver;
    uint16_t card_type;
    uint16_t chip_rev;
    Bytes data;
    int64_t offset; // -1: placed after the table
    int64_t size;   // -1: data.size()
};

using CardEntry = std::array<uint16_t, 4>; // vendor, device, ssvid, ssdid
struct CardList {
    uint16_t card_type = 0;
    std::vector<CardEntry> entries;
};

struct Image {
    const char *signature = "ZILT";
    uint16_t version = 5;
    std::array<uint8_t, 3> mbi{}; // multi-boot image version
    uint8_t month = 1, day = 1;   // build date
    uint16_t year = 2026;
    std::array<uint8_t, 4> ffv{}; // family firmware version
    uint8_t activation = 1;
    std::vector<Comp> comps;
    std::vector<CardList> lists;
    int32_t n = -1; // entry count written; -1: regions + 1

    // Byte offset of region entry i.
    static uint32_t entry_at(uint32_t i) { return 32 * (i + 1); }

    // The table, then each component placed after it at a 16-byte boundary
    // (or at its own offset); the table's 16-bit words sum to 0.
    Bytes build() const
    {
        uint32_t regions = (uint32_t)comps.size();
        uint32_t table = 32 * (regions + 2) + 8;
        for (const CardList &l : lists)
            table += 8 + 8 * (uint32_t)l.entries.size();
        table = (table + 15) & ~15u;
        uint32_t end = table;
        std::vector<uint32_t> at;
        for (const Comp &c : comps) {
            at.push_back(c.offset >= 0 ? (uint32_t)c.offset : end);
            if (c.offset < 0)
                end += ((uint32_t)c.data.size() + 15) & ~15u;
        }
        Bytes b(end, 0);
        memcpy(&b[0], signature, 4);
        le16(&b[4], version);
        le16(&b[6], (uint16_t)table);
        le16(&b[10], (uint16_t)(n >= 0 ? n : regions + 1));
        memcpy(&b[13], mbi.data(), 3);
        b[16] = month;
        b[17] = day;
        le16(&b[18], year);
        memcpy(&b[21], ffv.data(), 4);
        b[25] = activation;
        for (uint32_t i = 0; i < regions; i++) {
            const Comp &c = comps[i];
            uint8_t *e = &b[entry_at(i)];
            le16(e, c.code);
            e[2] = 3;
            memcpy(e + 3, c.ver.data(), 3);
            uint32_t size = c.size >= 0 ? (uint32_t)c.size : (uint32_t)c.data.size();
            le16(e + 6, (uint16_t)at[i]);
            le16(e + 8, (uint16_t)(at[i] >> 16));
            le16(e + 10, (uint16_t)size);
            le16(e + 12, (uint16_t)(size >> 16));
            le16(e + 14, c.card_type);
            le16(e + 16, c.chip_rev);
            if (c.offset < 0 && !c.data.empty())
                memcpy(&b[at[i]], c.data.data(), c.data.size());
        }
        uint32_t p = 32 * (regions + 1); // time stamp
        p += 32;
        le16(&b[p], (uint16_t)lists.size());
        p += 8;
        for (const CardList &l : lists) {
            le16(&b[p], l.card_type);
            le16(&b[p + 2], (uint16_t)l.entries.size());
            p += 8;
            for (const CardEntry &e : l.entries) {
                for (int k = 0; k < 4; k++)
                    le16(&b[p + 2 * k], e[k]);
                p += 8;
            }
        }
        uint16_t sum = 0;
        for (uint32_t i = 0; i < table / 2; i++)
            sum = (uint16_t)(sum + rd16(&b[2 * i]));
        le16(&b[8], (uint16_t)(0u - sum));
        return b;
    }
};

// RISC firmware: version words at 16, 20, 24, the attribute word at 28 and
// the supported value at 32 (big-endian), the 8 characters of its
// identification text at 85.
inline Bytes risc(uint32_t major, uint32_t minor, uint32_t sub, uint32_t supported, const char *text = "Firmware",
                  uint32_t attributes = 0)
{
    Bytes b(128, 0);
    be32(&b[16], major);
    be32(&b[20], minor);
    be32(&b[24], sub);
    be32(&b[28], attributes);
    be32(&b[32], supported);
    memcpy(&b[85], text, strnlen(text, 8));
    return b;
}

} // namespace iltimage
