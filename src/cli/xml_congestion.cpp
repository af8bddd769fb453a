// SAN congestion state of a port and its targets, the version-2 congestion
// statistics and the SFP optics of a port as elements of the command-line
// XML report. The port writers refresh the port property in their own
// copy of the device record they describe.
#include <stdio.h>
#include <string.h>

#include "../inventory/inventory.h"
#include "xml_writers.h"

using cli_xml::Line;
using cli_xml::ResultFrame;

namespace {

constexpr const char *kNoHba = "No compatible HBA(s) found in current system !";
// The EntryId that marks a statistics entry as the port's own; stats_entry writes every other id
// as a target.
constexpr uint32_t kInitiator = 0x80;

// One name fills both the start and the end tag, so the two cannot differ. The text goes through
// value() and not through the format, so a percent sign in it is not taken as a conversion.
void element(const char *indent, const char *name, const char *value)
{
    Line().fixedf("%s<%s>", indent, name).value(value).fixedf("</%s>", name).print();
}

const char *state_text(uint8_t s) { return s == 0 ? "Healthy" : s == 1 ? "Congested" : "Unknown"; }

const char *yes_no(uint32_t flag) { return flag != 0 ? "Yes" : "No"; }

// Reads the port property; a successful read replaces the device's copy.
bool refresh_port_property(CoreDevice *dev)
{
    // The read goes into a local record that is assigned only on success. Reading straight into
    // the device could leave its property partly overwritten after a failure.
    DevicePortProperty p;
    memset(&p, 0, sizeof(p));
    if (SDGetHbaDevicePortProperty(dev->DeviceHandle, 0, &p) != 0)
        return false;
    dev->DevicePortProperty = p;
    return true;
}

// The form for drivers with version-2 support: an overall state and severity, with link integrity
// and delivery events reduced to Yes or No. Event types and reason codes appear only in
// v1_port_lines.
void v2_port_lines(const DevicePortProperty &p)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "XML_EmitSANCongestionHbaPortInfo: Current State=0x%x", p.ScmCurrentState);
    WEXOLogMessage(CORE_MSG_DEBUG, "XML_EmitSANCongestionHbaPortInfo: Congestion Severity=0x%x",
                   p.ScmCongestionSeverity);
    element("\t\t", "CongestionCurrentState", state_text(p.ScmCurrentState));
    element("\t\t", "CongestionSeverity", cli_xml::severity_text(p.ScmCongestionSeverity));
    element("\t\t", "LinkIntegrityEvents", yes_no(p.ScmLinkIntegrityEvents));
    element("\t\t", "DeliveryNotificationEvents", yes_no(p.ScmDeliveryEvents));
    Line().fixedf("\t\t<SecondsSinceLastEvent>%u</SecondsSinceLastEvent>", p.ScmSecondsSinceLastEvent).print();
}

// The form for drivers without version-2 support, which spells out the type, reason, threshold and
// period of the events.
void v1_port_lines(const DevicePortProperty &p)
{
    static const char *const kEvents[] = {"Congestion", "Delivery", "Link Integrity"};
    WEXOLogMessage(CORE_MSG_DEBUG, "XML_EmitSANCongestionHbaPortInfo: Events=0x%x", p.ScmCurrentEvents);
    if (p.ScmCurrentEvents == 0)
        element("\t\t", "LastEventNotification", "None");
    // One element is written per set bit, so LastEventNotification can occur several times. A
    // value of 0x5 gives "Congestion" and then "Link Integrity". The position in kEvents is the
    // bit number, so the order of the texts must not change.
    for (int b = 0; b < 3; b++)
        if ((p.ScmCurrentEvents & (1u << b)) != 0)
            element("\t\t", "LastEventNotification", kEvents[b]);
    WEXOLogMessage(CORE_MSG_DEBUG,
                   "XML_EmitSANCongestionHbaPortInfo: Link Integrity Type=0x%x Delivery Reason=0x%x "
                   "Congestion Type=0x%x Severity=0x%x",
                   p.ScmLinkIntegrityEventType, p.ScmDeliveryReason, p.ScmCongestionEventType,
                   p.ScmCongestionSeverity);
    Line().fixedf("\t\t<SecondsSinceLastEvent>%u</SecondsSinceLastEvent>", p.ScmSecondsSinceLastEvent).print();
    element("\t\t", "LinkIntegrityEventType", cli_xml::link_integrity_text(p.ScmLinkIntegrityEventType));
    Line().fixedf("\t\t<LinkIntegrityThreshold>%u</LinkIntegrityThreshold>", p.ScmLinkIntegrityThreshold).print();
    element("\t\t", "DeliveryReasonCode", cli_xml::delivery_reason_text(p.ScmDeliveryReason));
    element("\t\t", "CongestionEventType", cli_xml::congestion_type_text(p.ScmCongestionEventType));
    Line().fixedf("\t\t<CongestionEventPeriod>%u</CongestionEventPeriod>", p.ScmCongestionEventPeriod).print();
    element("\t\t", "CongestionSeverity", cli_xml::severity_text(p.ScmCongestionSeverity));
}

// The order of the tests sets the meaning. "N/A" says the adapter lacks the feature, whatever the
// driver can do; "None" says the driver lacks it or the state is 1. State 2 is "Active", and
// everything else, 0 included, is "Disabled".
const char *io_throttling_text(CoreDevice *dev, bool driver, uint8_t state)
{
    if (CheckFeatureSupport(dev, 8) != 1)
        return "N/A";
    if (!driver || state == 1)
        return "None";
    return state == 2 ? "Active" : "Disabled";
}

// Missing driver support reads "N/A" here, where io_throttling_text says "None". With support on
// both sides, 1 and 2 are the operational and non-operational states and the rest reads
// "Disabled".
const char *virtual_lane_text(CoreDevice *dev, bool driver, uint8_t state)
{
    if (!driver || CheckFeatureSupport(dev, 7) != 1)
        return "N/A";
    return state == 1 ? "Operational" : state == 2 ? "Non-Operational" : "Disabled";
}

// Fills the Congestion element with constant texts when the adapter lacks the feature; nothing is
// read from the device. The flag picks the set of elements for the driver's version, and the last
// three lines are common to both. FabricConnectionFlags reads "RDF Reject" here and not "N/A".
void not_available_lines(bool v2)
{
    if (v2) {
        element("\t\t", "CurrentState", "N/A");
        element("\t\t", "CongestionSeverity", "N/A");
        tavpPrint("\t\t<SecondsSinceLastEvent>0</SecondsSinceLastEvent>");
    } else {
        element("\t\t", "LastEventNotification", "N/A");
        tavpPrint("\t\t<SecondsSinceLastEvent>0</SecondsSinceLastEvent>");
        element("\t\t", "LinkIntegrityEventType", "Unknown");
        tavpPrint("\t\t<LinkIntegrityThreshold>0</LinkIntegrityThreshold>");
        element("\t\t", "DeliveryReasonCode", "N/A");
        element("\t\t", "CongestionEventType", "N/A");
        tavpPrint("\t\t<CongestionEventPeriod>0</CongestionEventPeriod>");
        element("\t\t", "CongestionSeverity", "N/A");
    }
    element("\t\t", "FabricConnectionFlags", "RDF Reject");
    element("\t\t", "IOThrottling", "N/A");
    element("\t\t", "VirtualLane", "N/A");
}

void counter(const char *name, int64_t v)
{
    // int64_t is a long on some platforms and a long long on others; the cast makes the argument
    // match %lld on both.
    Line().fixedf("\t\t\t\t<%s>%lld</%s>", name, (long long)v, name).print();
}

// Writes one entry as either an Initiator or a Target element. The port name and time stamp are
// prepared once for both, and the initiator branch returns early so that the target rows are never
// added to it.
void stats_entry(const ScmrStatisticsEntry &e)
{
    std::string wwpn = cli_xml::wwn(e.WWPN);
    std::string stamp = cli_xml::field(e.Time, sizeof(e.Time));
    if (e.EntryId == kInitiator) {
        tavpPrint("\t\t\t<Initiator>");
        Line().fixedf("\t\t\t<PortName>%s</PortName>", wwpn.c_str()).print();
        Line().fixed("\t\t\t\t<TimeStamp>").value(stamp.c_str()).fixed("</TimeStamp>").print();
        // The alarm and warning counts appear only for the initiator. The target rows below leave
        // them out and add link, delivery, peer congestion and PUN counters.
        counter("CongestionAlarmCount", (int64_t)e.CongestionAlarmCount);
        counter("CongestionWarningCount", (int64_t)e.CongestionWarningCount);
        counter("ClearedCongestionCount", (int64_t)e.ClearedCongestionCount);
        counter("ThrottleUpCount", (int64_t)e.ThrottledUpCount);
        counter("ThrottleDownCount", (int64_t)e.ThrottledDownCount);
        counter("BottomOutCount", (int64_t)e.BottomOutCount);
        counter("ReturnedBusyCount", (int64_t)e.ReturnedBusyCount);
        tavpPrint("\t\t\t</Initiator>");
        return;
    }
    tavpPrint("\t\t\t<Target>");
    Line().fixedf("\t\t\t\t<PortName>%s</PortName>", wwpn.c_str()).print();
    Line().fixed("\t\t\t\t<TimeStamp>").value(stamp.c_str()).fixed("</TimeStamp>").print();
    // The table fixes both the order of the output and the pairing of element name and field.
    // Several names differ from their fields, for example LossOfSyncCount is written as SyncLoss
    // and CongestionClearCount as PeerCongestionClearCount, so a field should not be looked up by
    // its element name. A further counter needs only one more row.
    const struct {
        const char *name;
        uint64_t value;
    } rows[] = {
        {"ClearedCongestionCount", e.ClearedCongestionCount},
        {"ThrottleUpCount", e.ThrottledUpCount},
        {"ThrottleDownCount", e.ThrottledDownCount},
        {"BottomOutCount", e.BottomOutCount},
        {"ReturnedBusyCount", e.ReturnedBusyCount},
        {"LinkFailure", e.LinkFailureCount},
        {"SyncLoss", e.LossOfSyncCount},
        {"SignalLoss", e.LossOfSignalCount},
        {"InvalidCRC", e.InvalidCRCCount},
        {"DeliveryFailureUnknownCount", e.DeliveryFailureUnknownCount},
        {"DeliveryTimeoutCount", e.DeliveryTimeoutCount},
        {"DeliveryUnableToRouteCount", e.DeliveryUnableToRouteCount},
        {"DeliveryDeviceFailureSpecificCount", e.DeliveryFailureDeviceSpecificCount},
        {"PeerCongestionClearCount", e.CongestionClearCount},
        {"PeerCongestionLostCreditCount", e.CongestionLostCreditCount},
        {"PeerCongestionCreditStallCount", e.CongestionCreditStallCount},
        {"PeerCongestionOversubcriptionCount", e.CongestionOversubscriptionCount},
        {"PeerCongestionDeviceSpecificCount", e.CongestionDeviceSpecificCount},
        {"PUNCount", e.PunCount},
        {"PUNClearCount", e.PunClearCount},
    };
    for (const auto &r : rows)
        counter(r.name, (int64_t)r.value);
    tavpPrint("\t\t\t</Target>");
}

// Turns the transceiver code into text, using the reason only for code 6. Codes above 9 return
// null, which the caller has to test; XML_EmitCheckAdapterSFPModule then leaves the attribute out.
const char *transceiver_text(uint16_t code, uint16_t reason)
{
    // The code is the index. The null at position 6 keeps codes 7 to 9 in their places and is
    // never returned, because code 6 is answered from kReasons.
    static const char *const kCodes[] = {"SFP N/A",
                                         "SFP Not Present",
                                         "4Gb SFP Present",
                                         "8Gb SFP Present",
                                         "4Gb SFP is present, but the requested data rate is 8 Gb",
                                         "8Gb SFP is present, but the requested data rate is 1 Gb",
                                         nullptr,
                                         "16Gb SFP Present",
                                         "32Gb SFP Present",
                                         "64Gb SFP Present"};
    static const char *const kReasons[] = {"SFP vendor validation failed!", "SFP speed validation failed!",
                                           "SFP access error!"};
    if (code > 9)
        return nullptr;
    if (code != 6)
        return kCodes[code];
    // Reasons count from 1 while the table counts from 0, so reason 2 reads kReasons[1], "SFP
    // speed validation failed!". Reason 0 and reasons above 3 get the unknown-error text.
    return reason >= 1 && reason <= 3 ? kReasons[reason - 1] : "SFP validation failed (Unknown error)!";
}

// Ends the SFPModuleInfo tag with its "/>", so it has to be the last attribute written and must
// run even when the port property could not be read.
void sfp_status_line(const CoreDevice *dev)
{
    const DevicePortProperty &p = dev->DevicePortProperty;
    const char *status = "Link Down";
    // Online needs both DeviceState 0 and PortState 1. The FEC remark also needs a type above 23
    // and bit 15 of LinkState3, the same word that transceiver_text takes as its reason.
    if (dev->DeviceState == 0 && p.PortState == 1)
        status = (CoreGetKZPType(dev) > 23 && (p.LinkState3 & 0x8000) != 0) ? "Online (FEC)" : "Online";
    Line().fixedf("\t\tStatus=\"%s\"/>", status).print();
}

} // namespace

// Writes one Congestion element, filled with real values if the adapter supports the feature and
// with constant ones if not. The result is 0 in the first case and 8 in the second, so a return of
// 8 does not mean that nothing was printed; only a null device gives no output. The status message
// depends on its own argument, independent of head.
ZC_EXPORT uint32_t XML_EmitSANCongestionHbaPortInfo(const CoreDevice *cdev, uint32_t head, uint32_t hba,
                                                    uint32_t status)
{
    if (cdev == nullptr)
        return 8;
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(cdev, &mine);
    // The result is not needed: after a failed read the lines below show the property that came
    // with the copied record.
    refresh_port_property(dev);
    bool v1 = CoreIsDriverWithSanCongMgmtSupport(dev) != 0;
    bool v2 = CoreIsDriverWithSanCongMgmtV2Support(dev) != 0;
    bool throttling = CoreIsDriverWithIOThrottlingSupport(dev) != 0;
    bool lanes = CoreIsDriverWithVirtualLaneSupport(dev) != 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "XML_EmitSANCongestionHbaPortInfo: driver support %d/%d", v1 ? 1 : 0, v2 ? 1 : 0);
    ResultFrame frame(dev, head, hba);
    uint32_t rc = 0;
    const DevicePortProperty &p = dev->DevicePortProperty;
    tavpPrint("\t<Congestion>");
    // Adapter support decides between real and constant values, while driver support for version 2
    // only decides which set of elements is written.
    if (CheckFeatureSupport(dev, 6) == 1) {
        CoreGetSanCongMgmtFabricConnectionMode(dev);
        if (v2)
            v2_port_lines(p);
        else
            v1_port_lines(p);
        element("\t\t", "FabricConnectionFlags",
                cli_xml::fabric_connection_text(CoreGetSanCongMgmtFabricConnectionMode(dev)));
        // ScmV2Flags and ScmV2Byte are handed over as whole state numbers for throttling and
        // virtual lane; the text helpers compare them with 1 and 2 and do not test single bits.
        element("\t\t", "IOThrottling", io_throttling_text(dev, throttling, p.ScmV2Flags));
        element("\t\t", "VirtualLane", virtual_lane_text(dev, lanes, p.ScmV2Byte));
        tavpPrint("\t</Congestion>");
        // The end tags and the message are written here one by one, because the message differs
        // between the two branches. The order matters: Congestion is closed first, then the HBA
        // element, then comes the status message, and the main footer is last.
        if (hba != 0)
            XML_EmitHBAFooter(dev);
        if (status != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
    } else {
        not_available_lines(v2);
        tavpPrint("\t</Congestion>");
        if (hba != 0)
            XML_EmitHBAFooter(dev);
        if (status != 0)
            XML_EmitStatusMessage(1, "Command not supported with current HBA", 0, 0, 0);
        rc = 8;
    }
    if (head != 0)
        XML_EmitMainFooter();
    return rc;
}

// Describes one target, with identity data from either the NVMe record or the SCSI inquiry data.
// The header is written before the null test, so a null target gives an empty target element and
// returns 0. The device may be null as well; it only decides whether the PlwtStatus element gets
// content.
ZC_EXPORT uint32_t XML_EmitSANCongestionTargetInfo(CoreDevice *dev, CoreTarget *tgt)
{
    bool v2 = dev != nullptr && CoreIsDriverWithSanCongMgmtV2Support(dev) != 0;
    XML_EmitTargetHeader(tgt);
    if (tgt == nullptr) {
        XML_EmitTargetFooter();
        return 0;
    }
    // Vendor and product are cut from the standard SCSI INQUIRY positions, bytes 8 to 15 and 16 to
    // 31. They are written this way for NVMe targets too.
    element("\t\t", "Vendor", cli_xml::field(tgt->TargetInquiryData + 8, 8).c_str());
    element("\t\t", "ProductID", cli_xml::field(tgt->TargetInquiryData + 16, 16).c_str());
    const NvmeTargetInfo &n = tgt->NvmeTargetInfo;
    bool nvme_bit = (tgt->TargetFlags & 0x800u) != 0;
    // Either the flag bit or target type 2 is enough to take the revision and the NQN from the
    // NVMe record. Other targets use inquiry bytes 32 to 35 and have no NQN.
    if (nvme_bit || tgt->DiscTargetProperty.TargetType == 2) {
        Line().fixed("\t\tRevision=\"").value(n.FirmwareRevision, sizeof(n.FirmwareRevision)).fixed("\"").print();
        std::string guid;
        char t[4];
        for (uint8_t b : n.IdentifyData100) {
            snprintf(t, sizeof(t), "%x", b);
            guid += t;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "XML_EmitSANCongestionTargetInfo: guid: %s", guid.c_str());
        WEXOLogMessage(CORE_MSG_DEBUG, "XML_EmitSANCongestionTargetInfo:  ieee: %d%d%d", n.IeeeOui[0], n.IeeeOui[1],
                       n.IeeeOui[2]);
        // The line limit is raised by the size of the NQN field, so the field can be full and the
        // tags around it still have the usual room.
        Line().fixed("\t\t<StorageNQN>").value(n.SubsystemNqn, sizeof(n.SubsystemNqn)).fixed("</StorageNQN>").print(
            cli_xml::kLineMax + sizeof(n.SubsystemNqn));
    } else {
        element("\t\t", "Revision", cli_xml::field(tgt->TargetInquiryData + 32, 4).c_str());
        element("\t\t", "StorageNQN", "N/A");
    }
    Line().fixedf("\t\t<StorageCtrlId>0x%x</StorageCtrlId>", n.ControllerNumber).print();
    std::string serial;
    // Only the flag bit counts for the serial number; the target type is not consulted here.
    if (nvme_bit) {
        serial = cli_xml::field(n.SerialNumber, sizeof(n.SerialNumber));
    } else {
        // The length is handled as a signed number and limited to the array. A recorded 0xFFFFFFFF
        // becomes -1 and, like 0, leaves the serial number empty; a length beyond the array is cut
        // to its size.
        int32_t count = (int32_t)tgt->TargetSerialLength;
        if (count > (int32_t)sizeof(tgt->TargetSerialNumber))
            count = (int32_t)sizeof(tgt->TargetSerialNumber);
        if (count > 0)
            serial = cli_xml::field(tgt->TargetSerialNumber, (size_t)count);
    }
    element("\t\t", "SerialNumber", serial.c_str());
    tavpPrint("\t\t<PlwtStatus>");
    // Without version-2 support in the driver the PlwtStatus element is still written, but empty.
    if (v2) {
        const DiscTargetProperty &p = tgt->DiscTargetProperty;
        element("\t\t\t", "CongestionCurrentState", state_text(p.ScmCurrentState));
        element("\t\t\t", "LinkIntegrityEvents", yes_no(p.ScmLinkIntegrityEvents));
        Line().fixedf("\t\t\t<SecondsSinceLastEvent>%u</SecondsSinceLastEvent>", p.ScmSecondsSinceLastEvent).print();
    }
    tavpPrint("\t\t</PlwtStatus>");
    XML_EmitTargetFooter();
    return 0;
}

// Writes the entries in list order, and stats_entry sorts out initiator and target for each. A
// null device returns 8 without any message, while a null list gives a frame without entries and
// returns 0.
ZC_EXPORT uint32_t XML_EmitSANCongestionV2StatsResult(const CoreDevice *dev, const ScmrStatisticsEntry *list,
                                                      uint32_t head, uint32_t hba)
{
    if (dev == nullptr)
        return 8;
    ResultFrame frame(dev, head, hba);
    for (const ScmrStatisticsEntry *e = list; e != nullptr; e = e->Next)
        stats_entry(*e);
    frame.close();
    return 0;
}

// Writes one SFPModuleInfo element for one port. Identity attributes come first, then the optics
// text if the port property could be read, and the status line closes the tag. The return value is
// 0 even after a failed read, so the caller cannot tell that case from the result.
ZC_EXPORT uint32_t XML_EmitCheckAdapterSFPModule(CoreDevice *record, uint32_t head, uint32_t hba)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    if (dev == nullptr) {
        XML_EmitStatusMessage(1, kNoHba, 0, 1, 1);
        return 8;
    }
    ResultFrame frame(dev, head, hba);
    GetHBADevicePortStatus(dev);
    Line().fixed("\t\t<SFPModuleInfo HBASerialNo=\"").value(cli_xml::serial_number(dev).c_str()).fixed("\"").print();
    Line().fixedf("\t\tNumberOfPorts=\"%d\"", (int32_t)GetNumberOfPortsOnThisHBA(dev)).print();
    Line().fixedf("\t\tPortID=\"%s\"", cli_xml::port_id(dev->DevicePortProperty.PortId).c_str()).print();
    const DeviceChipProperty &c = dev->DeviceChipProperty;
    Line().fixedf("\t\tPCIDeviceID=\"0x%04X\"", c.DeviceId).print();
    Line().fixedf("\t\tSSDID=\"0x%04X\"", c.SubSystemId).print();
    Line().fixedf("\t\tSSVID=\"0x%04X\"", c.SubVendorId).print();
    if (refresh_port_property(dev)) {
        const DevicePortProperty &p = dev->DevicePortProperty;
        uint32_t n = dev->DeviceInstance;
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: HBA instance %d DeviceStatus=0x%x", n, dev->DeviceState);
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: HBA instance %d LinkState1 = 0x%x", n, p.LinkState1);
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: HBA instance %d LinkState2 = 0x%x", n, p.LinkState2);
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: HBA instance %d LinkState3 = 0x%x", n, p.LinkState3);
        // LinkState2 carries the transceiver code and LinkState3 the reason behind a failed
        // validation. An unknown code gives null and drops the attribute.
        const char *optics = transceiver_text(p.LinkState2, p.LinkState3);
        if (optics != nullptr)
            Line().fixedf("\t\tOpticsSFPTransceiverStatus=\"%s\"", optics).print();
    }
    // A failed read closes the element from the copy the record keeps.
    sfp_status_line(dev);
    frame.close();
    return 0;
}

// Runs the single-port writer over the device list inside one report. A missing list and an empty
// one are treated differently: without a list the result is 0 with an empty report, printed only
// if head is set, while a list without devices sends the no-adapter message and returns 8.
ZC_EXPORT uint32_t XML_EmitCheckAllAdaptersSFPModule(uint32_t head, uint32_t hba)
{
    WexoDeviceList *l = GetMyDeviceList();
    if (l == nullptr) {
        if (head != 0) {
            XML_EmitMainHeader();
            XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
            XML_EmitMainFooter();
        }
        return 0;
    }
    if (l->DeviceHead == nullptr) {
        XML_EmitStatusMessage(1, kNoHba, 0, head, head);
        return 8;
    }
    if (head != 0)
        XML_EmitMainHeader();
    // Virtual ports are skipped because they have no optics of their own and run over a physical
    // port's module. The inner call gets head as zero since the main header is already written;
    // hba is passed on unchanged. Its return value is not used, so one port cannot stop the loop.
    for (CoreDevice *d = l->DeviceHead; d != nullptr; d = d->Next)
        if (isVirtualPortHBA(d) == 0)
            XML_EmitCheckAdapterSFPModule(d, 0, hba);
    if (head != 0) {
        XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
        XML_EmitMainFooter();
    }
    return 0;
}
