// Definition of the double of dump_hooks.h.
#include <dlfcn.h>

#include "dump_hooks.h"

DumpHook &dump_hook()
{
    static DumpHook h;
    return h;
}

SDStatus real_fw_dump(uint32_t handle, uint16_t port, void *buffer, uint32_t *size)
{
    using Fn = SDStatus (*)(uint32_t, uint16_t, void *, uint32_t *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDGetFwDump"));
    return real(handle, port, buffer, size);
}

extern "C" SDStatus SDGetFwDump(uint32_t handle, uint16_t port, void *buffer, uint32_t *size)
{
    if (dump_hook())
        return dump_hook()(handle, port, buffer, size);
    return real_fw_dump(handle, port, buffer, size);
}
