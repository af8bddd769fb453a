// SNIA vendor entry points called through the table the registration fills,
// against tests/fixtures/access-snia-basic.json: instance 0 a 64G port with
// a long model name (host 1), 1 its virtual port, 2 and 3 the ports of an
// 8G adapter with an older driver, 4 a converged port.
#include <string.h>

#include <string>
#include <vector>

#include "lib_sim_fixture.h"
#include "sim_fixture.h"
#include "snia_internal.h"

using nlohmann::json;

namespace {

HBA_WWN wwn_of(const char *text)
{
    HBA_WWN w = {};
    unsigned b[8];
    sscanf(text, "%x:%x:%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]);
    for (int i = 0; i < 8; i++)
        w.wwn[i] = (uint8_t)b[i];
    return w;
}

class SniaTest : public LibSimFixture {
protected:
    HBA_ENTRYPOINTSV2 t_ = {};

    void SetUp() override
    {
        LibSimFixture::SetUp();
        use(fixture("access-snia-basic.json"));
        ASSERT_EQ(HBA_RegisterLibraryV2(&t_), 0u);
    }

    void load() { ASSERT_EQ(t_.LoadLibraryHandler(), 0u); }

    HBA_HANDLE open_index(uint32_t index)
    {
        char name[64] = {};
        EXPECT_EQ(t_.GetAdapterNameHandler(index, name), 0u);
        return t_.OpenAdapterHandler(name);
    }
};

TEST_F(SniaTest, RegistrationFillsTheTablesAndLeavesTwoSlots)
{
    HBA_ENTRYPOINTSV2 v2;
    memset(&v2, 0xA5, sizeof v2);
    ASSERT_EQ(HBA_RegisterLibraryV2(&v2), 0u);
    void *untouched;
    memset(&untouched, 0xA5, sizeof untouched);
    EXPECT_EQ((void *)v2.RemoveCallbackHandler, untouched);
    EXPECT_EQ((void *)v2.RegisterForAdapterPortEventsHandler, untouched);
    EXPECT_EQ(v2.SendRLSHandler, &xovhba_SendRLS);
    EXPECT_EQ(v2.GetFcpTargetMappingV2Handler, &xovhba_FcpTargetMappingV2);
    EXPECT_EQ(v2.GetVersionHandler(), 2u);
    HBA_HANDLE h = 7;
    EXPECT_EQ(v2.OpenAdapterByWWNHandler(&h, HBA_WWN{}), 2u);
    EXPECT_EQ(h, 7u);

    HBA_ENTRYPOINTS v1 = {};
    ASSERT_EQ(HBA_RegisterLibrary(&v1), 0u);
    EXPECT_EQ(v1.ReadCapacityHandler, &xovhba_SendReadCapacity);
    EXPECT_EQ(v1.GetAdapterAttributesHandler, &xovhba_GetAdapterAttributes);
}

TEST_F(SniaTest, EveryAdapterNameOpensItsPort)
{
    load();
    ASSERT_EQ(t_.GetNumberOfAdaptersHandler(), 5u);
    char name[64];
    ASSERT_EQ(t_.GetAdapterNameHandler(0, name), 0u);
    EXPECT_STREQ(name, "zastrel-ZT6402-LONG-MODEL-NAME-FOR-THE--0");
    for (uint32_t i = 0; i < 5; i++) {
        ASSERT_EQ(t_.GetAdapterNameHandler(i, name), 0u);
        EXPECT_EQ(t_.OpenAdapterHandler(name), i + 1) << name;
    }
    EXPECT_EQ(t_.GetAdapterNameHandler(5, name), 1u);
    char unknown[] = "zastrel-ZT6402-LONG-MODEL-NAME-FOR-THE-SNIA-NAMES-0";
    TraceCapture tc;
    EXPECT_EQ(t_.OpenAdapterHandler(unknown), 0u);
    EXPECT_NE(tc.text().find("xovhba_OpenAdapter: pdb not found."), std::string::npos);
}

TEST_F(SniaTest, CloseLowersTheOpenCountAndNeverUnloads)
{
    load();
    HBA_HANDLE h = open_index(2);
    ASSERT_EQ(h, 3u);
    t_.CloseAdapterHandler(h);
    EXPECT_EQ(load_library_done, 1u);
    HBA_ADAPTERATTRIBUTES a;
    EXPECT_EQ(t_.GetAdapterAttributesHandler(h, &a), 3u);
}

TEST_F(SniaTest, AdapterAttributesTakeTheVpdOfEachSource)
{
    load();
    HBA_ADAPTERATTRIBUTES a;
    memset(&a, 0, sizeof a);
    ASSERT_EQ(t_.GetAdapterAttributesHandler(open_index(0), &a), 0u);
    EXPECT_STREQ(a.Manufacturer, "Zastrel");
    EXPECT_STREQ(a.SerialNumber, "ZSN0001");
    EXPECT_STREQ(a.Model, "ZT6402-LONG-MODEL-NAME-FOR-THE-SNIA-NAMES");
    EXPECT_STREQ(a.ModelDescription, "Zastrel 64G FC Adapter"); // identifier string of the flash VPD
    EXPECT_STREQ(a.NodeSymbolicName, "ZT6402-LONG-MODEL-NAME-FOR-THE-SNIA-NAMES HBA Driver");
    EXPECT_STREQ(a.HardwareVersion, "A05");
    EXPECT_STREQ(a.DriverVersion, "v.4.1.30.0");
    EXPECT_STREQ(a.FirmwareVersion, "v.9.12.1");
    EXPECT_STREQ(a.OptionROMVersion, "v.7.30");
    EXPECT_EQ(a.NumberOfPorts, 1u);
    EXPECT_EQ(a.VendorSpecificID, 0u);
    EXPECT_STREQ(a.DriverName, "xovnativefc");
    EXPECT_EQ(memcmp(a.NodeWWN.wwn, wwn_of("20:00:00:0a:f5:c1:81:01").wwn, 8), 0);

    // No VPD class: the driver's VPD and its "MN" keyword; the description stays.
    memset(&a, 0, sizeof a);
    ASSERT_EQ(t_.GetAdapterAttributesHandler(open_index(2), &a), 0u);
    EXPECT_STREQ(a.HardwareVersion, "ZE08MN");
    EXPECT_STREQ(a.ModelDescription, "Zastrel ZE0802");

    // A flash VPD region the layout does not have leaves the VPD out.
    memset(&a, 0, sizeof a);
    ASSERT_EQ(t_.GetAdapterAttributesHandler(open_index(4), &a), 0u);
    EXPECT_STREQ(a.HardwareVersion, "");
    EXPECT_STREQ(a.ModelDescription, "Zastrel ZC1600");
}

TEST_F(SniaTest, BusyVpdReadsAreRetriedElevenTimes)
{
    use(with_fault(fixture("access-snia-basic.json"), {{"id", 25}, {"status", 2}}));
    load();
    HBA_ADAPTERATTRIBUTES a;
    memset(&a, 0, sizeof a);
    ASSERT_EQ(t_.GetAdapterAttributesHandler(open_index(2), &a), 0u);
    EXPECT_EQ(count_calls(3, 25), 11);
    EXPECT_STREQ(a.HardwareVersion, "");
    EXPECT_STREQ(a.DriverVersion, "v.2.1.50.0");
}

TEST_F(SniaTest, PortAttributesConvertStatesAndSpeeds)
{
    load();
    HBA_PORTATTRIBUTES p;
    memset(&p, 0, sizeof p);
    ASSERT_EQ(t_.GetAdapterPortAttributesHandler(open_index(0), 0, &p), 0u);
    EXPECT_EQ(p.PortType, (HBA_PORTTYPE)HBA_PORTTYPE_NPORT);
    EXPECT_EQ(p.PortState, (HBA_PORTSTATE)HBA_PORTSTATE_ONLINE);
    const uint8_t id[4] = {0, 0x0a, 0x0b, 0x0c};
    EXPECT_EQ(memcmp(&p.PortFcId, id, 4), 0);
    EXPECT_EQ(p.PortSupportedSpeed, 0x32u); // a newer driver's word stands
    EXPECT_EQ(p.PortSpeed, 64u);
    EXPECT_EQ(p.PortSupportedFc4Types.bits[0], 0x02);
    EXPECT_EQ(p.PortSupportedFc4Types.bits[1], 0x01);
    EXPECT_EQ(p.PortActiveFc4Types.bits[0], 0x00);
    EXPECT_EQ(p.PortActiveFc4Types.bits[1], 0x01);
    EXPECT_STREQ(p.OSDeviceName, "vmhba3");
    EXPECT_EQ(p.PortMaxFrameSize, 2048u);
    EXPECT_EQ(p.NumberofDiscoveredPorts, 3u);

    struct Case {
        uint32_t index;
        HBA_PORTSTATE state;
        HBA_PORTTYPE type;
        HBA_PORTSPEED supported;
        HBA_PORTSPEED speed;
    } cases[] = {
        {2, HBA_PORTSTATE_OFFLINE, HBA_PORTTYPE_NLPORT, 0x04, 16}, // older driver: 0x10 gives 0x04
        {3, HBA_PORTSTATE_LINKDOWN, HBA_PORTTYPE_NLPORT, 0x70, 0},  // 0x32 gives 0x70
        {4, HBA_PORTSTATE_UNKNOWN, HBA_PORTTYPE_NLPORT, 0, 0},
    };
    for (const Case &c : cases) {
        memset(&p, 0, sizeof p);
        ASSERT_EQ(t_.GetAdapterPortAttributesHandler(open_index(c.index), 0, &p), 0u);
        EXPECT_EQ(p.PortState, c.state) << c.index;
        EXPECT_EQ(p.PortType, c.type) << c.index;
        EXPECT_EQ(p.PortSupportedSpeed, c.supported) << c.index;
        EXPECT_EQ(p.PortSpeed, c.speed) << c.index;
    }
}

// An overrun the driver answered with the record is the port's attributes;
// one that left the record unfilled is no answer, not a port named zero.
TEST_F(SniaTest, PortAttributesOfAnOverrunAreAnsweredOnlyWhenTheDriverFilledTheRecord)
{
    const json load_reads = {{"id", 19}, {"host", 1}, {"delay_ms", 0}, {"count", 1}};
    struct Row {
        json rule;
        HBA_STATUS want;
        uint8_t wwpn0;
    } rows[] = {
        {{{"id", 19}, {"host", 1}, {"status", 7}, {"answer", true}}, HBA_STATUS_OK, 0x21},
        {{{"id", 19}, {"host", 1}, {"status", 7}}, HBA_STATUS_ERROR, 0xEE},
        {{{"id", 19}, {"host", 1}, {"status", 8}}, HBA_STATUS_ERROR, 0xEE},
    };
    for (const Row &r : rows) {
        unload();
        use(with_fault(with_fault(fixture("access-snia-basic.json"), load_reads), r.rule));
        load();
        HBA_PORTATTRIBUTES p;
        memset(&p, 0xEE, sizeof p);
        EXPECT_EQ(t_.GetAdapterPortAttributesHandler(open_index(0), 0, &p), r.want) << r.rule.dump();
        EXPECT_EQ(p.PortWWN.wwn[0], r.wwpn0) << r.rule.dump();
    }
}

TEST_F(SniaTest, DiscoveredPortsByIndexAndByWwn)
{
    load();
    HBA_HANDLE h = open_index(0);
    HBA_PORTATTRIBUTES p;
    memset(&p, 0, sizeof p);
    ASSERT_EQ(t_.GetDiscoveredPortAttributesHandler(h, 0, 2, &p), 0u);
    EXPECT_EQ(memcmp(p.PortWWN.wwn, wwn_of("20:00:00:0a:f5:c1:ff:01").wwn, 8), 0);
    const uint8_t id[4] = {0, 0xff, 0xff, 0xfc};
    EXPECT_EQ(memcmp(&p.PortFcId, id, 4), 0);
    EXPECT_EQ(p.PortType, (HBA_PORTTYPE)HBA_PORTTYPE_UNKNOWN);
    EXPECT_EQ(p.PortSpeed, 1u);
    EXPECT_EQ(t_.GetDiscoveredPortAttributesHandler(h, 0, 9, &p), (HBA_STATUS)HBA_STATUS_ERROR_ILLEGAL_INDEX);

    memset(&p, 0, sizeof p);
    ASSERT_EQ(t_.GetPortAttributesByWWNHandler(h, wwn_of("21:00:00:0a:f5:c1:81:01"), &p), 0u);
    EXPECT_STREQ(p.OSDeviceName, "vmhba3"); // the adapter port's own attributes
    memset(&p, 0, sizeof p);
    ASSERT_EQ(t_.GetPortAttributesByWWNHandler(h, wwn_of("50:0a:f5:c1:00:00:b0:01"), &p), 0u);
    EXPECT_EQ(memcmp(p.NodeWWN.wwn, wwn_of("50:0a:f5:c1:00:00:b0:00").wwn, 8), 0);
    EXPECT_EQ(t_.GetPortAttributesByWWNHandler(h, wwn_of("50:0a:f5:c1:00:00:99:99"), &p),
              (HBA_STATUS)HBA_STATUS_ERROR_ILLEGAL_WWN);
}

TEST_F(SniaTest, PortStatisticsByFrameCounterGroup)
{
    load();
    HBA_PORTSTATISTICS s;
    ASSERT_EQ(t_.GetPortStatisticsHandler(open_index(0), 0, &s), 0u);
    EXPECT_EQ(s.TxFrames, 22);
    EXPECT_EQ(s.RxFrames, 23);
    EXPECT_EQ(s.NOSCount, 24);
    EXPECT_EQ(s.DumpedFrames, 25);
    EXPECT_EQ(s.LIPCount, 5);
    EXPECT_EQ(s.LinkFailureCount, 7);
    EXPECT_EQ(s.LossOfSyncCount, 8);
    EXPECT_EQ(s.LossOfSignalCount, 9);
    EXPECT_EQ(s.PrimitiveSeqProtocolErrCount, 10);
    EXPECT_EQ(s.InvalidTxWordCount, 11);
    EXPECT_EQ(s.InvalidCRCCount, 12);
    EXPECT_EQ(s.ErrorFrames, -1); // no counter of its own, not the link failures
    EXPECT_EQ(s.SecondsSinceLastReset, -1);
    EXPECT_EQ(s.TxWords, -1);
    EXPECT_EQ(s.RxWords, -1);

    ASSERT_EQ(t_.GetPortStatisticsHandler(open_index(4), 0, &s), 0u);
    EXPECT_EQ(s.TxFrames, -1);
    EXPECT_EQ(s.RxFrames, -1);
    EXPECT_EQ(s.NOSCount, -1);
    EXPECT_EQ(s.DumpedFrames, -1);
    EXPECT_EQ(s.LIPCount, 40);
    EXPECT_EQ(s.LinkFailureCount, 60);
    EXPECT_EQ(s.ErrorFrames, -1);

    HBA_FC4STATISTICS f;
    HBA_HANDLE h = open_index(0);
    HBA_WWN own = wwn_of("21:00:00:0a:f5:c1:81:01");
    ASSERT_EQ(t_.GetFC4StatisticsHandler(h, own, 1, &f), 0u);
    EXPECT_EQ(f.InputRequests, 13);
    EXPECT_EQ(f.OutputRequests, 14);
    EXPECT_EQ(f.OutputMegabytes, 17);
    EXPECT_EQ(t_.GetFC4StatisticsHandler(h, own, 8, &f), (HBA_STATUS)HBA_STATUS_ERROR_UNSUPPORTED_FC4);
    EXPECT_EQ(t_.GetFC4StatisticsHandler(h, wwn_of("21:00:00:0a:f5:c1:60:01"), 1, &f),
              (HBA_STATUS)HBA_STATUS_ERROR_ILLEGAL_WWN);

    use(with_fault(fixture("access-snia-basic.json"), {{"id", 37}, {"status", 2}}));
    unload();
    load();
    EXPECT_EQ(t_.GetPortStatisticsHandler(open_index(0), 0, &s), (HBA_STATUS)HBA_STATUS_ERROR_BUSY);
}

TEST_F(SniaTest, EventBufferKeepsTheLastEventsAndDropsTheRest)
{
    load();
    HBA_HANDLE h = open_index(0);
    ASSERT_EQ(xovfcapi_sem_wait(api_dbupdate_sem_id), 0);
    for (uint32_t i = 0; i < 9; i++) {
        XovEvent ev = {0x8010 + (i % 4), {0, 0, 0, 0}, 1, {0, 0, 0, 0}};
        xovfcapi_add_portev_to_shared_mem(&ev);
    }
    XovEvent rscn = {0x8015, {1, 2, 3, 4}, 1, {0, 0, 0, 0}};
    xovfcapi_add_portev_to_shared_mem(&rscn);
    XovEvent other = {0x8060, {9, 9, 9, 9}, 1, {0, 0, 0, 0}};
    xovfcapi_sem_signal(api_dbupdate_sem_id);

    HBA_EVENTINFO ev[8];
    memset(ev, 0xEE, sizeof ev);
    HBA_UINT32 count = 4;
    ASSERT_EQ(t_.GetEventBufferHandler(h, ev, &count), 0u);
    ASSERT_EQ(count, 4u);
    // The last four read: 0x8012, 0x8013, 0x8010 and the RSCN.
    EXPECT_EQ(ev[0].EventCode, 3u);
    EXPECT_EQ(ev[1].EventCode, 4u);
    EXPECT_EQ(ev[2].EventCode, 1u);
    EXPECT_EQ(ev[3].EventCode, 5u);
    const uint8_t rscn_bytes[8] = {0, 1, 2, 3, 4, 1, 2, 3};
    EXPECT_EQ(memcmp(reinterpret_cast<uint8_t *>(&ev[3]) + 4, rscn_bytes, 8), 0);
    EXPECT_EQ(ev[0].Event.Link_EventInfo.PortFcId, 0u);
    count = 8;
    ASSERT_EQ(t_.GetEventBufferHandler(h, ev, &count), 0u);
    EXPECT_EQ(count, 0u); // the other six are gone

    ASSERT_EQ(xovfcapi_sem_wait(api_dbupdate_sem_id), 0);
    xovfcapi_add_portev_to_shared_mem(&other);
    xovfcapi_sem_signal(api_dbupdate_sem_id);
    memset(ev, 0xEE, sizeof ev);
    count = 8;
    ASSERT_EQ(t_.GetEventBufferHandler(h, ev, &count), 0u);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(ev[0].EventCode, 0xFFFFu);
    EXPECT_EQ(ev[0].Event.Pty_EventInfo.PtyData[0], 0xEEEEEEEEu); // not written
}

TEST_F(SniaTest, ScsiCommandsFindFlatSpaceLunsAndReadCapacity)
{
    load();
    HBA_HANDLE h = open_index(0);
    HBA_WWN tgt = wwn_of("50:0a:f5:c1:00:00:a0:01");
    uint8_t inq[96], sense[32];
    // LUN 256 in flat space: 41 00 00 00 00 00 00 00 as it lies in memory.
    const uint8_t flat[8] = {0x41, 0x00, 0, 0, 0, 0, 0, 0};
    HBA_UINT64 lun;
    memcpy(&lun, flat, 8);
    memset(inq, 0, sizeof inq);
    ASSERT_EQ(t_.ScsiInquiryHandler(h, tgt, lun, 0, 0, inq, sizeof inq, sense, sizeof sense), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(inq + 16), 13), "ZARRAY LUN256");

    const uint8_t one[8] = {0x00, 0x01, 0, 0, 0, 0, 0, 0};
    memcpy(&lun, one, 8);
    uint8_t cap[8] = {};
    ASSERT_EQ(t_.ReadCapacityHandler(h, tgt, lun, cap, sizeof cap, sense, sizeof sense), 0u);
    EXPECT_EQ(cap[3], 0xE7); // last block 999

    // A missing LUN answers CHECK CONDITION.
    const uint8_t seven[8] = {0x00, 0x07, 0, 0, 0, 0, 0, 0};
    memcpy(&lun, seven, 8);
    EXPECT_EQ(t_.ReadCapacityHandler(h, tgt, lun, cap, sizeof cap, sense, sizeof sense),
              (HBA_STATUS)HBA_STATUS_SCSI_CHECK_CONDITION);
    HBA_UINT32 rlen = sizeof inq, slen = sizeof sense;
    HBA_UINT8 status = 0xFF;
    EXPECT_EQ(t_.ScsiInquiryV2Handler(h, HBA_WWN{}, tgt, lun, 0, 0, inq, &rlen, &status, sense, &slen),
              (HBA_STATUS)HBA_STATUS_OK); // INQUIRY of a missing LUN answers peripheral 0x7F
    EXPECT_EQ(inq[0], 0x7F);

    uint8_t luns[128] = {};
    ASSERT_EQ(t_.ReportLUNsHandler(h, tgt, luns, sizeof luns, sense, sizeof sense), 0u);
    EXPECT_EQ(luns[3], 24); // three entries
    EXPECT_EQ(t_.ReportLUNsHandler(h, wwn_of("50:0a:f5:c1:00:00:99:99"), luns, sizeof luns, sense, sizeof sense),
              (HBA_STATUS)HBA_STATUS_ERROR_ILLEGAL_INDEX);
}

TEST_F(SniaTest, TargetMappingCountsEnabledLunsAndFillsWhatFits)
{
    load();
    HBA_HANDLE h = open_index(0);
    std::vector<uint8_t> buf(8 + 304 * 8, 0);
    auto *m = reinterpret_cast<HBA_FCPTARGETMAPPING *>(buf.data());
    m->NumberOfEntries = 0;
    EXPECT_EQ(t_.GetFcpTargetMappingHandler(h, m), (HBA_STATUS)HBA_STATUS_ERROR_MORE_DATA);
    EXPECT_EQ(m->NumberOfEntries, 5u);

    m->NumberOfEntries = 3;
    EXPECT_EQ(t_.GetFcpTargetMappingHandler(h, m), (HBA_STATUS)HBA_STATUS_ERROR_MORE_DATA);
    EXPECT_EQ(m->NumberOfEntries, 5u);
    EXPECT_EQ(m->entry[2].ScsiId.ScsiOSLun, 256u);
    EXPECT_EQ(m->entry[3].ScsiId.ScsiOSLun, 0u); // never written

    m->NumberOfEntries = 8;
    ASSERT_EQ(t_.GetFcpTargetMappingHandler(h, m), 0u);
    ASSERT_EQ(m->NumberOfEntries, 5u);
    const uint32_t os_luns[5] = {0, 1, 256, 0, 2};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(m->entry[i].ScsiId.ScsiOSLun, os_luns[i]) << i;
    const uint8_t fabric_id[4] = {0, 0x01, 0x02, 0x00};
    EXPECT_EQ(memcmp(&m->entry[0].FcpId.FcId, fabric_id, 4), 0);
    const uint8_t loop_id[4] = {0, 0, 0, 0xEF};
    EXPECT_EQ(memcmp(&m->entry[4].FcpId.FcId, loop_id, 4), 0);
    EXPECT_EQ(m->entry[4].ScsiId.ScsiTargetNumber, 1u);
    const uint8_t flat[8] = {0x41, 0x00, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(&m->entry[2].FcpId.FcpLun, flat, 8), 0);
    EXPECT_EQ(memcmp(m->entry[4].FcpId.PortWWN.wwn, wwn_of("50:0a:f5:c1:00:00:b0:01").wwn, 8), 0);

    std::vector<uint8_t> buf2(8 + 560 * 2, 0);
    auto *m2 = reinterpret_cast<HBA_FCPTARGETMAPPINGV2 *>(buf2.data());
    m2->NumberOfEntries = 2;
    EXPECT_EQ(t_.GetFcpTargetMappingV2Handler(h, HBA_WWN{}, m2), (HBA_STATUS)HBA_STATUS_ERROR_MORE_DATA);
    EXPECT_EQ(m2->NumberOfEntries, 5u);
    EXPECT_EQ(m2->entry[1].ScsiId.ScsiOSLun, 1u);
    EXPECT_EQ(memcmp(m2->entry[1].FcpId.PortWWN.wwn, wwn_of("50:0a:f5:c1:00:00:a0:01").wwn, 8), 0);
}

TEST_F(SniaTest, ReadLinkStatusOfTheOwnPort)
{
    load();
    HBA_HANDLE h = open_index(0);
    HBA_WWN own = wwn_of("21:00:00:0a:f5:c1:81:01");
    uint8_t rsp[28];
    memset(rsp, 0xEE, sizeof rsp);
    HBA_UINT32 size = 20;
    EXPECT_EQ(t_.SendRLSHandler(h, own, own, rsp, &size), (HBA_STATUS)HBA_STATUS_ERROR_MORE_DATA);
    EXPECT_EQ(size, 20u);
    const uint8_t acc[4] = {2, 0, 0, 0};
    EXPECT_EQ(memcmp(rsp, acc, 4), 0);
    EXPECT_EQ(rsp[4], 0xEE);

    size = sizeof rsp;
    ASSERT_EQ(t_.SendRLSHandler(h, own, own, rsp, &size), 0u);
    const uint8_t words[24] = {0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12};
    EXPECT_EQ(memcmp(rsp + 4, words, 24), 0);
    size = sizeof rsp;
    EXPECT_EQ(t_.SendRLSHandler(h, own, HBA_WWN{}, rsp, &size), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
}

TEST_F(SniaTest, PassThroughCallsRefuseBadArgumentsAndUnknownHandles)
{
    load();
    HBA_HANDLE h = open_index(0);
    uint8_t rsp[80];
    HBA_UINT32 size = sizeof rsp;
    EXPECT_EQ(t_.SendRNIDHandler(h, HBA_WWN{}, (HBA_WWNTYPE)2, rsp, &size), (HBA_STATUS)HBA_STATUS_ERROR_ARG);
    EXPECT_EQ(t_.SendRNIDHandler(99, HBA_WWN{}, NODE_WWN, rsp, &size), (HBA_STATUS)HBA_STATUS_ERROR_INVALID_HANDLE);
    uint8_t req[16] = {};
    EXPECT_EQ(t_.SendCTPassThruV2Handler(h, wwn_of("21:00:00:0a:f5:c1:60:01"), req, sizeof req, rsp, &size),
              (HBA_STATUS)HBA_STATUS_ERROR_ILLEGAL_WWN);
    HBA_MGMTINFO info;
    memset(&info, 0x11, sizeof info);
    t_.GetRNIDMgmtInfoHandler(h, &info);
    // Copied also after a failure, from a zeroed record.
    EXPECT_EQ(info.unittype, 0u);
    EXPECT_EQ(info.TopologyDiscoveryFlags, 0u);
}

} // namespace
