// Feature and NVRAM services against the simulated driver, and the
// preservation steps on images built here.
#include <vector>

#include "../../src/flashimage/flashimage.h"
#include "test_util.h"

namespace {

class Features : public testing::Test {
  protected:
    ScratchDir dir;
    CoreDevice dev[3];
    void SetUp() override
    {
        setenv("FCM_ROOT", dir.path().c_str(), 1);
        setenv("XOV_SIM_ADAPTERS", (std::string(FCM_FIXTURES) + "/core-features.json").c_str(), 1);
        setenv("XOV_SIM_STATE", dir.file("sim.state").c_str(), 1);
        for (uint32_t i = 0; i < 3; i++) {
            memset(&dev[i], 0, sizeof(dev[i]));
            ASSERT_EQ(0u, SDOpenDevice(i, &dev[i].DeviceHandle));
            dev[i].DeviceInstance = i;
            SDGetHbaDeviceChipProperty(dev[i].DeviceHandle, &dev[i].DeviceChipProperty);
            SDGetHbaDeviceDriverProperty(dev[i].DeviceHandle, &dev[i].DeviceDriverProperty);
        }
    }
    void TearDown() override
    {
        for (CoreDevice &d : dev)
            SDCloseDevice(d.DeviceHandle);
        unsetenv("FCM_ROOT");
    }
    uint32_t param(CoreDevice &d, uint32_t id)
    {
        uint8_t nv[512] = {0};
        EXPECT_EQ(0u, SDGetNVRam(d.DeviceHandle, 1, 0, nv, sizeof(nv)));
        return SDGetVariableValue(d.DeviceHandle, nv, id);
    }
};

TEST_F(Features, DriverAttributeBits)
{
    EXPECT_EQ(1u, CoreIsDriverWithSanCongMgmtSupport(&dev[1]));
    EXPECT_EQ(0u, CoreIsDriverWithSanCongMgmtV2Support(&dev[1]));
    EXPECT_EQ(0u, CoreIsDriverWithSanCongMgmtProfileSupport(&dev[1]));
    EXPECT_EQ(1u, CoreIsDriverWithLockdownSupport(&dev[0]));
    EXPECT_EQ(1u, CoreIsDriverWithSanCongMgmtProfileSupport(&dev[0]));
    EXPECT_EQ(0u, CoreIsDriverWithVirtualLaneSupport(&dev[0]));
    EXPECT_EQ(0u, CoreIsDriverWithLockdownSupport(nullptr));
}

TEST_F(Features, LockdownState)
{
    SDLockdownState st;
    memset(&st, 0, sizeof(st));
    EXPECT_EQ(0u, CoreGetAdapterLockDownState(&dev[0], &st));
    EXPECT_EQ(5u, st.LockdownSupport);
    EXPECT_EQ((uint32_t)-56, CoreGetAdapterLockDownState(&dev[1], &st)); // driver without bit 25
    dev[1].DeviceDriverProperty.DriverAttributes |= 1u << 25;
    EXPECT_EQ((uint32_t)-55, CoreGetAdapterLockDownState(&dev[1], &st)); // firmware says no
    EXPECT_EQ(CORE_FAIL, CoreGetAdapterLockDownState(&dev[0], nullptr));
    EXPECT_EQ(CORE_FAIL, CoreGetAdapterLockDownState(nullptr, &st));
}

TEST_F(Features, CongestionProfileGetAndSet)
{
    uint8_t prof[3] = {9, 9, 9};
    EXPECT_EQ(0u, CoreGetSCMRProfile(&dev[0], prof));
    EXPECT_EQ(0, prof[0]); // mitigation on
    EXPECT_EQ(1, prof[1]);
    EXPECT_EQ(2, prof[2]);
    EXPECT_EQ(1u, CoreIsPLWTFeatureEnabled(&dev[0]));

    const uint8_t want[3] = {0, 1, 3};
    uint32_t rc = CoreSetSCMRProfile(&dev[0], want);
    EXPECT_EQ(0u, rc);
    EXPECT_EQ(1u, param(dev[0], 138));
    EXPECT_EQ(3u, param(dev[0], 141));
    memset(prof, 0, sizeof(prof));
    EXPECT_EQ(0u, CoreGetSCMRProfile(&dev[0], prof));
    EXPECT_EQ(3, prof[2]);

    // Congestion management without profiles: NVRAM is read, then -59.
    EXPECT_EQ((uint32_t)-59, CoreGetSCMRProfile(&dev[1], prof));
    EXPECT_EQ((uint32_t)-59, CoreSetSCMRProfile(&dev[1], want));
    // A 16G chip has no such feature.
    EXPECT_EQ((uint32_t)-58, CoreGetSCMRProfile(&dev[2], prof));
    EXPECT_EQ((uint32_t)-58, CoreSetSCMRProfile(&dev[2], want));
    EXPECT_EQ(0u, CoreIsPLWTFeatureEnabled(&dev[2]));
    EXPECT_EQ(CORE_FAIL, CoreSetSCMRProfile(&dev[0], nullptr));
}

TEST_F(Features, SetProfileWhoseNvramReadFails)
{
    CoreDevice gone = dev[0];
    gone.DeviceHandle = 77;
    const uint8_t want[3] = {0, 1, 1};
    EXPECT_EQ(CORE_FAIL, CoreSetSCMRProfile(&gone, want));
}

TEST_F(Features, VirtualLanesOnlyOnTheNewestChips)
{
    EXPECT_EQ(0u, CoreIsAdapterVirtualLaneEnabled(&dev[0]));
    EXPECT_EQ(0u, CoreIsAdapterVirtualLaneEnabled(nullptr));
}

TEST(FeaturesPlain, OnlineFlashUpdateVersions)
{
    struct Case {
        const char *version, *os;
        uint32_t want;
    } cases[] = {
        {"v1.3 build1", "VMkernel x86_64", 1}, {"v1.2 build1", "VMkernel x86_64", 0},
        {"v2.0", "VMkernel", 1},               {"v6.4", "Linux x86_64", 1},
        {"v6.3", "Linux x86_64", 0},           {"v7", "Linux", 1},
        {"", "Linux", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, core_online_update_supported(c.version, c.os)) << c.version << " " << c.os;
}

TEST(FeaturesPlain, OptionRomFlags)
{
    CoreDevice d;
    memset(&d, 0, sizeof(d));
    d.DeviceNodeProperty.OptionRomFlags = 0x8;
    EXPECT_EQ(1u, CoreIsBiosAvailableWithAdapter(&d));
    EXPECT_EQ(0u, CoreIsEfiAvailableWithAdapter(&d));
    EXPECT_EQ(0u, CoreIsBiosAvailableWithAdapter(nullptr));
}

// Board configuration records.
std::vector<uint8_t> fbc(uint32_t words, uint32_t signature = 0x28464243u)
{
    std::vector<uint8_t> r(words * 4, 0);
    memcpy(r.data(), &signature, 4);
    memcpy(r.data() + 12, &words, 4);
    return r;
}

CoreDevice kind25()
{
    CoreDevice d;
    memset(&d, 0, sizeof(d));
    d.DeviceChipProperty.DeviceId = 0x7040;
    d.DeviceChipProperty.SubVendorId = 0x1137;
    d.DeviceChipProperty.SubSystemId = 0x0E51;
    return d;
}

TEST(FeaturesPlain, BoardConfigurationCarriedIntoNewImage)
{
    CoreDevice d = kind25();
    std::vector<uint8_t> cur = fbc(1024), neu = fbc(1024);
    cur[448] = 0x3C;
    cur[449] = 0x01;
    neu[449] = 0xF0;
    const uint32_t base[4] = {818, 1778, 2738, 3698};
    cur[base[0]] = 0x05;
    cur[base[0] + 4] = 0x02; // FEC on
    cur[base[3]] = 0x81;     // FEC off: bit 7 goes
    neu[base[3] + 4] = 0x02;
    EXPECT_EQ(0u, CorePreserveFCBrdCfgData(&d, cur.data(), neu.data()));
    EXPECT_EQ(0x3C, neu[448]);
    EXPECT_EQ(0xF1, neu[449]);
    EXPECT_EQ(0x85, neu[base[0]]);
    EXPECT_EQ(0x02, neu[base[0] + 4]);
    EXPECT_EQ(0x01, neu[base[3]]);
    EXPECT_EQ(0x00, neu[base[3] + 4]);
    EXPECT_EQ(0x37, neu[16]);
    EXPECT_EQ(0x0E, neu[19]);
    EXPECT_EQ(0u, CoreValidateChecksum32(neu.data(), (uint32_t)neu.size()));
}

TEST(FeaturesPlain, BoardConfigurationRefusals)
{
    CoreDevice d = kind25();
    std::vector<uint8_t> cur = fbc(1024);
    std::vector<uint8_t> bad = fbc(1024, 0x12345678u);
    std::vector<uint8_t> before = bad;
    EXPECT_EQ(CORE_FAIL, CorePreserveFCBrdCfgData(&d, cur.data(), bad.data()));
    EXPECT_EQ(before, bad);
    // A record too short for the port fields is refused, not overrun.
    std::vector<uint8_t> small = fbc(64), neu = fbc(1024);
    before = neu;
    EXPECT_EQ(CORE_FAIL, CorePreserveFCBrdCfgData(&d, small.data(), neu.data()));
    EXPECT_EQ(before, neu);
    EXPECT_EQ(CORE_FAIL, CorePreserveFCBrdCfgData(&d, cur.data(), small.data()));
    CoreDevice old;
    memset(&old, 0, sizeof(old));
    old.DeviceChipProperty.DeviceId = 0x7010;
    EXPECT_EQ(CORE_FAIL, CorePreserveFCBrdCfgData(&old, cur.data(), neu.data()));
}

// One x86 option-ROM image of n blocks with its PCI data structure at 0x40.
std::vector<uint8_t> rom(uint32_t blocks, bool last = true)
{
    std::vector<uint8_t> r(blocks * 512, 0);
    r[0] = 0x55;
    r[1] = 0xAA;
    r[2] = (uint8_t)blocks;
    r[24] = 0x40;
    memcpy(&r[0x40], "PCIR", 4);
    r[0x40 + 16] = (uint8_t)blocks;
    r[0x40 + 20] = 0;
    r[0x40 + 21] = last ? 0x80 : 0;
    return r;
}

TEST(FeaturesPlain, BiosDefaultsCarriedIntoNewImage)
{
    CoreDevice d = kind25();
    std::vector<uint8_t> cur = rom(4), neu = rom(4);
    memcpy(&cur[28], "SVID", 4);
    cur[32] = 0x11;
    cur[33] = 0x22;
    memcpy(&neu[28], "SVID", 4);
    memcpy(&cur[600], "MEKZP ", 6);
    for (int i = 4; i < 512; i++)
        cur[602 + i] = (uint8_t)(i * 7);
    memcpy(&neu[700], "MEKZP ", 6);
    EXPECT_EQ(0u, CorePreserveKZPDefaults(&d, cur.data(), (uint32_t)cur.size(), neu.data(), (uint32_t)neu.size()));
    EXPECT_EQ(0x11, neu[32]);
    EXPECT_EQ(0x22, neu[33]);
    EXPECT_EQ(0, memcmp(&cur[602], &neu[702], 512));
    uint8_t sum = 0;
    for (uint8_t b : neu)
        sum = (uint8_t)(sum + b);
    EXPECT_EQ(0, sum);
}

TEST(FeaturesPlain, BiosImageLongerThanBufferRefusedBeforeCopy)
{
    CoreDevice d = kind25();
    std::vector<uint8_t> cur = rom(4), neu = rom(4);
    memcpy(&neu[28], "SVID", 4);
    memcpy(&cur[28], "SVID", 4);
    cur[32] = 0x11;
    neu[2] = 9; // claims more than the buffer holds
    std::vector<uint8_t> before = neu;
    EXPECT_EQ(CORE_FAIL, CorePreserveKZPDefaults(&d, cur.data(), (uint32_t)cur.size(), neu.data(), (uint32_t)neu.size()));
    EXPECT_EQ(before, neu);
    // Defaults near the end of the current image are not read past it.
    std::vector<uint8_t> shortcur = rom(2);
    memcpy(&shortcur[1000], "MEKZP ", 6);
    std::vector<uint8_t> n2 = rom(4);
    memcpy(&n2[100], "MEKZP ", 6);
    EXPECT_EQ(CORE_FAIL,
              CorePreserveKZPDefaults(&d, shortcur.data(), (uint32_t)shortcur.size(), n2.data(), (uint32_t)n2.size()));
}

TEST(FeaturesPlain, PldmPackageHeader)
{
    uint8_t img[64] = {0};
    const uint8_t id[16] = {0xf0, 0x18, 0x87, 0x8c, 0xcb, 0x7d, 0x49, 0x43,
                            0x98, 0x00, 0xa0, 0x2f, 0x05, 0x9a, 0xca, 0x02};
    memcpy(img, id, 16);
    img[16] = 1;
    img[17] = 0x34;
    img[18] = 0x01;
    img[35] = 4;
    memcpy(img + 36, "1.02", 4);
    EXPECT_EQ(1u, CoreIsPLDMFwImage(img));
    EXPECT_EQ(0x134u, CoreGetPLDMFwImageHeaderSize(img));
    img[0] ^= 1;
    EXPECT_EQ(0u, CoreIsPLDMFwImage(img));
    EXPECT_EQ(0u, CoreGetPLDMFwImageHeaderSize(img));
    EXPECT_EQ(0u, CoreIsPLDMFwImage(nullptr));
}

TEST(FlashImage, ChecksumsAndNvramValidity)
{
    uint8_t rec[16];
    memset(rec, 0xA5, sizeof(rec));
    CoreCalculateChecksum32(rec, 16, 8);
    EXPECT_EQ(0u, CoreValidateChecksum32(rec, 16));
    uint8_t z[4] = {1, 2, 3, 4};
    EXPECT_EQ(0u, CoreCalculateChecksum32(z, 0, 0));
    EXPECT_EQ(0u, CoreValidateChecksum32(z, 0));

    CoreDevice d;
    memset(&d, 0, sizeof(d));
    uint8_t nv[512] = {0};
    memcpy(nv, "KZP ", 4);
    CoreCalculateChecksum32(nv, sizeof(nv), 508);
    EXPECT_EQ(1u, CoreIsValidNvram(&d, nv, sizeof(nv)));
    nv[100] ^= 1;
    EXPECT_EQ(0u, CoreIsValidNvram(&d, nv, sizeof(nv)));
    EXPECT_EQ(1u, CoreIsValidNvramSignature(&d, nv, sizeof(nv)));
    EXPECT_EQ(0u, CoreIsValidNvram(nullptr, nv, sizeof(nv)));
    EXPECT_EQ((uint32_t)-53, CoreUpdateNVRam(nullptr, nv, sizeof(nv), 0));
    nv[0] = 'X';
    EXPECT_EQ(CORE_FAIL, CoreUpdateNVRam(&d, nv, sizeof(nv), 0));
}

} // namespace
