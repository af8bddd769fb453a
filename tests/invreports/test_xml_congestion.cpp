// The SAN congestion and SFP module elements of the XML report.
#include "xml2_fixture.h"

namespace {

// Congestion state, statistics and SFP status are produced from port, target and statistics
// records and compared with expected text. Port values mostly enter through the port_edit hook,
// whereas the driver attribute bit and the target fields are set directly on the device objects.
// That attribute bit separates version two output from version one. The two helpers look into
// printed(), so a loop has to clear it before each call or earlier rows would leak into the
// result.
class XmlCongestion : public Xml2Test {
protected:
    // Bit of DriverAttributes that the version two tests OR in, which leaves the other attributes
    // of the simulated driver as they were.
    static constexpr uint32_t kV2 = 0x04000000u;

    // The lines between the Congestion tags.
    static std::vector<std::string> congestion_lines()
    {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string &l : printed()) {
            // The end tag is tested before the push and the start tag after it, so neither tag is
            // collected.
            if (l == "\t</Congestion>")
                in = false;
            if (in)
                out.push_back(l);
            if (l == "\t<Congestion>")
                in = true;
        }
        return out;
    }

    static bool has(const std::string &line)
    {
        return std::find(printed().begin(), printed().end(), line) != printed().end();
    }
};

TEST_F(XmlCongestion, PortStateOfAVersionOneDriver)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    EXPECT_EQ(XML_EmitSANCongestionHbaPortInfo(d[0], 1, 1, 1), 0u);
    expect_doc("congestion-v1.xml");
}

TEST_F(XmlCongestion, PortStateOfAVersionTwoDriver)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    // Severity 0xF1 gives "Warning", and the event fields print as Yes for 1 and No for 0, while
    // the seconds are printed as a number. The connection flags, throttling and lane lines
    // expected below are not set here and come from the simulated port.
    report_hooks().port_edit = [](DevicePortProperty *p) {
        p->ScmCurrentState = 1;
        p->ScmCongestionSeverity = 0xF1;
        p->ScmLinkIntegrityEvents = 1;
        p->ScmDeliveryEvents = 0;
        p->ScmSecondsSinceLastEvent = 42;
    };
    d[0]->DeviceDriverProperty.DriverAttributes |= kV2;
    EXPECT_EQ(XML_EmitSANCongestionHbaPortInfo(d[0], 0, 0, 0), 0u);
    EXPECT_EQ(congestion_lines(),
              (std::vector<std::string>{"\t\t<CongestionCurrentState>Congested</CongestionCurrentState>",
                                        "\t\t<CongestionSeverity>Warning</CongestionSeverity>",
                                        "\t\t<LinkIntegrityEvents>Yes</LinkIntegrityEvents>",
                                        "\t\t<DeliveryNotificationEvents>No</DeliveryNotificationEvents>",
                                        "\t\t<SecondsSinceLastEvent>42</SecondsSinceLastEvent>",
                                        "\t\t<FabricConnectionFlags>RDF Connected (Brocade)</FabricConnectionFlags>",
                                        "\t\t<IOThrottling>None</IOThrottling>", "\t\t<VirtualLane>N/A</VirtualLane>"}));
}

TEST_F(XmlCongestion, EventBitsAndSeverities)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    struct Row {
        uint16_t events;
        uint8_t severity;
        std::vector<std::string> events_lines;
        const char *severity_text;
    };
    // Events are separate bits and each known one gets its own line: 5 is 1 + 4, so Congestion and
    // Link Integrity. "None" is written for the value 0 alone; 8 matches no known bit and produces
    // no line. Severity is matched as a whole byte: 0 is None but 0xF0 is Reserved, although both
    // have a zero low half.
    const Row rows[] = {
        {5, 0xF1, {"Congestion", "Link Integrity"}, "Warning"},
        {8, 0xF7, {}, "Alarm"},
        {0, 0xF0, {"None"}, "Reserved"},
        {2, 0, {"Delivery"}, "None"},
    };
    for (const Row &r : rows) {
        // The hook holds a reference to the current row, so it may be called only while that row
        // exists. Each pass installs a new hook before it prints.
        report_hooks().port_edit = [&r](DevicePortProperty *p) {
            p->ScmCurrentEvents = r.events;
            p->ScmCongestionSeverity = r.severity;
        };
        printed().clear();
        XML_EmitSANCongestionHbaPortInfo(d[0], 0, 0, 0);
        std::vector<std::string> events;
        for (const std::string &l : congestion_lines())
            if (l.find("<LastEventNotification>") != std::string::npos)
                events.push_back(l.substr(l.find('>') + 1, l.rfind('<') - l.find('>') - 1));
        EXPECT_EQ(events, r.events_lines) << r.events;
        EXPECT_TRUE(has(std::string("\t\t<CongestionSeverity>") + r.severity_text + "</CongestionSeverity>"))
            << r.events;
    }
}

TEST_F(XmlCongestion, CodeTexts)
{
    // The flags are read as a combination. 2 alone is a reject, yet 3 contains the same bit and
    // reads as connected, and 4 added on top changes the fabric name.
    const std::pair<uint32_t, const char *> modes[] = {
        {7, "RDF Connected (Cisco)"}, {3, "RDF Connected (Brocade)"}, {2, "RDF Reject"}, {1, "RDF Completed"}};
    for (const auto &m : modes)
        EXPECT_STREQ(cli_xml::fabric_connection_text(m.first), m.second) << m.first;
    const std::pair<uint32_t, const char *> reasons[] = {{3, "Reserved"}, {15, "Device Specific"}, {2, "Unable to Route"}};
    for (const auto &r : reasons)
        EXPECT_STREQ(cli_xml::delivery_reason_text(r.first), r.second) << r.first;
    EXPECT_STREQ(cli_xml::link_integrity_text(6), "Invalid CRC");
    EXPECT_STREQ(cli_xml::congestion_type_text(9), "Reserved");
}

TEST_F(XmlCongestion, AdapterWithoutCongestionManagement)
{
    std::vector<CoreDevice *> d = list_ports({CNA});
    // An unsupported adapter and a null device share the result 8 but differ in output: the first
    // still yields a document, the second prints nothing.
    EXPECT_EQ(XML_EmitSANCongestionHbaPortInfo(d[0], 1, 1, 1), 8u);
    expect_doc("congestion-none.xml");
    EXPECT_EQ(XML_EmitSANCongestionHbaPortInfo(nullptr, 1, 1, 1), 8u);
    EXPECT_TRUE(printed().empty());
}

TEST_F(XmlCongestion, TargetState)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    CoreTarget *fcp = add_target(d[0], {"50:0a:f5:c1:00:00:a0:00", "50:0a:f5:c1:00:00:a0:01", 0x010200, 0, 1, true,
                                        false, false, "ZASTREL", "ZARRAY 4000", "0101", "ZA00000", 0x81});
    // Known as NVMe only by its protocol byte.
    CoreTarget *nvme = add_target(d[0], {"50:0a:f5:c1:00:00:b0:00", "50:0a:f5:c1:00:00:b0:01", 0x010300, 0, 2, true,
                                         false, false, "ZEN", "NVMEARRAY", "7.2", "ZNVME0001", 0x82});
    nvme->DiscTargetProperty.TargetType = 2;
    snprintf(nvme->NvmeTargetInfo.SubsystemNqn, sizeof(nvme->NvmeTargetInfo.SubsystemNqn), "%s",
             "nqn.2026-02.com.zastrel:subsys-b");
    // Copies five characters without a terminator, so the rest of the field keeps what it held
    // before.
    memcpy(nvme->NvmeTargetInfo.FirmwareRevision, "7.2.1", 5);
    // 0x12 is 18 in decimal, so the stored document shows which base the number is printed in.
    nvme->NvmeTargetInfo.ControllerNumber = 0x12;
    d[0]->DeviceDriverProperty.DriverAttributes |= kV2;
    fcp->DiscTargetProperty.ScmCurrentState = 1;
    fcp->DiscTargetProperty.ScmLinkIntegrityEvents = 1;
    fcp->DiscTargetProperty.ScmSecondsSinceLastEvent = 30;
    // The two targets are printed back to back with no clear between them, and one document covers
    // both in this order.
    XML_EmitSANCongestionTargetInfo(d[0], fcp);
    XML_EmitSANCongestionTargetInfo(d[0], nvme);
    expect_doc("congestion-targets.xml", true);
}

TEST_F(XmlCongestion, VersionTwoStatistics)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    ScmrStatisticsEntry port, target;
    memset(&port, 0, sizeof(port));
    memset(&target, 0, sizeof(target));
    memcpy(port.WWPN, d[0]->DevicePortProperty.WWPN, 8);
    port.EntryId = 0x80;
    snprintf(port.Time, sizeof(port.Time), "%s", "12/27/2026 10:00:00");
    // Walks the record as an array of 26 consecutive 64-bit counters starting at this member.
    // Adding, removing or moving a counter in the structure changes which one gets which number,
    // and the loop bound has to follow. The values run from 1 to 26, so two swapped counters
    // cannot look alike.
    uint64_t *counters = &port.CongestionAlarmCount;
    for (int i = 0; i < 26; i++)
        counters[i] = (uint64_t)(i + 1);
    // The copy is made while port.Next is still null. That null ends the list once port is linked
    // to target.
    target = port;
    target.EntryId = 1;
    WWNatoi("50:0a:f5:c1:00:00:a0:01", target.WWPN);
    port.Next = &target;
    EXPECT_EQ(XML_EmitSANCongestionV2StatsResult(d[0], &port, 1, 1), 0u);
    expect_doc("scm-v2-stats.xml");
    EXPECT_EQ(XML_EmitSANCongestionV2StatsResult(nullptr, &port, 1, 1), 8u);
}

TEST_F(XmlCongestion, SfpModulesOfAllAdapters)
{
    // The returned devices are not needed: the emitter takes no device and works from the adapters
    // that are listed.
    list_ports({T0, TV, T1});
    EXPECT_EQ(XML_EmitCheckAllAdaptersSFPModule(1, 1), 0u);
    expect_doc("sfp-modules.xml");
}

TEST_F(XmlCongestion, TransceiverCodes)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    struct Row {
        uint16_t code, word3;
        const char *optics; // null: no line
        const char *status;
    };
    // Code 6 needs the second word to choose its message: 2 is the speed check, and 9 has no text
    // of its own and reads as unknown. Bit 0x8000 in that word adds "(FEC)" to the status. Code 10
    // has no optics text, and the whole attribute is then left out.
    const Row rows[] = {
        {0, 0, "SFP N/A", "Online"},
        {5, 0, "8Gb SFP is present, but the requested data rate is 1 Gb", "Online"},
        {6, 2, "SFP speed validation failed!", "Online"},
        {6, 9, "SFP validation failed (Unknown error)!", "Online"},
        {9, 0x8000, "64Gb SFP Present", "Online (FEC)"},
        {10, 0, nullptr, "Online"},
    };
    for (const Row &r : rows) {
        report_hooks().port_edit = [&r](DevicePortProperty *p) {
            p->LinkState2 = r.code;
            p->LinkState3 = r.word3;
        };
        printed().clear();
        XML_EmitCheckAdapterSFPModule(d[0], 0, 0);
        // Both the last line and the one before it are read below, so fewer than two lines has to
        // stop the test here.
        ASSERT_GE(printed().size(), 2u);
        std::string status = std::string("\t\tStatus=\"") + r.status + "\"/>";
        EXPECT_EQ(printed().back(), status) << r.code;
        std::string before = printed()[printed().size() - 2];
        if (r.optics != nullptr)
            EXPECT_EQ(before, std::string("\t\tOpticsSFPTransceiverStatus=\"") + r.optics + "\"") << r.code;
        else
            EXPECT_EQ(before, "\t\tSSVID=\"0xF5C1\"") << r.code;
    }
}

// A failed port read still closes the element; an older chip with the FEC
// bit reads "Online".
TEST_F(XmlCongestion, SfpElementClosedWhenThePortCannotBeRead)
{
    CoreDevice *dev = bare_dev(ZDEV_CNA_G3_D); // kind 23
    dev->DevicePortProperty.PortState = 1;
    dev->DevicePortProperty.LinkState3 = 0x8000;
    // The failed read does not fail the call: it returns 0 and the output must still parse, just
    // without optics.
    EXPECT_EQ(XML_EmitCheckAdapterSFPModule(dev, 1, 1), 0u);
    std::string doc = joined(printed());
    EXPECT_EQ(doc.find("Optics"), std::string::npos);
    expect_parses(doc);
    dev->DeviceState = 0;
    printed().clear();
    XML_EmitCheckAdapterSFPModule(dev, 0, 0);
    // The same 0x8000 bit made T0 report "Online (FEC)" in the table above.
    EXPECT_EQ(printed().back(), "\t\tStatus=\"Online\"/>");
}

} // namespace
