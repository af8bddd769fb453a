// The newer FC families' component walks (Fenok, Tulp, generic FC): good
// images, one broken component of each kind, the card-type and revision
// filters, the signature region, the FC boot-code walks and the component
// version reader with its printed lines.
#include <gtest/gtest.h>

#include "ilt_builder.h"

using namespace zastrel;

namespace {

FlashUpdateAdapterInfo adapter(uint16_t fc_id, uint16_t rev)
{
    FlashUpdateAdapterInfo a;
    memset(&a, 0, sizeof(a));
    a.FcDeviceId = fc_id;
    a.ChipRevision = rev;
    return a;
}

Bytes fc_boot(uint16_t id, uint16_t bios_rev = 0x0102, uint16_t efi_rev = 0x0304)
{
    return chain({boot(0, id, bios_rev, false), boot(3, id, efi_rev, true)});
}

std::vector<Comp> fenok_comps()
{
    return {
        Comp{0x01, {8, 1, 5}, 0, 0, risc(8, 1, 5, 64)},
        Comp{0x07, {}, 0, 0, fc_boot(ZDEV_32G_F1)},
        Comp{0x66, {}, 0, 0, Bytes(16, 0)},
        Comp{0x9E, {}, 0, 0, Bytes(16, 0)},
        Comp{0xD1, {}, 0, 0, pep({4, 3, 2, 1})},
        Comp{0xD2, {}, 0, 0, pep({1, 2, 3, 9})},
        Comp{0xD3, {}, 0, 0, mpi_words(5, 6, 7)},
        Comp{0xE1, {}, 0, 0, mpi_words(0x105, 6, 8)},
        Comp{0x55, {}, 0, 0, Bytes(16, 0)},
    };
}

uint32_t fenok(const Image &img, uint32_t card_type, FlashImageVersionInfo *rec, FlashUpdateAdapterInfo a)
{
    Bytes b = img.build();
    Exact e(b);
    return ValidateFenokImageComponents(e.data.get(), 0, card_type, rec, a, e.size);
}

TEST(FenokComponents, GoodImageFilesItsVersions)
{
    Image img;
    img.comps = fenok_comps();
    FlashImageVersionInfo rec;
    memset(&rec, 0, sizeof(rec));
    EXPECT_EQ(9u, fenok(img, 1, &rec, adapter(ZDEV_32G_F1, 2)));
    EXPECT_EQ(5, rec.IltVersion);
    EXPECT_EQ(7, rec.ActivationLevel);
    EXPECT_EQ(0, memcmp(rec.NewMbi, "\x01\x02\x03", 3));
    EXPECT_EQ(0, memcmp(rec.NewFfv, "\x15\x16\x18\x17", 4));
    EXPECT_EQ(2021, rec.BuildYear);
    EXPECT_EQ(0, memcmp(rec.NewFcBios, "\x01\x02", 2));
    EXPECT_EQ(0, memcmp(rec.NewFcEfi, "\x03\x04", 2));
    EXPECT_EQ(0, memcmp(rec.NewFcFirmware, "\x08\x01\x05", 3));
    EXPECT_EQ(0, memcmp(rec.NewEdcFirmware, "\x04\x03\x02", 3)); // PEP firmware
    EXPECT_EQ(0, memcmp(rec.NewBootloader, "\x01\x02\x03", 3));  // PEP soft ROM
    EXPECT_EQ(0, memcmp(rec.NewMpiFirmware, "\x05\x06\x08", 3)); // region 0xE1 came last
    img.version = 4;
    EXPECT_EQ(9u, fenok(img, 1, &rec, adapter(ZDEV_32G_F1, 2)));
    EXPECT_EQ(0xFF, rec.ActivationLevel);
    EXPECT_EQ(0u, ValidateFenokImageComponents(nullptr, 0, 1, &rec, adapter(ZDEV_32G_F1, 2), 0));
}

TEST(FenokComponents, BrokenComponentsAndFilters)
{
    FlashImageVersionInfo rec;
    struct Case {
        const char *name;
        uint16_t code;
        Bytes data;
        uint16_t fc_id;
        uint32_t want;
    } cases[] = {
        {"RISC supported value 32", 0x01, risc(8, 1, 5, 32), ZDEV_32G_F1, 0xF7},
        {"boot code of another adapter", 0x07, fc_boot(ZDEV_64G_T1), ZDEV_64G_T1, 0xF8},
        {"boot code chain broken", 0x07, Bytes(512, 0), ZDEV_32G_F1, 0xF8},
        {"PEP firmware too short", 0xD1, Bytes(40, 0), ZDEV_32G_F1, 0xDF},
        {"PEP soft ROM too short", 0xD2, Bytes(40, 0), ZDEV_32G_F1, 0xDF},
        {"MPI firmware too short", 0xD3, Bytes(20, 0), ZDEV_32G_F1, 0xF8},
    };
    for (const Case &c : cases) {
        Image img;
        img.comps = fenok_comps();
        for (Comp &comp : img.comps)
            if (comp.code == c.code)
                comp.data = c.data;
        memset(&rec, 0, sizeof(rec));
        EXPECT_EQ(c.want, fenok(img, 1, &rec, adapter(c.fc_id, 2))) << c.name;
    }
    // Entries of another card type or chip revision are passed over.
    Image img;
    img.comps = fenok_comps();
    img.comps[0].chip_rev = 3;
    img.comps[0].data = risc(1, 1, 1, 1);
    img.comps[6].card_type = 0x0004;
    img.comps[6].data = Bytes(4, 0);
    EXPECT_EQ(7u, fenok(img, 0x0001, &rec, adapter(ZDEV_32G_F1, 2)));
    EXPECT_EQ(0xF7u, fenok(img, 0x0001, &rec, adapter(ZDEV_32G_F1, 3)));
}

std::vector<Comp> generic_comps()
{
    return {
        Comp{0x01, {8, 1, 5}, 0, 0, risc(8, 1, 5, 64)},
        Comp{0x07, {}, 0, 0, fc_boot(ZDEV_64G_T1)},
        Comp{0x11, {}, 0, 0, fc_boot(ZDEV_64G_T1, 0x0708, 0x090A)},
        Comp{0x13, {}, 0, 0, config({1, 2, 3, 4})},
        Comp{0x9E, {}, 0, 0, sig_region({3, 2, 1})},
        Comp{0xBA, {}, 0, 0, config({5, 6, 7, 8})},
        Comp{0xCF, {}, 0, 0, config({9, 10, 11, 12})},
        Comp{0xD1, {}, 0, 0, pep({13, 14, 15, 16})},
        Comp{0xD2, {}, 0, 0, pep({17, 18, 19, 20})},
        Comp{0xD3, {}, 0, 0, mpi_words(21, 22, 23)},
        Comp{0x101, {}, 0, 0, mpi_words(24, 25, 26)},
        Comp{0x102, {}, 0, 0, config({27, 28, 29, 30})},
        Comp{0x103, {}, 0, 0, Bytes(16, 0)},
        Comp{0x55, {}, 0, 0, Bytes(16, 0)},
    };
}

uint32_t generic(const Image &img, FlashComponentVersionInfo *rec, FlashUpdateAdapterInfo a)
{
    Bytes b = img.build();
    Exact e(b);
    return ValidateGenericImageComponents(e.data.get(), rec, &a, e.size);
}

uint32_t tulp(const Image &img, uint32_t card_type, FlashComponentVersionInfo *rec, FlashUpdateAdapterInfo a)
{
    Bytes b = img.build();
    Exact e(b);
    return ValidateTulpImageComponents(e.data.get(), 0, card_type, rec, a, e.size);
}

TEST(GenericComponents, GoodImageFillsTheComponentRecord)
{
    Image img;
    img.comps = generic_comps();
    FlashComponentVersionInfo rec;
    memset(&rec, 0, sizeof(rec));
    EXPECT_EQ(14u, generic(img, &rec, adapter(ZDEV_64G_T1, 1)));
    const uint8_t *r = reinterpret_cast<const uint8_t *>(&rec);
    struct Field {
        size_t at;
        std::vector<uint8_t> bytes;
    } fields[] = {
        {0, {1, 2, 3}},        {3, {21, 22, 23, 24}}, {7, {12, 31}}, {10, {0xE5, 0x07}}, {19, {13, 14, 15, 16}},
        {25, {17, 18, 19, 20}}, {31, {9, 10, 11, 12}}, {37, {1, 2, 3, 4}},          {43, {5, 6, 7, 8}},
        {49, {21, 22, 23, 0}}, {55, {24, 25, 26, 0}}, {61, {27, 28, 29, 30}},       {73, {8, 1, 5}},
        {78, {1, 2, 0}},       {88, {3, 4, 0}},       {93, {7, 8, 0}},              {103, {9, 10, 0}},
        {108, {3, 2, 1}},      {121, {0}},            {122, {0, 0}},
    };
    for (const Field &f : fields)
        EXPECT_EQ(0, memcmp(r + f.at, f.bytes.data(), f.bytes.size())) << "byte " << f.at;
    // Tulp stores the table version and the activation level as well.
    memset(&rec, 0, sizeof(rec));
    EXPECT_EQ(14u, tulp(img, 1, &rec, adapter(ZDEV_64G_T1, 1)));
    EXPECT_EQ(7, rec.ActivationLevel);
    EXPECT_EQ(5, rec.IltVersion);
    EXPECT_EQ(7, r[121]);
    EXPECT_EQ(5, r[122] | r[123] << 8);
}

TEST(GenericComponents, BrokenComponentsFailWithTheirRegionsStatus)
{
    struct Case {
        const char *name;
        uint16_t code;
        Bytes data;
        uint16_t fc_id;
        uint32_t want;
    } cases[] = {
        {"RISC supported value 8", 0x01, risc(8, 1, 5, 8), ZDEV_64G_T1, 0xF7},
        {"boot code for an id off the list", 0x07, fc_boot(0x1234), 0x1234, 0xF8},
        {"boot expansion broken", 0x11, Bytes(512, 0), ZDEV_64G_T1, 0xF8},
        {"signature sum broken", 0x9E, sig_region({3, 2, 1}, 512, true, true, false), ZDEV_64G_T1, 0xDC},
        {"signature length past the region", 0x9E, sig_region({3, 2, 1}, 512, true, true, true, 0x10000),
         ZDEV_64G_T1, 0xDC},
        {"preload too short", 0x13, Bytes(4, 0), ZDEV_64G_T1, 0xDA},
        {"FC board config too short", 0xBA, Bytes(4, 0), ZDEV_64G_T1, 0xD9},
        {"PEP board config too short", 0xCF, Bytes(4, 0), ZDEV_64G_T1, 0xD8},
        {"PEP firmware too short", 0xD1, Bytes(4, 0), ZDEV_64G_T1, 0xDF},
        {"PEP soft ROM too short", 0xD2, Bytes(4, 0), ZDEV_64G_T1, 0xE1},
        {"MPI firmware too short", 0xD3, Bytes(4, 0), ZDEV_64G_T1, 0xDB},
        {"MPI soft ROM too short", 0x101, Bytes(4, 0), ZDEV_64G_T1, 0xD7},
        {"SerDes too short", 0x102, Bytes(4, 0), ZDEV_64G_T1, 0xD6},
    };
    for (const Case &c : cases) {
        Image img;
        img.comps = generic_comps();
        for (Comp &comp : img.comps)
            if (comp.code == c.code)
                comp.data = c.data;
        FlashComponentVersionInfo rec;
        memset(&rec, 0, sizeof(rec));
        EXPECT_EQ(c.want, generic(img, &rec, adapter(c.fc_id, 1))) << c.name;
    }
}

TEST(GenericComponents, SignatureRegionRules)
{
    struct Case {
        const char *name;
        Bytes data;
        uint32_t want;
        uint8_t major;
    } cases[] = {
        {"good", sig_region({3, 2, 1}), 1, 3},
        {"wrong head, broken sum: unchecked", sig_region({3, 2, 1}, 512, false, true, false), 1, 0},
        {"wrong tail, broken sum: unchecked", sig_region({3, 2, 1}, 512, true, false, false), 1, 0},
        {"broken sum", sig_region({3, 2, 1}, 512, true, true, false), 0, 0},
        {"length past the region", sig_region({3, 2, 1}, 512, true, true, true, 516), 0, 0},
        {"shorter length", sig_region({3, 2, 1}, 512, true, true, true, 400), 1, 3},
        {"too short for its tail", sig_region({3, 2, 1}), 0, 0},
    };
    cases[6].data.resize(300);
    for (const Case &c : cases) {
        Image img;
        img.comps = {Comp{0x9E, {}, 0, 0, c.data}};
        Bytes b = img.build();
        Exact e(b);
        FlashComponentVersionInfo rec;
        memset(&rec, 0, sizeof(rec));
        EXPECT_EQ(c.want, ValidateTulpSignatureRegion(e.data.get(), region_of(b, 0), &rec, e.size)) << c.name;
        EXPECT_EQ(c.major, rec.SignatureRegion[0]) << c.name;
    }
}

TEST(GenericComponents, WalksFilterOrNot)
{
    Image img;
    img.comps = generic_comps();
    img.comps[0].card_type = 0x0004; // broken, for another card type
    img.comps[0].data = risc(1, 1, 1, 1);
    img.comps[3].chip_rev = 9; // for another revision
    img.comps[3].data = Bytes(2, 0);
    FlashComponentVersionInfo rec;
    EXPECT_EQ(12u, tulp(img, 0x0001, &rec, adapter(ZDEV_64G_T1, 1)));
    EXPECT_EQ(0xF7u, generic(img, &rec, adapter(ZDEV_64G_T1, 1))); // every entry
    EXPECT_EQ(0u, ValidateGenericImageComponents(nullptr, &rec, nullptr, 0));
}

TEST(FcBootWalks, DeviceListsAndFields)
{
    Bytes fc = chain({boot(0, ZDEV_32G_B2X, 0x0102, false), boot(1, ZDEV_32G_B2X, 0x0304, false),
                      boot(2, ZDEV_32G_B2X, 0x0506, true)});
    Exact e(fc);
    FlashImageVersionInfo rec;
    memset(&rec, 0, sizeof(rec));
    EXPECT_EQ(0u, GetFenokImageVersions(e.data.get(), &rec, ZDEV_32G_B2X, e.size));
    EXPECT_EQ(0, memcmp(rec.NewFcBios, "\x05\x06", 2)); // the PXE image came last
    EXPECT_EQ(0, memcmp(rec.NewFcFCode, "\x03\x04", 2));
    EXPECT_EQ(4u, GetFenokImageVersions(e.data.get(), &rec, ZDEV_64G_T1, e.size));
    FlashComponentVersionInfo comp;
    memset(&comp, 0, sizeof(comp));
    for (uint16_t id : kGenericBootCodeChips)
        EXPECT_EQ(0u, GetImageBootCodesVersion(e.data.get(), &comp, id, e.size)) << std::hex << id;
    EXPECT_EQ(0, memcmp(comp.FCode, "\x03\x04", 2));
    EXPECT_EQ(4u, GetImageBootCodesVersion(e.data.get(), &comp, kIltV9MNic, e.size));
    EXPECT_EQ(3u, GetImageBootCodesVersion(e.data.get(), &comp, ZDEV_64G_T1, 100));
}

class WalkLog : public IltLog {};

TEST_F(WalkLog, HeaderLinesOfTheFenokAndTulpWalks)
{
    Image img;
    img.comps = {Comp{0x55, {}, 0, 0, Bytes(16, 0)}};
    FlashImageVersionInfo fenok_rec;
    EXPECT_EQ(1u, fenok(img, 1, &fenok_rec, adapter(ZDEV_32G_F1, 0x12)));
    EXPECT_TRUE(logged("ValidateFenokImageComponents:  ILT Activation Compatibility Level=7"));
    EXPECT_TRUE(logged("ValidateFenokImageComponents: FFV Version: 21.22.23.24"));
    EXPECT_TRUE(logged("ValidateFenokImageComponents: adapterChipRev=0x12"));
    EXPECT_TRUE(logged("ValidateFenokImageComponents: Flash Image Build Date: 20211231"));
    EXPECT_TRUE(logged("ValidateFenokImageComponents: Validated 1 images for cardtype 1"));
    FlashComponentVersionInfo tulp_rec;
    EXPECT_EQ(1u, tulp(img, 1, &tulp_rec, adapter(ZDEV_64G_T1, 1)));
    EXPECT_TRUE(logged("ValidateTulpImageComponents:  ILT ActivationCompatibiltyLevel=7"));
    EXPECT_TRUE(logged("ValidateTulpImageComponents: MBI Version: 01.02.03"));
}

class ComponentVersion : public IltLog {
  protected:
    static std::vector<std::string> &lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    void SetUp() override
    {
        IltLog::SetUp();
        lines().clear();
        core_set_print_sinks([](const char *l) { lines().push_back(l); }, nullptr);
    }
    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        IltLog::TearDown();
    }
    uint32_t read(const Comp &c, FlashComponentVersionInfo *rec, uint16_t fc_id = ZDEV_64G_T1)
    {
        Image img;
        img.comps = {c};
        Bytes b = img.build();
        Exact e(b);
        FlashUpdateAdapterInfo a = adapter(fc_id, 1);
        lines().clear();
        return GetFlashImageComponentVersion(region_of(b, 0), e.data.get(), rec, &a, e.size);
    }
    std::vector<std::string> shown() const
    {
        return std::vector<std::string>(lines().begin() + 3, lines().end()); // after the region lines
    }
};

TEST_F(ComponentVersion, LinesPerRegion)
{
    using V = std::vector<std::string>;
    struct Case {
        Comp comp;
        uint32_t want;
        V lines;
    } cases[] = {
        {Comp{0x01, {}, 0, 0, risc(8, 1, 5, 1)}, 0, V{"Firmware version: 8.1.5"}},
        {Comp{0x07, {}, 0, 0, fc_boot(ZDEV_64G_T1)}, 0,
         V{"BIOS version: 1.2.0", "FCode version: 0.0.0", "EFI version: 3.4.0"}},
        {Comp{0x07, {}, 0, 0, Bytes(512, 0)}, 0,
         V{"BIOS version: 0.0.0", "FCode version: 0.0.0", "EFI version: 0.0.0"}},
        {Comp{0x11, {}, 0, 0, fc_boot(ZDEV_64G_T1, 0x0708, 0x090A)}, 0,
         V{"BIOS Exp. version: 7.8.0", "FCode Exp. version: 0.0.0", "EFI Exp. version: 9.10.0"}},
        {Comp{0x13, {}, 0, 0, config({0x1A, 2, 3, 4})}, 0, V{"Fw Preload Area version: 1a.02.03"}},
        {Comp{0x13, {}, 0, 0, Bytes(4, 0)}, (uint32_t)-38, V{"Fw Preload Area version: 00.00.00"}},
        {Comp{0x9E, {}, 0, 0, sig_region({3, 2, 1})}, 0, V{}},
        {Comp{0x9E, {}, 0, 0, sig_region({3, 2, 1}, 512, true, true, false)}, (uint32_t)-36, V{}},
        {Comp{0xBA, {}, 0, 0, config({0xB, 2, 3, 4})}, 0, V{"FC Board Config version: 0b.02.03"}},
        {Comp{0xCF, {}, 0, 0, config({9, 2, 3, 4})}, 0, V{"FEP Board Config version: 09.02.03"}},
        {Comp{0xD1, {}, 0, 0, pep({1, 2, 3, 4})}, 0, V{"PEP Firmware version: 01.02.03.04"}},
        {Comp{0xD2, {}, 0, 0, pep({5, 6, 7, 8})}, 0, V{"PEP SoftROM version: 05.06.07.08"}},
        {Comp{0xD3, {}, 0, 0, mpi_words(1, 2, 3)}, 0, V{"MPI Fw version: 01.02.03.00"}},
        {Comp{0x101, {}, 0, 0, mpi_words(4, 5, 6)}, 0, V{"MPI SoftROM version: 04.05.06.00"}},
        {Comp{0x102, {}, 0, 0, config({7, 8, 9, 10})}, 0, V{"PCIe Serdes version: 07.08.09"}},
        {Comp{0x102, {}, 0, 0, Bytes(2, 0)}, (uint32_t)-42, V{"PCIe Serdes version: 00.00.00"}},
        {Comp{0x103, {}, 0, 0, Bytes(16, 0)}, 0, V{"FC SoftROM version: 00.00.00"}},
        {Comp{0x55, {}, 0, 0, Bytes(16, 0)}, 0, V{}},
    };
    for (const Case &c : cases) {
        FlashComponentVersionInfo rec;
        memset(&rec, 0, sizeof(rec));
        EXPECT_EQ(c.want, read(c.comp, &rec)) << std::hex << c.comp.code;
        EXPECT_EQ(c.lines, shown()) << std::hex << c.comp.code;
    }
    FlashComponentVersionInfo rec;
    EXPECT_EQ(0u, GetFlashImageComponentVersion(nullptr, nullptr, &rec, nullptr, 0));
}

TEST_F(ComponentVersion, RegionHeaderLinesAndExpansionKeepsTheBootFields)
{
    FlashComponentVersionInfo rec;
    memset(&rec, 0, sizeof(rec));
    Comp c{0x07, {}, 0x8003, 0, fc_boot(ZDEV_64G_T1)};
    EXPECT_EQ(0u, read(c, &rec));
    ASSERT_GE(lines().size(), 3u);
    EXPECT_EQ("\nRegion Type=0x7", lines()[0]);
    EXPECT_EQ("Region VerLen=0x3", lines()[1]);
    EXPECT_EQ("SwapModeCardType=0x8003", lines()[2]);
    EXPECT_EQ(0u, read(Comp{0x11, {}, 0, 0, fc_boot(ZDEV_64G_T1, 0x0708, 0x090A)}, &rec));
    EXPECT_EQ(0, memcmp(rec.Bios, "\x01\x02", 2));
    EXPECT_EQ(0, memcmp(rec.BiosExp, "\x07\x08", 2));
    EXPECT_TRUE(logged("GetFlashImageComponentVersion: Validating Bootcode Expansion..."));
}

} // namespace
