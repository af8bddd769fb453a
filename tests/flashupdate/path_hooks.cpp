// Definitions of the test doubles of path_hooks.h.
#include "path_hooks.h"

#include <dlfcn.h>

PathHooks &path_hooks()
{
    static PathHooks h;
    return h;
}

namespace {

template <typename Fn>
Fn real(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

uint32_t record(const char *name, const CoreDevice *dev, uint32_t arg)
{
    path_hooks().calls.push_back(std::string(name) + " " + std::to_string(dev ? dev->DeviceInstance : 999) + " " +
                                 std::to_string(arg));
    if (path_hooks().answer)
        return path_hooks().answer(name, dev);
    auto it = path_hooks().answers.find(name);
    return it == path_hooks().answers.end() ? 0 : it->second;
}

} // namespace

#define PATH_HOOK3(name)                                                                                            \
    extern "C" uint32_t name(CoreDevice *dev, const char *file, uint16_t dr)                                        \
    {                                                                                                               \
        if (path_hooks().armed)                                                                                     \
            return record(#name, dev, dr);                                                                          \
        static auto fn = real<uint32_t (*)(CoreDevice *, const char *, uint16_t)>(#name);                           \
        return fn(dev, file, dr);                                                                                   \
    }

PATH_HOOK3(CNAOptionROMRegionUpdate)
PATH_HOOK3(CNAV9ORevA0ptionROMRegionUpdate)
PATH_HOOK3(CNAPometOptionROMRegionUpdate)
PATH_HOOK3(CNADruneOptionROMRegionUpdate)
PATH_HOOK3(FenokFlashUpdate)
PATH_HOOK3(FenokOnlineFlashUpdate)

extern "C" uint32_t TulpOnlineFlashUpdate(CoreDevice *dev, const char *file, uint16_t dr, int32_t primary)
{
    if (path_hooks().armed)
        return record("TulpOnlineFlashUpdate", dev, dr);
    static auto fn = real<uint32_t (*)(CoreDevice *, const char *, uint16_t, int32_t)>("TulpOnlineFlashUpdate");
    return fn(dev, file, dr, primary);
}

extern "C" uint32_t AnalyzeFlashImageFile(CoreDevice *dev, const char *file, uint32_t flag)
{
    if (path_hooks().armed)
        return record("AnalyzeFlashImageFile", dev, flag);
    static auto fn = real<uint32_t (*)(CoreDevice *, const char *, uint32_t)>("AnalyzeFlashImageFile");
    return fn(dev, file, flag);
}

extern "C" uint32_t PDWKFlashRegionUpdate(CoreDevice *dev, const char *file, uint32_t region)
{
    if (path_hooks().armed)
        return record("PDWKFlashRegionUpdate", dev, region);
    static auto fn = real<uint32_t (*)(CoreDevice *, const char *, uint32_t)>("PDWKFlashRegionUpdate");
    return fn(dev, file, region);
}

extern "C" uint32_t OptionROMRegionUpdate(CoreDevice *dev, const char *file)
{
    if (path_hooks().armed)
        return record("OptionROMRegionUpdate", dev, 0);
    static auto fn = real<uint32_t (*)(CoreDevice *, const char *)>("OptionROMRegionUpdate");
    return fn(dev, file);
}

extern "C" uint32_t DoStdBiosUpdate(CoreDevice *dev, const char *file)
{
    if (path_hooks().armed)
        return record("DoStdBiosUpdate", dev, 0);
    static auto fn = real<uint32_t (*)(CoreDevice *, const char *)>("DoStdBiosUpdate");
    return fn(dev, file);
}

extern "C" uint32_t CheckAdapterFlashUpdateStatus(const CoreDevice *dev, uint32_t flag)
{
    if (path_hooks().port_status)
        return path_hooks().port_status(dev);
    static auto fn = real<uint32_t (*)(const CoreDevice *, uint32_t)>("CheckAdapterFlashUpdateStatus");
    return fn(dev, flag);
}

extern "C" uint32_t GetAdapterLockdownMode(CoreDevice *dev, uint32_t mode, uint8_t *flag)
{
    if (path_hooks().lockdown)
        return path_hooks().lockdown(flag);
    static auto fn = real<uint32_t (*)(CoreDevice *, uint32_t, uint8_t *)>("GetAdapterLockdownMode");
    return fn(dev, mode, flag);
}

extern "C" uint32_t UpdateHBADeviceNodeProperty(CoreDevice *dev)
{
    if (path_hooks().armed) {
        path_hooks().refreshed.push_back(dev->DeviceInstance);
        return 0;
    }
    static auto fn = real<uint32_t (*)(CoreDevice *)>("UpdateHBADeviceNodeProperty");
    return fn(dev);
}
