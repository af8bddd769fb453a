// The command line's views of a port's SAN congestion management state,
// its fabric connection, I/O throttling and virtual lanes, as the driver
// reports them in the port property.
#include <stdio.h>
#include <string.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "inventory.h"

namespace {

const char kNoHba[] = "No compatible HBA(s) found in current system !";

constexpr InvCodeText kLinkIntegrityTypes[] = {
    {0, "Unknown"},      {1, "Link Failure"},
    {2, "Loss-of-Synchronization"}, {3, "Loss-of-Signal"},
    {4, "Primitive Sequence Protocol Error"}, {5, "Invalid Transmission Word"},
    {6, "Invalid CRC"},  {15, "Device Specific"},
};
constexpr InvCodeText kDeliveryReasons[] = {
    {0, "Unknown"}, {1, "Timeout"}, {2, "Unable to Route"}, {15, "Device Specific"},
};
constexpr InvCodeText kCongestionTypes[] = {
    {0, "Clear"}, {1, "Lost Credit"}, {2, "Credit Stall"}, {3, "Oversubscription"}, {15, "Device Specific"},
};
constexpr InvCodeText kSeverities[] = {{0xF1, "Warning"}, {0xF7, "Alarm"}, {0, "None"}};
constexpr InvCodeText kCurrentStates[] = {{0, "Healthy"}, {1, "Congested"}};
constexpr InvCodeText kCurrentEvents[] = {{0x1, "Congestion"}, {0x2, "Delivery"}, {0x4, "Link Integrity"}};

const char *yes_no(uint32_t v) { return v != 0 ? "Yes" : "No"; }

const char *fabric_text(uint32_t mode)
{
    if ((mode & 0x1) == 0)
        return "RDF Reject";
    if (mode & 0x4)
        return "RDF Connected (Cisco)";
    if (mode & 0x2)
        return "RDF Connected (Brocade)";
    return "RDF Completed";
}

bool null_device(const CoreDevice *dev)
{
    if (dev != nullptr)
        return false;
    inv_report(8, kNoHba);
    return true;
}

// Copies a fresh port property over the view's copy of the record; a
// failed read keeps it.
void refresh(CoreDevice *dev)
{
    DevicePortProperty prop;
    memset(&prop, 0, sizeof(prop));
    if (SDGetHbaDevicePortProperty(dev->DeviceHandle, 0, &prop) == 0)
        dev->DevicePortProperty = prop;
}

void na(const char *label) { inv_field(label, "N/A"); }

void second_generation(const DevicePortProperty &p)
{
    inv_field("Congestion Current State", "%s", inv_lookup(kCurrentStates, p.ScmCurrentState, "Unknown"));
    inv_field("Congestion Severity", "%s", inv_lookup(kSeverities, p.ScmCongestionSeverity, "Reserved"));
    inv_field("Link Integrity Events", "%s", yes_no(p.ScmLinkIntegrityEvents));
    inv_field("Delivery Notification Events", "%s", yes_no(p.ScmDeliveryEvents));
    inv_field("Seconds Since Last Event", "%u", p.ScmSecondsSinceLastEvent);
}

void first_generation(const DevicePortProperty &p)
{
    if (p.ScmCurrentEvents == 0)
        inv_field("Last Event Notification", "None");
    for (const InvCodeText &e : kCurrentEvents)
        if (p.ScmCurrentEvents & e.code)
            inv_field("Last Event Notification", "%s", e.text);
    inv_field("Seconds Since Last Event", "%u", p.ScmSecondsSinceLastEvent);
    inv_field("Link Integrity Event Type", "%s", inv_lookup(kLinkIntegrityTypes, p.ScmLinkIntegrityEventType, "Reserved"));
    inv_field("Link Integrity Event Threshold", "%u", p.ScmLinkIntegrityThreshold);
    inv_field("Delivery Reason Code", "%s", inv_lookup(kDeliveryReasons, p.ScmDeliveryReason, "Reserved"));
    inv_field("Congestion Event Type", "%s", inv_lookup(kCongestionTypes, p.ScmCongestionEventType, "Reserved"));
    inv_field("Congestion Event Period (ms)", "%u", p.ScmCongestionEventPeriod);
    inv_field("Congestion Severity", "%s", inv_lookup(kSeverities, p.ScmCongestionSeverity, "Reserved"));
}

void generation_group(CoreDevice *dev)
{
    if (CoreIsDriverWithSanCongMgmtV2Support(dev) != 0)
        second_generation(dev->DevicePortProperty);
    else
        first_generation(dev->DevicePortProperty);
}

uint32_t refusal(CoreDevice *dev, uint32_t rc, const char *fmt)
{
    char model[40];
    inv_model_text(dev, model, sizeof(model));
    char text[256];
    snprintf(text, sizeof(text), fmt, dev->DeviceInstance, model);
    inv_report(rc, text);
    return rc;
}

} // namespace

ZC_EXPORT uint32_t DisplayAdapterSCMInfo(CoreDevice *record)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterSCMInfo: Enter...");
    if (null_device(dev))
        return 8;
    if (CheckFeatureSupport(dev, 6) != 1) {
        na("Link Integrity Event Type");
        na("Link Integrity Event Threshold");
        na("Delivery Reason Code");
        na("Congestion Event Type");
        na("Congestion Severity");
        na("Congestion Event Period");
        inv_field("Fabric Connection Flags", "Unknown");
        return 8;
    }
    refresh(dev);
    bool v2 = CoreIsDriverWithSanCongMgmtV2Support(dev) != 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterSCMInfo: SCM support=%d V2 support=%d",
                   CoreIsDriverWithSanCongMgmtSupport(dev), v2 ? 1 : 0);
    uint32_t mode = CoreGetSanCongMgmtFabricConnectionMode(dev);
    if (mode == 0) {
        if (v2) {
            inv_field("Congestion Current State", "Unknown");
            inv_field("Congestion Severity", "Unknown");
            inv_field("Link Integrity Events", "Unknown");
            inv_field("Delivery Notification Events", "Unknown");
            inv_field("Seconds Since Last Event", "%u", dev->DevicePortProperty.ScmSecondsSinceLastEvent);
        } else {
            inv_field("Last Event Notification", "Unknown");
            inv_field("Seconds Since Last Event", "%u", dev->DevicePortProperty.ScmSecondsSinceLastEvent);
            na("Link Integrity Event Type");
            na("Link Integrity Event Threshold");
            na("Delivery Reason Code");
            na("Congestion Event Type");
            na("Congestion Event Period");
            na("Congestion Severity");
        }
    } else if (v2) {
        second_generation(dev->DevicePortProperty);
    } else {
        first_generation(dev->DevicePortProperty);
    }
    inv_field("Fabric Connection Flags", "%s", fabric_text(mode));
    return 8;
}

ZC_EXPORT uint32_t DisplayAdapterSanCongMgmtStatus(CoreDevice *record)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterSanCongMgmtStatus: Enter...");
    if (null_device(dev))
        return 8;
    if (CheckFeatureSupport(dev, 6) != 1)
        return refusal(dev, 7, "Operation not supported or disabled with current HBA %u (%s)!");
    refresh(dev);
    if (CoreIsPLWTFeatureEnabled(dev) == 0)
        return refusal(dev, 267, "PLWT feature is currently disabled with HBA %u (%s)!");
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterSanCongMgmtStatus: chip kind=%d fabric connection=0x%x",
                   CoreGetKZPType(dev), CoreGetSanCongMgmtFabricConnectionMode(dev));
    if (bXmlOutPut != 0)
        return XML_EmitSANCongestionHbaPortInfo(dev, 1, 1, 1);
    char model[sizeof(dev->DeviceNodeProperty.Model) + 1] = {0};
    memcpy(model, dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    inv_field("HBA Model", "%s", model);
    inv_field("HBA Instance", "%u", dev->DeviceInstance);
    if (isVirtualPortHBA(dev) != 0)
        inv_field("Virtual Port", "%d", (int)GetVirtualPortID(dev));
    else
        inv_field("HBA Port", "%d", (int)GetPortIndex(dev));
    char wwn[24];
    inv_wwn_text(dev->DeviceNodeProperty.WWNN, wwn, sizeof(wwn));
    inv_field("Node Name", "%s", wwn);
    inv_wwn_text(dev->DevicePortProperty.WWPN, wwn, sizeof(wwn));
    inv_field("Port Name", "%s", wwn);
    const uint8_t *id = dev->DevicePortProperty.PortId;
    inv_field("Port ID", "%02x:%02x:%02x", id[0], id[1], id[2]);
    char status[32] = {0};
    GetAdapterStatus(dev, status, sizeof(status));
    inv_field("HBA Status", "%s", status);
    generation_group(dev);
    inv_field("Fabric Connection Flags", "%s", fabric_text(CoreGetSanCongMgmtFabricConnectionMode(dev)));
    DisplayAdapterIOThrottlingStatus(dev);
    DisplayAdapterVirtualLaneStatus(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterSanCongMgmtStatus: Returns retVal=%d", 0);
    return 0;
}

ZC_EXPORT uint32_t DisplayAdapterIOThrottlingStatus(CoreDevice *record)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterIOThrottlingStatus: Enter...");
    if (null_device(dev))
        return 8;
    if (CoreGetKZPType(dev) <= 24 || CheckFeatureSupport(dev, 8) != 1) {
        na("I/O Throttling");
        return 267;
    }
    refresh(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterIOThrottlingStatus: fabric connection=0x%x",
                   CoreGetSanCongMgmtFabricConnectionMode(dev));
    if (CoreIsDriverWithIOThrottlingSupport(dev) == 0) {
        inv_field("I/O Throttling", "None");
        return 267;
    }
    uint8_t state = dev->DevicePortProperty.ScmV2Flags;
    inv_field("I/O Throttling", "%s", state == 1 ? "None" : state == 2 ? "Active" : "Disabled");
    return 0;
}

ZC_EXPORT uint32_t DisplayAdapterVirtualLaneStatus(CoreDevice *record)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterVirtualLaneStatus: Enter...");
    if (null_device(dev))
        return 8;
    if (CoreGetKZPType(dev) <= 26 || CheckFeatureSupport(dev, 7) != 1) {
        na("Virtual Lane");
        return 267;
    }
    refresh(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterVirtualLaneStatus: fabric connection=0x%x",
                   CoreGetSanCongMgmtFabricConnectionMode(dev));
    if (CoreIsDriverWithVirtualLaneSupport(dev) == 0) {
        na("Virtual Lane");
        return 267;
    }
    const char *text = "N/A";
    if (CheckFeatureSupport(dev, 7) == 1) {
        uint8_t mode = dev->DevicePortProperty.ScmV2Byte;
        text = mode == 1 ? "Operational" : mode == 2 ? "Non-Operational" : "Disabled";
    }
    inv_field("Virtual Lane", "%s", text);
    return 0;
}
