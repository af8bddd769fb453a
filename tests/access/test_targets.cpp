// Discovered ports and targets and the SCSI pass-through to FCP targets,
// against the simulated driver's targets and LUNs.
#include "targets_fixture.h"

using nlohmann::json;

namespace {

ScsiAddress scsi(uint16_t target, uint16_t lun) { return ScsiAddress{0, target, lun}; }

TEST_F(TargetsTest, DiscoveredPorts)
{
    open();
    DiscPortProperty p = {};
    ASSERT_EQ(SDGetDiscPortProperty(h1_, 0, 6, 0, &p), 0u); // the fabric port
    uint8_t w[8];
    wwn("20:00:00:0a:f5:c1:ff:01", w);
    EXPECT_EQ(memcmp(p.WWPN, w, 8), 0);
    EXPECT_EQ(p.PortId[0], 0xFF);
    EXPECT_EQ(p.PortId[2], 0xFC);
    EXPECT_EQ(p.PortType, 1);
    EXPECT_EQ(p.TargetType, 0); // driver kind 0 leaves the field

    DiscPortProperty loop = {};
    ASSERT_EQ(SDGetDiscPortProperty(h1_, 0, 7, 0, &loop), 0u);
    EXPECT_EQ(loop.PortId[2], 0xE8); // loop id 1
    EXPECT_EQ(loop.LoopID, 1);
    EXPECT_EQ(loop.PortType, 2);
    EXPECT_EQ(loop.TargetType, 1);

    DiscPortProperty flagged = {};
    ASSERT_EQ(SDGetDiscPortProperty(h1_, 0, 9, 0, &flagged), 0u);
    EXPECT_EQ(flagged.PortId[2], 0x00); // port-type bit 0x8: no AL_PA
    EXPECT_EQ(flagged.PortType, 0);     // 10 is neither 1 nor 2

    EXPECT_EQ(SDGetDiscPortProperty(h1_, 0, 10, 0, &p), 0x2000006Du);
    EXPECT_EQ(SDGetDiscPortProperty(99, 0, 0, 0, &p), 0x20000065u);
}

TEST_F(TargetsTest, DiscoveredTargets)
{
    open();
    DiscTargetProperty t = {};
    ASSERT_EQ(SDGetDiscTargetProperty(h1_, 0, 0, 0, &t), 0u);
    uint8_t w[8];
    wwn(TGT_FCP, w);
    EXPECT_EQ(memcmp(t.WWPN, w, 8), 0);
    EXPECT_EQ(t.PortId[1], 0x02);
    EXPECT_EQ(t.TargetState, 2);
    EXPECT_EQ(t.PortType, 0);  // FCP
    EXPECT_EQ(t.TargetType, 1);

    DiscTargetProperty n = {};
    ASSERT_EQ(SDGetDiscTargetProperty(h1_, 0, 2, 0, &n), 0u);
    EXPECT_NE(n.PortType, 0); // NVMe
    EXPECT_EQ(n.TargetType, 2);
    EXPECT_EQ(n.TargetID, 2);

    EXPECT_EQ(SDGetDiscTargetProperty(h1_, 0, 4, 0, &t), 0x2000006Du); // state ...01: absent
    EXPECT_EQ(SDGetDiscTargetProperty(h1_, 0, 6, 0, &t), 0x2000006Du); // past the end
    EXPECT_EQ(SDGetDiscTargetProperty(99, 0, 0, 0, &t), 0x2000006Du);
}

TEST_F(TargetsTest, DiscoveredTargetUnderrunCountsAsSuccess)
{
    json d = base();
    d["faults"]["callbacks"] = json::array({{{"id", 34}, {"status", 8}}});
    open(d);
    DiscTargetProperty t = {};
    EXPECT_EQ(SDGetDiscTargetProperty(h1_, 0, 0, 0, &t), 0u);
}

TEST_F(TargetsTest, PassThruRefusesBadRequestsBeforeTheDriver)
{
    open();
    ScsiAddress a = scsi(0, 0);
    uint8_t cdb[17] = {0x12};
    uint8_t data[36];
    EXPECT_EQ(SDSendScsiPassThru(h1_, &a, cdb, 17, nullptr, 0, data, 36, nullptr, 0), 0x20000064u);
    EXPECT_EQ(SDSendScsiPassThru(h1_, &a, cdb, 6, nullptr, 0, nullptr, 0, nullptr, 0), 0x20000064u);
    EXPECT_EQ(SDSendScsiPassThru(h1_, &a, cdb, 6, data, 36, data, 36, nullptr, 0), 0x20000064u); // both buffers
    FcAddress f = fc(TGT_FCP);
    EXPECT_EQ(SDSendScsiPassThruFC(h1_, &f, cdb, 17, nullptr, 0, data, 36, nullptr, 0), 0x20000064u);
    FcAddress node = fc(TGT_FCP, 0, 1);
    EXPECT_EQ(SDSendScsiPassThruFC(h1_, &node, cdb, 6, nullptr, 0, data, 36, nullptr, 0), 0x20000064u);
    EXPECT_EQ(sent(30), 0);
    EXPECT_EQ(SDSendScsiPassThru(99, &a, cdb, 6, nullptr, 0, data, 36, nullptr, 0), 0x20000065u);
}

TEST_F(TargetsTest, InquiryAndReadCapacityByTargetId)
{
    open();
    ScsiAddress a = scsi(0, 0);
    uint8_t inq[36] = {};
    uint8_t sense[32] = {};
    ASSERT_EQ(SDSendScsiInquiryCmd(h1_, &a, inq, sizeof inq, sense, sizeof sense), 0u);
    EXPECT_EQ(memcmp(inq + 8, "ZASTREL ", 8), 0);
    EXPECT_EQ(memcmp(inq + 16, "ZARRAY 4000     ", 16), 0);
    EXPECT_EQ(memcmp(inq + 32, "0101", 4), 0);

    a.Lun = 3;
    uint8_t cap[8] = {};
    ASSERT_EQ(SDSendScsiReadCapacityCmd(h1_, &a, cap, sizeof cap, sense, sizeof sense), 0u);
    EXPECT_EQ(be32(cap), 0xFFFFFFFFu); // 2^33 blocks do not fit
    EXPECT_EQ(be32(cap + 4), 4096u);
}

TEST_F(TargetsTest, NotReadyLunAnswersCheckConditionWithSense)
{
    open();
    ScsiAddress a = scsi(0, 5);
    uint8_t tur[6] = {0};
    uint8_t none[1];
    uint8_t sense[64];
    memset(sense, 0xAA, sizeof sense);
    EXPECT_EQ(SDSendScsiPassThru(h1_, &a, tur, 6, nullptr, 0, none, 0, sense, sizeof sense), 0x20000040u);
    EXPECT_EQ(sense[0], 0x70);
    EXPECT_EQ(sense[2] & 0x0F, 2);
    EXPECT_EQ(sense[12], 4);
    EXPECT_EQ(sense[13], 1);
    EXPECT_EQ(sense[40], 0); // cleared for its full length

    // By port name, READ CAPACITY with the caller's sense buffer.
    FcAddress f = fc(TGT_FCP, 5);
    uint8_t cap[8];
    memset(sense, 0, sizeof sense);
    EXPECT_EQ(SDSendScsiReadCapacityCmdFC(h1_, &f, cap, sizeof cap, sense, sizeof sense), 0x20000040u);
    EXPECT_EQ(sense[2] & 0x0F, 2);

    // By target id, through the work buffer, copied to the caller.
    memset(sense, 0, sizeof sense);
    EXPECT_EQ(SDSendScsiReadCapacityCmd(h1_, &a, cap, sizeof cap, sense, 18), 0x20000040u);
    EXPECT_EQ(sense[0], 0x70);
    EXPECT_EQ(sense[12], 4);
}

TEST_F(TargetsTest, VitalProductPagesByPortName)
{
    open();
    FcAddress f = fc(TGT_FCP, 3);
    uint8_t cdb[6] = {0x12, 0x01, 0x80, 0, 64, 0};
    uint8_t page[64] = {};
    ASSERT_EQ(SDSendScsiPassThruFC(h1_, &f, cdb, 6, nullptr, 0, page, sizeof page, nullptr, 0), 0u);
    EXPECT_EQ(page[1], 0x80);
    EXPECT_EQ(page[3], 7);
    EXPECT_EQ(memcmp(page + 4, "ZA00003", 7), 0);

    cdb[2] = 0x83;
    ASSERT_EQ(SDSendScsiPassThruFC(h1_, &f, cdb, 6, nullptr, 0, page, sizeof page, nullptr, 0), 0u);
    EXPECT_EQ(page[1], 0x83);
    EXPECT_EQ(page[5] & 0x0F, 3); // NAA designator
    EXPECT_EQ(page[7], 16);
    EXPECT_EQ(page[8], 0x60);
    EXPECT_EQ(page[23], 0x03);

    cdb[2] = 0x00;
    ASSERT_EQ(SDSendScsiPassThruFC(h1_, &f, cdb, 6, nullptr, 0, page, sizeof page, nullptr, 0), 0u);
    EXPECT_EQ(page[3], 3);
    EXPECT_EQ(page[5], 0x80);
    EXPECT_EQ(page[6], 0x83);

    // No LUN 2: peripheral qualifier 3.
    FcAddress missing = fc(TGT_FCP, 2);
    uint8_t inq[36] = {};
    ASSERT_EQ(SDSendScsiInquiryCmdFC(h1_, &missing, inq, sizeof inq, nullptr, 0), 0u);
    EXPECT_EQ(inq[0], 0x7F);
}

TEST_F(TargetsTest, ReportLunsFromTheTarget)
{
    open();
    ScsiAddress a = scsi(0, 0);
    uint8_t list[64];
    memset(list, 0xAA, sizeof list);
    uint8_t sense[32] = {};
    ASSERT_EQ(SDSendScsiReportLunsCmd(h1_, &a, list, sizeof list, sense, sizeof sense), 0u);
    EXPECT_EQ(be32(list), 24u);
    EXPECT_EQ(list[9], 0);
    EXPECT_EQ(list[17], 3);
    EXPECT_EQ(list[25], 5);
}

TEST_F(TargetsTest, ReportLunsRefusedIsEnumeratedByTargetId)
{
    open();
    ScsiAddress a = scsi(1, 0);
    uint8_t list[40];
    memset(list, 0xAA, sizeof list);
    uint8_t sense[32] = {};
    EXPECT_EQ(SDSendScsiReportLunsCmd(h1_, &a, list, sizeof list, sense, sizeof sense), 0x20000077u);
    const uint8_t head[8] = {0x00, 0x00, 0x00, 0x10, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(memcmp(list, head, 8), 0);
    const uint8_t lun0[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t lun3[8] = {0, 3, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(list + 8, lun0, 8), 0);
    EXPECT_EQ(memcmp(list + 16, lun3, 8), 0);
    EXPECT_EQ(list[24], 0xAA);
    EXPECT_EQ(sense[0], 0x70); // the REPORT LUNS sense, copied
    EXPECT_EQ(sense[2], 5);
    EXPECT_EQ(a.Lun, 255); // the address keeps the last LUN tried
}

TEST_F(TargetsTest, ReportLunsRefusedByPortNameStopsAtUnsupportedLun)
{
    open();
    FcAddress f = fc(TGT_RL_REFUSED_BY_NAME);
    uint8_t list[64];
    memset(list, 0, sizeof list);
    EXPECT_EQ(SDSendScsiReportLunsCmdFC(h1_, &f, list, sizeof list, nullptr, 0), 0x20000077u);
    // LUNs 0 and 1; LUN 2 answers qualifier 3 and ends the walk before 3.
    EXPECT_EQ(be32(list), 16u);
    EXPECT_EQ(list[9], 0);
    EXPECT_EQ(list[17], 1);
    EXPECT_EQ(f.Lun, 2);

    // A list cut at the caller's length.
    uint8_t cut[12];
    memset(cut, 0xAA, sizeof cut);
    ScsiAddress a = scsi(1, 0);
    EXPECT_EQ(SDSendScsiReportLunsCmd(h1_, &a, cut, sizeof cut, nullptr, 0), 0x20000077u);
    EXPECT_EQ(be32(cut), 16u);
    EXPECT_EQ(cut[9], 0);
}

TEST(LunAddress, AddressingMethods)
{
    struct Case {
        uint8_t b0, b1;
        uint32_t lun;
    };
    const Case cases[] = {
        {0x00, 0x05, 5}, {0x40, 0x01, 1}, {0x41, 0x01, 257}, {0x80, 0xE3, 3}, {0xC0, 0x00, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        uint8_t lun[8] = {c.b0, c.b1, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(xovfcapi_get_lun_addr(lun), c.lun) << (int)c.b0;
    }
}

TEST_F(TargetsTest, TargetLunDataAndScsiAddressOfAPortName)
{
    open();
    XovPdb *p = pdb(h1_);
    std::vector<uint8_t> data(32 + 4128 * 8, 0);
    ASSERT_EQ(xovfcapi_get_tgt_lun_data_list(p, data.data(), (uint32_t)data.size()), 0u);
    uint16_t count;
    memcpy(&count, &data[2], 2);
    EXPECT_EQ(count, 4); // the FCP targets
    EXPECT_EQ(data[32 + 32 + 3], 0x80); // target 0, LUN 3 enabled
    EXPECT_EQ(data[32 + 32 + 4], 0x00);

    uint8_t w[8], addr[6] = {};
    wwn(TGT_RL_REFUSED, w);
    ASSERT_EQ(xovfcapi_wwpn_to_scsiaddr(p, w, 8, addr), 0u);
    EXPECT_EQ(addr[2], 1); // target id 1 after bus 0
}

} // namespace
