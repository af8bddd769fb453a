// Operations that wait for their own code; each answers 500
// "Operation not implemented" and nothing else.
#include "impl/KrbnFcPortApiImpl.h"

namespace server::impl {

namespace {

void notImplemented(ResponseWriter &response)
{
    response.send(Pistache::Http::Code::Internal_Server_Error, "Operation not implemented");
}

} // namespace

// Waits for the port operation getdmidata.
void KrbnFcPortApiImpl::getdmidata(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation getrdpdata.
void KrbnFcPortApiImpl::getrdpdata(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation getvpddata.
void KrbnFcPortApiImpl::getvpddata(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation resetctdiagtest.
void KrbnFcPortApiImpl::resetctdiagtest(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation resetechodiagtest.
void KrbnFcPortApiImpl::resetechodiagtest(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation resetlinkstatusdiagtest.
void KrbnFcPortApiImpl::resetlinkstatusdiagtest(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation resetloopbackdiagtest.
void KrbnFcPortApiImpl::resetloopbackdiagtest(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation resetnvramphyport.
void KrbnFcPortApiImpl::resetnvramphyport(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation resetpingdiagtest.
void KrbnFcPortApiImpl::resetpingdiagtest(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation resetreadwritebufferdiagtest.
void KrbnFcPortApiImpl::resetreadwritebufferdiagtest(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation runctdiagtest.
void KrbnFcPortApiImpl::runctdiagtest(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, const Optional<int32_t> &, const Optional<int32_t> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation rundportdiagtest.
void KrbnFcPortApiImpl::rundportdiagtest(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation runechodiagtest.
void KrbnFcPortApiImpl::runechodiagtest(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, const Optional<int32_t> &, const Optional<int32_t> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation runlinkstatusdiagtest.
void KrbnFcPortApiImpl::runlinkstatusdiagtest(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation runloopbackdiagtest.
void KrbnFcPortApiImpl::runloopbackdiagtest(const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, const Optional<int32_t> &, const Optional<int32_t> &, const Optional<int32_t> &, const Optional<int32_t> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation runpingdiagtest.
void KrbnFcPortApiImpl::runpingdiagtest(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, const Optional<int32_t> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the port operation runreadwritediagtest.
void KrbnFcPortApiImpl::runreadwritediagtest(const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, const Optional<int32_t> &, const Optional<int32_t> &, const Optional<int32_t> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

} // namespace server::impl
