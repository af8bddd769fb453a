// Forward error correction: the per-port settings of the FC board
// configuration region, read and changed through the firmware-area
// template accessor, and the command-line display and change.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../templates/templates.h"
#include "port_features.h"
#include "port_stats.h"

namespace {

const char kNotSupported[] = "Operation not supported or disabled with current HBA %u (%s)!";
const char kFecRefused[] = "Command aborted. Enabling or disabling FEC setting is not allowed with HBA %u (%s)";
const char kRebootNeeded[] = "Successful, please reboot for the change to take effect.";

using pf::field;
using pf::print;
using pf::serial_of;


uint8_t fec_value(const FecDataInfo *info, uint32_t port)
{
    switch (port) {
    case 1: return info->FECPort1;
    case 2: return info->FECPort2;
    case 3: return info->FECPort3;
    case 4: return info->FECPort4;
    default: return 0xFE;
    }
}

void set_fec_value(FecDataInfo *info, uint32_t port, uint8_t v)
{
    switch (port) {
    case 1: info->FECPort1 = v; break;
    case 2: info->FECPort2 = v; break;
    case 3: info->FECPort3 = v; break;
    case 4: info->FECPort4 = v; break;
    default: break;
    }
}

// The request's identity, its port settings unknown (0xFE) until read.
uint32_t fill_identity(CoreDevice *dev, FecDataInfo *info)
{
    memset(&info->FECPort1, 0xFE, 4);
    return pf::fill_identity(dev, info);
}

// Devices of the command-line device list on the adapter of `serial`.
template <typename F>
void for_each_port_of(const std::string &serial, F f)
{
    for (CoreDevice *e = GetMyDeviceList()->DeviceHead; e != nullptr; e = e->Next)
        if (strcasecmp(serial_of(e).c_str(), serial.c_str()) == 0)
            f(e);
}

bool fec_display_kind(uint32_t kind) { return kind == 24 || kind == 25 || kind == 27; }

} // namespace

ZC_EXPORT uint32_t GetAdapterFECSupportInfo(CoreDevice *dev, FecDataInfo *info)
{
    static const char fn[] = "GetAdapterFECSupportInfo";
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFECSupportInfo:Enter...");
    uint32_t rc;
    if (dev == nullptr) {
        rc = PF_ERR_NO_DEVICE;
    } else if (CoreGetKZPType(dev) < 24) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFECSupportInfo: Unsupported adapter.");
        rc = PF_ERR_UNSUPPORTED_ADAPTER;
    } else if (info == nullptr) {
        rc = PF_ERR_NO_MEMORY;
    } else {
        BoardConfigImage image(false);
        rc = image.load(dev, fn, 0);
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFECSupportInfo: regionNo=0x%x", image.read_region());
        if (rc == 0) {
            // Only a write access changes the image it is given.
            uint8_t *bytes = info->AccessDirection == 1 ? image.data() : const_cast<uint8_t *>(image.bytes());
            rc = AccessAdapterFECSettings(dev, info, bytes, image.size(), image.read_region());
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFECSupportInfo: returns %d", rc);
    return rc;
}

ZC_EXPORT uint32_t ConfigureAdapterFECSupport(CoreDevice *dev, FecDataInfo *info)
{
    static const char fn[] = "ConfigureAdapterFECSupport";
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterFECSupport:Enter...");
    uint32_t rc;
    if (dev == nullptr) {
        rc = PF_ERR_NO_DEVICE;
    } else if (CoreGetKZPType(dev) < 24) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterFECSupport: Unsupported adapter.");
        rc = PF_ERR_UNSUPPORTED_ADAPTER;
    } else if (info == nullptr) {
        rc = PF_ERR_NO_MEMORY;
    } else {
        BoardConfigImage image(true);
        rc = image.load(dev, fn, PF_ERR_FEC);
        WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterFECSupport: regionNo=0x%x", image.write_region());
        if (rc == 0)
            rc = AccessAdapterFECSettings(dev, info, image.data(), image.size(), image.read_region());
        if (rc == 0)
            rc = image.store(dev, fn, PF_ERR_FEC);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterFECSupport: returns %d", rc);
    return rc;
}

ZC_EXPORT uint32_t XML_EmitDisplayAdapterFECInfo(CoreDevice *dev, FecDataInfo *info, uint32_t emit_status,
                                                 uint32_t hba_frame)
{
    if (emit_status != 0)
        XML_EmitMainHeader();
    if (hba_frame != 0)
        XML_EmitHBAHeader(dev);
    if (info == nullptr) {
        XML_EmitStatusMessage(1, "Unable to query adapter FEC status info!", 0, 0, emit_status);
        return PF_ERR_XML_NO_INFO;
    }
    char line[256];
    auto port_element = [&](uint32_t number, const std::string &serial, const char *rate, uint8_t value) {
        tavpPrint("<Port>");
        snprintf(line, sizeof line, "<PortNumber>%d</PortNumber>", (int)number);
        tavpPrint(line);
        tavpPrint(("<Model>" + cli_xml::escape(field(info->Model, sizeof info->Model)) + "</Model>").c_str());
        tavpPrint(("<SerialNumber>" + cli_xml::escape(serial) + "</SerialNumber>").c_str());
        if (rate != nullptr) {
            snprintf(line, sizeof line, "<ActualDataRate>%s</ActualDataRate>", rate);
            tavpPrint(line);
        }
        snprintf(line, sizeof line, "<FEC>%s</FEC>", value == 1 ? "Enabled" : "Disabled");
        tavpPrint(line);
        tavpPrint("</Port>");
    };
    tavpPrint("<FECInfo>");
    std::string serial = dev != nullptr ? serial_of(dev) : field(info->SerialNumber, sizeof info->SerialNumber);
    if (info->PortNumber == 0) {
        for_each_port_of(serial, [&](CoreDevice *e) {
            uint32_t p = GetPortIndex(e);
            port_element(p, serial, PortSpeedText(e->DevicePortProperty.PortSpeed, true), fec_value(info, p));
        });
    } else if (info->PortNumber <= 4) {
        uint32_t p = info->PortNumber;
        const char *rate =
            p == 1 && dev != nullptr ? PortSpeedText(dev->DevicePortProperty.PortSpeed, true) : nullptr;
        port_element(p, serial, rate, fec_value(info, p));
    }
    tavpPrint("</FECInfo>");
    if (hba_frame != 0)
        XML_EmitHBAFooter(dev);
    if (emit_status != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

ZC_EXPORT uint32_t DisplayAdapterHostFECSupportInfo(CoreDevice *dev, uint32_t all_ports, uint32_t emit_status,
                                                    uint32_t hba_frame)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterHostFECSupportInfo:Enter...");
    if (dev == nullptr)
        return 0;
    std::string model = stats_model(dev);
    if (!fec_display_kind(CoreGetKZPType(dev))) {
        print(kNotSupported, dev->DeviceInstance, model.c_str());
        return PF_ERR_NOT_SUPPORTED;
    }
    FecDataInfo *info = static_cast<FecDataInfo *>(CoreZMalloc(sizeof(FecDataInfo)));
    if (info == nullptr) {
        tavpPrint("Unable to allocate memory!");
        return PF_ERR_NO_MEMORY;
    }
    uint32_t port = fill_identity(dev, info);
    info->AccessDirection = 0;
    info->PortNumber = all_ports != 0 ? 0 : (uint8_t)port;
    uint32_t rc = GetAdapterFECSupportInfo(dev, info);
    if (rc != 0) {
        print("Unable to read current FEC settings of HBA %u %s", dev->DeviceInstance, model.c_str());
    } else if (bXmlOutPut != 0) {
        rc = XML_EmitDisplayAdapterFECInfo(dev, info, emit_status, hba_frame);
    } else {
        std::string serial = serial_of(dev);
        std::string dashes(27, '-'), equals(7, '=');
        if (all_ports != 0) {
            for_each_port_of(serial, [&](CoreDevice *e) {
                uint32_t p = GetPortIndex(e);
                tavpPrint(dashes.c_str());
                print("%s (SN %s) ", field(info->Model, sizeof info->Model).c_str(), serial.c_str());
                print("Link Speed: %s", PortSpeedText(e->DevicePortProperty.PortSpeed, false));
                tavpPrint(dashes.c_str());
                tavpPrint(equals.c_str());
                print("Port %d: ", (int)p);
                tavpPrint(equals.c_str());
                uint8_t v = fec_value(info, p);
                if (v == 1)
                    tavpPrint("FEC: Enabled");
                else if (v == 0)
                    tavpPrint("FEC: Disabled");
            });
        } else if (port >= 1 && port <= 4) {
            uint8_t v = fec_value(info, port);
            uint32_t index = GetPortIndex(dev);
            if (v == 1 && index == port)
                print("HBA %u %s Port %u %s FEC setting: Enabled", dev->DeviceInstance, model.c_str(), port,
                      serial.c_str());
            else if (v == 0 && (index == port || port == 1))
                print("HBA %u %s Port %u %s FEC setting: Disabled", dev->DeviceInstance, model.c_str(), port,
                      serial.c_str());
        }
    }
    CoreFree(info);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterHostFECSupportInfo: returns %d", rc);
    return rc;
}

ZC_EXPORT uint32_t DisplayAllAdaptersHostFECSupportInfo(uint32_t all_ports)
{
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    uint32_t rc = WalkAdapterPorts(
        all_ports, fec_display_kind,
        [&](CoreDevice *d) { return DisplayAdapterHostFECSupportInfo(d, all_ports, 0, 1); }, nullptr);
    if (bXmlOutPut != 0) {
        if (rc == 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
        else
            XML_EmitStatusMessage(1, "Unable to find HBA that supports this feature.", 0, 0, 1);
    }
    return rc;
}

ZC_EXPORT uint32_t ConfigureAdapterHostFECSupport(CoreDevice *dev, uint32_t value, uint32_t all_ports)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterHostFECSupport:Enter...");
    if (dev == nullptr)
        return 0;
    std::string model = stats_model(dev);
    uint32_t kind = CoreGetKZPType(dev);
    uint32_t mezz = isMezzHBA(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterHostFECSupport: isMezzAdapter=%d", mezz);
    if (!(kind == 24 || kind == 25 || kind > 26) || mezz != 0) {
        print(kNotSupported, dev->DeviceInstance, model.c_str());
        return PF_ERR_NOT_SUPPORTED;
    }
    uint32_t speed = dev->DevicePortProperty.PortSpeed;
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterHostFECSupport: PortSpeed=0x%x", speed);
    if (speed != 0 && speed != 22) {
        print(kFecRefused, dev->DeviceInstance, model.c_str());
        return PF_ERR_FEC;
    }
    FecDataInfo *info = static_cast<FecDataInfo *>(CoreZMalloc(sizeof(FecDataInfo)));
    if (info == nullptr) {
        tavpPrint("Unable to allocate memory!");
        return PF_ERR_NO_MEMORY;
    }
    uint32_t port = fill_identity(dev, info);
    info->AccessDirection = 1;
    if (all_ports != 0) {
        info->PortNumber = 0;
        memset(&info->FECPort1, (uint8_t)value, 4);
    } else {
        info->PortNumber = (uint8_t)port;
        set_fec_value(info, port, (uint8_t)value);
    }
    uint32_t rc = ConfigureAdapterFECSupport(dev, info);
    CoreFree(info);
    if (rc == 0 || rc == PF_NOT_ACTIVE) {
        tavpPrint(kRebootNeeded);
    } else {
        print(kFecRefused, dev->DeviceInstance, model.c_str());
        rc = PF_ERR_FEC;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterHostFECSupport: returns %d", rc);
    return rc;
}

ZC_EXPORT uint32_t ConfigureAllAdaptersHostFECSupport(uint32_t value, uint32_t all_ports)
{
    return WalkAdapterPorts(
        all_ports, fec_display_kind, [&](CoreDevice *d) { return ConfigureAdapterHostFECSupport(d, value, all_ports); },
        nullptr);
}
