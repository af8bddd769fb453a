// The Fenok and Tulp update buffers: which entries are combined per
// family, the stamped configuration regions, the failure bytes and the
// copies that would leave the image.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "flashupdate/fenok_update.h"
#include "ilt_builder.h"

namespace {

enum Family { Fenok, Tulp };

struct Combined {
    Bytes image, buffer;
    uint32_t result;
};

SubsysInfoRecord record(uint16_t fc_id, uint16_t rev)
{
    SubsysInfoRecord r{};
    r.SubsysVendorId = 0xF5C1;
    r.SubsysDeviceId = 0x0123;
    r.FcDeviceId = fc_id;
    r.ChipRevision = rev;
    snprintf(r.Model, sizeof(r.Model), "ZF3202");
    return r;
}

Combined combine(Family f, std::vector<Comp> comps, int16_t card_type, uint16_t rev = 2)
{
    Image img;
    img.comps = std::move(comps);
    Combined c;
    c.image = img.build();
    c.buffer.assign(c.image.size(), 0);
    SubsysInfoRecord r = record(f == Fenok ? ZDEV_32G_F1 : ZDEV_64G_T1, rev);
    uint32_t n = (uint32_t)c.image.size();
    c.result = f == Fenok ? CombineFenokImageComponentsInBuffer(c.buffer.data(), c.image.data(), 0, card_type, rev, r, n)
                          : CombineTulpImageComponentsInBuffer(c.buffer.data(), c.image.data(), 0, card_type, rev, r, n);
    return c;
}

bool placed(const Combined &c, uint32_t i)
{
    const ILT_Region_t *e = region_of(c.image, i);
    uint32_t at = ilt_region_offset(e), len = ilt_region_size(e);
    return memcmp(&c.buffer[at], &c.image[at], len) == 0;
}

bool zero_at(const Combined &c, uint32_t i)
{
    const ILT_Region_t *e = region_of(c.image, i);
    uint32_t at = ilt_region_offset(e), len = ilt_region_size(e);
    for (uint32_t k = 0; k < len; k++)
        if (c.buffer[at + k] != 0)
            return false;
    return true;
}

Bytes data(uint8_t v, uint32_t n = 32) { return Bytes(n, v); }

Bytes fc_boot(uint16_t id) { return chain({boot(0, id, 0x0102, false), boot(3, id, 0x0304, true)}); }

// A firmware preload area: "JLUT", a version, 16 words summing to 0.
Bytes preload(bool good = true)
{
    Bytes b(64, 0);
    put32(&b[0], good ? 0x54554C4Au : 0x12345678u);
    put32(&b[4], 0x01020304);
    put32(&b[12], 16);
    for (uint32_t i = 5; i < 16; i++)
        put32(&b[4 * i], i * 0x01010101u);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 16; i++)
        sum += get32(&b[4 * i]);
    put32(&b[8], 0u - sum);
    return b;
}

} // namespace

TEST(FenokCombine, EntriesOfBothFamilies)
{
    struct Case {
        const char *name;
        Family family;
        Comp comp;
        uint32_t count;
        int copied; // 1 as in the image, 2 stamped (PCI headers rewritten), 0 not copied
    };
    const Case cases[] = {
        {"Fenok firmware", Fenok, {0x01, {}, 1, 0, data(1)}, 1, 1},
        {"Fenok trunking PEP", Fenok, {0x66, {}, 1, 0, data(2)}, 1, 1},
        {"Fenok MPI", Fenok, {0xD3, {}, 1, 0, data(3)}, 1, 1},
        {"Fenok extended MPI", Fenok, {0xE1, {}, 1, 2, data(4)}, 1, 1},
        {"Fenok boot code", Fenok, {0x07, {}, 1, 0, fc_boot(ZDEV_32G_F1)}, 1, 2},
        {"Fenok knows no preload area", Fenok, {0x13, {}, 1, 0, data(5)}, 1, 0},
        {"Fenok knows no SerDes", Fenok, {0x102, {}, 1, 0, data(5)}, 1, 0},
        {"Tulp knows no trunking PEP", Tulp, {0x66, {}, 1, 0, data(6)}, 1, 0},
        {"Tulp FC soft ROM", Tulp, {0x103, {}, 1, 0, data(7)}, 1, 1},
        {"Tulp boot code expansion", Tulp, {0x11, {}, 1, 0, fc_boot(ZDEV_64G_T1)}, 1, 2},
        {"another card type", Fenok, {0x01, {}, 4, 0, data(8)}, 0, 0},
        {"another chip revision", Tulp, {0x01, {}, 1, 3, data(9)}, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Combined c = combine(k.family, {k.comp}, 1);
        EXPECT_EQ(c.result, k.count);
        EXPECT_EQ(placed(c, 0), k.copied == 1);
        EXPECT_EQ(zero_at(c, 0), k.copied == 0);
        // The time-stamped table stands at the start.
        EXPECT_EQ(0, memcmp(c.buffer.data(), c.image.data(), 8));
    }
}

TEST(FenokCombine, OnlyTheTimeStampEntry)
{
    Combined c = combine(Fenok, {}, 1);
    EXPECT_EQ(c.result, 0u);
    EXPECT_EQ(0, memcmp(c.buffer.data(), "ZILT", 4));
    Combined t = combine(Tulp, {}, 1);
    EXPECT_EQ(t.result, 0u);
}

TEST(FenokCombine, StampedConfigurationRegions)
{
    Combined c = combine(Tulp, {{0x13, {}, 1, 0, preload()}}, 1);
    ASSERT_EQ(c.result, 1u);
    uint32_t at = ilt_region_offset(region_of(c.image, 0));
    EXPECT_EQ(get16(&c.buffer[at + 16]), 0xF5C1);
    EXPECT_EQ(get16(&c.buffer[at + 18]), 0x0123);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 16; i++)
        sum += get32(&c.buffer[at + 4 * i]);
    EXPECT_EQ(sum, 0u);
}

TEST(FenokCombine, FailingEntryStopsWithItsByte)
{
    struct Case {
        const char *name;
        Family family;
        std::vector<Comp> comps;
        uint32_t result;
    };
    const Case cases[] = {
        {"Tulp preload area of a bad signature", Tulp, {{0x01, {}, 1, 0, data(1)}, {0x13, {}, 1, 0, preload(false)}},
         218},
        {"Tulp FC board configuration unreadable", Tulp, {{0xBA, {}, 1, 0, data(2, 16)}}, 210},
        {"Fenok boot code that cannot be stamped", Fenok, {{0x07, {}, 1, 0, data(0x11, 600)}}, 229},
        {"Fenok signature past the file", Fenok, {{0x9E, {}, 1, 0, data(3), -1, 0x100000}}, 230},
        {"Fenok MPI past the file", Fenok, {{0xD3, {}, 1, 0, data(3), 0x7FFFFFF0, 32}}, 227},
        {"Tulp SerDes past the file", Tulp, {{0x102, {}, 1, 0, data(3), -1, 0x100000}}, 212},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Combined c = combine(k.family, k.comps, 1);
        EXPECT_EQ(c.result, k.result);
        EXPECT_NE(0, memcmp(c.buffer.data(), "ZILT", 4)); // the table is not copied
    }
}
