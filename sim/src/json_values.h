// Readers for the value forms of the adapter description: numbers as JSON
// numbers or "0x..." strings, WWNs as "20:00:00:0a:f5:c1:00:01", byte
// strings as hex. Every reader throws std::runtime_error naming the key.
#pragma once

#include <nlohmann/json.hpp>

#include <stdint.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace xovsim {

uint64_t to_u64(const nlohmann::json &v, const std::string &what);

template <typename T>
T get_num(const nlohmann::json &obj, const char *key, T def)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return def;
    uint64_t v = to_u64(*it, key);
    if (v > (uint64_t)std::numeric_limits<T>::max())
        throw std::runtime_error(std::string("value of \"") + key + "\" too large");
    return (T)v;
}

std::string get_text(const nlohmann::json &obj, const char *key, const std::string &def);

// Parses a WWN into 8 bytes; "" or missing leaves zeros.
void get_wwn(const nlohmann::json &obj, const char *key, uint8_t out[8]);

// Hex text ("55aa 01:02") into bytes.
std::vector<uint8_t> parse_hex(const std::string &text, const std::string &what);

// Bytes as lowercase hex text without separators ("55aa0102").
std::string to_hex(const uint8_t *p, size_t n);

// A fixed byte field from hex text (shorter text leaves the rest zero) or
// from an array of numbers (such as version bytes [9, 12, 0, 0]).
void get_bytes(const nlohmann::json &obj, const char *key, uint8_t *out, size_t width);

// Hex text of a key into a fixed area (shorter text leaves the rest as it
// was); a value that is no text is passed over, longer data than the area
// is a description error.
void hex_into(const nlohmann::json &obj, const char *key, uint8_t *out, size_t width);

} // namespace xovsim
