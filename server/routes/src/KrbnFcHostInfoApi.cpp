// Route registration and handlers of the host routes under "/krbnFcArboliteVexa/host".
#include "api/KrbnFcHostInfoApi.h"

#include <syslog.h>

namespace server::api {

using namespace Pistache::Rest;

const std::string KrbnFcHostInfoApi::base = "";

KrbnFcHostInfoApi::KrbnFcHostInfoApi(std::shared_ptr<Router> router) : router(std::move(router))
{
    openDaemonSyslog();
}

std::pair<int, std::string> KrbnFcHostInfoApi::parsingErrorReply(const std::exception &e)
{
    return mapParsingError(e);
}

std::pair<int, std::string> KrbnFcHostInfoApi::operationErrorReply(const std::exception &e)
{
    return mapOperationError(e);
}

void KrbnFcHostInfoApi::initRoutes()
{
    registerRoutes();
}

void KrbnFcHostInfoApi::registerRoutes()
{
    Routes::Get(*router, base + "/krbnFcArboliteVexa/host",
                Routes::bind(&KrbnFcHostInfoApi::host_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/host/sync",
                Routes::bind(&KrbnFcHostInfoApi::synchost_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/host/verifyhandles",
                Routes::bind(&KrbnFcHostInfoApi::verify_host_handle_handler, this));
    router->addCustomHandler(Routes::bind(&KrbnFcHostInfoApi::unknownRouteHandler, this));
}

bool KrbnFcHostInfoApi::CheckAuth(const Request &request)
{
    return checkCredentials(request, true);
}

void KrbnFcHostInfoApi::unknownRouteHandler(const Request &, ResponseWriter response)
{
    sendUnknownRoute(response);
}

void KrbnFcHostInfoApi::host_handler(const Request &request, ResponseWriter response)
{
    syslog(LOG_INFO, "KrbnFcHostInfoApi::host_handler entered");
    try {
        if (!CheckAuth(request)) {
            sendUnauthorized(response);
            return;
        }
        syslog(LOG_INFO, "KrbnFcHostInfoApi::host_handler credential is ok");
        try {
            host(response);
        } catch (const Pistache::Http::HttpError &e) {
            sendPlain(response, e.code(), e.reason());
        } catch (const std::exception &e) {
            auto reply = operationErrorReply(e);
            sendPlain(response, reply.first, reply.second);
        }
    } catch (const std::exception &e) {
        sendPlain(response, 500, e.what());
    }
}

void KrbnFcHostInfoApi::synchost_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcHostInfoApi::synchost,
             TextParam{"HostHandle"});
}

void KrbnFcHostInfoApi::verify_host_handle_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcHostInfoApi::verify_host_handle,
             TextParam{"HostHandle"});
}

} // namespace server::api
