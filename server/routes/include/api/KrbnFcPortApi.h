// REST API class of the Fibre Channel port routes.
#pragma once

#include "api/ApiFrame.h"

#include <memory>

namespace server::api {

class KrbnFcPortApi {
public:
    explicit KrbnFcPortApi(std::shared_ptr<Pistache::Rest::Router> router);
    virtual ~KrbnFcPortApi() = default;
    virtual std::pair<int, std::string> parsingErrorReply(const std::exception &e);
    virtual std::pair<int, std::string> operationErrorReply(const std::exception &e);

    virtual void disablebbcr(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void enablebbcr(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &BBCreditRecoveryCount, ResponseWriter &response) = 0;
    virtual void fcports(const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getbbcrstats(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getbeaconstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getdmidata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getdport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getfcportstats(const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getfecmode(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getfecstats(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getrdpdata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getplwtprofile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getplwtstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void getvpddata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void resetctdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void resetechodiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void resetfeccountersphyport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void resetlinkstatusdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void resetloopbackdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void resetnvramphyport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void resetpingdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void resetreadwritebufferdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void resetplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void runctdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, const Optional<int32_t> &CTDiagType, ResponseWriter &response) = 0;
    virtual void rundportdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void runechodiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, const Optional<int32_t> &iAddressType, ResponseWriter &response) = 0;
    virtual void runlinkstatusdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void runloopbackdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &iNumberOfTest, const Optional<int32_t> &iTestType, const Optional<int32_t> &iPatternType, const Optional<int32_t> &iLoopBackType, const Optional<int32_t> &iDataSize, const Optional<std::string> &acTestPattern, ResponseWriter &response) = 0;
    virtual void runpingdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, ResponseWriter &response) = 0;
    virtual void runreadwritediagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &iNumberOfTest, const Optional<int32_t> &iTestIncrement, const Optional<int32_t> &iPatternType, const Optional<int32_t> &iDataSize, const Optional<std::string> &acTestPattern, ResponseWriter &response) = 0;
    virtual void saveportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) = 0;
    virtual void saveportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) = 0;
    virtual void saveportnvramtofile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FilePath, ResponseWriter &response) = 0;
    virtual void saveportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) = 0;
    virtual void saveportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) = 0;
    virtual void setportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) = 0;
    virtual void setportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) = 0;
    virtual void setportnvramfromfile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FilePath, ResponseWriter &response) = 0;
    virtual void setportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) = 0;
    virtual void setportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) = 0;
    virtual void setprofileactivation(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &CongestionProfileActivation, ResponseWriter &response) = 0;
    virtual void setprofiledriversettings(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;
    virtual void updatebeaconstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &BeaconStatus, ResponseWriter &response) = 0;
    virtual void updatedport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &Value, ResponseWriter &response) = 0;
    virtual void updatefecmode(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &Mode, ResponseWriter &response) = 0;
    virtual void verify_host_phy_port_handles(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) = 0;

    void initRoutes();
    bool CheckAuth(const Request &request);

protected:
    static const std::string base;

private:
    void registerRoutes();
    void unknownRouteHandler(const Request &request, ResponseWriter response);
    void disablebbcr_handler(const Request &request, ResponseWriter response);
    void enablebbcr_handler(const Request &request, ResponseWriter response);
    void fcports_handler(const Request &request, ResponseWriter response);
    void getbbcrstats_handler(const Request &request, ResponseWriter response);
    void getbeaconstatus_handler(const Request &request, ResponseWriter response);
    void getdmidata_handler(const Request &request, ResponseWriter response);
    void getdport_handler(const Request &request, ResponseWriter response);
    void getfcportstats_handler(const Request &request, ResponseWriter response);
    void getfecmode_handler(const Request &request, ResponseWriter response);
    void getfecstats_handler(const Request &request, ResponseWriter response);
    void getportbiosbootconfig_handler(const Request &request, ResponseWriter response);
    void getportnvmebootconfig_handler(const Request &request, ResponseWriter response);
    void getportparameters_handler(const Request &request, ResponseWriter response);
    void getportuefibootconfig_handler(const Request &request, ResponseWriter response);
    void getrdpdata_handler(const Request &request, ResponseWriter response);
    void getplwtprofile_handler(const Request &request, ResponseWriter response);
    void getplwtstatistics_handler(const Request &request, ResponseWriter response);
    void getplwtstatus_handler(const Request &request, ResponseWriter response);
    void getvpddata_handler(const Request &request, ResponseWriter response);
    void resetctdiagtest_handler(const Request &request, ResponseWriter response);
    void resetechodiagtest_handler(const Request &request, ResponseWriter response);
    void resetfeccountersphyport_handler(const Request &request, ResponseWriter response);
    void resetlinkstatusdiagtest_handler(const Request &request, ResponseWriter response);
    void resetloopbackdiagtest_handler(const Request &request, ResponseWriter response);
    void resetnvramphyport_handler(const Request &request, ResponseWriter response);
    void resetpingdiagtest_handler(const Request &request, ResponseWriter response);
    void resetreadwritebufferdiagtest_handler(const Request &request, ResponseWriter response);
    void resetplwtstatistics_handler(const Request &request, ResponseWriter response);
    void runctdiagtest_handler(const Request &request, ResponseWriter response);
    void rundportdiagtest_handler(const Request &request, ResponseWriter response);
    void runechodiagtest_handler(const Request &request, ResponseWriter response);
    void runlinkstatusdiagtest_handler(const Request &request, ResponseWriter response);
    void runloopbackdiagtest_handler(const Request &request, ResponseWriter response);
    void runpingdiagtest_handler(const Request &request, ResponseWriter response);
    void runreadwritediagtest_handler(const Request &request, ResponseWriter response);
    void saveportbiosbootconfig_handler(const Request &request, ResponseWriter response);
    void saveportnvmebootconfig_handler(const Request &request, ResponseWriter response);
    void saveportnvramtofile_handler(const Request &request, ResponseWriter response);
    void saveportparameters_handler(const Request &request, ResponseWriter response);
    void saveportuefibootconfig_handler(const Request &request, ResponseWriter response);
    void setportbiosbootconfig_handler(const Request &request, ResponseWriter response);
    void setportnvmebootconfig_handler(const Request &request, ResponseWriter response);
    void setportnvramfromfile_handler(const Request &request, ResponseWriter response);
    void setportparameters_handler(const Request &request, ResponseWriter response);
    void setportuefibootconfig_handler(const Request &request, ResponseWriter response);
    void setprofileactivation_handler(const Request &request, ResponseWriter response);
    void setprofiledriversettings_handler(const Request &request, ResponseWriter response);
    void updatebeaconstatus_handler(const Request &request, ResponseWriter response);
    void updatedport_handler(const Request &request, ResponseWriter response);
    void updatefecmode_handler(const Request &request, ResponseWriter response);
    void verify_host_phy_port_handles_handler(const Request &request, ResponseWriter response);

    std::shared_ptr<Pistache::Rest::Router> router;
};

} // namespace server::api
