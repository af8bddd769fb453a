// Operations that wait for their own code; each answers 500
// "Operation not implemented" and nothing else.
#include "impl/KrbnFcPortApiImpl.h"
#include "impl/KrbnFcTargetApiImpl.h"

namespace server::impl {

namespace {

void notImplemented(ResponseWriter &response)
{
    response.send(Pistache::Http::Code::Internal_Server_Error, "Operation not implemented");
}

} // namespace

// Waits for the port operation getplwtprofile.
void KrbnFcPortApiImpl::getplwtprofile(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation getplwtstatistics.
void KrbnFcPortApiImpl::getplwtstatistics(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation getplwtstatus.
void KrbnFcPortApiImpl::getplwtstatus(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation resetplwtstatistics.
void KrbnFcPortApiImpl::resetplwtstatistics(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation setprofileactivation.
void KrbnFcPortApiImpl::setprofileactivation(const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation setprofiledriversettings.
void KrbnFcPortApiImpl::setprofiledriversettings(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the target operation gettargetlinkspeed.
void KrbnFcTargetApiImpl::gettargetlinkspeed(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the target operation gettargetplwtstatistics.
void KrbnFcTargetApiImpl::gettargetplwtstatistics(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the target operation gettargetplwtstatus.
void KrbnFcTargetApiImpl::gettargetplwtstatus(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the target operation settargetlinkspeed.
void KrbnFcTargetApiImpl::settargetlinkspeed(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, ResponseWriter &response)
{
    notImplemented(response);
}

} // namespace server::impl
