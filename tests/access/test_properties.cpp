// Chip, node, port, driver and firmware properties against the simulated
// adapters of tests/fixtures/access-props.json.
#include <string.h>

#include <utility>
#include <vector>

#include "sim_fixture.h"

namespace {

// Instances of the fixture: the 64G port and its virtual port, the 16G port
// of an older driver, the 64G port with congestion version 1 only, the 8G
// FCoE function.
enum : uint32_t { kTulp = 0, kTulpVport = 1, kOld16G = 2, kTulpV1 = 3, kFcoe = 4 };

class PropertiesTest : public SimLibTest {
protected:
    const char *fixture_name() const override { return "access-props.json"; }

    // The fixture with a fault rule that spares the load's own query of
    // the same id (the load sends 18, 19, 20 and 44 once per host).
    json with_fault_after_load(const json &rule)
    {
        json d = base();
        uint64_t id = rule["id"];
        if (id == 18 || id == 19 || id == 20 || id == 44)
            d = with_fault(d, {{"id", id}, {"host", rule.value("host", 2)}, {"delay_ms", 0}, {"count", 1}});
        return with_fault(d, rule);
    }

    // The first port of the fixture with its fields replaced.
    json with_port(const json &fields, int adapter = 0)
    {
        json d = base();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            d["adapters"][adapter]["ports"][0][it.key()] = it.value();
        return d;
    }
};

TEST_F(PropertiesTest, ChipPropertyComesFromTheHardwareRecord)
{
    uint32_t h = open(kTulpVport);
    DeviceChipProperty chip;
    memset(&chip, 0xEE, sizeof chip);
    ASSERT_EQ(SDGetHbaDeviceChipProperty(h, &chip), 0u);
    EXPECT_EQ(chip.VendorId, 0xF5C1);
    EXPECT_EQ(chip.DeviceId, 0x7080);
    EXPECT_EQ(chip.SubVendorId, 0xF5C1);
    EXPECT_EQ(chip.SubSystemId, 0x0001);
    EXPECT_EQ(chip.PciBus, 0x81);
    EXPECT_EQ(chip.PciDevFn, (2 << 3) | 1);
    EXPECT_EQ(chip.ChipRevision, 3);
    EXPECT_EQ(chip.PciDomain, 1);
    EXPECT_EQ(chip.PcieLinkCap, 0x4183);
    EXPECT_EQ(chip.PcieLinkStat, 0x1043);
    EXPECT_EQ(chip.PortNumber, 1);
    const uint8_t zeros[16] = {};
    EXPECT_EQ(memcmp(chip.Reserved1, zeros, 16), 0);
    EXPECT_EQ(chip.Reserved2, 0);
    EXPECT_EQ(memcmp(chip.Reserved3, zeros, 16), 0);
    EXPECT_EQ(chip.Reserved4[0], 0xEE); // past the fields: the caller's

    EXPECT_EQ(SDGetHbaDeviceChipProperty(h + 100, &chip), 0x2000006Du);
    EXPECT_EQ(SDGetHbaDeviceChipProperty(h, nullptr), 0x20000064u);
}

TEST_F(PropertiesTest, NodePropertyOfAnExtendedDataPort)
{
    uint32_t h = open(kTulp);
    DeviceNodeProperty node;
    memset(&node, 0, sizeof node);
    node.OptionRomFlags = 0x80000000; // never cleared
    memset(node.Model, 'x', sizeof node.Model);
    ASSERT_EQ(SDGetHbaDeviceNodeProperty(h, &node), 0u);

    const uint8_t wwnn[8] = {0x20, 0, 0, 0x0a, 0xf5, 0xc1, 0xa0, 0x01};
    EXPECT_EQ(memcmp(node.WWNN, wwnn, 8), 0);
    EXPECT_STREQ(node.Manufacturer, "Zastrel");
    EXPECT_EQ(node.NodeExtraBytes[0], 0xe0);
    EXPECT_EQ(node.NodeExtraBytes[15], 0xef);
    // 31 characters of the 35-character model, always terminated.
    EXPECT_EQ(std::string(node.Model), std::string("ZT6402-LONG-MODEL-NAME-0123456789AB").substr(0, 31));
    EXPECT_STREQ(node.SerialNumber, "ZST0101");
    EXPECT_STREQ(node.DriverVersion, "4.1.30.0");
    EXPECT_STREQ(node.FirmwareVersion, "9.10.01");
    EXPECT_STREQ(node.OptionRomVersion, "7.12");
    EXPECT_EQ(node.PortInterfaceType, 1);
    EXPECT_EQ(node.VirtualPortId, 1);
    EXPECT_EQ(node.FlashFirmwareVersion, 0x00010A09u);
    EXPECT_EQ(node.EfiVersion, 0x00000107u);
    EXPECT_EQ(node.FCodeVersion, 0u);
    // BIOS present, flash firmware and EFI versions; no FCode; the flash
    // MPI and PEP versions are not read yet, so their bits stay clear.
    EXPECT_EQ(node.OptionRomFlags, 0x80000000u | 0x8 | 0x1 | 0x2);
    const uint8_t mpi[4] = {2, 3, 4, 0}, pep[4] = {5, 6, 7, 0};
    EXPECT_EQ(memcmp(node.RunningMpiVersion, mpi, 4), 0);
    EXPECT_EQ(memcmp(node.RunningPepVersion, pep, 4), 0);
    EXPECT_EQ(node.FlashMpiVersion, 0u);
}

TEST_F(PropertiesTest, VirtualPortIdByInterfaceTypeAndDriverText)
{
    struct Row {
        uint32_t instance;
        uint16_t interface_type;
        uint16_t vport_id;
    } rows[] = {
        {kTulp, 1, 1},
        {kTulpVport, 3, 5}, // its own index
        {kFcoe, 4, 1},      // a "vm" driver numbers a non-virtual port 1 (the driver said 7)
    };
    for (const Row &r : rows) {
        uint32_t h = open(r.instance);
        DeviceNodeProperty node;
        memset(&node, 0, sizeof node);
        ASSERT_EQ(SDGetHbaDeviceNodeProperty(h, &node), 0u) << r.instance;
        EXPECT_EQ(node.PortInterfaceType, r.interface_type) << r.instance;
        EXPECT_EQ(node.VirtualPortId, r.vport_id) << r.instance;
    }
}

TEST_F(PropertiesTest, PortWithoutHardwareRecord)
{
    // The load keeps an FCoE function without a hardware record.
    uint32_t h = open(kFcoe);
    DeviceChipProperty chip;
    EXPECT_EQ(SDGetHbaDeviceChipProperty(h, &chip), 0x2000006Du);
    DeviceNodeProperty node;
    memset(&node, 0xEE, sizeof node);
    ASSERT_EQ(SDGetHbaDeviceNodeProperty(h, &node), 0u);
    EXPECT_STREQ(node.DriverVersion, "vmw 2.1.0");
    EXPECT_EQ((uint8_t)node.SerialNumber[0], 0xEE);
    DeviceFirmwareProperty fw;
    memset(&fw, 0xEE, sizeof fw);
    ASSERT_EQ(SDGetHbaDeviceFirmwareProperty(h, &fw), 0u);
    EXPECT_EQ(fw.FirmwareBytes[0], 0);
    EXPECT_EQ(fw.FirmwareAttributes, 0xEEEEEEEEu);
    DevicePortProperty port;
    memset(&port, 0, sizeof port);
    EXPECT_EQ(SDGetHbaDevicePortProperty(h, 0, &port), 0u);
}

TEST_F(PropertiesTest, NodePropertyOfAnOlderAdapter)
{
    uint32_t h = open(kOld16G);
    DeviceNodeProperty node;
    memset(&node, 0, sizeof node);
    memset(node.RunningMpiVersion, 0xAA, 4);
    ASSERT_EQ(SDGetHbaDeviceNodeProperty(h, &node), 0u);
    EXPECT_EQ(node.OptionRomFlags, 0u); // "0.00": no BIOS, no versions
    EXPECT_EQ(node.RunningMpiVersion[0], 0xAA); // no extended data asked
}

TEST_F(PropertiesTest, NodePropertyFailures)
{
    struct Row {
        const char *name;
        json rule;
        SDStatus want;
    } rows[] = {
        {"node", {{"id", 18}, {"host", 2}, {"status", 2}}, 0x20000067u},
        {"node ex", {{"id", 57}, {"status", 27}}, 0x20000066u},
    };
    for (const Row &r : rows) {
        unload();
        use(with_fault_after_load(r.rule));
        uint32_t h = open(kTulp);
        DeviceNodeProperty node;
        memset(&node, 0, sizeof node);
        EXPECT_EQ(SDGetHbaDeviceNodeProperty(h, &node), r.want) << r.name;
    }
    EXPECT_EQ(SDGetHbaDeviceNodeProperty(999, nullptr), 0x20000065u);
}

TEST_F(PropertiesTest, PortStateTypeAndTopologyTranslation)
{
    struct Row {
        uint16_t type, state, topology;
        uint8_t want_type, want_state, want_topology; // 0xEE: left as the caller had it
    } rows[] = {
        {1, 0, 2, 1, 1, 1},       {2, 2, 8, 2, 3, 1},    {3, 1, 1, 0xEE, 2, 2},
        {0, 5, 4, 0xEE, 2, 2},    {1, 0, 0, 1, 1, 0xEE}, {2, 0, 3, 2, 1, 0xEE},
    };
    for (const Row &r : rows) {
        unload();
        use(with_port({{"port_type", r.type}, {"port_state", r.state}, {"topology", r.topology}}));
        uint32_t h = open(kTulp);
        DevicePortProperty port;
        memset(&port, 0xEE, sizeof port);
        ASSERT_EQ(SDGetHbaDevicePortProperty(h, 0, &port), 0u);
        EXPECT_EQ(port.PortType, r.want_type) << r.type;
        EXPECT_EQ(port.PortState, r.want_state) << r.state;
        EXPECT_EQ(port.Topology, r.want_topology) << r.topology;
    }
}

TEST_F(PropertiesTest, PortPropertyFields)
{
    uint32_t h = open(kTulp);
    DevicePortProperty port;
    memset(&port, 0xEE, sizeof port);
    ASSERT_EQ(SDGetHbaDevicePortProperty(h, 0, &port), 0u);
    const uint8_t wwpn[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0xa0, 0x01};
    EXPECT_EQ(memcmp(port.WWPN, wwpn, 8), 0);
    EXPECT_EQ(port.PortId[0], 0x01);
    EXPECT_EQ(port.PortId[1], 0x02);
    EXPECT_EQ(port.PortId[2], 0x00);
    EXPECT_EQ(port.DiscoveredPorts, 5);
    EXPECT_EQ(port.DiscoveredTargets, 3);
    EXPECT_EQ(port.PortSpeed, 0x32u);
    EXPECT_EQ(port.SupportedSpeed, 0x64); // new speed definitions: as reported
    EXPECT_EQ(port.LinkState1, 0x11);
    EXPECT_EQ(port.LinkState2, 0x22);
    EXPECT_EQ(port.LinkState3, 0x33);
    EXPECT_EQ(port.LinkState4, 0x44);
    EXPECT_EQ((uint8_t)port.DeviceName[0], 0xEE);
    EXPECT_EQ(port.PrincipalFabricWWPN[0], 0xEE);

    // Congestion version 1, then version 2 over the fabric connection.
    EXPECT_EQ(port.ScmCurrentEvents, 0x0102);
    EXPECT_EQ(port.ScmLinkIntegrityEventType, 3);
    EXPECT_EQ(port.ScmLinkIntegrityThreshold, 0x01020304u);
    EXPECT_EQ(port.ScmDeliveryReason, 5);
    EXPECT_EQ(port.ScmCongestionEventType, 6);
    EXPECT_EQ(port.ScmCongestionEventPeriod, 1000u);
    EXPECT_EQ(port.ScmCongestionSeverity, 2);
    EXPECT_EQ(port.ScmFabricConnection, 0x22);
    EXPECT_EQ(port.ScmCurrentState, 1);
    EXPECT_EQ(port.ScmSecondsSinceLastEvent, 3600u);
    EXPECT_EQ(port.ScmLinkIntegrityEvents, 1);
    EXPECT_EQ(port.ScmDeliveryEvents, 1);
    EXPECT_EQ(port.ScmV2Byte, 0x77);
    EXPECT_EQ(port.ScmV2Flags, 0x88);

    EXPECT_EQ(SDGetHbaDevicePortProperty(h + 100, 0, &port), 0x20000065u);
}

TEST_F(PropertiesTest, SupportedSpeedOfOlderDrivers)
{
    struct Row {
        uint32_t word;
        uint8_t want;
    } rows[] = {
        {0x64, 0xE0}, {0x32, 0x70}, {0x16, 0x38}, {0x10, 0x04}, {0x18, 0x1A}, {0x8, 0x1A},
        {0x4, 0x0B},  {0x6, 0x0B},  {0x2, 0x03},  {0x1, 0x01},  {0x0, 0x00},  {0x100, 0x00},
    };
    for (const Row &r : rows) {
        unload();
        use(with_port({{"supported_speed", r.word}}, 1));
        uint32_t h = open(kOld16G);
        DevicePortProperty port;
        memset(&port, 0, sizeof port);
        ASSERT_EQ(SDGetHbaDevicePortProperty(h, 0, &port), 0u);
        EXPECT_EQ(port.SupportedSpeed, r.want) << std::hex << r.word;
    }
    unload();
    use(with_port({{"supported_speed", 0x0B}}));
    uint32_t h = open(kTulp);
    DevicePortProperty port;
    memset(&port, 0, sizeof port);
    ASSERT_EQ(SDGetHbaDevicePortProperty(h, 0, &port), 0u);
    EXPECT_EQ(port.SupportedSpeed, 0x0B);
}

TEST_F(PropertiesTest, CongestionFieldsOnlyOnExtendedDataAdapters)
{
    // The 16G adapter's driver has both versions, but the adapter does not
    // carry the congestion blocks of the port record.
    uint32_t h = open(kOld16G);
    DevicePortProperty port;
    memset(&port, 0xEE, sizeof port);
    ASSERT_EQ(SDGetHbaDevicePortProperty(h, 0, &port), 0u);
    EXPECT_EQ(port.ScmCurrentEvents, 0xEEEE);
    EXPECT_EQ(port.ScmV2Flags, 0xEE);
    EXPECT_EQ(port.PortState, 3);
    EXPECT_EQ(port.PortType, 2);
    EXPECT_EQ(port.Topology, 2);
}

TEST_F(PropertiesTest, FailedCongestionReadsLeaveZeroedFieldsAndSucceed)
{
    json d = with_fault(base(), {{"id", 68}, {"status", 2}});
    use(with_fault(d, {{"id", 71}, {"status", 2}}));
    uint32_t h = open(kTulp);
    DevicePortProperty port;
    memset(&port, 0xEE, sizeof port);
    TraceCapture trace;
    ASSERT_EQ(SDGetHbaDevicePortProperty(h, 0, &port), 0u);
    EXPECT_EQ(port.ScmCurrentEvents, 0);
    EXPECT_EQ(port.ScmCongestionEventPeriod, 0u);
    EXPECT_EQ(port.ScmFabricConnection, 0);
    EXPECT_EQ(port.ScmV2Flags, 0);
    EXPECT_EQ(port.LinkState1, 0x11);
    EXPECT_NE(trace.text().find("xovfcapi_get_port_scm(" + std::to_string(h) + "): port SCM failed. status=2\n"),
              std::string::npos)
        << trace.text();
}

TEST_F(PropertiesTest, PortQueryOverrunAndUnderrunCountAsSuccess)
{
    struct Row {
        json rule;
        SDStatus want;
        uint8_t wwpn0;
    } rows[] = {
        // The driver wrote the record and reported a short transfer.
        {{{"id", 19}, {"host", 2}, {"status", 7}, {"answer", true}}, 0u, 0x21},
        {{{"id", 55}, {"host", 2}, {"status", 8}, {"answer", true}}, 0u, 0x21},
        // A short transfer that left the port record as it was sent names
        // no port: no answer, the caller's record untouched.
        {{{"id", 19}, {"host", 2}, {"status", 8}}, 0x20000075u, 0xEE},
        {{{"id", 19}, {"host", 2}, {"status", 7}}, 0x20000075u, 0xEE},
        // The extension's zero fill is a possible answer.
        {{{"id", 55}, {"host", 2}, {"status", 7}}, 0u, 0x21},
        {{{"id", 19}, {"host", 2}, {"status", 3}}, 0x20000068u, 0xEE},
        {{{"id", 55}, {"host", 2}, {"status", 9}}, 0x2000006Du, 0x21},
    };
    for (const Row &r : rows) {
        unload();
        use(with_fault_after_load(r.rule));
        uint32_t h = open(kTulp);
        DevicePortProperty port;
        memset(&port, 0xEE, sizeof port);
        EXPECT_EQ(SDGetHbaDevicePortProperty(h, 0, &port), r.want) << r.rule.dump();
        EXPECT_EQ(port.WWPN[0], r.wwpn0) << r.rule.dump();
    }
}

TEST_F(PropertiesTest, DriverProperty)
{
    uint32_t h = open(kTulp);
    DeviceDriverProperty drv;
    memset(&drv, 0xEE, sizeof drv);
    TraceCapture trace;
    ASSERT_EQ(SDGetHbaDeviceDriverProperty(h, &drv), 0u);
    EXPECT_NE(trace.text().find("SDGetHbaDeviceDriverProperty: driverprop version=4.1.30.0\n"), std::string::npos)
        << trace.text();
    EXPECT_STREQ(drv.DriverVersion, "4.1.30.0");
    EXPECT_EQ(drv.DriverBusNumber, 9u);
    EXPECT_EQ(drv.DriverWord, 512);
    EXPECT_EQ(drv.Reserved1[0], 0xEE);
    EXPECT_EQ(drv.DriverData1[7], 0x08);
    EXPECT_EQ(drv.DriverData2, 0xA1A2A3A4u);
    EXPECT_EQ(drv.DriverAttributes, 0x04800000u);
    EXPECT_EQ(drv.DriverData3[15], 0xcf);
    EXPECT_EQ(drv.Reserved2[0], 0xEE);
    EXPECT_EQ(SDGetHbaDeviceDriverProperty(h + 100, &drv), 0x2000006Du);
}

TEST_F(PropertiesTest, FirmwareProperty)
{
    uint32_t h = open(kTulp);
    DeviceFirmwareProperty fw;
    memset(&fw, 0xEE, sizeof fw);
    ASSERT_EQ(SDGetHbaDeviceFirmwareProperty(h, &fw), 0u);
    EXPECT_EQ(fw.FirmwareBytes[0], 0xf1);
    EXPECT_EQ(fw.FirmwareBytes[2], 0xf3);
    EXPECT_EQ(fw.Reserved1[0], 0xEE);
    EXPECT_EQ(fw.FirmwareAttributes, 0x00000301u);
    EXPECT_EQ(fw.ExtendedFirmwareAttributes, 0x00000009u);
    EXPECT_EQ(SDGetHbaDeviceFirmwareProperty(h + 100, &fw), 0x2000006Du);
}

TEST_F(PropertiesTest, NodePortDriverAndFirmwareRequestsCatchTheMappingFailure)
{
    // Each query into a record filled with 0xEE, which a failure leaves as it was.
    using Query = SDStatus (*)(uint32_t, void *);
    const std::pair<uint64_t, Query> queries[] = {
        {18, [](uint32_t h, void *r) { return SDGetHbaDeviceNodeProperty(h, static_cast<DeviceNodeProperty *>(r)); }},
        {19, [](uint32_t h, void *r) { return SDGetHbaDevicePortProperty(h, 0, static_cast<DevicePortProperty *>(r)); }},
        {44,
         [](uint32_t h, void *r) { return SDGetHbaDeviceDriverProperty(h, static_cast<DeviceDriverProperty *>(r)); }},
        {45, [](uint32_t h, void *r) {
             return SDGetHbaDeviceFirmwareProperty(h, static_cast<DeviceFirmwareProperty *>(r));
         }}};
    for (const auto &[id, query] : queries) {
        unload();
        use(with_fault_after_load({{"id", id}, {"host", 2}, {"transport", "0xbad0013"}}));
        uint32_t h = open(kTulp);
        std::vector<uint8_t> record(8192, 0xEE);
        EXPECT_EQ(query(h, record.data()), 0x20000075u) << id; // internal result 1, not the zeroed record
        EXPECT_EQ(record, std::vector<uint8_t>(8192, 0xEE)) << id;
    }
}

} // namespace
