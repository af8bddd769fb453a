// Test doubles over the access-library calls the diagnostics tests watch
// or fail on purpose: the executable's definitions take the place of the
// library's and pass every call on until a test sets a hook.
#pragma once

#include <functional>
#include <string>

#include "diag/diag.h"

struct LoopbackCall {
    uint16_t options;
    std::vector<uint8_t> frame;
    uint32_t count;
};

struct ScsiCall {
    std::vector<uint8_t> cdb;
    FcAddress addr;
    uint32_t write_len, read_len, sense_len;
};

struct DiagHooks {
    bool record_scsi = false;
    std::vector<ScsiCall> scsi_calls;
    int scsi_fail_first = 0;     // recorded calls that answer a failure first
    SDStatus scsi_fail_status = 0x20000064;
    unsigned scsi_delay_us = 0;
    bool record_loopback = false;
    std::vector<LoopbackCall> loopback_calls;
    // The first D-Port version's start, answered in place of the driver's.
    std::function<SDStatus(uint32_t, uint32_t, void *)> dport_v1;
    std::function<SDStatus(uint32_t, void *, uint32_t)> sfp_read;
};

DiagHooks &diag_hooks();

// The text the console sinks were handed while fn ran, in order.
std::string capture_printed(const std::function<void()> &fn);
