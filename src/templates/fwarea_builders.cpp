// The area builders: a ".dat" file read into the buffer of one flash data
// area, with the area's own checks (subsystem ids, signatures, versions)
// and checksums.
#include <string.h>

#include "../flashupdate/flashupdate.h"
#include "fwarea_internal.h"

namespace {

// Keyword bits of a builder's classifier.
struct Keys {
    uint16_t ssvid, ssdid, signature, checksum, major;
};
const Keys kFwKeys = {FWA_KEY_SSVID, FWA_KEY_SSDID, FWA_KEY_SIGNATURE, FWA_KEY_CHECKSUM, FWA_KEY_VER_MAJOR};
const Keys kBoardKeys = {BRD_KEY_SSVID, BRD_KEY_SSDID, BRD_KEY_SIGNATURE, BRD_KEY_CHECKSUM, 0};
const Keys kJumpKeys = {FJT_KEY_SSVID, FJT_KEY_SSDID, FJT_KEY_SIGNATURE, FJT_KEY_CHECKSUM, 0};

// What every builder keeps: the adapter, the marks of its checks, the
// checksum offsets and the alternate signature.
class Builder : public FwVisitor {
  public:
    const char *fn;
    const CoreDevice *dev;
    uint32_t kind = 0, revision = 0, ssvid = 0, ssdid = 0;
    Keys keys;
    bool right = false;
    FwAreaSums sums;

    Builder(const char *name, const Keys &k) : fn(name), dev(nullptr), keys(k) {}

    uint32_t begin(const CoreDevice *d)
    {
        if (d == nullptr)
            return FWAREA_ERR_NO_DEVICE;
        dev = d;
        kind = CoreGetKZPType(d);
        revision = GetAdapterChipRevision(d);
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: chip kind %u revision %u", fn, kind, revision);
        return fw_adapter_ids(d, &ssvid, &ssdid);
    }

    // A file id against the adapter's: equal, or a wildcard replaced by it.
    uint32_t id(FwField &f, uint32_t hba, bool ffff_wildcard, const char *what)
    {
        if (f.value == hba)
            return 0;
        if (f.value == 0 || (ffff_wildcard && f.value == 0xFFFFu)) {
            f.value = hba;
            return 0;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s of HBA does not match %s of input file!", fn, what, what);
        return FWAREA_ERR_MISMATCH;
    }

    uint32_t placed(const FwField &f) override
    {
        sums.placed(f);
        return 0;
    }

    uint32_t run(const CoreDevice *d, const char *path, const FwReadRules &rules, uint8_t *buffer, uint32_t size,
                 uint32_t *end)
    {
        uint32_t rc = begin(d);
        if (rc == 0)
            rc = fw_read_file(path, rules, buffer, size, *this, end);
        return rc;
    }
};

// Preload tables (P: 0x13, 0x107) and the SerDes table (S: 0x2B).
class FwAreaBuilder : public Builder {
  public:
    uint32_t region;
    bool vendor_mismatch = false;
    FwAreaBuilder(uint32_t r) : Builder("updateFwAreaBuffer", kFwKeys), region(r) {}
    bool P() const { return fw_preload_region(region); }
    bool S() const { return region == 0x2Bu; }

    uint32_t field(FwField &f) override
    {
        if (f.text)
            return 0;
        if ((f.cls & keys.ssvid) != 0) {
            if (fw_wildcard(f.value)) {
                f.value = ssvid;
            } else if (f.value != ssvid) {
                WEXOLogMessage(CORE_MSG_DEBUG, "updateFwAreaBuffer: ssvid of HBA does not match ssvid of input file!");
                if (P() || S())
                    return FWAREA_ERR_MISMATCH;
                vendor_mismatch = true;
            }
        } else if ((f.cls & keys.ssdid) != 0) {
            if (P() && id(f, ssdid, true, "ssdid") != 0)
                return FWAREA_ERR_MISMATCH;
            if (S() && f.value != ssdid)
                return FWAREA_ERR_MISMATCH;
            if (vendor_mismatch)
                return FWAREA_ERR_MISMATCH;
        } else if ((f.cls & keys.signature) != 0 && !right) {
            if (P() && fw_preload_signature_ok(kind, f.value) == 1)
                right = true;
            if (S()) {
                if (isSerdesImage(f.value) == 0)
                    return FWAREA_ERR_SIGNATURE;
                right = true;
            }
        } else if ((f.cls & keys.major) != 0 && fw_version_refused(kind, revision, f.value)) {
            return FWAREA_ERR_VERSION;
        } else if ((f.cls & keys.checksum) != 0) {
            sums.first_sum = true;
            sums.first_at = f.offset;
        }
        return 0;
    }

    uint32_t finish(uint8_t *buffer, uint32_t size, uint32_t end)
    {
        if (P()) {
            // Without a checksum field the sum would land on the signature.
            if (!sums.first_sum) {
                WEXOLogMessage(CORE_MSG_DEBUG, "updateFwAreaBuffer: no checksum field in the file!");
                return FWAREA_ERR_SIGNATURE;
            }
            uint32_t rc = fw_store_checksum(buffer, size, sums.first_at, 0, end);
            if (rc != 0)
                return rc;
        }
        if (right)
            return 0;
        bool ok = (region == 0x13u && fw_preload_signature_ok(kind, sums.alt.value()) == 1) ||
                  (S() && isSerdesImage(sums.alt.value()) != 0);
        if (!ok)
            WEXOLogMessage(CORE_MSG_DEBUG, "updateFwAreaBuffer: Incorrect file signature!");
        return ok ? 0 : FWAREA_ERR_SIGNATURE;
    }
};

// Two-part areas: the SerDes table builder, or the manufacturing board
// configuration builder (`board` set).
class TwoPartBuilder : public Builder {
  public:
    bool board;
    TwoPartBuilder(const char *name, bool b) : Builder(name, kFwKeys), board(b) {}

    // 0 go on, 35 stop; a match marks the file as right.
    uint32_t signature(const FwField &f)
    {
        int ok = -1;
        bool marks = true;
        if (kind == 21 || kind == 24) {
            if (f.offset == 2048) {
                ok = (int)isSerdesImage(f.value);
            } else if (board) {
                ok = f.value == FWAREA_SIG_BOARD_POMET;
                marks = false;
            }
        } else if (kind == 25 && f.offset == 0) {
            ok = f.value == FWAREA_SIG_BOARD_FENOK;
        } else if (kind == 25 && f.offset == 256) {
            ok = f.value == FWAREA_SIG_MPI_FENOK;
        } else if (kind == 27 && f.offset == 0 && board) {
            ok = f.value == FWAREA_SIG_BOARD_TULP;
        } else {
            ok = fw_board_serdes_signature_ok(kind, f.offset, f.value);
        }
        if (ok == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Incorrect file signature!", fn);
            return FWAREA_ERR_SIGNATURE;
        }
        if (ok == 1 && marks)
            right = true;
        return 0;
    }

    uint32_t field(FwField &f) override
    {
        if (f.text)
            return 0;
        if ((f.cls & keys.ssvid) != 0)
            return id(f, ssvid, board, "ssvid");
        if ((f.cls & keys.ssdid) != 0)
            return id(f, ssdid, true, "ssdid");
        if ((f.cls & keys.signature) != 0)
            return signature(f);
        if ((f.cls & keys.major) != 0 && !board && fw_version_refused(kind, revision, f.value))
            return FWAREA_ERR_VERSION;
        if ((f.cls & keys.checksum) != 0)
            sums.checksum_field(f.offset);
        return 0;
    }

    uint32_t finish(uint8_t *buffer, uint32_t size, uint32_t end)
    {
        uint32_t rc = sums.store_two_parts(buffer, size, end);
        if (rc != 0 || right)
            return rc;
        int ok = fw_serdes_part_signature_ok(kind, sums.alt.value());
        if (ok == 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Incorrect file signature!", fn);
        return ok == 0 ? FWAREA_ERR_SIGNATURE : 0;
    }
};

uint32_t two_part(const char *name, bool board, const CoreDevice *dev, const char *path, uint8_t *buffer,
                  uint32_t size)
{
    TwoPartBuilder b(name, board);
    if (dev != nullptr) {
        b.sums.serdes_start = fw_serdes_start_of(CoreGetKZPType(dev));
        b.sums.alt.base = b.sums.serdes_start;
    }
    uint32_t end = 0;
    uint32_t rc = b.run(dev, path, fw_rules_firmware_area(), buffer, size, &end);
    if (rc == 0)
        rc = b.finish(buffer, size, end);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: returns %u", name, rc);
    return rc;
}

// Ids, the signature field and one checksum over the whole area: the
// flash jump table and the PEP board configuration.
class SignedBuilder : public Builder {
  public:
    uint32_t (*is_right)(const SignedBuilder &, uint32_t);
    SignedBuilder(const char *name, const Keys &k, uint32_t (*test)(const SignedBuilder &, uint32_t))
        : Builder(name, k), is_right(test)
    {
    }

    uint32_t field(FwField &f) override
    {
        if (f.text)
            return 0;
        if ((f.cls & keys.ssvid) != 0)
            return id(f, ssvid, false, "ssvid");
        if ((f.cls & keys.ssdid) != 0)
            return id(f, ssdid, true, "ssdid");
        if ((f.cls & keys.signature) != 0 && is_right(*this, f.value) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Incorrect file signature!", fn);
            return FWAREA_ERR_SIGNATURE;
        }
        if ((f.cls & keys.checksum) != 0)
            sums.checksum_field(f.offset);
        return 0;
    }
};

uint32_t jump_table_signature(const SignedBuilder &b, uint32_t sig)
{
    if (b.kind == 21 || b.kind == 24)
        return isPometFJTableImage(sig);
    if (b.kind == 25 || b.kind == 27)
        return isFenokFJTableImage(sig);
    return 0;
}

uint32_t pep_signature(const SignedBuilder &, uint32_t sig) { return isPEPBoardConfigImage(sig); }

// The PEP board configuration, stamped on chip kind 27 when `stamp_ids`.
uint32_t pep_board(const char *name, bool stamp_ids, const CoreDevice *dev, const char *path, uint8_t *buffer,
                   uint32_t size, uint32_t region)
{
    SignedBuilder b(name, kBoardKeys, pep_signature);
    FwReadRules rules = fw_rules_board_config();
    rules.text_scratch = 128;
    uint32_t end = 0;
    uint32_t rc = b.run(dev, path, rules, buffer, size, &end);
    if (rc == 0)
        rc = b.sums.store_whole(buffer, size, end);
    if (rc == 0 && stamp_ids && b.kind == 27) {
        SubsysInfoRecord id;
        memset(&id, 0, sizeof id);
        id.SubsysVendorId = b.ssvid;
        id.SubsysDeviceId = b.ssdid;
        id.Instance = dev->DeviceInstance;
        id.RequestedRegion = region;
        id.FcDeviceId = dev->DeviceChipProperty.DeviceId;
        id.ChipRevision = (uint16_t)b.revision;
        snprintf(id.Model, sizeof id.Model, "%.*s", (int)sizeof dev->DeviceNodeProperty.Model,
                 dev->DeviceNodeProperty.Model);
        for (size_t n = strlen(id.Model); n > 0 && id.Model[n - 1] == ' '; n--)
            id.Model[n - 1] = '\0';
        rc = UpdatePEPBrdCfgBuffer(buffer, end, &id) & 0xFFu;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: returns %u", name, rc);
    return rc;
}

} // namespace

uint32_t fw_build_area(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size, uint32_t region,
                       FwAreaBuilt *built)
{
    FwAreaBuilder b(region);
    uint32_t end = 0;
    uint32_t rc = b.run(dev, path, fw_rules_firmware_area(), buffer, size, &end);
    if (rc == 0)
        rc = b.finish(buffer, size, end);
    if (built != nullptr) {
        built->has_checksum = b.sums.first_sum;
        built->checksum_at = b.sums.first_at;
        built->end = end;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "updateFwAreaBuffer: returns %u", rc);
    return rc;
}

ZC_EXPORT uint32_t updateFwAreaBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                      uint32_t region)
{
    return fw_build_area(dev, path, buffer, size, region, nullptr);
}

ZC_EXPORT uint32_t updatePometSerdesTableBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer,
                                                uint32_t size, uint32_t)
{
    return two_part("updatePometSerdesTableBuffer", false, dev, path, buffer, size);
}

ZC_EXPORT uint32_t updatePometFCBoardCfgBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer,
                                               uint32_t size, uint32_t)
{
    return two_part("updatePometFCBoardCfgBuffer", true, dev, path, buffer, size);
}

ZC_EXPORT uint32_t updateFlashJumpTableBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer,
                                              uint32_t size, uint32_t)
{
    SignedBuilder b("updateFlashJumpTableBuffer", kJumpKeys, jump_table_signature);
    uint32_t end = 0;
    uint32_t rc = b.run(dev, path, fw_rules_jump_table(), buffer, size, &end);
    if (rc == 0)
        rc = b.sums.store_whole(buffer, size, end);
    WEXOLogMessage(CORE_MSG_DEBUG, "updateFlashJumpTableBuffer: returns %u", rc);
    return rc;
}

ZC_EXPORT uint32_t updatePEPBoardConfigBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer,
                                              uint32_t size, uint32_t region)
{
    return pep_board("updatePEPBoardConfigBuffer", true, dev, path, buffer, size, region);
}

ZC_EXPORT uint32_t GetPEPBoardConfigBufferFromFile(const CoreDevice *dev, const char *path, uint8_t *buffer,
                                                   uint32_t size, uint32_t region)
{
    return pep_board("GetPEPBoardConfigBufferFromFile", false, dev, path, buffer, size, region);
}

ZC_EXPORT uint32_t updateFlashLayoutTableBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer,
                                                uint32_t size, uint32_t)
{
    struct Layout : Builder {
        using Builder::Builder;
        uint32_t field(FwField &f) override
        {
            if (!f.text && (f.cls & keys.checksum) != 0) {
                sums.first_sum = true;
                sums.first_at = f.offset;
            }
            return 0;
        }
    } layout("updateFlashLayoutTableBuffer", kBoardKeys);
    uint32_t end = 0;
    uint32_t rc = layout.run(dev, path, fw_rules_board_config(), buffer, size, &end);
    if (rc == 0 && layout.sums.first_sum) {
        // 16-bit checksum over the little-endian 16-bit words of the table.
        if ((uint64_t)layout.sums.first_at + 2 > size)
            return FWAREA_ERR_MALFORMED;
        buffer[layout.sums.first_at] = buffer[layout.sums.first_at + 1] = 0;
        uint16_t sum = 0;
        for (uint32_t i = 0; i + 1 < end && i + 1 < size; i += 2)
            sum = (uint16_t)(sum + (buffer[i] | buffer[i + 1] << 8));
        uint16_t cks = (uint16_t)(0u - sum);
        buffer[layout.sums.first_at] = (uint8_t)cks;
        buffer[layout.sums.first_at + 1] = (uint8_t)(cks >> 8);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "updateFlashLayoutTableBuffer: returns %u", rc);
    return rc;
}

ZC_EXPORT uint32_t updatePometBoardConfigBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer,
                                                uint32_t size, uint32_t)
{
    Builder b("updatePometBoardConfigBuffer", kBoardKeys);
    uint32_t rc = b.run(dev, path, fw_rules_board_config(), buffer, size, nullptr);
    WEXOLogMessage(CORE_MSG_DEBUG, "updatePometBoardConfigBuffer: returns %u", rc);
    return rc;
}
