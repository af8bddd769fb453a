// The image layout table: header and entry accessors, card-type lists and
// lookups, the card-type and revision matches, the counts and the time
// stamp of an assembled table.
#include <gtest/gtest.h>

#include "ilt_builder.h"

using namespace zastrel;

namespace {

Bytes table_with(int n_entries)
{
    Image img;
    for (int i = 0; i < n_entries; i++)
        img.comps.push_back(Comp{(uint16_t)(0x10 + i), {1, 2, 3}, 0, 0, Bytes(16, 0)});
    return img.build();
}

TEST(IltHeader, FieldsAndImageVersionTexts)
{
    Image img;
    img.version = 0x0105;
    img.mbi = {1, 2, 3};
    Bytes b = img.build();
    EXPECT_EQ(22u, ILT_Header_GetImageHeaderSize(b.data()));
    EXPECT_EQ(0x0105, ILT_Header_GetTableVersion(b.data()));
    EXPECT_EQ(get16(&b[6]), ILT_Header_GetTableLength(b.data()));
    EXPECT_EQ(get16(&b[8]), ILT_Header_GetTableCheckSum(b.data()));
    EXPECT_EQ(1, ILT_Header_GetNumOfRegionEntries(b.data()));
    char text[16];
    memset(text, 'x', sizeof(text));
    EXPECT_EQ(text, ILT_Header_GetImageVersion(b.data(), text));
    EXPECT_STREQ("01.02.03", text);
    memset(text, 'x', sizeof(text));
    EXPECT_EQ(0u, ILT_Header_GetImageVersionNoSeparator(b.data(), text));
    EXPECT_EQ(0, memcmp(text, "010203x", 7)); // no terminating zero
}

TEST(IltHeader, SignaturesAndTableVersions)
{
    struct Case {
        const char *sig;
        uint32_t want;
    } cases[] = {{"ZFIM", 1}, {"ZILT", 1}, {"zilt", 0}, {"zfim", 0}, {"ZFLT", 0}};
    for (const Case &c : cases) {
        Image img;
        img.signature = c.sig;
        Bytes b = img.build();
        EXPECT_EQ(c.want, ILT_Header_CompareSignature(b.data())) << c.sig;
    }
    struct Ver {
        uint16_t v;
        uint32_t want;
    } versions[] = {{0, 1}, {5, 1}, {6, 0}, {0x8000, 0}};
    for (const Ver &v : versions) {
        Image img;
        img.version = v.v;
        Bytes b = img.build();
        EXPECT_EQ(v.want, ILT_Header_IsTableVersionMatched(b.data(), 5)) << v.v;
    }
}

TEST(IltEntries, NOfZeroAndOneHaveNoRegionIndex)
{
    for (int n : {0, 1}) {
        Image img;
        img.n = n;
        Bytes b = img.build();
        EXPECT_EQ(nullptr, ILT_Region_GetRegionByIndex(b.data(), 0)) << n;
        EXPECT_EQ(0u, HowManyImagesForCardType(b.data(), 0));
        EXPECT_EQ(0u, HowManyImagesForCardTypeGeneric(b.data(), 0, 0));
    }
    Bytes b = table_with(0); // N = 1
    EXPECT_EQ(reinterpret_cast<const void *>(&b[32]), ILT_Region_GetTimeStampEntry(b.data()));
    EXPECT_EQ(reinterpret_cast<const void *>(&b[64]), ILT_CardType_Header_GetCardListHeader(b.data()));
    EXPECT_EQ(0, ILT_CardType_Header_GetNumOfCardTypeList(b.data()));
    // Index 0 gives the first list's place even without lists; 1 gives none.
    EXPECT_EQ(reinterpret_cast<const void *>(&b[72]), ILT_CardTypeList_GetCardTypeListByIndex(b.data(), 0));
    EXPECT_EQ(nullptr, ILT_CardTypeList_GetCardTypeListByIndex(b.data(), 1));
}

TEST(IltEntries, RegionsTimeStampAndListsFollowEachOther)
{
    Image img;
    img.comps = {Comp{0x07}, Comp{0x01}, Comp{0x2E}};
    img.lists = {CardList{0, {card(1, 2, 3), card(4, 5, 6)}}, CardList{3, {card(7, 8, 9)}}, CardList{5, {}}};
    Bytes b = img.build();
    EXPECT_EQ(4, ILT_Header_GetNumOfRegionEntries(b.data()));
    for (uint16_t i = 0; i < 3; i++)
        EXPECT_EQ(reinterpret_cast<const void *>(&b[32 * (i + 1)]), ILT_Region_GetRegionByIndex(b.data(), i));
    EXPECT_EQ(nullptr, ILT_Region_GetRegionByIndex(b.data(), 3));
    EXPECT_EQ(reinterpret_cast<const void *>(&b[128]), ILT_Region_GetTimeStampEntry(b.data()));
    EXPECT_EQ(3, ILT_CardType_Header_GetNumOfCardTypeList(b.data()));
    const uint8_t *first = &b[160 + 8];
    EXPECT_EQ(first, (const void *)ILT_CardTypeList_GetCardTypeListByIndex(b.data(), 0));
    EXPECT_EQ(first + 8 + 16, (const void *)ILT_CardTypeList_GetCardTypeListByIndex(b.data(), 1));
    EXPECT_EQ(first + 8 + 16 + 16, (const void *)ILT_CardTypeList_GetCardTypeListByIndex(b.data(), 2));
    EXPECT_EQ(nullptr, ILT_CardTypeList_GetCardTypeListByIndex(b.data(), 3));
    EXPECT_TRUE(ilt_table_fits(b.data(), b.size()));
}

TEST(IltCardType, MatchRulesOfRegionCardTypes)
{
    struct Case {
        uint32_t region, card, want;
    } cases[] = {
        {0x8000, 0x0001, 1}, {0x8000, 0, 1},      {0x0006, 0x0002, 1}, {0x0006, 0x8004, 1},
        {0x0006, 0x0001, 0}, {0x0006, 0, 0},      {0, 0, 1},           {0x4000, 0x4000, 1},
        {0x8001, 0x0001, 1}, {0x0001, 0x8000, 0}, {0x0000, 0xFFFF, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, CardTypeComapre(c.region, c.card)) << std::hex << c.region << " " << c.card;
    uint16_t t = 0x8123;
    ResetSwapBit(&t);
    EXPECT_EQ(0x0123, t);
    EXPECT_EQ(1u, HwRevComapre(0x58, 0));
    EXPECT_EQ(1u, HwRevComapre(0x58, 0x58));
    EXPECT_EQ(0u, HwRevComapre(0x58, 0x54));
    EXPECT_EQ(1u, HwRevComapre(0x10058, 0x58)); // 16-bit values
}

TEST(IltCardType, CountsForCardTypeAndRevision)
{
    Image img;
    img.comps = {Comp{0x01, {}, 0x0001, 0}, Comp{0x07, {}, 0x0002, 0x10}, Comp{0x2E, {}, 0x0000, 0x20},
                 Comp{0x70, {}, 0x8000, 0}, Comp{0x72, {}, 0x0003, 0x20}};
    Bytes b = img.build();
    EXPECT_EQ(4u, HowManyImagesForCardType(b.data(), 0x0002)); // 0x07, 0x2E, 0x70, 0x72
    EXPECT_EQ(2u, HowManyImagesForCardType(b.data(), 0x8001)); // swap bit: only card type 0 regions
    EXPECT_EQ(3u, HowManyImagesForCardTypeGeneric(b.data(), 0x0002, 0x20));
    EXPECT_EQ(3u, HowManyImagesForCardTypeGeneric(b.data(), 0x0003, 0x10)); // 0x01, 0x07, 0x70
}

struct Lookup {
    const char *name;
    std::vector<CardList> lists;
    uint32_t generic;
    uint32_t pomet;
    uint32_t in_default;
};

TEST(IltCardType, LookupsOverDefaultAndTypedLists)
{
    const uint16_t ssvid = ZASTREL_PCI_VENDOR_ID, ssdid = 0x1234;
    CardEntry mine = card(ZDEV_32G_F1, ssvid, ssdid);
    CardEntry other = card(ZDEV_32G_F1, ssvid, 0x9999);
    CardEntry wild_wandrel = card(kIltWandrelNic, 0xFFFF, 0xFFFF);
    CardEntry wild_v9m = card(kIltV9MFcoe, 0xFFFF, 0xFFFF);
    Lookup cases[] = {
        {"default and type 3", {CardList{0, {mine}}, CardList{3, {mine}}}, 3, 3, 1},
        {"only the default", {CardList{0, {mine}}}, 0, 0, 1},
        {"two defaults", {CardList{0, {mine}}, CardList{0, {mine}}}, CORE_FAIL, CORE_FAIL, 1},
        {"typed list only", {CardList{7, {other, mine}}}, 7, 7, 0},
        {"no match", {CardList{0, {other}}, CardList{2, {other}}}, CORE_FAIL, CORE_FAIL, 0},
        {"negative card type widened", {CardList{0, {other}}, CardList{0x8002, {mine}}}, 0xFFFF8002u, 0xFFFF8002u,
         0},
        {"Wandrel wildcard", {CardList{0, {wild_wandrel}}, CardList{4, {wild_wandrel}}}, 4, CORE_FAIL, 1},
        {"V9M wildcard", {CardList{0, {wild_v9m}}, CardList{6, {wild_v9m}}}, 6, CORE_FAIL, 1},
        {"no lists", {}, CORE_FAIL, CORE_FAIL, 0},
    };
    for (const Lookup &c : cases) {
        Image img;
        img.lists = c.lists;
        Bytes b = img.build();
        EXPECT_EQ(c.generic, ILT_CardTypeList_GetMyCardTypeFromCardList(b.data(), ssdid, ssvid)) << c.name;
        EXPECT_EQ(c.generic, ILT_V9MCardTypeList_GetMyCardTypeFromCardList(b.data(), ssdid, ssvid)) << c.name;
        EXPECT_EQ(c.pomet, ILT_PometCardTypeList_GetMyCardTypeFromCardList(b.data(), ssdid, ssvid)) << c.name;
        EXPECT_EQ(c.in_default, ILT_CardTypeList_SearchSignatureInDefaultCardList(b.data(), ssdid, ssvid)) << c.name;
    }
    EXPECT_EQ(CORE_FAIL, ILT_PometCardTypeList_GetMyCardTypeFromCardList(nullptr, ssdid, ssvid));
}

TEST(IltCardType, EntryRules)
{
    auto entry = [](const CardEntry &e) {
        static Bytes b(8);
        for (int k = 0; k < 4; k++)
            put16(&b[2 * k], e[k]);
        return reinterpret_cast<const ILT_CardTypeList_Entry_t *>(b.data());
    };
    // Wildcards hold for the Wandrel and V9M functions only, per field.
    EXPECT_EQ(1u, ILT_CardTypeList_CompareSignature(entry(card(kIltWandrelFcoe, 0xFFFF, 0x0042)), 0x0042, 0x1111));
    EXPECT_EQ(0u, ILT_CardTypeList_CompareSignature(entry(card(kIltWandrelFcoe, 0xFFFF, 0x0042)), 0x0043, 0x1111));
    EXPECT_EQ(1u, ILT_CardTypeList_CompareSignature(entry(card(kIltV9MNic, 0x1111, 0xFFFF)), 0x0001, 0x1111));
    EXPECT_EQ(0u, ILT_CardTypeList_CompareSignature(entry(card(kIltPometNic, 0xFFFF, 0xFFFF)), 0x0001, 0x1111));
    EXPECT_EQ(0u, ILT_CardTypeList_CompareSignature(entry({0x1234, kIltWandrelNic, 0xFFFF, 0xFFFF}), 1, 2));
    EXPECT_EQ(1u, ILT_CardTypeList_CompareSignature(entry({0x1234, kIltWandrelNic, 2, 1}), 1, 2));
    EXPECT_EQ(0u, ILT_CardTypeList_CompareSignature(nullptr, 1, 2));
    EXPECT_EQ(1u, ILT_PometCardTypeList_CompareSignature(entry(card(kIltPometFc, 2, 1)), 1, 2));
    EXPECT_EQ(0u, ILT_PometCardTypeList_CompareSignature(entry(card(kIltWandrelNic, 0xFFFF, 0xFFFF)), 1, 2));
    EXPECT_EQ(0u, ILT_PometCardTypeList_CompareSignature(nullptr, 1, 2));
}

class IltTimeStamp : public IltLog {
  protected:
    void TearDown() override
    {
        unsetenv("FCM_CLOCK");
        unsetenv("TZ");
        tzset();
        IltLog::TearDown();
    }
};

TEST_F(IltTimeStamp, StampsTheCopyAndLeavesTheSource)
{
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("FCM_CLOCK", "1709210700", 1); // 2024-02-29 12:45 UTC
    Image img;
    img.comps = {Comp{0x07, {}, 0, 0, Bytes(64, 0x5A)}};
    img.lists = {CardList{0, {card(1, 2, 3)}}};
    Bytes src = img.build();
    Bytes before = src;
    Bytes dst(src.size(), 0xEE);
    ASSERT_EQ(1u, UdpateTimeStamp(dst.data(), src.data(), (uint32_t)src.size()));
    EXPECT_EQ(before, src);
    const uint8_t *ts = &dst[64];
    EXPECT_EQ(2024, get16(ts + 6));
    EXPECT_EQ(2, ts[8]);
    EXPECT_EQ(29, ts[9]);
    EXPECT_EQ(12, ts[10]);
    EXPECT_EQ(45, ts[11]);
    EXPECT_EQ(0x1400, get16(ts + 12));
    uint16_t length = ILT_Header_GetTableLength(dst.data());
    EXPECT_EQ(0, HLPR_Sum16(dst.data(), length / 2));
    EXPECT_EQ(0, memcmp(dst.data(), src.data(), 8)); // header and entry copied
    EXPECT_EQ(0, memcmp(dst.data() + 10, src.data() + 10, 54));
    EXPECT_EQ(0xEE, dst[length]);                     // nothing past the table
    EXPECT_TRUE(logged("UdpateTimeStamp: 02/29/2024 12:45"));
    GetImageTimeStamp(dst.data());
    EXPECT_TRUE(logged("GetImageTimeStamp: 02/29/2024 12:45"));
}

TEST_F(IltTimeStamp, RefusesNullSourceAndTablesLongerThanTheImage)
{
    Image img;
    Bytes src = img.build();
    Bytes dst(src.size(), 0xEE);
    EXPECT_EQ(0u, UdpateTimeStamp(dst.data(), nullptr, (uint32_t)dst.size()));
    EXPECT_EQ(Bytes(src.size(), 0xEE), dst);
    // A length beyond the image, or an entry count putting the time stamp
    // outside it, writes nothing.
    Bytes longer = src;
    put16(&longer[6], (uint16_t)(src.size() + 2));
    Exact a(longer);
    Exact d(Bytes(src.size(), 0xEE));
    EXPECT_EQ(0u, UdpateTimeStamp(d.data.get(), a.data.get(), a.size));
    Bytes far = src;
    put16(&far[10], 200);
    Exact f(far);
    EXPECT_EQ(0u, UdpateTimeStamp(d.data.get(), f.data.get(), f.size));
    EXPECT_EQ(0, memcmp(d.data.get(), Bytes(src.size(), 0xEE).data(), src.size()));
}

TEST(IltStructure, LimitsOfTheTable)
{
    Image img;
    img.comps = {Comp{0x07}, Comp{0x01}};
    img.lists = {CardList{0, {card(1, 2, 3)}}};
    Bytes b = img.build();
    uint32_t table = 32 * 4 + 8 + 8 + 8; // through the list's entry
    EXPECT_TRUE(ilt_table_fits(b.data(), table));
    EXPECT_FALSE(ilt_table_fits(b.data(), table - 1));
    EXPECT_TRUE(ilt_entries_fit(b.data(), 32 * 4));
    EXPECT_FALSE(ilt_entries_fit(b.data(), 32 * 4 - 1));
    EXPECT_FALSE(ilt_entries_fit(b.data(), 31));
    EXPECT_FALSE(ilt_entries_fit(nullptr, 4096));
    Bytes many(32 * 300, 0);
    memcpy(many.data(), "ZILT", 4);
    put16(&many[10], 257);
    EXPECT_FALSE(ilt_entries_fit(many.data(), many.size()));
    put16(&many[10], 256);
    EXPECT_TRUE(ilt_entries_fit(many.data(), many.size()));
    Bytes lists = b;
    put16(&lists[32 * 4 + 8 + 2], 1025); // E above 1024
    lists.resize(lists.size() + 8 * 1100, 0);
    EXPECT_FALSE(ilt_table_fits(lists.data(), lists.size()));
}

} // namespace
