// The PEP board configuration update on the kind-25 and kind-27 ports,
// called as the daemon's flash update calls it (per-port entry, HBA type 7).
#include <thread>

#include "mfg/mfg_internal.h"
#include "mfg_fixture.h"
#include "templates/templates.h"

namespace {

// "ILUT" header (signature, version, checksum, length in words), the ids,
// the "_TL_" signature, zeros up to 0x110.
std::string pep_dat(uint32_t sig, uint32_t vid = 0, uint32_t did = 0)
{
    return dat::n32("Header", 0x54554C49) + dat::n32("Version", 0x01000000) + dat::n32("Checksum", 0) +
           dat::n32("Length words", 0x110 / 4) + dat::n16("Subsystem Vendor ID", vid) +
           dat::n16("Subsystem Device ID", did) + dat::n32("Board Signature", sig) +
           dat::pad(24, 0x110);
}

class PepBoardTest : public MfgTest {
protected:
    std::string good_;
    void SetUp() override
    {
        MfgTest::SetUp();
        good_ = file("pep.dat", pep_dat(FWAREA_SIG_PEP_BOARD));
    }
    static uint32_t word_sum(const std::vector<uint8_t> &b, size_t to)
    {
        uint32_t s = 0;
        for (size_t i = 0; i < to; i += 4)
            s += le32(b, i);
        return s;
    }
};

TEST_F(PepBoardTest, WritesTheWholeRegionOnceWithTheFileTheIdsAndTheChecksum)
{
    CoreDevice *d = listed(P25);
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToHBAPort(d, good_.c_str(), 7), 0u);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].region, 0xCFu);
    EXPECT_EQ(writes_[0].size, 0x1000u);
    std::vector<uint8_t> r = region(d, 0xCF);
    EXPECT_EQ(le32(r, 0), 0x54554C49u);
    EXPECT_EQ(le32(r, 20), FWAREA_SIG_PEP_BOARD);
    EXPECT_EQ(r[16] | r[17] << 8, 0xF5C1);
    EXPECT_EQ(r[18] | r[19] << 8, 0x0225);
    EXPECT_EQ(word_sum(r, 0x110), 0u);
    // Behind the file's data the region keeps what it held.
    EXPECT_EQ(le32(r, 0x200), 0xEFBEADDEu);
    EXPECT_EQ(r[0x110], 0xFF);
    EXPECT_TRUE(printed_line("Updating PEP board bonfig of HBA 8 - ZF3225-MFG..."));
    EXPECT_TRUE(printed_line("Success"));
}

TEST_F(PepBoardTest, RefusalsLeaveTheFlashUntouched)
{
    CoreDevice *d = listed(P25);
    int reads = 0;
    sd_fake().region_read = [&](uint32_t h, void *buf, uint32_t size, uint32_t region) {
        reads++;
        return sd_real_read_region(h, buf, size, region);
    };
    struct Case {
        const char *name;
        const CoreDevice *dev;
        std::string path;
        uint32_t type, want;
        const char *line;
    } cases[] = {
        {"type 9 on kind 25", d, good_, 9, 211, nullptr},
        {"type 3", d, good_, 3, 211, nullptr},
        {"no port", nullptr, good_, 7, 211, "Adapter not found!"},
        {"virtual port", virtual_of(d), good_, 7, 211, nullptr},
        {"signature", d, file("bad.dat", pep_dat(FWAREA_SIG_PEP_BOARD + 1)), 7, 35,
         "Incorrect PEP board config file for HBA 8 (ZF3225-MFG)!"},
        {"other board", d, file("ids.dat", pep_dat(FWAREA_SIG_PEP_BOARD, 0x1111)), 7, 11,
         "Incorrect file for HBA 8 (ZF3225-MFG) (ssvid or ssvid)!"},
        {"no file", d, dir_ + "/none.dat", 7, 1, nullptr},
        {"empty file", d, file("empty.dat", ""), 7, 13, nullptr},
        {"past the region", d, file("long.dat", pep_dat(FWAREA_SIG_PEP_BOARD) + dat::pad(0x110, 0x1100)), 7, 15,
         nullptr},
    };
    for (const Case &c : cases) {
        printed().clear();
        reads = 0;
        EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToHBAPort(c.dev, c.path.c_str(), c.type), c.want) << c.name;
        if (c.want == 211) {
            EXPECT_EQ(reads, 0) << c.name;
        }
        if (c.line != nullptr) {
            EXPECT_TRUE(printed_line(c.line)) << c.name;
        }
    }
    EXPECT_TRUE(writes_.empty());
}

TEST_F(PepBoardTest, ARestartAnswerIsSuccessWithStatus201)
{
    CoreDevice *d = listed(P25);
    write_answer_[0xCF] = MFG_SD_NOT_ACTIVATED;
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToHBAPort(d, good_.c_str(), 7), 201u);
    EXPECT_TRUE(printed_line("Success"));
    printed().clear();
    bXmlOutPut = 1;
    EXPECT_EQ(UpdatePEPBrdCfgFromDatFile(d, good_.c_str()), 201u);
    bXmlOutPut = 0;
    EXPECT_TRUE(printed_status(0, 1));
}

TEST_F(PepBoardTest, AFailedWriteGives211)
{
    desc_ = with_fault(desc_, {{"id", 22}, {"region", "0xCF"}, {"status", 3}});
    rewrite();
    CoreDevice *d = listed(P25);
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToHBAPort(d, good_.c_str(), 7), 211u);
    bool named = false;
    for (const std::string &l : printed())
        named = named || l.rfind("Unable to update PEP Board Config of HBA 8. Error 0x", 0) == 0;
    EXPECT_TRUE(named);
}

// Kind 27 keeps a second copy at 0x106, used unless the active global
// regions are the first.
TEST_F(PepBoardTest, Kind27ChoosesTheActiveCopy)
{
    CoreDevice *d = listed(P27);
    struct Case {
        int active; // -1: the query fails
        uint32_t region;
    } cases[] = {{1, 0xCF}, {2, 0x106}, {-1, 0x106}};
    for (const Case &c : cases) {
        writes_.clear();
        sd_fake().active_regions = [&](uint32_t, ActiveRegionsInfo *r) -> SDStatus {
            if (c.active < 0)
                return 0x20000066;
            memset(r, c.active, 6);
            return 0;
        };
        EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToHBAPort(d, good_.c_str(), 9), 0u) << c.active;
        ASSERT_EQ(writes_.size(), 1u) << c.active;
        EXPECT_EQ(writes_[0].region, c.region) << c.active;
    }
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToHBAPort(d, good_.c_str(), 7), 211u);
}

TEST_F(PepBoardTest, AllAdaptersUpdatesPort1OfEachFittingAdapter)
{
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToAllHBAs(good_.c_str(), 7, 0xFFFF), 8u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
    std::vector<CoreDevice *> all = list_all();
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToAllHBAs((dir_ + "/none.dat").c_str(), 7, 0xFFFF), 1u);
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToAllHBAs(good_.c_str(), 7, 0xFFFF), 0u);
    ASSERT_EQ(writes_.size(), 2u);
    EXPECT_EQ(writes_[0].handle, all[P25]->DeviceHandle);
    EXPECT_EQ(writes_[1].handle, all[P25B]->DeviceHandle);
    writes_.clear();
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToAllHBAs(good_.c_str(), 7, 0x0235), 0u);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].handle, all[P25B]->DeviceHandle);
    writes_.clear();
    // Type 8 is a per-port type: nothing updated.
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToAllHBAs(good_.c_str(), 8, 0xFFFF), 8u);
    write_answer_[0xCF] = MFG_SD_NOT_ACTIVATED;
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToAllHBAs(good_.c_str(), 7, 0xFFFF), 201u);
    EXPECT_EQ(writes_.size(), 2u);
}

TEST_F(PepBoardTest, OneFailingAdapterOfTwoGives211)
{
    // The second kind-25 adapter's port 1 is host 52.
    desc_ = with_fault(desc_, {{"id", 22}, {"region", "0xCF"}, {"host", 52}, {"status", 3}});
    rewrite();
    std::vector<CoreDevice *> all = list_all();
    write_answer_[0xCF] = MFG_SD_NOT_ACTIVATED;
    EXPECT_EQ(PDWKUpdatePEPBoardConfigFromFileToAllHBAs(good_.c_str(), 7, 0xFFFF), 211u);
    ASSERT_EQ(writes_.size(), 2u);
    EXPECT_EQ(writes_[0].rc, MFG_SD_NOT_ACTIVATED);
    EXPECT_NE(writes_[1].rc, 0u);
    EXPECT_EQ(le32(region(all[P25], 0xCF), 20), FWAREA_SIG_PEP_BOARD);
}

// Both worker threads of the daemon run flash updates.
TEST_F(PepBoardTest, TwoThreadsOnTwoAdaptersWriteTheirOwnImages)
{
    CoreDevice *a = listed(P25), *b = listed(P25B);
    std::string fa = file("a.dat", pep_dat(FWAREA_SIG_PEP_BOARD, 0, 0x0225) + dat::n32("Tail", 0xAAAA0001));
    std::string fb = file("b.dat", pep_dat(FWAREA_SIG_PEP_BOARD, 0, 0x0235) + dat::n32("Tail", 0xBBBB0002));
    uint32_t ra = 1, rb = 1;
    std::thread ta([&] { ra = PDWKUpdatePEPBoardConfigFromFileToHBAPort(a, fa.c_str(), 7); });
    std::thread tb([&] { rb = PDWKUpdatePEPBoardConfigFromFileToHBAPort(b, fb.c_str(), 7); });
    ta.join();
    tb.join();
    EXPECT_EQ(ra, 0u);
    EXPECT_EQ(rb, 0u);
    std::vector<uint8_t> ia = region(a, 0xCF), ib = region(b, 0xCF);
    EXPECT_EQ(le32(ia, 0x110), 0xAAAA0001u);
    EXPECT_EQ(le32(ib, 0x110), 0xBBBB0002u);
    EXPECT_EQ(ia[18] | ia[19] << 8, 0x0225);
    EXPECT_EQ(ib[18] | ib[19] << 8, 0x0235);
    EXPECT_EQ(word_sum(ia, 0x114), 0u);
    EXPECT_EQ(word_sum(ib, 0x114), 0u);
}

} // namespace
