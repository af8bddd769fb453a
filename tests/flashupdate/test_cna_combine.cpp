// The converged adapters' update buffer: which entries are combined, the
// failure codes, the time-stamped table; the flash layout readers.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <fcm/zastrel_ids.h>

#include "flashupdate/cna_combine.h"
#include "ilt_builder.h"

namespace {

struct Combined {
    Bytes image, buffer;
    int32_t result;
};

enum Family { First, V9M, Pomet, Drune };

Combined combine(Family f, std::vector<Comp> comps, int16_t card_type, uint16_t chip_rev = 0x54)
{
    Image img;
    img.comps = std::move(comps);
    Combined c;
    c.image = img.build();
    c.buffer.assign(c.image.size(), 0xCC);
    SubsysInfoRecord r{};
    r.SubsysVendorId = 0xF5C1;
    r.SubsysDeviceId = 1;
    r.ChipRevision = chip_rev;
    snprintf(r.Model, sizeof(r.Model), "ZT0802");
    uint8_t *b = c.buffer.data();
    const uint8_t *i = c.image.data();
    uint32_t n = (uint32_t)c.image.size();
    switch (f) {
    case First:
        c.result = CombineImageComponentsInBuffer(b, i, 0, card_type, r, n);
        break;
    case V9M:
        c.result = CombineV9MImageComponentsInBuffer(b, i, 0, card_type, r, n);
        break;
    case Pomet:
        c.result = CombinePometImageComponentsInBuffer(b, i, 0, card_type, chip_rev, r, n);
        break;
    case Drune:
        c.result = CombineDruneImageComponentsInBuffer(b, i, 0, card_type, chip_rev, r, n);
        break;
    }
    return c;
}

// Whether entry i's data stands in the buffer at its offset.
bool placed(const Combined &c, uint32_t i)
{
    const ILT_Region_t *e = region_of(c.image, i);
    uint32_t at = ilt_region_offset(e), len = ilt_region_size(e);
    return memcmp(&c.buffer[at], &c.image[at], len) == 0;
}

Bytes data(uint8_t v, uint32_t n = 32) { return Bytes(n, v); }

} // namespace

TEST(CnaCombine, EntriesThatFitTheAdapter)
{
    struct Case {
        const char *name;
        Family family;
        Comp comp;
        int16_t card_type;
        int32_t count;
        bool copied;
    };
    const Case cases[] = {
        {"card type 0 fits all", First, {0x01, {}, 0, 0, data(1)}, 0x4, 1, true},
        {"shared bit", V9M, {0x72, {}, 0x6, 0, data(1)}, 0x4, 1, true},
        {"no shared bit", First, {0x01, {}, 0x1, 0, data(1)}, 0x2, 0, false},
        {"bit 15 ignored", Pomet, {0x72, {}, (uint16_t)0x8000, 0, data(1)}, (int16_t)0x8000, 1, true},
        {"V9M ignores revision", V9M, {0x72, {}, 0, 0x33, data(1)}, 0x2, 1, true},
        {"Pomet revision 0 fits", Pomet, {0x72, {}, 0, 0, data(1)}, 0x2, 1, true},
        {"Pomet own revision", Pomet, {0x72, {}, 0, 0x54, data(1)}, 0x2, 1, true},
        {"Pomet other revision", Pomet, {0x72, {}, 0, 0x55, data(1)}, 0x2, 0, false},
        {"Drune other revision", Drune, {0xB1, {}, 0, 0x55, data(1)}, 0x2, 0, false},
        {"unknown code", First, {0x81, {}, 0, 0, data(1)}, 0x2, 1, false},
        {"unknown Drune code", Drune, {0x07, {}, 0, 0, data(1)}, 0x2, 1, false},
        {"Drune minidump", Drune, {0xA3, {}, 0, 0, data(1)}, 0x2, 1, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Combined c = combine(k.family, {k.comp}, k.card_type);
        EXPECT_EQ(c.result, k.count);
        EXPECT_EQ(placed(c, 0), k.copied);
    }
}

TEST(CnaCombine, CrbInitOfAnotherRevisionCountedNotCopied)
{
    // The record's revision decides: another one answers 0 without a copy.
    Image img;
    img.comps = {{0x70, {}, 0, 0x55, data(7)}};
    Bytes image = img.build(), buffer(image.size(), 0xCC);
    SubsysInfoRecord r{};
    r.ChipRevision = 0x54;
    EXPECT_EQ(CombinePometImage(buffer.data(), region_of(image, 0), image.data(), r, (uint32_t)image.size()), 0);
    EXPECT_EQ(buffer, Bytes(image.size(), 0xCC));
    r.ChipRevision = 0x55;
    EXPECT_EQ(CombineDruneImage(buffer.data(), region_of(image, 0), image.data(), r, (uint32_t)image.size()), 0);
    EXPECT_NE(buffer, Bytes(image.size(), 0xCC));
}

TEST(CnaCombine, FailingRegionStopsWithItsCode)
{
    // The third matching entry is boot code that cannot be stamped: 236,
    // the first two stay, the table is not copied.
    Combined c = combine(First,
                         {{0x01, {}, 0, 0, data(1)},
                          {0x01, {}, 0x1, 0, data(2)}, // skipped: another card type
                          {0x40, {}, 0, 0, data(3)},
                          {0x07, {}, 0, 0, data(0x11, 600)},
                          {0x45, {}, 0, 0, data(5)}},
                         0x2);
    EXPECT_EQ(c.result, 236);
    EXPECT_TRUE(placed(c, 0));
    EXPECT_FALSE(placed(c, 1));
    EXPECT_TRUE(placed(c, 2));
    EXPECT_FALSE(placed(c, 4));
    EXPECT_EQ(c.buffer[0], 0xCC);

    // An entry that reaches past the image fails its step.
    Combined o = combine(Pomet, {{0x97, {}, 0, 0, data(1), -1, 0x100000}}, 0x2);
    EXPECT_EQ(o.result, 235);
    Combined p = combine(V9M, {{0x72, {}, 0, 0, data(1), 0x7FFFFFF0, 32}}, 0x2);
    EXPECT_EQ(p.result, 239);
}

TEST(CnaCombine, OnlyTheTimeStampEntry)
{
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("FCM_CLOCK", "1700000000", 1); // 2023-11-14 22:13:20
    Combined c = combine(Pomet, {}, 0x2);
    unsetenv("FCM_CLOCK");
    EXPECT_EQ(c.result, 0);
    const uint8_t *ts = &c.buffer[Image::entry_at(0)];
    EXPECT_EQ(get16(ts + 6), 2023);
    EXPECT_EQ(ts[8], 11);
    EXPECT_EQ(ts[9], 14);
    EXPECT_EQ(ts[10], 22);
    EXPECT_EQ(ts[11], 13);
    EXPECT_EQ(0, memcmp(c.buffer.data(), c.image.data(), 8)); // the header copied
}

TEST(CnaCombine, LayoutReadersEndAtTheBootCodeRead)
{
    uint32_t *table = reinterpret_cast<uint32_t *>(1);
    EXPECT_EQ(CreateFlashLayout(0, 0, &table), 11u);
    EXPECT_EQ(table, nullptr);
    table = reinterpret_cast<uint32_t *>(1);
    EXPECT_EQ(CreateV9MFlashLayout(0, 0, &table), 11u);
    EXPECT_EQ(table, nullptr);
}
