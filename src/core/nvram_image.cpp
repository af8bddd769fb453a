// The device records' NVRAM images behind one lock (see nvram_image.h),
// and copies of whole records taken under it.
#include "nvram_image.h"

#include <mutex>

#include "read_scope.h"

namespace {

std::mutex g_images;

const uint8_t *image_of(const CoreDevice *dev, CoreImage image)
{
    return image == CoreImage::Initial ? dev->DeviceInitialNVRAM : dev->DeviceCurrentNVRAM;
}

uint8_t *image_of(CoreDevice *dev, CoreImage image)
{
    return image == CoreImage::Initial ? dev->DeviceInitialNVRAM : dev->DeviceCurrentNVRAM;
}

// The images are 512 bytes; a read may ask for more into the caller's bytes.
uint32_t bounded(uint32_t size)
{
    const uint32_t whole = sizeof(CoreDevice::DeviceCurrentNVRAM);
    return size < whole ? size : whole;
}

} // namespace

SDStatus core_read_nvram_image(CoreDevice *dev, CoreImage image, uint32_t reserved1, uint32_t reserved2, void *bytes,
                               uint32_t size)
{
    if (bytes != nullptr)
        core_copy_nvram_image(dev, image, bytes, size);
    const uint64_t writes = core_scope_writes();
    SDStatus st = core_get_nvram(dev->DeviceHandle, reserved1, reserved2, bytes, size);
    if (st == SD_OK && bytes != nullptr) {
        std::lock_guard<std::mutex> hold(g_images);
        if (writes == core_scope_writes())
            memcpy(image_of(dev, image), bytes, bounded(size));
    }
    return st;
}

CoreDevice *core_copy_device(const CoreDevice *dev, CoreDevice *mine)
{
    if (dev == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> hold(g_images);
    memcpy(mine, dev, sizeof(*mine));
    return mine;
}

void core_copy_nvram_image(const CoreDevice *dev, CoreImage image, void *bytes, uint32_t size)
{
    std::lock_guard<std::mutex> hold(g_images);
    memcpy(bytes, image_of(dev, image), bounded(size));
}

void core_set_nvram_image(CoreDevice *dev, CoreImage image, const void *bytes, uint32_t size)
{
    std::lock_guard<std::mutex> hold(g_images);
    memcpy(image_of(dev, image), bytes, bounded(size));
}

uint32_t core_nvram_image_value(const CoreDevice *dev, CoreImage image, uint32_t id)
{
    uint8_t copy[sizeof(CoreDevice::DeviceCurrentNVRAM)];
    core_copy_nvram_image(dev, image, copy, sizeof(copy));
    return SDGetVariableValue(dev->DeviceHandle, copy, id);
}
