// Converged adapter requests: the converged port data, the running MPI and
// EDC versions, the DCBX block and the XGMAC statistics through the CNA
// channel, and the serdes register operations (FC callback 54 and CNA 20).
#include <stdlib.h>
#include <string.h>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

using zastrel::ChipGroup;

#define XOV_NOT_SUPPORTED 27u
#define XOV_CNA_DCBX_MIN 64u
#define XOV_COMPONENT_MPI 0x40u
#define XOV_COMPONENT_EDC 0x45u
#define XOV_COMPONENT_NIC_BOOT 0x2Eu
#define XOV_CORVO_GET_INFO 4u
#define XOV_CORVO_OP_INFO 3u
#define XOV_CORVO_INFO_PORT_STATS 3u

namespace {

XovRequest cna_request(const char *fn, const char *rec_name, uint64_t cb)
{
    return XovRequest{fn, rec_name, "): CNA query port failed, status=", cb, true, false, XOV_DBG_ERR,
                      XOV_DBG_TRACE};
}

// A CNA request without an open CNA channel would reach no driver and come
// back looking like success.
bool cna_channel_missing(const char *fn, XovPdb *pdb)
{
    if (xov_cnaapi_handle != nullptr)
        return false;
    xov_trace_h(XOV_DBG_ERR, fn, xov_handle_of(pdb), "): driver does not support CNA.");
    return true;
}

bool is_converged(const XovPdb *pdb)
{
    switch (zastrel::chip_group(pdb->hw->device_id)) {
    case ChipGroup::C1:
    case ChipGroup::C2:
    case ChipGroup::C3:
    case ChipGroup::C4: return true;
    default: return false;
    }
}

void copy_running_version(const XovCnaVersionEntry &e, uint16_t code, uint8_t *slot, uint32_t bit,
                          uint32_t *valid)
{
    if (e.code != code || e.valid != 1)
        return;
    uint32_t n = e.length < 8 ? e.length : 8;
    bool nonzero = false;
    for (uint32_t i = 0; i < n; i++) {
        slot[i] = e.version[i];
        nonzero = nonzero || e.version[i] != 0;
    }
    if (nonzero)
        *valid |= bit;
}

// Statuses 7 and 8 (overrun, underrun) count as success for the port,
// DCBX and XGMAC reads.
SDStatus cna_result(const char *fn, uint32_t handle, uint32_t status)
{
    if (status == 0 || status == 7 || status == 8)
        return SD_OK;
    return xov_driver_failure(fn, handle, "): bad status=", status);
}

} // namespace

// ---------------------------------------------------------------------------
// Transports

XOV_EXPORT uint32_t xovfcapi_query_cnaport(XovPdb *pdb, uint8_t *buf)
{
    static const char *fn = "xovfcapi_query_cnaport";
    if (cna_channel_missing(fn, pdb))
        return XOV_NOT_SUPPORTED;
    return xov_request(
        cna_request(fn, "CNA port_cb", XOV_CNA_CB_PORT), pdb, [](uint8_t *) {},
        [&](uint8_t *rec) { memcpy(buf, reinterpret_cast<XovCnaPortReq *>(rec)->data, XOV_CNA_PORT_DATA); });
}

XOV_EXPORT uint32_t xovfcapi_query_adapter_versions(XovPdb *pdb)
{
    static const char *fn = "xovfcapi_query_adapter_versions";
    if (pdb == nullptr || pdb->hw == nullptr || cna_channel_missing(fn, pdb))
        return XOV_NOT_SUPPORTED;
    XovHwInfo *hw = pdb->hw;
    return xov_request(
        cna_request(fn, "CNA adapter versions", XOV_CNA_CB_VERSIONS), pdb, [](uint8_t *) {},
        [&](uint8_t *rec) {
            auto *r = reinterpret_cast<XovCnaVersionsReq *>(rec);
            copy_running_version(r->mpi, XOV_COMPONENT_MPI, hw->versions[XOV_VER_RUN_MPI], 0x01,
                                 &hw->version_valid);
            copy_running_version(r->edc, XOV_COMPONENT_EDC, hw->versions[XOV_VER_RUN_EDC], 0x02,
                                 &hw->version_valid);
        });
}

XOV_EXPORT uint32_t xovfcapi_get_dcbx_param(XovPdb *pdb, uint8_t *buf, uint32_t *len)
{
    static const char *fn = "xovfcapi_get_dcbx_param";
    if (cna_channel_missing(fn, pdb))
        return XOV_NOT_SUPPORTED;
    return xov_request(cna_request(fn, "CNA dcbx_cb", XOV_CNA_CB_DCBX), pdb, [](uint8_t *) {},
                       [&](uint8_t *rec) {
                           uint32_t n = *len < XOV_CNA_BLOCK ? *len : XOV_CNA_BLOCK;
                           memcpy(buf, reinterpret_cast<XovCnaBlockReq *>(rec)->data, n);
                       });
}

XOV_EXPORT uint32_t xovfcapi_get_xgmac_stats(XovPdb *pdb, uint8_t *buf, uint32_t len)
{
    static const char *fn = "xovfcapi_get_xgmac_stats";
    if (cna_channel_missing(fn, pdb))
        return XOV_NOT_SUPPORTED;
    return xov_request(cna_request(fn, "CNA xgmac_cb", XOV_CNA_CB_XGMAC), pdb, [](uint8_t *) {},
                       [&](uint8_t *rec) {
                           uint32_t n = len < XOV_CNA_BLOCK ? len : XOV_CNA_BLOCK;
                           memcpy(buf, reinterpret_cast<XovCnaBlockReq *>(rec)->data, n);
                       });
}

XOV_EXPORT uint32_t xovfcapi_serdes_reg_ops(XovPdb *pdb, uint8_t *req, uint32_t len)
{
    static const XovRequest rq = {"xovfcapi_serdes_reg_ops", "serdes_reg_cb", "): serdes reg op failed, status=",
                                  XOV_CB_SERDES_REG, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    const uint32_t area = sizeof(XovSerdesReq) - 12;
    if (req == nullptr || len > area)
        return 6;
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { memcpy(rec + 8, req, len); }, [&](uint8_t *rec) { memcpy(req, rec + 8, len); });
}

XOV_EXPORT uint32_t xovfcapi_serdes_reg_ops_ex(XovPdb *pdb, uint8_t *req, uint32_t len)
{
    static const char *fn = "xovfcapi_serdes_reg_ops_ex";
    static const XovRequest rq = {fn, "serdes_reg_ex_cb", "): serdes reg op failed, status=", XOV_CNA_CB_SERDES_EX,
                                  true, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    const uint32_t area = sizeof(XovSerdesExReq) - 12;
    if (req == nullptr || len > area)
        return 6;
    if (cna_channel_missing(fn, pdb))
        return XOV_NOT_SUPPORTED;
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { memcpy(rec + 8, req, len); }, [&](uint8_t *rec) { memcpy(req, rec + 8, len); });
}

XOV_EXPORT uint8_t xovfcapi_get_number_of_bits_set(uint32_t value)
{
    uint8_t n = 0;
    for (; value != 0; value &= value - 1)
        n++;
    return n;
}

namespace {

struct ComponentRow {
    uint32_t bit;
    uint32_t slot;
    uint16_t component;
    uint16_t code_type;
    uint16_t location;
    uint16_t length;
};

const ComponentRow kComponents[] = {
    {0x01, XOV_VER_RUN_MPI, XOV_COMPONENT_MPI, 0, 1, 3},
    {0x02, XOV_VER_RUN_EDC, XOV_COMPONENT_EDC, 0, 1, 3},
    {0x04, XOV_VER_FLASH_MPI, XOV_COMPONENT_MPI, 0, 0, 3},
    {0x08, XOV_VER_FLASH_EDC, XOV_COMPONENT_EDC, 0, 0, 3},
    {0x10, XOV_VER_NIC_BIOS, XOV_COMPONENT_NIC_BOOT, 0, 0, 2},
    {0x20, XOV_VER_NIC_FCODE, XOV_COMPONENT_NIC_BOOT, 1, 0, 2},
    {0x40, XOV_VER_NIC_EFI, XOV_COMPONENT_NIC_BOOT, 3, 0, 2},
};

} // namespace

// Writes the 8-byte count header and one 24-byte entry per valid version;
// the caller sizes out by the valid bits.
XOV_EXPORT void xovfcapi_copy_fcoe_versions(const XovHwInfo *hw, uint8_t *out)
{
    uint32_t count = 0;
    uint8_t *e = out + 8;
    for (const ComponentRow &row : kComponents) {
        if (!(hw->version_valid & row.bit))
            continue;
        uint16_t words[4] = {row.component, row.code_type, row.location, row.length};
        memcpy(e, words, sizeof(words));
        memcpy(e + 8, hw->versions[row.slot], row.length);
        e += 24;
        count++;
    }
    memcpy(out, &count, 4);
}

// ---------------------------------------------------------------------------
// Device-management entry points

XOV_EXPORT SDStatus SDGetCnaPortData(uint32_t handle, uint32_t, uint32_t op, void *buf, uint32_t *len)
{
    static const char *fn = "SDGetCnaPortData";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (buf == nullptr || len == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): no buffer allocated.");
        return SD_ERR_INVALID_PARAMETER;
    }
    if (!xov_cna_callbacks_supported || xov_cnaapi_handle == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): driver does not support CNA.");
        return SD_ERR_INVALID_REQUEST;
    }
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    if (!is_converged(pdb)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): not FCoE CNA.");
        return SD_ERR_NOT_SUPPORTED;
    }
    uint8_t *out = static_cast<uint8_t *>(buf);

    switch (op) {
    case 1: {
        xov_trace_h(XOV_DBG_TRACE, fn, handle, "): got get id command.");
        if (*len != XOV_CNA_PORT_DATA)
            return SD_ERR_INVALID_PARAMETER;
        uint8_t *data = xov_alloc_work(fn, handle, XOV_CNA_PORT_DATA, "): cna port malloc failed.");
        if (data == nullptr)
            return SD_ERR_OUT_OF_MEMORY;
        uint32_t status = xovfcapi_query_cnaport(pdb, data);
        if (status == 0) {
            memcpy(out, data, 8);
            if (!(data[9] & 0x02)) {
                const uint16_t mode = 0x8000;
                memcpy(out + 8, &mode, 2);
            }
        }
        free(data);
        return cna_result(fn, handle, status);
    }
    case 2: {
        xov_trace_h(XOV_DBG_TRACE, fn, handle, "): got get DCBX parameters command.");
        if (*len < XOV_CNA_DCBX_MIN) {
            *len = XOV_CNA_DCBX_MIN;
            return SD_ERR_BUFFER_TOO_SMALL;
        }
        uint8_t *data = xov_alloc_work(fn, handle, XOV_CNA_BLOCK, "): DCBX parameters malloc failed.");
        if (data == nullptr)
            return SD_ERR_OUT_OF_MEMORY;
        uint32_t block = XOV_CNA_BLOCK;
        uint32_t status = xovfcapi_get_dcbx_param(pdb, data, &block);
        if (status == 0) {
            uint32_t n = *len < XOV_CNA_BLOCK ? *len : XOV_CNA_BLOCK;
            memcpy(out, data, n);
            *len = n;
        }
        free(data);
        return cna_result(fn, handle, status);
    }
    case 3: {
        xov_trace_h(XOV_DBG_TRACE, fn, handle, "): got read adapter versions command.");
        uint32_t need = 8 + 24u * xovfcapi_get_number_of_bits_set(pdb->hw->version_valid);
        if (*len < need) {
            *len = need;
            return SD_ERR_BUFFER_TOO_SMALL;
        }
        memset(out, 0, *len);
        xovfcapi_copy_fcoe_versions(pdb->hw, out);
        return SD_OK;
    }
    default:
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): invalid Opreation=", op, 10);
        return SD_ERR_INVALID_PARAMETER;
    }
}

XOV_EXPORT SDStatus SDCorvoMgt(uint32_t handle, uint16_t op, SDCorvoRequest *req)
{
    static const char *fn = "SDCorvoMgt";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (req == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): no buffer allocated.");
        return SD_ERR_INVALID_PARAMETER;
    }
    if (!xov_cna_callbacks_supported || xov_cnaapi_handle == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): driver does not support CNA.");
        return SD_ERR_INVALID_REQUEST;
    }
    uint64_t addr;
    uint32_t size;
    memcpy(&addr, reinterpret_cast<const uint8_t *>(req) + offsetof(SDCorvoRequest, data), 8);
    memcpy(&size, reinterpret_cast<const uint8_t *>(req) + offsetof(SDCorvoRequest, total_byte_count), 4);
    if (addr == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): no data buffer allocated.");
        return SD_ERR_INVALID_PARAMETER;
    }
    if (size == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid data buffer size=.");
        return SD_ERR_INVALID_PARAMETER;
    }
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    if (!is_converged(pdb)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): not FCoE CNA.");
        return SD_ERR_NOT_SUPPORTED;
    }
    if (op != XOV_CORVO_GET_INFO) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): invalid Opreation=", op, 10);
        return SD_ERR_INVALID_PARAMETER;
    }
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): got get info command.");
    // The driver carries only the MAC statistics block: any other engine
    // request would come back as counter bytes under another meaning.
    if (req->operation != XOV_CORVO_OP_INFO || req->param[0] != XOV_CORVO_INFO_PORT_STATS || req->param[1] != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): unsupported engine request, operation=", req->operation, 10);
        return SD_ERR_INVALID_PARAMETER;
    }
    if (size < XOV_CNA_BLOCK) {
        if (xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): invalid size=", size, 10, 0);
            xovfcapi_dbg_print(nullptr, "): min size req=", XOV_CNA_BLOCK, 10, 1);
        }
        return SD_ERR_BUFFER_TOO_SMALL;
    }
    uint8_t *data = xov_alloc_work(fn, handle, XOV_CNA_BLOCK, "): XGMAC parameters malloc failed.");
    if (data == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    uint32_t status = xovfcapi_get_xgmac_stats(pdb, data, XOV_CNA_BLOCK);
    SDStatus rc = cna_result(fn, handle, status);
    if (rc == SD_OK)
        memcpy(reinterpret_cast<void *>((uintptr_t)addr), data, XOV_CNA_BLOCK);
    free(data);
    return rc;
}

namespace {

bool is_a_or_tulp(const XovPdb *pdb)
{
    switch (zastrel::chip_group(pdb->hw->device_id)) {
    case ChipGroup::AEarly:
    case ChipGroup::ALate:
    case ChipGroup::Tulp: return true;
    default: return false;
    }
}

// Handle and chip checks of the serdes entry points.
XovPdb *serdes_port(const char *fn, uint32_t handle, bool extended, SDStatus *rc)
{
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr) {
        *rc = SD_ERR_DEVICE_NOT_FOUND;
        return nullptr;
    }
    bool ok = extended ? zastrel::chip_group(pdb->hw->device_id) == ChipGroup::C4 : is_a_or_tulp(pdb);
    if (!ok) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Card not supported.");
        *rc = SD_ERR_NOT_SUPPORTED;
        return nullptr;
    }
    *rc = SD_OK;
    return pdb;
}

SDStatus serdes_result(const char *fn, uint32_t handle, uint32_t status)
{
    if (status == 0)
        return SD_OK;
    return xov_driver_failure(fn, handle, "): vmkMgmt callback failed. status=", status);
}

#pragma pack(push, 1)
struct SerdesOp {
    uint16_t cmd;
    uint16_t addr;
    uint16_t data;
};
struct SerdesOpEx {
    uint16_t cmd;
    uint32_t addr;
    uint32_t data;
};
#pragma pack(pop)
static_assert(sizeof(SerdesOp) == 6 && sizeof(SerdesOpEx) == 10, "serdes requests");

SDStatus serdes(const char *fn, uint32_t handle, uint16_t cmd, uint16_t addr, uint16_t *value)
{
    SDStatus rc;
    XovPdb *pdb = serdes_port(fn, handle, false, &rc);
    if (pdb == nullptr)
        return rc;
    SerdesOp op = {cmd, addr, cmd == 2 ? *value : (uint16_t)0};
    uint32_t status = xovfcapi_serdes_reg_ops(pdb, reinterpret_cast<uint8_t *>(&op), sizeof(op));
    if (status == 0 && cmd == 1)
        *value = op.data;
    return serdes_result(fn, handle, status);
}

SDStatus serdes_ex(const char *fn, uint32_t handle, uint16_t cmd, uint32_t addr, uint32_t *value)
{
    SDStatus rc;
    XovPdb *pdb = serdes_port(fn, handle, true, &rc);
    if (pdb == nullptr)
        return rc;
    SerdesOpEx op = {cmd, addr, cmd == 2 ? *value : 0u};
    uint32_t status = xovfcapi_serdes_reg_ops_ex(pdb, reinterpret_cast<uint8_t *>(&op), sizeof(op));
    if (status == 0 && cmd == 1)
        *value = op.data;
    return serdes_result(fn, handle, status);
}

} // namespace

XOV_EXPORT SDStatus SDGetFCSerDesRegister(uint32_t handle, uint32_t, uint16_t addr, uint16_t *value)
{
    XovLibLock lock(false);
    if (value == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    return serdes("SDGetFCSerDesRegister", handle, 1, addr, value);
}

XOV_EXPORT SDStatus SDSetFCSerDesRegister(uint32_t handle, uint32_t, uint16_t addr, uint16_t value)
{
    XovLibLock lock(false);
    return serdes("SDSetFCSerDesRegister", handle, 2, addr, &value);
}

XOV_EXPORT SDStatus SDGetFCSerDesRegisterEx(uint32_t handle, uint32_t, uint32_t addr, uint32_t *value)
{
    XovLibLock lock(false);
    if (value == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    return serdes_ex("SDGetFCSerDesRegisterEx", handle, 1, addr, value);
}

XOV_EXPORT SDStatus SDSetFCSerDesRegisterEx(uint32_t handle, uint32_t, uint32_t addr, uint32_t value)
{
    XovLibLock lock(false);
    return serdes_ex("SDSetFCSerDesRegisterEx", handle, 2, addr, &value);
}
