// Port documents: the port record, the port list and the port replies.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/FcPortDMIDataReply.h"
#include "model/FcPortData.h"
#include "model/FcPortGetBBCRStatsReply.h"
#include "model/FcPortGetBeaconStatusReply.h"
#include "model/FcPortGetDPortReply.h"
#include "model/FcPortGetFECStatsReply.h"
#include "model/FcPortGetFECmodeReply.h"
#include "model/FcPortInfoListReply.h"
#include "model/FcPortOperationCommonReply.h"
#include "model/FcPortRDPDataReply.h"
#include "model/FcPortVPDDataReply.h"
#include "model/VerifyHostPhyPortHandlesReply.h"
#include "model_cases.h"

using nlohmann::json;
using namespace server::model;

namespace {

void fillPortData(FcPortData &p)
{
    p.setHostHandle("HostHandle");
    p.setPhyPortHandle("PhyPortHandle");
    p.setHBAPortNumber(kBadStatus);
    p.setTargetInfo({"[KRBNFC_PortTarget.HostHandle=1,FCTargetHandle=66048]"});
    p.setTargetList({"66048"});
    p.setValidFWImage({"Firmware", "UEFI"});
    p.setHBADescription("HBADescription");
    p.setPhyPortNumber(1);
    p.setPCIBusNumber(3);
    p.setPCIDeviceNumber(0);
    p.setPCIFunctionNumber(1);
    p.setDeviceNumber(7);
    p.setPortType(2);
    p.setNodeName("NodeName");
    p.setPortName("PortName");
    p.setPortID("PortID");
    p.setHBAStatus("HBAStatus");
    p.setHBATemperature("HBATemperature");
    p.setActualDataRate("ActualDataRate");
    p.setSupportedSpeed("SupportedSpeed");
    p.setPrincipalFabricWWN("PrincipalFabricWWN");
    p.setAdjacentFabricWWN("AdjacentFabricWWN");
    p.setChipModelName("ChipModelName");
    p.setChipRevision("ChipRevision");
    p.setSerialNumber("SerialNumber");
    p.setDriverVersion("DriverVersion");
    p.setBIOSVersion("BIOSVersion");
    p.setRunningFirmwareVersion("RunningFirmwareVersion");
    p.setRunningMPIFirmwareVersion("RunningMPIFirmwareVersion");
    p.setRunningPEPFirmwareVersion("RunningPEPFirmwareVersion");
    p.setFCodeVersion("FCodeVersion");
    p.setFlashBIOSVersion("FlashBIOSVersion");
    p.setEFIVersion("EFIVersion");
    p.setFlashFirmwareVersion("FlashFirmwareVersion");
    p.setMPIFirmwareVersion("MPIFirmwareVersion");
    p.setPEPFirmwareVersion("PEPFirmwareVersion");
    p.setConnectionMode(2);
    p.setPCIDeviceID("PCIDeviceID");
    p.setVendorID("VendorID");
    p.setSubsystemDeviceID("SubsystemDeviceID");
    p.setSubsystemVendorID("SubsystemVendorID");
    p.setPCIeMaxBusWidth("PCIeMaxBusWidth");
    p.setPCIeNegotiatedWidth("PCIeNegotiatedWidth");
    p.setPCIeMaxBusSpeed("PCIeMaxBusSpeed");
    p.setPCIeNegotiatedSpeed("PCIeNegotiatedSpeed");
    p.setFwPreloadTablesVersion("FwPreloadTablesVersion");
    p.setIsBootFromSAN(true);
    p.setFECSupport("FECSupport");
    p.setBBCRSupport("BBCRSupport");
    p.setBBCRConfiguredSCN("BBCRConfiguredSCN");
    p.setConfigLockdown("ConfigLockdown");
    p.setFirmwareUpdateLockdown("FirmwareUpdateLockdown");
    p.setMPILockdown("MPILockdown");
    p.setCongestionCurrentState("CongestionCurrentState");
    p.setSecondsSinceLastEvent("SecondsSinceLastEvent");
    p.setCongestionSeverity("CongestionSeverity");
    p.setFabricConnectionFlags("FabricConnectionFlags");
    p.setHostID("HostID");
    p.setHostNQN("HostNQN");
    p.setVirtualLane("VirtualLane");
}

void fillPortList(FcPortInfoListReply &r)
{
    FcPortData first;
    first.setHostHandle("1");
    first.setIsBootFromSAN(false);
    r.setFcPortList({first, FcPortData()});
    r.setFcPortCount(2);
    // 64 bits wide: an unsigned status keeps its value.
    r.setReturnCode(kBadStatus);
}

void fillOperationCommon(FcPortOperationCommonReply &r)
{
    r.setReturnCode(kBadStatus);
    r.setResultMessage("Bad Status");
}

void fillVerifyPort(VerifyHostPhyPortHandlesReply &r)
{
    r.setReturnCode(kBadStatus);
}

// The beacon and FEC reads as the system sends them after a failed read.
void fillBeacon(FcPortGetBeaconStatusReply &r)
{
    r.setReturnCode(kBadStatus);
    r.setResultMessage("Bad Status");
    r.setBeaconStatus(0);
}

void fillFECmode(FcPortGetFECmodeReply &r)
{
    r.setReturnCode(kBadStatus);
    r.setResultMessage("Bad Status");
    r.setMode(2);
}

void fillDPort(FcPortGetDPortReply &r)
{
    r.setReturnCode(0);
    r.setResultMessage("Operation Successful");
    r.setValue("1");
}

void fillVPD(FcPortVPDDataReply &r)
{
    r.setReturnCode(114);
    r.setResultMessage("No HBA found");
    r.setVPDData({"N/A"});
}

void fillDMI(FcPortDMIDataReply &r)
{
    r.setReturnCode(kBadStatus);
    r.setResultMessage("Bad Status");
    r.setSFPData({"Vendor Name : SOMEVENDOR", "  Temperature : 35.5 C"});
}

void fillRDP(FcPortRDPDataReply &r)
{
    r.setPortWWN("21:00:00:24:ff:00:00:01");
    r.setNodeWWN("20:00:00:24:ff:00:00:01");
    r.setPortID("01:02:03");
    r.setRdpData({"---------------------------------", "  Port Speed : 16 Gbps"});
    r.setResultMessage("Operation Successful");
    r.setReturnCode(0x20000075u);
}

void fillFECStats(FcPortGetFECStatsReply &r)
{
    r.setStatsNames({"FECCorrErr", "FECUncorrErr"});
    r.setStatsValues({"17", "0"});
    r.setResultMessage("");
    r.setReturnCode(0);
}

void fillBBCR(FcPortGetBBCRStatsReply &r)
{
    r.setBBCRRecoveryStatus("N/A");
    r.setBBCRRecoveryConfigured("N/A");
    r.setBBCRRecoveryState("N/A");
    r.setBBCRRecoveryNegotiated("N/A");
    r.setBBCRRecoveryOfflineReason("N/A");
    r.setResultMessage("Unsupported HBA");
    r.setReturnCode(121);
}

std::vector<DocumentCase> portCases()
{
    return {
        documentCase<FcPortData>(
            "FcPortData", fillPortData, "null",
            R"({"ActualDataRate":"ActualDataRate","AdjacentFabricWWN":"AdjacentFabricWWN","BBCRConfiguredSCN":"BBCRConfiguredSCN","BBCRSupport":"BBCRSupport","BIOSVersion":"BIOSVersion","ChipModelName":"ChipModelName","ChipRevision":"ChipRevision","ConfigLockdown":"ConfigLockdown","CongestionCurrentState":"CongestionCurrentState","CongestionSeverity":"CongestionSeverity","ConnectionMode":2,"DeviceNumber":7,"DriverVersion":"DriverVersion","EFIVersion":"EFIVersion","FCodeVersion":"FCodeVersion","FECSupport":"FECSupport","FabricConnectionFlags":"FabricConnectionFlags","FirmwareUpdateLockdown":"FirmwareUpdateLockdown","FlashBIOSVersion":"FlashBIOSVersion","FlashFirmwareVersion":"FlashFirmwareVersion","FwPreloadTablesVersion":"FwPreloadTablesVersion","HBADescription":"HBADescription","HBAPortNumber":-1,"HBAStatus":"HBAStatus","HBATemperature":"HBATemperature","HostHandle":"HostHandle","HostID":"HostID","HostNQN":"HostNQN","IsBootFromSAN":true,"MPIFirmwareVersion":"MPIFirmwareVersion","MPILockdown":"MPILockdown","NodeName":"NodeName","PCIBusNumber":3,"PCIDeviceID":"PCIDeviceID","PCIDeviceNumber":0,"PCIFunctionNumber":1,"PCIeMaxBusSpeed":"PCIeMaxBusSpeed","PCIeMaxBusWidth":"PCIeMaxBusWidth","PCIeNegotiatedSpeed":"PCIeNegotiatedSpeed","PCIeNegotiatedWidth":"PCIeNegotiatedWidth","PEPFirmwareVersion":"PEPFirmwareVersion","PhyPortHandle":"PhyPortHandle","PhyPortNumber":1,"PortID":"PortID","PortName":"PortName","PortType":2,"PrincipalFabricWWN":"PrincipalFabricWWN","RunningFirmwareVersion":"RunningFirmwareVersion","RunningMPIFirmwareVersion":"RunningMPIFirmwareVersion","RunningPEPFirmwareVersion":"RunningPEPFirmwareVersion","SecondsSinceLastEvent":"SecondsSinceLastEvent","SerialNumber":"SerialNumber","SubsystemDeviceID":"SubsystemDeviceID","SubsystemVendorID":"SubsystemVendorID","SupportedSpeed":"SupportedSpeed","TargetInfo":["[KRBNFC_PortTarget.HostHandle=1,FCTargetHandle=66048]"],"TargetList":["66048"],"ValidFWImage":["Firmware","UEFI"],"VendorID":"VendorID","VirtualLane":"VirtualLane"})",
            true),
        documentCase<FcPortInfoListReply>(
            "FcPortInfoListReply", fillPortList, R"({"FcPortCount":0,"ReturnCode":0})",
            R"({"FcPortCount":2,"FcPortList":[{"HostHandle":"1","IsBootFromSAN":false},null],"ReturnCode":4294967295})",
            true),
        documentCase<FcPortOperationCommonReply>(
            "FcPortOperationCommonReply", fillOperationCommon, R"({"ReturnCode":0})",
            R"({"ResultMessage":"Bad Status","ReturnCode":-1})", true),
        documentCase<VerifyHostPhyPortHandlesReply>("VerifyHostPhyPortHandlesReply", fillVerifyPort,
                                                    R"({"ReturnCode":0})", R"({"ReturnCode":-1})",
                                                    true),
        documentCase<FcPortGetBeaconStatusReply>(
            "FcPortGetBeaconStatusReply", fillBeacon, R"({"BeaconStatus":0,"ReturnCode":0})",
            R"({"BeaconStatus":0,"ResultMessage":"Bad Status","ReturnCode":-1})", true),
        documentCase<FcPortGetFECmodeReply>(
            "FcPortGetFECmodeReply", fillFECmode, R"({"Mode":0,"ReturnCode":0})",
            R"({"Mode":2,"ResultMessage":"Bad Status","ReturnCode":-1})", true),
        documentCase<FcPortGetDPortReply>(
            "FcPortGetDPortReply", fillDPort, R"({"ReturnCode":0,"Value":""})",
            R"({"ResultMessage":"Operation Successful","ReturnCode":0,"Value":"1"})", true),
        documentCase<FcPortVPDDataReply>(
            "FcPortVPDDataReply", fillVPD, R"({"ResultMessage":"","ReturnCode":0,"VPDData":[]})",
            R"({"ResultMessage":"No HBA found","ReturnCode":114,"VPDData":["N/A"]})", true),
        documentCase<FcPortDMIDataReply>(
            "FcPortDMIDataReply", fillDMI, R"({"ResultMessage":"","ReturnCode":0,"SFPData":[]})",
            R"({"ResultMessage":"Bad Status","ReturnCode":-1,"SFPData":["Vendor Name : SOMEVENDOR","  Temperature : 35.5 C"]})",
            true),
        documentCase<FcPortRDPDataReply>(
            "FcPortRDPDataReply", fillRDP, R"({"RdpData":[],"ResultMessage":"","ReturnCode":0})",
            R"({"NodeWWN":"20:00:00:24:ff:00:00:01","PortID":"01:02:03","PortWWN":"21:00:00:24:ff:00:00:01","RdpData":["---------------------------------","  Port Speed : 16 Gbps"],"ResultMessage":"Operation Successful","ReturnCode":536871029})",
            true),
        documentCase<FcPortGetFECStatsReply>(
            "FcPortGetFECStatsReply", fillFECStats,
            R"({"ResultMessage":"","ReturnCode":0,"StatsNames":[],"StatsValues":[]})",
            R"({"ResultMessage":"","ReturnCode":0,"StatsNames":["FECCorrErr","FECUncorrErr"],"StatsValues":["17","0"]})",
            true),
        documentCase<FcPortGetBBCRStatsReply>(
            "FcPortGetBBCRStatsReply", fillBBCR,
            R"({"BBCRRecoveryConfigured":"","BBCRRecoveryNegotiated":"","BBCRRecoveryState":"","BBCRRecoveryStatus":"","ResultMessage":"","ReturnCode":0})",
            R"({"BBCRRecoveryConfigured":"N/A","BBCRRecoveryNegotiated":"N/A","BBCRRecoveryOfflineReason":"N/A","BBCRRecoveryState":"N/A","BBCRRecoveryStatus":"N/A","ResultMessage":"Unsupported HBA","ReturnCode":121})",
            true),
    };
}

INSTANTIATE_TEST_SUITE_P(Port, DocumentTest, ::testing::ValuesIn(portCases()), DocumentCaseName());

TEST(FcPortData, IsSetAccessorsFollowTheLoweredKey)
{
    FcPortData p;
    p.setHBADescription("");
    p.setIsBootFromSAN(false);
    EXPECT_TRUE(p.hBADescriptionIsSet());
    EXPECT_TRUE(p.isBootFromSANIsSet());
    EXPECT_FALSE(p.hostHandleIsSet());
    EXPECT_EQ(json(p).dump(), R"({"HBADescription":"","IsBootFromSAN":false})");
}

TEST(PortReplies, FromJsonOfTheRdpReplyAppendsAndKeepsUnreadKeys)
{
    FcPortRDPDataReply r;
    r.setRdpData({"b"});
    r.setPortWWN("old");
    from_json(json::parse(R"({"PortID":"p","RdpData":["a"],"ResultMessage":"x","ReturnCode":5})"), r);
    EXPECT_EQ(r.getRdpData(), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(r.portWWNIsSet());
    EXPECT_EQ(r.getPortWWN(), "old");
    EXPECT_TRUE(r.portIDIsSet());
    EXPECT_FALSE(r.nodeWWNIsSet());
    EXPECT_EQ(r.getReturnCode(), 5);
}

TEST(PortReplies, FromJsonRequiredKeysInFieldOrder)
{
    // The list is read before the texts, so a missing status keeps them.
    FcPortVPDDataReply v;
    EXPECT_THROW(from_json(json::parse(R"({"VPDData":["a"],"ResultMessage":"m"})"), v), json::out_of_range);
    EXPECT_EQ(v.getVPDData(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(v.getResultMessage(), "m");

    FcPortVPDDataReply w;
    EXPECT_THROW(from_json(json::parse(R"({"ResultMessage":"m","ReturnCode":0})"), w), json::out_of_range);
    EXPECT_EQ(w.getResultMessage(), "");

    FcPortGetBBCRStatsReply b;
    EXPECT_THROW(from_json(json::parse(R"({"BBCRRecoveryStatus":"Enabled","BBCRRecoveryConfigured":8})"), b),
                 json::type_error);
    EXPECT_EQ(b.getBBCRRecoveryStatus(), "Enabled");

    FcPortGetDPortReply d;
    EXPECT_THROW(from_json(json::parse(R"({"Value":1,"ReturnCode":0})"), d), json::type_error);

    // FcPortData has no required key: nothing to read from a non-object.
    FcPortData p;
    EXPECT_NO_THROW(from_json(json::array({1}), p));
    EXPECT_TRUE(p == FcPortData());
}

} // namespace
