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

// Builds the bytes of one {"kind": ...} object; files it names are
// relative to base_dir. Throws std::runtime_error.
std::vector<uint8_t> build_content(const nlohmann::json &item, const std::string &base_dir = "");

// Bytes of a description value: hex text, {"file": path} (relative to
// base_dir), {"kind": ...}, or {"hex": ...}.
std::vector<uint8_t> content_bytes(const nlohmann::json &value, const std::string &base_dir);

} // namespace xovsim
