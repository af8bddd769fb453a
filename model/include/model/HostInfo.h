// JSON model of the managed host's description, nested in HostInfoReply.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_HostInfo(REQ, OPT)                                 \
    OPT(HostHandle, std::string, hostHandleIsSet)                     \
    OPT(IsAdmin, bool, isAdminIsSet)                                  \
    OPT(OperatingSystem, int32_t, operatingSystemIsSet)               \
    OPT(Architecture, int32_t, architectureIsSet)                     \
    OPT(MajorVersion, std::string, majorVersionIsSet)                 \
    OPT(MinorVersion, std::string, minorVersionIsSet)                 \
    OPT(ProductType, std::string, productTypeIsSet)                   \
    OPT(osVersion, std::string, osVersionIsSet)                       \
    OPT(BuildNumber, std::string, buildNumberIsSet)                   \
    OPT(PlatformId, std::string, platformIdIsSet)                     \
    OPT(ServicePackMajor, std::string, servicePackMajorIsSet)         \
    OPT(ServicePackMinor, std::string, servicePackMinorIsSet)         \
    OPT(SuiteMask, std::string, suiteMaskIsSet)                       \
    OPT(AdapterInfo, std::vector<std::string>, adapterInfoIsSet)      \
    OPT(AdapterList, std::vector<std::string>, adapterListIsSet)      \
    OPT(ProviderVersion, std::string, providerVersionIsSet)           \
    OPT(HostName, std::string, hostNameIsSet)                         \
    OPT(HostVersion, std::string, hostVersionIsSet)                   \
    OPT(AgentVersion, std::string, agentVersionIsSet)

namespace server::model {

class HostInfo {
    FCM_MODEL_CLASS(HostInfo, FCM_FIELDS_HostInfo, ::fcm::model::DocumentForm)
};
FCM_MODEL_JSON_DECL(HostInfo)

} // namespace server::model
