// The daemon's process-wide adapter inventory: the host description read
// once at start-up, and the adapter, port, target and LUN lists that the
// listing operations rebuild from the provider on every request.
#pragma once

#include "model/AdapterData.h"
#include "model/FcLunData.h"
#include "model/FcPortData.h"
#include "model/FcTargetData.h"
#include "model/HostInfo.h"

#include <cstdint>
#include <vector>

struct TSSR_ZELTA_ADAPTER;
struct TSSR_ZELTA_PHYPORT;
struct TSSR_ZELTA_TARGET;
struct TSSR_ZELTA_TARGET_LUN;

namespace server::common {

using AdapterDataList = std::vector<server::model::AdapterData>;
using PortDataList = std::vector<server::model::FcPortData>;
using TargetDataList = std::vector<server::model::FcTargetData>;
using LunDataList = std::vector<server::model::FcLunData>;

class AdapterInitializer {
public:
    static AdapterInitializer &instance();
    virtual ~AdapterInitializer();

    bool initialize();
    int retrieveHostInfo();

    // Read-only once retrieveHostInfo has run in the main thread.
    const server::model::HostInfo &getHostInfo() const { return m_hostInfo; }
    const uint32_t &getHostHandle() const { return m_hostHandle; }

    // Each call builds its list afresh into a list of its own, so two
    // requests never see each other's half-built list.
    AdapterDataList getAdapterDataList();
    PortDataList getPhyPortDataList();
    TargetDataList getTargetDataList();
    LunDataList getLunDataList();

    AdapterInitializer(const AdapterInitializer &) = delete;
    AdapterInitializer &operator=(const AdapterInitializer &) = delete;

private:
    AdapterInitializer();

    void fillAdapterData(const TSSR_ZELTA_ADAPTER *record, AdapterDataList &list);
    void fillPhyPortData(const TSSR_ZELTA_PHYPORT *record, PortDataList &list);
    void fillTargetData(const TSSR_ZELTA_TARGET *record, TargetDataList &list);
    void fillLunData(const TSSR_ZELTA_TARGET_LUN *record, LunDataList &list);

    server::model::HostInfo m_hostInfo;
    uint32_t m_hostHandle = 0;
};

} // namespace server::common
