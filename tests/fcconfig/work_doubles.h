// Test doubles over the configuration stores' work functions that the
// FC_ layer calls: each passes calls on to the library until a test sets
// its hook.
#pragma once

#include <functional>
#include <string>

#include "config/config.h"

struct WorkDoubles {
    std::function<uint32_t(CoreDevice *, HbaParamsInfo *, uint32_t)> boot_info;
    std::function<uint32_t(CoreDevice *, FcNVMeBootParams *)> nvme_get;
    std::function<uint32_t(CoreDevice *, const FcNVMeBootParams *)> nvme_set;
    std::function<uint32_t(CoreDevice *, const HbaParamsInfo *)> update_params;
    // The file members' work functions, by name: the device, the file (null
    // for the defaults restore) and the PEP board kind (0 for the others).
    std::function<uint32_t(const std::string &, CoreDevice *, const char *, uint32_t)> file_work;
    // The flash update engine's run of one adapter: device, image, the
    // disable-reset flag.
    std::function<uint32_t(CoreDevice *, const char *, uint16_t)> engine;
    // MPI configuration reads, by name: device and the record to fill.
    std::function<uint32_t(const std::string &, CoreDevice *, uint8_t *)> mpi_read;
    // The access library's CNA port data.
    std::function<SDStatus(uint32_t, uint32_t, uint32_t, void *, uint32_t *)> cna_port_data;
};

// The access library's own CNA port data, for doubles that change it.
SDStatus real_cna_port_data(uint32_t handle, uint32_t port, uint32_t op, void *buf, uint32_t *len);

WorkDoubles &work_doubles();
