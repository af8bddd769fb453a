// Implementation of the Fibre Channel port routes.
#pragma once

#include "api/KrbnFcPortApi.h"

namespace server::impl {

using server::Optional;
using server::api::ResponseWriter;

// Answers the port requests as overrides of KrbnFcPortApi, each returning void and reporting
// through the response writer. Apart from fcports and getfcportstats, every operation takes a host
// handle and then a port handle. The class declares no fields, so no method leaves state here for
// a later one. The bodies are spread over source files: impl/pending.cpp defines all the run...
// tests, most of the resets and three of the reads, and those ignore their arguments and send a
// 500.
class KrbnFcPortApiImpl : public server::api::KrbnFcPortApi {
public:
    // Takes a share of the router by value, so a caller that still needs its own pointer passes a
    // copy and one that does not can move it in.
    explicit KrbnFcPortApiImpl(std::shared_ptr<Pistache::Rest::Router> router);
    // Marked override, which compiles only while the base destructor is virtual; that is what lets
    // an object be deleted correctly through a KrbnFcPortApi pointer.
    ~KrbnFcPortApiImpl() override = default;

    // Both handles have the same type, so swapping them in a call compiles without a warning; the
    // order is host first, then port, throughout this class.
    void disablebbcr(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    // The recovery count arrives as text, unlike the other numeric settings of this class, which
    // are int32_t. Turning it into a number, and dealing with text that is not one, is left to the
    // body.
    void enablebbcr(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &BBCreditRecoveryCount, ResponseWriter &response) override;
    // Takes the port handle alone; as it is Optional, the body can be entered with no port named.
    void fcports(const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getbbcrstats(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getbeaconstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    // Defined in impl/pending.cpp, like getrdpdata and getvpddata. A real body has to replace the
    // one there, since a second definition of the same member would fail at link time.
    void getdmidata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getdport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    // Unlike the other statistics reads here, this one gets no host handle, so the port handle
    // alone has to identify the port.
    void getfcportstats(const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getfecmode(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getfecstats(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getrdpdata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getplwtprofile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getplwtstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void getvpddata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    // The handles are left unnamed in the definition, so a call with missing or unknown handles
    // gets the same 500 as a valid one.
    void resetctdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void resetechodiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    // This reset and resetplwtstatistics are the two that impl/pending.cpp does not define; a
    // change to the shared answer there leaves them as they are.
    void resetfeccountersphyport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void resetlinkstatusdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void resetloopbackdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void resetnvramphyport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void resetpingdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void resetreadwritebufferdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void resetplwtstatistics(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    // The three integers after the target name have one type, so only their order tells them
    // apart: iteration, stop-on-error, then test type. For example, passing 1, 100 where 100, 1
    // was meant still compiles.
    void runctdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, const Optional<int32_t> &CTDiagType, ResponseWriter &response) override;
    void rundportdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    // Has the same parameter types as runctdiagtest, but the last integer is an address type
    // rather than a test type, so a call copied from one to the other compiles with a different
    // meaning.
    void runechodiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, const Optional<int32_t> &iAddressType, ResponseWriter &response) override;
    void runlinkstatusdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    // Five integers of one type stand in a row before the pattern text; a caller has to keep the
    // order count, test type, pattern type, loopback type, data size, as the compiler cannot catch
    // a swap.
    void runloopbackdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &iNumberOfTest, const Optional<int32_t> &iTestType, const Optional<int32_t> &iPatternType, const Optional<int32_t> &iLoopBackType, const Optional<int32_t> &iDataSize, const Optional<std::string> &acTestPattern, ResponseWriter &response) override;
    // Takes the same leading arguments as runechodiagtest but ends after the stop-on-error value,
    // with no address type.
    void runpingdiagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &TargetWWPN, const Optional<int32_t> &iIteration, const Optional<int32_t> &iStopOnError, ResponseWriter &response) override;
    // Its second integer is a test increment, where runloopbackdiagtest has a test type, and there
    // is no loopback type, so the two argument lists do not line up.
    void runreadwritediagtest(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &iNumberOfTest, const Optional<int32_t> &iTestIncrement, const Optional<int32_t> &iPatternType, const Optional<int32_t> &iDataSize, const Optional<std::string> &acTestPattern, ResponseWriter &response) override;
    void saveportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) override;
    void saveportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) override;
    // This call and setportnvramfromfile name their text argument FilePath, where the other save
    // and set calls that take a file name it FileName; the types are the same.
    void saveportnvramtofile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FilePath, ResponseWriter &response) override;
    void saveportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) override;
    void saveportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) override;
    void setportbiosbootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) override;
    void setportnvmebootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) override;
    void setportnvramfromfile(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FilePath, ResponseWriter &response) override;
    void setportparameters(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) override;
    void setportuefibootconfig(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<std::string> &FileName, ResponseWriter &response) override;
    // The activation value is an int32_t and not a bool, so values other than 0 and 1 can reach
    // the body.
    void setprofileactivation(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &CongestionProfileActivation, ResponseWriter &response) override;
    // Takes only the two handles, so the settings themselves are not part of this signature; a new
    // setting passed as an argument would mean changing the base class method too.
    void setprofiledriversettings(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
    void updatebeaconstatus(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &BeaconStatus, ResponseWriter &response) override;
    // The integer is optional, so an absent value and an explicit 0 are different inputs; the same
    // holds for the beacon status and the FEC mode in the neighbouring updates.
    void updatedport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &Value, ResponseWriter &response) override;
    void updatefecmode(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &Mode, ResponseWriter &response) override;
    void verify_host_phy_port_handles(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle, ResponseWriter &response) override;
};

} // namespace server::impl
