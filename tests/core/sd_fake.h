// Stand-ins for access library requests: CT and ELS answers the simulated
// fabric cannot give (driver statuses, failures of single requests), the
// option-ROM regions, and NVRAM and region-write answers the simulated
// driver never gives (0x20000100 after a reload or a region write). A test sets a hook; without one each call goes
// on to the access library.
#pragma once

#include <functional>
#include <vector>

#include "core.h"

struct SdFake {
    std::function<SDStatus(const uint8_t *req, uint32_t req_len, uint8_t *resp, uint32_t resp_len)> ct;
    std::function<SDStatus(const FcAddress *dest, const uint8_t *data, uint32_t len, uint8_t *resp, uint32_t *resp_len,
                           uint8_t code)>
        els;
    std::function<SDStatus(uint8_t *buf, uint32_t offset, uint32_t size)> rom_read;
    std::function<SDStatus(const uint8_t *buf, uint32_t offset, uint32_t size)> rom_write;
    // NVRAM, activation, region writes and the NVMe host identity; the
    // sd_real_ functions below carry a call on to the access library.
    std::function<SDStatus(uint32_t handle, void *buf, uint32_t size)> nvram_read;
    std::function<SDStatus(uint32_t handle, uint32_t options, void *buf, uint32_t size)> nvram_update;
    std::function<SDStatus(uint32_t handle)> nvram_reload;
    std::function<SDStatus(uint32_t handle, uint32_t options, void *buf, uint32_t size, uint32_t region)> region_write;
    std::function<SDStatus(uint32_t handle, NvmeHostInfo *info)> nvme_host;
    // The preserving region write and the whole boot code of the older
    // adapters (which the access library does not serve).
    std::function<SDStatus(uint32_t handle, uint32_t options, void *buf, uint32_t size, uint32_t region)>
        region_write_ex;
    std::function<SDStatus(uint32_t handle, void *buf, uint32_t size)> bios_read;
    std::function<SDStatus(uint32_t handle, void *buf, uint32_t size, uint32_t region)> region_read;
    std::function<SDStatus(uint32_t handle, void *buf, uint32_t size)> bios_write;
    // The flash layout (layouts the simulated flash cannot hold).
    std::function<SDStatus(uint32_t handle, uint32_t *layout)> rom_layout;
    // The active-regions query (busy and "not supported" answers).
    std::function<SDStatus(uint32_t handle, ActiveRegionsInfo *regions)> active_regions;
    // The firmware dump (a dump the driver saved in a file, whose path the
    // access library does not hand on).
    std::function<SDStatus(uint32_t handle, void *buf, uint32_t *len)> fw_dump;
    // The online activation and the new firmware's attributes sent for it
    // (answers the simulated driver cannot give: the driver's "reboot" and
    // a refusal of the attributes).
    std::function<SDStatus(uint32_t handle)> online_activate;
    std::function<SDStatus(uint32_t handle, uint64_t attributes, uint32_t word)> fw_attributes;
    // The flash update capabilities (values the access library never gives).
    std::function<SDStatus(uint32_t handle, uint64_t *caps)> flash_caps;
};

SDStatus sd_real_get_nvram(uint32_t handle, void *buf, uint32_t size);
SDStatus sd_real_update_nvram(uint32_t handle, uint32_t options, void *buf, uint32_t size);
SDStatus sd_real_reload_nvram(uint32_t handle);
SDStatus sd_real_update_region(uint32_t handle, uint32_t options, void *buf, uint32_t size, uint32_t region);
SDStatus sd_real_read_region(uint32_t handle, void *buf, uint32_t size, uint32_t region);
SDStatus sd_real_update_region_ex(uint32_t handle, uint32_t options, void *buf, uint32_t size, uint32_t region);
SDStatus sd_real_active_regions(uint32_t handle, ActiveRegionsInfo *regions);
SDStatus sd_real_get_layout(uint32_t handle, uint32_t *layout);

// The hooks of the running test; cleared by sd_fake_reset().
SdFake &sd_fake();
void sd_fake_reset();

// Sets the region-write hook to note each region written in `regions` and
// carry the write on to the access library.
void sd_record_region_writes(std::vector<uint32_t> &regions);
