// The set commands: the rekey timers' limits and cross-checks, members
// added to the named group only, the values checked whole, and the
// write-back with its service reload.
#include "edif_fixture.h"

namespace {

std::string rekey_file(const std::string &members, const std::string &second = "")
{
    return "auth-els\n{\n   rekey_config\n   {\n      rekey_1\n      {\n" + members + "      }\n" + second +
           "   }\n}\n";
}

const std::string kOverride = "            override_lower_limits = " + std::to_string(EDIF_OVERRIDE_CODE) + "\n";
const std::string kTimes = "            reauth_time = 86400\n            rekey_time = 28800\n";

class EdifSet : public EdifTest {
protected:
    uint32_t timer(const char *member, int32_t value)
    {
        EConfigParamEntry *r = record("rekey_1", 5, 2, member, "", value);
        if (strcmp(member, "reauth_time") == 0)
            return CmdLineEDifConfigSetReauthTime(r, 5, member, value);
        if (strcmp(member, "rekey_time") == 0)
            return CmdLineEDifConfigSetRekeyTime(r, 5, member, value);
        return CmdLineEDifConfigSetReauthRekeyJitterTime(r, 5, member, value);
    }
};

TEST_F(EdifSet, TimerLimitsAndCrossChecks)
{
    const struct {
        const char *what, *member;
        std::string file;
        int32_t value;
        uint32_t rc;
        const char *message;
        const char *written; // a line of the file after a success
    } kCases[] = {
        {"reauth below the limit", "reauth_time", rekey_file(kTimes), 3600, 226,
         "Reauth time must be greater than or equal 86400!", nullptr},
        {"override lifts the limit, not the cross-check", "reauth_time", rekey_file(kTimes + kOverride), 3600, 226,
         "Invalid reauth time (3600 secs)!", nullptr},
        {"override with a short rekey time", "reauth_time",
         rekey_file("            reauth_time = 86400\n            rekey_time = 1000\n" + kOverride), 3600, 0,
         "Configuration updated. System reboot not required.", "            reauth_time = 3600\n"},
        {"reauth 0 without cross-check", "reauth_time", rekey_file(kTimes), 0, 0,
         "Configuration updated. System reboot not required.", "            reauth_time = 0\n"},
        {"reauth unchanged", "reauth_time", rekey_file(kTimes), 86400, 226, "Config change not detected (86400 secs)",
         nullptr},
        {"rekey above half of reauth", "rekey_time", rekey_file(kTimes), 50000, 226, "Invalid rekey time (50000 secs)!",
         nullptr},
        {"rekey against an absent reauth", "rekey_time", rekey_file("            rekey_time = 28800\n"), 44300, 0,
         "Configuration updated. System reboot not required.", "            rekey_time = 44300\n"},
        {"jitter below the maximum", "reauth_rekey_jitter", rekey_file(kTimes), 57599, 0,
         "Configuration updated. System reboot not required.", "      {\n            reauth_rekey_jitter = 57599\n"},
        {"jitter at the maximum", "reauth_rekey_jitter", rekey_file(kTimes), 57600, 226,
         "Invalid reauth rekey jitter time (57600 secs)!", nullptr},
        {"jitter 0", "reauth_rekey_jitter", rekey_file(kTimes), 0, 226,
         "Reauth rekey jitter time must be greater or equal 1800 secs!", nullptr},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        write_conf(c.file);
        std::filesystem::remove(root_ + "/swanctl.args");
        lines().clear();
        DeleteEConfigParametersList();
        EXPECT_EQ(c.rc, timer(c.member, c.value));
        EXPECT_EQ(std::string(c.message) + "\n", joined());
        if (c.written == nullptr) {
            EXPECT_EQ(c.file, conf());
            EXPECT_EQ("", reload_calls());
        } else {
            EXPECT_NE(std::string::npos, conf().find(c.written)) << conf();
            EXPECT_EQ("--reload-settings\n", reload_calls());
        }
    }
}

TEST_F(EdifSet, MissingMemberGoesIntoTheNamedGroupOnly)
{
    write_conf(rekey_file("            rekey_time = 1000\n",
                          "      rekey_2\n      {\n            reauth_time = 90000\n      }\n") );
    EConfigParamEntry *r = record("rekey_1", 5, 2, "reauth_time", "", 100000);
    EXPECT_EQ(0u, CmdLineEDifConfigSetReauthTime(r, 5, "reauth_time", 100000));
    EXPECT_EQ(rekey_file("            reauth_time = 100000\n            rekey_time = 1000\n",
                         "      rekey_2\n      {\n            reauth_time = 90000\n      }\n") +
                  "\n",
              conf());
}

TEST_F(EdifSet, DispatcherRunsRecordsInOrderAndReportsTheLast)
{
    write_conf(kEdifSample);
    record("rekey_1", 5, 2, "rekey_time", "", 30000);
    record("load", 1, 4, "load", "no");
    reload_stand_in(1);
    EXPECT_EQ(201u, CmdLineModifyEDifCfg());
    EXPECT_EQ(nullptr, GetEConfigParameterList());
    EXPECT_EQ("--reload-settings\n--reload-settings\n", reload_calls());
    EXPECT_NE(std::string::npos, conf().find("            rekey_time = 30000\n"));
    EXPECT_NE(std::string::npos, conf().find("   load = no\n"));
    EXPECT_EQ(std::string("Configuration updated. Please reboot the system or restart strongswan service for the "
                          "change to take effect.\n") +
                  "Configuration updated. Please reboot the system or restart strongswan service for the change "
                  "to take effect.\n",
              joined());
    EXPECT_EQ(225u, CmdLineModifyEDifCfg());
}

TEST_F(EdifSet, ValuesCheckedWholeBeforeAnyWrite)
{
    write_conf(kEdifSample);
    EConfigParamEntry *remote = record("remote_1", 3, 4, "wwpn");
    EConfigParamEntry *auth = record("load", 1, 4, "load");
    EConfigParamEntry *rekey = record("rekey_1", 5, 2, "second_keytime");
    EConfigParamEntry *alg = record("algorithm_config", 9, 4, "esp_proposal");
    const struct {
        const char *what;
        uint32_t rc;
        std::function<uint32_t()> run;
    } kCases[] = {
        {"wwpn with a blank", 225, [&] { return ModifyEDifCfgString(remote, 3, "wwpn", "21:00:00:0a f5:c1:a0:09"); }},
        {"wwpn too short", 225, [&] { return ModifyEDifCfgString(remote, 3, "wwpn", "21:00:00:0a"); }},
        {"text with a comment character", 225, [&] { return ModifyEDifCfgString(auth, 1, "load", "yes#no"); }},
        {"text with a brace", 225, [&] { return ModifyEDifCfgString(auth, 1, "load", "a}"); }},
        {"text that is a group name", 225, [&] { return ModifyEDifCfgString(auth, 1, "load", "remote_9"); }},
        {"text too long for a line", 225,
         [&] { return ModifyEDifCfgString(auth, 1, "load", std::string(120, 'y').c_str()); }},
        {"secret with a blank", 225,
         [&] { return CmdLineEDifConfigSetSharedSecretKey(auth, 7, "shared_secret", "two words"); }},
        {"secret with '='", 225, [&] { return AddEDifCfgSharedSecretGroup("a=b"); }},
        {"proposal with an unknown keyword", 225,
         [&] { return CmdLineEDifConfigSetGMacEncryption(alg, 9, "esp_proposal", "aes128gcm16-aes256"); }},
        {"proposal joined by a blank", 225,
         [&] { return CmdLineEDifConfigSetGMacEncryption(alg, 9, "esp_proposal", "aes128gcm16 aes256gcm16"); }},
        {"negative key value", 225, [&] { return CmdLineEDifConfigSetKeyValue(rekey, 5, "second_keytime", -5); }},
        {"disabled text member", 226,
         [&] { return ModifyEDifCfgString(record("remote_2", 3, 4, "wwpn"), 3, "wwpn", "2100000af5c1a0ff"); }},
        {"unchanged proposal", 226,
         [&] { return CmdLineEDifConfigSetGMacEncryption(alg, 9, "esp_proposal", "AES128GCM16-aes256gcm16"); }},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rc, c.run());
        EXPECT_EQ(kEdifSample, conf());
        EXPECT_EQ("", reload_calls());
    }
}

TEST_F(EdifSet, TextProposalKeySizeAndKeyValue)
{
    write_conf(kEdifSample);
    EConfigParamEntry *remote = record("remote_1", 3, 4, "wwpn");
    EXPECT_EQ(0u, ModifyEDifCfgString(remote, 3, "wwpn", "21-00-00-0a-f5-c1-a0-09"));
    EXPECT_NE(std::string::npos, conf().find("            wwpn = 21-00-00-0a-f5-c1-a0-09\n"));
    EXPECT_EQ(225u, ModifyEDifCfgString(record("remote_2", 3, 4, "wwpn_separator"), 3, "wwpn_separator", ".:-"));
    EConfigParamEntry *alg = record("algorithm_config", 9, 4, "ike_proposal");
    EXPECT_EQ(0u, CmdLineEDifConfigSetGMacEncryption(alg, 9, "ike_proposal", "aes256-sha256,modp4096"));
    EXPECT_NE(std::string::npos, conf().find("      ike_proposal = aes256-sha256,modp4096\n"));
    EConfigParamEntry *rekey = record("rekey_1", 5, 2, "key_size");
    EXPECT_EQ(0u, CmdLineEDifConfigSetKeySize(rekey, 5, "key_size", 128));
    EXPECT_NE(std::string::npos, conf().find("            key_size = 128\n"));
    EXPECT_EQ(226u, CmdLineEDifConfigSetKeyValue(rekey, 5, "second_keytime", 30));
    EXPECT_EQ(0u, CmdLineEDifConfigSetKeyValue(rekey, 5, "key_size", 256));
    EXPECT_EQ(226u, CmdLineEDifConfigSetKeyValue(rekey, 5, "key_size", 256));
    EXPECT_EQ(0u, CmdLineEDifConfigSetIKEAuthDirectChildKey(rekey, 5, "ike_auth_direct_child", "true"));
    EXPECT_NE(std::string::npos, conf().find("            ike_auth_direct_child = true\n"));
    // A key size held as text is not an integer entry: nothing is written.
    std::string text_size = rekey_file("            key_size = big\n");
    write_conf(text_size);
    EXPECT_EQ(226u, CmdLineEDifConfigSetKeySize(rekey, 5, "key_size", 128));
    EXPECT_EQ(text_size, conf());
}

TEST_F(EdifSet, SecretReplacedOrItsSectionCreated)
{
    write_conf(kEdifSample);
    EConfigParamEntry *r = record("shared_secret_1", 7, 4, "shared_secret", "Next.Secret-2");
    EXPECT_EQ(0u, CmdLineEDifConfigSetSharedSecretKey(r, 7, "shared_secret", "Next.Secret-2"));
    EXPECT_NE(std::string::npos, conf().find("            shared_secret = Next.Secret-2\n"));
    write_conf("auth-els\n{\n   load = yes\n}\n");
    EXPECT_EQ(0u, CmdLineEDifConfigSetSharedSecretKey(r, 7, "shared_secret", "Next.Secret-2"));
    EXPECT_EQ("auth-els\n{\n   load = yes\n   shared_secret_config\n   {\n      shared_secret_1\n      {\n"
              "            # Shared key between initiator and target\n            shared_secret = Next.Secret-2\n"
              "      }\n   }\n}\n\n",
              conf());
}

} // namespace
