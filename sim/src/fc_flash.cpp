// Flash writes (22), region activations (27) and the active regions of
// adapters with two image sets (67). Writes and activations are kept in
// the state file: written bytes per adapter ("flash_writes"), activation
// codes per port ("activations", in the order received).
#include "fc_flash.h"

#include "flash_image.h"
#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <string.h>

namespace xovsim {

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
