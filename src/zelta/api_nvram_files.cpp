// Exported NVRAM, flash region and configuration file entry points.
#include <unistd.h>

#include "zelta.h"

namespace {

bool missing(const char *file) { return file == nullptr || access(file, F_OK) != 0; }

// An update from a file: a missing file is 3 without the FC call; a
// failure is logged under the FC function's name.
template <typename Call>
uint32_t update_call(const char *name, const char *fc_name, const char *file, Call call)
{
    ZeltaProfile p(name);
    uint32_t st = ZELTA_ERR_FILE_NOT_FOUND;
    if (!missing(file)) {
        ZLOG_D("%s(): Before calling %s()", name, fc_name);
        st = call();
        ZLOG_D("%s(): After calling %s()", name, fc_name);
    }
    if (st != 0)
        ZLOG_E("%s() failed with error code = %d", fc_name, (int)st);
    return st;
}

template <typename Call>
uint32_t save_call(const char *name, const char *fc_name, Call call)
{
    ZeltaProfile p(name);
    uint32_t st = call();
    if (st != 0)
        ZLOG_E("%s() failed with error code = %d", fc_name, (int)st);
    return st;
}

} // namespace

ZC_EXPORT ZeltaStatus ZELTA_UpdateAdapterNVRAMFromFile(ZeltaDevice *device, const char *fileName)
{
    uint32_t st = update_call("ZELTA_UpdateAdapterNVRAMFromFile", "FC_UpdateAdapterNVRAMFromFile", fileName,
                              [&] { return FC_UpdateAdapterNVRAMFromFile(device, fileName); });
    return st == 0 ? 0 : ZELTA_ERR_OPERATION_FAILED;
}

ZC_EXPORT ZeltaStatus ZELTA_UpdateAdapterFirmwareTableFromFile(ZeltaDevice *device, const char *fileName)
{
    return update_call("ZELTA_UpdateAdapterFirmwareTableFromFile", "FC_UpdateAdapterFirmwareTableFromFile", fileName,
                       [&] { return FC_UpdateAdapterFirmwareTableFromFile(device, fileName); });
}

ZC_EXPORT ZeltaStatus ZELTA_UpdateSpecificFlashRegionFromFile(ZeltaDevice *device, const char *fileName)
{
    return update_call("ZELTA_UpdateSpecificFlashRegionFromFile", "FC_UpdateSpecificFlashRegionFromFile", fileName,
                       [&] { return FC_UpdateSpecificFlashRegionFromFile(device, fileName); });
}

ZC_EXPORT ZeltaStatus ZELTA_UpdateAdapterMpiCfgFromDatFile(ZeltaDevice *device, const char *fileName)
{
    return update_call("ZELTA_UpdateAdapterMpiCfgFromDatFile", "FC_UpdateAdapterMpiCfgFromDatFile", fileName,
                       [&] { return FC_UpdateAdapterMpiCfgFromDatFile(device, fileName); });
}

ZC_EXPORT ZeltaStatus ZELTA_UpdateAdapterPEPCfgFromFile(ZeltaDevice *device, const char *fileName)
{
    return update_call("ZELTA_UpdateAdapterPEPCfgFromFile", "FC_UpdateAdapterPEPCfgFromFile", fileName,
                       [&] { return FC_UpdateAdapterPEPCfgFromFile(device, fileName); });
}

ZC_EXPORT ZeltaStatus ZELTA_SaveAdapterSerdesRegionToFile(ZeltaDevice *device, const char *fileName)
{
    return save_call("ZELTA_SaveAdapterSerdesRegionToFile", "FC_SaveAdapterSerdesRegionToFile",
                     [&] { return FC_SaveAdapterSerdesRegionToFile(device, fileName); });
}

ZC_EXPORT ZeltaStatus ZELTA_SaveAdapterFirmwareTableToFile(ZeltaDevice *device, const char *fileName)
{
    return save_call("ZELTA_SaveAdapterFirmwareTableToFile", "FC_SaveAdapterFirmwareTableToFile",
                     [&] { return FC_SaveAdapterFirmwareTableToFile(device, fileName); });
}

ZC_EXPORT ZeltaStatus ZELTA_SaveAdapterMpiCfgToDatFile(ZeltaDevice *device, const char *fileName)
{
    return save_call("ZELTA_SaveAdapterMpiCfgToDatFile", "FC_SaveAdapterMpiCfgToDatFile",
                     [&] { return FC_SaveAdapterMpiCfgToDatFile(device, fileName); });
}

ZC_EXPORT ZeltaStatus ZELTA_SaveSingleAdapterNVRAMToFile(ZeltaDevice *device, const char *fileName)
{
    return save_call("ZELTA_SaveSingleAdapterNVRAMToFile", "FC_SaveSingleAdapterNVRAMToFile",
                     [&] { return FC_SaveSingleAdapterNVRAMToFile(device, fileName); });
}

ZC_EXPORT ZeltaStatus ZELTA_RestoreDefaultNVRAM(ZeltaDevice *device)
{
    ZeltaProfile p("ZELTA_RestoreDefaultNVRAM");
    ZLOG_D("ZELTA_RestoreDefaultNVRAM(): Before calling FC_RestoreDefaultNVRAM()");
    uint32_t st = FC_RestoreDefaultNVRAM(device);
    ZLOG_D("ZELTA_RestoreDefaultNVRAM(): After calling FC_RestoreDefaultNVRAM()");
    if (st != 0)
        ZLOG_E("FC_RestoreDefaultNVRAM() failed with error code = %d", (int)st);
    return st;
}

ZC_EXPORT ZeltaStatus ZELTA_DoGlobalNVRAMUpdateAll(const char *fileName)
{
    ZeltaProfile p("ZELTA_DoGlobalNVRAMUpdateAll");
    if (missing(fileName))
        return ZELTA_ERR_FILE_NOT_FOUND;
    return FC_DoGlobalNVRAMUpdateAll(fileName);
}
