// A small model of a converged port's FCoE engine behind SDCorvoMgt (the
// driver carries none of it): commands 1 to 3, engine memory from
// 0x80000000, the configuration requests with a result per request and
// information answers from blobs; and the port's FCoE-engine state word
// through SDGetHbaDevicePortProperty. Off, both calls go to the access
// library.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "sdapi.h"

struct EngineCall {
    uint32_t handle;
    uint16_t command;
    uint16_t operation;
    uint32_t param[3];
    uint32_t total;
    std::vector<uint8_t> data; // what a write or firmware load handed over
};

struct EngineModel {
    bool on = false;
    std::vector<EngineCall> calls;
    std::map<uint16_t, SDStatus> command_status;      // by command: 1-3, 4
    std::map<uint32_t, SDStatus> config_status;       // by ConfigParamCode
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> info; // (kind, context) -> answer
    bool info_sets_total = true; // the answer's length comes back as TotalByteCount
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000);
    uint32_t version = 0x00030201;
    // The state words the port property reports in turn; the last repeats.
    std::vector<uint16_t> states;
    size_t property_reads = 0;
    // Called before each request is answered, with the requests so far.
    std::function<void(size_t)> on_call;

    static constexpr uint32_t kMemoryBase = 0x80000000u;

    size_t calls_of(uint16_t command) const;
    std::vector<EngineCall> config_calls() const; // operation-2 requests in order
};

EngineModel &engine();
