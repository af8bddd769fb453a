// Stand-ins for access library requests: CT and ELS answers the simulated
// fabric cannot give (driver statuses, failures of single requests), the
// option-ROM regions, region writes (0x20000100 after a write) and the
// active-regions query, the NVRAM reload (0x20000100 after it). A test sets a hook; without one each call goes
// on to the access library.
#pragma once

#include <functional>

#include "core.h"

struct SdFake {
    std::function<SDStatus(const uint8_t *req, uint32_t req_len, uint8_t *resp, uint32_t resp_len)> ct;
    std::function<SDStatus(const FcAddress *dest, const uint8_t *data, uint32_t len, uint8_t *resp, uint32_t *resp_len,
                           uint8_t code)>
        els;
    std::function<SDStatus(uint8_t *buf, uint32_t offset, uint32_t size)> rom_read;
    std::function<SDStatus(const uint8_t *buf, uint32_t offset, uint32_t size)> rom_write;
    std::function<SDStatus(uint32_t handle, uint32_t options, void *buf, uint32_t size, uint32_t region)> region_write;
    std::function<SDStatus(uint32_t handle, ActiveRegionsInfo *regions)> active_regions;
    std::function<SDStatus(uint32_t handle)> nvram_reload;
};

// The access library's own requests, for hooks that pass some calls on.
SDStatus sd_real_region_write(uint32_t handle, uint32_t options, void *buf, uint32_t size, uint32_t region);
SDStatus sd_real_active_regions(uint32_t handle, ActiveRegionsInfo *regions);

// The hooks of the running test; cleared by sd_fake_reset().
SdFake &sd_fake();
void sd_fake_reset();
