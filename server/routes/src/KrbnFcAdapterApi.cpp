// Route registration and handlers of the adapter routes under "/krbnFcArboliteVexa/fcadapter".
#include "api/KrbnFcAdapterApi.h"

#include "KrbnFcLog.h"

#include <stdexcept>

namespace server::api {

using namespace Pistache::Rest;

const std::string KrbnFcAdapterApi::base = "";

KrbnFcAdapterApi::KrbnFcAdapterApi(std::shared_ptr<Router> router) : router(std::move(router))
{
    openDaemonSyslog();
}

std::pair<int, std::string> KrbnFcAdapterApi::parsingErrorReply(const std::exception &e)
{
    return mapParsingError(e);
}

std::pair<int, std::string> KrbnFcAdapterApi::operationErrorReply(const std::exception &e)
{
    return mapOperationError(e);
}

void KrbnFcAdapterApi::initRoutes()
{
    registerRoutes();
}

void KrbnFcAdapterApi::registerRoutes()
{
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcadapter",
                Routes::bind(&KrbnFcAdapterApi::adapters_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcadapter/flashinformation",
                Routes::bind(&KrbnFcAdapterApi::get_flash_information_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcadapter/personality",
                Routes::bind(&KrbnFcAdapterApi::getpersonality_information_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcadapter/saveconfig",
                Routes::bind(&KrbnFcAdapterApi::save_adapter_config_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcadapter/savempifwdump",
                Routes::bind(&KrbnFcAdapterApi::save_adapter_mpifw_dump_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcadapter/saveriscfwdump",
                Routes::bind(&KrbnFcAdapterApi::save_adapter_riscfw_dump_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcadapter/setconfig",
                Routes::bind(&KrbnFcAdapterApi::setdapter_config_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcadapter/updateflash",
                Routes::bind(&KrbnFcAdapterApi::update_flash_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcadapter/personality",
                Routes::bind(&KrbnFcAdapterApi::updatepersonality_information_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcadapter/verifyhandles",
                Routes::bind(&KrbnFcAdapterApi::verify_host_adapter_handles_handler, this));
    router->addCustomHandler(Routes::bind(&KrbnFcAdapterApi::unknownRouteHandler, this));
}

bool KrbnFcAdapterApi::CheckAuth(const Request &request)
{
    return checkCredentials(request, false);
}

void KrbnFcAdapterApi::unknownRouteHandler(const Request &, ResponseWriter response)
{
    sendUnknownRoute(response);
}

void KrbnFcAdapterApi::requireHandles(const Optional<std::string> &HostHandle,
                                      const Optional<std::string> &AdapterHandle)
{
    if (!HostHandle)
        throw std::invalid_argument("HostHandle is NULL");
    if (!AdapterHandle)
        throw std::invalid_argument("AdapterHandle is NULL");
}

void KrbnFcAdapterApi::adapters_handler(const Request &request, ResponseWriter response)
{
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Enter %s", __func__, __LINE__, __func__);
    RouteOutcome outcome = runRoute(*this, request, response, &KrbnFcAdapterApi::adapters,
                                    TextParam{"AdapterHandle"});
    // No Exit line after a refusal or after an operation's failure.
    if (outcome == RouteOutcome::Done || outcome == RouteOutcome::HandlerFailed)
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Exit %s", __func__, __LINE__, __func__);
}

void KrbnFcAdapterApi::get_flash_information_handler(const Request &request,
                                                     ResponseWriter response)
{
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Enter %s", __func__, __LINE__, __func__);
    try {
        if (!CheckAuth(request)) {
            sendUnauthorized(response);
            return;
        }
        Optional<std::string> HostHandle = queryText(request, "HostHandle");
        Optional<std::string> AdapterHandle = queryText(request, "AdapterHandle");
        try {
            requireHandles(HostHandle, AdapterHandle);
            get_flash_information(HostHandle, AdapterHandle, response);
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", __func__, __LINE__);
        } catch (const Pistache::Http::HttpError &e) {
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", __func__, __LINE__);
            sendPlain(response, e.code(), e.reason());
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", __func__, __LINE__);
            return;
        } catch (const std::exception &e) {
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", __func__, __LINE__);
            auto reply = operationErrorReply(e);
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", __func__, __LINE__);
            sendPlain(response, reply.first, reply.second);
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", __func__, __LINE__);
            return;
        }
    } catch (const std::exception &e) {
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", __func__, __LINE__);
        sendPlain(response, 500, e.what());
    }
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Exit %s", __func__, __LINE__, __func__);
}

void KrbnFcAdapterApi::getpersonality_information_handler(const Request &request,
                                                          ResponseWriter response)
{
    try {
        if (!CheckAuth(request)) {
            sendUnauthorized(response);
            return;
        }
        Optional<std::string> HostHandle = queryText(request, "HostHandle");
        Optional<std::string> AdapterHandle = queryText(request, "AdapterHandle");
        try {
            requireHandles(HostHandle, AdapterHandle);
            getpersonality_information(HostHandle, AdapterHandle, response);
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

void KrbnFcAdapterApi::save_adapter_config_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcAdapterApi::save_adapter_config,
             TextParam{"HostHandle"},
             TextParam{"AdapterHandle"},
             TextParam{"FileName"},
             IntParam{"configtype"});
}

void KrbnFcAdapterApi::save_adapter_mpifw_dump_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcAdapterApi::save_adapter_mpifw_dump,
             TextParam{"HostHandle"},
             TextParam{"AdapterHandle"},
             TextParam{"FileName"});
}

void KrbnFcAdapterApi::save_adapter_riscfw_dump_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcAdapterApi::save_adapter_riscfw_dump,
             TextParam{"HostHandle"},
             TextParam{"AdapterHandle"},
             TextParam{"FileName"});
}

void KrbnFcAdapterApi::setdapter_config_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcAdapterApi::setdapter_config,
             TextParam{"HostHandle"},
             TextParam{"AdapterHandle"},
             TextParam{"FileName"},
             IntParam{"configtype"});
}

void KrbnFcAdapterApi::update_flash_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcAdapterApi::update_flash,
             TextParam{"HostHandle"},
             TextParam{"AdapterHandle"},
             TextParam{"FileName"},
             IntParam{"flag"});
}

void KrbnFcAdapterApi::updatepersonality_information_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcAdapterApi::updatepersonality_information,
             TextParam{"HostHandle"},
             TextParam{"AdapterHandle"},
             IntParam{"PersonalityType"});
}

void KrbnFcAdapterApi::verify_host_adapter_handles_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcAdapterApi::verify_host_adapter_handles,
             TextParam{"HostHandle"},
             TextParam{"AdapterHandle"});
}

} // namespace server::api
