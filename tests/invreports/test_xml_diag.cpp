// Diagnostic, statistics, link status and driver-setting results of the
// XML report, over records the test fills.
#include "xml_fixture.h"

namespace {

// Diagnostic, statistics, link status and driver-setting emitters are run over records filled
// here, and the tests check their return codes, the process-wide diagnostic counters and the XML
// text. entry() and feature() allocate zeroed list records and register them with the fixture,
// which frees them after the test. Since each takes its successor as an argument, lists are built
// from the tail forwards. Most cases are checked both for exact lines and for output that still
// parses.
class XmlDiag : public XmlReportTest {
protected:
    CoreDevice *dev_ = nullptr;
    // Owns the records made by entry(). Lists link the same records through Next, but freeing goes
    // by this vector, so each is released once however a test links them.
    std::vector<RWBufferTestResult *> entries_;
    std::vector<FeatureResultEntry *> features_;

    void SetUp() override
    {
        XmlReportTest::SetUp();
        // The base SetUp may have ended in a fatal assertion, which does not stop this function by
        // itself; dev_ then stays null.
        if (HasFatalFailure())
            return;
        dev_ = list_ports({A0})[0];
    }

    void TearDown() override
    {
        for (RWBufferTestResult *e : entries_)
            CoreFree(e);
        for (FeatureResultEntry *f : features_)
            CoreFree(f);
        XmlReportTest::TearDown();
    }

    // The digit in last makes each target distinct: 1 gives port ID 01:02:03 and names ending in
    // b0:01. It has to be a single digit, because it is appended to a "0" to form one byte of the
    // name, and 10 would give "010".
    RWBufferTestResult *entry(int32_t code, const char *text, uint8_t last, RWBufferTestResult *next = nullptr)
    {
        auto *e = static_cast<RWBufferTestResult *>(CoreZMalloc(sizeof(RWBufferTestResult)));
        // Registered straight after allocation, so the record is freed even if a later assertion
        // ends the test.
        entries_.push_back(e);
        e->ResultCode = code;
        core_copy(e->ResultText, sizeof(e->ResultText), text);
        uint8_t id[3] = {1, 2, (uint8_t)(2 + last)};
        memcpy(e->PortId, id, 3);
        e->LoopOrPortId = 0xE8;
        WWNatoi(("20:00:00:0a:f5:c1:b0:0" + std::to_string(last)).c_str(), e->TargetWWNN);
        WWNatoi(("50:00:00:0a:f5:c1:b0:0" + std::to_string(last)).c_str(), e->TargetWWPN);
        e->Next = next;
        return e;
    }

    FeatureResultEntry *feature(uint32_t id, uint32_t value, FeatureResultEntry *next)
    {
        auto *f = static_cast<FeatureResultEntry *>(CoreZMalloc(sizeof(FeatureResultEntry)));
        features_.push_back(f);
        // The ID and value of a setting sit at fixed word positions, 2 and 7; the other words stay
        // zero.
        f->Words[2] = id;
        f->Words[7] = value;
        f->Next = next;
        return f;
    }

    // Describes a run in which every test passed, and callers spoil just the fields they need.
    // Mbx1 of 0x4000 marks the completed run; the refusal rows replace it with 0x4005.
    static DPortTestResult passed_dport()
    {
        DPortTestResult r;
        memset(&r, 0, sizeof(r));
        r.HBAPort = 1;
        r.HBAElectricalLoopbackTestType = 1;
        r.HBAElectricalLoopbackTestResult = 1;
        r.HBAOpticalLoopbackTestType = 2;
        r.HBAOpticalLoopbackTestResult = 1;
        r.HBALinkTrafficTestType = 3;
        r.HBALinkTrafficTestResult = 1;
        r.HBAOveralTestResult = 1;
        r.Mbx1 = 0x4000;
        // Readings as the adapter reports them, most significant byte first.
        r.HBATxPower = 0x8813; // 5000
        r.HBARxPower = 0xB80B; // 3000
        r.SwTxPower = 0xD007;  // 2000
        // One zero reading is kept among normal ones, so the stored document covers that case too.
        r.SwRxPower = 0;
        r.LinkDistance = 0xE8030000; // 1000
        return r;
    }
};

TEST_F(XmlDiag, LoopbackOnFabricAndLoopPorts)
{
    LoopbackTestResult r;
    memset(&r, 0, sizeof(r));
    core_copy(r.ResultText, sizeof(r.ResultText), "Passed");
    r.CRCErrors = 1;
    r.DisparityErrors = 2;
    r.FrameLengthErrors = 3;
    r.Status = 5;
    // The record's Status comes back as the return value and is also stored in g_iDiagResult.
    EXPECT_EQ(XML_EmitHBALoopbackTestResult(dev_, &r, 0, 0), 5u);
    EXPECT_EQ(g_iDiagResult, 5);
    EXPECT_EQ(printed(), (std::vector<std::string>{"\t\t<Port ID=\"02:11:00\"", "\t\tCRCError=\"1\"",
                                                   "\t\tDisparityError=\"2\"", "\t\tFrameLengthError=\"3\"",
                                                   "\t\tResult=\"Passed\"/>"}));
    CoreDevice *loop = list_ports({A1})[0];
    printed().clear();
    XML_EmitHBALoopbackTestResult(loop, &r, 1, 1);
    expect_parses(joined(printed()));
    // A loop port changes the element from Port to Loop; the ID is still the three-byte port ID
    // here.
    EXPECT_TRUE(has_line("\t\t<Loop ID=\"02:12:00\""));
    EXPECT_EQ(XML_EmitHBALoopbackTestResult(nullptr, &r, 1, 1), 8u);
}

TEST_F(XmlDiag, ReadWriteBufferDocumentAndItsFailedTargets)
{
    // The inner call runs first, so the failing target exists before the passing one is linked in
    // front of it.
    RWBufferTestResult *list = entry(0, "Passed", 1, entry(-16, "Failed", 2));
    list->Next->DataMiscompares = 2;
    list->Next->LinkFailures = 1;
    list->Next->InvalidCRC = 3;
    // The result is -1 seen as an unsigned number, the same -1 that g_iDiagResult holds.
    EXPECT_EQ(XML_EmitHBAReadWriteBufferTestResult(dev_, list, 1, 1, 1), 0xFFFFFFFFu);
    expect_document("diag-rwbuffer.xml");
    EXPECT_EQ(g_iDiagResult, -1);
    // Counts failed targets, not single errors: the failing target has 2 + 1 + 3 = 6 errors
    // recorded but adds one.
    EXPECT_EQ(g_iDiagTotalErrors, 1);
    // A second report in the process counts its own targets.
    printed().clear();
    RWBufferTestResult *passing = entry(0, "Passed", 3);
    EXPECT_EQ(XML_EmitHBAReadWriteBufferTestResult(dev_, passing, 1, 1, 1), 0u);
    EXPECT_EQ(g_iDiagResult, 0);
    EXPECT_TRUE(has_line("    <Status> 0 </Status>"));
}

TEST_F(XmlDiag, ReadWriteBufferStatusesKindsAndLoopIds)
{
    struct Row {
        int32_t code;
        uint32_t kind;
        const char *element;
        uint32_t result;
    };
    // The kind selects the element name, and an unlisted kind such as 9 falls back to
    // RWBufferTest. Codes -15 and -8 are negative yet do not count as failures; the other six
    // return -1.
    const Row rows[] = {{-15, 1, "RWBufferTest", 0},          {-8, 2, "FCPingTest", 0},
                        {-7, 3, "CTPingTest", 0xFFFFFFFFu},    {-11, 4, "CTFTRTest", 0xFFFFFFFFu},
                        {-12, 9, "RWBufferTest", 0xFFFFFFFFu}, {-13, 1, "RWBufferTest", 0xFFFFFFFFu},
                        {-14, 1, "RWBufferTest", 0xFFFFFFFFu}, {-16, 1, "RWBufferTest", 0xFFFFFFFFu}};
    CoreDevice *loop = list_ports({A1})[0];
    for (const Row &r : rows) {
        printed().clear();
        EXPECT_EQ(XML_EmitHBAReadWriteBufferTestResult(loop, entry(r.code, "x", 1), r.kind, 0, 0), r.result) << r.code;
        EXPECT_EQ(printed().front(), std::string("<") + r.element + ">");
        EXPECT_EQ(printed().back(), std::string("</") + r.element + ">");
        // Here the loop ID comes from the entry's LoopOrPortId, 0xE8, in lowercase hex, and not
        // from its port ID.
        EXPECT_TRUE(has_line("\t\t<Loop ID=\"0xe8\"")) << r.code;
    }
    printed().clear();
    // An empty list is not an error: the result is 0 and the start and end tags are still written.
    EXPECT_EQ(XML_EmitHBAReadWriteBufferTestResult(dev_, nullptr, 2, 0, 0), 0u);
    EXPECT_EQ(printed(), (std::vector<std::string>{"<FCPingTest>", "</FCPingTest>"}));
}

TEST_F(XmlDiag, DportDocumentWithThePowerBlock)
{
    dev_->DeviceDriverProperty.DriverAttributes |= 0x20000000; // second-version D-Port test
    DPortTestResult r = passed_dport();
    EXPECT_EQ(XML_EmitDiagnosticsDPortTestResult(dev_, &r, 1, 1), 0u);
    expect_document("diag-dport.xml");
    EXPECT_EQ(g_iDiagResult, 0);
}

TEST_F(XmlDiag, DportRefusalsAndZeroReadings)
{
    struct Row {
        uint16_t mbx2;
        const char *text;
    };
    // Mbx1 is the same for all rows and Mbx2 picks the message, with a general text for an
    // unlisted value such as 0x1234. Each refusal returns 71.
    const Row rows[] = {{0x7, "Firmware is not ready to execute request command"},
                        {0x60, "SFP not supported WRAP capability"},
                        {0x8061, "Command not support (HBA can't initiate the test)"},
                        {0x1234, "D_Port diagnostics failed"}};
    for (const Row &r : rows) {
        DPortTestResult rec = passed_dport();
        rec.Mbx1 = 0x4005;
        rec.Mbx2 = r.mbx2;
        printed().clear();
        EXPECT_EQ(XML_EmitDiagnosticsDPortTestResult(dev_, &rec, 1, 1), 71u);
        std::string doc = joined(printed());
        expect_parses(doc);
        EXPECT_NE(doc.find(std::string("    <ErrorMsg> ") + r.text + " </ErrorMsg>"), std::string::npos) << doc;
        // The record still carries passed loopback results, so their absence shows that a refusal
        // suppresses them.
        EXPECT_EQ(doc.find("LoopbackTest"), std::string::npos);
    }
    // All readings 0: every power reads 0.000000, none "-inf".
    dev_->DeviceDriverProperty.DriverAttributes |= 0x20000000;
    DPortTestResult zero = passed_dport();
    // The search for "inf" covers every power line, while the later search proves that at least
    // one Tx and Rx pair was printed as numbers.
    zero.HBATxPower = zero.HBARxPower = zero.SwTxPower = zero.SwRxPower = 0;
    printed().clear();
    XML_EmitDiagnosticsDPortTestResult(dev_, &zero, 0, 0);
    std::string doc = joined(printed());
    EXPECT_EQ(doc.find("inf"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\t\t\t\t\t<Tx>0.000000</Tx>\n\t\t\t\t\t<Rx>0.000000</Rx>"), std::string::npos) << doc;
    EXPECT_EQ(XML_EmitDiagnosticsDPortTestResult(nullptr, &zero, 1, 1), 8u);
}

TEST_F(XmlDiag, StatisticsWithAndWithoutARecord)
{
    StatDataEntry s;
    memset(&s, 0, sizeof(s));
    s.ControllerErrors = 1;
    s.DeviceErrors = 2;
    s.Resets = 3;
    // Larger than 32 bits can hold: cut to 32 bits it would print as 1345294336.
    s.IOCount = 40000000000LL;
    s.IOPerSecond = 5;
    s.BytesPerSecond = 6;
    s.Status = 0;
    core_copy(s.TimeStamp, sizeof(s.TimeStamp), "12/27/2026 09:00:00");
    EXPECT_EQ(XML_EmitHBAStatisticsResult(dev_, &s, 1, 1), 0u);
    expect_parses(joined(printed()));
    EXPECT_TRUE(has_line("\t\t<Statistics PortID=\"02:11:00\""));
    EXPECT_TRUE(has_line("\t\tIOCount=\"40000000000\""));
    EXPECT_TRUE(has_line("\t\tTimeStamp=\"12/27/2026 09:00:00\"/>"));
    printed().clear();
    // A missing record is reported as a failure, but the document must still parse. The call is
    // repeated in the second form because the two forms are written differently.
    EXPECT_EQ(XML_EmitHBAStatisticsResult(dev_, nullptr, 1, 1), 0xFFFFFFFFu);
    expect_parses(joined(printed()));
    bXmlOutPut2 = 1;
    printed().clear();
    EXPECT_EQ(XML_EmitHBAStatisticsResult(dev_, nullptr, 1, 1), 0xFFFFFFFFu);
    expect_parses(joined(printed()));
}

TEST_F(XmlDiag, LinkStatusEntries)
{
    LinkStatusEntry a, b;
    memset(&a, 0, sizeof(a));
    memset(&b, 0, sizeof(b));
    core_copy(a.acDevType, sizeof(a.acDevType), "Port");
    WWNatoi("21:00:00:0a:f5:c1:51:01", a.acPortWWN);
    a.lLinkFailureCount = 1;
    a.lLossOfSyncCount = 2;
    a.lLossOfSignalCount = 3;
    a.lInvalidCRCCount = 4;
    core_copy(a.acReservedStatus, 64, "09:00:00");
    // The second entry has a device type that needs escaping and no port name. It is still
    // printed, with eight zero bytes as its name.
    core_copy(b.acDevType, sizeof(b.acDevType), "FCP <Disk>");
    a.Next = &b;
    EXPECT_EQ(XML_EmitLinkStatusResult(dev_, &a, 1, 1), 0u);
    expect_parses(joined(printed()));
    EXPECT_TRUE(has_line("\t\t<LinkStatus PortName=\"Port(21:00:00:0a:f5:c1:51:01)\""));
    EXPECT_TRUE(has_line("\t\tInvalidCRC=\"4\""));
    EXPECT_TRUE(has_line("\t\tTimeStamp=\"09:00:00\"/>"));
    EXPECT_TRUE(has_line("\t\t<LinkStatus PortName=\"FCP &lt;Disk&gt;(00:00:00:00:00:00:00:00)\""));
    printed().clear();
    // Unlike the statistics emitter, a null list is no failure here: it returns 0 and leaves just
    // the three wrapper lines.
    EXPECT_EQ(XML_EmitLinkStatusResult(dev_, nullptr, 0, 1), 0u);
    EXPECT_EQ(printed().size(), 3u); // the wrapper only
}

TEST_F(XmlDiag, DriverSettingsFeatureListCases)
{
    struct Row {
        std::vector<std::pair<uint32_t, uint32_t>> features;
        const char *driver;
        bool second;
        std::vector<std::string> lines;
    };
    // Empty strings stand for blank lines that are really printed. The "-fo" suffix in the driver
    // version adds one, and so does the second form. In the fourth row 99 is unknown and prints
    // nothing, and ID 4 comes first as 0 and then as 1: no binding line reads Disable, so the
    // later value wins.
    const Row rows[] = {
        {{{1, 1}}, "4.1.30.0", false, {"\t\t<Info", "\t\tPersistentOnly=\"Enable\"", "", "\t\t/>"}},
        {{{1, 1}}, "4.1.30.0-fo", false, {"\t\t<Info", "\t\tPersistentOnly=\"Enable\"", "", "", "\t\t/>"}},
        {{{1, 1}}, "4.1.30.0", true, {"\t\t<Info", "\t\tPersistentOnly=\"Enable\"", "", "", "\t\t/>"}},
        {{{2, 1}, {1, 0}, {16, 1}, {4, 0}, {8, 1}, {99, 1}, {4, 1}},
         "4.1.30.0",
         true,
         {"\t\t<Info PersistentPlusNew=\"Enable\"", "\t\tPersistentOnly=\"Disable\"", "\t\tNewOnly=\"Enable\"",
          "\t\tBindbyWWPN=\"Enable\"", "\t\tBindbyPortID=\"Enable\"/>"}},
        {{}, "4.1.30.0", false, {"\t\t<Info", "", "", "\t\t/>"}},
    };
    for (const Row &r : rows) {
        FeatureResultEntry *head = nullptr;
        // Runs backwards because feature() puts each record in front of the list, which leaves it
        // in row order. The test comes before the decrement, so two items are visited as 1 and 0,
        // and an empty row never enters the loop.
        for (size_t i = r.features.size(); i-- > 0;)
            head = feature(r.features[i].first, r.features[i].second, head);
        core_copy(dev_->DeviceDriverProperty.DriverVersion, 32, r.driver);
        bXmlOutPut2 = r.second ? 1 : 0;
        printed().clear();
        EXPECT_EQ(XML_EmitHBAFeatureList(dev_, &head, 0, 0), 0u);
        std::vector<std::string> want = {"<DriverSettings>"};
        want.insert(want.end(), r.lines.begin(), r.lines.end());
        want.push_back("</DriverSettings>");
        EXPECT_EQ(printed(), want) << r.features.size() << " " << r.driver;
        printed().clear();
        XML_EmitHBAFeatureList(dev_, &head, 1, 1);
        expect_parses(joined(printed()));
    }
    FeatureResultEntry *none = nullptr;
    EXPECT_EQ(XML_EmitHBAFeatureList(nullptr, &none, 1, 1), 8u);
    // The emitter takes the address of the list head. A null head is an empty list, as in the last
    // row, whereas a null address is refused with 101.
    EXPECT_EQ(XML_EmitHBAFeatureList(dev_, nullptr, 1, 1), 101u);
}

TEST_F(XmlDiag, StatusBlocksWithoutAndWithAnOptionalReboot)
{
    XML_EmitStatusMessageNoRebootOption(1, "Update failed", 0, 0);
    // This block has no spaces around its values, unlike the "<Status> 0 </Status>" lines
    // elsewhere, and a reader matching whole lines would notice the difference.
    EXPECT_EQ(printed(), (std::vector<std::string>{"    <Status>1</Status>", "    <ErrorMsg>Update failed</ErrorMsg>"}));
    struct Row {
        uint32_t reboot;
        bool line;
    };
    // Only 0 and 1 count as reboot values. Larger ones, up to all bits set, leave the line out,
    // and the rest must still parse even with a null message.
    for (const Row &r : {Row{0, true}, Row{1, true}, Row{2, false}, Row{0xFFFFFFFFu, false}}) {
        printed().clear();
        XML_EmitStatusMessageEx(0, nullptr, r.reboot, 1, 1);
        expect_parses(joined(printed()));
        EXPECT_EQ(has_line("    <Reboot>" + std::to_string(r.reboot) + "</Reboot>"), r.line) << r.reboot;
    }
}

} // namespace
