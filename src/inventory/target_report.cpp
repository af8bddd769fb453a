// The command line's target reports: the detail and link-speed views of
// one target or of every target of a port, the congestion block of a
// target and the list of the targets the fabric marks as slow.
#include <stdio.h>
#include <string.h>

#include "../cli/state/option_state.h"
#include "inventory.h"
#include "../cli/frame/xml_frame.h"
#include "../cli/xml_writers.h"
#include "../zelta/zelta.h"

namespace {

const char kNoHba[] = "No compatible HBA(s) found in current system !";
constexpr uint32_t kSecureChipKind = 27;

// Fixed-width texts end at their first zero byte.
struct TargetTexts {
    char vendor[9] = {0};
    char product[17] = {0};
    char revision[9] = {0};
    char serial[65] = {0};

    TargetTexts(const CoreTarget *t, bool nvme_revision, bool nvme_serial)
    {
        memcpy(vendor, t->TargetInquiryData + 8, 8);
        memcpy(product, t->TargetInquiryData + 16, 16);
        if (nvme_revision)
            memcpy(revision, t->NvmeTargetInfo.FirmwareRevision, 8);
        else
            memcpy(revision, t->TargetInquiryData + 32, 4);
        if (nvme_serial) {
            memcpy(serial, t->NvmeTargetInfo.SerialNumber, 20);
        } else {
            uint32_t n = t->TargetSerialLength < 64 ? t->TargetSerialLength : 64;
            memcpy(serial, t->TargetSerialNumber, n);
        }
    }
};

bool bit11(const CoreTarget *t) { return (t->TargetFlags & 0x800) != 0; }

bool nvme(const CoreTarget *t) { return bit11(t) || t->DiscTargetProperty.TargetType == 2; }

void wwn_field(const char *label, const uint8_t *w) { inv_field(label, INV_WWN_FMT, INV_WWN_ARGS(w)); }

void port_id_field(const uint8_t *id) { inv_field("Port ID", "%02x:%02x:%02x", id[0], id[1], id[2]); }

void nqn_field(const char *value)
{
    char nqn[257] = {0};
    core_copy(nqn, sizeof(nqn), value);
    char line[512];
    snprintf(line, sizeof(line), "%-31s: %s", "Storage NQN", nqn);
    tavpPrint(line);
}

void type_field(const CoreTarget *t)
{
    char type[64] = {0};
    GetDeviceTypeStr(t, type, sizeof(type));
    inv_field("Product Type", "%s", type);
}

void lun_count_field(uint32_t count, bool namespaces)
{
    if (namespaces)
        inv_field("Namespace Count(s)", "%u", count);
    else
        inv_field("LUN Count(s)", "%u", count);
}

void end_block(void)
{
    tavpPrint("------------------------------------------------------------");
}

const char *remote_type(uint8_t type)
{
    static constexpr InvCodeText kTypes[] = {{1, "Target"}, {2, "Initiator"}, {3, "Target-Initiator"}};
    return inv_lookup(kTypes, type, "Unknown");
}

const char *session_state(uint8_t remote, uint8_t auth)
{
    if (remote == 0)
        return auth <= 1 ? "N/A" : auth <= 5 ? "Auth pending" : "Auth failed";
    if (remote == 1)
        return auth < 6 ? "Auth complete" : "Auth failed";
    return "Auth unknown";
}

// The secure-port block belongs to the target when its copy of the port ID
// and WWPN is the target's own.
bool secure_match(const CoreTarget *t)
{
    const uint8_t *s = t->TargetSecureInfo;
    return memcmp(s, t->DiscTargetProperty.PortId, 3) == 0 && memcmp(s + 4, t->DiscTargetProperty.WWPN, 8) == 0;
}

void security_lines(const CoreTarget *t)
{
    if (secure_match(t)) {
        const uint8_t *s = t->TargetSecureInfo;
        inv_field("Remote Type", "%s", remote_type(s[12]));
        inv_field("Session State", "%s", session_state(s[13], s[14]));
        inv_field("Secure Mode", "%s", s[13] == 1 ? "Enabled" : "Disabled");
    } else {
        inv_field("Remote Type", "Unknown");
        inv_field("Session State", "N/A");
        inv_field("Secure Mode", "Disabled");
    }
}

const char *state_text(uint8_t state) { return state == 0 ? "Healthy" : state == 1 ? "Congested" : "Unknown"; }

uint8_t target_vl_state(const CoreTarget *t) { return (uint8_t)(t->DiscTargetProperty.ScmV2Word & 0xFF); }

uint8_t target_throttling(const CoreTarget *t) { return (uint8_t)(t->DiscTargetProperty.ScmV2Word >> 8); }

const char *throttling_text(const CoreDevice *dev, const CoreTarget *t)
{
    if (CheckFeatureSupport(dev, 8) != 1)
        return "N/A";
    if (CoreIsDriverWithIOThrottlingSupport(dev) == 0)
        return "None";
    uint8_t mode = target_throttling(t);
    return mode == 1 ? "None" : mode == 2 ? "Active" : "Disabled";
}

const char *virtual_lane_text(const CoreDevice *dev, const CoreTarget *t)
{
    if (CheckFeatureSupport(dev, 7) != 1 || CoreIsDriverWithVirtualLaneSupport(dev) == 0)
        return "N/A";
    uint8_t state = target_vl_state(t);
    switch (dev->DevicePortProperty.ScmV2Byte) {
    case 0:
        return "Non-Operational";
    case 1: {
        static const char *const kStates[] = {"Non-Operational", "Slow", "Normal", "Fast"};
        return state <= 3 ? kStates[state] : "Unknown";
    }
    case 2:
        return state == 0 ? "Non-Operational" : "Unknown";
    default:
        return "N/A";
    }
}

const char *offline_status(const CoreTarget *t)
{
    return (t->TargetMultipathControl & 0x40) != 0 ? "Unconfigured" : "Offline";
}

// The identity lines of an online and of an offline target.
void online_identity(const CoreTarget *t)
{
    bool is_nvme = nvme(t);
    TargetTexts tx(t, is_nvme, bit11(t));
    inv_field("Product Vendor", "%s", tx.vendor);
    inv_field("Product ID", "%s", tx.product);
    inv_field("Product Revision", "%s", tx.revision);
    nqn_field(is_nvme ? t->NvmeTargetInfo.SubsystemNqn : "N/A");
    inv_field("Storage Controller ID", "0x%04x", t->NvmeTargetInfo.ControllerNumber);
    inv_field("Serial Number", "%s", tx.serial);
    wwn_field("Node Name", t->DiscTargetProperty.WWNN);
    wwn_field("Port Name", t->DiscTargetProperty.WWPN);
}

void offline_identity(const CoreTarget *t)
{
    TargetTexts tx(t, bit11(t), false);
    inv_field("Product Vendor", "%s", tx.vendor);
    inv_field("Product ID", "%s", tx.product);
    inv_field("Product Revision", "%s", tx.revision);
    wwn_field("Node Name", t->DiscTargetProperty.WWNN);
    wwn_field("Port Name", t->DiscTargetProperty.WWPN);
}

void online_block(CoreDevice *dev, const CoreTarget *t, bool detail)
{
    const DiscTargetProperty &p = t->DiscTargetProperty;
    bool is_nvme = nvme(t);
    if (detail) {
        inv_field("Path", "%d", p.BusNumber > 256 ? 0 : p.BusNumber);
        inv_field("Target", "%d", p.TargetID > 254 ? 0 : p.TargetID);
        inv_field("Device ID", "0x%02x", t->TargetLoopID);
    }
    online_identity(t);
    if (detail) {
        port_id_field(p.PortId);
        type_field(t);
        lun_count_field(t->LunCount, is_nvme);
    } else {
        uint32_t speed = 0;
        if (CoreGetKZPType(dev) > 10 && GetFCTargetLinkSpeed(dev, t, &speed) == 0)
            inv_field("Intelligent Interleave Factor", "%x Gbps", speed);
        else
            inv_field("Intelligent Interleave Factor", "N/A");
    }
    security_lines(t);
    if (CoreIsDriverWithSanCongMgmtV2Support(dev) == 0) {
        inv_field("Congestion Current State", "Unknown");
    } else {
        bool fabric = CoreGetSanCongMgmtFabricConnectionMode(dev) != 0;
        inv_field("Congestion Current State", "%s", fabric ? state_text(p.ScmCurrentState) : "Unknown");
        inv_field("Link Integrity Events", "%s", p.ScmLinkIntegrityEvents != 0 ? "Yes" : "No");
        inv_field("Seconds Since Last Event", "%u", p.ScmSecondsSinceLastEvent);
    }
    inv_field("I/O Throttling", "%s", throttling_text(dev, t));
    inv_field("Virtual Lane", "%s", virtual_lane_text(dev, t));
    inv_field("Status", "Online");
    end_block();
}

void offline_block(CoreDevice *dev, const CoreTarget *t, bool detail)
{
    const DiscTargetProperty &p = t->DiscTargetProperty;
    if (detail) {
        inv_field("Path", "%d", 0);
        inv_field("Target", "%d", p.TargetID > 254 ? 0 : p.TargetID);
        inv_field("Device ID", "N/A");
    }
    offline_identity(t);
    if (detail) {
        port_id_field(p.PortId);
        inv_field("Product Type", "Device");
        lun_count_field(t->LunCount, false);
    } else if (CoreGetKZPType(dev) > 10) {
        inv_field("Intelligent Interleave Factor", "N/A");
    }
    security_lines(t);
    inv_field("Congestion Current State", "Unknown");
    inv_field("I/O Throttling", "None");
    bool lanes = CheckFeatureSupport(dev, 7) == 1 && CoreIsDriverWithVirtualLaneSupport(dev) != 0;
    inv_field("Virtual Lane", "%s", lanes ? "Disabled" : "N/A");
    inv_field("Status", "%s", offline_status(t));
    end_block();
}

// Refreshes the target records below the discovered count, in list order,
// until the visitor answers true; the target it stopped at, or none.
template <typename Visit>
CoreTarget *walk_refreshed(CoreDevice *dev, Visit visit)
{
    uint32_t i = 0;
    for (CoreTarget *t = dev->TargetHead; t != nullptr && i < dev->TargetCount; t = t->Next, i++) {
        uint32_t st = SDGetDiscTargetProperty(dev->DeviceHandle, 0, (uint16_t)i, 0, &t->DiscTargetProperty);
        WEXOLogMessage(CORE_MSG_DEBUG, "SDGetDiscTargetProperty (target %u) returned 0x%x", i, st);
        if (visit(t, st))
            return t;
    }
    return nullptr;
}

// The menu paging of the target lists: a prompt after every fifth target
// from the sixth on, unless it was the last.
struct MenuPager {
    uint32_t counter = 0;
    void after(bool more)
    {
        if (bMenu == 0)
            return;
        if (counter == 5 && more) {
            inv_menu_pause();
            counter = 1;
        } else {
            counter++;
        }
    }
};

bool link_speed_view_supported(const CoreDevice *dev)
{
    int32_t kind = CoreGetKZPType(dev);
    return kind > 9 && kind != 17 && kind != 26;
}

// The four single-target selectors.
uint32_t single_target(CoreDevice *dev, const uint8_t *key, bool by_wwpn, bool print_result)
{
    if (dev->TargetHead == nullptr)
        return inv_no_targets(dev, 119);
    uint32_t refresh = 0;
    CoreTarget *found = walk_refreshed(dev, [&](CoreTarget *t, uint32_t st) {
        refresh = st;
        return by_wwpn ? memcmp(t->DiscTargetProperty.WWPN, key, 8) == 0
                       : memcmp(t->DiscTargetProperty.PortId, key, 3) == 0;
    });
    if (found == nullptr)
        return by_wwpn ? inv_target_wwpn_not_found(key) : inv_target_port_id_not_found(key);
    uint32_t rc = PrintATarget(dev, found, 1);
    return print_result ? rc : refresh;
}

} // namespace

uint32_t inv_no_targets(const CoreDevice *dev, uint32_t result)
{
    char text[256];
    snprintf(text, sizeof(text), "No fabric attached devices on selected HBA %u!", dev->DeviceInstance);
    inv_report(result, text);
    return result;
}

uint32_t inv_target_port_id_not_found(const uint8_t *id)
{
    char text[256];
    snprintf(text, sizeof(text), "Specified device not found (%02x:%02x:%02x)!", id[0], id[1], id[2]);
    inv_report(119, text);
    return 119;
}

uint32_t inv_target_wwpn_not_found(const uint8_t *w)
{
    char text[256];
    snprintf(text, sizeof(text), "Specified device not found (" INV_WWN_FMT ")!", INV_WWN_ARGS(w));
    inv_report(119, text);
    return 119;
}

bool inv_target_online(const CoreTarget *t)
{
    return (t->TargetAgentFlags & 0x2) != 0 && (t->TargetFlags & 0x1) != 0;
}

ZC_EXPORT uint32_t PrintSingleTargetInformation(CoreDevice *dev, CoreTarget *tgt, uint32_t detail)
{
    if (dev == nullptr || tgt == nullptr)
        return 0;
    uint32_t rc = RetrieveSecureInfoForTargets(dev);
    // Chips without secure ports have nothing to retrieve.
    if (rc == CORE_FAIL && CoreGetKZPType(dev) != (int32_t)kSecureChipKind)
        rc = 0;
    if (inv_target_online(tgt))
        online_block(dev, tgt, detail != 0);
    else
        offline_block(dev, tgt, detail != 0);
    return rc;
}

ZC_EXPORT uint32_t PrintTargetInformation(CoreDevice *dev, uint32_t detail)
{
    if (dev == nullptr)
        return 8;
    PrintHBAHeader(dev);
    if (detail == 0 && !link_speed_view_supported(dev))
        return inv_report_model(dev, 121, "Operation not supported or disabled with current HBA %u (%s)!");
    if (dev->TargetCount == 0)
        return inv_no_targets(dev, 119);
    if (dev->TargetHead == nullptr)
        return 8;
    uint32_t rc = 0;
    MenuPager pager;
    uint32_t count = dev->TargetCount;
    uint32_t i = 0;
    walk_refreshed(dev, [&](CoreTarget *t, uint32_t) {
        rc = PrintSingleTargetInformation(dev, t, detail);
        i++;
        pager.after(t->Next != nullptr && i < count);
        return false;
    });
    return rc;
}

ZC_EXPORT uint32_t PrintATarget(CoreDevice *dev, CoreTarget *tgt, uint32_t detail)
{
    if (dev == nullptr || tgt == nullptr)
        return 0;
    if (bXmlOutPut != 0)
        return XML_EmitSingleTargetInfo(dev, tgt, 1, 1, 1, detail);
    PrintHBAHeader(dev);
    return PrintSingleTargetInformation(dev, tgt, detail);
}

ZC_EXPORT uint32_t DisplayAllHBATargetInfo(uint32_t detail)
{
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    uint32_t rc = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isFCOeHBA(d) != 0)
            continue;
        if (bXmlOutPut != 0) {
            rc = XML_EmitDeviceTargetInfo(d, 0, 0, 1, 1, 0, detail);
        } else {
            rc = PrintTargetInformation(d, detail);
            inv_menu_pause();
        }
    }
    if (bXmlOutPut != 0) {
        if (rc != 0)
            XML_EmitStatusMessage(rc, kNoHba, 0, 0, 1);
        else
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    }
    return rc;
}

static uint32_t target_info_of(CoreDevice *dev, uint32_t detail)
{
    if (bXmlOutPut != 0)
        return XML_EmitDeviceTargetInfo(dev, 0, 1, 1, 1, 1, detail);
    return PrintTargetInformation(dev, detail);
}

ZC_EXPORT uint32_t DisplayHBATargetInfoByDevWWPN(const uint8_t *wwpn, uint32_t detail)
{
    CoreDevice *dev = wwpn != nullptr ? FindDeviceInDeviceListByDeviceWWPN(wwpn) : nullptr;
    if (dev == nullptr)
        return inv_no_such_wwpn(wwpn);
    return target_info_of(dev, detail);
}

ZC_EXPORT uint32_t DisplayHBATargetInfoByDevNum(uint32_t instance, uint32_t detail)
{
    CoreDevice *dev = FindDeviceInDeviceListByDeviceNumber(instance);
    if (dev == nullptr)
        return inv_no_such_instance(instance);
    return target_info_of(dev, detail);
}

ZC_EXPORT uint32_t DisplaySingleTargetInformationByDevNumAndTargetPortID(uint32_t instance, const uint8_t *port_id)
{
    CoreDevice *dev = FindDeviceInDeviceListByDeviceNumber(instance);
    if (dev == nullptr)
        return inv_no_such_instance(instance);
    return single_target(dev, port_id, false, false);
}

ZC_EXPORT uint32_t DisplaySingleTargetInformationByDevNumAndTargetWWPN(uint32_t instance, const uint8_t *wwpn)
{
    CoreDevice *dev = FindDeviceInDeviceListByDeviceNumber(instance);
    if (dev == nullptr)
        return inv_no_such_instance(instance);
    return single_target(dev, wwpn, true, false);
}

ZC_EXPORT uint32_t DisplaySingleTargetInformationByDevWWPNAndTargetPortID(const uint8_t *dev_wwpn,
                                                                           const uint8_t *port_id)
{
    CoreDevice *dev = dev_wwpn != nullptr ? FindDeviceInDeviceListByDeviceWWPN(dev_wwpn) : nullptr;
    if (dev == nullptr)
        return inv_no_such_wwpn(dev_wwpn);
    return single_target(dev, port_id, false, false);
}

ZC_EXPORT uint32_t DisplaySingleTargetInformationByDevWWPNAndTargetWWPN(const uint8_t *dev_wwpn, const uint8_t *wwpn)
{
    CoreDevice *dev = dev_wwpn != nullptr ? FindDeviceInDeviceListByDeviceWWPN(dev_wwpn) : nullptr;
    if (dev == nullptr)
        return inv_no_such_wwpn(dev_wwpn);
    return single_target(dev, wwpn, true, true);
}

ZC_EXPORT uint32_t DisplaySpecificTargetInfo(CoreDevice *dev, const uint8_t *key, uint32_t by_wwpn, uint32_t detail)
{
    if (dev == nullptr) {
        inv_report(8, "Adapter not found!");
        return 8;
    }
    CoreTarget *t = by_wwpn != 0 ? FindTargetInTargetListByWWPN(dev, key) : FindTargetInTargetListByPortID(dev, key);
    if (t == nullptr)
        return by_wwpn != 0 ? inv_target_wwpn_not_found(key) : inv_target_port_id_not_found(key);
    return PrintATarget(dev, t, detail);
}

ZC_EXPORT void PrintTargetHeader(const CoreDevice *dev, const CoreTarget *tgt)
{
    if (bXmlOutPut != 0)
        return;
    if (dev != nullptr)
        PrintHBAHeader(dev);
    if (tgt != nullptr) {
        TargetTexts tx(tgt, false, false);
        Trim(tx.vendor);
        Trim(tx.product);
        Trim(tx.serial);
        inv_print("   Device Vendor ID : %s", tx.vendor);
        inv_print("   Device Product ID: %s", tx.product);
        inv_print("   Serial Number    : %s", tx.serial);
        inv_print("   Device Port Name : " INV_WWN_FMT " ", INV_WWN_ARGS(tgt->DiscTargetProperty.WWPN));
        const uint8_t *id = tgt->DiscTargetProperty.PortId;
        inv_print("   Device Port ID   : %02x:%02x:%02x", id[0], id[1], id[2]);
    }
    inv_separator();
}

ZC_EXPORT uint32_t SANCongestionTargetInfo(CoreDevice *dev, const CoreTarget *t)
{
    if (dev == nullptr || t == nullptr)
        return 0;
    const DiscTargetProperty &p = t->DiscTargetProperty;
    bool v2 = CoreIsDriverWithSanCongMgmtV2Support(dev) != 0;
    if (inv_target_online(t)) {
        online_identity(t);
        port_id_field(p.PortId);
        type_field(t);
        if (v2) {
            inv_field("Congestion Current State", "%s", state_text(p.ScmCurrentState));
            inv_field("Link Integrity Events", "%s", p.ScmLinkIntegrityEvents != 0 ? "Yes" : "No");
        }
        inv_field("Seconds Since Last Event", "%u", p.ScmSecondsSinceLastEvent);
        inv_field("I/O Throttling", "%s", throttling_text(dev, t));
        inv_field("Virtual Lane", "%s", virtual_lane_text(dev, t));
        inv_field("Status", "Online");
        end_block();
        return 0;
    }
    inv_field("Path", "%d", 0);
    inv_field("Device ID", "N/A");
    offline_identity(t);
    port_id_field(p.PortId);
    inv_field("Product Type", "Device");
    lun_count_field(t->LunCount, false);
    lun_count_field(t->LunCount, bit11(t));
    inv_field("Congestion Current State", "Unknown");
    inv_field("Link Integrity Events", "%s", "");
    inv_field("Seconds Since Last Event", "%u", p.ScmSecondsSinceLastEvent);
    inv_field("I/O Throttling", "%s", CheckFeatureSupport(dev, 8) == 1 ? "None" : "N/A");
    inv_field("Virtual Lane", "%s", virtual_lane_text(dev, t));
    inv_field("Congestion Current State", "%s", t->TargetMultipathControl == 0x40 ? "Normal" : "Offline");
    inv_field("Status", "%s", t->TargetMultipathControl == 0x40 ? "Unconfigured" : "Offline");
    end_block();
    return 119;
}

ZC_EXPORT uint32_t ListAdapterSanCongMgmtSlowDevices(CoreDevice *dev, uint32_t mode)
{
    if (dev == nullptr) {
        inv_report(8, kNoHba);
        return 8;
    }
    if (CoreGetKZPType(dev) <= 24)
        return inv_report_model(dev, 121, "Operation is not supported with current HBA %u (%s)!");
    if (CoreIsPLWTFeatureEnabled(dev) == 0)
        return inv_report_model(dev, 267, "PLWT feature is currently disabled with HBA %u (%s)!");
    if (CoreGetSanCongMgmtFabricConnectionMode(dev) == 0) {
        inv_report(261, "Congestion Management not available on connected fabric");
        return 261;
    }
    bool v2 = CoreIsDriverWithSanCongMgmtV2Support(dev) != 0;
    if (!v2 && CoreIsDriverWithSanCongMgmtSupport(dev) == 0) {
        char text[256];
        snprintf(text, sizeof(text), "Command aborted! Please update existing driver(%.*s) and try again.",
                 static_cast<int>(sizeof dev->DeviceDriverProperty.DriverVersion),
                 dev->DeviceDriverProperty.DriverVersion);
        inv_report(120, text);
        return 120;
    }
    if (dev->TargetCount == 0)
        return inv_no_targets(dev, 119);
    bool xml = bXmlOutPut != 0;
    if (xml) {
        XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    }
    uint32_t rc = 0;
    uint32_t reported = 0;
    MenuPager pager;
    walk_refreshed(dev, [&](CoreTarget *t, uint32_t) {
        const DiscTargetProperty &p = t->DiscTargetProperty;
        bool slow = v2 ? p.ScmCurrentState != 0 : p.ScmCurrentEvents != 0;
        if (!slow || (mode & 0xFF) != 1)
            return false;
        reported++;
        if (xml) {
            rc = XML_EmitSANCongestionTargetInfo(dev, t);
        } else {
            rc = SANCongestionTargetInfo(dev, t);
            pager.after(t->Next != nullptr);
        }
        return false;
    });
    if (reported != 0) {
        if (xml) {
            XML_EmitHBAHeaderFooter(nullptr, 0, 1);
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
        }
        return rc;
    }
    if (xml) {
        tavpPrint("\t\t<Congestion>");
        tavpPrint("\t\t</Congestion>");
        XML_EmitHBAHeaderFooter(nullptr, 0, 1);
        XML_EmitStatusMessage(0, "Congestion not detected", 0, 0, 1);
    } else {
        char model[40];
        inv_model_text(dev, model, sizeof(model));
        inv_print("Congestion not detected with HBA %u (%s)", dev->DeviceInstance, model);
    }
    return 0;
}
