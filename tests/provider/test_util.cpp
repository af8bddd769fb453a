/*
 * Pins the edge cases of the provider's small helpers: bounded string writes, trimming and
 * slicing, the parsing of hex names and patterns, path checks, and labels and version rules. The
 * tests call the helpers directly, mostly over tables of inputs and expected answers. Only the
 * file tests need a fixture, which builds a fresh temporary directory for each test and takes it
 * down again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "device.h"

namespace {

TEST(Snprintf, WritesAtMostSizeLessTwoCharacters)
{
    char buf[8];
    memset(buf, 'x', sizeof buf);
    // Of the ten characters six are written, with a terminator at index 6, while the return value
    // is the full length of 10, as with snprintf.
    EXPECT_EQ(10, KRBN_FC_PRVDR_Snprintf(buf, 8, 0, "%s", "abcdefghij"));
    EXPECT_STREQ("abcdef", buf);
    EXPECT_EQ('x', buf[7]); // the last byte of the size is never touched

    memset(buf, 'x', sizeof buf);
    KRBN_FC_PRVDR_Snprintf(buf, 0, 0, "%s", "abc");
    EXPECT_EQ('x', buf[0]);
}

TEST(TextUtilities, CopiesAndAppendsStayInBounds)
{
    char buf[8];
    KRBN_FC_PRVDR_StrCopy(buf, sizeof buf, "abcdefghij");
    EXPECT_STREQ("abcdefg", buf);

    memset(buf, 'x', sizeof buf);
    KRBN_FC_PRVDR_StrCopyN(buf, sizeof buf, "ab", 0);
    EXPECT_STREQ("ab", buf);
    for (size_t i = 2; i < sizeof buf; i++)
        EXPECT_EQ('\0', buf[i]) << i;

    KRBN_FC_PRVDR_StrCopy(buf, sizeof buf, "abc");
    KRBN_FC_PRVDR_StrCat(buf, sizeof buf, "defghij");
    EXPECT_STREQ("abcdefg", buf);

    KRBN_FC_PRVDR_StrCopy(buf, sizeof buf, "abc");
    // Appending stops one character sooner than StrCat: 3 characters are there, so 3 of the 7 fit
    // under the limit of 6.
    KRBN_FC_PRVDR_StrAppend(buf, sizeof buf, "defghij", 0);
    EXPECT_STREQ("abcdef", buf); // size - 2 characters in all

    KRBN_FC_PRVDR_StrCopy(buf, sizeof buf, "abcdefg");
    KRBN_FC_PRVDR_StrAppend(buf, sizeof buf, "z", 0);
    EXPECT_STREQ("abcdefg", buf);
}

TEST(TextUtilities, TrimCrAndCharacterClasses)
{
    char t[] = "  \tx";
    KRBN_FC_PRVDR_LTrim(t);
    EXPECT_STREQ("x", t);
    KRBN_FC_PRVDR_Trim(nullptr);
    KRBN_FC_PRVDR_LTrim(nullptr);

    char cr[] = "a\rb\r\x01\rc";
    KRBN_FC_PRVDR_ReplaceCRWithSpace(cr);
    EXPECT_STREQ("a b \x01\rc", cr); // stops at the first other character

    for (char c : std::string(" '()[];={}"))
        EXPECT_TRUE(KRBN_FC_PRVDR_IsDelimiterChar(c)) << c;
    EXPECT_FALSE(KRBN_FC_PRVDR_IsDelimiterChar('a'));
    EXPECT_FALSE(KRBN_FC_PRVDR_IsDelimiterChar('\0'));
    EXPECT_TRUE(KRBN_FC_PRVDR_IsCommentChar('!'));
    EXPECT_TRUE(KRBN_FC_PRVDR_IsCommentChar('#'));
    EXPECT_FALSE(KRBN_FC_PRVDR_IsCommentChar(';'));
}

TEST(TextUtilities, SubString)
{
    // Both ends are inclusive, so 1 to 3 gives three characters. A negative start counts as 0, an
    // end past the text is cut to it, and a start behind the end gives an empty string.
    struct {
        int8_t first, last;
        const char *want;
    } cases[] = {{1, 3, "bcd"}, {0, 5, "abcdef"}, {3, 1, ""}, {4, 100, "ef"}, {-3, 1, "ab"}};
    for (const auto &c : cases) {
        char *s = KRBN_FC_PRVDR_SubString("abcdef", c.first, c.last);
        ASSERT_NE(nullptr, s);
        EXPECT_STREQ(c.want, s) << int(c.first) << ".." << int(c.last);
        // The result belongs to the caller and is released with free, even when it is empty.
        free(s);
    }
    EXPECT_EQ(nullptr, KRBN_FC_PRVDR_SubString(nullptr, 0, 1));
}

TEST(TextUtilities, CompareNames)
{
    const uint8_t a[8] = {0x20, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55};
    uint8_t b[8];
    memcpy(b, a, 8);
    EXPECT_TRUE(KRBN_FC_PRVDR_CompareWWN(a, b));
    b[7] ^= 1;
    EXPECT_FALSE(KRBN_FC_PRVDR_CompareWWN(a, b));
    // The port ID comparison ignores the change at index 7 and notices the one made next at index
    // 2.
    EXPECT_TRUE(KRBN_FC_PRVDR_ComparePortID(a, b));
    b[2] ^= 1;
    EXPECT_FALSE(KRBN_FC_PRVDR_ComparePortID(a, b));
}

TEST(ValidateUserDataPattern, FormsAndErrors)
{
    const uint8_t want[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    for (const char *p : {"0011223344556677", "00-11-22-33-44-55-66-77"}) {
        uint8_t out[8] = {};
        char msg[128] = {};
        EXPECT_EQ(0u, KRBN_FC_PRVDR_ValidateUserDataPattern(p, strlen(p), out, msg, sizeof msg)) << p;
        EXPECT_EQ(0, memcmp(want, out, 8)) << p;
    }

    // The length selects the message: 15 fits neither form and is told what the forms are, while
    // 16 and 23 fit one and fail on their characters.
    struct {
        const char *pattern;
        uint32_t length;
        std::string message;
    } bad[] = {
        {"00:11:22:33:44:55:66:77", 23, "00:11:22:33:44:55:66:77 is not in valid hex format."},
        {"001122334455667", 15,
         "Provided User Data pattern in wrong. Data Pattern should be in either 'xxxxxxxxxxxxxxxx' or "
         "'xx-xx-xx-xx-xx-xx-xx-xx' !"},
        {"00112233445566zz", 16, "00112233445566zz is not in valid hex format."},
        // A text shorter than the length it claims.
        {"00-11", 23, "00-11 is not in valid hex format."},
    };
    for (const auto &c : bad) {
        uint8_t out[8] = {};
        char msg[128] = {};
        EXPECT_EQ(2u, KRBN_FC_PRVDR_ValidateUserDataPattern(c.pattern, c.length, out, msg, sizeof msg)) << c.pattern;
        EXPECT_EQ(c.message, msg) << c.pattern;
    }
}

TEST(ValidateWWPN, SeparatorsAndHex)
{
    const uint8_t want[8] = {0x20, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    for (const char *w : {"20:00:00:11:22:33:44:55", "20-00-00-11-22-33-44-55"}) {
        uint8_t out[8] = {};
        EXPECT_EQ(0u, KRBN_FC_PRVDR_ValidateWWPN(w, 23, out)) << w;
        EXPECT_EQ(0, memcmp(want, out, 8)) << w;
    }
    for (const char *w : {"20:00:00:11-22:33:44:55", "20:00:00:11:22:33:44:5g", "20:00:00:11:22:33:44:55:",
                          "2000001122334455", "20:00"}) {
        uint8_t out[8] = {};
        EXPECT_EQ(2u, KRBN_FC_PRVDR_ValidateWWPN(w, strlen(w), out)) << w;
    }
    // A text shorter than the length it claims.
    uint8_t out[8] = {};
    EXPECT_EQ(2u, KRBN_FC_PRVDR_ValidateWWPN("20:00", 23, out));
}

class FilePresence : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/prvdr_fileXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = tmpl;
        std::ofstream(m_dir + "/present.bin") << "12345";
        // The target does not exist, so a check that followed the link would find nothing there
        // instead of answering 2.
        ASSERT_EQ(0, symlink("/nonexistent_prvdr/target", (m_dir + "/link.bin").c_str()));
        ASSERT_EQ(0, mkdir((m_dir + "/sub").c_str(), 0700));
    }
    void TearDown() override
    {
        unlink((m_dir + "/present.bin").c_str());
        unlink((m_dir + "/link.bin").c_str());
        rmdir((m_dir + "/sub").c_str());
        rmdir(m_dir.c_str());
    }
    std::string m_dir;
};

TEST_F(FilePresence, PathChecks)
{
    // Status 500 is for a path that is not absolute or holds a dot component or a line break, 501
    // for a missing directory, 502 for a slash at the end and 2 for a path that is too long. The
    // slash counts before the missing directory, as the second and third rows show. With status 0,
    // present is 1 for a regular file, 2 for a link or directory and 0 for nothing.
    struct {
        std::string path;
        uint32_t status;
        uint8_t present;
    } cases[] = {
        {"C:\\temp\\file.xml", 500, 0},
        {"/nonexistent_prvdr/a/b/c/file.xml", 501, 0},
        {"/nonexistent_prvdr/a/", 502, 0},
        {m_dir + "/", 502, 0},
        {m_dir + "/present.bin", 0, 1},
        {m_dir + "/absent.bin", 0, 0},
        {"/" + std::string(600, 'd') + "/file", 2, 0},
        {"bare.xml", 500, 0},
        {"tmp/relative.xml", 500, 0},
        {m_dir + "/../present.bin", 500, 0},
        {m_dir + "/./present.bin", 500, 0},
        {m_dir + "/line\nbreak.xml", 500, 0},
        {m_dir + "/present.bin/", 502, 0},
        {m_dir + "/link.bin", 0, 2},
        {m_dir + "/sub", 0, 2},
        {"/absent_at_root.xml", 0, 0},
    };
    for (const auto &c : cases) {
        // No row expects 7, so a call that leaves the value unset fails.
        uint8_t present = 7;
        EXPECT_EQ(c.status, KRBN_FC_PRVDR_CheckIfFileAlreadyPresent(c.path.c_str(), &present)) << c.path;
        EXPECT_EQ(c.present, present) << c.path;
    }
}

TEST_F(FilePresence, RequestFilesOpenOnlyRegularFilesAndNeverWait)
{
    const std::string fifo = m_dir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    alarm(20); // an open that waits for the FIFO's writer ends the test
    EXPECT_EQ(-1, KRBN_FC_PRVDR_OpenRequestFile(fifo.c_str()));
    EXPECT_EQ(-1, KRBN_FC_PRVDR_OpenRequestFile((m_dir + "/link.bin").c_str()));
    EXPECT_EQ(-1, KRBN_FC_PRVDR_OpenRequestFile("present.bin")); // REST names are absolute
    const int fd = KRBN_FC_PRVDR_OpenRequestFile((m_dir + "/present.bin").c_str());
    ASSERT_GE(fd, 0);
    char b[8] = {};
    EXPECT_EQ(5, read(fd, b, sizeof b));
    close(fd);
    // Cancelled, or the signal could end a later test in the same process.
    alarm(0);
    EXPECT_EQ(-1, KRBN_FC_PRVDR_CreateRequestFile(fifo.c_str()));
    // TearDown does not know the FIFO, and its rmdir would fail with it there.
    unlink(fifo.c_str());
}

TEST(AdapterChipVersion, SteppingLabels)
{
    // The label depends on both values: revision 2 is A1 on kind 27, B0 on kind 24 and has no
    // label on kind 12.
    struct {
        uint16_t revision;
        uint32_t kind;
        const char *want;
    } cases[] = {
        {0x58, 12, "0x58(C0)"}, {1, 12, "0x1"},        {1, 25, "0x1(A0)"},  {2, 27, "0x2(A1)"},
        {2, 24, "0x2(B0)"},     {2, 12, "0x2"},        {3, 0, "0x3(B1)"},   {0x42, 5, "0x42(B2)"},
        {0x5C, 27, "0x5c(D0)"}, {0x99, 25, "0x99"},
    };
    for (const auto &c : cases) {
        char buf[32] = {};
        KRBN_FC_PRVDR_GetAdapterChipVersion(c.revision, c.kind, buf, sizeof buf);
        EXPECT_STREQ(c.want, buf) << c.revision << "/" << c.kind;
    }
}

TEST(DriverVersion, CopyStaysTerminated)
{
    auto d = makeDevice(ZDEV_32G_F1);
    // These 32 bytes hold no terminator, so the copy must give up the last character for its own.
    memset(d->DeviceDriverProperty.DriverVersion, 'v', 32);
    char out[32];
    KRBN_FC_PRVDR_GetDriverVersion(d.get(), nullptr, out);
    EXPECT_EQ(31u, strlen(out));
}

TEST(WindowsDriverSupportedSpeed, Versions)
{
    // The parts count as numbers: 8.2.10 is above 8.2.4, though as text it would sort below.
    for (const char *v : {"8.3.1", "8.2.10", "8.2.4"})
        EXPECT_TRUE(KRBN_FC_PRVDR_IsWindowsDriverWithSupportedSpeed(v)) << v;
    // A higher major version is refused too, and so is a text with fewer than three parts.
    for (const char *v : {"8.2.3", "8.1.9", "9.9.9", "8.2", "", "8"})
        EXPECT_FALSE(KRBN_FC_PRVDR_IsWindowsDriverWithSupportedSpeed(v)) << v;
    EXPECT_FALSE(KRBN_FC_PRVDR_IsWindowsDriverWithSupportedSpeed(nullptr));
}

} // namespace
