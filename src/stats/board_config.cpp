// The FC board configuration region of one adapter as the FEC and credit
// recovery settings read and change it: which copy to read and which to
// write, the read, the write-back and the image-status switch, and the port
// speed texts of their displays.
#include <stdarg.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "../flashimage/flashimage.h"
#include "../flashupdate/flashupdate.h"
#include "../flashupdate/fu_internal.h"
#include "port_features.h"

BoardConfigImage::BoardConfigImage(bool for_write) : for_write_(for_write) {}

BoardConfigImage::~BoardConfigImage()
{
    CoreFree(image_);
    if (locked_)
        FlashWriteLock().unlock();
}

uint32_t BoardConfigImage::load(CoreDevice *dev, const char *fn, uint32_t unknown_copy)
{
    kind_ = CoreGetKZPType(dev);
    // A change reads, writes and switches under one hold of the lock, so
    // that two changes of one adapter cannot both start from the same image.
    if (for_write_ && !locked_) {
        FlashWriteLock().lock();
        locked_ = true;
    }
    read_region_ = write_region_ = FC_BOARD_CONFIG_REGION;
    if (kind_ == 27) {
        memset(&regions_, 0, sizeof(regions_));
        uint32_t rc = CoreGetActiveRegions(dev, &regions_);
        if (rc != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: CoreGetActiveRegions() failed (%d)", fn, (int32_t)rc);
        } else {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s:  Active GlobalRegions=%d", fn, regions_.ActiveGlobalRegions);
            WEXOLogMessage(CORE_MSG_DEBUG, "%s:  ActiveBoardConfig=%d", fn, regions_.ActiveBoardConfig);
        }
        uint8_t copy = rc == 0 ? regions_.ActiveBoardConfig : 0;
        if (copy == 1 || copy == 2) {
            read_region_ = flash_active_region(kind_, FC_BOARD_CONFIG_REGION, &regions_);
            write_region_ = CoreGetAlternateRegion(FC_BOARD_CONFIG_REGION, &regions_);
        } else if (for_write_) {
            // Writing 0xBA could overwrite the copy in force and the switch
            // would then make the old copy active: refuse.
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Active board configuration unknown (%d)", fn, copy);
            return unknown_copy;
        }
    }
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, read_region_, &size);
    if (rc != 0)
        return rc;
    if (size == 0)
        return FU_ERR_REGION_MISSING;
    if (!for_write_) {
        // Read in place; the checks of a read into a buffer of this size.
        rc = fu_region_data_view(dev, read_region_, &kept_);
        if (rc == 0 && kept_.size > size)
            rc = FU_ERR_REGION_READ;
        if (rc != 0) {
            kept_ = CoreKeptBytes{};
            return rc;
        }
        size_ = kept_.size;
        return 0;
    }
    // Not zero-filled: the read fills it whole, and a failed read leaves
    // the copy unused.
    image_ = static_cast<uint8_t *>(CoreMalloc(size));
    if (image_ == nullptr)
        return PF_ERR_NO_MEMORY;
    rc = GetOptionROMRegionData(dev, image_, read_region_, &size);
    if (rc != 0)
        return rc;
    size_ = size;
    return 0;
}

uint8_t *BoardConfigImage::data()
{
    if (image_ == nullptr && kept_) {
        image_ = static_cast<uint8_t *>(CoreMalloc(size_ != 0 ? size_ : 1));
        if (image_ != nullptr)
            memcpy(image_, kept_.data.get(), size_);
    }
    return image_;
}

uint32_t BoardConfigImage::store(CoreDevice *dev, const char *fn, uint32_t failure)
{
    SDStatus st = AppUpdateOptionRomEx2(dev, image_, write_region_, size_, 1);
    if (st != SD_OK && st != SD_ERR_NOT_ACTIVATED) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to update region 0x%x (0x%x)", fn, write_region_, st);
        return failure;
    }
    if (kind_ != 27)
        return st == SD_OK ? 0 : PF_NOT_ACTIVE;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Updating aux image status region with bit %d", fn, 1);
    uint32_t rc = core_aux_record_written(dev, &regions_, 1, AUX_COMPONENT_BOARD_CONFIG);
    if (rc == 0 || rc == PF_NOT_ACTIVE)
        return rc;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to update aux image status!", fn);
    return failure;
}

namespace {

struct SpeedText {
    uint32_t code;
    const char *text;
};

const SpeedText kSpeedTexts[] = {{1, "1 Gbps"},   {2, "2 Gbps"},   {3, "Auto"},     {4, "4 Gbps"},
                                 {8, "8 Gbps"},   {16, "10 Gbps"}, {22, "16 Gbps"}, {32, "20 Gbps"},
                                 {50, "32 Gbps"}, {100, "64 Gbps"}};

} // namespace

namespace pf {

std::string field(const char *p, size_t n) { return std::string(p, strnlen(p, n)); }

std::string serial_of(const CoreDevice *d)
{
    char serial[32] = {};
    GetAdapterSerialNo(d, serial);
    return field(serial, sizeof serial);
}

void print(const char *fmt, ...)
{
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    tavpPrint(line);
}

} // namespace pf

const char *PortSpeedText(uint32_t code, bool xml)
{
    if (xml && code == 100)
        return "Unknown";
    for (const SpeedText &s : kSpeedTexts)
        if (s.code == code)
            return s.text;
    return "Unknown";
}

uint32_t WalkAdapterPorts(uint32_t all_ports, bool (*kind_ok)(uint32_t kind),
                          const std::function<uint32_t(CoreDevice *)> &call, bool *called)
{
    uint32_t result = 0;
    bool any = false;
    char last[32] = {};
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0 || !kind_ok(CoreGetKZPType(d)))
            continue;
        char serial[32] = {};
        GetAdapterSerialNo(d, serial);
        serial[sizeof serial - 1] = '\0';
        if (all_ports != 0 && any && strcasecmp(serial, last) == 0)
            continue;
        memcpy(last, serial, sizeof last);
        any = true;
        result = call(d);
    }
    if (called != nullptr)
        *called = any;
    return result;
}
