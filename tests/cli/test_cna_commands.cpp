// The converged adapter and FCoE engine commands from the argument vector
// to the option state and the parameter tables.
#include <fstream>

#include "command_cases.h"

namespace {

class CnaCommands : public CommandTest {
protected:
    std::string fw_;
    void SetUp() override
    {
        // The base set-up runs before dir_ is used to build the path below.
        CommandTest::SetUp();
        fw_ = dir_ + "/engine.bin";
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before a command can open it.
        std::ofstream(fw_) << "firmware";
    }
};

// Returns a signed number so that the row expecting -1 compares directly with the others.
int32_t corvo_op() { return g_CorvoOperation; }

TEST_F(CnaCommands, ConvergedAdapter)
{
    // The lambdas below capture fw by reference. That holds because expect_cases runs them before
    // this function returns.
    const std::string fw = fw_, none = dir_ + "/none.bin";
    const char *kUnsupported = "Unsupported command line option!";
    const char *kMissing = "Option requires additional input(s)!";
    // The VI 65536 row expects 100 in the table, which is the value the row before it stored;
    // moving or removing that row breaks it. The texts built with c_str() point into temporary
    // strings that live only until this whole call ends, so they must not be moved into a pointer
    // variable ahead of it. A port word is not always checked: --port2 selects port 2, while
    // --port7 succeeds and leaves port 0. The adapter x1 ends with status 0, so only its text
    // shows the refusal.
    expect_cases({
        {{"-cna", "1", "--geninfo"}, 0, 18, [] { return bWandrelCmdOp == 1 && g_CorvoPortNo == 0; }, nullptr},
        {{"-cna", "1", "--geninfo", "--port2"}, 0, 18, [] { return g_CorvoPortNo == 2; }, nullptr},
        {{"-cna", "1", "--geninfo", "--port7"}, 0, 18, [] { return g_CorvoPortNo == 0; }, nullptr},
        {{"-cna", "1", "--geninfo", "a", "b"}, 137, 18, nullptr, kUnsupported},
        {{"-cna", "1", "--updatecfg", fw}, 0, 19, [&] { return fw == FileName; }, nullptr},
        {{"-cna", "1", "--updatebrdcfg", none}, 1, 27, nullptr,
         ("Unable to open boot/multi-boot image file (" + none + ")!").c_str()},
        {{"-cna", "1", "--updateiscsifd"}, 134, 31, nullptr, kMissing},
        {{"-cna", "1", "--savebrdcfg", "/tmp/b.dat"}, 0, 28, [] { return strcmp(FileName, "/tmp/b.dat") == 0; },
         nullptr},
        {{"-cna", "1", "--verifyiscsipara", "/tmp/p", "x"}, 137, 30, nullptr, kUnsupported},
        {{"-cna", "1", "--dcb", "--info"}, 0, 21, [] { return User_MpiParam_Entry[0].Value == 0; }, nullptr},
        {{"-cna", "1", "--dcb", "--set", "SP", "50"}, 0, 22, [] { return User_MpiParam_Entry[6].Value == 50; },
         nullptr},
        {{"-cna", "1", "--dcb", "--set", "SP", "101"}, 0xFFFFFFFFu, 22, nullptr,
         "Invalid FCoE parameter setting (SP=101)!"},
        {{"-cna", "1", "--dcb", "--set", "SP"}, 134, 22, nullptr, kMissing},
        {{"-cna", "1", "--dcb", "--get"}, 137, -1, nullptr, kUnsupported},
        {{"-cna", "1", "--dcb"}, 137, -1, nullptr, kUnsupported},
        {{"-cna", "1", "--mon", "--dce"}, 0, 23, nullptr, nullptr},
        {{"-cna", "1", "--mon", "--dcx"}, 137, -1, nullptr, kUnsupported},
        {{"-cna", "1", "--mon", "--dce", "AP"}, 134, 23, nullptr, kMissing},
        {{"-cna", "1", "/tlv", "--raw"}, 0, 25, nullptr, nullptr},
        {{"-cna", "1", "--tlv", "--all"}, 137, -1, nullptr, "Unsupported command line option '--all'!"},
        {{"-cna", "1", "--fcf", "--info"}, 0, 116, nullptr, nullptr},
        {{"-cna", "1", "--fcf", "--set", "VI", "100"}, 0, 117, [] { return UserFCFParamEntry[1].Value == 100; },
         nullptr},
        {{"-cna", "1", "--fcf", "--set", "VI", "65536"}, 0xFFFFFFFFu, 117, [] { return UserFCFParamEntry[1].Value == 100; },
         "Invalid VLAN id value!"},
        {{"-cna", "1", "--fcf", "--set", "VI"}, 134, 117, nullptr, kMissing},
        {{"-cna", "1", "--other"}, 137, -1, nullptr, "Unsupported command line option '--other'!"},
        {{"-cna", "1"}, 134, -1, nullptr, kMissing},
        {{"-cna", "x1", "--geninfo"}, 0, -1, nullptr, "Invalid HBA number!"},
    });
    // The FCF rows show that a stored value survives into the next run. Emptying both tables keeps
    // values such as VI = 100 from reaching another test in the same process.
    InitUserFcFParamConfig();
    InitializeNicMpiParamTable();
}

TEST_F(CnaCommands, FcoeEngine)
{
    const std::string fw = fw_, none = dir_ + "/none.bin";
    const char *kUnsupported = "Unsupported command line option!";
    const char *kInvalidPort = "Specified FCoE engine port is invalid!";
    // Builds a check for one operation number. The inner lambda has to copy want, because it runs
    // after op has returned and a reference would then dangle.
    auto op = [](int32_t want) { return [want] { return corvo_op() == want; }; };
    // Options take effect before later words are judged: --info --port1 ends with 137 but has
    // already set port 1. In the same way --port5 before --getparam --port1 does no harm and port
    // 1 is used, while --port5 alone ends with 134. For --mon the operation depends on both the
    // unit and the port word: --eth --lif1 gives 11, --fc --port1 gives 13, and --eth with the
    // unknown word x still succeeds as 18. An unknown sub-command such as --nothing returns 0 and
    // is recognised only by operation -1.
    expect_cases({
        {{"-fcoe", "1", "--info"}, 0, -1, [] { return bCorvoDevice == 1 && corvo_op() == 0; }, nullptr},
        {{"-fcoe", "1", "--info", "--port1"}, 137, -1, [] { return g_CorvoPortNo == 1; }, kUnsupported},
        {{"-fcoe", "1", "--reset", "x"}, 137, -1, nullptr, "Unsupported command line option '--reset'!"},
        {{"-fcoe", "1", "--loadfw", fw}, 0, -1, [&] { return corvo_op() == 4 && fw == FileName; }, nullptr},
        {{"-fcoe", "1", "--loadfw", none}, 1, -1, nullptr,
         ("Unable to open boot/multi-boot image file (" + none + ")!").c_str()},
        {{"-fcoe", "1", "--loadfw"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-fcoe", "1", "--getparam", "--port0"}, 0, -1, op(1), nullptr},
        {{"-fcoe", "1", "--setparam", "--port0", "COS", "3"}, 0, -1,
         [] { return corvo_op() == 2 && User_CorvoParam_Entry[3].Value == 3; }, nullptr},
        {{"-fcoe", "1", "--setparam", "--port0", "COS", "9"}, 0xFFFFFFFFu, -1, nullptr,
         "Invalid FCoE parameter setting (COS=9)!"},
        {{"-fcoe", "1", "--setparam", "--port0", "COS"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-fcoe", "1", "--port5"}, 134, -1, nullptr, kInvalidPort},
        {{"-fcoe", "1", "--port5", "--getparam", "--port1"}, 0, -1, [] { return g_CorvoPortNo == 1; }, nullptr},
        {{"-fcoe", "1", "--getparam", "--port9", "--port1"}, 137, -1, [] { return g_CorvoPortNo == 1; }, kUnsupported},
        {{"-fcoe", "1", "--getparam", "--lif3"}, 134, -1, nullptr, kInvalidPort},
        {{"-fcoe", "all", "--info"}, 130, -1, nullptr, "Please specify the HBA instance or WWPN number!"},
        {{"-fcoe", "1", "--mon", "--eth", "--lif1"}, 0, -1, op(11), nullptr},
        {{"-fcoe", "1", "--mon", "--fc", "--port1"}, 0, -1, op(13), nullptr},
        {{"-fcoe", "1", "--mon", "--nsl", "--port0"}, 0, -1, op(16), nullptr},
        {{"-fcoe", "1", "--mon", "--nsl", "--lif0"}, 135, -1, nullptr, "Unsupported command line option '--lif0'!"},
        {{"-fcoe", "1", "--mon", "--eth", "x"}, 0, -1, op(18), nullptr},
        {{"-fcoe", "1", "--mon", "--asic"}, 0, -1, op(6), nullptr},
        {{"-fcoe", "1", "--mon", "--cpu", "x"}, 137, -1, nullptr, kUnsupported},
        {{"-fcoe", "1", "--mon", "--gpu"}, 137, -1, nullptr, kUnsupported},
        {{"-fcoe", "1", "--log", "--list"}, 0, -1, op(19), nullptr},
        {{"-fcoe", "1", "--log", "--id", "7"}, 0, -1, [] { return corvo_op() == 20 && g_CorvoLogID == 7; }, nullptr},
        {{"-fcoe", "1", "--log", "--id", "x7"}, 137, -1, nullptr, "Invalid log id (x7)!"},
        {{"-fcoe", "1", "--log", "--id"}, 137, -1, nullptr, kUnsupported},
        {{"-fcoe", "1", "--log", "--dump"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-fcoe", "1", "--log", "--panic"}, 0, -1, op(24), nullptr},
        {{"-fcoe", "1", "--diag", "--read"}, 0, -1, op(21), nullptr},
        {{"-fcoe", "1", "--diag", "--peek"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-fcoe", "1", "--diag", "--write", "AD", "80000000"}, 0, -1, op(22), nullptr},
        {{"-fcoe", "1", "--diag", "--write", "XX", "1"}, 1126, -1, nullptr,
         "Invalid/unsupported diagnostics inputs (XX = 1)!"},
        {{"-fcoe", "1", "--diag", "--read", "DS", "9C40"}, 1126, -1, nullptr,
         "Invalid/unsupported diagnostics inputs (DS = 9C40)!"},
        {{"-fcoe", "1", "--nothing"}, 0, -1, op(-1), nullptr},
        {{"-fcoe", "1"}, 134, -1, nullptr, "Option requires additional input(s)!"},
    });
}

} // namespace
