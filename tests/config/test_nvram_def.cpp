// The definition-file tokenizer and the image builders over files.
#include <gtest/gtest.h>

#include "config/vpd.h"
#include "nvram_files_fixture.h"

class NvramDef : public NvramFiles {
protected:
    // Builds a 512-byte image from the given definition text on the kind-12
    // port; returns the status.
    uint32_t build(const std::string &text, uint8_t *img, uint32_t update_serial = 0, const char *serial = "",
                   uint32_t ignore = 1, CoreDevice *d = nullptr)
    {
        if (d == nullptr)
            d = open_dev(K12);
        std::string p = path("def.dat");
        write(p, text);
        char s[32];
        snprintf(s, sizeof s, "%s", serial);
        return updateNvramBuffer(d, p.c_str(), s, img, 512, update_serial, ignore, 0);
    }
};

TEST_F(NvramDef, HighBoundsGiveTheirBitLength)
{
    struct {
        const char *line;
        uint32_t bits;
    } cases[] = {{"Flag [0-1]= 1", 1},      {"Byte [0-255]= 1", 8},  {"Word [0-65535]= 1", 16},
                 {"Long [0-4294967295]= 1", 32}, {"Nine [0-256]= 1", 9}, {"None [0]= 1", 0}};
    for (auto &c : cases) {
        char line[128];
        snprintf(line, sizeof line, "%s", c.line);
        int32_t idx = parseDataType(line);
        EXPECT_EQ(getDataType() & DEF_NUMBER, DEF_NUMBER) << c.line;
        EXPECT_EQ(getDataNumSize(line, idx), c.bits) << c.line;
    }
    char comment[] = "ab [0-1]=1"; // 10 characters, no ";"
    EXPECT_EQ(parseDataType(comment), 0);
    EXPECT_EQ(getDataType(), DEF_COMMENT);
    char text[] = "  Model Name [\"6\"]= \"ZF0412\"\r\n";
    int32_t idx = parseDataType(text);
    EXPECT_EQ(getDataType(), DEF_STRING);
    EXPECT_EQ(getDataCharSize(text, idx), 6u);
    uint8_t out[8] = {0};
    getDataChar(text, 6, out);
    EXPECT_EQ(memcmp(out, "ZF0412", 6), 0);
    uint8_t untouched[8] = {0};
    getDataChar(text, 5, untouched);
    EXPECT_EQ(untouched[0], 0);
    char role[] = "PCI subsystem device ID [0-65535]= 3";
    parseDataType(role);
    EXPECT_EQ(getDataType(), DEF_NUMBER | DEF_SSDID);
}

TEST_F(NvramDef, FieldsPackBitsAndStrings)
{
    std::vector<std::string> f;
    for (int i = 0; i < 8; i++)
        f.push_back("Bit flag number " + std::to_string(i) + " [0-1]= " + (i % 3 == 0 ? "1" : "0"));
    f.push_back("Nine bits wide [0-256]= 300");
    f.push_back("Seven bits wide [0-127]= 5");
    f.push_back("Model text field [\"8\"]= \"ZF\"");   // shorter than its size: zeros
    f.push_back("Large number [0-4294967295]= 4294967295");
    f.push_back("Another byte [0-255]= 7");
    f.push_back("Filler byte one [0-255]= 0");
    f.push_back("Filler byte two [0-255]= 0");
    f.push_back("Filler byte three [0-255]= 0");
    f.push_back("Filler byte four [0-255]= 0");
    uint8_t img[512];
    memset(img, 0xEE, sizeof img);
    ASSERT_EQ(build(def_file(f, 20), img), 0u);
    EXPECT_EQ(img[0], 0x49); // bits 0, 3, 6
    // 300 in 9 bits, then 5 in the next 7 bits.
    EXPECT_EQ(img[1] | img[2] << 8, 300 | 5 << 9);
    for (int i = 3; i < 11; i++)
        EXPECT_EQ(img[i], 0) << i;
    EXPECT_EQ(le32(img + 11), 0xFFFFFFFFu);
    EXPECT_EQ(img[15], 7);
}

TEST_F(NvramDef, SizeAndLineErrors)
{
    uint8_t img[512];
    // 508 bytes of fields for a 512-byte image.
    EXPECT_EQ(build(def_file({}, 4), img), 13u);
    // A value without digits.
    EXPECT_EQ(build(def_file({"No digits here [0-255]= x"}, 1), img), 15u);
    // A file shorter than the image.
    EXPECT_EQ(build("Byte [0-255]= 1\r\n", img), 6u);
    // A line longer than 127 characters is refused, not split.
    std::string longname(120, 'n');
    EXPECT_EQ(build(def_file({longname + " [0-4294967295]= 1"}, 4), img), 15u);
    // Fields past the image are not written.
    memset(img, 0xEE, sizeof img);
    EXPECT_EQ(build(def_file({"Extra word [0-4294967295]= 1"}, 0), img), 13u);
    EXPECT_EQ(build(def_file({}, 0), img, 0, "", 1, nullptr), 0u);
    EXPECT_EQ(updateNvramBuffer(nullptr, "/x", nullptr, img, 512, 0, 1, 0), 8u);
    CoreDevice *d = open_dev(K12);
    char s[4] = "";
    EXPECT_EQ(updateNvramBuffer(d, path("missing").c_str(), s, img, 512, 0, 1, 0), 1u);
}

// A value wider than its field is refused by the tokenizer that every
// reader of these files uses, so it can never spill into the next field.
TEST_F(NvramDef, ValuesWiderThanTheirFieldAreRefused)
{
    struct {
        const char *line;
        bool fits;
    } cases[] = {
        {"One bit field [0-1]= 1", true},
        {"One bit field [0-1]= 2", false},
        {"Operation Mode [0-15]= 15", true},
        {"Operation Mode [0-15]= 16", false},
        {"Four bit field [0-9]= 15", true}, // the width, not the bound, decides
        {"Byte field [0-255]= 256", false},
        {"Nine bit field [0-256]= 511", true},
        {"Nine bit field [0-256]= 512", false},
        {"Word field [0-65535]= 65536", false},
        {"Long field [0-4294967295]= 4294967295", true},
        {"Long field [0-4294967295]= 4294967296", false},
        {"Long field [0-4294967295]= 99999999999999999999", false},
        {"Long field [0-4294967295]= -1", true}, // kept as 32 bits
        {"Byte field [0-255]= -1", false},
    };
    for (const auto &c : cases) {
        char line[128];
        snprintf(line, sizeof line, "%s\r\n", c.line);
        int32_t idx = parseDataType(line);
        uint32_t width = getDataNumSize(line, idx);
        EXPECT_EQ(getDataNumBufSize(line, width, 0, 0) >= 0, c.fits) << c.line;
        // Behind open bits of an earlier field the value alone is checked.
        EXPECT_EQ(getDataNumBufSize(line, width, 0x05, 3) >= 0, c.fits) << c.line;
    }

    // Every builder refuses such a file with its invalid-data status.
    const std::string file = def_file({"Operation Mode [0-15]= 16", "Connection Options [0-15]= 0",
                                       "Filler byte [0-255]= 0", "Filler word [0-65535]= 0"},
                                      4);
    CoreDevice *d = open_dev(K12);
    std::string p = path("wide.dat");
    write(p, file);
    char serial[32] = "";
    uint8_t img[512];
    memset(img, 0xEE, sizeof img);
    EXPECT_EQ(updateNvramBuffer(d, p.c_str(), serial, img, 512, 0, 1, 0), 15u);
    EXPECT_EQ(updateGlobalNvramBuffer(d, p.c_str(), serial, img, 512, 0, 1, 1), 15u);
    EXPECT_EQ(updateIscsiNvramBuffer(d, p.c_str(), img, 512, 0), 15u);
    // Nothing of the refused field reached the image.
    EXPECT_EQ(img[0], 0xEE);
    // The same file with the value in range builds.
    write(p, def_file({"Operation Mode [0-15]= 15", "Connection Options [0-15]= 0", "Filler byte [0-255]= 0",
                       "Filler word [0-65535]= 0"},
                      4));
    EXPECT_EQ(updateNvramBuffer(d, p.c_str(), serial, img, 512, 0, 1, 0), 0u);
    EXPECT_EQ(img[0], 0x0F);
}

TEST_F(NvramDef, ChecksumMakesTheImageSumToZero)
{
    uint8_t img[512];
    // Two 16-bit lines at 508 and 510.
    std::vector<std::string> two = {"First value [0-4294967295]= 305419896"};
    std::string t = def_file(two, 4, 508);
    t += "NVRAM checksum low [0-65535]= 1234\r\nNVRAM checksum high [0-65535]= 77\r\n";
    ASSERT_EQ(build(t, img), 0u);
    EXPECT_EQ(le32(img), 305419896u);
    EXPECT_EQ(word_sum(img, 512), 0u);
    // One 32-bit line at 508: the subsystem ids before it are kept.
    std::string u = def_file({"First value [0-4294967295]= 305419896"}, 4, 504);
    u += "PCI subsystem vendor ID [0-65535]= 4660\r\nPCI subsystem device ID [0-65535]= 22136\r\n";
    u += "NVRAM checksum [0-4294967295]= 99\r\n";
    ASSERT_EQ(build(u, img), 0u);
    EXPECT_EQ(img[504] | img[505] << 8, 4660);
    EXPECT_EQ(img[506] | img[507] << 8, 22136);
    EXPECT_EQ(word_sum(img, 512), 0u);
}

TEST_F(NvramDef, SubsystemIdsAreCheckedUnlessIgnored)
{
    CoreDevice *d = open_dev(K12);
    uint8_t img[512];
    uint16_t ssvid = cfg_ssvid(d), ssdid = cfg_ssdid(d);
    auto file = [&](uint16_t v, uint16_t dv) {
        std::string u = def_file({}, 0, 504);
        u += "PCI subsystem vendor ID [0-65535]= " + std::to_string(v) + "\r\n";
        u += "PCI subsystem device ID [0-65535]= " + std::to_string(dv) + "\r\n";
        u += "NVRAM checksum [0-4294967295]= 0\r\n";
        return u;
    };
    EXPECT_EQ(build(file(ssvid, ssdid), img, 0, "", 0, d), 0u);
    EXPECT_EQ(build(file(ssvid, ssdid + 1), img, 0, "", 0, d), 5u);
    EXPECT_EQ(build(file(ssvid + 1, ssdid), img, 0, "", 0, d), 5u);
    EXPECT_EQ(build(file(ssvid + 1, ssdid + 1), img, 0, "", 1, d), 0u);
    // A zero vendor id passes only in a global update.
    if (ssvid != 0) {
        std::string p = path("g.dat");
        write(p, file(0, ssdid));
        char s[2] = "";
        EXPECT_EQ(updateGlobalNvramBuffer(d, p.c_str(), s, img, 512, 0, 0, 1), 0u);
        EXPECT_EQ(updateGlobalNvramBuffer(d, p.c_str(), s, img, 512, 0, 0, 0), 5u);
    }
}

TEST_F(NvramDef, SerialNumberEncoding)
{
    // Three 8-bit serial lines at 100..102, a checksum at the end.
    auto file = [](int area) {
        std::string t = def_file({}, 0, 100);
        for (int i = 0; i < area; i++)
            t += "Adapter serial number byte " + std::to_string(i) + " [0-255]= 170\r\n";
        for (int o = 100 + area; o < 508; o++)
            t += "Filler byte at " + std::to_string(o) + " [0-255]= 0\r\n";
        t += "NVRAM checksum [0-4294967295]= 0\r\n";
        return t;
    };
    struct Case {
        const char *serial;
        uint32_t mp, dc;
        int area;
        uint32_t rc;
        std::vector<uint8_t> at96; // bytes 96..102
    } cases[] = {
        {"ZS12b12345", 0, 0, 3, 0, {0, 0, 0, 0, 0x01, 0xD9, 0xB6}},
        {"b12345", 1, 0, 3, 0, {1, 0, 0, 0, 0x21, 0xD9, 0xB6}},
        {"b12345", 0, 525, 3, 0, {0, 0, 0, 0, 0x81, 0xD9, 0xB6}},
        {"b12345", 0, 9700, 3, 0, {0, 0, 0, 0, 0x01, 0xD9, 0xB6}},
        {"b12345", 0, 0, 5, 0, {0, 0, 0, 0, 0, 0, 0x01}},  // area larger: leading bytes zeroed
        {"v12345", 0, 0, 3, 80, {}},
        {"112345", 0, 0, 3, 80, {}},
        {"b1234x", 0, 0, 3, 80, {}},
        {"u97152", 0, 0, 3, 80, {}},
    };
    for (const Case &c : cases) {
        addOptionForProgrammingNOVRAM("MP", c.mp);
        addOptionForProgrammingNOVRAM("DC", c.dc);
        uint8_t img[512] = {0};
        uint32_t rc = build(file(c.area), img, 1, c.serial);
        EXPECT_EQ(rc, c.rc) << c.serial;
        if (rc != 0)
            continue;
        for (size_t i = 0; i < c.at96.size(); i++)
            EXPECT_EQ(img[96 + i], c.at96[i]) << c.serial << " byte " << 96 + i;
        if (c.area == 5) {
            EXPECT_EQ(img[104], 0xB6);
        }
        EXPECT_EQ(word_sum(img, 512), 0u);
    }
    // Without the flag the last three bytes keep the file's values.
    uint8_t img[512] = {0};
    ASSERT_EQ(build(file(5), img, 0, "b12345"), 0u);
    EXPECT_EQ(img[101], 0);
    EXPECT_EQ(img[102], 0xAA);
    EXPECT_EQ(img[104], 0xAA);
}

TEST_F(NvramDef, ShortVpdSerialIsRefused)
{
    // No serial text: the VPD "SN" must hold 14 characters.
    std::string hex = "82 02 00 5a 5a 90 0d 00 53 4e 0a";
    for (char c : std::string("ZS123456b1"))
        hex += " " + cfg_format("%02x", (unsigned char)c);
    hex += " 78";
    desc_["adapters"][A8]["ports"][0]["vpd"] = hex;
    rewrite();
    CoreDevice *d = open_dev(K8);
    std::string t = def_file({}, 0, 100);
    for (int i = 0; i < 3; i++)
        t += "Adapter serial number byte " + std::to_string(i) + " [0-255]= 0\r\n";
    for (int o = 103; o < 512; o++)
        t += "Filler byte at " + std::to_string(o) + " [0-255]= 0\r\n";
    uint8_t img[512];
    EXPECT_EQ(build(t, img, 1, "", 1, d), 80u);
}
