// The command line's general information report of one port and its
// selectors. The report refreshes the port's node and port properties and
// fabric names in its own copy of the device record.
#include <stdio.h>
#include <string.h>

#include <fcm/zastrel_ids.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "inventory.h"
#include "../stats/port_stats.h"

namespace {

// The cast makes values with the top bit set count as negative. A variant of 0xFFFFFFFF would pass
// an unsigned test for > 0, but here it becomes -1 and gives false.
bool positive(uint32_t variant) { return (int32_t)variant > 0; }

// Exposes the word's bytes in memory order, so on a little-endian host the lowest byte comes
// first. The pointer refers to the caller's word and must not outlive it; the callers below format
// the bytes within the same expression.
const uint8_t *bytes(const uint32_t &word) { return reinterpret_cast<const uint8_t *>(&word); }

// Bytes 3, 7 and 12 become "3.07.12". The longest result, "255.255.255", is 11 characters and fits
// the buffer with its terminator.
std::string v3(const uint8_t *v)
{
    char t[16];
    snprintf(t, sizeof(t), "%d.%02d.%02d", v[0], v[1], v[2]);
    return t;
}

std::string v2(const uint8_t *v)
{
    char t[16];
    snprintf(t, sizeof(t), "%d.%02d", v[0], v[1]);
    return t;
}

// The text is built by the caller whether or not the bit is set, so a clear bit hides the value
// but does not skip the formatting.
std::string flagged(uint32_t flags, uint32_t bit, const std::string &text) { return (flags & bit) ? text : "N/A"; }

// Record fields may fill their whole array without a terminator, so the length is bounded by the
// field size. Passing a size larger than the field would read into its neighbour.
std::string fixed_text(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string cleaned(const char *field, size_t size)
{
    std::string raw = fixed_text(field, size);
    // One byte more than the input leaves room for a terminator after a result of the same length.
    std::string out(raw.size() + 1, '\0');
    if (CleanStr(raw.c_str(), &out[0]) != 0)
        return "";
    // Rebuilding from c_str() drops the padding behind the first zero byte. Returning the buffer
    // itself would carry those zero bytes along in the string's length.
    return std::string(out.c_str());
}

// Eight zero bytes count as no fabric. PrintHBAGenInfos zeroes its buffers before asking for the
// names, so a query that fills in nothing also ends up as "Not connected".
void fabric_line(const char *label, const uint8_t *wwn)
{
    static const uint8_t kZero[8] = {0};
    if (memcmp(wwn, kZero, 8) == 0) {
        inv_field(label, "Not connected");
        return;
    }
    char text[24];
    inv_wwn_text(wwn, text, sizeof(text));
    inv_field(label, "%s", text);
}

// Speeds the rate codes 4 to 7 stand for, on the kinds that list them.
std::string rate_code_list(const CoreDevice *dev)
{
    static const char *const kTexts[] = {"8 ", "16 ", "32 ", "64 "};
    std::string s;
    // The codes are passed on as bit positions, and code - 4 indexes the table, so the loop bounds
    // and kTexts must change together. A mask of 0x30 has bits 4 and 5 and gives "8 16 Gbps".
    for (uint32_t code = 4; code <= 7; code++)
        if (GetSupportedDataRateSetting(dev, code) == 1)
            s += kTexts[code - 4];
    return s + "Gbps";
}

std::string reported_list(const CoreDevice *dev)
{
    char t[64];
    inv_speed_list(dev->DevicePortProperty.SupportedSpeed, t, sizeof(t));
    return t;
}

// Chooses between what the driver reports and a fixed text per kind. Only kinds 22, 23 and 25 to
// 27 look at the reported mask; the others use fixed texts even if one is present. A kind without
// a case gives an empty string.
std::string supported_speeds(const CoreDevice *dev, uint32_t k)
{
    bool reported = isDriverWithSupportedSpeed(dev) != 0;
    switch (k) {
    case 0:
        return "1 Gbps";
    case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        return "1 2 Gbps";
    case 8: case 9:
        return "2 Gbps";
    case 10: case 11:
        return isVEMTAR4GAdapter(dev) ? "1 2 Gbps" : "1 2 4 Gbps";
    case 12:
        return "2 4 8 Gbps";
    case 13:
        return "4 Gbps";
    case 14: case 15: case 17:
        return "10 Gbps";
    case 22: case 23:
        return reported ? rate_code_list(dev) : "Unknown";
    case 24: {
        // The tests run from general to specific and the last match wins, so a port that passes
        // both is listed as "16 Gbps".
        std::string s = "4 8 16 Gbps";
        if (is16GN4FCOnlyHBA(dev))
            s = "8 16 Gbps";
        if (isPilbetHBA(dev))
            s = "16 Gbps";
        return s;
    }
    case 25: {
        if (reported)
            return reported_list(dev);
        WEXOLogMessage(CORE_MSG_DEBUG, "Current driver does not have supported speed info. Use default value!");
        WEXOLogMessage(CORE_MSG_DEBUG, "DevicePortProperty Supported Speed=0x%x", dev->DevicePortProperty.SupportedSpeed);
        // Reached only without reported speeds. Each later board test overwrites the earlier
        // choice, so their order decides the result for a board that matches more than one.
        std::string s = "4 8 16 Gbps";
        if (isFenok32GHBA(dev) || isBrandol32GHBA(dev))
            s = "8 16 32 Gbps";
        // The one mezzanine board that runs at 32G only.
        if (isMezz32GHBA(dev))
            s = dev->DeviceChipProperty.SubSystemId == ZSUBSYS_MEZZ_32G_ONLY ? "32 Gbps" : "16 32 Gbps";
        if (isMezz16GHBA(dev))
            s = "16 Gbps";
        return s;
    }
    case 26:
        return reported ? reported_list(dev) : "4 8 16 Gbps";
    case 27:
        if (reported)
            return reported_list(dev);
        return CoreIsTulp(dev) ? "16 32 64 Gbps" : "4 8 16 Gbps";
    default:
        return "";
    }
}

const char *temperature_text(uint32_t rc)
{
    switch (rc) {
    case 115:
        return "Unknown (Memory Error)";
    case 121:
        return "Unsupported Hardware";
    case 603:
        return "Firmware mailbox failed";
    case 604:
        return "Firmware mailbox unsupported";
    default:
        return "Unknown";
    }
}

// Kinds below 12 get no line at all, while kinds from 12 up that cannot be read get "N/A". Kind 12
// is read only if isGlapoHBA holds; of kinds 13 to 23, only 21 is read. If the buffer cannot be
// allocated, the line is left out.
void temperature_line(CoreDevice *dev, uint32_t k)
{
    if (k < 12)
        return;
    bool readable = (k == 12 && isGlapoHBA(dev)) || k == 21 || k >= 24;
    if (!readable) {
        inv_field("HBA Temperature (C)", "N/A");
        return;
    }
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(64));
    if (buf == nullptr)
        return;
    uint32_t rc = GetAdapterAsicBoardTemperature(dev, buf);
    if (rc == 0) {
        // The reading is the first two bytes of the buffer, taken as a signed number in host order
        // so that values below zero print correctly. Using memcpy avoids a misaligned or wrongly
        // typed access through the byte pointer.
        int16_t t;
        memcpy(&t, buf, sizeof(t));
        inv_field("HBA Temperature (C)", "%d ", t);
    } else {
        inv_field("HBA Temperature (C)", "%s", temperature_text(rc));
    }
    // Both outcomes of the query meet here, so the buffer is released once. A new early return
    // after the allocation would have to free it too.
    CoreFree(buf);
}

void lockdown_lines(CoreDevice *dev)
{
    static const char *const kLabels[] = {"Config Lockdown", "Firmware Update Lockdown", "MPI Lockdown"};
    static const InvLockdownLine kLines[] = {InvLockdownLine::Config, InvLockdownLine::FirmwareUpdate,
                                             InvLockdownLine::Mpi};
    // The index does three jobs: it selects the label, the line type and the mode asked of the
    // adapter. The two tables must therefore stay in the same order as the mode numbers.
    for (uint32_t which = 0; which < 3; which++) {
        // Set afresh on each pass, so a failed call cannot hand the previous mode's state to the
        // text lookup.
        uint8_t state = 0;
        uint32_t rc = GetAdapterLockdownMode(dev, which, &state);
        inv_field(kLabels[which], "%s", inv_lockdown_text(rc, state, kLines[which]));
    }
}

// Each query fills a zeroed local that replaces the stored block only on success. A failed query
// thus keeps the older values instead of blanking them, and the two queries do not depend on each
// other.
void refresh_properties(CoreDevice *dev)
{
    DeviceNodeProperty node;
    memset(&node, 0, sizeof(node));
    SDStatus st = SDGetHbaDeviceNodeProperty(dev->DeviceHandle, &node);
    WEXOLogMessage(CORE_MSG_DEBUG, "PrintHBAGenInfos: SDGetHbaDeviceNodeProperty() return 0x%x (%s)", st,
                   SDGetErrorString(st));
    if (st == 0)
        dev->DeviceNodeProperty = node;
    DevicePortProperty port;
    memset(&port, 0, sizeof(port));
    st = SDGetHbaDevicePortProperty(dev->DeviceHandle, 0, &port);
    WEXOLogMessage(CORE_MSG_DEBUG, "PrintHBAGenInfos: SDGetHbaDevicePortProperty() return 0x%x (%s)", st,
                   SDGetErrorString(st));
    if (st == 0)
        dev->DevicePortProperty = port;
}

// Running versions print first, then the flash versions, which depend on the kind. Flash lines
// other than the BIOS one show "N/A" when their flag bit is clear: 0x1 firmware, 0x2 EFI, 0x4
// FCode, 0x20 MPI and 0x40 PEP.
void version_lines(CoreDevice *dev, uint32_t k)
{
    const DeviceNodeProperty &n = dev->DeviceNodeProperty;
    uint32_t flags = n.OptionRomFlags & 0xFF;
    bool two_part_fcode = positive(Get4GbAnd8GbKZPType(dev));
    std::string rom = cleaned(n.OptionRomVersion, sizeof(n.OptionRomVersion));
    char t[64] = {0};
    core_copy(t, sizeof(t), rom.c_str());
    // Works on the local copy in place, so it must come before isFcodeVersion and the lines that
    // print the same buffer.
    getVersion(t);
    if (inv_ia64_host()) {
        if (two_part_fcode)
            inv_field("EFI Version", "%s", flagged(flags, 0x2, v2(bytes(n.EfiVersion))).c_str());
        else
            inv_field("BIOS Version", "%s", t);
    } else if (isFcodeVersion(t) != 0) {
        inv_field("FCode Version", "%s", t);
    } else {
        inv_field("BIOS Version", "%s", t);
    }
    inv_field("Running Firmware Version", "%s", cleaned(n.FirmwareVersion, sizeof(n.FirmwareVersion)).c_str());
    if (k > 24) {
        std::string mpi = v3(n.RunningMpiVersion);
        // Version bytes of 255, 255, 255 format as "255.255.255", which contains the marker and
        // prints as "Not Running".
        inv_field("Running MPI Firmware Version", "%s",
                  mpi.find("255.255") != std::string::npos ? "Not Running" : mpi.c_str());
        inv_field("Running PEP Firmware Version", "%s", v3(n.RunningPepVersion).c_str());
    }
    if (k > 4) {
        char line[64];
        // The label takes 31 columns, the separator 2 and the version at most 30, which makes 63
        // characters plus the terminator.
        snprintf(line, sizeof(line), "%-31s: %.30s", "Flash BIOS Version", t); // cut at 63
        tavpPrint(line);
        std::string fcode = two_part_fcode ? v2(bytes(n.FCodeVersion)) : v3(bytes(n.FCodeVersion));
        inv_field("Flash FCode Version", "%s", flagged(flags, 0x4, fcode).c_str());
        inv_field("Flash EFI Version", "%s", flagged(flags, 0x2, v2(bytes(n.EfiVersion))).c_str());
    }
    if (k > 7)
        inv_field("Flash Firmware Version", "%s", flagged(flags, 0x1, v3(bytes(n.FlashFirmwareVersion))).c_str());
    if (k > 24) {
        inv_field("Flash MPI Firmware Version", "%s", flagged(flags, 0x20, v3(bytes(n.FlashMpiVersion))).c_str());
        inv_field("Flash PEP Firmware Version", "%s", flagged(flags, 0x40, v3(bytes(n.FlashPepVersion))).c_str());
    }
}

void pci_lines(const CoreDevice *dev)
{
    const DeviceChipProperty &c = dev->DeviceChipProperty;
    inv_field("PCI Bus Number", "%d", c.PciBus);
    // The low byte packs the device number in its upper five bits and the function in its lower
    // three. A value of 0x21 gives device 4 and function 1.
    inv_field("PCI Device Number", "%d", (c.PciDevFn & 0xFF) >> 3);
    inv_field("PCI Function Number", "%d", c.PciDevFn & 0x7);
    WEXOLogMessage(CORE_MSG_DEBUG, "Bus                            : %d", dev->DeviceDriverProperty.DriverBusNumber);
    WEXOLogMessage(CORE_MSG_DEBUG, "Device Name                    : %.34s", dev->DevicePortProperty.DeviceName);
    inv_field("PCI Device ID", "0x%04x", c.DeviceId);
    inv_field("Subsystem Device ID", "0x%04x", c.SubSystemId);
    inv_field("Subsystem Vendor ID", "0x%04x", c.SubVendorId);
    if (WEXOPreferenceGetKeyValue("node.hba.subsystem.display.enable", 0) != 0)
        inv_field("KZP Chip Revision", "0x%x", c.ChipRevision);
    // Ports that are not PCI Express end here, without the four link lines.
    if (isPCIExpressHBA(dev) == 0)
        return;
    char text[16] = {0};
    // Both link registers hold the width in bits 4 to 9 and the speed in bits 0 to 3. A value of
    // 0x83 gives width 8 and speed code 3. The capability register feeds the "Max" lines and the
    // status register the "Negotiated" ones.
    GetPCIWidthString((c.PcieLinkCap >> 4) & 0x3F, text);
    inv_field("PCIe Max Bus Width", "%s", text);
    GetPCIWidthString((c.PcieLinkStat >> 4) & 0x3F, text);
    inv_field("PCIe Negotiated Width", "%s", text);
    GetPCISpeedString(c.PcieLinkCap & 0xF, text);
    inv_field("PCIe Max Bus Speed", "%s", text);
    GetPCISpeedString(c.PcieLinkStat & 0xF, text);
    inv_field("PCIe Negotiated Speed", "%s", text);
}

// Used twice on the same topology byte, so the two report lines agree: 1 prints "Point to Point"
// and later "NPort", 2 prints "Loop" and "NLPort".
const char *topology_text(uint8_t t, const char *one, const char *two, const char *other)
{
    return t == 1 ? one : t == 2 ? two : other;
}

// Shared end of both selectors. The text report opens with a separator of its own, so only the
// closing one is added here.
uint32_t report_one(CoreDevice *dev, uint32_t instance)
{
    uint32_t rc;
    if (bXmlOutPut != 0) {
        rc = XML_EmitHBAGenInfo(dev, 1, 1);
    } else {
        rc = PrintHBAGenInfos(dev);
        inv_separator();
    }
    return inv_query_result(rc, instance);
}

} // namespace

// Works on the local copy from here on, so the refreshed properties and fabric names do not reach
// the caller's record. Most lines print whatever their buffer holds, which is why the buffers are
// zeroed before the calls that fill them.
ZC_EXPORT uint32_t PrintHBAGenInfos(CoreDevice *record)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "PrintHBAGenInfos: Enter...");
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    if (dev == nullptr)
        return 0;
    uint32_t k = CoreGetKZPType(dev);
    void *host = CreateNewHostInformation();
    // Host information is optional: without it the host name prints empty and the rest of the
    // report goes on. The pointer must be tested again before it is used or released.
    if (host != nullptr)
        GetHostInformation(host);
    refresh_properties(dev);
    inv_separator();
    inv_field("Host Name", "%s", host != nullptr ? fixed_text(static_cast<const char *>(host), 64).c_str() : "");
    const NvmeHostInfo &nvme = dev->DeviceNVMeHostInfo;
    inv_field("Host NQN", "%s", fixed_text(nvme.HostNqn, sizeof(nvme.HostNqn)).c_str());
    // Sixteen bytes make 32 hex digits plus a terminator. Each pass writes two digits and a zero
    // that the next pass overwrites; the last zero lands in id[32].
    char id[33] = {0};
    for (int i = 0; i < 16; i++)
        snprintf(id + 2 * i, 3, "%02x", nvme.HostId[i]);
    inv_field("Host ID", "%s", id);
    inv_field("HBA Instance", "%u", dev->DeviceInstance);
    // Must run before the model is copied out below, so that a changed model string shows in both
    // the "HBA Model" and "HBA ID" lines.
    updateModelStrForSingleBIOSHBA(dev);
    std::string model = fixed_text(dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    inv_field("HBA Model", "%s", model.c_str());
    char desc[129] = {0};
    // A limit of 128 in a zeroed array of 129 keeps the last byte as a terminator.
    GetAdapterDescription(dev, desc, 128);
    inv_field("HBA Description", "%s", desc);
    inv_field("HBA ID", "%d-%s", (int)dev->DeviceInstance, model.c_str());
    char alias[257] = {0};
    GetAdapterAlias(dev, alias, 0);
    inv_field("HBA Alias", "%s", alias);
    if (isVirtualPortHBA(dev) != 0)
        inv_field("Virtual Port", "%d", (int)GetVirtualPortID(dev));
    else
        inv_field("HBA Port", "%d", (int)GetPortIndex(dev));
    // The buffer still holds the adapter's alias. Without clearing it, a call that writes nothing
    // would print that alias again as the port's.
    memset(alias, 0, sizeof(alias));
    GetAdapterAlias(dev, alias, 1);
    inv_field("Port Alias", "%s", alias);
    char wwn[24];
    inv_wwn_text(dev->DeviceNodeProperty.WWNN, wwn, sizeof(wwn));
    inv_field("Node Name", "%s", wwn);
    // A reference into the copied record, so the fabric names stored through it below update that
    // copy.
    DevicePortProperty &port = dev->DevicePortProperty;
    inv_wwn_text(port.WWPN, wwn, sizeof(wwn));
    inv_field("Port Name", "%s", wwn);
    if (k == 15 || k == 17 || k == 26) {
        uint8_t mac[6] = {0};
        GetDeviceMacAddress(dev, mac);
        inv_field("ENode MAC Address", "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    }
    inv_field("Port ID", "%02x:%02x:%02x", port.PortId[0], port.PortId[1], port.PortId[2]);
    uint8_t principal[8] = {0};
    CoreGetPrincipalFabricWWN(dev, principal, sizeof(principal));
    memcpy(port.PrincipalFabricWWPN, principal, sizeof(principal));
    fabric_line("Principal Fabric WWN", principal);
    uint8_t adjacent[8] = {0};
    CoreGetAdjacentFabricWWN(dev, adjacent, sizeof(adjacent));
    memcpy(port.AdjacentFabricWWN, adjacent, sizeof(adjacent));
    fabric_line("Adjacent Fabric WWN", adjacent);
    char serial[32] = {0};
    GetAdapterSerialNo(dev, serial);
    // Terminates the text even if the call filled the whole array. The second source is tried only
    // when the first left the serial number empty.
    serial[31] = '\0';
    if (serial[0] == '\0')
        GetAdapterSerialNoFromAPIs(dev, serial);
    inv_field("Serial Number", "%s", serial);
    std::string driver =
        cleaned(dev->DeviceNodeProperty.DriverVersion, sizeof(dev->DeviceNodeProperty.DriverVersion));
    inv_field("Driver Version", "%.63s", driver.c_str());
    version_lines(dev, k);
    DeviceFirmwareProperty fw;
    memset(&fw, 0, sizeof(fw));
    if (SDGetHbaDeviceFirmwareProperty(dev->DeviceHandle, &fw) == 0) {
        // The 64-bit type is needed for the shift below, since moving a 32-bit value by 32 is
        // undefined. A high part of 1 and a low part of 2 combine to 0x100000002. These values go
        // only to the debug log, and a failed query adds no report line.
        unsigned long long low = fw.FirmwareAttributes, high = fw.ExtendedFirmwareAttributes;
        WEXOLogMessage(CORE_MSG_DEBUG, "Adapter Fw Attributes=0x%llx", low);
        WEXOLogMessage(CORE_MSG_DEBUG, "Adapter Extended Fw Attributes=0x%llx", high);
        WEXOLogMessage(CORE_MSG_DEBUG, "Adapter FwAttributes=0x%llx", (high << 32) | low);
    }
    inv_field("Actual Connection Mode", "%s", topology_text(port.Topology, "Point to Point", "Loop", "Unknown"));
    inv_field("Actual Data Rate", "%s", inv_port_speed_text(port.PortSpeed));
    inv_field("Supported Speed(s)", "%s", supported_speeds(dev, k).c_str());
    char chip[129] = {0};
    GetKZPModelName(dev->DeviceChipProperty.DeviceId, chip, 128);
    inv_field("Chip Model Name", "%s", chip);
    if (k >= 15)
        inv_field("Chip Revision", "%s", GetFCChipVersionMappingStr(dev->DeviceChipProperty.ChipRevision, k));
    inv_field("PortType (Topology)", "%s", topology_text(port.Topology, "NPort", "NLPort", "Unidentified"));
    inv_field("Target Count", "%d", (int)dev->TargetCount);
    pci_lines(dev);
    temperature_line(dev, k);
    DisplayAdapterSCMInfo(dev);
    lockdown_lines(dev);
    char status[32] = {0};
    GetAdapterStatus(dev, status, sizeof(status));
    inv_field("HBA Status", "%s", status);
    // The only release of the host information. The early return above comes before its creation,
    // so nothing is left behind there.
    if (host != nullptr)
        DeleteHostInformation(host);
    return 0;
}

ZC_EXPORT uint32_t DisplayAllHBAGeneralInfo(void)
{
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    // Stands as the result when no port is reported, either because the list is empty or because
    // isFCOeHBA skips each entry. Otherwise the last reported port sets it.
    uint32_t rc = 8;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isFCOeHBA(d) != 0)
            continue;
        if (bXmlOutPut != 0) {
            rc = XML_EmitHBAGenInfo(d, 0, 1);
        } else {
            rc = PrintHBAGenInfos(d);
            if (rc != 0)
                inv_print("Unable to query adapter information (HBA %u)!", d->DeviceInstance);
        }
        inv_menu_pause();
    }
    // Closes the document begun by XML_EmitMainHeader, so it must run even if the loop reported
    // nothing.
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    else
        inv_separator();
    return rc;
}

ZC_EXPORT uint32_t DisplayHBAGeneralInfoByDevWWPN(const uint8_t *wwpn)
{
    // A null name skips the search and ends in the same "no such port" result as an unknown one,
    // so inv_no_such_wwpn can be handed null.
    CoreDevice *dev = wwpn != nullptr ? FindDeviceInDeviceListByDeviceWWPN(wwpn) : nullptr;
    if (dev == nullptr)
        return inv_no_such_wwpn(wwpn);
    return report_one(dev, dev->DeviceInstance);
}

ZC_EXPORT uint32_t DisplayHBAGeneralInfoByDevNum(uint32_t instance)
{
    CoreDevice *dev = FindDeviceInDeviceListByDeviceNumber(instance);
    if (dev == nullptr)
        return inv_no_such_instance(instance);
    return report_one(dev, instance);
}
