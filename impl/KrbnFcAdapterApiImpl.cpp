// Implementation of the adapter routes under "/krbnFcArboliteVexa/fcadapter".
#include "impl/KrbnFcAdapterApiImpl.h"

namespace server::impl {

KrbnFcAdapterApiImpl::KrbnFcAdapterApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcAdapterApi(std::move(router)) {}

} // namespace server::impl
