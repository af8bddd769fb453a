// NVMe-over-FC targets: the per-port target, controller and queue-id lists
// built at load, the NVMe host and target identities, and the SCSI
// commands of LUN discovery answered from NVMe Identify data so that a
// namespace looks like a LUN whose number is the namespace id.
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "xov_internal.h"

// The identify cache flag and the LUN list of a target are written by the
// emulated commands; two callers may reach one target at once.
static std::mutex g_nvme_tgt_mutex;

static uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

static void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

static void put_be64(uint8_t *p, uint64_t v)
{
    put_be32(p, (uint32_t)(v >> 32));
    put_be32(p + 4, (uint32_t)v);
}

// The target's names and port id as callbacks 74 to 76 carry them.
static void put_target_key(uint8_t *p, const XovNvmeTgt *tgt)
{
    memcpy(p, tgt->wwnn, 8);
    memcpy(p + 8, tgt->wwpn, 8);
    memcpy(p + 16, &tgt->port_id_hi, 2);
    p[18] = tgt->port_id_lo;
    p[19] = tgt->ctrl_info_valid;
}

// ---------------------------------------------------------------------------
// Lists at load

XOV_EXPORT uint32_t xovfcapi_get_nvme_ctrl_nums(XovPdb *pdb, uint8_t *payload)
{
    if (payload == nullptr)
        return 6;
    XovRequest rq = xov_fc_request("xovfcapi_get_nvme_ctrl_nums", "nvme_ctrl_cb",
                                   "): get nvme ctrl nums failed. status=", XOV_CB_NVME_CTRL_NUMS, false);
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { memcpy(rec + 8, payload, sizeof(XovNvmeTgtKey)); },
        [&](uint8_t *rec) { memcpy(payload, rec + 8, XOV_NVME_CTRL_NUMS_PAYLOAD); });
}

XOV_EXPORT uint32_t xovfcapi_get_nvme_queue_ids(XovPdb *pdb, uint8_t *payload)
{
    if (payload == nullptr)
        return 6;
    XovRequest rq = xov_fc_request("xovfcapi_get_nvme_queue_ids", "nvme_qid_cb",
                                   "): get nvme queue ids failed. status=", XOV_CB_NVME_QUEUE_IDS, false);
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { memcpy(rec + 8, payload, sizeof(XovNvmeTgtKey)); },
        [&](uint8_t *rec) { memcpy(payload, rec + 8, sizeof(XovNvmeQueueIdsReq) - 12); });
}

XOV_EXPORT void xovfcapi_create_nvme_ctrl_list(XovPdb *pdb, XovNvmeTgt *tgt, const uint8_t *reply)
{
    if (pdb == nullptr || tgt == nullptr || reply == nullptr)
        return;
    uint32_t count;
    memcpy(&count, reply + 28, sizeof(count));
    if (count == 0)
        return;
    uint8_t *qreply = static_cast<uint8_t *>(calloc(1, sizeof(XovNvmeQueueIdsReq) - 12));
    if (qreply == nullptr)
        return;
    uint32_t taken = 0;
    for (uint32_t i = 0; i < XOV_NVME_CTRL_NUMS_MAX && taken < count; i++) {
        uint16_t num;
        memcpy(&num, reply + 32 + 2 * i, sizeof(num));
        if (num == 0)
            continue;
        taken++;
        XovNvmeCtrl *ctrl = xovfcapi_alloc_nvme_ctrl(tgt);
        if (ctrl == nullptr)
            break;
        ctrl->ctrl_num = num;
        memset(qreply, 0, sizeof(XovNvmeQueueIdsReq) - 12);
        put_target_key(qreply, tgt);
        qreply[20] = 1;
        memcpy(qreply + 22, &num, sizeof(num));
        if (xovfcapi_get_nvme_queue_ids(pdb, qreply) == 0)
            xovfcapi_create_nvme_qid_list(ctrl, qreply);
    }
    free(qreply);
}

XOV_EXPORT void xovfcapi_create_nvme_tgt_list(XovPdb *pdb, const uint8_t *summary)
{
    if (pdb == nullptr || summary == nullptr)
        return;
    uint32_t count;
    memcpy(&count, summary, sizeof(count));
    if (count > XOV_SUMMARY_MAX)
        count = XOV_SUMMARY_MAX; // never past the payload
    uint8_t *reply = nullptr;
    for (uint32_t i = 0; i < count; i++) {
        XovSummaryEntry e;
        memcpy(&e, summary + XOV_SUMMARY_FIRST + (size_t)i * XOV_SUMMARY_ENTRY, sizeof(e));
        if ((e.device_flags & XOV_SUMMARY_NVME_TARGET) == 0)
            continue;
        XovNvmeTgt *tgt = xovfcapi_alloc_nvme_tgt(pdb);
        if (tgt == nullptr)
            break;
        tgt->tgt_num = (uint16_t)(e.word1 >> 16);
        memcpy(tgt->wwnn, e.wwnn, 8);
        memcpy(tgt->wwpn, e.wwpn, 8);
        memcpy(&tgt->port_id_hi, e.port_id, 2);
        tgt->port_id_lo = e.port_id[2];
        if (reply == nullptr)
            reply = static_cast<uint8_t *>(malloc(XOV_NVME_CTRL_NUMS_PAYLOAD));
        if (reply == nullptr)
            continue;
        memset(reply, 0, XOV_NVME_CTRL_NUMS_PAYLOAD);
        put_target_key(reply, tgt);
        reply[20] = 1;
        if (xovfcapi_get_nvme_ctrl_nums(pdb, reply) == 0)
            xovfcapi_create_nvme_ctrl_list(pdb, tgt, reply);
    }
    free(reply);
}

// ---------------------------------------------------------------------------
// NVMe commands

XOV_EXPORT uint32_t xovfcapi_send_nvme_passthru(XovPdb *pdb, XovNvmeCmd *cmd)
{
    if (cmd == nullptr)
        return 6;
    XovRequest rq = xov_fc_request("xovfcapi_send_nvme_passthru", "nvme_pt_cb",
                                   "): nvme passthru failed. status=", XOV_CB_NVME_PT, false);
    uint32_t rc = xov_request_78(
        rq, pdb, [&](uint8_t *rec) { memcpy(rec + 8, cmd, sizeof(*cmd)); },
        [&](uint8_t *rec) { memcpy(cmd, rec + 8, sizeof(*cmd)); });
    return xov_status_ok78(rc) ? 0 : rc;
}

#define XOV_IDENTIFY_SIZE 4096u
#define XOV_NVME_OPC_IDENTIFY 0x06u
#define XOV_CNS_NAMESPACE 0u
#define XOV_CNS_CONTROLLER 1u
#define XOV_CNS_NS_LIST 2u

// One Identify command to the target's first controller and queue; the
// first 4096 data bytes go to out.
static uint32_t nvme_identify(const char *fn, XovPdb *pdb, XovNvmeTgt *tgt, uint32_t nsid, uint32_t cns,
                              uint8_t *out)
{
    uint32_t handle = xov_handle_of(pdb);
    XovNvmeCtrl *ctrl = xovfcapi_get_first_nvme_ctrl(pdb, tgt);
    if (ctrl == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): get first nvme ctrl failed.");
        return 1;
    }
    XovNvmeQid *qid = xovfcapi_get_first_nvme_qid(pdb, tgt, ctrl);
    if (qid == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): get first nvme qid failed.");
        return 1;
    }
    XovNvmeCmd *cmd = static_cast<XovNvmeCmd *>(calloc(1, sizeof(XovNvmeCmd)));
    if (cmd == nullptr)
        return 17;
    put_target_key(reinterpret_cast<uint8_t *>(cmd), tgt);
    cmd->magic = 0x0101;
    cmd->ctrl_num = ctrl->ctrl_num;
    cmd->qid = qid->qid;
    cmd->cdw0 = XOV_NVME_OPC_IDENTIFY;
    cmd->nsid = nsid;
    cmd->cdw10 = cns;
    cmd->data_len = XOV_NVME_DATA_MAX;
    uint32_t rc = xovfcapi_send_nvme_passthru(pdb, cmd);
    if (rc == 0)
        memcpy(out, cmd->data, XOV_IDENTIFY_SIZE);
    free(cmd);
    return rc;
}

XOV_EXPORT uint32_t xovfcapi_save_nvme_controller_info(XovPdb *pdb, XovNvmeTgt *tgt)
{
    static const char *fn = "xovfcapi_save_nvme_controller_info";
    if (tgt == nullptr)
        return 1;
    uint32_t handle = xov_handle_of(pdb);
    if (tgt->ctrl_info_valid) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): NVMe controller info already present.");
        return 0;
    }
    uint8_t *data = static_cast<uint8_t *>(calloc(1, XOV_IDENTIFY_SIZE));
    if (data == nullptr)
        return 17;
    uint32_t rc = nvme_identify(fn, pdb, tgt, 0, XOV_CNS_CONTROLLER, data);
    if (rc != 0) {
        if (rc != 1)
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Send NVME Passthru failed. status=", rc, 16);
        free(data);
        return rc;
    }
    memcpy(tgt->work_buf, data, XOV_IDENTIFY_SIZE);
    tgt->ctrl_info_valid = 1;
    free(data);
    return 0;
}

// ---------------------------------------------------------------------------
// SCSI emulation

XOV_EXPORT uint32_t xovfcapi_send_nvme_fc_scsi_tur(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun)
{
    if (lun == 0 || xovfcapi_is_nvme_lun_present(pdb, tgt, lun))
        return 0;
    xov_trace_h(XOV_DBG_ERR, "xovfcapi_send_nvme_fc_scsi_tur", xov_handle_of(pdb), "): lun not found");
    return 1;
}

// Writes bytes at an offset of the response, as far as the response reaches.
static void put_resp(uint8_t *resp, uint32_t len, uint32_t at, const void *src, uint32_t n)
{
    if (resp == nullptr || at >= len)
        return;
    memcpy(resp + at, src, min_u32(n, len - at));
}

static uint32_t fetch_identify(const char *fn, XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun)
{
    if (lun != 0 && tgt->ctrl_info_valid)
        return 0;
    uint32_t rc = xovfcapi_save_nvme_controller_info(pdb, tgt);
    if (rc != 0)
        xov_trace_h_num(XOV_DBG_ERR, fn, xov_handle_of(pdb), "): Save NVME Crtl Info failed. status=", rc, 16);
    return rc;
}

XOV_EXPORT uint32_t xovfcapi_send_nvme_fc_scsi_inq_pg_80(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, uint8_t *resp,
                                                         uint32_t len)
{
    uint32_t rc = fetch_identify("xovfcapi_send_nvme_fc_scsi_inq_pg_80", pdb, tgt, lun);
    if (rc != 0)
        return rc;
    const uint8_t *id = tgt->work_buf;
    uint8_t n = (uint8_t)strnlen(reinterpret_cast<const char *>(id + 4), 20);
    uint8_t page = 0x80;
    put_resp(resp, len, 1, &page, 1);
    put_resp(resp, len, 3, &n, 1);
    put_resp(resp, len, 4, id + 4, n);
    return 0;
}

XOV_EXPORT uint32_t xovfcapi_send_nvme_fc_scsi_inq(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, uint8_t *resp,
                                                   uint32_t len)
{
    uint32_t rc = fetch_identify("xovfcapi_send_nvme_fc_scsi_inq", pdb, tgt, lun);
    if (rc != 0)
        return rc;
    const uint8_t *model = tgt->work_buf + 24; // 40 bytes
    const void *space = memchr(model, ' ', 40);
    if (space != nullptr) {
        uint32_t at = (uint32_t)(static_cast<const uint8_t *>(space) - model);
        put_resp(resp, len, 8, model, min_u32(at, 8));
        put_resp(resp, len, 16, model + at + 1, min_u32(16, 40 - (at + 1)));
    } else {
        put_resp(resp, len, 8, model, 8);
        put_resp(resp, len, 16, model + 8, 16);
    }
    put_resp(resp, len, 32, tgt->work_buf + 64, 4);
    return 0;
}

// Namespace size and block length from Identify Namespace.
static uint32_t namespace_capacity(const char *fn, XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, uint64_t *last_lba,
                                   uint32_t *block)
{
    uint8_t *ns = static_cast<uint8_t *>(calloc(1, XOV_IDENTIFY_SIZE));
    if (ns == nullptr)
        return 17;
    uint32_t rc = nvme_identify(fn, pdb, tgt, lun, XOV_CNS_NAMESPACE, ns);
    if (rc == 0) {
        if (xov_dbg_on(XOV_DBG_ERR))
            xovfcapi_dbg_dump(": xov_nvme_identify_namespace buffer:", ns, 8, 192);
        uint64_t size;
        memcpy(&size, ns, sizeof(size));
        *last_lba = size == 0 ? 0 : size - 1;
        uint8_t lbads = ns[130];
        *block = lbads < 32 ? (1u << lbads) : 0;
    }
    free(ns);
    return rc;
}

XOV_EXPORT uint32_t xovfcapi_send_nvme_fc_scsi_readcap(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, uint8_t *resp,
                                                       uint32_t len)
{
    static const char *fn = "xovfcapi_send_nvme_fc_scsi_readcap";
    if (resp == nullptr || len < 8)
        return 16;
    uint64_t last = 0;
    uint32_t block = 0;
    uint32_t rc = namespace_capacity(fn, pdb, tgt, lun, &last, &block);
    if (rc != 0)
        return rc;
    put_be32(resp, last > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)last);
    put_be32(resp + 4, block);
    if (xov_dbg_on(XOV_DBG_ERR))
        xovfcapi_dbg_dump(": read cap buffer:", resp, 8, 8);
    return 0;
}

XOV_EXPORT uint32_t xovfcapi_send_nvme_fc_scsi_readcap_16(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun,
                                                          uint8_t *resp, uint32_t len)
{
    static const char *fn = "xovfcapi_send_nvme_fc_scsi_readcap_16";
    if (resp == nullptr || len < 12)
        return 16;
    uint64_t last = 0;
    uint32_t block = 0;
    uint32_t rc = namespace_capacity(fn, pdb, tgt, lun, &last, &block);
    if (rc != 0)
        return rc;
    put_be64(resp, last);
    put_be32(resp + 8, block);
    if (xov_dbg_on(XOV_DBG_ERR))
        xovfcapi_dbg_dump(": read cap buffer:", resp, 8, 12);
    return 0;
}

#define XOV_NS_LIST_MAX 1024u

XOV_EXPORT uint32_t xovfcapi_send_nvme_fc_scsi_rlc(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, uint8_t *resp,
                                                   uint32_t len)
{
    static const char *fn = "xovfcapi_send_nvme_fc_scsi_rlc";
    (void)lun;
    uint8_t *list = static_cast<uint8_t *>(calloc(1, XOV_IDENTIFY_SIZE));
    if (list == nullptr)
        return 17;
    uint32_t rc = nvme_identify(fn, pdb, tgt, 0, XOV_CNS_NS_LIST, list);
    if (rc != 0) {
        free(list);
        return rc;
    }
    uint32_t ids[XOV_NS_LIST_MAX];
    uint32_t n = 0;
    while (n < XOV_NS_LIST_MAX) {
        memcpy(&ids[n], list + 4 * n, 4);
        if (ids[n] == 0)
            break;
        n++;
    }
    free(list);
    if (resp == nullptr || len < 8 + 8 * n)
        return 16;
    put_be32(resp, 8 * n);
    for (uint32_t i = 0; i < n; i++) {
        uint8_t *e = resp + 8 + 8 * i;
        uint32_t id = ids[i];
        if (id <= 0x3FFF) {
            // Flat space: namespace 257 must not read as LUN 1.
            e[0] = (uint8_t)(0x40 | (id >> 8));
            e[1] = (uint8_t)id;
        } else {
            // Beyond flat space: extended flat space, three bytes.
            e[0] = 0xD2;
            e[1] = (uint8_t)(id >> 16);
            e[2] = (uint8_t)(id >> 8);
            e[3] = (uint8_t)id;
        }
    }
    if (!xov_list_empty(&tgt->luns))
        xovfcapi_free_all_nvme_lun(pdb, tgt);
    for (uint32_t i = 0; i < n; i++)
        xovfcapi_nvme_add_lun_in_list(tgt, ids[i]);
    return 0;
}

XOV_EXPORT SDStatus xovfcapi_send_nvme_scsi_passthru_fc(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun,
                                                        const uint8_t *cdb, uint32_t cdb_len, const void *wbuf,
                                                        uint32_t wlen, void *rbuf, uint32_t rlen, uint8_t *sense,
                                                        uint32_t sense_len)
{
    (void)wbuf;
    (void)wlen;
    (void)sense;
    (void)sense_len;
    if (tgt == nullptr || cdb == nullptr || cdb_len == 0)
        return SD_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_nvme_tgt_mutex);
    uint8_t *resp = static_cast<uint8_t *>(rbuf);
    uint32_t rc;
    switch (cdb[0]) {
    case 0x00:
        rc = xovfcapi_send_nvme_fc_scsi_tur(pdb, tgt, lun);
        break;
    case 0x12:
        if (cdb_len >= 3 && cdb[1] == 0x01 && cdb[2] == 0x80)
            rc = xovfcapi_send_nvme_fc_scsi_inq_pg_80(pdb, tgt, lun, resp, resp ? rlen : 0);
        else
            rc = xovfcapi_send_nvme_fc_scsi_inq(pdb, tgt, lun, resp, resp ? rlen : 0);
        break;
    case 0x25:
        rc = xovfcapi_send_nvme_fc_scsi_readcap(pdb, tgt, lun, resp, rlen);
        break;
    case 0x9E:
        rc = xovfcapi_send_nvme_fc_scsi_readcap_16(pdb, tgt, lun, resp, rlen);
        break;
    case 0xA0:
        rc = xovfcapi_send_nvme_fc_scsi_rlc(pdb, tgt, lun, resp, rlen);
        break;
    default:
        return SD_ERR_INVALID_REQUEST;
    }
    return xov_status_ok78(rc) ? 0 : SDXlateNLXErr(rc, 0);
}

// ---------------------------------------------------------------------------
// Host and target identities

// The first steps of the identity entry points: the entry line, the
// caller's arguments, the port and its checks; nullptr with *ret set (and
// traced on the way out) when the call is refused.
static XovPdb *identity_port(const char *fn, uint32_t handle, bool args_ok, SDStatus *ret)
{
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (!args_ok) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        *ret = xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
        return nullptr;
    }
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr) {
        *ret = xov_sd_exit(fn, handle, SD_ERR_INVALID_HANDLE);
        return nullptr;
    }
    if (!xov_is_extended_data_adapter(pdb)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Card not supported.");
        *ret = xov_sd_exit(fn, handle, SD_ERR_NOT_SUPPORTED);
        return nullptr;
    }
    if (pdb->interface_type != XOV_IF_PHYSICAL) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Not supported for vport.");
        *ret = xov_sd_exit(fn, handle, SD_ERR_NOT_SUPPORTED);
        return nullptr;
    }
    return pdb;
}

XOV_EXPORT SDStatus SDGetNVMeTargetInfo(uint32_t handle, const FcAddress *addr, NvmeTargetInfo *info)
{
    static const char *fn = "SDGetNVMeTargetInfo";
    XovLibLock lock(false);
    SDStatus ret = SD_OK;
    XovPdb *pdb = identity_port(fn, handle, addr != nullptr && info != nullptr, &ret);
    if (pdb == nullptr)
        return ret;
    if (addr->AddressType != SD_ADDRESS_WWPN) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Unsupported WW Address Type=", addr->AddressType, 10);
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    }
    std::lock_guard<std::mutex> guard(g_nvme_tgt_mutex);
    XovNvmeTgt *tgt = xovfcapi_get_nvme_tgt(pdb, 2, addr->Name);
    if (tgt == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): NVMe target not found.");
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    }
    XovNvmeCtrl *ctrl = xovfcapi_get_first_nvme_ctrl(pdb, tgt);
    if (ctrl == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): get first nvme ctrl failed.");
        return xov_sd_exit(fn, handle, SD_ERR_FAILED);
    }
    if (!tgt->ctrl_info_valid) {
        uint32_t rc = xovfcapi_save_nvme_controller_info(pdb, tgt);
        if (rc != 0)
            return xov_sd_exit(fn, handle, SDXlateNLXErr(rc, 0));
    }
    const uint8_t *id = tgt->work_buf;
    memcpy(&info->VendorId, id, 2);
    memcpy(&info->SubsystemVendorId, id + 2, 2);
    memcpy(info->SerialNumber, id + 4, 20);
    memcpy(info->ModelNumber, id + 24, 40);
    memcpy(info->FirmwareRevision, id + 64, 8);
    memcpy(info->IeeeOui, id + 73, 3);
    info->ControllerNumber = ctrl->ctrl_num;
    memcpy(info->IdentifyData100, id + 100, 16);
    memcpy(info->SubsystemNqn, id + 768, 256);
    return xov_sd_exit(fn, handle, 0);
}

#define XOV_NVME_HOST_INFO_USED 272u

XOV_EXPORT uint32_t xovfcapi_get_nvme_host_info(XovPdb *pdb, uint8_t *buf)
{
    if (buf == nullptr)
        return 6;
    XovRequest rq = xov_fc_request("xovfcapi_get_nvme_host_info", "nvme_host_cb",
                                   "): NVMe host info failed. status=", XOV_CB_NVME_HOST, false);
    return xov_request(
        rq, pdb, [](uint8_t *) {}, [&](uint8_t *rec) { memcpy(buf, rec + 8, XOV_NVME_HOST_PAYLOAD); });
}

XOV_EXPORT SDStatus SDGetNVMeHostInfo(uint32_t handle, uint32_t unused, NvmeHostInfo *info)
{
    static const char *fn = "SDGetNVMeHostInfo";
    (void)unused;
    XovLibLock lock(false);
    SDStatus ret = SD_OK;
    XovPdb *pdb = identity_port(fn, handle, info != nullptr, &ret);
    if (pdb == nullptr)
        return ret;
    uint8_t *buf = xov_alloc_work(fn, handle, XOV_NVME_HOST_PAYLOAD, "): phost mem alloc failed.");
    if (buf == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_OUT_OF_MEMORY);
    uint32_t rc = xovfcapi_get_nvme_host_info(pdb, buf);
    if (rc == 0)
        memcpy(info, buf, XOV_NVME_HOST_INFO_USED);
    free(buf);
    return xov_sd_exit(fn, handle, rc == 0 ? 0 : SDXlateNLXErr(rc, 0));
}
