// Operations that wait for their own code; each answers 500
// "Operation not implemented" and nothing else.
#include "impl/KrbnFcAdapterApiImpl.h"
#include "impl/KrbnFcPortApiImpl.h"

namespace server::impl {

namespace {

void notImplemented(ResponseWriter &response)
{
    response.send(Pistache::Http::Code::Internal_Server_Error, "Operation not implemented");
}

} // namespace

// Waits for the adapter operation get_flash_information.
void KrbnFcAdapterApiImpl::get_flash_information(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the adapter operation getpersonality_information.
void KrbnFcAdapterApiImpl::getpersonality_information(const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the adapter operation save_adapter_config.
void KrbnFcAdapterApiImpl::save_adapter_config(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the adapter operation save_adapter_mpifw_dump.
void KrbnFcAdapterApiImpl::save_adapter_mpifw_dump(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the adapter operation save_adapter_riscfw_dump.
void KrbnFcAdapterApiImpl::save_adapter_riscfw_dump(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the adapter operation setdapter_config.
void KrbnFcAdapterApiImpl::setdapter_config(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the adapter operation update_flash.
void KrbnFcAdapterApiImpl::update_flash(const Optional<std::string> &, const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, ResponseWriter &response)
{
    notImplemented(response);
}

// Waits for the adapter operation updatepersonality_information.
void KrbnFcAdapterApiImpl::updatepersonality_information(const Optional<std::string> &, const Optional<std::string> &, const Optional<int32_t> &, ResponseWriter &response)
{
    notImplemented(response);
}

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
