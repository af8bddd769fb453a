// The NVRAM update of the converged ports from NVRAM definition files.
#include "mfg/mfg_internal.h"
#include "mfg_fixture.h"

namespace {

std::vector<uint32_t> g_fc_calls; // instances the FC NVRAM file update ran on

} // namespace

// The FC kinds' NVRAM file update of the configuration stores, recorded.
extern "C" uint32_t UpdateAdapterNVRAMFromFile(CoreDevice *dev, const char *)
{
    g_fc_calls.push_back(dev->DeviceInstance);
    return 0;
}

namespace {

// A definition file of `bytes` bytes of 32-bit words: `words` by byte
// offset (others 0), the checksum entry last when the file reaches 512.
std::string nvram_def(const std::map<uint32_t, uint32_t> &words, uint32_t bytes = 512)
{
    std::string t = "; manufacturing NVRAM\r\n";
    for (uint32_t o = 0; o + 4 <= bytes; o += 4) {
        auto it = words.find(o);
        uint32_t v = it != words.end() ? it->second : 0;
        if (o == 508)
            t += "NVRAM checksum [0-4294967295]= " + std::to_string(v) + "\r\n";
        else
            t += "Word at " + std::to_string(o) + " [0-4294967295]= " + std::to_string(v) + "\r\n";
    }
    return t;
}

uint32_t le32v(const std::vector<uint8_t> &b, size_t at)
{
    return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

uint32_t sum_words(const std::vector<uint8_t> &b, size_t from, size_t to)
{
    uint32_t s = 0;
    for (size_t i = from; i < to; i += 4)
        s += le32v(b, i);
    return s;
}

// Bytes of an NVRAM image: the port name at 20, the node name at 28, the
// node-name option (bit 14 of the word at 44), the MAC address at 64.
std::vector<uint8_t> adapter_nvram(bool node_bit, std::vector<uint8_t> mac = {0, 0, 0, 0, 0, 0})
{
    std::vector<uint8_t> b(512, 0);
    const uint8_t wwpn[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xaa, 0xbb, 0xcc};
    const uint8_t wwnn[8] = {0x20, 0x00, 0x00, 0x0a, 0xf5, 0xaa, 0xbb, 0xcc};
    memcpy(&b[20], wwpn, 8);
    memcpy(&b[28], wwnn, 8);
    if (node_bit)
        b[45] |= 0x40;
    memcpy(&b[64], mac.data(), 6);
    return b;
}

class NvramUpdateTest : public MfgTest {
protected:
    std::string good_;
    void SetUp() override
    {
        MfgTest::SetUp();
        g_fc_calls.clear();
        // The file's own names and MAC address, which the update replaces.
        good_ = file("nvram.def", nvram_def({{20, 0x11111111}, {24, 0x22222222}, {28, 0x33333333},
                                             {32, 0x44444444}, {64, 0x66554433}, {68, 0x00008877},
                                             {100, 0x12345678}, {504, 0xAABBCCDD}}));
    }
};

TEST_F(NvramUpdateTest, TheReaderNeedsExactly512BytesOfEntries)
{
    CoreDevice *d = listed(P21);
    struct Case {
        const char *name;
        std::string text;
        uint32_t want;
    } cases[] = {
        {"512", nvram_def({{504, 0xAABBCCDD}}), 0},
        {"508", nvram_def({}, 508), 13},
        {"516", nvram_def({}, 512) + "Word past the end [0-4294967295]= 1\r\n", 13},
        {"short file", "Byte [0-255]= 1\r\n", 6},
        {"no value", nvram_def({}, 508) + "Bad line here [0-4294967295]= x\r\n", 15},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> image(512, 0), adapter(512, 0);
        std::string p = file("r.def", c.text);
        EXPECT_EQ(PDWKUpdateNvramBuffer(d, p.c_str(), image.data(), adapter.data(), 512, 1), c.want) << c.name;
        if (c.want != 0)
            continue;
        // The checksum sits at its own entry: the word before it is intact.
        EXPECT_EQ(le32v(image, 504), 0xAABBCCDDu);
        EXPECT_EQ(sum_words(image, 0, 512), 0u);
    }
    std::vector<uint8_t> image(512, 0);
    EXPECT_EQ(PDWKUpdateNvramBuffer(nullptr, good_.c_str(), image.data(), image.data(), 512, 1), 8u);
    EXPECT_EQ(PDWKUpdateNvramBuffer(d, (dir_ + "/none.def").c_str(), image.data(), image.data(), 512, 1), 1u);

    // The per-port member turns every reader failure into 82.
    std::string p = file("short.def", nvram_def({}, 508));
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToPometHBAPort(d, p.c_str(), 0, 3), 82u);
    EXPECT_TRUE(printed_line("Failed to update HBA parameters of selected HBA 2!"));
    EXPECT_TRUE(writes_.empty());
}

TEST_F(NvramUpdateTest, RegionByFamilyFunctionAndNvramType)
{
    std::vector<CoreDevice *> all = list_all();
    struct Case {
        uint32_t port, nvram_type, hba_type, region;
    } cases[] = {
        {P16, 1, 2, 0x15}, {P16, 0, 2, 0x17}, {P16_2, 1, 2, 0x17}, {P16_2, 0, 2, 0x17},
        {P21, 1, 3, 0xAA}, {P21, 0, 3, 0x15}, {P21_2, 1, 3, 0xAC}, {P21_2, 0, 3, 0x17},
        {P26, 1, 6, 0xAA}, {P26, 0, 6, 0xAA}, {P26_2, 1, 6, 0xAC}, {P26_2, 0, 6, 0xAA},
    };
    for (const Case &c : cases) {
        writes_.clear();
        EXPECT_EQ(PDWKUpdateNVRAMFromFileToHBAPort(all[c.port], good_.c_str(), c.nvram_type, c.hba_type), 0u)
            << c.port << " type " << c.nvram_type;
        ASSERT_EQ(writes_.size(), 1u) << c.port;
        EXPECT_EQ(writes_[0].region, c.region) << c.port << " type " << c.nvram_type;
    }
    EXPECT_TRUE(printed_line("Updating FCoE NVRAM Data on HBA 2 (ZC1621-MFG)..."));
    EXPECT_TRUE(printed_line("Updating FC NVRAM Data on HBA 2 (ZC1621-MFG)..."));
}

TEST_F(NvramUpdateTest, TheAdaptersIdentitySurvives)
{
    put_blob(A21, 0x15, adapter_nvram(false, {1, 2, 3, 4, 5, 6}));
    put_blob(A21, 0xAA, adapter_nvram(true));
    // The board's MAC table of the Pomet adapter: entry 2 for port 1.
    std::vector<uint8_t> board(0x480, 0);
    const uint8_t entry2[8] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0};
    memcpy(&board[0x400 + 16], entry2, 8);
    put_blob(A21, 0x71, board);
    CoreDevice *d = listed(P21);

    // FC update: the port name is the adapter's, the node name the file's
    // (no option bit), the MAC address cleared.
    ASSERT_EQ(PDWKUpdateNVRAMFromFileToPometHBAPort(d, good_.c_str(), 0, 3), 0u);
    std::vector<uint8_t> fc = region(d, 0x15);
    std::vector<uint8_t> want = adapter_nvram(false);
    EXPECT_TRUE(std::equal(fc.begin() + 20, fc.begin() + 28, want.begin() + 20));
    EXPECT_EQ(le32v(fc, 28), 0x33333333u);
    EXPECT_EQ(std::vector<uint8_t>(fc.begin() + 64, fc.begin() + 70), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(le32v(fc, 100), 0x12345678u) << "the serial field is kept";
    EXPECT_EQ(sum_words(fc, 0, 512), 0u);

    // FCoE update: the node name with its bit, the MAC from the board.
    ASSERT_EQ(PDWKUpdateNVRAMFromFileToPometHBAPort(d, good_.c_str(), 1, 3), 0u);
    std::vector<uint8_t> fcoe = region(d, 0xAA);
    EXPECT_TRUE(std::equal(fcoe.begin() + 20, fcoe.begin() + 36, want.begin() + 20));
    EXPECT_EQ(std::vector<uint8_t>(fcoe.begin() + 64, fcoe.begin() + 70),
              std::vector<uint8_t>({0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    EXPECT_EQ(sum_words(fcoe, 0, 512), 0u);
}

TEST_F(NvramUpdateTest, DruneMacBytesComeFromTheFile)
{
    put_blob(A26, 0xAA, adapter_nvram(false, {1, 2, 3, 4, 5, 6}));
    CoreDevice *d = listed(P26);
    ASSERT_EQ(PDWKUpdateNVRAMFromFileToDruneHBAPort(d, good_.c_str(), 0, 6), 0u);
    std::vector<uint8_t> r = region(d, 0xAA);
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 64, r.begin() + 70),
              std::vector<uint8_t>({0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
}

// A region larger than the NVRAM: the NVRAM checksum and the region's
// own seal both hold.
TEST_F(NvramUpdateTest, BothChecksumsHoldInALargerRegion)
{
    CoreDevice *d = listed(P16);
    ASSERT_EQ(PDWKUpdateNVRAMFromFileToV9MHBAPort(d, good_.c_str(), 0, 2), 0u);
    std::vector<uint8_t> r = region(d, 0x17);
    ASSERT_EQ(r.size(), 0x400u);
    EXPECT_EQ(sum_words(r, 0, 512), 0u);
    EXPECT_EQ(sum_words(r, 0, 0x400), 0u);
    EXPECT_EQ(le32v(r, 504), 0xAABBCCDDu);
}

TEST_F(NvramUpdateTest, ChecksumOfTheImage)
{
    std::vector<uint8_t> b(512, 0);
    b[0] = 1;
    EXPECT_EQ(ComputeNVRAMDataChecksum(b.data(), 512), 0xFFFFFFFFu);
    EXPECT_EQ(le32v(b, 508), 0xFFFFFFFFu);
    std::vector<uint8_t> s(256, 0);
    s[0] = 3;
    EXPECT_EQ(ComputeNVRAMDataChecksum(s.data(), 256), 0xFDu);
    EXPECT_EQ(s[255], 0xFD);
    EXPECT_EQ(ComputeNVRAMDataChecksum(s.data(), 300), 0x20000072u);
    EXPECT_EQ(ComputeNVRAMDataChecksum(nullptr, 512), 0u);
}

TEST_F(NvramUpdateTest, ARestartAnswerIs201)
{
    CoreDevice *d = listed(P21);
    write_answer_[0x15] = MFG_SD_NOT_ACTIVATED;
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToPometHBAPort(d, good_.c_str(), 0, 3), 201u);
    EXPECT_TRUE(printed_line("Success"));
}

TEST_F(NvramUpdateTest, AFailedWriteGives82)
{
    desc_ = with_fault(desc_, {{"id", 22}, {"region", "0x15"}, {"status", 3}});
    rewrite();
    CoreDevice *d = listed(P21);
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToPometHBAPort(d, good_.c_str(), 0, 3), 82u);
    EXPECT_TRUE(printed_line("Failed to update HBA parameters of selected HBA 2!"));
}

TEST_F(NvramUpdateTest, DriverLayers)
{
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToAllV9MHBAs(good_.c_str(), 0, 2, 0xFFFF), 82u);
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToAllPometHBAs(good_.c_str(), 0, 3, 0xFFFF), 8u);
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToAllDruneHBAs(good_.c_str(), 0, 6, 0xFFFF), 82u);
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToAllHBAs(good_.c_str(), 0, 3, 0xFFFF), 8u);
    std::vector<CoreDevice *> all = list_all();
    // Refusals of the per-port members: silent, their own codes.
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToV9MHBAPort(all[P21], good_.c_str(), 0, 2), 82u);
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToPometHBAPort(all[P16], good_.c_str(), 0, 3), 8u);
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToFCHBAPort(all[P25], good_.c_str(), 1, 7), 8u);
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToHBAPort(all[P21], good_.c_str(), 0, 4), 8u);
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToHBAPort(nullptr, good_.c_str(), 0, 3), 8u);
    EXPECT_TRUE(writes_.empty());

    // Every port of a family is updated: each keeps its own NVRAM.
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToAllPometHBAs(good_.c_str(), 0, 3, 0xFFFF), 0u);
    EXPECT_EQ(writes_.size(), 4u);
    writes_.clear();
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToAllHBAs(good_.c_str(), 0, 3, 0x0224), 0u);
    EXPECT_EQ(writes_.size(), 2u);
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToAllHBAs((dir_ + "/none.def").c_str(), 0, 3, 0xFFFF), 1u);

    // HBA type 9 goes to the FC member; an unknown type does nothing.
    printed().clear();
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToAllHBAs(good_.c_str(), 0, 9, 0xFFFF), 0u);
    EXPECT_EQ(g_fc_calls, std::vector<uint32_t>({P27, P27_2}));
    EXPECT_FALSE(printed_line("Option is unsupported with selected HBA!"));
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToAllHBAs(good_.c_str(), 0, 4, 0xFFFF), 8u);
    EXPECT_TRUE(printed_line("Option is unsupported with selected HBA!"));
    // The FC kinds take NVRAM type 0 only.
    g_fc_calls.clear();
    EXPECT_EQ(PDWKUpdateNVRAMFromFileToAllFCHBAs(good_.c_str(), 1, 7, 0xFFFF), 8u);
    EXPECT_TRUE(g_fc_calls.empty());
}

} // namespace
