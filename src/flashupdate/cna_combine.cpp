// The converged adapters' update buffer: the entries of a combined image
// that fit the adapter placed by the family's region steps, then the
// time-stamped layout table at the start; and the flash layout readers.
#include <stdlib.h>
#include <string.h>

#include <fcm/zastrel_ids.h>

#include "../flashimage/bootcode.h"
#include "../flashimage/flashimage.h"
#include "../flashimage/ilt.h"
#include "../templates/templates.h"
#include "cna_combine.h"
#include "cna_steps.h"

namespace {

typedef int32_t (*Dispatcher)(uint8_t *, const ILT_Region_t *, const uint8_t *, SubsysInfoRecord, uint32_t);

// A step's result as the dispatcher's code.
int32_t code_of(uint32_t placed, int32_t failure) { return placed != 0 ? 0 : failure; }

int32_t unknown(const char *fn)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unrecognized Image Type...\n", fn);
    return 0;
}

// Pomet and Drune: a CRB initialisation entry of another revision is
// passed over (and still counted by the loop).
int32_t crb_init(uint8_t *b, const ILT_Region_t *e, const uint8_t *img, const SubsysInfoRecord &r, uint32_t size)
{
    uint16_t rev = ilt_region_chip_rev(e);
    if (rev != 0 && rev != r.ChipRevision)
        return 0;
    return code_of(UpdateCNACRBInitRegion(b, img, e, size), -17);
}

int32_t combine_loop(const char *fn, uint8_t *buffer, const uint8_t *image, int16_t card_type, bool hw_rev,
                     uint16_t chip_rev, const SubsysInfoRecord &record, uint32_t size, Dispatcher dispatch)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: for cardtype %d", fn, card_type);
    if (buffer == nullptr || image == nullptr || !ilt_entries_fit(image, size))
        return 0;
    int32_t count = 0;
    int16_t n = (int16_t)ILT_Header_GetNumOfRegionEntries(image);
    for (int16_t i = 0; i < n - 1; i++) {
        const ILT_Region_t *e = ILT_Region_GetRegionByIndex(image, (uint16_t)i);
        if (e == nullptr || !CardTypeComapre(ilt_region_card_type(e), (uint16_t)card_type))
            continue;
        if (hw_rev && !HwRevComapre(chip_rev, ilt_region_chip_rev(e)))
            continue;
        uint8_t rc = (uint8_t)dispatch(buffer, e, image, record, size);
        if (rc != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Update failed!", fn);
            return rc;
        }
        count++;
    }
    UdpateTimeStamp(buffer, image, size);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: combined/updated %d images for cardtype %d", fn, count, card_type);
    return count;
}

} // namespace

ZC_EXPORT int32_t CombineImage(uint8_t *b, const ILT_Region_t *e, const uint8_t *img, SubsysInfoRecord r,
                               uint32_t size)
{
    if (e == nullptr)
        return 0;
    switch (ilt_region_code(e)) {
    case 0x01:
        return code_of(UpdateFirmware(b, img, e, size), -21);
    case 0x07:
        return code_of(UpdateFCoEBootCode(b, img, e, ZDEV_CNA_FIRST_FCOE, r, size), -20);
    case 0x2E:
        return code_of(UpdateNICBootCode(b, img, e, size), -17);
    case 0x40:
        return code_of(UpdateFirmware(b, img, e, size), -18);
    case 0x41:
        return code_of(UpdateMPIConfigParams(b, img, e, size), -22);
    case 0x45:
        return code_of(UpdateFirmware(b, img, e, size), -19);
    }
    return unknown("CombineImage");
}

ZC_EXPORT int32_t CombineV9MImage(uint8_t *b, const ILT_Region_t *e, const uint8_t *img, SubsysInfoRecord r,
                                  uint32_t size)
{
    if (e == nullptr)
        return 0;
    uint16_t code = ilt_region_code(e);
    WEXOLogMessage(CORE_MSG_DEBUG, "CombineV9MImage: Region no=0x%x chipRev=0x%x", code, ilt_region_chip_rev(e));
    switch (code) {
    case 0x07:
        return code_of(UpdateV9MFCoEBootCode(b, img, e, ZDEV_CNA_V9M_FCOE, r, size), -20);
    case 0x2E:
        return code_of(UpdateV9MNICBootCode(b, img, e, size), -17);
    case 0x4F:
        return code_of(UpdateV9MiSCSIBootCode(b, img, e, ZDEV_ISCSI_V9M, r, size), -23);
    case 0x70:
        return code_of(UpdateCNACRBInitRegion(b, img, e, size), -17);
    case 0x71:
        return code_of(UpdateV9MBoardConfigRegion(b, img, e, size), -17);
    case 0x72:
        return code_of(UpdateCNABootLoaderRegion(b, img, e, size), -17);
    case 0x73:
        return code_of(UpdateCNAPegTuneRegion(b, img, e, size), -17);
    case 0x74:
    case 0x97:
        return code_of(UpdateCNAFirmware(b, img, e, size), -21);
    case 0x78:
    case 0x79:
        return code_of(UpdateV9MNICBootCode(b, img, e, size), -20);
    case 0x7A:
    case 0x7B:
        return code_of(UpdateV9MNICPartition(b, img, e, size), -20);
    case 0x7C:
    case 0x7D:
        return code_of(UpdateV9MiSCSIBootCode(b, img, e, ZDEV_ISCSI_V9M, r, size), -20);
    case 0x7E:
    case 0x7F:
        return code_of(UpdateV9MFCoEBootCode(b, img, e, ZDEV_CNA_V9M_FCOE, r, size), -20);
    }
    return unknown("CombineV9MImage");
}

ZC_EXPORT int32_t CombinePometImage(uint8_t *b, const ILT_Region_t *e, const uint8_t *img, SubsysInfoRecord r,
                                    uint32_t size)
{
    if (e == nullptr)
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "CombinePometImage: Region no=0x%x chipRev=0x%x (adapter 0x%x)",
                   ilt_region_code(e), ilt_region_chip_rev(e), r.ChipRevision);
    switch (ilt_region_code(e)) {
    case 0x01:
    case 0x97:
    case 0xA4:
        return code_of(UpdateCNAFirmware(b, img, e, size), -21);
    case 0x07:
        return code_of(UpdateCNAFCoEBootCode(b, img, e, ZDEV_FU_POMET_FC, r, size), -20);
    case 0x2E:
        return code_of(UpdateCNANICBootCode(b, img, e, ZDEV_CNA_POMET_NIC, r, size), -17);
    case 0x4F:
        return code_of(UpdateCNAiSCSIBootCode(b, img, e, ZDEV_ISCSI_POMET, r, size), -23);
    case 0x70:
        return crb_init(b, e, img, r, size);
    case 0x72:
        return code_of(UpdateCNABootLoaderRegion(b, img, e, size), -17);
    case 0x73:
        return code_of(UpdateCNAPegTuneRegion(b, img, e, size), -17);
    case 0xA2:
        return code_of(UpdateCNAFCoEBootCode(b, img, e, ZDEV_CNA_POMET_FCOE, r, size), -20);
    }
    return unknown("CombinePometImage");
}

ZC_EXPORT int32_t CombineDruneImage(uint8_t *b, const ILT_Region_t *e, const uint8_t *img, SubsysInfoRecord r,
                                    uint32_t size)
{
    if (e == nullptr)
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "CombineDruneImage: Region no=0x%x chipRev=0x%x (adapter 0x%x)",
                   ilt_region_code(e), ilt_region_chip_rev(e), r.ChipRevision);
    switch (ilt_region_code(e)) {
    case 0x2E:
        return code_of(UpdateCNANICBootCode(b, img, e, ZDEV_CNA_DRUNE_NIC, r, size), -17);
    case 0x4F:
        return code_of(UpdateCNAiSCSIBootCode(b, img, e, ZDEV_ISCSI_DRUNE, r, size), -23);
    case 0x70:
        return crb_init(b, e, img, r, size);
    case 0x72:
        return code_of(UpdateCNABootLoaderRegion(b, img, e, size), -17);
    case 0x73:
        return code_of(UpdateCNAPegTuneRegion(b, img, e, size), -17);
    case 0x97:
    case 0xA4:
        return code_of(UpdateCNAFirmware(b, img, e, size), -21);
    case 0xA2:
        return code_of(UpdateCNAFCoEBootCode(b, img, e, ZDEV_CNA_DRUNE_FCOE, r, size), -20);
    case 0xA3:
        return code_of(UpdateMiniDumpTemplates(b, img, e, size), -25);
    case 0xB1:
        return code_of(UpdateResetSequence(b, img, e, size), -24);
    }
    return unknown("CombineDruneImage");
}

ZC_EXPORT int32_t CombineImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t, int16_t card_type,
                                                 SubsysInfoRecord record, uint32_t size)
{
    return combine_loop("CombineImageComponentsInBuffer", buffer, image, card_type, false, 0, record, size,
                        CombineImage);
}

ZC_EXPORT int32_t CombineV9MImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t,
                                                    int16_t card_type, SubsysInfoRecord record, uint32_t size)
{
    return combine_loop("CombineV9MImageComponentsInBuffer", buffer, image, card_type, false, 0, record, size,
                        CombineV9MImage);
}

ZC_EXPORT int32_t CombinePometImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t,
                                                      int16_t card_type, uint16_t chip_rev, SubsysInfoRecord record,
                                                      uint32_t size)
{
    return combine_loop("CombinePometImageComponentsInBuffer", buffer, image, card_type, true, chip_rev, record,
                        size, CombinePometImage);
}

ZC_EXPORT int32_t CombineDruneImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t,
                                                      int16_t card_type, uint16_t chip_rev, SubsysInfoRecord record,
                                                      uint32_t size)
{
    return combine_loop("CombineDruneImageComponentsInBuffer", buffer, image, card_type, true, chip_rev, record,
                        size, CombineDruneImage);
}

// The flash layout readers.

namespace {

const uint32_t kBootBuffer = 0x80000;
const uint32_t kLayoutSize = 4096;

uint32_t create_layout(const char *fn, uint32_t handle, uint32_t **table, uint32_t offset, uint32_t length,
                       uint32_t (*check_locator)(const void *), bool fill_table)
{
    if (table == nullptr)
        return FLT_ERR_BOOTCODE_BUFFER;
    *table = nullptr;
    uint8_t *boot = static_cast<uint8_t *>(malloc(kBootBuffer));
    if (boot == nullptr)
        return FLT_ERR_BOOTCODE_BUFFER;
    memset(boot, 0xFF, kBootBuffer);
    uint32_t rc = 0;
    uint32_t *flt = nullptr;
    if (SDGetOptionRomOffset(handle, 0, boot, offset, length) != SD_OK) {
        rc = FLT_ERR_BOOTCODE_READ;
    } else {
        const uint8_t *end = GetBootCodeEnd(boot, kBootBuffer);
        if (end == nullptr) {
            rc = FLT_ERR_BOOTCODE_INVALID;
        } else if (end + 16 > boot + kBootBuffer || check_locator(end) == 0) {
            rc = FLT_ERR_INVALID_FLTDS;
        } else {
            uint32_t at = HLPR_GetDoubleWord((uint16_t)(end[4] | end[5] << 8), (uint16_t)(end[6] | end[7] << 8));
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: FLT offset = 0x%08X", fn, at);
            flt = static_cast<uint32_t *>(malloc(kLayoutSize));
            if (flt != nullptr && fill_table)
                memset(flt, 0xFF, kLayoutSize);
            if (flt == nullptr || SDGetOptionRomOffset(handle, 0, flt, at, kLayoutSize) != SD_OK)
                rc = FLT_ERR_LAYOUT_READ;
            else if (ValidateFlashLayout(reinterpret_cast<const uint16_t *>(flt)) == 0)
                rc = FLT_ERR_INVALID_FLT;
        }
    }
    free(boot);
    if (rc != 0) {
        free(flt);
        return rc;
    }
    *table = flt;
    return 0;
}

} // namespace

ZC_EXPORT uint32_t CreateFlashLayout(uint32_t handle, uint64_t, uint32_t **table)
{
    return create_layout("CreateFlashLayout", handle, table, 0x200000, kBootBuffer, ValidateFLTLocator, false);
}

ZC_EXPORT uint32_t CreateV9MFlashLayout(uint32_t handle, uint64_t, uint32_t **table)
{
    return create_layout("CreateV9MFlashLayout", handle, table, 0x80000, 0x10000, ValidateV9MFLTLocator, true);
}
