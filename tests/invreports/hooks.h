// Test doubles over library and access-library calls whose answers the
// simulated adapters cannot give (an alias file that refuses one port,
// encryption-capable adapters, lockdown and temperature results, flash
// memo and multi-boot image texts, port property fields, the kernel
// test). Each passes the call on until a test sets its hook; the fixture
// clears them.
#pragma once

#include <functional>

#include "inventory/inventory.h"

struct ReportHooks {
    std::function<uint32_t(const CoreDevice *, const char *, uint32_t)> set_alias;
    std::function<uint32_t(const CoreDevice *)> encryption;
    std::function<uint32_t(CoreDevice *, uint32_t, uint8_t *)> lockdown;
    std::function<uint32_t(CoreDevice *, void *)> temperature;
    std::function<uint32_t(CoreDevice *, uint8_t *)> memo;
    std::function<uint32_t(CoreDevice *, char *, uint32_t)> mbi_text;
    std::function<uint32_t(const CoreDevice *, uint8_t *, uint32_t)> principal_fabric;
    std::function<uint32_t(const CoreDevice *, uint8_t *, uint32_t)> adjacent_fabric;
    // A host whose version reads as a 2.4 kernel.
    std::function<uint32_t()> linux24;
    // Edits what the driver answered for a port property read.
    std::function<void(DevicePortProperty *)> port_edit;
};

ReportHooks &report_hooks();
