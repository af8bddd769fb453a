// Implementation of the target routes under "/krbnFcArboliteVexa/fctarget".
#include "impl/KrbnFcTargetApiImpl.h"

namespace server::impl {

KrbnFcTargetApiImpl::KrbnFcTargetApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcTargetApi(std::move(router)) {}

} // namespace server::impl
