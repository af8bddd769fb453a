// Implementation of the target routes under "/krbnFcArboliteVexa/fctarget".
#pragma once

#include "api/KrbnFcTargetApi.h"

namespace server::impl {

using server::Optional;
using server::api::ResponseWriter;

// Answers the target requests as overrides of KrbnFcTargetApi, with the response writer as the
// only way out for a result. Apart from fctargets, each operation takes three handles in the order
// host, port, target. All three are optional strings, so a swapped pair compiles and any of them
// may be absent.
class KrbnFcTargetApiImpl : public server::api::KrbnFcTargetApi {
public:
    explicit KrbnFcTargetApiImpl(std::shared_ptr<Pistache::Rest::Router> router);
    ~KrbnFcTargetApiImpl() override = default;

    // Takes the target handle alone, with no host or port to narrow it.
    void fctargets(const Optional<std::string> &TargetHandle, ResponseWriter &response) override;
    void gettargetlinkspeed(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response) override;
    void gettargetplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response) override;
    void gettargetplwtstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response) override;
    // The link speed follows the three handles that gettargetlinkspeed also takes; being Optional,
    // a missing speed can be told from a speed of 0.
    void settargetlinkspeed(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, const Optional<int32_t> &LinkSpeed, ResponseWriter &response) override;
    void verify_host_port_target_handle(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response) override;
};

} // namespace server::impl
