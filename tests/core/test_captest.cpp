// Capability tests over tables of version texts.
#include "test_util.h"

namespace {

// Checks capability predicates that take driver, firmware or kernel version texts, mostly through
// one table whose rows pair a function pointer with a text and the answer it must give. The same
// loop also hands null to the function of each row. Separate tests cover the predicates that read
// the version out of a device record, helpers that return a level, a count or a rewritten text,
// and the fabric scanning switch, which is loaded from a properties file and mirrored in a global.
struct Case {
    uint32_t (*test)(const char *);
    // The name only labels a failure; the function pointer decides which rule a row exercises.
    const char *name, *version;
    uint32_t want;
};

TEST(CapTest, VersionWalks)
{
    // Rows sit on both sides of a threshold, such as 2.1.56 accepted and 2.1.55 refused. A
    // shortened text must not be read as padded with zeros: "2.1" passes the ESX test although
    // 2.1.55 fails, and "8.07.00" passes the Linux test, while "8.07", "6.6" and "2.6" are refused
    // by theirs.
    const Case cases[] = {
        {isEsxDriverWithSupportedSpeed, "esx", "2.1.56", 1},
        {isEsxDriverWithSupportedSpeed, "esx", "3.0", 1},
        {isEsxDriverWithSupportedSpeed, "esx", "2.1.55", 0},
        {isEsxDriverWithSupportedSpeed, "esx", "2.0.99", 0},
        {isEsxDriverWithSupportedSpeed, "esx", "2.1", 1},
        {isEsxDriverWithSupportedSpeed, "esx", "1.9.99", 0},
        {isLinuxDriverWithSupportedSpeed, "linux", "8.07.00.48-k", 1},
        {isLinuxDriverWithSupportedSpeed, "linux", "8.07.00.47", 0},
        {isLinuxDriverWithSupportedSpeed, "linux", "8.07", 0},
        {isLinuxDriverWithSupportedSpeed, "linux", "8.07.00", 1},
        {isLinuxDriverWithSupportedSpeed, "linux", "9.0", 1},
        {isLinuxDriverWithDPortSupport, "dport drv", "8.07.00.55", 1},
        {isLinuxDriverWithDPortSupport, "dport drv", "8.07.00.54", 0},
        {isFirmwareWithFECSupport, "fec", "8.00.00", 1},
        {isFirmwareWithFECSupport, "fec", "7.99", 0},
        {isFirmwareWithBBCRSupport, "bbcr", "8.04.00", 1},
        {isFirmwareWithBBCRSupport, "bbcr", "8.03.01", 1},
        {isFirmwareWithBBCRSupport, "bbcr", "8.03.00", 0},
        {isFirmwareWithBBCRSupport, "bbcr", "9.00.00", 1},
        {isFirmwareWithDPortSupport, "dport", "8.05.00", 1},
        {isFirmwareWithDPortSupport, "dport", "8.04.99", 0},
        {isFirmwareWithEdcUpdateSupport, "edc", "4.4.9", 1},
        {isFirmwareWithEdcUpdateSupport, "edc", "4.5.0", 1},
        {isFirmwareWithEdcUpdateSupport, "edc", "4.4.8", 0},
        {isFirmwareWithTemperatureReadSupport, "temp", "6.6.0", 1},
        {isFirmwareWithTemperatureReadSupport, "temp", "6.6", 0},
        {isFirmwareWithTemperatureReadSupport, "temp", "6.7", 1},
        {isFirmwareWithTemperatureReadSupport, "temp", "5.9.9", 0},
        {isFCoELinkStatsSupport, "fcoe", "5.2", 1},
        {isFCoELinkStatsSupport, "fcoe", "5.1.9", 0},
        {isSLESDrvWithStatsSupport, "sles", "8.03.01.11", 1},
        {isSLESDrvWithStatsSupport, "sles", "8.03.01.10", 0},
        {isRHELDrvWithStatsSupport, "rhel", "8.03.01.11", 0},
        {isRHELDrvWithStatsSupport, "rhel", "8.03.01.12", 1},
        {isMaxBiDiSupportedKernel, "bidi", "2.6.32", 1},
        {isMaxBiDiSupportedKernel, "bidi", "2.6.31", 0},
        {isMaxBiDiSupportedKernel, "bidi", "3.0", 1},
        {isMaxBiDiSupportedKernel, "bidi", "2.6", 0},
        {isImprovedInboxPhase2DriverVersion, "inbox", "8.03.07.05.06.5", 1},
        {isImprovedInboxPhase2DriverVersion, "inbox", "8.02", 0},
        {isImprovedInboxPhase2DriverVersion, "inbox", "8.04", 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.want, c.test(c.version)) << c.name << " " << c.version;
        // Null must give 0 for every predicate, so a record without a version never gains a
        // capability.
        EXPECT_EQ(0u, c.test(nullptr)) << c.name;
    }
}

TEST(CapTest, DeviceTests)
{
    CoreDevice d;
    // Zeroing the whole record first leaves no stray bytes in the fields that the test does not
    // fill.
    memset(&d, 0, sizeof(d));
    snprintf(d.DeviceDriverProperty.DriverVersion, 32, "%s", "5.3.81.2");
    EXPECT_EQ(1u, isDriverWithSupportedSpeed(&d)); // Linux says no, ESXi yes
    EXPECT_EQ(0u, isDriverWithSupportedSpeed(nullptr));
    snprintf(d.DeviceDriverProperty.DriverVersion, 32, "%s", "xovc-2.1");
    EXPECT_EQ(1u, isXOVCDriver(&d));
    EXPECT_EQ(0u, isXOVADriver(&d));
    EXPECT_EQ(1u, isCurrDriverType(&d, "xovc"));
    // A driver text filling its field ends there: the next field's bytes
    // are not part of it.
    memset(d.DeviceDriverProperty.DriverVersion, 'v', sizeof(d.DeviceDriverProperty.DriverVersion));
    // This plants the searched text right behind an unterminated version field. A search that ran
    // past the field's end would find it and answer 1.
    memcpy(&d.DeviceDriverProperty.DriverBusNumber, "xovc", 4);
    EXPECT_EQ(0u, isXOVCDriver(&d));
    EXPECT_EQ(0u, isCurrDriverType(&d, "xovc"));
}

TEST(CapTest, OtherTexts)
{
    // The buffers are writable arrays because getVersion may change its argument: "0.0" returns 0
    // and is replaced by "N/A".
    char v[16] = "1.2.3";
    EXPECT_EQ(6u, getVersion(v));
    char z[16] = "0.0";
    EXPECT_EQ(0u, getVersion(z));
    EXPECT_STREQ("N/A", z);
    EXPECT_EQ(3u, core_esx_release_level("6.7.0"));
    EXPECT_EQ(2u, core_esx_release_level("5.5.0"));
    EXPECT_EQ(1u, core_esx_release_level("5.1.0"));
    EXPECT_EQ(0u, core_esx_release_level("4.1"));
    EXPECT_EQ(1u, isWindowsLegacyDriver("9.1.4.15"));
    EXPECT_EQ(0u, isWindowsLegacyDriver("9.2.4.15"));
    // The last part is compared whole, so 1 is not taken for the 15 that the first line accepts.
    EXPECT_EQ(0u, isWindowsLegacyDriver("9.1.4.1"));
    EXPECT_EQ(1u, isWindowsServerFECImplDriverVersion("9.1.11.27", 32));
    EXPECT_EQ(0u, isWindowsServerFECImplDriverVersion("9.1.11.25", 32));
    EXPECT_EQ(1u, isLinuxIOCTLModuleOnlyDriverVersion("8.0-ioctl"));
    EXPECT_EQ(1u, isWindowsFCoEDriverWithResetDisableSupport("9.1.9.46", 0));
    EXPECT_EQ(1u, isWindowsFCoEDriverWithResetDisableSupport("9.1.9.40", 1));
    EXPECT_EQ(0u, isWindowsFCoEDriverWithResetDisableSupport("9.1.9.40", 0));
    EXPECT_EQ(4u, countTokenDriverVersion("8.03.07.05"));
}

TEST(CapTest, FabricScanningSwitch)
{
    ScratchDir dir;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the library reads it.
    std::ofstream(dir.file("vgcli.properties")) << "node.agent.fabric.scanning.enable=1\n";
    WEXOSetInstallationDir((dir.path() + "/").c_str(), 0);
    WEXOSetReferenceFile();
    EXPECT_EQ(1u, WEXOGetFabricScanningOption());
    EXPECT_EQ(1u, g_coreFabricScanningEnable);
    // The setter reports failure, yet the global has already moved to 0. A caller therefore cannot
    // read CORE_FAIL as "nothing changed".
    EXPECT_EQ(CORE_FAIL, WEXOSetFabricScanningOption(0));
    EXPECT_EQ(0u, g_coreFabricScanningEnable);
    EXPECT_EQ(0u, WEXOForceFabricScanningOption(1));
    EXPECT_EQ(1u, WEXOGetVirtualDriverRunStatus());
}

} // namespace
