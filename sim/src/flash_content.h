// Contents the description can ask the simulated driver to build instead
// of spelling them out in hex: boot code image chains, two-segment
// firmware images, component version images, image status records, VPD
// resource lists and NVRAM images with their checksums.
#pragma once

#include <nlohmann/json.hpp>

#include <stdint.h>

#include <string>
#include <vector>

namespace xovsim {

// The largest flash a description may give, so the most a built content
// can hold.
constexpr uint64_t kMaxFlashSize = 256u * 1024 * 1024;

// The bytes of the regular file at path (a link is followed), for every
// file the driver reads. Throws std::runtime_error "cannot read
// <what><path>: <reason>": "not a regular file" for a FIFO, a device or a
// directory (never waited on), "larger than <most> bytes" for a file past
// most. A missing file reads as empty when missing_is_empty.
std::string read_regular_file(const std::string &path, const std::string &what = "",
                              uint64_t most = UINT64_MAX, bool missing_is_empty = false);

// The path of a file the description names: an absolute name as it is; a
// relative one in base_dir (the description's directory) when it is there,
// else in the shipped data directory (XOV_SIM_DATA, by default the
// project's data/) when it is there, else in base_dir (for the error).
std::string resolve_file(const std::string &name, const std::string &base_dir);

// Builds the bytes of one {"kind": ...} object; files it names are
// looked up with resolve_file. room is what the content's place holds
// (its record, or the flash from the blob's address on): a size or count
// key asking for more is refused, naming it, before anything is built.
// Throws std::runtime_error.
std::vector<uint8_t> build_content(const nlohmann::json &item, const std::string &base_dir = "",
                                   uint64_t room = kMaxFlashSize);

// Bytes of a description value: hex text, {"file": path} (resolve_file),
// {"kind": ...}, or {"hex": ...}; refused when more than room.
std::vector<uint8_t> content_bytes(const nlohmann::json &value, const std::string &base_dir, uint64_t room);

} // namespace xovsim
