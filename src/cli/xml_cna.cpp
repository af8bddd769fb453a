// Elements of the command-line XML report particular to converged adapters
// and their FCoE engine, virtual ports and fabrics, persistent LUN names,
// the FCoE link status, the chip temperature and a port's PCI address.
#include <stdio.h>
#include <string.h>

#include "../cna/cna.h"
#include "../inventory/inventory.h"
#include "state/option_state.h"
#include "xml_writers.h"

using cli_xml::Line;
using cli_xml::ResultFrame;

namespace {

// Most writers here pair this text with return code 8 when the device record is missing.
// XML_EmitCorvoParametersSettingInfo and XML_EmitNicMpiParams also use it when the device is
// present and only the parameter block is null.
constexpr const char *kNoHba = "No compatible HBA(s) found in current system !";
// XML_EmitCorvoGenInfo stops with 115 after this message, while XML_EmitAllInfoForThisFCoEDevice
// prints it and carries on with the next port.
constexpr const char *kNoMemory = "Unable to allocate memory for temporary buffer!";

// The first argument carries everything up to and including the opening quote, and the closing
// quote is added here. The element is never closed, so a tag whose last attribute would go through
// this helper needs its "/>" from a separate print.
void line(const char *fmt, const char *value)
{
    Line().fixed(fmt).value(value).fixed("\"").print();
}

const char *port_type_text(uint32_t t) { return t == 0 ? "Access" : t == 1 ? "Trunk" : "Unknown"; }

const char *pause_type_text(uint32_t t)
{
    return t == 1 ? "Standard Pause" : t == 2 ? "Prioriry Flow Control" : "Unknown";
}

// Lists bits 0 to 7 from the lowest up and marks the set ones. A mask of 0x09 gives "0[x] 1[ ] 2[
// ] 3[x] 4[ ] 5[ ] 6[ ] 7[ ] ", and the trailing space stays in the attribute. Bits above 7 are
// ignored.
std::string pause_bit_text(uint32_t mask)
{
    std::string s;
    // Each piece is five characters, such as "3[x] ", so it fits with its terminator.
    char t[8];
    for (int b = 0; b < 8; b++) {
        snprintf(t, sizeof(t), (mask & (1u << b)) != 0 ? "%d[x] " : "%d[ ] ", b);
        s += t;
    }
    return s;
}

const char *enabled_text(uint32_t v) { return v == 0 ? "Disabled" : v == 1 ? "Enabled" : "Unknown"; }

// Cuts a fixed range out of the inquiry data. The range is not checked here, so at + n has to stay
// within LunInquiryData.
std::string lun_text(const CoreLun *l, size_t at, size_t n) { return cli_xml::field(l->LunInquiryData + at, n); }

// Writes one complete LUN element with an attribute per line. The first line opens the tag and the
// Persistent_LUN_Name line closes it, so a new attribute belongs between the two. The three
// pointers are used without a test; callers have to rule out null first. Trouble in finding a name
// ends up as the attribute's text, so the element is closed on every path.
void udev_lun_entry(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun)
{
    Line().fixedf("\t<LUN ID=\"%d\"", lun->LunID).print();
    std::string wwuln;
    // The recorded length is capped at the array size, otherwise an oversized LunWWULNSize would
    // carry the loop past the end of LunWWULN. A length of zero skips the loop and prints
    // "Unknown".
    uint32_t n = lun->LunWWULNSize <= sizeof(lun->LunWWULN) ? lun->LunWWULNSize : sizeof(lun->LunWWULN);
    char t[4];
    // Bytes become two hex digits with a colon after all but the last, so 60 0a 98 prints as
    // "60:0a:98". The buffer t just holds two digits, the colon and the terminator.
    for (uint32_t i = 0; i < n; i++) {
        snprintf(t, sizeof(t), i + 1 < n ? "%02x:" : "%02x", lun->LunWWULN[i]);
        wwuln += t;
    }
    Line().fixedf("\t\tWWULN=\"%s\"", n != 0 ? wwuln.c_str() : "Unknown").print();
    // Offsets and lengths follow the standard SCSI INQUIRY layout: vendor in bytes 8 to 15,
    // product in 16 to 31, revision in 32 to 35.
    line("\t\tVendor=\"", lun_text(lun, 8, 8).c_str());
    line("\t\tProduct=\"", lun_text(lun, 16, 16).c_str());
    line("\t\tRevision=\"", lun_text(lun, 32, 4).c_str());
    // With a 2.4 kernel the recorded device name is not consulted at all and the attribute reads
    // "N/A".
    std::string os = isLinux24Kernel() != 0 ? "N/A" : cli_xml::field(lun->LunOSDeviceName, sizeof(lun->LunOSDeviceName));
    line("\t\tOS_LUN_Name=\"", os.c_str());
    std::string name;
    // Four outcomes share one attribute: a LUN type without support, no buffer, a failed lookup,
    // or the name itself. Only a zero return from GetUdevLunName lets the buffer count as a name.
    if (IsSupportedUDevLunType(lun) == 0) {
        name = "Unsupported";
    } else {
        // The buffer is one byte larger than the 253 bytes read back from it below, which leaves
        // room for a terminator.
        char *buf = static_cast<char *>(CoreZMalloc(254));
        if (buf == nullptr)
            name = "MemoryAllocError";
        else if (GetUdevLunName(dev, tgt->DiscTargetProperty.TargetID, lun->LunID, buf) != 0)
            name = "N/A";
        else
            name = cli_xml::field(buf, 253);
        CoreFree(buf);
    }
    Line().fixed("\t\tPersistent_LUN_Name=\"").value(name.c_str()).fixed("\"/>").print();
}

// With wrap set the LUN entries sit inside a target element, and a target without LUNs still gets
// its header and footer. Without wrap such a target prints nothing.
void target_luns(const CoreDevice *dev, const CoreTarget *t, bool wrap)
{
    if (wrap)
        XML_EmitTargetHeader(t);
    for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
        udev_lun_entry(dev, t, l);
    if (wrap)
        XML_EmitTargetFooter();
}

// Wrapping is always on here because the LUNs of several targets may follow one another, and only
// the target elements tell them apart.
void device_targets(const CoreDevice *dev)
{
    for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        target_luns(dev, t, true);
}

const char *thermal_status_text(uint16_t s)
{
    // The status is the index into this table, so the order of the texts matters. It is unsigned,
    // which makes the upper bound the only test needed; 3 and above read "Error (Unknown)".
    static const char *const kTexts[] = {"Good", "Error (Below Min Threshold Value)",
                                         "Error (Exceeded Max Threshold Value)"};
    return s <= 2 ? kTexts[s] : "Error (Unknown)";
}

} // namespace

// Builds the Parameters element attribute by attribute from p. The unnamed third argument is
// ignored: the port shown is p->PortSelection, so the block must already have been filled for the
// wanted port, as XML_EmitAllInfoForThisFCoEDevice does through GetCorvoParams.
ZC_EXPORT uint32_t XML_EmitCorvoParametersSettingInfo(const CoreDevice *dev, const CorvoParams *p, uint32_t,
                                                      uint32_t head, uint32_t hba)
{
    if (dev == nullptr || p == nullptr) {
        XML_EmitStatusMessage(1, kNoHba, 0, head, hba);
        return 8;
    }
    // The frame takes over head and hba, so the body below never tests them. It is created after
    // the null checks because it needs a valid device, and it is closed only after the Corvo end
    // tag so that the elements nest.
    ResultFrame frame(dev, head, hba);
    tavpPrint("<Corvo>");
    // This start tag stays open across all attribute lines that follow. Its "/>" comes with
    // whichever attribute is last, CorvoTimeout or FCoECOS.
    tavpPrint("<Parameters ");
    Line().fixedf("PortSelection=\"%u\"", p->PortSelection).print();
    Line().fixedf("PortType=\"%s\"", port_type_text(p->PortType)).print();
    Line().fixedf("PauseType=\"%s\"", pause_type_text(p->PauseType)).print();
    // The mask only has a meaning for priority flow control, so the other pause types leave out
    // both mask attributes.
    if (p->PauseType == 2) {
        // The hex attribute shows PriorityPauseMask unchanged, while the bit list shows its low
        // byte after setBitMask. The result is cut to eight bits again because pause_bit_text
        // lists eight.
        uint32_t mask = setBitMask(p->PriorityPauseMask & 0xFF) & 0xFF;
        Line().fixedf("PriorityPauseMask=\"0x%x\"", p->PriorityPauseMask).print();
        Line().fixedf("PriorityPauseBitMask=\"%s\"", pause_bit_text(mask).c_str()).print();
    }
    // All three conditions are needed for the T11 text: a minimum of 0, a maximum of 1 and a
    // nonzero current setting. With limits 0 and 1 but FCoEConfig 0, or with any other limits, the
    // report says Pre-T11.
    bool t11 = p->FCoEConfigMin == 0 && p->FCoEConfigMax == 1 && p->FCoEConfig != 0;
    Line().fixedf("FCoEConfig=\"%s\"", t11 ? "T11 Rev 0 Frame Format" : "Pre-T11 Frame Format").print();
    // FC_MAP, RetryCount and FirmwareUpdateTimeout appear only when their own preference reads
    // nonzero, so a reader of the report cannot count on finding them.
    if (WEXOPreferenceGetKeyValue("node.corvo.params.fcmap.enable", 0) != 0)
        Line().fixedf("FC_MAP=\"%02x:%02x:%02x\"", p->FCMap[0], p->FCMap[1], p->FCMap[2]).print();
    if (WEXOPreferenceGetKeyValue("node.corvo.params.retrycount.enable", 0) != 0)
        Line().fixedf("RetryCount=\"%u\"", p->RetryCount).print();
    if (WEXOPreferenceGetKeyValue("node.corvo.params.updatefwtimeout.enable", 0) != 0)
        Line().fixedf("FirmwareUpdateTimeout=\"%u\"", p->FirmwareUpdateTimeOut).print();
    // This choice also decides which attribute ends the tag. An attribute added after this point
    // must take over the "/>" in both branches.
    if (WEXOPreferenceGetKeyValue("node.corvo.params.timeout.enable", 0) != 0) {
        Line().fixedf("FCoECOS=\"%u\"", p->FCoECOS).print();
        Line().fixedf("CorvoTimeout=\"%u\"/>", p->CorvoTimeOut).print();
    } else {
        Line().fixedf("FCoECOS=\"%u\"/>", p->FCoECOS).print();
    }
    tavpPrint("</Corvo>");
    frame.close();
    return 0;
}

// Puts host name, model, description and firmware version into one GeneralInfo element.
// XML_EmitAllInfoForThisFCoEDevice calls it with head and hba zero, which limits the output to the
// Corvo block inside a report that is already open. A failed firmware query does not fail the
// call: the version reads "N/A" and the return value is 0.
ZC_EXPORT uint32_t XML_EmitCorvoGenInfo(const CoreDevice *cdev, uint32_t head, uint32_t hba)
{
    if (cdev == nullptr) {
        XML_EmitStatusMessage(1, kNoHba, 0, hba, hba);
        return 8;
    }
    CoreDevice *dev = const_cast<CoreDevice *>(cdev);
    if (head != 0)
        XML_EmitMainHeader();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(nullptr, 1, 0);
    tavpPrint("<Corvo>");
    char *host = static_cast<char *>(CreateNewHostInformation());
    std::string name = "Unknown";
    if (host != nullptr) {
        GetHostInformation(host);
        // The name is copied into the string before the host information is deleted; the other
        // order would read released memory. If the information cannot be created, the name stays
        // "Unknown".
        name = cli_xml::field(host, 64);
        DeleteHostInformation(host);
    }
    line("\t\t<GeneralInfo HostName=\"", name.c_str());
    // The model is cut to 63 characters. Starting at position 0 is valid for an empty string too,
    // so an unknown model cannot make substr throw.
    line("\t\tModel=\"", cli_xml::cleaned_model_text(dev).substr(0, 63).c_str());
    // The zeroed array is one byte longer than the length handed on, so a description that fills
    // all 128 bytes still ends in a zero.
    char desc[129] = {0};
    GetAdapterDescription(dev, desc, 128);
    line("\t\tDescription=\"", cli_xml::field(desc, 128).c_str());
    CorvoMgtRecord *rec = static_cast<CorvoMgtRecord *>(CoreZMalloc(sizeof(CorvoMgtRecord)));
    if (rec == nullptr) {
        // Close GeneralInfo and Corvo before the failure is reported.
        tavpPrint("\t\tFirmwareVersion=\"N/A\" />");
        tavpPrint("</Corvo>");
        XML_EmitStatusMessage(1, kNoMemory, 0, 0, 0);
        if (hba != 0)
            XML_EmitHBAHeaderFooter(nullptr, 0, 1);
        if (head != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
        return 115;
    }
    rec->iAdapter = dev->DeviceInstance;
    rec->iParam = 2;
    GetCorvoFWVersion(dev, rec);
    // The outcome is taken from this status record and not from a return value of
    // GetCorvoFWVersion, so the query must run first. "N/A" is replaced only when there is a
    // record and its Status is 0.
    const CorvoCmdStatus *st = GetCorvoReadFWVersionStatus();
    char version[64] = "N/A";
    if (st != nullptr && st->Status == 0) {
        // The version is packed with one part per byte, the major part in bits 16 to 23. A value
        // of 0x00010C05 prints as 1.12.5; the top byte is ignored.
        uint32_t v = st->FwVersion;
        snprintf(version, sizeof(version), st->GoldenImage != 0 ? "%u.%u.%u (Golden)" : "%u.%u.%u (Operational)",
                 (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    Line().fixed("\t\tFirmwareVersion=\"").value(version).fixed("\" />").print();
    CoreFree(rec);
    tavpPrint("</Corvo>");
    if (hba != 0)
        XML_EmitHBAHeaderFooter(nullptr, 0, 1);
    if (head != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

// Prints the entries of one log from a raw buffer. Entry count and entry size come from the table
// entry found for id, not from the buffer, so data must belong to that id and hold at least 4 +
// NumEntries * EntrySize bytes. A null buffer returns 1116 and an unknown id 1117, both before any
// header is written.
ZC_EXPORT uint32_t XML_EmitPrintSpecificLogData(const CoreDevice *dev, const uint8_t *data, uint32_t id,
                                                uint32_t head, uint32_t hba)
{
    if (data == nullptr) {
        XML_EmitStatusMessage(1, "No Data!", 0, head, hba);
        return 1116;
    }
    const CorvoLogTableEntry *e = FindLogEntryInCorvoLogTableList(id);
    if (e == nullptr) {
        char text[128];
        snprintf(text, sizeof(text), "Unable to find matching Log ID (Log id=%d) in database!", (int32_t)id);
        XML_EmitStatusMessage(1, text, 0, head, hba);
        return 1117;
    }
    if (head != 0)
        XML_EmitMainHeader();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    tavpPrint("<FCoELogs>");
    Line().fixedf("\t\t<LogID ID=\"%d\"", (int32_t)id).print();
    Line().fixed("\t\tLogName=\"").value(e->Name, sizeof(e->Name)).fixed("\"/>").print();
    // An entry longer than the text field is cut to 255 bytes.
    size_t size = (int32_t)e->EntrySize > 0 ? e->EntrySize : 0;
    for (uint32_t i = 0; i < e->NumEntries; i++) {
        // The array is cleared for each entry, so a copy of at most 255 bytes is always terminated
        // and nothing remains from the entry before.
        char text[256] = {0};
        // Entries lie side by side after four leading bytes. With an EntrySize of 64, entry 2
        // starts at 4 + 2 * 64 = 132. The step stays the full entry size even when the copy is
        // cut, so 300-byte entries still start at 4, 304 and 604.
        memcpy(text, data + 4 + (size_t)i * size, size < sizeof(text) ? size : sizeof(text) - 1);
        Trim(text);
        Line().fixedf("\t\t<Entry  No=\"%d\"", (int32_t)i).print();
        // Entries that are blank after trimming read "No Data". The same happens to every entry if
        // EntrySize is zero or negative as a signed number, because then nothing is copied.
        Line().fixed("\t\tInfo=\"").value(text[0] != '\0' ? text : "No Data").fixed("\"/>").print();
    }
    tavpPrint("</FCoELogs>");
    if (hba != 0)
        XML_EmitHBAHeaderFooter(dev, 0, 1);
    if (head != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

// Gathers general information, the parameters of ports 0 and 1 and two logs inside one HBA
// element. The writers it calls get head and hba as zero, since the surrounding elements are
// already open and would otherwise be nested a second time. The result is 0 even if one of the
// parts could not be read.
ZC_EXPORT uint32_t XML_EmitAllInfoForThisFCoEDevice(CoreDevice *dev)
{
    XML_2_EmitHBAHeader(dev);
    tavpPrint("<FCoE_General_Information>");
    XML_EmitCorvoGenInfo(dev, 0, 0);
    tavpPrint("</FCoE_General_Information>");
    tavpPrint("<FCoE_Parameters>");
    for (uint32_t port = 0; port < 2; port++) {
        CorvoParams *p = static_cast<CorvoParams *>(CoreZMalloc(112));
        if (p == nullptr) {
            XML_EmitStatusMessage(1, kNoMemory, 0, 0, 0);
            continue;
        }
        // A port whose parameters cannot be read is left out without a message, so FCoE_Parameters
        // may hold fewer than two blocks or none.
        if (GetCorvoParams(dev, p, port) == 0)
            XML_EmitCorvoParametersSettingInfo(dev, p, port, 0, 0);
        CoreFree(p);
    }
    tavpPrint("</FCoE_Parameters>");
    tavpPrint("<FCoE_Logs>");
    DisplayCorvoLogDataPerLogID(dev, 8);
    DisplayCorvoLogDataPerLogID(dev, 9);
    tavpPrint("</FCoE_Logs>");
    XML_2_EmitHBAFooter(dev);
    return 0;
}

// All printed attributes come from entry. The device record looked up by its Instance decides
// whether there is a report at all: a null entry, or one without a match in the device list, is
// answered with a status message and 8.
ZC_EXPORT uint32_t XML_EmitVirtualPortInfo(const CoreAdapter *entry, uint32_t head, uint32_t hba)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    const CoreDevice *listed = entry != nullptr ? FindDeviceInDeviceListByDeviceNumber(entry->Instance) : nullptr;
    CoreDevice *dev = core_copy_device(listed, &mine);
    if (dev == nullptr) {
        XML_EmitStatusMessage(1, kNoHba, 0, head != 0 ? 1 : 0, head != 0 ? 1 : 0);
        return 8;
    }
    if (head != 0)
        XML_EmitMainHeader();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(nullptr, 1, 0);
    // Both report formats print the same number; only the attribute's name changes, Instance when
    // bXmlOutPut2 is set and Port otherwise.
    Line()
        .fixedf(bXmlOutPut2 != 0 ? "\t\t<GeneralInfo Instance=\"%u\"" : "\t\t<GeneralInfo Port=\"%u\"", entry->Instance)
        .print();
    GetHBADevicePortStatus(dev);
    line("\t\tModel=\"", cli_xml::field(entry->Model, sizeof(entry->Model)).c_str());
    line("\t\tDescription=\"", cli_xml::field(entry->Description, sizeof(entry->Description)).c_str());
    Line().fixedf("\t\tVirtualPort=\"%d\"", entry->vPortId).print();
    Line().fixedf("\t\tWWNN=\"%s\"", cli_xml::wwn(entry->WWNN).c_str()).print();
    Line().fixedf("\t\tWWPN=\"%s\"", cli_xml::wwn(entry->WWPN).c_str()).print();
    Line().fixedf("\t\tPortID=\"%s\"", cli_xml::port_id(entry->PortId).c_str()).print();
    line("\t\tSerialNumber=\"", cli_xml::field(entry->SerialNo, sizeof(entry->SerialNo)).c_str());
    // The cast shows the 16-bit number as signed, so 0xFFFF appears as -1. This line also ends the
    // GeneralInfo tag.
    Line().fixedf("\t\tBoundVF=\"%d\"/>", (int16_t)entry->vSANId).print();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(nullptr, 0, 1);
    if (head != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

// Checked entrance to udev_lun_entry. If any of the three pointers is null, nothing is printed and
// the caller is not told.
ZC_EXPORT void XML_EmitUdevLunEntry(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun)
{
    if (dev != nullptr && tgt != nullptr && lun != nullptr)
        udev_lun_entry(dev, tgt, lun);
}

ZC_EXPORT void XML_EmitOnlyThisLunUdevInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun)
{
    XML_EmitUdevLunEntry(dev, tgt, lun);
}

// The null pointers select the scope: no device means every device in the list, a device alone
// means all its targets, a device with a target means that target's LUNs, and all three mean a
// single LUN. A LUN given without its target is ignored and the whole device is listed. A target
// or LUN without a device returns 1 before anything is printed.
ZC_EXPORT uint32_t XML_EmitUdevLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun,
                                       uint32_t head, uint32_t hba, uint32_t target)
{
    if (dev == nullptr && (tgt != nullptr || lun != nullptr))
        return 1;
    if (head != 0)
        XML_EmitMainHeader();
    if (dev == nullptr) {
        // Here hba and target are not consulted: each device and target is wrapped, because the
        // entries of different adapters would otherwise run together. A missing or empty list
        // gives a report without entries and still returns 0.
        WexoDeviceList *l = GetMyDeviceList();
        for (CoreDevice *d = l != nullptr ? l->DeviceHead : nullptr; d != nullptr; d = d->Next) {
            XML_EmitHBAHeader(d);
            device_targets(d);
            XML_EmitHBAFooter(d);
        }
    } else if (tgt == nullptr) {
        if (hba != 0)
            XML_EmitHBAHeader(dev);
        device_targets(dev);
        if (hba != 0)
            XML_EmitHBAFooter(dev);
    } else if (lun == nullptr) {
        target_luns(dev, tgt, target != 0);
    } else {
        if (hba != 0)
            XML_EmitHBAHeader(dev);
        if (target != 0)
            XML_EmitTargetHeader(tgt);
        udev_lun_entry(dev, tgt, lun);
        if (target != 0)
            XML_EmitTargetFooter();
        if (hba != 0)
            XML_EmitHBAFooter(dev);
    }
    if (head != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

// The VF line is printed on every call, while open and close only add the surrounding tags. A list
// of three fabrics therefore takes calls with 1/0, 0/0 and 0/1, and a single fabric one call with
// 1/1.
ZC_EXPORT void XML_EmitVirtualFabricHeaderFooter(uint32_t id, uint32_t open, uint32_t close)
{
    if (open != 0)
        tavpPrint("\t<VirtualFabric>");
    Line().fixedf("\t<VF Id=\"%d\"/>", (int32_t)id).print();
    if (close != 0)
        tavpPrint("\t</VirtualFabric>");
}

// Writes DCBX and ETS as two sibling elements, each with its own Parameters tag. The value from
// CoreGetKZPType picks the attributes in both. The unnamed third argument is ignored.
ZC_EXPORT uint32_t XML_EmitNicMpiParams(const CoreDevice *dev, const DcbParams *p, uint32_t, uint32_t head,
                                        uint32_t hba)
{
    if (dev == nullptr || p == nullptr) {
        XML_EmitStatusMessage(1, kNoHba, 0, head, hba);
        return 8;
    }
    uint32_t k = CoreGetKZPType(dev);
    ResultFrame frame(dev, head, hba);
    tavpPrint("<DCBX>");
    tavpPrint("<Parameters ");
    // Values without a text of their own are written as numbers.
    if (p->DCBXEnable <= 1)
        Line().fixedf("DCBXEnable=\"%s\"", p->DCBXEnable == 0 ? "Disabled" : "Enabled").print();
    else
        Line().fixedf("DCBXEnable=\"%u\"", p->DCBXEnable).print();
    if (p->Willing <= 1)
        Line().fixedf("Willing=\"%s\"", p->Willing == 0 ? "Disabled" : "Enabled").print();
    else
        Line().fixedf("Willing=\"%u\"", p->Willing).print();
    // PortPauseType indexes this table, so the range test has to come before the lookup. A value
    // of 2 prints "Per Priority Pause", and 3 prints as the number itself.
    static const char *const kPause[] = {"Disabled", "Standard", "Per Priority Pause"};
    if (p->PortPauseType <= 2)
        Line().fixedf("PortPauseType=\"%s\"", kPause[p->PortPauseType]).print();
    else
        Line().fixedf("PortPauseType=\"%u\"", p->PortPauseType).print();
    // SANPriorityCoS is written under its own name for types 15 and 17 and as FCoEPriorityCoS for
    // the others, which add an iSCSI priority. Each branch has to end the tag itself.
    if (k == 15 || k == 17) {
        Line().fixedf("SANPriorityCoS=\"%u\"/>", p->SANPriorityCoS).print();
    } else {
        Line().fixedf("FCoEPriorityCoS=\"%u\"", p->SANPriorityCoS).print();
        Line().fixedf("iSCSIPriorityCoS=\"%u\"/>", p->iSCSIPriorityCoS).print();
    }
    tavpPrint("</DCBX>");
    tavpPrint("<ETS>");
    tavpPrint("<Parameters ");
    Line().fixedf("PriorityTxMode=\"%s\"", p->PriorityTxMode == 1 ? "Strict" : "Bandwidth").print();
    // Type 26 joins 15 and 17 here but not in the priority choice above, so it reports FCoE and
    // iSCSI priorities together with one SAN bandwidth. Other types list PriorityGroup0 to
    // PriorityGroup7.
    if (k == 15 || k == 17 || k == 26) {
        Line().fixedf("SANBandwidthPercent=\"%u\"", p->SANBandwidthPerc).print();
    } else {
        for (int i = 0; i < 8; i++)
            Line().fixedf("PriorityGroup%d=\"%d\"", i, p->PriorityGroupBw[i]).print();
    }
    Line().fixedf("SANUnusedBwToLAN=\"%s\"", enabled_text(p->SANUnusedBwToLAN)).print();
    Line().fixedf("LANUnusedBwToSAN=\"%s\"/>", enabled_text(p->LANUnusedBwToSAN)).print();
    tavpPrint("</ETS>");
    frame.close();
    return 0;
}

ZC_EXPORT uint32_t XML_EmitPrintFCoEGenInfo(const CoreDevice *cdev, uint32_t vlan, uint32_t mode, const uint8_t *mac,
                                            const uint16_t *mpi, const uint16_t *edc, uint32_t head, uint32_t hba)
{
    if (cdev == nullptr) {
        XML_EmitStatusMessage(1, kNoHba, 0, head, hba);
        return 8;
    }
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(cdev, &mine);
    // The port status is queried only while DeviceState is 0; in other states the report uses the
    // copied record as it stands.
    if (dev->DeviceState == 0)
        GetHBADevicePortStatus(dev);
    // Lets callers pass null for the address or either version. The attributes are then still
    // written, as 00:00:00:00:00:00 or 00.00.00.
    static const uint8_t kNoMac[6] = {0};
    static const uint16_t kNoVersion[3] = {0};
    if (mac == nullptr)
        mac = kNoMac;
    if (mpi == nullptr)
        mpi = kNoVersion;
    if (edc == nullptr)
        edc = kNoVersion;
    ResultFrame frame(dev, head, hba);
    tavpPrint("<FCoE>");
    tavpPrint("<GenenalInfo ");
    // Virtual ports and adapters recognised by isV9MHBA get neither firmware version. The EDC
    // version also needs a type above 14 and update support on the adapter.
    if (isVirtualPortHBA(dev) == 0 && isV9MHBA(dev) == 0) {
        Line().fixedf("MPIFwVersion=\"%02d.%02d.%02d\"", mpi[0], mpi[1], mpi[2]).print();
        if (CoreGetKZPType(dev) > 14 && isEDCUpdateSupported(dev) != 0)
            Line().fixedf("EDCFWVersion=\"%02d.%02d.%02d\"", edc[0], edc[1], edc[2]).print();
    }
    Line()
        .fixedf("VNPortMacAddress=\"%02x:%02x:%02x:%02x:%02x:%02x\"", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5])
        .print();
    Line().fixedf("VLANId=\"%u\"", vlan).print();
    // The frame size is constant text and is not read from the device.
    Line().fixedf("MaxFrameSize=\"%u %s\"", 2500u, "Baby Jumbo").print();
    // Only the exact value 0x8000 reads FPMA; a mode with further bits set, such as 0x8001, reads
    // SPMA.
    Line().fixedf("AddressingMode=\"%s\"/>", mode == 0x8000 ? "FPMA" : "SPMA").print();
    tavpPrint("</FCoE>");
    frame.close();
    return 0;
}

// A null device returns 8 without printing a status message, so the caller has to report it. A
// null list is valid and gives a frame without entries.
ZC_EXPORT uint32_t XML_EmitFCoELinkStatusResult(const CoreDevice *dev, const LinkStatusEntry *list, uint32_t head,
                                                uint32_t hba)
{
    if (dev == nullptr)
        return 8;
    ResultFrame frame(dev, head, hba);
    for (const LinkStatusEntry *e = list; e != nullptr; e = e->Next) {
        std::string name = cli_xml::field(e->acDevType, sizeof(e->acDevType));
        Line()
            .fixed("\t\t<LinkStatus PortName=\"")
            .value(name.c_str())
            .fixedf("(%s)\"", cli_xml::wwn(e->acPortWWN).c_str())
            .print();
        Line().fixedf("\t\tLinkFailure=\"%u\"", e->lLinkFailureCount).print();
        // The type text decides how the counters are labelled. For "Port" entries the
        // loss-of-sync, invalid-CRC and primitive-sequence fields appear as VirtLinkFailure,
        // SymbolError and FrameCheck, and signal loss is left out.
        if (striscmp(name.c_str(), "Port") == 0) {
            Line().fixedf("\t\tVirtLinkFailure=\"%u\"", e->lLossOfSyncCount).print();
            Line().fixedf("\t\tSymbolError=\"%u\"", e->lInvalidCRCCount).print();
            Line().fixedf("\t\tFrameCheck=\"%u\"", e->lPrimitiveSeqProtocolErrorCount).print();
        } else {
            Line().fixedf("\t\tSyncLoss=\"%u\"", e->lLossOfSyncCount).print();
            Line().fixedf("\t\tSignalLoss=\"%u\"", e->lLossOfSignalCount).print();
            Line().fixedf("\t\tInvalidCRC=\"%u\"", e->lInvalidCRCCount).print();
        }
        // The time stamp text is carried in acReservedStatus, so that field is not free for other
        // use.
        Line()
            .fixed("\t\tTimeStamp=\"")
            .value(e->acReservedStatus, sizeof(e->acReservedStatus))
            .fixed("\"/>")
            .print();
    }
    frame.close();
    return 0;
}

// The return value is 8 without a device, -1 without a reading and otherwise the Result kept in
// the reading. A reading that carries a nonzero Result is still printed in full.
ZC_EXPORT int32_t XML_EmitHBAThermalTempInfo(const CoreDevice *dev, const ChipTemperatureReading *r, uint32_t head,
                                             uint32_t hba)
{
    if (dev == nullptr) {
        XML_EmitStatusMessage(1, kNoHba, 0, head, hba);
        return 8;
    }
    ResultFrame frame(dev, head, hba);
    Line().fixedf("\t\t<Statistics PortID=\"%s\"", cli_xml::port_id(dev->DevicePortProperty.PortId).c_str()).print();
    if (r == nullptr) {
        // No reading: the start tag is closed without values.
        tavpPrint("\t\t/>");
        frame.close();
        return -1;
    }
    Line().fixed("\t\tTimeStamp=\"").value(r->Time, sizeof(r->Time)).fixed("\"").print();
    Line().fixedf("\t\tTemperature=\"%d.%d\"", r->Temperature, r->Fraction).print();
    Line().fixedf("\t\tStatus=\"%s\"/>", thermal_status_text(r->Status)).print();
    frame.close();
    return r->Result;
}

// Asks the driver for the PCI address and falls back to the one in the device record if that
// fails. Both cases return 0; the difference shows only in the status message, which is printed
// when head is set, and in the debug log.
ZC_EXPORT uint32_t XML_EmitHbaPCIFunction(const CoreDevice *dev, uint32_t head, uint32_t hba)
{
    if (dev == nullptr) {
        XML_EmitStatusMessage(1, "Adapter not found!", 0, 1, 1);
        return 8;
    }
    if (head != 0)
        XML_EmitMainHeader();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    DeviceChipProperty chip;
    memset(&chip, 0, sizeof(chip));
    SDStatus st = SDGetHbaDeviceChipProperty(dev->DeviceHandle, &chip);
    uint32_t bus, devfn;
    if (st == 0) {
        bus = chip.PciBus;
        devfn = chip.PciDevFn;
    } else {
        CoreLogMessage(CORE_MSG_DEBUG, "XML_EmitHbaPCIFunction: SDGetHbaDeviceChipProperty failed (0x%x) (%s)", st,
                       SDGetErrorString(st));
        bus = dev->DeviceChipProperty.PciBus;
        devfn = dev->DeviceChipProperty.PciDevFn;
    }
    tavpPrint("<PCIFunction>");
    Line().fixedf("\t\t<PCI BusNum=\"%d\"/>", bus & 0xFF).print();
    // PciDevFn packs the device number into bits 3 to 7 and the function into bits 0 to 2, as
    // usual for PCI. A value of 0x19 gives device 3 and function 1.
    Line().fixedf("\t\t<PCI DeviceNum=\"%d\"/>", (devfn & 0xFF) >> 3).print();
    Line().fixedf("\t\t<PCI FunctionNum=\"%d\"/>", devfn & 0x7).print();
    tavpPrint("</PCIFunction>");
    if (hba != 0)
        XML_EmitHBAHeaderFooter(nullptr, 0, 1);
    if (head != 0) {
        if (st == 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
        else
            XML_EmitStatusMessage(1, "Unable to read the PCI address of the HBA; the values are the ones kept", 0,
                                  0, 0);
        XML_EmitMainFooter();
    }
    return 0;
}
