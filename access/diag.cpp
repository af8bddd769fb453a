// Diagnostics and statistics: port statistics and their reset, loopback,
// board temperature, serdes parameters, the firmware FCE trace, beacon,
// credit recovery (BBCR) data, private statistics and D-Port, each one
// driver request under an SD entry point.
#include <stdlib.h>
#include <string.h>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

// Turns the SD diagnostic calls into driver requests. An SD entry point takes the library lock,
// finds the port by its handle, checks arguments and chip, and calls a xovfcapi transport, which
// fills a request record, sends it and copies the answer out. Transports return the driver's plain
// status, which the entry points hand to a few shared helpers for tracing and translation. The
// loopback retry and the first D-Port version need long waits, so their work is cut into
// separately locked steps. No port pointer is carried across such a wait: the next step starts
// again from the handle.
#define LOOPBACK_RETRY_SUBCODE 23u
#define LOOPBACK_RESET_CODE 0x2025cu
#define LOOPBACK_RETRY_WAIT_SECONDS 20u
#define LOOPBACK_RESETS 2u // the resets, each followed by a retry, of one loopback test
#define DPORT_WAIT_SECONDS 90u // the first D-Port version's test, between its start and its results
#define SCM_BLOCK_SIZE 192u

namespace {

// The table's length is deduced from the array, so a chip list can grow without touching its
// callers. A port without a hw record matches no list, and the entry points then treat it as an
// unsupported card.
template <unsigned N>
bool chip_in(const XovPdb *pdb, const zastrel::IdPattern (&set)[N])
{
    return pdb->hw != nullptr && zastrel::id_in(set, pdb->hw->device_id);
}

// Traces the text and leaves through xov_sd_exit, so a caller can refuse in one return statement.
// It frees nothing: any block the caller holds has to be released first. The texts start with "):
// " because the function name and the opened handle are printed before them.
SDStatus refuse(const char *fn, uint32_t handle, const char *text, SDStatus ret)
{
    xov_trace_h(XOV_DBG_ERR, fn, handle, text);
    return xov_sd_exit(fn, handle, ret);
}

// For requests that bring no detail value: the translation gets 0 in its place. The driver status
// is traced in base 16, and the return value is the translated SD code, not the driver's number.
SDStatus request_failed(const char *fn, uint32_t handle, const char *text, uint32_t rc)
{
    xov_trace_h_num(XOV_DBG_ERR, fn, handle, text, rc, 16);
    return xov_sd_exit(fn, handle, SDXlateNLXErr(rc, 0));
}

SDStatus callback_failed(const char *fn, uint32_t handle, uint32_t rc)
{
    return request_failed(fn, handle, "): vmkMgmt callback failed. status=", rc);
}

// Differs from callback_failed in that the driver's detail value takes part in the translation, so
// the same status can be told apart further. The trace line is put together from three prints,
// hence the level check around them.
SDStatus callback_failed_detail(const char *fn, uint32_t handle, uint32_t rc, uint32_t detail)
{
    if (xov_dbg_on(XOV_DBG_ERR)) {
        xovfcapi_dbg_print(fn, "(", handle, 10, 0);
        xovfcapi_dbg_print(nullptr, "): vmkMgmt callback failed. status=", rc, 16, 0);
        xovfcapi_dbg_print(nullptr, " detail_status=", detail, 16, 1);
    }
    return xov_sd_exit(fn, handle, SDXlateNLXErr(rc, detail));
}

// Asked by the entry points that work on a physical port only, such as the beacon update and the
// credit recovery data.
bool is_vport(const XovPdb *pdb) { return pdb->interface_type == XOV_IF_VIRTUAL; }

// Statistics request (37): the detail value comes back whatever the outcome.
uint32_t stats_request(const char *fn, XovPdb *pdb, uint32_t kind, const uint8_t *wwpn, uint8_t *stats,
                       uint32_t *detail)
{
    const XovRequest rq = {fn, "stats_cb", "): get statistics failed, status=", XOV_CB_PORT_STATS, false, true,
                           XOV_DBG_ERR, XOV_DBG_TRACE};
    uint32_t size = 0;
    // A failed allocation returns 17 with *detail untouched, so callers set their detail variable
    // to 0 before the call; otherwise they would translate an uninitialised value.
    uint8_t *rec = xov_request_alloc(rq, pdb, &size);
    if (rec == nullptr)
        return 17;
    XovStatsReq *r = reinterpret_cast<XovStatsReq *>(rec);
    r->kind = kind;
    // Kind 0 comes with a null address and kind 1 with the 8-byte name of the port asked about, so
    // the field is filled only when there is one.
    if (wwpn != nullptr)
        memcpy(r->wwpn, wwpn, sizeof(r->wwpn));
    uint32_t rc = xov_request_send(rq, pdb, rec);
    // The statistics are passed on only after success, while the detail below is copied either way
    // because it explains a failure.
    if (rc == 0 && stats != nullptr)
        memcpy(stats, r->stats, XOV_STATS_BLOCK_SIZE);
    if (detail != nullptr)
        *detail = r->detail;
    // r points into rec, so everything the caller needs is copied out before the record is
    // finished here.
    xov_request_finish(rq, pdb, rec, rc);
    return rc;
}

// Beacon request (42), read or write; the detail value comes back whatever
// the outcome.
uint32_t beacon_request(const char *fn, XovPdb *pdb, uint32_t op, uint8_t *data, uint32_t *detail)
{
    // The failure text follows the operation, so that a trace tells a failed read from a failed
    // write although both go through one callback.
    const XovRequest rq = {fn, "beacon_cb", op == XOV_BEACON_OP_READ ? "): get beacon failed, status=" :
                                                                     "): set beacon failed, status=",
                           XOV_CB_BEACON, false, true, XOV_DBG_ERR, XOV_DBG_TRACE};
    uint32_t size = 0;
    uint8_t *rec = xov_request_alloc(rq, pdb, &size);
    if (rec == nullptr)
        return 17;
    XovBeaconReq *r = reinterpret_cast<XovBeaconReq *>(rec);
    r->operation = op;
    // The caller's bytes go to the driver for a read as well as for a write. data must therefore
    // point to a full, initialised array of this size in both cases.
    memcpy(r->data, data, sizeof(r->data));
    uint32_t rc = xov_request_send(rq, pdb, rec);
    // Only a read changes the caller's array; after a write, or after a failed read, it still
    // holds what was sent.
    if (rc == 0 && op == XOV_BEACON_OP_READ)
        memcpy(data, r->data, sizeof(r->data));
    if (detail != nullptr)
        *detail = r->detail;
    xov_request_finish(rq, pdb, rec, rc);
    return rc;
}

} // namespace

// ---------------------------------------------------------------------------
// Transports

XOV_EXPORT uint32_t xovfcapi_get_statistics(XovPdb *pdb, uint8_t *stats, uint32_t *detail)
{
    return stats_request("xovfcapi_get_statistics", pdb, 0, nullptr, stats, detail);
}

XOV_EXPORT uint32_t xovfcapi_get_port_statistics(XovPdb *pdb, const uint8_t *wwpn, uint8_t *stats, uint32_t *detail)
{
    return stats_request("xovfcapi_get_port_statistics", pdb, 1, wwpn, stats, detail);
}

// The two callables given to xov_request are the step that fills the record before it is sent and
// the step that copies the answer out. A reset has no data in either direction, so both are empty.
XOV_EXPORT uint32_t xovfcapi_reset_stats(XovPdb *pdb)
{
    static const XovRequest rq = {"xovfcapi_reset_stats", "reset_stats_cb", "): reset statistics failed, status=",
                                  XOV_CB_RESET_STATS, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    return xov_request(rq, pdb, [](uint8_t *) {}, [](uint8_t *) {});
}

// The response block comes back whatever the driver's status: the caller
// passes on its data and detail byte in every case.
XOV_EXPORT uint32_t xovfcapi_loopback_test(XovPdb *pdb, const XovLoopbackRequest *req, XovLoopbackResponse *rsp)
{
    static const XovRequest rq = {"xovfcapi_loopback_test", "loopback_cb", "): loopback test failed, status=",
                                  XOV_CB_LOOPBACK, false, true, XOV_DBG_ERR, XOV_DBG_TRACE};
    uint32_t size = 0;
    uint8_t *rec = xov_request_alloc(rq, pdb, &size);
    if (rec == nullptr)
        return 17;
    XovLoopbackReq *r = reinterpret_cast<XovLoopbackReq *>(rec);
    memcpy(&r->rq, req, sizeof(r->rq));
    // The response block is input too: run_loopback has put the expected receive length into it.
    // Leaving out this copy would send the driver a block without that length.
    memcpy(&r->rsp, rsp, sizeof(r->rsp));
    uint32_t rc = xov_request_send(rq, pdb, rec);
    memcpy(rsp, &r->rsp, sizeof(r->rsp));
    xov_request_finish(rq, pdb, rec, rc);
    return rc;
}

// Copies a fixed 64 bytes and takes no length, so reply has to be at least that large.
// SDGetBoardTemp passes a local array of exactly this size.
XOV_EXPORT uint32_t xovfcapi_get_board_temp(XovPdb *pdb, uint8_t *reply)
{
    static const XovRequest rq = {"xovfcapi_get_board_temp", "temp_cb", "): get board temp failed, status=",
                                  XOV_CB_BOARD_TEMP, false, true, XOV_DBG_ERR, XOV_DBG_TRACE};
    return xov_request(rq, pdb, [](uint8_t *) {}, [&](uint8_t *rec) {
        memcpy(reply, reinterpret_cast<XovBoardTempReq *>(rec)->reply, 64);
    });
}

XOV_EXPORT uint32_t xovfcapi_read_serdes_params(XovPdb *pdb, uint8_t *buf, uint32_t size)
{
    static const XovRequest rq = {"xovfcapi_read_serdes_params", "serdes_cb", "): read serdes params failed, status=",
                                  XOV_CB_SERDES_PARAMS, false, true, XOV_DBG_ERR, XOV_DBG_TRACE};
    // The copy is limited by the smaller of the caller's buffer and the parameter block. With a
    // larger buffer the bytes after the block stay as they were, and the caller is not told how
    // many were written.
    uint32_t n = size < XOV_SERDES_BLOCK_SIZE ? size : XOV_SERDES_BLOCK_SIZE;
    return xov_request(rq, pdb, [](uint8_t *) {}, [&](uint8_t *rec) {
        memcpy(buf, reinterpret_cast<XovSerdesParamsReq *>(rec)->params, n);
    });
}

XOV_EXPORT uint32_t xovfcapi_get_fce_buffer(XovPdb *pdb, uint8_t *buf, uint32_t *size)
{
    static const XovRequest rq = {"xovfcapi_get_fce_buffer", "fce_cb", "): get fce buffer failed, status=",
                                  XOV_CB_FCE_BUFFER, false, true, XOV_DBG_ERR, XOV_DBG_TRACE};
    return xov_request(rq, pdb, [](uint8_t *) {}, [&](uint8_t *rec) {
        const XovFceReq *r = reinterpret_cast<const XovFceReq *>(rec);
        // The driver's length is capped at the record's trace array before it is used, so a larger
        // value cannot make the copy read past the record.
        uint32_t len = r->length < XOV_FCE_TRACE_SIZE ? r->length : XOV_FCE_TRACE_SIZE;
        // Copies what fits but reports the full length. With 5000 bytes of trace and *size 4096,
        // 4096 bytes are copied and *size becomes 5000; a value above the size passed in is how
        // SDGetTraceBuffer learns that the trace was cut.
        memcpy(buf, r->trace, len < *size ? len : *size);
        *size = len;
    });
}

XOV_EXPORT uint32_t xovfcapi_get_beacon(XovPdb *pdb, uint8_t *data, uint32_t *detail)
{
    return beacon_request("xovfcapi_get_beacon", pdb, XOV_BEACON_OP_READ, data, detail);
}

XOV_EXPORT uint32_t xovfcapi_set_beacon(XovPdb *pdb, uint64_t data_lo, uint64_t data_hi, uint32_t *detail)
{
    // The two words are laid out in host byte order, the low one first. SDUpdateBeaconControl
    // passes its state as the low word, so it lands in the leading bytes, where SDGetBeaconControl
    // picks it up again.
    uint8_t data[16];
    memcpy(data, &data_lo, 8);
    memcpy(data + 8, &data_hi, 8);
    return beacon_request("xovfcapi_set_beacon", pdb, XOV_BEACON_OP_WRITE, data, detail);
}

// The reply is a fixed 16 bytes with no length argument; the caller's array must hold all of them.
XOV_EXPORT uint32_t xovfcapi_get_bbcr_data(XovPdb *pdb, uint8_t *reply)
{
    static const XovRequest rq = {"xovfcapi_get_bbcr_data", "bbcr_cb", "): get bbcr data failed, status=",
                                  XOV_CB_BBCR, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    return xov_request(rq, pdb, [](uint8_t *) {}, [&](uint8_t *rec) {
        memcpy(reply, reinterpret_cast<XovBbcrReq *>(rec)->reply, 16);
    });
}

XOV_EXPORT uint32_t xovfcapi_get_priv_stats(XovPdb *pdb, uint8_t *buf, uint32_t len)
{
    static const XovRequest rq = {"xovfcapi_get_priv_stats", "priv_stats_cb", "): get priv stats failed, status=",
                                  XOV_CB_PRIV_STATS, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    // A short len cuts the copy and a long one is capped at the record's block, so neither the
    // caller's buffer nor the record is overrun.
    uint32_t n = len < XOV_PRIV_STATS_SIZE ? len : XOV_PRIV_STATS_SIZE;
    return xov_request(rq, pdb, [](uint8_t *) {}, [&](uint8_t *rec) {
        memcpy(buf, reinterpret_cast<XovPrivStatsReq *>(rec)->stats, n);
    });
}

XOV_EXPORT uint32_t xovfcapi_get_priv_stats_ex(XovPdb *pdb, uint8_t *buf, uint32_t len, uint32_t selector)
{
    static const XovRequest rq = {"xovfcapi_get_priv_stats_ex", "priv_stats_ex_cb",
                                  "): get priv stats ex failed, status=", XOV_CB_PRIV_STATS_EX, false, false,
                                  XOV_DBG_ERR, XOV_DBG_TRACE};
    uint32_t n = len < XOV_PRIV_STATS_SIZE ? len : XOV_PRIV_STATS_SIZE;
    // The selector goes out as 16 bits: 0x12345 is sent as 0x2345, without an error for the
    // dropped part.
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { reinterpret_cast<XovPrivStatsExReq *>(rec)->selector = selector & 0xffffu; },
        [&](uint8_t *rec) { memcpy(buf, reinterpret_cast<XovPrivStatsExReq *>(rec)->stats, n); });
}

// The whole block travels both ways in one copy: the operation goes in with it, and the test
// status and results come back in the same place. blk must be fully initialised before the call.
XOV_EXPORT uint32_t xovfcapi_dport_ops(XovPdb *pdb, XovDportBlock *blk)
{
    static const XovRequest rq = {"xovfcapi_dport_ops", "dport_cb", "): dport ops failed, status=", XOV_CB_DPORT,
                                  false, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { memcpy(&reinterpret_cast<XovDportReq *>(rec)->blk, blk, sizeof(*blk)); },
        [&](uint8_t *rec) { memcpy(blk, &reinterpret_cast<XovDportReq *>(rec)->blk, sizeof(*blk)); });
}

#define XOV_DRV_DPORT_FAILED 40u // the D-Port test failed (0x20000115)

// The last callable names the driver statuses for which the answer is copied back: 0 and 40 fill
// blk, while 41 would not. The status is still returned as it came, so a filled block does not by
// itself mean success.
XOV_EXPORT uint32_t xovfcapi_dport_ops_v2(XovPdb *pdb, XovDportV2Block *blk)
{
    static const XovRequest rq = {"xovfcapi_dport_ops_v2", "dport_v2_cb", "): dport ops v2 failed, status=",
                                  XOV_CB_DPORT_V2, false, false, XOV_DBG_ERR, XOV_DBG_TRACE};
    // A failed test (driver status 40) still carries the mailbox words that say why.
    return xov_request_if(
        rq, pdb, [&](uint8_t *rec) { memcpy(&reinterpret_cast<XovDportV2Req *>(rec)->blk, blk, sizeof(*blk)); },
        [&](uint8_t *rec) { memcpy(blk, &reinterpret_cast<XovDportV2Req *>(rec)->blk, sizeof(*blk)); },
        [](uint32_t rc) { return rc == 0 || rc == XOV_DRV_DPORT_FAILED; });
}

// ---------------------------------------------------------------------------
// Statistics

XOV_EXPORT SDStatus SDGetStatistics(uint32_t handle, uint32_t, DeviceStatistics *stats)
{
    static const char *fn = "SDGetStatistics";
    // The lock lasts until the function returns, so the port pointer found below is used only
    // while it is held. The other entry points follow the same rule.
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (stats == nullptr)
        return refuse(fn, handle, "): invalid parameter.", SD_ERR_INVALID_PARAMETER);
    // The driver's block goes to scratch memory first, because only its leading 48 bytes belong in
    // the caller's record. A failed request thus leaves stats unchanged.
    uint8_t *block = static_cast<uint8_t *>(calloc(1, XOV_STATS_BLOCK_SIZE));
    if (block == nullptr)
        return refuse(fn, handle, "): stats mem alloc failed.", SD_ERR_OUT_OF_MEMORY);
    uint32_t detail = 0;
    uint32_t rc = xovfcapi_get_statistics(pdb, block, &detail);
    if (rc != 0) {
        free(block);
        return callback_failed_detail(fn, handle, rc, detail);
    }
    uint8_t *out = reinterpret_cast<uint8_t *>(stats);
    // Bytes 0 to 47 are the general counters. The congestion counters go to 88 to 103, and only in
    // the branch below; what lies between, and the counters on other ports, stays as the caller
    // left it.
    memcpy(out, block, 48);
    free(block);

    // SAN congestion counters for the ports that carry them.
    if ((pdb->features & 0x02u) && chip_in(pdb, zastrel::kTwoImageSetChips)) {
        // Zeroed memory matters here, because the copies below are made even when the request
        // fails. If this allocation fails, the call reports an error although the general counters
        // are already in stats.
        uint8_t *scm = static_cast<uint8_t *>(calloc(1, SCM_BLOCK_SIZE));
        if (scm == nullptr)
            return refuse(fn, handle, "): pscm mem alloc failed.", SD_ERR_OUT_OF_MEMORY);
        // A failure here is traced but does not fail the call: the general counters have been
        // delivered and stay valid without the congestion data.
        uint32_t src = xovfcapi_get_port_scm(pdb, scm);
        if (src != 0)
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): port scm vmkMgmt callback failed. status=", src, 16);
        // Two 8-byte counters, at 132 and 140 in the driver's block, go to 88 and 96. They are
        // moved as bytes since 132 is not a multiple of 8, so reading them through a 64-bit
        // pointer would be misaligned.
        memcpy(out + 88, scm + 132, 8);
        memcpy(out + 96, scm + 140, 8);
        free(scm);
    }
    return xov_sd_exit(fn, handle, 0);
}

XOV_EXPORT SDStatus SDGetStatisticsFC(uint32_t handle, uint16_t, const void *address, DeviceStatistics *stats)
{
    static const char *fn = "SDGetStatisticsFC";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (address == nullptr || stats == nullptr)
        return refuse(fn, handle, "): invalid parameter.", SD_ERR_INVALID_PARAMETER);
    const uint8_t *addr = static_cast<const uint8_t *>(address);
    // The address starts with a 16-bit type, followed at byte 2 by the name itself. It is read
    // with memcpy because an untyped pointer promises no alignment.
    uint16_t type;
    memcpy(&type, addr, 2);
    // Only type 2 is passed on; the request has room for a port name but no field that would tell
    // the driver which kind of address it is.
    if (type != 2) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Unsupported WW Address Type=", type, 10);
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_PARAMETER);
    }
    uint8_t *block = static_cast<uint8_t *>(calloc(1, XOV_STATS_BLOCK_SIZE));
    if (block == nullptr)
        return refuse(fn, handle, "): stats mem alloc failed.", SD_ERR_OUT_OF_MEMORY);
    uint32_t detail = 0;
    uint32_t rc = xovfcapi_get_port_statistics(pdb, addr + 2, block, &detail);
    if (rc != 0) {
        free(block);
        return callback_failed_detail(fn, handle, rc, detail);
    }
    // Unlike SDGetStatistics, this fills the leading 48 bytes and nothing more, whichever chip the
    // port is on.
    memcpy(stats, block, 48);
    free(block);
    return xov_sd_exit(fn, handle, 0);
}

XOV_EXPORT SDStatus SDGetPortStatisticsFC(uint32_t handle, uint16_t port, const void *address, DeviceStatistics *stats)
{
    return SDGetStatisticsFC(handle, port, address, stats);
}

XOV_EXPORT SDStatus SDResetStatistics(uint32_t handle)
{
    static const char *fn = "SDResetStatistics";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    uint32_t rc = xovfcapi_reset_stats(pdb);
    if (rc != 0)
        return callback_failed(fn, handle, rc);
    return xov_sd_exit(fn, handle, 0);
}

// ---------------------------------------------------------------------------
// Loopback

// Loopback result record: 16-bit result, 16-bit sub-code, two 32-bit
// details, 8-bit detail.
static void loopback_result(const char *fn, uint32_t handle, const XovLoopbackResponse *rsp, uint8_t *result)
{
    uint16_t value;
    // Completion codes become the small numbers of the result record. 0x400C and an unknown code
    // both give 4, but only 0x400C brings a sub-code and details, at bytes 2, 4 and 8; an unknown
    // code is traced instead. Byte 12 is written by run_loopback.
    switch (rsp->completion) {
    case 0x4000: value = 1; break;
    case 0x4006: value = 2; break;
    case 0x400B: value = 3; break;
    case 0x400C:
        value = 4;
        xov_put16(result + 2, rsp->subcode);
        xov_put32(result + 4, rsp->detail1);
        xov_put32(result + 8, rsp->detail2);
        break;
    default:
        value = 4;
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): unknown result value=", rsp->completion, 16);
        break;
    }
    xov_put16(result, value);
}

// One loopback request. A chip of the retry list that answers subcode 23
// has its region reset and the request made again 20 s later, up to twice
// a test: the call answers that wait in *waitSeconds with the resets made
// so far in *resets, and the caller, holding no lock, calls again after it.
static SDStatus run_loopback(uint32_t handle, uint16_t options, const void *xmit, uint32_t xfer_len, void *recv,
                             uint32_t recv_len, uint32_t count, void *result, uint32_t *resets,
                             uint32_t *waitSeconds)
{
    // The three loopback entry points share this name in traces and exits, whichever of them was
    // called.
    static const char *fn = "SDRunDiagLoopbackEx";
    XovLibLock lock(false);
    *waitSeconds = 0;
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    // The request and response blocks hold 65,536 data bytes each.
    if (xfer_len > XOV_LOOPBACK_DATA_SIZE || recv_len > XOV_LOOPBACK_DATA_SIZE || result == nullptr ||
        (xfer_len != 0 && xmit == nullptr) || (recv_len != 0 && recv == nullptr))
        return refuse(fn, handle, "): Invalid parameter.", SD_ERR_INVALID_PARAMETER);
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_HANDLE);
    // Both blocks carry 65,536 data bytes, so they are kept on the heap rather than the stack.
    // Zeroing also makes the bytes after a short transfer defined when the whole request is copied
    // to the driver.
    XovLoopbackRequest *rq = static_cast<XovLoopbackRequest *>(calloc(1, sizeof(XovLoopbackRequest)));
    if (rq == nullptr)
        return refuse(fn, handle, "): reqest mem alloc failed.", SD_ERR_OUT_OF_MEMORY);
    XovLoopbackResponse *rsp = static_cast<XovLoopbackResponse *>(calloc(1, sizeof(XovLoopbackResponse)));
    if (rsp == nullptr) {
        free(rq);
        return refuse(fn, handle, "): response mem alloc failed.", SD_ERR_OUT_OF_MEMORY);
    }
    SDStatus ret = 0;
    uint8_t *res = static_cast<uint8_t *>(result);
    rq->options = options;
    rq->xfer_len = xfer_len;
    rq->xfer_len2 = xfer_len;
    rq->count = count;
    // With a length of 0 the checks above allow a null xmit, which must not reach memcpy even for
    // zero bytes. The receive copy is guarded for the same reason.
    if (xfer_len != 0)
        memcpy(rq->data, xmit, xfer_len);
    rsp->recv_len = recv_len;
    memset(res, 0, 8);

    uint32_t rc = xovfcapi_loopback_test(pdb, rq, rsp);
    // The received data and the detail byte are handed over before the status is looked at, so the
    // caller can see what came back from a failed test. If the test is repeated, the next answer
    // overwrites them.
    if (recv_len != 0)
        memcpy(recv, rsp->data, recv_len);
    res[12] = rsp->detail_byte;
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): vmkMgmt callback failed. status=", rc, 16);
        ret = SDXlateNLXErr(rc, 0);
    }
    // The decision rests on the chip, the sub-code and the count, not on the driver's status. With
    // sub-code 23 every time, the first and second answers each lead to a reset and the third is
    // final: three requests and 40 seconds of waiting.
    const bool retry = chip_in(pdb, zastrel::kLoopbackRetryChips) && rsp->subcode == LOOPBACK_RETRY_SUBCODE &&
                       *resets < LOOPBACK_RESETS;
    if (retry) {
        uint32_t reset = xovfcapi_reset_region(pdb, LOOPBACK_RESET_CODE);
        // A failed reset ends the test: its status replaces the one from the loopback request, and
        // the result record is still filled from the last response.
        if (reset != 0) {
            ret = reset;
        } else {
            (*resets)++;
            *waitSeconds = LOOPBACK_RETRY_WAIT_SECONDS;
            // SD_OK together with a wait means "not finished", not "passed". The result code has
            // not been written at this point, so a caller must look at the wait before the status.
            free(rq);
            free(rsp);
            return SD_OK;
        }
    }
    loopback_result(fn, handle, rsp, res);
    free(rq);
    free(rsp);
    return xov_sd_exit(fn, handle, ret);
}

// A loopback test with its retries, their waits made here without the
// library's lock.
static SDStatus run_loopback_to_end(uint32_t handle, uint16_t options, const void *xmit, uint32_t xfer_len,
                                    void *recv, uint32_t recv_len, uint32_t count, void *result)
{
    // The count lives outside the loop because run_loopback keeps nothing between calls; starting
    // it anew each round would lift the limit on resets.
    uint32_t resets = 0;
    for (;;) {
        uint32_t wait = 0;
        const SDStatus st =
            run_loopback(handle, options, xmit, xfer_len, recv, recv_len, count, result, &resets, &wait);
        // No wait means the outcome is final, good or bad. run_loopback clears the value before
        // its checks, so a refused call ends the loop as well.
        if (wait == 0)
            return st;
        // The sleep takes microseconds. The lock was released when run_loopback returned, so other
        // library calls can go on during these 20 seconds.
        xov_sleep_us(wait * 1000000ull);
    }
}

XOV_EXPORT SDStatus SDRunDiagLoopbackEx(uint32_t handle, uint32_t, uint16_t options, const void *xmit,
                                        uint32_t xfer_len, void *recv, uint32_t recv_len, uint32_t count,
                                        void *result)
{
    return run_loopback_to_end(handle, options, xmit, xfer_len, recv, recv_len, count, result);
}

// The older form with 16-bit lengths and count. They widen without loss, and at most 65,535 they
// can never exceed the data size that run_loopback checks.
XOV_EXPORT SDStatus SDRunDiagLoopback(uint32_t handle, uint32_t, uint16_t options, const void *xmit,
                                      uint16_t xfer_len, void *recv, uint16_t recv_len, uint16_t count, void *result)
{
    return run_loopback_to_end(handle, options, xmit, xfer_len, recv, recv_len, count, result);
}

// Makes a single request and leaves the waiting to the caller. While *waitSeconds comes back
// non-zero, the caller waits that long and calls again with the same arguments and the same resets
// variable, which starts at 0.
XOV_EXPORT SDStatus SDRunDiagLoopbackPaced(uint32_t handle, uint32_t, uint16_t options, const void *xmit,
                                           uint32_t xfer_len, void *recv, uint32_t recv_len, uint32_t count,
                                           void *result, uint32_t *resets, uint32_t *waitSeconds)
{
    // These stand in for null pointers, as run_loopback writes through both. With a null resets,
    // each call counts from 0, so the limit on resets is not carried from one call to the next.
    uint32_t wait = 0, none = 0;
    const SDStatus st = run_loopback(handle, options, xmit, xfer_len, recv, recv_len, count, result,
                                     resets != nullptr ? resets : &none, &wait);
    if (waitSeconds != nullptr)
        *waitSeconds = wait;
    return st;
}

// ---------------------------------------------------------------------------
// Board temperature, serdes parameters, trace buffer

XOV_EXPORT SDStatus SDGetBoardTemp(uint32_t handle, uint32_t, uint32_t *temp, uint16_t size)
{
    static const char *fn = "SDGetBoardTemp";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (!chip_in(pdb, zastrel::kBoardTempChips))
        return refuse(fn, handle, "): Card not supported.", SD_ERR_NOT_SUPPORTED);
    // The buffer has to be declared as 64 bytes or more, the size of the driver's reply, although
    // only the first 4 bytes of the reply are handed back.
    if (size < 64) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Invalid BufferSize=", size, 10);
        return xov_sd_exit(fn, handle, SD_ERR_BUFFER_TOO_SMALL);
    }
    if (temp == nullptr)
        return refuse(fn, handle, "): Invalid parameter.", SD_ERR_INVALID_PARAMETER);
    uint8_t reply[64] = {};
    uint32_t rc = xovfcapi_get_board_temp(pdb, reply);
    if (rc != 0)
        return callback_failed(fn, handle, rc);
    memcpy(temp, reply, 4);
    return xov_sd_exit(fn, handle, 0);
}

XOV_EXPORT SDStatus SDReadSerdesParams(uint32_t handle, void *buf, uint32_t size)
{
    static const char *fn = "SDReadSerdesParams";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (size == 0 || buf == nullptr)
        return refuse(fn, handle, "): Invalid parameter.", SD_ERR_INVALID_PARAMETER);
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (!chip_in(pdb, zastrel::kSerdesChips))
        return refuse(fn, handle, "): Card not supported.", SD_ERR_NOT_SUPPORTED);
    // The transport caps the copy itself, so any non-zero size will do: a small buffer receives
    // the beginning of the parameters.
    uint32_t rc = xovfcapi_read_serdes_params(pdb, static_cast<uint8_t *>(buf), size);
    if (rc != 0)
        return callback_failed(fn, handle, rc);
    return xov_sd_exit(fn, handle, 0);
}

XOV_EXPORT SDStatus SDGetTraceBuffer(uint32_t handle, void *buf, uint32_t *size)
{
    static const char *fn = "SDGetTraceBuffer";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (buf == nullptr || size == nullptr || *size == 0)
        return refuse(fn, handle, "): Invalid parameter.", SD_ERR_INVALID_PARAMETER);
    // A non-zero size below the minimum is answered with the minimum in *size, so a caller can ask
    // with 1 and allocate from the reply. This comes before the port lookup and works with any
    // handle; a size of 0 is refused above.
    if (*size < SD_TRACE_BUFFER_MIN) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): smaller buf allocated.");
        *size = SD_TRACE_BUFFER_MIN;
        return xov_sd_exit(fn, handle, SD_ERR_BUFFER_TOO_SMALL);
    }
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_INVALID_HANDLE);
    if (!chip_in(pdb, zastrel::kFceTraceChips))
        return refuse(fn, handle, "): Card not supported.", SD_ERR_NOT_SUPPORTED);
    // A separate variable is needed because the transport overwrites it with the trace's length,
    // while *size must still hold the buffer's capacity for the comparison below.
    uint32_t len = *size;
    uint32_t rc = xovfcapi_get_fce_buffer(pdb, static_cast<uint8_t *>(buf), &len);
    if (rc != 0)
        return callback_failed(fn, handle, rc);
    // The buffer already holds the first part of the trace here. *size now tells how much is
    // needed, so that the call can be repeated; it is changed only on the two too-small paths.
    if (len > *size) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): buffer too small.");
        *size = len;
        return xov_sd_exit(fn, handle, SD_ERR_BUFFER_TOO_SMALL);
    }
    return xov_sd_exit(fn, handle, 0);
}

// ---------------------------------------------------------------------------
// Beacon

XOV_EXPORT SDStatus SDGetBeaconControl(uint32_t handle, uint32_t *state)
{
    static const char *fn = "SDGetBeaconControl";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (state == nullptr)
        return refuse(fn, handle, "): Invalid parameter.", SD_ERR_INVALID_PARAMETER);
    uint8_t data[16] = {};
    // The state is an input as well: its 4 bytes are sent with the read request, the other 12 as
    // zeros, so the caller must have set it.
    memcpy(data, state, 4);
    uint32_t detail = 0;
    uint32_t rc = xovfcapi_get_beacon(pdb, data, &detail);
    if (rc != 0)
        return callback_failed_detail(fn, handle, rc, detail);
    memcpy(state, data, 4);
    return xov_sd_exit(fn, handle, 0);
}

XOV_EXPORT SDStatus SDUpdateBeaconControl(uint32_t handle, uint32_t state)
{
    static const char *fn = "SDUpdateBeaconControl";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (is_vport(pdb))
        return refuse(fn, handle, "): Not supported for vport.", SD_ERR_NOT_SUPPORTED);
    uint32_t detail = 0;
    // The state fills the low 4 bytes of the 16-byte beacon data; the rest of that word and the
    // whole second word are zero.
    uint32_t rc = xovfcapi_set_beacon(pdb, state, 0, &detail);
    if (rc != 0)
        return callback_failed_detail(fn, handle, rc, detail);
    return xov_sd_exit(fn, handle, 0);
}

// ---------------------------------------------------------------------------
// Credit recovery, private statistics

XOV_EXPORT SDStatus SDGetBBCRData(uint32_t handle, uint32_t, void *bbcr)
{
    static const char *fn = "SDGetBBCRData";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (bbcr == nullptr)
        return refuse(fn, handle, "): invalid parameter.", SD_ERR_INVALID_PARAMETER);
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    if (!chip_in(pdb, zastrel::kTwoImageSetChips))
        return refuse(fn, handle, "): Card not supported.", SD_ERR_NOT_SUPPORTED);
    if (is_vport(pdb))
        return refuse(fn, handle, "): Not supported for vport.", SD_ERR_NOT_SUPPORTED);
    // The caller's record is written only after the request has succeeded, so a failure leaves it
    // untouched.
    uint8_t reply[16] = {};
    uint32_t rc = xovfcapi_get_bbcr_data(pdb, reply);
    if (rc != 0)
        return callback_failed(fn, handle, rc);

    uint8_t *out = static_cast<uint8_t *>(bbcr);
    // Reply byte 0 selects the layout. A reply of 1, 1, 5, 3 gives out 1, 1, 5, 3; a reply of 1,
    // 0, 5, 0, 2 gives 1, 0, 5 in the first three bytes and 2 in byte 4. Bytes a case does not set
    // keep the caller's values.
    if (reply[0] == 1) {
        out[0] = 1;
        out[2] = reply[2];
        if (reply[1] == 1) {
            out[1] = 1;
            out[3] = reply[3];
        } else {
            out[1] = 0;
            // Only 1 to 4 are passed on as a reason; for any other value out[4] is not written.
            if (reply[4] >= 1 && reply[4] <= 4)
                out[4] = reply[4];
        }
    } else if (reply[0] == 2) {
        out[0] = 2;
        out[1] = 0;
        uint16_t reason;
        // The 16-bit reason starts at the odd offset 5, so it is copied out rather than read
        // through a pointer.
        memcpy(&reason, reply + 5, 2);
        // These reasons are renumbered to 5 to 8, just after the 1 to 4 of the branch above, so
        // that out[4] keeps the two groups apart: reason 27 gives 8. A reason not listed becomes
        // 0.
        switch (reason) {
        case 1: out[4] = 5; break;
        case 5: out[4] = 6; break;
        case 7: out[4] = 7; break;
        case 27: out[4] = 8; break;
        default: out[4] = 0; break;
        }
    } else {
        // For any other reply only byte 0 is set, so the remaining bytes carry no meaning unless
        // the caller filled them.
        out[0] = 0;
    }
    return xov_sd_exit(fn, handle, 0);
}

// Shared body of the two private statistics calls. It takes no lock itself: both callers hold it
// around the call, and a new caller has to do the same because the port pointer is used here.
static SDStatus priv_stats(const char *fn, uint32_t handle, void *buf, uint32_t size, bool ex, uint32_t selector)
{
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (buf == nullptr || size < XOV_PRIV_STATS_SIZE)
        return refuse(fn, handle, "): invalid parameter.", SD_ERR_INVALID_PARAMETER);
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
    // The driver fills a work block, so that buf is not touched when the request fails and the raw
    // words can be dumped beside the converted ones.
    uint8_t *work = static_cast<uint8_t *>(calloc(1, XOV_PRIV_STATS_SIZE));
    if (work == nullptr)
        return refuse(fn, handle, "): stats malloc failed.", SD_ERR_OUT_OF_MEMORY);
    uint32_t rc = ex ? xovfcapi_get_priv_stats_ex(pdb, work, XOV_PRIV_STATS_SIZE, selector)
                     : xovfcapi_get_priv_stats(pdb, work, XOV_PRIV_STATS_SIZE);
    if (rc != 0) {
        free(work);
        return callback_failed(fn, handle, rc);
    }
    if (xov_dbg_on(XOV_DBG_TRACE)) {
        xovfcapi_dbg_print(fn, ": Stats dump before endianness Conversion:", 0, 0, 1);
        xovfcapi_dbg_dump("", work, 8, XOV_PRIV_STATS_SIZE);
    }
    uint8_t *out = static_cast<uint8_t *>(buf);
    // Clears the whole buffer, not just the statistics part, so a caller with a larger one finds
    // zeros after the counters.
    memset(out, 0, size);
    // The firmware's counters are little-endian.
    for (uint32_t i = 0; i < XOV_PRIV_STATS_SIZE / 4; i++) {
        const uint8_t *w = work + 4 * i;
        // Built byte by byte, so the result is right on either kind of host: bytes 78 56 34 12
        // give 0x12345678. The casts come before the shifts because a byte promoted to int could
        // overflow when shifted by 24.
        uint32_t v = (uint32_t)w[0] | ((uint32_t)w[1] << 8) | ((uint32_t)w[2] << 16) | ((uint32_t)w[3] << 24);
        // Stored with memcpy because buf may not be aligned for 32-bit access.
        memcpy(out + 4 * i, &v, 4);
    }
    if (xov_dbg_on(XOV_DBG_TRACE)) {
        xovfcapi_dbg_print(fn, ": Stats dump after endianness Conversion:", 0, 0, 1);
        xovfcapi_dbg_dump("", out, 8, XOV_PRIV_STATS_SIZE);
    }
    free(work);
    return xov_sd_exit(fn, handle, 0);
}

XOV_EXPORT SDStatus SDGetPrivStats(uint32_t handle, uint32_t, void *buf, uint32_t size)
{
    XovLibLock lock(false);
    return priv_stats("SDGetPrivStats", handle, buf, size, false, 0);
}

XOV_EXPORT SDStatus SDGetPrivStatsEx(uint32_t handle, uint32_t, void *buf, uint32_t size, uint32_t selector)
{
    XovLibLock lock(false);
    return priv_stats("SDGetPrivStatsEx", handle, buf, size, true, selector);
}

// ---------------------------------------------------------------------------
// D-Port

// The checks of the D-Port entry points, in their order; nullptr with *ret
// set when the call is refused.
static XovPdb *dport_port(const char *fn, uint32_t handle, const void *result, SDStatus *ret)
{
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (result == nullptr) {
        *ret = refuse(fn, handle, "): invalid parameter.", SD_ERR_INVALID_PARAMETER);
        return nullptr;
    }
    // The pointer is returned to the caller and used there, so the caller must already hold the
    // lock, as dport_request and SDRunDportDiagEx2 do.
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr) {
        *ret = xov_sd_exit(fn, handle, SD_ERR_DEVICE_NOT_FOUND);
        return nullptr;
    }
    if (!chip_in(pdb, zastrel::kDportChips)) {
        *ret = refuse(fn, handle, "): Card not supported.", SD_ERR_NOT_SUPPORTED);
        return nullptr;
    }
    return pdb;
}

// The first version's two requests: the start, and after the test has run
// in the firmware, the results (into `result`). Each finds the port again by
// its handle.
static SDStatus dport_request(const char *fn, uint32_t handle, void *result, uint32_t operation)
{
    // The lock covers one request and is released on return, which lets the wait between start and
    // results pass without it.
    XovLibLock lock(false);
    SDStatus ret = SD_OK;
    XovPdb *pdb = dport_port(fn, handle, result, &ret);
    if (pdb == nullptr)
        return ret;
    XovDportBlock *blk = static_cast<XovDportBlock *>(calloc(1, sizeof(XovDportBlock)));
    if (blk == nullptr)
        return refuse(fn, handle, "): diag malloc failed.", SD_ERR_OUT_OF_MEMORY);
    uint8_t *out = static_cast<uint8_t *>(result);
    // The result is cleared only once the checks and the allocation have passed: a refused call
    // leaves it alone, while a failed request leaves zeros. It happens for the start too, so any
    // earlier results are gone from then on.
    memset(out, 0, SD_DPORT_RESULT_SIZE);
    blk->operation = operation;
    const bool starts = operation == XOV_DPORT_OP_START;
    const uint32_t rc = xovfcapi_dport_ops(pdb, blk);
    if (rc != 0) {
        free(blk);
        return request_failed(fn, handle,
                              starts ? "): dport start callback failed. status="
                                     : "): dport result callback failed. status=",
                              rc);
    }
    // There is nothing to hand over yet, so the result stays zeroed until the second request.
    if (starts) {
        free(blk);
        return SD_OK;
    }
    // The test status goes to byte 0 and the results start at byte 8; the 4 bytes between stay
    // zero from the clearing above.
    xov_put32(out, blk->test_status);
    memcpy(out + 8, blk->results, sizeof(blk->results));
    free(blk);
    return xov_sd_exit(fn, handle, 0);
}

static SDStatus dport_start(const char *fn, uint32_t handle, void *result)
{
    return dport_request(fn, handle, result, XOV_DPORT_OP_START);
}

static SDStatus dport_results(const char *fn, uint32_t handle, void *result)
{
    return dport_request(fn, handle, result, XOV_DPORT_OP_RESULTS);
}

// The wait between the start and the results is made without the
// library's lock.
XOV_EXPORT SDStatus SDRunDportDiagEx(uint32_t handle, uint32_t, void *result)
{
    static const char *fn = "SDRunDportDiagEx";
    const SDStatus st = dport_start(fn, handle, result);
    // A start that failed returns at once; waiting 90 seconds for a test that never began would be
    // pointless.
    if (st != SD_OK)
        return st;
    xov_sleep_us(DPORT_WAIT_SECONDS * 1000000ull);
    // The port is looked up and checked again here. If it has gone during the wait, the call ends
    // with the lookup's error instead of using an old pointer.
    return dport_results(fn, handle, result);
}

// The start on its own, for callers that do their own waiting. They wait for *waitSeconds and then
// call SDGetDportDiagExResults; a value of 0 goes with a failed start, after which there is
// nothing to fetch.
XOV_EXPORT SDStatus SDStartDportDiagEx(uint32_t handle, uint32_t, void *result, uint32_t *waitSeconds)
{
    if (waitSeconds != nullptr)
        *waitSeconds = 0;
    const SDStatus st = dport_start("SDStartDportDiagEx", handle, result);
    if (st == SD_OK && waitSeconds != nullptr)
        *waitSeconds = DPORT_WAIT_SECONDS;
    return st;
}

// Does not wait or check that the time has passed; keeping to the seconds given by
// SDStartDportDiagEx is up to the caller.
XOV_EXPORT SDStatus SDGetDportDiagExResults(uint32_t handle, uint32_t, void *result)
{
    return dport_results("SDGetDportDiagExResults", handle, result);
}

XOV_EXPORT SDStatus SDRunDportDiagEx2(uint32_t handle, uint32_t, void *result)
{
    static const char *fn = "SDRunDportDiagEx2";
    // Held for the whole test, unlike in the first version: start and results are a single request
    // here, so there is no point between them at which to release it.
    XovLibLock lock(false);
    SDStatus ret = SD_OK;
    XovPdb *pdb = dport_port(fn, handle, result, &ret);
    if (pdb == nullptr)
        return ret;
    XovDportV2Block *blk = static_cast<XovDportV2Block *>(calloc(1, sizeof(XovDportV2Block)));
    if (blk == nullptr)
        return refuse(fn, handle, "): diag malloc failed.", SD_ERR_OUT_OF_MEMORY);
    uint8_t *out = static_cast<uint8_t *>(result);
    memset(out, 0, SD_DPORT_RESULT_V2_SIZE);

    // One request: the driver answers when the test is done.
    blk->operation = XOV_DPORT_OP_START;
    uint32_t rc = xovfcapi_dport_ops_v2(pdb, blk);
    // The results are copied only after success, but the status below in every case, so a failed
    // test can still say why. offsetof keeps the caller's record in the block's own layout; a
    // change to XovDportV2Block therefore changes what callers receive.
    if (rc == 0)
        memcpy(out + offsetof(XovDportV2Block, results), blk->results, sizeof(blk->results));
    xov_put32(out + offsetof(XovDportV2Block, test_status), blk->test_status);
    free(blk);
    if (rc != 0) {
        return request_failed(fn, handle, "): dport start callback failed. status=", rc);
    }
    return xov_sd_exit(fn, handle, 0);
}
