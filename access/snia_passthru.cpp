// SNIA vendor entry points that carry a caller's request to a remote port
// or target: CT pass-through, RNID, the SCSI commands, the FCP target
// mapping and the read link error status.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "snia_internal.h"

namespace {

uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

void dump(const char *fn, uint32_t handle, const char *title, const void *data, uint32_t len)
{
    if (!xov_dbg_on(XOV_DBG_ERR))
        return;
    xovfcapi_dbg_print(fn, "(", handle, 10, 0);
    xovfcapi_dbg_print(nullptr, title, 0, 0, 1);
    xovfcapi_dbg_dump("", data, 8, len);
}

} // namespace

// ---------------------------------------------------------------------------
// CT pass-through

XOV_EXPORT HBA_STATUS xovhba_SendCTPassThru(HBA_HANDLE handle, void *req, HBA_UINT32 req_size, void *rsp,
                                            HBA_UINT32 rsp_size)
{
    static const char *fn = "xovhba_SendCTPassThru";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (req == nullptr || (rsp == nullptr && rsp_size != 0))
            return HBA_STATUS_ERROR_ARG;
        uint32_t len = rsp_size; // the caller never learns the response length
        uint32_t rc = xovfcapi_send_ct_passthru(pdb, req, req_size, rsp, &len);
        if (!xov_status_ok78(rc))
            return xov_snia_failed(fn, handle, "): ct passthru failed. stat=", rc, 0);
        return HBA_STATUS_OK;
    });
}

XOV_EXPORT HBA_STATUS xovhba_SendCTPassThruV2(HBA_HANDLE handle, HBA_WWN port_wwn, void *req, HBA_UINT32 req_size,
                                              void *rsp, HBA_UINT32 *rsp_size)
{
    static const char *fn = "xovhba_SendCTPassThruV2";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (memcmp(port_wwn.wwn, pdb->wwpn, 8) != 0) {
            dump(fn, handle, "): got invalid WWN=", port_wwn.wwn, 8);
            return HBA_STATUS_ERROR_ILLEGAL_WWN;
        }
        if (req == nullptr || rsp_size == nullptr || (rsp == nullptr && *rsp_size != 0))
            return HBA_STATUS_ERROR_ARG;
        uint32_t rc = xovfcapi_send_ct_passthru(pdb, req, req_size, rsp, rsp_size);
        return rc == 0 ? HBA_STATUS_OK : xovfcapi_translate_to_capi_status(rc, 0);
    });
}

// ---------------------------------------------------------------------------
// RNID

#define XOV_RNID_REQ_SIZE 80u
#define XOV_RNID_SET_SIZE 84u
#define XOV_RNID_GET_SIZE 52u
#define XOV_RNID_FORMAT_TOPOLOGY 0xDFu

XOV_EXPORT HBA_STATUS xovhba_SendRNID(HBA_HANDLE handle, HBA_WWN wwn, HBA_WWNTYPE kind, void *rsp,
                                      HBA_UINT32 *rsp_size)
{
    static const char *fn = "xovhba_SendRNID";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        uint8_t *req = xov_alloc_work(fn, handle, XOV_RNID_REQ_SIZE, "): mem alloc failed.");
        if (req == nullptr)
            return HBA_STATUS_ERROR;
        // Read as a number: a caller may pass any value.
        uint32_t k;
        static_assert(sizeof k == sizeof kind, "address kind");
        memcpy(&k, &kind, sizeof k);
        if ((k != NODE_WWN && k != PORT_WWN) || rsp == nullptr || rsp_size == nullptr) {
            free(req);
            return HBA_STATUS_ERROR_ARG;
        }
        memcpy(req, wwn.wwn, 8);
        uint16_t type = k == NODE_WWN ? 1 : 2;
        memcpy(req + 8, &type, 2);
        req[14] = XOV_RNID_FORMAT_TOPOLOGY;
        uint32_t rc = xovfcapi_send_rnid(pdb, req, static_cast<uint8_t *>(rsp), *rsp_size);
        free(req);
        if (!xov_status_ok78(rc))
            return xov_snia_failed(fn, handle, "): send rnid failed. stat=", rc, 0);
        return HBA_STATUS_OK;
    });
}

XOV_EXPORT HBA_STATUS xovhba_SetRNIDMgmtInfo(HBA_HANDLE handle, HBA_MGMTINFO *info)
{
    static const char *fn = "xovhba_SetRNIDMgmtInfo";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (info == nullptr)
            return HBA_STATUS_ERROR_ARG;
        uint8_t rec[XOV_RNID_SET_SIZE] = {};
        memcpy(rec, &info->IPVersion, 2);
        memcpy(rec + 2, &info->UDPPort, 2);
        memcpy(rec + 4, info->IPAddress, 16);
        uint32_t rc = xovfcapi_set_rnid_info(pdb, rec, sizeof rec);
        if (!xov_status_ok78(rc))
            return xov_snia_failed(fn, handle, "): setr rnid info failed. stat=", rc, 0);
        return HBA_STATUS_OK;
    });
}

XOV_EXPORT HBA_STATUS xovhba_GetRNIDMgmtInfo(HBA_HANDLE handle, HBA_MGMTINFO *info)
{
    static const char *fn = "xovhba_GetRNIDMgmtInfo";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (info == nullptr)
            return HBA_STATUS_ERROR_ARG;
        uint8_t rec[XOV_RNID_GET_SIZE] = {};
        uint32_t rc = xovfcapi_get_rnid_info(pdb, rec, sizeof rec);
        HBA_STATUS ret = HBA_STATUS_OK;
        if (!xov_status_ok78(rc))
            ret = xov_snia_failed(fn, handle, "): get rnid info failed. stat=", rc, 0);
        // Copied whatever the status: the record was zeroed first.
        uint8_t *out = reinterpret_cast<uint8_t *>(info);
        memcpy(out, rec, 8);
        memcpy(out + 8, rec + 16, 36);
        return ret;
    });
}

// ---------------------------------------------------------------------------
// SCSI commands

namespace {

// The LUN of an 8-byte FCP LUN as it lies in memory. Flat-space LUNs lose
// their addressing bits, as xovfcapi_get_lun_addr takes them.
uint16_t scsi_lun(HBA_UINT64 fcp_lun)
{
    uint8_t b[8];
    memcpy(b, &fcp_lun, 8);
    if (b[0] & 0x40)
        return (uint16_t)((b[0] & 0x3F) * 256u + b[1]);
    return b[1];
}

// The SCSI address of a target port; false with *status set when the
// driver does not know it.
bool target_address(const char *fn, XovPdb *pdb, const HBA_WWN &wwn, uint16_t lun, XovScsiAddr *addr,
                    HBA_STATUS *status)
{
    uint8_t raw[6] = {};
    uint32_t rc = xovfcapi_wwpn_to_scsiaddr(pdb, wwn.wwn, 8, raw);
    if (rc != 0) {
        *status = xov_snia_failed(fn, pdb->apihandle, "): wwpn to scsiaddr failed. status=", rc, 0);
        return false;
    }
    memcpy(addr, raw, sizeof raw);
    addr->lun = lun;
    return true;
}

// The common SCSI step: the caller's size variables are not updated.
HBA_STATUS scsi_pass_thru(const char *fn, XovPdb *pdb, const XovScsiAddr &addr, const uint8_t *cdb,
                          uint32_t cdb_len, void *rsp, uint32_t rsp_size, void *sense, uint32_t sense_size)
{
    uint32_t handle = pdb->apihandle;
    if (xov_dbg_on(XOV_DBG_TRACE)) {
        xovfcapi_dbg_print(fn, "(", handle, 10, 0);
        xovfcapi_dbg_print(nullptr, ") entered. Tgt=", addr.target_id, 10, 0);
        xovfcapi_dbg_print(nullptr, " LUN=", addr.lun, 10, 1);
    }
    if (sense != nullptr)
        memset(sense, 0, sense_size);
    if (rsp == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid direction. No valid buffer pointers.");
        return HBA_STATUS_ERROR;
    }
    dump(fn, handle, ": before SendScsiPassThru callback. CDB=", cdb, cdb_len);
    uint32_t rlen = rsp_size;
    uint32_t slen = sense != nullptr ? sense_size : 0;
    uint8_t scsi_status = 0;
    uint32_t rc = xovfcapi_send_scsipt_n(pdb, &addr, cdb, cdb_len, nullptr, 0, rsp, &rlen,
                                         static_cast<uint8_t *>(sense), &slen, &scsi_status);
    if (!xov_status_ok78(rc)) {
        if (xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): scsi passthru failed. status=", rc, 16, 0);
            xovfcapi_dbg_print(nullptr, " scsi_status=", scsi_status, 16, 1);
        }
        return xovfcapi_translate_to_capi_status(rc, scsi_status);
    }
    dump(fn, handle, ": after SendScsiPassThru callback. RspBuffer=", rsp, min_u32(rlen, rsp_size));
    return HBA_STATUS_OK;
}

void inquiry_cdb(uint8_t cdb[6], uint8_t b1, uint8_t b2, uint32_t rsp_size)
{
    cdb[0] = 0x12;
    cdb[1] = b1;
    cdb[2] = b2;
    cdb[3] = 0;
    cdb[4] = (uint8_t)min_u32(rsp_size, 255);
    cdb[5] = 0;
}

void read_capacity_cdb(uint8_t cdb[10], HBA_UINT64 fcp_lun)
{
    uint8_t b[8];
    memcpy(b, &fcp_lun, 8);
    memset(cdb, 0, 10);
    cdb[0] = 0x25;
    cdb[1] = (uint8_t)((b[1] & 0x07) << 5);
}

} // namespace

XOV_EXPORT HBA_STATUS xovhba_SendScsiInquiry(HBA_HANDLE handle, HBA_WWN port_wwn, HBA_UINT64 fcp_lun, HBA_UINT8 evpd,
                                             HBA_UINT32 page, void *rsp, HBA_UINT32 rsp_size, void *sense,
                                             HBA_UINT32 sense_size)
{
    static const char *fn = "xovhba_SendScsiInquiry";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        XovScsiAddr addr;
        HBA_STATUS st;
        if (!target_address(fn, pdb, port_wwn, scsi_lun(fcp_lun), &addr, &st))
            return st;
        uint8_t cdb[6];
        inquiry_cdb(cdb, evpd ? 1 : 0, evpd ? (uint8_t)page : 0, rsp_size);
        return scsi_pass_thru(fn, pdb, addr, cdb, sizeof cdb, rsp, rsp_size, sense, sense_size);
    });
}

// The SCSI status and sizes go through the caller's pointers here; the
// result is translated as every other SCSI entry point's.
XOV_EXPORT HBA_STATUS xovhba_ScsiInquiryV2(HBA_HANDLE handle, HBA_WWN, HBA_WWN target_wwn, HBA_UINT64 fcp_lun,
                                           HBA_UINT8 cdb1, HBA_UINT8 cdb2, void *rsp, HBA_UINT32 *rsp_size,
                                           HBA_UINT8 *scsi_status, void *sense, HBA_UINT32 *sense_size)
{
    static const char *fn = "xovhba_ScsiInquiryV2";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (rsp == nullptr || rsp_size == nullptr || scsi_status == nullptr ||
            (sense != nullptr && sense_size == nullptr))
            return HBA_STATUS_ERROR_ARG;
        XovScsiAddr addr;
        HBA_STATUS st;
        if (!target_address(fn, pdb, target_wwn, scsi_lun(fcp_lun), &addr, &st))
            return st;
        uint8_t cdb[6];
        inquiry_cdb(cdb, cdb1, cdb2, *rsp_size);
        *scsi_status = 0;
        uint32_t rc = xovfcapi_send_scsipt_n(pdb, &addr, cdb, sizeof cdb, nullptr, 0, rsp, rsp_size,
                                             static_cast<uint8_t *>(sense), sense_size, scsi_status);
        return xov_status_ok78(rc) ? HBA_STATUS_OK : xovfcapi_translate_to_capi_status(rc, *scsi_status);
    });
}

XOV_EXPORT HBA_STATUS xovhba_SendReadCapacity(HBA_HANDLE handle, HBA_WWN port_wwn, HBA_UINT64 fcp_lun, void *rsp,
                                              HBA_UINT32 rsp_size, void *sense, HBA_UINT32 sense_size)
{
    static const char *fn = "xovhba_SendReadCapacity";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        XovScsiAddr addr;
        HBA_STATUS st;
        if (!target_address(fn, pdb, port_wwn, scsi_lun(fcp_lun), &addr, &st))
            return st;
        uint8_t cdb[10];
        read_capacity_cdb(cdb, fcp_lun);
        return scsi_pass_thru(fn, pdb, addr, cdb, sizeof cdb, rsp, rsp_size, sense, sense_size);
    });
}

XOV_EXPORT HBA_STATUS xovhba_ScsiReadCapacityV2(HBA_HANDLE handle, HBA_WWN, HBA_WWN target_wwn, HBA_UINT64 fcp_lun,
                                                void *rsp, HBA_UINT32 *rsp_size, HBA_UINT8 *, void *sense,
                                                HBA_UINT32 *sense_size)
{
    static const char *fn = "xovhba_ScsiReadCapacityV2";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (rsp_size == nullptr || (sense != nullptr && sense_size == nullptr))
            return HBA_STATUS_ERROR_ARG;
        XovScsiAddr addr;
        HBA_STATUS st;
        if (!target_address(fn, pdb, target_wwn, scsi_lun(fcp_lun), &addr, &st))
            return st;
        uint8_t cdb[10];
        read_capacity_cdb(cdb, fcp_lun);
        st = scsi_pass_thru(fn, pdb, addr, cdb, sizeof cdb, rsp, *rsp_size, sense, sense ? *sense_size : 0);
        if (st != HBA_STATUS_OK) {
            if (rsp != nullptr)
                dump(fn, handle, ": RspBuffer =", rsp, *rsp_size);
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): send scsi passthru failed. status=", st, 16);
            return HBA_STATUS_ERROR;
        }
        return HBA_STATUS_OK;
    });
}

HBA_STATUS xov_snia_report_luns(const char *fn, HBA_HANDLE handle, XovPdb *pdb, const uint8_t *wwpn, void *rsp,
                                uint32_t rsp_size, void *sense, uint32_t sense_size, bool dot_text)
{
    HBA_WWN wwn;
    memcpy(wwn.wwn, wwpn, 8);
    XovScsiAddr addr;
    HBA_STATUS st;
    if (!target_address(fn, pdb, wwn, 0, &addr, &st))
        return st;
    uint8_t *work = static_cast<uint8_t *>(calloc(1, sense_size ? sense_size : 1));
    if (work == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle,
                    dot_text ? "): no memory for sense data." : "): no memory for sense data");
        return HBA_STATUS_ERROR;
    }
    const uint8_t cdb[12] = {0xA0, 0, 0, 0, 0, 0, (uint8_t)(rsp_size >> 24), (uint8_t)(rsp_size >> 16),
                             (uint8_t)(rsp_size >> 8), (uint8_t)rsp_size, 0, 0};
    st = scsi_pass_thru(fn, pdb, addr, cdb, sizeof cdb, rsp, rsp_size, work, sense_size);
    if (sense != nullptr) {
        if (st != HBA_STATUS_OK)
            memcpy(sense, work, sense_size);
        else
            memset(sense, 0, sense_size);
    }
    free(work);
    return st == HBA_STATUS_OK ? HBA_STATUS_OK : HBA_STATUS_ERROR;
}

XOV_EXPORT HBA_STATUS xovhba_SendReportLUNs(HBA_HANDLE handle, HBA_WWN port_wwn, void *rsp, HBA_UINT32 rsp_size,
                                            void *sense, HBA_UINT32 sense_size)
{
    static const char *fn = "xovhba_SendReportLUNs";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) {
        return xov_snia_report_luns(fn, handle, pdb, port_wwn.wwn, rsp, rsp_size, sense, sense_size, false);
    });
}

XOV_EXPORT HBA_STATUS xovhba_ScsiReportLUNsV2(HBA_HANDLE handle, HBA_WWN, HBA_WWN target_wwn, void *rsp,
                                              HBA_UINT32 *rsp_size, HBA_UINT8 *, void *sense,
                                              HBA_UINT32 *sense_size)
{
    static const char *fn = "xovhba_ScsiReportLUNsV2";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (rsp_size == nullptr || (sense != nullptr && sense_size == nullptr))
            return HBA_STATUS_ERROR_ARG;
        return xov_snia_report_luns(fn, handle, pdb, target_wwn.wwn, rsp, *rsp_size, sense,
                                    sense ? *sense_size : 0, true);
    });
}

// ---------------------------------------------------------------------------
// FCP target mapping

#define XOV_RLC_SIZE 32776u
#define XOV_RLC_MAX_LEN 32775u
#define XOV_RLC_MAX_LUNS 4096u
#define XOV_TGT_LIST_SIZE 1056800u
#define XOV_TGT_LIST_FIRST 32u
#define XOV_TGT_ENTRY 4128u
#define XOV_TGT_MAX ((XOV_TGT_LIST_SIZE - XOV_TGT_LIST_FIRST) / XOV_TGT_ENTRY) // 256
#define XOV_TGT_ENABLED 0x80u
#define XOV_TGT_FABRIC 0x08u
#define XOV_SENSE_SIZE 256u

namespace {

// The LUN number of a REPORT LUNS entry: its first two bytes, big-endian,
// a flat-space LUN without its addressing bits.
uint32_t report_lun_number(const uint8_t *entry)
{
    if ((entry[0] & 0xC0) == 0x40)
        return (uint32_t)(entry[0] & 0x3F) << 8 | entry[1];
    return (uint32_t)entry[0] << 8 | entry[1];
}

void write_entry(HBA_FCPSCSIENTRY *e, const uint8_t *tgt, uint32_t lun, const uint8_t *fcp_lun)
{
    e->ScsiId.OSDeviceName[0] = '\0';
    e->ScsiId.ScsiBusNumber = tgt[18];
    e->ScsiId.ScsiTargetNumber = tgt[19];
    e->ScsiId.ScsiOSLun = lun;
    memcpy(e->FcpId.NodeWWN.wwn, tgt, 8);
    memcpy(e->FcpId.PortWWN.wwn, tgt + 8, 8);
    memcpy(&e->FcpId.FcpLun, fcp_lun, 8);
    uint8_t id[4];
    memcpy(id, tgt + 24, 4);
    uint8_t flags = tgt[20], loop_id = tgt[21];
    if ((flags & XOV_TGT_FABRIC) == 0 && loop_id <= 0x7E && id[1] == 0 && id[2] == 0 && id[3] == 0)
        id[3] = alpa_table[loop_id];
    memcpy(&e->FcpId.FcId, id, 4);
}

} // namespace

XOV_EXPORT HBA_STATUS xovfcapi_check_all_entries(HBA_HANDLE handle, XovPdb *pdb, HBA_UINT32 *count,
                                                 HBA_UINT32 limit, HBA_UINT32 count_only,
                                                 HBA_FCPTARGETMAPPING *mapping)
{
    static const char *fn = "xovfcapi_check_all_entries";
    if (pdb == nullptr || count == nullptr || (!count_only && mapping == nullptr))
        return HBA_STATUS_ERROR_ARG;
    uint8_t *rlc = xov_alloc_work(fn, handle, XOV_RLC_SIZE, "): rlc malloc failed.");
    if (rlc == nullptr)
        return HBA_STATUS_ERROR;
    uint8_t *list = static_cast<uint8_t *>(calloc(1, XOV_TGT_LIST_SIZE));
    if (list == nullptr) {
        free(rlc);
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): lun_data malloc failed.");
        return HBA_STATUS_ERROR;
    }
    uint8_t *sense = static_cast<uint8_t *>(calloc(1, XOV_SENSE_SIZE));
    if (sense == nullptr) {
        free(list);
        free(rlc);
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): sense malloc failed.");
        return HBA_STATUS_ERROR;
    }
    auto done = [&](HBA_STATUS st) {
        free(sense);
        free(list);
        free(rlc);
        return st;
    };
    uint32_t rc = xovfcapi_get_tgt_lun_data_list(pdb, list, XOV_TGT_LIST_SIZE);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): get_tgt_lun_data failed. stat=", rc, 16);
        return done(HBA_STATUS_ERROR);
    }

    HBA_STATUS result = HBA_STATUS_OK;
    uint32_t entries = 0;
    uint32_t targets = min_u32(xov_get16(list + 2), XOV_TGT_MAX);
    for (uint32_t t = 0; t < targets; t++) {
        const uint8_t *tgt = list + XOV_TGT_LIST_FIRST + (size_t)XOV_TGT_ENTRY * t;
        memset(rlc, 0, XOV_RLC_SIZE);
        memset(sense, 0, XOV_SENSE_SIZE);
        HBA_STATUS st = xov_snia_report_luns("xovhba_SendReportLUNs", handle, pdb, tgt + 8, rlc, XOV_RLC_SIZE,
                                             sense, XOV_SENSE_SIZE, false);
        if (st == HBA_STATUS_ERROR || st == HBA_STATUS_ERROR_INVALID_HANDLE || st == HBA_STATUS_ERROR_ILLEGAL_WWN) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): RLC failed. stat=", st, 16);
            continue;
        }
        uint32_t len = be32(rlc);
        uint32_t lun_cnt = len / 8;
        if (len > XOV_RLC_MAX_LEN) {
            if (xov_dbg_on(XOV_DBG_ERR)) {
                xovfcapi_dbg_print(fn, "(", handle, 10, 0);
                xovfcapi_dbg_print(nullptr, "): RLC returned lun_cnt=", lun_cnt, 10, 0);
                xovfcapi_dbg_print(nullptr, ", reduced to ", XOV_RLC_MAX_LUNS, 10, 1);
            }
            lun_cnt = XOV_RLC_MAX_LUNS;
        }
        uint16_t tgt_luns = xov_get16(tgt + 16);
        if (lun_cnt > tgt_luns) {
            if (xov_dbg_on(XOV_DBG_ERR)) {
                xovfcapi_dbg_print(fn, "(", handle, 10, 0);
                xovfcapi_dbg_print(nullptr, "): current RLC lun_cnt=", lun_cnt, 10, 0);
                xovfcapi_dbg_print(nullptr, ", reduced to ", tgt_luns, 10, 1);
            }
            lun_cnt = tgt_luns;
        }
        if (xov_dbg_on(XOV_DBG_TRACE)) {
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): final RLC lun cnt=", lun_cnt, 10, 0);
            xovfcapi_dbg_print(nullptr, ", lunlist_entry lun cnt=", tgt_luns, 10, 1);
        }
        for (uint32_t i = 0; i < lun_cnt; i++) {
            const uint8_t *e = rlc + 8 + 8 * i;
            uint32_t lun = report_lun_number(e);
            xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): got lun =", lun, 10);
            // A LUN past the enable bytes of the entry is never enabled.
            if (lun >= XOV_RLC_MAX_LUNS || (tgt[32 + lun] & XOV_TGT_ENABLED) == 0) {
                xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): not enabled lun=", lun, 10);
                continue;
            }
            xov_trace_h(XOV_DBG_TRACE, fn, handle, "): lun enabled.");
            xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): found entry for lun=", lun, 10);
            if (!count_only && entries >= limit) {
                result = HBA_STATUS_ERROR_MORE_DATA;
                break;
            }
            if (!count_only)
                write_entry(&mapping->entry[entries], tgt, lun, e);
            entries++;
        }
    }
    *count = entries;
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting with entry_cnt=", entries, 10);
    return done(result);
}

XOV_EXPORT HBA_STATUS xovfcapi_fcp_target_mapping(HBA_HANDLE handle, XovPdb *pdb, HBA_WWN,
                                                  HBA_FCPTARGETMAPPING *mapping)
{
    static const char *fn = "xovfcapi_fcp_target_mapping";
    if (pdb == nullptr || mapping == nullptr)
        return HBA_STATUS_ERROR_ARG;
    uint32_t room = mapping->NumberOfEntries;
    uint8_t *port = xov_alloc_work(fn, handle, sizeof(XovPortPayload), "): mem alloc failed.");
    if (port == nullptr)
        return HBA_STATUS_ERROR;
    uint32_t rc = xovfcapi_query_hbaport(pdb, port);
    uint16_t disc_tgts = reinterpret_cast<const XovPortPayload *>(port)->disc_tgt_count;
    free(port);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): query hba port failed. stat=", rc, 16);
        return HBA_STATUS_ERROR;
    }
    uint32_t total = 0;
    if (xovfcapi_check_all_entries(handle, pdb, &total, disc_tgts, 1, mapping) != HBA_STATUS_OK)
        total = disc_tgts;
    mapping->NumberOfEntries = total;
    if (room == 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): received small entry size=", room, 10);
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): return total entry count=", total, 10);
        return HBA_STATUS_ERROR_MORE_DATA;
    }
    uint32_t copied = 0;
    HBA_STATUS st = xovfcapi_check_all_entries(handle, pdb, &copied, room, 0, mapping);
    if (st == HBA_STATUS_ERROR_MORE_DATA && xov_dbg_on(XOV_DBG_ERR)) {
        xovfcapi_dbg_print(fn, "(", handle, 10, 0);
        xovfcapi_dbg_print(nullptr, "): buffer too small. entry count=", total, 10, 0);
        xovfcapi_dbg_print(nullptr, " actual count copied=", copied, 10, 1);
    }
    mapping->NumberOfEntries = total;
    return st;
}

XOV_EXPORT HBA_STATUS xovhba_GetFcpTargetMapping(HBA_HANDLE handle, HBA_FCPTARGETMAPPING *mapping)
{
    static const char *fn = "xovhba_GetFcpTargetMapping";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (mapping == nullptr)
            return HBA_STATUS_ERROR_ARG;
        HBA_WWN wwn;
        memcpy(wwn.wwn, pdb->wwpn, 8);
        return xovfcapi_fcp_target_mapping(handle, pdb, wwn, mapping);
    });
}

XOV_EXPORT HBA_STATUS xovhba_FcpTargetMappingV2(HBA_HANDLE handle, HBA_WWN hba_port_wwn,
                                                HBA_FCPTARGETMAPPINGV2 *mapping)
{
    static const char *fn = "xovhba_FcpTargetMappingV2";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (mapping == nullptr)
            return HBA_STATUS_ERROR_ARG;
        uint32_t n = mapping->NumberOfEntries;
        size_t size = offsetof(HBA_FCPTARGETMAPPING, entry) + sizeof(HBA_FCPSCSIENTRY) * (size_t)n;
        HBA_FCPTARGETMAPPING *v1 = static_cast<HBA_FCPTARGETMAPPING *>(calloc(1, size));
        if (v1 == nullptr) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): malloc failed. Exiting");
            return HBA_STATUS_ERROR;
        }
        v1->NumberOfEntries = n;
        HBA_STATUS st = xovfcapi_fcp_target_mapping(handle, pdb, hba_port_wwn, v1);
        if (st != HBA_STATUS_OK && st != HBA_STATUS_ERROR_MORE_DATA) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): get FCP Target Mapping failed. ret=", st, 16);
            free(v1);
            return st;
        }
        uint32_t total = v1->NumberOfEntries;
        mapping->NumberOfEntries = total;
        uint32_t copy = min_u32(n, total);
        for (uint32_t i = 0; i < copy; i++) {
            mapping->entry[i].ScsiId = v1->entry[i].ScsiId;
            mapping->entry[i].FcpId = v1->entry[i].FcpId;
        }
        free(v1);
        return n < total ? HBA_STATUS_ERROR_MORE_DATA : st;
    });
}

// ---------------------------------------------------------------------------
// Read link error status

#define XOV_RLS_SIZE 28u
#define XOV_LS_ACC 2u

static bool wwn_zero(const HBA_WWN &wwn)
{
    static const uint8_t zero[8] = {};
    return memcmp(wwn.wwn, zero, 8) == 0;
}

XOV_EXPORT HBA_STATUS xovfcapi_send_rls(HBA_HANDLE handle, HBA_WWN, HBA_WWN dest_wwn, HBA_UINT32 dest_port_id,
                                        void *rsp, HBA_UINT32 *rsp_size)
{
    static const char *fn = "xovfcapi_send_rls";
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return HBA_STATUS_ERROR_INVALID_HANDLE;
    if (rsp == nullptr || rsp_size == nullptr)
        return HBA_STATUS_ERROR_ARG;
    bool dest_zero = wwn_zero(dest_wwn);
    uint32_t own_id;
    memcpy(&own_id, pdb->port_id, 4);
    bool own = dest_zero ? dest_port_id == own_id : memcmp(dest_wwn.wwn, pdb->wwpn, 8) == 0;
    uint8_t *stats = xov_alloc_work(fn, handle, XOV_STATS_BLOCK_SIZE, "): stats mem alloc failed.");
    if (stats == nullptr)
        return HBA_STATUS_ERROR;
    uint32_t detail = 0;
    uint32_t rc;
    if (own) {
        rc = xovfcapi_get_statistics(pdb, stats, &detail);
    } else {
        xov_trace_h(XOV_DBG_TRACE, fn, handle, "): preparing for ELS passthru callback.");
        rc = xovfcapi_get_port_statistics(pdb, dest_wwn.wwn, stats, &detail);
    }
    if (!xov_status_ok78(rc)) {
        if (xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): get stats failed. stat=", rc, 16, 0);
            xovfcapi_dbg_print(nullptr, " detail_stat=", detail, 16, 1);
        }
        free(stats);
        *rsp_size = 0;
        return xovfcapi_translate_to_capi_status(rc, detail);
    }
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): got local hba data. Copying.");
    uint8_t *out = static_cast<uint8_t *>(rsp);
    // The LS_ACC word is written only where the caller's buffer has room.
    if (*rsp_size >= 4) {
        uint32_t acc = XOV_LS_ACC;
        memcpy(out, &acc, 4);
    }
    if (*rsp_size < XOV_RLS_SIZE) {
        free(stats);
        return HBA_STATUS_ERROR_MORE_DATA;
    }
    if (own) {
        for (unsigned i = 0; i < 6; i++) {
            const uint8_t *w = stats + 4 * (6 + i);
            uint8_t be[4] = {w[3], w[2], w[1], w[0]};
            memcpy(out + 4 + 4 * i, be, 4);
        }
    } else {
        memcpy(out + 4, stats + 24, 24);
    }
    free(stats);
    return HBA_STATUS_OK;
}

XOV_EXPORT HBA_STATUS xovhba_SendRLS(HBA_HANDLE handle, HBA_WWN hba_port_wwn, HBA_WWN dest_wwn, void *rsp,
                                     HBA_UINT32 *rsp_size)
{
    static const char *fn = "xovhba_SendRLS";
    XovLibLock lock(false);
    xov_snia_entered(fn, handle);
    if (wwn_zero(dest_wwn))
        return xov_snia_exit(fn, handle, HBA_STATUS_ERROR_ARG);
    return xov_snia_exit(fn, handle, xovfcapi_send_rls(handle, hba_port_wwn, dest_wwn, 0, rsp, rsp_size));
}
