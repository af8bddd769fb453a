// REST API class of the adapter routes under "/krbnFcArboliteVexa/fcadapter".
#pragma once

#include "api/ApiFrame.h"

#include <memory>

namespace server::api {

class KrbnFcAdapterApi {
public:
    explicit KrbnFcAdapterApi(std::shared_ptr<Pistache::Rest::Router> router);
    virtual ~KrbnFcAdapterApi() = default;
    virtual std::pair<int, std::string> parsingErrorReply(const std::exception &e);
    virtual std::pair<int, std::string> operationErrorReply(const std::exception &e);

    virtual void adapters(const Optional<std::string> &AdapterHandle, ResponseWriter &response) = 0;
    virtual void get_flash_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response) = 0;
    virtual void getpersonality_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response) = 0;
    virtual void save_adapter_config(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &configtype, ResponseWriter &response) = 0;
    virtual void save_adapter_mpifw_dump(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, ResponseWriter &response) = 0;
    virtual void save_adapter_riscfw_dump(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, ResponseWriter &response) = 0;
    virtual void setdapter_config(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &configtype, ResponseWriter &response) = 0;
    virtual void update_flash(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &flag, ResponseWriter &response) = 0;
    virtual void updatepersonality_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<int32_t> &PersonalityType, ResponseWriter &response) = 0;
    virtual void verify_host_adapter_handles(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response) = 0;

    void initRoutes();
    bool CheckAuth(const Request &request);

protected:
    static const std::string base;

private:
    void registerRoutes();
    void unknownRouteHandler(const Request &request, ResponseWriter response);
    void adapters_handler(const Request &request, ResponseWriter response);
    void get_flash_information_handler(const Request &request, ResponseWriter response);
    void getpersonality_information_handler(const Request &request, ResponseWriter response);
    void save_adapter_config_handler(const Request &request, ResponseWriter response);
    void save_adapter_mpifw_dump_handler(const Request &request, ResponseWriter response);
    void save_adapter_riscfw_dump_handler(const Request &request, ResponseWriter response);
    void setdapter_config_handler(const Request &request, ResponseWriter response);
    void update_flash_handler(const Request &request, ResponseWriter response);
    void updatepersonality_information_handler(const Request &request, ResponseWriter response);
    void verify_host_adapter_handles_handler(const Request &request, ResponseWriter response);

    // Routes 2 and 3 refuse a request without both handles.
    static void requireHandles(const Optional<std::string> &HostHandle,
                               const Optional<std::string> &AdapterHandle);
    std::shared_ptr<Pistache::Rest::Router> router;
};

} // namespace server::api
