// Route registration and handlers of the LUN route "/krbnFcArboliteVexa/fclun".
#include "api/KrbnFcLunApi.h"

namespace server::api {

using namespace Pistache::Rest;

const std::string KrbnFcLunApi::base = "";

KrbnFcLunApi::KrbnFcLunApi(std::shared_ptr<Router> router) : router(std::move(router))
{}

std::pair<int, std::string> KrbnFcLunApi::parsingErrorReply(const std::exception &e)
{
    return mapParsingError(e);
}

std::pair<int, std::string> KrbnFcLunApi::operationErrorReply(const std::exception &e)
{
    return mapOperationError(e);
}

void KrbnFcLunApi::initRoutes()
{
    registerRoutes();
}

void KrbnFcLunApi::registerRoutes()
{
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fclun",
                Routes::bind(&KrbnFcLunApi::fcluns_handler, this));
    router->addCustomHandler(Routes::bind(&KrbnFcLunApi::unknownRouteHandler, this));
}

bool KrbnFcLunApi::CheckAuth(const Request &request)
{
    return checkCredentials(request, false);
}

void KrbnFcLunApi::unknownRouteHandler(const Request &, ResponseWriter response)
{
    sendUnknownRoute(response);
}

void KrbnFcLunApi::fcluns_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcLunApi::fcluns,
             TextParam{"LunHandle"});
}

} // namespace server::api
