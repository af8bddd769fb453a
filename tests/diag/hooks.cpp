// Definitions of the test doubles of hooks.h.
#include <dlfcn.h>

#include <vector>

#include "hooks.h"

DiagHooks &diag_hooks()
{
    static DiagHooks h;
    return h;
}

extern "C" SDStatus SDRunDiagLoopbackEx(uint32_t handle, uint32_t unused, uint16_t options, const void *xmit,
                                        uint32_t xfer_len, void *recv, uint32_t recv_len, uint32_t count, void *result)
{
    if (diag_hooks().record_loopback) {
        const uint8_t *p = static_cast<const uint8_t *>(xmit);
        diag_hooks().loopback_calls.push_back({options, std::vector<uint8_t>(p, p + xfer_len), count});
    }
    using Fn = SDStatus (*)(uint32_t, uint32_t, uint16_t, const void *, uint32_t, void *, uint32_t, uint32_t, void *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDRunDiagLoopbackEx"));
    return real(handle, unused, options, xmit, xfer_len, recv, recv_len, count, result);
}

extern "C" SDStatus SDRunDportDiagEx(uint32_t handle, uint32_t unused, void *result)
{
    if (diag_hooks().dport_v1)
        return diag_hooks().dport_v1(handle, unused, result);
    using Fn = SDStatus (*)(uint32_t, uint32_t, void *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDRunDportDiagEx"));
    return real(handle, unused, result);
}
