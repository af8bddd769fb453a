// The adapter parameter, NVRAM and driver-setting commands from the
// argument vector to the option state.
#include "command_cases.h"

namespace {

// Runs whole argument vectors for the parameter commands and checks what they leave in the option
// globals. Each row gives the arguments, the expected status, a third number that tells
// sub-commands apart (33 for --info, 34 for --type fco), an optional check on the globals and the
// expected text, with nullptr for none. State lives in globals such as FileName and the NVRAM
// table, so a check reads what its own run has just stored. Commands that depend on a preference
// are run once before prefs() and once after it.
class ParamCommands : public CommandTest {};

// The lookup takes the long name or the alias, so a row can set EB and read EnableBIOS back. A
// parameter that holds no value reads as -1.
int32_t nvram(const char *name) { return RetrieveValueFromUserNVRAMConfig(name); }
// An exact match, so an extension that was added, replaced or left alone shows up in the
// comparison.
bool file_is(const char *name) { return strcmp(FileName, name) == 0; }

TEST_F(ParamCommands, FromArgvToState)
{
    // In this table the text goes with status 134, whether a value is missing, a word is unknown
    // (other) or nothing follows the adapter number.
    const char *kMissing = "Option requires additional input(s)!";
    // EB is stored inverted: typing 1 leaves 0 and typing 0 leaves 1, while EF Enable is stored
    // directly as 1. Pairs take effect one at a time with no rollback: in DR 2 HD 126 the run
    // fails on HD, above its limit of 125, yet DR keeps 2 and HD stays -1. The -r save rows end in
    // .dat: a missing extension is added and .bin is replaced.
    expect_cases({
        {{"-n", "1", "EB", "1"}, 0, -1, [] { return bUpdateHBAParam == 1 && nvram("EnableBIOS") == 0; }, nullptr},
        {{"/n", "1", "enablebios", "0"}, 0, -1, [] { return nvram("EB") == 1; }, nullptr},
        {{"-n", "1", "DR", "2", "ET", "16"}, 0, -1, [] { return nvram("DataRate") == 2 && nvram("ET") == 16; },
         nullptr},
        {{"-n", "1", "EF", "Enable"}, 0, -1, [] { return nvram("EnableFCTape") == 1; }, nullptr},
        {{"-n", "1", "default"}, 0, -1,
         [] { return bLoadHBAParamDefault == 1 && bUpdateHBAParam == 0 && bLoadNVRAMTemplate == 0; }, nullptr},
        {{"-n", "1", "ibm"}, 0, -1, [] { return bLoadNVRAMTemplate == 1 && g_OEMType == 2 && bUpdateHBAParam == 0; },
         nullptr},
        {{"-n", "x", "HP"}, 130, -1, [] { return bLoadNVRAMTemplate == 1; },
         "Please specify the HBA instance or WWPN number!"},
        {{"-n", "1", "other"}, 134, -1, nullptr, kMissing},
        {{"-n", "1"}, 134, -1, nullptr, kMissing},
        {{"-n", "1", "DR", "ET", "2"}, 134, -1, nullptr, kMissing},
        {{"-n", "z", "DR", "2"}, 135, -1, nullptr, "Unsupported command line option 'z'!"},
        {{"-n", "1", "DR", "2", "HD", "126"}, 0xFFFFFFFFu, -1, [] { return nvram("DR") == 2 && nvram("HD") == -1; },
         "Invalid input, hard lop ID value must be from 0 to 125!"},
        {{"-h", "-n", "1"}, 0, -1, [] { return bUpdateHBAParam == 1; }, nullptr},
        {{"-r", "1", "/tmp/nv.dat"}, 0, -1, [] { return bUpdateRawNVRAM == 1 && file_is("/tmp/nv.dat"); }, nullptr},
        {{"-r", "1", "save", "/tmp/nvram"}, 0, -1,
         [] { return bSaveNVRAMToFile == 1 && bUpdateRawNVRAM == 0 && file_is("/tmp/nvram.dat"); }, nullptr},
        {{"-r", "1", "save", "/tmp/nvram.bin"}, 0, -1, [] { return file_is("/tmp/nvram.dat"); }, nullptr},
        // A dot in a directory name is not the file's extension.
        {{"-r", "1", "save", "/tmp/run.d/nvram"}, 0, -1, [] { return file_is("/tmp/run.d/nvram.dat"); }, nullptr},
        {{"-r", "1", "save", "run.d/nvram"}, 0, -1, [] { return file_is("run.d/nvram.dat"); }, nullptr},
        {{"-r", "1", "load", "/tmp/x"}, 137, -1, nullptr, "Unsupported command line option 'load'!"},
        {{"-r", "all", "save", "/tmp/x"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
        {{"-r", "1", "save", "/tmp/x", "y"}, 135, -1, nullptr, "Unsupported command line option!"},
        {{"-r", "1"}, 134, -1, nullptr, kMissing},
        {{"-gnvl", "1", "/tmp/g.bin"}, 0, -1, [] { return bUpdateGlobalNVRAM == 1 && file_is("/tmp/g.bin"); },
         nullptr},
        {{"/gnvl", "1"}, 134, -1, nullptr, kMissing},
        {{"-gnvl", "1", "a", "b"}, 135, -1, nullptr, "Unsupported command line option!"},
        {{"-gnvl", "q", "a"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
        {{"-fs"}, 134, -1, [] { return bSetFeatures == 1; }, kMissing},
        {{"-fs", "1", "NewOnly"}, 134, -1, nullptr, kMissing},
        {{"-fs", "all"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
        {{"-fg", "1", "view"}, 0, -1, [] { return bGetFeatures == 1; }, nullptr},
        {{"-fg", "1", "show"}, 137, -1, nullptr, "Unsupported command line option 'show'!"},
        {{"-fg", "1"}, 137, -1, nullptr, "Unsupported command line option!"},
        {{"-pc", "1", "--info"}, 0, 33, [] { return bPersonalityChange == 1; }, nullptr},
        {{"-pc", "1", "/info", "x"}, 135, -1, nullptr, "Unsupported command line option '/info'!"},
        {{"-pc", "1", "--type", "fco"}, 0, 34, nullptr, nullptr},
        {{"-pc", "1", "--type", "cna"}, 0, 35, nullptr, nullptr},
        {{"-pc", "1", "/type", "1"}, 0, 35, nullptr, nullptr},
        {{"-pc", "1", "--type", "2"}, 135, -1, nullptr, "Unsupported command line option '--type'!"},
        {{"-pc", "1", "--type"}, 135, -1, nullptr, "Unsupported command line option '--type'!"},
        {{"-pc", "1", "type"}, 135, -1, nullptr, "Unsupported command line option 'type'!"},
        {{"-pc", "1"}, 134, -1, nullptr, kMissing},
    });
}

TEST_F(ParamCommands, ProgramNvramFollowsItsPreference)
{
    // Without the preference the command counts as unknown: the text says unsupported, the status
    // is still 0 and bProgramNVRAM stays 0. The status alone therefore does not show that nothing
    // was programmed.
    expect_cases({{{"-pn", "1", "SN", "x"}, 0, -1, [] { return bProgramNVRAM == 0; },
                   "Unsupported command line option!"}});
    // Has to come between the two tables, because the first one relies on the key being absent.
    prefs("node.hba.nvram.program.enable=1\n");
    // With the key set, the unknown name XX and the name MP without a value end alike, with 134
    // and the same text. The word all is refused with 130, since the command needs one particular
    // adapter.
    expect_cases({
        {{"-pn", "1", "MP", "1"}, 0, -1, [] { return bProgramNVRAM == 1; }, nullptr},
        {{"-pn", "1", "XX", "1"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-pn", "1", "MP"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-pn", "all", "MP", "1"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
    });
}

TEST_F(ParamCommands, ForcedRawNvramLoadNeedsItsPreference)
{
    // Without the preference --force has no effect: the load goes ahead as an ordinary one, with
    // bUpdateRawNVRAM set and no message.
    expect_cases({{{"--force", "-r", "1", "/tmp/nv.dat"}, 0, -1,
                   [] { return bUpdateRawNVRAM == 1 && bLoadHBANVRAMForce == 0; }, nullptr}});
    prefs("node.hba.nvram.program.enable=1\n");
    // The forced and the ordinary load exclude each other: with --force only bLoadHBANVRAMForce is
    // set. The last row shows that the preference does not force a load by itself; the switch is
    // needed too.
    expect_cases({
        {{"--force", "-r", "1", "/tmp/nv.dat"}, 0, -1,
         [] { return bUpdateRawNVRAM == 0 && bLoadHBANVRAMForce == 1 && file_is("/tmp/nv.dat"); }, nullptr},
        {{"-r", "1", "/tmp/nv.dat"}, 0, -1, [] { return bLoadHBANVRAMForce == 0; }, nullptr},
    });
}

TEST_F(ParamCommands, SavedNameKeepsItsBound)
{
    // Makes 1 + 300 + 4 = 305 characters, well over the 259 that FileName is expected to keep.
    std::string longname = "/" + std::string(300, 'a') + ".bin";
    expect_cases({{{"-r", "1", "save", longname}, 0, -1, [] { return strlen(FileName) == 259; }, nullptr}});
    // The cut falls inside the run of letters: one slash and 258 letters make 259. The typed .bin
    // is gone and no .dat follows it, so a name at the bound is stored without an extension.
    EXPECT_EQ(std::string("/") + std::string(258, 'a'), FileName);
}

} // namespace
