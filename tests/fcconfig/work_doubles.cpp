// Definitions of the doubles of work_doubles.h: the executable's
// definitions take the place of the library's and pass calls on to it.
#include <dlfcn.h>

#include "work_doubles.h"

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
