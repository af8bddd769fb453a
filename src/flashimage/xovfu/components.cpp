// The flash utility library's image components: the boot-code version
// readers that file each option-ROM image of a chain by function, the
// component checks run through the utility's route, the region validators
// of the V9M, Pomet and Drune families and the walk over an image's
// regions for one adapter.
#include <string.h>

#include <fcm/zastrel_ids.h>

#include "../bootcode.h"
#include "../ilt.h"
#include "xovfu_internal.h"

#define F(field) (uint16_t) offsetof(FlashImageVersionInfo, field)

namespace {

const uint16_t kV9MNic = ZDEV_FU_V9M_BASE, kV9MFcoe = ZDEV_FU_V9M_BASE + 1, kV9MIscsi = ZDEV_FU_V9M_BASE + 2;
const uint16_t kPometNic = ZDEV_FU_POMET_BASE, kPometFcoe = ZDEV_FU_POMET_BASE + 1,
               kPometIscsi = ZDEV_FU_POMET_BASE + 2, kPometFc = ZDEV_FU_POMET_FC;
const uint16_t kDruneNic = ZDEV_FU_DRUNE_BASE, kDruneFcoe = ZDEV_FU_DRUNE_BASE + 1,
               kDruneIscsi = ZDEV_FU_DRUNE_BASE + 2;
const uint16_t kWandrelFcoe = ZDEV_WANDREL_A, kWandrelNic = ZDEV_WANDREL_A + 1;

const uint8_t kBiosPxe = ILT_IMG_BIOS | ILT_IMG_PXE;

#define GR "GetImageBootVersions: "
const IltBootRow kGenericRows[] = {
    {kWandrelNic, ILT_IMG_BIOS, F(NewPxeBoot), GR "NIC BIOS Version : %02d.%02d", nullptr, false},
    {kWandrelNic, ILT_IMG_FCODE, F(NewNicFCode), GR "NIC FCode Version : %02d.%02d", nullptr, false},
    {kWandrelNic, ILT_IMG_EFI, F(NewNicEfi), GR "NIC EFI Version : %02d.%02d", nullptr, false},
    {kWandrelFcoe, ILT_IMG_BIOS, F(NewFcBios), GR "FC BIOS Version : %02d.%02d", nullptr, false},
    {kWandrelFcoe, ILT_IMG_FCODE, F(NewFcFCode), GR "FC FCode Version : %02d.%02d", nullptr, false},
    {kWandrelFcoe, ILT_IMG_EFI, F(NewFcEfi), GR "FC EFI Version : %02d.%02d", nullptr, false},
};
const IltBootWalk kGenericWalk = {GR "GetImageBootVersions ENTER",
                                  GR "Unable to read PCI header and data",
                                  GR "Unknown Image",
                                  GR "Invalid BOOTCODE Type %04X",
                                  GR "Last image.",
                                  GR "GetImageBootVersions return %d.",
                                  kGenericRows,
                                  sizeof(kGenericRows) / sizeof(kGenericRows[0]),
                                  nullptr,
                                  0,
                                  true};
#undef GR

#define VR "GetV9MImageBootVersions: "
const IltBootRow kV9MRows[] = {
    {kV9MNic, kBiosPxe, F(NewPxeBoot), VR "NIC BIOS Version : %02d.%02d", nullptr, false},
    {kV9MNic, ILT_IMG_FCODE, F(NewNicFCode), VR "NIC FCode Version : %02d.%02d", nullptr, false},
    {kV9MNic, ILT_IMG_EFI, F(NewNicEfi), VR "NIC EFI Version : %02d.%02d", nullptr, false},
    {kV9MFcoe, kBiosPxe, F(NewFcBios), VR "FC BIOS Version : %02d.%02d", nullptr, false},
    {kV9MFcoe, ILT_IMG_FCODE, F(NewFcFCode), VR "FC FCode Version : %02d.%02d", nullptr, false},
    {kV9MFcoe, ILT_IMG_EFI, F(NewFcEfi), VR "FC EFI Version : %02d.%02d", nullptr, false},
    {kV9MIscsi, kBiosPxe, F(NewIscsiBios), VR "iSCSI BIOS Version : %02d.%02d", nullptr, false},
    {kV9MIscsi, ILT_IMG_FCODE, F(NewIscsiFCode), VR "iSCSI FCode Version : %02d.%02d", nullptr, false},
    {kV9MIscsi, ILT_IMG_EFI, F(NewIscsiEfi), VR "iSCSI EFI Version : %02d.%02d", nullptr, false},
};
const IltBootWalk kV9MWalk = {VR "Enter",
                              VR "Unable to read PCI header and data",
                              VR "Unknown Image",
                              VR "Invalid BOOTCODE Type %04X",
                              VR "Last image.",
                              VR "GetV9MImageBootVersions return %d.",
                              kV9MRows,
                              sizeof(kV9MRows) / sizeof(kV9MRows[0]),
                              nullptr,
                              0,
                              false};
#undef VR

// The Drune functions are filed as the Pomet functions of the same kind.
#define PR "GetPometImageBootVersions: "
#define POMET_ROWS(nic, fcoe, iscsi)                                                                               \
    {nic, kBiosPxe, F(NewPxeBoot), PR "NIC BIOS Version : %02d.%02d", nullptr, false},                             \
        {nic, ILT_IMG_FCODE, F(NewNicFCode), PR "NIC FCode Version : %02d.%02d", nullptr, false},                  \
        {nic, ILT_IMG_EFI, F(NewNicEfi), PR "NIC EFI Version : %02d.%02d", nullptr, false},                        \
        {fcoe, kBiosPxe, F(NewFcoeBios), PR "FCoE BIOS Version : %02d.%02d", nullptr, false},                      \
        {fcoe, ILT_IMG_FCODE, F(NewFcoeFCode), PR "FCoE FCode Version : %02d.%02d", nullptr, false},               \
        {fcoe, ILT_IMG_EFI, F(NewFcoeEfi), PR "FCoE EFI Version : %02d.%02d", nullptr, false},                     \
        {iscsi, kBiosPxe, F(NewIscsiBios), PR "iSCSI BIOS Version : %02d.%02d", nullptr, false},                   \
        {iscsi, ILT_IMG_FCODE, F(NewIscsiFCode), PR "iSCSI FCode Version : %02d.%02d", nullptr, false},            \
        {iscsi, ILT_IMG_EFI, F(NewIscsiEfi), PR "iSCSI EFI Version : %02d.%02d", nullptr, false}
const IltBootRow kPometRows[] = {
    POMET_ROWS(kPometNic, kPometFcoe, kPometIscsi),
    POMET_ROWS(kDruneNic, kDruneFcoe, kDruneIscsi),
    {kPometFc, kBiosPxe, F(NewFcBios), PR "FC BIOS Version : %02d.%02d", nullptr, false},
    {kPometFc, ILT_IMG_FCODE, F(NewFcFCode), PR "FC FCode Version : %02d.%02d", nullptr, false},
    {kPometFc, ILT_IMG_EFI, F(NewFcEfi), PR "FC EFI Version : %02d.%02d", nullptr, false},
};
#undef POMET_ROWS
const IltBootWalk kPometWalk = {PR "Enter",
                                PR "Unable to read PCI header and data",
                                PR "Unknown Image",
                                PR "Invalid BOOTCODE Type %04X",
                                PR "Last image.",
                                PR "GetPometImageBootVersions return %d.",
                                kPometRows,
                                sizeof(kPometRows) / sizeof(kPometRows[0]),
                                nullptr,
                                0,
                                false};
#undef PR

uint32_t walk(const IltBootWalk &w, const uint8_t *chain, FlashImageVersionInfo *record, uint16_t type,
              uint32_t size)
{
    XOVFU_TWIN;
    return ilt_boot_walk(w, chain, reinterpret_cast<uint8_t *>(record), type, size);
}

} // namespace

ZC_EXPORT uint32_t xovfuGetImageBootVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t type,
                                             uint32_t size)
{
    return walk(kGenericWalk, chain, record, type, size);
}

ZC_EXPORT uint32_t xovfuGetV9MImageBootVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t type,
                                                uint32_t size)
{
    return walk(kV9MWalk, chain, record, type, size);
}

ZC_EXPORT uint32_t xovfuGetPometImageBootVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t type,
                                                  uint32_t size)
{
    return walk(kPometWalk, chain, record, type, size);
}

namespace {

uint32_t chain_nic(const uint8_t *c, uint16_t id, uint32_t n) { return xovfuValidateNICPciHeaders(c, id, n); }
uint32_t chain_fcoe(const uint8_t *c, uint16_t id, uint32_t n) { return xovfuValidateFCoEPciHeaders(c, id, n); }
uint32_t chain_iscsi(const uint8_t *c, uint16_t id, uint32_t n) { return xovfuValidateiSCSIPciHeaders(c, id, n); }
uint32_t chain_partition(const uint8_t *c, uint16_t id, uint32_t n)
{
    return xovfuValidateNICPartitionPciHeaders(c, id, n);
}

// The Wandrel boot codes: the twins' checks, the versions read with the
// library's own walk.
const IltBootCheck kWandrelNicCheck = {nullptr,
                                       chain_nic,
                                       xovfuGetImageBootVersions,
                                       "ValidateNICBootCode: ValidateNICPciHeaders Failed!",
                                       "ValidateNICBootCode: GetImageVersions Failed!",
                                       "ValidateNICBootCode: Unable to validate FLTDS.",
                                       0};
const IltBootCheck kWandrelFcoeCheck = {nullptr,
                                        chain_fcoe,
                                        xovfuGetImageBootVersions,
                                        "ValidateBootCode: ValidateAllPciHeaders Failed!",
                                        "ValidateBootCode: GetImageVersions Failed!",
                                        "ValidateBootCode: Unable to validate FLTDS.",
                                        0};
const IltBootCheck kV9MNicCheck = {nullptr,
                                   chain_nic,
                                   xovfuGetV9MImageBootVersions,
                                   "ValidateV9MNICBootCode: ValidateNICPciHeaders Failed!",
                                   "ValidateV9MNICBootCode: GetV9MImageVersions Failed!",
                                   "ValidateV9MNICBootCode: Unable to validate FLTDS.",
                                   0};
const IltBootCheck kV9MFcoeCheck = {nullptr,
                                    chain_fcoe,
                                    xovfuGetV9MImageBootVersions,
                                    "ValidateV9MFCoEBootCode: ValidateFCoEPciHeaders Failed!",
                                    "ValidateV9MFCoEBootCode: GetV9MImageVersions Failed!",
                                    "ValidateV9MFCoEBootCode: Unable to validate FLTDS.",
                                    0};
const IltBootCheck kV9MIscsiCheck = {nullptr,
                                     chain_iscsi,
                                     xovfuGetV9MImageBootVersions,
                                     "ValidateV9MiSCSIBootCode: ValidateAllPciHeaders Failed!",
                                     "ValidateV9MiSCSIBootCode: GetV9MImageVersions Failed!",
                                     "ValidateV9MiSCSIBootCode: Unable to validate FLTDS.",
                                     0};
const IltBootCheck kV9MPartitionCheck = {nullptr,
                                         chain_partition,
                                         xovfuGetV9MImageBootVersions,
                                         "ValidateV9MNICPartition: ValidateAllPciHeaders Failed!",
                                         "ValidateV9MNICPartition: GetV9MImageVersions Failed!",
                                         nullptr,
                                         0};
const IltBootCheck kPometNicCheck = {"ValidatePometNICBootCode: deviceID=0x%x",
                                     chain_nic,
                                     xovfuGetPometImageBootVersions,
                                     "ValidatePometNICBootCode: ValidateNICPciHeaders Failed!",
                                     "ValidatePometNICBootCode: GetPometImageVersions Failed!",
                                     nullptr,
                                     kPometNic};
const IltBootCheck kPometIscsiCheck = {nullptr,
                                       chain_iscsi,
                                       xovfuGetPometImageBootVersions,
                                       "ValidatePometiSCSIBootCode: ValidateAllPciHeaders Failed!",
                                       "ValidatePometiSCSIBootCode: GetPometImageVersions Failed!",
                                       nullptr,
                                       kPometIscsi};
const IltBootCheck kPometFcoeCheck = {nullptr,
                                      chain_fcoe,
                                      xovfuGetPometImageBootVersions,
                                      "ValidatePometFCoEBootCode: ValidateFCoEPciHeaders Failed!",
                                      "ValidatePometFCoEBootCode: GetPometImageVersions Failed!",
                                      nullptr,
                                      kPometFcoe};
const IltBootCheck kPometFcCheck = {nullptr,
                                    chain_nic,
                                    xovfuGetPometImageBootVersions,
                                    "ValidatePometFCBootCode: ValidateNICPciHeaders Failed!",
                                    "ValidatePometFCBootCode: GetPometImageVersions Failed!",
                                    nullptr,
                                    kPometFc};

uint32_t boot(const IltBootCheck &b, const void *image, const ILT_Region_t *region, uint16_t id,
              FlashImageVersionInfo *record, uint32_t size)
{
    XOVFU_TWIN;
    return ilt_boot_check(b, image, region, id, record, size);
}

} // namespace

#define XOVFU_BOOT_CHECK(name, table)                                                                              \
    ZC_EXPORT uint32_t name(const void *image, const ILT_Region_t *region, uint16_t id,                            \
                            FlashImageVersionInfo *record, uint32_t size)                                          \
    {                                                                                                              \
        return boot(table, image, region, id, record, size);                                                       \
    }
XOVFU_BOOT_CHECK(xovfuValidateNICBootCode, kWandrelNicCheck)
XOVFU_BOOT_CHECK(xovfuValidateFCoEBootCode, kWandrelFcoeCheck)
XOVFU_BOOT_CHECK(xovfuValidateV9MNICBootCode, kV9MNicCheck)
XOVFU_BOOT_CHECK(xovfuValidateV9MFCoEBootCode, kV9MFcoeCheck)
XOVFU_BOOT_CHECK(xovfuValidateV9MiSCSIBootCode, kV9MIscsiCheck)
XOVFU_BOOT_CHECK(xovfuValidateV9MNICPartition, kV9MPartitionCheck)
XOVFU_BOOT_CHECK(xovfuValidatePometNICBootCode, kPometNicCheck)
XOVFU_BOOT_CHECK(xovfuValidatePometiSCSIBootCode, kPometIscsiCheck)
XOVFU_BOOT_CHECK(xovfuValidatePometFCoEBootCode, kPometFcoeCheck)
XOVFU_BOOT_CHECK(xovfuValidatePometFCBootCode, kPometFcCheck)
#undef XOVFU_BOOT_CHECK

// Component checks.
ZC_EXPORT uint32_t xovfuValidateRiscFirmwareImage(const void *image, const ILT_Region_t *region,
                                                  FlashImageVersionInfo *record, uint32_t expected, uint32_t size)
{
    XOVFU_TWIN;
    return ValidateRiscFirmwareImageGeneric(image, region, record, expected, size);
}

#define XOVFU_COMPONENT(copy, twin)                                                                                \
    ZC_EXPORT uint32_t copy(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,         \
                            uint32_t size)                                                                         \
    {                                                                                                              \
        XOVFU_TWIN;                                                                                                \
        return twin(image, region, record, size);                                                                  \
    }
XOVFU_COMPONENT(xovfuValidateEdcFirmwareImage, ValidateEdcFirmwareImage)
XOVFU_COMPONENT(xovfuValidateMpiFirmwareImage, ValidateMpiFirmwareImage)
XOVFU_COMPONENT(xovfuValidateMpiConfigParamImage, ValidateMpiConfigParamImage)
XOVFU_COMPONENT(xovfuValidateBootloaderImage, ValidateBootloaderImageGeneric)
XOVFU_COMPONENT(xovfuValidateCRBinitImage, ValidateCRBinitImageGeneric)
XOVFU_COMPONENT(xovfuValidatePegtuneImage, ValidatePegtuneImageGeneric)
XOVFU_COMPONENT(xovfuValidateV9MFirmwareImage, ValidateNicFirmwareImage)
#undef XOVFU_COMPONENT

// The header, trailer and version accessors: the twins, run for the
// library (the twins' utility forms differ where they must, for example
// the firmware header line without the supported value).
#define XOVFU_PASS(type, copy, twin, params, args)                                                                \
    ZC_EXPORT type copy params                                                                                     \
    {                                                                                                              \
        XOVFU_TWIN;                                                                                                \
        return twin args;                                                                                          \
    }
XOVFU_PASS(uint32_t, xovfuGetFirmwareHeader, GetFirmwareHeader,
           (RiscFwHeader * destination, const uint8_t *component, uint32_t size), (destination, component, size))
XOVFU_PASS(void, xovfuGetRiscVersion, GetRiscVersion, (FlashImageVersionInfo * record, RiscFwHeader header),
           (record, header))
XOVFU_PASS(void, xovfuPrintFirmwareHeader, PrintFirmwareHeader, (RiscFwHeader header), (header))
XOVFU_PASS(uint32_t, xovfuValidateFirmware, ValidateFirmwareGeneric,
           (const ILT_Region_t *region, uint32_t expected, RiscFwHeader header), (region, expected, header))
XOVFU_PASS(uint32_t, xovfuGetEdcFirmwareHeader, GetEdcFirmwareHeader,
           (EdcFwHeader * destination, const uint8_t *component, uint32_t size), (destination, component, size))
XOVFU_PASS(void, xovfuPrintEdcFirmwareHeader, PrintEdcFirmwareHeader, (EdcFwHeader header), (header))
XOVFU_PASS(void, xovfuGetEdcFirmwareVersion, GetEdcFirmwareVersion,
           (FlashImageVersionInfo * record, EdcFwHeader header), (record, header))
XOVFU_PASS(uint32_t, xovfuValidateEdcFirmware, ValidateEdcFirmware, (const ILT_Region_t *region, EdcFwHeader header),
           (region, header))
XOVFU_PASS(uint32_t, xovfuGetMpiFirmwareHeader, GetMpiFirmwareHeader,
           (MpiFwHeader * destination, const uint8_t *component, uint32_t size), (destination, component, size))
XOVFU_PASS(void, xovfuPrintMpiFirmwareHeader, PrintMpiFirmwareHeader, (MpiFwHeader header), (header))
XOVFU_PASS(void, xovfuGetMpiFirmwareVersion, GetMpiFirmwareVersion,
           (FlashImageVersionInfo * record, MpiFwHeader header), (record, header))
XOVFU_PASS(uint32_t, xovfuValidateMpiFirmware, ValidateMpiFirmware, (const ILT_Region_t *region, MpiFwHeader header),
           (region, header))
XOVFU_PASS(uint32_t, xovfuGetMpiCfgParamsHeader, GetMpiCfgParamsHeader,
           (MpiCfgParamsHeader * destination, const uint8_t *component, uint32_t size),
           (destination, component, size))
XOVFU_PASS(void, xovfuGetMpiCfgParamsVersion, GetMpiCfgParamsVersion,
           (FlashImageVersionInfo * record, MpiCfgParamsHeader header), (record, header))
XOVFU_PASS(void, xovfuPrintMpiCfgParamsHeaderInfo, PrintMpiCfgParamsHeaderInfo, (MpiCfgParamsHeader header),
           (header))
XOVFU_PASS(uint32_t, xovfuVerifyMpiCfgParamsHeaderChkSum, VerifyMpiCfgParamsHeaderChkSum,
           (const uint8_t *block, uint32_t block_size, MpiCfgParamsHeader header), (block, block_size, header))
XOVFU_PASS(uint32_t, xovfuValidateMpiCfgParamsSignature, ValidateMpiCfgParamsSignature,
           (const ILT_Region_t *region, MpiCfgParamsHeader header), (region, header))
// The fixed-size trailer forms: the component holds component_size bytes.
XOVFU_PASS(uint32_t, xovfuValidateBootloader, ValidateBootloaderGeneric,
           (const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
            uint32_t component_size),
           (component, region, record, component_size))
XOVFU_PASS(uint32_t, xovfuValidateCRBinit, ValidateCRBinitGeneric,
           (const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
            uint32_t component_size),
           (component, region, record, component_size))
XOVFU_PASS(uint32_t, xovfuValidatePegtune, ValidatePegtuneGeneric,
           (const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
            uint32_t component_size),
           (component, region, record, component_size))
// The NIC firmware check with the V9M lines.
XOVFU_PASS(uint32_t, xovfuValidateV9MFirmware, ValidateV9MFirmware,
           (const uint8_t *component, FlashImageVersionInfo *record, uint32_t size),
           (component, nullptr, record, 0, size))
#undef XOVFU_PASS

ZC_EXPORT uint32_t xovfuValidateV9MFirmwareBuffer(const uint8_t *component, uint32_t size)
{
    FlashImageVersionInfo scratch;
    memset(&scratch, 0, sizeof(scratch));
    return xovfuValidateV9MFirmware(component, &scratch, size);
}

namespace {

using Ctx = IltCtx;
FlashImageVersionInfo *rec(const Ctx &c) { return static_cast<FlashImageVersionInfo *>(c.record); }
#define CHECK(expr) [](const Ctx &c) -> uint32_t { return expr; }
#define BOOT(fn, id) CHECK(fn(c.image, c.region, id, rec(c), c.size))
#define COMPONENT(fn) CHECK(fn(c.image, c.region, rec(c), c.size))

#define VM "ValidateV9MImages: "
const IltDispatch kV9M[] = {
    {0x07, BOOT(xovfuValidateV9MFCoEBootCode, kV9MFcoe), -8, VM "validating V9M FCoE boot code...",
     VM "V9M FCoE boot code OK"},
    {0x2E, BOOT(xovfuValidateV9MNICBootCode, kV9MNic), -5, VM "validating V9M NIC boot code...",
     VM "V9M NIC boot code OK"},
    {0x4F, BOOT(xovfuValidateV9MiSCSIBootCode, kV9MIscsi), -8, VM "validating V9M iSCSI boot code...",
     VM "V9M iSCSI boot code OK"},
    {0x70, COMPONENT(xovfuValidateCRBinitImage), -12, VM "validating V9M CRBINIT...", VM "V9M CRBINIT OK"},
    {0x71, nullptr, 0, VM "validating V9M board config...", VM "V9M board config OK"},
    {0x72, COMPONENT(xovfuValidateBootloaderImage), -10, VM "validating V9M boot loader...",
     VM "V9M boot loader OK"},
    {0x73, COMPONENT(xovfuValidatePegtuneImage), -11, VM "validating V9M PegTune...", VM "V9M PegTune OK"},
    {0x74, COMPONENT(xovfuValidateV9MFirmwareImage), -13, VM "validating V9M firmware...", VM "V9M firmware OK"},
    {0x81, nullptr, 0, VM "validating V9M VPD...", VM "V9M VPD OK"},
    {0x97, COMPONENT(xovfuValidateV9MFirmwareImage), -13, VM "validating V9M firmware...", VM "V9M firmware OK"},
};
#undef VM

#define PI "xovfuValidatePometImages: "
const IltDispatch kPomet[] = {
    {0x01, CHECK(xovfuValidateRiscFirmwareImage(c.image, c.region, rec(c), 32, c.size)), -13,
     PI "validating FC firmware...", PI "FC firmware OK"},
    {0x07, BOOT(xovfuValidatePometFCBootCode, kPometFc), -8, PI "validating FC boot code...", PI "FC boot code OK"},
    {0x14, nullptr, 0, PI "validating FC0 VPD...", PI "FC0 VPD OK"},
    {0x16, nullptr, 0, PI "validating FC1 VPD...", PI "FC1 VPD OK"},
    {0x2E, BOOT(xovfuValidatePometNICBootCode, kPometNic), -5, PI "validating NIC boot code...",
     PI "NIC boot code OK"},
    {0x4F, BOOT(xovfuValidatePometiSCSIBootCode, kPometIscsi), -8, PI "validating iSCSI boot code...",
     PI "iSCSI boot code OK"},
    {0x70, COMPONENT(xovfuValidateCRBinitImage), -12, PI "validating CRBINIT...", PI "CRBINIT OK"},
    {0x72, COMPONENT(xovfuValidateBootloaderImage), -10, PI "validating boot loader...", PI "boot loader OK"},
    {0x73, COMPONENT(xovfuValidatePegtuneImage), -11, PI "validating PegTune...", PI "PegTune OK"},
    {0x81, nullptr, 0, PI "validating VPD...", PI "VPD OK"},
    {0x97, COMPONENT(xovfuValidateV9MFirmwareImage), -13, PI "validating firmware...", PI "firmware OK"},
    {0xA2, BOOT(xovfuValidatePometFCoEBootCode, kPometFcoe), -8, PI "validating FCoE boot code...",
     PI "FCoE boot code OK"},
    {0xA4, CHECK(xovfuValidateRiscFirmwareImage(c.image, c.region, rec(c), 16, c.size)), -13,
     PI "validating FCoE firmware...", PI "FCoE firmware OK"},
};
#undef PI

#define DI "xovfuValidateDruneImages: "
const IltDispatch kDrune[] = {
    {0x2E, BOOT(xovfuValidatePometNICBootCode, kDruneNic), -5, DI "validating NIC boot code...",
     DI "NIC boot code OK"},
    {0x4F, BOOT(xovfuValidatePometiSCSIBootCode, kDruneIscsi), -8, DI "validating iSCSI boot code...",
     DI "iSCSI boot code OK"},
    {0x70, COMPONENT(xovfuValidateCRBinitImage), -12, DI "validating CRBINIT...", DI "CRBINIT OK"},
    {0x71, nullptr, 0, DI "validating board config...", DI "board config OK"},
    {0x72, COMPONENT(xovfuValidateBootloaderImage), -10, DI "validating boot loader...", DI "boot loader OK"},
    {0x73, COMPONENT(xovfuValidatePegtuneImage), -11, DI "validating PegTune...", DI "PegTune OK"},
    {0x81, nullptr, 0, DI "validating VPD...", DI "VPD OK"},
    {0x97, COMPONENT(xovfuValidateV9MFirmwareImage), -13, DI "validating firmware...", DI "firmware OK"},
    {0xA2, BOOT(xovfuValidatePometFCoEBootCode, kDruneFcoe), -8, DI "validating FCoE boot code...",
     DI "FCoE boot code OK"},
    {0xA3, nullptr, 0, DI "validating minidump template...", DI "minidump template OK"},
    {0xB1, nullptr, 0, DI "validating reset sequence...", DI "reset sequence OK"},
};
#undef DI
#undef COMPONENT
#undef BOOT
#undef CHECK

// A region code without a row is accepted with the family's warning.
uint32_t dispatch(const IltDispatch *rows, size_t count, const char *unknown, const ILT_Region_t *region,
                  const void *image, FlashImageVersionInfo *record, uint32_t size)
{
    if (region == nullptr)
        return 0;
    uint16_t code = ilt_region_code(region);
    bool known = false;
    for (size_t i = 0; i < count && !known; i++)
        known = rows[i].code == code;
    if (!known) {
        xovfuLogMessage(2, unknown, code);
        return 0;
    }
    XOVFU_TWIN;
    return ilt_dispatch(rows, count, "", {region, image, record, 0, size});
}

#define COUNT(t) (sizeof(t) / sizeof((t)[0]))

} // namespace

ZC_EXPORT uint32_t xovfuValidateV9MImages(const ILT_Region_t *region, const void *image,
                                          FlashImageVersionInfo *record, uint32_t size)
{
    return dispatch(kV9M, COUNT(kV9M), "ValidateV9MImages: Unrecognized Image Region Type... 0x%x", region, image,
                    record, size);
}

ZC_EXPORT uint32_t xovfuValidatePometImages(const ILT_Region_t *region, const void *image,
                                            FlashImageVersionInfo *record, uint32_t size)
{
    return dispatch(kPomet, COUNT(kPomet), "xovfuValidatePometImages: Unrecognized Image Region Type... 0x%x",
                    region, image, record, size);
}

ZC_EXPORT uint32_t xovfuValidateDruneImages(const ILT_Region_t *region, const void *image,
                                            FlashImageVersionInfo *record, uint32_t size)
{
    return dispatch(kDrune, COUNT(kDrune), "xovfuValidateDruneImages: Unrecognized Image Region Type... 0x%x",
                    region, image, record, size);
}

// The Wandrel regions: the image routines' table (its boot-code rows reach
// the copies above while it runs for the library); a code it does not know
// is refused with -2.
ZC_EXPORT uint32_t xovfuValidateImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                                       uint32_t size)
{
    static const uint16_t known[] = {0x01, 0x07, 0x2E, 0x40, 0x41, 0x45};
    if (region == nullptr)
        return 0;
    XOVFU_TWIN;
    for (uint16_t code : known)
        if (code == ilt_region_code(region))
            return ValidateImages(region, image, record, size);
    xovfuLogMessage(0, "ValidateImages: Unrecognized Image Type...");
    return 0xFFFFFFFEu;
}

uint32_t xovfu_validate_region(uint32_t device_id, const ILT_Region_t *region, const void *image,
                               FlashImageVersionInfo *record, uint32_t size, bool *family)
{
    int32_t id = (int32_t)device_id;
    *family = true;
    if (xovfuIsWandrelDevice(id) != 0)
        return xovfuValidateImages(region, image, record, size);
    if (xovfuIsV9MDevice(id) != 0)
        return xovfuValidateV9MImages(region, image, record, size);
    if (xovfuIsPometDevice(id) != 0)
        return xovfuValidatePometImages(region, image, record, size);
    if (xovfuIsDruneDevice(id) != 0)
        return xovfuValidateDruneImages(region, image, record, size);
    *family = false;
    return XOVFU_STATUS_UNKNOWN_DEVICE;
}

ZC_EXPORT uint32_t xovfuValidateImageComponents(uint32_t device_id, uint32_t chip_rev, const void *image, uint32_t,
                                                uint32_t card_type, FlashImageVersionInfo *record, uint32_t size)
{
    if (!ilt_entries_fit(image, size))
        return 0xFFFFFFFFu;
    const uint8_t *h = ilt_bytes(image);
    if (record != nullptr)
        memcpy(record->NewMbi, h + 13, 3);
    xovfuLogMessage(0, "ValidateImageComponents: for cardtype %d, mbi version=%2.2x.%2.2x.%2.2x", (int)card_type,
                    h[13], h[14], h[15]);
    uint32_t count = 0;
    int32_t last = (int32_t)fi_le16(h + 10) - 2;
    for (int32_t i = 0; i <= last; i++) {
        const ILT_Region_t *r = xovfuILT_Region_GetRegionByIndex(image, (uint16_t)i);
        uint16_t rev = ilt_region_chip_rev(r);
        if (rev != 0 && rev != (uint16_t)chip_rev)
            continue;
        if (xovfuCardTypeCompare(ilt_region_card_type(r), card_type) == 0)
            continue;
        bool family = false;
        uint32_t rc = xovfu_validate_region(device_id, r, image, record, size, &family);
        if (!family || (rc & 0xFFu) != 0) {
            xovfuLogMessage(0, "ValidateImageComponents: Validated failed with error %u", rc);
            return 0xFFFFFFFFu;
        }
        count++;
    }
    xovfuLogMessage(0, "ValidateImageComponents: Validated %d images for cardtype %d", count, (int)card_type);
    return count;
}
