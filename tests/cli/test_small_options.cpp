// The QoS, vSAN, udev, EDC, feature, NOVRAM and buffer-credit option
// parsers and the getters of the command line's state.
#include <fstream>

#include "inventory/inventory.h"
#include "cli_fixture.h"

namespace {

class SmallOptions : public CliTest {
protected:
    // The dispatcher's argument list holding these operands.
    void operands(std::initializer_list<std::string> args)
    {
        CleanUpArgumentList();
        for (const std::string &a : args) {
            char *c = static_cast<char *>(CoreZMalloc(a.size() + 1));
            memcpy(c, a.data(), a.size());
            argumentList[argumentCount++] = c;
        }
    }
};

TEST_F(SmallOptions, VirtualPortQoSGroups)
{
    operands({"-qos", "--vp", "2000000000000001", "--pri", "HIGH", "--lock", "1", "--vp", "2000000000000002",
              "--bwper", "40"});
    EXPECT_EQ(0u, ParsevPortQoSParameters(1));
    UservPortQoSParameters *e = GetUserQoSvPortList();
    ASSERT_NE(nullptr, e);
    EXPECT_FLOAT_EQ(5.0f, e->Value);
    EXPECT_EQ(0, e->QoSType);
    EXPECT_EQ(1, e->Lock);
    EXPECT_EQ(0xFFFF, e->Enable);
    EXPECT_EQ(0x01, e->WWPN[7]);
    EXPECT_EQ(135u, ParsevPortQoSParameters(7));
    EXPECT_STREQ("Detected more than one QoS type in the command line!", g_ParseErrMsg);
    EXPECT_EQ(nullptr, e->pNext); // the failed group adds nothing

    struct Case {
        std::initializer_list<std::string> args;
        uint32_t rc;
        const char *text;
    };
    const Case cases[] = {
        {{"--vp", "2000000000000001", "--bwspd", "2.5", "Mbps"}, 0, nullptr},
        {{"--vp", "2000000000000001", "--bwper", "101"}, 137, "Invalid bandwidth percentage value '101'!"},
        {{"--vp", "2000000000000001", "--bwper", "ab"}, 137, "Invalid bandwidth percentage value 'ab'!"},
        {{"--vp", "2000000000000001", "--bwspd", "x"}, 137, "Invalid bandwidth speed value 'x'!"},
        {{"--vp", "2000000000000001", "--lock", "2"}, 137, "Unsupported command line option '2'!"},
        {{"--vp", "2000000000000001", "--pri", "top"}, 137, "Unsupported command line option 'top'!"},
        {{"--vp", "2000000000000001", "--speed", "1"}, 137, "Unsupported command line option '--speed'!"},
        {{"--vp", "20000000000000zz", "--lock", "1"}, 282, "Invalid virtual port WWPN!"},
        {{"--vp", "2000000000000001", "--lock"}, 134, "Option requires additional input(s)!"},
        {{"--vf", "2000000000000001", "--lock", "1"}, 134, "Invalid/unsupported input!"},
    };
    for (const Case &c : cases) {
        InitializeParameters();
        operands(c.args);
        EXPECT_EQ(c.rc, ParsevPortQoSParameters(0)) << (c.text ? c.text : "ok");
        EXPECT_STREQ(c.text != nullptr ? c.text : "", g_ParseErrMsg);
        EXPECT_EQ(c.rc == 0, GetUserQoSvPortList() != nullptr);
    }
    InitializeParameters();
    operands({"--vp", "2000000000000001", "--bwspd", "2.5", "Mbps", "--enable", "0"});
    ASSERT_EQ(0u, ParsevPortQoSParameters(0));
    e = GetUserQoSvPortList();
    EXPECT_FLOAT_EQ(2.5f, e->Value);
    EXPECT_EQ(1, e->SpeedUnit);
    EXPECT_EQ(2, e->QoSBwType);
    EXPECT_EQ(0, e->Enable);
}

TEST_F(SmallOptions, VirtualFabricPriorities)
{
    EXPECT_EQ(0u, ParseVSANQoSParameters("--vf", "127", "--pri", "7"));
    ASSERT_NE(nullptr, g_ParsingVSANList);
    EXPECT_EQ(127u, g_ParsingVSANList->vSANId);
    EXPECT_EQ(7u, g_ParsingVSANList->QoS);
    EXPECT_EQ(-1, g_ParsingVSANList->Slots[62]);
    const struct {
        const char *vf, *n, *pri, *v;
        uint32_t rc;
        const char *text;
    } cases[] = {
        {"--vf", "128", "--pri", "1", 0xFFFFFFFFu, "Invalid Virtual Fabric number!"},
        {"--vf", "1", "--pri", "8", 0xFFFFFFFFu, "Invalid QoS priority value!"},
        {"--vx", "1", "--pri", "1", 137, "Unsupported command line option '--vx'!"},
        {"--vf", "1", "--prio", "1", 137, "Unsupported command line option '--prio'!"},
        {"--vf", "", "--pri", "1", 134, "Invalid/unsupported input!"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.rc, ParseVSANQoSParameters(c.vf, c.n, c.pri, c.v)) << c.text;
        EXPECT_STREQ(c.text, g_ParseErrMsg);
    }
    EXPECT_EQ(nullptr, g_ParsingVSANList->pNext);
}

TEST_F(SmallOptions, UdevNames)
{
    std::string n80(80, 'a'), n81(81, 'a');
    EXPECT_EQ(0, ValidateUdevLUNNames("disk_01#%@", 80));
    EXPECT_EQ(0, ValidateUdevLUNNames(n80.c_str(), 80));
    EXPECT_EQ(-2, ValidateUdevLUNNames(n81.c_str(), 80));
    EXPECT_EQ(-1, ValidateUdevLUNNames("", 80));
    EXPECT_EQ(-4, ValidateUdevLUNNames("/dev/sda", 80));
    EXPECT_EQ(-6, ValidateUdevLUNNames("a-b", 80));

    const struct {
        const char *tid, *lun, *name;
        uint32_t op, rc;
        std::string text;
    } cases[] = {
        {"", "1", "a", 2, 134, "Invalid/unsupported input!"},
        {"x", "1", "a", 2, 111, "Invalid number!"},
        {"256", "1", "a", 2, 111, "Target ID value must be 0-254!"},
        {"1", "65535", "a", 2, 133, "Invalid LUN ID!"},
        {"1", "1", "", 2, 344, "The LUN name cannot be empty!\n"},
        {"1", "1", n81.c_str(), 3, 344, "The LUN name can not exceed 80 characters!\n"},
        {"1", "1", "/dev/sdb", 2, 344,
         "The LUN name must consist of the alphabetic characters [a-z] and [A-Z], the numeric characters [0-9] and "
         "special characters. Special characters must conform to existing platform udev rules. It must also be "
         "non-empty and no more than 80 characters long!"},
    };
    for (const auto &c : cases) {
        InitializeParameters();
        EXPECT_EQ(c.rc, ParseUDevParameters(c.tid, c.lun, c.name, c.op)) << c.text;
        EXPECT_EQ(c.text, g_ParseErrMsg);
        EXPECT_EQ(1u, bParseErr);
    }
    // A name that passes reaches the inventory's pending udev list.
    InitializeParameters();
    EXPECT_EQ(0u, ParseUDevParameters("255", "1", "disk_1", 2));
    ASSERT_NE(nullptr, g_udevtargetlunlist);
    EXPECT_EQ(255u, g_udevtargetlunlist->TargetId);
    EXPECT_STREQ("disk_1", g_udevtargetlunlist->Name);
    FreeUdevTargetLunItemList();
}

TEST_F(SmallOptions, EdcOptions)
{
    EXPECT_EQ(0u, parseUserEdcInputs("--devaddr", "0xA2"));
    ASSERT_NE(nullptr, GetUserEdcInputs());
    EXPECT_EQ(0xA2, GetUserEdcInputs()->DeviceAddress);
    EXPECT_EQ(0u, parseUserEdcInputs("--info", "status"));
    EXPECT_EQ(0xA2, GetUserEdcInputs()->DeviceAddress); // kept for the later options
    EXPECT_EQ(17, GetUserEdcInputs()->Operation);
    EXPECT_EQ(0u, parseUserEdcInputs("--devaddr", "A0"));
    EXPECT_EQ(0xA0, GetUserEdcInputs()->DeviceAddress);
    EXPECT_EQ(0xFFFFFFFFu, parseUserEdcInputs("--devaddr", "0xA4"));
    EXPECT_STREQ("Device Address must be 0xA0 or 0xA2!", g_ParseErrMsg);

    std::string good = dir_ + "/edc.hex", zero = dir_ + "/bav.hex";
    std::ofstream(good) << ":10010000214601360121470136007EFE09D2190140\n";
    std::ofstream(zero) << ":10000000214601360121470136007EFE09D2190140\n";
    EXPECT_EQ(0u, parseUserEdcInputs("--load", good.c_str()));
    EXPECT_EQ(14, GetUserEdcInputs()->Operation);
    EXPECT_EQ(44u, GetUserEdcInputs()->FileSize);
    EXPECT_EQ(good, GetUserEdcInputs()->FileName);
    EXPECT_EQ(438u, parseUserEdcInputs("--load", zero.c_str()));
    EXPECT_STREQ("Incorrect file, please use non-BAV edc firmware file!", g_ParseErrMsg);
    std::string missing = dir_ + "/none.hex";
    EXPECT_EQ(1u, parseUserEdcInputs("--load", missing.c_str()));
    EXPECT_EQ("Unable to open file '" + missing + "' for reading!", g_ParseErrMsg);
    EXPECT_EQ(0u, parseUserEdcInputs("--save", "/tmp/edc-save.hex"));
    EXPECT_EQ(15, GetUserEdcInputs()->Operation);
    EXPECT_EQ(0u, GetUserEdcInputs()->FileSize);

    // A name longer than the record's field is refused and leaves the record alone.
    std::string longname = "/" + std::string(256, 'n');
    EXPECT_EQ(137u, parseUserEdcInputs("--save", longname.c_str()));
    EXPECT_STREQ("Unsupported command line option!", g_ParseErrMsg);
    EXPECT_STREQ("/tmp/edc-save.hex", GetUserEdcInputs()->FileName);
    EXPECT_EQ(137u, parseUserEdcInputs("--info", "other"));
    EXPECT_EQ(134u, parseUserEdcInputs("--info", nullptr));
    FreeUserEdcInputs();
    EXPECT_EQ(nullptr, GetUserEdcInputs());
}

TEST_F(SmallOptions, FeatureNovramAndBufferCredit)
{
    std::string v = "1";
    // NewOnly is enabled with the value 2; a name that only starts a
    // feature's name is refused.
    EXPECT_EQ(0u, ParseFeatureParameter("NewOnly", &v[0]));
    EXPECT_EQ(0xFFFFFFFFu, ParseFeatureParameter("Persistent", &v[0]));
    EXPECT_STREQ("Invalid command option (Persistent=1)!", g_ParseErrMsg);
    EXPECT_EQ(0xFFFFFFFFu, ParseFeatureParameter("", &v[0]));

    EXPECT_EQ(0u, validateNOVRAMProgramParam("sn"));
    EXPECT_EQ(1u, validateNOVRAMProgramParam("MultiPort"));
    EXPECT_EQ(2u, validateNOVRAMProgramParam("DC"));
    EXPECT_EQ(80u, parseNOVRAMProgramOption("SN", "ABC1234a1234"));
    EXPECT_STREQ("Error: Missing digits Serial Number!", g_ParseErrMsg);
    EXPECT_EQ(85u, parseNOVRAMProgramOption("MP", "2"));
    EXPECT_STREQ("Invalid command option (MP=2)!", g_ParseErrMsg);
    EXPECT_EQ(85u, parseNOVRAMProgramOption(std::string(33, 'S').c_str(), "1"));
    EXPECT_EQ(136u, parseNOVRAMProgramOption("XX", "1"));
    EXPECT_STREQ("Unsupported command line option!", g_ParseErrMsg);
    EXPECT_EQ(0u, parseNOVRAMProgramOption("MP", "1"));

    for (const char *bad : {"0", "16", "x", ""})
        EXPECT_EQ(-1, CheckBBCRCmdInputs("--enable", bad)) << bad;
    EXPECT_EQ(0, CheckBBCRCmdInputs("--enable", "1"));
    EXPECT_EQ(0, CheckBBCRCmdInputs("/enable", "15"));
    EXPECT_EQ(15, GetBBCRSCNSetting());
    EXPECT_EQ(-1, CheckBBCRCmdInputs(nullptr, "3"));
}

TEST_F(SmallOptions, EachRunReleasesTheListsOfTheLastOne)
{
    operands({"--vp", "2000000000000001", "--pri", "low"});
    ASSERT_EQ(0u, ParsevPortQoSParameters(0));
    ASSERT_EQ(0u, ParseVSANQoSParameters("--vf", "1", "--pri", "1"));
    ASSERT_EQ(0u, parseUserEdcInputs("--info", "version"));
    ASSERT_EQ(0u, AddTargetToTargetCmdList("21000024ff123456", "8", 1, 0));
    g_BBCRUserParams = CoreZMalloc(16);
    g_LCBUserOptions = CoreZMalloc(16);
    InitializeParameters();
    EXPECT_EQ(nullptr, GetUserQoSvPortList());
    EXPECT_EQ(nullptr, g_ParsingVSANList);
    EXPECT_EQ(nullptr, GetUserEdcInputs());
    EXPECT_EQ(nullptr, g_BeaconTargetList);
    EXPECT_EQ(nullptr, g_BBCRUserParams);
    EXPECT_EQ(nullptr, g_LCBUserOptions);
    EXPECT_EQ(0u, argumentCount);
}

TEST_F(SmallOptions, GettersOfTheCommandLineState)
{
    SetDisplayMode(1);
    EXPECT_EQ(1u, GetDisplayMode());
    SetDisplayMode(2);
    EXPECT_EQ(0u, bSilent);
    EXPECT_EQ(3u, GetOEMType());
    EXPECT_EQ(0, GetOEMTypeFromCmdLine());
    EXPECT_EQ(0u, parse({"-ibm", "--force", "-g"}));
    EXPECT_EQ(3, GetOEMTypeFromCmdLine());
    EXPECT_EQ(1u, GetForceUpdateOption());
    // The next run starts without it.
    EXPECT_EQ(0u, run({"-v"}));
    EXPECT_EQ(0u, GetForceUpdateOption());
}

} // namespace
