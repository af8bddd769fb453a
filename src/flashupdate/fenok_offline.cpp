// The Fenok family's offline flash update: the combined image written
// region by region into the primary image set, the image-status records
// switched to that set first, then the flash memo block and the VPD; and
// the two predicates the dispatcher asks before choosing a path.
#include <string.h>

#include <new>
#include <vector>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../flashimage/flashimage.h"
#include "../flashimage/ilt.h"
#include "cna_steps.h"
#include "fenok_update.h"
#include "fu_internal.h"
#include "online_update.h"

namespace {

const uint32_t kBootCodeRegion = 0x07;
const uint32_t kExpectedRegions = 10;
const uint32_t kVpdFailed = 39;
const uint32_t kVpdBlank = 166;
const SDStatus kLockdown = 0x20000113u; // the adapter's firmware-update lockdown
const unsigned long long kStatusPauseUs = 2000000ull;
const unsigned long long kRegionPauseUs = 5000000ull;
const unsigned long long kClosingPauseUs = 10000000ull;

const char *kCompleteWithErrors = "Flash update complete with errors (Unable to update VPD version).";
const char *kNoMemory = "Unable to allocate memory for read buffer!";

enum SetState : uint8_t { kInactive = 0, kActive = 1, kUnknown = 2 };

// One image-status region as read: its state, its generation and the
// 16-byte record that a change rewrites.
struct ImageStatus {
    SetState state = kUnknown;
    uint16_t generation = 0;
    ImageStatusRecord record{};
};

void show(const char *text)
{
    if (bXmlOutPut == 0 && text[0] != '\0')
        tavpPrint(text);
}

void progress(const char *text)
{
    if (bXmlOutPut == 0)
        tavpDiagnosticsPrint(text);
}

// The early failures' XML form: the HBA element closed, then the status.
void early_failure(const char *text)
{
    if (bXmlOutPut == 0) {
        tavpPrint(text);
        return;
    }
    XML_EmitHBAHeaderFooter(nullptr, 0, 1);
    if (bAllHBA != 0)
        XML_EmitStatusMessageNoRebootOption(1, text, 0, 0);
    else
        XML_EmitStatusMessage(1, text, 0, 0, 0);
}

void status_only(const char *text)
{
    if (bXmlOutPut == 0)
        tavpPrint(text);
    else
        XML_EmitStatusMessage(1, text, 0, 0, 0);
}

uint32_t requested_region()
{
    return g_ptrOptionROMRequest != nullptr ? g_ptrOptionROMRequest->Region : FU_REGION_ALL;
}

// false when a buffer could not be had.
bool read_image_status(CoreDevice *dev, uint32_t region, ImageStatus &out)
{
    uint32_t size = 0;
    if (GetOptionROMRegionSize(dev, region, &size) != 0 || size == 0)
        return true;
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(size));
    if (buf == nullptr)
        return false;
    if (getHBAOptionROMInfos(dev, buf, region, size) == 0 && size >= sizeof(ImageStatusRecord)) {
        memcpy(&out.record, buf, sizeof(out.record));
        if (CoreIsImageStatusRegionValid(&out.record, IMAGE_STATUS_SIGNATURE_K25) != 0) {
            out.state = CoreGetImageStatusMask(&out.record) != 0 ? kActive : kInactive;
            out.generation = CoreGetImageStatusGenerationNumber(&out.record);
        }
    }
    CoreFree(buf);
    WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: image status region 0x%x state %d generation %u", region,
                   out.state, out.generation);
    return true;
}

// Whether the primary set is to be made active, and the new generations.
bool decide_change(ImageStatus &pri, ImageStatus &sec)
{
    if (sec.state == kUnknown) {
        ImageStatusRecord *rec = &sec.record;
        resetImageStatusHeader(&rec, 2);
        return false;
    }
    if (pri.state == kUnknown)
        return false;
    uint16_t p = pri.generation, s = sec.generation, np, ns;
    if (pri.state == kActive && sec.state == kInactive) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: Primary region is active");
        return false;
    }
    if (pri.state == kInactive && sec.state == kActive) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: Secondary region is active");
        np = s;
        ns = (uint16_t)(s - 1);
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: Adapter is in unknown state!");
        if (s > p) {
            np = s;
            ns = (uint16_t)(s - 1);
        } else if (s == p) {
            np = (uint16_t)(s + 1);
            ns = s;
        } else {
            np = p;
            ns = s;
        }
    }
    if (np == 0xFFFF) {
        np = 1;
        ns = 0;
    }
    pri.record.Flags = (uint8_t)(pri.record.Flags | 1);
    pri.record.Generation = np;
    sec.record.Flags = (uint8_t)(sec.record.Flags & ~1);
    sec.record.Generation = ns;
    CoreCalculateChecksum32(reinterpret_cast<uint8_t *>(&pri.record), sizeof(pri.record), 8);
    CoreCalculateChecksum32(reinterpret_cast<uint8_t *>(&sec.record), sizeof(sec.record), 8);
    WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: new generations primary %u secondary %u", np, ns);
    return true;
}

// A region buffer of the listed size, 0xFF behind the data.
bool region_buffer(std::vector<uint8_t> &buf, uint32_t size)
{
    try {
        buf.assign(size, 0xFF);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Both image-status records, the primary first; the first failed write
// ends the step.
uint32_t write_image_status(CoreDevice *dev, const OptionRomRegionInfo *layout, const ImageStatus &pri,
                            const ImageStatus &sec, uint16_t *reboot)
{
    uint32_t sequence[FENOK_IMAGE_STATUS_LENGTH];
    InitImageStatusFlashUpdateSequence(sequence, FENOK_IMAGE_STATUS_LENGTH, 0, 1);
    for (uint32_t code : sequence) {
        uint32_t size = fenok_layout_size(layout, code);
        if (size < sizeof(ImageStatusRecord) || requested_region() != FU_REGION_ALL)
            continue;
        std::vector<uint8_t> buf;
        if (!region_buffer(buf, size))
            return FU_ERR_NO_MEMORY;
        const ImageStatusRecord &rec = code == IMAGE_STATUS_REGION_PRI ? pri.record : sec.record;
        memcpy(buf.data(), &rec, sizeof(rec));
        uint16_t options = 0;
        SDStatus st = AppUpdateOptionRomEx3(dev, buf.data(), code, size, &options);
        core_sleep_us(kStatusPauseUs);
        if (st == SD_ERR_NOT_ACTIVATED)
            *reboot = 1;
        else if (st != SD_OK) {
            WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: image status region 0x%x write 0x%x (%s)", code, st,
                           SDGetErrorString(st));
            return FU_ERR_FENOK_IMAGE_STATUS_PRI;
        }
    }
    return 0;
}

// The region step's per-code progress text and failure status.
struct RegionRow {
    uint32_t code;
    const char *progress;
    uint32_t failure;
};
const RegionRow kRegionRows[] = {
    {0x9E, "Updating Adapter Signature... ", 510},
    {0xD3, "Updating Adapter MPI FW version %d.%02d.%02d ... ", 511},
    {0xE1, "Updating Adapter Extended MPI FW version %d.%02d.%02d... ", 511},
    {0xD1, "Updating Adapter PEP FW version %d.%02d.%02d... ", 511},
    {0x66, "Updating Adapter Trunking PEP FW... ", 513},
    {0x07, "Updating Adapter FC Boot Code... ", 458},
    {0x01, "Updating Adapter FC RISC FW version %d.%02d.%02d... ", 459},
};

const RegionRow *row_of(uint32_t code)
{
    for (const RegionRow &r : kRegionRows)
        if (r.code == code)
            return &r;
    return nullptr;
}

void progress_line(const RegionRow &row, const CnaImageVersions &v)
{
    const uint8_t *ver = row.code == 0x01   ? v.NewFcFirmware
                         : row.code == 0xD1 ? v.NewEdcFirmware
                                            : v.NewMpiFirmware;
    char line[128];
    fu_format(line, sizeof(line), row.progress, ver[0], ver[1], ver[2]);
    progress(line);
}

struct RegionStep {
    CoreDevice *dev;
    const uint8_t *combined;
    uint32_t size;
    const OptionRomRegionInfo *layout;
    const uint32_t *sequence;
    int16_t card_type;
    uint16_t chip_rev;
    const std::vector<uint8_t> *backup; // the boot code region as read; null: none
    const CnaImageVersions *versions;
    uint16_t *disable_reset;
    uint16_t *reboot;
    uint32_t written = 0;
    uint32_t status = 0;
    bool preserve_failed = false;
};

// Writes one entry: false when the region failed (status set).
bool write_entry(RegionStep &s, const RegionRow &row, const ILT_Region_t *e, uint32_t region, uint32_t size)
{
    uint32_t len = ilt_region_size(e), offset = ilt_region_offset(e);
    uint32_t table = row.code == kBootCodeRegion ? ILT_Header_GetTableLength(s.combined) : 0;
    // Checked before anything was written; kept so that no copy can leave
    // the buffers.
    if ((uint64_t)offset + len > s.size || (uint64_t)len + table > size) {
        s.status = FU_ERR_WRITE;
        return false;
    }
    if (row.code == kBootCodeRegion && s.backup == nullptr) {
        s.status = FU_ERR_FENOK_PRESERVE;
        s.preserve_failed = true;
        return false;
    }
    std::vector<uint8_t> buf;
    if (!region_buffer(buf, size))
        return true;
    memcpy(buf.data(), s.combined + offset, len);
    if (row.code == kBootCodeRegion) {
        memcpy(buf.data() + len, s.combined, table);
        if (CorePreserveKZPDefaults(s.dev, s.backup->data(), (uint32_t)s.backup->size(), buf.data(), size) != 0) {
            s.status = FU_ERR_FENOK_PRESERVE;
            s.preserve_failed = true;
            return false;
        }
    }
    progress_line(row, *s.versions);
    SDStatus st = AppUpdateOptionRomEx3(s.dev, buf.data(), region, size, s.disable_reset);
    bool ok = st == SD_OK || st == SD_ERR_NOT_ACTIVATED;
    if (ok) {
        if (st == SD_ERR_NOT_ACTIVATED)
            *s.reboot = 1;
        progress("Success");
        s.written++;
        WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: Region 0x%x successfully updated (%u of %u).", region,
                       s.written, kExpectedRegions);
    } else {
        progress("Failed");
        WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: Flash update failed on this HBA %u with error (0x%x) (%s)!",
                       s.dev->DeviceInstance, st, SDGetErrorString(st));
        s.status = st == kLockdown ? 467u : row.failure;
    }
    core_sleep_us(kRegionPauseUs);
    return ok;
}

void write_regions(RegionStep &s)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: Number of Max regions to update = %d", FENOK_SEQUENCE_LENGTH);
    uint32_t n = ILT_Header_GetNumOfRegionEntries(s.combined);
    for (uint32_t q = 0; q < FENOK_SEQUENCE_LENGTH && s.status == 0; q++) {
        uint32_t code = s.sequence[q];
        uint32_t region = GetActualRegionToUpdate(code, nullptr, 1);
        uint32_t size = fenok_layout_size(s.layout, region);
        const RegionRow *row = row_of(code);
        if (code == 0 || size == 0 || row == nullptr || requested_region() != FU_REGION_ALL)
            continue;
        for (uint32_t i = 0; i + 1 < n && s.status == 0; i++) {
            const ILT_Region_t *e = ILT_Region_GetRegionByIndex(s.combined, (uint16_t)i);
            if (e == nullptr || ilt_region_code(e) != code ||
                !CardTypeComapre(ilt_region_card_type(e), (uint16_t)s.card_type) ||
                !HwRevComapre(s.chip_rev, ilt_region_chip_rev(e)))
                continue;
            if (fenok_revision_gated(code) && ValidateImageChipRevision(e, s.chip_rev) != 0) {
                WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: Skipping Region No=0x%x Offset=0x%x", code,
                               ilt_region_offset(e));
                continue;
            }
            write_entry(s, *row, e, region, size);
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: status %u, %u of %u regions updated", s.status, s.written,
                   kExpectedRegions);
}

// The VPD regions' versions: 0 when each was updated or blank.
uint32_t update_vpd(CoreDevice *dev, const OptionRomRegionInfo *layout, CnaImageVersions *versions,
                    uint16_t disable_reset)
{
    static const char *kLabels[] = {"Updating Adapter FC VPD 0... ", "Updating Adapter FC VPD 1... ",
                                    "Updating Adapter FC VPD 2... ", "Updating Adapter FC VPD 3... "};
    uint32_t sequence[FENOK_VPD_LENGTH];
    InitFenokVpdUpdateSequence(sequence, FENOK_VPD_LENGTH, 0, 1);
    uint32_t vpd = kVpdFailed;
    for (uint32_t i = 0; i < FENOK_VPD_LENGTH; i++) {
        uint32_t code = sequence[i];
        uint32_t size = fenok_layout_size(layout, code);
        if (size == 0 || requested_region() != FU_REGION_ALL)
            continue;
        uint32_t rc = CheckForValidVpdRegion(dev, code, size);
        if (rc == kVpdBlank) {
            vpd = 0;
            continue;
        }
        if (rc != 0) {
            vpd = rc;
            continue;
        }
        progress(kLabels[i]);
        rc = UpdateAndRestorePometFcVPD(dev, versions, size, code, disable_reset);
        if (rc == 0) {
            progress("Success");
            vpd = 0;
        } else {
            progress("Unsuccessful");
            WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: VPD region 0x%x not updated (%u)", code, rc);
            vpd = kVpdFailed;
        }
        core_sleep_us(kRegionPauseUs);
    }
    UpdateVpdRetCode(vpd);
    return vpd;
}

struct LayoutHolder {
    OptionRomRegionInfo *list = nullptr;
    ~LayoutHolder() { CoreFree(list); }
};

} // namespace

ZC_EXPORT uint32_t CheckFlashUpdateCapabilities(CoreDevice *dev, uint64_t *capabilities)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    OnlineModeKept mode; // a question: the online update asks again
    uint64_t caps = 0;
    SDStatus st = SDGetFlashUpdateCapabilities(dev->DeviceHandle, 0, &caps);
    if (capabilities != nullptr)
        *capabilities = caps;
    uint32_t rc = st == SD_OK && (caps == 2 || caps == 4 || caps == 8) ? 0 : FU_ERR_NO_CAPABILITY;
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckFlashUpdateCapabilities: SDGetFlashUpdateCapabilities 0x%x (%s) caps 0x%llx",
                   st, SDGetErrorString(st), (unsigned long long)caps);
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckFlashUpdateCapabilities: return %u", rc);
    return rc;
}

ZC_EXPORT uint32_t GetAdapterFlashActiveRegionInfo(CoreDevice *dev, uint32_t region, uint8_t *active,
                                                   uint16_t *generation)
{
    if (region != IMAGE_STATUS_REGION_PRI && region != IMAGE_STATUS_REGION_SEC && region != AUX_IMAGE_STATUS_REGION_PRI &&
        region != AUX_IMAGE_STATUS_REGION_SEC)
        return FU_ERR_REGION_READ;
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint32_t size = 0;
    if (GetOptionROMRegionSize(dev, region, &size) != 0 || size == 0)
        return 0xFFFFFFFFu;
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(size));
    if (buf == nullptr)
        return 0xFFFFFFFFu;
    uint32_t rc = 0;
    if (getHBAOptionROMInfos(dev, buf, region, size) != 0) {
        rc = 0xFFFFFFFFu;
    } else {
        ImageStatusRecord rec{};
        if (size >= sizeof(rec))
            memcpy(&rec, buf, sizeof(rec));
        uint32_t signature = CoreGetKZPType(dev) == 25 ? IMAGE_STATUS_SIGNATURE_K25 : IMAGE_STATUS_SIGNATURE_K27;
        if (size < sizeof(rec) || CoreIsImageStatusRegionValid(&rec, signature) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFlashActiveRegionInfo: Region has invalid signature!");
            rc = FU_ERR_INVALID_MEMO_BLOCK;
        } else if (CoreGetImageStatusMask(&rec) != 0) {
            if (active != nullptr)
                *active = 1;
            if (generation != nullptr)
                *generation = CoreGetImageStatusGenerationNumber(&rec);
        }
    }
    CoreFree(buf);
    return rc;
}

ZC_EXPORT uint32_t FenokFlashUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset)
{
    static const char *fn = "FenokFlashUpdate";
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    char line[512], model[64];
    fu_model_text(dev, model, sizeof(model));
    if (isVirtualPortHBA(dev) != 0) {
        fu_virtual_port_text(dev, "Option is not available with virtual port HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!",
                             line, sizeof(line));
        status_only(line);
        return FU_ERR_VIRTUAL_PORT;
    }
    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());

    // The image file, read whole (links are not followed).
    std::vector<uint8_t> file;
    uint32_t rc = fu_read_image_file(path, file);
    if (rc != 0) {
        if (rc == FU_ERR_NO_MEMORY)
            fu_format(line, sizeof(line), "%s", kNoMemory);
        else if (rc == FU_ERR_OPEN)
            fu_format(line, sizeof(line), "Unable to open boot/multi-boot image file (%s)!", path != nullptr ? path : "");
        else
            fu_format(line, sizeof(line), "Selected file (%s) appears to be corrupted!", path);
        early_failure(line);
        return rc;
    }
    uint16_t ssvid = fu_ssvid(dev), ssdid = fu_ssdid(dev);

    LayoutHolder layout;
    uint32_t unused = 0;
    rc = GetOptionRomRegionLayout(dev, &layout.list, FU_REGION_ALL, &unused);
    if (rc != 0 || layout.list == nullptr) {
        fu_format(line, sizeof(line), "Unable to validate flash layout tables of HBA %u (%s)!", dev->DeviceInstance,
                  model);
        early_failure(line);
        return rc != 0 ? rc : FU_ERR_REGION_LIST;
    }

    // The boot code region as it is, for the adapter's default areas.
    std::vector<uint8_t> backup;
    bool have_backup = false;
    uint32_t boot_size = fenok_layout_size(layout.list, kBootCodeRegion);
    if (boot_size != 0) {
        if (!region_buffer(backup, boot_size)) {
            early_failure(kNoMemory);
            return FU_ERR_NO_MEMORY;
        }
        SDStatus st = SDGetOptionRomEx(dev->DeviceHandle, 0, backup.data(), boot_size, kBootCodeRegion);
        if (st != SD_OK) {
            fu_format(line, sizeof(line), "Unable to read FC boot code region of HBA %u (%s)!", dev->DeviceInstance,
                      model);
            status_only(line);
            return FU_ERR_REGION_READ;
        }
        have_backup = true;
    }

    size_t offset = 0;
    uint32_t size = 0;
    fenok_image_in_file(file, &offset, &size);
    std::vector<uint8_t> combined;
    try {
        combined.assign(size != 0 ? size : 1, 0);
    } catch (const std::bad_alloc &) {
        early_failure(kNoMemory);
        return FU_ERR_NO_MEMORY;
    }

    SubsysInfoRecord record{};
    record.SubsysVendorId = fu_ssvid(dev);
    record.SubsysDeviceId = fu_ssdid(dev);
    record.Instance = dev->DeviceInstance;
    record.RequestedRegion = requested_region();
    record.FcDeviceId = dev->DeviceChipProperty.DeviceId;
    record.ChipRevision = (uint16_t)GetAdapterChipRevision(dev);
    memcpy(record.Model, model, strnlen(model, sizeof(record.Model)));
    CnaImageVersions versions{};

    ImageStatus pri, sec;
    if (!read_image_status(dev, IMAGE_STATUS_REGION_PRI, pri) || !read_image_status(dev, IMAGE_STATUS_REGION_SEC, sec)) {
        early_failure(kNoMemory);
        return FU_ERR_NO_MEMORY;
    }
    bool change = decide_change(pri, sec);

    progress("Validating Flash Image File... ");
    uint32_t sequence[FENOK_SEQUENCE_LENGTH];
    InitFenokFlashUpdateSequence(sequence, FENOK_SEQUENCE_LENGTH, record.ChipRevision);
    FenokValidation v;
    v.dev = dev;
    v.image = file.data() + offset;
    v.size = size;
    v.combined = combined.data();
    v.layout = layout.list;
    v.sequence = sequence;
    v.record = record;
    v.versions = &versions;
    rc = fenok_validate_image(v);
    if (rc == FU_VALIDATION_GOES_ON)
        return rc; // no text of its own
    if (rc != 0) {
        rc = fu_validation_outcome(rc, path, dev->DeviceInstance, model, ssdid, ssvid, line, sizeof(line));
        show(line);
        return rc;
    }
    progress("Success");
    std::vector<uint8_t>().swap(file);

    // A request for one region is not served here: nothing is written.
    if (requested_region() != FU_REGION_ALL) {
        fu_format(line, sizeof(line), "Unable to complete updating all flash regions (%d of %d) of HBA %u (%s)!", 0,
                  (int)kExpectedRegions, dev->DeviceInstance, model);
        show(line);
        return FU_ERR_WRITE;
    }

    uint16_t reboot = disable_reset;
    if (change) {
        rc = write_image_status(dev, layout.list, pri, sec, &reboot);
        if (rc != 0)
            return rc;
    }

    if (GetNumberOfPortsOnThisHBA(dev) > 1)
        fu_format(line, sizeof(line), "Updating Flash on HBA port(s) - %s. Please wait...", model);
    else
        fu_format(line, sizeof(line), "Updating Flash on HBA %u - %8s. Please wait...", dev->DeviceInstance, model);
    show(line);

    RegionStep step{dev,       combined.data(), size,   layout.list, sequence, v.card_type, record.ChipRevision,
                    have_backup ? &backup : nullptr, &versions, &disable_reset, &reboot};
    write_regions(step);
    if (step.status != 0) {
        UpdateVpdRetCode(kVpdFailed);
        if (step.preserve_failed)
            fu_format(line, sizeof(line), "Unable to preserve BIOS default area of HBA %u (%s)!", dev->DeviceInstance,
                      model);
        else
            fu_format(line, sizeof(line), "%s", kCompleteWithErrors);
        show(line);
        return step.status;
    }
    core_sleep_us(kClosingPauseUs);
    if (step.written > kExpectedRegions) {
        UpdateVpdRetCode(kVpdFailed);
        show(kCompleteWithErrors);
        return 0;
    }
    UpdateFlashMemoBlockRegion(dev, &versions);
    uint32_t vpd = update_vpd(dev, layout.list, &versions, disable_reset);
    if (vpd != 0)
        show(kCompleteWithErrors);
    else if (reboot != 0)
        show("Flash update complete. You must reboot in order for the changes to become effective.");
    else
        show("Flash update complete. Changes have been saved to adapter.");
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: done, VPD status %u", fn, vpd);
    return 0;
}
