// The adapter inventory: library initialisation, the host description and
// its end at process exit. The list rebuilds are in InventoryLists.cpp.
#include "impl/AdapterInitializer.h"

#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <syslog.h>

namespace server::common {

AdapterInitializer &AdapterInitializer::instance()
{
    static AdapterInitializer inventory;
    return inventory;
}

AdapterInitializer::AdapterInitializer()
{
    LogInit();
    ZELTA_Initialize(1, nullptr);
}

AdapterInitializer::~AdapterInitializer()
{
    ZELTA_Uninitialize();
}

bool AdapterInitializer::initialize()
{
    return true;
}

namespace {

void logNumber(const char *name, uint32_t value, const std::string &text)
{
    syslog(LOG_INFO, " %s = %u", name, value);
    syslog(LOG_INFO, " In stringStream %s = %s", name, text.c_str());
}

} // namespace

int AdapterInitializer::retrieveHostInfo()
{
    syslog(LOG_INFO, "AdapterInitializer::retrieveHostInfo entered");
    const std::string na = "N/A";
    std::vector<std::string> adapterInfo;
    std::vector<std::string> adapterList;

    ZeltaHostInfo host;
    memset(&host, 0, sizeof host);
    host.Version = 1;
    if (ZELTA_GetHostInfo(&host) != 0)
        return 0;
    ZeltaSystemInfo system;
    memset(&system, 0, sizeof system);
    if (ZELTA_GetSystemInfo(&system) != 0)
        return 0;

    syslog(LOG_INFO, "AdapterInitializer::retrieveHostInfo setting up host info");
    m_hostHandle = host.HostID;

    // The OS layer hands the names over as they are; a name that is no
    // valid UTF-8 is kept readable rather than refused by the JSON writer.
    const std::string hostName = server::impl::fieldText(host.HostName);
    const std::string release = server::impl::fieldText(host.OSVersion);
    const std::string major = std::to_string(system.Linux.MajorVersion);
    const std::string minor = std::to_string(system.Linux.MinorVersion);
    const std::string product = std::to_string(system.Linux.ProductType);

    m_hostInfo.setHostHandle(std::to_string(m_hostHandle));
    // "IsAdmin" describes the account of each request; the host request sets it.
    m_hostInfo.setOperatingSystem(system.OperatingSystem);
    m_hostInfo.setArchitecture(system.Architecture);
    logNumber("MajorVersion", system.Linux.MajorVersion, major);
    m_hostInfo.setMajorVersion(major);
    logNumber("MinorVersion", system.Linux.MinorVersion, minor);
    m_hostInfo.setMinorVersion(minor);
    logNumber("ProductType", system.Linux.ProductType, product);
    m_hostInfo.setProductType(product);
    m_hostInfo.setosVersion(release);
    m_hostInfo.setBuildNumber(na);
    m_hostInfo.setPlatformId(na);
    m_hostInfo.setServicePackMajor(na);
    m_hostInfo.setServicePackMinor(na);
    m_hostInfo.setSuiteMask(na);
    m_hostInfo.setHostName(hostName);
    m_hostInfo.setHostVersion(release);
    m_hostInfo.setProviderVersion("v2.0.10.0");
    m_hostInfo.setAgentVersion(na);

    TSSR_ZELTA_ADAPTER *adapters = nullptr;
    uint32_t count = 0;
    if (KRBN_FC_PRVDR_GetAdapterListOnHost(m_hostHandle, &adapters, &count) == 0) {
        if (adapters == nullptr) {
            adapterInfo.push_back("[No Fibre Channel Adapter Found]");
            adapterList.push_back("0");
        }
        for (const TSSR_ZELTA_ADAPTER *a = adapters; a != nullptr; a = a->pNext) {
            char identity[256];
            snprintf(identity, sizeof identity, "[KRBNFC_Adapter.HostHandle=%u,AdapterHandle=%llu]", m_hostHandle,
                     static_cast<unsigned long long>(a->AdapterHandle));
            adapterInfo.push_back(identity);
            adapterList.push_back(std::to_string(a->AdapterHandle));
        }
    }
    KRBN_FC_PRVDR_FreeAdapterList(adapters);
    m_hostInfo.setAdapterInfo(adapterInfo);
    m_hostInfo.setAdapterList(adapterList);

    // Nothing here may end the daemon: a trace that cannot be written is
    // reported and the start-up goes on.
    try {
        nlohmann::json document = nlohmann::json::object();
        to_json(document, m_hostInfo);
        syslog(LOG_ERR, "AdapterInitializer::retrieveHostInfo - fchost data: %s",
               server::impl::compactJson(document).c_str());
    } catch (const std::exception &e) {
        syslog(LOG_ERR, "AdapterInitializer::retrieveHostInfo - fchost data not written: %s", e.what());
    }
    return 0;
}

} // namespace server::common
