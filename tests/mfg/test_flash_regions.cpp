// The binary region update and the flash layout table update.
#include "mfg/mfg_internal.h"
#include "mfg_fixture.h"

namespace {

class FlashRegionsTest : public MfgTest {
protected:
    std::string binary(const std::string &name, size_t n)
    {
        std::string b;
        for (size_t i = 0; i < n; i++)
            b += (char)(0x40 + i % 61);
        return file(name, b);
    }
};

TEST_F(FlashRegionsTest, BinaryFileOverTheStartOfTheRegion)
{
    put_blob(A21, 0xB1, std::vector<uint8_t>(0x1000, 0x5A));
    CoreDevice *d = listed(P21);
    std::string f = binary("reset.bin", 100);
    EXPECT_EQ(PDWKUpdateFromBinaryFileToHBAPort(d, f.c_str(), 0xB1, 3), 0u);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].size, 0x1000u);
    std::vector<uint8_t> r = region(d, 0xB1);
    EXPECT_EQ(r[0], 0x40);
    EXPECT_EQ(r[99], 0x40 + 99 % 61);
    EXPECT_EQ(r[100], 0x5A);
    EXPECT_EQ(r[0xFFF], 0x5A);
    EXPECT_TRUE(printed_line("Updating reset sequence of HBA instance 2 (ZC1621-MFG)..."));
    EXPECT_TRUE(printed_line("Success"));
}

TEST_F(FlashRegionsTest, BinaryRefusalsWriteNothing)
{
    CoreDevice *d = listed(P21), *fc = listed(P25);
    std::string small = binary("small.bin", 100);
    struct Case {
        const char *name;
        const CoreDevice *dev;
        std::string path;
        uint32_t region, type, want;
        const char *line;
    } cases[] = {
        {"too long", d, binary("long.bin", 0x1001), 0xB1, 3, 13, nullptr},
        {"unlisted region", d, small, 0xA3, 3, 37, "Unable to update mini-dump templates of HBA 2 (ZC1621-MFG)"},
        {"unlisted, by number", d, small, 0x123, 3, 37, "Unable to update flash region 0x123 of HBA 2 (ZC1621-MFG)"},
        {"type 7 on kind 21", d, small, 0xB1, 7, 1400, nullptr},
        {"type 3 on kind 25, PEP soft ROM", fc, small, 0xD2, 3, 212, nullptr},
        {"no port", nullptr, small, 0xB1, 3, 8, "Adapter not found!"},
        {"no file", d, dir_ + "/none.bin", 0xB1, 3, 1, nullptr},
    };
    for (const Case &c : cases) {
        printed().clear();
        EXPECT_EQ(PDWKUpdateFromBinaryFileToHBAPort(c.dev, c.path.c_str(), c.region, c.type), c.want) << c.name;
        if (c.line != nullptr) {
            EXPECT_TRUE(printed_line(c.line)) << c.name;
        }
    }
    EXPECT_TRUE(printed_line("Unable to open file '" + dir_ + "/none.bin' for reading!"));
    EXPECT_TRUE(writes_.empty());
}

TEST_F(FlashRegionsTest, BinaryAllAdapters)
{
    std::string f = binary("reset.bin", 16);
    EXPECT_EQ(PDWKUpdateFromBinaryFileToAllHBAs(f.c_str(), 0xB1, 3), 8u);
    std::vector<CoreDevice *> all = list_all();
    EXPECT_EQ(PDWKUpdateFromBinaryFileToAllHBAs(f.c_str(), 0xB1, 3), 0u);
    EXPECT_EQ(writes_.size(), 2u); // port 1 of the kind-21 and kind-24 adapters
    write_answer_[0xB1] = MFG_SD_NOT_ACTIVATED;
    EXPECT_EQ(PDWKUpdateFromBinaryFileToAllHBAs(f.c_str(), 0xB1, 7), 201u);
    // An unlisted region fails on every port.
    EXPECT_EQ(PDWKUpdateFromBinaryFileToAllHBAs(f.c_str(), 0xA3, 3), 1500u);
}

// Header (version, length, checksum, reserved) and one 16-byte entry.
std::string layout_dat(uint32_t checksum_value = 0)
{
    return dat::n16("Version", 1) + dat::n16("Length", 16) + dat::n16("Checksum", checksum_value) +
           dat::n16("Reserved", 0) + dat::n16("Region code", 0x71) + dat::n8("Attribute", 2) + dat::n8("Spare", 0) +
           dat::n32("Size", 0x5000) + dat::n32("Start", 0x100000) + dat::n32("End", 0x104FFF);
}

TEST_F(FlashRegionsTest, LayoutTableWithItsSixteenBitChecksum)
{
    CoreDevice *d = listed(P21);
    std::string f = file("flt.dat", layout_dat(0x1234));
    EXPECT_EQ(PDWKUpdateFlashLayOutTableFromFileToHBAPort(d, f.c_str(), 3), 0u);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].region, 0x1Cu);
    std::vector<uint8_t> r = region(d, 0x1C);
    uint16_t sum = 0;
    for (size_t i = 0; i < 24; i += 2)
        sum = (uint16_t)(sum + MfgLe16(&r[i]));
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(MfgLe16(&r[8]), 0x71);
    EXPECT_EQ(r[24], 0xFF) << "the rest as read";
    EXPECT_TRUE(printed_line("Updating flash layout table of HBA instance 2 (ZC1621-MFG)..."));
}

TEST_F(FlashRegionsTest, LayoutTableRefusalsAndTypes)
{
    std::vector<CoreDevice *> all = list_all();
    std::string f = file("flt.dat", layout_dat());
    std::string too_long = file("long.dat", layout_dat() + dat::pad(24, 0x1100));
    struct Case {
        const char *name;
        const CoreDevice *dev;
        std::string path;
        uint32_t type, want;
    } cases[] = {
        {"Drune", all[P26], f, 6, 1805},
        {"unknown type", all[P21], f, 5, 8},
        {"type 7 on kind 21", all[P21], f, 7, 1805},
        {"V9M type on kind 21", all[P21], f, 2, 1805},
        {"past the region", all[P21], too_long, 3, 15},
        {"virtual port", virtual_of(all[P21]), f, 3, 8},
        {"no file", all[P21], dir_ + "/none.dat", 3, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PDWKUpdateFlashLayOutTableFromFileToHBAPort(c.dev, c.path.c_str(), c.type), c.want) << c.name;
    EXPECT_TRUE(writes_.empty());
    // Type 7 at the all-adapters dispatcher is unknown; its Pomet member takes it.
    EXPECT_EQ(PDWKUpdateFlashLayoutTableFromFileToAllHBAs(f.c_str(), 7, 0xFFFF), 8u);
    EXPECT_TRUE(writes_.empty());
    EXPECT_EQ(PDWKUpdateFlashLayoutTableFromFileToAllPometHBAs(f.c_str(), 7, 0xFFFF), 0u);
    EXPECT_EQ(writes_.size(), 2u); // port 1 of both kind-25 adapters
}

TEST_F(FlashRegionsTest, LayoutTableRestartOnBothForms)
{
    std::vector<CoreDevice *> all = list_all();
    write_answer_[0x1C] = MFG_SD_NOT_ACTIVATED;
    std::string f = file("flt.dat", layout_dat());
    EXPECT_EQ(PDWKUpdateFlashLayOutTableFromFileToPometHBAPort(all[P21], f.c_str(), 3), 201u);
    EXPECT_EQ(PDWKUpdateFlashLayOutTableFromFileToV9MHBAPort(all[P16], f.c_str(), 2), 201u);
    EXPECT_EQ(PDWKUpdateFlashLayoutTableFromFileToAllHBAs(f.c_str(), 3, 0xFFFF), 201u);
}

TEST_F(FlashRegionsTest, LayoutTableOneFailingAdapterOfTwo)
{
    desc_ = with_fault(desc_, {{"id", 22}, {"region", "0x1C"}, {"host", 44}, {"status", 3}});
    rewrite();
    list_all();
    std::string f = file("flt.dat", layout_dat());
    EXPECT_EQ(PDWKUpdateFlashLayoutTableFromFileToAllPometHBAs(f.c_str(), 3, 0xFFFF), 360u);
    EXPECT_EQ(writes_.size(), 2u);
}

} // namespace
