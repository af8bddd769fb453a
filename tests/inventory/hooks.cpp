// Definition of the test double of hooks.h.
#include <dlfcn.h>

#include "hooks.h"

InvHooks &inv_hooks()
{
    static InvHooks h;
    return h;
}

extern "C" SDStatus SDGetTargetIDMALinkSpeed(uint32_t handle, uint32_t unused, const FcAddress *addr, uint32_t *speed)
{
    if (inv_hooks().iidma_read)
        return inv_hooks().iidma_read(handle, unused, addr, speed);
    using Fn = SDStatus (*)(uint32_t, uint32_t, const FcAddress *, uint32_t *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDGetTargetIDMALinkSpeed"));
    return real(handle, unused, addr, speed);
}

// The real read, for hooks that fail only some calls.
SDStatus inv_real_iidma_read(uint32_t handle, uint32_t unused, const FcAddress *addr, uint32_t *speed)
{
    using Fn = SDStatus (*)(uint32_t, uint32_t, const FcAddress *, uint32_t *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDGetTargetIDMALinkSpeed"));
    return real(handle, unused, addr, speed);
}

extern "C" SDStatus SDGetVpd(uint32_t handle, uint16_t port, void *buffer, uint32_t *size)
{
    if (inv_hooks().vpd_read)
        inv_hooks().vpd_read(handle);
    using Fn = SDStatus (*)(uint32_t, uint16_t, void *, uint32_t *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDGetVpd"));
    return real(handle, port, buffer, size);
}
