// Test double for the one access-library call the target link-speed tests
// fail on purpose: the executable's definition takes the place of the
// library's and passes every call on to it until a test sets a hook.
#pragma once

#include <functional>

#include "inventory/inventory.h"

struct InvHooks {
    std::function<SDStatus(uint32_t, uint32_t, const FcAddress *, uint32_t *)> iidma_read;
};

InvHooks &inv_hooks();
SDStatus inv_real_iidma_read(uint32_t handle, uint32_t unused, const FcAddress *addr, uint32_t *speed);
