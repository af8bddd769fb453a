// Answers of the simulated driver to the FC signature's callbacks.
#pragma once

#include "sim_model.h"

namespace xovsim {

// Fills the record of an FC callback from the description and returns the
// driver status to write into it (kStatusNotSupported for the ids the sim
// does not answer yet).
uint32_t answer_fc(const Description &d, uint64_t id, uint8_t *rec, uint32_t size);

} // namespace xovsim
