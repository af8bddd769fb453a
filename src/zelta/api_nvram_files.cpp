// Exported entry points of a port's NVRAM image file.
#include <unistd.h>

#include "zelta.h"

namespace {

// The tree copy carries the device record's leading fields, names included.
const CoreDevice *names_of(const ZeltaDevice *device)
{
    return reinterpret_cast<const CoreDevice *>(device);
}

} // namespace

ZC_EXPORT ZeltaStatus ZELTA_SaveSingleAdapterNVRAMToFile(ZeltaDevice *device, const char *path)
{
    ZeltaProfile p("ZELTA_SaveSingleAdapterNVRAMToFile");
    if (device == nullptr)
        return 15;
    uint32_t st = FC_SaveSingleAdapterNVRAMToFile(names_of(device), path);
    if (st != 0)
        ZLOG_E("FC_SaveSingleAdapterNVRAMToFile() failed with error code = %d", (int)st);
    return st;
}

ZC_EXPORT ZeltaStatus ZELTA_UpdateAdapterNVRAMFromFile(ZeltaDevice *device, const char *path)
{
    ZeltaProfile p("ZELTA_UpdateAdapterNVRAMFromFile");
    if (device == nullptr)
        return 11;
    uint32_t st = 3;
    if (path != nullptr && access(path, F_OK) == 0) {
        ZLOG_D("ZELTA_UpdateAdapterNVRAMFromFile(): Before calling FC_UpdateAdapterNVRAMFromFile()");
        st = FC_UpdateAdapterNVRAMFromFile(names_of(device), path);
        ZLOG_D("ZELTA_UpdateAdapterNVRAMFromFile(): After calling FC_UpdateAdapterNVRAMFromFile()");
    }
    if (st == 0)
        return 0;
    ZLOG_E("FC_UpdateAdapterNVRAMFromFile() failed with error code = %d", (int)st);
    return ZELTA_ERR_OPERATION_FAILED;
}
