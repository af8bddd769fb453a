// One named region written from a ".dat" file over the simulated adapters:
// the single-adapter form per chip kind and its outcomes, and the
// all-adapter forms with their family check and results.
#include <gtest/gtest.h>

#include "fwtables_fixture.h"

namespace {

// A Pomet-family preload table with its checksum: signature, version at 5
// to 7, the checksum at 8.
std::string pomet_preload(uint32_t sig, uint8_t sub)
{
    std::vector<uint8_t> b = {(uint8_t)sig, (uint8_t)(sig >> 8), (uint8_t)(sig >> 16), (uint8_t)(sig >> 24),
                              0, sub, 2, 1, 0, 0, 0, 0};
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 4)
        sum += (uint32_t)b[i] | (uint32_t)b[i + 1] << 8 | (uint32_t)b[i + 2] << 16 | (uint32_t)b[i + 3] << 24;
    return f32("Table Signature", sig) + f8("Reserved 4", 0) + f8("Version sub", sub) + f8("Version minor", 2) +
           f8("File Version Major", 1) + f32("Checksum", 0u - sum);
}

// The kind-24 board configuration: board part, SerDes part at 2048.
std::string pomet_board(uint32_t serdes_sig, uint8_t major)
{
    return f32("Board Signature", FWAREA_SIG_BOARD_POMET) + f8("Reserved 4", 0) + f8("Version sub", 0) +
           f8("Version minor", 0) + f8("Version major", major) + f32("Board Checksum", 0) + zeros(12, 2048) +
           f32("Serdes Signature", serdes_sig) + f32("Serdes Checksum", 0);
}

} // namespace

class RegionUpdate : public FwTablesTest {};

TEST_F(RegionUpdate, SingleAdapter)
{
    CoreDevice *d = port(K24);
    std::string dat = file("b.dat", pomet_board(FWAREA_SIG_SERDES, 4));
    ASSERT_EQ(UpdateSpecificFlashRegionFromFile(d, 0xBA, dat.c_str()), 0u);
    EXPECT_TRUE(printed_line("Successful, please reboot for the change to take effect."));
    EXPECT_EQ(region(d, 0xBA, 0x3000)[7], 4);
    EXPECT_EQ(GetSerdesVersion(), nullptr);
    // Written but not activated: 201.
    sd_fake().region_write = [](uint32_t h, uint32_t o, void *buf, uint32_t size, uint32_t region) {
        sd_real_update_region(h, o, buf, size, region);
        return SD_ERR_NOT_ACTIVATED;
    };
    EXPECT_EQ(UpdateSpecificFlashRegionFromFile(d, 0xBA, dat.c_str()), 201u);
}

TEST_F(RegionUpdate, ChipKind15WritesTheRegionBackAsRead)
{
    CoreDevice *d = port(K12, ZDEV_CNA_10G_B, 2);
    std::vector<uint8_t> before = region(d, 0x13, 0x1000);
    std::string dat = file("any.dat", pomet_preload(FWAREA_SIG_PRELOAD_FCOE, 9));
    ASSERT_EQ(UpdateSpecificFlashRegionFromFile(d, 0x13, dat.c_str()), 0u);
    EXPECT_EQ(journal("ZT12A"), std::vector<int>{0x13});
    EXPECT_EQ(region(d, 0x13, 0x1000), before);
}

TEST_F(RegionUpdate, SingleAdapterOutcomes)
{
    CoreDevice *d = port(K24);
    std::string missing = dir_ + "/missing.dat";
    std::string good = file("g.dat", pomet_board(FWAREA_SIG_SERDES, 4));
    struct Case {
        const char *name;
        uint32_t region;
        std::string path;
        uint32_t status;
        std::string text;
    } cases[] = {
        {"no file", 0xBA, missing, 1, "Unable to open file '" + missing + "' for reading!"},
        {"no such region", 0x2B, good, 37, "Unable to retrieve firmware area data of this HBA 2 (ZF1602-FT)!"},
        {"board file", 0xBA, file("s.dat", pomet_board(FWAREA_SIG_SERDES_TULP, 4)), 35,
         "Incorrect FC board config file for HBA 2 (ZF1602-FT)!"},
        {"preload file", 0x13, file("p.dat", pomet_board(FWAREA_SIG_SERDES_TULP, 4)), 35,
         "Incorrect input data file for HBA 2 (ZF1602-FT)!"},
    };
    for (const Case &c : cases) {
        printed().clear();
        EXPECT_EQ(UpdateSpecificFlashRegionFromFile(d, c.region, c.path.c_str()), c.status) << c.name;
        EXPECT_TRUE(printed_line(c.text)) << c.name << ": " << (printed().empty() ? "" : printed().back());
    }
    EXPECT_TRUE(journal("ZT24A").empty());
    sd_fake().region_write = [](uint32_t, uint32_t, void *, uint32_t, uint32_t) -> SDStatus { return 0x20000063u; };
    EXPECT_EQ(UpdateSpecificFlashRegionFromFile(d, 0xBA, good.c_str()), 34u);
    EXPECT_TRUE(printed_line("Unable to update Serdes Table of HBA 2. Error 0x20000063 (Error)!"));
    EXPECT_EQ(UpdateSpecificFlashRegionFromFile(port(K12, ZDEV_CNA_G2_V9M), 0x13, good.c_str()), 121u);
    EXPECT_EQ(UpdateSpecificFlashRegionFromFile(nullptr, 0x13, good.c_str()), 8u);
}

class RegionUpdateAll : public FwTablesTest {
  protected:
    void SetUp() override
    {
        FwTablesTest::SetUp();
        if (HasFatalFailure())
            return;
        // Three adapters, the two ports of the kind-24 one adjacent.
        for (uint32_t i : {K21, K24, K24_P2, K25})
            port(i);
    }
};

TEST_F(RegionUpdateAll, AFileOfAnotherFamilyIsRefusedTheOthersGoOn)
{
    std::string dat = file("pl.dat", pomet_preload(FWAREA_SIG_PRELOAD_POMET, 7));
    EXPECT_EQ(UpdateFirmwareTableFromFileToAllAdapters(0x13, dat.c_str()), 35u); // the last one handled
    EXPECT_TRUE(printed_line("Incorrect input data file for HBA 4 (ZF3202-FT)!"));
    EXPECT_EQ(journal("ZT21A"), std::vector<int>{0x13});
    EXPECT_EQ(journal("ZT24A"), std::vector<int>{0x13}); // its first port only
    EXPECT_TRUE(journal("ZT25A").empty());
    EXPECT_EQ(region(GetMyDeviceList()->DeviceHead, 0x13, 0x3000)[5], 7);
}

TEST_F(RegionUpdateAll, AFenokFileOnTheKind21Adapter)
{
    // Written with its checksum the way the Fenok table keeps it.
    std::string dat = file("fk.dat", pomet_preload(FWAREA_SIG_PRELOAD_FENOK, 8));
    EXPECT_EQ(UpdateFirmwareTableFromFileToAllAdapters(0x13, dat.c_str()), 0u);
    EXPECT_TRUE(printed_line("Incorrect input data file for HBA 1 (ZC1601-FT)!"));
    EXPECT_TRUE(journal("ZT21A").empty());
    EXPECT_TRUE(journal("ZT24A").empty());
    EXPECT_EQ(journal("ZT25A"), std::vector<int>{0x13});
}

TEST_F(RegionUpdateAll, SerdesTableOnEveryAdapter)
{
    CoreDevice *k26 = port(K26);
    std::string dat = file("b.dat", pomet_board(FWAREA_SIG_SERDES, 4));
    // The kind-25 adapter refuses a Pomet file; the kind-26 one has no
    // SerDes table region: a status without a row is shown with its text.
    EXPECT_EQ(UpdateSerdesTableToAllHBAsFromFile(dat.c_str()), 34u);
    EXPECT_EQ(journal("ZT21A"), std::vector<int>{0xBA});
    EXPECT_EQ(journal("ZT24A"), std::vector<int>{0xBA}); // its first port only
    EXPECT_TRUE(journal("ZT25A").empty());
    EXPECT_TRUE(printed_line("FC board config updated successfully (HBA instance 1 - ZC1601-FT). Please reboot the "
                             "system."));
    EXPECT_TRUE(printed_line("Incorrect FC board config file for HBA 4 (ZF3202-FT)!"));
    EXPECT_TRUE(printed_line("Unable to update Serdes Table of HBA 8. Error 0x25 (System Error 37.)!"))
        << printed().back();
    (void)k26;
    EXPECT_EQ(GetSerdesVersion(), nullptr);
}

TEST_F(RegionUpdateAll, RegionsItDoesNotKnowAreSkipped)
{
    std::string dat = file("b.dat", pomet_board(FWAREA_SIG_SERDES, 4));
    EXPECT_EQ(UpdateFirmwareTableFromFileToAllAdapters(0xBA, dat.c_str()), 0u);
    EXPECT_EQ(UpdateAllHBAsWithSpecificFlashRegionFromFile(0xBA, dat.c_str()), 0u);
    EXPECT_TRUE(journal("ZT24A").empty());
    std::string missing = dir_ + "/missing.dat";
    EXPECT_EQ(UpdateFirmwareTableFromFileToAllAdapters(0x13, missing.c_str()), 1u);
    EXPECT_TRUE(printed_line("Unable to open file '" + missing + "' for reading!"));
}

TEST_F(RegionUpdateAll, WriteNotActivated)
{
    sd_fake().region_write = [](uint32_t h, uint32_t o, void *buf, uint32_t size, uint32_t region) {
        sd_real_update_region(h, o, buf, size, region);
        return SD_ERR_NOT_ACTIVATED;
    };
    // Only the Pomet adapters: the kind-25 one is moved off the list.
    WexoDeviceList *l = GetMyDeviceList();
    l->DeviceTail = l->DeviceHead->Next->Next;
    l->DeviceTail->Next = nullptr;
    std::string dat = file("pl.dat", pomet_preload(FWAREA_SIG_PRELOAD_POMET, 7));
    EXPECT_EQ(UpdateFirmwareTableFromFileToAllAdapters(0x13, dat.c_str()), SD_ERR_NOT_ACTIVATED);
    EXPECT_EQ(UpdateAllHBAsWithSpecificFlashRegionFromFile(0x13, dat.c_str()), 201u);
}
