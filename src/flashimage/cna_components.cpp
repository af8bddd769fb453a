// The components of the converged families' combined images (Wandrel,
// V9M, Pomet, Drune): the walk over the layout table, the dispatch by
// region code to the component checks, the boot-code region checks and
// the boot-code version walks that file each boot image's revision.
#include <string.h>

#include "fi_log.h"
#include "bootcode.h"
#include "fcm/zastrel_ids.h"
#include "flashimage.h"
#include "ilt.h"
#include "xovfu/xovfu.h"

using namespace zastrel;

#define F(field) (uint16_t) offsetof(FlashImageVersionInfo, field)

namespace {

const uint8_t kBiosPxe = ILT_IMG_BIOS | ILT_IMG_PXE;

const IltBootRow kWandrelRows[] = {
    {kIltWandrelNic, ILT_IMG_BIOS, F(NewPxeBoot), "GetImageVersions: PXE NIC Boot Version : %02d.%02d", nullptr, false},
    {kIltWandrelNic, ILT_IMG_PXE, F(NewPxeBoot), "GetImageVersions: PXE Boot Version: %02d.%02d", nullptr, false},
    {kIltWandrelNic, ILT_IMG_FCODE, F(NewNicFCode), "GetImageVersions: NIC FCode Version : %02d.%02d", nullptr, true},
    {kIltWandrelNic, ILT_IMG_EFI, F(NewNicEfi), "GetImageVersions: EFI NIC Boot Version: %02d.%02d", nullptr, false},
    {kIltWandrelFcoe, ILT_IMG_BIOS, F(NewFcBios), "GetImageVersions: Bios FC Version : %02d.%02d", nullptr, false},
    {kIltWandrelFcoe, ILT_IMG_FCODE, F(NewFcFCode), "GetImageVersions: FC FCode Version : %02d.%02d", nullptr, false},
    {kIltWandrelFcoe, ILT_IMG_EFI, F(NewFcEfi), "GetImageVersions: EFI FC Version : %02d.%02d", nullptr, false},
};
const IltBootWalk kWandrelWalk = {"GetImageVersions: GetImageVersions ENTER",
                                  "GetImageVersions: Unable to read PCI header and data",
                                  "GetImageVersions: Unknown image",
                                  "GetImageVersions: Invalid boot code type %04X",
                                  "GetImageVersions: Last image.",
                                  "GetImageVersions: GetImageVersions return %d.",
                                  kWandrelRows,
                                  sizeof(kWandrelRows) / sizeof(kWandrelRows[0]),
                                  nullptr,
                                  0};

#define V9M "GetV9MImageVersions: "
const IltBootRow kV9MRows[] = {
    {kIltV9MNic, kBiosPxe, F(NewPxeBoot), V9M "NIC PXE Version : %02d.%02d", V9M "NIC PXE Boot", false},
    {kIltV9MFcoe, kBiosPxe, F(NewFcBios), V9M "FCoE Bios Version : %02d.%02d", V9M "FCoE Bios Boot", false},
    {kIltV9MIscsi, kBiosPxe, F(NewIscsiBios), V9M "UEFI Version : %02d.%02d", V9M "iSCSI Bios Boot", false},
    {kIltV9MNic, ILT_IMG_FCODE, F(NewNicFCode), V9M "NIC Fcode Version : %02d.%02d", V9M "NIC FCode Boot", false},
    {kIltV9MFcoe, ILT_IMG_FCODE, F(NewFcFCode), V9M "FCoE Fcode Version : %02d.%02d", V9M "FCoE FCode Boot", false},
    {kIltV9MIscsi, ILT_IMG_FCODE, F(NewIscsiFCode), V9M "iSCSI FCode Version : %02d.%02d", V9M "iSCSI FCode Boot",
     false},
    {kIltV9MNic, ILT_IMG_EFI, F(NewNicEfi), V9M "PxeBoot Version : %02d.%02d", V9M "NIC EFI Boot", false},
    {kIltV9MFcoe, ILT_IMG_EFI, F(NewFcEfi), V9M "EFI Version : %02d.%02d", V9M "FCoE EFI Boot", false},
    {kIltV9MIscsi, ILT_IMG_EFI, F(NewIscsiEfi), V9M "UEFI Version : %02d.%02d", V9M "iSCSI EFI Boot", false},
};
const IltBootWalk kV9MWalk = {V9M "Enter",
                              V9M "GetHeaderAndData failed!",
                              V9M "Unknown Image",
                              V9M "Invalid BOOTCODE Type %04X",
                              V9M "Last image.",
                              V9M "GetV9MImageVersions OK.",
                              kV9MRows,
                              sizeof(kV9MRows) / sizeof(kV9MRows[0]),
                              nullptr,
                              0};
#undef V9M

#define PM "GetPometImageVersions: "
const IltBootRow kPometRows[] = {
    {kIltPometNic, kBiosPxe, F(NewPxeBoot), PM "NIC PXE Version : %02d.%02d", PM "NIC PXE Boot", false},
    {kIltPometFcoe, kBiosPxe, F(NewFcoeBios), PM "FCoE Bios Version : %02d.%02d", PM "FCoE Bios Boot", false},
    {kIltPometIscsi, kBiosPxe, F(NewIscsiBios), PM "UEFI Version : %02d.%02d", PM "iSCSI Bios Boot", false},
    {kIltPometFc, kBiosPxe, F(NewFcBios), PM "FC Bios Version : %02d.%02d", PM "FC Bios Boot", false},
    {kIltPometNic, ILT_IMG_FCODE, F(NewNicFCode), PM "NIC Fcode Version : %02d.%02d", PM "NIC FCode Boot", false},
    {kIltPometFcoe, ILT_IMG_FCODE, F(NewFcoeFCode), PM "FCoE Fcode Version : %02d.%02d", PM "FCoE FCode Boot",
     false},
    {kIltPometIscsi, ILT_IMG_FCODE, F(NewIscsiFCode), PM "iSCSI FCode Version : %02d.%02d", PM "iSCSI FCode Boot",
     false},
    {kIltPometFc, ILT_IMG_FCODE, F(NewFcFCode), PM "FC Fcode Version : %02d.%02d", PM "FC FCode Boot", false},
    {kIltPometNic, ILT_IMG_EFI, F(NewNicEfi), PM "PxeBoot Version : %02d.%02d", PM "NIC EFI Boot", false},
    {kIltPometFcoe, ILT_IMG_EFI, F(NewFcoeEfi), PM "FCoE EFI Version : %02d.%02d", PM "FCoE EFI Boot", false},
    {kIltPometIscsi, ILT_IMG_EFI, F(NewIscsiEfi), PM "UEFI Version : %02d.%02d", PM "iSCSI EFI Boot", false},
    {kIltPometFc, ILT_IMG_EFI, F(NewFcEfi), PM "FC EFI Version : %02d.%02d", PM "FC EFI Boot", false},
};
const IltBootWalk kPometWalk = {PM "Enter",
                                PM "GetHeaderAndData failed!",
                                PM "Unknown Image",
                                PM "Invalid BOOTCODE Type %04X",
                                PM "Last image.",
                                PM "GetPometImageVersions OK.",
                                kPometRows,
                                sizeof(kPometRows) / sizeof(kPometRows[0]),
                                nullptr,
                                0};

#define DR "GetDruneImageVersions: "
const IltBootRow kDruneRows[] = {
    {kIltDruneNic, kBiosPxe, F(NewPxeBoot), PM "NIC PXE Version : %02d.%02d", DR "NIC PXE Boot", false},
    {kIltDruneIscsi, kBiosPxe, F(NewIscsiBios), PM "UEFI Version : %02d.%02d", DR "iSCSI Bios Boot", false},
    {kIltDruneFcoe, kBiosPxe, F(NewFcoeBios), PM "FCoE Bios Version : %02d.%02d", DR "FCoE Bios Boot", false},
    {kIltDruneNic, ILT_IMG_FCODE, F(NewNicFCode), PM "NIC Fcode Version : %02d.%02d", DR "NIC FCode Boot", false},
    {kIltDruneIscsi, ILT_IMG_FCODE, F(NewIscsiFCode), DR "iSCSI FCode Version : %02d.%02d", DR "iSCSI FCode Boot",
     false},
    {kIltDruneFcoe, ILT_IMG_FCODE, F(NewFcoeFCode), DR "FCoE Fcode Version : %02d.%02d", DR "FCoE FCode Boot",
     false},
    {kIltDruneNic, ILT_IMG_EFI, F(NewNicEfi), DR "PxeBoot Version : %02d.%02d", DR "NIC EFI Boot", false},
    {kIltDruneIscsi, ILT_IMG_EFI, F(NewIscsiEfi), DR "UEFI Version : %02d.%02d", DR "iSCSI EFI Boot", false},
    {kIltDruneFcoe, ILT_IMG_EFI, F(NewFcoeEfi), DR "FCoE EFI Version : %02d.%02d", DR "FCoE EFI Boot", false},
};
const IltBootWalk kDruneWalk = {DR "Enter",
                                DR "GetHeaderAndData failed!",
                                DR "Unknown Image",
                                DR "Invalid BOOTCODE Type %04X",
                                DR "Last image.",
                                DR "GetDruneImageVersions OK.",
                                kDruneRows,
                                sizeof(kDruneRows) / sizeof(kDruneRows[0]),
                                nullptr,
                                0};
#undef DR
#undef PM

uint8_t image_type(const uint8_t *data)
{
    if (IsBiosImage(data) != 0)
        return ILT_IMG_BIOS;
    if (IsPXEImage(data) != 0)
        return ILT_IMG_PXE;
    if (IsFcodeImage(data) != 0)
        return ILT_IMG_FCODE;
    if (IsEfiImage(data) != 0)
        return ILT_IMG_EFI;
    return 0;
}

} // namespace

uint32_t ilt_boot_walk(const IltBootWalk &walk, const uint8_t *chain, uint8_t *record, uint16_t kind, uint32_t size)
{
    fi_log(CORE_MSG_DEBUG, "%s", walk.enter);
    uint32_t rc = 0;
    FiChainImage img;
    for (uint32_t at = 0, index = 0;; at += img.length, index++) {
        if (!fi_chain_image(chain, size, at, &img)) {
            fi_log(CORE_MSG_DEBUG, "%s", walk.unreadable);
            rc = 3;
            break;
        }
        uint8_t type = image_type(img.data);
        if (walk.pxe_unknown && type == ILT_IMG_PXE)
            type = 0;
        if (type == 0) {
            fi_log(CORE_MSG_DEBUG, "%s", walk.unknown);
            rc = 2;
            break;
        }
        bool listed = walk.ids == nullptr;
        for (size_t i = 0; !listed && i < walk.id_count; i++)
            listed = walk.ids[i] == kind;
        const IltBootRow *row = nullptr;
        for (size_t i = 0; listed && row == nullptr && i < walk.row_count; i++) {
            const IltBootRow &r = walk.rows[i];
            if ((r.kind == kind || (walk.ids != nullptr && r.kind == 0)) && (r.types & type) != 0)
                row = &r;
        }
        if (row == nullptr) {
            fi_log(CORE_MSG_DEBUG, walk.invalid, kind);
            rc = 4;
            break;
        }
        uint8_t major = img.data[19], minor = img.data[18];
        if (record != nullptr) {
            record[row->field] = major;
            record[row->field + 1] = minor;
        }
        if (row->minor_first)
            fi_log(CORE_MSG_DEBUG, row->line, minor, major);
        else
            fi_log(CORE_MSG_DEBUG, row->line, major, minor);
        if (row->kind_line != nullptr)
            fi_log(CORE_MSG_DEBUG, "%s", row->kind_line);
        PrintDataStructure(img.image, img.data, index);
        if (img.last) {
            fi_log(CORE_MSG_DEBUG, "%s", walk.last);
            break;
        }
    }
    fi_log(CORE_MSG_DEBUG, walk.closing, rc);
    return rc;
}

const uint8_t *ilt_chain(const void *image, uint32_t size, const ILT_Region_t *region, uint32_t *length)
{
    const uint8_t *chain = ilt_component(image, size, region, 0);
    *length = chain != nullptr ? ilt_region_size(region) : 0;
    return chain;
}

uint32_t ilt_dispatch(const IltDispatch *rows, size_t count, const char *unknown, const IltCtx &c)
{
    uint16_t code = ilt_region_code(c.region);
    for (size_t i = 0; i < count; i++) {
        if (rows[i].code != code)
            continue;
        if (rows[i].before != nullptr)
            fi_log(CORE_MSG_DEBUG, "%s", rows[i].before);
        if (rows[i].check != nullptr && rows[i].check(c) == 0)
            return (uint32_t)rows[i].status;
        if (rows[i].after != nullptr)
            fi_log(CORE_MSG_DEBUG, "%s", rows[i].after);
        return 0;
    }
    fi_log(CORE_MSG_DEBUG, "%s", unknown);
    return 0;
}

ZC_EXPORT uint32_t GetImageVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t kind, uint32_t size)
{
    return ilt_boot_walk(kWandrelWalk, chain, reinterpret_cast<uint8_t *>(record), kind, size);
}

ZC_EXPORT uint32_t GetV9MImageVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t kind,
                                       uint32_t size)
{
    return ilt_boot_walk(kV9MWalk, chain, reinterpret_cast<uint8_t *>(record), kind, size);
}

ZC_EXPORT uint32_t GetPometImageVersions(const uint8_t *chain, CnaImageVersions *record, uint16_t kind, uint32_t size)
{
    return ilt_boot_walk(kPometWalk, chain, reinterpret_cast<uint8_t *>(record), kind, size);
}

ZC_EXPORT uint32_t GetDruneImageVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t kind,
                                         uint32_t size)
{
    return ilt_boot_walk(kDruneWalk, chain, reinterpret_cast<uint8_t *>(record), kind, size);
}

uint32_t ilt_boot_check(const IltBootCheck &b, const void *image, const ILT_Region_t *region, uint16_t kind,
                    FlashImageVersionInfo *record, uint32_t size)
{
    if (b.device_line != nullptr)
        fi_log(CORE_MSG_DEBUG, b.device_line, kind);
    uint32_t length = 0;
    const uint8_t *chain = ilt_chain(image, size, region, &length);
    if (chain == nullptr || b.headers(chain, kind, length) == 0) {
        fi_log(CORE_MSG_DEBUG, "%s", b.headers_failed);
        return 0;
    }
    if ((b.walk(chain, record, b.walk_kind != 0 ? b.walk_kind : kind, length) & 0xFFu) != 0) {
        fi_log(CORE_MSG_DEBUG, "%s", b.walk_failed);
        return 0;
    }
    if (b.locator_failed == nullptr)
        return 1;
    const uint8_t *end = GetBootCodeEnd(chain, length);
    if (end == nullptr)
        return 1;
    // The locator follows the chain inside the region.
    if (!fi_fits(length, (uint64_t)(end - chain), 16) || ValidateFLTLocator(end) == 0) {
        fi_log(CORE_MSG_DEBUG, "%s", b.locator_failed);
        return 0;
    }
    return 1;
}

namespace {

using BootCheck = IltBootCheck;

const BootCheck kWandrelNic = {nullptr, ValidateNICPciHeaders, GetImageVersions,
                               "ValidateNICBootCode: ValidateNICPciHeaders Failed!",
                               "ValidateNICBootCode: GetImageVersions Failed!",
                               "ValidateNICBootCode: Unable to validate FLTDS."};
const BootCheck kWandrelFcoe = {nullptr, ValidateFCoEPciHeaders, GetImageVersions,
                                "ValidateBootCode: ValidateAllPciHeaders Failed!",
                                "ValidateBootCode: GetImageVersions Failed!", "ValidateBootCode: Unable to validate FLTDS."};
const BootCheck kV9MNic = {nullptr, ValidateNICPciHeaders, GetV9MImageVersions,
                           "ValidateV9MNICBootCode: ValidateNICPciHeaders Failed!",
                           "ValidateV9MNICBootCode: GetV9MImageVersions Failed!",
                           "ValidateV9MNICBootCode: Unable to validate FLTDS."};
const BootCheck kV9MFcoe = {nullptr, ValidateFCoEPciHeaders, GetV9MImageVersions,
                            "ValidateV9MFCoEBootCode: ValidateFCoEPciHeaders Failed!",
                            "ValidateV9MFCoEBootCode: GetV9MImageVersions Failed!",
                            "ValidateV9MFCoEBootCode: Unable to validate FLTDS."};
const BootCheck kV9MIscsi = {nullptr, ValidateiSCSIPciHeaders, GetV9MImageVersions,
                             "ValidateV9MiSCSIBootCode: ValidateAllPciHeaders Failed!",
                             "ValidateV9MiSCSIBootCode: GetV9MImageVersions Failed!",
                             "ValidateV9MiSCSIBootCode: Unable to validate FLTDS."};
const BootCheck kV9MPartition = {nullptr, ValidateNICPartitionPciHeaders, GetV9MImageVersions,
                                 "ValidateV9MNICPartition: ValidateAllPciHeaders Failed!",
                                 "ValidateV9MNICPartition: GetV9MImageVersions Failed!", nullptr};
const BootCheck kPometNic = {"ValidatePometNICBootCode: deviceID=0x%x", ValidateNICPciHeaders,
                             GetPometImageVersions, "ValidatePometNICBootCode: ValidateNICPciHeaders Failed!",
                             "ValidatePometNICBootCode: GetPometImageVersions Failed!", nullptr};
const BootCheck kPometFcoe = {nullptr, ValidateFCoEPciHeaders, GetPometImageVersions,
                              "ValidatePometFCoEBootCode: ValidateFCoEPciHeaders Failed!",
                              "ValidatePometFCoEBootCode: GetPometImageVersions Failed!", nullptr};
const BootCheck kPometIscsi = {nullptr, ValidateiSCSIPciHeaders, GetPometImageVersions,
                               "ValidatePometiSCSIBootCode: ValidateAllPciHeaders Failed!",
                               "ValidatePometiSCSIBootCode: GetPometImageVersions Failed!", nullptr};
const BootCheck kPometFc = {nullptr, ValidateFCoEPciHeaders, GetPometImageVersions,
                            "ValidatePometFCBootCode: ValidateFCoEPciHeaders Failed!",
                            "ValidatePometFCBootCode: GetPometImageVersions Failed!", nullptr};
const BootCheck kDruneNic = {"ValidateDruneNICBootCode: deviceID=0x%x", ValidateNICPciHeaders,
                             GetDruneImageVersions, "ValidateDruneNICBootCode: ValidateNICPciHeaders Failed!",
                             "ValidateDruneNICBootCode: GetDruneImageVersions Failed!", nullptr};
const BootCheck kDruneFcoe = {nullptr, ValidateFCoEPciHeaders, GetDruneImageVersions,
                              "ValidateDruneFCoEBootCode: Failed!", "ValidateDruneFCoEBootCode: Failed!", nullptr};
const BootCheck kDruneIscsi = {nullptr, ValidateiSCSIPciHeaders, GetDruneImageVersions,
                               "ValidateDruneiSCSIBootCode: ValidateAllPciHeaders Failed!",
                               "ValidateDruneiSCSIBootCode: GetPometImageVersions Failed!", nullptr};

} // namespace

#define BOOT_CHECK(name, table)                                                                                    \
    ZC_EXPORT uint32_t name(const void *image, const ILT_Region_t *region, uint16_t kind,                          \
                            FlashImageVersionInfo *record, uint32_t size)                                          \
    {                                                                                                              \
        return ilt_boot_check(table, image, region, kind, record, size);                                               \
    }
BOOT_CHECK(ValidateNICBootCode, kWandrelNic)
BOOT_CHECK(ValidateFCoEBootCode, kWandrelFcoe)
BOOT_CHECK(ValidateV9MNICBootCode, kV9MNic)
BOOT_CHECK(ValidateV9MFCoEBootCode, kV9MFcoe)
BOOT_CHECK(ValidateV9MiSCSIBootCode, kV9MIscsi)
BOOT_CHECK(ValidateV9MNICPartition, kV9MPartition)
BOOT_CHECK(ValidatePometNICBootCode, kPometNic)
BOOT_CHECK(ValidatePometFCoEBootCode, kPometFcoe)
BOOT_CHECK(ValidatePometiSCSIBootCode, kPometIscsi)
BOOT_CHECK(ValidatePometFCBootCode, kPometFc)
BOOT_CHECK(ValidateDruneNICBootCode, kDruneNic)
BOOT_CHECK(ValidateDruneFCoEBootCode, kDruneFcoe)
BOOT_CHECK(ValidateDruneiSCSIBootCode, kDruneIscsi)
#undef BOOT_CHECK

namespace {

using Ctx = IltCtx;
using Dispatch = IltDispatch;
FlashImageVersionInfo *img_rec(const Ctx &c) { return static_cast<FlashImageVersionInfo *>(c.record); }

#define CHECK(expr) [](const Ctx &c) -> uint32_t { return expr; }
#define BOOT(fn, kind) CHECK(fn(c.image, c.region, kind, img_rec(c), c.size))
// While the table runs for the flash utility library, its own copy checks
// the boot code, with the library's id of the function (its Wandrel block
// numbers the FCoE function base + 0 and the NIC function base + 1).
#define UTILITY_BOOT(fn, kind, copy, copy_kind)                                                                    \
    CHECK(fi_for_utility() ? copy(c.image, c.region, copy_kind, img_rec(c), c.size)                                \
                           : fn(c.image, c.region, kind, img_rec(c), c.size))

const Dispatch kWandrelDispatch[] = {
    {0x01, CHECK(ValidateRiscFirmwareImage(c.image, c.region, img_rec(c), c.size)), -9,
     "ValidateImages: validating UNCPMPRESSED_FW_FCOE", "ValidateImages: UNCPMPRESSED_FW_FCOE OK"},
    {0x07, UTILITY_BOOT(ValidateFCoEBootCode, kIltWandrelFcoe, xovfuValidateFCoEBootCode, ZDEV_WANDREL_A), -8,
     "ValidateImages: validating BOOT_CODE_FCOE", "ValidateImages: BOOT_CODE_FCOE OK"},
    {0x2E, UTILITY_BOOT(ValidateNICBootCode, kIltWandrelNic, xovfuValidateNICBootCode, ZDEV_WANDREL_A + 1), -5,
     "ValidateImages: validating NIC_BOOT_CODE_FCOE", "ValidateImages: NIC_BOOT_CODE_FCOE OK"},
    {0x40, CHECK(ValidateMpiFirmwareImage(c.image, c.region, img_rec(c), c.size)), -6,
     "ValidateImages: validating MPI_RISC_FW_FCOE", "ValidateImages: MPI_RISC_FW_FCOE OK"},
    {0x41, CHECK(ValidateMpiConfigParamImage(c.image, c.region, img_rec(c), c.size)), -6,
     "ValidateImages: validating MPI_CONFIG_PARAMS", "ValidateImages: MPI_CONFIG_PARAMS OK"},
    {0x45, CHECK(ValidateEdcFirmwareImage(c.image, c.region, img_rec(c), c.size)), -7,
     "ValidateImages: validating EDC_PHY_FW_FCOE", "ValidateImages: EDC_PHY_FW_FCOE OK"},
};

#define VM "ValidateV9MImages: "
const Dispatch kV9MDispatch[] = {
    {0x2E, BOOT(ValidateV9MNICBootCode, kIltV9MNic), -5, VM "validating NIC_BOOT_CODE_FCOE",
     VM "V9M_NIC_BOOT_CODE OK OK"},
    {0x4F, BOOT(ValidateV9MiSCSIBootCode, kIltV9MIscsi), -8, VM "validating BOOT_CODE_FCOE",
     VM "V9M_ISCSI_BOOT_CODE OK"},
    {0x07, BOOT(ValidateV9MFCoEBootCode, kIltV9MFcoe), -8, VM "validating BOOT_CODE_FCOE",
     VM "V9M_FCOE_BOOT_CODE OK"},
    {0x70, CHECK(ValidateCRBinitImage(c.image, c.region, img_rec(c), c.arg, c.size)), -12,
     VM "validating V9M_CRBINIT...", VM "V9M_CRBINIT OK"},
    {0x71, nullptr, 0, VM "validating V9M_BOARD_CONFIG...", VM "V9M_BOARD_CONFIG OK"},
    {0x72, CHECK(ValidateBootloaderImage(c.image, c.region, img_rec(c), c.arg, c.size)), -10,
     VM "validating V9M_BOOTLOADER...", VM "V9M_BOOTLOADER OK"},
    {0x73, CHECK(ValidatePegtuneImage(c.image, c.region, img_rec(c), c.arg, c.size)), -11,
     VM "validating V9M_PEGTUNE...", VM "V9M_PEGTUNE OK"},
    {0x74, CHECK(ValidateV9MFirmwareImage(c.image, c.region, img_rec(c), c.arg, c.size)), -13,
     VM "validating V9M FW image...\n", VM "V9M_FW_IMAGE OK"},
    {0x97, CHECK(ValidateV9MFirmwareImage(c.image, c.region, img_rec(c), c.arg, c.size)), -13,
     VM "validating V9M FW image...\n", VM "V9M_FW_IMAGE OK"},
    {0x81, nullptr, 0, nullptr, nullptr},
};
#undef VM

#define PI "ValidatePometImages: "
const Dispatch kPometDispatch[] = {
    {0x01, CHECK(ValidateRiscFirmwareImageGeneric(c.image, c.region, img_rec(c), 32, c.size)), -9,
     PI "validating OPT_ROM_REGION_POMET_FW_IMAGE_FC...\n", PI "OPT_ROM_REGION_POMET_FW_IMAGE_FC OK"},
    {0x07, BOOT(ValidatePometFCBootCode, kIltPometFc), -5, PI "validating OPT_ROM_REGION_POMET_BOOT_CODE_FC",
     PI "OPT_ROM_REGION_POMET_BOOT_CODE_FC OK OK"},
    {0x2E, BOOT(ValidatePometNICBootCode, kIltPometNic), -5, PI "validating OPT_ROM_REGION_POMET_BOOT_CODE_NIC",
     PI "OPT_ROM_REGION_POMET_BOOT_CODE_NIC OK OK"},
    {0x4F, BOOT(ValidatePometiSCSIBootCode, kIltPometIscsi), -8,
     PI "validating OPT_ROM_REGION_POMET_BOOT_CODE_ISCSI", PI "OPT_ROM_REGION_POMET_BOOT_CODE_ISCSI OK"},
    {0x70, CHECK(ValidateCRBinitImageGeneric(c.image, c.region, img_rec(c), c.size)), -12,
     PI "validating OPT_ROM_REGION_POMET_CRBINIT...", PI "OPT_ROM_REGION_POMET_CRBINIT OK"},
    {0x72, CHECK(ValidateBootloaderImageGeneric(c.image, c.region, img_rec(c), c.size)), -10,
     PI "validating OPT_ROM_REGION_POMET_BOOTLOADER...", PI "OPT_ROM_REGION_POMET_BOOTLOADER OK"},
    {0x73, CHECK(ValidatePegtuneImageGeneric(c.image, c.region, img_rec(c), c.size)), -11,
     PI "validating OPT_ROM_REGION_POMET_PEGTUNE...", PI "OPT_ROM_REGION_POMET_PEGTUNE OK"},
    {0x97, CHECK(ValidateNicFirmwareImage(c.image, c.region, img_rec(c), c.size)), -13,
     PI "validating POPT_ROM_REGION_POMET_FW_IMAGE..\n", PI "OPT_ROM_REGION_POMET_FW_IMAGE OK"},
    {0xA2, BOOT(ValidatePometFCoEBootCode, kIltPometFcoe), -8, PI "validating OPT_ROM_REGION_POMET_BOOT_CODE_FCOE",
     PI "OPT_ROM_REGION_POMET_BOOT_CODE_FCOE OK"},
    {0xA4, CHECK(ValidateRiscFirmwareImageGeneric(c.image, c.region, img_rec(c), 16, c.size)), -9,
     PI "validating OPT_ROM_REGION_POMET_FW_IMAGE_FCOE...\n", PI "OPT_ROM_REGION_POMET_FW_IMAGE_FCOE OK"},
};

#define DI "ValidateDruneImages: "
const Dispatch kDruneDispatch[] = {
    {0x01, CHECK(ValidateRiscFirmwareImageGeneric(c.image, c.region, img_rec(c), 32, c.size)), -9,
     PI "validating OPT_ROM_REGION_POMET_FW_IMAGE_FC...\n", PI "OPT_ROM_REGION_POMET_FW_IMAGE_FC OK"},
    {0x2E, BOOT(ValidateDruneNICBootCode, kIltDruneNic), -5, DI "validating OPT_ROM_REGION_DRUNE_BOOT_CODE_NIC",
     DI "OPT_ROM_REGION_DRUNE_BOOT_CODE_NIC OK OK"},
    {0x4F, BOOT(ValidateDruneiSCSIBootCode, kIltDruneIscsi), -8,
     DI "validating OPT_ROM_REGION_DRUNE_BOOT_CODE_ISCSI", DI "OPT_ROM_REGION_DRUNE_BOOT_CODE_ISCSI OK"},
    {0x70, CHECK(ValidateCRBinitImageGeneric(c.image, c.region, img_rec(c), c.size)), -12,
     DI "validating OPT_ROM_REGION_DRUNE_CRBINIT...", DI "OPT_ROM_REGION_DRUNE_CRBINIT OK"},
    {0x72, CHECK(ValidateBootloaderImageGeneric(c.image, c.region, img_rec(c), c.size)), -10,
     DI "validating OPT_ROM_REGION_DRUNE_BOOTLOADER...", DI "OPT_ROM_REGION_DRUNE_BOOTLOADER OK"},
    {0x73, CHECK(ValidatePegtuneImageGeneric(c.image, c.region, img_rec(c), c.size)), -11,
     PI "validating OPT_ROM_REGION_DRUNE_PEGTUNE...", PI "OPT_ROM_REGION_DRUNE_PEGTUNE OK"},
    {0x97, CHECK(ValidateNicFirmwareImage(c.image, c.region, img_rec(c), c.size)), -13,
     PI "validating OPT_ROM_REGION_DRUNE_FW_IMAGE..\n", PI "OPT_ROM_REGION_DRUNE_FW_IMAGE OK"},
    {0xA2, BOOT(ValidateDruneFCoEBootCode, kIltDruneFcoe), -8, DI "validating OPT_ROM_REGION_DRUNE_BOOT_CODE_FCOE",
     DI "OPT_ROM_REGION_DRUNE_BOOT_CODE_FCOE OK"},
    {0xA3, nullptr, 0, PI "validating OPT_ROM_REGION_DRUNE_MINI_DUMP_TEMPLATE...\n", nullptr},
    {0xA4, CHECK(ValidateRiscFirmwareImageGeneric(c.image, c.region, img_rec(c), 16, c.size)), -9,
     PI "validating OPT_ROM_REGION_DRUNE_FW_IMAGE_FCOE...\n", PI "OPT_ROM_REGION_DRUNE_FW_IMAGE_FCOE OK"},
    {0xB1, nullptr, 0, PI "validating OPT_ROM_REGION_DRUNE_RESET...\n", nullptr},
};
#undef DI
#undef UTILITY_BOOT
#undef BOOT
#undef CHECK

#define COUNT(t) (sizeof(t) / sizeof((t)[0]))

// One family's component walk.
struct Walk {
    const char *fn;
    bool pomet_header; // logs the image version and build date, files the date
    bool ffv;          // files the family firmware version
    bool revision;     // entries must also fit the adapter's hardware revision
    uint32_t (*check)(const ILT_Region_t *, const void *, FlashImageVersionInfo *, uint32_t, uint32_t);
};

uint32_t walk_components(const Walk &w, const void *image, uint32_t card_type, FlashImageVersionInfo *record,
                         uint32_t rev, uint32_t size)
{
    if (!ilt_entries_fit(image, size)) {
        fi_log(CORE_MSG_DEBUG, "%s: Unable to read ILT from MBI image file!", w.fn);
        return 0;
    }
    const uint8_t *h = ilt_bytes(image);
    if (record != nullptr)
        memcpy(record->NewMbi, h + 13, 3);
    fi_log(CORE_MSG_DEBUG, "%s: for cardtype %d", w.fn, card_type);
    if (w.pomet_header) {
        fi_log(CORE_MSG_DEBUG, "%s: Flash Image Version: %02d.%02d.%02d", w.fn, h[13], h[14], h[15]);
        if (record != nullptr) {
            record->BuildMonth = h[16];
            record->BuildDay = h[17];
            record->BuildYear = fi_le16(h + 18);
        }
        fi_log(CORE_MSG_DEBUG, "%s: Flash Image Build Date: %02d/%02d/%02d", w.fn, h[16], h[17],
                       fi_le16(h + 18));
    }
    if (w.ffv) {
        if (record != nullptr) {
            record->NewFfv[0] = h[21];
            record->NewFfv[1] = h[22];
            record->NewFfv[2] = h[24];
            record->NewFfv[3] = h[23];
        }
        fi_log(CORE_MSG_DEBUG, "%s: FFV Version: %02d.%02d.%02d.%02d", w.fn, h[21], h[22], h[23], h[24]);
    }
    uint32_t count = 0;
    uint16_t n = fi_le16(h + 10);
    for (uint32_t i = 0; i + 2 <= n; i++) {
        const ILT_Region_t *r = ILT_Region_GetRegionByIndex(image, (uint16_t)i);
        if (r == nullptr || CardTypeComapre(ilt_region_card_type(r), card_type) == 0)
            continue;
        if (w.revision && HwRevComapre(rev, ilt_region_chip_rev(r)) == 0)
            continue;
        uint32_t rc = w.check(r, image, record, rev, size);
        if ((rc & 0xFFu) != 0) {
            fi_log(CORE_MSG_DEBUG, "%s: Validated failed!", w.fn);
            return rc & 0xFFu;
        }
        count++;
    }
    fi_log(CORE_MSG_DEBUG, "%s: Validated %d images for cardtype %d", w.fn, count, card_type);
    return count;
}

} // namespace

ZC_EXPORT uint32_t ValidateImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                                  uint32_t size)
{
    if (region == nullptr)
        return 0;
    return ilt_dispatch(kWandrelDispatch, COUNT(kWandrelDispatch), "ValidateImages: Unrecognized Image Type...",
                    {region, image, record, 0, size});
}

ZC_EXPORT uint32_t ValidateV9MImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                                     uint32_t chip_rev, uint32_t size)
{
    if (region == nullptr)
        return 0;
    return ilt_dispatch(kV9MDispatch, COUNT(kV9MDispatch), "ValidateV9MImages: Unrecognized Image Type...",
                    {region, image, record, chip_rev, size});
}

ZC_EXPORT uint32_t ValidatePometImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                                       uint32_t size)
{
    if (region == nullptr)
        return 0;
    return ilt_dispatch(kPometDispatch, COUNT(kPometDispatch), PI "Unrecognized Image Type...",
                    {region, image, record, 0, size});
}

ZC_EXPORT uint32_t ValidateDruneImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                                       uint32_t size)
{
    if (region == nullptr)
        return 0;
    fi_log(CORE_MSG_DEBUG, "ValidateDruneImages: region = 0x%x", ilt_region_code(region));
    return ilt_dispatch(kDruneDispatch, COUNT(kDruneDispatch), PI "Unrecognized Image Type...",
                    {region, image, record, 0, size});
}
#undef PI

ZC_EXPORT uint32_t ValidateImageComponents(const void *image, uint32_t, uint32_t card_type,
                                           FlashImageVersionInfo *record, uint32_t size)
{
    static const Walk w = {"ValidateImageComponents", false, false, false,
                           [](const ILT_Region_t *r, const void *i, FlashImageVersionInfo *rec, uint32_t,
                              uint32_t s) { return ValidateImages(r, i, rec, s); }};
    return walk_components(w, image, card_type, record, 0, size);
}

ZC_EXPORT uint32_t ValidateV9MImageComponents(const void *image, uint32_t, uint32_t card_type,
                                              FlashImageVersionInfo *record, uint32_t chip_rev, uint32_t size)
{
    static const Walk w = {"ValidateV9MImageComponents", false, false, false, ValidateV9MImages};
    return walk_components(w, image, card_type, record, chip_rev, size);
}

ZC_EXPORT uint32_t ValidatePometImageComponents(const void *image, uint32_t, uint32_t card_type,
                                                FlashImageVersionInfo *record, uint32_t hw_rev, uint32_t size)
{
    static const Walk w = {"ValidatePometImageComponents", true, true, true,
                           [](const ILT_Region_t *r, const void *i, FlashImageVersionInfo *rec, uint32_t,
                              uint32_t s) { return ValidatePometImages(r, i, rec, s); }};
    return walk_components(w, image, card_type, record, hw_rev, size);
}

ZC_EXPORT uint32_t ValidateDruneImageComponents(const void *image, uint32_t, uint32_t card_type,
                                                FlashImageVersionInfo *record, uint32_t hw_rev, uint32_t size)
{
    static const Walk w = {"ValidateDruneImageComponents", true, false, true,
                           [](const ILT_Region_t *r, const void *i, FlashImageVersionInfo *rec, uint32_t,
                              uint32_t s) { return ValidateDruneImages(r, i, rec, s); }};
    return walk_components(w, image, card_type, record, hw_rev, size);
}

ZC_EXPORT uint32_t GetILTImageBuildDate(const void *table, FlashImageVersionInfo *record, uint32_t size)
{
    fi_log(CORE_MSG_DEBUG, "GetILTImageBuildDate: Enter");
    if (table == nullptr || size < ILT_HEADER_SIZE || ILT_Header_CompareSignature(table) == 0) {
        fi_log(CORE_MSG_DEBUG, "GetILTImageBuildDate: ILT signature not match!");
        return ILT_ERR_SIGNATURE;
    }
    fi_log(CORE_MSG_DEBUG, "GetILTImageBuildDate: ILT signature OK");
    const uint8_t *h = ilt_bytes(table);
    if (record != nullptr) {
        record->BuildMonth = h[16];
        record->BuildDay = h[17];
        record->BuildYear = fi_le16(h + 18);
    }
    fi_log(CORE_MSG_DEBUG, "GetILTImageBuildDate: Flash Image Build Date: %02d/%02d/%02d", h[16], h[17],
                   fi_le16(h + 18));
    fi_log(CORE_MSG_DEBUG, "GetILTImageBuildDate: status=%d", 0);
    return 0;
}
