// Test doubles for access-library calls: the target link speed, which the
// link-speed tests fail on purpose, and the VPD read, which the rebuild
// tests count. The executable's definitions take the place of the
// library's and pass every call on to it.
#pragma once

#include <functional>

#include "inventory/inventory.h"

struct InvHooks {
    std::function<SDStatus(uint32_t, uint32_t, const FcAddress *, uint32_t *)> iidma_read;
    // Sees each VPD read's port handle before the read.
    std::function<void(uint32_t)> vpd_read;
};

InvHooks &inv_hooks();
SDStatus inv_real_iidma_read(uint32_t handle, uint32_t unused, const FcAddress *addr, uint32_t *speed);
