// The adapter port beacon: read the LED state of a port and switch it on
// or off, for ports whose adapter can beacon.
#include <stdio.h>

#include "inventory.h"

namespace {

bool beacon_supported(const CoreDevice *dev)
{
    return CoreGetKZPType(dev) > 1 && !isEServerBladeCenterHBA(dev) && !isMezzHBA(dev) && !isOlvenarHBA(dev) &&
           !isWandrelHBA(dev) && !isV9MHBA(dev) && !isVirtualPortHBA(dev) && !isFCOeHBA(dev) && !isOlvenarHBA(dev);
}

enum class Text { On, Off, CannotOn, CannotOff, Unsupported };

void beacon_text(const CoreDevice *dev, Text t, char *out, size_t size)
{
    const uint8_t *w = dev->DevicePortProperty.WWPN;
    const char *fmt = nullptr;
    switch (t) {
    case Text::On:
        fmt = "HBA %u (WWPN %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x) Beacon: ON";
        break;
    case Text::Off:
        fmt = "HBA %u (WWPN %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x) Beacon: OFF";
        break;
    case Text::CannotOn:
        fmt = "Unable to turn the adapter port beaconning on (HBA %u - WWPN "
              "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!";
        break;
    case Text::CannotOff:
        fmt = "Unable to turn the adapter port beaconning off (HBA %u - WWPN "
              "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!";
        break;
    case Text::Unsupported:
        fmt = "Port beaconing is not supported with current HBA %u WWPN %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x!";
        break;
    }
    snprintf(out, size, fmt, dev->DeviceInstance, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

// Switches the LED; 0, or 242 with the failure text.
uint32_t switch_beacon(const CoreDevice *dev, uint32_t to, char *text, size_t size)
{
    bool on = to == BEACON_STATUS_ON;
    if (SDUpdateBeaconControl(dev->DeviceHandle, to) != 0) {
        beacon_text(dev, on ? Text::CannotOn : Text::CannotOff, text, size);
        return 242;
    }
    beacon_text(dev, on ? Text::On : Text::Off, text, size);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t GetAdapterBeaconStatus(const CoreDevice *dev, uint32_t *state)
{
    uint32_t working = SD_ERR_UNKNOWN;
    uint32_t result = 8;
    if (dev == nullptr || state == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBeaconStatus: return %d\n", result);
        return result;
    }
    if (CoreGetKZPType(dev) <= 1) {
        *state = SD_ERR_NOT_SUPPORTED;
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBeaconStatus: return %d\n", result);
        return result;
    }
    if (!beacon_supported(dev)) {
        *state = SD_ERR_NOT_SUPPORTED;
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBeaconStatus: return %d\n", 0);
        return 0;
    }
    uint32_t st = SDGetBeaconControl(dev->DeviceHandle, &working);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBeaconStatus: Beacon status=0x%0x\n", working);
    if (st != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBeaconStatus: SDGetBeaconControl returned 0x%0x (%s)\n", st,
                       SDGetErrorString(st));
    result = st;
    if (working == BEACON_STATUS_OFF || working == BEACON_STATUS_ON || working == SD_ERR_NOT_SUPPORTED)
        *state = working;
    else
        *state = SD_ERR_UNKNOWN;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBeaconStatus: return %d\n", result);
    return result;
}

ZC_EXPORT uint32_t UpdateAdapterBeacon(const CoreDevice *dev, uint32_t mode)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterBeacon: beaconUpdateMode=0x%04x\n", mode);
    if (dev == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Adapter not found!");
        return 8;
    }
    uint32_t current = SD_ERR_NOT_SUPPORTED;
    if (beacon_supported(dev))
        GetAdapterBeaconStatus(dev, &current);
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterBeacon: uBeaconOption=0x%04x\n", current);
    uint32_t result = 0;
    char text[256] = {0};
    if (current == BEACON_STATUS_ON) {
        if (mode == BEACON_STATUS_OFF)
            result = switch_beacon(dev, BEACON_STATUS_OFF, text, sizeof(text));
    } else if (current == BEACON_STATUS_OFF) {
        if (mode == BEACON_STATUS_ON)
            result = switch_beacon(dev, BEACON_STATUS_ON, text, sizeof(text));
    } else {
        result = 243;
        beacon_text(dev, Text::Unsupported, text, sizeof(text));
    }
    if (text[0] != '\0')
        WEXOLogMessage(CORE_MSG_DEBUG, "%s", text);
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterBeacon: returnVal=%d\n", result);
    return result;
}

ZC_EXPORT uint32_t DisplayBeaconStatusOfSingleHBA(const CoreDevice *dev)
{
    if (dev == nullptr) {
        inv_report(8, "Adapter not found!");
        return 8;
    }
    char text[256] = {0};
    uint32_t result = 243;
    uint32_t state = beacon_supported(dev) ? dev->DeviceBeaconState : SD_ERR_NOT_SUPPORTED;
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayBeaconStatusOfSingleHBA: BeaconStatus=0x%x\n", state);
    if (state == BEACON_STATUS_OFF) {
        beacon_text(dev, Text::Off, text, sizeof(text));
        result = 0;
    } else if (state == BEACON_STATUS_ON) {
        beacon_text(dev, Text::On, text, sizeof(text));
        result = 0;
    } else {
        beacon_text(dev, Text::Unsupported, text, sizeof(text));
    }
    inv_report(result, text);
    return result;
}

ZC_EXPORT uint32_t SetAdapterBeacon(const CoreDevice *dev)
{
    if (dev == nullptr) {
        inv_report(8, "Adapter not found!");
        return 8;
    }
    char text[256] = {0};
    uint32_t result = 243;
    uint32_t state = beacon_supported(dev) ? dev->DeviceBeaconState : SD_ERR_NOT_SUPPORTED;
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterBeacon: BeaconStatus=0x%04x\n", state);
    if (state == BEACON_STATUS_OFF)
        result = switch_beacon(dev, BEACON_STATUS_ON, text, sizeof(text));
    else if (state == BEACON_STATUS_ON)
        result = switch_beacon(dev, BEACON_STATUS_OFF, text, sizeof(text));
    else
        beacon_text(dev, Text::Unsupported, text, sizeof(text));
    inv_report(result, text);
    return result;
}
