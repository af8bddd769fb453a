// The Param element of the XML report: both forms and the chip-kind rules.
#include "xml_fixture.h"

namespace {

// Checks which settings the Param element shows for a given chip, and with what value. Tests start
// from the fixed settings of record(), change the few fields they are about, and pass them with a
// device to attributes(), which emits one form and returns the lines between the opening and
// closing ones. The helpers has and has_name then tell a line with a certain value from a line
// that is there at all. This matters because a setting a chip lacks is in some cases left out and
// in others written as N/A.
class XmlParams : public XmlReportTest {
protected:
    static HbaParamsInfo record()
    {
        HbaParamsInfo p;
        // Settings not named below must read as zero, since rows expect such lines as
        // EnableLipReset="0" and EnableLR="0".
        memset(&p, 0, sizeof(p));
        p.ConnectionOptions = 1;
        p.DataRate = 5;
        p.FrameSize = 2048;
        p.HardLoopId = 3;
        p.LoopResetDelay = 5;
        p.EnableFibreChannelTapeSupport = 1;
        p.OperationMode = 6;
        p.InterruptDelayTimer = 2;
        p.ExecutionThrottle = 64;
        p.LoginRetryCount = 8;
        p.PortDownRetryCount = 30;
        p.EnableLipFullLogin = 1;
        p.LinkDownTimeout = 45;
        p.EnableTargetReset = 1;
        p.MaxLunsPerTarget = 128;
        p.EnableFabricAssignWWN = 1;
        p.PreferFCP = 1;
        p.EnableVirtualLane = 1;
        return p;
    }

    // The lines between "<Param " and " />" of one first- or second-form call.
    std::vector<std::string> attributes(const CoreDevice *dev, const HbaParamsInfo &p, bool second)
    {
        // The form is set on every call, so rows of both forms can be mixed in one table without
        // restoring the global in between.
        bXmlOutPut2 = second ? 1 : 0;
        printed().clear();
        EXPECT_EQ(XML_EmitHbaParametersSettingInfo(dev, &p, 1, 0, 0), 0u);
        std::vector<std::string> out(printed().begin(), printed().end());
        // A fatal ASSERT cannot be used in a function that returns a value. The failure is
        // therefore only recorded, and the if below keeps the trimming from running on fewer than
        // two lines.
        EXPECT_GE(out.size(), 2u);
        if (out.size() >= 2) {
            EXPECT_EQ(out.front(), "<Param ");
            EXPECT_EQ(out.back(), " />");
            out = std::vector<std::string>(out.begin() + 1, out.end() - 1);
        }
        return out;
    }

    static bool has(const std::vector<std::string> &lines, const std::string &line)
    {
        // The whole line must be equal, value and quotes included. Unlike the host and LUN
        // attributes, these have no tabs in front.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    static bool has_name(const std::vector<std::string> &lines, const std::string &name)
    {
        // The equals sign is compared too, and only at the start of the line, so asking for
        // HardLoopID is not answered by EnableHardLoopId.
        for (const std::string &l : lines)
            if (l.compare(0, name.size() + 1, name + "=") == 0)
                return true;
        return false;
    }
};

TEST_F(XmlParams, BothFormsOfA64GPort)
{
    std::vector<CoreDevice *> d = list_ports({B0});
    HbaParamsInfo p = record();
    EXPECT_EQ(XML_EmitHbaParametersSettingInfo(d[0], &p, 1, 1, 1), 0u);
    expect_document("param-first.xml");
    printed().clear();
    bXmlOutPut2 = 1;
    EXPECT_EQ(XML_EmitHbaParametersSettingInfo(d[0], &p, 0, 1, 1), 0u);
    expect_document("param-second.xml");
}

TEST_F(XmlParams, VirtualPortAndNullDeviceGiveOnlyAStatusBlock)
{
    std::vector<CoreDevice *> d = list_ports({AV});
    HbaParamsInfo p = record();
    // Here a refusal still writes a status block, unlike XML_EmitHBAGenInfo, which prints nothing
    // for a null device. Comparing the whole output also shows that no Param element was opened.
    EXPECT_EQ(XML_EmitHbaParametersSettingInfo(d[0], &p, 1, 1, 1), 286u);
    EXPECT_EQ(printed(), (std::vector<std::string>{"    <Status> 1 </Status>",
                                                   "    <ErrorMsg> Ignored virtual HBA (21:00:00:0a:f5:c1:51:11)! </ErrorMsg>",
                                                   "    <Reboot> 0 </Reboot>"}));
    printed().clear();
    EXPECT_EQ(XML_EmitHbaParametersSettingInfo(nullptr, &p, 1, 1, 1), 8u);
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "    <Status> 1 </Status>",
                             "    <ErrorMsg> No compatible HBA(s) found in current system ! </ErrorMsg>",
                             "    <Reboot> 0 </Reboot>"}));
}

TEST_F(XmlParams, ChipKindConditionals)
{
    struct Row {
        uint16_t device;
        bool second;
        const char *line; // present, or with '!' first: no line of that name
    };
    // The same chip can differ between the forms: ZDEV_CNA_G3_FC has no ExecutionThrottle in the
    // first form but shows it in the second. Lacking support does not always drop a line either,
    // as PreferFCP on the 16G chip is present and reads N/A though the record sets it to 1.
    const Row rows[] = {
        {ZDEV_1G_A, false, "!OperationMode"},          // kind 0
        {ZDEV_2G_A, false, "OperationMode=\"6\""},     // kind 2
        {ZDEV_2G_A, true, "OperationMode=\"6\""},      // one of the early pair
        {ZDEV_2G_B, true, "IntDelayTimer=\"2\""},
        {ZDEV_16G_A, true, "!OperationMode"},
        {ZDEV_CNA_G2_V9M, false, "!OperationMode"},    // kind 17
        {ZDEV_CNA_G4_A, false, "!IntDelayTimer"},      // kind 26
        {ZDEV_2G_A, false, "EnableExtendedLogging=\"0\""},
        {ZDEV_2G_A, false, "EnableLipReset=\"0\""},
        {ZDEV_4G_OEM_A, false, "!EnableExtendedLogging"}, // kind 8
        {ZDEV_CNA_G3_FC, false, "!ExecutionThrottle"},  // kind 21
        {ZDEV_CNA_G3_FC, true, "ExecutionThrottle=\"64\""},
        {ZDEV_16G_A, false, "PreferFCP=\"N/A\""},       // kind 24
        {ZDEV_32G_F1, false, "PreferFCP=\"1\""},         // kind 25
        {ZDEV_4G_PCIE, false, "!EnableLR"},       // kind 11
        {ZDEV_32G_F1, false, "EnableLR=\"0\""},
        {ZDEV_32G_F1, true, "!PLWTSupport"},
        {ZDEV_32G_F1, true, "!VirtualLane"},
    };
    HbaParamsInfo p = record();
    for (const Row &r : rows) {
        CoreDevice *dev = bare_dev(r.device);
        std::vector<std::string> lines = attributes(dev, p, r.second);
        if (r.line[0] == '!')
            EXPECT_FALSE(has_name(lines, r.line + 1)) << std::hex << r.device << " " << r.line;
        else
            EXPECT_TRUE(has(lines, r.line)) << std::hex << r.device << " " << r.line;
    }
}

TEST_F(XmlParams, DataRateAndFrameRulesOfTheAdapterFamilies)
{
    struct Row {
        uint16_t device;
        uint32_t rate;
        std::vector<std::string> expect;
        const char *absent;
    };
    // Some families replace the stored settings. The first pair turns rate 6 into 1 and the second
    // pair into 2, and both show connection option 2 where the record has 1. ZDEV_CNA_G3_FCOE
    // writes rate 2 as 4 but keeps 5, and the 32G chip keeps 2 as it is.
    const Row rows[] = {
        {zastrel::kStrandvelFirstPair[0], 6,
         {"ConnectionOption=\"2\"", "DataRate=\"1\"", "FrameSize=\"2048\"", "LoopResetDelay=\"5\""}, "HardLoopID"},
        {zastrel::kStrandvelSecondPair[0], 6, {"ConnectionOption=\"2\"", "DataRate=\"2\""}, "EnableHardLoopId"},
        {ZDEV_CNA_G3_FCOE, 2, {"DataRate=\"4\""}, nullptr},
        {ZDEV_CNA_G3_FCOE, 5, {"DataRate=\"5\""}, nullptr},
        {ZDEV_32G_F1, 2, {"DataRate=\"2\"", "HardLoopID=\"3\"", "EnableHardLoopId=\"0\""}, nullptr},
    };
    for (const Row &r : rows) {
        CoreDevice *dev = bare_dev(r.device);
        HbaParamsInfo p = record();
        p.DataRate = r.rate;
        // This differs from the 2048 expected for the first pair, so that value cannot have been
        // copied from the record.
        p.FrameSize = 1024;
        std::vector<std::string> lines = attributes(dev, p, false);
        for (const std::string &e : r.expect)
            EXPECT_TRUE(has(lines, e)) << std::hex << r.device << " " << e;
        if (r.absent != nullptr) {
            EXPECT_FALSE(has_name(lines, r.absent)) << std::hex << r.device;
        }
    }
}

TEST_F(XmlParams, FcodeBootImageLeavesTheBiosLineOut)
{
    CoreDevice *dev = bare_dev(ZDEV_32G_F1);
    HbaParamsInfo p = record();
    p.DisableBIOS = 1;
    // The setting is stored as a disable flag but written as an enable one, so 1 becomes "0".
    EXPECT_TRUE(has(attributes(dev, p, false), "EnableHostAdapterBIOS=\"0\""));
    // Only the boot image version changes between the two calls, so it alone decides whether the
    // line is there.
    core_copy(dev->DeviceNodeProperty.OptionRomVersion, 32, "4.12.01");
    EXPECT_FALSE(has_name(attributes(dev, p, false), "EnableHostAdapterBIOS"));
}

TEST_F(XmlParams, CongestionAndVirtualLaneLinesInAllFourCombinations)
{
    struct Row {
        uint16_t device;     // congestion management (feature 6) from chip kind 25 on
        uint32_t attributes; // bit 30: a driver with virtual lanes
        uint32_t disable_scm;
        const char *plwt, *lane;
    };
    // The two lines depend on different things. PLWTSupport needs the chip feature and is then the
    // reverse of DisableSCM: 0 gives "1" and 1 gives "0". VirtualLane is N/A until the driver has
    // bit 30, 0x40000000. The record always sets EnableVirtualLane to 1, yet the 16G and 32G rows
    // with that bit expect "0", so the stored setting alone does not decide the value.
    const Row rows[] = {
        {ZDEV_16G_A, 0x00000000, 0, "PLWTSupport=\"N/A\"", "VirtualLane=\"N/A\""},
        {ZDEV_16G_A, 0x40000000, 0, "PLWTSupport=\"N/A\"", "VirtualLane=\"0\""},
        {ZDEV_64G_T1, 0x00000000, 0, "PLWTSupport=\"1\"", "VirtualLane=\"N/A\""},
        {ZDEV_64G_T1, 0x40000000, 1, "PLWTSupport=\"0\"", "VirtualLane=\"1\""},
        {ZDEV_32G_F1, 0x40000000, 0, "PLWTSupport=\"1\"", "VirtualLane=\"0\""},
    };
    for (const Row &r : rows) {
        CoreDevice *dev = bare_dev(r.device);
        dev->DeviceDriverProperty.DriverAttributes = r.attributes;
        HbaParamsInfo p = record();
        p.DisableSCM = r.disable_scm;
        std::vector<std::string> lines = attributes(dev, p, false);
        EXPECT_TRUE(has(lines, r.plwt)) << std::hex << r.device << " " << r.attributes;
        EXPECT_TRUE(has(lines, r.lane)) << std::hex << r.device << " " << r.attributes;
    }
}

} // namespace
