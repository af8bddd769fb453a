// Congestion management routes of ports and targets: the PLWT profile and
// its changes, the congestion state and statistics, and their reset.
#include "impl/KrbnFcPortApiImpl.h"
#include "impl/KrbnFcTargetApiImpl.h"

#include "impl/CongestionReplies.h"
#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/FcPortPLWTProfileReply.h"
#include "model/FcPortPLWTStatisticsReply.h"
#include "model/FcPortPLWTStatusReply.h"
#include "model/FcTargetPLWTStatisticsReply.h"
#include "model/FcTargetPLWTStatusReply.h"

#include <cstring>
#include <string>

namespace server::impl {

namespace {

// A change of the port's profile or statistics, for the local host only.
template <typename F>
void portChange(const char *name, uint32_t hostHandle, ResponseWriter &response, F &&change)
{
    char message[256] = {};
    uint32_t status = checkLocalHost(name, hostHandle);
    if (status == 0)
        status = change();
    statusTextUnlessSet(status, message, sizeof message);
    sendPortCommonReply(name, status, message, response);
}

} // namespace

void KrbnFcPortApiImpl::getplwtprofile(const Optional<std::string> &HostHandle,
                                       const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "getplwtprofile";
    server::model::FcPortPLWTProfileReply reply;
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    IMPL_ENTER(kName);
    char message[256] = {};
    TSSR_ZELTA_PORT_PLWT_PROFILE profile;
    memset(&profile, 0, sizeof profile);
    const uint32_t status = KRBN_FC_PRVDR_GetPortPLWTProfile(hostHandle, portHandle, &profile);
    statusTextUnlessSet(status, message, sizeof message);
    reply.setNodeName(fieldText(profile.NodeName));
    reply.setPortName(fieldText(profile.PortName));
    reply.setPortID(fieldText(profile.PortID));
    reply.setPLWTConfigurationStatus(fieldText(profile.ConfigurationStatus));
    reply.setPLWTCongestionProfileManagement(fieldText(profile.ProfileManagement));
    reply.setPLWTCongestionProfileActivation(fieldText(profile.ProfileActivation));
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::getplwtstatistics(const Optional<std::string> &HostHandle,
                                          const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "getplwtstatistics";
    server::model::FcPortPLWTStatisticsReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    TSSR_ZELTA_PORT_PLWT_STATS stats;
    memset(&stats, 0, sizeof stats);
    const uint32_t status = KRBN_FC_PRVDR_GetPortPLWTStats(hostHandle, portHandle, &stats);
    logPortPLWTStats(kName, stats);
    reply.setNodeName(wwnText(stats.NodeName));
    reply.setPortName(wwnText(stats.PortName));
    reply.setPortID(fieldText(stats.PortID));
    reply.setHBAStatus(fieldText(stats.HBAStatus));
    reply.setTimeStamp(fieldText(stats.TimeStamp));
    setPortPLWTCounters(reply, stats, status);
    statusTextUnlessSet(status, message, sizeof message);
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::getplwtstatus(const Optional<std::string> &HostHandle,
                                      const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "getplwtstatus";
    server::model::FcPortPLWTStatusReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[256] = {};
    TSSR_ZELTA_PORT_PLWT_CHECK check;
    memset(&check, 0, sizeof check);
    const uint32_t status = KRBN_FC_PRVDR_GetPortPLWTCheck(hostHandle, portHandle, &check);
    statusTextUnlessSet(status, message, sizeof message);
    reply.setNodeName(wwnText(check.NodeName));
    reply.setPortName(wwnText(check.PortName));
    reply.setPortID(portIdText(check.PortID));
    reply.setHBAStatus(fieldText(check.HBAStatus));
    reply.setCongestionCurrentState(fieldText(check.CongestionCurrentState));
    reply.setCongestionSeverity(fieldText(check.CongestionSeverity));
    reply.setSecondsSinceLastEvent(fieldText(check.SecondsSinceLastEvent));
    reply.setFabricConnectionFlags(fieldText(check.FabricConnectionFlags));
    reply.setLinkIntegrityEvents(fieldText(check.LinkIntegrityEvents));
    reply.setDeliveryNotificationEvents(fieldText(check.DeliveryNotificationEvents));
    reply.setVirtualLane(fieldText(check.VirtualLane));
    reply.setIOThrottling(fieldText(check.IOThrottling));
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::setprofileactivation(const Optional<std::string> &HostHandle,
                                             const Optional<std::string> &PhyPortHandle,
                                             const Optional<int32_t> &CongestionProfileActivation,
                                             ResponseWriter &response)
{
    static const char kName[] = "setprofileactivation";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const int32_t activation = requiredInt(CongestionProfileActivation, "CongestionProfileActivation");
    portChange(kName, hostHandle, response, [&]() -> uint32_t {
        // The profile is one byte: a larger value is refused, not cut.
        if (activation < 0 || activation > 255) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: CongestionProfileActivation %d out of range", kName, __LINE__,
                     activation);
            return KRBN_FC_PRVDR_INVALID_PARAMETER;
        }
        return KRBN_FC_PRVDR_SetPortPLWTProfileActivation(hostHandle, portHandle, static_cast<uint8_t>(activation));
    });
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::setprofiledriversettings(const Optional<std::string> &HostHandle,
                                                 const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "setprofiledriversettings";
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    IMPL_ENTER(kName);
    portChange(kName, hostHandle, response,
               [&]() -> uint32_t { return KRBN_FC_PRVDR_SetPortPLWTProfileManagement(hostHandle, portHandle, 0); });
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::resetplwtstatistics(const Optional<std::string> &HostHandle,
                                            const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "resetplwtstatistics";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    portChange(kName, hostHandle, response,
               [&]() -> uint32_t { return KRBN_FC_PRVDR_ResetPLWTStatistics(hostHandle, portHandle); });
    IMPL_EXIT(kName);
}

void KrbnFcTargetApiImpl::gettargetplwtstatus(const Optional<std::string> &HostHandle,
                                              const Optional<std::string> &PortHandle,
                                              const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    static const char kName[] = "gettargetplwtstatus";
    server::model::FcTargetPLWTStatusReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const uint32_t targetHandle = hostHandleOf(TargetHandle);
    char message[256] = {};
    TSSR_ZELTA_TARGET_PLWT_STATE state;
    memset(&state, 0, sizeof state);
    const uint32_t status = KRBN_FC_PRVDR_GetTargetPLWTCheck(hostHandle, portHandle, targetHandle, &state);
    statusTextUnlessSet(status, message, sizeof message);
    reply.setNodeName(wwnText(state.NodeName));
    reply.setPortName(wwnText(state.PortName));
    reply.setPortID(portIdText(state.PortID));
    reply.setCongestionCurrentState(fieldText(state.CurrentState));
    reply.setSecondsSinceLastEvent(fieldText(state.SecondsSinceLastEvent));
    reply.setLinkIntegrityEvents(fieldText(state.LinkIntegrityEvents));
    reply.setVirtualLane(fieldText(state.VirtualLane));
    reply.setIOThrottling(fieldText(state.IOThrottling));
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

void KrbnFcTargetApiImpl::gettargetplwtstatistics(const Optional<std::string> &HostHandle,
                                                  const Optional<std::string> &PortHandle,
                                                  const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    static const char kName[] = "gettargetplwtstatistics";
    server::model::FcTargetPLWTStatisticsReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const uint32_t targetHandle = hostHandleOf(TargetHandle);

    // The port's statistics' failure shows only as a missing list.
    TSSR_ZELTA_TARGET_PLWT_STATS *list = nullptr;
    uint32_t count = 0;
    KRBN_FC_PRVDR_GetTargetPLWTStats(hostHandle, portHandle, &list, &count);

    char message[128] = {};
    TSSR_ZELTA_TARGET_PLWT_STATE state;
    memset(&state, 0, sizeof state);
    uint32_t status = KRBN_FC_PRVDR_GetTargetPLWTCheck(hostHandle, portHandle, targetHandle, &state);
    statusTextUnlessSet(status, message, sizeof message);

    const TSSR_ZELTA_TARGET_PLWT_STATS *node = nullptr;
    if (list == nullptr) {
        reply.setNodeName(wwnText(state.NodeName));
        reply.setPortName(wwnText(state.PortName));
        reply.setPortID(portIdText(state.PortID));
        reply.setMessage(message);
        reply.setTimeStamp("N/A");
    } else {
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: stats are not NULL", kName, __LINE__);
        // The target the handle names, by the WWPN its check found; by its
        // address only when the check could not tell it.
        for (node = status == KRBN_FC_PRVDR_TARGET_NOT_FOUND ? nullptr : list; node != nullptr; node = node->pNext) {
            uint32_t handle = 0;
            KRBN_FC_PRVDR_GetTargetHandle(&handle, node->PortID, 3);
            if (status == 0 ? memcmp(node->PortName, state.PortName, 8) == 0 : handle == targetHandle)
                break;
        }
        if (node != nullptr) {
            reply.setNodeName(wwnText(node->NodeName));
            reply.setPortName(wwnText(node->PortName));
            reply.setPortID(portIdText(node->PortID));
            reply.setTimeStamp(fieldText(node->TimeStamp));
            reply.setMessage("Success");
            memset(&state, 0, sizeof state);
            status = KRBN_FC_PRVDR_GetTargetPLWTCheck(hostHandle, portHandle, targetHandle, &state);
            memset(message, 0, sizeof message);
            statusTextUnlessSet(status, message, sizeof message);
        } else {
            KRBN_FC_PRVDR_Snprintf(message, sizeof message, sizeof message - 1, "%s", "Target Not found");
            reply.setMessage(message);
            reply.setNodeName("N/A");
            reply.setPortName("N/A");
            reply.setPortID("N/A");
            reply.setTimeStamp("N/A");
        }
    }
    setTargetPLWTCounters(reply, node);
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: Errstr = %s", kName, __LINE__, message);
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    KRBN_FC_PRVDR_FreeTargetPLWTStatsList(list);
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

} // namespace server::impl
