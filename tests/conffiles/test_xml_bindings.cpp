// The XML forms of the selective LUN settings and the persistent bindings
// over a stored configuration, compared with the hand-written documents of
// tests/fixtures/xmlreports/.
#include "binding_fixture.h"
#include "cli/state/option_state.h"
#include "cli/xml_writers.h"
#include "xml_doc.h"

namespace {

// LUN 1 of the first stored target is not selected: bit 254 of the mask
// stands for LUN 1.
std::string disabled_lun1(uint32_t id)
{
    return "scsi-xova0-tgt-" + std::to_string(id) + "-di-0-lun-disabled=" + std::string(62, '0') + "02\\;";
}

class XmlBindings : public BindingTest {
  protected:
    CoreTarget *bound_ = nullptr;
    CoreTarget *unbound_ = nullptr;

    void SetUp() override
    {
        BindingTest::SetUp();
        // Tokens of a target end with its control token.
        std::string first = target(3, 0x5001, 0x5101, 0x0a0001);
        first.insert(first.find("scsi-xova0-tgt-3-di-0-control"), disabled_lun1(3));
        stored(first + target(7, 0x5002, 0x5102, 0x0a0002));
        bound_ = discovered(0x5001, 0x5101, 0x0a0001, {0, 1, 2, 300});
        memcpy(bound_->TargetInquiryData + 8, " ZASTREL", 8);
        memcpy(bound_->TargetInquiryData + 16, "XMLDISK", 7);
        bound_->TargetType = 0;
        unbound_ = discovered(0x5003, 0x5103, 0x0a0003, {0});
        bXmlOutPut = 1;
        printed().clear();
    }
    void TearDown() override
    {
        bXmlOutPut2 = 0;
        BindingTest::TearDown();
    }

    static std::string joined() { return joined_lines(printed()); }
    static bool parses(const std::string &doc) { return xml_parses(doc); }
    static std::string golden(const std::string &name)
    {
        std::string text = read_file(std::string(FCM_FIXTURES) + "/xmlreports/" + name);
        char stamp[64];
        snprintf(stamp, sizeof(stamp), "v%d.%d.%d Build %d ", CLI_VERSION_MAJOR, CLI_VERSION_MINOR,
                 CLI_VERSION_SUBMINOR, CLI_VERSION_BUILD);
        size_t at = text.find("@STAMP@");
        if (at != std::string::npos)
            text.replace(at, 7, stamp);
        return text;
    }
    void expect_document(const std::string &name)
    {
        std::string got = joined();
        EXPECT_EQ(golden(name), got) << name;
        EXPECT_TRUE(parses(got)) << got;
        printed().clear();
    }
    FoLunDataEntry stored_entry()
    {
        LunList l;
        FoHbaData hba{};
        set_name(hba.PortName, kAdapterPort);
        EXPECT_EQ(0u, ISDFoGetLunData(1, 0, &hba, l.get(), 1));
        return l->Entry[0];
    }
};

} // namespace

TEST_F(XmlBindings, SelectiveLunsOfAPortInBothForms)
{
    EXPECT_EQ(0u, retrieveLunDataAll(dev_));
    expect_document("selective-first.xml");
    bXmlOutPut2 = 1;
    EXPECT_EQ(0u, retrieveLunDataAll(dev_));
    expect_document("selective-second.xml");
}

TEST_F(XmlBindings, SelectiveLunsOfOneTarget)
{
    // The second form without the Target wrapper: one line per LUN.
    XML_2_EmitSelectiveLunsThisOneTarget(dev_, bound_, 0);
    ASSERT_EQ(3u, printed().size());
    EXPECT_EQ("\t\t<SelectiveLunInfo Enable=\"No\" Type=\"FCP Disk \" LUNInfo=\"ZASTREL XMLDISK\" "
              "LUNWWPN=\"00:00:00:00:00:00:51:01\" LUNID=\"1\" />\n",
              printed()[1]);
    printed().clear();
    XML_EmitSelectiveLunsThisOneTarget(dev_, unbound_);
    XML_EmitSelectiveLunsThisOneTarget(nullptr, bound_);
    EXPECT_TRUE(printed().empty());
    // A target without its device.
    XML_EmitSelectiveLuns(nullptr, bound_, 1, 1, 1);
    EXPECT_TRUE(parses(joined()));
    EXPECT_TRUE(printed_has("    <ErrorMsg> Invalid Target/Device Combination </ErrorMsg>"));
    printed().clear();
    XML_EmitSelectiveLuns(nullptr, bound_, 0, 1, 1);
    EXPECT_TRUE(printed().empty());
    // One target of a port, the first form with its Target wrapper.
    XML_EmitSelectiveLuns(dev_, bound_, 1, 0, 1);
    EXPECT_TRUE(parses(joined()));
    EXPECT_EQ(1, std::count(printed().begin(), printed().end(), "\t<Target>"));
}

TEST_F(XmlBindings, OneLunSelectedOrNot)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    // Selected, first form: the LUN inside its adapter and target.
    EXPECT_EQ(0u, retrieveLunDataSpecificTargetSpecificLun(dev_, bound_->DiscTargetProperty.WWNN,
                                                           bound_->DiscTargetProperty.WWPN, 2));
    EXPECT_TRUE(parses(joined())) << joined();
    EXPECT_TRUE(printed_has("<EnabledLUN ID=\"2\"  LUNWWNN=\"00:00:00:00:00:00:50:01\" "
                            "LUNWWPN=\"00:00:00:00:00:00:51:01\" />\n"))
        << joined();
    EXPECT_TRUE(printed_has("\t<HBA>"));
    EXPECT_TRUE(printed_has("\t<Target>"));
    // Not selected, first form: no LUN line at all.
    printed().clear();
    EXPECT_EQ(0u, retrieveLunDataSpecificTargetSpecificLun(dev_, bound_->DiscTargetProperty.WWNN,
                                                           bound_->DiscTargetProperty.WWPN, 1));
    EXPECT_EQ((std::vector<std::string>{head, "<Zastrel>", "    <AppName>Lumora FCAPI</AppName>",
                                        printed()[3], "    <Status> 0 </Status>", "    <Reboot> 0 </Reboot>",
                                        "</Zastrel>"}),
              printed());
    // The second forms; a removed LUN's line has no Target wrapper.
    FoLunDataEntry e = stored_entry();
    bXmlOutPut2 = 1;
    printed().clear();
    XML_EmitUnSelectiveSingleLunInfo(dev_, bound_, &e, 0x10001, 0, 0, 1, 0);
    EXPECT_EQ((std::vector<std::string>{"\t\t<SelectiveLunInfo Enable=\"No\" Type=\"FCP Disk \" LUNInfo=\"ZASTREL "
                                        "XMLDISK\" LUNWWPN=\"00:00:00:00:00:00:51:01\" LUNID=\"1\" />\n"}),
              printed());
    printed().clear();
    XML_EmitSelectiveSingleLunInfo(dev_, nullptr, &e, 2, 0, 0, 1, 0);
    ASSERT_EQ(3u, printed().size());
    EXPECT_EQ("\t<Target>", printed()[0]);
    EXPECT_EQ("\t\t<SelectiveLunInfo Enable=\"Yes\" Type=\"Device\" LUNInfo=\"N/A\" "
              "LUNWWPN=\"00:00:00:00:00:00:51:01\" LUNID=\"2\" />\n",
              printed()[1]);
}

TEST_F(XmlBindings, BindingsOfAPortInBothForms)
{
    EXPECT_EQ(0u, XML_EmitTargetPersistBinding(dev_, 1, 1));
    expect_document("bindings-first.xml");
    bXmlOutPut2 = 1;
    EXPECT_EQ(0u, XML_EmitTargetPersistBinding(dev_, 1, 1));
    expect_document("bindings-second.xml");
    // The working list is freed again.
    EXPECT_EQ(nullptr, g_headtargetitemlist);
}

TEST_F(XmlBindings, BindingsWithoutADeviceOrStoredData)
{
    XML_EmitJustOneHBATargetPersistBinding(nullptr, 1);
    EXPECT_TRUE(printed().empty());
    XML_2_EmitJustOneHBATargetPersistBinding(nullptr, 1);
    EXPECT_TRUE(parses(joined()));
    EXPECT_TRUE(printed_has("    <ErrorMsg> Adapter not found! </ErrorMsg>"));
    // No stored bindings: only the wrapper lines.
    store("");
    printed().clear();
    XML_2_EmitJustOneHBATargetPersistBinding(dev_, 0);
    EXPECT_EQ((std::vector<std::string>{"<PersistentBinding>", "</PersistentBinding>"}), printed());
}

TEST_F(XmlBindings, TheStoreReadDirectlyShowsCurrentPortIds)
{
    // The bound target moved to a new port id.
    bound_->DiscTargetProperty.PortId[2] = 0x11;
    XML_3_EmitJustOneHBATargetPersistBinding(dev_, 0);
    EXPECT_EQ((std::vector<std::string>{
                  "<TargetBinding TargetWWNN=\"00:00:00:00:00:00:50:01\" TargetWWPN=\"00:00:00:00:00:00:51:01\" "
                  "TargetPortID=\"0a:00:11\" TargetID=\"3\" />",
                  "<TargetBinding TargetWWNN=\"00:00:00:00:00:00:50:02\" TargetWWPN=\"00:00:00:00:00:00:51:02\" "
                  "TargetPortID=\"0a:00:02\" TargetID=\"7\" />"}),
              printed());
}
