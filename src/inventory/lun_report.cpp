// The command line's LUN reports: the LUN blocks of one LUN, of one target
// or of every target of a port, the SCSI peripheral-type texts and the LUN
// block of the LUN QoS report.
#include <stdio.h>
#include <string.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "inventory.h"
#include "../zelta/zelta.h"

namespace {

// Prints LUN reports as text or hands them to the XML writers, according to bXmlOutPut. Selectors
// that name a target funnel into target_luns or single_lun, which resolve port and target through
// select and stop at the first lookup that fails, returning its status. In text mode the output
// narrows from DisplayTargetLunList, which prints the target header and walks the LUN chain,
// through DisplayLunList to DisplayLunInfo. The small helpers at the top each print one group of
// lines from the LUN record.
const char kNoHba[] = "No compatible HBA(s) found in current system !";

// Peripheral device types of the SCSI Primary Commands, by code.
const char *const kLunTypes[32] = {
    "SBC-2 Direct access block device (e.g. magnetic disk)",
    "SSC-2 Sequential-access device (e.g. magnetic tape)",
    "SSC Printer device",
    "PC-2 Processor device",
    "SBC Write-once device (e.g. some optical disks)",
    "MMC-4 CD/DVD device",
    "Scanner device (obsolete)",
    "SBC Optical memory device (e.g. some optical disks)",
    "SMC-2 Medium changer device  (e.g. jukeboxes)",
    "Communications device (obsolete)",
    "Obsolete",
    "Obsolete",
    "SCC-2 Storage array controller device (e.g. RAID)",
    "SES Enclosure services device",
    "RBC Simplified direct-access device (e.g. magnetic disk)",
    "OCRW Optical card reader/writer device",
    "BCC Bridge Controller Commands",
    "OSD Object-based Storage Device",
};

// Index of the storage array controller entry in kLunTypes; size_line computes no capacity for
// this type.
constexpr uint32_t kArrayControllerType = 12;

// Bit 0 of LunFlags marks an NVMe namespace; DisplayLunInfo then takes the revision from
// NvmeLunRevision and labels the id as a namespace ID.
bool is_namespace(const CoreLun *l) { return (l->LunFlags & 0x1) != 0; }

// Copies a fixed-width field that may lack a terminator: strnlen stops at the first zero byte or
// at n, so a field that uses all n characters is kept whole and nothing past it is read.
std::string text_of(const uint8_t *bytes, size_t n) { return std::string(reinterpret_cast<const char *>(bytes), strnlen(reinterpret_cast<const char *>(bytes), n)); }

// Offsets 8 and 16 are the vendor and product fields of standard SCSI inquiry data, 8 and 16 bytes
// wide and without a terminator of their own, hence the pass through text_of.
void vendor_product(const CoreLun *l)
{
    inv_field("Product Vendor", "%s", text_of(l->LunInquiryData + 8, 8).c_str());
    inv_field("Product ID", "%s", text_of(l->LunInquiryData + 16, 16).c_str());
}

void debug_lines(const CoreLun *l)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "LUN Has Physical Path          : %d", l->LunPathValid);
    WEXOLogMessage(CORE_MSG_DEBUG, "LUN Physical Path              : %d", (int32_t)l->LunPassivePath);
    // A LunPassivePath of 0 makes this line read 1; any other value makes it 0.
    WEXOLogMessage(CORE_MSG_DEBUG, "LUN is Current Path            : %d", l->LunPassivePath == 0 ? 1 : 0);
    WEXOLogMessage(CORE_MSG_DEBUG, "LUN Max logical block          : %u", (uint32_t)l->LunLastBlock);
    WEXOLogMessage(CORE_MSG_DEBUG, "Block Size                     : %d", (int32_t)l->LunBlockSize);
    WEXOLogMessage(CORE_MSG_DEBUG, "Device Type                    : %s",
                   GetSCSIPeripheralType(getDeviceType(l->LunInquiryData[0])));
}

void wwuln_line(const CoreLun *l)
{
    // Clamped to the array, so that a larger size in the record cannot make the loop read past
    // LunWWULN.
    uint32_t n = l->LunWWULNSize < sizeof(l->LunWWULN) ? l->LunWWULNSize : sizeof(l->LunWWULN);
    std::string wwuln;
    for (uint32_t i = 0; i < n; i++) {
        // Room for a colon, two hex digits and the terminator. The first byte goes without the
        // colon, so the bytes 50 06 01 become 50:06:01.
        char b[4];
        snprintf(b, sizeof(b), i == 0 ? "%02x" : ":%02x", l->LunWWULN[i]);
        wwuln += b;
    }
    inv_field("WWULN", "%s", n == 0 ? "N/A" : wwuln.c_str());
}

// The size stays 0, shown as Unknown, for an array controller, for a block size that is not
// positive and for a computed size of zero. Below 1000 the figure is printed as MB, from there on
// it is divided by 1024: 999 gives 999.00 MB, 1000 gives 0.98 GB and 2048 gives 2.00 GB.
void size_line(const CoreLun *l)
{
    uint32_t mib = 0;
    if (getDeviceType(l->LunInquiryData[0]) != kArrayControllerType && l->LunBlockSize > 0)
        mib = CoreCalcLunSize(l->LunLastBlock, l->LunBlockSize);
    if (mib == 0)
        inv_field("Size", "Unknown");
    else if (mib < 1000)
        inv_field("Size", "%.2f MB", (double)mib);
    else
        inv_field("Size", "%.2f GB", (double)((float)mib / 1024.0f));
}

void wwpn_text(const uint8_t *w, char *out, size_t size) { inv_wwn_text(w, out, size); }

// Goes through inv_report, so the message takes the XML form when that output is selected, and
// returns the same 118 for the caller to pass on.
uint32_t no_lun(const CoreTarget *t)
{
    char w[24];
    wwpn_text(t->DiscTargetProperty.WWPN, w, sizeof(w));
    char text[256];
    snprintf(text, sizeof(text), "Current target (%s) has no LUN(s)!", w);
    inv_report(118, text);
    return 118;
}

// Walks the target's linked LUN chain and returns the first entry with a matching id, or null. The
// result points into the chain; it is not a copy.
CoreLun *lun_of(const CoreTarget *t, uint32_t id)
{
    for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
        if (l->LunID == (uint16_t)id)
            return l;
    return nullptr;
}

// A port, a target and a LUN of the selectors; the lookups report what they
// do not find.
struct Selection {
    // Null when the port lookup failed; target is then null as well, so callers need to test only
    // target.
    CoreDevice *port = nullptr;
    CoreTarget *target = nullptr;
    // Set from the report of the lookup that failed; stays 0 when both succeed.
    uint32_t status = 0;
};

// Finds a port by name or by instance number, as by_wwpn says, and ignores the other key. A null
// wwpn counts as not found and is kept away from the lookup. *status is written only on failure,
// so callers start it at 0.
CoreDevice *port_by(const uint8_t *wwpn, uint32_t instance, bool by_wwpn, uint32_t *status)
{
    CoreDevice *d = by_wwpn ? (wwpn != nullptr ? FindDeviceInDeviceListByDeviceWWPN(wwpn) : nullptr)
                            : FindDeviceInDeviceListByDeviceNumber(instance);
    if (d == nullptr)
        *status = by_wwpn ? inv_no_such_wwpn(wwpn) : inv_no_such_instance(instance);
    return d;
}

// Resolves the port first because both target lookups search within that port. The key holds
// either a WWPN or a port id, and key_is_wwpn must say which: it picks both the lookup and the
// failure report.
Selection select(const uint8_t *dev_wwpn, uint32_t instance, bool dev_by_wwpn, const uint8_t *key, bool key_is_wwpn)
{
    Selection s;
    s.port = port_by(dev_wwpn, instance, dev_by_wwpn, &s.status);
    if (s.port == nullptr)
        return s;
    s.target = key_is_wwpn ? FindTargetInTargetListByWWPN(s.port, key) : FindTargetInTargetListByPortID(s.port, key);
    if (s.target == nullptr)
        s.status = key_is_wwpn ? inv_target_wwpn_not_found(key) : inv_target_port_id_not_found(key);
    return s;
}

// The shared body of the selectors that list one target's LUNs. closing_line matters in text mode
// only, where it adds a separator after the list. Once the target is found the result is 0; the
// values returned by the list and by the XML writer are not passed on.
uint32_t target_luns(const uint8_t *dev_wwpn, uint32_t instance, bool dev_by_wwpn, const uint8_t *key,
                     bool key_is_wwpn, bool closing_line)
{
    Selection s = select(dev_wwpn, instance, dev_by_wwpn, key, key_is_wwpn);
    // Covers a failed port lookup too, since select returns before it looks for a target.
    if (s.target == nullptr)
        return s.status;
    if (bXmlOutPut != 0) {
        XML_EmitLunInfo(s.port, s.target, nullptr, 1, 1, 1);
        return 0;
    }
    DisplayTargetLunList(s.port, s.target);
    if (closing_line)
        inv_separator();
    return 0;
}

// Adds a LUN lookup to those of select. An unknown id is reported and gives 118 in either output
// mode; after that, XML mode returns the writer's own result and text mode returns 0.
uint32_t single_lun(const uint8_t *dev_wwpn, uint32_t instance, bool dev_by_wwpn, const uint8_t *key,
                    bool key_is_wwpn, uint32_t lun_id)
{
    Selection s = select(dev_wwpn, instance, dev_by_wwpn, key, key_is_wwpn);
    if (s.target == nullptr)
        return s.status;
    CoreLun *l = lun_of(s.target, lun_id);
    if (l == nullptr) {
        char text[256];
        snprintf(text, sizeof(text), "Unable to find the specified LUN (ID=%d)!", (int32_t)lun_id);
        inv_report(118, text);
        return 118;
    }
    if (bXmlOutPut != 0)
        return XML_EmitSpecificLunInfo(s.port, s.target, l, 1, 1, 1);
    DisplayLunList(s.port, s.target, l);
    return 0;
}

// Prints the port header once, then each target's list in chain order. The result is that of the
// last target listed, or 0 when the chain is empty.
uint32_t all_targets_luns(CoreDevice *dev)
{
    PrintHBAHeader(dev);
    uint32_t rc = 0;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        rc = DisplayTargetLunList(dev, t);
    return rc;
}

} // namespace

// The SCSI peripheral qualifier, the top three bits of inquiry byte 0: 0x7F gives 3.
ZC_EXPORT uint32_t getPerQualType(uint32_t byte0) { return (byte0 >> 5) & 0x7; }

// The peripheral device type, the low five bits of the same byte: 0x7F gives 31 and 0x0C gives 12.
ZC_EXPORT uint32_t getDeviceType(uint32_t byte0) { return byte0 & 0x1F; }

ZC_EXPORT const char *getLUNTypeString(uint32_t type)
{
    // The mask keeps the index within the 32 entries. Only codes 0 to 17 have a text; the rest of
    // the array is null, so 18 to 31 come out as Unknown.
    const char *t = kLunTypes[type & 0x1F];
    return t != nullptr ? t : "Unknown";
}

ZC_EXPORT uint32_t RetrieveFirstLUNOfTarget(const CoreTarget *tgt)
{
    if (tgt == nullptr)
        return 119;
    if (tgt->LunHead == nullptr)
        return 118;
    return tgt->LunHead->LunID;
}

ZC_EXPORT void DisplayTargetLUNHeader(const CoreTarget *tgt)
{
    if (tgt == nullptr)
        return;
    const DiscTargetProperty &p = tgt->DiscTargetProperty;
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayTargetLUNHeader: Target Flags=0x%x Port Type=%d\n", tgt->TargetFlags,
                   p.PortType);
    inv_print("Target WWPN " INV_WWN_FMT " PortID %02x:%02x:%02x", INV_WWN_ARGS(p.WWPN), p.PortId[0], p.PortId[1],
              p.PortId[2]);
    // Bit 0x800 of TargetFlags alone decides the label.
    inv_print("Storage Type %s", (tgt->TargetFlags & 0x800) != 0 ? "NVME" : "FCP");
    const uint8_t *s = tgt->TargetSecureInfo;
    // Secure mode counts as enabled only when the secure record names this very target: bytes 0 to
    // 2 must equal its port id and bytes 4 to 11 its WWPN. Byte 3 is not compared.
    bool secure = memcmp(s, p.PortId, 3) == 0 && memcmp(s + 4, p.WWPN, 8) == 0;
    inv_print("Secure Mode %s", secure ? "Enabled" : "Disabled");
    tavpPrint("------------------------------------------------------------");
}

// Namespaces and SCSI LUNs differ here only in the source and width of the revision and in the
// label of the id; the other lines are common to both. A nonzero short_form leaves out size and
// type.
ZC_EXPORT void DisplayLunInfo(const CoreLun *lun, uint32_t short_form)
{
    if (lun == nullptr)
        return;
    vendor_product(lun);
    if (is_namespace(lun))
        inv_field("Product Revision", "%s", text_of(reinterpret_cast<const uint8_t *>(lun->NvmeLunRevision), 8).c_str());
    else
        inv_field("Product Revision", "%s", text_of(lun->LunInquiryData + 32, 4).c_str());
    if (is_namespace(lun))
        inv_field("Namespace ID", "%u", lun->LunID);
    else
        inv_field("LUN ID", "%d", lun->LunID);
    debug_lines(lun);
    if (short_form == 0) {
        size_line(lun);
        inv_field("Type", "%s", getLUNTypeString(getDeviceType(lun->LunInquiryData[0])));
    }
    wwuln_line(lun);
    // The OS name is printed only when isLinux24Kernel returns 0, and its read is bounded by the
    // size of the array.
    if (isLinux24Kernel() == 0)
        inv_field("OS LUN Name", "%s", text_of(reinterpret_cast<const uint8_t *>(lun->LunOSDeviceName),
                                               sizeof(lun->LunOSDeviceName)).c_str());
}

// Uses the long form of DisplayLunInfo and closes the block with a rule. The device and target
// parameters are unnamed because nothing here reads them.
ZC_EXPORT void DisplayLunList(const CoreDevice *, const CoreTarget *, const CoreLun *lun)
{
    DisplayLunInfo(lun, 0);
    tavpPrint("------------------------------------------------------------");
}

// Unlike DisplayLunInfo, it does not look at the namespace flag: the revision comes from the four
// inquiry bytes and the id is labelled LUN ID. Size and type are left out.
ZC_EXPORT void DisplayLunQoSInfo(const CoreLun *lun, uint32_t qos)
{
    if (lun == nullptr)
        return;
    vendor_product(lun);
    inv_field("Product Revision", "%s", text_of(lun->LunInquiryData + 32, 4).c_str());
    debug_lines(lun);
    inv_field("LUN ID", "%d", lun->LunID);
    wwuln_line(lun);
    inv_field("LUN QOS", "%d", (int32_t)qos);
}

// The checks run from port to target to LUN count, so each message can rely on the objects before
// it: a null port gives 8, and a target without LUNs gives 118 through no_lun.
ZC_EXPORT uint32_t DisplayTargetLunList(const CoreDevice *dev, const CoreTarget *tgt)
{
    if (dev == nullptr) {
        inv_report(8, kNoHba);
        return 8;
    }
    if (tgt == nullptr)
        return inv_no_targets(dev, 119);
    if (tgt->LunCount == 0)
        return no_lun(tgt);
    DisplayTargetLUNHeader(tgt);
    // Drives the menu pauses: with 12 LUNs they fall after the 6th and the 11th, and with exactly
    // 6 there is none, because nothing follows the last one.
    uint32_t shown = 0;
    for (const CoreLun *l = tgt->LunHead; l != nullptr; l = l->Next) {
        DisplayLunList(dev, tgt, l);
        shown++;
        // After the sixth LUN and every fifth from there, unless the last.
        if (bMenu != 0 && l->Next != nullptr && shown >= 6 && (shown - 6) % 5 == 0)
            inv_menu_pause();
    }
    return 0;
}

ZC_EXPORT uint32_t DisplaySingleHBAAllLunsByWWPN(const uint8_t *wwpn)
{
    uint32_t status = 0;
    CoreDevice *dev = port_by(wwpn, 0, true, &status);
    if (dev == nullptr)
        return status;
    // Taken before the target check, so in XML mode a port without targets goes to the writer as
    // well.
    if (bXmlOutPut != 0)
        return XML_EmitLunInfo(dev, nullptr, nullptr, 1, 1, 1);
    if (dev->TargetHead == nullptr) {
        char w[24];
        inv_wwn_text(dev->DevicePortProperty.WWPN, w, sizeof(w));
        inv_print("LUN(s) not available or offline (HBA WWPN=%s)!", w);
        return 118;
    }
    return all_targets_luns(dev);
}

ZC_EXPORT uint32_t DisplaySingleHBAAllLunsByDevNum(uint32_t instance)
{
    uint32_t status = 0;
    CoreDevice *dev = port_by(nullptr, instance, false, &status);
    if (dev == nullptr)
        return status;
    if (bXmlOutPut != 0)
        return XML_EmitLunInfo(dev, nullptr, nullptr, 1, 1, 1);
    // A zero count is reported through inv_no_targets, while a null chain behind a nonzero count
    // returns 8 without a message.
    if (dev->TargetCount == 0)
        return inv_no_targets(dev, 118);
    if (dev->TargetHead == nullptr)
        return 8;
    return all_targets_luns(dev);
}

ZC_EXPORT uint32_t DisplaySingleHBASingleTargetAllLunsByWWPNAndTargetPortID(const uint8_t *wwpn, const uint8_t *id)
{
    return target_luns(wwpn, 0, true, id, false, false);
}

// Ends text output with a separator, which the selector by WWPN and port id does not do.
ZC_EXPORT uint32_t DisplaySingleHBASingleTargetAllLunsByWWPNAndTargetWWPN(const uint8_t *wwpn, const uint8_t *tgt)
{
    return target_luns(wwpn, 0, true, tgt, true, true);
}

ZC_EXPORT uint32_t DisplaySingleHBASingleTargetAllLunsByDevNumAndTargetPortID(uint32_t instance, const uint8_t *id)
{
    return target_luns(nullptr, instance, false, id, false, true);
}

ZC_EXPORT uint32_t DisplaySingleHBASingleTargetAllLunsByDevNumAndTargetWWPN(uint32_t instance, const uint8_t *tgt)
{
    return target_luns(nullptr, instance, false, tgt, true, false);
}

ZC_EXPORT uint32_t DisplaySingleHBASingleTargetSingleLunsByDevWWPNAndTargetPortID(const uint8_t *wwpn,
                                                                                 const uint8_t *id, uint32_t lun)
{
    return single_lun(wwpn, 0, true, id, false, lun);
}

ZC_EXPORT uint32_t DisplaySingleHBASingleTargetSingleLunsByDevWWPNAndTargetWWPN(const uint8_t *wwpn,
                                                                               const uint8_t *tgt, uint32_t lun)
{
    return single_lun(wwpn, 0, true, tgt, true, lun);
}

ZC_EXPORT uint32_t DisplaySingleHBASingleTargetSingleLunsByDevNumAndTargetPortID(uint32_t instance, const uint8_t *id,
                                                                                uint32_t lun)
{
    return single_lun(nullptr, instance, false, id, false, lun);
}

ZC_EXPORT uint32_t DisplaySingleHBASingleTargetSingleLunsByDevNumAndTargetWWPN(uint32_t instance,
                                                                              const uint8_t *tgt, uint32_t lun)
{
    return single_lun(nullptr, instance, false, tgt, true, lun);
}

// Visits the ports in list order, passing over those that isFCOeHBA picks out, and waits for Enter
// after each one reported, the last included. The result is the fixed value 0xFFFFFFF8, -8 as a
// signed 32-bit number, whatever the single ports returned.
ZC_EXPORT uint32_t DisplayALLHBAsAllTargetsAllLuns(void)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "HBA_LUN_LIST_Display_SelectedALLHBAsLuns: <entry>\n");
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isFCOeHBA(d) != 0)
            continue;
        // Goes by instance number, so the XML choice and the empty-port messages of the
        // single-port report apply here too.
        DisplaySingleHBAAllLunsByDevNum(d->DeviceInstance);
        tavpDiagnosticsPrint("\n\t\tPress <Enter> to continue: ");
        TAVP_GetEnterKeystroke();
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "HBA_LUN_LIST_Display_SelectedALLHBAsLuns: <exit>\n");
    return 0xFFFFFFF8u;
}
