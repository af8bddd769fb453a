// EFI and FCode images of a boot-code file: whether a common image serves
// the adapter, the device-id checks against the adapter's chip number and
// the patch that gives an image the adapter's device id. Hexadecimal
// digits are compared without regard to case: the chip number is written
// in upper case, the image's device-id text in lower case.
#include <ctype.h>
#include <string.h>
#include <strings.h>

#include "fi_log.h"
#include "../core/core.h"
#include "bootcode.h"
#include "bytes.h"

namespace {

const uint32_t kSbusChipHigh = 0x18038;
const uint32_t kSbusChipLow = 0x18039;

bool same_digit(char a, char b) { return toupper((unsigned char)a) == toupper((unsigned char)b); }

// The utility's copies take only the list's first nine models.
bool on_list(const char *chip, uint8_t use)
{
    if (chip == nullptr || strnlen(chip, 4) < 4)
        return false;
    unsigned listed = 0;
    for (const auto &row : zastrel::kBootChips) {
        if ((row.uses & use) == 0)
            continue;
        if (fi_for_utility() && ++listed > 9)
            return false;
        char text[8];
        fi_chip_number(row.id, text, sizeof(text));
        if (strncasecmp(text, chip, 4) == 0)
            return true;
    }
    return false;
}

// The image's data structure when the ROM header at offset and the device
// id of its data structure lie inside the buffer, else null.
uint8_t *data_of(const uint8_t *buffer, uint32_t offset, uint32_t size)
{
    if (buffer == nullptr || !fi_fits(size, offset, FI_ROM_HEADER_SIZE))
        return nullptr;
    uint64_t data = (uint64_t)offset + fi_le16(buffer + offset + 24);
    if (!fi_fits(size, data, 8))
        return nullptr;
    return const_cast<uint8_t *>(buffer) + data;
}

bool rom_header_at(const uint8_t *buffer, uint32_t offset, uint32_t size)
{
    return buffer != nullptr && fi_fits(size, offset, 2) && buffer[offset] == 0x55 && buffer[offset + 1] == 0xAA;
}

// D: the device id's high byte, then its low byte, as lower-case hex.
void device_text(const uint8_t *data, char *out)
{
    snprintf(out, 5, "%02x%02x", data[7], data[6]);
}

// D of the image at `offset`; false when its headers are not there.
bool image_device_text(const uint8_t *buffer, uint32_t offset, uint32_t size, char *out)
{
    if (!rom_header_at(buffer, offset, size))
        return false;
    const uint8_t *data = data_of(buffer, offset, size);
    if (data == nullptr)
        return false;
    device_text(data, out);
    return true;
}

const zastrel::FcodeAltRow *alternate_of(const char *chip)
{
    for (const auto &row : zastrel::kFcodeAlternates) {
        char text[8];
        fi_chip_number(row.chip, text, sizeof(text));
        if (strnlen(chip, 4) == 4 && strncasecmp(text, chip, 4) == 0)
            return &row;
    }
    return nullptr;
}

// A missing or unreadable header: the utility's copies answer 7.
uint32_t bad_header() { return fi_for_utility() ? FI_XOVFU_BAD_SIGNATURE : FI_BAD_HEADER; }

uint32_t patch_device_id(uint8_t *buffer, uint16_t id, uint32_t offset, uint32_t size)
{
    uint8_t *data = data_of(buffer, offset, size);
    if (data == nullptr)
        return FI_BAD_HEADER;
    fi_put_le16(data + 6, id);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t isCommonEFIImage(const uint8_t *, const char *chip)
{
    return on_list(chip, zastrel::kBootEfiCommon) ? 1 : 0;
}

ZC_EXPORT uint32_t isCommonFCodeImage(const uint8_t *, const char *chip)
{
    return on_list(chip, zastrel::kBootFcodeCommon) ? 1 : 0;
}

ZC_EXPORT uint32_t ValidateEFI(const uint8_t *buffer, const char *chip, uint32_t offset, uint32_t size)
{
    char d[5];
    if (!image_device_text(buffer, offset, size, d))
        return bad_header();
    if (chip == nullptr || strnlen(chip, 2) < 2)
        return FI_ID_MISMATCH;
    return same_digit(chip[1], d[1]) || d[1] == '5' ? 0 : FI_ID_MISMATCH;
}

ZC_EXPORT uint32_t UpdateImageEFI(uint32_t, uint32_t, uint8_t *buffer, const char *hwtype, uint32_t offset,
                                  uint32_t size)
{
    const zastrel::BootChipRow *row = fi_boot_chip(hwtype, zastrel::kBootEfiPatch);
    if (row == nullptr)
        return FI_UNKNOWN_HBA;
    return patch_device_id(buffer, row->id, offset, size);
}

ZC_EXPORT uint32_t validateFCode(const uint8_t *buffer, const char *chip, uint32_t sbus, uint32_t offset,
                                 uint32_t size)
{
    if (chip == nullptr || strnlen(chip, 4) < 2)
        return FI_ID_MISMATCH;
    if (sbus != 0) {
        if (buffer == nullptr || !fi_fits(size, kSbusChipLow, 1))
            return FI_BAD_HEADER;
        if (!same_digit(chip[1], (char)buffer[kSbusChipLow]))
            return FI_ID_MISMATCH;
        if (strncmp(chip, ZASTREL_FCODE_SBUS_FAMILY, 2) == 0 && !same_digit(chip[0], (char)buffer[kSbusChipHigh]))
            return FI_ID_MISMATCH;
        return buffer[0] == 0xF1 ? 0 : FI_BAD_HEADER;
    }
    char d[5];
    if (!image_device_text(buffer, offset, size, d))
        return bad_header();
    bool exact = strncmp(chip, ZASTREL_FCODE_OLDEST_FAMILY, 2) == 0;
    for (const char *listed : zastrel::kFcodeExactChips)
        exact = exact || strncmp(chip, listed, 4) == 0;
    if (exact)
        return strnlen(chip, 4) == 4 && strncasecmp(chip, d, 4) == 0 ? 0 : FI_ID_MISMATCH;
    // The utility's copy has no alternate table.
    const zastrel::FcodeAltRow *alt = fi_for_utility() ? nullptr : alternate_of(chip);
    if (alt != nullptr) {
        char text[8];
        fi_chip_number(alt->alternate, text, sizeof(text));
        if (strncasecmp(text, d, 4) == 0)
            return 0;
    }
    return same_digit(chip[1], d[1]) ? 0 : FI_ID_MISMATCH;
}

ZC_EXPORT uint32_t updateImageFCode(uint32_t, uint32_t, uint8_t *buffer, const char *hwtype, uint32_t offset,
                                    uint32_t size)
{
    const zastrel::BootChipRow *row = fi_boot_chip(hwtype, zastrel::kBootFcodePatch);
    if (row == nullptr)
        return FI_UNKNOWN_HBA;
    std::string chip = fi_chip_of(hwtype);
    const zastrel::FcodeAltRow *alt = alternate_of(chip.c_str());
    if (alt != nullptr && alt->keep) {
        const uint8_t *data = data_of(buffer, offset, size);
        if (data != nullptr && fi_le16(data + 6) == alt->alternate)
            return 0;
    }
    return patch_device_id(buffer, row->id, offset, size);
}
