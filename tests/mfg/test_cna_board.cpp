// The converged adapters' board configuration and feature configuration
// updates, the ENode MAC addresses and the saves.
#include "mfg/mfg_internal.h"
#include "mfg_fixture.h"

namespace {

// A Pomet board configuration as the adapter holds it: a MAC table whose
// entry k holds k in every address byte, the subsystem-id words.
std::vector<uint8_t> pomet_board(uint32_t ids = 0x0221F5C1)
{
    std::vector<uint8_t> b(0x1820, 0);
    for (uint32_t k = 0; k < 16; k++)
        for (uint32_t i = 0; i < 6; i++)
            b[0x400 + 8 * k + i] = (uint8_t)(0x10 * k + i);
    for (uint32_t w = 0; w < 8; w++)
        MfgPut32(&b[0x1800 + 4 * w], ids + w);
    return b;
}

// A board .dat file: two words at 0, then (when `to_ids`) zeros up to the
// id words and the ids, with its own MAC table bytes.
std::string board_dat(bool to_ids, uint32_t ids = 0x0221F5C1)
{
    std::string s = dat::n32("Board word 0", 0x11223344) + dat::n32("Board word 1", 0x55667788) + dat::pad(8, 0x400) +
                    dat::n32("MAC table word", 0xDEADBEEF);
    if (to_ids) {
        s += dat::pad(0x404, 0x1800);
        for (uint32_t w = 0; w < 8; w++)
            s += dat::n32("Subsystem id word " + std::to_string(w), ids + w);
    }
    return s;
}

uint32_t sum_words(const std::vector<uint8_t> &b, size_t to)
{
    uint32_t s = 0;
    for (size_t i = 0; i < to; i += 4)
        s += MfgLe32(&b[i]);
    return s;
}

class CnaBoardTest : public MfgTest {
protected:
    void SetUp() override
    {
        MfgTest::SetUp();
        put_blob(A21, 0x71, pomet_board());
        put_blob(A24, 0x71, pomet_board(0x0224F5C1));
    }
    void set_region_size(int a, uint32_t code, uint32_t size)
    {
        for (auto &r : desc_["adapters"][a]["flash"]["flt"]["regions"])
            if (r["code"] == code)
                r["size"] = size;
        rewrite();
    }
};

TEST_F(CnaBoardTest, FileLaidOverTheRegionKeepsTheMacTable)
{
    CoreDevice *d = listed(P21);
    std::string f = file("board.dat", board_dat(true));
    EXPECT_EQ(PDWKUpdateCNABoardConfigRegionFromFileToPometHBAPort(d, f.c_str(), 3), 0u);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].region, 0x71u);
    EXPECT_EQ(writes_[0].size, 0x5000u);
    std::vector<uint8_t> r = region(d, 0x71);
    std::vector<uint8_t> before = pomet_board();
    EXPECT_EQ(MfgLe32(&r[0]), 0x11223344u);
    EXPECT_TRUE(std::equal(r.begin() + 0x400, r.begin() + 0x480, before.begin() + 0x400)) << "MAC table kept";
    EXPECT_EQ(sum_words(r, 20480), 0u) << "checksum at 28";
    EXPECT_NE(MfgLe32(&r[28]), 0u);
    EXPECT_TRUE(printed_line("Updating Board Config parameters of HBA 2 - ZC1621-MFG..."));
    EXPECT_TRUE(printed_line("Success"));
}

TEST_F(CnaBoardTest, RefusalsLeaveTheFlashUntouched)
{
    set_region_size(A26, 0x71, 0x1000);
    CoreDevice *d = listed(P21), *drune = listed(P26);
    struct Case {
        const char *name;
        const CoreDevice *dev;
        std::string text;
        uint32_t type, want;
        const char *line;
    } cases[] = {
        {"other board", d, board_dat(true, 0x0999F5C1), 3, 5, "Incorrect Board Config file for HBA 2 (ZC1621-MFG)!"},
        {"empty file", d, "", 3, 13, nullptr},
        {"Drune through selector 3", drune, board_dat(false), 3, 1801, nullptr},
        {"small region", drune, board_dat(false), 6, 121, nullptr},
        {"virtual port", virtual_of(d), board_dat(false), 3, 1801, nullptr},
    };
    for (const Case &c : cases) {
        printed().clear();
        std::string f = file("b.dat", c.text);
        uint32_t got = c.type == 3 ? PDWKUpdateCNABoardConfigRegionFromFileToPometHBAPort(c.dev, f.c_str(), 3)
                                   : PDWKUpdateCNABoardConfigRegionFromFileToDruneHBAPort(c.dev, f.c_str(), 6);
        EXPECT_EQ(got, c.want) << c.name;
        if (c.line != nullptr) {
            EXPECT_TRUE(printed_line(c.line)) << c.name;
        }
    }
    std::string f = file("b.dat", board_dat(false));
    // The dispatcher: a virtual port, an HBA type it does not know.
    EXPECT_EQ(PDWKUpdateCNABoardConfigRegionFromFileToHBAPort(virtual_of(d), f.c_str(), 3), 8u);
    EXPECT_EQ(PDWKUpdateCNABoardConfigRegionFromFileToHBAPort(d, f.c_str(), 7), 8u);
    EXPECT_TRUE(writes_.empty());
}

TEST_F(CnaBoardTest, ENodeMacAddressOfEachPort)
{
    std::vector<uint8_t> v9m(0x880, 0);
    for (uint32_t i = 0; i < 6; i++)
        v9m[0x800 + 16 + i] = (uint8_t)(0xA0 + i);
    put_blob(A16, 0x71, v9m);
    CoreDevice *p1 = listed(P21), *p2 = listed(P21_2), *v = listed(P16);
    uint8_t mac[6];
    ASSERT_EQ(GetPometENodeMacAddrFromBrdCfg(p1, mac), 0u);
    EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), std::vector<uint8_t>({0x25, 0x24, 0x23, 0x22, 0x21, 0x20}));
    ASSERT_EQ(GetPometENodeMacAddrFromBrdCfg(p2, mac), 0u);
    EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), std::vector<uint8_t>({0x35, 0x34, 0x33, 0x32, 0x31, 0x30}));
    ASSERT_EQ(GetV9MENodeMacAddrFromBrdCfg(v, mac), 0u);
    EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), std::vector<uint8_t>({0xA5, 0xA4, 0xA3, 0xA2, 0xA1, 0xA0}));
    EXPECT_EQ(GetPometENodeMacAddrFromBrdCfg(v, mac), 121u);
    EXPECT_EQ(GetPometENodeMacAddrFromBrdCfg(nullptr, mac), 8u);
}

TEST_F(CnaBoardTest, AllAdaptersRun)
{
    std::string f = file("board.dat", board_dat(false));
    EXPECT_EQ(PDWKUpdateCNABoardConfigRegionFromFileToAllHBAs(f.c_str(), 3, 0xFFFF), 8u);
    std::vector<CoreDevice *> all = list_all();
    EXPECT_EQ(PDWKUpdateCNABoardConfigRegionFromFileToAllHBAs(f.c_str(), 3, 0xFFFF), 0u);
    ASSERT_EQ(writes_.size(), 2u);
    EXPECT_EQ(writes_[0].handle, all[P21]->DeviceHandle);
    EXPECT_EQ(writes_[1].handle, all[P24]->DeviceHandle);
    writes_.clear();
    write_answer_[0x71] = MFG_SD_NOT_ACTIVATED;
    EXPECT_EQ(PDWKUpdateCNABoardConfigRegionFromFileToAllPometHBAs(f.c_str(), 3, 0xFFFF), 201u);
    EXPECT_EQ(PDWKUpdateCNABoardConfigRegionFromFileToAllPometHBAs(f.c_str(), 3, 0x0999), 8u);
    EXPECT_EQ(PDWKUpdateCNABoardConfigRegionFromFileToAllHBAs(f.c_str(), 7, 0xFFFF), 8u);
}

TEST_F(CnaBoardTest, OneFailingAdapterOfTwoGives1801)
{
    // Port 1 of the kind-24 adapter is host 44.
    desc_ = with_fault(desc_, {{"id", 22}, {"region", "0x71"}, {"host", 44}, {"status", 3}});
    rewrite();
    std::vector<CoreDevice *> all = list_all();
    std::string f = file("board.dat", board_dat(false));
    EXPECT_EQ(PDWKUpdateCNABoardConfigRegionFromFileToAllPometHBAs(f.c_str(), 3, 0xFFFF), 1801u);
    EXPECT_EQ(MfgLe32(&region(all[P21], 0x71)[0]), 0x11223344u);
    bool named = false;
    for (const std::string &l : printed())
        named = named || l.rfind("Unable to update Board Config Parameters of HBA 4. Error 0x", 0) == 0;
    EXPECT_TRUE(named);
}

TEST_F(CnaBoardTest, FeatureConfiguration)
{
    std::vector<uint8_t> area(0x1000, 0);
    MfgPut32(&area[0x1F0], 1);
    MfgPut32(&area[0x17C], 0x0221F5C1);
    for (uint32_t i = 0; i < 0x40; i++)
        area[0x800 + i] = (uint8_t)(0x80 + i);
    put_blob(A21, 0xA6, area);
    CoreDevice *d = listed(P21);
    auto feature = [](uint32_t memory_type) {
        return dat::n32("Feature word", 0xCAFEF00D) + dat::pad(4, 0x17C) + dat::n32("Subsystem ids", 0x0221F5C1) +
               dat::pad(0x180, 0x1F0) + dat::n32("Memory type", memory_type) + dat::pad(0x1F4, 0x800) +
               dat::n32("MAC word", 0x01010101);
    };
    std::string other = file("other.dat", feature(0));
    EXPECT_EQ(UpdateAdapterFeatureConfigFromDatFile(d, other.c_str()), 5u);
    EXPECT_TRUE(writes_.empty());
    std::string f = file("feature.dat", feature(1));
    EXPECT_EQ(UpdateAdapterFeatureConfigFromDatFile(d, f.c_str()), 0u);
    EXPECT_TRUE(printed_line("Successful, please reboot for the change to take effect."));
    std::vector<uint8_t> r = region(d, 0xA6);
    EXPECT_EQ(MfgLe32(&r[0]), 0xCAFEF00Du);
    EXPECT_TRUE(std::equal(r.begin() + 0x800, r.begin() + 0x840, area.begin() + 0x800)) << "MAC table kept";
    EXPECT_EQ(sum_words(r, 0x1000), 0u) << "checksum at 4092";
    write_answer_[0xA6] = MFG_SD_NOT_ACTIVATED;
    EXPECT_EQ(UpdateAdapterFeatureConfigFromDatFile(d, f.c_str()), 201u);
}

TEST_F(CnaBoardTest, SavesRefuseEveryRequest)
{
    EXPECT_EQ(PDWKSaveAllCNABoardConfigToFiles("board", 3), 8u);
    std::vector<CoreDevice *> all = list_all();
    EXPECT_EQ(PDWKSaveCNABoardConfigToFile(all[P21], (dir_ + "/b.dat").c_str(), 3), 35u);
    EXPECT_TRUE(printed_line("Incorrect region number for HBA instance 2 - ZC1621-MFG!"));
    EXPECT_EQ(PDWKSaveFCBoardConfigToFile(all[P26], (dir_ + "/b.dat").c_str(), 3), 360u);
    EXPECT_EQ(PDWKSaveAllCNABoardConfigToFiles((dir_ + "/board").c_str(), 3), 360u);
    EXPECT_EQ(PDWKSaveAllFCBoardConfigToFiles((dir_ + "/board").c_str(), 7), 8u);
    EXPECT_NE(access((dir_ + "/b.dat").c_str(), F_OK), 0);
}

} // namespace
