// Port database: the port and hardware records, the NVMe target lists
// under each port, their lookups and the debug print of a port.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "xov_internal.h"

template <typename T>
static T *alloc_on(XovList *list, XovList T::*link)
{
    T *rec = static_cast<T *>(calloc(1, sizeof(T)));
    if (rec == nullptr)
        return nullptr;
    xov_list_add_tail(list, &(rec->*link));
    return rec;
}

// Unlinks the record when it is in the list; a record found nowhere is
// left alone.
static bool unlink_from(XovList *list, XovList *node)
{
    for (XovList *it = list->next; it != list; it = it->next) {
        if (it == node) {
            xov_list_del(node);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Ports and hardware records

XOV_EXPORT XovPdb *xovfcapi_alloc_pdb(void)
{
    XovPdb *pdb = alloc_on<XovPdb>(&xovfcapi_pdb, &XovPdb::link);
    if (pdb == nullptr) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_alloc_pdb", ": pdb alloc failed.");
        return nullptr;
    }
    xov_list_init(&pdb->nvme_tgts);
    return pdb;
}

XOV_EXPORT void xovfcapi_free_pdb(XovPdb *pdb)
{
    if (pdb == nullptr)
        return;
    if (!unlink_from(&xovfcapi_pdb, &pdb->link))
        return;
    xovfcapi_free_all_nvme_tgt(pdb);
    free(pdb);
}

XOV_EXPORT void xovfcapi_free_all_pdb(void)
{
    if (xov_list_empty(&xovfcapi_pdb)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_all_pdb", ": no pdb allocated.");
        return;
    }
    while (!xov_list_empty(&xovfcapi_pdb))
        xovfcapi_free_pdb(XOV_CONTAINER(xovfcapi_pdb.next, XovPdb, link));
    xov_list_init(&xovfcapi_pdb);
}

XOV_EXPORT XovHwInfo *xovfcapi_alloc_hw_info(void)
{
    XovHwInfo *hw = alloc_on<XovHwInfo>(&xovfcapi_hw_info, &XovHwInfo::link);
    if (hw == nullptr)
        xov_trace(XOV_DBG_ERR, "xovfcapi_alloc_hw_info", ": hw_info alloc failed.");
    return hw;
}

XOV_EXPORT void xovfcapi_free_hw_info(XovHwInfo *hw)
{
    if (hw == nullptr)
        return;
    if (!unlink_from(&xovfcapi_hw_info, &hw->link))
        return;
    free(hw->flt);
    free(hw);
}

XOV_EXPORT void xovfcapi_free_all_hw_info(void)
{
    if (xov_list_empty(&xovfcapi_hw_info)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_all_hw_info", ": no hw_info allocated.");
        return;
    }
    while (!xov_list_empty(&xovfcapi_hw_info))
        xovfcapi_free_hw_info(XOV_CONTAINER(xovfcapi_hw_info.next, XovHwInfo, link));
    xov_list_init(&xovfcapi_hw_info);
}

// ---------------------------------------------------------------------------
// NVMe targets, controllers, queue ids and LUNs

XOV_EXPORT XovNvmeTgt *xovfcapi_alloc_nvme_tgt(XovPdb *pdb)
{
    XovNvmeTgt *tgt = static_cast<XovNvmeTgt *>(calloc(1, sizeof(XovNvmeTgt)));
    if (tgt == nullptr) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_alloc_nvme_tgt", ": nvme_tgt alloc failed.");
        return nullptr;
    }
    tgt->work_buf = static_cast<uint8_t *>(calloc(1, 4096));
    if (tgt->work_buf == nullptr) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_alloc_nvme_tgt", ": nvme_tgt pnic alloc failed.");
        free(tgt);
        return nullptr;
    }
    xov_list_init(&tgt->ctrls);
    xov_list_init(&tgt->luns);
    xov_list_add_tail(&pdb->nvme_tgts, &tgt->link);
    return tgt;
}

XOV_EXPORT void xovfcapi_free_nvme_tgt(XovPdb *pdb, XovNvmeTgt *tgt)
{
    if (pdb == nullptr || tgt == nullptr)
        return;
    if (xov_list_empty(&pdb->nvme_tgts)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_nvme_tgt", ": no nvme_tgt allocated.");
        return;
    }
    bool listed = false;
    for (XovList *it = pdb->nvme_tgts.next; it != &pdb->nvme_tgts; it = it->next)
        listed = listed || it == &tgt->link;
    if (!listed)
        return;
    // Children first: their free checks that the port still lists targets.
    if (!xov_list_empty(&tgt->ctrls))
        xovfcapi_free_all_nvme_ctrl(pdb, tgt);
    if (!xov_list_empty(&tgt->luns))
        xovfcapi_free_all_nvme_lun(pdb, tgt);
    xov_list_del(&tgt->link);
    free(tgt->work_buf);
    free(tgt);
}

XOV_EXPORT void xovfcapi_free_all_nvme_tgt(XovPdb *pdb)
{
    if (pdb == nullptr)
        return;
    if (xov_list_empty(&pdb->nvme_tgts)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_all_nvme_tgt", ": no nvme_tgt allocated.");
        return;
    }
    while (!xov_list_empty(&pdb->nvme_tgts))
        xovfcapi_free_nvme_tgt(pdb, XOV_CONTAINER(pdb->nvme_tgts.next, XovNvmeTgt, link));
    xov_list_init(&pdb->nvme_tgts);
}

XOV_EXPORT XovNvmeCtrl *xovfcapi_alloc_nvme_ctrl(XovNvmeTgt *tgt)
{
    if (tgt == nullptr)
        return nullptr;
    XovNvmeCtrl *ctrl = alloc_on<XovNvmeCtrl>(&tgt->ctrls, &XovNvmeCtrl::link);
    if (ctrl == nullptr) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_alloc_nvme_ctrl", ": nvme_ctrl alloc failed.");
        return nullptr;
    }
    xov_list_init(&ctrl->qids);
    return ctrl;
}

XOV_EXPORT void xovfcapi_free_nvme_ctrl(XovPdb *pdb, XovNvmeTgt *tgt, XovNvmeCtrl *ctrl)
{
    if (pdb == nullptr || tgt == nullptr || ctrl == nullptr)
        return;
    if (xov_list_empty(&tgt->ctrls)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_nvme_ctrl", ": no nvme_ctrl allocated.");
        return;
    }
    if (!unlink_from(&tgt->ctrls, &ctrl->link))
        return;
    if (!xov_list_empty(&ctrl->qids))
        xovfcapi_free_all_nvme_qids(pdb, tgt, ctrl);
    free(ctrl);
}

XOV_EXPORT void xovfcapi_free_all_nvme_ctrl(XovPdb *pdb, XovNvmeTgt *tgt)
{
    if (pdb == nullptr || tgt == nullptr)
        return;
    if (xov_list_empty(&pdb->nvme_tgts)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_all_nvme_ctrl", ": no nvme_tgt allocated.");
        return;
    }
    if (xov_list_empty(&tgt->ctrls)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_all_nvme_ctrl", ": no nvme_ctrl allocated.");
        return;
    }
    while (!xov_list_empty(&tgt->ctrls))
        xovfcapi_free_nvme_ctrl(pdb, tgt, XOV_CONTAINER(tgt->ctrls.next, XovNvmeCtrl, link));
    xov_list_init(&tgt->ctrls);
}

XOV_EXPORT XovNvmeQid *xovfcapi_alloc_nvme_qid(XovNvmeCtrl *ctrl)
{
    if (ctrl == nullptr)
        return nullptr;
    XovNvmeQid *qid = alloc_on<XovNvmeQid>(&ctrl->qids, &XovNvmeQid::link);
    if (qid == nullptr)
        xov_trace(XOV_DBG_ERR, "xovfcapi_alloc_nvme_qid", ": nvme_qid alloc failed.");
    return qid;
}

XOV_EXPORT void xovfcapi_free_nvme_qid(XovPdb *pdb, XovNvmeTgt *tgt, XovNvmeCtrl *ctrl, XovNvmeQid *qid)
{
    if (pdb == nullptr || tgt == nullptr || ctrl == nullptr || qid == nullptr)
        return;
    if (xov_list_empty(&ctrl->qids)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_nvme_qid", ": no nvme_qid allocated.");
        return;
    }
    if (unlink_from(&ctrl->qids, &qid->link))
        free(qid);
}

XOV_EXPORT void xovfcapi_free_all_nvme_qids(XovPdb *pdb, XovNvmeTgt *tgt, XovNvmeCtrl *ctrl)
{
    if (pdb == nullptr || tgt == nullptr || ctrl == nullptr)
        return;
    if (xov_list_empty(&ctrl->qids)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_all_nvme_qids", ": no nvme_qid allocated.");
        return;
    }
    while (!xov_list_empty(&ctrl->qids))
        xovfcapi_free_nvme_qid(pdb, tgt, ctrl, XOV_CONTAINER(ctrl->qids.next, XovNvmeQid, link));
    xov_list_init(&ctrl->qids);
}

// The reply carries a 32-bit count at byte 28 and a bitmap of 8,192 bytes
// from byte 32; bit n set means queue id n.
XOV_EXPORT void xovfcapi_create_nvme_qid_list(XovNvmeCtrl *ctrl, const uint8_t *reply)
{
    if (ctrl == nullptr || reply == nullptr)
        return;
    uint32_t count;
    memcpy(&count, reply + 28, sizeof(count));
    const uint8_t *bitmap = reply + 32;
    const uint32_t nbits = 8192 * 8;
    uint32_t added = 0;
    for (uint32_t n = 0; n < nbits && added < count; n++) {
        uint64_t word;
        memcpy(&word, bitmap + 8 * (n / 64), sizeof(word));
        if ((word >> (n % 64)) & 1) {
            XovNvmeQid *qid = xovfcapi_alloc_nvme_qid(ctrl);
            if (qid == nullptr)
                return;
            qid->qid = (uint16_t)n;
            added++;
        }
    }
}

XOV_EXPORT XovNvmeLun *xovfcapi_alloc_nvme_lun(XovNvmeTgt *tgt)
{
    if (tgt == nullptr)
        return nullptr;
    XovNvmeLun *lun = alloc_on<XovNvmeLun>(&tgt->luns, &XovNvmeLun::link);
    if (lun == nullptr)
        xov_trace(XOV_DBG_ERR, "xovfcapi_alloc_nvme_lun", ": nvme_lun alloc failed.");
    return lun;
}

XOV_EXPORT void xovfcapi_nvme_add_lun_in_list(XovNvmeTgt *tgt, uint32_t value)
{
    if (value == 0)
        return;
    XovNvmeLun *lun = xovfcapi_alloc_nvme_lun(tgt);
    if (lun != nullptr)
        lun->lun = value;
}

XOV_EXPORT void xovfcapi_free_nvme_lun(XovPdb *pdb, XovNvmeTgt *tgt, XovNvmeLun *lun)
{
    if (pdb == nullptr || tgt == nullptr || lun == nullptr)
        return;
    if (xov_list_empty(&tgt->luns)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_nvme_lun", ": no nvme_lun allocated.");
        return;
    }
    if (unlink_from(&tgt->luns, &lun->link))
        free(lun);
}

XOV_EXPORT void xovfcapi_free_all_nvme_lun(XovPdb *pdb, XovNvmeTgt *tgt)
{
    if (pdb == nullptr || tgt == nullptr)
        return;
    if (xov_list_empty(&tgt->luns)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_free_all_nvme_lun", ": no nvme_lun allocated.");
        return;
    }
    while (!xov_list_empty(&tgt->luns))
        xovfcapi_free_nvme_lun(pdb, tgt, XOV_CONTAINER(tgt->luns.next, XovNvmeLun, link));
    xov_list_init(&tgt->luns);
}

XOV_EXPORT XovNvmeCtrl *xovfcapi_get_first_nvme_ctrl(XovPdb *pdb, XovNvmeTgt *tgt)
{
    if (pdb == nullptr || xov_list_empty(&pdb->nvme_tgts)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_get_first_nvme_ctrl", ": no nvme_tgt allocated.");
        return nullptr;
    }
    if (tgt == nullptr || xov_list_empty(&tgt->ctrls)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_get_first_nvme_ctrl", ": no nvme_ctrl allocated.");
        return nullptr;
    }
    return XOV_CONTAINER(tgt->ctrls.next, XovNvmeCtrl, link);
}

XOV_EXPORT XovNvmeQid *xovfcapi_get_first_nvme_qid(XovPdb *pdb, XovNvmeTgt *tgt, XovNvmeCtrl *ctrl)
{
    (void)pdb;
    (void)tgt;
    if (ctrl == nullptr || xov_list_empty(&ctrl->qids)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_get_first_nvme_qid", ": no nvme_qid allocated.");
        return nullptr;
    }
    return XOV_CONTAINER(ctrl->qids.next, XovNvmeQid, link);
}

XOV_EXPORT uint32_t xovfcapi_is_nvme_lun_present(XovPdb *pdb, XovNvmeTgt *tgt, uint32_t value)
{
    (void)pdb;
    if (tgt == nullptr || xov_list_empty(&tgt->luns)) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_is_nvme_lun_present", ": no nvme_lun allocated.");
        return 0;
    }
    for (XovList *it = tgt->luns.next; it != &tgt->luns; it = it->next)
        if (XOV_CONTAINER(it, XovNvmeLun, link)->lun == value)
            return 1;
    return 0;
}

XOV_EXPORT XovNvmeTgt *xovfcapi_get_nvme_tgt(XovPdb *pdb, uint8_t kind, const uint8_t *key)
{
    static const char *fn = "xovfcapi_get_nvme_tgt";
    if (pdb == nullptr || key == nullptr)
        return nullptr;
    xov_trace_h(XOV_DBG_TRACE, fn, pdb->apihandle, "): entered.");
    XovNvmeTgt *found = nullptr;
    for (XovList *it = pdb->nvme_tgts.next; it != &pdb->nvme_tgts && found == nullptr; it = it->next) {
        XovNvmeTgt *tgt = XOV_CONTAINER(it, XovNvmeTgt, link);
        bool match = false;
        switch (kind) {
        case 1: match = memcmp(tgt->wwnn, key, 8) == 0; break;
        case 2: match = memcmp(tgt->wwpn, key, 8) == 0; break;
        case 3: {
            uint16_t hi;
            memcpy(&hi, key, sizeof(hi));
            match = tgt->port_id_hi == hi && tgt->port_id_lo == key[2];
            break;
        }
        case 4: match = tgt->tgt_num == key[0]; break;
        default: break;
        }
        if (match)
            found = tgt;
    }
    xov_trace_h(XOV_DBG_TRACE, fn, pdb->apihandle, "): exiting.");
    return found;
}

// ---------------------------------------------------------------------------
// Port lookups

XOV_EXPORT XovPdb *xovfcapi_get_phy_pdb(const uint8_t *pci_payload)
{
    if (pci_payload == nullptr)
        return nullptr;
    const XovPciPayload *pci = reinterpret_cast<const XovPciPayload *>(pci_payload);
    uint16_t domain = pci->domain, bus = pci->bus, devfn = pci->devfn;
    uint16_t dev = (uint16_t)((devfn >> 3) & 0x1f), func = (uint16_t)(devfn & 0x7);
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next) {
        XovPdb *pdb = XOV_CONTAINER(it, XovPdb, link);
        if (pdb->interface_type != XOV_IF_PHYSICAL || pdb->hw == nullptr)
            continue;
        if (pdb->hw->pci_domain == domain && pdb->hw->pci_bus == bus && pdb->hw->pci_device == dev &&
            pdb->hw->pci_function == func)
            return pdb;
    }
    return nullptr;
}

XOV_EXPORT XovPdb *xovfcapi_get_vport_from_wwn(XovPdb *phy, const uint8_t *wwnn, const uint8_t *wwpn)
{
    if (wwnn == nullptr || wwpn == nullptr)
        return nullptr;
    for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next) {
        XovPdb *pdb = XOV_CONTAINER(it, XovPdb, link);
        if (pdb->interface_type == XOV_IF_VIRTUAL && memcmp(pdb->wwnn, wwnn, 8) == 0 &&
            memcmp(pdb->wwpn, wwpn, 8) == 0 && pdb->phy_pdb == phy)
            return pdb;
    }
    return nullptr;
}

XOV_EXPORT uint32_t xovfcapi_is_new_speed_defs(XovPdb *pdb)
{
    static const char *fn = "xovfcapi_is_new_speed_defs";
    if (pdb == nullptr)
        return 13;
    xov_trace_h(XOV_DBG_TRACE, fn, pdb->apihandle, "): entered.");
    unsigned major = 0, minor = 0, sub = 0, build = 0;
    sscanf(pdb->driver_version, "%u.%u.%u.%u", &major, &minor, &sub, &build);
    uint32_t answer = 13;
    if (major >= 4 || ((major == 2 || major == 3) && minor >= 2) || (major == 2 && minor == 1 && sub >= 82) ||
        (major == 3 && minor == 1 && sub >= 17))
        answer = 0;
    xov_trace_h_num(XOV_DBG_TRACE, fn, pdb->apihandle, "): exiting, status=", answer, 16);
    return answer;
}

namespace {

// Supported speeds of an older driver: its word names the port's highest
// speed and the port runs the ones below it as well. Tested in order.
enum class SpeedTest { All, Exact, Any };
struct SpeedRow {
    uint32_t bits;
    SpeedTest test;
    uint32_t speeds;
};
const SpeedRow kOldSpeedRows[] = {
    {0x64, SpeedTest::All, 0xE0},  {0x32, SpeedTest::All, 0x70}, {0x16, SpeedTest::All, 0x38},
    {0x10, SpeedTest::Exact, 0x04}, {0x8, SpeedTest::Any, 0x1A}, {0x4, SpeedTest::Any, 0x0B},
    {0x2, SpeedTest::Any, 0x03},
};

} // namespace

uint32_t xov_supported_speeds(XovPdb *pdb, uint32_t word)
{
    if (xovfcapi_is_new_speed_defs(pdb) == 0)
        return word;
    for (const SpeedRow &row : kOldSpeedRows) {
        bool hit = row.test == SpeedTest::All   ? (word & row.bits) == row.bits
                   : row.test == SpeedTest::Exact ? word == row.bits
                                                  : (word & row.bits) != 0;
        if (hit)
            return row.speeds;
    }
    return word & 0x1;
}

// ---------------------------------------------------------------------------
// Debug print

static void print_line(const char *label, uint64_t value, uint32_t base)
{
    xovfcapi_dbg_print(nullptr, label, value, base, 1);
}

static void print_bytes(const char *label, const uint8_t *bytes, int n)
{
    xovfcapi_dbg_print(nullptr, label, 0, 0, 0);
    for (int i = 0; i < n; i++)
        xovfcapi_dbg_print(nullptr, " ", bytes[i], 16, 0);
    xovfcapi_dbg_print(nullptr, "", 0, 0, 1);
}

static void print_version(const char *label, const uint8_t *v)
{
    xovfcapi_dbg_print(nullptr, label, v[0], 10, 0);
    xovfcapi_dbg_print(nullptr, ".", v[1], 10, 0);
    xovfcapi_dbg_print(nullptr, ".", v[2], 10, 1);
}

XOV_EXPORT void xovfcapi_print_pdb(XovPdb *pdb)
{
    if (pdb == nullptr || !xov_dbg_on(XOV_DBG_TRACE))
        return;
    xovfcapi_dbg_print(nullptr, "API Private Data:", 0, 0, 1);
    print_line(" host no: ", pdb->host_no, 16);
    print_line(" apihandle: ", pdb->apihandle, 10);
    print_line(" open_cnt: ", pdb->open_cnt, 10);
    print_bytes(" WWNN: ", pdb->wwnn, 8);
    print_bytes(" WWPN: ", pdb->wwpn, 8);
    print_bytes(" Port ID: ", pdb->port_id + 1, 3);
    print_line(" Port type: ", pdb->port_type, 10);
    print_line(" Port state: ", pdb->port_state, 10);
    print_line(" Topology: ", pdb->topology, 10);
    print_line(" Interface Type: ", pdb->interface_type, 10);
    print_line(" Features: ", pdb->features, 16);
    XovHwInfo *hw = pdb->hw;
    if (hw == nullptr)
        return;
    print_line(" Flash block: ", hw->flash_block_size, 10);
    print_line(" Vendor ID: ", hw->vendor_id, 16);
    print_line(" Device ID: ", hw->device_id, 16);
    print_line(" Sub Vendor ID: ", hw->subvendor_id, 16);
    print_line(" Sub System ID: ", hw->subsystem_id, 16);
    print_line(" PCI Domain: ", hw->pci_domain, 16);
    print_line(" PCI Bus: ", hw->pci_bus, 16);
    print_line(" PCI Device: ", hw->pci_device, 16);
    print_line(" PCI Function: ", hw->pci_function, 16);
    print_line(" Chip Revision: ", hw->chip_revision, 16);
    print_line(" Port Num: ", hw->port_number, 10);
    xovfcapi_dbg_print(nullptr, " Serial Num: ", 0, 0, 0);
    xovfcapi_dbg_print(nullptr, hw->serial, 0, 0, 1);
    xovfcapi_dbg_print(nullptr, " Model: ", 0, 0, 0);
    xovfcapi_dbg_print(nullptr, hw->model, 0, 0, 1);
    static const char *const version_labels[7] = {
        " Running MPI Version: ", " Running EDC Version: ", " Flash MPI Version: ", " Flash EDC Version: ",
        " NIC BIOS Version: ",    " NIC FCODE Version: ",   " NIC EFI Version: ",
    };
    for (int i = 0; i < 7; i++)
        print_version(version_labels[i], hw->versions[i]);
    print_line(" Active Image: ", hw->active_image, 10);
    print_line(" New FW Attr: ", hw->new_fw_attr, 16);
    print_line(" Running FW Attr: ", hw->running_fw_attr, 16);
}
