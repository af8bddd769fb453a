// BIOS images: checksum, common-image model block patching and the check
// that an image fits an adapter, and the save of a buffer to a new file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "conffiles/conffiles.h"
#include "core/core.h"
#include "flashimage/bootcode.h"
#include "rom_builder.h"

namespace {

std::string text_at(const Bytes &b, size_t at, size_t n) { return std::string((const char *)&b[at], n); }

// The image length comes from the block count in its header, 0x80 blocks of 512 bytes here. The
// checksum byte is the last one, and the byte before it takes no part in the sum.
TEST(BiosImage, ChecksumLeavesOutTheLastTwoBytes)
{
    RomLayout s = bios(0x5800);
    s.blocks = 0x80; // 64 KiB
    Bytes b = rom_image(s);
    ASSERT_EQ(0x10000u, b.size());
    b[0xFFFE] = 0x5A; // byte L - 2 is not summed
    EXPECT_EQ(1u, ComputeChecksum(1, b.data(), 0, (uint32_t)b.size()));
    uint8_t sum = 0;
    for (uint32_t i = 0; i < 0xFFFE; i++)
        sum = (uint8_t)(sum + b[i]);
    // The stored byte brings the sum to zero modulo 256; a sum of 0x30 would give 0xD0.
    EXPECT_EQ((uint8_t)(0u - sum), b[0xFFFF]);
    EXPECT_EQ(1u, ComputeChecksum(0, b.data(), 0, (uint32_t)b.size()));
    b[0xFFFE] = 0x00;
    EXPECT_EQ(1u, ComputeChecksum(0, b.data(), 0, (uint32_t)b.size()));
    b[100] ^= 1;
    EXPECT_EQ(0u, ComputeChecksum(0, b.data(), 0, (uint32_t)b.size()));
}

TEST(BiosImage, ChecksumOfAnImageLongerThanItsBufferIsRefusedUntouched)
{
    RomLayout s = bios(0x5800);
    // Four blocks mean 2048 bytes while the buffer has 1024, so the checksum byte would lie
    // outside it.
    s.blocks = 4;
    s.bytes = 1024;
    Bytes b = rom_image(s);
    Bytes before = b;
    EXPECT_EQ(0u, ComputeChecksum(1, b.data(), 0, (uint32_t)b.size()));
    EXPECT_EQ(before, b);
    EXPECT_EQ(0u, ComputeChecksum(1, b.data(), 1000, (uint32_t)b.size())); // header past the end
    s.blocks = 0;
    Bytes empty = rom_image(s);
    EXPECT_EQ(0u, ComputeChecksum(1, empty.data(), 0, (uint32_t)empty.size()));
}

TEST(BiosImage, UpdateImageWritesTheModelBlock)
{
    Bytes b = rom_image(bios(0x5800));
    // Set to a non-zero value so that the terminator checked below has to be written by the call.
    b[86] = 0x77;
    ASSERT_EQ(0u, UpdateImage(0x1111, 0xABCD, b.data(), "ZT0802-EXACTLY-17", "KZP5800", 0, (uint32_t)b.size()));
    EXPECT_EQ("ZT0802-EXACTLY-17 ", text_at(b, 68, 18));
    EXPECT_EQ(0, b[86]);
    EXPECT_EQ("5800", text_at(b, 9, 4));
    EXPECT_EQ(0x20, b[20]); // the 8G chip code of the catalogue
    EXPECT_EQ(0xABCD, get16(&b[32]));
    EXPECT_EQ(0x5800, get16(&b[42]));

    // A second patch over the first: the name is cut to 17 characters and a space fills the
    // eighteenth place, which keeps the terminator at byte 86.
    ASSERT_EQ(0u, UpdateImage(0, 1, b.data(), "A-MODEL-NAME-LONGER-THAN-SEVENTEEN", "KZP7010", 0,
                              (uint32_t)b.size()));
    EXPECT_EQ("A-MODEL-NAME-LONG ", text_at(b, 68, 18));
    EXPECT_EQ(0, b[86]);
}

// Code 9 does not mean an untouched buffer. The name and the chip digits are written all the same,
// while the chip code at byte 20 and the device id at byte 42 keep their old values.
TEST(BiosImage, UnknownHardwareTypeWritesNameAndChipOnly)
{
    Bytes b = rom_image(bios(0x5800));
    b[20] = 0x99;
    put16(&b[42], 0x4242);
    EXPECT_EQ(9u, UpdateImage(0, 0x1234, b.data(), "Model", "KZP9999", 0, (uint32_t)b.size()));
    EXPECT_EQ("Model ", text_at(b, 68, 6));
    EXPECT_EQ("9999", text_at(b, 9, 4));
    EXPECT_EQ(0x99, b[20]);
    EXPECT_EQ(0x4242, get16(&b[42]));
    EXPECT_EQ(9u, UpdateiSCSIImage(0, 0x1234, b.data(), "Model", "KZP5800", 0, (uint32_t)b.size()));

    // The model block ends at byte 86, so 80 bytes cannot hold it; the call refuses with nothing
    // written.
    Bytes small(80, 0);
    EXPECT_EQ(23u, UpdateImage(0, 0, small.data(), "M", "KZP5800", 0, (uint32_t)small.size()));
    EXPECT_EQ(Bytes(80, 0), small);
}

TEST(BiosImage, StandardImageMatchesByChipNumberWhateverItsChecksum)
{
    Bytes b = rom_image(bios(0x5800, true, false));
    memcpy(&b[9], "5800", 4);
    // Spoils the checksum byte. A standard image is matched by its four digits alone, so the
    // longer name 5800s passes while 580 does not.
    b[511] ^= 0xFF;
    EXPECT_EQ(0u, Validate(b.data(), "5800", 0, (uint32_t)b.size()));
    EXPECT_EQ(0u, Validate(b.data(), "5800s", 0, (uint32_t)b.size()));
    EXPECT_EQ(10u, Validate(b.data(), "5801", 0, (uint32_t)b.size()));
    EXPECT_EQ(10u, Validate(b.data(), "580", 0, (uint32_t)b.size()));
}

// A common image patched for one chip validates for it and for no chip of
// another family.
TEST(BiosImage, PatchedCommonImageValidatesForItsChipOnly)
{
    Bytes b = rom_image(bios(0x5800));
    ASSERT_EQ(0u, UpdateImage(0, 0xF5C1, b.data(), "ZT0802", "KZP5800", 0, (uint32_t)b.size()));
    // Patching changes bytes that are summed, so the checksum is renewed after it and not before.
    ASSERT_EQ(1u, ComputeChecksum(1, b.data(), 0, (uint32_t)b.size()));
    EXPECT_EQ(0u, Validate(b.data(), "5800", 0, (uint32_t)b.size()));
    EXPECT_EQ(0u, Validate(b.data(), "5801", 0, (uint32_t)b.size())); // same family
    for (const char *other : {"5402", "7010", "7080", "6C10", "5100", "9999"})
        EXPECT_EQ(10u, Validate(b.data(), other, 0, (uint32_t)b.size())) << other;
    // Byte 200 lies outside the model block, so the chip still matches and the result is the
    // checksum's own code, 12, instead of 10.
    b[200] ^= 1;
    EXPECT_EQ(12u, Validate(b.data(), "5800", 0, (uint32_t)b.size()));
}

TEST(BiosImage, EveryChipOfTheTablesTakesItsOwnPatchedImage)
{
    for (const auto &row : zastrel::kBootChips) {
        bool fc = (row.uses & zastrel::kBootFcBios) != 0, iscsi = (row.uses & zastrel::kBootIscsiBios) != 0;
        if (!fc && !iscsi)
            continue;
        char hw[16], chip[8];
        snprintf(hw, sizeof(hw), "KZP%04X", row.id);
        snprintf(chip, sizeof(chip), "%04X", row.id);
        Bytes b = rom_image(bios(row.id));
        // A chip with both uses goes through UpdateImage; the iSCSI updater serves the rows that
        // have no FC use.
        uint32_t rc = fc ? UpdateImage(0, 1, b.data(), "M", hw, 0, 512) : UpdateiSCSIImage(0, 1, b.data(), "M", hw, 0, 512);
        ASSERT_EQ(0u, rc) << hw;
        ASSERT_EQ(1u, ComputeChecksum(1, b.data(), 0, 512));
        EXPECT_EQ(0u, Validate(b.data(), chip, 0, 512)) << chip;
        EXPECT_EQ(row.bios_code, b[20]);
    }
}

// Acceptance is one-way: 5101 takes an image patched for 5100, but 5100 refuses one patched for
// 5101.
TEST(BiosImage, OldestChipsAcceptOnlyTheirListedCodes)
{
    Bytes b = rom_image(bios(0x5101));
    ASSERT_EQ(0u, UpdateImage(0, 1, b.data(), "M", "KZP5100", 0, 512));
    ComputeChecksum(1, b.data(), 0, 512);
    EXPECT_EQ(0u, Validate(b.data(), "5100", 0, 512));
    EXPECT_EQ(0u, Validate(b.data(), "5101", 0, 512)); // takes the first 1G code as well
    ASSERT_EQ(0u, UpdateImage(0, 1, b.data(), "M", "KZP5101", 0, 512));
    ComputeChecksum(1, b.data(), 0, 512);
    EXPECT_EQ(10u, Validate(b.data(), "5100", 0, 512));
}

TEST(BiosImage, IsBiosImageNeedsTheFullFileSize)
{
    RomLayout s = bios(0x5800);
    s.blocks = 0x80;
    Bytes b = rom_image(s);
    // Pads the 64 KiB image with 0xFF to 128 KiB. The same data offered as 0x10000 bytes is
    // refused, though the image itself would fit.
    b.resize(0x20000, 0xFF);
    ComputeChecksum(1, b.data(), 0, (uint32_t)b.size());
    EXPECT_EQ(1u, isBIOSImage(b.data(), 0x20000, 0));
    EXPECT_EQ(0u, isBIOSImage(b.data(), 0x10000, 0));
    EXPECT_EQ(0u, isBIOSImage(nullptr, 0x20000, 0));
    // The size is the last argument here and the second in isBIOSImage; both neighbours are
    // integers, so a swap would compile.
    EXPECT_EQ(1u, isCommonBIOSImage(b.data(), 0, 0x20000));
    EXPECT_EQ(0u, isCommonBIOSImage(b.data(), 0, 60));
}

class SaveBuffer : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name into the template, so it must be a writable array.
        char tmpl[] = "/tmp/fi-save-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir_ = tmpl;
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string dir_;
};

TEST_F(SaveBuffer, WritesANewFileAndNeverOverwrites)
{
    const uint8_t data[] = {1, 2, 3, 4, 5};
    std::string path = dir_ + "/rom.bin";
    ASSERT_EQ(0u, SaveBufferToFile(data, sizeof(data), path.c_str()));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(5, st.st_size);
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // The shorter save must fail and leave the size at 5, which shows that the old file was not
    // truncated either.
    EXPECT_EQ(1u, SaveBufferToFile(data, 2, path.c_str()));
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(5, st.st_size);

    // The link points to a file that does not exist. Following it would create the target, so the
    // save must refuse the link itself.
    ASSERT_EQ(0, symlink((dir_ + "/target").c_str(), (dir_ + "/link").c_str()));
    EXPECT_EQ(1u, SaveBufferToFile(data, 5, (dir_ + "/link").c_str()));
    EXPECT_NE(0, access((dir_ + "/target").c_str(), F_OK));
    EXPECT_EQ(1u, SaveBufferToFile(data, 5, (dir_ + "/a\nb").c_str()));
    // A name as the user typed it: against the working directory, with
    // "." and ".." as the shell takes them; still never over a file.
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // The working directory belongs to the whole process. The two results are kept in variables
    // and checked after the way back, so a failed save check does not leave later tests in the
    // temporary directory.
    ASSERT_EQ(0, chdir(dir_.c_str()));
    ASSERT_EQ(0, mkdir("sub", 0700));
    uint32_t over = SaveBufferToFile(data, 5, "rom.bin");
    uint32_t typed = SaveBufferToFile(data, 5, "./sub/../x.bin");
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_EQ(1u, over);
    EXPECT_EQ(0u, typed);
    EXPECT_EQ(0, access((dir_ + "/x.bin").c_str(), F_OK));
    EXPECT_EQ(1u, SaveBufferToFile(data, 5, (dir_ + "/missing/x.bin").c_str()));
}

} // namespace

namespace {

TEST(RightTrim, LastCharactersInANewText)
{
    struct Case {
        const char *text;
        uint32_t count;
        const char *want;
    } cases[] = {{"abcdef", 2, "ef"}, {"abcdef", 10, "abcdef"}, {"abcdef", 0, ""}, {"KZP5800", 4, "5800"}};
    for (const Case &c : cases) {
        char *t = RightTrim(c.text, c.count);
        ASSERT_NE(nullptr, t) << c.text;
        EXPECT_STREQ(c.want, t);
        CoreFree(t);
    }
    // Empty text gives a null pointer, unlike a count of 0 on real text, which gives an empty
    // string that must be freed.
    EXPECT_EQ(nullptr, RightTrim("", 3));
    EXPECT_EQ(nullptr, RightTrim(nullptr, 3));
}

} // namespace
