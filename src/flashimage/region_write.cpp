// Writing one flash region with its waits while the chip resets, reading it
// back, and switching the global and auxiliary image-status records to the
// copy just written.
#include <string.h>

#include <mutex>

#include "../flashupdate/flashupdate.h"
#include "flashimage.h"
#include "read_scope.h"

namespace {

const uint32_t kWriteAttempts = 30;
const uint32_t kReadBackAttempts = 30;
const unsigned long long kWriteRetryUs = 10000000ULL;
const unsigned long long kReadBackRetryUs = 1000000ULL;
const SDStatus kMpiResetting = 0x20000067u;

bool resetting(SDStatus st) { return st == kMpiResetting || st == SD_ERR_UNKNOWN; }

void put32(uint8_t *p, uint32_t v)
{
    for (int b = 0; b < 4; b++)
        p[b] = (uint8_t)(v >> (8 * b));
}

void put16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// One image-status region read whole into a zero-filled buffer.
class StatusRegion {
  public:
    StatusRegion() : buf_(static_cast<uint8_t *>(CoreZMalloc(IMAGE_STATUS_REGION_SIZE))) {}
    ~StatusRegion() { CoreFree(buf_); }
    StatusRegion(const StatusRegion &) = delete;
    StatusRegion &operator=(const StatusRegion &) = delete;

    bool allocated() const { return buf_ != nullptr; }
    uint8_t *bytes() { return buf_; }
    const uint8_t *bytes() const { return buf_; }
    const ImageStatusRecord *record() const { return reinterpret_cast<const ImageStatusRecord *>(buf_); }

    SDStatus read(const CoreDevice *dev, uint32_t region)
    {
        return SDGetOptionRomEx(dev->DeviceHandle, 0, buf_, IMAGE_STATUS_REGION_SIZE, region);
    }

    void load(uint32_t signature)
    {
        valid_ = signature != 0 && CoreIsImageStatusRegionValid(record(), signature) != 0;
        mask_ = valid_ ? CoreGetImageStatusMask(record()) : 0;
        generation_ = valid_ ? CoreGetImageStatusGenerationNumber(record()) : 0;
    }

    bool valid() const { return valid_; }
    uint32_t mask() const { return mask_; }
    uint16_t generation() const { return generation_; }

  private:
    uint8_t *buf_;
    bool valid_ = false;
    uint32_t mask_ = 0;
    uint16_t generation_ = 0;
};

// One more than the larger generation, in 16 bits; 0xFFFF is skipped.
uint16_t next_generation(uint16_t a, uint16_t b)
{
    uint16_t g = (uint16_t)((a > b ? a : b) + 1);
    return g == 0xFFFF ? 1 : g;
}

// A copy that held no valid record gets the signature and the structure
// version of the valid one, so that the record written to it is valid.
void repair(StatusRegion &target, const StatusRegion &other, uint32_t signature)
{
    if (target.valid() || signature == 0)
        return;
    put32(target.bytes() + 12, signature);
    if (other.valid())
        memcpy(target.bytes() + 3, other.bytes() + 3, 2);
}

// Renews the checksum of a record and checks the result.
bool seal(uint8_t *rec)
{
    CoreCalculateChecksum32(rec, sizeof(ImageStatusRecord), 8);
    return CoreValidateChecksum32(rec, sizeof(ImageStatusRecord)) == 0;
}

// The refresh step of both switches: a fresh record into the caller's.
uint32_t refresh_regions(CoreDevice *dev, ActiveRegionsInfo *regions, uint8_t refresh)
{
    if (refresh == 0)
        return 0;
    ActiveRegionsInfo fresh;
    memset(&fresh, 0, sizeof(fresh));
    uint32_t rc = CoreGetActiveRegions(dev, &fresh);
    if (rc != 0)
        return rc;
    if (regions != nullptr)
        memcpy(regions, &fresh, sizeof(fresh));
    return 0;
}

// Writes a region and, when asked, reads it back; 0 or the failing status.
int32_t write_region(CoreDevice *dev, uint8_t *buf, uint32_t region, uint16_t *flag, bool read_back)
{
    int32_t rc = CoreUpdateOptionRomEx(dev, buf, region, IMAGE_STATUS_REGION_SIZE, flag);
    if (rc == 0 && read_back)
        rc = CoreCheckOptionRomData(dev, region, IMAGE_STATUS_REGION_SIZE, buf, IMAGE_STATUS_REGION_SIZE);
    return rc;
}

} // namespace

ZC_EXPORT int32_t CoreUpdateOptionRomEx(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                                        uint16_t *reset_disabled)
{
    if (dev == nullptr)
        return FI_ERR_FAIL;
    std::lock_guard<std::recursive_mutex> lock(FlashWriteLock());
    OnlineModeKept mode; // a write outside a session leaves the mode as it was
    uint64_t caps = 0;
    SDStatus st = SDGetFlashUpdateCapabilities(dev->DeviceHandle, 0, &caps);
    if (st != SD_OK) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateOptionRomEx:SDGetFlashUpdateCapabilities() return 0x%x (%s)", st,
                       SDGetErrorString(st));
        return FI_ERR_FAIL;
    }
    for (uint32_t attempt = 1;;) {
        uint16_t option = reset_disabled != nullptr ? *reset_disabled : 0;
        st = SDUpdateOptionRomEx2(dev->DeviceHandle, option, buffer, size, region);
        core_scope_forget();
        if (st == SD_OK) {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateOptionRomEx: Region 0x%x updated (0x%x - %s)", region, st,
                           SDGetErrorString(st));
            return 0;
        }
        if (st == SD_ERR_NOT_ACTIVATED) {
            if (reset_disabled != nullptr)
                *reset_disabled = 1;
            CoreLogMessage(CORE_MSG_DEBUG,
                           "CoreUpdateOptionRomEx: Region 0x%x updated. Reset disabled by API (0x%x - %s)", region,
                           st, SDGetErrorString(st));
            return 0;
        }
        if (!resetting(st)) {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateOptionRomEx: Failed to update region 0x%x (0x%x - %s).",
                           region, st, SDGetErrorString(st));
            return FI_ERR_FAIL;
        }
        CoreLogMessage(CORE_MSG_DEBUG, st == kMpiResetting
                                           ? "CoreUpdateOptionRomEx: Waiting for MPI reset (attempt %u)"
                                           : "CoreUpdateOptionRomEx: Waiting for chip reset (attempt %u)",
                       attempt);
        attempt++;
        core_sleep_us(kWriteRetryUs);
        if (attempt > kWriteAttempts)
            return FI_ERR_FAIL;
    }
}

ZC_EXPORT int32_t CoreCheckOptionRomData(CoreDevice *dev, uint32_t region, uint32_t length, const void *expected,
                                         uint32_t expected_length)
{
    if (dev == nullptr)
        return FI_ERR_FAIL;
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(length != 0 ? length : 1));
    if (buf == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreCheckOptionRomData: Unable to allocate memory!");
        return FI_ERR_NO_MEMORY;
    }
    int32_t rc = FI_ERR_READ_BACK;
    for (uint32_t attempt = 1;;) {
        SDStatus st = SDGetOptionRomEx(dev->DeviceHandle, 0, buf, length, region);
        if (st == SD_OK) {
            if (length != expected_length || expected == nullptr) {
                CoreLogMessage(CORE_MSG_DEBUG, "CoreCheckOptionRomData: Unable to read flash region 0x%x size 0x%x!",
                               region, length);
                rc = FI_ERR_READ_BACK;
            } else if (memcmp(buf, expected, length) != 0) {
                CoreLogMessage(CORE_MSG_DEBUG, "CoreCheckOptionRomData: Data miscompared!");
                CoreHexDump(expected, (int32_t)length);
                CoreHexDump(buf, (int32_t)length);
                rc = FI_ERR_MISCOMPARE;
            } else {
                rc = 0;
            }
            break;
        }
        if (!resetting(st)) {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreCheckOptionRomData: Flash Region 0x%x Error 0x%x (%s)", region, st,
                           SDGetErrorString(st));
            rc = FI_ERR_READ_BACK;
            break;
        }
        attempt++;
        core_sleep_us(kReadBackRetryUs);
        if (attempt > kReadBackAttempts) {
            rc = FI_ERR_READ_BACK;
            break;
        }
    }
    CoreFree(buf);
    return rc;
}

// Both copies of a status region read and loaded, the primary into `pri`;
// `fn` names the caller in the log.
static uint32_t read_pair(CoreDevice *dev, const char *fn, StatusRegion &pri, StatusRegion &sec, uint32_t pri_code,
                          uint32_t sec_code, uint32_t signature)
{
    if (!pri.allocated() || !sec.allocated()) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Unable to allocate memory!", fn);
        return (uint32_t)FI_ERR_NO_MEMORY;
    }
    const uint32_t codes[2] = {pri_code, sec_code};
    StatusRegion *pair[2] = {&pri, &sec};
    for (int i = 0; i < 2; i++) {
        SDStatus st = pair[i]->read(dev, codes[i]);
        if (st != SD_OK) {
            CoreLogMessage(CORE_MSG_DEBUG, "%s: Flash Region 0x%x Error 0x%x (%s)", fn, codes[i], st,
                           SDGetErrorString(st));
            return (uint32_t)FI_ERR_FAIL;
        }
        pair[i]->load(signature);
    }
    return 0;
}

// The copy in force (1 primary, 2 secondary, 0 neither) of the component
// of bit 0 to 4 of the auxiliary bitmap.
static uint8_t component_in_force(const ActiveRegionsInfo &regions, unsigned bit)
{
    switch (bit) {
    case 0: return regions.ActiveBoardConfig;
    case 1: return regions.ActiveVpdNvram;
    case 2: return regions.ActiveNpivConfig01;
    case 3: return regions.ActiveNpivConfig23;
    case 4: return regions.ActiveNVMeParameters;
    default: return 0;
    }
}

// The auxiliary switch. `written` names the copy other than the one the
// record has in force instead of inverting the component's bit: a write
// whose activation is held back leaves the record as it was, so a second
// write goes to the same copy and must not switch back.
static uint32_t aux_switch(CoreDevice *dev, ActiveRegionsInfo *regions, uint8_t refresh, uint8_t mask, bool written)
{
    if (dev == nullptr)
        return (uint32_t)FI_ERR_NO_DEVICE;
    if (CoreGetKZPType(dev) < 27) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateAuxImageStatus: Command not supported with HBA %d (%s)",
                       dev->DeviceInstance, dev->DeviceNodeProperty.Model);
        return (uint32_t)FI_ERR_NOT_SUPPORTED;
    }
    // From the first read to the last write, no other switch or region
    // write-back of this process runs.
    std::lock_guard<std::recursive_mutex> lock(FlashWriteLock());
    uint32_t rc = refresh_regions(dev, regions, refresh);
    if (rc != 0)
        return rc;
    if (regions != nullptr)
        CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateAuxImageStatus: Global=%u BoardConfig=%u VpdNvram=%u NVMe=%u",
                       regions->ActiveGlobalRegions, regions->ActiveBoardConfig, regions->ActiveVpdNvram,
                       regions->ActiveNVMeParameters);

    unsigned bit = 0;
    while (bit < 8 && ((mask >> bit) & 1u) == 0)
        bit++;
    if (bit == 8)
        bit = 0; // no bit set: the board configuration
    uint8_t flip = bit < 5 ? (uint8_t)(1u << bit) : 0;

    StatusRegion ap, as;
    rc = read_pair(dev, "CoreUpdateAuxImageStatus", ap, as, AUX_IMAGE_STATUS_REGION_PRI, AUX_IMAGE_STATUS_REGION_SEC,
                   IMAGE_STATUS_SIGNATURE_AUX);
    if (rc != 0)
        return rc;

    bool ap_current;
    if (ap.mask() == 1 && as.mask() == 0)
        ap_current = true;
    else if (ap.mask() == 0 && as.mask() == 1)
        ap_current = false;
    else
        ap_current = ap.generation() >= as.generation();
    uint16_t generation = next_generation(ap.generation(), as.generation());

    StatusRegion &cur = ap_current ? ap : as;
    StatusRegion &other = ap_current ? as : ap;
    // The new current record is built in the other copy's buffer.
    repair(other, cur, IMAGE_STATUS_SIGNATURE_AUX);
    uint8_t *neu = other.bytes();
    uint8_t *old = cur.bytes();
    put16(neu + 1, generation);
    neu[7] = CoreGetToolId();
    neu[5] = (uint8_t)(cur.bytes()[5] ^ flip);
    if (written && flip != 0 && regions != nullptr) {
        const uint8_t in_force = component_in_force(*regions, bit);
        if (in_force == 1)
            neu[5] = (uint8_t)(cur.bytes()[5] | flip);
        else if (in_force == 2)
            neu[5] = (uint8_t)(cur.bytes()[5] & ~flip);
    }
    neu[0] |= 0x01;
    if (!seal(neu)) {
        CoreLogMessage(CORE_MSG_DEBUG, ap_current ? "CoreUpdateAuxImageStatus: Secondary checksum error!"
                                                  : "CoreUpdateAuxImageStatus: Primary checksum error!");
        return (uint32_t)FI_ERR_FAIL;
    }
    old[0] &= (uint8_t)~0x01u;
    if (!seal(old)) {
        CoreLogMessage(CORE_MSG_DEBUG, ap_current ? "CoreUpdateAuxImageStatus: Primary checksum error!"
                                                  : "CoreUpdateAuxImageStatus: Secondary checksum error!");
        return (uint32_t)FI_ERR_FAIL;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateAuxImageStatus: Generation=%u BitMap=0x%x ToolId=%u", generation,
                   neu[5], neu[7]);

    // The primary region always receives the new current record. Only the
    // switch away from the primary copy is read back.
    uint16_t flag = 0;
    int32_t wr = write_region(dev, neu, AUX_IMAGE_STATUS_REGION_PRI, &flag, ap_current);
    if (wr == 0)
        wr = write_region(dev, old, AUX_IMAGE_STATUS_REGION_SEC, &flag, ap_current);
    return (uint32_t)wr;
}

ZC_EXPORT uint32_t CoreUpdateAuxImageStatus(CoreDevice *dev, ActiveRegionsInfo *regions, uint8_t refresh,
                                            uint8_t mask)
{
    return aux_switch(dev, regions, refresh, mask, false);
}

uint32_t core_aux_record_written(CoreDevice *dev, ActiveRegionsInfo *regions, uint8_t refresh, uint8_t mask)
{
    return aux_switch(dev, regions, refresh, mask, true);
}

ZC_EXPORT uint32_t CoreUpdateImageStatus(CoreDevice *dev, ActiveRegionsInfo *regions, uint8_t refresh)
{
    if (dev == nullptr)
        return (uint32_t)FI_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind <= 24) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateImageStatus: Command not supported with HBA %d (%s)",
                       dev->DeviceInstance, dev->DeviceNodeProperty.Model);
        return (uint32_t)FI_ERR_NOT_SUPPORTED;
    }
    std::lock_guard<std::recursive_mutex> lock(FlashWriteLock());
    uint32_t rc = refresh_regions(dev, regions, refresh);
    if (rc != 0)
        return rc;
    uint8_t global = regions != nullptr ? regions->ActiveGlobalRegions : 0;
    uint32_t target = global == 1 ? 2 : 1;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateImageStatus: Active global regions=%u, switching to %u", global,
                   target);

    uint32_t signature = kind == 25 ? IMAGE_STATUS_SIGNATURE_K25 : kind == 27 ? IMAGE_STATUS_SIGNATURE_K27 : 0;
    StatusRegion p, s;
    rc = read_pair(dev, "CoreUpdateImageStatus", p, s, IMAGE_STATUS_REGION_PRI, IMAGE_STATUS_REGION_SEC, signature);
    if (rc != 0)
        return rc;
    uint16_t generation = next_generation(p.generation(), s.generation());

    StatusRegion &on = target == 2 ? s : p;
    StatusRegion &off = target == 2 ? p : s;
    uint32_t on_region = target == 2 ? IMAGE_STATUS_REGION_SEC : IMAGE_STATUS_REGION_PRI;
    uint32_t off_region = target == 2 ? IMAGE_STATUS_REGION_PRI : IMAGE_STATUS_REGION_SEC;
    repair(on, off, signature);
    on.bytes()[0] |= 0x01;
    put16(on.bytes() + 1, generation);
    off.bytes()[0] &= (uint8_t)~0x01u;
    if (!seal(on.bytes()) || !seal(off.bytes())) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateImageStatus: Checksum error!");
        return (uint32_t)FI_ERR_FAIL;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreUpdateImageStatus: Region 0x%x generation %u in force", on_region,
                   generation);
    uint16_t flag = 0;
    int32_t wr = write_region(dev, on.bytes(), on_region, &flag, true);
    if (wr == 0)
        wr = write_region(dev, off.bytes(), off_region, &flag, true);
    return (uint32_t)wr;
}
