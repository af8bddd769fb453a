// Requests that carry a caller's own frame or command: CT frames to the
// fabric's services, ELS frames (and the ready-made ECHO) to a remote port,
// the RNID exchange and the port's RNID management information, and the
// firmware mailbox.
#include <stdlib.h>
#include <string.h>

#include "xov_internal.h"

#define XOV_ELS_DATA_MAX 252u
#define XOV_ELS_CMD_WORD 4u
#define XOV_ELS_ECHO 0x10u
#define XOV_LS_RJT 0x01u
#define XOV_LS_ACC 0x02u
#define XOV_LS_RJT_IMAGE 8u
#define XOV_PT_LEN_MAX 0xFFFFu // the record's 16-bit length fields

// Port states and driver topologies of the port record.
#define XOV_PORT_ONLINE 0u
#define XOV_TOPO_FABRIC_A 4u
#define XOV_TOPO_FABRIC_B 8u

namespace {

const XovRequest ct_rq = {"xovfcapi_send_ct_passthru", "msiocb_pass_cb", "): msiocb passthru failed, status=",
                          XOV_CB_CT_ELS_PT, false, true, XOV_DBG_ERR, XOV_DBG_TRACE};
const XovRequest els_rq = {"xovfcapi_send_els_passthru", "msiocb_pass_cb", "): msiocb passthru failed, status=",
                           XOV_CB_CT_ELS_PT, false, true, XOV_DBG_ERR, XOV_DBG_TRACE};
const XovRequest rnid_rq = {"xovfcapi_send_rnid", "rnid_cb", "): send rnid failed, status=", XOV_CB_RNID, false,
                            true, XOV_DBG_ERR, XOV_DBG_TRACE};
const XovRequest rnid_set_rq = {"xovfcapi_set_rnid_info", "rnid_info_cb", "): set rnid info failed, status=",
                                XOV_CB_RNID_SET, false, true, XOV_DBG_ERR, XOV_DBG_TRACE};
const XovRequest rnid_get_rq = {"xovfcapi_get_rnid_info", "rnid_info_cb", "): get rnid info failed, status=",
                                XOV_CB_RNID_GET, false, true, XOV_DBG_ERR, XOV_DBG_TRACE};
const XovRequest mbx_rq = {"xovfcapi_mbx_passthru", "mbx_cb", "): mailbox passthru failed, status=",
                           XOV_CB_MBX_PT, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};

// Mailbox commands that change the firmware's state behind the driver.
const uint16_t refused_mbx_commands[] = {
    0x02, 0x07, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x12, 0x1F, 0x27, 0x30, 0x31, 0x44, 0x45, 0x48, 0x49, 0x4A,
    0x50, 0x51, 0x53, 0x54, 0x57, 0x59, 0x5A, 0x60, 0x61, 0x63, 0x64, 0x6B, 0x6D, 0x6E, 0x75, 0x7A, 0x7C, 0x7D,
};

bool mbx_refused(uint16_t cmd)
{
    for (uint16_t c : refused_mbx_commands)
        if (c == cmd)
            return true;
    return false;
}

// The destination header of an ELS; false for an address type the caller
// may not use. Port ids go in natural order (domain, area, AL_PA).
bool els_destination(const FcAddress *addr, bool node_name_ok, XovElsHeader *h)
{
    memset(h, 0, sizeof(*h));
    switch (addr->AddressType) {
    case SD_FC_ADDRESS_NODE_NAME:
        if (!node_name_ok)
            return false;
        memcpy(h->wwnn, addr->Name, 8);
        h->selector = XOV_ELS_BY_WWNN;
        return true;
    case SD_FC_ADDRESS_PORT_NAME:
        memcpy(h->wwpn, addr->Name, 8);
        h->selector = XOV_ELS_BY_WWPN;
        return true;
    case SD_FC_ADDRESS_PORT_ID:
        memcpy(h->port_id, addr->Name, 3);
        h->selector = XOV_ELS_BY_PORT_ID;
        return true;
    default:
        return false;
    }
}

// Header, command word and data in one request record.
uint8_t *els_record(const XovElsHeader &h, uint8_t cmd, const void *data, uint32_t len, uint32_t *rec_len)
{
    *rec_len = XOV_ELS_HDR + XOV_ELS_CMD_WORD + len;
    uint8_t *rec = static_cast<uint8_t *>(calloc(1, *rec_len));
    if (rec == nullptr)
        return nullptr;
    memcpy(rec, &h, XOV_ELS_HDR);
    rec[XOV_ELS_HDR] = cmd;
    if (len != 0)
        memcpy(rec + XOV_ELS_HDR + XOV_ELS_CMD_WORD, data, len);
    return rec;
}

// LS_RJT becomes an 8-byte reject image, LS_ACC hands over the bytes after
// its command word; neither writes past the caller's buffer.
SDStatus els_answer(const char *fn, uint32_t handle, const uint8_t *work, uint8_t *resp, uint32_t *resp_len,
                    bool echo)
{
    if (work[0] == XOV_LS_RJT) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): got LS_RJT.");
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Reject reson_code=", work[5], 16);
        uint8_t image[XOV_LS_RJT_IMAGE] = {XOV_LS_RJT, 0, 0, 0, 0, work[5], work[6], work[7]};
        uint32_t n = *resp_len < XOV_LS_RJT_IMAGE ? *resp_len : XOV_LS_RJT_IMAGE;
        if (n != 0)
            memcpy(resp, image, n);
        *resp_len = n;
        return SD_ERR_ELS_REJECTED;
    }
    if (work[0] == XOV_LS_ACC) {
        xov_trace_h(XOV_DBG_TRACE, fn, handle, "): got LS_ACC.");
        if (*resp_len != 0)
            memcpy(resp, work + XOV_ELS_CMD_WORD, *resp_len);
        if (!echo && *resp_len < XOV_ELS_CMD_WORD)
            *resp_len = XOV_ELS_CMD_WORD;
        return SD_OK;
    }
    xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): unknown ELS response=", work[0], 16);
    return SD_ERR_UNKNOWN;
}

// Sends a built ELS record; the answer in a work buffer of at least 8
// bytes (response length + 4).
SDStatus els_exchange(XovPdb *pdb, const char *fn, uint32_t handle, const uint8_t *rec, uint32_t rec_len,
                      uint8_t *resp, uint32_t *resp_len, bool echo)
{
    uint32_t room = *resp_len + XOV_ELS_CMD_WORD;
    if (room < XOV_LS_RJT_IMAGE)
        room = XOV_LS_RJT_IMAGE;
    uint8_t *work = xov_alloc_work(fn, handle, room, "): Resp buf malloc failed.");
    if (work == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    if (xov_dbg_on(XOV_DBG_TRACE))
        xovfcapi_dbg_dump(echo ? ": before ioctl. ECHO data dump pels_req_buf:" : ": Request buffer dump:", rec, 8,
                          rec_len);
    uint32_t rc = xovfcapi_send_els_passthru(pdb, rec, rec_len, work, room);
    SDStatus rval;
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): els passthru failed, status=", rc, 16);
        rval = SDXlateNLXErr(rc, 0);
    } else {
        if (xov_dbg_on(XOV_DBG_TRACE) && work[0] == XOV_LS_ACC)
            xovfcapi_dbg_dump(echo ? ": after ioctl. ECHO data dump:" : ": after ioctl. Response buffer dump:", work,
                              8, room);
        rval = els_answer(fn, handle, work, resp, resp_len, echo);
    }
    free(work);
    return rval;
}

} // namespace

// ---------------------------------------------------------------------------
// Transports

XOV_EXPORT uint32_t xovfcapi_send_ct_passthru(XovPdb *pdb, const void *request, uint32_t request_len,
                                              void *response, uint32_t *response_len)
{
    uint32_t handle = xov_handle_of(pdb);
    if (pdb == nullptr || response_len == nullptr || (request == nullptr && request_len != 0) ||
        (response == nullptr && *response_len != 0) || request_len > XOV_PT_LEN_MAX ||
        *response_len > XOV_PT_LEN_MAX) {
        xov_trace_h(XOV_DBG_ERR, ct_rq.fn, handle, "): invalid parameter.");
        return 1;
    }
    // Generic services go to the fabric: an online port logged in to one.
    if (pdb->port_state != XOV_PORT_ONLINE ||
        (pdb->topology != XOV_TOPO_FABRIC_A && pdb->topology != XOV_TOPO_FABRIC_B)) {
        xov_trace_h(XOV_DBG_ERR, ct_rq.fn, handle, "): disallowing CT-Passthru");
        return 1;
    }
    uint32_t room = *response_len;
    return xov_request(
        ct_rq, pdb,
        [&](uint8_t *rec) {
            XovPassthruReq *r = reinterpret_cast<XovPassthruReq *>(rec);
            r->kind = XOV_PT_KIND_CT;
            r->req_len = (uint16_t)request_len;
            r->resp_len = (uint16_t)room;
            if (request_len != 0)
                memcpy(r->data, request, request_len);
        },
        [&](uint8_t *rec) {
            const XovPassthruReq *r = reinterpret_cast<const XovPassthruReq *>(rec);
            *response_len = r->resp_len;
            uint32_t n = r->resp_len < room ? r->resp_len : room;
            if (n != 0)
                memcpy(response, r->data, n);
        });
}

XOV_EXPORT uint32_t xovfcapi_send_els_passthru(XovPdb *pdb, const uint8_t *record, uint32_t record_len,
                                               uint8_t *response, uint32_t room)
{
    if (pdb == nullptr || record == nullptr || response == nullptr || record_len < XOV_ELS_HDR ||
        record_len > XOV_PT_LEN_MAX || room > XOV_PT_LEN_MAX) {
        xov_trace_h(XOV_DBG_ERR, els_rq.fn, xov_handle_of(pdb), "): invalid parameter.");
        return 1;
    }
    return xov_request(
        els_rq, pdb,
        [&](uint8_t *rec) {
            XovPassthruReq *r = reinterpret_cast<XovPassthruReq *>(rec);
            r->kind = XOV_PT_KIND_ELS;
            memcpy(&r->els, record, XOV_ELS_HDR);
            r->req_len = (uint16_t)record_len;
            r->resp_len = (uint16_t)room;
            memcpy(r->data, record + XOV_ELS_HDR, record_len - XOV_ELS_HDR);
        },
        [&](uint8_t *rec) { memcpy(response, reinterpret_cast<const XovPassthruReq *>(rec)->data, room); });
}

XOV_EXPORT uint32_t xovfcapi_send_rnid(XovPdb *pdb, const uint8_t *request, uint8_t *response, uint32_t room)
{
    if (request == nullptr || response == nullptr)
        return 6;
    if (room < XOV_RNID_ACC) {
        xov_trace_h(XOV_DBG_ERR, rnid_rq.fn, xov_handle_of(pdb), "): too small buffer.");
        return 16;
    }
    return xov_request(
        rnid_rq, pdb,
        [&](uint8_t *rec) { memcpy(reinterpret_cast<XovRnidReq *>(rec)->request, request, XOV_RNID_REQ); },
        [&](uint8_t *rec) { memcpy(response, reinterpret_cast<const XovRnidReq *>(rec)->accept, XOV_RNID_ACC); });
}

XOV_EXPORT uint32_t xovfcapi_set_rnid_info(XovPdb *pdb, const uint8_t *info, uint32_t len)
{
    if (info == nullptr)
        return 6;
    if (len < XOV_RNID_INFO_SET) {
        xov_trace_h(XOV_DBG_ERR, rnid_set_rq.fn, xov_handle_of(pdb), "): too small buffer.");
        return 16;
    }
    return xov_request(
        rnid_set_rq, pdb,
        [&](uint8_t *rec) { memcpy(reinterpret_cast<XovRnidInfoSetReq *>(rec)->info, info, XOV_RNID_INFO_SET); },
        [](uint8_t *) {});
}

XOV_EXPORT uint32_t xovfcapi_get_rnid_info(XovPdb *pdb, uint8_t *buf, uint32_t len)
{
    if (buf == nullptr && len != 0)
        return 6;
    uint32_t n = len < XOV_RNID_INFO_GET ? len : XOV_RNID_INFO_GET;
    return xov_request(
        rnid_get_rq, pdb, [](uint8_t *) {},
        [&](uint8_t *rec) {
            if (n != 0)
                memcpy(buf, reinterpret_cast<const XovRnidInfoGetReq *>(rec)->info, n);
        });
}

XOV_EXPORT uint32_t xovfcapi_mbx_passthru(XovPdb *pdb, XovMbxPayload *mbx)
{
    if (mbx == nullptr)
        return 6;
    return xov_request(
        mbx_rq, pdb, [&](uint8_t *rec) { memcpy(&reinterpret_cast<XovMbxReq *>(rec)->mbx, mbx, sizeof(*mbx)); },
        [&](uint8_t *rec) { memcpy(mbx, &reinterpret_cast<const XovMbxReq *>(rec)->mbx, sizeof(*mbx)); });
}

// ---------------------------------------------------------------------------
// Device-management entry points

XOV_EXPORT SDStatus SDSendCTPassThru(uint32_t handle, const void *request, uint32_t request_len, void *response,
                                     uint32_t response_len)
{
    static const char *fn = "SDSendCTPassThru";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    if (request_len > XOV_PT_LEN_MAX || response_len > XOV_PT_LEN_MAX || (request == nullptr && request_len != 0) ||
        (response == nullptr && response_len != 0)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    // The caller's length is by value: the returned length stays here.
    uint32_t len = response_len;
    uint32_t rc = xovfcapi_send_ct_passthru(pdb, request, request_len, response, &len);
    // 7 and 8: the response was longer or shorter than the room.
    SDStatus rval = (rc == 0 || rc == 7 || rc == 8) ? SD_OK : SDXlateNLXErr(rc, 0);
    return xov_sd_exit(fn, handle, rval);
}

XOV_EXPORT SDStatus SDSendElsPassThru(uint32_t handle, uint32_t, const FcAddress *addr, const void *data,
                                      uint32_t data_len, void *response, uint32_t *response_len, uint32_t command)
{
    static const char *fn = "SDSendElsPassThru";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    XovElsHeader hdr;
    if (addr == nullptr || !els_destination(addr, false, &hdr)) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Unsupported WW Address Type=", addr ? addr->AddressType : 0,
                        10);
        return SD_ERR_INVALID_PARAMETER;
    }
    if (data_len == 0 || data_len > XOV_ELS_DATA_MAX) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    if (data == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid request parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    if (response_len == nullptr || (*response_len != 0 && response == nullptr) ||
        *response_len > XOV_PT_LEN_MAX - XOV_ELS_CMD_WORD) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid response parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    uint32_t rec_len = 0;
    uint8_t *rec = els_record(hdr, (uint8_t)command, data, data_len, &rec_len);
    if (rec == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Req buf malloc failed.");
        return SD_ERR_OUT_OF_MEMORY;
    }
    SDStatus rval =
        els_exchange(pdb, fn, handle, rec, rec_len, static_cast<uint8_t *>(response), response_len, false);
    free(rec);
    return xov_sd_exit(fn, handle, rval);
}

XOV_EXPORT SDStatus SDSendElsEcho(uint32_t handle, uint32_t, const FcAddress *addr, const void *data, uint32_t len,
                                  void *response, uint32_t *response_len)
{
    static const char *fn = "SDSendElsEcho";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovElsHeader hdr;
    if (addr == nullptr || !els_destination(addr, true, &hdr)) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Unsupported WW Address Type=", addr ? addr->AddressType : 0,
                        10);
        return SD_ERR_INVALID_PARAMETER;
    }
    if (response_len == nullptr || *response_len != len || (len != 0 && (data == nullptr || response == nullptr)) ||
        len > XOV_PT_LEN_MAX - XOV_ELS_HDR - XOV_ELS_CMD_WORD) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid parameter");
        return SD_ERR_INVALID_PARAMETER;
    }
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    uint32_t rec_len = 0;
    uint8_t *rec = els_record(hdr, XOV_ELS_ECHO, data, len, &rec_len);
    if (rec == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Req buf malloc failed.");
        return SD_ERR_OUT_OF_MEMORY;
    }
    if (len != 0)
        memset(response, 0, len);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): initialization done.");
    SDStatus rval = els_exchange(pdb, fn, handle, rec, rec_len, static_cast<uint8_t *>(response), response_len, true);
    free(rec);
    return xov_sd_exit(fn, handle, rval);
}

XOV_EXPORT SDStatus SDMailboxPassthru(uint32_t handle, uint32_t, const uint16_t *mb_in, uint16_t count_in,
                                      uint16_t *mb_out, uint16_t count_out)
{
    static const char *fn = "SDMailboxPassthru";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    // The counts are signed: 0 or less moves no register.
    int16_t n_in = (int16_t)count_in, n_out = (int16_t)count_out;
    if (mb_in == nullptr || mb_out == nullptr || n_in > (int16_t)XOV_MBX_IN || n_out > (int16_t)XOV_MBX_OUT) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    if (mbx_refused(mb_in[0])) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Mailbox command not allowed. MbxCmd=", mb_in[0], 16);
        return SD_ERR_INVALID_REQUEST;
    }
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_INVALID_HANDLE;
    XovMbxPayload mbx;
    memset(&mbx, 0, sizeof(mbx));
    mbx.count_in = count_in;
    mbx.count_out = count_out;
    if (n_in > 0)
        memcpy(mbx.in, mb_in, (size_t)n_in * sizeof(uint16_t));
    uint32_t rc = xovfcapi_mbx_passthru(pdb, &mbx);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): mailbox passthru failed, status=", rc, 16);
        return xov_sd_exit(fn, handle, SDXlateNLXErr(rc, 0));
    }
    if (n_out > 0)
        memcpy(mb_out, mbx.out, (size_t)n_out * sizeof(uint16_t));
    return xov_sd_exit(fn, handle, SD_OK);
}
