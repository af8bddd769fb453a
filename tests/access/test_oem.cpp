// OEM management table against tests/fixtures/access-snia-basic.json:
// instance 0 the 64G port (an NPIV QoS adapter, QoS region 135), 1 its
// virtual port, 2 a port of the 8G adapter.
#include <string.h>

#include <string>
#include <vector>

#include "lib_sim_fixture.h"
#include "sim_fixture.h"
#include "snia_internal.h"

using nlohmann::json;

namespace {

void put16(uint8_t *p, uint16_t v) { memcpy(p, &v, 2); }

HBA_WWN wwn_of(const uint8_t (&b)[8])
{
    HBA_WWN w;
    memcpy(w.wwn, b, 8);
    return w;
}

const uint8_t kVportWwnn[8] = {0x28, 0, 0, 0x0a, 0xf5, 0xc1, 0x81, 0x01};
const uint8_t kVportWwpn[8] = {0x29, 0, 0, 0x0a, 0xf5, 0xc1, 0x81, 0x01};
const uint8_t kTarget[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0xa0, 0x01};

// An FCP priority record of len bytes whose words sum to 0.
std::vector<uint8_t> hqos(uint16_t len, uint8_t flags, uint8_t fill)
{
    std::vector<uint8_t> r(len, fill);
    memcpy(r.data(), "HQOS", 4);
    put16(&r[4], 1);
    put16(&r[6], len);
    put16(&r[8], 0);
    r[14] = flags;
    uint16_t sum = 0;
    for (uint16_t i = 0; i < len / 2; i++) {
        uint16_t w;
        memcpy(&w, &r[2 * i], 2);
        sum = (uint16_t)(sum + w);
    }
    put16(&r[8], (uint16_t)(0u - sum));
    return r;
}

std::vector<uint8_t> hqvp(const uint8_t *wwnn, const uint8_t *wwpn, uint16_t count = 0)
{
    std::vector<uint8_t> r(8 + 32 * 256, 0);
    memcpy(r.data(), "HQVP", 4);
    put16(&r[4], 1);
    put16(&r[6], count);
    memcpy(&r[8], wwpn, 8);
    memcpy(&r[16], wwnn, 8);
    return r;
}

class OemTest : public LibSimFixture {
protected:
    RIDAV_ENTRYPOINTS t_ = {};

    void SetUp() override
    {
        LibSimFixture::SetUp();
        use(fixture("access-snia-basic.json"));
        ASSERT_EQ(RIDAV_RegisterLibrary(&t_), 0u);
    }

    void load() { ASSERT_EQ(t_.LoadLibrary(), 0u); }

    HBA_HANDLE open_index(uint32_t index)
    {
        char name[64] = {};
        EXPECT_EQ(t_.GetAdapterName(index, name), 0u);
        return t_.OpenAdapter(name);
    }
};

TEST_F(OemTest, TableOrderAndExtendedAttributes)
{
    EXPECT_EQ(t_.GetVersion(), 2u);
    EXPECT_EQ(t_.NpivSetQos, &RIDAV_NpivSetQos);
    EXPECT_EQ(t_.NpivGetQos, &RIDAV_NpivGetQos);
    EXPECT_EQ(t_.NpivQosGetList, &RIDAV_NpivQosGetList);
    load();
    EXPECT_EQ(t_.GetNumberOfAdapters(), 5u);
    HBA_HANDLE h = open_index(0);
    ASSERT_EQ(h, 1u);
    RIDAV_ADAPTERATTRIBUTES a1, a2;
    memset(&a1, 0, sizeof a1);
    memset(&a2, 0, sizeof a2);
    ASSERT_EQ(t_.GetAdapterAttributes(h, &a1), 0u);
    ASSERT_EQ(t_.GetAdapterAttributes2(h, &a2), 0u);
    EXPECT_EQ(memcmp(&a1, &a2, sizeof a1), 0);
    EXPECT_EQ(a1.hba.VendorSpecificID, 0xF5C1u | 0x7080u << 16);
    EXPECT_EQ(a1.SubsystemIds, 0xF5C1u | 0x0E51u << 16);
    EXPECT_EQ(a1.PciBus, 0x81);
    EXPECT_EQ(a1.PciDevFn, 3 * 8);
    EXPECT_EQ(a1.PciDomain, 2);
    EXPECT_STREQ(a1.hba.HardwareVersion, "A05");

    HBA_PORTATTRIBUTES p;
    EXPECT_EQ(t_.GetAdapterPortAttributes(99, 0, &p), (HBA_STATUS)HBA_STATUS_ERROR_INVALID_HANDLE);
    ASSERT_EQ(t_.GetDiscoveredPortAttributes(h, 0, 1, &p), 0u);
    EXPECT_EQ(p.PortWWN.wwn[6], 0xb0);
}

TEST_F(OemTest, BusyAttributeQueriesAnswerBusy)
{
    // The load's own port query answers; the ones after it are busy.
    json desc = with_fault(fixture("access-snia-basic.json"), {{"id", 19}, {"host", 1}, {"delay_ms", 0}, {"count", 1}});
    use(with_fault(desc, {{"id", 19}, {"host", 1}, {"status", 2}}));
    load();
    HBA_PORTATTRIBUTES p;
    TraceCapture tc;
    EXPECT_EQ(t_.GetAdapterPortAttributes(open_index(0), 0, &p), (HBA_STATUS)HBA_STATUS_ERROR_BUSY);
    EXPECT_NE(tc.text().find("RIDAV_GetAdapterPortAttributes(1): driver returned busy."), std::string::npos);
}

TEST_F(OemTest, APortRecordTheDriverLeftUnfilledIsNoAnswer)
{
    // The load's own port query answers; the one after it reports an
    // overrun and writes nothing.
    json desc = with_fault(fixture("access-snia-basic.json"), {{"id", 19}, {"host", 1}, {"delay_ms", 0}, {"count", 1}});
    use(with_fault(desc, {{"id", 19}, {"host", 1}, {"status", 7}}));
    load();
    HBA_PORTATTRIBUTES p;
    memset(&p, 0xEE, sizeof p);
    EXPECT_EQ(t_.GetAdapterPortAttributes(open_index(0), 0, &p), (HBA_STATUS)HBA_STATUS_ERROR);
    EXPECT_EQ(p.PortWWN.wwn[0], 0xEE);
}

TEST_F(OemTest, FcpPriorityConfigurationThroughDriverAndFlash)
{
    load();
    HBA_HANDLE h = open_index(0);
    std::vector<uint8_t> rec = hqos(64, 0, 0x11);
    // Bad records are refused before the handle is looked at.
    EXPECT_EQ(t_.QosGetConfig(99, 32769, rec.data()), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
    EXPECT_EQ(t_.QosGetConfig(99, 8, rec.data()), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
    std::vector<uint8_t> bad = rec;
    bad[20] ^= 1;
    {
        TraceCapture tc;
        EXPECT_EQ(t_.QosSetConfig(99, 64, bad.data()), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
        EXPECT_NE(tc.text().find("RIDAV_QosSetConfig(99): Invalid Checksum."), std::string::npos);
    }
    std::vector<uint8_t> longer = hqos(64, 0, 0x11);
    put16(&longer[6], 128); // the checksum span runs past the record
    EXPECT_EQ(t_.QosSetConfig(h, 64, longer.data()), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
    EXPECT_EQ(t_.QosEnable(open_index(1)), (HBA_STATUS)HBA_STATUS_ERROR_ARG); // a virtual port
    EXPECT_EQ(t_.QosEnable(h), 0u);

    ASSERT_EQ(t_.QosSetConfig(h, 64, rec.data()), 0u);
    std::vector<uint8_t> back(64, 0);
    memcpy(back.data(), "HQOS", 4);
    ASSERT_EQ(t_.QosGetConfig(h, 64, back.data()), 0u);
    EXPECT_EQ(back, rec);

    // Flag 0x02: kept in the QoS region as well, and read from there.
    std::vector<uint8_t> flash = hqos(64, 0x02, 0x22);
    ASSERT_EQ(t_.QosSetConfig(h, 64, flash.data()), 0u);
    std::vector<uint8_t> from_flash(64, 0);
    memcpy(from_flash.data(), "HQOS", 4);
    from_flash[14] = 0x02;
    ASSERT_EQ(t_.QosGetConfig(h, 64, from_flash.data()), 0u);
    EXPECT_EQ(from_flash, flash);
    XovPdb *pdb = xovfcapi_get_pdb_from_user_instance(0);
    uint64_t start = 0, size = 0;
    ASSERT_EQ(xovfcapi_map_region(pdb, 135, &start, &size), 0u);
    uint8_t head[64];
    ASSERT_EQ(xovfcapi_read_flash(pdb, head, sizeof head, start), 0u);
    EXPECT_EQ(memcmp(head, flash.data(), 64), 0);
}

TEST_F(OemTest, VirtualPortQosChecksRecordsPortsAndNames)
{
    load();
    HBA_HANDLE phy = open_index(0), vport = open_index(1), other = open_index(2);
    uint8_t reg[64];
    memset(reg, 0xEE, sizeof reg);
    EXPECT_EQ(t_.NpivQosCompRegister(phy, reg), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
    ASSERT_EQ(t_.NpivQosCompRegister(vport, reg), 0u);
    EXPECT_EQ(memcmp(reg, "HQVP", 4), 0);
    EXPECT_EQ(reg[10] | reg[11] << 8, 0xF5C1);
    EXPECT_EQ(reg[12] | reg[13] << 8, 0x7080);
    EXPECT_EQ(reg[21], 0);
    EXPECT_EQ(reg[22], 0xEE);

    std::vector<uint8_t> rec = hqvp(kVportWwnn, kVportWwpn);
    EXPECT_EQ(t_.NpivGetQos(vport, rec.data()), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
    EXPECT_EQ(t_.NpivGetQos(other, rec.data()), (HBA_STATUS)HBA_STATUS_ERROR_NOT_SUPPORTED);
    std::vector<uint8_t> wrong = hqvp(kVportWwpn, kVportWwnn);
    {
        TraceCapture tc;
        EXPECT_EQ(t_.NpivGetQos(phy, wrong.data()), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
        EXPECT_NE(tc.text().find("RIDAV_NpivGetQos(1): Invalid vport WWNN/WWPN."), std::string::npos);
    }
    std::vector<uint8_t> unsigned_rec = rec;
    unsigned_rec[2] = 'X';
    EXPECT_EQ(t_.NpivSetQos(99, unsigned_rec.data()), (HBA_STATUS)HBA_STATUS_ERROR_ARG);

    for (size_t i = 24; i < 36; i++)
        rec[i] = (uint8_t)i;
    ASSERT_EQ(t_.NpivSetQos(phy, rec.data()), 0u);
    std::vector<uint8_t> back = hqvp(kVportWwnn, kVportWwpn);
    ASSERT_EQ(t_.NpivGetQos(phy, back.data()), 0u);
    EXPECT_EQ(memcmp(back.data(), rec.data(), 36), 0);

    std::vector<uint8_t> list = hqvp(kVportWwnn, kVportWwpn, 0);
    EXPECT_EQ(t_.NpivQosGetList(phy, list.data()), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
    put16(&list[6], 300); // more than the request holds: 256 are asked for
    EXPECT_EQ(t_.NpivQosGetList(phy, list.data()), 0u);
    EXPECT_EQ(t_.NpivEnableQos(phy), 0u);
    EXPECT_EQ(t_.NpivDisableQos(vport), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
}

TEST_F(OemTest, ScsiCommandResultsAndResponse)
{
    load();
    HBA_HANDLE h = open_index(0);
    RIDAV_SCSI_REQUEST req;
    memset(&req, 0, sizeof req);
    req.Direction = 2;
    req.Cdb[0] = 0x12;
    req.Cdb[4] = 36;
    uint8_t data[36] = {};
    HBA_UINT32 len = sizeof data;
    RIDAV_SCSI_RESPONSE rsp;
    memset(&rsp, 0xEE, sizeof rsp);
    ASSERT_EQ(t_.SendScsiCommand(h, wwn_of(kTarget), &req, data, &len, &rsp), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data + 16), 11), "ZARRAY LUN0");
    EXPECT_EQ(rsp.Flags, 0);
    EXPECT_EQ(rsp.Residual, 0u);

    // READ CAPACITY of a missing LUN: check condition with its sense.
    req.Lun = 7u << 16;
    memset(req.Cdb, 0, sizeof req.Cdb);
    req.Cdb[0] = 0x25;
    uint8_t cap[8];
    len = sizeof cap;
    ASSERT_EQ(t_.SendScsiCommand(h, wwn_of(kTarget), &req, cap, &len, &rsp), 0u);
    EXPECT_EQ(rsp.ScsiStatus, 2);
    EXPECT_EQ(rsp.Flags, RIDAV_RSP_SENSE_VALID);
    EXPECT_EQ(rsp.SenseLength, 18u);
    EXPECT_EQ(rsp.Sense[2] & 0x0F, 5);

    req.Direction = 3;
    EXPECT_EQ(t_.SendScsiCommand(h, wwn_of(kTarget), &req, cap, &len, &rsp), (HBA_STATUS)HBA_STATUS_ERROR_ARG);

    unload();
    use(with_fault(fixture("access-snia-basic.json"), {{"id", 30}, {"status", 8}, {"answer", true}, {"count", 1}}));
    load();
    h = open_index(0);
    req.Direction = 2;
    req.Lun = 0;
    len = sizeof cap;
    EXPECT_EQ(t_.SendScsiCommand(h, wwn_of(kTarget), &req, cap, &len, &rsp), RIDAV_STATUS_UNDERRUN);
    EXPECT_EQ(rsp.Flags, RIDAV_RSP_UNDERRUN);

    unload();
    use(with_fault(fixture("access-snia-basic.json"), {{"id", 30}, {"status", 9}}));
    load();
    h = open_index(0);
    len = sizeof cap;
    EXPECT_EQ(t_.SendScsiCommand(h, wwn_of(kTarget), &req, cap, &len, &rsp), (HBA_STATUS)HBA_STATUS_ERROR);
    EXPECT_EQ(len, 0u);
}

} // namespace
