// Adapters whose reported active image set (callback 67) follows their
// image-status records: the set is worked out from the flash at a restart
// of the driver (its open) and after each successful region activation,
// and reported as kept in the state file in between.
#pragma once

#include "sim_model.h"

namespace xovsim {

// Non-zero "active_follows_image_status" on the adapter.
bool follows_image_status(const Adapter &a);

// Works out the six selectors from the flash as it stands and keeps them
// in the state file (adapters.<key>.reported_active_regions).
void settle_active_set(const Description &d, const Adapter &a);

// Every adapter of the description that follows its records: at a restart.
void settle_active_sets(const Description &d);

// The kept selectors of an adapter that follows its records; false when
// the adapter does not follow them or nothing is kept yet.
bool reported_active_set(const Description &d, const Adapter &a, uint8_t *selectors, size_t n);

} // namespace xovsim
