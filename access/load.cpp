// Library load and unload, adapter enumeration, device handles, lookups
// and the SysV semaphores of the access library.
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <set>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

extern "C" {
__attribute__((visibility("default"))) uint32_t load_library_done = 0;
__attribute__((visibility("default"))) vmk_MgmtUserHandle xov_fcapi_handle = nullptr;
__attribute__((visibility("default"))) vmk_MgmtUserHandle xov_cnaapi_handle = nullptr;
__attribute__((visibility("default"))) uint32_t xov_cna_callbacks_supported = 0;
__attribute__((visibility("default"))) XovList xovfcapi_pdb = {&xovfcapi_pdb, &xovfcapi_pdb};
__attribute__((visibility("default"))) XovList xovfcapi_hw_info = {&xovfcapi_hw_info, &xovfcapi_hw_info};
__attribute__((visibility("default"))) uint32_t xov_debug = 0;
__attribute__((visibility("default"))) int32_t api_flash_sem_id = -1;
__attribute__((visibility("default"))) int32_t api_dbg_sem_id = -1;
__attribute__((visibility("default"))) int32_t api_dbupdate_sem_id = -1;
__attribute__((visibility("default"))) int32_t flash_semkey = 0x3d4;
__attribute__((visibility("default"))) int32_t dbg_semkey = 0x333;
__attribute__((visibility("default"))) int32_t db_semkey = 0x33d;
__attribute__((visibility("default"))) uint8_t api_use_database = 1;
__attribute__((visibility("default"))) int32_t api_shm_fildes = -1;
__attribute__((visibility("default"))) uint8_t api_priv_data[32][184] = {};
__attribute__((visibility("default"))) const char *api_version = XOV_API_VERSION_TEXT;
__attribute__((visibility("default"))) char version_description[80] =
    "Zastrel FC adapter access library " XOV_API_VERSION_TEXT;
__attribute__((visibility("default"))) char Jorvu_Version[80] = "JORVU LIB VERSION v2.03-beta";
}

// The feature word of the older interface's per-instance table.
#define XOV_PRIV_FEATURE_OFFSET 140
#define XOV_PRIV_FEATURES 0x60u

// ---------------------------------------------------------------------------
// Library lock

static pthread_rwlock_t g_lib_lock = PTHREAD_RWLOCK_INITIALIZER;

XovLibLock::XovLibLock(bool exclusive) : exclusive_(exclusive)
{
    if (exclusive)
        pthread_rwlock_wrlock(&g_lib_lock);
    else
        pthread_rwlock_rdlock(&g_lib_lock);
}

XovLibLock::~XovLibLock() { pthread_rwlock_unlock(&g_lib_lock); }

// ---------------------------------------------------------------------------
// Semaphores

// An existing set is taken only when root (or this process's own user)
// created and owns it and others cannot write it; anybody else could hold
// or release our lock.
static bool sem_set_trusted(int id)
{
    struct semid_ds ds;
    memset(&ds, 0, sizeof(ds));
    if (semctl(id, 0, IPC_STAT, &ds) != 0)
        return false;
    uid_t me = geteuid();
    bool owner_ok = (ds.sem_perm.uid == 0 || ds.sem_perm.uid == me);
    bool creator_ok = (ds.sem_perm.cuid == 0 || ds.sem_perm.cuid == me);
    bool mode_ok = (ds.sem_perm.mode & 0002) == 0;
    return owner_ok && creator_ok && mode_ok;
}

XOV_EXPORT int32_t xovfcapi_sem_create(int32_t key)
{
    int id = semget(key, 1, 0644);
    if (id >= 0) {
        if (!sem_set_trusted(id)) {
            xov_trace_num(XOV_DBG_ERR, "xovfcapi_sem_create",
                          ": WARNING - semaphore set not trusted, going on without it. key=", (uint32_t)key, 16);
            return XOV_SEM_UNPROTECTED;
        }
        return id;
    }
    id = semget(key, 1, IPC_CREAT | 0644);
    if (id < 0)
        return -1;
    union {
        int val;
        struct semid_ds *buf;
        unsigned short *array;
    } arg;
    arg.val = 1;
    if (semctl(id, 0, SETVAL, arg) != 0) {
        semctl(id, 0, IPC_RMID);
        return -1;
    }
    return id;
}

static int32_t sem_op(int32_t id, short delta, const char *warning)
{
    if (id == XOV_SEM_UNPROTECTED)
        return 0;
    struct sembuf op;
    op.sem_num = 0;
    op.sem_op = delta;
    op.sem_flg = SEM_UNDO;
    while (semop(id, &op, 1) != 0) {
        if (errno == EINTR)
            continue;
        xov_trace_num(XOV_DBG_TRACE, "xovfcapi_sem_op", warning, (uint32_t)errno, 10);
        return -1;
    }
    return 0;
}

XOV_EXPORT int32_t xovfcapi_sem_wait(int32_t id)
{
    return sem_op(id, -1, ": WARNING - semaphore wait operation failed. errno=");
}

XOV_EXPORT int32_t xovfcapi_sem_signal(int32_t id)
{
    return sem_op(id, 1, ": WARNING - semaphore signal operation failed. errno=");
}

XOV_EXPORT void xovfcapi_set_debug_level(void)
{
    const char *env = getenv("XOV_FCAPI_DEBUG");
    if (env == nullptr)
        return;
    xov_debug = (uint32_t)strtol(env, nullptr, 16);
    if (api_dbg_sem_id == -1)
        api_dbg_sem_id = xovfcapi_sem_create(dbg_semkey);
}

// ---------------------------------------------------------------------------
// Signatures and callback tables

extern "C" {
__attribute__((visibility("default"))) vmk_MgmtCallbackInfo xov_fcapi_callbacks[XOV_FC_NUM_CB];
__attribute__((visibility("default"))) vmk_MgmtCallbackInfo xov_cnaapi_callbacks[XOV_CNA_NUM_CB];
__attribute__((visibility("default"))) vmk_MgmtApiSignature xov_fcapi_sig;
__attribute__((visibility("default"))) vmk_MgmtApiSignature xov_cnaapi_sig;
}

static void fill_callbacks(vmk_MgmtCallbackInfo *table, uint32_t count, const uint32_t *sizes, bool fc)
{
    for (uint32_t i = 0; i < count; i++) {
        vmk_MgmtCallbackInfo &cb = table[i];
        memset(&cb, 0, sizeof(cb));
        cb.location = 1;
        cb.callback = nullptr;
        cb.synchronous = 1;
        cb.numParms = 1;
        cb.parmSizes[0] = sizes[i];
        cb.parmTypes[0] = (fc && i == 0) ? VMK_MGMT_PARM_IN : VMK_MGMT_PARM_INOUT;
        cb.callbackId = 16 + i;
    }
}

static void fill_signature(vmk_MgmtApiSignature *sig, const char *name, uint32_t count,
                           vmk_MgmtCallbackInfo *table)
{
    memset(sig, 0, sizeof(*sig));
    sig->version = XOV_SIGNATURE_VERSION;
    snprintf(sig->name, sizeof(sig->name), "%s", name);
    snprintf(sig->vendor, sizeof(sig->vendor), "%s", XOV_SIGNATURE_VENDOR);
    sig->numCallbacks = count;
    sig->callbacks = table;
}

// Constant tables only; no adapter is touched until the first load.
__attribute__((constructor)) static void xov_init_tables(void)
{
    fill_callbacks(xov_fcapi_callbacks, XOV_FC_NUM_CB, kXovFcRecordSize, true);
    fill_callbacks(xov_cnaapi_callbacks, XOV_CNA_NUM_CB, kXovCnaRecordSize, false);
    fill_signature(&xov_fcapi_sig, XOV_FC_SIGNATURE_NAME, XOV_FC_NUM_CB, xov_fcapi_callbacks);
    fill_signature(&xov_cnaapi_sig, XOV_CNA_SIGNATURE_NAME, XOV_CNA_NUM_CB, xov_cnaapi_callbacks);
}

// ---------------------------------------------------------------------------
// Load

static void free_all_records(void)
{
    xovfcapi_free_all_hw_info();
    xovfcapi_free_all_pdb();
}

// Sends one load-time query; the record has the host number (or index)
// in its first bytes and the status at its end.
// The management library opens instances 0 to 30. A longer port list
// puts its physical ports first, each class in the driver's order, so that
// the virtual ports of one port cannot push another adapter out of reach;
// the ports past that range stay listed for callers that open them.
static const uint32_t kManagedInstances = 31;

static void physical_ports_first(void)
{
    uint32_t n = 0;
    for (XovList *l = xovfcapi_pdb.next; l != &xovfcapi_pdb; l = l->next)
        n++;
    if (n <= kManagedInstances)
        return;
    XovList virt;
    xov_list_init(&virt);
    for (XovList *l = xovfcapi_pdb.next; l != &xovfcapi_pdb;) {
        XovList *next = l->next;
        if (XOV_CONTAINER(l, XovPdb, link)->interface_type == XOV_IF_VIRTUAL) {
            xov_list_del(l);
            xov_list_add_tail(&virt, l);
        }
        l = next;
    }
    while (!xov_list_empty(&virt)) {
        XovList *l = virt.next;
        xov_list_del(l);
        xov_list_add_tail(&xovfcapi_pdb, l);
    }
    xov_trace_num(XOV_DBG_VPORT, "xovfcapi_load_lib", ": virtual ports listed after the physical ports, ports=", n, 10);
}

// Hosts of the loaded list's enumeration that the driver did not describe.
static uint64_t g_load_unread = 0;

// A load that fails keeps neither driver handle.
static void drop_handles(void)
{
    vmk_MgmtUserDestroy(xov_fcapi_handle);
    xov_fcapi_handle = nullptr;
    if (xov_cnaapi_handle != nullptr) {
        vmk_MgmtUserDestroy(xov_cnaapi_handle);
        xov_cnaapi_handle = nullptr;
    }
}

static uint32_t load_query(uint64_t cb, uint64_t host, void *rec, uint32_t size, uint32_t *transport)
{
    memset(rec, 0, size);
    memcpy(rec, &host, sizeof(host));
    *transport = (uint32_t)vmk_MgmtUserCallbackInvokeInt(xov_fcapi_handle, 0, cb, 1, rec);
    uint32_t status;
    memcpy(&status, (uint8_t *)rec + xov_fc_status_offset(cb), sizeof(status));
    return status;
}

static uint32_t driver_features(uint32_t attributes)
{
    uint32_t features = 0;
    if (attributes & (1u << 23)) features |= 0x02;
    if (attributes & (1u << 25)) features |= 0x04;
    if (attributes & (1u << 26)) features |= 0x08;
    if (attributes & (1u << 28)) features |= 0x10;
    if (attributes & (1u << 29)) features |= 0x20;
    return features;
}

static void fill_hw_info(XovHwInfo *hw, const XovPciReq &pci, const XovNodeReq &node)
{
    const uint8_t *raw = reinterpret_cast<const uint8_t *>(&pci);
    hw->flash_block_size = pci.pci.flash_block_size;
    hw->vendor_id = pci.pci.vendor_id;
    hw->device_id = pci.pci.device_id;
    hw->subvendor_id = pci.pci.subvendor_id;
    hw->subsystem_id = pci.pci.subsystem_id;
    hw->pci_domain = pci.pci.domain;
    hw->pci_bus = pci.pci.bus;
    hw->pci_device = (uint16_t)((pci.pci.devfn >> 3) & 0x1f);
    hw->pci_function = (uint16_t)(pci.pci.devfn & 0x7);
    hw->chip_revision = pci.pci.chip_revision;
    hw->pcie_link_cap = pci.pci.pcie_link_cap;
    hw->pcie_link_stat = pci.pci.pcie_link_stat;
    hw->port_number = raw[XOV_PCI_REC_PORT_NUMBER_OFFSET];
    memcpy(hw->serial, node.node.serial, sizeof(hw->serial));
    hw->serial[sizeof(hw->serial) - 1] = '\0';
    memcpy(hw->model, node.node.model, sizeof(hw->model));
    hw->model[sizeof(hw->model) - 1] = '\0';
}

// Reads the component versions and flash data of one kept physical port.
static void load_port_flash_data(XovPdb *pdb)
{
    uint16_t dev = pdb->hw->device_id;
    if (xov_cna_callbacks_supported) {
        if (zastrel::id_in(zastrel::kNicBootCodeChips, dev)) {
            xovfcapi_query_adapter_versions(pdb);
            xovfcapi_get_flash_mpi_edc_versions(pdb);
            xovfcapi_get_nic_bootcode_version(pdb);
        } else if (zastrel::id_in(zastrel::kVersionQueryChips, dev)) {
            xovfcapi_query_adapter_versions(pdb);
        }
    }
    if (zastrel::id_in(zastrel::kTwoImageSetChips, dev))
        xovfcapi_get_active_image_set(pdb);

    uint8_t caps[32] = {};
    uint32_t rc = xovfcapi_flash_update_capabilities(pdb, caps, 0);
    if (rc == 0) {
        memcpy(&pdb->hw->running_fw_attr, caps, sizeof(pdb->hw->running_fw_attr));
    } else if (xov_dbg_on(XOV_DBG_ERR)) {
        xovfcapi_dbg_print("xovfcapi_load_lib", ": flash update caps failed", 0, 0, 0);
        xovfcapi_dbg_print(nullptr, " status=", rc, 16, 1);
    }
}

static void load_nvme_targets(XovPdb *pdb)
{
    const uint32_t summary_size = 262156;
    uint8_t *summary = static_cast<uint8_t *>(calloc(1, summary_size));
    if (summary == nullptr)
        return;
    if (xovfcapi_get_port_summary(pdb, 0, summary) == 0)
        xovfcapi_create_nvme_tgt_list(pdb, summary);
    free(summary);
}

XOV_EXPORT int64_t xovfcapi_load_lib(void)
{
    static const char *fn = "xovfcapi_load_lib";
    xov_trace(XOV_DBG_TRACE, fn, ": entered");
    if (xov_dbg_on(XOV_DBG_TRACE)) {
        xovfcapi_dbg_print(fn, ": API Version: ", 0, 0, 0);
        xovfcapi_dbg_print(nullptr, XOV_API_VERSION_TEXT, 0, 0, 1);
    }

    if (api_flash_sem_id == -1) {
        api_flash_sem_id = xovfcapi_sem_create(flash_semkey);
        if (api_flash_sem_id == -1) {
            xov_trace_num(XOV_DBG_ERR, fn,
                          ": WARNING - semget function not supported.\n Failed creation of flash semaphore. errno=",
                          (uint32_t)errno, 10);
            return 1;
        }
        xov_trace_num(XOV_DBG_TRACE, fn, ": got api_flash_sem_id=", (uint32_t)api_flash_sem_id, 10);
    }

    xov_list_init(&xovfcapi_pdb);
    xov_list_init(&xovfcapi_hw_info);

    int rc = vmk_MgmtUserInit(&xov_cnaapi_sig, XOV_CNA_COOKIE, &xov_cnaapi_handle);
    if (rc == 0) {
        xov_cna_callbacks_supported = 1;
    } else {
        xov_cnaapi_handle = nullptr;
        xov_trace_num(XOV_DBG_ERR, fn, ": CNA vmw init failed. ret=", (uint32_t)rc, 16);
    }

    rc = vmk_MgmtUserInit(&xov_fcapi_sig, XOV_FC_COOKIE, &xov_fcapi_handle);
    if (rc != 0) {
        xov_trace_num(XOV_DBG_ERR, fn, ": vmw init failed. ret=", (uint32_t)rc, 16);
        xov_fcapi_handle = nullptr;
        // Nothing of the CNA side is kept for an unloaded library.
        if (xov_cnaapi_handle != nullptr) {
            vmk_MgmtUserDestroy(xov_cnaapi_handle);
            xov_cnaapi_handle = nullptr;
        }
        return rc;
    }

    // A count the driver never got holds only its zero fill, not an answer
    // of no ports: the load fails as for a failed status.
    XovHostCountReq count_req;
    uint32_t transport = 0;
    uint32_t status = load_query(XOV_CB_HOST_COUNT, 0, &count_req, sizeof(count_req), &transport);
    if (status != 0 || transport != 0) {
        xov_trace(XOV_DBG_ERR, fn, ": get hba count failed.");
        drop_handles();
        return status != 0 ? status : transport;
    }
    int64_t result = transport;
    uint64_t count = count_req.count;
    uint64_t unread = 0; // counted hosts the driver did not describe

    for (uint64_t index = 0; index < count; index++) {
        XovHostNumberReq num_req;
        if (load_query(XOV_CB_HOST_NUMBER, index, &num_req, sizeof(num_req), &transport) != 0 || transport != 0) {
            result = transport;
            unread++;
            continue;
        }
        uint64_t host = num_req.host_no;
        XovNodeReq node;
        XovPortReq port;
        XovPciReq pci;
        XovDriverReq drv;
        // A record the driver never got (transport failure) holds only its
        // zero fill: the host is skipped as for a failed status.
        auto answered = [&](uint64_t cb, void *rec, uint32_t size) {
            return load_query(cb, host, rec, size, &transport) == 0 && transport == 0;
        };
        if (!answered(XOV_CB_NODE, &node, sizeof(node)) || !answered(XOV_CB_PORT, &port, sizeof(port)) ||
            !answered(XOV_CB_PCI, &pci, sizeof(pci)) || !answered(XOV_CB_DRIVER, &drv, sizeof(drv))) {
            result = transport;
            unread++;
            continue;
        }
        result = transport;

        XovPdb *pdb = xovfcapi_alloc_pdb();
        if (pdb == nullptr) {
            xov_trace(XOV_DBG_ERR, fn, ": pdb alloc failed.");
            free_all_records();
            return 17;
        }
        pdb->host_no = host;
        memcpy(pdb->wwnn, node.node.wwnn, 8);
        memcpy(pdb->wwpn, port.port.wwpn, 8);
        memcpy(pdb->port_id, port.port.port_id, 4);
        pdb->port_type = port.port.port_type;
        pdb->port_state = port.port.port_state;
        pdb->topology = port.port.topology;
        pdb->interface_type = node.node.interface_type;
        memcpy(pdb->driver_version, node.node.driver_version, sizeof(pdb->driver_version));
        pdb->driver_version[sizeof(pdb->driver_version) - 1] = '\0';
        pdb->features = driver_features(drv.drv.attributes);

        if (pdb->interface_type == XOV_IF_VIRTUAL) {
            XovPdb *phy = xovfcapi_get_phy_pdb(reinterpret_cast<const uint8_t *>(&pci) + 8);
            if (phy == nullptr) {
                xov_trace(XOV_DBG_ERR, fn, ": phy port not found for vport.");
                xovfcapi_free_pdb(pdb);
                continue;
            }
            pdb->phy_pdb = phy;
            pdb->hw = phy->hw;
        } else if (pdb->interface_type == XOV_IF_PHYSICAL) {
            XovHwInfo *hw = xovfcapi_alloc_hw_info();
            if (hw == nullptr) {
                xov_trace(XOV_DBG_ERR, fn, ": hw_info alloc failed.");
                free_all_records();
                return 17;
            }
            pdb->hw = hw;
            fill_hw_info(hw, pci, node);

            if (!zastrel::id_in(zastrel::kSupportedChips, hw->device_id)) {
                xov_trace_num(XOV_DBG_ERR, fn, ": Unsupported device_id=", hw->device_id, 16);
                xovfcapi_free_hw_info(hw);
                xovfcapi_free_pdb(pdb);
                continue;
            }
            if (xovfcapi_set_flash_layout(pdb) != 0) {
                xov_trace(XOV_DBG_ERR, fn, ": set flash layout failed.");
                xovfcapi_free_hw_info(hw);
                xovfcapi_free_pdb(pdb);
                continue;
            }
            if (xov_dbg_on(XOV_DBG_TRACE)) {
                xovfcapi_dbg_print(fn, ": Flash layout data dump:", 0, 0, 1);
                xovfcapi_dbg_dump("", hw->flt, 8, hw->flt_len);
            }
            load_port_flash_data(pdb);
        }

        load_nvme_targets(pdb);
        xovfcapi_print_pdb(pdb);
    }

    // Ports the driver counted but none it described: nothing is loaded,
    // so the next call asks the driver again.
    if (unread != 0 && xov_list_empty(&xovfcapi_pdb)) {
        xov_trace_num(XOV_DBG_ERR, fn, ": no port could be read, unread=", unread, 10);
        drop_handles();
        return result != 0 ? result : SD_ERR_UNKNOWN;
    }
    g_load_unread = unread;

    physical_ports_first();

    if (xovfcapi_open_database(&api_shm_fildes) != 0) {
        if (errno == ENOSYS) {
            api_use_database = 0;
            xov_trace(XOV_DBG_ERR, fn, ": function not supported.");
        } else {
            xov_trace(XOV_DBG_ERR, fn, ": ERROR opening database.");
        }
    }

    uint32_t feature = XOV_PRIV_FEATURES;
    memcpy(&api_priv_data[0][XOV_PRIV_FEATURE_OFFSET], &feature, sizeof(feature));
    load_library_done = 1;
    xov_trace(XOV_DBG_TRACE, fn, ": exiting.");
    return result;
}

XOV_EXPORT uint32_t xovfcapi_unload_lib(void)
{
    static const char *fn = "xovfcapi_unload_lib";
    if (!load_library_done) {
        xov_trace(XOV_DBG_TRACE, fn, ": API already unloaded, exiting.");
        return 0;
    }
    uint32_t rc = xovfcapi_close_database(api_shm_fildes);
    free_all_records();
    if (xov_fcapi_handle != nullptr) {
        vmk_MgmtUserDestroy(xov_fcapi_handle);
        xov_fcapi_handle = nullptr;
    }
    if (xov_cna_callbacks_supported && xov_cnaapi_handle != nullptr) {
        vmk_MgmtUserDestroy(xov_cnaapi_handle);
        xov_cnaapi_handle = nullptr;
    }
    load_library_done = 0;
    // The online-update flag lives as long as this load.
    ofu_enabled = 0;
    return rc;
}

// ---------------------------------------------------------------------------
// Handles and lookups

XOV_EXPORT uint32_t xovfcapi_open_adapter(XovPdb *pdb, uint32_t instance, uint32_t *handle)
{
    if (xov_list_empty(&xovfcapi_pdb) || pdb == nullptr)
        return 1;
    pdb->open_cnt++;
    pdb->apihandle = instance + 1;
    if (handle != nullptr)
        *handle = pdb->apihandle;
    return 0;
}

XOV_EXPORT uint32_t xovfcapi_close_adapter(XovPdb *pdb)
{
    if (xov_list_empty(&xovfcapi_pdb) || pdb == nullptr)
        return 1;
    if (pdb->open_cnt == 0)
        return 0;
    pdb->open_cnt--;
    if (pdb->open_cnt == 0)
        pdb->apihandle = 0;
    return 0;
}

XOV_EXPORT uint32_t xovfcapi_get_open_adapter_count(void)
{
    uint32_t n = 0;
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next)
        if (XOV_CONTAINER(it, XovPdb, link)->apihandle != 0)
            n++;
    return n;
}

XOV_EXPORT XovPdb *xovfcapi_get_pdb_from_user_instance(uint32_t instance)
{
    if (xov_list_empty(&xovfcapi_pdb)) {
        xov_trace(XOV_DBG_TRACE, "xovfcapi_get_pdb_from_user_instance", ": no pdb allocated.");
        return nullptr;
    }
    uint32_t pos = 0;
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next, pos++)
        if (pos == instance)
            return XOV_CONTAINER(it, XovPdb, link);
    return nullptr;
}

XOV_EXPORT XovPdb *xovfcapi_get_pdb_from_user_handle(uint32_t handle)
{
    if (handle == 0) {
        xov_trace(XOV_DBG_TRACE, "xovfcapi_get_pdb_from_user_handle", ": Invalid handle.");
        return nullptr;
    }
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next) {
        XovPdb *pdb = XOV_CONTAINER(it, XovPdb, link);
        if (pdb->apihandle == handle)
            return pdb;
    }
    return nullptr;
}

XOV_EXPORT XovPdb *xovfcapi_get_pdb_from_adaptername(const char *name)
{
    if (xov_list_empty(&xovfcapi_pdb)) {
        xov_trace(XOV_DBG_TRACE, "xovfcapi_get_pdb_from_adaptername", ": no memory allocated for api_priv_data");
        return nullptr;
    }
    if (name == nullptr)
        return nullptr;
    char buf[256];
    int pos = 0;
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next, pos++) {
        XovPdb *pdb = XOV_CONTAINER(it, XovPdb, link);
        xovfcapi_format_adapter_name(pdb, (uint32_t)pos, buf, sizeof(buf));
        if (strcmp(buf, name) == 0)
            return pdb;
    }
    return nullptr;
}

XOV_EXPORT uint32_t xovfcapi_get_instance_from_pdb(XovPdb *pdb, uint32_t *instance)
{
    if (xov_list_empty(&xovfcapi_pdb))
        return 1;
    uint32_t pos = 0;
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next, pos++) {
        if (XOV_CONTAINER(it, XovPdb, link) == pdb) {
            if (instance != nullptr)
                *instance = pos;
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Device-management entry points

// Every handle SDOpenDevice has given out in this process (guarded by the
// library lock).
static std::set<uint32_t> g_handed_out;

XOV_EXPORT SDStatus SDGetVersion(void *version)
{
    if (version != nullptr)
        memcpy(version, XOV_API_VERSION_TEXT, sizeof(XOV_API_VERSION_TEXT));
    return SD_VERSION_PACKED;
}

XOV_EXPORT uint32_t SDGetNumberOfAdapters(void)
{
    static const char *fn = "SDGetNumberOfAdapters";
    XovLibLock lock(true);
    if (!load_library_done && xovfcapi_load_lib() != 0) {
        xov_trace(XOV_DBG_ERR, fn, ": load_lib failed.");
        return 0;
    }
    uint32_t n = 0;
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next)
        n++;
    if (n == 0)
        xov_trace(XOV_DBG_ERR, fn, ": No adapter found.");
    xov_trace_num(XOV_DBG_TRACE, fn, ": exiting, adapter_count=", n, 10);
    return n;
}

XOV_EXPORT SDStatus SDGetDiscoveryStatus(void)
{
    XovLibLock lock(false);
    if (!load_library_done || g_load_unread != 0) {
        xov_trace_num(XOV_DBG_ERR, "SDGetDiscoveryStatus", ": port list incomplete, unread=", g_load_unread, 10);
        return SD_ERR_UNKNOWN;
    }
    return 0;
}

XOV_EXPORT SDStatus SDOpenDevice(uint32_t instance, uint32_t *handle)
{
    static const char *fn = "SDOpenDevice";
    XovLibLock lock(true);
    xovfcapi_set_debug_level();
    xov_trace_h(XOV_DBG_TRACE, fn, instance, "): entered.");
    SDStatus rval = 0;
    if (!load_library_done && xovfcapi_load_lib() != 0) {
        xov_trace(XOV_DBG_ERR, fn, ": load_lib failed.");
        return SD_ERR_UNKNOWN;
    }
    XovPdb *pdb = xovfcapi_get_pdb_from_user_instance(instance);
    if (pdb == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, instance, "): get pdb failed.");
        return SD_ERR_DEVICE_NOT_FOUND;
    }
    if (xovfcapi_open_adapter(pdb, instance, handle) != 0)
        rval = SD_ERR_UNKNOWN;
    else
        g_handed_out.insert(pdb->apihandle);
    xov_trace_h_num(XOV_DBG_TRACE, fn, instance, "): exiting, rval=", rval, 16);
    return rval;
}

XOV_EXPORT SDStatus SDCloseDevice(uint32_t handle)
{
    static const char *fn = "SDCloseDevice";
    XovLibLock lock(true);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (xovfcapi_get_open_adapter_count() == 0) {
        // Nothing is open: a handle some open gave out is closed already;
        // one that no open ever gave out is an error.
        return g_handed_out.count(handle) ? 0 : SD_ERR_DEVICE_NOT_FOUND;
    }
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    SDStatus rval = 0;
    if (xovfcapi_close_adapter(pdb) != 0)
        rval = SD_ERR_UNKNOWN;
    if (xovfcapi_get_open_adapter_count() == 0)
        xovfcapi_unload_lib();
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting, rval=", rval, 16);
    return rval;
}
