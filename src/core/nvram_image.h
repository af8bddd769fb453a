// The NVRAM images a device record keeps (DeviceInitialNVRAM and
// DeviceCurrentNVRAM) are shared by every thread that holds the record:
// they are read and written only through these functions, under one lock,
// and each call works on bytes of its own. The lock is held only over the
// copies, never over a driver callback.
#pragma once

#include <stdint.h>

#include "core.h"

enum class CoreImage : uint8_t { Initial, Current };

// The port's NVRAM read into the caller's bytes (core_get_nvram with the
// same words), which start as a copy of the record's image: a failed read
// leaves the caller what the record holds. A read that succeeded becomes
// the record's image too, unless a write to an adapter came after it began
// (what that writer left stays).
SDStatus core_read_nvram_image(CoreDevice *dev, CoreImage image, uint32_t reserved1, uint32_t reserved2, void *bytes,
                               uint32_t size);
// A copy of the first `size` bytes of the record's image (at most all 512).
void core_copy_nvram_image(const CoreDevice *dev, CoreImage image, void *bytes, uint32_t size);
// The record's image takes `size` bytes the adapter now holds.
void core_set_nvram_image(CoreDevice *dev, CoreImage image, const void *bytes, uint32_t size);
// One NVRAM parameter of the record's image.
uint32_t core_nvram_image_value(const CoreDevice *dev, CoreImage image, uint32_t id);
