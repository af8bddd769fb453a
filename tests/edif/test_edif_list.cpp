// The configuration file's reader and writer: what a file reads as and
// the exact bytes written back, the list routines, and a write that is
// atomic, private and keeps the old file when it fails.
#include <signal.h>
#include <sys/resource.h>
#include <string.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>

#include "conffiles/conffiles.h"
#include "edif_fixture.h"

namespace {

// One file and the text it must become: input is what the reader gets, written the exact bytes
// that the writer puts in its place.
struct ReadCase {
    const char *what;
    const char *input;
    const char *written;
};

// Indentation follows the entries' levels and is not copied from the input, and each written text
// ends with an extra newline. reauth_time directly in rekey_config raises the level from 4 to 5,
// so the closing brace gets six blanks where the opening one has three. A tab is no delimiter, so
// a word followed by a tab is not recognised as a member and its line survives as raw text.
const ReadCase kCases[] = {
    {"auth-els block", "auth-els\n{\n   load = yes\n}\n", "auth-els\n{\n   load = yes\n}\n\n"},
    {"rekey member directly in rekey_config", "rekey_config\n{\nreauth_time = 3600\n}\n",
     "   rekey_config\n   {\n            reauth_time = 3600\n      }\n\n"},
    {"commented wwpn stays a disabled member",
     "disabled_remotes\n{\nremote_1\n{\n# wwpn = 21:00:00:00:00:00:00:01\n}\n}\n",
     "   disabled_remotes\n   {\n      remote_1\n      {\n            # wwpn = 21:00:00:00:00:00:00:01\n      }\n   }\n\n"},
    {"commented load kept whole", "auth-els\n{\n#load = no\n}\n", "auth-els\n{\n   #load = no\n}\n\n"},
    {"comment line without '='", "# WWPN of remote port\n", "# WWPN of remote port\n\n"},
    {"tab before '=' is an unknown word, kept whole", "rekey_config\n{\nrekey_1\n{\nrekey_time\t= 60\n}\n}\n",
     "   rekey_config\n   {\n      rekey_1\n      {\n            rekey_time\t= 60\n      }\n   }\n\n"},
    {"unknown lines come back as they stand", "charon_option = 5 (x)\n#  other = 1\n",
     "charon_option = 5 (x)\n#  other = 1\n\n"},
    {"a digit line is kept", "auth-els\n{\n42\n}\n", "auth-els\n{\n   42\n}\n\n"},
};

// Holds the list that the tests read into. head_ is handed to the reader again and again without
// being emptied first; each read has to replace the old entries and not append to them, or the
// comparisons of shape() would fail.
class EdifList : public EdifTest {
protected:
    EDifConfigEntry *head_ = nullptr;
    void TearDown() override
    {
        CoreEDifConfigDestroyList(&head_);
        EdifTest::TearDown();
    }
    // Returns the reader's own code, so a test can ask for success (1) as well as for a refusal.
    // The text also stays in conf_, where a later write replaces it.
    uint32_t load(const std::string &text)
    {
        write_conf(text);
        return CoreEDifConfigCreateListFromFile(&head_, conf_.c_str());
    }
    // Counts from 0 and gives null past the end, so a test that dereferences the result must know
    // that the list is long enough.
    EDifConfigEntry *at(int n)
    {
        EDifConfigEntry *e = head_;
        while (e != nullptr && n-- > 0)
            e = e->next;
        return e;
    }
    // The entries as "level kind mode name=value" lines.
    std::string shape() const
    {
        // Integers (kind 2) keep their value in ivalue, the other kinds in svalue, where null
        // prints as nothing. reauth_time = 3600 inside rekey_config thus becomes "5 2 0
        // reauth_time=3600". The index is left out and has a check of its own.
        std::string out;
        for (const EDifConfigEntry *e = head_; e != nullptr; e = e->next)
            out += std::to_string(e->level) + " " + std::to_string(e->kind) + " " + std::to_string(e->mode) + " " +
                   e->name + "=" + (e->kind == 2 ? std::to_string(e->ivalue) : std::string(e->svalue ? e->svalue : "")) +
                   "\n";
        return out;
    }
};

TEST_F(EdifList, FilesReadAndWrittenBack)
{
    for (const ReadCase &c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(1u, load(c.input));
        // The write goes over the file just read, so conf() below is the rewritten text and not
        // the input.
        ASSERT_EQ(1u, CoreEDifConfigWriteToFile(head_, conf_.c_str()));
        EXPECT_EQ(c.written, conf());
    }
}

TEST_F(EdifList, EntriesOfTheEdgeCases)
{
    ASSERT_EQ(1u, load("auth-els\n{\n   load = yes\n}\n"));
    // Headers and braces are entries of their own, of kind 1 and without a value, so three members
    // and braces round one header make four entries here. Code that walks a group has to step over
    // them.
    EXPECT_EQ("1 1 0 auth-els=\n1 1 0 {=\n1 4 0 load=yes\n1 1 0 }=\n", shape());
    ASSERT_EQ(1u, load("rekey_config\n{\nreauth_time = 3600\n}\n"));
    EXPECT_EQ("4 1 0 rekey_config=\n4 1 0 {=\n5 2 0 reauth_time=3600\n5 1 0 }=\n", shape());
    ASSERT_EQ(1u, load("auth-els\n{\nvmware = 7.0\n}\n"));
    // vmware gets mode 2, neither active (0) nor disabled (1); the displays print (RO) after it.
    EXPECT_EQ(2, at(2)->mode);
    EXPECT_STREQ("7.0", at(2)->svalue);
    ASSERT_EQ(1u, load("remote_1\n{\n# wwpn = 21:00:00:00:00:00:00:01\n}\n"));
    // A commented-out wwpn is still read as a member: it keeps name and value, and mode 1 alone
    // sets it apart from an active one. Code that looks for members by name has to check the mode
    // too.
    EXPECT_EQ("3 1 0 remote_1=\n3 1 0 {=\n3 4 1 wwpn=21:00:00:00:00:00:00:01\n3 1 0 }=\n", shape());
    // Indexes are positions after every read.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(i, at(i)->index);
    // The line reader keeps the last of two values (a file with such a line
    // is refused: its rewrite would lose the first).
    CoreEDifConfigDestroyList(&head_);
    char load_line[] = "load = a b", secret_line[] = "shared_secret = abc def";
    CoreConfigParseString(&head_, load_line);
    CoreConfigParseString(&head_, secret_line);
    // The list has no group header at this point, yet load gets level 1 and shared_secret level 7:
    // for these members the level comes from the word itself.
    EXPECT_EQ("1 4 0 load=b\n7 4 0 shared_secret=def\n", shape());
}

TEST_F(EdifList, WrappedFileRoundTripsAndReadsAlikeTwice)
{
    ASSERT_EQ(1u, load(kEdifSample));
    // Kept to compare with the second read; state carried over from the first one, such as a level
    // or a remote number, would show as a difference.
    std::string first = shape();
    ASSERT_EQ(1u, CoreEDifConfigWriteToFile(head_, conf_.c_str()));
    EXPECT_EQ(std::string(kEdifSample) + "\n", conf());
    // A second read in the process starts afresh: same entries, same bytes.
    ASSERT_EQ(1u, load(kEdifSample));
    EXPECT_EQ(first, shape());
    ASSERT_EQ(1u, CoreEDifConfigWriteToFile(head_, conf_.c_str()));
    EXPECT_EQ(std::string(kEdifSample) + "\n", conf());
    // The closing brace of disabled_remotes is not a remote entry.
    int16_t pos = 0;
    // With the prefix remote_ and no full name, the search ends on the closing brace of the last
    // remote group. The sample has remote_1 and remote_2, so count is 2 and remote is 3. The entry
    // after pos is the brace of disabled_remotes, at level 2, which must not be counted as part of
    // a remote.
    EDifConfigEntry *last = configGetDisabledRemotesGroupIndex(head_, "remote_", nullptr, 3, &pos);
    ASSERT_NE(nullptr, last);
    EXPECT_STREQ("}", last->name);
    EXPECT_EQ(3, last->remote);
    EXPECT_EQ(2, last->count);
    EXPECT_STREQ("}", at(pos + 1)->name);
    EXPECT_EQ(2, at(pos + 1)->level);
}

TEST_F(EdifList, ReadFailuresAndEmptyLists)
{
    // A folder and a missing file both give 0xFFFFFFFE. An empty file is different: reading it
    // succeeds with 1 and leaves a null list, so null alone does not mean failure.
    EXPECT_EQ(0xFFFFFFFEu, CoreEDifConfigCreateListFromFile(&head_, dir_.c_str()));
    EXPECT_EQ(0xFFFFFFFEu, CoreEDifConfigCreateListFromFile(&head_, (dir_ + "/none").c_str()));
    ASSERT_EQ(1u, load(""));
    EXPECT_EQ(nullptr, head_);
    // Writing a null list gives 0, which is neither the success value 1 nor the 0xFFFFFFFF of a
    // failed write.
    EXPECT_EQ(0u, CoreEDifConfigWriteToFile(nullptr, conf_.c_str()));
    EXPECT_EQ("", conf());
}

TEST_F(EdifList, DeletingTheHeadUnlinksIt)
{
    ASSERT_EQ(1u, load("auth-els\n{\n   load = yes\n}\n"));
    // The entry is unlinked but not freed: the caller owns it and has to destroy it. Its next
    // pointer is cleared, otherwise destroying it would take the rest of the list along. As the
    // head itself goes, the function needs the address of head_ to move it on to the "{".
    EDifConfigEntry *gone = configDelete(&head_, "auth-els", nullptr, 0);
    ASSERT_NE(nullptr, gone);
    EXPECT_STREQ("auth-els", gone->name);
    EXPECT_EQ(nullptr, gone->next);
    CoreEDifConfigDestroyList(&gone);
    ASSERT_NE(nullptr, head_);
    EXPECT_STREQ("{", head_->name);
    // Left over are "{", load and "}".
    EXPECT_EQ(3u, configGetConfigListSize(head_));
    // A search that matches nothing returns null and leaves the list alone.
    EXPECT_EQ(nullptr, configDelete(&head_, nullptr, nullptr, 9));
}

TEST_F(EdifList, GroupSearchEndsAtTheGroupsClosingBrace)
{
    ASSERT_EQ(1u, load("rekey_config\n{\nrekey_1\n{\nkey_size = 128\n}\nrekey_2\n{\nreauth_time = 90000\n}\n}\n"));
    int16_t pos = -1;
    // rekey_1 has no reauth_time, but rekey_2 further down does. The result is null because the
    // search stops at the brace that closes rekey_1; running on would return a value from the
    // wrong group.
    EXPECT_EQ(nullptr, configSearchGroupEntry(head_, "rekey_1", "reauth_time", 5, &pos));
    EDifConfigEntry *e = configSearchGroupEntry(head_, "rekey_2", "reauth_time", 5, &pos);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(90000, e->ivalue);
    // Positions count headers and braces as well: rekey_config 0, "{" 1, rekey_1 2, "{" 3,
    // key_size 4, "}" 5, rekey_2 6, "{" 7, reauth_time 8.
    EXPECT_EQ(8, pos);
    // The group name matches in any case, the member name only as written: REKEY_1 finds its
    // key_size, while KEY_SIZE finds nothing.
    EXPECT_NE(nullptr, configSearchGroupEntry(head_, "REKEY_1", "key_size", 5, &pos));
    EXPECT_EQ(nullptr, configSearchGroupEntry(head_, "rekey_1", "KEY_SIZE", 5, &pos));
    EXPECT_EQ(nullptr, configSearchGroupEntry(head_, "rekey_1", "not_a_member", 5, &pos));
    // A group name of 64 characters, longer than any in the file, has to end as an ordinary miss.
    EXPECT_EQ(nullptr, configSearchGroupEntry(head_, std::string(64, 'r').c_str(), "key_size", 5, &pos));
}

TEST_F(EdifList, TextRoutines)
{
    // Arrays and not literals, because the routine writes to its argument: "remote_7_tail" is cut
    // at the second underscore and reads "remote_7" afterwards.
    char a[] = "remote_12", b[] = "remote_x", c[] = "remote", d[] = "remote_7_tail";
    EXPECT_EQ(12, CoreGetRemoteNameID(a));
    // 0 stands for an underscore without a number after it, -1 for no underscore at all.
    EXPECT_EQ(0, CoreGetRemoteNameID(b));
    EXPECT_EQ(-1, CoreGetRemoteNameID(c));
    EXPECT_EQ(7, CoreGetRemoteNameID(d));
    EXPECT_STREQ("remote_7", d);
    // RightTrim keeps the last characters, here two, and returns the whole text if it is shorter
    // than asked. The result is a separate allocation that the caller releases with CoreFree.
    char *r = RightTrim("abcdef", 2);
    EXPECT_STREQ("ef", r);
    CoreFree(r);
    r = RightTrim("abcdef", 10);
    EXPECT_STREQ("abcdef", r);
    CoreFree(r);
    // The range 2 to 1 is empty and gives an empty string that still has to be freed, whereas a
    // range past the end of the text gives null.
    char *s = CoreGetSubString("abcdef", 2, 1);
    EXPECT_STREQ("", s);
    CoreFree(s);
    EXPECT_EQ(nullptr, CoreGetSubString("abc", 1, 5));
    // An empty string passes as an integer and null does not, so a caller that needs digits must
    // check for emptiness itself.
    EXPECT_EQ(1u, CoreIsIntegerStr(""));
    EXPECT_EQ(0u, CoreIsIntegerStr(nullptr));
    // A blank between the digits is accepted.
    EXPECT_EQ(1u, CoreIsHexaDecimalStr("aF 09"));
    EXPECT_EQ(1u, CoreIsDelimiterChar('\''));
    // Since a tab is no delimiter, a tab before '=' stays attached to the member word, as one of
    // the read cases shows.
    EXPECT_EQ(0u, CoreIsDelimiterChar('\t'));
}

TEST_F(EdifList, WrittenFilesArePrivate)
{
    ASSERT_EQ(1u, load("auth-els\n{\n   load = yes\n}\n"));
    std::string fresh = dir_ + "/new.conf";
    // The target does not exist yet, so the mode checked below is the one the writer itself gives
    // a new file.
    ASSERT_EQ(1u, CoreEDifConfigWriteToFile(head_, fresh.c_str()));
    struct stat st;
    ASSERT_EQ(0, stat(fresh.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    // The file holds secrets: a wider mode is not kept.
    ASSERT_EQ(0, chmod(conf_.c_str(), 0640));
    ASSERT_EQ(1u, CoreEDifConfigWriteToFile(head_, conf_.c_str()));
    ASSERT_EQ(0, stat(conf_.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    // Only the file itself is left in the directory.
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
}

TEST_F(EdifList, AWriteFailingHalfWayKeepsTheOldFile)
{
    std::string big = "auth-els\n{\n";
    // At 24 bytes or more a line, 400 lines come to over 9,600 bytes, well past the 4,096 the
    // child may write, so the write is sure to break off in the middle.
    for (int i = 0; i < 400; i++)
        big += "# comment line number " + std::to_string(i) + "\n";
    big += "}\n";
    ASSERT_EQ(1u, load(big));
    // Replaces the file after the list was read from it, so the text on disk differs from what the
    // list would write and a partial or complete rewrite can be told from none.
    write_conf("old contents\n");
    // The size limit is set in a child process because it would otherwise hold for the rest of the
    // test program, and a lowered hard limit can't be raised again without privilege.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets write fail with EFBIG, so the writer's own error path runs.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        // The child reports through its exit status: 0 if the writer returned 0xFFFFFFFF, 1 for
        // anything else. _exit leaves at once, without the exit handlers and buffered output
        // inherited from the test program.
        _exit(CoreEDifConfigWriteToFile(head_, conf_.c_str()) == 0xFFFFFFFFu ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // A child ended by a signal has no exit status to read, so this comes before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("old contents\n", conf());
    // One entry means that the half-written temporary file was removed as well.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
}

} // namespace

// A file whose entries the writer cannot give back as read is refused by
// the reader: an EDIF command then writes nothing and says why. Entries
// that fit come back the same after two rewrites.
TEST_F(EdifList, AnEntryTheRewriteWouldChangeRefusesTheFile)
{
    // Four lines stand before the tried one, which makes it the fifth line of the file, the place
    // the message has to name.
    const std::string group = "shared_secret_config\n{\nshared_secret_1\n{\n";
    const std::string close = "}\n}\n";
    const struct {
        const char *what;
        // What counts is the length after rewriting. A secret of 100 characters is read from a
        // line of 114, but is written with 12 blanks of indentation and "shared_secret = ", 128 in
        // all, one more than the line of 127 holds.
        std::string input;
    } refused[] = {
        {"100-character secret, no blanks round '='", group + "shared_secret=" + std::string(100, 'Z') + "\n" + close},
        {"113-character secret in a 127-character line", group + "shared_secret=" + std::string(113, 'Z') + "\n" + close},
        {"carriage return before the line end", "auth-els\n{\nload = yes\r\r\n}\n"},
        {"comment that its indentation pushes past the line",
         group + "# " + std::string(120, 'c') + "\n" + close},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        // The refusal also has to clear head_, which may still hold entries from a round before; a
        // caller never gets a list it must not write.
        EXPECT_EQ(EDIF_UNWRITABLE, load(c.input));
        EXPECT_EQ(nullptr, head_);
    }

    // An EDIF command on such a file changes nothing and says why.
    const std::string secret_file = refused[0].input;
    write_conf(secret_file);
    lines().clear();
    // The command asks for load, which has nothing to do with the bad line. It is refused all the
    // same, because a change to one member rewrites the whole file.
    EXPECT_EQ(227u, ModifyEDifCfgString(record("load", 1, 4, "load"), 1, "load", "no"));
    EXPECT_EQ(secret_file, conf());
    EXPECT_EQ("", reload_calls());
    EXPECT_NE(std::string::npos, joined().find("holds a line that would not read back the same once written (line 5)"))
        << joined();
    // The message gives the line's position and not its text, as the text may be a secret.
    EXPECT_EQ(std::string::npos, joined().find("ZZZZ"));

    // The same limits from the inside: 12 blanks, "shared_secret = " and 99 characters make
    // exactly 127, and so do 12 blanks, "# " and 113 characters. A carriage return within a value
    // is kept, and one before the newline does no harm.
    const std::string kept[] = {
        group + "shared_secret = " + std::string(99, 'Z') + "\n" + close,
        "auth-els\n{\nload = y\rs\r\n}\n",
        group + "# " + std::string(113, 'c') + "\n" + close,
    };
    for (const std::string &input : kept) {
        SCOPED_TRACE(input);
        ASSERT_EQ(1u, load(input));
        const std::string first = shape();
        ASSERT_EQ(1u, CoreEDifConfigWriteToFile(head_, conf_.c_str()));
        const std::string written = conf();
        // The first rewrite may change spacing, so the test asks for a fixed point: reading the
        // written file gives the same entries, and writing those gives the same bytes.
        ASSERT_EQ(1u, CoreEDifConfigCreateListFromFile(&head_, conf_.c_str()));
        EXPECT_EQ(first, shape());
        ASSERT_EQ(1u, CoreEDifConfigWriteToFile(head_, conf_.c_str()));
        EXPECT_EQ(written, conf());
    }
}

// A comment is written back as a comment, and a line whose separators the
// writer would drop is not rewritten: a comment line that would change is
// kept whole, a file with such an active line is refused and left as it is.
TEST_F(EdifList, CommentsAndSeparatorsComeBackAsTheyStand)
{
    const std::string before = "auth-els\n{\n   load = yes\n   disabled_remotes\n   {\n      remote_1\n      {\n"
                               "            wwpn = 21:00:00:0a:f5:c1:a0:01\n";
    // The closing brace of auth-els stays at the level of disabled_remotes.
    const std::string after = "      }\n   }\n   }\n\n";
    // Lists what is in force: comments and entries whose mode is not active are left out, headers
    // and braces stay in. A comment read by mistake as a header, a brace or a member would
    // therefore add a line here.
    auto active = [this]() {
        std::string out;
        for (const EDifConfigEntry *e = head_; e != nullptr; e = e->next)
            if (e->kind != EDIF_KIND_COMMENT && e->mode == EDIF_ACTIVE)
                out += std::string(e->name) + "=" + (e->kind == EDIF_KIND_INTEGER ? std::to_string(e->ivalue)
                                                                                : std::string(e->svalue ? e->svalue : "")) + "\n";
        return out;
    };
    ASSERT_EQ(1u, load(before + after));
    const std::string context_active = active();

    const struct {
        const char *what;
        const char *line;
        // The bytes expected back for the line. They equal the input except for "# wwpn =", which
        // is read as a disabled member with an empty value and gets the blank after '=' that the
        // writer puts there.
        const char *written; // null: the file is refused
    } kLines[] = {
        {"group word in a comment", "# auth-els=yes", "# auth-els=yes"},
        {"group word of the secrets in a comment", "# shared_secret_config=x", "# shared_secret_config=x"},
        {"remote header in a comment", "#remote_2 = 21:00:00:0a:f5:c1:a0:02", "#remote_2 = 21:00:00:0a:f5:c1:a0:02"},
        {"brace in a comment", "# = {", "# = {"},
        {"commented wwpn with a bracket", "# wwpn=21[00-00-0a-f5-c1-a0-02", "# wwpn=21[00-00-0a-f5-c1-a0-02"},
        {"commented wwpn with a second comment", "# wwpn = 21:00:00:0a:f5:c1:a0:02 # old",
         "# wwpn = 21:00:00:0a:f5:c1:a0:02 # old"},
        {"commented wwpn then a header word", "# wwpn = 21:00:00:0a:f5:c1:a0:02 remote_3",
         "# wwpn = 21:00:00:0a:f5:c1:a0:02 remote_3"},
        {"commented rekey member with parentheses", "# rekey_time = 60 (one minute)", "# rekey_time = 60 (one minute)"},
        {"commented wwpn of two words kept whole", "# wwpn = 21:00:00:0a:f5:c1:a0:02 21:00:00:0a:f5:c1:a0:03",
         "# wwpn = 21:00:00:0a:f5:c1:a0:02 21:00:00:0a:f5:c1:a0:03"},
        {"commented member without a value stays disabled", "# wwpn =", "# wwpn = "},
        {"bracket in a wwpn", "wwpn=21[00-00-0a-f5-c1-a0-02", nullptr},
        {"semicolon after a value", "wwpn_separator = .:-;", nullptr},
        {"apostrophes round a value", "wwpn_separator = '.:-'", nullptr},
        {"parentheses round a value", "wwpn_separator = (.:-)", nullptr},
        {"second '=' in a value", "shared_secret = Kx9=Secret", nullptr},
        {"separator in a secret", "shared_secret = Kx9;Secret", nullptr},
        {"comment after a value", "wwpn_separator = .:- # old", nullptr},
        {"header word in a comment after a value", "wwpn_separator = .:- # remote_3", nullptr},
        {"comment after a header", "remote_2 # spare", nullptr},
    };
    for (const auto &c : kLines) {
        SCOPED_TRACE(c.what);
        // Twelve blanks are the writer's own indentation for a member, so an accepted line can be
        // compared without allowing for spacing.
        const std::string input = before + "            " + c.line + "\n" + after;
        write_conf(input);
        lines().clear();
        edif_log_lines().clear();
        // The calls add up over the rounds; a refusal is proved by the text not having grown since
        // here.
        const std::string reloads = reload_calls();
        SetCoreEnableDebugMessage(1);
        testing::internal::CaptureStdout();
        uint32_t rc = ModifyEDifCfgString(record("auth-els", 1, 4, "load"), 1, "load", "no");
        const std::string out = testing::internal::GetCapturedStdout();
        SetCoreEnableDebugMessage(0);
        DeleteEConfigParametersList();
        // Some refused lines carry a value with Secret in it, and this holds for the debug output
        // and the logs whether the file is accepted or not.
        EXPECT_EQ(std::string::npos, out.find("Secret"));
        for (const std::string &l : edif_log_lines())
            EXPECT_EQ(std::string::npos, l.find("Secret")) << l;
        if (c.written == nullptr) {
            EXPECT_EQ(227u, rc);
            EXPECT_EQ(input, conf());
            EXPECT_EQ(reloads, reload_calls());
            EXPECT_NE(std::string::npos, joined().find("would not read back the same once written")) << joined();
            // The command's 227 does not tell why it failed; reading the same text directly shows
            // that the reader refused it as EDIF_UNWRITABLE.
            EXPECT_EQ(EDIF_UNWRITABLE, load(input));
            EXPECT_EQ(nullptr, head_);
            continue;
        }
        EXPECT_EQ(0u, rc) << joined();
        std::string expected = before + "            " + c.written + "\n" + after;
        // Replaces the ten characters of "load = yes", the one change the command was asked for;
        // everything else has to match the input.
        expected.replace(expected.find("load = yes"), 10, "load = no");
        EXPECT_EQ(expected, conf());
        // Read again, the line adds no active entry, and a second rewrite
        // gives the same bytes.
        EXPECT_EQ(1u, CoreEDifConfigCreateListFromFile(&head_, conf_.c_str()));
        // Taken from the file without the tried line. Apart from load the active entries must be
        // equal, so the comment has added nothing and hidden nothing.
        std::string want = context_active;
        want.replace(want.find("load=yes"), 8, "load=no");
        EXPECT_EQ(want, active());
        EXPECT_EQ(1u, CoreEDifConfigWriteToFile(head_, conf_.c_str()));
        EXPECT_EQ(expected, conf());
    }
}

namespace {

using Words = std::vector<std::vector<std::string>>;

// The words of each line of a written file that holds any: blanks and tabs
// part them, and the writer puts blanks round "=" and after a comment
// character that opens a line, so those are words of their own.
Words written_words(const std::string &text)
{
    Words out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::string spaced;
        bool opening = true;
        for (char c : line) {
            // '=' is a word wherever it stands, but '#' and '!' are only split off as the first
            // character on the line that is no blank. "#wwpn=x" gives "#", "wwpn", "=", "x", while
            // a '#' inside a later word stays part of it, so that a change there would be noticed.
            bool alone = c == '=' || (opening && (c == '#' || c == '!'));
            if (c != ' ' && c != '\t')
                opening = false;
            spaced += alone ? std::string(" ") + c + " " : std::string(1, c);
        }
        std::vector<std::string> words;
        // Jumps from the start of one word to the start of the next. The last word may have no
        // blank after it: end is then npos, substr takes the rest, and at becomes npos too, which
        // ends the loop.
        for (size_t at = spaced.find_first_not_of(" \t"); at != std::string::npos;) {
            size_t end = spaced.find_first_of(" \t", at);
            words.push_back(spaced.substr(at, end == std::string::npos ? end : end - at));
            at = end == std::string::npos ? end : spaced.find_first_not_of(" \t", end);
        }
        // Lines without words are dropped, so blank lines in the input and the extra newline of
        // the writer don't count as differences.
        if (!words.empty())
            out.push_back(words);
    }
    return out;
}

// The words of the fixture's lines, line by line.
const Words kSampleWords = {
    {"auth-els"},
    {"{"},
    {"load", "=", "yes"},
    {"vmware", "=", "7.0"},
    {"disabled_remotes"},
    {"{"},
    {"remote_1"},
    {"{"},
    {"#", "WWPN", "of", "remote", "port"},
    {"wwpn", "=", "21:00:00:0a:f5:c1:a0:01"},
    {"#", "WWPN", "separated", "by:", ".:-"},
    {"wwpn_separator", "=", ".:-"},
    {"}"},
    {"remote_2"},
    {"{"},
    {"#", "wwpn", "=", "21:00:00:0a:f5:c1:a0:02"},
    {"wwpn_separator", "=", ".:-"},
    {"}"},
    {"}"},
    {"rekey_config"},
    {"{"},
    {"rekey_1"},
    {"{"},
    {"key_size", "=", "256"},
    {"reauth_time", "=", "86400"},
    {"rekey_time", "=", "28800"},
    {"ike_auth_direct_child", "=", "false"},
    {"}"},
    {"}"},
    {"shared_secret_config"},
    {"{"},
    {"shared_secret_1"},
    {"{"},
    {"#", "Shared", "key", "between", "initiator", "and", "target"},
    {"shared_secret", "=", "Kx9-Secret.Value"},
    {"}"},
    {"}"},
    {"algorithm_config"},
    {"{"},
    {"esp_proposal", "=", "aes128gcm16-aes256gcm16"},
    {"ike_proposal", "=", "aes256gcm16"},
    {"}"},
    {"}"},
};

} // namespace

// The two remote-port commands on the fixture with one line changed: a file
// whose every line comes back with its words is rewritten with the
// command's change alone; any other is refused and left byte for byte, and
// no secret of it reaches a log.
TEST_F(EdifList, ARemotePortCommandRewritesOnlyAFileWhoseLinesComeBack)
{
    using namespace std::string_literals;
    // Each row changes one place of the sample. Rows that are not refused may come back with other
    // spacing but with the same words in the same order; the refused ones would lose or alter
    // something, such as a second value, a comment after a value or a leading zero.
    const struct {
        const char *what;
        const char *anchor; // the fixture's text the line replaces; empty: none
        // A std::string built from literals with the s suffix, because some rows contain a NUL: a
        // plain C string would end there and the row would test a shorter line.
        std::string line;
        bool refused;
        // Rewritten: the words of the lines that stand for the anchor's.
        Words keeps;
    } kRows[] = {
        {"the fixture itself", "", "", false, {}},
        {"a comment line", "vmware = 7.0", "vmware = 7.0\n   # a note on the remotes", false,
         {{"vmware", "=", "7.0"}, {"#", "a", "note", "on", "the", "remotes"}}},
        {"a comment whose first word is a member, with one '='", "vmware = 7.0",
         "vmware = 7.0\n   # WWPN of remote=port", false,
         {{"vmware", "=", "7.0"}, {"#", "WWPN", "of", "remote", "=", "port"}}},
        {"a commented-out load with a comment after it", "vmware = 7.0", "vmware = 7.0\n   # load = no # not yet",
         false, {{"vmware", "=", "7.0"}, {"#", "load", "=", "no", "#", "not", "yet"}}},
        {"a commented-out wwpn with a comment after it", "# wwpn = 21:00:00:0a:f5:c1:a0:02",
         "# wwpn = 21:00:00:0a:f5:c1:a0:02 # old", false,
         {{"#", "wwpn", "=", "21:00:00:0a:f5:c1:a0:02", "#", "old"}}},
        {"a commented-out wwpn without a blank after '#'", "# wwpn = 21:00:00:0a:f5:c1:a0:02",
         "#wwpn = 21:00:00:0a:f5:c1:a0:02", false, {{"#", "wwpn", "=", "21:00:00:0a:f5:c1:a0:02"}}},
        {"no blanks round '='", "load = yes", "load=yes", false, {{"load", "=", "yes"}}},
        {"a carriage return before the line end", "load = yes", "load = yes\r", false, {{"load", "=", "yes"}}},
        {"blank lines", "vmware = 7.0", "vmware = 7.0\n\n \t \n", false, {{"vmware", "=", "7.0"}}},
        {"a header and its brace on one line", "rekey_1\n      {", "rekey_1 {", false, {{"rekey_1"}, {"{"}}},
        {"a comment line holding a brace", "vmware = 7.0", "vmware = 7.0\n   # wwpn = 21:00:00:0a:f5:c1:a0:05 {",
         false, {{"vmware", "=", "7.0"}, {"#", "wwpn", "=", "21:00:00:0a:f5:c1:a0:05", "{"}}},

        {"a secret of two words", "shared_secret = Kx9-Secret.Value", "shared_secret=Initial Secret-1", true, {}},
        {"a secret member in capitals of two words", "shared_secret = Kx9-Secret.Value",
         "SHARED_SECRET = Initial.Secret-1 Secret-2", true, {}},
        {"a numeric secret of two words", "shared_secret = Kx9-Secret.Value", "shared_secret = 7301 7302", true, {}},
        {"a rekey member of two words", "key_size = 256", "key_size=256 512", true, {}},
        {"load of two words", "load = yes", "load=yes no", true, {}},
        {"a wwpn and a further word", "wwpn = 21:00:00:0a:f5:c1:a0:01", "wwpn=21-00-00-0a-f5-c1-a0-01 extra", true, {}},
        {"rekey_config with a value", "rekey_config", "rekey_config=x", true, {}},
        {"a remote header with a value", "remote_1", "remote_1=x", true, {}},
        {"auth-els with a value", "auth-els", "auth-els=x", true, {}},
        {"a rekey header with a word", "rekey_1", "rekey_1 x", true, {}},
        {"a NUL inside the secret's member word", "shared_secret = Kx9-Secret.Value",
         "shar\0ed_secret=Initial.Secret-1"s, true, {}},
        {"a NUL inside a value", "load = yes", "load=y\0es"s, true, {}},
        {"a NUL before a delimiter", "load = yes", "load = yes\0;"s, true, {}},
        {"a NUL before a comment", "load = yes", "load = yes\0 # loaded"s, true, {}},
        {"'#' inside an active wwpn", "wwpn = 21:00:00:0a:f5:c1:a0:01", "wwpn=21-00-00-0a-f5-c1-#0-01", true, {}},
        {"a line of ';' alone", "load = yes", "load = yes\n   ;", true, {}},
        {"a line of ']' alone", "load = yes", "load = yes\n   ]", true, {}},
        {"a member without '='", "vmware = 7.0", "vmware", true, {}},
        {"a member after a header on its line", "rekey_1", "rekey_1 key_size = 128", true, {}},
        {"a comment longer than the reader's line, before any group", "auth-els",
         "#" + [] {
             // Adds five characters a turn and stops at 140, so with the '#' the comment has 141,
             // too long for the reader's line of 127.
             std::string words;
             while (words.size() < 140)
                 words += " word";
             return words;
         }() + "\nauth-els",
         true, {}},
        {"an integer with a leading zero", "reauth_time = 86400", "reauth_time = 086400", true, {}},
        {"a comment after load", "load = yes", "load=yes # loaded", true, {}},
        {"a comment after vmware", "vmware = 7.0", "vmware = 7.0 # host", true, {}},
        {"a comment after the secret", "shared_secret = Kx9-Secret.Value", "shared_secret=Initial.Secret-1 # the key",
         true, {}},
        {"a comment after a wwpn", "wwpn = 21:00:00:0a:f5:c1:a0:01", "wwpn = 21:00:00:0a:f5:c1:a0:01 # port", true, {}},
        {"a comment after a rekey member", "key_size = 256", "key_size = 256 # bits", true, {}},
        {"a comment after a proposal", "esp_proposal = aes128gcm16-aes256gcm16",
         "esp_proposal = aes128gcm16-aes256gcm16 # fast", true, {}},
        {"a comment after a rekey header", "rekey_1", "rekey_1 # first", true, {}},
        {"a comment after a remote header", "remote_1", "remote_1 # first", true, {}},
    };
    const char *kAdded = "21:00:00:0a:f5:c1:a0:09";
    for (const auto &row : kRows) {
        SCOPED_TRACE(row.what);
        std::string input = kEdifSample;
        if (row.anchor[0] != '\0') {
            // The first occurrence is replaced, so an anchor has to be chosen so that its first
            // place in the sample is the one meant.
            size_t at = input.find(row.anchor);
            ASSERT_NE(std::string::npos, at);
            input.replace(at, strlen(row.anchor), row.line);
        }
        // The words the rewrite keeps: the fixture's, the row's for the
        // anchor's lines, then the command's change alone.
        Words kept = kSampleWords;
        if (row.anchor[0] != '\0') {
            const std::string sample = kEdifSample;
            const size_t at = sample.find(row.anchor);
            // The number of newlines before the anchor is the index of its line in kSampleWords,
            // which has one element for each line of the sample. "load = yes" follows two newlines
            // and so is element 2.
            const auto first = kept.begin() + std::count(sample.begin(), sample.begin() + (std::ptrdiff_t)at, '\n');
            // An anchor may span lines: "rekey_1\n      {" holds one newline and stands for two
            // elements.
            const auto count = 1 + std::count(row.anchor, row.anchor + strlen(row.anchor), '\n');
            // erase returns the place where the removed lines stood, and the row's own words go in
            // there. For a row without an anchor the sample is left whole.
            kept.insert(kept.erase(first, first + count), row.keeps.begin(), row.keeps.end());
        }
        // The sample uses the numbers 1 and 2, so the new port becomes remote_3, with the two
        // comment lines that the command writes itself.
        const Words kAddedWords = {{"remote_3"},
                                   {"{"},
                                   {"#", "WWPN", "of", "remote", "port"},
                                   {"wwpn", "=", kAdded},
                                   {"#", "WWPN", "separated", "by:", ".:-"},
                                   {"wwpn_separator", "=", ".:-"},
                                   {"}"}};
        const std::vector<std::string> close = {"}"}, remote_1 = {"remote_1"}, remote_2 = {"remote_2"};
        Words added = kept;
        const auto group_2 = std::find(added.begin(), added.end(), remote_2);
        // The new group belongs after the brace that closes remote_2 and still before the one that
        // closes disabled_remotes; searching from group_2 finds the first of these two.
        added.insert(std::find(group_2, added.end(), close) + 1, kAddedWords.begin(), kAddedWords.end());
        Words deleted = kept;
        const auto group_1 = std::find(deleted.begin(), deleted.end(), remote_1);
        // Removes from the header up to and including the first closing brace. remote_2 keeps its
        // number although remote_1 is gone.
        deleted.erase(group_1, std::find(group_1, deleted.end(), close) + 1);
        const struct {
            const char *command;
            std::function<uint32_t()> run;
            // Both commands meet the same refusal from the reader but report it differently:
            // adding gives 226 and deleting 227, each with its own message after the reader's
            // reason.
            uint32_t refused_rc;
            const char *refused_message;
            const Words &after;
        } kCommands[] = {
            {"add", [&] { return AddEDifCfgRemotePort(kAdded); }, 226, "Unable to update config!", added},
            {"delete", [&] { return DeleteEDifCfgRemotePort("remote_1", "21:00:00:0a:f5:c1:a0:01"); }, 227,
             "Unable to read config file. Command aborted!", deleted},
        };
        for (const auto &command : kCommands) {
            SCOPED_TRACE(command.command);
            // Written again for each command, so that the delete starts from the row's text and
            // not from the result of the add.
            write_conf(input);
            lines().clear();
            edif_log_lines().clear();
            const std::string reloads = reload_calls();
            SetCoreEnableDebugMessage(1);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const uint32_t rc = command.run();
            const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            SetCoreEnableDebugMessage(0);
            // Pieces of the secrets used in the rows; 7301 and 7302 belong to the numeric one. The
            // search minds case, so the member name shared_secret in a message does not count as a
            // find.
            for (const char *secret : {"Secret", "7301", "7302"}) {
                EXPECT_EQ(std::string::npos, out.find(secret)) << secret;
                EXPECT_EQ(std::string::npos, joined().find(secret)) << joined();
                for (const std::string &l : edif_log_lines())
                    EXPECT_EQ(std::string::npos, l.find(secret)) << l;
            }
            if (row.refused) {
                EXPECT_EQ(command.refused_rc, rc);
                EXPECT_EQ(input, conf());
                EXPECT_EQ(reloads, reload_calls());
                // The command's own message does not explain the refusal, so the reader's reason
                // has to be printed as well.
                EXPECT_NE(std::string::npos, joined().find("would not read back the same once written")) << joined();
                EXPECT_NE(std::string::npos, joined().find(command.refused_message)) << joined();
                continue;
            }
            EXPECT_EQ(0u, rc) << joined();
            EXPECT_EQ(command.after, written_words(conf())) << conf();
            // A rewrite is followed by exactly one reload, whichever command made it.
            EXPECT_EQ(reloads + "--reload-settings\n", reload_calls());
        }
        EXPECT_EQ(row.refused ? EDIF_UNWRITABLE : 1u, load(input));
        if (!row.refused) {
            EXPECT_EQ(1u, CoreEDifConfigCreateListFromFile(&head_, conf_.c_str())) << "the rewritten file reads again";
        }
    }
}

// A secret line longer than the reader's line is read in pieces, cut
// anywhere: before the member word, inside it, at its "=", inside the
// secret. No piece of the secret reaches the debug output or a log, and
// the file reads as it did: refused and left as it is where the cut falls
// after the blanks of its indentation.
TEST_F(EdifList, NoCutOfALongSecretLineShowsTheSecret)
{
    const std::string secret = "Qx7.Wv3-Zj9.Km5";
    std::string long_secret;
    // The secret has 15 characters, so ten copies reach 150, more than one line of the reader
    // holds; with this form at least one cut always falls inside the secret.
    while (long_secret.size() < 150)
        long_secret += secret;
    const std::string group = "shared_secret_config\n{\nshared_secret_1\n{\n";
    const std::string close = "}\n}\n";
    const struct {
        std::string text;
        bool refused; // whatever the cut; else only when it falls after the blanks
    } kForms[] = {
        {"shared_secret = " + secret, false},
        {"shared_secret=" + secret, false},
        {"SHARED_SECRET\t=\t" + secret, false},
        {"# shared_secret = " + secret, false},
        // A member after the secret on its line: the secret goes on to it.
        {"shared_secret = " + secret + " key_size = " + secret, true},
        {"shared_secret = " + long_secret, true},
    };
    // Every 4 characters of the secret; it is pieced of blocks of 3
    // between "." and "-", so no other text of the output holds them.
    auto leaks = [&](const std::string &text) {
        // Slides a window of four over the 15 characters, twelve places in all. A shorter window
        // could match ordinary output by chance, a longer one would miss a small leaked piece.
        for (size_t at = 0; at + 4 <= secret.size(); at++)
            if (text.find(secret.substr(at, 4)) != std::string::npos)
                return true;
        return false;
    };
    for (const auto &form : kForms) {
        // Each further blank moves the cut one character to the left within the text, so that it
        // falls once at every place of the form. The range goes past EDIF_LINE_MAX to cover the
        // cases where the first piece is nothing but blanks.
        for (size_t blanks = 0; blanks <= EDIF_LINE_MAX + 13; blanks++) {
            const std::string line = std::string(blanks, ' ') + form.text;
            SCOPED_TRACE(form.text + " after " + std::to_string(blanks) + " blanks");
            const std::string input = group + line + "\n" + close;
            write_conf(input);
            lines().clear();
            edif_log_lines().clear();
            SetCoreEnableDebugMessage(1);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const uint32_t read = CoreEDifConfigCreateListFromFile(&head_, conf_.c_str());
            CoreEDifConfigDisplay(head_);
            // The direct read and the command are separate paths to the logs; the list of the
            // first is dropped before the second starts.
            CoreEDifConfigDestroyList(&head_);
            const uint32_t rc = ModifyEDifCfgString(record("load", 1, 4, "load"), 1, "load", "no");
            std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            SetCoreEnableDebugMessage(0);
            DeleteEConfigParametersList();
            // Captured output, console lines and log lines are joined into one text, so a single
            // search covers every place where a piece could appear.
            out += joined();
            for (const std::string &l : edif_log_lines())
                out += l + "\n";
            EXPECT_FALSE(leaks(out)) << out;
            // True if the line is split with part of the text in the first piece. The first form
            // has 31 characters and is split once blanks + 31 exceeds EDIF_LINE_MAX. From
            // EDIF_LINE_MAX blanks on the first piece is all blanks, the text arrives whole in the
            // next one, and the file can be read.
            const bool cut = blanks < EDIF_LINE_MAX && blanks + form.text.size() > EDIF_LINE_MAX;
            if (form.refused || cut) {
                EXPECT_EQ(EDIF_UNWRITABLE, read);
                EXPECT_EQ(227u, rc);
                EXPECT_EQ(input, conf());
            } else {
                EXPECT_EQ(EDIF_READ_OK, read);
            }
        }
    }
}
