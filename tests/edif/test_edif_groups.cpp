// The remote-port and shared-secret group commands, and a shared secret
// that reaches the file only.
#include "edif_fixture.h"

namespace {

// Input and expected output both come from here, in the indentation the writer uses, so a whole
// file can be compared byte for byte.
std::string remotes(const std::string &groups)
{
    // The auth-els brace after disabled_remotes keeps that group's level.
    return "auth-els\n{\n   disabled_remotes\n   {\n" + groups + "   }\n   }\n";
}

// A group as the add command writes it, with both comment lines; the wwpn is kept in the spelling
// given.
std::string remote(int n, const char *wwpn)
{
    return "      remote_" + std::to_string(n) + "\n      {\n            # WWPN of remote port\n            wwpn = " +
           wwpn + "\n            # WWPN separated by: .:-\n            wwpn_separator = .:-\n      }\n";
}

using EdifGroups = EdifTest;

TEST_F(EdifGroups, RemotePortTakesTheLowestFreeNumber)
{
    // In the first row remote_1 and remote_3 exist, so the new port becomes remote_2 and is placed
    // between them. With remote_2 alone in the file it becomes remote_1 and goes first. Existing
    // groups keep their numbers.
    const struct {
        const char *what;
        std::string before, after;
    } kCases[] = {
        {"a gap after group 1", remotes(remote(1, "2100000000000001") + remote(3, "2100000000000003")),
         remotes(remote(1, "2100000000000001") + remote(2, "21:00:00:0a:f5:c1:a0:07") + remote(3, "2100000000000003"))},
        {"after the last group", remotes(remote(1, "2100000000000001") + remote(2, "2100000000000002")),
         remotes(remote(1, "2100000000000001") + remote(2, "2100000000000002") + remote(3, "21:00:00:0a:f5:c1:a0:07"))},
        {"an empty disabled_remotes", remotes(""), remotes(remote(1, "21:00:00:0a:f5:c1:a0:07"))},
        {"a first group numbered 2", remotes(remote(2, "2100000000000002")),
         remotes(remote(1, "21:00:00:0a:f5:c1:a0:07") + remote(2, "2100000000000002"))},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        write_conf(c.before);
        EXPECT_EQ(0u, AddEDifCfgRemotePort("21:00:00:0a:f5:c1:a0:07"));
        // The writer ends the file with one more newline than the input had.
        EXPECT_EQ(c.after + "\n", conf());
    }
    // Four successful adds, one reload each.
    EXPECT_EQ("--reload-settings\n--reload-settings\n--reload-settings\n--reload-settings\n", reload_calls());
}

TEST_F(EdifGroups, RemotePortRefusals)
{
    // The stored wwpn ends in AA and the tried one in aa: the comparison for duplicates ignores
    // case.
    std::string two = remotes(remote(1, "21000000000000AA") + remote(2, "2100000000000002"));
    const struct {
        const char *what;
        std::string file;
        const char *wwpn;
        // 225 answers a bad or duplicate argument, 226 a file without disabled_remotes, to which
        // no group can be added.
        uint32_t rc;
        const char *message;
    } kCases[] = {
        {"duplicate in other case", two, "21000000000000aa", 225, "Duplicate remote port (wwpn=21000000000000aa)!"},
        {"a value that is no wwpn", two, "21:00;00", 225, "Invalid wwpn (21:00;00)!"},
        {"no place for remote ports", "auth-els\n{\n   load = yes\n}\n", "2100000000000009", 226,
         "Unable to update config!"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        write_conf(c.file);
        lines().clear();
        EXPECT_EQ(c.rc, AddEDifCfgRemotePort(c.wwpn));
        EXPECT_EQ(std::string(c.message) + "\n", joined());
        // Byte equality also shows that no rewrite took place, since a rewrite would have added a
        // newline.
        EXPECT_EQ(c.file, conf());
    }
    EXPECT_EQ("", reload_calls());
}

TEST_F(EdifGroups, RemotePortDeleteCases)
{
    // Without the two comment lines the group is shorter, so a delete that removed a fixed number
    // of entries would run into remote_3.
    std::string bare2 = "      remote_2\n      {\n            wwpn = 2100000000000002\n            wwpn_separator = .:-\n"
                        "      }\n";
    // Name and wwpn must agree before a group goes. The second row has the right name with another
    // wwpn, the third a wwpn that exists under another name; both leave the file as it was.
    const struct {
        const char *what;
        std::string file;
        const char *name, *wwpn;
        uint32_t rc;
        const char *message;
        std::string after; // empty: unchanged
    } kCases[] = {
        {"wwpn in other case", remotes(remote(1, "2100000000000001") + remote(2, "21000000000000AB")), "remote_2",
         "21000000000000ab", 0, "Configuration updated. System reboot not required.",
         remotes(remote(1, "2100000000000001"))},
        {"another wwpn", remotes(remote(2, "21000000000000AB")), "remote_2", "2100000000000009", 226,
         "Incorrect wwpn 2100000000000009. Command aborted!", ""},
        {"no such group", remotes(remote(1, "2100000000000001")), "remote_5", "2100000000000001", 226,
         "Remote name remote_5 not found. Command aborted!", ""},
        {"a group without its comment lines",
         remotes(remote(1, "2100000000000001") + bare2 + remote(3, "2100000000000003")), "remote_2",
         "2100000000000002", 0, "Configuration updated. System reboot not required.",
         remotes(remote(1, "2100000000000001") + remote(3, "2100000000000003"))},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        write_conf(c.file);
        lines().clear();
        EXPECT_EQ(c.rc, DeleteEDifCfgRemotePort(c.name, c.wwpn));
        EXPECT_EQ(std::string(c.message) + "\n", joined());
        EXPECT_EQ(c.after.empty() ? c.file : c.after + "\n", conf());
    }
}

// The new section is nested in auth-els, before its closing brace, and takes its secret from the
// record.
TEST_F(EdifGroups, SharedSecretSectionAddedOnce)
{
    write_conf("auth-els\n{\n   load = yes\n}\n");
    record("shared_secret_1", 7, 4, "shared_secret_1", "First.Secret");
    EXPECT_EQ(0u, CmdLineAddEDifSharedSecretGroup());
    std::string once = conf();
    EXPECT_EQ("auth-els\n{\n   load = yes\n   shared_secret_config\n   {\n      shared_secret_1\n      {\n"
              "            # Shared key between initiator and target\n            shared_secret = First.Secret\n"
              "      }\n   }\n}\n\n",
              once);
    lines().clear();
    // An existing group is not overwritten: the answer is 226 and the first secret stays.
    EXPECT_EQ(226u, AddEDifCfgSharedSecretGroup("Other.Secret"));
    EXPECT_EQ("Shared secret group already exist. Command aborted!\n", joined());
    EXPECT_EQ(once, conf());
    // The first command used up its record, so this one has nothing to work on and returns 225,
    // not the 226 of an existing group.
    EXPECT_EQ(225u, CmdLineAddEDifSharedSecretGroup());
}

TEST_F(EdifGroups, ReloadFailureIsReportedInXml)
{
    write_conf(remotes(""));
    // The reload is made to fail, which gives 201 and a text naming a reboot in place of the usual
    // success message.
    reload_stand_in(3);
    bXmlOutPut = 1;
    EXPECT_EQ(201u, AddEDifCfgRemotePort("2100000000000001"));
    EXPECT_NE(std::string::npos, joined().find("Reboot")) << joined();
    EXPECT_EQ(std::string::npos, joined().find("Configuration updated"));
}

// The secret in every place a command can show or log it.
TEST_F(EdifGroups, SecretReachesTheFileOnly)
{
    const char *kSecret = "Qz7-Known.Secret";
    write_conf(kEdifSample);
    // Debug output is on because it is one of the places where the secret could show.
    SetCoreEnableDebugMessage(1);
    std::vector<uint32_t> rc; // checked once the output is no longer captured
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EConfigParamEntry *r = record("shared_secret_1", 7, 4, "shared_secret", kSecret);
    rc.push_back(CmdLineModifyEDifCfg());
    // A trailing '#' makes the value invalid (225); the refusal must not quote it either.
    rc.push_back(ModifyEDifCfgString(record("load", 1, 4, "shared_secret", kSecret), 1, "shared_secret",
                                     (std::string(kSecret) + "#").c_str()));
    DeleteEConfigParametersList();
    EDifConfigEntry *head = nullptr;
    rc.push_back(CoreEDifConfigCreateListFromFile(&head, conf_.c_str()));
    CoreEDifConfigDisplay(head);
    bXmlOutPut = 1;
    rc.push_back(DisplayHostEDifConfiguration(head, 1, 1));
    bXmlOutPut = 0;
    rc.push_back(DisplayHostEDifConfiguration(head, 1, 1));
    CoreEDifConfigDestroyList(&head);
    record("shared_secret_config", 6, 6, "all");
    record("shared_secret_1", 6, 1, "all");
    rc.push_back(DisplayEConfigAllRemoteGroups());
    record("shared_secret_1", 6, 1, "all");
    rc.push_back(CmdLineDisplayEDifRemoteGroup());
    // A commented-out secret line is a comment the logs mask too.
    write_conf(std::string("shared_secret_config\n{\nshared_secret_1\n{\n# shared_secret = ") + kSecret + "\n}\n}\n");
    r = record("shared_secret_1", 7, 4, "shared_secret", "Replacement1");
    // The new secret is set beside the commented-out one, which stays in the file; that is why the
    // old secret is still found there below.
    rc.push_back(CmdLineEDifConfigSetSharedSecretKey(r, 7, "shared_secret", "Replacement1"));
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // In call order: 225 belongs to the value ending in '#', the first 1 is the list reader's
    // success, and the second 1 comes from the display of all groups.
    EXPECT_EQ((std::vector<uint32_t>{0, 225, 1, 0, 0, 1, 0, 0}), rc);
    EXPECT_NE(std::string::npos, conf().find(kSecret)) << conf();
    EXPECT_EQ(std::string::npos, out.find(kSecret));
    EXPECT_EQ(std::string::npos, err.find(kSecret));
    EXPECT_EQ(std::string::npos, joined().find(kSecret)) << joined();
    EXPECT_NE(std::string::npos, joined().find("shared_secret: ********"));
    // Guards the loop below, which would pass without checking anything if no log lines were
    // recorded.
    EXPECT_FALSE(edif_log_lines().empty());
    for (const std::string &l : edif_log_lines())
        EXPECT_EQ(std::string::npos, l.find(kSecret)) << l;
}

// A hand-written secret longer than the reader's line comes in pieces:
// none of them reaches the log, the refusal of the file included.
TEST_F(EdifGroups, LongSecretLineIsMaskedInEveryPiece)
{
    // The line has 170 characters: 16 up to the value, 4 for Head and 150 for the tail. Ten S in a
    // row are enough to recognise a piece of it.
    std::string tail(150, 'S');
    write_conf("shared_secret_config\n{\nshared_secret_1\n{\nshared_secret = Head" + tail + "\n}\n}\n");
    SetCoreEnableDebugMessage(1);
    testing::internal::CaptureStdout();
    EDifConfigEntry *head = nullptr;
    uint32_t rc = CoreEDifConfigCreateListFromFile(&head, conf_.c_str());
    // After the refusal head is null, so display and destroy have to accept an empty list.
    CoreEDifConfigDisplay(head);
    CoreEDifConfigDestroyList(&head);
    std::string out = testing::internal::GetCapturedStdout();
    // Its first piece would be written back longer than the line.
    EXPECT_EQ(EDIF_UNWRITABLE, rc);
    EXPECT_EQ(std::string::npos, out.find("SSSSSSSSSS"));
    for (const std::string &l : edif_log_lines())
        EXPECT_EQ(std::string::npos, l.find("SSSSSSSSSS")) << l;
}

} // namespace
