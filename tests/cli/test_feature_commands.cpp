// The port feature and congestion management commands from the argument
// vector to the option state.
#include "command_cases.h"
#include "stats/monitors.h"
#include "stats/port_stats.h"

namespace {

class FeatureCommands : public CommandTest {};

std::string stat(const char *name)
{
    char v[260] = {};
    GetStatisticsUserConfig(name, v);
    return v;
}

TEST_F(FeatureCommands, FromArgvToState)
{
    const char *kUnsupported = "Unsupported command line option!";
    const char *kMissing = "Option requires additional input(s)!";
    expect_cases({
        {{"-fec", "1", "--info"}, 0, 124, [] { return bCfgHostFEC == 1; }, nullptr},
        {{"-fec", "1", "/clear"}, 0, 148, nullptr, nullptr},
        {{"-fec", "1", "--info", "x"}, 134, -1, nullptr, kMissing},
        {{"-fec", "1", "--stats", "a", "b", "c"}, 0, 143, nullptr, nullptr},
        {{"-fec", "1", "info"}, 137, -1, nullptr, kUnsupported},
        {{"-fec", "x1", "--info"}, 0, -1, nullptr, "Invalid HBA number!"},
        {{"-bbcr", "1", "--info"}, 0, 127, [] { return bBBCR == 1; }, nullptr},
        {{"-bbcr", "1", "--info", "x"}, 137, -1, nullptr, kUnsupported},
        {{"-bbcr", "1", "--enable"}, 137, -1, nullptr, kUnsupported},
        {{"-bbcr", "1", "--enable", "7"}, 0, 128, [] { return GetBBCRSCNSetting() == 7; }, nullptr},
        {{"-bbcr", "1", "/disable", "16"}, 0xFFFFFFFFu, 129, nullptr, "Unsupported command line option '16'!"},
        {{"-bbcr", "1", "--stats", "AP", "5", "SR", "1"}, 0, 130, [] { return stat("AP") == "5"; },
         "Invalid/unsupported input!"},
        {{"-bbcr", "1"}, 134, -1, nullptr, kMissing},
        {{"-ss", "1", "--enable"}, 0, 132, [] { return bSmartSAN == 1; }, nullptr},
        {{"-ss", "1", "--enable", "now"}, 137, -1, nullptr, kUnsupported},
        {{"-ss", "1", "/info"}, 0, 131, nullptr, nullptr},
        {{"-dport", "1", "--show"}, 0, 142, [] { return bDPort == 1; }, nullptr},
        {{"-dport", "1", "/disable", "extra"}, 0, 141, nullptr, nullptr},
        {{"-dport", "all", "--info"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
        {{"-dport", "1", "--off"}, 137, -1, nullptr, kUnsupported},
        {{"-scm", "1", "--stats"}, 0, 167, [] { return bSCM == 1 && stat("AP") == "1"; }, nullptr},
        {{"-plwt", "1", "--tgtstats", "SR", "20"}, 0, 168, [] { return stat("SR") == "20"; },
         nullptr},
        {{"-scm", "1", "--config"}, 0, 164, nullptr, nullptr},
        {{"/plwt", "1", "--hba"}, 0, 169, nullptr, nullptr},
        {{"-scm", "1", "--stats", "AP"}, 0, 167, nullptr, nullptr},
        {{"-scm", "1", "--mon", "x", "1"}, 137, 183, nullptr, "Invalid/unsupported option!"},
        {{"-scm", "1", "--mon", "-I", "60"}, 0, 183, [] { return GetUserMonitoringParamValue("-I") == 60; }, nullptr},
        {{"-scm", "1", "--profile", "RD", "2"}, 137, 171, nullptr, kUnsupported},
        {{"-scm", "1", "--profile", "AC", "3"}, 0, 171, [] { return GetScmrProfileParamValue("AC") == 3; }, nullptr},
        {{"-scm", "1", "--hba", "x"}, 137, -1, nullptr, kUnsupported},
        {{"-scm", "1", "--none"}, 137, -1, nullptr, kUnsupported},
        {{"-scm", "1"}, 137, -1, nullptr, kUnsupported},
        {{"-scm", "x1", "--hba"}, 0, 169, nullptr, "Invalid HBA number!"},
        {{"-scm"}, 137, -1, [] { return CoreGetTargestLUNDiscoveryOption() == 1; }, kUnsupported},
    });
}

} // namespace
