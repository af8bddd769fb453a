// The state file of the simulated driver: what requests change (flash
// writes, NVRAM, beacon, settings, sent firmware attributes) lives in one
// JSON file beside the description, written atomically under a file lock,
// so changes survive a restart of the sim and are seen by every process.
// A process keeps the state it read last and reads the file again only
// when it changed since: its identity and times, or the generation word
// that each update counts up in the lock file, differ.
//
// Layout of the file:
//   { "adapters": { "<adapter key>": { ... } },
//     "ports":    { "<host number>":  { ... } } }
// The adapter key is the adapter's serial number (or "adapter<index>").
#pragma once

#include <nlohmann/json.hpp>

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

namespace xovsim {

// XOV_SIM_STATE when set, else "<description>.state".
std::string state_path_for(const std::string &description_path);

// The whole state (an empty object when the file is missing), read under a
// shared lock.
nlohmann::json state_read(const std::string &state_path);

// The same, shared rather than copied: for callbacks that read it often.
std::shared_ptr<const nlohmann::json> state_snapshot(const std::string &state_path);

// Read-modify-write under the exclusive lock; the file is replaced
// atomically (temp file and rename), and only when the change changed the
// state. Throws std::runtime_error on I/O errors.
void state_update(const std::string &state_path, const std::function<void(nlohmann::json &)> &change);

// The per-adapter and per-port objects inside a state (created when absent
// in a mutable state; a null object when absent in a const one).
nlohmann::json &state_adapter(nlohmann::json &state, const std::string &adapter_key);
nlohmann::json &state_port(nlohmann::json &state, uint64_t host_no);
const nlohmann::json &state_adapter(const nlohmann::json &state, const std::string &adapter_key);
const nlohmann::json &state_port(const nlohmann::json &state, uint64_t host_no);

} // namespace xovsim
