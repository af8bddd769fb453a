// Call trace for tests: with XOV_SIM_TRACE naming a file, one line per
// callback, "<fc|cna> <callback id> <first 8 bytes of the record, decimal>".
#pragma once

#include <stdint.h>

namespace xovsim {

void trace_callback(bool cna, uint64_t id, uint64_t first8);

} // namespace xovsim
