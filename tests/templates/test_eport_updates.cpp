// The E-port region updates of the Pomet and Drune adapters and the V9M
// DCBX update, over the simulated adapters.
#include <gtest/gtest.h>

#include "mpi_fixture.h"

namespace {

std::string num(const std::string &name, const std::string &range, const std::string &value)
{
    return name + " [" + range + "] = " + value + "\r\n";
}
std::string pad(uint32_t n) { return "Pad area [\"" + std::to_string(n) + "\"] = \"\"\r\n"; }

// One 1 KiB section of a parameter file: "DCBX", ids, a marker byte at 12.
std::string section(uint32_t marker, const char *ssvid = "FFFF", const char *ssdid = "0")
{
    char m[8];
    snprintf(m, sizeof m, "%X", marker);
    return num("Signature", "0-FFFFFFFFh", "58424344") + num("Checksum", "0-FFFFFFFFh", "0") +
           num("subsystem vendor id", "0-FFFFh", ssvid) + num("subsystem device id", "0-FFFFh", ssdid) +
           num("Marker", "0-FFh", m) + pad(512) + pad(499);
}

// The markers 1 to 4 follow the order of the regions 0x76, 0x85, 0xA7 and 0xA8. The ids go into
// all four sections, so a mismatch already shows at the first region.
std::string four_sections(const char *ssvid = "FFFF", const char *ssdid = "0")
{
    return section(1, ssvid, ssdid) + section(2, ssvid, ssdid) + section(3, ssvid, ssdid) + section(4, ssvid, ssdid);
}

} // namespace

class EPortUpdateTest : public MpiTest {
  protected:
    // Indexed by the K constants, and filled only when the base setup succeeded.
    std::vector<CoreDevice *> ports_;

    void SetUp() override
    {
        MpiTest::SetUp();
        if (!HasFatalFailure())
            ports_ = all_ports();
    }

    // The regions written, in order (each write is widened to the flash
    // block the region lies in).
    std::vector<int> regions(const std::string &serial)
    {
        // The journal grows over a test, so an unchanged count after a later call shows that this
        // call wrote nothing.
        std::vector<int> out;
        for (auto &w : journal(serial))
            out.push_back(w.first);
        return out;
    }

    // The marker byte and the checksum of each E-port region of a port.
    void expect_sections(const CoreDevice *d, const std::vector<uint32_t> &codes)
    {
        for (size_t k = 0; k < codes.size(); k++) {
            std::vector<uint8_t> r = region(d, codes[k], 1024);
            // Code 0x76 expects marker 1, 0x85 marker 2, 0xA7 marker 3 and 0xA8 marker 4, the
            // place of its section in the file; a region given another region's section fails
            // here.
            EXPECT_EQ(r[12], 1 + (codes[k] == 0x85 ? 1 : codes[k] == 0xA7 ? 2 : codes[k] == 0xA8 ? 3 : 0))
                << std::hex << codes[k];
            EXPECT_EQ(word_sum(r, 0, 1024), 0u) << std::hex << codes[k];
        }
    }
};

TEST_F(EPortUpdateTest, AllPometAdaptersByFilter)
{
    std::string path = file("eport.dat", four_sections());
    const std::vector<int> all = {0x76, 0x85, 0xA7, 0xA8};
    // The second argument picks the adapter family and the third a device id, with FFFF for any.
    // 0x2404 matches just the second adapter of family 3.
    ASSERT_EQ(PDWKUpdateEportParamsFromFileToAllPometHBAs(path.c_str(), 3, 0x2404), 0u);
    EXPECT_TRUE(regions("ZM21A").empty());
    EXPECT_EQ(regions("ZM21B"), all);
    ASSERT_EQ(PDWKUpdateEportParamsFromFileToAllHBAs(path.c_str(), 3, 0xFFFF), 0u);
    EXPECT_EQ(regions("ZM21A"), all); // once, through its first port
    expect_sections(ports_[K21], {0x76, 0x85, 0xA7, 0xA8});
    EXPECT_TRUE(printed_line("Success"));
    EXPECT_TRUE(regions("ZM26A").empty());
    ASSERT_EQ(PDWKUpdateEportParamsFromFileToAllHBAs(path.c_str(), 6, 0xFFFF), 0u);
    EXPECT_EQ(regions("ZM26A"), all);
    // A family without adapters is no failure: the status is 0 and the journal keeps its four
    // entries.
    EXPECT_EQ(PDWKUpdateEportParamsFromFileToAllHBAs(path.c_str(), 9, 0xFFFF), 0u);
    EXPECT_EQ(regions("ZM26A").size(), 4u);
}

TEST_F(EPortUpdateTest, OneFailingPortGives1700)
{
    // The ids of the first Pomet adapter: the second refuses the file.
    std::string path = file("eport.dat", four_sections("F5C1", "2403"));
    // A refusal on one adapter does not keep the other from being updated, and its own status is
    // not handed back: the summary is 1700. The refused adapter has no region written.
    EXPECT_EQ(PDWKUpdateEportParamsFromFileToAllPometHBAs(path.c_str(), 3, 0xFFFF), 1700u);
    EXPECT_EQ(regions("ZM21A").size(), 4u);
    EXPECT_TRUE(regions("ZM21B").empty());
    EXPECT_TRUE(printed_line("Incorrect file for HBA 6 (ZC1601) (ssvid or ssvid)!"));
}

TEST_F(EPortUpdateTest, PortUpdateStopsAtTheFirstFailure)
{
    std::string one = file("one.dat", section(1));
    // The file covers region 0x76, which is written before the missing section for 0x85 ends the
    // update with 35. Nothing is rolled back, so the adapter is left with one new region.
    EXPECT_EQ(PDWKUpdateEportParamsFromFileToHBAPort(ports_[K21], one.c_str(), 3), 35u);
    EXPECT_TRUE(printed_line("Incorrect input data file for HBA 4 (ZC1602)!"));
    EXPECT_EQ(regions("ZM21A"), std::vector<int>({0x76}));
    std::string path = file("eport.dat", four_sections());
    // Asking for 6 on this port gives 1700, while 4 gives 0; neither writes, as the count of 1
    // further down shows.
    EXPECT_EQ(PDWKUpdateEportParamsFromFileToHBAPort(ports_[K21], path.c_str(), 6), 1700u);
    EXPECT_EQ(PDWKUpdateEportParamsFromFileToHBAPort(ports_[K21], path.c_str(), 4), 0u);
    EXPECT_EQ(PDWKUpdateEportParamsFromFileToHBAPort(ports_[K21], (dir_ + "/none.dat").c_str(), 3), 1u);
    ports_[K26]->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(PDWKUpdateEportParamsFromFileToHBAPort(ports_[K26], path.c_str(), 6), 1700u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    EXPECT_EQ(regions("ZM21A").size(), 1u);
    EXPECT_TRUE(regions("ZM26A").empty());
    // A write held back until a reboot counts as done.
    answer_not_activated();
    EXPECT_EQ(PDWKUpdateEportParamsFromFileToDruneHBAPort(ports_[K26_P2], path.c_str(), 6), 201u);
    // 201 does not stop the loop over the regions: all four are written.
    EXPECT_EQ(regions("ZM26A").size(), 4u);
}

TEST_F(EPortUpdateTest, V9MUpdateKeepsTheMacData)
{
    // Taken before the update, because bytes 36 to 43 on the adapter must survive although the
    // file has zero text at those offsets.
    std::vector<uint8_t> mac0 = region(ports_[K17], 0x76, 1024), mac1 = region(ports_[K17], 0x85, 1024);
    std::string path = file("dcbx.dat", four_sections());
    EXPECT_EQ(PDWKUpdateDCBXParametersFromFileToAllHBAs(path.c_str(), 3, 0xFFFF), 0u);
    EXPECT_TRUE(regions("ZM17A").empty());
    ASSERT_EQ(PDWKUpdateDCBXParametersFromFileToAllHBAs(path.c_str(), 2, 0xFFFF), 0u);
    // The file has four sections, but this update uses the first two, one per port.
    EXPECT_EQ(regions("ZM17A"), std::vector<int>({0x76, 0x85}));
    std::vector<uint8_t> r0 = region(ports_[K17], 0x76, 1024), r1 = region(ports_[K17], 0x85, 1024);
    EXPECT_EQ(r0[12], 1);
    EXPECT_EQ(r1[12], 2);
    EXPECT_EQ(std::vector<uint8_t>(r0.begin() + 36, r0.begin() + 44), std::vector<uint8_t>(mac0.begin() + 36, mac0.begin() + 44));
    EXPECT_EQ(std::vector<uint8_t>(r1.begin() + 36, r1.begin() + 44), std::vector<uint8_t>(mac1.begin() + 36, mac1.begin() + 44));
    EXPECT_EQ(word_sum(r0, 0, 1024), 0u);
    EXPECT_EQ(word_sum(r1, 0, 1024), 0u);
    EXPECT_EQ(PDWKUpdateDCBXParametersFromFileToAllHBAs(path.c_str(), 2, 0x1234), 0u);
    EXPECT_EQ(regions("ZM17A").size(), 2u);
}

TEST_F(EPortUpdateTest, V9MPortOutcomes)
{
    std::string path = file("dcbx.dat", four_sections());
    // A family other than this adapter's is skipped with status 0. The calls from here to the
    // first journal check skip or fail before anything is written.
    EXPECT_EQ(PDWKUpdateDCBXParametersFromFileToHBAPort(ports_[K17], path.c_str(), 3), 0u);
    ports_[K17_P2]->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(PDWKUpdateDCBXParametersFromFileToHBAPort(ports_[K17_P2], path.c_str(), 2), 491u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    EXPECT_EQ(PDWKUpdateDCBXParametersFromFileToV9MHBAPort(ports_[K21], path.c_str(), 2), 491u);
    uint8_t work[EPORT_BUFFER] = {0};
    EXPECT_EQ(UpdateV9MDCBXParametersFromDatFile(ports_[K17], nullptr, work, 0x76), 1u);
    EXPECT_TRUE(regions("ZM17A").empty());
    // Port 0's file fails: port 1 is not tried.
    std::string bad = file("bad.dat", section(1, "1234"));
    EXPECT_EQ(PDWKUpdateDCBXParametersFromFileToV9MHBAPort(ports_[K17], bad.c_str(), 2), 11u);
    EXPECT_TRUE(regions("ZM17A").empty());
    answer_not_activated();
    // 201 on port 0 does not keep port 1 from being updated: both regions are written, Success is
    // printed and the 201 is still returned.
    EXPECT_EQ(PDWKUpdateDCBXParametersFromFileToV9MHBAPort(ports_[K17], path.c_str(), 2), 201u);
    EXPECT_TRUE(printed_line("Success"));
    EXPECT_EQ(regions("ZM17A").size(), 2u);
}
