// Chip kinds: the number 0 to 27 that the library derives from a port's
// PCI device id, the family tests beside it, and the LUN size in MiB.
#include <string.h>

#include <fcm/zastrel_ids.h>

#include "core.h"
#include "nvram_image.h"

using zastrel::IdPattern;
using zastrel::id_in;

namespace {

constexpr uint32_t kDefaultKind = zastrel::kDefaultChipKind;

constexpr IdPattern k4GbLine1[] = {{ZDEV_4G_PCIX, 0x0010, 0}}; // kinds 10 and 11
constexpr IdPattern k4GbLine2[] = {{ZDEV_4G_OEM_A, 0x0010, 0}}; // kinds 8 and 9
constexpr IdPattern k8Gb[] = {{ZDEV_8G_A, 0, ZDEV_8G_B}};
constexpr IdPattern k16Gb[] = {{ZDEV_16G_A, 0x0800, 0}};
constexpr IdPattern k32Gb[] = {{ZDEV_32G_B1, 0, 0}, {ZDEV_32G_F1, 0, 0}};
constexpr IdPattern k64Gb[] = {
    {ZDEV_64G_T1, 0x0008, 0}, {ZDEV_64G_T1B, 0x0008, 0}, {ZDEV_64G_T2, 0x0008, 0},
    {ZDEV_64G_T2B, 0x0008, 0}, {ZDEV_64G_SINGLE, 0, 0},
};
// Kinds 14 to 23, answered as 1 to 10.
constexpr IdPattern kM5xx[] = {
    {ZDEV_CNA_10G_A, 0, 0}, {ZDEV_CNA_10G_B, 0, 0},   {ZDEV_CNA_G2_A, 0, 0},    {ZDEV_CNA_G2_V9M, 0, 0},
    {ZDEV_CNA_G2_C, 0, 0},  {ZDEV_CNA_G2_D, 0, 0},    {ZDEV_CNA_G3_K901, 0, 0}, {ZDEV_CNA_G3_FC, 0x0800, 0},
    {ZDEV_CNA_G3_C, 0, 0},  {ZDEV_CNA_G3_D, 0, 0},
};
constexpr IdPattern kCna[] = {
    {ZDEV_CNA_GEN1, 0, 0},
    {ZDEV_CNA_10G_B, 0x0020, 0}, // kinds 15 and 17
    {ZDEV_CNA_G3_FC, 0x0800, 0},
    {ZDEV_CNA_G4_K904, 0, 0},
};
constexpr IdPattern kDrune[] = {{ZDEV_CNA_G4_A, 0, 0}, {ZDEV_CNA_G4_K904, 0, 0}};
// The family sets the daemon's builds of these tests use as well.
constexpr const IdPattern (&kPomet)[2] = zastrel::kCorePometChips;
constexpr const IdPattern (&kBrandol)[2] = zastrel::kBrandolChips;
constexpr const IdPattern (&kFenok)[2] = zastrel::kFenokChips;
constexpr const IdPattern (&kTulp)[4] = zastrel::kTulpChips;

// NVRAM variables that name the board of the 16G OEM variant.
constexpr uint32_t kNvramSubsystemVendor = 127;
constexpr uint32_t kNvramSubsystemId = 128;

inline uint16_t dev_id(const CoreDevice *d) { return d->DeviceChipProperty.DeviceId; }

template <unsigned N>
uint32_t in_set(const CoreDevice *d, const IdPattern (&set)[N])
{
    return d != nullptr && id_in(set, dev_id(d)) ? 1 : 0;
}

} // namespace

ZC_EXPORT uint32_t CoreGetKZPType(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    uint16_t id = dev_id(dev);
    for (const zastrel::ChipKindRow &row : zastrel::kChipKinds)
        if (row.id == id)
            return row.kind;
    return kDefaultKind;
}

ZC_EXPORT uint32_t CoreGetKZP4GbType(const CoreDevice *dev)
{
    if (in_set(dev, k4GbLine1))
        return 1;
    if (in_set(dev, k4GbLine2))
        return 2;
    return 0;
}

ZC_EXPORT uint32_t CoreGetKZP8GbType(const CoreDevice *dev) { return in_set(dev, k8Gb); }
ZC_EXPORT uint32_t CoreGetKZP16GbType(const CoreDevice *dev) { return in_set(dev, k16Gb); }
ZC_EXPORT uint32_t CoreGetKZP32GbType(const CoreDevice *dev) { return in_set(dev, k32Gb); }
ZC_EXPORT uint32_t CoreGetKZP64GbType(const CoreDevice *dev) { return in_set(dev, k64Gb); }

ZC_EXPORT uint32_t CoreGetKZPm5xxType(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    for (unsigned i = 0; i < sizeof(kM5xx) / sizeof(kM5xx[0]); i++)
        if (zastrel::id_matches(kM5xx[i], dev_id(dev)))
            return i + 1;
    return 0;
}

ZC_EXPORT uint32_t CoreGetCNAType(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    if (dev_id(dev) == ZDEV_4G_PCIE)
        return dev->DeviceChipProperty.SubVendorId == ZASTREL_OEM_SUBVENDOR_CISCO ? 1 : 0;
    return in_set(dev, kCna);
}

ZC_EXPORT uint32_t CoreGetKZP16GbKavrelType(const CoreDevice *dev)
{
    if (dev == nullptr || dev_id(dev) != ZDEV_16G_A)
        return 0;
    uint32_t sub_id = core_nvram_image_value(dev, CoreImage::Current, kNvramSubsystemId);
    uint32_t sub_vendor = core_nvram_image_value(dev, CoreImage::Current, kNvramSubsystemVendor);
    return sub_id == ZSUBSYS_OEM_KAVREL && sub_vendor == ZASTREL_PCI_VENDOR_ID ? 1 : 0;
}

ZC_EXPORT uint32_t CoreIsV9M(const CoreDevice *dev) { return dev != nullptr && dev_id(dev) == ZDEV_CNA_G2_V9M ? 1 : 0; }
ZC_EXPORT uint32_t CoreIsPomet(const CoreDevice *dev) { return in_set(dev, kPomet); }
ZC_EXPORT uint32_t CoreIsDrune(const CoreDevice *dev) { return in_set(dev, kDrune); }
ZC_EXPORT uint32_t CoreIsSekto(const CoreDevice *dev) { return CoreIsDrune(dev); }
ZC_EXPORT uint32_t CoreIsBrandol(const CoreDevice *dev) { return in_set(dev, kBrandol); }
ZC_EXPORT uint32_t CoreIsFenok(const CoreDevice *dev) { return in_set(dev, kFenok) || CoreIsBrandol(dev) ? 1 : 0; }
ZC_EXPORT uint32_t CoreIsTulp(const CoreDevice *dev) { return in_set(dev, kTulp); }

ZC_EXPORT uint32_t CoreCalcLunSize(uint64_t blocks, uint32_t block_size)
{
    // The product can pass 64 bits for huge counts; saturate instead.
    unsigned __int128 bytes = (unsigned __int128)blocks * block_size;
    unsigned __int128 mib = bytes >> 20;
    return mib > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)mib;
}

ZC_EXPORT uint32_t CoreIsHostSystemType(const char *word)
{
    if (word == nullptr)
        return 0;
    char *rec = static_cast<char *>(CreateNewHostInformation());
    if (rec == nullptr)
        return 0;
    uint32_t found = 0;
    if (GetHostInformation(rec) == 0)
        found = strstr(rec + 64, word) != nullptr ? 1 : 0;
    DeleteHostInformation(rec);
    return found;
}

ZC_EXPORT uint32_t CoreIsHostSystemEFISupportedType(void)
{
    static const char *const words[] = {"IA64", "ia64", "Mac OS X i386"};
    for (const char *w : words)
        if (strstr(g_hostSystemType, w) != nullptr)
            return 1;
    return 0;
}
