// The converged families' component walks (Wandrel, V9M, Pomet, Drune):
// counts over good images, the failing status of one broken component of
// each kind, card-type and revision filters, boot-code chains and the
// versions they file, and the build date.
#include <gtest/gtest.h>

#include "flashimage/bootcode.h"
#include "ilt_builder.h"

using namespace zastrel;

namespace {

FlashImageVersionInfo blank()
{
    FlashImageVersionInfo r;
    memset(&r, 0, sizeof(r));
    return r;
}

// A boot-code region: BIOS then EFI (last), both for the kind, and the
// flash layout table locator after the chain.
Bytes boot_region(uint16_t kind, bool with_locator = true, bool good_locator = true, uint8_t second = 3)
{
    // The two images carry different revisions, 1.2 and 3.4, so a test can tell from a record
    // field which image filled it. A second type of 2 puts a PXE image in place of the EFI one.
    Bytes b = chain({boot(0, kind, 0x0102, false), boot(second, kind, 0x0304, true)});
    // The locator has to follow the last image directly. Wandrel NIC regions fail without it,
    // while the Pomet and Drune regions below pass without one.
    if (with_locator) {
        Bytes l = locator(0x3F2000, good_locator);
        b.insert(b.end(), l.begin(), l.end());
    }
    return b;
}

// The order matters: one test replaces entry 2 by index and relies on both boot regions coming
// before it and the MPI firmware after it. The RISC firmware states its version twice, in the
// table entry and in the data, and the two must agree.
std::vector<Comp> wandrel_comps()
{
    return {
        Comp{0x07, {}, 0, 0, boot_region(kIltWandrelFcoe)},
        Comp{0x2E, {}, 0, 0, boot_region(kIltWandrelNic)},
        Comp{0x01, {8, 1, 5}, 0, 0, risc(8, 1, 5, 8)},
        Comp{0x40, {3, 4, 5}, 0, 0, edc(0, {3, 4, 5}, 0x10000008u)},
        Comp{0x41, {}, 0, 0, mpi_cfg({6, 7, 8})},
        Comp{0x45, {9, 8, 7}, 0, 0, edc(0x5555BBBBu, {9, 8, 7}, 0x20000008u)},
        Comp{0x99, {}, 0, 0, Bytes(16, 0)},
    };
}

// The limit passed is the size of the copy itself, so a cut image is offered with its cut length.
uint32_t walk(uint32_t (*fn)(const void *, uint32_t, uint32_t, FlashImageVersionInfo *, uint32_t), const Bytes &b,
              uint32_t card_type, FlashImageVersionInfo *rec)
{
    Exact e(b);
    return fn(e.data.get(), 0, card_type, rec, e.size);
}

// Revision comes before size in this signature. Both are uint32_t, so swapping them would compile.
uint32_t walk_rev(uint32_t (*fn)(const void *, uint32_t, uint32_t, FlashImageVersionInfo *, uint32_t, uint32_t),
                  const Bytes &b, uint32_t card_type, FlashImageVersionInfo *rec, uint32_t rev)
{
    Exact e(b);
    return fn(e.data.get(), 0, card_type, rec, rev, e.size);
}

TEST(WandrelComponents, GoodImageFilesEveryVersion)
{
    Image img;
    img.comps = wandrel_comps();
    img.mbi = {4, 5, 6};
    FlashImageVersionInfo rec = blank();
    // Seven is the number of components that passed; a failure gives a status such as 0xF7 in
    // place of the count.
    EXPECT_EQ(7u, walk(ValidateImageComponents, img.build(), 1, &rec));
    EXPECT_EQ(0, memcmp(rec.NewMbi, "\x04\x05\x06", 3));
    EXPECT_EQ(0, memcmp(rec.NewFcBios, "\x01\x02", 2)); // BIOS revision 0x0102: major 1, minor 2
    EXPECT_EQ(0, memcmp(rec.NewFcEfi, "\x03\x04", 2));
    // The BIOS image of region 0x2E is filed as the PXE version, while the one of region 0x07 went
    // to the FC BIOS field.
    EXPECT_EQ(0, memcmp(rec.NewPxeBoot, "\x01\x02", 2));
    EXPECT_EQ(0, memcmp(rec.NewNicEfi, "\x03\x04", 2));
    EXPECT_EQ(0, memcmp(rec.NewFcFirmware, "\x08\x01\x05", 3));
    EXPECT_EQ(0, memcmp(rec.NewMpiFirmware, "\x03\x04\x05", 3));
    EXPECT_EQ(0, memcmp(rec.NewMpiCfgParams, "\x06\x07\x08", 3));
    EXPECT_EQ(0, memcmp(rec.NewEdcFirmware, "\x09\x08\x07", 3));
}

TEST(WandrelComponents, OneBrokenComponentOfEachKind)
{
    // The RISC case fails because its data says 8.1.6 while the table entry still says 8.1.5.
    struct Case {
        uint16_t code;
        Bytes broken;
        uint32_t want;
    } cases[] = {
        {0x01, risc(8, 1, 6, 8), 0xF7},
        {0x07, boot_region(kIltWandrelFcoe, true, false), 0xF8},
        {0x07, boot_region(kIltWandrelFcoe, true, true, 2), 0xF8}, // PXE has no FCoE field
        {0x2E, boot_region(kIltWandrelNic, true, false), 0xFB},
        {0x2E, boot_region(kIltWandrelNic, false), 0xFB},          // no locator after the chain
        {0x40, edc(0, {3, 4, 5}, 0x20000008u), 0xFA},
        {0x41, mpi_cfg({6, 7, 8}, 2048, 0x12345678u), 0xFA},
        {0x45, edc(0x5555AAAAu, {9, 8, 7}, 0x20000008u), 0xF9},
    };
    for (const Case &c : cases) {
        // Building a fresh image for each case keeps the damage to one component.
        Image img;
        img.comps = wandrel_comps();
        for (Comp &comp : img.comps)
            if (comp.code == c.code)
                comp.data = c.broken;
        FlashImageVersionInfo rec = blank();
        EXPECT_EQ(c.want, walk(ValidateImageComponents, img.build(), 1, &rec)) << std::hex << c.code;
    }
    // The versions found before the failure stay.
    Image img;
    img.comps = wandrel_comps();
    // Entry 2 is the RISC firmware. Entries 0 and 1 have filed their versions by the time the walk
    // stops there, and entry 3, the MPI firmware, is not reached.
    img.comps[2].data = risc(8, 1, 6, 8);
    FlashImageVersionInfo rec = blank();
    EXPECT_EQ(0xF7u, walk(ValidateImageComponents, img.build(), 1, &rec));
    EXPECT_EQ(0, memcmp(rec.NewFcBios, "\x01\x02", 2));
    EXPECT_EQ(0, memcmp(rec.NewPxeBoot, "\x01\x02", 2));
    EXPECT_EQ(0, rec.NewMpiFirmware[0]);
}

// Card type 0 in an entry fits any adapter; another value must match the adapter's. An entry for
// another card type is neither checked nor counted: type 1 gives 2 and does not meet the broken
// firmware, type 2 fails on it, and 0x8004 is left with region 0x99.
TEST(WandrelComponents, CardTypeSelectsTheEntries)
{
    Image img;
    img.comps = {Comp{0x01, {8, 1, 5}, 0x0001, 0, risc(8, 1, 5, 8)},
                 Comp{0x01, {8, 1, 5}, 0x0002, 0, risc(1, 1, 1, 8)}, // broken, for card type 2 only
                 Comp{0x99, {}, 0, 0, Bytes(16, 0)}};
    Bytes b = img.build();
    FlashImageVersionInfo rec = blank();
    EXPECT_EQ(2u, walk(ValidateImageComponents, b, 0x0001, &rec));
    EXPECT_EQ(0xF7u, walk(ValidateImageComponents, b, 0x0002, &rec));
    EXPECT_EQ(1u, walk(ValidateImageComponents, b, 0x8004, &rec)); // only card type 0 regions
}

TEST(V9MComponents, WalkDispatchAndRevisions)
{
    Image img;
    img.comps = {
        Comp{0x2E, {}, 0, 0, boot_region(kIltV9MNic)},
        Comp{0x4F, {}, 0, 0, boot_region(kIltV9MIscsi)},
        Comp{0x07, {}, 0, 0, boot_region(kIltV9MFcoe)},
        Comp{0x70, {}, 0, 0, trailer_comp(0x4000, 0x40400000u, {1, 1, 1})},
        Comp{0x71, {}, 0, 0, Bytes(16, 0)},
        Comp{0x72, {}, 0, 0, trailer_comp(0x20000, 0x40400002u, {2, 2, 2})},
        Comp{0x73, {}, 0, 0x50, Bytes(16, 0)}, // not for this adapter: passes unchecked
        Comp{0x97, {}, 0, 0, nic_fw({3, 3, 3})},
        Comp{0x81, {}, 0, 0, Bytes(16, 0)},
    };
    FlashImageVersionInfo rec = blank();
    // All nine count, region 0x73 among them, though its 16 zero bytes would not pass a check: its
    // revision 0x50 differs from the adapter's 0x58.
    EXPECT_EQ(9u, walk_rev(ValidateV9MImageComponents, img.build(), 1, &rec, 0x58));
    EXPECT_EQ(0, memcmp(rec.NewIscsiBios, "\x01\x02", 2));
    EXPECT_EQ(0, memcmp(rec.NewIscsiEfi, "\x03\x04", 2));
    EXPECT_EQ(0, memcmp(rec.NewFcEfi, "\x03\x04", 2));
    EXPECT_EQ(0, memcmp(rec.NewNicEfi, "\x03\x04", 2));
    EXPECT_EQ(2, rec.NewBootloader[0]);
    EXPECT_EQ(3, rec.NewNicFirmware[0]);
    struct Case {
        uint16_t code;
        uint32_t want;
    } cases[] = {{0x2E, 0xFB}, {0x4F, 0xF8}, {0x07, 0xF8}, {0x70, 0xF4}, {0x72, 0xF6}, {0x97, 0xF3}};
    for (const Case &c : cases) {
        // Zeros of the same length keep the layout of the image, so the component's own check is
        // what fails.
        Image broken = img;
        for (Comp &comp : broken.comps)
            if (comp.code == c.code)
                comp.data = Bytes(comp.data.size(), 0);
        EXPECT_EQ(c.want, walk_rev(ValidateV9MImageComponents, broken.build(), 1, &rec, 0x58)) << std::hex << c.code;
    }
    Image pegtune = img;
    // Once its revision matches the adapter's, the same 16 bytes are checked and refused.
    pegtune.comps[6].chip_rev = 0x58;
    EXPECT_EQ(0xF5u, walk_rev(ValidateV9MImageComponents, pegtune.build(), 1, &rec, 0x58));
}

TEST(V9MComponents, OnlyRegion81ServesTheCardType)
{
    Image img;
    // Region 0x07 holds no boot code but belongs to card type 2, so it is passed over. The count
    // of 1 comes from region 0x81.
    img.comps = {Comp{0x07, {}, 0x0002, 0, Bytes(16, 0)}, Comp{0x81, {}, 0x0001, 0, Bytes(16, 0)}};
    FlashImageVersionInfo rec = blank();
    EXPECT_EQ(1u, walk_rev(ValidateV9MImageComponents, img.build(), 1, &rec, 0x58));
}

TEST(V9MComponents, NicPartitionHasNoVersionField)
{
    Image img;
    // The region check is called directly. The images are built for the kind asked about, yet the
    // result is 0 because the record has no field for this function's versions.
    img.comps = {Comp{0x2E, {}, 0, 0, boot_region(kIltV9MNicPartition)}};
    Bytes b = img.build();
    Exact e(b);
    FlashImageVersionInfo rec = blank();
    EXPECT_EQ(0u, ValidateV9MNICPartition(e.data.get(), region_of(b, 0), kIltV9MNicPartition, &rec, e.size));
}

// The revision applies to the RISC firmware in entry 0 alone; 0 there fits any adapter. Entries 0,
// 1 and 8 are replaced by index in the tests, so their places must stay.
std::vector<Comp> pomet_comps(uint16_t rev = 0)
{
    return {
        Comp{0x01, {8, 1, 5}, 0, rev, risc(8, 1, 5, 32)},
        Comp{0x07, {}, 0, 0, boot_region(kIltPometFc, false)},
        Comp{0x2E, {}, 0, 0, boot_region(kIltPometNic, false)},
        Comp{0x4F, {}, 0, 0, boot_region(kIltPometIscsi, false)},
        Comp{0x70, {}, 0, 0, trailer_comp(0x400, 0x40400000u, {1, 1, 1})},
        Comp{0x72, {}, 0, 0, trailer_comp(0x400, 0x40400002u, {2, 2, 2})},
        Comp{0x73, {}, 0, 0, trailer_comp(0x400, 0x40400001u, {3, 3, 3})},
        Comp{0x97, {}, 0, 0, nic_fw({4, 4, 4})},
        Comp{0xA2, {}, 0, 0, boot_region(kIltPometFcoe, false)},
        Comp{0xA4, {9, 9, 9}, 0, 0, risc(9, 9, 9, 16)},
    };
}

TEST(PometComponents, WalkFilesBootCodeByFunction)
{
    Image img;
    img.comps = pomet_comps();
    // Regions 0x07 and 0xA2 get different BIOS revisions, 0x0A0B and 0x0C0D, so a version filed
    // under the wrong function would show.
    img.comps[1].data = chain({boot(0, kIltPometFc, 0x0A0B, true)});
    img.comps[8].data = chain({boot(0, kIltPometFcoe, 0x0C0D, true)});
    FlashImageVersionInfo rec = blank();
    EXPECT_EQ(10u, walk_rev(ValidatePometImageComponents, img.build(), 1, &rec, 0x20));
    EXPECT_EQ(0, memcmp(rec.NewFcBios, "\x0A\x0B", 2));
    EXPECT_EQ(0, memcmp(rec.NewFcoeBios, "\x0C\x0D", 2));
    EXPECT_EQ(0, memcmp(rec.NewFcFirmware, "\x09\x09\x09", 3)); // the FCoE firmware came last
    // The walk files the build date too. This test sets none, so these are the image builder's own
    // values.
    EXPECT_EQ(12, rec.BuildMonth);
    EXPECT_EQ(31, rec.BuildDay);
    EXPECT_EQ(2021, rec.BuildYear);
    EXPECT_EQ(0, memcmp(rec.NewFfv, "\x15\x16\x18\x17", 4)); // bytes 21, 22, 24, 23
    EXPECT_EQ(0, memcmp(rec.NewCrbInit, "\x01\x01\x01", 3));
    EXPECT_EQ(0, memcmp(rec.NewPegtune, "\x03\x03\x03", 3));
}

TEST(PometComponents, RevisionFilterAndBrokenComponents)
{
    Image img;
    img.comps = pomet_comps(0x10); // RISC firmware for revision 0x10 only
    img.comps[0].data = risc(1, 1, 1, 8);
    FlashImageVersionInfo rec = blank();
    // The RISC entry is for revision 0x10 and drops out of the count, leaving 9 of 10, where the
    // V9M walk counts an entry for another revision.
    EXPECT_EQ(9u, walk_rev(ValidatePometImageComponents, img.build(), 1, &rec, 0x20));
    EXPECT_EQ(0xF7u, walk_rev(ValidatePometImageComponents, img.build(), 1, &rec, 0x10));
    // Region 0x07 gives 0xFB on this family, not the 0xF8 of the Wandrel and V9M walks.
    struct Case {
        uint16_t code;
        uint32_t want;
    } cases[] = {{0x07, 0xFB}, {0x2E, 0xFB}, {0x4F, 0xF8}, {0x70, 0xF4}, {0x72, 0xF6},
                 {0x73, 0xF5}, {0x97, 0xF3}, {0xA2, 0xF8}, {0xA4, 0xF7}};
    for (const Case &c : cases) {
        Image broken;
        broken.comps = pomet_comps();
        for (Comp &comp : broken.comps)
            if (comp.code == c.code)
                comp.data = Bytes(comp.data.size(), 0);
        EXPECT_EQ(c.want, walk_rev(ValidatePometImageComponents, broken.build(), 1, &rec, 0)) << std::hex << c.code;
    }
}

TEST(DruneComponents, Region07PassesUncheckedAndOthersAreChecked)
{
    Image img;
    img.comps = {
        Comp{0x07, {}, 0, 0, Bytes(64, 0)}, // no Drune check
        Comp{0x2E, {}, 0, 0, boot_region(kIltDruneNic, false)},
        Comp{0x4F, {}, 0, 0, boot_region(kIltDruneIscsi, false)},
        Comp{0xA2, {}, 0, 0, boot_region(kIltDruneFcoe, false)},
        Comp{0xA3, {}, 0, 0, Bytes(16, 0)},
        Comp{0xB1, {}, 0, 0, Bytes(16, 0)},
        Comp{0x97, {}, 0, 0, nic_fw({4, 4, 4})},
    };
    FlashImageVersionInfo rec = blank();
    EXPECT_EQ(7u, walk_rev(ValidateDruneImageComponents, img.build(), 1, &rec, 0));
    EXPECT_EQ(0, memcmp(rec.NewFcoeEfi, "\x03\x04", 2));
    EXPECT_EQ(0, memcmp(rec.NewIscsiBios, "\x01\x02", 2));
    EXPECT_EQ(0, rec.NewFfv[0]); // the Drune walk files no family version
    // A well-formed chain built for the Pomet FCoE function is refused by the Drune walk, so the
    // kind is checked and not just the structure.
    img.comps[3].data = boot_region(kIltPometFcoe, false);
    EXPECT_EQ(0xF8u, walk_rev(ValidateDruneImageComponents, img.build(), 1, &rec, 0));
}

// Adds nothing to the log fixture; it gives these tests a suite name of their own.
class CnaLog : public IltLog {};

TEST_F(CnaLog, DruneRegion07LogsTheUnrecognizedLine)
{
    Image img;
    img.comps = {Comp{0x07, {}, 0, 0, Bytes(16, 0)}};
    Bytes b = img.build();
    Exact e(b);
    // Called directly, the region check gives 0 for 0x07, while the walk in the test above counts
    // that region as passed.
    EXPECT_EQ(0u, ValidateDruneImages(region_of(b, 0), e.data.get(), nullptr, e.size));
    EXPECT_TRUE(logged("ValidateDruneImages: region = 0x7"));
    EXPECT_TRUE(logged("ValidatePometImages: Unrecognized Image Type..."));
}

TEST_F(CnaLog, BuildDate)
{
    Image img;
    img.signature = "ZILT";
    img.month = 12;
    img.day = 31;
    img.year = 2021;
    Bytes b = img.build();
    FlashImageVersionInfo rec = blank();
    EXPECT_EQ(0u, GetILTImageBuildDate(b.data(), &rec, (uint32_t)b.size()));
    EXPECT_EQ(12, rec.BuildMonth);
    EXPECT_EQ(31, rec.BuildDay);
    EXPECT_EQ(2021, rec.BuildYear);
    EXPECT_TRUE(logged("GetILTImageBuildDate: Flash Image Build Date: 12/31/2021"));
    b[1] = 'X';
    EXPECT_EQ(450u, GetILTImageBuildDate(b.data(), &rec, (uint32_t)b.size()));
    EXPECT_EQ(450u, GetILTImageBuildDate(b.data(), &rec, 16));
}

// Three results are told apart: 0 when the walk reaches an image marked last, 4 when the kind
// asked for does not suit, and 3 when the chain breaks, by a cut image, a missing signature or no
// last image.
TEST(BootCodeWalks, Results)
{
    Bytes good = chain({boot(0, kIltPometFc, 0x0102, false), boot(1, kIltPometFc, 0x0304, false),
                        boot(3, kIltPometFc, 0x0506, true)});
    FlashImageVersionInfo rec = blank();
    Exact g(good);
    EXPECT_EQ(0u, GetPometImageVersions(g.data.get(), &rec, kIltPometFc, g.size));
    EXPECT_EQ(0, memcmp(rec.NewFcFCode, "\x03\x04", 2));
    EXPECT_EQ(0, memcmp(rec.NewFcEfi, "\x05\x06", 2));
    EXPECT_EQ(4u, GetPometImageVersions(g.data.get(), &rec, kIltDruneFcoe, g.size));
    // Kind and images agree here; the refusal comes from the Drune walk, which does not take a
    // Pomet kind.
    EXPECT_EQ(4u, GetDruneImageVersions(g.data.get(), &rec, kIltPometFc, g.size));
    EXPECT_EQ(3u, GetPometImageVersions(g.data.get(), &rec, kIltPometFc, g.size - 1)); // last image cut
    Exact junk(Bytes(64, 0x11));
    EXPECT_EQ(3u, GetV9MImageVersions(junk.data.get(), &rec, kIltV9MNic, junk.size));
    Bytes no_last = chain({boot(0, kIltWandrelNic, 0x0102, false)});
    Exact n(no_last);
    EXPECT_EQ(3u, GetImageVersions(n.data.get(), &rec, kIltWandrelNic, n.size));
    // The Wandrel NIC walk files PXE images as NIC BIOS.
    Bytes pxe = chain({boot(2, kIltWandrelNic, 0x0708, true)});
    Exact p(pxe);
    EXPECT_EQ(0u, GetImageVersions(p.data.get(), &rec, kIltWandrelNic, p.size));
    EXPECT_EQ(0, memcmp(rec.NewPxeBoot, "\x07\x08", 2));
}

TEST_F(CnaLog, WandrelNicFCodeLinePrintsTheMinorFirst)
{
    Bytes b = chain({boot(1, kIltWandrelNic, 0x0102, true)});
    FlashImageVersionInfo rec = blank();
    EXPECT_EQ(0u, GetImageVersions(b.data(), &rec, kIltWandrelNic, (uint32_t)b.size()));
    EXPECT_EQ(0, memcmp(rec.NewNicFCode, "\x01\x02", 2));
    EXPECT_TRUE(logged("GetImageVersions: NIC FCode Version : 02.01"));
    EXPECT_TRUE(logged("GetImageVersions: GetImageVersions return 0."));
}

TEST(CnaBounds, TablesAndChainsOutsideTheImage)
{
    Image img;
    img.comps = wandrel_comps();
    Bytes b = img.build();
    FlashImageVersionInfo rec = blank();
    // A table cut inside its entries is not walked.
    EXPECT_EQ(0u, walk(ValidateImageComponents, Bytes(b.begin(), b.begin() + 100), 1, &rec));
    // The table starts at byte 32, so 31 bytes do not even hold what comes before it. Both cuts
    // give 0, a count of nothing, and not one of the 0xF status codes.
    EXPECT_EQ(0u, walk_rev(ValidatePometImageComponents, Bytes(b.begin(), b.begin() + 31), 1, &rec, 0));
    // A boot-code region running past the image fails its region.
    Image over;
    over.comps = {Comp{0x2E, {}, 0, 0, boot_region(kIltWandrelNic)}};
    Bytes o = over.build();
    // Adds 0x200 to the 16-bit value at offset 10 of the first table entry, which pushes the
    // region out of the image while the table itself stays readable. That counts as a failed
    // region, not an unwalked table, hence 0xFB and not 0.
    put16(&o[32 + 10], (uint16_t)(get16(&o[32 + 10]) + 0x200));
    EXPECT_EQ(0xFBu, walk(ValidateImageComponents, o, 1, &rec));
}

} // namespace
