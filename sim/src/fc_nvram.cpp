// NVRAM (23, 24) and VPD (25, 26) of the ports whose chips keep them
// behind the driver. The description gives each port's "nvram" and "vpd"
// (hex, a file or a built content); what a write sends is kept in the
// state file per port and answers later reads.
#include "fc_flash.h"

#include "flash_content.h"
#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <string.h>

namespace xovsim {
namespace {

// The port's current bytes of "nvram" or "vpd": the state file's, else
// the description's, else none.
std::vector<uint8_t> current(const Description &d, const Host &h, const Adapter &a, const char *key)
{
    std::shared_ptr<const json> held = state_snapshot(d.state_path);
    const json &state = *held;
    const json &port = state_port(state, h.host_no);
    if (port.is_object() && port.contains(key))
        return parse_hex(port[key].get<std::string>(), key);
    auto it = h.raw.find(key);
    if (it == h.raw.end() || it->is_null())
        return {};
    return content_bytes(*it, a.base_dir, XOV_NVRAM_DATA_MAX);
}

XovNvramReq *nvram_req(uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovNvramReq))
        return nullptr;
    auto *r = reinterpret_cast<XovNvramReq *>(rec);
    return r->length > XOV_NVRAM_DATA_MAX ? nullptr : r;
}

} // namespace

// Returns the asked length; bytes past the stored NVRAM read as 0.
uint32_t answer_nvram_read(const Description &d, const Host &h, const Adapter &a, uint8_t *rec, uint32_t size)
{
    XovNvramReq *r = nvram_req(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    std::vector<uint8_t> nv = current(d, h, a, "nvram");
    memset(r->data, 0, sizeof r->data);
    if (!nv.empty())
        memcpy(r->data, nv.data(), nv.size() < r->length ? nv.size() : r->length);
    return kStatusOk;
}

// Replaces the first `length` bytes; bytes beyond stay.
uint32_t answer_nvram_write(const Description &d, const Host &h, uint8_t *rec, uint32_t size)
{
    XovNvramReq *r = nvram_req(rec, size);
    if (r == nullptr || r->length == 0)
        return kStatusInvalidParam;
    const Adapter &a = *d.adapters[h.adapter];
    std::vector<uint8_t> nv = current(d, h, a, "nvram");
    if (nv.size() < r->length)
        nv.resize(r->length, 0);
    memcpy(nv.data(), r->data, r->length);
    std::string hex = to_hex(nv.data(), nv.size());
    state_update(d.state_path, [&](json &s) { state_port(s, h.host_no)["nvram"] = hex; });
    return kStatusOk;
}

// Returns at most the asked length and says how much it returned.
uint32_t answer_vpd_read(const Description &d, const Host &h, const Adapter &a, uint8_t *rec, uint32_t size)
{
    XovNvramReq *r = nvram_req(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    std::vector<uint8_t> vpd = current(d, h, a, "vpd");
    uint32_t n = vpd.size() < r->length ? (uint32_t)vpd.size() : r->length;
    memset(r->data, 0, sizeof r->data);
    if (n != 0)
        memcpy(r->data, vpd.data(), n);
    r->length = n;
    return kStatusOk;
}

// The written bytes become the port's whole VPD.
uint32_t answer_vpd_write(const Description &d, const Host &h, uint8_t *rec, uint32_t size)
{
    XovNvramReq *r = nvram_req(rec, size);
    if (r == nullptr || r->length == 0)
        return kStatusInvalidParam;
    std::string hex = to_hex(r->data, r->length);
    state_update(d.state_path, [&](json &s) { state_port(s, h.host_no)["vpd"] = hex; });
    return kStatusOk;
}

} // namespace xovsim
