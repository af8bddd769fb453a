// FEC and buffer-to-buffer credit recovery settings inside a copy of the
// FC board configuration area. The area's template gives the running
// offset of every field; a FEC or BB_SC_N keyword line at a port's offset
// marks that port's setting. Only the copy is read or changed; callers
// read and write the flash.
#include <string.h>

#include <functional>

#include "../stats/port_features.h"
#include "fwarea_internal.h"

namespace {

// A port's FEC byte (bit 1 the setting) and its training byte, whose
// enable bit must be set for FEC to count.
struct FecSpot {
    uint32_t fec;
    uint32_t training;
    uint8_t enable;
};

const FecSpot kFecK24[] = {{0x3FA, 0x82, 0x01}, {0x7FA, 0x482, 0x01}};
const FecSpot kFecK25[] = {{0x336, 0x332, 0x01}, {0x6F6, 0x6F2, 0x01}, {0xAB6, 0xAB2, 0x01}, {0xE76, 0xE72, 0x01}};
const FecSpot kFecK27[] = {{0x336, 0x332, 0x80}, {0x6F6, 0x6F2, 0x80}, {0xAB6, 0xAB2, 0x80}, {0xE76, 0xE72, 0x80}};
// The credit-recovery byte of ports 1 to 4: bit 3 enable, bits 4-7 BB_SC_N.
const uint32_t kBbcrByte[] = {818, 1778, 2738, 3698};

const FecSpot *fec_spots(uint32_t kind, uint32_t *count)
{
    switch (kind) {
    case 24: *count = 2; return kFecK24;
    case 25: *count = 4; return kFecK25;
    case 27: *count = 4; return kFecK27;
    default: *count = 0; return nullptr;
    }
}

uint32_t template_kind_of(uint32_t kind)
{
    if (kind == 25)
        return FWAREA_TMPL_BOARD_K4;
    if (kind == 27)
        return FWAREA_TMPL_BOARD_K5;
    return FWAREA_TMPL_SERDES_POMET;
}

// Walks the template over the copy: signatures, checksum fields and the
// SerDes start as the builders keep them; `number` sees every number field.
class SettingsWalk : public FwVisitor {
  public:
    uint32_t kind = 0;
    bool right = false;
    FwAreaSums sums;
    std::function<uint32_t(const FwField &)> number;

    uint32_t field(FwField &f) override
    {
        if (f.text)
            return 0;
        if ((f.cls & FWA_KEY_SIGNATURE) != 0) {
            int ok = fw_board_serdes_signature_ok(kind, f.offset, f.value);
            if (ok == 0)
                return FWAREA_ERR_SIGNATURE;
            if (ok == 1)
                right = true;
        } else if ((f.cls & FWA_KEY_CHECKSUM) != 0) {
            sums.checksum_field(f.offset);
        }
        return number(f);
    }

    uint32_t placed(const FwField &f) override
    {
        sums.placed(f);
        return 0;
    }
};

uint32_t walk_settings(const char *fn, CoreDevice *dev, bool write, uint8_t *image, uint32_t size,
                       std::function<uint32_t(const FwField &)> number, uint32_t *ssvid_out)
{
    uint32_t ssvid = 0, ssdid = 0;
    uint32_t rc = fw_adapter_ids(dev, &ssvid, &ssdid);
    if (rc != 0)
        return rc;
    if (ssvid_out != nullptr)
        *ssvid_out = ssvid;
    SettingsWalk walk;
    walk.kind = CoreGetKZPType(dev);
    walk.sums.serdes_start = fw_serdes_start_of(walk.kind);
    walk.sums.alt.base = walk.sums.serdes_start;
    walk.number = std::move(number);
    char path[256] = {0};
    rc = FindFWAreaTemplateDir(path, ssdid, ssvid, template_kind_of(walk.kind));
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Missing template file!", fn);
        return rc;
    }
    // Texts of the template go into the copy on a write; numbers never do.
    FwReadRules rules = fw_rules_firmware_area();
    rules.store_text = write;
    rules.store_numbers = false;
    uint32_t end = 0;
    rc = fw_read_file_kept(path, rules, image, size, walk, &end);
    if (rc == 0 && write)
        rc = walk.sums.store_two_parts(image, size, end);
    if (rc == 0 && !walk.right && fw_serdes_part_signature_ok(walk.kind, walk.sums.alt.value()) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Incorrect file signature!", fn);
        rc = FWAREA_ERR_SIGNATURE;
    }
    return rc;
}

uint8_t *fec_field(FecDataInfo *info, uint32_t port)
{
    switch (port) {
    case 1: return &info->FECPort1;
    case 2: return &info->FECPort2;
    case 3: return &info->FECPort3;
    default: return &info->FECPort4;
    }
}

} // namespace

ZC_EXPORT uint32_t AccessAdapterFECSettings(CoreDevice *dev, FecDataInfo *info, uint8_t *image, uint32_t size,
                                            uint32_t)
{
    static const char fn[] = "AccessAdapterFECSettings";
    if (dev == nullptr)
        return FWAREA_ERR_NO_DEVICE;
    if (info == nullptr)
        return FWAREA_ERR_NO_RECORD;
    uint32_t kind = CoreGetKZPType(dev);
    bool write = info->AccessDirection == 1;
    uint32_t count = 0;
    const FecSpot *spots = fec_spots(kind, &count);
    auto number = [&](const FwField &f) -> uint32_t {
        for (uint32_t i = 0; i < count; i++) {
            const FecSpot &s = spots[i];
            uint32_t port = i + 1;
            if (info->PortNumber != 0 && info->PortNumber != port)
                continue;
            if ((f.cls & FWA_KEY_TRAINING) != 0 && f.offset == s.training)
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: port %u training byte 0x%x", fn, port, s.training);
            if ((f.cls & FWA_KEY_FEC) == 0 || f.offset != s.fec)
                continue;
            if (image == nullptr || s.fec >= size || s.training >= size)
                return FWAREA_ERR_MALFORMED;
            uint8_t &fec = image[s.fec], &training = image[s.training];
            if (!write) {
                *fec_field(info, port) = (training & s.enable) != 0 ? (fec >> 1) & 1u : 0;
            } else if ((kind == 25 || kind == 27) && port >= 3 && fec == 0xFF) {
                // A port the adapter does not have.
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: port %u not present", fn, port);
            } else if (*fec_field(info, port) != 0) {
                fec |= 0x02;
                training |= s.enable;
            } else {
                fec &= (uint8_t)~0x02;
                training &= (uint8_t)~s.enable;
            }
        }
        return 0;
    };
    uint32_t rc = walk_settings(fn, dev, write, image, size, number, nullptr);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: returns %u", fn, rc);
    return rc;
}

ZC_EXPORT uint32_t AccessAdapterBBCRSettings(CoreDevice *dev, BbcrDataInfo *info, uint8_t *image, uint32_t size)
{
    static const char fn[] = "AccessAdapterBBCRSettings";
    if (dev == nullptr)
        return FWAREA_ERR_NO_DEVICE;
    if (info == nullptr)
        return FWAREA_ERR_NO_RECORD;
    uint32_t ssvid = 0;
    auto number = [&](const FwField &f) -> uint32_t {
        if ((f.cls & FWA_KEY_SSVID) != 0 && f.value != ssvid)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: ssvid 0x%x of the template, HBA 0x%x", fn, f.value, ssvid);
        if ((f.cls & FWA_KEY_BBCR_ENABLE) == 0)
            return 0;
        for (uint32_t i = 0; i < 4; i++) {
            if (f.offset != kBbcrByte[i] || (info->PortNumber != 0 && info->PortNumber != i + 1))
                continue;
            if (image == nullptr || kBbcrByte[i] >= size)
                return FWAREA_ERR_MALFORMED;
            info->Port[i].Enable = (image[kBbcrByte[i]] >> 3) & 1u;
            info->Port[i].ScN = image[kBbcrByte[i]] >> 4;
        }
        return 0;
    };
    uint32_t rc = walk_settings(fn, dev, info->AccessMode == 1, image, size, number, &ssvid);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: returns %u", fn, rc);
    return rc;
}
