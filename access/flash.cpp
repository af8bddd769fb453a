// Flash access: chunked reads and block-widened writes through the driver
// under the flash semaphore, and the flash layout table of each adapter.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

using zastrel::ChipGroup;

#define XOV_FLT_READ_SIZE 4096u
#define XOV_FLT_HEADER_SIZE 8u

static constexpr XovFltEntry flt_entry(uint16_t code, uint32_t start, uint32_t size)
{
    return XovFltEntry{code, 0, 0, size, start, start + size - 1};
}

extern "C" {
__attribute__((visibility("default"))) extern const XovFltEntry xov_k1v2_layout[7] = {
    flt_entry(0xFF, 0x000000, 0x100000), flt_entry(0x07, 0x000000, 0x040000),
    flt_entry(0x87, 0x040000, 0x008000), flt_entry(0x88, 0x048000, 0x008000),
    flt_entry(0x29, 0x058000, 0x004000), flt_entry(0x2A, 0x05C000, 0x004000),
    flt_entry(0x01, 0x080000, 0x080000),
};

__attribute__((visibility("default"))) extern const XovFltEntry xov_k2xx_layout[18] = {
    flt_entry(0xFF, 0x000000, 0x200000), flt_entry(0x07, 0x000000, 0x040000),
    flt_entry(0x11, 0x000000, 0x040000), flt_entry(0x01, 0x080000, 0x040000),
    flt_entry(0x12, 0x0C0000, 0x020000), flt_entry(0xA0, 0x0E0000, 0x000400),
    flt_entry(0x87, 0x0F0000, 0x008000), flt_entry(0x88, 0x0F8000, 0x008000),
    flt_entry(0x13, 0x100000, 0x010000), flt_entry(0x08, 0x120000, 0x010000),
    flt_entry(0x14, 0x120000, 0x000200), flt_entry(0x15, 0x120200, 0x000200),
    flt_entry(0x16, 0x120400, 0x000200), flt_entry(0x17, 0x120600, 0x000200),
    flt_entry(0x19, 0x130000, 0x010000), flt_entry(0x2B, 0x148000, 0x008000),
    flt_entry(0x29, 0x170000, 0x004000), flt_entry(0x2A, 0x174000, 0x004000),
};
}
static_assert(sizeof(xov_k1v2_layout) == 112, "built-in layout size");
static_assert(sizeof(xov_k2xx_layout) == 288, "built-in layout size");

// Flash address of the layout table by chip group; 0 means "not read".
static uint32_t flt_address(ChipGroup g)
{
    switch (g) {
    case ChipGroup::K2xx: return 0x141000;
    case ChipGroup::C1: return 0x361000;
    case ChipGroup::AEarly:
    case ChipGroup::ALate:
    case ChipGroup::C2:
    case ChipGroup::C3:
    case ChipGroup::C4: return 0x3F1000;
    case ChipGroup::Tulp: return 0x11000;
    default: return 0;
    }
}

// One transfer cut into chunks of at most 0x200000 bytes, in increasing
// address order, through one reused record. The caller holds the flash
// semaphore. A chunk that fails ends the loop; earlier chunks stay done.
static uint32_t flash_chunks(XovPdb *pdb, XovFlashReq *rec, uint64_t cb, uint8_t *buf, uint64_t len,
                             uint64_t start, const char *fn, const char *fail_text)
{
    uint32_t handle = xov_handle_of(pdb);
    uint32_t status = 0;
    uint64_t chunks = (len + XOV_FLASH_CHUNK - 1) / XOV_FLASH_CHUNK;
    for (uint64_t i = 0; i < chunks; i++) {
        uint64_t offset = i * XOV_FLASH_CHUNK;
        uint64_t chunk = len - offset < XOV_FLASH_CHUNK ? len - offset : XOV_FLASH_CHUNK;
        // The request words and the status are set afresh; the data is
        // left as it is: a read's chunk is filled by the driver, a write's
        // by the caller's bytes, and the driver looks at nothing past it.
        memset(rec, 0, offsetof(XovFlashReq, data));
        rec->status = 0;
        rec->host_no = pdb->host_no;
        rec->total_len = len;
        rec->start = start;
        rec->chunk_offset = offset;
        rec->chunk_len = chunk;
        if (cb == XOV_CB_FLASH_WRITE)
            memcpy(rec->data, buf + offset, chunk);
        int transport = vmk_MgmtUserCallbackInvokeInt(xov_fcapi_handle, 0, cb, 1, rec);
        if (transport != 0) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, fail_text);
            status = 1;
            break;
        }
        status = rec->status;
        if (status != 0) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, fail_text);
            break;
        }
        if (cb == XOV_CB_FLASH_READ)
            memcpy(buf + offset, rec->data, chunk);
    }
    return status;
}

// The flash record of the calling thread, kept for its next transfer: a
// record is 2 MiB, and a fresh one per transfer is mapped and faulted in
// page by page. A transfer uses it from start to end on its own thread.
static XovFlashReq *thread_flash_req(uint32_t handle, const char *fn)
{
    static thread_local std::unique_ptr<XovFlashReq, void (*)(void *)> rec(nullptr, free);
    if (rec == nullptr)
        rec.reset(static_cast<XovFlashReq *>(malloc(sizeof(XovFlashReq))));
    if (rec == nullptr)
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): pdata alloc failed.");
    return rec.get();
}

static uint32_t read_flash(XovPdb *pdb, void *buf, uint64_t len, uint64_t start, bool take_lock)
{
    static const char *fn = "xovfcapi_read_flash";
    uint32_t handle = xov_handle_of(pdb);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (pdb == nullptr || buf == nullptr || len == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid parameter.");
        return 6;
    }
    XovFlashReq *rec = thread_flash_req(handle, fn);
    if (rec == nullptr)
        return 17;
    if (take_lock && xovfcapi_sem_wait(api_flash_sem_id) != 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Flash lock failed.");
        return 1;
    }
    uint32_t status = flash_chunks(pdb, rec, XOV_CB_FLASH_READ, static_cast<uint8_t *>(buf), len, start, fn,
                                   "): read flash callback failed.");
    if (take_lock && xovfcapi_sem_signal(api_flash_sem_id) != 0)
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Flash unlock failed.");
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", status, 16);
    return status;
}

// A write whose start or length is not a multiple of the flash block size
// is widened to whole blocks: the span is read, the caller's bytes merged
// in and the whole span written, all under one hold of the semaphore so
// that nobody changes the span between the read and the write.
static uint32_t write_flash(XovPdb *pdb, const void *src, uint64_t len, uint64_t start, bool take_lock)
{
    static const char *fn = "xovfcapi_write_flash";
    uint32_t handle = xov_handle_of(pdb);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (pdb == nullptr || pdb->hw == nullptr || src == nullptr || len == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid parameter.");
        return 6;
    }
    uint64_t block = pdb->hw->flash_block_size;
    uint64_t wstart = start, wlen = len;
    uint8_t *widened = nullptr;
    if (block > 1 && (start % block != 0 || len % block != 0)) {
        wstart = start - start % block;
        uint64_t end = start + len;
        if (end % block != 0)
            end += block - end % block;
        wlen = end - wstart;
        widened = static_cast<uint8_t *>(malloc(wlen)); // the read below fills it whole
        if (widened == nullptr) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): local_buf alloc failed.");
            return 17;
        }
    }
    XovFlashReq *rec = thread_flash_req(handle, fn);
    if (rec == nullptr) {
        free(widened);
        return 17;
    }
    if (take_lock && xovfcapi_sem_wait(api_flash_sem_id) != 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Flash lock failed.");
        free(widened);
        return 1;
    }
    uint32_t status = 0;
    const uint8_t *out = static_cast<const uint8_t *>(src);
    if (widened != nullptr) {
        status = flash_chunks(pdb, rec, XOV_CB_FLASH_READ, widened, wlen, wstart, fn,
                              "): read flash callback failed.");
        if (status != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): read flash failed. status=", status, 16);
        } else {
            memcpy(widened + (start - wstart), src, len);
            out = widened;
        }
    }
    if (status == 0)
        status = flash_chunks(pdb, rec, XOV_CB_FLASH_WRITE, const_cast<uint8_t *>(out), wlen, wstart, fn,
                              "): write flash callback failed.");
    if (take_lock && xovfcapi_sem_signal(api_flash_sem_id) != 0)
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Flash unlock failed.");
    free(widened);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. status=", status, 16);
    return status;
}

XOV_EXPORT uint32_t xovfcapi_read_flash(XovPdb *pdb, void *buf, uint64_t len, uint64_t start)
{
    return read_flash(pdb, buf, len, start, true);
}

XOV_EXPORT uint32_t xovfcapi_write_flash(XovPdb *pdb, const void *buf, uint64_t len, uint64_t start)
{
    return write_flash(pdb, buf, len, start, true);
}

uint32_t xov_read_flash_held(XovPdb *pdb, void *buf, uint64_t len, uint64_t start)
{
    return read_flash(pdb, buf, len, start, false);
}

uint32_t xov_write_flash_held(XovPdb *pdb, const void *buf, uint64_t len, uint64_t start)
{
    return write_flash(pdb, buf, len, start, false);
}

static uint32_t use_builtin_layout(XovHwInfo *hw, const XovFltEntry *table, uint32_t size, uint32_t handle)
{
    XovFltEntry *copy = static_cast<XovFltEntry *>(malloc(size));
    if (copy == nullptr) {
        xov_trace_h(XOV_DBG_ERR, "xovfcapi_set_flash_layout", handle, "): api flt alloc failed.");
        return 1;
    }
    memcpy(copy, table, size);
    free(hw->flt);
    hw->flt = copy;
    hw->flt_len = size;
    hw->flt_version = 0;
    hw->flt_length = (uint16_t)size;
    hw->flt_checksum = 0;
    hw->flt_reserved = 0;
    return 0;
}

XOV_EXPORT uint32_t xovfcapi_set_flash_layout(XovPdb *pdb)
{
    static const char *fn = "xovfcapi_set_flash_layout";
    if (pdb == nullptr || pdb->hw == nullptr)
        return 1;
    XovHwInfo *hw = pdb->hw;
    uint32_t handle = pdb->apihandle;
    ChipGroup group = zastrel::chip_group(hw->device_id);
    uint32_t addr = flt_address(group);
    if (addr == 0)
        return use_builtin_layout(hw, xov_k1v2_layout, sizeof(xov_k1v2_layout), handle);

    uint8_t *buf = xov_alloc_work(fn, handle, XOV_FLT_READ_SIZE, "): pbuffer alloc failed.");
    if (buf == nullptr)
        return 1;
    bool valid = false;
    uint16_t version = 0, length = 0, checksum = 0, reserved = 0;
    if (xovfcapi_read_flash(pdb, buf, XOV_FLT_READ_SIZE, addr) != 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): read flash failed.");
    } else {
        memcpy(&version, buf, 2);
        memcpy(&length, buf + 2, 2);
        memcpy(&checksum, buf + 4, 2);
        memcpy(&reserved, buf + 6, 2);
        if (length < 1 || length > 0xFFFE) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid flt header length.");
        } else if (length > XOV_FLT_READ_SIZE - XOV_FLT_HEADER_SIZE || length % sizeof(XovFltEntry) != 0) {
            // The table would reach past what was read, or ends inside an
            // entry.
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid flt header length.");
        } else if (version != 1) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid flt header version.");
        } else {
            uint16_t sum = 0;
            uint32_t words = (XOV_FLT_HEADER_SIZE + length) / 2;
            for (uint32_t i = 0; i < words; i++) {
                uint16_t w;
                memcpy(&w, buf + 2 * i, 2);
                sum = (uint16_t)(sum + w);
            }
            if (sum != 0)
                xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid flt checksum.");
            else
                valid = true;
        }
    }
    if (valid) {
        XovFltEntry *entries = static_cast<XovFltEntry *>(calloc(1, length));
        if (entries == nullptr) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): flash flt alloc failed.");
            free(buf);
            return 1;
        }
        memcpy(entries, buf + XOV_FLT_HEADER_SIZE, length);
        free(hw->flt);
        hw->flt = entries;
        hw->flt_version = version;
        hw->flt_length = length;
        hw->flt_checksum = checksum;
        hw->flt_reserved = reserved;
        hw->flt_len = length;
        free(buf);
        return 0;
    }
    free(buf);
    if (group == ChipGroup::K2xx)
        return use_builtin_layout(hw, xov_k2xx_layout, sizeof(xov_k2xx_layout), handle);
    return 1;
}

XOV_EXPORT uint32_t xovfcapi_flash_update_capabilities(XovPdb *pdb, uint8_t *caps, uint8_t send)
{
    static const XovRequest rq = {"xovfcapi_flash_update_capabilities", "caps_cb",
                                  "): flash update caps failed. status=", XOV_CB_FLASH_UPDATE_CAPS, false,
                                  false, XOV_DBG_ERR, XOV_DBG_TRACE};
    if (pdb == nullptr || caps == nullptr)
        return 6;
    return xov_request(
        rq, pdb,
        [&](uint8_t *rec) {
            XovFlashCapsReq *r = reinterpret_cast<XovFlashCapsReq *>(rec);
            r->mode = send ? 2 : 1;
            if (send)
                memcpy(r->caps, caps, sizeof(r->caps));
        },
        [&](uint8_t *rec) {
            if (!send)
                memcpy(caps, reinterpret_cast<XovFlashCapsReq *>(rec)->caps, 32);
        });
}
