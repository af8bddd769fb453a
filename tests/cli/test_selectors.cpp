// The adapter, target and LUN selectors and the per-target entries:
// accepted forms, failures with their codes and texts.
#include <algorithm>

#include "conffiles/binding.h"
#include "inventory/inventory.h"
#include "cli_fixture.h"

namespace {

class Selectors : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        FreeBeaconTargetList();
    }
    void TearDown() override
    {
        FreeBeaconTargetList();
        CliTest::TearDown();
    }
    static std::string error() { return bParseErr != 0 ? g_ParseErrMsg : "<none>"; }
};

const uint8_t kName[8] = {0x21, 0x00, 0x00, 0x24, 0xff, 0x12, 0x34, 0x56};

TEST_F(Selectors, AdapterForms)
{
    struct Case {
        const char *text;
        std::function<bool()> state;
        const char *error;
    };
    const Case cases[] = {
        {"ALL", [] { return bAllHBA == 1; }, nullptr},
        {"aLl", [] { return bAllHBA == 1; }, nullptr},
        {"21000024ff123456", [] { return bSearchByDevWWPN == 1 && memcmp(deviceWWPortName, kName, 8) == 0; }, nullptr},
        {"21-00-00-24-ff-12-34-56", [] { return memcmp(deviceWWPortName, kName, 8) == 0; }, nullptr},
        {"21.00.00.24.FF.12.34.56", [] { return memcmp(deviceWWPortName, kName, 8) == 0; }, nullptr},
        {"0", [] { return bSearchByDevNumber == 1 && deviceNumber == 0; }, nullptr},
        {"128", [] { return bSearchByDevNumber == 1 && deviceNumber == 128; }, nullptr},
        {"129", [] { return bSearchByDevNumber == 0 && deviceNumber == 129; }, "HBA instance number must be from 0 to 128!"},
        {"123456", [] { return deviceNumber == 123456; }, "HBA instance number must be from 0 to 128!"},
        {"1a", [] { return deviceNumber == -1; }, "Invalid HBA number!"},
        {"-1", [] { return bSearchByDevNumber == 0; }, "Invalid HBA number!"},
        // The operand is shown, not the bytes a failed conversion left.
        {"21000024ff12345g", [] { return bSearchByDevWWPN == 0; }, "Unable to find the specified HBA (WWPN 21000024ff12345g)!"},
        {"", [] { return true; }, ""},
    };
    for (const Case &c : cases) {
        InitializeParameters();
        ParseHBAId(c.text);
        EXPECT_TRUE(c.state()) << c.text;
        EXPECT_EQ(c.error != nullptr ? c.error : "<none>", error()) << c.text;
    }
}

TEST_F(Selectors, TargetAndLunForms)
{
    struct Case {
        void (*parse)(const char *);
        const char *text;
        std::function<bool()> state;
        const char *error;
    };
    const Case cases[] = {
        {ParseTargetId, "21000024ff123456", [] { return bSearchByTargetWWPN == 1; }, nullptr},
        {ParseTargetId, "0a0b0c", [] { return bSearchByTargetPortID == 1 && targetPortID[1] == 0x0b; }, nullptr},
        {ParseTargetId, "0a:0b:0c", [] { return bSearchByTargetPortID == 1; }, nullptr},
        {ParseTargetId, "0a-0b-0c-0d", [] { return bSearchByTargetPortID == 0; }, "Invalid Port ID!"},
        {ParseTargetId, "0a.0b.0c", [] { return true; }, "Invalid Port ID!"},
        {ParseTargetId, "xyz", [] { return true; }, "Invalid Port ID!"},
        {ParseTargetId, "", [] { return bAllTarget == 1; }, nullptr},
        {ParseTargetId, nullptr, [] { return bAllTarget == 1; }, nullptr},
        {ParseTargetId, "21000024ff12345z", [] { return bSearchByTargetWWPN == 0; }, "Invalid World Wide Port Name!"},
        {RetrieveTargetWWNN, "20000024ff123456", [] { return bSearchByTargetWWNN == 1; }, nullptr},
        {RetrieveTargetWWNN, "2000", [] { return true; }, "Invalid World Wide Node Name!"},
        {ParseLunId, "0", [] { return lunID == 0 && bAllLun == 0; }, nullptr},
        {ParseLunId, "65534", [] { return lunID == 65534; }, nullptr},
        {ParseLunId, "65535", [] { return lunID == 0xFFFF; }, "Invalid LUN ID!"},
        {ParseLunId, "x", [] { return true; }, "Invalid LUN ID!"},
        {ParseLunId, "", [] { return bAllLun == 1; }, nullptr},
    };
    for (const Case &c : cases) {
        InitializeParameters();
        c.parse(c.text);
        EXPECT_TRUE(c.state()) << (c.text ? c.text : "null");
        EXPECT_EQ(c.error != nullptr ? c.error : "<none>", error()) << (c.text ? c.text : "null");
    }
    // The target's own failure is only a parse error: nothing is shown,
    // also with XML output, where the dispatcher writes the one report.
    bXmlOutPut = 1;
    RetrieveTargetWWPN("bad");
    EXPECT_TRUE(lines().empty());
    EXPECT_STREQ("Invalid World Wide Port Name!", g_ParseErrMsg);
    EXPECT_EQ(0u, parse({"-x", "-t", "1", "21000024ff12345z"}));
    std::vector<std::string> doc = lines();
    EXPECT_EQ(1, std::count(doc.begin(), doc.end(), std::string("    <Status> 1 </Status>")));
    EXPECT_TRUE(parses(lines()));
}

TEST_F(Selectors, TargetGroups)
{
    const char *nn = "20000024ff123456", *pn = "21000024ff123456";
    EXPECT_EQ(0u, ParseTargetWWN(nn, pn));
    EXPECT_EQ(132u, ParseTargetWWN("bad", pn));
    EXPECT_STREQ("Invalid World Wide Node Name!", g_ParseErrMsg);
    InitializeParameters();
    EXPECT_EQ(132u, ParseTargetWWN(nn, "bad"));
    EXPECT_STREQ("Invalid World Wide Port Name!", g_ParseErrMsg);
    InitializeParameters();
    EXPECT_EQ(0u, ParseTargetWWNAndLunId(nn, pn, "3"));
    EXPECT_EQ(3, lunID);
    EXPECT_EQ(133u, ParseTargetWWNAndLunId(nn, pn, "65535"));
    EXPECT_STREQ("Invalid LUN ID!", g_ParseErrMsg);
}

TEST_F(Selectors, SelectiveLunAndBindingEntries)
{
    const char *nn = "20000024ff123456", *pn = "21000024ff123456";
    // Options are checked before the list is asked.
    EXPECT_EQ(135u, ParseSelectiveLUNParameters(nn, pn, "1", "10"));
    EXPECT_STREQ("Invalid option - 0 for disable, 1 for enable!", g_ParseErrMsg);
    EXPECT_EQ(133u, ParseSelectiveLUNParameters(nn, pn, "65535", "1"));
    EXPECT_EQ(132u, ParseSelectiveLUNParameters(nn, "x", "1", "1"));
    InitializeParameters();
    EXPECT_EQ(0u, ParseSelectiveLUNParameters(nn, pn, "1", "ENABLE"));
    EXPECT_STREQ("", g_ParseErrMsg);
    ASSERT_NE(nullptr, g_headlunitemlist);
    EXPECT_EQ(1, g_headlunitemlist->LunId);
    EXPECT_EQ(1u, g_headlunitemlist->Enable);

    struct Case {
        const char *nn, *pn, *pid, *tid;
        uint32_t rc;
        const char *text;
    };
    const Case cases[] = {
        {nn, pn, "010203", "", 130, "Invalid World Wide Port Name!"},
        {"x", pn, "010203", "1", 130, "Invalid World Wide Node Name!"},
        {nn, "x", "010203", "1", 130, "Invalid World Wide Port Name!"},
        {nn, pn, "0102", "1", 131, ""},
        {nn, pn, "010203", "abc", 111, "Invalid number!"},
        {nn, pn, "010203", "256", 111, "Target ID value must be 0-254!"},
    };
    for (const Case &c : cases) {
        InitializeParameters();
        EXPECT_EQ(c.rc, ParsePBParameters(c.nn, c.pn, c.pid, c.tid)) << c.tid;
        EXPECT_EQ(1u, bParseErr) << c.tid;
        EXPECT_STREQ(c.text, g_ParseErrMsg) << c.tid;
    }
    // 255 passes the id check and reaches the binding list.
    InitializeParameters();
    EXPECT_NE(111u, ParsePBParameters(nn, pn, "010203", "255"));
}

TEST_F(Selectors, LinkSpeedEntries)
{
    const char *pn = "21000024ff123456";
    EXPECT_EQ(0u, AddTargetToTargetCmdList(pn, "16", 2, 0));
    ASSERT_NE(nullptr, g_BeaconTargetList);
    EXPECT_EQ(0u, AddTargetToTargetCmdList(pn, "32", 2, 1)); // already listed: unchanged
    EXPECT_EQ(nullptr, g_BeaconTargetList->Next);
    EXPECT_EQ(0u, bParseErr);

    EXPECT_EQ(119u, AddTargetToTargetCmdList("21000024ff123457", "12", 2, 1));
    EXPECT_STREQ("Unsupported command line option '12'!", g_ParseErrMsg);
    InitializeParameters();
    EXPECT_EQ(132u, AddTargetToTargetCmdList(pn, "16", 2, 2));
    EXPECT_EQ(0u, bParseErr);
    EXPECT_EQ(132u, AddTargetToTargetCmdList("", "16", 2, 0));
    EXPECT_STREQ("Invalid World Wide Port Name!", g_ParseErrMsg);
    EXPECT_EQ(130u, AddTargetToTargetCmdList("2100", "16", 2, 0));
}

} // namespace
