// Firmware preload table versions over the simulated adapters: positions
// and ids per chip kind, the active copy of chip kind 27, the file side,
// the text comparison, and fields outside a short table.
#include <gtest/gtest.h>

#include <algorithm>

#include "fwtables_fixture.h"

using PreloadVersion = FwTablesTest;

TEST_F(PreloadVersion, AdapterSideByChipKind)
{
    struct Case {
        const char *name;
        uint32_t instance;
        uint16_t device_id, revision;
        uint8_t version[3];
        uint16_t ssvid, ssdid;
    } cases[] = {
        {"kind 12", K12, 0, 0xFFFF, {1, 2, 3}, 0, 0},
        {"kind 15 at 50, 49, 48", K12, ZDEV_CNA_10G_B, 2, {4, 5, 6}, 0, 0},
        {"kind 21 with ids at 10744", K21, 0, 0xFFFF, {1, 2, 3}, 0x1234, 0x5678},
        {"kind 24", K24, 0, 0xFFFF, {1, 2, 3}, 0x1234, 0x5678},
        {"kind 25 with ids at 16", K25, 0, 0xFFFF, {1, 2, 3}, 0x1234, 0x5678},
        {"kind 27, global region 2: 0x107", K27, 0, 0xFFFF, {1, 2, 4}, 0x1234, 0x5678},
        {"kind 26: ids at 16 (blank)", K26, 0, 0xFFFF, {1, 2, 3}, 0xFFFF, 0xFFFF},
    };
    for (const Case &c : cases) {
        CoreDevice *d = port(c.instance, c.device_id, c.revision);
        FreeFwPreloadVersion();
        ASSERT_EQ(GetFwPreloadVersionFromAdapter(d), 0u) << c.name;
        const FwPreloadVersion *v = GetFwPreloadVersion();
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(v->AdapterVersion, v->AdapterVersion + 3),
                  std::vector<uint8_t>(c.version, c.version + 3))
            << c.name;
        EXPECT_EQ(v->SubVendorId, c.ssvid) << c.name;
        EXPECT_EQ(v->SubSystemId, c.ssdid) << c.name;
        EXPECT_EQ(GetOptionRomRegionBuffer(), nullptr) << c.name;
    }
}

TEST_F(PreloadVersion, RefusalsAndTheFileSide)
{
    EXPECT_EQ(GetFwPreloadVersionFromAdapter(nullptr), 8u);
    CoreDevice *k8 = port(K12, ZDEV_4G_OEM_A);
    EXPECT_EQ(GetFwPreloadVersionFromAdapter(k8), 121u);
    CoreDevice *k13 = port(K12, ZDEV_CNA_GEN1);
    EXPECT_EQ(GetFwPreloadVersionFromAdapter(k13), 121u);
    // Chip kind 26 reads its adapter's table but has no file side.
    CoreDevice *k26 = port(K26);
    std::string dat = file("k26.dat", f32("Table Signature", 0x1234));
    EXPECT_EQ(GetFwPreloadVersionFromFile(k26, dat.c_str()), 121u);
    EXPECT_EQ(GetFwPreloadVersionFromFile(k26, (dir_ + "/missing.dat").c_str()), 1u);
    EXPECT_EQ(GetFwPreloadVersionFromFile(k26, nullptr), 1u);
}

TEST_F(PreloadVersion, FileSideKeepsTheAdapterSide)
{
    CoreDevice *d = port(K25);
    ASSERT_EQ(GetFwPreloadVersionFromAdapter(d), 0u);
    // A Fenok table 2.0.7 with its checksum (the file is checked first).
    std::vector<uint8_t> b = {0x52, 0x56, 0x4F, 0x54, 0, 7, 0, 2, 0, 0, 0, 0};
    uint32_t sum = 0u - word_sum(b, 0, b.size());
    std::string dat = file("p.dat", f32("Table Signature", FWAREA_SIG_PRELOAD_FENOK) + f8("Reserved 4", 0) +
                                        f8("Version sub", 7) + f8("Version minor", 0) +
                                        f8("File Version Major", 2) + f32("Checksum", sum));
    ASSERT_EQ(GetFwPreloadVersionFromFile(d, dat.c_str()), 0u);
    const FwPreloadVersion *v = GetFwPreloadVersion();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->AdapterVersion[0], 1);
    EXPECT_EQ(v->AdapterVersion[2], 3);
    EXPECT_EQ(v->SubVendorId, kSsvid);
    EXPECT_EQ(v->FileVersion[0], 2);
    EXPECT_EQ(v->FileVersion[2], 7);
    EXPECT_EQ(GetFwPreloadSignatureFromFile(), FWAREA_SIG_PRELOAD_FENOK);
    EXPECT_EQ(GetOptionRomBufferReadFromFile(), nullptr);
    EXPECT_LT(CompareFwPreloadVersion(), 0); // "1.2.3" before "2.0.7"
}

TEST_F(PreloadVersion, FileSideIsBuiltAsThePrimaryCopy)
{
    // Chip kind 27 reads its adapter's 0x107, but a file as 0x13.
    CoreDevice *d = port(K27);
    std::vector<uint8_t> b = {0x4A, 0x4C, 0x55, 0x54, 0, 9, 0, 3, 0, 0, 0, 0};
    std::string dat = file("t.dat", f32("Table Signature", FWAREA_SIG_PRELOAD_TULP) + f8("Reserved 4", 0) +
                                        f8("Version sub", 9) + f8("Version minor", 0) + f8("File Version Major", 3) +
                                        f32("Checksum", 0u - word_sum(b, 0, b.size())));
    std::vector<uint32_t> regions;
    sd_fake().region_read = [&](uint32_t h, void *buf, uint32_t size, uint32_t region) {
        regions.push_back(region);
        return sd_real_read_region(h, buf, size, region);
    };
    ASSERT_EQ(GetFwPreloadVersionFromFile(d, dat.c_str()), 0u);
    EXPECT_TRUE(regions.empty()); // nothing read from the adapter
    EXPECT_EQ(GetFwPreloadVersion()->FileVersion[2], 9);
    ASSERT_EQ(GetFwPreloadVersionFromAdapter(d), 0u);
    EXPECT_NE(std::find(regions.begin(), regions.end(), 0x107u), regions.end());
    EXPECT_EQ(std::find(regions.begin(), regions.end(), 0x13u), regions.end());
}

TEST_F(PreloadVersion, SidesAndShortTables)
{
    CoreDevice *d = port(K12, ZDEV_CNA_10G_B, 2);
    std::vector<uint8_t> t(64, 0);
    t[48] = 3, t[49] = 2, t[50] = 1;
    // Chip kind 15 revision 2 and side 2: nothing recorded.
    ASSERT_EQ(RetrieveFwPreloadVersion(d, t.data(), 2, (uint32_t)t.size()), 0u);
    const FwPreloadVersion *v = GetFwPreloadVersion();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->AdapterVersion[0] + v->FileVersion[0], 0);
    // Revision 1 takes any other side as the file's.
    d->DeviceChipProperty.ChipRevision = 1;
    ASSERT_EQ(RetrieveFwPreloadVersion(d, t.data(), 2, (uint32_t)t.size()), 0u);
    EXPECT_EQ(v->FileVersion[0], 1);
    // A table that ends before the version bytes records nothing.
    FreeFwPreloadVersion();
    ASSERT_EQ(RetrieveFwPreloadVersion(d, t.data(), 0, 50), 0u);
    EXPECT_EQ(GetFwPreloadVersion()->AdapterVersion[0], 0);
    // Chip kind 21: the versions, but no ids past the table's end.
    CoreDevice *k21 = port(K21);
    std::vector<uint8_t> p(10746, 0);
    p[7] = 9;
    p[10744] = 0x34;
    FreeFwPreloadVersion();
    ASSERT_EQ(RetrieveFwPreloadVersion(k21, p.data(), 0, (uint32_t)p.size()), 0u);
    EXPECT_EQ(GetFwPreloadVersion()->AdapterVersion[0], 9);
    EXPECT_EQ(GetFwPreloadVersion()->SubVendorId, 0);
    EXPECT_EQ(RetrieveFwPreloadVersion(nullptr, p.data(), 0, 8), 8u);
    // The signature: sides 0 and 1 only.
    ASSERT_EQ(RetrieveFwPreloadSignature(k21, p.data(), 2, 8), 0u);
    EXPECT_EQ(GetFwPreloadSignatureFromFile(), 0u);
    p[0] = 0x11;
    ASSERT_EQ(RetrieveFwPreloadSignature(k21, p.data(), 1, 8), 0u);
    EXPECT_EQ(GetFwPreloadSignatureFromFile(), 0x11u);
}

TEST_F(PreloadVersion, ComparedAsTexts)
{
    CoreDevice *d = port(K25);
    struct Case {
        uint8_t adapter[3], file[3];
        int sign;
    } cases[] = {
        {{1, 9, 0}, {1, 10, 0}, -1},   // "1.9.0" before "1.a.0"
        {{0x10, 0, 0}, {0x9, 0, 0}, -1}, // "10.0.0" before "9.0.0", though 0x10 is higher
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{2, 0, 0}, {1, 0, 0}, 1},
    };
    ASSERT_EQ(RetrieveFwPreloadSignature(d, nullptr, 0, 0), 0u); // the record
    FwPreloadVersion *v = GetFwPreloadVersion();
    ASSERT_NE(v, nullptr);
    for (const Case &c : cases) {
        memcpy(v->AdapterVersion, c.adapter, 3);
        memcpy(v->FileVersion, c.file, 3);
        int got = CompareFwPreloadVersion();
        EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, c.sign) << (int)c.adapter[0] << "." << (int)c.adapter[1];
    }
    FreeFwPreloadVersion();
    EXPECT_EQ(CompareFwPreloadVersion(), 0);
}

TEST_F(PreloadVersion, Display)
{
    CoreDevice *d = port(K25);
    ASSERT_EQ(DisplayAdapterFwPreloadTablesVersion(d), 0u);
    EXPECT_TRUE(printed_line("Fw preload area version of HBA instance 4 (ZF3202-FT) is 1.02.03 (1.2.3)"));
    EXPECT_EQ(GetFwPreloadVersion(), nullptr);
    EXPECT_EQ(DisplayAdapterFwPreloadTablesVersion(nullptr), 8u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
}
