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
};

WorkDoubles &work_doubles();
