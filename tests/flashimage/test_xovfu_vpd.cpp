// The flash utility's VPD routines: blank and tag checks, the keyword
// update with its checksum, the information record (bounded by the
// buffer), the embedded version keyword and the version rewrite of a VPD
// region through the callbacks.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "xovfu_fixture.h"

using XovfuVpd = XovfuTest;

TEST_F(XovfuVpd, BlankAndTags)
{
    Bytes ff(64, 0xFF);
    // The blank check answers 1 for blank, while the two tag checks below return 0 on success.
    EXPECT_EQ(xovfuIsBlankVpd(ff.data(), 64), 1u);
    // A single differing byte in the middle is enough, so the check has to look beyond the first
    // bytes.
    ff[30] = 0;
    EXPECT_EQ(xovfuIsBlankVpd(ff.data(), 64), 0u);
    Bytes zero(64, 0);
    EXPECT_EQ(xovfuIsBlankVpd(zero.data(), 64), 1u);
    // No buffer at all counts as blank.
    EXPECT_EQ(xovfuIsBlankVpd(nullptr, 0), 1u);
    Bytes v = vpd_image("ZCNA", {{"PN", "P1"}});
    EXPECT_EQ(xovfuIsBlankVpd(v.data(), (uint32_t)v.size()), 0u);
    EXPECT_EQ(xovfuVerifyVpdStartTag(v.data(), (uint32_t)v.size()), 0u);
    uint32_t end = 0;
    EXPECT_EQ(xovfuVerifyVpdEndTag(v.data(), &end, (uint32_t)v.size()), 0u);
    // On success the out value is the offset of the end tag byte itself, not of the byte after it.
    EXPECT_EQ(v[end], 0x78);
    EXPECT_EQ(xovfuVerifyVpdStartTag(zero.data(), 64), 13u);
    EXPECT_EQ(xovfuVerifyVpdEndTag(zero.data(), nullptr, 64), 13u);
}

TEST_F(XovfuVpd, FieldUpdateKeepsTheChecksum)
{
    Bytes v = vpd_image("ZCNA", {{"V1", "01.02"}, {"RM", "040105"}});
    ASSERT_EQ(vpd_sum_through_rv(v), 0);
    // The new data have the old length, so they replace the field in place. Their characters add
    // up to 2 less than before (digit sums 8 and 10), and the RV byte must grow by 2 for the sum
    // to return to zero.
    ASSERT_EQ(xovfuUpdateVpdField(v.data(), (uint32_t)v.size(), "RM", "050210", 6), 0u);
    const std::string now = "050210";
    EXPECT_NE(std::search(v.begin(), v.end(), now.begin(), now.end()), v.end());
    EXPECT_EQ(vpd_sum_through_rv(v), 0);
    // A new length is not written; alone it gives 16.
    Bytes before = v;
    // V1 holds five characters and three are offered. Resizing would shift the following fields,
    // so the buffer must come back unchanged.
    EXPECT_EQ(xovfuUpdateVpdField(v.data(), (uint32_t)v.size(), "V1", "1.2", 3), 16u);
    EXPECT_EQ(v, before);
    // An absent keyword gives the same status as a wrong length, so a caller cannot tell the two
    // apart by it.
    EXPECT_EQ(xovfuUpdateVpdField(v.data(), (uint32_t)v.size(), "SN", "12345", 5), 16u);
    // No RV: the data are copied, then 13.
    Bytes norv = vpd_image("ZCNA", {{"RM", "040105"}}, false);
    EXPECT_EQ(xovfuUpdateVpdField(norv.data(), (uint32_t)norv.size(), "RM", "111111", 6), 13u);
}

TEST_F(XovfuVpd, FieldUpdateRefusesLengthsPastTheBuffer)
{
    Bytes v = vpd_image("ZCNA", {{"RM", "040105"}}, true, 0);
    // With no padding the image is 24 bytes long, while the identifier now claims 16384.
    put16(&v[1], 0x4000); // identifier longer than the buffer
    Exact e(v);
    EXPECT_EQ(xovfuUpdateVpdField(e.data.get(), e.size, "RM", "050210", 6), 15u);
    Bytes r = vpd_image("ZCNA", {{"RM", "040105"}}, true, 0);
    // The identifier takes 3 + 4 bytes, so the read-only tag is at 7 and its length at 8.
    put16(&r[3 + 4 + 1], 0x7000); // read-only length past the end
    Exact f(r);
    EXPECT_EQ(xovfuUpdateVpdField(f.data.get(), f.size, "RM", "050210", 6), 15u);
}

TEST_F(XovfuVpd, InformationRecordAndKeywords)
{
    Bytes v = vpd_image("ZASTREL CNA", {{"PN", "ZP-1"}, {"SN", "S123"}, {"VB", "FFV04.10.05"}});
    XovfuVpdInfo info;
    ASSERT_EQ(xovfuGetVPDInfoFromBuf(v.data(), (uint32_t)v.size(), &info), 0u);
    // No RM keyword is stored. The reader builds the sixth entry from the FFV text in VB by
    // dropping the prefix and the dots: FFV04.10.05 becomes 041005.
    ASSERT_EQ(info.Count, 6u); // identifier, PN, SN, VB, RV, the added RM
    // The identifier string has no keyword of its own and is entered first under 00.
    EXPECT_STREQ(info.Entries[0].Keyword, "00");
    EXPECT_STREQ(info.Entries[0].Data, "ZASTREL CNA");
    EXPECT_STREQ(info.Entries[0].Description, "Description");
    EXPECT_STREQ(info.Entries[1].Description, "Part Number");
    EXPECT_STREQ(info.Entries[5].Keyword, "RM");
    EXPECT_STREQ(info.Entries[5].Data, "041005");
    EXPECT_STREQ(info.Entries[5].Description, "Flash Image Version");
    EXPECT_EQ(xovfuVpdHasKeyword(&info, "SN"), 1u);
    EXPECT_EQ(xovfuVpdHasKeyword(&info, "V5"), 0u);
    EXPECT_STREQ(xovfuGetVPDFieldDescripton("XY"), "UNKNOWN");
    EXPECT_STREQ(xovfuGetVPDFieldDescripton("FF"), "Flash Image Version");
    EXPECT_STREQ(xovfuGetVPDFieldDescripton("V9"), "Flash Image Version");

    Bytes empty = vpd_image("ID", {}, false);
    ASSERT_EQ(xovfuGetVPDInfoFromBuf(empty.data(), (uint32_t)empty.size(), &info), 0u);
    // Without RV and without an FFV text nothing is added to the identifier.
    EXPECT_EQ(info.Count, 1u);

    // The record keeps the first 127 characters of a longer identifier or field.
    Bytes wide = vpd_image(std::string(200, 'I'), {{"PN", std::string(200, 'P')}}, true, 0);
    ASSERT_EQ(xovfuGetVPDInfoFromBuf(wide.data(), (uint32_t)wide.size(), &info), 0u);
    EXPECT_EQ(std::string(127, 'I'), info.Entries[0].Data);
    EXPECT_EQ(std::string(127, 'P'), info.Entries[1].Data);
}

TEST_F(XovfuVpd, CraftedVpdIsReadWithinTheBufferAndThirtyEntries)
{
    std::vector<std::pair<std::string, std::string>> many;
    // The second letter wraps after 26 fields, so some keywords repeat; repeated ones still take
    // entries of their own.
    for (int i = 0; i < 40; i++)
        many.push_back({"Z" + std::string(1, (char)('A' + i % 26)), "x"});
    Bytes v = vpd_image("ID", many, true, 0);
    XovfuVpdInfo info;
    Exact e(v);
    ASSERT_EQ(xovfuGetVPDInfoFromBuf(e.data.get(), e.size, &info), 0u);
    // Identifier, 40 fields and RV would make 42 entries; reading stops at 30 and still reports
    // success.
    EXPECT_EQ(info.Count, 30u);
    // A field length running past the buffer: its data stop at the end.
    Bytes cut = vpd_image("ID", {{"PN", "ABCDEF"}}, false, 0);
    // Offset 10 is the length byte of PN: 3 + 2 for the identifier, 3 for the section header, 2
    // for the keyword. It claims 200 bytes in an image of 18, and the field is kept, cut short.
    cut[3 + 2 + 3 + 2] = 200;
    Exact c(cut);
    ASSERT_EQ(xovfuGetVPDInfoFromBuf(c.data.get(), c.size, &info), 0u);
    EXPECT_EQ(info.Count, 2u);
    Bytes none(32, 0);
    EXPECT_EQ(xovfuGetVPDInfoFromBuf(none.data(), 32, &info), 13u);
}

TEST_F(XovfuVpd, EmbeddedVersionKeyword)
{
    // PN holds the bare prefix with no version behind it, so the search must go on to VC.
    Bytes v = vpd_image("ID", {{"PN", "FFV"}, {"VC", "FFV01.02.03"}});
    char kw[4] = {0};
    ASSERT_EQ(xovfuFindEmbeddedFFVTag(v.data(), (uint32_t)v.size(), kw), 0u);
    EXPECT_STREQ(kw, "VC");
    // A version that is cut short does not count either.
    Bytes w = vpd_image("ID", {{"PN", "FFV01"}});
    EXPECT_EQ(xovfuFindEmbeddedFFVTag(w.data(), (uint32_t)w.size(), kw), 15u);
    EXPECT_EQ(xovfuFindEmbeddedFFVTag(v.data(), 5, kw), 15u);
}

namespace {

// Different numbers for each kind of code show which one lands in which keyword. The firmware
// major is a parameter because a three-digit value needs the wider V3 form.
FlashImageVersionInfo versions(uint8_t fw_major)
{
    FlashImageVersionInfo v;
    memset(&v, 0, sizeof(v));
    v.NewFcEfi[0] = 3;
    v.NewFcEfi[1] = 7;
    v.NewFcFirmware[0] = fw_major;
    v.NewFcFirmware[1] = 2;
    v.NewFcFirmware[2] = 3;
    v.NewFcBios[0] = 1;
    v.NewFcBios[1] = 9;
    v.NewMbi[0] = 5;
    v.NewMbi[1] = 2;
    v.NewMbi[2] = 17;
    return v;
}

// Returns a question mark when the VPD cannot be parsed and an empty string when the keyword is
// absent, so a comparison fails differently in the two cases. An RM that the reader derives from
// an FFV text is found here too.
std::string field(const Bytes &vpd, const char *keyword)
{
    XovfuVpdInfo info;
    if (xovfuGetVPDInfoFromBuf(vpd.data(), (uint32_t)vpd.size(), &info) != 0)
        return "?";
    for (uint32_t i = 0; i < info.Count; i++)
        if (strcmp(info.Entries[i].Keyword, keyword) == 0)
            return info.Entries[i].Data;
    return "";
}

} // namespace

TEST_F(XovfuVpd, VersionRewriteOfTheVpdRegion)
{
    int32_t pos = enroll(ZDEV_FU_V9M_BASE + 1);
    // The placeholders already have the length of the text to come, because a field update does
    // not change lengths: 11 characters for 100.002.003, and 8 in the second VPD for 08.02.03.
    flash.set(0x81, vpd_image("ID", {{"V1", "00.00"}, {"V3", "000.000.000"}, {"V4", "00.00"}, {"RM", "000000"}}));
    FlashImageVersionInfo v = versions(100);
    Bytes save(256, 0);
    ASSERT_EQ(xovfuUpdateV9MVpdRegion(&dev, pos, ZDEV_FU_V9M_BASE + 1, &v, 0x81, 256, save.data()), 0u);
    ASSERT_EQ(flash.writes.size(), 1u);
    const Bytes &w = flash.writes[0].second;
    // V1 takes the EFI version, V3 the firmware and V4 the BIOS, with RM receiving the multi-boot
    // numbers 5, 2, 17 as two digits each.
    EXPECT_EQ(field(w, "V1"), "03.07");
    EXPECT_EQ(field(w, "V3"), "100.002.003");
    EXPECT_EQ(field(w, "V4"), "01.09");
    EXPECT_EQ(field(w, "RM"), "050217");
    EXPECT_EQ(vpd_sum_through_rv(w), 0);
    // The optional last buffer receives the same bytes that were written to flash.
    EXPECT_EQ(save, w);
    EXPECT_FALSE(flash.logged_prefix("UpdateV9MVpdRegion: FC FCODE")); // V5 absent: no line

    flash.set(0x81, vpd_image("ID", {{"V3", "00.00.00"}, {"RM", "000000"}}));
    v = versions(8);
    ASSERT_EQ(xovfuUpdateAndRestoreV9MVPD(&dev, pos, ZDEV_FU_V9M_BASE + 1, &v, 256), 0u);
    EXPECT_EQ(field(flash.writes.back().second, "V3"), "08.02.03");
}

TEST_F(XovfuVpd, VersionRewriteFallsBackToV9ThenTheEmbeddedKeyword)
{
    int32_t pos = enroll(ZDEV_FU_POMET_BASE + 1);
    FlashImageVersionInfo v = versions(8);
    // RM is absent, so the multi-boot version goes into V9.
    flash.set(0x14, vpd_image("ID", {{"V9", "000000"}}));
    ASSERT_EQ(xovfuUpdateAndRestorePometVPD(&dev, pos, ZDEV_FU_POMET_BASE + 1, &v, 0x14, 256), 0u);
    EXPECT_EQ(field(flash.writes.back().second, "V9"), "050217");

    int32_t v9m = enroll(ZDEV_FU_V9M_BASE + 1);
    flash.set(0x81, vpd_image("ID", {{"V9", "000000"}, {"VB", "FFV04.10.05"}}));
    ASSERT_EQ(xovfuUpdateV9MVpdRegion(&dev, v9m, ZDEV_FU_V9M_BASE + 1, &v, 0x81, 256, nullptr), 0u);
    // With V9 and an FFV text both present on this adapter, the FFV text is rewritten in its
    // dotted form and V9 keeps its old value.
    EXPECT_EQ(field(flash.writes.back().second, "VB"), "FFV05.02.17");
    EXPECT_EQ(field(flash.writes.back().second, "V9"), "000000");
}

TEST_F(XovfuVpd, VersionRewriteFailuresWriteNothing)
{
    int32_t pos = enroll(ZDEV_FU_V9M_BASE + 1);
    FlashImageVersionInfo v = versions(8);
    struct Case {
        Bytes vpd;
        uint32_t region, status;
    };
    // In order: no keyword that could take the version, a blank VPD, and a region code the routine
    // does not accept.
    std::vector<Case> cases = {
        {vpd_image("ID", {{"PN", "X"}}), 0x81, 15},
        {Bytes(256, 0xFF), 0x81, 14},
        {vpd_image("ID", {{"RM", "000000"}}), 0x15, 36},
    };
    for (const Case &c : cases) {
        // The VPD is stored in 0x81 even for the third case, so its 36 comes from the region
        // argument and not from the contents.
        flash.set(0x81, c.vpd);
        flash.writes.clear();
        EXPECT_EQ(xovfuUpdateV9MVpdRegion(&dev, pos, ZDEV_FU_V9M_BASE + 1, &v, c.region, 256, nullptr), c.status);
        EXPECT_TRUE(flash.writes.empty());
    }
    // A VPD region missing from the layout reads as nothing: blank.
    flash.regions.clear();
    // One unrelated region keeps the layout from being empty, so the missing VPD region is the
    // condition being tested.
    flash.set(0x2E, Bytes(16, 0));
    EXPECT_EQ(xovfuUpdateV9MVpdRegion(&dev, pos, ZDEV_FU_V9M_BASE + 1, &v, 0x81, 256, nullptr), 14u);
    // A region larger than the caller's buffer is not read into it.
    flash.set(0x81, vpd_image("ID", {{"RM", "000000"}}, true, 512));
    uint8_t small[256];
    // The region has 512 bytes and the buffer 256; the call is refused instead of filling the
    // buffer with part of the region.
    EXPECT_EQ(xovfuGetHBAOptionROMInfos(&dev, pos, small, 0x81, sizeof(small)), 1u);
    flash.write_fail[0x81] = 5;
    flash.set(0x81, vpd_image("ID", {{"RM", "000000"}}));
    // The status of the failing write callback reaches the caller unchanged.
    EXPECT_EQ(xovfuUpdateV9MVpdRegion(&dev, pos, ZDEV_FU_V9M_BASE + 1, &v, 0x81, 256, nullptr), 5u);
}
