// VPD version keywords rewritten after a converged-adapter update, the
// restore of the first family's second copy and the VPD region check,
// over the kind-21 board's VPD regions.
#include "config/vpd.h"
#include "versions_fixture.h"

using VpdUpdate = VersionsTest;

namespace {

CnaImageVersions versions(uint8_t fw_major)
{
    CnaImageVersions v{};
    v.NewFcEfi[0] = 6, v.NewFcEfi[1] = 2;
    v.NewFcFirmware[0] = fw_major, v.NewFcFirmware[1] = 2, v.NewFcFirmware[2] = 3;
    v.NewFcBios[0] = 3, v.NewFcBios[1] = 7;
    v.NewFcFCode[0] = 4, v.NewFcFCode[1] = 1;
    v.NewMbi[0] = 12, v.NewMbi[1] = 4, v.NewMbi[2] = 1;
    return v;
}

// A keyword's value in a VPD image: the identifier string is skipped,
// the keywords of the read-only and read-write sections are searched.
std::string field(const Bytes &vpd, const char *keyword)
{
    size_t at = 0;
    while (at + 3 <= vpd.size() && vpd[at] != 0x78) {
        uint8_t tag = vpd[at];
        size_t len = vpd[at + 1] | vpd[at + 2] << 8;
        size_t end = at + 3 + len;
        if (end > vpd.size())
            break;
        if (tag == 0x90 || tag == 0x91) {
            for (size_t k = at + 3; k + 3 <= end;) {
                size_t n = vpd[k + 2];
                if (vpd[k] == keyword[0] && vpd[k + 1] == keyword[1] && k + 3 + n <= end)
                    return std::string(reinterpret_cast<const char *>(&vpd[k + 3]),
                                       strnlen(reinterpret_cast<const char *>(&vpd[k + 3]), n));
                k += 3 + n;
            }
        }
        at = end;
    }
    return "";
}

} // namespace

TEST_F(VpdUpdate, FcKeywordFormats)
{
    struct Case {
        uint8_t major;
        const char *v3;
    } cases[] = {{100, "100.002.003"}, {99, "99.02.03"}};
    for (const Case &c : cases) {
        // A V3 field long enough for either form.
        blob_of(V21, 0x14) =
            vpd_content({{"V1", "00.00"}, {"V3", "00000000000"}, {"V4", "00.00"}, {"V5", "00.00"}, {"RM", "000000"}});
        rewrite();
        CoreDevice *d = open_dev(V21);
        CnaImageVersions v = versions(c.major);
        Bytes save(0x200, 0);
        ASSERT_EQ(UpdateFCVpdRegion(d, &v, 0x14, 0x200, save.data(), 0), 0u);
        Bytes now = region(d, 0x14);
        EXPECT_EQ(field(now, "V3").substr(0, strlen(c.v3)), c.v3);
        EXPECT_EQ(field(now, "V1"), "06.02");
        EXPECT_EQ(field(now, "V4"), "03.07");
        EXPECT_EQ(field(now, "V5"), "04.01");
        EXPECT_EQ(field(now, "RM"), "120401");
        EXPECT_EQ(save, now);
        EXPECT_EQ(verifyVpdChecksum(now.data(), (uint32_t)now.size()), 0u);
    }
}

TEST_F(VpdUpdate, MbiGoesToRmElseV9)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> kws;
        uint32_t want;
        const char *where;
    } cases[] = {
        {{{"RM", "000000"}, {"V9", "999999"}}, 0, "RM"},
        {{{"V9", "999999"}}, 0, "V9"},
        {{{"PN", "X"}}, VPD_ERR_NOT_FOUND, nullptr},
    };
    for (const Case &c : cases) {
        blob_of(V21, 0x14) = vpd_content(c.kws);
        blob_of(V21, 0x2C) = vpd_content(c.kws, 0x400);
        rewrite();
        CoreDevice *d = open_dev(V21);
        CnaImageVersions v = versions(9);
        EXPECT_EQ(UpdateFCVpdRegion(d, &v, 0x14, 0x200, nullptr, 0), c.want);
        // The NIC copy takes the image's layout table version.
        Bytes ilt(32, 0);
        ilt[13] = 5, ilt[14] = 6, ilt[15] = 7;
        EXPECT_EQ(UpdateNicVpdRegion(d, ilt.data(), 0x2C, 0x400, nullptr, 0), c.want);
        if (c.where != nullptr) {
            EXPECT_EQ(field(region(d, 0x14), c.where), "120401");
            EXPECT_EQ(field(region(d, 0x2C), c.where), "050607");
        }
    }
    CoreDevice *d = open_dev(V21);
    CnaImageVersions v = versions(9);
    EXPECT_EQ(UpdateFCVpdRegion(d, &v, 0x2C, 0x200, nullptr, 0), 36u);
    EXPECT_EQ(UpdateNicVpdRegion(d, nullptr, 0x14, 0x200, nullptr, 0), 26u);
    EXPECT_EQ(UpdateFCVpdRegion(nullptr, &v, 0x14, 0x200, nullptr, 0), 8u);
}

TEST_F(VpdUpdate, NicRegionLargerThanTheCapIsReadWhole)
{
    // A 0x800-byte NIC VPD region on kind 21: the buffer takes the listed
    // size, the keywords and the write only the first 1,024 bytes.
    for (json &r : adapter(V21)["flash"]["flt"]["regions"])
        if (r["code"] == 0x2C)
            r["size"] = "0x800";
    for (json &r : adapter(V21)["flash"]["flt"]["regions"])
        if (r["code"] == 0x2D)
            r["start"] = "0x200000";
    blob_of(V21, 0x2C) = vpd_content({{"RM", "000000"}}, 0x800);
    rewrite();
    CoreDevice *d = open_dev(V21);
    Bytes ilt(32, 0);
    ilt[13] = 1;
    Bytes save(0x800, 0xEE);
    std::vector<uint32_t> written;
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *buf, uint32_t size, uint32_t r) -> SDStatus {
        written.push_back(size);
        return sd_real_update_region(h, o, buf, size, r);
    };
    ASSERT_EQ(UpdateNicVpdRegion(d, ilt.data(), 0x2C, 0x800, save.data(), 0), 0u);
    EXPECT_EQ(written, (std::vector<uint32_t>{0x400}));
    EXPECT_EQ(save[0x3FF], 0);    // the capped length was saved
    EXPECT_EQ(save[0x400], 0xEE); // and no more
}

TEST_F(VpdUpdate, FirstFamilyRestoreTable)
{
    json good = vpd_content({{"V3", "00.00.00"}, {"RM", "000000"}});
    json no_tags = {{"kind", "nvram"}, {"size", 512}, {"fill", 1}};
    struct Case {
        const char *name;
        json copy0, copy1; // null: erased
        uint32_t want;
        bool copy0_new, copy1_new;
    } cases[] = {
        {"both good", good, good, 0, true, true},
        {"copy 1 blank", good, nullptr, 0, true, false},
        {"copy 0 blank", nullptr, good, 0, true, true},
        {"copy 0 without tags", no_tags, good, VPD_ERR_FIELD, false, false},
    };
    for (const Case &c : cases) {
        json &a = adapter(V21);
        json kept = json::array();
        for (json &b : a["flash"]["blobs"])
            if (b["region"] != 0x14 && b["region"] != 0x16)
                kept.push_back(b);
        if (!c.copy0.is_null())
            kept.push_back({{"region", 0x14}, {"offset", 0}, {"content", c.copy0}});
        if (!c.copy1.is_null())
            kept.push_back({{"region", 0x16}, {"offset", 0}, {"content", c.copy1}});
        a["flash"]["blobs"] = kept;
        rewrite();
        CoreDevice *d = open_dev(V21);
        CnaImageVersions v = versions(9);
        EXPECT_EQ(UpdateAndRestoreFCVpds(d, &v, 0x200, 0), c.want) << c.name;
        EXPECT_EQ(field(region(d, 0x14), "RM") == "120401", c.copy0_new) << c.name;
        EXPECT_EQ(field(region(d, 0x16), "RM") == "120401", c.copy1_new) << c.name;
        if (c.copy0.is_null()) {
            EXPECT_EQ(region(d, 0x14), region(d, 0x16)) << c.name; // rebuilt from copy 1
        }
        if (c.copy1.is_null()) {
            EXPECT_EQ(region(d, 0x16), Bytes(0x200, 0xFF)) << c.name;
        }
    }
}

TEST_F(VpdUpdate, V9mStyleRegion)
{
    CoreDevice *d = open_dev(V21);
    CnaImageVersions v = versions(9);
    Bytes before = region(d, 0x81);
    Bytes save(0x200, 0);
    ASSERT_EQ(UpdateAndRestoreV9MVPD(d, &v, 0x200, 0), 0u);
    Bytes now = region(d, 0x81);
    EXPECT_EQ(field(now, "RM"), "120401");
    EXPECT_EQ(field(now, "VV"), "FFV12.04.01");
    EXPECT_EQ(field(now, "V3"), field(before, "V3")); // kind 21 keeps V1-V5

    // A write that reads back differently: 161, the save buffer still filled.
    desc_["faults"] = {{"callbacks", {{{"id", 22}, {"region", "0x81"}, {"alter", "0x01"}}}}};
    rewrite();
    d = open_dev(V21);
    EXPECT_EQ(UpdateV9MVpdRegion(d, &v, 0x81, 0x200, save.data(), 0), 161u);
    EXPECT_EQ(field(save, "RM"), "120401");
    EXPECT_EQ(UpdateV9MVpdRegion(d, &v, 0x2C, 0x200, save.data(), 0), 36u);
}

TEST_F(VpdUpdate, BlankPometFcVpdWritesNothing)
{
    CoreDevice *d = open_dev(V21);
    CnaImageVersions v = versions(9);
    size_t before = journal("FV0021").size();
    EXPECT_EQ(UpdateAndRestorePometFcVPD(d, &v, 0x200, 0x16, 0), 0u); // 0x16 is erased
    EXPECT_EQ(journal("FV0021").size(), before);
    EXPECT_EQ(UpdateAndRestoreV9MVPD(nullptr, &v, 0x200, 0), 8u);
}

TEST_F(VpdUpdate, CheckForValidVpdRegion)
{
    CoreDevice *d = open_dev(V21);
    EXPECT_EQ(CheckForValidVpdRegion(d, 0x14, 0x200), 0u);
    EXPECT_EQ(CheckForValidVpdRegion(d, 0x16, 0x200), 166u); // blank
    EXPECT_EQ(CheckForValidVpdRegion(d, 0x16, 0), 0u);       // nothing read
    EXPECT_EQ(CheckForValidVpdRegion(d, 0x2C, 0x200), 36u);  // not a VPD region of this check
    EXPECT_EQ(CheckForValidVpdRegion(d, 0xD4, 0x200), 37u);  // not on this board
    EXPECT_EQ(CheckForValidVpdRegion(nullptr, 0x14, 0x200), 8u);
    // After the size query every read fails: 18 tries, then 36.
    int reads = 0;
    sd_fake().region_read = [&](uint32_t h, void *buf, uint32_t size, uint32_t region) -> SDStatus {
        if (region == 0x14 && ++reads > 1)
            return 0x20000075u;
        return sd_real_read_region(h, buf, size, region);
    };
    EXPECT_EQ(CheckForValidVpdRegion(d, 0x14, 0x200), 36u);
    EXPECT_EQ(reads, 19);
    // The V9M-style update without a VPD read: no start tag.
    reads = 1;
    CnaImageVersions v = versions(9);
    EXPECT_EQ(UpdateV9MVpdRegion(d, &v, 0x14, 0x200, nullptr, 0), 160u);
    EXPECT_EQ(reads, 19);
}
