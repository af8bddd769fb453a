// The configuration file as a file: a link at its name is replaced and
// never written through, a file whose braces do not pair is refused and
// kept, a large file reads in time linear in its size, and a FIFO at its
// name is refused at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "edif_fixture.h"

namespace {

class EdifFiles : public EdifTest {
protected:
    EDifConfigEntry *head_ = nullptr;
    void TearDown() override
    {
        alarm(0);
        CoreEDifConfigDestroyList(&head_);
        EdifTest::TearDown();
    }
    // The entries as "level kind name=value" lines.
    std::string shape() const
    {
        std::string out;
        for (const EDifConfigEntry *e = head_; e != nullptr; e = e->next)
            out += std::to_string(e->level) + " " + std::to_string(e->kind) + " " + e->name + "=" +
                   (e->kind == 2 ? std::to_string(e->ivalue) : std::string(e->svalue ? e->svalue : "")) + "\n";
        return out;
    }
};

const char kRemotes[] = "auth-els\n{\n   load = yes\n   disabled_remotes\n   {\n   }\n}\n";

TEST_F(EdifFiles, ALinkAtTheNameIsReplacedAndItsTargetLeftAlone)
{
    const struct {
        const char *what;
        std::function<uint32_t()> write;
        uint32_t ok;
    } kWriters[] = {
        {"list writer",
         [this] {
             EXPECT_EQ(1u, CoreEDifConfigCreateListFromFile(&head_, conf_.c_str()));
             return CoreEDifConfigWriteToFile(head_, conf_.c_str());
         },
         1},
        {"remote port", [] { return AddEDifCfgRemotePort("21:00:00:0a:f5:c1:a0:07"); }, 0},
        {"shared secret group",
         [this] {
             record("shared_secret_1", 7, 4, "shared_secret_1", "Link.Secret");
             return CmdLineAddEDifSharedSecretGroup();
         },
         0},
    };
    std::string outside = root_ + "/elsewhere.conf";
    for (const auto &w : kWriters) {
        SCOPED_TRACE(w.what);
        DeleteEConfigParametersList();
        unlink(conf_.c_str());
        std::ofstream(outside, std::ios::trunc) << kRemotes;
        ASSERT_EQ(0, chmod(outside.c_str(), 0644));
        ASSERT_EQ(0, symlink(outside.c_str(), conf_.c_str()));
        EXPECT_EQ(w.ok, w.write());
        // The target is as it was, mode and bytes.
        struct stat st;
        ASSERT_EQ(0, stat(outside.c_str(), &st));
        EXPECT_EQ(0644u, st.st_mode & 07777);
        EXPECT_EQ(kRemotes, read(outside));
        // The name holds a private regular file of its own.
        ASSERT_EQ(0, lstat(conf_.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_NE(std::string::npos, conf().find("disabled_remotes"));
    }
    EXPECT_NE(std::string::npos, conf().find("Link.Secret"));
}

TEST_F(EdifFiles, AWrittenFileIsNeverWiderThan0600)
{
    write_conf(kRemotes);
    ASSERT_EQ(0, chmod(conf_.c_str(), 0644));
    EXPECT_EQ(0u, AddEDifCfgRemotePort("21:00:00:0a:f5:c1:a0:07"));
    struct stat st;
    ASSERT_EQ(0, lstat(conf_.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    // A FIFO or a folder at the name is neither read nor replaced.
    unlink(conf_.c_str());
    ASSERT_EQ(0, mkfifo(conf_.c_str(), 0600));
    alarm(20); // a reader that waits for the FIFO's writer ends the test
    EXPECT_EQ(0xFFFFFFFEu, CoreEDifConfigCreateListFromFile(&head_, conf_.c_str()));
    EXPECT_EQ(226u, AddEDifCfgRemotePort("21:00:00:0a:f5:c1:a0:07"));
    ASSERT_EQ(0, lstat(conf_.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(EdifFiles, BracesThatDoNotPairAreRefusedAndTheFileKept)
{
    const char *kBad[] = {
        "auth-els\n{{\n   load = yes\n}\n",                         // the observed line
        "auth-els\n{\n   load = yes\n",                              // left open
        "auth-els\n{\n   load = yes\n}\n}\n",                        // one too many
        "auth-els\n{\n   disabled_remotes\n   { }\n}\n",             // a brace with more on its line
        "auth-els\n{\n   load = yes\n} # end of auth-els\n",
    };
    for (const char *text : kBad) {
        SCOPED_TRACE(text);
        write_conf(text);
        EXPECT_EQ(EDIF_MALFORMED, CoreEDifConfigCreateListFromFile(&head_, conf_.c_str()));
        EXPECT_EQ(nullptr, head_);
        lines().clear();
        EXPECT_EQ(226u, AddEDifCfgRemotePort("21:00:00:0a:f5:c1:a0:07"));
        EXPECT_EQ("Unable to update config!\n", joined());
        EXPECT_EQ(text, conf());
    }
}

TEST_F(EdifFiles, ARewriteGivesTheSameStructureBack)
{
    // A brace closing the header's line settles on a line of its own.
    write_conf("auth-els {\n   load = yes\n   disabled_remotes {\n      remote_1 {\n"
               "            wwpn = 2100000000000001\n      }\n   }\n}\n");
    ASSERT_EQ(1u, CoreEDifConfigCreateListFromFile(&head_, conf_.c_str()));
    const std::string first = shape();
    ASSERT_EQ(1u, CoreEDifConfigWriteToFile(head_, conf_.c_str()));
    const std::string written = conf();
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(1u, CoreEDifConfigCreateListFromFile(&head_, conf_.c_str()));
        EXPECT_EQ(first, shape());
        ASSERT_EQ(1u, CoreEDifConfigWriteToFile(head_, conf_.c_str()));
        EXPECT_EQ(written, conf());
    }
}

TEST_F(EdifFiles, ManyLinesReadInTimeLinearInTheFile)
{
    // 20,000 lines: remote groups of five lines each.
    std::string text = "auth-els\n{\n   disabled_remotes\n   {\n";
    int n = 0;
    for (int count = 6; count < 20000; count += 5, n++) {
        char wwpn[24];
        snprintf(wwpn, sizeof wwpn, "21000000%08x", n);
        text += "      remote_" + std::to_string(n + 1) + "\n      {\n            wwpn = " + wwpn +
                "\n            wwpn_separator = .:-\n      }\n";
    }
    text += "   }\n}\n";
    write_conf(text);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(1u, CoreEDifConfigCreateListFromFile(&head_, conf_.c_str()));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A generous bound: it catches a reader whose cost grows with the
    // square of the lines (more than ten seconds here), not its speed.
    EXPECT_LT(seconds, 5.0);
    size_t entries = 0;
    for (const EDifConfigEntry *e = head_; e != nullptr; e = e->next)
        entries++;
    EXPECT_EQ(6u + 5u * (size_t)n, entries);
}

} // namespace
