// Board configuration texts: the parser's widths, positions and refusals,
// and the update and replace of region 0x71, written once or not at all.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "xovfu_fixture.h"

using XovfuBoardConfig = XovfuTest;

namespace {

const uint32_t kId = ZDEV_FU_V9M_BASE + 1;

struct Parsed {
    uint32_t status;
    std::vector<BoardConfigItem> items;
};

Parsed parse(const std::string &text)
{
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    BoardConfigItem *items = nullptr;
    uint32_t count = 0;
    Parsed p;
    p.status = parseBoardConfigBuffer((uint32_t)buf.size(), buf.data(), &items, &count);
    if (items != nullptr)
        p.items.assign(items, items + count);
    free(items);
    return p;
}

uint32_t word_sum(const Bytes &b)
{
    uint32_t s = 0;
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
        s += (uint32_t)b[i] | (uint32_t)b[i + 1] << 8 | (uint32_t)b[i + 2] << 16 | (uint32_t)b[i + 3] << 24;
    return s;
}

} // namespace

TEST_F(XovfuBoardConfig, WidthsAndPositions)
{
    Parsed p = parse("; comment\n"
                     "A [0-7] = 5\n"
                     "  B[0-7]=0x3\n"
                     "C [0-7] junk = 1\n"
                     "D [0-1] = 1\n"
                     "\n"
                     "E [0-255] = AB\n"
                     "F [0-FFh] = CD\n"
                     "G [0-FFFFFFFFh] = 12345678\n"
                     "H [0-h] = 0\n");
    ASSERT_EQ(p.status, 0u);
    ASSERT_EQ(p.items.size(), 8u);
    struct Want {
        const char *id;
        uint32_t width, byte, bit, value;
    };
    const Want want[] = {{"A", 3, 0, 0, 5},   {"  B", 3, 0, 3, 3},    {"C", 3, 0, 6, 1},
                         {"D", 1, 1, 0, 1},   {"E", 8, 1, 1, 0xAB},   {"F", 8, 2, 1, 0xCD},
                         {"G", 32, 3, 1, 0x12345678}, {"H", 0, 7, 1, 0}};
    for (size_t i = 0; i < 8; i++) {
        EXPECT_STREQ(p.items[i].ID, want[i].id) << i;
        EXPECT_EQ(p.items[i].Width, want[i].width) << i;
        EXPECT_EQ(p.items[i].ByteOffset, want[i].byte) << i;
        EXPECT_EQ(p.items[i].BitOffset, want[i].bit) << i;
        EXPECT_EQ(p.items[i].Value, want[i].value) << i;
    }
    EXPECT_STREQ(p.items[5].Range, "0-FFh");
}

TEST_F(XovfuBoardConfig, InvalidLinesFailTheWholeText)
{
    g_xovfuLogMsg = fake_log;
    const std::pair<const char *, const char *> cases[] = {
        {"A 0-7 = 1", "parseBoardConfigBuffer() - missing '[' marker for item 'A 0-7 = 1'"},
        {"[0-7] = 1", "parseBoardConfigBuffer() - missing missing ID"},
        {"  [0-7] = 1", "parseBoardConfigBuffer() - blank ID"},
        {"A [0-7 = 1", "parseBoardConfigBuffer() - missing ']' marker for item 'A [0-7 = 1'"},
        {"A [1-7] = 1", "parseBoardConfigBuffer() - invalid range, expected 0-xxxxx for item 'A [1-7] = 1'"},
        {"A [0-FEh] = 1", "parseBoardConfigBuffer() - unexpected char in upper range [E] for item 'A [0-FEh] = 1'"},
        {"A [0-ffh] = 1", "parseBoardConfigBuffer() - unexpected char in upper range [f] for item 'A [0-ffh] = 1'"},
        {"A [0-7] 1", "parseBoardConfigBuffer() - missing '=' marker for item 'A [0-7] 1'"},
        {"A [0-7] =  ", "parseBoardConfigBuffer() - missing VALUE for item 'A [0-7] =  '"},
    };
    for (const auto &c : cases) {
        flash.log.clear();
        Parsed p = parse(std::string("OK [0-1] = 1\n") + c.first);
        EXPECT_EQ(p.status, 9u) << c.first;
        EXPECT_TRUE(p.items.empty());
        EXPECT_TRUE(flash.logged(c.second, 3)) << c.second;
    }
}

namespace {

const char *kText = "; V9M board\n"
                    "SUBVEND_SUBDEV_ID [0-FFFFFFFFh] = 00200010\n"
                    "DEVICE_ID_FN1 [0-FFFFh] = 6221\n"
                    "MAC_ADDRESS_0 [0-FFFFh] = FFFF\n"
                    "CHECKSUM [0-FFFFFFFFh] = 99\n"
                    "SPEED [0-7] = 5\n"
                    "MODE [0-7] = 2\n"
                    "LEDS [0-3] = 3\n"
                    "LANES [0-255] = 44\n";

uint32_t update(const std::string &text, uint32_t ssdid = 0x20, uint32_t ssvid = 0x10)
{
    static int dev;
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    return xovfuUpdateBoardConfigData(&dev, kId, ssdid, ssvid, (uint32_t)buf.size(), buf.data());
}

uint32_t replace(const std::string &text)
{
    static int dev;
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    return xovfuReplaceBoardConfigData(&dev, kId, (uint32_t)buf.size(), buf.data());
}

} // namespace

TEST_F(XovfuBoardConfig, UpdateWritesTheFieldsAndAChecksumOnce)
{
    enroll(kId);
    Bytes region(64, 0xA5);
    flash.set(0x71, region);
    ASSERT_EQ(update(kText), 0u);
    ASSERT_EQ(flash.writes.size(), 1u);
    const Bytes &w = flash.writes[0].second;
    ASSERT_EQ(w.size(), 64u);
    // SUBVEND 32 bits at 0, DEVICE_ID 16 at 4, MAC 16 at 6 (not written),
    // CHECKSUM 32 at 8, then the 3, 3, 2 and 8 bit fields at 12.
    EXPECT_EQ(w[0], 0xA5);
    EXPECT_EQ(w[4], 0xA5);
    EXPECT_EQ(w[6], 0xA5);
    EXPECT_EQ(w[12], (uint8_t)(5 | 2 << 3 | 3 << 6));
    EXPECT_EQ(w[13], 0x44);
    EXPECT_EQ(word_sum(w), 0u);
}

TEST_F(XovfuBoardConfig, UpdateRefusalsWriteNothing)
{
    enroll(kId);
    flash.set(0x71, Bytes(64, 0));
    EXPECT_EQ(update(kText, 0x21), 5u);
    std::string no_subvend = std::string(kText).substr(std::string(kText).find("DEVICE_ID"));
    EXPECT_EQ(update(no_subvend), 5u);
    EXPECT_EQ(update("; only comments\n; here\n"), 9u);
    std::string no_checksum = std::string(kText);
    no_checksum.replace(no_checksum.find("CHECKSUM"), 8, "CHEKSUMX");
    EXPECT_EQ(update(no_checksum), 9u);
    // A 4-bit field at bit offset 6 would cross its byte.
    EXPECT_EQ(update(std::string(kText) + "P [0-7] = 1\nP2 [0-7] = 1\nQ [0-F] = 1\n"), 9u);
    flash.set(0x71, Bytes(14, 0));
    EXPECT_EQ(update(kText), 0u);
    flash.writes.clear();
    EXPECT_EQ(update(std::string(kText) + "PAST [0-FFFFFFFFh] = 1\n"), 9u);
    EXPECT_TRUE(flash.writes.empty());
    flash.read_fail[0x71] = 1;
    EXPECT_EQ(update(kText), 1u);
    flash.read_fail.clear();
    flash.write_fail[0x71] = 6;
    EXPECT_EQ(update(kText), 6u);
    static int dev;
    char text[] = "A [0-1] = 1";
    EXPECT_EQ(xovfuUpdateBoardConfigData(&dev, 0x1234, 0, 0, sizeof(text), text), 2u);
    EXPECT_EQ(xovfuUpdateBoardConfigData(nullptr, kId, 0, 0, sizeof(text), text), 27u);
}

TEST_F(XovfuBoardConfig, ReplaceTakesOnlyWideFieldsAndNoAdapterCheck)
{
    enroll(kId);
    flash.set(0x71, Bytes(32, 0));
    const char *wide = "SERIAL [0-FFFFFFFFh] = 11223344\nCHECKSUM [0-FFFFFFFFh] = 0\n";
    ASSERT_EQ(replace(wide), 0u);
    ASSERT_EQ(flash.writes.size(), 1u);
    EXPECT_EQ(flash.writes[0].second[0], 0x44);
    EXPECT_EQ(word_sum(flash.writes[0].second), 0u);
    flash.writes.clear();
    EXPECT_EQ(replace(std::string(wide) + "HALF [0-FFFFh] = 1\n"), 9u);
    EXPECT_TRUE(flash.writes.empty());
}
