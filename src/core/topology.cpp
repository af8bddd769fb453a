// The fabric picture behind every HBA API adapter: switches reported by
// the fabric configuration server, their ports, the devices attached to
// each port and the switches' management addresses. Also the HBA API
// index of a port and the maker-OUI test of a name.
#include <stdlib.h>

#include "../diag/diag.h"
#include "discovery.h"
#include "topology.h"

using namespace core_disc;

namespace {

// beacon_of turns the adapter's beacon word into the values kept in the topology: 1 gives 1, 2
// gives 0, and other words give 100.
constexpr uint32_t kBeaconOn = 1;    // beacon word: beacon on
constexpr uint32_t kBeaconOther = 2; // beacon word: neither on nor off

using TopoMgmt = InterConnectMgmtAddress;
using TopoAttached = InterConnectAttachedPort;
using TopoPort = InterConnectPort;
using TopoSwitch = InterConnectElement;

// The maker's OUIs differ in their middle byte, byte 3 of a name.
const uint8_t kOuiMiddle[7] = {0x5A, 0x5B, 0x7C, 0x7D, 0xA4, 0xC3, 0xE6};

// Device types from INQUIRY data are masked to 0 to 31, so this value (99) can't be mistaken for
// one. It stays in DeviceType until a type has been found, and scan_attached tests for it.
constexpr uint8_t kUnknownType = 'c';
// One length byte and up to 254 characters.
constexpr size_t kMgmtEntry = 255;

// Records made here are released with CoreFree. The fabric responses in this file are released
// with free(), and the two must not be mixed.
template <typename T> T *zalloc() { return static_cast<T *>(CoreZMalloc(sizeof(T))); }

// A zeroed record linked in at tail, which then points at its link; none
// when memory ran out.
template <typename T>
T *append(T **&tail)
{
    T *e = zalloc<T>();
    if (e != nullptr) {
        *tail = e;
        // A record hangs in its list as soon as it exists. When a later allocation fails, the part
        // built so far can still be reached from the head and released by topo_free_elements. tail
        // stays where it was when this allocation fails.
        tail = &e->Next;
    }
    return e;
}

// Returns 100 as well when no adapter has this port name.
uint32_t beacon_of(const uint8_t *wwpn)
{
    const CoreDevice *d = FindNLXAPIAdapterByWWPN(wwpn);
    if (d == nullptr)
        return 100;
    if (d->DeviceBeaconState == kBeaconOn)
        return 1;
    if (d->DeviceBeaconState == kBeaconOther)
        return 0;
    return 100;
}

// A count at byte 16 of a response, cut to the entries its buffer holds.
uint32_t entries(const uint8_t *rsp, size_t rsp_len, size_t entry)
{
    // Entries start at byte 20. A 6176-byte response holds (6176 - 20) / 12 = 513 entries of 12
    // bytes, so a count of 600 is cut to 513. The callers rely on this when they index the buffer.
    uint32_t n = be32(rsp + 16);
    size_t room = (rsp_len - 20) / entry;
    return n > room ? (uint32_t)room : n;
}

void copy_wwn(uint8_t *dst, const HBA_WWN &w) { memcpy(dst, w.wwn, 8); }

// attached changes nothing but the trailing blanks of three lines. The precisions in the text
// formats keep the output within the fixed-size fields, which need not end in a zero byte.
void log_inquiry(const TopoAttached *a, bool attached)
{
    const char *stars = "************************************************************";
    CoreLogMessage(CORE_MSG_DEBUG, "%s", stars);
    CoreLogMessage(CORE_MSG_DEBUG, attached ? "\t Device Type                  : %x " : "\t Device Type                  : %x",
                   a->DeviceType);
    CoreLogMessage(CORE_MSG_DEBUG,
                   attached ? "\t DeviceTypeQualifier          : %x " : "\t DeviceTypeQualifier          : %x",
                   a->Qualifier);
    CoreLogMessage(CORE_MSG_DEBUG,
                   attached ? "\t DeviceTypeModifier           : %x " : "\t DeviceTypeModifier           : %x",
                   a->Modifier);
    CoreLogMessage(CORE_MSG_DEBUG, "\t Vendor Id                    : %.8s ", a->Vendor);
    CoreLogMessage(CORE_MSG_DEBUG, "\t Product Id                   : %.16s ", a->Product);
    CoreLogMessage(CORE_MSG_DEBUG, "\t Product Revision level       : %.4s ", a->Revision);
    CoreLogMessage(CORE_MSG_DEBUG, "\t Product Serial Number        : %.64s ", a->Serial);
    CoreLogMessage(CORE_MSG_DEBUG, "%s", stars);
}

// The core target list's knowledge of a port.
void from_target_list(TopoAttached *a)
{
    // Used when a device can't be asked directly. Walks the targets of each core device and stops
    // at the first one with this port name, taking it as type 0, a direct-access device. Without a
    // match the record is left alone, so its type stays kUnknownType.
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
            if (memcmp(t->DiscTargetProperty.WWPN, a->PortName, 8) == 0) {
                a->DeviceType = 0;
                memcpy(a->NodeName, t->DiscTargetProperty.WWNN, 8);
                return;
            }
}

// Sends an INQUIRY to LUN 0 of the attached port and fills in type and texts. If it fails, the
// target list is consulted instead. PortName must be set. inq and sense are scratch buffers of 180
// and 162 bytes, allocated once in OSSUpdateCoreFabricDevices.
void inquire(HBA_HANDLE h, TopoAttached *a, uint8_t *inq, uint8_t *sense, bool attached)
{
    // The buffers are shared by all devices, so remains of the previous one have to go first.
    memset(inq, 0, 180);
    memset(sense, 0, 162);
    HBA_WWN port;
    memcpy(port.wwn, a->PortName, 8);
    HBA_STATUS st = HBA_SendScsiInquiry(h, port, 0, 0, 0, inq, 180, sense, 162);
    bool ok = st == HBA_STATUS_OK;
    if (!ok) {
        CoreLogMessage(attached ? CORE_MSG_DEBUG : CORE_MSG_ERROR, "\tHBA_SendScsiInquiry: Status Error %x.", st);
        if (attached)
            CoreLogMessage(CORE_MSG_DEBUG,
                           "Unable to complete HBA_SendScsiInquiry for WWPN 0x%02x%02x%02x%02x%02x%02x%02x%02x  Type:  %d",
                           CORE_WWN_ARGS(a->PortName), a->DeviceType);
    } else if ((sense[2] & 0x0F) != 0) {
        // The low four bits of sense byte 2 are the sense key. A command that returned OK but left
        // a key is treated as failed, and its INQUIRY data is not used.
        CoreLogMessage(CORE_MSG_DEBUG, "\t SenseKey value from SenseBuffer returned : %x \r ", sense[2] & 0x0F);
        ok = false;
    }
    if (!ok) {
        from_target_list(a);
        return;
    }
    // Byte 0 packs two values: 0x7F gives device type 0x1F and qualifier 3.
    a->DeviceType = inq[0] & 0x1F;
    a->Qualifier = (uint8_t)(inq[0] >> 5);
    // Bit 4 is masked out: 0x90 is stored as 0x80.
    a->Modifier = inq[1] & (uint8_t)~0x10;
    memcpy(a->Vendor, inq + 8, 8);
    memcpy(a->Product, inq + 16, 16);
    memcpy(a->Revision, inq + 32, 4);
    log_inquiry(a, attached);
}

// Serial number and beacon of one of this host's adapters whose port is
// the attached port.
void local_adapter_serial(TopoAttached *a)
{
    // Opens this host's adapters one after another until the first port of one has the attached
    // port's name. An adapter that can't be read is passed over; without a match the record stays
    // unchanged.
    HBA_UINT32 count = HBA_GetNumberOfAdapters();
    for (HBA_UINT32 n = 0; n < count; n++) {
        char name[256] = {0};
        if (HBA_GetAdapterName(n, name) != HBA_STATUS_OK)
            continue;
        HBA_HANDLE h = HBA_OpenAdapter(name);
        if (h == 0) {
            CoreLogMessage(CORE_MSG_ERROR, "Unable to open the specified adapter:  %s, number:  %d.", name, n);
            continue;
        }
        HBA_PORTATTRIBUTES pa;
        memset(&pa, 0, sizeof(pa));
        if (HBA_GetAdapterPortAttributes(h, 0, &pa) != HBA_STATUS_OK) {
            CoreLogMessage(CORE_MSG_ERROR, "Unable to get adapter port attributes:  %s, number:  %d.", name, n);
            HBA_CloseAdapter(h);
            continue;
        }
        // Taken before the names are compared, but stored further down for the matching adapter
        // alone.
        uint32_t beacon = beacon_of(pa.PortWWN.wwn);
        HBA_ADAPTERATTRIBUTES aa;
        memset(&aa, 0, sizeof(aa));
        if (HBA_GetAdapterAttributes(h, &aa) != HBA_STATUS_OK) {
            CoreLogMessage(CORE_MSG_ERROR, "Unable to get adapter attributes:  %s, number:  %d.", name, n);
            HBA_CloseAdapter(h);
            continue;
        }
        // Nothing below needs the handle, so closing it here covers both the match and the
        // mismatch. The failure branches above close it themselves.
        HBA_CloseAdapter(h);
        if (memcmp(pa.PortWWN.wwn, a->PortName, 8) != 0)
            continue;
        CoreLogMessage(CORE_MSG_DEBUG, "Got adapter serial number:  %s, number:  %d.", aa.SerialNumber, n);
        CoreLogMessage(CORE_MSG_DEBUG, "For attached WWPN 0x%02x%02x%02x%02x%02x%02x%02x%02x\n",
                       CORE_WWN_ARGS(a->PortName));
        memcpy(a->Serial, aa.SerialNumber, sizeof(a->Serial));
        // The copy takes the full field, so the last byte is forced to zero to keep the text
        // terminated.
        a->Serial[sizeof(a->Serial) - 1] = '\0';
        a->Beacon = beacon;
        return;
    }
}

void free_attached(TopoAttached *a)
{
    while (a != nullptr) {
        // The link has to be read before its record is freed.
        TopoAttached *n = a->Next;
        CoreFree(a);
        a = n;
    }
}

// Placeholder switch for a port without fabric data. False when memory
// ran out; skip is set when the port could not be read again.
bool scan_direct(HBA_HANDLE h, TopoSwitch **head, const HBA_PORTATTRIBUTES &pa0, uint8_t *inq, uint8_t *sense,
                 bool *skip)
{
    // Hung in at the head at once, so that the caller's slot owns it even if a later allocation
    // fails.
    TopoSwitch *sw = zalloc<TopoSwitch>();
    if (sw == nullptr)
        return false;
    *head = sw;
    sw->Type = kUnknownType;
    sw->PortCount = 1;
    HBA_ADAPTERATTRIBUTES aa;
    memset(&aa, 0, sizeof(aa));
    if (HBA_GetAdapterAttributes(h, &aa) == HBA_STATUS_OK) {
        memcpy(sw->Serial, aa.SerialNumber, sizeof(sw->Serial));
        sw->Serial[sizeof(sw->Serial) - 1] = '\0';
    }
    if (FindNLXAPIAdapterByWWPN(pa0.PortWWN.wwn) == nullptr)
        CoreLogMessage(CORE_MSG_ERROR, "Unable to Find an Adapter based on the WWN.");
    sw->Beacon = beacon_of(pa0.PortWWN.wwn);
    TopoPort *port = zalloc<TopoPort>();
    if (port == nullptr)
        return false;
    sw->Ports = port;
    // The port is read again instead of using pa0, because the caller comes here with pa0 still
    // zeroed when its own read failed.
    HBA_PORTATTRIBUTES pa;
    memset(&pa, 0, sizeof(pa));
    if (HBA_GetAdapterPortAttributes(h, 0, &pa) != HBA_STATUS_OK) {
        *skip = true;
        // The placeholder keeps its one port without names or attached devices. This is not a
        // memory failure, so the result is true.
        return true;
    }
    copy_wwn(port->NodeName, pa.NodeWWN);
    copy_wwn(port->PortName, pa.PortWWN);
    port->PortType = (uint8_t)pa.PortType;
    port->PortState = (uint8_t)pa.PortState;
    TopoAttached **tail = &port->Attached;
    // A discovered port whose attributes can't be read is left out of the list.
    for (HBA_UINT32 i = 0; i < pa.NumberofDiscoveredPorts; i++) {
        HBA_PORTATTRIBUTES dp;
        memset(&dp, 0, sizeof(dp));
        if (HBA_GetDiscoveredPortAttributes(h, 0, i, &dp) != HBA_STATUS_OK)
            continue;
        TopoAttached *a = append(tail);
        if (a == nullptr)
            return false;
        // Set before the INQUIRY, so a device that neither answers nor is in the target list keeps
        // the unknown type.
        a->DeviceType = kUnknownType;
        copy_wwn(a->PortName, dp.PortWWN);
        copy_wwn(a->NodeName, dp.NodeWWN);
        inquire(h, a, inq, sense, false);
    }
    return true;
}

// The attached ports of one switch port. False when memory ran out.
bool scan_attached(HBA_HANDLE h, TopoPort *port, uint8_t *inq, uint8_t *sense)
{
    // No response counts as a port with nothing attached, not as an error.
    uint8_t *rsp = GetInterconnectElementAttachedPorts(h, port->PortName);
    if (rsp == nullptr)
        return true;
    uint32_t n = entries(rsp, 6176, 12);
    TopoAttached **tail = &port->Attached;
    for (uint32_t i = 0; i < n; i++) {
        TopoAttached *a = append(tail);
        if (a == nullptr) {
            free(rsp);
            return false;
        }
        // Entries are 12 bytes long from byte 20 and begin with the port name: entry 2 starts at
        // byte 44.
        memcpy(a->PortName, rsp + 20 + i * 12, 8);
        a->DeviceType = kUnknownType;
        HBA_WWN w;
        memcpy(w.wwn, a->PortName, 8);
        HBA_PORTATTRIBUTES pa;
        memset(&pa, 0, sizeof(pa));
        // When the adapter knows the port, its node name is filled in and the device is asked
        // directly. Otherwise the core target list is the remaining source.
        if (HBA_GetPortAttributesByWWN(h, w, &pa) == HBA_STATUS_OK) {
            copy_wwn(a->NodeName, pa.NodeWWN);
            copy_wwn(a->PortName, pa.PortWWN);
            inquire(h, a, inq, sense, true);
        } else {
            CoreLogMessage(CORE_MSG_DEBUG,
                           "Unable to find port attributes for WWPN 0x%02x%02x%02x%02x%02x%02x%02x%02x  Type:  %d\n",
                           CORE_WWN_ARGS(a->PortName), a->DeviceType);
            from_target_list(a);
        }
        // Neither the INQUIRY nor the target list gave a type, so the port may belong to one of
        // this host's own adapters. Switch ports of type 132 are left out of this search, which
        // opens adapters again for each attached port.
        if (a->DeviceType == kUnknownType && port->PortType != 132)
            local_adapter_serial(a);
    }
    free(rsp);
    return true;
}

// The switches of an element list. False when memory ran out.
bool scan_fabric(HBA_HANDLE h, TopoSwitch **head, const uint8_t *list, uint8_t *inq, uint8_t *sense)
{
    // The 416-byte element list has room for (416 - 20) / 12 = 33 switches, so at most 33 are
    // taken.
    uint32_t count = entries(list, 416, 12);
    TopoSwitch **tail = head;
    for (uint32_t e = 0; e < count; e++) {
        TopoSwitch *sw = append(tail);
        if (sw == nullptr)
            return false;
        // The queries below all ask by this name, so it has to be copied first.
        memcpy(sw->Name, list + 20 + e * 12, 8);
        // Each of these answers is optional: a missing one leaves its field at the zero it was
        // allocated with.
        if (uint8_t *r = GetInterconnectElementType(h, sw->Name)) {
            sw->Type = r[19];
            free(r);
        }
        if (uint8_t *r = GetInterconnectElementDomainID(h, sw->Name)) {
            sw->Domain = r[17];
            free(r);
        }
        if (uint8_t *r = GetInterconnectElementManagementAddressList(h, sw->Name)) {
            // At 255 bytes each, (8181 - 20) / 255 leaves room for 32 addresses.
            uint32_t n = entries(r, 8181, kMgmtEntry);
            TopoMgmt **mt = &sw->Mgmt;
            for (uint32_t i = 0; i < n; i++) {
                TopoMgmt *m = append(mt);
                if (m == nullptr) {
                    free(r);
                    return false;
                }
                memcpy(m->Entry, r + 20 + i * kMgmtEntry, kMgmtEntry);
            }
            free(r);
            char ip[256];
            GetSwitchIPFromMA(sw->Mgmt != nullptr ? sw->Mgmt->Entry : nullptr, ip);
        }
        // A switch without a port list stays in the picture with a port count of 0.
        uint8_t *ports = GetInterconnectElementPortType(h, sw->Name);
        if (ports == nullptr)
            continue;
        uint32_t n = entries(ports, 6176, 12);
        // The cut count is stored, so it agrees with the number of ports linked in below.
        sw->PortCount = n;
        TopoPort **pt = &sw->Ports;
        for (uint32_t i = 0; i < n; i++) {
            TopoPort *p = append(pt);
            if (p == nullptr) {
                free(ports);
                return false;
            }
            const uint8_t *entry = ports + 20 + i * 12;
            memcpy(p->PortName, entry, 8);
            p->ModuleType = entry[8];
            p->TxType = entry[9];
            p->PortType = entry[10];
            if (uint8_t *r = GetInterconnectElementPhyscalPortNumber(h, p->PortName)) {
                p->PhysPort = be32(r + 16);
                free(r);
            }
            if (uint8_t *r = GetInterconnectElementPortState(h, p->PortName)) {
                // Replaces the type from the port list when the port state answer is available;
                // otherwise the first one stands.
                p->PortType = r[19];
                p->PortState = r[23];
                free(r);
            }
        }
        free(ports);
        // Runs after the switch's port list is complete. The names were copied into the port
        // records, so the response could be freed before this.
        for (TopoPort *p = sw->Ports; p != nullptr; p = p->Next)
            if (!scan_attached(h, p, inq, sense))
                return false;
    }
    return true;
}

} // namespace

extern "C" {
// One slot per HBA API adapter index. A used slot holds an allocated pointer to the first switch,
// hence the double indirection in its readers; an unused one is null. OSSUpdateCoreFabricDevices
// fills the slots and OSSCleanupTopo releases them.
__attribute__((visibility("default"))) void *g_topoArray[CORE_TOPO_ADAPTERS];
}

// Frees a switch list from the inside out: addresses, then ports with their attached devices, then
// the switch. Each link is read before its record is freed. A null list is fine. The slot that
// points to the list is not freed here.
void topo_free_elements(InterConnectElement *s)
{
    while (s != nullptr) {
        for (TopoMgmt *m = s->Mgmt; m != nullptr;) {
            TopoMgmt *n = m->Next;
            CoreFree(m);
            m = n;
        }
        for (TopoPort *p = s->Ports; p != nullptr;) {
            TopoPort *n = p->Next;
            free_attached(p->Attached);
            CoreFree(p);
            p = n;
        }
        TopoSwitch *n = s->Next;
        CoreFree(s);
        s = n;
    }
}

ZC_EXPORT uint32_t OSSCleanupTopo(void)
{
    FreeInterConnectElementList();
    FreeInterConnectElementSwitchList();
    // Taken by reference, because the slot itself has to be set to null. That also makes a second
    // cleanup harmless, since it finds nothing to free.
    for (void *&entry : g_topoArray) {
        if (entry != nullptr) {
            topo_free_elements(*static_cast<TopoSwitch **>(entry));
            CoreFree(entry);
        }
        entry = nullptr;
    }
    return 0;
}

// Builds a switch list for each usable adapter and stores it in g_topoArray. Slots are overwritten
// without releasing what they held, so OSSCleanupTopo must run before a rebuild. Adapters that
// can't be opened are skipped without an error; the result is 1 when there are no adapters or
// memory ran out. Lists finished before a failure stay in place.
ZC_EXPORT uint32_t OSSUpdateCoreFabricDevices(void)
{
    CoreLogMessage(CORE_MSG_DEBUG, "***Rebuilding Device List.");
    HBA_UINT32 count = HBA_GetNumberOfAdapters();
    if (count == 0) {
        CoreLogMessage(CORE_MSG_ERROR, "No Fibre Channel Adapters found ");
        return 1;
    }
    uint8_t *inq = static_cast<uint8_t *>(CoreZMalloc(180));
    uint8_t *sense = static_cast<uint8_t *>(CoreZMalloc(162));
    uint32_t ret = 0;
    // With ret at 1 the loop below does not start, and control goes straight to the release at the
    // end.
    if (inq == nullptr || sense == nullptr)
        ret = 1;
    // The second bound protects g_topoArray, which has CORE_TOPO_ADAPTERS slots.
    for (HBA_UINT32 n = 0; ret == 0 && n < count && n < CORE_TOPO_ADAPTERS; n++) {
        char name[256] = {0};
        if (HBA_GetAdapterName(n, name) != HBA_STATUS_OK) {
            CoreLogMessage(CORE_MSG_DEBUG, "Unable to get the adapter name from the specified adapter number:  %d.", n);
            continue;
        }
        CoreLogMessage(CORE_MSG_DEBUG, "Processing %s\r", name);
        HBA_HANDLE h = HBA_OpenAdapter(name);
        if (h == 0) {
            CoreLogMessage(CORE_MSG_ERROR, "Unable to open the specified adapter:  %s, number:  %d.", name, n);
            continue;
        }
        CoreLogMessage(CORE_MSG_DEBUG,
                       "Trying to determine if the specified adapter (name: %s, number: %d) is a virtual adapter...",
                       name, n);
        HBA_PORTATTRIBUTES pa;
        // The adapter is not dropped when this read fails, so a zeroed record is what the code
        // below then gets.
        memset(&pa, 0, sizeof(pa));
        if (HBA_GetAdapterPortAttributes(h, 0, &pa) != HBA_STATUS_OK) {
            CoreLogMessage(CORE_MSG_ERROR, "HBA_GetAdapterPortAttributes failed on the specified adapter: %s, number: %d.",
                           name, n);
        } else {
            const CoreDevice *d = FindNLXAPIAdapterByWWPN(pa.PortWWN.wwn);
            if (d == nullptr)
                CoreLogMessage(CORE_MSG_ERROR,
                               "Could not locate a pDeviceIter using the portAttributes from HBA_GetAdapterPortAttributes!");
            else if (d->DeviceNodeProperty.PortInterfaceType == 3) {
                HBA_CloseAdapter(h);
                continue;
            }
        }
        TopoSwitch **head = static_cast<TopoSwitch **>(CoreZMalloc(sizeof(TopoSwitch *)));
        if (head == nullptr) {
            HBA_CloseAdapter(h);
            ret = 1;
            break;
        }
        // Stored before the scan, so that a scan that runs out of memory halfway leaves its
        // records where OSSCleanupTopo finds them.
        g_topoArray[n] = head;
        uint8_t *list = GetInterconnectElementList(h, n);
        bool ok;
        // Without an element list from the fabric a placeholder switch is built from the adapter's
        // own port.
        if (list == nullptr) {
            bool skip = false;
            ok = scan_direct(h, head, pa, inq, sense, &skip);
        } else {
            ok = scan_fabric(h, head, list, inq, sense);
            free(list);
        }
        HBA_CloseAdapter(h);
        // Setting ret also ends the loop, since its condition tests it.
        if (!ok)
            ret = 1;
    }
    CoreFree(inq);
    CoreFree(sense);
    return ret;
}

// Puts a beacon state on the switches and attached devices with this name. It does not stop at the
// first match, because several adapters can see the same device and each has its own record of it.
// The result is 0 even when nothing matched.
ZC_EXPORT uint32_t OSSUpdateBeaconTopo(const uint8_t *wwn, uint32_t state)
{
    if (wwn == nullptr)
        return 0;
    for (void *entry : g_topoArray) {
        if (entry == nullptr)
            break;
        for (TopoSwitch *s = *static_cast<TopoSwitch **>(entry); s != nullptr; s = s->Next) {
            if (memcmp(s->Name, wwn, 8) == 0)
                s->Beacon = state;
            for (TopoPort *p = s->Ports; p != nullptr; p = p->Next)
                for (TopoAttached *a = p->Attached; a != nullptr; a = a->Next)
                    if (memcmp(a->PortName, wwn, 8) == 0)
                        a->Beacon = state;
        }
    }
    return 0;
}

// Returns 0 once the switch is found, even if it has no management address. ip is then left
// unwritten, so the caller should set it to an empty text beforehand. The result is 1 for a null
// name or when nothing matched.
ZC_EXPORT uint32_t FindKTRAPISwitchIPByWWN(const uint8_t *wwn, char *ip)
{
    if (wwn == nullptr)
        return 1;
    for (void *entry : g_topoArray) {
        if (entry == nullptr)
            break;
        TopoSwitch *s = *static_cast<TopoSwitch **>(entry);
        if (s != nullptr && memcmp(s->Name, wwn, 8) == 0) {
            if (s->Mgmt != nullptr && ip != nullptr)
                GetSwitchIPFromMA(s->Mgmt->Entry, ip);
            return 0;
        }
    }
    return 1;
}

ZC_EXPORT uint32_t GetSwitchIPFromMA(const uint8_t *entry, char *ip)
{
    if (ip == nullptr)
        return 1;
    // Emptied first, so that each later return leaves a valid text.
    ip[0] = '\0';
    if (entry == nullptr)
        return 1;
    uint32_t len = entry[0];
    if (len > kMgmtEntry - 1)
        len = kMgmtEntry - 1; // the entry holds the length byte and 254 characters
    uint32_t start = 0;
    // A text that begins with the two slashes has its host at byte 3.
    if (len >= 1 && entry[1] == '/') {
        start = 3;
    } else {
        for (uint32_t i = 2; i <= len; i++)
            if (entry[i] == '/') {
                // Steps over both slashes.
                start = i + 2;
                break;
            }
    }
    // 0 means that no slash was found; a start beyond the length means that nothing follows the
    // slashes. Both give an empty text and still return 0.
    if (start == 0 || start > len)
        return 0;
    size_t n = 0;
    // Stops at the length or at a zero byte, whichever comes first. A path after the host is
    // copied along.
    for (uint32_t i = start; i <= len && entry[i] != '\0'; i++)
        ip[n++] = (char)entry[i];
    ip[n] = '\0';
    return 0;
}

// Finds the HBA API index of the adapter whose first port has the given name. The first parameter
// is not used; the port name alone decides. index may be null when the caller just wants to know
// whether there is a match, and it is left unwritten when there is none.
ZC_EXPORT uint32_t SDGetHBAAPIIndexUsingNLXIndex(uint32_t, uint32_t *index, const uint8_t *wwpn)
{
    static const char *fn = "SDGetHBAAPIIndexUsingNLXIndex";
    if (wwpn == nullptr)
        return CORE_FAIL;
    CoreLogMessage(CORE_MSG_DEBUG, "%s: WWPN passed in: %02x-%02x-%02x-%02x-%02x-%02x-%02x-%02x\n", fn,
                   CORE_WWN_ARGS(wwpn));
    HBA_UINT32 count = HBA_GetNumberOfAdapters();
    for (HBA_UINT32 n = 0; n < count; n++) {
        char name[256] = {0};
        if (HBA_GetAdapterName(n, name) != HBA_STATUS_OK) {
            CoreLogMessage(CORE_MSG_DEBUG, "Unable to get the adapter name from the specified adapter number:  %d.", n);
            continue;
        }
        HBA_HANDLE h = HBA_OpenAdapter(name);
        if (h == 0) {
            CoreLogMessage(CORE_MSG_ERROR, "Unable to open the specified adapter:  %s, number:  %d.", name, n);
            continue;
        }
        HBA_PORTATTRIBUTES pa;
        memset(&pa, 0, sizeof(pa));
        HBA_GetAdapterPortAttributes(h, 0, &pa);
        CoreLogMessage(CORE_MSG_DEBUG,
                       "%s: Comparing: %02x-%02x-%02x-%02x-%02x-%02x-%02x-%02x with "
                       "%02x-%02x-%02x-%02x-%02x-%02x-%02x-%02x",
                       fn, CORE_WWN_ARGS(wwpn), CORE_WWN_ARGS(pa.PortWWN.wwn));
        // Closed before the compare, so that the early return on a match does not leave the handle
        // open.
        HBA_CloseAdapter(h);
        if (memcmp(pa.PortWWN.wwn, wwpn, 8) == 0) {
            if (index != nullptr)
                *index = n;
            return 0;
        }
    }
    CoreLogMessage(CORE_MSG_ERROR, "%s: Could not find a match using the wwpn passed.", fn);
    return CORE_FAIL;
}

// The answer is in flag, not in the return value, which is 0 in each case. A byte 3 of 0x7C sets
// flag to 1, 0x7E leaves it 0, and so does a null name.
ZC_EXPORT uint32_t IsZastrelOUI(const uint8_t *wwn, uint8_t *flag)
{
    if (flag == nullptr)
        return 0;
    *flag = 0;
    if (wwn != nullptr)
        for (uint8_t v : kOuiMiddle)
            if (wwn[3] == v)
                *flag = 1;
    return 0;
}
