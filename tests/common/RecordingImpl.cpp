// Test doubles of the five implementation classes and of the adapter
// inventory: every operation answers 200 with a JSON echo of its name and
// its arguments ("op", "args": text, number or null for absent). A text
// argument "!http" makes it throw an HTTP error 418, "!error" a
// std::runtime_error.
#include "impl/KrbnFcAdapterApiImpl.h"
#include "impl/KrbnFcHostInfoApiImpl.h"
#include "impl/KrbnFcPortApiImpl.h"
#include "impl/KrbnFcTargetApiImpl.h"
#include "impl/KrbnFcLunApiImpl.h"
#include "impl/AdapterInitializer.h"

#include "KrbnFcLog.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace server::impl {

namespace {

nlohmann::json arg(const Optional<std::string> &value)
{
    if (!value)
        return nullptr;
    if (*value == "!http")
        throw Pistache::Http::HttpError(418, "teapot says no");
    if (*value == "!error")
        throw std::runtime_error("operation failed");
    return *value;
}

nlohmann::json arg(const Optional<int32_t> &value)
{
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

void reply(ResponseWriter &response, const char *op, const nlohmann::json &args)
{
    nlohmann::json body = {{"op", op}, {"args", args}};
    response.send(Pistache::Http::Code::Ok, body.dump(), MIME(Application, Json));
}

} // namespace

KrbnFcAdapterApiImpl::KrbnFcAdapterApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcAdapterApi(std::move(router)) {}

KrbnFcHostInfoApiImpl::KrbnFcHostInfoApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcHostInfoApi(std::move(router)) {}

KrbnFcPortApiImpl::KrbnFcPortApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcPortApi(std::move(router)) {}

KrbnFcTargetApiImpl::KrbnFcTargetApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcTargetApi(std::move(router)) {}

KrbnFcLunApiImpl::KrbnFcLunApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcLunApi(std::move(router)) {}

void KrbnFcAdapterApiImpl::adapters(const Optional<std::string> &AdapterHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(AdapterHandle));
    reply(response, "adapters", args);
}

void KrbnFcAdapterApiImpl::get_flash_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(AdapterHandle));
    reply(response, "get_flash_information", args);
}

void KrbnFcAdapterApiImpl::getpersonality_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(AdapterHandle));
    reply(response, "getpersonality_information", args);
}

void KrbnFcAdapterApiImpl::save_adapter_config(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &configtype, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(AdapterHandle));
    args.push_back(arg(FileName));
    args.push_back(arg(configtype));
    reply(response, "save_adapter_config", args);
}

void KrbnFcAdapterApiImpl::save_adapter_mpifw_dump(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(AdapterHandle));
    args.push_back(arg(FileName));
    reply(response, "save_adapter_mpifw_dump", args);
}

void KrbnFcAdapterApiImpl::save_adapter_riscfw_dump(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(AdapterHandle));
    args.push_back(arg(FileName));
    reply(response, "save_adapter_riscfw_dump", args);
}

void KrbnFcAdapterApiImpl::setdapter_config(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &configtype, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(AdapterHandle));
    args.push_back(arg(FileName));
    args.push_back(arg(configtype));
    reply(response, "setdapter_config", args);
}

void KrbnFcAdapterApiImpl::update_flash(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &flag, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(AdapterHandle));
    args.push_back(arg(FileName));
    args.push_back(arg(flag));
    reply(response, "update_flash", args);
}

void KrbnFcAdapterApiImpl::updatepersonality_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<int32_t> &PersonalityType, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(AdapterHandle));
    args.push_back(arg(PersonalityType));
    reply(response, "updatepersonality_information", args);
}

void KrbnFcAdapterApiImpl::verify_host_adapter_handles(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(AdapterHandle));
    reply(response, "verify_host_adapter_handles", args);
}

void KrbnFcHostInfoApiImpl::host(ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    reply(response, "host", args);
}

void KrbnFcHostInfoApiImpl::synchost(const Optional<std::string> &HostHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    reply(response, "synchost", args);
}

void KrbnFcHostInfoApiImpl::verify_host_handle(const Optional<std::string> &HostHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    reply(response, "verify_host_handle", args);
}

void KrbnFcPortApiImpl::disablebbcr(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "disablebbcr", args);
}

void KrbnFcPortApiImpl::enablebbcr(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &BBCreditRecoveryCount, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(BBCreditRecoveryCount));
    reply(response, "enablebbcr", args);
}

void KrbnFcPortApiImpl::fcports(const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(PhyPortHandle));
    reply(response, "fcports", args);
}

void KrbnFcPortApiImpl::getbbcrstats(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getbbcrstats", args);
}

void KrbnFcPortApiImpl::getbeaconstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getbeaconstatus", args);
}

void KrbnFcPortApiImpl::getdmidata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getdmidata", args);
}

void KrbnFcPortApiImpl::getdport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getdport", args);
}

void KrbnFcPortApiImpl::getfcportstats(const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(PhyPortHandle));
    reply(response, "getfcportstats", args);
}

void KrbnFcPortApiImpl::getfecmode(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getfecmode", args);
}

void KrbnFcPortApiImpl::getfecstats(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getfecstats", args);
}

void KrbnFcPortApiImpl::getportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getportbiosbootconfig", args);
}

void KrbnFcPortApiImpl::getportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getportnvmebootconfig", args);
}

void KrbnFcPortApiImpl::getportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getportparameters", args);
}

void KrbnFcPortApiImpl::getportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getportuefibootconfig", args);
}

void KrbnFcPortApiImpl::getrdpdata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getrdpdata", args);
}

void KrbnFcPortApiImpl::getplwtprofile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getplwtprofile", args);
}

void KrbnFcPortApiImpl::getplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getplwtstatistics", args);
}

void KrbnFcPortApiImpl::getplwtstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getplwtstatus", args);
}

void KrbnFcPortApiImpl::getvpddata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "getvpddata", args);
}

void KrbnFcPortApiImpl::resetctdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "resetctdiagtest", args);
}

void KrbnFcPortApiImpl::resetechodiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "resetechodiagtest", args);
}

void KrbnFcPortApiImpl::resetfeccountersphyport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "resetfeccountersphyport", args);
}

void KrbnFcPortApiImpl::resetlinkstatusdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "resetlinkstatusdiagtest", args);
}

void KrbnFcPortApiImpl::resetloopbackdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "resetloopbackdiagtest", args);
}

void KrbnFcPortApiImpl::resetnvramphyport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "resetnvramphyport", args);
}

void KrbnFcPortApiImpl::resetpingdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "resetpingdiagtest", args);
}

void KrbnFcPortApiImpl::resetreadwritebufferdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "resetreadwritebufferdiagtest", args);
}

void KrbnFcPortApiImpl::resetplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "resetplwtstatistics", args);
}

void KrbnFcPortApiImpl::runctdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, const Optional<int32_t> &CTDiagType, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(TargetWWPN));
    args.push_back(arg(iIteration));
    args.push_back(arg(iStopOnError));
    args.push_back(arg(CTDiagType));
    reply(response, "runctdiagtest", args);
}

void KrbnFcPortApiImpl::rundportdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "rundportdiagtest", args);
}

void KrbnFcPortApiImpl::runechodiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, const Optional<int32_t> &iAddressType, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(TargetWWPN));
    args.push_back(arg(iIteration));
    args.push_back(arg(iStopOnError));
    args.push_back(arg(iAddressType));
    reply(response, "runechodiagtest", args);
}

void KrbnFcPortApiImpl::runlinkstatusdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "runlinkstatusdiagtest", args);
}

void KrbnFcPortApiImpl::runloopbackdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &iNumberOfTest, const Optional<int32_t> &iTestType, const Optional<int32_t> &iPatternType, const Optional<int32_t> &iLoopBackType, const Optional<int32_t> &iDataSize, const Optional<std::string> &acTestPattern, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(iNumberOfTest));
    args.push_back(arg(iTestType));
    args.push_back(arg(iPatternType));
    args.push_back(arg(iLoopBackType));
    args.push_back(arg(iDataSize));
    args.push_back(arg(acTestPattern));
    reply(response, "runloopbackdiagtest", args);
}

void KrbnFcPortApiImpl::runpingdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(TargetWWPN));
    args.push_back(arg(iIteration));
    args.push_back(arg(iStopOnError));
    reply(response, "runpingdiagtest", args);
}

void KrbnFcPortApiImpl::runreadwritediagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &iNumberOfTest, const Optional<int32_t> &iTestIncrement, const Optional<int32_t> &iPatternType, const Optional<int32_t> &iDataSize, const Optional<std::string> &acTestPattern, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(iNumberOfTest));
    args.push_back(arg(iTestIncrement));
    args.push_back(arg(iPatternType));
    args.push_back(arg(iDataSize));
    args.push_back(arg(acTestPattern));
    reply(response, "runreadwritediagtest", args);
}

void KrbnFcPortApiImpl::saveportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(FileName));
    reply(response, "saveportbiosbootconfig", args);
}

void KrbnFcPortApiImpl::saveportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(FileName));
    reply(response, "saveportnvmebootconfig", args);
}

void KrbnFcPortApiImpl::saveportnvramtofile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FilePath, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(FilePath));
    reply(response, "saveportnvramtofile", args);
}

void KrbnFcPortApiImpl::saveportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(FileName));
    reply(response, "saveportparameters", args);
}

void KrbnFcPortApiImpl::saveportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(FileName));
    reply(response, "saveportuefibootconfig", args);
}

void KrbnFcPortApiImpl::setportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(FileName));
    reply(response, "setportbiosbootconfig", args);
}

void KrbnFcPortApiImpl::setportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(FileName));
    reply(response, "setportnvmebootconfig", args);
}

void KrbnFcPortApiImpl::setportnvramfromfile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FilePath, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(FilePath));
    reply(response, "setportnvramfromfile", args);
}

void KrbnFcPortApiImpl::setportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(FileName));
    reply(response, "setportparameters", args);
}

void KrbnFcPortApiImpl::setportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(FileName));
    reply(response, "setportuefibootconfig", args);
}

void KrbnFcPortApiImpl::setprofileactivation(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &CongestionProfileActivation, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(CongestionProfileActivation));
    reply(response, "setprofileactivation", args);
}

void KrbnFcPortApiImpl::setprofiledriversettings(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "setprofiledriversettings", args);
}

void KrbnFcPortApiImpl::updatebeaconstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &BeaconStatus, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(BeaconStatus));
    reply(response, "updatebeaconstatus", args);
}

void KrbnFcPortApiImpl::updatedport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &Value, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(Value));
    reply(response, "updatedport", args);
}

void KrbnFcPortApiImpl::updatefecmode(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &Mode, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    args.push_back(arg(Mode));
    reply(response, "updatefecmode", args);
}

void KrbnFcPortApiImpl::verify_host_phy_port_handles(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PhyPortHandle));
    reply(response, "verify_host_phy_port_handles", args);
}

void KrbnFcTargetApiImpl::fctargets(const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(TargetHandle));
    reply(response, "fctargets", args);
}

void KrbnFcTargetApiImpl::gettargetlinkspeed(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PortHandle));
    args.push_back(arg(TargetHandle));
    reply(response, "gettargetlinkspeed", args);
}

void KrbnFcTargetApiImpl::gettargetplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PortHandle));
    args.push_back(arg(TargetHandle));
    reply(response, "gettargetplwtstatistics", args);
}

void KrbnFcTargetApiImpl::gettargetplwtstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PortHandle));
    args.push_back(arg(TargetHandle));
    reply(response, "gettargetplwtstatus", args);
}

void KrbnFcTargetApiImpl::settargetlinkspeed(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, const Optional<int32_t> &LinkSpeed, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PortHandle));
    args.push_back(arg(TargetHandle));
    args.push_back(arg(LinkSpeed));
    reply(response, "settargetlinkspeed", args);
}

void KrbnFcTargetApiImpl::verify_host_port_target_handle(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(HostHandle));
    args.push_back(arg(PortHandle));
    args.push_back(arg(TargetHandle));
    reply(response, "verify_host_port_target_handle", args);
}

void KrbnFcLunApiImpl::fcluns(const Optional<std::string> &LunHandle, ResponseWriter &response)
{
    nlohmann::json args = nlohmann::json::array();
    args.push_back(arg(LunHandle));
    reply(response, "fcluns", args);
}

} // namespace server::impl

namespace server::common {

AdapterInitializer::AdapterInitializer()
{
    LogInit();
}

AdapterInitializer::~AdapterInitializer() = default;

void AdapterInitializer::retrieveHostInfo() {}

} // namespace server::common
