// Flash region primitives over the access library: the two-step fetch of
// the adapter's region list, the size and data reads with their retries
// while the chip resets, and the region write.
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <mutex>

#include "fu_internal.h"
#include "read_scope.h"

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

// Reads a whole region, retrying while the chip resets; inside a read
// scope a region the scope holds is copied from there.
SDStatus read_region(const CoreDevice *dev, void *buffer, uint32_t size, uint32_t region)
{
    CoreKeptBytes kept = core_scope_find(CoreKept::Region, core_adapter_key(dev), region, size);
    if (kept) {
        memcpy(buffer, kept.data.get(), size);
        return SD_OK;
    }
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

// Region buffers kept for the next reads. A few suffice: a read holds
// one buffer at a time, and the daemon serves on two threads. Larger ones
// than kPoolMaxBuffer go back to the allocator.
const size_t kPoolSlots = 4;
const size_t kPoolMaxBuffer = 16u << 20;

struct PoolSlot {
    uint8_t *data;
    size_t capacity;
};

std::mutex g_pool_mutex;
PoolSlot g_pool[kPoolSlots];

// The smallest pooled buffer that holds size bytes, else a new one.
uint8_t *pool_take(size_t size, size_t *capacity)
{
    {
        std::lock_guard<std::mutex> hold(g_pool_mutex);
        PoolSlot *best = nullptr;
        for (PoolSlot &s : g_pool)
            if (s.data != nullptr && s.capacity >= size && (best == nullptr || s.capacity < best->capacity))
                best = &s;
        if (best != nullptr) {
            uint8_t *data = best->data;
            *capacity = best->capacity;
            *best = PoolSlot{nullptr, 0};
            return data;
        }
    }
    uint8_t *data = static_cast<uint8_t *>(malloc(size));
    *capacity = data != nullptr ? size : 0;
    return data;
}

// Into an empty slot, else in place of the smallest pooled buffer when
// this one is larger; what is not kept is freed.
void pool_give(uint8_t *data, size_t capacity)
{
    if (capacity <= kPoolMaxBuffer) {
        std::lock_guard<std::mutex> hold(g_pool_mutex);
        PoolSlot *smallest = nullptr;
        for (PoolSlot &s : g_pool) {
            if (s.data == nullptr) {
                s = PoolSlot{data, capacity};
                return;
            }
            if (smallest == nullptr || s.capacity < smallest->capacity)
                smallest = &s;
        }
        if (smallest->capacity < capacity) {
            uint8_t *dropped = smallest->data;
            *smallest = PoolSlot{data, capacity};
            data = dropped;
        }
    }
    free(data);
}

// The region's bytes, whole: those the scope keeps, else read into a
// pooled buffer (kept for the scope when one is open). *size, when given,
// is set to rsize once a buffer is had. False when the read failed.
bool read_kept(const CoreDevice *dev, uint32_t region, uint32_t rsize, uint32_t *size, CoreKeptBytes *bytes)
{
    const uint64_t adapter = core_adapter_key(dev);
    CoreKeptBytes kept = core_scope_find(CoreKept::Region, adapter, region, rsize);
    if (!kept) {
        auto scratch = std::make_shared<FuRegionBuffer>(rsize);
        if (scratch->data() == nullptr)
            return false;
        if (size != nullptr)
            *size = rsize;
        const uint64_t writes = core_scope_writes();
        if (read_region(dev, scratch->data(), rsize, region) != SD_OK)
            return false;
        // The buffer goes back to the pool when the last holder lets go.
        kept.data = std::shared_ptr<const uint8_t>(scratch, scratch->data());
        kept.size = rsize;
        core_scope_keep(CoreKept::Region, adapter, region, kept, writes);
    } else if (size != nullptr) {
        *size = rsize;
    }
    *bytes = std::move(kept);
    return true;
}

// A region's entry in the adapter's list for a whole-region read: 0 with
// the entry (nullptr when the region is not listed), or FU_ERR_NO_DEVICE,
// the list's failure, or FU_ERR_REGION_MISSING when no region is listed.
uint32_t listed_entry(const char *who, const CoreDevice *dev, RegionList &list, uint32_t region,
                      const uint32_t **entry)
{
    *entry = nullptr;
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint32_t rc = fetch_list(who, dev, list);
    if (rc != 0)
        return rc;
    if (list.count() == 0)
        return FU_ERR_REGION_MISSING;
    *entry = list.find(region);
    return 0;
}

// The region list checks of a data read: 0 with the region's size, or
// FU_ERR_NO_DEVICE, the list's failure, FU_ERR_REGION_MISSING (no regions)
// or FU_ERR_REGION_READ (not listed).
uint32_t data_entry(const CoreDevice *dev, RegionList &list, uint32_t region, uint32_t *rsize)
{
    const uint32_t *entry = nullptr;
    uint32_t rc = listed_entry("GetOptionROMRegionData", dev, list, region, &entry);
    if (rc != 0)
        return rc;
    if (entry == nullptr)
        return FU_ERR_REGION_READ;
    *rsize = entry[1];
    return 0;
}

} // namespace

FuRegionBuffer::FuRegionBuffer(size_t size)
{
    data_ = pool_take(size != 0 ? size : 1, &capacity_);
    size_ = data_ != nullptr ? size : 0;
}

FuRegionBuffer::~FuRegionBuffer() { release(); }

FuRegionBuffer::FuRegionBuffer(FuRegionBuffer &&other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_)
{
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
}

FuRegionBuffer &FuRegionBuffer::operator=(FuRegionBuffer &&other) noexcept
{
    if (this != &other) {
        release();
        data_ = other.data_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }
    return *this;
}

void FuRegionBuffer::release()
{
    if (data_ != nullptr)
        pool_give(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

uint32_t fu_region_size_read(const CoreDevice *dev, uint32_t region, uint32_t *size, CoreKeptBytes *bytes)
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
    CoreKeptBytes kept;
    if (!read_kept(dev, region, rsize, size, &kept))
        return FU_ERR_REGION_READ;
    if (bytes != nullptr)
        *bytes = std::move(kept);
    return 0;
}

uint32_t fu_region_data_view(const CoreDevice *dev, uint32_t region, CoreKeptBytes *bytes)
{
    CriticalSection cs;
    *bytes = CoreKeptBytes{};
    RegionList list;
    uint32_t rsize = 0;
    uint32_t rc = data_entry(dev, list, region, &rsize);
    if (rc != 0)
        return rc;
    return read_kept(dev, region, rsize, nullptr, bytes) ? 0 : FU_ERR_REGION_READ;
}

ZC_EXPORT uint32_t GetOptionROMRegionSize(const CoreDevice *dev, uint32_t region, uint32_t *size)
{
    // The bytes only prove the region readable.
    return fu_region_size_read(dev, region, size, nullptr);
}

ZC_EXPORT uint32_t GetOptionROMRegionData(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t *size)
{
    CriticalSection cs;
    // A size given in is the buffer's room: a region that has grown since
    // the caller sized the buffer is refused, not written past it.
    const uint32_t room = size != nullptr ? *size : 0;
    if (size != nullptr)
        *size = 0;
    RegionList list;
    uint32_t rsize = 0;
    uint32_t rc = data_entry(dev, list, region, &rsize);
    if (rc != 0)
        return rc;
    if (size != nullptr)
        *size = rsize;
    if (buffer == nullptr)
        return FU_ERR_NO_MEMORY;
    if (room != 0 && rsize > room)
        return FU_ERR_REGION_READ;
    return read_region(dev, buffer, rsize, region) == SD_OK ? 0 : FU_ERR_REGION_READ;
}

ZC_EXPORT uint32_t getHBAOptionROMInfos(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t room)
{
    RegionList list;
    const uint32_t *entry = nullptr;
    uint32_t rc = listed_entry("getHBAOptionROMInfos", dev, list, region, &entry);
    if (rc != 0)
        return rc;
    if (entry == nullptr)
        return 0;
    // The room is the buffer's: a region that has grown since the caller
    // sized the buffer is refused, not written past it.
    if (entry[1] > room) {
        WEXOLogMessage(CORE_MSG_DEBUG, "getHBAOptionROMInfos: region 0x%x of %u bytes is larger than the buffer (%u)",
                       region, entry[1], room);
        return FU_ERR_REGION_MISSING;
    }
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
        core_scope_forget();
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
