// Test doubles over the configuration stores' work functions that the
// FC_ layer calls: each passes calls on to the library until a test sets
// its hook.
#pragma once

#include <functional>

#include "config/config.h"

struct WorkDoubles {
    std::function<uint32_t(CoreDevice *, HbaParamsInfo *, uint32_t)> boot_info;
    std::function<uint32_t(CoreDevice *, FcNVMeBootParams *)> nvme_get;
    std::function<uint32_t(CoreDevice *, const FcNVMeBootParams *)> nvme_set;
    std::function<uint32_t(CoreDevice *, const HbaParamsInfo *)> update_params;
};

WorkDoubles &work_doubles();
