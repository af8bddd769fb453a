// Definitions of the test doubles of fc_hooks.h: the executable's
// definitions take the place of the libraries' and pass calls on to them.
#include <dlfcn.h>

#include "fc_hooks.h"

FcHooks &fc_hooks()
{
    // The static is built on the first call, so a double called early in start-up still finds a
    // constructed set of empty hooks. It is shared by the whole executable, and a hook left set
    // would reach into the next test; FcTest::TearDown assigns a fresh FcHooks for that reason.
    static FcHooks h;
    return h;
}

namespace {

// RTLD_NEXT starts the search after the object that holds this code, so it finds the library's
// definition. A default lookup could return the double itself, which would then call itself
// without end. Fn must match the function's real signature, because the cast checks nothing.
template <typename Fn>
Fn next(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The unmangled C name is what lets this definition take the library's place at symbol binding.
extern "C" SDStatus SDGetVpd(uint32_t handle, uint16_t port, void *buffer, uint32_t *size)
{
    if (fc_hooks().vpd)
        return fc_hooks().vpd(handle, port, buffer, size);
    // Looked up once, on the first call that no hook takes.
    static auto real = next<SDStatus (*)(uint32_t, uint16_t, void *, uint32_t *)>("SDGetVpd");
    return real(handle, port, buffer, size);
}

extern "C" SDStatus SDGetPortStatisticsFC(uint32_t handle, uint16_t port, const void *address, DeviceStatistics *stats)
{
    if (fc_hooks().port_stats)
        return fc_hooks().port_stats(handle, port, address, stats);
    static auto real =
        next<SDStatus (*)(uint32_t, uint16_t, const void *, DeviceStatistics *)>("SDGetPortStatisticsFC");
    return real(handle, port, address, stats);
}

extern "C" SDStatus SDGetHbaDevicePortProperty(uint32_t handle, uint32_t port, DevicePortProperty *prop)
{
    if (fc_hooks().port_property)
        return fc_hooks().port_property(handle, port, prop);
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, DevicePortProperty *)>("SDGetHbaDevicePortProperty");
    return real(handle, port, prop);
}

extern "C" uint32_t CreateVirtualPortHBA(const CoreDevice *dev)
{
    if (fc_hooks().create_vport)
        return fc_hooks().create_vport(dev);
    static auto real = next<uint32_t (*)(const CoreDevice *)>("CreateVirtualPortHBA");
    return real(dev);
}

extern "C" uint32_t DeleteVirtualPortHBA(const CoreDevice *dev)
{
    if (fc_hooks().delete_vport)
        return fc_hooks().delete_vport(dev);
    static auto real = next<uint32_t (*)(const CoreDevice *)>("DeleteVirtualPortHBA");
    return real(dev);
}

// Goes past the hook, so an iidma_read hook can call it to reach the library; calling
// SDGetTargetIDMALinkSpeed from inside the hook would enter the same hook again.
SDStatus fc_real_iidma_read(uint32_t handle, uint32_t unused, const FcAddress *addr, uint32_t *speed)
{
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, const FcAddress *, uint32_t *)>("SDGetTargetIDMALinkSpeed");
    return real(handle, unused, addr, speed);
}

// The counterpart for an iidma_write hook, which can record or alter a write and still let it
// through.
SDStatus fc_real_iidma_write(uint32_t handle, uint32_t unused, uint16_t op, const FcAddress *addr, uint32_t speed)
{
    static auto real =
        next<SDStatus (*)(uint32_t, uint32_t, uint16_t, const FcAddress *, uint32_t)>("SDSetTargetIDMALinkSpeed");
    return real(handle, unused, op, addr, speed);
}

extern "C" SDStatus SDGetTargetIDMALinkSpeed(uint32_t handle, uint32_t unused, const FcAddress *addr, uint32_t *speed)
{
    if (fc_hooks().iidma_read)
        return fc_hooks().iidma_read(handle, unused, addr, speed);
    return fc_real_iidma_read(handle, unused, addr, speed);
}

extern "C" SDStatus SDSetTargetIDMALinkSpeed(uint32_t handle, uint32_t unused, uint16_t op, const FcAddress *addr,
                                             uint32_t speed)
{
    if (fc_hooks().iidma_write)
        return fc_hooks().iidma_write(handle, unused, op, addr, speed);
    return fc_real_iidma_write(handle, unused, op, addr, speed);
}

extern "C" SDStatus SDGetQoS(uint32_t handle, SDQosTable *table)
{
    if (fc_hooks().qos_read)
        return fc_hooks().qos_read(handle, table);
    static auto real = next<SDStatus (*)(uint32_t, SDQosTable *)>("SDGetQoS");
    return real(handle, table);
}
