// Route registration and handlers of the target routes under "/krbnFcArboliteVexa/fctarget".
#include "api/KrbnFcTargetApi.h"

namespace server::api {

using namespace Pistache::Rest;

const std::string KrbnFcTargetApi::base = "";

KrbnFcTargetApi::KrbnFcTargetApi(std::shared_ptr<Router> router) : router(std::move(router))
{}

std::pair<int, std::string> KrbnFcTargetApi::parsingErrorReply(const std::exception &e)
{
    return mapParsingError(e);
}

std::pair<int, std::string> KrbnFcTargetApi::operationErrorReply(const std::exception &e)
{
    return mapOperationError(e);
}

void KrbnFcTargetApi::initRoutes()
{
    registerRoutes();
}

void KrbnFcTargetApi::registerRoutes()
{
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fctarget",
                Routes::bind(&KrbnFcTargetApi::fctargets_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fctarget/linkspeed",
                Routes::bind(&KrbnFcTargetApi::gettargetlinkspeed_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fctarget/plwtstatistics",
                Routes::bind(&KrbnFcTargetApi::gettargetplwtstatistics_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fctarget/plwtstatus",
                Routes::bind(&KrbnFcTargetApi::gettargetplwtstatus_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fctarget/linkspeed",
                Routes::bind(&KrbnFcTargetApi::settargetlinkspeed_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fctarget/verifyhandles",
                Routes::bind(&KrbnFcTargetApi::verify_host_port_target_handle_handler, this));
    router->addCustomHandler(Routes::bind(&KrbnFcTargetApi::unknownRouteHandler, this));
}

bool KrbnFcTargetApi::CheckAuth(const Request &request)
{
    return checkCredentials(request, false);
}

void KrbnFcTargetApi::unknownRouteHandler(const Request &, ResponseWriter response)
{
    sendUnknownRoute(response);
}

void KrbnFcTargetApi::fctargets_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcTargetApi::fctargets,
             TextParam{"TargetHandle"});
}

void KrbnFcTargetApi::gettargetlinkspeed_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcTargetApi::gettargetlinkspeed,
             TextParam{"HostHandle"},
             TextParam{"PortHandle"},
             TextParam{"TargetHandle"});
}

void KrbnFcTargetApi::gettargetplwtstatistics_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcTargetApi::gettargetplwtstatistics,
             TextParam{"HostHandle"},
             TextParam{"PortHandle"},
             TextParam{"TargetHandle"});
}

void KrbnFcTargetApi::gettargetplwtstatus_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcTargetApi::gettargetplwtstatus,
             TextParam{"HostHandle"},
             TextParam{"PortHandle"},
             TextParam{"TargetHandle"});
}

void KrbnFcTargetApi::settargetlinkspeed_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcTargetApi::settargetlinkspeed,
             TextParam{"HostHandle"},
             TextParam{"PortHandle"},
             TextParam{"TargetHandle"},
             IntParam{"LinkSpeed"});
}

void KrbnFcTargetApi::verify_host_port_target_handle_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcTargetApi::verify_host_port_target_handle,
             TextParam{"HostHandle"},
             TextParam{"PortHandle"},
             TextParam{"TargetHandle"});
}

} // namespace server::api
