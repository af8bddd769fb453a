// The one commit of a port's NVRAM image: adapter-specific fields kept,
// image written, auxiliary image status recorded on the newest chips,
// firmware asked to take it, image re-read; the re-read of a port's image
// and the reboot notice of the last commit.
#include "adapter_lock.h"
#include "config.h"
#include "../flashimage/flashimage.h"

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
    if (PreserveNvramData(dev, image, option) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: Unable to preserve NVRAM Data!");
        return commit_exit(CFG_ERR_NVRAM_PRESERVE);
    }
    SDStatus st = SDUpdateNVRam(dev->DeviceHandle, 1, 3, image, size);
    if (st != SD_OK)
        return commit_exit(st);
    if (kind > 26) {
        ActiveRegionsInfo regions;
        memset(&regions, 0, sizeof(regions));
        if (CoreUpdateAuxImageStatus(dev, &regions, 1, kAuxNvramComponent) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: Unable to update aux image status!");
            return commit_exit(CFG_ERR_NVRAM_COMMIT);
        }
    }
    if (reload == 0) {
        SetNoRebootRequired(0);
    } else {
        st = SDReloadNvramAndInitFw(dev->DeviceHandle, 0);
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
    if (SDGetNVRam(dev->DeviceHandle, 0, 1, dev->DeviceCurrentNVRAM, size) != SD_OK) {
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
    return SDGetNVRam(dev->DeviceHandle, 0, 1, dev->DeviceCurrentNVRAM, cfg_nvram_size(dev));
}
