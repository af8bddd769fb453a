// The one commit of a port's NVRAM image: adapter-specific fields kept,
// image written, auxiliary image status recorded on the newest chips,
// firmware asked to take it, image re-read; the re-read of a port's image
// and the reboot notice of the last commit.
#include <string.h>

#include "adapter_lock.h"
#include "config.h"
#include "../flashimage/flashimage.h"
#include "nvram_image.h"
#include "read_scope.h"

namespace {

// Kept per thread: the daemon's two workers each ask about their own
// commit right after it.
thread_local uint32_t t_noRebootRequired = 0;

// The NVRAM/VPD component of the auxiliary image status.
const uint8_t kAuxNvramComponent = 0x02;

uint32_t commit_exit(uint32_t status)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: return with status=%d", (int)status);
    return status;
}

uint32_t word_sum(const uint8_t *image, uint32_t size)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 4 <= size; i += 4)
        sum += (uint32_t)image[i] | (uint32_t)image[i + 1] << 8 | (uint32_t)image[i + 2] << 16 |
               (uint32_t)image[i + 3] << 24;
    return sum;
}

// The seal of an image as the definition-file builder makes it: a 256-byte
// image keeps the low byte of its word sum (taken with that byte 0) in its
// last byte; a larger one has words summing to 0 through its last word.
bool is_sealed(const uint8_t *image, uint32_t size)
{
    if (size == CFG_NVRAM_SIZE_SMALL) {
        uint8_t *last = const_cast<uint8_t *>(image) + size - 1;
        uint8_t kept = *last;
        *last = 0;
        uint8_t want = (uint8_t)word_sum(image, size);
        *last = kept;
        return kept == want;
    }
    return size >= 4 && size % 4 == 0 && word_sum(image, size) == 0;
}

void reseal(uint8_t *image, uint32_t size)
{
    if (size == CFG_NVRAM_SIZE_SMALL) {
        image[size - 1] = 0;
        image[size - 1] = (uint8_t)word_sum(image, size);
        return;
    }
    uint8_t *at = image + size - 4;
    memset(at, 0, 4);
    uint32_t ck = 0u - word_sum(image, size);
    for (int i = 0; i < 4; i++)
        at[i] = (uint8_t)(ck >> (8 * i));
}

} // namespace

uint32_t cfg_nvram_size(const CoreDevice *dev) { return CoreGetKZPType(dev) < 8 ? CFG_NVRAM_SIZE_SMALL : CFG_NVRAM_SIZE; }

ZC_EXPORT uint32_t IsNoRebootRequired(void) { return t_noRebootRequired; }

ZC_EXPORT void SetNoRebootRequired(uint32_t value) { t_noRebootRequired = value; }

ZC_EXPORT uint32_t updateNVRam(CoreDevice *dev, uint8_t *image, uint32_t size, uint32_t option, uint16_t reload)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: enter with bufsize=%d, option=%d", (int)size, (int)option);
    WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: Chip Id=0x%x", dev->DeviceChipProperty.DeviceId);
    AdapterConfigLock lock(dev);
    bool sealed = image != nullptr && is_sealed(image, size);
    if (PreserveNvramData(dev, image, option) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: Unable to preserve NVRAM Data!");
        return commit_exit(CFG_ERR_NVRAM_PRESERVE);
    }
    // The kept fields change what the caller's checksum covered; a port
    // whose driver stores the image as given needs it sealed again.
    if (sealed && !is_sealed(image, size))
        reseal(image, size);
    SDStatus st = SDUpdateNVRam(dev->DeviceHandle, 1, 3, image, size);
    core_scope_forget();
    if (st != SD_OK)
        return commit_exit(st);
    if (kind > 26) {
        ActiveRegionsInfo regions;
        memset(&regions, 0, sizeof(regions));
        if (core_aux_record_written(dev, &regions, 1, kAuxNvramComponent) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: Unable to update aux image status!");
            return commit_exit(CFG_ERR_NVRAM_COMMIT);
        }
    }
    if (reload == 0) {
        SetNoRebootRequired(0);
    } else {
        st = SDReloadNvramAndInitFw(dev->DeviceHandle, 0);
        core_scope_forget();
        WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: SDReloadNvramAndInitFw() return 0x%x (%s)", st,
                       SDGetErrorString(st));
        if (st == SD_OK) {
            SetNoRebootRequired(1);
        } else {
            SetNoRebootRequired(0);
            if (st != SD_ERR_NOT_ACTIVATED)
                return commit_exit(CFG_ERR_NVRAM_COMMIT);
        }
    }
    std::vector<uint8_t> fresh(size > CFG_NVRAM_SIZE ? size : CFG_NVRAM_SIZE);
    if (core_read_nvram_image(dev, CoreImage::Current, 0, 1, fresh.data(), size) != SD_OK) {
        WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: Unable to query adapter NVRAM after update!");
        return commit_exit(CFG_ERR_NVRAM_READ);
    }
    return commit_exit(0);
}

ZC_EXPORT uint32_t PostVerifyHBAParameter(CoreDevice *dev)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    AdapterConfigLock lock(dev);
    uint8_t fresh[CFG_NVRAM_SIZE];
    return core_read_nvram_image(dev, CoreImage::Current, 0, 1, fresh, cfg_nvram_size(dev));
}
