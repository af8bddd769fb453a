// What the driver works out from its flash at a restart (its open) and
// reports as kept in the state file until the next one: for adapters whose
// reported active image set (callback 67) follows their image-status
// records, the set (also after each successful region activation); for
// every adapter, the version of the firmware its flash now boots.
#pragma once

#include "sim_model.h"

namespace xovsim {

// Non-zero "active_follows_image_status" on the adapter.
bool follows_image_status(const Adapter &a);

// Works out the six selectors from the flash as it stands and keeps them
// in the state file (adapters.<key>.reported_active_regions).
void settle_active_set(const Description &d, const Adapter &a);

// At a restart, every adapter: the active set of those that follow their
// records, and the running firmware (settle_running_firmware).
void settle_active_sets(const Description &d);

// Keeps the version of the firmware image in the booted firmware region
// (0x01, 0x02 when the global selector is the secondary set) as
// adapters.<key>.running_firmware, when the flash holds other bytes there
// than the description built; otherwise removes it.
void settle_running_firmware(const Description &d, const Adapter &a);

// The kept running firmware version (major, minor, sub-minor); false when
// none is kept: the description's versions stand.
bool running_firmware(const Description &d, const Adapter &a, uint8_t version[3]);

// The kept selectors of an adapter that follows its records; false when
// the adapter does not follow them or nothing is kept yet.
bool reported_active_set(const Description &d, const Adapter &a, uint8_t *selectors, size_t n);

} // namespace xovsim
