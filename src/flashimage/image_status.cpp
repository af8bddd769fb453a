// Image-status records: the field accessors and the validity test of a
// record under the signature its chip kind uses.
#include <string.h>

#include "flashimage.h"

namespace {

const uint8_t *bytes(const ImageStatusRecord *rec) { return reinterpret_cast<const uint8_t *>(rec); }

uint32_t le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

} // namespace

ZC_EXPORT uint32_t CoreGetImageStatusSignature(const ImageStatusRecord *rec)
{
    return rec != nullptr ? le32(bytes(rec) + 12) : 0;
}

ZC_EXPORT uint32_t CoreGetImageStatusMask(const ImageStatusRecord *rec)
{
    return rec != nullptr ? (bytes(rec)[0] & 0x01u) : 0;
}

ZC_EXPORT uint16_t CoreGetImageStatusGenerationNumber(const ImageStatusRecord *rec)
{
    return rec != nullptr ? le16(bytes(rec) + 1) : 0;
}

ZC_EXPORT uint16_t CoreGetImageStatusVersion(const ImageStatusRecord *rec)
{
    return rec != nullptr ? le16(bytes(rec) + 3) : 0;
}

ZC_EXPORT uint8_t CoreGetImageStatusComponentsBitMap(const ImageStatusRecord *rec)
{
    return rec != nullptr ? bytes(rec)[5] : 0;
}

ZC_EXPORT uint8_t CoreGetImageStatusToolId(const ImageStatusRecord *rec)
{
    return rec != nullptr ? bytes(rec)[7] : 0;
}

ZC_EXPORT uint32_t CoreGetImageStatusCheckSum(const ImageStatusRecord *rec)
{
    return rec != nullptr ? le32(bytes(rec) + 8) : 0;
}

ZC_EXPORT uint32_t CoreGetAuxImageStatusComponentsBitMap(const ImageStatusRecord *rec, uint8_t bit)
{
    if (rec == nullptr)
        return 0;
    uint32_t n = bit % 32u;
    return ((uint32_t)bytes(rec)[5] >> n) & 1u;
}

ZC_EXPORT uint32_t CoreIsImageStatusRegionValid(const ImageStatusRecord *rec, uint32_t signature)
{
    if (rec == nullptr)
        return 0;
    uint32_t sig = CoreGetImageStatusSignature(rec);
    CoreLogMessage(CORE_MSG_DEBUG,
                   "CoreIsImageStatusRegionValid: Signature=0x%x Generation=%u CheckSum=0x%x", sig,
                   CoreGetImageStatusGenerationNumber(rec), CoreGetImageStatusCheckSum(rec));
    if (sig != signature) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsImageStatusRegionValid: Invalid signature 0x%x (expected 0x%x)",
                       sig, signature);
        return 0;
    }
    if (flash_word_sum32(bytes(rec), sizeof(ImageStatusRecord)) != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreIsImageStatusRegionValid: Invalid checksum!");
        return 0;
    }
    return 1;
}
