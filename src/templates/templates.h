// Firmware tables and templates: the firmware preload table's version
// record.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../core/core.h"

// One per process, kept between a read and FreeFwPreloadVersion.
struct FwPreloadVersion {
    uint32_t Signature;
    uint8_t AdapterVersion[3]; // major, minor, sub
    uint8_t FileVersion[3];
    uint16_t SubVendorId;
    uint16_t SubSystemId;
};
static_assert(offsetof(FwPreloadVersion, AdapterVersion) == 4, "FwPreloadVersion");

extern "C" {

uint32_t GetFwPreloadVersionFromAdapter(CoreDevice *dev);
FwPreloadVersion *GetFwPreloadVersion(void);
void FreeFwPreloadVersion(void);

} // extern "C"
