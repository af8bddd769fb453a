// Implementation of the LUN route "/krbnFcArboliteVexa/fclun".
#include "impl/KrbnFcLunApiImpl.h"

namespace server::impl {

KrbnFcLunApiImpl::KrbnFcLunApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcLunApi(std::move(router)) {}

} // namespace server::impl
