// Every REST route of the daemon: API class, operation, method, path and
// query parameters in argument order.
#pragma once

#include <string>
#include <vector>

struct RouteParam {
    std::string name;
    bool isInt;
};

struct RouteRow {
    std::string api;
    std::string operation;
    std::string method;
    std::string path;
    std::vector<RouteParam> params;
};

inline const std::vector<RouteRow> &routeTable()
{
    static const std::vector<RouteRow> rows = {
    {"KrbnFcAdapterApi", "adapters", "GET", "/krbnFcArboliteVexa/fcadapter", {{"AdapterHandle", false}}},
    {"KrbnFcAdapterApi", "get_flash_information", "GET", "/krbnFcArboliteVexa/fcadapter/flashinformation", {{"HostHandle", false}, {"AdapterHandle", false}}},
    {"KrbnFcAdapterApi", "getpersonality_information", "GET", "/krbnFcArboliteVexa/fcadapter/personality", {{"HostHandle", false}, {"AdapterHandle", false}}},
    {"KrbnFcAdapterApi", "save_adapter_config", "PUT", "/krbnFcArboliteVexa/fcadapter/saveconfig", {{"HostHandle", false}, {"AdapterHandle", false}, {"FileName", false}, {"configtype", true}}},
    {"KrbnFcAdapterApi", "save_adapter_mpifw_dump", "PUT", "/krbnFcArboliteVexa/fcadapter/savempifwdump", {{"HostHandle", false}, {"AdapterHandle", false}, {"FileName", false}}},
    {"KrbnFcAdapterApi", "save_adapter_riscfw_dump", "PUT", "/krbnFcArboliteVexa/fcadapter/saveriscfwdump", {{"HostHandle", false}, {"AdapterHandle", false}, {"FileName", false}}},
    {"KrbnFcAdapterApi", "setdapter_config", "PUT", "/krbnFcArboliteVexa/fcadapter/setconfig", {{"HostHandle", false}, {"AdapterHandle", false}, {"FileName", false}, {"configtype", true}}},
    {"KrbnFcAdapterApi", "update_flash", "PUT", "/krbnFcArboliteVexa/fcadapter/updateflash", {{"HostHandle", false}, {"AdapterHandle", false}, {"FileName", false}, {"flag", true}}},
    {"KrbnFcAdapterApi", "updatepersonality_information", "PUT", "/krbnFcArboliteVexa/fcadapter/personality", {{"HostHandle", false}, {"AdapterHandle", false}, {"PersonalityType", true}}},
    {"KrbnFcAdapterApi", "verify_host_adapter_handles", "GET", "/krbnFcArboliteVexa/fcadapter/verifyhandles", {{"HostHandle", false}, {"AdapterHandle", false}}},
    {"KrbnFcHostInfoApi", "host", "GET", "/krbnFcArboliteVexa/host", {}},
    {"KrbnFcHostInfoApi", "synchost", "GET", "/krbnFcArboliteVexa/host/sync", {{"HostHandle", false}}},
    {"KrbnFcHostInfoApi", "verify_host_handle", "GET", "/krbnFcArboliteVexa/host/verifyhandles", {{"HostHandle", false}}},
    {"KrbnFcPortApi", "disablebbcr", "PUT", "/krbnFcArboliteVexa/fcport/disablebbcr", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "enablebbcr", "PUT", "/krbnFcArboliteVexa/fcport/enablebbcr", {{"HostHandle", false}, {"PhyPortHandle", false}, {"BBCreditRecoveryCount", false}}},
    {"KrbnFcPortApi", "fcports", "GET", "/krbnFcArboliteVexa/fcport", {{"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getbbcrstats", "GET", "/krbnFcArboliteVexa/fcport/bbcr", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getbeaconstatus", "GET", "/krbnFcArboliteVexa/fcport/beacon", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getdmidata", "GET", "/krbnFcArboliteVexa/fcport/dmidata", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getdport", "GET", "/krbnFcArboliteVexa/fcport/dport", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getfcportstats", "GET", "/krbnFcArboliteVexa/fcportstats", {{"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getfecmode", "GET", "/krbnFcArboliteVexa/fcport/fec", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getfecstats", "GET", "/krbnFcArboliteVexa/fcport/FECStats", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getportbiosbootconfig", "GET", "/krbnFcArboliteVexa/fcport/biosbootconfig", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getportnvmebootconfig", "GET", "/krbnFcArboliteVexa/fcport/nvmebootconfig", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getportparameters", "GET", "/krbnFcArboliteVexa/fcport/portparameters", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getportuefibootconfig", "GET", "/krbnFcArboliteVexa/fcport/uefibootconfig", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getrdpdata", "GET", "/krbnFcArboliteVexa/fcport/rdpdata", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getplwtprofile", "GET", "/krbnFcArboliteVexa/fcport/plwtprofile", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getplwtstatistics", "GET", "/krbnFcArboliteVexa/fcport/plwtstats", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getplwtstatus", "GET", "/krbnFcArboliteVexa/fcport/plwtcheck", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "getvpddata", "GET", "/krbnFcArboliteVexa/fcport/vpddata", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "resetctdiagtest", "PUT", "/krbnFcArboliteVexa/fcport/portctdiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "resetechodiagtest", "PUT", "/krbnFcArboliteVexa/fcport/portechodiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "resetfeccountersphyport", "POST", "/krbnFcArboliteVexa/fcport/FECCounters", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "resetlinkstatusdiagtest", "PUT", "/krbnFcArboliteVexa/fcport/portlinkstatusdiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "resetloopbackdiagtest", "PUT", "/krbnFcArboliteVexa/fcport/portloopbackdiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "resetnvramphyport", "POST", "/krbnFcArboliteVexa/fcport/nvram", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "resetpingdiagtest", "PUT", "/krbnFcArboliteVexa/fcport/portpingdiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "resetreadwritebufferdiagtest", "PUT", "/krbnFcArboliteVexa/fcport/portreadwritebufferdiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "resetplwtstatistics", "POST", "/krbnFcArboliteVexa/fcport/plwtstats", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "runctdiagtest", "POST", "/krbnFcArboliteVexa/fcport/portctdiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}, {"TargetWWPN", false}, {"iIteration", true}, {"iStopOnError", true}, {"CTDiagType", true}}},
    {"KrbnFcPortApi", "rundportdiagtest", "POST", "/krbnFcArboliteVexa/fcport/dport", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "runechodiagtest", "POST", "/krbnFcArboliteVexa/fcport/portechodiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}, {"TargetWWPN", false}, {"iIteration", true}, {"iStopOnError", true}, {"iAddressType", true}}},
    {"KrbnFcPortApi", "runlinkstatusdiagtest", "POST", "/krbnFcArboliteVexa/fcport/portlinkstatusdiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "runloopbackdiagtest", "POST", "/krbnFcArboliteVexa/fcport/portloopbackdiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}, {"iNumberOfTest", true}, {"iTestType", true}, {"iPatternType", true}, {"iLoopBackType", true}, {"iDataSize", true}, {"acTestPattern", false}}},
    {"KrbnFcPortApi", "runpingdiagtest", "POST", "/krbnFcArboliteVexa/fcport/portpingdiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}, {"TargetWWPN", false}, {"iIteration", true}, {"iStopOnError", true}}},
    {"KrbnFcPortApi", "runreadwritediagtest", "POST", "/krbnFcArboliteVexa/fcport/portreadwritebufferdiagtest", {{"HostHandle", false}, {"PhyPortHandle", false}, {"iNumberOfTest", true}, {"iTestIncrement", true}, {"iPatternType", true}, {"iDataSize", true}, {"acTestPattern", false}}},
    {"KrbnFcPortApi", "saveportbiosbootconfig", "POST", "/krbnFcArboliteVexa/fcport/biosbootconfigoperations", {{"HostHandle", false}, {"PhyPortHandle", false}, {"FileName", false}}},
    {"KrbnFcPortApi", "saveportnvmebootconfig", "POST", "/krbnFcArboliteVexa/fcport/nvmebootconfigoperations", {{"HostHandle", false}, {"PhyPortHandle", false}, {"FileName", false}}},
    {"KrbnFcPortApi", "saveportnvramtofile", "POST", "/krbnFcArboliteVexa/fcport/portnvramoperations", {{"HostHandle", false}, {"PhyPortHandle", false}, {"FilePath", false}}},
    {"KrbnFcPortApi", "saveportparameters", "POST", "/krbnFcArboliteVexa/fcport/portparametersoperations", {{"HostHandle", false}, {"PhyPortHandle", false}, {"FileName", false}}},
    {"KrbnFcPortApi", "saveportuefibootconfig", "POST", "/krbnFcArboliteVexa/fcport/uefibootconfigoperations", {{"HostHandle", false}, {"PhyPortHandle", false}, {"FileName", false}}},
    {"KrbnFcPortApi", "setportbiosbootconfig", "PUT", "/krbnFcArboliteVexa/fcport/biosbootconfigoperations", {{"HostHandle", false}, {"PhyPortHandle", false}, {"FileName", false}}},
    {"KrbnFcPortApi", "setportnvmebootconfig", "PUT", "/krbnFcArboliteVexa/fcport/nvmebootconfigoperations", {{"HostHandle", false}, {"PhyPortHandle", false}, {"FileName", false}}},
    {"KrbnFcPortApi", "setportnvramfromfile", "PUT", "/krbnFcArboliteVexa/fcport/portnvramoperations", {{"HostHandle", false}, {"PhyPortHandle", false}, {"FilePath", false}}},
    {"KrbnFcPortApi", "setportparameters", "PUT", "/krbnFcArboliteVexa/fcport/portparametersoperations", {{"HostHandle", false}, {"PhyPortHandle", false}, {"FileName", false}}},
    {"KrbnFcPortApi", "setportuefibootconfig", "PUT", "/krbnFcArboliteVexa/fcport/uefibootconfigoperations", {{"HostHandle", false}, {"PhyPortHandle", false}, {"FileName", false}}},
    {"KrbnFcPortApi", "setprofileactivation", "PUT", "/krbnFcArboliteVexa/fcport/plwtprofileactivation", {{"HostHandle", false}, {"PhyPortHandle", false}, {"CongestionProfileActivation", true}}},
    {"KrbnFcPortApi", "setprofiledriversettings", "PUT", "/krbnFcArboliteVexa/fcport/plwtprofiledriversettings", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcPortApi", "updatebeaconstatus", "PUT", "/krbnFcArboliteVexa/fcport/beacon", {{"HostHandle", false}, {"PhyPortHandle", false}, {"BeaconStatus", true}}},
    {"KrbnFcPortApi", "updatedport", "PUT", "/krbnFcArboliteVexa/fcport/dport", {{"HostHandle", false}, {"PhyPortHandle", false}, {"Value", true}}},
    {"KrbnFcPortApi", "updatefecmode", "PUT", "/krbnFcArboliteVexa/fcport/fec", {{"HostHandle", false}, {"PhyPortHandle", false}, {"Mode", true}}},
    {"KrbnFcPortApi", "verify_host_phy_port_handles", "GET", "/krbnFcArboliteVexa/fcport/verifyhandles", {{"HostHandle", false}, {"PhyPortHandle", false}}},
    {"KrbnFcTargetApi", "fctargets", "GET", "/krbnFcArboliteVexa/fctarget", {{"TargetHandle", false}}},
    {"KrbnFcTargetApi", "gettargetlinkspeed", "GET", "/krbnFcArboliteVexa/fctarget/linkspeed", {{"HostHandle", false}, {"PortHandle", false}, {"TargetHandle", false}}},
    {"KrbnFcTargetApi", "gettargetplwtstatistics", "GET", "/krbnFcArboliteVexa/fctarget/plwtstatistics", {{"HostHandle", false}, {"PortHandle", false}, {"TargetHandle", false}}},
    {"KrbnFcTargetApi", "gettargetplwtstatus", "GET", "/krbnFcArboliteVexa/fctarget/plwtstatus", {{"HostHandle", false}, {"PortHandle", false}, {"TargetHandle", false}}},
    {"KrbnFcTargetApi", "settargetlinkspeed", "PUT", "/krbnFcArboliteVexa/fctarget/linkspeed", {{"HostHandle", false}, {"PortHandle", false}, {"TargetHandle", false}, {"LinkSpeed", true}}},
    {"KrbnFcTargetApi", "verify_host_port_target_handle", "GET", "/krbnFcArboliteVexa/fctarget/verifyhandles", {{"HostHandle", false}, {"PortHandle", false}, {"TargetHandle", false}}},
    {"KrbnFcLunApi", "fcluns", "GET", "/krbnFcArboliteVexa/fclun", {{"LunHandle", false}}},
    };
    return rows;
}
