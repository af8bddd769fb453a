// Feature and speed support of a port, and the SmartSAN commands, which
// cannot reach the adapter in this library.
#include <string.h>

#include <initializer_list>

#include <fcm/zastrel_ids.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "../config/config_areas.h"
#include "inventory.h"

namespace {

bool kind_is(uint32_t k, std::initializer_list<uint32_t> set)
{
    for (uint32_t x : set)
        if (k == x)
            return true;
    return false;
}

// Answers for one given port, while list_port_supports serves the scan over the device list. The
// two switches differ: kind 24 passes feature 2 here but not there, and features 7 and 8 are known
// only here. A change to one does not carry over to the other.
bool port_supports(const CoreDevice *dev, uint8_t feature)
{
    uint32_t k = CoreGetKZPType(dev);
    switch (feature) {
    case 0:
        return kind_is(k, {21, 24});
    case 1:
    case 2:
    case 5:
        return k == 21 || k > 23;
    case 3:
    case 4:
        return k > 23;
    case 6:
    case 8:
        return k > 24;
    case 7:
        return k > 26;
    case 9:
        return CoreIsAdapterWithEncryption(dev) != 0;
    default:
        return false;
    }
}

bool list_port_supports(const CoreDevice *dev, uint32_t feature)
{
    uint32_t k = CoreGetKZPType(dev);
    switch (feature) {
    case 0: {
        // The kind test runs first, so the adapter is asked for its feature mask only on kinds 21
        // and 24. The mask must equal 2 exactly: a value of 3, with a further bit set, is refused,
        // and so is a failed call.
        if (!kind_is(k, {21, 24}))
            return false;
        uint8_t mask = 0;
        return GetAdapterFeatureMask(dev, &mask) == 0 && mask == 2;
    }
    case 1:
    case 5:
        return k == 21 || k > 23;
    case 2:
        return k == 21 || k >= 25;
    case 3:
    case 4:
        return k > 23;
    case 6:
        return k >= 25;
    case 9:
        return CoreIsAdapterWithEncryption(dev) != 0;
    default:
        return false;
    }
}

// Gb/s of the low eight bits of the supported-speed mask.
constexpr uint32_t kMaskSpeeds[8] = {1, 2, 10, 4, 8, 16, 32, 64};

} // namespace

ZC_EXPORT uint32_t CheckFeatureSupport(const CoreDevice *dev, uint32_t feature)
{
    uint8_t f = (uint8_t)feature;
    // The null test leads the chain so that port_supports is not reached without a device. The
    // whole && chain is the condition that picks 1 or 0.
    uint32_t supported = dev != nullptr && f <= 9 && port_supports(dev, f) ? 1 : 0;
    if (supported)
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckFeatureSupport: Feature=%d Supported", f);
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "CheckFeatureSupport: Feature=%d Support=%d", f, supported);
    return supported;
}

// One port that passes is enough and ends the scan. An empty device list gives 0.
ZC_EXPORT uint32_t CheckAdapterSupportedFeature(uint32_t feature)
{
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (list_port_supports(d, feature))
            return 1;
    return 0;
}

// A rate is a bit position in the port's supported-speed mask, not a speed in Gb/s. With a mask of
// 0x70, rate 4 gives (0x70 >> 4) & 1 = 1 and rate 3 gives 0. The general report's rate_code_list
// depends on this numbering.
ZC_EXPORT uint32_t GetSupportedDataRateSetting(const CoreDevice *dev, uint32_t rate)
{
    if (dev == nullptr)
        return 0;
    // Tested before the mask is read, so on this board rates 0 to 3 are refused even when the port
    // reports them.
    if (dev->DeviceChipProperty.SubSystemId == ZSUBSYS_OEM_NO_LOW_RATE && rate <= 3) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetSupportedDataRate: Override min speed");
        return 0;
    }
    uint32_t mask = dev->DevicePortProperty.SupportedSpeed;
    // Shifting a 32-bit value by 32 or more is undefined in C++, so rates above 31 must be turned
    // away before the shift.
    if (mask == 0 || rate > 31)
        return 0;
    return (mask >> rate) & 1u;
}

ZC_EXPORT uint32_t GetAdapterMaxSupportedSpeed(const CoreDevice *dev)
{
    if (dev == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterMaxSupportedSpeed: Adapter handle invalid!");
        return 0;
    }
    uint32_t speed;
    if (isDriverWithSupportedSpeed(dev)) {
        // Stays the answer when none of the low eight mask bits is set.
        speed = 8;
        uint32_t mask = dev->DevicePortProperty.SupportedSpeed & 0xFFu;
        // Scans from the top bit down and stops at the first one set. A mask of 0x38 holds bits 3,
        // 4 and 5, so bit 5 is met first and the table gives 16.
        for (int bit = 7; bit >= 0; bit--) {
            if (mask & (1u << bit)) {
                speed = kMaskSpeeds[bit];
                break;
            }
        }
    } else {
        // Without a reported mask the speed comes from the kind, and on kind 25 also from two
        // board tests that lower 32 to 16. Kinds not named below end at 8.
        uint32_t k = CoreGetKZPType(dev);
        if (k == 2 || (k >= 4 && k <= 7))
            speed = 2;
        else if (k >= 8 && k <= 11)
            speed = 4;
        else if (k == 24)
            speed = 16;
        else if (k == 25)
            speed = isBrandol16GHBA(dev) || isFenok16GHBA(dev) ? 16 : 32;
        else if (k == 27)
            speed = 32;
        else
            speed = 8;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterMaxSupportedSpeed: HBA %d %.32s Max Speed=%d Gb", dev->DeviceInstance,
                   dev->DeviceNodeProperty.Model, speed);
    return speed;
}

namespace {

// Kinds 13 to 23 are refused, so 12 and 24 are the nearest that pass. The single-port and
// all-adapter commands share this test and move together when it changes.
bool smartsan_suitable(const CoreDevice *dev)
{
    uint32_t k = CoreGetKZPType(dev);
    return k < 13 || k > 23;
}

// The head and foot arguments matter only in XML mode; plain output drops them.
void smartsan_report(const char *text, uint32_t head, uint32_t foot)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text, 0, head, foot);
    else
        tavpPrint(text);
}

// A suitable port: the status query cannot be made here.
uint32_t smartsan_query_failed(const CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SDGetSmartSANStatusFC on HBA %d failed (%x - %s)", dev->DeviceInstance,
                   SD_ERR_DEVICE_NOT_FOUND, SDGetErrorString(SD_ERR_DEVICE_NOT_FOUND));
    return 920;
}

// The 923 keeps a port of the wrong kind apart from the 920 given for a null device or a failed
// query.
uint32_t smartsan_unsuitable(const CoreDevice *dev, uint32_t head, uint32_t foot)
{
    char text[256];
    snprintf(text, sizeof(text), "Smartsan is not supported with HBA %u (%.32s)!", dev->DeviceInstance,
             dev->DeviceNodeProperty.Model);
    smartsan_report(text, head, foot);
    return 923;
}

// Returns the list's own record, not a copy. Null covers both an empty list and a list with no
// suitable port.
CoreDevice *first_suitable(void)
{
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (smartsan_suitable(d))
            return d;
    return nullptr;
}

} // namespace

ZC_EXPORT uint32_t GetSmartSANStatusFC(const CoreDevice *dev, uint32_t head, uint32_t foot)
{
    if (dev == nullptr) {
        smartsan_report("", head, foot);
        return 920;
    }
    if (!smartsan_suitable(dev))
        return smartsan_unsuitable(dev, 1, 1);
    uint32_t rc = smartsan_query_failed(dev);
    if (bXmlOutPut != 0)
        XML_EmitGetSmartSANFCStatus(dev, 0, head, foot);
    else
        tavpPrint("Failed to query SmartSAN driver parameter setting!");
    return rc;
}

// Speaks for the first suitable port only; later ports are not looked at once one is found.
ZC_EXPORT uint32_t GetSmartSANStatusFCAllAdapters(void)
{
    CoreDevice *d = first_suitable();
    if (d == nullptr) {
        smartsan_report("No compatible FC HBA(s) found in current system !", 0, 1);
        return 923;
    }
    uint32_t rc = smartsan_query_failed(d);
    if (bXmlOutPut != 0)
        XML_EmitGetSmartSANFCStatus(d, 0, 1, 0);
    else
        tavpPrint("Failed to query SmartSAN driver parameter setting!");
    return rc;
}

// The second parameter has no name because nothing reads it. Each path ends in 920 or 923 and no
// setting is changed.
ZC_EXPORT uint32_t ConfigureSmartSANFC(const CoreDevice *dev, uint32_t)
{
    if (dev == nullptr) {
        smartsan_report("Adapter not found!", 1, 1);
        return 920;
    }
    if (!smartsan_suitable(dev))
        return smartsan_unsuitable(dev, 1, 1);
    uint32_t rc = smartsan_query_failed(dev);
    smartsan_report("Failed to query SmartSAN driver parameter setting!", 1, 1);
    return rc;
}

ZC_EXPORT uint32_t ConfigureSmartSANFCAllAdapters(uint32_t)
{
    CoreDevice *d = first_suitable();
    if (d == nullptr) {
        smartsan_report("No compatible FC HBA(s) found in current system !", 1, 1);
        return 923;
    }
    uint32_t rc = smartsan_query_failed(d);
    smartsan_report("Failed to query SmartSAN driver parameter setting!", 1, 1);
    return rc;
}
