// The Fenok and Tulp update buffers: the entries of a combined image that
// fit the adapter's card type and chip revision copied to their offsets
// (boot code and configuration regions made the adapter's own on the way),
// then the time-stamped layout table at the start. Every copy stays inside
// the image and the buffer, which both hold size bytes.
#include <string.h>

#include "../flashimage/flashimage.h"
#include "../flashimage/ilt.h"
#include "cna_combine.h"
#include "cna_steps.h"
#include "fenok_update.h"

namespace {

// The plain copy of an entry; null (logged) when it reaches beyond the
// buffers.
uint8_t *copy_entry(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry, uint32_t size,
                    uint32_t *length)
{
    uint8_t *region = cna_copy_region(buffer, image, entry, size, length);
    if (region == nullptr && entry != nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "Image region 0x%X (offset 0x%x length 0x%x) lies outside the image!",
                       ilt_region_code(entry), ilt_region_offset(entry), ilt_region_size(entry));
    return region;
}

typedef uint32_t (*Stamp)(uint8_t *, uint32_t, const SubsysInfoRecord *);

uint32_t stamped_copy(const char *fn, Stamp stamp, uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                      const SubsysInfoRecord &record, uint32_t size)
{
    uint32_t len = 0;
    uint8_t *region = copy_entry(buffer, image, entry, size, &len);
    if (region == nullptr || stamp(region, len, &record) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: failed!", fn);
        return 0;
    }
    return 1;
}

enum class Step { Generic, Firmware, BootCode, Preload, FcBoardCfg, PepBoardCfg };

// One region code of a family: its step and the code a failed step
// answers. The MPI firmware copies cannot fail but on an entry outside
// the image; they answer -29 then.
struct Row {
    uint16_t code;
    Step step;
    int32_t failure;
};

const Row kFenokRows[] = {
    {0x01, Step::Firmware, -32}, {0x07, Step::BootCode, -27}, {0x66, Step::Generic, -30},
    {0x9E, Step::Generic, -26},  {0xD1, Step::Generic, -28},  {0xD2, Step::Generic, -31},
    {0xD3, Step::Generic, -29},  {0xE1, Step::Generic, -29},
};

const Row kTulpRows[] = {
    {0x01, Step::Generic, -32},    {0x07, Step::BootCode, -27},     {0x11, Step::BootCode, -27},
    {0x13, Step::Preload, -38},    {0x9E, Step::Generic, -26},      {0xBA, Step::FcBoardCfg, -46},
    {0xCF, Step::PepBoardCfg, -40}, {0xD1, Step::Generic, -28},     {0xD2, Step::Generic, -28},
    {0xD3, Step::Generic, -29},    {0xE1, Step::Generic, -29},      {0x101, Step::Generic, -31},
    {0x102, Step::Generic, -44},   {0x103, Step::Generic, -45},
};

uint32_t run_step(Step step, uint8_t *b, const ILT_Region_t *e, const uint8_t *img, const SubsysInfoRecord &r,
                  uint32_t size)
{
    switch (step) {
    case Step::Generic:
        return UpdateGenericImageRegion(b, img, e, size);
    case Step::Firmware:
        return UpdateCNAFirmware(b, img, e, size);
    case Step::BootCode:
        return UpdateCNAFCoEBootCode(b, img, e, r.FcDeviceId, r, size);
    case Step::Preload:
        return UpdateFWAPreloadImageRegion(b, img, e, r, size);
    case Step::FcBoardCfg:
        return UpdateFCBoardCfgImageRegion(b, img, e, r, size);
    case Step::PepBoardCfg:
        return UpdatePEPBoardCfgImageRegion(b, img, e, r, size);
    }
    return 0;
}

template <size_t N>
int32_t dispatch(const char *fn, const Row (&rows)[N], uint8_t *b, const ILT_Region_t *e, const uint8_t *img,
                 const SubsysInfoRecord &r, uint32_t size)
{
    if (e == nullptr)
        return 0;
    uint16_t code = ilt_region_code(e);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: fcDeviceID=0x%x chipRev=0x%x", fn, r.FcDeviceId, r.ChipRevision);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Card type=0x%x", fn, ilt_region_card_type(e));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Region no=0x%x chipRev=0x%x (adapter 0x%x)", fn, code,
                   ilt_region_chip_rev(e), r.ChipRevision);
    for (const Row &row : rows)
        if (row.code == code)
            return run_step(row.step, b, e, img, r, size) != 0 ? 0 : row.failure;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unrecognized Image region 0x%X...", fn, code);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t UpdateGenericImageRegion(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                                            uint32_t size)
{
    uint32_t len = 0;
    return copy_entry(buffer, image, entry, size, &len) != nullptr ? 1 : 0;
}

ZC_EXPORT uint32_t UpdateFWAPreloadImageRegion(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                                               SubsysInfoRecord record, uint32_t size)
{
    return stamped_copy("UpdateFWAPreloadImageRegion", UpdateFWAPreloadBuffer, buffer, image, entry, record, size);
}

ZC_EXPORT uint32_t UpdateFCBoardCfgImageRegion(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                                               SubsysInfoRecord record, uint32_t size)
{
    return stamped_copy("UpdateFCBoardCfgImageRegion", UpdateFBCBuffer, buffer, image, entry, record, size);
}

ZC_EXPORT uint32_t UpdatePEPBoardCfgImageRegion(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry,
                                                SubsysInfoRecord record, uint32_t size)
{
    return stamped_copy("UpdatePEPBoardCfgImageRegion", UpdatePEPBrdCfgBuffer, buffer, image, entry, record, size);
}

ZC_EXPORT int32_t CombineFenokImage(uint8_t *buffer, const ILT_Region_t *entry, const uint8_t *image,
                                    SubsysInfoRecord record, uint32_t size)
{
    return dispatch("CombineFenokImage", kFenokRows, buffer, entry, image, record, size);
}

ZC_EXPORT int32_t CombineTulpImage(uint8_t *buffer, const ILT_Region_t *entry, const uint8_t *image,
                                   SubsysInfoRecord record, uint32_t size)
{
    return dispatch("CombineTulpImage", kTulpRows, buffer, entry, image, record, size);
}

ZC_EXPORT uint32_t CombineFenokImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t,
                                                       int16_t card_type, uint16_t chip_rev, SubsysInfoRecord record,
                                                       uint32_t size)
{
    return (uint32_t)cna_combine_loop("CombineFenokImageComponentsInBuffer", buffer, image, card_type, true, chip_rev,
                                      record, size, CombineFenokImage);
}

ZC_EXPORT uint32_t CombineTulpImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t,
                                                      int16_t card_type, uint16_t chip_rev, SubsysInfoRecord record,
                                                      uint32_t size)
{
    return (uint32_t)cna_combine_loop("CombineTulpImageComponentsInBuffer", buffer, image, card_type, true, chip_rev,
                                      record, size, CombineTulpImage, true);
}
