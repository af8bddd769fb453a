// Adapter configuration stores: the file helpers shared with the flash
// update engine.
#pragma once

#include <stdint.h>

#include "../core/core.h"

extern "C" {

// Writes the buffer to path, clears it and reads the file back into it.
uint32_t DumpToFile(const void *unused, uint8_t *buffer, uint32_t size, const char *path);

// EDC settings of the global NVRAM region into a buffer of 14 bytes or more.
uint32_t GetAdapterEDCSettings(CoreDevice *dev, uint8_t *settings);
// 1 when the last NVRAM update recorded that no reboot is needed.
uint32_t IsNoRebootRequired(void);

} // extern "C"
