// Fault injection of the simulated driver: picks the rule of the
// description that applies to a callback (or an init) and counts, per
// process, how often each rule has fired so that "first N calls" rules end.
#pragma once

#include "sim_model.h"

namespace xovsim {

// Forgets every count when the description (its path or content) differs
// from the one the counts were taken under.
void faults_use_description(const Description &d);

// The first rule matching (signature, id, host number and, for a region
// rule, a flash chunk of the record that touches the region) that has
// calls left; it counts the call. Null when none applies.
const FaultRule *fault_for_callback(const Description &d, bool cna, uint64_t id, uint64_t host, const uint8_t *rec,
                                    uint32_t size);

// Alters a flash write record (22) as an "alter" rule says: the first byte
// of the chunk inside the rule's region is XORed with the rule's value.
void fault_alter_write(const Description &d, const FaultRule &r, uint8_t *rec, uint32_t size);

// The init failure code for a signature, 0 when none applies (counts it).
int fault_for_init(const Description &d, bool cna);

} // namespace xovsim
