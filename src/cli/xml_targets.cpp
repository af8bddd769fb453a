// The Fibre Channel and NVMe targets of a port as Info elements of the
// command-line XML report, in the summary and the detailed mode and in
// both forms, with the wrappers of one target and of a port's targets.
#include <stdio.h>
#include <string.h>

#include "../inventory/inventory.h"
#include "state/option_state.h"
#include "xml_writers.h"

using cli_xml::attr;
using cli_xml::Line;

namespace {

constexpr uint32_t kNvmeBit = 0x800u;

// Both bits are needed; a target with just one of them set is reported as offline.
bool online(const CoreTarget *t) { return (t->TargetAgentFlags & 0x2) != 0 && (t->TargetFlags & 0x1) != 0; }

bool nvme_bit(const CoreTarget *t) { return (t->TargetFlags & kNvmeBit) != 0; }

// NVMe texts of an online target: the NVMe bit or the NVMe protocol byte.
bool nvme_protocol(const CoreTarget *t) { return nvme_bit(t) || t->DiscTargetProperty.TargetType == 2; }

// Meant for targets that online() has rejected; it does not test that itself.
const char *offline_status(const CoreTarget *t)
{
    return (t->TargetMultipathControl & 0x40) != 0 ? "Unconfigured" : "Offline";
}

// Cuts one field out of the standard SCSI inquiry data: vendor at 8, product at 16, revision at
// 32. The caller must keep at + n inside the array.
std::string inquiry(const CoreTarget *t, size_t at, size_t n) { return cli_xml::field(t->TargetInquiryData + at, n); }

const char *remote_type_text(uint8_t type)
{
    static const char *const kTypes[] = {"Unknown", "Target", "Initiator", "Target-Initiator"};
    // The bound keeps a type byte above 3 from indexing past the table.
    return type <= 3 ? kTypes[type] : "Unknown";
}

// State 0 is split by the auth byte: 0 and 1 give N/A, 2 to 5 pending, 6 and up failed. State 1 is
// complete up to auth 5 and unknown beyond; other states are unknown whatever the auth byte says.
const char *session_state_text(uint8_t state, uint8_t auth)
{
    if (state == 0)
        return auth <= 1 ? "N/A" : auth <= 5 ? "Auth pending" : "Auth failed";
    if (state == 1)
        return auth <= 5 ? "Auth complete" : "Auth unknown";
    return "Auth unknown";
}

void security_lines(CoreDevice *dev, const CoreTarget *t)
{
    // Keep this call ahead of the reads of TargetSecureInfo below.
    RetrieveSecureInfoForTargets(dev);
    const uint8_t *s = t->TargetSecureInfo;
    const DiscTargetProperty &p = t->DiscTargetProperty;
    // The record is used only if it names this very target: bytes 0 to 2 must equal its port id
    // and bytes 4 to 11 its WWPN. Otherwise fixed defaults are written, so another port's security
    // state is never shown here.
    if (memcmp(s + 4, p.WWPN, 8) == 0 && memcmp(s, p.PortId, 3) == 0) {
        attr("RemoteType", remote_type_text(s[12]));
        attr("SessionState", session_state_text(s[13], s[14]));
        // Depends on the state byte alone, so SecureMode can be Enabled while SessionState reads
        // Auth unknown, as with state 1 and auth 6.
        attr("SecureMode", s[13] == 1 ? "Enabled" : "Disabled");
    } else {
        attr("RemoteType", "Unknown");
        attr("SessionState", "N/A");
        attr("SecureMode", "Disabled");
    }
}

void congestion_lines(CoreDevice *dev, const CoreTarget *t)
{
    const DiscTargetProperty &p = t->DiscTargetProperty;
    if (CoreIsDriverWithSanCongMgmtV2Support(dev) == 0) {
        attr("CurrentState", "Unknown");
        return;
    }
    const char *state = "Unknown";
    // With a fabric connection mode of 0 the state stays Unknown, but the event lines below are
    // still written.
    if (CoreGetSanCongMgmtFabricConnectionMode(dev) != 0)
        state = p.ScmCurrentState == 0 ? "Healthy" : p.ScmCurrentState == 1 ? "Congested" : "Unknown";
    attr("CongestionCurrentState", state);
    attr("LinkIntegrityEvents", p.ScmLinkIntegrityEvents != 0 ? "Yes" : "No");
    Line().fixedf("\t\tSecondsSinceLastEvents=\"%u\"", p.ScmSecondsSinceLastEvent).print();
}

void type_line(const CoreTarget *t)
{
    char type[64] = {0};
    GetDeviceTypeStr(t, type, sizeof(type));
    attr("Type", cli_xml::field(type, sizeof(type)));
}

// The name is a parameter because the same LunCount field is labelled as namespaces for NVMe
// targets in one layout.
void count_line(const char *name, const CoreTarget *t)
{
    Line().fixedf("\t\t%s=\"%d\"", name, (int32_t)t->LunCount).print();
}

// Writes one target as a single Info element made up of attribute lines. The branch on detail
// opens the tag and the DeviceStatus line at the end closes it, so there must be no return in
// between. A null device or target prints nothing at all.
void info_element(bool second, CoreDevice *dev, CoreTarget *t, uint32_t detail)
{
    if (dev == nullptr || t == nullptr)
        return;
    uint32_t k = CoreGetKZPType(dev);
    const DiscTargetProperty &p = t->DiscTargetProperty;
    bool on = online(t);
    bool nvme = nvme_protocol(t);
    // Ids of 255 and above are shown as 0; 254 is the highest one printed as it is.
    uint32_t id = p.TargetID < 255 ? p.TargetID : 0;
    std::string vendor = inquiry(t, 8, 8);
    if (detail == 0) {
        Line().fixed("\t\t<Info Vendor=\"").value(vendor.c_str()).fixed("\"").print();
    } else {
        // Both print hexadecimal, but only the offline form has the prefix: bus 10 gives a when
        // online and 0xa when offline.
        if (on)
            Line().fixedf("\t\t<Info Path=\"%x\"", p.BusNumber).print();
        else
            Line().fixedf("\t\t<Info Path=\"0x%x\"", p.BusNumber).print();
        // Only an online target in the first form gets a hexadecimal id: 16 prints as 10 there and
        // as 16 everywhere else.
        Line().fixedf(on && !second ? "\t\tID=\"%x\"" : "\t\tID=\"%d\"", id).print();
        attr("Vendor", vendor);
    }
    attr("ProductID", inquiry(t, 16, 16));
    const NvmeTargetInfo &n = t->NvmeTargetInfo;
    // Offline targets are judged by the NVMe flag bit alone; the protocol byte counts only when
    // online. They also get no StorageNQN attribute.
    if (!on) {
        attr("Revision", nvme_bit(t) ? cli_xml::field(n.FirmwareRevision, 8) : inquiry(t, 32, 4));
    } else if (!nvme) {
        attr("Revision", inquiry(t, 32, 4));
        attr("StorageNQN", "N/A");
    } else {
        attr("Revision", cli_xml::field(n.FirmwareRevision, 8));
        Line().fixed("\t\tStorageNQN=\"").value(n.SubsystemNqn, sizeof(n.SubsystemNqn)).fixed("\"").print(6 * 256 + 32);
    }
    if (on) {
        // The number is padded only in the first form: controller 5 gives 0x5 in the second and
        // 0x0005 in the first.
        if (second)
            Line().fixedf("\t\tStorageCtrlId=\"0x%x\"", n.ControllerNumber).print();
        else
            Line().fixedf("\t\tStorageCtlrId=\"0x%04x\"", n.ControllerNumber).print();
        std::string serial;
        // The NVMe serial needs the flag bit, not just the protocol byte, so an online target
        // known only by its protocol byte falls through to TargetSerialNumber. That length is cut
        // to the array size, and a zero or negative one leaves the serial empty.
        if (second && nvme_bit(t))
            serial = cli_xml::field(n.SerialNumber, sizeof(n.SerialNumber));
        else if ((int32_t)t->TargetSerialLength > 0)
            serial = cli_xml::field(t->TargetSerialNumber,
                                    t->TargetSerialLength < sizeof(t->TargetSerialNumber) ? t->TargetSerialLength
                                                                                         : sizeof(t->TargetSerialNumber));
        attr("SerialNumber", serial);
    }
    if (detail == 0) {
        if (k > 9 && on) {
            uint32_t speed = 0;
            if (GetFCTargetLinkSpeed(dev, t, &speed) == 0)
                Line().fixedf("\t\tIntelligentInterleaveFactor=\"%x\"", speed).print();
            else
                attr("IntelligentInterleaveFactor", "N/A");
        } else if (k > 9) {
            attr("MaxTargetLinkSpeed", "N/A");
        }
    } else {
        // A loop id of 0xFF is shown as N/A instead of a number.
        if (t->TargetLoopID == 0xFF)
            attr("DeviceID", "N/A");
        else
            Line().fixedf("\t\tDeviceID=\"0x%02x\"", t->TargetLoopID).print();
        Line().fixedf("\t\tPortID=\"%s\"", cli_xml::port_id(p.PortId).c_str()).print();
        // Besides the label, the order differs: an online target in the second form has its type
        // before the count, all others after it. Anything that compares reports as text sees this.
        if (second && on) {
            type_line(t);
            count_line(nvme ? "NamespaceCount" : "LunCount", t);
        } else {
            count_line("LunCount", t);
            type_line(t);
        }
    }
    // An offline target in the second form gets the security defaults only in detailed mode, but
    // CongestionCurrentState in both modes.
    if (second) {
        if (on) {
            security_lines(dev, t);
        } else if (detail != 0) {
            attr("RemoteType", "Unknown");
            attr("SessionState", "Auth unknown");
            attr("SecureMode", "Disabled");
        }
        if (on)
            congestion_lines(dev, t);
        else
            attr("CongestionCurrentState", "Unknown");
    }
    Line().fixedf("\t\tDeviceStatus=\"%s\" />", on ? "Online" : offline_status(t)).print();
}

// Writes all targets of a port in list order. The hba flag is passed in the opening position
// before the loop and in the closing position after it, so the wrapper is opened and closed
// together. A port without targets still gives the wrapper and returns 0.
uint32_t target_info(bool second, CoreDevice *dev, uint32_t head, uint32_t hba, uint32_t detail)
{
    if (dev == nullptr) {
        XML_EmitStatusMessage(1, "No compatible HBA(s) found in current system !", 0, head, head);
        return 8;
    }
    if (head != 0)
        XML_EmitMainHeader();
    XML_EmitHBAHeaderFooter(dev, hba, 0);
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        info_element(second, dev, t, detail);
    XML_EmitHBAHeaderFooter(nullptr, 0, hba);
    return 0;
}

// Unlike the loop over all targets, a null device returns 8 here without any message, so the
// caller has to report it.
uint32_t single_target(bool second, CoreDevice *dev, CoreTarget *t, uint32_t head, uint32_t hba, uint32_t wrap,
                       uint32_t detail)
{
    if (dev == nullptr)
        return 8;
    if (head != 0)
        XML_EmitMainHeader();
    XML_EmitHBAHeaderFooter(hba != 0 ? dev : nullptr, hba, 0);
    if (wrap != 0)
        XML_EmitTargetHeader(t);
    // A null target only skips the Info element; the surrounding wrappers are still written and
    // the result is still 0.
    if (t != nullptr)
        info_element(second, dev, t, detail);
    if (wrap != 0)
        XML_EmitTargetFooter();
    XML_EmitHBAHeaderFooter(nullptr, 0, hba);
    if (head != 0)
        XML_EmitMainFooter();
    return 0;
}

} // namespace

ZC_EXPORT void XML_2_EmitPrintSingleTargetInfo(CoreDevice *dev, CoreTarget *tgt, uint32_t detail)
{
    info_element(true, dev, tgt, detail);
}

ZC_EXPORT void XML_EmitPrintSingleTargetInfo(CoreDevice *dev, CoreTarget *tgt, uint32_t detail)
{
    // The form is chosen on each call, so both forms share one path and differ only in this
    // argument.
    info_element(bXmlOutPut2 != 0, dev, tgt, detail);
}

ZC_EXPORT uint32_t XML_2_EmitTargetInfo(CoreDevice *dev, uint32_t, uint32_t head, uint32_t hba, uint32_t,
                                        uint32_t detail)
{
    return target_info(true, dev, head, hba, detail);
}

ZC_EXPORT uint32_t XML_EmitTargetInfo(CoreDevice *dev, uint32_t unused, uint32_t head, uint32_t hba, uint32_t unused2,
                                      uint32_t detail)
{
    // The two unused arguments are handed on only to match the signature; the second form ignores
    // them too.
    if (bXmlOutPut2 != 0)
        return XML_2_EmitTargetInfo(dev, unused, head, hba, unused2, detail);
    return target_info(false, dev, head, hba, detail);
}

ZC_EXPORT uint32_t XML_2_EmitSingleTargetInfo(CoreDevice *dev, CoreTarget *tgt, uint32_t head, uint32_t hba,
                                              uint32_t wrap, uint32_t detail)
{
    return single_target(true, dev, tgt, head, hba, wrap, detail);
}

ZC_EXPORT uint32_t XML_EmitSingleTargetInfo(CoreDevice *dev, CoreTarget *tgt, uint32_t head, uint32_t hba,
                                            uint32_t wrap, uint32_t detail)
{
    if (bXmlOutPut2 != 0)
        return XML_2_EmitSingleTargetInfo(dev, tgt, head, hba, wrap, detail);
    return single_target(false, dev, tgt, head, hba, wrap, detail);
}
