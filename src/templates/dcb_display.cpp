// The display of a converged port's data-center-bridging settings: as a
// text report through the print sink, or as XML.
#include <fcm/zastrel_ids.h>
#include <string.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "../cna/cna_text.h"
#include "fwtables.h"
#include "mpi_internal.h"

namespace {

// A failure: an XML status block with the command's head and foot flags,
// or a console line.
void report(const std::string &text, uint32_t head, uint32_t foot)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text.c_str(), 0, head, foot);
    else
        tavpPrint(text.c_str());
}

const char *const kNotConverged = "Selected HBA %u - %s is not a Converged Network adapter!";
const char *const kNoMemory = "Unable to allocate memory for temporary buffer!";

const char *true_false(uint32_t v, const char *other)
{
    return v == 1 ? "True" : v == 0 ? "False" : other;
}

const char *pause_text(uint32_t v)
{
    static const char *const kTexts[] = {"Disabled", "Standard", "Per Priority Pause"};
    return v < 3 ? kTexts[v] : "Unknown";
}

// The Pomet display takes the converged function of chip kind 21 and one
// of the Drune family.
bool pomet_display_chip(const CoreDevice *dev)
{
    uint16_t id = dev->DeviceChipProperty.DeviceId;
    return id == ZDEV_CNA_G3_FC || id == ZDEV_CNA_G4_K904;
}

// A family display: checks, the read, then XML or the text report.
uint32_t family_display(CoreDevice *dev, uint32_t head, uint32_t foot, bool v9m)
{
    if (dev == nullptr) {
        report(kFwtNoAdapter, head, foot);
        return MPI_ERR_NO_DEVICE;
    }
    if (isAdapterSupported(dev, nullptr) == 0) {
        report(fwt_fill({"Operation is not supported with current HBA %u (%s)!", FwtArgs::Hba}, dev, nullptr), head,
               foot);
        return MPI_ERR_NOT_SUPPORTED;
    }
    bool converged = v9m ? isFCoECNA(dev) != 0 : pomet_display_chip(dev);
    if (!converged) {
        report(fwt_fill({kNotConverged, FwtArgs::Hba}, dev, nullptr), head, foot);
        return MPI_ERR_NO_DEVICE;
    }
    DcbParams p;
    memset(&p, 0, sizeof p);
    uint8_t *bytes = reinterpret_cast<uint8_t *>(&p);
    uint32_t rc = v9m ? GetV9MMpiConfigTableParams(dev, bytes) : GetPometEPortConfigTableParams(dev, bytes);
    if (rc != 0) {
        report(fwt_fill({"Error getting DCBX parameters for CNA %u (%s)!", FwtArgs::Hba}, dev, nullptr), head, foot);
        return rc;
    }
    if (bXmlOutPut != 0)
        return XML_EmitNicMpiParams(dev, &p, 0, head, head);
    return PrintNicMpiParams(dev, &p, 0);
}

std::string hex_name(const uint8_t *n)
{
    return fwt_format("%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
}

} // namespace

ZC_EXPORT uint32_t DisplayNicMpiParameters(CoreDevice *dev, uint32_t port, uint32_t head, uint32_t foot)
{
    if (dev == nullptr) {
        report(kFwtNoAdapter, head, foot);
        return MPI_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev) != 0) {
        report(fwt_virtual_text(dev, kFwtOptionVirtual), head, foot);
        return MPI_ERR_VIRTUAL;
    }
    uint32_t kind = CoreGetKZPType(dev);
    if (kind == 17)
        return DisplayNicV9MMpiParameters(dev, head, foot);
    if (kind == 21 || kind == 26)
        return DisplayPometEPortParameters(dev, head, foot);
    if (kind != 15) {
        report(fwt_fill({kNotConverged, FwtArgs::Hba}, dev, nullptr), head, foot);
        return 0;
    }
    DcbParams p;
    memset(&p, 0, sizeof p);
    uint32_t rc = GetMpiConfigTableParams(dev, reinterpret_cast<uint8_t *>(&p), port);
    if (rc != 0) {
        report(fwt_fill({"Unable to retrieve current MPI config settings of HBA %u (%s)!", FwtArgs::Hba}, dev, nullptr),
               head, foot);
        return rc;
    }
    if (bXmlOutPut != 0)
        return XML_EmitNicMpiParams(dev, &p, port, head, head);
    return PrintNicMpiParams(dev, &p, port);
}

ZC_EXPORT uint32_t DisplayNicV9MMpiParameters(CoreDevice *dev, uint32_t head, uint32_t foot)
{
    return family_display(dev, head, foot, true);
}

ZC_EXPORT uint32_t DisplayPometEPortParameters(CoreDevice *dev, uint32_t head, uint32_t foot)
{
    return family_display(dev, head, foot, false);
}

ZC_EXPORT uint32_t PrintNicMpiParams(CoreDevice *dev, const DcbParams *params, uint32_t)
{
    if (dev == nullptr || params == nullptr)
        return MPI_ERR_NO_DEVICE;
    const DcbParams &p = *params;
    const std::string wide(54, '-'), narrow(28, '-');
    std::string host;
    uint32_t rc = cna_host_name(&host);
    cna_print(wide);
    cna_print("Data Center Bridging");
    cna_print(wide);
    cna_print(cna_field("Host Name", host));
    cna_print(cna_field("HBA Instance", fwt_format("%u", dev->DeviceInstance)));
    cna_print(cna_field("HBA Model", fwt_model(dev)));
    cna_print(cna_field("Node Name", hex_name(dev->DeviceNodeProperty.WWNN)));
    cna_print(cna_field("Port Name", hex_name(dev->DevicePortProperty.WWPN)));
    cna_print(cna_field("HBA Description", cna_description(dev)));
    cna_print(narrow);
    cna_print("DCBX");
    cna_print("These DCBX values are the default card/local settings.\nTo see the running/current settings, use the "
              "TLV option.");
    cna_print(wide);
    // Values outside the known ones show as "Unknown".
    cna_print(cna_field("DCBX Enable", true_false(p.DCBXEnable, "Unknown")));
    cna_print(cna_field("Willing", true_false(p.Willing, "Unknown")));
    cna_print(cna_field("Port Pause Type", pause_text(p.PortPauseType)));
    uint32_t kind = CoreGetKZPType(dev);
    bool san = kind == 15 || kind == 17;
    if (san) {
        cna_print(cna_field("SAN Priority COS", fwt_format("%u", p.SANPriorityCoS)));
    } else {
        cna_print(cna_field("FCOE Priority COS", fwt_format("%u", p.SANPriorityCoS)));
        cna_print(cna_field("iSCSI Priority COS", fwt_format("%u", p.iSCSIPriorityCoS)));
    }
    cna_print(narrow);
    cna_print("ETS");
    cna_print("These ETS values are the default/local settings.\nTo see the running/current settings, use the TLV "
              "option.\nUnused bandwidth are excluded.");
    cna_print(wide);
    const char *mode = p.PriorityTxMode == 1 ? "Strict" : p.PriorityTxMode == 0 ? "Bandwidth" : "Unknown";
    cna_print(cna_field("Priority Tx  Mode", mode));
    if (san) {
        cna_print(cna_field("SAN Bandwidth Percent", fwt_format("%u", p.SANBandwidthPerc)));
    } else {
        for (int g = 0; g < 8; g++)
            cna_print(cna_field(fwt_format("Priority Group %d", g).c_str(), fwt_format("%u", p.PriorityGroupBw[g])));
    }
    cna_print(cna_field("SAN Unused Bw To LAN", true_false(p.SANUnusedBwToLAN, "N/A")));
    cna_print(cna_field("LAN Unused Bw To SAN", true_false(p.LANUnusedBwToSAN, "N/A")));
    return rc;
}
