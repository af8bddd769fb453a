// Flash image formats and validation: the 32-bit word checksum of NVRAM
// images and image-status records, the NVRAM validity tests and the NVRAM
// write with its activation, the multi-boot version block of the firmware
// region, and the flash utility's device table with its callbacks.
#pragma once

#include <stdint.h>

#include "../core/core.h"

struct CnaImageVersions;

// Results of CoreUpdateNVRam besides the failures.
#define CORE_NVRAM_WRITTEN 50u   // takes effect at the next reset
#define CORE_NVRAM_ACTIVATED 51u // in force now

extern "C" {

uint32_t CoreCalculateChecksum32(uint8_t *buffer, uint32_t size, uint32_t offset);
uint32_t CoreValidateChecksum32(const uint8_t *buffer, uint32_t size);
uint32_t CoreIsValidNvramSignature(const CoreDevice *dev, const uint8_t *image, uint32_t size);
uint32_t CoreIsValidNvram(const CoreDevice *dev, const uint8_t *image, uint32_t size);
uint32_t CoreUpdateNVRam(CoreDevice *dev, uint8_t *image, uint32_t size, uint16_t activate);
uint32_t CoreGetActiveRegions(CoreDevice *dev, ActiveRegionsInfo *regions);
uint32_t CoreUpdateAuxImageStatus(CoreDevice *dev, ActiveRegionsInfo *regions, uint8_t refresh, uint8_t mask);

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
    char Texts[18][24];
};
static_assert(sizeof(FlashVersionTexts) == 480, "FlashVersionTexts");
uint32_t xovfuGetFirmwareImageVersion(FlashVersionTexts *versions, uint32_t size, const uint8_t *image);
uint32_t xovfuGetFlashVersions(void *device, uint32_t device_id, uint32_t spare, FlashVersionTexts *versions);
uint32_t xovfuGetFirmwareImageSupportedAdaptersV3(uint8_t **list, uint32_t *count, char **text, const uint8_t *image,
                                                  uint32_t size);
uint32_t fcXOVFUStatusToCNAStatus(uint32_t status);

} // extern "C"

// Sum of the little-endian 32-bit words of buf below size.
uint32_t flash_word_sum32(const uint8_t *buf, uint32_t size);
