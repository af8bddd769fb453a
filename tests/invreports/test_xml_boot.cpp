// The boot, UEFI and NVMe boot elements of the XML report.
#include "config/config.h"
#include "xml_fixture.h"

namespace {

// Each test hands a hand-filled boot record to one or two XML printers and checks the captured
// lines, either against a stored document or line by line. SetUp builds the device and the record,
// and a test then changes just the globals or fields it is about. printed() is cleared between two
// calls so that a comparison sees the output of one call. bXmlOutPut2 chooses between two forms of
// the same element, while the host flag and the boot mode are process-wide and are put back in
// TearDown.
class XmlBoot : public XmlReportTest {
protected:
    CoreDevice *dev_ = nullptr;
    HbaParamsInfo rec_;

    void SetUp() override
    {
        XmlReportTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a fixture that is not set up.
        if (HasFatalFailure())
            return;
        dev_ = list_ports({A0})[0];
        memset(&rec_, 0, sizeof(rec_));
        rec_.EnableSelectableBoot = 1;
        WWNatoi("20:00:00:0a:f5:c1:c0:01", rec_.BootNodeName);
        WWNatoi("50:00:00:0a:f5:c1:c0:01", rec_.BootPortName);
        // 256 and the 300 further down do not fit in one byte: a LUN narrowed to eight bits would
        // print as 0 and 44.
        rec_.BootLunNumber = 256;
        rec_.EnableSelectiveLogin = 1;
        rec_.ForceWorldLogin = 1;
        // Alternates 1, 3 and 4 are named and nothing is set for a second one, so whatever the
        // record holds for it stays zero from the memset.
        WWNatoi("50:00:00:0a:f5:c1:c0:02", rec_.Alt1BootPortName);
        rec_.Alt1BootLunNumber = 1;
        WWNatoi("50:00:00:0a:f5:c1:c0:03", rec_.Alt3BootPortName);
        rec_.Alt3BootLunNumber = 300;
        rec_.EnableFabricAssignBootLun = 1;
        rec_.NVMeEnable = 1;
        WWNatoi("50:00:00:0a:f5:c1:c0:04", rec_.Alt4BootPortName);
        rec_.Alt4BootLunNumber = 4;
    }

    void TearDown() override
    {
        // Both settings outlive the fixture object, so a test that left them changed would alter
        // what the next test prints.
        g_bIsIA64Host = 0;
        SetBfsConfigMode(BFS_MODE_BIOS);
        XmlReportTest::TearDown();
    }
};

TEST_F(XmlBoot, BootDeviceSettingsInBothForms)
{
    XML_PrintBootDeviceInfo(dev_, &rec_, 1, 1, 1);
    expect_document("boot-first.xml");
    printed().clear();
    bXmlOutPut2 = 1;
    XML_PrintBootDeviceInfo(dev_, &rec_, 1, 1, 1);
    expect_document("boot-second.xml");
}

TEST_F(XmlBoot, EfiHostsAndAnUnsetPrimaryTarget)
{
    g_bIsIA64Host = 1;
    // On an EFI host the three alternates in the record are not written. The full list comparison
    // proves it, as one extra line would fail it.
    XML_PrintBootDeviceInfo(dev_, &rec_, 1, 0, 0);
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "\t\t<BootParam EnableSelectiveLogin=\"1\" EnableSelectiveLUN=\"0\" />",
                             "\t\t<BootDevice TargetWWNN=\"20:00:00:0a:f5:c1:c0:01\" "
                             "TargetWWPN=\"50:00:00:0a:f5:c1:c0:01\" LUNID=\"256\" />"}));
    bXmlOutPut2 = 1;
    printed().clear();
    // The second form adds the BootDeviceInfo wrapper, drops the node name and has two spaces
    // before the closing slash; the first form has one.
    XML_PrintBootDeviceInfo(dev_, &rec_, 1, 0, 0);
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "<BootDeviceInfo>", "\t\t<BootParam EnableSelectiveLogin=\"1\" EnableSelectiveLUN=\"0\" />",
                             "\t\t<BootDevice TargetWWPN=\"50:00:00:0a:f5:c1:c0:01\" LUNID=\"256\"  />",
                             "</BootDeviceInfo>"}));
    // No primary target: zero names, the alternates still written.
    g_bIsIA64Host = 0;
    // Just the port name is cleared. The record still holds its node name, yet the first form
    // below prints that as zeros too, so the port name decides whether a primary target is set.
    // The LUN number is printed as stored, 256.
    memset(rec_.BootPortName, 0, 8);
    printed().clear();
    XML_PrintBootDeviceInfo(dev_, &rec_, 1, 0, 0);
    EXPECT_TRUE(has_line("\t\t<BootDevice TargetWWPN=\"00:00:00:00:00:00:00:00\" LUNID=\"256\" />"));
    EXPECT_TRUE(has_line("\t\t<Alt3BootDevice TargetWWPN=\"50:00:00:0a:f5:c1:c0:03\" LUNID=\"300\"  />"));
    bXmlOutPut2 = 0;
    printed().clear();
    XML_PrintBootDeviceInfo(dev_, &rec_, 1, 0, 0);
    EXPECT_TRUE(has_line("\t\t<BootDevice TargetWWNN=\"00:00:00:00:00:00:00:00\" "
                         "TargetWWPN=\"00:00:00:00:00:00:00:00\" LUNID=\"256\" />"));
    printed().clear();
    // A null device writes nothing at all, not even an empty wrapper.
    XML_PrintBootDeviceInfo(nullptr, &rec_, 1, 1, 1);
    EXPECT_TRUE(printed().empty());
}

TEST_F(XmlBoot, UnsupportedFormWithTheCallersMessage)
{
    // The message carries angle brackets on purpose: they have to come out as entities, or the
    // joined document would no longer parse.
    XML_PrintBootDeviceUnsupport(dev_, 1, 1, "Boot <unsupported>", 1);
    std::string doc = joined(printed());
    expect_parses(doc);
    // In this form the wrapper and the inner element share the name BootDevice; with bXmlOutPut2
    // set the wrapper becomes BootDeviceInfo.
    EXPECT_NE(doc.find("<BootDevice>\n\t\t<Param EnableSelectableBoot=\"Unsupported\" />\n"
                       "\t\t<BootDevice TargetWWPN=\"Unsupported\" LUNID=\"Unsupported\" />\n</BootDevice>\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("    <Status> 0 </Status>\n    <ErrorMsg> Boot &lt;unsupported&gt; </ErrorMsg>"),
              std::string::npos)
        << doc;
    bXmlOutPut2 = 1;
    printed().clear();
    // The exact list leaves no room for a status block, so the message "x" must not appear
    // anywhere.
    XML_PrintBootDeviceUnsupport(dev_, 0, 0, "x", 0);
    EXPECT_EQ(printed(), (std::vector<std::string>{"<BootDeviceInfo>", "\t\t<Param EnableSelectableBoot=\"Unsupported\" />",
                                                   "\t\t<BootDevice TargetWWPN=\"Unsupported\" LUNID=\"Unsupported\" />",
                                                   "</BootDeviceInfo>"}));
}

TEST_F(XmlBoot, UefiAndNvmeDriveMappings)
{
    // Both modes are set before either printer runs, because the UEFI and the NVMe mapping are
    // printed one after the other with no mode change between them.
    SetBfsConfigMode(BFS_MODE_UEFI);
    SetBfsConfigMode(BFS_MODE_NVME);
    EXPECT_EQ(XML_PrintBootFromSANParametersAndDriveMapping(dev_, &rec_, 1, 1), 0u);
    expect_document("uefi.xml");
    printed().clear();
    // The simulated port keeps no NVMe boot block: the read's failure is
    // returned, the host identity is the driver's and the entries are empty.
    EXPECT_NE(XML_PrintNVMeBootFromSANParametersAndDriveMapping(dev_, &rec_, 1, 1), 0u);
    expect_document("nvme.xml");
}

TEST_F(XmlBoot, BiosModeAndAdaptersWithoutAnEfiDriver)
{
    const std::vector<std::string> wrapper = {
        "\t<HBA>",
        "\t<HBA Instance=\"0\" HBAModel=\"ZT3202-XML\" HBAPort=\"1\" WWNN=\"20:00:00:0a:f5:c1:51:01\" "
        "WWPN=\"21:00:00:0a:f5:c1:51:01\" />",
        "\t</HBA>"};
    // No mode is set first, so this relies on the BIOS mode that TearDown restores. Both printers
    // then write the adapter's identity without a drive mapping and return 0.
    EXPECT_EQ(XML_PrintBootFromSANParametersAndDriveMapping(dev_, &rec_, 0, 1), 0u);
    EXPECT_EQ(printed(), wrapper);
    printed().clear();
    EXPECT_EQ(XML_PrintNVMeBootFromSANParametersAndDriveMapping(dev_, &rec_, 0, 1), 0u);
    EXPECT_EQ(printed(), wrapper);
    SetBfsConfigMode(BFS_MODE_NVME);
    // Clearing this flag bit while the NVMe mode is on leaves the mapping element empty: its start
    // tag is followed directly by its end tag.
    dev_->DeviceNodeProperty.OptionRomFlags &= ~0x2u;
    printed().clear();
    XML_PrintNVMeBootFromSANParametersAndDriveMapping(dev_, &rec_, 0, 0);
    // Without two lines, size() - 2 would wrap round, as it is unsigned, and index far outside the
    // vector. The ASSERT ends the test before that.
    ASSERT_GE(printed().size(), 2u);
    EXPECT_EQ(printed()[printed().size() - 2], "\t<UEFIBootDriveMapping>");
    EXPECT_EQ(printed().back(), "\t</UEFIBootDriveMapping>");
    EXPECT_EQ(XML_PrintBootFromSANParametersAndDriveMapping(nullptr, &rec_, 1, 1), 8u);
    EXPECT_EQ(XML_PrintNVMeBootFromSANParametersAndDriveMapping(nullptr, &rec_, 1, 1), 8u);
}

} // namespace
