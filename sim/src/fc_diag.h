// Answers of the simulated driver to the diagnostics and statistics
// requests: 37 to 42, 59 to 63 and 79.
#pragma once

#include "sim_model.h"

namespace xovsim {

bool diag_owns(uint64_t id);
uint32_t answer_diag(const Description &d, const Host &h, const Adapter &a, uint64_t id, uint8_t *rec,
                     uint32_t size);

} // namespace xovsim
