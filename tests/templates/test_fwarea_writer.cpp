// The template writer: values and texts of an area printed through its
// template, the lines it stops at, the file it creates, and a round trip
// area -> .dat -> builder.
#include <sys/stat.h>
#include <unistd.h>

#include "templates_fixture.h"

class WriterTest : public TemplatesTest {
  protected:
    // Writes `area` through the template text; the output's text in *out.
    uint32_t write(const std::string &tmpl, const std::vector<uint8_t> &area, std::string *out)
    {
        std::string path = dir_ + "/out" + std::to_string(files_++) + ".dat";
        uint32_t rc = WriteFwAreaBufferToFile(area.data(), file(tmpl).c_str(), path.c_str(), kSsdid, kSsvid,
                                              (uint32_t)area.size());
        *out = read_file(path);
        return rc;
    }
};

TEST_F(WriterTest, ValuesAndTexts)
{
    struct Case {
        const char *name;
        std::string tmpl;
        std::vector<uint8_t> area;
        std::string want;
    } cases[] = {
        {"nibbles and a byte", num("A", "0-Fh", "0") + num("B", "0-Fh", "0") + num("C", "0-FFh", "0"),
         {0x5A, 0x3C},
         num("A", "0-Fh", "A") + num("B", "0-Fh", "5") + num("C", "0-FFh", "3C")},
        {"16 bits and zero", num("W", "0-FFFFh", "1") + num("Z", "0-FFh", "1"), {0x34, 0x12, 0x00},
         num("W", "0-FFFFh", "1234") + num("Z", "0-FFh", "0")},
        {"control bytes as blanks", text("T", 4, ""), {'A', 'B', 0x01, 'C'}, text("T", 4, "AB C")},
        {"zero text as blanks", text("T", 4, "") + num("N", "0-FFh", "0"), {0, 'B', 'C', 'D', 0x7E},
         text("T", 4, "    ") + num("N", "0-FFh", "7E")},
        {"comments and blank lines kept", "; head\r\n" + num("A", "0-FFh", "0") + "\r\n  ; inner\n" +
                                              num("B", "0-FFh", "0"),
         {0x01, 0x02}, "; head\r\n" + num("A", "0-FFh", "1") + "\r\n; inner\n" + num("B", "0-FFh", "2")},
        {"whole byte starting inside a byte", num("a", "0-Fh", "0") + num("b", "0-FFh", "0") + num("c", "0-Fh", "0"),
         {0x21, 0x43}, num("a", "0-Fh", "1") + num("b", "0-FFh", "32") + num("c", "0-Fh", "4")},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(write(c.tmpl, c.area, &out), 0u) << c.name;
        EXPECT_EQ(out, c.want) << c.name;
    }
}

TEST_F(WriterTest, LongTextKeepsTheNextFieldInPlace)
{
    std::vector<uint8_t> area(41, 'x');
    area[40] = 0x99;
    std::string out;
    EXPECT_EQ(write(text("T", 40, "") + num("N", "0-FFh", "0"), area, &out), 0u);
    EXPECT_EQ(out, text("T", 40, std::string(32, 'x')) + num("N", "0-FFh", "99"));
}

TEST_F(WriterTest, StopsAtALineItCannotUse)
{
    std::vector<uint8_t> area = {0x11, 0x22, 0x33};
    struct Case {
        const char *name;
        std::string bad;
    } cases[] = {
        {"minimum not below maximum", num("B", "FFh-FFh", "0")},
        {"no \"=\"", "Field B[0-FFh] 0\r\n"},
        {"no value", "Field B[0-FFh]=\r\n"},
        {"past the area", num("B", "0-FFFFFFh", "0")},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(write(num("A", "0-FFh", "0") + c.bad + num("C", "0-FFh", "0"), area, &out), 11u) << c.name;
        EXPECT_EQ(out, num("A", "0-FFh", "11")) << c.name << ": the lines before it are written";
        // The next write starts afresh.
        EXPECT_EQ(write(num("A", "0-FFh", "0"), area, &out), 0u) << c.name;
    }
}

TEST_F(WriterTest, OutputIsANewFile)
{
    std::vector<uint8_t> area = {0x11};
    std::string tmpl = file(num("A", "0-FFh", "0"));
    std::string existing = file("keep me");
    EXPECT_EQ(WriteFwAreaBufferToFile(area.data(), tmpl.c_str(), existing.c_str(), 0, 0, 1), 1u);
    EXPECT_EQ(read_file(existing), "keep me");
    std::string target = dir_ + "/target";
    std::string link = dir_ + "/link.dat";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(WriteFwAreaBufferToFile(area.data(), tmpl.c_str(), link.c_str(), 0, 0, 1), 1u);
    EXPECT_NE(access(target.c_str(), F_OK), 0) << "nothing created through the link";
    EXPECT_EQ(WriteFwAreaBufferToFile(area.data(), (dir_ + "/none").c_str(), (dir_ + "/o1").c_str(), 0, 0, 1), 1u);
    {
        // A relative name is taken against the working directory.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        uint32_t rc = WriteFwAreaBufferToFile(area.data(), tmpl.c_str(), "relative.dat", 0, 0, 1);
        ASSERT_EQ(chdir(cwd), 0);
        EXPECT_EQ(rc, 0u);
        EXPECT_EQ(access((dir_ + "/relative.dat").c_str(), F_OK), 0);
    }
    std::string fresh = dir_ + "/fresh.dat";
    EXPECT_EQ(WriteFwAreaBufferToFile(area.data(), tmpl.c_str(), fresh.c_str(), 0, 0, 1), 0u);
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(WriterTest, RoundTripGivesTheSameBytes)
{
    std::string tmpl = "; a byte-aligned template\r\n" + num("Signature", "0-FFFFFFFFh", "0") +
                       text("Model", 8, "") + num("Flags a", "0-1", "0") + num("Flags b", "0-7", "0") +
                       num("Flags c", "0-Fh", "0") + num("Count", "0-FFFFh", "0") + num("Byte", "0-FFh", "0") +
                       num("Word", "0-FFFFFFFFh", "0");
    std::vector<uint8_t> area = {0x4A, 0x4C, 0x55, 0x54, 'Z', 'F', '-', '3', '2', '0', '2', 'A',
                                 0xB5, 0xCD, 0xAB, 0x7F, 0x01, 0x00, 0x00, 0x80};
    std::string path = dir_ + "/saved.dat";
    ASSERT_EQ(WriteFwAreaBufferToFile(area.data(), file(tmpl).c_str(), path.c_str(), kSsdid, kSsvid,
                                      (uint32_t)area.size()),
              0u);
    std::vector<uint8_t> back(area.size(), 0);
    ASSERT_EQ(updateBufferFromHex32File(dev_, path.c_str(), back.data(), (uint32_t)back.size(), 0), 0u);
    EXPECT_EQ(back, area);
}

TEST_F(WriterTest, PositionRoutines)
{
    FwAreaOffset pos;
    initialize_FwAreaOffset(&pos);
    inc_FwAreaOffset(1, 5, &pos);
    inc_FwAreaOffset(0, 5, &pos);
    EXPECT_EQ(pos.Byte, 2);
    EXPECT_EQ(pos.Bit, 2);
    const uint8_t b[] = {0x00, 0x00, 0x04};
    EXPECT_EQ(RetrieveFwAreaData(b, &pos, 0, 1), 1u);
    EXPECT_EQ(RetrieveFwAreaData(b, &pos, 3, 0), 1u) << "bit 5 counted from the top is bit 2";
}
