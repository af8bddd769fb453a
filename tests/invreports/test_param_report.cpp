// The HBA parameter report per chip kind and adapter family, and its
// selectors.
#include "reports_fixture.h"

namespace {

class ParamReport : public ReportTest {
protected:
    // The base values for the tests here; a case changes what it needs on its own copy. Fields not
    // named, such as DisableSCM, stay 0.
    static HbaParamsInfo sample()
    {
        HbaParamsInfo p;
        memset(&p, 0, sizeof(p));
        // The text for a code depends on the chip: 2 reads as "2 Gbps" on the first
        // small-form-factor kind and as "Auto" on the 64G port.
        p.DataRate = 2;
        p.ConnectionOptions = 1;
        p.FrameSize = 2048;
        p.HardLoopId = 3;
        p.LoopResetDelay = 5;
        p.EnableFibreChannelTapeSupport = 1;
        p.OperationMode = 5;
        p.InterruptDelayTimer = 4;
        p.ExecutionThrottle = 64;
        p.LoginRetryCount = 8;
        p.PortDownRetryCount = 30;
        p.EnableLipFullLogin = 1;
        p.LinkDownTimeout = 30;
        p.EnableTargetReset = 1;
        p.MaxLunsPerTarget = 128;
        p.EnableFabricAssignWWN = 1;
        p.PreferFCP = 1;
        p.EnableVirtualLane = 1;
        return p;
    }
};

TEST_F(ParamReport, WholeReportOfAThirtyTwoGigabitPort)
{
    CoreDevice *d = list_ports({P32_1})[0];
    HbaParamsInfo p = sample();
    PrintHBAParamsInfo(d, &p, 1);
    expect_golden("params-kind25");
}

TEST_F(ParamReport, LinesPerKindAndFamily)
{
    // The strings in present are whole lines that must appear; those in absent are labels for
    // which no line may exist.
    struct Case {
        const char *what;
        uint16_t device_id;
        std::function<void(HbaParamsInfo &)> change;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Some lines do not follow the stored value. The second small-form-factor kind shows frame
    // size 2048 and connection option 2 though 1024 and 1 are stored, and the FCoE adapter turns
    // rate code 5 into 10 Gbps. Connection option 4 has no text, so its line stays with an empty
    // value. On kind 5 operation mode 7 is shown as mode 0, and on kind 27 DisableSCM = 1 turns
    // PLWT Support to Disabled while the virtual lane stays enabled.
    const Case cases[] = {
        {"small-form-factor, second kind", ZDEV_STRANDVEL_B1,
         [](HbaParamsInfo &p) {
             p.DataRate = 4;
             p.FrameSize = 1024;
         },
         {field("Data Rate", "Auto"), field("Frame Size", "2048"),
          field("Connection Options", "2 - Loop Preferred, Otherwise Point-to-Point")},
         {"Hard Loop ID", "Enable Hard Loop ID", "Operation Mode"}},
        {"small-form-factor, first kind", ZDEV_STRANDVEL_A1, [](HbaParamsInfo &) {}, {field("Data Rate", "2 Gbps")},
         {}},
        {"connection option 4", ZDEV_32G_F1, [](HbaParamsInfo &p) { p.ConnectionOptions = 4; },
         {field("Connection Options", "")}, {}},
        {"FCoE converged adapter at code 5", ZDEV_CNA_G3_FCOE, [](HbaParamsInfo &p) { p.DataRate = 5; },
         {field("Data Rate", "10 Gbps"), field("Connection Options", "1 - Point-to-Point Only")},
         {"Hard Loop ID", "LIP Full Login", "Execution Throttle"}},
        {"kind 21: no throttle, one login retry line", ZDEV_CNA_G3_FC, [](HbaParamsInfo &) {},
         {field("Login Retry Count", "8"), field("Operation Mode", "5 - Interrupt when Interrupt Delay Timer expires")},
         {"Execution Throttle"}},
        {"kind 26: throttle, no operation mode", ZDEV_CNA_G4_A, [](HbaParamsInfo &) {},
         {field("Execution Throttle", "64"), field("Login Retry Count", "8")}, {"Operation Mode"}},
        {"kind 5: the 2G lines", ZDEV_2G_PCIX_B, [](HbaParamsInfo &p) { p.OperationMode = 7; },
         {field("Extended Error Logging", "Disabled"), field("LIP Reset", "Disabled"),
          field("Operation Mode", "0 - Interrupt for every I/O completion"), field("Fabric Assigned WWN", "N/A"),
          field("Prefer FCP Support", "N/A"), field("PLWT Support", "N/A")},
         {}},
        {"kind 0: no data rate", ZDEV_1G_A, [](HbaParamsInfo &) {}, {}, {"Data Rate", "Operation Mode"}},
        {"kind 27: virtual lane and PLWT", ZDEV_64G_T1, [](HbaParamsInfo &p) { p.DisableSCM = 1; },
         {field("Virtual Lane", "Enabled"), field("PLWT Support", "Disabled"), field("Data Rate", "Auto"),
          field("Prefer FCP Support", "1- Login to FCP LUNs, ignore NVMe LUNs behind the same storage")},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        printed().clear();
        CoreDevice *d = bare_dev(c.device_id);
        // The same attribute value for each case, so that differences come from the device ID and
        // the changed parameters.
        d->DeviceDriverProperty.DriverAttributes = 1u << 30;
        // A fresh copy per case keeps one case's change from reaching the next.
        HbaParamsInfo p = sample();
        c.change(p);
        PrintHBAParamsInfo(d, &p, 1);
        for (const std::string &l : c.present)
            EXPECT_TRUE(has_line(l)) << l << "\n" << joined(printed());
        // line_of gives an empty string when no line has the label.
        for (const std::string &label : c.absent)
            EXPECT_EQ(line_of(label), "") << label;
        // An upper bound, because a kind may leave this line out; what must not happen is that one
        // device matches two branches and prints it twice.
        EXPECT_LE(count_lines(field("Login Retry Count", "8")), 1u);
    }
}

TEST_F(ParamReport, VirtualPortIsNamedThenReported)
{
    CoreDevice *d = list_ports({VPORT})[0];
    HbaParamsInfo p = sample();
    PrintHBAParamsInfo(d, &p, 0);
    // The notice does not end the report: the separator of 80 dashes follows it.
    EXPECT_EQ(printed()[0], "Ignored virtual HBA (21:00:00:0a:f5:c1:47:11)!");
    EXPECT_EQ(printed()[1], std::string(80, '-'));
    // There is nothing to compare here; the call with no device just has to return.
    PrintHBAParamsInfo(nullptr, &p, 1);
}

TEST_F(ParamReport, SelectorsRefuseUnknownAndUnreadablePorts)
{
    list_ports({P16});
    // Two refusals are told apart: 8 when no listed port matches, 81 when the port is there but
    // its parameters cannot be read.
    EXPECT_EQ(DisplayHBAParamsInfoByDevNum(9), 8u);
    EXPECT_EQ(printed().back(), "Unable to locate the specified HBA (Instance 9)!");
    EXPECT_EQ(DisplayHBAParamsInfoByDevNum(P16), 81u);
    EXPECT_EQ(printed().back(), "Unable to retrieve HBA parameters of HBA 3 (ZT1601-RPT)!");
    uint8_t unknown[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x99, 0x99};
    EXPECT_EQ(DisplayHBAParamsInfoByDevWWPN(unknown), 8u);
    EXPECT_EQ(printed().back(), "Adapter not found (WWPN=21:00:00:0a:f5:c1:99:99)!");
    // P16 is the sole port in the list, so the head is the same port as above. Selected by name,
    // the message shows the WWPN in place of the instance and model.
    EXPECT_EQ(DisplayHBAParamsInfoByDevWWPN(GetMyDeviceList()->DeviceHead->DevicePortProperty.WWPN), 81u);
    EXPECT_EQ(printed().back(), "Unable to retrieve HBA parameters of HBA WWPN 21:00:00:0a:f5:c1:47:21!");
}

TEST_F(ParamReport, AllPortsSkipVirtualAndFCoEPorts)
{
    // Both ports are of the skipped kinds, so nothing is left to report. That counts as success,
    // and XML mode still writes a document with status 0.
    list_ports({VPORT, FCOE});
    EXPECT_EQ(DisplayAllHBAParamsInfo(), 0u);
    EXPECT_TRUE(printed().empty());
    bXmlOutPut = 1;
    EXPECT_EQ(DisplayAllHBAParamsInfo(), 0u);
    std::string xml = xml_document();
    EXPECT_NE(xml.find("<Status> 0 </Status>"), std::string::npos) << xml;
}

TEST_F(ParamReport, AllPortsWithAnUnreadablePort)
{
    list_ports({P16});
    // In menu mode the report waits for Enter, and the prompt goes to the diagnostics and not to
    // the report lines. The exact comparison below relies on that.
    bMenu = 1;
    EXPECT_EQ(DisplayAllHBAParamsInfo(), 81u);
    EXPECT_EQ(printed(), (std::vector<std::string>{std::string(80, '-'),
                                                   "Operation is not supported with current HBA 3 (ZT1601-RPT)!"}));
    EXPECT_EQ(diagnostics(), std::vector<std::string>{"\n\t\tPress <Enter> to continue: "});
    // Menu mode is switched off again so that the XML pass runs without the pause.
    bMenu = 0;
    bXmlOutPut = 1;
    printed().clear();
    EXPECT_EQ(DisplayAllHBAParamsInfo(), 81u);
    std::string xml = xml_document();
    // The port's refusal and the closing warning are both in the document, and the call still
    // returns 81.
    EXPECT_NE(xml.find("Operation is not supported with current HBA 3 (ZT1601-RPT)!"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Warning: Command completed with errors"), std::string::npos) << xml;
}

} // namespace
