// The request pattern every transport function follows: one zeroed record
// per request, sent as one synchronous driver-management callback.
#include <stdlib.h>
#include <string.h>

#include "xov_internal.h"

uint8_t *xov_request_alloc(const XovRequest &rq, XovPdb *pdb, uint32_t *size)
{
    uint32_t handle = xov_handle_of(pdb);
    xov_trace_h(rq.trace_bit, rq.fn, handle, "): entered.");
    *size = rq.cna ? xov_cna_record_size(rq.cb) : xov_fc_record_size(rq.cb);
    uint8_t *rec = static_cast<uint8_t *>(calloc(1, *size));
    if (rec == nullptr) {
        if (xov_dbg_on(rq.err_bit)) {
            xovfcapi_dbg_print(rq.fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): ", 0, 0, 0);
            xovfcapi_dbg_print(nullptr, rq.rec_name, 0, 0, 0);
            xovfcapi_dbg_print(nullptr, " alloc failed.", 0, 0, 1);
        }
        return nullptr;
    }
    uint64_t host = pdb ? pdb->host_no : 0;
    memcpy(rec, &host, sizeof(host));
    return rec;
}

uint32_t xov_request_status(const XovRequest &rq, const uint8_t *rec)
{
    uint32_t off = rq.cna ? xov_cna_record_size(rq.cb) - 4 : xov_fc_status_offset(rq.cb);
    uint32_t status;
    memcpy(&status, rec + off, sizeof(status));
    return status;
}

uint32_t xov_request_send(const XovRequest &rq, XovPdb *pdb, uint8_t *rec)
{
    uint32_t handle = xov_handle_of(pdb);
    vmk_MgmtUserHandle h = rq.cna ? xov_cnaapi_handle : xov_fcapi_handle;
    uint32_t transport = (uint32_t)vmk_MgmtUserCallbackInvokeInt(h, 0, rq.cb, 1, rec);
    if (rq.check_mapping && transport == VMK_MGMT_BAD_MAPPING) {
        xov_trace_h_num(rq.err_bit, rq.fn, handle, "): user<-->kernel MAPPING IS NOT CORRECT.status=",
                        VMK_MGMT_BAD_MAPPING, 10);
        return 1;
    }
    // A request that never reached the driver left the record as it was
    // sent, its status word zero: no answer, whatever the request.
    if (transport != 0) {
        xov_trace_h_num(rq.err_bit, rq.fn, handle, rq.fail_text, transport, 16);
        return 1;
    }
    uint32_t status = xov_request_status(rq, rec);
    if (status != 0)
        xov_trace_h_num(rq.err_bit, rq.fn, handle, rq.fail_text, status, 16);
    return status;
}

void xov_request_finish(const XovRequest &rq, XovPdb *pdb, uint8_t *rec, uint32_t result)
{
    free(rec);
    xov_trace_h_num(rq.trace_bit, rq.fn, xov_handle_of(pdb), "): exiting. status=", result, 16);
}
