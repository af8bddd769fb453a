// Registration of the access library in /etc/hba.conf (under a scratch
// root): created when missing, appended when the line is missing, left
// alone when it is there, and the line scan over its cases.
#include <stdio.h>
#include <sys/stat.h>

#include "time_bound.h"
#include "zelta_test_util.h"

namespace {

const std::string kName = ZELTA_HBA_REGISTRATION_NAME;

class HbaConfTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char own[256];
        zelta_AccessLibraryFile(own, sizeof(own));
        lib = own;
        line = kName + "          " + lib + "\n";
    }
    ScratchRoot root;
    std::string conf = root.file("/etc/hba.conf");
    std::string lib, line;
};

TEST_F(HbaConfTest, TheAccessLibraryIsFoundThroughTheLoader)
{
    EXPECT_NE(std::string::npos, lib.find("libxovnlx")) << lib;
    EXPECT_EQ(lib, findlibxovnlx_adapter_provider());
}

TEST_F(HbaConfTest, AMissingFileIsCreatedWithTheOneLine)
{
    checkAndInstallHBAConfFile();
    EXPECT_EQ(line, read_file(conf));
    checkAndInstallHBAConfFile();
    EXPECT_EQ(line, read_file(conf));
}

TEST_F(HbaConfTest, AMissingLineIsAppendedAfterWhatIsThere)
{
    const std::string before = "# vendor libraries\norg.other.lib   /usr/lib/libother.so";
    write_file(conf, before);
    checkAndInstallHBAConfFile();
    EXPECT_EQ(before + "\n" + line, read_file(conf));
    checkAndInstallHBAConfFile();
    EXPECT_EQ(before + "\n" + line, read_file(conf));
}

TEST_F(HbaConfTest, AFileWithTheLineIsLeftAlone)
{
    const std::string text = "c.other /x.so\n  " + kName + " /somewhere/else.so\n";
    write_file(conf, text);
    checkAndInstallHBAConfFile();
    EXPECT_EQ(text, read_file(conf));
}

TEST_F(HbaConfTest, CreateNeverTruncatesAnExistingFile)
{
    write_file(conf, "keep\n");
    createHBAConfFile("/l.so", "w");
    EXPECT_EQ("keep\n", read_file(conf));
    createHBAConfFile("/l.so", "a");
    EXPECT_EQ("keep\n\n" + kName + "          /l.so\n", read_file(conf));
}

// A FIFO at the name is neither waited on nor written: the check and both
// ways of writing the line come back at once.
TEST_F(HbaConfTest, AFifoAtTheNameIsRefused)
{
    ASSERT_EQ(0, mkfifo(conf.c_str(), 0600));
    // Before the mend open() waited for ever for the FIFO's other end; 10 s
    // is room for a loaded machine.
    within_seconds(10, "hba.conf writers on a FIFO", [] {
        checkAndInstallHBAConfFile();
        createHBAConfFile("/l.so", "a");
        createHBAConfFile("/l.so", "w");
    });
    struct stat st;
    ASSERT_EQ(0, lstat(conf.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(HbaConfScan, LinesThatRegisterTheName)
{
    struct Case {
        std::string text;
        uint32_t found;
    } cases[] = {
        {"", 0},
        {kName, 1},
        {"\n\n   \t" + kName + " /p.so\n", 1},
        {kName + "-extra /p.so\n", 1},                       // matched as a prefix
        {kName.substr(0, 1) + "x.other /o.so\n" + kName + " /p\n", 1}, // same first character
        {kName.substr(0, 5) + "\n" + kName + "\n", 1},       // cut short by a newline
        {"# " + kName + "\n", 0},                            // behind a comment mark
        {"x " + kName + "\n", 0},
        {kName.substr(0, kName.size() - 1) + "\n", 0},
    };
    for (const Case &c : cases) {
        FILE *f = fmemopen(const_cast<char *>(c.text.data()), c.text.size(), "r");
        if (c.text.empty())
            f = fopen("/dev/null", "r");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(c.found, haslibxovnlxEntry(f)) << c.text;
        fclose(f);
    }
}

} // namespace
