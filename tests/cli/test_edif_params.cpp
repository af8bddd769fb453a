// The EDIF security configuration parameters: word maps, the checks of
// list, add, delete and set, the parsed parameter list, and a shared
// secret that never reaches a message, the screen or the log.
#include <dlfcn.h>

#include "cli/edif_params.h"
#include "cli_fixture.h"

namespace {

// Checks the EDIF parser at three levels: the functions that translate words, the two parse
// functions that validate an input, and the two add functions that turn it into list records. Most
// tests are tables whose rows call one function and compare its status, the globals and the
// message or record it left. The list and the debug switch are shared by the whole process, so the
// fixture resets them around each test. The log lines gathered here let the last test search the
// log for the secret. The vector is a function-local static, so it exists even if something logs
// before main starts.
std::vector<std::string> &log_lines()
{
    static std::vector<std::string> lines;
    return lines;
}

} // namespace

// The library's log lines, kept for the test and passed on.
extern "C" uint32_t WEXOOSSLogMessage(int32_t type, const char *text)
{
    using Fn = uint32_t (*)(int32_t, const char *);
    // RTLD_NEXT looks up the next definition after this one, so the call reaches the library and
    // does not come back here. The lookup runs once and the pointer is kept. If nothing is found,
    // the line is still recorded and 0 is returned.
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "WEXOOSSLogMessage"));
    // A null text is stored as an empty string, because building a std::string from a null pointer
    // is undefined.
    log_lines().push_back(text != nullptr ? text : "");
    return real != nullptr ? real(type, text) : 0;
}

namespace {

class EdifParams : public CliTest {
protected:
    // The log is cleared last, so lines written during the set-up do not count towards the test.
    void SetUp() override
    {
        CliTest::SetUp();
        DeleteEConfigParametersList();
        log_lines().clear();
    }
    // Turns debug messages off here as well, because a failed ASSERT leaves the test body before
    // its own reset is reached.
    void TearDown() override
    {
        SetCoreEnableDebugMessage(0);
        DeleteEConfigParametersList();
        CliTest::TearDown();
    }
    // Calls the parameter parser directly, without the argument passes. The three globals are
    // reset first, so each check sees only what this call left; an operation of -1 afterwards
    // means that the parser set none.
    uint32_t parse(const char *cmd, const char *param, const char *value)
    {
        bParseErr = 0;
        g_ParseErrMsg[0] = '\0';
        g_CmdOperation = -1;
        return ParseEConfigParameters(cmd, param, value, g_ParseErrMsg);
    }
    // Does the same for the variant that also takes a section, which decides which parameters are
    // accepted.
    uint32_t parse_ex(const char *cmd, const char *section, const char *param, const char *value)
    {
        bParseErr = 0;
        g_ParseErrMsg[0] = '\0';
        g_CmdOperation = -1;
        return ParseEConfigParametersEx(cmd, section, param, value, g_ParseErrMsg);
    }
};

TEST_F(EdifParams, WordMaps)
{
    EXPECT_EQ(0u, GetEDifCmdOption("/list"));
    EXPECT_EQ(0u, GetEDifCmdOption("--LIST"));
    EXPECT_EQ(1u, GetEDifCmdOption("/add"));
    EXPECT_EQ(2u, GetEDifCmdOption("--del"));
    EXPECT_EQ(3u, GetEDifCmdOption("--Set"));
    // An unknown word and a null both give 0, the same number as "list", so a result of 0 does not
    // prove that the word was a list command.
    EXPECT_EQ(0u, GetEDifCmdOption("--other"));
    EXPECT_EQ(0u, GetEDifCmdOption(nullptr));
    // One leading dash or slash is dropped and the rest is lowered before the lookup; a word
    // without a mapping comes back as it is.
    EXPECT_STREQ("vmware", GetKeyName("-VMware"));
    EXPECT_STREQ("word", GetKeyName("word"));
    // The value expected for null is the word of the call just above, so keep these two lines
    // together and in this order.
    EXPECT_STREQ("word", GetKeyName(nullptr));
    EXPECT_STREQ("disable_encryption", GetKeyName("/gmac"));
    // Unlike GetKeyName, this function leaves a word with a slash untouched. Only the dash form is
    // translated, so "-reauthtime" becomes "reauth_time" and "/reauthtime" stays.
    EXPECT_STREQ("/gmac", GetGroupMemberName("/gmac"));
    EXPECT_STREQ("/reauthtime", GetGroupMemberName("/reauthtime"));
    EXPECT_STREQ("reauth_time", GetGroupMemberName("-reauthtime"));
    EXPECT_STREQ("disabled_remotes", GetGroupName("remotes"));
    EXPECT_STREQ("sharedsecret", GetGroupName("sharedsecret"));
    // Some results are only prefixes that still need a number, such as "shared_secret_" and
    // "remote_", while "rekey_1" is already complete.
    EXPECT_STREQ("shared_secret_", GetSubGroupName("SharedSecret"));
    EXPECT_STREQ("rekey_1", GetSubGroupName("rekey"));
    EXPECT_STREQ("rekey_1", GetGroupNameFromMember("reauth_time"));
    EXPECT_STREQ("remote_", GetGroupNameFromMember("-wwpn"));
    EXPECT_STREQ("remote_", GetGroupNameFromMember(nullptr));
    // Matches the bare prefix in either case; a name that already has its number, such as
    // "remote_1", does not match.
    EXPECT_EQ(1u, CheckRemoteHostName("REMOTE_"));
    EXPECT_EQ(0u, CheckRemoteHostName("remote_1"));
    EXPECT_EQ(0u, CheckRemoteHostName(nullptr));
}

TEST_F(EdifParams, ParseTable)
{
    struct Case {
        const char *cmd, *param, *value;
        uint32_t rc;
        int32_t op;
        const char *text;
    };
    // Failures do not share one status. A key size of 192 returns 192 itself, "abc" returns
    // 0xFFFFFFFF, a malformed wwpn gives 130 and most other refusals give 225. Callers can
    // therefore only test for nonzero. The operation is normally set on success alone, but the
    // refused "-esp aes" already has 212. Messages may carry the translated name: "--del remotes"
    // is reported as disabled_remotes.
    const Case cases[] = {
        {"--list", "auth", "all", 0, 210, ""},
        {"/list", "rekey", "-reauthtime", 0, 211, ""},
        {"--list", "remotes", "-wwpn", 225, -1, "Invalid command line option (-wwpn)!"},
        {"--list", "remote_2", "x", 0, 211, ""},
        {"--list", "auth", "-nosuch", 225, -1, "Unknown parameter name input (-nosuch)!"},
        {"--list", "nosuch", "all", 225, -1, "Unknown parameter name input (nosuch)!"},
        {"--list", "", "all", 225, -1, "Invalid command line input!"},
        {"--set", "-keysize", "192", 192, -1, "Key size must be 128 or 256!"},
        {"--set", "-keysize", "abc", 0xFFFFFFFFu, -1, "Unsupported key size (abc)!"},
        {"--set", "-keysize", "256", 0, 212, ""},
        {"--set", "-gmac", "YES", 0, 212, ""},
        {"--set", "/ikeauth", "maybe", 225, -1, "Unsupported ike auth direct child option (maybe)!"},
        {"--set", "-load", "0", 225, -1, "Unsupported config load option (0)!"},
        {"--set", "-load", "3", 0, 212, ""},
        {"--set", "-reauthtime", "x", 0xFFFFFFFFu, -1, "Invalid reauth time (x)!"},
        {"--set", "-jittertime", "5", 0, 212, ""},
        {"--set", "-wwpn", "", 225, -1, "Invalid input, wwpn cannot be empty!"},
        {"--set", "-wwpn", "21zz", 130, -1, "Invalid wwpn (21zz)!"},
        {"--set", "remote_3", "2100002400000001", 0, 212, ""},
        {"--set", "-esp", "aes", 0xFFFFFFFFu, 212, "Unsupported esp key (aes)!"},
        {"--set", "-nosuch", "v", 225, -1, "Unsupported config option (-nosuch=v)!"},
        {"--add", "-wwpn", "2100002400000001", 0, 213, ""},
        {"--add", "-wwpn", "00:00:00:00:00:00:00:00", 225, -1, "Invalid wwpn (00:00:00:00:00:00:00:00)!"},
        {"--add", "shared_secret", "x", 0, 215, ""},
        {"--add", "-load", "1", 225, -1, "Invalid input (-load)!"},
        {"--del", "remote_4", "2100002400000001", 0, 214, ""},
        {"--del", "remotes", "2100002400000001", 225, -1, "Invalid input (disabled_remotes)!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cmd) + " " + c.param + " " + c.value);
        EXPECT_EQ(c.rc, parse(c.cmd, c.param, c.value));
        EXPECT_EQ(c.op, g_CmdOperation);
        EXPECT_STREQ(c.text, g_ParseErrMsg);
        // Here the error flag follows the status exactly, which does not hold for whole command
        // lines such as "-t 200".
        EXPECT_EQ(c.rc != 0 ? 1u : 0u, bParseErr);
    }
    // Kept out of the table because the trace text above joins param into a std::string, which
    // must not be given a null pointer.
    EXPECT_EQ(225u, ParseEConfigParameters("--set", nullptr, "x", g_ParseErrMsg));
}

TEST_F(EdifParams, ParseExTable)
{
    struct Case {
        const char *cmd, *section, *param, *value;
        uint32_t rc;
        int32_t op;
        const char *text;
    };
    // The section is checked before the value. "-esp aes" under encryption gets as far as the key
    // check and fails there, while under rekey it is refused as an unknown option. "-gmac yes",
    // which is accepted without a section, is refused under encryption. The separator may be a
    // colon, a dot or a dash, and a space or a letter gives 225.
    const Case cases[] = {
        {"--set", "auth", "-load", "yes", 0, 212, ""},
        {"--set", "auth", "-vmware", "yes", 225, -1, ""},
        {"--set", "remotes", "-separator", ":", 0, 212, ""},
        {"--set", "remotes", "-separator", ".", 0, 212, ""},
        {"--set", "remotes", "-separator", "-", 0, 212, ""},
        {"--set", "remotes", "-separator", " ", 225, -1, "Invalid wwpn separator ( )!"},
        {"--set", "remotes", "-separator", "x", 225, -1, "Invalid wwpn separator (x)!"},
        {"--set", "remotes", "-wwpn", "0000000000000000", 225, -1, "Invalid wwpn (0000000000000000)!"},
        {"--set", "remotes", "-wwpn", "2100002400000001", 0, 212, ""},
        {"--set", "rekey", "-reauthtime", "300", 0, 212, ""},
        {"--set", "encryption", "-esp", "aes", 0xFFFFFFFFu, 212, "Unsupported esp key (aes)!"},
        {"--set", "rekey", "-esp", "aes", 225, -1, "Unsupported config option (-esp=aes)!"},
        {"--set", "encryption", "-gmac", "yes", 225, -1, "Unsupported config option (-gmac=yes)!"},
        {"--set", "sharedsecret", "-secretkey", "anything", 0, 212, ""},
        {"--add", "remotes", "-wwpn", "2100002400000001", 0, 213, ""},
        {"--add", "remotes", "-load", "2100002400000001", 225, -1, "Invalid input (load)!"},
        {"--add", "sharedsecret", "-secretkey", "s", 0, 215, ""},
        {"--add", "rekey", "-wwpn", "2100002400000001", 225, -1, "Invalid input (-wwpn)!"},
        {"--del", "remotes", "-wwpn", "2100002400000001", 0, 214, ""},
        {"--del", "rekey", "-wwpn", "2100002400000001", 225, -1, "Invalid input (rekey_1)!"},
        {"--list", "", "auth", "all", 0, 210, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cmd) + " " + c.section + " " + c.param + " " + c.value);
        EXPECT_EQ(c.rc, parse_ex(c.cmd, c.section, c.param, c.value));
        EXPECT_EQ(c.op, g_CmdOperation);
        EXPECT_STREQ(c.text, g_ParseErrMsg);
        EXPECT_EQ(c.rc != 0 ? 1u : 0u, bParseErr);
    }
}

TEST_F(EdifParams, ParsedList)
{
    struct Case {
        const char *cmd, *section, *param, *value;
        const char *group, *name, *svalue;
        uint16_t groupid, type;
        int32_t ivalue;
    };
    // In the rekey and remotes families, listing uses a group number one lower than changing:
    // rekey is 4 when listed and 5 when set, remotes 2 and 3. A numeric parameter goes into
    // ivalue, so "-reauthtime 300" stores 300 there. Names are translated before they are stored,
    // so "-gmac yes" becomes disable_encryption with the value "yes", and "-vmware" loses its
    // dash.
    const Case cases[] = {
        {"--list", nullptr, "auth", "all", "auth-els", "all", "all", 1, 4, 0},
        {"--list", nullptr, "remotes", "all", "disabled_remotes", "all", "all", 2, 6, 0},
        {"--list", nullptr, "remote_1", "-wwpn", "remote_1", "wwpn", "wwpn", 2, 1, 0},
        {"--list", nullptr, "rekey", "all", "rekey_config", "all", "all", 4, 6, 0},
        {"--list", nullptr, "rekey_2", "all", "rekey_2", "all", "all", 4, 1, 0},
        {"--list", nullptr, "shared_secret", "all", "shared_secret_config", "all", "all", 6, 6, 0},
        {"--list", nullptr, "encryption", "all", "algorithm_config", "all", "all", 8, 6, 0},
        {"--add", nullptr, "-wwpn", "2100002400000001", "remote_", "remote_", "2100002400000001", 3, 4, 0},
        {"--del", nullptr, "-wwpn", "2100002400000001", "remote_", "remote_", "2100002400000001", 3, 4, 0},
        {"--set", nullptr, "-reauthtime", "300", "rekey_1", "reauth_time", "", 5, 2, 300},
        {"--set", nullptr, "-gmac", "yes", "rekey_1", "disable_encryption", "yes", 5, 4, 0},
        {"--set", nullptr, "-load", "-vmware", "auth-els", "load", "vmware", 1, 4, 0},
        {"--set", "rekey", "-reauthtime", "300", "rekey_1", "reauth_time", "", 5, 2, 300},
        {"--set", "remotes", "-separator", ":", "remote_", "wwpn_separator", ":", 3, 4, 0},
        {"--set", "auth", "-load", "yes", "load", "load", "yes", 1, 4, 0},
        {"--add", "remotes", "-wwpn", "2100002400000001", "remote_", "remote_", "2100002400000001", 3, 4, 0},
    };
    for (const Case &c : cases) {
        // The section is left out of the trace because it is null in many rows and cannot be
        // joined to a string.
        SCOPED_TRACE(std::string(c.cmd) + " " + c.param + " " + c.value);
        // Records are appended, so without this the head of the list would still be the first
        // row's record. It also lets the check for a null next pointer prove that one call makes
        // one record.
        DeleteEConfigParametersList();
        // A null section selects the add function that has no section argument.
        uint32_t rc = c.section != nullptr ? AddEConfigParametersListEx(c.cmd, c.section, c.param, c.value)
                                           : AddEConfigParametersList(c.cmd, c.param, c.value);
        ASSERT_EQ(0u, rc);
        const EConfigParamEntry *e = GetEConfigParameterList();
        // Has to be an ASSERT, since the lines below read through the pointer.
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(nullptr, e->next);
        EXPECT_STREQ(c.group, e->group);
        EXPECT_STREQ(c.name, e->name);
        EXPECT_STREQ(c.svalue, e->svalue);
        EXPECT_EQ(c.groupid, e->groupid);
        EXPECT_EQ(c.type, e->type);
        EXPECT_EQ(c.ivalue, e->ivalue);
        // The record keeps the command as the number from the word map, so "--del" is stored as 2.
        EXPECT_EQ(GetEDifCmdOption(c.cmd), e->cmd);
    }
    // Refused inputs leave the list as it was; records are appended in order.
    DeleteEConfigParametersList();
    EXPECT_EQ(225u, AddEConfigParametersList("--list", "nosuch", "all"));
    EXPECT_EQ(225u, AddEConfigParametersList("--del", "-load", "x"));
    EXPECT_EQ(225u, AddEConfigParametersListEx("--add", "remotes", "-load", "x"));
    EXPECT_EQ(225u, AddEConfigParametersList("--set", nullptr, "x"));
    // Four refused calls, each failing for a different reason, must not leave even a partial
    // record behind.
    EXPECT_EQ(nullptr, GetEConfigParameterList());
    EXPECT_EQ(0u, AddEConfigParametersList("--list", "auth", "all"));
    EXPECT_EQ(0u, AddEConfigParametersList("--list", "rekey", "all"));
    ASSERT_NE(nullptr, GetEConfigParameterList()->next);
    // Group 4 is the listed rekey, the second input, so the head is still auth and the order of
    // the calls is kept.
    EXPECT_EQ(4, GetEConfigParameterList()->next->groupid);
}

TEST_F(EdifParams, SecretNeverShown)
{
    const char *kSecret = "Qz7SecretValue42";
    // Debug messages are switched on so that the calls below do write to the log; otherwise there
    // would be nothing to search.
    SetCoreEnableDebugMessage(1);
    // A secret in a group that does not take it is named by its parameter.
    EXPECT_EQ(225u, parse_ex("--set", "rekey", "-secretkey", kSecret));
    EXPECT_STREQ("Unsupported config option (-secretkey)!", g_ParseErrMsg);
    // The refusal is reported once as plain text and once as XML, because both forms could carry
    // the value.
    cli_report_parse_error();
    bXmlOutPut = 1;
    cli_report_parse_error();
    bXmlOutPut = 0;
    EXPECT_EQ(0u, parse_ex("--set", "sharedsecret", "-secretkey", kSecret));
    EXPECT_EQ(0u, AddEConfigParametersListEx("--set", "sharedsecret", "-secretkey", kSecret));
    EXPECT_EQ(0u, AddEConfigParametersList("--set", "-secretkey", kSecret));
    EXPECT_EQ(0u, AddEConfigParametersList("--add", "shared_secret", kSecret));
    ASSERT_NE(nullptr, GetEConfigParameterList());
    // The record must hold the real secret, since masking applies only to what is shown. The head
    // is the record of the first add call, because the parse before it adds nothing and SetUp
    // emptied the list.
    EXPECT_STREQ(kSecret, GetEConfigParameterList()->svalue);
    PrintEConfigParametersList();
    // The list is freed while debug messages are still on, so lines logged during the deletion are
    // searched too.
    DeleteEConfigParametersList();
    SetCoreEnableDebugMessage(0);
    // Without this check the loop would pass on an empty log and prove nothing; the screen lines
    // get the same guard below.
    EXPECT_FALSE(log_lines().empty());
    for (const std::string &l : log_lines())
        EXPECT_EQ(std::string::npos, l.find(kSecret)) << l;
    EXPECT_FALSE(cli_lines().empty());
    for (const std::string &l : cli_lines())
        EXPECT_EQ(std::string::npos, l.find(kSecret)) << l;
}

} // namespace
