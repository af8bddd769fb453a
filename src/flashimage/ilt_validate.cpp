// Validation of a combined image's layout table against an adapter, per
// family: the header validators with their required regions, the
// regions-to-update checks, the region length against the adapter's flash
// layout and the chip-revision rule of every region code.
#include <string.h>

#include "flashimage.h"
#include "ilt.h"

namespace {

const uint32_t kAnyRev[] = {0x00,  0x01,  0x07,  0x11,  0x13,  0x14,  0x16,  0x2E,  0x4F,  0x66,  0x72,
                            0x73,  0x95,  0x96,  0x9E,  0xA2,  0xA4,  0xBA,  0xCF,  0xD2,  0xD3,  0xD4,
                            0xD6,  0xE1,  0xE5,  0x101, 0x102, 0x103, 0x10C, 0x10E, 0x110, 0x112};

const uint32_t kV9MRegions[8] = {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97, 0x81};
const uint32_t kPometRegions[13] = {0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97, 0x81, 0x14, 0x16};
const uint32_t kDruneRegions[10] = {0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xB1, 0xA3, 0x97, 0x81};
const uint32_t kFenokRegions[12] = {0x9E, 0x07, 0xD3, 0xD1, 0x67, 0x01, 0x95, 0x96, 0x14, 0x16, 0xD4, 0xD6};

void fill_list(const char *fn, bool enter, uint32_t *regions, uint32_t slots, const uint32_t *codes,
               uint32_t count)
{
    if (enter)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter...", fn);
    if (regions == nullptr)
        return;
    memset(regions, 0, sizeof(uint32_t) * (size_t)slots);
    for (uint32_t i = 0; i < count && i < slots; i++)
        regions[i] = codes[i];
    for (uint32_t i = 0; i < slots; i++)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: %d: 0x%x", fn, i, regions[i]);
}

const ILT_Region_t *entry(const void *image, uint32_t i)
{
    return reinterpret_cast<const ILT_Region_t *>(ilt_bytes(image) + ILT_ENTRY_SIZE * ((size_t)i + 1));
}

// Region entries 0 to N - 2; 0 for N of 0 or 1.
uint32_t region_entries(const void *image)
{
    uint16_t n = fi_le16(ilt_bytes(image) + 10);
    return n >= 2 ? (uint32_t)n - 1 : 0;
}

struct Family {
    const char *fn;
    const char *slot_name;
    const char *updated_name;
    void (*init)(uint32_t *, uint32_t, uint32_t);
    uint32_t slots;
    bool skip_on_rev0; // V9M: an adapter of chip revision 0 skips the region checks
    bool fc_lines;     // Fenok and Tulp: entry details and a decimal list count
    const char *fail_line;
};

const Family kV9M = {"ValidateILTImageHeader", "pV9MRegionToUpdate", "PRegionToBeUpdated",
                     ILT_InitV9MRegionsToUpdate, 8, true, false,
                     "ValidateILTImageHeader: ValidateImageChipRevision failed with status=%d"};
const Family kPomet = {"ValidatePometILTImageHeader", "pPometRegionToUpdate", "uPometRegionToBeUpdated",
                       ILT_InitPometRegionsToUpdate, 13, false, false,
                       "ValidatePometILTImageHeader: ValidateImageChipRevision failed with status=%d"};
const Family kDrune = {"ValidateDruneILTImageHeader", "pDruneRegionToUpdate", "uDruneRegionToBeUpdated",
                       ILT_InitDruneRegionsToUpdate, 10, false, false,
                       "ValidateDruneILTImageHeader: ValidateImageChipRevision failed with status=%d"};
const Family kFenok = {"ValidateFenokILTImageHeader", "pFenokRegionToUpdate", "uFenokRegionToBeUpdated",
                       ILT_InitFenokSecuredOnlineRegionsToUpdate, 14, false, true,
                       "ValidateFenokILTImageHeader: ValidateFenokILTImageHeader failed with status=%d"};
const Family kTulp = {"ValidateTulpILTImageHeader", "pFenokRegionToUpdate", "uFenokRegionToBeUpdated",
                      ILT_InitTulpOnlineRegionsToUpdate, 20, false, true,
                      "ValidateTulpILTImageHeader: Failed with status=%d"};

void log_header(const char *fn, const void *image)
{
    char version[32];
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT signature OK", fn);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT header size=0x%x", fn, ILT_Header_GetImageHeaderSize(image));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT table version=0x%x", fn, ILT_Header_GetTableVersion(image));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT table length=0x%x", fn, ILT_Header_GetTableLength(image));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT table checkSum=0x%x", fn, ILT_Header_GetTableCheckSum(image));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT image version=%s", fn, ILT_Header_GetImageVersion(image, version));
}

// Steps 7 and 8: every required region the image carries needs one entry
// that fits the adapter's chip revision.
uint32_t check_required(const Family &f, const void *image, uint16_t rev)
{
    uint32_t required[32] = {0};
    uint32_t updated[32] = {0};
    uint32_t n_updated = 0;
    f.init(required, f.slots, rev);
    uint32_t last_examined = 0;
    uint32_t entries = region_entries(image);
    for (uint32_t s = 0; s < f.slots; s++) {
        uint32_t c = required[s];
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s[%d] = 0x%02x", f.fn, f.slot_name, s, c);
        bool accepted = false;
        for (uint32_t i = 0; i < entries; i++) {
            const ILT_Region_t *r = ILT_Region_GetRegionByIndex(image, (uint16_t)i);
            if (r == nullptr) {
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to read ILT from MBI image file!", f.fn);
                return ILT_ERR_ENTRY;
            }
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT Region = 0x%02x", f.fn, ilt_region_code(r));
            if (f.fc_lines) {
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT swapModeCardType = 0x%x", f.fn, ilt_region_card_type(r));
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT region offset = 0x%x", f.fn,
                               (uint16_t)ilt_region_offset(r));
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT region Len = 0x%x", f.fn, (uint16_t)ilt_region_size(r));
            }
            if (ilt_region_code(r) != c || accepted)
                continue;
            last_examined = c;
            uint32_t rc = ValidateImageChipRevision(r, rev);
            if (rc == 0) {
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region 0x%x accepted: image chipRev=0x%x adapter chipRev=0x%x",
                               f.fn, c, ilt_region_chip_rev(r), rev);
                accepted = true;
                if (n_updated < 32)
                    updated[n_updated++] = c;
            } else {
                WEXOLogMessage(CORE_MSG_DEBUG, "%s: Skipping region 0x%x with status=%d", f.fn, c, (int32_t)rc);
            }
        }
        if (last_examined == c && !accepted) {
            WEXOLogMessage(CORE_MSG_DEBUG, f.fail_line, ILT_ERR_CHIP_REVISION);
            return ILT_ERR_CHIP_REVISION;
        }
    }
    for (uint32_t i = 0; i < n_updated; i++)
        if (updated[i] != 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s[%d] = 0x%x", f.fn, f.updated_name, i, updated[i]);
    return ILT_OK;
}

// Steps 9 to 11: the image must serve the adapter's subsystem ids.
uint32_t check_card_type(const Family &f, const void *image, uint16_t ssdid, uint16_t ssvid)
{
    uint16_t lists = ILT_CardType_Header_GetNumOfCardTypeList(image);
    WEXOLogMessage(CORE_MSG_DEBUG, f.fc_lines ? "%s: numberOfCardTypeList=%d" : "%s: numberOfCardTypeList=0x%x",
                   f.fn, lists);
    for (uint16_t i = 0; i < lists; i++) {
        const ILT_CardTypeList_t *l = ILT_CardTypeList_GetCardTypeListByIndex(image, i);
        if (l != nullptr)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: NoEntriesInList=0x%02x", f.fn, fi_le16(ilt_bytes(l) + 2));
    }
    if (ILT_CardTypeList_SearchSignatureInDefaultCardList(image, ssdid, ssvid) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: No matching card type (Signature not OK)", f.fn);
        return ILT_ERR_NOT_SERVED;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Signature OK", f.fn);
    uint32_t type = ILT_CardTypeList_GetMyCardTypeFromCardList(image, ssdid, ssvid);
    if ((type & 0xFFFFu) == 0xFFFFu) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: No matching card type!", f.fn);
        return ILT_ERR_NOT_SERVED;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Current card type=0x%x", f.fn, type);
    return ILT_OK;
}

uint32_t validate_header(const Family &f, uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size,
                         uint32_t chip_rev)
{
    uint16_t rev = (uint16_t)chip_rev;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter...", f.fn);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s:: adapterChipRev=0x%x", f.fn, rev);
    if (image == nullptr || size < ILT_HEADER_SIZE) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Image buffer too small", f.fn);
        return ILT_ERR_NOT_SERVED;
    }
    if (ILT_Header_CompareSignature(image) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT signature not match!", f.fn);
        return ILT_ERR_SIGNATURE;
    }
    log_header(f.fn, image);
    if (!(f.skip_on_rev0 && rev == 0)) {
        if (ILT_Header_IsTableVersionMatched(image, 5) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT table version not match!", f.fn);
            return ILT_ERR_TABLE_VERSION;
        }
        // Entries beyond the buffer cannot be read.
        if (!ilt_entries_fit(image, size)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to read ILT from MBI image file!", f.fn);
            return ILT_ERR_ENTRY;
        }
        uint32_t rc = check_required(f, image, rev);
        if (rc != ILT_OK)
            return rc;
    }
    uint32_t status = ILT_OK;
    if (!ilt_table_fits(image, size)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Card type lists do not fit the image", f.fn);
        status = ILT_ERR_NOT_SERVED;
    } else {
        status = check_card_type(f, image, (uint16_t)ssdid, (uint16_t)ssvid);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: return %d", f.fn, status);
    return status;
}

struct UpdateCheck {
    const char *fn;
    bool v9m;        // looks only when the adapter's chip revision is not 0
    bool seq_line;   // logs the sequence size first
};

uint32_t regions_to_update(const UpdateCheck &u, const void *image, const uint32_t *sequence, uint32_t seq_size,
                           uint32_t chip_rev, uint32_t size)
{
    uint16_t rev = (uint16_t)chip_rev;
    int32_t max = (int32_t)(uint16_t)seq_size - 1;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter...", u.fn);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: adapterChipRev=0x%x", u.fn, rev);
    if (u.seq_line)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: iMaxSeqSize = %d", u.fn, (uint16_t)seq_size);
    uint32_t matched = 0;
    if (image != nullptr) {
        if (size < ILT_HEADER_SIZE || ILT_Header_CompareSignature(image) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT signature not match!", u.fn);
            return ILT_ERR_SIGNATURE;
        }
        if (ILT_Header_IsTableVersionMatched(image, 5) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: ILT table version not match!", u.fn);
            return ILT_ERR_TABLE_VERSION;
        }
        log_header(u.fn, image);
        if (!ilt_entries_fit(image, size)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to read ILT from MBI image file!", u.fn);
            return ILT_ERR_ENTRY;
        }
        uint32_t entries = region_entries(image);
        for (int32_t s = 0; sequence != nullptr && s < max && !(u.v9m && rev == 0); s++) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: flashUpdateSequence %d: RegionNo=0x%02x", u.fn, s, sequence[s]);
            for (uint32_t i = 0; i < entries; i++) {
                uint16_t code = ilt_region_code(entry(image, i));
                if (u.v9m)
                    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Flash Update RegionNo=0x%02x, Image ILT RegionNo=0x%02x",
                                   u.fn, sequence[s], code);
                else
                    WEXOLogMessage(CORE_MSG_DEBUG, "ValidatePometILTImageRegionsToUpdate: Image ILT RegionNo=0x%02x",
                                   code);
                if (code == sequence[s]) {
                    matched++;
                    break;
                }
            }
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: numberOfMatchedRegion=%d, max seq size=%d", u.fn, matched, max);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: return %d", u.fn, 0);
    return ILT_OK;
}

} // namespace

ZC_EXPORT void ILT_InitV9MRegionsToUpdate(uint32_t *regions, uint32_t slots, uint32_t chip_rev)
{
    uint32_t codes[8];
    memcpy(codes, kV9MRegions, sizeof(codes));
    if ((uint16_t)chip_rev == 0x54)
        codes[6] = 0x74;
    fill_list("ILT_InitV9MRegionsToUpdate", false, regions, slots, codes, 8);
}

ZC_EXPORT void ILT_InitPometRegionsToUpdate(uint32_t *regions, uint32_t slots, uint32_t)
{
    fill_list("ILT_InitPometRegionsToUpdate", false, regions, slots, kPometRegions, 13);
}

ZC_EXPORT void ILT_InitDruneRegionsToUpdate(uint32_t *regions, uint32_t slots, uint32_t)
{
    fill_list("ILT_InitDruneRegionsToUpdate", false, regions, slots, kDruneRegions, 10);
}

ZC_EXPORT void ILT_InitFenokSecuredOnlineRegionsToUpdate(uint32_t *regions, uint32_t slots, uint32_t)
{
    fill_list("ILT_InitFenokSecuredOnlineRegionsToUpdate", true, regions, slots, kFenokRegions, 12);
}

ZC_EXPORT void ILT_InitTulpOnlineRegionsToUpdate(uint32_t *regions, uint32_t slots, uint32_t)
{
    fill_list("ILT_InitTulpOnlineRegionsToUpdate", true, regions, slots, kFenokRegions, 12);
}

ZC_EXPORT uint32_t ValidateILTImageHeader(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size,
                                          uint32_t chip_rev)
{
    return validate_header(kV9M, ssdid, ssvid, image, size, chip_rev);
}

ZC_EXPORT uint32_t ValidatePometILTImageHeader(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size,
                                               uint32_t chip_rev)
{
    return validate_header(kPomet, ssdid, ssvid, image, size, chip_rev);
}

ZC_EXPORT uint32_t ValidateDruneILTImageHeader(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size,
                                               uint32_t chip_rev)
{
    return validate_header(kDrune, ssdid, ssvid, image, size, chip_rev);
}

ZC_EXPORT uint32_t ValidateFenokILTImageHeader(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size,
                                               uint32_t chip_rev)
{
    return validate_header(kFenok, ssdid, ssvid, image, size, chip_rev);
}

ZC_EXPORT uint32_t ValidateTulpILTImageHeader(uint32_t ssdid, uint32_t ssvid, const void *image, uint32_t size,
                                              uint32_t chip_rev)
{
    return validate_header(kTulp, ssdid, ssvid, image, size, chip_rev);
}

ZC_EXPORT uint32_t ValidateILTImageRegionsToUpdate(const void *image, const uint32_t *sequence, uint32_t seq_size,
                                                   uint32_t chip_rev, uint32_t size)
{
    return regions_to_update({"ValidateILTImageRegionsToUpdate", true, false}, image, sequence, seq_size, chip_rev,
                             size);
}

ZC_EXPORT uint32_t ValidatePometILTImageRegionsToUpdate(const void *image, const uint32_t *sequence,
                                                        uint32_t seq_size, uint32_t chip_rev, uint32_t size)
{
    return regions_to_update({"ValidatePometILTImageRegionsToUpdate", false, false}, image, sequence, seq_size,
                             chip_rev, size);
}

ZC_EXPORT uint32_t ValidateDruneILTImageRegionsToUpdate(const void *image, const uint32_t *sequence,
                                                        uint32_t seq_size, uint32_t chip_rev, uint32_t size)
{
    return regions_to_update({"ValidateDruneILTImageRegionsToUpdate", false, true}, image, sequence, seq_size,
                             chip_rev, size);
}

ZC_EXPORT uint32_t ValidateFenokILTImageRegionsToUpdate(const void *image, const uint32_t *sequence,
                                                        uint32_t seq_size, uint32_t chip_rev, uint32_t size)
{
    return regions_to_update({"ValidateFenokILTImageRegionsToUpdate", false, true}, image, sequence, seq_size,
                             chip_rev, size);
}

ZC_EXPORT uint32_t ValidateTulpILTImageRegionsToUpdate(const void *image, const uint32_t *sequence,
                                                       uint32_t seq_size, uint32_t chip_rev, uint32_t size)
{
    return regions_to_update({"ValidateTulpILTImageRegionsToUpdate", false, true}, image, sequence, seq_size,
                             chip_rev, size);
}

ZC_EXPORT uint32_t ValidateILTRegionLen(const void *image, uint32_t region, uint32_t flt_size, uint32_t size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateILTRegionLen: Enter...");
    uint32_t rc = 0;
    if (image != nullptr && size >= ILT_HEADER_SIZE && region_entries(image) != 0) {
        if (!ilt_entries_fit(image, size)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "ValidateILTRegionLen: Unable to read ILT from MBI image file!");
            rc = ILT_ERR_ENTRY;
        } else {
            uint32_t entries = region_entries(image);
            WEXOLogMessage(CORE_MSG_DEBUG, "ValidateImageChipRevision: ILT Region Count=%d", entries);
            for (uint32_t i = 0; i < entries; i++) {
                const ILT_Region_t *r = entry(image, i);
                WEXOLogMessage(CORE_MSG_DEBUG, "ValidateImageChipRevision: ILT Region low=0x%x, hi=0x%x offset=0x%x",
                               ilt_region_off_low(r), ilt_region_off_high(r), ilt_region_offset(r));
                WEXOLogMessage(CORE_MSG_DEBUG, "ValidateILTRegionLen: ILT Region=0x%x  Size=0x%x", ilt_region_code(r),
                               ilt_region_size(r));
                if (ilt_region_code(r) != region)
                    continue;
                WEXOLogMessage(CORE_MSG_DEBUG, "ValidateILTRegionLen: FLT Region=0x%x Size=0x%x, ILT Region=0X%x Size=0x%x",
                               region, flt_size, ilt_region_code(r), ilt_region_size(r));
                if (ilt_region_size(r) > flt_size) {
                    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateILTRegionLen: Incorrect region size!!!");
                    rc = ILT_REGION_TOO_LARGE;
                }
                break;
            }
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateILTRegionLen: returns %d", (int32_t)rc);
    return rc;
}

ZC_EXPORT uint32_t ValidateImageChipRevision(const ILT_Region_t *entry, uint32_t chip_rev)
{
    static const char *fn = "ValidateImageChipRevision";
    uint16_t a = (uint16_t)chip_rev;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Adapter chip revision=0x%x", fn, a);
    if (entry == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region No=0x%x Ret=%d", fn, 7, -3);
        return ILT_REV_MISMATCH;
    }
    uint16_t code = ilt_region_code(entry), r = ilt_region_chip_rev(entry);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region No=0x%x Image chipRev=0x%x", fn, code, r);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: SwapModeCardType=0x%x", fn, ilt_region_card_type(entry));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region low=0x%x, hi=0x%x", fn, ilt_region_off_low(entry),
                   ilt_region_off_high(entry));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region offset=0x%x len=0x%x", fn, ilt_region_offset(entry),
                   ilt_region_size(entry));
    uint32_t rc = ILT_REV_MISMATCH;
    bool again = false;
    switch (code) {
    case 0xD1: {
        uint16_t kind = ilt_region_card_type(entry);
        WEXOLogMessage(CORE_MSG_DEBUG, kind <= 1   ? "%s: Fenok PEP OP Firmware"
                                       : kind == 2 ? "%s: Brandol PEP OP Firmware"
                                                   : "%s: Unknown OP Firmware",
                       fn);
        rc = 0;
        break;
    }
    case 0x70:
        again = true;
        rc = r == 0 ? 0 : a == 0 ? ILT_CRB_ON_REV0 : r == a ? 0 : ILT_REV_MISMATCH;
        break;
    case 0x74:
        again = true;
        if (r == 0)
            rc = a == 0x54 ? 0 : ILT_FW_REV_MISMATCH;
        else
            rc = a != 0x54 ? ILT_REV_MISMATCH : r == 0x54 ? 0 : ILT_FW_REV_MISMATCH;
        break;
    case 0x97:
        again = true;
        rc = r == 0 ? 0 : a < 0x58 ? ILT_FW_REV_MISMATCH : r == a ? 0 : ILT_REV_MISMATCH;
        break;
    case 0xA3:
        again = true;
        rc = r == 0 ? 0 : ILT_MINIDUMP_WITH_REV;
        break;
    case 0xB1:
        again = true;
        rc = r == 0 ? 0 : ILT_RESET_WITH_REV;
        break;
    default:
        for (uint32_t c : kAnyRev)
            if (c == code)
                rc = 0;
        break;
    }
    if (again)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region No=0x%x Image chipRev=0x%x", fn, code, r);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region No=0x%x Ret=%d", fn, code, (int32_t)rc);
    return rc;
}
