// The rest of the property family: the port database listing, the firmware
// dump of a physical port, i2c transfers and the transceiver pages, the link
// speed toward one target and the secure remote ports; the adapter sets they
// depend on and the FC-AL loop-id table.
#include <stdlib.h>
#include <string.h>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

// Loop identifier 0 to 126 to AL_PA (FC-AL).
XOV_EXPORT const uint8_t alpa_table[127] = {
    0xEF, 0xE8, 0xE4, 0xE2, 0xE1, 0xE0, 0xDC, 0xDA, 0xD9, 0xD6, 0xD5, 0xD4, 0xD3, 0xD2, 0xD1, 0xCE,
    0xCD, 0xCC, 0xCB, 0xCA, 0xC9, 0xC7, 0xC6, 0xC5, 0xC3, 0xBC, 0xBA, 0xB9, 0xB6, 0xB5, 0xB4, 0xB3,
    0xB2, 0xB1, 0xAE, 0xAD, 0xAC, 0xAB, 0xAA, 0xA9, 0xA7, 0xA6, 0xA5, 0xA3, 0x9F, 0x9E, 0x9D, 0x9B,
    0x98, 0x97, 0x90, 0x8F, 0x88, 0x84, 0x82, 0x81, 0x80, 0x7C, 0x7A, 0x79, 0x76, 0x75, 0x74, 0x73,
    0x72, 0x71, 0x6E, 0x6D, 0x6C, 0x6B, 0x6A, 0x69, 0x67, 0x66, 0x65, 0x63, 0x5C, 0x5A, 0x59, 0x56,
    0x55, 0x54, 0x53, 0x52, 0x51, 0x4E, 0x4D, 0x4C, 0x4B, 0x4A, 0x49, 0x47, 0x46, 0x45, 0x43, 0x3C,
    0x3A, 0x39, 0x36, 0x35, 0x34, 0x33, 0x32, 0x31, 0x2E, 0x2D, 0x2C, 0x2B, 0x2A, 0x29, 0x27, 0x26,
    0x25, 0x23, 0x1F, 0x1E, 0x1D, 0x1B, 0x18, 0x17, 0x10, 0x0F, 0x08, 0x04, 0x02, 0x01, 0x00,
};

XOV_EXPORT void xovfcapi_fill_alpa(uint8_t port_id[3], uint32_t flags, uint16_t loop_id)
{
    if ((flags & 0x8) == 0 && loop_id <= 126 && port_id[0] == 0 && port_id[1] == 0 && port_id[2] == 0)
        port_id[2] = alpa_table[loop_id];
}

static uint16_t device_of(const XovPdb *pdb) { return (pdb && pdb->hw) ? pdb->hw->device_id : 0; }

bool xov_is_extended_data_adapter(const XovPdb *pdb)
{
    return pdb && pdb->hw && zastrel::id_in(zastrel::kExtendedDataChips, device_of(pdb));
}

bool xov_is_iidma_adapter(const XovPdb *pdb)
{
    return pdb && pdb->hw && zastrel::id_in(zastrel::kIidmaChips, device_of(pdb));
}

bool xov_is_secure_port_adapter(const XovPdb *pdb)
{
    return pdb && pdb->hw && zastrel::id_in(zastrel::kSecurePortChips, device_of(pdb));
}

// ---------------------------------------------------------------------------
// Port summary and the port database listing

XOV_EXPORT uint32_t xovfcapi_get_port_summary(XovPdb *pdb, uint32_t mask, uint8_t *buf)
{
    (void)mask; // the request does not carry it
    if (buf == nullptr)
        return 6;
    XovRequest rq = xov_plain_request("xovfcapi_get_port_summary", "port_summary_cb", XOV_CB_PORT_SUMMARY, true);
    return xov_request(rq, pdb, [](uint8_t *) {},
                       [&](uint8_t *rec) { memcpy(buf, rec + 8, XOV_SUMMARY_PAYLOAD); });
}

#define XOV_PDB_HEADER 8u
#define XOV_PDB_ENTRY 292u
#define XOV_PDB_MIN_SIZE 300u
#define XOV_PDB_MASK_BITS 0x101Fu

XOV_EXPORT SDStatus SDGetPortDatabase(uint32_t handle, uint32_t mask, void *buf, uint32_t size)
{
    static const char *fn = "SDGetPortDatabase";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (buf == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    }
    if (size < XOV_PDB_HEADER) {
        // Not even the two counts fit.
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): buffer too small.");
        return xov_sd_exit(fn, handle, SD_ERR_BUFFER_TOO_SMALL);
    }
    uint32_t sel = mask & XOV_PDB_MASK_BITS;
    uint8_t *summary = xov_alloc_work(fn, handle, XOV_SUMMARY_PAYLOAD, "): port summary malloc failed.");
    if (summary == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_OUT_OF_MEMORY);
    uint32_t rc = xovfcapi_get_port_summary(pdb, sel, summary);
    if (rc != 0) {
        free(summary);
        return xov_sd_exit(fn, handle, SDXlateNLXErr(rc, 0));
    }

    uint32_t count;
    memcpy(&count, summary, sizeof(count));
    // Entries past the payload do not exist, whatever the count says.
    if (count > XOV_SUMMARY_MAX)
        count = XOV_SUMMARY_MAX;
    uint8_t *out = static_cast<uint8_t *>(buf);
    PortDatabaseHeader hdr = {count, 0};
    uint32_t room = size < XOV_PDB_MIN_SIZE ? 0 : (size - XOV_PDB_HEADER) / XOV_PDB_ENTRY;
    for (uint32_t i = 0; i < count && hdr.ReturnedCount < room; i++) {
        XovSummaryEntry e;
        memcpy(&e, summary + XOV_SUMMARY_FIRST + (size_t)i * XOV_SUMMARY_ENTRY, sizeof(e));
        uint8_t *slot = out + XOV_PDB_HEADER + (size_t)hdr.ReturnedCount * XOV_PDB_ENTRY;
        PortDatabaseEntry pe;
        memcpy(&pe, slot, sizeof(pe)); // fields not named keep the caller's bytes
        memcpy(pe.WWNN, e.wwnn, 8);
        memcpy(pe.WWPN, e.wwpn, 8);
        memcpy(pe.PortId, e.port_id, 3);
        xovfcapi_fill_alpa(pe.PortId, e.flags, e.loop_id);
        pe.EntryFlags = e.flags;
        pe.EntryWord1 = e.word1;
        pe.EntryWord2 = e.word2;
        pe.DeviceFlags = e.device_flags;
        pe.LoopId = e.loop_id;
        pe.EntryWord3 = e.word3;
        memcpy(slot, &pe, sizeof(pe));
        hdr.ReturnedCount++;
    }
    memcpy(out, &hdr, sizeof(hdr));
    free(summary);
    if (hdr.ReturnedCount < hdr.TotalCount) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): buffer too small.");
        return xov_sd_exit(fn, handle, SD_ERR_BUFFER_TOO_SMALL);
    }
    return xov_sd_exit(fn, handle, 0);
}

// ---------------------------------------------------------------------------
// Firmware dump

#define XOV_DRV_BUFFER_TOO_SMALL 16u

XOV_EXPORT uint32_t xovfcapi_get_fw_dump(XovPdb *pdb, void *buf, uint32_t *len)
{
    if (len == nullptr || (buf == nullptr && *len != 0))
        return 6;
    XovRequest rq = xov_plain_request("xovfcapi_get_fw_dump", "fw_dump_cb", XOV_CB_FW_DUMP, false);
    const uint32_t room = *len;
    uint32_t total = room;
    uint32_t offset = 0;
    do {
        uint32_t size = 0;
        uint8_t *rec = xov_request_alloc(rq, pdb, &size);
        if (rec == nullptr)
            return 17;
        XovFwDumpReq *r = reinterpret_cast<XovFwDumpReq *>(rec);
        uint32_t chunk = total - offset < XOV_FW_DUMP_CHUNK ? total - offset : XOV_FW_DUMP_CHUNK;
        r->total_len = total;
        r->chunk_len = chunk;
        r->offset = offset;
        uint32_t rc = xov_request_send(rq, pdb, rec);
        uint32_t drv_total = r->total_len;
        uint32_t returned = r->chunk_len;
        if (rc == 0 && drv_total > room) {
            // The dump is larger than the caller's buffer: copy nothing more
            // and hand back the size.
            xov_trace_h_num(XOV_DBG_ERR, rq.fn, xov_handle_of(pdb), "): dump larger than the buffer. total=",
                            drv_total, 10);
            rc = XOV_DRV_BUFFER_TOO_SMALL;
        } else if (rc == 0) {
            if (returned > chunk)
                returned = chunk;
            memcpy(static_cast<uint8_t *>(buf) + offset, r->data, returned);
        }
        xov_request_finish(rq, pdb, rec, rc);
        if (rc == XOV_DRV_BUFFER_TOO_SMALL) {
            *len = drv_total;
            return rc;
        }
        if (rc != 0)
            return rc;
        offset += returned;
        total = drv_total;
        if (returned == 0)
            break; // no progress: stop with what we have
    } while (offset < total);
    *len = offset < total ? offset : total;
    return 0;
}

XOV_EXPORT SDStatus SDGetFwDump(uint32_t handle, uint16_t option, void *buf, uint32_t *len)
{
    static const char *fn = "SDGetFwDump";
    (void)option;
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_HANDLE);
    if (pdb->interface_type != XOV_IF_PHYSICAL) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Not supported for virtual port, handle=", handle, 10);
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_REQUEST);
    }
    if (len == nullptr || (buf == nullptr && *len != 0)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    }
    uint32_t rc = xovfcapi_get_fw_dump(pdb, buf, len);
    return xov_sd_exit(fn, handle, rc == 0 ? 0 : SDXlateNLXErr(rc, 0));
}

// ---------------------------------------------------------------------------
// i2c transfers and the transceiver pages

static uint32_t i2c_transfer(XovPdb *pdb, uint32_t op, uint16_t dev_addr, uint16_t offset, uint16_t option,
                             uint16_t len, uint8_t *rbuf, const uint8_t *wbuf)
{
    XovRequest rq = xov_plain_request(op == XOV_I2C_READ ? "xovfcapi_get_i2c_buffer" : "xovfcapi_set_i2c_buffer",
                                      "i2c_cb", XOV_CB_I2C, false);
    uint32_t done = 0;
    do {
        uint16_t chunk = (uint16_t)(len - done < XOV_I2C_CHUNK ? len - done : XOV_I2C_CHUNK);
        uint32_t rc = xov_request(
            rq, pdb,
            [&](uint8_t *rec) {
                XovI2cReq *r = reinterpret_cast<XovI2cReq *>(rec);
                r->op = op;
                r->dev_addr = dev_addr;
                r->offset = (uint16_t)(offset + done);
                r->option = option;
                r->length = chunk;
                if (wbuf != nullptr)
                    memcpy(r->data, wbuf + done, chunk);
            },
            [&](uint8_t *rec) {
                if (rbuf != nullptr)
                    memcpy(rbuf + done, reinterpret_cast<XovI2cReq *>(rec)->data, chunk);
            });
        if (rc != 0)
            return rc;
        done += chunk;
    } while (done < len);
    return 0;
}

XOV_EXPORT uint32_t xovfcapi_get_i2c_buffer(XovPdb *pdb, uint16_t dev_addr, uint16_t offset, uint16_t option,
                                            uint16_t len, uint8_t *buf)
{
    if (buf == nullptr && len != 0)
        return 6;
    return i2c_transfer(pdb, XOV_I2C_READ, dev_addr, offset, option, len, buf, nullptr);
}

XOV_EXPORT uint32_t xovfcapi_set_i2c_buffer(XovPdb *pdb, uint16_t dev_addr, uint16_t offset, uint16_t option,
                                            uint16_t len, const uint8_t *data)
{
    if (data == nullptr && len != 0)
        return 6;
    return i2c_transfer(pdb, XOV_I2C_WRITE, dev_addr, offset, option, len, nullptr, data);
}

XOV_EXPORT SDStatus SDReadSFPData(uint32_t handle, uint32_t unused, uint16_t dev_addr, void *buf, uint16_t len,
                                  uint16_t offset, uint16_t option)
{
    static const char *fn = "SDReadSFPData";
    (void)unused;
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (buf == nullptr && len != 0)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    uint32_t rc = xovfcapi_get_i2c_buffer(pdb, dev_addr, offset, option, len, static_cast<uint8_t *>(buf));
    if (rc != 0)
        return xov_sd_exit(fn, handle, SDXlateNLXErr(rc, 0));
    if (xov_dbg_on(XOV_DBG_ERR))
        xovfcapi_dbg_dump(": sfp data:", buf, 8, len);
    return xov_sd_exit(fn, handle, 0);
}

XOV_EXPORT SDStatus SDWriteSFPData(uint32_t handle, uint32_t unused, uint16_t dev_addr, const void *data,
                                   uint16_t len, uint16_t offset, uint16_t option)
{
    static const char *fn = "SDWriteSFPData";
    (void)unused;
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (data == nullptr && len != 0)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    uint32_t rc =
        xovfcapi_set_i2c_buffer(pdb, dev_addr, offset, option, len, static_cast<const uint8_t *>(data));
    return xov_sd_exit(fn, handle, rc == 0 ? 0 : SDXlateNLXErr(rc, 0));
}

#define XOV_SFP_PAGE 256u

XOV_EXPORT SDStatus SDGetSFPData(uint32_t handle, uint32_t unused, void *buf, uint32_t size)
{
    static const char *fn = "SDGetSFPData";
    (void)unused;
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (size < 2 * XOV_SFP_PAGE) {
        xov_trace_num(XOV_DBG_ERR, fn, ": Invalid buf size=", size, 10);
        return xov_sd_exit(fn, handle, SD_ERR_BUFFER_TOO_SMALL);
    }
    if (buf == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    uint8_t *work = static_cast<uint8_t *>(calloc(1, size));
    if (work == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_OUT_OF_MEMORY);
    uint32_t rc_a0 = xovfcapi_get_i2c_buffer(pdb, 0xA0, 0, 0, XOV_SFP_PAGE, work);
    uint32_t rc_a2 = xovfcapi_get_i2c_buffer(pdb, 0xA2, 0, 0, XOV_SFP_PAGE, work + XOV_SFP_PAGE);
    SDStatus rval = 0;
    if (rc_a0 == 0 && rc_a2 == 0)
        memcpy(buf, work, 2 * XOV_SFP_PAGE);
    else
        rval = SDXlateNLXErr(rc_a2 != 0 ? rc_a2 : rc_a0, 0);
    free(work);
    return xov_sd_exit(fn, handle, rval);
}

// ---------------------------------------------------------------------------
// Link speed toward one target

XOV_EXPORT uint32_t xovfcapi_port_param(XovPdb *pdb, uint8_t *buf, uint32_t len)
{
    if (buf == nullptr)
        return 6;
    uint32_t n = len < XOV_PORT_PARAM_PAYLOAD ? len : XOV_PORT_PARAM_PAYLOAD;
    XovRequest rq = xov_plain_request("xovfcapi_port_param", "port_param_cb", XOV_CB_PORT_PARAM, false);
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { memcpy(rec + 8, buf, n); }, [&](uint8_t *rec) { memcpy(buf, rec + 8, n); });
}

constexpr uint32_t kIidmaAuto = 3;

static bool known_speed(uint32_t code)
{
    static const uint32_t codes[] = {1, 2, 4, 8, 0x10, 0x16, 0x32, 0x64};
    for (uint32_t c : codes)
        if (c == code)
            return true;
    return false;
}

// Shared checks of the two iIDMA calls; 0 when the request may go out.
static SDStatus iidma_checks(const char *fn, uint32_t handle, XovPdb *pdb, const FcAddress *addr)
{
    if (pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    if (!xov_is_iidma_adapter(pdb)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Card not supported.");
        return SD_ERR_NOT_SUPPORTED;
    }
    if (addr == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    if (addr->AddressType != SD_ADDRESS_WWPN) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Unsupported WW Address Type=", addr->AddressType, 10);
        return SD_ERR_INVALID_PARAMETER;
    }
    return 0;
}

XOV_EXPORT SDStatus SDGetTargetIDMALinkSpeed(uint32_t handle, uint32_t unused, const FcAddress *addr,
                                             uint32_t *speed)
{
    static const char *fn = "SDGetTargetIDMALinkSpeed";
    (void)unused;
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    SDStatus rval = iidma_checks(fn, handle, pdb, addr);
    if (rval != 0)
        return xov_sd_exit(fn, handle, rval);
    if (speed == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    XovPortParamReq req = {};
    uint8_t *payload = reinterpret_cast<uint8_t *>(&req) + 8;
    memcpy(req.wwpn, addr->Name, 8);
    req.op = 0;
    uint32_t rc = xovfcapi_port_param(pdb, payload, XOV_PORT_PARAM_PAYLOAD);
    if (rc != 0)
        return xov_sd_exit(fn, handle, SDXlateNLXErr(rc, 0));
    // A target on "Auto" (code 3: the rate is negotiated) reads as such, so
    // that callers can tell it from a rate the driver did not report.
    if (known_speed(req.speed) || req.speed == kIidmaAuto)
        *speed = req.speed;
    return xov_sd_exit(fn, handle, 0);
}

XOV_EXPORT SDStatus SDSetTargetIDMALinkSpeed(uint32_t handle, uint32_t unused, uint16_t op, const FcAddress *addr,
                                             uint32_t speed)
{
    static const char *fn = "SDSetTargetIDMALinkSpeed";
    (void)unused;
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    SDStatus rval = iidma_checks(fn, handle, pdb, addr);
    if (rval != 0)
        return xov_sd_exit(fn, handle, rval);
    if (!known_speed(speed)) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Unsupported Speed=", speed, 16);
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    }
    XovPortParamReq req = {};
    uint8_t *payload = reinterpret_cast<uint8_t *>(&req) + 8;
    memcpy(req.wwpn, addr->Name, 8);
    req.op = op;
    req.speed = (uint16_t)speed;
    uint32_t rc = xovfcapi_port_param(pdb, payload, XOV_PORT_PARAM_PAYLOAD);
    return xov_sd_exit(fn, handle, rc == 0 ? 0 : SDXlateNLXErr(rc, 0));
}

// ---------------------------------------------------------------------------
// Secure remote ports

XOV_EXPORT uint32_t xovfcapi_get_secure_port_info(XovPdb *pdb, uint8_t *info)
{
    if (info == nullptr)
        return 6;
    XovRequest rq = xov_plain_request("xovfcapi_get_secure_port_info", "secure_port_cb", XOV_CB_SECURE_PORT, false);
    return xov_request(
        rq, pdb,
        [&](uint8_t *rec) {
            uint8_t *p = rec + 8;
            memcpy(p, info, 4); // version word
            p[4] = info[4];
            p[36] = info[36];
            p[41] = info[41];
        },
        [&](uint8_t *rec) { memcpy(info, rec + 8, XOV_SECURE_PAYLOAD); });
}

#define XOV_SECURE_USER_FIRST 40u
#define XOV_SECURE_USER_ENTRY 72u

XOV_EXPORT SDStatus SDGetSecurePortInfo(uint32_t handle, uint32_t unused, void *info, uint32_t size)
{
    static const char *fn = "SDGetSecurePortInfo";
    (void)unused;
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (info == nullptr || size == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    }
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_HANDLE);
    if (!xov_is_secure_port_adapter(pdb)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Card not supported.");
        return xov_sd_exit(fn, handle, SD_ERR_NOT_SUPPORTED);
    }
    uint8_t *rec = xov_alloc_work(fn, handle, XOV_SECURE_PAYLOAD, "): pinfo mem alloc failed.");
    if (rec == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_OUT_OF_MEMORY);
    uint32_t version = XOV_SECURE_VERSION;
    memcpy(rec, &version, sizeof(version));
    rec[4] = 1;
    rec[41] = 1;
    rec[36] = 0xFF;
    uint32_t rc = xovfcapi_get_secure_port_info(pdb, rec);
    if (rc != 0) {
        free(rec);
        return xov_sd_exit(fn, handle, SDXlateNLXErr(rc, 0));
    }

    uint8_t *out = static_cast<uint8_t *>(info);
    uint32_t count = rec[XOV_SECURE_COUNT];
    // The caller's byte 0 names its capacity; what its size holds bounds it.
    uint32_t fits = size > XOV_SECURE_USER_FIRST ? (size - XOV_SECURE_USER_FIRST) / XOV_SECURE_USER_ENTRY : 0;
    uint32_t capacity = out[0] < fits ? out[0] : fits;
    if (count > capacity) {
        out[0] = (uint8_t)count;
        free(rec);
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): User buffer is small, exiting");
        return xov_sd_exit(fn, handle, SD_ERR_BUFFER_TOO_SMALL);
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *e = rec + XOV_SECURE_FIRST + (size_t)i * XOV_SECURE_ENTRY;
        uint8_t *u = out + XOV_SECURE_USER_FIRST + (size_t)i * XOV_SECURE_USER_ENTRY;
        memcpy(u, e, 3);          // remote port id
        memcpy(u + 4, e + 3, 8);  // remote port name
        memcpy(u + 12, e + 11, 4); // state bytes
    }
    out[0] = (uint8_t)count;
    if (size > 1)
        out[1] = rec[XOV_SECURE_STATE];
    free(rec);
    return xov_sd_exit(fn, handle, 0);
}
