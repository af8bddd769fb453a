// Shared parts of the SNIA and OEM faces: the common frame of their entry
// points and the attribute copiers.
#pragma once

#include "xov_internal.h"
#include "xov_snia.h"

extern "C" {
void xovfccapi_copy_hbanode_attributes(XovPdb *pdb, const uint8_t *node, HBA_ADAPTERATTRIBUTES *attrs);
void xovfccapi_copy_hbaport_attributes(XovPdb *pdb, const uint8_t *port, HBA_PORTATTRIBUTES *attrs);
void xovfccapi_copy_discport_attributes(XovPdb *pdb, const uint8_t *disc, HBA_PORTATTRIBUTES *attrs);
HBA_STATUS xovhba_GetDiscPortAttrByWWN(XovPdb *pdb, HBA_WWN wwn, HBA_PORTATTRIBUTES *attrs);

HBA_STATUS xovfcapi_fcp_target_mapping(HBA_HANDLE handle, XovPdb *pdb, HBA_WWN port_wwn,
                                       HBA_FCPTARGETMAPPING *mapping);
HBA_STATUS xovfcapi_check_all_entries(HBA_HANDLE handle, XovPdb *pdb, HBA_UINT32 *count, HBA_UINT32 limit,
                                      HBA_UINT32 count_only, HBA_FCPTARGETMAPPING *mapping);
HBA_STATUS xovfcapi_send_rls(HBA_HANDLE handle, HBA_WWN hba_port_wwn, HBA_WWN dest_wwn, HBA_UINT32 dest_port_id,
                             void *rsp, HBA_UINT32 *rsp_size);
}

// Database states of the load: in use, and open (semaphore, file, mapping).
bool xov_snia_db_open();

// Node query, flash versions and attribute copy of one port; the internal
// status of the node query comes back in *status (0 also for 7 and 8).
// Returns false when the work buffer cannot be allocated.
bool xov_snia_node_attributes(const char *fn, XovPdb *pdb, HBA_ADAPTERATTRIBUTES *attrs, uint32_t *status);

// Entry and exit lines of the common frame.
inline void xov_snia_entered(const char *fn, uint32_t handle) { xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered."); }
inline HBA_STATUS xov_snia_exit(const char *fn, uint32_t handle, HBA_STATUS ret)
{
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. ret=", ret, 16);
    return ret;
}
// Runs one entry point between its trace lines, under the shared lock,
// with the port of its handle; a handle without a port is refused.
template <typename Body>
HBA_STATUS xov_snia_framed(const char *fn, HBA_HANDLE handle, Body body)
{
    XovLibLock lock(false);
    xov_snia_entered(fn, handle);
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_snia_exit(fn, handle, HBA_STATUS_ERROR_INVALID_HANDLE);
    return xov_snia_exit(fn, handle, body(pdb));
}
// A failed request's trace and its SNIA status.
HBA_STATUS xov_snia_failed(const char *fn, uint32_t handle, const char *text, uint32_t status, uint32_t detail);

// The SNIA-path parts that run under the caller's lock.
HBA_STATUS xov_snia_report_luns(const char *fn, HBA_HANDLE handle, XovPdb *pdb, const uint8_t *wwpn, void *rsp,
                                uint32_t rsp_size, void *sense, uint32_t sense_size, bool dot_text);
