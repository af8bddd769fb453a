// The frame the online flash updates share: the checks before anything is
// read, the image file, the flash layout and backups, the validation with
// its table of texts, the flash update session and the region step with
// its per-component rows.
#include <string.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../flashimage/flashimage.h"
#include "online_update.h"
#include "read_scope.h"
#include "nvram_image.h"

namespace {

const uint32_t kNvramSsdid = 0x80;
const uint32_t kNvramSsvid = 0x7F;

const char kNoMemory[] = "Unable to allocate memory for read buffer!";
const char kFailedText[] = "Flash update failed on this HBA %u with error (0x%x) (%s)!";
const uint32_t kFwAttributeWord = 400;

const char kLockdownText[] = "Flash update failed with HBA %u (%s). Firmware lockdown mode enabled!";

void diag(const char *text) { online_diag(text); }

uint16_t entry_total(const OnlineRun &run) { return ILT_Header_GetNumOfRegionEntries(run.combined.data()); }

const OnlineRow *find_row(const OnlineRegionStep &step, uint32_t code)
{
    for (size_t i = 0; i < step.row_count; i++)
        if (step.rows[i].code == code)
            return &step.rows[i];
    return nullptr;
}

// Whether the region step takes an entry of the combined buffer for a
// sequence code (the revision gate comes after).
bool takes(const OnlineRun &run, const ILT_Region_t *e, uint32_t code)
{
    return ilt_region_code(e) == code && CardTypeComapre(ilt_region_card_type(e), run.card_type) != 0 &&
           HwRevComapre(run.chip_rev, ilt_region_chip_rev(e)) != 0 && run.info.RequestedRegion == FU_REGION_ALL;
}

bool passes_gate(const OnlineRun &run, const OnlineRow &row, const ILT_Region_t *e, bool quiet)
{
    if (row.gate == OnlineGate::None)
        return true;
    uint16_t rev = ilt_region_chip_rev(e);
    if (row.gate == OnlineGate::EntryRevision && rev != 0 && rev != run.chip_rev) {
        if (!quiet)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Skipping Region No=0x%x Offset=0x%x", run.fn, ilt_region_code(e),
                           ilt_region_offset(e));
        return false;
    }
    if (ValidateImageChipRevision(e, run.chip_rev) != 0) {
        if (!quiet)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Chip version not matched (Region No=0x%x Offset=0x%x)", run.fn,
                           ilt_region_code(e), ilt_region_offset(e));
        return false;
    }
    return true;
}

// The bytes an entry puts into its write buffer.
uint64_t entry_bytes(const OnlineRun &run, const OnlineRow &row, const ILT_Region_t *e)
{
    uint64_t n = ilt_region_size(e);
    if (row.layout_behind)
        n += ILT_Header_GetTableLength(run.combined.data());
    return n;
}

// One handled entry: buffer, hook, write, read-back.
void handle_entry(OnlineRun &run, const OnlineRow &row, const OnlineRegionStep &step, const ILT_Region_t *e,
                  uint32_t code, uint32_t size)
{
    const uint32_t offset = ilt_region_offset(e), length = ilt_region_size(e);
    const uint32_t table = row.layout_behind ? ILT_Header_GetTableLength(run.combined.data()) : 0;
    // Checked before the session opened; kept here so that no copy can
    // leave its buffers whatever the caller checked.
    if ((uint64_t)offset + length > run.combined.size() || entry_bytes(run, row, e) > size ||
        table > run.combined.size())
        return;
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(size, 0xFF);
    } catch (const std::bad_alloc &) {
        return; // passed over
    }
    memcpy(buffer.data(), run.combined.data() + offset, length);
    if (table != 0)
        memcpy(buffer.data() + length, run.combined.data(), table);

    uint32_t hook = 0;
    if (row.before != nullptr)
        hook = row.before(run, row, buffer.data(), size);
    else if (row.progress != nullptr)
        diag(row.progress);
    if (hook == FU_ONLINE_SKIP)
        return;
    if (hook != 0) {
        diag("Failed");
        run.status = hook;
        OSSSleep(step.pause_seconds);
        return;
    }

    uint32_t region = step.region_of(run, code);
    SDStatus st = AppUpdateOptionRomEx3(run.dev, buffer.data(), region, size, &run.option);
    if (st == SD_OK || st == SD_ERR_NOT_ACTIVATED) {
        if (st == SD_ERR_NOT_ACTIVATED)
            run.reboot = true;
        if (row.settle_seconds != 0)
            OSSSleep(row.settle_seconds);
        bool verified = true;
        if (row.read_back && CoreCheckOptionRomData(run.dev, region, size, buffer.data(), size) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Flash data of region 0x%x corrupted!", run.fn, region);
            diag("Failed");
            run.status = row.failure;
            verified = false;
        }
        if (verified) {
            run.count++;
            diag("Success");
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region 0x%x successfully updated (%d of %d).", run.fn, region,
                           (int)run.count, (int)step.expected);
            if (row.after != nullptr)
                row.after(run, row);
        }
    } else {
        diag("Failed");
        uint32_t failure = online_write_failure(run, st, row.failure);
        if (!step.write_texts)
            run.text[0] = '\0';
        run.status = failure;
    }
    OSSSleep(step.pause_seconds);
}

} // namespace

OnlineRun::~OnlineRun() { CoreFree(layout); }

uint32_t fu_skip_pldm_header(std::vector<uint8_t> &file)
{
    size_t offset = 0;
    uint32_t size = 0;
    fenok_image_in_file(file, &offset, &size);
    if (offset != 0 && size == 0)
        return FU_ERR_UNREADABLE;
    file.erase(file.begin(), file.begin() + (long)offset);
    return 0;
}

void online_diag(const char *text)
{
    if (bXmlOutPut == 0)
        tavpDiagnosticsPrint(text);
}

void online_show(const char *text)
{
    if (bXmlOutPut == 0 && text != nullptr && text[0] != '\0')
        tavpPrint(text);
}

uint32_t online_fail(const char *text, uint32_t status, bool header)
{
    if (bXmlOutPut == 0) {
        tavpPrint(text);
        return status;
    }
    if (header) {
        XML_EmitHBAHeaderFooter(nullptr, 0, 1);
        if (bAllHBA != 0) {
            XML_EmitStatusMessageNoRebootOption(1, text, 0, 0);
            return status;
        }
    }
    XML_EmitStatusMessage(1, text, 0, 0, 0);
    return status;
}

uint32_t online_write_failure(OnlineRun &run, SDStatus answer, uint32_t failure)
{
    if (answer == 0x20000113u) {
        fu_format(run.text, sizeof run.text, kLockdownText, run.inst, run.model);
        // The image-status regions keep their own statuses for a lockdown.
        return failure == 514 || failure == 515 ? failure : FU_ERR_LOCKDOWN;
    }
    fu_format(run.text, sizeof run.text, kFailedText, run.inst, answer, SDGetErrorString(answer));
    return failure;
}

uint32_t online_begin(OnlineRun &run, CoreDevice *dev, const char *path, uint16_t disable_reset)
{
    char line[256];
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    run.dev = dev;
    run.path = path;
    run.disable_reset = disable_reset;
    run.inst = dev->DeviceInstance;
    fu_model_text(dev, run.model, sizeof run.model);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: HBA %u disable reset %u", run.fn, run.inst, disable_reset);

    if (isVirtualPortHBA(dev) != 0) {
        fu_virtual_port_text(dev,
                             "Option is not available with virtual port HBA "
                             "(%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!",
                             line, sizeof line);
        return online_fail(line, FU_ERR_VIRTUAL_PORT, false);
    }

    run.ssdid = (uint16_t)core_nvram_image_value(dev, CoreImage::Current, kNvramSsdid);
    run.ssvid = (uint16_t)core_nvram_image_value(dev, CoreImage::Current, kNvramSsvid);
    uint16_t pci_ssvid = dev->DeviceChipProperty.SubVendorId, pci_ssdid = dev->DeviceChipProperty.SubSystemId;
    if (pci_ssvid != run.ssvid) {
        fu_format(line, sizeof line, "Adapter subsystem vendor Id mismatched (pci ssvid=0x%X nvram ssvid=0x%X)",
                  pci_ssvid, run.ssvid);
        return online_fail(line, FU_ERR_SUBSYS_MISMATCH, false);
    }
    if (pci_ssdid != run.ssdid) {
        fu_format(line, sizeof line, "Adapter subsystem device Id mismatched (pci ssdid=0x%X nvram ssdid=0x%X)",
                  pci_ssdid, run.ssdid);
        return online_fail(line, FU_ERR_SUBSYS_MISMATCH, false);
    }

    run.info.SubsysVendorId = pci_ssvid;
    run.info.SubsysDeviceId = pci_ssdid;
    run.info.Instance = run.inst;
    const UserOptionROMRequest *req = getUserOptionROMReq();
    run.info.RequestedRegion = req != nullptr ? req->Region : FU_REGION_ALL;
    run.info.FcDeviceId = dev->DeviceChipProperty.DeviceId;
    run.chip_rev = (uint16_t)GetAdapterChipRevision(dev);
    run.info.ChipRevision = run.chip_rev;
    memcpy(run.info.Model, run.model, strnlen(run.model, sizeof run.info.Model));

    uint64_t caps = 0;
    SDStatus st = SDGetFlashUpdateCapabilities(dev->DeviceHandle, 0, &caps);
    if (st != SD_OK) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: SDGetFlashUpdateCapabilities 0x%x (%s)", run.fn, st,
                       SDGetErrorString(st));
        fu_format(line, sizeof line, "Option is unsupported with HBA %u (%s)!", run.inst, run.model);
        return online_fail(line, FU_ERR_NO_CAPABILITY, true);
    }

    std::vector<uint8_t> file;
    uint32_t rc = fu_read_image_file(path, file);
    if (rc == 0)
        rc = fu_skip_pldm_header(file);
    if (rc == FU_ERR_OPEN) {
        fu_format(line, sizeof line, "Unable to open boot/multi-boot image file (%s)!", path ? path : "");
        return online_fail(line, rc, true);
    }
    if (rc == FU_ERR_NO_MEMORY)
        return online_fail(kNoMemory, rc, true);
    if (rc != 0 || file.empty()) {
        fu_format(line, sizeof line, "Selected file (%s) appears to be corrupted!", path);
        return online_fail(line, FU_ERR_UNREADABLE, true);
    }
    try {
        run.image = std::move(file);
        run.combined.assign(run.image.size(), 0);
    } catch (const std::bad_alloc &) {
        return online_fail(kNoMemory, FU_ERR_NO_MEMORY, true);
    }
    return 0;
}

bool online_layout_size(const OnlineRun &run, uint32_t code, uint32_t *size)
{
    uint32_t listed = fenok_layout_size(run.layout, code);
    if (listed != 0 && size != nullptr)
        *size = listed;
    return listed != 0;
}

uint32_t online_read_layout(OnlineRun &run)
{
    uint32_t unused = 0;
    uint32_t st = GetOptionRomRegionLayout(run.dev, &run.layout, FU_REGION_ALL, &unused);
    if (st == 0 && run.layout != nullptr && run.layout->EntryCount != 0)
        return 0;
    // A call that answered no list without a status still fails.
    if (st == 0)
        st = FU_ERR_REGION_LIST;
    char line[256];
    fu_format(line, sizeof line, "Unable to validate flash layout tables of HBA %u (%s)!", run.inst, run.model);
    return online_fail(line, st, true);
}

uint32_t online_backup(OnlineRun &run, uint32_t region, const char *fail_fmt, std::vector<uint8_t> &backup,
                       bool *listed, uint32_t *size)
{
    uint32_t rsize = 0;
    *listed = online_layout_size(run, region, &rsize) && rsize != 0;
    if (!*listed)
        return 0;
    try {
        backup.assign(rsize, 0);
    } catch (const std::bad_alloc &) {
        return online_fail(kNoMemory, FU_ERR_NO_MEMORY, true);
    }
    SDStatus st = SDGetOptionRomEx(run.dev->DeviceHandle, 0, backup.data(), rsize, region);
    if (st != SD_OK) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: SDGetOptionRomEx region 0x%x 0x%x (%s)", run.fn, region, st,
                       SDGetErrorString(st));
        backup.clear();
        *listed = false;
        char line[256];
        fu_format(line, sizeof line, fail_fmt, run.inst, run.model);
        return online_fail(line, FU_ERR_REGION_READ, false);
    }
    *size = rsize;
    return 0;
}

uint32_t fu_validation_outcome(uint32_t status, const char *path, uint32_t inst, const char *model, uint16_t ssdid,
                               uint16_t ssvid, char *line, size_t size)
{
    static const char kIncorrect[] = "Incorrect flash image for HBA %u (%s)(ssdid=0x%x ssvid=0x%x)!";
    static const char kChecksum[] = "Flash image file has invalid checksum!";
    static const char kNotFw[] = "%s is not an acceptable flash FW file for this HBA %u (%s), wrong size and wrong "
                                 "file for this specific adapter!";
    if (path == nullptr)
        path = "";
    switch (status) {
    case 9:
    case FU_ERR_FENOK_CARD_TYPE:
        fu_format(line, size, kIncorrect, inst, model, ssdid, ssvid);
        return status;
    case 12:
    case 25:
    case 29:
        fu_format(line, size, "%s", kChecksum);
        return status;
    case 22:
        fu_format(line, size, "Boot/Multi-boot image file %s does not have valid signature header!", path);
        return status;
    case 23:
        fu_format(line, size, "Boot/Multi-boot image file %s does not have valid signature data!", path);
        return status;
    case 27:
    case 30:
        fu_format(line, size, kNotFw, path, inst, model);
        return status;
    case 31:
        fu_format(line, size,
                  "%s is not an acceptable flash boot code file for this HBA %u (%s), wrong size and wrong file for "
                  "this specific adapter!",
                  path, inst, model);
        return status;
    case 32:
        fu_format(line, size,
                  "%s is not an acceptable flash data file for this HBA %u (%s), wrong size and wrong file for this "
                  "specific adapter!!",
                  path, inst, model);
        return status;
    case 450:
        fu_format(line, size, "File signature or layout does not match with HBA %u ssdid=0x%x ssvid=0x%x)!", inst,
                  ssdid, ssvid);
        return status;
    case 505:
        fu_format(line, size, "%s", "Incorrect flash image (Chip revision mismatched)!");
        return status;
    case 506:
        fu_format(line, size, "%s", "Incompatible flash image (Unknown flash layout table version)!");
        return status;
    case 507:
        fu_format(line, size, "%s", "Invalid flash image (Incorrect/missing flash component)!");
        return status;
    case FU_ERR_FENOK_IMAGE_MODIFY:
        fu_format(line, size, "Failed to modify flash image file '%s'!", path);
        return status;
    case FU_ERR_FENOK_COMPONENTS:
        fu_format(line, size, "Incorrect flash image file for HBA %u (%s)(ssdid=0x%x ssvid=0x%x)!", inst, model,
                  ssdid, ssvid);
        return status;
    case ILT_REGION_TOO_LARGE:
        fu_format(line, size, "%s", "Incompatible flash image (Region size mismatched)!");
        return FU_ERR_WRITE;
    default:
        fu_format(line, size, kIncorrect, inst, model, ssdid, ssvid);
        return FU_ERR_WRITE;
    }
}

uint32_t online_validate(OnlineRun &run, const uint32_t *sequence, const OnlineValidators &v)
{
    diag("Validating Flash Image File... ");
    const void *image = run.image.data();
    const uint32_t size = (uint32_t)run.image.size();
    uint32_t st = v.regions(image, sequence, v.validate_length, run.chip_rev, size);
    if (st == 0)
        st = v.header(run.ssdid, run.ssvid, image, size, run.chip_rev);
    if (st == 0) {
        uint32_t card = ILT_PometCardTypeList_GetMyCardTypeFromCardList(image, run.ssdid, run.ssvid);
        if ((int16_t)card == -1) {
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "%s: Unable to find card type that matches current adapter (ssdid=0x%x ssvid=0x%x)!",
                           run.fn, run.ssdid, run.ssvid);
            st = FU_ERR_FENOK_CARD_TYPE;
        } else {
            run.card_type = card;
            int8_t n = (int8_t)HowManyImagesForCardTypeGeneric(image, card, run.chip_rev);
            if ((int8_t)v.components(run, (uint32_t)n) != n) {
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: Failed to verify all images!", run.fn);
                st = FU_ERR_FENOK_COMPONENTS;
            } else if ((uint16_t)v.combine(run, (uint32_t)n) != (uint16_t)n) {
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: Failed to modify all images!", run.fn);
                st = FU_ERR_FENOK_IMAGE_MODIFY;
            }
        }
    }
    bool length_failure = false;
    for (uint32_t i = 0; st == 0 && i < v.sequence_length; i++) {
        uint32_t lsize = 0;
        if (sequence[i] == 0 || !online_layout_size(run, sequence[i], &lsize))
            continue;
        st = ValidateILTRegionLen(run.combined.data(), sequence[i], lsize, (uint32_t)run.combined.size());
        length_failure = st != 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Validation status %d", run.fn, (int32_t)st);
    if (st == FU_VALIDATION_GOES_ON) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: disable reset = %u", run.fn, run.disable_reset);
        run.status = FU_VALIDATION_GOES_ON;
        return st;
    }
    if (st != 0) {
        if (!length_failure)
            diag("Failed");
        char line[256];
        uint32_t code =
            fu_validation_outcome(st, run.path, run.inst, run.model, run.ssdid, run.ssvid, line, sizeof line);
        online_show(line);
        return code;
    }
    diag("Success");
    uint32_t rc = GetAdapterFlashComponentsVersion(run.dev, reinterpret_cast<uint8_t *>(&run.current));
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: GetAdapterFlashComponentsVersion %u", run.fn, rc);
        run.status = rc;
    }
    return 0;
}

uint32_t online_check_entries(OnlineRun &run, const uint32_t *sequence, uint32_t length,
                              const OnlineRegionStep &step)
{
    if (!ilt_entries_fit(run.combined.data(), run.combined.size()))
        return 0; // nothing the step can read
    uint16_t n = entry_total(run);
    uint32_t size = run.boot_size;
    for (uint32_t s = 0; s < length; s++) {
        const OnlineRow *row = find_row(step, sequence[s]);
        if (row == nullptr || !online_layout_size(run, sequence[s], &size))
            continue;
        for (uint16_t i = 0; i + 1 < n; i++) {
            const ILT_Region_t *e = ILT_Region_GetRegionByIndex(run.combined.data(), i);
            if (!takes(run, e, sequence[s]) || !passes_gate(run, *row, e, true))
                continue;
            if ((uint64_t)ilt_region_offset(e) + ilt_region_size(e) > run.combined.size()) {
                char line[256];
                fu_validation_outcome(FU_ERR_FENOK_IMAGE_MODIFY, run.path, run.inst, run.model, run.ssdid,
                                      run.ssvid, line, sizeof line);
                online_show(line);
                return FU_ERR_FENOK_IMAGE_MODIFY;
            }
            if (entry_bytes(run, *row, e) > size) {
                char line[256];
                uint32_t code = fu_validation_outcome(ILT_REGION_TOO_LARGE, run.path, run.inst, run.model,
                                                      run.ssdid, run.ssvid, line, sizeof line);
                online_show(line);
                return code;
            }
        }
    }
    return 0;
}

uint32_t online_open_session(OnlineRun &run)
{
    char line[256];
    if (GetNumberOfPortsOnThisHBA(run.dev) >= 2)
        fu_format(line, sizeof line, "Updating Flash on HBA port(s) - %s. Please wait...", run.model);
    else
        fu_format(line, sizeof line, "Updating Flash on HBA %u - %8s. Please wait...", run.inst, run.model);
    online_show(line);
    run.option = 1;
    run.token = 0;
    SDStatus st = SDStartFlashUpdate(run.dev->DeviceHandle, 0, &run.token);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: SDStartFlashUpdate 0x%x (%s)", run.fn, st, SDGetErrorString(st));
    if (st == SD_ERR_SESSION_IN_PROGRESS) {
        fu_format(line, sizeof line, "Flash update session in progress, please wait %u minutes and try again.",
                  FU_SESSION_MINUTES);
        return online_fail(line, FU_ERR_SESSION_OPEN, true);
    }
    run.session = true;
    UpdateFlashAccessAdapterEntry(run.dev, (uint32_t)run.token);
    return 0;
}

SDStatus online_end_session(OnlineRun &run)
{
    SDStatus st = SDEndFlashUpdate(run.dev->DeviceHandle, 0, (uint32_t)run.token);
    core_scope_forget();
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: SDEndFlashUpdate 0x%x (%s)", run.fn, st, SDGetErrorString(st));
    if (st == SD_OK) {
        UpdateFlashAccessAdapterEntry(run.dev, 0);
        run.mode.ended();
    }
    run.session = false;
    return st;
}

void online_region_step(OnlineRun &run, const uint32_t *sequence, uint32_t length, const OnlineRegionStep &step)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Number of Max regions to update = %d", run.fn, (int)length);
    if (!ilt_entries_fit(run.combined.data(), run.combined.size()))
        return;
    uint16_t n = entry_total(run);
    for (uint32_t s = 0; s < length && run.status == 0; s++) {
        uint32_t code = sequence[s], size = 0;
        // A code the layout does not list has no size of its own: skipped.
        if (code == 0 || !online_layout_size(run, code, &size))
            continue;
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Region sequence[%d] = 0x%x size 0x%x", run.fn, (int)s, code, size);
        const OnlineRow *row = find_row(step, code);
        for (uint16_t i = 0; i + 1 < n && run.status == 0; i++) {
            const ILT_Region_t *e = ILT_Region_GetRegionByIndex(run.combined.data(), i);
            if (!takes(run, e, code))
                continue;
            if (row == nullptr)
                continue; // no handler: never written here
            if (!passes_gate(run, *row, e, false))
                continue;
            handle_entry(run, *row, step, e, code, size);
        }
    }
}

uint32_t online_prepare_session(OnlineRun &run, const uint32_t *sequence, uint32_t length,
                                const OnlineValidators &v, const OnlineRegionStep &step)
{
    uint32_t st = online_validate(run, sequence, v);
    if (st != 0 && st != FU_VALIDATION_GOES_ON)
        return st;
    if (run.status == 0) {
        st = online_check_entries(run, sequence, length, step);
        if (st != 0)
            return st;
    }
    run.image.clear();
    run.image.shrink_to_fit();
    return online_open_session(run);
}

uint32_t online_send_fw_attributes(OnlineRun &run, uint32_t support, uint8_t *buffer, uint32_t size)
{
    uint64_t attributes = 0;
    GetFirmwareAttribute(buffer, support, &attributes, size);
    SDStatus st = SDSendFlashUpdateFWAttributes(run.dev->DeviceHandle, 0, attributes, kFwAttributeWord);
    if (st != SD_OK) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: SDSendFlashUpdateFWAttributes 0x%x (%s)", run.fn, st,
                       SDGetErrorString(st));
        return FU_ONLINE_SKIP;
    }
    return 0;
}

uint32_t online_preserve_boot(OnlineRun &run, uint8_t *buffer, uint32_t size)
{
    diag("Preserving BIOS default area...");
    // Without a backup there are no defaults to carry over: the boot code
    // is not written.
    if (!run.have_boot_backup ||
        CorePreserveKZPDefaults(run.dev, run.boot_backup.data(), (uint32_t)run.boot_backup.size(), buffer, size) !=
            0)
        return FU_ERR_FENOK_PRESERVE;
    diag("Updating Adapter FC Boot Code... ");
    return 0;
}

uint32_t online_activate(OnlineRun &run, bool ended, const char *reboot_text, const char *saved_text,
                         SDStatus *answer)
{
    if (run.reboot || !ended) {
        // A session that did not end cannot activate: the new images wait
        // for a reboot.
        online_show(reboot_text);
        return FU_REBOOT_REQUIRED;
    }
    SDStatus st = AppActivateOnlineFlashUpdate(run.dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: AppActivateOnlineFlashUpdate 0x%x (%s)", run.fn, st, SDGetErrorString(st));
    *answer = st;
    if (st == SD_OK) {
        online_show(saved_text);
        return 0;
    }
    if (st == SD_ERR_NOT_ACTIVATED || st == SD_ERR_FAILED) {
        online_show(reboot_text);
        return st == SD_ERR_FAILED ? FU_ERR_ACTIVATE_REBOOT : FU_REBOOT_REQUIRED;
    }
    return FU_ERR_ACTIVATE_FAILED;
}
