// Flash region primitives over the access library: the two-step fetch of
// the adapter's region list, the size and data reads with their retries
// while the chip resets, and the region write.
#include <stdlib.h>
#include <string.h>

#include "flashupdate.h"

namespace {

const int kReadAttempts = 30;
const int kWriteAttempts = 30;
const unsigned long long kReadRetryUs = 1000000ULL;
const unsigned long long kWriteRetryUs = 10000000ULL;

// A chip or its management processor resetting answers one of these.
bool resetting(SDStatus st) { return st == 0x20000067u || st == SD_ERR_UNKNOWN; }

// The region list as SDGetOptionRomLayout fills it: length, count, then
// (code, size) pairs.
struct RegionList {
    uint32_t *words = nullptr;
    ~RegionList() { CoreFree(words); }
    uint32_t count() const { return words[1]; }
    const uint32_t *find(uint32_t region) const
    {
        for (uint32_t i = 0; i < count(); i++)
            if (words[2 + 2 * i] == region)
                return &words[2 + 2 * i];
        return nullptr;
    }
};

// 0, FU_ERR_NO_MEMORY or FU_ERR_REGION_LIST.
uint32_t fetch_list(const char *who, const CoreDevice *dev, RegionList &list)
{
    uint32_t probe[4] = {0, 0, 0, 0};
    SDGetOptionRomLayout(dev->DeviceHandle, 0, probe); // answers the count
    uint32_t count = probe[1];
    list.words = static_cast<uint32_t *>(CoreZMalloc((uint64_t)count * 8 + 8));
    if (list.words == nullptr)
        return FU_ERR_NO_MEMORY;
    list.words[1] = count;
    SDStatus st = SDGetOptionRomLayout(dev->DeviceHandle, 0, list.words);
    if (st != SD_OK) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s: Unable to get Option ROM region layout 0x%x (%s)!", who, st,
                       SDGetErrorString(st));
        return FU_ERR_REGION_LIST;
    }
    // A driver that reports more entries than it was given room for is
    // read no further than the room.
    if (list.words[1] > count)
        list.words[1] = count;
    return 0;
}

// Reads a whole region, retrying while the chip resets.
SDStatus read_region(const CoreDevice *dev, void *buffer, uint32_t size, uint32_t region)
{
    SDStatus st = SD_OK;
    for (int attempt = 0; attempt < kReadAttempts; attempt++) {
        st = SDGetOptionRomEx(dev->DeviceHandle, 0, buffer, size, region);
        if (st == SD_OK)
            return st;
        if (!resetting(st))
            break;
        core_sleep_us(kReadRetryUs);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "Unable to read flash region 0x%x (0x%x %s)", region, st, SDGetErrorString(st));
    return st;
}

// The process-wide OS critical section for one scope.
class CriticalSection {
  public:
    CriticalSection() : entered_(OSSEnterCriticalSection() == 0) {}
    ~CriticalSection()
    {
        if (entered_)
            OSSLeaveCriticalSection();
    }
    CriticalSection(const CriticalSection &) = delete;
    CriticalSection &operator=(const CriticalSection &) = delete;

  private:
    bool entered_;
};

} // namespace

ZC_EXPORT uint32_t GetOptionROMRegionSize(const CoreDevice *dev, uint32_t region, uint32_t *size)
{
    CriticalSection cs;
    if (size != nullptr)
        *size = 0;
    if (dev == nullptr) {
        WEXOLogMessage(CORE_MSG_ERROR, "GetOptionROMRegionSize: HBA not found!");
        return FU_ERR_NO_DEVICE;
    }
    RegionList list;
    uint32_t rc = fetch_list("GetOptionROMRegionSize", dev, list);
    if (rc != 0)
        return rc;
    if (list.count() == 0)
        return 0;
    const uint32_t *entry = list.find(region);
    if (entry == nullptr)
        return FU_ERR_REGION_MISSING;
    uint32_t rsize = entry[1];
    void *scratch = CoreZMalloc(rsize != 0 ? rsize : 1);
    if (scratch == nullptr)
        return FU_ERR_REGION_READ;
    if (size != nullptr)
        *size = rsize;
    SDStatus st = read_region(dev, scratch, rsize, region);
    CoreFree(scratch);
    return st == SD_OK ? 0 : FU_ERR_REGION_READ;
}

ZC_EXPORT uint32_t GetOptionROMRegionData(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t *size)
{
    CriticalSection cs;
    if (size != nullptr)
        *size = 0;
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    RegionList list;
    uint32_t rc = fetch_list("GetOptionROMRegionData", dev, list);
    if (rc != 0)
        return rc;
    if (list.count() == 0)
        return FU_ERR_REGION_MISSING;
    const uint32_t *entry = list.find(region);
    if (entry == nullptr)
        return FU_ERR_REGION_READ;
    if (size != nullptr)
        *size = entry[1];
    if (buffer == nullptr)
        return FU_ERR_NO_MEMORY;
    return read_region(dev, buffer, entry[1], region) == SD_OK ? 0 : FU_ERR_REGION_READ;
}

ZC_EXPORT uint32_t getHBAOptionROMInfos(const CoreDevice *dev, void *buffer, uint32_t region)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    RegionList list;
    uint32_t rc = fetch_list("getHBAOptionROMInfos", dev, list);
    if (rc != 0)
        return rc;
    if (list.count() == 0)
        return FU_ERR_REGION_MISSING;
    const uint32_t *entry = list.find(region);
    if (entry == nullptr)
        return 0;
    return read_region(dev, buffer, entry[1], region) == SD_OK ? 0 : FU_ERR_REGION_MISSING;
}

namespace {

// The region write of both forms: the option word is read at every
// attempt; a write answered "flashed but not activated" sets it when the
// caller gave one, so its later writes go without a reset.
SDStatus write_region(const char *who, const CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                      uint16_t *options, uint16_t value)
{
    SDStatus st = SD_OK;
    for (int attempt = 0; attempt < kWriteAttempts; attempt++) {
        st = SDUpdateOptionRomEx2(dev->DeviceHandle, options != nullptr ? *options : value, buffer, size, region);
        if (st == SD_OK)
            return st;
        if (st == SD_ERR_NOT_ACTIVATED) {
            if (options != nullptr)
                *options = 1;
            return st;
        }
        if (!resetting(st))
            break;
        core_sleep_us(kWriteRetryUs);
    }
    if (st == 0x20000088u)
        WEXOLogMessage(CORE_MSG_ERROR, "%s: Option ROM invalid Firmware", who);
    else if (st == 0x20000113u)
        WEXOLogMessage(CORE_MSG_ERROR, "%s: Adapter in Lock Down Mode", who);
    return st;
}

} // namespace

ZC_EXPORT SDStatus AppUpdateOptionRomEx2(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                                         uint16_t options)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    return write_region("AppUpdateOptionRomEx2", dev, buffer, region, size, nullptr, options);
}

ZC_EXPORT SDStatus AppUpdateOptionRomEx3(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                                         uint16_t *options)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint16_t none = 0;
    return write_region("AppUpdateOptionRomEx3", dev, buffer, region, size, options != nullptr ? options : &none, 0);
}
