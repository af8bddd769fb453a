// The virtual port and QoS commands from the argument vector to the
// option state and the user virtual-port option.
#include "command_cases.h"
#include "inventory/inventory.h"

namespace {

class VportCommands : public CommandTest {};

const char *kVp = "2000002400000001";

TEST_F(VportCommands, VirtualPorts)
{
    const char *kUnsupported = "Unsupported command line option!";
    expect_cases({
        {{"-vp", "1", "list", "all"}, 0, 100, [] { return bVirtualPortOption == 1 && g_UserVPortOption != nullptr; },
         nullptr},
        {{"-vp", "1", "list", "20xx"}, 282, 100, nullptr, "Invalid virtual port WWPN!"},
        {{"-vp", "1", "delete", kVp}, 0, 102,
         [] { return g_UserVPortOption != nullptr && g_UserVPortOption->PortName[7] == 1; }, nullptr},
        {{"-vp", "1", "create", "auto"}, 0, 101, nullptr, nullptr},
        {{"-vp", "1", "create", "3"}, 287, 101, nullptr, "Current hexadecimal value is reserved for the physical HBA (3)!"},
        {{"-vp", "1", "create", "zz"}, 282, 101, nullptr,
         "Unable to generate WWPN for virtual port. Invalid hex digit (zz)!"},
        {{"-vp", "1", "rename", kVp}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-vp", "1", "create"}, 135, -1, nullptr, "Option requires additional input(s)!"},
        {{"-vp", "1", "create", "auto", "max"}, 0, 101, [] { return g_UserVPortOption->Count == 126; }, nullptr},
        {{"-vp", "1", "create", "auto", "5"}, 0, 101, [] { return g_UserVPortOption->Count == 5; }, nullptr},
        {{"-vp", "1", "create", "auto", "64"}, 0xFFFFFFFFu, 101, nullptr, "Invalid Virtual Fabric number!"},
        {{"-vp", "1", "create", "12", "5"}, 0, 101, nullptr, nullptr},
        {{"-vp", "1", "bind", kVp, "5"}, 0, 103, [] { return g_UserVPortOption->vSAN == 5; }, nullptr},
        {{"-vp", "1", "unbind", kVp, "128"}, 0xFFFFFFFFu, 104, nullptr, "Invalid Virtual Fabric number!"},
        {{"-vp", "1", "bind", "20zz", "5"}, 282, 103, nullptr,
         "Unable to generate WWPN for virtual port. Invalid hex digit (20zz)!"},
        {{"-vp", "1", "move", kVp, "5"}, 137, -1, nullptr, kUnsupported},
        {{"-vp", "1", "a", "b", "c", "d"}, 135, -1, nullptr, kUnsupported},
        {{"-vp", "all", "list", "all"}, 137, -1, nullptr, kUnsupported},
        {{"-vp", "q", "list", "all"}, 137, -1, nullptr, kUnsupported},
        {{"-vp", "1"}, 137, -1, nullptr, kUnsupported},
    });
}

TEST_F(VportCommands, QoSFollowsItsPreference)
{
    EXPECT_EQ(136u, run({"-qos", "1", "info", "--vp", "all"}));
    EXPECT_EQ(std::vector<std::string>{"Option is currently disabled!"}, lines());
    EXPECT_EQ(1u, bQoS);
    prefs("node.hba.virtual.qos.enable=1\n");
    const char *kUnsupported = "Unsupported command line option!";
    expect_cases({
        {{"-qos", "1", "info", "--vp", "all", "--spd"}, 0, -1,
         [] { return bListQoSVirtualPort == 1 && g_QoSViewType == 2; }, nullptr},
        {{"-qos", "1", "info", "--vp", kVp, "/per"}, 0, -1, [] { return g_QoSViewType == 1; }, nullptr},
        {{"-qos", "1", "info", "--vp", "all", "--kb"}, 137, -1, nullptr, "Unsupported command line option '--kb'!"},
        {{"-qos", "1", "info", "--vp", "20zz"}, 282, -1, nullptr, "Invalid virtual port WWPN!"},
        {{"-qos", "1", "info", "--vf", "all"}, 0, -1, [] { return bListQoSVirtualFabric == 1 && bAllVF == 1; },
         nullptr},
        {{"-qos", "1", "info", "--vf", "12"}, 0, -1, [] { return g_vSANNumber == 12; }, nullptr},
        {{"-qos", "1", "info", "--vf", "128"}, 0xFFFFFFFFu, -1, nullptr, "Invalid Virtual Fabric number!"},
        {{"-qos", "1", "info", "--vf", "1", "x"}, 137, -1, nullptr, kUnsupported},
        {{"-qos", "1", "info", "--vx", "1"}, 137, -1, nullptr, "Unsupported command line option '--vx'!"},
        {{"-qos", "1", "info"}, 137, -1, nullptr, kUnsupported},
        {{"-qos", "1", "--vp", kVp, "--pri", "high", "--vp", "2000002400000002", "--pri", "low"}, 0, -1,
         [] {
             return bUpdateQoSVirtualPort == 1 && GetUserQoSvPortList() != nullptr &&
                    GetUserQoSvPortList()->pNext != nullptr;
         },
         nullptr},
        {{"-qos", "1", "--vp", kVp, "--pri", "top"}, 137, -1, [] { return GetUserQoSvPortList() == nullptr; },
         "Unsupported command line option 'top'!"},
        {{"-qos", "1", "--vp", kVp}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-qos", "1", "--vf", "12", "--pri", "3"}, 0, -1,
         [] { return bUpdateQoSVirtualFabric == 1 && g_ParsingVSANList != nullptr; }, nullptr},
        {{"-qos", "1", "--vf", "12", "--pri"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-qos", "1", "--vx"}, 137, -1, nullptr, "Unsupported command line option '--vx'!"},
        {{"-qos", "all", "info", "--vf", "1"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
    });
}

} // namespace
