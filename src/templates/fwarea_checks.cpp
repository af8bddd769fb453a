// Checks of the firmware areas: signature predicates, the area checksums,
// the preserved bytes of the preload table, the template check before a
// save, the data-file check before an update and the area kept from a
// file for the version readers (per thread).
#include <string.h>

#include "fwarea_internal.h"

namespace {

uint32_t is_sig(const char *name, uint32_t signature, uint32_t want)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: signature=0x%08x", name, signature);
    return signature == want ? 1u : 0u;
}

struct HeldArea {
    uint8_t *area = nullptr;
    uint32_t size = 0;
    ~HeldArea()
    {
        if (area != nullptr)
            CoreFree(area);
    }
};
thread_local HeldArea t_held;

} // namespace

bool fw_preload_region(uint32_t region) { return region == 0x13u || region == 0x107u; }
bool fw_board_region(uint32_t region) { return region == 0xBAu || region == 0x10Bu; }

// The preload table signature test of a chip kind; -1 for kinds without one.
int fw_preload_signature_ok(uint32_t kind, uint32_t sig)
{
    switch (kind) {
    case 12: return (int)isFirmwarePreloadFCImage(sig);
    case 15: return (int)isFirmwarePreloadFCoEImage(sig);
    case 21:
    case 24: return (int)isPometFirmwarePreloadImage(sig);
    case 25: return (int)isFenokFirmwarePreloadImage(sig);
    case 27: return (int)isTulpFirmwarePreloadImage(sig);
    default: return -1;
    }
}

// The SerDes-part signature test of a board configuration field at
// `offset`: -1 when no test applies there.
int fw_board_serdes_signature_ok(uint32_t kind, uint32_t offset, uint32_t sig)
{
    if (kind == 21 || kind == 24)
        return offset == 2048 ? (int)isSerdesImage(sig) : -1;
    if (offset != 4608 && offset != 65532)
        return -1;
    if (kind == 25)
        return (int)isFenokSerdesImage(sig);
    if (kind == 27)
        return (int)isTulpSerdesImage(sig);
    return -1;
}

// Signature rules shared by the template check and the data-file check:
// 0 go on, 35 stop; `right` set on a match.
static uint32_t region_signature(uint32_t region, uint32_t kind, const FwField &f, bool serdes_stops, bool &right)
{
    if (fw_preload_region(region)) {
        if (fw_preload_signature_ok(kind, f.value) == 1)
            right = true;
    } else if (region == 0x2Bu) {
        if (isSerdesImage(f.value) != 0)
            right = true;
        else if (serdes_stops)
            return FWAREA_ERR_SIGNATURE;
    } else if (fw_board_region(region)) {
        int ok = fw_board_serdes_signature_ok(kind, f.offset, f.value);
        if (ok == 0)
            return FWAREA_ERR_SIGNATURE;
        if (ok == 1)
            right = true;
    }
    return 0;
}

bool fw_wildcard(uint32_t id) { return id == 0 || id == 0xFFFFu; }

// A file version major that the chip revision of chip kind 15 refuses.
bool fw_version_refused(uint32_t kind, uint32_t revision, uint32_t major)
{
    return kind == 15 && ((revision == 1 && major > 3) || (revision == 2 && major == 3));
}


ZC_EXPORT uint32_t isSerdesImage(uint32_t s) { return is_sig("isSerdesImage", s, FWAREA_SIG_SERDES); }
ZC_EXPORT uint32_t isFirmwarePreloadFCImage(uint32_t s)
{
    return is_sig("isFirmwarePreloadFCImage", s, FWAREA_SIG_PRELOAD_FC);
}
ZC_EXPORT uint32_t isFirmwarePreloadFCoEImage(uint32_t s)
{
    return is_sig("isFirmwarePreloadFCoEImage", s, FWAREA_SIG_PRELOAD_FCOE);
}
ZC_EXPORT uint32_t isPometFirmwarePreloadImage(uint32_t s)
{
    return is_sig("isPometFirmwarePreloadImage", s, FWAREA_SIG_PRELOAD_POMET);
}
ZC_EXPORT uint32_t isFenokFirmwarePreloadImage(uint32_t s)
{
    return is_sig("isFenokFirmwarePreloadImage", s, FWAREA_SIG_PRELOAD_FENOK);
}
ZC_EXPORT uint32_t isTulpFirmwarePreloadImage(uint32_t s)
{
    return is_sig("isTulpFirmwarePreloadImage", s, FWAREA_SIG_PRELOAD_TULP);
}
ZC_EXPORT uint32_t isPometFJTableImage(uint32_t s) { return is_sig("isPometFJTableImage", s, FWAREA_SIG_FJT_POMET); }
ZC_EXPORT uint32_t isFenokFJTableImage(uint32_t s) { return is_sig("isFenokFJTableImage", s, FWAREA_SIG_FJT_FENOK); }
ZC_EXPORT uint32_t isFenokSerdesImage(uint32_t s) { return is_sig("isFenokSerdesImage", s, FWAREA_SIG_SERDES_FENOK); }
ZC_EXPORT uint32_t isTulpSerdesImage(uint32_t s) { return is_sig("isTulpSerdesImage", s, FWAREA_SIG_SERDES_TULP); }
ZC_EXPORT uint32_t isPEPBoardConfigImage(uint32_t s) { return is_sig("isPEPBoardConfigImage", s, FWAREA_SIG_PEP_BOARD); }

ZC_EXPORT uint32_t Compute32BitsChecksum(const uint8_t *buffer, uint32_t length)
{
    if (buffer == nullptr || length == 0)
        return 0;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; i += 4) {
        uint8_t w[4] = {0, 0, 0, 0};
        // A length that is not a multiple of 4 ends in a short word; nothing
        // past the length is read.
        memcpy(w, buffer + i, length - i < 4 ? length - i : 4);
        sum += fw_le32(w);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "Compute32BitsChecksum: sum=0x%x", sum);
    return 0u - sum;
}

ZC_EXPORT uint32_t Compute16BitsChecksum(uint16_t *words, uint32_t length)
{
    uint32_t n = length / 4;
    if (words == nullptr || n == 0)
        return 0;
    uint16_t sum = 0;
    for (uint32_t i = 0; i + 1 < n; i++)
        sum = (uint16_t)(sum + words[i]);
    words[n - 1] = (uint16_t)(0u - sum);
    return words[n - 1];
}

ZC_EXPORT uint32_t PreserveFirmwarePreloadData(uint8_t *table, const uint8_t *old_table)
{
    if (table == nullptr || old_table == nullptr)
        return 0xFFFFFFFFu;
    memcpy(table + 148, old_table + 148, 16);
    return 0;
}

ZC_EXPORT uint32_t PreservePometFirmwarePreloadData(uint32_t kind, uint8_t *table, const uint8_t *old_table)
{
    if (table == nullptr || old_table == nullptr)
        return 0;
    if (kind == 21)
        memcpy(table + 128, old_table + 128, 32);
    else if (kind == 24 || kind == 25 || kind == 27)
        memcpy(table + 5440, old_table + 5440, 32);
    return 0;
}

ZC_EXPORT uint32_t ValidateFwAreaBufferForSaveToFileOperation(const CoreDevice *dev, const char *tmpl,
                                                              uint8_t *buffer, uint32_t size, uint32_t region)
{
    if (dev == nullptr)
        return FWAREA_ERR_NO_DEVICE;
    uint32_t ssvid = 0, ssdid = 0;
    uint32_t rc = fw_adapter_ids(dev, &ssvid, &ssdid);
    if (rc != 0)
        return rc;
    struct Check : FwVisitor {
        uint32_t kind, region, ssvid, ssdid;
        bool right = false;
        uint32_t field(FwField &f) override
        {
            if (f.text)
                return 0;
            if ((f.cls & FWA_KEY_SSVID) != 0 && f.value != ssvid)
                WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFwAreaBufferForSaveToFileOperation: ssvid 0x%x, HBA 0x%x",
                               f.value, ssvid);
            else if ((f.cls & FWA_KEY_SSDID) != 0 && f.value != ssdid)
                WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFwAreaBufferForSaveToFileOperation: ssdid 0x%x, HBA 0x%x",
                               f.value, ssdid);
            else if ((f.cls & FWA_KEY_SIGNATURE) != 0)
                return region_signature(region, kind, f, false, right);
            return 0;
        }
    } check;
    check.kind = CoreGetKZPType(dev);
    check.region = region;
    check.ssvid = ssvid;
    check.ssdid = ssdid;
    FwReadRules rules = fw_rules_firmware_area();
    rules.store_numbers = false; // the texts of the template go into the area, numbers do not
    rc = fw_read_file(tmpl, rules, buffer, size, check, nullptr);
    if (rc == 0 && !check.right)
        rc = FWAREA_ERR_SIGNATURE;
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFwAreaBufferForSaveToFileOperation: returns %u", rc);
    return rc;
}

ZC_EXPORT uint32_t ValidateFirmwareDataFile(const CoreDevice *dev, uint32_t region, const char *path,
                                            uint8_t *buffer, uint32_t size)
{
    if (dev == nullptr)
        return FWAREA_ERR_NO_DEVICE;
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFirmwareDataFile: HBA %u (%.32s) revision %u", dev->DeviceInstance,
                   dev->DeviceNodeProperty.Model, GetAdapterChipRevision(dev));
    uint32_t ssvid = 0, ssdid = 0;
    uint32_t rc = fw_adapter_ids(dev, &ssvid, &ssdid);
    if (rc != 0)
        return rc;
    struct Check : FwVisitor {
        uint32_t kind, revision, region, ssvid, ssdid;
        bool right = false, has_checksum = false;
        uint32_t checksum = 0, checksum_at = 0;
        // A file id differing from the adapter's: 11 unless a wildcard the
        // region accepts.
        uint32_t id(uint32_t file, uint32_t hba) const
        {
            if (file == hba)
                return 0;
            if (fw_preload_region(region) || fw_board_region(region))
                return fw_wildcard(file) ? 0 : FWAREA_ERR_MISMATCH;
            return region == 0x2Bu ? FWAREA_ERR_MISMATCH : 0;
        }
        uint32_t field(FwField &f) override
        {
            if (f.text)
                return 0;
            if ((f.cls & FWA_KEY_SSVID) != 0)
                return id(f.value, ssvid);
            if ((f.cls & FWA_KEY_SSDID) != 0)
                return id(f.value, ssdid);
            if ((f.cls & FWA_KEY_SIGNATURE) != 0)
                return region_signature(region, kind, f, true, right);
            if ((f.cls & FWA_KEY_VER_MAJOR) != 0 && fw_version_refused(kind, revision, f.value))
                return FWAREA_ERR_VERSION;
            if ((f.cls & FWA_KEY_CHECKSUM) != 0) {
                checksum = f.value;
                checksum_at = f.offset;
                has_checksum = true;
            }
            return 0;
        }
    } check;
    check.kind = CoreGetKZPType(dev);
    check.revision = GetAdapterChipRevision(dev);
    check.region = region;
    check.ssvid = ssvid;
    check.ssdid = ssdid;
    uint32_t end = 0;
    rc = fw_read_file(path, fw_rules_firmware_area(), buffer, size, check, &end);
    if (rc == 0) {
        uint32_t computed = 0;
        if (check.has_checksum && (uint64_t)check.checksum_at + 4 <= size) {
            fw_put_le32(buffer + check.checksum_at, 0);
            computed = Compute32BitsChecksum(buffer, end < size ? end : size);
        }
        if (!check.right)
            rc = FWAREA_ERR_SIGNATURE;
        else if (region == 0x13u && check.checksum == 0)
            rc = FWAREA_ERR_CHECKSUM_ZERO;
        else if (region == 0x13u && check.checksum != computed)
            rc = FWAREA_ERR_CHECKSUM;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFirmwareDataFile: returns %u", rc);
    return rc;
}

ZC_EXPORT uint32_t PopulateFwPreloadTableBufferReadFromFile(const CoreDevice *dev, uint32_t region, uint32_t size,
                                                            const char *path)
{
    if (size == 0)
        return 0xFFFFFFFFu;
    uint8_t *scratch = static_cast<uint8_t *>(CoreZMalloc(size));
    if (scratch == nullptr)
        return FWAREA_ERR_NO_MEMORY;
    uint32_t rc = ValidateFirmwareDataFile(dev, region, path, scratch, size);
    if (rc == 0) {
        // A held area smaller than this one is replaced, never overrun.
        if (t_held.area != nullptr && t_held.size < size) {
            CoreFree(t_held.area);
            t_held.area = nullptr;
        }
        if (t_held.area == nullptr) {
            t_held.area = static_cast<uint8_t *>(CoreZMalloc(size));
            t_held.size = t_held.area != nullptr ? size : 0;
        }
        if (t_held.area == nullptr)
            rc = FWAREA_ERR_NO_MEMORY;
        else
            memcpy(t_held.area, scratch, size);
    }
    CoreFree(scratch);
    return rc;
}

ZC_EXPORT uint8_t *GetOptionRomBufferReadFromFile(void) { return t_held.area; }

ZC_EXPORT void FreeOptionRomBufferReadFromFile(void)
{
    if (t_held.area != nullptr)
        CoreFree(t_held.area);
    t_held.area = nullptr;
    t_held.size = 0;
}

uint32_t fw_serdes_start_of(uint32_t kind)
{
    if (kind == 21 || kind == 24)
        return 2048;
    if (kind == 25 || kind == 27)
        return 4608;
    return 0;
}

int fw_serdes_part_signature_ok(uint32_t kind, uint32_t sig)
{
    if (kind == 21 || kind == 24)
        return (int)isSerdesImage(sig);
    if (kind == 25)
        return (int)isFenokSerdesImage(sig);
    if (kind == 27)
        return (int)isTulpSerdesImage(sig);
    return -1;
}

void FwAreaSums::checksum_field(uint32_t offset)
{
    if (!first_sum) {
        first_sum = true;
        first_at = offset;
    } else {
        later_sum = true;
        later_at = offset;
    }
}

void FwAreaSums::placed(const FwField &f)
{
    if (serdes_start != 0 && f.offset == serdes_start)
        start_seen = true;
    alt.feed(f);
}

uint32_t FwAreaSums::store_whole(uint8_t *buffer, uint32_t size, uint32_t end) const
{
    if (!first_sum)
        return 0;
    return fw_store_checksum(buffer, size, later_sum ? later_at : first_at, 0, end);
}

uint32_t FwAreaSums::store_two_parts(uint8_t *buffer, uint32_t size, uint32_t end) const
{
    // A missing checksum field stores nothing: its offset would be 0, the
    // signature's.
    uint32_t start = start_seen ? serdes_start : 0;
    uint32_t rc = first_sum ? fw_store_checksum(buffer, size, first_at, 0, start) : 0;
    if (rc == 0 && later_sum)
        rc = fw_store_checksum(buffer, size, later_at, start, end);
    return rc;
}
