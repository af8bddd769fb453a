// Whole-region reads of the configuration areas and the little-endian
// word helpers they share.
#include "config_areas.h"
#include "../flashupdate/flashupdate.h"

uint32_t cfg_le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void cfg_put_le32(uint8_t *p, uint32_t v)
{
    for (int b = 0; b < 4; b++)
        p[b] = (uint8_t)(v >> (8 * b));
}

uint32_t cfg_read_region(const CoreDevice *dev, uint32_t region, uint32_t need, uint8_t **out, uint32_t *size)
{
    *out = nullptr;
    *size = 0;
    uint32_t rsize = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &rsize);
    if (rc != 0)
        return rc;
    // The layout's size is the region's; the fields read from it must lie
    // inside it.
    if (rsize < need || rsize == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Flash region 0x%x too small (%u bytes, %u needed)", region, rsize, need);
        return CFG_ERR_REGION_READ;
    }
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(rsize));
    if (buf == nullptr)
        return CFG_ERR_NO_MEMORY;
    rc = getHBAOptionROMInfos(dev, buf, region, rsize);
    if (rc != 0) {
        CoreFree(buf);
        return rc;
    }
    *out = buf;
    *size = rsize;
    return 0;
}
