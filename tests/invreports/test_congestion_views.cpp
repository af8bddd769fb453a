// The congestion, virtual lane and I/O throttling views over both driver
// generations, their value texts and their refusals.
#include "reports_fixture.h"

namespace {

// Each test takes port records from the fixture, calls a view and checks both its return code and
// the lines collected in printed(). answer() installs an edit on the driver's port property
// answer, so a test changes what the driver says and not what the record holds. printed() keeps
// growing from call to call, which is why a test that compares whole outputs clears it between
// views. The same view prints different sets of lines for different port generations, so the
// choice of port matters as much as the edited values.
class CongestionViews : public ReportTest {
protected:
    // The port property fields the driver answers, changed by the test.
    void answer(std::function<void(DevicePortProperty &)> edit)
    {
        // The edit is captured by value, so the hook stays valid after the caller's lambda is
        // gone. A later answer() replaces the edit instead of adding to it.
        report_hooks().port_edit = [edit](DevicePortProperty *p) { edit(*p); };
    }
};

TEST_F(CongestionViews, StatusOfASecondGenerationPort)
{
    // The returned vector is a temporary; only the record pointer is kept, and the record itself
    // does not belong to the vector.
    CoreDevice *d = list_ports({P32_1})[0];
    // The view shows the driver's answer; the record keeps its own.
    d->DevicePortProperty.ScmCurrentState = 7;
    EXPECT_EQ(DisplayAdapterSanCongMgmtStatus(d), 0u);
    expect_golden("congestion-status");
    // A view that refreshed into the record would have overwritten the 7 planted before the call.
    EXPECT_EQ(d->DevicePortProperty.ScmCurrentState, 7u);
}

TEST_F(CongestionViews, FirstGenerationLinesOfTheGeneralReport)
{
    CoreDevice *d = list_ports({P64})[0];
    // This view answers 8 even after printing its lines, and also for a null record, so the return
    // code alone cannot tell a report from a refusal. The printed lines have to be checked.
    EXPECT_EQ(DisplayAdapterSCMInfo(d), 8u);
    expect_golden("congestion-first-generation");
}

TEST_F(CongestionViews, Refusals)
{
    std::vector<CoreDevice *> d = list_ports({P16, P64});
    // The two refusals have their own codes: 7 when the port cannot do it, 267 when the feature is
    // off.
    EXPECT_EQ(DisplayAdapterSanCongMgmtStatus(d[0]), 7u);
    EXPECT_EQ(printed().back(), "Operation not supported or disabled with current HBA 3 (ZT1601-RPT)!");
    // The 64G port's NVRAM cannot be read: congestion mitigation is off.
    EXPECT_EQ(DisplayAdapterSanCongMgmtStatus(d[1]), 267u);
    EXPECT_EQ(printed().back(), "PLWT feature is currently disabled with HBA 4 (ZT6401-RPT)!");
    printed().clear();
    // The braced list compiles only while all four views share one signature, since one function
    // pointer type must be deduced for it.
    for (auto fn : {DisplayAdapterSCMInfo, DisplayAdapterSanCongMgmtStatus, DisplayAdapterIOThrottlingStatus,
                    DisplayAdapterVirtualLaneStatus})
        EXPECT_EQ(fn(nullptr), 8u);
    // Exactly four equal lines: each view must refuse with this message once and print nothing
    // before or after it.
    EXPECT_EQ(printed(), std::vector<std::string>(4, "No compatible HBA(s) found in current system !"));
    bXmlOutPut = 1;
    printed().clear();
    EXPECT_EQ(DisplayAdapterSanCongMgmtStatus(d[1]), 267u);
    std::string xml = xml_document();
    EXPECT_NE(xml.find("PLWT feature is currently disabled with HBA 4 (ZT6401-RPT)!"), std::string::npos);
}

TEST_F(CongestionViews, WithoutCongestionSupport)
{
    CoreDevice *d = list_ports({P16})[0];
    EXPECT_EQ(DisplayAdapterSCMInfo(d), 8u);
    // Comparing the whole vector also fixes the order and proves absence: this port gets no "Last
    // Event Notification" or "Seconds Since Last Event" line. Its flags read "Unknown", unlike the
    // "RDF Reject" that a supporting port shows for a connection value of 0.
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             field("Link Integrity Event Type", "N/A"), field("Link Integrity Event Threshold", "N/A"),
                             field("Delivery Reason Code", "N/A"), field("Congestion Event Type", "N/A"),
                             field("Congestion Severity", "N/A"), field("Congestion Event Period", "N/A"),
                             field("Fabric Connection Flags", "Unknown")}));
}

TEST_F(CongestionViews, NoFabricConnection)
{
    std::vector<CoreDevice *> d = list_ports({P32_1, P64});
    // One edit serves both ports, so the differences between the two lists below come from the
    // port generation and not from the connection value.
    answer([](DevicePortProperty &p) { p.ScmFabricConnection = 0; });
    EXPECT_EQ(DisplayAdapterSCMInfo(d[0]), 8u);
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             field("Congestion Current State", "Unknown"), field("Congestion Severity", "Unknown"),
                             field("Link Integrity Events", "Unknown"), field("Delivery Notification Events", "Unknown"),
                             field("Seconds Since Last Event", "60"), field("Fabric Connection Flags", "RDF Reject")}));
    printed().clear();
    EXPECT_EQ(DisplayAdapterSCMInfo(d[1]), 8u);
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             field("Last Event Notification", "Unknown"), field("Seconds Since Last Event", "0"),
                             field("Link Integrity Event Type", "N/A"), field("Link Integrity Event Threshold", "N/A"),
                             field("Delivery Reason Code", "N/A"), field("Congestion Event Type", "N/A"),
                             field("Congestion Event Period", "N/A"), field("Congestion Severity", "N/A"),
                             field("Fabric Connection Flags", "RDF Reject")}));
}

TEST_F(CongestionViews, EventSeverityReasonAndFabricTexts)
{
    CoreDevice *d = list_ports({P64})[0];
    // A row edits one property, then names the label to look for and the values expected under it,
    // in printed order. An empty list means that no line with that label may appear.
    struct Case {
        std::function<void(DevicePortProperty &)> edit;
        std::string label;
        std::vector<std::string> values;
    };
    // Events are bits: 5 is 4 + 1 and gives two lines, the unknown bit 8 gives no line, and 0
    // gives "None". Severity 1 is "Reserved" while 0xF1 is "Warning", so the whole byte counts.
    // For the fabric flags bit 0 decides first: 7, 3 and 1 are connected or completed, but 6,
    // which lacks it, is "RDF Reject".
    const Case cases[] = {
        {[](DevicePortProperty &p) { p.ScmCurrentEvents = 5; }, "Last Event Notification",
         {"Congestion", "Link Integrity"}},
        {[](DevicePortProperty &p) { p.ScmCurrentEvents = 2; }, "Last Event Notification", {"Delivery"}},
        {[](DevicePortProperty &p) { p.ScmCurrentEvents = 8; }, "Last Event Notification", {}},
        {[](DevicePortProperty &p) { p.ScmCurrentEvents = 0; }, "Last Event Notification", {"None"}},
        {[](DevicePortProperty &p) { p.ScmCongestionSeverity = 0xF1; }, "Congestion Severity", {"Warning"}},
        {[](DevicePortProperty &p) { p.ScmCongestionSeverity = 0xF7; }, "Congestion Severity", {"Alarm"}},
        {[](DevicePortProperty &p) { p.ScmCongestionSeverity = 0; }, "Congestion Severity", {"None"}},
        {[](DevicePortProperty &p) { p.ScmCongestionSeverity = 1; }, "Congestion Severity", {"Reserved"}},
        {[](DevicePortProperty &p) { p.ScmDeliveryReason = 7; }, "Delivery Reason Code", {"Reserved"}},
        {[](DevicePortProperty &p) { p.ScmDeliveryReason = 15; }, "Delivery Reason Code", {"Device Specific"}},
        {[](DevicePortProperty &p) { p.ScmDeliveryReason = 2; }, "Delivery Reason Code", {"Unable to Route"}},
        {[](DevicePortProperty &p) { p.ScmLinkIntegrityEventType = 6; }, "Link Integrity Event Type",
         {"Invalid CRC"}},
        {[](DevicePortProperty &p) { p.ScmLinkIntegrityEventType = 9; }, "Link Integrity Event Type", {"Reserved"}},
        {[](DevicePortProperty &p) { p.ScmCongestionEventType = 0; }, "Congestion Event Type", {"Clear"}},
        {[](DevicePortProperty &p) { p.ScmCongestionEventType = 15; }, "Congestion Event Type", {"Device Specific"}},
        {[](DevicePortProperty &p) { p.ScmFabricConnection = 7; }, "Fabric Connection Flags",
         {"RDF Connected (Cisco)"}},
        {[](DevicePortProperty &p) { p.ScmFabricConnection = 3; }, "Fabric Connection Flags",
         {"RDF Connected (Brocade)"}},
        {[](DevicePortProperty &p) { p.ScmFabricConnection = 1; }, "Fabric Connection Flags", {"RDF Completed"}},
        {[](DevicePortProperty &p) { p.ScmFabricConnection = 6; }, "Fabric Connection Flags", {"RDF Reject"}},
    };
    for (const Case &c : cases) {
        printed().clear();
        answer(c.edit);
        DisplayAdapterSCMInfo(d);
        std::vector<std::string> got;
        // Values start at column 33, after the padded label. substr throws if a matching line is
        // shorter than that, so a change to the label width in the layout must be followed here.
        for (const std::string &l : printed())
            if (l.compare(0, c.label.size(), c.label) == 0)
                got.push_back(l.substr(33));
        EXPECT_EQ(got, c.values) << c.label;
    }
}

TEST_F(CongestionViews, SecondGenerationTexts)
{
    CoreDevice *d = list_ports({P32_1})[0];
    // Second-generation ports report events as counts shown as yes or no: 0 becomes "No" and 1
    // becomes "Yes". State 7 has no text and falls to "Unknown", while 0xF7 reads "Alarm" as in
    // the first generation.
    answer([](DevicePortProperty &p) {
        p.ScmCurrentState = 7;
        p.ScmCongestionSeverity = 0xF7;
        p.ScmLinkIntegrityEvents = 0;
        p.ScmDeliveryEvents = 1;
    });
    EXPECT_EQ(DisplayAdapterSCMInfo(d), 8u);
    EXPECT_EQ(line_of("Congestion Current State"), field("Congestion Current State", "Unknown"));
    EXPECT_EQ(line_of("Congestion Severity"), field("Congestion Severity", "Alarm"));
    EXPECT_EQ(line_of("Link Integrity Events"), field("Link Integrity Events", "No"));
    EXPECT_EQ(line_of("Delivery Notification Events"), field("Delivery Notification Events", "Yes"));
}

TEST_F(CongestionViews, IOThrottlingAndVirtualLanes)
{
    std::vector<CoreDevice *> d = list_ports({P32_1, P64, P16});
    struct Case {
        const char *what;
        CoreDevice *dev;
        uint32_t attributes; // 0: as the driver gave them
        uint8_t state;
        uint32_t (*view)(CoreDevice *);
        uint32_t rc;
        std::string line;
    };
    // Both masks share bit 23 and differ in the feature bit: 0x40800000 for lanes, 0x80800000 for
    // throttling. The constant 1u keeps the shift into bit 31 unsigned.
    const uint32_t lanes = 0x00800000u | (1u << 30);
    const uint32_t throttling = 0x00800000u | (1u << 31);
    // A refusal with 267 does not fix the text: throttling prints "None" on a port whose driver
    // lacks support, but "N/A" on kind 24. State 2 would read "Active" if it were looked at, so
    // these rows also show that support is checked before state.
    const Case cases[] = {
        {"throttling active", d[0], 0, 2, DisplayAdapterIOThrottlingStatus, 0, field("I/O Throttling", "Active")},
        {"throttling none", d[0], 0, 1, DisplayAdapterIOThrottlingStatus, 0, field("I/O Throttling", "None")},
        {"throttling disabled", d[1], throttling, 9, DisplayAdapterIOThrottlingStatus, 0,
         field("I/O Throttling", "Disabled")},
        {"throttling without driver support", d[1], 0, 2, DisplayAdapterIOThrottlingStatus, 267,
         field("I/O Throttling", "None")},
        {"throttling on kind 24", d[2], 0, 2, DisplayAdapterIOThrottlingStatus, 267, field("I/O Throttling", "N/A")},
        {"lanes on kind 25", d[0], 0, 1, DisplayAdapterVirtualLaneStatus, 267, field("Virtual Lane", "N/A")},
        {"lanes without driver support", d[1], 0, 1, DisplayAdapterVirtualLaneStatus, 267,
         field("Virtual Lane", "N/A")},
        {"lanes operational", d[1], lanes, 1, DisplayAdapterVirtualLaneStatus, 0, field("Virtual Lane", "Operational")},
        {"lanes not operational", d[1], lanes, 2, DisplayAdapterVirtualLaneStatus, 0,
         field("Virtual Lane", "Non-Operational")},
        {"lanes disabled", d[1], lanes, 0, DisplayAdapterVirtualLaneStatus, 0, field("Virtual Lane", "Disabled")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        printed().clear();
        // Rows share the same records, so the attributes are saved here and put back at the end.
        // Otherwise "throttling without driver support" would inherit the mask of the row before
        // it and answer 0 instead of 267.
        uint32_t kept = c.dev->DeviceDriverProperty.DriverAttributes;
        if (c.attributes != 0)
            c.dev->DeviceDriverProperty.DriverAttributes = c.attributes;
        // A local copy lets the hook hold the byte itself and not a reference to the row.
        uint8_t state = c.state;
        // The state goes into both properties, so a row need not say which one its view reads.
        answer([state](DevicePortProperty &p) { p.ScmV2Flags = p.ScmV2Byte = state; });
        EXPECT_EQ(c.view(c.dev), c.rc);
        EXPECT_EQ(printed(), std::vector<std::string>{c.line});
        // The checks above are EXPECT_, which carry on after a failure, so the restore is reached
        // either way.
        c.dev->DeviceDriverProperty.DriverAttributes = kept;
    }
    // Chip kind 26 has no virtual lanes whatever else is said.
    CoreDevice *k26 = bare_dev(ZDEV_CNA_G4_A);
    // The same mask made the 64G port answer 0 above, so the refusal here can only come from the
    // chip kind.
    k26->DeviceDriverProperty.DriverAttributes = lanes;
    printed().clear();
    EXPECT_EQ(DisplayAdapterVirtualLaneStatus(k26), 267u);
    EXPECT_EQ(printed(), std::vector<std::string>{field("Virtual Lane", "N/A")});
}

TEST_F(CongestionViews, XmlModeHandsTheStatusToTheWriter)
{
    CoreDevice *d = list_ports({P32_1})[0];
    bXmlOutPut = 1;
    EXPECT_EQ(DisplayAdapterSanCongMgmtStatus(d), 0u); // the writer's answer
    // std::find compares whole lines, so the element must stand alone on its line behind a single
    // tab.
    EXPECT_NE(std::find(printed().begin(), printed().end(), "\t<Congestion>"), printed().end());
}

} // namespace
