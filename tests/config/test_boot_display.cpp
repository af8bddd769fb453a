// The command-line boot reports: which drives each mode shows, the
// settings block, the refusals of each report and the all-adapters report.
#include "config_fixture.h"

namespace {

// Each test opens simulated ports, calls a report and checks both the returned status and the
// captured lines from printed(). The captured lines build up over calls, so a test clears them
// before any count that must cover one report alone.
class BootDisplay : public ConfigTest {
protected:
    // Two of the globals that tests here raise, the EFI host flag and the menu flag, are put back
    // to 0 before the base class tears down. Left set, the first would cut later drive tables to
    // one line and the second would bring the wait callback into later reports.
    void TearDown() override
    {
        g_bIsIA64Host = 0;
        bMenu = 0;
        ConfigTest::TearDown();
    }
    // Counts the captured lines that begin with the prefix. compare() clamps to the length of the
    // line, so a line shorter than the prefix simply does not match.
    static int count(const std::string &prefix)
    {
        int n = 0;
        for (const std::string &l : printed())
            if (l.compare(0, prefix.size(), prefix) == 0)
                n++;
        return n;
    }
    // Builds a zeroed record, so a switch that a test does not set reads as off. Without a primary
    // the boot port name stays all zero, which the reports treat as no configured drive. The LUN
    // is 300 = 0x12C, whose low byte 0x2C is the 44 expected in the tables.
    static HbaParamsInfo with_primary(bool primary)
    {
        HbaParamsInfo p;
        memset(&p, 0, sizeof p);
        if (primary) {
            const uint8_t n[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0xa0, 1};
            memcpy(p.BootPortName, n, 8);
        }
        p.BootLunNumber = 300;
        p.EnableSelectableBoot = 1;
        return p;
    }
    // The bits are OR-ed in, so other option ROM flags of the port survive. Tests set the flags to
    // 0 first when they want the refusal for a missing image.
    static void with_roms(CoreDevice *d) { d->DeviceNodeProperty.OptionRomFlags |= 0x8 | 0x2; }
};

TEST_F(BootDisplay, DrivesShownByModeAndChipKind)
{
    struct Row {
        int instance;
        uint8_t mode;
        bool primary;
        uint8_t nvme;
        int drives;
        const char *extra; // a line that ends the report instead of a table
    };
    // Mode 1 gives 4 drives on K25 and mode 2 gives 8, while K24 has only 4 in mode 2. Without a
    // primary name K25 still prints its table, but K24 in mode 2 refuses, and so does K25 once
    // NVMeEnable is set.
    const Row rows[] = {
        {K25, 1, true, 0, 4, nullptr},  {K25, 2, true, 0, 8, nullptr},  {K24, 2, true, 0, 4, nullptr},
        {K25, 1, false, 0, 4, nullptr}, {K25, 2, false, 0, 8, nullptr},
        {K24, 2, false, 0, 0, "Operation not supported or disabled with current HBA 2 (ZF1602-CFG)!"},
        {K25, 2, false, 1, 0, "Selected functionality is not available with this version."},
    };
    for (const Row &r : rows) {
        // The mode is a uint8_t, which a stream would print as a character, hence the cast.
        SCOPED_TRACE(testing::Message() << r.instance << " mode " << (int)r.mode << " primary " << r.primary);
        printed().clear();
        // Modes 2 and 4 add up when set one after the other, while 1 replaces whatever was there.
        // Going through 1 makes each row independent of the row before.
        SetBfsConfigMode(1);
        SetBfsConfigMode(r.mode);
        HbaParamsInfo p = with_primary(r.primary);
        p.NVMeEnable = r.nvme;
        CoreDevice *d = open_dev(r.instance);
        PrintBootDeviceInfo(d, &p, 1);
        EXPECT_EQ(count("Drive "), r.drives);
        EXPECT_TRUE(printed_line("Boot Settings:"));
        if (r.extra != nullptr) {
            EXPECT_TRUE(printed_line(r.extra));
        }
        // Refused rows print the settings heading and the extra line but no table, so there is no
        // drive line to look for.
        if (r.drives > 0) {
            // LUN 300 shows its low byte.
            EXPECT_TRUE(printed_line(r.primary ? "50:0a:f5:c1:00:00:a0:01       44" : "00:00:00:00:00:00:00:00       44"));
        }
    }
    // The EFI host mode shows the primary drive only.
    g_bIsIA64Host = 1;
    // The mode is still 2 from the last row. The same port and record gave 8 drives there, so the
    // single drive here is due to the host flag.
    printed().clear();
    HbaParamsInfo p = with_primary(true);
    PrintBootDeviceInfo(open_dev(K25), &p, 1);
    EXPECT_EQ(count("Drive "), 1);
}

TEST_F(BootDisplay, SettingsBlockByMode)
{
    CoreDevice *d = open_dev(K25);
    HbaParamsInfo p = with_primary(true);
    // The field is inverted: 1 is shown as "Adapter BIOS : Disabled".
    p.DisableBIOS = 1;
    p.EnableFabricAssignBootLun = 1;
    ASSERT_EQ(PrintAdapterBootParams(d, &p), 0u);
    EXPECT_TRUE(printed_line("Adapter BIOS            : Disabled"));
    EXPECT_TRUE(printed_line("Selectable Boot         : Enabled"));
    EXPECT_TRUE(printed_line("Fabric Assigned Boot LUN: Enabled"));
    EXPECT_FALSE(printed_line("World Login             : Disabled"));
    // Cleared so that the lines checked next can only come from the mode 2 report, which adds
    // World Login to the block.
    printed().clear();
    SetBfsConfigMode(2);
    ASSERT_EQ(PrintAdapterBootParams(d, &p), 0u);
    EXPECT_TRUE(printed_line("Selective Login         : Disabled"));
    EXPECT_TRUE(printed_line("World Login             : Disabled"));
    EXPECT_TRUE(printed_line("Adapter Driver          : Disabled"));
    // Mezzanine adapters show no fabric-assigned boot LUN.
    d->DeviceChipProperty.SubVendorId = ZSSVID_OEM_193D;
    d->DeviceChipProperty.SubSystemId = 0x3061;
    printed().clear();
    // The record still has EnableFabricAssignBootLun at 1, so the line is left out because of the
    // adapter ids and not because of the setting.
    ASSERT_EQ(DisplayNVRAMBootSettings(d, &p), 0u);
    EXPECT_EQ(count("Fabric Assigned Boot LUN"), 0);
    EXPECT_EQ(printed().back(), "-----------------------------------");
    EXPECT_EQ(PrintAdapterBootParams(nullptr, &p), 8u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
}

TEST_F(BootDisplay, DriveTablesRefuseWhatTheyCannotShow)
{
    CoreDevice *d = open_dev(K25);
    // With no option ROM flags the drive mapping is refused with 99 before any table is printed.
    d->DeviceNodeProperty.OptionRomFlags = 0;
    HbaParamsInfo p = with_primary(true);
    // Mode 1 without a BIOS image.
    EXPECT_EQ(PrintAdapterFCPBootDriveMapping(d, &p), 99u);
    EXPECT_TRUE(printed_line("Command aborted. Current HBA 4 (ZF3202-CFG) does not have ROM BIOS"));
    with_roms(d);
    EXPECT_EQ(PrintAdapterFCPBootDriveMapping(d, &p), 0u);
    SetBfsConfigMode(4);
    EXPECT_EQ(PrintAdapterFCPBootDriveMapping(d, &p), 8u); // no drive table in NVMe mode
    // Setting 2 straight after 4 would give the combined mode 6, so the mode goes back to 1 first.
    SetBfsConfigMode(1);
    SetBfsConfigMode(2);
    printed().clear();
    // XML output silences DisplayNVRAMBootDeviceEntries, which still returns 0.
    // PrintAdapterFCPBootDriveMapping ignores the flag and prints its 8 drives.
    bXmlOutPut = 1;
    EXPECT_EQ(DisplayNVRAMBootDeviceEntries(d, &p), 0u);
    EXPECT_TRUE(printed().empty());
    EXPECT_EQ(PrintAdapterFCPBootDriveMapping(d, &p), 0u);
    EXPECT_EQ(count("Drive "), 8);
}

// The refusals are met in the order null port (8), port not on the adapter list (7), no option ROM
// (99). Each step removes one obstacle, so the next status can show.
TEST_F(BootDisplay, PerPortReportStatuses)
{
    EXPECT_EQ(ViewSingleAdapterBootDevices(nullptr), 8u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    CoreDevice *d = open_dev(K25);
    EXPECT_EQ(ViewSingleAdapterBootDevices(d), 7u);
    EXPECT_TRUE(printed_line("Boot from SAN configuration is unsupported with current HBA (Instance 4)!"));
    list_dev(d);
    d->DeviceNodeProperty.OptionRomFlags = 0;
    EXPECT_EQ(ViewSingleAdapterBootDevices(d), 99u);
    EXPECT_EQ(DisplayAdapterBiosBootParams(d), 99u);
    with_roms(d);
    EXPECT_EQ(ViewSingleAdapterBootDevices(d), 0u);
    EXPECT_EQ(DisplayFCPBootDriveMapping(d), 0u);
    EXPECT_EQ(DisplayAdapterBiosBootParams(d), 0u);
    // From here each NVRAM read fails. DisplayFCPBootDriveMapping hands the driver status back
    // unchanged and names the port by its WWPN.
    sd_fake().nvram_read = [](uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    EXPECT_EQ(DisplayFCPBootDriveMapping(d), 0x2000006Fu);
    EXPECT_TRUE(printed_line("Unable to retrieve HBA parameters of HBA WWPN 21:00:00:0a:f5:c1:05:00!"));
}

TEST_F(BootDisplay, UefiReports)
{
    CoreDevice *d = open_dev(K25);
    d->DeviceNodeProperty.OptionRomFlags = 0;
    printed().clear();
    // The refusal is silent: only the status tells the caller that nothing was shown.
    EXPECT_EQ(DisplayAdapterFCPBootSettings(d), 8u); // mode 1 shows nothing
    EXPECT_TRUE(printed().empty());
    SetBfsConfigMode(2);
    EXPECT_EQ(DisplayAdapterUEFIBootSettings(d), 7u); // no UEFI image
    EXPECT_TRUE(printed_line("Boot from SAN configuration is unsupported with current HBA (Instance 4)!"));
    with_roms(d);
    printed().clear();
    EXPECT_EQ(DisplayAdapterUEFIBootSettings(d), 0u);
    EXPECT_EQ(count("Drive "), 8);
    printed().clear();
    EXPECT_EQ(DisplayAdapterFCPBootSettings(d), 0u);
    EXPECT_EQ(count("Drive "), 8);

    // NVMe mode: the NVMe drive table, refused below chip kind 25.
    SetBfsConfigMode(4);
    // The mode was 2, so setting 4 makes it 6. The port has ROM images but no boot configuration,
    // which is reported as 88.
    EXPECT_EQ(DisplayAdapterBfsParameters(d), 88u);
    EXPECT_TRUE(printed_line("No boot configuration found on HBA 4 (ZF3202-CFG)!"));
    CoreDevice *k24 = open_dev(K24);
    with_roms(k24);
    EXPECT_EQ(DisplayAdapterUEFIBootSettings(k24), 7u);
    EXPECT_TRUE(printed_line("Boot from SAN settings with NVMe devices is not supported with current HBA 2 (ZF1602-CFG)!"));
    SetBfsConfigMode(1);
    EXPECT_EQ(DisplayAdapterBfsParameters(d), 7u);
    sd_fake().nvram_read = [](uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    // Here a failed NVRAM read becomes the status 90 instead of the driver's own code, unlike in
    // DisplayFCPBootDriveMapping.
    EXPECT_EQ(DisplayAdapterUEFIBootSettings(d), 90u);
    for (auto fn : {DisplayAdapterUEFIBootSettings, DisplayAdapterBfsParameters, DisplayAdapterFCPBootSettings})
        EXPECT_EQ(fn(nullptr), 8u);
}

TEST_F(BootDisplay, AllAdaptersReport)
{
    EXPECT_EQ(ViewAllAdaptersAllBootDevices(), 0u); // empty device list
    CoreDevice *v1 = open_dev(K24), *v2 = open_dev(K25);
    // Interface type 3 marks a port as virtual. Such ports are named in the output and skipped,
    // and the report still returns 0.
    v1->DeviceNodeProperty.PortInterfaceType = 3;
    v2->DeviceNodeProperty.PortInterfaceType = 3;
    list_dev(v1, false);
    list_dev(v2, false);
    EXPECT_EQ(ViewAllAdaptersAllBootDevices(), 0u);
    EXPECT_TRUE(printed_line("Ignored virtual HBA (21:00:00:0a:f5:c1:04:00)!"));
    EXPECT_TRUE(printed_line("Ignored virtual HBA (21:00:00:0a:f5:c1:05:00)!"));
    EXPECT_EQ(count("Ignored virtual HBA"), 2);

    CoreDevice *unsupported = open_dev(K26), *port = open_dev(K27);
    list_dev(unsupported, false);
    list_dev(port);
    // Static because the sink lambda captures nothing and could not reach an ordinary local. It is
    // set to 0 separately since a static keeps its value if the test runs again in the same
    // process.
    static int waits;
    waits = 0;
    // The first sink goes on collecting lines for printed(); the second only counts how often the
    // report pauses.
    core_set_print_sinks([](const char *l) { printed().push_back(l); }, [](const char *) { waits++; });
    bMenu = 1;
    printed().clear();
    EXPECT_EQ(ViewAllAdaptersAllBootDevices(), 0u);
    EXPECT_TRUE(printed_line("Unsupported HBA 6 (ZC3226-CFG)!"));
    // The 4 drives all belong to the K27 port, as the K26 port gets one refusal line and no table.
    EXPECT_EQ(count("Drive "), 4);
    EXPECT_EQ(waits, 2); // after each port that is not passed over
    // A failed read is not swallowed by the walk over the adapters: its status becomes the result
    // of the whole report.
    sd_fake().nvram_read = [](uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    EXPECT_EQ(ViewAllAdaptersAllBootDevices(), 0x2000006Fu);
    EXPECT_TRUE(printed_line("Unable to retrieve HBA parameters of HBA 8 (ZF6402-CFG)!"));
}

} // namespace
