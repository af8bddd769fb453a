// Test doubles of neighbours that the configuration stores call and that
// stand in this library until their own code: the command line's queued
// parameter settings and its force option. Without a hook a call succeeds and changes nothing.
#pragma once

#include <functional>

#include "config/config.h"

struct ConfigNeighbours {
    std::function<uint32_t(CoreDevice *dev, HbaParamsInfo *params)> user_nvram;
    uint32_t force = 0; // the command line's force option
};

ConfigNeighbours &config_neighbours();
