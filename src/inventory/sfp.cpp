// The transceiver check of one port or of every physical port, and the
// minimum link speed from a port's NVRAM.
#include <string.h>

#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "inventory.h"
#include "read_scope.h"
#include "nvram_image.h"

namespace {

// A transceiver line and its status for one value of a link state.
struct SfpRow {
    uint16_t state;
    const char *text;
    uint32_t status;
};

constexpr SfpRow kSfp[] = {
    {0, "SFP N/A", 0},
    {1, "SFP Not Present", 411},
    {2, "4Gb SFP Present", 0},
    {3, "8Gb SFP Present", 0},
    {4, "4Gb SFP is present, but the requested data rate is 8 Gb", 412},
    {5, "8Gb SFP is present, but the requested data rate is 1 Gb", 413},
    {7, "16Gb SFP Present", 0},
    {8, "32Gb SFP Present", 0},
    {9, "64Gb SFP Present", 0},
};

// Link state 3 when link state 2 is 6.
constexpr SfpRow kSfpError[] = {
    {1, "SFP vendor validation failed!", 414},
    {2, "SFP speed validation failed!", 415},
    {3, "SFP access error!", 416},
};

// The row of state, else the fallback.
template <size_t N>
const SfpRow &sfp_row(const SfpRow (&rows)[N], uint16_t state, const SfpRow &fallback)
{
    for (const SfpRow &r : rows)
        if (r.state == state)
            return r;
    return fallback;
}

constexpr SfpRow kUnknownSfpError = {0, "SFP validation failed (Unknown error)!", 416};
constexpr SfpRow kNoSfpLine = {0, nullptr, 8};

// The transceiver line of link states 2 and 3 and its status; no line
// (null) for codes above 9.
const char *sfp_state(uint16_t s2, uint16_t s3, uint32_t *status)
{
    const SfpRow &r = s2 == 6 ? sfp_row(kSfpError, s3, kUnknownSfpError) : sfp_row(kSfp, s2, kNoSfpLine);
    *status = r.status;
    return r.text;
}

} // namespace

ZC_EXPORT uint32_t CheckAdapterSFPModule(CoreDevice *record, uint32_t head, uint32_t foot)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: Enter...");
    if (bXmlOutPut != 0)
        return XML_EmitCheckAdapterSFPModule(dev, head, foot);
    if (dev == nullptr) {
        tavpPrint("Adapter not found!");
        return 8;
    }
    uint32_t kind = CoreGetKZPType(dev);
    const uint8_t *nn = dev->DeviceNodeProperty.WWNN;
    const uint8_t *pn = dev->DevicePortProperty.WWPN;
    const uint8_t *pid = dev->DevicePortProperty.PortId;
    char sn[32] = {0};
    GetAdapterSerialNo(dev, sn);
    if (sn[0] == '\0')
        GetAdapterSerialNoFromAPIs(dev, sn);
    inv_print("HBA Model                      : %.32s", dev->DeviceNodeProperty.Model);
    inv_print("Serial Number                  : %s", sn);
    inv_print("Number Of Ports                : %d", GetNumberOfPortsOnThisHBA(dev));
    inv_print("HBA Port                       : %d", GetPortIndex(dev));
    inv_print("HBA Instance                   : %u", dev->DeviceInstance);
    inv_print("Node Name                      : %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", nn[0], nn[1], nn[2], nn[3],
              nn[4], nn[5], nn[6], nn[7]);
    inv_print("Port Name                      : %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", pn[0], pn[1], pn[2], pn[3],
              pn[4], pn[5], pn[6], pn[7]);
    if (kind == 15 || kind == 17 || kind == 26) {
        uint8_t mac[6] = {0};
        GetDeviceMacAddress(dev, mac);
        inv_print("ENode MAC Address              : %02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                  mac[4], mac[5]);
    }
    inv_print("Port ID                        : %02x:%02x:%02x", pid[0], pid[1], pid[2]);
    inv_print("PCI Device ID                  : 0x%04x", dev->DeviceChipProperty.DeviceId);
    inv_print("Subsystem Device ID            : 0x%04x", dev->DeviceChipProperty.SubSystemId);
    inv_print("Subsystem Vendor ID            : 0x%04x", dev->DeviceChipProperty.SubVendorId);

    DevicePortProperty prop;
    memset(&prop, 0, sizeof(prop));
    uint32_t status = 8;
    if (SDGetHbaDevicePortProperty(dev->DeviceHandle, 0, &prop) == 0) {
        dev->DevicePortProperty = prop;
        const DevicePortProperty &p = dev->DevicePortProperty;
        uint32_t inst = dev->DeviceInstance;
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: HBA instance %d DeviceStatus=0x%x", inst,
                       dev->DeviceState);
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: HBA instance %d LinkState1 = 0x%x", inst, p.LinkState1);
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: HBA instance %d LinkState2 = 0x%x", inst, p.LinkState2);
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: HBA instance %d LinkState3 = 0x%x", inst, p.LinkState3);
        const char *line = sfp_state(p.LinkState2, p.LinkState3, &status);
        if (line != nullptr)
            inv_print("Optics SFP Transceiver Status  : %s", line);
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: HBA instance %d PortState=0x%x", inst, p.PortState);
        const char *online = "Link Down";
        if (dev->DeviceState == 0 && p.PortState == 1)
            online = kind > 23 && (p.LinkState3 & 0x8000) ? "Online (FEC)" : "Online";
        inv_print("HBA Status                     : %s", online);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckAdapterSFPModule: return %d", status);
    return status;
}

ZC_EXPORT uint32_t CheckAllAdaptersSFPModule(uint32_t head, uint32_t foot)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckAllAdaptersSFPModule: Enter...");
    if (bXmlOutPut != 0)
        return XML_EmitCheckAllAdaptersSFPModule(head, foot);
    uint32_t result = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d))
            continue;
        uint32_t st = CheckAdapterSFPModule(d, 0, 1);
        if (st != 0)
            result = st;
        tavpPrint("\n");
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckAllAdaptersSFPModule: return %d", result);
    return result;
}

ZC_EXPORT uint32_t GetAdapterMinSupportedSpeed(CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterMinSupportedSpeed: Enter");
    uint32_t result = 0;
    if (dev != nullptr) {
        uint32_t size = CoreGetKZPType(dev) < 8 ? 256 : 512;
        uint8_t image[sizeof(dev->DeviceInitialNVRAM)];
        if (core_read_nvram_image(dev, CoreImage::Initial, 0, 1, image, size) == 0 &&
            CoreIsValidNvram(dev, image, size) != 0) {
            result = SDGetVariableValue(dev->DeviceHandle, image, 135);
            WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterMinSupportedSpeed: SDGetVariableValue() NVRAMVarMinSpeed=%d",
                           result);
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterMinSupportedSpeed: NVRAM Minimum speed=%d\n", result);
    return result;
}

ZC_EXPORT uint32_t UpdatePhysicalPortNumbers(void) { return 0; }
