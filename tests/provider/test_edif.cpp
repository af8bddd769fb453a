// The EDIF configuration through the provider, over a scratch root: the
// value rules, the remote-port groups, the file's layout across rewrites,
// the shared secret kept out of the log, the lock, and the replacement of
// the file (its mode and owner, and the old content after a failed write).
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "SyslogCapture.h"
#include "prvdr.h"

namespace fs = std::filesystem;

namespace {

// The path is absolute. SetUp skips its leading slash before joining it to the scratch root,
// because joining an absolute path with operator/ would drop the root and name the real system
// file. Error messages quote it without the scratch root, so tests compare against this constant.
const char kEdifPath[] = "/etc/strongswan/strongswan.d/charon/auth-els.conf";
const char kSecret[] = "Initial.Secret-1";

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string and no error, so a wrong fixture path shows up only in the expectations that
// follow.
std::string readAll(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own root directory with a fresh copy of the fixture, calls the provider
// through the helpers below, and then judges the outcome by status, message and the text left in
// the file. The status is 0 for success, 2 for a selector out of range and 0xFFFFFFFF for the
// other refusals tested here.
class Edif : public ::testing::Test {
protected:
    fs::path root_;
    fs::path file_;
    // Collects the message of each call made through run(), so that the secret test can search all
    // of them at its end. It is not guarded by a lock, so run() must stay on the test's own
    // thread.
    std::vector<std::string> messages_;

    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal. Afterwards it holds the name of the directory.
        char tmpl[] = "/tmp/provider-edif-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        root_ = tmpl;
        // Must be set before the first provider call of the test: it moves the provider's file
        // access below the scratch root. Without it the tests would work on the configuration of
        // the machine.
        setenv("FCM_ROOT", tmpl, 1);
        file_ = root_ / (kEdifPath + 1);
        fs::create_directories(file_.parent_path());
        fs::create_directories(root_ / "var/log");
        // The daemon log on, so that its lines can be searched.
        setenv("DEBUG_LEVEL_OMIPROVIDER", "1", 1);
        LogInit();
        takeSyslog();
        write(readAll(std::string(FCM_FIXTURES) + "/edif-auth-els.conf"));
    }

    // The environment belongs to the whole process and outlives the fixture object, so both
    // variables are taken back here before the next test starts.
    void TearDown() override
    {
        unsetenv("FCM_ROOT");
        unsetenv("DEBUG_LEVEL_OMIPROVIDER");
        fs::remove_all(root_);
    }

    void write(const std::string &text)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file, so the provider can read the full text as soon as write() returns.
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
        chmod(file_.c_str(), 0600);
    }
    std::string content() const { return readAll(file_); }

    // Runs one operation with a message buffer and keeps the message.
    template <typename F>
    uint32_t run(F op, std::string *message = nullptr)
    {
        // The buffer starts as 255 x's and a terminator. An operation that leaves its message
        // unset then shows up as a row of x's instead of passing for an empty text, and the copy
        // into messages_ finds an end.
        char text[256];
        memset(text, 'x', sizeof text);
        text[sizeof text - 1] = '\0';
        uint32_t st = op(text, static_cast<uint32_t>(sizeof text));
        messages_.push_back(text);
        if (message != nullptr)
            *message = text;
        return st;
    }

    // Selector 1 changes 'load' in the auth-els group and selector 2 changes the shared secret.
    // Other selectors are refused with status 2.
    uint32_t setString(uint8_t selector, const char *value, std::string *message = nullptr)
    {
        return run([&](char *m, uint32_t n) { return KRBN_FC_PRVDR_SetConfigString(7, selector, value, m, n); },
                   message);
    }
    // Selectors 0 to 3 stand for key_size, rekey_time, reauth_time and reauth_retry_time, in that
    // order.
    uint32_t setRekey(uint8_t selector, uint32_t value, std::string *message = nullptr)
    {
        return run([&](char *m, uint32_t n) { return KRBN_FC_PRVDR_SetRekeyConfigValue(7, selector, value, m, n); },
                   message);
    }
    // The caller gives no index: the provider takes the lowest free remote_N itself.
    uint32_t addRemote(const char *wwpn, std::string *message = nullptr)
    {
        return run([&](char *m, uint32_t n) { return KRBN_FC_PRVDR_AddRemotePortConfig(7, wwpn, m, n); }, message);
    }
    // The index is the number in the group's name, not its position in the file: after remote_1 is
    // deleted, index 2 still means remote_2.
    uint32_t setRemote(uint8_t index, const char *wwpn, std::string *message = nullptr)
    {
        return run([&](char *m, uint32_t n) { return KRBN_FC_PRVDR_SetRemotePortConfig(7, index, wwpn, m, n); },
                   message);
    }
    uint32_t deleteRemote(uint8_t index, std::string *message = nullptr)
    {
        return run([&](char *m, uint32_t n) { return KRBN_FC_PRVDR_DeleteRemotePortConfig(7, index, m, n); },
                   message);
    }

    // Reads the file and writes it back unchanged.
    void rewrite()
    {
        // The reader allocates the list and the caller owns it until EDifConfigDestroyList. A
        // failed ASSERT in here leaves only this helper, so the calling test goes on to its own
        // comparison.
        KRBN_FC_PRVDR_EDIF_ENTRY *list = nullptr;
        char m[128] = {};
        ASSERT_EQ(0u, KRBN_FC_PRVDR_ReadEdifConfigFile(&list, m, sizeof m)) << m;
        ASSERT_EQ(0u, KRBN_FC_PRVDR_EDifConfigWriteToFile(list, m, sizeof m)) << m;
        KRBN_FC_PRVDR_EDifConfigDestroyList(&list);
    }

    // Counts every entry of the directory, the configuration file included. A result of 1
    // therefore means that a replacement, finished or failed, has left no temporary file behind.
    size_t filesInItsDirectory() const
    {
        size_t files = 0;
        for (const auto &e : fs::directory_iterator(file_.parent_path())) {
            (void)e;
            files++;
        }
        return files;
    }

    // The lines of the file that hold the text.
    std::vector<std::string> lines(const std::string &needle) const
    {
        // Matches keep their file order and their indentation and lose only the newline, so
        // comparing with "   load=no" checks the layout as well. The needle may match anywhere in
        // a line, comment lines included; a trailing '=' in it narrows the match to assignments.
        std::vector<std::string> out;
        std::istringstream in(content());
        for (std::string line; std::getline(in, line);)
            if (line.find(needle) != std::string::npos)
                out.push_back(line);
        return out;
    }
};

// The fixture is already in the writer's layout, so a single pass must change nothing. The second
// pass catches drift that would build up with each save, such as one more blank line at the end.
TEST_F(Edif, AFileReadAndRewrittenKeepsItsLayout)
{
    const std::string original = content();
    rewrite();
    EXPECT_EQ(original, content());
    rewrite();
    EXPECT_EQ(original, content());
}

TEST_F(Edif, AHandWrittenFileSettlesInTheWritersLayoutAndLosesNothing)
{
    // The input mixes what a hand edit may bring: a brace on the header line, uneven indentation,
    // spaces around '=', a commented-out member, a leading zero, a tab before '=' and a last brace
    // without a newline.
    write("# kept\n"
          "auth-els {\n"
          "load = yes\n"
          "  vmware = 6.7\n"
          "\tdisabled_remotes\n"
          "{\n"
          "remote_1\n"
          "{\n"
          "# wwpn = 21-00-00-0a-f5-c1-a0-09\n"
          "wwpn = 21-00-00-0a-f5-c1-a0-01\n"
          "}\n"
          "}\n"
          "rekey_config\n"
          "{\n"
          "rekey_1\n"
          "{\n"
          "reauth_time = 0120\n"
          "rekey_time\t= 60\n"
          "}\n"
          "}\n"
          "}");
    rewrite();
    // A tab belongs to the word before it: "rekey_time\t" is no member, and
    // keeps its value.
    const std::string once = content();
    // Entries of auth-els are indented by 3 spaces, numbered groups by 6 and their members by 12.
    // Known members lose the spaces around '=', while the vmware line, whose name the reader does
    // not know, is only indented anew. 0120 stays as typed although its number is 120.
    EXPECT_EQ("# kept\n"
              "auth-els\n"
              "{\n"
              "   load=yes\n"
              "   vmware = 6.7\n"
              "   disabled_remotes\n"
              "   {\n"
              "      remote_1\n"
              "      {\n"
              "            # wwpn=21-00-00-0a-f5-c1-a0-09\n"
              "            wwpn=21-00-00-0a-f5-c1-a0-01\n"
              "      }\n"
              "   }\n"
              "   rekey_config\n"
              "   {\n"
              "      rekey_1\n"
              "      {\n"
              "            reauth_time=0120\n"
              "            rekey_time\t=60\n"
              "      }\n"
              "   }\n"
              "}\n"
              "\n",
              once);
    // The writer's output has to be a fixed point of reading and writing, or each later change of
    // one value would also shift unrelated lines.
    rewrite();
    EXPECT_EQ(once, content());
}

TEST_F(Edif, TheListAsTheReaderReturnsIt)
{
    KRBN_FC_PRVDR_EDIF_ENTRY *list = nullptr;
    std::string message;
    ASSERT_EQ(0u, run([&](char *m, uint32_t n) { return KRBN_FC_PRVDR_GetEdifConfigFromFile(7, &list, m, n); },
                      &message));
    EXPECT_EQ("Operation Successful", message);
    uint16_t index = 0;
    // The group is asked for in capitals and found as auth-els, so group names compare without
    // regard to case. The number after the member is 1 for auth-els, 3 for the remote groups and 5
    // for the rekey group.
    const KRBN_FC_PRVDR_EDIF_ENTRY *load = KRBN_FC_PRVDR_ConfigSearchGroupEntry(list, "AUTH-ELS", "load", 1, &index);
    ASSERT_NE(nullptr, load);
    EXPECT_EQ(4u, load->Kind);
    EXPECT_STREQ("yes", load->TextValue);
    // The position handed back through the pointer must agree with the one stored in the entry. A
    // caller that does not need it may pass null, as the next lookup does.
    EXPECT_EQ(3, index);
    EXPECT_EQ(index, load->Index);
    const KRBN_FC_PRVDR_EDIF_ENTRY *reauth =
        KRBN_FC_PRVDR_ConfigSearchGroupEntry(list, "rekey_1", "reauth_time", 5, nullptr);
    ASSERT_NE(nullptr, reauth);
    // An entry of kind 2 carries its value as a number in IntValue, where the 'load' entry of kind
    // 4 carries text in TextValue.
    EXPECT_EQ(2u, reauth->Kind);
    EXPECT_EQ(120, reauth->IntValue);
    // A member is looked up within its own group only.
    EXPECT_EQ(nullptr, KRBN_FC_PRVDR_ConfigSearchGroupEntry(list, "remote_1", "reauth_time", 3, nullptr));
    const KRBN_FC_PRVDR_EDIF_ENTRY *second = KRBN_FC_PRVDR_ConfigSearchGroupEntry(list, "remote_2", "wwpn", 3, nullptr);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("21-00-00-0a-f5-c1-a0-02", second->TextValue);
    // The file holds this name in lower case and the search still counts it once, so two spellings
    // of one port are the same port. The next line asks for the stored spelling under number 5 and
    // finds none, so the search stays within one kind of group.
    EXPECT_EQ(1u, KRBN_FC_PRVDR_ConfigFindDuplicateStringValue(list, "21-00-00-0A-F5-C1-A0-01", 3));
    EXPECT_EQ(0u, KRBN_FC_PRVDR_ConfigFindDuplicateStringValue(list, "21-00-00-0a-f5-c1-a0-01", 5));
    KRBN_FC_PRVDR_EDifConfigDestroyList(&list);
    // Destroying the list also clears the caller's pointer, which keeps it from being used or
    // freed a second time.
    EXPECT_EQ(nullptr, list);
}

TEST_F(Edif, AuthElsAcceptsExactlyYesOrNo)
{
    std::string message;
    ASSERT_EQ(0u, setString(1, "no", &message));
    EXPECT_EQ("Operation Successful", message);
    EXPECT_EQ((std::vector<std::string>{"   load=no"}), lines("load"));
    ASSERT_EQ(0u, setString(1, "yes"));
    EXPECT_EQ((std::vector<std::string>{"   load=yes"}), lines("load"));

    const std::string before = content();
    // Each value stands for a way a loose comparison could go wrong: other case, a prefix match
    // ("yesterday"), a shortened word ("y"), a trailing space, an empty text. The one with a
    // newline would put a second line into the file if it were written as given.
    for (const char *bad : {"Yes", "NO", "yes\nrekey_time=1", "yesterday", "no ", "", "y"}) {
        EXPECT_EQ(0xFFFFFFFFu, setString(1, bad, &message)) << bad;
        EXPECT_EQ("Error! Invalid AuthELS value.! Auth ELS value can be 'yes' or 'no' only.", message);
    }
    EXPECT_EQ(0xFFFFFFFFu, setString(1, nullptr));
    EXPECT_EQ(before, content());
}

TEST_F(Edif, SelectorsOutsideTheirRangeAreInvalidParameters)
{
    const std::string before = content();
    std::string message;
    // 0 and 3 are the direct neighbours of the valid selectors 1 and 2. For the rekey values the
    // valid range starts at 0, so only the upper side is tried, beginning with 4.
    for (uint8_t selector : {0, 3, 255}) {
        EXPECT_EQ(2u, setString(selector, "yes", &message)) << int(selector);
        EXPECT_EQ("Invalid parameter", message);
    }
    for (uint8_t selector : {4, 200}) {
        EXPECT_EQ(2u, setRekey(selector, 128, &message)) << int(selector);
        EXPECT_EQ("Invalid parameter", message);
    }
    EXPECT_EQ(before, content());
}

TEST_F(Edif, AMissingEntryIsRefusedByName)
{
    std::string original = content();
    std::string text = original;
    // The whole line goes, newline included, so the file stays well formed and only the member is
    // missing. The setters change existing entries and do not create these; the refusal names both
    // the member and the group.
    text.erase(text.find("   load=yes\n"), strlen("   load=yes\n"));
    text.erase(text.find("            reauth_retry_time=60\n"), strlen("            reauth_retry_time=60\n"));
    write(text);
    std::string message;
    EXPECT_EQ(0xFFFFFFFFu, setString(1, "no", &message));
    EXPECT_EQ("Error! 'load' entry not found in group 'auth-els'", message);
    EXPECT_EQ(0xFFFFFFFFu, setRekey(3, 90, &message));
    EXPECT_EQ("Error! 'reauth_retry_time' entry not found in group 'rekey_1'", message);
    EXPECT_EQ(text, content());

    // Each time needs the other to be present.
    text = original;
    text.erase(text.find("            reauth_time=120\n"), strlen("            reauth_time=120\n"));
    write(text);
    // 60 would be within the limits. The refusal comes from the missing partner, since the ratio
    // between the two times cannot be checked without it.
    EXPECT_EQ(0xFFFFFFFFu, setRekey(1, 60, &message));
    EXPECT_EQ("Error! reauth_time is not present", message);
    text = original;
    text.erase(text.find("            rekey_time=60\n"), strlen("            rekey_time=60\n"));
    write(text);
    EXPECT_EQ(0xFFFFFFFFu, setRekey(2, 240, &message));
    EXPECT_EQ("Error! rekey_time is not present", message);
    EXPECT_EQ(text, content());
}

// The two times are tied together: reauth_time must be at least twice rekey_time, and equality is
// accepted from both sides. With 120 stored, 60 passes and 61 fails, since 2 * 61 = 122. With 121
// stored 61 still fails, as 122 is above 121. With 200 stored as rekey_time, 399 fails because 400
// is needed.
TEST_F(Edif, RekeyRules)
{
    // Applied in order to the fixture's rekey_time 60 and reauth_time 120.
    const struct {
        // The order of the rows matters, since each accepted value is what the later rows are
        // checked against. The row with 119 breaks both the minimum and the ratio to 60, and its
        // message shows that the minimum is checked first.
        uint8_t selector;
        uint32_t value;
        uint32_t status;
        const char *message;
    } cases[] = {
        {1, 60, 0, "Operation Successful"},
        {1, 61, 0xFFFFFFFF,
         "Error! Current reauth_time = 120, Provided rekey_time 61 is not lesser than or equal to half of reauth_time"},
        {1, 59, 0xFFFFFFFF, "Error! Minimum rekey_time is expected as '60'"},
        {2, 119, 0xFFFFFFFF, "Error! Minimum reauth_time is expected as '120'"},
        {2, 120, 0, "Operation Successful"},
        {2, 121, 0, "Operation Successful"},
        {1, 61, 0xFFFFFFFF,
         "Error! Current reauth_time = 121, Provided rekey_time 61 is not lesser than or equal to half of reauth_time"},
        {2, 400, 0, "Operation Successful"},
        {1, 200, 0, "Operation Successful"},
        {2, 399, 0xFFFFFFFF,
         "Error! Current rekey_time = 200, Provided reauth_time '399' is not greater than double of rekey_time"},
        {0, 192, 0xFFFFFFFF, "Invalid Key Size. Key size can be either 128 or 256"},
        {0, 128, 0, "Operation Successful"},
        {3, 59, 0xFFFFFFFF, "Error! Minimum reauth_retry_time is expected as '60'"},
        {3, 90, 0, "Operation Successful"},
        {3, 0x80000000u, 0xFFFFFFFF, "Error! reauth_retry_time value 2147483648 is above the maximum 2147483647"},
    };
    for (const auto &c : cases) {
        std::string message;
        EXPECT_EQ(c.status, setRekey(c.selector, c.value, &message)) << int(c.selector) << " " << c.value;
        EXPECT_EQ(c.message, message) << int(c.selector) << " " << c.value;
    }
    std::vector<std::string> values;
    // The '=' in the needles keeps comment lines that merely mention a member out of the result.
    // What remains must be the last accepted value of each member, so the refused ones have left
    // no trace.
    for (const char *member : {"key_size=", "rekey_time=", "reauth_time=", "reauth_retry_time="})
        for (const std::string &l : lines(member))
            values.push_back(l);
    EXPECT_EQ((std::vector<std::string>{"            key_size=128", "            rekey_time=200",
                                        "            reauth_time=400", "            reauth_retry_time=90"}),
              values);
}

TEST_F(Edif, TheSharedSecretRulesAndItsAbsenceFromTheLog)
{
    std::string message;
    // 256 characters is the longest secret accepted; the same letter 257 times is refused further
    // down.
    const std::string longest(256, 'k');
    ASSERT_EQ(0u, setString(2, longest.c_str(), &message));
    EXPECT_EQ("Operation Successful", message);
    rewrite(); // a line longer than any fixed line buffer
    EXPECT_EQ((std::vector<std::string>{"            shared_secret=" + longest}), lines("shared_secret="));
    // A digit string keeps its leading zeros across a rewrite.
    ASSERT_EQ(0u, setString(2, "000123"));
    rewrite();
    EXPECT_EQ((std::vector<std::string>{"            shared_secret=000123"}), lines("shared_secret="));
    // Set last, so that the content saved next holds this secret and the refused values below can
    // be shown to leave it in place.
    ASSERT_EQ(0u, setString(2, kSecret));

    const std::string before = content();
    EXPECT_EQ(0xFFFFFFFFu, setString(2, std::string(257, 'k').c_str(), &message));
    EXPECT_EQ("Error ! Shared Secret Key should be maximum 256 bytes.", message);
    EXPECT_EQ(0xFFFFFFFFu, setString(2, "", &message));
    EXPECT_EQ("Error ! Shared Secret Key should not be 0 bytes", message);
    // These values hold characters or names that the file format uses itself: '#' starts a
    // comment, '=' splits a member, braces bound a group, and a newline would start another line.
    // Group names are refused inside a longer word too, as in "myremote_1".
    for (const char *bad : {"abc#def", "abc=def", "abc def", "abc\ndef", "abc\tdef", "abc!", "a'b", "a{b}", "a;b",
                            "myremote_1", "rekey_2x", "shared_secret_9", "load", "\x7f"}) {
        EXPECT_EQ(0xFFFFFFFFu, setString(2, bad, &message)) << bad;
        EXPECT_NE(std::string::npos, message.find("Error ! Shared Secret Key should not contain")) << message;
    }
    EXPECT_EQ(before, content());

    // The file holds the secret; no log line and no message does.
    EXPECT_EQ(1u, lines(kSecret).size());
    rewrite();
    // Taken after the last rewrite, so the log covers the setting, the refusals, the reading and
    // the writing of the secrets.
    std::vector<SyslogLine> log = takeSyslog();
    // Without this check an empty log would satisfy all the searches below and prove nothing.
    ASSERT_FALSE(log.empty());
    size_t masked = 0;
    for (const SyslogLine &l : log) {
        EXPECT_EQ(std::string::npos, l.text.find(kSecret)) << l.text;
        // Searching for the first 32 letters also finds the long secret where a log line has cut
        // it short.
        EXPECT_EQ(std::string::npos, l.text.find(longest.substr(0, 32))) << l.text;
        EXPECT_EQ(std::string::npos, l.text.find("000123")) << l.text;
        if (l.text.find("shared_secret=********") != std::string::npos)
            masked++;
    }
    // At least one line must show the member with its value masked. That proves that the logging
    // of this entry was reached, not just that nothing was printed.
    EXPECT_GT(masked, 0u);
    for (const std::string &m : messages_) {
        EXPECT_EQ(std::string::npos, m.find(kSecret)) << m;
        // run() keeps at most 255 characters of a message, so the full 256-letter secret could not
        // appear in one. Eight letters in a row are enough to give away a part of it.
        EXPECT_EQ(std::string::npos, m.find("kkkkkkkk")) << m;
    }
}

TEST_F(Edif, TheSharedSecretSectionIsAddedWhenTheFileHasNone)
{
    std::string text = content();
    const size_t from = text.find("   shared_secret_config");
    // Removes everything from the section's header up to the last closing brace, which belongs to
    // auth-els and stays. The file is then valid and lacks only this section.
    text.erase(from, text.rfind("}\n\n") - from);
    write(text);
    ASSERT_EQ(0u, setString(2, kSecret));
    const std::string now = content();
    // The new section goes in as the last one of auth-els, before its closing brace, and the text
    // ahead of it is unchanged. It brings its own comment line.
    EXPECT_EQ(text.substr(0, from) +
                  "   shared_secret_config\n"
                  "   {\n"
                  "      shared_secret_1\n"
                  "      {\n"
                  "            # Shared key between initiator and target\n"
                  "            shared_secret=Initial.Secret-1\n"
                  "      }\n"
                  "   }\n"
                  "}\n"
                  "\n",
              now);
    // The section is there once; a second add is refused.
    std::string message;
    // Calls the adding step directly. Setting the string would not reach the refusal, because it
    // replaces the value when the section is already there.
    EXPECT_EQ(0xFFFFFFFFu,
              run([](char *m, uint32_t n) { return KRBN_FC_PRVDR_AddEDifCfgSharedSecretGroup("other", m, n); },
                  &message));
    EXPECT_EQ("Error! Shared secret group already exist.Command aborted!", message);
    EXPECT_EQ(now, content());
}

TEST_F(Edif, RemoteGroupsAddedChangedRefusedAndDeleted)
{
    std::string message;
    ASSERT_EQ(0u, addRemote("21-00-00-0a-f5-c1-a0-03", &message)) << message;
    EXPECT_EQ("Operation Successful", message);
    EXPECT_EQ((std::vector<std::string>{"      remote_1", "      remote_2", "      remote_3"}), lines("remote_"));
    // The expected text runs on to the header of rekey_config, which pins the place as well: the
    // new group is the last one inside disabled_remotes, not just somewhere in the file.
    const std::string third = "      remote_3\n"
                              "      {\n"
                              "            # WWPN of remote port\n"
                              "            wwpn=21-00-00-0a-f5-c1-a0-03\n"
                              "            # WWPN separated by: .:-\n"
                              "            wwpn_separator=.:-\n"
                              "      }\n"
                              "   }\n"
                              "   rekey_config\n";
    EXPECT_NE(std::string::npos, content().find(third));

    std::string before = content();
    const struct {
        uint32_t status;
        // Takes the place for the message as an argument, so that each row can be run with a
        // string of its own in the loop below.
        std::function<uint32_t(std::string *)> op;
        const char *message;
    } refused[] = {
        {0xFFFFFFFF, [&](std::string *m) { return addRemote("21-00-00-0A-F5-C1-A0-01", m); },
         "Error! Duplicate entry for '21-00-00-0A-F5-C1-A0-01' found"},
        {0xFFFFFFFF, [&](std::string *m) { return setRemote(3, "21-00-00-0a-f5-c1-a0-01", m); },
         "Error! Duplicate entry for '21-00-00-0a-f5-c1-a0-01' found"},
        {0xFFFFFFFF, [&](std::string *m) { return setRemote(9, "21-00-00-0a-f5-c1-a0-09", m); },
         "Error! Remote config Index 9 not found"},
        {0xFFFFFFFF, [&](std::string *m) { return deleteRemote(9, m); }, "Error! Remote config Index 9 not found"},
        {0xFFFFFFFF, [&](std::string *m) { return addRemote("21:00:00:0a:f5:c1:a0:04", m); },
         "Error! WWPN: 21:00:00:0a:f5:c1:a0:04 character position 3 is not a hyphen."},
        {0xFFFFFFFF, [&](std::string *m) { return setRemote(1, "2100000af5c1a0", m); },
         "Error! WWPN: 2100000af5c1a0 at position 14 is invalid."},
    };
    for (const auto &r : refused) {
        std::string m;
        // The duplicate check covers the other groups whatever the case of the letters, and the
        // message repeats the caller's spelling. In the colon form the third character is the
        // first one that is wrong; the last row has 14 digits where the form without hyphens needs
        // 16.
        EXPECT_EQ(r.status, r.op(&m));
        EXPECT_EQ(r.message, m);
    }
    EXPECT_EQ(before, content());

    // A group may be set to its own name in another case, and to a new one.
    ASSERT_EQ(0u, setRemote(3, "21-00-00-0A-F5-C1-A0-03"));
    ASSERT_EQ(0u, setRemote(2, "2100000af5c1a0f2"));
    EXPECT_EQ((std::vector<std::string>{"            wwpn=21-00-00-0a-f5-c1-a0-01", "            wwpn=2100000af5c1a0f2",
                                        "            wwpn=21-00-00-0A-F5-C1-A0-03"}),
              lines("wwpn="));

    // Deleting the first group leaves a gap that the next add fills.
    ASSERT_EQ(0u, deleteRemote(1, &message));
    EXPECT_EQ("Operation Successful", message);
    EXPECT_EQ((std::vector<std::string>{"      remote_2", "      remote_3"}), lines("remote_"));
    ASSERT_EQ(0u, addRemote("21-00-00-0a-f5-c1-a0-01"));
    EXPECT_EQ((std::vector<std::string>{"      remote_1", "      remote_2", "      remote_3"}), lines("remote_"));
    // The group that fills the gap goes to its numeric place at the head of the section, not to
    // the end.
    EXPECT_NE(std::string::npos, content().find("   disabled_remotes\n   {\n      remote_1\n      {\n"));
    // Deleting 1, 2 and 3 in turn works only because the remaining groups keep their numbers. If
    // they were renumbered, index 3 would no longer exist at the last step.
    for (uint8_t i : {1, 2, 3})
        ASSERT_EQ(0u, deleteRemote(i));
    EXPECT_TRUE(lines("remote_").empty());
    // The section itself stays, with its empty pair of braces, after its last group is gone.
    EXPECT_NE(std::string::npos, content().find("   disabled_remotes\n   {\n   }\n   rekey_config\n"));
}

TEST_F(Edif, TheGroupAtTheHeadOfTheListIsDeletedToo)
{
    // No section encloses the groups here, so remote_1 is the very first entry. Deleting it has no
    // predecessor to link past and must move the start of the list.
    write("remote_1\n{\nwwpn=21-00-00-0a-f5-c1-a0-01\n}\nremote_2\n{\nwwpn=21-00-00-0a-f5-c1-a0-02\n}\n");
    std::string message;
    ASSERT_EQ(0u, deleteRemote(1, &message)) << message;
    // The indentation follows from the kind of line and not from the real nesting: 6 and 12 spaces
    // are used although no outer group exists.
    EXPECT_EQ("      remote_2\n      {\n            wwpn=21-00-00-0a-f5-c1-a0-02\n      }\n\n", content());
    EXPECT_EQ(0xFFFFFFFFu,
              run([](char *m, uint32_t n) { return KRBN_FC_PRVDR_DeleteEDifCfgRemotePort("remote_1", m, n); },
                  &message));
    EXPECT_EQ("Error! Remote name remote_1 not found.Command aborted!", message);
}

TEST_F(Edif, AGroupWithoutBracesEndsAtTheNextHeaderOrTheEnclosingBrace)
{
    // remote_1 has to end where the line remote_2 begins, and remote_2 at the brace that closes
    // disabled_remotes. That brace is not part of the group: if deleting remote_2 took it along,
    // the file would no longer pair up.
    write("auth-els\n{\ndisabled_remotes\n{\nremote_1\nwwpn=21-00-00-0a-f5-c1-a0-01\nremote_2\n"
          "wwpn=21-00-00-0a-f5-c1-a0-02\n}\n}\n");
    ASSERT_EQ(0u, deleteRemote(2));
    ASSERT_EQ(0u, deleteRemote(1));
    EXPECT_EQ("auth-els\n{\n   disabled_remotes\n   {\n   }\n}\n\n", content());
}

TEST_F(Edif, TwoThreadsChangingTheFileLoseNeitherChange)
{
    // Each change reads the whole file, alters the list and writes everything back. If two such
    // cycles overlapped, the later write would restore the old state of the other's entry. The
    // threads call the provider directly, with buffers of their own, because run() appends to the
    // shared messages_.
    std::thread remotes([&] {
        char m[128];
        for (int i = 0; i < 8; i++) {
            char wwpn[32];
            snprintf(wwpn, sizeof wwpn, "21-00-00-0a-f5-c1-b0-%02x", i);
            EXPECT_EQ(0u, KRBN_FC_PRVDR_AddRemotePortConfig(1, wwpn, m, sizeof m)) << m;
        }
    });
    std::thread rekeys([&] {
        char m[128];
        // Starts at 60, the smallest value accepted, so that each step succeeds. The last one, 67,
        // is what the file must show.
        for (uint32_t v = 60; v < 68; v++)
            EXPECT_EQ(0u, KRBN_FC_PRVDR_SetRekeyConfigValue(2, 3, v, m, sizeof m)) << m;
        EXPECT_EQ(0u, KRBN_FC_PRVDR_SetConfigString(2, 1, "no", m, sizeof m)) << m;
    });
    remotes.join();
    rekeys.join();
    // Two groups from the fixture and eight added ones. The six leading spaces limit the match to
    // the group headers.
    EXPECT_EQ(10u, lines("      remote_").size());
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(1u, lines("wwpn=21-00-00-0a-f5-c1-b0-0" + std::to_string(i)).size()) << i;
    EXPECT_EQ((std::vector<std::string>{"            reauth_retry_time=67"}), lines("reauth_retry_time"));
    EXPECT_EQ((std::vector<std::string>{"   load=no"}), lines("load="));
}

TEST_F(Edif, TheFileIsReplacedWithMode0600AndItsOwner)
{
    ASSERT_EQ(0, chmod(file_.c_str(), 0644));
    // Giving a file to another user needs the privilege to do so, normally root, and the test
    // fails without it. The ids are plain numbers and need no account.
    ASSERT_EQ(0, chown(file_.c_str(), 4321, 4322));
    ASSERT_EQ(0u, setString(1, "no"));
    struct stat st;
    ASSERT_EQ(0, stat(file_.c_str(), &st));
    // The mode is not carried over: 0644 becomes 0600, as the file holds a secret. Owner and group
    // are carried over from the old file.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_EQ(4321u, st.st_uid);
    EXPECT_EQ(4322u, st.st_gid);
    EXPECT_EQ(1u, filesInItsDirectory()); // nothing is left beside it
}

TEST_F(Edif, ALinkAtTheNameIsReplacedAndItsTargetLeftAlone)
{
    const fs::path outside = root_ / "elsewhere.conf";
    const std::string before = content();
    { std::ofstream(outside, std::ios::binary) << before; }
    // A mode other than 0600, so that a change of mode made through the link would show on the
    // target.
    ASSERT_EQ(0, chmod(outside.c_str(), 0644));
    fs::remove(file_);
    fs::create_symlink(outside, file_);
    ASSERT_EQ(0u, setString(1, "no"));
    EXPECT_EQ(before, readAll(outside));
    struct stat st;
    ASSERT_EQ(0, stat(outside.c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 07777);
    // lstat looks at the name itself where stat would follow a link, so only this call can tell
    // that the link has given way to a regular file.
    ASSERT_EQ(0, lstat(file_.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_EQ((std::vector<std::string>{"   load=no"}), lines("load="));
}

TEST_F(Edif, BracesThatDoNotPairAreRefusedAndTheFileKept)
{
    // In turn: an opening brace too many, a missing closing brace, a closing brace too many, and
    // text after a closing brace. Each is refused before anything is written, so the file stays as
    // it is, byte for byte.
    for (const char *text : {"auth-els\n{{\nload = yes\n}\n", "auth-els\n{\nload = yes\n",
                             "auth-els\n{\nload = yes\n}\n}\n", "auth-els\n{\nload = yes\n} x\n"}) {
        SCOPED_TRACE(text);
        write(text);
        std::string message;
        EXPECT_EQ(0xFFFFFFFFu, setString(1, "no", &message));
        EXPECT_EQ("Error! Conf file parsing is failed", message);
        EXPECT_EQ(text, content());
    }
}

TEST_F(Edif, AFifoAtTheNameIsRefusedAtOnce)
{
    fs::remove(file_);
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
    // call has to notice that this is no regular file instead of waiting.
    ASSERT_EQ(0, mkfifo(file_.c_str(), 0600));
    alarm(20); // a reader that waits for a writer ends the test
    std::string message;
    EXPECT_EQ(0xFFFFFFFFu, setString(1, "yes", &message));
    // Cancels the pending alarm, which would otherwise kill the process during a later test.
    alarm(0);
    EXPECT_EQ(std::string("Failed to open file '") + kEdifPath + "'", message);
}

TEST_F(Edif, AFailedWriteLeavesTheOldContent)
{
    const std::string before = content();
    // Files this process writes may not grow past a few bytes.
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // Going past the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, which is the case to be tested.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    // Only the soft limit is lowered. The hard limit keeps its value, so the old soft limit can be
    // set again afterwards.
    tiny.rlim_cur = 16;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tiny));
    std::string message;
    const uint32_t st = setString(1, "no", &message);
    // The limit and the handler hold for the whole process, so they are restored before any
    // expectation can report a failure. The status is kept in st for that reason.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(0xFFFFFFFFu, st);
    EXPECT_EQ("Error! Write to config file is failed!", message);
    EXPECT_EQ(before, content());
    EXPECT_EQ(1u, filesInItsDirectory());
}

TEST_F(Edif, AFileThatCannotBeReadIsReported)
{
    const std::string expected = std::string("Failed to open file '") + kEdifPath + "'";
    fs::remove(file_);
    std::string message;
    EXPECT_EQ(0xFFFFFFFFu, setString(1, "yes", &message));
    EXPECT_EQ(expected, message);
    EXPECT_EQ(0xFFFFFFFFu, addRemote("21-00-00-0a-f5-c1-a0-07", &message));
    EXPECT_EQ(expected, message);
    // A directory at the name is a different case from a missing file, since Linux lets a
    // directory be opened for reading. Both must end in the same message.
    fs::create_directory(file_);
    EXPECT_EQ(0xFFFFFFFFu, setRekey(0, 128, &message));
    EXPECT_EQ(expected, message);
    EXPECT_EQ(0xFFFFFFFFu,
              run([](char *m, uint32_t n) { return KRBN_FC_PRVDR_AddEDifCfgSharedSecretGroup("s", m, n); }, &message));
    // The direct call to the adding step reports a failed read with a text of its own that does
    // not name the path.
    EXPECT_EQ("Error! Unable to get tokens!", message);
    EXPECT_TRUE(fs::is_directory(file_));
}

} // namespace
