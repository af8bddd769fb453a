// Call trace for tests: with XOV_SIM_TRACE naming a file, one line per
// callback, "<fc|cna> <callback id> <first 8 bytes of the record, decimal>";
// with XOV_SIM_TRACE_BYTES=1 as well, the line ends with " <data bytes>",
// the bytes of data the record carries (call_trace.cpp).
#pragma once

#include <stdint.h>

namespace xovsim {

void trace_callback(bool cna, uint64_t id, const uint8_t *rec, uint32_t size);

} // namespace xovsim
