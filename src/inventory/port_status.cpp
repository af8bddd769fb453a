// Port status words and texts, serial numbers, descriptions, the node
// property refresh, code texts and the adapter-entry accessors.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../config/vpd.h"
#include "inventory.h"

// Turns port, adapter and node state into status words and texts, and holds the print and report
// helpers. The status functions first refresh the port property in the record they are given, then
// work from its PortState and link states and from the DeviceState word. The adapter-entry
// accessors look up the CoreAdapter that belongs to a port, and the detect functions scan the
// device list for a first match. inv_print itself formats into a 256-byte line, so longer text is
// cut at 255 characters.
void inv_print(const char *fmt, ...)
{
    char line[256] = {0};
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof(line), fmt, ap);
    va_end(ap);
    tavpPrint(line);
}

// Text mode prints the text whatever the result. XML mode drops it for result 0 and otherwise
// sends it with status 1, so the exact code reaches the user only through the caller's return
// value.
void inv_report(uint32_t result, const char *text)
{
    if (bXmlOutPut == 0) {
        tavpPrint(text);
        return;
    }
    if (result == 0)
        XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
    else
        XML_EmitStatusMessage(1, text, 0, 1, 1);
}

namespace {

// The port property with the word the record keeps after it.
struct PortPropertyBlock {
    DevicePortProperty prop;
    // Copied to DeviceGap1 together with the property. The memset in refresh_port_property gives
    // these bytes a defined value even if the read leaves them alone.
    uint8_t after[4];
};
// Stops the build if padding or another size of DeviceGap1 breaks the match, on which the memcpy
// from after relies.
static_assert(sizeof(PortPropertyBlock) == sizeof(DevicePortProperty) + sizeof(CoreDevice::DeviceGap1),
              "port property and its trailing word");

// Reads the port property afresh and copies it over the record; false
// (record untouched) when the read fails. The status functions refresh the
// record they are handed: the rebuild hands them the record it builds,
// every report a copy of its own (other threads read the device list's
// records meanwhile).
bool refresh_port_property(CoreDevice *dev)
{
    PortPropertyBlock blk;
    memset(&blk, 0, sizeof(blk));
    uint32_t st = SDGetHbaDevicePortProperty(dev->DeviceHandle, 0, &blk.prop);
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SDGetHbaDevicePortProperty on HBA %d failed (%x - %s)", dev->DeviceInstance,
                       st, SDGetErrorString(st));
        return false;
    }
    // Property and trailing word are replaced together, and only after a successful read, so the
    // record does not mix old and new state.
    dev->DevicePortProperty = blk.prop;
    memcpy(dev->DeviceGap1, blk.after, sizeof(dev->DeviceGap1));
    return true;
}

// Kinds from 8 up count as newer; GetSerialNo tries the VPD for these only.
bool newer_chip(const CoreDevice *dev) { return CoreGetKZPType(dev) > 7; }

// Reads the port property from the record, so the caller must refresh it first. With s at 0 the
// text follows PortState; any set bit sends it to LinkState2, and from its code 6 on to LinkState3
// for the SFP faults. Older kinds mostly say Loop where newer ones say Link.
const char *status_text(const CoreDevice *dev, uint32_t s, bool fec_fw)
{
    const DevicePortProperty &p = dev->DevicePortProperty;
    uint32_t kind = CoreGetKZPType(dev);
    bool newer = kind > 7;
    if (s == 0) {
        switch (p.PortState) {
        case 1:
            // The FEC label needs all three: kind 24 or above, firmware with FEC support and bit
            // 0x8000 of LinkState3.
            return kind >= 24 && fec_fw && (p.LinkState3 & 0x8000) ? "Online (FEC)" : "Online";
        case 2:
            return isOlvenarHBA(dev) || isFCoECNA(dev) ? "Link Down" : "Loop Down";
        case 3:
            return newer ? "Link Down" : "Loop Down";
        default:
            return "Unknown";
        }
    }
    switch (p.LinkState2) {
    case 1:
        return newer ? "SFP not present" : "Loop Down";
    case 6:
        switch (p.LinkState3) {
        case 1:
            return "Unsupported SFP Vendor";
        case 2:
            return "Invalid SFP Speed";
        case 3:
            return "SFP Access Failure";
        default:
            return "Link Down";
        }
    case 2:
    case 3:
    case 7:
        if (!newer)
            return "Loop Down";
        // Only this exact word counts, bits 0x200 and 0x1 with nothing else. In kDownBits 0x200
        // stands for LinkState1 at 2.
        if (s == 0x201)
            return isBrocadeFeatureUnSupportedAdapters(dev) ? "Link Down" : "Diag Port";
        return "Link Down";
    default:
        return newer ? "Link Down" : "Loop Down";
    }
}

// Down-port bits and the link condition that sets each.
struct DownBit {
    uint32_t bit;
    int link; // 1 or 2: which link state
    uint16_t value;
};
// The second row, for example, ties bit 0x40 to LinkState2 being 4. Only the last row looks at
// LinkState1.
constexpr DownBit kDownBits[] = {
    {0x20, 2, 1}, {0x40, 2, 4}, {0x80, 2, 5}, {0x100, 2, 6}, {0x200, 1, 2},
};

bool down_condition(const DevicePortProperty &p, const DownBit &b)
{
    return (b.link == 1 ? p.LinkState1 : p.LinkState2) == b.value;
}

// A serial number field, terminated or not, into a 32-byte text.
template <size_t N>
void copy_serial(char *out, const char (&field)[N])
{
    // The extra zeroed byte ends a field that uses all N characters, so core_copy does not read
    // beyond it.
    char sn[N + 1] = {0};
    memcpy(sn, field, N);
    core_copy(out, 32, sn);
}

} // namespace

// Refreshes the record, derives a new DeviceState from the old word and the link states, and
// returns PortState. A null port or a failed read returns 2, the same value as a port that is
// down, and leaves DeviceState as it was.
ZC_EXPORT uint32_t GetHBADevicePortStatus(CoreDevice *dev)
{
    if (dev == nullptr)
        return 2;
    if (!refresh_port_property(dev))
        return 2;
    const DevicePortProperty &p = dev->DevicePortProperty;
    WEXOLogMessage(CORE_MSG_DEBUG,
                   "GetHBADevicePortStatus: HBA %d DeviceStatus=0x%x LinkState1=0x%x LinkState2=0x%x LinkState3=0x%x "
                   "PortState=0x%x",
                   dev->DeviceInstance, dev->DeviceState, p.LinkState1, p.LinkState2, p.LinkState3, p.PortState);
    uint32_t s = dev->DeviceState;
    if (p.PortState == 1) {
        // A port that is up only loses bits. 0x1 and 0x1000 go at once, a down bit goes when its
        // link condition no longer holds: 0x201 with LinkState1 at 0 becomes 0.
        s &= ~(0x1u | 0x1000u);
        for (const DownBit &b : kDownBits)
            if (!down_condition(p, b))
                s &= ~b.bit;
        if (p.LinkState3 & 0x8000)
            s &= ~0x10000u;
    } else if (p.PortState == 2 || p.PortState == 3) {
        // A port that is down has each bit set or cleared to match its condition. With LinkState1
        // at 0 and LinkState2 at 6, an old word of 0x40 becomes 0x101.
        s |= 0x1u;
        for (const DownBit &b : kDownBits) {
            if (down_condition(p, b))
                s |= b.bit;
            else
                s &= ~b.bit;
        }
    }
    // For a PortState outside 1 to 3 the word arrives here unchanged.
    dev->DeviceState = s;
    return p.PortState;
}

// Writes the status text and returns 0 for a DeviceState of 0, otherwise the word with bit 0
// forced on, so 0x200 gives 0x201. Bad arguments and a failed read return 1. DeviceState is taken
// as it stands; GetHBADevicePortStatus is what recalculates it.
ZC_EXPORT uint32_t GetAdapterStatus(CoreDevice *dev, char *text, int32_t size)
{
    if (dev == nullptr || text == nullptr || size < 1)
        return 1;
    char fw[sizeof(dev->DeviceNodeProperty.FirmwareVersion) + 1] = {0};
    char raw[sizeof(fw)] = {0};
    memcpy(raw, dev->DeviceNodeProperty.FirmwareVersion, sizeof(dev->DeviceNodeProperty.FirmwareVersion));
    CleanStr(raw, fw);
    bool fec_fw = isFirmwareWithFECSupport(fw) != 0;
    // Cleared before the read, so a failure leaves an empty text and not the buffer's earlier
    // content.
    memset(text, 0, (size_t)size);
    if (!refresh_port_property(dev))
        return 1;
    uint32_t s = dev->DeviceState;
    core_copy(text, (size_t)size, status_text(dev, s, fec_fw));
    return s == 0 ? 0 : (s | 0x1u);
}

// Newer chips take the number from the VPD field SN. Older ones, and a newer one whose VPD read
// fails, use the node property. The buffer must hold 32 bytes.
ZC_EXPORT void GetSerialNo(const CoreDevice *dev, char *out)
{
    if (dev == nullptr || out == nullptr)
        return;
    // Starts as a failure so that older chips, which skip the VPD read, fall through to the node
    // property.
    uint32_t rc = 1;
    if (newer_chip(dev)) {
        char vpd[32] = {0};
        rc = retrieveSpecificVpdField(dev, "SN", vpd, sizeof(vpd));
        if (rc == 0) {
            vpd[sizeof(vpd) - 1] = '\0';
            core_copy(out, 32, vpd);
        }
    }
    if (rc != 0) {
        copy_serial(out, dev->DeviceNodeProperty.SerialNumber);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetSerialNo: HBA %d %.32s DeviceId=0x%04x SN=%s", dev->DeviceInstance,
                   dev->DeviceNodeProperty.Model, dev->DeviceChipProperty.DeviceId, out);
}

ZC_EXPORT void GetAdapterSerialNo(const CoreDevice *dev, char *out)
{
    if (out == nullptr)
        return;
    // Written first, so a null port still leaves a readable text. After that the number in the
    // adapter entry wins, and only a port without an entry goes on to GetSerialNo.
    core_copy(out, 32, "N/A");
    if (dev == nullptr)
        return;
    const CoreAdapter *entry = FindAdapterInAdapterListByNLXDevice(dev);
    if (entry != nullptr) {
        copy_serial(out, entry->SerialNo);
        return;
    }
    GetSerialNo(dev, out);
}

ZC_EXPORT void GetAdapterSerialNoFromAPIs(const CoreDevice *dev, char *out)
{
    if (out == nullptr)
        return;
    core_copy(out, 32, "N/A");
    if (dev == nullptr)
        return;
    // Takes the number from the node property alone, without the adapter list or the VPD.
    copy_serial(out, dev->DeviceNodeProperty.SerialNumber);
}

// The size is capped at 128, and below 1 nothing is written. A null port gives N/A, while a port
// without an adapter entry returns 0 and leaves the buffer untouched.
ZC_EXPORT uint32_t GetAdapterDescription(const CoreDevice *dev, char *out, int32_t size)
{
    if (out == nullptr)
        return CORE_FAIL;
    if (size > 128)
        size = 128;
    if (size < 1)
        return 0;
    if (dev == nullptr) {
        core_copy(out, (size_t)size, "N/A");
        return 0;
    }
    const CoreAdapter *entry = FindAdapterInAdapterListByNLXDevice(dev);
    if (entry == nullptr)
        return 0;
    char desc[sizeof(entry->Description) + 1] = {0};
    memcpy(desc, entry->Description, sizeof(entry->Description));
    core_copy(out, (size_t)size, desc);
    return 0;
}

// The record keeps the ENode MAC in the eight bytes before its NVRAM images.
static_assert(sizeof(CoreDevice::DeviceGap3) >= 6, "room for the ENode MAC");

// The caller's buffer must hold 6 bytes; a null port and a null buffer both give 8.
ZC_EXPORT uint32_t GetDeviceMacAddress(const CoreDevice *dev, uint8_t *mac)
{
    if (dev == nullptr)
        return 8;
    if (mac == nullptr)
        return 8;
    memcpy(mac, dev->DeviceGap3, 6);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetDeviceMacAddress: MAC Address=%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2],
                   mac[3], mac[4], mac[5]);
    return 0;
}

// Both the node name and the port name must agree, since ports of one adapter can share a node
// name.
static bool same_names(const CoreDevice *a, const CoreDevice *b)
{
    return memcmp(a->DeviceNodeProperty.WWNN, b->DeviceNodeProperty.WWNN, 8) == 0 &&
           memcmp(a->DevicePortProperty.WWPN, b->DevicePortProperty.WWPN, 8) == 0;
}

// Reads the node property once and writes its version fields to each list record with the same
// names. The record passed in serves as the key and changes only if it is itself in the list.
// Returns 8 for null, 9 for a failed read, otherwise the last result of the other-port update, or
// 0 if there was none.
ZC_EXPORT uint32_t UpdateHBADeviceNodeProperty(CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    DeviceNodeProperty prop;
    memset(&prop, 0, sizeof(prop));
    uint32_t st = SDGetHbaDeviceNodeProperty(dev->DeviceHandle, &prop);
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Failed retrieving device node property of HBA (%d)", dev->DeviceInstance);
        return 9;
    }
    uint32_t result = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (!same_names(d, dev))
            continue;
        memcpy(d->DeviceNodeProperty.FirmwareVersion, prop.FirmwareVersion, sizeof(prop.FirmwareVersion));
        d->DeviceNodeProperty.FlashFirmwareVersion = prop.FlashFirmwareVersion;
        d->DeviceNodeProperty.EfiVersion = prop.EfiVersion;
        uint32_t v = Get4GbAnd8GbKZPType(d);
        uint32_t idx = GetPortIndex(d);
        // The other port is updated only from port index 1 or 3 of an adapter with several ports.
        // CORE_FAIL and 0, the value Detect2GbHBA looks for, are ruled out first.
        if (v != CORE_FAIL && v > 0 && GetNumberOfPortsOnThisHBA(d) > 1 && (idx == 1 || idx == 3))
            result = UpdateOtherPortDeviceNodeProperty(d, &prop);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateHBADeviceNodeProperty: returns %d", result);
    return result;
}

namespace {

constexpr InvCodeText kPciWidth[] = {{1, "x1"}, {2, "x2"}, {4, "x4"}, {8, "x8"}, {16, "x16"}, {24, "x32"}};
constexpr InvCodeText kPciSpeed[] = {
    {1, "2.5 Gtps"}, {2, "5.0 Gtps"}, {3, "8.0 Gtps"}, {4, "16.0 Gtps"}, {8, "32.0 Gtps"},
};
constexpr InvCodeText kLinkState2[] = {
    {1, "SFP not present"},      {2, "SFP installed  (4Gb)"}, {3, "SFP installed  (8Gb)"},
    {4, "SFP mismatched (4Gb)"}, {5, "SFP mismatched (8Gb)"},
};

struct SpeedRow {
    uint32_t code;
    uint32_t gbps;
};
constexpr SpeedRow kPortSpeeds[] = {{16, 10}, {22, 16}, {32, 20}, {50, 32}, {100, 64}, {296, 128}, {598, 256}};

} // namespace

// A code that is not in kPortSpeeds is returned as it came: 22 becomes 16, while 8 stays 8.
ZC_EXPORT uint32_t ConvertPortSpeedToDecimal(uint32_t code)
{
    uint32_t out = code;
    for (const SpeedRow &r : kPortSpeeds)
        if (r.code == code)
            out = r.gbps;
    WEXOLogMessage(CORE_MSG_DEBUG, "ConvertPortSpeedToDecimal: PortSpeedInDecimal = %d", out);
    return out;
}

ZC_EXPORT uint32_t GetPCIWidthString(uint32_t code, char *out)
{
    if (out == nullptr)
        return CORE_FAIL;
    // Only the low 16 bits are looked up, so 0x10008 reads x8. The buffer must hold 14 bytes,
    // which the fallback text fills exactly with its terminator.
    core_copy(out, 14, inv_lookup(kPciWidth, code & 0xFFFFu, "Unknown Width"));
    return 0;
}

ZC_EXPORT uint32_t GetPCISpeedString(uint32_t code, char *out)
{
    if (out == nullptr)
        return CORE_FAIL;
    core_copy(out, 14, inv_lookup(kPciSpeed, code & 0xFFFFu, "Unknown Speed"));
    return 0;
}

ZC_EXPORT uint32_t GetLinkState2String(uint32_t code, char *out)
{
    if (out == nullptr)
        return CORE_FAIL;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetLinkState2String: LinkState2=0x%x", code & 0xFFFFu);
    // The longest texts have 20 characters, so 21 bytes are needed to keep them whole.
    core_copy(out, 21, inv_lookup(kLinkState2, code & 0xFFFFu, "Unknown"));
    return 0;
}

ZC_EXPORT uint16_t GetVirtualPortID(const CoreDevice *dev) { return dev->DeviceNodeProperty.VirtualPortId; }

// Gives 255 for a null port and for one without an adapter entry.
ZC_EXPORT uint32_t GetAdapterOSInstance(const CoreDevice *dev)
{
    const CoreAdapter *e = dev != nullptr ? FindAdapterInAdapterListByNLXDevice(dev) : nullptr;
    return e != nullptr ? e->OSInstance : 255;
}

ZC_EXPORT uint32_t GetAdapterBeaconState(const CoreDevice *dev)
{
    const CoreAdapter *e = dev != nullptr ? FindAdapterInAdapterListByNLXDevice(dev) : nullptr;
    return e != nullptr ? e->BeaconState : 0x1ED00FFu;
}

// Changes the entry in the adapter list itself, so GetAdapterBeaconState sees the new value for
// every port that resolves to it. Without an entry nothing is stored and the result is 242.
ZC_EXPORT uint32_t UpdateAdapterBeaconState(const CoreDevice *dev, uint32_t state)
{
    CoreAdapter *e = dev != nullptr ? FindAdapterInAdapterListByNLXDevice(dev) : nullptr;
    if (e == nullptr)
        return 242;
    e->BeaconState = state;
    return 0;
}

namespace {

// Stops at the first port the predicate accepts, so the result is 1 or 0 and not a count. An empty
// list gives 0, and the text is logged only on a match.
template <typename Pred>
uint32_t detect(Pred counts, const char *found)
{
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (counts(d)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s", found);
            return 1;
        }
    }
    return 0;
}

// Fetches the kind once and compares it with each listed value; an empty list matches nothing.
bool kind_in(const CoreDevice *d, std::initializer_list<uint32_t> kinds)
{
    uint32_t k = CoreGetKZPType(d);
    for (uint32_t x : kinds)
        if (k == x)
            return true;
    return false;
}

} // namespace

ZC_EXPORT uint32_t Detect2GbHBA(void)
{
    return detect([](const CoreDevice *d) { return Get4GbAnd8GbKZPType(d) == 0; }, "Detect2GbHBA: Found 2Gb HBA");
}

ZC_EXPORT uint32_t Detect4GbHBA(void)
{
    return detect(
        [](const CoreDevice *d) {
            uint32_t v = Get4GbAnd8GbKZPType(d);
            // Leaves out 0, which Detect2GbHBA looks for, and everything above 3.
            return v >= 1 && v <= 3;
        },
        "Detect4GbHBA: Found 4Gb HBA");
}

ZC_EXPORT uint32_t Detect8GbHBA(void)
{
    return detect([](const CoreDevice *d) { return kind_in(d, {12, 15, 17}); }, "Detect8GbHBA: Found 8Gb HBA");
}

// A single answer for 16Gb and 32Gb adapters; the result does not tell which of the two was found.
ZC_EXPORT uint32_t Detect16GbHBA(void)
{
    return detect([](const CoreDevice *d) { return kind_in(d, {21, 24, 25, 27}); },
                  "Detect16GbHBA: Found 16Gb/32Gb HBA");
}

// Tests the same kinds as Detect8GbHBA and logs the same text, but keeps its own list, so a change
// to one does not reach the other.
ZC_EXPORT uint32_t DetectQoSSupportedDevice(void)
{
    return detect([](const CoreDevice *d) { return kind_in(d, {12, 15, 17}); }, "Detect8GbHBA: Found 8Gb HBA");
}
