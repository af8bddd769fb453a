// The all-information XML report.
#include <fcntl.h>
#include <unistd.h>

#include "xml2_fixture.h"

namespace {

// Prints the all-information report for simulated ports and compares it with a stored document, or
// searches it for the sections a port kind must have or lack. Standard input is swapped for the
// length of each test, which affects the whole process.
class XmlAllInfo : public Xml2Test {
protected:
    int saved_stdin_ = -1;

    // Standard input is no terminal for the report.
    void SetUp() override
    {
        Xml2Test::SetUp();
        // The copy keeps the real input reachable, because dup2 below closes descriptor 0 before
        // reusing it.
        saved_stdin_ = dup(0);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        // Descriptor 0 now refers to the same open file, so this second one can go.
        close(null);
    }

    void TearDown() override
    {
        // The input is put back before the copy is closed; the other way round it would be lost.
        dup2(saved_stdin_, 0);
        close(saved_stdin_);
        Xml2Test::TearDown();
    }

    // Adds an online target with congestion data. Just the event mask and the state vary; the
    // other values are fixed and come back as text in CongestedTargets, for example 3 as
    // "Loss-of-Signal" and a delivery reason of 2 as "Unable to Route".
    CoreTarget *congested(CoreDevice *dev, const char *wwpn, uint16_t events, uint8_t state)
    {
        CoreTarget *t = add_target(dev, {"50:0a:f5:c1:00:00:c0:00", wwpn, 0x010500, 0, 3, true, false, false, "ZASTREL",
                                         "ZARRAY 4000", "0101", "ZA00001", 0x83});
        DiscTargetProperty &p = t->DiscTargetProperty;
        p.ScmCurrentEvents = events;
        p.ScmCurrentState = state;
        p.ScmSecondsSinceLastEvent = 12;
        p.ScmLinkIntegrityEventType = 3;
        p.ScmLinkIntegrityThreshold = 100;
        p.ScmDeliveryReason = 2;
        p.ScmCongestionEventType = 2;
        p.ScmCongestionEventPeriod = 500;
        return t;
    }

    // The lines of the report between its CongestionInfo tags.
    static std::vector<std::string> congestion_info()
    {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string &l : printed()) {
            // The closing tag is tested before the line is kept and the opening tag after it, so
            // neither tag ends up in the result. Both must match exactly, with their single
            // leading tab.
            if (l == "\t</CongestionInfo>")
                in = false;
            if (in)
                out.push_back(l);
            if (l == "\t<CongestionInfo>")
                in = true;
        }
        return out;
    }
};

TEST_F(XmlAllInfo, FibreChannelPortInBothForms)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    CoreTarget *t = add_target(d[0], {"50:0a:f5:c1:00:00:a0:00", "50:0a:f5:c1:00:00:a0:01", 0x010200, 0, 1, true,
                                      false, false, "ZASTREL", "ZARRAY 4000", "0101", "ZA00000", 0x81});
    add_lun(t, {0, false, 16, 2097152, 512, "vmhba0:C0:T1:L0"});
    XML_EmitAllInfo(d[0], 1);
    expect_doc("all-info-first.xml");
    // The global flag switches the same call to the second form, so the first form has to be
    // checked before this line.
    bXmlOutPut2 = 1;
    XML_EmitAllInfo(d[0], 1);
    expect_doc("all-info-second.xml");
    EXPECT_EQ(xml2_hooks().programs_run, 0u);
}

TEST_F(XmlAllInfo, FCoEPortIsLeftOut)
{
    std::vector<CoreDevice *> d = list_ports({FCOE_FN});
    XML_EmitAllInfo(d[0], 1);
    expect_doc("all-info-fcoe.xml");
}

TEST_F(XmlAllInfo, ConvergedPortHasItsSection)
{
    std::vector<CoreDevice *> d = list_ports({V9M});
    // No device is passed, so the converged port has to be found through the port list.
    XML_EmitAllInfo(nullptr, 1);
    std::string doc = joined(printed());
    size_t open = doc.find("<CNAInfo>");
    EXPECT_NE(open, std::string::npos);
    // The search starts at the opening tag, so a closing tag ahead of it doesn't count.
    EXPECT_NE(doc.find("</CNAInfo>", open), std::string::npos);
    expect_parses(doc);
}

TEST_F(XmlAllInfo, BindingSectionsLeftOutForTheIoctlVmwareDriver)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    // The driver version text is what marks the port as one with this VMware driver, so it is set
    // before the report runs.
    core_copy(d[0]->DeviceDriverProperty.DriverVersion, 32, "8.1-k.ioctl-vmw");
    XML_EmitAllInfoForThisOneDevice(d[0]);
    EXPECT_EQ(joined(printed()).find("<DriverSettings"), std::string::npos);
    printed().clear();
    bXmlOutPut2 = 1;
    XML_EmitAllInfoForThisOneDevice(d[0]);
    std::string doc = joined(printed());
    EXPECT_EQ(doc.find("<SelectiveLUN>"), std::string::npos);
    // The unsupported boot element sits between two BootDeviceInfo lines.
    size_t first = doc.find("<BootDeviceInfo>\n<BootDeviceInfo>");
    EXPECT_NE(first, std::string::npos) << doc;
}

TEST_F(XmlAllInfo, CongestionSectionBeforeChipKind25)
{
    std::vector<CoreDevice *> d = list_ports({CNA});
    XML_2_EmitAllInfoForThisOneDevice(d[0]);
    // The section is still written for an older chip, with this one line in place of any targets.
    EXPECT_EQ(congestion_info(), std::vector<std::string>{"Feature not supported"});
}

TEST_F(XmlAllInfo, CongestedTargets)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    // A zero NVRAM leaves the feature on.
    ASSERT_NE(CoreIsPLWTFeatureEnabled(d[0]), 0u);
    // The mask 12 is 8 + 4, peer congestion and link integrity, so this target gets two LastEvent
    // lines. The second target has no event bits.
    congested(d[0], "50:0a:f5:c1:00:00:c0:01", 12, 0);
    congested(d[0], "50:0a:f5:c1:00:00:c0:02", 0, 0);
    XML_2_EmitAllInfoForThisOneDevice(d[0]);
    // Version 1: bit 8 is the peer congestion event.
    const std::vector<std::string> want = {
        "\t\t<CongestedTarget WWPN=\"50:0a:f5:c1:00:00:c0:01\"", "\t\tCongestionCurrentState=\"Slow\"",
        "\t\tLastEvent=\"Link Integrity\"", "\t\tLastEvent=\"Peer Congestion\"", "\t\tSecondsSinceLastEvent=\"12\"",
        "\t\tLinkIntegrityEventType=\"Loss-of-Signal\"", "\t\tLinkIntegrityThreshold=\"100\"",
        "\t\tDeliveryReasonCode=\"Unable to Route\"", "\t\tPeerCongestionEventType=\"Credit Stall\"",
        "\t\tPeerCongestionEventPeriod=\"500\"/>"};
    // Comparing the whole section also proves that the target without events is left out of it.
    EXPECT_EQ(congestion_info(), want);
}

} // namespace
