// Forward error correction setting: gating by chip kind, the region
// chosen, the template accessor's failure writing nothing, and the
// command-line display and change.
#include "features_fixture.h"
#include "flashupdate/flashupdate.h"

using FecTest = FeaturesTest;

namespace {

FecDataInfo request(uint8_t port, uint8_t direction)
{
    FecDataInfo info;
    memset(&info, 0, sizeof info);
    info.PortNumber = port;
    info.AccessDirection = direction;
    info.FECPort1 = 2;
    return info;
}

} // namespace

TEST_F(FecTest, GatingAndTheAccessorsFailure)
{
    FecDataInfo info = request(1, 0);
    EXPECT_EQ(GetAdapterFECSupportInfo(nullptr, &info), 8u);
    EXPECT_EQ(ConfigureAdapterFECSupport(nullptr, &info), 8u);
    CoreDevice bare;
    memset(&bare, 0, sizeof bare);
    bare.DeviceChipProperty.DeviceId = ZDEV_8G_A;
    EXPECT_EQ(GetAdapterFECSupportInfo(&bare, &info), 121u);
    EXPECT_EQ(ConfigureAdapterFECSupport(&bare, &info), 121u);

    // Without the firmware-area template nothing is read out or written.
    for (uint32_t instance : {K25_P1, K27_P1, K26_P1}) {
        CoreDevice *d = open_dev(instance);
        std::vector<uint8_t> before = region(d, 0xBA);
        clear_trace();
        FecDataInfo w = request(1, 1);
        EXPECT_EQ(ConfigureAdapterFECSupport(d, &w), 194u) << instance;
        EXPECT_EQ(count(22, host_of(instance)), 0) << instance;
        EXPECT_EQ(region(d, 0xBA), before) << instance;
        FecDataInfo r = request(0, 0);
        EXPECT_EQ(GetAdapterFECSupportInfo(d, &r), 194u) << instance << ": the read reaches the accessor";
    }
}

TEST_F(FecTest, ChipKind27UnknownCopyIsRefusedBeforeAnyRead)
{
    adapter_of(K27_P1)["active_regions"] = {1, 0, 1, 1, 1, 1};
    desc_["faults"]["callbacks"].push_back({{"id", 21}, {"region", "0xBA"}, {"status", 9}});
    reuse();
    CoreDevice *d = open_dev(K27_P1);
    FecDataInfo w = request(1, 1);
    EXPECT_EQ(ConfigureAdapterFECSupport(d, &w), 311u);
    // A read of an unknown copy uses 0xBA (which fails here).
    FecDataInfo r = request(0, 0);
    EXPECT_EQ(GetAdapterFECSupportInfo(d, &r), FU_ERR_REGION_READ);
}

TEST_F(FecTest, CommandLineChange)
{
    auto ports = list_ports(K25_P1, K25_P2);
    // At 8 Gbps the change is refused before anything is read.
    ports[0]->DevicePortProperty.PortSpeed = 8;
    clear_trace();
    EXPECT_EQ(ConfigureAdapterHostFECSupport(ports[0], 1, 0), 311u);
    EXPECT_TRUE(has_line("Command aborted. Enabling or disabling FEC setting is not allowed with HBA 0 (ZF3202)"));
    EXPECT_EQ(count(21, host_of(K25_P1)), 0);
    // At 16 Gbps it proceeds to the accessor, which has no template yet.
    ports[0]->DevicePortProperty.PortSpeed = 22;
    printed().clear();
    EXPECT_EQ(ConfigureAdapterHostFECSupport(ports[0], 1, 0), 311u);
    EXPECT_GT(count(21, host_of(K25_P1)), 0);
    EXPECT_TRUE(has_line("Command aborted. Enabling or disabling FEC setting is not allowed with HBA 0 (ZF3202)"));

    // Kind 26 is not changed from the command line.
    CoreDevice *k26 = open_dev(K26_P1);
    EXPECT_EQ(ConfigureAdapterHostFECSupport(k26, 1, 0), 7u);
    EXPECT_TRUE(has_line("Operation not supported or disabled with current HBA 4 (ZD0001)!"));
    EXPECT_EQ(ConfigureAdapterHostFECSupport(nullptr, 1, 0), 0u);
}

TEST_F(FecTest, CommandLineDisplay)
{
    auto ports = list_ports(K25_P1, K25_P2);
    EXPECT_EQ(DisplayAdapterHostFECSupportInfo(ports[0], 1, 0, 0), 194u);
    EXPECT_TRUE(has_line("Unable to read current FEC settings of HBA 0 ZF3202"));
    CoreDevice *k26 = open_dev(K26_P1);
    EXPECT_EQ(DisplayAdapterHostFECSupportInfo(k26, 1, 0, 0), 7u);
    EXPECT_EQ(DisplayAdapterHostFECSupportInfo(nullptr, 1, 0, 0), 0u);
    EXPECT_EQ(DisplayAllAdaptersHostFECSupportInfo(1), 194u);
}

TEST_F(FecTest, XmlBlock)
{
    auto ports = list_ports(K25_P1, K25_P2);
    FecDataInfo info = request(0, 0);
    snprintf(info.Model, sizeof info.Model, "Z<F>&1");
    info.FECPort1 = 1;
    info.FECPort2 = 0;
    EXPECT_EQ(XML_EmitDisplayAdapterFECInfo(ports[0], &info, 0, 0), 0u);
    std::vector<std::string> want = {"<FECInfo>",
                                     "<Port>",
                                     "<PortNumber>1</PortNumber>",
                                     "<Model>Z&lt;F&gt;&amp;1</Model>",
                                     "<SerialNumber>ZR25A</SerialNumber>",
                                     "<ActualDataRate>16 Gbps</ActualDataRate>",
                                     "<FEC>Enabled</FEC>",
                                     "</Port>",
                                     "<Port>",
                                     "<PortNumber>2</PortNumber>",
                                     "<Model>Z&lt;F&gt;&amp;1</Model>",
                                     "<SerialNumber>ZR25A</SerialNumber>",
                                     "<ActualDataRate>16 Gbps</ActualDataRate>",
                                     "<FEC>Disabled</FEC>",
                                     "</Port>",
                                     "</FECInfo>"};
    EXPECT_EQ(printed(), want);

    // One port past the first: no data rate.
    printed().clear();
    info.PortNumber = 2;
    EXPECT_EQ(XML_EmitDisplayAdapterFECInfo(ports[1], &info, 0, 0), 0u);
    EXPECT_EQ(printed().size(), 8u);
    EXPECT_EQ(printed()[2], "<PortNumber>2</PortNumber>");
    EXPECT_EQ(printed()[5], "<FEC>Disabled</FEC>");
    printed().clear();
    info.PortNumber = 5;
    EXPECT_EQ(XML_EmitDisplayAdapterFECInfo(ports[1], &info, 0, 0), 0u);
    EXPECT_EQ(printed(), (std::vector<std::string>{"<FECInfo>", "</FECInfo>"}));
    EXPECT_EQ(XML_EmitDisplayAdapterFECInfo(ports[1], nullptr, 0, 0), 9u);
}

TEST(PortSpeedTextTest, Rows)
{
    EXPECT_STREQ(PortSpeedText(3, false), "Auto");
    EXPECT_STREQ(PortSpeedText(16, false), "10 Gbps");
    EXPECT_STREQ(PortSpeedText(50, false), "32 Gbps");
    EXPECT_STREQ(PortSpeedText(100, false), "64 Gbps");
    EXPECT_STREQ(PortSpeedText(100, true), "Unknown");
    EXPECT_STREQ(PortSpeedText(7, false), "Unknown");
}
