// Flash image formats and validation: the 32-bit word checksum of NVRAM
// images and image-status records, the NVRAM validity tests and the NVRAM
// write with its activation, the multi-boot version block of the firmware
// region, and the flash utility's device table with its callbacks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../core/core.h"

struct CnaImageVersions;

// The image-status record at the start of an image-status region; numbers
// little-endian. The checksum makes the four 32-bit words sum to 0.
#pragma pack(push, 1)
struct ImageStatusRecord {
    uint8_t Flags;       // bit 0: this copy is in force; bits 1-7 kept as read
    uint16_t Generation;
    uint16_t Version;    // low byte major, high byte minor
    uint8_t BitMap;      // auxiliary records: a set bit selects the secondary copy
    uint8_t Reserved;
    uint8_t ToolId;
    uint32_t CheckSum;
    uint32_t Signature;
};
#pragma pack(pop)
static_assert(sizeof(ImageStatusRecord) == 16, "ImageStatusRecord");
static_assert(offsetof(ImageStatusRecord, Generation) == 1, "ImageStatusRecord");
static_assert(offsetof(ImageStatusRecord, Version) == 3, "ImageStatusRecord");
static_assert(offsetof(ImageStatusRecord, BitMap) == 5, "ImageStatusRecord");
static_assert(offsetof(ImageStatusRecord, ToolId) == 7, "ImageStatusRecord");
static_assert(offsetof(ImageStatusRecord, CheckSum) == 8, "ImageStatusRecord");
static_assert(offsetof(ImageStatusRecord, Signature) == 12, "ImageStatusRecord");

#define IMAGE_STATUS_SIGNATURE_K25 0xFACEFADEu
#define IMAGE_STATUS_SIGNATURE_K27 0xFACEFADFu
#define IMAGE_STATUS_SIGNATURE_AUX 0xFACEFAEDu

// Image-status regions and the size each is read and written as.
#define IMAGE_STATUS_REGION_PRI 0x95u
#define IMAGE_STATUS_REGION_SEC 0x96u
#define AUX_IMAGE_STATUS_REGION_PRI 0x125u
#define AUX_IMAGE_STATUS_REGION_SEC 0x126u
#define IMAGE_STATUS_REGION_SIZE 0x10000u

// Components of an auxiliary record's bitmap.
#define AUX_COMPONENT_BOARD_CONFIG 0x01u
#define AUX_COMPONENT_VPD_NVRAM 0x02u
#define AUX_COMPONENT_NPIV_01 0x04u
#define AUX_COMPONENT_NPIV_23 0x08u
#define AUX_COMPONENT_NVME 0x10u

// The active copies worked out from the image-status records: 1 primary,
// 2 secondary.
#pragma pack(push, 1)
struct FlashActiveRegions {
    uint8_t ActiveGlobalRegions;
    uint8_t ActiveBoardConfig;
    uint8_t ActiveVpdNvram;
    uint8_t ActiveNpivConfig01;
    uint8_t ActiveNpivConfig23;
    uint8_t Reserved1;
    uint16_t Generation;
    uint8_t ToolId;
    uint8_t ActiveNVMeParameters;
    uint8_t Reserved2[28];
};
#pragma pack(pop)
static_assert(sizeof(FlashActiveRegions) == 38, "FlashActiveRegions");
static_assert(offsetof(FlashActiveRegions, Generation) == 6, "FlashActiveRegions");
static_assert(offsetof(FlashActiveRegions, ToolId) == 8, "FlashActiveRegions");
static_assert(offsetof(FlashActiveRegions, ActiveNVMeParameters) == 9, "FlashActiveRegions");
static_assert(sizeof(ActiveRegionsInfo) == 37, "ActiveRegionsInfo");

// Statuses of the active-region and image-status operations.
#define FI_ERR_FAIL (-1)
#define FI_ERR_NO_MEMORY (-17)
#define FI_ERR_READ_BACK (-18)
#define FI_ERR_REGION_READ (-20)
#define FI_ERR_MISCOMPARE (-21)
#define FI_ERR_NOT_SUPPORTED (-52)
#define FI_ERR_NO_DEVICE (-53)

// Results of CoreUpdateNVRam besides the failures.
#define CORE_NVRAM_WRITTEN 50u   // takes effect at the next reset
#define CORE_NVRAM_ACTIVATED 51u // in force now

extern "C" {

uint32_t CoreCalculateChecksum32(uint8_t *buffer, uint32_t size, uint32_t offset);
uint32_t CoreValidateChecksum32(const uint8_t *buffer, uint32_t size);
uint32_t CoreIsValidNvramSignature(const CoreDevice *dev, const uint8_t *image, uint32_t size);
uint32_t CoreIsValidNvram(const CoreDevice *dev, const uint8_t *image, uint32_t size);
uint32_t CoreUpdateNVRam(CoreDevice *dev, uint8_t *image, uint32_t size, uint16_t activate);

// Image-status record fields; 0 for a null record.
uint32_t CoreGetImageStatusSignature(const ImageStatusRecord *rec);
uint32_t CoreGetImageStatusMask(const ImageStatusRecord *rec);
uint16_t CoreGetImageStatusGenerationNumber(const ImageStatusRecord *rec);
uint16_t CoreGetImageStatusVersion(const ImageStatusRecord *rec);
uint8_t CoreGetImageStatusComponentsBitMap(const ImageStatusRecord *rec);
uint8_t CoreGetImageStatusToolId(const ImageStatusRecord *rec);
uint32_t CoreGetImageStatusCheckSum(const ImageStatusRecord *rec);
uint32_t CoreGetAuxImageStatusComponentsBitMap(const ImageStatusRecord *rec, uint8_t bit);
uint32_t CoreIsImageStatusRegionValid(const ImageStatusRecord *rec, uint32_t signature);

// Active and alternate regions of the chips with two region sets.
int32_t CoreGetAdapterFlashActiveRegions(CoreDevice *dev, FlashActiveRegions *out);
uint32_t CoreGetActiveRegions(CoreDevice *dev, ActiveRegionsInfo *regions);
uint32_t CoreGetActiveRegion(CoreDevice *dev, uint32_t region);
uint32_t CoreGetAlternateRegion(uint32_t region, const ActiveRegionsInfo *regions);

// Region write-back and the image-status switches.
int32_t CoreUpdateOptionRomEx(CoreDevice *dev, void *buffer, uint32_t region, uint32_t size, uint16_t *reset_disabled);
int32_t CoreCheckOptionRomData(CoreDevice *dev, uint32_t region, uint32_t length, const void *expected,
                               uint32_t expected_length);
uint32_t CoreUpdateAuxImageStatus(CoreDevice *dev, ActiveRegionsInfo *regions, uint8_t refresh, uint8_t mask);
// As CoreUpdateAuxImageStatus after a write to the copy not in force: the
// component is named at that copy, even when it already was.
uint32_t core_aux_record_written(CoreDevice *dev, ActiveRegionsInfo *regions, uint8_t refresh, uint8_t mask);
uint32_t CoreUpdateImageStatus(CoreDevice *dev, ActiveRegionsInfo *regions, uint8_t refresh);

// Image checksums, the flash layout table locator and image-status header
// helpers.
uint16_t HLPR_Sum16(const void *buffer, uint32_t count);
uint32_t CalculateChksum(const void *buffer, uint32_t count);
uint32_t HLPR_Sum32(const void *buffer, uint32_t count);
uint32_t HLPR_GetDoubleWord(uint16_t low, uint16_t high);
uint32_t HLPR_GetByte0(uint32_t value);
uint32_t HLPR_GetByte1(uint32_t value);
uint32_t HLPR_GetByte2(uint32_t value);
uint32_t HLPR_GetByte3(uint32_t value);
uint32_t HLPR_BEndian4(const void *p);
uint32_t ValidateFLTLocator(const void *locator);
uint32_t ValidateV9MFLTLocator(const void *locator);
void resetImageStatusHeader(ImageStatusRecord **header, uint32_t region_set);
void getImageStatusHeader(ImageStatusRecord *dst, const ImageStatusRecord *src);
uint8_t getAuxImageStatusBitMap(const ImageStatusRecord *header);
uint32_t getAuxiliaryComponentBitmapMask(const ImageStatusRecord *header, uint32_t bit);
uint32_t validateImageStatusChecksum(uint8_t *buffer, uint32_t size, uint32_t offset);

// Multi-boot version block of the firmware region ("ZMBV").
uint32_t isCorrectFirmwareMBImage(const uint8_t *buffer, uint32_t length);
uint32_t getMBImageVersionInFirmware(const uint8_t *buffer, CnaImageVersions *versions);

// The flash utility's device table: per PCI device id the callbacks its
// operations reach the adapter and the log through. The device argument
// is the port's ZeltaDevice record.
typedef uint32_t (*XovfuRegionFn)(void *device, uint32_t region, uint32_t size, uint8_t *buffer);
typedef uint32_t (*XovfuLayoutFn)(void *device, uint32_t **table, uint32_t *size);
typedef void (*XovfuLogFn)(int32_t level, const char *text);
typedef uint32_t (*XovfuFwVersionFn)(void *device, uint32_t *major, uint32_t *minor, uint32_t *sub);
struct XovfuDeviceUpdateFunctions {
    uint32_t DeviceId;
    XovfuRegionFn ReadFlashRegion;
    XovfuRegionFn WriteFlashRegion;
    XovfuLayoutFn GetFlashLayoutTable;
    XovfuLogFn LogMessage;
    XovfuFwVersionFn GetRunningFirmwareVersion;
};
#define XOVFU_MAX_DEVICES 100
extern XovfuDeviceUpdateFunctions gDeviceUpdateFunctions[XOVFU_MAX_DEVICES];
extern int32_t gDeviceUpdateFunctionCount;
void fcXOVFUInit(void);
uint32_t fcXOVFUReadFlashRegion(void *device, uint32_t region, uint32_t size, uint8_t *buffer);
uint32_t fcXOVFUWriteFlashRegion(void *device, uint32_t region, uint32_t size, uint8_t *buffer);
uint32_t fcXOVFUGetFlashLayoutTable(void *device, uint32_t **table, uint32_t *size);
void fcXOVFULogMsg(int32_t level, const char *text);
uint32_t fcXOVFUGetRunningFirmwareVersion(void *device, uint32_t *major, uint32_t *minor, uint32_t *sub);

// The flash utility's version texts of an image or an adapter: twenty
// texts of 24 characters, the multi-boot version first.
struct FlashVersionTexts {
    char MultiBootVersion[24];
    char MultiBootVersionF2[24];
    char FCFirmwareVersion[24];
    char FCoEFirmwareVersion[24];
    char NICFirmwareVersion[24];
    char NicBiosBoot[24];
    char NicFCodeBoot[24];
    char NicEFIBoot[24];
    char FCBiosBoot[24];
    char FCFCodeBoot[24];
    char FCEFIBoot[24];
    char FCoEBiosBoot[24];
    char FCoEFCodeBoot[24];
    char FCoEEFIBoot[24];
    char iSCSIBiosBoot[24];
    char iSCSIFCodeBoot[24];
    char iSCSIEFIBoot[24];
    char CRBInit[24];
    char PegTune[24];
    char BootLoader[24];
};
static_assert(sizeof(FlashVersionTexts) == 480, "FlashVersionTexts");
static_assert(offsetof(FlashVersionTexts, FCFirmwareVersion) == 48, "FlashVersionTexts");
static_assert(offsetof(FlashVersionTexts, BootLoader) == 456, "FlashVersionTexts");
uint32_t xovfuGetFirmwareImageVersion(FlashVersionTexts *versions, uint32_t size, const uint8_t *image);
uint32_t xovfuGetFlashVersions(void *device, uint32_t device_id, uint32_t spare, FlashVersionTexts *versions);
struct XovfuSupportedAdapter;
uint32_t xovfuGetFirmwareImageSupportedAdaptersV3(XovfuSupportedAdapter **list, uint32_t *count, char **text,
                                                  const uint8_t *image, uint32_t size);
uint32_t fcXOVFUStatusToCNAStatus(uint32_t status);

} // extern "C"

// Sum of the little-endian 32-bit words of buf below size.
uint32_t flash_word_sum32(const uint8_t *buf, uint32_t size);

// The copy in force of a region on a chip of this kind under an
// active-regions record (CoreGetActiveRegion's map without the query).
uint32_t flash_active_region(uint32_t kind, uint32_t region, const ActiveRegionsInfo *regions);

// CoreGetActiveRegion over an active-regions record that the caller keeps:
// the adapter is asked at the first code that needs the record, so a
// caller that resolves several codes of one device in one go asks once.
struct FlashActiveRecord {
    bool read = false;
    ActiveRegionsInfo info;
};
uint32_t flash_active_region_of(CoreDevice *dev, uint32_t region, FlashActiveRecord *record);
