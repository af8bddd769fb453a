// The .dat tokenizer: line classes and keywords, number packing and text
// fields through the plain builder, its refusals, and the template lookup.
#include <unistd.h>

#include "templates_fixture.h"

using TokensTest = TemplatesTest;

namespace {

struct PackCase {
    const char *name;
    std::string dat;
    std::vector<uint8_t> want; // the buffer's first bytes; the rest stays 0xEE
};

} // namespace

// Fields fill a byte from its lowest bit: the bits 1, 0, 1, 1 give 0x0D, and the nibble A above
// them makes 0xAD. Wider numbers go out low byte first.
TEST_F(TokensTest, PackingExamples)
{
    // A value's digits end at the first character that is no hex digit, so "0x12" reads as 0,
    // while the blank in "1 2" is skipped. A text shorter than its field becomes zeros over the
    // full length. Four bits left at the end are never written. In the last case 80000001h moves
    // up one bit behind a 1, giving 0x100000003 and so the bytes 03 00 00 00 01.
    const PackCase cases[] = {
        {"bits then a nibble", num("a", "0-1", "1") + num("b", "0-1", "0") + num("c", "0-1", "1") +
                                   num("d", "0-1", "1") + num("e", "0-Fh", "A"),
         {0xAD}},
        {"16 then 8 bits", num("a", "0-FFFFh", "1234") + num("b", "0-FFh", "56"), {0x34, 0x12, 0x56}},
        {"0x prefix reads 0", num("a", "0-FFh", "0x12") + num("b", "0-FFh", "12h") + num("c", "0-FFh", "1 2"),
         {0x00, 0x12, 0x12}},
        {"decimal and hex maximum", num("a", "0-255", "7") + num("b", "0-FFh", "9"), {0x07, 0x09}},
        {"text of the wrong length", text("t", 4, "AB") + num("b", "0-FFh", "77"), {0, 0, 0, 0, 0x77}},
        {"text of its length", text("t", 4, "ABCD"), {'A', 'B', 'C', 'D'}},
        {"short and comment lines keep pending bits",
         num("a", "0-1", "1") + "; comment[0-1]= 1\r\n" + "x[0-1]=1\r\n" + "\r\n" + num("b", "0-Fh", "A") +
             num("c", "0-7", "0"),
         {0x15}},
        {"unclassified line ignored", num("a", "0-FFh", "1") + "a line without a bracket\r\n" + num("b", "0-FFh", "2"),
         {0x01, 0x02}},
        {"trailing incomplete byte", num("a", "0-FFh", "11") + num("b", "0-Fh", "5"), {0x11}},
        {"32-bit field behind pending bits", num("a", "0-1", "1") + num("b", "0-FFFFFFFFh", "80000001") +
                                                 num("c", "0-7Fh", "0"),
         {0x03, 0x00, 0x00, 0x00, 0x01}},
    };
    for (const PackCase &c : cases) {
        std::vector<uint8_t> buf(16, 0xEE);
        ASSERT_EQ(updateBufferFromHex32File(dev_, file(c.dat).c_str(), buf.data(), 16, 0x71), 0u) << c.name;
        std::vector<uint8_t> want = c.want;
        // The expectation is filled up with the same 0xEE as the buffer, so a write behind the
        // packed fields fails the comparison.
        want.resize(16, 0xEE);
        EXPECT_EQ(buf, want) << c.name;
    }
}

// Each of these lines ends the build with status 15, whether the field does not fit the buffer,
// the value does not fit the field, or the value cannot be read.
TEST_F(TokensTest, RefusalsStoreNothingBeyondTheBuffer)
{
    // The sizes decide which limit is hit. The 513-byte text would fit its area of 1024, so it is
    // the scratch limit that refuses it; in the next case one byte plus eight exceeds an area of
    // 8.
    struct Case {
        const char *name;
        std::string dat;
        uint32_t size;
    } cases[] = {
        {"text over the scratch", text("t", 513, ""), 1024},
        {"text past the area", num("a", "0-FFh", "1") + text("t", 8, ""), 8},
        {"number past the area", num("a", "0-FFFFFFFFh", "1") + num("b", "0-FFFFh", "2"), 5},
        {"value wider than its field", num("a", "0-FFh", "100"), 8},
        {"bit value wider than its field", num("a", "0-1", "2"), 8},
        {"no value", "field name[0-FFh]=  \r\n", 8},
        {"no digit in the value", "field name[0-FFh]= x\r\n", 8},
        {"no \"=\"", "field name[0-FFh] 12\r\n", 8},
    };
    for (const Case &c : cases) {
        // The builder is told c.size while the buffer has 16 guard bytes more, so an overrun shows
        // up without leaving the vector.
        std::vector<uint8_t> buf(c.size + 16, 0xEE);
        EXPECT_EQ(updateBufferFromHex32File(dev_, file(c.dat).c_str(), buf.data(), c.size, 0), 15u) << c.name;
        for (size_t i = c.size; i < buf.size(); i++)
            ASSERT_EQ(buf[i], 0xEE) << c.name << " byte " << i;
    }
    // The fields before the refused line stay stored.
    std::vector<uint8_t> buf(8, 0xEE);
    // 1Fh needs five bits and the field has four. The 42h before it is already stored by then, so
    // after a status of 15 a caller cannot take its buffer to be unchanged.
    EXPECT_EQ(updateBufferFromHex32File(dev_, file(num("a", "0-FFh", "42") + num("b", "0-Fh", "1F")).c_str(),
                                        buf.data(), 8, 0),
              15u);
    EXPECT_EQ(buf[0], 0x42);
}

// Status 8 means no device, 1 a file that is not opened as a regular file, and 13 an empty one.
TEST_F(TokensTest, FileStatuses)
{
    std::vector<uint8_t> buf(8, 0);
    std::string good = file(num("a", "0-FFh", "1"));
    EXPECT_EQ(updateBufferFromHex32File(nullptr, good.c_str(), buf.data(), 8, 0), 8u);
    EXPECT_EQ(updateBufferFromHex32File(dev_, (dir_ + "/none.dat").c_str(), buf.data(), 8, 0), 1u);
    EXPECT_EQ(updateBufferFromHex32File(dev_, file("").c_str(), buf.data(), 8, 0), 13u);
    std::string link = dir_ + "/link.dat";
    // The link points to a template that is valid, so the refusal comes from the link itself and
    // not from its target.
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    EXPECT_EQ(updateBufferFromHex32File(dev_, link.c_str(), buf.data(), 8, 0), 1u) << "links are not followed";
    EXPECT_EQ(updateBufferFromHex32File(dev_, dir_.c_str(), buf.data(), 8, 0), 1u) << "a directory";
    // A long line is split at 99 characters; its rest is a line of its own.
    std::string longline = ";" + std::string(98, '-') + "Value[0-FFh]= 5\r\n";
    EXPECT_EQ(updateBufferFromHex32File(dev_, file(longline).c_str(), buf.data(), 8, 0), 0u);
    EXPECT_EQ(buf[0], 5);
}

// A parse call returns an index into the line and leaves the class, line type and keyword
// combined, to be fetched by a getter. The getter must therefore be called before the next line is
// parsed.
TEST_F(TokensTest, Classifiers)
{
    // Where two keywords match, a fixed preference decides: FEC wins over Training, and in the
    // board parser Checksum wins over version. The FJT signature keyword includes a trailing
    // blank, so "FJT Signature[" gets no keyword. parseHex32DataType looks for none at all.
    struct Case {
        int32_t (*parse)(char *);
        const char *line;
        uint16_t cls;
    } cases[] = {
        {parseFwAreaDataType, "  \tChecksum[0-FFFFFFFFh]= 0\r\n", FWAREA_LINE_NUMBER | FWA_KEY_CHECKSUM},
        {parseFwAreaDataType, "Serial Number[\"16\"]= \"\"\r\n", FWAREA_LINE_TEXT | FWA_KEY_LENGTH},
        {parseFwAreaDataType, "Subsystem Vendor ID[0-FFFFh]= 0\r\n", FWAREA_LINE_NUMBER | FWA_KEY_SSVID},
        {parseFwAreaDataType, "File Version Subminor[0-FFh]= 1\r\n", FWAREA_LINE_NUMBER | FWA_KEY_VER_SUBMINOR},
        {parseFwAreaDataType, "Training Optical Local FEC Enable[0-1]= 1\r\n", FWAREA_LINE_NUMBER | FWA_KEY_FEC},
        {parseFwAreaDataType, "Training enable[0-1]= 1\r\n", FWAREA_LINE_NUMBER | FWA_KEY_TRAINING},
        {parseFwAreaDataType, "BB_SC_N enable[0-1]= 1\r\n", FWAREA_LINE_NUMBER | FWA_KEY_BBCR_ENABLE},
        {parseFwAreaDataType, "BB_SC_N[0-Fh]= 1\r\n", FWAREA_LINE_NUMBER | FWA_KEY_LENGTH},
        {parseFwAreaDataType, "; Checksum[0-FFh]= 1\r\n", FWAREA_LINE_SKIP},
        {parseFwAreaDataType, "a[0-1]=1\r\n", FWAREA_LINE_SKIP},
        {parseFwAreaDataType, "no bracket on this line\r\n", 0},
        {parsePometBoardConfigDataType, "Checksum version[0-FFh]= 1\r\n", FWAREA_LINE_NUMBER | BRD_KEY_CHECKSUM},
        {parsePometBoardConfigDataType, "Subsystem vendor ID version[0-FFh]= 1\r\n",
         FWAREA_LINE_NUMBER | BRD_KEY_VERSION},
        {parsePometBoardConfigDataType, "Board Signature[0-FFFFFFFFh]= 1\r\n", FWAREA_LINE_NUMBER | BRD_KEY_SIGNATURE},
        {parseFJTableDataType, "SubMinor Version Number[0-FFh]= 1\r\n", FWAREA_LINE_NUMBER | FJT_KEY_MINOR},
        {parseFJTableDataType, "FJT Signature [0-FFFFFFFFh]= 1\r\n", FWAREA_LINE_NUMBER | FJT_KEY_SIGNATURE},
        {parseFJTableDataType, "FJT Signature[0-FFFFFFFFh]= 1\r\n", FWAREA_LINE_NUMBER},
        {parseHex32DataType, "Checksum[0-FFFFFFFFh]= 0\r\n", FWAREA_LINE_NUMBER},
    };
    for (const Case &c : cases) {
        // The parser removes leading blanks in the line itself, so it needs a writable copy
        // instead of the string literal.
        char line[256];
        snprintf(line, sizeof line, "%s", c.line);
        c.parse(line);
        // parseHex32DataType keeps its class apart from the other three parsers, so it has to be
        // read through its own getter.
        uint16_t got = c.parse == parseHex32DataType ? getHex32DataType() : getFwAreaDataType();
        EXPECT_EQ(got, c.cls) << c.line;
    }
    char line[256] = " \t Name[ \t\"12\"]= \"abc\"\r\n";
    // The index is that of the first character behind the bracket that is not blank, counted after
    // the leading blanks are gone: here 7, the opening quote. The size functions start from it.
    int32_t i = parseFwAreaDataType(line);
    EXPECT_STREQ(line, "Name[ \t\"12\"]= \"abc\"\r\n") << "leading blanks removed in place";
    EXPECT_EQ(line[i], '"');
    EXPECT_EQ(getFwAreaDataCharSize(line, i), 12u);
    char number[256] = "Field[0- FFFFh]= 1\r\n";
    // The size is in bits, and a blank behind the dash does not matter: a maximum of FFFFh gives
    // 16. A range without a dash gives 0, meaning that no size was found.
    EXPECT_EQ(getFwAreaDataNumSize(number, parseFwAreaDataType(number)), 16u);
    char none[256] = "Field[FFh]= 1\r\n";
    EXPECT_EQ(getFwAreaDataNumSize(none, parseFwAreaDataType(none)), 0u);
    // The search starts at index 2 and so passes over the dash at 1. The result counts from the
    // start of the string, not from the starting index.
    EXPECT_EQ(GetIndex("a-b-c", '-', 2), 3u);
    EXPECT_EQ(GetIndex("abc", '-', 0), 0xFFFFFFFFu);
    // The line has nothing behind its equals sign, and the missing value is reported as
    // 0xFFFFFFFF, which is distinct from a value of 0.
    EXPECT_EQ(getFwAreaDataNumBufSize("x[0-FFh]=\r\n", 8, 0, 0), 0xFFFFFFFFu);
}

// Class and index of the lines where the keyword search could go wrong:
// where the keyword lies, its case, two keywords in one line, the cut at
// 255 characters, the shortest lines, comments and lines without "[".
TEST_F(TokensTest, KeywordSearchOfTheClassifiers)
{
    // The 247 characters plus "checksum" come to exactly 255, so the keyword just fits; one more
    // character in front cuts off its last letter. Within this test, pad and the num below hide
    // the fixture's helpers of the same names.
    const std::string pad = "Pad[0-FFh]= 0 " + std::string(233, 'x'); // 247 characters
    const uint16_t num = FWAREA_LINE_NUMBER;
    // The index is the position behind the bracket and any blanks there, after leading blanks are
    // dropped, and it is 0 for lines skipped or without a bracket. Keywords also count behind the
    // bracket, even inside a quoted value. "cchecksum" makes sure that the search recovers from a
    // false start on the first c, and the two-byte character in front of " Checksum" counts as two
    // positions.
    struct Case {
        int32_t (*parse)(char *);
        std::string line;
        uint16_t cls;
        int32_t index;
    } cases[] = {
        {parseFwAreaDataType, "Checksum[0-FFh]= 0\r\n", num | FWA_KEY_CHECKSUM, 9},
        {parseFwAreaDataType, "Reserved byte[0-FFh]= 0 checksum\r\n", num | FWA_KEY_CHECKSUM, 14},
        {parseFwAreaDataType, "Board cHeCkSuM word[0-FFFFFFFFh]= 0\r\n", num | FWA_KEY_CHECKSUM, 20},
        {parseFwAreaDataType, "Training enable HostFECsupport[0-1]= 1\r\n", num | FWA_KEY_FEC, 31},
        {parseFwAreaDataType, "bb_sc_n ENABLE[0-1]= 1\r\n", num | FWA_KEY_BBCR_ENABLE, 15},
        {parseFwAreaDataType, "BB_SC_N count[0-Fh]= 1\r\n", num | FWA_KEY_LENGTH, 14},
        {parseFwAreaDataType, "Signature or checksum[0-FFFFFFFFh]= 0\r\n", num | FWA_KEY_CHECKSUM, 22},
        {parseFwAreaDataType, "cchecksum[0-FFh]= 0\r\n", num | FWA_KEY_CHECKSUM, 10},
        {parseFwAreaDataType, "Serial numbe[0-FFh]= 0\r\n", num, 13},
        {parseFwAreaDataType, "file version minor[0-FFh]= 1\r\n", num | FWA_KEY_VER_MINOR, 19},
        {parseFwAreaDataType, "  \t File Version Subminor[0-FFh]= 1\r\n", num | FWA_KEY_VER_SUBMINOR, 22},
        {parseFwAreaDataType, "Model[ \t\"8\"]= \"CHECKSUM\"\r\n", FWAREA_LINE_TEXT | FWA_KEY_CHECKSUM, 8},
        {parseFwAreaDataType, "\xC4\xB0 Checksum[0-FFh]= 0\r\n", num | FWA_KEY_CHECKSUM, 12},
        {parseFwAreaDataType, pad + "checksum\r\n", num | FWA_KEY_CHECKSUM, 4},
        {parseFwAreaDataType, "  " + pad + "checksum\r\n", num | FWA_KEY_CHECKSUM, 4},
        {parseFwAreaDataType, pad + "xchecksum\r\n", num, 4}, // its last letter is cut
        {parseFwAreaDataType, "a[0-1]=1\r\n", FWAREA_LINE_SKIP, 0},
        {parseFwAreaDataType, "ab[0-1]=1\r\n", num, 3},
        {parseFwAreaDataType, "checksum!\r\n", 0, 0},
        {parseFwAreaDataType, "; Checksum[0-FFh]= 1\r\n", FWAREA_LINE_SKIP, 0},
        {parseFwAreaDataType, " \t; Checksum[0-FFh]= 1\r\n", FWAREA_LINE_SKIP, 0},
        {parseFwAreaDataType, "checksum but no bracket\r\n", 0, 0},
        {parsePometBoardConfigDataType, "Subsystem Vendor ID checksum version[0-FFh]= 1\r\n",
         num | BRD_KEY_CHECKSUM, 37},
        {parsePometBoardConfigDataType, "FEATURE_exclusive[0-FFh]= 1\r\n", num | BRD_KEY_FEATURE_EXCLUSIVE, 18},
        {parsePometBoardConfigDataType, "subsystem device id[0-FFFFh]= 1\r\n", num | BRD_KEY_SSDID, 20},
        {parseFJTableDataType, "Test Version Number Major Version Number[0-FFh]= 1\r\n", num | FJT_KEY_TEST, 41},
        {parseFJTableDataType, "fjt signature x[0-FFFFFFFFh]= 1\r\n", num | FJT_KEY_SIGNATURE, 16},
        {parseHex32DataType, "Checksum[0-FFFFFFFFh]= 0\r\n", num, 9},
    };
    for (const Case &c : cases) {
        // The longest case has 259 characters, so 300 bytes keep snprintf from shortening it, and
        // the cut at 255 seen here is the parser's own.
        char line[300];
        snprintf(line, sizeof line, "%s", c.line.c_str());
        int32_t index = c.parse(line);
        uint16_t got = c.parse == parseHex32DataType ? getHex32DataType() : getFwAreaDataType();
        EXPECT_EQ(got, c.cls) << c.line;
        EXPECT_EQ(index, c.index) << c.line;
    }
    // No line at all is skipped, as an empty one is.
    for (auto parse : {parseFwAreaDataType, parsePometBoardConfigDataType, parseFJTableDataType}) {
        EXPECT_EQ(0, parse(nullptr));
        // The class must be reset even without a line; otherwise the getter would still report the
        // last table case, a number line.
        EXPECT_EQ(FWAREA_LINE_SKIP, getFwAreaDataType());
    }
    EXPECT_EQ(0, parseHex32DataType(nullptr));
    EXPECT_EQ(FWAREA_LINE_SKIP, getHex32DataType());
}

// The lookup tries the board's own file first and then the general one, and returns 194 when
// neither exists. Boards with ZASTREL_PCI_VENDOR_ID are named by device id alone, others by vendor
// and device id, in lower case with four digits: 0x00cd becomes x00cd.
TEST_F(TokensTest, TemplateLookupOrder)
{
    std::string data = install_ + "/data/";
    char path[256];
    struct Case {
        uint32_t ssvid, ssdid;
        std::string own_name;
    } cases[] = {
        {ZASTREL_PCI_VENDOR_ID, 0x12ab, "x12ab_fbck4xx.dat"},
        {0x1137, 0x00cd, "x1137_x00cd_fbck4xx.dat"},
    };
    for (const Case &c : cases) {
        file("own", "install/data/" + c.own_name);
        file("gen", "install/data/fbck4xx.dat");
        // The device id comes before the vendor id in this call, the reverse of the order in Case.
        // Both are plain numbers, so the compiler would not notice a swap.
        EXPECT_EQ(FindFWAreaTemplateDir(path, c.ssdid, c.ssvid, FWAREA_TMPL_BOARD_K4), 0u);
        EXPECT_EQ(path, data + c.own_name);
        // Removing the files one at a time moves the same query from the own file to the general
        // one and then to failure.
        unlink((data + c.own_name).c_str());
        EXPECT_EQ(FindFWAreaTemplateDir(path, c.ssdid, c.ssvid, FWAREA_TMPL_BOARD_K4), 0u);
        EXPECT_EQ(path, data + "fbck4xx.dat");
        unlink((data + "fbck4xx.dat").c_str());
        EXPECT_EQ(FindFWAreaTemplateDir(path, c.ssdid, c.ssvid, FWAREA_TMPL_BOARD_K4), 194u);
        EXPECT_EQ(path, data + "fbck4xx.dat") << "the last path tried";
    }
    // The other vendor's name is not taken for the maker's boards.
    file("own", "install/data/x" + std::string("f5c1") + "_x0001_fwarea.dat");
    EXPECT_EQ(FindFWAreaTemplateDir(path, 0x0001, ZASTREL_PCI_VENDOR_ID, FWAREA_TMPL_FWAREA), 194u);
    // Kind 4 is the gap in the table below and 12 lies just past its end; neither has a file name,
    // and both give the same 194 as a missing file.
    EXPECT_EQ(FindFWAreaTemplateDir(path, 0x0001, ZASTREL_PCI_VENDOR_ID, 4), 194u);
    EXPECT_EQ(FindFWAreaTemplateDir(path, 0x0001, ZASTREL_PCI_VENDOR_ID, 12), 194u);
    // Every kind of the table names its file.
    const char *names[] = {"fwarea.dat",   "wandrel_fwarea_a0.dat", "wandrel_fwarea.dat", "serdes_table.dat",
                           nullptr,        "serdes_table_32.dat",   "fwaream8.dat",       "serdes_table_pomet.dat",
                           "pfwak4xx.dat", "fbck4xx.dat",           "fwak5xx.dat",        "fbck5xx.dat"};
    // The position in names is the kind itself, so the order of the entries matters. No
    // board-specific file exists for the ids 1 and 2, which leaves the general name to be found.
    for (uint32_t k = 0; k < 12; k++) {
        if (names[k] == nullptr)
            continue;
        file("t", std::string("install/data/") + names[k]);
        EXPECT_EQ(FindFWAreaTemplateDir(path, 1, 2, k), 0u) << k;
        EXPECT_EQ(path, data + names[k]);
    }
}
