// REST API class of the host routes under "/krbnFcArboliteVexa/host".
#pragma once

#include "api/ApiFrame.h"

#include <memory>

namespace server::api {

class KrbnFcHostInfoApi {
public:
    explicit KrbnFcHostInfoApi(std::shared_ptr<Pistache::Rest::Router> router);
    virtual ~KrbnFcHostInfoApi() = default;
    virtual std::pair<int, std::string> parsingErrorReply(const std::exception &e);
    virtual std::pair<int, std::string> operationErrorReply(const std::exception &e);

    virtual void host(ResponseWriter &response) = 0;
    virtual void synchost(const Optional<std::string> &HostHandle, ResponseWriter &response) = 0;
    virtual void verify_host_handle(const Optional<std::string> &HostHandle, ResponseWriter &response) = 0;

    void initRoutes();
    bool CheckAuth(const Request &request);

protected:
    static const std::string base;

private:
    void registerRoutes();
    void unknownRouteHandler(const Request &request, ResponseWriter response);
    void host_handler(const Request &request, ResponseWriter response);
    void synchost_handler(const Request &request, ResponseWriter response);
    void verify_host_handle_handler(const Request &request, ResponseWriter response);

    std::shared_ptr<Pistache::Rest::Router> router;
};

} // namespace server::api
