// Firmware images offered instead of boot code: the two-segment RISC
// firmware image with its checksums and identification text, and the
// firmware image of the converged FCoE engine with its version.
#include <string.h>
#include <strings.h>

#include "../core/core.h"
#include "bootcode.h"
#include "bytes.h"
#include "../flashupdate/flashupdate.h"
#include "ilt.h"

namespace {

// Sum of count big-endian words from word first on.
uint32_t segment_sum(const uint8_t *image, uint64_t first, uint64_t count)
{
    uint32_t sum = 0;
    for (uint64_t i = 0; i < count; i++)
        sum += fi_be32(image + 4 * (first + i));
    return sum;
}

bool hardware_type_is(const char *hwtype, uint16_t id)
{
    char text[16];
    fi_hardware_type(id, text, sizeof(text));
    return hwtype != nullptr && strcasecmp(hwtype, text) == 0;
}

} // namespace

// Bounds are computed in 64 bits: lengths near 2^32 words cannot wrap.
ZC_EXPORT uint32_t computeFirmwareChecksum(const void *image, uint32_t size)
{
    const uint8_t *fw = static_cast<const uint8_t *>(image);
    if (fw == nullptr || size < 16)
        return FI_FW_SHORT;
    uint64_t first = fi_be32(fw + 12);
    if (!fi_fits(size, 4 * (first + 3), 4))
        return FI_FW_SHORT;
    uint64_t second = fi_be32(fw + 4 * (first + 3));
    if (first == 0 || second == 0)
        return FI_FW_BAD_CHECKSUM;
    if (!fi_fits(size, 0, 4 * (first + second)))
        return FI_FW_SHORT;
    if (segment_sum(fw, 0, first) != 0)
        return FI_FW_BAD_CHECKSUM;
    return segment_sum(fw, first, second) == 0 ? FI_FW_VALID : FI_FW_BAD_CHECKSUM;
}

ZC_EXPORT uint32_t isCorrectFirmwareImage(const uint8_t *image, const char *hwtype, uint32_t size)
{
    if (image == nullptr || size < 1 || hwtype == nullptr || strnlen(hwtype, 5) < 5)
        return FI_FW_NOT_FOR_ADAPTER;
    for (uint64_t i = 0; i + 16 <= size; i++) {
        const uint8_t *p = image + i;
        if (memcmp(p, "KZP", 3) == 0 && p[3] == (uint8_t)hwtype[3] && p[4] == (uint8_t)hwtype[4] &&
            memcmp(p + 5, "xx", 2) == 0 && memcmp(p + 8, "Firmware", 8) == 0)
            return FI_FW_VALID;
    }
    return FI_FW_NOT_FOR_ADAPTER;
}

ZC_EXPORT uint32_t validateFirmware(const uint8_t *image, const char *hwtype, uint32_t size, uint32_t mode)
{
    bool listed = false;
    for (uint16_t id : zastrel::kRiscFirmwareChips)
        listed = listed || hardware_type_is(hwtype, id);
    if (mode != 1 || !listed)
        return FI_FW_NOT_FOR_ADAPTER;
    uint32_t rc = isCorrectFirmwareImage(image, hwtype, size);
    if (rc != FI_FW_VALID)
        return rc;
    return computeFirmwareChecksum(image, size);
}

ZC_EXPORT uint32_t isCorvoFirmwareImage(const uint8_t *image, const char *, uint32_t size)
{
    if (image == nullptr || size < 87 || memcmp(image + 82, "Corvo", 5) != 0)
        return FI_FW_NOT_FOR_ADAPTER;
    for (uint32_t i = 1; i <= 128 && fi_fits(size, i, 8); i++)
        if (memcmp(image + i, "Firmware", 8) == 0)
            return 0;
    return FI_FW_NOT_FOR_ADAPTER;
}

ZC_EXPORT uint32_t validateCorvoFirmware(const uint8_t *image, const char *hwtype, uint32_t size, uint32_t mode)
{
    if (mode != 1 || !hardware_type_is(hwtype, zastrel::kCorvoEngineChip))
        return FI_FW_NOT_FOR_ADAPTER;
    return isCorvoFirmwareImage(image, hwtype, size);
}

ZC_EXPORT uint32_t GetCorvoFirmwareVersionFromImage(const uint8_t *image, uint32_t size, char *text)
{
    if (text == nullptr)
        return FI_FW_NOT_FOR_ADAPTER;
    text[0] = '\0';
    // The version bytes must lie inside the image.
    if (image == nullptr || size < 11)
        return FI_FW_NOT_FOR_ADAPTER;
    snprintf(text, 9, "%x.%x.%x", image[10], image[9], image[8]);
    return 0;
}

// The 120-byte header of a RISC firmware component: version words at 16,
// 20 and 24, the supported value at 32 (all big-endian), "Firmware" at 85.
ZC_EXPORT uint32_t ValidateRiscFirmwareGeneric(const uint8_t *component, uint32_t, CnaImageVersions *record,
                                               uint32_t expected, uint32_t size)
{
    RiscFwHeader header;
    if (component == nullptr || GetFirmwareHeader(&header, component, size) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ValidateRiscFirmwareGeneric: returns %d", FU_ERR_FW_SIZE);
        return FU_ERR_FW_SIZE;
    }
    if (record != nullptr)
        GetRiscVersion(record, header);
    PrintFirmwareHeader(header);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateRiscFirmwareGeneric: supported_value=0x%x", expected);
    uint32_t supported = fi_be32(header.Bytes + 32);
    uint32_t rc =
        (supported == expected && memcmp(header.Bytes + 85, "Firmware", 8) == 0) ? FI_FW_VALID : FU_ERR_FW_SIZE;
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateRiscFirmwareGeneric: returns %d", rc);
    return rc;
}
