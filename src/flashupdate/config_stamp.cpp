// Stamping of an image's configuration areas (preload area, FC board
// configuration with its SerDes section, PEP board configuration) with
// the target adapter's subsystem ids, and their checksums made anew.
#include "../flashimage/flashimage.h"
#include "flashupdate.h"

namespace {

const uint32_t kPreloadSignature = 0x54554C4Au; // "JLUT"
const uint32_t kBoardSignature = 0x28464243u;   // "CBF("
const uint32_t kSerdesSignature = 0x28534C55u;  // "ULS("
const uint32_t kPepSignature = 0x54554C49u;     // "ILUT"
const uint32_t kSerdesSection = 0x1200u;
const uint32_t kHeaderSize = 20u;
const uint32_t kPepIdsEnd = 0x10Cu;

uint32_t le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void put_le16(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void put_le32(uint8_t *p, uint32_t v)
{
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}

// The area's header check: its signature, a data length inside the
// buffer and words that sum to 0 over that length.
bool area_ok(const char *fn, const uint8_t *area, uint32_t size, uint32_t signature, uint32_t min_size)
{
    if (size < min_size) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: area of %u bytes too small", fn, size);
        return false;
    }
    if (le32(area) != signature) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: invalid signature 0x%x", fn, le32(area));
        return false;
    }
    uint32_t words = le32(area + 12);
    if ((uint64_t)words * 4 > size) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: data length %u words beyond the area (%u bytes)", fn, words, size);
        return false;
    }
    if (HLPR_Sum32(area, words) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: checksum failed", fn);
        return false;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: version %u.%u.%u.%u", fn, area[7], area[6], area[5], area[4]);
    return true;
}

// Ids at 16 and 18, then the checksum at 8 over the data length.
void stamp(uint8_t *area, const SubsysInfoRecord *id)
{
    put_le16(area + 16, id->SubsysVendorId);
    put_le16(area + 18, id->SubsysDeviceId);
    put_le32(area + 8, 0);
    put_le32(area + 8, 0u - HLPR_Sum32(area, le32(area + 12)));
}

// The preload area or the board part: 0 stamped (nothing to do for a
// null buffer), 9 without identity, 22 when the check fails.
uint32_t stamp_area(const char *fn, uint8_t *buffer, uint32_t size, uint32_t signature, const SubsysInfoRecord *id)
{
    if (buffer == nullptr)
        return 0;
    if (id == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: invalid subsystem ids", fn);
        return 9;
    }
    if (!area_ok(fn, buffer, size, signature, kHeaderSize))
        return 22;
    stamp(buffer, id);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t UpdateFWAPreloadBuffer(uint8_t *buffer, uint32_t size, const SubsysInfoRecord *identity)
{
    return stamp_area("UpdateFWAPreloadBuffer", buffer, size, kPreloadSignature, identity);
}

ZC_EXPORT uint32_t UpdateFBCBuffer(uint8_t *buffer, uint32_t size, const SubsysInfoRecord *identity)
{
    static const char fn[] = "UpdateFBCBuffer";
    uint32_t rc = stamp_area(fn, buffer, size, kBoardSignature, identity);
    if (rc != 0 || buffer == nullptr)
        return rc;
    // The SerDes section: its own header, offsets relative to its start.
    uint8_t *serdes = buffer + (size > kSerdesSection ? kSerdesSection : size);
    uint32_t rest = size > kSerdesSection ? size - kSerdesSection : 0;
    if (!area_ok(fn, serdes, rest, kSerdesSignature, kHeaderSize))
        return 22;
    stamp(serdes, identity);
    return 0;
}

ZC_EXPORT uint32_t UpdatePEPBrdCfgBuffer(uint8_t *buffer, uint32_t size, const SubsysInfoRecord *identity)
{
    static const char fn[] = "UpdatePEPBrdCfgBuffer";
    if (buffer == nullptr)
        return 0;
    if (!area_ok(fn, buffer, size, kPepSignature, kPepIdsEnd))
        return 22;
    if (identity == nullptr)
        return 0;
    // The PEP area keeps a second copy of the ids.
    put_le16(buffer + 0x10A, identity->SubsysVendorId);
    put_le16(buffer + 0x108, identity->SubsysDeviceId);
    stamp(buffer, identity);
    return 0;
}
