// Combining a converged image for one adapter: every component meant for
// its card type and chip revision is copied into the update buffer at its
// own offset (boot code adapted to the adapter), then the layout table is
// copied and stamped. A component that does not lie inside the image is
// not copied: its copy fails.
#include <string.h>

#include <fcm/zastrel_ids.h>

#include "../ilt.h"
#include "xovfu_internal.h"

namespace {

struct Copy {
    uint8_t *update;
    const uint8_t *image;
    uint32_t size; // bytes of the image and of the update buffer
    const ILT_Region_t *region;
    uint16_t device_id;
    const XovfuAdapterInfo *adapter;
};

// The component's bytes copied to the same offset; false when they do
// not lie inside the image.
bool copy_component(const Copy &c, uint8_t **at, uint32_t *length)
{
    uint64_t off = ilt_region_offset(c.region), len = ilt_region_size(c.region);
    if (!fi_fits(c.size, off, len)) {
        xovfuLogMessage(3, "CombineImage: component 0x%x outside the image (offset 0x%x size 0x%x)",
                        ilt_region_code(c.region), (uint32_t)off, (uint32_t)len);
        return false;
    }
    memcpy(c.update + off, c.image + off, len);
    *at = c.update + off;
    *length = (uint32_t)len;
    return true;
}

// The flash layout table locator after the copied chain, when the chain
// has an end inside the component.
bool locator_ok(const uint8_t *chain, uint32_t length)
{
    const uint8_t *end = xovfuGetBootCodeEnd(chain, length);
    if (end == nullptr)
        return true;
    return fi_fits(length, (uint64_t)(end - chain), 16) && xovfuValidateFLTLocator(end) != 0;
}

enum class Adapt { None, AllHeaders, Iscsi };

struct Routine {
    const char *name;
    const char *finished;
    Adapt adapt;
    bool locator;
    const char *adapt_failed; // null: no line
    bool finished_always;     // the finished line also after a failed rewrite
};

const Routine kFirmware = {"xovfuUpdateV9MFirmware", "UpdateV9MFirmware: Finished!", Adapt::None, false, nullptr,
                           false};
const Routine kCrbInit = {"xovfuUpdateV9MCRBInitRegion", "UpdateV9MCRBInitRegion: Finished!", Adapt::None, false,
                          nullptr, false};
const Routine kPegTune = {"xovfuUpdateV9MPegTuneRegion", "UpdateV9MPegTuneRegion: Finished!", Adapt::None, false,
                          nullptr, false};
const Routine kBoardConfig = {"xovfuUpdateV9MBoardConfigRegion", "UpdateV9MBoardConfigRegion: Finished!",
                              Adapt::None, false, nullptr, false};
const Routine kBootLoader = {"xovfuUpdateV9MBootLoaderRegion", "UpdateV9MBootLoaderRegion: Finished!", Adapt::None,
                             false, nullptr, false};
const Routine kV9MNic = {"xovfuUpdateV9MNICBootCode", "UpdateV9MNICBootCode: Finished!", Adapt::None, true, nullptr,
                         false};
const Routine kPometNic = {"xovfuUpdatePometNICBootCode", "UpdateV9MNICBootCode: Finished!", Adapt::None, false,
                           nullptr, false};
const Routine kV9MPartition = {"xovfuUpdateV9MNICPartition", "UpdateV9MNICPartition: Finished!", Adapt::None, false,
                               nullptr, false};
const Routine kV9MFcoe = {"xovfuUpdateV9MFCoEBootCode", "UpdateV9MFCoEBootCode: Finished!", Adapt::AllHeaders,
                          true, "UpdateV9MFCoEBootCode: UpdateAllPciHeaders failed!", false};
const Routine kPometFcoe = {"xovfuUpdatePometFCoEBootCode", "UpdateV9MFCoEBootCode: Finished!", Adapt::AllHeaders,
                            false, "UpdateV9MFCoEBootCode: UpdateAllPciHeaders failed!", false};
const Routine kV9MIscsi = {"xovfuUpdateV9MiSCSIBootCode", "UpdateV9MiSCSIBootCode: Finished!", Adapt::Iscsi, true,
                           nullptr, false};
const Routine kPometIscsi = {"xovfuUpdatePometiSCSIBootCode", "UpdateV9MiSCSIBootCode: Finished!", Adapt::Iscsi,
                             false, nullptr, true};
const Routine kGeneric = kFirmware;

uint32_t run(const Routine &r, const Copy &c)
{
    uint8_t *chain = nullptr;
    uint32_t length = 0;
    if (!copy_component(c, &chain, &length))
        return 0;
    if (r.adapt != Adapt::None) {
        const XovfuAdapterInfo &a = *c.adapter;
        uint32_t st = r.adapt == Adapt::AllHeaders
                          ? xovfuUpdateAllPciHeaders(chain, (uint16_t)a.SubsystemVendorId, (uint16_t)a.SubsystemDeviceId,
                                                     c.device_id, a.Model, length)
                          : xovfuUpdateiSCSIPciHeaders(chain, (uint16_t)a.SubsystemVendorId,
                                                       (uint16_t)a.SubsystemDeviceId, c.device_id, a.Model, length);
        if (st != 0) {
            if (r.adapt_failed != nullptr)
                xovfuLogMessage(0, "%s", r.adapt_failed);
            if (r.finished_always)
                xovfuLogMessage(0, "%s", r.finished);
            return 0;
        }
    }
    if (r.locator && !locator_ok(chain, length)) {
        char line[96];
        snprintf(line, sizeof(line), "%.*s: Unable to validate FLTDS.", (int)(strchr(r.finished, ':') - r.finished),
                 r.finished);
        xovfuLogMessage(0, "%s", line);
        return 0;
    }
    xovfuLogMessage(0, "%s", r.finished);
    return 1;
}

// One region code of a family: the routine, the function whose device id
// adapts boot code, the failure code and the lines.
struct Row {
    uint16_t code;
    const Routine *routine;
    uint16_t device_id;
    int32_t failure;
    const char *first;
    const char *success; // null: none
};

#define VC "CombineV9MImage: "
const uint16_t kV9MFcoeId = ZDEV_FU_V9M_BASE + 1, kV9MIscsiId = ZDEV_FU_V9M_BASE + 2;
const Row kV9MRows[] = {
    {0x07, &kV9MFcoe, kV9MFcoeId, -18, VC "Updating V9M FCOE Bootcode...", VC "V9M FCOE Bootcode updated"},
    {0x2E, &kV9MNic, 0, -15, VC "Updating NIC Bootcode...", VC "NIC Bootcode updated"},
    {0x4F, &kV9MIscsi, kV9MIscsiId, -21, VC "Updating V9M iSCSI Bootcode...", VC "V9M iSCSI Bootcode updated"},
    {0x70, &kCrbInit, 0, -15, VC "Updating CRBINIT...", VC "V9M CRBINIT Updated to updateBuffer"},
    {0x71, &kBoardConfig, 0, -15, VC "Updating V9M Board Config ...", VC "V9M Board Config Updated to updateBuffer"},
    {0x72, &kBootLoader, 0, -15, VC "Updating V9M Boot Loader...", VC "V9M Boot Loader updated"},
    {0x73, &kPegTune, 0, -15, VC "Updating V9M Pegtune...", VC "V9M Pegtune updated"},
    {0x74, &kFirmware, 0, -19, VC "Updating V9M Firmware", VC "V9M Firmware updated"},
    {0x97, &kFirmware, 0, -19, VC "Updating V9M Firmware", VC "V9M Firmware updated"},
    {0x78, &kV9MNic, 0, -18, VC "Updating V9M Boot Code Function 0 (NIC)...", VC "V9M Boot Code Function 0 updated"},
    {0x79, &kV9MNic, 0, -18, VC "Updating V9M Boot Code Function 1 (NIC)...", VC "V9M Boot Code Function 1 updated"},
    {0x7A, &kV9MPartition, 0, -18, VC "Updating V9M Boot Code Function 2 (NIC partition)...",
     VC "V9M Boot Code Function 2 updated"},
    {0x7B, &kV9MPartition, 0, -18, VC "Updating V9M Boot Code Function 3 (NIC partition)...", nullptr},
    {0x7C, &kV9MIscsi, kV9MIscsiId, -18, VC "Updating V9M Boot Code Function 4 (iSCSI)...",
     VC "V9M Boot Code Function 4 updated"},
    {0x7D, &kV9MIscsi, kV9MIscsiId, -18, VC "Updating V9M Boot Code Function 5 (iSCSI)...",
     VC "V9M Boot Code Function 5 updated"},
    {0x7E, &kV9MFcoe, kV9MFcoeId, -18, VC "Updating V9M Boot Code Function 6 (FCoE)...",
     VC "V9M Boot Code Function 6 updated"},
    {0x7F, &kV9MFcoe, kV9MFcoeId, -18, VC "Updating V9M Boot Code Function 7 (FCoE)...",
     VC "V9M Boot Code Function 7 updated"},
};
#undef VC

#define PC "CombinePometImage: "
const Row kPometRows[] = {
    {0x01, &kFirmware, 0, -19, PC "Updating FC Firmware", PC "FC Firmware updated"},
    {0x07, &kPometFcoe, ZDEV_FU_POMET_FC, -21, PC "Updating FC Bootcode...", PC "FC Bootcode updated"},
    {0x2E, &kPometNic, 0, -15, PC "Updating NIC Bootcode...", PC "NIC Bootcode updated"},
    {0x4F, &kPometIscsi, ZDEV_FU_POMET_BASE + 2, -21, PC "Updating iSCSI Bootcode...", PC "iSCSI Bootcode updated"},
    {0x70, &kCrbInit, 0, -15, PC "Updating CRBINIT...", PC "CRBINIT Updated to updateBuffer"},
    {0x72, &kBootLoader, 0, -15, PC "Updating Boot Loader...", PC "Boot Loader updated"},
    {0x73, &kPegTune, 0, -15, PC "Updating Pegtune...", PC "Pegtune updated"},
    {0x97, &kFirmware, 0, -19, PC "Updating Firmware", PC "Firmware updated"},
    {0xA2, &kPometFcoe, ZDEV_FU_POMET_BASE + 1, -18, PC "Updating FCOE Bootcode...", PC "FCOE Bootcode updated"},
    {0xA4, &kFirmware, 0, -19, PC "Updating FCoE Firmware", PC "FCoE Firmware updated"},
};
#undef PC

// The Drune FCoE function is the registered id, base + 1.
#define DC "xovfuCombineDruneImage: "
const Row kDruneRows[] = {
    {0x2E, &kPometNic, 0, -15, DC "Updating NIC Bootcode...", DC "NIC Bootcode updated"},
    {0x4F, &kPometIscsi, ZDEV_FU_DRUNE_BASE + 2, -21, DC "Updating iSCSI Bootcode...", DC "iSCSI Bootcode updated"},
    {0x70, &kCrbInit, 0, -15, DC "Updating CRBINIT...", DC "CRBINIT Updated to updateBuffer"},
    {0x71, &kBoardConfig, 0, -15, DC "Updating Board Config ...", DC "Board Config Updated to updateBuffer"},
    {0x72, &kBootLoader, 0, -15, DC "Updating Boot Loader...", DC "Boot Loader updated"},
    {0x73, &kPegTune, 0, -15, DC "Updating Pegtune...", DC "Pegtune updated"},
    {0x97, &kFirmware, 0, -19, DC "Updating Firmware", DC "Firmware updated"},
    {0xA2, &kPometFcoe, ZDEV_FU_DRUNE_BASE + 1, -18, DC "Updating FCOE Bootcode...", DC "FCOE Bootcode updated"},
    {0xA3, &kGeneric, 0, -18, DC "Updating Minidump Template...", DC "Minidump Template updated"},
    {0xB1, &kGeneric, 0, -18, DC "Updating Reset Sequence...", DC "Reset Sequence updated"},
};
#undef DC

struct Family {
    const char *type_line;
    const char *unknown_line;
    const Row *rows;
    size_t count;
};
const Family kV9M = {"CombineV9MImage: region type=0x%x", "CombineV9MImage: Unrecognized Image Region Type 0x%x",
                     kV9MRows, sizeof(kV9MRows) / sizeof(kV9MRows[0])};
const Family kPomet = {"CombinePometImage: region type=0x%x",
                       "CombinePometImage: Unrecognized Image Region Type 0x%x", kPometRows,
                       sizeof(kPometRows) / sizeof(kPometRows[0])};
const Family kDrune = {"xovfuCombineDruneImage: region type=0x%x",
                       "xovfuCombineDruneImage: Unrecognized Image Region Type 0x%x", kDruneRows,
                       sizeof(kDruneRows) / sizeof(kDruneRows[0])};

uint32_t combine(const Family &f, uint8_t *update, const ILT_Region_t *region, const uint8_t *image, uint32_t size,
                 const XovfuAdapterInfo &adapter)
{
    XOVFU_TWIN;
    uint16_t code = ilt_region_code(region);
    xovfuLogMessage(0, f.type_line, code);
    for (size_t i = 0; i < f.count; i++) {
        const Row &r = f.rows[i];
        if (r.code != code)
            continue;
        xovfuLogMessage(0, "%s", r.first);
        Copy c{update, image, size, region, r.device_id, &adapter};
        if (run(*r.routine, c) == 0)
            return (uint32_t)r.failure;
        if (r.success != nullptr)
            xovfuLogMessage(0, "%s", r.success);
        return 0;
    }
    xovfuLogMessage(2, f.unknown_line, code);
    return 0;
}

uint32_t components_in_buffer(const Family &f, uint8_t *update, const uint8_t *image, uint32_t size,
                              int16_t card_type, const XovfuAdapterInfo &adapter)
{
    xovfuLogMessage(0, "CombineV9MImageComponentsInBuffer: cardtype %d", card_type);
    if (!ilt_entries_fit(image, size))
        return 0xFFu;
    int16_t count = 0;
    for (int16_t i = 0; i < (int16_t)(xovfuILT_Header_GetNumOfRegionEntries(image) - 1); i++) {
        const ILT_Region_t *r = xovfuILT_Region_GetRegionByIndex(image, (uint16_t)i);
        if (r == nullptr)
            continue;
        uint16_t rev = ilt_region_chip_rev(r);
        if (rev != 0 && rev != adapter.ChipRevision)
            continue;
        if (xovfuCardTypeCompare(ilt_region_card_type(r), (uint32_t)(uint16_t)card_type) == 0)
            continue;
        uint32_t rc = combine(f, update, r, image, size, adapter);
        if ((rc & 0xFFu) != 0) {
            xovfuLogMessage(0, "CombineV9MImageComponentsInBuffer: CombineV9MImage failed!");
            return rc & 0xFFu;
        }
        count++;
    }
    xovfuUdpateTimeStamp(update, image, size);
    xovfuLogMessage(0, "CombineV9MImageComponentsInBuffer: combined/updated %d images for cardtype %d", count,
                    card_type);
    return (uint32_t)(uint16_t)count;
}

uint32_t copy_named(const Routine &r, uint8_t *update, const uint8_t *image, const ILT_Region_t *region,
                    uint16_t device_id, const XovfuAdapterInfo *adapter, uint32_t size)
{
    if (update == nullptr || image == nullptr || region == nullptr)
        return 0;
    XOVFU_TWIN;
    return run(r, Copy{update, image, size, region, device_id, adapter});
}

} // namespace

// The copy routines by name: 1 copied (and adapted), 0 not.
#define XOVFU_COPY(name, routine)                                                                                  \
    ZC_EXPORT uint32_t name(uint8_t *update, const uint8_t *image, const ILT_Region_t *region, uint32_t size)      \
    {                                                                                                              \
        return copy_named(routine, update, image, region, 0, nullptr, size);                                       \
    }
XOVFU_COPY(xovfuUpdateV9MFirmware, kFirmware)
XOVFU_COPY(xovfuUpdateGeneric, kGeneric)
XOVFU_COPY(xovfuUpdateV9MCRBInitRegion, kCrbInit)
XOVFU_COPY(xovfuUpdateV9MPegTuneRegion, kPegTune)
XOVFU_COPY(xovfuUpdateV9MBoardConfigRegion, kBoardConfig)
XOVFU_COPY(xovfuUpdateV9MBootLoaderRegion, kBootLoader)
XOVFU_COPY(xovfuUpdateV9MNICBootCode, kV9MNic)
XOVFU_COPY(xovfuUpdatePometNICBootCode, kPometNic)
XOVFU_COPY(xovfuUpdateV9MNICPartition, kV9MPartition)
#undef XOVFU_COPY
#define XOVFU_ADAPT(name, routine)                                                                                 \
    ZC_EXPORT uint32_t name(uint8_t *update, const uint8_t *image, const ILT_Region_t *region, uint16_t device_id, \
                            XovfuAdapterInfo adapter, uint32_t size)                                               \
    {                                                                                                              \
        return copy_named(routine, update, image, region, device_id, &adapter, size);                              \
    }
XOVFU_ADAPT(xovfuUpdateV9MFCoEBootCode, kV9MFcoe)
XOVFU_ADAPT(xovfuUpdatePometFCoEBootCode, kPometFcoe)
XOVFU_ADAPT(xovfuUpdateV9MiSCSIBootCode, kV9MIscsi)
XOVFU_ADAPT(xovfuUpdatePometiSCSIBootCode, kPometIscsi)
#undef XOVFU_ADAPT

#define XOVFU_COMBINE(name, family)                                                                                \
    ZC_EXPORT uint32_t name(uint8_t *update, const ILT_Region_t *region, const uint8_t *image, uint32_t size,      \
                            XovfuAdapterInfo adapter)                                                              \
    {                                                                                                              \
        if (update == nullptr || region == nullptr || image == nullptr)                                            \
            return 0;                                                                                              \
        return combine(family, update, region, image, size, adapter);                                              \
    }
XOVFU_COMBINE(xovfuCombineV9MImage, kV9M)
XOVFU_COMBINE(xovfuCombinePometImage, kPomet)
XOVFU_COMBINE(xovfuCombineDruneImage, kDrune)
#undef XOVFU_COMBINE

#define XOVFU_COMPONENTS(name, family)                                                                             \
    ZC_EXPORT uint32_t name(uint8_t *update, const uint8_t *image, uint32_t size, int16_t card_type,               \
                            XovfuAdapterInfo adapter)                                                              \
    {                                                                                                              \
        if (update == nullptr || image == nullptr)                                                                 \
            return 0xFFu;                                                                                          \
        return components_in_buffer(family, update, image, size, card_type, adapter);                              \
    }
XOVFU_COMPONENTS(xovfuCombineV9MImageComponentsInBuffer, kV9M)
XOVFU_COMPONENTS(xovfuCombinePometImageComponentsInBuffer, kPomet)
XOVFU_COMPONENTS(xovfuCombineDruneImageComponentsInBuffer, kDrune)
#undef XOVFU_COMPONENTS
