// The diagnostics parameter table: defaults, storing, value checks, the
// translation into the run record, the loopback support matrix and the
// excluded-target list.
#include <fstream>

#include "diag_fixture.h"

namespace {

// Checks the path of a diagnostics setting from the text table to the run record: the table is
// filled with defaults, values are stored by name, validated for a mode and then copied into a
// DiagParam. The table, the mode flags and the preferences are process-wide, so tests fill the
// table again before each case that depends on defaults and clear the flags they set. Device
// records are mostly bare ones carrying only a PCI id; the exclusion and NVRAM tests open
// simulated ports. Results are compared as plain status numbers, 0 being acceptance.
class DiagParams : public DiagTest {
protected:
    // Preferences of the command-line tool, in the scratch installation directory.
    void prefs(const std::string &lines)
    {
        WEXOSetInstallationDir((dir_ + "/").c_str(), 0);
        WEXOSetReferenceFile();
        // Opening the stream truncates the file, so each call replaces the earlier preferences and
        // an empty string leaves none set.
        std::ofstream(dir_ + "/vgcli.properties") << lines;
    }
    // Returned as a std::string so that EXPECT_EQ compares the text and not two pointers.
    static std::string value(int row) { return UserDiagnosticsParam[row].Value; }
};

TEST_F(DiagParams, InitialisationFillsTheTableForItsArgument)
{
    // The argument picks the default size and loopback type: 0 gives 512 bytes and type 0, while 1
    // and 5 give 8 bytes and their own number as type. 9 gets type 2, so the type is not simply
    // the argument.
    struct Case {
        uint32_t arg;
        const char *size, *type;
    } cases[] = {{0, "512", "0"}, {1, "8", "1"}, {5, "8", "5"}, {9, "8", "2"}};
    for (const Case &c : cases) {
        InitializeUserDiagnosticsTable(c.arg);
        EXPECT_EQ(value(0), "Random") << c.arg;
        EXPECT_EQ(value(1), c.size) << c.arg;
        EXPECT_EQ(value(2), "10") << c.arg;
        EXPECT_EQ(value(5), c.type) << c.arg;
        EXPECT_STREQ(UserDiagnosticsParam[5].Alias, "LT");
    }
    // 6 selects the ELS echo table, and keeps it selected until the flag is cleared.
    InitializeUserDiagnosticsTable(2);
    // 77 marks the ordinary table. It is still there after the calls with 6 and 0, which shows
    // that neither refilled the ordinary rows while the echo table was selected.
    AddUserDiagnosticsData("TC", "77");
    EXPECT_EQ(InitializeUserDiagnosticsTable(6), UserDiagnosticsElsEchoParam);
    EXPECT_STREQ(UserDiagnosticsElsEchoParam[0].Name, "--PayloadPattern");
    EXPECT_STREQ(UserDiagnosticsElsEchoParam[5].Value, "6");
    EXPECT_EQ(InitializeUserDiagnosticsTable(0), UserDiagnosticsElsEchoParam);
    EXPECT_EQ(value(2), "77");
    // Argument 6 leaves this flag set, and as long as it is, even argument 0 answers the echo
    // table.
    bEchoPingTest = 0;
    EXPECT_EQ(InitializeUserDiagnosticsTable(0), UserDiagnosticsParam);
}

TEST_F(DiagParams, StoringMatchesNameOrAliasInAnyCaseAndCutsLongValues)
{
    AddUserDiagnosticsData("tc", "500");
    EXPECT_EQ(value(2), "500");
    AddUserDiagnosticsData("dataPATTERN", "CRPAT");
    EXPECT_EQ(value(0), "CRPAT");
    AddUserDiagnosticsData("NoSuchName", "987");
    // An unknown name is dropped without any report, so the only way to see it is that no row took
    // the value.
    for (int i = 0; i < DIAG_TABLE_ROWS; i++)
        EXPECT_NE(value(i), "987") << i;
    // A value row keeps 19 characters and the terminator: the 25 characters given here lose their
    // last six.
    AddUserDiagnosticsData("OE", "0123456789012345678901234");
    EXPECT_EQ(value(4), "0123456789012345678");
    EXPECT_EQ(GetUserDiagParamValue("TC"), 500u);
    // All bits set stands for a name that was not found, so it can't be told from a stored value
    // of that size.
    EXPECT_EQ(GetUserDiagParamValue("Unknown"), 0xFFFFFFFFu);
    char text[32];
    // The answer is the length of the copied text, 5 for CRPAT.
    EXPECT_EQ(GetUserDiagParamValueStr("DP", text), 5);
    EXPECT_STREQ(text, "CRPAT");
}

TEST_F(DiagParams, NamesResolveByModeList)
{
    // -1 is the answer for a null name as well as for one that the active list lacks.
    EXPECT_EQ(ValidateDiagnosticsParamName(nullptr), -1);
    EXPECT_EQ(ValidateDiagnosticsParamName("lt"), 5);
    EXPECT_EQ(ValidateDiagnosticsParamName("TestIncrement"), 3);
    bFCPingTest = 1;
    // The index belongs to the active list, not to the ordinary table: OE is row 4 there but entry
    // 2 in the ping list. An index must therefore be used with the mode it was resolved in.
    EXPECT_EQ(ValidateDiagnosticsParamName("OE"), 2);
    EXPECT_EQ(ValidateDiagnosticsParamName("DP"), -1);
    AddUserDiagnosticsData("TC", "42");
    EXPECT_EQ(GetUserDiagParamValue("TC"), 42u); // the ping list lands on the ordinary rows
    bFCPingTest = 0;
    bEchoPingTest = 1;
    // Name and alias of the same echo row both give 5, while the ordinary style of alias has no
    // place in this list.
    EXPECT_EQ(ValidateDiagnosticsParamName("--Echo"), 5);
    EXPECT_EQ(ValidateDiagnosticsParamName("-T"), 5);
    EXPECT_EQ(ValidateDiagnosticsParamName("--Type"), -1);
}

TEST_F(DiagParams, ValueChecksByModeWithTheirMessages)
{
    // Status 48 is a value out of range and 60 an index that the mode's list does not have; an
    // accepted value leaves the message empty. Index 0 takes a single pattern character, so 'A'
    // passes as a hex digit and 'g' fails. The limits depend on the mode: 65535 is a valid size in
    // mode 0, but mode 1 stops at 128. The menu flag changes the wording: 65536 as a count fails
    // either way, with a lower bound of 0 or of 1 in the text.
    struct Case {
        int32_t index;
        uint32_t value;
        uint32_t mode;
        uint32_t menu;
        uint32_t rc;
        const char *message;
    } cases[] = {
        {0, 'A', 0, 0, 0, ""},
        {0, 'g', 0, 0, 48, "Data Pattern value must be in hex!"},
        {1, 65535, 0, 0, 0, ""},
        {1, 100, 0, 0, 48, "Data Size value must be 8,16,32,64,128,256,512,1024,2048,4096,8192,16384,32768 or 65535 bytes!"},
        {1, 524287, 0, 0, 48, "Data Size value must be 8,16,32,64,128,256,512,1024,2048,4096,8192,16384,32768 or 65535 bytes!"},
        {1, 2048, 6, 0, 0, ""},
        {1, 4096, 6, 0, 48, "Data Size value must be 256,512,1024 or 2048 bytes!"},
        {1, 256, 1, 0, 48, "Data Size value must be 8,16,32,64 or 128 bytes!"},
        {1, 128, 5, 0, 0, ""},
        {2, 65535, 0, 0, 0, ""},
        {2, 65536, 0, 0, 48, "Test Count value must be 0-65535!"},
        {2, 65536, 0, 1, 48, "Test count value must be from 1 to 65535!"},
        {2, 1001, 6, 0, 48, "Count value must be from 0 to 10000!"},
        {2, 1001, 6, 1, 48, "Test count value must be from 1 to 10000!"},
        {2, 10001, 1, 0, 48, "Test count value must be from 0 to 10000!"},
        {3, 65536, 0, 0, 48, "Test Increment value must be 1-65535!"},
        {3, 61, 6, 0, 48, "Wait Interval value must be from 1 to 60!"},
        {3, 10001, 5, 0, 48, "Test increment value must be from 1 to 10000!"},
        {4, 3, 0, 0, 48, "Error value must be 0 (Ignore), 1 (Stop) or 2 (Loop)!"},
        {5, 4, 0, 0, 0, ""},
        {5, 5, 0, 0, 48, "Invalid diagnostics loopback type (5)!"},
        {6, 12345, 0, 0, 0, ""},
        {7, 0, 0, 0, 60, "Invalid diagnostics option (value)!"},
        // The ping modes check the ping list's indexes.
        {0, 10001, 2, 0, 48, "Test count value must be from 0 to 10000!"},
        {0, 10001, 3, 1, 48, "Test count value must be from 1 to 10000!"},
        {1, 10001, 4, 0, 48, "Test increment value must be from 1 to 10000!"},
        {2, 3, 2, 0, 48, "Error value must be 0 (Ignore), 1 (Stop) or 2 (Loop)!"},
        {3, 0, 2, 0, 60, "Invalid diagnostics option (value)!"},
    };
    for (const Case &c : cases) {
        // The menu flag is read from the global, not passed in, so it has to be set before the
        // call and cleared after the loop.
        bMenu = c.menu;
        char msg[DIAG_TEXT_SIZE] = "";
        EXPECT_EQ(ValidateDiagnosticsParamValue(c.index, c.value, msg, c.mode), c.rc)
            << c.index << " " << c.value << " mode " << c.mode;
        EXPECT_STREQ(msg, c.message) << c.index << " " << c.value << " mode " << c.mode;
    }
    bMenu = 0;
    // Without a message buffer even the valid 'A' is refused with 48, so callers must always pass
    // one.
    EXPECT_EQ(ValidateDiagnosticsParamValue(0, 'A', nullptr, 0), 48u);
}

TEST_F(DiagParams, PreferencesOpenTheLargerSizesAndMaximumIo)
{
    char msg[DIAG_TEXT_SIZE] = "";
    prefs("node.hba.diagnostics.extended.enable=1\nnode.hba.diagnostics.maxio.enable=1\n");
    // Sizes are matched against single values, not a range: with the preferences set 524287
    // passes, while its neighbour 524288 below is refused.
    for (uint32_t v : {131072u, 262144u, 524287u, 1048576u, 2097512u})
        EXPECT_EQ(ValidateDiagnosticsParamValue(1, v, msg, 0), 0u) << v;
    for (uint32_t v : {524288u, 2097152u})
        EXPECT_EQ(ValidateDiagnosticsParamValue(1, v, msg, 0), 48u) << v;
    // Type 5 is refused in mode 0 by the value-check test, which sets no preferences; here it is
    // accepted, and 6 stays out of range.
    EXPECT_EQ(ValidateDiagnosticsParamValue(5, 5, msg, 0), 0u);
    EXPECT_EQ(ValidateDiagnosticsParamValue(5, 6, msg, 0), 48u);
}

TEST_F(DiagParams, CountAgainstIncrement)
{
    AddUserDiagnosticsData("TC", "10");
    AddUserDiagnosticsData("TI", "20");
    // The answers seen here are 2 for a count below the increment (10 against 20), 1 for an
    // increment of 0, and 0 for a usable pair (10 against 5).
    EXPECT_EQ(CompareUserDiagParamValue("TC", "TI"), 2);
    AddUserDiagnosticsData("TI", "0");
    EXPECT_EQ(CompareUserDiagParamValue("TC", "TI"), 1);
    AddUserDiagnosticsData("TI", "5");
    EXPECT_EQ(CompareUserDiagParamValue("TC", "TI"), 0);
    // The pattern row can't be compared as a number and gives -1.
    EXPECT_EQ(CompareUserDiagParamValue("TC", "DP"), -1);
    EXPECT_EQ(CompareUserDiagParamValue("DS", "TI"), 1);
    // 0 is below the increment of 5 and still accepted, because a count of 0 means a continuous
    // run.
    AddUserDiagnosticsData("TC", "0");
    EXPECT_EQ(CompareUserDiagParamValue("TC", "TI"), 0);
}

TEST_F(DiagParams, CopyAdjustsSizesByChipKindAndMode)
{
    // The same text gives different sizes by chip: 65536 stays on one and drops to 65535 on
    // another, and 65535 is raised to 65536 on a third. Modes 1 and 2 limit the size to 128, so
    // both 512 and 4096 end there, and 9999999 is cut to the largest size, 2097512.
    struct Case {
        uint16_t device;
        const char *size;
        uint32_t mode;
        int32_t expected;
    } cases[] = {
        {ZDEV_CNA_G2_V9M, "65536", 0, 65536}, {ZDEV_2G_PCIX_B, "65536", 0, 65535},
        {ZDEV_CNA_G4_A, "65535", 0, 65536},   {ZDEV_8G_A, "65535", 0, 65535},
        {ZDEV_8G_A, "512", 1, 128},           {ZDEV_8G_A, "4096", 2, 128},
        {ZDEV_8G_A, "9999999", 0, 2097512},
    };
    for (const Case &c : cases) {
        CoreDevice *d = bare_dev(c.device);
        // The table outlives a case, so it is filled again before the next size is stored.
        InitializeUserDiagnosticsTable(2);
        AddUserDiagnosticsData("DS", c.size);
        DiagParam p;
        memset(&p, 0, sizeof p);
        CopyUserDiagnosticsDataToDiagTable(d, &p, c.mode);
        EXPECT_EQ(p.DataSize, c.expected) << std::hex << c.device << " " << c.size;
        // 30 is the instance that bare_dev gives its records.
        EXPECT_EQ(p.iAdapterNumber, 30u);
    }
}

TEST_F(DiagParams, CopyPatternTypesCountsAndLoopbackType)
{
    // Named patterns match in any case and give types 1 to 3, the custom flag gives 4, and a
    // two-digit hex text gives 5 with that byte repeated over the whole pattern: "A5" fills each
    // byte with 0xA5.
    struct Case {
        const char *pattern;
        uint32_t custom;
        uint32_t type;
        uint8_t byte;
    } cases[] = {{"Random", 0, 0, 0}, {"crpat", 0, 1, 0}, {"CJTPAT", 0, 2, 0}, {"cspat", 0, 3, 0},
                 {"0102030405060708", 1, 4, 0}, {"55", 0, 5, 0x55}, {"A5", 0, 5, 0xA5}};
    const uint8_t custom[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Custom bytes are held in a process-wide buffer beside the table, and a type 4 record is
    // expected to carry these eight.
    memcpy(CustomizedDataPattern, custom, 8);
    for (const Case &c : cases) {
        InitializeUserDiagnosticsTable(5);
        AddUserDiagnosticsData("DP", c.pattern);
        bCustomPattern = c.custom;
        // Cleared for each case, because only a random pattern should turn it on; a 1 left from
        // the first case would fail the later ones.
        g_bGenerateRandom = 0;
        DiagParam p;
        memset(&p, 0, sizeof p);
        // A null device is accepted in mode 0: pattern, count and type are still filled in.
        CopyUserDiagnosticsDataToDiagTable(nullptr, &p, 0);
        EXPECT_EQ(p.PatternType, c.type) << c.pattern;
        EXPECT_EQ(g_bGenerateRandom, c.type == 0 ? 1u : 0u) << c.pattern;
        if (c.type == 4) {
            EXPECT_EQ(memcmp(p.DataPattern, custom, 8), 0);
        }
        if (c.type == 5) {
            for (uint8_t b : p.DataPattern)
                EXPECT_EQ(b, c.byte) << c.pattern;
        }
        EXPECT_EQ(p.LoopbackType, 5u);
        EXPECT_EQ(p.DataIntegrityCheck, 1u);
        EXPECT_EQ(p.TestCount, 10u);
        EXPECT_EQ(p.Continuous, 0u);
    }
    bCustomPattern = 0;
    InitializeUserDiagnosticsTable(2);
    AddUserDiagnosticsData("TC", "0");
    DiagParam p;
    memset(&p, 0, sizeof p);
    CopyUserDiagnosticsDataToDiagTable(nullptr, &p, 0);
    EXPECT_EQ(p.Continuous, 1u);
    EXPECT_EQ(p.DataIntegrityCheck, 0u);
    // The same record filled again for a count of 10 is no longer continuous.
    AddUserDiagnosticsData("TC", "10");
    CopyUserDiagnosticsDataToDiagTable(nullptr, &p, 0);
    EXPECT_EQ(p.TestCount, 10u);
    EXPECT_EQ(p.Continuous, 0u);
}

TEST_F(DiagParams, RandomPatternsAreEightBytes)
{
    uint32_t words[9];
    for (int round = 0; round < 20; round++) {
        // The ninth word is a guard behind the eight that are filled. Each pattern byte takes a
        // full 32-bit word, so a changed guard would mean a write past the caller's array.
        words[8] = 0xA5A5A5A5u;
        GenerateRandomPattern(words);
        for (int i = 0; i < 8; i++)
            EXPECT_LE(words[i], 255u);
        EXPECT_EQ(words[8], 0xA5A5A5A5u);
        // The upper bound is inclusive: 8 is a permitted answer, so an array indexed with it
        // directly needs nine entries.
        EXPECT_LE(GenerateIndex(), 8u);
    }
}

TEST_F(DiagParams, LoopbackSupportMatrix)
{
    // Support depends on chip, loopback type, pattern and preferences together. ZDEV_16G_A runs
    // type 1 with Random but not with CJTPAT; ZDEV_CNA_G2_V9M needs both preferences for type 1
    // and only the first for type 2. Status 48 is a refused combination.
    struct Case {
        uint16_t device;
        const char *type;
        const char *pattern;
        bool v9m_pref, int_pref;
        uint32_t rc;
    } cases[] = {
        {ZDEV_8G_A, "0", "Random", false, false, 0},       {ZDEV_CNA_GEN1, "0", "Random", false, false, 48},
        {ZDEV_8G_A, "1", "Random", false, false, 0},       {ZDEV_CNA_10G_B, "4", "Random", false, false, 0},
        {ZDEV_CNA_G2_V9M, "1", "Random", true, false, 48}, {ZDEV_CNA_G2_V9M, "1", "Random", true, true, 0},
        {ZDEV_16G_A, "1", "Random", false, false, 0},      {ZDEV_16G_A, "1", "CJTPAT", false, false, 48},
        {ZDEV_CNA_G2_C, "1", "Random", false, false, 48},  {ZDEV_8G_A, "2", "CRPAT", false, false, 0},
        {ZDEV_CNA_G2_V9M, "2", "Random", false, false, 48}, {ZDEV_CNA_G2_V9M, "2", "Random", true, false, 0},
        {ZDEV_CNA_G3_FC, "2", "cspat", false, false, 48},  {ZDEV_CNA_G3_FC, "2", "55", false, false, 0},
        {ZDEV_CNA_G4_A, "3", "CRPAT", false, false, 0},    {ZDEV_CNA_G3_FC, "3", "CRPAT", false, false, 48},
        {ZDEV_CNA_G3_FC, "3", "Random", false, false, 0},  {ZDEV_16G_A, "3", "Random", false, false, 48},
        {ZDEV_8G_A, "5", "Random", false, false, 0},       {ZDEV_2G_A, "5", "Random", false, false, 48},
        {ZDEV_2G_A, "6", "CRPAT", false, false, 0},        {ZDEV_8G_A, "7", "Random", false, false, 48},
    };
    for (const Case &c : cases) {
        std::string p;
        if (c.v9m_pref)
            p += "node.fcoe.v9m.loopback.enable=1\n";
        if (c.int_pref)
            p += "node.cna.diag.intloopback.enable=1\n";
        // Written for every case, even when empty, so that the preferences of the case before do
        // not stay in force.
        prefs(p);
        InitializeUserDiagnosticsTable(2);
        AddUserDiagnosticsData("LT", c.type);
        AddUserDiagnosticsData("DP", c.pattern);
        EXPECT_EQ(CheckSupportedLoopbackType(bare_dev(c.device)), c.rc)
            << std::hex << c.device << " LT " << c.type << " " << c.pattern;
    }
    // A missing device is told apart from an unsupported type: 8, not 48.
    EXPECT_EQ(CheckSupportedLoopbackType(nullptr), 8u);
}

TEST_F(DiagParams, ExclusionListAgainstDiscoveredTargets)
{
    // This port has no discovered targets, and that alone decides the answer.
    CoreDevice *none = open_dev(P2P_PORT, true);
    EXPECT_EQ(CheckExDevicesToRunDiagnostics(none), 119u); // even with an empty list
    CoreDevice *d = open_dev(LOOP_PORT, true);
    // The answers below depend on there being exactly two targets, so the test stops here if
    // discovery gave another number.
    ASSERT_EQ(GetDiscTargetCount(d), 2u);
    EXPECT_EQ(CheckExDevicesToRunDiagnostics(d), 0u);

    ASSERT_EQ(AddDeviceToDisableList(wwn(kT1).data(), 0), 0u);
    // One of two targets is excluded, which leaves one to test, so the run may go ahead.
    EXPECT_EQ(CheckExDevicesToRunDiagnostics(d), 0u);
    ASSERT_EQ(AddDeviceToDisableList(wwn(kT2).data(), 1), 0u);
    EXPECT_EQ(CountDisableDiagDeviceList(), 2u);
    EXPECT_EQ(CheckExDevicesToRunDiagnostics(d), 45u); // every target excluded

    DeleteDeviceFromDisableDiagList(wwn(kT1).data());
    EXPECT_EQ(FindDeviceInDisableDiagList(wwn(kT1).data()), nullptr);
    ASSERT_NE(FindDeviceInDisableDiagList(wwn(kT2).data()), nullptr);
    // The list again holds two entries for two targets, but one of them was never discovered. The
    // count alone would look like full exclusion; the names decide, and the answer is 46 instead
    // of 45.
    ASSERT_EQ(AddDeviceToDisableList(wwn("50:0a:f5:c1:00:00:ee:01").data(), 2), 0u);
    EXPECT_EQ(CheckExDevicesToRunDiagnostics(d), 46u); // a missing one within the count
    DeleteAllDeviceFromDisableDiagList();
    EXPECT_EQ(CountDisableDiagDeviceList(), 0u);
    // Emptying the list also resets its head, so later calls do not follow freed entries.
    EXPECT_EQ(g_NLXDisableDiagDeviceList, nullptr);
}

TEST_F(DiagParams, OemCardIsRecognisedFromItsNvram)
{
    CoreDevice *d = open_dev(LOOP_PORT);
    EXPECT_EQ(isDellGostraCard(d), 0u);
    // Both variables must match: 128 alone is not enough, since changing only 127 to another
    // vendor below turns the answer back to 0. They are set in the record's own NVRAM image.
    ASSERT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 128, ZSUBSYS_OEM_GOSTRA_B), 0u);
    ASSERT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127, ZASTREL_PCI_VENDOR_ID), 0u);
    EXPECT_EQ(isDellGostraCard(d), 1u);
    ASSERT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127, ZSSVID_IBM), 0u);
    EXPECT_EQ(isDellGostraCard(d), 0u);
    EXPECT_EQ(isDellGostraCard(nullptr), 0u);
}

} // namespace
