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

} // namespace

namespace {

typedef uint32_t (*PlainStep)(uint8_t *, const uint8_t *, const ILT_Region_t *, uint32_t);
typedef uint32_t (*BootStep)(uint8_t *, const uint8_t *, const ILT_Region_t *, uint16_t, SubsysInfoRecord, uint32_t);

// One region code of a family: its step (plain, or boot code with the PCI
// function's device id) and the code a failed step answers.
struct Dispatch {
    uint16_t code;
    PlainStep plain;
    BootStep boot;
    uint16_t device_id;
    int32_t failure;
};

const Dispatch kFirst[] = {
    {0x01, UpdateFirmware, nullptr, 0, -21},
    {0x07, nullptr, UpdateFCoEBootCode, ZDEV_CNA_FIRST_FCOE, -20},
    {0x2E, UpdateNICBootCode, nullptr, 0, -17},
    {0x40, UpdateFirmware, nullptr, 0, -18},
    {0x41, UpdateMPIConfigParams, nullptr, 0, -22},
    {0x45, UpdateFirmware, nullptr, 0, -19},
};

const Dispatch kV9M[] = {
    {0x07, nullptr, UpdateV9MFCoEBootCode, ZDEV_CNA_V9M_FCOE, -20},
    {0x2E, UpdateV9MNICBootCode, nullptr, 0, -17},
    {0x4F, nullptr, UpdateV9MiSCSIBootCode, ZDEV_ISCSI_V9M, -23},
    {0x70, UpdateCNACRBInitRegion, nullptr, 0, -17},
    {0x71, UpdateV9MBoardConfigRegion, nullptr, 0, -17},
    {0x72, UpdateCNABootLoaderRegion, nullptr, 0, -17},
    {0x73, UpdateCNAPegTuneRegion, nullptr, 0, -17},
    {0x74, UpdateCNAFirmware, nullptr, 0, -21},
    {0x78, UpdateV9MNICBootCode, nullptr, 0, -20},
    {0x79, UpdateV9MNICBootCode, nullptr, 0, -20},
    {0x7A, UpdateV9MNICPartition, nullptr, 0, -20},
    {0x7B, UpdateV9MNICPartition, nullptr, 0, -20},
    {0x7C, nullptr, UpdateV9MiSCSIBootCode, ZDEV_ISCSI_V9M, -20},
    {0x7D, nullptr, UpdateV9MiSCSIBootCode, ZDEV_ISCSI_V9M, -20},
    {0x7E, nullptr, UpdateV9MFCoEBootCode, ZDEV_CNA_V9M_FCOE, -20},
    {0x7F, nullptr, UpdateV9MFCoEBootCode, ZDEV_CNA_V9M_FCOE, -20},
    {0x97, UpdateCNAFirmware, nullptr, 0, -21},
};

// 0x70 of these two goes through crb_init.
const Dispatch kPomet[] = {
    {0x01, UpdateCNAFirmware, nullptr, 0, -21},
    {0x07, nullptr, UpdateCNAFCoEBootCode, ZDEV_FU_POMET_FC, -20},
    {0x2E, nullptr, UpdateCNANICBootCode, ZDEV_CNA_POMET_NIC, -17},
    {0x4F, nullptr, UpdateCNAiSCSIBootCode, ZDEV_ISCSI_POMET, -23},
    {0x72, UpdateCNABootLoaderRegion, nullptr, 0, -17},
    {0x73, UpdateCNAPegTuneRegion, nullptr, 0, -17},
    {0x97, UpdateCNAFirmware, nullptr, 0, -21},
    {0xA2, nullptr, UpdateCNAFCoEBootCode, ZDEV_CNA_POMET_FCOE, -20},
    {0xA4, UpdateCNAFirmware, nullptr, 0, -21},
};

const Dispatch kDrune[] = {
    {0x2E, nullptr, UpdateCNANICBootCode, ZDEV_CNA_DRUNE_NIC, -17},
    {0x4F, nullptr, UpdateCNAiSCSIBootCode, ZDEV_ISCSI_DRUNE, -23},
    {0x72, UpdateCNABootLoaderRegion, nullptr, 0, -17},
    {0x73, UpdateCNAPegTuneRegion, nullptr, 0, -17},
    {0x97, UpdateCNAFirmware, nullptr, 0, -21},
    {0xA2, nullptr, UpdateCNAFCoEBootCode, ZDEV_CNA_DRUNE_FCOE, -20},
    {0xA3, UpdateMiniDumpTemplates, nullptr, 0, -25},
    {0xA4, UpdateCNAFirmware, nullptr, 0, -21},
    {0xB1, UpdateResetSequence, nullptr, 0, -24},
};

template <size_t N>
int32_t dispatch(const char *fn, const Dispatch (&rows)[N], bool crb_rule, uint8_t *b, const ILT_Region_t *e,
                 const uint8_t *img, const SubsysInfoRecord &r, uint32_t size)
{
    if (e == nullptr)
        return 0;
    uint16_t code = ilt_region_code(e);
    if (crb_rule && code == 0x70)
        return crb_init(b, e, img, r, size);
    for (const Dispatch &d : rows)
        if (d.code == code)
            return code_of(d.plain != nullptr ? d.plain(b, img, e, size) : d.boot(b, img, e, d.device_id, r, size),
                           d.failure);
    return unknown(fn);
}

} // namespace

int32_t cna_combine_loop(const char *fn, uint8_t *buffer, const uint8_t *image, int16_t card_type, bool hw_rev,
                         uint16_t chip_rev, const SubsysInfoRecord &record, uint32_t size, CnaDispatcher dispatch,
                         bool log_entries)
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
        if (log_entries)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region 0x%X Card type 0x%X", fn, ilt_region_code(e),
                           ilt_region_card_type(e));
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

ZC_EXPORT int32_t CombineImage(uint8_t *b, const ILT_Region_t *e, const uint8_t *img, SubsysInfoRecord r,
                               uint32_t size)
{
    return dispatch("CombineImage", kFirst, false, b, e, img, r, size);
}

ZC_EXPORT int32_t CombineV9MImage(uint8_t *b, const ILT_Region_t *e, const uint8_t *img, SubsysInfoRecord r,
                                  uint32_t size)
{
    if (e != nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "CombineV9MImage: Region no=0x%x chipRev=0x%x", ilt_region_code(e),
                       ilt_region_chip_rev(e));
    return dispatch("CombineV9MImage", kV9M, false, b, e, img, r, size);
}

ZC_EXPORT int32_t CombinePometImage(uint8_t *b, const ILT_Region_t *e, const uint8_t *img, SubsysInfoRecord r,
                                    uint32_t size)
{
    if (e != nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "CombinePometImage: Region no=0x%x chipRev=0x%x (adapter 0x%x)",
                       ilt_region_code(e), ilt_region_chip_rev(e), r.ChipRevision);
    return dispatch("CombinePometImage", kPomet, true, b, e, img, r, size);
}

ZC_EXPORT int32_t CombineDruneImage(uint8_t *b, const ILT_Region_t *e, const uint8_t *img, SubsysInfoRecord r,
                                    uint32_t size)
{
    if (e != nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "CombineDruneImage: Region no=0x%x chipRev=0x%x (adapter 0x%x)",
                       ilt_region_code(e), ilt_region_chip_rev(e), r.ChipRevision);
    return dispatch("CombineDruneImage", kDrune, true, b, e, img, r, size);
}

ZC_EXPORT int32_t CombineImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t, int16_t card_type,
                                                 SubsysInfoRecord record, uint32_t size)
{
    return cna_combine_loop("CombineImageComponentsInBuffer", buffer, image, card_type, false, 0, record, size,
                        CombineImage);
}

ZC_EXPORT int32_t CombineV9MImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t,
                                                    int16_t card_type, SubsysInfoRecord record, uint32_t size)
{
    return cna_combine_loop("CombineV9MImageComponentsInBuffer", buffer, image, card_type, false, 0, record, size,
                        CombineV9MImage);
}

ZC_EXPORT int32_t CombinePometImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t,
                                                      int16_t card_type, uint16_t chip_rev, SubsysInfoRecord record,
                                                      uint32_t size)
{
    return cna_combine_loop("CombinePometImageComponentsInBuffer", buffer, image, card_type, true, chip_rev, record,
                        size, CombinePometImage);
}

ZC_EXPORT int32_t CombineDruneImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t,
                                                      int16_t card_type, uint16_t chip_rev, SubsysInfoRecord record,
                                                      uint32_t size)
{
    return cna_combine_loop("CombineDruneImageComponentsInBuffer", buffer, image, card_type, true, chip_rev, record,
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
