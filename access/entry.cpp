// Helpers of the entry points: the port of a handle, the exit line, a
// failed request and the zeroed work buffer.
#include <stdlib.h>

#include "xov_internal.h"

XovPdb *xov_find_port(const char *fn, uint32_t handle)
{
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr)
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): get pdb failed.");
    return pdb;
}

SDStatus xov_sd_exit(const char *fn, uint32_t handle, SDStatus rc)
{
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", rc, 16);
    return rc;
}

SDStatus xov_driver_failure(const char *fn, uint32_t handle, const char *text, uint32_t status)
{
    xov_trace_h_num(XOV_DBG_ERR, fn, handle, text, status, 16);
    return SDXlateNLXErr(status, 0);
}

uint8_t *xov_alloc_work(const char *fn, uint32_t handle, size_t len, const char *fail_text)
{
    uint8_t *buf = static_cast<uint8_t *>(calloc(1, len));
    if (buf == nullptr)
        xov_trace_h(XOV_DBG_ERR, fn, handle, fail_text);
    return buf;
}
