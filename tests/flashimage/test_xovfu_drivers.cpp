// Combining converged images and the update drivers over an adapter's
// flash held in memory: the components meant for the adapter copied and
// adapted, the regions of the update sequence written in order with the
// table appended and the adapter's defaults carried, the stages reported,
// and a failure at each kind of region ending the writes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fcm/zastrel_ids.h>

#include "ilt_builder.h"
#include "xovfu_fixture.h"

namespace {

const uint16_t kV9M = ZDEV_FU_V9M_BASE, kPomet = ZDEV_FU_POMET_BASE, kDrune = ZDEV_FU_DRUNE_BASE;

std::vector<int32_t> &stages()
{
    static std::vector<int32_t> s;
    return s;
}
int32_t record_stage(int32_t s)
{
    stages().push_back(s);
    return 0;
}

// A boot chain: a two-block BIOS image with the "SVID" tag and a defaults
// block after the marker, then an EFI image, then a good locator.
Bytes boot_with_defaults(uint16_t id, uint16_t svid, uint8_t fill)
{
    RomLayout s = of_type(FI_PCIR_CODE_BIOS, id, false);
    s.blocks = 2;
    Bytes bios_image = rom_image(s);
    memcpy(&bios_image[28], "SVID", 4);
    put16(&bios_image[32], svid);
    memcpy(&bios_image[0x100], "MEKZP ", 6);
    memset(&bios_image[0x107], fill, 0x200);
    ComputeChecksum(1, bios_image.data(), 0, (uint32_t)bios_image.size());
    Bytes b = chain({bios_image, rom_image(of_type(FI_PCIR_CODE_EFI, id, true))});
    Bytes l = locator();
    b.insert(b.end(), l.begin(), l.end());
    return b;
}

Image v9m_image()
{
    Image img;
    img.version = 2;
    img.comps = {
        Comp(0x07, {}, 0, 0, boot_with_defaults(kV9M + 1, 0x5555, 0x22)),
        Comp(0x4F, {}, 0, 0, xovfu_boot_chain(kV9M + 2)),
        Comp(0x2E, {}, 0, 0, xovfu_boot_chain(kV9M)),
        Comp(0x70, {}, 0, 0, trailer_comp(0x400, 0x40400000u, {1, 2, 3})),
        Comp(0x72, {}, 0, 0, trailer_comp(0x400, 0x40400002u, {2, 3, 4})),
        Comp(0x73, {}, 0, 0, trailer_comp(0x400, 0x40400001u, {3, 4, 5})),
        Comp(0x97, {}, 0, 0, nic_fw({4, 5, 6})),
        Comp(0x71, {}, 0, 0, Bytes(32, 0x71)),
    };
    img.lists = {CardList{0, {card(kV9M, 0xFFFF, 0xFFFF)}}};
    return img;
}

class XovfuDriver : public XovfuTest {
  protected:
    int32_t pos = -1;
    void SetUp() override
    {
        XovfuTest::SetUp();
        setenv("FCM_SLEEP_SCALE", "0", 1);
        stages().clear();
    }
    void v9m_flash()
    {
        pos = enroll(kV9M + 1);
        flash.set(0x07, boot_with_defaults(kV9M + 1, 0xAAAA, 0x11));
        flash.find(0x07)->resize(0x1000, 0xFF);
        for (uint32_t code : {0x4Fu, 0x2Eu})
            flash.set(code, Bytes(0x1000, 0));
        for (uint32_t code : {0x70u, 0x72u, 0x73u, 0x97u})
            flash.set(code, Bytes(0x800, 0));
        flash.set(0x71, Bytes(0x100, 0x5A));
        flash.set(0x81, vpd_image("ID", {{"RM", "000000"}}));
    }
    std::vector<uint32_t> written() const
    {
        std::vector<uint32_t> w;
        for (const auto &x : flash.writes)
            w.push_back(x.first);
        return w;
    }
    uint32_t update(const Bytes &image, uint32_t id = kV9M + 1, uint32_t rev = 0x58)
    {
        return xovfuUpdateFirmwareImage2(&dev, id, rev, 0x20, 0x10, "ZC9M01", (int32_t)image.size(), image.data(),
                                         record_stage);
    }
};

} // namespace

TEST_F(XovfuDriver, V9MRunWritesTheSequenceInOrder)
{
    v9m_flash();
    Bytes image = v9m_image().build();
    ASSERT_EQ(update(image), 0u);
    EXPECT_EQ(written(), (std::vector<uint32_t>{0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97, 0x81}));
    EXPECT_EQ(stages(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const Bytes &boot = flash.writes[0].second;
    ASSERT_EQ(boot.size(), 0x1000u);
    uint32_t l = (uint32_t)v9m_image().comps[0].data.size();
    EXPECT_EQ(std::string((const char *)&boot[l], 4), "ZILT"); // the table after the component
    uint32_t t = get16(&image[6]);
    EXPECT_EQ(boot[l + t], 0xFF);
    // The adapter's defaults and subsystem vendor id came from the flash.
    EXPECT_EQ(boot[0x110], 0x11);
    EXPECT_EQ(get16(&boot[32]), 0xAAAA);
    uint8_t sum = boot[1023]; // the checksum byte; byte 1022 is not summed
    for (uint32_t i = 0; i < 1022; i++)
        sum = (uint8_t)(sum + boot[i]);
    EXPECT_EQ(sum, 0);
    // The component regions carry the component alone.
    const Bytes &fw = flash.writes[6].second;
    EXPECT_EQ(fw.size(), 0x800u);
    EXPECT_EQ(fw[0x100], 0xFF);
    EXPECT_NE(std::string((const char *)&flash.writes[1].second[0], 2), "ZI");
    // The board configuration was combined but not written.
    EXPECT_EQ((*flash.find(0x71))[0], 0x5A);
}

TEST_F(XovfuDriver, AFailedRegionEndsTheWrites)
{
    struct Case {
        uint32_t region;
        bool read;
        uint32_t status;
        std::vector<uint32_t> writes;
    };
    const std::vector<Case> cases = {
        {0x07, false, 23, {0x07}},
        {0x07, true, 23, {}}, // the boot code in flash cannot be read
        {0x4F, false, 22, {0x07, 0x4F}},
        {0x2E, false, 21, {0x07, 0x4F, 0x2E}},
        {0x70, false, 20, {0x07, 0x4F, 0x2E, 0x70}},
        {0x72, false, 19, {0x07, 0x4F, 0x2E, 0x70, 0x72}},
        {0x73, false, 11, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73}},
        {0x97, false, 24, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97}},
        {0x81, false, 39, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97, 0x81}},
    };
    Bytes image = v9m_image().build();
    for (const Case &c : cases) {
        flash = FakeFlash();
        gDeviceUpdateFunctionCount = 0;
        v9m_flash();
        (c.read ? flash.read_fail : flash.write_fail)[c.region] = 1;
        stages().clear();
        EXPECT_EQ(update(image), c.status) << std::hex << c.region;
        EXPECT_EQ(written(), c.writes) << std::hex << c.region;
        EXPECT_EQ(stages().back(), 10);
    }
}

TEST_F(XovfuDriver, ComponentsThatDoNotFitAreNotWritten)
{
    v9m_flash();
    flash.set(0x70, Bytes(16, 0)); // smaller than the CRB init component
    Bytes image = v9m_image().build();
    EXPECT_EQ(update(image), 20u);
    EXPECT_EQ(written(), (std::vector<uint32_t>{0x07, 0x4F, 0x2E}));

    // A component outside the image (one no check looks at) is not
    // combined.
    Image bad = v9m_image();
    bad.comps[7].offset = 0x7FFFFF;
    flash.writes.clear();
    flash.set(0x70, Bytes(0x800, 0));
    Bytes b = bad.build();
    EXPECT_EQ(update(b), 8u);
    EXPECT_TRUE(flash.writes.empty());
}

TEST_F(XovfuDriver, RevisionGateAndTheFirmwareOfOlderRevisions)
{
    v9m_flash();
    Bytes image = v9m_image().build();
    EXPECT_EQ(update(image, kV9M + 1, 0x51), 3u);
    EXPECT_EQ(update(image, kV9M + 1, 0x5B), 3u);
    EXPECT_TRUE(flash.writes.empty());
    ASSERT_EQ(update(image, kV9M + 1, 0x50), 0u);
    EXPECT_EQ(written(), (std::vector<uint32_t>{0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x81}));
    EXPECT_EQ(update(image, 0x1234, 0x58), 2u);
    enroll(ZDEV_FU_POMET_BASE + 1);
    EXPECT_EQ(update(image, ZDEV_FU_POMET_BASE + 1, 3), 3u);
}

TEST_F(XovfuDriver, ValidateFlashAndTheSequences)
{
    uint32_t seq[13], n = 0;
    xovfuInitV9MFlashUpdateSequence(seq, &n, 0x55, 1);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(seq[6], 0u);
    xovfuInitV9MFlashUpdateSequence(seq, &n, 0x54, 0);
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(seq[6], 0x74u);
    EXPECT_EQ(seq[7], 0x81u);
    xovfuInitPometFlashUpdateSequence(seq, &n, 0);
    EXPECT_EQ(n, 13u);
    EXPECT_EQ(seq[12], 0x16u);
    xovfuInitDruneFlashUpdateSequence(seq, &n);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(seq[9], 0x81u);

    Bytes image = v9m_image().build();
    uint16_t card_type = 0x1234;
    EXPECT_EQ(xovfuValidateFlash(kV9M + 1, 0x20, 0x10, 0x55, (uint32_t)image.size(), image.data(), nullptr, &card_type), 0u);
    EXPECT_EQ(card_type, 0u);
    EXPECT_EQ(xovfuValidateFirmwareImage(kV9M + 1, 0x20, 0x10, 0x58, (uint32_t)image.size(), image.data()), 0u);
    EXPECT_EQ(xovfuValidateFirmwareImage(0x1234, 0x20, 0x10, 0x58, (uint32_t)image.size(), image.data()), 2u);
    // A component that does not validate.
    Image broken = v9m_image();
    broken.comps[6].data = Bytes(256, 0);
    Bytes b = broken.build();
    EXPECT_EQ(xovfuValidateFlash(kV9M + 1, 0x20, 0x10, 0x58, (uint32_t)b.size(), b.data(), nullptr, nullptr), 9u);
    // Only the time-stamp entry: no region to write.
    Image none;
    none.version = 2;
    none.lists = v9m_image().lists;
    Bytes e = none.build();
    EXPECT_EQ(xovfuValidateFlash(kV9M + 1, 0x20, 0x10, 0x58, (uint32_t)e.size(), e.data(), nullptr, nullptr), 28u);
    // A Wandrel id passes the checks of the image but has no sequence.
    Image w = none;
    w.comps = {Comp(0x40, {1, 2, 3}, 0, 0, edc(0, {1, 2, 3}, 0x10000008u))};
    w.lists = {CardList{0, {card(ZDEV_WANDREL_A, 0xFFFF, 0xFFFF)}}};
    Bytes wb = w.build();
    EXPECT_EQ(xovfuValidateFlash(ZDEV_WANDREL_A, 0x20, 0x10, 0x58, (uint32_t)wb.size(), wb.data(), nullptr, nullptr),
              2u);
}

TEST_F(XovfuDriver, CombineCountsUnknownCodesAndStampsTheTable)
{
    Image img = v9m_image();
    img.comps.push_back(Comp(0x75, {}, 0, 0, Bytes(16, 0x75)));
    img.comps.push_back(Comp(0x2E, {}, 4, 0, Bytes(16, 0x44))); // another card type
    img.comps.push_back(Comp(0x73, {}, 0, 0x99, Bytes(16, 0x99))); // another revision
    Bytes image = img.build();
    Bytes update(image.size(), 0);
    XovfuAdapterInfo a;
    memset(&a, 0, sizeof(a));
    a.SubsystemVendorId = 0x10;
    a.SubsystemDeviceId = 0x20;
    a.DeviceId = kV9M + 1;
    a.ChipRevision = 0x58;
    EXPECT_EQ(xovfuCombineV9MImageComponentsInBuffer(update.data(), image.data(), (uint32_t)image.size(), 0, a), 9u);
    EXPECT_EQ(std::string((const char *)update.data(), 4), "ZILT");
    uint32_t n = get16(&image[10]);
    EXPECT_EQ(get16(&update[32 * n + 12]), 0x1400);
    // A damaged locator after the FCoE boot code fails its copy.
    Image bad = v9m_image();
    Bytes &fcoe = bad.comps[0].data;
    fcoe[fcoe.size() - 3] ^= 1;
    Bytes bi = bad.build();
    Bytes out(bi.size(), 0);
    EXPECT_EQ(xovfuCombineV9MImageComponentsInBuffer(out.data(), bi.data(), (uint32_t)bi.size(), 0, a), 238u);
    EXPECT_EQ(xovfuCombineV9MImage(out.data(), region_of(bi, 0), bi.data(), (uint32_t)bi.size(), a), 0xFFFFFFEEu);
    // An empty table combines nothing but is still copied.
    Image none;
    none.version = 2;
    Bytes e = none.build();
    Bytes eo(e.size(), 0);
    EXPECT_EQ(xovfuCombinePometImageComponentsInBuffer(eo.data(), e.data(), (uint32_t)e.size(), 0, a), 0u);
    EXPECT_EQ(std::string((const char *)eo.data(), 4), "ZILT");
}

namespace {

Image small_image(uint16_t base)
{
    Image img;
    img.version = 2;
    img.comps = {
        Comp(0x2E, {}, 0, 0, xovfu_boot_chain(base)),
        Comp(0x70, {}, 0, 0, trailer_comp(0x400, 0x40400000u, {1, 2, 3})),
        Comp(0x97, {}, 0, 0, nic_fw({4, 5, 6})),
    };
    img.lists = {CardList{0, {card(base, 0xFFFF, 0xFFFF)}}};
    return img;
}

} // namespace

TEST_F(XovfuDriver, PometVpdStatusIsTheLastVpdUpdate)
{
    enroll(kPomet + 1);
    flash.set(0x2E, Bytes(0x1000, 0));
    flash.set(0x70, Bytes(0x800, 0));
    flash.set(0x97, Bytes(0x800, 0));
    flash.set(0x81, vpd_image("ID", {{"RM", "000000"}}));
    flash.set(0x14, Bytes(0x100, 0xFF)); // blank: its update fails
    flash.set(0x16, vpd_image("ID", {{"V9", "000000"}}));
    Bytes image = small_image(kPomet).build();
    ASSERT_EQ(update(image, kPomet + 1, 1), 0u);
    EXPECT_EQ(written(), (std::vector<uint32_t>{0x2E, 0x70, 0x97, 0x81, 0x16}));
    EXPECT_EQ(stages(), (std::vector<int32_t>{1, 4, 5, 8, 9, 14, 15, 10}));
    EXPECT_TRUE(flash.logged("xovfuFlashUpdateV9M: exit (FlashUpdStat=0, VpdUpdStat=0)", 0));
}

TEST_F(XovfuDriver, DruneFailedWriteGivesTheRegionsUpdateError)
{
    enroll(kDrune + 1);
    flash.set(0x2E, Bytes(0x1000, 0));
    flash.set(0x70, Bytes(0x800, 0));
    flash.set(0x97, Bytes(0x800, 0));
    flash.set(0x81, vpd_image("ID", {{"V9", "000000"}}));
    Bytes image = small_image(kDrune).build();
    flash.write_fail[0x2E] = 9;
    EXPECT_EQ(update(image, kDrune + 1, 1), 21u);
    EXPECT_EQ(written(), (std::vector<uint32_t>{0x2E}));
    EXPECT_TRUE(flash.logged("xovfuFlashUpdateDrune: exit response=21", 0));
    flash.write_fail.clear();
    flash.writes.clear();
    stages().clear();
    ASSERT_EQ(update(image, kDrune + 1, 1), 0u);
    EXPECT_EQ(written(), (std::vector<uint32_t>{0x2E, 0x70, 0x97, 0x81}));
    EXPECT_EQ(stages(), (std::vector<int32_t>{1, 4, 5, 8, 9, 10}));
    EXPECT_EQ(update(image, kDrune + 1, 0), 3u);
}
