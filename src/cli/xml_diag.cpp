// Diagnostic, statistics, link status and driver-setting results as
// elements of the command-line XML report. Both forms write the same
// element; only the frame differs.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "../diag/diag.h"
#include "../inventory/inventory.h"
#include "../stats/port_stats.h"
#include "state/option_state.h"
#include "xml_writers.h"

using cli_xml::Line;

using cli_xml::ResultFrame;

namespace {

// Topology 1 selects the fabric spelling of a port; other values, including 2 and codes with no
// text here, take the loop spelling in the writers below.
bool fabric_port(const CoreDevice *dev) { return dev->DevicePortProperty.Topology == 1; }

// Writes the one loopback record as a single element whose start tag is printed in pieces: the
// opening line, one line for each counter, then the Result line that ends it. The return value is
// the record's status, and the same value goes to g_iDiagResult for code that reads the global
// instead.
uint32_t loopback(const CoreDevice *dev, const LoopbackTestResult *res, uint32_t head, uint32_t hba)
{
    // A null device ends the call with 8 before any output, so the report gets no half-open
    // element and g_iDiagResult keeps its earlier value.
    if (dev == nullptr)
        return 8;
    ResultFrame frame(dev, head, hba);
    std::string id = cli_xml::port_id(dev->DevicePortProperty.PortId);
    // The tag stays open here on purpose, as the lines that follow are its attributes. Either the
    // Result line or the bare "/>" of the other branch has to close it.
    Line().fixedf(fabric_port(dev) ? "\t\t<Port ID=\"%s\"" : "\t\t<Loop ID=\"%s\"", id.c_str()).print();
    uint32_t code = 0;
    if (res != nullptr) {
        Line().fixedf("\t\tCRCError=\"%d\"", (int32_t)res->CRCErrors).print();
        Line().fixedf("\t\tDisparityError=\"%d\"", (int32_t)res->DisparityErrors).print();
        Line().fixedf("\t\tFrameLengthError=\"%d\"", (int32_t)res->FrameLengthErrors).print();
        Line().fixedf("\t\tResult=\"").value(res->ResultText, sizeof(res->ResultText)).fixed("\"/>").print();
        code = res->Status;
    } else {
        tavpPrint("\t\t/>");
        // Without a record the code is all ones, which g_iDiagResult holds as -1 after the cast,
        // so a missing result can't pass for status 0.
        code = 0xFFFFFFFFu;
    }
    frame.close();
    g_iDiagResult = (int32_t)code;
    return code;
}

// Kinds 2, 3 and 4 have names of their own, and any other number is written as the buffer test.
// The caller uses the returned name for both the start and the end tag, so they match for every
// kind.
const char *rw_element(uint32_t kind)
{
    switch (kind) {
    case 2: return "FCPingTest";
    case 3: return "CTPingTest";
    case 4: return "CTFTRTest";
    default: return "RWBufferTest";
    }
}

// Decides which result codes add to the error count. The list is closed: -7 and -11 count, while
// -8 or a positive code doesn't, even though its ResultText is still written.
bool failed_target(int32_t status)
{
    return status == -16 || status == -14 || status == -13 || status == -12 || status == -11 || status == -7;
}

// Writes one Target element for each entry of the linked list and totals the failed ones on the
// way. The list is only read and stays with the caller. An empty list gives an empty test element
// and the result 0.
uint32_t rw_buffer(const CoreDevice *dev, const RWBufferTestResult *list, uint32_t kind, uint32_t head, uint32_t hba)
{
    if (dev == nullptr)
        return 8;
    // Each report counts its own failed targets.
    g_iDiagTotalErrors = 0;
    ResultFrame frame(dev, head, hba);
    const char *name = rw_element(kind);
    Line().fixedf("<%s>", name).print();
    for (const RWBufferTestResult *e = list; e != nullptr; e = e->Next) {
        tavpPrint("<Target>");
        Line().fixedf("\t\t<WWNN>%s</WWNN>", cli_xml::wwn(e->TargetWWNN).c_str()).print();
        Line().fixedf("\t\t<WWPN>%s</WWPN>", cli_xml::wwn(e->TargetWWPN).c_str()).print();
        // Both branches open a tag that the Result line closes. The fabric form writes the entry's
        // PortId through port_id, the loop form writes LoopOrPortId as two hex digits, so 5
        // becomes 0x05.
        if (fabric_port(dev))
            Line().fixedf("\t\t<Port ID=\"%s\"", cli_xml::port_id(e->PortId).c_str()).print();
        else
            Line().fixedf("\t\t<Loop ID=\"0x%02x\"", e->LoopOrPortId).print();
        Line().fixedf("\t\tDataMiscompare=\"%d\"", e->DataMiscompares).print();
        Line().fixedf("\t\tLinkFailure=\"%d\"", e->LinkFailures).print();
        Line().fixedf("\t\tLossOfSync=\"%d\"", e->LossOfSync).print();
        Line().fixedf("\t\tLossOfSignal=\"%d\"", e->LossOfSignal).print();
        Line().fixedf("\t\tInvalidCRC=\"%d\"", e->InvalidCRC).print();
        Line().fixed("\t\tResult=\"").value(e->ResultText, sizeof(e->ResultText)).fixed("\"/>").print();
        tavpPrint("</Target>");
        // The count goes up only after the target is written, so a failed target still appears in
        // full in the report.
        if (failed_target(e->ResultCode))
            g_iDiagTotalErrors++;
    }
    Line().fixedf("</%s>", name).print();
    // The count collapses to 0 or -1 here: three failed targets give -1 just as one does. Code
    // that needs the number itself finds it in g_iDiagTotalErrors until the next report resets it.
    g_iDiagResult = g_iDiagTotalErrors < 1 ? 0 : -1;
    // Failed targets are a failed test.
    frame.close(g_iDiagResult == -1 ? 1 : 0);
    // The cast turns -1 into 0xFFFFFFFF, the same failure value that the loopback writer returns
    // when it has no record.
    return (uint32_t)g_iDiagResult;
}

// Reverses the two bytes of a power reading, which the record holds in the opposite order from the
// one the arithmetic needs: 0x1027 becomes 0x2710, which is 10000.
uint16_t swap16(uint16_t v) { return (uint16_t)((v >> 8) | (v << 8)); }

// The four-byte counterpart for the link distance: each byte is moved to its mirrored place and
// masked, so 0xE8030000 becomes 0x000003E8, which is 1000.
uint32_t swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// dBm of a reading in 0.1 microwatt; a reading of 0 counts as 0.0 (its
// logarithm would be minus infinity).
double dbm(uint16_t reading)
{
    if (reading == 0)
        return 0.0;
    // Two factors take the reading from 0.1 microwatt to milliwatt. A reading of 10000 is 1 mW and
    // gives 0 dBm; 5000 is 0.5 mW and gives about -3.01 dBm.
    float mw = (float)reading * 0.1f * 0.001f;
    return 10.0 * log10((double)mw);
}

// Writes one direction of the link. Both arguments are already in dBm, so their plain difference
// is the loss in dB: a Tx of -2 and an Rx of -5 give a Diff of 3.
void power_pair(const char *name, double tx, double rx)
{
    Line().fixedf("\t\t\t\t<%s>", name).print();
    Line().fixedf("\t\t\t\t\t<Tx>%lf</Tx>", tx).print();
    Line().fixedf("\t\t\t\t\t<Rx>%lf</Rx>", rx).print();
    Line().fixedf("\t\t\t\t\t<Diff>%lf</Diff>", tx - rx).print();
    Line().fixedf("\t\t\t\t</%s>", name).print();
}

// The readings are swapped once at the top, and both the raw hex lines and the dBm figures use the
// swapped values. The caller writes this block only for a driver with the second D_Port version.
void power_block(const DPortTestResult *r)
{
    uint16_t local_tx = swap16(r->HBATxPower), local_rx = swap16(r->HBARxPower);
    uint16_t peer_tx = swap16(r->SwTxPower), peer_rx = swap16(r->SwRxPower);
    tavpPrint("\t\t\t<Power>");
    Line().fixedf("\t\t\t\t<TxPower>0x%x</TxPower>", local_tx).print();
    Line().fixedf("\t\t\t\t<RxPower>0x%x</RxPower>", local_rx).print();
    // The distance is swapped before it is scaled. The factors multiply to 0.007, so a swapped
    // distance of 1000 gives an allowable loss of about 7.0.
    double loss = (double)swap32(r->LinkDistance) * 0.001 * 3.0 * 2.3333333333333335;
    Line().fixedf("\t\t\t\t<AllowablePowerLoss>%lf</AllowablePowerLoss>", loss).print();
    // Each pair follows the light in one direction, so the sender of one side is matched with the
    // receiver of the other: local Tx with peer Rx, then peer Tx with local Rx. Pairing both
    // values of one side would make Diff meaningless as a loss.
    power_pair("EgressPower", dbm(local_tx), dbm(peer_rx));
    power_pair("IngressPower", dbm(peer_tx), dbm(local_rx));
    tavpPrint("\t\t\t</Power>");
}

// The tag names of one test block. They are kept as data because the names don't follow one
// pattern across the tests, and readers of the report depend on the exact spelling.
struct DportTest {
    const char *block, *type_tag, *result_tag, *status_tag;
};

// Writes one test block: the numeric type and result in hex, then the text that GetDportTestResult
// puts in the buffer for that result.
void dport_test(const DportTest &t, uint8_t type, uint8_t result)
{
    char text[32] = {0};
    Line().fixedf("\t\t\t<%s>", t.block).print();
    // A null type_tag drops the type line. The overall test uses this, and the 0 it passes as type
    // is then never written.
    if (t.type_tag != nullptr)
        Line().fixedf("\t\t\t\t<%s>0x%X</%s>", t.type_tag, type, t.type_tag).print();
    Line().fixedf("\t\t\t\t<%s>0x%X</%s>", t.result_tag, result, t.result_tag).print();
    // The buffer starts as zeros and the call is given 20 of its 32 bytes, so the text still ends
    // in a zero when all 20 are filled.
    GetDportTestResult(result, text, 20);
    Line().fixedf("\t\t\t\t<%s>", t.status_tag).value(text, sizeof(text)).fixedf("</%s>", t.status_tag).print();
    Line().fixedf("\t\t\t</%s>", t.block).print();
}

// Maps the second mailbox word of a refused request to a message. The caller asks only when the
// first word is 0x4005, and a code outside the table gets the general failure text, so the result
// is never null.
const char *dport_refusal(uint16_t mbx2)
{
    switch (mbx2) {
    case 0x7: return "Firmware is not ready to execute request command";
    case 0x15: return "Invalid request";
    case 0x3A: return "Mailbox command IOCB not allowed for this command";
    case 0x47: return "Incorrect state for this command";
    case 0x60: return "SFP not supported WRAP capability";
    case 0x8061: return "Command not support (HBA can't initiate the test)";
    default: return "D_Port diagnostics failed";
    }
}

// Has the same open-tag scheme as the loopback writer, but hands back the record's own Status and
// leaves g_iDiagResult alone. The frame closes the same way whatever that status is, so a caller
// has to look at the return value.
uint32_t statistics(const CoreDevice *dev, const StatDataEntry *rec, uint32_t head, uint32_t hba)
{
    if (dev == nullptr)
        return 8;
    ResultFrame frame(dev, head, hba);
    std::string id = cli_xml::port_id(dev->DevicePortProperty.PortId);
    Line().fixedf(fabric_port(dev) ? "\t\t<Statistics PortID=\"%s\"" : "\t\t<Statistics LoopID=\"%s\"", id.c_str()).print();
    uint32_t rc = 0xFFFFFFFFu;
    if (rec != nullptr) {
        Line().fixedf("\t\tPortError=\"%ld\"", (long)rec->ControllerErrors).print();
        Line().fixedf("\t\tDeviceError=\"%ld\"", (long)rec->DeviceErrors).print();
        Line().fixedf("\t\tReset=\"%ld\"", (long)rec->Resets).print();
        Line().fixedf("\t\tIOCount=\"%ld\"", (long)rec->IOCount).print();
        Line().fixedf("\t\tIOPS=\"%ld\"", (long)rec->IOPerSecond).print();
        Line().fixedf("\t\tBPS=\"%ld\"", (long)rec->BytesPerSecond).print();
        Line().fixed("\t\tTimeStamp=\"").value(rec->TimeStamp, sizeof(rec->TimeStamp)).fixed("\"/>").print();
        rc = (uint32_t)rec->Status;
    } else {
        // The start tag is closed also without a record.
        tavpPrint("\t\t/>");
    }
    frame.close();
    return rc;
}

// Writes one element for each list entry and returns 0 even for an empty list, where only the
// frame appears. Errors counted in the entries don't change the result.
uint32_t link_status(const CoreDevice *dev, const LinkStatusEntry *list, uint32_t head, uint32_t hba)
{
    if (dev == nullptr)
        return 8;
    ResultFrame frame(dev, head, hba);
    for (const LinkStatusEntry *e = list; e != nullptr; e = e->Next) {
        // PortName joins two fields, the device type text and the port name in parentheses. The
        // quote is closed by the fixedf part, after the second of them.
        Line()
            .fixed("\t\t<LinkStatus PortName=\"")
            .value(e->acDevType, sizeof(e->acDevType))
            .fixedf("(%s)\"", cli_xml::wwn(e->acPortWWN).c_str())
            .print();
        Line().fixedf("\t\tLinkFailure=\"%d\"", (int32_t)e->lLinkFailureCount).print();
        Line().fixedf("\t\tSyncLoss=\"%d\"", (int32_t)e->lLossOfSyncCount).print();
        Line().fixedf("\t\tSignalLoss=\"%d\"", (int32_t)e->lLossOfSignalCount).print();
        Line().fixedf("\t\tInvalidCRC=\"%d\"", (int32_t)e->lInvalidCRCCount).print();
        Line().fixed("\t\tTimeStamp=\"").value(e->acReservedStatus, 64).fixed("\"/>").print();
    }
    frame.close();
    return 0;
}

// The driver settings' feature lines by id, in the order they are written.
struct FeatureLine {
    // Compared with word 2 of a result entry. The ids aren't in numeric order because the row
    // order is the output order.
    uint32_t id;
    const char *fmt;
    const char *absent; // what stands for a feature the list lacks
};
// The first row opens the Info tag and the last one ends it, so both need an absent text that
// keeps the tag whole. A new row belongs between them, and the array size and loops of 5 in
// feature_list have to grow with it.
constexpr FeatureLine kFeatureLines[] = {
    {2, "\t\t<Info PersistentPlusNew=\"%s\"", "\t\t<Info"},
    {1, "\t\tPersistentOnly=\"%s\"", ""},
    {16, "\t\tNewOnly=\"%s\"", ""},
    {4, "\t\tBindbyWWPN=\"%s\"", ""},
    {8, "\t\tBindbyPortID=\"%s\"/>", "\t\t/>"},
};

// Collects the lines first and prints them afterwards, since the entries can come in any order
// while the attributes need the table's order.
uint32_t feature_list(bool second, const CoreDevice *dev, FeatureResultEntry **list, uint32_t head, uint32_t hba)
{
    if (dev == nullptr)
        return 8;
    // A null list pointer is an error with a code of its own, 101. A valid pointer to an empty
    // list is not: it gives an Info element without attributes and returns 0.
    if (list == nullptr)
        return 101;
    if (head != 0)
        XML_EmitMainHeader();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    std::string lines[5];
    // Each entry is matched by word 2, and word 7 equal to 1 means Enable; any other value reads
    // Disable. Unknown ids are skipped, and when an id occurs twice the later entry replaces the
    // line.
    for (const FeatureResultEntry *e = *list; e != nullptr; e = e->Next)
        for (size_t i = 0; i < 5; i++)
            if (kFeatureLines[i].id == e->Words[2])
                lines[i] = Line().fixedf(kFeatureLines[i].fmt, e->Words[7] == 1 ? "Enable" : "Disable").str();
    // The Info element opens and closes whatever the list holds.
    for (size_t i = 0; i < 5; i++)
        if (lines[i].empty())
            lines[i] = kFeatureLines[i].absent;
    tavpPrint("<DriverSettings>");
    for (size_t i = 0; i < 5; i++) {
        // The first form leaves NewOnly out unless the driver is of the "-fo" type; the second
        // form always keeps it. Neither the opening nor the closing row can be skipped here, so
        // the tag stays balanced.
        if (kFeatureLines[i].id == 16 && !second && isCurrDriverType(dev, "-fo") == 0)
            continue;
        tavpPrint(lines[i].c_str());
    }
    tavpPrint("</DriverSettings>");
    XML_EmitHBAHeaderFooter(nullptr, 0, hba);
    if (head != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

} // namespace

extern "C" {

ZC_EXPORT uint32_t XML_2_EmitHBALoopbackTestResult(const CoreDevice *dev, const LoopbackTestResult *res,
                                                   uint32_t head, uint32_t hba)
{
    // Both exported names lead to the same worker, so a change there alters both forms. The
    // loopback, buffer, statistics and link pairs all follow this scheme.
    return loopback(dev, res, head, hba);
}

ZC_EXPORT uint32_t XML_EmitHBALoopbackTestResult(const CoreDevice *dev, const LoopbackTestResult *res, uint32_t head,
                                                 uint32_t hba)
{
    return loopback(dev, res, head, hba);
}

ZC_EXPORT uint32_t XML_2_EmitHBAReadWriteBufferTestResult(const CoreDevice *dev, const RWBufferTestResult *list,
                                                          uint32_t kind, uint32_t head, uint32_t hba)
{
    return rw_buffer(dev, list, kind, head, hba);
}

ZC_EXPORT uint32_t XML_EmitHBAReadWriteBufferTestResult(const CoreDevice *dev, const RWBufferTestResult *list,
                                                        uint32_t kind, uint32_t head, uint32_t hba)
{
    return rw_buffer(dev, list, kind, head, hba);
}

// Serves both forms and writes its frame by hand. A null record gives an empty Diagnostics element
// and counts as success, while a refused request returns 71.
ZC_EXPORT uint32_t XML_EmitDiagnosticsDPortTestResult(const CoreDevice *dev, const DPortTestResult *rec,
                                                      uint32_t head, uint32_t hba)
{
    if (dev == nullptr)
        return 8;
    bool v2 = CoreIsDriverWithDPortV2Support(dev) != 0;
    if (head != 0)
        XML_EmitMainHeader();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    tavpPrint("\t<Diagnostics>");
    uint32_t rc = 0;
    const char *refusal = nullptr;
    if (rec != nullptr) {
        tavpPrint("\t\t<DiagnosticsPortTest>");
        Line().fixedf("\t\t\t<PhyPort>%u</PhyPort>", rec->HBAPort).print();
        // A first word of 0x4005 marks a refusal. The test fields are then left out, and only the
        // port number is written for the test.
        if (rec->Mbx1 == 0x4005) {
            refusal = dport_refusal(rec->Mbx2);
            rc = 71;
        } else {
            dport_test({"HBAElectricalLoopbackTest", "HBAElectricalLoopbackTestType", "HBAElectricalLoopbackTestResult",
                        "HBAElectricalLoopbackTestStatus"},
                       rec->HBAElectricalLoopbackTestType, rec->HBAElectricalLoopbackTestResult);
            dport_test({"OpticalLoopbackTest", "OpticalLoopbackTestType", "HBAOpticalLoopbackTestResult",
                        "HBAOpticalLoopbackTestStatus"},
                       rec->HBAOpticalLoopbackTestType, rec->HBAOpticalLoopbackTestResult);
            dport_test({"HBALinkTrafficTest", "HBALinkTrafficTestType", "HBALinkTrafficTestResult",
                        "HBALinkTrafficTestResult"},
                       rec->HBALinkTrafficTestType, rec->HBALinkTrafficTestResult);
            dport_test({"HBAOverAllTest", nullptr, "HBAOveralTestResult", "HBAOveralTestStatus"}, 0,
                       rec->HBAOveralTestResult);
            // The power readings are asked for only when the driver supports the second version;
            // otherwise the block is missing rather than filled with zeros.
            if (v2)
                power_block(rec);
            tavpPrint("\t\t\t<Details>");
            Line().fixedf("\t\t\t\t<Mbx1>0x%x</Mbx1>", rec->Mbx1).print();
            Line().fixedf("\t\t\t\t<Mbx2>0x%x</Mbx2>", rec->Mbx2).print();
            tavpPrint("\t\t\t</Details>");
        }
        tavpPrint("\t\t</DiagnosticsPortTest>");
    }
    tavpPrint("\t</Diagnostics>");
    XML_EmitHBAHeaderFooter(nullptr, 0, hba);
    // The refusal text reaches the report only through this status message. With head 0, the
    // caller learns of the refusal from the return value 71 alone.
    if (head != 0) {
        if (rc == 71)
            XML_EmitStatusMessage(1, refusal, 0, 0, 0);
        else
            XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
        XML_EmitMainFooter();
    }
    return rc;
}

ZC_EXPORT uint32_t XML_2_EmitHBAStatisticsResult(const CoreDevice *dev, const StatDataEntry *rec, uint32_t head,
                                                 uint32_t hba)
{
    return statistics(dev, rec, head, hba);
}

ZC_EXPORT uint32_t XML_EmitHBAStatisticsResult(const CoreDevice *dev, const StatDataEntry *rec, uint32_t head,
                                               uint32_t hba)
{
    return statistics(dev, rec, head, hba);
}

ZC_EXPORT uint32_t XML_2_EmitLinkStatusResult(const CoreDevice *dev, const LinkStatusEntry *list, uint32_t head,
                                              uint32_t hba)
{
    return link_status(dev, list, head, hba);
}

ZC_EXPORT uint32_t XML_EmitLinkStatusResult(const CoreDevice *dev, const LinkStatusEntry *list, uint32_t head,
                                            uint32_t hba)
{
    return link_status(dev, list, head, hba);
}

ZC_EXPORT uint32_t XML_2_EmitHBAFeatureList(const CoreDevice *dev, FeatureResultEntry **list, uint32_t head,
                                            uint32_t hba)
{
    // True keeps the NewOnly line whatever the driver type.
    return feature_list(true, dev, list, head, hba);
}

ZC_EXPORT uint32_t XML_EmitHBAFeatureList(const CoreDevice *dev, FeatureResultEntry **list, uint32_t head, uint32_t hba)
{
    // Unlike the other pairs here, this name follows the global form switch, as the two forms
    // differ in whether NewOnly is written.
    return feature_list(bXmlOutPut2 != 0, dev, list, head, hba);
}

} // extern "C"
