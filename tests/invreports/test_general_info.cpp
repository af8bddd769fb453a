// The general information report: whole reports per chip-kind group,
// its value texts and lists, the refreshes it shows (made in a copy of the
// record), and its selectors.
#include "reports_fixture.h"

namespace {

// Prints the report either for listed ports, which a driver double answers for, or for bare
// records, which show the values a test plants in them. Whole reports are compared with golden
// files; single texts are picked out by their label with line_of(), which gives an empty string
// when no such line was printed. Temperature, lockdown and fabric names come from hooks, so a test
// sets their return codes and data directly. The later tests reach the same report through its
// selectors by instance number, by port name or for all ports.
class GeneralInfo : public ReportTest {
protected:
    // The report of a record no driver knows: the record's own values.
    void report_bare(CoreDevice *d)
    {
        // Without this line_of() could find a line left by an earlier report of the same test.
        printed().clear();
        EXPECT_EQ(PrintHBAGenInfos(d), 0u);
    }
};

TEST_F(GeneralInfo, WholeReportPerChipKindGroup)
{
    std::vector<CoreDevice *> d = list_ports({P32_1, P16, P64, P8});
    // Matched to the ports by index, so both lists must keep the same order.
    const char *names[] = {"general-kind25", "general-kind24", "general-kind27", "general-kind12"};
    for (size_t i = 0; i < d.size(); i++) {
        printed().clear();
        EXPECT_EQ(PrintHBAGenInfos(d[i]), 0u);
        expect_golden(names[i]);
    }
}

// The report shows the port as the driver answers it now; the record keeps
// what its last refresh read (other threads read it meanwhile).
TEST_F(GeneralInfo, ShowsFreshPropertiesAndLeavesTheRecord)
{
    CoreDevice *d = list_ports({P32_1})[0];
    // The planted values differ from what the driver will answer, so each line below shows which
    // source the report used.
    d->DevicePortProperty.PortSpeed = 0;
    memset(d->DevicePortProperty.PrincipalFabricWWPN, 0x77, 8);
    memset(d->DevicePortProperty.AdjacentFabricWWN, 0x77, 8);
    snprintf(d->DeviceNodeProperty.FirmwareVersion, sizeof(d->DeviceNodeProperty.FirmwareVersion), "%s", "stale");
    CoreDevice before;
    // The snapshot is made with memcpy because memcmp later compares every byte, padding included,
    // and plain assignment need not copy padding.
    memcpy(&before, d, sizeof(before));
    report_hooks().principal_fabric = [](const CoreDevice *, uint8_t *w, uint32_t) -> uint32_t {
        const uint8_t name[8] = {0x10, 0, 0, 0x0a, 0xf5, 0xc1, 0xfa, 0x01};
        memcpy(w, name, 8);
        return 0;
    };
    // Success with a name of eight zero bytes is how an absent fabric looks here; the report must
    // print "Not connected" and not the zeros.
    report_hooks().adjacent_fabric = [](const CoreDevice *, uint8_t *w, uint32_t) -> uint32_t {
        memset(w, 0, 8);
        return 0;
    };
    EXPECT_EQ(PrintHBAGenInfos(d), 0u);
    EXPECT_EQ(line_of("Principal Fabric WWN"), field("Principal Fabric WWN", "10:00:00:0a:f5:c1:fa:01"));
    EXPECT_EQ(line_of("Adjacent Fabric WWN"), field("Adjacent Fabric WWN", "Not connected"));
    EXPECT_EQ(line_of("Actual Data Rate"), field("Actual Data Rate", "32 Gbps"));
    EXPECT_EQ(line_of("Running Firmware Version"), field("Running Firmware Version", "9.10.01"));
    EXPECT_EQ(memcmp(&before, d, sizeof(before)), 0);
}

TEST_F(GeneralInfo, ActualDataRateTexts)
{
    // The code's hexadecimal digits are the speed: 0x16, decimal 22, reads "16 Gbps" and 0x256
    // reads "256 Gbps". The small codes are names instead, so 3 is "Auto", while 5 and 0 are
    // "Unknown".
    struct {
        uint32_t code;
        const char *text;
    } cases[] = {{0x16, "16 Gbps"}, {0x10, "10 Gbps"}, {3, "Auto"},         {5, "Unknown"},
                 {0, "Unknown"},    {0x64, "64 Gbps"}, {0x256, "256 Gbps"}, {0x20, "20 Gbps"}};
    CoreDevice *d = bare_dev(ZDEV_32G_F1);
    for (const auto &c : cases) {
        d->DevicePortProperty.PortSpeed = c.code;
        report_bare(d);
        EXPECT_EQ(line_of("Actual Data Rate"), field("Actual Data Rate", c.text)) << c.code;
    }
}

TEST_F(GeneralInfo, SupportedSpeedLists)
{
    // The list depends on more than the mask. With the same 0x3C the older driver loses the 10
    // Gbps entry, and a full 0xFF still yields only speeds that the chip has. The 4 Gbps card
    // prints its list even with mask 0, and for ZDEV_32G_F2X the subsystem id removes the 16. An
    // empty text means that the label is printed with no value.
    struct {
        uint16_t device_id;
        const char *driver;
        uint8_t mask;
        uint16_t subsystem;
        const char *text;
    } cases[] = {
        {ZDEV_CNA_G4_A, "4.1.30.0", 0x3C, 0, "10 4 8 16 Gbps"},
        {ZDEV_CNA_G4_A, "2.1.10.0", 0x3C, 0, "4 8 16 Gbps"},
        {ZDEV_CNA_G3_C, "4.1.30.0", 0xFF, 0, "8 16 32 64 Gbps"},
        {ZDEV_CNA_G3_C, "2.1.10.0", 0xFF, 0, "Unknown"},
        {ZDEV_32G_F1, "4.1.30.0", 0x70, 0, "8 16 32 Gbps"},
        {ZDEV_32G_F2X, "2.1.10.0", 0, ZSUBSYS_MEZZ_32G_ONLY, "32 Gbps"},
        {ZDEV_32G_F2X, "2.1.10.0", 0, 0x20F2, "16 32 Gbps"},
        {ZDEV_64G_T1, "4.1.30.0", 0xE0, 0, "16 32 64 Gbps"},
        {ZDEV_16G_A, "4.1.30.0", 0xFF, 0, "4 8 16 Gbps"},
        {ZDEV_1G_A, "4.1.30.0", 0xFF, 0, "1 Gbps"},
        {ZDEV_4G_PCIX, "4.1.30.0", 0, 0, "1 2 4 Gbps"},
        {ZDEV_CNA_G3_FC, "4.1.30.0", 0xFF, 0, ""},
    };
    for (const auto &c : cases) {
        // A new record for each row keeps the mask and subsystem of one case from reaching the
        // next.
        CoreDevice *d = bare_dev(c.device_id, c.driver);
        d->DevicePortProperty.SupportedSpeed = c.mask;
        // 0 leaves the subsystem fields as bare_dev made them; otherwise vendor and subsystem id
        // are set as a pair.
        if (c.subsystem != 0) {
            d->DeviceChipProperty.SubVendorId = ZASTREL_PCI_VENDOR_ID;
            d->DeviceChipProperty.SubSystemId = c.subsystem;
        }
        report_bare(d);
        EXPECT_EQ(line_of("Supported Speed(s)"), field("Supported Speed(s)", c.text)) << std::hex << c.device_id;
    }
}

TEST_F(GeneralInfo, OptionRomVersionLines)
{
    struct {
        const char *rom;
        const char *line;
    } cases[] = {{"3.65.01", "FCode Version"}, {"2.10", "BIOS Version"}, {"0.00", "BIOS Version"}};
    // Runs parallel to cases: the version is shown as stored, except that "0.00" becomes "N/A".
    const char *values[] = {"3.65.01", "2.10", "N/A"};
    CoreDevice *d = bare_dev(ZDEV_32G_F1);
    for (size_t i = 0; i < 3; i++) {
        snprintf(d->DeviceNodeProperty.OptionRomVersion, sizeof(d->DeviceNodeProperty.OptionRomVersion), "%s",
                 cases[i].rom);
        report_bare(d);
        EXPECT_EQ(line_of(cases[i].line), field(cases[i].line, values[i])) << cases[i].rom;
        // The flash line keeps its label even where the line above it changes from BIOS to FCode.
        EXPECT_EQ(line_of("Flash BIOS Version"), field("Flash BIOS Version", values[i]));
    }
}

TEST_F(GeneralInfo, RunningMpiAndFlashImageLinesByKind)
{
    CoreDevice *d = bare_dev(ZDEV_32G_F1);
    // Three parts of 255 stand for firmware that is not running, so no version number may be
    // printed.
    const uint8_t stopped[4] = {255, 255, 255, 0};
    memcpy(d->DeviceNodeProperty.RunningMpiVersion, stopped, 4);
    d->DeviceNodeProperty.OptionRomFlags = 0x20;
    const uint8_t mpi[4] = {3, 1, 2, 0};
    // Parts after the first are padded to two digits: 3, 1, 2 becomes "3.01.02".
    memcpy(&d->DeviceNodeProperty.FlashMpiVersion, mpi, 4);
    report_bare(d);
    EXPECT_EQ(line_of("Running MPI Firmware Version"), field("Running MPI Firmware Version", "Not Running"));
    EXPECT_EQ(line_of("Flash MPI Firmware Version"), field("Flash MPI Firmware Version", "3.01.02"));
    EXPECT_EQ(line_of("Flash PEP Firmware Version"), field("Flash PEP Firmware Version", "N/A"));
    CoreDevice *k24 = bare_dev(ZDEV_16G_A);
    report_bare(k24);
    // For this kind the lines are missing altogether, which is different from a line reading
    // "N/A".
    EXPECT_EQ(line_of("Running MPI"), "");
    EXPECT_EQ(line_of("Running PEP"), "");
    EXPECT_EQ(line_of("Flash MPI"), "");
    CoreDevice *k3 = bare_dev(ZDEV_2G_B);
    report_bare(k3);
    EXPECT_EQ(line_of("Flash BIOS Version"), "");
    EXPECT_EQ(line_of("Flash Firmware Version"), "");
}

TEST_F(GeneralInfo, TemperaturePerChipKind)
{
    struct {
        uint16_t device_id;
        const char *line; // null: no line
    } kinds[] = {
        {ZDEV_4G_PCIE, nullptr},                                     // kind 11
        {ZDEV_1G_A, nullptr},                                        // kind 0
        {ZDEV_CNA_GEN1, "N/A"},                                      // kind 13
        {ZDEV_8G_A, "N/A"},                                          // kind 12, not a Glapo card
        {ZDEV_CNA_G3_C, "N/A"},                                      // kind 22
        {ZDEV_32G_F1, "Unsupported Hardware"},                      // kind 25, read
    };
    // If read, 121 gives "Unsupported Hardware". The rows that expect "N/A" therefore also prove
    // that the hook's answer is not used for those kinds.
    report_hooks().temperature = [](CoreDevice *, void *) -> uint32_t { return 121; };
    for (const auto &k : kinds) {
        CoreDevice *d = bare_dev(k.device_id);
        report_bare(d);
        if (k.line == nullptr)
            EXPECT_EQ(line_of("HBA Temperature"), "") << std::hex << k.device_id;
        else
            EXPECT_EQ(line_of("HBA Temperature"), field("HBA Temperature (C)", k.line)) << std::hex << k.device_id;
    }
    // The successful text keeps a blank after the number, so "-5 " is exact. The negative value
    // checks the sign: the same two bytes read as unsigned would show 65531.
    struct {
        uint32_t rc;
        const char *text;
    } results[] = {{0, "-5 "},
                   {115, "Unknown (Memory Error)"},
                   {603, "Firmware mailbox failed"},
                   {604, "Firmware mailbox unsupported"},
                   {600, "Unknown"}};
    CoreDevice *d = bare_dev(ZDEV_64G_T1);
    for (const auto &r : results) {
        uint32_t rc = r.rc;
        // The buffer is filled for failing codes too, so the text must follow the return code and
        // not the data.
        report_hooks().temperature = [rc](CoreDevice *, void *buf) -> uint32_t {
            int16_t t = -5;
            memcpy(buf, &t, sizeof(t));
            return rc;
        };
        report_bare(d);
        EXPECT_EQ(line_of("HBA Temperature"), field("HBA Temperature (C)", r.text)) << r.rc;
    }
}

TEST_F(GeneralInfo, LockdownTexts)
{
    // One state and code serve all three lines, yet the texts can part: 224 names the inactive MPI
    // firmware only on the update line and leaves the others at "N/A". A code without its own
    // text, such as 121, gives "N/A" everywhere.
    struct {
        uint32_t rc;
        uint8_t state;
        const char *config, *update, *mpi;
    } cases[] = {
        {0, 1, "Enabled", "Enabled", "Enabled"},
        {0, 0, "Disabled", "Disabled", "Disabled"},
        {221, 0, "Unknown", "Unknown", "Unknown"},
        {222, 0, "Unsupported firmware", "Unsupported firmware", "Unsupported firmware"},
        {223, 0, "Unsupported driver", "Unsupported driver", "Unsupported driver"},
        {224, 0, "N/A", "MPI Firmware not active", "N/A"},
        {121, 0, "N/A", "N/A", "N/A"},
    };
    CoreDevice *d = bare_dev(ZDEV_64G_T1);
    for (const auto &c : cases) {
        // The question argument is ignored, so differences between the three lines come from the
        // report. The captured row belongs to an array that lives until the test ends.
        report_hooks().lockdown = [&c](CoreDevice *, uint32_t, uint8_t *state) -> uint32_t {
            *state = c.state;
            return c.rc;
        };
        report_bare(d);
        EXPECT_EQ(line_of("Config Lockdown"), field("Config Lockdown", c.config)) << c.rc;
        EXPECT_EQ(line_of("Firmware Update Lockdown"), field("Firmware Update Lockdown", c.update)) << c.rc;
        EXPECT_EQ(line_of("MPI Lockdown"), field("MPI Lockdown", c.mpi)) << c.rc;
    }
}

TEST_F(GeneralInfo, SelectorsAndNullRecord)
{
    std::vector<CoreDevice *> d = list_ports({P16, FCOE});
    // A null record is skipped silently with 0, while a selector that finds no port answers 8 and
    // prints a message.
    EXPECT_EQ(PrintHBAGenInfos(nullptr), 0u);
    EXPECT_TRUE(printed().empty());
    EXPECT_EQ(DisplayHBAGeneralInfoByDevNum(9), 8u);
    EXPECT_EQ(printed().back(), "Unable to locate the specified HBA (Instance 9)!");
    uint8_t unknown[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x99, 0x99};
    EXPECT_EQ(DisplayHBAGeneralInfoByDevWWPN(unknown), 8u);
    EXPECT_EQ(printed().back(), "Adapter not found (WWPN=21:00:00:0a:f5:c1:99:99)!");
    printed().clear();
    // The port constant doubles as the instance number that the selector expects.
    EXPECT_EQ(DisplayHBAGeneralInfoByDevNum(P16), 0u);
    EXPECT_EQ(printed().front(), std::string(80, '-'));
    EXPECT_EQ(printed().back(), std::string(80, '-'));
    // The line count of a single framed report is the measure for the calls below.
    size_t one = printed().size();
    printed().clear();
    EXPECT_EQ(DisplayHBAGeneralInfoByDevWWPN(d[0]->DevicePortProperty.WWPN), 0u);
    EXPECT_EQ(printed().size(), one);

    printed().clear();
    bMenu = 1;
    EXPECT_EQ(DisplayAllHBAGeneralInfo(), 0u); // the FCoE function is left out
    // The same count as for one port shows that the FCoE function adds neither lines nor a
    // separator.
    EXPECT_EQ(printed().size(), one);
    // The menu prompt goes to the diagnostics and so does not disturb the count above.
    EXPECT_EQ(diagnostics(), std::vector<std::string>{"\n\t\tPress <Enter> to continue: "});
}

TEST_F(GeneralInfo, AllPortsOfFCoEFunctionsOnly)
{
    list_ports({FCOE});
    // With every port left out the answer is 8, but the opening rule has already been printed.
    EXPECT_EQ(DisplayAllHBAGeneralInfo(), 8u);
    EXPECT_EQ(printed(), std::vector<std::string>{std::string(80, '-')});
}

TEST_F(GeneralInfo, XmlModePrintsNoReportLines)
{
    list_ports({P16});
    bXmlOutPut = 1;
    EXPECT_EQ(DisplayHBAGeneralInfoByDevNum(P16), 0u);
    std::string xml = xml_document();
    EXPECT_NE(xml.find("\t\t<GeneralInfo Port=\"3\"\n"), std::string::npos) << xml;
    // A label of the text report, so finding it would mean that text lines leaked into the
    // document.
    EXPECT_EQ(xml.find("Host Name"), std::string::npos);
    // Cleared so that the element found next comes from the all-ports call.
    printed().clear();
    EXPECT_EQ(DisplayAllHBAGeneralInfo(), 0u);
    xml = xml_document();
    EXPECT_NE(xml.find("\t\t<GeneralInfo Port=\"3\"\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Status> 0 </Status>"), std::string::npos);
}

} // namespace
