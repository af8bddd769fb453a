// The flash utility's versions: image versions (layout table and the
// multi-boot block), the table bounds and chip-revision checks, supported
// adapters V1 to V3, the version texts of an adapter's flash and a port's
// boot information.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "flashimage/bootcode.h"
#include "ilt_builder.h"
#include "xovfu_fixture.h"

using XovfuVersions = XovfuTest;

namespace {

// The tests address an adapter's functions as offsets from its base id: the base goes with the NIC
// boot code in 0x2E, base + 1 with the FC or FCoE boot code, and base + 2 with the iSCSI boot code
// in 0x4F.
const uint16_t kV9M = ZDEV_FU_V9M_BASE, kPomet = ZDEV_FU_POMET_BASE, kDrune = ZDEV_FU_DRUNE_BASE;

// A multi-boot image whose expected texts can be read off its builders: 4, 21, 5 for the image
// itself, revisions 1.2 and 3.4 in the three boot chains, and a number triple for each firmware
// component. BootVersionTextForms replaces components by position, and TableBoundsCheck computes
// its cut from there being seven, so adding or reordering entries affects both.
Image v9m_image()
{
    Image img;
    img.version = 2;
    img.mbi = {4, 21, 5};
    img.comps = {
        Comp(0x2E, {}, 0, 0, xovfu_boot_chain(kV9M)),
        Comp(0x07, {}, 0, 0, xovfu_boot_chain(kV9M + 1)),
        Comp(0x4F, {}, 0, 0, xovfu_boot_chain(kV9M + 2)),
        Comp(0x70, {}, 0, 0, trailer_comp(0x400, 0x40400000u, {1, 2, 3})),
        Comp(0x72, {}, 0, 0, trailer_comp(0x400, 0x40400002u, {2, 3, 4})),
        Comp(0x73, {}, 0, 0, trailer_comp(0x400, 0x40400001u, {1, 2, 3})),
        Comp(0x97, {}, 0, 0, nic_fw({4, 5, 6})),
    };
    img.lists = {CardList{0, {card(kV9M, 0xFFFF, 0xFFFF)}}};
    return img;
}

} // namespace

TEST_F(XovfuVersions, ImageVersionsFromTheLayoutTable)
{
    Bytes b = v9m_image().build();
    FlashVersionTexts v;
    ASSERT_EQ(xovfuGetFirmwareImageVersion(&v, (uint32_t)b.size(), b.data()), 0u);
    // The first text pads the second and third numbers to two digits and the F2 text does not, so
    // 4, 21, 5 becomes 4.21.05 in one and 4.21.5 in the other.
    EXPECT_STREQ(v.MultiBootVersion, "4.21.05");
    EXPECT_STREQ(v.MultiBootVersionF2, "4.21.5");
    EXPECT_STREQ(v.NICFirmwareVersion, "4.05.06");
    EXPECT_STREQ(v.NicBiosBoot, "0.0.1.2");
    EXPECT_STREQ(v.NicEFIBoot, "0.0.3.4");
    EXPECT_STREQ(v.FCBiosBoot, "1.2");
    EXPECT_STREQ(v.FCEFIBoot, "3.4");
    EXPECT_STREQ(v.iSCSIBiosBoot, "1.2");
    EXPECT_STREQ(v.iSCSIEFIBoot, "3.4");
    // CRBInit is taken from component 0x70, PegTune from 0x73 and BootLoader from 0x72.
    EXPECT_STREQ(v.CRBInit, "1.2.3");
    EXPECT_STREQ(v.PegTune, "1.2.3");
    EXPECT_STREQ(v.BootLoader, "2.3.4");
    // The image has no 0xA4 component, and its chains hold a BIOS and an EFI image but no FCode
    // image. A version that is not there is an empty text and leaves the status at 0.
    EXPECT_STREQ(v.FCoEFirmwareVersion, "");
    EXPECT_STREQ(v.NicFCodeBoot, "");
}

TEST_F(XovfuVersions, BootVersionTextForms)
{
    Image img = v9m_image();
    // A revision with four hex digits of which three differ from zero shows the order in which the
    // NIC text takes them; 0x0102 alone would leave that open.
    img.comps[0].data = xovfu_boot_chain(kV9M, FI_PCIR_CODE_EFI, 0x120A);
    img.comps[1].data = xovfu_boot_chain(kV9M + 1, FI_PCIR_CODE_EFI, 0x0005);
    Bytes b = img.build();
    FlashVersionTexts v;
    ASSERT_EQ(xovfuGetFirmwareImageVersion(&v, (uint32_t)b.size(), b.data()), 0u);
    // The NIC text interleaves the two bytes: the high digits of both bytes come first, then the
    // low digits. 0x12 and 0x0A give 1, 0, 2, a.
    EXPECT_STREQ(v.NicBiosBoot, "1.0.2.a");
    // The FC text is the high byte, a dot and the low byte. Major 0 is reported here, while the
    // adapter's reader leaves such a BIOS version empty.
    EXPECT_STREQ(v.FCBiosBoot, "0.5");
}

TEST_F(XovfuVersions, MultiBootBlockOfAnOlderImage)
{
    // Without a layout table the versions come from a block 64 bytes below 0xC0000: the four
    // signature bytes at 0xBFFC0, then the three version numbers as single bytes from offset 4.
    Bytes b(0xC0002, 0);
    memcpy(&b[0xBFFC0], "ZMBV", 4);
    b[0xBFFC4] = 3;
    b[0xBFFC5] = 4;
    b[0xBFFC6] = 5;
    FlashVersionTexts v;
    ASSERT_EQ(xovfuGetFirmwareImageVersion(&v, (uint32_t)b.size(), b.data()), 0u);
    EXPECT_STREQ(v.MultiBootVersion, "3.04.05");
    EXPECT_STREQ(v.MultiBootVersionF2, "3.4.5");
    // The same buffer is refused once the stated size is one byte below 0xC0002, so it is the size
    // argument that decides, not the presence of the block.
    EXPECT_EQ(xovfuGetFirmwareImageVersion(&v, 0xC0001, b.data()), 25u);
    EXPECT_EQ(xovfuGetFirmwareImageVersion(&v, 16, b.data()), 25u);
    // Long enough, but with neither a layout table nor the signature, which gives the same status
    // as a short image.
    Bytes other(0xC0002, 0);
    EXPECT_EQ(xovfuGetFirmwareImageVersion(&v, (uint32_t)other.size(), other.data()), 25u);
    // A missing result record has its own status, 1, even though the 4-byte image is too short as
    // well.
    EXPECT_EQ(xovfuGetFirmwareImageVersion(nullptr, 4, b.data()), 1u);
}

TEST_F(XovfuVersions, TableBoundsCheck)
{
    Bytes b = v9m_image().build();
    // This check answers 1 for a good table and 0 for a refused one, the reverse of the status
    // codes returned by the version functions.
    EXPECT_EQ(xovfuILT_ValidateILTHeader(b.data(), (uint32_t)b.size()), 1u);
    // One byte less than the 32-byte table header.
    EXPECT_EQ(xovfuILT_ValidateILTHeader(b.data(), 31), 0u);
    Bytes many = b;
    // Offset 10 holds the component count. The buffer then grows to 8384 bytes, more than the 32 +
    // 257 * 32 = 8256 that the header and entries take, so the count itself is refused and not a
    // lack of room.
    put16(&many[10], 257);
    many.resize(32 * 260 + 64, 0);
    EXPECT_EQ(xovfuILT_ValidateILTHeader(many.data(), (uint32_t)many.size()), 0u);
    Image big;
    // The 1025 cards are really present in the built image, so again the number is what is
    // refused.
    big.lists = {CardList{0, std::vector<CardEntry>(1025, card(kV9M, 0xFFFF, 0xFFFF))}};
    Bytes l = big.build();
    EXPECT_EQ(xovfuILT_ValidateILTHeader(l.data(), (uint32_t)l.size()), 0u);
    // The header and seven component entries take 32 * 8 = 256 bytes. Keeping 36 more ends the
    // data at byte 292, inside the card list that follows them.
    Exact cut(Bytes(b.begin(), b.begin() + 32 * 8 + 36));
    EXPECT_EQ(xovfuILT_ValidateILTHeader(cut.data.get(), cut.size), 0u);
}

TEST_F(XovfuVersions, ChipRevisionCheck)
{
    Image img;
    // Neither component names a chip revision, so the accepted revision follows from which NIC
    // firmware code is present: 0x74 goes with 0x54, and 0x97 with 0x58.
    img.comps = {Comp(0x74, {}, 0, 0, Bytes(16, 0)), Comp(0x2E, {}, 0, 0, Bytes(16, 0))};
    Bytes b74 = img.build();
    img.comps[0].code = 0x97;
    Bytes b97 = img.build();
    EXPECT_EQ(xovfuValidateILTChipVersion(0x54, b74.data(), (uint32_t)b74.size()), 0u);
    EXPECT_EQ(xovfuValidateILTChipVersion(0x54, b97.data(), (uint32_t)b97.size()), 26u);
    EXPECT_EQ(xovfuValidateILTChipVersion(0x58, b97.data(), (uint32_t)b97.size()), 0u);
    EXPECT_EQ(xovfuValidateILTChipVersion(0x58, b74.data(), (uint32_t)b74.size()), 26u);
    // Revision 0 does not act as a wildcard on the adapter's side.
    EXPECT_EQ(xovfuValidateILTChipVersion(0, b97.data(), (uint32_t)b97.size()), 26u);
    // A revision named by a component takes precedence over the one implied by 0x97: the image now
    // fits 0x5C and no longer 0x58.
    img.comps[1].chip_rev = 0x5C;
    Bytes named = img.build();
    EXPECT_EQ(xovfuValidateILTChipVersion(0x58, named.data(), (uint32_t)named.size()), 26u);
    EXPECT_EQ(xovfuValidateILTChipVersion(0x5C, named.data(), (uint32_t)named.size()), 0u);
    // An image too short to hold its table gives 5, which keeps it apart from the 26 of a revision
    // mismatch.
    EXPECT_EQ(xovfuValidateILTChipVersion(0x58, named.data(), 16), 5u);
}

TEST_F(XovfuVersions, SupportedAdaptersV1AndV2)
{
    Image img;
    img.comps = {Comp(0x74, {}, 0, 0, Bytes(16, 0)), Comp(0x97, {}, 0, 0, Bytes(16, 0)),
                 Comp(0x2E, {}, 0, 0, Bytes(16, 0))};
    // List 0 is the default and is passed over because other lists exist. The card given twice in
    // list 1 is reported once, so four cards yield two adapters.
    img.lists = {CardList{0, {card(kV9M, 0xFFFF, 0xFFFF)}},
                 CardList{1, {card(kV9M + 1, 0x10, 0x20), card(kV9M + 1, 0x10, 0x20)}},
                 CardList{2, {card(kV9M + 2, 0x11, 0x21)}}};
    Bytes b = img.build();
    XovfuSupportedAdapter *list = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(xovfuGetFirmwareImageSupportedAdapters(&list, &count, b.data(), (uint32_t)b.size()), 0u);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(list[0].DeviceId, kV9M + 1u);
    EXPECT_EQ(list[0].VendorId, (uint32_t)ZASTREL_PCI_VENDOR_ID);
    EXPECT_EQ(list[0].SubsystemDeviceId, 0x20u);
    EXPECT_EQ(list[0].SubsystemVendorId, 0x10u);
    EXPECT_EQ(list[1].DeviceId, kV9M + 2u);
    // The adapter array and the revision text are allocated by the callee and belong to the
    // caller, who releases them with CoreFree before the variables are used again.
    CoreFree(list);
    char *text = nullptr;
    ASSERT_EQ(xovfuGetFirmwareImageSupportedAdaptersV2(&list, &count, &text, b.data(), (uint32_t)b.size()), 0u);
    // With no named revisions the text is derived from the firmware codes: 0x74 contributes B0 and
    // 0x97 contributes C0.
    EXPECT_STREQ(text, "B0, C0");
    CoreFree(list);
    CoreFree(text);

    // A lone default list is used; named revisions are named.
    Image single;
    // Revision 0x55 has a name, B1, while 0x77 has none and is printed as a hex number.
    single.comps = {Comp(0x2E, {}, 0, 0x55, Bytes(16, 0)), Comp(0x2E, {}, 0, 0x77, Bytes(16, 0))};
    single.lists = {CardList{0, {card(kPomet + 1, 0xFFFF, 0xFFFF)}}};
    Bytes s = single.build();
    ASSERT_EQ(xovfuGetFirmwareImageSupportedAdaptersV2(&list, &count, &text, s.data(), (uint32_t)s.size()), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(text, "B1, 0x77");
    CoreFree(list);
    CoreFree(text);

    // With no components there is nothing to derive a revision from. The call still succeeds and
    // lists the adapter.
    Image none;
    none.lists = {CardList{0, {card(kPomet + 1, 0xFFFF, 0xFFFF)}}};
    Bytes n = none.build();
    ASSERT_EQ(xovfuGetFirmwareImageSupportedAdaptersV2(&list, &count, &text, n.data(), (uint32_t)n.size()), 0u);
    EXPECT_STREQ(text, "UNKNOWN");
    CoreFree(list);
    CoreFree(text);

    Bytes junk(64, 0);
    EXPECT_EQ(xovfuGetFirmwareImageSupportedAdaptersV2(&list, &count, &text, junk.data(), 64), 25u);
    // The variable still held the pointer freed above, so null here shows that a failing call
    // clears it and the caller has nothing to free.
    EXPECT_EQ(text, nullptr);
}

TEST_F(XovfuVersions, SupportedAdaptersV3OfAnOlderFirmwareFile)
{
    Bytes b(4096, 0);
    // There is no layout table in this file; the 16-byte tag alone identifies it. The adapters
    // then come without subsystem ids (0xFFFF) and the revision text is NA.
    memcpy(&b[1000], "Kzp24xx-Firmware", 16);
    XovfuSupportedAdapter *list = nullptr;
    uint32_t count = 0;
    char *text = nullptr;
    ASSERT_EQ(xovfuGetFirmwareImageSupportedAdaptersV3(&list, &count, &text, b.data(), (uint32_t)b.size()), 0u);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(list[0].SubsystemDeviceId, 0xFFFFu);
    EXPECT_STREQ(text, "NA");
    CoreFree(list);
    CoreFree(text);
    // The tag must lie wholly inside the image.
    EXPECT_EQ(xovfuFindLegacyFirmwareTag(b.data(), 1015, "24"), 0u);
    // The tag covers bytes 1000 to 1015, so 1016 is the smallest size that contains it. This
    // function returns 1 for found, and its last argument must match the digits in the tag.
    EXPECT_EQ(xovfuFindLegacyFirmwareTag(b.data(), 1016, "24"), 1u);
    EXPECT_EQ(xovfuFindLegacyFirmwareTag(b.data(), 4096, "25"), 0u);
}

namespace {

// A firmware region whose version text follows "ersion" at `at`.
Bytes version_region(uint32_t size, uint32_t at, const char *text)
{
    // The filler is blanks, and the text is copied without a terminator, so a reader has to stop
    // at a blank or at the end of the region. The caller must keep at + 6 + the text length within
    // size.
    Bytes b(size, 0x20);
    memcpy(&b[at], "ersion", 6);
    memcpy(&b[at + 6], text, strlen(text));
    return b;
}

// The NIC firmware version as the adapter's flash holds it: two single bytes at 4 and 5, then a
// 16-bit number at 6, which is what lets the third part exceed 255.
Bytes nic_fw_region(uint8_t a, uint8_t b, uint16_t c)
{
    Bytes r(64, 0);
    r[4] = a;
    r[5] = b;
    put16(&r[6], c);
    return r;
}

// The FCoE boot code sits in 0x07 on the V9M adapter and in 0xA2 on the other two, hence the
// parameter. The three trailer components get different numbers so that a mix-up between their
// texts would show.
void converged_flash(FakeFlash &f, uint16_t base, uint32_t fcoe_region)
{
    // Keyword V9 stores the multi-boot version as two digits per part: 042105 is read as 4, 21,
    // 05.
    f.set(0x81, vpd_image("ID", {{"V9", "042105"}}));
    f.set(0x97, nic_fw_region(4, 7, 300));
    f.set(0x2E, xovfu_boot_chain(base));
    f.set(fcoe_region, xovfu_boot_chain((uint16_t)(base + 1)));
    f.set(0x4F, xovfu_boot_chain((uint16_t)(base + 2)));
    f.set(0x73, trailer_comp(0x100, 0x40400001u, {1, 2, 3}));
    f.set(0x70, trailer_comp(0x100, 0x40400000u, {2, 3, 4}));
    f.set(0x72, trailer_comp(0x100, 0x40400002u, {3, 4, 5}));
}

} // namespace

TEST_F(XovfuVersions, AdapterVersionsOfAV9MAdapter)
{
    // The id must be enrolled before the call, since the callbacks are looked up by device id; an
    // id that is not in the table gives 2.
    enroll(kV9M + 1);
    converged_flash(flash, kV9M, 0x07);
    FlashVersionTexts v;
    ASSERT_EQ(xovfuGetFlashVersions(&dev, kV9M + 1, 0, &v), 0u);
    EXPECT_STREQ(v.MultiBootVersion, "4.21.05");
    EXPECT_STREQ(v.MultiBootVersionF2, "4.21.5");
    EXPECT_STREQ(v.NICFirmwareVersion, "4.7.300"); // from 0x97: no 0x74 in the layout
    EXPECT_STREQ(v.NicBiosBoot, "0.0.1.2");
    EXPECT_STREQ(v.FCoEBiosBoot, "1.2");
    EXPECT_STREQ(v.FCoEEFIBoot, "3.4");
    EXPECT_STREQ(v.iSCSIBiosBoot, "1.2");
    EXPECT_STREQ(v.PegTune, "1.2.3");
    EXPECT_STREQ(v.CRBInit, "2.3.4");
    EXPECT_STREQ(v.BootLoader, "3.4.5");
    // On the adapter, region 0x07 fills the FCoE texts, whereas the image reader reports the
    // component with that code as FC.
    EXPECT_STREQ(v.FCBiosBoot, "");

    // When both firmware regions exist, 0x74 is preferred to 0x97.
    flash.set(0x74, nic_fw_region(9, 9, 9));
    ASSERT_EQ(xovfuGetFlashVersions(&dev, kV9M + 1, 0, &v), 0u);
    EXPECT_STREQ(v.NICFirmwareVersion, "9.9.9");
}

TEST_F(XovfuVersions, AdapterVersionsOfAPometAdapter)
{
    enroll(kPomet + 1);
    converged_flash(flash, kPomet, 0xA2);
    // The reported text drops the blanks around the version and the closing dollar sign.
    flash.set(0xA4, version_region(256, 223, " 2.01.05 $"));
    flash.set(0x01, version_region(256, 10, "8.5.1"));
    flash.set(0x07, xovfu_boot_chain(ZDEV_FU_POMET_FC, FI_PCIR_CODE_FCODE, 0x0005));
    FlashVersionTexts v;
    ASSERT_EQ(xovfuGetFlashVersions(&dev, kPomet + 1, 0, &v), 0u);
    EXPECT_STREQ(v.FCoEFirmwareVersion, "2.01.05");
    EXPECT_STREQ(v.FCFirmwareVersion, "8.5.1");
    EXPECT_STREQ(v.FCoEBiosBoot, "1.2");
    EXPECT_STREQ(v.FCBiosBoot, ""); // major 0 is not reported
    EXPECT_STREQ(v.FCFCodeBoot, "3.4");

    // One byte further than the 223 used above, the marker is no longer found. The record still
    // held 2.01.05, so the empty text also shows that the call clears old results.
    flash.set(0xA4, version_region(256, 224, "2.01.05"));
    ASSERT_EQ(xovfuGetFlashVersions(&dev, kPomet + 1, 0, &v), 0u);
    EXPECT_STREQ(v.FCoEFirmwareVersion, "");
    // A region of 255 bytes yields no version, although the marker lies well inside it; the one
    // read above has 256.
    flash.set(0xA4, version_region(255, 10, "2.01.05"));
    ASSERT_EQ(xovfuGetFlashVersions(&dev, kPomet + 1, 0, &v), 0u);
    EXPECT_STREQ(v.FCoEFirmwareVersion, "");
}

TEST_F(XovfuVersions, AdapterVersionsOfADruneAdapter)
{
    enroll(kDrune + 1);
    converged_flash(flash, kDrune, 0xA2);
    FlashVersionTexts v;
    ASSERT_EQ(xovfuGetFlashVersions(&dev, kDrune + 1, 0, &v), 0u);
    EXPECT_STREQ(v.NicBiosBoot, "0.0.1.2");
    EXPECT_STREQ(v.FCoEBiosBoot, "1.2");
    EXPECT_STREQ(v.iSCSIEFIBoot, "3.4");
}

TEST_F(XovfuVersions, AdapterVersionFailures)
{
    FlashVersionTexts v;
    EXPECT_EQ(xovfuGetFlashVersions(&dev, kV9M + 1, 0, &v), 2u);
    // Nothing is enrolled yet, so 27 shows that the missing record is noticed before the device
    // lookup.
    EXPECT_EQ(xovfuGetFlashVersions(&dev, kV9M + 1, 0, nullptr), 27u);
    enroll(kV9M + 1);
    converged_flash(flash, kV9M, 0x07);
    // A region that is present but cannot be read ends the call with the callback's status and a
    // level 3 log line, unlike an absent region, which leaves its texts empty.
    flash.read_fail[0x4F] = 1;
    EXPECT_EQ(xovfuGetFlashVersions(&dev, kV9M + 1, 0, &v), 1u);
    EXPECT_TRUE(flash.logged("xovfuGetFlashVersions: xovfuReadFlashRegion(iSCSI BOOT 4f) failed with error 1", 3));
    flash.read_fail.clear();
    // A readable VPD without a version keyword is no failure: the multi-boot text just stays
    // empty.
    flash.set(0x81, vpd_image("ID", {{"PN", "X"}}));
    ASSERT_EQ(xovfuGetFlashVersions(&dev, kV9M + 1, 0, &v), 0u);
    EXPECT_STREQ(v.MultiBootVersion, "");
    // A boot chain opening with a PXE image is unknown to the generic
    // reader.
    Bytes pxe = chain({rom_image(of_type(FI_PCIR_CODE_PXE, ZDEV_WANDREL_A + 1, true))});
    FlashImageVersionInfo rec;
    memset(&rec, 0, sizeof(rec));
    // The two readers answer the same chain with different statuses, 2 from the generic one and 4
    // from the V9M one.
    EXPECT_EQ(xovfuGetImageBootVersions(pxe.data(), &rec, ZDEV_WANDREL_A + 1, (uint32_t)pxe.size()), 2u);
    EXPECT_EQ(xovfuGetV9MImageBootVersions(pxe.data(), &rec, kV9M + 3, (uint32_t)pxe.size()), 4u);
}

TEST_F(XovfuVersions, PortBootInfo)
{
    enroll(kV9M + 1);
    Bytes params(4096, 0);
    // Region 0x65 holds one 1024-byte block per port, with the flags at offset 944. Port 2
    // therefore reads at 2992.
    put16(&params[1024 * 2 + 944], 0x0312);
    put16(&params[944], 0x0900);
    flash.set(0x65, params);
    Bytes nvram(512, 0);
    // This value in region 0x15 turns on the FCoE host parameter of port 0; port 2 still reports
    // 0.
    put16(&nvram[256], 0x0008);
    flash.set(0x15, nvram);
    flash.set(0x17, Bytes(512, 0));
    XovfuPortBootInfo info;
    ASSERT_EQ(xovfuGetPortBootInfo(&dev, kV9M + 1, 2, &info), 0u);
    EXPECT_EQ(info.ISCSIFlags, 0x0312);
    // The boot mode is the high byte of the flags: 0x0312 gives 3.
    EXPECT_EQ(info.BootMode, 3);
    EXPECT_EQ(info.FCoEHostParam, 0);
    ASSERT_EQ(xovfuGetPortBootInfo(&dev, kV9M + 1, 0, &info), 0u);
    EXPECT_EQ(info.BootMode, 4); // 9 is above 4
    EXPECT_EQ(info.FCoEHostParam, 1);
    // Port 4 would read at 5040, past the 4096-byte region. The call succeeds with flags 0xFF00,
    // whose high byte also ends up as mode 4.
    ASSERT_EQ(xovfuGetPortBootInfo(&dev, kV9M + 1, 4, &info), 0u);
    EXPECT_EQ(info.ISCSIFlags, 0xFF00);
    EXPECT_EQ(info.BootMode, 4);
    // Enrolment alone is not enough: an id outside the supported families gives 2.
    enroll(ZDEV_WANDREL_A);
    EXPECT_EQ(xovfuGetPortBootInfo(&dev, ZDEV_WANDREL_A, 0, &info), 2u);
}
