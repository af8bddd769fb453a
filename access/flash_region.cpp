// Flash regions: lookups in the adapter's layout, region reset and
// activation for the ports of one adapter, the active regions and image
// set of adapters with two image sets, and the region entry points.
#include <stdlib.h>
#include <string.h>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

using zastrel::ChipGroup;

static ChipGroup group_of(const XovHwInfo *hw)
{
    return hw ? zastrel::chip_group(hw->device_id) : ChipGroup::Other;
}

bool xov_is_a_chip(const XovHwInfo *hw)
{
    ChipGroup g = group_of(hw);
    return g == ChipGroup::AEarly || g == ChipGroup::ALate;
}

bool xov_is_converged_chip(const XovHwInfo *hw)
{
    ChipGroup g = group_of(hw);
    return g == ChipGroup::C1 || g == ChipGroup::C2 || g == ChipGroup::C3 || g == ChipGroup::C4;
}

bool xov_is_online_update_chip(const XovHwInfo *hw)
{
    ChipGroup g = group_of(hw);
    return g == ChipGroup::ALate || g == ChipGroup::Tulp;
}

bool xov_is_quad_port_chip(const XovHwInfo *hw)
{
    if (hw == nullptr)
        return false;
    for (uint16_t id : zastrel::kQuadPortChips)
        if (id == hw->device_id)
            return true;
    return false;
}

static uint32_t entry_count(const XovHwInfo *hw)
{
    return (hw == nullptr || hw->flt == nullptr) ? 0 : hw->flt_len / sizeof(XovFltEntry);
}

// ---------------------------------------------------------------------------
// Lookups

XOV_EXPORT uint32_t xovfcapi_map_region(XovPdb *pdb, uint32_t region, uint64_t *start, uint64_t *size)
{
    if (start != nullptr)
        *start = 0;
    if (size != nullptr)
        *size = 0;
    XovHwInfo *hw = pdb ? pdb->hw : nullptr;
    uint32_t n = entry_count(hw);
    for (uint32_t i = 0; i < n; i++) {
        const XovFltEntry &e = hw->flt[i];
        if (e.code != region)
            continue;
        if (start != nullptr)
            *start = e.start;
        if (size != nullptr)
            *size = e.size;
        return e.size != 0 ? 0 : 1;
    }
    return 1;
}

static uint32_t region_has_attr(XovPdb *pdb, uint32_t region, uint8_t bits)
{
    XovHwInfo *hw = pdb ? pdb->hw : nullptr;
    uint32_t n = entry_count(hw);
    for (uint32_t i = 0; i < n; i++)
        if (hw->flt[i].code == region && (hw->flt[i].attr & bits) != 0)
            return 0;
    return 1;
}

XOV_EXPORT uint32_t xovfcapi_is_readonly_region(XovPdb *pdb, uint32_t region)
{
    return region_has_attr(pdb, region, 0x01);
}

XOV_EXPORT uint32_t xovfcapi_is_region_reset_needed(XovPdb *pdb, uint32_t region)
{
    return region_has_attr(pdb, region, 0x06);
}

// ---------------------------------------------------------------------------
// Other ports of an adapter

static bool same_adapter(const XovHwInfo *a, const XovHwInfo *b)
{
    return a->pci_domain == b->pci_domain && a->pci_bus == b->pci_bus && a->pci_device == b->pci_device &&
           a->pci_function != b->pci_function;
}

static XovPdb *find_sibling(XovPdb *pdb, bool by_number, uint8_t port_number, const char *fn)
{
    if (xov_list_empty(&xovfcapi_pdb)) {
        xov_trace(XOV_DBG_TRACE, fn, ": no pdb allocated.");
        return nullptr;
    }
    if (pdb == nullptr || pdb->hw == nullptr)
        return nullptr;
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next) {
        XovPdb *p = XOV_CONTAINER(it, XovPdb, link);
        if (p->interface_type != XOV_IF_PHYSICAL || p->hw == nullptr)
            continue;
        if (!same_adapter(pdb->hw, p->hw))
            continue;
        if (by_number && p->hw->port_number != port_number)
            continue;
        return p;
    }
    return nullptr;
}

XOV_EXPORT XovPdb *xovfcapi_get_other_port_pdb_from_pdb(XovPdb *pdb)
{
    return find_sibling(pdb, false, 0, "xovfcapi_get_other_port_pdb_from_pdb");
}

XOV_EXPORT XovPdb *xovfcapi_get_quad_port_pdb_from_pdb(XovPdb *pdb, uint8_t port_number)
{
    return find_sibling(pdb, true, port_number, "xovfcapi_get_quad_port_pdb_from_pdb");
}

// ---------------------------------------------------------------------------
// Region activation and reset

static const uint32_t activation_values[5] = {XOV_ACT_CODE1, XOV_ACT_CODE2, XOV_ACT_CODE3, XOV_ACT_CODE4,
                                              XOV_ACT_CODE5};

XOV_EXPORT uint32_t xovfcapi_activate_region(XovPdb *pdb, uint32_t code_value)
{
    static const XovRequest rq = {"xovfcapi_activate_region", "activate_region",
                                  "): activate region failed. status=", XOV_CB_ACTIVATE_REGION, false,
                                  false, XOV_DBG_ERR, XOV_DBG_TRACE};
    uint8_t code = 0;
    for (uint8_t i = 0; i < 5; i++)
        if (activation_values[i] == code_value)
            code = (uint8_t)(i + 1);
    if (pdb == nullptr || code == 0) {
        xov_trace_h_num(XOV_DBG_ERR, rq.fn, xov_handle_of(pdb), "): Invalid activation code=", code_value, 16);
        return 6;
    }
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { reinterpret_cast<XovActivateReq *>(rec)->code = code; },
        [](uint8_t *) {});
}

// Which activation a region write needs, by reset class. "all" sends it
// to every port of the adapter.
enum class ResetClass { None, K2xx, AEarly, ALateTulp, C1, C2, C3, C4 };

struct ResetRow {
    ResetClass cls;
    uint32_t region;
    uint8_t code;
    bool all;
};

static const ResetRow reset_rows[] = {
    {ResetClass::K2xx, 1, 1, true},
    {ResetClass::AEarly, 1, 1, true},     {ResetClass::AEarly, 21, 1, false},
    {ResetClass::AEarly, 23, 1, false},   {ResetClass::AEarly, 213, 1, false},
    {ResetClass::AEarly, 215, 1, false},
    {ResetClass::ALateTulp, 1, 1, true},  {ResetClass::ALateTulp, 2, 1, true},
    {ResetClass::ALateTulp, 21, 1, false}, {ResetClass::ALateTulp, 23, 1, false},
    {ResetClass::ALateTulp, 81, 1, false}, {ResetClass::ALateTulp, 83, 1, false},
    {ResetClass::ALateTulp, 213, 1, false}, {ResetClass::ALateTulp, 215, 1, false},
    {ResetClass::ALateTulp, 217, 1, false}, {ResetClass::ALateTulp, 219, 1, false},
    {ResetClass::C1, 1, 1, true},         {ResetClass::C1, 21, 1, false},
    {ResetClass::C1, 23, 1, false},       {ResetClass::C1, 213, 1, false},
    {ResetClass::C1, 215, 1, false},      {ResetClass::C1, 64, 2, false},
    {ResetClass::C1, 65, 2, false},       {ResetClass::C1, 69, 2, false},
    {ResetClass::C2, 21, 3, false},       {ResetClass::C2, 23, 3, false},
    {ResetClass::C2, 213, 3, false},      {ResetClass::C2, 215, 3, false},
    {ResetClass::C2, 116, 1, false},      {ResetClass::C2, 151, 1, false},
    {ResetClass::C3, 164, 1, true},       {ResetClass::C3, 170, 1, false},
    {ResetClass::C3, 172, 1, false},      {ResetClass::C3, 151, 2, false},
    {ResetClass::C4, 21, 3, false},       {ResetClass::C4, 23, 3, false},
    {ResetClass::C4, 170, 3, false},      {ResetClass::C4, 172, 3, false},
    {ResetClass::C4, 213, 3, false},      {ResetClass::C4, 215, 3, false},
    {ResetClass::C4, 116, 1, false},      {ResetClass::C4, 151, 1, false},
};

static ResetClass reset_class(const XovHwInfo *hw)
{
    switch (group_of(hw)) {
    case ChipGroup::K2xx: return ResetClass::K2xx;
    case ChipGroup::AEarly: return ResetClass::AEarly;
    case ChipGroup::ALate:
    case ChipGroup::Tulp: return ResetClass::ALateTulp;
    case ChipGroup::C1: return ResetClass::C1;
    case ChipGroup::C2: return ResetClass::C2;
    case ChipGroup::C3: return ResetClass::C3;
    case ChipGroup::C4: return ResetClass::C4;
    default: return ResetClass::None;
    }
}

// False when the region needs no reset.
static bool reset_plan(const XovHwInfo *hw, uint32_t region, uint8_t *code, bool *all)
{
    ResetClass cls = reset_class(hw);
    if (region == XOV_ACT_CODE4) {
        *code = 4;
        *all = true;
        return true;
    }
    if (cls == ResetClass::None)
        return false;
    if (region == XOV_ACT_CODE1 || region == XOV_ACT_CODE5) {
        *code = region == XOV_ACT_CODE1 ? 1 : 5;
        *all = false;
        return true;
    }
    for (const ResetRow &row : reset_rows) {
        if (row.cls == cls && row.region == region) {
            *code = row.code;
            *all = row.all;
            return true;
        }
    }
    return false;
}

XOV_EXPORT uint32_t xovfcapi_reset_region(XovPdb *pdb, uint32_t region)
{
    static const char *fn = "xovfcapi_reset_region";
    uint32_t handle = xov_handle_of(pdb);
    uint8_t code = 0;
    bool all = false;
    if (pdb == nullptr || !reset_plan(pdb->hw, region, &code, &all)) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Invalid Region for reset, Region=", region, 16);
        return 0;
    }
    uint32_t value = activation_values[code - 1];
    xov_trace(XOV_DBG_TRACE, fn, ": Performing Region reset.");
    uint32_t rc = xovfcapi_activate_region(pdb, value);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): activation callback failed. status=", rc, 16);
        return rc;
    }
    if (all) {
        XovPdb *other = xovfcapi_get_other_port_pdb_from_pdb(pdb);
        if (other == nullptr) {
            xov_trace_h(XOV_DBG_TRACE, fn, handle, "): port 1 does not present.");
            return 0;
        }
        rc = xovfcapi_activate_region(other, value);
        if (rc != 0) {
            xov_trace_num(XOV_DBG_ERR, fn, ": activation callback failed for port 1. status=", rc, 16);
            return rc;
        }
        if (xov_is_quad_port_chip(pdb->hw)) {
            static const char *missing[2] = {"): port 2 does not present.", "): port 3 does not present."};
            static const char *failed[2] = {": activation callback failed for port 2. status=",
                                            ": activation callback failed for port 3. status="};
            for (int i = 0; i < 2; i++) {
                XovPdb *p = xovfcapi_get_quad_port_pdb_from_pdb(pdb, (uint8_t)(3 + i));
                if (p == nullptr) {
                    xov_trace_h(XOV_DBG_TRACE, fn, handle, missing[i]);
                    return 0;
                }
                rc = xovfcapi_activate_region(p, value);
                if (rc != 0) {
                    xov_trace_num(XOV_DBG_ERR, fn, failed[i], rc, 16);
                    return rc;
                }
            }
        }
    }
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): activation ok. status=", 0, 16);
    return 0;
}

// ---------------------------------------------------------------------------
// Active regions and active image set

static void copy_selectors(ActiveRegionsInfo *out, const uint8_t *rec)
{
    const XovActiveRegionsReq *r = reinterpret_cast<const XovActiveRegionsReq *>(rec);
    memcpy(out, r->selectors, XOV_ACTIVE_SELECTORS);
}

static const XovRequest active_regions_rq = {
    "xovfcapi_get_active_regions", "xov_get_active_regions_cb", "): get active regions failed. status=",
    XOV_CB_ACTIVE_REGIONS, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};

XOV_EXPORT uint32_t xovfcapi_get_active_regions(XovPdb *pdb, ActiveRegionsInfo *regions)
{
    if (regions == nullptr)
        return 6;
    if (pdb == nullptr || !xov_is_online_update_chip(pdb->hw)) {
        xov_trace_h(XOV_DBG_ERR, active_regions_rq.fn, xov_handle_of(pdb), "): adapter not supported.");
        return 27;
    }
    memset(regions, 0, sizeof(*regions));
    return xov_request(active_regions_rq, pdb, [](uint8_t *) {},
                       [&](uint8_t *rec) { copy_selectors(regions, rec); });
}

#define XOV_IMG_STATUS_SIGNATURE 0xFACEFADEu

struct ImageStatus {
    uint8_t raw[16];
    bool flagged() const { return (raw[0] & 0x01) != 0; }
    uint16_t generation() const { return (uint16_t)(raw[1] | (raw[2] << 8)); }
    uint32_t word(int i) const
    {
        uint32_t w;
        memcpy(&w, raw + 4 * i, 4);
        return w;
    }
    bool signed_ok() const { return word(3) == XOV_IMG_STATUS_SIGNATURE; }
    bool sum_ok() const { return (uint32_t)(word(0) + word(1) + word(2) + word(3)) == 0; }
};

XOV_EXPORT void xovfcapi_get_active_image_set(XovPdb *pdb)
{
    static const char *fn = "xovfcapi_get_active_image_set";
    if (pdb == nullptr || pdb->hw == nullptr)
        return;
    uint32_t handle = pdb->apihandle;
    ImageStatus pri = {}, sec = {};
    uint64_t start = 0, size = 0;
    xovfcapi_map_region(pdb, XOV_RGN_IMG_STATUS_PRI, &start, &size);
    if (size != 0) {
        uint32_t rc = xovfcapi_read_flash(pdb, pri.raw, sizeof(pri.raw), start);
        if (rc != 0) {
            memset(pri.raw, 0, sizeof(pri.raw));
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): read flash failed for primary, status=", rc, 16);
        }
    } else {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Zero sized primary image status region.");
    }
    xovfcapi_map_region(pdb, XOV_RGN_IMG_STATUS_SEC, &start, &size);
    if (size == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Zero sized secondary image status region.");
        return;
    }
    uint32_t rc = xovfcapi_read_flash(pdb, sec.raw, sizeof(sec.raw), start);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): read flash failed for secondary, status=", rc, 16);
        return;
    }
    bool pri_ok = false;
    if (!pri.signed_ok())
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): primary signature failed.");
    else if (!pri.sum_ok())
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): primary checksum failed.");
    else
        pri_ok = pri.flagged();
    if (pri_ok)
        __atomic_store_n(&pdb->hw->active_image, (uint8_t)0, __ATOMIC_RELEASE);
    if (!sec.signed_ok() || !sec.sum_ok()) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): secondary checksum failed.");
        return;
    }
    if (!sec.flagged())
        return;
    uint8_t active = (pri_ok && pri.generation() > sec.generation()) ? 0 : 1;
    __atomic_store_n(&pdb->hw->active_image, active, __ATOMIC_RELEASE);
}

// ---------------------------------------------------------------------------
// Device-management entry points

XOV_EXPORT SDStatus SDGetOptionRomEx(uint32_t handle, uint32_t, void *buffer, uint32_t size, uint32_t region)
{
    static const char *fn = "SDGetOptionRomEx";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    uint64_t start = 0, rsize = 0;
    if (xovfcapi_map_region(pdb, region, &start, &rsize) != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No such Region=", region, 16);
        return SD_ERR_INVALID_REQUEST;
    }
    if (size < rsize) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): buffer too small, actual size=", rsize, 10);
        return SD_ERR_BUFFER_TOO_SMALL;
    }
    uint32_t rc = xovfcapi_read_flash(pdb, buffer, rsize, start);
    // The driver's own status travels on (a busy adapter stays busy).
    SDStatus rval = rc == 0 ? SD_OK : SDXlateNLXErr(rc, 0);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", rval, 16);
    return rval;
}

XOV_EXPORT SDStatus SDGetOptionRomLayout(uint32_t handle, uint32_t, uint32_t *layout)
{
    static const char *fn = "SDGetOptionRomLayout";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr || pdb->hw == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): get pdb failed.");
        return SD_ERR_DEVICE_NOT_FOUND;
    }
    if (layout == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameters.");
        return SD_ERR_INVALID_PARAMETER;
    }
    const XovHwInfo *hw = pdb->hw;
    uint32_t count = entry_count(hw);
    if (layout[1] < count) {
        layout[1] = count;
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): buffer too small, entries=", count, 10);
        return SD_ERR_BUFFER_TOO_SMALL;
    }
    layout[0] = hw->flt_length;
    layout[1] = count;
    for (uint32_t i = 0; i < count; i++) {
        layout[2 + 2 * i] = hw->flt[i].code;
        layout[3 + 2 * i] = hw->flt[i].size;
    }
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", 0, 16);
    return SD_OK;
}

XOV_EXPORT SDStatus SDGetActiveRegions(uint32_t handle, uint32_t, ActiveRegionsInfo *regions)
{
    static const char *fn = "SDGetActiveRegions";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (regions != nullptr)
        memset(regions, 0, sizeof(*regions));
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    if (regions == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameters.");
        return SD_ERR_OUT_OF_MEMORY;
    }
    if (!xov_is_online_update_chip(pdb->hw)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Card not supported.");
        return SD_ERR_NOT_SUPPORTED;
    }
    uint32_t rc = xov_request(active_regions_rq, pdb, [](uint8_t *) {},
                              [&](uint8_t *rec) { copy_selectors(regions, rec); });
    SDStatus rval = SD_OK;
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): vmkMgmt callback failed. status=", rc, 16);
        rval = SDXlateNLXErr(rc, 0);
    }
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", rval, 16);
    return rval;
}
