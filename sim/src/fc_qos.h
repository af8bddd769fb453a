// QoS callbacks of the simulated driver (28, 50, 52, 56, 64, 65, 66).
#pragma once

#include "sim_model.h"

namespace xovsim {

uint32_t answer_fc_qos(const Description &d, const Host &h, uint64_t id, uint8_t *rec, uint32_t size);

} // namespace xovsim
