// The converged adapters' update sequences, the region steps that place one
// region of a combined image into the update buffer, and the last VPD
// update result. The steps take the length both buffers hold and copy
// nothing that lies beyond it.
#include <string.h>

#include <atomic>

#include "../flashimage/bootcode.h"
#include "../flashimage/flashimage.h"
#include "../flashimage/ilt.h"
#include "cna_steps.h"

namespace {

const uint32_t kFirstSequence[] = {0x2E, 0x41, 0x45, 0x40, 0x07, 0x01};
const uint32_t kPometSequence[] = {0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97, 0x81, 0x14, 0x16};
const uint32_t kDruneSequence[] = {0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xB1, 0xA3, 0x97, 0x81};

std::atomic<uint32_t> g_vpd_ret_code{0};

// A non-zero count clears and fills at most count elements and logs them;
// count 0 writes the whole list.
void fill_sequence(const char *fn, uint32_t *sequence, uint32_t count, const uint32_t *codes, uint32_t n)
{
    if (sequence == nullptr)
        return;
    if (count == 0) {
        memcpy(sequence, codes, n * sizeof(uint32_t));
        return;
    }
    memset(sequence, 0, count * sizeof(uint32_t));
    memcpy(sequence, codes, (count < n ? count : n) * sizeof(uint32_t));
    for (uint32_t i = 0; i < count; i++)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: %d: 0x%x", fn, (int)i, sequence[i]);
}


uint32_t plain_step(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry, uint32_t size)
{
    uint32_t len = 0;
    return cna_copy_region(buffer, image, entry, size, &len) != nullptr ? 1 : 0;
}

// The flash layout table locator right behind the region's boot-code chain;
// a region that does not start with a valid image header passes.
bool locator_ok(const char *fn, const uint8_t *buffer, const uint8_t *region, uint32_t length, uint32_t size)
{
    const uint8_t *end = GetBootCodeEnd(region, length);
    if (end == nullptr)
        return true;
    if ((uint64_t)(end - buffer) + 16 > size || ValidateFLTLocator(end) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to validate FLTDS.", fn);
        return false;
    }
    return true;
}

enum Patch { kNoPatch, kAllHeaders, kIscsiHeaders };

uint32_t boot_step(const char *fn, uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                   uint16_t device_id, const SubsysInfoRecord &record, uint32_t size, Patch patch, bool locator)
{
    uint32_t len = 0;
    uint8_t *region = cna_copy_region(buffer, image, entry, size, &len);
    if (region == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Failed!", fn);
        return 0;
    }
    if (patch != kNoPatch) {
        char model[sizeof(record.Model) + 1] = {0};
        memcpy(model, record.Model, sizeof(record.Model));
        uint16_t ssvid = (uint16_t)record.SubsysVendorId, ssdid = (uint16_t)record.SubsysDeviceId;
        uint32_t rc = patch == kAllHeaders ? UpdateAllPciHeaders(region, ssvid, ssdid, device_id, model, len)
                                           : UpdateiSCSIPciHeaders(region, ssvid, ssdid, device_id, model, len);
        if ((rc & 0xFF) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s failed!", fn,
                           patch == kAllHeaders ? "UpdateAllPciHeaders" : "UpdateiSCSIPciHeaders");
            return 0;
        }
    }
    if (locator && !locator_ok(fn, buffer, region, len, size))
        return 0;
    return 1;
}

} // namespace

// The region's place in the update buffer after the plain copy; null when
// the entry reaches beyond the buffers.
uint8_t *cna_copy_region(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry, uint32_t size,
                     uint32_t *length)
{
    if (buffer == nullptr || image == nullptr || entry == nullptr)
        return nullptr;
    uint32_t offset = HLPR_GetDoubleWord(ilt_region_off_low(entry), ilt_region_off_high(entry));
    uint32_t len = HLPR_GetDoubleWord(ilt_region_len_low(entry), ilt_region_len_high(entry));
    if ((uint64_t)offset + len > size)
        return nullptr;
    memcpy(buffer + offset, image + offset, len);
    *length = len;
    return buffer + offset;
}

ZC_EXPORT void InitCNAFlashUpdateSequence(uint32_t *sequence)
{
    if (sequence != nullptr)
        memcpy(sequence, kFirstSequence, sizeof(kFirstSequence));
}

ZC_EXPORT void InitV9MFlashUpdateSequence(uint32_t *sequence, uint32_t count, uint32_t chip_rev)
{
    const uint32_t codes[] = {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, chip_rev == 0x54 ? 0x74u : 0x97u, 0x81};
    fill_sequence("InitV9MFlashUpdateSequence", sequence, count, codes, 8);
}

ZC_EXPORT void InitPometPFlashUpdateSequence(uint32_t *sequence, uint32_t count, uint32_t)
{
    fill_sequence("InitPometPFlashUpdateSequence", sequence, count, kPometSequence, 13);
}

ZC_EXPORT void InitDruneFlashUpdateSequence(uint32_t *sequence, uint32_t count, uint32_t)
{
    fill_sequence("InitDruneFlashUpdateSequence", sequence, count, kDruneSequence, 10);
}

#define CNA_PLAIN_STEP(name)                                                                                       \
    ZC_EXPORT uint32_t name(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry, uint32_t size)       \
    {                                                                                                              \
        return plain_step(buffer, image, entry, size);                                                            \
    }
CNA_PLAIN_STEP(UpdateFirmware)
CNA_PLAIN_STEP(UpdateMPIConfigParams)
CNA_PLAIN_STEP(UpdateCNAFirmware)
CNA_PLAIN_STEP(UpdateV9MNICPartition)
CNA_PLAIN_STEP(UpdateCNACRBInitRegion)
CNA_PLAIN_STEP(UpdateV9MBoardConfigRegion)
CNA_PLAIN_STEP(UpdateCNABootLoaderRegion)
CNA_PLAIN_STEP(UpdateCNAPegTuneRegion)
CNA_PLAIN_STEP(UpdateResetSequence)
CNA_PLAIN_STEP(UpdateMiniDumpTemplates)
#undef CNA_PLAIN_STEP

ZC_EXPORT uint32_t UpdateNICBootCode(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                                     uint32_t size)
{
    return boot_step("UpdateNICBootCode", buffer, image, entry, 0, SubsysInfoRecord{}, size, kNoPatch, true);
}

ZC_EXPORT uint32_t UpdateV9MNICBootCode(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                                        uint32_t size)
{
    return boot_step("UpdateV9MNICBootCode", buffer, image, entry, 0, SubsysInfoRecord{}, size, kNoPatch, true);
}

#define CNA_BOOT_STEP(name, patch, locator)                                                                       \
    ZC_EXPORT uint32_t name(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry, uint16_t device_id, \
                            SubsysInfoRecord record, uint32_t size)                                               \
    {                                                                                                              \
        return boot_step(#name, buffer, image, entry, device_id, record, size, patch, locator);                   \
    }
CNA_BOOT_STEP(UpdateFCoEBootCode, kAllHeaders, true)
CNA_BOOT_STEP(UpdateV9MFCoEBootCode, kAllHeaders, true)
CNA_BOOT_STEP(UpdateCNAFCoEBootCode, kAllHeaders, false)
CNA_BOOT_STEP(UpdateCNANICBootCode, kNoPatch, false)
CNA_BOOT_STEP(UpdateV9MiSCSIBootCode, kIscsiHeaders, true)
CNA_BOOT_STEP(UpdateCNAiSCSIBootCode, kIscsiHeaders, false)
#undef CNA_BOOT_STEP

ZC_EXPORT void UpdateVpdRetCode(uint32_t value) { g_vpd_ret_code.store(value); }

ZC_EXPORT uint32_t GetVpdUpdateRetCode(void) { return g_vpd_ret_code.load(); }
