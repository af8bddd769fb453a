// Definition of the test double of lock_hooks.h.
#include <dlfcn.h>
#include <stdint.h>

#include "lock_hooks.h"

std::atomic<int> g_refuseLocks{0};
std::atomic<int> g_lockCalls{0};

extern "C" uint32_t zelta_LockAccessMutex(int32_t id, uint32_t timeout)
{
    g_lockCalls++;
    if (g_refuseLocks > 0) {
        g_refuseLocks--;
        return 1;
    }
    using Fn = uint32_t (*)(int32_t, uint32_t);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "zelta_LockAccessMutex"));
    return real(id, timeout);
}
