// The engine parameters: the block decoded per engine port, the user's
// options with their checks and preferences, the update with its
// read-backs, the display, and the pause-mask helpers.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/cna_params.h"
#include "cna_fixture.h"

namespace {

// The user's parameter options live in a global table and the preferences in a file, so both are
// reset around each test. The tests place a raw parameter block in the model under {6, 0} and
// check what is decoded from it, which requests go out and what is printed.
class CorvoParamsTest : public CnaTest {
  protected:
    void SetUp() override
    {
        CnaTest::SetUp();
        if (HasFatalFailure())
            return;
        // Done before the test as well as after it, so options left in the global table by other
        // code cannot count as the user's input.
        InitializeCorvoParamTable();
        prefs("");
    }
    void TearDown() override
    {
        InitializeCorvoParamTable();
        WEXOSetInstallationDir("", 0);
        WEXOSetReferenceFile();
        CnaTest::TearDown();
    }

    // The file is written anew on each call, so only the lines given last are in force.
    void prefs(const std::string &lines)
    {
        WEXOSetInstallationDir((dir_ + "/").c_str(), 0);
        WEXOSetReferenceFile();
        std::ofstream(dir_ + "/vgcli.properties") << lines;
    }

    // An engine parameter block of n bytes with the given bytes set.
    static std::vector<uint8_t> block(size_t n, std::initializer_list<std::pair<size_t, uint8_t>> bytes)
    {
        std::vector<uint8_t> b(n);
        // The checked access makes a wrong offset in a test throw instead of writing past the
        // block.
        for (auto &p : bytes)
            b.at(p.first) = p.second;
        return b;
    }

    // Stands in for an option given on the command line. In the tests below entry 1 is the port
    // type, 2 the pause type, 3 the COS, 4 the retry count, 6 the timeout, and 12 says that an
    // FC-MAP was given.
    static void user(uint32_t entry, int32_t value) { User_CorvoParam_Entry[entry].Value = value; }
};

TEST_F(CorvoParamsTest, TheBlockPerEnginePort)
{
    engine().on = true;
    // Neighbouring bytes belong to engine ports 0 and 1: COS at 0x04 and 0x05, pause type at 0x06
    // and 0x07, pause mask at 0x08 and 0x09, port type from 0x0C. The timeouts and the retry count
    // are shared, low byte first, so 34 12 at 0x94 reads as 0x1234.
    engine().info[{6, 0}] = block(200, {{0x04, 3},
                                        {0x05, 5},
                                        {0x06, 1},
                                        {0x07, 2},
                                        {0x08, 0x11},
                                        {0x09, 0x22},
                                        {0x0C, 1},
                                        {0x10, 0},
                                        {0x94, 0x34},
                                        {0x95, 0x12},
                                        {0x98, 0x64},
                                        {0x9C, 7},
                                        {0xA0, 1},
                                        {0xA1, 1}});
    CorvoParams p{};
    // Differs from the 0x11 in the block, so it shows whether the mask was taken over. Port 0 has
    // pause type 1 and keeps 0x55; port 1 has type 2 and takes 0x22.
    p.PriorityPauseMask = 0x55;
    ASSERT_EQ(0u, GetCorvoParams(dev(kDual1), &p, 0));
    EXPECT_EQ(3u, p.FCoECOS);
    EXPECT_EQ(1u, p.PauseType);
    EXPECT_EQ(0x55u, p.PriorityPauseMask) << "standard pause keeps the mask";
    EXPECT_EQ(1u, p.PortType);
    EXPECT_EQ(0x1234u, p.CorvoTimeOut);
    EXPECT_EQ(0x64u, p.FirmwareUpdateTimeOut);
    EXPECT_EQ(7u, p.RetryCount);
    EXPECT_EQ(1u, p.FCoEConfigEnable);
    // An FC-MAP of zeros reads as the FCoE default.
    EXPECT_EQ(0x0E, p.FCMap[0]);
    EXPECT_EQ(0xFC, p.FCMap[1]);
    EXPECT_EQ(0x00, p.FCMap[2]);
    // Engine port 1 goes through the adapter's other port.
    engine().calls.clear();
    ASSERT_EQ(0u, GetCorvoParams(dev(kDual1), &p, 1));
    EXPECT_EQ(dev(kDual2)->DeviceHandle, engine().calls.at(0).handle);
    EXPECT_EQ(5u, p.FCoECOS);
    EXPECT_EQ(2u, p.PauseType);
    EXPECT_EQ(0x22u, p.PriorityPauseMask);
    EXPECT_EQ(0u, p.PortType);
    // The flag is kept per engine port: it is set for port 1, whose mask was read from the block,
    // and stays clear for port 0.
    EXPECT_EQ(1u, iUserMask[1]);
    EXPECT_EQ(0u, iUserMask[0]);
    // No other port, no port at all.
    EXPECT_EQ(8u, GetCorvoParams(dev(kSingle), &p, 1));
    EXPECT_EQ(1105u, GetCorvoParams(dev(kDual1), &p, 2));
    EXPECT_EQ(8u, GetCorvoParams(nullptr, &p, 0));
    engine().on = false;
    EXPECT_EQ(1105u, GetCorvoParams(dev(kDual1), &p, 0)) << "the access library refuses the request";
}

TEST_F(CorvoParamsTest, UserOptionsAreCheckedInOrder)
{
    CorvoParams p{};
    struct Case {
        uint32_t entry;
        int32_t value;
        uint32_t rc;
        const char *text;
    };
    // Two kinds of refusal: 1129 for a value out of range (pause type must be 1 or 2, COS at most
    // 7) and 1130 for an option whose preference is not enabled. Retry count 5 fails only for the
    // second reason, since 200 is accepted further down once the preference is set.
    const Case cases[] = {
        {2, 0, 1129, "Invalid FCoE parameter settings (PauseType=0) (HBA 0 - ZC4402-CNA)!"},
        {2, 3, 1129, "Invalid FCoE parameter settings (PauseType=3) (HBA 0 - ZC4402-CNA)!"},
        {3, 8, 1129, "Invalid FCoE parameter settings (COS=8) (HBA 0 - ZC4402-CNA)!"},
        {4, 5, 1130, "Unsupported FCoE parameter settings (RetryCount=5) (HBA 0 - ZC4402-CNA)!"},
        {6, 10, 1130, "Unsupported FCoE parameter settings (CorvoTimeOut=10) (HBA 0 - ZC4402-CNA)!"},
        {2, 2, 0, ""},
    };
    for (const Case &c : cases) {
        // Without this the refused option of one case would still be in the table and fail the
        // next.
        InitializeCorvoParamTable();
        printed().clear();
        user(1, 1); // an earlier option stays applied
        user(c.entry, c.value);
        // Reset in each round, so the 1 found afterwards was applied in this round, even when a
        // later option is refused.
        p.PortType = 0;
        EXPECT_EQ(c.rc, UpdateUserCorvoParamsConfig(dev(kDual1), &p, 13)) << c.entry << "=" << c.value;
        EXPECT_EQ(c.text, printed());
        EXPECT_EQ(1u, p.PortType);
    }
    prefs("node.corvo.params.retrycount.enable=1\n");
    InitializeCorvoParamTable();
    user(4, 200);
    // The entry only says that the option was given; the three bytes themselves are taken from
    // g_CorvoFCMap.
    user(12, 1);
    g_CorvoFCMap[0] = 0x0E;
    g_CorvoFCMap[1] = 0xFC;
    g_CorvoFCMap[2] = 0x05;
    EXPECT_EQ(0u, UpdateUserCorvoParamsConfig(dev(kDual1), &p, 13));
    EXPECT_EQ(200u, p.RetryCount);
    EXPECT_EQ(0x05, p.FCMap[2]);
    EXPECT_EQ(1u, IsCorvoConfigChanged(dev(kDual1), &p));
    EXPECT_EQ(0u, UpdateUserCorvoParamsConfig(nullptr, &p, 13));
}

TEST_F(CorvoParamsTest, TheUpdateSendsWhatTheBlockAllowsAndReadsBackTheSamePort)
{
    engine().on = true;
    CorvoParams p{};
    p.PortType = 1;
    p.PauseType = 2;
    p.PriorityPauseMask = 0x8A;
    p.FCoEConfig = 1;
    // The block's size decides what may be sent: request 6 goes out only if the engine returned at
    // least 168 bytes. 167 is the last size without it, and the order of the other requests stays
    // the same.
    for (size_t n : {(size_t)167, (size_t)168}) {
        engine().info[{6, 0}] = block(n, {});
        engine().calls.clear();
        ASSERT_EQ(0u, UpdateCorvoParams(dev(kDual1), &p, 1)) << n;
        std::vector<uint32_t> codes;
        for (const EngineCall &c : engine().config_calls())
            codes.push_back(c.param[0]);
        const std::vector<uint32_t> want = n == 167 ? std::vector<uint32_t>{2, 4, 3, 5} : std::vector<uint32_t>{2, 4, 6, 3, 5};
        EXPECT_EQ(want, codes);
        // Read, five requests at most, read again: all through the other port.
        for (const EngineCall &c : engine().calls)
            EXPECT_EQ(dev(kDual2)->DeviceHandle, c.handle);
        // The last call asks for the parameter block again, so the update ends with a read-back
        // and not with a request that changes something.
        EXPECT_EQ(3, engine().calls.back().operation);
        EXPECT_EQ(6u, engine().calls.back().param[0]);
    }
    // A request the engine refuses fails the update.
    engine().config_status[4] = SD_ERR_UNKNOWN;
    EXPECT_EQ(1106u, UpdateCorvoParams(dev(kDual1), &p, 0));
    engine().config_status.clear();
    engine().info[{6, 0}] = {};
    EXPECT_EQ(1105u, UpdateCorvoParams(dev(kDual1), &p, 0)) << "an empty block";
    EXPECT_EQ(8u, UpdateCorvoParams(dev(kSingle), &p, 1));
}

TEST_F(CorvoParamsTest, CommandsAndTheDisplay)
{
    EXPECT_EQ(1109u, SetCorvoParameters(nullptr, 0));
    // On a port that is not an engine, setting fails with 1110, while the display command below
    // prints its message and returns 0.
    EXPECT_EQ(1110u, SetCorvoParameters(dev(kDual1), 0));
    EXPECT_NE(std::string::npos, printed().find("Selected FCoE engine is unsupported (HBA 0 - ZC4402-CNA)!"));
    printed().clear();
    EXPECT_EQ(0u, DisplayCorvoParameters(dev(kDual1), 0));
    EXPECT_EQ("Selected port is not a FCoE engine  (HBA 0 - ZC4402-CNA)!", printed());
    // From here on the port counts as an engine port, so the display goes on to read the block.
    dev(kDual1)->DeviceNodeProperty.PortInterfaceType = 4;
    engine().on = true;
    // 0x8A is 128 + 8 + 2, so priorities 7, 3 and 1 are marked in the mask line. The FC-MAP bytes
    // stay zero and must be shown as the default 0e:fc:00.
    engine().info[{6, 0}] = block(200, {{0x06, 2}, {0x08, 0x8A}, {0x9C, 3}, {0x0C, 1}});
    prefs("node.corvo.params.retrycount.enable=1\nnode.corvo.params.fcmap.enable=1\n");
    printed().clear();
    EXPECT_EQ(0u, DisplayCorvoParameters(dev(kDual1), 0));
    const std::string &out = printed();
    for (const char *line : {"FCoE Parameters Port 0", "HBA Instance                   : 0",
                             "HBA Model                      : ZC4402-CNA", "Port Type                      : Trunk",
                             "Pause Type                     : Priority Flow Control",
                             "Priority Pause Mask            : 0[ ] 1[x] 2[ ] 3[x] 4[ ] 5[ ] 6[ ] 7[x] ",
                             "FCoE Config                    : Pre-T11 Frame Format",
                             "FC MAP                         : 0e:fc:00", "FCoE COS                       : 0",
                             "Retry Count                    : 3"})
        EXPECT_NE(std::string::npos, out.find(line)) << line;
    EXPECT_EQ(std::string::npos, out.find("Firmware Update Timeout")) << "its preference is not set";
    engine().on = false;
    printed().clear();
    EXPECT_EQ(1105u, DisplayCorvoParameters(dev(kDual1), 0));
    EXPECT_EQ("Error getting parameter settings of selected FCoE engine (HBA 0 - ZC4402-CNA)!", printed());
}

TEST_F(CorvoParamsTest, PauseMaskHelpers)
{
    char list[] = "1,3,7";
    // Each number in the list sets one bit: 1, 3 and 7 give 2 + 8 + 128 = 0x8A.
    ASSERT_EQ(0, GetCorvoPauseBitMask(list));
    EXPECT_EQ(0x8Au, getBitMask());
    char bad[] = "8";
    EXPECT_EQ(-1, GetCorvoPauseBitMask(bad));
    // The first number is valid and only the second is refused. The mask read afterwards is still
    // 0x8A, so nothing is stored until the whole list has passed.
    char later[] = "1,9";
    EXPECT_EQ(-1, GetCorvoPauseBitMask(later));
    EXPECT_EQ(0x8Au, getBitMask()) << "a refused list changes nothing";
    EXPECT_EQ(-1, GetCorvoPauseBitMask(nullptr));
    // The call returns its argument unchanged, but only the low 8 bits are kept, one for each
    // priority from 0 to 7.
    EXPECT_EQ(0x1FFu, setBitMask(0x1FF));
    EXPECT_EQ(0xFFu, getBitMask());
    EXPECT_EQ(0x78563412u, corvoSwap(0x12345678u));
}

} // namespace
