// Flash contents of a simulated adapter: the image built from the
// description (fill byte, flash layout table, blobs) and the overlays of
// written bytes that the state file keeps per adapter.
#pragma once

#include "sim_model.h"

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

namespace xovsim {

// Builds each adapter's flash from its raw["flash"]. Everything that can
// refuse the description is checked before any image is allocated.
// Throws std::runtime_error "<path>: adapter <key>: <why>".
void build_flash_images(Description &d);

// Records bytes written to the flash in the adapter's state object, key
// "flash_writes": {address, hex} extents in address order, one per
// written range, holding the bytes written last. An older list of the
// writes in their order (overlapping) reads the same and is folded here.
void flash_overlay_store(nlohmann::json &adapter_state, uint64_t address, const uint8_t *data, size_t len);

// Copies [address, address + len) of an adapter's flash as a state
// snapshot has it into dst: the recorded writes that touch it, later ones
// over earlier ones, and the built image elsewhere, each byte once (the
// writes are parsed once per snapshot). The caller checks the range lies
// in the flash. Returns the bytes copied.
size_t flash_read_bytes(const std::shared_ptr<const nlohmann::json> &state, const Adapter &adapter,
                        uint64_t address, uint8_t *dst, size_t len);

} // namespace xovsim
