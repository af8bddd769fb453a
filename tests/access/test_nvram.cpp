// NVRAM and VPD against the simulated driver: the source per chip group
// and function, the checksum word, the busy retry, NVRAM parameters by
// variable id, the VPD walks and the version keyword rewrite.
#include <chrono>

#include "flash_fixture.h"

using nlohmann::json;

namespace {

class NvramTest : public SimFixture {};

uint32_t word_at(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

uint32_t word_sum(const uint8_t *p, uint32_t size)
{
    uint32_t s = 0;
    for (uint32_t i = 0; i + 4 <= size; i += 4)
        s += word_at(p + i);
    return s;
}

TEST_F(NvramTest, ReadComesFromTheRegionOrTheDriverOfEachChip)
{
    struct Case {
        int instance;
        uint8_t id; // byte 4 of the image
        const char *callback; // the callback that carries it
    };
    const Case cases[] = {
        {A_F0, 0x01, "fc 21 1"}, {A_F1, 0x02, "fc 21 2"}, {K2_F0, 0x03, "fc 23 3"},
        {T_F0, 0x21, "fc 21 6"}, // ActiveVpdNvram 1: the primary copy
        {K1_F0, 0x11, "fc 23 11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instance);
        uint32_t h = open(c.instance);
        uint8_t buf[1024] = {};
        clear_trace();
        ASSERT_EQ(SDGetNVRam(h, 0, 0, buf, sizeof buf), 0u);
        EXPECT_EQ(memcmp(buf, "ISP ", 4), 0);
        EXPECT_EQ(buf[4], c.id);
        EXPECT_EQ(word_sum(buf, 512), 0u);
        EXPECT_EQ(buf[512], 0); // a request above 512 bytes is cut to 512
        std::vector<std::string> lines = trace_lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.callback), lines.end());
    }
    uint8_t buf[16];
    uint32_t h = open(A_F0);
    EXPECT_EQ(SDGetNVRam(h, 0, 0, nullptr, 16), 0x20000064u);
    EXPECT_EQ(SDGetNVRam(h, 0, 0, buf, 0), 0x20000064u);
    EXPECT_EQ(SDGetNVRam(77, 0, 0, buf, 16), 0x2000006Du);
}

TEST_F(NvramTest, TwoImageSetChipReadsTheActiveCopyAndWritesTheOther)
{
    desc_["adapters"][3]["active_regions"] = {2, 1, 2, 1, 1, 1};
    write_desc();
    uint32_t h = open(T_F0);
    uint8_t buf[512];
    ASSERT_EQ(SDGetNVRam(h, 0, 0, buf, sizeof buf), 0u);
    EXPECT_EQ(buf[4], 0x69); // region 269
    // The write goes to the other copy (region 21) and resets it.
    buf[5] = 0x44;
    ASSERT_EQ(SDUpdateNVRam(h, 0, 0, buf, sizeof buf), 0u);
    XovPdb *p = pdb(T_F0);
    uint8_t back[512];
    ASSERT_EQ(xovfcapi_read_flash(p, back, sizeof back, 0x300000), 0u);
    EXPECT_EQ(memcmp(back, buf, sizeof back), 0);
    EXPECT_EQ(word_sum(back, 512), 0u);
    ASSERT_EQ(xovfcapi_read_flash(p, back, sizeof back, 0x300200), 0u);
    EXPECT_EQ(back[4], 0x69); // the copy in force is left alone
    EXPECT_EQ(back[5], 0x02);
    EXPECT_EQ(activations(6), std::vector<int>{1});

    desc_["adapters"][3]["active_regions"] = {2, 1, 0, 1, 1, 1};
    add_fault({{"id", 67}, {"host", 7}, {"status", 9}});
    h = open(T_F0);
    EXPECT_EQ(SDUpdateNVRam(h, 0, 0, buf, sizeof buf), 0x20000104u);
    // A failed active-region query is translated.
    uint32_t h1 = open(T_F1);
    EXPECT_EQ(SDGetNVRam(h1, 0, 0, buf, sizeof buf), 0x2000006Du);
    uint32_t vsize = sizeof buf;
    EXPECT_EQ(SDGetVpd(h1, 0, buf, &vsize), 0x2000006Du);
}

TEST_F(NvramTest, UpdateSetsTheChecksumWordWritesAndResets)
{
    uint32_t h = open(A_F1);
    uint8_t image[512] = {'I', 'S', 'P', ' ', 7, 0, 0, 0, 0xAA, 0xBB};
    image[511] = 0x99; // replaced by the checksum
    clear_trace();
    ASSERT_EQ(SDUpdateNVRam(h, 0, 0, image, sizeof image), 0u);
    EXPECT_EQ(word_sum(image, 512), 0u); // changed in place
    EXPECT_EQ(count(22, 2), 1);
    EXPECT_EQ(activations(2), std::vector<int>{1}); // region 23: this port only
    uint8_t back[512];
    ASSERT_EQ(SDGetNVRam(h, 0, 0, back, sizeof back), 0u);
    EXPECT_EQ(memcmp(back, image, 512), 0);

    // The caller resets: nothing is activated.
    unlink((dir_ + "/sim.state").c_str());
    ASSERT_EQ(SDUpdateNVRam(h, 1, 0, image, sizeof image), 0u);
    EXPECT_TRUE(activations(2).empty());

    // Sizes that do not fit the region, or leave no checksum word.
    uint8_t big[600] = {};
    EXPECT_EQ(SDUpdateNVRam(h, 0, 0, big, 511), 0x20000072u);
    EXPECT_EQ(SDUpdateNVRam(h, 0, 0, big, 600), 0x20000072u);
    EXPECT_EQ(SDUpdateNVRam(h, 0, 0, big, 3), 0x20000064u);
    EXPECT_EQ(SDUpdateNVRam(h, 0, 0, nullptr, 512), 0x20000064u);
    EXPECT_EQ(SDUpdateNVRam(open(A_VPORT), 0, 0, image, 512), 0x20000066u);

    // The driver path: the request is cut to 512 bytes and no reset follows.
    uint32_t hk = open(K2_F0);
    uint8_t kimg[1024] = {'K'};
    clear_trace();
    ASSERT_EQ(SDUpdateNVRam(hk, 0, 0, kimg, sizeof kimg), 0u);
    EXPECT_EQ(count(24, 3), 1);
    EXPECT_TRUE(activations(3).empty());
    std::string stored = state()["ports"]["3"]["nvram"];
    EXPECT_EQ(stored.size(), 1024u);
    EXPECT_EQ(stored.substr(0, 2), "4b");
}

TEST_F(NvramTest, BusyDriverIsAskedElevenTimes)
{
    setenv("FCM_SLEEP_SCALE", "0.0005", 1); // 20 s become 10 ms
    add_fault({{"id", 23}, {"host", 3}, {"status", 2}, {"count", 3}});
    uint32_t h = open(K2_F0);
    uint8_t buf[512];
    clear_trace();
    ASSERT_EQ(SDGetNVRam(h, 0, 0, buf, sizeof buf), 0u);
    EXPECT_EQ(count(23, 3), 4);

    add_fault({{"id", 23}, {"host", 3}, {"status", 2}});
    h = open(K2_F0);
    clear_trace();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(SDGetNVRam(h, 0, 0, buf, sizeof buf), 0x20000067u);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(count(23, 3), 11);
    EXPECT_GE(ms.count(), 100); // ten sleeps, none after the last attempt

    // Another failure ends the loop at once.
    add_fault({{"id", 25}, {"host", 3}, {"status", 6}});
    h = open(K2_F0);
    clear_trace();
    uint32_t size = sizeof buf;
    EXPECT_EQ(SDGetVpd(h, 0, buf, &size), 0x20000064u);
    EXPECT_EQ(count(25, 3), 1);
}

TEST_F(NvramTest, VariablesByIdReadAndWriteTheirBits)
{
    uint32_t h = open(K2_F0);
    uint8_t img[512] = {};
    img[0x1FC] = 0x78, img[0x1FD] = 0x56, img[0x1FE] = 0x34, img[0x1FF] = 0x12;
    img[0x034] = 0x30; // bits 4 and 5
    img[0x02C] = 0x40; // bit 6
    img[0x031] = 0x10; // bit 12 of the word at 0x030
    img[0x1FA] = 0x34, img[0x1FB] = 0x12;
    struct Case {
        uint32_t id, value;
    };
    const Case reads[] = {{129, 0x12345678}, {55, 3}, {54, 0}, {130, 1}, {9, 1}, {48, 1},
                          {2, 0},            {188, 0}, {0, 0}, {126, 0x1234}, {128, 0x1234}};
    for (const Case &c : reads)
        EXPECT_EQ(SDGetVariableValue(h, img, c.id), c.value) << c.id;

    uint8_t before[512];
    memcpy(before, img, sizeof img);
    EXPECT_EQ(SDSetVariableValue(h, img, 55, 3), 0u); // same value: nothing changes
    EXPECT_EQ(SDSetVariableValue(h, img, 2, 9), 0u);  // absent variable
    EXPECT_EQ(memcmp(before, img, sizeof img), 0);
    EXPECT_EQ(SDSetVariableValue(h, img, 188, 1), 0x20000064u);
    EXPECT_EQ(SDSetVariableValue(99, img, 55, 1), 0x2000006Du);
    EXPECT_EQ(SDGetVariableValue(99, img, 55), 0x2000006Du);

    ASSERT_EQ(SDSetVariableValue(h, img, 0, 0x00010200), 0u);
    EXPECT_EQ(memcmp(img, "\x00\x02\x01\x00", 4), 0);
    ASSERT_EQ(SDSetVariableValue(h, img, 55, 1), 0u); // two bits, others kept
    EXPECT_EQ(img[0x034], 0x10);
    ASSERT_EQ(SDSetVariableValue(h, img, 57, 0xF), 0u); // width 3: cut to 7
    EXPECT_EQ(SDGetVariableValue(h, img, 57), 7u);
    EXPECT_EQ(img[0x035], 0xE0);
    ASSERT_EQ(SDSetVariableValue(h, img, 141, 0xAB), 0u); // unaligned byte word
    EXPECT_EQ(img[0x0B5], 0xAB);
}

TEST_F(NvramTest, VpdIsReadFromItsRegionOrTheDriver)
{
    struct Case {
        int instance;
        uint32_t expect_size; // bytes the entry point copies
        const char *id;
    };
    const Case cases[] = {{A_F0, 512, "ZF3202 32G FC HBA"},
                          {K2_F0, 512, "ZE0802 8G FC HBA"},
                          {T_F0, 512, "ZT6404 primary"},
                          {C2_F0, 1024, "ZK0901 CNA"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instance);
        uint32_t h = open(c.instance);
        std::vector<uint8_t> buf(2048, 0xEE);
        uint32_t size = (uint32_t)buf.size();
        ASSERT_EQ(SDGetVpd(h, 0, buf.data(), &size), 0u);
        EXPECT_EQ(size, 2048u);
        EXPECT_EQ(buf[c.expect_size - 1], 0);
        EXPECT_EQ(buf[c.expect_size], 0xEE);
        char text[64];
        ASSERT_EQ(xovfcapi_get_field_from_vpd(buf.data(), "\x82", 1, text, sizeof text), 0u);
        EXPECT_STREQ(text, c.id);
    }
    // Another function of the same adapter reads its own region.
    uint32_t h = open(A_F1);
    uint8_t vpd[512];
    uint32_t size = sizeof vpd;
    ASSERT_EQ(SDGetVpd(h, 0, vpd, &size), 0u);
    EXPECT_EQ(vpd[0], 0xFF); // region 22 holds nothing
    EXPECT_EQ(SDGetVpd(h, 0, nullptr, &size), 0x20000064u);
    EXPECT_EQ(SDGetVpd(h, 0, vpd, nullptr), 0x20000064u);
    EXPECT_EQ(SDGetVpd(88, 0, vpd, &size), 0x2000006Du);
    // A flash-backed chip without its VPD region.
    desc_["adapters"][0]["flash"]["flt"]["regions"][4]["code"] = 122;
    write_desc();
    unload();
    EXPECT_EQ(SDGetVpd(open(A_F1), 0, vpd, &size), 0x20000064u);
}

TEST_F(NvramTest, VpdFieldLookup)
{
    uint32_t h = open(K2_F0);
    uint8_t vpd[512];
    uint32_t size = sizeof vpd;
    ASSERT_EQ(SDGetVpd(h, 0, vpd, &size), 0u);
    char text[32];
    ASSERT_EQ(xovfcapi_get_field_from_vpd(vpd, "PN", 2, text, sizeof text), 0u);
    EXPECT_STREQ(text, "ZE0802-01");
    ASSERT_EQ(xovfcapi_get_field_from_vpd(vpd, "EC", 2, text, sizeof text), 0u);
    EXPECT_STREQ(text, "B");
    // Cut to the destination, always terminated.
    char small[5];
    ASSERT_EQ(xovfcapi_get_field_from_vpd(vpd, "PN", 2, small, sizeof small), 0u);
    EXPECT_STREQ(small, "ZE08");
    EXPECT_EQ(xovfcapi_get_field_from_vpd(vpd, "SN", 2, text, sizeof text), 1u); // absent: end tag
    EXPECT_EQ(xovfcapi_get_field_from_vpd(vpd, "PN", 0, text, sizeof text), 1u);
    EXPECT_STREQ(text, "");

    // An identifier of spaces gives none; a list without an end tag stops
    // at 512 bytes.
    uint8_t spaces[512] = {0x82, 3, 0, ' ', ' ', ' ', 0x78};
    EXPECT_EQ(xovfcapi_get_field_from_vpd(spaces, "\x82", 1, text, sizeof text), 1u);
    uint8_t endless[512];
    memset(endless, 0, sizeof endless);
    for (size_t i = 0; i + 3 <= sizeof endless; i += 3)
        endless[i] = 'Z', endless[i + 1] = 'Z', endless[i + 2] = 0;
    EXPECT_EQ(xovfcapi_get_field_from_vpd(endless, "PN", 2, text, sizeof text), 1u);
    uint8_t long_id[512] = {0x82, 0xFF, 0x01}; // claims 511 bytes
    memset(long_id + 3, 'A', sizeof long_id - 3);
    ASSERT_EQ(xovfcapi_get_field_from_vpd(long_id, "\x82", 1, text, sizeof text), 0u);
    EXPECT_EQ(strlen(text), sizeof text - 1);
}

TEST_F(NvramTest, UpdateVpdVersionsRewritesTheKeywordsAndChecksum)
{
    XovPdb *p = pdb(A_F0);
    // The image just written: the boot code region as the flash holds it.
    std::vector<uint8_t> image(0x1000);
    ASSERT_EQ(xovfcapi_read_flash(p, image.data(), image.size(), 0), 0u);
    ASSERT_EQ(xovfcapi_update_vpd_versions(p, image.data(), (uint32_t)image.size(), 7), 0u);

    uint8_t vpd[512];
    ASSERT_EQ(xovfcapi_read_flash(p, vpd, sizeof vpd, 0x3F2000), 0u);
    char text[32];
    ASSERT_EQ(xovfcapi_get_field_from_vpd(vpd, "V4", 2, text, sizeof text), 0u);
    EXPECT_STREQ(text, " 3.07");
    ASSERT_EQ(xovfcapi_get_field_from_vpd(vpd, "V5", 2, text, sizeof text), 0u);
    EXPECT_STREQ(text, " 4.16");
    ASSERT_EQ(xovfcapi_get_field_from_vpd(vpd, "V1", 2, text, sizeof text), 0u);
    EXPECT_STREQ(text, "100.0"); // cut to the keyword's five bytes
    ASSERT_EQ(xovfcapi_get_field_from_vpd(vpd, "V3", 2, text, sizeof text), 0u);
    EXPECT_STREQ(text, " 0.00.00"); // no firmware in this image
    ASSERT_EQ(xovfcapi_get_field_from_vpd(vpd, "V9", 2, text, sizeof text), 0u);
    EXPECT_STREQ(text, "keep");
    // The RV byte makes the bytes up to it sum to 0.
    size_t rv = 0;
    for (size_t i = 0; i + 1 < sizeof vpd; i++)
        if (vpd[i] == 'R' && vpd[i + 1] == 'V') {
            rv = i + 3;
            break;
        }
    ASSERT_NE(rv, 0u);
    uint8_t sum = 0;
    for (size_t i = 0; i <= rv; i++)
        sum = (uint8_t)(sum + vpd[i]);
    EXPECT_EQ(sum, 0);
    // The other function's VPD received the same bytes.
    uint8_t other[512];
    ASSERT_EQ(xovfcapi_read_flash(p, other, sizeof other, 0x3F2200), 0u);
    EXPECT_EQ(memcmp(vpd, other, sizeof vpd), 0);

    // A firmware image fills V3.
    std::vector<uint8_t> fw(0x1000);
    ASSERT_EQ(xovfcapi_read_flash(p, fw.data(), fw.size(), 0x100000), 0u);
    ASSERT_EQ(xovfcapi_update_vpd_versions(p, fw.data(), (uint32_t)fw.size(), 1), 0u);
    ASSERT_EQ(xovfcapi_read_flash(p, vpd, sizeof vpd, 0x3F2000), 0u);
    ASSERT_EQ(xovfcapi_get_field_from_vpd(vpd, "V3", 2, text, sizeof text), 0u);
    EXPECT_STREQ(text, " 9.08.02");
    ASSERT_EQ(xovfcapi_get_field_from_vpd(vpd, "V4", 2, text, sizeof text), 0u);
    EXPECT_STREQ(text, " 3.07");

    EXPECT_EQ(xovfcapi_update_vpd_versions(pdb(C2_F0), fw.data(), (uint32_t)fw.size(), 1), 1u);
}

TEST_F(NvramTest, UpdateVpdVersionsThroughTheDriver)
{
    XovPdb *p = pdb(K2_F0);
    std::vector<uint8_t> image(0x1000);
    ASSERT_EQ(xovfcapi_read_flash(pdb(A_F0), image.data(), image.size(), 0), 0u);
    // The k2xx VPD has no version keywords: written back unchanged, to
    // both functions.
    clear_trace();
    ASSERT_EQ(xovfcapi_update_vpd_versions(p, image.data(), (uint32_t)image.size(), 7), 0u);
    EXPECT_EQ(count(25, 3), 1);
    EXPECT_EQ(count(26, 3), 1);
    EXPECT_EQ(count(26, 4), 1);
    json s = state();
    EXPECT_EQ(s["ports"]["3"]["vpd"], s["ports"]["4"]["vpd"]);
    EXPECT_EQ(s["ports"]["3"]["vpd"].get<std::string>().size(), 1024u);
}

} // namespace
