// The iSCSI factory-defaults (0x6F) and parameters (0x65) images of the
// converged adapters: their checksums, their checks against the board
// configuration, the iSCSI names and MAC addresses derived from the
// board's MAC list, and the firmware control block (0x69) built from the
// factory defaults. The V9M form reads the board at its own offsets; the
// Pomet form serves the Pomet and Drune families.
#include "mfg_internal.h"

#include <fcm/zastrel_ids.h>

#include "mfg_iscsi.h"

namespace {

// Board configuration offsets of the two forms.
struct BoardForm {
    uint32_t ssvid, ssdid, macs;
    bool pomet;
};
const BoardForm kV9MForm = {0x1A0, 0x1A2, 0x800, false};
const BoardForm kPometForm = {0x1810, 0x1812, 0x400, true};

// MAC k of the board's list in printed order (the entry holds it reversed).
void board_mac(const uint8_t *board, const BoardForm &f, uint32_t k, uint8_t *out)
{
    const uint8_t *e = board + f.macs + 8 * k;
    for (int i = 0; i < 6; i++)
        out[i] = e[5 - i];
}

void log_line(const BoardForm &f, const std::string &text)
{
    if (f.pomet)
        CoreLogMessage(CORE_MSG_DEBUG, "%s", text.c_str());
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "%s", text.c_str());
}

void log_macs(const uint8_t *board, const BoardForm &f)
{
    for (uint32_t k = 0; k < 8; k++) {
        uint8_t m[6];
        board_mac(board, f, k, m);
        log_line(f, MfgFormat("MAC-%u : %02x:%02x:%02x:%02x:%02x:%02x", k, m[0], m[1], m[2], m[3], m[4], m[5]));
    }
}

uint32_t defaults_valid(const uint8_t *image, const uint8_t *board, const BoardForm &f)
{
    if (image == nullptr || board == nullptr)
        return 0;
    uint32_t sig = MfgLe32(image + ISCSI_FD_SIGNATURE);
    uint16_t ssvid = MfgLe16(image + ISCSI_FD_SSVID), ssdid = MfgLe16(image + ISCSI_FD_SSDID);
    uint16_t board_ssvid = MfgLe16(board + f.ssvid), board_ssdid = MfgLe16(board + f.ssdid);
    log_line(f, MfgFormat("Signature=%08X Checksum=%08X SSDID=%04X SSVID=%04X Version=%u.%u.%u", sig,
                          MfgLe32(image + ISCSI_FD_CHECKSUM), ssdid, ssvid, image[0x1E], image[0x1D], image[0x1C]));
    log_line(f, MfgFormat("Board SSVID=%04X SSDID=%04X", board_ssvid, board_ssdid));
    const char *nl = f.pomet ? "" : ".\n";
    if (sig != ISCSI_FD_SIGNATURE_VALUE) {
        WEXOLogMessage(CORE_MSG_DEBUG, "[ERROR] Invalid Signature %08X%s", sig, nl);
        return 0;
    }
    if (ssvid != board_ssvid) {
        WEXOLogMessage(CORE_MSG_DEBUG, "[ERROR] Invalid SSVID %04X%s", ssvid, nl);
        return 0;
    }
    if (ssdid != board_ssdid) {
        WEXOLogMessage(CORE_MSG_DEBUG, "[ERROR] Invalid SSDID %04X%s", ssdid, nl);
        return 0;
    }
    return 1;
}

void log_parameters(const uint8_t *image, const uint8_t *board, const BoardForm &f)
{
    const uint8_t *a = image + ISCSI_PARAM_MAC1, *b = image + ISCSI_PARAM_MAC2;
    log_line(f, MfgFormat("Port 1 MAC=%02x:%02x:%02x:%02x:%02x:%02x Port 2 MAC=%02x:%02x:%02x:%02x:%02x:%02x "
                          "Checksum=%04X Board SSVID=%04X SSDID=%04X",
                          a[0], a[1], a[2], a[3], a[4], a[5], b[0], b[1], b[2], b[3], b[4], b[5],
                          MfgLe16(image + ISCSI_PARAM_CHECKSUM), MfgLe16(board + f.ssvid), MfgLe16(board + f.ssdid)));
}

void derive_iqn(uint8_t *image, const uint8_t *board, const BoardForm &f)
{
    if (image == nullptr || board == nullptr)
        return;
    log_macs(board, f);
    log_line(f, MfgFormat("Version=%u.%u.%u", image[0x1E], image[0x1D], image[0x1C]));
    static const struct {
        uint32_t mac, field;
        const char *suffix;
    } names[] = {
        {4, ISCSI_FD_PORT1 + 0x100, "4"},
        {4, ISCSI_FD_PORT1 + 0x400, "4s"},
        {5, ISCSI_FD_PORT2 + 0x100, "5"},
        {5, ISCSI_FD_PORT2 + 0x400, "5s"},
    };
    for (const auto &n : names) {
        uint8_t m[6];
        board_mac(board, f, n.mac, m);
        char text[ISCSI_IQN_SIZE] = {0};
        snprintf(text, sizeof(text), "iqn.%s:%s.%02x%02x%02x%02x%02x%02x.%s", ZASTREL_IQN_AUTHORITY,
                 ZASTREL_IQN_CHIP_WORD, m[0], m[1], m[2], m[3], m[4], m[5], n.suffix);
        memcpy(image + n.field, text, sizeof(text));
        log_line(f, MfgFormat("IQN=%s", text));
    }
}

void derive_macs(uint8_t *image, const uint8_t *board, const BoardForm &f)
{
    if (image == nullptr || board == nullptr)
        return;
    board_mac(board, f, 4, image + ISCSI_PARAM_MAC1);
    board_mac(board, f, 5, image + ISCSI_PARAM_MAC2);
}

// Only whole 32-bit words inside `size` are summed; a partial last word
// counts with zeros past the size.
uint32_t word_sum(const uint8_t *image, uint32_t size)
{
    uint32_t sum = 0;
    for (uint32_t at = 0; at < size; at += 4) {
        uint8_t w[4] = {0, 0, 0, 0};
        memcpy(w, image + at, size - at < 4 ? size - at : 4);
        sum += MfgLe32(w);
    }
    return sum;
}

// The 16-bit checksum's sizes: even, holding the checksum word, within
// the 16-bit offsets.
bool param_size_ok(uint32_t size) { return size % 2 == 0 && size >= ISCSI_PARAM_SUMMED && size <= 0x10000; }

} // namespace

void MfgPopulateIfcb(const uint8_t *image, uint8_t *fcb, uint32_t size)
{
    static const struct {
        uint32_t from, to;
    } blocks[] = {{ISCSI_FD_PORT1, 0}, {ISCSI_FD_PORT2, ISCSI_FCB_PORT2}};
    uint32_t block = GetFCBSizeFromISCSIFactoryDefault(image);
    for (const auto &b : blocks) {
        if (b.to >= size)
            continue;
        uint32_t n = size - b.to < block ? size - b.to : block;
        memcpy(fcb + b.to, image + b.from, n);
    }
}

ZC_EXPORT uint32_t IsIscsiFactoryDefaultsValid(const uint8_t *image, const uint8_t *board)
{
    return defaults_valid(image, board, kV9MForm);
}

ZC_EXPORT uint32_t IsPometIscsiFactoryDefaultsValid(const uint8_t *image, const uint8_t *board)
{
    return defaults_valid(image, board, kPometForm);
}

ZC_EXPORT uint32_t IsIscsiParametersValid(const uint8_t *image, const uint8_t *board)
{
    if (image != nullptr && board != nullptr)
        log_parameters(image, board, kV9MForm);
    return 1;
}

ZC_EXPORT uint32_t IsPometIscsiParametersValid(const uint8_t *image, const uint8_t *board)
{
    if (image == nullptr || board == nullptr)
        return 0;
    log_parameters(image, board, kPometForm);
    return 1;
}

ZC_EXPORT void DeriveIqnInfoFromBrdConfig(uint8_t *image, const uint8_t *board) { derive_iqn(image, board, kV9MForm); }

ZC_EXPORT void DeriveIqnInfoFromPometBrdConfig(uint8_t *image, const uint8_t *board)
{
    derive_iqn(image, board, kPometForm);
}

ZC_EXPORT void DeriveMacIscsiMacAddressesFromBrdConfig(uint8_t *image, const uint8_t *board)
{
    derive_macs(image, board, kV9MForm);
}

ZC_EXPORT void DerivePometMacIscsiMacAddressesFromBrdConfig(uint8_t *image, const uint8_t *board)
{
    derive_macs(image, board, kPometForm);
}

ZC_EXPORT uint32_t ComputeIscsiFactoryDefaultsChecksum(uint8_t *image, uint32_t size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ComputeIscsiFactoryDefaultsChecksum: size=%u", size);
    if (size >= ISCSI_FD_CHECKSUM + 4)
        MfgPut32(image + ISCSI_FD_CHECKSUM, 0);
    return 0u - word_sum(image, size);
}

ZC_EXPORT uint32_t ComputePometIscsiFactoryDefaultsChecksum(uint8_t *image, uint32_t size)
{
    return ComputeIscsiFactoryDefaultsChecksum(image, size);
}

ZC_EXPORT uint32_t ValidateIscsiFactoryDefaultsChecksum(const uint8_t *image, uint32_t size)
{
    return word_sum(image, size);
}

ZC_EXPORT uint32_t ValidatePometIscsiFactoryDefaultsChecksum(const uint8_t *image, uint32_t size)
{
    uint32_t sum = word_sum(image, size);
    CoreLogMessage(CORE_MSG_DEBUG, "ValidatePometIscsiFactoryDefaultsChecksum: sum=0x%08X (0x%08X)", sum, 0u - sum);
    return sum;
}

ZC_EXPORT uint32_t ComputeIscsiParametersChecksum(uint8_t *image, uint32_t size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ComputeIscsiParametersChecksum: size=%u", size);
    if (!param_size_ok(size))
        return 0xFFFFFFFF;
    MfgPut16(image + ISCSI_PARAM_CHECKSUM, 0);
    uint16_t sum = 0;
    for (uint32_t at = 0; at < size; at += 2)
        sum = (uint16_t)(sum + MfgLe16(image + at));
    return (uint16_t)(0u - sum);
}

ZC_EXPORT uint32_t ValidateIscsiParametersChecksum(const uint8_t *image, uint32_t size)
{
    if (!param_size_ok(size))
        return 0xFFFFFFFF;
    uint32_t sum = 0;
    for (uint32_t at = 0; at < size; at += 2)
        sum += MfgLe16(image + at);
    return sum;
}

ZC_EXPORT uint32_t GetFCBSizeFromISCSIFactoryDefault(const uint8_t *) { return ISCSI_FCB_BLOCK; }

// Both forms copy the two ports' control blocks (the factory defaults'
// 1,536-byte blocks at 0x020 and 0x620) to offsets 0 and 0x8000 of the
// control-block image, so the written region keeps them.
ZC_EXPORT void PopulateIFCBfromIscsiFactoryDefaults(const uint8_t *image, uint8_t *fcb, uint32_t size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "PopulateIFCBfromIscsiFactoryDefaults: bytesToCopy=0x%X",
                   GetFCBSizeFromISCSIFactoryDefault(image));
    if (image != nullptr && fcb != nullptr)
        MfgPopulateIfcb(image, fcb, size);
}

// The caller's buffer holds a whole control-block region (0x8000 + 1,536
// bytes at least).
ZC_EXPORT uint32_t PopulatePometIFCBfromIscsiFactoryDefaults(const uint8_t *image, uint8_t *fcb)
{
    if (image == nullptr || fcb == nullptr)
        return 0xFFFFFFFF;
    MfgPopulateIfcb(image, fcb, ISCSI_FCB_PORT2 + ISCSI_FCB_BLOCK);
    return 0;
}
