// The flash utility library of the converged adapters (V9M, Pomet, Drune;
// Wandrel in image checks). It reaches an adapter only through the
// callbacks of the device update table (../flashimage.h), keyed by PCI
// device id, and logs only through the sink of the entry last selected.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../../flashupdate/flashupdate.h"
#include "../flashimage.h"

struct ILT_Region_t;
struct ILT_CardTypeList_Entry_t;
struct RiscFwHeader;
struct EdcFwHeader;
typedef EdcFwHeader MpiFwHeader;
struct MpiCfgParamsHeader;

// Statuses of the library.
#define XOVFU_STATUS_SUCCESS 0u
#define XOVFU_STATUS_FAILURE 1u
#define XOVFU_STATUS_UNKNOWN_DEVICE 2u
#define XOVFU_STATUS_CHIP_REVISION 3u
#define XOVFU_STATUS_NO_MEMORY 4u
#define XOVFU_STATUS_NOT_FOR_ADAPTER 5u
#define XOVFU_STATUS_ILT_SIGNATURE 6u
#define XOVFU_STATUS_ROM_SIGNATURE 7u
#define XOVFU_STATUS_COMBINE 8u
#define XOVFU_STATUS_INVALID 9u
#define XOVFU_STATUS_BIOS_INVALID 10u
#define XOVFU_STATUS_PEGTUNE_UPDATE 11u
#define XOVFU_STATUS_BIOS_CHECKSUM 12u
#define XOVFU_STATUS_VPD_TAG 13u
#define XOVFU_STATUS_VPD_BLANK 14u
#define XOVFU_STATUS_VPD_MALFORMED 15u
#define XOVFU_STATUS_VPD_FIELD 16u
#define XOVFU_STATUS_VPD_REGION_MISSING 18u
#define XOVFU_STATUS_ILT_CORRUPT 25u
#define XOVFU_STATUS_CHIP_NOT_IN_IMAGE 26u
#define XOVFU_STATUS_MISSING_ARGUMENT 27u
#define XOVFU_STATUS_REGION_NOT_FOUND 28u
#define XOVFU_STATUS_NOT_VPD_REGION 36u
#define XOVFU_STATUS_NO_REGIONS 37u

// Flash region codes.
#define XOVFU_REGION_FC_FW 0x01u
#define XOVFU_REGION_BOOT_07 0x07u
#define XOVFU_REGION_POMET_VPD_FC0 0x14u
#define XOVFU_REGION_V9M_FCOE_NVRAM0 0x15u
#define XOVFU_REGION_POMET_VPD_FC1 0x16u
#define XOVFU_REGION_V9M_FCOE_NVRAM1 0x17u
#define XOVFU_REGION_NIC_BOOT 0x2Eu
#define XOVFU_REGION_MPI_FW 0x40u
#define XOVFU_REGION_ISCSI_BOOT 0x4Fu
#define XOVFU_REGION_ISCSI_PARAMS 0x65u
#define XOVFU_REGION_CRBINIT 0x70u
#define XOVFU_REGION_BOARD_CONFIG 0x71u
#define XOVFU_REGION_BOOTLOADER 0x72u
#define XOVFU_REGION_PEGTUNE 0x73u
#define XOVFU_REGION_V9M_FW 0x74u
#define XOVFU_REGION_VPD 0x81u
#define XOVFU_REGION_FW 0x97u
#define XOVFU_REGION_FCOE_BOOT 0xA2u
#define XOVFU_REGION_MINIDUMP 0xA3u
#define XOVFU_REGION_FCOE_FW 0xA4u
#define XOVFU_REGION_RESET_SEQ 0xB1u

// One supported adapter of an image: PCI device id, vendor id, subsystem
// device id, subsystem vendor id (0xFFFF in a subsystem field: any).
struct XovfuSupportedAdapter {
    uint32_t DeviceId;
    uint32_t VendorId;
    uint32_t SubsystemDeviceId;
    uint32_t SubsystemVendorId;
};
static_assert(sizeof(XovfuSupportedAdapter) == 16, "XovfuSupportedAdapter");

// The VPD turned into keyword, data and description entries.
#define XOVFU_VPD_ENTRIES 30
struct XovfuVpdInfoEntry {
    char Keyword[4];
    char Data[128];
    char Description[81];
};
struct XovfuVpdInfo {
    uint32_t Count;
    XovfuVpdInfoEntry Entries[XOVFU_VPD_ENTRIES];
};
static_assert(sizeof(XovfuVpdInfoEntry) == 213, "XovfuVpdInfoEntry");
static_assert(offsetof(XovfuVpdInfoEntry, Data) == 4, "XovfuVpdInfoEntry");
static_assert(offsetof(XovfuVpdInfoEntry, Description) == 132, "XovfuVpdInfoEntry");
static_assert(offsetof(XovfuVpdInfo, Entries) == 4, "XovfuVpdInfo");

// The adapter an image is combined for.
struct XovfuAdapterInfo {
    uint32_t SubsystemVendorId;
    uint32_t SubsystemDeviceId;
    uint16_t DeviceId;
    uint16_t ChipRevision;
    char Model[256];
};
static_assert(offsetof(XovfuAdapterInfo, DeviceId) == 8, "XovfuAdapterInfo");
static_assert(offsetof(XovfuAdapterInfo, ChipRevision) == 10, "XovfuAdapterInfo");
static_assert(offsetof(XovfuAdapterInfo, Model) == 12, "XovfuAdapterInfo");

// One field of a board configuration text.
struct BoardConfigItem {
    char ID[64];
    char Range[64];
    uint32_t Width;
    uint32_t ByteOffset;
    uint32_t BitOffset;
    uint32_t Value;
};
static_assert(sizeof(BoardConfigItem) == 144, "BoardConfigItem");
static_assert(offsetof(BoardConfigItem, Width) == 128, "BoardConfigItem");

// A port's boot information (136 bytes).
struct XovfuPortBootInfo {
    uint16_t ISCSIFlags;
    uint8_t BootMode;
    uint8_t FCoEHostParam;
    uint8_t Reserved[132];
};
static_assert(sizeof(XovfuPortBootInfo) == 136, "XovfuPortBootInfo");

typedef int32_t (*XovfuProgressCallback)(int32_t stage);

extern "C" {

// Device table services, statuses and predicates.
uint32_t xovfuMakeFlashRegionBuffer(void *device, uint32_t device_id, uint32_t region, uint32_t *size,
                                    uint8_t **buffer);
uint32_t xovfuGetUpdateErrorCode(uint32_t region, uint32_t device_id);
int32_t xovfuIsV9MDevice(int32_t id);
int32_t xovfuIsPometDevice(int32_t id);
int32_t xovfuIsDruneDevice(int32_t id);
int32_t xovfuIsWandrelDevice(int32_t id);
int32_t xovfuIsNICDevice(int32_t id);
int32_t xovfuIsFCOEDevice(int32_t id);
int32_t xovfuIsISCSIDevice(int32_t id);
int32_t xovfuIsRDMADevice(int32_t id);
int32_t xovfuIsFCDevice(int32_t id);
void xovfuLogMessage(int32_t level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void *xovfuZMalloc(size_t size);
uint32_t xovfuOSSSleep(uint32_t seconds);

// Library services of the boot-image copies.
uint32_t xovfustriscmp(const char *a, const char *b);
char *xovfuRightTrim(const char *text, uint32_t count);
uint32_t xovfuPreserveKZPDefaults(const uint8_t *old_chain, uint8_t *new_chain, uint32_t size);

// PCI option-ROM chain copies; size bounds the caller's buffer as in the
// twins.
uint16_t xovfu_xovpci_chg_endian(const uint8_t *field, uint32_t count);
uint32_t xovfuCompareSignature(const uint8_t *p, const char *signature);
uint32_t xovfuIsVendorImage(const uint8_t *data);
uint32_t xovfuIsDriverImage(const uint8_t *data);
uint16_t xovfuGetDataOffset(const uint8_t *image);
uint16_t xovfuGetDataLength(const uint8_t *data);
uint32_t xovfuGetImageLength(const uint8_t *data);
uint32_t xovfuIsBIOSImage(const uint8_t *data);
uint32_t xovfuIsBiosImage(const uint8_t *data);
uint32_t xovfuIsFcodeImage(const uint8_t *data);
uint32_t xovfuIsEfiImage(const uint8_t *data);
uint32_t xovfuIsLastImage(const uint8_t *data);
uint32_t xovfuIsPXEImage(const uint8_t *data);
uint32_t xovfuIsThisPciImage(const uint8_t *image, uint32_t size);
uint32_t xovfuIsPciBiosImage(const uint8_t *image, uint32_t size);
uint32_t xovfuIsPciEfiImage(const uint8_t *image, uint32_t size);
uint32_t xovfuIsPciFcodeImage(const uint8_t *image, uint32_t size);
uint32_t xovfuIsPciLastImage(const uint8_t *image, uint32_t size);
uint32_t xovfuIsPciPXEImage(const uint8_t *image, uint32_t size);
uint32_t xovfuGetPciImageLength(const uint8_t *image, uint32_t size);
uint32_t xovfuCheckNicImageId(const uint8_t *image, uint16_t expected, uint32_t size);
uint32_t xovfuGetHeaderAndData(const uint8_t *image, const uint8_t **header, const uint8_t **data, uint32_t size);
uint32_t xovfuGetFileImageHeader(FILE *file, uint8_t *header, uint8_t *data, uint32_t offset);
void xovfuPrintDataStructure(const uint8_t *header, const uint8_t *data, uint32_t index);
uint32_t xovfuValidateFCoEPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size);
uint32_t xovfuValidateiSCSIPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size);
uint32_t xovfuValidateNICPciHeaders(const uint8_t *chain, uint16_t expected, uint32_t size);
uint32_t xovfuValidateNICPartitionPciHeaders(const uint8_t *chain, uint16_t device_id, uint32_t size);
uint32_t xovfuUpdateAllPciHeaders(uint8_t *chain, uint16_t ssvid, uint16_t ssdid, uint16_t device_id,
                                  const char *model, uint32_t size);
uint32_t xovfuUpdateiSCSIPciHeaders(uint8_t *chain, uint16_t ssvid, uint16_t ssdid, uint16_t device_id,
                                    const char *model, uint32_t size);
const uint8_t *xovfuGetBootCodeEnd(const uint8_t *chain, uint32_t size);

// BIOS, EFI and FCode image copies.
uint32_t xovfuComputeChecksum(uint32_t update, uint8_t *buffer, uint32_t offset, uint32_t size);
uint32_t xovfuIsCommonBIOSImage(const uint8_t *buffer, uint32_t offset, uint32_t size);
uint32_t xovfuUpdateImage(uint16_t ssdid, uint16_t ssvid, uint8_t *buffer, const char *model, const char *hwtype,
                          uint32_t offset, uint32_t size);
uint32_t xovfuUpdateiSCSIImage(uint16_t ssdid, uint16_t ssvid, uint8_t *buffer, const char *model,
                               const char *hwtype, uint32_t offset, uint32_t size);
uint32_t xovfuValidate(uint8_t *buffer, const char *chip, uint32_t offset, uint32_t size);
uint32_t xovfuIsCommonEFIImage(const uint8_t *buffer, const char *chip);
uint32_t xovfuIsCommonFCodeImage(const uint8_t *buffer, const char *chip);
uint32_t xovfuValidateEFI(const uint8_t *buffer, const char *chip, uint32_t offset, uint32_t size);
uint32_t xovfuUpdateImageEFI(uint32_t ssdid, uint32_t ssvid, uint8_t *buffer, const char *hwtype, uint32_t offset,
                             uint32_t size);
uint32_t xovfuValidateFCode(const uint8_t *buffer, const char *chip, uint32_t sbus, uint32_t offset, uint32_t size);
uint32_t xovfuUpdateImageFCode(uint32_t ssdid, uint32_t ssvid, uint8_t *buffer, const char *hwtype, uint32_t offset,
                               uint32_t size);

// Image layout table and checksums; size bounds the image where given.
uint32_t xovfuILT_Header_GetImageHeaderSize(const void *header);
uint32_t xovfuILT_Header_CompareSignature(const void *header);
uint16_t xovfuILT_Header_GetTableVersion(const void *header);
uint16_t xovfuILT_Header_GetTableLength(const void *header);
uint16_t xovfuILT_Header_GetTableCheckSum(const void *header);
uint16_t xovfuILT_Header_GetNumOfRegionEntries(const void *header);
char *xovfuILT_Header_GetImageVersion(const void *header, char *text);
uint32_t xovfuILT_Header_GetImageVersionNoSeparator(const void *header, char *text);
const ILT_Region_t *xovfuILT_Region_GetRegionByIndex(const void *header, uint16_t index);
const void *xovfuILT_Region_GetTimeStampEntry(const void *header);
const void *xovfuILT_CardType_Header_GetCardListHeader(const void *header);
uint16_t xovfuILT_CardType_Header_GetNumOfCardTypeList(const void *header);
const void *xovfuILT_CardTypeList_GetCardTypeListByIndex(const void *header, uint16_t index);
uint32_t xovfuILT_CardTypeList_CompareSignature(const ILT_CardTypeList_Entry_t *entry, uint32_t device_id,
                                                uint32_t ssdid, uint32_t ssvid);
uint32_t xovfuILT_CardTypeList_SearchSignatureInDefaultCardList(const void *header, uint32_t device_id,
                                                                uint32_t ssdid, uint32_t ssvid);
uint32_t xovfuILT_CardTypeList_GetMyCardTypeFromCardList(const void *header, uint32_t device_id, uint32_t ssdid,
                                                         uint32_t ssvid);
uint32_t xovfuILT_V9MCardTypeList_GetMyCardTypeFromCardList(const void *header, uint32_t device_id, uint32_t ssdid,
                                                            uint32_t ssvid);
void xovfuResetSwapBit(uint16_t *card_type);
uint32_t xovfuCardTypeCompare(uint32_t region_card_type, uint32_t card_type);
uint32_t xovfuHowManyImagesForCardType(const void *header, uint32_t card_type, uint32_t chip_rev);
uint32_t xovfuUdpateTimeStamp(void *destination, const void *source, uint32_t size);
uint16_t xovfuHLPR_Sum16(const void *buffer, uint32_t count);
uint32_t xovfuHLPR_Sum32(const void *buffer, uint32_t count);
uint32_t xovfuCalculateChksum(const void *buffer, uint32_t count);
uint32_t xovfuHLPR_GetDoubleWord(uint16_t low, uint16_t high);
uint32_t xovfuHLPR_GetByte0(uint32_t value);
uint32_t xovfuHLPR_GetByte1(uint32_t value);
uint32_t xovfuHLPR_GetByte2(uint32_t value);
uint32_t xovfuHLPR_GetByte3(uint32_t value);
uint32_t xovfuHLPR_BEndian4(const void *p);
uint32_t xovfuValidateFLTLocator(const void *locator);
uint32_t xovfuValidateV9MFLTLocator(const void *locator);
uint32_t xovfuGetSpecificImageComponentInBuffer(uint8_t *destination, const void *image, const ILT_Region_t *region,
                                                uint32_t size, uint32_t capacity);
uint32_t xovfuValidateILTImageHeader(uint32_t device_id, uint32_t ssdid, uint32_t ssvid, const void *image,
                                     uint32_t size);

// VPD routines.
uint32_t xovfuIsBlankVpd(const uint8_t *buffer, uint32_t size);
uint32_t xovfuVerifyVpdStartTag(const uint8_t *buffer, uint32_t size);
uint32_t xovfuVerifyVpdEndTag(const uint8_t *buffer, uint32_t *position, uint32_t size);
uint32_t xovfuUpdateVpdField(uint8_t *buffer, uint32_t size, const char *keyword, const char *data,
                             uint32_t length);
uint32_t xovfuVpdHasKeyword(const XovfuVpdInfo *info, const char *keyword);
const char *xovfuGetVPDFieldDescripton(const char *keyword);
uint32_t xovfuFindEmbeddedFFVTag(const uint8_t *vpd, uint32_t size, char *keyword);
uint32_t xovfuGetVPDInfoFromBuf(const uint8_t *vpd, uint32_t size, XovfuVpdInfo *info);
// Reads every copy of a region into buffer, which holds room bytes.
uint32_t xovfuGetHBAOptionROMInfos(void *device, int32_t position, uint8_t *buffer, uint32_t region, uint32_t room);
uint32_t xovfuUpdateV9MVpdRegion(void *device, int32_t position, uint32_t device_id,
                                 const FlashImageVersionInfo *versions, uint32_t region, uint32_t region_size,
                                 uint8_t *save);
uint32_t xovfuUpdateAndRestoreV9MVPD(void *device, int32_t position, uint32_t device_id,
                                     const FlashImageVersionInfo *versions, uint32_t region_size);
uint32_t xovfuUpdateAndRestorePometVPD(void *device, int32_t position, uint32_t device_id,
                                       const FlashImageVersionInfo *versions, uint32_t region, uint32_t region_size);

// Image versions, table bounds, chip revisions and supported adapters;
// the lists and texts handed back are released with CoreFree.
uint32_t xovfuValidateMBV(const uint8_t *image, uint32_t size);
uint32_t xovfuILT_ValidateILTHeader(const uint8_t *image, uint32_t size);
uint32_t xovfuValidateILTChipVersion(uint32_t chip_rev, const uint8_t *image, uint32_t size);
uint32_t xovfuGetImageFWVersions(const uint8_t *image, FlashImageVersionInfo *record, uint32_t size);
uint32_t xovfuGetFirmwareImageSupportedAdapters(XovfuSupportedAdapter **list, uint32_t *count, const uint8_t *image,
                                                uint32_t size);
uint32_t xovfuGetFirmwareImageSupportedAdaptersV2(XovfuSupportedAdapter **list, uint32_t *count, char **text,
                                                  const uint8_t *image, uint32_t size);
uint32_t xovfuFindLegacyFirmwareTag(const uint8_t *image, uint32_t size, const char *family);
uint32_t xovfuGetPortBootInfo(void *device, uint32_t device_id, uint32_t port, XovfuPortBootInfo *info);

// Board configuration: the text (changed in place) parsed into items
// (released with free()), and the two region 0x71 writers.
uint32_t parseBoardConfigBuffer(uint32_t length, char *text, BoardConfigItem **items, uint32_t *count);
uint32_t xovfuUpdateBoardConfigData(void *device, uint32_t device_id, uint32_t ssdid, uint32_t ssvid,
                                    uint32_t length, char *text);
uint32_t xovfuReplaceBoardConfigData(void *device, uint32_t device_id, uint32_t length, char *text);

// Combining an image for an adapter into an update buffer as large as
// the image (size bytes both). The copy routines of one component answer
// 1, or 0 when it lies outside the image or its adaptation fails.
#define XOVFU_COPY(name) uint32_t name(uint8_t *update, const uint8_t *image, const ILT_Region_t *region, uint32_t size)
XOVFU_COPY(xovfuUpdateV9MFirmware);
XOVFU_COPY(xovfuUpdateGeneric);
XOVFU_COPY(xovfuUpdateV9MCRBInitRegion);
XOVFU_COPY(xovfuUpdateV9MPegTuneRegion);
XOVFU_COPY(xovfuUpdateV9MBoardConfigRegion);
XOVFU_COPY(xovfuUpdateV9MBootLoaderRegion);
XOVFU_COPY(xovfuUpdateV9MNICBootCode);
XOVFU_COPY(xovfuUpdatePometNICBootCode);
XOVFU_COPY(xovfuUpdateV9MNICPartition);
#undef XOVFU_COPY
#define XOVFU_ADAPT(name)                                                                                          \
    uint32_t name(uint8_t *update, const uint8_t *image, const ILT_Region_t *region, uint16_t device_id,           \
                  XovfuAdapterInfo adapter, uint32_t size)
XOVFU_ADAPT(xovfuUpdateV9MFCoEBootCode);
XOVFU_ADAPT(xovfuUpdatePometFCoEBootCode);
XOVFU_ADAPT(xovfuUpdateV9MiSCSIBootCode);
XOVFU_ADAPT(xovfuUpdatePometiSCSIBootCode);
#undef XOVFU_ADAPT
#define XOVFU_COMBINE(name)                                                                                        \
    uint32_t name(uint8_t *update, const ILT_Region_t *region, const uint8_t *image, uint32_t size,                \
                  XovfuAdapterInfo adapter)
XOVFU_COMBINE(xovfuCombineV9MImage);
XOVFU_COMBINE(xovfuCombinePometImage);
XOVFU_COMBINE(xovfuCombineDruneImage);
#undef XOVFU_COMBINE
#define XOVFU_COMPONENTS(name)                                                                                     \
    uint32_t name(uint8_t *update, const uint8_t *image, uint32_t size, int16_t card_type, XovfuAdapterInfo adapter)
XOVFU_COMPONENTS(xovfuCombineV9MImageComponentsInBuffer);
XOVFU_COMPONENTS(xovfuCombinePometImageComponentsInBuffer);
XOVFU_COMPONENTS(xovfuCombineDruneImageComponentsInBuffer);
#undef XOVFU_COMPONENTS

// Update sequences, the check of an image against an adapter, the
// option-ROM write wrappers, the drivers and the update entries. position
// is the adapter's entry in the device update table.
void xovfuInitV9MFlashUpdateSequence(uint32_t *sequence, uint32_t *length, uint32_t chip_rev, uint32_t without_vpd);
void xovfuInitPometFlashUpdateSequence(uint32_t *sequence, uint32_t *length, uint32_t without_vpd);
void xovfuInitDruneFlashUpdateSequence(uint32_t *sequence, uint32_t *length);
uint32_t xovfuValidateFlash(uint32_t device_id, uint32_t ssdid, uint32_t ssvid, uint32_t chip_rev, uint32_t size,
                            const uint8_t *image, FlashImageVersionInfo *versions, uint16_t *card_type);
uint32_t xovfuValidateFirmwareImage(uint32_t device_id, uint32_t ssdid, uint32_t ssvid, uint32_t chip_rev,
                                    uint32_t size, const uint8_t *image);
uint32_t xovfuEthernetUpdateV9MOptionRom(void *device, int32_t position, uint8_t *buffer, uint32_t region,
                                         uint32_t size);
uint32_t xovfuFCUpdateV9MOptionRom(void *device, int32_t position, uint32_t chip_rev, uint8_t *buffer,
                                   uint32_t region, uint32_t size);
uint32_t xovfuFCUpdatePometOptionRom(void *device, int32_t position, uint32_t chip_rev, uint8_t *buffer,
                                     uint32_t region, uint32_t size);
#define XOVFU_DRIVER(name)                                                                                         \
    uint32_t name(void *device, int32_t position, uint32_t device_id, uint32_t ssdid, uint32_t ssvid,              \
                  uint16_t chip_rev, const char *model, int32_t size, const uint8_t *image,                        \
                  XovfuProgressCallback progress)
XOVFU_DRIVER(xovfuFlashUpdateV9M);
XOVFU_DRIVER(xovfuFlashUpdatePomet);
XOVFU_DRIVER(xovfuFlashUpdateDrune);
#undef XOVFU_DRIVER
uint32_t xovfuUpdateFirmwareImage2(void *device, uint32_t device_id, uint32_t chip_rev, uint32_t ssdid,
                                   uint32_t ssvid, const char *model, int32_t size, const uint8_t *image,
                                   XovfuProgressCallback progress);
uint32_t xovfuUpdateFirmwareImage(void *device, uint32_t device_id, uint32_t chip_rev, uint32_t ssdid,
                                  uint32_t ssvid, const char *model, int32_t size, const uint8_t *image);

// Boot-code version readers: 0 at the chain's last image, 2 an image of
// unknown type, 3 no image where one was expected, 4 a type the reader
// does not know.
uint32_t xovfuGetImageBootVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t type,
                                   uint32_t size);
uint32_t xovfuGetV9MImageBootVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t type,
                                      uint32_t size);
uint32_t xovfuGetPometImageBootVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t type,
                                        uint32_t size);

// Component checks (1 valid, 0 not) and region validators (0 or a
// negative status); size is the image's length.
#define XOVFU_BOOT_CHECK(name)                                                                                     \
    uint32_t name(const void *image, const ILT_Region_t *region, uint16_t id, FlashImageVersionInfo *record,       \
                  uint32_t size)
XOVFU_BOOT_CHECK(xovfuValidateNICBootCode);
XOVFU_BOOT_CHECK(xovfuValidateFCoEBootCode);
XOVFU_BOOT_CHECK(xovfuValidateV9MNICBootCode);
XOVFU_BOOT_CHECK(xovfuValidateV9MFCoEBootCode);
XOVFU_BOOT_CHECK(xovfuValidateV9MiSCSIBootCode);
XOVFU_BOOT_CHECK(xovfuValidateV9MNICPartition);
XOVFU_BOOT_CHECK(xovfuValidatePometNICBootCode);
XOVFU_BOOT_CHECK(xovfuValidatePometiSCSIBootCode);
XOVFU_BOOT_CHECK(xovfuValidatePometFCoEBootCode);
XOVFU_BOOT_CHECK(xovfuValidatePometFCBootCode);
#undef XOVFU_BOOT_CHECK
#define XOVFU_COMPONENT(name)                                                                                      \
    uint32_t name(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record, uint32_t size)
XOVFU_COMPONENT(xovfuValidateEdcFirmwareImage);
XOVFU_COMPONENT(xovfuValidateMpiFirmwareImage);
XOVFU_COMPONENT(xovfuValidateMpiConfigParamImage);
XOVFU_COMPONENT(xovfuValidateBootloaderImage);
XOVFU_COMPONENT(xovfuValidateCRBinitImage);
XOVFU_COMPONENT(xovfuValidatePegtuneImage);
XOVFU_COMPONENT(xovfuValidateV9MFirmwareImage);
#undef XOVFU_COMPONENT
uint32_t xovfuValidateRiscFirmwareImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                        uint32_t expected, uint32_t size);
uint32_t xovfuValidateV9MFirmwareBuffer(const uint8_t *component, uint32_t size);
uint32_t xovfuValidateV9MFirmware(const uint8_t *component, FlashImageVersionInfo *record, uint32_t size);

// Firmware headers, trailers and versions (the twins' records); a header
// copy answers 1, or 0 when the component's size bytes do not hold it.
uint32_t xovfuGetFirmwareHeader(RiscFwHeader *destination, const uint8_t *component, uint32_t size);
void xovfuGetRiscVersion(FlashImageVersionInfo *record, RiscFwHeader header);
void xovfuPrintFirmwareHeader(RiscFwHeader header);
uint32_t xovfuValidateFirmware(const ILT_Region_t *region, uint32_t expected, RiscFwHeader header);
uint32_t xovfuGetEdcFirmwareHeader(EdcFwHeader *destination, const uint8_t *component, uint32_t size);
void xovfuPrintEdcFirmwareHeader(EdcFwHeader header);
void xovfuGetEdcFirmwareVersion(FlashImageVersionInfo *record, EdcFwHeader header);
uint32_t xovfuValidateEdcFirmware(const ILT_Region_t *region, EdcFwHeader header);
uint32_t xovfuGetMpiFirmwareHeader(MpiFwHeader *destination, const uint8_t *component, uint32_t size);
void xovfuPrintMpiFirmwareHeader(MpiFwHeader header);
void xovfuGetMpiFirmwareVersion(FlashImageVersionInfo *record, MpiFwHeader header);
uint32_t xovfuValidateMpiFirmware(const ILT_Region_t *region, MpiFwHeader header);
uint32_t xovfuGetMpiCfgParamsHeader(MpiCfgParamsHeader *destination, const uint8_t *component, uint32_t size);
void xovfuGetMpiCfgParamsVersion(FlashImageVersionInfo *record, MpiCfgParamsHeader header);
void xovfuPrintMpiCfgParamsHeaderInfo(MpiCfgParamsHeader header);
uint32_t xovfuVerifyMpiCfgParamsHeaderChkSum(const uint8_t *block, uint32_t block_size, MpiCfgParamsHeader header);
uint32_t xovfuValidateMpiCfgParamsSignature(const ILT_Region_t *region, MpiCfgParamsHeader header);
uint32_t xovfuValidateBootloader(const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                 uint32_t component_size);
uint32_t xovfuValidateCRBinit(const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
                              uint32_t component_size);
uint32_t xovfuValidatePegtune(const uint8_t *component, const ILT_Region_t *region, FlashImageVersionInfo *record,
                              uint32_t component_size);
uint32_t xovfuValidateImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                             uint32_t size);
uint32_t xovfuValidateV9MImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                                uint32_t size);
uint32_t xovfuValidatePometImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                                  uint32_t size);
uint32_t xovfuValidateDruneImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                                  uint32_t size);
uint32_t xovfuValidateImageComponents(uint32_t device_id, uint32_t chip_rev, const void *image, uint32_t spare,
                                      uint32_t card_type, FlashImageVersionInfo *record, uint32_t size);

} // extern "C"
