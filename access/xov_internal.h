// Internal header of the access library: the port database records, the
// library-wide state, the debug output and the transport helpers that
// every file of the library shares.
#pragma once

#include <atomic>
#include <stddef.h>
#include <pthread.h>
#include <stdint.h>
#include <string.h>

#include "sdapi.h"
#include "vmkmgmt_user.h"
#include "xov_driver.h"

#define XOV_EXPORT extern "C" __attribute__((visibility("default")))

// Circular doubly linked list node; a sentinel of an empty list points to
// itself.
struct XovList {
    XovList *prev;
    XovList *next;
};

inline void xov_list_init(XovList *s) { s->prev = s->next = s; }
inline bool xov_list_empty(const XovList *s) { return s->next == s; }
inline void xov_list_add_tail(XovList *s, XovList *n)
{
    n->prev = s->prev;
    n->next = s;
    s->prev->next = n;
    s->prev = n;
}
inline void xov_list_del(XovList *n)
{
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->prev = n->next = nullptr;
}

#define XOV_CONTAINER(ptr, type, member) \
    reinterpret_cast<type *>(reinterpret_cast<char *>(ptr) - offsetof(type, member))

struct XovHwInfo;

struct XovNvmeQid {
    uint16_t qid;
    XovList link;
};

struct XovNvmeCtrl {
    uint16_t ctrl_num;
    XovList link;
    XovList qids;
};

struct XovNvmeLun {
    uint32_t lun;
    XovList link;
};

struct XovNvmeTgt {
    uint64_t tgt_num;
    XovList link;
    uint8_t wwnn[8];
    uint8_t wwpn[8];
    uint16_t port_id_hi; // domain and area
    uint8_t port_id_lo;  // AL_PA
    uint8_t ctrl_info_valid; // the work buffer holds the Identify Controller data
    XovList ctrls;
    XovList luns;
    uint8_t *work_buf; // 4096 bytes
};

struct XovPdb {
    uint64_t host_no;
    std::atomic<uint32_t> apihandle; // also read by the event thread
    XovList link;
    uint32_t open_cnt;
    uint8_t wwnn[8];
    uint8_t wwpn[8];
    uint8_t port_id[4];
    uint16_t port_type;
    uint16_t port_state;
    uint16_t topology;
    uint16_t interface_type;
    uint32_t features;
    char driver_version[128];
    XovList nvme_tgts;
    XovHwInfo *hw;
    XovPdb *phy_pdb;
};

#define XOV_SEM_UNPROTECTED (-2) // an existing set we do not trust: go on without it

#define XOV_IF_PHYSICAL 1
#define XOV_IF_VIRTUAL 3

#define XOV_FEATURE_EVENTS 0x01u

struct XovFltEntry {
    uint16_t code;
    uint8_t attr;
    uint8_t rsvd;
    uint32_t size;
    uint32_t start;
    uint32_t end;
};
static_assert(sizeof(XovFltEntry) == 16, "flash layout entry");

struct XovHwInfo {
    uint32_t flash_block_size;
    XovList link;
    uint32_t flt_len;
    uint16_t vendor_id;
    uint16_t device_id;
    uint16_t subvendor_id;
    uint16_t subsystem_id;
    uint16_t pci_domain;
    uint16_t pci_bus;
    uint16_t pci_device;
    uint16_t pci_function;
    uint16_t chip_revision;
    uint16_t pcie_link_cap;
    uint16_t pcie_link_stat;
    uint8_t port_number;
    char serial[128];
    char model[128];
    uint16_t flt_version;
    uint16_t flt_length;
    uint16_t flt_checksum;
    uint16_t flt_reserved;
    XovFltEntry *flt;
    uint32_t version_valid;
    uint8_t versions[7][8];
    uint8_t active_image;
    uint64_t new_fw_attr;
    uint64_t running_fw_attr;
    uint32_t new_fw_attr_word;
};

// Library-wide state.
extern "C" {
extern uint32_t load_library_done;
extern vmk_MgmtUserHandle xov_fcapi_handle;
extern vmk_MgmtUserHandle xov_cnaapi_handle;
extern uint32_t xov_cna_callbacks_supported;
extern XovList xovfcapi_pdb;
extern XovList xovfcapi_hw_info;
extern uint32_t xov_debug;
extern int32_t api_flash_sem_id;
extern int32_t api_dbg_sem_id;
extern int32_t api_dbupdate_sem_id;
extern int32_t flash_semkey;
extern int32_t dbg_semkey;
extern int32_t db_semkey;
extern uint8_t api_use_database;
extern int32_t api_shm_fildes;
extern uint8_t api_priv_data[32][184];
extern const char *api_version;
extern char version_description[80];
extern char Jorvu_Version[80];
extern vmk_MgmtApiSignature xov_fcapi_sig;
extern vmk_MgmtApiSignature xov_cnaapi_sig;
extern vmk_MgmtCallbackInfo xov_fcapi_callbacks[XOV_FC_NUM_CB];
extern vmk_MgmtCallbackInfo xov_cnaapi_callbacks[XOV_CNA_NUM_CB];
}

#define XOV_API_VERSION_TEXT "v1.03 build66"

// Debug mask bits.
#define XOV_DBG_LOGFILE 0x1u
#define XOV_DBG_TRACE 0x2u
#define XOV_DBG_ERR 0x4u
#define XOV_DBG_EVENT 0x8u
#define XOV_DBG_VPORT 0x10u

extern "C" {
// Debug output. base 0 writes no number; eol 1 ends the line.
void xovfcapi_dbg_print(const char *name, const char *text, uint64_t number, uint32_t base, uint32_t eol);
void xovfcapi_dbg_dump(const char *title, const void *data, uint32_t unit_bits, uint32_t count);
void xovfcapi_dbg_putc(char c);
void xovfcapi_dbg_put_number(uint64_t value, uint32_t base);
void *xovfcapi_dbg_get_fptr(void); // FILE *
uint32_t xovfcapi_translate_to_capi_status(uint32_t driver_status, uint32_t scsi_status);

// Load, handles and lookups.
int64_t xovfcapi_load_lib(void);
uint32_t xovfcapi_unload_lib(void);
uint32_t xovfcapi_open_adapter(XovPdb *pdb, uint32_t instance, uint32_t *handle);
uint32_t xovfcapi_close_adapter(XovPdb *pdb);
uint32_t xovfcapi_get_open_adapter_count(void);
XovPdb *xovfcapi_get_pdb_from_user_instance(uint32_t instance);
XovPdb *xovfcapi_get_pdb_from_user_handle(uint32_t handle);
XovPdb *xovfcapi_get_pdb_from_adaptername(const char *name);
uint32_t xovfcapi_get_instance_from_pdb(XovPdb *pdb, uint32_t *instance);
void xovfcapi_set_debug_level(void);
int32_t xovfcapi_sem_create(int32_t key);
int32_t xovfcapi_sem_wait(int32_t id);
int32_t xovfcapi_sem_signal(int32_t id);

// Port database.
XovPdb *xovfcapi_alloc_pdb(void);
void xovfcapi_free_pdb(XovPdb *pdb);
void xovfcapi_free_all_pdb(void);
XovHwInfo *xovfcapi_alloc_hw_info(void);
void xovfcapi_free_hw_info(XovHwInfo *hw);
void xovfcapi_free_all_hw_info(void);
XovNvmeTgt *xovfcapi_alloc_nvme_tgt(XovPdb *pdb);
void xovfcapi_free_nvme_tgt(XovPdb *pdb, XovNvmeTgt *tgt);
void xovfcapi_free_all_nvme_tgt(XovPdb *pdb);
XovNvmeCtrl *xovfcapi_alloc_nvme_ctrl(XovNvmeTgt *tgt);
void xovfcapi_free_nvme_ctrl(XovPdb *pdb, XovNvmeTgt *tgt, XovNvmeCtrl *ctrl);
void xovfcapi_free_all_nvme_ctrl(XovPdb *pdb, XovNvmeTgt *tgt);
XovNvmeQid *xovfcapi_alloc_nvme_qid(XovNvmeCtrl *ctrl);
void xovfcapi_free_nvme_qid(XovPdb *pdb, XovNvmeTgt *tgt, XovNvmeCtrl *ctrl, XovNvmeQid *qid);
void xovfcapi_free_all_nvme_qids(XovPdb *pdb, XovNvmeTgt *tgt, XovNvmeCtrl *ctrl);
void xovfcapi_create_nvme_qid_list(XovNvmeCtrl *ctrl, const uint8_t *reply);
XovNvmeLun *xovfcapi_alloc_nvme_lun(XovNvmeTgt *tgt);
void xovfcapi_nvme_add_lun_in_list(XovNvmeTgt *tgt, uint32_t lun);
void xovfcapi_free_nvme_lun(XovPdb *pdb, XovNvmeTgt *tgt, XovNvmeLun *lun);
void xovfcapi_free_all_nvme_lun(XovPdb *pdb, XovNvmeTgt *tgt);
XovNvmeCtrl *xovfcapi_get_first_nvme_ctrl(XovPdb *pdb, XovNvmeTgt *tgt);
XovNvmeQid *xovfcapi_get_first_nvme_qid(XovPdb *pdb, XovNvmeTgt *tgt, XovNvmeCtrl *ctrl);
uint32_t xovfcapi_is_nvme_lun_present(XovPdb *pdb, XovNvmeTgt *tgt, uint32_t lun);
XovNvmeTgt *xovfcapi_get_nvme_tgt(XovPdb *pdb, uint8_t kind, const uint8_t *key);
XovPdb *xovfcapi_get_phy_pdb(const uint8_t *pci_payload);
XovPdb *xovfcapi_get_vport_from_wwn(XovPdb *phy, const uint8_t *wwnn, const uint8_t *wwpn);
uint32_t xovfcapi_is_new_speed_defs(XovPdb *pdb);
// The supported-speed word of the port record as the driver's speed
// definitions read: an older driver's word is widened to the speeds below.
uint32_t xov_supported_speeds(XovPdb *pdb, uint32_t word);
void xovfcapi_print_pdb(XovPdb *pdb);

// Flash.
uint32_t xovfcapi_read_flash(XovPdb *pdb, void *buf, uint64_t len, uint64_t start);
uint32_t xovfcapi_set_flash_layout(XovPdb *pdb);
uint32_t xovfcapi_flash_update_capabilities(XovPdb *pdb, uint8_t *caps, uint8_t send);

// Event database of the load.
uint32_t xovfcapi_open_database(int32_t *fd);
uint32_t xovfcapi_close_database(int32_t fd);
}

// Trace helpers for the two line shapes: "name: text" and "name(handle): text".
inline bool xov_dbg_on(uint32_t bit) { return (xov_debug & bit) != 0; }
void xov_trace(uint32_t bit, const char *name, const char *text);
void xov_trace_num(uint32_t bit, const char *name, const char *text, uint64_t number, uint32_t base);
void xov_trace_h(uint32_t bit, const char *name, uint32_t handle, const char *text);
void xov_trace_h_num(uint32_t bit, const char *name, uint32_t handle, const char *text, uint64_t number,
                     uint32_t base);

// One driver-management request: allocate a zeroed record of the id's size,
// fill the host number, invoke, and hand the status back. Returns the
// transport function's result of the request pattern.
struct XovRequest {
    const char *fn;       // name for the trace lines
    const char *rec_name; // record name for "alloc failed."
    const char *fail_text; // text before the status, e.g. "): get beacon failed, status="
    uint64_t cb;
    bool cna;
    bool check_mapping; // a mapping failure traced by name (every transport failure fails)
    uint32_t err_bit;   // XOV_DBG_ERR, or XOV_DBG_EVENT on the event thread
    uint32_t trace_bit; // XOV_DBG_TRACE, or XOV_DBG_EVENT
};

// Runs the request pattern around a caller-supplied fill and copy-out step.
// fill() writes the inputs into the zeroed record (after the host number);
// out() copies the outputs when good(driver status) holds.
template <typename Fill, typename Out, typename Good>
uint32_t xov_request_if(const XovRequest &rq, XovPdb *pdb, Fill fill, Out out, Good good);
// The same with out() run for driver status 0 only.
template <typename Fill, typename Out>
uint32_t xov_request(const XovRequest &rq, XovPdb *pdb, Fill fill, Out out);

// An FC request traced on the error and trace bits.
constexpr XovRequest xov_fc_request(const char *fn, const char *rec_name, const char *fail_text, uint64_t cb,
                                    bool check_mapping)
{
    return XovRequest{fn, rec_name, fail_text, cb, false, check_mapping, XOV_DBG_ERR, XOV_DBG_TRACE};
}
// The same with the failure text "): request failed. status=".
constexpr XovRequest xov_plain_request(const char *fn, const char *rec_name, uint64_t cb, bool check_mapping)
{
    return xov_fc_request(fn, rec_name, "): request failed. status=", cb, check_mapping);
}

uint8_t *xov_request_alloc(const XovRequest &rq, XovPdb *pdb, uint32_t *size);
uint32_t xov_request_send(const XovRequest &rq, XovPdb *pdb, uint8_t *rec);
uint32_t xov_request_status(const XovRequest &rq, const uint8_t *rec);
void xov_request_finish(const XovRequest &rq, XovPdb *pdb, uint8_t *rec, uint32_t result);

template <typename Fill, typename Out, typename Good>
uint32_t xov_request_if(const XovRequest &rq, XovPdb *pdb, Fill fill, Out out, Good good)
{
    uint32_t size = 0;
    uint8_t *rec = xov_request_alloc(rq, pdb, &size);
    if (rec == nullptr)
        return 17;
    fill(rec);
    uint32_t rc = xov_request_send(rq, pdb, rec);
    if (good(rc))
        out(rec);
    xov_request_finish(rq, pdb, rec, rc);
    return rc;
}

template <typename Fill, typename Out>
uint32_t xov_request(const XovRequest &rq, XovPdb *pdb, Fill fill, Out out)
{
    return xov_request_if(rq, pdb, fill, out, [](uint32_t rc) { return rc == 0; });
}

// Library lock: load, unload, open and close are exclusive; SD calls that
// use a port hold it shared.
struct XovLibLock {
    explicit XovLibLock(bool exclusive);
    ~XovLibLock();
    XovLibLock(const XovLibLock &) = delete;
    XovLibLock &operator=(const XovLibLock &) = delete;
    bool exclusive_;
};

inline uint32_t xov_handle_of(const XovPdb *pdb) { return pdb ? pdb->apihandle.load() : 0u; }

// Unaligned host-order fields of driver records.
inline uint16_t xov_get16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline void xov_put16(uint8_t *p, uint16_t v) { memcpy(p, &v, 2); }
inline void xov_put32(uint8_t *p, uint32_t v) { memcpy(p, &v, 4); }

// Entry-point helpers (entry.cpp).
// The port of a handle; none traces "): get pdb failed.".
XovPdb *xov_find_port(const char *fn, uint32_t handle);
// Traces "): exiting. status=" and hands the status back.
SDStatus xov_sd_exit(const char *fn, uint32_t handle, SDStatus rc);
// Traces text and the driver status; the status as an SD status.
SDStatus xov_driver_failure(const char *fn, uint32_t handle, const char *text, uint32_t status);
// A zeroed buffer of len bytes; none traces fail_text.
uint8_t *xov_alloc_work(const char *fn, uint32_t handle, size_t len, const char *fail_text);

// Runs body under the shared library lock between the "entered." and
// "exiting. ret=" lines.
template <typename Body>
SDStatus xov_traced_call(const char *fn, uint32_t handle, Body body)
{
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    SDStatus ret = body();
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. ret=", ret, 16);
    return ret;
}

// ---------------------------------------------------------------------------
// Discovered ports and targets, SCSI pass-through, NVMe targets and their
// SCSI emulation, port summary, firmware dump, i2c, port parameters and
// secure ports.

#pragma pack(push, 1)
// Internal SCSI address: bus and target word, then the LUN.
struct XovScsiAddr {
    uint16_t bus;
    uint16_t target_id;
    uint16_t lun;
};
// Internal FC address: the WWPN at byte 8 and the LUN at byte 20.
struct XovFcAddr {
    uint8_t rsvd0[8];
    uint8_t wwpn[8];
    uint8_t rsvd1[4];
    uint16_t lun;
};
#pragma pack(pop)
static_assert(sizeof(XovScsiAddr) == 6, "internal SCSI address");
static_assert(offsetof(XovFcAddr, lun) == 20, "internal FC address");

extern "C" {
// FC-AL loop identifier to AL_PA.
extern const uint8_t alpa_table[127];
// Sets the AL_PA of an all-zero port id of a loop device (flag bit 0x8
// clear, loop id at most 126).
void xovfcapi_fill_alpa(uint8_t port_id[3], uint32_t flags, uint16_t loop_id);

uint32_t xovfcapi_get_port_summary(XovPdb *pdb, uint32_t mask, uint8_t *buf);
uint32_t xovfcapi_port_param(XovPdb *pdb, uint8_t *buf, uint32_t len);
uint32_t xovfcapi_get_fw_dump(XovPdb *pdb, void *buf, uint32_t *len);
uint32_t xovfcapi_get_i2c_buffer(XovPdb *pdb, uint16_t dev_addr, uint16_t offset, uint16_t option, uint16_t len,
                                 uint8_t *buf);
uint32_t xovfcapi_set_i2c_buffer(XovPdb *pdb, uint16_t dev_addr, uint16_t offset, uint16_t option, uint16_t len,
                                 const uint8_t *data);
uint32_t xovfcapi_get_secure_port_info(XovPdb *pdb, uint8_t *info);

uint32_t xovfcapi_query_discport(XovPdb *pdb, uint16_t index, uint8_t *rec);
uint32_t xovfcapi_query_disctgt(XovPdb *pdb, uint16_t index, uint8_t *rec);
uint32_t xovfcapi_send_scsipt_n(XovPdb *pdb, const XovScsiAddr *addr, const uint8_t *cdb, uint32_t cdb_len,
                                const void *wbuf, uint32_t wlen, void *rbuf, uint32_t *rlen, uint8_t *sense,
                                uint32_t *sense_len, uint8_t *scsi_status);
uint32_t xovfcapi_send_fc_scsipt_n(XovPdb *pdb, const XovFcAddr *addr, const uint8_t *cdb, uint32_t cdb_len,
                                   const void *wbuf, uint32_t wlen, void *rbuf, uint32_t rlen, uint8_t *sense,
                                   uint32_t *sense_len, uint32_t *scsi_status);
uint32_t xovfcapi_send_fc_scsipt(XovPdb *pdb, XovScsiReq *req);
uint32_t xovfcapi_get_lun_addr(const uint8_t *lun);
uint32_t xovfcapi_get_tgt_lun_data_list(XovPdb *pdb, uint8_t *buf, uint32_t len);
uint32_t xovfcapi_wwpn_to_scsiaddr(XovPdb *pdb, const uint8_t *wwpn, uint32_t count, uint8_t *addr);

void xovfcapi_create_nvme_tgt_list(XovPdb *pdb, const uint8_t *summary);
void xovfcapi_create_nvme_ctrl_list(XovPdb *pdb, XovNvmeTgt *tgt, const uint8_t *reply);
uint32_t xovfcapi_get_nvme_ctrl_nums(XovPdb *pdb, uint8_t *payload);
uint32_t xovfcapi_get_nvme_queue_ids(XovPdb *pdb, uint8_t *payload);
uint32_t xovfcapi_send_nvme_passthru(XovPdb *pdb, XovNvmeCmd *cmd);
uint32_t xovfcapi_save_nvme_controller_info(XovPdb *pdb, XovNvmeTgt *tgt);
SDStatus xovfcapi_send_nvme_scsi_passthru_fc(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, const uint8_t *cdb,
                                             uint32_t cdb_len, const void *wbuf, uint32_t wlen, void *rbuf,
                                             uint32_t rlen, uint8_t *sense, uint32_t sense_len);
uint32_t xovfcapi_send_nvme_fc_scsi_tur(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun);
uint32_t xovfcapi_send_nvme_fc_scsi_inq_pg_80(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, uint8_t *resp,
                                              uint32_t len);
uint32_t xovfcapi_send_nvme_fc_scsi_inq(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, uint8_t *resp, uint32_t len);
uint32_t xovfcapi_send_nvme_fc_scsi_readcap(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, uint8_t *resp,
                                            uint32_t len);
uint32_t xovfcapi_send_nvme_fc_scsi_readcap_16(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, uint8_t *resp,
                                               uint32_t len);
uint32_t xovfcapi_send_nvme_fc_scsi_rlc(XovPdb *pdb, XovNvmeTgt *tgt, uint16_t lun, uint8_t *resp, uint32_t len);
uint32_t xovfcapi_get_nvme_host_info(XovPdb *pdb, uint8_t *buf);

}

// Adapter sets of the property family, by PCI device id.
bool xov_is_extended_data_adapter(const XovPdb *pdb);
bool xov_is_iidma_adapter(const XovPdb *pdb);
bool xov_is_secure_port_adapter(const XovPdb *pdb);

// The request pattern for the requests whose data is good with driver
// statuses 7 and 8 (data overrun and underrun) as well: out() runs for 0,
// 7 and 8; the status is returned unchanged.
inline bool xov_status_ok78(uint32_t rc) { return rc == 0 || rc == 7 || rc == 8; }

template <typename Fill, typename Out>
uint32_t xov_request_78(const XovRequest &rq, XovPdb *pdb, Fill fill, Out out)
{
    return xov_request_if(rq, pdb, fill, out, xov_status_ok78);
}
// Property and congestion requests (properties.cpp, congestion.cpp).
#define XOV_FEATURE_SCM 0x02u    // congestion management, version 1
#define XOV_FEATURE_SCM_V2 0x08u // congestion management, version 2

extern "C" {
uint32_t xovfcapi_query_hbanode(XovPdb *pdb, uint8_t *node);     // 800 bytes
uint32_t xovfcapi_query_hbanode_ex(XovPdb *pdb, uint8_t *buf);   // 128 bytes
uint32_t xovfcapi_query_hbaport(XovPdb *pdb, uint8_t *port);     // 50 bytes
uint32_t xovfcapi_query_hbaport_ex(XovPdb *pdb, uint8_t *buf);   // 64 bytes
uint32_t xovfcapi_query_driver(XovPdb *pdb, uint8_t *buf);       // 198 bytes
uint32_t xovfcapi_query_fw(XovPdb *pdb, uint8_t *buf);           // 198 bytes
uint32_t xovfcapi_get_port_scm(XovPdb *pdb, uint8_t *buf);       // 192 bytes
uint32_t xovfcapi_get_target_scm(XovPdb *pdb, uint8_t *buf);     // 256 bytes, WWPN first
uint32_t xovfcapi_get_lockdown_info(XovPdb *pdb, uint8_t *buf);  // 64 bytes
uint32_t xovfcapi_get_port_scm_v2(XovPdb *pdb, uint8_t *buf);    // 280 bytes
uint32_t xovfcapi_get_target_scm_v2(XovPdb *pdb, uint8_t *buf);  // 272 bytes, WWPN first
uint32_t xovfcapi_scm_mgmt(XovPdb *pdb, uint8_t *block);         // 24 bytes in and out

}

// ---------------------------------------------------------------------------
// Quality of service, converged adapters, flash update sessions.

static_assert(sizeof(SDQosEntry) == 32, "QoS table entry");
static_assert(offsetof(SDQosTable, entry) == 4, "QoS table entries");
static_assert(sizeof(SDLunQos) == 272 && offsetof(SDLunQos, qos) == 16, "LUN QoS record");
static_assert(offsetof(SDCorvoRequest, total_byte_count) == 14 && offsetof(SDCorvoRequest, data) == 18,
              "converged engine request");

extern "C" {
// QoS requests.
uint32_t xovfcapi_enable_disable_qos(XovPdb *pdb, uint8_t enable);
uint32_t xovfcapi_get_qos_config(XovPdb *pdb, void *buf, uint32_t len);
uint32_t xovfcapi_set_qos_config(XovPdb *pdb, const void *data, uint32_t len);
uint32_t xovfcapi_get_npiv_qos_config(XovPdb *pdb, void *rec, uint32_t len);
uint32_t xovfcapi_set_npiv_qos_config(XovPdb *pdb, const void *rec, uint32_t len);
uint32_t xovfcapi_enable_disable_npiv_qos(XovPdb *pdb, uint32_t enable);
uint32_t xovfcapi_get_npiv_qos_perf(XovPdb *pdb, void *rec, uint32_t len);
uint32_t xovfcapi_get_npiv_qos_list(XovPdb *pdb, void *rec, uint32_t len);
uint32_t xovfcapi_get_qos(XovPdb *pdb, void *buf, uint32_t len);
uint32_t xovfcapi_get_lun_qos_enable(XovPdb *pdb, void *buf, uint32_t len);
uint32_t xovfcapi_get_lun_qos(XovPdb *pdb, SDLunQos *lq);
uint32_t xovfcapi_set_lun_qos(XovPdb *pdb, const SDLunQos *lq);
// The QoS flash region of a port (also used by the OEM configuration calls).
uint32_t xovfcapi_qos_region(XovPdb *pdb);
// Builds the QoS flash image of a table into a zeroed buffer of len bytes.
void xovfcapi_build_qos_image(const SDQosTable *table, uint8_t *image, uint32_t len);

// Converged adapter requests.
uint32_t xovfcapi_query_cnaport(XovPdb *pdb, uint8_t *buf);
uint32_t xovfcapi_query_adapter_versions(XovPdb *pdb);
uint32_t xovfcapi_get_dcbx_param(XovPdb *pdb, uint8_t *buf, uint32_t *len);
uint32_t xovfcapi_get_xgmac_stats(XovPdb *pdb, uint8_t *buf, uint32_t len);
uint32_t xovfcapi_serdes_reg_ops(XovPdb *pdb, uint8_t *req, uint32_t len);
uint32_t xovfcapi_serdes_reg_ops_ex(XovPdb *pdb, uint8_t *req, uint32_t len);
uint8_t xovfcapi_get_number_of_bits_set(uint32_t value);
void xovfcapi_copy_fcoe_versions(const XovHwInfo *hw, uint8_t *out);

// Flash update sessions.
uint32_t xovfcapi_is_fut_exist(XovPdb *pdb);
uint32_t xovfcapi_get_fut(XovPdb *pdb, int32_t *token);
uint32_t xovfcapi_is_fut_expired(XovPdb *pdb);
uint32_t xovfcapi_clear_fut(XovPdb *pdb, uint32_t token);
// Path of the adapter's token file (the serial number made safe for a name).
void xovfcapi_fut_path(const XovPdb *pdb, char *out, size_t size);

}

// ---------------------------------------------------------------------------
// Flash regions, NVRAM, VPD and flash image versions.

// Region codes the library names itself.
#define XOV_RGN_FLASH 0xFFu
#define XOV_RGN_FW 1u
#define XOV_RGN_BOOTCODE 7u
#define XOV_RGN_NIC_BOOTCODE 46u
#define XOV_RGN_CNA_MPI 64u
#define XOV_RGN_CNA_EDC 69u
#define XOV_RGN_VPD_CNA 129u
#define XOV_RGN_IMG_STATUS_PRI 149u
#define XOV_RGN_IMG_STATUS_SEC 150u
#define XOV_RGN_MPI_PRI 211u
#define XOV_RGN_MPI_SEC 240u
#define XOV_RGN_PEP_PRI 209u
#define XOV_RGN_PEP_SEC 241u
// Activation code values, usable in place of a region code.
#define XOV_ACT_CODE1 0x2025Cu
#define XOV_ACT_CODE2 0x2025Du
#define XOV_ACT_CODE3 0x2025Eu
#define XOV_ACT_CODE4 0x20261u
#define XOV_ACT_CODE5 0x20262u

// Version slots of XovHwInfo::versions and their valid bits.
enum XovVersionSlot { XOV_VER_RUN_MPI, XOV_VER_RUN_EDC, XOV_VER_FLASH_MPI, XOV_VER_FLASH_EDC,
                      XOV_VER_NIC_BIOS, XOV_VER_NIC_FCODE, XOV_VER_NIC_EFI };

// Busy retry of the NVRAM and VPD reads: 11 attempts, 20 s apart.
#define XOV_BUSY_STATUS 2u
#define XOV_BUSY_ATTEMPTS 11
#define XOV_BUSY_SLEEP_SEC 20u

extern "C" {
uint32_t xovfcapi_write_flash(XovPdb *pdb, const void *buf, uint64_t len, uint64_t start);
uint32_t xovfcapi_map_region(XovPdb *pdb, uint32_t region, uint64_t *start, uint64_t *size);
uint32_t xovfcapi_is_readonly_region(XovPdb *pdb, uint32_t region);
uint32_t xovfcapi_is_region_reset_needed(XovPdb *pdb, uint32_t region);
uint32_t xovfcapi_activate_region(XovPdb *pdb, uint32_t code_value);
uint32_t xovfcapi_reset_region(XovPdb *pdb, uint32_t region);
XovPdb *xovfcapi_get_other_port_pdb_from_pdb(XovPdb *pdb);
XovPdb *xovfcapi_get_quad_port_pdb_from_pdb(XovPdb *pdb, uint8_t port_number);
uint32_t xovfcapi_get_active_regions(XovPdb *pdb, ActiveRegionsInfo *regions);
void xovfcapi_get_active_image_set(XovPdb *pdb);

uint32_t xovfcapi_get_nvram(XovPdb *pdb, void *buf, uint32_t len);
uint32_t xovfcapi_set_nvram(XovPdb *pdb, const void *buf, uint32_t len);
uint32_t xovfcapi_get_vpd(XovPdb *pdb, void *buf, uint32_t *len);
uint32_t xovfcapi_set_vpd(XovPdb *pdb, const void *buf, uint32_t len);
uint32_t xovfcapi_get_field_from_vpd(const uint8_t *vpd, const char *key, uint16_t kind, char *dst, uint16_t dst_len);
uint32_t xovfcapi_is_all_spaces(const uint8_t *bytes, uint32_t len);
uint32_t xovfcapi_get_nvram_param(const uint8_t *nvram, uint32_t id);
uint32_t xovfcapi_set_nvram_param(uint8_t *nvram, uint32_t id, uint32_t value);
uint32_t xovfcapi_update_vpd_versions(XovPdb *pdb, const uint8_t *image, uint32_t len, uint32_t region);

void xovfcapi_chg_endian(uint8_t *buf, uint32_t count);
uint32_t xovfcapi_is_wwn_zero(const uint8_t *wwn);
const uint8_t *xovfcapi_find_image(const uint8_t *buf, uint64_t len, uint8_t type, uint64_t *img_len);
uint32_t xovfcapi_get_bootcode_version(const uint8_t *buf, uint64_t len, uint8_t type, char *text, uint32_t size);
const uint8_t *xovfcapi_find_k1xx_fw(const uint8_t *buf, uint64_t len, uint32_t region);
uint32_t xovfcapi_get_k1xx_fw_version(const uint8_t *buf, uint64_t len, char *text, uint32_t size,
                                      uint32_t *text_len, uint32_t region);
// node: the 800-byte node attributes (XovNodePayload).
void xovfcapi_read_flash_versions(XovPdb *pdb, uint8_t *node);
uint32_t xovfcapi_get_flash_mpi_pep_versions(XovPdb *pdb, uint8_t *mpi, uint32_t *pep);
uint32_t xovfcapi_get_flash_mpi_edc_versions(XovPdb *pdb);
uint32_t xovfcapi_get_nic_bootcode_version(XovPdb *pdb);
}

// Flash transfers for callers that already hold the flash semaphore.
uint32_t xov_read_flash_held(XovPdb *pdb, void *buf, uint64_t len, uint64_t start);
uint32_t xov_write_flash_held(XovPdb *pdb, const void *buf, uint64_t len, uint64_t start);


// Chip group tests of the flash code.
bool xov_is_a_chip(const XovHwInfo *hw);
bool xov_is_converged_chip(const XovHwInfo *hw);
bool xov_is_online_update_chip(const XovHwInfo *hw);
bool xov_is_quad_port_chip(const XovHwInfo *hw);

// ---------------------------------------------------------------------------
// Events and diagnostics.

#define XOV_EVENT_SLOTS 8u
#define XOV_EVQ_EVENTS 1024u
#define XOV_EVQ_BLOCK_SIZE 16404u
#define XOV_EVQ_FIRST 32u
#define XOV_EVENT_FILE_SIZE 262144u
#define XOV_EVENTS_PER_READ 64u
#define XOV_EVENT_BUF_SIZE 1024u
#define XOV_SLOT_RECEIVES 0x1u
#define XOV_SLOT_TAKEN 0x4u

extern "C" {
extern uint8_t *api_shared_data;
extern uint8_t api_library_instance;
extern pthread_t xovfcapi_ev_thread_id;
extern uint8_t xovfcapi_ev_terminate;
extern char xov_db_fname[];

uint32_t xovfcapi_async_event_reg(XovPdb *pdb, uint32_t enable, uint32_t *detail);
// len: the capacity in, the event bytes copied out (at most 1,024).
uint32_t xovfcapi_async_event_get(XovPdb *pdb, uint8_t *buf, uint32_t *len);
uint32_t xovfcapi_start_event_thread(void);
void *xovfcapi_event_thread(void *);
void xovfcapi_poll_for_events(XovPdb *pdb);
void xovfcapi_add_portev_to_shared_mem(const XovEvent *ev);
void xovfcapi_remove_aen_holes_from_shared_mem(uint8_t instance);
// count: in, the most events to take (at most 64); out, the number taken.
// Called with the event-database semaphore held.
void xovfcapi_empty_sh_portevq(uint8_t instance, XovPdb *pdb, uint8_t *out, uint32_t *count);
void xovfcapi_clear_evqs(uint8_t instance);

uint32_t xovfcapi_get_statistics(XovPdb *pdb, uint8_t *stats, uint32_t *detail);
uint32_t xovfcapi_get_port_statistics(XovPdb *pdb, const uint8_t *wwpn, uint8_t *stats, uint32_t *detail);
uint32_t xovfcapi_reset_stats(XovPdb *pdb);
uint32_t xovfcapi_loopback_test(XovPdb *pdb, const XovLoopbackRequest *rq, XovLoopbackResponse *rsp);
uint32_t xovfcapi_get_board_temp(XovPdb *pdb, uint8_t *reply);
uint32_t xovfcapi_read_serdes_params(XovPdb *pdb, uint8_t *buf, uint32_t size);
// size: the caller's room in, the driver's trace length out.
uint32_t xovfcapi_get_fce_buffer(XovPdb *pdb, uint8_t *buf, uint32_t *size);
uint32_t xovfcapi_get_beacon(XovPdb *pdb, uint8_t *data, uint32_t *detail);
uint32_t xovfcapi_set_beacon(XovPdb *pdb, uint64_t data_lo, uint64_t data_hi, uint32_t *detail);
uint32_t xovfcapi_get_bbcr_data(XovPdb *pdb, uint8_t *reply);
uint32_t xovfcapi_get_priv_stats(XovPdb *pdb, uint8_t *buf, uint32_t len);
uint32_t xovfcapi_get_priv_stats_ex(XovPdb *pdb, uint8_t *buf, uint32_t len, uint32_t selector);
uint32_t xovfcapi_dport_ops(XovPdb *pdb, XovDportBlock *blk);
uint32_t xovfcapi_dport_ops_v2(XovPdb *pdb, XovDportV2Block *blk);

}

// The library's one sleep: every wait goes through the test seam.
void xov_sleep_us(uint64_t usec);
inline void xov_sleep_seconds(uint32_t seconds) { xov_sleep_us((uint64_t)seconds * 1000000ULL); }

// ---------------------------------------------------------------------------
// Flash region update and the pass-through requests.

extern "C" {
uint32_t xovfcapi_preserve_update_flash(XovPdb *pdb, uint8_t *image, uint32_t len, uint32_t region,
                                        uint32_t start, uint32_t size);
uint32_t xovfcapi_fill_and_update_fru_versions(XovPdb *pdb, const uint8_t *image, uint32_t len, uint32_t region);
uint32_t xovfcapi_pulse_fru_status(XovPdb *pdb);

// CT request; response_len: the response room in, the bytes returned out.
uint32_t xovfcapi_send_ct_passthru(XovPdb *pdb, const void *request, uint32_t request_len, void *response,
                                   uint32_t *response_len);
uint32_t xovfcapi_send_els_passthru(XovPdb *pdb, const uint8_t *record, uint32_t record_len, uint8_t *response,
                                    uint32_t room);
// request: the 80-byte RNID request; response: the 72-byte accept, room its room.
uint32_t xovfcapi_send_rnid(XovPdb *pdb, const uint8_t *request, uint8_t *response, uint32_t room);
uint32_t xovfcapi_set_rnid_info(XovPdb *pdb, const uint8_t *info, uint32_t len); // 84 bytes
uint32_t xovfcapi_get_rnid_info(XovPdb *pdb, uint8_t *buf, uint32_t len);        // 52 bytes
uint32_t xovfcapi_mbx_passthru(XovPdb *pdb, XovMbxPayload *mbx);
}

// One FRU version record: "V:<version>,D:00000000,A:Y,T:<tag>" in a zeroed
// 36-byte field, the version without a leading blank or '0'.
#define XOV_FRU_RECORD 36u
void xov_fru_record(const char *version, char tag, uint8_t out[XOV_FRU_RECORD]);

// ---------------------------------------------------------------------------
// SNIA and OEM faces.

extern "C" {
// The adapter name of the port at list position pos, the one form both
// naming and opening use.
void xovfcapi_format_adapter_name(const XovPdb *pdb, uint32_t pos, char *buf, size_t size);
}
