// Target and congestion documents: the target record and list, the target
// replies and the congestion-management replies of ports and targets.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/FcPortPLWTProfileReply.h"
#include "model/FcPortPLWTStatisticsReply.h"
#include "model/FcPortPLWTStatusReply.h"
#include "model/FcTargetCommonReply.h"
#include "model/FcTargetData.h"
#include "model/FcTargetInfoListReply.h"
#include "model/FcTargetLinkSpeedReply.h"
#include "model/FcTargetPLWTStatisticsReply.h"
#include "model/FcTargetPLWTStatusReply.h"
#include "model_cases.h"

using nlohmann::json;
using namespace server::model;

namespace {

// A SCSI target with LUNs 0 and 1, as the target list operation fills it.
void fillTargetData(FcTargetData &r)
{
    r.setHostHandle("7");
    r.setPortHandle("9");
    r.setTargetHandle("513");
    r.setLunInfo(
        {"[KRBNFC_PortTargetLun.HostHandle=7, PortHandle=9, Targethandle=513, LunHandle=0]",
         "[KRBNFC_PortTargetLun.HostHandle=7, PortHandle=9, Targethandle=513, LunHandle=1]"});
    r.setLunList({"LUN_0", "LUN_1"});
    r.setNamespaceInfo({"[No NVMe NS found]"});
    r.setNamespaceList({"[N/A]"});
    r.setStorageNQN("N/A");
    r.setStorageControllerID("N/A");
    r.setNodeWWN("20:00:00:11:c6:0a:ff:02");
    r.setPortWWN("21:00:00:11:c6:0a:ff:02");
    r.setPortID("01:02:00");
    r.setTargetID(3);
    r.setPath(1);
    r.setTargetVendorID("VENDOR01");
    r.setTargetProductID("DISKARRAY16CHARS");
    r.setTargetRevision("0815");
    r.setDeviceID(-2);
    r.setTargetBaseLunNumber(32767);
    r.setTargetType(255);
    r.setSerialNumber("SN-0001");
    r.setCongestionCurrentState("Healthy");
    r.setRemoteType("Target");
    r.setSessionState("Auth complete");
    r.setSecureMode("Enabled");
    r.setRekeyCount("0");
    r.setStatus("Online");
    r.setLinkStatus("Link Down");
    r.setVirtualLane("Normal");
    r.setIOThrottling("None");
}

// Quotes, backslashes and control characters come out escaped.
void fillTargetCommon(FcTargetCommonReply &r)
{
    r.setReturnCode(kBadStatus);
    r.setResultMessage("Error !! Input Link Speed \"8 Gbps\" is same as\\current\tLink Speed.");
}

void fillLinkSpeed(FcTargetLinkSpeedReply &r)
{
    r.setLinkSpeed("16 Gbps");
    r.setReturnCode(0);
    r.setResultMessage("Operation Successful");
}

void fillPortProfile(FcPortPLWTProfileReply &r)
{
    r.setNodeName("20:00:00:24:ff:7e:a1:01");
    r.setPortName("21:00:00:24:ff:7e:a1:01");
    r.setPortID("0a:0b:0c");
    r.setPLWTConfigurationStatus("Enabled");
    r.setPLWTCongestionProfileManagement("Driver_Settings");
    r.setPLWTCongestionProfileActivation("Moderate");
    r.setResultMessage("Bad Status");
    r.setReturnCode(kBadStatus);
}

// Each counter holds its own number; counts above 32 bits stay whole.
void fillPortStatistics(FcPortPLWTStatisticsReply &r)
{
    r.setNodeName("20:00:00:24:ff:7e:a1:01");
    r.setPortName("21:00:00:24:ff:7e:a1:01");
    r.setPortID("0a:0b:0c");
    r.setHBAStatus("Online");
    r.setTimeStamp("03/14/2024 09:26:53");
    r.setCongestionAlarmCount("18446744073709551615");
    r.setCongestionWarningCount("2");
    r.setClearedCongestionCount("3");
    r.setThrottledUpCount("4");
    r.setThrottledDownCount("5");
    r.setBottomOutCount("6");
    r.setReturnedBusyCount("7");
    r.setLinkFailureCount("8");
    r.setLinkUnknownEvent("9");
    r.setLossOfSyncCount("10");
    r.setLossOfSignalCount("11");
    r.setLinkDeviceSpecificEvent("12");
    r.setPrimitiveSeqProtocolErrorCount("13");
    r.setInvalidTransmissionWordCount("14");
    r.setInvalidCRCCount("15");
    r.setDeliveryFailureUnknownCount("16");
    r.setDeliveryTimeoutCount("17");
    r.setDeliveryUnableToRouteCount("18");
    r.setDeliveryFailureDeviceSpecificCount("19");
    r.setCongestionClearCount("20");
    r.setCongestionLostCreditCount("21");
    r.setCongestionCreditStallCount("22");
    r.setCongestionOversubscriptionCount("23");
    r.setCongestionDeviceSpecificCount("24");
    r.setResultMessage("Operation Successful");
    r.setReturnCode(0);
}

void fillPortStatus(FcPortPLWTStatusReply &r)
{
    r.setNodeName("20:00:00:24:ff:7e:a1:01");
    r.setPortName("21:00:00:24:ff:7e:a1:01");
    r.setPortID("0a:0b:0c");
    r.setHBAStatus("Online");
    r.setCongestionCurrentState("Congested");
    r.setCongestionSeverity("Warning");
    r.setSecondsSinceLastEvent("42");
    r.setFabricConnectionFlags("RDF Completed");
    r.setLinkIntegrityEvents("Yes");
    r.setDeliveryNotificationEvents("No");
    r.setVirtualLane("Operational");
    r.setIOThrottling("Active");
    r.setResultMessage("Operation Successful");
    r.setReturnCode(0);
}

// "Message" and "ReturnCode" report different things and may disagree.
void fillTargetStatistics(FcTargetPLWTStatisticsReply &r)
{
    r.setMessage("Success");
    r.setNodeName("20:00:00:24:ff:7e:a1:01");
    r.setPortName("21:00:00:24:ff:7e:a1:01");
    r.setPortID("01:02:00");
    r.setTimeStamp("03/14/2024 09:26:53");
    r.setClearedCongestionCount("100");
    r.setThrottledUpCount("101");
    r.setThrottledDownCount("102");
    r.setBottomOutCount("103");
    r.setReturnedBusyCount("104");
    r.setLinkFailureCount("105");
    r.setLinkUnknownEvent("106");
    r.setLossOfSyncCount("107");
    r.setLossOfSignalCount("108");
    r.setLinkDeviceSpecificEvent("109");
    r.setPrimitiveSeqProtocolErrorCount("110");
    r.setInvalidTransmissionWordCount("111");
    r.setInvalidCRCCount("112");
    r.setCongestionClearCount("113");
    r.setCongestionLostCreditCount("114");
    r.setCongestionCreditStallCount("115");
    r.setCongestionOversubscriptionCount("116");
    r.setCongestionDeviceSpecificCount("117");
    r.setPUNCount("118");
    r.setPUNClearCount("119");
    r.setReturnCode(503);
    r.setResultMessage("PLWT Feature is disabled !!");
}

void fillTargetStatus(FcTargetPLWTStatusReply &r)
{
    r.setNodeName("20:00:00:24:ff:7e:a1:01");
    r.setPortName("21:00:00:24:ff:7e:a1:01");
    r.setPortID("01:02:00");
    r.setCongestionCurrentState("Unknown");
    r.setSecondsSinceLastEvent("4294967295");
    r.setLinkIntegrityEvents("No");
    r.setVirtualLane("Slow");
    r.setIOThrottling("Disabled");
    r.setReturnCode(kBadStatus);
    r.setResultMessage("Bad Status");
}

void fillTargetList(FcTargetInfoListReply &r)
{
    FcTargetData scsi;
    fillTargetData(scsi);
    r.setFcTargetList({scsi, FcTargetData()});
    r.setFcTargetCount(2);
    // 64 bits wide: an unsigned status keeps its value.
    r.setReturnCode(kBadStatus);
}

std::vector<DocumentCase> targetCases()
{
    return {
        documentCase<FcTargetData>(
            "FcTargetData", fillTargetData, "null",
            R"({"CongestionCurrentState":"Healthy","DeviceID":-2,"HostHandle":"7","IOThrottling":"None","LinkStatus":"Link Down","LunInfo":["[KRBNFC_PortTargetLun.HostHandle=7, PortHandle=9, Targethandle=513, LunHandle=0]","[KRBNFC_PortTargetLun.HostHandle=7, PortHandle=9, Targethandle=513, LunHandle=1]"],"LunList":["LUN_0","LUN_1"],"NamespaceInfo":["[No NVMe NS found]"],"NamespaceList":["[N/A]"],"NodeWWN":"20:00:00:11:c6:0a:ff:02","Path":1,"PortHandle":"9","PortID":"01:02:00","PortWWN":"21:00:00:11:c6:0a:ff:02","RekeyCount":"0","RemoteType":"Target","SecureMode":"Enabled","SerialNumber":"SN-0001","SessionState":"Auth complete","Status":"Online","StorageControllerID":"N/A","StorageNQN":"N/A","TargetBaseLunNumber":32767,"TargetHandle":"513","TargetID":3,"TargetProductID":"DISKARRAY16CHARS","TargetRevision":"0815","TargetType":255,"TargetVendorID":"VENDOR01","VirtualLane":"Normal"})",
            true),
        documentCase<FcTargetInfoListReply>(
            "FcTargetInfoListReply", fillTargetList, R"({"FcTargetCount":0,"ReturnCode":0})",
            R"({"FcTargetCount":2,"FcTargetList":[{"CongestionCurrentState":"Healthy","DeviceID":-2,"HostHandle":"7","IOThrottling":"None","LinkStatus":"Link Down","LunInfo":["[KRBNFC_PortTargetLun.HostHandle=7, PortHandle=9, Targethandle=513, LunHandle=0]","[KRBNFC_PortTargetLun.HostHandle=7, PortHandle=9, Targethandle=513, LunHandle=1]"],"LunList":["LUN_0","LUN_1"],"NamespaceInfo":["[No NVMe NS found]"],"NamespaceList":["[N/A]"],"NodeWWN":"20:00:00:11:c6:0a:ff:02","Path":1,"PortHandle":"9","PortID":"01:02:00","PortWWN":"21:00:00:11:c6:0a:ff:02","RekeyCount":"0","RemoteType":"Target","SecureMode":"Enabled","SerialNumber":"SN-0001","SessionState":"Auth complete","Status":"Online","StorageControllerID":"N/A","StorageNQN":"N/A","TargetBaseLunNumber":32767,"TargetHandle":"513","TargetID":3,"TargetProductID":"DISKARRAY16CHARS","TargetRevision":"0815","TargetType":255,"TargetVendorID":"VENDOR01","VirtualLane":"Normal"},null],"ReturnCode":4294967295})",
            true),
        documentCase<FcTargetCommonReply>(
            "FcTargetCommonReply", fillTargetCommon, R"({"ResultMessage":"","ReturnCode":0})",
            R"({"ResultMessage":"Error !! Input Link Speed \"8 Gbps\" is same as\\current\tLink Speed.","ReturnCode":-1})",
            true),
        documentCase<FcTargetLinkSpeedReply>(
            "FcTargetLinkSpeedReply", fillLinkSpeed,
            R"({"LinkSpeed":"","ResultMessage":"","ReturnCode":0})",
            R"({"LinkSpeed":"16 Gbps","ResultMessage":"Operation Successful","ReturnCode":0})",
            false),
        documentCase<FcPortPLWTProfileReply>(
            "FcPortPLWTProfileReply", fillPortProfile,
            R"({"NodeName":"","PLWTConfigurationStatus":"","PLWTCongestionProfileActivation":"","PLWTCongestionProfileManagement":"","PortID":"","PortName":"","ResultMessage":"","ReturnCode":0})",
            R"({"NodeName":"20:00:00:24:ff:7e:a1:01","PLWTConfigurationStatus":"Enabled","PLWTCongestionProfileActivation":"Moderate","PLWTCongestionProfileManagement":"Driver_Settings","PortID":"0a:0b:0c","PortName":"21:00:00:24:ff:7e:a1:01","ResultMessage":"Bad Status","ReturnCode":-1})",
            true),
        documentCase<FcPortPLWTStatisticsReply>(
            "FcPortPLWTStatisticsReply", fillPortStatistics,
            R"({"BottomOutCount":"","ClearedCongestionCount":"","CongestionAlarmCount":"","CongestionClearCount":"","CongestionCreditStallCount":"","CongestionDeviceSpecificCount":"","CongestionLostCreditCount":"","CongestionOversubscriptionCount":"","CongestionWarningCount":"","DeliveryFailureDeviceSpecificCount":"","DeliveryFailureUnknownCount":"","DeliveryTimeoutCount":"","DeliveryUnableToRouteCount":"","HBAStatus":"","InvalidCRCCount":"","InvalidTransmissionWordCount":"","LinkDeviceSpecificEvent":"","LinkFailureCount":"","LinkUnknownEvent":"","LossOfSignalCount":"","LossOfSyncCount":"","NodeName":"","PortID":"","PortName":"","PrimitiveSeqProtocolErrorCount":"","ReturnCode":0,"ReturnedBusyCount":"","ThrottledDownCount":"","ThrottledUpCount":"","TimeStamp":""})",
            R"({"BottomOutCount":"6","ClearedCongestionCount":"3","CongestionAlarmCount":"18446744073709551615","CongestionClearCount":"20","CongestionCreditStallCount":"22","CongestionDeviceSpecificCount":"24","CongestionLostCreditCount":"21","CongestionOversubscriptionCount":"23","CongestionWarningCount":"2","DeliveryFailureDeviceSpecificCount":"19","DeliveryFailureUnknownCount":"16","DeliveryTimeoutCount":"17","DeliveryUnableToRouteCount":"18","HBAStatus":"Online","InvalidCRCCount":"15","InvalidTransmissionWordCount":"14","LinkDeviceSpecificEvent":"12","LinkFailureCount":"8","LinkUnknownEvent":"9","LossOfSignalCount":"11","LossOfSyncCount":"10","NodeName":"20:00:00:24:ff:7e:a1:01","PortID":"0a:0b:0c","PortName":"21:00:00:24:ff:7e:a1:01","PrimitiveSeqProtocolErrorCount":"13","ResultMessage":"Operation Successful","ReturnCode":0,"ReturnedBusyCount":"7","ThrottledDownCount":"5","ThrottledUpCount":"4","TimeStamp":"03/14/2024 09:26:53"})",
            true),
        documentCase<FcPortPLWTStatusReply>(
            "FcPortPLWTStatusReply", fillPortStatus,
            R"({"CongestionCurrentState":"","CongestionSeverity":"","DeliveryNotificationEvents":"","FabricConnectionFlags":"","HBAStatus":"","LinkIntegrityEvents":"","NodeName":"","PortID":"","PortName":"","ResultMessage":"","ReturnCode":0,"SecondsSinceLastEvent":""})",
            R"({"CongestionCurrentState":"Congested","CongestionSeverity":"Warning","DeliveryNotificationEvents":"No","FabricConnectionFlags":"RDF Completed","HBAStatus":"Online","IOThrottling":"Active","LinkIntegrityEvents":"Yes","NodeName":"20:00:00:24:ff:7e:a1:01","PortID":"0a:0b:0c","PortName":"21:00:00:24:ff:7e:a1:01","ResultMessage":"Operation Successful","ReturnCode":0,"SecondsSinceLastEvent":"42","VirtualLane":"Operational"})",
            true),
        documentCase<FcTargetPLWTStatisticsReply>(
            "FcTargetPLWTStatisticsReply", fillTargetStatistics,
            R"({"BottomOutCount":"","ClearedCongestionCount":"","CongestionClearCount":"","CongestionCreditStallCount":"","CongestionDeviceSpecificCount":"","CongestionLostCreditCount":"","CongestionOversubscriptionCount":"","InvalidCRCCount":"","InvalidTransmissionWordCount":"","LinkDeviceSpecificEvent":"","LinkFailureCount":"","LinkUnknownEvent":"","LossOfSignalCount":"","LossOfSyncCount":"","Message":"","NodeName":"","PUNClearCount":"","PUNCount":"","PortID":"","PortName":"","PrimitiveSeqProtocolErrorCount":"","ResultMessage":"","ReturnCode":0,"ReturnedBusyCount":"","ThrottledDownCount":"","ThrottledUpCount":"","TimeStamp":""})",
            R"({"BottomOutCount":"103","ClearedCongestionCount":"100","CongestionClearCount":"113","CongestionCreditStallCount":"115","CongestionDeviceSpecificCount":"117","CongestionLostCreditCount":"114","CongestionOversubscriptionCount":"116","InvalidCRCCount":"112","InvalidTransmissionWordCount":"111","LinkDeviceSpecificEvent":"109","LinkFailureCount":"105","LinkUnknownEvent":"106","LossOfSignalCount":"108","LossOfSyncCount":"107","Message":"Success","NodeName":"20:00:00:24:ff:7e:a1:01","PUNClearCount":"119","PUNCount":"118","PortID":"01:02:00","PortName":"21:00:00:24:ff:7e:a1:01","PrimitiveSeqProtocolErrorCount":"110","ResultMessage":"PLWT Feature is disabled !!","ReturnCode":503,"ReturnedBusyCount":"104","ThrottledDownCount":"102","ThrottledUpCount":"101","TimeStamp":"03/14/2024 09:26:53"})",
            true),
        documentCase<FcTargetPLWTStatusReply>(
            "FcTargetPLWTStatusReply", fillTargetStatus,
            R"({"CongestionCurrentState":"","IOThrottling":"","LinkIntegrityEvents":"","NodeName":"","PortID":"","PortName":"","ResultMessage":"","ReturnCode":0,"SecondsSinceLastEvent":"","VirtualLane":""})",
            R"({"CongestionCurrentState":"Unknown","IOThrottling":"Disabled","LinkIntegrityEvents":"No","NodeName":"20:00:00:24:ff:7e:a1:01","PortID":"01:02:00","PortName":"21:00:00:24:ff:7e:a1:01","ResultMessage":"Bad Status","ReturnCode":-1,"SecondsSinceLastEvent":"4294967295","VirtualLane":"Slow"})",
            true),
    };
}

INSTANTIATE_TEST_SUITE_P(Target, DocumentTest, ::testing::ValuesIn(targetCases()),
                         DocumentCaseName());

TEST(FcTargetData, UnsetScalarIsLeftOutWhileAFilledArrayStays)
{
    FcTargetData t;
    fillTargetData(t);
    t.unsetSerialNumber();
    t.unsetLunInfo();
    EXPECT_FALSE(t.isSerialNumberSet());
    EXPECT_FALSE(t.isLunInfoSet());
    const json j = t;
    EXPECT_FALSE(j.contains("SerialNumber"));
    EXPECT_EQ(j.at("LunInfo").size(), 2u);
    EXPECT_EQ(j.size(), 29u);
    EXPECT_EQ(t.getSerialNumber(), "SN-0001");

    // An unset array still differs from a set one holding the same texts.
    FcTargetData u;
    fillTargetData(u);
    u.unsetSerialNumber();
    EXPECT_TRUE(t != u);
    u.unsetLunInfo();
    EXPECT_TRUE(t == u);

    FcTargetData e;
    e.setLunInfo({});
    EXPECT_EQ(json(e).dump(), R"({"LunInfo":[]})");
}

TEST(FcTargetInfoListReply, NoTargetIsAnEmptyArrayOnceSet)
{
    FcTargetInfoListReply r;
    r.setFcTargetList({});
    r.setFcTargetCount(0);
    r.setReturnCode(0);
    EXPECT_EQ(r.toJsonObject().dump(), R"({"FcTargetCount":0,"FcTargetList":[],"ReturnCode":0})");
    EXPECT_TRUE(r != FcTargetInfoListReply());
}

TEST(FcTargetInfoListReply, ListsCompareInOrderAndAreReplacedOnRead)
{
    FcTargetData a, b;
    a.setTargetHandle("513");
    b.setTargetHandle("514");
    FcTargetInfoListReply ab, ba;
    ab.setFcTargetList({a, b});
    ba.setFcTargetList({b, a});
    EXPECT_TRUE(ab != ba);

    from_json(
        json::parse(R"({"FcTargetCount":1,"FcTargetList":[{"TargetHandle":"9"}],"ReturnCode":0})"),
        ab);
    ASSERT_EQ(ab.getFcTargetList().size(), 1u);
    EXPECT_EQ(ab.getFcTargetList()[0].getTargetHandle(), "9");
    EXPECT_TRUE(ab.getFcTargetList()[0].isTargetHandleSet());
    EXPECT_FALSE(ab.getFcTargetList()[0].isPortHandleSet());

    try {
        from_json(json::parse(R"({"ReturnCode":0,"FcTargetList":[]})"), ba);
        FAIL() << "no exception";
    } catch (const json::out_of_range &e) {
        EXPECT_EQ(e.id, 403);
        EXPECT_NE(std::string(e.what()).find("'FcTargetCount'"), std::string::npos);
    }
}

TEST(FcPortPLWTStatusReply, OptionalStatesFollowTheirFlags)
{
    FcPortPLWTStatusReply r;
    r.setVirtualLane("Disabled");
    EXPECT_TRUE(r.isVirtualLaneSet());
    EXPECT_EQ(
        json(r).dump(),
        R"({"CongestionCurrentState":"","CongestionSeverity":"","DeliveryNotificationEvents":"","FabricConnectionFlags":"","HBAStatus":"","LinkIntegrityEvents":"","NodeName":"","PortID":"","PortName":"","ResultMessage":"","ReturnCode":0,"SecondsSinceLastEvent":"","VirtualLane":"Disabled"})");

    FcPortPLWTStatusReply same;
    same.setVirtualLane("Disabled");
    EXPECT_TRUE(r == same);
    same.unsetVirtualLane();
    EXPECT_TRUE(r != same);
    EXPECT_FALSE(json(same).contains("VirtualLane"));
    EXPECT_EQ(same.getVirtualLane(), "Disabled");
    EXPECT_TRUE(same == FcPortPLWTStatusReply());

    r.unsetVirtualLane();
    r.setIOThrottling("");
    EXPECT_TRUE(r.isIOThrottlingSet());
    EXPECT_EQ(json(r).at("IOThrottling"), "");
}

TEST(FcPortPLWTStatisticsReply, ResultMessageIsWrittenWhileSet)
{
    FcPortPLWTStatisticsReply r;
    EXPECT_EQ(json(r).size(), 30u);
    r.setResultMessage("");
    EXPECT_TRUE(r.isResultMessageSet());
    EXPECT_EQ(json(r).size(), 31u);
    EXPECT_EQ(json(r).at("ResultMessage"), "");

    r.setResultMessage("No HBA found");
    r.unsetResultMessage();
    EXPECT_FALSE(json(r).contains("ResultMessage"));
    EXPECT_EQ(r.getResultMessage(), "No HBA found");

    // Read back, the key is set only where the document held it.
    FcPortPLWTStatisticsReply back;
    from_json(json(r), back);
    EXPECT_FALSE(back.isResultMessageSet());
    EXPECT_TRUE(back == r);
}

} // namespace
