// Test doubles of the target, LUN and beacon reports: the driver's
// persistent LUN names and feature list (which the access library never
// answers here), the console keys of the beacon thread, and a record of
// the target property reads. Each passes the call on, or answers "not
// supported" as the access library does, until a test sets its hook.
#pragma once

#include <stdint.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

struct TargetHooks {
    std::function<uint32_t(uint16_t tid, uint16_t lid, char *buf)> get_name;
    std::function<uint32_t(uint16_t tid, uint16_t lid, const char *name)> set_name;
    std::function<uint32_t(uint16_t tid, uint16_t lid, const char *name)> delete_name;
    // The driver's features: {id, default, current, operation}.
    std::vector<std::array<uint32_t, 4>> features;
    bool features_readable = false;
    // What the last feature write carried: {id, value, operation} each.
    std::vector<std::array<uint32_t, 3>> written;
    uint32_t write_status = 0;
    // Keys the console answers in turn ("~": one check finds none);
    // empty: no key waits.
    std::string keys;
    bool fake_keys = false;
    // The congestion-mitigation switch of the port's NVRAM: -1 as read.
    int plwt = -1;
    // Indexes of the target property reads.
    std::vector<uint16_t> target_reads;
};

TargetHooks &target_hooks();
