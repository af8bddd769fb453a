// Readers for the value forms of the adapter description (json_values.h).
#include "json_values.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace xovsim {

uint64_t to_u64(const nlohmann::json &v, const std::string &what)
{
    if (v.is_number_unsigned())
        return v.get<uint64_t>();
    if (v.is_number_integer()) {
        int64_t s = v.get<int64_t>();
        if (s < 0)
            throw std::runtime_error("negative value of \"" + what + "\"");
        return (uint64_t)s;
    }
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        const char *p = s.c_str();
        int base = 10;
        if (s.size() > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        }
        char *end = nullptr;
        errno = 0;
        unsigned long long n = strtoull(p, &end, base);
        if (*p == '\0' || *p == '-' || errno != 0 || end == nullptr || *end != '\0')
            throw std::runtime_error("bad number \"" + s + "\" for \"" + what + "\"");
        return n;
    }
    throw std::runtime_error("\"" + what + "\" is not a number");
}

std::string get_text(const nlohmann::json &obj, const char *key, const std::string &def)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return def;
    if (!it->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" is not a text");
    return it->get<std::string>();
}

std::vector<uint8_t> parse_hex(const std::string &text, const std::string &what)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    bool high = true;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' || c == ':' || c == '\n' || c == '\t' || c == '-')
            continue;
        else
            throw std::runtime_error("bad hex text for \"" + what + "\"");
        if (high)
            out.push_back((uint8_t)(v << 4));
        else
            out.back() |= (uint8_t)v;
        high = !high;
    }
    if (!high)
        throw std::runtime_error("odd number of hex digits for \"" + what + "\"");
    return out;
}

std::string to_hex(const uint8_t *p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * n);
    for (size_t i = 0; i < n; i++) {
        hex += digits[p[i] >> 4];
        hex += digits[p[i] & 15];
    }
    return hex;
}

void get_wwn(const nlohmann::json &obj, const char *key, uint8_t out[8])
{
    std::string s = get_text(obj, key, "");
    if (s.empty())
        return;
    std::vector<uint8_t> b = parse_hex(s, key);
    if (b.size() != 8)
        throw std::runtime_error(std::string("\"") + key + "\" is not an 8-byte WWN");
    memcpy(out, b.data(), 8);
}

void get_bytes(const nlohmann::json &obj, const char *key, uint8_t *out, size_t width)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return;
    std::vector<uint8_t> b;
    if (it->is_array()) {
        for (const auto &e : *it) {
            uint64_t v = to_u64(e, key);
            if (v > 0xFF)
                throw std::runtime_error(std::string("byte value too large in \"") + key + "\"");
            b.push_back((uint8_t)v);
        }
    } else if (it->is_string()) {
        b = parse_hex(it->get<std::string>(), key);
    } else {
        throw std::runtime_error(std::string("\"") + key + "\" is not a byte list");
    }
    if (b.size() > width)
        throw std::runtime_error(std::string("\"") + key + "\" is longer than its field");
    // An empty list is an empty value: the field stays zero.
    if (!b.empty())
        memcpy(out, b.data(), b.size());
}

void hex_into(const nlohmann::json &obj, const char *key, uint8_t *out, size_t width)
{
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string())
        return;
    std::vector<uint8_t> v = parse_hex(it->get<std::string>(), key);
    if (v.size() > width)
        throw std::runtime_error(std::string("\"") + key + "\" longer than " + std::to_string(width) + " bytes");
    if (!v.empty())
        memcpy(out, v.data(), v.size());
}

} // namespace xovsim
