// Port statistics and diagnostic documents: the statistics list and the
// replies of the diagnostic tests and of their resets.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/FcPortCTCommandReply.h"
#include "model/FcPortDPortDiagTestReply.h"
#include "model/FcPortEchoDiagTestReply.h"
#include "model/FcPortLinkStatusDiagTestReply.h"
#include "model/FcPortLoopbackDiagTestReply.h"
#include "model/FcPortPingDiagTestReply.h"
#include "model/FcPortReadWriteBufferDiagTestReply.h"
#include "model/FcPortReadWriteBufferResetReply.h"
#include "model/FcPortResetCTParamsReply.h"
#include "model/FcPortResetLoopbackReply.h"
#include "model/FcPortStatsData.h"
#include "model/FcPortStatsListReply.h"
#include "model/LinkStatusTestData.h"
#include "model/ReadWriteDiagTestData.h"
#include "model_cases.h"

using nlohmann::json;
using namespace server::model;

namespace {

// Handles and counters at their widest stay unsigned digits.
void fillStatsData(FcPortStatsData &r)
{
    r.setHostHandle("4294967295");
    // 2^63 is one above the largest signed 64-bit value, and the 4294967295 in HostHandle is 2^32
    // - 1. The fields hold text, so the document carries both as quoted digits; passed through
    // signed integers of 64 and 32 bits they would come out negative.
    r.setPhyPortHandle("9223372036854775808");
    // The counters from here to InvalidTransmissionWordCount take 1 to 11 in setter order. As no
    // two of them match, a value written under the wrong key shows in the expected document, where
    // keys are sorted: InterruptCount 6 stands there before LipResetCount 5.
    r.setControllerErrorCount("1");
    r.setDeviceErrorCount("2");
    r.setIOCount("3");
    r.setMegabyteCount("4");
    r.setLipResetCount("5");
    r.setInterruptCount("6");
    r.setLinkFailureCount("7");
    r.setLossOfSyncCount("8");
    r.setLossOfSignalCount("9");
    r.setPrimitiveSeqProtocolErrorCount("10");
    r.setInvalidTransmissionWordCount("11");
    r.setInvalidCRCCount("4294967295");
}

void fillStatsList(FcPortStatsListReply &r)
{
    FcPortStatsData port;
    fillStatsData(port);
    // kBadStatus is an unsigned 0xFFFFFFFF, and this reply writes it as -1, so its return code
    // ends up as a signed 32-bit value: 4294967295 - 4294967296 = -1.
    r.setReturnCode(kBadStatus);
    r.setFcPortStatsCount(2);
    r.setFcPortStatsData({port, FcPortStatsData()});
}

void fillEcho(FcPortEchoDiagTestReply &r)
{
    r.setFrameSent(10);
    r.setFrameReceived(9);
    r.setResponseLength(2088);
    r.setElsEchoTestStatus(196);
    r.setElsEchoTestMessage("ECHO ELS test Failed !!");
    r.setuElapsedTime(12);
    r.setStatus(7);
    r.setResultMessage("Bad Status");
    r.setReturnCode(kBadStatus);
}

void fillPing(FcPortPingDiagTestReply &r)
{
    r.setFCPortInstanceID("21:00:00:24:ff:7e:a1:01");
    r.setuElapsedTime(250);
    r.setMessage("5 replies in 250 ms");
    r.setResultMessage("Operation Successful");
    r.setReturnCode(3);
}

// A target whose reading found errors; an I/O count from 2^31 up reads negative.
void fillLinkStatusData(LinkStatusTestData &r)
{
    r.setiLinkStatus(-4);
    r.setacLinkStatusMessage("Error");
    r.setiLoopID(129);
    r.setacPortID("01:02:00");
    r.setacNodeWWN("20:00:00:11:c6:0a:ff:02");
    r.setacPortWWN("21:00:00:11:c6:0a:ff:02");
    r.setacDevType("FCP Disk");
    r.setlControllerErrorCount(11);
    r.setlDeviceErrorCount(12);
    // 0x80000000 is 2147483648, one above the largest signed 32-bit value, so the document shows
    // 2147483648 - 4294967296 = -2147483648. A wider field would change the expected text of two
    // rows, this record's own and that of the reply that lists it.
    r.setlIOCount(0x80000000u);
    r.setlMegabyteCount(14);
    r.setlLipResetCount(15);
    r.setlInterruptCount(16);
    r.setlLinkFailureCount(17);
    r.setlLossOfSyncCount(18);
    r.setlLossOfSignalCount(19);
    r.setlPrimitiveSeqProtocolErrorCount(20);
    // The document key has this same spelling, which differs from InvalidTransmissionWordCount in
    // FcPortStatsData. The expected texts and the missing-key test further down rely on it as it
    // stands.
    r.setlInvalidTranmissionWordCount(21);
    r.setlInvalidCRCCount(22);
    r.setiStatus(5);
    // The text speaks of 18 and 19 while the link failure and loss of sync counters above are 17
    // and 18. The document must show both as given, so the model does not build the text from the
    // counters.
    r.setacStatus("Link Failure: 18, Loss of Sync: 19");
    r.setacReservedStatus("09:26:53");
}

void fillLinkStatus(FcPortLinkStatusDiagTestReply &r)
{
    LinkStatusTestData target;
    fillLinkStatusData(target);
    // The fresh record goes first, so the expected list opens with zeros and empty strings and the
    // filled target follows at index 1. This fixes the order and shows that an element with
    // nothing set is still written in full.
    r.setLinkStatusTestList({LinkStatusTestData(), target});
    r.setLinkStatus("Loop Down");
    r.setResultMessage("Operation Successful");
    r.setReturnCode(0);
}

void fillLoopback(FcPortLoopbackDiagTestReply &r)
{
    r.setiLoopbackTestStatus(1);
    r.setlCRCError(2);
    r.setlDisparityError(3);
    // 0xFFFFFFFE is 4294967294, which becomes 4294967294 - 4294967296 = -2 in the document. The
    // two other error counts stay small, so this field alone covers the wrap to a negative number.
    r.setlFrameLengthError(0xFFFFFFFEu);
    r.setResultMessage("Loopback test Failed");
    r.setReturnCode(4);
}

// The small numbers differ from one another, return code included, so swapped fields show up. In
// the expected text acTestPattern and the i keys follow ReturnCode, because the JSON object sorts
// its keys by byte value and capitals come before small letters.
void fillResetLoopback(FcPortResetLoopbackReply &r)
{
    r.setiNumberOfTest(1);
    r.setiTestType(2);
    r.setiPatternType(3);
    r.setiLoopBackType(4);
    r.setiDataSize(2048);
    r.setacTestPattern("aa:55:aa:55:00:ff:00:ff");
    r.setResultMessage("Operation Successful");
    r.setReturnCode(5);
}

void fillReadWriteData(ReadWriteDiagTestData &r)
{
    r.setiReadWriteBufferTestStatus(-1);
    r.setacReadWriteBufferTestMessage("Data miscompare");
    r.setlDataMiscompare(2);
    r.setlLinkFailure(3);
    r.setlSyncLoss(4);
    r.setlSignalLoss(5);
    r.setlInvalidCRC(6);
    r.setiStatus(7);
}

void fillReadWrite(FcPortReadWriteBufferDiagTestReply &r)
{
    ReadWriteDiagTestData failed;
    fillReadWriteData(failed);
    // Here the filled record comes first and the fresh one last, the reverse of fillLinkStatus, so
    // between them the rows cover a default element at either end of a list.
    r.setReadWriteDiagTestList({failed, ReadWriteDiagTestData()});
    r.setResultMessage("Bad Status");
    r.setReturnCode(kBadStatus);
}

void fillResetReadWrite(FcPortReadWriteBufferResetReply &r)
{
    r.setiNumberOfTest(1);
    r.setiTestIncrement(2);
    r.setiPatternType(3);
    r.setiDataSize(4);
    r.setacTestPattern("00:00:00:00:00:00:00:00");
    r.setResultMessage("No HBA found");
    r.setReturnCode(114);
}

void fillCT(FcPortCTCommandReply &r)
{
    r.setuElapsedTime(31);
    r.setResultMessage("Operation Successful");
    r.setReturnCode(kBadStatus);
}

void fillResetCT(FcPortResetCTParamsReply &r)
{
    r.setiIteration(10);
    r.setiStopOnError(1);
    r.setResultMessage("Operation Successful");
    r.setReturnCode(6);
}

// A failed test of the second form, with its link measurements.
void fillDPort(FcPortDPortDiagTestReply &r)
{
    r.setHBAPortName("21:00:00:24:ff:7e:a1:01");
    r.setHBANodeName("20:00:00:24:ff:7e:a1:01");
    r.setHBAPortId("0a:0b:0c");
    r.setHBAInstanceNo(2);
    r.setHBAPort(1);
    // The loopback and traffic test types are text such as 0x1, while the matching results are
    // numbers. Reading must keep that split, since nlohmann json throws a type_error when a number
    // is read into a string.
    r.setHBAElectricalLoopbackTestType("0x1");
    r.setHBAElectricalLoopbackTestResult(1);
    r.setHBAElectricalLoopbackTestResultMessage("Passed");
    r.setHBAOpticalLoopbackTestType("0x2");
    r.setHBAOpticalLoopbackTestResult(2);
    r.setHBAOpticalLoopbackTestResultMessage("Skipped");
    r.setHBAOveralTestResult(3);
    r.setHBAOveralTestResultMessage("Failed");
    r.setHBALinkTrafficTestType("0x4");
    r.setHBALinkTrafficTestResult(59);
    r.setHBALinkTrafficTestResultMessage("Timeout");
    r.setStartTime("Thu Mar 14 09:26:53 2024");
    r.setStopTime("Thu Mar 14 09:27:05 2024");
    r.setMbx1("0x4000");
    r.setMbx2("0x4005");
    r.setTxPower("0xffff8000");
    r.setRxPower("0x1f4");
    r.setRoundtripLinkLatency("420 ns");
    r.setCableLinkDistance("1000 meters");
    r.setAllowablePowerLoss("7.000000");
    r.setEgressPower("Tx: -3.010300 dBm, Rx: -4.000000 dBm, Diff: 0.989700 dBm");
    r.setIngressPower("Tx: -2.000000 dBm, Rx: -3.010300 dBm, Diff: 1.010300 dBm");
    // The text ends in a closing parenthesis, and in the document a quote follows it at once. That
    // pair would end a raw string without a delimiter, so the full document of this row uses the
    // delimiter json; keep it while the text ends this way.
    r.setDetails("Dynamic mode not supported by attached switch (0x5)");
    r.setResultMessage("Operation Successful");
    r.setReturnCode(121);
}

// Builds one row per model class: its name, the fill function, the text of a fresh and of a filled
// object, and whether toJsonObject exists. The texts follow dump(), with no spaces between tokens
// and the keys sorted. Fresh plain fields appear as 0 or an empty string, while the lists and
// FcPortStatsCount are left out until set.
std::vector<DocumentCase> diagnosticCases()
{
    // A record inside a list reply appears twice in this table, once in its own row and once in
    // the row of the reply. A new key in FcPortStatsData, LinkStatusTestData or
    // ReadWriteDiagTestData therefore needs both rows changed, and in the list rows both elements.
    return {
        documentCase<FcPortStatsData>(
            "FcPortStatsData", fillStatsData,
            R"({"ControllerErrorCount":"","DeviceErrorCount":"","HostHandle":"","IOCount":"","InterruptCount":"","InvalidCRCCount":"","InvalidTransmissionWordCount":"","LinkFailureCount":"","LipResetCount":"","LossOfSignalCount":"","LossOfSyncCount":"","MegabyteCount":"","PhyPortHandle":"","PrimitiveSeqProtocolErrorCount":""})",
            R"({"ControllerErrorCount":"1","DeviceErrorCount":"2","HostHandle":"4294967295","IOCount":"3","InterruptCount":"6","InvalidCRCCount":"4294967295","InvalidTransmissionWordCount":"11","LinkFailureCount":"7","LipResetCount":"5","LossOfSignalCount":"9","LossOfSyncCount":"8","MegabyteCount":"4","PhyPortHandle":"9223372036854775808","PrimitiveSeqProtocolErrorCount":"10"})",
            true),
        documentCase<FcPortStatsListReply>(
            "FcPortStatsListReply", fillStatsList, R"({"ReturnCode":0})",
            R"({"FcPortStatsCount":2,"FcPortStatsData":[{"ControllerErrorCount":"1","DeviceErrorCount":"2","HostHandle":"4294967295","IOCount":"3","InterruptCount":"6","InvalidCRCCount":"4294967295","InvalidTransmissionWordCount":"11","LinkFailureCount":"7","LipResetCount":"5","LossOfSignalCount":"9","LossOfSyncCount":"8","MegabyteCount":"4","PhyPortHandle":"9223372036854775808","PrimitiveSeqProtocolErrorCount":"10"},{"ControllerErrorCount":"","DeviceErrorCount":"","HostHandle":"","IOCount":"","InterruptCount":"","InvalidCRCCount":"","InvalidTransmissionWordCount":"","LinkFailureCount":"","LipResetCount":"","LossOfSignalCount":"","LossOfSyncCount":"","MegabyteCount":"","PhyPortHandle":"","PrimitiveSeqProtocolErrorCount":""}],"ReturnCode":-1})",
            true),
        documentCase<FcPortEchoDiagTestReply>(
            "FcPortEchoDiagTestReply", fillEcho,
            R"({"ElsEchoTestMessage":"","ElsEchoTestStatus":0,"FrameReceived":0,"FrameSent":0,"ResponseLength":0,"ResultMessage":"","ReturnCode":0,"Status":0,"uElapsedTime":0})",
            R"({"ElsEchoTestMessage":"ECHO ELS test Failed !!","ElsEchoTestStatus":196,"FrameReceived":9,"FrameSent":10,"ResponseLength":2088,"ResultMessage":"Bad Status","ReturnCode":-1,"Status":7,"uElapsedTime":12})",
            true),
        documentCase<FcPortPingDiagTestReply>(
            "FcPortPingDiagTestReply", fillPing,
            R"({"FCPortInstanceID":"","Message":"","ResultMessage":"","ReturnCode":0,"uElapsedTime":0})",
            R"({"FCPortInstanceID":"21:00:00:24:ff:7e:a1:01","Message":"5 replies in 250 ms","ResultMessage":"Operation Successful","ReturnCode":3,"uElapsedTime":250})",
            true),
        documentCase<LinkStatusTestData>(
            "LinkStatusTestData", fillLinkStatusData,
            R"({"acDevType":"","acLinkStatusMessage":"","acNodeWWN":"","acPortID":"","acPortWWN":"","acReservedStatus":"","acStatus":"","iLinkStatus":0,"iLoopID":0,"iStatus":0,"lControllerErrorCount":0,"lDeviceErrorCount":0,"lIOCount":0,"lInterruptCount":0,"lInvalidCRCCount":0,"lInvalidTranmissionWordCount":0,"lLinkFailureCount":0,"lLipResetCount":0,"lLossOfSignalCount":0,"lLossOfSyncCount":0,"lMegabyteCount":0,"lPrimitiveSeqProtocolErrorCount":0})",
            R"({"acDevType":"FCP Disk","acLinkStatusMessage":"Error","acNodeWWN":"20:00:00:11:c6:0a:ff:02","acPortID":"01:02:00","acPortWWN":"21:00:00:11:c6:0a:ff:02","acReservedStatus":"09:26:53","acStatus":"Link Failure: 18, Loss of Sync: 19","iLinkStatus":-4,"iLoopID":129,"iStatus":5,"lControllerErrorCount":11,"lDeviceErrorCount":12,"lIOCount":-2147483648,"lInterruptCount":16,"lInvalidCRCCount":22,"lInvalidTranmissionWordCount":21,"lLinkFailureCount":17,"lLipResetCount":15,"lLossOfSignalCount":19,"lLossOfSyncCount":18,"lMegabyteCount":14,"lPrimitiveSeqProtocolErrorCount":20})",
            true),
        documentCase<FcPortLinkStatusDiagTestReply>(
            "FcPortLinkStatusDiagTestReply", fillLinkStatus,
            R"({"LinkStatus":"","ResultMessage":"","ReturnCode":0})",
            R"({"LinkStatus":"Loop Down","LinkStatusTestList":[{"acDevType":"","acLinkStatusMessage":"","acNodeWWN":"","acPortID":"","acPortWWN":"","acReservedStatus":"","acStatus":"","iLinkStatus":0,"iLoopID":0,"iStatus":0,"lControllerErrorCount":0,"lDeviceErrorCount":0,"lIOCount":0,"lInterruptCount":0,"lInvalidCRCCount":0,"lInvalidTranmissionWordCount":0,"lLinkFailureCount":0,"lLipResetCount":0,"lLossOfSignalCount":0,"lLossOfSyncCount":0,"lMegabyteCount":0,"lPrimitiveSeqProtocolErrorCount":0},{"acDevType":"FCP Disk","acLinkStatusMessage":"Error","acNodeWWN":"20:00:00:11:c6:0a:ff:02","acPortID":"01:02:00","acPortWWN":"21:00:00:11:c6:0a:ff:02","acReservedStatus":"09:26:53","acStatus":"Link Failure: 18, Loss of Sync: 19","iLinkStatus":-4,"iLoopID":129,"iStatus":5,"lControllerErrorCount":11,"lDeviceErrorCount":12,"lIOCount":-2147483648,"lInterruptCount":16,"lInvalidCRCCount":22,"lInvalidTranmissionWordCount":21,"lLinkFailureCount":17,"lLipResetCount":15,"lLossOfSignalCount":19,"lLossOfSyncCount":18,"lMegabyteCount":14,"lPrimitiveSeqProtocolErrorCount":20}],"ResultMessage":"Operation Successful","ReturnCode":0})",
            true),
        documentCase<FcPortLoopbackDiagTestReply>(
            "FcPortLoopbackDiagTestReply", fillLoopback,
            R"({"ResultMessage":"","ReturnCode":0,"iLoopbackTestStatus":0,"lCRCError":0,"lDisparityError":0,"lFrameLengthError":0})",
            R"({"ResultMessage":"Loopback test Failed","ReturnCode":4,"iLoopbackTestStatus":1,"lCRCError":2,"lDisparityError":3,"lFrameLengthError":-2})",
            true),
        documentCase<FcPortResetLoopbackReply>(
            "FcPortResetLoopbackReply", fillResetLoopback,
            R"({"ResultMessage":"","ReturnCode":0,"acTestPattern":"","iDataSize":0,"iLoopBackType":0,"iNumberOfTest":0,"iPatternType":0,"iTestType":0})",
            R"({"ResultMessage":"Operation Successful","ReturnCode":5,"acTestPattern":"aa:55:aa:55:00:ff:00:ff","iDataSize":2048,"iLoopBackType":4,"iNumberOfTest":1,"iPatternType":3,"iTestType":2})",
            true),
        documentCase<ReadWriteDiagTestData>("ReadWriteDiagTestData", fillReadWriteData, R"({"acReadWriteBufferTestMessage":"","iReadWriteBufferTestStatus":0,"iStatus":0,"lDataMiscompare":0,"lInvalidCRC":0,"lLinkFailure":0,"lSignalLoss":0,"lSyncLoss":0})",
            R"({"acReadWriteBufferTestMessage":"Data miscompare","iReadWriteBufferTestStatus":-1,"iStatus":7,"lDataMiscompare":2,"lInvalidCRC":6,"lLinkFailure":3,"lSignalLoss":5,"lSyncLoss":4})",
                                            true),
        documentCase<FcPortReadWriteBufferDiagTestReply>(
            "FcPortReadWriteBufferDiagTestReply", fillReadWrite,
            R"({"ResultMessage":"","ReturnCode":0})",
            R"({"ReadWriteDiagTestList":[{"acReadWriteBufferTestMessage":"Data miscompare","iReadWriteBufferTestStatus":-1,"iStatus":7,"lDataMiscompare":2,"lInvalidCRC":6,"lLinkFailure":3,"lSignalLoss":5,"lSyncLoss":4},{"acReadWriteBufferTestMessage":"","iReadWriteBufferTestStatus":0,"iStatus":0,"lDataMiscompare":0,"lInvalidCRC":0,"lLinkFailure":0,"lSignalLoss":0,"lSyncLoss":0}],"ResultMessage":"Bad Status","ReturnCode":-1})",
            true),
        documentCase<FcPortReadWriteBufferResetReply>(
            "FcPortReadWriteBufferResetReply", fillResetReadWrite,
            R"({"ResultMessage":"","ReturnCode":0,"acTestPattern":"","iDataSize":0,"iNumberOfTest":0,"iPatternType":0,"iTestIncrement":0})",
            R"({"ResultMessage":"No HBA found","ReturnCode":114,"acTestPattern":"00:00:00:00:00:00:00:00","iDataSize":4,"iNumberOfTest":1,"iPatternType":3,"iTestIncrement":2})",
            true),
        documentCase<FcPortCTCommandReply>(
            "FcPortCTCommandReply", fillCT,
            R"({"ResultMessage":"","ReturnCode":0,"uElapsedTime":0})",
            R"({"ResultMessage":"Operation Successful","ReturnCode":-1,"uElapsedTime":31})", true),
        documentCase<FcPortResetCTParamsReply>(
            "FcPortResetCTParamsReply", fillResetCT,
            R"({"ResultMessage":"","ReturnCode":0,"iIteration":0,"iStopOnError":0})",
            R"({"ResultMessage":"Operation Successful","ReturnCode":6,"iIteration":10,"iStopOnError":1})",
            true),
        documentCase<
            FcPortDPortDiagTestReply>("FcPortDPortDiagTestReply", fillDPort, R"({"AllowablePowerLoss":"","CableLinkDistance":"","Details":"","EgressPower":"","HBAElectricalLoopbackTestResult":0,"HBAElectricalLoopbackTestResultMessage":"","HBAElectricalLoopbackTestType":"","HBAInstanceNo":0,"HBALinkTrafficTestResult":0,"HBALinkTrafficTestResultMessage":"","HBALinkTrafficTestType":"","HBANodeName":"","HBAOpticalLoopbackTestResult":0,"HBAOpticalLoopbackTestResultMessage":"","HBAOpticalLoopbackTestType":"","HBAOveralTestResult":0,"HBAOveralTestResultMessage":"","HBAPort":0,"HBAPortId":"","HBAPortName":"","IngressPower":"","Mbx1":"","Mbx2":"","ResultMessage":"","ReturnCode":0,"RoundtripLinkLatency":"","RxPower":"","StartTime":"","StopTime":"","TxPower":""})",
            R"json({"AllowablePowerLoss":"7.000000","CableLinkDistance":"1000 meters","Details":"Dynamic mode not supported by attached switch (0x5)","EgressPower":"Tx: -3.010300 dBm, Rx: -4.000000 dBm, Diff: 0.989700 dBm","HBAElectricalLoopbackTestResult":1,"HBAElectricalLoopbackTestResultMessage":"Passed","HBAElectricalLoopbackTestType":"0x1","HBAInstanceNo":2,"HBALinkTrafficTestResult":59,"HBALinkTrafficTestResultMessage":"Timeout","HBALinkTrafficTestType":"0x4","HBANodeName":"20:00:00:24:ff:7e:a1:01","HBAOpticalLoopbackTestResult":2,"HBAOpticalLoopbackTestResultMessage":"Skipped","HBAOpticalLoopbackTestType":"0x2","HBAOveralTestResult":3,"HBAOveralTestResultMessage":"Failed","HBAPort":1,"HBAPortId":"0a:0b:0c","HBAPortName":"21:00:00:24:ff:7e:a1:01","IngressPower":"Tx: -2.000000 dBm, Rx: -3.010300 dBm, Diff: 1.010300 dBm","Mbx1":"0x4000","Mbx2":"0x4005","ResultMessage":"Operation Successful","ReturnCode":121,"RoundtripLinkLatency":"420 ns","RxPower":"0x1f4","StartTime":"Thu Mar 14 09:26:53 2024","StopTime":"Thu Mar 14 09:27:05 2024","TxPower":"0xffff8000"})json",
                                      true),
    };
}

// DocumentCaseName turns the class name of a row into the test name. GoogleTest wants such names
// unique within the suite and made of letters, digits and underscores, so a second row for the
// same class needs another name. The prefix Diagnostic sets this table apart from the Host and Lun
// ones, which use the same fixture.
INSTANTIATE_TEST_SUITE_P(Diagnostic, DocumentTest, ::testing::ValuesIn(diagnosticCases()),
                         DocumentCaseName());

TEST(FcPortStatsListReply, ListAndCountAreWrittenByTheirFlags)
{
    FcPortStatsListReply none;
    none.setFcPortStatsCount(0);
    // Passing an empty list raises the flag as well, which lets a reply say that there are no
    // ports, written as [], rather than say nothing about them.
    none.setFcPortStatsData({});
    EXPECT_TRUE(none.isFcPortStatsCountSet());
    EXPECT_TRUE(none.isFcPortStatsDataSet());
    EXPECT_EQ(json(none).dump(), R"({"FcPortStatsCount":0,"FcPortStatsData":[],"ReturnCode":0})");
    // With no elements to write, the lowered flag removes the key altogether. The count keeps its
    // own flag and stays in the document as 0.
    none.unsetFcPortStatsData();
    EXPECT_EQ(json(none).dump(), R"({"FcPortStatsCount":0,"ReturnCode":0})");

    // A cleared flag over elements: still written, but compared as unset.
    FcPortStatsData port;
    port.setHostHandle("1");
    FcPortStatsListReply a, b;
    a.setFcPortStatsData({port});
    a.unsetFcPortStatsData();
    // Unsetting lowers the flag but leaves the one element in place, and to_json still writes a
    // list that is not empty. Code that wants the key gone must empty the list too.
    EXPECT_EQ(json(a).at("FcPortStatsData").size(), 1u);
    // b is still fresh here, so a list of one element equals an empty one as long as both flags
    // are down. This check has to run before b gets its list.
    EXPECT_TRUE(a == b);
    b.setFcPortStatsData({port});
    EXPECT_TRUE(a != b);
}

TEST(FcPortStatsListReply, ElementOrderMattersAndReadReplacesTheList)
{
    FcPortStatsData first, second;
    first.setPhyPortHandle("1");
    second.setPhyPortHandle("2");
    FcPortStatsListReply ab, ba;
    ab.setFcPortStatsData({first, second});
    ba.setFcPortStatsData({second, first});
    EXPECT_TRUE(ab != ba);

    FcPortStatsListReply read;
    // The target starts with two elements so that the size tells the outcomes apart: replacing
    // gives 1, appending would give 3.
    read.setFcPortStatsData({first, second});
    // The braces around json(second) make an array of one object. The document has no
    // FcPortStatsCount, which reading accepts without raising that flag.
    from_json(json{{"ReturnCode", 0}, {"FcPortStatsData", {json(second)}}}, read);
    ASSERT_EQ(read.getFcPortStatsData().size(), 1u);
    EXPECT_TRUE(read.getFcPortStatsData()[0] == second);
    EXPECT_FALSE(read.isFcPortStatsCountSet());

    // Every element key is required, counters as strings only.
    json j = json(ab);
    j["FcPortStatsData"][1]["IOCount"] = 5;
    EXPECT_THROW(from_json(j, read), json::type_error);
    // Erasing the key also removes the wrong type set above, so the missing key is the one thing
    // left to object to and the exception changes to out_of_range.
    j["FcPortStatsData"][1].erase("IOCount");
    EXPECT_THROW(from_json(j, read), json::out_of_range);
}

TEST(FcPortLinkStatusDiagTestReply, ListFlagAndReading)
{
    FcPortLinkStatusDiagTestReply failed;
    failed.setLinkStatusTestList({});
    failed.setLinkStatus("");
    failed.setResultMessage("No HBA found");
    failed.setReturnCode(114);
    EXPECT_EQ(
        json(failed).dump(),
        R"({"LinkStatus":"","LinkStatusTestList":[],"ResultMessage":"No HBA found","ReturnCode":114})");

    FcPortLinkStatusDiagTestReply unset;
    unset.setResultMessage("No HBA found");
    unset.setReturnCode(114);
    // Message, code and the empty list agree; the set flag of the list is what makes the two
    // unequal. An empty result list and no list at all are thus different replies.
    EXPECT_TRUE(failed != unset);

    // A document without the list leaves list and flag as they were.
    LinkStatusTestData port;
    port.setacDevType("Port");
    port.setiLoopID(128);
    FcPortLinkStatusDiagTestReply r;
    r.setLinkStatusTestList({port});
    // Reading into a used object merges: LinkStatus becomes Online, but the port stored above
    // survives. Code that reads several documents should begin each with a fresh object if old
    // results must not show through.
    from_json(json::parse(R"({"LinkStatus":"Online","ResultMessage":"","ReturnCode":0})"), r);
    ASSERT_EQ(r.getLinkStatusTestList().size(), 1u);
    EXPECT_TRUE(r.isLinkStatusTestListSet());
    EXPECT_EQ(r.getLinkStatus(), "Online");

    json missing = json(r);
    missing["LinkStatusTestList"][0].erase("lInvalidTranmissionWordCount");
    // A try block is used since EXPECT_THROW would check the type alone, and the test needs the id
    // and the text. FAIL() records the failure and returns, so a read that does not throw cannot
    // pass.
    try {
        from_json(missing, r);
        FAIL() << "no exception";
    } catch (const json::out_of_range &e) {
        EXPECT_EQ(e.id, 403);
        // The message puts the key in single quotes, so the search proves that the missing element
        // key is the one reported, not some key of the reply around it.
        EXPECT_NE(std::string(e.what()).find("'lInvalidTranmissionWordCount'"), std::string::npos);
    }
}

TEST(FcPortReadWriteBufferDiagTestReply, ResultsStayInTestOrder)
{
    // Each record sets one field and leaves the rest fresh: passed has status 0 and failed has an
    // empty message. That is enough to tell them apart at index 0 and 1 below.
    ReadWriteDiagTestData passed, failed;
    passed.setacReadWriteBufferTestMessage("Success");
    failed.setiReadWriteBufferTestStatus(-1);
    FcPortReadWriteBufferDiagTestReply a, b;
    a.setReadWriteDiagTestList({passed, failed});
    b.setReadWriteDiagTestList({failed, passed});
    EXPECT_TRUE(a != b);
    // j is const, so at() is the right access: it throws for a missing key, where operator[] on a
    // const object has no defined result.
    const json j = a;
    EXPECT_EQ(j.at("ReadWriteDiagTestList").at(0).at("acReadWriteBufferTestMessage"), "Success");
    EXPECT_EQ(j.at("ReadWriteDiagTestList").at(1).at("iReadWriteBufferTestStatus"), -1);

    FcPortReadWriteBufferDiagTestReply refused;
    refused.setReadWriteDiagTestList({});
    refused.setResultMessage("iIteration should be in between 1-65535 !!");
    refused.setReturnCode(2);
    EXPECT_EQ(
        json(refused).dump(),
        R"({"ReadWriteDiagTestList":[],"ResultMessage":"iIteration should be in between 1-65535 !!","ReturnCode":2})");
    // Nothing was put in the list, so lowering the flag is enough to drop the key.
    refused.unsetReadWriteDiagTestList();
    EXPECT_FALSE(json(refused).contains("ReadWriteDiagTestList"));
}

} // namespace
