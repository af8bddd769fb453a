// The command-line tool's all-information XML report: the host, then per
// port the element writers of the report strung together in a fixed order
// with the section wrappers between them, in both forms. FCoE ports are
// left out.
#include <stdio.h>
#include <string.h>

#include "../cna/cna.h"
#include "../config/config.h"
#include "../diag/diag.h"
#include "../inventory/inventory.h"
#include "cli.h"
#include "state/option_state.h"
#include "xml_writers.h"

using cli_xml::Line;

namespace {

// Writes the full XML report for one port or for the whole device list. The exported entry points
// choose between two report forms, by name or by bXmlOutPut2, and end in one_port_first or
// one_port_second, which call the section helpers in a fixed order. Those helpers read a record or
// a list for the port and hand it to an element writer, passing zeros so that it adds no header or
// footer of its own. The report header, host section, status and footer come from report, and only
// when the caller asks for them.
void parameters(CoreDevice *dev, bool second)
{
    HbaParamsInfo work;
    // The result of the read is not checked, so the record is cleared first and any field left
    // unfilled prints as zero instead of stack contents.
    memset(&work, 0, sizeof(work));
    GetHBAParamsInfo(dev, &work, nullptr, 1);
    if (second) {
        tavpPrint("<Parameters>");
        XML_2_EmitHbaParametersSettingInfo(dev, &work, 1, 0, 0);
        tavpPrint("</Parameters>");
    } else {
        XML_EmitHbaParametersSettingInfo(dev, &work, 1, 0, 0);
    }
}

// Picks between the real boot settings and the fixed unsupported element by isAdapterSupported;
// the port number that call fills in is not used.
void boot(CoreDevice *dev, bool second)
{
    uint16_t port = 0;
    if (isAdapterSupported(dev, &port) != 0) {
        HbaParamsInfo work;
        memset(&work, 0, sizeof(work));
        GetBootDeviceInfo(dev, &work, 1);
        if (second)
            XML_2_PrintBootDeviceInfo(dev, &work, 1, 0, 0);
        else
            XML_PrintBootDeviceInfo(dev, &work, 1, 0, 0);
        return;
    }
    if (second) {
        tavpPrint("<BootDeviceInfo>");
        XML_2_PrintBootDeviceUnsupport(dev, 0, 0, nullptr, 0);
        tavpPrint("</BootDeviceInfo>");
    } else {
        XML_PrintBootDeviceUnsupport(dev, 0, 0, nullptr, 0);
    }
}

void driver_settings(CoreDevice *dev, bool second)
{
    uint32_t port = dev->DeviceInstance;
    FeatureResultEntry **list = GetFeatures(&port);
    if (list != nullptr) {
        if (second)
            XML_2_EmitHBAFeatureList(dev, list, 0, 0);
        else
            XML_EmitHBAFeatureList(dev, list, 0, 0);
    }
    // The list is released through a call without arguments, so it belongs to the feature code and
    // not to this function. The release also runs when no list came back, and it must follow the
    // writers, which still read the entries.
    FreeGetFeatureResultList();
}

void dmi(CoreDevice *dev)
{
    tavpPrint("<DMI>");
    DisplayDMIGenHBA(dev, 0, 0);
    DisplayDMIDetailsHBA(dev, 0, 0);
    tavpPrint("</DMI>");
}

void converged(CoreDevice *dev)
{
    tavpPrint("<CNAInfo>");
    DisplayCNAGeneralInfo(dev, 0, 0);
    // The MPI section exists for type 15 only; the NIC and DCBX parts below are written for any
    // port that gets here.
    if (CoreGetKZPType(dev) == 15) {
        tavpPrint("<MPI>");
        if (GetMpiCfgVersionFromAdapter(dev) == 0) {
            // Record bytes 0, 0, 1, 2, 3 print as "1.02.03". The pointer is used up before
            // FreeMpiCfgVersion below.
            const uint8_t *v = GetMpiCfgVersion();
            // The adapter's version follows two reserved bytes of the record.
            if (v != nullptr)
                Line().fixedf("\t\t<MPIConfigTable Version=\"%d.%02d.%02d\" />", v[2], v[3], v[4]).print();
            else
                tavpPrint("\t\t<MPIConfigTable Version=\"N/A\" />");
        }
        FreeMpiCfgVersion();
        tavpPrint("</MPI>");
    }
    DisplayNicMpiParameters(dev, GetPortIndex(dev) - 1, 0, 0);
    GetCnaDcbxParametersInfo(dev, 0, 0, 0);
    tavpPrint("</CNAInfo>");
}

const char *v2_state_text(uint8_t s) { return s == 0 ? "Healthy" : s == 1 ? "Congested" : "Unknown"; }

void event_lines(uint16_t bits)
{
    // Bit 8 is the peer congestion event in both driver versions.
    static const char *const kEvents[] = {"Delivery", "Link Integrity", "Peer Congestion"};
    if (bits == 0) {
        tavpPrint("\t\tLastEvent=\"Clear\"");
        return;
    }
    // The shift gives the masks 2, 4 and 8 for the three names in order, so a value of 8 writes
    // "Peer Congestion". Bit 0 has no name here and writes nothing.
    for (int i = 0; i < 3; i++)
        if ((bits & (2u << i)) != 0)
            Line().fixedf("\t\tLastEvent=\"%s\"", kEvents[i]).print();
}

const char *target_delivery_text(uint16_t code)
{
    return code == 1 ? "Timeout" : code == 2 ? "Unable to Route" : code == 0 ? "Unknown" : "Reserved";
}

// The tag opened by the first line stays open until the last one, so everything printed between
// them is an attribute of the same element.
void congested_target(const CoreTarget *t, bool v2)
{
    const DiscTargetProperty &p = t->DiscTargetProperty;
    Line().fixedf("\t\t<CongestedTarget WWPN=\"%s\"", cli_xml::wwn(p.WWPN).c_str()).print();
    // With V2 support the state comes from its own field. Otherwise it is derived from the event
    // bits: any bit set reads as "Slow".
    if (v2) {
        Line().fixedf("\t\tCongestionCurrentState=\"%s\"", v2_state_text(p.ScmCurrentState)).print();
        event_lines(p.ScmCurrentEvents);
    } else if (p.ScmCurrentEvents == 0) {
        tavpPrint("\t\tCongestionCurrentState=\"Normal\"");
        tavpPrint("\t\tLastEvent=\"Clear\"");
    } else {
        tavpPrint("\t\tCongestionCurrentState=\"Slow\"");
        event_lines(p.ScmCurrentEvents);
    }
    Line().fixedf("\t\tSecondsSinceLastEvent=\"%u\"", p.ScmSecondsSinceLastEvent).print();
    Line().fixedf("\t\tLinkIntegrityEventType=\"%s\"", cli_xml::link_integrity_text(p.ScmLinkIntegrityEventType)).print();
    Line().fixedf("\t\tLinkIntegrityThreshold=\"%u\"", p.ScmLinkIntegrityThreshold).print();
    Line().fixedf("\t\tDeliveryReasonCode=\"%s\"", target_delivery_text(p.ScmDeliveryReason)).print();
    WEXOLogMessage(CORE_MSG_DEBUG, "SANCongestionTargetInfo: Peer Congestion Event Type 0x%x",
                   p.ScmCongestionEventType);
    Line().fixedf("\t\tPeerCongestionEventType=\"%s\"", cli_xml::congestion_type_text(p.ScmCongestionEventType)).print();
    // Carries the closing "/>", so a new attribute has to be added above this line.
    Line().fixedf("\t\tPeerCongestionEventPeriod=\"%u\"/>", p.ScmCongestionEventPeriod).print();
}

// Written in the second form only. The checks run from port type to feature switch to driver
// support, and the first one that fails decides the text; a driver with neither support level
// leaves the element empty.
void congestion(CoreDevice *dev)
{
    tavpPrint("\t<CongestionInfo>");
    if (CoreGetKZPType(dev) <= 24) {
        tavpPrint("Feature not supported");
    } else if (CoreIsPLWTFeatureEnabled(dev) != 0) {
        CoreGetSanCongMgmtFabricConnectionMode(dev);
        bool v2 = CoreIsDriverWithSanCongMgmtV2Support(dev) != 0;
        // V2 takes precedence, so at most one of the two flags is set and congested_target needs
        // just v2 to choose its fields.
        bool v1 = !v2 && CoreIsDriverWithSanCongMgmtSupport(dev) != 0;
        if (v1 || v2) {
            bool any = false;
            for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
                const DiscTargetProperty &p = t->DiscTargetProperty;
                // The test follows the driver level. A target with state 0 and event bits 2 is
                // passed over under V2 but listed under the earlier level.
                if ((v2 ? p.ScmCurrentState : p.ScmCurrentEvents) == 0)
                    continue;
                any = true;
                congested_target(t, v2);
            }
            if (!any)
                tavpPrint("Congestion not detected");
        }
    } else {
        tavpPrint("Plwt Feature is currently disabled");
    }
    tavpPrint("\t</CongestionInfo>");
}

void one_port_first(CoreDevice *dev)
{
    // Asked once per port, so the selective LUNs, the bindings and the driver settings are shown
    // or left out together.
    bool binding = inv_persistent_sections_shown(dev);
    XML_EmitHBAHeader(dev);
    XML_EmitHBAGenInfo(dev, 0, 0);
    XML_EmitHbaFlashComponentsVersion(dev, 0, 0);
    XML_EmitHbaVPDInfo(dev, 0, 0);
    parameters(dev, false);
    // The LUN and selective LUN elements must stay between the target's header and footer, since
    // they are written as its children.
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        XML_EmitTargetHeader(t);
        XML_EmitSingleTargetInfo(dev, t, 0, 0, 0, 1);
        for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
            XML_EmitSpecificLunInfo(dev, t, l, 0, 0, 0);
        if (binding)
            XML_EmitSelectiveLunsThisOneTarget(dev, t);
        XML_EmitTargetFooter();
    }
    if (binding)
        XML_EmitTargetPersistBinding(dev, 0, 0);
    boot(dev, false);
    if (binding)
        driver_settings(dev, false);
    dmi(dev);
    if (isFCoECNA(dev) != 0)
        converged(dev);
    XML_EmitHBAFooter(dev);
    // The echo a key wait may have switched off comes back on.
    set_tty_echo();
}

// Can run while bXmlOutPut2 is 0, through the XML_2_ entry points. It therefore names the XML_2_
// writers directly: a plain writer that looks at the flag could fall back to the first form in the
// middle of this report.
void one_port_second(CoreDevice *dev)
{
    bool binding = inv_persistent_sections_shown(dev);
    XML_2_EmitHBAHeader(dev);
    tavpPrint("<Information>");
    XML_2_EmitHBAGenInfo(dev, 0, 0);
    tavpPrint("</Information>");
    XML_EmitHbaFlashComponentsVersion(dev, 0, 0);
    XML_2_EmitHbaVPDInfo(dev, 0, 0);
    parameters(dev, true);
    tavpPrint("<TargetList>");
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        XML_2_EmitTargetHeader(t);
        XML_2_EmitSingleTargetInfo(dev, t, 0, 0, 0, 1);
        tavpPrint("<LUNList>");
        for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
            XML_2_EmitSpecificLunInfo(dev, t, l, 0, 0, 0);
        tavpPrint("</LUNList>");
        XML_2_EmitTargetFooter();
    }
    tavpPrint("</TargetList>");
    if (binding) {
        XML_2_EmitTargetPersistBinding(dev, 0, 0);
        tavpPrint("<SelectiveLUN>");
        // This form gathers the selective LUNs of all targets in one section, which takes a second
        // walk over the target list.
        for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
            XML_2_EmitSelectiveLunsThisOneTarget(dev, t, 0);
        tavpPrint("</SelectiveLUN>");
    }
    boot(dev, true);
    if (binding)
        driver_settings(dev, true);
    dmi(dev);
    congestion(dev);
    XML_2_EmitHBAFooter(dev);
}

void report(bool second, CoreDevice *dev, uint32_t head)
{
    if (head != 0) {
        XML_EmitMainHeader();
        XML_EmitSysGenInfo(0);
    }
    WexoDeviceList *l = GetMyDeviceList();
    // A given device wins over the list. A missing list gives no ports, yet the header and status
    // are still written when asked for.
    CoreDevice *first = dev != nullptr ? dev : (l != nullptr ? l->DeviceHead : nullptr);
    // For a given device the step ends the loop after one pass, so the ports linked behind it are
    // not reported.
    for (CoreDevice *d = first; d != nullptr; d = dev != nullptr ? nullptr : d->Next) {
        // Applies to a device named by the caller as well, which then gets no port section.
        if (isFCOeHBA(d) != 0)
            continue;
        if (second)
            one_port_second(d);
        else
            XML_EmitAllInfoForThisOneDevice(d);
    }
    if (head != 0) {
        XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
        XML_EmitMainFooter();
    }
}

} // namespace

// Gives the second form whatever the flag says. The FCoE test sits in report, so a direct call
// writes such a port too.
ZC_EXPORT void XML_2_EmitAllInfoForThisOneDevice(CoreDevice *dev)
{
    if (dev != nullptr)
        one_port_second(dev);
}

ZC_EXPORT void XML_EmitAllInfoForThisOneDevice(CoreDevice *dev)
{
    if (dev == nullptr)
        return;
    if (bXmlOutPut2 != 0)
        one_port_second(dev);
    else
        one_port_first(dev);
}

ZC_EXPORT void XML_2_EmitAllInfo(CoreDevice *dev, uint32_t head) { report(true, dev, head); }

// The flag is read once here for the whole report; XML_2_EmitAllInfo fixes the form instead.
ZC_EXPORT void XML_EmitAllInfo(CoreDevice *dev, uint32_t head) { report(bXmlOutPut2 != 0, dev, head); }
