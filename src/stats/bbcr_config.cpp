// Buffer-to-buffer credit recovery configuration: the per-port enable and
// BB_SC_N bits of the FC board configuration image, the read-modify-write
// of the region, and the command-line and API change.
#include <stdio.h>
#include <string.h>

#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../config/config.h"
#include "port_features.h"

namespace {

const uint32_t kSignatureK25 = 0x27464243u; // "CBF'"
const uint32_t kSignatureK27 = 0x28464243u; // "CBF("
const uint32_t kPortByte = 818;
const uint32_t kPortStride = 960;
const uint32_t kBoardLength = 0x1200;
const uint32_t kBoardChecksum = 8;
const uint32_t kSerdesChecksum = 0x1208;
const uint32_t kSerdesEnd = 0xEE00;
const uint8_t kMaxBbScN = 15;

bool bbcr_kind(uint32_t kind) { return kind == 25 || kind == 27; }

uint32_t le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

using pf::field;
using pf::print;

} // namespace

ZC_EXPORT uint32_t AccessAdapterBBCRConfigData(CoreDevice *dev, AdapterBBCRInfo *info, uint8_t *image, uint32_t size,
                                               uint32_t region)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: Enter...");
    if (dev == nullptr || image == nullptr || info == nullptr)
        return PF_ERR_BBCR;
    uint32_t kind = CoreGetKZPType(dev);
    if (!bbcr_kind(kind))
        return PF_ERR_NOT_SUPPORTED;
    uint32_t ports = GetNumberOfPortsOnThisHBA(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: cmd type=%d", info->Command);
    uint32_t signature = size >= 4 ? le32(image) : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: Signature=0x%x", signature);
    // The settings bytes lie in the board data; a shorter image is not a
    // board configuration.
    if (signature != (kind == 25 ? kSignatureK25 : kSignatureK27) || size < kBoardLength) {
        WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: Invalid board configuration in region 0x%x",
                       region);
        return PF_ERR_BBCR;
    }
    uint32_t last = ports > 2 ? 4 : 2;
    if (info->Command != 1) {
        for (uint32_t p = 1; p <= last; p++) {
            uint8_t b = image[kPortByte + kPortStride * (p - 1)];
            BBCRPortGroup *g = BBCRGroup(info, p);
            g->Enable = (b >> 3) & 1u;
            g->Configured = b >> 4;
            g->OfflineReason = 1;
            WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: Port %u BBCR Enable=%d", p, g->Enable);
            WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: bbcrNumber=%d", g->Configured);
        }
        return 0;
    }

    WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: Modifying BBCR HBA port %d", info->PortNumber);
    uint32_t first = 1;
    if (info->PortNumber >= 1 && info->PortNumber <= 4)
        first = last = info->PortNumber;
    else if (info->PortNumber > 4)
        last = 0; // no port byte changes
    // The checksums cover the image up to the end of the serdes area.
    if (size < kSerdesEnd) {
        WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: Region 0x%x too small (0x%x)", region, size);
        return PF_ERR_BBCR;
    }
    // BB_SC_N has four bits in the settings byte.
    for (uint32_t p = first; p <= last; p++)
        if (BBCRGroup(info, p)->Configured > kMaxBbScN) {
            WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: Invalid BB SCN %d of port %u",
                           BBCRGroup(info, p)->Configured, p);
            return PF_ERR_BBCR;
        }
    for (uint32_t p = first; p <= last; p++) {
        uint8_t *b = &image[kPortByte + kPortStride * (p - 1)];
        const BBCRPortGroup *g = BBCRGroup(info, p);
        uint8_t neu = (uint8_t)((*b & 0x07u) + (g->Enable != 0 ? 0x08u : 0u) + (uint32_t)g->Configured * 16u);
        WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: Current BB SCN Enable Mask=0x%x", *b & 0x08u);
        WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: New BB SCN Enable Mask=0x%x", neu & 0x08u);
        WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: Current BB SCN Number=0x%x", *b >> 4);
        WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: New BB SCN Number=0x%x", neu >> 4);
        WEXOLogMessage(CORE_MSG_DEBUG, "AccessAdapterBBCRConfigData: Setting BB CR SCN to new value 0x%x", neu);
        *b = neu;
    }
    ComputeFCBoardConfigAreaChecksum(image, size, kBoardChecksum, kBoardLength, kSerdesChecksum, kSerdesEnd);
    return 0;
}

ZC_EXPORT uint32_t ConfigureAdapterBBCR(CoreDevice *dev, AdapterBBCRInfo *info)
{
    static const char fn[] = "ConfigureAdapterBBCR";
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterBBCR: Enter...");
    uint32_t rc;
    if (dev == nullptr) {
        rc = PF_ERR_NO_DEVICE;
    } else if (!bbcr_kind(CoreGetKZPType(dev))) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterBBCR: Unsupported adapter.");
        rc = PF_ERR_UNSUPPORTED_ADAPTER;
    } else if (info == nullptr) {
        rc = PF_ERR_BBCR;
    } else {
        BoardConfigImage image(true);
        rc = image.load(dev, fn, PF_ERR_BBCR);
        WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterBBCR: Reading FC board config region 0x%x",
                       image.read_region());
        if (rc == 0)
            rc = AccessAdapterBBCRConfigData(dev, info, image.data(), image.size(), image.read_region());
        if (rc == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterBBCR: Updating region 0x%x", image.write_region());
            rc = image.store(dev, fn, PF_ERR_BBCR);
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterBBCR: returns %d", rc);
    return rc;
}

ZC_EXPORT uint32_t ConfigureAdapterBBCRSCN(CoreDevice *dev, uint8_t enable, uint8_t bb_sc_n, uint32_t all_ports)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterBBCRSCN: Enter...");
    if (dev == nullptr)
        return PF_ERR_BBCR;
    std::string model = field(dev->DeviceNodeProperty.Model, sizeof dev->DeviceNodeProperty.Model);
    uint32_t kind = CoreGetKZPType(dev);
    if (!(kind == 25 || (kind == 27 && dev->DeviceChipProperty.ChipRevision != 0))) {
        char msg[256];
        snprintf(msg, sizeof msg, "Operation not supported or disabled with current HBA %u (%s)!",
                 dev->DeviceInstance, model.c_str());
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, msg, 0, 1, 1);
        else
            tavpPrint(msg);
        return PF_ERR_NOT_SUPPORTED;
    }
    AdapterBBCRInfo *info = static_cast<AdapterBBCRInfo *>(CoreZMalloc(sizeof(AdapterBBCRInfo)));
    if (info == nullptr) {
        tavpPrint("Unable to allocate memory!");
        return PF_ERR_NO_MEMORY;
    }
    uint32_t port = pf::fill_identity(dev, info);
    info->Command = 1;
    if (all_ports != 0) {
        info->PortNumber = 0;
        for (uint32_t p = 1; p <= 4; p++) {
            BBCRGroup(info, p)->Enable = enable;
            BBCRGroup(info, p)->Configured = bb_sc_n;
        }
    } else {
        info->PortNumber = (uint8_t)port;
        if (port >= 1 && port <= 4) {
            BBCRGroup(info, port)->Enable = enable;
            BBCRGroup(info, port)->Configured = bb_sc_n;
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterBBCRSCN: HBA %d (%s) Port=%d", dev->DeviceInstance,
                   model.c_str(), info->PortNumber);
    uint32_t rc = ConfigureAdapterBBCR(dev, info);
    CoreFree(info);
    if (rc == 0 || rc == PF_NOT_ACTIVE)
        tavpPrint("Successful, please reboot for the change to take effect.");
    else
        print("Unable to update settings of HBA %u %s", dev->DeviceInstance, model.c_str());
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterBBCRSCN: returns %d", rc);
    return rc;
}

ZC_EXPORT uint32_t ConfigureAllAdaptersBBCRSCN(uint8_t enable, uint8_t bb_sc_n, uint32_t all_ports)
{
    bool called = false;
    uint32_t rc = WalkAdapterPorts(
        all_ports, bbcr_kind, [&](CoreDevice *d) { return ConfigureAdapterBBCRSCN(d, enable, bb_sc_n, all_ports); },
        &called);
    return called ? rc : PF_ERR_BBCR;
}
