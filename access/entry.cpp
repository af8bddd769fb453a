// Helpers of the entry points: the port of a handle and the exit line.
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
