// A stand-in for the parts of the management library the list tests
// steer: an adapter tree built in the test, and hooks for a few ZELTA_
// queries. A call whose hook is not set goes to the real library.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "prvdr.h"

namespace libdouble {

struct Hooks {
    bool treeSet = false;
    AdapterEntryList *tree = nullptr;
    std::function<ZeltaStatus(ZeltaSystemInfo *)> systemInfo;
    std::function<ZeltaStatus(ZeltaDevice *, ZeltaLockdownStatus *)> lockdown;
    std::function<ZeltaStatus(ZeltaDevice *, uint8_t *)> componentVersions;
    std::function<ZeltaStatus(ZeltaDevice *, uint8_t *)> memoBlock;
    std::function<ZeltaStatus(ZeltaDevice *, uint16_t *)> temperature;
    std::function<ZeltaStatus(ZeltaDevice *, uint32_t *)> fec;
    std::function<ZeltaStatus(ZeltaDevice *)> refreshStats;
    // The paced statistics refresh, which may answer a wait.
    std::function<ZeltaStatus(ZeltaDevice *, ZeltaStatsPace *)> refreshStatsPaced;
    // The NVMe boot block's read and its paced write.
    std::function<ZeltaStatus(ZeltaDevice *, FcNVMeBootParams *)> nvmeBootGet;
    std::function<ZeltaStatus(ZeltaDevice *, FcNVMeBootParams *, ZeltaStatsPace *)> nvmeBootSet;
    std::function<ZeltaStatus(ZeltaDevice *, uint32_t)> targetRefresh;
    // HBA parameters and boot settings.
    std::function<ZeltaStatus(uint8_t)> bfsMode;
    std::function<ZeltaStatus(ZeltaDevice *, HbaParamsInfo *)> hbaParams;
    std::function<ZeltaStatus(ZeltaDevice *, HbaParamsInfo *)> updateHbaParams;
    std::function<ZeltaStatus(ZeltaDevice *, HbaParamsInfo *)> bootInfo;
    std::function<ZeltaStatus(ZeltaDevice *, HbaParamsInfo *)> setBootInfo;
    std::function<ZeltaStatus(ZeltaDevice *, uint32_t, uint8_t *, uint32_t)> linkSpeedAll;
    std::function<ZeltaStatus(ZeltaDevice *, const char *)> deleteVport;
    std::function<ZeltaStatus(ZeltaDevice *, uint32_t)> fecSet;
    std::function<ZeltaStatus(ZeltaDevice *, uint32_t, uint32_t *)> targetSpeedGet;
    std::function<ZeltaStatus(ZeltaDevice *, uint32_t, uint32_t)> targetSpeedSet;
    std::function<uint32_t(ZeltaDevice *)> dportOption;
    std::function<ZeltaStatus(uint32_t, uint8_t **, uint32_t *)> traceBuffer;
    std::function<ZeltaStatus(ZeltaDevice *, ZeltaNamedStatistic **, uint32_t *)> dceStats;
    // Adapter files, dumps and personality. fileCall stands in for the
    // save and update of every configuration file, named by the ZELTA_
    // function it replaces; dump buffers come from malloc.
    std::function<ZeltaStatus(const char *function, ZeltaDevice *, const char *)> fileCall;
    std::function<ZeltaStatus(ZeltaDevice *, const char *, uint32_t)> optionRomUpdate;
    std::function<ZeltaStatus(uint32_t, uint32_t, uint8_t **, uint32_t *)> fwDump;
    std::function<uint32_t(ZeltaDevice *)> personalityOption;
    std::function<ZeltaStatus(ZeltaDevice *, uint8_t *)> personalityGet;
    std::function<ZeltaStatus(ZeltaDevice *, uint8_t)> personalityChange;
};

// Cleared by every Tree and at the end of every test that sets them.
Hooks &hooks();
void reset();

// An adapter tree owned by the test; released with the object.
class Tree {
public:
    Tree();
    ~Tree();
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;

    AdapterEntryList *root() { return &m_root; }
    // Hands the tree to the provider through ZELTA_GetAdapterList.
    void install();

    AdapterEntry *adapter(const char *serial);
    // An adapter entry without a port list.
    AdapterEntry *bareAdapter(const char *serial);
    PhyPortEntry *port(AdapterEntry *adapter, uint8_t number, uint8_t bus, uint8_t device);
    // A protocol entry whose device carries the ids, handle, instance and WWPN.
    ProtocolEntry *protocol(PhyPortEntry *port, uint16_t deviceId, uint32_t handle, uint32_t instance,
                            const uint8_t (&wwpn)[8], uint16_t interfaceType = 1,
                            uint32_t protocolType = ZELTA_PROTOCOL_FC);
    ZeltaTarget *target(ProtocolEntry *entry, uint32_t portId, const uint8_t (&wwpn)[8], uint16_t roleFlags = 2,
                        uint32_t targetFlags = 1);
    ZeltaLun *lun(ZeltaTarget *target, uint16_t id, uint64_t blocks, uint32_t blockSize, uint8_t type = 0);

private:
    template <typename T>
    T *make()
    {
        T *p = static_cast<T *>(calloc(1, sizeof(T)));
        m_blocks.push_back(p);
        return p;
    }
    AdapterEntryList m_root;
    std::vector<void *> m_blocks;
};

} // namespace libdouble
