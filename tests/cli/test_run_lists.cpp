// Every list a parse builds is released by the next run, and the gated
// commands answer as their preferences say.
#include <fstream>

#include "command_cases.h"
#include "cli/edif_params.h"
#include "config/config.h"
#include "diag/diag.h"
#include "flashupdate/flashupdate.h"
#include "inventory/inventory.h"
#include "stats/qos.h"

namespace {

class RunLists : public CommandTest {};

TEST_F(RunLists, NextRunReleasesEveryList)
{
    prefs("node.hba.diagnostics.fcping.enable=1\nnode.hba.virtual.qos.enable=1\nnode.hba.utility.edc.enable=1\n");
    std::string img = dir_ + "/img.bin";
    std::ofstream(img) << std::string(0x10000, 'i');
    const std::vector<std::vector<std::string>> runs = {
        {"--bios", "-e", "1", "disable", "all"},
        {"-tb", "1", "2100002400000001", "on"},
        {"-kr", "1", "-ex", "2100002400000001"},
        {"-fcep", "1", "-wwn", "2100002400000001"},
        {"-b", "1", img},
        {"-qos", "1", "--vp", "2000002400000001", "--pri", "high"},
        {"-qos", "1", "--vf", "12", "--pri", "3"},
        {"-sfp", "1", "--devaddr", "0xA2"},
        {"-lunqos", "1", "--configure", "2100002400000001", "Lun[1-3]=2"},
        {"-vp", "1", "list", "all"},
    };
    for (int round = 0; round < 2; round++) {
        for (const auto &r : runs) {
            SCOPED_TRACE(r[0] + " " + r[1]);
            InitializeParameters();
            EXPECT_EQ(0u, parse_vector(r)) << g_ParseErrMsg;
        }
        ASSERT_EQ(0u, AddEConfigParametersList("--list", "auth", "all"));
        // Each of the lists above holds something until the next run.
        EXPECT_NE(nullptr, g_UserVPortOption);
        InitializeParameters();
        EXPECT_EQ(nullptr, g_NLXBootDeviceList);
        EXPECT_EQ(nullptr, g_BeaconTargetList);
        EXPECT_EQ(nullptr, g_NLXDisableDiagDeviceList);
        EXPECT_EQ(nullptr, GetDiagnosticsElsEchoPingList());
        EXPECT_EQ(nullptr, getUserOptionROMReq());
        EXPECT_EQ(nullptr, GetUserQoSvPortList());
        EXPECT_EQ(nullptr, g_ParsingVSANList);
        EXPECT_EQ(nullptr, GetUserEdcInputs());
        EXPECT_EQ(nullptr, GetQoSLunList());
        EXPECT_EQ(nullptr, g_UserVPortOption);
        EXPECT_EQ(nullptr, GetEConfigParameterList());
    }
}

TEST_F(RunLists, GatedCommandsAtBothPreferences)
{
    struct Gate {
        std::vector<std::string> args;
        const char *pref;
        uint32_t closed; // the run's status with the preference at 0
        std::function<bool()> flag;
    };
    const Gate gates[] = {
        {{"-fcp", "1"}, "node.hba.diagnostics.fcping.enable", 136, [] { return bFCPingTest == 1; }},
        {{"-ctp", "1"}, "node.hba.diagnostics.fcping.enable", 136, [] { return bCTPingTest == 1; }},
        {{"-ftr", "1"}, "node.hba.diagnostics.fcping.enable", 136, [] { return bCTFTRTest == 1; }},
        {{"-fcep", "1"}, "node.hba.diagnostics.fcping.enable", 136, [] { return bEchoPingTest == 1; }},
        {{"-qos", "1", "info", "--vf", "all"}, "node.hba.virtual.qos.enable", 136,
         [] { return bListQoSVirtualFabric == 1; }},
        {{"-tm", "1"}, "node.host.monitor.temperature.enable", 0, [] { return bAsicTempareature == 1; }},
        {{"-lcb", "1", "-BC", "on"}, "node.hba.diagnostics.lcb.enable", 0, [] { return bLCB == 1; }},
        {{"-u", "1", "/version"}, "node.hba.utility.fwtable.enable", 0, [] { return bOptRomFwPreloadParams == 1; }},
        {{"-sfp", "1", "--devaddr", "0xA0"}, "node.hba.utility.edc.enable", 0, [] { return bFirmwareOptionSFP == 1; }},
    };
    for (const Gate &g : gates) {
        SCOPED_TRACE(g.args[0]);
        prefs(std::string(g.pref) + "=0\n");
        EXPECT_EQ(g.closed, run(g.args));
        EXPECT_EQ(std::vector<std::string>{"Option is currently disabled!"}, lines());
        EXPECT_FALSE(g.flag());
        prefs(std::string(g.pref) + "=1\n");
        EXPECT_EQ(0u, parse_vector(g.args)) << g_ParseErrMsg;
        EXPECT_TRUE(g.flag());
        EXPECT_EQ(0u, bParseErr);
    }
}

TEST_F(RunLists, ParseErrorOfACommandGroupAsXml)
{
    EXPECT_EQ(134u, parse_vector({"-x", "-fwdump", "1"}));
    ASSERT_EQ(8u, lines().size());
    EXPECT_EQ("    <ErrorMsg> Option requires additional input(s)! </ErrorMsg>", lines()[5]);
    EXPECT_TRUE(parses(lines()));
    // Values in the text are escaped.
    EXPECT_EQ(135u, parse_vector({"-x", "-pc", "1", "<a&b>"}));
    EXPECT_EQ("    <ErrorMsg> Unsupported command line option '&lt;a&amp;b&gt;'! </ErrorMsg>", lines()[5]);
    EXPECT_TRUE(parses(lines()));
}

} // namespace
