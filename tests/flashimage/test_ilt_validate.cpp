// Validation of a layout table per adapter family: header validators with
// their required regions and card types, the chip-revision rules, the
// region length and the regions-to-update checks, and tables that break
// their structure.
#include <gtest/gtest.h>

#include "ilt_builder.h"

using namespace zastrel;

namespace {

const uint16_t kSsvid = ZASTREL_PCI_VENDOR_ID;
const uint16_t kSsdid = 0x1234;

using HeaderFn = uint32_t (*)(uint32_t, uint32_t, const void *, uint32_t, uint32_t);
struct FamilyFn {
    const char *name;
    HeaderFn fn;
};
const FamilyFn kFamilies[] = {
    {"V9M", ValidateILTImageHeader},       {"Pomet", ValidatePometILTImageHeader},
    {"Drune", ValidateDruneILTImageHeader}, {"Fenok", ValidateFenokILTImageHeader},
    {"Tulp", ValidateTulpILTImageHeader},
};

// An image serving the adapter: a default list and a list of card type 1.
Image served(std::vector<Comp> comps)
{
    Image img;
    img.comps = std::move(comps);
    img.lists = {CardList{0, {card(ZDEV_32G_F1, kSsvid, kSsdid)}}, CardList{1, {card(ZDEV_32G_F1, kSsvid, kSsdid)}}};
    return img;
}

uint32_t validate(HeaderFn fn, const Bytes &b, uint32_t rev, uint32_t size = UINT32_MAX)
{
    Exact e(b);
    return fn(kSsdid, kSsvid, e.data.get(), size == UINT32_MAX ? e.size : size, rev);
}

struct HeaderCase {
    const char *name;
    Image image;
    uint32_t rev;
    uint32_t want[5]; // V9M, Pomet, Drune, Fenok, Tulp
};

TEST(IltHeaderValidators, FamilyRules)
{
    Image bad_sig = served({Comp{0x07}});
    bad_sig.signature = "ZFLT";
    Image v6 = served({Comp{0x07}});
    v6.version = 6;
    Image v7 = served({Comp{0x07}});
    v7.version = 7;
    Image typed_only = served({Comp{0x07}});
    typed_only.lists = {CardList{2, {card(ZDEV_32G_F1, kSsvid, kSsdid)}}};
    Image defaults_only = served({Comp{0x07}});
    defaults_only.lists = {CardList{0, {card(ZDEV_32G_F1, kSsvid, kSsdid)}},
                           CardList{0, {card(ZDEV_32G_F1, kSsvid, kSsdid)}}};
    HeaderCase cases[] = {
        {"good", served({Comp{0x07}, Comp{0x01}}), 0x58, {0, 0, 0, 0, 0}},
        {"bad signature", bad_sig, 0x58, {450, 450, 450, 450, 450}},
        {"table version 6", v6, 0x58, {506, 506, 506, 506, 506}},
        {"version 7, chip revision 0", v7, 0, {0, 506, 506, 506, 506}},
        {"region 0x81", served({Comp{0x07}, Comp{0x81}}), 0x58, {505, 505, 505, 0, 0}},
        {"region 0x67", served({Comp{0x07}, Comp{0x67}}), 0x58, {0, 0, 0, 505, 505}},
        {"no required region", served({Comp{0x33}}), 0x58, {0, 0, 0, 505, 505}},
        {"no region entries", served({}), 0x58, {0, 0, 0, 505, 505}},
        {"0x97 for 0x54 then 0x58", served({Comp{0x07}, Comp{0x97, {}, 0, 0x54}, Comp{0x97, {}, 0, 0x58}}), 0x58,
         {0, 0, 0, 0, 0}},
        {"0x97 only for 0x54", served({Comp{0x07}, Comp{0x97, {}, 0, 0x54}}), 0x58, {505, 505, 505, 0, 0}},
        {"CRB init with a revision, adapter 0", served({Comp{0x07}, Comp{0x70, {}, 0, 0x10}}), 0,
         {0, 505, 505, 0, 0}},
        // Nothing of the Fenok list examined: the empty slots fail.
        {"only CRB init", served({Comp{0x70}}), 0x58, {0, 0, 0, 505, 505}},
        {"only in a typed list", typed_only, 0x58, {451, 451, 451, 451, 451}},
        {"only default lists", defaults_only, 0x58, {451, 451, 451, 451, 451}},
    };
    for (const HeaderCase &c : cases) {
        Bytes b = c.image.build();
        for (int f = 0; f < 5; f++)
            EXPECT_EQ(c.want[f], validate(kFamilies[f].fn, b, c.rev)) << c.name << " " << kFamilies[f].name;
    }
}

TEST(IltHeaderValidators, V9MListFollowsTheChipRevision)
{
    // For revision 0x54 the seventh required code is 0x74 instead of 0x97.
    Bytes b = served({Comp{0x74, {}, 0, 0x58}, Comp{0x97, {}, 0, 0x40}}).build();
    EXPECT_EQ(505u, validate(ValidateILTImageHeader, b, 0x54)); // 0x74 does not fit 0x54
    EXPECT_EQ(505u, validate(ValidateILTImageHeader, b, 0x58)); // 0x97 for 0x40 does not fit 0x58
    Bytes ok = served({Comp{0x74, {}, 0, 0}, Comp{0x97, {}, 0, 0x40}}).build();
    EXPECT_EQ(0u, validate(ValidateILTImageHeader, ok, 0x54));
}

TEST(IltHeaderValidators, TablesBreakingTheirStructure)
{
    Bytes b = served({Comp{0x07, {}, 0, 0, Bytes(64, 1)}, Comp{0x01, {}, 0, 0, Bytes(64, 2)}}).build();
    for (const FamilyFn &f : kFamilies) {
        EXPECT_EQ(451u, validate(f.fn, b, 0x58, 31)) << f.name;
        EXPECT_EQ(507u, validate(f.fn, Bytes(b.begin(), b.begin() + 64), 0x58)) << f.name; // entries cut off
        EXPECT_EQ(451u, validate(f.fn, Bytes(b.begin(), b.begin() + 32 * 4 + 12), 0x58)) << f.name; // lists cut
        Bytes many = b;
        put16(&many[10], 300);
        many.resize(32 * 310, 0);
        EXPECT_EQ(507u, validate(f.fn, many, 0x58)) << f.name;
        Bytes long_list = b;
        put16(&long_list[32 * 4 + 8 + 2], 1025);
        long_list.resize(long_list.size() + 8 * 1100, 0);
        EXPECT_EQ(451u, validate(f.fn, long_list, 0x58)) << f.name;
    }
    // The V9M form on chip revision 0 skips the entries but not the lists.
    EXPECT_EQ(451u, validate(ValidateILTImageHeader, Bytes(b.begin(), b.begin() + 64), 0));
    EXPECT_EQ(451u, ValidateILTImageHeader(kSsdid, kSsvid, nullptr, 4096, 0x58));
}

TEST(IltChipRevision, RulesByRegionCode)
{
    struct Case {
        uint16_t code, r, a;
        int32_t want;
    } cases[] = {
        {0x70, 0x10, 0, -12},    {0x70, 0, 0, 0},         {0x70, 0x58, 0x58, 0},   {0x70, 0x58, 0x54, -3},
        {0x97, 0, 0x40, 0},      {0x97, 0x40, 0x40, -13}, {0x97, 0x58, 0x58, 0},   {0x97, 0x58, 0x60, -3},
        {0x74, 0, 0x54, 0},      {0x74, 0, 0x58, -13},    {0x74, 0x54, 0x58, -3},  {0x74, 0x54, 0x54, 0},
        {0x74, 0x55, 0x54, -13}, {0xA3, 0, 9, 0},         {0xA3, 1, 9, -16},       {0xB1, 0, 9, 0},
        {0xB1, 1, 9, -15},       {0x200, 0, 0, -3},       {0x81, 0, 0, -3},        {0x67, 0, 0, -3},
        {0xD1, 5, 0, 0},         {0x112, 7, 1, 0},        {0x113, 0, 0, -3},       {0x00, 3, 4, 0},
        {0x9E, 0x99, 0x12, 0},   {0x10C, 1, 2, 0},
    };
    for (const Case &c : cases) {
        Bytes e(32, 0);
        put16(&e[0], c.code);
        put16(&e[16], c.r);
        EXPECT_EQ((uint32_t)c.want, ValidateImageChipRevision(reinterpret_cast<const ILT_Region_t *>(e.data()), c.a))
            << std::hex << c.code << " r=" << c.r << " a=" << c.a;
    }
    EXPECT_EQ((uint32_t)-3, ValidateImageChipRevision(nullptr, 0));
}

class IltChecks : public IltLog {};

TEST_F(IltChecks, PepFirmwareKindIsLogged)
{
    struct Case {
        uint16_t kind;
        const char *line;
    } cases[] = {{0, "Fenok PEP OP Firmware"}, {1, "Fenok PEP OP Firmware"}, {2, "Brandol PEP OP Firmware"},
                 {3, "Unknown OP Firmware"}};
    for (const Case &c : cases) {
        Bytes e(32, 0);
        put16(&e[0], 0xD1);
        put16(&e[14], c.kind);
        EXPECT_EQ(0u, ValidateImageChipRevision(reinterpret_cast<const ILT_Region_t *>(e.data()), 0));
        EXPECT_TRUE(logged(std::string("ValidateImageChipRevision: ") + c.line)) << c.kind;
    }
}

TEST(IltRegionLen, AgainstTheFlashLayout)
{
    Image img;
    img.comps = {Comp{0x07, {}, 0, 0, {}, 0x1000, 0x20000}, Comp{0x01, {}, 0, 0, {}, 0x2000, 0x10000},
                 Comp{0x07, {}, 0, 0, {}, 0x3000, 0x40000}};
    Bytes b = img.build();
    Exact e(b);
    EXPECT_EQ((uint32_t)-4, ValidateILTRegionLen(e.data.get(), 0x07, 0x10000, e.size));
    EXPECT_EQ(0u, ValidateILTRegionLen(e.data.get(), 0x07, 0x20000, e.size)); // the first entry decides
    EXPECT_EQ(0u, ValidateILTRegionLen(e.data.get(), 0x01, 0x10000, e.size));
    EXPECT_EQ(0u, ValidateILTRegionLen(e.data.get(), 0x2E, 0x10, e.size));
    EXPECT_EQ(0u, ValidateILTRegionLen(nullptr, 0x07, 0, 0));
    Image none;
    Bytes n = none.build();
    EXPECT_EQ(0u, ValidateILTRegionLen(n.data(), 0x07, 0, (uint32_t)n.size()));
    Exact cut(Bytes(b.begin(), b.begin() + 40));
    EXPECT_EQ(507u, ValidateILTRegionLen(cut.data.get(), 0x07, 0x10000, cut.size));
}

using UpdateFn = uint32_t (*)(const void *, const uint32_t *, uint32_t, uint32_t, uint32_t);

TEST_F(IltChecks, RegionsToUpdate)
{
    const UpdateFn fns[] = {ValidateILTImageRegionsToUpdate, ValidatePometILTImageRegionsToUpdate,
                            ValidateDruneILTImageRegionsToUpdate, ValidateFenokILTImageRegionsToUpdate,
                            ValidateTulpILTImageRegionsToUpdate};
    Bytes good = served({Comp{0x07}, Comp{0x01}, Comp{0x2E}}).build();
    Image v6 = served({Comp{0x07}});
    v6.version = 6;
    Bytes six = v6.build();
    Bytes bad = good;
    bad[0] = 'X';
    const uint32_t seq[] = {0x07, 0x2E, 0x99, 0x01};
    for (UpdateFn fn : fns) {
        Exact g(good);
        EXPECT_EQ(0u, fn(g.data.get(), seq, 4, 0x58, g.size));
        EXPECT_EQ(0u, fn(g.data.get(), seq, 1, 0x58, g.size));
        EXPECT_EQ(0u, fn(nullptr, seq, 5, 0x58, 0));
        EXPECT_EQ(450u, fn(bad.data(), seq, 4, 0x58, (uint32_t)bad.size()));
        EXPECT_EQ(506u, fn(six.data(), seq, 4, 0x58, (uint32_t)six.size()));
        Exact cut(Bytes(good.begin(), good.begin() + 48));
        EXPECT_EQ(507u, fn(cut.data.get(), seq, 4, 0x58, cut.size));
    }
    // The first three codes of the sequence: 0x07 and 0x2E are in the image.
    EXPECT_TRUE(logged("ValidatePometILTImageRegionsToUpdate: numberOfMatchedRegion=2, max seq size=3"));
    // The V9M form looks at nothing for chip revision 0.
    EXPECT_TRUE(logged("ValidateILTImageRegionsToUpdate: numberOfMatchedRegion=2, max seq size=3"));
    ValidateILTImageRegionsToUpdate(good.data(), seq, 4, 0, (uint32_t)good.size());
    EXPECT_TRUE(logged("ValidateILTImageRegionsToUpdate: numberOfMatchedRegion=0, max seq size=3"));
}

TEST(IltRequiredRegions, ListFunctions)
{
    uint32_t slots[24];
    memset(slots, 0xAB, sizeof(slots));
    ILT_InitV9MRegionsToUpdate(slots, 10, 0x58);
    const uint32_t v9m[10] = {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97, 0x81, 0, 0};
    EXPECT_EQ(0, memcmp(v9m, slots, sizeof(v9m)));
    EXPECT_EQ(0xABABABABu, slots[10]);
    ILT_InitV9MRegionsToUpdate(slots, 8, 0x54);
    EXPECT_EQ(0x74u, slots[6]);
    ILT_InitPometRegionsToUpdate(slots, 13, 0);
    EXPECT_EQ(0x16u, slots[12]);
    EXPECT_EQ(0x97u, slots[9]);
    ILT_InitDruneRegionsToUpdate(slots, 10, 0);
    EXPECT_EQ(0x2Eu, slots[0]);
    EXPECT_EQ(0x81u, slots[9]);
    ILT_InitFenokSecuredOnlineRegionsToUpdate(slots, 14, 0);
    EXPECT_EQ(0x9Eu, slots[0]);
    EXPECT_EQ(0xD6u, slots[11]);
    EXPECT_EQ(0u, slots[12]);
    EXPECT_EQ(0u, slots[13]);
    memset(slots, 0xAB, sizeof(slots));
    ILT_InitTulpOnlineRegionsToUpdate(slots, 20, 0);
    EXPECT_EQ(0x67u, slots[4]);
    for (int i = 12; i < 20; i++)
        EXPECT_EQ(0u, slots[i]);
}

} // namespace
