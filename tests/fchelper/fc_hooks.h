// Test doubles over a few calls of the FC_ layer: each passes every call
// on to the library's own function until a test sets its hook.
#pragma once

#include <functional>

#include "inventory/inventory.h"

struct FcHooks {
    std::function<SDStatus(uint32_t, uint16_t, void *, uint32_t *)> vpd;
    std::function<SDStatus(uint32_t, uint16_t, const void *, DeviceStatistics *)> port_stats;
    std::function<SDStatus(uint32_t, uint32_t, DevicePortProperty *)> port_property;
    std::function<uint32_t(const CoreDevice *)> create_vport;
    std::function<uint32_t(const CoreDevice *)> delete_vport;
};

FcHooks &fc_hooks();
