// Test doubles over the dispatcher's neighbours: the update paths, the
// port update status and the lockdown query. Unarmed, every call goes on
// to the library's own function.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core.h"

struct PathHooks {
    bool armed = false;
    std::vector<std::string> calls;          // "<path> <instance> <disable reset or region>"
    std::map<std::string, uint32_t> answers; // per path, default 0
    // Per call, when set: the path's answer for this port (over answers).
    std::function<uint32_t(const std::string &path, const CoreDevice *dev)> answer;
    std::function<uint32_t(const CoreDevice *)> port_status;
    std::function<uint32_t(uint8_t *flag)> lockdown;
    std::vector<uint32_t> refreshed; // instances whose node properties were refreshed
};

PathHooks &path_hooks();
