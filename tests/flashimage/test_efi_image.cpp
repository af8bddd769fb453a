// EFI and FCode images: the common-image lists, the device-id checks of
// both FCode forms and the patches.
#include <gtest/gtest.h>

#include "flashimage/bootcode.h"
#include "rom_builder.h"

namespace {

uint32_t efi_check(const char *chip, uint16_t image_id)
{
    Bytes b = rom_image(of_type(3, image_id));
    return ValidateEFI(b.data(), chip, 0, (uint32_t)b.size());
}

uint32_t fcode_check(const char *chip, uint16_t image_id)
{
    Bytes b = rom_image(of_type(1, image_id));
    return validateFCode(b.data(), chip, 0, 0, (uint32_t)b.size());
}

TEST(EfiImage, DeviceIdCheck)
{
    struct Case {
        const char *chip;
        uint16_t image;
        uint32_t result;
    } cases[] = {
        {"1434", 0x1634, 11}, {"1434", 0x1434, 0}, {"1434", 0x1534, 0}, // high byte ending in 5 fits all
        {"5800", 0x5801, 0},  {"5800", 0x7010, 11}, {"6C10", 0x6C10, 0}, // letter digits, either case
        {"6C10", 0x6410, 11}, {"7A00", 0x7a00, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, efi_check(c.chip, c.image)) << c.chip << " " << std::hex << c.image;

    RomLayout no_rom = of_type(3, 0x5800);
    no_rom.rom_signature = false;
    Bytes b = rom_image(no_rom);
    EXPECT_EQ(23u, ValidateEFI(b.data(), "5800", 0, (uint32_t)b.size()));
    Bytes ok = rom_image(of_type(3, 0x5800));
    EXPECT_EQ(23u, ValidateEFI(ok.data(), "5800", 0, 0x40)); // structure past the buffer
    EXPECT_EQ(23u, ValidateEFI(ok.data(), "5800", 511, (uint32_t)ok.size()));
}

TEST(EfiImage, CommonListsTakeListedChipsOnly)
{
    EXPECT_EQ(1u, isCommonEFIImage(nullptr, "5800"));
    EXPECT_EQ(1u, isCommonEFIImage(nullptr, "6C10"));
    EXPECT_EQ(0u, isCommonEFIImage(nullptr, "5100"));
    EXPECT_EQ(0u, isCommonEFIImage(nullptr, "58"));
    EXPECT_EQ(1u, isCommonFCodeImage(nullptr, "5200"));
    EXPECT_EQ(1u, isCommonFCodeImage(nullptr, "7080"));
    EXPECT_EQ(0u, isCommonFCodeImage(nullptr, "6500"));
}

TEST(EfiImage, UpdateSetsTheDeviceIdOrRefusesAnUnknownType)
{
    Bytes b = rom_image(of_type(3, 0x1111));
    ASSERT_EQ(0u, UpdateImageEFI(1, 2, b.data(), "KZP6C10", 0, (uint32_t)b.size()));
    EXPECT_EQ(0x6C10, pcir_device(b, 0));
    Bytes before = b;
    EXPECT_EQ(9u, UpdateImageEFI(1, 2, b.data(), "KZP6c10", 0, (uint32_t)b.size())); // exact text
    EXPECT_EQ(9u, UpdateImageEFI(1, 2, b.data(), "KZP5100", 0, (uint32_t)b.size()));
    EXPECT_EQ(before, b);
    EXPECT_EQ(23u, UpdateImageEFI(1, 2, b.data(), "KZP5800", 0, 0x50));
    EXPECT_EQ(before, b);
}

TEST(FcodeImage, SbusForm)
{
    struct Case {
        const char *chip;
        char c0, c1;
        uint8_t first;
        uint32_t result;
    } cases[] = {
        {"5201", '5', '2', 0xF1, 0},  // the SBUS family: both characters
        {"5201", '6', '2', 0xF1, 11},
        {"5402", 'X', '4', 0xF1, 0},  // others: the second only
        {"5402", '5', '8', 0xF1, 11},
        {"5201", '5', '2', 0xF0, 23},
    };
    for (const Case &c : cases) {
        Bytes b = sbus_fcode(c.c0, c.c1, c.first);
        EXPECT_EQ(c.result, validateFCode(b.data(), c.chip, 1, 0, (uint32_t)b.size())) << c.chip << c.c0 << c.c1;
    }
    Bytes b = sbus_fcode('5', '2');
    EXPECT_EQ(23u, validateFCode(b.data(), "5201", 1, 0, 0x18039));
}

TEST(FcodeImage, PciForm)
{
    struct Case {
        const char *chip;
        uint16_t image;
        uint32_t result;
    } cases[] = {
        {"5402", 0x5402, 0},  {"5402", 0x5452, 0},  {"5402", 0x5800, 11}, // second digit
        {"5100", 0x5100, 0},  {"5100", 0x5101, 11},                       // oldest family: all four
        {"5200", 0x5200, 0},  {"5200", 0x5210, 11}, {"5210", 0x5220, 0},  // two listed chips of the next
        {"7010", 0x7810, 0},  {"7010", 0x7910, 11}, {"7010s", 0x7810, 0}, // alternate, else second digit
        {"5200s", 0x5210, 11},                                             // chip number's first four
        {"6410", 0x6C10, 0},  {"6C10", 0x6c10, 0},  {"6C10", 0x6510, 11}, // letter digits
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, fcode_check(c.chip, c.image)) << c.chip << " " << std::hex << c.image;
    Bytes b = rom_image(of_type(1, 0x5800));
    b[1] = 0;
    EXPECT_EQ(23u, validateFCode(b.data(), "5800", 0, 0, (uint32_t)b.size()));
}

TEST(FcodeImage, UpdateKeepsTheSiblingIdOfTheMarkedChips)
{
    Bytes b = rom_image(of_type(1, 0x7810));
    EXPECT_EQ(0u, updateImageFCode(0, 0, b.data(), "KZP7010", 0, (uint32_t)b.size()));
    EXPECT_EQ(0x7810, pcir_device(b, 0));
    Bytes c = rom_image(of_type(1, 0x7220));
    EXPECT_EQ(0u, updateImageFCode(0, 0, c.data(), "KZP7020", 0, (uint32_t)c.size()));
    EXPECT_EQ(0x7020, pcir_device(c, 0));
    Bytes d = rom_image(of_type(1, 0x1234));
    EXPECT_EQ(0u, updateImageFCode(0, 0, d.data(), "KZP7010", 0, (uint32_t)d.size()));
    EXPECT_EQ(0x7010, pcir_device(d, 0));
    EXPECT_EQ(9u, updateImageFCode(0, 0, d.data(), "KZP5100", 0, (uint32_t)d.size()));
    EXPECT_EQ(0x7010, pcir_device(d, 0));
}

} // namespace
