// The boot slots and the boot device command "-e" in its three boot modes:
// sub-operations, stored boot options and the boot device list.
#include "command_cases.h"
#include "config/config.h"

namespace {

class BootCommand : public CommandTest {};

struct Slot {
    uint32_t slot;
    uint8_t wwpn_last;
    uint32_t lun;
    uint32_t option;
    uint8_t marker;
    bool operator==(const Slot &o) const
    {
        return slot == o.slot && wwpn_last == o.wwpn_last && lun == o.lun && option == o.option &&
               marker == o.marker;
    }
};

std::vector<Slot> slots()
{
    std::vector<Slot> out;
    for (const BootDeviceEntry *e = g_NLXBootDeviceList; e != nullptr; e = e->Next)
        out.push_back({e->Entry, e->TargetWWPN[7], e->LunID, e->Option, e->Marker});
    return out;
}

int32_t nv(const char *name) { return RetrieveValueFromUserNVRAMConfig(name); }

const char *kWwnn = "2000002400000001";
const char *kWwpn = "21:00:00:24:00:00:00:02";

TEST_F(BootCommand, ScsiSlotChecks)
{
    struct Case {
        std::vector<const char *> args; // wwnn, wwpn, target id, LUN, slot
        uint32_t rc;
        const char *text;
        int32_t slot;
    };
    const Case cases[] = {
        {{kWwnn, kWwpn, "1", "5", "ALT3"}, 0, nullptr, 3},
        {{kWwnn, kWwpn, "1", "5", "drive7"}, 0, nullptr, 7},
        {{kWwnn, kWwpn, "1", "5", ""}, 0, nullptr, 0},
        {{kWwnn, kWwpn, "1", "5", "alt8"}, 95, "Maximum number of boot devices can be configured is 4!", -1},
        {{kWwnn, kWwpn, "1", "65535", "prim"}, 133, "Invalid LUN ID!", -1},
        {{kWwnn, kWwpn, "x", "5", "prim"}, 111, "Invalid number!", -1},
        {{"20000024", kWwpn, "1", "5", "prim"}, 130, "Invalid World Wide Node Name!", -1},
        {{kWwnn, "zz", "1", "5", "prim"}, 130, "Invalid World Wide Port Name!", -1},
        {{kWwnn, "", "1", "5", "prim"}, 132, "Invalid World Wide Port Name!", -1},
    };
    for (const Case &c : cases) {
        InitializeParameters();
        EXPECT_EQ(c.rc, ParseBootDeviceParameters(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], 7))
            << c.args[4];
        EXPECT_STREQ(c.text != nullptr ? c.text : "", g_ParseErrMsg);
        EXPECT_EQ(c.rc != 0 ? 1u : 0u, bParseErr);
        if (c.slot >= 0)
            EXPECT_EQ((std::vector<Slot>{{(uint32_t)c.slot, 2, 5, 7, 0}}), slots());
        else
            EXPECT_TRUE(slots().empty());
    }
}

TEST_F(BootCommand, NvmeSlotChecks)
{
    std::string nqn256(256, 'q'), nqn257(257, 'q');
    struct Case {
        std::vector<std::string> args; // wwnn, wwpn, nsid, nqn, controller id, flags, slot
        uint32_t rc;
        const char *text;
        uint16_t ctrl;
    };
    const Case cases[] = {
        {{"0", "0", "1", "default", "0xFFFF", "1", "drive2"}, 0, nullptr, 0xFFFF},
        {{"0", "0", "1", "default", "ffff", "0", "drive2"}, 0, nullptr, 0xFFFF},
        {{"0", "0", "1", "default", "", "0", "drive2"}, 0, nullptr, 0},
        {{"0", "0", "1", nqn256, "12", "0", "drive2"}, 0, nullptr, 0x12},
        {{"0", "0", "1", nqn257, "12", "0", "drive2"}, 135, "Invalid NVMe storage NQN!", 0},
        {{"0", "0", "1", "default", "0xFG", "0", "drive2"}, 135, "Invalid NVMe storage controller ID!", 0},
        {{"0", "0", "1", "default", "0", "2", "drive2"}, 135, "Invalid NVMe storage enable flags!", 0},
        {{"0", "0", "65535", "default", "0", "1", "drive2"}, 135, "Invalid NVMe namespace ID!", 0},
        {{"0", "0", "1", "default", "0", "1", "alt8"}, 135, "Maximum number of boot devices can be configured is 4!",
         0},
        {{"00", "0", "1", "default", "0", "1", "prim"}, 135, "Invalid World Wide Node Name!", 0},
        {{"0", "", "1", "default", "0", "1", "prim"}, 135, "Invalid World Wide Port Name!", 0},
    };
    for (const Case &c : cases) {
        InitializeParameters();
        EXPECT_EQ(c.rc, ParseNVMeBootDeviceParameters(c.args[0].c_str(), c.args[1].c_str(), c.args[2].c_str(),
                                                      c.args[3].c_str(), c.args[4].c_str(), c.args[5].c_str(),
                                                      c.args[6].c_str()))
            << c.args[4] << " " << c.args[5];
        EXPECT_STREQ(c.text != nullptr ? c.text : "", g_ParseErrMsg);
        if (c.rc == 0) {
            ASSERT_NE(nullptr, g_NLXBootDeviceList);
            EXPECT_EQ(2u, g_NLXBootDeviceList->Entry);
            EXPECT_EQ(1u, g_NLXBootDeviceList->LunID);
            EXPECT_EQ(c.ctrl, g_NLXBootDeviceList->ControllerID);
            EXPECT_EQ(2, g_NLXBootDeviceList->Marker);
            const char *nqn = g_NLXBootDeviceList->TargetNQN;
            EXPECT_EQ(c.args[3].substr(0, 255), std::string(nqn, strnlen(nqn, 256)));
        } else {
            EXPECT_EQ(nullptr, g_NLXBootDeviceList);
        }
    }
}

TEST_F(BootCommand, BiosMode)
{
    const char *kWwpnB = "2100002400000002";
    expect_cases({
        {{"--bios", "-e", "1", "info"}, 0, 230, [] { return bBootDeviceSelection == 1; }, nullptr},
        {{"--bios", "-e", "1", "view", "x"}, 135, -1, nullptr, "Unsupported command line option 'view'!"},
        {{"--bios", "-e", "all", "view"}, 0, 230, [] { return bAllHBA == 1; }, nullptr},
        {{"--bios", "-e", "all", "enable"}, 135, -1, nullptr, "Unsupported command line option 'enable'!"},
        {{"--bios", "-e", "x"}, 135, -1, nullptr, "Unsupported command line option 'x'!"},
        {{"--bios", "-e"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"--bios", "-e", "1", "Enable"}, 0, 231, [] { return nv("EB") == 0 && nv("NE") == -1; }, nullptr},
        {{"--bios", "-e", "1", "enable", "ES", "EnableBIOS"}, 0, 231, [] { return nv("ES") == 1 && nv("EB") == 0; },
         nullptr},
        {{"--bios", "-e", "1", "enable", "ES", "SL"}, 0xFFFFFFFFu, 231, [] { return nv("ES") == 1 && nv("SL") == -1; },
         "Unsupported command line option 'SL'!"},
        {{"--bios", "-e", "1", "disable"}, 0, 232, [] { return nv("EB") == 1; }, nullptr},
        {{"--bios", "-e", "1", "disable", "FB"}, 0, 232, [] { return nv("FB") == 0; }, nullptr},
        {{"--bios", "-e", "1", "disable", "NE"}, 0xFFFFFFFFu, 232, nullptr, "Unsupported command line option 'NE'!"},
        {{"--bios", "-e", "1", "disable", "a", "b"}, 137, 232, nullptr, "Unsupported command line option!"},
        {{"--bios", "-e", "1", "disable", "alt2"}, 0, 237, [] { return slots() == std::vector<Slot>{{2, 0, 0, 0, 0}}; },
         nullptr},
        {{"--bios", "-e", "1", "disable", "all"}, 0, 237,
         [] { return slots().size() == 8 && slots()[7].slot == 7 && nv("EB") == 1 && nv("ES") == 0; }, nullptr},
        {{"--bios", "-e", "1", kWwnn, kWwpnB, "5", "alt1"}, 0, 236,
         [] { return slots() == std::vector<Slot>{{1, 2, 5, 1, 0}} && nv("EB") == 0 && nv("ES") == 1; }, nullptr},
        {{"--bios", "-e", "1", kWwnn, kWwpnB, "5"}, 0, 236,
         [] { return slots() == std::vector<Slot>{{0, 2, 5, 1, 0}} && nv("ES") == -1; }, nullptr},
        {{"--bios", "-e", "1", "0", "0", "0"}, 0, 238,
         [] { return slots() == std::vector<Slot>{{0, 0, 0, 1, 0}} && nv("EB") == 0 && nv("ES") == 1; }, nullptr},
        {{"--bios", "-e", "1", kWwnn, kWwpnB, "5", "alt9"}, 95, 236, [] { return slots().empty(); },
         "Maximum number of boot devices can be configured is 4!"},
        {{"--bios", "-e", "1", kWwnn, kWwpnB}, 134, 236, nullptr, "Option requires additional input(s)!"},
    });
}

TEST_F(BootCommand, UefiMode)
{
    expect_cases({
        {{"--bios", "--uefi", "-e", "1", "view"}, 0, 233, nullptr, nullptr},
        {{"--bios", "--uefi", "-e", "1", "enable"}, 0, 234, [] { return nv("EB") == 0 && nv("NE") == 1; }, nullptr},
        // Both names of an option reach its row of the parameter table.
        {{"--bios", "--uefi", "-e", "1", "enable", "EnableSelectiveLunLogin", "WL"}, 0, 234,
         [] { return nv("LL") == 1 && nv("WL") == 1; }, nullptr},
        {{"--bios", "--uefi", "-e", "1", "disable", "sl"}, 0, 235, [] { return nv("SL") == 0; }, nullptr},
        {{"--bios", "--uefi", "-e", "1", "disable"}, 0, 235, [] { return nv("EB") == 1 && nv("NE") == 0; }, nullptr},
        {{"--bios", "--uefi", "-e", "1", "disable", "all"}, 0, 237,
         [] {
             std::vector<Slot> want;
             for (uint32_t s = 0; s < 8; s++)
                 want.push_back({s, 0, 0, 0, 0});
             return slots() == want && nv("NE") == 0 && nv("EB") == 1 && nv("SL") == 0 && nv("LL") == 0 &&
                    nv("WL") == 0;
         },
         nullptr},
        {{"--bios", "--uefi", "-e", "1", "0", "0", "0"}, 0, 239,
         [] { return nv("SL") == 0 && nv("WL") == 0 && nv("EB") == -1; }, nullptr},
        {{"--bios", "--uefi", "-e", "1", kWwnn, kWwpn, "3", "prim"}, 0, 236,
         [] { return nv("EB") == 0 && nv("SL") == 1 && nv("LL") == 1 && nv("WL") == 0; }, nullptr},
    });
}

TEST_F(BootCommand, NvmeMode)
{
    std::vector<std::string> twelve = {"--bios", "--nvme", "-e", "1"};
    for (int i = 0; i < 12; i++)
        twelve.push_back("0");
    expect_cases({
        {{"--bios", "--nvme", "-e", "1", "view"}, 0, 233, nullptr, nullptr},
        {{"--bios", "--nvme", "-e", "1"}, 0, 236,
         [] { return slots().empty() && nv("EB") == 0 && nv("SL") == 1 && nv("LL") == 1 && nv("WL") == 0; },
         nullptr},
        {{"--bios", "--nvme", "-e", "1", "disable", "drive3"}, 0, 237,
         [] { return slots() == std::vector<Slot>{{3, 0, 0, 0, 2}}; }, nullptr},
        {{"--bios", "--nvme", "-e", "1", "0", "0", "7", "1", "prim", "0", "0", "8", "0", "alt1"}, 0, 236,
         [] { return slots() == (std::vector<Slot>{{0, 0, 7, 0, 2}, {1, 0, 8, 0, 2}}); }, nullptr},
        {{"--bios", "--nvme", "-e", "1", kWwnn, kWwpn, "7", "nqn.x", "0x10", "1", "alt4"}, 0, 236,
         [] {
             return slots() == std::vector<Slot>{{4, 2, 7, 0, 2}} && g_NLXBootDeviceList->ControllerID == 0x10 &&
                    strcmp(g_NLXBootDeviceList->TargetNQN, "nqn.x") == 0;
         },
         nullptr},
        {twelve, 134, 236, nullptr, "Option requires additional input(s)!"},
        {{"--bios", "--nvme", "-e", "1", "0", "0", "7", "2", "prim"}, 135, 236, [] { return nv("EB") == -1; },
         "Invalid NVMe storage enable flags!"},
    });
}

} // namespace
