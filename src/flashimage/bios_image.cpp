// x86 BIOS images of a boot-code file: the image checksum, the model block
// of a common image and its patching for one adapter (Fibre Channel and
// iSCSI forms), the check that an image fits an adapter, and the save of
// a buffer to a new file.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "fi_log.h"
#include "../conffiles/conffiles.h"
#include "../core/core.h"
#include "../core/reqfile.h"
#include "bootcode.h"
#include "bytes.h"

namespace {

const uint32_t kChipNumber = 9;
const uint32_t kChipCode = 20;
const uint32_t kSubVendor = 32;
const uint32_t kDeviceId = 42;
const uint32_t kModelTag = 64;
const uint32_t kModelName = 68;
const uint32_t kModelBlockEnd = 87;
const size_t kModelMax = 17;

bool code_in(const zastrel::BiosCompatRow &row, uint8_t code)
{
    for (const auto &r : row.ranges)
        if (code >= r[0] && code <= r[1])
            return true;
    return false;
}

// The utility's copy knows no row of the newest generations (their keys
// begin with 7 and name no 16G chip).
bool newest_row(const zastrel::BiosCompatRow &row)
{
    return row.key[0] == '7' && strcmp(row.key, "701") != 0 && strcmp(row.key, "781") != 0;
}

const zastrel::BiosCompatRow *compat_row(const char *chip)
{
    for (const auto &row : zastrel::kBiosCompat) {
        if (fi_for_utility() && newest_row(row))
            continue;
        bool match = row.whole ? strcmp(chip, row.key) == 0 : strstr(chip, row.key) != nullptr;
        if (match)
            return &row;
    }
    return nullptr;
}

uint32_t update_image(const char *fn, uint8_t use, uint16_t ssvid, uint8_t *buffer, const char *model,
                      const char *hwtype, uint32_t offset, uint32_t size)
{
    if (buffer == nullptr || !fi_fits(size, offset, kModelBlockEnd))
        return FI_BAD_HEADER;
    uint8_t *image = buffer + offset;
    memset(image + kModelName, 0, kModelBlockEnd - kModelName);
    size_t n = model != nullptr ? strnlen(model, kModelMax) : 0;
    if (n != 0)
        memcpy(image + kModelName, model, n);
    if (fi_for_utility()) {
        // Four blanks and a zero byte, stopped at the model block's end.
        static const char tail[5] = {' ', ' ', ' ', ' ', '\0'};
        for (size_t i = 0; i < sizeof(tail) && kModelName + n + i < kModelBlockEnd; i++)
            image[kModelName + n + i] = (uint8_t)tail[i];
        if (use == zastrel::kBootFcBios)
            fi_log(CORE_MSG_DEBUG, "%s: HBA Model is \"%.*s\"", fn, (int)n, n != 0 ? model : "");
    } else {
        image[kModelName + n] = ' ';
    }
    std::string chip = fi_chip_of(hwtype);
    memcpy(image + kChipNumber, chip.data(), chip.size() < 4 ? chip.size() : 4);
    const zastrel::BootChipRow *row = fi_boot_chip(hwtype, use);
    if (row == nullptr) {
        fi_log(CORE_MSG_ERROR, "%s: Unknown hardware type (%s)!", fn, hwtype != nullptr ? hwtype : "");
        return FI_UNKNOWN_HBA;
    }
    image[kChipCode] = row->bios_code;
    fi_put_le16(image + kSubVendor, ssvid);
    fi_put_le16(image + kDeviceId, row->id);
    return 0;
}

} // namespace

bool fi_newest_generation(uint16_t id)
{
    static const uint16_t newest[] = {ZDEV_32G_B1,  ZDEV_32G_B1X, ZDEV_32G_B2,  ZDEV_32G_B2X, ZDEV_32G_F1,
                                      ZDEV_32G_F1X, ZDEV_32G_F1Y, ZDEV_32G_F1Z, ZDEV_32G_F2,  ZDEV_32G_F2X,
                                      ZDEV_64G_T1,  ZDEV_64G_T1A, ZDEV_64G_T1B, ZDEV_64G_T1C, ZDEV_64G_T2,
                                      ZDEV_64G_T2A, ZDEV_64G_T2B, ZDEV_64G_T2C, ZDEV_64G_T3,  ZDEV_64G_T3X,
                                      ZDEV_64G_SINGLE};
    for (uint16_t n : newest)
        if (n == id)
            return true;
    return false;
}

const zastrel::BootChipRow *fi_boot_chip(const char *hwtype, uint8_t use)
{
    if (hwtype == nullptr)
        return nullptr;
    for (const auto &row : zastrel::kBootChips) {
        if ((row.uses & use) == 0 || (fi_for_utility() && fi_newest_generation(row.id)))
            continue;
        char text[16];
        fi_hardware_type(row.id, text, sizeof(text));
        if (row.suffix != 0) {
            size_t n = strlen(text);
            text[n] = row.suffix;
            text[n + 1] = '\0';
        }
        if (strcmp(text, hwtype) == 0)
            return &row;
    }
    return nullptr;
}

std::string fi_chip_of(const char *hwtype)
{
    if (hwtype == nullptr)
        return std::string();
    if (strstr(hwtype, "KZP") == nullptr)
        return hwtype;
    size_t len = strlen(hwtype);
    char *digits = RightTrim(hwtype, (uint32_t)(len - 3));
    std::string out = digits != nullptr ? digits : "";
    if (digits != nullptr)
        CoreFree(digits);
    return out;
}

ZC_EXPORT uint32_t ComputeChecksum(uint32_t update, uint8_t *buffer, uint32_t offset, uint32_t size)
{
    if (buffer == nullptr || !fi_fits(size, offset, 3))
        return 0;
    uint32_t length = (uint32_t)buffer[offset + 2] * 512u;
    if (length == 0 || !fi_fits(size, offset, length))
        return 0;
    const uint8_t *image = buffer + offset;
    uint8_t sum = 0;
    for (uint32_t i = 0; i + 2 < length; i++)
        sum = (uint8_t)(sum + image[i]);
    uint8_t value = (uint8_t)(0u - sum);
    if (update != 0)
        buffer[offset + length - 1] = value;
    return buffer[offset + length - 1] == value ? 1 : 0;
}

ZC_EXPORT uint32_t isCommonBIOSImage(const uint8_t *buffer, uint32_t offset, uint32_t size)
{
    if (buffer == nullptr || !fi_fits(size, offset, kModelTag + 4))
        return 0;
    return CompareSignature(buffer + offset + kModelTag, "MODL");
}

ZC_EXPORT uint32_t UpdateImage(uint16_t, uint16_t ssvid, uint8_t *buffer, const char *model, const char *hwtype,
                               uint32_t offset, uint32_t size)
{
    return update_image("UpdateImage", zastrel::kBootFcBios, ssvid, buffer, model, hwtype, offset, size);
}

ZC_EXPORT uint32_t UpdateiSCSIImage(uint16_t, uint16_t ssvid, uint8_t *buffer, const char *model,
                                    const char *hwtype, uint32_t offset, uint32_t size)
{
    return update_image("UpdateiSCSIImage", zastrel::kBootIscsiBios, ssvid, buffer, model, hwtype, offset, size);
}

ZC_EXPORT uint32_t Validate(uint8_t *buffer, const char *chip, uint32_t offset, uint32_t size)
{
    if (buffer == nullptr || chip == nullptr || !fi_fits(size, offset, kChipNumber + 4))
        return FI_NOT_FOR_ADAPTER;
    const uint8_t *image = buffer + offset;
    if (isCommonBIOSImage(buffer, offset, size) == 0) {
        fi_log(CORE_MSG_DEBUG, "Validate: Standard BIOS file detected.");
        if (strnlen(chip, 4) < 4)
            return FI_NOT_FOR_ADAPTER;
        return memcmp(image + kChipNumber, chip, 4) == 0 ? 0 : FI_NOT_FOR_ADAPTER;
    }
    if (fi_for_utility())
        fi_log(CORE_MSG_DEBUG, "Validate: Common BIOS file detected (hw=%s hba_code=%X", chip, image[kChipCode]);
    const zastrel::BiosCompatRow *row = compat_row(chip);
    if (row == nullptr)
        return FI_NOT_FOR_ADAPTER;
    bool listed = code_in(*row, image[kChipCode]);
    if (row->accept_only ? !listed : listed)
        return FI_NOT_FOR_ADAPTER;
    return ComputeChecksum(0, buffer, offset, size) != 0 ? 0 : FI_BAD_CHECKSUM;
}

ZC_EXPORT uint32_t isBIOSImage(uint8_t *buffer, uint32_t file_size, uint32_t offset)
{
    if (buffer == nullptr)
        return 0;
    return ComputeChecksum(0, buffer, offset, file_size) != 0 && file_size == 0x20000u ? 1 : 0;
}

// The file is made new: an existing file or link is never written over.
ZC_EXPORT uint32_t SaveBufferToFile(const uint8_t *buffer, uint32_t length, const char *path)
{
    if (buffer == nullptr && length != 0)
        return 1;
    int fd = core_create_request_file(path);
    if (fd < 0)
        return 1;
    bool ok = core_write_all(fd, buffer, length);
    if (close(fd) != 0)
        ok = false;
    if (!ok) {
        unlink(path);
        return 1;
    }
    return 0;
}
