// Word sums of image components, the byte and word helpers of the image
// readers, the flash layout table locator check and the image-status
// header helpers.
#include <strings.h>

#include "fi_log.h"
#include "flashimage.h"

namespace {

const uint32_t kV9MBadFltOffset = 0x3F1000u;

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

uint32_t le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void put32(uint8_t *p, uint32_t v)
{
    for (int b = 0; b < 4; b++)
        p[b] = (uint8_t)(v >> (8 * b));
}

// Signature "ZFLT" (any case) and eight 16-bit words summing to 0.
bool locator_ok(const char *fn, const uint8_t *loc)
{
    fi_log(CORE_MSG_DEBUG, "%s: Enter..", fn);
    if (loc == nullptr)
        return false;
    fi_log(CORE_MSG_DEBUG, "%s: fltds->signature=%x", fn, le32(loc));
    if (strncasecmp(reinterpret_cast<const char *>(loc), "ZFLT", 4) != 0) {
        fi_log(CORE_MSG_DEBUG, "%s: Signature Match Failed!", fn);
        return false;
    }
    if ((CalculateChksum(loc, 8) & 0xFFFFu) != 0) {
        fi_log(CORE_MSG_DEBUG, "%s: Checksum Failed!", fn);
        return false;
    }
    return true;
}

} // namespace

ZC_EXPORT uint16_t HLPR_Sum16(const void *buffer, uint32_t count)
{
    fi_log(CORE_MSG_DEBUG, "HLPR_Sum16: size=%x ", count);
    const uint8_t *p = static_cast<const uint8_t *>(buffer);
    uint16_t sum = 0;
    for (uint32_t i = 0; p != nullptr && i < count; i++)
        sum = (uint16_t)(sum + le16(p + 2 * (size_t)i));
    fi_log(CORE_MSG_DEBUG, "HLPR_Sum16: return %x", sum);
    return sum;
}

ZC_EXPORT uint32_t CalculateChksum(const void *buffer, uint32_t count)
{
    return (uint16_t)(0u - HLPR_Sum16(buffer, count));
}

ZC_EXPORT uint32_t HLPR_Sum32(const void *buffer, uint32_t count)
{
    fi_log(CORE_MSG_DEBUG, "HLPR_Sum32: size=%x ", count);
    const uint8_t *p = static_cast<const uint8_t *>(buffer);
    uint32_t sum = 0;
    for (uint32_t i = 0; p != nullptr && i < count; i++)
        sum += le32(p + 4 * (size_t)i);
    fi_log(CORE_MSG_DEBUG, "HLPR_Sum32: return %x", sum);
    return sum;
}

ZC_EXPORT uint32_t HLPR_GetDoubleWord(uint16_t low, uint16_t high) { return (uint32_t)low + (uint32_t)high * 65536u; }

ZC_EXPORT uint32_t HLPR_GetByte0(uint32_t value) { return value & 0xFFu; }
ZC_EXPORT uint32_t HLPR_GetByte1(uint32_t value) { return (value >> 8) & 0xFFu; }
ZC_EXPORT uint32_t HLPR_GetByte2(uint32_t value) { return (value >> 16) & 0xFFu; }
ZC_EXPORT uint32_t HLPR_GetByte3(uint32_t value) { return (value >> 24) & 0xFFu; }

ZC_EXPORT uint32_t HLPR_BEndian4(const void *p)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

ZC_EXPORT uint32_t ValidateFLTLocator(const void *locator)
{
    if (!locator_ok("ValidateFLTLocator", static_cast<const uint8_t *>(locator)))
        return 0;
    fi_log(CORE_MSG_DEBUG, "ValidateFLTLocator: FLTDS OK!");
    return 1;
}

ZC_EXPORT uint32_t ValidateV9MFLTLocator(const void *locator)
{
    const uint8_t *loc = static_cast<const uint8_t *>(locator);
    if (!locator_ok("ValidateV9MFLTLocator", loc))
        return 0;
    if (HLPR_GetDoubleWord(le16(loc + 4), le16(loc + 6)) == kV9MBadFltOffset) {
        fi_log(CORE_MSG_DEBUG, "ValidateV9MFLTLocator: Invalid FLT offset!");
        return 0;
    }
    fi_log(CORE_MSG_DEBUG, "ValidateV9MFLTLocator: FLTDS OK!");
    return 1;
}

ZC_EXPORT void resetImageStatusHeader(ImageStatusRecord **header, uint32_t region_set)
{
    fi_log(CORE_MSG_DEBUG, "resetImageStatusHeader: Image Region Set=%d", region_set);
    if (header == nullptr || *header == nullptr)
        return;
    ImageStatusRecord *rec = *header;
    uint8_t *b = reinterpret_cast<uint8_t *>(rec);
    fi_log(CORE_MSG_DEBUG, "resetImageStatusHeader: curChkSum = 0x%x", CoreGetImageStatusCheckSum(rec));
    if (region_set == 1) {
        b[0] = 1;
        b[1] = 1;
    }
    put32(b + 12, IMAGE_STATUS_SIGNATURE_K25);
    uint32_t sum = CoreCalculateChecksum32(b, sizeof(ImageStatusRecord), 8);
    fi_log(CORE_MSG_DEBUG, "resetImageStatusHeader: newChkSum = 0x%x", sum);
}

ZC_EXPORT void getImageStatusHeader(ImageStatusRecord *dst, const ImageStatusRecord *src)
{
    fi_log(CORE_MSG_DEBUG, "getImageStatusHeader:  Enter....");
    if (dst != nullptr && src != nullptr)
        memcpy(dst, src, sizeof(ImageStatusRecord));
    fi_log(CORE_MSG_DEBUG, "getImageStatusHeader:  .....Exit.");
}

ZC_EXPORT uint8_t getAuxImageStatusBitMap(const ImageStatusRecord *header)
{
    fi_log(CORE_MSG_DEBUG, "getAuxImageStatusBitMap: Enter...");
    uint8_t map = header != nullptr ? reinterpret_cast<const uint8_t *>(header)[5] : 0;
    fi_log(CORE_MSG_DEBUG, "getAuxImageStatusBitMap: uBitMap=0x%X", map);
    return map;
}

ZC_EXPORT uint32_t getAuxiliaryComponentBitmapMask(const ImageStatusRecord *header, uint32_t bit)
{
    fi_log(CORE_MSG_DEBUG, "getAuxiliaryComponentBitmapMask:  Enter with component bit number=%d....",
                   bit & 0xFFu);
    uint32_t result = 0;
    if (header != nullptr) {
        uint8_t map = getAuxImageStatusBitMap(header);
        fi_log(CORE_MSG_DEBUG, "getAuxiliaryComponentBitmapMask:  uComponentBitMapVal=0x%x.", map);
        result = findbit(map, bit & 0xFFu, 0);
    }
    fi_log(CORE_MSG_DEBUG, "getAuxiliaryComponentBitmapMask:  return %d", result & 0xFFu);
    return result;
}

ZC_EXPORT uint32_t validateImageStatusChecksum(uint8_t *buffer, uint32_t size, uint32_t offset)
{
    fi_log(CORE_MSG_DEBUG, "validateImageStatusChecksum: Buffer Size: 0x%x", size);
    // The checksum word must lie inside the buffer.
    if (buffer == nullptr || (uint64_t)offset + 4 > size)
        return CORE_FAIL;
    uint32_t stored = le32(buffer + offset);
    fi_log(CORE_MSG_DEBUG, "validateImageStatusChecksum: curchecksum: 0x%x", stored);
    for (uint32_t i = 0; i < 4; i++) {
        fi_log(CORE_MSG_DEBUG, "validateImageStatusChecksum: pBuffer[%d]: 0x%x", offset + i,
                       buffer[offset + i]);
        buffer[offset + i] = 0;
    }
    uint32_t real = 0u - HLPR_Sum32(buffer, size / 4);
    fi_log(CORE_MSG_DEBUG, "ValidatePometBrdConfigChecksum: real checksum=0x%x", real);
    put32(buffer + offset, real);
    uint32_t result = stored == real ? 0 : real;
    fi_log(CORE_MSG_DEBUG, "validateImageStatusChecksum: realchecksum=0x%X", result);
    return result;
}
