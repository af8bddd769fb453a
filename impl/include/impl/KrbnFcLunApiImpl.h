// Implementation of the LUN route "/krbnFcArboliteVexa/fclun".
#pragma once

#include "api/KrbnFcLunApi.h"

namespace server::impl {

using server::Optional;
using server::api::ResponseWriter;

// Answers the LUN request through one override of KrbnFcLunApi, which takes an optional LUN handle
// with no host or port beside it and reports only through the response writer.
class KrbnFcLunApiImpl : public server::api::KrbnFcLunApi {
public:
    explicit KrbnFcLunApiImpl(std::shared_ptr<Pistache::Rest::Router> router);
    ~KrbnFcLunApiImpl() override = default;

    void fcluns(const Optional<std::string> &LunHandle, ResponseWriter &response) override;
};

} // namespace server::impl
