// OEM management table: adapter listing over the SNIA layer's load,
// handles and attribute copiers, a SCSI command path, and the FCP priority
// and virtual-port QoS calls with the OEM record headers.
#include <stdlib.h>
#include <string.h>

#include "fcm/zastrel_ids.h"
#include "snia_internal.h"

#define RIDAV_QOS_MAX 32768u
#define RIDAV_QOS_HEADER 16u
#define RIDAV_QOS_FLASH 0x02u
#define RIDAV_NPIV_CFG 36u
#define RIDAV_NPIV_PERF 48u
#define RIDAV_NPIV_LIST_HEADER 8u
#define RIDAV_NPIV_LIST_ENTRY 32u
#define RIDAV_NPIV_LIST_MAX 256u
#define RIDAV_SENSE_WORK 256u

namespace {

HBA_STATUS refuse(const char *fn, uint32_t handle, const char *text, HBA_STATUS st)
{
    xov_trace_h(XOV_DBG_ERR, fn, handle, text);
    return st;
}

HBA_STATUS failed(const char *fn, uint32_t handle, const char *text, uint32_t status)
{
    xov_trace_h_num(XOV_DBG_ERR, fn, handle, text, status, 16);
    return xovfcapi_translate_to_capi_status(status, 0);
}

// Attribute queries: busy is its own answer.
HBA_STATUS query_failed(const char *fn, uint32_t handle, uint32_t status)
{
    if (status == XOV_BUSY_STATUS)
        return refuse(fn, handle, "): driver returned busy.", HBA_STATUS_ERROR_BUSY);
    return failed(fn, handle, "): vmkMgmt failed. stat=", status);
}

bool physical(const XovPdb *pdb) { return pdb->interface_type == XOV_IF_PHYSICAL; }

} // namespace

// ---------------------------------------------------------------------------
// Load, adapters and handles

XOV_EXPORT HBA_UINT32 RIDAV_GetVersion(void) { return 2; }

XOV_EXPORT HBA_STATUS RIDAV_LoadLibrary(void)
{
    static const char *fn = "RIDAV_LoadLibrary";
    XovLibLock lock(true);
    xovfcapi_set_debug_level();
    if (!api_use_database) {
        xov_trace(XOV_DBG_ERR, fn, ": shm not used.");
        return HBA_STATUS_ERROR_NOT_SUPPORTED;
    }
    if (xov_snia_db_open()) {
        xov_trace(XOV_DBG_TRACE, fn, ": already loaded.");
        return HBA_STATUS_OK;
    }
    // A library the device-management side has loaded is not loaded again.
    int64_t ret = load_library_done ? 0 : xovfcapi_load_lib();
    if (!xov_snia_db_open())
        return HBA_STATUS_ERROR;
    if (ret == 2) {
        xov_trace_num(XOV_DBG_ERR, fn, ": load failed. ret=", 2, 16);
        return HBA_STATUS_ERROR_NOT_SUPPORTED;
    }
    xov_trace_num(XOV_DBG_TRACE, fn, ": exiting. ret=", (uint64_t)ret, 16);
    return ret != 0 ? HBA_STATUS_ERROR : HBA_STATUS_OK;
}

XOV_EXPORT HBA_STATUS RIDAV_FreeLibrary(void)
{
    XovLibLock lock(true);
    return xovfcapi_unload_lib() != 0 ? HBA_STATUS_ERROR : HBA_STATUS_OK;
}

XOV_EXPORT HBA_UINT32 RIDAV_GetNumberOfAdapters(void)
{
    XovLibLock lock(false);
    if (api_use_database && !xov_snia_db_open())
        return 0;
    uint32_t n = 0;
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next)
        n++;
    return n;
}

XOV_EXPORT HBA_STATUS RIDAV_GetAdapterName(HBA_UINT32 index, char *name)
{
    XovLibLock lock(false);
    if (api_use_database && !xov_snia_db_open())
        return HBA_STATUS_ERROR;
    if (name == nullptr)
        return HBA_STATUS_ERROR_ARG;
    XovPdb *pdb = xovfcapi_get_pdb_from_user_instance(index);
    if (pdb == nullptr)
        return HBA_STATUS_ERROR;
    xovfcapi_format_adapter_name(pdb, index, name, 64);
    return HBA_STATUS_OK;
}

static void trace_name(const char *fn, const char *text, const char *name)
{
    if (!xov_dbg_on(XOV_DBG_TRACE))
        return;
    xovfcapi_dbg_print(fn, text, 0, 0, 0);
    xovfcapi_dbg_print(nullptr, name ? name : "", 0, 0, 1);
}

XOV_EXPORT HBA_HANDLE RIDAV_OpenAdapter(char *name)
{
    static const char *fn = "RIDAV_OpenAdapter";
    XovLibLock lock(true);
    trace_name(fn, ": adapter_name=", name);
    if (!api_use_database) {
        xov_trace(XOV_DBG_ERR, fn, ": not using shared database. Exiting.");
        return 0;
    }
    if (!xov_snia_db_open()) {
        xov_trace(XOV_DBG_ERR, fn, ": error in shared database setup. Exiting.");
        return 0;
    }
    XovPdb *pdb = xovfcapi_get_pdb_from_adaptername(name);
    if (pdb == nullptr) {
        xov_trace(XOV_DBG_ERR, fn, ": pdb not found");
        return 0;
    }
    uint32_t instance = 0;
    uint32_t rc = xovfcapi_get_instance_from_pdb(pdb, &instance);
    if (rc != 0) {
        xov_trace_num(XOV_DBG_ERR, fn, ": instance num not found, status=", rc, 16);
        return 0;
    }
    uint32_t handle = 0;
    rc = xovfcapi_open_adapter(pdb, instance, &handle);
    if (rc != 0) {
        if (xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, ": ", 0, 0, 0);
            xovfcapi_dbg_print(nullptr, name, 0, 0, 0);
            xovfcapi_dbg_print(nullptr, "open error=", rc, 16, 1);
        }
        return 0;
    }
    trace_name(fn, ": exiting for ", name);
    return handle;
}

XOV_EXPORT void RIDAV_CloseAdapter(HBA_HANDLE handle)
{
    static const char *fn = "RIDAV_CloseAdapter";
    XovLibLock lock(true);
    if (!api_use_database) {
        xov_trace(XOV_DBG_ERR, fn, ": error not using shared database. Exiting.");
        return;
    }
    if (!xov_snia_db_open()) {
        xov_trace(XOV_DBG_ERR, fn, ": error in shared database setup. Exiting.");
        return;
    }
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return;
    if (xovfcapi_close_adapter(pdb) != 0)
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): close adapter failed.");
}

// ---------------------------------------------------------------------------
// Attributes

static HBA_STATUS adapter_attributes(const char *fn, HBA_HANDLE handle, RIDAV_ADAPTERATTRIBUTES *attrs)
{
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (attrs == nullptr)
            return HBA_STATUS_ERROR_ARG;
        uint32_t rc = 0;
        if (!xov_snia_node_attributes(fn, pdb, &attrs->hba, &rc))
            return HBA_STATUS_ERROR;
        if (rc != 0)
            return query_failed(fn, handle, rc);
        const XovHwInfo *hw = pdb->hw;
        if (hw != nullptr) {
            attrs->hba.VendorSpecificID = (uint32_t)hw->vendor_id | (uint32_t)hw->device_id << 16;
            attrs->SubsystemIds = (uint32_t)hw->subvendor_id | (uint32_t)hw->subsystem_id << 16;
            attrs->PciBus = (uint8_t)hw->pci_bus;
            attrs->PciDevFn = (uint8_t)(hw->pci_device * 8 + hw->pci_function);
            attrs->PciDomain = (uint8_t)hw->pci_domain;
        }
        return HBA_STATUS_OK;
    });
}

XOV_EXPORT HBA_STATUS RIDAV_GetAdapterAttributes(HBA_HANDLE handle, RIDAV_ADAPTERATTRIBUTES *attrs)
{
    return adapter_attributes("RIDAV_GetAdapterAttributes", handle, attrs);
}

XOV_EXPORT HBA_STATUS RIDAV_GetAdapterAttributes2(HBA_HANDLE handle, RIDAV_ADAPTERATTRIBUTES *attrs)
{
    return adapter_attributes("RIDAV_GetAdapterAttributes2", handle, attrs);
}

XOV_EXPORT HBA_STATUS RIDAV_GetAdapterPortAttributes(HBA_HANDLE handle, HBA_UINT32, HBA_PORTATTRIBUTES *attrs)
{
    static const char *fn = "RIDAV_GetAdapterPortAttributes";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (attrs == nullptr)
            return HBA_STATUS_ERROR_ARG;
        uint8_t port[sizeof(XovPortPayload)] = {};
        uint32_t rc = xovfcapi_query_hbaport(pdb, port);
        if (!xov_status_ok78(rc))
            return query_failed(fn, handle, rc);
        xovfccapi_copy_hbaport_attributes(pdb, port, attrs);
        return HBA_STATUS_OK;
    });
}

XOV_EXPORT HBA_STATUS RIDAV_GetDiscoveredPortAttributes(HBA_HANDLE handle, HBA_UINT32, HBA_UINT32 index,
                                                        HBA_PORTATTRIBUTES *attrs)
{
    static const char *fn = "RIDAV_GetDiscoveredPortAttributes";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (attrs == nullptr)
            return HBA_STATUS_ERROR_ARG;
        if (index > 0xFFFFu)
            return HBA_STATUS_ERROR_ILLEGAL_INDEX;
        uint8_t rec[XOV_DISC_REC_SIZE] = {};
        uint32_t rc = xovfcapi_query_discport(pdb, (uint16_t)index, rec);
        if (!xov_status_ok78(rc))
            return query_failed(fn, handle, rc);
        xovfccapi_copy_discport_attributes(pdb, rec, attrs);
        return HBA_STATUS_OK;
    });
}

// ---------------------------------------------------------------------------
// SCSI command

static void copy_sense(RIDAV_SCSI_RESPONSE *rsp, const uint8_t *sense, uint32_t len, const char *fn,
                       uint32_t handle)
{
    uint32_t n = len < RIDAV_RSP_SENSE_MAX ? len : RIDAV_RSP_SENSE_MAX;
    rsp->Flags |= RIDAV_RSP_SENSE_VALID;
    rsp->SenseLength = n;
    memcpy(rsp->Sense, sense, n);
    if (xov_dbg_on(XOV_DBG_ERR)) {
        xovfcapi_dbg_print(fn, "(", handle, 10, 0);
        xovfcapi_dbg_print(nullptr, "): Check Condition. DStatus=", rsp->ScsiStatus, 16, 1);
        xovfcapi_dbg_dump(" Sense data:", sense, 8, n);
    }
}

XOV_EXPORT HBA_STATUS RIDAV_SendScsiCommand(HBA_HANDLE handle, HBA_WWN target, const RIDAV_SCSI_REQUEST *req,
                                            void *data, HBA_UINT32 *data_len, RIDAV_SCSI_RESPONSE *rsp)
{
    static const char *fn = "RIDAV_SendScsiCommand";
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (req == nullptr || rsp == nullptr)
            return HBA_STATUS_ERROR_ARG;
        uint8_t *sense = static_cast<uint8_t *>(calloc(1, RIDAV_SENSE_WORK));
        if (sense == nullptr)
            return refuse(fn, handle, "): no memory for sense data", HBA_STATUS_ERROR);
        uint8_t dir = req->Direction & 0x3;
        if (dir == 3 || (dir != 0 && (data == nullptr || data_len == nullptr))) {
            free(sense);
            return refuse(fn, handle, "): Invalid direction. No valid buffer pointers.", HBA_STATUS_ERROR_ARG);
        }
        static const char *const kDirText[3] = {"): entered for non-data cmd.", "): entered for write.",
                                                "): entered for read."};
        xov_trace_h(XOV_DBG_ERR, fn, handle, kDirText[dir]);

        XovFcAddr addr = {};
        memcpy(addr.wwpn, target.wwn, 8);
        addr.lun = (uint16_t)(req->Lun >> 16);
        const void *wbuf = dir == 1 ? data : nullptr;
        void *rbuf = dir == 2 ? data : nullptr;
        uint32_t len = dir != 0 ? *data_len : 0;
        uint32_t sense_len = RIDAV_SENSE_WORK;
        uint32_t scsi_status = 0;
        uint32_t rc = xovfcapi_send_fc_scsipt_n(pdb, &addr, req->Cdb, sizeof req->Cdb, wbuf, dir == 1 ? len : 0,
                                                rbuf, dir == 2 ? len : 0, sense, &sense_len, &scsi_status);
        memset(rsp, 0, sizeof *rsp);
        bool check = (scsi_status & 0x02) != 0;
        HBA_STATUS ret;
        switch (rc) {
        case 0:
        case 15:
            ret = HBA_STATUS_OK;
            if (rc == 15)
                rsp->ScsiStatus = (uint8_t)scsi_status;
            if (check)
                copy_sense(rsp, sense, sense_len, fn, handle);
            break;
        case XOV_BUSY_STATUS:
            ret = HBA_STATUS_ERROR_BUSY;
            if (xov_dbg_on(XOV_DBG_ERR)) {
                xovfcapi_dbg_print(fn, "(", handle, 10, 0);
                xovfcapi_dbg_print(nullptr, "): driver busy. Status=", rc, 16, 0);
                xovfcapi_dbg_print(nullptr, ", DStatus=", scsi_status, 16, 1);
            }
            if (check)
                copy_sense(rsp, sense, sense_len, fn, handle);
            break;
        case 8:
            ret = RIDAV_STATUS_UNDERRUN;
            rsp->Flags |= RIDAV_RSP_UNDERRUN;
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Underrun. Status=", rc, 16);
            break;
        case 7:
            ret = RIDAV_STATUS_OVERRUN;
            rsp->Flags |= RIDAV_RSP_OVERRUN;
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Overrun. Status=", rc, 16);
            break;
        default:
            ret = HBA_STATUS_ERROR;
            if (data_len != nullptr)
                *data_len = 0;
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): cmd failed. Status=", rc, 16);
            break;
        }
        if (rbuf != nullptr && xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, ": after SendScsiPassThru vmkMgmt callback. RspBuffer=", 0, 0, 1);
            xovfcapi_dbg_dump("", rbuf, 8, len);
        }
        free(sense);
        return ret;
    });
}

// ---------------------------------------------------------------------------
// FCP priority configuration

static HBA_STATUS qos_on_off(const char *fn, HBA_HANDLE handle, uint8_t enable)
{
    return xov_snia_framed(fn, handle, [&](XovPdb *pdb) -> HBA_STATUS {
        if (!physical(pdb))
            return refuse(fn, handle, "): Not supported for vport.", HBA_STATUS_ERROR_ARG);
        uint32_t rc = xovfcapi_enable_disable_qos(pdb, enable);
        if (rc != 0)
            return failed(fn, handle, "): failed. status=", rc);
        return HBA_STATUS_OK;
    });
}

XOV_EXPORT HBA_STATUS RIDAV_QosEnable(HBA_HANDLE handle) { return qos_on_off("RIDAV_QosEnable", handle, 1); }
XOV_EXPORT HBA_STATUS RIDAV_QosDisable(HBA_HANDLE handle) { return qos_on_off("RIDAV_QosDisable", handle, 0); }

// The port's QoS region; false (traced) when the layout has none.
static bool qos_region(const char *fn, XovPdb *pdb, uint64_t *start, uint64_t *size)
{
    uint32_t region = xovfcapi_qos_region(pdb);
    if (xovfcapi_map_region(pdb, region, start, size) != 0) {
        xov_trace_h(XOV_DBG_ERR, fn, pdb->apihandle, "): Region not found");
        return false;
    }
    xov_trace_h_num(XOV_DBG_ERR, fn, pdb->apihandle, ": start address=", *start, 16);
    xov_trace_h_num(XOV_DBG_ERR, fn, pdb->apihandle, ": size=", *size, 16);
    return true;
}

static bool hqos_signature(const uint8_t *rec) { return memcmp(rec, "HQOS", 4) == 0; }

// The header is read before anything else, so a record shorter than it is
// refused like an empty one.
XOV_EXPORT HBA_STATUS RIDAV_QosGetConfig(HBA_HANDLE handle, HBA_UINT32 len, void *record)
{
    static const char *fn = "RIDAV_QosGetConfig";
    XovLibLock lock(false);
    xov_snia_entered(fn, handle);
    uint8_t *rec = static_cast<uint8_t *>(record);
    if (len < RIDAV_QOS_HEADER || len > RIDAV_QOS_MAX || rec == nullptr)
        return xov_snia_exit(fn, handle, refuse(fn, handle, "): Zero sized or NULL buffer.", HBA_STATUS_ERROR_ARG));
    if (!hqos_signature(rec))
        return xov_snia_exit(fn, handle, refuse(fn, handle, "): Invalid Signature.", HBA_STATUS_ERROR_ARG));
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_snia_exit(fn, handle, HBA_STATUS_ERROR_INVALID_HANDLE);
    if (!physical(pdb))
        return xov_snia_exit(fn, handle, refuse(fn, handle, "): Not supported for vport.", HBA_STATUS_ERROR_ARG));
    uint8_t flags = rec[14];
    memset(rec, 0, len);
    uint32_t rc;
    if (flags & RIDAV_QOS_FLASH) {
        uint64_t start = 0, size = 0;
        if (!qos_region(fn, pdb, &start, &size))
            return xov_snia_exit(fn, handle, HBA_STATUS_ERROR);
        // Never more than the caller's record holds.
        rc = xovfcapi_read_flash(pdb, rec, size < len ? size : len, start);
    } else {
        rc = xovfcapi_get_qos_config(pdb, rec, len);
    }
    if (rc != 0)
        return xov_snia_exit(fn, handle, failed(fn, handle, "): failed. status=", rc));
    return xov_snia_exit(fn, handle, HBA_STATUS_OK);
}

XOV_EXPORT HBA_STATUS RIDAV_QosSetConfig(HBA_HANDLE handle, HBA_UINT32 len, void *record)
{
    static const char *fn = "RIDAV_QosSetConfig";
    XovLibLock lock(false);
    xov_snia_entered(fn, handle);
    uint8_t *rec = static_cast<uint8_t *>(record);
    if (len < RIDAV_QOS_HEADER || rec == nullptr)
        return xov_snia_exit(fn, handle, refuse(fn, handle, "): Zero sized or NULL buffer.", HBA_STATUS_ERROR_ARG));
    if (!hqos_signature(rec))
        return xov_snia_exit(fn, handle, refuse(fn, handle, "): Invalid Signature.", HBA_STATUS_ERROR_ARG));
    if (xov_get16(rec + 4) != 1)
        return xov_snia_exit(fn, handle, refuse(fn, handle, "): Invalid header version.", HBA_STATUS_ERROR_ARG));
    uint16_t covered = xov_get16(rec + 6);
    if (covered > 1) {
        // A checksum span beyond the caller's record cannot come to 0.
        bool bad = covered > len;
        uint16_t sum = 0;
        for (uint32_t i = 0; !bad && i < covered / 2u; i++)
            sum = (uint16_t)(sum + xov_get16(rec + 2 * i));
        if (bad || sum != 0)
            return xov_snia_exit(fn, handle, refuse(fn, handle, "): Invalid Checksum.", HBA_STATUS_ERROR_ARG));
    }
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return xov_snia_exit(fn, handle, HBA_STATUS_ERROR_INVALID_HANDLE);
    if (!physical(pdb))
        return xov_snia_exit(fn, handle, refuse(fn, handle, "): Not supported for vport.", HBA_STATUS_ERROR_ARG));
    if (rec[14] & RIDAV_QOS_FLASH) {
        uint64_t start = 0, size = 0;
        if (!qos_region(fn, pdb, &start, &size))
            return xov_snia_exit(fn, handle, HBA_STATUS_ERROR);
        // Never beyond the region.
        uint32_t rc = xovfcapi_write_flash(pdb, rec, size < len ? size : len, start);
        if (rc != 0)
            return xov_snia_exit(fn, handle, failed(fn, handle, "): flash write failed. status=", rc));
    }
    uint32_t rc = xovfcapi_set_qos_config(pdb, rec, len);
    if (rc != 0)
        return xov_snia_exit(fn, handle, failed(fn, handle, "): driver cache failed. status=", rc));
    return xov_snia_exit(fn, handle, HBA_STATUS_OK);
}

// ---------------------------------------------------------------------------
// Virtual-port QoS

namespace {

enum class NpivCheck { None, Record, List };

// The record checks, the handle, the adapter and the port kind, in this
// order; nullptr with *st set when the call is refused.
XovPdb *npiv_port(const char *fn, HBA_HANDLE handle, const uint8_t *rec, NpivCheck check, bool want_virtual,
                  HBA_STATUS *st)
{
    if (check != NpivCheck::None) {
        if (rec == nullptr) {
            *st = refuse(fn, handle, "): NULL buffer.", HBA_STATUS_ERROR_ARG);
            return nullptr;
        }
        if (memcmp(rec, "HQVP", 4) != 0) {
            xov_trace(XOV_DBG_ERR, fn, ": Invalid Signature.");
            *st = HBA_STATUS_ERROR_ARG;
            return nullptr;
        }
        if (xov_get16(rec + 4) != 1) {
            xov_trace(XOV_DBG_ERR, fn, ": Invalid header version.");
            *st = HBA_STATUS_ERROR_ARG;
            return nullptr;
        }
        if (check == NpivCheck::List && xov_get16(rec + 6) == 0) {
            xov_trace(XOV_DBG_ERR, fn, ": Invalid number of entries.");
            *st = HBA_STATUS_ERROR_ARG;
            return nullptr;
        }
    }
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr) {
        *st = HBA_STATUS_ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (pdb->hw == nullptr || !zastrel::id_in(zastrel::kNpivQosChips, pdb->hw->device_id)) {
        *st = refuse(fn, handle, "): HBA not supported.", HBA_STATUS_ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (want_virtual && pdb->interface_type != XOV_IF_VIRTUAL) {
        *st = refuse(fn, handle, "): Not supported for physical port.", HBA_STATUS_ERROR_ARG);
        return nullptr;
    }
    if (!want_virtual && !physical(pdb)) {
        *st = refuse(fn, handle, "): Not supported for virtual port.", HBA_STATUS_ERROR_ARG);
        return nullptr;
    }
    return pdb;
}

template <typename Body>
HBA_STATUS npiv_call(const char *fn, HBA_HANDLE handle, const uint8_t *rec, NpivCheck check, bool want_virtual,
                     Body body)
{
    XovLibLock lock(false);
    xov_snia_entered(fn, handle);
    HBA_STATUS st = HBA_STATUS_OK;
    XovPdb *pdb = npiv_port(fn, handle, rec, check, want_virtual, &st);
    if (pdb == nullptr)
        return xov_snia_exit(fn, handle, st);
    return xov_snia_exit(fn, handle, body(pdb));
}

// The virtual port that the record's WWNN (byte 16) and WWPN (byte 8) name.
bool names_vport(const char *fn, XovPdb *pdb, const uint8_t *rec)
{
    if (xovfcapi_get_vport_from_wwn(pdb, rec + 16, rec + 8) != nullptr)
        return true;
    xov_trace_h(XOV_DBG_ERR, fn, pdb->apihandle, "): Invalid vport WWNN/WWPN.");
    return false;
}

// The calls whose record names one virtual port of the physical port: the
// record's checks, then one request of len bytes.
template <typename Request>
HBA_STATUS vport_record_call(const char *fn, HBA_HANDLE handle, void *record, Request request, uint32_t len,
                             const char *fail_text)
{
    uint8_t *rec = static_cast<uint8_t *>(record);
    return npiv_call(fn, handle, rec, NpivCheck::Record, false, [&](XovPdb *pdb) -> HBA_STATUS {
        if (!names_vport(fn, pdb, rec))
            return HBA_STATUS_ERROR_ARG;
        uint32_t rc = request(pdb, rec, len);
        return rc == 0 ? HBA_STATUS_OK : failed(fn, handle, fail_text, rc);
    });
}

HBA_STATUS set_qos(const char *fn, HBA_HANDLE handle, void *record)
{
    return vport_record_call(fn, handle, record, xovfcapi_set_npiv_qos_config, RIDAV_NPIV_CFG,
                             "): set driver cache failed. status=");
}

HBA_STATUS npiv_on_off(const char *fn, HBA_HANDLE handle, uint32_t enable)
{
    return npiv_call(fn, handle, nullptr, NpivCheck::None, false, [&](XovPdb *pdb) -> HBA_STATUS {
        uint32_t rc = xovfcapi_enable_disable_npiv_qos(pdb, enable);
        if (rc == 0)
            return HBA_STATUS_OK;
        return failed(fn, handle,
                      enable ? "): enable npiv qos failed. status=" : "): disable npiv qos failed. status=", rc);
    });
}

} // namespace

XOV_EXPORT HBA_STATUS RIDAV_NpivQosCompRegister(HBA_HANDLE handle, void *record)
{
    static const char *fn = "RIDAV_NpivQosCompRegister";
    uint8_t *rec = static_cast<uint8_t *>(record);
    return npiv_call(fn, handle, rec, NpivCheck::None, true, [&](XovPdb *pdb) -> HBA_STATUS {
        if (rec == nullptr)
            return refuse(fn, handle, "): NULL buffer.", HBA_STATUS_ERROR_ARG);
        memset(rec, 0, 22);
        memcpy(rec, "HQVP", 4);
        xov_put16(rec + 4, 1);
        xov_put16(rec + 8, 1);
        xov_put16(rec + 10, pdb->hw->vendor_id);
        xov_put16(rec + 12, pdb->hw->device_id);
        return HBA_STATUS_OK;
    });
}

XOV_EXPORT HBA_STATUS RIDAV_NpivQosGetCap(HBA_HANDLE handle, void *record)
{
    static const char *fn = "RIDAV_NpivQosGetCap";
    uint8_t *rec = static_cast<uint8_t *>(record);
    return npiv_call(fn, handle, rec, NpivCheck::None, true, [&](XovPdb *) -> HBA_STATUS {
        if (rec == nullptr)
            return refuse(fn, handle, "): NULL buffer.", HBA_STATUS_ERROR_ARG);
        memset(rec, 0, 54);
        memcpy(rec, "HQVP", 4);
        xov_put16(rec + 4, 1);
        xov_put32(rec + 12, 0x00010001u);
        return HBA_STATUS_OK;
    });
}

XOV_EXPORT HBA_STATUS RIDAV_NpivSetQos(HBA_HANDLE handle, void *rec) { return set_qos("RIDAV_NpivSetQos", handle, rec); }
XOV_EXPORT HBA_STATUS RIDAV_NpivQosTuneSlo(HBA_HANDLE handle, void *rec)
{
    return set_qos("RIDAV_NpivQosTuneSlo", handle, rec);
}

XOV_EXPORT HBA_STATUS RIDAV_NpivGetQos(HBA_HANDLE handle, void *record)
{
    return vport_record_call("RIDAV_NpivGetQos", handle, record, xovfcapi_get_npiv_qos_config, RIDAV_NPIV_CFG,
                             "): get driver cache failed. status=");
}

XOV_EXPORT HBA_STATUS RIDAV_NpivQosGetPerf(HBA_HANDLE handle, void *record)
{
    return vport_record_call("RIDAV_NpivQosGetPerf", handle, record, xovfcapi_get_npiv_qos_perf, RIDAV_NPIV_PERF,
                             "): get npiv qos perf failed. status=");
}

XOV_EXPORT HBA_STATUS RIDAV_NpivEnableQos(HBA_HANDLE handle) { return npiv_on_off("RIDAV_NpivEnableQos", handle, 1); }
XOV_EXPORT HBA_STATUS RIDAV_NpivDisableQos(HBA_HANDLE handle)
{
    return npiv_on_off("RIDAV_NpivDisableQos", handle, 0);
}

// The request holds 256 entries: a larger count asks for those.
XOV_EXPORT HBA_STATUS RIDAV_NpivQosGetList(HBA_HANDLE handle, void *record)
{
    static const char *fn = "RIDAV_NpivQosGetList";
    uint8_t *rec = static_cast<uint8_t *>(record);
    return npiv_call(fn, handle, rec, NpivCheck::List, false, [&](XovPdb *pdb) -> HBA_STATUS {
        uint32_t count = xov_get16(rec + 6);
        if (count > RIDAV_NPIV_LIST_MAX)
            count = RIDAV_NPIV_LIST_MAX;
        uint32_t rc = xovfcapi_get_npiv_qos_list(pdb, rec, RIDAV_NPIV_LIST_HEADER + RIDAV_NPIV_LIST_ENTRY * count);
        return rc == 0 ? HBA_STATUS_OK : failed(fn, handle, "): get npiv qos list failed. status=", rc);
    });
}

// ---------------------------------------------------------------------------
// Registration

XOV_EXPORT HBA_STATUS RIDAV_RegisterLibrary(RIDAV_ENTRYPOINTS *t)
{
    if (t == nullptr)
        return HBA_STATUS_ERROR_ARG;
    t->GetVersion = RIDAV_GetVersion;
    t->LoadLibrary = RIDAV_LoadLibrary;
    t->FreeLibrary = RIDAV_FreeLibrary;
    t->GetNumberOfAdapters = RIDAV_GetNumberOfAdapters;
    t->GetAdapterName = RIDAV_GetAdapterName;
    t->OpenAdapter = RIDAV_OpenAdapter;
    t->CloseAdapter = RIDAV_CloseAdapter;
    t->GetAdapterAttributes = RIDAV_GetAdapterAttributes;
    t->GetAdapterPortAttributes = RIDAV_GetAdapterPortAttributes;
    t->GetDiscoveredPortAttributes = RIDAV_GetDiscoveredPortAttributes;
    t->GetAdapterAttributes2 = RIDAV_GetAdapterAttributes2;
    t->SendScsiCommand = RIDAV_SendScsiCommand;
    t->QosEnable = RIDAV_QosEnable;
    t->QosDisable = RIDAV_QosDisable;
    t->QosGetConfig = RIDAV_QosGetConfig;
    t->QosSetConfig = RIDAV_QosSetConfig;
    t->NpivQosCompRegister = RIDAV_NpivQosCompRegister;
    t->NpivQosGetCap = RIDAV_NpivQosGetCap;
    t->NpivSetQos = RIDAV_NpivSetQos;
    t->NpivGetQos = RIDAV_NpivGetQos;
    t->NpivEnableQos = RIDAV_NpivEnableQos;
    t->NpivDisableQos = RIDAV_NpivDisableQos;
    t->NpivQosGetPerf = RIDAV_NpivQosGetPerf;
    t->NpivQosTuneSlo = RIDAV_NpivQosTuneSlo;
    t->NpivQosGetList = RIDAV_NpivQosGetList;
    return HBA_STATUS_OK;
}
