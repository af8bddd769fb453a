// Answers of the simulated driver to the FC signature's callbacks.
#pragma once

#include "sim_model.h"

namespace xovsim {

// Fills the record of an FC callback from the description and returns the
// driver status to write into it (kStatusNotSupported for the ids the sim
// does not answer yet).
uint32_t answer_fc(const Description &d, uint64_t id, uint8_t *rec, uint32_t size);

// Answers of one host's callback that live in files of their own. A lookup
// gives null for an id that is not its own.
using HostAnswer = uint32_t (*)(const Description &d, const Host &h, const Adapter &a, uint8_t *rec,
                                uint32_t size);
HostAnswer property_answer(uint64_t id); // fc_properties.cpp: 45, 55, 57
HostAnswer scm_answer(uint64_t id);      // fc_scm.cpp: 68-73
HostAnswer event_answer(uint64_t id);    // fc_events.cpp: 35, 36
HostAnswer diag_answer(uint64_t id);     // fc_diag.cpp: 37-42, 59-63, 79
HostAnswer passthru_answer(uint64_t id); // fc_passthru.cpp: 32, 48, 49, 53

// The port object to read a key from: the port's own, or for a virtual
// port without the key its physical port's.
const json &port_keys(const Description &d, const Host &h, const char *key);

} // namespace xovsim
