// The flash utility over simulated converged adapters: the glue callbacks
// read the adapters' flash through the access library, so the version
// texts, a port's boot information and a VPD rewrite come from (and go
// to) the simulated flash, with a region-keyed write fault.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "flashimage/xovfu/xovfu.h"
#include "sim_device_base.h"
#include "zelta/zelta.h"

namespace {

class XovfuSim : public SimDeviceBase {
  protected:
    json desc_;

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "xovfu-sim";
        o.sleep_scale = "0.00001";
        make_root(o);
        if (HasFatalFailure())
            return;
        desc_ = fixture("xovfu-converged.json");
        use(desc_);
        OSSInitCriticalSection();
        fcXOVFUInit();
    }

    void TearDown() override
    {
        free_devs();
        OSSDeleteCriticalSection();
        SimTestBase::TearDown();
    }

    // The tree record the glue callbacks take, for a port's instance.
    ZeltaDevice port(uint32_t instance)
    {
        CoreDevice *d = open_dev(instance);
        ZeltaDevice z;
        memset(&z, 0, sizeof(z));
        z.DeviceHandle = d->DeviceHandle;
        z.Instance = instance;
        return z;
    }
};

const uint32_t kV9M = ZDEV_FU_V9M_BASE + 1, kPomet = ZDEV_FU_POMET_BASE + 1, kDrune = ZDEV_FU_DRUNE_BASE + 1;

TEST_F(XovfuSim, VersionsOfAV9MAdapter)
{
    ZeltaDevice z = port(0);
    FlashVersionTexts v;
    ASSERT_EQ(xovfuGetFlashVersions(&z, kV9M, 0, &v), 0u);
    EXPECT_STREQ(v.MultiBootVersion, "4.21.05");
    EXPECT_STREQ(v.NICFirmwareVersion, "4.7.300");
    EXPECT_STREQ(v.NicBiosBoot, "0.0.1.2");
    EXPECT_STREQ(v.NicEFIBoot, "0.0.3.4");
    EXPECT_STREQ(v.FCoEBiosBoot, "2.5");
    EXPECT_STREQ(v.FCoEEFIBoot, "6.7");
    EXPECT_STREQ(v.iSCSIBiosBoot, "1.1");
    EXPECT_STREQ(v.PegTune, "1.2.3");
    EXPECT_STREQ(v.CRBInit, "2.3.4");
    EXPECT_STREQ(v.BootLoader, "3.4.5");
    XovfuPortBootInfo info;
    ASSERT_EQ(xovfuGetPortBootInfo(&z, kV9M, 0, &info), 0u);
    EXPECT_EQ(info.ISCSIFlags, 0x0300);
    EXPECT_EQ(info.BootMode, 3);
    EXPECT_EQ(info.FCoEHostParam, 1);
}

TEST_F(XovfuSim, VersionsOfPometAndDruneAdapters)
{
    ZeltaDevice z = port(1);
    FlashVersionTexts v;
    ASSERT_EQ(xovfuGetFlashVersions(&z, kPomet, 0, &v), 0u);
    EXPECT_STREQ(v.MultiBootVersion, "5.02.17");
    EXPECT_STREQ(v.NICFirmwareVersion, "5.1.2");
    EXPECT_STREQ(v.FCoEFirmwareVersion, "2.01.05");
    EXPECT_STREQ(v.FCFirmwareVersion, "8.5.1");
    EXPECT_STREQ(v.FCoEBiosBoot, "2.5");
    EXPECT_STREQ(v.FCBiosBoot, "");
    EXPECT_STREQ(v.FCFCodeBoot, "0.5");
    EXPECT_STREQ(v.iSCSIEFIBoot, "1.1");
    ASSERT_EQ(xovfuGetFlashVersions(&z, kDrune, 0, &v), 0u);
    EXPECT_STREQ(v.FCoEBiosBoot, "2.5");
    EXPECT_STREQ(v.FCFirmwareVersion, "");
    EXPECT_STREQ(v.BootLoader, "3.3.3");
}

TEST_F(XovfuSim, VpdRewriteAndARegionWriteFault)
{
    ZeltaDevice z = port(1);
    FlashImageVersionInfo versions;
    memset(&versions, 0, sizeof(versions));
    versions.NewMbi[0] = 6;
    versions.NewMbi[1] = 1;
    versions.NewMbi[2] = 9;
    int32_t pos = 0; // the V9M entry
    ASSERT_EQ(xovfuUpdateAndRestoreV9MVPD(&z, pos, kV9M, &versions, 0x200), 0u);
    std::vector<uint8_t> b(0x200, 0);
    ASSERT_EQ(SDGetOptionRomEx(z.DeviceHandle, 0, b.data(), (uint32_t)b.size(), 0x81), 0u);
    XovfuVpdInfo info;
    ASSERT_EQ(xovfuGetVPDInfoFromBuf(b.data(), (uint32_t)b.size(), &info), 0u);
    ASSERT_GE(info.Count, 2u);
    EXPECT_STREQ(info.Entries[1].Keyword, "RM");
    EXPECT_STREQ(info.Entries[1].Data, "060109");

    free_devs();
    desc_["faults"]["callbacks"] = json::array({{{"id", 22}, {"region", "0x81"}, {"status", 2}}});
    unload();
    use(desc_);
    ZeltaDevice again = port(1);
    versions.NewMbi[0] = 7;
    EXPECT_EQ(xovfuUpdateAndRestoreV9MVPD(&again, pos, kV9M, &versions, 0x200), 1u);
    ASSERT_EQ(SDGetOptionRomEx(again.DeviceHandle, 0, b.data(), (uint32_t)b.size(), 0x81), 0u);
    ASSERT_EQ(xovfuGetVPDInfoFromBuf(b.data(), (uint32_t)b.size(), &info), 0u);
    EXPECT_STREQ(info.Entries[1].Data, "060109");
}

} // namespace
