// Implementation of the LUN route "/krbnFcArboliteVexa/fclun".
#include "impl/KrbnFcLunApiImpl.h"

#include "impl/AdapterInitializer.h"
#include "impl/ImplText.h"

#include "model/FcLunInfoListReply.h"

#include <syslog.h>

namespace server::impl {

KrbnFcLunApiImpl::KrbnFcLunApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcLunApi(std::move(router)) {}

// LunHandle selects nothing: every LUN of the host is listed.
void KrbnFcLunApiImpl::fcluns(const Optional<std::string> &, ResponseWriter &response)
{
    syslog(LOG_INFO, "KrbnFcLunApiImpl::fcluns entered");
    const server::common::LunDataList luns = server::common::AdapterInitializer::instance().getLunDataList();
    server::model::FcLunInfoListReply reply;
    reply.setFcLunList(luns);
    reply.setFcLunCount(static_cast<int64_t>(luns.size()));
    reply.setReturnCode(0);
    const std::string body = compactJson(reply.toJsonObject());
    syslog(LOG_DEBUG, "KrbnFcLunApiImpl::fcluns - data response: %s", body.c_str());
    sendJson(response, body);
}

} // namespace server::impl
