// An adapter's identity and versions as elements of the command-line XML
// report: the VPD walk, flash component and single image versions, aliases,
// SerDes text, SmartSAN state, FCF primary VLAN settings and the
// all-adapters VPD, flash and PCI function loops.
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>

#include "../config/vpd.h"
#include "../flashupdate/flashupdate.h"
#include "../inventory/inventory.h"
#include "state/option_state.h"
#include "xml_writers.h"

using cli_xml::Line;
using cli_xml::ResultFrame;

namespace {

// Buffer size, read size and walk limit all use this value and must stay equal.
constexpr uint32_t kVpdSize = 512;
// The first three tags are followed by a two-byte length, low byte first; the end tag stands
// alone.
constexpr uint8_t kTagId = 0x82, kTagReadOnly = 0x90, kTagReadWrite = 0x91, kTagEnd = 0x78;
constexpr const char *kNotFound = "Adapter not found!";
constexpr const char *kNoHba = "No compatible HBA(s) found in current system !";

struct VpdKeyword {
    // Only the first two characters are compared.
    const char *key;
    const char *format; // the line up to the value's opening quote
    // When set, the keyword is dropped for chip kinds above 12.
    bool old_chip_only;
};

// RM, V9 and VV share one format text on purpose of the walk: it tracks written attributes by that
// text, so whichever comes first in the image supplies FlashImageVersion.
constexpr VpdKeyword kVpdKeywords[] = {
    {"PN", "\t\tPartNumber=\"", false},
    {"EC", "EnginerringDateCode=\"", false},
    {"SN", "SerialNumber=\"", false},
    {"V0", "MiscInformation=\"", false},
    {"V2", "ManufacturingDateCode=\"", false},
    {"MN", "ManufacturingId=\"", false},
    {"V1", "EFIDriverVersion=\"", true},
    {"V3", "FirmwareVersion=\"", true},
    {"V4", "BIOSVersion=\"", true},
    {"V5", "FCodeVersion=\"", true},
    {"RM", "FlashImageVersion=\"", false},
    {"V9", "FlashImageVersion=\"", false},
    {"VV", "FlashImageVersion=\"", false},
    {"FC", "FcCode=\"", false},
    {"FN", "FRUNumber=\"", false},
    {"YA", "AssetTag=\"", false},
};

// A null result covers two cases, an unknown key and a known one that does not apply to a new
// chip; callers skip the field in both.
const VpdKeyword *vpd_keyword(const uint8_t *field, uint32_t new_chip)
{
    for (const VpdKeyword &k : kVpdKeywords)
        if (field[0] == (uint8_t)k.key[0] && field[1] == (uint8_t)k.key[1])
            return (k.old_chip_only && new_chip != 0) ? nullptr : &k;
    return nullptr;
}

// The value is raw image bytes without a terminator, hence the explicit length. The closing quote
// is added here, which is why prefixes must end with the opening one.
void vpd_line(const char *prefix, const uint8_t *value, uint32_t length)
{
    Line().fixed(prefix).value(reinterpret_cast<const char *>(value), length).fixed("\"").print();
}

// Kind 12 gives 0 and kind 13 gives 1. A null device counts as new, so the attributes for old
// chips are left out.
uint32_t new_chip_flag(const CoreDevice *dev) { return (dev == nullptr || CoreGetKZPType(dev) > 12) ? 1 : 0; }

// Walks the image: the identifier opens the element, each known keyword
// adds one attribute line. An attribute already written is not repeated
// and a field before the identifier opens an empty one, so the element
// the caller closes stays well-formed.
void vpd_walk(const CoreDevice *dev, const uint8_t *vpd, uint32_t size)
{
    uint32_t new_chip = new_chip_flag(dev);
    bool opened = false;
    std::set<std::string> written;
    uint32_t at = 0;
    // Stops at the end tag or at the buffer's end. Each pass moves at least three bytes forward,
    // so a zero-filled tail cannot hold the loop.
    while (at < size && vpd[at] != kTagEnd) {
        uint8_t tag = vpd[at];
        // Only the three header bytes of a section are skipped, not its content, so the keywords
        // inside it are visited as fields of their own.
        if (tag == kTagReadOnly || tag == kTagReadWrite) {
            at += 3;
            continue;
        }
        uint32_t length;
        if (tag == kTagId) {
            // The length follows the tag with its low byte first: 0x2C 0x00 means 44, and the walk
            // then moves on by 47. If the length bytes would lie past the end, 0 is used.
            length = at + 2 < size ? vpd[at + 1] + 256u * vpd[at + 2] : 0;
        } else {
            // A keyword field is two key bytes and one length byte, so its length sits at offset 2
            // and cannot exceed 255.
            length = at + 2 < size ? vpd[at + 2] : 0;
        }
        // Limits what is printed to what the buffer holds. A field at 400 with length 200 has room
        // for 512 - 403 = 109 bytes, so 109 are shown.
        uint32_t room = at + 3 <= size ? size - (at + 3) : 0;
        uint32_t shown = length < room ? length : room;
        if (tag == kTagId) {
            if (!opened)
                vpd_line("\t\t<VPD ProductIdentifier=\"", vpd + at + 3, shown);
            opened = true;
        } else if (at + 1 < size) {
            // The check above guarantees that both key bytes can be read.
            const VpdKeyword *k = vpd_keyword(vpd + at, new_chip);
            // The set is keyed by the format text, not the key, so V9 after RM is skipped although
            // the keys differ. The first occurrence in the image wins.
            if (k != nullptr && written.insert(k->format).second) {
                if (!opened)
                    tavpPrint("\t\t<VPD ProductIdentifier=\"\"");
                opened = true;
                vpd_line(k->format, vpd + at + 3, shown);
            }
        }
        // Uses the full stated length, not the shortened one, so an overlong field ends the walk
        // instead of having its bytes read as new fields.
        at += 3 + length;
    }
    // Even an image with no usable field opens the element, because the caller prints the closing
    // mark regardless.
    if (!opened)
        tavpPrint("\t\t<VPD ProductIdentifier=\"\"");
}

struct VpdOutcome {
    // Zero means the element was written; otherwise text holds the message for the status line.
    uint32_t rc = 0;
    char text[256] = {0};
};

void vpd_read_error(VpdOutcome &o, const CoreDevice *dev, uint32_t st)
{
    o.rc = 160;
    snprintf(o.text, sizeof(o.text), "Unable to read VPD of this HBA %u). Error=(x%x) (%s)!", dev->DeviceInstance, st,
             SDGetErrorString(st));
}

// The image read into a zero-filled buffer; null after the outcome is set.
uint8_t *read_vpd(const CoreDevice *dev, VpdOutcome &o, SDStatus &st)
{
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(kVpdSize));
    if (buf == nullptr) {
        o.rc = 115;
        snprintf(o.text, sizeof(o.text), "Unable to allocate memory!");
        return nullptr;
    }
    // The size is passed by address, but what comes back in it is not used: the checks and the
    // walk cover the whole buffer, whose unread tail is zero.
    uint32_t size = kVpdSize;
    st = SDGetVpd(dev->DeviceHandle, 0, buf, &size);
    return buf;
}

// Whether an image read for the first form may be walked; when not, the
// outcome says why.
bool first_form_valid(const CoreDevice *dev, const uint8_t *buf, VpdOutcome &o)
{
    // A missing start tag is only logged. A missing end tag rejects the image with 161, so the
    // walk does not run over it.
    uint32_t e = verifyVpdStartTag(buf, kVpdSize);
    if (e != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveSpecificVPDField: No start tag found (error=%d)", e);
    e = verifyVpdEndTag(buf, kVpdSize);
    if (e != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveSpecificVPDField: No end tag found (error=%d)", e);
        o.rc = 161;
        snprintf(o.text, sizeof(o.text), "VPD of HBA %u might be corrupted!", dev->DeviceInstance);
        return false;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "pVpdBuf[0]=0x%x", buf[0]);
    return true;
}

// The same for the second form, which wants the identifier tag first.
bool second_form_valid(const CoreDevice *dev, const uint8_t *buf, VpdOutcome &o)
{
    // Besides the tag, the low length byte must be 0x2C, an identifier of 44 bytes. Anything else
    // is reported as a read error with status 0 and result 160.
    if (buf[0] == kTagId && buf[1] == 0x2C)
        return true;
    vpd_read_error(o, dev, 0);
    return false;
}

// Reads, checks and prints the image, and owns the buffer: once it is allocated, every path
// reaches the CoreFree at the end. The tag is opened and closed only for an accepted image, so a
// failure prints no half element.
VpdOutcome vpd_element(bool second, const CoreDevice *dev)
{
    VpdOutcome o;
    SDStatus st = 0;
    uint8_t *buf = read_vpd(dev, o, st);
    if (buf == nullptr)
        return o;
    if (st != 0) {
        vpd_read_error(o, dev, st);
        // The second form answers the access library's status.
        if (second)
            o.rc = st;
    } else if (second ? second_form_valid(dev, buf, o) : first_form_valid(dev, buf, o)) {
        vpd_walk(dev, buf, kVpdSize);
        tavpPrint("/>");
    }
    CoreFree(buf);
    return o;
}

uint32_t hba_vpd(bool second, const CoreDevice *dev, uint32_t head, uint32_t hba)
{
    if (dev == nullptr) {
        XML_EmitStatusMessage(1, kNotFound, 0, 1, 1);
        return 8;
    }
    ResultFrame frame(dev, head, hba);
    tavpPrint("<VPD>");
    VpdOutcome o;
    // Kinds below 8 are not read at all and get an empty identifier. The first form counts that as
    // success, while the second returns 0xFFFFFFFF with a message.
    if (CoreGetKZPType(dev) < 8) {
        tavpPrint("\t\t<VPD ProductIdentifier=\"\"/>");
        if (second) {
            o.rc = 0xFFFFFFFFu;
            snprintf(o.text, sizeof(o.text), "Command not supported with current HBA");
        }
    } else {
        o = vpd_element(second, dev);
    }
    tavpPrint("</VPD>");
    // The footer and status are written by hand instead of through the frame's close(), which
    // takes no arguments and so could not be given this outcome's error text.
    XML_EmitHBAHeaderFooter(nullptr, 0, hba);
    // With head at 0 the message is dropped and only the code is returned, which is how the loop
    // over all adapters calls this.
    if (head != 0) {
        if (o.rc != 0)
            XML_EmitStatusMessage(1, o.text, 0, 0, 0);
        else
            XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
        XML_EmitMainFooter();
    }
    return o.rc;
}

// The frame of the all-adapters loops: null when the device list holds
// nothing to report, after the complete answer for that case is written.
WexoDeviceList *list_or_answer(uint32_t *rc)
{
    // A missing list and an empty one are answered differently: the first is a complete success
    // document with result 0, the second an error with result 8. The caller must then return at
    // once without printing more. When a list is returned, the result is left untouched.
    WexoDeviceList *l = GetMyDeviceList();
    if (l == nullptr) {
        XML_EmitMainHeader();
        XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
        XML_EmitMainFooter();
        *rc = 0;
        return nullptr;
    }
    if (l->DeviceHead == nullptr) {
        XML_EmitStatusMessage(1, kNoHba, 0, 1, 1);
        *rc = 8;
        return nullptr;
    }
    return l;
}

// Ends the document of a loop with one general message; which adapter failed is not named.
void end_all(uint32_t rc, const char *text)
{
    if (rc != 0)
        XML_EmitStatusMessage(1, text, 0, 0, 0);
    else
        XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
    XML_EmitMainFooter();
}

uint32_t all_vpd(bool second)
{
    uint32_t rc = 0;
    WexoDeviceList *l = list_or_answer(&rc);
    if (l == nullptr)
        return rc;
    XML_EmitMainHeader();
    // The first failure is kept: a later success must not hide it.
    for (CoreDevice *d = l->DeviceHead; d != nullptr; d = d->Next) {
        // Kinds up to 9 are passed over without affecting the result.
        if (CoreGetKZPType(d) <= 9)
            continue;
        // Head is 0 so that each adapter adds only its own part to the document opened above.
        uint32_t r = second ? XML_2_EmitHbaVPDInfo(d, 0, 1) : XML_EmitHbaVPDInfo(d, 0, 1);
        if (rc == 0)
            rc = r;
    }
    end_all(rc, "Unable to get VPD data for all HBAs!");
    return rc;
}

// Only the first component is unpadded: bytes 1, 2, 3 print as 1.02.03.
void version_line(const char *name, const uint8_t *v)
{
    Line().fixedf("\t\t%s=\"%d.%02d.%02d\"", name, v[0], v[1], v[2]).print();
}

// Writes the versions that exist only on some chip kinds: one line for 12, three for 24, five for
// 25 and 26, and eight from 27 on. Other kinds get none, so a new kind above 27 inherits the
// longest set.
void chip_version_lines(uint32_t k, const FlashComponentVersions &r)
{
    if (k == 12) {
        version_line("PreloadFwWrea", r.FwPreload);
        return;
    }
    if (k == 24) {
        version_line("MpiFirmware", r.MpiFirmware);
        version_line("PreloadFWArea", r.FwPreload);
        version_line("FCBrdCfg", r.FcBoardConfig);
        return;
    }
    if (k != 25 && k != 26 && k < 27)
        return;
    bool newest = k >= 27;
    version_line("MpiFirmware", r.MpiFirmware);
    if (newest)
        version_line("MpiSoftROM", r.MpiSoftRom);
    version_line("PEPFirmware", r.PepFirmware);
    if (newest)
        version_line("PEPSoftROM", r.PepSoftRom);
    version_line("PEPBrdCfg", r.PepBoardConfig);
    version_line("PreloadFWArea", r.FwPreload);
    version_line("FCBrdCfg", r.FcBoardConfig);
    if (newest)
        version_line("PCIeSerdes", r.PcieSerdes);
}

// Kinds above 12 take both versions from a 48-byte memo block, MBI at offset 20 and FFV at 16.
// Older kinds ask the firmware and get MBI only. If the read fails, the attributes are left out
// and no error is returned.
void multiboot_lines(CoreDevice *dev, uint32_t k)
{
    if (k > 12) {
        uint8_t *memo = static_cast<uint8_t *>(CoreZMalloc(48));
        if (memo != nullptr && GetAdapterFlashMemoBlock(dev, memo) == 0) {
            version_line("MBI", memo + 20);
            version_line("FFV", memo + 16);
        }
        CoreFree(memo);
        return;
    }
    CnaImageVersions v;
    memset(&v, 0, sizeof(v));
    if (getMBImageVersionInFirmwareFromAdapter(dev, &v) == 0)
        version_line("MBI", v.ExistingMbi);
}

// One element of a single version text.
uint32_t single_version(const CoreDevice *dev, const char *open, const char *version, const char *close,
                        uint32_t head, uint32_t hba)
{
    // The caller supplies both tags of the version element, and they must match, as nothing here
    // checks them.
    ResultFrame frame(dev, head, hba);
    tavpPrint("<Info>");
    Line().fixed("\t\t<Model>").value(cli_xml::model_text(dev).c_str()).fixed("</Model>").print();
    Line().fixed(open).value(version).fixed(close).print();
    tavpPrint("</Info>");
    frame.close();
    return 0;
}

// A null device is not an error here: the alias part is left out and the result is still 0. A
// nonzero port selects the port alias, zero the adapter alias.
uint32_t alias_info(const CoreDevice *dev, uint32_t head, uint32_t port)
{
    if (head != 0)
        XML_EmitMainHeader();
    if (dev != nullptr) {
        XML_EmitHBAHeader(dev);
        const char *element = port != 0 ? "PortAlias" : "HBAAlias";
        Line().fixedf("<%s>", element).print();
        Line().fixed("\t\t<Alias Name=\"").value(cli_xml::alias_text(dev, port).c_str()).fixed("\" />").print();
        Line().fixedf("</%s>", element).print();
        XML_EmitHBAFooter(dev);
    }
    if (head != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

} // namespace

// Prints a single field on its own. Unlike the walk, it neither remembers what was written nor
// opens the element before a keyword, so the caller has to keep that order. The length is used as
// given.
ZC_EXPORT void PrintVPDXmlField(const uint8_t *field, const uint8_t *value, uint32_t length, uint32_t new_chip)
{
    if (field == nullptr || value == nullptr)
        return;
    if (field[0] == kTagId) {
        vpd_line("\t\t<VPD ProductIdentifier=\"", value, length);
        return;
    }
    const VpdKeyword *k = vpd_keyword(field, new_chip);
    if (k != nullptr)
        vpd_line(k->format, value, length);
}

// Leaves the VPD element open for the caller to close. The image must be at least kVpdSize bytes
// long, since no size is passed in.
ZC_EXPORT void PrintVdpXML(const CoreDevice *dev, const uint8_t *vpd)
{
    if (vpd != nullptr)
        vpd_walk(dev, vpd, kVpdSize);
}

ZC_EXPORT uint32_t XML_2_EmitHbaVPDInfo(const CoreDevice *dev, uint32_t head, uint32_t hba)
{
    return hba_vpd(true, dev, head, hba);
}

ZC_EXPORT uint32_t XML_EmitHbaVPDInfo(const CoreDevice *dev, uint32_t head, uint32_t hba)
{
    return hba_vpd(bXmlOutPut2 != 0, dev, head, hba);
}

ZC_EXPORT uint32_t XML_2_EmitAllHBAsVPDData(void) { return all_vpd(true); }

ZC_EXPORT uint32_t XML_EmitAllHBAsVPDData(void) { return all_vpd(bXmlOutPut2 != 0); }

ZC_EXPORT uint32_t XML_EmitHbaFlashComponentsVersion(const CoreDevice *cdev, uint32_t head, uint32_t hba)
{
    if (cdev == nullptr) {
        XML_EmitStatusMessage(1, kNotFound, 0, 1, 1);
        return 8;
    }
    // Needed because the flash readers called below take a device that is not const.
    CoreDevice *dev = const_cast<CoreDevice *>(cdev);
    uint32_t k = CoreGetKZPType(dev);
    ResultFrame frame(dev, head, hba);
    tavpPrint("<Flash>");
    tavpPrint("<Info ");
    multiboot_lines(dev, k);
    FlashComponentVersions r;
    // Cleared first, so a component that the read does not fill prints as 0.00.00. The version
    // lines are written even if the read fails; the returned code is what tells the caller.
    memset(&r, 0, sizeof(r));
    uint32_t rc = GetAdapterFlashComponentsVersion(dev, reinterpret_cast<uint8_t *>(&r));
    version_line("Bios", r.Bios);
    version_line("FCode", r.FCode);
    version_line("EFI", r.Efi);
    version_line("RiscFirmware", r.RiscFirmware);
    chip_version_lines(k, r);
    tavpPrint(" />");
    tavpPrint("</Flash>");
    frame.close();
    return rc;
}

ZC_EXPORT uint32_t XML_EmitAllHbasFlashComponentsVersion(void)
{
    uint32_t rc = 0;
    WexoDeviceList *l = list_or_answer(&rc);
    if (l == nullptr)
        return rc;
    XML_EmitMainHeader();
    char previous[32] = {0};
    for (CoreDevice *d = l->DeviceHead; d != nullptr; d = d->Next) {
        // Virtual ports are skipped before the serial is touched, so they do not disturb the
        // comparison between neighbours.
        if (isVirtualPortHBA(d) != 0)
            continue;
        char serial[32] = {0};
        GetAdapterSerialNo(d, serial);
        serial[sizeof(serial) - 1] = '\0';
        // Ports of one adapter share a serial, and its flash is reported once. Only the device
        // just before is compared, so this relies on such ports being adjacent: serials A, A, B, A
        // give three elements.
        if (striscmp(serial, previous) != 0) {
            uint32_t r = XML_EmitHbaFlashComponentsVersion(d, 0, 1);
            if (rc == 0)
                rc = r;
        }
        core_copy(previous, sizeof(previous), serial);
    }
    end_all(rc, "Unable to get flash components version of all HBAs!");
    return rc;
}

ZC_EXPORT uint32_t XML_EmitDisplayHbaMultibootVersion(const CoreDevice *dev, const char *version, uint32_t head,
                                                      uint32_t hba)
{
    return single_version(dev, "\t\t<MBIVersion>", version, "</MBIVersion>", head, hba);
}

ZC_EXPORT uint32_t XML_EmitDisplayHbaCRBInitVersion(const CoreDevice *dev, const char *version, uint32_t head,
                                                    uint32_t hba)
{
    return single_version(dev, "\t\t<CRBInitVersion>", version, "</CRBInitVersion>", head, hba);
}

ZC_EXPORT uint32_t XML_EmitDisplayHbaFFVVersion(const CoreDevice *dev, const char *version, uint32_t head,
                                                uint32_t hba)
{
    return single_version(dev, "\t\t<FFV>", version, "</FFV>", head, hba);
}

ZC_EXPORT uint32_t XML_EmitDisplayHbaPegtuneVersion(const CoreDevice *dev, const char *version, uint32_t head,
                                                    uint32_t hba)
{
    return single_version(dev, "\t\t<PegtuneVersion>", version, "</PegtuneVersion>", head, hba);
}

ZC_EXPORT uint32_t XML_EmitDisplayImageMultibootVersion(const char *file, const char *version, uint32_t head)
{
    if (head != 0)
        XML_EmitMainHeader();
    tavpPrint("<Info>");
    // Without a file name both texts fall back to fixed values, and the version argument is not
    // looked at.
    Line().fixed("\t\t<MBIFile>").value(file != nullptr ? file : "N/A").fixed("</MBIFile>").print();
    Line()
        .fixed("\t\t<MBIVersion>")
        .value(file != nullptr ? version : "0.00.00")
        .fixed("</MBIVersion>")
        .print();
    tavpPrint("</Info>");
    if (head != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

ZC_EXPORT uint32_t XML_2_EmitAliasInfo(const CoreDevice *dev, uint32_t head, uint32_t port)
{
    return alias_info(dev, head, port);
}

ZC_EXPORT uint32_t XML_EmitAliasInfo(const CoreDevice *dev, uint32_t head, uint32_t port)
{
    if (bXmlOutPut2 != 0)
        return XML_2_EmitAliasInfo(dev, head, port);
    return alias_info(dev, head, port);
}

ZC_EXPORT uint32_t XML_EmitReadAdaptersSerdesParams(const CoreDevice *dev)
{
    if (dev == nullptr) {
        XML_EmitStatusMessage(1, kNoHba, 0, 1, 1);
        return 8;
    }
    XML_EmitMainHeader();
    // One byte more than is read, so the text keeps a terminating zero even if all 256 bytes are
    // filled.
    char buf[257] = {0};
    uint32_t rc = 0;
    if (SDReadSerdesParams(dev->DeviceHandle, buf, 256) != 0) {
        // The failure is reported inside the document already opened, and the footer below closes
        // it on both paths.
        XML_EmitStatusMessage(1, "Unable to read serdes parameter!", 0, 0, 0);
        rc = 700;
    } else {
        tavpPrint("<Serdes>");
        Line().fixed("\t\t<Read Params=\"").value(buf, 256).fixed("\"/>").print();
        tavpPrint("</Serdes>");
        XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
    }
    XML_EmitMainFooter();
    return rc;
}

ZC_EXPORT uint32_t XML_EmitGetSmartSANFCStatus(const CoreDevice *dev, uint32_t state, uint32_t head, uint32_t hba)
{
    ResultFrame frame(dev, head, hba);
    tavpPrint("<SmartSANInfo>");
    // Only the low byte counts, so 0x101 is also Enabled, and any low byte other than 1 is
    // Disabled.
    Line().fixedf("<SmartSAN>%s</SmartSAN>", (state & 0xFF) == 1 ? "Enabled" : "Disabled").print();
    tavpPrint("</SmartSANInfo>");
    frame.close();
    return 0;
}

ZC_EXPORT uint32_t XML_DisplayFCFPrimaryVLanIdSettings(const CoreDevice *dev, int32_t vlan, uint32_t selection,
                                                       uint32_t head, uint32_t hba)
{
    // A missing device returns 9 here, not the 8 used by the other functions, and prints a message
    // only when the caller asked for the whole document.
    if (dev == nullptr) {
        if (head != 0) {
            XML_EmitMainHeader();
            XML_EmitStatusMessage(1, kNoHba, 0, 0, 1);
        }
        return 9;
    }
    ResultFrame frame(dev, head, hba);
    tavpPrint("<FCF>");
    Line().fixedf("<PrimaryVLANId>%d</PrimaryVLANId>", vlan).print();
    // Only the low byte is printed: 0x100 shows as 0.
    Line()
        .fixedf("<PrimaryVLANIdSelectionEnable>%d</PrimaryVLANIdSelectionEnable>", (int)(selection & 0xFF))
        .print();
    tavpPrint("</FCF>");
    frame.close();
    return 0;
}

ZC_EXPORT uint32_t XML_EmitAllAdaptersPCIFunction(void)
{
    uint32_t rc = 0;
    WexoDeviceList *l = list_or_answer(&rc);
    if (l == nullptr)
        return rc;
    XML_EmitMainHeader();
    // Nothing is taken back from the single calls, so the document always ends with the success
    // status once the list has devices.
    for (CoreDevice *d = l->DeviceHead; d != nullptr; d = d->Next)
        XML_EmitHbaPCIFunction(d, 0, 1);
    XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
    XML_EmitMainFooter();
    return 0;
}
