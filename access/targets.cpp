// Remote ports and targets a port has discovered, and SCSI commands to a
// target's logical units: the pass-through by target id and by port name,
// INQUIRY, READ CAPACITY and REPORT LUNS with the one-by-one fallback when
// a target refuses REPORT LUNS.
#include <stdlib.h>
#include <string.h>

#include "xov_internal.h"

static uint32_t get32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// ---------------------------------------------------------------------------
// Discovered ports and targets

static uint32_t query_disc(const char *fn, uint64_t cb, uint32_t loop_off, XovPdb *pdb, uint16_t index,
                           uint8_t *out)
{
    if (out == nullptr)
        return 6;
    XovRequest rq = xov_plain_request(fn, "disc_cb", cb, false);
    return xov_request_78(
        rq, pdb, [&](uint8_t *rec) { reinterpret_cast<XovDiscReq *>(rec)->index = index; },
        [&](uint8_t *rec) {
            XovDiscRecord r = reinterpret_cast<XovDiscReq *>(rec)->rec;
            xovfcapi_fill_alpa(r.port_id, r.port_type, xov_get16(reinterpret_cast<uint8_t *>(&r) + loop_off));
            memcpy(out, &r, XOV_DISC_REC_SIZE);
        });
}

XOV_EXPORT uint32_t xovfcapi_query_discport(XovPdb *pdb, uint16_t index, uint8_t *rec)
{
    return query_disc("xovfcapi_query_discport", XOV_CB_DISC_PORT, XOV_DISC_PORT_LOOP_ID, pdb, index, rec);
}

XOV_EXPORT uint32_t xovfcapi_query_disctgt(XovPdb *pdb, uint16_t index, uint8_t *rec)
{
    return query_disc("xovfcapi_query_disctgt", XOV_CB_DISC_TARGET, XOV_DISC_TGT_LOOP_ID, pdb, index, rec);
}

// The first steps of the discovered port and target properties: the entry
// line, the port (not_found without one), the caller's record, and the
// driver's record of this index in a work buffer the caller frees. nullptr
// with *ret set, traced on the way out, when the call ends there.
static uint8_t *disc_entry(const char *fn, uint32_t handle, const void *prop, SDStatus not_found,
                           uint32_t (*query)(XovPdb *, uint16_t, uint8_t *), uint16_t index, XovPdb **pdb,
                           SDStatus *ret)
{
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (*pdb == nullptr) {
        *ret = xov_sd_exit(fn, handle, not_found);
        return nullptr;
    }
    if (prop == nullptr) {
        *ret = xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
        return nullptr;
    }
    uint8_t *rec = xov_alloc_work(fn, handle, XOV_DISC_REC_SIZE, "): mem alloc failed.");
    if (rec == nullptr) {
        *ret = xov_sd_exit(fn, handle, SD_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    uint32_t rc = query(*pdb, index, rec);
    if (!xov_status_ok78(rc)) {
        free(rec);
        *ret = xov_sd_exit(fn, handle, SDXlateNLXErr(rc, 0));
        return nullptr;
    }
    return rec;
}

XOV_EXPORT SDStatus SDGetDiscPortProperty(uint32_t handle, uint32_t unused1, uint16_t index, uint32_t unused2,
                                          DiscPortProperty *prop)
{
    static const char *fn = "SDGetDiscPortProperty";
    (void)unused1;
    (void)unused2;
    XovLibLock lock(false);
    XovPdb *pdb = nullptr;
    SDStatus ret = SD_OK;
    uint8_t *rec = disc_entry(fn, handle, prop, SD_ERR_INVALID_HANDLE, xovfcapi_query_discport, index, &pdb, &ret);
    if (rec == nullptr)
        return ret;
    memcpy(prop->WWNN, rec, 8);
    memcpy(prop->WWPN, rec + 8, 8);
    memcpy(prop->PortId, rec + 17, 3);
    prop->BusNumber = xov_get16(rec + 24);
    prop->TargetID = xov_get16(rec + 26);
    uint16_t type = xov_get16(rec + 20);
    if (type == 1 || type == 2)
        prop->PortType = (uint8_t)type;
    prop->TargetState = rec[22];
    uint8_t kind = rec[XOV_DISC_PORT_KIND];
    if (kind == 1 || kind == 2)
        prop->TargetType = kind;
    prop->LoopID = xov_get16(rec + XOV_DISC_PORT_LOOP_ID);
    free(rec);
    return xov_sd_exit(fn, handle, 0);
}

#define XOV_TGT_SCM_SIZE 256u
#define XOV_TGT_SCM_V2_SIZE 272u

XOV_EXPORT SDStatus SDGetDiscTargetProperty(uint32_t handle, uint32_t unused1, uint16_t index, uint32_t unused2,
                                            DiscTargetProperty *prop)
{
    static const char *fn = "SDGetDiscTargetProperty";
    (void)unused1;
    (void)unused2;
    XovLibLock lock(false);
    XovPdb *pdb = nullptr;
    SDStatus ret = SD_OK;
    uint8_t *rec = disc_entry(fn, handle, prop, SD_ERR_DEVICE_NOT_FOUND, xovfcapi_query_disctgt, index, &pdb, &ret);
    if (rec == nullptr)
        return ret;
    uint16_t state = xov_get16(rec + 22);
    if ((state & 0x3) == 0x1) {
        free(rec);
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): target not present.");
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    }
    memcpy(prop->WWNN, rec, 8);
    memcpy(prop->WWPN, rec + 8, 8);
    memcpy(prop->PortId, rec + 17, 3);
    prop->BusNumber = xov_get16(rec + 24);
    prop->TargetID = xov_get16(rec + 26);
    prop->PortType = rec[20];
    prop->TargetState = (uint8_t)state;
    uint8_t kind = rec[XOV_DISC_TGT_KIND];
    if (kind == 1 || kind == 2)
        prop->TargetType = kind;
    prop->LoopID = xov_get16(rec + XOV_DISC_TGT_LOOP_ID);

    bool extended = xov_is_extended_data_adapter(pdb);
    if ((pdb->features & 0x2) && extended) {
        uint8_t *scm = static_cast<uint8_t *>(calloc(1, XOV_TGT_SCM_SIZE));
        if (scm == nullptr) {
            free(rec);
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): pscm mem alloc failed.");
            return xov_sd_exit(fn, handle, SD_ERR_OUT_OF_MEMORY);
        }
        memcpy(scm, rec + 8, 8);
        uint32_t src = xovfcapi_get_target_scm(pdb, scm);
        if (!xov_status_ok78(src))
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): get target scm failed. status=", src, 16);
        prop->ScmCurrentEvents = xov_get16(scm + 8);
        prop->ScmLinkIntegrityEventType = xov_get16(scm + 20);
        prop->ScmLinkIntegrityThreshold = get32(scm + 24);
        prop->ScmDeliveryReason = xov_get16(scm + 52);
        prop->ScmCongestionEventType = xov_get16(scm + 116);
        prop->ScmCongestionEventPeriod = get32(scm + 120);
        free(scm);
    }
    if ((pdb->features & 0x8) && extended) {
        uint8_t *scm = static_cast<uint8_t *>(calloc(1, XOV_TGT_SCM_V2_SIZE));
        if (scm == nullptr) {
            free(rec);
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): pscmv2 mem alloc failed.");
            return xov_sd_exit(fn, handle, SD_ERR_OUT_OF_MEMORY);
        }
        memcpy(scm, rec + 8, 8);
        uint32_t src = xovfcapi_get_target_scm_v2(pdb, scm);
        if (!xov_status_ok78(src))
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): get target scm v2 failed. status=", src, 16);
        prop->ScmCurrentState = scm[200];
        prop->ScmLinkIntegrityEvents = (scm[205] >> 2) & 1;
        prop->ScmV2Word = xov_get16(scm + 206);
        prop->ScmSecondsSinceLastEvent = get32(scm + 201);
        free(scm);
    }
    free(rec);
    return xov_sd_exit(fn, handle, 0);
}

// ---------------------------------------------------------------------------
// SCSI pass-through

XOV_EXPORT uint32_t xovfcapi_send_fc_scsipt(XovPdb *pdb, XovScsiReq *req)
{
    if (req == nullptr)
        return 6;
    req->host_no = pdb ? pdb->host_no : 0;
    return (uint32_t)vmk_MgmtUserCallbackInvokeInt(xov_fcapi_handle, 0, XOV_CB_SCSI_PT, 1, req);
}

static uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The data part of a request: direction, length and write data.
static void set_data(XovScsiReq *req, const char *fn, uint32_t handle, const void *wbuf, uint32_t wlen,
                     uint32_t rlen, bool read)
{
    if (wbuf != nullptr) {
        xov_trace_h(XOV_DBG_TRACE, fn, handle, "): received Write cmd.");
        req->direction = XOV_SCSI_DIR_WRITE;
        req->data_len = min_u32(wlen, XOV_SCSI_MAX_DATA);
        memcpy(req->data, wbuf, req->data_len);
    } else if (read) {
        xov_trace_h(XOV_DBG_TRACE, fn, handle, "): received Read cmd.");
        req->direction = XOV_SCSI_DIR_READ;
        req->data_len = min_u32(rlen, XOV_SCSI_MAX_DATA);
    } else {
        xov_trace_h(XOV_DBG_TRACE, fn, handle, "): received No data xfer cmd.");
        req->direction = XOV_SCSI_DIR_NONE;
        req->data_len = 0;
    }
}

XOV_EXPORT uint32_t xovfcapi_send_scsipt_n(XovPdb *pdb, const XovScsiAddr *addr, const uint8_t *cdb,
                                           uint32_t cdb_len, const void *wbuf, uint32_t wlen, void *rbuf,
                                           uint32_t *rlen, uint8_t *sense, uint32_t *sense_len,
                                           uint8_t *scsi_status)
{
    static const char *fn = "xovfcapi_send_scsipt_n";
    uint32_t handle = xov_handle_of(pdb);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovScsiReq *req = static_cast<XovScsiReq *>(calloc(1, sizeof(XovScsiReq)));
    if (req == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): scsi_pass_cb alloc failed.");
        return 17;
    }
    if (addr == nullptr || cdb == nullptr || cdb_len > XOV_SCSI_MAX_CDB || (wbuf != nullptr && rbuf != nullptr) ||
        (rbuf != nullptr && rlen == nullptr)) {
        free(req);
        return 6;
    }
    uint32_t room = sense_len ? min_u32(*sense_len, XOV_SCSI_MAX_SENSE) : 0;
    if (sense == nullptr)
        room = 0;
    req->cdb_len = (uint8_t)cdb_len;
    memcpy(req->cdb, cdb, cdb_len);
    req->sense_len = (uint16_t)room;
    req->addressing = 0;
    req->bus = addr->bus;
    req->target_id = addr->target_id;
    req->lun = addr->lun;
    set_data(req, fn, handle, wbuf, wlen, rlen ? *rlen : 0, rbuf != nullptr);

    uint32_t transport = xovfcapi_send_fc_scsipt(pdb, req);
    if (transport != 0) {
        if (xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): vmkMgmt callback failed. status=", transport, 16, 0);
            xovfcapi_dbg_print(nullptr, " cb_status=", req->status, 16, 1);
        }
        free(req);
        return transport;
    }
    uint32_t status = req->status;
    if (status == 0 || status == 7 || status == 8 || status == 15)
        *scsi_status = status == 15 ? (uint8_t)req->scsi_status : 0;
    else
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): bad status=", status, 16);
    if (*scsi_status & 0x2) {
        uint32_t n = min_u32(room, req->sense_len);
        memcpy(sense, req->sense, n);
        *sense_len = n;
    }
    if (rbuf != nullptr && xov_status_ok78(status)) {
        uint32_t n = min_u32(min_u32(req->data_len, *rlen), XOV_SCSI_MAX_DATA);
        memcpy(rbuf, req->data, n);
        *rlen = n;
    }
    free(req);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", status, 16);
    return status;
}

XOV_EXPORT uint32_t xovfcapi_send_fc_scsipt_n(XovPdb *pdb, const XovFcAddr *addr, const uint8_t *cdb,
                                              uint32_t cdb_len, const void *wbuf, uint32_t wlen, void *rbuf,
                                              uint32_t rlen, uint8_t *sense, uint32_t *sense_len,
                                              uint32_t *scsi_status)
{
    static const char *fn = "xovfcapi_send_fc_scsipt_n";
    uint32_t handle = xov_handle_of(pdb);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovScsiReq *req = static_cast<XovScsiReq *>(calloc(1, sizeof(XovScsiReq)));
    if (req == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): scsi_pass_cb alloc failed.");
        return 17;
    }
    if (addr == nullptr || cdb == nullptr || cdb_len > XOV_SCSI_MAX_CDB || (wbuf != nullptr && rbuf != nullptr)) {
        free(req);
        return 6;
    }
    uint32_t room = (sense != nullptr && sense_len != nullptr) ? min_u32(*sense_len, XOV_SCSI_MAX_SENSE) : 0;
    req->addressing = 1;
    req->cdb_len = (uint8_t)cdb_len;
    memcpy(req->cdb, cdb, cdb_len);
    req->sense_len = (uint16_t)room;
    memcpy(req->wwpn, addr->wwpn, 8);
    req->fc_lun = addr->lun;
    set_data(req, fn, handle, wbuf, wlen, rlen, rbuf != nullptr);

    uint32_t transport = xovfcapi_send_fc_scsipt(pdb, req);
    uint32_t status = req->status;
    uint32_t result;
    if (status != 0 && status != 7 && status != 8) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): cmd failed. status=", status, 16);
        *scsi_status = req->scsi_status;
        result = status;
    } else if (transport != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): callback failed. errno=", transport, 16);
        result = 1;
    } else {
        *scsi_status = req->scsi_status;
        result = status;
    }
    // Read data is handed back whatever the driver status says.
    if (rbuf != nullptr && transport == 0)
        memcpy(rbuf, req->data, min_u32(min_u32(req->data_len, rlen), XOV_SCSI_MAX_DATA));
    if (transport == 0 && req->scsi_status == 2) {
        uint32_t n = min_u32(room, req->sense_len);
        memcpy(sense, req->sense, n);
        *sense_len = n;
        *scsi_status = 2;
    }
    free(req);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", result, 16);
    return result;
}

// The two pass-through calls without the lock and the handle lookup, for
// the ready-made commands and the enumeration fallback.
static SDStatus pass_thru(const char *fn, XovPdb *pdb, const ScsiAddress *addr, const uint8_t *cdb,
                          uint32_t cdb_len, const void *wbuf, uint32_t wlen, void *rbuf, uint32_t rlen,
                          uint8_t *sense, uint32_t sense_len)
{
    uint32_t handle = xov_handle_of(pdb);
    if (cdb_len > XOV_SCSI_MAX_CDB) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): invalid cdb length=", cdb_len, 10);
        return SD_ERR_INVALID_PARAMETER;
    }
    if (wbuf == nullptr && rbuf == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid direction. No valid buffer pointers.");
        return SD_ERR_INVALID_PARAMETER;
    }
    if (addr == nullptr || cdb == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    if (sense != nullptr)
        memset(sense, 0, sense_len);
    XovScsiAddr a = {0, addr->TargetId, addr->Lun};
    uint8_t scsi_status = 0;
    uint32_t n = rlen;
    uint32_t sl = sense_len;
    uint32_t rc = xovfcapi_send_scsipt_n(pdb, &a, cdb, cdb_len, wbuf, wlen, rbuf, &n, sense, &sl, &scsi_status);
    if (xov_status_ok78(rc))
        return 0;
    return SDXlateNLXErr(rc, scsi_status);
}

static SDStatus pass_thru_fc(const char *fn, XovPdb *pdb, const FcAddress *addr, const uint8_t *cdb,
                             uint32_t cdb_len, const void *wbuf, uint32_t wlen, void *rbuf, uint32_t rlen,
                             uint8_t *sense, uint32_t sense_len)
{
    uint32_t handle = xov_handle_of(pdb);
    if (cdb_len > XOV_SCSI_MAX_CDB) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Invalid cdb length=", cdb_len, 10);
        return SD_ERR_INVALID_PARAMETER;
    }
    if (addr == nullptr || cdb == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    if (addr->AddressType != SD_ADDRESS_WWPN) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Unsupported WW Address Type=", addr->AddressType, 10);
        return SD_ERR_INVALID_PARAMETER;
    }
    XovNvmeTgt *tgt = xovfcapi_get_nvme_tgt(pdb, 2, addr->Name);
    if (tgt != nullptr)
        return xovfcapi_send_nvme_scsi_passthru_fc(pdb, tgt, addr->Lun, cdb, cdb_len, wbuf, wlen, rbuf, rlen,
                                                   sense, sense_len);
    XovFcAddr a = {};
    memcpy(a.wwpn, addr->Name, 8);
    a.lun = addr->Lun;
    uint32_t scsi_status = 0;
    uint32_t sl = sense_len;
    uint32_t rc =
        xovfcapi_send_fc_scsipt_n(pdb, &a, cdb, cdb_len, wbuf, wlen, rbuf, rlen, sense, &sl, &scsi_status);
    if (xov_status_ok78(rc))
        return 0;
    return SDXlateNLXErr(rc, scsi_status);
}

XOV_EXPORT SDStatus SDSendScsiPassThru(uint32_t handle, ScsiAddress *addr, const uint8_t *cdb, uint32_t cdb_len,
                                       const void *write_buf, uint32_t write_len, void *read_buf,
                                       uint32_t read_len, uint8_t *sense, uint32_t sense_len)
{
    static const char *fn = "SDSendScsiPassThru";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_HANDLE);
    return xov_sd_exit(fn, handle,
                   pass_thru(fn, pdb, addr, cdb, cdb_len, write_buf, write_len, read_buf, read_len, sense,
                             sense_len));
}

XOV_EXPORT SDStatus SDSendScsiPassThruFC(uint32_t handle, FcAddress *addr, const uint8_t *cdb, uint32_t cdb_len,
                                         const void *write_buf, uint32_t write_len, void *read_buf,
                                         uint32_t read_len, uint8_t *sense, uint32_t sense_len)
{
    static const char *fn = "SDSendScsiPassThruFC";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_HANDLE);
    return xov_sd_exit(fn, handle,
                   pass_thru_fc(fn, pdb, addr, cdb, cdb_len, write_buf, write_len, read_buf, read_len, sense,
                                sense_len));
}

// ---------------------------------------------------------------------------
// Ready-made commands

// One SCSI address form: by target id and LUN, or by port name.
struct Target {
    XovPdb *pdb;
    ScsiAddress *scsi;
    FcAddress *fc;

    void set_lun(uint16_t lun)
    {
        if (scsi)
            scsi->Lun = lun;
        else
            fc->Lun = lun;
    }
    SDStatus send(const char *fn, const uint8_t *cdb, uint32_t cdb_len, void *rbuf, uint32_t rlen, uint8_t *sense,
                  uint32_t sense_len) const
    {
        if (scsi)
            return pass_thru(fn, pdb, scsi, cdb, cdb_len, nullptr, 0, rbuf, rlen, sense, sense_len);
        return pass_thru_fc(fn, pdb, fc, cdb, cdb_len, nullptr, 0, rbuf, rlen, sense, sense_len);
    }
};

static SDStatus inquiry(const char *fn, const Target &t, void *rbuf, uint32_t rlen, uint8_t *sense,
                        uint32_t sense_len)
{
    uint8_t cdb[6] = {0x12, 0, 0, 0, (uint8_t)min_u32(rlen, 255), 0};
    return t.send(fn, cdb, sizeof(cdb), rbuf, rlen, sense, sense_len);
}

static const uint8_t kReadCap10[10] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Sends through a 256-byte work sense buffer and copies it to the caller.
static SDStatus with_work_sense(const char *fn, uint32_t handle, const Target &t, const uint8_t *cdb,
                                uint32_t cdb_len, void *rbuf, uint32_t rlen, uint8_t *sense, uint32_t sense_len,
                                uint8_t *work)
{
    SDStatus rc = t.send(fn, cdb, cdb_len, rbuf, rlen, work, XOV_SCSI_MAX_SENSE);
    if (sense != nullptr && sense_len != 0) {
        memcpy(sense, work, min_u32(sense_len, XOV_SCSI_MAX_SENSE));
        if (xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): dump sense buf", 0, 0, 1);
            xovfcapi_dbg_dump("", work, 8, min_u32(sense_len, XOV_SCSI_MAX_SENSE));
        }
    }
    return rc;
}

static SDStatus read_capacity(const char *fn, uint32_t handle, const Target &t, void *rbuf, uint32_t rlen,
                              uint8_t *sense, uint32_t sense_len)
{
    if (t.fc != nullptr)
        return t.send(fn, kReadCap10, sizeof(kReadCap10), rbuf, rlen, sense, sense_len);
    uint8_t *work = static_cast<uint8_t *>(calloc(1, XOV_SCSI_MAX_SENSE));
    if (work == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    SDStatus rc = with_work_sense(fn, handle, t, kReadCap10, sizeof(kReadCap10), rbuf, rlen, sense, sense_len, work);
    free(work);
    return rc;
}

#define XOV_ENUM_LUNS 256u

// Finds the LUNs one by one and writes them in the REPORT LUNS format.
static SDStatus enumerate_luns(const char *fn, uint32_t handle, Target &t, uint8_t *list, uint32_t list_len)
{
    bool *present = static_cast<bool *>(calloc(XOV_ENUM_LUNS, sizeof(bool)));
    if (present == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    uint8_t cap[8];
    uint8_t inq[36];
    uint8_t sense[XOV_SCSI_MAX_SENSE];
    uint32_t found = 0;
    for (uint32_t lun = 0; lun < XOV_ENUM_LUNS; lun++) {
        t.set_lun((uint16_t)lun);
        if (t.fc != nullptr) {
            memset(inq, 0, sizeof(inq));
            if (inquiry(fn, t, inq, sizeof(inq), sense, sizeof(sense)) == 0) {
                if (inq[0] == 0x20)
                    continue;
                if (inq[0] == 0x7F) {
                    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): Inquiry terminate at lun=", lun, 10);
                    break;
                }
            }
        }
        if (t.send(fn, kReadCap10, sizeof(kReadCap10), cap, sizeof(cap), sense, sizeof(sense)) == 0) {
            present[lun] = true;
            found++;
        }
    }
    xov_trace_num(XOV_DBG_TRACE, fn, ": Lun cnt=", found, 10);
    uint32_t len = 8 * found;
    xov_trace_num(XOV_DBG_TRACE, fn, ": Lun list len=", len, 10);
    uint8_t hdr[4] = {(uint8_t)(len >> 24), (uint8_t)(len >> 16), (uint8_t)(len >> 8), (uint8_t)len};
    memcpy(list, hdr, min_u32(4, list_len));
    uint32_t entry = 0;
    for (uint32_t lun = 0; lun < XOV_ENUM_LUNS; lun++) {
        if (!present[lun])
            continue;
        uint8_t e[8] = {0, (uint8_t)lun, 0, 0, 0, 0, 0, 0};
        uint32_t at = 8 + 8 * entry;
        if (at < list_len)
            memcpy(list + at, e, min_u32(8, list_len - at));
        if (xov_dbg_on(XOV_DBG_TRACE)) {
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): setting entry=", entry, 10, 0);
            xovfcapi_dbg_print(nullptr, " with LUN=", lun, 10, 1);
        }
        entry++;
    }
    free(present);
    return SD_ERR_NOT_FROM_DEVICE;
}

static SDStatus report_luns(const char *fn, uint32_t handle, Target &t, void *list, uint32_t list_len,
                            uint8_t *sense, uint32_t sense_len)
{
    uint8_t cdb[12] = {0xA0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       (uint8_t)(list_len >> 24),
                       (uint8_t)(list_len >> 16),
                       (uint8_t)(list_len >> 8),
                       (uint8_t)list_len,
                       0,
                       0};
    uint8_t *work = static_cast<uint8_t *>(calloc(1, XOV_SCSI_MAX_SENSE));
    if (work == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    SDStatus rc = with_work_sense(fn, handle, t, cdb, sizeof(cdb), list, list_len, sense, sense_len, work);
    bool illegal = (work[0] & 0x7F) == 0x70 && (work[2] & 0x0F) == 5;
    free(work);
    if (!illegal) {
        xov_trace_h(XOV_DBG_TRACE, fn, handle, "): RLC executed.");
        return rc;
    }
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): RLC failed. Enumerating.");
    if (list == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    return enumerate_luns(fn, handle, t, static_cast<uint8_t *>(list), list_len);
}

// Shared frame of the six ready-made calls.
template <typename Body>
static SDStatus ready_made(const char *fn, uint32_t handle, Body body)
{
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_HANDLE);
    return xov_sd_exit(fn, handle, body(pdb));
}

XOV_EXPORT SDStatus SDSendScsiInquiryCmd(uint32_t handle, ScsiAddress *addr, void *read_buf, uint32_t read_len,
                                         uint8_t *sense, uint32_t sense_len)
{
    static const char *fn = "SDSendScsiInquiryCmd";
    return ready_made(fn, handle, [&](XovPdb *pdb) {
        Target t = {pdb, addr, nullptr};
        return inquiry(fn, t, read_buf, read_len, sense, sense_len);
    });
}

XOV_EXPORT SDStatus SDSendScsiInquiryCmdFC(uint32_t handle, FcAddress *addr, void *read_buf, uint32_t read_len,
                                           uint8_t *sense, uint32_t sense_len)
{
    static const char *fn = "SDSendScsiInquiryCmdFC";
    return ready_made(fn, handle, [&](XovPdb *pdb) {
        Target t = {pdb, nullptr, addr};
        return inquiry(fn, t, read_buf, read_len, sense, sense_len);
    });
}

XOV_EXPORT SDStatus SDSendScsiReadCapacityCmd(uint32_t handle, ScsiAddress *addr, void *read_buf,
                                              uint32_t read_len, uint8_t *sense, uint32_t sense_len)
{
    static const char *fn = "SDSendScsiReadCapacityCmd";
    return ready_made(fn, handle, [&](XovPdb *pdb) {
        Target t = {pdb, addr, nullptr};
        return read_capacity(fn, handle, t, read_buf, read_len, sense, sense_len);
    });
}

XOV_EXPORT SDStatus SDSendScsiReadCapacityCmdFC(uint32_t handle, FcAddress *addr, void *read_buf,
                                                uint32_t read_len, uint8_t *sense, uint32_t sense_len)
{
    static const char *fn = "SDSendScsiReadCapacityCmdFC";
    return ready_made(fn, handle, [&](XovPdb *pdb) {
        Target t = {pdb, nullptr, addr};
        return read_capacity(fn, handle, t, read_buf, read_len, sense, sense_len);
    });
}

XOV_EXPORT SDStatus SDSendScsiReportLunsCmd(uint32_t handle, ScsiAddress *addr, void *list, uint32_t list_len,
                                            uint8_t *sense, uint32_t sense_len)
{
    static const char *fn = "SDSendScsiReportLunsCmd";
    return ready_made(fn, handle, [&](XovPdb *pdb) {
        if (addr == nullptr)
            return SD_ERR_INVALID_PARAMETER;
        Target t = {pdb, addr, nullptr};
        return report_luns(fn, handle, t, list, list_len, sense, sense_len);
    });
}

XOV_EXPORT SDStatus SDSendScsiReportLunsCmdFC(uint32_t handle, FcAddress *addr, void *list, uint32_t list_len,
                                              uint8_t *sense, uint32_t sense_len)
{
    static const char *fn = "SDSendScsiReportLunsCmdFC";
    return ready_made(fn, handle, [&](XovPdb *pdb) {
        if (addr == nullptr)
            return SD_ERR_INVALID_PARAMETER;
        Target t = {pdb, nullptr, addr};
        return report_luns(fn, handle, t, list, list_len, sense, sense_len);
    });
}

// ---------------------------------------------------------------------------
// LUN numbers, the target LUN data list and WWPN lookups

XOV_EXPORT uint32_t xovfcapi_get_lun_addr(const uint8_t *lun)
{
    if (lun == nullptr)
        return 0xFFFFFFFFu;
    switch (lun[0] >> 6) {
    case 0: return lun[1];
    case 1: return (uint32_t)(lun[0] & 0x3F) * 256u + lun[1];
    case 2: return lun[1] & 0x1Fu;
    default: return 0xFFFFFFFFu;
    }
}

XOV_EXPORT uint32_t xovfcapi_get_tgt_lun_data_list(XovPdb *pdb, uint8_t *buf, uint32_t len)
{
    if (buf == nullptr)
        return 6;
    XovRequest rq = xov_plain_request("xovfcapi_get_tgt_lun_data_list", "tgt_lun_cb", XOV_CB_TGT_LUN_LIST, true);
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { reinterpret_cast<XovTgtLunListReq *>(rec)->length = len; },
        [&](uint8_t *rec) {
            const XovTgtLunListReq *r = reinterpret_cast<const XovTgtLunListReq *>(rec);
            memcpy(buf, r->data, min_u32(min_u32(r->length, len), XOV_TGT_LUN_DATA_MAX));
        });
}

XOV_EXPORT uint32_t xovfcapi_wwpn_to_scsiaddr(XovPdb *pdb, const uint8_t *wwpn, uint32_t count, uint8_t *addr)
{
    if (wwpn == nullptr || addr == nullptr)
        return 6;
    XovRequest rq = xov_plain_request("xovfcapi_wwpn_to_scsiaddr", "wwpn_cb", XOV_CB_WWPN_TO_SCSIADDR, true);
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { memcpy(reinterpret_cast<XovWwpnScsiAddrReq *>(rec)->wwpn, wwpn, min_u32(count, 8)); },
        [&](uint8_t *rec) {
            const XovWwpnScsiAddrReq *r = reinterpret_cast<const XovWwpnScsiAddrReq *>(rec);
            memcpy(addr, &r->bus_target, 4);
            memcpy(addr + 4, &r->word, 2);
        });
}
