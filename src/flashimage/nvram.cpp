// The 32-bit word checksum shared by NVRAM images and image-status
// records, and the NVRAM write of a port.
#include <string.h>

#include "flashimage.h"
#include "read_scope.h"

// Sum of the little-endian words at 0, 4, ... below size; a last partial
// word counts only with the bytes that exist.
uint32_t flash_word_sum32(const uint8_t *buf, uint32_t size)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < size; i += 4) {
        uint32_t w = 0;
        for (uint32_t b = 0; b < 4 && i + b < size; b++)
            w |= (uint32_t)buf[i + b] << (8 * b);
        sum += w;
    }
    return sum;
}

ZC_EXPORT uint32_t CoreCalculateChecksum32(uint8_t *buffer, uint32_t size, uint32_t offset)
{
    if (buffer == nullptr)
        return 0;
    // The checksum word must lie inside the buffer; a size of 0 still
    // stores 0 at the offset as its callers expect.
    bool room = size == 0 || (uint64_t)offset + 4 <= size;
    if (room)
        memset(buffer + offset, 0, 4);
    uint32_t sum = size == 0 ? 0 : flash_word_sum32(buffer, size);
    uint32_t cks = 0u - sum;
    if (room)
        for (int b = 0; b < 4; b++)
            buffer[offset + b] = (uint8_t)(cks >> (8 * b));
    return cks;
}

ZC_EXPORT uint32_t CoreValidateChecksum32(const uint8_t *buffer, uint32_t size)
{
    if (size == 0)
        return 0;
    if (buffer == nullptr)
        return CORE_FAIL;
    return flash_word_sum32(buffer, size) == 0 ? 0 : CORE_FAIL;
}

ZC_EXPORT uint32_t CoreIsValidNvramSignature(const CoreDevice *dev, const uint8_t *image, uint32_t)
{
    if (dev == nullptr || image == nullptr)
        return 0;
    if (memcmp(image, "KZP ", 4) == 0)
        return 1;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreIsValidNvramSignature: Invalid signature!");
    return 0;
}

ZC_EXPORT uint32_t CoreIsValidNvram(const CoreDevice *dev, const uint8_t *image, uint32_t size)
{
    if (dev == nullptr || image == nullptr)
        return 0;
    if (CoreIsValidNvramSignature(dev, image, size) == 0)
        return 0;
    return CoreValidateChecksum32(image, size) == 0 ? 1 : 0;
}

ZC_EXPORT uint32_t CoreUpdateNVRam(CoreDevice *dev, uint8_t *image, uint32_t size, uint16_t activate)
{
    if (dev == nullptr)
        return (uint32_t)-53;
    if (CoreIsValidNvramSignature(dev, image, size) == 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateNVRam: NVRAM has invalid signature!");
        return CORE_FAIL;
    }
    bool aux = CoreGetKZPType(dev) >= 27;
    ActiveRegionsInfo regions;
    memset(&regions, 0, sizeof(regions));
    if (aux) {
        uint32_t rc = CoreGetActiveRegions(dev, &regions);
        if (rc != 0)
            return rc;
    }
    SDStatus st = SDUpdateNVRam(dev->DeviceHandle, 1, 3, image, size);
    core_scope_forget();
    if (st != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateNVRam: SDUpdateNVRam() return 0x%x (%s)", st, SDGetErrorString(st));
        return CORE_FAIL;
    }
    if (CoreIsValidNvram(dev, image, size) == 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateNVRam: NVRAM data checksum failure");
        return CORE_FAIL;
    }
    if (aux && core_aux_record_written(dev, &regions, 1, 0x02) != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateNVRam: Failed to update aux image status region!");
        return CORE_FAIL;
    }
    if (activate == 0)
        return CORE_NVRAM_WRITTEN;
    st = SDReloadNvramAndInitFw(dev->DeviceHandle, 0);
    core_scope_forget();
    if (st == 0)
        return CORE_NVRAM_ACTIVATED;
    if (st == SD_ERR_NOT_ACTIVATED)
        return CORE_NVRAM_WRITTEN;
    return CORE_FAIL;
}
