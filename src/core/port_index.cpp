// Port index, adapter support and flash-update eligibility: which port of
// an adapter its shared flash is written through, the OEM single-BIOS-chip
// cards, and the BIOS version shared by the two functions of one OEM card.
#include <strings.h>

#include <fcm/zastrel_ids.h>

#include "core.h"

using zastrel::subsys_match;

namespace {

uint16_t ssvid(const CoreDevice *d) { return d->DeviceChipProperty.SubVendorId; }
uint16_t ssdid(const CoreDevice *d) { return d->DeviceChipProperty.SubSystemId; }

bool same8(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 8) == 0; }

bool same_port(const CoreDevice *a, const CoreDevice *b)
{
    return same8(a->DeviceNodeProperty.WWNN, b->DeviceNodeProperty.WWNN) &&
           same8(a->DevicePortProperty.WWPN, b->DevicePortProperty.WWPN);
}

uint32_t pci_device(const CoreDevice *d) { return (d->DeviceChipProperty.PciDevFn >> 3) & 0x1F; }
uint32_t pci_function(const CoreDevice *d) { return d->DeviceChipProperty.PciDevFn & 0x7; }

// The entry of the command-line device list with d's serial number (any
// case) and both names.
const CoreDevice *listed_entry(const CoreDevice *d)
{
    char serial[32], other[32];
    GetAdapterSerialNo(d, serial);
    for (const CoreDevice *e = GetMyDeviceList()->DeviceHead; e != nullptr; e = e->Next) {
        GetAdapterSerialNo(e, other);
        if (strcasecmp(serial, other) == 0 && same_port(e, d))
            return e;
    }
    return nullptr;
}

// The result of the first id set, in the order given, that holds the
// device's subsystem; 0 when none does.
template <typename... Sets>
uint32_t first_match(const CoreDevice *dev, const Sets &...sets)
{
    uint32_t c = 0;
    (void)((c = subsys_match(sets, ssvid(dev), ssdid(dev))) || ...);
    return c;
}

} // namespace

ZC_EXPORT uint32_t GetPortIndex(const CoreDevice *dev) { return dev != nullptr ? dev->DeviceChipProperty.PortNumber : 1; }

ZC_EXPORT uint32_t GetAdapterPciPhysicalPortNumber(const CoreDevice *dev)
{
    return dev != nullptr ? dev->DeviceChipProperty.PortNumber : 0;
}

ZC_EXPORT uint32_t GetPortIndexOEM(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    const CoreDevice *e = GetMyDeviceList()->DeviceHead;
    if (e == nullptr)
        return CORE_FAIL;
    // Consecutive cards of one model count their ports 0, 1, 0, 1, ...
    int32_t counter = -1;
    for (bool first = true; e != nullptr; e = e->Next, first = false) {
        if (!first && counter == 1)
            counter = -1;
        if (ssvid(e) == ssvid(dev) && ssdid(e) == ssdid(dev))
            counter++;
        if (same_port(e, dev))
            break;
    }
    return (uint32_t)counter;
}

ZC_EXPORT uint32_t GetNumberOfPortsOEMHBA(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    uint32_t counter = 0;
    bool first = true;
    for (const CoreDevice *e = GetMyDeviceList()->DeviceHead; e != nullptr; e = e->Next, first = false) {
        if (!first && counter == 3)
            counter = 0;
        if (ssdid(e) == ssdid(dev) && ssvid(e) == ssvid(dev))
            counter++;
    }
    return counter;
}

ZC_EXPORT uint32_t QueryHBAType(const CoreDevice *dev) { return core_ports_sharing_serial(dev, false) > 1 ? 1 : 0; }

ZC_EXPORT uint32_t hasSingleBIOSChip(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    return first_match(dev, zastrel::kSingleBiosIbm, zastrel::kSingleBiosIntel, zastrel::kSingleBios1749,
                       zastrel::kSingleBiosDell, zastrel::kSingleBiosIntel2, zastrel::kSingleBiosMaker,
                       zastrel::kSingleBiosHp, zastrel::kSingleBiosCompaq);
}

ZC_EXPORT uint32_t isSingleBIOSChipOEM(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    return first_match(dev, zastrel::kSingleBiosOemIbm, zastrel::kSingleBiosOem1734, zastrel::kSingleBiosOemIntel,
                       zastrel::kSingleBiosOem1749, zastrel::kSingleBiosOemDell);
}

ZC_EXPORT uint32_t isAdapterSupported(const CoreDevice *dev, uint16_t *chip_type)
{
    if (dev == nullptr)
        return 0;
    const CoreAdapter *a = FindAdapterInAdapterListByNLXDevice(dev);
    if (a == nullptr)
        return 0;
    if (chip_type != nullptr)
        *chip_type = a->ChipType;
    return a->EnableStatus != 0 ? 1 : 0;
}

ZC_EXPORT uint32_t DetectSupportedAdapter(void)
{
    for (const CoreAdapter *a = GetAdapterList()->AdapterHead; a != nullptr; a = a->Next)
        if (a->EnableStatus != 0)
            return 1;
    return 0;
}

ZC_EXPORT uint32_t CheckPortUpdateOption(const CoreDevice *dev, uint32_t flag)
{
    if (dev == nullptr)
        return 6;
    if (subsys_match(zastrel::kFlashAnyPortCisco, ssvid(dev), ssdid(dev)))
        flag = 1;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind > 7 && GetNumberOfPortsOnThisHBA(dev) == 1)
        return 1;
    const CoreDevice *entry = listed_entry(dev);
    if (entry == nullptr)
        return 6;
    uint32_t p = GetPortIndex(entry);
    if (kind > 7) {
        if (p == 1)
            return 1;
        if (p % 2 == 1)
            return flag != 0 ? 3 : 10;
        if (p == 2)
            return flag != 0 ? 8 : 2;
        return flag != 0 ? 9 : 4;
    }
    uint32_t result;
    uint32_t s = hasSingleBIOSChip(entry);
    uint32_t bit = GetPortIndexOEM(dev) & 1;
    if (s == 1)
        result = 1 + bit;
    else if (s == 2)
        result = 2 - bit;
    else if (s == 0)
        result = 1;
    else
        result = 6;
    if (isHostSystemType("IA64") || isHostSystemType("ia64"))
        result = 5;
    return result;
}

ZC_EXPORT uint32_t CheckAdapterFlashUpdateStatus(const CoreDevice *dev, uint32_t flag)
{
    uint16_t chip = 0;
    if (dev == nullptr || !isAdapterSupported(dev, &chip))
        return 6;
    if (CoreGetKZPType(dev) > 7) {
        if (isFCOeHBA(dev))
            return 7;
        if (isKZPk1v3(dev))
            return 6;
    }
    return CheckPortUpdateOption(dev, flag);
}

ZC_EXPORT uint32_t UpdateHBAVersionForOEM(CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    if (ssvid(dev) != ZSSVID_DELL || ssdid(dev) != zastrel::kSingleBiosDell[0].ssdid || pci_function(dev) != 0)
        return 0;
    for (const CoreDevice *e = GetMyDeviceList()->DeviceHead; e != nullptr; e = e->Next) {
        if (e->DeviceChipProperty.PciBus != dev->DeviceChipProperty.PciBus || pci_device(e) != pci_device(dev) ||
            pci_function(e) != 1)
            continue;
        DeviceNodeProperty &n = dev->DeviceNodeProperty;
        char src[sizeof(n.OptionRomVersion) + 1] = {0};
        char clean[sizeof(src)] = {0};
        memcpy(src, e->DeviceNodeProperty.OptionRomVersion, sizeof(n.OptionRomVersion));
        CleanStr(src, clean);
        memset(n.OptionRomVersion, 0, sizeof(n.OptionRomVersion));
        memcpy(n.OptionRomVersion, clean, strnlen(clean, sizeof(n.OptionRomVersion)));
        // Major, minor and subminor; the fourth byte stays.
        memcpy(&n.FlashFirmwareVersion, &e->DeviceNodeProperty.FlashFirmwareVersion, 3);
        break;
    }
    return 0;
}
