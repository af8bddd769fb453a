// Implementation of the Fibre Channel port routes.
#include "impl/KrbnFcPortApiImpl.h"

namespace server::impl {

KrbnFcPortApiImpl::KrbnFcPortApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcPortApi(std::move(router)) {}

} // namespace server::impl
