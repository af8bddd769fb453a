// The library's RDP decoder: the fixture accept, the descriptor rules, and
// the display of a saved accept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "diag/diag.h"
#include "hooks.h"
#include "sfp_fixture.h"

namespace {

std::string printed(const std::function<void()> &fn)
{
    return capture_printed(fn);
}

void put(std::vector<uint8_t> &v, uint32_t w)
{
    for (int i = 3; i >= 0; i--)
        v.push_back((uint8_t)(w >> (8 * i)));
}

// An accept of one descriptor.
std::vector<uint8_t> accept_of(uint32_t tag, const std::vector<uint32_t> &words)
{
    std::vector<uint8_t> v;
    put(v, 8 + 4 * (uint32_t)words.size());
    put(v, tag);
    put(v, 4 * (uint32_t)words.size());
    for (uint32_t w : words)
        put(v, w);
    return v;
}

std::string parse(const std::vector<uint8_t> &v, uint32_t *cisco = nullptr)
{
    uint32_t ignored = 0;
    return printed([&] { EXPECT_EQ(ParseRDPDataBuffer(v.data(), (uint32_t)v.size(), cisco ? cisco : &ignored), 0u); });
}

bool has(const std::string &text, const std::string &line) { return text.find(line + "\n") != std::string::npos; }

TEST(Rdp, FixtureAccept)
{
    std::vector<uint8_t> v = fixture_bytes("rdp-accept.bin");
    uint32_t cisco = 0;
    std::string got = parse(v, &cisco);
    EXPECT_EQ(expected_text("rdp-library.txt", got), got);
    EXPECT_EQ(cisco, 1u);
    EXPECT_EQ(ParseRDPDataBuffer(nullptr, 10, &cisco), 0xFFFFFFFFu);
}

TEST(Rdp, ShortListPrintsOnlyItsLength)
{
    std::vector<uint8_t> v;
    put(v, 4);
    put(v, 0x00010001);
    EXPECT_EQ(parse(v), "Diagnostics Parameters Descriptor List Length: 4 Bytes\n");
}

TEST(Rdp, SfpFlags)
{
    struct Case {
        uint16_t flags;
        std::vector<std::string> lines, absent;
    } cases[] = {
        {0x0003, {"\tPort Tx Type: Long Wave Laser LL 1550 nm"}, {}},
        {0x0002, {"\tPort Tx Type: Long Wave Laser LC 1310 nm"}, {}},
        {0x0006, {"\tPort Tx Type: Long Wave Laser LC 1310 nm"}, {}},
        {0x0001, {"\tPort Tx Type: Short Wave Laser"}, {}},
        {0x0000, {"\tFEC Active: Off"}, {"\tPort Tx Type"}},
        {0x8010, {"\tOptical Port: On", "\tFEC Active Port: On"}, {}},
    };
    for (const Case &c : cases) {
        std::string got = parse(accept_of(0x00010000, {0, 0, c.flags}));
        for (const std::string &l : c.lines)
            EXPECT_TRUE(has(got, l)) << std::hex << c.flags << "\n" << got;
        for (const std::string &l : c.absent)
            EXPECT_EQ(got.find(l), std::string::npos) << std::hex << c.flags;
    }
    auto count = [](const std::string &s, const std::string &l) {
        size_t n = 0;
        for (size_t p = s.find(l); p != std::string::npos; p = s.find(l, p + 1))
            n++;
        return n;
    };
    EXPECT_EQ(count(parse(accept_of(0x00010000, {0, 0, 0x0050})), "\tConnector Type: SFP+\n"), 2u);
    EXPECT_EQ(count(parse(accept_of(0x00010000, {0, 0, 0x00D0})), "\tConnector Type: SFP+\n"), 1u);
}

TEST(Rdp, SpeedsAndElements)
{
    std::string got = parse(accept_of(0x00010001, {0x03800004}));
    EXPECT_TRUE(has(got, "Port Speed Capabilities: 128 64 32 Gbps")) << got;
    EXPECT_TRUE(has(got, "Port Operating Speed: 0 Gbps"));
    EXPECT_EQ(DecodePortOperatingSpeed(0x0380), 128u);
    char text[128];
    DecodePortSpeedCapabilities(0x0380, text, sizeof text);
    EXPECT_STREQ(text, "128 64 32 Gbps");
    char small[64] = "unchanged";
    DecodePortSpeedCapabilities(0x0380, small, sizeof small);
    EXPECT_STREQ(small, "unchanged");

    got = parse(accept_of(0x00010007, {0x5A00F600, 0x5500FB00, 0x10000000}));
    for (const char *l : {"Temperature High Alarm: 90.00", "Temperature Low Alarm: -10.00",
                          "Temperature High Warning: 85.00", "Temperature Low Warning: -5.00",
                          "Temperature High Alarm: 0x5a00"})
        EXPECT_TRUE(has(got, l)) << l << "\n" << got;
    got = parse(accept_of(0x00010007, {0x5A00F600, 0x5500FB00, 0x10000008}));
    EXPECT_TRUE(has(got, "High Alarm: 90.00")) << got;
    EXPECT_TRUE(has(got, "Optical Element Function Flag [0x10000008] High Warning: 0x5500"));
    got = parse(accept_of(0x00010007, {0x00640032, 0x0050003C, 0x50000000}));
    EXPECT_TRUE(has(got, "Rx Power High Warning: 0.0080")) << got;

    got = parse(accept_of(0x00010003, {0, 0, 0x20000010, 0x9b1c2d3e}));
    EXPECT_TRUE(has(got, "Port WWN: 20:00:00:10:9b:1c:2d:3e"));
    EXPECT_EQ(got.find("Node WWN"), std::string::npos);
}

TEST(Rdp, ReadsNoByteBeyondTheLength)
{
    // A descriptor claiming far more words than the accept holds.
    std::vector<uint8_t> v;
    put(v, 0x1000);
    put(v, 0x00010008);
    put(v, 0xFFFFFFF0);
    for (char c : std::string("VENDOR"))
        v.push_back((uint8_t)c);
    std::vector<uint8_t> exact(v.begin(), v.end());
    std::string got = parse(exact);
    EXPECT_TRUE(has(got, "Vendor Name: VEND")) << got;
}

class RdpFile : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        char t[] = "/tmp/rdp-test-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override { (void)system(("rm -rf " + dir).c_str()); }
    std::string write(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
};

TEST_F(RdpFile, SavedAcceptIsReadWhole)
{
    // 1,000 bytes whose last descriptor starts at byte 980.
    std::vector<uint8_t> v;
    put(v, 996);
    v.resize(980, 0);
    put(v, 0x00010005);
    put(v, 8);
    put(v, 7);
    put(v, 9);
    v.resize(1000, 0);
    std::string path = write("accept.bin", v);
    std::string got = printed([&] { EXPECT_EQ(DisplayRDPInfoFromFile(path.c_str()), 0u); });
    EXPECT_TRUE(has(got, "UnCorreatable Blocks: 9")) << got;
}

TEST_F(RdpFile, Refusals)
{
    EXPECT_EQ(DisplayRDPInfoFromFile(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(DisplayRDPInfoFromFile((dir + "/missing").c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(DisplayRDPInfoFromFile(write("short", {0, 0, 0}).c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(DisplayRDPInfoFromFile(write("big", std::vector<uint8_t>(64 * 1024 + 1, 0)).c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(DisplayRDPInfoFromFile(write("limit", std::vector<uint8_t>(64 * 1024, 0)).c_str()), 0u);
    std::string link = dir + "/link";
    ASSERT_EQ(symlink((dir + "/limit").c_str(), link.c_str()), 0);
    EXPECT_EQ(DisplayRDPInfoFromFile(link.c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(DisplayRDPInfoFromFile("relative/accept.bin"), 0xFFFFFFFFu);
}

} // namespace
