// Implementation of the host routes under "/krbnFcArboliteVexa/host".
#pragma once

#include "api/KrbnFcHostInfoApi.h"

namespace server::impl {

using server::Optional;
using server::api::ResponseWriter;

// Answers the host requests as overrides of KrbnFcHostInfoApi, each writing its result to the
// response writer because nothing is returned. The host method takes no handle at all, while the
// other two work from a single optional host handle.
class KrbnFcHostInfoApiImpl : public server::api::KrbnFcHostInfoApi {
public:
    explicit KrbnFcHostInfoApiImpl(std::shared_ptr<Pistache::Rest::Router> router);
    ~KrbnFcHostInfoApiImpl() override = default;

    void host(ResponseWriter &response) override;
    void synchost(const Optional<std::string> &HostHandle, ResponseWriter &response) override;
    void verify_host_handle(const Optional<std::string> &HostHandle, ResponseWriter &response) override;
};

} // namespace server::impl
