// The flash utility's component entry points where they differ from their
// twins: the firmware header line without the supported value, the V9M
// lines of the NIC firmware check, and the Wandrel boot codes read with the
// library's own version walk, also when the Wandrel region table runs.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "flashimage/ilt.h"
#include "ilt_builder.h"
#include "xovfu_fixture.h"

namespace {

const uint16_t kWandrelFcoe = ZDEV_WANDREL_A, kWandrelNic = ZDEV_WANDREL_A + 1;

class XovfuComponents : public XovfuTest {
  protected:
    FlashImageVersionInfo rec{};
    void SetUp() override
    {
        XovfuTest::SetUp();
        g_xovfuLogMsg = fake_log;
    }
    static Bytes one_region(uint16_t code, const Bytes &data, std::array<uint8_t, 3> version = {0, 0, 0})
    {
        Image img;
        img.version = 2;
        img.comps = {Comp(code, version, 0, 0, data)};
        return img.build();
    }
    bool logged_containing(const std::string &part) const
    {
        for (const auto &l : flash.log)
            if (l.second.find(part) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

TEST_F(XovfuComponents, FirmwareHeaderLineHasNoSupportedValue)
{
    Bytes fw = risc(8, 7, 6, 32);
    RiscFwHeader h;
    ASSERT_EQ(xovfuGetFirmwareHeader(&h, fw.data(), (uint32_t)fw.size()), 1u);
    EXPECT_EQ(xovfuGetFirmwareHeader(&h, fw.data(), 16), 0u); // the component does not hold it
    ASSERT_EQ(xovfuGetFirmwareHeader(&h, fw.data(), (uint32_t)fw.size()), 1u);
    xovfuPrintFirmwareHeader(h);
    EXPECT_TRUE(flash.logged("PrintFirmwareHeader: Fw Version : 8.7.6"));
    xovfuGetRiscVersion(&rec, h);
    EXPECT_EQ(rec.NewFcFirmware[0], 8);
    EXPECT_EQ(rec.NewFcFirmware[2], 6);
    // The same line from the Pomet firmware check, and the supported value
    // still decides.
    flash.log.clear();
    Bytes image = one_region(0x01, fw, {8, 7, 6});
    EXPECT_EQ(xovfuValidatePometImages(region_of(image, 0), image.data(), &rec, (uint32_t)image.size()), 0u);
    EXPECT_TRUE(flash.logged("PrintFirmwareHeader: Fw Version : 8.7.6"));
    EXPECT_FALSE(logged_containing("Code 0x"));
    EXPECT_EQ(xovfuValidateFirmware(region_of(image, 0), 16, h), 0u);
}

TEST_F(XovfuComponents, V9MFirmwareCheckWritesTheV9MLines)
{
    Bytes good = nic_fw({4, 5, 6});
    EXPECT_EQ(xovfuValidateV9MFirmware(good.data(), &rec, (uint32_t)good.size()), 1u);
    EXPECT_TRUE(flash.logged_prefix("ValidateV9MFirmware : [Debug] Firmware Image version 4.5.6"));
    Bytes bad = good;
    bad[20] ^= 1; // the word sum no longer 0
    flash.log.clear();
    EXPECT_EQ(xovfuValidateV9MFirmwareBuffer(bad.data(), (uint32_t)bad.size()), 0u);
    EXPECT_TRUE(flash.logged_prefix("ValidateV9MFirmware: [ERROR] Firmware Image validation failed."));
    EXPECT_FALSE(logged_containing("ValidateNicFirmware"));
}

// The library's walk files a Wandrel NIC chain by its own ids and takes a
// PXE image for an image of unknown type; the image routines' walk files
// the PXE image.
TEST_F(XovfuComponents, WandrelBootCodesTakeTheLibrarysWalk)
{
    Bytes nic = one_region(0x2E, xovfu_boot_chain(kWandrelNic));
    EXPECT_EQ(xovfuValidateImages(region_of(nic, 0), nic.data(), &rec, (uint32_t)nic.size()), 0u);
    EXPECT_EQ(rec.NewPxeBoot[0], 1);
    EXPECT_EQ(rec.NewPxeBoot[1], 2);
    EXPECT_EQ(rec.NewNicEfi[0], 3);
    EXPECT_TRUE(flash.logged("GetImageBootVersions: NIC BIOS Version : 01.02"));
    EXPECT_TRUE(flash.logged("ValidateImages: NIC_BOOT_CODE_FCOE OK"));

    Bytes fcoe = one_region(0x07, xovfu_boot_chain(kWandrelFcoe));
    rec = FlashImageVersionInfo{};
    EXPECT_EQ(xovfuValidateFCoEBootCode(fcoe.data(), region_of(fcoe, 0), kWandrelFcoe, &rec, (uint32_t)fcoe.size()),
              1u);
    EXPECT_EQ(rec.NewFcBios[0], 1);
    EXPECT_EQ(xovfuValidateImages(region_of(fcoe, 0), fcoe.data(), &rec, (uint32_t)fcoe.size()), 0u);

    Bytes pxe = one_region(0x2E, xovfu_boot_chain(kWandrelNic, FI_PCIR_CODE_PXE));
    flash.log.clear();
    EXPECT_EQ(xovfuValidateNICBootCode(pxe.data(), region_of(pxe, 0), kWandrelNic, &rec, (uint32_t)pxe.size()), 0u);
    EXPECT_TRUE(flash.logged("ValidateNICBootCode: GetImageVersions Failed!"));
    EXPECT_EQ(xovfuValidateImages(region_of(pxe, 0), pxe.data(), &rec, (uint32_t)pxe.size()), 0xFFFFFFFBu);
    Bytes twin = one_region(0x2E, xovfu_boot_chain(zastrel::kIltWandrelNic, FI_PCIR_CODE_PXE));
    EXPECT_EQ(ValidateImages(region_of(twin, 0), twin.data(), &rec, (uint32_t)twin.size()), 0u);
}
