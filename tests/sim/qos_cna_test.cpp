// QoS (28, 50, 52, 56, 64-66), serdes registers (54, CNA 20) and the
// converged adapter callbacks (CNA 16-19) of the simulated driver.
#include "sim_test_util.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Builds one description with QoS, CNA and serdes data, mostly for host 10, and checks how the
// simulated driver serves it through raw byte records. Each test creates its SimEnv first, because
// that sets the environment variable naming the description, and then opens a Handle. A request is
// laid out by hand in a zeroed record, sent with invoke, and the answer is read back from the same
// buffer. Settings written through one handle are expected to reach a later one through the state
// file.
json description()
{
    json d = fixture("sim-basic.json");
    json &port = d["adapters"][0]["ports"][0]; // host 10
    port["qos_table"] = json::array({{{"qos", {1, 2, 3}}, {"wwpn", "50:00:00:0a:f5:c1:00:01"}},
                                     {{"qos", {4, 5, 6}}, {"wwpn", "50:00:00:0a:f5:c1:00:02"}}});
    port["lun_qos_enabled"] = true;
    port["lun_qos"] = json::array({{{"wwpn", "50:00:00:0a:f5:c1:00:01"}, {"qos", "07 08 09"}}});
    port["fcp_priority"] = "50 52 49 4f";
    port["npiv_qos"] = {{"config", "aa bb"}, {"perf", "cc dd"}, {"vport_list", "01 02 03"}};
    port["cna"] = {{"port_data", "00 0a 02 00 5e 00 00 01 00 02"}, {"dcbx", "de"}, {"xgmac", "ad"}};
    d["adapters"][0]["cna_versions"] = {{"mpi", {2, 1, 7}}, {"edc", {1, 4, 0}}};
    d["adapters"][0]["serdes"] = {{"0x1234", "0x0042"}};
    return d;
}

// A QoS request of host 10 (operation 2) that reads four bytes of its FCP
// priority configuration.
std::vector<uint8_t> fcp_priority_read()
{
    std::vector<uint8_t> rec = record(XOV_CB_QOS, 10);
    uint32_t op = 2;
    uint64_t len = 4;
    memcpy(rec.data() + 8, &op, 4);
    memcpy(rec.data() + 12, &len, 8);
    return rec;
}

// The length goes to bytes 8-15 and the room, counted in entries, to bytes 16-17. The answer
// reuses the bytes from 16 on, so a record can't be sent again without refilling the room. The
// length covers a 4-byte count plus 32 bytes an entry: 36 for one entry, 68 for two.
std::vector<uint8_t> qos_table_request(uint64_t host, uint16_t room, uint64_t length)
{
    std::vector<uint8_t> rec = record(XOV_CB_QOS_DATA, host);
    memcpy(rec.data() + 8, &length, 8);
    memcpy(rec.data() + 16, &room, 2);
    return rec;
}

} // namespace

TEST(SimQos, TableAnswersEntriesOrTheNeededCount)
{
    SimEnv env(description());
    Handle fc;
    // The table has two entries but the request has room for one, so status 16 comes back and the
    // room field now holds the needed count, 2.
    std::vector<uint8_t> small = qos_table_request(10, 1, 4 + 32);
    fc.invoke(XOV_CB_QOS_DATA, small);
    EXPECT_EQ(fc_status(small, XOV_CB_QOS_DATA), 16u);
    EXPECT_EQ(at<uint16_t>(small, 16), 2u);

    std::vector<uint8_t> room = qos_table_request(10, 2, 4 + 64);
    fc.invoke(XOV_CB_QOS_DATA, room);
    ASSERT_EQ(fc_status(room, XOV_CB_QOS_DATA), 0u);
    EXPECT_EQ(at<uint32_t>(room, 16), 2u);
    // Entries start at byte 20, after the 4-byte count at 16, so the second one starts at 20 + 32
    // = 52. Its QoS bytes come first and its WWPN fills entry bytes 4 to 11.
    EXPECT_EQ(room[20 + 32], 4);
    EXPECT_EQ(room[20 + 32 + 2], 6);
    EXPECT_EQ(room[20 + 32 + 4], 0x50);
    EXPECT_EQ(room[20 + 32 + 11], 0x02);
}

TEST(SimQos, SettingsAreKeptPerPortInTheStateFile)
{
    SimEnv env(description());
    {
        // This handle is closed at the end of the block, so what the second handle reads below
        // can't come from anything held by the first.
        Handle fc;
        // FCP priority: the description's configuration until one is written.
        std::vector<uint8_t> get = fcp_priority_read();
        fc.invoke(XOV_CB_QOS, get);
        EXPECT_EQ(get[20], 0x50);
        // Copying the answered read keeps the host, the length and the other three data bytes;
        // only the operation and the first data byte change.
        std::vector<uint8_t> set = get;
        uint32_t op = 3;
        memcpy(set.data() + 8, &op, 4);
        set[20] = 0x11;
        fc.invoke(XOV_CB_QOS, set);
        EXPECT_EQ(fc_status(set, XOV_CB_QOS), 0u);

        std::vector<uint8_t> lq = record(XOV_CB_LUN_QOS_SET, 10);
        const uint8_t wwpn[8] = {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0, 1};
        memcpy(lq.data() + 8, wwpn, 8);
        // The data starts at byte 24, so this sets index 255. The description's 07 at index 0 is
        // left out on purpose of the check below: the set replaces the whole list, and byte 24
        // reads 0 afterwards.
        lq[24 + 255] = 0x77;
        fc.invoke(XOV_CB_LUN_QOS_SET, lq);
        EXPECT_EQ(fc_status(lq, XOV_CB_LUN_QOS_SET), 0u);
        // The WWPN stays all zero here, which matches no entry of the port, hence status 9.
        std::vector<uint8_t> unknown = record(XOV_CB_LUN_QOS_SET, 10);
        fc.invoke(XOV_CB_LUN_QOS_SET, unknown);
        EXPECT_EQ(fc_status(unknown, XOV_CB_LUN_QOS_SET), 9u);

        std::vector<uint8_t> reg = record(XOV_CB_SERDES_REG, 10);
        // Three little-endian 16-bit values: operation 2 (write), register 0x1234, value 1. The
        // description gives that register 0x0042, so reading 1 later proves the write was kept.
        const uint8_t write[6] = {2, 0, 0x34, 0x12, 0x01, 0};
        memcpy(reg.data() + 8, write, 6);
        fc.invoke(XOV_CB_SERDES_REG, reg);
        EXPECT_EQ(fc_status(reg, XOV_CB_SERDES_REG), 0u);
    }
    Handle fc;
    std::vector<uint8_t> get = fcp_priority_read();
    fc.invoke(XOV_CB_QOS, get);
    EXPECT_EQ(get[20], 0x11);
    // Another port keeps its own (empty) configuration.
    std::vector<uint8_t> other = get;
    uint64_t host11 = 11;
    memcpy(other.data(), &host11, 8);
    fc.invoke(XOV_CB_QOS, other);
    // The request was copied with 0x11 in this byte, so 0 also shows that the driver overwrites
    // the data it was sent.
    EXPECT_EQ(other[20], 0);

    std::vector<uint8_t> lq = record(XOV_CB_LUN_QOS_GET, 10);
    const uint8_t wwpn[8] = {0x50, 0, 0, 0x0a, 0xf5, 0xc1, 0, 1};
    memcpy(lq.data() + 8, wwpn, 8);
    fc.invoke(XOV_CB_LUN_QOS_GET, lq);
    EXPECT_EQ(lq[24], 0);
    EXPECT_EQ(lq[24 + 255], 0x77);

    std::vector<uint8_t> reg = record(XOV_CB_SERDES_REG, 11); // same adapter
    const uint8_t read[6] = {1, 0, 0x34, 0x12, 0, 0};
    memcpy(reg.data() + 8, read, 6);
    fc.invoke(XOV_CB_SERDES_REG, reg);
    // The value sits at byte 12, after the operation and the register. It was written through host
    // 10 and is read through host 11, so registers belong to the adapter, not the port.
    EXPECT_EQ(at<uint16_t>(reg, 12), 1u);
}

TEST(SimCna, PortDataVersionsAndBlocks)
{
    SimEnv env(description());
    Handle cna(true);
    std::vector<uint8_t> port = record(XOV_CNA_CB_PORT, 10, true);
    cna.invoke(XOV_CNA_CB_PORT, port);
    EXPECT_EQ(port[8 + 1], 0x0a);
    EXPECT_EQ(port[8 + 9], 0x02);

    std::vector<uint8_t> v = record(XOV_CNA_CB_VERSIONS, 10, true);
    cna.invoke(XOV_CNA_CB_VERSIONS, v);
    EXPECT_EQ(at<uint16_t>(v, 16), 0x40);
    EXPECT_EQ(at<uint16_t>(v, 20), 1u);
    EXPECT_EQ(at<uint16_t>(v, 22), 3u);
    EXPECT_EQ(v[24], 2);
    // Version entries are 24 bytes apart: the first starts at 16 with its numbers from 24, the
    // second at 40 with its numbers from 48. Byte 49 is therefore the 4 of the description's 1, 4,
    // 0.
    EXPECT_EQ(at<uint16_t>(v, 40), 0x45);
    EXPECT_EQ(v[48 + 1], 4);
    // An adapter without versions reports none.
    std::vector<uint8_t> none = record(XOV_CNA_CB_VERSIONS, 30, true);
    cna.invoke(XOV_CNA_CB_VERSIONS, none);
    EXPECT_EQ(at<uint16_t>(none, 20), 0u);

    std::vector<uint8_t> dcbx = record(XOV_CNA_CB_DCBX, 10, true);
    cna.invoke(XOV_CNA_CB_DCBX, dcbx);
    EXPECT_EQ(dcbx[8], 0xde);
    std::vector<uint8_t> mac = record(XOV_CNA_CB_XGMAC, 10, true);
    cna.invoke(XOV_CNA_CB_XGMAC, mac);
    EXPECT_EQ(mac[8], 0xad);
}
