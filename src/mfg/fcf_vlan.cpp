// The primary FCF VLAN settings of a converged port: the VLAN id and its
// selection enable in the port's NVRAM image, read, written and shown.
#include <stdio.h>
#include <string.h>

#include <string>

#include "../cli/cna_params.h"
#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "../config/config.h"
#include "mfg.h"
#include "read_scope.h"

namespace {

constexpr uint32_t kFlagsByte = 0x82;
constexpr uint32_t kVlanLow = 0x86, kVlanHigh = 0x87;

bool converged_family(const CoreDevice *dev)
{
    return isV9MHBA(dev) != 0 || isPometCNA(dev) != 0 || isDruneHBA(dev) != 0;
}

uint32_t nvram_size(const CoreDevice *dev) { return CoreGetKZPType(dev) <= 7 ? 256 : 512; }

// The port's NVRAM image, read whole; released with its owner.
struct Image {
    uint8_t *data = nullptr;
    uint32_t size = 0;
    explicit Image(const CoreDevice *dev) : data(static_cast<uint8_t *>(CoreZMalloc(512))), size(nvram_size(dev)) {}
    ~Image() { CoreFree(data); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    SDStatus read(const CoreDevice *dev)
    {
        SDStatus st = core_get_nvram(dev->DeviceHandle, 0, 1, data, size);
        if (st != 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "Unable to read NVRAM of HBA %u (0x%x - %s)", dev->DeviceInstance, st,
                           SDGetErrorString(st));
        return st;
    }
};

void apply_selection(uint8_t *image, uint8_t enable)
{
    if (enable == 0)
        image[kFlagsByte] &= (uint8_t)~0x1u;
    else if (enable == 1)
        image[kFlagsByte] |= 0x1u;
}

void store_vlan(uint8_t *image, uint16_t vlan)
{
    image[kVlanLow] = (uint8_t)(vlan & 0xFF);
    image[kVlanHigh] = (uint8_t)(vlan >> 8);
}

std::string model_of(const CoreDevice *dev) { return cli_xml::model_text(dev); }

// A message of a command: the XML status block or one line.
void say(const std::string &text, uint32_t head, uint32_t foot)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text.c_str(), 0, head, foot);
    else
        tavpPrint(text.c_str());
}

std::string format(const char *fmt, uint32_t n, const std::string &model)
{
    char text[256];
    snprintf(text, sizeof(text), fmt, n, model.c_str());
    return text;
}

// Reads, changes and writes back the image for the two setters.
uint32_t change_image(CoreDevice *dev, void (*change)(uint8_t *, uint32_t), uint32_t value)
{
    if (dev == nullptr || !converged_family(dev))
        return 8;
    Image img(dev);
    if (img.data == nullptr)
        return 115;
    if (img.read(dev) != 0)
        return 81;
    change(img.data, value);
    return updateNVRam(dev, img.data, img.size, 1, 1) == 0 ? 0 : 82;
}

} // namespace

ZC_EXPORT uint32_t getFCFPrimVLANConfig(CoreDevice *dev, uint32_t *vlan, uint8_t *enable)
{
    if (dev == nullptr)
        return 8;
    if (!converged_family(dev))
        return 61;
    Image img(dev);
    if (img.data == nullptr)
        return 115;
    if (img.read(dev) != 0)
        return 8;
    if (vlan != nullptr)
        *vlan = (uint32_t)(img.data[kVlanLow] | img.data[kVlanHigh] << 8);
    if (enable != nullptr)
        *enable = (uint8_t)(img.data[kFlagsByte] & 0x1);
    return 0;
}

ZC_EXPORT uint32_t SetFCFPrimaryVLanIdSettings(CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    if (!converged_family(dev)) {
        say(format("Option is unsupported with HBA %u (%s)!", dev->DeviceInstance, model_of(dev)), 1, 1);
        return 7;
    }
    FCFVLANOptions *opt = static_cast<FCFVLANOptions *>(CoreZMalloc(sizeof(FCFVLANOptions)));
    Image img(dev);
    if (opt == nullptr || img.data == nullptr) {
        CoreFree(opt);
        say("Unable to allocate memory!", 1, 1);
        return 115;
    }
    uint32_t rc = 0;
    if (img.read(dev) != 0) {
        rc = 81;
    } else if (PopulateUserPrimFCFVLANIdConfig(img.data, opt) != 0) {
        say("No configuration change!", 1, 1);
        rc = 2012;
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFCFPrimaryVLanIdSettings: enable=%u discovery=%u vlan=%u",
                       opt->SelectionEnable, opt->VlanDiscovery, opt->PrimaryVlanId);
        store_vlan(img.data, opt->PrimaryVlanId);
        apply_selection(img.data, (uint8_t)opt->SelectionEnable);
        if (updateNVRam(dev, img.data, img.size, 1, 1) != 0) {
            say(format("Unable to apply new settings to selected HBA %u (%s)!", dev->DeviceInstance, model_of(dev)),
                1, 1);
            rc = 2012;
        } else if (bXmlOutPut != 0) {
            XML_EmitStatusMessage(0, nullptr, IsNoRebootRequired() != 0 ? 0 : 1, 1, 1);
        } else {
            char text[160];
            snprintf(text, sizeof(text),
                     IsNoRebootRequired() != 0
                         ? "HBA Parameters update complete. Changes have been saved to HBA %u."
                         : "HBA Parameters update complete. Changes have been saved to HBA %u and a reboot is "
                           "required.",
                     dev->DeviceInstance);
            tavpPrint(text);
        }
    }
    InitUserFcFParamConfig();
    CoreFree(opt);
    return rc;
}

ZC_EXPORT uint32_t isVLANIDSelectableEnabled(CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    if (isPometCNA(dev) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "isVLANIDSelectableEnabled: Unsupport HBA instance %d (%s)",
                       dev->DeviceInstance, model_of(dev).c_str());
        return 0;
    }
    Image img(dev);
    if (img.data == nullptr || img.read(dev) != 0)
        return 0;
    return img.data[kFlagsByte] & 0x1;
}

ZC_EXPORT uint32_t setVLANIDSelectableEnable(CoreDevice *dev, uint32_t enable)
{
    return change_image(
        dev, [](uint8_t *image, uint32_t v) { apply_selection(image, (uint8_t)v); }, enable);
}

ZC_EXPORT uint32_t setFCoEVLANID(CoreDevice *dev, uint32_t vlan)
{
    return change_image(
        dev, [](uint8_t *image, uint32_t v) { store_vlan(image, (uint16_t)v); }, vlan);
}

ZC_EXPORT uint32_t DisplayFCFPrimaryVLanIdSettings(CoreDevice *dev, uint32_t head, uint32_t foot)
{
    if (dev == nullptr) {
        say("Adapter not found!", head, foot);
        return 8;
    }
    if (isVirtualPortHBA(dev) != 0) {
        const uint8_t *w = dev->DevicePortProperty.WWPN;
        char text[160];
        snprintf(text, sizeof(text),
                 "Option is not available with virtual port HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!", w[0],
                 w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        say(text, head, foot);
        return 286;
    }
    if (isFCoECNA(dev) == 0) {
        say(format("HBA %u (%s) is not a Converged Network adapter!", dev->DeviceInstance, model_of(dev)), head,
            foot);
        return 0;
    }
    uint32_t vlan = 0;
    uint8_t enable = 0;
    if (getFCFPrimVLANConfig(dev, &vlan, &enable) != 0) {
        say(format("Unable to retrieve FCF VLAN ID settings of HBA %u (%s)!", dev->DeviceInstance, model_of(dev)),
            head, foot);
        return 2011;
    }
    if (bXmlOutPut != 0) {
        XML_DisplayFCFPrimaryVLanIdSettings(dev, (int32_t)vlan, enable, head, foot);
        return 0;
    }
    PrintHBAHeader(dev);
    char text[96];
    snprintf(text, sizeof(text), "Primary FCF VLAN ID                 : %d", (int32_t)vlan);
    tavpPrint(text);
    snprintf(text, sizeof(text), "Primary FCF VLAN ID Selection Enable: %d", enable);
    tavpPrint(text);
    tavpPrint(std::string(80, '-').c_str());
    return 0;
}
