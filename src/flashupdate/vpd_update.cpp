// VPD across a converged-adapter update: the VPD belongs to the adapter,
// not to the image, so after the code regions are written the adapter's
// own VPD is read, its version keywords are rewritten with the versions
// just flashed and it is written back. The first converged family keeps
// two copies and rebuilds a blank or broken one from the other.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "../config/vpd.h"
#include "../flashimage/flashimage.h"
#include "../flashimage/ilt.h"
#include "flashupdate.h"
#include "fu_internal.h"

namespace {

const uint32_t kBadNicRegion = 26;
const uint32_t kBadRegion = 36;
const uint32_t kCorrupted = VPD_ERR_TAGS;
const uint32_t kOemKeywordFailed = 168;
const int kDirectReads = 18;
const unsigned long long kDirectReadWaitUs = 5000000ULL;

// Keyword values: UpdateVpdField copies the field's own length, so the
// value lives in a zeroed buffer longer than any field.
struct Value {
    uint8_t text[260];
    Value() { memset(text, 0, sizeof(text)); }
};

Value value_of(const char *fmt, int a, int b, int c = 0)
{
    Value v;
    snprintf(reinterpret_cast<char *>(v.text), sizeof(v.text), fmt, a, b, c);
    return v;
}

bool written(SDStatus st) { return st == SD_OK || st == SD_ERR_NOT_ACTIVATED; }

// The region read through the region list into a buffer at least as long
// as the listed region (the read takes the listed size), of size bytes
// or more.
uint32_t read_listed(CoreDevice *dev, uint32_t region, uint32_t size, std::vector<uint8_t> &buf)
{
    uint32_t listed = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &listed);
    if (rc != 0)
        return rc;
    try {
        buf.assign(listed > size ? listed : size, 0);
    } catch (const std::bad_alloc &) {
        return FU_ERR_NO_MEMORY;
    }
    if (buf.empty())
        return FU_ERR_NO_MEMORY;
    return getHBAOptionROMInfos(dev, buf.data(), region, (uint32_t)buf.size());
}

// The multi-boot version: "RM", else "V9" (whose failure is the result).
uint32_t write_mbi(uint8_t *vpd, uint32_t len, const uint8_t *text)
{
    if (UpdateVpdField(vpd, len, "RM", text) == 0)
        return 0;
    return UpdateVpdField(vpd, len, "V9", text);
}

// "V1", "V3", "V4", "V5": an absent keyword is only logged.
uint32_t write_fc_keywords(const char *who, uint8_t *vpd, uint32_t len, const CnaImageVersions &v)
{
    const uint8_t *fw = v.NewFcFirmware;
    struct Row {
        const char *keyword, *name;
        Value value;
    } rows[] = {
        {"V1", "FC EFI Version", value_of("%02d.%02d", v.NewFcEfi[0], v.NewFcEfi[1])},
        {"V3", "FC Firmware Version",
         value_of(fw[0] > 99 ? "%03d.%03d.%03d" : "%02d.%02d.%02d", fw[0], fw[1], fw[2])},
        {"V4", "FC BIOS Version", value_of("%02d.%02d", v.NewFcBios[0], v.NewFcBios[1])},
        {"V5", "FC FCode Version", value_of("%02d.%02d", v.NewFcFCode[0], v.NewFcFCode[1])},
    };
    for (const Row &r : rows) {
        uint32_t rc = UpdateVpdField(vpd, len, r.keyword, r.value.text);
        if (rc == VPD_ERR_NOT_FOUND)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s field does not exist and not updated", who, r.name);
        else if (rc != 0)
            return rc;
    }
    return 0;
}

uint32_t write_back(const char *who, CoreDevice *dev, uint8_t *vpd, uint32_t region, uint32_t len, uint16_t options)
{
    SDStatus st = AppUpdateOptionRomEx2(dev, vpd, region, len, options);
    if (written(st))
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to flash VPD (0x%X - %s).\n", who, st, SDGetErrorString(st));
    return st;
}

bool v9m_region(uint32_t region)
{
    static const uint32_t kRegions[] = {0x81, 0x14, 0x16, 0x50, 0x52, 0xD4, 0xD6, 0xD8, 0xDA, 0x10C, 0x10E, 0x110, 0x112};
    for (uint32_t r : kRegions)
        if (r == region)
            return true;
    return false;
}

// The region read straight from the access library, 18 tries 5 seconds apart.
bool read_direct(const char *who, CoreDevice *dev, uint8_t *buf, uint32_t len, uint32_t region)
{
    for (int i = 0; i < kDirectReads; i++) {
        SDStatus st = SDGetOptionRomEx(dev->DeviceHandle, 0, buf, len, region);
        if (st == SD_OK)
            return true;
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: i=%d SDGetOptionRomEx() failed with error 0x%x - %s!", who, i, st,
                       SDGetErrorString(st));
        core_sleep_us(kDirectReadWaitUs);
    }
    return false;
}

// Both copies of the first family's VPD, the broken or blank one rebuilt
// from the other. update(region, save) updates one copy.
template <typename Update>
uint32_t update_and_restore(const char *who, const char *what, CoreDevice *dev, uint32_t copy0, uint32_t copy1,
                            uint32_t size, uint32_t restore_len, uint16_t options, Update update)
{
    std::vector<uint8_t> save;
    try {
        save.assign(size, 0);
    } catch (const std::bad_alloc &) {
        return FU_ERR_NO_MEMORY;
    }
    if (save.empty())
        return FU_ERR_NO_MEMORY;
    uint32_t first = update(copy0, save.data());
    if (first == 0) {
        uint32_t second = update(copy1, nullptr);
        if (second == VPD_ERR_BLANK) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s 1 is blank and will not be updated.  This is a single port CNA!",
                           who, what);
            return 0;
        }
        if (second == kCorrupted)
            return written(AppUpdateOptionRomEx2(dev, save.data(), copy1, restore_len, options)) ? 0 : kCorrupted;
        return second;
    }
    if (first != kCorrupted && first != VPD_ERR_BLANK)
        return first;
    memset(save.data(), 0, save.size());
    if (update(copy1, save.data()) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to restore %s 0...", who, what);
        return first;
    }
    return written(AppUpdateOptionRomEx2(dev, save.data(), copy0, restore_len, options)) ? 0 : first;
}

// The NIC VPD length: the VPD size, capped by chip generation.
uint32_t nic_length(CoreDevice *dev, uint32_t size)
{
    uint32_t cap = CoreGetKZPType(dev) <= 15 ? 512u : 1024u;
    return size < cap ? size : cap;
}

} // namespace

ZC_EXPORT uint32_t UpdateNicVpdRegion(CoreDevice *dev, const uint8_t *image, uint32_t region, uint32_t size,
                                      uint8_t *save, uint16_t options)
{
    static const char *fn = "UpdateNicVpdRegion";
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    if (region != 0x2C && region != 0x2D) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateNicVpdRegion: Detected invalid region number, iRegionNo=0x%X", region);
        return kBadNicRegion;
    }
    if (image == nullptr)
        return FU_ERR_NO_MEMORY;
    uint32_t len = nic_length(dev, size);
    std::vector<uint8_t> vpd;
    uint32_t rc = read_listed(dev, region, size, vpd);
    if (rc != 0)
        return rc;
    Value mbi;
    ILT_Header_GetImageVersionNoSeparator(image, reinterpret_cast<char *>(mbi.text));
    rc = write_mbi(vpd.data(), len, mbi.text);
    if (rc != 0)
        return rc;
    rc = write_back(fn, dev, vpd.data(), region, len, options);
    if (rc != 0)
        return rc;
    if (save != nullptr)
        memcpy(save, vpd.data(), len);
    return 0;
}

ZC_EXPORT uint32_t UpdateAndRestoreNicVpds(CoreDevice *dev, const uint8_t *image, uint32_t size, uint16_t options)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    return update_and_restore("UpdateAndRestoreNicVpds", "NIC VPD", dev, 0x2C, 0x2D, size, nic_length(dev, size),
                              options, [&](uint32_t region, uint8_t *save) {
                                  return UpdateNicVpdRegion(dev, image, region, size, save, options);
                              });
}

ZC_EXPORT uint32_t UpdateFCVpdRegion(CoreDevice *dev, const CnaImageVersions *versions, uint32_t region,
                                     uint32_t size, uint8_t *save, uint16_t options)
{
    static const char *fn = "UpdateFCVpdRegion";
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    if (region != 0x14 && region != 0x16)
        return kBadRegion;
    if (versions == nullptr || size == 0)
        return FU_ERR_NO_MEMORY;
    std::vector<uint8_t> vpd;
    uint32_t rc = read_listed(dev, region, size, vpd);
    if (rc != 0)
        return rc;
    rc = write_fc_keywords(fn, vpd.data(), size, *versions);
    if (rc != 0)
        return rc;
    const uint8_t *m = versions->NewMbi;
    rc = write_mbi(vpd.data(), size, value_of("%02d%02d%02d", m[0], m[1], m[2]).text);
    if (rc != 0)
        return rc;
    rc = write_back(fn, dev, vpd.data(), region, size, options);
    if (rc != 0)
        return rc;
    if (save != nullptr)
        memcpy(save, vpd.data(), size);
    return 0;
}

ZC_EXPORT uint32_t UpdateAndRestoreFCVpds(CoreDevice *dev, const CnaImageVersions *versions, uint32_t size,
                                          uint16_t options)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    return update_and_restore("UpdateAndRestoreFCVpds", "FC VPD", dev, 0x14, 0x16, size, size, options,
                              [&](uint32_t region, uint8_t *save) {
                                  return UpdateFCVpdRegion(dev, versions, region, size, save, options);
                              });
}

ZC_EXPORT uint32_t UpdateV9MVpdRegion(CoreDevice *dev, const CnaImageVersions *versions, uint32_t region,
                                      uint32_t size, uint8_t *save, uint16_t options)
{
    static const char *fn = "UpdateV9MVpdRegion";
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    if (!v9m_region(region))
        return kBadRegion;
    if (versions == nullptr || size == 0)
        return FU_ERR_NO_MEMORY;
    std::vector<uint8_t> vpd(size, 0);
    // Without a read there is no VPD to carry over: no start tag.
    if (!read_direct(fn, dev, vpd.data(), size, region))
        return VPD_ERR_FIELD;
    uint32_t rc = 0;
    if (CoreGetKZPType(dev) <= 12) {
        rc = write_fc_keywords(fn, vpd.data(), size, *versions);
        if (rc != 0)
            return rc;
    }
    const uint8_t *m = versions->NewMbi;
    rc = write_mbi(vpd.data(), size, value_of("%02d%02d%02d", m[0], m[1], m[2]).text);
    if (rc != 0 && rc != VPD_ERR_NOT_FOUND)
        return rc;
    rc = UpdateVpdField(vpd.data(), size, "VV", value_of("FFV%02d.%02d.%02d", m[0], m[1], m[2]).text);
    if (rc != 0 && rc != VPD_ERR_NOT_FOUND)
        return kOemKeywordFailed;
    rc = write_back(fn, dev, vpd.data(), region, size, options);
    if (rc != 0)
        return rc;
    rc = 0;
    if (CoreCheckOptionRomData(dev, region, size, vpd.data(), size) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateV9MVpdRegion: Flash data of region 0x%x (Size=0x%x) corrupted!", region,
                       size);
        rc = kCorrupted;
    }
    if (save != nullptr)
        memcpy(save, vpd.data(), size);
    return rc;
}

namespace {

uint32_t v9m_update(const char *who, CoreDevice *dev, const CnaImageVersions *versions, uint32_t size,
                    uint32_t region, uint16_t options)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    std::vector<uint8_t> save;
    try {
        save.assign(size, 0);
    } catch (const std::bad_alloc &) {
        return FU_ERR_NO_MEMORY;
    }
    uint32_t rc = UpdateV9MVpdRegion(dev, versions, region, size, save.empty() ? nullptr : save.data(), options);
    const char *outcome = rc == 0                ? "updated"
                          : rc == kCorrupted     ? "corrupted"
                          : rc == VPD_ERR_BLANK  ? "blank"
                                                 : "unable to update";
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: VPD region 0x%x %s (%u)", who, region, outcome, rc);
    return rc;
}

} // namespace

ZC_EXPORT uint32_t UpdateAndRestoreV9MVPD(CoreDevice *dev, const CnaImageVersions *versions, uint32_t size,
                                          uint16_t options)
{
    return v9m_update("UpdateAndRestoreV9MVPD", dev, versions, size, 0x81, options);
}

ZC_EXPORT uint32_t UpdateAndRestorePometFcVPD(CoreDevice *dev, const CnaImageVersions *versions, uint32_t size,
                                              uint32_t region, uint16_t options)
{
    uint32_t rc = v9m_update("UpdateAndRestorePometFcVPD", dev, versions, size, region, options);
    // A blank FC VPD has nothing to carry over.
    return rc == VPD_ERR_BLANK ? 0 : rc;
}

ZC_EXPORT uint32_t CheckForValidVpdRegion(CoreDevice *dev, uint32_t region, uint32_t size)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    if (!v9m_region(region))
        return kBadRegion;
    uint32_t listed = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &listed);
    if (rc != 0)
        return rc;
    // The caller's size is what is read.
    if (size == 0)
        return 0;
    std::vector<uint8_t> vpd;
    try {
        vpd.assign(size, 0);
    } catch (const std::bad_alloc &) {
        return FU_ERR_NO_MEMORY;
    }
    if (!read_direct("CheckForValidVpdRegion", dev, vpd.data(), size, region))
        return kBadRegion;
    if (IsBlankVpd(vpd.data(), size) != 0)
        return VPD_ERR_BLANK;
    if (verifyVpdStartTag(vpd.data(), size) != 0 || verifyVpdEndTag(vpd.data(), size) != 0)
        return kCorrupted;
    return 0;
}
