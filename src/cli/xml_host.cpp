// The host, the adapter list and a port's general information as elements
// of the command-line XML report, in both forms. The general information
// refreshes the port's status and writes the fabric names it reads back
// into the device record.
#include <stdio.h>
#include <string.h>

#include "../inventory/inventory.h"
#include "../stats/port_stats.h"
#include "state/option_state.h"
#include "xml_writers.h"

namespace cli_xml {

// Writes one attribute on a line of its own, inside a start tag that the caller has opened and has
// to close. The quotes come from here, so values are passed without them.
void attr(const char *name, const std::string &value)
{
    Line().fixedf("\t\t%s=\"", name).value(value.c_str()).fixed("\"").print();
}

// Reads text from a fixed-size record field. The length is bounded by the field size, so a field
// filled to its last byte without a terminator doesn't run into the next one. A null pointer gives
// an empty string.
std::string field(const char *text, size_t size)
{
    return text != nullptr ? std::string(text, strnlen(text, size)) : std::string();
}

// Writes two lower-case digits for each byte in array order, so the bytes 0A FF become "0aff". The
// three-byte buffer holds the two digits and the terminator.
std::string hex(const uint8_t *bytes, size_t n)
{
    std::string out;
    char t[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(t, sizeof(t), "%02x", bytes[i]);
        out += t;
    }
    return out;
}

// Runs a record text through CleanStr in a zero-filled buffer one byte longer than the text. An
// empty text or a nonzero return from CleanStr gives an empty string, so callers see no error.
std::string cleaned(const char *text, size_t size)
{
    std::string raw = field(text, size);
    std::string out(raw.size() + 1, '\0');
    if (raw.empty() || CleanStr(raw.c_str(), &out[0]) != 0)
        return "";
    // Rebuilding from c_str cuts the string at its first zero byte. Returning the buffer itself
    // would carry the unused zeros along as part of the length.
    return std::string(out.c_str());
}

} // namespace cli_xml

using cli_xml::attr;
using cli_xml::Line;

namespace {

// Host information record: host name, OS type and version, access-library
// and failover API version texts.
constexpr size_t kHostName = 0, kHostOsType = 64, kHostOsVersion = 128, kHostNlxApi = 260, kHostFoApi = 328;
// The number of bytes read at most from each host text. The offsets above leave at least this much
// room between one field and the next.
constexpr size_t kHostText = 64;

// One row of a code table. The texts are string literals, so the pointers that text_of returns
// stay valid for the life of the program.
struct CodeText {
    uint32_t code;
    const char *text;
};

// Searches from the top and returns the first match, or the caller's fallback for a code that
// isn't listed. Row order therefore matters only if a code is listed twice.
const char *text_of(const CodeText *rows, size_t n, uint32_t code, const char *other)
{
    for (size_t i = 0; i < n; i++)
        if (rows[i].code == code)
            return rows[i].text;
    return other;
}

// Takes the row count from the array type, so a table can gain rows without a count to keep in
// step.
template <size_t N> const char *text_of(const CodeText (&rows)[N], uint32_t code, const char *other)
{
    return text_of(rows, N, code, other);
}

// The codes are matched as whole values, not as bits. The hex digits read like the decimal speed:
// 0x16 is 16 Gbps and 0x32 is 32 Gbps, although their numeric values are 22 and 50.
constexpr CodeText kSpeeds[] = {
    {0x1, "1 Gbps"},   {0x2, "2 Gbps"},   {0x4, "4 Gbps"},   {0x8, "8 Gbps"},   {0x10, "10 Gbps"},
    {0x16, "16 Gbps"}, {0x20, "20 Gbps"}, {0x32, "32 Gbps"}, {0x64, "64 Gbps"},
};

// Codes 7 to 14 have no row and come out as "Reserved" through link_integrity_text, while 0 has a
// text of its own, "Unknown".
constexpr CodeText kLinkIntegrityTypes[] = {
    {0, "Unknown"},
    {1, "Link Failure"},
    {2, "Loss-of-Synchronization"},
    {3, "Loss-of-Signal"},
    {4, "Primitive Sequence Protocol Error"},
    {5, "Invalid Transmission Word"},
    {6, "Invalid CRC"},
    {15, "Device Specific"},
};

constexpr CodeText kDeliveryReasons[] = {{0, "Unknown"}, {1, "Timeout"}, {2, "Unable to Route"}, {15, "Device Specific"}};

constexpr CodeText kCongestionTypes[] = {
    {0, "Clear"}, {1, "Lost Credit"}, {2, "Credit Stall"}, {3, "Oversubscription"}, {15, "Device Specific"},
};

// Code 0 is a real row and reads "None". A value such as 1 isn't listed and reads "Reserved".
constexpr CodeText kSeverities[] = {{0xF1, "Warning"}, {0xF7, "Alarm"}, {0, "None"}};

// Keyed by the return code of the temperature query, not by anything in the record. Code 0 is
// success and is handled before this table is used.
constexpr CodeText kTemperatureFailures[] = {
    {0x79, "Unsupported Hardware"},
    {0x73, "Memory Error"},
    {0x25B, "Firmware mailbox failed"},
    {0x25C, "Firmware mailbox unsupported"},
};

// Return codes of the lockdown query. The listed 0xDD reads "Unknown", whereas an unlisted code
// reads "N/A", so the two cases can be told apart in the report.
constexpr CodeText kLockdownFailures[] = {
    {0xDE, "Unsupported firmware"}, {0xDF, "Unsupported driver"}, {0xDD, "Unknown"}};

const char *speed_text(uint32_t code) { return text_of(kSpeeds, code, "Unknown"); }

// Topology has two known codes, 1 and 2. The wording is left to the caller because the connection
// mode and the port type describe the same code in different words.
const char *topology_text(uint8_t t, const char *one, const char *two, const char *other)
{
    return t == 1 ? one : t == 2 ? two : other;
}

// Here the speeds are a bit mask, unlike the single code in kSpeeds.
std::string supported_speed_text(uint8_t bits)
{
    // The index is the bit number, and it isn't in order of speed: bit 2 is 10 and bit 3 is 4. A
    // mask of 0x38 has bits 3, 4 and 5 set and gives "4 8 16 Gbps". Sorting this list would change
    // what the bits mean.
    static const char *const kBits[] = {"1 ", "2 ", "10 ", "4 ", "8 ", "16 ", "32 ", "64 "};
    std::string s;
    for (int b = 0; b < 8; b++)
        if ((bits & (1u << b)) != 0)
            s += kBits[b];
    return s + "Gbps";
}

// The first part is written as it is and the others with at least two digits, so 2, 5, 7 becomes
// "2.05.07". The longest case, "255.255.255", fits the 16 bytes.
std::string version3(const uint8_t *v)
{
    char t[16];
    snprintf(t, sizeof(t), "%d.%02d.%02d", v[0], v[1], v[2]);
    return t;
}

// The two-part form: 3, 9 becomes "3.09", and a third byte isn't read.
std::string version2(const uint8_t *v)
{
    char t[16];
    snprintf(t, sizeof(t), "%d.%02d", v[0], v[1]);
    return t;
}

// Views a version word as its bytes in memory order, so the first version part is the byte at the
// lowest address. The pointer refers to the word passed in and is valid only as long as that word,
// which is why the parameter is a reference and not a copy.
const uint8_t *bytes_of(const uint32_t &word) { return reinterpret_cast<const uint8_t *>(&word); }

// The version texts both forms of the general information write.
struct Versions {
    std::string rom;      // option-ROM text, cleaned, "N/A" when it adds up to 0
    std::string firmware; // running firmware text, cleaned
    // Each of these reads "N/A" when its bit in the option-ROM flags is clear, so the version word
    // behind it is used only if the flags vouch for it.
    std::string fcode, efi, flash_firmware, flash_mpi, flash_pep;
    // Decides, together with the chip type, whether the forms write an EFI line or the boot-code
    // line first.
    bool ia64;

    // Works out all texts once, so both forms differ only in which ones they print and under which
    // names. The value k is the chip type from CoreGetKZPType.
    Versions(const CoreDevice *dev, uint32_t k)
    {
        const DeviceNodeProperty &n = dev->DeviceNodeProperty;
        // Only the low byte of the flags counts. As an example, 0x5 has bits 0x1 and 0x4 set, so
        // the flash firmware and FCode versions are filled in and EFI, MPI and PEP read "N/A".
        uint32_t flags = n.OptionRomFlags & 0xFF;
        char t[64] = {0};
        // getVersion changes the text in place, so it gets a writable copy and the record itself
        // stays as it was.
        core_copy(t, sizeof(t), cli_xml::cleaned(n.OptionRomVersion, sizeof(n.OptionRomVersion)).c_str());
        getVersion(t);
        rom = t;
        firmware = cli_xml::cleaned(n.FirmwareVersion, sizeof(n.FirmwareVersion));
        // Chip types up to 7 have a three-part FCode version and later ones a two-part version.
        // The bytes 4, 3, 2 give "4.03.02" for type 7 and "4.03" for type 8.
        std::string fc = k <= 7 ? version3(bytes_of(n.FCodeVersion)) : version2(bytes_of(n.FCodeVersion));
        fcode = (flags & 0x4) != 0 ? fc : "N/A";
        efi = (flags & 0x2) != 0 ? version2(bytes_of(n.EfiVersion)) : "N/A";
        flash_firmware = (flags & 0x1) != 0 ? version3(bytes_of(n.FlashFirmwareVersion)) : "N/A";
        flash_mpi = (flags & 0x20) != 0 ? version3(bytes_of(n.FlashMpiVersion)) : "N/A";
        flash_pep = (flags & 0x40) != 0 ? version3(bytes_of(n.FlashPepVersion)) : "N/A";
        ia64 = isHostSystemType("ia64") != 0;
    }

    // The boot-code line of a host that is not ia64 (or an ia64 host's
    // early chips).
    void boot_code_line() const
    {
        // The same option-ROM text goes out under one of two names, depending on whether
        // isFcodeVersion accepts it. On an ia64 host the line is BIOSVersion in either case.
        if (!ia64 && isFcodeVersion(rom.c_str()) != 0)
            attr("FCodeVersion", rom);
        else
            attr("BIOSVersion", rom);
    }
};

// A firmware that does not run reports all three bytes as 0xFF.
std::string running_mpi_text(const uint8_t *v)
{
    if (v[0] == 0xFF && v[1] == 0xFF && v[2] == 0xFF)
        return "Not Running";
    return version3(v);
}

} // namespace

namespace cli_xml {

// Asks the first source and turns to the second only when the first leaves the text empty. Both
// write into the same zeroed buffer, so if neither finds a number the result is an empty string.
std::string serial_number(const CoreDevice *dev)
{
    char sn[32] = {0};
    GetAdapterSerialNo(dev, sn);
    if (sn[0] == '\0')
        GetAdapterSerialNoFromAPIs(dev, sn);
    return cli_xml::field(sn, sizeof(sn));
}

// Kind 0 is used for the adapter's alias and kind 1 for the port's. The returned length, not a
// terminator, tells how much of the buffer is text.
std::string alias_text(const CoreDevice *dev, uint32_t kind)
{
    char alias[258] = {0};
    uint32_t len = GetAdapterAlias(dev, alias, kind);
    // Lengths of 0 and above 256 both count as no alias. The upper limit also keeps the terminator
    // below within the 258 bytes: at a length of 256 it lands on index 256.
    if (len == 0 || len > 256)
        return "";
    alias[len] = '\0';
    return alias;
}

// These four share the fallback "Reserved" and are visible outside this file through cli_xml, so
// other writers can use the same wording for the same codes.
const char *link_integrity_text(uint32_t code) { return text_of(kLinkIntegrityTypes, code, "Reserved"); }
const char *delivery_reason_text(uint32_t code) { return text_of(kDeliveryReasons, code, "Reserved"); }
const char *congestion_type_text(uint32_t code) { return text_of(kCongestionTypes, code, "Reserved"); }
const char *severity_text(uint32_t code) { return text_of(kSeverities, code, "Reserved"); }

// Bit 0x1 has to be set before the others count: 0x6 still reads "RDF Reject". Bit 0x4 is tested
// before 0x2, so 0x7 takes the text for 0x4, and 0x1 alone reads "RDF Completed".
const char *fabric_connection_text(uint32_t mode)
{
    if ((mode & 0x1) == 0)
        return "RDF Reject";
    if ((mode & 0x4) != 0)
        return "RDF Connected (Cisco)";
    if ((mode & 0x2) != 0)
        return "RDF Connected (Brocade)";
    return "RDF Completed";
}

} // namespace cli_xml

namespace {

using cli_xml::alias_text;
using cli_xml::serial_number;

// Writes nothing for an adapter that isFCoECNA turns down, so the attribute is missing rather than
// empty. The address buffer starts as zeros.
void mac_line(const CoreDevice *dev)
{
    if (isFCoECNA(dev) == 0)
        return;
    uint8_t mac[6] = {0};
    GetDeviceMacAddress(dev, mac);
    Line()
        .fixedf("\t\tMACAddress=\"%02x:%02x:%02x:%02x:%02x:%02x\"", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5])
        .print();
}

// The block of names common to both forms. The MAC line sits between WWPN and PortID when there is
// one.
void names_lines(const CoreDevice *dev)
{
    Line().fixedf("\t\tWWNN=\"%s\"", cli_xml::wwn(dev->DeviceNodeProperty.WWNN).c_str()).print();
    Line().fixedf("\t\tWWPN=\"%s\"", cli_xml::wwn(dev->DevicePortProperty.WWPN).c_str()).print();
    mac_line(dev);
    Line().fixedf("\t\tPortID=\"%s\"", cli_xml::port_id(dev->DevicePortProperty.PortId).c_str()).print();
}

// The host NQN is written whole: a cut NQN would leave the quote open.
void host_nqn_line(const char *nqn, size_t size)
{
    Line().fixed("\t\tHostNQN=\"").value(nqn, size).fixed("\"").print(kHostText + 6 * 256);
}

void pci_lines(const CoreDevice *dev)
{
    const DeviceChipProperty &c = dev->DeviceChipProperty;
    Line().fixedf("\t\tPCIBus=\"%d\"", c.PciBus).print();
    // PciDevFn packs two numbers: the device in the bits from 3 up and the function in the low
    // three. The value 0x21 is device 4, function 1.
    Line().fixedf("\t\tPCIDevice=\"%d\"", (c.PciDevFn & 0xFF) >> 3).print();
    Line().fixedf("\t\tPCIFunction=\"%d\"", c.PciDevFn & 0x7).print();
}

// The mode comes from the topology code and the rate from the port speed, both of which belong to
// the port's record. The general-information callers therefore refresh the port status first.
void connection_lines(const CoreDevice *dev)
{
    const DevicePortProperty &p = dev->DevicePortProperty;
    attr("ActualConnectionMode", topology_text(p.Topology, "Point To Point", "Loop", "Unknown"));
    attr("ActualDataRate", speed_text(p.PortSpeed));
}

void port_type_line(const CoreDevice *dev)
{
    attr("PortType", topology_text(dev->DevicePortProperty.Topology, "NPort", "NLPort", "Unidentified"));
}

void subsystem_lines(const CoreDevice *dev)
{
    // Both subsystem lines depend on this preference, and they are left out when it reads 0.
    if (WEXOPreferenceGetKeyValue("node.hba.subsystem.display.enable", 0) == 0)
        return;
    Line().fixedf("\t\tSubsystemVendorID=\"0x%04x\"", dev->DeviceChipProperty.SubVendorId).print();
    Line().fixedf("\t\tSubsystemDeviceID=\"0x%04x\"", dev->DeviceChipProperty.SubSystemId).print();
}

// Has to be the last line of a GeneralInfo element, since it also writes the "/>" that ends the
// start tag. An attribute written after it would fall outside the element.
void status_line(CoreDevice *dev)
{
    char text[32] = {0};
    GetAdapterStatus(dev, text, (int32_t)sizeof(text));
    Line().fixed("\t\tStatus=\"").value(text, sizeof(text)).fixed("\" />").print();
}

// Writes the version attributes under the names of the first form. The running firmware line
// always appears; how many option-ROM lines follow depends on the chip type.
void first_form_versions(const CoreDevice *dev, uint32_t k)
{
    Versions v(dev, k);
    // Only an ia64 host with a chip type above 7 leads with the EFI version. An ia64 host with an
    // older chip still gets the boot-code line.
    if (v.ia64 && k > 7) {
        attr("EFIVersion", v.efi);
    } else {
        v.boot_code_line();
    }
    attr("FirmwareVersion", v.firmware);
    // Types up to 4 and type 6 get "N/A" for everything but the boot-code text, without regard to
    // the flags. Type 5 isn't in this group, so the test can't be shortened to a single limit.
    if (k <= 4 || k == 6) {
        attr("OptionROMBiosVersion", v.rom);
        attr("OptionROMFCodeVersion", "N/A");
        attr("OptionROMEFIVersion", "N/A");
        attr("OptionROMFirmwareVersion", "N/A");
        return;
    }
    attr("OptionROMBiosVersion", v.rom);
    attr("OptionROMFCodeVersion", v.fcode);
    attr("OptionROMEFIVersion", v.efi);
    // Types 5 and 7 get here too and end without a firmware line, unlike the early chips above,
    // which write it as "N/A".
    if (k > 7)
        attr("OptionROMFirmwareVersion", v.flash_firmware);
}

// The second form separates running from flash versions. For the early chips it stops after the
// running ones, where the first form fills in "N/A" lines instead.
void second_form_versions(const CoreDevice *dev, uint32_t k)
{
    Versions v(dev, k);
    if (v.ia64 && k > 7)
        attr("EFIVersion", v.efi);
    else
        v.boot_code_line();
    attr("RunningFirmwareVersion", v.firmware);
    // MPI and PEP versions are shown only for these two families. For other adapters the
    // attributes stay in the report with "N/A", and the version bytes in the record aren't used.
    bool mpi_family = isFenokHBA(dev) != 0 || isBrandolHBA(dev) != 0;
    const DeviceNodeProperty &n = dev->DeviceNodeProperty;
    attr("RunningMPIFirmwareVersion", mpi_family ? running_mpi_text(n.RunningMpiVersion) : "N/A");
    attr("RunningPEPFirmwareVersion", mpi_family ? version3(n.RunningPepVersion) : "N/A");
    if (k <= 4 || k == 6)
        return;
    attr("FlashBiosVersion", v.rom);
    attr("FlashFCodeVersion", v.fcode);
    attr("FlashEFIVersion", v.efi);
    if (k > 7)
        attr("FlashFirmwareVersion", v.flash_firmware);
    attr("FlashMPIFirmwareVersion", mpi_family ? v.flash_mpi : "N/A");
    attr("FlashPEPFirmwareVersion", mpi_family ? v.flash_pep : "N/A");
}

// Reads a fabric name, keeps it in the device record and writes its line.
void fabric_line(CoreDevice *dev, const char *name, uint8_t *kept,
                 uint32_t (*read)(const CoreDevice *, uint8_t *, uint32_t))
{
    static const uint8_t kZero[8] = {0};
    uint8_t wwn[8] = {0};
    // The buffer starts as zeros, so a read that leaves it untouched comes out as "Not connected".
    read(dev, wwn, sizeof(wwn));
    // The copy is made before the zero test, so a name kept from an earlier read is overwritten
    // also when the port is no longer connected. The target needs room for 8 bytes.
    memcpy(kept, wwn, sizeof(wwn));
    if (memcmp(wwn, kZero, sizeof(wwn)) == 0)
        attr(name, "Not connected");
    else
        Line().fixedf("\t\t%s=\"%s\"", name, cli_xml::wwn(wwn).c_str()).print();
}

void chip_lines(const CoreDevice *dev, uint32_t k)
{
    // Chip types up to 14 get neither of the two chip lines.
    if (k <= 14)
        return;
    char name[128] = {0};
    GetKZPModelName(dev->DeviceChipProperty.DeviceId, name, sizeof(name));
    attr("ChipModelName", cli_xml::field(name, sizeof(name)));
    const char *rev = GetFCChipVersionMappingStr(dev->DeviceChipProperty.ChipRevision, k);
    // The revision lookup can give null, and a string can't be built from a null pointer, so an
    // empty text takes its place.
    attr("ChipRevision", rev != nullptr ? rev : "");
}

void pcie_lines(const CoreDevice *dev)
{
    if (isPCIExpressHBA(dev) == 0)
        return;
    const DeviceChipProperty &c = dev->DeviceChipProperty;
    char t[32] = {0};
    // The link words hold the speed in bits 0 to 3 and the width in bits 4 to 9. A low part of
    // 0x83 gives width 8 and speed code 3. The capability word supplies the maximum and the status
    // word the negotiated values.
    GetPCIWidthString((c.PcieLinkCap >> 4) & 0x3F, t);
    attr("PCIeMaxBusWidth", t);
    // The one buffer serves all four texts and is cleared before each reuse, so nothing of the
    // previous text can show up in the next attribute.
    memset(t, 0, sizeof(t));
    GetPCISpeedString(c.PcieLinkCap & 0xF, t);
    attr("PCIeMaxBusSpeed", t);
    memset(t, 0, sizeof(t));
    GetPCIWidthString((c.PcieLinkStat >> 4) & 0x3F, t);
    attr("PCIeNegotiatedWidth", t);
    memset(t, 0, sizeof(t));
    GetPCISpeedString(c.PcieLinkStat & 0xF, t);
    attr("PCIeNegotiatedSpeed", t);
}

// Writes the temperature as a number, a failure text or "N/A". The query runs only for the chip
// types listed here, and type 12 also has to pass isGlapoHBA.
void temperature_line(CoreDevice *dev, uint32_t k)
{
    bool readable = (k == 12 && isGlapoHBA(dev) != 0) || k == 21 || k == 24 || k == 25;
    if (k < 12 || !readable) {
        attr("HBATemperature", "N/A");
        return;
    }
    void *rec = CoreZMalloc(64);
    // When the allocation fails the attribute is left out altogether, and the rest of the element
    // is still written.
    if (rec == nullptr)
        return;
    uint32_t rc = GetAdapterAsicBoardTemperature(dev, rec);
    if (rc == 0) {
        int16_t whole, fraction;
        // The record starts with two 16-bit numbers, the whole degrees and the fraction. They are
        // copied out bytewise, so no pointer cast is needed on the untyped memory. The values 45
        // and 5 are written as "45.5".
        memcpy(&whole, rec, 2);
        memcpy(&fraction, static_cast<uint8_t *>(rec) + 2, 2);
        Line().fixedf("\t\tHBATemperature=\"%d.%d\"", whole, fraction).print();
    } else {
        attr("HBATemperature", text_of(kTemperatureFailures, rc, "Unknown"));
    }
    // Reached after success and failure of the query alike, so the record is freed on both paths.
    CoreFree(rec);
}

// Chooses one of four attribute sets from two questions: whether the adapter has the feature, and
// whether the driver supports the second version. The set without the feature fills the texts with
// "N/A" and the seconds with 0.
void congestion_lines(CoreDevice *dev, bool feature)
{
    const DevicePortProperty &p = dev->DevicePortProperty;
    bool v2 = CoreIsDriverWithSanCongMgmtV2Support(dev) != 0;
    if (feature && !v2) {
        // One attribute for all set bits: a repeated attribute would leave
        // the element not well-formed.
        static const char *const kEvents[] = {"Congestion", "Delivery", "Link Integrity"};
        std::string events;
        // Bits 0 to 2 select the names in kEvents, with a separator only from the second name on.
        // The value 0x5 gives "Congestion, Link Integrity", and 0 leaves the text empty, which is
        // written as "Clear".
        for (int b = 0; b < 3; b++)
            if ((p.ScmCurrentEvents & (1u << b)) != 0)
                events += (events.empty() ? "" : ", ") + std::string(kEvents[b]);
        attr("LastEventNotification", events.empty() ? "Clear" : events);
        Line().fixedf("\t\tSecondsSinceLastEvent=\"%d\"", (int32_t)p.ScmSecondsSinceLastEvent).print();
        attr("LinkIntegrityEventType", cli_xml::link_integrity_text(p.ScmLinkIntegrityEventType));
        Line().fixedf("\t\tLinkIntegrityThreshold=\"%d\"", 0).print();
        attr("DeliveryReasonCode", cli_xml::delivery_reason_text(p.ScmDeliveryReason));
        attr("CongestionEventType", cli_xml::congestion_type_text(p.ScmCongestionEventType));
        Line().fixedf("\t\tCongestionEventPeriod=\"%u\"", p.ScmCongestionEventPeriod).print();
        attr("CongestionSeverity", cli_xml::severity_text(p.ScmCongestionSeverity));
    } else if (feature) {
        static const CodeText kStates[] = {{0, "Healthy"}, {1, "Congested"}};
        attr("CongestionCurrentState", text_of(kStates, p.ScmCurrentState, "Unknown"));
        attr("CongestionSeverity", cli_xml::severity_text(p.ScmCongestionSeverity));
        // A connection mode of 0 means that nothing can be said about events, so both lines read
        // "Unknown" instead of a "No" that the counters alone would suggest.
        bool fabric = CoreGetSanCongMgmtFabricConnectionMode(dev) != 0;
        attr("LinkIntegrityEvents", !fabric ? "Unknown" : p.ScmLinkIntegrityEvents != 0 ? "Yes" : "No");
        attr("DeliveryNotificationEvents", !fabric ? "Unknown" : p.ScmDeliveryEvents != 0 ? "Yes" : "No");
        Line().fixedf("\t\tSecondsSinceLastEvent=\"%d\"", (int32_t)p.ScmSecondsSinceLastEvent).print();
    } else if (!v2) {
        attr("LastEventNotification", "N/A");
        Line().fixedf("\t\tSecondsSinceLastEvent=\"%d\"", 0).print();
        attr("LinkIntegrityEventType", "N/A");
        Line().fixedf("\t\tLinkIntegrityThreshold=\"%u\"", 0u).print();
        attr("DeliveryReasonCode", "N/A");
        attr("CongestionEventType", "N/A");
        attr("CongestionEventPeriod", "N/A");
        attr("CongestionSeverity", "N/A");
    } else {
        attr("CurrentState", "N/A");
        attr("CongestionSeverity", "N/A");
        Line().fixedf("\t\tSecondsSinceLastEvent=\"%d\"", 0).print();
    }
}

void fabric_connection_line(CoreDevice *dev, bool feature)
{
    // Without the feature the mode isn't queried at all. Passing 0 to the text function instead
    // would read "RDF Reject", which says something different from "N/A".
    if (!feature) {
        attr("FabricConnectionFlags", "N/A");
        return;
    }
    attr("FabricConnectionFlags", cli_xml::fabric_connection_text(CoreGetSanCongMgmtFabricConnectionMode(dev)));
}

void lockdown_lines(CoreDevice *dev)
{
    // The position of a name is also the kind number passed to the query, so reordering the names
    // would label the answers wrongly.
    static const char *const kNames[] = {"ConfigLockdown", "FWUpdateLockdown", "MpiLockdown"};
    for (uint32_t kind = 0; kind < 3; kind++) {
        uint8_t state = 0;
        // The state counts only when the query returns 0. On any other code the text comes from
        // the failure table and the state byte is ignored.
        uint32_t rc = GetAdapterLockdownMode(dev, kind, &state);
        const char *text = rc == 0 ? (state != 0 ? "Enabled" : "Disabled") : text_of(kLockdownFailures, rc, "N/A");
        attr(kNames[kind], text);
    }
}

// The opening and closing shared by both forms of the general information.
struct GenInfoFrame {
    // Kept from the constructor because the destructor has to close exactly what was opened.
    uint32_t head, hba;
    GenInfoFrame(uint32_t h, uint32_t w) : head(h), hba(w)
    {
        if (head != 0)
            XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(nullptr, hba, 0);
    }
    // Runs when the caller returns, after status_line has ended the GeneralInfo element. Closing
    // in the destructor means that no return path after the frame is set up can leave the HBA
    // element open.
    ~GenInfoFrame()
    {
        if (hba != 0)
            tavpPrint("\t</HBA>");
        if (head != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    }
};

// Writes one line for each port in the device list and then the number of adapters, which can be
// smaller because an adapter may have several ports.
void adapter_list(bool second)
{
    WexoDeviceList *l = GetMyDeviceList();
    uint32_t same = 0;
    char prev[32] = {0};
    for (CoreDevice *d = l->DeviceHead; d != nullptr; d = d->Next) {
        char sn[32] = {0};
        GetAdapterSerialNo(d, sn);
        sn[sizeof(sn) - 1] = '\0';
        // Only the previous serial number is compared, so the count relies on the ports of one
        // adapter standing next to each other. For the serials A, A, B, B two repeats are found,
        // and 4 devices minus 2 gives 2 adapters.
        if (striscmp(sn, prev) == 0)
            same++;
        std::string wwnn = cli_xml::wwn(d->DeviceNodeProperty.WWNN), wwpn = cli_xml::wwn(d->DevicePortProperty.WWPN);
        if (second)
            Line()
                .fixedf("\t\t<HBA Instance=\"%u\" HBAModel=\"", d->DeviceInstance)
                .value(cli_xml::cleaned_model_text(d).c_str())
                .fixedf("\" HBAPort=\"%d\" WWNN=\"%s\" WWPN=\"%s\" />", (int32_t)GetPortIndex(d), wwnn.c_str(),
                        wwpn.c_str())
                .print();
        else
            Line()
                .fixedf("\t\t<HBA Port=\"%u\" WWNN=\"%s\" WWPN=\"%s\" />", d->DeviceInstance, wwnn.c_str(), wwpn.c_str())
                .print();
        // Both buffers have 32 bytes and the serial was terminated above, so the copy is a valid
        // string for the next comparison.
        memcpy(prev, sn, sizeof(prev));
    }
    Line().fixedf("\t\t<NumOfHBA>%u</NumOfHBA>", l->DeviceCount - same).print();
}

// Writes the host element with the adapter list nested in it. The host record is created here and
// deleted on every path that has one.
uint32_t sys_gen_info(bool second, uint32_t head)
{
    char *rec = static_cast<char *>(CreateNewHostInformation());
    if (head != 0)
        XML_EmitMainHeader();
    // A record that couldn't be created is treated like a failed query, with all ones as its code,
    // so a single branch handles both.
    uint32_t rc = rec != nullptr ? GetHostInformation(rec) : 0xFFFFFFFFu;
    if (rc != 0) {
        // The main header is already out at this point, so the failure still needs a status
        // message to complete the report. With head 0 only the return code tells of it.
        if (head != 0)
            XML_EmitStatusMessage(1, "Unable to query host information!", 0, 0, 1);
        if (rec != nullptr)
            DeleteHostInformation(rec);
        return rc;
    }
    tavpPrint("\t<Host>");
    Line().fixed("\t\t<Name>").value(rec + kHostName, kHostText).fixed("</Name>").print();
    Line().fixed("\t\t\t<OSType>").value(rec + kHostOsType, kHostText).fixed("</OSType>").print();
    Line().fixed("\t\t\t<OSVersion>").value(rec + kHostOsVersion, kHostText).fixed("</OSVersion>").print();
    // Only the second form names the two API versions. The failover text is written first although
    // it lies behind the other one in the record.
    if (second) {
        Line().fixed("\t\t\t<FOAPIVersion>").value(rec + kHostFoApi, kHostText).fixed("</FOAPIVersion>").print();
        Line().fixed("\t\t\t<NLXAPIVersion>").value(rec + kHostNlxApi, kHostText).fixed("</NLXAPIVersion>").print();
    }
    adapter_list(second);
    tavpPrint("\t</Host>");
    if (head != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    DeleteHostInformation(rec);
    return 0;
}

} // namespace

ZC_EXPORT void XML_2_EmitDisplayZastrelAdapters(void) { adapter_list(true); }

ZC_EXPORT void XML_EmitDisplayZastrelAdapters(void)
{
    // The plain name follows the global form switch, so callers of it get the second form when
    // that is selected. The name with the 2 ignores the switch.
    if (bXmlOutPut2 != 0) {
        XML_2_EmitDisplayZastrelAdapters();
        return;
    }
    adapter_list(false);
}

ZC_EXPORT uint32_t XML_2_EmitSysGenInfo(uint32_t head) { return sys_gen_info(true, head); }

ZC_EXPORT uint32_t XML_EmitSysGenInfo(uint32_t head)
{
    // The same switch as for the adapter list. sys_gen_info passes the chosen form on, so host and
    // adapter lines always match in form.
    if (bXmlOutPut2 != 0)
        return XML_2_EmitSysGenInfo(head);
    return sys_gen_info(false, head);
}

// A short summary taken from the record as it stands: the port status isn't refreshed and no copy
// of the device is made. It has one layout, whatever the form switch says.
ZC_EXPORT uint32_t XML_EmitHBAInformation(const CoreDevice *dev, uint32_t head, uint32_t hba)
{
    if (dev == nullptr)
        return 8;
    if (head != 0)
        XML_EmitMainHeader();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(nullptr, 1, 0);
    tavpPrint("<HBAGeneralInfo>");
    Line().fixed("\t\t<HBA Model=\"").value(cli_xml::cleaned_model_text(dev).c_str(), 63).fixed("\"").print();
    Line().fixed("\t\tAlias=\"").value(alias_text(dev, 0).c_str()).fixed("\"").print();
    Line().fixed("\t\tSerialNumber=\"").value(serial_number(dev).c_str()).fixed("\"").print();
    const char *drv = dev->DeviceDriverProperty.DriverVersion;
    Line().fixed("\t\tDriverVersion=\"").value(drv, sizeof(dev->DeviceDriverProperty.DriverVersion)).fixed("\"").print();
    const DeviceNodeProperty &n = dev->DeviceNodeProperty;
    Line()
        .fixed("\t\tDriverFirmwareVersion=\"")
        .value(cli_xml::cleaned(n.FirmwareVersion, sizeof(n.FirmwareVersion)).c_str())
        .fixed("\"/>")
        .print();
    tavpPrint("</HBAGeneralInfo>");
    // The closing steps mirror the opening ones in reverse order: first the HBA element, then the
    // status message that belongs to the main header.
    if (hba != 0)
        tavpPrint("\t</HBA>");
    if (head != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

// Writes one GeneralInfo element whose attributes come from the helpers above. The tag is opened
// first and stays open until status_line, so every call between them may write attributes only.
ZC_EXPORT uint32_t XML_2_EmitHBAGenInfo(const CoreDevice *cdev, uint32_t head, uint32_t hba)
{
    if (cdev == nullptr)
        return 8;
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(cdev, &mine);
    uint32_t k = CoreGetKZPType(dev);
    GenInfoFrame frame(head, hba);
    // The refresh has to come before the lines that read the port, such as the topology and speed.
    // Otherwise the report would describe the state at the time the record was filled.
    GetHBADevicePortStatus(dev);
    // Works on the copy and has to run before the model text is taken on the next line, since that
    // text is used twice below.
    updateModelStrForSingleBIOSHBA(dev);
    std::string model = cli_xml::cleaned_model_text(dev);
    Line().fixedf("\t\t<GeneralInfo Instance=\"%d\"", (int32_t)dev->DeviceInstance).print();
    const NvmeHostInfo &nvme = dev->DeviceNVMeHostInfo;
    host_nqn_line(nvme.HostNqn, sizeof(nvme.HostNqn));
    attr("HostID", cli_xml::hex(nvme.HostId, sizeof(nvme.HostId)));
    attr("HBAModel", model);
    // One byte more than the 128 passed to the call, so the last byte stays zero.
    char desc[129] = {0};
    GetAdapterDescription(dev, desc, 128);
    attr("Description", cli_xml::field(desc, 128));
    // The ID joins the instance number and the model with a dash: instance 2 gives "2-" followed
    // by the model text.
    Line().fixedf("\t\tHBAID=\"%u-", dev->DeviceInstance).value(model.c_str()).fixed("\"").print();
    attr("HBAAlias", alias_text(dev, 0));
    // A virtual port is identified by its port ID and a physical one by its index. Exactly one of
    // the two attributes is written.
    if (isVirtualPortHBA(dev) != 0)
        Line().fixedf("\t\tVirtualPort=\"%d\"", (int32_t)GetVirtualPortID(dev)).print();
    else
        Line().fixedf("\t\tHBAPort=\"%d\"", (int32_t)GetPortIndex(dev)).print();
    attr("PortAlias", alias_text(dev, 1));
    names_lines(dev);
    // Refers into the copy, so the fabric names that fabric_line stores end up there and the
    // caller's record isn't changed.
    DevicePortProperty &port = dev->DevicePortProperty;
    fabric_line(dev, "PrincipalFabricWNN", port.PrincipalFabricWWPN, CoreGetPrincipalFabricWWN);
    fabric_line(dev, "AdjacentFabricWNN", port.AdjacentFabricWWN, CoreGetAdjacentFabricWWN);
    attr("SerialNumber", serial_number(dev));
    attr("DriverVersion", cli_xml::field(dev->DeviceDriverProperty.DriverVersion, 32));
    second_form_versions(dev, k);
    pci_lines(dev);
    connection_lines(dev);
    attr("supportedSpeed", supported_speed_text(port.SupportedSpeed));
    chip_lines(dev, k);
    Line().fixedf("\t\tTargetCount=\"%d\"", (int32_t)dev->TargetCount).print();
    port_type_line(dev);
    subsystem_lines(dev);
    pcie_lines(dev);
    temperature_line(dev, k);
    // Asked once and passed to both writers, so the congestion lines and the connection flags
    // agree on whether the feature is there.
    bool feature = CheckFeatureSupport(dev, 6) == 1;
    congestion_lines(dev, feature);
    fabric_connection_line(dev, feature);
    lockdown_lines(dev);
    status_line(dev);
    return 0;
}

ZC_EXPORT uint32_t XML_EmitHBAGenInfo(const CoreDevice *cdev, uint32_t head, uint32_t hba)
{
    // The switch is tested before the null check, which is fine because the second form makes the
    // same check and also returns 8.
    if (bXmlOutPut2 != 0)
        return XML_2_EmitHBAGenInfo(cdev, head, hba);
    if (cdev == nullptr)
        return 8;
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(cdev, &mine);
    uint32_t k = CoreGetKZPType(dev);
    GenInfoFrame frame(head, hba);
    // The same order as in the second form: first the port status and the model are updated, then
    // the lines that read them are written.
    GetHBADevicePortStatus(dev);
    updateModelStrForSingleBIOSHBA(dev);
    Line().fixedf("\t\t<GeneralInfo Port=\"%u\"", dev->DeviceInstance).print();
    const NvmeHostInfo &nvme = dev->DeviceNVMeHostInfo;
    host_nqn_line(nvme.HostNqn, sizeof(nvme.HostNqn));
    attr("HostID", cli_xml::hex(nvme.HostId, sizeof(nvme.HostId)));
    attr("Model", cli_xml::cleaned_model_text(dev));
    names_lines(dev);
    attr("SerialNumber", serial_number(dev));
    attr("DriverVersion", cli_xml::field(dev->DeviceDriverProperty.DriverVersion, 32));
    // The first form stays shorter than the second: it has no fabric, chip, PCIe, temperature,
    // congestion or lockdown attributes, so those queries don't run here.
    first_form_versions(dev, k);
    Line().fixedf("\t\tTargetCount=\"%u\"", dev->TargetCount).print();
    pci_lines(dev);
    connection_lines(dev);
    port_type_line(dev);
    subsystem_lines(dev);
    // Ends the start tag, so it stays last here too; the frame closes the rest on return.
    status_line(dev);
    return 0;
}
