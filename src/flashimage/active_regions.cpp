// Which copy of each duplicated flash region is in force on the chips with
// two region sets: asked of the driver, else worked out from the
// image-status records; and the two region maps (the copy in force, the
// copy to write), each one table.
#include <stdlib.h>
#include <string.h>

#include "flashimage.h"
#include "read_scope.h"

namespace {

const int kActiveRegionsAttempts = 8;
const unsigned long long kActiveRegionsRetryUs = 8000000ULL;

// Mask and generation of a valid record; zeros for a blank or foreign one.
struct RecordState {
    uint32_t mask = 0;
    uint16_t generation = 0;
    uint8_t bitmap = 0;
    uint8_t tool_id = 0;
};

// Reads one image-status region and takes its record's fields when it is
// valid under the signature (0: not validated). 0, -17 or -20.
int32_t read_record(const CoreDevice *dev, uint32_t region, uint32_t signature, RecordState *out)
{
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(IMAGE_STATUS_REGION_SIZE));
    if (buf == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterFlashActiveRegions: Unable to allocate memory!");
        return FI_ERR_NO_MEMORY;
    }
    SDStatus st = SDGetOptionRomEx(dev->DeviceHandle, 0, buf, IMAGE_STATUS_REGION_SIZE, region);
    if (st != SD_OK) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterFlashActiveRegions: Flash Region 0x%x Error 0x%x (%s)", region,
                       st, SDGetErrorString(st));
        CoreFree(buf);
        return FI_ERR_REGION_READ;
    }
    const ImageStatusRecord *rec = reinterpret_cast<const ImageStatusRecord *>(buf);
    *out = RecordState();
    if (signature != 0 && CoreIsImageStatusRegionValid(rec, signature)) {
        out->mask = CoreGetImageStatusMask(rec);
        out->generation = CoreGetImageStatusGenerationNumber(rec);
        out->bitmap = CoreGetImageStatusComponentsBitMap(rec);
        out->tool_id = CoreGetImageStatusToolId(rec);
    }
    CoreFree(buf);
    return 0;
}

uint8_t from_bit(uint8_t bitmap, unsigned bit) { return ((bitmap >> bit) & 1u) ? 2 : 1; }

void set_components(FlashActiveRegions *out, uint8_t bitmap)
{
    out->ActiveBoardConfig = from_bit(bitmap, 0);
    out->ActiveVpdNvram = from_bit(bitmap, 1);
    out->ActiveNpivConfig01 = from_bit(bitmap, 2);
    out->ActiveNpivConfig23 = from_bit(bitmap, 3);
    out->ActiveNVMeParameters = from_bit(bitmap, 4);
}

void set_all_components(FlashActiveRegions *out, uint8_t set)
{
    out->ActiveBoardConfig = out->ActiveVpdNvram = out->ActiveNpivConfig01 = out->ActiveNpivConfig23 =
        out->ActiveNVMeParameters = set;
}

// Regions whose copy follows one area of the active-regions record.
enum class Area { Global, BoardConfig, VpdNvram, Npiv01, Npiv23, NVMe };

uint8_t area_byte(const ActiveRegionsInfo *r, Area a)
{
    switch (a) {
    case Area::Global: return r->ActiveGlobalRegions;
    case Area::BoardConfig: return r->ActiveBoardConfig;
    case Area::VpdNvram: return r->ActiveVpdNvram;
    case Area::Npiv01: return r->ActiveNpivConfig01;
    case Area::Npiv23: return r->ActiveNpivConfig23;
    case Area::NVMe: return r->ActiveNVMeParameters;
    }
    return 0;
}

// The copy in force: the codes of a row give the primary code when the
// area's byte is 1, else the secondary; a chip-kind-25 row keeps its
// primary code on that chip.
struct ActiveRow {
    uint32_t codes[4];
    Area area;
    uint32_t primary, secondary;
    bool k25_fixed;
};

const ActiveRow kActiveRows[] = {
    {{0x01, 0x02}, Area::Global, 0x01, 0x02, false},
    {{0x07, 0x09, 0x0A, 0x11}, Area::Global, 0x07, 0x09, false},
    {{0x13, 0x107}, Area::Global, 0x13, 0x107, true},
    {{0x15, 0x10D}, Area::VpdNvram, 0x15, 0x10D, false},
    {{0x17, 0x10F}, Area::VpdNvram, 0x17, 0x10F, false},
    {{0x29, 0x11E}, Area::Npiv01, 0x29, 0x11E, false},
    {{0x2A, 0x11F}, Area::Npiv01, 0x2A, 0x11F, false},
    {{0x50, 0x115}, Area::Npiv01, 0x50, 0x115, false},
    {{0x51, 0x116}, Area::Npiv01, 0x51, 0x116, false},
    {{0x52, 0x117}, Area::Npiv01, 0x52, 0x117, false},
    {{0x53, 0x118}, Area::Npiv01, 0x53, 0x118, false},
    {{0x5E, 0x120}, Area::Npiv23, 0x5E, 0x120, false},
    {{0x5F, 0x121}, Area::Npiv23, 0x5F, 0x121, false},
    {{0x95, 0x96}, Area::Global, 0x95, 0x96, false},
    {{0xBA}, Area::BoardConfig, 0xBA, 0x10B, true},
    {{0x10B}, Area::BoardConfig, 0xBA, 0x10B, false},
    {{0xCF}, Area::Global, 0xCF, 0x106, false},
    {{0xD1, 0xF1}, Area::Global, 0xD1, 0xF1, false},
    {{0xD2, 0x105}, Area::Global, 0xD2, 0x105, true},
    {{0xD3}, Area::Global, 0xD3, 0xF0, true},
    {{0xF0}, Area::Global, 0xD3, 0xF0, false},
    {{0xD5, 0x111}, Area::VpdNvram, 0xD5, 0x111, false},
    {{0xD7, 0x113}, Area::VpdNvram, 0xD7, 0x113, false},
    {{0xD8, 0x119}, Area::Npiv01, 0xD8, 0x119, false},
    {{0xD9, 0x11A}, Area::Npiv01, 0xD9, 0x11A, false},
    {{0xDA, 0x11B}, Area::Npiv01, 0xDA, 0x11B, false},
    {{0xDB, 0x11C}, Area::Npiv01, 0xDB, 0x11C, false},
    {{0xDF, 0x124}, Area::Global, 0xDF, 0x124, true},
    {{0x101, 0x108}, Area::Global, 0x101, 0x108, false},
    {{0x102, 0x109}, Area::Global, 0x102, 0x109, false},
    {{0x103, 0x10A}, Area::Global, 0x103, 0x10A, false},
    {{0x10C}, Area::VpdNvram, 0x14, 0x10C, false},
    {{0x10E}, Area::VpdNvram, 0x16, 0x10E, false},
    {{0x110}, Area::VpdNvram, 0xD4, 0x110, false},
    {{0x112}, Area::VpdNvram, 0xD6, 0x112, false},
    {{0x125, 0x126}, Area::Global, 0x125, 0x126, false},
    {{0x14E, 0x179}, Area::NVMe, 0x14E, 0x179, false},
};

// The copy to write: `when` of the area's byte gives `then`, else `other`.
struct AlternateRow {
    uint32_t code;
    Area area;
    uint8_t when;
    uint32_t then, other;
};

const AlternateRow kAlternateRows[] = {
    {0x01, Area::Global, 1, 0x02, 0x01},      {0x07, Area::Global, 1, 0x09, 0x07},
    {0x11, Area::Global, 1, 0x0A, 0x11},      {0x13, Area::Global, 1, 0x107, 0x13},
    {0x95, Area::Global, 1, 0x96, 0x95},      {0x96, Area::Global, 1, 0x95, 0x96},
    {0x9E, Area::Global, 1, 0x9F, 0x9E},      {0xBA, Area::BoardConfig, 1, 0x10B, 0xBA},
    {0xCF, Area::Global, 1, 0x106, 0xCF},     {0xD1, Area::Global, 1, 0xF1, 0xD1},
    {0xD2, Area::Global, 1, 0x105, 0xD2},     {0xD3, Area::Global, 1, 0xF0, 0xD3},
    {0xDF, Area::Global, 1, 0x124, 0xDF},     {0x101, Area::Global, 1, 0x108, 0x101},
    {0x102, Area::Global, 1, 0x109, 0x102},   {0x103, Area::Global, 1, 0x10A, 0x103},
    {0x124, Area::Global, 1, 0xDF, 0x124},    {0x125, Area::Global, 1, 0x126, 0x125},
    {0x126, Area::Global, 1, 0x125, 0x126},   {0x14E, Area::NVMe, 1, 0x179, 0x14E},
    {0x179, Area::NVMe, 2, 0x14E, 0x179},
};

} // namespace

uint32_t flash_active_region(uint32_t kind, uint32_t region, const ActiveRegionsInfo *regions)
{
    for (const ActiveRow &row : kActiveRows) {
        for (uint32_t code : row.codes) {
            if (code == 0 || code != region)
                continue;
            if (row.k25_fixed && kind == 25)
                return row.primary;
            return area_byte(regions, row.area) == 1 ? row.primary : row.secondary;
        }
    }
    return region;
}

ZC_EXPORT int32_t CoreGetAdapterFlashActiveRegions(CoreDevice *dev, FlashActiveRegions *out)
{
    if (dev == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterFlashActiveRegions: Adapter not found!");
        return FI_ERR_NO_DEVICE;
    }
    uint32_t kind = CoreGetKZPType(dev);
    if (kind <= 24) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterFlashActiveRegions: Command not supported with HBA %d (%s)",
                       dev->DeviceInstance, dev->DeviceNodeProperty.Model);
        return FI_ERR_FAIL;
    }
    if (out == nullptr)
        return FI_ERR_FAIL;
    // Chip kind 26 keeps image-status regions whose records are not ours to read.
    uint32_t signature = kind == 25 ? IMAGE_STATUS_SIGNATURE_K25 : kind == 27 ? IMAGE_STATUS_SIGNATURE_K27 : 0;
    RecordState p, s;
    int32_t rc = read_record(dev, IMAGE_STATUS_REGION_PRI, signature, &p);
    if (rc == 0)
        rc = read_record(dev, IMAGE_STATUS_REGION_SEC, signature, &s);
    if (rc != 0)
        return rc;
    bool P = p.mask == 1, S = s.mask == 1;
    bool primary_newer = p.generation >= s.generation;
    if (P && !S) {
        out->ActiveGlobalRegions = 1;
        out->Generation = p.generation;
    } else if (S && !P) {
        out->ActiveGlobalRegions = 2;
        out->Generation = s.generation;
    } else {
        out->ActiveGlobalRegions = primary_newer ? 1 : 2;
        out->Generation = primary_newer ? p.generation : s.generation;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetAdapterFlashActiveRegions: Active global regions=%u generation=%u",
                   out->ActiveGlobalRegions, out->Generation);
    if (kind < 27)
        return 0;

    RecordState ap, as;
    rc = read_record(dev, AUX_IMAGE_STATUS_REGION_PRI, IMAGE_STATUS_SIGNATURE_AUX, &ap);
    if (rc == 0)
        rc = read_record(dev, AUX_IMAGE_STATUS_REGION_SEC, IMAGE_STATUS_SIGNATURE_AUX, &as);
    if (rc != 0)
        return rc;
    if (ap.mask == 1 && as.mask == 0) {
        set_components(out, ap.bitmap);
        out->ToolId = ap.tool_id;
    } else if (ap.mask == 0 && as.mask == 1) {
        set_components(out, as.bitmap);
        out->ToolId = as.tool_id;
    } else if (P == S) {
        set_all_components(out, primary_newer ? 1 : 2);
        out->ToolId = primary_newer ? ap.tool_id : as.tool_id;
    } else {
        set_all_components(out, 1);
        out->ToolId = ap.tool_id;
    }
    return 0;
}

namespace {

// The driver's answer, or inside a read scope the port's answer kept there.
SDStatus active_regions_of(uint32_t handle, ActiveRegionsInfo *info)
{
    CoreKeptBytes kept = core_scope_find(CoreKept::ActiveRegions, handle, 0, sizeof(*info));
    if (kept) {
        memcpy(info, kept.data.get(), sizeof(*info));
        return SD_OK;
    }
    const uint64_t writes = core_scope_writes();
    SDStatus st = SDGetActiveRegions(handle, 0, info);
    if (st == SD_OK)
        core_scope_keep_copy(CoreKept::ActiveRegions, handle, 0, info, sizeof(*info), writes);
    return st;
}

} // namespace

ZC_EXPORT uint32_t CoreGetActiveRegions(CoreDevice *dev, ActiveRegionsInfo *regions)
{
    if (dev == nullptr)
        return CORE_FAIL;
    if (CoreGetKZPType(dev) <= 24) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetActiveRegions: Command not supported with HBA  %d(%s)",
                       dev->DeviceInstance, dev->DeviceNodeProperty.Model);
        return CORE_FAIL;
    }
    ActiveRegionsInfo info;
    memset(&info, 0, sizeof(info));
    bool answered = false;
    for (int attempt = 1; attempt <= kActiveRegionsAttempts; attempt++) {
        SDStatus st = active_regions_of(dev->DeviceHandle, &info);
        if (st == SD_OK) {
            if (info.ActiveGlobalRegions != 0)
                answered = true;
            else
                CoreLogMessage(CORE_MSG_DEBUG, "CoreGetActiveRegions: Detected invalid active image status");
            break;
        }
        if (st == SD_ERR_NOT_SUPPORTED)
            break;
        if (st == CORE_FAIL) {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreGetActiveRegions: Command not supported by driver (0x%x - %s)", st,
                           SDGetErrorString(st));
            break;
        }
        // The chip is resetting: ask again a little later.
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetActiveRegions: SDGetActiveRegions() attempt %d returned 0x%x (%s)",
                       attempt, st, SDGetErrorString(st));
        core_sleep_us(kActiveRegionsRetryUs);
    }
    if (!answered) {
        FlashActiveRegions flash;
        memset(&flash, 0, sizeof(flash));
        if (CoreGetAdapterFlashActiveRegions(dev, &flash) == 0) {
            info.ActiveGlobalRegions = flash.ActiveGlobalRegions;
            info.ActiveBoardConfig = flash.ActiveBoardConfig;
            info.ActiveVpdNvram = flash.ActiveVpdNvram;
            info.ActiveNpivConfig01 = flash.ActiveNpivConfig01;
            info.ActiveNpivConfig23 = flash.ActiveNpivConfig23;
            info.ActiveNVMeParameters = flash.ActiveNVMeParameters;
        }
    }
    if (regions == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "CoreGetActiveRegions: Invalid parameter!");
        return CORE_FAIL;
    }
    memcpy(regions, &info, 6);
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetActiveRegions: Global=%u BoardConfig=%u VpdNvram=%u Npiv01=%u Npiv23=%u NVMe=%u",
                   info.ActiveGlobalRegions, info.ActiveBoardConfig, info.ActiveVpdNvram, info.ActiveNpivConfig01,
                   info.ActiveNpivConfig23, info.ActiveNVMeParameters);
    return 0;
}

uint32_t flash_active_region_of(CoreDevice *dev, uint32_t region, FlashActiveRecord *record)
{
    if (dev == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "CoreGetActiveRegion: Adapter not found!");
        return 0;
    }
    uint32_t kind = CoreGetKZPType(dev);
    if (kind <= 24 || region > 0x179)
        return region;
    if (!record->read) {
        memset(&record->info, 0, sizeof(record->info));
        (void)CoreGetActiveRegions(dev, &record->info); // a failure leaves zeros: the secondary codes
        record->read = true;
    }
    return flash_active_region(kind, region, &record->info);
}

ZC_EXPORT uint32_t CoreGetActiveRegion(CoreDevice *dev, uint32_t region)
{
    FlashActiveRecord record;
    return flash_active_region_of(dev, region, &record);
}

ZC_EXPORT uint32_t CoreGetAlternateRegion(uint32_t region, const ActiveRegionsInfo *regions)
{
    ActiveRegionsInfo none;
    memset(&none, 0, sizeof(none));
    const ActiveRegionsInfo *r = regions != nullptr ? regions : &none;
    for (const AlternateRow &row : kAlternateRows)
        if (row.code == region)
            return area_byte(r, row.area) == row.when ? row.then : row.other;
    return region;
}
