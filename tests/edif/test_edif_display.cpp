// The displays through the console print, the proposal tables' checks,
// builds and lookups, and the lower-limits override query.
#include "conffiles/edif_names.h"
#include "edif_fixture.h"

namespace {

// Width of the rule lines round a group's name when groups are shown by record; the text of the
// whole configuration uses 35 dashes instead.
const std::string kDash28(28, '-');
const std::string kDash35(35, '-');

class EdifDisplay : public EdifTest {
protected:
    void SetUp() override
    {
        EdifTest::SetUp();
        // The selected flags gather over the process: start from the tables.
        InitESPAlgorithms(4);
        InitIKEAlgorithms(10);
        write_conf(kEdifSample);
    }
};

// A display takes its choice of members from the first record and uses up the records. With none
// pending it returns 225 and prints nothing. remote_1 is recorded with wwpn and remote_2 with all,
// yet both groups show just their wwpn, because the first record decides for both.
TEST_F(EdifDisplay, GroupDisplaysSelectByTheFirstRecord)
{
    EXPECT_EQ(225u, CmdLineDisplayEDifRemoteGroup());
    EXPECT_EQ("", joined());
    record("remote_1", 2, 1, "wwpn");
    record("remote_2", 2, 1, "all");
    EXPECT_EQ(0u, CmdLineDisplayEDifRemoteGroup());
    // (*) marks a member that is commented out in the file: the sample holds remote_2's wwpn
    // behind a '#'.
    EXPECT_EQ(kDash28 + "\nremote_1\n" + kDash28 + "\nwwpn: 21:00:00:0a:f5:c1:a0:01\n" + kDash28 + "\nremote_2\n" +
                  kDash28 + "\nwwpn: 21:00:00:0a:f5:c1:a0:02 (*)\n",
              joined());
    // The list has to be empty here: a record left over would stay first and choose the members of
    // the next display.
    EXPECT_EQ(nullptr, GetEConfigParameterList());
    lines().clear();
    record("rekey_1", 4, 1, "all");
    EXPECT_EQ(0u, CmdLineDisplayEDifRemoteGroup());
    EXPECT_EQ(kDash28 + "\nrekey_1\n" + kDash28 +
                  "\nreauth_time: 86400\nrekey_time: 28800\nike_auth_direct_child: false\n",
              joined());
    lines().clear();
    record("auth-els", 1, 4, "auth-els");
    EXPECT_EQ(0u, CmdLineDisplayEDifRemoteGroup());
    EXPECT_EQ(kDash28 + "\nauth-els\n" + kDash28 + "\nload: yes\nvmware: 7.0 (RO)\n", joined());
}

TEST_F(EdifDisplay, NotFoundAndInvalidKeys)
{
    const struct {
        const char *group;
        uint16_t groupid;
        const char *name;
        uint32_t rc;
        // Last line printed, or null when the display must print nothing. shared_secret_9 is such
        // a case: it returns 1 like the other misses, but silently.
        const char *last_line;
    } kCases[] = {
        {"remote_7", 2, "wwpn", 1, "Parameters not found (remote_7 wwpn)!"},
        {"rekey_1", 4, "reauth_rekey_jitter", 1, "Parameter not found (reauth_rekey_jitter)!"},
        {"algorithm_config", 8, "dh_group", 1, "Parameter key name invalid!"},
        {"algorithm_config", 8, "esp_proposal", 0, "esp_proposal: aes128gcm16-aes256gcm16"},
        {"shared_secret_config", 6, "shared_secret_1", 0, "shared_secret: ********"},
        {"shared_secret_config", 6, "shared_secret_9", 1, nullptr},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        lines().clear();
        record(c.group, c.groupid, 1, c.name);
        EXPECT_EQ(c.rc, CmdLineDisplayEDifRemoteGroup());
        if (c.last_line == nullptr)
            EXPECT_TRUE(lines().empty());
        else
            EXPECT_EQ(c.last_line, lines().empty() ? "" : lines().back());
    }
    // A secret group without its member still gets a heading and an empty shared_secret line; the
    // 225 alone reports the failure, so a caller can't go by the output.
    write_conf("shared_secret_config\n{\nshared_secret_1\n{\n}\n}\n");
    lines().clear();
    record("shared_secret_config", 6, 1, "shared_secret_1");
    EXPECT_EQ(225u, CmdLineDisplayEDifRemoteGroup());
    EXPECT_EQ(std::string(37, '-') + "\nshared_secret_1\n" + std::string(37, '-') + "\nshared_secret: \n", joined());
}

TEST_F(EdifDisplay, WholeConfigurationAsTextAndXml)
{
    EDifConfigEntry *head = nullptr;
    ASSERT_EQ(1u, CoreEDifConfigCreateListFromFile(&head, conf_.c_str()));
    EXPECT_EQ(0u, DisplayHostEDifConfiguration(head, 1, 1));
    std::string text = joined();
    EXPECT_EQ(0u, text.find(kDash35 + "\nauth-els\n" + kDash35 + "\nload: yes\nvmware: 7.0 (RO)\n" + kDash35 +
                            "\ndisabled_remotes\n"));
    EXPECT_NE(std::string::npos, text.find("wwpn: 21:00:00:0a:f5:c1:a0:02 (*)\n"));
    EXPECT_NE(std::string::npos, text.find("shared_secret: ********\n"));
    EXPECT_EQ(std::string::npos, text.find("Kx9-Secret.Value"));
    lines().clear();
    // The same list and call now give XML. There the mark of a disabled wwpn follows without a
    // blank, as in 02(*), where the text has 02 (*).
    bXmlOutPut = 1;
    EXPECT_EQ(0u, DisplayHostEDifConfiguration(head, 1, 1));
    std::string xml = joined();
    EXPECT_NE(std::string::npos, xml.find("\t<auth-els>\n\t\t<load>yes</load>\n\t\t<vmware>7.0 (RO)</vmware>\n"));
    EXPECT_NE(std::string::npos, xml.find("\t\t\t\t<wwpn>21:00:00:0a:f5:c1:a0:02(*)</wwpn>\n"));
    EXPECT_NE(std::string::npos, xml.find("\t\t\t\t<shared_secret>********</shared_secret>\n"));
    EXPECT_NE(std::string::npos, xml.find("\t\t<rekey_config>\n\t\t\t<rekey_1>\n\t\t\t\t<key_size>256</key_size>\n"));
    EXPECT_EQ(std::string::npos, xml.find("Kx9-Secret.Value"));
    CoreEDifConfigDestroyList(&head);
    lines().clear();
    EXPECT_EQ(227u, DisplayHostEDifConfiguration(nullptr, 0, 1));
    EXPECT_NE(std::string::npos, joined().find("Velmarn config file not found!"));
}

// One call answers the pending records in their order: disabled_remotes expands to both remote
// groups, and algorithm_config follows.
TEST_F(EdifDisplay, AllRemoteGroups)
{
    record("disabled_remotes", 2, 6, "all");
    record("algorithm_config", 8, 6, "all");
    EXPECT_EQ(0u, DisplayEConfigAllRemoteGroups());
    EXPECT_EQ(kDash28 + "\nremote_1\n" + kDash28 + "\nwwpn: 21:00:00:0a:f5:c1:a0:01\nwwpn_separator: .:-\n" + kDash28 +
                  "\nremote_2\n" + kDash28 + "\nwwpn: 21:00:00:0a:f5:c1:a0:02 (*)\nwwpn_separator: .:-\n" + kDash28 +
                  "\nalgorithm_config\n" + kDash28 +
                  "\nesp_proposal: aes128gcm16-aes256gcm16\nike_proposal: aes256gcm16\n",
              joined());
    lines().clear();
    // A record for remote_1 instead of disabled_remotes finds no port, yet the call returns 0; the
    // message alone tells.
    record("remote_1", 2, 1, "all");
    EXPECT_EQ(0u, DisplayEConfigAllRemoteGroups());
    EXPECT_EQ("Remote port not found.\n", joined());
    CoreSetEDiffConfigPath((dir_ + "/none").c_str());
    lines().clear();
    record("remote_1", 2, 1, "all");
    EXPECT_EQ(227u, DisplayEConfigAllRemoteGroups());
    EXPECT_EQ("Error reading confile file (" + dir_ + "/none/auth-els.conf)!\n", joined());
}

TEST_F(EdifDisplay, ProposalChecksAndBuilds)
{
    char out[128];
    // A check does more than validate: the names it accepts stay selected in the table, which is
    // why the count is 2 and the build joins both with '-' although the input had a comma.
    EXPECT_EQ(0, CheckdESPAlgorithmKey("aes128gcm16,aes256gcm16"));
    EXPECT_EQ(2u, GetESPAlgorithmCnt(4));
    EXPECT_EQ(0u, BuildESPAlgorithmKey(out, 47, 4));
    EXPECT_STREQ("aes128gcm16-aes256gcm16", out);
    EXPECT_EQ(-1, CheckdESPAlgorithmKey("aes256"));
    EXPECT_EQ(0, CheckIKEAlgorithmKey("aes256"));
    EXPECT_EQ(0, CheckdESPAlgorithmKey("AES128GCM16"));
    // Five names are more than the four ESP entries, so the answer is -2 and not -1, even though
    // one name is repeated; eleven names do the same to the ten IKE entries.
    EXPECT_EQ(-2, CheckdESPAlgorithmKey("aes128gmac-aes128gmac-aes128gmac-aes128gmac-aes128gmac"));
    std::string eleven;
    for (int i = 0; i < 11; i++)
        eleven += "sha256,";
    EXPECT_EQ(-2, CheckIKEAlgorithmKey(eleven.c_str()));
    EXPECT_EQ(-1, CheckIKEAlgorithmKey(""));
    EXPECT_EQ(-1, CheckIKEAlgorithmKey(" ,-"));
    EXPECT_EQ(-1, CheckIKEAlgorithmKey(nullptr));
    // Clears the aes256 that the earlier check selected. With nothing selected the build fails and
    // leaves an empty string in out.
    InitIKEAlgorithms(10);
    EXPECT_EQ(0xFFFFFFFFu, BuildIKEAlgorithmKey(out, 102, 10));
    EXPECT_STREQ("", out);
    EXPECT_EQ(7u, GetIKEAlgorithmIndex("prfaesxcbc", 10));
    EXPECT_EQ(0xFFFFFFFFu, GetIKEAlgorithmIndex("modp4096", 9));
    EXPECT_EQ(226u, SetIKEAlgorithmFlag("aes999", 1, 10));
    EXPECT_EQ(0xFFFFFFFFu, SetESPAlgorithmFlag("aes999", 1, 4));
    // Selects from the ike_proposal in the file. The table was cleared above, so a flag of 1 for
    // aes256gcm16 can come from the sample alone.
    EXPECT_EQ(0u, UpdateIKEProposalKeyInfo());
    EXPECT_EQ(1u, GetIKEAlgorithmFlag("aes256gcm16", out, sizeof(out), 10));
    EXPECT_STREQ("aes256gcm16", out);
    // The ESP names chosen earlier equal those in the file, so the table is cleared first;
    // otherwise the build would pass without the file being read.
    InitESPAlgorithms(4);
    EXPECT_EQ(0u, UpdateESPProposalKeyInfo());
    EXPECT_EQ(0u, BuildESPAlgorithmKey(out, 47, 4));
    EXPECT_STREQ("aes128gcm16-aes256gcm16", out);
    InitESPAlgorithms(4);
    EXPECT_EQ(0u, GetESPAlgorithmCnt(4));
    EXPECT_STREQ("Null encryption with 256 bit AES-GMAC ", esp_proposal[1].description);
}

TEST_F(EdifDisplay, OverrideQuery)
{
    EXPECT_EQ(0u, GetEDifConfigOverrideLowerLimitOption());
    // Just EDIF_OVERRIDE_CODE switches the override on; the plain 1 tried next leaves it off.
    write_conf("rekey_config\n{\nrekey_1\n{\noverride_lower_limits = " + std::to_string(EDIF_OVERRIDE_CODE) +
               "\n}\n}\n");
    EXPECT_EQ(1u, GetEDifConfigOverrideLowerLimitOption());
    write_conf("rekey_config\n{\nrekey_1\n{\noverride_lower_limits = 1\n}\n}\n");
    EXPECT_EQ(0u, GetEDifConfigOverrideLowerLimitOption());
    // A missing file gives 0xFFFFFFFE, which a caller testing for nonzero would take for an
    // override.
    std::filesystem::remove(conf_);
    EXPECT_EQ(0xFFFFFFFEu, GetEDifConfigOverrideLowerLimitOption());
    char buf[16] = "untouched";
    EXPECT_EQ(227u, GetEDifConfigAlgorithmKeyInfo("esp_proposal", buf, sizeof(buf)));
    EXPECT_STREQ("untouched", buf);
}

} // namespace
