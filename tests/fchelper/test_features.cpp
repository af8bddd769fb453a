// Adapter features and versions: beacon on, off and read back, the UUID
// and MBI texts of the I2C VPD, the EDC chip's versions and status with
// their waits, port index, reboot, mezzanine and boot image flags, and the
// neighbours that still answer their nearest failure.
#include <chrono>

#include "config/config.h"
#include "fc_fixture.h"

namespace {

class Features : public FcTest {
  protected:
    uint32_t beacon_word(uint64_t host) const
    {
        json p = state()["ports"][std::to_string(host)];
        return p.is_object() && p.contains("beacon") ? p["beacon"].get<uint32_t>() : 0;
    }

    static uint32_t beacon_state(const char *wwpn)
    {
        uint32_t s = 0xDEAD;
        EXPECT_EQ(0u, ZELTA_GetAdapterBeaconStatus(port(wwpn), &s));
        return s;
    }
};

TEST_F(Features, BeaconOnOffAndReadBack)
{
    init();
    EXPECT_EQ(2u, beacon_state(kP32));
    EXPECT_EQ(0u, ZELTA_UpdateAdapterBeaconStatus(port(kP32), 1));
    EXPECT_EQ(0x01ED0017u, beacon_word(1));
    EXPECT_EQ(1u, beacon_state(kP32));
    EXPECT_EQ(0u, ZELTA_UpdateAdapterBeaconStatus(port(kP32), 2));
    EXPECT_EQ(0x01ED00FFu, beacon_word(1));
    EXPECT_EQ(2u, beacon_state(kP32));
    // Any other state is "off" too.
    EXPECT_EQ(0u, ZELTA_UpdateAdapterBeaconStatus(port(kP32), 1));
    EXPECT_EQ(0u, ZELTA_UpdateAdapterBeaconStatus(port(kP32), 3));
    EXPECT_EQ(0x01ED00FFu, beacon_word(1));
    EXPECT_EQ(0x01ED00FFu, FC_GetOSBeaconDefine(0));

    ZeltaDevice gone = stranger();
    uint32_t s = 9;
    EXPECT_EQ(2u, ZELTA_GetAdapterBeaconStatus(&gone, &s));
    EXPECT_EQ(2u, ZELTA_UpdateAdapterBeaconStatus(&gone, 1));
    EXPECT_EQ(2u, ZELTA_GetAdapterBeaconStatus(port(kP32), nullptr));
}

TEST_F(Features, BeaconWordOfNeitherStateReadsZero)
{
    json desc = base();
    desc["adapters"][0]["ports"][1]["beacon"] = "0x01ED1234";
    init_over(desc);
    EXPECT_EQ(0u, beacon_state(kP32b));
    // Neither on nor off: the inventory refuses to switch it.
    EXPECT_EQ(0xFFFFFFFFu, ZELTA_UpdateAdapterBeaconStatus(port(kP32b), 1));
}

TEST_F(Features, UuidAndMbiFromTheI2cVpdOfTheOemBoard)
{
    init();
    CoreDevice *d = live(kP16);
    ASSERT_NE(nullptr, d);
    char *text = nullptr;
    uint32_t size = 0;
    // Until the NVRAM names the OEM board the adapter is of another kind.
    EXPECT_EQ(36u, ZELTA_GetUUIDFromI2CVPD(port(kP16), &text, &size));
    EXPECT_EQ(nullptr, text);
    ASSERT_EQ(0u, SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 128, ZSUBSYS_OEM_KAVREL));
    ASSERT_EQ(0u, SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127, ZASTREL_PCI_VENDOR_ID));

    EXPECT_EQ(0u, ZELTA_GetUUIDFromI2CVPD(port(kP16), &text, &size));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(128u, size);
    EXPECT_STREQ("00112233445566778899AABBCCDDEEFF", text);
    ZELTA_FreeMem(text);

    text = nullptr;
    EXPECT_EQ(0u, ZELTA_GetMBIVersionString(port(kP16), &text, &size));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(36u, size);
    EXPECT_STREQ("MBI 02.04.06", text);
    ZELTA_FreeMem(text);

    text = nullptr;
    EXPECT_EQ(2u, ZELTA_GetMBIVersionString(port(kP16), nullptr, &size));
    EXPECT_EQ(29u, ZELTA_GetUUIDFromI2CVPD(port(kV32), &text, &size));
    EXPECT_EQ(29u, ZELTA_GetMBIVersionString(port(kV32), &text, &size));
    EXPECT_EQ(36u, ZELTA_GetUUIDFromI2CVPD(port(kP32), &text, &size));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(36u, ZELTA_GetMBIVersionString(&gone, &text, &size));
    EXPECT_EQ(nullptr, text);
}

class Edc : public FcTest {
  protected:
    char *a_ = nullptr, *b_ = nullptr;
    uint8_t *status_ = nullptr;
    uint32_t sa_ = 0, sb_ = 0, ss_ = 0;

    void TearDown() override
    {
        ZELTA_FreeMem(a_);
        ZELTA_FreeMem(b_);
        ZELTA_FreeMem(status_);
        FcTest::TearDown();
    }

    uint32_t versions(const ZeltaDevice *r, uint32_t address)
    {
        ZELTA_FreeMem(a_);
        ZELTA_FreeMem(b_);
        a_ = b_ = nullptr;
        return ZELTA_GetEDCChipsetVersion(const_cast<ZeltaDevice *>(r), address, &a_, &sa_, &b_, &sb_);
    }

    uint32_t chip_status(const ZeltaDevice *r, uint32_t address)
    {
        ZELTA_FreeMem(status_);
        status_ = nullptr;
        return ZELTA_GetAdapterEDCChipsetStatus(const_cast<ZeltaDevice *>(r), address, &status_, &ss_);
    }

    // Milliseconds a call takes with the waits at their real length.
    template <typename F>
    static long long timed(F f)
    {
        setenv("FCM_SLEEP_SCALE", "1", 1);
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        setenv("FCM_SLEEP_SCALE", "0.001", 1);
        return ms;
    }
};

TEST_F(Edc, VersionsOfBothRegistersAndAFailedReadOfVersionB)
{
    init();
    EXPECT_EQ(0u, versions(port(kP8), 0x40));
    EXPECT_STREQ("03.04", a_);
    EXPECT_STREQ("01.02", b_);
    EXPECT_EQ(64u, sa_);
    EXPECT_EQ(64u, sb_);

    // The simulated driver answers no chip at another address.
    EXPECT_EQ(439u, versions(port(kP8), 0x41));
    EXPECT_STREQ("00.00", b_);
    EXPECT_STREQ("", a_);

    // Refusals come after the texts are allocated.
    EXPECT_EQ(434u, versions(port(kP32), 0x40));
    EXPECT_NE(nullptr, a_);
    EXPECT_NE(nullptr, b_);
    ZeltaDevice gone = stranger();
    EXPECT_EQ(8u, versions(&gone, 0x40));
    EXPECT_EQ(2u, ZELTA_GetEDCChipsetVersion(port(kP8), 0x40, nullptr, &sa_, &b_, &sb_));
}

TEST_F(Edc, StatusLooksAgain100msLaterWhileTheFirstByteIsNotZero)
{
    init();
    uint32_t st = 99;
    // First read busy, the second clear: one wait.
    long long ms = timed([&] { st = chip_status(port(kP8), 0x40); });
    EXPECT_EQ(0u, st);
    EXPECT_GE(ms, 100);
    EXPECT_LT(ms, 200);
    EXPECT_EQ(68u, ss_);
    // The register stays clear now: no wait.
    ms = timed([&] { st = chip_status(port(kP8), 0x40); });
    EXPECT_EQ(0u, st);
    EXPECT_LT(ms, 100);
    EXPECT_EQ(440u, chip_status(port(kP8), 0x41));
    EXPECT_EQ(434u, chip_status(port(kP32), 0x40));
    EXPECT_NE(nullptr, status_);
}

TEST_F(Edc, StatusThatStaysBusyIs435AfterTwoReadsAndAFinalWait)
{
    json desc = base();
    desc["adapters"][1]["edc"]["registers"]["0x00"] = json::array({"05 06 07"});
    init_over(desc);
    uint32_t st = 0;
    long long ms = timed([&] { st = chip_status(port(kP8), 0x40); });
    EXPECT_EQ(435u, st);
    EXPECT_GE(ms, 200);
    EXPECT_EQ(5u, status_[0]);
    EXPECT_EQ(7u, status_[2]);
    EXPECT_EQ(2u, state()["ports"]["4"]["edc_reads"]["0"].get<uint32_t>());
}

TEST_F(Features, PortIndexRebootMezzanineAndBootImageFlags)
{
    init();
    uint32_t index = 7;
    EXPECT_EQ(0u, ZELTA_GetPortIndex(port(kP32b), &index));
    EXPECT_EQ(2u, index);
    EXPECT_EQ(0u, ZELTA_GetPortIndex(port(kP32), &index));
    EXPECT_EQ(1u, index);
    index = 7;
    EXPECT_EQ(114u, ZELTA_GetPortIndex(nullptr, &index));
    EXPECT_EQ(0u, index);
    ZeltaDevice gone = stranger();
    EXPECT_EQ(2u, ZELTA_GetPortIndex(&gone, &index));

    uint8_t flag = 9;
    EXPECT_EQ(0u, ZELTA_IsRebootRequired(&flag));
    EXPECT_EQ(IsNoRebootRequired() == 1 ? 0u : 1u, flag);
    EXPECT_EQ(2u, ZELTA_IsRebootRequired(nullptr));

    EXPECT_EQ(0u, ZELTA_IsMezzAdapter(port(kP32), &flag));
    EXPECT_EQ(0u, flag);
    EXPECT_EQ(2u, ZELTA_IsMezzAdapter(port(kV32), &flag));
    EXPECT_EQ(2u, ZELTA_IsMezzAdapter(&gone, &flag));

    CoreDevice *d = live(kP32);
    d->DeviceNodeProperty.OptionRomFlags = 0x8;
    EXPECT_EQ(0u, ZELTA_IsBiosAvailableWithAdapter(port(kP32), &flag));
    EXPECT_EQ(1u, flag);
    EXPECT_EQ(0u, ZELTA_IsEfiAvailableWithAdapter(port(kP32), &flag));
    EXPECT_EQ(0u, flag);
    d->DeviceNodeProperty.OptionRomFlags = 0x2;
    EXPECT_EQ(0u, ZELTA_IsBiosAvailableWithAdapter(port(kP32), &flag));
    EXPECT_EQ(0u, flag);
    EXPECT_EQ(0u, ZELTA_IsEfiAvailableWithAdapter(port(kP32), &flag));
    EXPECT_EQ(1u, flag);
    EXPECT_EQ(114u, ZELTA_IsBiosAvailableWithAdapter(nullptr, &flag));
    EXPECT_EQ(2u, ZELTA_IsEfiAvailableWithAdapter(port(kV32), &flag));
    EXPECT_EQ(2u, ZELTA_IsBiosAvailableWithAdapter(&gone, &flag));
}

TEST_F(Features, MezzanineBoard)
{
    json desc = base();
    desc["adapters"][0]["pci"]["subvendor"] = "0x193D";
    desc["adapters"][0]["pci"]["subsystem"] = "0x3061";
    init_over(desc);
    uint8_t flag = 0;
    EXPECT_EQ(0u, ZELTA_IsMezzAdapter(port(kP32), &flag));
    EXPECT_EQ(1u, flag);
}

// The preload table's version as the port listing reads it: version bytes
// 3, 2, 1 at 5, 6, 7 of region 0x13 give "1.2.3" in a 64-byte text.
TEST_F(Features, PreloadTableVersionText)
{
    json desc = base();
    json &flash = desc["adapters"][0]["flash"];
    flash["flt"]["regions"].push_back({{"code", 0x13}, {"attr", 0}, {"start", "0x300000"}, {"size", "0x001000"}});
    flash["blobs"].push_back({{"region", 0x13}, {"hex", "52 56 4f 54 00 03 02 01"}});
    init_over(desc);
    char *text = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(0u, ZELTA_GetFwPreloadTablesVersion(port(kP32), &text, &size));
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("1.2.3", text);
    EXPECT_EQ(64u, size);
    ZELTA_FreeMem(text);
}

// Neighbours that are not built answer their nearest failure (the preload
// version: no region 0x13 on this adapter).
TEST_F(Features, VersionQueriesOfNeighboursNotYetBuilt)
{
    init();
    char *text = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(0xFFFFFFFFu, ZELTA_GetFwPreloadTablesVersion(port(kP32), &text, &size));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(2u, ZELTA_GetFwPreloadTablesVersion(port(kP32), nullptr, &size));
    uint8_t components[252] = {};
    EXPECT_EQ(0u, ZELTA_GetFlashComponentVersion(port(kP32), components)); // the walk ran
    ZeltaDevice gone = stranger();
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_GetFlashComponentVersion(&gone, components));
    uint8_t record[480];
    memset(record, 0xAA, sizeof(record));
    const uint8_t image[16] = {};
    EXPECT_EQ(2u, ZELTA_FCGetFlashImageVersion(record, nullptr, 16));
    EXPECT_EQ(2u, ZELTA_FCGetAdapterVersions(port(kP32), nullptr));
    EXPECT_NE(0u, ZELTA_FCGetFlashImageVersion(record, image, sizeof(image)));
    EXPECT_EQ(std::vector<uint8_t>(sizeof(record), 0), std::vector<uint8_t>(record, record + sizeof(record)));
    uint8_t *list = reinterpret_cast<uint8_t *>(1);
    uint32_t count = 5;
    EXPECT_NE(0u, ZELTA_FCGetFlashImageSupportedAdapters(&list, &count, &text, image, sizeof(image)));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0u, count);
    uint8_t settings[16] = {};
    EXPECT_EQ(8u, ZELTA_GetAdapterEDCSettings(&gone, settings));
}

} // namespace
