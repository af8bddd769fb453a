// CT, ELS, RNID and mailbox pass-through against the small fabric of
// tests/fixtures/access-passthru-fabric.json.
#include <string.h>

#include <vector>

#include "access_sim.h"

namespace {

using accesstest::json;

// Instances: the fabric port, the loop port, the offline fabric port.
enum : uint32_t { kFabric = 0, kLoop = 1, kOffline = 2 };

class PassthruTest : public accesstest::AccessSim {
protected:
    void SetUp() override { start("access-passthru-fabric.json"); }

    // A CT_IU request of the fabric's generic services.
    static std::vector<uint8_t> ct_request(uint8_t gs_type, uint8_t subtype, uint16_t command)
    {
        std::vector<uint8_t> r(20, 0);
        r[0] = 1;
        r[4] = gs_type;
        r[5] = subtype;
        r[8] = (uint8_t)(command >> 8);
        r[9] = (uint8_t)command;
        r[16] = 0x01; // port id 01:02:03
        r[17] = 0x02;
        r[18] = 0x03;
        return r;
    }

    static FcAddress by_port_id(uint8_t d, uint8_t a, uint8_t p)
    {
        FcAddress f = {};
        f.AddressType = SD_FC_ADDRESS_PORT_ID;
        f.Name[0] = d;
        f.Name[1] = a;
        f.Name[2] = p;
        return f;
    }

    static FcAddress by_name(uint16_t type, const uint8_t (&name)[8])
    {
        FcAddress f = {};
        f.AddressType = type;
        memcpy(f.Name, name, 8);
        return f;
    }
};

const uint8_t kTargetWwnn[8] = {0x20, 0, 0, 0x0a, 0xf5, 0xc1, 0xb0, 0x01};
const uint8_t kTargetWwpn[8] = {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0xb0, 0x01};

TEST_F(PassthruTest, CtQueriesAreAnsweredByTheFabricServices)
{
    uint32_t h = open(kFabric);
    struct Case {
        uint8_t gs_type, subtype;
        uint16_t command;
        uint16_t answer;     // accept 0x8002 or reject 0x8001
        uint8_t reason;      // byte 13 of a reject
        std::vector<uint8_t> payload;
    };
    const Case cases[] = {
        {0xFC, 0x02, 0x0112, 0x8002, 0, {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0xb0, 0x01}}, // name server GPN_ID
        {0xFA, 0x01, 0x0101, 0x8002, 0, {0, 0, 0, 1, 0x10, 0, 0, 0x0a}},            // configuration server
        {0xFC, 0x02, 0x0121, 0x8001, 9, {}},                                        // listed reject
        {0xFC, 0x02, 0x0199, 0x8001, 0x0B, {}},                                     // not listed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<uint8_t> req = ct_request(c.gs_type, c.subtype, c.command);
        uint8_t resp[64];
        memset(resp, 0xEE, sizeof resp);
        ASSERT_EQ(SDSendCTPassThru(h, req.data(), (uint32_t)req.size(), resp, sizeof resp), 0u);
        EXPECT_EQ(resp[4], c.gs_type);
        EXPECT_EQ((resp[8] << 8) | resp[9], c.answer);
        if (c.answer == 0x8001) {
            EXPECT_EQ(resp[13], c.reason);
        }
        EXPECT_EQ(std::vector<uint8_t>(resp + 16, resp + 16 + c.payload.size()), c.payload);
    }

    // A response longer than the room is cut at the room.
    std::vector<uint8_t> req = ct_request(0xFA, 0x01, 0x0101);
    uint8_t small[24];
    memset(small, 0xEE, sizeof small);
    ASSERT_EQ(SDSendCTPassThru(h, req.data(), (uint32_t)req.size(), small, 20), 0u);
    EXPECT_EQ(small[16], 0x00);
    EXPECT_EQ(small[19], 0x01);
    EXPECT_EQ(small[20], 0xEE);
}

TEST_F(PassthruTest, CtIsRefusedOffTheFabricAndForBadLengths)
{
    std::vector<uint8_t> req = ct_request(0xFC, 0x02, 0x0112);
    uint8_t resp[64];
    for (uint32_t instance : {kLoop, kOffline}) {
        uint32_t h = open(instance);
        size_t before = count_calls("fc 32 ");
        EXPECT_EQ(SDSendCTPassThru(h, req.data(), (uint32_t)req.size(), resp, sizeof resp), 0x20000075u);
        EXPECT_EQ(count_calls("fc 32 "), before); // nothing reached the driver
    }
    uint32_t h = open(kFabric);
    size_t before = count_calls("fc 32 ");
    std::vector<uint8_t> big(0x10000, 0);
    EXPECT_EQ(SDSendCTPassThru(h, big.data(), (uint32_t)big.size(), resp, sizeof resp), 0x20000064u);
    EXPECT_EQ(SDSendCTPassThru(h, req.data(), (uint32_t)req.size(), big.data(), 0x10000), 0x20000064u);
    EXPECT_EQ(SDSendCTPassThru(h, nullptr, 20, resp, sizeof resp), 0x20000064u);
    EXPECT_EQ(count_calls("fc 32 "), before);
    EXPECT_EQ(SDSendCTPassThru(99, req.data(), (uint32_t)req.size(), resp, sizeof resp), 0x2000006Du);
}

TEST_F(PassthruTest, CtDriverStatusesOverrunAndMapping)
{
    std::vector<uint8_t> req = ct_request(0xFC, 0x02, 0x0112);
    uint8_t resp[64];
    struct Case {
        json rule;
        uint32_t want;
    };
    const Case cases[] = {
        {{{"id", 32}, {"status", 7}}, 0u},
        {{{"id", 32}, {"status", 8}}, 0u},
        {{{"id", 32}, {"status", 27}}, 0x20000066u},
        {{{"id", 32}, {"transport", "0xbad0013"}}, 0x20000075u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule.dump());
        unload();
        use(with_fault(fixture("access-passthru-fabric.json"), c.rule));
        uint32_t h = open(kFabric);
        EXPECT_EQ(SDSendCTPassThru(h, req.data(), (uint32_t)req.size(), resp, sizeof resp), c.want);
    }
}

TEST_F(PassthruTest, EchoReachesEachKindOfAddress)
{
    uint32_t h = open(kFabric);
    const FcAddress addrs[] = {by_port_id(1, 2, 3), by_name(SD_FC_ADDRESS_NODE_NAME, kTargetWwnn),
                               by_name(SD_FC_ADDRESS_PORT_NAME, kTargetWwpn)};
    for (const FcAddress &a : addrs) {
        SCOPED_TRACE(a.AddressType);
        uint8_t data[16], resp[16];
        for (int i = 0; i < 16; i++)
            data[i] = (uint8_t)(0xA0 + i);
        memset(resp, 0xEE, sizeof resp);
        uint32_t len = sizeof resp;
        ASSERT_EQ(SDSendElsEcho(h, 0, &a, data, sizeof data, resp, &len), 0u);
        EXPECT_EQ(len, 16u);
        EXPECT_EQ(memcmp(resp, data, 16), 0);
    }
    // A destination in reversed byte order is somebody else: rejected.
    FcAddress reversed = by_port_id(3, 2, 1);
    uint8_t data[8] = {1}, resp[8];
    uint32_t len = sizeof resp;
    EXPECT_EQ(SDSendElsEcho(h, 0, &reversed, data, sizeof data, resp, &len), 0x200000B0u);
    EXPECT_EQ(resp[5], 0x0B);
}

TEST_F(PassthruTest, EchoParametersAreCheckedBeforeTheHandle)
{
    FcAddress a = by_port_id(1, 2, 3);
    uint8_t data[20] = {}, resp[20];
    uint32_t len = 20;
    EXPECT_EQ(SDSendElsEcho(99, 0, &a, data, 16, resp, &len), 0x20000064u); // 16 bytes, 20 of room
    FcAddress bad = a;
    bad.AddressType = 4;
    len = 16;
    EXPECT_EQ(SDSendElsEcho(99, 0, &bad, data, 16, resp, &len), 0x20000064u);
    EXPECT_EQ(SDSendElsEcho(99, 0, &a, nullptr, 16, resp, &len), 0x20000064u);
    EXPECT_EQ(SDSendElsEcho(99, 0, &a, data, 16, resp, &len), 0x2000006Du);
}

TEST_F(PassthruTest, ElsAcceptAndRejectToThePortId)
{
    uint32_t h = open(kFabric);
    uint8_t rdp[16] = {0, 0, 0, 0x10};
    // RDP to the fabric port: the payload after LS_ACC, the length kept.
    FcAddress fabric_port = by_port_id(0xFF, 0xFF, 0xFE);
    uint8_t resp[32];
    memset(resp, 0xEE, sizeof resp);
    uint32_t len = 12;
    ASSERT_EQ(SDSendElsPassThru(h, 0, &fabric_port, rdp, sizeof rdp, resp, &len, 0x18), 0u);
    EXPECT_EQ(len, 12u);
    const uint8_t want[12] = {0, 0, 0, 0x10, 0, 1, 0, 0x0c, 0x0a, 0x0b, 0x0c, 0x0d};
    EXPECT_EQ(memcmp(resp, want, 12), 0);
    EXPECT_EQ(resp[12], 0xEE);

    // RDP to 01:02:03 (natural byte order, as ECHO): LS_RJT with reason 9.
    FcAddress remote = by_port_id(1, 2, 3);
    memset(resp, 0xEE, sizeof resp);
    len = sizeof resp;
    EXPECT_EQ(SDSendElsPassThru(h, 0, &remote, rdp, sizeof rdp, resp, &len, 0x18), 0x200000B0u);
    EXPECT_EQ(len, 8u);
    const uint8_t image[8] = {0x01, 0, 0, 0, 0, 0x09, 0x2a, 0x01};
    EXPECT_EQ(memcmp(resp, image, 8), 0);
    EXPECT_EQ(resp[8], 0xEE);

    // A reject image is cut to a smaller room.
    memset(resp, 0xEE, sizeof resp);
    len = 3;
    EXPECT_EQ(SDSendElsPassThru(h, 0, &remote, rdp, sizeof rdp, resp, &len, 0x18), 0x200000B0u);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(resp[3], 0xEE);

    // An accept to a room below 4 reports 4 and writes only the room.
    uint8_t lcb[8] = {};
    memset(resp, 0xEE, sizeof resp);
    len = 2;
    ASSERT_EQ(SDSendElsPassThru(h, 0, &fabric_port, lcb, sizeof lcb, resp, &len, 0x81), 0u);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(resp[2], 0xEE);
}

TEST_F(PassthruTest, ElsParameterErrors)
{
    uint32_t h = open(kFabric);
    FcAddress a = by_port_id(1, 2, 3);
    FcAddress node = by_name(SD_FC_ADDRESS_NODE_NAME, kTargetWwnn);
    std::vector<uint8_t> data(253, 0);
    uint8_t resp[16];
    uint32_t len = sizeof resp;
    uint32_t huge = 0xFFFC;
    size_t before = count_calls("fc 32 ");
    EXPECT_EQ(SDSendElsPassThru(h, 0, &a, data.data(), 253, resp, &len, 0x18), 0x20000064u);
    EXPECT_EQ(SDSendElsPassThru(h, 0, &a, data.data(), 0, resp, &len, 0x18), 0x20000064u);
    EXPECT_EQ(SDSendElsPassThru(h, 0, &node, data.data(), 16, resp, &len, 0x18), 0x20000064u);
    EXPECT_EQ(SDSendElsPassThru(h, 0, &a, nullptr, 16, resp, &len, 0x18), 0x20000064u);
    EXPECT_EQ(SDSendElsPassThru(h, 0, &a, data.data(), 16, nullptr, &len, 0x18), 0x20000064u);
    EXPECT_EQ(SDSendElsPassThru(h, 0, &a, data.data(), 16, data.data(), &huge, 0x18), 0x20000064u);
    EXPECT_EQ(count_calls("fc 32 "), before);
    EXPECT_EQ(SDSendElsPassThru(99, 0, &a, data.data(), 16, resp, &len, 0x18), 0x2000006Du);
    // 252 bytes are the most a request carries.
    EXPECT_EQ(SDSendElsPassThru(h, 0, &a, data.data(), 252, resp, &len, 0x10), 0u);
}

TEST_F(PassthruTest, RnidExchangeAndManagementInformation)
{
    uint32_t h = open(kFabric);
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(h);
    ASSERT_NE(pdb, nullptr);
    uint8_t req[80] = {};
    memcpy(req, kTargetWwpn, 8);
    req[8] = 2; // by port name
    req[14] = 0xDF;
    uint8_t acc[80];
    memset(acc, 0xEE, sizeof acc);
    ASSERT_EQ(xovfcapi_send_rnid(pdb, req, acc, sizeof acc), 0u);
    EXPECT_EQ(acc[0], 0xDF);
    EXPECT_EQ(memcmp(acc + 4, kTargetWwpn, 8), 0);
    EXPECT_EQ(acc[71], 0x00);
    EXPECT_EQ(acc[72], 0xEE); // 72 bytes, no more
    memset(acc, 0xEE, sizeof acc);
    EXPECT_EQ(xovfcapi_send_rnid(pdb, req, acc, 71), 16u);
    EXPECT_EQ(acc[0], 0xEE);
    req[8] = 1; // the same name as a node name: unknown
    EXPECT_EQ(xovfcapi_send_rnid(pdb, req, acc, sizeof acc), 6u);

    uint8_t info[84] = {0, 4, 0x0c, 0xbc};
    EXPECT_EQ(xovfcapi_set_rnid_info(pdb, info, 83), 16u);
    ASSERT_EQ(xovfcapi_set_rnid_info(pdb, info, 84), 0u);
    std::string stored = state()["ports"]["1"]["rnid_mgmt"];
    EXPECT_EQ(stored.substr(0, 8), "00040cbc");
    EXPECT_EQ(stored.size(), 168u);

    uint8_t got[64];
    memset(got, 0xEE, sizeof got);
    ASSERT_EQ(xovfcapi_get_rnid_info(pdb, got, 8), 0u);
    const uint8_t wwnn[8] = {0x20, 0, 0, 0x0a, 0xf5, 0xc1, 0xa1, 0x01};
    EXPECT_EQ(memcmp(got, wwnn, 8), 0);
    EXPECT_EQ(got[8], 0xEE);
    ASSERT_EQ(xovfcapi_get_rnid_info(pdb, got, sizeof got), 0u);
    EXPECT_EQ(got[19], 0x0a);
    EXPECT_EQ(got[52], 0xEE); // the payload is 52 bytes
}

TEST_F(PassthruTest, MailboxPassesAllowedCommandsAndRefusesTheOthers)
{
    uint32_t h = open(kFabric);
    uint16_t in[32] = {0x28, 1, 2};
    uint16_t out[64];
    memset(out, 0xEE, sizeof out);
    ASSERT_EQ(SDMailboxPassthru(h, 0, in, 3, out, 3), 0u);
    EXPECT_EQ(out[0], 0x4000);
    EXPECT_EQ(out[1], 0x1234);
    EXPECT_EQ(out[2], 0x5678);
    EXPECT_EQ(out[3], 0xEEEE); // only the wanted registers

    uint16_t refused[1] = {0x6B};
    EXPECT_EQ(SDMailboxPassthru(99, 0, refused, 1, out, 1), 0x20000073u);
    EXPECT_EQ(SDMailboxPassthru(99, 0, in, 1, out, 1), 0x20000065u);
    size_t before = count_calls("fc 77 ");
    EXPECT_EQ(SDMailboxPassthru(h, 0, in, 33, out, 1), 0x20000064u);
    EXPECT_EQ(SDMailboxPassthru(h, 0, in, 1, out, 65), 0x20000064u);
    EXPECT_EQ(SDMailboxPassthru(h, 0, nullptr, 1, out, 1), 0x20000064u);
    EXPECT_EQ(count_calls("fc 77 "), before);
    // The firmware does not know 0x29: the driver's status, translated.
    uint16_t unknown[1] = {0x29};
    EXPECT_EQ(SDMailboxPassthru(h, 0, unknown, 1, out, 1), 0x20000064u);
}

} // namespace
