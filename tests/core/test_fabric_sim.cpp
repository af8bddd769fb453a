// Fabric and switch queries and the RDP and LCB link services through the
// access library to the simulated fabric of
// tests/fixtures/core-fabric-sim.json: its configuration server answers
// the element list and the domain of each named switch, its name server
// the fabric port of each port id, its fabric controller RDP and LCB.
#include "discovery_fixture.h"

namespace {

constexpr uint32_t kElsRejected = 0x200000B0u;

std::string sw(uint8_t last)
{
    uint8_t name[8] = {0x10, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x00, last};
    return DiscoveryTest::wwn(name);
}

const std::string kZero = "00:00:00:00:00:00:00:00";

class FabricSim : public DiscoveryTest {
  protected:
    std::vector<CoreDevice *> devs;

    void SetUp() override
    {
        DiscoveryTest::SetUp();
        use(fixture("core-fabric-sim.json"));
        capture([] { EXPECT_EQ(0u, CoreInitializeDevices()); });
        devs = devices();
        ASSERT_EQ(3u, devs.size());
    }

    static std::string bytes(const uint8_t *p, size_t n) { return std::string((const char *)p, n); }
};

} // namespace

TEST_F(FabricSim, FabricNamesOfEachPort)
{
    struct Case {
        uint32_t port_id;
        std::string principal, attached, adjacent;
    } cases[] = {
        // Domain 3 twice: the name sorting first wins; domain 11 serves the port.
        {0x0b0200, sw(0x20), sw(0x40), "20:05:00:0a:f5:c1:00:40"},
        // GIEL rejected as not supported: the older command answers.
        {0x070100, sw(0x60), sw(0x50), "20:02:00:0a:f5:c1:00:50"},
        // No switch of the port's domain; the fabric port query rejected.
        {0x050100, sw(0x70), kZero, kZero},
    };
    for (size_t i = 0; i < devs.size(); i++) {
        CoreDevice *d = devs[i];
        const Case &c = cases[i];
        ASSERT_EQ(c.port_id, port_id(d->DevicePortProperty.PortId));
        memset(d->DevicePortProperty.PrincipalFabricWWPN, 0xAA, 8);
        memset(d->DevicePortProperty.AdjacentFabricWWN, 0xAA, 8);
    }
    capture([] { EXPECT_EQ(0u, CoreUpdateFabricWWN()); });
    for (size_t i = 0; i < devs.size(); i++) {
        CoreDevice *d = devs[i];
        const Case &c = cases[i];
        EXPECT_EQ(c.principal, wwn(d->DevicePortProperty.PrincipalFabricWWPN)) << i;
        EXPECT_EQ(c.adjacent, wwn(d->DevicePortProperty.AdjacentFabricWWN)) << i;

        uint8_t name[8];
        memset(name, 0xAA, sizeof(name));
        capture([&] { EXPECT_EQ(0u, CoreGetAttachedSwitchFabricWWN(d, name, 8)); });
        EXPECT_EQ(c.attached, wwn(name)) << i;

        memset(name, 0xAA, sizeof(name));
        capture([&] { EXPECT_EQ(0u, CoreGetPrincipalFabricWWN(d, name, 8)); });
        EXPECT_EQ(c.principal, wwn(name)) << i;
    }

    // A rejected fabric port query went through and leaves the output alone.
    uint8_t name[8];
    memset(name, 0xAA, sizeof(name));
    capture([&] { EXPECT_EQ(0u, CoreGetAdjacentFabricWWN(devs[2], name, 8)); });
    EXPECT_EQ(std::string(8, '\xAA'), bytes(name, 8));
}

TEST_F(FabricSim, DestinationKindFromTheElementList)
{
    uint8_t name[8] = {0x10, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x00, 0x40};
    uint8_t target[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xa0, 0x01};
    capture([&] {
        EXPECT_EQ(3u, CoreGetDestinationAddressType(devs[0], name));
        EXPECT_EQ(2u, CoreGetDestinationAddressType(devs[0], target));
        EXPECT_EQ(2u, CoreGetDestinationAddressType(devs[2], name)); // another fabric
        name[7] = 0x60;
        EXPECT_EQ(3u, CoreGetDestinationAddressType(devs[1], name)); // through the older command
    });
}

TEST_F(FabricSim, RdpToTheFabricController)
{
    // Accepted only for the port's own port id: the answer after LS_ACC,
    // zero to the 508 bytes of room.
    const std::string accept("\x00\x00\x00\x14\x00\x01\x00\x01\x00\x00\x00\x0c\x00\x0b\x02\x00"
                             "\x21\x00\x00\x0a\xf5\xc1\xfa\x01",
                             24);
    uint8_t *resp = nullptr;
    uint32_t len = 0;
    capture([&] { EXPECT_EQ(0u, CoreELSendRDP(devs[0], &resp, &len, nullptr)); });
    ASSERT_NE(nullptr, resp);
    ASSERT_EQ(508u, len);
    EXPECT_EQ(accept, bytes(resp, accept.size()));
    EXPECT_EQ(std::string(508 - accept.size(), '\0'), bytes(resp + accept.size(), 508 - accept.size()));

    // Into the caller's buffer.
    std::vector<uint8_t> own(508, 0xEE);
    uint8_t *p = own.data();
    len = 0;
    capture([&] { EXPECT_EQ(0u, CoreELSendRDP(devs[0], &p, &len, nullptr)); });
    EXPECT_EQ(own.data(), p);
    EXPECT_EQ(508u, len);
    EXPECT_EQ(accept, bytes(own.data(), accept.size()));
    CoreFree(resp);

    // LS_RJT: the reject status, nothing handed back.
    resp = nullptr;
    len = 77;
    capture([&] { EXPECT_EQ(kElsRejected, CoreELSendRDP(devs[2], &resp, &len, nullptr)); });
    EXPECT_EQ(nullptr, resp);
    EXPECT_EQ(77u, len);
}

TEST_F(FabricSim, LcbToTheFabricController)
{
    // The fabric controller accepts exactly this setting (duration 300).
    CoreLcbParams on = {};
    on.Command = 1;
    on.Capability = 2;
    on.Status = 3;
    on.Frequency = 4;
    on.Duration = 300;
    uint8_t *resp = nullptr;
    uint32_t len = 0;
    capture([&] { EXPECT_EQ(0u, CoreELSendLCB(devs[0], &on, &resp, &len)); });
    ASSERT_NE(nullptr, resp);
    EXPECT_EQ(8u, len);
    EXPECT_EQ(std::string(8, '\0'), bytes(resp, 8));
    CoreFree(resp);

    struct Case {
        size_t dev;
        CoreLcbParams params;
    } rejected[] = {
        {0, {1, {0, 0}, 2, 3, 4, 301}}, // another duration
        {0, {2, {0, 0}, 2, 3, 4, 300}}, // another command
        {2, on},                        // a controller that rejects LCB
    };
    for (const Case &c : rejected) {
        resp = nullptr;
        len = 5;
        capture([&] { EXPECT_EQ(kElsRejected, CoreELSendLCB(devs[c.dev], &c.params, &resp, &len)); });
        EXPECT_EQ(nullptr, resp);
        EXPECT_EQ(5u, len);
    }
}
