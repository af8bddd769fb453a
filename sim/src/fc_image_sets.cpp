// What a restart of the driver works out from the flash. The active image
// set of an adapter that follows its image-status records: the valid record (checksum words summing to 0, the expected
// signature) marked active names the set, the higher generation winning
// when both are; the auxiliary records, likewise, give the component
// selectors (bit n of the bitmap set: the secondary copy). Without a
// deciding record the described selectors stay. And the version of the
// firmware the adapter runs, once its flash holds another one than it
// left the factory with.
#include "fc_image_sets.h"

#include "flash_image.h"
#include "json_values.h"
#include "state_store.h"

#include <string.h>

namespace xovsim {
namespace {

constexpr uint32_t kRecordSize = 16;
constexpr uint32_t kDefaultSignature = 0xFACEFADFu; // the 64G family's records
constexpr uint32_t kAuxSignature = 0xFACEFAEDu;

struct Record {
    bool present = false; // valid and marked active
    uint16_t generation = 0;
    uint8_t bitmap = 0;
};

// The regions the adapter boots its firmware from, by the global selector.
constexpr uint16_t kFirmwareRegion = 0x01;
constexpr uint16_t kSecondaryFirmwareRegion = 0x02;
// A firmware image's head up to its version words.
constexpr size_t kFirmwareHead = 28;

uint32_t le32(const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | (uint32_t)p[3]; }

// The first len bytes of a layout region as the flash holds them now, and
// where the region starts.
bool region_head(const Adapter &a, const std::shared_ptr<const json> &state, uint16_t code, uint8_t *out,
                 size_t len = kRecordSize, uint64_t *start = nullptr)
{
    const json &flash = a.raw.value("flash", json::object());
    const json regions = flash.value("flt", json::object()).value("regions", json::array());
    for (const auto &r : regions) {
        if (get_num<uint16_t>(r, "code", 0) != code)
            continue;
        uint64_t at = get_num<uint64_t>(r, "start", 0);
        if (at > a.flash.size() || a.flash.size() - at < len)
            return false;
        flash_read_bytes(state, a, at, out, len);
        if (start != nullptr)
            *start = at;
        return true;
    }
    return false;
}

Record read_record(const Adapter &a, const std::shared_ptr<const json> &state, uint16_t code, uint32_t signature)
{
    Record rec;
    uint8_t b[kRecordSize];
    if (!region_head(a, state, code, b))
        return rec;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kRecordSize; i += 4)
        sum += le32(b + i);
    if (sum != 0 || le32(b + 12) != signature || (b[0] & 1) == 0)
        return rec;
    rec.present = true;
    rec.generation = (uint16_t)(b[1] | b[2] << 8);
    rec.bitmap = b[5];
    return rec;
}

// 0 when neither record decides, else the record that does (1 or 2).
int deciding(const Record &p, const Record &s)
{
    if (p.present && s.present)
        return p.generation >= s.generation ? 1 : 2;
    return p.present ? 1 : s.present ? 2 : 0;
}

} // namespace

bool follows_image_status(const Adapter &a) { return a.raw.value("active_follows_image_status", false); }

void settle_active_set(const Description &d, const Adapter &a)
{
    if (!follows_image_status(a))
        return;
    uint8_t sel[6] = {1, 1, 1, 1, 1, 1};
    get_bytes(a.raw, "active_regions", sel, sizeof sel);
    std::shared_ptr<const json> state = state_snapshot(d.state_path);
    uint32_t signature = get_num<uint32_t>(a.raw, "image_status_signature", kDefaultSignature);
    int global = deciding(read_record(a, state, 0x95, signature), read_record(a, state, 0x96, signature));
    if (global != 0)
        sel[0] = (uint8_t)global;
    Record ap = read_record(a, state, 0x125, kAuxSignature), as = read_record(a, state, 0x126, kAuxSignature);
    int aux = deciding(ap, as);
    if (aux != 0) {
        uint8_t bitmap = aux == 1 ? ap.bitmap : as.bitmap;
        for (int bit = 0; bit < 5; bit++)
            sel[1 + bit] = (uint8_t)(((bitmap >> bit) & 1) ? 2 : 1);
    }
    json kept = json::array();
    for (uint8_t v : sel)
        kept.push_back(v);
    state_update(d.state_path, [&](json &s) { state_adapter(s, a.key)["reported_active_regions"] = kept; });
}

void settle_active_sets(const Description &d)
{
    for (const auto &a : d.adapters) {
        settle_active_set(d, *a);
        settle_running_firmware(d, *a);
    }
}

// The firmware version that the firmware image at the start of the
// booted firmware region carries (big-endian words 4, 5 and 6), when the
// flash holds other bytes there than the built image: the description's
// versions stand for the firmware the adapter left the factory with.
void settle_running_firmware(const Description &d, const Adapter &a)
{
    uint8_t sel[6] = {1, 1, 1, 1, 1, 1};
    if (!reported_active_set(d, a, sel, sizeof sel))
        get_bytes(a.raw, "active_regions", sel, sizeof sel);
    const uint16_t code = sel[0] == 2 ? kSecondaryFirmwareRegion : kFirmwareRegion;
    std::shared_ptr<const json> state = state_snapshot(d.state_path);
    uint8_t head[kFirmwareHead];
    uint64_t start = 0;
    json version; // null: the description's versions
    if (region_head(a, state, code, head, sizeof head, &start) &&
        memcmp(head, a.flash.data() + start, sizeof head) != 0) {
        // Erased (0xFF) or zeroed flash holds no version.
        const uint32_t major = be32(head + 16), minor = be32(head + 20), sub = be32(head + 24);
        if (major <= 0xFF && minor <= 0xFF && sub <= 0xFF && (major | minor | sub) != 0)
            version = json::array({major, minor, sub});
    }
    const json &was = state_adapter(*state, a.key);
    const bool kept = was.is_object() && was.contains("running_firmware");
    if (kept ? was["running_firmware"] == version : version.is_null())
        return; // as it is kept
    state_update(d.state_path, [&](json &s) {
        if (!version.is_null()) {
            state_adapter(s, a.key)["running_firmware"] = version;
            return;
        }
        auto adapters = s.find("adapters");
        if (adapters == s.end() || !adapters->is_object())
            return;
        auto it = adapters->find(a.key);
        if (it != adapters->end() && it->is_object())
            it->erase("running_firmware");
    });
}

bool running_firmware(const Description &d, const Adapter &a, uint8_t version[3])
{
    std::shared_ptr<const json> state = state_snapshot(d.state_path);
    const json &kept = state_adapter(*state, a.key);
    if (!kept.is_object() || !kept.contains("running_firmware"))
        return false;
    const json &v = kept["running_firmware"];
    if (!v.is_array() || v.size() != 3)
        return false;
    for (size_t i = 0; i < 3; i++)
        version[i] = (uint8_t)to_u64(v[i], "running_firmware");
    return true;
}

bool reported_active_set(const Description &d, const Adapter &a, uint8_t *selectors, size_t n)
{
    if (!follows_image_status(a))
        return false;
    std::shared_ptr<const json> state = state_snapshot(d.state_path);
    const json &kept = state_adapter(*state, a.key);
    if (!kept.is_object() || !kept.contains("reported_active_regions"))
        return false;
    const json &list = kept["reported_active_regions"];
    for (size_t i = 0; i < n && i < list.size(); i++)
        selectors[i] = list[i].get<uint8_t>();
    return true;
}

} // namespace xovsim
