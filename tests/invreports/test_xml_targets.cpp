// The target Info elements of the XML report.
#include "xml_fixture.h"

namespace {

// Tests share dev_, which stays null until fill() or the test itself sets it. The targets and LUNs
// come from add_target and add_lun, and the base fixture's TearDown frees them, so a test must not
// free them itself.
class XmlTargets : public XmlReportTest {
protected:
    CoreDevice *dev_ = nullptr;

    // The fixture port's targets: FCP and NVMe, online and offline.
    void fill()
    {
        dev_ = list_ports({A0})[0];
        // The order of these add_target calls matters, because each one appends at the tail. The
        // online FCP target becomes TargetHead and the offline FCP one is two Next steps behind
        // it, which SummaryModeLinkSpeedLines relies on.
        CoreTarget *fcp = add_target(dev_, {"20:00:00:0a:f5:c1:a0:01", "50:00:00:0a:f5:c1:a0:01", 0x021300, 0, 3,
                                            true, false, false, "ZASTREL", "XMLDISK", "0101", "SNFCP01", 0x05});
        // The three LUNs differ in their identifier: 16 bytes (0x60 to 0x6F), none at all, and 8
        // bytes. Number 300 does not fit in one byte. add_lun copies the target's inquiry data, so
        // the target must be filled in first.
        add_lun(fcp, {0, false, 16, 2097152, 512, "vmhba0:C0:T3:L0"});
        add_lun(fcp, {1, false, 0, 2097152, 512, "vmhba0:C0:T3:L1"});
        add_lun(fcp, {300, false, 8, 4096, 512, "vmhba0:C0:T3:L300"});
        CoreTarget *nvme = add_target(dev_, {"20:00:00:0a:f5:c1:a0:02", "50:00:00:0a:f5:c1:a0:02", 0x021400, 1, 4,
                                             true, true, false, "ZASTREL", "XMLNVME", "1.2.3", "NVMESN0000000001",
                                             0xFF});
        add_lun(nvme, {1, true, 16, 1048576, 4096, "vmhba0:C0:T4:L1"});
        // Target ID 300 needs more than one byte, and the empty serial gives a TargetSerialLength
        // of 0.
        add_target(dev_, {"20:00:00:0a:f5:c1:a0:03", "50:00:00:0a:f5:c1:a0:03", 0x021500, 2, 300, false, false, true,
                          "OLDVEND", "OLDDISK", "0001", "", 0x07});
        add_target(dev_, {"20:00:00:0a:f5:c1:a0:04", "50:00:00:0a:f5:c1:a0:04", 0x021600, 3, 255, false, true, false,
                          "ZASTREL", "OLDNVME", "2.0", "", 0x08});
    }

    // The port's targets as the all-targets caller wraps them.
    void report(bool second, uint32_t detail)
    {
        // The global flag picks the form that XML_EmitTargetInfo writes. It keeps its value after
        // the call, and TearDown sets it back to 0.
        bXmlOutPut2 = second ? 1 : 0;
        printed().clear();
        XML_EmitMainHeader();
        EXPECT_EQ(XML_EmitTargetInfo(dev_, 0, 0, 1, 0, detail), 0u);
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    }

    // Calls the single-target writer of the wanted form directly, so bXmlOutPut2 is not consulted
    // here. The lines come back as a copy, which the next call's clear leaves intact.
    static std::vector<std::string> info_of(CoreDevice *dev, CoreTarget *t, bool second, uint32_t detail)
    {
        printed().clear();
        if (second)
            XML_2_EmitPrintSingleTargetInfo(dev, t, detail);
        else
            XML_EmitPrintSingleTargetInfo(dev, t, detail);
        return printed();
    }

    // Compares whole lines, leading tabs included, so a value with extra text behind it does not
    // match.
    static bool has(const std::vector<std::string> &lines, const std::string &line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(XmlTargets, AllTargetsOfAPortInBothForms)
{
    fill();
    report(false, 1);
    expect_document("targets-first.xml");
    report(true, 1);
    expect_document("targets-second.xml");
}

TEST_F(XmlTargets, APortWithoutTargetsWritesOnlyTheWrapper)
{
    dev_ = list_ports({A0})[0];
    EXPECT_EQ(XML_EmitTargetInfo(dev_, 0, 0, 1, 0, 1), 0u);
    // Without fill() the port has no targets. What remains is the outer HBA element around one
    // self-closed HBA element with the port's identity, and no Info element.
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "\t<HBA>",
                             "\t<HBA Instance=\"0\" HBAModel=\"ZT3202-XML\" HBAPort=\"1\" "
                             "WWNN=\"20:00:00:0a:f5:c1:51:01\" WWPN=\"21:00:00:0a:f5:c1:51:01\" />",
                             "\t</HBA>"}));
    printed().clear();
    // A null device gives 8, and the output must parse as a complete document of its own. The
    // third argument is 1 here and 0 in the call above.
    EXPECT_EQ(XML_EmitTargetInfo(nullptr, 0, 1, 1, 0, 1), 8u);
    expect_parses(joined(printed()));
    EXPECT_TRUE(has(printed(), "    <ErrorMsg> No compatible HBA(s) found in current system ! </ErrorMsg>"));
}

TEST_F(XmlTargets, EdgeRows)
{
    fill();
    CoreTarget *t = dev_->TargetHead;
    struct Row {
        std::function<void(CoreTarget *)> edit;
        bool second;
        uint32_t detail;
        const char *line;
    };
    // Each row changes one field and names the line that must follow. ID 254 is written as 254 in
    // the second form but as fe in the first, where 255 becomes 0. FULLVEND fills all 8 vendor
    // bytes with no terminator, so the writer has to stop by length. Serial length 3 cuts SNFCP01
    // to SNF.
    const Row rows[] = {
        {[](CoreTarget *x) { x->DiscTargetProperty.TargetID = 255; }, false, 1, "\t\tID=\"0\""},
        {[](CoreTarget *x) { x->DiscTargetProperty.TargetID = 254; }, true, 1, "\t\tID=\"254\""},
        {[](CoreTarget *x) { x->DiscTargetProperty.TargetID = 254; }, false, 1, "\t\tID=\"fe\""},
        {[](CoreTarget *x) { x->TargetLoopID = 0xFF; }, false, 1, "\t\tDeviceID=\"N/A\""},
        {[](CoreTarget *x) { x->TargetLoopID = 0x1A3; }, false, 1, "\t\tDeviceID=\"0x1a3\""},
        {[](CoreTarget *x) { memcpy(x->TargetInquiryData + 8, "FULLVEND", 8); }, false, 0,
         "\t\t<Info Vendor=\"FULLVEND\""},
        {[](CoreTarget *x) { x->TargetSerialLength = 0; }, false, 1, "\t\tSerialNumber=\"\""},
        {[](CoreTarget *x) { x->TargetSerialLength = 3; }, false, 1, "\t\tSerialNumber=\"SNF\""},
        {[](CoreTarget *x) { x->TargetSecureInfo[12] = 0; }, true, 1, "\t\tRemoteType=\"Unknown\""},
    };
    for (const Row &r : rows) {
        // The edit works on a shallow copy, so rows do not affect each other. The copy still
        // shares its LUN list with the original, so it must not be freed.
        CoreTarget copy = *t;
        r.edit(&copy);
        std::vector<std::string> lines = info_of(dev_, &copy, r.second, r.detail);
        EXPECT_TRUE(has(lines, r.line)) << r.line << "\n" << joined(lines);
        size_t closing = 0;
        // Counts the lines ending in a self-close. Exactly one is allowed, so the Info element is
        // closed once whatever the row changed.
        for (const std::string &l : lines)
            closing += l.size() >= 3 && l.compare(l.size() - 3, 3, " />") == 0 ? 1 : 0;
        EXPECT_EQ(closing, 1u) << r.line;
        // The 16 characters compared are two tabs, the attribute name, the equals sign and the
        // opening quote. The value is left open.
        EXPECT_EQ(lines.back().compare(0, 16, "\t\tDeviceStatus=\""), 0);
    }
}

TEST_F(XmlTargets, SummaryModeLinkSpeedLines)
{
    fill();
    // Relies on the order in fill(): the third record is the offline FCP target.
    CoreTarget *online = dev_->TargetHead, *offline = online->Next->Next;
    std::vector<std::string> lines = info_of(dev_, offline, false, 0);
    EXPECT_TRUE(has(lines, "\t\tMaxTargetLinkSpeed=\"N/A\""));
    lines = info_of(dev_, online, false, 0);
    bool speed = false;
    // The flag reports the interleave factor line, which is matched by its 31-character prefix so
    // that any value passes.
    for (const std::string &l : lines)
        speed |= l.compare(0, 31, "\t\tIntelligentInterleaveFactor=\"") == 0;
    EXPECT_TRUE(speed) << joined(lines);
    // Chip kinds up to 9 get neither line.
    CoreDevice *oldest = bare_dev(ZDEV_4G_OEM_B);
    // Both targets still belong to dev_'s list. The writer takes device and target separately, so
    // passing the older device is enough to test the chip kind, here 9, the limit itself.
    for (CoreTarget *t : {online, offline})
        for (const std::string &l : info_of(oldest, t, false, 0)) {
            EXPECT_EQ(l.find("LinkSpeed"), std::string::npos) << l;
            EXPECT_EQ(l.find("InterleaveFactor"), std::string::npos) << l;
        }
}

TEST_F(XmlTargets, SecondFormSecurityAndCongestion)
{
    fill();
    CoreTarget *t = dev_->TargetHead;
    // The secured remote port record as the secure-port read copies it.
    memcpy(t->TargetSecureInfo, t->DiscTargetProperty.PortId, 3);
    // Layout used by this test: port ID in bytes 0 to 2, WWPN in 4 to 11, then remote type in 12,
    // state in 13 and authentication in 14.
    memcpy(t->TargetSecureInfo + 4, t->DiscTargetProperty.WWPN, 8);
    struct Row {
        uint8_t type, state, auth;
        const char *remote, *session, *mode;
    };
    // Remote types other than 1, 2 and 3 read Unknown, as 0 and 9 show. The mode is Enabled for
    // state 1 only, so state 4 reads Disabled although it is nonzero. Authentication 0 and 7 both
    // give the unknown text.
    const Row rows[] = {
        {1, 1, 3, "Target", "Auth complete", "Enabled"},   {2, 0, 1, "Initiator", "N/A", "Disabled"},
        {3, 0, 4, "Target-Initiator", "Auth pending", "Disabled"}, {9, 0, 6, "Unknown", "Auth failed", "Disabled"},
        {0, 1, 7, "Unknown", "Auth unknown", "Enabled"},  {1, 4, 0, "Target", "Auth unknown", "Disabled"},
    };
    for (const Row &r : rows) {
        t->TargetSecureInfo[12] = r.type;
        t->TargetSecureInfo[13] = r.state;
        t->TargetSecureInfo[14] = r.auth;
        std::vector<std::string> lines = info_of(dev_, t, true, 1);
        EXPECT_TRUE(has(lines, std::string("\t\tRemoteType=\"") + r.remote + "\"")) << joined(lines);
        EXPECT_TRUE(has(lines, std::string("\t\tSessionState=\"") + r.session + "\"")) << joined(lines);
        EXPECT_TRUE(has(lines, std::string("\t\tSecureMode=\"") + r.mode + "\"")) << joined(lines);
    }
    // A driver with the second congestion version writes the target's state.
    dev_->DeviceDriverProperty.DriverAttributes |= 0x04000000;
    // The event field is written as a word, so 1 becomes Yes, while the seconds are written as the
    // decimal number 42.
    t->DiscTargetProperty.ScmLinkIntegrityEvents = 1;
    t->DiscTargetProperty.ScmSecondsSinceLastEvent = 42;
    std::vector<std::string> lines = info_of(dev_, t, true, 1);
    EXPECT_TRUE(has(lines, "\t\tLinkIntegrityEvents=\"Yes\"")) << joined(lines);
    EXPECT_TRUE(has(lines, "\t\tSecondsSinceLastEvents=\"42\"")) << joined(lines);
}

TEST_F(XmlTargets, OneTargetWithItsWrappersAndACraftedVendor)
{
    fill();
    CoreTarget *t = dev_->TargetHead;
    // The vendor text fills its 8 bytes exactly and the product text runs on in the next field.
    // Unescaped, the quote would end the Vendor attribute and the following characters would close
    // the element early.
    memcpy(t->TargetInquiryData + 8, "\"/><Stat", 8);
    memcpy(t->TargetInquiryData + 16, "us> 0 </Status>", 15);
    EXPECT_EQ(XML_EmitSingleTargetInfo(dev_, t, 1, 1, 1, 1), 0u);
    std::string doc = joined(printed());
    expect_parses(doc);
    EXPECT_NE(doc.find("\t\tVendor=\"&quot;/&gt;&lt;Stat\"\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\t\tProductID=\"us&gt; 0 &lt;/Status&gt;\"\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\t<Target>\n\t\t<WWNN>20:00:00:0a:f5:c1:a0:01</WWNN>"), std::string::npos) << doc;
    printed().clear();
    // With a null device this writer returns 8 and prints nothing, unlike XML_EmitTargetInfo,
    // which reports the error in the XML.
    EXPECT_EQ(XML_EmitSingleTargetInfo(nullptr, t, 1, 1, 1, 1), 8u);
    EXPECT_TRUE(printed().empty());
}

// The discovered-target writer over the same port: the records are
// refreshed from the driver's entries (the fixture host's ports list none,
// so they stay) and written as the target Info elements.
TEST_F(XmlTargets, DiscoveredTargetsInBothForms)
{
    fill();
    // expect_document compares everything printed so far, so output from the preparation has to go
    // first.
    printed().clear();
    // The golden files are those of AllTargetsOfAPortInBothForms. There report() adds the header
    // and status around the elements; here this one call has to produce the whole document.
    EXPECT_EQ(XML_EmitDeviceTargetInfo(dev_, 0, 1, 1, 0, 1, 1), 0u);
    expect_document("targets-first.xml");
    bXmlOutPut2 = 1;
    printed().clear();
    EXPECT_EQ(XML_EmitDeviceTargetInfo(dev_, 0, 1, 1, 0, 1, 1), 0u);
    expect_document("targets-second.xml");
}

TEST_F(XmlTargets, DiscoveredTargetsRefusals)
{
    fill();
    // The chip refusal writes its status block even with status 0. A null device writes one only
    // with status 1, so the last row expects code 8 and no error text.
    struct Row {
        CoreDevice *dev;
        uint32_t status, any_chip, rc;
        const char *error; // nullptr: no status block
    } rows[] = {
        // The fixture's chip kinds need the any-chip switch.
        {dev_, 0, 0, 121, "    <ErrorMsg> Operation not supported or disabled with current HBA 0 (ZT3202-XML)! </ErrorMsg>"},
        {nullptr, 1, 0, 8, "    <ErrorMsg> No compatible HBA(s) found in current system ! </ErrorMsg>"},
        {nullptr, 0, 0, 8, nullptr},
    };
    for (const Row &r : rows) {
        printed().clear();
        EXPECT_EQ(r.rc, XML_EmitDeviceTargetInfo(r.dev, 0, 1, 1, 1, r.status, r.any_chip));
        std::vector<std::string> lines = printed();
        // This also runs for the row without an error text, so that refusal must still print a
        // well-formed document and not nothing.
        expect_parses(joined(lines));
        EXPECT_EQ(r.error != nullptr, has(lines, "    <Status> 1 </Status>")) << joined(lines);
        if (r.error != nullptr) {
            EXPECT_TRUE(has(lines, r.error)) << joined(lines);
        }
        // The first target of fill() has path 0, so this line would show that target output had
        // begun despite the refusal.
        EXPECT_FALSE(has(lines, "\t\t<Info Path=\"0\"")) << joined(lines);
    }
    // With the Target wrapper, one Target element per target.
    printed().clear();
    EXPECT_EQ(XML_EmitDeviceTargetInfo(dev_, 0, 1, 1, 1, 1, 1), 0u);
    expect_parses(joined(printed()));
    // The count is 4 because fill() adds four targets; offline ones get a wrapper too.
    EXPECT_EQ(4, std::count(printed().begin(), printed().end(), "\t<Target>"));
}

TEST_F(XmlTargets, AnErrorInItsAdapterAndTargetContext)
{
    fill();
    printed().clear();
    XML_EmitErrorMessage(dev_, dev_->TargetHead, 1, "Specified device not found!", 0);
    std::vector<std::string> lines = printed();
    expect_parses(joined(lines));
    const std::string identity = "\t<HBA Instance=\"0\" HBAModel=\"ZT3202-XML\" HBAPort=\"1\" "
                                 "WWNN=\"20:00:00:0a:f5:c1:51:01\" WWPN=\"21:00:00:0a:f5:c1:51:01\" />";
    // An assertion that ends the test, since the fixed indexes below would otherwise read past the
    // end of a short document.
    ASSERT_GE(lines.size(), 15u);
    EXPECT_EQ("\t<HBA>", lines[4]);
    EXPECT_EQ(identity, lines[5]);
    EXPECT_EQ("\t\t<WWNN>20:00:00:0a:f5:c1:a0:01</WWNN>", lines[7]);
    EXPECT_EQ("    <ErrorMsg> Specified device not found! </ErrorMsg>", lines[10]);
    // The identity element appears twice: before the target and error lines, and again just ahead
    // of the closing HBA tag. The second one is located from the end.
    EXPECT_EQ(identity, lines[lines.size() - 3]);
    EXPECT_EQ("\t</HBA>", lines[lines.size() - 2]);
}

} // namespace
