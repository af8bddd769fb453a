// The flash utility's copies of the boot-image and layout-table routines:
// each listed difference against its twin, the library services of the
// copies, the header check, the family card-type compare and the sums.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "flashimage/bootcode.h"
#include "ilt_builder.h"
#include "xovfu_fixture.h"

using XovfuCopies = XovfuTest;

namespace {

// Selects the fake sink so the copies' lines are kept.
void select_sink(XovfuTest *)
{
    g_xovfuLogMsg = fake_log;
}

} // namespace

TEST_F(XovfuCopies, CaseInsensitiveCompareAndRightTrim)
{
    EXPECT_EQ(xovfustriscmp("abc", "ABC"), 0u);
    EXPECT_EQ(xovfustriscmp("abc", "abd"), 0xFFFFFFFFu);
    EXPECT_EQ(xovfustriscmp("", "abc"), 0xFFFFFFFEu);
    EXPECT_EQ(xovfustriscmp("abc", ""), 0xFFFFFFFDu);
    EXPECT_EQ(xovfustriscmp("ab", "abc"), 0xFFFFFFFCu);
    EXPECT_EQ(xovfustriscmp(nullptr, "abc"), 0xFFFFFFFFu);
    const std::pair<uint32_t, const char *> trims[] = {{10, "abcdef"}, {2, "ef"}, {0, ""}};
    for (const auto &t : trims) {
        char *r = xovfuRightTrim("abcdef", t.first);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, t.second);
        free(r);
    }
    EXPECT_EQ(xovfuRightTrim("", 3), nullptr);
}

TEST_F(XovfuCopies, PxeTestTakesBiosImagesToo)
{
    Bytes b = rom_image(bios(ZDEV_CNA_G2_V9M));
    const uint8_t *data = &b[get16(&b[24])];
    EXPECT_EQ(xovfuIsPXEImage(data), 1u);
    EXPECT_EQ(IsPXEImage(data), 0u);
    Bytes efi = rom_image(of_type(FI_PCIR_CODE_EFI, ZDEV_CNA_G2_V9M));
    EXPECT_EQ(xovfuIsPXEImage(&efi[get16(&efi[24])]), 0u);
}

TEST_F(XovfuCopies, NicWalkFailsOnlyAtAnEfiImageForAnotherChip)
{
    select_sink(this);
    const uint16_t other = 0x1234;
    Bytes c = chain({rom_image(of_type(FI_PCIR_CODE_BIOS, ZDEV_FU_POMET_BASE, false)),
                     rom_image(of_type(FI_PCIR_CODE_PXE, ZDEV_FU_POMET_BASE, false)),
                     rom_image(of_type(FI_PCIR_CODE_FCODE, ZDEV_FU_POMET_BASE, true))});
    EXPECT_EQ(xovfuValidateNICPciHeaders(c.data(), other, (uint32_t)c.size()), 1u);
    EXPECT_EQ(ValidateNICPciHeaders(c.data(), other, (uint32_t)c.size()), 0u);
    EXPECT_FALSE(flash.logged_prefix("ValidateNICPciHeaders: NIC/BIOS Image OK"));
    EXPECT_TRUE(flash.logged("ValidateNICPciHeaders: Validate NIC/BIOS Image...", 0));
    // The copy has no wildcard id: the twin takes the wildcard, the copy
    // only writes no OK line.
    EXPECT_EQ(CheckNicImageId(c.data(), zastrel::kNicWildcardChip, (uint32_t)c.size()), 0u);
    EXPECT_EQ(xovfuCheckNicImageId(c.data(), 0x1234, (uint32_t)c.size()), 1u);
    EXPECT_EQ(xovfuCheckNicImageId(c.data(), ZDEV_FU_POMET_BASE, (uint32_t)c.size()), 0u);
    Bytes e = chain({rom_image(of_type(FI_PCIR_CODE_EFI, 0x6C10, true))});
    EXPECT_EQ(xovfuValidateNICPciHeaders(e.data(), 0x7010, (uint32_t)e.size()), 0u);
    EXPECT_TRUE(flash.logged("ValidateNICPciHeaders: Invalid SSID", 0));
}

TEST_F(XovfuCopies, EfiAndFcodeChecksAnswerSevenForAMissingHeader)
{
    Bytes b = rom_image(of_type(FI_PCIR_CODE_EFI, ZDEV_CNA_G2_V9M));
    b[0] = 0;
    EXPECT_EQ(xovfuValidateEFI(b.data(), "6221", 0, (uint32_t)b.size()), 7u);
    EXPECT_EQ(ValidateEFI(b.data(), "6221", 0, (uint32_t)b.size()), 23u);
    EXPECT_EQ(xovfuValidateFCode(b.data(), "6221", 0, 0, (uint32_t)b.size()), 7u);
    EXPECT_EQ(validateFCode(b.data(), "6221", 0, 0, (uint32_t)b.size()), 23u);
}

TEST_F(XovfuCopies, FcodeCopyHasNoAlternateTable)
{
    // The 16G chip takes its sibling's FCode in the twin only.
    Bytes b = rom_image(of_type(FI_PCIR_CODE_FCODE, ZDEV_16G_B));
    EXPECT_EQ(validateFCode(b.data(), "7010", 0, 0, (uint32_t)b.size()), 0u);
    EXPECT_EQ(xovfuValidateFCode(b.data(), "7010", 0, 0, (uint32_t)b.size()), 11u);
}

TEST_F(XovfuCopies, UpdateImageWritesFourBlanksAndAZeroBoundedByTheBlock)
{
    select_sink(this);
    Bytes twin = rom_image(bios(ZDEV_CNA_G2_V9M)), copy = twin;
    memset(&twin[68], 'x', 19);
    memset(&copy[68], 'x', 19);
    char hw[16];
    snprintf(hw, sizeof(hw), "KZP%04X", ZDEV_CNA_G2_V9M);
    ASSERT_EQ(UpdateImage(0, 0x1111, twin.data(), "ZM1", hw, 0, (uint32_t)twin.size()), 0u);
    ASSERT_EQ(xovfuUpdateImage(0, 0x1111, copy.data(), "ZM1", hw, 0, (uint32_t)copy.size()), 0u);
    EXPECT_EQ(std::string((char *)&twin[68], 4), "ZM1 ");
    EXPECT_EQ(copy[71], ' ');
    EXPECT_EQ(copy[74], ' ');
    EXPECT_EQ(copy[75], 0);
    EXPECT_TRUE(flash.logged("xovfuUpdateImage: HBA Model is \"ZM1\"", 0));
    // A long name: the tail stops at the model block's end (byte 86).
    Bytes longer = rom_image(bios(ZDEV_CNA_G2_V9M));
    longer[87] = 0x5A;
    ASSERT_EQ(xovfuUpdateImage(0, 0, longer.data(), "ABCDEFGHIJKLMNOPQRSTU", hw, 0, (uint32_t)longer.size()), 0u);
    EXPECT_EQ(std::string((char *)&longer[68], 17), "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(longer[85], ' ');
    EXPECT_EQ(longer[86], ' ');
    EXPECT_EQ(longer[87], 0x5A);
}

TEST_F(XovfuCopies, CopiesDoNotKnowTheNewestGenerations)
{
    select_sink(this);
    Bytes b = rom_image(bios(ZDEV_32G_F1));
    char hw[16];
    snprintf(hw, sizeof(hw), "KZP%04X", ZDEV_32G_F1);
    EXPECT_EQ(UpdateImage(0, 0, b.data(), "M", hw, 0, (uint32_t)b.size()), 0u);
    EXPECT_EQ(xovfuUpdateImage(0, 0, b.data(), "M", hw, 0, (uint32_t)b.size()), 9u);
    std::string line = std::string("xovfuUpdateImage: Unknown hardware type (") + hw + ")!";
    EXPECT_TRUE(flash.logged(line, 3));
    Bytes efi = rom_image(of_type(FI_PCIR_CODE_EFI, ZDEV_32G_F1));
    EXPECT_EQ(UpdateImageEFI(0, 0, efi.data(), hw, 0, (uint32_t)efi.size()), 0u);
    EXPECT_EQ(xovfuUpdateImageEFI(0, 0, efi.data(), hw, 0, (uint32_t)efi.size()), 9u);
}

TEST_F(XovfuCopies, CommonEfiListIsCutToNineModels)
{
    // The tenth model of the common EFI list is the twin's only.
    std::vector<uint16_t> listed;
    for (const auto &row : zastrel::kBootChips)
        if ((row.uses & zastrel::kBootEfiCommon) != 0)
            listed.push_back(row.id);
    ASSERT_GT(listed.size(), 9u);
    char chip[8];
    snprintf(chip, sizeof(chip), "%04X", listed[8]);
    EXPECT_EQ(xovfuIsCommonEFIImage(nullptr, chip), 1u);
    snprintf(chip, sizeof(chip), "%04X", listed[9]);
    EXPECT_EQ(isCommonEFIImage(nullptr, chip), 1u);
    EXPECT_EQ(xovfuIsCommonEFIImage(nullptr, chip), 0u);
}

TEST_F(XovfuCopies, UpdateAllPciHeadersEndsWithTheCopysExitLine)
{
    select_sink(this);
    Bytes c = chain({rom_image(bios(ZDEV_CNA_G3_FC, false)), rom_image(of_type(FI_PCIR_CODE_FCODE, ZDEV_CNA_G3_FC, true))});
    ASSERT_EQ(xovfuUpdateAllPciHeaders(c.data(), 0x1111, 0x2222, ZDEV_CNA_G3_FC, "ZM", (uint32_t)c.size()), 0u);
    EXPECT_TRUE(flash.logged("UpdateAllPciHeaders:.......Exit!", 0));
    EXPECT_TRUE(flash.logged("UpdateAllPciHeaders: Last Image Udpated", 0));
    EXPECT_TRUE(flash.logged("UpdateAllPciHeaders: Updating FCODE Image", 0));
    EXPECT_FALSE(flash.logged_prefix("UpdateAllPciHeaders: return"));
}

namespace {

// A BIOS image with the "SVID" tag and value and, when marked, the
// defaults marker at 0x100 followed by a block of `fill`.
Bytes defaults_bios(uint16_t svid, bool marked, uint8_t fill, bool last, uint16_t blocks = 2)
{
    RomLayout s = bios(ZDEV_CNA_G2_V9M, last, false);
    s.blocks = blocks;
    Bytes b = rom_image(s);
    memcpy(&b[28], "SVID", 4);
    put16(&b[32], svid);
    if (marked) {
        memcpy(&b[0x100], "MEKZP ", 6);
        memset(&b[0x102 + 5], fill, 512 - 5);
    }
    ComputeChecksum(1, b.data(), 0, (uint32_t)b.size());
    return b;
}

} // namespace

TEST_F(XovfuCopies, DefaultsCarriedFromTheOldBiosImage)
{
    Bytes old_chain = defaults_bios(0xAAAA, true, 0x11, true);
    Bytes fresh = defaults_bios(0xBBBB, true, 0x22, true);
    ASSERT_EQ(xovfuPreserveKZPDefaults(old_chain.data(), fresh.data(), (uint32_t)fresh.size()), 0u);
    EXPECT_EQ(get16(&fresh[32]), 0xAAAA);
    EXPECT_EQ(fresh[0x110], 0x11);
    uint8_t sum = 0;
    for (size_t i = 0; i + 2 < fresh.size(); i++)
        sum = (uint8_t)(sum + fresh[i]);
    EXPECT_EQ((uint8_t)(sum + fresh.back()), 0);

    // Either marker missing: the vendor id moves, the checksum byte stays.
    Bytes unmarked = defaults_bios(0xBBBB, false, 0, true);
    uint8_t check = unmarked.back();
    ASSERT_EQ(xovfuPreserveKZPDefaults(old_chain.data(), unmarked.data(), (uint32_t)unmarked.size()), 0u);
    EXPECT_EQ(get16(&unmarked[32]), 0xAAAA);
    EXPECT_EQ(unmarked.back(), check);
}

TEST_F(XovfuCopies, DefaultsSkipALeadingEfiImageAndRefuseOversizedBios)
{
    Bytes efi = rom_image(of_type(FI_PCIR_CODE_EFI, ZDEV_CNA_G2_V9M, false));
    Bytes next = defaults_bios(0xBBBB, true, 0x22, true);
    Bytes fresh = chain({efi, next});
    Bytes old_chain = defaults_bios(0xAAAA, true, 0x11, true);
    old_chain.resize(fresh.size(), 0);
    ASSERT_EQ(xovfuPreserveKZPDefaults(old_chain.data(), fresh.data(), (uint32_t)fresh.size()), 0u);
    EXPECT_TRUE(std::equal(efi.begin(), efi.end(), fresh.begin()));
    EXPECT_EQ(get16(&fresh[efi.size() + 32]), 0xAAAA);
    EXPECT_EQ(fresh[efi.size() + 0x110], 0x11);

    Bytes big = defaults_bios(0xBBBB, true, 0x22, true);
    big[2] = 200; // 100 KiB claimed in a 1 KiB buffer
    Exact exact(big);
    Exact old_exact(old_chain);
    EXPECT_EQ(xovfuPreserveKZPDefaults(old_exact.data.get(), exact.data.get(), exact.size), 0xFFFFFFFFu);
}

// Layout table routines.
namespace {

Bytes v9m_table(uint16_t version)
{
    Image img;
    img.version = version;
    img.comps = {Comp(0x2E, {1, 2, 3}, 0, 0, Bytes(64, 1))};
    img.lists = {CardList{0, {card(ZDEV_FU_V9M_BASE, 0xFFFF, 0xFFFF)}}, CardList{2, {card(ZDEV_FU_V9M_BASE + 1, 0x10, 0x20)}}};
    return img.build();
}

} // namespace

TEST_F(XovfuCopies, HeaderCheckTakesTableVersionsOneAndTwo)
{
    select_sink(this);
    const std::pair<uint16_t, uint32_t> cases[] = {{1, 0}, {2, 0}, {3, 25}, {0, 25}};
    for (const auto &c : cases) {
        Bytes b = v9m_table(c.first);
        EXPECT_EQ(xovfuValidateILTImageHeader(ZDEV_FU_V9M_BASE + 1, 0x20, 0x10, b.data(), (uint32_t)b.size()),
                  c.second)
            << c.first;
    }
    Bytes b = v9m_table(2);
    b[8] ^= 0x55; // a wrong table checksum is only logged
    EXPECT_EQ(xovfuValidateILTImageHeader(ZDEV_FU_V9M_BASE + 1, 0x20, 0x10, b.data(), (uint32_t)b.size()), 0u);
    EXPECT_TRUE(flash.logged_prefix("xovfuValidateILTImageHeader: ILT Buffer Checksum is "));
    EXPECT_EQ(xovfuValidateILTImageHeader(ZDEV_FU_V9M_BASE + 1, 0x20, 0x10, b.data(), 31), 5u);
    memcpy(b.data(), "ZXXX", 4);
    EXPECT_EQ(xovfuValidateILTImageHeader(ZDEV_FU_V9M_BASE + 1, 0x20, 0x10, b.data(), (uint32_t)b.size()), 6u);
    // A Pomet adapter is not served by the V9M lists.
    Bytes v = v9m_table(2);
    EXPECT_EQ(xovfuValidateILTImageHeader(ZDEV_FU_POMET_BASE + 1, 0x20, 0x10, v.data(), (uint32_t)v.size()), 5u);
}

TEST_F(XovfuCopies, HeaderCheckRefusesATableRunningPastTheImage)
{
    Bytes b = v9m_table(2);
    put16(&b[10], 200); // entries past the buffer
    Exact e(b);
    EXPECT_EQ(xovfuValidateILTImageHeader(ZDEV_FU_V9M_BASE + 1, 0x20, 0x10, e.data.get(), e.size), 5u);
}

TEST_F(XovfuCopies, CardTypeEntryCompareMatchesWithinTheFamily)
{
    struct Case {
        uint16_t entry_device, ssvid, ssdid;
        uint32_t adapter, a_ssdid, a_ssvid;
        uint32_t want;
    };
    const Case cases[] = {
        {ZDEV_FU_V9M_BASE, 0xFFFF, 0xFFFF, ZDEV_FU_V9M_BASE + 1, 0x20, 0x10, 1},
        {ZDEV_FU_V9M_BASE, 0x10, 0x20, ZDEV_FU_V9M_BASE + 2, 0xFFFF, 0xFFFF, 1},
        {ZDEV_FU_V9M_BASE, 0x10, 0x20, ZDEV_FU_V9M_BASE + 1, 0x20, 0x10, 1},
        {ZDEV_FU_V9M_BASE, 0x10, 0x21, ZDEV_FU_V9M_BASE + 1, 0x20, 0x10, 0},
        {ZDEV_FU_V9M_BASE, 0xFFFF, 0xFFFF, ZDEV_FU_POMET_BASE + 1, 0x20, 0x10, 0},
        {ZDEV_FU_POMET_FC, 0xFFFF, 0xFFFF, ZDEV_FU_POMET_BASE + 1, 0x20, 0x10, 1},
        {ZDEV_FU_DRUNE_BASE + 4, 0xFFFF, 0xFFFF, ZDEV_FU_DRUNE_BASE + 1, 0x20, 0x10, 1},
        {ZDEV_WANDREL_A, 0xFFFF, 0xFFFF, ZDEV_WANDREL_A + 1, 0x20, 0x10, 1},
    };
    for (const Case &c : cases) {
        Bytes e(8, 0);
        put16(&e[0], ZASTREL_PCI_VENDOR_ID);
        put16(&e[2], c.entry_device);
        put16(&e[4], c.ssvid);
        put16(&e[6], c.ssdid);
        auto *entry = reinterpret_cast<const ILT_CardTypeList_Entry_t *>(e.data());
        EXPECT_EQ(xovfuILT_CardTypeList_CompareSignature(entry, c.adapter, c.a_ssdid, c.a_ssvid), c.want)
            << std::hex << c.entry_device << " " << c.adapter;
        put16(&e[0], 0x1234); // another vendor never matches
        EXPECT_EQ(xovfuILT_CardTypeList_CompareSignature(entry, c.adapter, c.a_ssdid, c.a_ssvid), 0u);
    }
}

TEST_F(XovfuCopies, SumsReturnTheTwosComplement)
{
    const uint8_t words[4] = {1, 0, 2, 0};
    EXPECT_EQ(xovfuHLPR_Sum16(words, 2), 0xFFFDu);
    EXPECT_EQ(xovfuCalculateChksum(words, 2) & 0xFFFFu, 3u);
    EXPECT_EQ(xovfuHLPR_Sum16(words, 0), 0u);
    const uint8_t dwords[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(xovfuHLPR_Sum32(dwords, 2), 0xFFFFFFFDu);
    Bytes loc = locator();
    EXPECT_EQ(xovfuValidateFLTLocator(loc.data()), 1u);
    memcpy(loc.data(), "zflt", 4);
    put16(&loc[14], 0);
    uint16_t sum = 0;
    for (int i = 0; i < 8; i++)
        sum = (uint16_t)(sum + get16(&loc[2 * i]));
    put16(&loc[14], (uint16_t)(0u - sum));
    EXPECT_EQ(ValidateFLTLocator(loc.data()), 1u);
    EXPECT_EQ(xovfuValidateFLTLocator(loc.data()), 0u);
}

TEST_F(XovfuCopies, TimeStampWritesItsWordAndATableThatSumsToZero)
{
    Bytes b = v9m_table(2);
    Bytes out(b.size(), 0);
    ASSERT_EQ(xovfuUdpateTimeStamp(out.data(), b.data(), (uint32_t)b.size()), 1u);
    uint32_t n = get16(&b[10]);
    EXPECT_EQ(get16(&out[32 * n + 12]), 0x1400);
    uint16_t sum = 0;
    for (uint32_t i = 0; i < get16(&b[6]) / 2; i++)
        sum = (uint16_t)(sum + get16(&out[2 * i]));
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(xovfuUdpateTimeStamp(out.data(), b.data(), 40), 0u);
}
