// The MPI configuration template format: tokenizer, field sizes, the
// readers over an image, the checksums and the writer.
#include <gtest/gtest.h>

#include "mpi_fixture.h"

namespace {

std::string num(const std::string &name, const std::string &range, const std::string &value)
{
    return name + " [" + range + "] = " + value + "\r\n";
}
std::string text(const std::string &name, uint32_t n, const std::string &value)
{
    return name + " [\"" + std::to_string(n) + "\"] = \"" + value + "\"\r\n";
}
// The signature and the first checksum word, whose value never counts.
const std::string kSig = num("Signature", "0-FFFFFFFFh", "5555AAAA") + num("Checksum", "0-FFFFFFFFh", "12345678");

uint32_t le32(const std::vector<uint8_t> &b, size_t at)
{
    return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

} // namespace

TEST(MpiTokens, FieldWidthsAndValues)
{
    struct Case {
        const char *line;
        uint32_t type;  // without keyword bits
        uint32_t width; // numeric fields
        uint32_t value; // -1: no value
    };
    const Case cases[] = {
        {"Field A [0-FFh] = 12", MPI_LINE_NUMBER, 8, 0x12},
        {"Field A [0-100] = 10", MPI_LINE_NUMBER, 7, 0x10},
        {"Field A [0-1] = 1", MPI_LINE_NUMBER, 1, 1},
        {"Field A [0-7] = 7", MPI_LINE_NUMBER, 3, 7},
        {"Field A [0-FFFFFFFFh] = 1Fh", MPI_LINE_NUMBER, 32, 0x1F},
        {"Field A [0-FFH] = 0x1F", MPI_LINE_NUMBER, 8, 0},
        {"  \tField A [ 0- FFFFh] =  1 02", MPI_LINE_NUMBER, 16, 0x102},
        {"Field A [0-FF] = 1", MPI_LINE_NUMBER, 0, 0}, // no byte for a 0-bit field
        {"Field A [0-FFh] = ", MPI_LINE_NUMBER, 8, 0xFFFFFFFFu},
        {"Field A [\"8\"] = \"abcdefgh\"", MPI_LINE_TEXT, 0, 0},
        {"; Field A [0-FFh] = 12", MPI_LINE_SKIP, 0, 0},
        {"A [0-1] =1", MPI_LINE_SKIP, 0, 0},
        {"Field without a bracket = 5", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        char line[128];
        snprintf(line, sizeof line, "%s", c.line);
        int32_t index = parseMpiDataType(line);
        EXPECT_EQ(getMpiDataType(), c.type);
        EXPECT_EQ(line[0] == ' ' || line[0] == '\t', false);
        if (c.type != MPI_LINE_NUMBER)
            continue;
        EXPECT_EQ(getMpiAreaDataNumSize(line, index), c.width);
        uint32_t n = getMpiDataNumBufSize(line, c.width, 0, 0);
        if (c.value == 0xFFFFFFFFu) {
            EXPECT_EQ(n, 0xFFFFFFFFu);
            continue;
        }
        uint8_t b[8] = {0};
        getMpiDataNum(b);
        EXPECT_EQ((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24, c.value);
    }
}

TEST(MpiTokens, KeywordsAndTextFields)
{
    struct Case {
        const char *line;
        uint32_t key;
    };
    const Case cases[] = {
        {"Header Checksum [0-FFFFFFFFh] = 0", MPI_KEY_CHECKSUM},
        {"SIGNATURE word [0-FFFFFFFFh] = 0", MPI_KEY_SIGNATURE},
        {"Table version [0-FFFFFFFFh] = 0", MPI_KEY_VERSION},
        {"PCI Subsystem Vendor ID [0-FFFFh] = 0", MPI_KEY_SSVID},
        {"PCI subsystem device id [0-FFFFh] = 0", MPI_KEY_SSDID},
        {"Signature checksum [0-FFh] = 0", MPI_KEY_CHECKSUM},
        {"Something else [0-FFh] = 0", 0},
    };
    for (const Case &c : cases) {
        char line[128];
        snprintf(line, sizeof line, "%s", c.line);
        parseMpiDataType(line);
        EXPECT_EQ(getMpiDataType() & ~MPI_LINE_NUMBER, c.key) << c.line;
    }
    char line[] = "Model name [\"5\"] = \"ZW100\"";
    int32_t index = parseMpiDataType(line);
    EXPECT_EQ(getMpiDataCharSize(line, index), 5u);
    uint8_t out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    getMpiDataChar(line, 5, out);
    EXPECT_EQ(memcmp(out, "ZW100\1", 6), 0);
    getMpiDataChar(line, 6, out + 1); // another length leaves the output
    EXPECT_EQ(out[1], 'W');
}

TEST(MpiTokens, CarriedBitsAndCursor)
{
    // Three bits open: a 7-bit value 0x55 joins them and leaves two open.
    char line[] = "Field [0-7Fh] = 55";
    parseMpiDataType(line);
    EXPECT_EQ(getMpiDataNumBufSize(line, 7, 0x05, 3), 2u);
    EXPECT_EQ(getMpiDataNumBufUsed(), 2u);
    uint8_t b[2];
    getMpiDataNum(b);
    EXPECT_EQ(b[0], (uint8_t)((0x55 << 3 | 0x05) & 0xFF));
    EXPECT_EQ(b[1], (uint8_t)(0x55 >> 5));

    MpiOffset c;
    initialize_MpiOffset(&c);
    inc_MpiOffset(1, 5, &c);
    inc_MpiOffset(0, 6, &c);
    EXPECT_EQ(c.ByteOffset, 2u);
    EXPECT_EQ(c.BitOffset, 3u);
    uint8_t image[4] = {0, 0, 0xA0, 0x01};
    // A 6-bit field at byte 2 bit 3: bits 3-7 of 0xA0 and bit 0 of 0x01.
    EXPECT_EQ(GetMpiData(image, &c, 0, 6), (uint32_t)(0x14 | 0x20));
    EXPECT_EQ(RetrieveMpiData(image, &c, 2, 1), 1u);
    EXPECT_EQ(RetrieveMpiData(image, &c, 2, 0), 0u);
    SetMpiData(image, 0x3FF, &c, 0, 6, 0);
    EXPECT_EQ(image[2], 0xF8);
    EXPECT_EQ(image[3], 0x01);
}

TEST(MpiTokens, FindDataRangeSizes)
{
    struct Case {
        const char *line;
        uint32_t status, bytes, bits;
        bool error;
    };
    const Case cases[] = {
        {"Flag [0-1] = 1", 0, 0, 1, false},
        {"Cos [0-7] = 1", 0, 0, 3, false},
        {"Percent [0-100] = 1", 0, 0, 7, false},
        {"Byte [0-FFh] = 1", 0, 1, 0, false},
        {"Word [0-FFFFh] = 1", 0, 2, 0, false},
        {"Word [0-FFFFH] = 1", 0, 2, 0, false},
        {"Text [\"32\"] = \"x\"", 0, 32, 0, false},
        {"Bad [0-FF] = 1", 15, 0, 0, true},
        {"Bad [1-1] = 1", 15, 0, 1, true},
        {"Bad [5] = 1", 15, 99, 99, true},
        {"   ; comment [0-1]", 0, 99, 99, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        mpi_clear_flags();
        uint32_t bytes = 99, bits = 99;
        EXPECT_EQ(FindDataRange(c.line, &bytes, &bits), c.status);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(mpi_template_error(), c.error);
    }
    uint32_t flags[8];
    EXPECT_EQ(setSANPriorityCOSBitMask(0x88, flags), 0x88u);
    EXPECT_EQ(flags[3], 1u);
    EXPECT_EQ(flags[7], 1u);
    EXPECT_EQ(flags[0], 0u);
}

class MpiFormatTest : public MpiTest {
  protected:
    CoreDevice *dev_ = nullptr;
    std::vector<uint8_t> image_ = std::vector<uint8_t>(MPI_IMAGE_MIN, 0xEE);

    void SetUp() override
    {
        MpiTest::SetUp();
        if (!HasFatalFailure())
            dev_ = port(K15);
    }

    uint32_t read(const std::string &body)
    {
        return updateMpiBuffer(dev_, file("in.dat", body).c_str(), image_.data(), (uint32_t)image_.size(), 0x41);
    }
};

TEST_F(MpiFormatTest, ReaderPacksFieldsAndKeepsTheRest)
{
    std::string body = kSig + "; comment\r\n";
    for (const char *v : {"1", "0", "1", "0", "0", "0", "0", "1"})
        body += num("Flag bit", "0-1", v);
    body += num("Sixteen", "0-FFh", "10") + num("Thirty one", "0-FFh", "1Fh") + num("Prefixed", "0-FFh", "0x1F");
    body += num("Three bits", "0-7", "5") + num("Five bits", "0-1Fh", "1F");
    body += text("Short text", 4, "abc") + text("Exact text", 3, "xyz");
    ASSERT_EQ(read(body), 0u);
    EXPECT_EQ(le32(image_, 0), 0x5555AAAAu);
    EXPECT_EQ(image_[8], 0x85);
    EXPECT_EQ(image_[9], 16);
    EXPECT_EQ(image_[10], 31);
    EXPECT_EQ(image_[11], 0);
    EXPECT_EQ(image_[12], 0xFD);
    EXPECT_EQ(std::vector<uint8_t>(image_.begin() + 13, image_.begin() + 17), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(std::string(image_.begin() + 17, image_.begin() + 20), "xyz");
    EXPECT_EQ(image_[20], 0xEE); // not described
    // The stored checksums are always the computed ones.
    EXPECT_EQ(word_sum(image_, 0, 0x500), 0u);
    EXPECT_EQ(word_sum(image_, 0x500, 0xB00), 0u);
    EXPECT_EQ(word_sum(image_, 0xB00, 0x1100), 0u);
}

TEST_F(MpiFormatTest, ReaderSubsystemIdsAndSignatures)
{
    std::string ids = num("subsystem vendor id", "0-FFFFh", "FFFF") + num("subsystem device id", "0-FFFFh", "2401");
    ASSERT_EQ(read(kSig + ids), 0u);
    EXPECT_EQ(image_[8], 0xC1);
    EXPECT_EQ(image_[9], 0xF5);
    EXPECT_EQ(image_[10], 0x01);
    EXPECT_EQ(image_[11], 0x24);
    EXPECT_EQ(read(kSig + num("subsystem device id", "0-FFFFh", "2402")), 11u);
    EXPECT_EQ(read(num("Signature", "0-FFFFFFFFh", "5555AAAB")), 35u);
    // A file without a signature fails also right after one whose
    // signature passed before a later line failed.
    EXPECT_EQ(read(kSig + num("No value", "0-FFh", "")), 15u);
    EXPECT_EQ(read(num("Field", "0-FFh", "1")), 35u);
}

TEST_F(MpiFormatTest, ReaderRefusesWhatWouldLeaveItsField)
{
    EXPECT_EQ(read(kSig + num("Too wide", "0-7", "8")), 15u);
    EXPECT_EQ(read(kSig + num("No dash", "FFh", "1")), 15u);
    EXPECT_EQ(read(kSig + text("Huge", 513, "")), 15u);
    std::string past = kSig;
    for (int i = 0; i < 9; i++)
        past += text("Block", 512, "");
    EXPECT_EQ(read(past), 15u);
    // A short image is refused before anything is read.
    EXPECT_EQ(updateMpiBuffer(dev_, file("in.dat", kSig).c_str(), image_.data(), MPI_IMAGE_MIN - 4, 0x41), 15u);
    EXPECT_EQ(updateMpiBuffer(dev_, (dir_ + "/missing.dat").c_str(), image_.data(), MPI_IMAGE_MIN, 0x41), 1u);
    EXPECT_EQ(updateMpiBuffer(dev_, file("empty.dat", "").c_str(), image_.data(), MPI_IMAGE_MIN, 0x41), 13u);
    EXPECT_EQ(updateMpiBuffer(nullptr, file("in.dat", kSig).c_str(), image_.data(), MPI_IMAGE_MIN, 0x41), 8u);
}

TEST_F(MpiFormatTest, PopulateKeepsTheFileImage)
{
    std::string body = kSig + num("Pad", "0-FFFFFFFFh", "0") + num("Pad", "0-FFFFFFFFh", "0") +
                       num("Pad", "0-FFFFFFFFh", "0") + num("Pad", "0-FFFFFFFFh", "0") +
                       num("Pad", "0-FFFFFFFFh", "0") +
                       num("Version", "0-FFFFFFFFh", "10A03");
    ASSERT_EQ(PopulateMpiBufferReadFromFile(dev_, 0x41, 0x2000, file("v.dat", body).c_str()), 0u);
    const uint8_t *img = GetMpiBufferReadFromFile();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img[0x1E], 1);
    EXPECT_EQ(img[0x1D], 0x0A);
    EXPECT_EQ(img[0x1C], 3);
    EXPECT_EQ(PopulateMpiBufferReadFromFile(dev_, 0x41, 0x2000, file("n.dat", num("Pad", "0-FFh", "0")).c_str()), 35u);
    EXPECT_NE(GetMpiBufferReadFromFile(), nullptr); // the last good image stays
    FreeMpiBufferReadFromFile();
    EXPECT_EQ(GetMpiBufferReadFromFile(), nullptr);
}

TEST_F(MpiFormatTest, WriterLinesAndTemplateErrors)
{
    std::vector<uint8_t> img(MPI_IMAGE_MIN, 0);
    img[0] = 0x02;
    img[1] = 0x01;
    img[4] = 0x05; // bits: 1, 0, 1
    memcpy(&img[5], "ab\x01", 3);
    std::string t = "; header comment\r\n" + num("Sixteen", "0-FFFFh", "0") + num("Zero", "0-FFh", "0") +
                    num("Zero", "0-FFh", "0") + num("Bit", "0-1", "0") + num("Bit", "0-1", "0") +
                    num("Bits", "0-3Fh", "0") + text("Name", 3, "") + text("Blank", 2, "");
    std::string out = dir_ + "/out.dat";
    ASSERT_EQ(mpi_write_file(img.data(), (uint32_t)img.size(), file("t.dat", t).c_str(), out.c_str()), 0u);
    EXPECT_EQ(slurp(out), "; header comment\r\nSixteen [0-FFFFh] = 102\r\nZero [0-FFh] = 0\r\nZero [0-FFh] = 0\r\n"
                          "Bit [0-1] = 1\r\nBit [0-1] = 0\r\nBits [0-3Fh] = 1\r\nName [\"3\"] = \"ab \"\r\n"
                          "Blank [\"2\"] = \"  \"\r\n");
    // A save never writes over a file.
    EXPECT_EQ(mpi_write_file(img.data(), (uint32_t)img.size(), file("t.dat", t).c_str(), out.c_str()), 1u);
    struct Case {
        std::string tmpl;
        uint32_t status;
    };
    const Case cases[] = {
        {num("Equal", "1-1", "0"), 11},
        {num("No value", "0-FFh", ""), 11},
        {text("Long", 33, ""), 11},
        {"Line without any field at all\r\n", 11},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string path = dir_ + "/case" + std::to_string(n++) + ".dat";
        EXPECT_EQ(mpi_write_file(img.data(), (uint32_t)img.size(), file("c.dat", c.tmpl).c_str(), path.c_str()),
                  c.status)
            << c.tmpl;
    }
    // After a failed template the next good one writes.
    EXPECT_EQ(mpi_write_file(img.data(), 2, file("c.dat", num("Sixteen", "0-FFFFh", "0")).c_str(),
                             (dir_ + "/again.dat").c_str()),
              0u);
    EXPECT_EQ(mpi_write_file(img.data(), 1, file("c.dat", num("Sixteen", "0-FFFFh", "0")).c_str(),
                             (dir_ + "/short.dat").c_str()),
              11u);
}

TEST_F(MpiFormatTest, ShippedTemplateSavesAndReadsBack)
{
    std::vector<uint8_t> img = region(dev_, 0x41, 0x10000);
    std::vector<uint8_t> prepared = img;
    ASSERT_EQ(ValidateMpiBufferForSaveToFileOperation(dev_, tmpl("mpicfg1.dat").c_str(), prepared.data(),
                                                      (uint32_t)prepared.size(), 0x41),
              0u);
    EXPECT_EQ(prepared, img); // the adapter's ids and checksums already stood
    std::string out = dir_ + "/saved.dat";
    ASSERT_EQ(mpi_write_file(prepared.data(), (uint32_t)prepared.size(), tmpl("mpicfg1.dat").c_str(), out.c_str()),
              0u);
    std::vector<uint8_t> back(0x10000, 0);
    memcpy(back.data(), img.data(), back.size());
    memset(back.data(), 0, 0x1100);
    ASSERT_EQ(updateMpiBuffer(dev_, out.c_str(), back.data(), (uint32_t)back.size(), 0x41), 0u);
    EXPECT_EQ(back, img);
}

TEST(MpiTokens, GetDataLenWalksATemplateStream)
{
    std::string t = "; comment\r\n" + num("Flag", "0-1", "1") + num("Word", "0-FFFFh", "12") + num("Bad", "0-FF", "0") +
                    num("After", "0-FFh", "1");
    FILE *f = fmemopen(&t[0], t.size(), "r");
    ASSERT_NE(f, nullptr);
    uint32_t bytes = 0, bits = 0;
    char *line = GetDataLen(f, &bytes, &bits);
    ASSERT_NE(line, nullptr); // the line the sizing refused
    EXPECT_NE(strstr(line, "Bad"), nullptr);
    EXPECT_EQ(bytes, 0u); // the refused range still sets its sizes
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(GetDataLen(f, &bytes, &bits), nullptr); // end of the stream
    EXPECT_EQ(bytes, 1u);
    fclose(f);
    std::string bad = num("No value", "0-FFh", "");
    f = fmemopen(&bad[0], bad.size(), "r");
    ASSERT_NE(f, nullptr);
    mpi_clear_flags();
    EXPECT_EQ(GetDataLen(f, &bytes, &bits), nullptr); // closes the stream
    EXPECT_TRUE(mpi_template_error());
}
