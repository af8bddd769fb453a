// ELS ECHO, trace route and ping through the access library to the
// simulated fabric of tests/fixtures/core-fabric-diag.json: the rules
// answer only requests built as the fabric expects them.
#include "discovery_fixture.h"

namespace {

constexpr uint32_t kElsRejected = 0x200000B0u;

std::array<uint8_t, 8> name(uint8_t last) { return {0x50, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0xb0, last}; }

class FabricDiagSim : public DiscoveryTest {
  protected:
    std::vector<CoreDevice *> devs;

    void SetUp() override
    {
        DiscoveryTest::SetUp();
        use(fixture("core-fabric-diag.json"));
        capture([] { EXPECT_EQ(0u, CoreInitializeDevices()); });
        devs = devices();
        ASSERT_EQ(2u, devs.size());
    }

    static bool has(const std::string &hay, const std::string &needle) { return hay.find(needle) != std::string::npos; }
};

} // namespace

TEST_F(FabricDiagSim, ElsEchoToEachKindOfDestination)
{
    const std::string data("\xde\xad\xbe\xef\x01\x02\x03\x04\x05\x06\x07\x08", 12);
    struct Case {
        uint16_t type;
        std::array<uint8_t, 8> dest;
        uint32_t status;
        std::string answer;
    } cases[] = {
        {SD_FC_ADDRESS_PORT_ID, {0x0a, 0x02, 0x00}, 0, data},
        {SD_FC_ADDRESS_PORT_NAME, name(0x02), kElsRejected, std::string("\x01\x00\x00\x00\x00\x09\x29\x00", 8)},
        {SD_FC_ADDRESS_PORT_NAME, name(0x09), kElsRejected, std::string("\x01\x00\x00\x00\x00\x0b\x00\x00", 8)},
        {SD_FC_ADDRESS_PORT_ID, {0x0a, 0x02, 0x01}, kElsRejected, std::string("\x01\x00\x00\x00\x00\x0b\x00\x00", 8)},
    };
    for (const Case &c : cases) {
        FcAddress a{};
        a.AddressType = c.type;
        memcpy(a.Name, c.dest.data(), 8);
        uint8_t resp[64];
        memset(resp, 0xEE, sizeof(resp));
        uint32_t len = (uint32_t)data.size();
        capture([&] {
            EXPECT_EQ(c.status, CoreSendElsEcho(devs[0]->DeviceHandle, 0, &a, (const uint8_t *)data.data(),
                                                (uint32_t)data.size(), resp, &len));
        });
        EXPECT_EQ(c.answer.size(), len) << c.status;
        EXPECT_EQ(c.answer, std::string((const char *)resp, c.answer.size()));
        EXPECT_EQ('\xEE', (char)resp[data.size()]) << "beyond the response length";
    }
}

TEST_F(FabricDiagSim, ElsEchoPathByNodeName)
{
    FcAddress a{};
    a.AddressType = SD_FC_ADDRESS_NODE_NAME;
    memcpy(a.Name, name(0x00).data(), 8);
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    uint8_t resp[6] = {0};
    uint32_t len = sizeof(resp);
    capture([&] { EXPECT_EQ(0u, CoreGetElsEchoPath(devs[0]->DeviceHandle, 0, &a, data, sizeof(data), resp, &len)); });
    EXPECT_EQ(sizeof(data), len);
    EXPECT_EQ(0, memcmp(data, resp, sizeof(data)));

    // A node name the fabric does not know is rejected.
    a.Name[7] = 0x0f;
    capture([&] {
        EXPECT_EQ(kElsRejected, CoreGetElsEchoPath(devs[0]->DeviceHandle, 0, &a, data, sizeof(data), resp, &len));
    });
}

TEST_F(FabricDiagSim, TraceRouteFromThisPort)
{
    CtPathList *list = nullptr;
    capture([&] { EXPECT_EQ(0u, CoreGetCTFabricTraceRoutePath(devs[0], name(0x01).data(), &list)); });
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(2u, list->PathCount);
    struct Want {
        uint8_t fabric, domain;
        uint8_t ingress;
        uint32_t ingress_no;
        uint8_t egress;
        uint32_t egress_no;
    } want[] = {{0x10, 0x0b, 0x01, 1, 0x05, 5}, {0x20, 0x0c, 0x02, 0x102, 0x07, 0x10007}};
    CtPathEntry *e = list->First;
    for (const Want &w : want) {
        ASSERT_NE(nullptr, e);
        const uint8_t fabric[8] = {0x10, 0, 0, 0x0a, 0xf5, 0xc1, 0, w.fabric};
        const uint8_t domain[4] = {0, 0, 0, w.domain};
        const uint8_t ingress[8] = {0x20, w.ingress, 0, 0x0a, 0xf5, 0xc1, 0, w.fabric};
        const uint8_t egress[8] = {0x20, w.egress, 0, 0x0a, 0xf5, 0xc1, 0, w.fabric};
        EXPECT_EQ(0, memcmp(fabric, e->FabricWWN, 8));
        EXPECT_EQ(0, memcmp(domain, e->DomainId, 4));
        EXPECT_EQ(0, memcmp(ingress, e->IngressPortName, 8));
        EXPECT_EQ(w.ingress_no, e->IngressPortNumber);
        EXPECT_EQ(0, memcmp(egress, e->EgressPortName, 8));
        EXPECT_EQ(w.egress_no, e->EgressPortNumber);
        e = e->Next;
    }
    EXPECT_EQ(nullptr, e);
    CoreFreeCtPathList(list);

    // A path count beyond the buffer: the 50 paths the response holds.
    list = nullptr;
    capture([&] { EXPECT_EQ(0u, CoreGetCTFabricTraceRoutePath(devs[0], name(0x03).data(), &list)); });
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(50u, list->PathCount);
    uint32_t n = 0;
    CtPathEntry *last = nullptr;
    for (e = list->First; e != nullptr; e = e->Next, n++)
        last = e;
    EXPECT_EQ(50u, n);
    EXPECT_EQ(3u, list->First->IngressPortNumber);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(0u, last->IngressPortNumber);
    CoreFreeCtPathList(list);
}

TEST_F(FabricDiagSim, TraceRouteRejectedOrNotCarried)
{
    // Rejected by the server: the response comes back from the list query.
    uint8_t *rsp = nullptr;
    capture([&] { rsp = CoreGetCTFTRList(devs[0], name(0x05).data(), 50); });
    ASSERT_NE(nullptr, rsp);
    EXPECT_EQ(0x80, rsp[8]);
    EXPECT_EQ(0x01, rsp[9]);
    EXPECT_EQ(9, rsp[13]);
    EXPECT_EQ(7, rsp[14]);
    CoreFree(rsp);

    for (CoreDevice *d : {devs[0], devs[1]}) { // rejected; a loop port sends nothing
        CtPathList *list = reinterpret_cast<CtPathList *>(1);
        Captured got = capture([&] { EXPECT_EQ(CORE_FAIL, CoreGetCTFabricTraceRoutePath(d, name(0x05).data(), &list)); });
        EXPECT_EQ(nullptr, list);
        EXPECT_TRUE(has(got.out, "CoreGetCTFabricTraceRoutePath: Failed. \n")) << got.out;
    }
    EXPECT_EQ(0, count_calls(2, 32));
}

TEST_F(FabricDiagSim, PingAcceptedRejectedAndNotCarried)
{
    struct Case {
        size_t dev;
        uint8_t dest;
        uint32_t result;
        const char *line;
    } cases[] = {
        {0, 0x01, 0, "CoreSendCTPassThruFCPing: Response Code = 0x8002"},
        {0, 0x04, 0, "CoreSendCTPassThruFCPing: Reason Code = 0xb"},
        {1, 0x01, CORE_FAIL, "CoreSendCTPassThruFCPing: return -1"},
    };
    for (const Case &c : cases) {
        Captured got = capture([&] { EXPECT_EQ(c.result, CoreSendCTPassThruFCPing(devs[c.dev], name(c.dest).data())); });
        EXPECT_TRUE(has(got.out, c.line)) << got.out;
    }
    EXPECT_EQ(2, count_calls(1, 32));
    EXPECT_EQ(0, count_calls(2, 32));
}
