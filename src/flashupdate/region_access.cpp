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

ZC_EXPORT uint32_t GetOptionRomRegionLayout(const CoreDevice *dev, OptionRomRegionInfo **layout, uint32_t region,
                                            uint32_t *size)
{
    if (dev == nullptr)
        return 0xFFFFFFFFu;
    if (layout == nullptr)
        return FU_ERR_NO_MEMORY;
    *layout = nullptr;
    uint32_t probe[4] = {0, 0, 0, 0};
    SDGetOptionRomLayout(dev->DeviceHandle, 0, probe); // answers the count
    uint32_t count = probe[1];
    uint32_t *words = static_cast<uint32_t *>(CoreZMalloc((uint64_t)count * 8 + 8));
    if (words == nullptr)
        return FU_ERR_NO_MEMORY;
    words[1] = count;
    *layout = reinterpret_cast<OptionRomRegionInfo *>(words);
    SDStatus st = SDGetOptionRomLayout(dev->DeviceHandle, 0, words);
    if (st != SD_OK) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetOptionRomRegionLayout: HBA %u layout 0x%x (%s)", dev->DeviceInstance, st,
                       SDGetErrorString(st));
        return FU_ERR_REGION_READ;
    }
    if (words[1] > count)
        words[1] = count;
    for (uint32_t i = 0; i < words[1]; i++) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetOptionRomRegionLayout: HBA %u region 0x%x size 0x%x", dev->DeviceInstance,
                       words[2 + 2 * i], words[3 + 2 * i]);
        if (words[2 + 2 * i] == region) {
            if (size != nullptr)
                *size = words[3 + 2 * i];
            break;
        }
    }
    return 0;
}

namespace {

enum class WriteCall { Ex, Ex2 };

// One region write, retried while the chip (0x20000075) or its management
// processor (0x20000067) resets. The option word is read again at every
// attempt; a write held back from activation (0x20000100) sets it to 1 so
// that the caller's later writes of the same update go without a reset.
SDStatus write_region(const char *who, WriteCall call, const CoreDevice *dev, void *buffer, uint32_t region,
                      uint32_t size, uint16_t *options)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    SDStatus st = SD_OK;
    for (int attempt = 0; attempt < kWriteAttempts; attempt++) {
        st = call == WriteCall::Ex ? SDUpdateOptionRomEx(dev->DeviceHandle, *options, buffer, size, region)
                                   : SDUpdateOptionRomEx2(dev->DeviceHandle, *options, buffer, size, region);
        if (st == SD_OK)
            return st;
        if (st == SD_ERR_NOT_ACTIVATED) {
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
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: region 0x%x write 0x%x (%s)", who, region, st, SDGetErrorString(st));
    return st;
}

} // namespace

ZC_EXPORT SDStatus AppUpdateOptionRomEx(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                                        uint16_t options)
{
    SDStatus st = write_region("AppUpdateOptionRomEx", WriteCall::Ex, dev, buffer, region, size, &options);
    return st == SD_ERR_NOT_ACTIVATED ? SD_OK : st;
}

ZC_EXPORT SDStatus AppUpdateOptionRomEx2(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                                         uint16_t options)
{
    return write_region("AppUpdateOptionRomEx2", WriteCall::Ex2, dev, buffer, region, size, &options);
}

ZC_EXPORT SDStatus AppUpdateOptionRomEx3(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                                         uint16_t *options)
{
    uint16_t none = 0;
    return write_region("AppUpdateOptionRomEx3", WriteCall::Ex2, dev, buffer, region, size,
                        options != nullptr ? options : &none);
}
