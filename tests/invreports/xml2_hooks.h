// Test doubles of the second XML report tests over calls the simulated
// adapters cannot answer as a test needs (flash component versions, the
// engine's firmware version), over the Enter-key wait of the help file and
// over the C library's program runner, whose calls are counted.
#pragma once

#include <functional>

#include "cna/cna.h"
#include "inventory/inventory.h"

struct Xml2Hooks {
    std::function<uint32_t(CoreDevice *, uint8_t *)> flash_versions;
    std::function<CorvoCmdStatus *()> corvo_version;
    uint32_t enter_waits = 0;
    uint32_t programs_run = 0;
};

Xml2Hooks &xml2_hooks();
