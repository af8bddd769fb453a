// Definitions of the test doubles of hooks.h.
#include <dlfcn.h>

#include "hooks.h"

ReportHooks &report_hooks()
{
    static ReportHooks h;
    return h;
}

namespace {

// The library's own definition of a function the executable stands over.
template <typename R, typename... A>
R (*real(const char *name, R (*)(A...)))(A...)
{
    return reinterpret_cast<R (*)(A...)>(dlsym(RTLD_NEXT, name));
}

// The hook's answer when one is set, else the library's.
template <typename R, typename... A>
R pass(const std::function<R(A...)> &hook, R (*lib)(A...), A... args)
{
    return hook ? hook(args...) : lib(args...);
}

} // namespace

extern "C" uint32_t SetAdapterAlias(const CoreDevice *dev, const char *alias, uint32_t port)
{
    static auto lib = real("SetAdapterAlias", &SetAdapterAlias);
    return pass(report_hooks().set_alias, lib, dev, alias, port);
}

extern "C" uint32_t isLinux24Kernel(void)
{
    static auto lib = real("isLinux24Kernel", &isLinux24Kernel);
    return pass(report_hooks().linux24, lib);
}

extern "C" uint32_t CoreIsAdapterWithEncryption(const CoreDevice *dev)
{
    static auto lib = real("CoreIsAdapterWithEncryption", &CoreIsAdapterWithEncryption);
    return pass(report_hooks().encryption, lib, dev);
}

extern "C" uint32_t GetAdapterLockdownMode(CoreDevice *dev, uint32_t mode, uint8_t *flag)
{
    static auto lib = real("GetAdapterLockdownMode", &GetAdapterLockdownMode);
    return pass(report_hooks().lockdown, lib, dev, mode, flag);
}

extern "C" uint32_t GetAdapterAsicBoardTemperature(CoreDevice *dev, void *record)
{
    static auto lib = real("GetAdapterAsicBoardTemperature", &GetAdapterAsicBoardTemperature);
    return pass(report_hooks().temperature, lib, dev, record);
}

extern "C" uint32_t GetAdapterFlashMemoBlock(CoreDevice *dev, uint8_t *out)
{
    static auto lib = real("GetAdapterFlashMemoBlock", &GetAdapterFlashMemoBlock);
    return pass(report_hooks().memo, lib, dev, out);
}

extern "C" uint32_t RetrieveMBIVersionFromAdapter(CoreDevice *dev, char *text, uint32_t size)
{
    static auto lib = real("RetrieveMBIVersionFromAdapter", &RetrieveMBIVersionFromAdapter);
    return pass(report_hooks().mbi_text, lib, dev, text, size);
}

extern "C" uint32_t CoreGetPrincipalFabricWWN(const CoreDevice *dev, uint8_t *wwn, uint32_t size)
{
    static auto lib = real("CoreGetPrincipalFabricWWN", &CoreGetPrincipalFabricWWN);
    return pass(report_hooks().principal_fabric, lib, dev, wwn, size);
}

extern "C" uint32_t CoreGetAdjacentFabricWWN(const CoreDevice *dev, uint8_t *wwn, uint32_t size)
{
    static auto lib = real("CoreGetAdjacentFabricWWN", &CoreGetAdjacentFabricWWN);
    return pass(report_hooks().adjacent_fabric, lib, dev, wwn, size);
}

extern "C" SDStatus SDGetHbaDevicePortProperty(uint32_t handle, uint32_t unused, DevicePortProperty *prop)
{
    static auto lib = real("SDGetHbaDevicePortProperty", &SDGetHbaDevicePortProperty);
    SDStatus st = lib(handle, unused, prop);
    if (st == 0 && report_hooks().port_edit)
        report_hooks().port_edit(prop);
    return st;
}
