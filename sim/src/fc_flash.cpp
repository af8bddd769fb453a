// Flash writes (22), region activations (27) and the active regions of
// adapters with two image sets (67). Writes and activations are kept in
// the state file: written bytes per adapter ("flash_writes"), activation
// codes per port ("activations", in the order received). An adapter with
// "journal_activation" also journals its activations and the firmware
// attributes sent for an online activation (58 mode 2) among its writes,
// when the journal is on (XOV_SIM_JOURNAL).
#include "fc_flash.h"

#include "flash_image.h"
#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <stdio.h>
#include <string.h>

#include <string>

namespace xovsim {

namespace {

// FNV-1a, 64 bits, as 16 hex digits: the journal's digest of a write.
std::string digest(const uint8_t *p, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; i++) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    char text[17];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
    return text;
}

// The code of the first region of the description's layout holding the
// address, -1 when none does. A chip whose layout the access library has
// built in has no table on its flash: its description may name the regions
// in "flash.regions" instead.
int64_t region_at(const Adapter &a, uint64_t at)
{
    if (!a.raw.contains("flash") || !a.raw["flash"].is_object())
        return -1;
    const json &flash = a.raw["flash"];
    json regions = flash.contains("flt") ? flash["flt"].value("regions", json::array())
                                         : flash.value("regions", json::array());
    if (!regions.is_array())
        return -1;
    for (const auto &r : regions) {
        uint64_t start = get_num<uint64_t>(r, "start", 0), size = get_num<uint64_t>(r, "size", 0);
        if (at >= start && at - start < size)
            return get_num<int64_t>(r, "code", -1);
    }
    return -1;
}

} // namespace

// One entry of the adapter's write journal ("flash_journal"), in order,
// when the journal is on (XOV_SIM_JOURNAL).
static void append_journal(const Description &d, const Adapter &a, json entry, bool faulted)
{
    if (!d.journal)
        return;
    if (faulted)
        entry["faulted"] = true;
    state_update(d.state_path, [&](json &s) {
        json &list = state_adapter(s, a.key)["flash_journal"];
        if (!list.is_array())
            list = json::array();
        list.push_back(entry);
    });
}

void journal_flash_write(const Description &d, const Adapter &a, uint64_t at, const uint8_t *data, uint32_t len,
                         bool faulted)
{
    append_journal(d, a,
                   {{"address", at}, {"length", len}, {"digest", digest(data, len)}, {"region", region_at(a, at)}},
                   faulted);
}

// An activation or attribute send in the adapter's write journal, when
// the adapter asks for it.
static void journal_event(const Description &d, const Adapter &a, json entry, bool faulted)
{
    if (!a.raw.value("journal_activation", false))
        return;
    entry["region"] = -1;
    entry["length"] = 0;
    append_journal(d, a, std::move(entry), faulted);
}

static void journal_activation(const Description &d, const Host &h, uint8_t code, bool faulted)
{
    journal_event(d, *d.adapters[h.adapter], {{"activation", code}, {"host", h.host_no}}, faulted);
}

void journal_fw_attributes(const Description &d, const Host &h, uint64_t attributes, uint32_t word, bool faulted)
{
    journal_event(d, *d.adapters[h.adapter],
                  {{"fw_attributes", attributes}, {"attribute_word", word}, {"host", h.host_no}}, faulted);
}

void journal_faulted_call(const Description &d, uint64_t id, const uint8_t *rec, uint32_t size)
{
    if (id == XOV_CB_FLASH_WRITE) {
        journal_faulted_flash_write(d, rec, size);
        return;
    }
    uint64_t host_no;
    memcpy(&host_no, rec, sizeof host_no);
    const Host *h = d.find_host(host_no);
    if (h == nullptr)
        return;
    if (id == XOV_CB_ACTIVATE_REGION && size >= sizeof(XovActivateReq)) {
        journal_activation(d, *h, reinterpret_cast<const XovActivateReq *>(rec)->code, true);
    } else if (id == XOV_CB_FLASH_UPDATE_CAPS && size >= sizeof(XovFlashCapsReq)) {
        const auto *r = reinterpret_cast<const XovFlashCapsReq *>(rec);
        if (r->mode != 2)
            return;
        uint64_t attrs;
        uint32_t word;
        memcpy(&attrs, r->caps, 8);
        memcpy(&word, r->caps + 8, 4);
        journal_fw_attributes(d, *h, attrs, word, true);
    }
}

void journal_faulted_flash_write(const Description &d, const uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovFlashReq))
        return;
    const auto *r = reinterpret_cast<const XovFlashReq *>(rec);
    const Host *h = d.find_host(r->host_no);
    if (h == nullptr || r->chunk_len > XOV_FLASH_CHUNK)
        return;
    journal_flash_write(d, *d.adapters[h->adapter], r->start + r->chunk_offset, r->data, (uint32_t)r->chunk_len,
                        true);
}

uint32_t answer_flash_write(const Description &d, const Adapter &a, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovFlashReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovFlashReq *>(rec);
    uint64_t flash_size = a.flash.size();
    if (r->chunk_len > XOV_FLASH_CHUNK || r->start > flash_size || r->chunk_offset > flash_size - r->start ||
        r->chunk_len > flash_size - r->start - r->chunk_offset)
        return kStatusInvalidParam;
    uint64_t at = r->start + r->chunk_offset;
    state_update(d.state_path,
                 [&](json &s) { flash_overlay_store(state_adapter(s, a.key), at, r->data, r->chunk_len); });
    journal_flash_write(d, a, at, r->data, r->chunk_len, false);
    return kStatusOk;
}

uint32_t answer_activate_region(const Description &d, const Host &h, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovActivateReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovActivateReq *>(rec);
    if (r->code < 1 || r->code > 5)
        return kStatusInvalidParam;
    uint8_t code = r->code;
    state_update(d.state_path, [&](json &s) {
        json &list = state_port(s, h.host_no)["activations"];
        if (!list.is_array())
            list = json::array();
        list.push_back(code);
    });
    journal_activation(d, h, code, false);
    return kStatusOk;
}

// "active_regions" of the port, else of the adapter: six selectors
// (1 primary, 2 secondary, 0 neither); all primary when absent.
uint32_t answer_active_regions(const Host &h, const Adapter &a, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovActiveRegionsReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovActiveRegionsReq *>(rec);
    uint8_t sel[XOV_ACTIVE_SELECTORS] = {1, 1, 1, 1, 1, 1};
    const json &src = h.raw.contains("active_regions") ? h.raw : a.raw;
    get_bytes(src, "active_regions", sel, sizeof sel);
    memcpy(r->selectors, sel, sizeof sel);
    return kStatusOk;
}

} // namespace xovsim
