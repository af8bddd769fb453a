// The adapter-list builder of the QoS tests: the library's own, after
// which the vPort entries named in qos_stored() carry the QoS values that
// the tests give them, as a host whose vPorts were set up earlier would.
#include <dlfcn.h>

#include "qos_fixture.h"

std::map<uint8_t, StoredQoS> &qos_stored()
{
    static std::map<uint8_t, StoredQoS> m;
    return m;
}

extern "C" uint32_t CreateAdapterEntryFromNLXDevice(CoreDevice *dev, CoreAdapter *e)
{
    using Fn = uint32_t (*)(CoreDevice *, CoreAdapter *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "CreateAdapterEntryFromNLXDevice"));
    uint32_t rc = real(dev, e);
    if (rc == 0 && e != nullptr && e->InterfaceType == 3) {
        auto it = qos_stored().find(e->WWPN[7]);
        if (it != qos_stored().end()) {
            e->QoSType = it->second.type;
            e->QoSVal = (uint16_t)it->second.value;
            e->QoSSettingEnable = it->second.enable;
            e->QoSSettingLock = it->second.lock;
        }
    }
    return rc;
}
