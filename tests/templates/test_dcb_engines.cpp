// The data-center-bridging engines over region images, and the E-port
// parameter buffers over a four-section work buffer.
#include <gtest/gtest.h>

#include "mpi_fixture.h"

namespace {

// The range text sets the field's width: 0-FFh takes one byte, 0-FFFFh two and 0-FFFFFFFFh four.
// The offsets used in the tests below follow from the order of these lines.
std::string num(const std::string &name, const std::string &range, const std::string &value)
{
    return name + " [" + range + "] = " + value + "\r\n";
}
std::string byte(const std::string &name, uint32_t v)
{
    char b[8];
    snprintf(b, sizeof b, "%X", v);
    return num(name, "0-FFh", b);
}
std::string pad(uint32_t n) { return "Pad area [\"" + std::to_string(n) + "\"] = \"\"\r\n"; }

// The two heads are alike but for the signature, which tells the template families apart. Each
// takes 8 bytes, so the first field after it lies at offset 8.
const std::string kMpiHead = num("Signature", "0-FFFFFFFFh", "5555AAAA") + num("Checksum", "0-FFFFFFFFh", "0");
const std::string kDcbxHead = num("Signature", "0-FFFFFFFFh", "58424344") + num("Checksum", "0-FFFFFFFFh", "0");

// One 1 KiB section of an E-port parameter file: header, ids, a marker
// byte at 12, zero text to the end.
std::string section(uint32_t marker, const char *ssvid = "FFFF", const char *ssdid = "0",
                    const char *signature = "58424344")
{
    // The widths add up to one section: 4 + 4 + 2 + 2 + 1 + 512 + 499 = 1024 bytes. The ids
    // therefore lie at 8 and 10 and the marker at 12; a field added here needs the last pad
    // shortened to match.
    return num("Signature", "0-FFFFFFFFh", signature) + num("Checksum", "0-FFFFFFFFh", "0") +
           num("subsystem vendor id", "0-FFFFh", ssvid) + num("subsystem device id", "0-FFFFh", ssdid) +
           byte("Marker", marker) + pad(512) + pad(499);
}

} // namespace

class DcbEngineTest : public MpiTest {
  protected:
    CoreDevice *dev_ = nullptr;
    DcbParams p_;

    void SetUp() override
    {
        MpiTest::SetUp();
        // The adapter is looked up only once the base fixture is up; after a fatal failure there
        // the test body does not run, so dev_ may stay null.
        if (!HasFatalFailure())
            dev_ = port(K15);
        memset(&p_, 0, sizeof p_);
    }
};

TEST_F(DcbEngineTest, FirstFamilyReadsAndWritesTheSelectedPortBlock)
{
    // Behind the 8-byte head lie the pause byte (8), port 0's number, enable and CoS bytes (9 to
    // 11), port 1's (12 to 14), and byte 15, shared by the last two fields: 0-100 takes its low 7
    // bits, 0-1 its top bit.
    std::string t = kMpiHead + byte("Pause configuration", 0) + byte("Port Number", 0) + byte("DCBX Enable", 0) +
                    byte("CoS Tags in FCOE FIFO", 0) + byte("Port Number", 1) + byte("DCBX Enable", 0) +
                    byte("CoS Tags in FCOE FIFO", 0) + num("FCoE % Link BW", "0-100", "0") +
                    num("NIC BW Refresh", "0-1", "0");
    std::string path = file("first.dat", t);
    std::vector<uint8_t> img(MPI_IMAGE_MIN, 0);
    // The CoS bytes are bit masks: 0x02 is CoS 1 for port 0 and 0x08 is CoS 3 for port 1. Byte 15,
    // 0x80 | 40, gives 40 percent and a set refresh flag.
    const uint8_t blocks[] = {2, 0, 1, 0x02, 1, 0, 0x08, 0x80 | 40};
    memcpy(&img[8], blocks, sizeof blocks);
    p_.PortAccessNo = 1;
    ASSERT_EQ(GetDataCenterBridgingParamsFromCNA(dev_, path.c_str(), img.data(), (uint32_t)img.size(), &p_), 0u);
    EXPECT_EQ(p_.PortPauseType, 0u); // before the first port block
    EXPECT_EQ(p_.DCBXEnable, 0u);
    EXPECT_EQ(p_.SANPriorityCoS, 3u);
    EXPECT_EQ(p_.SANBandwidthPerc, 40u);
    EXPECT_EQ(p_.LANUnusedBwToSAN, 1u);
    p_.PortAccessNo = 0;
    ASSERT_EQ(GetDataCenterBridgingParamsFromCNA(dev_, path.c_str(), img.data(), (uint32_t)img.size(), &p_), 0u);
    EXPECT_EQ(p_.DCBXEnable, 1u);
    EXPECT_EQ(p_.SANPriorityCoS, 1u);

    DcbParams w;
    memset(&w, 0, sizeof w);
    w.PortAccessNo = 1;
    w.DCBXEnable = 1;
    w.SANPriorityCoS = 3;
    w.SANBandwidthPerc = 55;
    w.PortPauseType = 2;
    // Port 1's CoS mask is cleared so that the 0x08 found afterwards must come from the update, as
    // 1 << 3.
    img[14] = 0;
    ASSERT_EQ(UpdateDataCenterBridgingParamsFromCNA(dev_, path.c_str(), img.data(), (uint32_t)img.size(), &w), 0u);
    // Port 0's bytes 9 to 11 stay as they were. Byte 15 becomes plain 55 because w leaves
    // LANUnusedBwToSAN at 0, which clears the top bit.
    const uint8_t written[] = {2, 0, 1, 0x02, 1, 1, 0x08, 55};
    EXPECT_EQ(memcmp(&img[8], written, sizeof written), 0);
    // Three tables lie back to back in the image and each has its own sum. The last ends at
    // 0x1100, so the 0x1000 bytes given below are too few.
    EXPECT_EQ(word_sum(img, 0, 0x500), 0u);
    EXPECT_EQ(word_sum(img, 0x500, 0xB00), 0u);
    EXPECT_EQ(word_sum(img, 0xB00, 0x1100), 0u);
    // The checksums need the whole table.
    EXPECT_EQ(GetDataCenterBridgingParamsFromCNA(dev_, path.c_str(), img.data(), 0x1000, &p_), 15u);
}

TEST_F(DcbEngineTest, SectionEnginesByFamily)
{
    std::vector<uint8_t> sec(DCBX_SECTION, 0);
    // The same seven bytes are read through two templates: the V9M one names bytes 8 to 12, the
    // Pomet one bytes 8 to 14. Byte 11, 60, is the group 1 bandwidth in the first and group 3 in
    // the second.
    const uint8_t values[] = {1, 5, 1, 60, 3, 4, 25};
    memcpy(&sec[8], values, sizeof values);
    std::string v9m = kDcbxHead + byte("Port Number", 0) + byte("Pri Group for CoS", 0) + byte("Willing", 0) +
                      byte("BW % DCBX Group 1", 0) + byte("Pause configuration", 0);
    ASSERT_EQ(GetV9MDataCenterBridgingParamsFromCNA(dev_, file("v.dat", v9m).c_str(), sec.data(), 1024, &p_), 0u);
    // The priority group byte is not the CoS itself: 5 reports CoS 3 here, and 0 reports CoS 0
    // below.
    EXPECT_EQ(p_.SANPriorityCoS, 3u);
    EXPECT_EQ(p_.Willing, 1u);
    EXPECT_EQ(p_.SANBandwidthPerc, 60u);
    EXPECT_EQ(p_.PortPauseType, 3u);
    sec[9] = 0;
    memset(&p_, 0, sizeof p_);
    ASSERT_EQ(GetV9MDataCenterBridgingParamsFromCNA(dev_, file("v.dat", v9m).c_str(), sec.data(), 1024, &p_), 0u);
    EXPECT_EQ(p_.SANPriorityCoS, 0u);

    std::string pomet = kDcbxHead + byte("Port Number", 0) + byte("FCoE Strict Pri Mode", 0) +
                        byte("DCBX Enable", 0) + byte("BW % DCBX Group 3", 0) + byte("Pause configuration", 0) +
                        byte("iSCSI Strict Pri CoS", 0) + byte("BW % DCBX Group 0", 0);
    ASSERT_EQ(GetPometCNADataCenterBridgingParams(dev_, file("p.dat", pomet).c_str(), sec.data(), 1024, &p_), 0u);
    EXPECT_EQ(p_.SANPriorityCoS, 0u); // Strict Pri Mode 0 marks nothing
    EXPECT_EQ(p_.DCBXEnable, 1u);
    EXPECT_EQ(p_.PriorityGroupBw[3], 60u);
    EXPECT_EQ(p_.iSCSIPriorityCoS, 4u);
    EXPECT_EQ(p_.PriorityGroupBw[0], 25u);
    // p_ is not cleared before the second read, so the iSCSI value falling from 4 to 0 shows that
    // 9, which is no CoS number, is stored as 0 and not skipped.
    sec[9] = 1;
    sec[13] = 9;
    ASSERT_EQ(GetPometCNADataCenterBridgingParams(dev_, file("p.dat", pomet).c_str(), sec.data(), 1024, &p_), 0u);
    EXPECT_EQ(p_.SANPriorityCoS, 3u);
    EXPECT_EQ(p_.iSCSIPriorityCoS, 0u);
}

TEST_F(DcbEngineTest, WalkEndsAndRefusals)
{
    // Every byte is 1, so Willing reads 1 at whatever offset the template puts it. The section's
    // own signature word matches no family either, so the statuses below depend on the signature
    // in the template.
    std::vector<uint8_t> sec(DCBX_SECTION, 1);
    struct Case {
        const char *name;
        std::string tmpl;
        uint32_t size;
        uint32_t status;
        uint32_t willing; // 1 when the walk reached the Willing field
    };
    // A walk that ends at a bad range is no error by itself: after a good signature the status is
    // 0, before one it is 35. A missing signature still lets the walk reach Willing; a wrong one
    // ends it at once.
    const Case cases[] = {
        {"no signature", byte("Willing", 0), 1024, 35, 1},
        {"signature of the first family", kMpiHead + byte("Willing", 0), 1024, 35, 0},
        {"bad range after the signature", kDcbxHead + num("Bad", "0-FF", "0") + byte("Willing", 0), 1024, 0, 0},
        {"bad range before it", num("Bad", "0-FF", "0") + kDcbxHead + byte("Willing", 0), 1024, 35, 0},
        {"range [1-1]", num("Bad", "1-1", "0") + kDcbxHead + byte("Willing", 0), 1024, 35, 0},
        {"more than the section", kDcbxHead + pad(512) + pad(512) + byte("Willing", 0), 1024, 15, 0},
        {"region over its section", kDcbxHead + byte("Willing", 0), 2048, 15, 0},
        {"number without a value", kDcbxHead + num("Willing", "0-FFh", ""), 1024, 15, 0},
    };
    for (const Case &c : cases) {
        memset(&p_, 0, sizeof p_);
        std::string path = file("w.dat", c.tmpl);
        EXPECT_EQ(GetV9MDataCenterBridgingParamsFromCNA(dev_, path.c_str(), sec.data(), c.size, &p_), c.status)
            << c.name;
        EXPECT_EQ(p_.Willing, c.willing) << c.name;
    }
    EXPECT_EQ(GetV9MDataCenterBridgingParamsFromCNA(dev_, (dir_ + "/none.dat").c_str(), sec.data(), 1024, &p_), 1u);
    EXPECT_EQ(GetV9MDataCenterBridgingParamsFromCNA(nullptr, "x", sec.data(), 1024, &p_), 8u);
}

TEST_F(DcbEngineTest, ShippedTemplatesReadTheirSections)
{
    CoreDevice *v9m = port(K17_P2);
    std::vector<uint8_t> sec = region(v9m, 0x85, 0x400);
    ASSERT_EQ(GetV9MDataCenterBridgingParamsFromCNA(v9m, tmpl("v9mcfg1.dat").c_str(), sec.data(), 1024, &p_), 0u);
    EXPECT_EQ(p_.Willing, 0u);
    EXPECT_EQ(p_.DCBXEnable, 1u);
    EXPECT_EQ(p_.PortPauseType, 1u);
    EXPECT_EQ(p_.SANUnusedBwToLAN, 1u);
    EXPECT_EQ(p_.SANBandwidthPerc, 0x28u);
    CoreDevice *pomet = port(K21);
    sec = region(pomet, 0x76, 0x400);
    // Cleared because an engine sets just the fields it finds in its template; values from the V9M
    // read could otherwise remain and pass for Pomet ones.
    memset(&p_, 0, sizeof p_);
    ASSERT_EQ(GetPometCNADataCenterBridgingParams(pomet, tmpl("pometcfg1.dat").c_str(), sec.data(), 1024, &p_), 0u);
    EXPECT_EQ(p_.Willing, 1u);
    EXPECT_EQ(p_.SANPriorityCoS, 3u);
    EXPECT_EQ(p_.iSCSIPriorityCoS, 4u);
    EXPECT_EQ(p_.PriorityGroupBw[0], 0x0Au);
    EXPECT_EQ(p_.PriorityGroupBw[7], 0x05u);
    EXPECT_EQ(p_.LANUnusedBwToSAN, 1u);
}

class EPortBufferTest : public DcbEngineTest {
  protected:
    // 0xEE marks bytes that no engine has written. The buffer holds four 1 KiB sections, one per
    // E-port region.
    std::vector<uint8_t> buf_ = std::vector<uint8_t>(EPORT_BUFFER, 0xEE);

    // The region code picks the section that gets summed: 118 is the first, 133 the second, 167
    // the third and 168 the fourth, at offsets 0, 1024, 2048 and 3072.
    uint32_t pomet(const std::string &body, uint32_t region)
    {
        return UpdatePometEPortParametersBuffer(dev_, file("e.dat", body).c_str(), buf_.data(), 1024, region);
    }
};

TEST_F(EPortBufferTest, PometWritesFromTheRegionsSection)
{
    std::string four = section(1) + section(2) + section(3) + section(4);
    ASSERT_EQ(pomet(four, 167), 0u);
    for (uint32_t at : {0u, 1024u})
        EXPECT_EQ(std::vector<uint8_t>(buf_.begin() + at, buf_.begin() + at + 1024), std::vector<uint8_t>(1024, 0xEE));
    EXPECT_EQ(buf_[2048 + 12], 3);
    EXPECT_EQ(buf_[3072 + 12], 4);
    EXPECT_EQ(word_sum(buf_, 2048, 3072), 0u);
    EXPECT_NE(mpi_le32(&buf_[2052]), 0u);
    EXPECT_EQ(mpi_le32(&buf_[3076]), 0u); // as the file says: not summed
    // The adapter's vendor id for FFFF; a device id of 0 stays.
    EXPECT_EQ(buf_[2048 + 8], 0xC1);
    EXPECT_EQ(buf_[2048 + 9], 0xF5);
    EXPECT_EQ(buf_[2048 + 10], 0);

    std::vector<uint8_t> fresh(EPORT_BUFFER, 0xEE);
    buf_ = fresh;
    // Unlike the Pomet engine, the V9M one also writes the sections before the region's own, so
    // all four markers appear; the sum again goes to the region's section, here at 1024.
    ASSERT_EQ(UpdateV9MEPortParametersBuffer(dev_, file("e.dat", four).c_str(), buf_.data(), 1024, 133), 0u);
    for (uint32_t k = 0; k < 4; k++)
        EXPECT_EQ(buf_[1024 * k + 12], k + 1);
    EXPECT_EQ(word_sum(buf_, 1024, 2048), 0u);
}

// The shipped section templates serve as parameter files on any adapter:
// the vendor id FFFF takes the adapter's, the device id 0 stands.
TEST_F(EPortBufferTest, ShippedTemplatesLoadAsParameterFiles)
{
    std::vector<uint8_t> fresh = buf_;
    const std::string pomet_tmpl = slurp(tmpl("pometcfg1.dat")), v9m_tmpl = slurp(tmpl("v9mcfg1.dat"));
    ASSERT_EQ(pomet(pomet_tmpl + pomet_tmpl + pomet_tmpl + pomet_tmpl, 167), 0u);
    // The ids lie at 0x18 of the shipped section.
    EXPECT_EQ(buf_[2048 + 0x18], 0xC1);
    EXPECT_EQ(buf_[2048 + 0x19], 0xF5);
    EXPECT_EQ(buf_[2048 + 0x1A], 0);
    EXPECT_EQ(word_sum(buf_, 2048, 3072), 0u);
    buf_ = fresh;
    const std::string four = v9m_tmpl + v9m_tmpl + v9m_tmpl + v9m_tmpl;
    EXPECT_EQ(UpdateV9MEPortParametersBuffer(dev_, file("e.dat", four).c_str(), buf_.data(), 1024, 133), 0u);
}

TEST_F(EPortBufferTest, RefusalsAndMissingSections)
{
    std::vector<uint8_t> fresh = buf_;
    // Two sections for region 168: 35, the untouched section summed.
    EXPECT_EQ(pomet(section(1) + section(2), 168), 35u);
    EXPECT_EQ(word_sum(buf_, 3072, 4096), 0u);
    // Both sections of the file lie before region 168's, so neither is copied into the buffer.
    EXPECT_EQ(std::vector<uint8_t>(buf_.begin(), buf_.begin() + 2048), std::vector<uint8_t>(fresh.begin(), fresh.begin() + 2048));
    struct Case {
        const char *name;
        std::string body;
        uint32_t status;
    };
    // The wildcards differ: FFFF stands for the adapter's vendor id and 0 is accepted for the
    // device, while a device id of FFFF is compared as it is and refused. One section is enough
    // for region 118, the first.
    const Case cases[] = {
        {"own device id", section(1, "F5C1", "2401"), 0},
        {"other vendor id", section(1, "1234"), 11},
        {"device id FFFF", section(1, "FFFF", "FFFF"), 11},
        {"other device id", section(1, "FFFF", "2402"), 11},
        {"other signature", section(1, "FFFF", "0", "5555AAAA"), 35},
        {"five sections", section(1) + section(2) + section(3) + section(4) + section(5), 15},
    };
    for (const Case &c : cases) {
        buf_ = fresh;
        EXPECT_EQ(pomet(c.body, 118), c.status) << c.name;
    }
}
