// Converged adapter callbacks of the simulated driver (signature
// "xovnativefc_cna", ids 16 to 20) and the FC serdes register request (54).
#pragma once

#include "sim_model.h"

namespace xovsim {

// Fills the record of a CNA callback and returns the driver status.
uint32_t answer_cna(const Description &d, uint64_t id, uint8_t *rec, uint32_t size);

// FC callback 54: the 16-bit serdes registers of the port's adapter.
uint32_t answer_fc_serdes(const Description &d, const Adapter &a, uint8_t *rec, uint32_t size);

} // namespace xovsim
