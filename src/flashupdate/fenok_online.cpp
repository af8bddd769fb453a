// The online flash update of the 16/32G (Fenok) family: the image set the
// adapter does not run from is chosen by the two image-status records,
// written inside the flash update session, verified, then marked active
// (the written set's record first), followed by the flash memo block, the
// set's VPD regions, the session end and the online activation.
#include <string.h>

#include <mutex>

#include "../flashimage/flashimage.h"
#include "cna_steps.h"
#include "fenok_update.h"
#include "online_update.h"

namespace {

const char kFn[] = "FenokOnlineFlashUpdate";
const uint32_t kFenokSupport = 64; // the RISC firmware's device-support value
const uint32_t kExpected = 10;
const uint32_t kPrimaryFailed = FU_ERR_FENOK_IMAGE_STATUS_PRI, kSecondaryFailed = FU_ERR_FENOK_IMAGE_STATUS_SEC;
const uint32_t kVpdFailed = 39;
const uint32_t kMaskUnknown = 2;

const char kRebootText[] = "Flash update complete. You must reboot in order for the changes to become effective.";
const char kVpdText[] = "Flash update complete with errors (Unable to update VPD version).";
const char kSavedText[] = "Flash update complete. Changes have been saved to adapter.";

void diag(const char *text) { online_diag(text); }

void diag_fmt(const char *fmt, const uint8_t *v)
{
    char line[256];
    fu_format(line, sizeof line, fmt, v[0], v[1], v[2]);
    diag(line);
}

// One image-status record as read: mask 1, 0 or 2 (unknown), generation.
struct SetState {
    uint32_t mask = kMaskUnknown;
    uint16_t generation = 0;
    bool present = false; // the region's size was known: a record to prepare
    uint8_t record[16] = {0};
};

// The Fenok member's own data beside the frame's run.
struct Fenok {
    CnaImageVersions image{}; // the image's versions
    SetState primary, secondary;
    uint8_t prepared[2][16] = {}; // primary, secondary
    uint32_t vpd_status = 0xFFFFFFFFu;
};

Fenok &member(OnlineRun &run) { return *static_cast<Fenok *>(run.member); }

uint32_t read_state(OnlineRun &run, uint32_t region, bool secondary, SetState &out)
{
    uint32_t size = 0;
    if (GetOptionROMRegionSize(run.dev, region, &size) != 0 || size < sizeof out.record) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Image status region 0x%x size unknown", kFn, region);
        return 0;
    }
    out.present = true;
    std::vector<uint8_t> buf;
    try {
        buf.assign(size, 0);
    } catch (const std::bad_alloc &) {
        return online_fail("Unable to allocate memory for read buffer!", FU_ERR_NO_MEMORY, true);
    }
    if (getHBAOptionROMInfos(run.dev, buf.data(), region, size) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Image status region 0x%x unreadable", kFn, region);
        return 0;
    }
    memcpy(out.record, buf.data(), sizeof out.record);
    ImageStatusRecord *rec = reinterpret_cast<ImageStatusRecord *>(out.record);
    if (CoreIsImageStatusRegionValid(rec, IMAGE_STATUS_SIGNATURE_K25) != 0) {
        out.mask = CoreGetImageStatusMask(rec) & 1;
        out.generation = CoreGetImageStatusGenerationNumber(rec);
    } else if (secondary) {
        resetImageStatusHeader(&rec, 2);
        out.generation = CoreGetImageStatusGenerationNumber(rec);
    }
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Image status region 0x%x mask %u generation %u", kFn, region, out.mask,
                   out.generation);
    return 0;
}

void prepare(uint8_t *record, const SetState &from, bool active, bool new_generation, uint16_t generation)
{
    memcpy(record, from.record, 16);
    ImageStatusRecord *rec = reinterpret_cast<ImageStatusRecord *>(record);
    if (active)
        rec->Flags |= 1;
    else
        rec->Flags &= (uint8_t)~1u;
    if (new_generation)
        rec->Generation = generation;
    CoreCalculateChecksum32(record, 16, 8);
}

uint32_t fenok_region(const OnlineRun &run, uint32_t code)
{
    if (code == 0xD2)
        return code;
    uint32_t actual = code;
    GetActualRegionToUpdate(code, &actual, run.region_set);
    return actual;
}

// The version lines of the region step; a change of a component whose
// row says so needs a reboot. The PEP soft ROM's needs none of its own and
// never takes back the one a firmware change asked for.
struct VersionLine {
    uint32_t code;
    uint32_t component; // of CompareFenokFlashComponentsVersion, 0 none
    bool reboot;
    const char *fmt;
    size_t at; // the new version's bytes in the image's record
};
const VersionLine kVersionLines[] = {
    {0xD3, 11, true, "Updating Adapter MPI FW version %d.%02d.%02d ... ", offsetof(CnaImageVersions, NewMpiFirmware)},
    {0xE1, 0, false, "Updating Adapter Extended MPI FW version %d.%02d.%02d... ",
     offsetof(CnaImageVersions, NewMpiFirmware)},
    {0xD1, 10, true, "Updating Adapter PEP FW version %d.%02d.%02d... ", offsetof(CnaImageVersions, NewEdcFirmware)},
    {0xD2, 9, false, "Updating Adapter PEP SoftROM version %d.%02d.%02d...... ",
     offsetof(CnaImageVersions, NewBootloader)},
    {0x01, 0, false, "Updating Adapter FC RISC FW version %d.%02d.%02d... ", offsetof(CnaImageVersions, NewFcFirmware)},
};

void version_line(OnlineRun &run, uint32_t code)
{
    const CnaImageVersions &image = member(run).image;
    for (const VersionLine &l : kVersionLines) {
        if (l.code != code)
            continue;
        if (l.component != 0) {
            int32_t diff = CompareFenokFlashComponentsVersion(run.dev, &run.current, &image, l.component);
            if (diff != 0 && l.reboot)
                run.reboot = true;
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region 0x%x version comparison %d, reboot required %d", kFn, code,
                           diff, run.reboot);
        }
        diag_fmt(l.fmt, reinterpret_cast<const uint8_t *>(&image) + l.at);
        return;
    }
}

uint32_t versioned_before(OnlineRun &run, const OnlineRow &row, uint8_t *, uint32_t)
{
    version_line(run, row.code);
    return 0;
}

uint32_t boot_before(OnlineRun &run, const OnlineRow &, uint8_t *buffer, uint32_t size)
{
    uint32_t st = online_preserve_boot(run, buffer, size);
    if (st != 0)
        fu_format(run.text, sizeof run.text, "Unable to preserve BIOS default area of HBA %u (%s)!", run.inst,
                  run.model);
    return st;
}

void boot_after(OnlineRun &run, const OnlineRow &)
{
    const CnaImageVersions &v = member(run).image;
    static const struct {
        const char *fmt;
        size_t at;
    } lines[] = {{"BIOS version: %02d.%02d", offsetof(CnaImageVersions, NewFcBios)},
                 {"FCode version: %02d.%02d", offsetof(CnaImageVersions, NewFcFCode)},
                 {"EFI version: %02d.%02d", offsetof(CnaImageVersions, NewFcEfi)}};
    for (const auto &l : lines) {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(&v) + l.at;
        if (p[0] == 0 && p[1] == 0)
            continue;
        char line[64];
        fu_format(line, sizeof line, l.fmt, p[0], p[1]);
        online_show(line);
    }
}

uint32_t firmware_before(OnlineRun &run, const OnlineRow &, uint8_t *buffer, uint32_t size)
{
    uint32_t st = online_send_fw_attributes(run, kFenokSupport, buffer, size);
    if (st == 0)
        version_line(run, 0x01);
    return st;
}

const OnlineRow kRows[] = {
    {0x9E, OnlineGate::None, 510, false, false, "Updating Adapter Signature... ", nullptr, nullptr, 0},
    {0xD3, OnlineGate::EntryRevision, 511, true, false, nullptr, versioned_before, nullptr, 0},
    {0xE1, OnlineGate::EntryRevision, 511, true, false, nullptr, versioned_before, nullptr, 0},
    {0xD1, OnlineGate::EntryRevision, 512, true, false, nullptr, versioned_before, nullptr, 0},
    {0x66, OnlineGate::EntryRevision, 513, true, false, "Updating Adapter Trunking PEP FW... ", nullptr, nullptr, 0},
    {0xD2, OnlineGate::EntryRevision, 512, true, false, nullptr, versioned_before, nullptr, 0},
    {0x07, OnlineGate::None, FU_ERR_FENOK_PRESERVE, true, true, nullptr, boot_before, boot_after, 0},
    {0x01, OnlineGate::ChipRevision, 459, true, false, nullptr, firmware_before, nullptr, 0},
};

const OnlineRegionStep kStep = {kRows, sizeof kRows / sizeof kRows[0], fenok_region, true, kExpected, 5};

uint32_t components(OnlineRun &run, uint32_t n)
{
    return ValidateFenokImageComponents(run.image.data(), n, run.card_type, &member(run).image, run.info,
                                        (uint32_t)run.image.size());
}

uint32_t combine(OnlineRun &run, uint32_t n)
{
    return CombineFenokImageComponentsInBuffer(run.combined.data(), run.image.data(), n, (int16_t)run.card_type,
                                               run.chip_rev, run.info, (uint32_t)run.image.size());
}

const OnlineValidators kValidators = {FENOK_SEQUENCE_LENGTH, FENOK_SEQUENCE_LENGTH - 1,
                                      ValidateFenokILTImageRegionsToUpdate, ValidateFenokILTImageHeader, components,
                                      combine};

// The image-status step: the written set's record first. The first failed
// entry ends the step with its status; the other record is not written.
void image_status_step(OnlineRun &run, Fenok &f)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Updating image status regions...", kFn);
    uint32_t sequence[FENOK_IMAGE_STATUS_LENGTH] = {0};
    InitImageStatusFlashUpdateSequence(sequence, FENOK_IMAGE_STATUS_LENGTH, 0, run.region_set);
    for (uint32_t code : sequence) {
        bool primary = code == IMAGE_STATUS_REGION_PRI;
        uint32_t failure = primary ? kPrimaryFailed : kSecondaryFailed;
        uint32_t size = 0;
        if (!online_layout_size(run, code, &size) || size < 16) {
            run.status = failure;
            return;
        }
        std::vector<uint8_t> buf;
        try {
            buf.assign(size, 0xFF);
        } catch (const std::bad_alloc &) {
            run.status = failure;
            return;
        }
        memcpy(buf.data(), f.prepared[primary ? 0 : 1], 16);
        diag(primary ? "Updating Adapter Primary Image Status... " : "Updating Adapter Secondary Image Status... ");
        SDStatus st = AppUpdateOptionRomEx3(run.dev, buf.data(), code, size, &run.option);
        if (st == SD_ERR_NOT_ACTIVATED)
            run.reboot = true;
        if (st != SD_OK && st != SD_ERR_NOT_ACTIVATED) {
            diag("Failed");
            run.status = online_write_failure(run, st, failure);
        } else if (CoreCheckOptionRomData(run.dev, code, size, buf.data(), size) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Flash data of region 0x%x corrupted!", kFn, code);
            diag("Failed");
            run.status = failure;
        } else {
            run.count++;
            diag("Success");
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region 0x%x successfully updated (%d of %d).", kFn, code,
                           (int)run.count, (int)kExpected);
        }
        OSSSleep(2);
        if (run.status != 0)
            return;
    }
}

// The VPD regions of the written set: the ones that hold a VPD get their
// version keywords rewritten.
void vpd_step(OnlineRun &run, Fenok &f)
{
    uint32_t sequence[FENOK_VPD_LENGTH] = {0};
    InitFenokVpdUpdateSequence(sequence, FENOK_VPD_LENGTH, 0, run.region_set);
    bool valid[FENOK_VPD_LENGTH] = {false};
    uint32_t sizes[FENOK_VPD_LENGTH] = {0};
    for (uint32_t i = 0; i < FENOK_VPD_LENGTH; i++) {
        if (sequence[i] == 0 || !online_layout_size(run, sequence[i], &sizes[i]))
            continue;
        f.vpd_status = CheckForValidVpdRegion(run.dev, sequence[i], sizes[i]);
        valid[i] = f.vpd_status == 0;
    }
    for (uint32_t i = 0; i < FENOK_VPD_LENGTH; i++) {
        if (!valid[i])
            continue;
        char line[64];
        fu_format(line, sizeof line, "Updating Adapter FC VPD %u... ", i);
        diag(line);
        uint32_t rc = UpdateAndRestorePometFcVPD(run.dev, &f.image, sizes[i], sequence[i], run.option);
        if (rc == 0) {
            diag("Success");
            f.vpd_status = 0;
            OSSSleep(1);
        } else {
            diag("Unsuccessful");
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: VPD region 0x%x update %u", kFn, sequence[i], rc);
            WEXOLogMessage(CORE_MSG_DEBUG, "Unable to update versions in VPD of HBA %u (%s)!", run.inst, run.model);
            f.vpd_status = kVpdFailed;
        }
    }
}

// The outcome of an update whose writes all succeeded.
uint32_t outcome(OnlineRun &run, const Fenok &f, bool ended)
{
    SDStatus st = SD_OK;
    uint32_t rc = online_activate(run, ended, f.vpd_status == 0 ? kRebootText : kVpdText,
                                  f.vpd_status == 0 ? kSavedText : kVpdText, &st);
    if (rc != FU_ERR_ACTIVATE_FAILED)
        return rc;
    char line[256];
    fu_format(line, sizeof line, "Flash update failed on this HBA %u with error (0x%x) (%s)!", run.inst, st,
              SDGetErrorString(st));
    online_show(line);
    return FU_ERR_ACTIVATE_FAILED;
}

uint32_t run_update(OnlineRun &run, Fenok &f)
{
    // Steps up to the region set.
    uint32_t st = read_state(run, IMAGE_STATUS_REGION_PRI, false, f.primary);
    if (st == 0)
        st = read_state(run, IMAGE_STATUS_REGION_SEC, true, f.secondary);
    if (st == 0)
        st = online_read_layout(run);
    if (st != 0)
        return st;
    uint32_t boot = f.primary.mask == 1 ? 0x07 : 0x09;
    st = online_backup(run, boot, "Unable to read FC boot code region of HBA %u (%s)!", run.boot_backup,
                       &run.have_boot_backup, &run.boot_size);
    if (st != 0)
        return st;

    FenokRegionSet choice =
        fu_fenok_region_set(f.primary.mask, f.secondary.mask, f.primary.generation, f.secondary.generation);
    run.region_set = choice.set;
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Region set %u, new generation %u %s", kFn, choice.set, choice.generation,
                   choice.row);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Flash layout version %u", kFn, GetAdapterFlashLayoutVersion(run.dev));

    uint32_t sequence[FENOK_SEQUENCE_LENGTH] = {0}, logged[FENOK_SEQUENCE_LENGTH] = {0};
    InitFenokFlashUpdateSequence(sequence, FENOK_SEQUENCE_LENGTH, 0);
    InitFenokSecuredOnlineFlashUpdateSequence(logged, FENOK_SEQUENCE_LENGTH, 0, run.region_set);
    for (uint32_t i = 0; i < FENOK_SEQUENCE_LENGTH; i++)
        CoreLogMessage(CORE_MSG_DEBUG, "%s: sequence[%u] = 0x%x (set %u: 0x%x)", kFn, i, sequence[i],
                       run.region_set, logged[i]);

    if (!f.primary.present || !f.secondary.present)
        return online_fail("Unable to allocate memory for read buffer!", FU_ERR_NO_MEMORY, true);
    bool second = run.region_set == 2;
    prepare(f.prepared[0], f.primary, !second, !second, choice.generation);
    prepare(f.prepared[1], f.secondary, second, second, choice.generation);

    st = online_prepare_session(run, sequence, FENOK_SEQUENCE_LENGTH, kValidators, kStep);
    if (st != 0)
        return st;

    online_region_step(run, sequence, FENOK_SEQUENCE_LENGTH, kStep);
    if (run.status == 0 && run.info.RequestedRegion != FU_REGION_ALL) {
        // Nothing was written: the update is not complete.
        fu_format(run.text, sizeof run.text,
                  "Unable to complete updating all flash regions (%d of %d) of HBA %u (%s)!", (int)run.count,
                  (int)kExpected, run.inst, run.model);
        run.status = FU_ERR_WRITE;
    }
    OSSSleep(5);
    if (run.status == 0 && run.count <= kExpected)
        image_status_step(run, f);
    OSSSleep(2);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: status %u, %u of %u regions", kFn, run.status, run.count, kExpected);
    if (run.status == 0 && run.count <= kExpected) {
        UpdateFlashMemoBlockRegion(run.dev, &f.image);
        vpd_step(run, f);
    }

    WEXOLogMessage(CORE_MSG_DEBUG, "%s: reboot required %d", kFn, run.reboot);
    UpdateVpdRetCode(f.vpd_status == 0 ? 0 : kVpdFailed);
    SDStatus end = online_end_session(run);
    if (run.status != 0) {
        online_show(run.text);
        return run.status;
    }
    return outcome(run, f, end == SD_OK);
}

} // namespace

FenokRegionSet fu_fenok_region_set(uint32_t primary, uint32_t secondary, uint16_t gp, uint16_t gs)
{
    FenokRegionSet c{1, 0, "(Primary **)!"};
    uint16_t top = gp > gs ? gp : gs;
    if (primary == 1 && secondary == 0) {
        c = {2, (uint16_t)(top + 1), "(Secondary)!"};
    } else if (primary == 0 && secondary == 1) {
        c = {1, (uint16_t)(top + 1), "(Primary)!"};
    } else if (primary == secondary && primary != kMaskUnknown && gp > gs) {
        c = {2, (uint16_t)(gp + 1), "*(Secondary)!"};
    } else if (primary == secondary && primary != kMaskUnknown && gp < gs) {
        c = {1, (uint16_t)(gs + 1), "(Primary *)!"};
    } else {
        // Rule D.
        uint16_t g = (uint16_t)(gs - 1);
        c.generation = gp < g ? (uint16_t)(g + 1) : (uint16_t)(gp + 1);
    }
    if (c.generation == 0xFFFF)
        c.generation = 1;
    return c;
}

ZC_EXPORT uint32_t FenokOnlineFlashUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset)
{
    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    OnlineRun run(kFn);
    uint32_t st = online_begin(run, dev, path, disable_reset);
    if (st != 0)
        return st;
    Fenok f;
    run.member = &f;
    st = run_update(run, f);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: return %u", kFn, st);
    return st;
}
