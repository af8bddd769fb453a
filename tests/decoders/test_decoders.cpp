// The daemon's build of the decoders: the fixture SFP block and RDP accept
// decoded into the caller's buffer, compared with their expected texts; the
// buffer bound; two threads decoding at once.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "KrbnFcDecoders.h"
#include "sfp_fixture.h"

namespace {

using namespace krbn_prvdr;

// The provider's order: media summary and DMI table, then the field dump.
std::string decode_sfp(const std::vector<uint8_t> &block, size_t size = 65536)
{
    DmiValues v;
    CalculateDMIData(&v, block.data(), 512, nullptr);
    std::vector<char> text(size, '\0');
    PrintMediaInformation(block.data(), 512, 1, text.data(), text.size());
    char line[256];
    snprintf(line, sizeof line, "\n%14s%10.2f%13.2f%12.2f%12.4f%12.4f\n", "Value ", getValueAt(&v, 0, 1),
             getValueAt(&v, 0, 2), getValueAt(&v, 0, 3), getValueAt(&v, 0, 4), getValueAt(&v, 0, 5));
    strncat(text.data(), line, text.size() - strlen(text.data()) - 1);
    PrintSFP(block.data(), 512, text.data(), text.size());
    return text.data();
}

TEST(DaemonDecoders, SfpBlock)
{
    std::vector<uint8_t> block = fixture_bytes("sfp-block.bin");
    ASSERT_EQ(block.size(), 512u);
    std::string got = decode_sfp(block);
    EXPECT_EQ(expected_text("sfp-daemon.txt", got), got);
    // The daemon's own table rows and formats.
    EXPECT_NE(got.find("                     Options:  -Linear Receiver Output Implemented: 0x0\n"), std::string::npos);
    EXPECT_NE(got.find("                      BR, max: 0x00  \n"), std::string::npos);
    EXPECT_NE(got.find("             SFP Firmware Rev: 0x0102\n"), std::string::npos);
    EXPECT_NE(got.find("       Vendor Specific Fw Rev: 0x00  \n"), std::string::npos);
    EXPECT_EQ(got.find("MCU Firmware Version"), std::string::npos);
    EXPECT_EQ(got.find("LSN Control"), std::string::npos);
    EXPECT_NE(got.find("\n--------------------------------------------------------------------------------\n"
                       "Media Information\n"),
              std::string::npos);
    EXPECT_NE(got.find("                   Media Type: 1600-M6-SN-S\n"), std::string::npos);
    EXPECT_EQ(GetSFPTableBitValue(block.data(), 512, "Diag Monitoring Type:", 0x40), 1u);
}

TEST(DaemonDecoders, DaemonTables)
{
    std::vector<uint8_t> block = fixture_bytes("sfp-block.bin");
    block[3] = 0x80;
    block[7] = 0x02;
    std::string got = decode_sfp(block);
    EXPECT_NE(got.find("               Ethernet Speed: 10 GBits/Sec\n"), std::string::npos) << got;
    EXPECT_NE(got.find("               FC Link Length: Longwave Laser (LS)\n"), std::string::npos);
}

TEST(DaemonDecoders, RdpAccept)
{
    std::vector<uint8_t> accept = fixture_bytes("rdp-accept.bin");
    std::vector<char> text(8192, '\0');
    EXPECT_EQ(KRBN_FC_PRVDR_ParseRDPData(accept.data(), (uint32_t)accept.size(), text.data(), text.size()), 0u);
    std::string got = text.data();
    EXPECT_EQ(expected_text("rdp-daemon.txt", got), got);
    EXPECT_EQ(got.rfind("Diagnostics Parameters Descriptor List Length: 228 Bytes\n\n", 0), 0u);
    EXPECT_NE(got.find("\nDescriptor Len: 4 Bytes\n"), std::string::npos);
    EXPECT_NE(got.find("\nConnector Type: SFP+\n"), std::string::npos);
    EXPECT_EQ(got.find('\t'), std::string::npos);
    EXPECT_EQ(KRBN_FC_PRVDR_ParseRDPData(nullptr, 4, text.data(), text.size()), 0xFFFFFFFFu);
}

TEST(DaemonDecoders, TextIsCutToTheBuffer)
{
    std::vector<uint8_t> accept = fixture_bytes("rdp-accept.bin");
    std::vector<char> big(8192, '\0');
    KRBN_FC_PRVDR_ParseRDPData(accept.data(), (uint32_t)accept.size(), big.data(), big.size());
    char small[100];
    memset(small, 'x', sizeof small);
    small[0] = '\0';
    KRBN_FC_PRVDR_ParseRDPData(accept.data(), (uint32_t)accept.size(), small, sizeof small);
    EXPECT_EQ(strlen(small), sizeof small - 1);
    EXPECT_EQ(std::string(small), std::string(big.data()).substr(0, sizeof small - 1));
    // Text already there is kept and appended to.
    char appended[64] = "head:";
    PrintSFP(fixture_bytes("sfp-block.bin").data(), 512, appended, sizeof appended);
    EXPECT_EQ(std::string(appended, 5), "head:");
    EXPECT_EQ(strlen(appended), sizeof appended - 1);
}

float g_seen_word = 0;
float provider_slope(uint16_t word)
{
    g_seen_word = (float)word;
    return 2.0f;
}

TEST(DaemonDecoders, SlopeBuilderHandedIn)
{
    std::vector<uint8_t> block = fixture_bytes("sfp-block.bin");
    block[256 + 84] = 0x01; // temperature slope bytes 01 80
    block[256 + 85] = 0x80;
    DmiValues v;
    CalculateDMIData(&v, block.data(), 512, provider_slope);
    EXPECT_FLOAT_EQ(v.slope[0], 2.0f);
    // The block's first byte in the low half.
    CalculateDMIData(&v, block.data(), 512, [](uint16_t w) { return (float)w; });
    EXPECT_FLOAT_EQ(v.slope[0], (float)0x8001);
    CalculateDMIData(&v, block.data(), 512, nullptr);
    EXPECT_FLOAT_EQ(v.slope[0], 1.5f);
    EXPECT_STREQ(getDMIStatusAt(&v, 1, 1, "x"), "Normal");
    EXPECT_STREQ(getDMIStatusAt(&v, 1, 0, "x"), "x");
}

TEST(DaemonDecoders, TwoThreadsEachGetTheirOwnText)
{
    std::vector<uint8_t> a = fixture_bytes("sfp-block.bin");
    std::vector<uint8_t> b = a;
    memcpy(b.data() + 20, "OTHER VENDOR    ", 16);
    b[256 + 96] = 0xFF; // a negative temperature
    b[256 + 97] = 0x80;
    const std::string want_a = decode_sfp(a), want_b = decode_sfp(b);
    ASSERT_NE(want_a, want_b);
    bool ok_a = true, ok_b = true;
    std::thread ta([&] {
        for (int i = 0; i < 50; i++)
            ok_a = ok_a && decode_sfp(a) == want_a;
    });
    std::thread tb([&] {
        for (int i = 0; i < 50; i++)
            ok_b = ok_b && decode_sfp(b) == want_b;
    });
    ta.join();
    tb.join();
    EXPECT_TRUE(ok_a);
    EXPECT_TRUE(ok_b);
    EXPECT_NE(want_b.find("        Value      -0.50"), std::string::npos);
}

} // namespace
