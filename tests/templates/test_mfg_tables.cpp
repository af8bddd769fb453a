// The manufacturing table updates over the simulated adapters: the family
// admission tables of the port and all-adapter handlers, the subsystem id
// filter, the writers, and the RISC clock display once per adapter.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fwtables_fixture.h"

class MfgTables : public FwTablesTest {
  protected:
    std::vector<std::pair<std::string, uint32_t>> reached_; // writer, instance
    uint32_t answer_ = 0;

    void record()
    {
        table_hooks().writer = [this](const char *w, const CoreDevice *d, const char *) {
            reached_.push_back({w, d->DeviceInstance});
            return answer_;
        };
    }
};

TEST_F(MfgTables, PortHandlerAdmissions)
{
    record();
    using Handler = uint32_t (*)(CoreDevice *, const char *, uint32_t);
    Handler board = [](CoreDevice *d, const char *p, uint32_t f) {
        return PDWKUpdateFCBoardConfigFromFileToHBAPort(d, p, f);
    };
    struct Case {
        const char *name;
        Handler handler;
        uint32_t family, instance;
        const char *writer; // nullptr: refused
        uint32_t refusal;
    } cases[] = {
        {"Pomet preload 3/21", PDWKUpdateFirmwarePreloadTableFromFileToPometHBAPort, 3, K21, "preload", 350},
        {"Pomet preload 3/24", PDWKUpdateFirmwarePreloadTableFromFileToPometHBAPort, 3, K24, "preload", 350},
        {"Pomet preload 7/25", PDWKUpdateFirmwarePreloadTableFromFileToPometHBAPort, 7, K25, "preload", 350},
        {"Pomet preload 9/27", PDWKUpdateFirmwarePreloadTableFromFileToPometHBAPort, 9, K27, "preload", 350},
        {"Pomet preload 8/25", PDWKUpdateFirmwarePreloadTableFromFileToPometHBAPort, 8, K25, nullptr, 350},
        {"Pomet preload 3/25", PDWKUpdateFirmwarePreloadTableFromFileToPometHBAPort, 3, K25, nullptr, 350},
        {"FC preload 5/12", PDWKUpdateFirmwarePreloadTableFromFileToFCHBAPort, 5, K12, "preload", 350},
        {"FC preload 5/21", PDWKUpdateFirmwarePreloadTableFromFileToFCHBAPort, 5, K21, nullptr, 350},
        {"preload dispatch 9/27", PDWKUpdateFirmwarePreloadTableFromFileToHBAPort, 9, K27, "preload", 350},
        {"preload dispatch 5/12", PDWKUpdateFirmwarePreloadTableFromFileToHBAPort, 5, K12, "preload", 350},
        {"preload dispatch 8/25", PDWKUpdateFirmwarePreloadTableFromFileToHBAPort, 8, K25, nullptr, 350},
        {"board 8/25", board, 8, K25, "board", 360},
        {"board 7/25", board, 7, K25, "board", 360},
        {"board 9/27", board, 9, K27, "board", 360},
        {"board 3/25", board, 3, K25, nullptr, 360},
        {"jump 7/25", PDWKUpdatePreloadTableJumpAreaFromFileToHBAPort, 7, K25, "jump", 1806},
        {"jump 8/25", PDWKUpdatePreloadTableJumpAreaFromFileToHBAPort, 8, K25, nullptr, 1806},
        {"jump 3/21", PDWKUpdatePreloadTableJumpAreaFromFileToHBAPort, 3, K21, "jump", 1806},
        {"SerDes area 3/12", PDWKUpdateFCSerdesAreaFromFileToHBAPort, 3, K12, "serdes", 360},
        {"SerDes area 3/21", PDWKUpdateFCSerdesAreaFromFileToHBAPort, 3, K21, nullptr, 360},
    };
    std::string dat = file("t.dat", "x");
    for (const Case &c : cases) {
        reached_.clear();
        CoreDevice *d = port(c.instance);
        EXPECT_EQ(c.handler(d, dat.c_str(), c.family), c.writer != nullptr ? 0u : c.refusal) << c.name;
        if (c.writer != nullptr) {
            ASSERT_EQ(reached_.size(), 1u) << c.name;
            EXPECT_EQ(reached_[0].first, c.writer) << c.name;
        } else {
            EXPECT_TRUE(reached_.empty()) << c.name;
        }
        // A virtual port is refused by every handler; no device as well.
        d->DeviceNodeProperty.PortInterfaceType = 3;
        EXPECT_EQ(c.handler(d, dat.c_str(), c.family), c.refusal) << c.name;
        printed().clear();
        EXPECT_EQ(c.handler(nullptr, dat.c_str(), c.family), c.refusal) << c.name;
        EXPECT_TRUE(printed_line("Adapter not found!")) << c.name;
    }
    EXPECT_EQ(reached_.size(), 0u);
}

TEST_F(MfgTables, AllAdapterHandlers)
{
    record();
    // Three adapters, the two ports of the kind-24 one adjacent (only its
    // first carries updates), and a kind-27 one.
    for (uint32_t i : {K21, K24, K24_P2, K25, K27})
        port(i);
    std::string dat = file("t.dat", "x");
    using All = uint32_t (*)(const char *, uint32_t, uint32_t);
    struct Case {
        const char *name;
        All handler;
        uint32_t family, filter;
        std::vector<uint32_t> reached;
    } cases[] = {
        {"Pomet preload 3", PDWKUpdateFirmwarePreloadTableFromFileToAllPometHBAs, 3, 0xFFFF, {K21, K24}},
        {"Pomet preload 7", PDWKUpdateFirmwarePreloadTableFromFileToAllPometHBAs, 7, 0xFFFF, {K25}},
        {"Pomet preload never 27", PDWKUpdateFirmwarePreloadTableFromFileToAllPometHBAs, 9, 0xFFFF, {}},
        {"preload dispatch 3", PDWKUpdateFirmwarePreloadTableFromFileToAllHBAs, 3, 0xFFFF, {K21, K24}},
        {"preload dispatch 9: nothing", PDWKUpdateFirmwarePreloadTableFromFileToAllHBAs, 9, 0xFFFF, {}},
        {"board 7", PDWKUpdateFCBoardConfigFromFileToAllHBAs, 7, 0xFFFF, {K25}},
        {"board never 27", PDWKUpdateFCBoardConfigFromFileToAllHBAs, 9, 0xFFFF, {}},
        {"jump 9", PDWKUpdatePreloadTableJumpAreaFromFileToAllHBAs, 9, 0xFFFF, {K27}},
        {"filter 0x1234", PDWKUpdateFirmwarePreloadTableFromFileToAllPometHBAs, 3, 0x1234, {K21}},
    };
    CoreDevice *k21 = GetMyDeviceList()->DeviceHead;
    for (const Case &c : cases) {
        reached_.clear();
        uint32_t ssdid = std::string(c.name) == "filter 0x1234" ? 0x1234 : kSsdid;
        ASSERT_EQ(SDSetVariableValue(k21->DeviceHandle, k21->DeviceCurrentNVRAM, 128, ssdid), 0u);
        EXPECT_EQ(c.handler(dat.c_str(), c.family, c.filter), 0u) << c.name;
        std::vector<uint32_t> got;
        for (auto &r : reached_)
            got.push_back(r.second);
        EXPECT_EQ(got, c.reached) << c.name;
    }
    // A failing port makes the handler's status; a missing file ends first.
    answer_ = 5;
    EXPECT_EQ(PDWKUpdateFirmwarePreloadTableFromFileToAllPometHBAs(dat.c_str(), 3, 0xFFFF), 350u);
    EXPECT_EQ(PDWKUpdateFCBoardConfigFromFileToAllHBAs(dat.c_str(), 7, 0xFFFF), 360u);
    // Every chip kind is admitted by family 3, but the port handler takes
    // only kind 12: the others count as failed.
    EXPECT_EQ(PDWKUpdateFCSerdesAreaFromFileToAllHBAs(dat.c_str(), 3, 0xFFFF), 360u);
    reached_.clear();
    std::string missing = dir_ + "/missing.dat";
    EXPECT_EQ(PDWKUpdateFirmwarePreloadTableFromFileToAllHBAs(missing.c_str(), 9, 0xFFFF), 1u);
    EXPECT_TRUE(printed_line("Unable to open file '" + missing + "' for reading!"));
    EXPECT_TRUE(reached_.empty());
}

TEST_F(MfgTables, BoardConfigWriterWritesTheGivenCopy)
{
    CoreDevice *d = port(K27);
    std::vector<uint16_t> options;
    std::vector<uint32_t> regions;
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *buf, uint32_t size, uint32_t region) {
        options.push_back((uint16_t)o);
        regions.push_back(region);
        sd_real_update_region(h, o, buf, size, region);
        return SD_ERR_NOT_ACTIVATED;
    };
    // Board part (its signature at 0), SerDes part at 4608.
    std::string dat = file("b.dat", f32("Board Signature", FWAREA_SIG_BOARD_TULP) + f32("Board Checksum", 0) +
                                        zeros(8, 4608) + f32("Serdes Signature", FWAREA_SIG_SERDES_TULP) +
                                        f32("Serdes Checksum", 0));
    EXPECT_EQ(PDWKUpdateFCBoardConfigFromFileToHBAPort(d, dat.c_str(), 9), 201u);
    EXPECT_EQ(options, std::vector<uint16_t>{1});
    EXPECT_EQ(regions, std::vector<uint32_t>{0xBA}); // no image status follows
    EXPECT_TRUE(printed_line("Updating FC board config of HBA instance 6 (ZT6402-FT)..."));
}

TEST_F(MfgTables, JumpAreaWriter)
{
    CoreDevice *d = port(K25);
    std::string dat = file("j.dat", f32("FJT Signature ", FWAREA_SIG_FJT_FENOK) + f32("Checksum", 0) +
                                        f16("Major Version Number", 2));
    ASSERT_EQ(UpdateAdapterFlashJumpTableFromFile(d, dat.c_str()), 0u);
    EXPECT_TRUE(printed_line("Success"));
    EXPECT_EQ(journal("ZT25A"), std::vector<int>{0xCE});
    // Sealed over its fields: two words and the short word of the version.
    std::vector<uint8_t> now = region(d, 0xCE, 0x1000);
    EXPECT_EQ(word_sum(now, 0, 8) + (uint32_t)(now[8] | now[9] << 8), 0u);
    std::string bad = file("w.dat", f32("FJT Signature ", FWAREA_SIG_FJT_POMET));
    EXPECT_EQ(UpdateAdapterFlashJumpTableFromFile(d, bad.c_str()), 35u);
    EXPECT_TRUE(printed_line("Incorrect input data file for HBA 4 (ZF3202-FT)!"));
    EXPECT_EQ(UpdateAdapterFlashJumpTableFromFile(port(K12), bad.c_str()), 121u);
    sd_fake().region_write = [](uint32_t, uint32_t, void *, uint32_t, uint32_t) -> SDStatus { return 0x20000063u; };
    EXPECT_EQ(UpdateAdapterFlashJumpTableFromFile(d, dat.c_str()), 1806u);
    EXPECT_TRUE(printed_line("Unable to update FC Preload table jump area of HBA 4. Error 0x20000063 (Error)!"));
}

class CoreSpeed : public FwTablesTest {
  protected:
    char cwd_[4096] = {0};
    void SetUp() override
    {
        FwTablesTest::SetUp();
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0); // where the region file is left
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(cwd_), 0);
        FwTablesTest::TearDown();
    }
    int clock_lines() const
    {
        int n = 0;
        for (const std::string &l : printed())
            n += l.rfind("RISC Clock (Mhz): ", 0) == 0;
        return n;
    }
};

TEST_F(CoreSpeed, ClockFromTheTable)
{
    struct Case {
        uint32_t instance;
        const char *line;
    } cases[] = {
        {K25, "RISC Clock (Mhz): 600"},
        {K12, "RISC Clock (Mhz): 400"},
        {K27, "RISC Clock (Mhz): *"}, // 0x107, whose clock is 0
    };
    for (const Case &c : cases) {
        printed().clear();
        CoreDevice *d = port(c.instance);
        ASSERT_EQ(GetAdapterCoreSpeedInfo(d), 0u) << c.line;
        EXPECT_TRUE(printed_line(c.line)) << c.line;
        EXPECT_EQ(GetOptionRomRegionBuffer(), nullptr);
    }
    EXPECT_EQ(GetAdapterCoreSpeedInfo(port(K12, ZDEV_4G_OEM_A)), 121u);
    EXPECT_EQ(GetAdapterCoreSpeedInfo(nullptr), 8u);
}

TEST_F(CoreSpeed, TheRegionFileIsANewFile)
{
    CoreDevice *d = port(K25);
    std::string other = file("other.bin", "other");
    ASSERT_EQ(symlink(other.c_str(), "VRD907FWA.bin"), 0);
    ASSERT_EQ(GetAdapterCoreSpeedInfo(d), 0u);
    struct stat st;
    ASSERT_EQ(lstat("VRD907FWA.bin", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0x1000);
    EXPECT_EQ(slurp(other), "other");
    std::vector<uint8_t> table = region(d, 0x13, 0x1000);
    EXPECT_EQ(slurp("VRD907FWA.bin"), std::string(table.begin(), table.end()));
}

TEST_F(CoreSpeed, OneDisplayPerAdapter)
{
    for (uint32_t i : {K24, K24_P2, K25, K25_P2})
        port(i);
    EXPECT_EQ(DisplayAllAdaptersCoreSpeedInfo(), 0u);
    EXPECT_EQ(clock_lines(), 2);
    bXmlOutPut = 1;
    EXPECT_EQ(DisplayAllAdaptersCoreSpeedInfo(), 136u);
}
