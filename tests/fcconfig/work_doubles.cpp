// Definitions of the doubles of work_doubles.h: the executable's
// definitions take the place of the library's and pass calls on to it.
#include <dlfcn.h>

#include "work_doubles.h"
#include "flashupdate/flashupdate.h"
#include "templates/templates.h"

WorkDoubles &work_doubles()
{
    static WorkDoubles h;
    return h;
}

namespace {

template <typename Fn>
Fn next(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" uint32_t GetBootDeviceInfo(CoreDevice *dev, HbaParamsInfo *params, uint32_t choice)
{
    if (work_doubles().boot_info)
        return work_doubles().boot_info(dev, params, choice);
    static auto real = next<uint32_t (*)(CoreDevice *, HbaParamsInfo *, uint32_t)>("GetBootDeviceInfo");
    return real(dev, params, choice);
}

extern "C" uint32_t GetNVMeBootDeviceEntries(CoreDevice *dev, FcNVMeBootParams *out)
{
    if (work_doubles().nvme_get)
        return work_doubles().nvme_get(dev, out);
    static auto real = next<uint32_t (*)(CoreDevice *, FcNVMeBootParams *)>("GetNVMeBootDeviceEntries");
    return real(dev, out);
}

extern "C" uint32_t SetNVMeBootDeviceEntries(CoreDevice *dev, const FcNVMeBootParams *in)
{
    if (work_doubles().nvme_set)
        return work_doubles().nvme_set(dev, in);
    static auto real = next<uint32_t (*)(CoreDevice *, const FcNVMeBootParams *)>("SetNVMeBootDeviceEntries");
    return real(dev, in);
}

extern "C" uint32_t UpdateHBAParameters(CoreDevice *dev, const HbaParamsInfo *params)
{
    if (work_doubles().update_params)
        return work_doubles().update_params(dev, params);
    static auto real = next<uint32_t (*)(CoreDevice *, const HbaParamsInfo *)>("UpdateHBAParameters");
    return real(dev, params);
}

// The file members' work functions: the double when set, else the library.
#define FILE_WORK(name)                                                                                               \
    extern "C" uint32_t name(CoreDevice *dev, const char *file)                                                        \
    {                                                                                                                  \
        if (work_doubles().file_work)                                                                                  \
            return work_doubles().file_work(#name, dev, file, 0);                                                      \
        static auto real = next<uint32_t (*)(CoreDevice *, const char *)>(#name);                                      \
        return real(dev, file);                                                                                        \
    }
FILE_WORK(UpdateAdapterNVRAMFromFile)
FILE_WORK(UpdateAdapterFirmwareTableFromFile)
FILE_WORK(UpdateAdapterSerdesRegionFromFile)
FILE_WORK(UpdateAdapterMpiCfgFromDatFile)
FILE_WORK(SaveAdapterSerdesRegionToFile)
FILE_WORK(SaveAdapterFirmwareTableToFile)
FILE_WORK(SaveAdapterMpiCfgToDatFile)
FILE_WORK(SaveSingleAdapterNVRAMToFile)
#undef FILE_WORK

extern "C" uint32_t UpdateAdapterPEPBoardConfigFromFile(const CoreDevice *dev, const char *file, uint32_t option,
                                                       uint32_t kind)
{
    if (work_doubles().file_work)
        return work_doubles().file_work("UpdateAdapterPEPBoardConfigFromFile", const_cast<CoreDevice *>(dev), file,
                                        kind);
    static auto real = next<uint32_t (*)(const CoreDevice *, const char *, uint32_t, uint32_t)>(
        "UpdateAdapterPEPBoardConfigFromFile");
    return real(dev, file, option, kind);
}

extern "C" uint32_t UpdateAdapterFCBoardConfigFromFile(const CoreDevice *dev, const char *file, uint32_t option,
                                                      uint32_t kind)
{
    if (work_doubles().file_work)
        return work_doubles().file_work("UpdateAdapterFCBoardConfigFromFile", const_cast<CoreDevice *>(dev), file,
                                        kind);
    static auto real = next<uint32_t (*)(const CoreDevice *, const char *, uint32_t, uint32_t)>(
        "UpdateAdapterFCBoardConfigFromFile");
    return real(dev, file, option, kind);
}

extern "C" uint32_t RestoreDefaultNVRAM(CoreDevice *dev)
{
    if (work_doubles().file_work)
        return work_doubles().file_work("RestoreDefaultNVRAM", dev, nullptr, 0);
    static auto real = next<uint32_t (*)(CoreDevice *)>("RestoreDefaultNVRAM");
    return real(dev);
}

extern "C" uint32_t DoGlobalNVRAMUpdateAll(const char *file)
{
    if (work_doubles().file_work)
        return work_doubles().file_work("DoGlobalNVRAMUpdateAll", nullptr, file, 0);
    static auto real = next<uint32_t (*)(const char *)>("DoGlobalNVRAMUpdateAll");
    return real(file);
}

extern "C" uint32_t updateOptionROMSingleHBA(CoreDevice *dev, const char *path, uint16_t *count, uint32_t redirect,
                                             uint16_t disable_reset)
{
    if (work_doubles().engine)
        return work_doubles().engine(dev, path, disable_reset);
    static auto real =
        next<uint32_t (*)(CoreDevice *, const char *, uint16_t *, uint32_t, uint16_t)>("updateOptionROMSingleHBA");
    return real(dev, path, count, redirect, disable_reset);
}

extern "C" uint32_t GetMpiConfigTableParams(CoreDevice *dev, uint8_t *params, uint32_t port)
{
    if (work_doubles().mpi_read)
        return work_doubles().mpi_read("GetMpiConfigTableParams", dev, params);
    static auto real = next<uint32_t (*)(CoreDevice *, uint8_t *, uint32_t)>("GetMpiConfigTableParams");
    return real(dev, params, port);
}

extern "C" uint32_t GetV9MMpiConfigTableParams(CoreDevice *dev, uint8_t *params)
{
    if (work_doubles().mpi_read)
        return work_doubles().mpi_read("GetV9MMpiConfigTableParams", dev, params);
    static auto real = next<uint32_t (*)(CoreDevice *, uint8_t *)>("GetV9MMpiConfigTableParams");
    return real(dev, params);
}

SDStatus real_cna_port_data(uint32_t handle, uint32_t port, uint32_t op, void *buf, uint32_t *len)
{
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, uint32_t, void *, uint32_t *)>("SDGetCnaPortData");
    return real(handle, port, op, buf, len);
}

extern "C" SDStatus SDGetCnaPortData(uint32_t handle, uint32_t port, uint32_t op, void *buf, uint32_t *len)
{
    if (work_doubles().cna_port_data)
        return work_doubles().cna_port_data(handle, port, op, buf, len);
    return real_cna_port_data(handle, port, op, buf, len);
}
