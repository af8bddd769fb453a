// The converged adapters' region-update drivers: one combined image file
// checked against the adapter, turned into the update buffer, written
// region by region in the family's order, then the memo block and VPD
// refreshed and one outcome reported. The four members share one run,
// told apart by a table of what each does differently.
#include <stdio.h>
#include <string.h>

#include <map>
#include <vector>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../config/vpd.h"
#include "../flashimage/ilt.h"
#include "cna_combine.h"
#include "cna_steps.h"
#include "cna_update.h"
#include "fu_internal.h"

namespace {

const uint32_t kVpdFailed = 39;
const uint32_t kVpdMissing = 454;
const uint32_t kMaxSequence = 13;

struct SavedBoot {
    uint32_t code;
    const char *fail; // the outcome line of a failed read
};

enum class Completion { NoFailure, Exactly, AtMost };

struct Member {
    CnaFamily family;
    uint32_t seq_len;
    bool reads_rev;
    SavedBoot saved[2];
    uint32_t region_check_len; // 0: no region check
    bool full_table;           // every row of the validation table
    bool size_check;           // the listed sizes checked after combining
    unsigned long long pause_us;
    Completion completion;
};

const Member kFirst = {CnaFamily::First, 6, false,
                       {{0x07, "Unable to read boot code region of adapter %u (%s)!"}, {0, nullptr}},
                       0, false, false, 1000000ull, Completion::NoFailure};
const Member kV9M = {CnaFamily::V9M, 8, true,
                     {{0x07, "Unable to read boot code region of HBA %u (%s)!"}, {0, nullptr}},
                     8, true, false, 5000000ull, Completion::Exactly};
const Member kPomet = {CnaFamily::Pomet, 13, true,
                       {{0x07, "Unable to read FC boot code region of HBA %u (%s)!"},
                        {0xA2, "Unable to read FCoE boot code region of HBA %u (%s)!"}},
                       11, true, false, 10000000ull, Completion::AtMost};
const Member kDrune = {CnaFamily::Drune, 10, true,
                       {{0xA2, "Unable to read FCoE boot code region of HBA %u (%s)!"}, {0, nullptr}},
                       9, true, true, 5000000ull, Completion::AtMost};

// One run's state and its report.
struct Run {
    const Member &m;
    const char *fn;
    CoreDevice *dev;
    const char *path;
    char line[256] = {0};
    char model[64] = {0};
    uint32_t owns = 0; // this run owns the XML document
    uint32_t inst = 0;
    uint16_t ssdid = 0, ssvid = 0;
    uint32_t vpd = 0;

    Run(const Member &member, CoreDevice *d, const char *p)
        : m(member), fn(cna_member_name(member.family)), dev(d), path(p)
    {
    }

    // A failure before the region list: the adapter element is closed
    // before the status block, so that the document stays whole.
    uint32_t closed_failure(uint32_t status)
    {
        if (bXmlOutPut == 0) {
            tavpPrint(line);
        } else {
            XML_EmitHBAHeaderFooter(nullptr, 0, 1);
            if (bAllHBA != 0)
                XML_EmitStatusMessageNoRebootOption(1, line, 0, owns);
            else
                XML_EmitStatusMessage(1, line, 0, 0, owns);
        }
        finish(status);
        return status;
    }

    // The common exit.
    uint32_t report(uint32_t status)
    {
        bool ok = status == 0;
        if (bXmlOutPut == 0) {
            tavpPrint(line);
        } else if (bAllHBA == 0) {
            XML_EmitHBAHeaderFooter(nullptr, 0, 1);
            XML_EmitStatusMessage(ok ? 0 : 1, ok ? nullptr : line, ok ? 1 : 0, 0, owns);
        } else {
            XML_EmitStatusMessageNoRebootOption(ok ? 0 : 1, ok ? nullptr : line, 0, owns);
            XML_EmitHBAHeaderFooter(nullptr, 0, 1);
        }
        finish(status);
        return status;
    }

    void finish(uint32_t status) const
    {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: exit (FlashUpdStat=%d, VpdUpdStat=%d)", fn, (int)status, (int)vpd);
    }

    void incorrect_image()
    {
        fu_format(line, sizeof line, "Incorrect flash image for HBA %u (%s)(ssdid=0x%x ssvid=0x%x)!", inst, model,
                  ssdid, ssvid);
    }

    // The outcome line of a validator's status.
    void validation_text(uint32_t rc)
    {
        switch (rc) {
        case ILT_ERR_SIGNATURE:
            fu_format(line, sizeof line, "File signature or layout does not match with HBA %u ssdid=0x%x ssvid=0x%x)!",
                      inst, ssdid, ssvid);
            return;
        case ILT_ERR_TABLE_VERSION:
            fu_format(line, sizeof line, "Incompatible flash image (Unknown flash layout table version)!");
            return;
        case ILT_ERR_CHIP_REVISION:
            if (m.full_table) {
                fu_format(line, sizeof line, "Incorrect flash image (Chip revision mismatched)!");
                return;
            }
            break;
        case ILT_ERR_ENTRY:
            if (m.full_table) {
                fu_format(line, sizeof line, "Invalid flash image (Incorrect/missing flash component)!");
                return;
            }
            break;
        default:
            break;
        }
        incorrect_image();
    }

    void incomplete(uint16_t written)
    {
        fu_format(line, sizeof line, "Unable to complete updating all flash regions (%d of %d) of HBA %u (%s)!",
                  (int)written, (int)cna_required_count(m.family), inst, model);
    }
};

// The adapter's flash region list: count, then code and size per entry.
struct RegionList {
    std::vector<uint32_t> words;
    const OptionRomRegionInfo *info() const { return reinterpret_cast<const OptionRomRegionInfo *>(words.data()); }
    uint32_t count() const { return words.size() >= 2 ? words[1] : 0; }
    uint32_t code(uint32_t i) const { return words[2 + 2 * i]; }
    uint32_t size(uint32_t i) const { return words[3 + 2 * i]; }
    // The first entry of the code: its size, or false.
    bool find(uint32_t region, uint32_t *size) const
    {
        for (uint32_t i = 0; i < count(); i++)
            if (code(i) == region) {
                *size = this->size(i);
                return true;
            }
        return false;
    }
};

uint32_t region_check(const Member &m, const uint8_t *image, const uint32_t *seq, uint32_t rev, uint32_t size)
{
    switch (m.family) {
    case CnaFamily::V9M:
        return ValidateILTImageRegionsToUpdate(image, seq, m.region_check_len, rev, size);
    case CnaFamily::Pomet:
        return ValidatePometILTImageRegionsToUpdate(image, seq, m.region_check_len, rev, size);
    case CnaFamily::Drune:
        return ValidateDruneILTImageRegionsToUpdate(image, seq, m.region_check_len, rev, size);
    case CnaFamily::First:
        break;
    }
    return 0;
}

uint32_t header_check(const Member &m, uint16_t ssdid, uint16_t ssvid, const uint8_t *image, uint32_t size,
                      uint32_t rev)
{
    switch (m.family) {
    case CnaFamily::First:
        return ValidateILTImageHeader(ssdid, ssvid, image, size, 0);
    case CnaFamily::V9M:
        return ValidateILTImageHeader(ssdid, ssvid, image, size, rev);
    case CnaFamily::Pomet:
        return ValidatePometILTImageHeader(ssdid, ssvid, image, size, rev);
    case CnaFamily::Drune:
        return ValidateDruneILTImageHeader(ssdid, ssvid, image, size, rev);
    }
    return 0;
}

uint32_t card_type_of(const Member &m, const uint8_t *image, uint16_t ssdid, uint16_t ssvid)
{
    switch (m.family) {
    case CnaFamily::First:
        return ILT_CardTypeList_GetMyCardTypeFromCardList(image, ssdid, ssvid);
    case CnaFamily::V9M:
        return ILT_V9MCardTypeList_GetMyCardTypeFromCardList(image, ssdid, ssvid);
    case CnaFamily::Pomet:
    case CnaFamily::Drune:
        break;
    }
    return ILT_PometCardTypeList_GetMyCardTypeFromCardList(image, ssdid, ssvid);
}

uint32_t image_count(const Member &m, const uint8_t *image, uint32_t card_type, uint32_t rev)
{
    if (m.family == CnaFamily::First || m.family == CnaFamily::V9M)
        return HowManyImagesForCardType(image, card_type);
    return HowManyImagesForCardTypeGeneric(image, card_type, rev);
}

uint32_t components(const Member &m, const uint8_t *image, uint32_t n, uint32_t card_type, CnaImageVersions *v,
                    uint32_t rev, uint32_t size)
{
    switch (m.family) {
    case CnaFamily::First:
        return ValidateImageComponents(image, n, card_type, v, size);
    case CnaFamily::V9M:
        return ValidateV9MImageComponents(image, n, card_type, v, rev, size);
    case CnaFamily::Pomet:
        return ValidatePometImageComponents(image, n, card_type, v, rev, size);
    case CnaFamily::Drune:
        return ValidateDruneImageComponents(image, n, card_type, v, rev, size);
    }
    return 0;
}

int32_t combine(const Member &m, uint8_t *buffer, const uint8_t *image, uint32_t n, int16_t card_type, uint16_t rev,
                const SubsysInfoRecord &record, uint32_t size)
{
    switch (m.family) {
    case CnaFamily::First:
        return CombineImageComponentsInBuffer(buffer, image, n, card_type, record, size);
    case CnaFamily::V9M:
        return CombineV9MImageComponentsInBuffer(buffer, image, n, card_type, record, size);
    case CnaFamily::Pomet:
        return CombinePometImageComponentsInBuffer(buffer, image, n, card_type, rev, record, size);
    case CnaFamily::Drune:
        return CombineDruneImageComponentsInBuffer(buffer, image, n, card_type, rev, record, size);
    }
    return 0;
}

void text_mark(const char *mark)
{
    if (bXmlOutPut == 0)
        tavpPrint(mark);
}

void progress(const char *text)
{
    if (bXmlOutPut == 0)
        tavpDiagnosticsPrint(text);
}

// One VPD region of the refresh: looked up in the list (only for a request
// of every region), its progress text, the update and its mark. Returns
// the update's status, or 454 when the list lacks the region.
template <typename Update>
uint32_t vpd_region(const Run &r, const RegionList &list, uint32_t request, uint32_t region, const char *text,
                    bool blank_na, Update update)
{
    uint32_t size = 0;
    if (request != FU_REGION_ALL || !list.find(region, &size)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: GetFlashLayoutEntryByRegionCode() returned %d", r.fn, (int)kVpdMissing);
        return kVpdMissing;
    }
    progress(text);
    uint32_t rc = update(size);
    if (rc == 0) {
        text_mark("Success");
    } else if (blank_na && rc == VPD_ERR_BLANK) {
        text_mark("N/A");
    } else {
        text_mark("Unsuccessful");
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to UpdateAndRestoreV9MVPD (error=%d", r.fn, (int)rc);
    }
    return rc;
}

// The VPD refresh of a complete update: the status of the region that
// decides (0, 39, or 454 when the list lacks it).
uint32_t refresh_vpd(Run &r, const RegionList &list, uint32_t request, CnaImageVersions *v, const uint8_t *buffer,
                     uint16_t disable_reset, uint16_t option_word)
{
    CoreDevice *dev = r.dev;
    auto decided = [](uint32_t rc) { return rc == 0 ? 0u : rc == kVpdMissing ? kVpdMissing : kVpdFailed; };
    switch (r.m.family) {
    case CnaFamily::First:
        vpd_region(r, list, request, 0x14, "Updating Adapter FCoE VPD... ", false,
                   [&](uint32_t size) { return UpdateAndRestoreFCVpds(dev, v, size, disable_reset); });
        return decided(vpd_region(r, list, request, 0x2C, "Updating Adapter NIC VPD... ", false, [&](uint32_t size) {
            return UpdateAndRestoreNicVpds(dev, buffer, size, disable_reset);
        }));
    case CnaFamily::V9M:
        return decided(vpd_region(r, list, request, 0x81, "Updating Adapter VPD... ", false, [&](uint32_t size) {
            return UpdateAndRestoreV9MVPD(dev, v, size, disable_reset);
        }));
    case CnaFamily::Drune:
        return decided(vpd_region(r, list, request, 0x81, "Updating Adapter NIC/CNA VPD... ", true,
                                  [&](uint32_t size) { return UpdateAndRestoreV9MVPD(dev, v, size, disable_reset); }));
    case CnaFamily::Pomet:
        break;
    }
    UpdateFlashMemoBlockRegion(dev, v);
    vpd_region(r, list, request, 0x81, "Updating Adapter NIC/CNA VPD... ", true,
               [&](uint32_t size) { return UpdateAndRestoreV9MVPD(dev, v, size, option_word); });
    core_sleep_us(5000000ull);
    vpd_region(r, list, request, 0x14, "Updating Adapter FC VPD... ", false,
               [&](uint32_t size) { return UpdateAndRestorePometFcVPD(dev, v, size, 0x14, option_word); });
    core_sleep_us(5000000ull);
    uint32_t vpd = decided(vpd_region(r, list, request, 0x16, "Updating Adapter FC VPD... ", false, [&](uint32_t size) {
        return UpdateAndRestorePometFcVPD(dev, v, size, 0x16, option_word);
    }));
    UpdateVpdRetCode(vpd);
    return vpd;
}

void mark_write(bool written) { text_mark(written ? "Success" : "Failed"); }

uint32_t run_update(const Member &m, CoreDevice *dev, const char *path, uint16_t disable_reset)
{
    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    Run r(m, dev, path);
    CnaImageVersions versions;
    memset(&versions, 0, sizeof versions);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter...", r.fn);

    if (bXmlOutPut != 0 && bAllHBA == 0) {
        XML_EmitMainHeader();
        r.owns = 1;
    }
    if (bXmlOutPut != 0)
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    if (dev == nullptr) {
        fu_format(r.line, sizeof r.line, "Adapter not found!");
        return r.closed_failure(FU_ERR_NO_DEVICE);
    }

    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Disable reset option = %d", r.fn, (int)disable_reset);
    uint32_t rev = m.reads_rev ? GetAdapterChipRevision(dev) : 0;
    uint32_t sequence[kMaxSequence] = {0};
    switch (m.family) {
    case CnaFamily::First:
        InitCNAFlashUpdateSequence(sequence);
        break;
    case CnaFamily::V9M:
        InitV9MFlashUpdateSequence(sequence, m.seq_len, rev);
        break;
    case CnaFamily::Pomet:
        InitPometPFlashUpdateSequence(sequence, m.seq_len, rev);
        break;
    case CnaFamily::Drune:
        InitDruneFlashUpdateSequence(sequence, m.seq_len, rev);
        break;
    }

    fu_model_text(dev, r.model, sizeof r.model);
    r.inst = dev->DeviceInstance;
    if (isVirtualPortHBA(dev) != 0) {
        fu_virtual_port_text(dev,
                             "Option is not available with virtual port HBA "
                             "(%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!",
                             r.line, sizeof r.line);
        return r.closed_failure(FU_ERR_VIRTUAL_PORT);
    }

    // The whole file, read to its end; a read that stops short is refused.
    std::vector<uint8_t> image;
    uint32_t rc = fu_read_image_file(path, image);
    if (rc == 0 && image.empty())
        rc = FU_ERR_UNREADABLE;
    if (rc == FU_ERR_OPEN) {
        fu_format(r.line, sizeof r.line, "Unable to open boot/multi-boot image file (%s)!", path);
        return r.closed_failure(FU_ERR_OPEN);
    }
    if (rc == FU_ERR_NO_MEMORY) {
        fu_format(r.line, sizeof r.line, "Unable to allocate memory for read buffer!");
        return r.closed_failure(FU_ERR_NO_MEMORY);
    }
    if (rc != 0) {
        fu_format(r.line, sizeof r.line, "Selected file (%s) appears to be corrupted!", path);
        return r.closed_failure(FU_ERR_UNREADABLE);
    }
    uint32_t size = (uint32_t)image.size();

    r.ssdid = fu_ssdid(dev);
    r.ssvid = fu_ssvid(dev);
    UserOptionROMRequest *req = getUserOptionROMReq();
    uint32_t request = req != nullptr ? req->Region : FU_REGION_ALL;
    SubsysInfoRecord record;
    memset(&record, 0, sizeof record);
    record.SubsysVendorId = r.ssvid;
    record.SubsysDeviceId = r.ssdid;
    record.Instance = r.inst;
    record.RequestedRegion = request;
    record.FcDeviceId = dev->DeviceChipProperty.DeviceId;
    record.ChipRevision = (uint16_t)rev;
    memcpy(record.Model, r.model, strnlen(r.model, sizeof record.Model - 1));

    // The region list: its count first, then the entries.
    RegionList list;
    std::vector<uint8_t> buffer;
    uint32_t probe[4] = {0, 0, 0, 0};
    SDGetOptionRomLayout(dev->DeviceHandle, 0, probe);
    try {
        list.words.assign(2 + 2 * (size_t)probe[1], 0);
        buffer.assign(size, 0);
    } catch (const std::bad_alloc &) {
        fu_format(r.line, sizeof r.line, "Unable to allocate memory for read buffer!");
        return r.closed_failure(FU_ERR_NO_MEMORY);
    }
    list.words[1] = probe[1];
    if (SDGetOptionRomLayout(dev->DeviceHandle, 0, list.words.data()) != SD_OK) {
        fu_format(r.line, sizeof r.line, "Unable to retrieve flash update layout table of HBA %u (Error=%d)!", r.inst,
                  (int)FU_ERR_REGION_LIST);
        return r.report(FU_ERR_REGION_LIST);
    }
    if (list.count() > probe[1])
        list.words[1] = probe[1];
    if (list.count() == 0) {
        fu_format(r.line, sizeof r.line, "Specified flash update region is invalid!");
        return r.report(FU_ERR_REGION_MISSING);
    }

    // The adapter's boot code as it stands, for its BIOS defaults.
    std::map<uint32_t, std::vector<uint8_t>> saved;
    for (const SavedBoot &s : m.saved) {
        uint32_t listed = 0;
        if (s.fail == nullptr || !list.find(s.code, &listed))
            continue;
        std::vector<uint8_t> &copy = saved[s.code];
        try {
            copy.assign(listed > 0 ? listed : 1, 0);
        } catch (const std::bad_alloc &) {
            fu_format(r.line, sizeof r.line, "Unable to allocate memory for read buffer!");
            return r.closed_failure(FU_ERR_NO_MEMORY);
        }
        SDStatus st = SDGetOptionRomEx(dev->DeviceHandle, 0, copy.data(), listed, s.code);
        if (st != SD_OK) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: SDGetOptionRomEx return 0x%x (%s)!", r.fn, st, SDGetErrorString(st));
            fu_format(r.line, sizeof r.line, s.fail, r.inst, r.model);
            return r.closed_failure(FU_ERR_REGION_READ);
        }
    }

    progress("Validating Flash Image File... ");
    rc = region_check(m, image.data(), sequence, rev, size);
    if (rc == 0)
        rc = header_check(m, r.ssdid, r.ssvid, image.data(), size, rev);
    if (rc != 0) {
        text_mark("Failed");
        r.validation_text(rc);
        return r.report(rc);
    }
    uint32_t card_type = card_type_of(m, image.data(), r.ssdid, r.ssvid);
    if ((int32_t)card_type == -1) {
        text_mark("Failed");
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to find card type that matches current adapter (ssdid=0x%x ssvid=0x%x)!",
                       r.fn, r.ssdid, r.ssvid);
        r.incorrect_image();
        return r.report(ILT_ERR_NOT_SERVED);
    }
    uint32_t n = image_count(m, image.data(), card_type, rev);
    if (components(m, image.data(), n, card_type, &versions, rev, size) != n) {
        text_mark("Failed");
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Failed to verify all images!", r.fn);
        fu_format(r.line, sizeof r.line, "Incorrect flash image file for HBA %u (%s)(ssdid=0x%x ssvid=0x%x)!", r.inst,
                  r.model, r.ssdid, r.ssvid);
        return r.report(452);
    }
    int32_t combined = combine(m, buffer.data(), image.data(), n, (int16_t)card_type, (uint16_t)rev, record, size);
    if ((uint16_t)combined != (uint16_t)n) {
        text_mark("Failed");
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Failed to modify all images!", r.fn);
        fu_format(r.line, sizeof r.line, "Failed to modify flash image file '%s'!", path);
        return r.report(FU_ERR_CNA_IMAGE_MODIFY);
    }
    text_mark("Success");

    if (m.size_check) {
        for (uint32_t s = 0; s < m.seq_len; s++) {
            uint32_t listed = 0;
            if (!list.find(sequence[s], &listed))
                continue;
            rc = ValidateILTRegionLen(buffer.data(), sequence[s], listed, size);
            if (rc == ILT_REGION_TOO_LARGE) {
                fu_format(r.line, sizeof r.line, "Incompatible flash image (Region size mismatched)!");
                return r.report(FU_ERR_WRITE);
            }
            if (rc != 0) {
                r.incorrect_image();
                return r.report(rc);
            }
        }
    }

    CnaLoopInput in;
    in.family = m.family;
    in.dev = dev;
    in.image = buffer.data();
    in.image_size = size;
    in.sequence = sequence;
    in.seq_len = m.seq_len;
    in.list = list.info();
    in.card_type = card_type;
    in.chip_rev = rev;
    in.saved = &saved;
    in.request_region = request;
    in.disable_reset = disable_reset;
    in.mark = mark_write;

    // Nothing is written unless every entry fits the image and its region.
    rc = cna_check_entries(in);
    if (rc != 0) {
        if (rc == FU_ERR_CNA_IMAGE_MODIFY)
            fu_format(r.line, sizeof r.line, "Failed to modify flash image file '%s'!", path);
        else
            fu_format(r.line, sizeof r.line, "Incompatible flash image (Region size mismatched)!");
        return r.report(rc);
    }

    bool multi_port = GetNumberOfPortsOnThisHBA(dev) >= 2;
    if (bXmlOutPut == 0) {
        char announce[256];
        if (multi_port)
            fu_format(announce, sizeof announce, "Updating Flash on HBA port(s) - %s. Please wait...", r.model);
        else
            fu_format(announce, sizeof announce, "Updating Flash on HBA %u - %8s. Please wait...", r.inst, r.model);
        tavpPrint(announce);
    }
    image.clear();
    image.shrink_to_fit();

    CnaLoopResult out = cna_write_regions(in);
    core_sleep_us(m.pause_us);
    uint16_t required = cna_required_count(m.family);
    if (m.completion != Completion::NoFailure)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Number of region updated = %d (required %d).", r.fn, (int)out.written,
                       (int)required);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Flash update status = %d", r.fn, (int)out.status);

    // A request for one region writes none of them: not a complete update.
    if (request != FU_REGION_ALL) {
        r.incomplete(0);
        return r.report(FU_ERR_WRITE);
    }
    bool complete = !out.failed;
    if (m.completion == Completion::Exactly)
        complete = complete && out.written == required;
    else if (m.completion == Completion::AtMost)
        complete = complete && out.written <= required;
    if (!complete) {
        if (m.family == CnaFamily::First && out.text[0] != '\0') {
            snprintf(r.line, sizeof r.line, "%s", out.text);
            return r.report(out.status != 0 ? out.status : FU_ERR_WRITE);
        }
        r.incomplete(out.written);
        return r.report(FU_ERR_WRITE);
    }

    uint16_t reboot = m.family == CnaFamily::Pomet ? out.reboot : disable_reset;
    r.vpd = refresh_vpd(r, list, request, &versions, buffer.data(), disable_reset, out.reboot);
    if (r.vpd != 0) {
        if (multi_port)
            fu_format(r.line, sizeof r.line, "Flash update complete with errors (Unable to update VPD version).");
        else
            fu_format(r.line, sizeof r.line, "Flash update complete on HBA %u - %s (Unable to update VPD version).",
                      r.inst, r.model);
    } else if (reboot != 0) {
        fu_format(r.line, sizeof r.line,
                  "Flash update complete. You must reboot in order for the changes to become effective.");
    } else if (multi_port) {
        fu_format(r.line, sizeof r.line, "Flash update complete. Changes have been saved to adapter.");
    } else {
        fu_format(r.line, sizeof r.line, "Flash update complete. Changes have been saved to adapter(s).");
    }
    return r.report(0);
}

} // namespace

ZC_EXPORT uint32_t CNAOptionROMRegionUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset)
{
    return run_update(kFirst, dev, path, disable_reset);
}

ZC_EXPORT uint32_t CNAV9ORevA0ptionROMRegionUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset)
{
    return run_update(kV9M, dev, path, disable_reset);
}

ZC_EXPORT uint32_t CNAPometOptionROMRegionUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset)
{
    return run_update(kPomet, dev, path, disable_reset);
}

ZC_EXPORT uint32_t CNADruneOptionROMRegionUpdate(CoreDevice *dev, const char *path, uint16_t disable_reset)
{
    return run_update(kDrune, dev, path, disable_reset);
}
