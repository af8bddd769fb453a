// Quality of service: the FCP priority configuration (callback 28), the
// QoS of virtual ports (52, 50), the per-WWPN QoS table read through the
// driver (56) and written into the QoS flash region, and LUN QoS (64-66).
// QoS values pass through as bytes; the library only checks who may ask.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

#define XOV_QOS_SIGNATURE "ZQOS"
#define XOV_QOS_IMAGE_HEADER 18u
#define XOV_QOS_IMAGE_ENTRY 32u
#define XOV_QOS_TABLE_HEADER 4u
#define XOV_QOS_TABLE_ENTRY 32u
#define XOV_QOS_ACTIVATE 0x20262u
#define XOV_BAD_LENGTH 6u

namespace {

// The request pattern with this file's exit text, and with a copy-out that
// may run whatever the status (the QoS table read hands back what the
// driver wrote even when it failed).
template <typename Fill, typename Out>
uint32_t qos_request(const XovRequest &rq, const char *exit_text, bool out_always, XovPdb *pdb, Fill fill,
                     Out out)
{
    uint32_t size = 0;
    uint8_t *rec = xov_request_alloc(rq, pdb, &size);
    if (rec == nullptr)
        return 17;
    fill(rec);
    uint32_t rc = xov_request_send(rq, pdb, rec);
    if (rc == 0 || out_always)
        out(rec);
    free(rec);
    xov_trace_h_num(rq.trace_bit, rq.fn, xov_handle_of(pdb), exit_text, rc, 16);
    return rc;
}

constexpr const char *kExitComma = "): exiting, status=";
constexpr const char *kExitDot = "): exiting. status=";

// A length beyond the record's data area is refused before a request.
bool length_refused(const char *fn, XovPdb *pdb, uint32_t len, uint32_t area)
{
    if (len <= area)
        return false;
    xov_trace_h_num(XOV_DBG_ERR, fn, xov_handle_of(pdb), "): more data then expected. size=", len, 16);
    return true;
}

uint32_t fcp_prio_request(const char *fn, const char *fail_text, XovPdb *pdb, uint32_t op, void *buf,
                          const void *in, uint32_t len)
{
    const XovRequest rq = xov_fc_request(fn, "fcp_prio", fail_text, XOV_CB_QOS, false);
    return qos_request(
        rq, kExitComma, false, pdb,
        [&](uint8_t *rec) {
            auto *r = reinterpret_cast<XovQosCfgReq *>(rec);
            r->op = op;
            r->length = len;
            if (in != nullptr)
                memcpy(r->data, in, len);
        },
        [&](uint8_t *rec) {
            if (buf != nullptr)
                memcpy(buf, reinterpret_cast<XovQosCfgReq *>(rec)->data, len);
        });
}

uint32_t npiv_request(const char *fn, const char *fail_text, XovPdb *pdb, uint32_t op, void *rec_io,
                      uint32_t len, uint32_t at, bool copy_back)
{
    const XovRequest rq = xov_fc_request(fn, "qos_cb", fail_text, XOV_CB_NPIV_QOS, false);
    return qos_request(
        rq, kExitDot, false, pdb,
        [&](uint8_t *rec) {
            auto *r = reinterpret_cast<XovNpivQosReq *>(rec);
            r->op = op;
            if (rec_io != nullptr)
                memcpy(r->data + at, rec_io, len);
        },
        [&](uint8_t *rec) {
            if (copy_back && rec_io != nullptr)
                memcpy(rec_io, reinterpret_cast<XovNpivQosReq *>(rec)->data + at, len);
        });
}

void trace_wwpn(const char *text, const uint8_t *wwpn)
{
    if (!xov_dbg_on(XOV_DBG_TRACE))
        return;
    char buf[3 * 8];
    int n = 0;
    for (int i = 0; i < 8; i++)
        n += snprintf(buf + n, sizeof(buf) - (size_t)n, i ? "-%02x" : "%02x", wwpn[i]);
    xovfcapi_dbg_print(nullptr, text, 0, 0, 0);
    xovfcapi_dbg_print(nullptr, buf, 0, 0, 1);
}

void dump_lun_qos(const char *fn, const char *title, const uint8_t *qos)
{
    if (!xov_dbg_on(XOV_DBG_ERR))
        return;
    std::string t = std::string(fn) + title;
    xovfcapi_dbg_dump(t.c_str(), qos, 8, XOV_LUN_QOS_COUNT);
}

// The port checks of the QoS table entry points, after the handle lookup.
SDStatus qos_table_port_check(const char *fn, XovPdb *pdb, uint32_t handle)
{
    if (!zastrel::id_in(zastrel::kQosTableChips, pdb->hw->device_id)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Card not supported.");
        return SD_ERR_NOT_SUPPORTED;
    }
    if (pdb->interface_type != XOV_IF_PHYSICAL) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Not supported for vport.");
        return SD_ERR_NOT_SUPPORTED;
    }
    return SD_OK;
}

// Finds the port's QoS region; traces and answers 0x200000ad when absent.
SDStatus qos_region(const char *fn, XovPdb *pdb, uint32_t handle, uint32_t *code, uint64_t *start,
                    uint64_t *size)
{
    *code = xovfcapi_qos_region(pdb);
    if (xovfcapi_map_region(pdb, *code, start, size) != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No such Region=", *code, 16);
        return SD_ERR_REGION_NOT_FOUND;
    }
    return SD_OK;
}

// Steps 1 to 4 of the QoS table entry points: the entry line, the
// caller's table, the port and its checks, and the port's QoS region.
SDStatus qos_table_entry(const char *fn, uint32_t handle, bool args_ok, XovPdb **pdb, uint32_t *code,
                         uint64_t *start, uint64_t *size)
{
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (!args_ok) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    *pdb = xov_find_port(fn, handle);
    if (*pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    SDStatus rc = qos_table_port_check(fn, *pdb, handle);
    if (rc != SD_OK)
        return rc;
    return qos_region(fn, *pdb, handle, code, start, size);
}

} // namespace

// ---------------------------------------------------------------------------
// Request functions

XOV_EXPORT uint32_t xovfcapi_enable_disable_qos(XovPdb *pdb, uint8_t enable)
{
    return fcp_prio_request("xovfcapi_enable_disable_qos", "): enabled/disable qos failed. status=", pdb,
                            enable == 1 ? 1 : 0, nullptr, nullptr, 0);
}

XOV_EXPORT uint32_t xovfcapi_get_qos_config(XovPdb *pdb, void *buf, uint32_t len)
{
    static const char *fn = "xovfcapi_get_qos_config";
    if (length_refused(fn, pdb, len, XOV_QOS_CFG_DATA))
        return XOV_BAD_LENGTH;
    return fcp_prio_request(fn, "): get qos config failed. status=", pdb, 2, buf, nullptr, len);
}

XOV_EXPORT uint32_t xovfcapi_set_qos_config(XovPdb *pdb, const void *data, uint32_t len)
{
    static const char *fn = "xovfcapi_set_qos_config";
    if (length_refused(fn, pdb, len, XOV_QOS_CFG_DATA))
        return XOV_BAD_LENGTH;
    return fcp_prio_request(fn, "): set qos config failed. status=", pdb, 3, nullptr, data, len);
}

XOV_EXPORT uint32_t xovfcapi_get_npiv_qos_config(XovPdb *pdb, void *rec, uint32_t len)
{
    static const char *fn = "xovfcapi_get_npiv_qos_config";
    if (length_refused(fn, pdb, len, XOV_NPIV_QOS_CFG_DATA))
        return XOV_BAD_LENGTH;
    return npiv_request(fn, "): get npiv qos config failed, status=", pdb, 3, rec, len, 0, true);
}

XOV_EXPORT uint32_t xovfcapi_set_npiv_qos_config(XovPdb *pdb, const void *rec, uint32_t len)
{
    static const char *fn = "xovfcapi_set_npiv_qos_config";
    if (length_refused(fn, pdb, len, XOV_NPIV_QOS_CFG_DATA))
        return XOV_BAD_LENGTH;
    return npiv_request(fn, "): set npiv qos config failed, status=", pdb, 2, const_cast<void *>(rec), len, 0,
                        false);
}

XOV_EXPORT uint32_t xovfcapi_enable_disable_npiv_qos(XovPdb *pdb, uint32_t enable)
{
    return npiv_request("xovfcapi_enable_disable_npiv_qos", "): enable/disable npiv qos config failed, status=",
                        pdb, enable ? 4 : 5, nullptr, 0, 0, false);
}

XOV_EXPORT uint32_t xovfcapi_get_npiv_qos_perf(XovPdb *pdb, void *rec, uint32_t len)
{
    static const char *fn = "xovfcapi_get_npiv_qos_perf";
    if (length_refused(fn, pdb, len, XOV_NPIV_QOS_PERF_DATA))
        return XOV_BAD_LENGTH;
    return npiv_request(fn, "): get npiv qos perf failed, status=", pdb, 6, rec, len, XOV_NPIV_QOS_PERF_OFFSET,
                        true);
}

XOV_EXPORT uint32_t xovfcapi_get_npiv_qos_list(XovPdb *pdb, void *rec_io, uint32_t len)
{
    static const char *fn = "xovfcapi_get_npiv_qos_list";
    if (length_refused(fn, pdb, len, XOV_NPIV_QOS_LIST_DATA))
        return XOV_BAD_LENGTH;
    const XovRequest rq =
        xov_fc_request(fn, "vport_list_cb", "): get npiv qos vport list failed, status=", XOV_CB_NPIV_QOS_LIST, false);
    return qos_request(
        rq, kExitDot, false, pdb,
        [&](uint8_t *rec) {
            if (rec_io != nullptr)
                memcpy(reinterpret_cast<XovNpivQosListReq *>(rec)->data, rec_io, len);
        },
        [&](uint8_t *rec) {
            if (rec_io != nullptr)
                memcpy(rec_io, reinterpret_cast<XovNpivQosListReq *>(rec)->data, len);
        });
}

XOV_EXPORT uint32_t xovfcapi_get_qos(XovPdb *pdb, void *buf, uint32_t len)
{
    static const char *fn = "xovfcapi_get_qos";
    if (length_refused(fn, pdb, len, XOV_QOS_DATA))
        return XOV_BAD_LENGTH;
    const XovRequest rq = xov_fc_request(fn, "qos_cb", "): get qos failed. status=", XOV_CB_QOS_DATA, false);
    return qos_request(
        rq, kExitComma, true, pdb,
        [&](uint8_t *rec) {
            auto *r = reinterpret_cast<XovQosDataReq *>(rec);
            r->length = len;
            if (buf != nullptr && len >= 2)
                memcpy(r->data, buf, 2);
        },
        [&](uint8_t *rec) {
            if (buf != nullptr)
                memcpy(buf, reinterpret_cast<XovQosDataReq *>(rec)->data, len);
        });
}

XOV_EXPORT uint32_t xovfcapi_get_lun_qos_enable(XovPdb *pdb, void *buf, uint32_t len)
{
    static const char *fn = "xovfcapi_get_lun_qos_enable";
    if (length_refused(fn, pdb, len, 1))
        return XOV_BAD_LENGTH;
    const XovRequest rq =
        xov_fc_request(fn, "enable_cb", "): get lun qos enable failed. status=", XOV_CB_LUN_QOS_ENABLE, false);
    return qos_request(
        rq, kExitComma, false, pdb, [](uint8_t *) {},
        [&](uint8_t *rec) {
            uint8_t flag = reinterpret_cast<XovLunQosEnableReq *>(rec)->enabled;
            xov_trace_num(XOV_DBG_TRACE, nullptr, "xovfcapi_get_lun_qos_enable after vmk_callback enable=", flag,
                          10);
            if (buf != nullptr)
                memcpy(buf, &flag, len);
        });
}

XOV_EXPORT uint32_t xovfcapi_get_lun_qos(XovPdb *pdb, SDLunQos *lq)
{
    static const char *fn = "xovfcapi_get_lun_qos";
    if (lq == nullptr)
        return XOV_BAD_LENGTH;
    const XovRequest rq = xov_fc_request(fn, "caps_cb", "): get lun qos failed. status=", XOV_CB_LUN_QOS_GET, false);
    return qos_request(
        rq, kExitComma, false, pdb,
        [&](uint8_t *rec) {
            auto *r = reinterpret_cast<XovLunQosReq *>(rec);
            memcpy(r->wwpn, lq->wwpn, 8);
            trace_wwpn("get lun qos before vmk_MgmtCall: wwpn=", r->wwpn);
        },
        [&](uint8_t *rec) {
            auto *r = reinterpret_cast<XovLunQosReq *>(rec);
            dump_lun_qos(fn, ": get lun qos after vmk_MgmtCall:", r->qos);
            memcpy(lq->qos, r->qos, sizeof(lq->qos));
        });
}

XOV_EXPORT uint32_t xovfcapi_set_lun_qos(XovPdb *pdb, const SDLunQos *lq)
{
    static const char *fn = "xovfcapi_set_lun_qos";
    if (lq == nullptr)
        return XOV_BAD_LENGTH;
    const XovRequest rq = xov_fc_request(fn, "caps_cb", "): set lun qos failed. status=", XOV_CB_LUN_QOS_SET, false);
    return qos_request(
        rq, kExitComma, false, pdb,
        [&](uint8_t *rec) {
            auto *r = reinterpret_cast<XovLunQosReq *>(rec);
            memcpy(r->wwpn, lq->wwpn, 8);
            memcpy(r->qos, lq->qos, sizeof(r->qos));
            trace_wwpn("set lun qos before vmk_MgmtCall: wwpn=", r->wwpn);
            dump_lun_qos(fn, ": set lun qos before vmk_MgmtCall:", r->qos);
        },
        [&](uint8_t *) { xov_trace(XOV_DBG_TRACE, nullptr, "set lun qos successful"); });
}

// ---------------------------------------------------------------------------
// QoS region and flash image

XOV_EXPORT uint32_t xovfcapi_qos_region(XovPdb *pdb)
{
    if (pdb == nullptr || pdb->hw == nullptr)
        return 0x87;
    uint16_t fn = pdb->hw->pci_function;
    if (zastrel::id_in(zastrel::kQosPerFunctionChips, pdb->hw->device_id)) {
        static const uint32_t by_function[4] = {0x87, 0x88, 0x3C, 0x3D};
        return fn < 4 ? by_function[fn] : 0x87;
    }
    return (fn & 1) ? 0x88 : 0x87;
}

// Header of 18 bytes, then 32 bytes per entry; the checksum makes the
// 16-bit words of the whole image sum to 0.
XOV_EXPORT void xovfcapi_build_qos_image(const SDQosTable *table, uint8_t *image, uint32_t len)
{
    const uint8_t *src = reinterpret_cast<const uint8_t *>(table);
    uint16_t count = table->count;
    memcpy(image, XOV_QOS_SIGNATURE, 4);
    xov_put16(image + 4, 1);
    xov_put16(image + 6, (uint16_t)len);
    xov_put16(image + 8, 0);
    xov_put16(image + 10, count);
    xov_put16(image + 12, XOV_QOS_IMAGE_ENTRY);
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *e = src + XOV_QOS_TABLE_HEADER + XOV_QOS_TABLE_ENTRY * i;
        uint8_t *d = image + XOV_QOS_IMAGE_HEADER + XOV_QOS_IMAGE_ENTRY * i;
        if ((size_t)(d - image) + XOV_QOS_IMAGE_ENTRY > len)
            break;
        d[0] = e[1];
        d[1] = e[0];
        memcpy(d + 14, e + 4, 8);
    }
    uint16_t sum = 0;
    for (uint32_t off = 0; off + 1 < len; off += 2)
        sum = (uint16_t)(sum + xov_get16(image + off));
    if (len & 1)
        sum = (uint16_t)(sum + image[len - 1]);
    xov_put16(image + 8, (uint16_t)(0u - sum));
}

// ---------------------------------------------------------------------------
// Device-management entry points

XOV_EXPORT SDStatus SDGetQoS(uint32_t handle, SDQosTable *table)
{
    static const char *fn = "SDGetQoS";
    XovLibLock lock(false);
    XovPdb *pdb = nullptr;
    uint32_t code;
    uint64_t start, size;
    SDStatus rc = qos_table_entry(fn, handle, table != nullptr && table->count != 0, &pdb, &code, &start, &size);
    if (rc != SD_OK)
        return rc;

    // The record's data area holds at most 8192 entries; a larger count
    // asks for what fits.
    uint16_t count = table->count;
    uint64_t want = XOV_QOS_TABLE_HEADER + (uint64_t)XOV_QOS_TABLE_ENTRY * count;
    uint32_t len = want > XOV_QOS_DATA ? XOV_QOS_DATA : (uint32_t)want;
    uint8_t *buf = xov_alloc_work(fn, handle, len, "): mem alloc failed.");
    if (buf == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    xov_put16(buf, count);
    uint32_t status = xovfcapi_get_qos(pdb, buf, len);
    if (status != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): vmkMgmt callback failed. status=", status, 16);
        if (status == 16)
            table->count = xov_get16(buf);
        free(buf);
        return SDXlateNLXErr(status, 0);
    }

    uint32_t reported;
    memcpy(&reported, buf, 4);
    uint32_t fits = (len - XOV_QOS_TABLE_HEADER) / XOV_QOS_TABLE_ENTRY;
    uint32_t copy = reported < count ? reported : count;
    if (copy > fits)
        copy = fits;
    uint8_t *dst = reinterpret_cast<uint8_t *>(table);
    for (uint32_t i = 0; i < copy; i++) {
        const uint8_t *e = buf + XOV_QOS_TABLE_HEADER + XOV_QOS_TABLE_ENTRY * i;
        uint8_t *d = dst + XOV_QOS_TABLE_HEADER + XOV_QOS_TABLE_ENTRY * i;
        memcpy(d, e, 3);
        memcpy(d + 4, e + 4, 8);
    }
    memcpy(dst, &reported, 4);
    free(buf);
    if (reported > count) {
        // More entries than the caller made room for: the count says how
        // many are needed.
        return SD_ERR_BUFFER_TOO_SMALL;
    }
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): exiting.");
    return SD_OK;
}

XOV_EXPORT SDStatus SDSetQoS(uint32_t handle, SDQosTable *table)
{
    static const char *fn = "SDSetQoS";
    XovLibLock lock(false);
    XovPdb *pdb = nullptr;
    uint32_t code;
    uint64_t start, size;
    SDStatus rc = qos_table_entry(fn, handle, table != nullptr, &pdb, &code, &start, &size);
    if (rc != SD_OK)
        return rc;

    uint64_t len = size;
    if (table->count > 0) {
        len = XOV_QOS_IMAGE_HEADER + (uint64_t)XOV_QOS_IMAGE_ENTRY * table->count;
        if (len > size) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): buffer too big, actual size=", size, 16);
            return SD_ERR_OPTROM_TOO_BIG;
        }
    }
    uint8_t *image = xov_alloc_work(fn, handle, len ? len : 1, "): mem alloc failed.");
    if (image == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    xovfcapi_build_qos_image(table, image, (uint32_t)len);
    uint32_t status = xovfcapi_write_flash(pdb, image, len, start);
    free(image);
    if (status != 0) {
        if (xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): write flash failed for region=", code, 16, 0);
            xovfcapi_dbg_print(nullptr, " status=", status, 16, 1);
        }
        return SDXlateNLXErr(status, 0);
    }
    status = xovfcapi_reset_region(pdb, XOV_QOS_ACTIVATE);
    if (status != 0)
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Reset failed for Region=", code, 16);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", status, 16);
    return SDXlateNLXErr(status, 0);
}

namespace {

// Steps 1 to 3 of the LUN QoS entry points.
XovPdb *lun_qos_port(const char *fn, uint32_t handle, const void *arg, const char *invalid_text,
                     const char *kzp_text, SDStatus *rc, uint8_t *flag_to_clear)
{
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr) {
        *rc = SD_ERR_DEVICE_NOT_FOUND;
        return nullptr;
    }
    if (arg == nullptr) {
        xov_trace_num(XOV_DBG_ERR, nullptr, invalid_text, handle, 10);
        *rc = SD_ERR_INVALID_PARAMETER;
        return nullptr;
    }
    if (flag_to_clear != nullptr)
        *flag_to_clear = 0;
    if (!zastrel::id_in(zastrel::kLunQosChips, pdb->hw->device_id)) {
        xov_trace(XOV_DBG_ERR, nullptr, kzp_text);
        *rc = SD_ERR_NOT_SUPPORTED;
        return nullptr;
    }
    *rc = SD_OK;
    return pdb;
}

SDStatus lun_qos_result(const char *fn, uint32_t handle, uint32_t status)
{
    if (status != 0)
        return xov_driver_failure(fn, handle, "): vmkMgmt callback failed. status=", status);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. ret=", 0, 16);
    return SD_OK;
}

} // namespace

XOV_EXPORT SDStatus SDGetLunQosEnable(uint32_t handle, uint32_t, uint8_t *enabled)
{
    static const char *fn = "SDGetLunQosEnable";
    XovLibLock lock(false);
    SDStatus rc;
    XovPdb *pdb = lun_qos_port(fn, handle, enabled, "SDGetLunQosEnable: invalid parameter. handle=",
                               "SDGetLunQosEnable: KZP not supported.", &rc, enabled);
    if (pdb == nullptr)
        return rc;
    uint8_t flag = 0;
    uint32_t status = xovfcapi_get_lun_qos_enable(pdb, &flag, 1);
    if (status == 0)
        *enabled = flag;
    return lun_qos_result(fn, handle, status);
}

XOV_EXPORT SDStatus SDGetLunQos(uint32_t handle, uint32_t, SDLunQos *lun_qos)
{
    static const char *fn = "SDGetLunQos";
    XovLibLock lock(false);
    SDStatus rc;
    XovPdb *pdb = lun_qos_port(fn, handle, lun_qos, "SDGetLunQos: invalid parameter. handle=",
                               "SDGetLunQos: KZP not supported.", &rc, nullptr);
    if (pdb == nullptr)
        return rc;
    SDLunQos work;
    memset(&work, 0, sizeof(work));
    memcpy(work.wwpn, lun_qos->wwpn, sizeof(work.wwpn));
    uint32_t status = xovfcapi_get_lun_qos(pdb, &work);
    if (status == 0)
        memcpy(lun_qos->qos, work.qos, sizeof(lun_qos->qos));
    return lun_qos_result(fn, handle, status);
}

XOV_EXPORT SDStatus SDSetLunQos(uint32_t handle, uint32_t, SDLunQos *lun_qos)
{
    static const char *fn = "SDSetLunQos";
    XovLibLock lock(false);
    SDStatus rc;
    XovPdb *pdb = lun_qos_port(fn, handle, lun_qos, "SDSetLunQos: invalid parameter. handle=",
                               "SDSetLunQos: KZP not supported.", &rc, nullptr);
    if (pdb == nullptr)
        return rc;
    return lun_qos_result(fn, handle, xovfcapi_set_lun_qos(pdb, lun_qos));
}
