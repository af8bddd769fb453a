// Implementation of the target routes under "/krbnFcArboliteVexa/fctarget".
#include "impl/KrbnFcTargetApiImpl.h"

#include "impl/AdapterInitializer.h"
#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/FcTargetCommonReply.h"
#include "model/FcTargetInfoListReply.h"

#include <syslog.h>

#include <cstring>

namespace server::impl {

KrbnFcTargetApiImpl::KrbnFcTargetApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcTargetApi(std::move(router)) {}

// TargetHandle selects nothing: every target of the host is listed.
void KrbnFcTargetApiImpl::fctargets(const Optional<std::string> &, ResponseWriter &response)
{
    const server::common::TargetDataList targets = server::common::AdapterInitializer::instance().getTargetDataList();
    server::model::FcTargetInfoListReply reply;
    reply.setFcTargetList(targets);
    reply.setFcTargetCount(static_cast<int64_t>(targets.size()));
    reply.setReturnCode(0);
    const std::string body = compactJson(reply.toJsonObject());
    syslog(LOG_DEBUG, "%s - Target Data data response: %s", "KrbnFcTargetApiImpl::fctargets", body.c_str());
    sendJson(response, body);
}

void KrbnFcTargetApiImpl::verify_host_port_target_handle(const Optional<std::string> &HostHandle,
                                                         const Optional<std::string> &PortHandle,
                                                         const Optional<std::string> &TargetHandle,
                                                         ResponseWriter &response)
{
    static const char kName[] = "verify_host_port_target_handle";
    server::model::FcTargetCommonReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const uint32_t targetHandle = hostHandleOf(TargetHandle);

    // By the resolver's rule, handing nothing out.
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: HostHandle = %u, PortHandle = %llu, TargetHandle = %u", kName, __LINE__,
             hostHandle, static_cast<unsigned long long>(portHandle), targetHandle);
    KRBN_FC_PRVDR_STATUS status = KRBN_FC_PRVDR_CheckTargetHandle(portHandle, targetHandle) == 0 ? 0 : 2;

    char message[KRBN_FC_PRVDR_STATUS_TEXT_SIZE];
    memset(message, 0, sizeof message);
    KRBN_FC_PRVDR_GetStatusString(status, message, sizeof message);
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: verify_host_port_target_handle response = %s", kName, __LINE__,
             body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

} // namespace server::impl
