// The configuration-area line tokenizer: one table of lines, each with the
// carry it meets, mapped to its kind and, for a number, width, bytes and
// the bits used of its last byte; for a text, declared size and text.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "mfg/cfgarea.h"

namespace {

enum Table { F, U, A };

struct Row {
    const char *name;
    Table table;
    const char *line;
    uint8_t carry;
    int32_t carry_bits;
    uint16_t kind;
    uint32_t width;             // numbers
    int32_t count;              // numbers: getFeatureCfgDataNumBufSize
    std::vector<uint8_t> bytes; // numbers
    int32_t used;               // numbers
    uint32_t size;              // texts: declared size
    const char *text;           // texts: what lands in the destination (null: untouched)
};

const uint16_t N = CFGA_NUMBER;
const uint16_t T = CFGA_TEXT;

// clang-format off
const Row kRows[] = {
    // The worked example: 4 bits of 3, 4 bits of A, 16 bits of 1234.
    {"example nibble low", F, "Nibble low [0-Fh] = 3\n", 0, 0, N, 4, 1, {0x03}, 4, 0, nullptr},
    {"example nibble high", F, "Nibble high [0-Fh] = A\n", 0x03, 4, N, 4, 1, {0xA3}, 0, 0, nullptr},
    {"example word", F, "Word field [0-FFFFh] = 1234h\n", 0, 0, N, 16, 2, {0x34, 0x12}, 0, 0, nullptr},
    // Lines that are no entry.
    {"comment after blanks", F, "   \t; Personality Control [0-FFh] = 1\n", 0, 0, CFGA_SKIP, 0, 0, {}, 0, 0, nullptr},
    {"ten characters", F, "A[0-Fh]=1\n", 0, 0, CFGA_SKIP, 0, 0, {}, 0, 0, nullptr},
    {"eleven characters", F, "AB[0-Fh]=1\n", 0, 0, N, 4, 1, {0x01}, 4, 0, nullptr},
    // Bounds, and values read as hexadecimal either way.
    {"hex bound and value", F, "Value one [0-FFh] = 12h\n", 0, 0, N, 8, 1, {0x12}, 0, 0, nullptr},
    {"decimal bound", F, "Value two [0-255] = 12\n", 0, 0, N, 8, 1, {0x12}, 0, 0, nullptr},
    {"ten is sixteen", F, "Value ten [0 - 65535] = 10\n", 0, 0, N, 16, 2, {0x10, 0x00}, 0, 0, nullptr},
    {"bound h before blank", F, "Bad bound [0-FFh ] = 1\n", 0, 0, N, 0, 0, {}, 0, 0, nullptr},
    {"bound without dash", F, "No dash here [FFh] = 1\n", 0, 0, N, 0, 0, {}, 0, 0, nullptr},
    {"bound of one", F, "One bit flag [0-1] = 1\n", 0, 0, N, 1, 1, {0x01}, 1, 0, nullptr},
    // Values.
    {"trailing text", F, "Value tail [0-FFh] = 12 ; note\n", 0, 0, N, 8, 1, {0x00}, 0, 0, nullptr},
    {"trailing blanks and h", F, "Value tail [0-FFh] = 3Ch  \r\n", 0, 0, N, 8, 1, {0x3C}, 0, 0, nullptr},
    {"empty value", F, "Empty value [0-FFh] =   \n", 0, 0, N, 8, -1, {}, 0, 0, nullptr},
    {"no equals sign", F, "No equals [0-FFh] 5\n", 0, 0, N, 8, 1, {0x00}, 0, 0, nullptr},
    {"over-wide value", F, "Narrow field [0-Fh] = 123\n", 0, 0, N, 4, 1, {0x23}, 4, 0, nullptr},
    {"32 bits after a carry", F, "Dword field [0-FFFFFFFFh] = 12345678\n", 0x05, 4, N, 32, 5,
     {0x85, 0x67, 0x45, 0x23, 0x00}, 4, 0, nullptr},
    {"nine digits keep 32 bits", F, "Long value [0-FFFFFFFFh] = 123456789\n", 0, 0, N, 32, 4,
     {0x89, 0x67, 0x45, 0x23}, 0, 0, nullptr},
    // Keywords.
    {"signature with blank", U, "Signature [0-FFFFFFFFh] = 5A5A5A5A\n", 0, 0, N | CFGA_KW_SIGNATURE, 32, 4,
     {0x5A, 0x5A, 0x5A, 0x5A}, 0, 0, nullptr},
    {"signature without blank", U, "Signature[0-FFFFFFFFh] = 5A5A5A5A\n", 0, 0, N, 32, 4,
     {0x5A, 0x5A, 0x5A, 0x5A}, 0, 0, nullptr},
    {"feature signature", F, "FCFG Signature [0-FFFFFFFFh] = 47434647\n", 0, 0, N | CFGA_KW_SIGNATURE, 32, 4,
     {0x47, 0x46, 0x43, 0x47}, 0, 0, nullptr},
    {"two keywords, first listed wins", F, "Minor Version checksum [0-FFh] = 1\n", 0, 0, N | CFGA_KW_CHECKSUM, 8, 1,
     {0x01}, 0, 0, nullptr},
    {"keyword in any case", F, "SUBSYSTEM VENDOR ID [0-FFFFh] = F5C1\n", 0, 0, N | CFGA_KW_SSVID, 16, 2,
     {0xC1, 0xF5}, 0, 0, nullptr},
    {"active table order", A, "Signature Checksum [0-FFFFh] = 0\n", 0, 0, N | CFGA_KW_SIGNATURE, 16, 2,
     {0x00, 0x00}, 0, 0, nullptr},
    {"keyword without bracket", U, "Checksum follows here\n", 0, 0, CFGA_KW_CHECKSUM, 0, 0, {}, 0, 0, nullptr},
    // Texts.
    {"text of its size", U, "Serial number [\"8\"] = \"ABCDEFGH\"\n", 0, 0, T, 0, 0, {}, 0, 8, "ABCDEFGH"},
    {"text too short", U, "Serial number [ \" 8\"] = \"ABCDEFG\"\n", 0, 0, T, 0, 0, {}, 0, 8, nullptr},
    {"text not closed", U, "Serial number [\"4\"] = \"ABCD\n", 0, 0, T, 0, 0, {}, 0, 4, nullptr},
    {"text without size", U, "Serial number [\"\"] = \"\"\n", 0, 0, T, 0, 0, {}, 0, 0, nullptr},
};
// clang-format on

uint16_t parse(Table t, char *line)
{
    switch (t) {
    case F:
        return parseFeatureCfgDataType(line);
    case U:
        return parseUserInfoDataType(line);
    default:
        return parseActiveCfgDataType(line);
    }
}

} // namespace

TEST(CfgAreaTokenizer, LinesMapToKindWidthBytesAndCarry)
{
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.name);
        char line[256] = {0};
        snprintf(line, sizeof line, "%s", r.line);
        uint16_t index = parse(r.table, line);
        ASSERT_EQ(getFeatureCfgDataType(), r.kind);
        if ((r.kind & CFGA_NUMBER) != 0) {
            uint32_t width = getFeatureCfgDataNumSize(line, index);
            EXPECT_EQ(width, r.width);
            int32_t count = getFeatureCfgDataNumBufSize(line, width, r.carry, r.carry_bits);
            ASSERT_EQ(count, r.count);
            if (count <= 0)
                continue;
            std::vector<uint8_t> got(count, 0xEE);
            getFeatureCfgDataNum(got.data());
            EXPECT_EQ(got, r.bytes);
            EXPECT_EQ(getFeatureCfgDataNumBufUsed(), r.used);
        } else if ((r.kind & CFGA_TEXT) != 0) {
            EXPECT_EQ(line[index], '"');
            uint32_t size = getFeatureCfgDataCharSize(line, index);
            EXPECT_EQ(size, r.size);
            uint8_t dest[16];
            memset(dest, 0xEE, sizeof dest);
            getFeatureCfgDataChar(line, size, dest);
            if (r.text != nullptr)
                EXPECT_EQ(std::string(reinterpret_cast<char *>(dest), strlen(r.text)), r.text);
            else
                EXPECT_EQ(dest[0], 0xEE) << "destination left untouched";
        } else {
            EXPECT_EQ(index, 0u);
        }
    }
}

TEST(CfgAreaTokenizer, LeadingBlanksGoAndLinesKeep255Characters)
{
    std::string text = " \t  " + std::string(300, 'x');
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    IgnoreFeatureCfgWhiteSpace(line.data());
    EXPECT_EQ(std::string(line.data()), std::string(255, 'x'));

    EXPECT_EQ(parseFeatureCfgDataType(nullptr), 0u);
    EXPECT_EQ(getFeatureCfgDataType(), CFGA_SKIP);
    EXPECT_EQ(GetFeatureCfgIndex("a[b[c", '[', 2), 3);
    EXPECT_EQ(GetFeatureCfgIndex("abc", '[', 0), -1);
    EXPECT_EQ(GetFeatureCfgIndex("abc", 'c', 5), -1);
}
