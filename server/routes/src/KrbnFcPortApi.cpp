// Route registration and handlers of the Fibre Channel port routes.
#include "api/KrbnFcPortApi.h"

namespace server::api {

using namespace Pistache::Rest;

const std::string KrbnFcPortApi::base = "";

KrbnFcPortApi::KrbnFcPortApi(std::shared_ptr<Router> router) : router(std::move(router))
{}

std::pair<int, std::string> KrbnFcPortApi::parsingErrorReply(const std::exception &e)
{
    return mapParsingError(e);
}

std::pair<int, std::string> KrbnFcPortApi::operationErrorReply(const std::exception &e)
{
    return mapOperationError(e);
}

void KrbnFcPortApi::initRoutes()
{
    registerRoutes();
}

void KrbnFcPortApi::registerRoutes()
{
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/disablebbcr",
                Routes::bind(&KrbnFcPortApi::disablebbcr_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/enablebbcr",
                Routes::bind(&KrbnFcPortApi::enablebbcr_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport",
                Routes::bind(&KrbnFcPortApi::fcports_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/bbcr",
                Routes::bind(&KrbnFcPortApi::getbbcrstats_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/beacon",
                Routes::bind(&KrbnFcPortApi::getbeaconstatus_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/dmidata",
                Routes::bind(&KrbnFcPortApi::getdmidata_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/dport",
                Routes::bind(&KrbnFcPortApi::getdport_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcportstats",
                Routes::bind(&KrbnFcPortApi::getfcportstats_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/fec",
                Routes::bind(&KrbnFcPortApi::getfecmode_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/FECStats",
                Routes::bind(&KrbnFcPortApi::getfecstats_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/biosbootconfig",
                Routes::bind(&KrbnFcPortApi::getportbiosbootconfig_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/nvmebootconfig",
                Routes::bind(&KrbnFcPortApi::getportnvmebootconfig_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/portparameters",
                Routes::bind(&KrbnFcPortApi::getportparameters_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/uefibootconfig",
                Routes::bind(&KrbnFcPortApi::getportuefibootconfig_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/rdpdata",
                Routes::bind(&KrbnFcPortApi::getrdpdata_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/plwtprofile",
                Routes::bind(&KrbnFcPortApi::getplwtprofile_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/plwtstats",
                Routes::bind(&KrbnFcPortApi::getplwtstatistics_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/plwtcheck",
                Routes::bind(&KrbnFcPortApi::getplwtstatus_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/vpddata",
                Routes::bind(&KrbnFcPortApi::getvpddata_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/portctdiagtest",
                Routes::bind(&KrbnFcPortApi::resetctdiagtest_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/portechodiagtest",
                Routes::bind(&KrbnFcPortApi::resetechodiagtest_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/FECCounters",
                Routes::bind(&KrbnFcPortApi::resetfeccountersphyport_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/portlinkstatusdiagtest",
                Routes::bind(&KrbnFcPortApi::resetlinkstatusdiagtest_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/portloopbackdiagtest",
                Routes::bind(&KrbnFcPortApi::resetloopbackdiagtest_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/nvram",
                Routes::bind(&KrbnFcPortApi::resetnvramphyport_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/portpingdiagtest",
                Routes::bind(&KrbnFcPortApi::resetpingdiagtest_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/portreadwritebufferdiagtest",
                Routes::bind(&KrbnFcPortApi::resetreadwritebufferdiagtest_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/plwtstats",
                Routes::bind(&KrbnFcPortApi::resetplwtstatistics_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/portctdiagtest",
                Routes::bind(&KrbnFcPortApi::runctdiagtest_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/dport",
                Routes::bind(&KrbnFcPortApi::rundportdiagtest_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/portechodiagtest",
                Routes::bind(&KrbnFcPortApi::runechodiagtest_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/portlinkstatusdiagtest",
                Routes::bind(&KrbnFcPortApi::runlinkstatusdiagtest_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/portloopbackdiagtest",
                Routes::bind(&KrbnFcPortApi::runloopbackdiagtest_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/portpingdiagtest",
                Routes::bind(&KrbnFcPortApi::runpingdiagtest_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/portreadwritebufferdiagtest",
                Routes::bind(&KrbnFcPortApi::runreadwritediagtest_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/biosbootconfigoperations",
                Routes::bind(&KrbnFcPortApi::saveportbiosbootconfig_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/nvmebootconfigoperations",
                Routes::bind(&KrbnFcPortApi::saveportnvmebootconfig_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/portnvramoperations",
                Routes::bind(&KrbnFcPortApi::saveportnvramtofile_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/portparametersoperations",
                Routes::bind(&KrbnFcPortApi::saveportparameters_handler, this));
    Routes::Post(*router, base + "/krbnFcArboliteVexa/fcport/uefibootconfigoperations",
                Routes::bind(&KrbnFcPortApi::saveportuefibootconfig_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/biosbootconfigoperations",
                Routes::bind(&KrbnFcPortApi::setportbiosbootconfig_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/nvmebootconfigoperations",
                Routes::bind(&KrbnFcPortApi::setportnvmebootconfig_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/portnvramoperations",
                Routes::bind(&KrbnFcPortApi::setportnvramfromfile_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/portparametersoperations",
                Routes::bind(&KrbnFcPortApi::setportparameters_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/uefibootconfigoperations",
                Routes::bind(&KrbnFcPortApi::setportuefibootconfig_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/plwtprofileactivation",
                Routes::bind(&KrbnFcPortApi::setprofileactivation_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/plwtprofiledriversettings",
                Routes::bind(&KrbnFcPortApi::setprofiledriversettings_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/beacon",
                Routes::bind(&KrbnFcPortApi::updatebeaconstatus_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/dport",
                Routes::bind(&KrbnFcPortApi::updatedport_handler, this));
    Routes::Put(*router, base + "/krbnFcArboliteVexa/fcport/fec",
                Routes::bind(&KrbnFcPortApi::updatefecmode_handler, this));
    Routes::Get(*router, base + "/krbnFcArboliteVexa/fcport/verifyhandles",
                Routes::bind(&KrbnFcPortApi::verify_host_phy_port_handles_handler, this));
    router->addCustomHandler(Routes::bind(&KrbnFcPortApi::unknownRouteHandler, this));
}

bool KrbnFcPortApi::CheckAuth(const Request &request)
{
    return checkCredentials(request, false);
}

void KrbnFcPortApi::unknownRouteHandler(const Request &, ResponseWriter response)
{
    sendUnknownRoute(response);
}

void KrbnFcPortApi::disablebbcr_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::disablebbcr,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::enablebbcr_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::enablebbcr,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"BBCreditRecoveryCount"});
}

void KrbnFcPortApi::fcports_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::fcports,
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getbbcrstats_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getbbcrstats,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getbeaconstatus_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getbeaconstatus,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getdmidata_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getdmidata,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getdport_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getdport,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getfcportstats_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getfcportstats,
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getfecmode_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getfecmode,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getfecstats_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getfecstats,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getportbiosbootconfig_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getportbiosbootconfig,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getportnvmebootconfig_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getportnvmebootconfig,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getportparameters_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getportparameters,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getportuefibootconfig_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getportuefibootconfig,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getrdpdata_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getrdpdata,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getplwtprofile_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getplwtprofile,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getplwtstatistics_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getplwtstatistics,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getplwtstatus_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getplwtstatus,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::getvpddata_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::getvpddata,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::resetctdiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::resetctdiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::resetechodiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::resetechodiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::resetfeccountersphyport_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::resetfeccountersphyport,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::resetlinkstatusdiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::resetlinkstatusdiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::resetloopbackdiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::resetloopbackdiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::resetnvramphyport_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::resetnvramphyport,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::resetpingdiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::resetpingdiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::resetreadwritebufferdiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::resetreadwritebufferdiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::resetplwtstatistics_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::resetplwtstatistics,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::runctdiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::runctdiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"TargetWWPN"},
             IntParam{"iIteration"},
             IntParam{"iStopOnError"},
             IntParam{"CTDiagType"});
}

void KrbnFcPortApi::rundportdiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::rundportdiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::runechodiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::runechodiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"TargetWWPN"},
             IntParam{"iIteration"},
             IntParam{"iStopOnError"},
             IntParam{"iAddressType"});
}

void KrbnFcPortApi::runlinkstatusdiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::runlinkstatusdiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::runloopbackdiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::runloopbackdiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             IntParam{"iNumberOfTest"},
             IntParam{"iTestType"},
             IntParam{"iPatternType"},
             IntParam{"iLoopBackType"},
             IntParam{"iDataSize"},
             TextParam{"acTestPattern"});
}

void KrbnFcPortApi::runpingdiagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::runpingdiagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"TargetWWPN"},
             IntParam{"iIteration"},
             IntParam{"iStopOnError"});
}

void KrbnFcPortApi::runreadwritediagtest_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::runreadwritediagtest,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             IntParam{"iNumberOfTest"},
             IntParam{"iTestIncrement"},
             IntParam{"iPatternType"},
             IntParam{"iDataSize"},
             TextParam{"acTestPattern"});
}

void KrbnFcPortApi::saveportbiosbootconfig_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::saveportbiosbootconfig,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"FileName"});
}

void KrbnFcPortApi::saveportnvmebootconfig_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::saveportnvmebootconfig,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"FileName"});
}

void KrbnFcPortApi::saveportnvramtofile_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::saveportnvramtofile,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"FilePath"});
}

void KrbnFcPortApi::saveportparameters_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::saveportparameters,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"FileName"});
}

void KrbnFcPortApi::saveportuefibootconfig_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::saveportuefibootconfig,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"FileName"});
}

void KrbnFcPortApi::setportbiosbootconfig_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::setportbiosbootconfig,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"FileName"});
}

void KrbnFcPortApi::setportnvmebootconfig_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::setportnvmebootconfig,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"FileName"});
}

void KrbnFcPortApi::setportnvramfromfile_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::setportnvramfromfile,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"FilePath"});
}

void KrbnFcPortApi::setportparameters_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::setportparameters,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"FileName"});
}

void KrbnFcPortApi::setportuefibootconfig_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::setportuefibootconfig,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             TextParam{"FileName"});
}

void KrbnFcPortApi::setprofileactivation_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::setprofileactivation,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             IntParam{"CongestionProfileActivation"});
}

void KrbnFcPortApi::setprofiledriversettings_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::setprofiledriversettings,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

void KrbnFcPortApi::updatebeaconstatus_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::updatebeaconstatus,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             IntParam{"BeaconStatus"});
}

void KrbnFcPortApi::updatedport_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::updatedport,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             IntParam{"Value"});
}

void KrbnFcPortApi::updatefecmode_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::updatefecmode,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"},
             IntParam{"Mode"});
}

void KrbnFcPortApi::verify_host_phy_port_handles_handler(const Request &request, ResponseWriter response)
{
    runRoute(*this, request, response, &KrbnFcPortApi::verify_host_phy_port_handles,
             TextParam{"HostHandle"},
             TextParam{"PhyPortHandle"});
}

} // namespace server::api
