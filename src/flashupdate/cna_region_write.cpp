// The converged adapters' region writes: the write gates of the NIC and FC
// sides of each family, and the write loop of the four region-update
// drivers, driven by one table of region rows per family.
#include <stdio.h>
#include <string.h>

#include <new>

#include "../cli/state/option_state.h"
#include "../flashimage/ilt.h"
#include "cna_update.h"
#include "fu_internal.h"

namespace {

const uint32_t kGateRefused = 8;
const uint32_t kV9MGateRefused = 19;

uint32_t requested_region()
{
    return g_ptrOptionROMRequest != nullptr ? g_ptrOptionROMRequest->Region : FU_REGION_ALL;
}

bool in_list(uint32_t region, std::initializer_list<uint32_t> list)
{
    for (uint32_t r : list)
        if (r == region)
            return true;
    return false;
}

// The NIC gates: whole-image requests only, the family's NIC regions only.
uint32_t nic_gate(const CoreDevice *dev, void *buffer, uint32_t region, uint32_t size, uint16_t options,
                  std::initializer_list<uint32_t> allowed, bool activate_as_ok)
{
    if (dev == nullptr)
        return kGateRefused;
    char model[128];
    fu_model_text(dev, model, sizeof(model));
    if (buffer == nullptr || requested_region() != FU_REGION_ALL)
        return kGateRefused;
    if (!in_list(region, allowed))
        return kGateRefused;
    if (region == *allowed.begin())
        WEXOLogMessage(CORE_MSG_DEBUG, "EthernetUpdateOptionRom: Updating Region=%x Size=0x%x to HBA port %d (%s)...",
                       region, size, (int)dev->DeviceInstance, model);
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "EthernetUpdateOptionRom: Updating Region=%x to HBA port %d (%s)...", region,
                       (int)dev->DeviceInstance, model);
    SDStatus st = AppUpdateOptionRomEx2(dev, buffer, region, size, options);
    return activate_as_ok && st == SD_ERR_NOT_ACTIVATED ? 0 : st;
}

} // namespace

ZC_EXPORT uint32_t EthernetUpdateOptionRom(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                                           uint16_t options)
{
    return nic_gate(dev, buffer, region, size, options, {0x2E, 0x40, 0x45, 0x41}, false);
}

ZC_EXPORT uint32_t EthernetUpdateV9MOptionRom(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                                              uint16_t options)
{
    return nic_gate(dev, buffer, region, size, options, {0x2E, 0x7A, 0x7B}, true);
}

ZC_EXPORT uint32_t FCUpdateOptionRom(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size, uint16_t options)
{
    if (dev == nullptr)
        return kGateRefused;
    char model[128];
    fu_model_text(dev, model, sizeof(model));
    WEXOLogMessage(CORE_MSG_DEBUG, "FCUpdateOptionRom: Updating Region=%x Size=0x%x to HBA instance %d handle=0x%x (%s)...",
                   region, size, (int)dev->DeviceInstance, dev->DeviceHandle, model);
    if (buffer == nullptr)
        return kGateRefused;
    uint32_t req = requested_region();
    if (req == FU_REGION_ALL ? !in_list(region, {0x07, 0x01}) : (region != req || region == FU_REGION_ALL))
        return kGateRefused;
    return AppUpdateOptionRomEx(dev, buffer, region, size, options);
}

ZC_EXPORT uint32_t FCUpdateV9MOptionRom(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size,
                                        uint16_t options)
{
    if (dev == nullptr)
        return kV9MGateRefused;
    char model[128];
    fu_model_text(dev, model, sizeof(model));
    uint32_t rev = GetAdapterChipRevision(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "FCUpdateV9MOptionRom: Chip Rev. = 0x%x", rev);
    if (buffer == nullptr)
        return kV9MGateRefused;
    uint32_t req = requested_region();
    bool allowed;
    if (req == FU_REGION_ALL)
        allowed = rev == 0x54 ? in_list(region, {0x07, 0x4F, 0x70, 0x72, 0x73, 0x74, 0x81})
                              : in_list(region, {0x07, 0x4F, 0x70, 0x72, 0x73, 0x81, 0x97});
    else
        allowed = region == req && region != FU_REGION_ALL;
    if (!allowed)
        return kV9MGateRefused;
    SDStatus st = AppUpdateOptionRomEx2(dev, buffer, region, size, options);
    return st == SD_ERR_NOT_ACTIVATED ? 0 : st;
}

ZC_EXPORT uint32_t FCUpdatePometOptionRom(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size)
{
    if (dev == nullptr || buffer == nullptr)
        return kV9MGateRefused;
    SDStatus st = AppUpdateOptionRomEx2(dev, buffer, region, size, 0);
    return st == SD_ERR_NOT_ACTIVATED ? 0 : st;
}

// The write loop.

namespace {

enum class Write { Ex3, Ex2Current, Ex2, NicGate, FcGate, NicV9M, FcV9M };

struct Row {
    uint16_t code;
    const char *progress;
    bool with_ilt;   // the layout table is copied behind the image
    bool boot_code;  // BIOS defaults carried over from the saved copy
    bool chip_rule;  // entries of another chip revision are passed over
    Write write;
    const char *name;     // first family: the region's name in its log line
    uint32_t fail_status; // first family: the status of a failed write
};

const char *kBootLoader = "Updating Adapter BootLoader... ";
const char *kCrbInit = "Updating Adapter CRBInit... ";
const char *kNicBoot = "Updating Adapter NIC Boot Code... ";
const char *kIscsiBoot = "Updating Adapter iSCSI Boot Code... ";
const char *kFcoeBoot = "Updating Adapter FCoE Boot Code... ";
const char *kPegTune = "Updating Adapter PEGTune ... ";
const char *kNicFw = "Updating Adapter NIC/CNA FW... ";

const Row kPometRows[] = {
    {0x72, kBootLoader, false, false, false, Write::Ex3, nullptr, 0},
    {0x70, kCrbInit, false, false, true, Write::Ex3, nullptr, 0},
    {0x2E, kNicBoot, true, false, false, Write::Ex3, nullptr, 0},
    {0x4F, kIscsiBoot, true, false, false, Write::Ex3, nullptr, 0},
    {0xA2, kFcoeBoot, true, true, false, Write::Ex3, nullptr, 0},
    {0x07, "Updating Adapter FC Boot Code... ", true, true, false, Write::Ex3, nullptr, 0},
    {0x97, kNicFw, false, false, true, Write::Ex3, nullptr, 0},
    {0xA4, "Updating Adapter FCoE FW... ", false, false, true, Write::Ex2Current, nullptr, 0},
    {0x01, "Updating Adapter FC FW... ", false, false, true, Write::Ex3, nullptr, 0},
    {0x73, kPegTune, false, false, false, Write::Ex3, nullptr, 0},
};

const Row kV9MRows[] = {
    {0x72, kBootLoader, false, false, false, Write::FcV9M, nullptr, 0},
    {0x70, kCrbInit, false, false, true, Write::FcV9M, nullptr, 0},
    {0x2E, kNicBoot, true, false, false, Write::NicV9M, nullptr, 0},
    {0x4F, kIscsiBoot, true, false, false, Write::FcV9M, nullptr, 0},
    {0x07, kFcoeBoot, true, true, false, Write::FcV9M, nullptr, 0},
    {0x74, "Updating Adapter FW... ", false, false, true, Write::FcV9M, nullptr, 0},
    {0x97, "Updating Adapter FW... ", false, false, true, Write::FcV9M, nullptr, 0},
    {0x73, kPegTune, false, false, false, Write::FcV9M, nullptr, 0},
};

const Row kDruneRows[] = {
    {0x72, kBootLoader, false, false, false, Write::Ex2, nullptr, 0},
    {0x70, kCrbInit, false, false, true, Write::Ex2, nullptr, 0},
    {0x2E, kNicBoot, true, false, false, Write::Ex2, nullptr, 0},
    {0x4F, kIscsiBoot, true, false, false, Write::Ex2, nullptr, 0},
    {0xA2, kFcoeBoot, true, true, false, Write::Ex2, nullptr, 0},
    {0xB1, "Updating Adapter Reset Sequence... ", false, false, true, Write::Ex2, nullptr, 0},
    {0x97, kNicFw, false, false, true, Write::Ex2, nullptr, 0},
    {0xA3, "Updating Adapter MiniDump Templates... ", false, false, true, Write::Ex2, nullptr, 0},
    {0x73, kPegTune, false, false, false, Write::Ex2, nullptr, 0},
};

const Row kFirstRows[] = {
    {0x2E, kNicBoot, true, false, false, Write::NicGate, "NIC_BOOT_CODE_FCOE", 455},
    {0x41, "Updating Adapter NIC MPI Config Parameters... ", false, false, false, Write::NicGate, "MPI_CONFIG_PARAMS",
     460},
    {0x45, "Updating Adapter NIC EDC FW... ", false, false, false, Write::NicGate, "EDC_PHY_FW_FCOE", 457},
    {0x40, "Updating Adapter NIC MPI FW... ", false, false, false, Write::NicGate, "MPI_RISC_FW_FCOE", 456},
    {0x07, kFcoeBoot, true, true, false, Write::FcGate, "BOOT_CODE_FCOE", 458},
    {0x01, "Updating Adapter FW... ", false, false, false, Write::FcGate, "UNCPMPRESSED_FW_FCOE", 459},
};

template <size_t N> const Row *find_in(const Row (&rows)[N], uint32_t code)
{
    for (const Row &r : rows)
        if (r.code == code)
            return &r;
    return nullptr;
}

const Row *find_row(CnaFamily f, uint32_t code)
{
    switch (f) {
    case CnaFamily::First:
        return find_in(kFirstRows, code);
    case CnaFamily::V9M:
        return find_in(kV9MRows, code);
    case CnaFamily::Pomet:
        return find_in(kPometRows, code);
    case CnaFamily::Drune:
        return find_in(kDruneRows, code);
    }
    return nullptr;
}

// The sizes of the region list entries a sequence code is written with:
// every entry of the code for the first family, the first one otherwise
// (V9M: the first with a non-zero size).
std::vector<uint32_t> listed_sizes(const CnaLoopInput &in, uint32_t code)
{
    std::vector<uint32_t> sizes;
    if (in.list == nullptr)
        return sizes;
    for (uint32_t i = 0; i < in.list->EntryCount; i++) {
        uint32_t r = in.list->Entry[i].Region, s = in.list->Entry[i].Size;
        if (r != code || (in.family == CnaFamily::V9M && s == 0))
            continue;
        sizes.push_back(s);
        if (in.family != CnaFamily::First)
            break;
    }
    return sizes;
}

// Whether an entry of the table is one the loop writes for this code.
bool entry_fits(const CnaLoopInput &in, const ILT_Region_t *e, uint32_t code)
{
    if (e == nullptr || ilt_region_code(e) != code)
        return false;
    if (!CardTypeComapre(ilt_region_card_type(e), in.card_type))
        return false;
    bool hw = in.family == CnaFamily::Pomet || in.family == CnaFamily::Drune;
    if (hw && !HwRevComapre(in.chip_rev, ilt_region_chip_rev(e)))
        return false;
    return in.request_region == FU_REGION_ALL;
}

bool entry_skipped_for_revision(const CnaLoopInput &in, const Row &row, const ILT_Region_t *e)
{
    return row.chip_rule && ValidateImageChipRevision(e, in.chip_rev) != 0;
}

uint16_t entry_count(const CnaLoopInput &in)
{
    if (in.image == nullptr || !ilt_entries_fit(in.image, in.image_size))
        return 0;
    return ILT_Header_GetNumOfRegionEntries(in.image);
}

// The bytes of an entry's region buffer: its image, and the table behind it.
uint64_t entry_bytes(const CnaLoopInput &in, const Row &row, const ILT_Region_t *e)
{
    return (uint64_t)ilt_region_size(e) + (row.with_ilt ? ILT_Header_GetTableLength(in.image) : 0);
}

bool entry_inside(const CnaLoopInput &in, const Row &row, const ILT_Region_t *e)
{
    uint64_t end = (uint64_t)ilt_region_offset(e) + ilt_region_size(e);
    return end <= in.image_size && (!row.with_ilt || ILT_Header_GetTableLength(in.image) <= in.image_size);
}

SDStatus write_row(const CnaLoopInput &in, const Row &row, uint8_t *buf, uint32_t size, uint16_t *options)
{
    switch (row.write) {
    case Write::Ex3:
        return AppUpdateOptionRomEx3(in.dev, buf, row.code, size, options);
    case Write::Ex2Current:
        return AppUpdateOptionRomEx2(in.dev, buf, row.code, size, *options);
    case Write::Ex2:
        return AppUpdateOptionRomEx2(in.dev, buf, row.code, size, in.disable_reset);
    case Write::NicGate:
        return EthernetUpdateOptionRom(in.dev, buf, row.code, size, in.disable_reset);
    case Write::FcGate:
        return FCUpdateOptionRom(in.dev, buf, row.code, size, in.disable_reset);
    case Write::NicV9M:
        return EthernetUpdateV9MOptionRom(in.dev, buf, row.code, size, in.disable_reset);
    case Write::FcV9M:
        return FCUpdateV9MOptionRom(in.dev, buf, row.code, size, in.disable_reset);
    }
    return kGateRefused;
}

unsigned long long pause_us(const CnaLoopInput &in, uint32_t code)
{
    if (in.family != CnaFamily::First)
        return 5000000ull;
    if (code == 0x07)
        return 2000000ull;
    if (code == 0x40)
        return 11000000ull;
    return 1000000ull;
}

void show_progress(const char *text)
{
    if (bXmlOutPut == 0)
        tavpPrint(text);
}

} // namespace

const char *cna_member_name(CnaFamily family)
{
    switch (family) {
    case CnaFamily::First:
        return "CNAOptionROMRegionUpdate";
    case CnaFamily::V9M:
        return "CNAV9ORevA0ptionROMRegionUpdate";
    case CnaFamily::Pomet:
        return "CNAPometOptionROMRegionUpdate";
    case CnaFamily::Drune:
        return "CNADruneOptionROMRegionUpdate";
    }
    return "";
}

uint16_t cna_required_count(CnaFamily family)
{
    switch (family) {
    case CnaFamily::First:
        return 6;
    case CnaFamily::V9M:
        return 7;
    case CnaFamily::Pomet:
        return 10;
    case CnaFamily::Drune:
        return 9;
    }
    return 0;
}

uint32_t cna_check_entries(const CnaLoopInput &in)
{
    uint16_t n = entry_count(in);
    for (uint32_t s = 0; s < in.seq_len; s++) {
        uint32_t code = in.sequence[s];
        const Row *row = find_row(in.family, code);
        std::vector<uint32_t> sizes = listed_sizes(in, code);
        if (row == nullptr || sizes.empty())
            continue;
        for (uint16_t i = 0; i + 1 < n; i++) {
            const ILT_Region_t *e = ILT_Region_GetRegionByIndex(in.image, i);
            if (!entry_fits(in, e, code))
                continue;
            if (!entry_inside(in, *row, e))
                return FU_ERR_CNA_IMAGE_MODIFY;
            for (uint32_t size : sizes)
                if (entry_bytes(in, *row, e) > size)
                    return FU_ERR_WRITE;
        }
    }
    return 0;
}

CnaLoopResult cna_write_regions(const CnaLoopInput &in)
{
    CnaLoopResult out;
    const char *fn = cna_member_name(in.family);
    uint16_t required = cna_required_count(in.family);
    uint16_t options = in.disable_reset;
    out.reboot = in.disable_reset;
    uint16_t n = entry_count(in);
    char model[128] = {0};
    if (in.dev != nullptr)
        fu_model_text(in.dev, model, sizeof(model));

    for (uint32_t s = 0; s < in.seq_len && !out.failed; s++) {
        uint32_t code = in.sequence[s];
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Flash Update region sequence[%d] = 0x%x", fn, (int)s, code);
        std::vector<uint32_t> sizes = listed_sizes(in, code);
        if (sizes.empty())
            continue;
        if (in.family != CnaFamily::First)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region No=0x%02x Region Size=0x%x (%d)", fn, code, sizes[0],
                           (int)sizes[0]);
        const Row *row = find_row(in.family, code);
        if (row == nullptr)
            continue;
        if (in.family == CnaFamily::First && code == 0x45 && !isEDCUpdateSupported(in.dev))
            continue;
        for (uint16_t i = 0; i + 1 < n && !out.failed; i++) {
            const ILT_Region_t *e = ILT_Region_GetRegionByIndex(in.image, i);
            if (!entry_fits(in, e, code))
                continue;
            if (entry_skipped_for_revision(in, *row, e)) {
                if (code == 0x70)
                    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Chip version not matched (Region No=0x%x Offset=0x%x)", fn,
                                   code, ilt_region_offset(e));
                else
                    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Skipping Region No=0x%x Offset=0x%x", fn, code,
                                   ilt_region_offset(e));
                continue;
            }
            const std::vector<uint8_t> *saved = nullptr;
            if (row->boot_code && in.saved != nullptr) {
                auto it = in.saved->find(code);
                if (it != in.saved->end())
                    saved = &it->second;
            }
            // The first family writes its boot code only over a saved copy.
            if (in.family == CnaFamily::First && row->boot_code && saved == nullptr)
                continue;
            for (uint32_t size : sizes) {
                // Refused before the copy: an entry outside the image or
                // larger than its region (the drivers check this first).
                if (!entry_inside(in, *row, e) || entry_bytes(in, *row, e) > size) {
                    out.failed = true;
                    out.status = entry_inside(in, *row, e) ? FU_ERR_WRITE : FU_ERR_CNA_IMAGE_MODIFY;
                    break;
                }
                uint8_t *buf = new (std::nothrow) uint8_t[size > 0 ? size : 1];
                if (buf == nullptr)
                    continue;
                memset(buf, 0xFF, size);
                uint32_t len = ilt_region_size(e);
                memcpy(buf, in.image + ilt_region_offset(e), len);
                if (row->with_ilt)
                    memcpy(buf + len, in.image, ILT_Header_GetTableLength(in.image));
                if (saved != nullptr &&
                    CorePreserveKZPDefaults(in.dev, saved->data(), (uint32_t)saved->size(), buf, size) != 0) {
                    out.failed = true;
                    if (in.family == CnaFamily::First) {
                        out.status = FU_ERR_CNA_PRESERVE;
                        fu_format(out.text, sizeof(out.text), "Unable to preserve BIOS default area of HBA %u (%s)!",
                                  in.dev->DeviceInstance, model);
                    } else {
                        out.status = FU_ERR_WRITE;
                    }
                    delete[] buf;
                    break;
                }
                show_progress(row->progress);
                SDStatus st = write_row(in, *row, buf, size, &options);
                if (st == SD_ERR_NOT_ACTIVATED && in.family == CnaFamily::Pomet)
                    out.reboot = 1;
                if (in.mark != nullptr)
                    in.mark(st == 0 || st == SD_ERR_NOT_ACTIVATED);
                if (st == 0 || st == SD_ERR_NOT_ACTIVATED) {
                    out.written++;
                    if (in.family == CnaFamily::First)
                        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region 0x%x (%s) successfully updated.", fn, code,
                                       row->name);
                    else
                        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region 0x%x successfully updated (%d of %d).", fn, code,
                                       (int)out.written, (int)required);
                } else {
                    out.failed = true;
                    out.status = st;
                    if (in.family == CnaFamily::First) {
                        fu_format(out.text, sizeof(out.text), "Flash update failed on this HBA %u with error (0x%x) (%s)!",
                                  in.dev->DeviceInstance, st, SDGetErrorString(st));
                        out.status = row->fail_status;
                    }
                }
                core_sleep_us(pause_us(in, code));
                delete[] buf;
                if (out.failed)
                    break;
            }
        }
    }
    return out;
}
