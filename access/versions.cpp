// Version numbers read out of flash images: PCI expansion-ROM boot code,
// the two-segment firmware image, the converged adapters' MPI and EDC
// images, the newer chips' MPI and PEP images; and two byte helpers the
// other request files share.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

static uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static uint32_t le32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static uint32_t be32(const uint8_t *p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

XOV_EXPORT void xovfcapi_chg_endian(uint8_t *buf, uint32_t count)
{
    if (buf == nullptr)
        return;
    for (uint32_t i = 0, j = count; i + 1 < j; i++, j--) {
        uint8_t t = buf[i];
        buf[i] = buf[j - 1];
        buf[j - 1] = t;
    }
}

XOV_EXPORT uint32_t xovfcapi_is_wwn_zero(const uint8_t *wwn)
{
    for (int i = 0; i < 8; i++)
        if (wwn[i] != 0)
            return 0;
    return 1;
}

// ---------------------------------------------------------------------------
// Boot code images

#define XOV_PCIR_LENGTH 0x10u
#define XOV_PCIR_REVISION 0x12u
#define XOV_PCIR_CODE_TYPE 0x14u
#define XOV_PCIR_INDICATOR 0x15u
#define XOV_PCIR_SIZE 0x16u

// Walks the image chain; every header it reads lies inside the buffer.
static const uint8_t *walk_images(const uint8_t *buf, uint64_t len, uint8_t type, uint64_t *img_len,
                                  const uint8_t **pcir_out)
{
    static const char *fn = "xovfcapi_find_image";
    if (buf == nullptr)
        return nullptr;
    uint64_t at = 0;
    while (at < len && len - at >= 0x1A) {
        const uint8_t *img = buf + at;
        if (img[0] != 0x55 || img[1] != 0xAA) {
            xov_trace(XOV_DBG_ERR, fn, ": PCI data signature does not match.");
            return nullptr;
        }
        uint64_t pcir = le16(img + 0x18);
        if (pcir > len - at || len - at - pcir < XOV_PCIR_SIZE || memcmp(img + pcir, "PCIR", 4) != 0) {
            xov_trace(XOV_DBG_ERR, fn, ": PCI data signature does not match.");
            return nullptr;
        }
        const uint8_t *p = img + pcir;
        uint64_t this_len = 512ull * le16(p + XOV_PCIR_LENGTH);
        bool last = (p[XOV_PCIR_INDICATOR] & 0x80) != 0;
        if (p[XOV_PCIR_CODE_TYPE] == type) {
            if (!last && img_len != nullptr)
                *img_len = this_len;
            if (pcir_out != nullptr)
                *pcir_out = p;
            return img;
        }
        if (last || this_len == 0)
            return nullptr;
        at += this_len;
    }
    return nullptr;
}

XOV_EXPORT const uint8_t *xovfcapi_find_image(const uint8_t *buf, uint64_t len, uint8_t type, uint64_t *img_len)
{
    return walk_images(buf, len, type, img_len, nullptr);
}

// Code revision of the first image of a type, 0 when there is none.
static uint16_t image_revision(const uint8_t *buf, uint64_t len, uint8_t type, uint64_t *img_len)
{
    const uint8_t *pcir = nullptr;
    if (walk_images(buf, len, type, img_len, &pcir) == nullptr)
        return 0;
    return le16(pcir + XOV_PCIR_REVISION);
}

static void bootcode_text(uint16_t rev, char *out, size_t size)
{
    unsigned major = rev >> 8, minor = rev & 0xFF;
    snprintf(out, size, major < 100 ? "%2d.%.2d" : "%.2d.%.2d", major, minor);
}

XOV_EXPORT uint32_t xovfcapi_get_bootcode_version(const uint8_t *buf, uint64_t len, uint8_t type, char *text,
                                                  uint32_t size)
{
    static const char *fn = "xovfcapi_get_bootcode_version";
    if (buf == nullptr || text == nullptr || size == 0) {
        xov_trace(XOV_DBG_ERR, fn, ": invalid parameter.");
        return 1;
    }
    const uint8_t *pcir = nullptr;
    if (walk_images(buf, len, type, nullptr, &pcir) == nullptr) {
        xov_trace_num(XOV_DBG_ERR, fn, ": image not found. type=", type, 10);
        return 1;
    }
    char work[16];
    bootcode_text(le16(pcir + XOV_PCIR_REVISION), work, sizeof(work));
    size_t n = strlen(work) + 1;
    if (n > size)
        return 1;
    memcpy(text, work, n);
    return 0;
}

// ---------------------------------------------------------------------------
// Firmware image: two segments of big-endian words, each summing to 0.

#define XOV_FW_IN_WHOLE_FLASH 0x80000u

static bool segment_sums_to_zero(const uint8_t *seg, uint64_t words)
{
    uint32_t sum = 0;
    for (uint64_t i = 0; i < words; i++)
        sum += be32(seg + 4 * i);
    return sum == 0;
}

XOV_EXPORT const uint8_t *xovfcapi_find_k1xx_fw(const uint8_t *buf, uint64_t len, uint32_t region)
{
    static const char *fn = "xovfcapi_find_k1xx_fw";
    if (buf == nullptr)
        return nullptr;
    uint64_t skip = region == XOV_RGN_FLASH ? XOV_FW_IN_WHOLE_FLASH : 0;
    if (len < skip + 16)
        return nullptr;
    const uint8_t *fw = buf + skip;
    uint64_t room = len - skip; // bytes of the buffer from the image start
    uint64_t first = be32(fw + 12);
    if (first == 0 || first > len) {
        xov_trace_num(XOV_DBG_ERR, fn, ": Invalid length=", first, 16);
        return nullptr;
    }
    if (4 * first + 16 > room) // the second segment's header must be inside
        return nullptr;
    uint64_t second = be32(fw + 4 * (first + 3));
    if (second == 0 || second > len) {
        xov_trace_num(XOV_DBG_ERR, fn, ": Invalid length=", second, 16);
        return nullptr;
    }
    if (first + second > len) {
        xov_trace_num(XOV_DBG_ERR, fn, ": Invalid total length=", first + second, 16);
        return nullptr;
    }
    if (4 * (first + second) > room)
        return nullptr;
    if (!segment_sums_to_zero(fw, first)) {
        xov_trace(XOV_DBG_ERR, fn, ": first array chksum err.");
        return nullptr;
    }
    if (!segment_sums_to_zero(fw + 4 * first, second)) {
        xov_trace(XOV_DBG_ERR, fn, ": second array chksum err.");
        return nullptr;
    }
    return fw;
}

XOV_EXPORT uint32_t xovfcapi_get_k1xx_fw_version(const uint8_t *buf, uint64_t len, char *text, uint32_t size,
                                                 uint32_t *text_len, uint32_t region)
{
    const uint8_t *fw = xovfcapi_find_k1xx_fw(buf, len, region);
    if (fw == nullptr || text == nullptr || size == 0) {
        xov_trace(XOV_DBG_ERR, "xovfcapi_get_k1xx_fw_version", ": Firmware Image does not exist");
        return 0;
    }
    uint32_t major = be32(fw + 16), minor = be32(fw + 20), sub = be32(fw + 24);
    int n = snprintf(text, size, major <= 99 ? "%2d." : "%.2d.", major);
    size_t used = strlen(text);
    if (n >= 0 && used + 1 < size)
        snprintf(text + used, size - used, "%.2d.", minor);
    used = strlen(text);
    if (used + 1 < size)
        snprintf(text + used, size - used, "%.2d", sub);
    if (text_len != nullptr)
        *text_len = (uint32_t)strlen(text) + 1;
    return 1;
}

// ---------------------------------------------------------------------------
// Versions kept in the hardware record

static void set_slot(XovHwInfo *hw, XovVersionSlot slot, const uint8_t *v, uint32_t n, uint32_t bit)
{
    memset(hw->versions[slot], 0, sizeof(hw->versions[slot]));
    memcpy(hw->versions[slot], v, n);
    hw->version_valid |= bit;
}

XOV_EXPORT uint32_t xovfcapi_get_flash_mpi_edc_versions(XovPdb *pdb)
{
    static const char *fn = "xovfcapi_get_flash_mpi_edc_versions";
    if (pdb == nullptr || pdb->hw == nullptr)
        return 1;
    uint32_t handle = pdb->apihandle;
    const uint32_t read_len = 64 * 1024;
    uint8_t *buf = static_cast<uint8_t *>(malloc(read_len));
    if (buf == nullptr)
        return 17;
    for (uint32_t region : {XOV_RGN_CNA_MPI, XOV_RGN_CNA_EDC}) {
        uint64_t start = 0, size = 0;
        if (xovfcapi_map_region(pdb, region, &start, &size) != 0) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): map region failed.");
            continue;
        }
        memset(buf, 0, read_len);
        uint32_t rc = xovfcapi_read_flash(pdb, buf, read_len, start);
        if (rc != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): read flash failed. status=", rc, 16);
            continue;
        }
        bool has = buf[17] != 0 || buf[18] != 0 || buf[19] != 0;
        if (region == XOV_RGN_CNA_EDC) {
            if (le32(buf) != 0x5555BBBBu) {
                xov_trace_h(XOV_DBG_ERR, fn, handle, "): PHY FW cookie mismatch.");
                continue;
            }
            if (has)
                set_slot(pdb->hw, XOV_VER_FLASH_EDC, buf + 17, 3, 0x08);
        } else if (has) {
            set_slot(pdb->hw, XOV_VER_FLASH_MPI, buf + 17, 3, 0x04);
        }
    }
    free(buf);
    return 0;
}

XOV_EXPORT uint32_t xovfcapi_get_nic_bootcode_version(XovPdb *pdb)
{
    static const char *fn = "xovfcapi_get_nic_bootcode_version";
    if (pdb == nullptr || pdb->hw == nullptr)
        return 1;
    uint64_t addr = 0, size = 0;
    if (xovfcapi_map_region(pdb, XOV_RGN_NIC_BOOTCODE, &addr, &size) != 0)
        return 1;
    static const struct {
        uint8_t type;
        XovVersionSlot slot;
        uint32_t bit;
    } kinds[3] = {{0, XOV_VER_NIC_BIOS, 0x10}, {1, XOV_VER_NIC_FCODE, 0x20}, {3, XOV_VER_NIC_EFI, 0x40}};
    uint8_t buf[256];
    for (const auto &k : kinds) {
        if (xovfcapi_read_flash(pdb, buf, sizeof(buf), addr) != 0)
            return 1;
        uint64_t img_len = 0;
        uint16_t rev = image_revision(buf, sizeof(buf), k.type, &img_len);
        if (rev != 0) {
            uint8_t v[2] = {(uint8_t)(rev >> 8), (uint8_t)rev};
            set_slot(pdb->hw, k.slot, v, 2, k.bit);
        } else {
            xov_trace_h_num(XOV_DBG_ERR, fn, pdb->apihandle, "): version not found. type=", k.type, 10);
        }
        addr += img_len;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Node record versions from flash (adapters whose driver does not report them)

#define XOV_NODE_OPTROM_TEXT 648u
#define XOV_NODE_FLAGS 780u
#define XOV_NODE_FLASH_FW 784u
#define XOV_NODE_BIOS 788u
#define XOV_NODE_FCODE 792u
#define XOV_NODE_EFI 796u
#define XOV_NODE_OPTROM_TEXT_LEN 128u

#define XOV_C2_FW_HEADER_ADDR 0x100000u
#define XOV_C2_FW_SIGNATURE 0x40400003u

static void node_set_flag(uint8_t *node, uint32_t bit)
{
    uint32_t flags;
    memcpy(&flags, node + XOV_NODE_FLAGS, 4);
    flags |= bit;
    memcpy(node + XOV_NODE_FLAGS, &flags, 4);
}

XOV_EXPORT void xovfcapi_read_flash_versions(XovPdb *pdb, uint8_t *node)
{
    static const char *fn = "xovfcapi_read_flash_versions";
    if (pdb == nullptr || node == nullptr)
        return;
    if (pdb->interface_type == XOV_IF_VIRTUAL && pdb->phy_pdb != nullptr)
        pdb = pdb->phy_pdb;
    uint32_t handle = pdb->apihandle;
    uint64_t addr = 0, size = 0;
    if (xovfcapi_map_region(pdb, XOV_RGN_BOOTCODE, &addr, &size) != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): No such Region=", XOV_RGN_BOOTCODE, 16);
        return;
    }
    uint8_t buf[256];
    for (uint8_t type : {0, 1, 3}) {
        if (xovfcapi_read_flash(pdb, buf, sizeof(buf), addr) != 0) {
            xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): read flash bootcode failed for type=", type, 10);
            return;
        }
        uint64_t img_len = 0;
        uint16_t rev = image_revision(buf, sizeof(buf), type, &img_len);
        if (rev != 0) {
            uint8_t v[2] = {(uint8_t)(rev >> 8), (uint8_t)rev};
            if (type == 0) {
                snprintf(reinterpret_cast<char *>(node + XOV_NODE_OPTROM_TEXT), XOV_NODE_OPTROM_TEXT_LEN,
                         "%d.%02d", v[0], v[1]);
                memcpy(node + XOV_NODE_BIOS, v, 2);
            } else if (type == 1) {
                memcpy(node + XOV_NODE_FCODE, v, 2);
                node_set_flag(node, 0x4);
            } else {
                memcpy(node + XOV_NODE_EFI, v, 2);
                node_set_flag(node, 0x2);
            }
        }
        addr += img_len;
    }
    uint8_t hdr[32];
    if (xovfcapi_read_flash(pdb, hdr, sizeof(hdr), XOV_C2_FW_HEADER_ADDR) == 0 &&
        le32(hdr) == XOV_C2_FW_SIGNATURE) {
        node[XOV_NODE_FLASH_FW] = hdr[4];
        node[XOV_NODE_FLASH_FW + 1] = hdr[5];
        node[XOV_NODE_FLASH_FW + 2] = hdr[6];
        node_set_flag(node, 0x1);
    } else {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): flash fw version failed.");
    }
}

XOV_EXPORT uint32_t xovfcapi_get_flash_mpi_pep_versions(XovPdb *pdb, uint8_t *mpi, uint32_t *pep)
{
    static const char *fn = "xovfcapi_get_flash_mpi_pep_versions";
    if (pdb == nullptr || pdb->hw == nullptr || mpi == nullptr || pep == nullptr)
        return 1;
    uint32_t handle = pdb->apihandle;
    uint32_t mpi_region = XOV_RGN_MPI_PRI, pep_region = XOV_RGN_PEP_PRI;
    if (zastrel::chip_group(pdb->hw->device_id) == zastrel::ChipGroup::Tulp) {
        ActiveRegionsInfo ar;
        memset(&ar, 0, sizeof(ar));
        if (xovfcapi_get_active_regions(pdb, &ar) != 0) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): continuing with primary versions.");
        } else if (ar.ActiveGlobalRegions == 2) {
            xov_trace_h(XOV_DBG_TRACE, fn, handle, "): using secondary image set versions.");
            mpi_region = XOV_RGN_MPI_SEC;
            pep_region = XOV_RGN_PEP_SEC;
        }
    }
    uint8_t buf[256];
    uint64_t start = 0, size = 0;
    if (xovfcapi_map_region(pdb, mpi_region, &start, &size) != 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): map mpi region failed.");
        return 1;
    }
    uint32_t rc = xovfcapi_read_flash(pdb, buf, sizeof(buf), start);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): read flash failed for MPI, status=", rc, 16);
        return 1;
    }
    mpi[0] = buf[19];
    mpi[1] = buf[23];
    mpi[2] = buf[27];
    mpi[3] = buf[31];
    if (xovfcapi_map_region(pdb, pep_region, &start, &size) != 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): map pep region failed.");
        return 1;
    }
    rc = xovfcapi_read_flash(pdb, buf, sizeof(buf), start);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): read flash failed for PEP, status=", rc, 16);
        return 1;
    }
    *pep = be32(buf + 76);
    return 0;
}
