// Flash region updates: the boot code and firmware writer that carries the
// adapter's own data over into a new image and refreshes the version
// records (VPD keywords, FRU records of one OEM board), and the general
// region writer with the token check of online updates and the NVRAM and
// VPD copies of the two-image-set chips.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

using zastrel::ChipGroup;

#define XOV_BIOS_MARKER "MEKZP "
#define XOV_BIOS_MARKER_LEN 6u
#define XOV_BIOS_MARKER_LAST 0x1FFF9u // last position a marker is looked for
#define XOV_BIOS_BLOCK 512u
#define XOV_ROM_MAX_IMAGES 10
#define XOV_K2XX_BOOT_SIZE 0x80000u
#define XOV_K2XX_BOOT_HALF 0x40000u

#define XOV_FRU_I2C_ADDR 0xA0u
#define XOV_FRU_STATUS_ADDR 0xE0u
#define XOV_FRU_OPTION 0x2000u
#define XOV_FRU_STATUS_BIT 0x10u
#define XOV_FRU_VERSION_TEXT 15u

namespace {

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }

ChipGroup group_of(const XovPdb *pdb)
{
    return (pdb && pdb->hw) ? zastrel::chip_group(pdb->hw->device_id) : ChipGroup::Other;
}

bool in_list(const uint32_t *list, size_t n, uint32_t region)
{
    for (size_t i = 0; i < n; i++)
        if (list[i] == region)
            return true;
    return false;
}

template <size_t N>
bool in_list(const uint32_t (&list)[N], uint32_t region)
{
    return in_list(list, N, region);
}

const uint32_t plain_regions[] = {19, 41, 42, 43, 44, 45, 46, 64, 65, 69, 70, 71};
const uint32_t ex_refresh_regions[] = {1, 7};
const uint32_t ex2_refresh_regions[] = {1, 2, 7, 9, 116, 151, 162, 164};
const uint32_t alate_token_regions[] = {1, 2, 7, 9, 102, 103, 158, 159, 209, 211, 240, 241};
const uint32_t tulp_token_regions[] = {1,   2,   7,   9,   10,  17,  102, 103, 158, 159, 207, 209,
                                       210, 211, 240, 241, 257, 258, 259, 261, 262, 264, 265, 266};

// NVRAM and VPD copies of the two image sets; each pair works both ways.
const uint32_t paired_regions[][2] = {{20, 268},  {21, 269},  {22, 270},  {23, 271},
                                      {212, 272}, {213, 273}, {214, 274}, {215, 275}};

bool paired_region(uint32_t region, uint32_t *other)
{
    for (const auto &p : paired_regions) {
        if (p[0] == region || p[1] == region) {
            *other = p[0] == region ? p[1] : p[0];
            return true;
        }
    }
    return false;
}

bool preserving_region(uint32_t region) { return (region >= 1 && region <= 7) || region == XOV_RGN_FLASH; }

// "name(handle): text1<n1> text2<n2>" under one bit.
void trace2(uint32_t bit, const char *fn, uint32_t handle, const char *text1, uint64_t n1, uint32_t base1,
            const char *text2, uint64_t n2, uint32_t base2)
{
    if (!xov_dbg_on(bit))
        return;
    xovfcapi_dbg_print(fn, "(", handle, 10, 0);
    xovfcapi_dbg_print(nullptr, text1, n1, base1, 0);
    xovfcapi_dbg_print(nullptr, text2, n2, base2, 1);
}

// Flash semaphore held across a read-modify-write (RAII).
struct FlashSemHold {
    bool held;
    FlashSemHold() : held(xovfcapi_sem_wait(api_flash_sem_id) == 0) {}
    ~FlashSemHold()
    {
        if (held)
            xovfcapi_sem_signal(api_flash_sem_id);
    }
    FlashSemHold(const FlashSemHold &) = delete;
    FlashSemHold &operator=(const FlashSemHold &) = delete;
};

// ---------------------------------------------------------------------------
// Boot code settings carried over into a new image

// Position of the marker in buf[from .. last] such that all six bytes lie
// inside len; -1 when there is none.
int64_t find_marker(const uint8_t *buf, uint64_t len, uint64_t from, uint64_t last)
{
    if (len < XOV_BIOS_MARKER_LEN)
        return -1;
    uint64_t stop = len - XOV_BIOS_MARKER_LEN;
    if (stop > last)
        stop = last;
    for (uint64_t i = from; i <= stop; i++)
        if (memcmp(buf + i, XOV_BIOS_MARKER, XOV_BIOS_MARKER_LEN) == 0)
            return (int64_t)i;
    return -1;
}

// The flash content begins with a BIOS image: code type 0 in the PCI data
// structure its bytes 0x18-0x19 point to.
bool starts_with_bios(const uint8_t *cur, uint64_t size)
{
    if (size < 0x1A)
        return false;
    uint64_t p = le16(cur + 0x18);
    if (p > size || size - p < 0x18 || memcmp(cur + p, "PCIR", 4) != 0)
        return false;
    return cur[p + 0x14] == 0;
}

// Makes the image's bytes 0 to 512 x n - 1 sum to 0 through the last one;
// n is the image's size byte. Never past the room the image has.
void fix_rom_checksum(uint8_t *img, uint64_t room, const char *fn, uint32_t handle)
{
    uint64_t total = 512ull * img[2];
    if (total == 0 || total > room) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): image size beyond the buffer, size=", total, 16);
        return;
    }
    uint8_t sum = 0;
    for (uint64_t i = 0; i + 1 < total; i++)
        sum = (uint8_t)(sum + img[i]);
    img[total - 1] = (uint8_t)(0u - sum);
}

// One BIOS image of the new buffer (room bytes from its start): the
// current subsystem vendor id and settings block go into it.
void preserve_in_image(uint8_t *img, uint64_t room, const uint8_t *cur, uint64_t size, int64_t cur_block,
                       const char *fn, uint32_t handle)
{
    bool changed = false;
    if (size >= 34 && room >= 34 && memcmp(cur + 28, "SVID", 4) == 0 && memcmp(img + 28, "SVID", 4) == 0 &&
        memcmp(cur + 32, img + 32, 2) != 0) {
        memcpy(img + 32, cur + 32, 2);
        changed = true;
    }
    int64_t m = find_marker(img, room, 1, XOV_BIOS_MARKER_LAST);
    if (m >= 0 && cur_block >= 0 && (uint64_t)m + 2 + XOV_BIOS_BLOCK <= room) {
        uint8_t *dst = img + m + 2;
        if (memcmp(dst, cur + cur_block, XOV_BIOS_BLOCK) != 0) {
            memcpy(dst, cur + cur_block, XOV_BIOS_BLOCK);
            changed = true;
        }
    }
    if (changed)
        fix_rom_checksum(img, room, fn, handle);
}

void preserve_bios_data(uint8_t *image, uint64_t len, const uint8_t *cur, uint64_t size, const char *fn,
                        uint32_t handle)
{
    if (!starts_with_bios(cur, size)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): BIOS not found, nothing to preserve.");
        return;
    }
    int64_t cur_block = -1;
    int64_t m = find_marker(cur, size, 0, XOV_BIOS_MARKER_LAST);
    if (m >= 0 && (uint64_t)m + 2 + XOV_BIOS_BLOCK <= size)
        cur_block = m + 2;
    uint64_t at = 0;
    for (int n = 0; n < XOV_ROM_MAX_IMAGES; n++) {
        if (at >= len || len - at < 0x1A)
            break;
        uint8_t *img = image + at;
        uint64_t room = len - at;
        if (img[0] != 0x55 || img[1] != 0xAA) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No Valid Sig. ret=", at, 16);
            break;
        }
        uint64_t p = le16(img + 0x18);
        if (p > room || room - p < 0x18 || memcmp(img + p, "PCIR", 4) != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): PCI data struct not found pcir_adr=", p, 16);
            break;
        }
        const uint8_t *pcir = img + p;
        if (pcir[0x14] == 0)
            preserve_in_image(img, room, cur, size, cur_block, fn, handle);
        uint64_t ilen = 512ull * le16(pcir + 0x10);
        if ((pcir[0x15] & 0x80) != 0 || ilen == 0)
            break;
        at += ilen;
    }
}

bool is_fru_board(const XovHwInfo *hw)
{
    return hw->subvendor_id == ZASTREL_PCI_VENDOR_ID && hw->subsystem_id == ZSUBSYS_FRU_BOARD;
}

bool rewrites_vpd_versions(ChipGroup g)
{
    return g == ChipGroup::K1xx || g == ChipGroup::K2xx || g == ChipGroup::AEarly || g == ChipGroup::ALate ||
           g == ChipGroup::C1 || g == ChipGroup::Tulp;
}

// After a write on the C1 chip: the region's reset when its layout entry
// asks for one, then the versions the region carries.
SDStatus c1_reset_and_refresh(XovPdb *pdb, uint32_t region, const char *fn, uint32_t handle,
                              const char *fail_text)
{
    if (xovfcapi_is_region_reset_needed(pdb, region) == 0) {
        uint32_t rc = xovfcapi_reset_region(pdb, region);
        if (rc != 0) {
            if (fail_text[strlen(fail_text) - 1] == '=')
                xov_trace_h_num(XOV_DBG_ERR, fn, handle, fail_text, region, 16);
            else
                xov_trace_h(XOV_DBG_ERR, fn, handle, fail_text);
            return SDXlateNLXErr(rc, 0);
        }
    }
    if (region == XOV_RGN_NIC_BOOTCODE) {
        xovfcapi_get_nic_bootcode_version(pdb);
    } else if (region == XOV_RGN_CNA_MPI || region == XOV_RGN_CNA_EDC) {
        xovfcapi_query_adapter_versions(pdb);
        xovfcapi_get_flash_mpi_edc_versions(pdb);
    }
    return SD_OK;
}

// Version refresh of the driver's database for every port.
void refresh_driver_versions(XovPdb *pdb, uint32_t region, const char *fn, uint32_t handle)
{
    xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Updating versions in driver database, region=", region, 16);
    uint32_t rc = xovfcapi_reset_region(pdb, XOV_ACT_CODE4);
    xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Updated versions in driver database, ret=", rc, 16);
}

// The requested region's span widened to whole blocks is read, the new
// bytes put in place of the region and the span written back, all in one
// hold of the flash semaphore.
SDStatus paired_write(XovPdb *pdb, const uint8_t *buf, uint32_t size, uint32_t region, uint64_t start,
                      uint64_t rsize, uint32_t pair, const char *fn, uint32_t handle)
{
    if (size != rsize) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Invalid buffer size=", size, 10);
        return SD_ERR_INVALID_REQUEST;
    }
    uint64_t pstart = 0, psize = 0;
    if (xovfcapi_map_region(pdb, pair, &pstart, &psize) != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No such Region=", pair, 16);
        return SD_ERR_INVALID_REQUEST;
    }
    uint64_t block = pdb->hw->flash_block_size > 1 ? pdb->hw->flash_block_size : 1;
    uint64_t wstart = start - start % block;
    uint64_t wend = start + rsize;
    if (wend % block != 0)
        wend += block - wend % block;
    uint64_t wlen = wend - wstart;
    uint8_t *work = static_cast<uint8_t *>(malloc(wlen));
    if (work == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): mem alloc failed.");
        return SD_ERR_OUT_OF_MEMORY;
    }
    uint32_t rc;
    {
        FlashSemHold hold;
        if (!hold.held) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): Flash lock failed.");
            free(work);
            return SDXlateNLXErr(1, 0);
        }
        rc = xov_read_flash_held(pdb, work, wlen, wstart);
        if (rc != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Unable to retrieve rsize", region, 16);
            free(work);
            return rc;
        }
        memcpy(work + (start - wstart), buf, size);
        rc = xov_write_flash_held(pdb, work, wlen, wstart);
    }
    free(work);
    if (rc != 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Unable to write data to flash.");
        return SDXlateNLXErr(rc, 0);
    }
    return SD_OK;
}

// Port checks shared by both writers.
XovPdb *writer_port(const char *fn, uint32_t handle, SDStatus *rc)
{
    XovPdb *pdb = xovfcapi_get_pdb_from_user_handle(handle);
    if (pdb == nullptr || pdb->hw == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): get pdb failed.");
        *rc = SD_ERR_DEVICE_NOT_FOUND;
        return nullptr;
    }
    if (pdb->interface_type != XOV_IF_PHYSICAL) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Not supported for vport.");
        *rc = SD_ERR_NOT_SUPPORTED;
        return nullptr;
    }
    *rc = SD_OK;
    return pdb;
}

} // namespace

// ---------------------------------------------------------------------------
// FRU version records

void xov_fru_record(const char *version, char tag, uint8_t out[XOV_FRU_RECORD])
{
    memset(out, 0, XOV_FRU_RECORD);
    if (version == nullptr)
        version = "";
    if (version[0] == ' ' || version[0] == '0')
        version++;
    snprintf(reinterpret_cast<char *>(out), XOV_FRU_RECORD, "V:%s,D:00000000,A:Y,T:%c", version, tag);
}

XOV_EXPORT uint32_t xovfcapi_fill_and_update_fru_versions(XovPdb *pdb, const uint8_t *image, uint32_t len,
                                                          uint32_t region)
{
    static const char *fn = "xovfcapi_fill_and_update_fru_versions";
    uint32_t handle = xov_handle_of(pdb);
    char text[XOV_FRU_VERSION_TEXT];
    uint8_t record[XOV_FRU_RECORD];
    if (region == XOV_RGN_FW) {
        memset(text, 0, sizeof(text));
        uint32_t tlen = 0;
        if (xovfcapi_get_k1xx_fw_version(image, len, text, sizeof(text), &tlen, region) != 1) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): fw image not found.");
            return 1;
        }
        xov_fru_record(text, 'G', record);
        uint32_t rc = xovfcapi_set_i2c_buffer(pdb, XOV_FRU_I2C_ADDR, 1030, XOV_FRU_OPTION, XOV_FRU_RECORD, record);
        if (rc != 0)
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): set FRU FW version failed. status=", rc, 16);
        return rc;
    }
    if (region != XOV_RGN_BOOTCODE)
        return 0;
    static const struct {
        uint8_t type;
        uint16_t offset;
        char tag;
        const char *missing;
        const char *failed;
    } rows[] = {
        {0, 1138, 'B', "): BIOS version not found.", "): set FRU BIOS version failed. status="},
        {1, 1102, 'F', "): FCODE version not found.", "): set FRU FCODE version failed. status="},
        {3, 1066, 'E', "): EFI version not found.", "): set FRU EFI version failed. status="},
    };
    for (const auto &row : rows) {
        memset(text, 0, sizeof(text));
        if (xovfcapi_get_bootcode_version(image, len, row.type, text, sizeof(text)) != 0 || text[0] == '\0') {
            xov_trace_h(XOV_DBG_ERR, fn, handle, row.missing);
            continue;
        }
        xov_fru_record(text, row.tag, record);
        uint32_t rc =
            xovfcapi_set_i2c_buffer(pdb, XOV_FRU_I2C_ADDR, row.offset, XOV_FRU_OPTION, XOV_FRU_RECORD, record);
        if (rc != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, row.failed, rc, 16);
            return rc;
        }
    }
    return 0;
}

XOV_EXPORT uint32_t xovfcapi_pulse_fru_status(XovPdb *pdb)
{
    static const char *fn = "xovfcapi_pulse_fru_status";
    uint32_t handle = xov_handle_of(pdb);
    uint8_t reg = 0;
    uint32_t rc = xovfcapi_get_i2c_buffer(pdb, XOV_FRU_STATUS_ADDR, 0, XOV_FRU_OPTION, 1, &reg);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): get status reg failed. status=", rc, 16);
        return rc;
    }
    uint8_t v = (uint8_t)(reg & ~XOV_FRU_STATUS_BIT);
    rc = xovfcapi_set_i2c_buffer(pdb, XOV_FRU_STATUS_ADDR, 1, XOV_FRU_OPTION, 1, &v);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): reset status reg failed. status=", rc, 16);
        return rc;
    }
    v = (uint8_t)(reg | XOV_FRU_STATUS_BIT);
    rc = xovfcapi_set_i2c_buffer(pdb, XOV_FRU_STATUS_ADDR, 1, XOV_FRU_OPTION, 1, &v);
    if (rc != 0)
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): set status reg failed. status=", rc, 16);
    return rc;
}

// ---------------------------------------------------------------------------
// Preserving write

XOV_EXPORT uint32_t xovfcapi_preserve_update_flash(XovPdb *pdb, uint8_t *image, uint32_t len, uint32_t region,
                                                   uint32_t start, uint32_t size)
{
    static const char *fn = "xovfcapi_preserve_update_flash";
    uint32_t handle = xov_handle_of(pdb);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    if (pdb == nullptr || pdb->hw == nullptr || image == nullptr || len == 0 || size == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    uint8_t *cur = static_cast<uint8_t *>(malloc(size));
    if (cur == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): mem alloc failed.");
        return SD_ERR_OUT_OF_MEMORY;
    }
    ChipGroup g = group_of(pdb);
    uint8_t *out = image;
    uint64_t out_len = len;
    uint8_t *padded = nullptr;
    uint32_t rc;
    {
        FlashSemHold hold;
        if (!hold.held) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): Flash lock failed.");
            free(cur);
            return SDXlateNLXErr(1, 0);
        }
        rc = xov_read_flash_held(pdb, cur, size, start);
        if (rc != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): read flash callback failed. status=", rc, 16);
            free(cur);
            return SDXlateNLXErr(rc, 0);
        }
        preserve_bios_data(image, len, cur, size, fn, handle);
        if (g == ChipGroup::K2xx && (region == XOV_RGN_FLASH || region == XOV_RGN_BOOTCODE)) {
            // The k2xx boot code is kept twice: the second half repeats
            // the first.
            if (len < XOV_K2XX_BOOT_SIZE) {
                padded = static_cast<uint8_t *>(malloc(XOV_K2XX_BOOT_SIZE));
                if (padded == nullptr) {
                    xov_trace_h(XOV_DBG_ERR, fn, handle, "): mem alloc failed.");
                    free(cur);
                    return SD_ERR_OUT_OF_MEMORY;
                }
                memset(padded, 0xFF, XOV_K2XX_BOOT_SIZE);
                memcpy(padded, image, len);
                out = padded;
                out_len = XOV_K2XX_BOOT_SIZE;
            }
            memcpy(out + XOV_K2XX_BOOT_HALF, out, XOV_K2XX_BOOT_HALF);
        }
        // Never past the region: what follows it belongs to others.
        if (out_len > size)
            out_len = size;
        rc = xov_write_flash_held(pdb, out, out_len, start);
    }
    free(cur);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): write flash callback failed. status=", rc, 16);
        free(padded);
        return SDXlateNLXErr(rc, 0);
    }
    if (rewrites_vpd_versions(g) &&
        xovfcapi_update_vpd_versions(pdb, out, (uint32_t)out_len, region) != 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Update VPD version fields failed.");
        free(padded);
        return SD_ERR_VPD_UPDATE;
    }
    free(padded);
    if (is_fru_board(pdb->hw)) {
        rc = xovfcapi_fill_and_update_fru_versions(pdb, image, len, region);
        if (rc != 0) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): Update FRU version fields failed.");
            return SDXlateNLXErr(rc, 0);
        }
        if (region == XOV_RGN_FW) {
            rc = xovfcapi_pulse_fru_status(pdb);
            if (rc != 0) {
                xov_trace_h(XOV_DBG_ERR, fn, handle, "): pulse FRU status failed.");
                return SDXlateNLXErr(rc, 0);
            }
        }
    }
    return xov_sd_exit(fn, handle, SD_OK);
}

// ---------------------------------------------------------------------------
// Device-management entry points

XOV_EXPORT SDStatus SDUpdateOptionRomEx(uint32_t handle, uint32_t options, void *buffer, uint32_t size,
                                        uint32_t region)
{
    static const char *fn = "SDUpdateOptionRomEx";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    SDStatus rval;
    XovPdb *pdb = writer_port(fn, handle, &rval);
    if (pdb == nullptr)
        return rval;
    ChipGroup g = group_of(pdb);
    if (g == ChipGroup::C2 || g == ChipGroup::C4) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Not supported for KZPk901/KZPk904.");
        return SD_ERR_NOT_SUPPORTED;
    }
    uint64_t start = 0, rsize = 0;
    if (xovfcapi_map_region(pdb, region, &start, &rsize) != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No such Region=", region, 16);
        return SD_ERR_UNKNOWN;
    }
    if (size > rsize) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): buffer too big, actual size=", rsize, 10);
        return SD_ERR_OPTROM_TOO_BIG;
    }
    if (region == 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Invalid Region=", region, 16);
        return SD_ERR_INVALID_REGION;
    }
    bool preserving = preserving_region(region);
    if (!preserving && !in_list(plain_regions, region)) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Invalid Region=", region, 16);
        return SD_ERR_INVALID_PARAMETER;
    }
    if (buffer == nullptr || size == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    SDStatus result = SD_OK;
    if (preserving) {
        result = xovfcapi_preserve_update_flash(pdb, static_cast<uint8_t *>(buffer), size, region, (uint32_t)start,
                                                (uint32_t)rsize);
    } else {
        uint32_t rc = xovfcapi_write_flash(pdb, buffer, size, start);
        if (rc != 0) {
            trace2(XOV_DBG_ERR, fn, handle, "): write flash failed for Region=", region, 16, " status=", rc, 16);
            return SDXlateNLXErr(rc, 0);
        }
    }
    if ((options & 0xFFFFu) != 0) {
        if (preserving && in_list(ex_refresh_regions, region))
            refresh_driver_versions(pdb, region, fn, handle);
        trace2(XOV_DBG_ERR, fn, handle, "): Reset disabled by App for Region=", region, 16, " status=", result, 16);
        return result;
    }
    if (result != SD_OK)
        return xov_sd_exit(fn, handle, result);
    if (g == ChipGroup::C1) {
        SDStatus rc = c1_reset_and_refresh(pdb, region, fn, handle, "): Reset failed for Region=");
        if (rc != SD_OK)
            return rc;
    }
    return xov_sd_exit(fn, handle, SD_OK);
}

XOV_EXPORT SDStatus SDUpdateOptionRomEx2(uint32_t handle, uint32_t options, void *buffer, uint32_t size,
                                         uint32_t region)
{
    static const char *fn = "SDUpdateOptionRomEx2";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    SDStatus rval;
    XovPdb *pdb = writer_port(fn, handle, &rval);
    if (pdb == nullptr)
        return rval;
    uint64_t start = 0, rsize = 0;
    if (xovfcapi_map_region(pdb, region, &start, &rsize) != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No such Region=", region, 16);
        return SD_ERR_UNKNOWN;
    }
    if (region == 0 || region == 0xFFFFFFFFu) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Invalid Region=", region, 16);
        return SD_ERR_INVALID_REGION;
    }
    if (buffer == nullptr || size == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    ChipGroup g = group_of(pdb);
    bool online_chip = g == ChipGroup::ALate || g == ChipGroup::Tulp;
    if (online_chip && ofu_enabled) {
        bool checked = g == ChipGroup::ALate ? in_list(alate_token_regions, region)
                                             : in_list(tulp_token_regions, region);
        if (checked && xovfcapi_is_fut_exist(pdb) != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Flash update token not set, Region=", region, 16);
            return xov_sd_exit(fn, handle, SD_ERR_NO_UPDATE_TOKEN);
        }
    }
    uint32_t pair = 0;
    if (g == ChipGroup::Tulp && paired_region(region, &pair))
        return xov_sd_exit(fn, handle,
                         paired_write(pdb, static_cast<const uint8_t *>(buffer), size, region, start, rsize, pair,
                                      fn, handle));
    if (size > rsize) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): buffer too big, actual size=", rsize, 10);
        return SD_ERR_OPTROM_TOO_BIG;
    }
    uint32_t rc = xovfcapi_write_flash(pdb, buffer, size, start);
    if (rc != 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Unable to write data to flash.");
        return xov_sd_exit(fn, handle, SDXlateNLXErr(rc, 0));
    }
    if ((options & 0xFFFFu) != 0) {
        if (in_list(ex2_refresh_regions, region))
            refresh_driver_versions(pdb, region, fn, handle);
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Reset disabled by App for Region=", region, 16);
        return xov_sd_exit(fn, handle, SD_OK);
    }
    bool reset_check = g == ChipGroup::AEarly || xov_is_converged_chip(pdb->hw) || (online_chip && !ofu_enabled);
    if (reset_check) {
        if (g == ChipGroup::C1) {
            SDStatus st = c1_reset_and_refresh(pdb, region, fn, handle, "): Unable to write data to flash.");
            if (st != SD_OK)
                return xov_sd_exit(fn, handle, st);
        } else if (xovfcapi_is_region_reset_needed(pdb, region) == 0) {
            rc = xovfcapi_reset_region(pdb, region);
            if (rc != 0) {
                xov_trace_h(XOV_DBG_ERR, fn, handle, "): Unable to write data to flash.");
                return xov_sd_exit(fn, handle, SDXlateNLXErr(rc, 0));
            }
        }
    }
    return xov_sd_exit(fn, handle, SD_OK);
}
