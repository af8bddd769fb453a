// The host, adapter list and general information elements of the XML report.
#include "xml_fixture.h"

namespace {

// Runs the report's emitters over prepared adapter records and checks the text they write, either
// against a named expected document or one attribute at a time. A test builds its ports with
// list_ports or bare_dev, sets report_hooks() to decide what the emitter's queries answer, calls
// the emitter and then reads the lines gathered in printed(). Those lines pile up from call to
// call, so a test clears them before an emit whose output it wants alone. Setting the global
// bXmlOutPut2 to 1 selects the second form of the elements, and the tests that look values up
// through value_of do so first.
class XmlHost : public XmlReportTest {
protected:
    std::vector<CoreDevice *> all() { return list_ports({A0, AV, A1, B0, B1}); }

    // The value of the attribute line "\t\t<name>=\"...\"" printed last.
    static std::string value_of(const std::string &name)
    {
        // The two tabs and the =" are part of the match, so a name that merely begins like another
        // one does not match. The value runs up to the last quote of the line, which leaves a
        // closing /> out. With no matching line the result is empty, the same as for an empty
        // attribute.
        std::string prefix = "\t\t" + name + "=\"";
        std::string found;
        for (const std::string &l : printed())
            if (l.compare(0, prefix.size(), prefix) == 0)
                found = l.substr(prefix.size(), l.rfind('"') - prefix.size());
        return found;
    }
};

TEST_F(XmlHost, HostAndAdapterListInBothForms)
{
    // XML_EmitSysGenInfo is given no device, so the ports must be in the device list before it
    // runs. The returned pointers are not needed here.
    all();
    EXPECT_EQ(XML_EmitSysGenInfo(1), 0u);
    expect_document("host-first.xml");
    printed().clear();
    bXmlOutPut2 = 1;
    EXPECT_EQ(XML_EmitSysGenInfo(1), 0u);
    expect_document("host-second.xml");
}

TEST_F(XmlHost, NumOfHbaCountsNeighboursWithTheSameSerialNumber)
{
    struct Row {
        std::vector<const char *> serials;
        uint32_t adapters;
    };
    // A device adds to the count when its serial number differs from that of the device just
    // before it. ZSN1, ZSN2, ZSN1 therefore gives 3 although only two numbers occur, while ZSN1
    // three times and then ZSN2 gives 2.
    const Row rows[] = {
        {{"ZSN1", "zsn1"}, 1},         // letters in another case
        {{"ZSN1", "ZSN2", "ZSN1"}, 3}, // not neighbours
        {{"ZSN1", "ZSN1", "ZSN1", "ZSN2"}, 2},
        {{}, 0},
    };
    for (const Row &r : rows) {
        WexoDeviceList *l = GetMyDeviceList();
        // Each row starts from an empty list; devices left from the row before would add to both
        // the count and the number of lines.
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        for (const char *s : r.serials) {
            CoreDevice *d = bare_dev(ZDEV_32G_F1);
            core_copy(d->DeviceNodeProperty.SerialNumber, 32, s);
            core_list_append(l->DeviceCount, l->DeviceHead, l->DeviceTail, d);
        }
        printed().clear();
        XML_EmitDisplayZastrelAdapters();
        // This has to stop the test, because back() on an empty vector is undefined.
        ASSERT_FALSE(printed().empty());
        EXPECT_EQ(printed().back(), "\t\t<NumOfHBA>" + std::to_string(r.adapters) + "</NumOfHBA>")
            << r.serials.size();
        // One line for each listed device, neighbours with equal serial numbers included, and the
        // NumOfHBA line after them. An empty list still writes that last line.
        EXPECT_EQ(printed().size(), r.serials.size() + 1);
    }
}

TEST_F(XmlHost, ShortAdapterInformation)
{
    std::vector<CoreDevice *> d = list_ports({A0});
    EXPECT_EQ(XML_EmitHBAInformation(d[0], 1, 1), 0u);
    expect_document("information.xml");
}

TEST_F(XmlHost, GeneralInformationInBothForms)
{
    std::vector<CoreDevice *> d = list_ports({A0});
    EXPECT_EQ(XML_EmitHBAGenInfo(d[0], 1, 1), 0u);
    expect_document("general-first.xml");
    printed().clear();
    bXmlOutPut2 = 1;
    EXPECT_EQ(XML_EmitHBAGenInfo(d[0], 1, 1), 0u);
    expect_document("general-second.xml");
}

TEST_F(XmlHost, NullDeviceWritesNothing)
{
    // Nothing is cleared between the three calls, so the single check at the end covers both
    // emitters and, for the general information, both forms.
    EXPECT_EQ(XML_EmitHBAInformation(nullptr, 1, 1), 8u);
    EXPECT_EQ(XML_EmitHBAGenInfo(nullptr, 1, 1), 8u);
    bXmlOutPut2 = 1;
    EXPECT_EQ(XML_EmitHBAGenInfo(nullptr, 1, 1), 8u);
    EXPECT_TRUE(printed().empty());
}

TEST_F(XmlHost, SpeedTexts)
{
    struct Row {
        uint32_t code;
        uint8_t supported;
        const char *rate, *supported_text;
    };
    // The rate code is looked up, not printed as a number: 0x16 reads 16 Gbps, but decimal 16
    // reads 10 Gbps and 0x40 is Unknown. The supported speeds are a bit mask written from bit 0
    // upward, where bit 2 stands for 10 and bit 3 for 4. So 0x0B, bits 0, 1 and 3, gives "1 2 4
    // Gbps", and 0xFF puts 10 before 4. An empty mask leaves just the unit.
    const Row rows[] = {
        {0x16, 0x0B, "16 Gbps", "1 2 4 Gbps"}, {16, 0x00, "10 Gbps", "Gbps"},     {100, 0x04, "64 Gbps", "10 Gbps"},
        {0, 0x80, "Unknown", "64 Gbps"},       {0x40, 0xFF, "Unknown", "1 2 10 4 8 16 32 64 Gbps"},
        {0x20, 0x30, "20 Gbps", "8 16 Gbps"},
    };
    std::vector<CoreDevice *> d = list_ports({A0});
    bXmlOutPut2 = 1;
    for (const Row &r : rows) {
        // The hook overwrites the two speed fields of the port data the emitter works on, so one
        // listed port serves all rows.
        report_hooks().port_edit = [&](DevicePortProperty *p) {
            p->PortSpeed = r.code;
            p->SupportedSpeed = r.supported;
        };
        // value_of returns the last match, so without this a line missing in one row would be
        // answered by the row before it.
        printed().clear();
        XML_EmitHBAGenInfo(d[0], 0, 0);
        EXPECT_EQ(value_of("ActualDataRate"), r.rate) << r.code;
        EXPECT_EQ(value_of("supportedSpeed"), r.supported_text) << r.code;
    }
}

// The names are asked afresh; the record keeps its own (the report's
// refreshes go into a copy of it).
TEST_F(XmlHost, FabricNamesAskedAfreshAndZeroReadsNotConnected)
{
    std::vector<CoreDevice *> d = list_ports({A0});
    static const uint8_t kFabric[8] = {0x10, 0x00, 0x00, 0x05, 0x1e, 0x01, 0x02, 0x03};
    report_hooks().principal_fabric = [](const CoreDevice *, uint8_t *w, uint32_t) {
        memcpy(w, kFabric, 8);
        return 0u;
    };
    report_hooks().adjacent_fabric = [](const CoreDevice *, uint8_t *w, uint32_t) {
        memset(w, 0, 8);
        return 0u;
    };
    // The stored name is made non-zero while the hook answers zeros. "Not connected" can then come
    // only from the fresh answer; the stored bytes would print as 77:77 and so on.
    memset(d[0]->DevicePortProperty.AdjacentFabricWWN, 0x77, 8);
    CoreDevice before;
    // The copy is taken after the memset above, so the final memcmp sees just what the emitter
    // changed. Copying raw bytes also carries the padding, which memcmp compares too.
    memcpy(&before, d[0], sizeof(before));
    bXmlOutPut2 = 1;
    XML_EmitHBAGenInfo(d[0], 0, 0);
    EXPECT_EQ(value_of("PrincipalFabricWNN"), "10:00:00:05:1e:01:02:03");
    EXPECT_EQ(value_of("AdjacentFabricWNN"), "Not connected");
    EXPECT_EQ(memcmp(&before, d[0], sizeof(before)), 0);
}

TEST_F(XmlHost, TemperatureAndLockdownTexts)
{
    std::vector<CoreDevice *> d = list_ports({A0});
    struct Row {
        uint32_t rc;
        const char *temperature, *lockdown;
    };
    // One return code is fed to both queries, and each has its own set of known codes. 0x79 has a
    // temperature text but leaves the lockdown at N/A, 0xDE is the reverse, and 0xDD reads Unknown
    // in both.
    const Row rows[] = {
        {0x79, "Unsupported Hardware", "N/A"}, {0x73, "Memory Error", "N/A"},
        {0x25B, "Firmware mailbox failed", "N/A"}, {0x25C, "Firmware mailbox unsupported", "N/A"},
        {0xDE, "Unknown", "Unsupported firmware"}, {0xDF, "Unknown", "Unsupported driver"},
        {0xDD, "Unknown", "Unknown"},
    };
    bXmlOutPut2 = 1;
    for (const Row &r : rows) {
        report_hooks().temperature = [&](CoreDevice *, void *) { return r.rc; };
        report_hooks().lockdown = [&](CoreDevice *, uint32_t, uint8_t *) { return r.rc; };
        printed().clear();
        XML_EmitHBAGenInfo(d[0], 0, 0);
        EXPECT_EQ(value_of("HBATemperature"), r.temperature) << r.rc;
        EXPECT_EQ(value_of("MpiLockdown"), r.lockdown) << r.rc;
    }
    // Now the query succeeds and the state depends on the kind asked for. An emitter that asked
    // for the same kind twice would print the same text on both lines below.
    report_hooks().lockdown = [](CoreDevice *, uint32_t kind, uint8_t *state) {
        *state = kind == 1 ? 1 : 0;
        return 0u;
    };
    printed().clear();
    XML_EmitHBAGenInfo(d[0], 0, 0);
    EXPECT_EQ(value_of("ConfigLockdown"), "Disabled");
    EXPECT_EQ(value_of("FWUpdateLockdown"), "Enabled");
}

TEST_F(XmlHost, TemperatureIsReadOnlyForItsChipKinds)
{
    struct Row {
        uint16_t device;
        bool read;
    };
    // The rule is not a plain lower limit: the 16G and 32G chips are read, but the older ones and
    // the 64G chip are not.
    const Row rows[] = {{ZDEV_4G_EXTRA, false}, {ZDEV_8G_A, false}, {ZDEV_16G_A, true},
                        {ZDEV_32G_F1, true},    {ZDEV_64G_T1, false}};
    bXmlOutPut2 = 1;
    for (const Row &r : rows) {
        CoreDevice *dev = bare_dev(r.device);
        bool asked = false;
        // The hook would succeed for every device, so N/A in a row can only mean that the emitter
        // did not ask. The record is two 16-bit numbers, the whole degrees and the digit after the
        // point: 37 and 2 print as 37.2.
        report_hooks().temperature = [&](CoreDevice *, void *rec) {
            asked = true;
            int16_t t[2] = {37, 2};
            memcpy(rec, t, sizeof(t));
            return 0u;
        };
        printed().clear();
        XML_EmitHBAGenInfo(dev, 0, 0);
        EXPECT_EQ(asked, r.read) << std::hex << r.device;
        EXPECT_EQ(value_of("HBATemperature"), r.read ? "37.2" : "N/A") << std::hex << r.device;
    }
}

TEST_F(XmlHost, CraftedTextsAreEscapedAndTheHostNqnStaysWhole)
{
    std::vector<CoreDevice *> d = list_ports({A0});
    std::string nqn = "nqn.2026-01.com.zastrel:\"/><Status> 1 </Status>";
    // 255 characters and the terminator fill the 256-byte field exactly. Escaping makes the text
    // longer than that, so a buffer of the field's size on the way to the output would cut it
    // short.
    nqn.resize(255, 'q');
    core_copy(d[0]->DeviceNVMeHostInfo.HostNqn, 256, nqn.c_str());
    XML_EmitHBAGenInfo(d[0], 1, 1);
    std::string doc = joined(printed());
    expect_parses(doc);
    std::string escaped = cli_xml::escape(nqn.c_str());
    // The closing quote and the line end are part of the search, so a shortened value or one with
    // text after it fails.
    EXPECT_NE(doc.find("\t\tHostNQN=\"" + escaped + "\"\n"), std::string::npos) << doc;
}

TEST_F(XmlHost, CongestionLinesOfBothDriverVersions)
{
    struct Row {
        uint32_t port; // A0: first version, B0: second version
        uint16_t events, integrity, reason, type;
        uint8_t severity, state;
        std::vector<std::pair<const char *, const char *>> values;
    };
    // The events are bits: 1 is Congestion, and 5 adds bit 2, Link Integrity, joined by a comma.
    // The third row takes codes without a name, such as integrity type 7 and congestion type 4,
    // one past the named 6 and 3 above it, and expects Reserved. B0 writes other attributes, among
    // them CongestionCurrentState, which A0's rows do not look for.
    const Row rows[] = {
        {A0, 0, 0, 0, 0, 0, 0, {{"LastEventNotification", "Clear"}, {"CongestionSeverity", "None"}}},
        {A0, 1, 6, 1, 3, 0xF1, 0,
         {{"LastEventNotification", "Congestion"}, {"LinkIntegrityEventType", "Invalid CRC"},
          {"DeliveryReasonCode", "Timeout"}, {"CongestionEventType", "Oversubscription"},
          {"CongestionSeverity", "Warning"}}},
        {A0, 5, 7, 9, 4, 0xF7, 0,
         {{"LastEventNotification", "Congestion, Link Integrity"}, {"LinkIntegrityEventType", "Reserved"},
          {"DeliveryReasonCode", "Reserved"}, {"CongestionEventType", "Reserved"}, {"CongestionSeverity", "Alarm"}}},
        {B0, 0, 0, 0, 0, 0x33, 1,
         {{"CongestionCurrentState", "Congested"}, {"CongestionSeverity", "Reserved"},
          {"LinkIntegrityEvents", "Unknown"}, {"FabricConnectionFlags", "RDF Reject"}}},
    };
    // The port constant is also the index into this list, so the ports up to B0 must all be there
    // and in this order, even though only A0 and B0 are used.
    std::vector<CoreDevice *> d = list_ports({A0, AV, A1, B0});
    bXmlOutPut2 = 1;
    for (const Row &r : rows) {
        report_hooks().port_edit = [&](DevicePortProperty *p) {
            p->ScmCurrentEvents = r.events;
            p->ScmLinkIntegrityEventType = r.integrity;
            p->ScmDeliveryReason = r.reason;
            p->ScmCongestionEventType = r.type;
            p->ScmCongestionSeverity = r.severity;
            p->ScmCurrentState = r.state;
        };
        printed().clear();
        XML_EmitHBAGenInfo(d[r.port], 1, 1);
        expect_parses(joined(printed()));
        for (const auto &v : r.values)
            EXPECT_EQ(value_of(v.first), v.second) << r.events << " " << v.first;
    }
}

} // namespace
