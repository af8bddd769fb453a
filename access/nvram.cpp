// NVRAM and VPD of a port: the driver transports (callbacks 23 to 26), the
// choice between those and a flash region by chip group and PCI function,
// the busy retry, the NVRAM checksum word, the VPD walks and the rewrite of
// the VPD version keywords after a flash update.
#include <stdlib.h>
#include <string.h>

#include "fcm/seams.h"
#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

using zastrel::ChipGroup;

#define XOV_NVRAM_SD_MAX 512u
#define XOV_VPD_WALK_SIZE 512u
#define XOV_VPD_SIZE 512u
#define XOV_VPD_SIZE_CNA 1024u

static ChipGroup group_of(const XovPdb *pdb)
{
    return (pdb && pdb->hw) ? zastrel::chip_group(pdb->hw->device_id) : ChipGroup::Other;
}

static bool is_tulp(const XovPdb *pdb) { return group_of(pdb) == ChipGroup::Tulp; }

// NVRAM and VPD live in flash regions on these chips.
static bool flash_backed(const XovPdb *pdb)
{
    return pdb && (xov_is_a_chip(pdb->hw) || xov_is_converged_chip(pdb->hw) || is_tulp(pdb));
}

// The driver answers 2 while the adapter is busy: up to 11 attempts,
// 20 seconds apart.
template <typename Attempt>
static uint32_t busy_retry(Attempt attempt)
{
    uint32_t rc = XOV_BUSY_STATUS;
    for (int i = 0; i < XOV_BUSY_ATTEMPTS; i++) {
        rc = attempt();
        if (rc != XOV_BUSY_STATUS)
            return rc;
        if (i + 1 < XOV_BUSY_ATTEMPTS)
            xov_sleep_seconds(XOV_BUSY_SLEEP_SEC);
    }
    return rc;
}

// ---------------------------------------------------------------------------
// Region choice by chip group and PCI function

// primary/secondary copies of functions 0 to 3 on the two-image-set chips.
static const uint32_t tulp_nvram[2][4] = {{21, 23, 213, 215}, {269, 271, 273, 275}};
static const uint32_t tulp_vpd[2][4] = {{20, 22, 212, 214}, {268, 270, 272, 274}};

static uint32_t function_index(const XovPdb *pdb)
{
    uint32_t f = pdb->hw->pci_function;
    return f < 4 ? f : 0;
}

// 0 when the chip keeps no NVRAM region. For the two-image-set chips
// `copy` picks the image set (0 primary, 1 secondary).
static uint32_t nvram_region(const XovPdb *pdb, int copy)
{
    uint32_t f = pdb->hw->pci_function;
    switch (group_of(pdb)) {
    case ChipGroup::AEarly:
    case ChipGroup::C1:
    case ChipGroup::C2: return (f & 1) ? 23 : 21;
    case ChipGroup::ALate: return f < 4 ? tulp_nvram[0][f] : 21;
    case ChipGroup::C3:
    case ChipGroup::C4: return (f & 1) ? 172 : 170;
    case ChipGroup::Tulp: return tulp_nvram[copy][function_index(pdb)];
    default: return 0;
    }
}

static uint32_t vpd_region(const XovPdb *pdb, int copy)
{
    uint32_t f = pdb->hw->pci_function;
    switch (group_of(pdb)) {
    case ChipGroup::AEarly:
    case ChipGroup::C1: return (f & 1) ? 22 : 20;
    case ChipGroup::ALate: return f < 4 ? tulp_vpd[0][f] : 20;
    case ChipGroup::C2:
    case ChipGroup::C3:
    case ChipGroup::C4: return XOV_RGN_VPD_CNA;
    case ChipGroup::Tulp: return tulp_vpd[copy][function_index(pdb)];
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Driver transports

// The checks of the caller's buffer for both NVRAM transports: 0 when the
// request may go, else the transport's answer.
static uint32_t nvram_length_check(const char *fn, const XovPdb *pdb, const void *buf, uint32_t len)
{
    if (buf == nullptr || len == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, xov_handle_of(pdb), "): Inavlid parameter.");
        return 6;
    }
    if (len > XOV_NVRAM_DATA_MAX) {
        xov_trace_h(XOV_DBG_ERR, fn, xov_handle_of(pdb), "): size greater than max nvram size.");
        return 1;
    }
    return 0;
}

XOV_EXPORT uint32_t xovfcapi_get_nvram(XovPdb *pdb, void *buf, uint32_t len)
{
    static const XovRequest rq = {"xovfcapi_get_nvram", "nvram_ds", "): read nvram failed. status=",
                                  XOV_CB_NVRAM_READ, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    uint32_t bad = nvram_length_check(rq.fn, pdb, buf, len);
    if (bad != 0)
        return bad;
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { reinterpret_cast<XovNvramReq *>(rec)->length = len; },
        [&](uint8_t *rec) { memcpy(buf, reinterpret_cast<XovNvramReq *>(rec)->data, len); });
}

XOV_EXPORT uint32_t xovfcapi_set_nvram(XovPdb *pdb, const void *buf, uint32_t len)
{
    static const XovRequest rq = {"xovfcapi_set_nvram", "nvram_ds", "): write nvram failed. status=",
                                  XOV_CB_NVRAM_WRITE, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    uint32_t bad = nvram_length_check(rq.fn, pdb, buf, len);
    if (bad != 0)
        return bad;
    if (xov_dbg_on(XOV_DBG_ERR))
        xovfcapi_dbg_dump(": NVRAM data dump before vmk_MgmtCall:", buf, 8, len);
    return xov_request(
        rq, pdb,
        [&](uint8_t *rec) {
            XovNvramReq *r = reinterpret_cast<XovNvramReq *>(rec);
            r->length = len;
            memcpy(r->data, buf, len);
        },
        [](uint8_t *) {});
}

// VPD through the driver is for the chips that keep it outside the flash.
static bool vpd_by_callback(const XovPdb *pdb) { return !flash_backed(pdb); }

XOV_EXPORT uint32_t xovfcapi_get_vpd(XovPdb *pdb, void *buf, uint32_t *len)
{
    static const XovRequest rq = {"xovfcapi_get_vpd", "read_vpd", "): read vpd failed. status=",
                                  XOV_CB_VPD_READ, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    if (!vpd_by_callback(pdb)) {
        xov_trace_h(XOV_DBG_ERR, rq.fn, xov_handle_of(pdb), "): adapter not supported.");
        return 27;
    }
    if (buf == nullptr || len == nullptr || *len == 0)
        return 6;
    uint32_t want = *len < XOV_NVRAM_DATA_MAX ? *len : XOV_NVRAM_DATA_MAX;
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { reinterpret_cast<XovNvramReq *>(rec)->length = want; },
        [&](uint8_t *rec) {
            const XovNvramReq *r = reinterpret_cast<const XovNvramReq *>(rec);
            uint32_t got = r->length < want ? r->length : want;
            *len = got;
            memcpy(buf, r->data, got);
        });
}

XOV_EXPORT uint32_t xovfcapi_set_vpd(XovPdb *pdb, const void *buf, uint32_t len)
{
    static const XovRequest rq = {"xovfcapi_set_vpd", "new_vpd", "): write vpd failed. status=",
                                  XOV_CB_VPD_WRITE, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    if (!vpd_by_callback(pdb)) {
        xov_trace_h(XOV_DBG_ERR, rq.fn, xov_handle_of(pdb), "): adapter not supported.");
        return 27;
    }
    if (buf == nullptr || len == 0 || len > XOV_VPD_SIZE) {
        xov_trace_h(XOV_DBG_ERR, rq.fn, xov_handle_of(pdb), "): Inavlid bufsize=.");
        return 6;
    }
    return xov_request(
        rq, pdb,
        [&](uint8_t *rec) {
            XovNvramReq *r = reinterpret_cast<XovNvramReq *>(rec);
            r->length = len;
            memcpy(r->data, buf, len);
        },
        [](uint8_t *) {});
}

// ---------------------------------------------------------------------------
// NVRAM entry points

static uint32_t clamp_sd_size(const char *fn, uint32_t handle, uint32_t size)
{
    if (size <= XOV_NVRAM_SD_MAX)
        return size;
    if (xov_dbg_on(XOV_DBG_TRACE)) {
        xovfcapi_dbg_print(fn, "(", handle, 10, 0);
        xovfcapi_dbg_print(nullptr, "): resizing RIVE4DO request from=", size, 10, 0);
        xovfcapi_dbg_print(nullptr, " to=", XOV_NVRAM_SD_MAX, 10, 0);
        xovfcapi_dbg_print(nullptr, " bytes.", 0, 0, 1);
    }
    return XOV_NVRAM_SD_MAX;
}

// The first steps of the NVRAM and VPD entry points: the entry line, the
// check of the caller's buffer and the port of the handle.
static SDStatus nvram_entry(const char *fn, uint32_t handle, bool args_ok, XovPdb **pdb)
{
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (!args_ok) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (*pdb == nullptr || (*pdb)->hw == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): get pdb failed.");
        return SD_ERR_DEVICE_NOT_FOUND;
    }
    return SD_OK;
}

// The image set whose NVRAM and VPD copies are in force; the query's own
// status on failure.
static uint32_t active_vpd_nvram(XovPdb *pdb, uint8_t *selector)
{
    ActiveRegionsInfo ar;
    memset(&ar, 0, sizeof(ar));
    uint32_t rc = xovfcapi_get_active_regions(pdb, &ar);
    *selector = ar.ActiveVpdNvram;
    return rc;
}

XOV_EXPORT SDStatus SDGetNVRam(uint32_t handle, uint32_t, uint32_t, void *buffer, uint32_t size)
{
    static const char *fn = "SDGetNVRam";
    XovLibLock lock(false);
    XovPdb *pdb = nullptr;
    SDStatus st = nvram_entry(fn, handle, buffer != nullptr && size != 0, &pdb);
    if (st != SD_OK)
        return st;
    size = clamp_sd_size(fn, handle, size);
    uint32_t rc;
    if (flash_backed(pdb)) {
        int copy = 0;
        if (is_tulp(pdb)) {
            uint8_t sel = 0;
            rc = active_vpd_nvram(pdb, &sel);
            if (rc != 0)
                return xov_driver_failure(fn, handle, "): failed to get active regions. ret=", rc);
            copy = sel == 1 ? 0 : 1;
        }
        uint32_t region = nvram_region(pdb, copy);
        uint64_t start = 0, rsize = 0;
        if (xovfcapi_map_region(pdb, region, &start, &rsize) != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No such Region=", region, 16);
            return SD_ERR_UNKNOWN;
        }
        rc = busy_retry([&] { return xovfcapi_read_flash(pdb, buffer, size, start); });
    } else {
        rc = busy_retry([&] { return xovfcapi_get_nvram(pdb, buffer, size); });
    }
    if (rc != 0)
        return xov_driver_failure(fn, handle, ": vmkMgmt callback failed. status=", rc);
    if (xov_dbg_on(XOV_DBG_TRACE))
        xovfcapi_dbg_dump(": after vmkMgmt callback. NVRAM data dump:", buffer, 8, size);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", 0, 16);
    return SD_OK;
}

// Makes the 32-bit words of the image sum to 0 through its last word.
static void set_nvram_checksum(uint8_t *image, uint32_t size)
{
    uint32_t n = size / 4;
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 1 < n; i++) {
        uint32_t w;
        memcpy(&w, image + 4 * i, 4);
        sum += w;
    }
    uint32_t check = 0u - sum;
    memcpy(image + 4 * (n - 1), &check, 4);
}

XOV_EXPORT SDStatus SDUpdateNVRam(uint32_t handle, uint32_t options, uint32_t, void *buffer, uint32_t size)
{
    static const char *fn = "SDUpdateNVRam";
    XovLibLock lock(false);
    XovPdb *pdb = nullptr;
    SDStatus st = nvram_entry(fn, handle, buffer != nullptr && size != 0, &pdb);
    if (st != SD_OK)
        return st;
    if (pdb->interface_type != XOV_IF_PHYSICAL) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Not supported for vport.");
        return SD_ERR_NOT_SUPPORTED;
    }
    uint8_t *image = static_cast<uint8_t *>(buffer);
    bool app_resets = (options & 0xFFFFu) != 0;
    uint32_t region = 0;
    if (flash_backed(pdb)) {
        // The checksum word needs at least one whole word.
        if (size < 4) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Invalid parameter. size=", size, 10);
            return SD_ERR_INVALID_PARAMETER;
        }
        int copy = 0;
        if (is_tulp(pdb)) {
            uint8_t sel = 0;
            uint32_t rc = active_vpd_nvram(pdb, &sel);
            if (rc != 0)
                return xov_driver_failure(fn, handle, "): failed to get active regions. ret=", rc);
            // The copy not in force is written; the adapter takes it up
            // at its next activation.
            if (sel == 1) {
                copy = 1;
            } else if (sel == 2) {
                copy = 0;
            } else {
                xov_trace_h(XOV_DBG_ERR, fn, handle,
                            "): invalid aux image status, primary or secondary region is not active for nvram.");
                return SD_ERR_INVALID_CONFIG;
            }
        }
        region = nvram_region(pdb, copy);
        if (region == 0)
            return SD_ERR_INVALID_PARAMETER;
        uint64_t start = 0, rsize = 0;
        if (!is_tulp(pdb)) {
            if (xovfcapi_map_region(pdb, region, &start, &rsize) != 0) {
                xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No such Region=", region, 16);
                return SD_ERR_INVALID_PARAMETER;
            }
            if (size < rsize) {
                xov_trace_h_num(XOV_DBG_ERR, fn, handle, ": small BufferSize, actual size=", rsize, 10);
                return SD_ERR_BUFFER_TOO_SMALL;
            }
            // Never past the region: the next region would be overwritten.
            if (size > rsize) {
                xov_trace_h_num(XOV_DBG_ERR, fn, handle, ": BufferSize above region size, actual size=", rsize,
                                10);
                return SD_ERR_BUFFER_TOO_SMALL;
            }
        }
        set_nvram_checksum(image, size);
        if (is_tulp(pdb)) {
            SDStatus st = SDUpdateOptionRomEx2(handle, options & 0xFFFFu, image, size, region);
            if (st != 0) {
                xov_trace_h_num(XOV_DBG_ERR, fn, handle, ": vmkMgmt callback failed. status=", st, 16);
                return st;
            }
        } else {
            uint32_t rc = xovfcapi_write_flash(pdb, image, size, start);
            if (rc != 0)
                return xov_driver_failure(fn, handle, ": vmkMgmt callback failed. status=", rc);
        }
    } else {
        size = clamp_sd_size(fn, handle, size);
        uint32_t rc = xovfcapi_set_nvram(pdb, image, size);
        if (rc != 0)
            return xov_driver_failure(fn, handle, ": vmkMgmt callback failed. status=", rc);
    }
    if (app_resets) {
        xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): Reset disabled by App for NVRAM ret=", 0, 16);
        return SD_OK;
    }
    SDStatus rval = SD_OK;
    if (region != 0) {
        uint32_t rc = xovfcapi_reset_region(pdb, region);
        rval = rc == 0 ? SD_OK : SDXlateNLXErr(rc, 0);
    }
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", rval, 16);
    return rval;
}

XOV_EXPORT SDStatus SDReloadNvramAndInitFw(uint32_t handle, uint32_t)
{
    static const char *fn = "SDReloadNvramAndInitFw";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    if (pdb->interface_type != XOV_IF_PHYSICAL) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Not supported for vport.");
        return SD_ERR_NOT_SUPPORTED;
    }
    uint32_t rc = xovfcapi_reset_region(pdb, 21);
    SDStatus rval = rc == 0 ? SD_OK : SDXlateNLXErr(rc, 0);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", rval, 16);
    return rval;
}

XOV_EXPORT uint32_t SDGetVariableValue(uint32_t handle, const void *nvram, uint32_t id)
{
    XovLibLock lock(false);
    if (xovfcapi_get_pdb_from_user_handle(handle) == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    if (nvram == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    return xovfcapi_get_nvram_param(static_cast<const uint8_t *>(nvram), id);
}

XOV_EXPORT SDStatus SDSetVariableValue(uint32_t handle, void *nvram, uint32_t id, uint32_t value)
{
    static const char *fn = "SDSetVariableValue";
    XovLibLock lock(false);
    if (xovfcapi_get_pdb_from_user_handle(handle) == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    if (nvram == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint32_t rc = xovfcapi_set_nvram_param(static_cast<uint8_t *>(nvram), id, value);
    if (rc != 0)
        return xov_driver_failure(fn, handle, "): set nvram param failed. status=", rc);
    return SD_OK;
}

// ---------------------------------------------------------------------------
// VPD entry points

static uint32_t vpd_size_of(const XovPdb *pdb)
{
    ChipGroup g = group_of(pdb);
    return (g == ChipGroup::C2 || g == ChipGroup::C3 || g == ChipGroup::C4) ? XOV_VPD_SIZE_CNA : XOV_VPD_SIZE;
}

XOV_EXPORT SDStatus SDGetVpd(uint32_t handle, uint16_t, void *buffer, uint32_t *size)
{
    static const char *fn = "SDGetVpd";
    XovLibLock lock(false);
    XovPdb *pdb = nullptr;
    SDStatus st = nvram_entry(fn, handle, buffer != nullptr && size != nullptr && *size != 0, &pdb);
    if (st != SD_OK)
        return st;
    uint32_t vsize = vpd_size_of(pdb);
    uint8_t *vpd = xov_alloc_work(fn, handle, vsize, "): mem alloc failed.");
    if (vpd == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    uint32_t rc;
    if (flash_backed(pdb)) {
        int copy = 0;
        if (is_tulp(pdb)) {
            uint8_t sel = 0;
            rc = active_vpd_nvram(pdb, &sel);
            if (rc != 0) {
                xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): failed to get active regions. ret=", rc, 16);
                free(vpd);
                return SDXlateNLXErr(rc, 0);
            }
            copy = sel == 1 ? 0 : 1;
        }
        uint32_t region = vpd_region(pdb, copy);
        uint64_t start = 0, rsize = 0;
        if (xovfcapi_map_region(pdb, region, &start, &rsize) != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No such Region=", region, 16);
            free(vpd);
            return SD_ERR_INVALID_PARAMETER;
        }
        uint64_t len = rsize < vsize ? rsize : vsize;
        rc = busy_retry([&] { return xovfcapi_read_flash(pdb, vpd, len, start); });
    } else {
        rc = busy_retry([&] {
            uint32_t len = vsize;
            return xovfcapi_get_vpd(pdb, vpd, &len);
        });
    }
    SDStatus rval = SD_OK;
    if (rc == 0) {
        memcpy(buffer, vpd, *size < vsize ? *size : vsize);
    } else {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, ": vmkMgmt callback failed. status=", rc, 16);
        rval = SDXlateNLXErr(rc, 0);
    }
    free(vpd);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", rval, 16);
    return rval;
}

XOV_EXPORT SDStatus SDUpdateVpd(uint32_t handle, uint32_t, void *buffer, uint32_t *size)
{
    static const char *fn = "SDUpdateVpd";
    XovLibLock lock(false);
    XovPdb *pdb = nullptr;
    SDStatus st = nvram_entry(fn, handle, buffer != nullptr && size != nullptr && *size != 0, &pdb);
    if (st != SD_OK)
        return st;
    if (pdb->interface_type != XOV_IF_PHYSICAL || flash_backed(pdb)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Adapter not supported.");
        return SD_ERR_NOT_SUPPORTED;
    }
    uint32_t rc = xovfcapi_set_vpd(pdb, buffer, *size);
    SDStatus rval = rc == 0 ? SD_OK : SDXlateNLXErr(rc, 0);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", rval, 16);
    return rval;
}

// ---------------------------------------------------------------------------
// VPD walks

#define VPD_ID_STRING 0x82u
#define VPD_RO_HEADER 0x90u
#define VPD_RW_HEADER 0x91u
#define VPD_END 0x78u

XOV_EXPORT uint32_t xovfcapi_is_all_spaces(const uint8_t *bytes, uint32_t len)
{
    for (uint32_t i = 0; i < len; i++) {
        uint8_t c = bytes[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
            return 0;
    }
    return 1;
}

// One item of the resource list: where its value starts, its length, and
// where the next item starts. False when the item does not fit in `end`.
struct VpdItem {
    uint8_t tag;
    uint32_t value;
    uint32_t len;
    uint32_t next;
};

static bool vpd_item(const uint8_t *vpd, uint32_t at, uint32_t end, VpdItem *it)
{
    if (at >= end)
        return false;
    it->tag = vpd[at];
    if (it->tag == VPD_END) {
        it->value = at + 1;
        it->len = 0;
        it->next = at + 1;
        return true;
    }
    if (end - at < 3)
        return false;
    if (it->tag == VPD_ID_STRING) {
        it->len = (uint32_t)(vpd[at + 1] | (vpd[at + 2] << 8));
    } else if (it->tag == VPD_RO_HEADER || it->tag == VPD_RW_HEADER) {
        it->len = 0; // the walk goes on with the keywords inside
    } else {
        it->len = vpd[at + 2];
    }
    it->value = at + 3;
    it->next = at + 3 + it->len;
    return true;
}

XOV_EXPORT uint32_t xovfcapi_get_field_from_vpd(const uint8_t *vpd, const char *key, uint16_t kind, char *dst,
                                                uint16_t dst_len)
{
    static const char *fn = "xovfcapi_get_field_from_vpd";
    if (dst != nullptr && dst_len != 0)
        memset(dst, 0, dst_len);
    if (vpd == nullptr || key == nullptr || dst == nullptr || dst_len == 0 || kind == 0)
        return 1;
    uint32_t at = 0;
    VpdItem it;
    while (vpd_item(vpd, at, XOV_VPD_WALK_SIZE, &it)) {
        if (it.tag == VPD_END)
            return 1;
        bool match = false;
        if (it.tag == VPD_ID_STRING)
            match = kind == 1 && (uint8_t)key[0] == VPD_ID_STRING;
        else if (it.tag != VPD_RO_HEADER && it.tag != VPD_RW_HEADER)
            match = kind == 2 && key[0] == (char)vpd[at] && key[1] == (char)vpd[at + 1];
        if (match) {
            uint32_t len = it.len;
            if (len > XOV_VPD_WALK_SIZE - it.value)
                len = XOV_VPD_WALK_SIZE - it.value;
            if (len == 0 || xovfcapi_is_all_spaces(vpd + it.value, len))
                return 1;
            // Always terminated: at most the destination less one byte.
            uint32_t n = len < (uint32_t)(dst_len - 1) ? len : (uint32_t)(dst_len - 1);
            strncpy(dst, reinterpret_cast<const char *>(vpd + it.value), n);
            dst[n] = '\0';
            return 0;
        }
        if (it.next >= XOV_VPD_WALK_SIZE)
            break;
        at = it.next;
    }
    xov_trace_num(XOV_DBG_ERR, fn, ": exceeding vpd buf size. bidx=", at, 10);
    return 1;
}

// New texts of the version keywords from the image just written.
static bool version_for_keyword(char k, const uint8_t *image, uint32_t len, uint32_t region, char *text,
                                uint32_t size, uint32_t *text_len, const char **missing)
{
    uint8_t type;
    switch (k) {
    case '1': type = 3; *missing = "): efi image not found."; break;
    case '4': type = 0; *missing = "): bios image not found."; break;
    case '5': type = 1; *missing = "): fcode version not found."; break;
    case '3':
        *missing = "): fw image not found.";
        return xovfcapi_get_k1xx_fw_version(image, len, text, size, text_len, region) == 1;
    default: return false;
    }
    if (xovfcapi_get_bootcode_version(image, len, type, text, size) != 0)
        return false;
    *text_len = (uint32_t)strlen(text) + 1;
    return true;
}

// Rewrites V1, V3, V4 and V5 in place and recomputes the RV checksum.
// False when the walk runs off the VPD.
static bool rewrite_versions(XovPdb *pdb, uint8_t *vpd, const uint8_t *image, uint32_t len, uint32_t region)
{
    static const char *fn = "xovfcapi_update_vpd_versions";
    uint32_t handle = pdb->apihandle;
    uint32_t at = 0;
    VpdItem it;
    for (;;) {
        if (!vpd_item(vpd, at, XOV_VPD_SIZE, &it) || it.next > XOV_VPD_SIZE) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): exceeding vpd buf size. bidx=", at, 10);
            return false;
        }
        if (it.tag == VPD_END)
            break;
        bool keyword = it.tag != VPD_ID_STRING && it.tag != VPD_RO_HEADER && it.tag != VPD_RW_HEADER;
        if (keyword && vpd[at] == 'V' && strchr("1345", vpd[at + 1]) != nullptr && vpd[at + 1] != '\0') {
            char text[32] = {};
            uint32_t tlen = 0;
            const char *missing = "";
            if (version_for_keyword((char)vpd[at + 1], image, len, region, text, sizeof(text), &tlen, &missing)) {
                char *dst = reinterpret_cast<char *>(vpd + it.value);
                uint32_t n = it.len;
                if (vpd[at + 1] == '3' && tlen < n)
                    n = tlen;
                strncpy(dst, text, n);
            } else {
                xov_trace_h(XOV_DBG_ERR, fn, handle, missing);
            }
        }
        at = it.next;
    }
    // The RV byte makes every byte from the start up to and including it
    // sum to 0.
    uint8_t sum = 0;
    at = 0;
    for (;;) {
        if (!vpd_item(vpd, at, XOV_VPD_SIZE, &it)) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): exceeding vpd buf size during chksum. bidx=", at, 10);
            return false;
        }
        if (it.tag == VPD_END)
            return true;
        bool keyword = it.tag != VPD_ID_STRING && it.tag != VPD_RO_HEADER && it.tag != VPD_RW_HEADER;
        if (keyword && vpd[at] == 'R' && vpd[at + 1] == 'V') {
            if (it.len == 0 || it.value >= XOV_VPD_SIZE)
                return true;
            sum = (uint8_t)(sum + vpd[at] + vpd[at + 1] + vpd[at + 2]);
            vpd[it.value] = (uint8_t)(0u - sum);
            return true;
        }
        if (it.next > XOV_VPD_SIZE) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): exceeding vpd buf size during chksum. bidx=", at, 10);
            return false;
        }
        for (uint32_t i = at; i < it.next; i++)
            sum = (uint8_t)(sum + vpd[i]);
        at = it.next;
    }
}

// Flash semaphore held across the read and the first write (RAII).
struct FlashHold {
    bool held;
    FlashHold() : held(xovfcapi_sem_wait(api_flash_sem_id) == 0) {}
    ~FlashHold()
    {
        if (held)
            xovfcapi_sem_signal(api_flash_sem_id);
    }
};

static bool vpd_in_region(const XovPdb *pdb)
{
    ChipGroup g = group_of(pdb);
    return g == ChipGroup::C1 || g == ChipGroup::AEarly || g == ChipGroup::ALate || g == ChipGroup::Tulp;
}

XOV_EXPORT uint32_t xovfcapi_update_vpd_versions(XovPdb *pdb, const uint8_t *image, uint32_t len, uint32_t region)
{
    static const char *fn = "xovfcapi_update_vpd_versions";
    if (pdb == nullptr || pdb->hw == nullptr || image == nullptr)
        return 1;
    uint32_t handle = pdb->apihandle;
    ChipGroup g = group_of(pdb);
    if (g == ChipGroup::C2 || g == ChipGroup::C3 || g == ChipGroup::C4) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): vpd update not allowed.");
        return 1;
    }
    uint8_t vpd[XOV_VPD_SIZE] = {};
    bool in_region = vpd_in_region(pdb);
    {
        FlashHold hold;
        if (!hold.held) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): Flash lock failed.");
            return 1;
        }
        uint64_t start = 0, rsize = 0;
        uint32_t rc;
        if (in_region) {
            if (xovfcapi_map_region(pdb, 20, &start, &rsize) != 0 || rsize < XOV_VPD_SIZE) {
                xov_trace_h(XOV_DBG_ERR, fn, handle, "): map region failed for port 0.");
                return 1;
            }
            rc = xov_read_flash_held(pdb, vpd, XOV_VPD_SIZE, start);
        } else {
            uint32_t got = XOV_VPD_SIZE;
            rc = xovfcapi_get_vpd(pdb, vpd, &got);
        }
        if (rc != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): get vpd failed, status=", rc, 16);
            return 1;
        }
        if (!rewrite_versions(pdb, vpd, image, len, region))
            return 1;
        rc = busy_retry([&] {
            return in_region ? xov_write_flash_held(pdb, vpd, XOV_VPD_SIZE, start)
                             : xovfcapi_set_vpd(pdb, vpd, XOV_VPD_SIZE);
        });
        if (rc != 0) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): vpd update failed for port 0.");
            return 1;
        }
    }
    XovPdb *other = xovfcapi_get_other_port_pdb_from_pdb(pdb);
    if (other == nullptr) {
        xov_trace_h(XOV_DBG_TRACE, fn, handle, "): port 1 does not present.");
        return 0;
    }
    uint64_t start = 0, rsize = 0;
    if (in_region && (xovfcapi_map_region(other, 22, &start, &rsize) != 0 || rsize < XOV_VPD_SIZE)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): map region failed for port 1.");
        return 1;
    }
    uint32_t rc = busy_retry([&] {
        return in_region ? xovfcapi_write_flash(other, vpd, XOV_VPD_SIZE, start)
                         : xovfcapi_set_vpd(other, vpd, XOV_VPD_SIZE);
    });
    if (rc != 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): vpd update failed for port 1.");
        return 1;
    }
    return 0;
}
