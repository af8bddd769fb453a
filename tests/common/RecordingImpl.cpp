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
#include "Replies.h"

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
    server::sendReply(response, Pistache::Http::Code::Ok, body.dump(), MIME(Application, Json));
}

// Answers with the operation's name and its arguments in order.
template <typename... Values>
void record(ResponseWriter &response, const char *op, const Values &...values)
{
    nlohmann::json args = nlohmann::json::array();
    (args.push_back(arg(values)), ...);
    reply(response, op, args);
}

} // namespace

KrbnFcAdapterApiImpl::KrbnFcAdapterApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcAdapterApi(std::move(router)) {}

KrbnFcHostInfoApiImpl::KrbnFcHostInfoApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcHostInfoApi(std::move(router)) {}

KrbnFcPortApiImpl::KrbnFcPortApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcPortApi(std::move(router)) {}

KrbnFcTargetApiImpl::KrbnFcTargetApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcTargetApi(std::move(router)) {}

KrbnFcLunApiImpl::KrbnFcLunApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcLunApi(std::move(router)) {}

void KrbnFcAdapterApiImpl::adapters(const Optional<std::string> &AdapterHandle, ResponseWriter &response)
{
    record(response, "adapters", AdapterHandle);
}

void KrbnFcAdapterApiImpl::get_flash_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response)
{
    record(response, "get_flash_information", HostHandle, AdapterHandle);
}

void KrbnFcAdapterApiImpl::getpersonality_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response)
{
    record(response, "getpersonality_information", HostHandle, AdapterHandle);
}

void KrbnFcAdapterApiImpl::save_adapter_config(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &configtype, ResponseWriter &response)
{
    record(response, "save_adapter_config", HostHandle, AdapterHandle, FileName, configtype);
}

void KrbnFcAdapterApiImpl::save_adapter_mpifw_dump(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    record(response, "save_adapter_mpifw_dump", HostHandle, AdapterHandle, FileName);
}

void KrbnFcAdapterApiImpl::save_adapter_riscfw_dump(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    record(response, "save_adapter_riscfw_dump", HostHandle, AdapterHandle, FileName);
}

void KrbnFcAdapterApiImpl::setdapter_config(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &configtype, ResponseWriter &response)
{
    record(response, "setdapter_config", HostHandle, AdapterHandle, FileName, configtype);
}

void KrbnFcAdapterApiImpl::update_flash(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &flag, ResponseWriter &response)
{
    record(response, "update_flash", HostHandle, AdapterHandle, FileName, flag);
}

void KrbnFcAdapterApiImpl::updatepersonality_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<int32_t> &PersonalityType, ResponseWriter &response)
{
    record(response, "updatepersonality_information", HostHandle, AdapterHandle, PersonalityType);
}

void KrbnFcAdapterApiImpl::verify_host_adapter_handles(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response)
{
    record(response, "verify_host_adapter_handles", HostHandle, AdapterHandle);
}

void KrbnFcHostInfoApiImpl::host(ResponseWriter &response)
{
    record(response, "host");
}

void KrbnFcHostInfoApiImpl::synchost(const Optional<std::string> &HostHandle, ResponseWriter &response)
{
    record(response, "synchost", HostHandle);
}

void KrbnFcHostInfoApiImpl::verify_host_handle(const Optional<std::string> &HostHandle, ResponseWriter &response)
{
    record(response, "verify_host_handle", HostHandle);
}

void KrbnFcPortApiImpl::disablebbcr(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "disablebbcr", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::enablebbcr(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &BBCreditRecoveryCount, ResponseWriter &response)
{
    record(response, "enablebbcr", HostHandle, PhyPortHandle, BBCreditRecoveryCount);
}

void KrbnFcPortApiImpl::fcports(const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "fcports", PhyPortHandle);
}

void KrbnFcPortApiImpl::getbbcrstats(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getbbcrstats", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getbeaconstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getbeaconstatus", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getdmidata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getdmidata", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getdport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getdport", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getfcportstats(const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getfcportstats", PhyPortHandle);
}

void KrbnFcPortApiImpl::getfecmode(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getfecmode", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getfecstats(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getfecstats", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getportbiosbootconfig", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getportnvmebootconfig", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getportparameters", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getportuefibootconfig", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getrdpdata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getrdpdata", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getplwtprofile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getplwtprofile", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getplwtstatistics", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getplwtstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getplwtstatus", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::getvpddata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "getvpddata", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::resetctdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "resetctdiagtest", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::resetechodiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "resetechodiagtest", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::resetfeccountersphyport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "resetfeccountersphyport", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::resetlinkstatusdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "resetlinkstatusdiagtest", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::resetloopbackdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "resetloopbackdiagtest", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::resetnvramphyport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "resetnvramphyport", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::resetpingdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "resetpingdiagtest", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::resetreadwritebufferdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "resetreadwritebufferdiagtest", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::resetplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "resetplwtstatistics", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::runctdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, const Optional<int32_t> &CTDiagType, ResponseWriter &response)
{
    record(response, "runctdiagtest", HostHandle, PhyPortHandle, TargetWWPN, iIteration, iStopOnError, CTDiagType);
}

void KrbnFcPortApiImpl::rundportdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "rundportdiagtest", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::runechodiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, const Optional<int32_t> &iAddressType, ResponseWriter &response)
{
    record(response, "runechodiagtest", HostHandle, PhyPortHandle, TargetWWPN, iIteration, iStopOnError, iAddressType);
}

void KrbnFcPortApiImpl::runlinkstatusdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "runlinkstatusdiagtest", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::runloopbackdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &iNumberOfTest, const Optional<int32_t> &iTestType, const Optional<int32_t> &iPatternType, const Optional<int32_t> &iLoopBackType, const Optional<int32_t> &iDataSize, const Optional<std::string> &acTestPattern, ResponseWriter &response)
{
    record(response, "runloopbackdiagtest", HostHandle, PhyPortHandle, iNumberOfTest, iTestType, iPatternType, iLoopBackType, iDataSize, acTestPattern);
}

void KrbnFcPortApiImpl::runpingdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, ResponseWriter &response)
{
    record(response, "runpingdiagtest", HostHandle, PhyPortHandle, TargetWWPN, iIteration, iStopOnError);
}

void KrbnFcPortApiImpl::runreadwritediagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &iNumberOfTest, const Optional<int32_t> &iTestIncrement, const Optional<int32_t> &iPatternType, const Optional<int32_t> &iDataSize, const Optional<std::string> &acTestPattern, ResponseWriter &response)
{
    record(response, "runreadwritediagtest", HostHandle, PhyPortHandle, iNumberOfTest, iTestIncrement, iPatternType, iDataSize, acTestPattern);
}

void KrbnFcPortApiImpl::saveportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    record(response, "saveportbiosbootconfig", HostHandle, PhyPortHandle, FileName);
}

void KrbnFcPortApiImpl::saveportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    record(response, "saveportnvmebootconfig", HostHandle, PhyPortHandle, FileName);
}

void KrbnFcPortApiImpl::saveportnvramtofile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FilePath, ResponseWriter &response)
{
    record(response, "saveportnvramtofile", HostHandle, PhyPortHandle, FilePath);
}

void KrbnFcPortApiImpl::saveportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    record(response, "saveportparameters", HostHandle, PhyPortHandle, FileName);
}

void KrbnFcPortApiImpl::saveportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    record(response, "saveportuefibootconfig", HostHandle, PhyPortHandle, FileName);
}

void KrbnFcPortApiImpl::setportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    record(response, "setportbiosbootconfig", HostHandle, PhyPortHandle, FileName);
}

void KrbnFcPortApiImpl::setportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    record(response, "setportnvmebootconfig", HostHandle, PhyPortHandle, FileName);
}

void KrbnFcPortApiImpl::setportnvramfromfile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FilePath, ResponseWriter &response)
{
    record(response, "setportnvramfromfile", HostHandle, PhyPortHandle, FilePath);
}

void KrbnFcPortApiImpl::setportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    record(response, "setportparameters", HostHandle, PhyPortHandle, FileName);
}

void KrbnFcPortApiImpl::setportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response)
{
    record(response, "setportuefibootconfig", HostHandle, PhyPortHandle, FileName);
}

void KrbnFcPortApiImpl::setprofileactivation(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &CongestionProfileActivation, ResponseWriter &response)
{
    record(response, "setprofileactivation", HostHandle, PhyPortHandle, CongestionProfileActivation);
}

void KrbnFcPortApiImpl::setprofiledriversettings(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "setprofiledriversettings", HostHandle, PhyPortHandle);
}

void KrbnFcPortApiImpl::updatebeaconstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &BeaconStatus, ResponseWriter &response)
{
    record(response, "updatebeaconstatus", HostHandle, PhyPortHandle, BeaconStatus);
}

void KrbnFcPortApiImpl::updatedport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &Value, ResponseWriter &response)
{
    record(response, "updatedport", HostHandle, PhyPortHandle, Value);
}

void KrbnFcPortApiImpl::updatefecmode(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &Mode, ResponseWriter &response)
{
    record(response, "updatefecmode", HostHandle, PhyPortHandle, Mode);
}

void KrbnFcPortApiImpl::verify_host_phy_port_handles(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    record(response, "verify_host_phy_port_handles", HostHandle, PhyPortHandle);
}

void KrbnFcTargetApiImpl::fctargets(const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    record(response, "fctargets", TargetHandle);
}

void KrbnFcTargetApiImpl::gettargetlinkspeed(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    record(response, "gettargetlinkspeed", HostHandle, PortHandle, TargetHandle);
}

void KrbnFcTargetApiImpl::gettargetplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    record(response, "gettargetplwtstatistics", HostHandle, PortHandle, TargetHandle);
}

void KrbnFcTargetApiImpl::gettargetplwtstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    record(response, "gettargetplwtstatus", HostHandle, PortHandle, TargetHandle);
}

void KrbnFcTargetApiImpl::settargetlinkspeed(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, const Optional<int32_t> &LinkSpeed, ResponseWriter &response)
{
    record(response, "settargetlinkspeed", HostHandle, PortHandle, TargetHandle, LinkSpeed);
}

void KrbnFcTargetApiImpl::verify_host_port_target_handle(const Optional<std::string> &HostHandle, const Optional<std::string> &PortHandle, const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    record(response, "verify_host_port_target_handle", HostHandle, PortHandle, TargetHandle);
}

void KrbnFcLunApiImpl::fcluns(const Optional<std::string> &LunHandle, ResponseWriter &response)
{
    record(response, "fcluns", LunHandle);
}

} // namespace server::impl

namespace server::common {

// The probe's inventory touches no library.
AdapterInitializer &AdapterInitializer::instance()
{
    static AdapterInitializer inventory;
    return inventory;
}

AdapterInitializer::AdapterInitializer()
{
    LogInit();
}

AdapterInitializer::~AdapterInitializer() = default;

bool AdapterInitializer::initialize()
{
    return true;
}

int AdapterInitializer::retrieveHostInfo()
{
    return 0;
}

} // namespace server::common
