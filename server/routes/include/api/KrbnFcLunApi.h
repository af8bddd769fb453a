// REST API class of the LUN route "/krbnFcArboliteVexa/fclun".
#pragma once

#include "api/ApiFrame.h"

#include <memory>

namespace server::api {

class KrbnFcLunApi {
public:
    explicit KrbnFcLunApi(std::shared_ptr<Pistache::Rest::Router> router);
    virtual ~KrbnFcLunApi() = default;
    virtual std::pair<int, std::string> parsingErrorReply(const std::exception &e);
    virtual std::pair<int, std::string> operationErrorReply(const std::exception &e);

    virtual void fcluns(const Optional<std::string> &LunHandle, ResponseWriter &response) = 0;

    void initRoutes();
    bool CheckAuth(const Request &request);

protected:
    static const std::string base;

private:
    void registerRoutes();
    void unknownRouteHandler(const Request &request, ResponseWriter response);
    void fcluns_handler(const Request &request, ResponseWriter response);

    std::shared_ptr<Pistache::Rest::Router> router;
};

} // namespace server::api
