// Device configuration and NVRAM preservation: the failover store answers
// of this system, the raw NVRAM and option-ROM copies, and the NVRAM
// variables carried into a new image (against the simulated 64G port of
// tests/fixtures/core-discovery-unsupported.json without its fault).
#include <type_traits>

#include "../../src/conffiles/conffiles.h"
#include "discovery_fixture.h"

TEST(DevConfig, DeviceWithoutTargetsIsNotWritten)
{
    CoreDevice *d = make_device(1);
    EXPECT_EQ(0u, UpdateDeviceConfiguration(d, 1));
    EXPECT_EQ(CORE_FAIL, UpdateDeviceConfiguration(nullptr, 1));
    CoreFree(d);
}

// These requests go out before the access library is loaded: one an
// earlier test of this process left loaded is unloaded, and the feature
// word every load leaves in the older interface's table is zero again.
static void access_library_unloaded()
{
    XovLibLock lock(true);
    xovfcapi_unload_lib();
    memset(api_priv_data, 0, sizeof api_priv_data);
}

TEST(DevConfig, SaveFailsAtTheDriversLunData)
{
    access_library_unloaded();
    CoreDevice *d = make_device(1);
    Captured got = capture([&] { EXPECT_EQ(CORE_FAIL, SaveDeviceConfiguration(d)); });
    EXPECT_NE(std::string::npos,
              got.err.find("Error: SaveLinuxDeviceConfiguration: Unable to get lun data (0x20000064) (Invalid parameter)"));
    CoreFree(d);
}

TEST(DevConfig, FailoverListRequestsBeforeTheAccessLibraryLoads)
{
    // The placeholders of the older driver interface fail, and the store of
    // an instance without a known driver name is not looked at.
    access_library_unloaded();
    FoHbaData hba{};
    std::vector<uint8_t> list(FO_LUN_DATA_SIZE);
    auto check = [&](auto request, auto *typed, const char *name) {
        using List = std::remove_pointer_t<decltype(typed)>;
        List *l = reinterpret_cast<List *>(list.data());
        EXPECT_EQ(SD_ERR_INVALID_PARAMETER, request(1, 0, &hba, l, 0)) << name; // the driver's own list
        EXPECT_EQ(SD_ERR_INVALID_PARAMETER, request(1, 0, nullptr, l, 1)) << name;
        EXPECT_EQ(SD_ERR_INVALID_PARAMETER, request(1, 0, &hba, nullptr, 1)) << name;
        EXPECT_EQ(SD_ERR_INVALID_PARAMETER, request(1, 0, &hba, l, 1)) << name; // no driver name
    };
    check(ISDFoGetTargetData, (FOPortSummaryList *)nullptr, "get targets");
    check(ISDFoSetTargetData, (FOPortSummaryList *)nullptr, "set targets");
    check(ISDFoGetLunData, (FOLunDataList *)nullptr, "get luns");
    check(ISDFoSetLunData, (FOLunDataList *)nullptr, "set luns");
}

TEST(DevConfig, RawNvramCopies)
{
    uint8_t cur[512], img[512];
    for (int i = 0; i < 512; i++) {
        cur[i] = (uint8_t)i;
        img[i] = 0xAA;
    }
    cur[0x101] = 0xFF;
    cur[0x103] = 0x03;
    PreserveAltWWNNVRAMData(img, cur);
    EXPECT_EQ(0, memcmp(img + 0x180, cur + 0x180, 16));
    EXPECT_EQ(0xEAu, img[0x101]); // bits 5-7 from the current image, 0-4 kept
    EXPECT_EQ(0xAAu, img[0x103]); // bit 1 from the current image, bit 0 cleared
    EXPECT_EQ(0xAAu, img[0x17F]);

    memset(img, 0xAA, sizeof(img));
    PreserveFirmwareNVRAMData(1, img, cur);
    EXPECT_EQ(0, memcmp(img + 0x80, cur + 0x80, 0x80));
    EXPECT_EQ(0xAAu, img[0x1DC]);
    EXPECT_EQ(0, memcmp(img + 0x1E8, cur + 0x1E8, 0x1F6 - 0x1E8 + 1));
    EXPECT_EQ(0xAAu, img[0x1F7]);
    PreserveFirmwareNVRAMData(2, img, cur);
    EXPECT_EQ(0, memcmp(img + 0x1DC, cur + 0x1DC, 4));

    memset(img, 0xAA, sizeof(img));
    PreserveMACAddressNVRAMData(img, cur);
    EXPECT_EQ(0, memcmp(img + 0x40, cur + 0x40, 6));
    EXPECT_EQ(0, memcmp(img + 0x160, cur + 0x160, 6));
    EXPECT_EQ(0xAAu, img[0x46]);
}

TEST(DevConfig, OptionRomUnusedAreas)
{
    std::vector<uint8_t> old_img(0x100000, 0x11), img(0x100000, 0x22);
    PreserveOptionROMUnusedData(img.data(), old_img.data());
    EXPECT_EQ(0x22u, img[0x3FFFF]);
    EXPECT_EQ(0x11u, img[0x40000]);
    EXPECT_EQ(0x11u, img[0x7FFFF]);
    EXPECT_EQ(0x22u, img[0x80000]);
    EXPECT_EQ(0x11u, img[0xC0000]);
    EXPECT_EQ(0x11u, img[0xFFFFF]);
}

class NvramPreserve : public DiscoveryTest {
  protected:
    void SetUp() override
    {
        DiscoveryTest::SetUp();
        json d = fixture("core-discovery-unsupported.json");
        d.erase("faults");
        use(d);
        capture([] { CoreInitializeDevices(); });
        ASSERT_NE(nullptr, GetDeviceList()->DeviceHead);
    }
};

TEST_F(NvramPreserve, BootLunSurvivesOnlyWithOptionZero)
{
    CoreDevice *d = GetDeviceList()->DeviceHead;
    // Boot LUN (variable 80): the 16-bit value at 0x11C.
    d->DeviceCurrentNVRAM[0x11C] = 300 & 0xFF;
    d->DeviceCurrentNVRAM[0x11D] = 300 >> 8;
    uint8_t img[512] = {0};
    EXPECT_EQ(0u, PreserveNvramData(d, img, 0));
    EXPECT_EQ(300u, (uint32_t)img[0x11C] | (uint32_t)img[0x11D] << 8);
    uint8_t img2[512] = {0};
    EXPECT_EQ(0u, PreserveNvramData(d, img2, 1));
    EXPECT_EQ(0u, (uint32_t)img2[0x11C] | (uint32_t)img2[0x11D] << 8);
}
