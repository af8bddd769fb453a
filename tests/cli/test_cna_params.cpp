// The converged adapters' parameter tables: accepted and refused values
// with their texts, the preference-gated engine rows, the FC map, the
// NIC MPI and FCF VLAN groups and the FCF option record.
#include "cli_fixture.h"
#include "cna/cna.h"

namespace {

// Calls the parsers of the three parameter tables directly, without an argument vector. A pair
// goes through a name check that yields a row number and a value check for that row, and only then
// into the global table, where -1 means no user value. The parsers also report through bParseErr
// and g_ParseErrMsg, which are global too, so pair() and expect_rows() clear them before each
// call. Tests that look for -1 first empty the table or use expect_rows(), which does so for each
// row.
class CnaParams : public CliTest {
protected:
    // One pair through its group's parser, from a clean parse state.
    template <typename Parse>
    uint32_t pair(Parse parse, const char *name, const char *value)
    {
        // A flag left by an earlier refusal would hide the case where a call fails without setting
        // it, which the pause mask test checks for.
        bParseErr = 0;
        // Ending the string at its first byte is enough, since the text is only compared as a C
        // string.
        g_ParseErrMsg[0] = '\0';
        return parse(name, value);
    }
};

// One pair and its expected outcome. For a refused pair the row must still hold -1 afterwards;
// with an unknown name, row 0 merely serves as a place to look.
struct PairRow {
    const char *name;
    const char *value;
    bool accepted;
    const char *text; // the refusal's text ("" none)
    uint32_t row;     // the row that takes the value
};

// Each row from a table without user values.
void expect_rows(const PairRow *rows, size_t n, uint32_t (*parse)(const char *, const char *),
                 int32_t (*value_of)(uint32_t), void (*reset)(void))
{
    for (size_t i = 0; i < n; i++) {
        const PairRow &r = rows[i];
        // Emptying the table for each row makes the -1 check meaningful: a value taken by the row
        // before could otherwise be mistaken for one stored by a refused pair.
        reset();
        bParseErr = 0;
        g_ParseErrMsg[0] = '\0';
        uint32_t rc = parse(r.name, r.value);
        // Names the pair in the failures of this pass only; the trace ends with the loop body.
        SCOPED_TRACE(std::string(r.name) + "=" + r.value);
        if (r.accepted) {
            EXPECT_EQ(0u, rc);
            EXPECT_EQ(0u, bParseErr);
            // Fits only rows that store the decimal number as typed. The pause mask and the FC map
            // store something else and have tests of their own.
            EXPECT_EQ(atoi(r.value), value_of(r.row));
        } else {
            EXPECT_EQ(0xFFFFFFFFu, rc);
            EXPECT_EQ(1u, bParseErr);
            EXPECT_STREQ(r.text, g_ParseErrMsg);
            // A refusal has to leave the table untouched as well as report the error.
            EXPECT_EQ(-1, value_of(r.row));
        }
    }
}

// The three tables have entry types of their own, so expect_rows gets at them through these
// functions instead of an array pointer.
int32_t corvo_value(uint32_t i) { return User_CorvoParam_Entry[i].Value; }
int32_t mpi_value(uint32_t i) { return User_MpiParam_Entry[i].Value; }
int32_t fcf_value(uint32_t i) { return UserFCFParamEntry[i].Value; }

TEST_F(CnaParams, EngineRowsAcceptTheirRangesAndRefuseWithTheirTexts)
{
    // Names match in either case and by alias, as cos and CS both reach row 3. Values that are not
    // plain numbers (x, -1) set the flag but leave the text empty, while a number out of range
    // gets the text of its row. A gated row is refused exactly like an unknown name, so the user
    // cannot tell the two apart.
    const PairRow kRows[] = {
        {"cos", "7", true, "", 3},
        {"CS", "8", false, "FCoE COS value must be 0-7!", 3},
        {"PauseType", "0", false, "Pause Type value must be 1 (Standard Pause) or 2 (Priority Flow Control)!", 2},
        {"PT", "2", true, "", 2},
        {"PortSelection", "2", false, "Port Selection must be 0 or 1!", 0},
        {"AT", "1", true, "", 1},
        {"PortType", "2", false, "Port type value must be 0 (Access) or 1 (Trunk)!", 1},
        {"FCoEConfigEnable", "2", false, "FCoE Config Enable value must be 0 or 1!", 11},
        {"FE", "1", true, "", 11},
        {"FCoEConfigMin", "x", false, "", 9},
        {"FCoEConfigMax", "-1", false, "", 10},
        {"Unknown", "1", false, "Invalid option 'Unknown'!", 0},
        // Gated rows without their preferences.
        {"RetryCount", "3", false, "Invalid option 'RetryCount'!", 4},
        {"UT", "3", false, "Invalid option 'UT'!", 5},
        {"CorvoTimeOut", "3", false, "Invalid option 'CorvoTimeOut'!", 6},
        {"FCoEConfig", "1", false, "Invalid option 'FCoEConfig'!", 8},
    };
    expect_rows(kRows, sizeof(kRows) / sizeof(kRows[0]), ParseCorvoParameterInputs, corvo_value, InitializeCorvoParamTable);
}

TEST_F(CnaParams, GatedEngineRowsNeedTheirPreferences)
{
    // Three keys open four rows: 4, 5, 6 and 8.
    prefs("node.corvo.params.retrycount.enable=1\nnode.corvo.params.updatefwtimeout.enable=1\n"
          "node.corvo.params.timeout.enable=1\n");
    // The pairs sit on the edges of the ranges: 255 passes and 256 fails for the retry count,
    // 65535 passes and 65536 fails for the timeouts.
    const PairRow kRows[] = {
        {"RC", "255", true, "", 4},
        {"RetryCount", "256", false, "Retry Count value must be 0-255!", 4},
        {"FwUpdateTimeOut", "65535", true, "", 5},
        {"MT", "65536", false, "FCoE Timeout value must be 0-65535!", 6},
        {"FCoEConfig", "0", true, "", 8},
    };
    expect_rows(kRows, sizeof(kRows) / sizeof(kRows[0]), ParseCorvoParameterInputs, corvo_value, InitializeCorvoParamTable);
    // pair() does not empty the table, so the value can be read from row 8 straight afterwards.
    EXPECT_EQ(0u, pair(ParseCorvoParameterInputs, "fc", "1"));
    EXPECT_EQ(1, User_CorvoParam_Entry[8].Value);
    bParseErr = 0;
    EXPECT_EQ(0xFFFFFFFFu, ParseCorvoParameterInputs("UT", "65536"));
    EXPECT_STREQ("Firmware Update Timeout value must be 0-65535!", g_ParseErrMsg);
    // The preference is read at every call.
    prefs("node.corvo.params.timeout.enable=0\n");
    // The row closes again without the table being set up anew. The name check then returns
    // 0xFFFFFFFF in place of row number 8.
    EXPECT_EQ(0xFFFFFFFFu, ValidateCorvoParamName("FCoEConfig"));
    // COS has no preference, so it is accepted whatever the file holds.
    EXPECT_EQ(0u, pair(ParseCorvoParameterInputs, "COS", "1"));
}

TEST_F(CnaParams, MinimumAndMaximumAliasesReachTheirRows)
{
    EXPECT_STREQ("FN", User_CorvoParam_Entry[9].Alias);
    EXPECT_STREQ("FX", User_CorvoParam_Entry[10].Alias);
    // The name check returns a row number, not a status: 9 is the success here and 0xFFFFFFFF the
    // failure.
    EXPECT_EQ(9u, ValidateCorvoParamName("fn"));
    EXPECT_EQ(0u, pair(ParseCorvoParameterInputs, "FN", "1"));
    EXPECT_EQ(0u, pair(ParseCorvoParameterInputs, "FX", "0"));
    // The two rows were given different values, so swapped aliases would show. The 0 also proves
    // that zero is a real value, distinct from the -1 of an empty row.
    EXPECT_EQ(1, GetUserInputForCorvoParams("FCoEConfigMin"));
    EXPECT_EQ(0, GetUserInputForCorvoParams("FCoEConfigMax"));
}

TEST_F(CnaParams, FcMapFillsTheMapAndStoresOne)
{
    // Cleared first, so the bytes compared below can only come from this parse.
    memset(g_CorvoFCMap, 0, sizeof(g_CorvoFCMap));
    EXPECT_EQ(0u, pair(ParseCorvoParameterInputs, "FM", "0e-fc-01"));
    // Row 12 holds just a mark that a map was given; the three bytes themselves are in
    // g_CorvoFCMap. Row 7, the pause mask, must not change.
    EXPECT_EQ(1, User_CorvoParam_Entry[12].Value);
    EXPECT_EQ(-1, User_CorvoParam_Entry[7].Value);
    const uint8_t want[3] = {0x0E, 0xFC, 0x01};
    EXPECT_EQ(0, memcmp(want, g_CorvoFCMap, 3));
    // A bad map changes neither the map nor the table.
    InitializeCorvoParamTable();
    // The texts lack separators, hold a letter that is not hexadecimal, use dots, or have a fourth
    // byte. In 0e-fc-0g the first two bytes are valid, so the whole text has to be checked before
    // the map is written.
    for (const char *bad : {"0efc", "0e-fc-0g", "0e.fc.01", "0e-fc-01-02"}) {
        EXPECT_EQ(0xFFFFFFFFu, pair(ParseCorvoParameterInputs, "FCMap", bad)) << bad;
        EXPECT_EQ(1u, bParseErr);
    }
    EXPECT_EQ(-1, User_CorvoParam_Entry[12].Value);
    EXPECT_EQ(0, memcmp(want, g_CorvoFCMap, 3));
}

TEST_F(CnaParams, PauseMaskFromBitPositions)
{
    EXPECT_EQ(0u, pair(ParseCorvoParameterInputs, "PM", "0,3,7"));
    // Each position sets one bit: 0, 3 and 7 give 1 + 8 + 128 = 137, or 0x89.
    EXPECT_EQ(137, User_CorvoParam_Entry[7].Value);
    EXPECT_EQ(0x89u, getBitMask());
    // An equals sign and a tab separate positions as well as a comma does. Positions 1, 2 and 4
    // give 2 + 4 + 16 = 22, or 0x16; the new mask replaces 0x89 and is not merged with it.
    EXPECT_EQ(0u, pair(ParseCorvoParameterInputs, "PriorityPauseMask", "1=2\t4"));
    EXPECT_EQ(0x16, User_CorvoParam_Entry[7].Value);
    // A position beyond 7 fails without the failure flag and stores nothing.
    EXPECT_EQ(0xFFFFFFFFu, pair(ParseCorvoParameterInputs, "pm", "1,8"));
    EXPECT_EQ(0u, bParseErr);
    // Position 1 was valid, but one bad position discards the whole list.
    EXPECT_EQ(0x16, User_CorvoParam_Entry[7].Value);
    // The FC map leaves the pause mask alone.
    setBitMask(0x16);
    EXPECT_EQ(0u, pair(ParseCorvoParameterInputs, "FM", "0e-fc-00"));
    EXPECT_EQ(0x16u, getBitMask());
}

TEST_F(CnaParams, EngineValueCheckAndMissingPairs)
{
    // The first argument is a row number as the name check returns it, and the second the value. A
    // mask of eight bits ends at 255.
    EXPECT_EQ(0xFFFFFFFFu, ValidateCorvoParamValue(7, 256));
    EXPECT_STREQ("Priority Pause Make value must be 0-255!", g_ParseErrMsg);
    EXPECT_EQ(0u, ValidateCorvoParamValue(7, 255));
    // The FC map has no numeric range, so the plain value check refuses its row whatever the
    // number is.
    EXPECT_EQ(0xFFFFFFFFu, ValidateCorvoParamValue(12, 1));
    EXPECT_STREQ("Incorrect settings !", g_ParseErrMsg);
    // An empty value and a null name both count as failures and set the flag.
    EXPECT_EQ(0xFFFFFFFFu, pair(ParseCorvoParameterInputs, "COS", ""));
    EXPECT_EQ(1u, bParseErr);
    EXPECT_EQ(0xFFFFFFFFu, pair(ParseCorvoParameterInputs, nullptr, "1"));
    EXPECT_EQ(1u, bParseErr);
    // Every row matching the name takes the value; an unknown name none.
    AddUserCorvoParamConfig("CS", 5);
    AddUserCorvoParamConfig(nullptr, 5);
    AddUserCorvoParamConfig("nothing", 5);
    EXPECT_EQ(5, GetUserInputForCorvoParams("cos"));
    // An unknown name reads as -1, just like a known row without a value, so callers cannot tell
    // them apart from this result.
    EXPECT_EQ(-1, GetUserInputForCorvoParams("nothing"));
    InitializeCorvoParamTable();
    for (const UserCorvoParamEntry &e : User_CorvoParam_Entry)
        EXPECT_EQ(-1, e.Value) << e.Name;
}

TEST_F(CnaParams, NicMpiRows)
{
    InitializeNicMpiParamTable();
    // PortPauseType accepts 0 here, while the pause type of the engine table starts at 1. Row 9
    // cannot be set by the user: both its name and its alias are refused as unknown.
    const PairRow kRows[] = {
        {"LANUnusedBwToSAN", "1", true, "", 8},
        {"lu", "2", false, "LAN Unused Bw To SAN value must be 0-1!", 8},
        {"SP", "100", true, "", 6},
        {"SANBandwidthPerc", "101", false, "SAN Bandwidth Percentage value must be 0-100!", 6},
        {"PortPauseType", "3", false,
         "Pause Type value must be 0 (Disable Pause), 1 (Standard Pause) or 2 (Per Priority Pause)!", 4},
        {"FC", "7", true, "", 3},
        {"DE", "2", false, "DCBX Enable value must be 0-1!", 1},
        {"Willing", "1", false, "Invalid option 'Willing'!", 9},
        {"WI", "0", false, "Invalid option 'WI'!", 9},
        {"PM", "1a", false, "", 5},
    };
    expect_rows(kRows, sizeof(kRows) / sizeof(kRows[0]), ParseNicMpiParameterInputs, mpi_value, InitializeNicMpiParamTable);
    // Row 9 is also closed to a caller that skips the name check.
    EXPECT_EQ(0xFFFFFFFFu, ValidateNicMpiParamValue(9, 0));
    EXPECT_STREQ("Incorrect settings !", g_ParseErrMsg);
    // Stores by alias without any range check, so the caller has to validate the value first.
    AddUserNicMpiParamConfig("PN", 1);
    EXPECT_EQ(1, User_MpiParam_Entry[0].Value);
    InitializeNicMpiParamTable();
    EXPECT_EQ(-1, User_MpiParam_Entry[0].Value);
}

TEST_F(CnaParams, FcfRowsAndTheVlanWidth)
{
    InitUserFcFParamConfig();
    // The VLAN id has to fit 16 bits: 65535 is the last value taken. Both 65536 and 70000 are
    // refused instead of being cut to their low 16 bits, which would turn 65536 into 0.
    const PairRow kRows[] = {
        {"VlanID", "100", true, "", 1},
        {"VI", "65535", true, "", 1},
        {"vi", "65536", false, "Invalid VLAN id value!", 1},
        {"VlanId", "70000", false, "Invalid VLAN id value!", 1},
        {"SE", "2", false, "Discovery enable value must be 0-1!", 0},
        {"SelectionEnable", "1", true, "", 0},
        {"Other", "1", false, "Invalid option 'Other'!", 0},
    };
    expect_rows(kRows, sizeof(kRows) / sizeof(kRows[0]), ParseFCFVLANParameterInputs, fcf_value,
                InitUserFcFParamConfig);
    EXPECT_EQ(0xFFFFFFFFu, ValidateFCFVLANParamValue(2, 0));
    EXPECT_STREQ("Incorrect settings !", g_ParseErrMsg);
    EXPECT_EQ(0xFFFFFFFFu, ValidateFCFVLANParamName(""));
    AddUserFcFParamConfig("VI", 0x1234);
    EXPECT_EQ(0x1234, RetrieveValueFromUserFcFParamConfig("vlanid"));
    // Only the VLAN row was set; the other row and an empty name both read as -1.
    EXPECT_EQ(-1, RetrieveValueFromUserFcFParamConfig("SE"));
    EXPECT_EQ(-1, RetrieveValueFromUserFcFParamConfig(""));
    InitUserFcFParamConfig();
}

TEST_F(CnaParams, FcfOptionRecordFromNvramAndUserValues)
{
    uint8_t nvram[512] = {};
    // Only bit 0 is the selection flag: 0x03 has to come out as 1, not 3, so the neighbouring bit
    // must be masked off.
    nvram[130] = 0x03; // selection enable set, another flag beside it
    // The VLAN id is stored low byte first: 0x34 followed by 0x12 reads as 0x1234.
    nvram[134] = 0x34;
    nvram[135] = 0x12;
    InitUserFcFParamConfig();
    FCFVLANOptions o = {};
    // The return value tells whether a user value was applied, not whether the record was filled:
    // with none it is -1, yet both fields have been taken from NVRAM.
    EXPECT_EQ(-1, PopulateUserPrimFCFVLANIdConfig(nvram, &o));
    EXPECT_EQ(1u, o.SelectionEnable);
    EXPECT_EQ(0x1234, o.PrimaryVlanId);

    AddUserFcFParamConfig("VI", 100);
    // Cleared so that both fields must come from the next call.
    o = {};
    // One user value is enough for 0. It replaces its own field, and the other field still comes
    // from NVRAM.
    EXPECT_EQ(0, PopulateUserPrimFCFVLANIdConfig(nvram, &o));
    EXPECT_EQ(1u, o.SelectionEnable);
    EXPECT_EQ(100, o.PrimaryVlanId);

    InitUserFcFParamConfig();
    AddUserFcFParamConfig("SelectionEnable", 0);
    o = {};
    // A user value of 0 overrides the bit set in NVRAM, because an empty row is marked by -1 and
    // not by 0.
    EXPECT_EQ(0, PopulateUserPrimFCFVLANIdConfig(nvram, &o));
    EXPECT_EQ(0u, o.SelectionEnable);
    EXPECT_EQ(0x1234, o.PrimaryVlanId);

    // A null argument gives -1 as well, the same result as a record without user values.
    EXPECT_EQ(-1, PopulateUserPrimFCFVLANIdConfig(nullptr, &o));
    EXPECT_EQ(-1, PopulateUserPrimFCFVLANIdConfig(nvram, nullptr));
    InitUserFcFParamConfig();
}

} // namespace
