// The XML report frame: whole documents against their literals, both
// forms, the wrappers over null and real records, escaping and cutting.
#include <fcm/zastrel_ids.h>

#include "cli_fixture.h"

namespace {

using Doc = std::vector<std::string>;

const Doc kHead1 = {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<Zastrel>",
                    "    <AppName>Lumora FCAPI</AppName>", "    <AppVersion>v2.5.1 Build 8 </AppVersion>"};

Doc head2()
{
    Doc d = kHead1;
    d.push_back("    <AppXmlVersion>2.0</AppXmlVersion>");
    return d;
}

Doc cat(std::initializer_list<Doc> parts)
{
    Doc out;
    for (const Doc &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class XmlFrame : public CliTest {
protected:
    CoreDevice dev_{};
    CoreTarget tgt_{};

    void SetUp() override
    {
        CliTest::SetUp();
        dev_.DeviceInstance = 3;
        for (int i = 0; i < 8; i++) {
            dev_.DeviceNodeProperty.WWNN[i] = (uint8_t)(0x20 + i);
            dev_.DevicePortProperty.WWPN[i] = (uint8_t)(0xa0 + i);
            tgt_.DiscTargetProperty.WWNN[i] = (uint8_t)(0x50 + i);
            tgt_.DiscTargetProperty.WWPN[i] = (uint8_t)(0x5a + i);
        }
        dev_.DeviceChipProperty.PortNumber = 2;
        snprintf(dev_.DeviceNodeProperty.Model, sizeof(dev_.DeviceNodeProperty.Model), "%s", "ZF 3202 ");
        tgt_.DiscTargetProperty.PortId[0] = 0x01;
        tgt_.DiscTargetProperty.PortId[1] = 0x0a;
        tgt_.DiscTargetProperty.PortId[2] = 0xff;
    }
};

TEST_F(XmlFrame, StatusBlocksWithAndWithoutHeadFootAndText)
{
    struct Case {
        uint32_t status;
        const char *text;
        uint32_t reboot, head, foot;
        Doc body;
    };
    const Doc foot = {"</Zastrel>"};
    const Case cases[] = {
        {0, nullptr, 0, 0, 0, {"    <Status> 0 </Status>", "    <Reboot> 0 </Reboot>"}},
        {1, "Adapter not found!", 0, 1, 1,
         cat({kHead1, {"    <Status> 1 </Status>", "    <ErrorMsg> Adapter not found! </ErrorMsg>",
                       "    <Reboot> 0 </Reboot>"}, foot})},
        {0, nullptr, 1, 0, 1, cat({{"    <Status> 0 </Status>", "    <Reboot> 1 </Reboot>"}, foot})},
        {1, "", 0, 0, 0, {"    <Status> 1 </Status>", "    <ErrorMsg>  </ErrorMsg>", "    <Reboot> 0 </Reboot>"}},
        {0xFFFFFFFFu, nullptr, 0, 1, 0, cat({kHead1, {"    <Status> -1 </Status>", "    <Reboot> 0 </Reboot>"}})},
    };
    for (const Case &c : cases) {
        cli_lines().clear();
        XML_EmitStatusMessage(c.status, c.text, c.reboot, c.head, c.foot);
        EXPECT_EQ(c.body, lines()) << c.status << " " << (c.text ? c.text : "null");
        if (c.head && c.foot) {
            EXPECT_TRUE(parses(lines()));
        }
    }
}

TEST_F(XmlFrame, SecondFormThroughTheFirstFormNames)
{
    bXmlOutPut2 = 1;
    XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
    EXPECT_EQ(cat({head2(), {"    <Status> 0 </Status>", "    <Reboot> 0 </Reboot>", "</Zastrel>"}}), lines());

    cli_lines().clear();
    tgt_.TargetFlags = 0x800;
    XML_EmitTargetHeader(&tgt_);
    XML_EmitTargetFooter();
    const Doc target = {"\t<Target>", "\t\t<WWNN>50:51:52:53:54:55:56:57</WWNN>",
                        "\t\t<WWPN>5a:5b:5c:5d:5e:5f:60:61</WWPN>", "\t\t<PortID>01:0a:ff</PortID>",
                        "\t\t<StorageType>NVMe Disk</StorageType>", "\t</Target>"};
    EXPECT_EQ(target, lines());

    // A twin never hands back: the first form written with the switch off.
    bXmlOutPut2 = 0;
    cli_lines().clear();
    XML_2_EmitMainHeader();
    XML_EmitMainHeader();
    EXPECT_EQ(cat({head2(), kHead1}), lines());
}

TEST_F(XmlFrame, HbaAndTargetWrappersOverNullAndRealRecords)
{
    XML_EmitHBAHeader(nullptr);
    XML_EmitHBAHeader(&dev_);
    XML_EmitHBAFooter(&dev_);
    XML_EmitHBAHeaderFooter(nullptr, 1, 0);
    XML_EmitHBAHeaderFooter(&dev_, 0, 0);
    XML_EmitHBAHeaderFooter(nullptr, 0, 1);
    XML_EmitTargetHeader(nullptr);
    XML_EmitTargetHeader(&tgt_);
    const Doc first = {
        "     <HBA> ",
        "     <HBA> ",
        "        <HBA Port=\"3\" WWNN=\"20:21:22:23:24:25:26:27\"         WWPN=\"a0:a1:a2:a3:a4:a5:a6:a7\" />",
        "     </HBA> ",
        "\t<HBA>",
        "\t<HBA Instance=\"3\" HBAModel=\"ZF 3202 \" HBAPort=\"2\" WWNN=\"20:21:22:23:24:25:26:27\" "
        "WWPN=\"a0:a1:a2:a3:a4:a5:a6:a7\" />",
        "\t</HBA>",
        "\t<Target>",
        "\t<Target>",
        "\t\t<WWNN>50:51:52:53:54:55:56:57</WWNN>",
        "\t\t<WWPN>5a:5b:5c:5d:5e:5f:60:61</WWPN>",
    };
    EXPECT_EQ(first, lines());

    cli_lines().clear();
    bXmlOutPut2 = 1;
    XML_EmitHBAHeader(&dev_);
    XML_EmitHBAHeaderFooter(&dev_, 1, 1);
    XML_EmitTargetHeader(&tgt_);
    const Doc second = {
        "     <HBA> ",
        "        <HBA Instance=\"3\" HBAModel=\"ZF3202\" HBAPort=\"2\" WWNN=\"20:21:22:23:24:25:26:27\" "
        "WWPN=\"a0:a1:a2:a3:a4:a5:a6:a7\" />",
        "\t<HBA>",
        "\t<HBA Instance=\"3\" HBAModel=\"ZF3202\" HBAPort=\"2\" WWNN=\"20:21:22:23:24:25:26:27\" "
        "WWPN=\"a0:a1:a2:a3:a4:a5:a6:a7\" />",
        "\t</HBA>",
        "\t<Target>",
        "\t\t<WWNN>50:51:52:53:54:55:56:57</WWNN>",
        "\t\t<WWPN>5a:5b:5c:5d:5e:5f:60:61</WWPN>",
        "\t\t<PortID>01:0a:ff</PortID>",
        "\t\t<StorageType>FCP Disk</StorageType>",
    };
    EXPECT_EQ(second, lines());
}

TEST_F(XmlFrame, VirtualPortCarriesVirtualPortOnlyInTheSecondFormHeader)
{
    dev_.DeviceNodeProperty.PortInterfaceType = 3;
    dev_.DeviceNodeProperty.VirtualPortId = 7;
    bXmlOutPut2 = 1;
    XML_EmitHBAHeader(&dev_);
    XML_EmitHBAHeaderFooter(&dev_, 0, 0);
    ASSERT_EQ(3u, lines().size());
    EXPECT_EQ("        <HBA Instance=\"3\" HBAModel=\"ZF3202\" VirtualPort=\"7\" WWNN=\"20:21:22:23:24:25:26:27\" "
              "WWPN=\"a0:a1:a2:a3:a4:a5:a6:a7\" />",
              lines()[1]);
    EXPECT_NE(std::string::npos, lines()[2].find("HBAPort=\"2\""));
    EXPECT_EQ(std::string::npos, lines()[2].find("VirtualPort"));
}

TEST_F(XmlFrame, SunModelGetsOneSuffixInAFieldThatHoldsIt)
{
    dev_.DeviceNodeProperty.PortInterfaceType = 1;
    dev_.DeviceChipProperty.SubVendorId = zastrel::kSun2G4GIds[0].ssvid;
    dev_.DeviceChipProperty.SubSystemId = zastrel::kSun2G4GIds[0].ssdid;
    ASSERT_EQ(1u, isSUNHBA(&dev_));
    const struct {
        const char *model;
        std::string shown;
    } cases[] = {
        {"ZF3202", "ZF3202-S"},
        {"ZF-S3202", "ZF-S3202"},
        // 31 characters: the suffix still fits whole.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234-S"},
    };
    bXmlOutPut2 = 1;
    for (const auto &c : cases) {
        snprintf(dev_.DeviceNodeProperty.Model, sizeof(dev_.DeviceNodeProperty.Model), "%s", c.model);
        EXPECT_EQ(c.shown, cli_xml::cleaned_model_text(&dev_));
    }
    dev_.DeviceChipProperty.SubSystemId = 0x0001;
    EXPECT_EQ("ZF3202", (snprintf(dev_.DeviceNodeProperty.Model, 32, "ZF3202"), cli_xml::cleaned_model_text(&dev_)));
}

TEST_F(XmlFrame, ValuesAreEscapedAndLongValuesCutInsideTheirQuotes)
{
    XML_EmitMainHeader();
    XML_EmitHBAHeaderFooter(nullptr, 1, 0);
    snprintf(dev_.DeviceNodeProperty.Model, sizeof(dev_.DeviceNodeProperty.Model), "%s", "A<&\"%n%s\x01\tZ");
    XML_EmitHBAHeaderFooter(&dev_, 0, 0);
    XML_EmitHBAHeaderFooter(nullptr, 0, 1);
    std::string long_text(300, 'e');
    long_text += "&";
    XML_EmitStatusMessage(1, long_text.c_str(), 0, 0, 1);
    Doc doc = lines();
    ASSERT_EQ(11u, doc.size());
    EXPECT_EQ("\t<HBA Instance=\"3\" HBAModel=\"A&lt;&amp;&quot;%n%s\tZ\" HBAPort=\"2\" "
              "WWNN=\"20:21:22:23:24:25:26:27\" WWPN=\"a0:a1:a2:a3:a4:a5:a6:a7\" />",
              doc[5]);
    const std::string &msg = doc[8];
    EXPECT_EQ(255u, msg.size());
    EXPECT_EQ(0u, msg.find("    <ErrorMsg> eee"));
    EXPECT_EQ(" </ErrorMsg>", msg.substr(msg.size() - 12));
    EXPECT_TRUE(parses(doc));

    // An entity is never split at the cut.
    std::string amps(100, '&');
    cli_xml::Line l;
    l.fixed("<a v=\"").value(amps.c_str()).fixed("\"/>");
    std::string s = l.str();
    EXPECT_LE(s.size(), 255u);
    EXPECT_EQ("\"/>", s.substr(s.size() - 3));
    EXPECT_EQ(0u, (s.size() - 9) % 5);
}

} // namespace
