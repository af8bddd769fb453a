// Test doubles for management-core lookups the inventory calls: the test
// executable's definitions take the place of the library's, and answer as
// the library's pending ones do until a test sets a hook.
#pragma once

#include <functional>

#include "inventory/inventory.h"

struct InvHooks {
    std::function<CoreDevice *(uint32_t)> by_number;
    std::function<CoreAdapter *(const uint8_t *)> adapter_by_wwpn;
    std::function<SDStatus(uint32_t, uint32_t, const FcAddress *, uint32_t *)> iidma_read;
};

InvHooks &inv_hooks();
SDStatus inv_real_iidma_read(uint32_t handle, uint32_t unused, const FcAddress *addr, uint32_t *speed);
