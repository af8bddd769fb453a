// Implementation of the adapter routes under "/krbnFcArboliteVexa/fcadapter".
#include "impl/KrbnFcAdapterApiImpl.h"

#include "impl/AdapterInitializer.h"
#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/AdapterInfoListReply.h"
#include "model/VerifyHostAdapterHandlesReply.h"

#include <syslog.h>

namespace server::impl {

KrbnFcAdapterApiImpl::KrbnFcAdapterApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcAdapterApi(std::move(router)) {}

// AdapterHandle selects nothing: every adapter of the host is listed.
void KrbnFcAdapterApiImpl::adapters(const Optional<std::string> &, ResponseWriter &response)
{
    syslog(LOG_INFO, "KrbnFcAdapterApiImpl::adapters entered");
    const server::common::AdapterDataList adapters =
        server::common::AdapterInitializer::instance().getAdapterDataList();
    server::model::AdapterInfoListReply reply;
    reply.setAdapterList(adapters);
    reply.setAdapterCount(static_cast<int64_t>(adapters.size()));
    reply.setReturnCode(0);
    const std::string body = compactJson(reply.toJsonObject());
    syslog(LOG_DEBUG, "KrbnFcAdapterApiImpl::adapters - Adapter data response: %s", body.c_str());
    sendJson(response, body);
}

void KrbnFcAdapterApiImpl::verify_host_adapter_handles(const Optional<std::string> &HostHandle,
                                                       const Optional<std::string> &AdapterHandle,
                                                       ResponseWriter &response)
{
    server::helpers::VerifyHostAdapterHandlesReply reply;
    IMPL_ENTER("verify_host_adapter_handles");
    const uint64_t adapterHandle = portHandleOf(AdapterHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);

    TSSR_ZELTA_ADAPTER *adapters = nullptr;
    uint32_t count = 0;
    int32_t code = 2;
    if (KRBN_FC_PRVDR_GetAdapterListOnHost(hostHandle, &adapters, &count) == 0) {
        for (const TSSR_ZELTA_ADAPTER *a = adapters; a != nullptr; a = a->pNext) {
            if (a->AdapterHandle == adapterHandle) {
                code = 0;
                break;
            }
        }
    }
    KRBN_FC_PRVDR_FreeAdapterList(adapters);
    reply.setReturnCode(code);
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: verify_host_adapter_handles response = %s", "verify_host_adapter_handles",
             __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT("verify_host_adapter_handles");
}

} // namespace server::impl
