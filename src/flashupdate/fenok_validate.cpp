// What the Fenok updates check before they write: the image against the
// adapter (layout table, header, card type, components), the combining
// into the update buffer, and every entry the region step copies inside
// the image and its region; and the statuses and texts of the failures.
#include <string.h>

#include "../cli/state/option_state.h"
#include "../flashimage/ilt.h"
#include "fenok_update.h"
#include "fu_internal.h"

namespace {

// The codes the region step writes and those that need the chip revision.
const uint32_t kWritten[] = {0x9E, 0x07, 0xE1, 0xD3, 0xD1, 0x66, 0x01};
const uint32_t kRevisionGated[] = {0xE1, 0xD3, 0xD1, 0x66, 0x01};

template <size_t N> bool listed(const uint32_t (&codes)[N], uint32_t code)
{
    for (uint32_t c : codes)
        if (c == code)
            return true;
    return false;
}

bool fits_adapter(const ILT_Region_t *e, const FenokValidation &v)
{
    return e != nullptr && CardTypeComapre(ilt_region_card_type(e), (uint16_t)v.card_type) &&
           HwRevComapre(v.record.ChipRevision, ilt_region_chip_rev(e));
}

bool inside(const ILT_Region_t *e, uint32_t size)
{
    return (uint64_t)ilt_region_offset(e) + ilt_region_size(e) <= size;
}

// Every entry the combining copies lies inside the image.
bool entries_inside(const FenokValidation &v)
{
    uint32_t n = ILT_Header_GetNumOfRegionEntries(v.image);
    for (uint32_t i = 0; i + 1 < n; i++) {
        const ILT_Region_t *e = ILT_Region_GetRegionByIndex(v.image, (uint16_t)i);
        if (fits_adapter(e, v) && !inside(e, v.size)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: Region 0x%x (offset 0x%x size 0x%x) outside the image!",
                           ilt_region_code(e), ilt_region_offset(e), ilt_region_size(e));
            return false;
        }
    }
    return true;
}

// The region step's entries of a code fit its listed size: 0 or -4.
uint32_t entries_fit_region(const FenokValidation &v, uint32_t code, uint32_t region_size)
{
    if (!fenok_written_code(code))
        return 0;
    uint32_t n = ILT_Header_GetNumOfRegionEntries(v.combined);
    uint32_t table = code == 0x07 ? ILT_Header_GetTableLength(v.combined) : 0;
    for (uint32_t i = 0; i + 1 < n; i++) {
        const ILT_Region_t *e = ILT_Region_GetRegionByIndex(v.combined, (uint16_t)i);
        if (!fits_adapter(e, v) || ilt_region_code(e) != code)
            continue;
        if ((uint64_t)ilt_region_size(e) + table > region_size) {
            WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: Region 0x%x data 0x%x (+0x%x) larger than 0x%x!", code,
                           ilt_region_size(e), table, region_size);
            return ILT_REGION_TOO_LARGE;
        }
    }
    return 0;
}

void failed(FenokValidation &v)
{
    if (bXmlOutPut == 0)
        tavpDiagnosticsPrint("Failed");
    v.failed_printed = true;
}

} // namespace

bool fenok_written_code(uint32_t code) { return listed(kWritten, code); }

bool fenok_revision_gated(uint32_t code) { return listed(kRevisionGated, code); }

uint32_t fenok_layout_size(const OptionRomRegionInfo *layout, uint32_t region)
{
    if (layout == nullptr)
        return 0;
    for (uint32_t i = 0; i < layout->EntryCount; i++)
        if (layout->Entry[i].Region == region)
            return layout->Entry[i].Size;
    return 0;
}

void fenok_image_in_file(const std::vector<uint8_t> &file, size_t *offset, uint32_t *size)
{
    // A header shorter than the PLDM package's fixed part is not looked at.
    const size_t kPldmProbe = 64;
    size_t skip = 0;
    if (file.size() >= kPldmProbe && CoreIsPLDMFwImage(file.data()) != 0) {
        skip = CoreGetPLDMFwImageHeaderSize(file.data());
        if (skip > file.size())
            skip = file.size();
        WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: PLDM firmware package header of 0x%zx bytes skipped", skip);
    }
    *offset = skip;
    *size = (uint32_t)(file.size() - skip);
}

uint32_t fenok_validate_image(FenokValidation &v)
{
    const SubsysInfoRecord &r = v.record;
    uint16_t ssdid = (uint16_t)r.SubsysDeviceId, ssvid = (uint16_t)r.SubsysVendorId;
    uint32_t rc = ValidateFenokILTImageRegionsToUpdate(v.image, v.sequence, FENOK_SEQUENCE_LENGTH - 1, r.ChipRevision,
                                                       v.size);
    if (rc == 0)
        rc = ValidateFenokILTImageHeader(ssdid, ssvid, v.image, v.size, r.ChipRevision);
    if (rc != 0) {
        failed(v);
        return rc;
    }
    uint32_t card = ILT_PometCardTypeList_GetMyCardTypeFromCardList(v.image, ssdid, ssvid);
    if (card == 0xFFFFFFFFu) {
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "FenokFlashUpdate: Unable to find card type that matches current adapter (ssdid=0x%x ssvid=0x%x)!",
                       ssdid, ssvid);
        failed(v);
        return FU_ERR_FENOK_CARD_TYPE;
    }
    v.card_type = (int16_t)card;
    v.count = (int8_t)HowManyImagesForCardTypeGeneric(v.image, card, r.ChipRevision);
    WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: %d images for card type 0x%x", v.count, card);
    if (!entries_inside(v)) {
        failed(v);
        return FU_ERR_FENOK_IMAGE_MODIFY;
    }
    int8_t validated = (int8_t)ValidateFenokImageComponents(v.image, (uint32_t)v.count, card, v.versions, r, v.size);
    if (validated != v.count) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: %d of %d components valid", validated, v.count);
        failed(v);
        return FU_ERR_FENOK_COMPONENTS;
    }
    uint32_t combined = CombineFenokImageComponentsInBuffer(v.combined, v.image, (uint32_t)v.count, v.card_type,
                                                            r.ChipRevision, r, v.size);
    if ((uint16_t)combined != (uint16_t)v.count) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FenokFlashUpdate: Failed to modify all images!");
        failed(v);
        return FU_ERR_FENOK_IMAGE_MODIFY;
    }
    for (uint32_t s = 0; s < FENOK_SEQUENCE_LENGTH; s++) {
        uint32_t code = v.sequence[s];
        uint32_t region = GetActualRegionToUpdate(code, nullptr, v.image_set);
        uint32_t size = fenok_layout_size(v.layout, region);
        if (code == 0 || size == 0)
            continue;
        rc = ValidateILTRegionLen(v.combined, code, size, v.size);
        if (rc == 0)
            rc = entries_fit_region(v, code, size);
        if (rc != 0)
            return rc;
    }
    return 0;
}
