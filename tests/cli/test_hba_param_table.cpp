// The HBA parameter table: every row with an accepted value, its boundary
// and a rejected value with its text; the name checks and the user table.
#include "cli_fixture.h"

namespace {

class HbaParamTable : public CliTest {};

struct Row {
    const char *name;
    const char *alias;
    const char *boundary; // highest accepted value (or the word form)
    const char *rejected;
    const char *text; // null: refused without a text
};

const Row kRows[39] = {
    {"DataRate", "DR", "7", "8", "Invalid input, data rate must be from 0 to 5!"},
    {"ConnectionOption", "CO", "3", "4",
     "Invalid input, connection option must be from 0 to 2 (From 0 to 3 for 1Gb HBA)!"},
    {"EnableFCTape", "EF", "Enable", "2", "Invalid input, FC tape support enable option must be 0 or 1!"},
    {"MaximumLunsPerTarget", "ML", "256", "7", "Maximum LUNs Per Target value must be 0,8,16,32,64,128 or 256!"},
    {"EnableHardLoopID", "HL", "1", "2", "Invalid input, hardLoop ID enable option must be 0 or 1!"},
    {"HardLoopID", "HD", "125", "126", "Invalid input, hard lop ID value must be from 0 to 125!"},
    {"FrameSize", "FR", "2112", "4096", "Invalid input, FC frame size value must be 512, 1024,2048 or 2112!"},
    {"EnableLIPFullLogin", "FL", "1", "2", "Invalid input, lip full login enable option must be 0 or 1!"},
    {"EnableLIPReset", "LP", "1", "2", "Invalid input, lip reset enable option must be 0 or 1!"},
    {"EnableTargetReset", "TR", "1", "2", "Invalid input, target reset enable option must be 0 or 1!"},
    {"EnableExtendedLogging", "EL", "1", "2", "Invalid input, extended error logging enable option must be 0 or 1!"},
    {"ResetDelay", "RD", "255", "256", "Invalid input, loop reset delay value must be from 0 to 255!"},
    {"LoginRetryCount", "LR", "255", "256", "Invalid input, login retry count value must be from 0 to 255!"},
    {"LinkDownTimeout", "LT", "240", "241", "Invalid input, link down time out value must be from 0 to 240!"},
    {"LinkDownError", "LD", nullptr, "0", "Unsupported HBA parameter 'Link Down Error' (Driver/OS limitation)!"},
    {"PortDownRetryCount", "PD", "255", "256", "Invalid input, port down retry value must be from 0 to 255!"},
    {"ExecutionThrottle", "ET", "65535", "65536", "Invalid input, execution throttle value must be from 1 to 65535!"},
    {"FastErrorReporting", "FE", nullptr, "1",
     "Unsupported HBA parameter 'Fast Error Reporting' (Driver/OS limitation)!"},
    {"OperationMode", "OM", "6", "4", "Invalid input, operation mode value must be 0,5 or 6!"},
    {"InterruptDelayTimer", "ID", "255", "256", "Invalid input, interrupt delay timer value must be from 0 to 255!"},
    {"EnableBIOS", "EB", "enable", "2", "Invalid input, legacy BIOS support enable option must be 0 or 1!"},
    {"EnableReceiveOutOfOrderFrame", "EO", nullptr, "0", nullptr},
    {"DescendingLoopIDSearch", "DS", "1", "2",
     "Invalid input, descending loop ID search enable option must be 0 or 1!"},
    {"EnableLR", "EE", "1", "2", "Invalid input, LR support enable option must be 0 or 1!"},
    {"EnableSelectableBoot", "ES", "1", "2",
     "Invalid input, legacy BIOS selectable boot enable option must be 0 or 1!"},
    {"EnableFabricAssignWWN", "FN", "1", "2", "Invalid input, fabric assign WWN enable option must be 0 or 1!"},
    {"EnableFabricAssignBootLun", "FB", "1", "2",
     "Invalid input, fabric assign boot LUN enable option must be 0 or 1!"},
    {"EnableDPort", "DP", "1", "2", "Invalid input, diagnostics port enable option must be 0 or 1!"},
    {"EnableDistanceSupport", "ED", "1", "2", "Invalid input, LR support enable option must be 0 or 1!"},
    {"EnableMinSpeed", "MS", "1", "2", "Invalid input, minimum speed enable option must be 0 or 1!"},
    {"PreferFCP", "PF", "1", "2", "Invalid input, FCP prefer enable option must be 0 or 1!"},
    {"EnablePLWT", "EC", "1", "2", "Invalid input, plwt enable option must be 0 or 1!"},
    {"EnableSelectiveLogin", "SL", "1", "2", "Invalid input, selective login enable option must be 0 or 1!"},
    {"EnableSelectiveLUN", "LL", "1", "2", "Invalid input, selective LUN login enable option must be 0 or 1!"},
    {"ForceWorldLogin", "WL", "1", "2", "Invalid input, world login enable option must be 0 or 1!"},
    {"NVMeEnable", "NE", "1", "2", "Invalid input, FC NVMe enable option must be 0 or 1!"},
    {"PortDisable", "PS", "DISABLE", "2", "Invalid input, port disable option must be 0 or 1!"},
    {"FabricPriority", "FP", "1", "2", "Invalid input, fabric priority enable option must be 0 or 1!"},
    {"VirtualLane", "VL", "1", "2", "Invalid input, virtual lane optionn must be 0 or 1!"},
};

TEST_F(HbaParamTable, EveryRowAcceptsItsBoundaryAndRejectsWithItsText)
{
    for (uint32_t i = 0; i < 39; i++) {
        const Row &r = kRows[i];
        EXPECT_STREQ(r.name, User_NVRam_Entry[i].Name) << i;
        EXPECT_STREQ(r.alias, User_NVRam_Entry[i].Alias) << i;
        EXPECT_EQ(-1, User_NVRam_Entry[i].Value) << i;
        if (r.boundary != nullptr) {
            std::string v = r.boundary;
            bParseErr = 0;
            EXPECT_EQ(0u, ParseNVRAMParameter(r.alias, &v[0])) << r.name;
            EXPECT_EQ(0u, bParseErr) << r.name;
            EXPECT_EQ(i, ValidateParamName(r.name));
            std::string lower = r.name;
            for (char &c : lower)
                c = (char)tolower(c);
            EXPECT_EQ(i, ValidateParamName(lower.c_str())) << r.name;
        }
        memset(g_ParseErrMsg, 0, sizeof(g_ParseErrMsg));
        bParseErr = 0;
        std::string v = r.rejected;
        EXPECT_EQ(0xFFFFFFFFu, ParseNVRAMParameter(r.name, &v[0])) << r.name;
        EXPECT_EQ(1u, bParseErr) << r.name;
        EXPECT_STREQ(r.text != nullptr ? r.text : "", g_ParseErrMsg) << r.name;
    }
}

TEST_F(HbaParamTable, WordsNumbersAndNames)
{
    std::string v = "enable";
    EXPECT_EQ(0u, ParseNVRAMParameter("EnableBIOS", &v[0]));
    EXPECT_STREQ("1", v.c_str());
    v = "Enable";
    EXPECT_EQ(0xFFFFFFFFu, ParseNVRAMParameter("DataRate", &v[0]));
    EXPECT_STREQ("", g_ParseErrMsg);
    for (const char *bad : {"+1", " 1", "0x1", "1 ", "-1"}) {
        v = bad;
        EXPECT_EQ(0xFFFFFFFFu, ParseNVRAMParameter("DR", &v[0])) << bad;
    }
    v = "0";
    EXPECT_EQ(0u, ParseNVRAMParameter("ExecutionThrottle", &v[0]));
    v = "1";
    EXPECT_EQ(0xFFFFFFFFu, ParseNVRAMParameter("Unknown", &v[0]));
    EXPECT_STREQ("Invalid option 'Unknown'!", g_ParseErrMsg);
    bParseErr = 0;
    EXPECT_EQ(0xFFFFFFFFu, ParseNVRAMParameter("", &v[0]));
    EXPECT_EQ(1u, bParseErr);
    EXPECT_EQ(0xFFFFFFFFu, ValidateParamValue(39, 0));
    EXPECT_STREQ("Invalid HBA parameter name/value!", g_ParseErrMsg);
    EXPECT_EQ(0xFFFFFFFFu, ValidateParamValue(17, 0));
}

TEST_F(HbaParamTable, UserValuesByNameOrAlias)
{
    AddUserNVRAMConfig("PD", 30);
    AddUserNVRAMConfig("ps", 1);
    AddUserNVRAMConfig("Unknown", 5);
    EXPECT_EQ(30, RetrieveValueFromUserNVRAMConfig("PortDownRetryCount"));
    EXPECT_EQ(1, RetrieveValueFromUserNVRAMConfig("PortDisable"));
    int set = 0;
    for (const UserNVRamEntry &e : User_NVRam_Entry)
        set += e.Value != -1;
    EXPECT_EQ(2, set);
    EXPECT_EQ(-1, RetrieveValueFromUserNVRAMConfig("Unknown"));
    InitializeParamTable();
    EXPECT_EQ(-1, RetrieveValueFromUserNVRAMConfig("PD"));
}

} // namespace
