// Reading the flash memo block: the small record in its own flash region
// that names the combined image an adapter holds.
#include <string.h>

#include "../config/config.h"
#include "../flashimage/flashimage.h"
#include "flashupdate.h"

namespace {

const char kMemoFile[] = "fmb.bin";

uint32_t memo_region(CoreDevice *dev, uint32_t kind)
{
    if (kind == 24)
        return FU_MEMO_REGION_K24;
    if (kind == 27) {
        ActiveRegionsInfo regions;
        memset(&regions, 0, sizeof(regions));
        if (CoreGetActiveRegions(dev, &regions) == 0 && regions.ActiveGlobalRegions != 1)
            return FU_MEMO_REGION_SECONDARY;
    }
    return FU_MEMO_REGION;
}

} // namespace

ZC_EXPORT uint32_t isCorrectFlashMemoBlockSignature(const uint8_t *buffer, uint32_t size)
{
    if (buffer == nullptr || size < 8 || memcmp(buffer, "FMBS", 4) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "isCorrectFlashMemoBlockSignature: No signature found!");
        return 0;
    }
    uint32_t words = (uint32_t)buffer[4] | (uint32_t)buffer[5] << 8 | (uint32_t)buffer[6] << 16 |
                     (uint32_t)buffer[7] << 24;
    // The block's own length must stay inside the region it came from.
    if (words > size / 4)
        return 0;
    return VerifyChecksum32(buffer, words * 4, 0) == 0 ? 1 : 0;
}

ZC_EXPORT uint32_t GetAdapterFlashMemoBlock(CoreDevice *dev, uint8_t *out)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind <= 23)
        return FU_ERR_NOT_APPLICABLE;
    if (out == nullptr)
        return FU_ERR_NO_MEMORY;
    uint32_t region = memo_region(dev, kind);
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &size);
    if (rc != 0)
        return rc;
    if (size == 0)
        return 0;
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(size));
    if (buf == nullptr)
        return 0;
    if (getHBAOptionROMInfos(dev, buf, region) != 0) {
        CoreFree(buf);
        return FU_ERR_REGION_MISSING;
    }
    DumpToFile(dev, buf, size, kMemoFile);
    if (isCorrectFlashMemoBlockSignature(buf, size) == 0) {
        CoreFree(buf);
        return FU_ERR_INVALID_MEMO_BLOCK;
    }
    // A region shorter than the block leaves the rest of the block zero.
    uint32_t n = size < sizeof(SFlashMemoBlock) ? size : (uint32_t)sizeof(SFlashMemoBlock);
    memset(out, 0, sizeof(SFlashMemoBlock));
    memcpy(out, buf, n);
    CoreFree(buf);
    return 0;
}
