// Adapter classification: predicates over a port's PCI device id,
// subsystem ids, port type and chip kind, and the texts that name an
// adapter's hardware type and model. The id sets live in the catalogue.
#include <fcm/zastrel_ids.h>

#include "core.h"

using zastrel::dev_in;
using zastrel::subsys_match;
using zastrel::SubsysId;

namespace {

uint16_t dev_id(const CoreDevice *d) { return d->DeviceChipProperty.DeviceId; }
uint16_t ssvid(const CoreDevice *d) { return d->DeviceChipProperty.SubVendorId; }
uint16_t ssdid(const CoreDevice *d) { return d->DeviceChipProperty.SubSystemId; }

// The row's answer for the port, with the recognition trace.
template <unsigned N>
uint32_t oem(const CoreDevice *d, const SubsysId (&set)[N], const char *card)
{
    if (d == nullptr)
        return 0;
    uint32_t r = subsys_match(set, ssvid(d), ssdid(d));
    if (r != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s detected (SSVID/SSDID = 0x%04x/0x%04x)", card, ssvid(d), ssdid(d));
    return r;
}

template <unsigned N>
uint32_t chip_in(const CoreDevice *d, const uint16_t (&set)[N])
{
    return d != nullptr && dev_in(set, dev_id(d)) ? 1 : 0;
}

struct ModelRow {
    uint16_t id;
    uint16_t id2; // a second chip id of the row, 0 for none
    const char *text;
};

// Model descriptions by chip id.
constexpr ModelRow kModels[24] = {
    {ZDEV_1G_A, ZDEV_1G_B, "KZP2100 based 1Gb PCI Fibre Channel Adapter"},
    {ZDEV_2G_A, 0, "KZP2200 based 2Gb PCI Fibre Channel Adapter"},
    {ZDEV_2G_B, 0, "KZP2202 based 2Gb PCI Fibre Channel Adapter"},
    {ZDEV_2G_PCIX_A, 0, "KZP2310 based 2Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_2G_PCIX_B, 0, "KZP2312 based 2Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_2G_OEM_A, 0, "KZP2320 based 2Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_2G_OEM_B, 0, "KZP2322 based 2Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_4G_OEM_A, 0, "KZP2402 based 4Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_4G_OEM_B, 0, "KZP2412 based 4Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_4G_PCIX, 0, "KZP2422 based 4Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_4G_PCIE, 0, "KZP2432 based 4Gb PCI Express Fibre Channel Adapter"},
    {ZDEV_4G_EXTRA, 0, "KZP2462 based 4Gb PCI Express Fibre Channel Adapter"},
    {ZDEV_8G_A, 0, "KZP2532 based 8Gb PCI Express Fibre Channel Adapter"},
    {ZDEV_8G_B, 0, "KZP2542 based 8Gb PCI Express Fibre Channel Adapter"},
    {ZDEV_CNA_GEN1, 0, "KZP8001 10GbE Converged Network Adapter with FCoE"},
    {ZDEV_CNA_10G_A, 0, "KZP8100 10GbE Converged Network Adapter with FCoE"},
    {ZDEV_CNA_10G_B, 0, "KZP8101 10GbE Converged Network Adapter with FCoE"},
    {ZDEV_CNA_G2_A, 0, "KZP8200 series 10GbE Converged Network Adapter with FCoE"},
    {ZDEV_CNA_G3_K901, 0, "KZP8300 series 10GbE Converged Network Adapter with FCoE"},
    {ZDEV_CNA_G3_FC, 0, "KZP2600 series 16Gb Dual-port PCIe Fibre Channel Adapter"},
    {ZDEV_16G_A, 0, "KZP2670 series 16Gb PCIe Fibre Channel Adapter"},
    {ZDEV_32G_B1, 0, "KZP2700 series 32Gb PCIe Fibre Channel Adapter"},
    {ZDEV_32G_F2, 0, "KZP2740 series 32Gb Quad-port PCIe Fibre Channel Adapter"},
    {ZDEV_64G_T1, 0, "KZP2800 series 64Gb PCIe Fibre Channel Adapter"},
};

} // namespace

// Port type and chip kind.

ZC_EXPORT uint32_t isVirtualPortHBA(const CoreDevice *dev)
{
    return dev != nullptr && dev->DeviceNodeProperty.PortInterfaceType == 3 ? 1 : 0;
}

ZC_EXPORT uint32_t isFCOeHBA(const CoreDevice *dev)
{
    return dev != nullptr && dev->DeviceNodeProperty.PortInterfaceType == 4 ? 1 : 0;
}

ZC_EXPORT uint32_t isAdapterLRType(const CoreDevice *dev) { return dev != nullptr && CoreGetKZPType(dev) > 24 ? 1 : 0; }

ZC_EXPORT uint32_t isCNAWithLROptionEnable(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    uint32_t k = CoreGetKZPType(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "isCNAWithLROptionEnable: SSVID/SSDID = 0x%04x/0x%04x", ssvid(dev), ssdid(dev));
    return k == 12 || k == 15 || k == 21 || k > 23 ? 1 : 0;
}

ZC_EXPORT uint32_t GetAdapterChipRevision(const CoreDevice *dev)
{
    return dev != nullptr ? dev->DeviceChipProperty.ChipRevision : 0;
}

ZC_EXPORT uint32_t isTulpHBA(const CoreDevice *) { return 0; }

// PCI device ids.

ZC_EXPORT uint32_t isPCIExpressHBA(const CoreDevice *dev) { return chip_in(dev, zastrel::kPciExpressChips); }
ZC_EXPORT uint32_t isFCoECNA(const CoreDevice *dev) { return chip_in(dev, zastrel::kFcoeCnaChips); }

ZC_EXPORT uint32_t isStrandvelAdapter(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    if (chip_in(dev, zastrel::kStrandvelFirstPair))
        return 1;
    if (chip_in(dev, zastrel::kStrandvelSecondPair))
        return 2;
    return 0;
}

ZC_EXPORT uint32_t isWandrelHBA(const CoreDevice *dev) { return chip_in(dev, zastrel::kWandrelChips); }
ZC_EXPORT uint32_t isV9MHBA(const CoreDevice *dev) { return chip_in(dev, zastrel::kV9MChips); }

ZC_EXPORT uint32_t isV9MAdapter(const CoreAdapter *rec)
{
    return rec != nullptr && dev_in(zastrel::kV9MChips, rec->DeviceID) ? 1 : 0;
}

ZC_EXPORT uint32_t isPometHBA(const CoreDevice *dev) { return chip_in(dev, zastrel::kPometChips); }
ZC_EXPORT uint32_t isPometCNA(const CoreDevice *dev) { return chip_in(dev, zastrel::kPometCnaChips); }

ZC_EXPORT uint32_t isPometAdapter(const CoreAdapter *rec)
{
    return rec != nullptr && dev_in(zastrel::kPometChips, rec->DeviceID) ? 1 : 0;
}

ZC_EXPORT uint32_t isDruneHBA(const CoreDevice *dev) { return chip_in(dev, zastrel::kDruneChips); }
ZC_EXPORT uint32_t isKZPk1v3(const CoreDevice *dev) { return dev != nullptr && dev_id(dev) == zastrel::kKZPk1v3Chip; }

ZC_EXPORT uint32_t isOpenPowerPCBrandol(const CoreDevice *dev)
{
    return dev != nullptr && dev_id(dev) == zastrel::kOpenPowerBrandolChip ? 1 : 0;
}

// Subsystem ids.

ZC_EXPORT uint32_t isStorvanAdapter(const CoreDevice *dev) { return oem(dev, zastrel::kStorvanIds, "Storvan HBA"); }

ZC_EXPORT uint32_t isEServerBladeCenterHBA(const CoreDevice *dev)
{
    return oem(dev, zastrel::kEServerBladeCenterIds, "IBM BladeCenter HBA");
}

ZC_EXPORT uint32_t isDellBladeServerHBA(const CoreDevice *dev)
{
    return oem(dev, zastrel::kDellBladeServerIds, "Dell blade server HBA");
}

ZC_EXPORT uint32_t isTobreniMezzHBA(const CoreDevice *dev)
{
    return oem(dev, zastrel::kTobreniMezzIds, "Mezzanine HBA/Tobreni");
}

ZC_EXPORT uint32_t isMezzHBA(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    if (oem(dev, zastrel::kMezz16GCnaHbaIds, "Mezzanine 16Gb CNA/HBA"))
        return 1;
    if (oem(dev, zastrel::kMezz16GFcIds, "Mezzanine 16Gb FC HBA"))
        return 1;
    if (oem(dev, zastrel::kMezz8GCnaHbaIds, "Mezzanine 8Gb CNA/HBA"))
        return 1;
    if (oem(dev, zastrel::kDellMezz8GIds, "Dell Mezzanine 8Gb HBA"))
        return 1;
    if (oem(dev, zastrel::kGravlindMezzIds, "Mezzanine HBA/Gravlind"))
        return 1;
    if (oem(dev, zastrel::kBrackenmoorIds, "Dell Brackenmoor motherboard 2Gb HBA"))
        return 1;
    return 0;
}

ZC_EXPORT uint32_t isVEMTAR4GAdapter(const CoreDevice *dev)
{
    return oem(dev, zastrel::kVemtar4GIds, "Dell Vemtar 4Gb HBA");
}

ZC_EXPORT uint32_t isOlvenarHBA(const CoreDevice *dev)
{
    if (dev == nullptr || dev_id(dev) != zastrel::kOlvenarChip)
        return 0;
    return oem(dev, zastrel::kOlvenarIds, "Olvenar HBA");
}

ZC_EXPORT uint32_t isSUNHBA(const CoreDevice *dev)
{
    uint32_t r = oem(dev, zastrel::kSun2G4GIds, "Sun 2Gb/4Gb HBA");
    return r != 0 ? r : oem(dev, zastrel::kSun8GIds, "Sun 8Gb HBA/CNA");
}

ZC_EXPORT uint32_t isIBM8GMezzHBA(const CoreDevice *dev)
{
    return oem(dev, zastrel::kIBM8GMezzIds, "IBM 8Gb Mezzanine HBA");
}

ZC_EXPORT uint32_t isEDCUpdateSupported(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    uint32_t k = CoreGetKZPType(dev);
    if (k != 14 && k != 15)
        return 0;
    return oem(dev, zastrel::kEdcUpdateIds, "EDC update capable CNA");
}

ZC_EXPORT uint32_t isVitesseEDCUpdateSupported(const CoreDevice *dev)
{
    return oem(dev, zastrel::kVitesseEdcIds, "Vitesse EDC CNA");
}

ZC_EXPORT uint32_t isGlapoHBA(const CoreDevice *dev) { return oem(dev, zastrel::kGlapoIds, "Glapo 8Gb blade HBA"); }
ZC_EXPORT uint32_t isMordaleHBA(const CoreDevice *dev) { return oem(dev, zastrel::kMordaleIds, "Mordale 16Gb HBA"); }
ZC_EXPORT uint32_t isPilbetHBA(const CoreDevice *dev) { return oem(dev, zastrel::kPilbetIds, "Pilbet 16Gb HBA"); }

ZC_EXPORT uint32_t isDellHalvernikHBA(const CoreDevice *dev)
{
    return oem(dev, zastrel::kDellHalvernikIds, "Dell Halvernik riser HBA");
}

ZC_EXPORT uint32_t isBrocadeFeatureUnSupportedAdapters(const CoreDevice *dev)
{
    return oem(dev, zastrel::kSwitchFeatureUnsupportedIds, "Switch feature unsupported HBA");
}

ZC_EXPORT uint32_t is16GN4FCOnlyHBA(const CoreDevice *dev)
{
    return oem(dev, zastrel::k16GN4FCOnlyIds, "16Gb FC only HBA");
}

ZC_EXPORT uint32_t isMezz16GHBA(const CoreDevice *dev) { return oem(dev, zastrel::kMezz16GIds, "Mezzanine 16Gb HBA"); }
ZC_EXPORT uint32_t isMezz32GHBA(const CoreDevice *dev) { return oem(dev, zastrel::kMezz32GIds, "Mezzanine 32Gb HBA"); }
ZC_EXPORT uint32_t isIBM32GbHBA(const CoreDevice *dev) { return oem(dev, zastrel::kIBM32GbIds, "IBM 32Gb HBA"); }

ZC_EXPORT uint32_t isTargetModeVJ(const CoreDevice *dev)
{
    return oem(dev, zastrel::kTargetModeVjIds, "Target mode Vj HBA");
}

// The two-speed families.

ZC_EXPORT uint32_t isFenok16GHBA(const CoreDevice *dev)
{
    if (dev == nullptr || !dev_in(zastrel::kFenok16GChips, dev_id(dev)))
        return 0;
    if (oem(dev, zastrel::kFenok16GIds, "Fenok 16Gb HBA"))
        return 1;
    if (dev_id(dev) == zastrel::kFenok16GAltChip && oem(dev, zastrel::kFenok16GAltIds, "Fenok 16Gb HBA"))
        return 1;
    return 0;
}

ZC_EXPORT uint32_t isFenok32GHBA(const CoreDevice *dev)
{
    if (dev == nullptr || CoreGetKZPType(dev) != 25 || !dev_in(zastrel::kFenok32GChips, dev_id(dev)))
        return 0;
    return isFenok16GHBA(dev) == 0 ? 1 : 0;
}

ZC_EXPORT uint32_t isFenokHBA(const CoreDevice *dev)
{
    if (isFenok16GHBA(dev))
        return 1;
    return isFenok32GHBA(dev) ? 2 : 0;
}

ZC_EXPORT uint32_t isBrandol16GHBA(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    uint16_t id = dev_id(dev);
    if (id == zastrel::kBrandol16GBaseChip)
        return oem(dev, zastrel::kBrandol16GBaseIds, "Brandol 16Gb HBA");
    if (id == zastrel::kBrandol16GSecondChip)
        return oem(dev, zastrel::kBrandol16GSecondIds, "Brandol 16Gb HBA");
    if (id == zastrel::kBrandol16GThirdChip)
        return oem(dev, zastrel::kBrandol16GThirdIds, "Brandol 16Gb HBA");
    return 0;
}

ZC_EXPORT uint32_t isBrandol32GHBA(const CoreDevice *dev)
{
    if (dev == nullptr || CoreGetKZPType(dev) != 25 || !dev_in(zastrel::kBrandol32GChips, dev_id(dev)))
        return 0;
    return isBrandol16GHBA(dev) == 0 ? 1 : 0;
}

ZC_EXPORT uint32_t isBrandolHBA(const CoreDevice *dev)
{
    if (isBrandol16GHBA(dev))
        return 1;
    return isBrandol32GHBA(dev) ? 2 : 0;
}

// Hardware type and model texts.

ZC_EXPORT uint32_t GetHardwareType(const CoreDevice *dev, char *buf, uint32_t size)
{
    if (dev == nullptr)
        return 9;
    if (buf != nullptr && size > 0)
        snprintf(buf, size, "%04x", dev_id(dev));
    return 0;
}

ZC_EXPORT uint32_t GetAdapterType(const CoreDevice *dev, char *buf)
{
    if (dev == nullptr || buf == nullptr)
        return 0;
    sprintf(buf, "%x", dev_id(dev));
    if (subsys_match(zastrel::kDellAdapterTypeIds, ssvid(dev), ssdid(dev)))
        strcpy(buf, ZASTREL_DELL_ADAPTER_TYPE);
    return (uint32_t)strlen(buf);
}

ZC_EXPORT uint32_t GetKZPModelName(uint32_t chip_id, char *buf, uint32_t len)
{
    uint16_t id = (uint16_t)chip_id;
    char text[256] = {0};
    const char *found = nullptr;
    for (const ModelRow &r : kModels)
        if (r.id == id || (r.id2 != 0 && r.id2 == id))
            found = r.text;
    if (found != nullptr)
        snprintf(text, sizeof(text), "%s", found);
    else
        snprintf(text, sizeof(text), "KZP%04x PCI Express Adapter", id);
    if (buf == nullptr)
        return 0;
    size_t n = strlen(text);
    // The terminator is copied only when it fits within len.
    memcpy(buf, text, n < len ? n + 1 : len);
    return 0;
}

ZC_EXPORT uint32_t updateModelStrForSingleBIOSHBA(CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    if (subsys_match(zastrel::kSingleBiosModelIds, ssvid(dev), ssdid(dev)) == 0)
        return 0;
    if (ssdid(dev) == zastrel::kSingleBiosModelIds[0].ssdid)
        core_copy(dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model), ZASTREL_SINGLE_BIOS_MODEL);
    return 1;
}

ZC_EXPORT uint32_t UpdateModelStringForBladeServer(char *model)
{
    if (model == nullptr)
        return 0;
    // Model texts are 32-character fields: read and grow them within that.
    constexpr uint32_t kModelSize = 32;
    char text[kModelSize + 1] = {0};
    memcpy(text, model, strnlen(model, kModelSize));
    static const char *const words[] = {"IBM", "IBM HS20", "FCEC", "FCI/O-CARD2Gb/s"};
    bool blade = false;
    for (const char *w : words)
        if (strstr(text, w) != nullptr)
            blade = true;
    // The suffix goes on whole or not at all.
    size_t len = strlen(text);
    if (blade && strstr(text, ZASTREL_BLADE_MODEL_SUFFIX) == nullptr &&
        len + strlen(ZASTREL_BLADE_MODEL_SUFFIX) < kModelSize)
        memcpy(model + len, ZASTREL_BLADE_MODEL_SUFFIX, sizeof(ZASTREL_BLADE_MODEL_SUFFIX));
    return 0;
}
