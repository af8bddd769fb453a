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
    std::function<SDStatus(uint32_t, uint32_t, const FcAddress *, uint32_t *)> iidma_read;
    std::function<SDStatus(uint32_t, uint32_t, uint16_t, const FcAddress *, uint32_t)> iidma_write;
    std::function<SDStatus(uint32_t, SDQosTable *)> qos_read;
};

FcHooks &fc_hooks();

// The libraries' own functions behind the doubles.
SDStatus fc_real_iidma_read(uint32_t handle, uint32_t unused, const FcAddress *addr, uint32_t *speed);
SDStatus fc_real_iidma_write(uint32_t handle, uint32_t unused, uint16_t op, const FcAddress *addr, uint32_t speed);
