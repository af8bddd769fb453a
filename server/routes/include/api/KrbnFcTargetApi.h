// REST API class of the target routes under "/krbnFcArboliteVexa/fctarget".
#pragma once

#include "api/ApiFrame.h"

#include <memory>

namespace server::api {

class KrbnFcTargetApi {
public:
    explicit KrbnFcTargetApi(std::shared_ptr<Pistache::Rest::Router> router);
    virtual ~KrbnFcTargetApi() = default;
    virtual std::pair<int, std::string> parsingErrorReply(const std::exception &e);
    virtual std::pair<int, std::string> operationErrorReply(const std::exception &e);

    virtual void fctargets(const Optional<std::string> &TargetHandle, ResponseWriter &response) = 0;
    virtual void gettargetlinkspeed(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response) = 0;
    virtual void gettargetplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response) = 0;
    virtual void gettargetplwtstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response) = 0;
    virtual void settargetlinkspeed(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, const Optional<int32_t> &LinkSpeed, ResponseWriter &response) = 0;
    virtual void verify_host_port_target_handle(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response) = 0;

    void initRoutes();
    bool CheckAuth(const Request &request);

protected:
    static const std::string base;

private:
    void registerRoutes();
    void unknownRouteHandler(const Request &request, ResponseWriter response);
    void fctargets_handler(const Request &request, ResponseWriter response);
    void gettargetlinkspeed_handler(const Request &request, ResponseWriter response);
    void gettargetplwtstatistics_handler(const Request &request, ResponseWriter response);
    void gettargetplwtstatus_handler(const Request &request, ResponseWriter response);
    void settargetlinkspeed_handler(const Request &request, ResponseWriter response);
    void verify_host_port_target_handle_handler(const Request &request, ResponseWriter response);

    std::shared_ptr<Pistache::Rest::Router> router;
};

} // namespace server::api
