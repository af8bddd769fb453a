// The management API's NVRAM file, template and global NVRAM entry points:
// each finds the live port of the command-line device list by its node
// and port names and maps the configuration stores' statuses.
#include <string.h>

#include "../cli/cli.h"
#include "../config/nvram_text.h"

namespace {

CoreDevice *live_device(const CoreDevice *api)
{
    if (api == nullptr)
        return nullptr;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (memcmp(d->DeviceNodeProperty.WWNN, api->DeviceNodeProperty.WWNN, 8) == 0 &&
            memcmp(d->DevicePortProperty.WWPN, api->DevicePortProperty.WWPN, 8) == 0)
            return d;
    return nullptr;
}

} // namespace

ZC_EXPORT uint32_t FC_SaveSingleAdapterNVRAMToFile(const CoreDevice *api, const char *path)
{
    CoreDevice *d = live_device(api);
    if (d == nullptr)
        return 0;
    uint32_t rc = SaveSingleAdapterNVRAMToFile(d, path);
    switch (rc) {
    case 0: return 0;
    case 80: return 110;
    case 286: return 100;
    case 1: return 101;
    case 2: return 102;
    case 5: return 103;
    case 6: return 106;
    case 7: return 121;
    case 13: return 105;
    case 14: return 107;
    case 15: return 108;
    default: return 20;
    }
}

ZC_EXPORT uint32_t FC_UpdateAdapterNVRAMFromFile(const CoreDevice *api, const char *path)
{
    CoreDevice *d = live_device(api);
    if (d == nullptr)
        return 0;
    // The daemon's road never skips the subsystem id check.
    return cfg_load_nvram_file(d, path, 0) == 0 ? 0 : 11;
}

ZC_EXPORT uint32_t FC_DoGlobalNVRAMUpdateAll(const char *path)
{
    bUpdateGlobalNVRAM = 1;
    uint32_t rc = DoGlobalNVRAMUpdateAll(path);
    bUpdateGlobalNVRAM = 0;
    return rc == 0 ? 0 : 11;
}

