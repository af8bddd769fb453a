// Implementation of the host routes under "/krbnFcArboliteVexa/host".
#include "impl/KrbnFcHostInfoApiImpl.h"

namespace server::impl {

KrbnFcHostInfoApiImpl::KrbnFcHostInfoApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcHostInfoApi(std::move(router)) {}

} // namespace server::impl
