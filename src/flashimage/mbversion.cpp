// The multi-boot version block that older FC chips keep inside their
// firmware region: a "ZMBV" signature, then the version bytes.
#include <string.h>

#include "../flashupdate/flashupdate.h"
#include "flashimage.h"

ZC_EXPORT uint32_t isCorrectFirmwareMBImage(const uint8_t *buffer, uint32_t length)
{
    if (buffer == nullptr)
        return 27;
    // A buffer too short for the signature has none.
    if (length >= 4 && memcmp(buffer, "ZMBV", 4) == 0)
        return 1;
    WEXOLogMessage(CORE_MSG_DEBUG, "isCorrectFirmwareMBImage: No signature found!");
    return 0;
}

ZC_EXPORT uint32_t getMBImageVersionInFirmware(const uint8_t *buffer, CnaImageVersions *versions)
{
    if (buffer == nullptr || versions == nullptr)
        return 0;
    if (isCorrectFirmwareMBImage(buffer, FU_MBI_BLOCK_SIZE) == 1)
        memcpy(versions->ExistingMbi, buffer + 4, 3);
    else
        memset(versions->ExistingMbi, 0, sizeof(versions->ExistingMbi));
    return 0;
}
