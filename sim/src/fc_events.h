// Answers of the simulated driver to the event requests: 35 registration,
// 36 retrieval of the events a test queued in the state file.
#pragma once

#include "sim_model.h"

namespace xovsim {

bool events_owns(uint64_t id);
uint32_t answer_events(const Description &d, const Host &h, const Adapter &a, uint64_t id, uint8_t *rec,
                       uint32_t size);

} // namespace xovsim
