// Ordering of the management core's ports for the device rebuild and the
// command-line adapter list built with it.
#include <stddef.h>
#include <string.h>

#include "inventory.h"

namespace {

constexpr uint32_t kQoSStatusUnsupported = 0x20000;

uint16_t port_type(const CoreDevice *d) { return d->DeviceNodeProperty.PortInterfaceType; }
bool zero8(const uint8_t *w) { return memcmp(w, "\0\0\0\0\0\0\0\0", 8) == 0; }

// The port's QoS value and type words, kept behind its beacon state.
uint32_t &qos_value(CoreDevice *d) { return d->DeviceStateWord1; }
uint32_t &qos_type(CoreDevice *d) { return d->DeviceStateWord2; }
uint32_t qos_value(const CoreDevice *d) { return d->DeviceStateWord1; }
uint32_t qos_type(const CoreDevice *d) { return d->DeviceStateWord2; }

// The entry's 32-bit QoS status: the lock word below, the enable word
// above (0x20000: unlocked, outside QoS).
void set_qos_status(CoreAdapter *e, uint32_t status)
{
    e->QoSSettingLock = (uint16_t)(status & 0xFFFF);
    e->QoSSettingEnable = (uint16_t)(status >> 16);
}

bool vmware_text(const CoreDevice *d)
{
    char v[sizeof(d->DeviceNodeProperty.DriverVersion) + 1] = {0};
    memcpy(v, d->DeviceNodeProperty.DriverVersion, sizeof(d->DeviceNodeProperty.DriverVersion));
    return strstr(v, "-vm") != nullptr || strstr(v, "vmw") != nullptr;
}

// The model text, at most max characters, with "-S" for Sun adapters.
void fill_model(CoreAdapter *e, const CoreDevice *d, size_t max)
{
    char m[sizeof(e->Model) + 1] = {0};
    size_t n = strnlen(d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model));
    if (n > max)
        n = max;
    memcpy(m, d->DeviceNodeProperty.Model, n);
    if (isSUNHBA(d) != 0 && strstr(m, "-S") == nullptr) {
        size_t len = strlen(m);
        while (len > 0 && m[len - 1] == ' ')
            m[--len] = '\0';
        if (len + 2 < sizeof(e->Model))
            memcpy(m + len, "-S", 3);
    }
    core_copy(e->Model, sizeof(e->Model), m);
}

// Allocates the 126 virtual-port slots that are missing; false when
// memory runs out.
bool alloc_slots(CoreAdapter *e)
{
    for (int i = 0; i < INV_VPORT_SLOTS; i++) {
        if (e->vPortWWPN[i] == nullptr)
            e->vPortWWPN[i] = static_cast<uint8_t *>(CoreZMalloc(8));
        if (e->vPortWWPN[i] == nullptr)
            return false;
    }
    return true;
}

// Fills the slots with the WWPNs of the port's virtual ports.
void fill_slots(CoreAdapter *e, const CoreDevice *d, bool vmware)
{
    char serial[32] = {0};
    if (vmware)
        GetSerialNo(d, serial);
    for (uint32_t i = 0; i < INV_VPORT_SLOTS; i++) {
        if (e->vPortWWPN[i] == nullptr)
            continue;
        if (vmware) {
            const CoreDevice *v = FindVMwareVirtualPort(d, serial, i);
            if (v != nullptr && IsWwpnValid(v->DevicePortProperty.WWPN)) {
                memcpy(e->vPortWWPN[i], v->DevicePortProperty.WWPN, 8);
                e->vPortId = (uint16_t)i;
            }
            continue;
        }
        VirtualPortInfo *info = FindVPortByVPortID(d->DeviceInstance, i);
        if (info == nullptr)
            continue;
        if (IsWwpnValid(info->WWPN)) {
            memcpy(e->vPortWWPN[i], info->WWPN, 8);
            e->vPortId = (uint16_t)info->VPortId;
        }
        CoreFree(info);
    }
}

// Inserts rec before the first record whose key is greater.
void insert_ordered(CoreDevice *&head, CoreDevice *rec)
{
    rec->Next = rec->Prev = nullptr;
    if (head == nullptr) {
        head = rec;
        return;
    }
    if (FindLocationInList(head, rec, 0) > 0) {
        rec->Next = head;
        head->Prev = rec;
        head = rec;
        return;
    }
    CoreDevice *at = head;
    while (at->Next != nullptr && FindLocationInList(at->Next, rec, 0) <= 0)
        at = at->Next;
    rec->Next = at->Next;
    rec->Prev = at;
    if (at->Next != nullptr)
        at->Next->Prev = rec;
    at->Next = rec;
}

void append(CoreDevice *&head, CoreDevice *&tail, CoreDevice *rec)
{
    rec->Next = nullptr;
    rec->Prev = tail;
    if (tail != nullptr)
        tail->Next = rec;
    else
        head = rec;
    tail = rec;
}

void hex_key(const uint8_t *b, int n, char *out)
{
    for (int i = 0; i < n; i++)
        snprintf(out + 2 * i, 3, "%02x", b[i]);
    out[2 * n] = '\0';
}

uint32_t pomet_v9m_rule(uint32_t kind, uint32_t supported)
{
    if ((bEnablePomet != 0 && (kind == 21 || kind == 24)) || (bEnableV9M != 0 && kind == 17))
        return 1;
    return supported;
}

} // namespace

ZC_EXPORT int32_t FindLocationInList(const CoreDevice *a, const CoreDevice *b, uint32_t by_port_id)
{
    if (a == nullptr || b == nullptr)
        return 0;
    char ka[17], kb[17];
    if (by_port_id != 0 && (isVirtualPortHBA(a) || isVirtualPortHBA(b))) {
        hex_key(a->DevicePortProperty.PortId, 3, ka);
        hex_key(b->DevicePortProperty.PortId, 3, kb);
    } else {
        hex_key(a->DevicePortProperty.WWPN, 8, ka);
        hex_key(b->DevicePortProperty.WWPN, 8, kb);
    }
    return strcmp(ka, kb);
}

ZC_EXPORT uint32_t CreateAdapterEntryFromNLXDevice(CoreDevice *dev, CoreAdapter *e)
{
    if (dev == nullptr)
        return 8;
    if (e == nullptr)
        return 0;
    const DeviceChipProperty &chip = dev->DeviceChipProperty;
    uint32_t kind = CoreGetKZPType(dev);
    e->Instance = dev->DeviceInstance;
    e->PhysicalPort = GetPortIndex(dev);
    e->Handle = dev->DeviceHandle;
    e->PciDevice = (uint8_t)((chip.PciDevFn >> 3) & 0x1F);
    e->PciBus = (uint8_t)chip.PciBus;
    e->PciFunction = (uint8_t)(chip.PciDevFn & 0x7);
    e->BeaconState = dev->DeviceBeaconState;
    e->AdapterClass = kind < 8 ? 1 : 2;
    e->DeviceID = chip.DeviceId;
    char hexid[8];
    snprintf(hexid, sizeof(hexid), "%x", chip.DeviceId);
    e->ChipType = (uint16_t)strtoul(hexid, nullptr, 10);
    char sn[32] = {0};
    GetSerialNo(dev, sn);
    core_copy(e->SerialNo, sizeof(e->SerialNo), sn);
    memcpy(e->WWNN, dev->DeviceNodeProperty.WWNN, 8);
    memcpy(e->WWPN, dev->DevicePortProperty.WWPN, 8);
    GetStringWWN(e->WWNN, e->WWNNText, sizeof(e->WWNNText));
    GetStringWWN(e->WWPN, e->WWPNText, sizeof(e->WWPNText));
    memcpy(e->PortId, dev->DevicePortProperty.PortId, 3);
    e->vSANId = 0xFFFF;
    fill_model(e, dev, sizeof(e->Model));
    bool vport = isVirtualPortHBA(dev) != 0;
    if (vport) {
        e->PortSpeed = ConvertPortSpeedToDecimal(dev->DevicePortProperty.PortSpeed);
        e->InterfaceType = 3;
        e->vPortId = dev->DeviceNodeProperty.VirtualPortId;
        e->QoSType = (uint16_t)qos_type(dev);
        bool beyond = e->vPortId >= GetDeviceMaxVportsSupportQOS(dev);
        set_qos_status(e, beyond ? kQoSStatusUnsupported : 0);
        e->QoSVal = beyond ? 0 : (uint16_t)qos_value(dev);
    }
    e->SSVID = chip.SubVendorId;
    e->SSDID = chip.SubSystemId;
    if (isFCoECNA(dev) != 0) {
        GetDeviceMacAddress(dev, e->MacAddress);
        bFoundFcoEDevice = 1;
    }
    if (isFCOeHBA(dev) != 0)
        e->InterfaceType = 4;
    else if (!vport)
        set_qos_status(e, 0);
    GetHBADevicePortStatus(dev);
    GetAdapterStatus(dev, e->AdapterStatus, sizeof(e->AdapterStatus));
    e->InterfaceType = port_type(dev);
    if (kind > 9 && alloc_slots(e) && !vport)
        // The ordering step finds virtual ports the platform's way; the
        // entry's slots must name the same ports.
        fill_slots(e, dev, vmware_text(dev) || DetectLinuxVmWareDriver() != 0);
    return 0;
}

ZC_EXPORT CoreDevice *SortAdapterList(CoreDeviceList *list)
{
    if (list == nullptr)
        return nullptr;
    uint32_t switch_a = WEXOPreferenceGetKeyValue("node.hba.xovak0xx.support.disable", 0) != 0;
    WEXOPreferenceGetKeyValue("node.driver.xovc.support.disable", 0);
    uint32_t switch_b = WEXOPreferenceGetKeyValue("node.hba.subsystem.targetmode.enable", 0) != 0;
    bool vmware = DetectLinuxVmWareDriver() != 0;
    CoreDevice *result = nullptr;
    uint32_t olvenar = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        const uint8_t *nn = d->DeviceNodeProperty.WWNN, *pn = d->DevicePortProperty.WWPN;
        uint32_t kind = CoreGetKZPType(d);
        if (zero8(pn) && zero8(nn)) {
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "SortAdapterList: Skipping HBA=%d WWNN=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x "
                           "WWPN=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
                           d->DeviceInstance, nn[0], nn[1], nn[2], nn[3], nn[4], nn[5], nn[6], nn[7], pn[0], pn[1],
                           pn[2], pn[3], pn[4], pn[5], pn[6], pn[7]);
            continue;
        }
        if ((kind <= 1 && switch_a) || (kind == 27 && isTargetModeVJ(d) != 0 && !switch_b))
            continue;
        char serial[32] = {0};
        GetSerialNo(d, serial);
        uint32_t pci_port = GetAdapterPciPhysicalPortNumber(d);
        CoreDevice *engine = nullptr;
        bool fail = false;
        if (isOlvenarHBA(d) != 0 && (olvenar++ % 2) == 0) {
            engine = inv_copy_device(d);
            fail = engine == nullptr;
            if (engine != nullptr)
                engine->DeviceNodeProperty.PortInterfaceType = 4;
            bHasCorvoDevice = 1;
        }
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next) {
            if (memcmp(t->TargetInquiryData + 16, "MSA2", 4) != 0)
                continue;
            t->TargetType = 12;
            for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
                l->LunInquiryData[0] = (uint8_t)(l->LunInquiryData[0] & 0xE0);
        }
        CoreDevice *copy = fail ? nullptr : inv_copy_device(d);
        if (copy == nullptr) {
            inv_free_device(engine);
            WEXOLogMessage(CORE_MSG_DEBUG, "SortAdapterList: Unable to allocate memory!");
            CloneFreeWEXODeviceList(result);
            return nullptr;
        }
        if (port_type(d) == 1)
            SetMaxSupportedVPortsByDriver(d, d->DeviceNodeProperty.DriverVersion);
        CoreAdapter *e = CreateNewAdapter();
        if (e != nullptr) {
            CreateAdapterEntryFromNLXDevice(d, e);
            e->EnableStatus = 1;
            e->PhysicalPort = pci_port;
            core_copy(e->SerialNo, sizeof(e->SerialNo), serial);
            fill_model(e, d, 29);
        }
        if (port_type(d) != 1) {
            DeleteAdapter(e);
            inv_free_device(copy);
        } else {
            if (e != nullptr && alloc_slots(e)) {
                if (CoreGetKZPType(d) <= 9)
                    fill_slots(e, d, vmware);
            }
            if (e != nullptr && AddAdapterToAdapterList(e) != 0) {
                DeleteAdapter(e);
                e = nullptr;
            }
            for (int i = 0; e != nullptr && i < INV_VPORT_SLOTS; i++) {
                const uint8_t *w = e->vPortWWPN[i];
                CoreDevice *vd = w != nullptr && IsWwpnValid(w) ? FindNLXAPIAdapterByWWPN(w) : nullptr;
                CoreAdapter *ve = vd != nullptr ? CreateNewAdapter() : nullptr;
                if (ve == nullptr)
                    continue;
                memcpy(ve->Description, e->Description, sizeof(ve->Description));
                CreateAdapterEntryFromNLXDevice(vd, ve);
                if (AddAdapterToAdapterList(ve) != 0)
                    DeleteAdapter(ve);
            }
            insert_ordered(result, copy);
        }
        if (engine != nullptr)
            insert_ordered(result, engine);
    }
    return result;
}

ZC_EXPORT CoreDevice *AddVirtualPortsToAdapterList(CoreDevice *head)
{
    if (head == nullptr)
        return nullptr;
    bool vmware = DetectLinuxVmWareDriver() != 0;
    CoreDevice *res = nullptr, *tail = nullptr;
    auto fail = [&]() -> CoreDevice * {
        WEXOLogMessage(CORE_MSG_DEBUG, "AddVirtualPortsToAdapterList: Unable to allocate memory!");
        CloneFreeWEXODeviceList(res);
        return nullptr;
    };
    for (CoreDevice *d = head; d != nullptr; d = d->Next) {
        CoreDevice *phys = inv_copy_device(d);
        if (phys == nullptr)
            return fail();
        char serial[32] = {0};
        if (vmware)
            GetSerialNo(phys, serial);
        FindAndUpdateAdapterInAdapterListByNLXDevice(phys);
        append(res, tail, phys);
        if (port_type(d) == 4 || isVirtualPortHBA(d) != 0)
            continue;
        uint32_t inconsistent = DetectQoSTypeInconsistenciesPerHBA(d);
        uint32_t kind = CoreGetKZPType(d);
        CoreAdapter *e = FindAdapterInAdapterListByNLXDevice(d);
        if (kind <= 9 || e == nullptr)
            continue;
        for (uint32_t i = 0; i < INV_VPORT_SLOTS; i++) {
            const CoreDevice *src = nullptr;
            if (vmware) {
                src = FindVMwareVirtualPort(d, serial, i);
                if (src != nullptr && !IsWwpnValid(src->DevicePortProperty.WWPN))
                    src = nullptr;
            } else if (e->vPortWWPN[i] != nullptr && IsWwpnValid(e->vPortWWPN[i])) {
                src = FindNLXAPIAdapterByWWPN(e->vPortWWPN[i]);
            }
            if (src == nullptr)
                continue;
            CoreDevice *c = inv_copy_device(src);
            if (c == nullptr)
                return fail();
            if (!vmware && kind > 11 && kind != 13) {
                uint32_t type = inconsistent != 0 ? 1 : qos_type(src);
                uint32_t cap = type != 0 ? 100 : 5;
                qos_type(c) = type;
                qos_value(c) = qos_value(src) > cap ? cap : qos_value(src);
            }
            FindAndUpdateAdapterInAdapterListByNLXDevice(c);
            if (isVirtualPortHBA(c) != 0)
                append(res, tail, c);
            else
                inv_free_device(c);
        }
    }
    return res;
}

ZC_EXPORT uint32_t BuildAdapterEntryList(CoreDevice *head)
{
    char dir[256] = {0};
    WEXOGetInstallationDir(dir, sizeof(dir));
    char path[512];
    snprintf(path, sizeof(path), "%s/data/%s", dir, "adapters_adapter_provider.properties");
    SubSystemIDEntry *ids = BuildSubSystemListFromFile(path);
    if (ids != nullptr && WEXOPreferenceGetKeyValue("node.app.subsystemid.info.enable", 0) != 0)
        PrintSubSystemIDList(ids);
    for (CoreDevice *d = head; d != nullptr; d = d->Next) {
        CoreAdapter *e = CreateNewAdapter();
        if (e == nullptr)
            continue;
        CreateAdapterEntryFromNLXDevice(d, e);
        uint32_t kind = CoreGetKZPType(d);
        uint32_t supported = 0;
        if (ids != nullptr) {
            const SubSystemIDEntry *r =
                FindSubSystemInSubSystemList(ids, d->DeviceChipProperty.SubSystemId, d->DeviceChipProperty.SubVendorId);
            if (r != nullptr) {
                if (strstr(r->Supported, "TRUE") != nullptr)
                    supported = 1;
                supported = pomet_v9m_rule(kind, supported);
                if (isKZPk1v3(d) == 1)
                    supported = 0;
                core_copy(e->Description, sizeof(e->Description), r->Description);
            }
        } else {
            supported = pomet_v9m_rule(kind, supported);
        }
        e->EnableStatus = supported;
        // The list's copy takes over the slot buffers only when it is made.
        if (AddNewAdapterToAdapterList(e) == 0)
            CoreFree(e);
        else
            DeleteAdapter(e);
    }
    DeleteSubSystemIDList(&ids);
    return 0;
}
