// The personality of the dual-personality family: the feature mask, the
// feature exclusivity mask and the feature configuration area, with the
// area's checksum and the command-line handlers that show and change it.
#include <mutex>
#include <stdio.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../flashupdate/flashupdate.h"
#include "adapter_lock.h"
#include "config_areas.h"

namespace {

const uint32_t kFeatureMaskRegion = 0x82;
const uint32_t kExclusivityRegion = 0x71;
const uint32_t kFeatureAreaRegion = 0xA6;
const uint32_t kFeatureAreaLength = 255;
const uint32_t kFeatureAreaChecksum = 252;
const uint32_t kPersonalityByte = 4;

// The last message of a one-port handler, for the all-ports report.
thread_local std::string t_lastText;

bool pomet_kind(const CoreDevice *dev)
{
    uint32_t k = CoreGetKZPType(dev);
    return k == 21 || k == 24;
}

const char *personality_name(uint8_t p, bool xml)
{
    switch (p) {
    case 0:
        return "FC";
    case 1:
        return "CNA";
    // A sense-key write sets bit 4 and keeps bit 0: the byte reads back
    // as 0x10 or 0x11.
    case 3:
    case 4:
    case 0x10:
    case 0x11:
        return xml ? "SenseKey" : "sense key";
    default:
        return nullptr;
    }
}

// The end of a failed one-port report: a line, or with the wrap flag the
// XML status block.
void fail_report(const std::string &text, uint32_t wrap, uint32_t foot)
{
    t_lastText = text;
    if (bXmlOutPut == 0)
        tavpPrint(text.c_str());
    else if (wrap != 0)
        XML_EmitStatusMessage(1, text.c_str(), 0, 0, foot);
}

// The chip and adapter gate of both one-port handlers: 0, 7 or 121.
uint32_t handler_gate(const CoreDevice *dev, uint32_t wrap, uint32_t foot, bool head_on_121)
{
    std::string text = cfg_format("Operation is not supported with current HBA %u (%s)!", dev->DeviceInstance,
                                  cfg_model(dev).c_str());
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0) {
        fail_report(text, wrap, foot);
        return CFG_ERR_NOT_SUPPORTED_HBA;
    }
    if (!pomet_kind(dev)) {
        t_lastText = text;
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, text.c_str(), 0, head_on_121 && wrap != 0 ? 1 : 0, foot);
        else
            tavpPrint(text.c_str());
        return CFG_ERR_UNSUPPORTED;
    }
    return 0;
}

} // namespace

ZC_EXPORT uint32_t GetAdapterFeatureMask(const CoreDevice *dev, uint8_t *mask)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (!pomet_kind(dev))
        return CFG_ERR_UNSUPPORTED;
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    uint32_t rc = cfg_read_region(dev, kFeatureMaskRegion, 16, &buf, &size);
    if (rc != 0)
        return rc;
    uint32_t word = cfg_le32(buf + 12);
    uint8_t value = (uint8_t)((word >> 22) & 0x3);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFeatureMask: uFeatureMask=0x%x Changeable=0x%x", value,
                   (buf[14] >> 6) & 0x3);
    CoreFree(buf);
    if (mask != nullptr)
        *mask = value;
    return 0;
}

ZC_EXPORT uint32_t GetAdapterFeatureConfigArea(const CoreDevice *dev, uint8_t *personality)
{
    uint8_t mask = 0;
    uint32_t rc = GetAdapterFeatureMask(dev, &mask);
    if (rc != 0)
        return rc;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFeatureConfigArea: HBA %d (%s) uFeatureMask = 0x%x",
                   (int)dev->DeviceInstance, cfg_model(dev).c_str(), mask);
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    rc = cfg_read_region(dev, kFeatureAreaRegion, 256, &buf, &size);
    if (rc != 0)
        return rc;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFeatureConfigArea: Signature=0x%x Control=0x%x", cfg_le32(buf),
                   cfg_le32(buf + 4));
    if (personality != nullptr)
        *personality = buf[kPersonalityByte];
    CoreFree(buf);
    return 0;
}

ZC_EXPORT uint32_t ComputeFeatureConfigAreaChecksum(uint8_t *area, uint32_t length, uint32_t index)
{
    if (area == nullptr)
        return 0;
    cfg_put_le32(area + index, 0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; i += 4)
        sum += cfg_le32(area + i);
    uint32_t cks = 0u - sum;
    cfg_put_le32(area + index, cks);
    return cks;
}

ZC_EXPORT uint32_t SetAdapterFeatureConfigArea(const CoreDevice *dev, uint8_t personality)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (!pomet_kind(dev))
        return CFG_ERR_UNSUPPORTED;
    AdapterConfigLock lock(dev);
    std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
    uint8_t mask = 0;
    uint32_t rc = GetAdapterFeatureMask(dev, &mask);
    if (rc != 0)
        return rc;
    if (mask != 2)
        return CFG_ERR_NOT_DUAL;
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    rc = cfg_read_region(dev, kFeatureAreaRegion, 256, &buf, &size);
    if (rc != 0)
        return rc;
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterFeatureConfigArea: Setting personality to 0x%x...", personality);
    uint8_t &b = buf[kPersonalityByte];
    switch (personality) {
    case 0:
        b &= (uint8_t)~0x01;
        break;
    case 1:
        b |= 0x01;
        break;
    case 3:
        b |= 0x10;
        break;
    case 4:
        b |= 0x11;
        break;
    default:
        break;
    }
    ComputeFeatureConfigAreaChecksum(buf, kFeatureAreaLength, kFeatureAreaChecksum);
    rc = AppUpdateOptionRomEx2(dev, buf, kFeatureAreaRegion, size, 0);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterFeatureConfigArea: retStatus=%d", (int)rc);
    CoreFree(buf);
    return rc;
}

ZC_EXPORT uint32_t GetPometAdapterFeatureExclusivityMask(const CoreDevice *dev, uint8_t *option)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (!pomet_kind(dev))
        return CFG_ERR_UNSUPPORTED;
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    uint32_t rc = cfg_read_region(dev, kExclusivityRegion, 65, &buf, &size);
    if (rc != 0)
        return rc;
    if (option != nullptr)
        *option = (buf[64] >> 4) & 0x01;
    CoreFree(buf);
    return 0;
}

ZC_EXPORT uint32_t CheckPometPersonalityChangeOption(const CoreDevice *dev)
{
    uint8_t option = 0;
    uint32_t rc = GetPometAdapterFeatureExclusivityMask(dev, &option);
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "CheckPometPersonalityChangeOption: Unable to query adapter personality user change option "
                       "(error = %d)!",
                       (int)rc);
        return 0;
    }
    return option != 0 ? 1 : 0;
}

ZC_EXPORT uint32_t DisplayAdapterActiveFeatureConfig(const CoreDevice *dev, uint32_t wrap, uint32_t foot)
{
    t_lastText.clear();
    if (dev == nullptr) {
        fail_report("No compatible HBA(s) found in current system !", wrap, foot);
        return CFG_ERR_NO_DEVICE;
    }
    bool xml = bXmlOutPut != 0;
    if (xml && wrap != 0) {
        XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 0, 0);
    }
    uint32_t rc = handler_gate(dev, wrap, foot, false);
    if (rc != 0)
        return rc;
    std::string model = cfg_model(dev);
    if (CheckPometPersonalityChangeOption(dev) != 1) {
        fail_report(cfg_format("Personality change of HBA instance %u (%s) is not available to end-user!",
                               dev->DeviceInstance, model.c_str()),
                    wrap, foot);
        return CFG_ERR_NOT_USER_CHANGEABLE;
    }
    uint8_t p = 0;
    rc = GetAdapterFeatureConfigArea(dev, &p);
    if (rc == 0) {
        const char *name = personality_name(p, xml);
        if (xml) {
            if (name != nullptr)
                tavpPrint(cfg_format("\t\t<Personality Type=\"%s\"/>\n", name).c_str());
            if (wrap != 0)
                XML_EmitStatusMessage(0, nullptr, 0, 0, foot);
        } else if (name == nullptr) {
            tavpPrint("");
        } else if (p == 0 || p == 1) {
            tavpPrint(cfg_format("Current adapter personality of HBA %u (%s) is %s", dev->DeviceInstance,
                                 model.c_str(), name)
                          .c_str());
        } else {
            tavpPrint(cfg_format("Current adapter perronality of HBA %u (%s) is sense key", dev->DeviceInstance,
                                 model.c_str())
                          .c_str());
        }
        return 0;
    }
    std::string text;
    if (rc == CFG_ERR_NO_MEMORY)
        text = "Unable to allocate memory!";
    else if (rc == CFG_ERR_NO_DEVICE)
        text = "No compatible HBA(s) found in current system !";
    else if (rc == CFG_ERR_NOT_DUAL) {
        text = cfg_format("HBA instance %u (%s) is not a dual personality adapter type!", dev->DeviceInstance,
                          model.c_str());
        if (xml)
            tavpPrint("\t\t<Personality Type=\"Current adapter is not capable to support dual personality type!\"/>");
    }
    fail_report(text, wrap, foot);
    return rc;
}

ZC_EXPORT uint32_t ChangeAdapterActiveFeatureConfig(const CoreDevice *dev, uint8_t personality, uint32_t wrap,
                                                    uint32_t foot)
{
    t_lastText.clear();
    bool xml = bXmlOutPut != 0;
    // Failures after the gates: with the wrap flag a whole XML report.
    auto fail = [&](const std::string &text) {
        t_lastText = text;
        if (!xml) {
            tavpPrint(text.c_str());
        } else if (wrap != 0) {
            XML_EmitMainHeader();
            if (dev != nullptr)
                XML_EmitHBAHeaderFooter(dev, 0, 0);
            XML_EmitStatusMessage(1, text.c_str(), 0, 0, 1);
        }
    };
    if (dev == nullptr) {
        fail("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    std::string model = cfg_model(dev);
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0) {
        fail(cfg_format("Operation is not supported with current HBA %u (%s)!", dev->DeviceInstance, model.c_str()));
        return CFG_ERR_NOT_SUPPORTED_HBA;
    }
    if (!pomet_kind(dev)) {
        std::string text =
            cfg_format("Operation is not supported with current HBA %u (%s)!", dev->DeviceInstance, model.c_str());
        t_lastText = text;
        if (xml)
            XML_EmitStatusMessage(1, text.c_str(), 0, wrap != 0 ? 1 : 0, foot);
        else
            tavpPrint(text.c_str());
        return CFG_ERR_UNSUPPORTED;
    }
    if (CheckPometPersonalityChangeOption(dev) != 1) {
        fail(cfg_format("Personality change of HBA instance %u (%s) is not available to end-user!",
                        dev->DeviceInstance, model.c_str()));
        return CFG_ERR_NOT_USER_CHANGEABLE;
    }
    uint8_t current = 0;
    uint32_t rc = GetAdapterFeatureConfigArea(dev, &current);
    if (rc != 0) {
        std::string text;
        if (rc == CFG_ERR_NO_MEMORY)
            text = "Unable to allocate memory!";
        else if (rc == CFG_ERR_NO_DEVICE)
            text = "No compatible HBA(s) found in current system !";
        else if (rc == CFG_ERR_NOT_DUAL)
            text = cfg_format("HBA  %u (%s) is not capable to support dual personality type!", dev->DeviceInstance,
                              model.c_str());
        fail(text);
        return rc;
    }
    if (current == personality) {
        fail(cfg_format("HBA current personality is %s. Change not needed for HBA %u (%s)!",
                        personality != 0 ? "CNA" : "FC", dev->DeviceInstance, model.c_str()));
        return CFG_PERSONALITY_UNCHANGED;
    }
    if (SetAdapterFeatureConfigArea(dev, personality) != 0) {
        fail(cfg_format("Failed to change adapter personality of HBA %u (%s)!", dev->DeviceInstance, model.c_str()));
        return CFG_ERR_PERSONALITY_CHANGE;
    }
    const char *action = dev->DeviceChipProperty.ChipRevision == 1 ? "power cycle" : "reboot";
    std::string text;
    if (personality == 0 || personality == 1)
        text = cfg_format("Update adapter personality of HBA %u (%s) complete. Please %s machine. Make sure to change "
                          "the SFP module to a compatible one (%s) before reboot.",
                          dev->DeviceInstance, model.c_str(), action, personality == 0 ? "FC" : "CNA");
    else
        text = cfg_format("Update adapter personality of HBA %u (%s) complete. Please power cycle machine. Make sure "
                          "to change the SFP module to a compatible one before reboot.",
                          dev->DeviceInstance, model.c_str());
    if (!xml) {
        tavpPrint(text.c_str());
    } else if (wrap != 0) {
        XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 0, 0);
        XML_EmitStatusMessage(0, nullptr, 1, 0, 1);
    }
    return 0;
}

namespace {

uint32_t all_ports(bool change, uint8_t personality)
{
    WexoDeviceList *list = GetMyDeviceList();
    bool xml = bXmlOutPut != 0;
    if (list == nullptr) {
        if (xml)
            XML_EmitStatusMessage(1, "No compatible HBA(s) found in current system !", 0, 1, 1);
        else
            tavpPrint("No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    if (xml)
        XML_EmitMainHeader();
    uint32_t last = 0;
    std::string last_text;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (!pomet_kind(d))
            continue;
        if (xml)
            XML_EmitHBAHeaderFooter(d, 1, 0);
        if (!isVirtualPortHBA(d)) {
            uint32_t rc = change ? ChangeAdapterActiveFeatureConfig(d, personality, 0, 0)
                                 : DisplayAdapterActiveFeatureConfig(d, 0, 0);
            if (rc != 0) {
                last = rc;
                last_text = t_lastText;
            }
        }
        if (xml)
            XML_EmitHBAHeaderFooter(nullptr, 0, 1);
    }
    if (xml) {
        if (last != 0)
            XML_EmitStatusMessage(1, last_text.c_str(), 0, 0, 1);
        else
            XML_EmitStatusMessage(0, nullptr, change ? 1 : 0, 0, 1);
    }
    return last;
}

} // namespace

ZC_EXPORT uint32_t DisplayAllAdapterActiveFeatureConfig(void) { return all_ports(false, 0); }

ZC_EXPORT uint32_t ChangeAllAdaptersActiveFeatureConfig(uint8_t personality) { return all_ports(true, personality); }
