// Call trace for tests: with XOV_SIM_TRACE naming a file, one line per
// callback, "<fc|cna> <callback id> <first 8 bytes of the record, decimal>";
// with XOV_SIM_TRACE_BYTES=1 as well, the line ends with " <data bytes>",
// the bytes of data the record carries (call_trace.cpp). The flash copy
// observer of xovsim.h is told here too.
#pragma once

#include <stdint.h>

#include "sim_model.h"

namespace xovsim {

void trace_callback(bool cna, uint64_t id, const uint8_t *rec, uint32_t size);

// Tells the observer, if one is set, of bytes a flash read copied.
void report_flash_copy(const Adapter &a, uint64_t host_no, uint64_t address, uint64_t bytes, const void *data);

} // namespace xovsim
