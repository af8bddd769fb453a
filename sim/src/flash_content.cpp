// Builders of flash and configuration contents (flash_content.h). Each
// lays out the bytes the way the adapter keeps them; the description
// chooses the values and may break a checksum or a signature for tests.
#include "flash_content.h"

#include "json_values.h"

#include "fcm/files.h"
#include "xov_driver.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <stdexcept>

#ifndef XOVSIM_DATA_DIR
#define XOVSIM_DATA_DIR "data"
#endif

namespace xovsim {
namespace {

using json = nlohmann::json;

void put16le(std::vector<uint8_t> &b, size_t at, uint16_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

void put32le(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

void put32be(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (24 - 8 * i));
}

uint32_t get32be(const std::vector<uint8_t> &b, size_t at)
{
    return ((uint32_t)b[at] << 24) | ((uint32_t)b[at + 1] << 16) | ((uint32_t)b[at + 2] << 8) | b[at + 3];
}

// A size or count key of a content, refused (naming it) when more than
// its place holds: its record, or the flash from the blob's address on.
// Checked before anything is built, so a size no adapter has costs nothing.
uint64_t bounded(const json &item, const char *kind, const char *key, uint64_t def, uint64_t most,
                 const char *unit = "bytes")
{
    uint64_t v = get_num<uint64_t>(item, key, def);
    if (v > most)
        throw std::runtime_error(std::string(kind) + " \"" + key + "\" " + std::to_string(v) + " above " +
                                 std::to_string(most) + " " + unit);
    return v;
}

std::vector<uint8_t> version_bytes(const json &item, size_t n, const char *key = "version")
{
    std::vector<uint8_t> v(n, 0);
    get_bytes(item, key, v.data(), n);
    return v;
}

// PCI expansion-ROM images one after another; the last one carries the
// last-image bit. {"images": [{"type": 0, "revision": "0x0307", "blocks": 1}]}
// An image's 16-bit block count, and all images together, fit in room.
std::vector<uint8_t> bootcode(const json &item, uint64_t room)
{
    std::vector<uint8_t> out;
    json images = item.value("images", json::array());
    for (size_t i = 0; i < images.size(); i++) {
        const json &im = images[i];
        const uint64_t left = (room - out.size()) / 512;
        uint16_t blocks = (uint16_t)bounded(im, "bootcode", "blocks", 1, std::min<uint64_t>(0xFFFF, left), "blocks");
        if (blocks == 0)
            throw std::runtime_error("a boot code image of 0 blocks");
        std::vector<uint8_t> b(512u * blocks, 0);
        b[0] = 0x55;
        b[1] = 0xAA;
        if (im.value("bad_signature", false))
            b[1] = 0x00;
        const size_t pcir = 0x1C;
        put16le(b, 0x18, (uint16_t)pcir);
        memcpy(&b[pcir], "PCIR", 4);
        put16le(b, pcir + 0x10, blocks);
        put16le(b, pcir + 0x12, get_num<uint16_t>(im, "revision", 0));
        b[pcir + 0x14] = get_num<uint8_t>(im, "type", 0);
        b[pcir + 0x15] = (i + 1 == images.size()) ? 0x80 : 0x00;
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// One segment of big-endian words: word 3 its length in words, the last
// word chosen so that all words sum to 0.
void fw_segment(std::vector<uint8_t> &out, uint32_t words, const std::vector<uint8_t> &version, bool corrupt)
{
    if (words < 8)
        throw std::runtime_error("a firmware segment needs at least 8 words");
    size_t base = out.size();
    out.resize(base + (size_t)4 * words, 0);
    for (uint32_t w = 0; w < words; w++)
        put32be(out, base + 4 * w, 0x01010101u * (w & 0x3F));
    put32be(out, base + 12, words);
    if (!version.empty())
        for (int i = 0; i < 3; i++)
            put32be(out, base + 16 + 4 * i, version[i]);
    uint32_t sum = 0;
    for (uint32_t w = 0; w + 1 < words; w++)
        sum += get32be(out, base + 4 * w);
    put32be(out, base + 4 * (words - 1), 0u - sum + (corrupt ? 1u : 0u));
}

// {"version": [9, 8, 2], "first_words": 64, "second_words": 32,
//  "corrupt": "first" | "second"}; both segments fit in room.
std::vector<uint8_t> firmware(const json &item, uint64_t room)
{
    const uint64_t words = room / 4;
    const uint64_t first = bounded(item, "firmware", "first_words", 64, words, "words");
    const uint64_t second = bounded(item, "firmware", "second_words", 32, words, "words");
    if (first + second > words)
        throw std::runtime_error("firmware \"first_words\" " + std::to_string(first) + " and \"second_words\" " +
                                 std::to_string(second) + " above " + std::to_string(words) + " words");
    std::vector<uint8_t> out;
    std::string corrupt = get_text(item, "corrupt", "");
    fw_segment(out, (uint32_t)first, version_bytes(item, 3), corrupt == "first");
    fw_segment(out, (uint32_t)second, {}, corrupt == "second");
    return out;
}

// Converged component image: version bytes at 17-19, an optional 32-bit
// little-endian cookie at 0. {"version": [1, 2, 3], "cookie": "0x5555BBBB"}
std::vector<uint8_t> component(const json &item, uint64_t room)
{
    std::vector<uint8_t> b(bounded(item, "component", "size", 256, room), 0);
    if (b.size() < 20)
        throw std::runtime_error("a component image needs at least 20 bytes");
    if (item.contains("cookie"))
        put32le(b, 0, get_num<uint32_t>(item, "cookie", 0));
    std::vector<uint8_t> v = version_bytes(item, 3);
    memcpy(&b[17], v.data(), 3);
    return b;
}

// Newer chips' MPI image: four version bytes as the low bytes of the
// big-endian words 4 to 7.
std::vector<uint8_t> mpi(const json &item)
{
    std::vector<uint8_t> b(256, 0);
    std::vector<uint8_t> v = version_bytes(item, 4);
    for (int i = 0; i < 4; i++)
        put32be(b, 16 + 4 * i, v[i]);
    return b;
}

// PEP image: the version as a big-endian 32-bit at byte 76.
std::vector<uint8_t> pep(const json &item)
{
    std::vector<uint8_t> b(256, 0);
    put32be(b, 76, get_num<uint32_t>(item, "version", 0));
    return b;
}

// Firmware header of the converged chips that keep it at a fixed address.
std::vector<uint8_t> fw_header(const json &item)
{
    std::vector<uint8_t> b(32, 0);
    put32le(b, 0, get_num<uint32_t>(item, "signature", 0x40400003u));
    std::vector<uint8_t> v = version_bytes(item, 3);
    memcpy(&b[4], v.data(), 3);
    return b;
}

// Image status record: flags (bit 0 the mask), generation, structure
// version, components bitmap, tool id, the checksum at byte 8 that makes
// the four little-endian words sum to 0, and the signature.
std::vector<uint8_t> image_status(const json &item)
{
    std::vector<uint8_t> b(16, 0);
    uint8_t mask = item.value("valid", true) ? 1 : 0;
    b[0] = get_num<uint8_t>(item, "mask", mask);
    put16le(b, 1, get_num<uint16_t>(item, "generation", 0));
    put16le(b, 3, get_num<uint16_t>(item, "version", 0));
    b[5] = get_num<uint8_t>(item, "bitmap", 0);
    b[7] = get_num<uint8_t>(item, "tool_id", 0);
    put32le(b, 12, get_num<uint32_t>(item, "signature", 0xFACEFADEu));
    uint32_t sum = 0;
    for (int i = 0; i < 4; i++)
        sum += (uint32_t)b[4 * i] | ((uint32_t)b[4 * i + 1] << 8) | ((uint32_t)b[4 * i + 2] << 16) |
               ((uint32_t)b[4 * i + 3] << 24);
    uint32_t fix = 0u - sum + (item.value("bad_checksum", false) ? 1u : 0u);
    put32le(b, 8, fix);
    return b;
}

// Sum of the little-endian words of b from `from` below `to`.
uint32_t word_sum(const std::vector<uint8_t> &b, size_t from, size_t to)
{
    uint32_t sum = 0;
    for (size_t i = from; i + 4 <= to; i += 4)
        sum += (uint32_t)b[i] | ((uint32_t)b[i + 1] << 8) | ((uint32_t)b[i + 2] << 16) | ((uint32_t)b[i + 3] << 24);
    return sum;
}

// Bytes laid over a content before its checksums:
// "bytes": [{"offset": 0x502, "hex": "08"}].
void overlay_bytes(std::vector<uint8_t> &b, const json &item)
{
    for (const json &o : item.value("bytes", json::array())) {
        size_t at = get_num<size_t>(o, "offset", 0);
        std::vector<uint8_t> hex = parse_hex(get_text(o, "hex", ""), "bytes");
        if (at > b.size() || hex.size() > b.size() - at)
            throw std::runtime_error("content bytes past the content's end");
        if (!hex.empty())
            memcpy(&b[at], hex.data(), hex.size());
    }
}

// FC board configuration: signature at 0, the port settings bytes at
// "port_base" + "port_stride" x (port - 1), the "bytes" laid over, the board
// checksum at 8 over bytes 0 to the SerDes start ("serdes_start", 0x1200)
// and the SerDes checksum at "serdes_checksum" (0x1208) over the SerDes
// start to "serdes_end" (0xEE00), the latter when the area reaches it
// ("bad_checksum" breaks the first).
std::vector<uint8_t> board_config(const json &item, uint64_t room)
{
    size_t board_end = get_num<uint32_t>(item, "serdes_start", 0x1200);
    size_t serdes_end = get_num<uint32_t>(item, "serdes_end", 0xEE00);
    size_t serdes_cks = get_num<uint32_t>(item, "serdes_checksum", 0x1208);
    size_t size = bounded(item, "board_config", "size", 0xEE00, std::min<uint64_t>(0x100000, room));
    if (size < 16)
        throw std::runtime_error("a board_config size must be 16 to 0x100000 bytes");
    if (serdes_end > board_end && size >= serdes_end && (serdes_cks < board_end || serdes_cks + 4 > serdes_end))
        throw std::runtime_error("a board_config SerDes checksum lies outside its part");
    std::vector<uint8_t> b(size, get_num<uint8_t>(item, "fill", 0));
    put32le(b, 0, get_num<uint32_t>(item, "signature", 0x27464243u));
    size_t base = get_num<uint32_t>(item, "port_base", 818), stride = get_num<uint32_t>(item, "port_stride", 960);
    json ports = item.value("ports", json::array());
    for (size_t i = 0; i < ports.size() && i < 4; i++) {
        size_t at = base + stride * i;
        if (at < size)
            b[at] = (uint8_t)to_u64(ports[i], "board_config port byte");
    }
    overlay_bytes(b, item);
    if (item.value("checksums", true)) {
        put32le(b, 8, 0);
        put32le(b, 8, 0u - word_sum(b, 0, std::min(size, board_end)) +
                          (item.value("bad_checksum", false) ? 1u : 0u));
        if (serdes_end > board_end && size >= serdes_end) {
            put32le(b, serdes_cks, 0);
            put32le(b, serdes_cks, 0u - word_sum(b, board_end, serdes_end));
        }
    }
    return b;
}

// PCI VPD resource list: identifier string, a read-only section of
// keywords ending in "RV" with its checksum byte, the end tag; padded to
// "size". {"id": "...", "keywords": [["PN", "ZF3202"], ...], "rv": true}
std::vector<uint8_t> vpd(const json &item, uint64_t room)
{
    const size_t size = bounded(item, "VPD", "size", 512, room);
    std::vector<uint8_t> b;
    std::string id = get_text(item, "id", "");
    b.push_back(0x82);
    b.push_back((uint8_t)id.size());
    b.push_back((uint8_t)(id.size() >> 8));
    b.insert(b.end(), id.begin(), id.end());
    size_t ro = b.size();
    b.insert(b.end(), {0x90, 0, 0});
    for (const auto &kw : item.value("keywords", json::array())) {
        if (!kw.is_array() || kw.size() != 2)
            throw std::runtime_error("a VPD keyword is not [key, value]");
        std::string key = kw[0].get<std::string>(), val = kw[1].get<std::string>();
        if (key.size() != 2 || val.size() > 255)
            throw std::runtime_error("bad VPD keyword " + key);
        b.push_back((uint8_t)key[0]);
        b.push_back((uint8_t)key[1]);
        b.push_back((uint8_t)val.size());
        b.insert(b.end(), val.begin(), val.end());
    }
    bool rv = item.value("rv", true);
    // The section's length is part of what RV's checksum byte covers, so it
    // is written first (RV adds its 3-byte header and the checksum byte).
    size_t ro_len = b.size() + (rv ? 4 : 0) - ro - 3;
    b[ro + 1] = (uint8_t)ro_len;
    b[ro + 2] = (uint8_t)(ro_len >> 8);
    if (rv) {
        b.insert(b.end(), {'R', 'V', 1});
        uint8_t sum = 0;
        for (uint8_t c : b)
            sum = (uint8_t)(sum + c);
        b.push_back((uint8_t)(0u - sum));
    }
    b.push_back(0x78);
    if (b.size() > size)
        throw std::runtime_error("the VPD does not fit its size");
    b.resize(size, 0);
    return b;
}

// The fields of an NVRAM definition file laid into an image, in file
// order: a line "name [low-high]= value" is a number as wide as the high
// bound's bits, packed from the least significant bit of each byte up; a
// line "name ["n"]= "text"" is n bytes of text (zeros when the text is not
// n long). Lines of 10 characters or fewer and ";" lines are comments.
// "values" ({"<name>": value}) replace the file's value of a field.
void lay_definition(std::vector<uint8_t> &b, const std::string &path, const json &values)
{
    std::string text = read_regular_file(path, "NVRAM definition ");
    std::istringstream in(text);
    size_t bit = 0; // running position in bits
    std::string line;
    while (std::getline(in, line)) {
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';' || line.size() + 1 <= 10)
            continue;
        size_t open = line.find('['), close = line.find(']'), eq = line.find('=');
        if (open == std::string::npos || close == std::string::npos || eq == std::string::npos || close < open)
            continue;
        std::string name = line.substr(first, open - first);
        name.erase(name.find_last_not_of(" \t") + 1);
        const json *over = values.contains(name) ? &values[name] : nullptr;
        std::string range = line.substr(open + 1, close - open - 1);
        size_t q = range.find('"');
        if (q != std::string::npos) {
            size_t n = std::stoul(range.substr(q + 1));
            size_t t1 = line.find('"', eq), t2 = t1 == std::string::npos ? t1 : line.find('"', t1 + 1);
            std::string text = t2 == std::string::npos ? "" : line.substr(t1 + 1, t2 - t1 - 1);
            if (over != nullptr)
                text = over->get<std::string>();
            size_t at = (bit + 7) / 8;
            if (at > b.size() || n > b.size() - at)
                throw std::runtime_error("NVRAM definition " + path + " runs past the image");
            if (text.size() == n)
                memcpy(&b[at], text.data(), n);
            bit = 8 * (at + n);
            continue;
        }
        size_t dash = range.find('-');
        if (dash == std::string::npos)
            continue;
        uint64_t high = std::stoull(range.substr(dash + 1));
        unsigned width = 0;
        while (width < 64 && (high >> width) != 0)
            width++;
        uint64_t value = over != nullptr ? to_u64(*over, name) : std::stoull(line.substr(eq + 1));
        if (bit + width > 8 * b.size())
            throw std::runtime_error("NVRAM definition " + path + " runs past the image");
        for (unsigned i = 0; i < width; i++, bit++)
            if ((value >> i) & 1)
                b[bit / 8] |= (uint8_t)(1u << (bit % 8));
    }
}

// NVRAM image: the fields of "definition" (a definition file, found by
// resolve_file) or "hex" at the start and "fill" after it;
// the "bytes" laid over; "ssvid" and "ssdid" as NVRAM parameters 127 and
// 128; the last 32-bit word making all little-endian words sum to 0
// unless "checksum" is false.
std::vector<uint8_t> nvram(const json &item, const std::string &base_dir, uint64_t room)
{
    // No adapter keeps more NVRAM than one NVRAM record carries; a size
    // past it would only cost memory and time before any callback.
    size_t size = bounded(item, "NVRAM", "size", 512, std::min<uint64_t>(XOV_NVRAM_DATA_MAX, room));
    if (size < 4 || size % 4 != 0)
        throw std::runtime_error("an NVRAM image is a whole number of words");
    std::vector<uint8_t> b(size, get_num<uint8_t>(item, "fill", 0));
    std::string def = get_text(item, "definition", "");
    if (!def.empty()) {
        std::fill(b.begin(), b.end(), 0);
        lay_definition(b, resolve_file(def, base_dir), item.value("values", json::object()));
    }
    std::vector<uint8_t> head = parse_hex(get_text(item, "hex", ""), "hex");
    if (head.size() > size)
        throw std::runtime_error("NVRAM hex longer than its size");
    if (!head.empty())
        memcpy(b.data(), head.data(), head.size());
    overlay_bytes(b, item);
    // The adapter's subsystem ids as NVRAM parameters 127 and 128.
    if (size >= 0x1FC) {
        if (item.contains("ssvid"))
            put16le(b, 0x1F8, get_num<uint16_t>(item, "ssvid", 0));
        if (item.contains("ssdid"))
            put16le(b, 0x1FA, get_num<uint16_t>(item, "ssdid", 0));
    }
    if (item.value("checksum", true)) {
        uint32_t sum = 0;
        for (size_t i = 0; i + 4 < size; i += 4)
            sum += (uint32_t)b[i] | ((uint32_t)b[i + 1] << 8) | ((uint32_t)b[i + 2] << 16) |
                   ((uint32_t)b[i + 3] << 24);
        put32le(b, size - 4, 0u - sum);
    }
    return b;
}

// NVMe boot parameter block: "ZNVM", version 2, length 2560, the checksum
// at 12 that makes the words sum to 0, eight 284-byte boot drives from 16
// ("entries": [{"wwpn", "wwnn", "nsid", "controller", "enabled", "nqn"}],
// the rest empty), the host NQN at 2288 and the host id at 2544.
std::vector<uint8_t> nvme_boot(const json &item)
{
    std::vector<uint8_t> b(2560, 0);
    memcpy(&b[0], "ZNVM", 4);
    put32le(b, 4, get_num<uint32_t>(item, "version", 2));
    put32le(b, 8, 2560);
    json entries = item.value("entries", json::array());
    if (entries.size() > 8)
        throw std::runtime_error("an NVMe boot block holds 8 drives");
    for (size_t i = 0; i < entries.size(); i++) {
        const json &e = entries[i];
        size_t at = 16 + 284 * i;
        get_wwn(e, "wwpn", &b[at]);
        get_wwn(e, "wwnn", &b[at + 8]);
        put32le(b, at + 16, get_num<uint32_t>(e, "nsid", 0));
        put16le(b, at + 20, get_num<uint16_t>(e, "controller", 0));
        b[at + 24] = e.value("enabled", false) ? 1 : 0;
        std::string nqn = get_text(e, "nqn", "");
        memcpy(&b[at + 28], nqn.data(), std::min<size_t>(nqn.size(), 255));
    }
    std::string host = get_text(item, "host_nqn", "");
    memcpy(&b[2288], host.data(), std::min<size_t>(host.size(), 255));
    get_bytes(item, "host_id", &b[2544], 16);
    put32le(b, 12, 0u - word_sum(b, 0, b.size()) + (item.value("bad_checksum", false) ? 1u : 0u));
    return b;
}

// Flash memo block: "FMBS", 12 words, the table version, the checksum that
// makes the words sum to 0 ("bad_checksum" breaks it), FFV, MBI, the build
// date text, tool id, update time, activation level and tool version.
std::vector<uint8_t> memo(const json &item)
{
    std::vector<uint8_t> b(48, 0xFF);
    memcpy(&b[0], "FMBS", 4);
    put32le(b, 4, 12);
    put32le(b, 8, get_num<uint32_t>(item, "version", 3));
    std::vector<uint8_t> ffv = version_bytes(item, 4, "ffv");
    memcpy(&b[16], ffv.data(), 4);
    std::vector<uint8_t> mbi = version_bytes(item, 3, "mbi");
    memcpy(&b[20], mbi.data(), 3);
    std::string date = get_text(item, "date", "20240115");
    memcpy(&b[24], date.data(), std::min<size_t>(date.size(), 8));
    std::string tool = get_text(item, "tool", "ZAR1");
    memcpy(&b[32], tool.data(), std::min<size_t>(tool.size(), 4));
    put16le(b, 36, get_num<uint16_t>(item, "year", 2024));
    std::vector<uint8_t> when = version_bytes(item, 5, "time");
    memcpy(&b[38], when.data(), 5);
    b[43] = get_num<uint8_t>(item, "level", 0xFF);
    std::vector<uint8_t> tv = version_bytes(item, 4, "tool_version");
    memcpy(&b[44], tv.data(), 4);
    put32le(b, 12, 0);
    put32le(b, 12, 0u - word_sum(b, 0, 48) + (item.value("bad_checksum", false) ? 1u : 0u));
    return b;
}

// Stores at `at` the negated word sum of [from, to) taken with that word 0.
void store_block_sum(std::vector<uint8_t> &b, size_t from, size_t to, size_t at, bool bad)
{
    put32le(b, at, 0);
    put32le(b, at, 0u - word_sum(b, from, to) + (bad ? 1u : 0u));
}

// The header both configuration images carry: subsystem ids at 0x18 and
// 0x1A, the version word at 0x1C (major in byte 2, sub-minor in byte 0).
void config_header(std::vector<uint8_t> &b, const json &item)
{
    put16le(b, 0x18, get_num<uint16_t>(item, "ssvid", 0xFFFF));
    put16le(b, 0x1A, get_num<uint16_t>(item, "ssdid", 0xFFFF));
    std::vector<uint8_t> v = version_bytes(item, 3);
    b[0x1C] = v[2];
    b[0x1D] = v[1];
    b[0x1E] = v[0];
}

// MPI configuration image of the early converged chip (region 0x41):
// signature, sizes, port section offsets, the header, then the three
// block checksums at 0x004, 0x504 and 0xB04.
std::vector<uint8_t> mpi_config(const json &item, uint64_t room)
{
    size_t size = bounded(item, "mpi_config", "size", 0x10000, std::min<uint64_t>(0x100000, room));
    if (size < 0x1100)
        throw std::runtime_error("an mpi_config size must be 0x1100 to 0x100000 bytes");
    std::vector<uint8_t> b(size, 0);
    put32le(b, 0, get_num<uint32_t>(item, "signature", 0x5555AAAAu));
    put32le(b, 0x08, 0x20);
    put32le(b, 0x0C, 0x1100);
    put32le(b, 0x10, 0x500);
    put32le(b, 0x14, 0xB00);
    config_header(b, item);
    overlay_bytes(b, item);
    bool bad = item.value("bad_checksum", false);
    store_block_sum(b, 0x000, 0x500, 0x004, bad);
    store_block_sum(b, 0x500, 0xB00, 0x504, bad);
    store_block_sum(b, 0xB00, 0x1100, 0xB04, bad);
    return b;
}

// DCBX section of a converged port (1 KiB): "DCBX", the checksum at 4,
// the port number at 0x10, the header, the port's MAC data at 36.
std::vector<uint8_t> dcbx(const json &item)
{
    std::vector<uint8_t> b(1024, 0);
    put32le(b, 0, get_num<uint32_t>(item, "signature", 0x58424344u));
    b[0x10] = get_num<uint8_t>(item, "port", 0);
    config_header(b, item);
    get_bytes(item, "mac", &b[36], 8);
    overlay_bytes(b, item);
    store_block_sum(b, 0, 1024, 4, item.value("bad_checksum", false));
    return b;
}

// A converged component with a trailer: signature and version bytes in
// its last 32 bytes, its 32-bit little-endian words summing to 0 (the
// last word makes them).
std::vector<uint8_t> trailer(const json &item, uint64_t room)
{
    std::vector<uint8_t> b(bounded(item, "trailer", "size", 256, room), 0);
    if (b.size() < 32 || b.size() % 4 != 0)
        throw std::runtime_error("a trailer component needs a size of at least 32, a multiple of 4");
    size_t at = b.size() - 32;
    put32le(b, at, get_num<uint32_t>(item, "signature", 0x40400000u));
    std::vector<uint8_t> v = version_bytes(item, 3);
    memcpy(&b[at + 4], v.data(), 3);
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
        sum += (uint32_t)b[i] | (uint32_t)b[i + 1] << 8 | (uint32_t)b[i + 2] << 16 | (uint32_t)b[i + 3] << 24;
    put32le(b, b.size() - 4, 0u - sum);
    return b;
}

bool is_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string read_regular_file(const std::string &path, const std::string &what, uint64_t most,
                              bool missing_is_empty)
{
    auto refused = [&](const std::string &why) {
        return std::runtime_error("cannot read " + what + path + ": " + why);
    };
    // A FIFO or a device would hold the driver's start-up (and the
    // library's with it) until someone writes or forever.
    int fd = fcm::open_regular_file(path.c_str(), true);
    if (fd < 0) {
        if (errno == ENOENT && missing_is_empty)
            return std::string();
        throw refused(errno == EINVAL ? "not a regular file" : strerror(errno));
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && (uint64_t)st.st_size > most) {
        close(fd);
        throw refused("larger than " + std::to_string(most) + " bytes");
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int e = errno;
            close(fd);
            throw refused(strerror(e));
        }
        if (n == 0)
            break;
        // A file that grew since its size was taken.
        if (text.size() + (size_t)n > most) {
            close(fd);
            throw refused("larger than " + std::to_string(most) + " bytes");
        }
        text.append(buf, (size_t)n);
    }
    close(fd);
    return text;
}

std::string resolve_file(const std::string &name, const std::string &base_dir)
{
    if (name.empty() || name[0] == '/')
        return name;
    std::string here = base_dir + "/" + name;
    if (is_file(here))
        return here;
    const char *data = getenv("XOV_SIM_DATA");
    std::string shipped = std::string(data != nullptr && data[0] != '\0' ? data : XOVSIM_DATA_DIR) + "/" + name;
    return is_file(shipped) ? shipped : here;
}

namespace {

std::vector<uint8_t> built(const json &item, const std::string &kind, const std::string &base_dir, uint64_t room)
{
    if (kind == "bootcode") return bootcode(item, room);
    if (kind == "firmware") return firmware(item, room);
    if (kind == "component") return component(item, room);
    if (kind == "trailer") return trailer(item, room);
    if (kind == "mpi") return mpi(item);
    if (kind == "pep") return pep(item);
    if (kind == "fw_header") return fw_header(item);
    if (kind == "image_status") return image_status(item);
    if (kind == "board_config") return board_config(item, room);
    if (kind == "vpd") return vpd(item, room);
    if (kind == "nvram") return nvram(item, base_dir, room);
    if (kind == "nvme_boot") return nvme_boot(item);
    if (kind == "memo") return memo(item);
    if (kind == "mpi_config") return mpi_config(item, room);
    if (kind == "dcbx") return dcbx(item);
    throw std::runtime_error("unknown content kind \"" + kind + "\"");
}

// Refuses a content of more bytes than its place holds.
void check_room(const std::string &what, size_t size, uint64_t room)
{
    if (size > room)
        throw std::runtime_error(what + std::to_string(size) + " bytes above " + std::to_string(room) + " bytes");
}

} // namespace

std::vector<uint8_t> build_content(const json &item, const std::string &base_dir, uint64_t room)
{
    const std::string kind = get_text(item, "kind", "");
    std::vector<uint8_t> b = built(item, kind, base_dir, room);
    check_room(kind + " of ", b.size(), room);
    return b;
}

std::vector<uint8_t> content_bytes(const json &value, const std::string &base_dir, uint64_t room)
{
    std::vector<uint8_t> b;
    if (value.is_string()) {
        b = parse_hex(value.get<std::string>(), "content");
    } else if (!value.is_object()) {
        throw std::runtime_error("content is neither hex nor an object");
    } else if (value.contains("kind")) {
        return build_content(value, base_dir, room);
    } else if (value.contains("file")) {
        const std::string file = resolve_file(get_text(value, "file", ""), base_dir);
        std::string bytes = read_regular_file(file, "content file ", room);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    } else {
        b = parse_hex(get_text(value, "hex", ""), "hex");
    }
    check_room("", b.size(), room);
    return b;
}

} // namespace xovsim
