// The report header, the adapter information block, PCI, SerDes and
// flash version outputs, the FC trace file, the "#" host lines and the
// port accessors.
#include <sys/stat.h>
#include <unistd.h>

#include "reports_fixture.h"

namespace {

class AdapterInfo : public ReportTest {};

TEST_F(AdapterInfo, HeaderOfAPhysicalAVirtualAndAnFCoEPort)
{
    std::vector<CoreDevice *> d = list_ports({P32_1, VPORT, FCOE});
    for (CoreDevice *p : d)
        PrintHBAHeader(p);
    PrintHBAHeader(nullptr);
    expect_golden("header");
}

TEST_F(AdapterInfo, ChipSteppings)
{
    struct {
        uint32_t revision, kind;
        const char *text;
    } cases[] = {
        {2, 27, "0x2(A1)"}, {2, 15, "0x2(A1)"}, {2, 24, "0x2(B0)"}, {2, 21, "0x2(B0)"}, {2, 10, "0x2"},
        {1, 25, "0x1(A0)"}, {1, 12, "0x1"},     {3, 0, "0x3(B1)"},  {0x42, 9, "0x42(B2)"},
        {0x58, 3, "0x58(C0)"}, {0x5C, 27, "0x5c(D0)"}, {0x60, 27, "0x60"}, {0x10054, 24, "0x54(B0)"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(GetFCChipVersionMappingStr(c.revision, c.kind), c.text) << c.revision << " " << c.kind;
}

TEST_F(AdapterInfo, InformationBlock)
{
    list_ports({P32_1, VPORT, P32_2, P16});
    CoreDevice *d = GetMyDeviceList()->DeviceHead;
    report_hooks().lockdown = [](CoreDevice *, uint32_t which, uint8_t *state) -> uint32_t {
        EXPECT_EQ(which, 1u);
        *state = 1;
        return 0;
    };
    EXPECT_EQ(PrintHBAInformation(d), 0u);
    // Two PCI location lines (the virtual port has none), the alias label
    // alone, no flash memo block and no multi-boot image text yet.
    expect_golden("information");
}

TEST_F(AdapterInfo, FlashImageTextAndLockdownTexts)
{
    CoreDevice *d = list_ports({P32_1})[0];
    SetAdapterAlias(d, "array-a", 0);
    report_hooks().mbi_text = [](CoreDevice *, char *text, uint32_t size) -> uint32_t {
        snprintf(text, size, "%s", "12345");
        return 0;
    };
    struct {
        uint32_t rc;
        uint8_t state;
        const char *text;
    } lockdowns[] = {{0, 1, "Enabled"}, {0, 0, "Disabled"}, {222, 0, "Unsupported Firmware"},
                     {223, 0, "Unsupported driver"}, {221, 0, "Unknown"}, {224, 0, "N/A"}, {121, 0, "N/A"}};
    for (const auto &l : lockdowns) {
        printed().clear();
        report_hooks().lockdown = [&l](CoreDevice *, uint32_t, uint8_t *state) -> uint32_t {
            *state = l.state;
            return l.rc;
        };
        PrintHBAInformation(d);
        EXPECT_EQ(line_of("Firmware Update Lockdown"), field("Firmware Update Lockdown", l.text)) << l.rc;
    }
    EXPECT_EQ(line_of("Flash Image Version"), field("Flash Image Version", "12.34.5"));
    EXPECT_EQ(line_of("Family Firmware Version"), field("Family Firmware Version", "N/A"));
    EXPECT_EQ(line_of("HBA Alias"), field("HBA Alias", "array-a"));

    report_hooks().memo = [](CoreDevice *, uint8_t *m) -> uint32_t {
        m[16] = 2, m[17] = 3, m[18] = 4; // family firmware
        return 0;
    };
    printed().clear();
    PrintHBAInformation(d);
    EXPECT_EQ(line_of("Flash Image Version"), field("Flash Image Version", "N/A"));
    EXPECT_EQ(line_of("Family Firmware Version"), field("Family Firmware Version", "2.03.04"));
}

TEST_F(AdapterInfo, GeneralInformationSelector)
{
    list_ports({P32_1, P16});
    EXPECT_EQ(DisplayHBAGeneralInformation(9), 8u);
    EXPECT_EQ(printed(), std::vector<std::string>{"Unable to locate the specified HBA (Instance 9)!"});
    printed().clear();
    EXPECT_EQ(DisplayHBAGeneralInformation(P16), 0u);
    EXPECT_EQ(printed()[1], field("Host Name", ""));
    EXPECT_EQ(printed().back(), std::string(80, '-'));
    bXmlOutPut = 1;
    printed().clear();
    EXPECT_EQ(DisplayHBAGeneralInformation(P16), 0u);
    std::string xml = xml_document();
    EXPECT_NE(xml.find("<HBAGeneralInfo>\n\t\t<HBA Model=\"ZT1601-RPT\"\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("\t\tSerialNumber=\"RPT16A\"\n"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Host Name"), std::string::npos) << xml;
}

TEST_F(AdapterInfo, PciIdentity)
{
    CoreDevice *d = list_ports({P32_1})[0];
    testing::internal::CaptureStdout();
    EXPECT_EQ(DisplayAdapterPCIFunction(d), 0u);
    EXPECT_EQ(DisplayAdapterPCIFunctionNumber(d), 0u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Device ID                      : 0x7040\n"
                   "Chip Type                      : 0x0002\n"
                   "PCI Bus Number                 : 48\n"
                   "PCI Device Number              : 2\n"
                   "PCI Function Number            : 0\n"
                   "0\n");
    EXPECT_EQ(printed().size(), 4u); // the header
    EXPECT_EQ(DisplayAdapterPCIFunction(nullptr), 8u);
    EXPECT_EQ(DisplayAdapterPCIFunctionNumber(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(printed().back(), "No compatible HBA(s) found in current system !");
}

TEST_F(AdapterInfo, AllPortsPciIdentity)
{
    EXPECT_EQ(DisplayAllAdaptersPCIFunction(), 8u);
    list_ports({P32_1, VPORT});
    testing::internal::CaptureStdout();
    EXPECT_EQ(DisplayAllAdaptersPCIFunction(), 0u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 10) << out;
}

TEST_F(AdapterInfo, SerdesParameters)
{
    std::vector<CoreDevice *> d = list_ports({P16, P32_1});
    EXPECT_EQ(DisplayAdapterSerdesParams(d[0]), 0u);
    EXPECT_EQ(printed(), std::vector<std::string>{"tx-amp=5 rx-eq=3"});
    printed().clear();
    EXPECT_EQ(DisplayAdapterSerdesParams(d[1]), 700u);
    EXPECT_EQ(printed(),
              std::vector<std::string>{"Unable to read serdes parameter of adapter instance 0 (ZT3202-RPT)"});
    EXPECT_EQ(DisplayAdapterSerdesParams(nullptr), 8u);
    bXmlOutPut = 1;
    printed().clear();
    EXPECT_EQ(DisplayAdapterSerdesParams(d[0]), 0u); // the XML writer's answer
    EXPECT_NE(std::find(printed().begin(), printed().end(), "\t\t<Read Params=\"tx-amp=5 rx-eq=3\"/>"),
              printed().end());
}

TEST_F(AdapterInfo, FlashVersionsOncePerAdapter)
{
    list_ports({P32_1, VPORT, P32_2, P16});
    EXPECT_EQ(DisplayAllAdaptersFlashComponentsVersion(), 0u);
    expect_golden("flash-versions");
    EXPECT_EQ(DisplayAdapterFlashComponentsVersion(nullptr, 0, 1), 8u);
    EXPECT_EQ(printed().back(), "Adapter not found!");
}

TEST_F(AdapterInfo, NoDeviceListForFlashVersions)
{
    EXPECT_EQ(DisplayAllAdaptersFlashComponentsVersion(), 8u);
    EXPECT_EQ(printed(), std::vector<std::string>{"No compatible HBA(s) found in current system !"});
}

TEST_F(AdapterInfo, TraceSavedAsANewPrivateFile)
{
    std::vector<CoreDevice *> d = list_ports({P32_1, P16});
    std::string file = dir_ + "/fce.bin";
    EXPECT_EQ(GetAdapterFCTrace(d[0], file.c_str()), 0u);
    EXPECT_EQ(printed().back(), "FCE trace of HBA instance 0 (ZT3202-RPT) has been saved successfully as " + file);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string bytes = read_file(file);
    // The whole trace buffer: the access library leaves the size as given.
    EXPECT_EQ(bytes.size(), 0x40000u);
    EXPECT_EQ(bytes.substr(0, 5), "FCE1Z");

    // An existing name and a link are refused.
    EXPECT_EQ(GetAdapterFCTrace(d[0], file.c_str()), 1u);
    EXPECT_EQ(printed().back(), "Unable to open file '" + file + "' for writing!");
    EXPECT_EQ(read_file(file), bytes);
    std::string target = dir_ + "/victim";
    std::string link = dir_ + "/link.bin";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(GetAdapterFCTrace(d[0], link.c_str()), 1u);
    EXPECT_NE(access(target.c_str(), F_OK), 0);
    // A relative name is taken against the working directory.
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        uint32_t rc = GetAdapterFCTrace(d[0], "fce-relative.bin");
        ASSERT_EQ(chdir(cwd), 0);
        EXPECT_EQ(rc, 0u);
        EXPECT_EQ(read_file(dir_ + "/fce-relative.bin").size(), 0x40000u);
    }

    EXPECT_EQ(GetAdapterFCTrace(d[0], nullptr), 8u);
    EXPECT_EQ(GetAdapterFCTrace(d[1], (dir_ + "/other.bin").c_str()), 202u);
    EXPECT_EQ(printed().back(), "Unable to get FCE trace of HBA instance 3 (ZT1601-RPT) ");
    EXPECT_NE(access((dir_ + "/other.bin").c_str(), F_OK), 0);
    EXPECT_EQ(GetAdapterFCTrace(nullptr, file.c_str()), 8u);
    EXPECT_EQ(printed().back(), "Adapter not found!");
}

TEST_F(AdapterInfo, HostLinesToAStreamOrStandardOutput)
{
    CoreDevice *d = list_ports({P32_1})[0];
    std::string path = dir_ + "/stats.csv";
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(DisplayAdapterHostInfo(d, f), 0u);
    fclose(f);
    const std::string lines = "#Host Name: \n"
                              "#HBA Model: ZT3202-RPT\n"
                              "#HBA Serial Number: RPT32A\n"
                              "#HBA Port: 1\n"
                              "#HBA WWPN: 21:00:00:0a:f5:c1:47:01\n";
    EXPECT_EQ(read_file(path), lines);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DisplayAdapterHostInfo(d, nullptr), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), lines);
    EXPECT_EQ(DisplayAdapterHostInfo(nullptr, nullptr), 0xFFFFFFFFu);
}

TEST_F(AdapterInfo, PortAccessors)
{
    std::vector<CoreDevice *> d = list_ports({P32_1, P16});
    EXPECT_EQ(GetAdapterPortState(d[0]), 1u);
    EXPECT_EQ(GetAdapterConnectionMode(d[0]), 1u);
    EXPECT_EQ(GetAdapterConnectionMode(d[1]), 2u);
    EXPECT_EQ(GetAdapterPortState(nullptr), 0x2000006Du);
    CoreDevice *bare = bare_dev(ZDEV_32G_F1);
    EXPECT_NE(GetAdapterPortState(bare), 0u);

    char text[16] = {0};
    EXPECT_EQ(GetAdapterFlashFirmwareVersion(d[0], text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "9.10.01");
    EXPECT_EQ(GetAdapterFlashFirmwareVersion(d[1], text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "N/A");
    EXPECT_EQ(GetAdapterFlashFirmwareVersion(d[0], text, 4), 0u);
    EXPECT_STREQ(text, "9.1");
    EXPECT_EQ(GetAdapterFlashFirmwareVersion(d[0], nullptr, 16), 135u);
    EXPECT_EQ(GetAdapterFlashFirmwareVersion(bare, text, sizeof(text)), 135u);
    EXPECT_EQ(GetAdapterFlashFirmwareVersion(nullptr, text, sizeof(text)), 8u);
    EXPECT_EQ(ResyncAllAdaptersFlashVersion(), 0u);
}

} // namespace
