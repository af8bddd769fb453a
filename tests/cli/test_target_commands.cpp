// The target, LUN and binding commands from the argument vector to the
// option state and the per-target lists.
#include "command_cases.h"
#include "conffiles/binding.h"
#include "inventory/inventory.h"
#include "stats/qos.h"

namespace {

class TargetCommands : public CommandTest {};

size_t beacon_targets()
{
    size_t n = 0;
    for (BeaconTargetEntry *e = g_BeaconTargetList; e != nullptr; e = e->Next)
        n++;
    return n;
}

std::vector<uint16_t> qos_luns()
{
    std::vector<uint16_t> out;
    for (QoSLunEntry *e = GetQoSLunList(); e != nullptr; e = e->pNext)
        out.push_back(e->LunId);
    return out;
}

const char *kNn = "2000002400000001";
const char *kPn = "2100002400000001";
const char *kPn2 = "2100002400000002";

TEST_F(TargetCommands, FromArgvToState)
{
    const char *kMissing = "Option requires additional input(s)!";
    const char *kUnsupported = "Unsupported command line option!";
    const char *kRequired = "Please specify the HBA instance or WWPN number!";
    expect_cases({
        {{"-p", "1", "view"}, 0, -1, [] { return bPersistentBinding == 1 && bViewPersistentBinding == 1; }, nullptr},
        {{"-p", "1", "unbind", "all"}, 0, -1, [] { return bRemovePersistentBinding == 1 && bAllTarget == 1; }, nullptr},
        {{"-p", "1", "remove", kNn}, 0, -1, [] { return bSearchByTargetWWNN == 1; }, nullptr},
        {{"-p", "1", "remove"}, 134, -1, nullptr, kMissing},
        {{"-p", "1", "bind", "all"}, 0, -1, [] { return bAutoSetPersistentBinding == 1; }, nullptr},
        {{"-p", "1", "bind", "one"}, 135, -1, nullptr, "Unsupported command line option 'one'!"},
        {{"-p", "q", "view"}, 130, -1, nullptr, kRequired},
        {{"-p", "1", kNn, kPn, "010203"}, 134, -1, [] { return bSetPersistentBinding == 1; }, kMissing},
        {{"-p", "1", kNn, kPn, "010203", "4", "x", "y", "z"}, 134, -1, nullptr, kMissing},
        {{"-p", "1", kNn, kPn, "010203", "999"}, 111, -1, nullptr, "Target ID value must be 0-254!"},
        // The binding list keeps the entry with its id.
        {{"-p", "1", kNn, kPn, "010203", "4"}, 0, -1,
         [] { return bSetPersistentBinding == 1 && g_cmdtargetitemlist != nullptr; },
         nullptr},
        {{"-p", "all", kNn, kPn, "010203", "4"}, 130, -1, nullptr, kRequired},
        {{"-p", "1"}, 134, -1, nullptr, kMissing},
        {{"-m", "1", "view"}, 0, -1, [] { return bSelectiveLUN == 1 && bViewSelectiveAllLUN == 1; }, nullptr},
        {{"-m", "1", "select", "all"}, 0, -1, [] { return bSelectiveAllLUN == 1; }, nullptr},
        {{"-m", "1", "unselect", "all"}, 0, -1, [] { return bUnSelectiveAllLUN == 1; }, nullptr},
        {{"-m", "1", "select", "some"}, 135, -1, [] { return bSelectiveAllLUN == 0; }, kUnsupported},
        {{"-m", "1", "pick", "all"}, 134, -1, nullptr, kMissing},
        {{"-m", "1", "select", kNn, kPn}, 0, -1, [] { return bSelectiveTargetLUN == 1 && bSearchByTargetWWPN == 1; },
         nullptr},
        {{"-m", "1", "unselect", kNn, "bad"}, 132, -1, [] { return bUnSelectiveTargetLUN == 1; },
         "Invalid World Wide Port Name!"},
        {{"-m", "1", kNn, kPn, "5", "view"}, 0, -1, [] { return bViewSelectiveOneLUN == 1 && lunID == 5; }, nullptr},
        {{"-m", "1", kNn, kPn, "5", "1", "x"}, 134, -1, [] { return bSelectiveLUNByList == 1; }, kMissing},
        {{"-m", "1", kNn, kPn, "5", "1"}, 0, -1,
         [] { return g_headlunitemlist != nullptr && g_headlunitemlist->LunId == 5 && g_headlunitemlist->Enable == 1; },
         nullptr},
        {{"-m", "all", "view"}, 130, -1, nullptr, kRequired},
        {{"-q", "1"}, 0, -1, [] { return bGetTargetLinkSpeed == 1 && bAllTarget == 1; }, nullptr},
        {{"-q", "1", "-t"}, 0, -1, [] { return bGetTargetLinkSpeed == 1 && bAllTarget == 1; }, nullptr},
        {{"-q", "1", kPn}, 0, -1, [] { return bGetTargetLinkSpeed == 1 && bSearchByTargetWWPN == 1; }, nullptr},
        {{"-q", "all", kPn}, 135, -1, nullptr, ("Unsupported command line option '" + std::string(kPn) + "'!").c_str()},
        {{"-q", "1", "-targets", "8"}, 0, -1, [] { return bSetTargetLinkSpeed == 1 && beacon_targets() == 1; }, nullptr},
        {{"-q", "1", "-t", "5"}, 135, -1, nullptr, "Unsupported command line option '5'!"},
        {{"-q", "1", kPn, "16"}, 0, -1, [] { return bSetTargetLinkSpeed == 1 && beacon_targets() == 1; }, nullptr},
        {{"-q", "all", kPn, "16"}, 130, -1, nullptr, kRequired},
        {{"-q", "1", kPn, "16", kPn2, "32"}, 0, -1,
         [] { return beacon_targets() == 2 && g_BeaconTargetList->TargetWWPN[7] == 1; }, nullptr},
        {{"-q", "1", kPn, "16", kPn2, "7"}, 135, -1, nullptr, "Unsupported command line option '7'!"},
        {{"-q", "1", kPn, "16", kPn2}, 134, -1, nullptr, kMissing},
        {{"-q"}, 137, -1, nullptr, kUnsupported},
        {{"-pl", "1", "--info"}, 0, 0, [] { return bUdevDeviceName == 1; }, nullptr},
        {{"-pl", "1", "--info", "2"}, 137, -1, nullptr, kUnsupported},
        {{"-pl", "1", "--info", "2", "65535"}, 133, 1, nullptr, "Invalid LUN ID!"},
        {{"-pl", "1", "--set", "2", "3"}, 137, -1, nullptr, kUnsupported},
        {{"-pl", "1", "--set", "2", "3", "disk", "4"}, 137, -1, nullptr, kUnsupported},
        {{"-pl", "1", "/del", "x", "3", "disk"}, 111, 3, nullptr, "Invalid number!"},
        {{"-pl", "1", "--show"}, 137, -1, nullptr, "Unsupported command line option '--show'!"},
        {{"-pl", "all", "--info"}, 130, -1, nullptr, kRequired},
        {{"-lunqos", "1", "--configure"}, 0, 153, [] { return bSmartSANQoS == 1; }, nullptr},
        {{"-lunqos", "1", "--info"}, 137, 152, nullptr, "Unsupported command line option '--info'!"},
        {{"-lunqos", "1", "--configure", kPn, "Lun[1-3]=2"}, 0, 153,
         [] { return qos_luns() == std::vector<uint16_t>{1, 2, 3} && GetQoSLunList()->QoS == 2; }, nullptr},
        {{"-lunqos", "1", "--info", kPn, "Lun[4]=2"}, 0, 152,
         [] { return qos_luns() == std::vector<uint16_t>{4} && GetQoSLunList()->QoS == 0; }, nullptr},
        {{"-lunqos", "1", "--configure", kPn, "Lun[300]=1"}, 135, 153, nullptr,
         "Unsupported command line option 'Lun[300]=1'!"},
        {{"-lunqos", "1", "--configure", "bad", "Lun[1]=1"}, 0, 153, nullptr, "Invalid World Wide Port Name!"},
        {{"-lunqos", "1", "--save"}, 0, 154, nullptr, nullptr},
        {{"-lunqos", "1", "--drop"}, 137, -1, nullptr, "Unsupported command line option '--drop'!"},
    });
}

} // namespace
