// Port queries: the description cut to 128 bytes, the access library's
// statuses passed through, the flash memo block and statistics reset of
// unknown ports.
#include "fc_fixture.h"
#include "fc_hooks.h"

namespace {

using PortQueries = FcTest;

TEST_F(PortQueries, DescriptionIsCutAt128BytesAndAnUnknownHandleLeavesTheBuffer)
{
    init();
    CoreAdapter *entry = FindAdapterInAdapterListByNLXDevice(live(kP32));
    ASSERT_NE(nullptr, entry);
    memset(entry->Description, 'D', sizeof(entry->Description));

    char text[200];
    memset(text, 'x', sizeof(text));
    EXPECT_EQ(0u, ZELTA_GetFCAdapterDecription(port(kP32), text, sizeof(text)));
    EXPECT_EQ(std::string(127, 'D'), std::string(text));
    EXPECT_EQ('x', text[128]);

    memset(text, 'x', sizeof(text));
    ZeltaDevice other = stranger();
    EXPECT_EQ(0u, ZELTA_GetFCAdapterDecription(&other, text, sizeof(text)));
    EXPECT_EQ(std::string(sizeof(text), 'x'), std::string(text, sizeof(text)));
    EXPECT_EQ(0u, ZELTA_GetFCAdapterDecription(nullptr, text, sizeof(text)));
}

TEST_F(PortQueries, VpdStatisticsAndPortPropertyPassTheAccessLibraryStatusThrough)
{
    init();
    const uint32_t handle = port(kP32b)->DeviceHandle;
    uint8_t vpd[512];
    uint32_t size = sizeof(vpd);
    EXPECT_EQ(0u, ZELTA_GetVpd(handle, 0, vpd, &size));
    DevicePortProperty prop;
    EXPECT_EQ(0u, ZELTA_GetHbaDevicePortProperty(handle, 0, &prop));
    EXPECT_EQ(0, memcmp(prop.WWPN, port(kP32b)->DevicePortProperty.WWPN, 8));
    EXPECT_EQ(0x20000064u, ZELTA_GetVpd(handle, 0, nullptr, &size));

    // The wrappers hand the 16-bit port number on and the status back.
    std::vector<uint32_t> ports;
    fc_hooks().vpd = [&](uint32_t, uint16_t p, void *, uint32_t *) { ports.push_back(p); return SD_ERR_BUFFER_TOO_SMALL; };
    fc_hooks().port_stats = [&](uint32_t, uint16_t p, const void *, DeviceStatistics *) {
        ports.push_back(p);
        return SD_ERR_BUFFER_TOO_SMALL;
    };
    fc_hooks().port_property = [&](uint32_t, uint32_t p, DevicePortProperty *) {
        ports.push_back(p);
        return SD_ERR_BUFFER_TOO_SMALL;
    };
    DeviceStatistics stats;
    EXPECT_EQ(SD_ERR_BUFFER_TOO_SMALL, ZELTA_GetVpd(handle, 0x10001, vpd, &size));
    EXPECT_EQ(SD_ERR_BUFFER_TOO_SMALL, ZELTA_GetPortStatisticsFC(handle, 0x10002, nullptr, &stats));
    EXPECT_EQ(SD_ERR_BUFFER_TOO_SMALL, ZELTA_GetHbaDevicePortProperty(handle, 0x10003, &prop));
    fc_hooks() = FcHooks();
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), ports);
}

TEST_F(PortQueries, MemoBlockAndStatisticsResetOfUnknownPortsAreNotFound)
{
    init();
    ZeltaDevice other = stranger();
    uint8_t block[48] = {};
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_GetAdapterFlashMemoBlock(&other, block));
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_ResetDeviceStats(&other));
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_ResetDeviceStats(nullptr));
    // A known 32G port without a memo region: the memo read's own answer.
    EXPECT_NE(0u, ZELTA_GetAdapterFlashMemoBlock(port(kP32), block));
}

// The description comes from the adapter properties file of the
// installation, by subsystem device and vendor id; an adapter the file does
// not list has none.
TEST_F(PortQueries, DescriptionFromTheAdapterPropertiesFile)
{
    const std::string inst = installation();
    std::ofstream(inst + "/data/adapters_adapter_provider.properties")
        << "# subsystem device id, subsystem vendor id, chip, description, supported\n"
        << "0x0001,0xF5C1,F1,Zastrel 32Gb dual-port Fibre Channel adapter,TRUE\n"
        << "0x20D1,0xF5C1,A1," << std::string(150, 'L') << ",TRUE\n";
    init(inst.c_str());
    char text[200];
    memset(text, 'x', sizeof(text));
    EXPECT_EQ(0u, ZELTA_GetFCAdapterDecription(port(kP32b), text, sizeof(text)));
    EXPECT_STREQ("Zastrel 32Gb dual-port Fibre Channel adapter", text);
    memset(text, 'x', sizeof(text));
    EXPECT_EQ(0u, ZELTA_GetFCAdapterDecription(port(kP8), text, sizeof(text)));
    EXPECT_EQ(std::string(127, 'L'), std::string(text));
    memset(text, 'x', sizeof(text));
    EXPECT_EQ(0u, ZELTA_GetFCAdapterDecription(port(kP16), text, sizeof(text)));
    EXPECT_STREQ("", text);
}

} // namespace
