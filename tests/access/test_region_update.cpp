// Flash region updates against tests/fixtures/access-update-flash.json: the
// preserving boot code write, the k2xx double image, the refusals, the
// token check of online updates, the NVRAM and VPD copies of the 64G chips,
// the resets and version refreshes, and the FRU version records.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "access_sim.h"

namespace {

using accesstest::json;

enum : uint32_t { A_F0, A_VPORT, A_F1, T_F0, T_F1, K2, C2, FRU, C1 };

// One PCI expansion-ROM image of a boot code chain.
struct Rom {
    uint8_t type;
    uint16_t revision;
    uint8_t blocks;
    bool last;
    int svid = -1;       // subsystem vendor id after "SVID" at 28, or none
    int marker = -1;     // position of the settings marker, or none
    uint8_t fill = 0;    // the 512 settings bytes after the marker's second byte
};

std::vector<uint8_t> rom_chain(const std::vector<Rom> &images)
{
    std::vector<uint8_t> out;
    for (const Rom &r : images) {
        std::vector<uint8_t> img(512u * r.blocks, 0);
        img[0] = 0x55;
        img[1] = 0xAA;
        img[2] = r.blocks;
        img[0x18] = 0x40;
        if (r.svid >= 0) {
            memcpy(&img[28], "SVID", 4);
            img[32] = (uint8_t)r.svid;
            img[33] = (uint8_t)(r.svid >> 8);
        }
        uint8_t *p = &img[0x40];
        memcpy(p, "PCIR", 4);
        p[0x10] = r.blocks;
        p[0x12] = (uint8_t)r.revision;
        p[0x13] = (uint8_t)(r.revision >> 8);
        p[0x14] = r.type;
        p[0x15] = r.last ? 0x80 : 0;
        if (r.marker >= 0) {
            memcpy(&img[r.marker], "MEKZP ", 6);
            memset(&img[r.marker + 2 + 4], r.fill, 512 - 4); // the marker's tail starts the block
        }
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < img.size(); i++)
            sum = (uint8_t)(sum + img[i]);
        img.back() = (uint8_t)(0u - sum);
        out.insert(out.end(), img.begin(), img.end());
    }
    return out;
}

std::string hex(const std::vector<uint8_t> &bytes)
{
    std::string s;
    char b[3];
    for (uint8_t v : bytes) {
        snprintf(b, sizeof b, "%02x", v);
        s += b;
    }
    return s;
}

uint8_t byte_sum(const uint8_t *p, size_t n)
{
    uint8_t s = 0;
    for (size_t i = 0; i < n; i++)
        s = (uint8_t)(s + p[i]);
    return s;
}

class RegionUpdateTest : public accesstest::AccessSim {
protected:
    json desc_;

    void SetUp() override
    {
        start("access-update-flash.json");
        desc_ = fixture("access-update-flash.json");
    }

    void TearDown() override
    {
        ofu_enabled = 0;
        AccessSim::TearDown();
    }

    void reload()
    {
        unload();
        use(desc_);
    }

    // The current content of region 7 of an adapter.
    void put_bootcode(int adapter, const std::vector<uint8_t> &image)
    {
        desc_["adapters"][adapter]["flash"]["blobs"].push_back({{"region", 7}, {"hex", hex(image)}});
        reload();
    }

    std::vector<uint8_t> flash(uint32_t handle, uint64_t start, uint64_t len)
    {
        std::vector<uint8_t> buf(len);
        EXPECT_EQ(xovfcapi_read_flash(xovfcapi_get_pdb_from_user_handle(handle), buf.data(), len, start), 0u);
        return buf;
    }

    std::string vpd_field(uint32_t handle, const char *key)
    {
        uint8_t vpd[512] = {};
        uint32_t size = sizeof vpd;
        EXPECT_EQ(SDGetVpd(handle, 0, vpd, &size), 0u);
        char text[32] = {};
        xovfcapi_get_field_from_vpd(vpd, key, 2, text, sizeof text);
        return text;
    }
};

TEST_F(RegionUpdateTest, RefusalsComeBeforeAnyWrite)
{
    uint32_t h = open(A_F0);
    std::vector<uint8_t> buf(0x1001, 0x5A);
    struct Case {
        uint32_t handle;
        uint32_t region;
        uint32_t size;
        uint32_t want;
    };
    const Case cases[] = {
        {h, 41, 16, 0x20000075u},           // not in the layout
        {h, 8, 16, 0x20000064u},            // in the layout, not a region this call writes
        {h, 19, 0x1001, 0x20000084u},       // one byte more than the region
        {h, 0, 16, 0x20000109u},            // region 0
        {open(A_VPORT), 7, 16, 0x20000066u},
        {open(C2), 7, 16, 0x20000066u},
        {99, 7, 16, 0x2000006Du},
    };
    size_t before = count_calls("fc 22 ");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.region);
        EXPECT_EQ(SDUpdateOptionRomEx(c.handle, 0, buf.data(), c.size, c.region), c.want);
    }
    EXPECT_EQ(SDUpdateOptionRomEx(h, 0, nullptr, 16, 19), 0x20000064u);
    EXPECT_EQ(count_calls("fc 22 "), before);
    // The plain class writes what it is given.
    ASSERT_EQ(SDUpdateOptionRomEx(h, 0, buf.data(), 0x1000, 19), 0u);
    EXPECT_EQ(flash(h, 0x210000, 0x1000), std::vector<uint8_t>(0x1000, 0x5A));
}

TEST_F(RegionUpdateTest, BootCodeKeepsTheAdaptersSettingsAndRefreshesVersions)
{
    put_bootcode(0, rom_chain({{0, 0x0101, 2, false, 0x1234, 0x100, 0x5C}, {3, 0x0101, 1, true}}));
    uint32_t h = open(A_F0);
    std::vector<uint8_t> image = rom_chain({{0, 0x0307, 2, false, 0x9999, 0x180, 0x11},
                                            {1, 0x0410, 1, false},
                                            {3, 0x0602, 1, true}});
    ASSERT_EQ(SDUpdateOptionRomEx(h, 0, image.data(), (uint32_t)image.size(), 7), 0u);

    std::vector<uint8_t> bios = flash(h, 0, 1024);
    EXPECT_EQ(bios[32], 0x34); // the adapter's subsystem vendor id
    EXPECT_EQ(bios[33], 0x12);
    EXPECT_EQ(memcmp(&bios[0x180], "MEKZP ", 6), 0);
    EXPECT_EQ(bios[0x182 + 4], 0x5C); // the adapter's settings block
    EXPECT_EQ(bios[0x182 + 511], 0x5C);
    EXPECT_EQ(bios[0x182 + 512], 0x00); // past the block: the new image
    EXPECT_EQ(byte_sum(bios.data(), 1024), 0);
    // The other images are written as given.
    std::vector<uint8_t> rest = flash(h, 1024, image.size() - 1024);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), image.begin() + 1024));
    // The VPD's version keywords follow the new boot code.
    EXPECT_EQ(vpd_field(h, "V4"), " 3.07");
    EXPECT_EQ(vpd_field(h, "V5"), " 4.16");
    EXPECT_EQ(vpd_field(h, "V1"), " 6.02");
}

TEST_F(RegionUpdateTest, FlashWithoutBiosPreservesNothing)
{
    uint32_t h = open(A_F0);
    std::vector<uint8_t> image = rom_chain({{0, 0x0307, 2, true, 0x9999, 0x180, 0x11}});
    ASSERT_EQ(SDUpdateOptionRomEx(h, 0, image.data(), (uint32_t)image.size(), 7), 0u);
    EXPECT_EQ(flash(h, 0, image.size()), image);
}

TEST_F(RegionUpdateTest, K2xxBootCodeIsKeptTwiceWithinTheRegion)
{
    uint32_t h = open(K2);
    std::vector<uint8_t> image = rom_chain({{0, 0x0205, 1, true}});
    image.resize(0x40000, 0x3C);
    ASSERT_EQ(SDUpdateOptionRomEx(h, 0, image.data(), (uint32_t)image.size(), 255), 0u);
    EXPECT_EQ(flash(h, 0, 0x40000), image);
    EXPECT_EQ(flash(h, 0x40000, 0x40000), image);
    EXPECT_EQ(vpd_field(h, "V4"), " 2.05");

    // Region 7 is 0x40000 bytes: the second copy would lie past it.
    unlink((dir_ + "/sim.state").c_str());
    reload();
    h = open(K2);
    std::vector<uint8_t> small = rom_chain({{0, 0x0206, 1, true}});
    ASSERT_EQ(SDUpdateOptionRomEx(h, 0, small.data(), (uint32_t)small.size(), 7), 0u);
    std::vector<uint8_t> head = flash(h, 0, small.size());
    EXPECT_EQ(head, small);
    std::vector<uint8_t> after = flash(h, 0x40000, 2);
    EXPECT_EQ(after, (std::vector<uint8_t>{0xc0, 0xde}));
}

TEST_F(RegionUpdateTest, ResetDisabledRefreshesDriverVersionsOnEveryPort)
{
    uint32_t h = open(A_F0);
    std::vector<uint8_t> image = rom_chain({{0, 0x0307, 1, true}});
    ASSERT_EQ(SDUpdateOptionRomEx(h, 1, image.data(), (uint32_t)image.size(), 7), 0u);
    EXPECT_EQ(activations(1), std::vector<int>{4});
    EXPECT_EQ(activations(2), std::vector<int>{4});
    std::vector<uint8_t> plain(16, 1);
    ASSERT_EQ(SDUpdateOptionRomEx(h, 1, plain.data(), 16, 19), 0u);
    EXPECT_EQ(activations(1), std::vector<int>{4});
    // Without the option the A-late chips get no reset here.
    ASSERT_EQ(SDUpdateOptionRomEx(h, 0, image.data(), (uint32_t)image.size(), 7), 0u);
    EXPECT_EQ(activations(1), std::vector<int>{4});
}

TEST_F(RegionUpdateTest, OnlineUpdateNeedsTheTokenForFirmwareRegions)
{
    uint32_t h = open(A_F0);
    std::vector<uint8_t> fw(0x1000, 0x42);
    ofu_enabled = 1;
    size_t before = count_calls("fc 22 ");
    EXPECT_EQ(SDUpdateOptionRomEx2(h, 0, fw.data(), (uint32_t)fw.size(), 1), 0x200000C2u);
    EXPECT_EQ(count_calls("fc 22 "), before);
    std::vector<uint8_t> vpd(0x200, 0x20);
    EXPECT_EQ(SDUpdateOptionRomEx2(h, 0, vpd.data(), (uint32_t)vpd.size(), 20), 0u);

    int32_t token = 0;
    ASSERT_EQ(SDStartFlashUpdate(h, 0, &token), 0u);
    ASSERT_EQ(SDUpdateOptionRomEx2(h, 0, fw.data(), (uint32_t)fw.size(), 1), 0u);
    EXPECT_EQ(flash(h, 0x100000, 0x1000), fw);
    EXPECT_TRUE(activations(1).empty()); // the session activates online
    ASSERT_EQ(SDEndFlashUpdate(h, 0, (uint32_t)token), 0u);

    // Outside a session the region is reset on both ports.
    ASSERT_EQ(SDUpdateOptionRomEx2(h, 0, fw.data(), (uint32_t)fw.size(), 1), 0u);
    EXPECT_EQ(activations(1), std::vector<int>{1});
    EXPECT_EQ(activations(2), std::vector<int>{1});

    EXPECT_EQ(SDUpdateOptionRomEx2(h, 0, fw.data(), (uint32_t)fw.size(), 0), 0x20000109u);
    EXPECT_EQ(SDUpdateOptionRomEx2(h, 0, fw.data(), (uint32_t)fw.size(), 41), 0x20000075u);
    EXPECT_EQ(SDUpdateOptionRomEx2(h, 0, fw.data(), 0x10001, 9), 0x20000084u);
    EXPECT_EQ(SDUpdateOptionRomEx2(open(A_VPORT), 0, fw.data(), 16, 9), 0x20000066u);
}

TEST_F(RegionUpdateTest, CopyOfTheOtherImageSetIsWrittenInPlace)
{
    uint32_t h = open(T_F0);
    std::vector<uint8_t> data(0x200, 0x77);
    ASSERT_EQ(SDUpdateOptionRomEx2(h, 0, data.data(), (uint32_t)data.size(), 274), 0u);
    EXPECT_EQ(flash(h, 0x301800, 0x200), data);
    // The rest of the block and the paired copy are left as they were.
    EXPECT_EQ(flash(h, 0x301000, 2), (std::vector<uint8_t>{0x11, 0x22}));
    EXPECT_EQ(flash(h, 0x301a00, 2), (std::vector<uint8_t>{0x55, 0x66}));
    EXPECT_EQ(flash(h, 0x300400, 2), (std::vector<uint8_t>{0xaa, 0xaa}));
    EXPECT_EQ(flash(h, 0x300000, 2), (std::vector<uint8_t>{0x33, 0x44}));
    EXPECT_TRUE(activations(5).empty());

    ASSERT_EQ(SDUpdateOptionRomEx2(h, 0, data.data(), (uint32_t)data.size(), 214), 0u);
    EXPECT_EQ(flash(h, 0x300400, 0x200), data);
    EXPECT_EQ(flash(h, 0x301800, 2), (std::vector<uint8_t>{0x77, 0x77}));

    EXPECT_EQ(SDUpdateOptionRomEx2(h, 0, data.data(), 0x100, 274), 0x20000073u); // not the region's size
    EXPECT_EQ(SDUpdateOptionRomEx2(h, 0, data.data(), 0x200, 212), 0x20000073u); // 272 is not laid out
}

TEST_F(RegionUpdateTest, ResetDisabledSendsActivationFourForVersionRegions)
{
    uint32_t h = open(T_F0);
    std::vector<uint8_t> data(0x1000, 0x01);
    ASSERT_EQ(SDUpdateOptionRomEx2(h, 1, data.data(), (uint32_t)data.size(), 9), 0u);
    EXPECT_EQ(activations(5), std::vector<int>{4});
    EXPECT_EQ(activations(6), std::vector<int>{4});
    ASSERT_EQ(SDUpdateOptionRomEx2(h, 1, data.data(), (uint32_t)data.size(), 12), 0u);
    EXPECT_EQ(activations(5), std::vector<int>{4});
}

TEST_F(RegionUpdateTest, ConvergedChipResetsAndRereadsItsNicBootCode)
{
    uint32_t h = open(C1);
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(h);
    std::vector<uint8_t> nic = rom_chain({{0, 0x0909, 1, true}});
    ASSERT_EQ(SDUpdateOptionRomEx(h, 0, nic.data(), (uint32_t)nic.size(), 46), 0u);
    EXPECT_EQ(pdb->hw->versions[XOV_VER_NIC_BIOS][0], 9);
    EXPECT_EQ(pdb->hw->versions[XOV_VER_NIC_BIOS][1], 9);
    EXPECT_TRUE(activations(10).empty()); // the layout asks for no reset of 46
    std::vector<uint8_t> mpi(0x100, 0x33);
    ASSERT_EQ(SDUpdateOptionRomEx(h, 0, mpi.data(), (uint32_t)mpi.size(), 64), 0u);
    EXPECT_EQ(activations(10), std::vector<int>{2});
}

TEST(FruRecord, VersionLosesItsLeadingBlankOrZeroAndIsCutToFit)
{
    struct Case {
        const char *version;
        char tag;
        const char *want;
    };
    const Case cases[] = {
        {" 3.07", 'B', "V:3.07,D:00000000,A:Y,T:B"},
        {"09.08.02", 'G', "V:9.08.02,D:00000000,A:Y,T:G"},
        {"12.01", 'E', "V:12.01,D:00000000,A:Y,T:E"},
        {"123456789012345", 'F', "V:123456789012345,D:00000000,A:Y,T:"},
    };
    for (const Case &c : cases) {
        uint8_t rec[36];
        memset(rec, 0xEE, sizeof rec);
        xov_fru_record(c.version, c.tag, rec);
        EXPECT_STREQ(reinterpret_cast<const char *>(rec), c.want);
        size_t n = strlen(c.want);
        for (size_t i = n; i < sizeof rec; i++)
            EXPECT_EQ(rec[i], 0) << i;
    }
}

// The FRU memory's bytes at an offset, as a text.
std::string fru_text(const json &state, uint64_t host, int offset)
{
    const json &w = state["ports"][std::to_string(host)]["fru_writes"]["a0"];
    std::string out;
    for (int i = offset; i < offset + 36 && w.contains(std::to_string(i)); i++) {
        int c = w[std::to_string(i)].get<int>();
        if (c == 0)
            break;
        out += (char)c;
    }
    return out;
}

TEST_F(RegionUpdateTest, FruBoardGetsItsVersionRecords)
{
    uint32_t h = open(FRU);
    std::vector<uint8_t> boot = rom_chain({{0, 0x0307, 1, false}, {1, 0x0410, 1, false}, {3, 0x0602, 1, true}});
    ASSERT_EQ(SDUpdateOptionRomEx(h, 0, boot.data(), (uint32_t)boot.size(), 7), 0u);
    json s = state();
    EXPECT_EQ(fru_text(s, 9, 1138), "V:3.07,D:00000000,A:Y,T:B");
    EXPECT_EQ(fru_text(s, 9, 1102), "V:4.16,D:00000000,A:Y,T:F");
    EXPECT_EQ(fru_text(s, 9, 1066), "V:6.02,D:00000000,A:Y,T:E");
    EXPECT_FALSE(s["ports"]["9"]["fru_writes"].contains("e0")); // no pulse for boot code

    // Firmware: its record, then the status bit cleared and set again.
    std::vector<uint8_t> fw = flash(open(A_F0), 0x100000, 0x1000); // a valid firmware image
    ASSERT_EQ(SDUpdateOptionRomEx(h, 0, fw.data(), (uint32_t)fw.size(), 1), 0u);
    s = state();
    EXPECT_EQ(fru_text(s, 9, 1030), "V:9.08.02,D:00000000,A:Y,T:G");
    EXPECT_EQ(s["ports"]["9"]["fru_writes"]["e0"]["1"].get<int>(), 0x10);
}

TEST_F(RegionUpdateTest, FruBoardReportsAFailedRecordAfterTheFlashWrite)
{
    desc_["faults"]["callbacks"].push_back({{"id", 29}, {"status", 27}});
    reload();
    uint32_t h = open(FRU);
    std::vector<uint8_t> image = rom_chain({{0, 0x0307, 1, true}});
    EXPECT_EQ(SDUpdateOptionRomEx(h, 0, image.data(), (uint32_t)image.size(), 7), 0x20000066u);
    EXPECT_EQ(flash(h, 0, image.size()), image); // the new image is on flash
    EXPECT_EQ(vpd_field(h, "V4"), " 3.07");

    // Without boot code versions there is no record to write.
    std::vector<uint8_t> blank(0x1000, 0xFF);
    EXPECT_EQ(SDUpdateOptionRomEx(h, 0, blank.data(), (uint32_t)blank.size(), 7), 0u);
}

} // namespace
