// Builds a simulated adapter's flash image: fill byte, the flash layout
// table (FLT) laid out from a region list with optional faults, then blobs
// written over it; and the overlays of flash writes kept in the state file.
#include "flash_image.h"

#include "flash_content.h"
#include "json_values.h"
#include "state_store.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

namespace xovsim {
namespace {

constexpr uint64_t kDefaultFlashSize = 4u * 1024 * 1024;
constexpr uint32_t kFltHeaderSize = 8;
constexpr uint32_t kFltEntrySize = 16;

// Bytes laid over the fill byte at a flash address.
struct Piece {
    uint64_t at;
    std::vector<uint8_t> bytes;
};

void put16(std::vector<uint8_t> &img, uint64_t at, uint16_t v)
{
    img[at] = (uint8_t)v;
    img[at + 1] = (uint8_t)(v >> 8);
}

void put32(std::vector<uint8_t> &img, uint64_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        img[at + i] = (uint8_t)(v >> (8 * i));
}

void need_room(uint64_t flash_size, uint64_t at, uint64_t len, const char *what)
{
    if (at > flash_size || len > flash_size - at)
        throw std::runtime_error(std::string(what) + " lies outside the flash");
}

// Lays out the FLT from its address on, over the fill byte: header
// (version 1, length = 16 x entries, checksum so that the 16-bit words of
// header and entries sum to 0, reserved 0) and the entries (code,
// attribute, reserved, size, start, end = start + size - 1),
// little-endian. flt.faults may break it: "version", "length" (the
// checksum then covers the words that length names), "checksum" (an
// explicit value), "bad_checksum" (the right checksum plus 1).
Piece lay_out_flt(const json &flt, uint64_t flash_size, uint8_t fill)
{
    uint64_t at = get_num<uint64_t>(flt, "address", 0);
    json regions = flt.value("regions", json::array());
    if (!regions.is_array())
        throw std::runtime_error("\"flt.regions\" is not a list");
    uint64_t entries_len = kFltEntrySize * regions.size();
    if (entries_len > 0xFFFF)
        throw std::runtime_error("too many FLT regions");
    need_room(flash_size, at, kFltHeaderSize + entries_len, "the FLT");

    json faults = flt.value("faults", json::object());
    uint16_t version = get_num<uint16_t>(faults, "version", 1);
    uint16_t length = get_num<uint16_t>(faults, "length", (uint16_t)entries_len);

    std::vector<uint8_t> img(kFltHeaderSize + entries_len, fill);
    put16(img, 0, version);
    put16(img, 2, length);
    put16(img, 4, 0);
    put16(img, 6, get_num<uint16_t>(flt, "reserved", 0));
    uint64_t e = kFltHeaderSize;
    for (const auto &r : regions) {
        uint32_t start = get_num<uint32_t>(r, "start", 0);
        uint32_t size = get_num<uint32_t>(r, "size", 0);
        put16(img, e, get_num<uint16_t>(r, "code", 0));
        img[e + 2] = get_num<uint8_t>(r, "attr", 0);
        img[e + 3] = get_num<uint8_t>(r, "reserved", 0);
        put32(img, e + 4, size);
        put32(img, e + 8, start);
        put32(img, e + 12, get_num<uint32_t>(r, "end", start + size - 1));
        e += kFltEntrySize;
    }

    uint64_t words = (kFltHeaderSize + (uint64_t)length) / 2;
    need_room(flash_size, at, 2 * words, "the FLT checksum span");
    if (img.size() < 2 * words)
        img.resize(2 * words, fill); // the checksum covers fill bytes past the entries
    uint16_t sum = 0;
    for (uint64_t i = 0; i < words; i++)
        sum = (uint16_t)(sum + (uint16_t)(img[2 * i] | (img[2 * i + 1] << 8)));
    uint16_t checksum = (uint16_t)(0u - sum);
    if (faults.value("bad_checksum", false))
        checksum = (uint16_t)(checksum + 1);
    checksum = get_num<uint16_t>(faults, "checksum", checksum);
    put16(img, 4, checksum);
    return {at, std::move(img)};
}

uint64_t region_start(const json &flash, const json &blob)
{
    uint16_t code = get_num<uint16_t>(blob, "region", 0);
    json regions = flash.value("flt", json::object()).value("regions", json::array());
    for (const auto &r : regions)
        if (get_num<uint16_t>(r, "code", 0) == code)
            return get_num<uint32_t>(r, "start", 0);
    throw std::runtime_error("blob names region " + std::to_string(code) + ", which the FLT lacks");
}

std::string hex_number(uint64_t v)
{
    char b[24];
    snprintf(b, sizeof b, "0x%llX", (unsigned long long)v);
    return b;
}

// Where a blob starts: its 32-bit "address", or the start of its FLT
// "region", plus its 32-bit "offset", within the 32-bit flash addresses.
uint64_t blob_address(const json &flash, const json &blob)
{
    const uint64_t base = blob.contains("region") ? region_start(flash, blob) : get_num<uint32_t>(blob, "address", 0);
    const uint64_t offset = get_num<uint32_t>(blob, "offset", 0);
    if (base + offset > 0xFFFFFFFFu)
        throw std::runtime_error("\"offset\" " + hex_number(offset) + " from " + hex_number(base) + " passes 2^32");
    return base + offset;
}

// Blobs: {"address" or "region" (+ optional "offset"), "hex", "file" or
// "content"}, each within the flash from its address on.
void add_blobs(const json &flash, const std::string &base_dir, uint64_t flash_size, std::vector<Piece> &pieces)
{
    json blobs = flash.value("blobs", json::array());
    if (!blobs.is_array())
        throw std::runtime_error("\"flash.blobs\" is not a list");
    for (size_t i = 0; i < blobs.size(); i++) {
        const json &b = blobs[i];
        try {
            const uint64_t at = blob_address(flash, b);
            need_room(flash_size, at, 0, "a blob");
            const uint64_t room = flash_size - at;
            std::vector<uint8_t> bytes;
            if (b.contains("file")) {
                const std::string path = resolve_file(get_text(b, "file", ""), base_dir);
                std::string file = read_regular_file(path, "blob file ", room);
                bytes.assign(file.begin(), file.end());
            } else if (b.contains("content")) {
                bytes = build_content(b["content"], base_dir, room);
            } else {
                bytes = parse_hex(get_text(b, "hex", ""), "hex");
            }
            need_room(flash_size, at, bytes.size(), "a blob");
            if (!bytes.empty())
                pieces.push_back({at, std::move(bytes)});
        } catch (const std::exception &e) {
            throw std::runtime_error("flash blob " + std::to_string(i) + ": " + e.what());
        }
    }
}

// What an adapter's flash is built from, worked out and checked without
// the image: its size, fill byte, and the FLT and blobs in their order.
struct FlashPlan {
    uint64_t size = 0;
    uint8_t fill = 0xFF;
    std::vector<Piece> pieces;
};

FlashPlan plan_flash(const Adapter &adapter)
{
    json flash = adapter.raw.value("flash", json::object());
    if (!flash.is_object())
        throw std::runtime_error("\"flash\" is not an object");
    FlashPlan plan;
    plan.size = get_num<uint64_t>(flash, "size", kDefaultFlashSize);
    if (plan.size > kMaxFlashSize)
        throw std::runtime_error("flash \"size\" " + std::to_string(plan.size) + " above " +
                                 std::to_string(kMaxFlashSize) + " bytes");
    plan.fill = get_num<uint8_t>(flash, "fill", 0xFF);
    if (flash.contains("flt"))
        plan.pieces.push_back(lay_out_flt(flash["flt"], plan.size, plan.fill));
    add_blobs(flash, adapter.base_dir, plan.size, plan.pieces);
    return plan;
}

} // namespace

void build_flash_images(Description &d)
{
    // Every adapter's flash is planned before any image is allocated: a
    // refused description costs nothing of its flash sizes.
    std::vector<FlashPlan> plans;
    for (const auto &a : d.adapters) {
        try {
            plans.push_back(plan_flash(*a));
        } catch (const std::exception &e) {
            throw std::runtime_error(d.path + ": adapter " + a->key + ": " + e.what());
        }
    }
    for (size_t i = 0; i < plans.size(); i++) {
        std::vector<uint8_t> &img = d.adapters[i]->flash;
        img.assign(plans[i].size, plans[i].fill);
        for (const Piece &p : plans[i].pieces)
            memcpy(img.data() + p.at, p.bytes.data(), p.bytes.size());
    }
}

namespace {

// The recorded writes of one adapter folded, in their order, into disjoint
// extents that hold the bytes last written there: a read copies only what
// the extents it touches hold.
class Overlay {
public:
    explicit Overlay(const json &adapter_state)
    {
        if (!adapter_state.is_object())
            return;
        auto writes = adapter_state.find("flash_writes");
        if (writes == adapter_state.end() || !writes->is_array())
            return;
        for (const auto &w : *writes)
            add(get_num<uint64_t>(w, "address", 0), parse_hex(get_text(w, "hex", ""), "flash_writes"));
    }

    // [address, address + len) of the flash into dst: the extents' bytes
    // where they lie, the base image's elsewhere, each byte copied once.
    // Returns the bytes copied.
    size_t read(const uint8_t *base, uint64_t address, uint8_t *dst, size_t len) const
    {
        const uint64_t end = address + len;
        uint64_t at = address; // the next byte not yet copied
        size_t copied = 0;
        auto it = extents_.upper_bound(address);
        if (it != extents_.begin())
            --it;
        for (; it != extents_.end() && it->first < end; ++it) {
            uint64_t lo = std::max(it->first, address);
            uint64_t hi = std::min<uint64_t>(it->first + it->second.size(), end);
            if (lo >= hi)
                continue;
            if (at < lo) {
                memcpy(dst + (at - address), base + at, lo - at);
                copied += lo - at;
            }
            memcpy(dst + (lo - address), it->second.data() + (lo - it->first), hi - lo);
            copied += hi - lo;
            at = hi;
        }
        if (at < end) {
            memcpy(dst + (at - address), base + at, end - at);
            copied += end - at;
        }
        return copied;
    }

    // Cuts what the new bytes cover out of the extents they overlap.
    void add(uint64_t at, std::vector<uint8_t> bytes)
    {
        const uint64_t end = at + bytes.size();
        if (bytes.empty() || end < at)
            return;
        auto it = extents_.upper_bound(at);
        if (it != extents_.begin() && std::prev(it)->first + std::prev(it)->second.size() > at)
            --it;
        while (it != extents_.end() && it->first < end) {
            const uint64_t from = it->first;
            std::vector<uint8_t> old = std::move(it->second);
            it = extents_.erase(it);
            if (from < at)
                extents_.emplace(from, std::vector<uint8_t>(old.begin(), old.begin() + (at - from)));
            if (from + old.size() > end) {
                extents_.emplace(end, std::vector<uint8_t>(old.begin() + (end - from), old.end()));
                break;
            }
        }
        extents_.emplace(at, std::move(bytes));
    }

    // The "flash_writes" list: one {address, hex} per written range, in
    // address order, extents that touch joined.
    json to_json() const
    {
        json list = json::array();
        for (auto it = extents_.begin(); it != extents_.end();) {
            const uint64_t start = it->first;
            uint64_t end = start;
            std::string hex;
            for (; it != extents_.end() && it->first == end; ++it) {
                hex += to_hex(it->second.data(), it->second.size());
                end += it->second.size();
            }
            list.push_back({{"address", start}, {"hex", std::move(hex)}});
        }
        return list;
    }

private:
    std::map<uint64_t, std::vector<uint8_t>> extents_; // start -> bytes
};

} // namespace

void flash_overlay_store(json &adapter_state, uint64_t address, const uint8_t *data, size_t len)
{
    if (len == 0)
        return;
    // Folded at every write, so the state holds each written byte once
    // and a write costs what the written ranges hold, not the writes made
    // before it; a list of earlier writes in their order folds here too.
    Overlay overlay(adapter_state);
    overlay.add(address, std::vector<uint8_t>(data, data + len));
    adapter_state["flash_writes"] = overlay.to_json();
}

namespace {

// The overlays of the adapters of one state, kept while it is the state
// read: a read callback would otherwise parse every written byte again for
// each chunk.
struct ParsedWrites {
    std::mutex mutex;
    std::shared_ptr<const json> state;
    std::map<std::string, std::shared_ptr<const Overlay>> by_adapter;
};

std::shared_ptr<const Overlay> parsed_writes(const std::shared_ptr<const json> &state, const std::string &adapter_key)
{
    static ParsedWrites cache;
    {
        std::lock_guard<std::mutex> g(cache.mutex);
        if (cache.state == state) {
            auto it = cache.by_adapter.find(adapter_key);
            if (it != cache.by_adapter.end())
                return it->second;
        }
    }
    auto parsed = std::make_shared<const Overlay>(state_adapter(*state, adapter_key));
    std::lock_guard<std::mutex> g(cache.mutex);
    if (cache.state != state) {
        cache.state = state;
        cache.by_adapter.clear();
    }
    cache.by_adapter[adapter_key] = parsed;
    return parsed;
}

} // namespace

size_t flash_read_bytes(const std::shared_ptr<const json> &state, const Adapter &adapter, uint64_t address,
                        uint8_t *dst, size_t len)
{
    return parsed_writes(state, adapter.key)->read(adapter.flash.data(), address, dst, len);
}

} // namespace xovsim
