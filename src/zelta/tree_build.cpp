// Building the adapter tree from the command-line core's device list:
// adapters by serial number, physical ports by PCI address and port
// number, protocol entries by port name with a copy of the device record;
// the version texts of each adapter; the lookups, chip tables and the VPD
// walk that the tree and the FC_ layer share.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <fcm/zastrel_ids.h>

#include "../flashimage/flashimage.h"
#include "../flashupdate/flashupdate.h"
#include "zelta.h"
#include "nvram_image.h"

char g_multibootVersion[ZELTA_MULTIBOOT_TEXT];

namespace {

const uint32_t kVpdSize = 512;

// Copies a fixed text field of n bytes that need not end in a zero.
void copy_field(char *dst, size_t dst_size, const char *src, size_t n)
{
    size_t len = strnlen(src, n);
    if (len > dst_size - 1)
        len = dst_size - 1;
    memcpy(dst, src, len);
    dst[len] = '\0';
}

void copy_trimmed(char *dst, size_t dst_size, const char *src, size_t n)
{
    copy_field(dst, dst_size, src, n);
    Trim(dst);
}

uint8_t pci_bus(const CoreDevice *d) { return (uint8_t)d->DeviceChipProperty.PciBus; }
uint8_t pci_device(const CoreDevice *d) { return (uint8_t)((d->DeviceChipProperty.PciDevFn & 0xFF) >> 3); }
uint8_t pci_function(const CoreDevice *d) { return (uint8_t)(d->DeviceChipProperty.PciDevFn & 0x07); }

bool same_names(const CoreDevice *a, const uint8_t *wwnn, const uint8_t *wwpn)
{
    return memcmp(a->DeviceNodeProperty.WWNN, wwnn, 8) == 0 && memcmp(a->DevicePortProperty.WWPN, wwpn, 8) == 0;
}

template <typename List, typename Entry>
void append(List *list, Entry *e)
{
    e->pNext = nullptr;
    if (list->pLast != nullptr)
        list->pLast->pNext = e;
    else
        list->pFirst = e;
    list->pLast = e;
    list->Count++;
}

// Copies of targets and LUNs: appended at the tail with the previous
// pointer set to the old tail.
template <typename List, typename Rec>
void append_linked(List *list, Rec *r)
{
    r->pNext = nullptr;
    r->pPrev = list->pLast;
    if (list->pLast != nullptr)
        list->pLast->pNext = r;
    else
        list->pFirst = r;
    list->pLast = r;
}

void copy_targets(const CoreDevice *src, ZeltaDevice *dst)
{
    static_assert(offsetof(ZeltaTarget, LunList) == offsetof(CoreTarget, LunCount), "target copy");
    static_assert(offsetof(ZeltaTarget, pNext) == offsetof(CoreTarget, Next), "target copy");
    static_assert(offsetof(ZeltaLun, pNext) == 376, "LUN copy");
    for (const CoreTarget *t = src->TargetHead; t != nullptr; t = t->Next) {
        ZeltaTarget *zt = static_cast<ZeltaTarget *>(CoreZMalloc(sizeof(ZeltaTarget)));
        if (zt == nullptr) {
            ZLOG_D("CopyToZELTANLXDevice() - Unable to allocate a target");
            return;
        }
        memcpy(zt, t, offsetof(ZeltaTarget, pNext));
        memset(&zt->LunList, 0, sizeof(zt->LunList));
        append_linked(&dst->TargetList, zt);
        dst->TargetList.Count++;
        for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next) {
            ZeltaLun *zl = static_cast<ZeltaLun *>(CoreZMalloc(sizeof(ZeltaLun)));
            if (zl == nullptr) {
                ZLOG_D("CopyToZELTANLXDevice() - Unable to allocate a LUN");
                break;
            }
            memcpy(zl, l, offsetof(ZeltaLun, pNext));
            append_linked(&zt->LunList, zl);
            zt->LunList.Count++;
        }
    }
}

void dump_protocol(const ProtocolEntry *e)
{
    if (e->ProtocolType < ZELTA_PROTOCOL_NIC) {
        ZLOG_D("FC Protocol Entry Type WWPN = %s, WWNN = %s", ZeltaWwnText(e->WWPN).text, ZeltaWwnText(e->WWNN).text);
    } else if (e->ProtocolType == ZELTA_PROTOCOL_NIC) {
        const char *name = reinterpret_cast<const char *>(e) + 7384;
        ZLOG_D("NIC Protocol Entry Type = %.64s", name);
    } else if (e->ProtocolType == ZELTA_PROTOCOL_ISCSI) {
        const char *name = reinterpret_cast<const char *>(e) + 4;
        ZLOG_D("iSCSI Protocol Entry Type = %.12s", name);
    }
}

} // namespace

ZC_EXPORT uint32_t GetKZPType(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    for (uint16_t id : zastrel::kTreeUnlistedChips)
        if (dev->DeviceChipProperty.DeviceId == id)
            return zastrel::kDefaultChipKind;
    return CoreGetKZPType(dev);
}

ZC_EXPORT uint32_t GetKZP4GbType(const CoreDevice *dev) { return CoreGetKZP4GbType(dev); }

ZC_EXPORT uint32_t GetKZP8GbType(const CoreDevice *dev)
{
    return dev != nullptr && dev->DeviceChipProperty.DeviceId == zastrel::kTree8GbChip ? 1 : 0;
}

ZC_EXPORT uint32_t GetKZP4GbOrNewerType(const CoreDevice *dev) { return GetKZPType(dev) > 7 ? 1 : 0; }

ZC_EXPORT uint32_t GetAdapterFunctionType(uint16_t device_id)
{
    ZeltaProfile p("GetAdapterFunctionType");
    uint32_t type = zastrel::kFunctionTypeOther;
    for (const zastrel::FunctionTypeRow &row : zastrel::kAdapterFunctionTypes)
        if (row.id == device_id) {
            type = row.type;
            break;
        }
    ZLOG_D("GetAdapterFunctionType() returned an adapter type = %u", type);
    return type;
}

ZC_EXPORT uint32_t GetPhyPortNumber(const CoreDevice *dev)
{
    if (dev != nullptr && isVirtualPortHBA(dev) != 0)
        return dev->DeviceChipProperty.PortNumber;
    return GetPortIndex(dev);
}

ZC_EXPORT AdapterEntry *FindAdapterEntryUsingSerialNo(AdapterEntryList *root, const char *serial)
{
    ZeltaProfile p("FindAdapterEntryUsingSerialNo");
    ZLOG_D("FindAdapterEntryUsingSerialNo() entered with serial number = %s", serial ? serial : "");
    if (root == nullptr || serial == nullptr)
        return nullptr;
    for (AdapterEntry *a = root->pFirst; a != nullptr; a = a->pNext)
        if (strncasecmp(a->SerialNumber, serial, sizeof(a->SerialNumber)) == 0) {
            ZLOG_D("FindAdapterEntryUsingSerialNo() found a matching adapter = %s", a->SerialNumber);
            return a;
        }
    ZLOG_D("FindAdapterEntryUsingSerialNo() did not find an adapter with matching serial number = %s", serial);
    return nullptr;
}

ZC_EXPORT CoreDevice *GetNLXDevice(const ZeltaDevice *zd)
{
    ZeltaProfile p("GetNLXDevice");
    if (zd == nullptr)
        return nullptr;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (same_names(d, zd->DeviceNodeProperty.WWNN, zd->DevicePortProperty.WWPN))
            return d;
    return nullptr;
}

void zelta_RebindAdapterTree(AdapterEntryList *root)
{
    if (root == nullptr)
        return;
    for (AdapterEntry *a = root->pFirst; a != nullptr; a = a->pNext)
        for (PhyPortEntry *p = a->pPhyPortList ? a->pPhyPortList->pFirst : nullptr; p != nullptr; p = p->pNext)
            for (ProtocolEntry *e = p->pProtocolList ? p->pProtocolList->pFirst : nullptr; e != nullptr;
                 e = e->pNext) {
                if (e->ProtocolType >= ZELTA_PROTOCOL_NIC)
                    continue;
                const CoreDevice *d = GetNLXDevice(&e->ZeltaDevice);
                e->ZeltaDevice.DeviceHandle = d != nullptr ? d->DeviceHandle : 0;
            }
}

ZC_EXPORT void CopyToZELTANLXDevice(const CoreDevice *src, ZeltaDevice *dst)
{
    ZeltaProfile p("CopyToZELTANLXDevice");
    if (src == nullptr || dst == nullptr)
        return;
    zelta_CopyDeviceFields(src, dst);
    copy_targets(src, dst);
}

void zelta_CopyDeviceFields(const CoreDevice *src, ZeltaDevice *dst)
{
    memset(dst, 0, sizeof(*dst));
    dst->NotificationStatus = src->DeviceState;
    dst->DeviceHandle = src->DeviceHandle;
    dst->Instance = src->DeviceInstance;
    dst->DeviceChipProperty = src->DeviceChipProperty;
    dst->DeviceDriverProperty = src->DeviceDriverProperty;
    dst->DeviceNodeProperty = src->DeviceNodeProperty;
    dst->DevicePortProperty = src->DevicePortProperty;
    dst->DeviceStatistics = src->DeviceStatistics;
    dst->DeviceFlashSequenceNumber = src->DeviceReserved1;
    dst->DeviceReserved2 = src->DeviceReserved2;
    core_copy_nvram_image(src, CoreImage::Initial, dst->DeviceInitialNVRAM, sizeof(dst->DeviceInitialNVRAM));
    core_copy_nvram_image(src, CoreImage::Current, dst->DeviceCurrentNVRAM, sizeof(dst->DeviceCurrentNVRAM));
    dst->DeviceFlags = src->DeviceCoreFlags;
    dst->BeaconControl = src->DeviceBeaconState;
    dst->DeviceStateWord1 = src->DeviceStateWord1;
    dst->DeviceStateWord2 = src->DeviceStateWord2;
    dst->DeviceStateByte1 = src->DeviceStateByte1;
    dst->DeviceStateByte2 = src->DeviceStateByte2;
    dst->DeviceStateQword = src->DeviceStateQword;
    dst->DeviceStateWord3 = src->DeviceStateWord3;
    dst->NVMeHostInfo = src->DeviceNVMeHostInfo;
}

ZC_EXPORT void PrintVPDField(const uint8_t *field, const uint8_t *data, uint32_t length)
{
    if (field == nullptr || data == nullptr)
        return;
    if (length > sizeof(g_multibootVersion) - 1)
        length = sizeof(g_multibootVersion) - 1;
    bool rm_v9 = (field[0] == 'R' && field[1] == 'M') || (field[0] == 'V' && field[1] == '9');
    if (rm_v9) {
        char text[ZELTA_MULTIBOOT_TEXT];
        memcpy(text, data, length);
        text[length] = '\0';
        Trim(text);
        core_copy(g_multibootVersion, sizeof(g_multibootVersion), text);
    } else if (field[0] == 'V' && field[1] == 'V') {
        memset(g_multibootVersion, 0, sizeof(g_multibootVersion));
        memcpy(g_multibootVersion, data, length);
    }
}

// Every step is bounded by the length: a tag or a field whose length runs
// past the end ends the walk, since what follows cannot be trusted.
ZC_EXPORT void PrintVPD(const uint8_t *vpd, uint32_t length)
{
    if (vpd == nullptr)
        return;
    uint32_t pos = 0;
    while (pos < length) {
        uint8_t tag = vpd[pos];
        uint32_t left = length - pos;
        if (tag == 0x78)
            break;
        if (left < 3)
            break;
        if (tag == 0x90 || tag == 0x91) {
            pos += 3;
        } else if (tag == 0x82) {
            uint32_t n = (uint32_t)vpd[pos + 1] | (uint32_t)vpd[pos + 2] << 8;
            if (n > left - 3)
                break;
            pos += 3 + n;
        } else if (tag == 0) {
            pos += 3;
        } else {
            uint32_t n = vpd[pos + 2];
            if (n > left - 3)
                break;
            PrintVPDField(vpd + pos, vpd + pos + 3, n);
            pos += 3 + n;
        }
    }
}

ZC_EXPORT uint32_t GetHBAVPDData2(const CoreDevice *dev)
{
    ZLOG_D("Inside GetHBAVPDData2...");
    if (dev == nullptr)
        return 1;
    ZLOG_D("GetHBAVPDData2: pDevice passed is not null...");
    if (GetKZPType(dev) < 8)
        return 1;
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(kVpdSize));
    if (buf == nullptr)
        return 1;
    uint32_t size = kVpdSize;
    uint32_t st = FC_GetVpd(dev->DeviceHandle, 0, buf, &size);
    if (st == 0) {
        ZLOG_D("Zastrel_FC_Port:GetHBAVPDData2: SDGetVpd successful...");
        ZLOG_D("Zastrel_FC_Port:GetHBAVPDData2: About to call PrintVPD...");
        // The size comes back from the adapter: never walk past the buffer.
        PrintVPD(buf, size < kVpdSize ? size : kVpdSize);
        ZLOG_D("Zastrel_FC_Port:GetHBAVPDData2: After the call PrintVPD...");
    } else {
        ZLOG_D("Zastrel_FC_Port:GetHBAVPDData2: SDGetVpd failed ret = %u...", st);
    }
    CoreFree(buf);
    return st;
}

ZC_EXPORT void GetHBAOptionROMVersions(AdapterEntry *entry, const CoreDevice *dev)
{
    if (entry == nullptr || dev == nullptr)
        return;
    const DeviceNodeProperty &n = dev->DeviceNodeProperty;
    entry->FlashBIOSVersion[0] = entry->FCodeVersion[0] = entry->EFIVersion[0] = entry->FlashFirmwareVersion[0] = '\0';
    if (GetKZPType(dev) >= 6) {
        char rom[sizeof(n.OptionRomVersion) + 1];
        copy_field(rom, sizeof(rom), n.OptionRomVersion, sizeof(n.OptionRomVersion));
        char cleaned[sizeof(rom)] = {0};
        if (CleanStr(rom, cleaned) == 0)
            core_copy(entry->FlashBIOSVersion, sizeof(entry->FlashBIOSVersion), cleaned);
        uint32_t flags = n.OptionRomFlags;
        const uint8_t *fcode = reinterpret_cast<const uint8_t *>(&n.FCodeVersion);
        const uint8_t *efi = reinterpret_cast<const uint8_t *>(&n.EfiVersion);
        const uint8_t *fw = reinterpret_cast<const uint8_t *>(&n.FlashFirmwareVersion);
        if (flags & 4) {
            if (GetKZP4GbOrNewerType(dev) != 0)
                snprintf(entry->FCodeVersion, sizeof(entry->FCodeVersion), "%d.%02d", fcode[0], fcode[1]);
            else
                snprintf(entry->FCodeVersion, sizeof(entry->FCodeVersion), "%d.%02d.%02d", fcode[0], fcode[1],
                         fcode[2]);
        }
        if (flags & 2)
            snprintf(entry->EFIVersion, sizeof(entry->EFIVersion), "%d.%02d", efi[0], efi[1]);
        if (flags & 1)
            snprintf(entry->FlashFirmwareVersion, sizeof(entry->FlashFirmwareVersion), "%d.%02d.%02d", fw[0], fw[1],
                     fw[2]);
    }

    memset(g_multibootVersion, 0, sizeof(g_multibootVersion));
    if (GetKZP4GbType(dev) != 0 || GetKZP8GbType(dev) != 0) {
        if (RetrieveFirmwareMBImageVersionFromAdapter(dev, g_multibootVersion, sizeof(g_multibootVersion)) != 0)
            g_multibootVersion[0] = '\0';
    } else {
        CnaImageVersions v;
        memset(&v, 0, sizeof(v));
        if (GetExistingCNAFlashImageVersions(dev, &v) == 0)
            snprintf(g_multibootVersion, sizeof(g_multibootVersion), "%d.%02d.%02d", v.ExistingMbi[0],
                     v.ExistingMbi[1], v.ExistingMbi[2]);
        else
            GetHBAVPDData2(dev);
    }
    if (g_multibootVersion[0] != '\0')
        core_copy(entry->FlashMultiBootVersion, sizeof(entry->FlashMultiBootVersion), g_multibootVersion);

    copy_trimmed(entry->FirmwareVersion, sizeof(entry->FirmwareVersion), n.FirmwareVersion, sizeof(n.FirmwareVersion));
}

namespace {

AdapterEntry *create_adapter(AdapterEntryList *root, const CoreDevice *d)
{
    ZeltaProfile p("CreateAdapterEntry");
    AdapterEntry *a = core_CreateAdapterEntry();
    if (a == nullptr)
        return nullptr;
    GetAdapterSerialNo(d, a->SerialNumber);
    a->SerialNumber[sizeof(a->SerialNumber) - 1] = '\0';
    append(root, a);
    ZLOG_D("CreateAdapterEntry() created an adapter with serial number = %s", a->SerialNumber);
    return a;
}

void populate_adapter(AdapterEntry *a, const CoreDevice *d)
{
    ZeltaProfile p("PopulateAdapterEntryInfo");
    const DeviceNodeProperty &n = d->DeviceNodeProperty;
    const DeviceChipProperty &c = d->DeviceChipProperty;
    a->AdapterType = GetAdapterFunctionType(c.DeviceId);
    // The manufacturer text runs on into the node record's next field.
    copy_field(a->Manufacturer, sizeof(a->Manufacturer),
               reinterpret_cast<const char *>(&n) + offsetof(DeviceNodeProperty, Manufacturer),
               sizeof(a->Manufacturer));
    a->ChipRevision = c.ChipRevision;
    a->VendorID = c.VendorId;
    a->SubVendorID = c.SubVendorId;
    a->SubSystemID = c.SubSystemId;
    a->PciBusNumber = c.PciBus;
    copy_trimmed(a->FirmwareVersion, sizeof(a->FirmwareVersion), n.FirmwareVersion, sizeof(n.FirmwareVersion));
    copy_field(a->AdapterModel, sizeof(a->AdapterModel), n.Model, sizeof(n.Model));
    ZLOG_D("FC PopulateAdapterEntryInfo() AdapterModel = %s", a->AdapterModel);
    GetHBAOptionROMVersions(a, d);
}

PhyPortEntry *find_or_create_port(AdapterEntry *a, const CoreDevice *d)
{
    uint8_t bus = pci_bus(d), dev = pci_device(d), port = (uint8_t)GetPhyPortNumber(d);
    {
        ZeltaProfile p("FindPhyPortEntry");
        if (a->pPhyPortList != nullptr)
            for (PhyPortEntry *e = a->pPhyPortList->pFirst; e != nullptr; e = e->pNext)
                if (e->BusNumber == bus && e->DeviceNumber == dev && e->PortNumber == port) {
                    ZLOG_D("FindPhyPortEntry() found a matching Physical Port number = %u", port);
                    return e;
                }
    }
    ZeltaProfile p("CreatePhyPortEntry");
    if (a->pPhyPortList == nullptr && (a->pPhyPortList = core_CreatePhyPortList()) == nullptr)
        return nullptr;
    PhyPortEntry *e = core_CreatePhyPortEntry();
    if (e == nullptr)
        return nullptr;
    e->PortNumber = port;
    e->BusNumber = bus;
    e->DeviceNumber = dev;
    append(a->pPhyPortList, e);
    ZLOG_D("CreatePhyPortEntry() created a Physical Port number = %u", port);
    return e;
}

ProtocolEntry *find_or_create_protocol(PhyPortEntry *port, const CoreDevice *d, bool *found)
{
    const uint8_t *wwnn = d->DeviceNodeProperty.WWNN, *wwpn = d->DevicePortProperty.WWPN;
    *found = false;
    {
        ZeltaProfile p("FindProtocolEntry");
        if (port->pProtocolList != nullptr)
            for (ProtocolEntry *e = port->pProtocolList->pFirst; e != nullptr; e = e->pNext)
                if (memcmp(e->WWNN, wwnn, 8) == 0 && memcmp(e->WWPN, wwpn, 8) == 0) {
                    ZLOG_D("FindProtocolEntry() found a matching entry WWPN = %s", ZeltaWwnText(wwpn).text);
                    *found = true;
                    return e;
                }
    }
    ZeltaProfile p("CreateProtocolEntry");
    if (port->pProtocolList == nullptr && (port->pProtocolList = core_CreateProtocolList()) == nullptr)
        return nullptr;
    ProtocolEntry *e = core_CreateProtocolEntry();
    if (e == nullptr)
        return nullptr;
    memcpy(e->WWNN, wwnn, 8);
    memcpy(e->WWPN, wwpn, 8);
    append(port->pProtocolList, e);
    ZLOG_D("CreateProtocolEntry() WWPN = %s", ZeltaWwnText(wwpn).text);
    return e;
}

void populate_protocol(ProtocolEntry *e, const CoreDevice *d, bool found)
{
    ZeltaProfile p("PopulateProtocolEntryInfo");
    // A port name listed twice: the earlier copy's targets go first.
    if (found)
        FreeTargetList(&e->ZeltaDevice.TargetList);
    CopyToZELTANLXDevice(d, &e->ZeltaDevice);
    e->BusNumber = pci_bus(d);
    e->DeviceNumber = pci_device(d);
    e->FunctionNumber = pci_function(d);
    uint32_t kind = GetKZPType(d);
    e->ProtocolType = (kind == 15 || kind == 17 || kind == 21 || kind == 26) ? ZELTA_PROTOCOL_FC_CNA : ZELTA_PROTOCOL_FC;
    ZLOG_D("PopulateProtocolEntryInfo() ProtocolType = %u", e->ProtocolType);
}

// Default supported speeds for drivers that do not report them.
void default_speeds(CoreDevice *d)
{
    uint32_t kind = CoreGetKZPType(d);
    if (kind != 25 && kind != 27)
        return;
    char driver[sizeof(d->DeviceNodeProperty.DriverVersion) + 1];
    copy_field(driver, sizeof(driver), d->DeviceNodeProperty.DriverVersion, sizeof(d->DeviceNodeProperty.DriverVersion));
    if (isEsxDriverWithSupportedSpeed(driver) != 0)
        return;
    uint8_t speed = 0x38;
    if (isFenok32GHBA(d) != 0 || isBrandol32GHBA(d) != 0)
        speed = 0x70;
    if (isMezz32GHBA(d) != 0)
        speed = 0x40;
    if (isMezz16GHBA(d) != 0)
        speed = 0x20;
    d->DevicePortProperty.SupportedSpeed = speed;
    ZLOG_D("BuildAdapterInfoForFC() - supported speeds set to 0x%02X", speed);
}

} // namespace

ZC_EXPORT uint32_t BuildAdapterInfoForFC(AdapterEntryList *root)
{
    ZeltaProfile p("BuildAdapterInfoForFC");
    fcXOVFUInit();
    WexoDeviceList *list = GetMyDeviceList();
    if (root == nullptr || list == nullptr || list->DeviceHead == nullptr)
        return 0;
    CoreUpdateFabricWWN();
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        char serial[32] = {0};
        GetAdapterSerialNo(d, serial);
        serial[sizeof(serial) - 1] = '\0';
        ZLOG_D("BuildAdapterInfoForFC() - Found FC device with Serial Number = %s", serial);
        ZLOG_D("BuildAdapterInfoForFC() - DevicePortProperty.WWPN = %s", ZeltaWwnText(d->DevicePortProperty.WWPN).text);

        for (CoreDevice *c = GetDeviceList()->DeviceHead; c != nullptr; c = c->Next)
            if (same_names(c, d->DeviceNodeProperty.WWNN, d->DevicePortProperty.WWPN)) {
                memcpy(d->DevicePortProperty.PrincipalFabricWWPN, c->DevicePortProperty.PrincipalFabricWWPN, 8);
                memcpy(d->DevicePortProperty.AdjacentFabricWWN, c->DevicePortProperty.AdjacentFabricWWN, 8);
            }
        default_speeds(d);

        AdapterEntry *a = FindAdapterEntryUsingSerialNo(root, serial);
        if (a == nullptr) {
            a = create_adapter(root, d);
            if (a == nullptr) {
                ZLOG_D("BuildAdapterInfoForFC() - Unable to allocate an adapter entry");
                continue;
            }
            populate_adapter(a, d);
        }
        PhyPortEntry *port = find_or_create_port(a, d);
        if (port == nullptr) {
            ZLOG_D("BuildAdapterInfoForFC() - Unable to allocate a physical port entry");
            continue;
        }
        bool found = false;
        ProtocolEntry *e = find_or_create_protocol(port, d, &found);
        if (e == nullptr) {
            ZLOG_D("BuildAdapterInfoForFC() - Unable to allocate a protocol entry");
            continue;
        }
        populate_protocol(e, d, found);
    }
    return 0;
}

// The tree dump of the debug log.
void zelta_DumpAdapterTree(const AdapterEntryList *root)
{
    if (root == nullptr)
        return;
    for (const AdapterEntry *a = root->pFirst; a != nullptr; a = a->pNext) {
        ZLOG_D("Begin Adapter = %s", a->SerialNumber);
        ZLOG_D("FlashBIOSVersion = %s", a->FlashBIOSVersion);
        ZLOG_D("FCodeVersion = %s", a->FCodeVersion);
        ZLOG_D("EFIVersion = %s", a->EFIVersion);
        ZLOG_D("FlashFirmwareVersion = %s", a->FlashFirmwareVersion);
        ZLOG_D("FlashMultiBootVersion = %s, pAdapterEntry = %u", a->FlashMultiBootVersion,
               (unsigned)(uintptr_t)a);
        for (const PhyPortEntry *port = a->pPhyPortList ? a->pPhyPortList->pFirst : nullptr; port != nullptr;
             port = port->pNext) {
            ZLOG_D("Begin PhysicalPort Entry = %d", port->PortNumber);
            for (const ProtocolEntry *e = port->pProtocolList ? port->pProtocolList->pFirst : nullptr; e != nullptr;
                 e = e->pNext)
                dump_protocol(e);
            ZLOG_D("End PhysicalPort Entry = %d", port->PortNumber);
        }
        ZLOG_D("End Adapter = %s", a->SerialNumber);
    }
}
