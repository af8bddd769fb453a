// A test double of the access library's firmware dump read: it passes
// every call on until a test sets the hook.
#pragma once

#include <functional>

#include "inventory/inventory.h"

using DumpHook = std::function<SDStatus(uint32_t, uint16_t, void *, uint32_t *)>;
DumpHook &dump_hook();
SDStatus real_fw_dump(uint32_t handle, uint16_t port, void *buffer, uint32_t *size);
