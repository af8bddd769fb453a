// The usage screens, the help file printer and the help texts.
#include <fstream>

#include "cli/usage.h"
#include "cli_fixture.h"

namespace {

class Usage : public CliTest {
protected:
    static std::vector<std::string> banner()
    {
        cli_lines().clear();
        DisplayVersion();
        std::vector<std::string> b = cli_lines();
        cli_lines().clear();
        return b;
    }

    static std::vector<std::string> screen(void (*show)(void))
    {
        cli_lines().clear();
        show();
        return cli_lines();
    }

    std::string help(const std::string &text)
    {
        std::string path = dir_ + "/help.dat";
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(Usage, EveryScreenBeginsWithTheBannerAndItsTitle)
{
    struct Row {
        void (*show)(void);
        const char *title;
    };
    const Row rows[] = {
        {DisplaySysInfoUsage, "Host Information"},
        {DisplayHBAParameterSettingsInfoUsage, "HBA Parameters"},
        {DisplayHBAGeneralInfoUsage, "HBA Information."},
        {DisplayTargetInfoUsage, "Target Information."},
        {DisplayLunListInfoUsage, "LUNs Information."},
        {DisplaySetHBAParametersUsage, "Adapter NVRAM Configuration"},
        {DisplayTargetPersistentBindingUsage, "Target Persistent Binding"},
        {DisplayFirmwareUpdateUsage, "Update Adapter Flash"},
        {DisplayNVRAMUpdateUsage, "Update/Save Adapter NVRAM"},
        {DisplayDriverUpdateUsage, "Driver Update"},
        {DisplaySelectiveLunUsage, "Selective LUN Management"},
        {DisplayBootDeviceSelectionUsage, "Boot-from-SAN Parameters and Drive Mapping"},
        {DisplayFlashAdapterLEDUsage, "HBA Beacon"},
        {DisplayAllInformationUsage, "Generate Report"},
        {DisplayFeaturesSettingsUsage, "Driver Settings."},
        {DisplayDriverOpUsage, "Driver Rescan."},
        {DisplayCmdFileUsage, "Command File"},
        {DisplayOutputToFileUsage, "Redirect Output"},
        {DisplayQuietModeUsage, "Silent Mode"},
        {DisplayProgramNVRAMUsage, "Program HBA Paramters (NVRAM)."},
        {DisplayTopologyUsage, "Host Topology."},
        {DisplaySetHBAAliasUsage, "Viewing/Setting HBA Alias"},
        {DisplaySetHBAPortAliasUsage, "Port Alias"},
        {DisplayTargetLinkSpeedUsage, "iiDMA (Intelligent Interleave Factor) Settings"},
        {DisplayGetExitCodeUsage, "Display Return Codes"},
        {DisplayVirtualPortUsage, "N_PortID Virtualization (NPIV)"},
        {DisplayFirmwareTableUsage, "Firmware Preload Table Update/Save"},
        {DisplayPersistentLunUDevUsage, "Provides persistent device names for storage devices\n"},
        {DisplayFirmwareSerdesTableCmdUsage, "FC Board config/FW Serdes Table Options"},
        {DisplayDriverExtendedLoggingUsage, "Driver Extended Error Logging Mode"},
        {DisplayPersonalityChangeUsage, "Adapter Personality Configuration\n"},
        {DisplayPDWKOEMModeUsage, "PDWK command line option\n"},
        {DisplayGetAdapterFlashRegionVersionUsage, "Adapter FMB Information\n"},
        {DisplayAdapterPEPBrdCfgUsage, "Adapter PEP Board Config\n"},
        {DisplaySmartSANCmdLineUsage, "Adapter Smart SAN Feature\n"},
        {DisplayNvmeUsage, "NVMe Target Inforamtion"},
        {DisplayDiagnosticsTestUsage, "Dianostics"},
        {DisplayHBAStatisticsUsage, "HBA Statistics"},
        {DisplayLinkStatusUsage, "Link Status"},
        {DisplayTargetBeaconUsage, "Target Beacon"},
        {DisplayDMIUsage, "SFP Digital Diagnostic Monitoring Interface"},
        {DisplayCorvoUsage, "FCoE Engine Supported Commands (ZC8402, ZC8404)\n"},
        {DisplayQoSUsage, "Quality of Service (QoS)"},
        {DisplaySFPFirmwareUpdateUsage, "EDC Firmware Options"},
        {DisplayCNAUsage, "Converged Network Adapter (CNA)\n"},
        {DisplayHBAReadThermalTempUsage, "Display Adapter ASIC Temperature"},
        {DisplayHBAThermalTemperatureMonitoringUsage, "Monitor Adapter ASIC Temperature"},
        {DisplayGetFirmwareDumpUsage, "Adapter Firmware Dump\n"},
        {DisplayGetFCTraceUsage, "Fibre Channel Exended Trace\n"},
        {DisplayDiagnosticsFCPingUsage, "FC Ping"},
        {DisplayDiagnosticsCTPingUsage, "CT Ping"},
        {DisplayDiagnosticsCTFabricTracerouteUsage, "FC Ping"},
        {DisplayAdapterHostFECSupportsUsage, "Adapter Forward Error Correction (FEC) Configuration\n"},
        {DisplayAdapterBBCreditsUsage, "Adapter Buffer-to-buffer Credits Recovery\n"},
        {DisplayAdapterDPortUsage, "Diagnostics Port Test\n"},
        {DisplayDiagnosticElsEchoPingUsage, "Diagnostic FC ping (ELS Echo) Test\n"},
        {DisplayAdapterRDPUsage, "Read Diagnostic Parameters (RDP) Test\n"},
        {DisplayLunQoSUsage, "Lun QoS"},
        {DisplaySwitchPortBeaconUsage, "FC Switch Port Beaconing\n"},
        {DisplayAdapterScmUsage, "Port Link Weight Throttling (PLWT)"},
        {DisplayEConfigUsage, "Manage strongSwan Plugin for Velmarn Configuration"},
        {DisplayGetAdapterMpiFwDumpUsage, "Adapter MPI Firmware Dump\n"},
    };
    std::vector<std::string> b = banner();
    ASSERT_EQ(b.size(), 4u);
    for (const Row &r : rows) {
        std::vector<std::string> s = screen(r.show);
        ASSERT_GT(s.size(), 4u) << r.title;
        EXPECT_EQ(std::vector<std::string>(s.begin(), s.begin() + 4), b) << r.title;
        EXPECT_EQ(s[4], r.title);
    }
}

TEST_F(Usage, DriverUpdateScreenExactly)
{
    std::vector<std::string> want = banner();
    want.push_back("Driver Update");
    want.push_back("   This option is not available for this OS.");
    EXPECT_EQ(screen(DisplayDriverUpdateUsage), want);
}

TEST_F(Usage, SyntaxLinesAsQuoted)
{
    std::vector<std::string> s = screen(DisplayLunListInfoUsage);
    EXPECT_NE(std::find(s.begin(), s.end(), "   dorvex -l <hba instance>|<hba wwpn> <target wwpn>|<target portid"),
              s.end());
    s = screen(DisplayHBAParameterSettingsInfoUsage);
    EXPECT_NE(std::find(s.begin(), s.end(), "dorvex -c [<all>|<hba instance>|<hba wwpn>]"), s.end());
    s = screen(DisplayFeaturesSettingsUsage);
    EXPECT_NE(std::find(s.begin(), s.end(), "   dorvex -fg <hba instance>|<hba wwpn> view|info\n"), s.end());
}

TEST_F(Usage, QoSSectionsFollowTheirKeys)
{
    struct Row {
        const char *prefs;
        bool vports, fabrics;
    };
    const Row rows[] = {
        {"", false, false},
        {"node.hba.virtual.vf.enable=1\n", false, true},
        {"node.hba.virtual.qos.enable=-3\n", true, false},
        {"node.hba.virtual.qos.enable=1\nnode.hba.virtual.vf.enable=2\n", true, true},
    };
    for (const Row &r : rows) {
        prefs(r.prefs);
        std::vector<std::string> s = screen(DisplayQoSUsage);
        ASSERT_GE(s.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(s.begin() + 4, s.begin() + 7),
                  (std::vector<std::string>{"Quality of Service (QoS)", "USAGE:",
                                            "    This feature is not available on current OS platform."}));
        bool vp = std::find(s.begin(), s.end(), "NPIV Quality of Service (QoS)") != s.end();
        bool vf = std::find(s.begin(), s.end(), "Virtual Fabric Quality of Service (QoS)") != s.end();
        EXPECT_EQ(vp, r.vports) << r.prefs;
        EXPECT_EQ(vf, r.fabrics) << r.prefs;
        if (!r.vports && !r.fabrics) {
            EXPECT_EQ(s.size(), 7u);
        }
    }
}

TEST_F(Usage, CorvoExtensionSectionsFollowTheirKeys)
{
    struct Row {
        const char *prefs;
        std::vector<std::string> headings;
    };
    const Row rows[] = {
        {"", {}},
        {"node.corvo.mon.cpu.enable=1\n", {"   FCoE CPU Statistics:\n"}},
        {"node.corvo.reset.fcoe.enable=1\n", {"   FCoE Reset:\n"}},
        {"node.corvo.reset.fcoe.enable=1\nnode.corvo.params.retrycount.enable=7\nnode.corvo.params.fcmap.enable=1\n",
         {"   FCoE Retry Count Parameter:\n", "FCoE FC Map:\n", "   FCoE Reset:\n"}},
    };
    static const std::vector<std::string> kAll = {
        "   FCoE Retry Count Parameter:\n", "   FCoE Firmware Update TimeOut Parameter:\n", "   FCoE TimeOut:\n",
        "FCoE FC Map:\n", "   FCoE ASIC Statistics:\n", "   FCoE CPU Statistics:\n", "   FCoE FC Statistics:\n",
        "   FCoE Memory Access:\n", "   FCoE Panic Log:\n", "   FCoE Reset:\n"};
    for (const Row &r : rows) {
        prefs(r.prefs);
        std::vector<std::string> s = screen(DisplayCorvoExtendedUsage);
        std::vector<std::string> headings;
        for (const std::string &l : s)
            if (std::find(kAll.begin(), kAll.end(), l) != kAll.end())
                headings.push_back(l);
        EXPECT_EQ(headings, r.headings) << r.prefs;
        if (r.headings.empty()) {
            EXPECT_EQ(s, banner());
        }
    }
}

TEST_F(Usage, CorvoExtensionWithoutPreferenceFile)
{
    std::filesystem::remove(inst_ + "/vgcli.properties");
    std::vector<std::string> b = banner();
    EXPECT_EQ(screen(DisplayCorvoExtendedUsage), b);
}

TEST_F(Usage, HelpFilePagesAfterEvery25Lines)
{
    std::string text;
    for (int i = 1; i <= 60; i++)
        text += "line " + std::to_string(i) + "\n";
    std::string path = help(text);
    cli_prompts().clear();
    cli_lines().clear();
    EXPECT_EQ(DisplayHelpFile(path.c_str(), 1), 0u);
    EXPECT_EQ(cli_lines().size(), 4u + 60u);
    EXPECT_EQ(cli_lines().back(), "line 60");
    EXPECT_EQ(cli_prompts(), (std::vector<std::string>{"\n\t\tPress <Enter> to continue: ",
                                                       "\n\t\tPress <Enter> to continue: "}));
    cli_prompts().clear();
    DisplayHelpFile(path.c_str(), 0);
    EXPECT_TRUE(cli_prompts().empty());
}

TEST_F(Usage, HelpFileLinesAsTheyStand)
{
    std::string long_line(300, 'x');
    std::string path = help(long_line + "\n%n%s %d\n");
    cli_lines().clear();
    DisplayHelpFile(path.c_str(), 0);
    std::vector<std::string> want = banner();
    want.push_back(std::string(255, 'x'));
    want.push_back(std::string(45, 'x'));
    want.push_back("%n%s %d");
    cli_lines().clear();
    DisplayHelpFile(path.c_str(), 0);
    EXPECT_EQ(cli_lines(), want);
}

TEST_F(Usage, HelpFileMissingOrNotNamed)
{
    std::vector<std::string> b = banner();
    DisplayHelpFile(nullptr, 1);
    EXPECT_EQ(cli_lines(), b);
    cli_lines().clear();
    std::string missing = dir_ + "/none.dat";
    EXPECT_EQ(DisplayHelpFile(missing.c_str(), 1), 0u);
    std::vector<std::string> want = b;
    want.push_back("Couldn't open file " + missing + " for reading.");
    EXPECT_EQ(cli_lines(), want);
}

TEST_F(Usage, UsagePrintsTheInstalledHelpFile)
{
    std::ofstream(inst_ + "/fc_contents.dat") << "General help\n";
    cli_lines().clear();
    DisplayUsage(0);
    ASSERT_FALSE(cli_lines().empty());
    EXPECT_EQ(cli_lines().back(), "General help");
}

// An installation directory so long that its help file's path does not fit
// the 260-byte path: the cut path names another file, which is never shown.
TEST_F(Usage, UsageOpensNoCutHelpPath)
{
    std::string dir = dir_ + "/";
    dir += std::string(250 - dir.size(), 'd');
    ASSERT_EQ(dir.size(), 250u);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/fc_conte") << "Another file\n";
    std::ofstream(dir + "/fc_contents.dat") << "General help\n";
    ASSERT_EQ(WEXOSetInstallationDir(dir.c_str(), 0), 0u);
    std::vector<std::string> want = banner();
    want.push_back("Couldn't open file " + dir + "/fc_contents.dat for reading.");
    DisplayUsage(0);
    EXPECT_EQ(cli_lines(), want);
}

TEST_F(Usage, HelpTextsFormOneText)
{
    EXPECT_STREQ(AppUsage, "Usage: wexo [options]\n\n");
    const char *const texts[] = {
        CmdOptionUsage,     SysInfoUsage,        HBANVRAMInfoUsage,      HBAInfoUsage,
        TargetInfoUsage,    LunInfoUsage,        AllInfoUsage,           NVRAMConfigUsage,
        PersistentBindingUsage, UtilUsage,       DrvUpdateUsage,         SelLunUsage,
        BootDevUsage,       HBABeaconUsage,      DiagUsage,              DrvFeatureUsage,
        StatUsage,          LinkStatUsage,       TargetBeaconUsage,      DMIUsage,
        TopologyUsage,      SetHBAAliasUsage,    SetHBAPortAliasUsage,   TargetLinkSpeedUsage,
        MiscCmdUsage,       LegendUsage,         TargetLinkSpeedUsage2,  NVRAMUsage2,
        DiagUsage2,         DrvFeatureUsage2,    TargetBeaconUsage2,     NVRAMTable,
        DiagnosticsTable,   DriverFeatureTable,  StatisticsTable,        GetExitCodesUsage,
        VirtualPortUsage,   FirmwarePreloadTableUsage, FirmwareSerdesTableUsage, PersistentDeviceNamingUsage,
        GetThermalTemperatureUsage, GetThermalTemperatureTable, GetPersonalityChangeUsage, GetFirmwareDumpUsage,
    };
    for (const char *t : texts) {
        ASSERT_NE(t, nullptr);
        EXPECT_GT(strlen(t), 0u);
        EXPECT_EQ(t[strlen(t) - 1], '\n') << t;
    }
    EXPECT_NE(strstr(SysInfoUsage, "-g"), nullptr);
    EXPECT_NE(strstr(GetFirmwareDumpUsage, "-fwdump <hba instance>|<hba wwpn> <file name>"), nullptr);
    EXPECT_NE(strstr(TargetBeaconUsage2, "1|Preset:"), nullptr);
}

} // namespace
