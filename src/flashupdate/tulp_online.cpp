// The online flash update of the 64G (Tulp) family: the driver names the
// image set the adapter runs from; the other set's copies are written
// inside the flash update session with the adapter's boot code defaults
// and FC board configuration kept, then the flash memo block of the
// written set, the image-status and auxiliary records are switched, the
// session ends and the new images are activated. Also the family's memo
// block update.
#include <string.h>

#include <mutex>

#include "../flashimage/flashimage.h"
#include "fenok_update.h"
#include "image_sets.h"
#include "online_update.h"

namespace {

const char kFn[] = "TulpOnlineFlashUpdate";
const uint32_t kTulpSupport = 128; // the RISC firmware's device-support value
const uint32_t kExpected = TULP_SEQUENCE_LENGTH;
const uint32_t kMemoFailed = 526;
const uint32_t kImageStatusFailed = 203, kAuxStatusFailed = 204;
const uint32_t kBoardConfigFailed = 531;
const uint8_t kAuxBoardConfig = 1;

const char kRebootText[] = "Flash update complete. You must reboot in order for the changes to become effective.";
const char kSavedText[] = "Flash update complete. Changes have been saved to adapter.";
const char kFailedText[] = "Flash update failed with HBA %u (%s). Error %d!";

// The Tulp member's own data beside the frame's run.
struct Tulp {
    FlashComponentVersions image{}; // the image's versions
    ActiveRegionsInfo active{};     // the copies the adapter runs from
    std::vector<uint8_t> board_backup;
    bool have_board_backup = false;
    bool board_handled = false;
};

Tulp &member(OnlineRun &run) { return *static_cast<Tulp *>(run.member); }

// The progress line of a component and, for the rows that compare, the
// comparison that asks for a reboot when the versions differ.
struct VersionLine {
    uint32_t code;
    uint32_t component; // of CompareFlashComponentsVersion, 0 none
    const char *fmt;
    size_t at; // the new version's bytes in the image's record
};
const VersionLine kVersionLines[] = {
    {0xD3, 11, "Updating Adapter MPI Fw version %02d.%02d.%02d... ", offsetof(FlashComponentVersions, MpiFirmware)},
    {0x101, 0, "Updating Adapter MPI softROM version %02d.%02d.%02d...", offsetof(FlashComponentVersions, MpiSoftRom)},
    {0xD1, 10, "Updating Adapter PEP Fw version %02d.%02d.%02d... ", offsetof(FlashComponentVersions, PepFirmware)},
    {0xD2, 0, "Updating Adapter PEP softROM version %02d.%02d.%02d... ", offsetof(FlashComponentVersions, PepSoftRom)},
    {0x102, 4, "Updating Adapter PCIe Serdes version %02d.%02d.%02d... ", offsetof(FlashComponentVersions, PcieSerdes)},
    {0xCF, 5, "Updating Adapter PEP Board Configs version %x.%x.%x... ",
     offsetof(FlashComponentVersions, PepBoardConfig)},
    {0xBA, 0, "Updating Adapter FC Board Configs version %0x.%x.%x... ",
     offsetof(FlashComponentVersions, FcBoardConfig)},
    {0x13, 7, "Updating Adapter Fw Preload Area version %x.%x.%x... ", offsetof(FlashComponentVersions, FwPreload)},
    {0x103, 0, "Updating Adapter FC softROM version %d.%d.%d... ", offsetof(FlashComponentVersions, FcSoftRom)},
    {0x01, 0, "Updating Adapter FC RISC Fw version %02d.%02d.%02d... ", offsetof(FlashComponentVersions, RiscFirmware)},
};

void version_line(OnlineRun &run, uint32_t code)
{
    const FlashComponentVersions &image = member(run).image;
    for (const VersionLine &l : kVersionLines) {
        if (l.code != code)
            continue;
        if (l.component != 0) {
            int32_t diff = CompareFlashComponentsVersion(run.dev, &run.current, &image, l.component);
            if (diff != 0)
                run.reboot = true;
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region 0x%x version comparison %d, reboot required %d", kFn, code,
                           diff, run.reboot);
        }
        const uint8_t *v = reinterpret_cast<const uint8_t *>(&image) + l.at;
        char line[256];
        fu_format(line, sizeof line, l.fmt, v[0], v[1], v[2]);
        online_diag(line);
        return;
    }
}

uint32_t versioned_before(OnlineRun &run, const OnlineRow &row, uint8_t *, uint32_t)
{
    version_line(run, row.code);
    return 0;
}

// A board configuration whose length (words, at byte 12) lies inside
// the bytes held.
bool fits_own_length(const uint8_t *rec, uint32_t size)
{
    if (size < 16)
        return false;
    uint64_t words = (uint32_t)rec[12] | (uint32_t)rec[13] << 8 | (uint32_t)rec[14] << 16 | (uint32_t)rec[15] << 24;
    return words * 4 <= size;
}

// The new board configuration takes the adapter's own values from the
// copy it runs from; without that copy it is not written.
uint32_t board_before(OnlineRun &run, const OnlineRow &row, uint8_t *buffer, uint32_t size)
{
    Tulp &t = member(run);
    version_line(run, row.code);
    t.board_handled = true;
    // The preservation trusts the records' own lengths: both must lie
    // inside their buffers.
    if (!t.have_board_backup || !fits_own_length(t.board_backup.data(), (uint32_t)t.board_backup.size()) ||
        !fits_own_length(buffer, size) || CorePreserveFCBrdCfgData(run.dev, t.board_backup.data(), buffer) != 0)
        return kBoardConfigFailed;
    return 0;
}

uint32_t boot_before(OnlineRun &run, const OnlineRow &, uint8_t *buffer, uint32_t size)
{
    return online_preserve_boot(run, buffer, size);
}

// The new boot code versions, those not all zero.
void show_versions(const char *const fmts[3], const uint8_t *const versions[3])
{
    for (int i = 0; i < 3; i++) {
        const uint8_t *v = versions[i];
        if (v[0] == 0 && v[1] == 0 && v[2] == 0)
            continue;
        char line[64];
        fu_format(line, sizeof line, fmts[i], v[0], v[1], v[2]);
        online_show(line);
    }
}

void boot_after(OnlineRun &run, const OnlineRow &)
{
    const FlashComponentVersions &v = member(run).image;
    static const char *const fmts[3] = {"BIOS version: %02d.%02d.%02d", "FCode version: %02d.%02d.%02d",
                                        "EFI version: %02d.%02d.%02d"};
    const uint8_t *const versions[3] = {v.Bios, v.FCode, v.Efi};
    show_versions(fmts, versions);
}

void expansion_after(OnlineRun &run, const OnlineRow &)
{
    const FlashComponentVersions &v = member(run).image;
    static const char *const fmts[3] = {"BIOS Exp. version: %02d.%02d.%02d", "FCode Exp. version: %02d.%02d.%02d",
                                        "EFI Exp. version: %02d.%02d.%02d"};
    const uint8_t *const versions[3] = {v.BiosExp, v.FCodeExp, v.EfiExp};
    show_versions(fmts, versions);
}

uint32_t firmware_before(OnlineRun &run, const OnlineRow &, uint8_t *buffer, uint32_t size)
{
    uint32_t st = online_send_fw_attributes(run, kTulpSupport, buffer, size);
    if (st == 0)
        version_line(run, 0x01);
    return st;
}

const OnlineRow kRows[] = {
    {0x9E, OnlineGate::None, 510, false, false, "Updating Adapter Signature... ", nullptr, nullptr, 0},
    {0xD3, OnlineGate::EntryRevision, 511, true, false, nullptr, versioned_before, nullptr, 0},
    {0x101, OnlineGate::EntryRevision, 528, true, false, nullptr, versioned_before, nullptr, 0},
    {0xD1, OnlineGate::EntryRevision, 512, true, false, nullptr, versioned_before, nullptr, 0},
    {0xD2, OnlineGate::EntryRevision, 527, true, false, nullptr, versioned_before, nullptr, 0},
    {0x102, OnlineGate::EntryRevision, 529, true, false, nullptr, versioned_before, nullptr, 0},
    {0xCF, OnlineGate::EntryRevision, 530, true, false, nullptr, versioned_before, nullptr, 0},
    {0xBA, OnlineGate::EntryRevision, kBoardConfigFailed, true, false, nullptr, board_before, nullptr, 0},
    {0x13, OnlineGate::EntryRevision, 532, true, false, nullptr, versioned_before, nullptr, 0},
    {0x103, OnlineGate::EntryRevision, 533, true, false, nullptr, versioned_before, nullptr, 0},
    {0x07, OnlineGate::None, FU_ERR_FENOK_PRESERVE, true, true, nullptr, boot_before, boot_after, 0},
    {0x11, OnlineGate::None, 466, true, true, "Updating Adapter FC Exp. Boot Code... ", nullptr, expansion_after, 0},
    {0x01, OnlineGate::ChipRevision, 459, true, false, nullptr, firmware_before, nullptr, 5},
};

// The copy the adapter does not run from.
uint32_t tulp_region(const OnlineRun &run, uint32_t code)
{
    return CoreGetAlternateRegion(code, &static_cast<const Tulp *>(run.member)->active);
}

const OnlineRegionStep kStep = {kRows, sizeof kRows / sizeof kRows[0], tulp_region, false, kExpected, 5};

uint32_t components(OnlineRun &run, uint32_t n)
{
    return ValidateTulpImageComponents(run.image.data(), n, run.card_type, &member(run).image, run.info,
                                       (uint32_t)run.image.size());
}

uint32_t combine(OnlineRun &run, uint32_t n)
{
    return CombineTulpImageComponentsInBuffer(run.combined.data(), run.image.data(), n, (int16_t)run.card_type,
                                              run.chip_rev, run.info, (uint32_t)run.image.size());
}

const OnlineValidators kValidators = {TULP_SEQUENCE_LENGTH, TULP_SEQUENCE_LENGTH - 1,
                                      ValidateTulpILTImageRegionsToUpdate, ValidateTulpILTImageHeader, components,
                                      combine};

// After a clean region step: the memo block of the written set, then the
// image-status records and, when the board configuration was written,
// the auxiliary records. The first failure ends the steps.
uint32_t closing_steps(OnlineRun &run, Tulp &t)
{
    uint32_t rc = UpdateTulpFlashMemoBlockRegion(run.dev, &t.image);
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Failed to update FMB region (ret=0x%x (%d)!", kFn, rc, (int)rc);
        return rc;
    }
    online_diag(run.region_set == 1 ? "Updating Adapter Primary Image Status... "
                                    : "Updating Adapter Secondary Image Status... ");
    if (CoreUpdateImageStatus(run.dev, &t.active, 0) != 0) {
        online_diag("Failed");
        return kImageStatusFailed;
    }
    online_diag("Success");
    if (t.board_handled && core_aux_record_written(run.dev, &t.active, 0, kAuxBoardConfig) != 0)
        return kAuxStatusFailed;
    OSSSleep(2);
    return 0;
}

uint32_t failed(OnlineRun &run, uint32_t status)
{
    char line[256];
    fu_format(line, sizeof line, kFailedText, run.inst, run.model, (int)status);
    online_show(line);
    return status;
}

// The outcome of an update whose steps all succeeded.
uint32_t outcome(OnlineRun &run, bool ended)
{
    SDStatus answer = SD_OK;
    uint32_t rc = online_activate(run, ended, kRebootText, kSavedText, &answer);
    return rc == FU_ERR_ACTIVATE_FAILED ? failed(run, rc) : rc;
}

uint32_t run_update(OnlineRun &run, Tulp &t)
{
    // The running set comes from the driver; without it nothing is known
    // about which copies may be written.
    uint32_t st = CoreGetActiveRegions(run.dev, &t.active);
    if (st == 0 && t.active.ActiveGlobalRegions != 1 && t.active.ActiveGlobalRegions != 2)
        st = CORE_FAIL; // answered, but no set is known to run
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: CoreGetActiveRegions 0x%x (active set %u)", kFn, st,
                       t.active.ActiveGlobalRegions);
        return st;
    }
    bool primary = t.active.ActiveGlobalRegions == 1;
    run.region_set = primary ? 2 : 1;
    uint32_t boot = primary ? 0x07 : 0x09;
    uint32_t board = t.active.ActiveBoardConfig == 1 ? 0xBA : 0x10B;
    CoreLogMessage(CORE_MSG_DEBUG, "%s: Region set %u, boot code backup 0x%x, board configuration backup 0x%x", kFn,
                   run.region_set, boot, board);

    st = online_read_layout(run);
    if (st != 0)
        return st;
    st = online_backup(run, boot, "Unable to read FC boot code region of adapter %u (%s)!", run.boot_backup,
                       &run.have_boot_backup, &run.boot_size);
    if (st != 0)
        return st;
    uint32_t board_size = 0;
    st = online_backup(run, board, "Unable to read FC Brd config region of adapter %u (%s)!", t.board_backup,
                       &t.have_board_backup, &board_size);
    if (st != 0)
        return st;

    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Flash layout version %u", kFn, GetAdapterFlashLayoutVersion(run.dev));
    uint32_t sequence[TULP_SEQUENCE_LENGTH] = {0}, logged[TULP_SEQUENCE_LENGTH] = {0};
    InitOnlineFlashUpdateSequenceForTulpAdapter(sequence, TULP_SEQUENCE_LENGTH, run.chip_rev, 1);
    InitOnlineFlashUpdateSequenceForTulpAdapter(logged, TULP_SEQUENCE_LENGTH, run.chip_rev, run.region_set);
    for (uint32_t i = 0; i < TULP_SEQUENCE_LENGTH; i++)
        CoreLogMessage(CORE_MSG_DEBUG, "%s: sequence[%u] = 0x%x (set %u: 0x%x)", kFn, i, sequence[i],
                       run.region_set, logged[i]);

    st = online_prepare_session(run, sequence, TULP_SEQUENCE_LENGTH, kValidators, kStep);
    if (st != 0)
        return st;

    online_region_step(run, sequence, TULP_SEQUENCE_LENGTH, kStep);
    if (run.status != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Failed to update MBI file (ret=0x%x (%d))!", kFn, run.status,
                       (int)run.status);
    } else {
        OSSSleep(4);
        if (run.count == 0) {
            // Nothing was written: the update is not complete, and nothing
            // may be switched to the untouched copies.
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Failed to update MBI file (ret=0x%x (%d))!", kFn, 0, 0);
            OSSSleep(2);
            WEXOLogMessage(CORE_MSG_DEBUG, "Unable to complete updating all flash regions (%d of %d) of HBA %u (%s)!",
                           (int)run.count, (int)kExpected, run.inst, run.model);
            run.status = FU_ERR_WRITE;
        } else {
            run.status = closing_steps(run, t);
        }
    }

    WEXOLogMessage(CORE_MSG_DEBUG, "%s: status %u, %u of %u regions", kFn, run.status, run.count, kExpected);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Stopping Flash Update process...", kFn);
    SDStatus end = online_end_session(run);
    if (run.status != 0)
        return failed(run, run.status);
    return outcome(run, end == SD_OK);
}

} // namespace

ZC_EXPORT uint32_t UpdateTulpFlashMemoBlockRegion(CoreDevice *dev, const FlashComponentVersions *image)
{
    if (dev == nullptr || CoreGetKZPType(dev) < 25)
        return FU_ERR_NO_DEVICE;
    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    // The memo block of the set the adapter does not run from.
    uint8_t active = 0;
    uint16_t generation = 0;
    uint32_t rc = GetAdapterFlashActiveRegionInfo(dev, IMAGE_STATUS_REGION_PRI, &active, &generation);
    if (rc != 0)
        return rc;
    uint32_t region = FU_MEMO_REGION_SECONDARY;
    if (active != 1) {
        uint8_t secondary = 0;
        if (GetAdapterFlashActiveRegionInfo(dev, IMAGE_STATUS_REGION_SEC, &secondary, &generation) == 0 &&
            secondary == 1)
            region = FU_MEMO_REGION;
    }
    uint32_t size = 0;
    rc = GetOptionROMRegionSize(dev, region, &size);
    if (rc != 0)
        return rc;
    if (size == 0)
        return 0;
    std::vector<uint8_t> buf(size, 0);
    rc = getHBAOptionROMInfos(dev, buf.data(), region, size);
    if (rc != 0)
        return rc;

    CnaImageVersions versions;
    memset(&versions, 0, sizeof versions);
    if (image != nullptr) {
        memcpy(versions.NewMbi, image->Mbi, 3);
        versions.NewFfv[0] = image->Ffv[0];
        versions.NewFfv[1] = image->Ffv[1];
        versions.NewFfv[3] = image->Ffv[2];
        versions.NewFfv[2] = image->Ffv[3];
        versions.BuildMonth = image->BuildMonth;
        versions.BuildDay = image->BuildDay;
        versions.BuildYear = image->BuildYear;
        versions.IltVersion = image->IltVersion;
        if (versions.IltVersion > 4)
            versions.ActivationLevel = image->ActivationLevel;
    }
    rc = UpdateFlashMemoBlockData(dev, buf.data(), size, &versions);
    if (rc != 0)
        return rc;
    online_diag("Updating Adapter Flash Memo Block... ");
    uint16_t options = 0;
    SDStatus st = AppUpdateOptionRomEx3(dev, buf.data(), region, size, &options);
    if (st != SD_OK && st != SD_ERR_NOT_ACTIVATED) {
        online_diag("Failed");
        return kMemoFailed;
    }
    online_diag("Success");
    online_diag("Verifying Flash Memo Block data... ");
    rc = (uint32_t)CoreCheckOptionRomData(dev, region, size, buf.data(), size);
    if (rc == 0)
        online_diag("Success");
    return rc;
}

ZC_EXPORT uint32_t TulpOnlineFlashUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset, int32_t primary)
{
    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    OnlineRun run(kFn);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: primary image preference %d (not used)", kFn, (int)primary);
    uint32_t st = online_begin(run, dev, path, disable_reset);
    if (st != 0)
        return st;
    Tulp t;
    run.member = &t;
    st = run_update(run, t);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: return %u", kFn, st);
    return st;
}
