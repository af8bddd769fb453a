// Firmware image checks: the two-segment checksum, the identification
// text, the converged-engine image and version, the multi-boot block.
#include <gtest/gtest.h>

#include "flashimage/bootcode.h"
#include "flashimage/flashimage.h"
#include "flashupdate/flashupdate.h"
#include "rom_builder.h"

namespace {

uint32_t checksum(const Bytes &b)
{
    Exact e(b);
    return computeFirmwareChecksum(e.data.get(), e.size);
}

TEST(FirmwareImage, ChecksumTable)
{
    Bytes good = risc_firmware(16, 20);
    EXPECT_EQ(28u, checksum(good));

    Bytes seg2 = good;
    seg2[4 * 30 + 3] ^= 1; // segment 2 sums to 1
    EXPECT_EQ(25u, checksum(seg2));
    Bytes seg1 = good;
    seg1[4 * 5] ^= 0x10;
    EXPECT_EQ(25u, checksum(seg1));

    Bytes zero(64, 0); // word 3 is 0
    EXPECT_EQ(25u, checksum(zero));

    Bytes sixteen(16, 0);
    put_be32(&sixteen[12], 10);
    EXPECT_EQ(29u, checksum(sixteen));

    Bytes second_zero = good;
    put_be32(&second_zero[4 * 19], 0);
    EXPECT_EQ(25u, checksum(second_zero));

    Bytes short_two = good;
    short_two.resize(good.size() - 4); // segment 2 runs past the image
    EXPECT_EQ(29u, checksum(short_two));
}

TEST(FirmwareImage, LengthsNearTheWordLimitDoNotWrap)
{
    for (uint32_t words : {0xFFFFFFFFu, 0xFFFFFFFDu, 0x40000000u, 0x3FFFFFFFu}) {
        Bytes b = risc_firmware(16, 20);
        put_be32(&b[12], words);
        EXPECT_EQ(29u, checksum(b)) << std::hex << words;
        Bytes c = risc_firmware(16, 20);
        put_be32(&c[4 * 19], words);
        EXPECT_EQ(29u, checksum(c)) << std::hex << words;
    }
    for (uint32_t size : {0u, 4u, 12u, 15u})
        EXPECT_EQ(29u, checksum(Bytes(size, 0))) << size;
    EXPECT_EQ(29u, computeFirmwareChecksum(nullptr, 64));
}

TEST(FirmwareImage, IdentificationText)
{
    Bytes b(64, 0);
    memcpy(&b[10], "KZP15xx?Firmware", 16);
    EXPECT_EQ(28u, isCorrectFirmwareImage(b.data(), "KZP1534", (uint32_t)b.size()));
    memcpy(&b[10], "KZP14xx?Firmware", 16);
    EXPECT_EQ(27u, isCorrectFirmwareImage(b.data(), "KZP1534", (uint32_t)b.size()));
    Bytes end(32, 0);
    memcpy(&end[16], "KZP15xx Firmware", 16); // ends at the last byte
    EXPECT_EQ(28u, isCorrectFirmwareImage(end.data(), "KZP1534", 32));
    EXPECT_EQ(27u, isCorrectFirmwareImage(end.data(), "KZP1534", 31));
    EXPECT_EQ(27u, isCorrectFirmwareImage(end.data(), "KZP1", 32));
    EXPECT_EQ(27u, isCorrectFirmwareImage(end.data(), "KZP1534", 0));
}

TEST(FirmwareImage, ValidateFirmwareForListedChipsInMode1)
{
    Bytes b = risc_firmware(16, 20, "KZP54xx-Firmware");
    uint32_t n = (uint32_t)b.size();
    EXPECT_EQ(28u, validateFirmware(b.data(), "KZP5402", n, 1));
    EXPECT_EQ(28u, validateFirmware(b.data(), "kzp5442", n, 1)); // case is ignored
    EXPECT_EQ(27u, validateFirmware(b.data(), "KZP5402", n, 0));
    EXPECT_EQ(27u, validateFirmware(b.data(), "KZP5412", n, 1)); // not a listed type
    EXPECT_EQ(27u, validateFirmware(b.data(), "KZP5800", n, 1)); // listed, text of another family
    Bytes bad = b;
    bad[4 * 25] ^= 1;
    EXPECT_EQ(25u, validateFirmware(bad.data(), "KZP5462", n, 1));
}

Bytes corvo_image(int firmware_at, uint32_t size = 256)
{
    Bytes b(size, 0);
    b[8] = 0x05;
    b[9] = 0x01;
    b[10] = 0x04;
    memcpy(&b[82], "Corvo", 5);
    if (firmware_at >= 0)
        memcpy(&b[firmware_at], "Firmware", 8);
    return b;
}

TEST(CorvoImage, RecognisedByItsTexts)
{
    struct Case {
        int at;
        uint32_t size;
        uint32_t result;
    } cases[] = {{0, 256, 27}, {1, 256, 0}, {128, 256, 0}, {129, 256, 27}, {-1, 256, 27}, {1, 86, 27}};
    for (const Case &c : cases) {
        Exact e(corvo_image(c.at, c.size < 137 ? 137 : c.size));
        EXPECT_EQ(c.result, isCorvoFirmwareImage(e.data.get(), nullptr, c.size)) << c.at << " " << c.size;
    }
    Exact tight(corvo_image(90, 98));
    EXPECT_EQ(0u, isCorvoFirmwareImage(tight.data.get(), nullptr, 98));
    EXPECT_EQ(27u, isCorvoFirmwareImage(tight.data.get(), nullptr, 97));

    Bytes b = corvo_image(1);
    char hw[16];
    snprintf(hw, sizeof(hw), "KZP%04X", zastrel::kCorvoEngineChip);
    EXPECT_EQ(0u, validateCorvoFirmware(b.data(), hw, 256, 1));
    EXPECT_EQ(27u, validateCorvoFirmware(b.data(), hw, 256, 0));
    EXPECT_EQ(27u, validateCorvoFirmware(b.data(), "KZP5800", 256, 1));
}

TEST(CorvoImage, VersionText)
{
    Bytes b = corvo_image(20);
    char text[9] = "xxxxxxx";
    EXPECT_EQ(0u, GetCorvoFirmwareVersionFromImage(b.data(), (uint32_t)b.size(), text));
    EXPECT_STREQ("4.1.5", text);
    b[8] = b[9] = b[10] = 0xFF;
    EXPECT_EQ(0u, GetCorvoFirmwareVersionFromImage(b.data(), (uint32_t)b.size(), text));
    EXPECT_STREQ("ff.ff.ff", text);
    EXPECT_NE(0u, GetCorvoFirmwareVersionFromImage(b.data(), 10, text));
    EXPECT_STREQ("", text);
}

TEST(MultiBootImage, VersionBlock)
{
    uint8_t block[FU_MBI_BLOCK_SIZE] = {'Z', 'M', 'B', 'V', 3, 10, 2};
    CnaImageVersions v;
    memset(&v, 0xEE, sizeof(v));
    EXPECT_EQ(1u, isCorrectFirmwareMBImage(block, sizeof(block)));
    EXPECT_EQ(0u, getMBImageVersionInFirmware(block, &v));
    EXPECT_EQ(3, v.ExistingMbi[0]);
    EXPECT_EQ(10, v.ExistingMbi[1]);
    EXPECT_EQ(2, v.ExistingMbi[2]);
    block[0] = 'X';
    EXPECT_EQ(0u, isCorrectFirmwareMBImage(block, sizeof(block)));
    EXPECT_EQ(0u, getMBImageVersionInFirmware(block, &v));
    EXPECT_EQ(0, v.ExistingMbi[0] | v.ExistingMbi[1] | v.ExistingMbi[2]);
    EXPECT_EQ(27u, isCorrectFirmwareMBImage(nullptr, 0));
}

} // namespace
