// Adapter configuration stores: NVRAM defaults from the adapter's flash,
// the small NVRAM and global-NVRAM settings (EDC, D-Port, minimum link
// speed, congestion management), the personality (feature) areas, the
// board configuration area and the PEP / FC board configuration updates.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "config.h"
#include "../templates/templates.h"

// Statuses of these stores besides those of config.h.
#define CFG_ERR_ID_MISMATCH 10u
#define CFG_ERR_FILE_CORRUPT 13u
#define CFG_ERR_BAD_CHECKSUM 14u
#define CFG_ERR_UNSUPPORTED_FW 18u
#define CFG_ERR_PEP_IMAGE 22u
#define CFG_ERR_NO_BUFFER 27u
#define CFG_ERR_INVALID_IMAGE 35u
#define CFG_ERR_REGION_READ 36u
#define CFG_ERR_MEZZ 49u
#define CFG_ERR_BAD_SETTING 60u
#define CFG_ERR_RESTORE 63u
#define CFG_ERR_INBOX_DRIVER 120u
#define CFG_ERR_NO_PATH 135u
#define CFG_REBOOT_REQUIRED 201u
#define CFG_ERR_PEP_UPDATE 211u
#define CFG_LATEST_VERSION 213u
#define CFG_SAME_VERSION 214u
#define CFG_SKIPPED 215u
#define CFG_ERR_FC_UPDATE 360u
#define CFG_ERR_EDC_QUERY 442u
#define CFG_ERR_EDC_SIGNATURE 443u
#define CFG_EDC_INVALID_STATUS 444u
#define CFG_EDC_REBOOT_PENDING 445u
#define CFG_EDC_INVALID_CONFIG 446u
#define CFG_ERR_BOARD_WRITE 470u
#define CFG_ERR_NOT_DUAL 800u
#define CFG_ERR_PERSONALITY_CHANGE 801u
#define CFG_ERR_NOT_USER_CHANGEABLE 802u
#define CFG_PERSONALITY_UNCHANGED 803u

// Version comparison codes of the board configuration updates.
#define CFG_VERSION_OLDER 0x8000u
#define CFG_VERSION_SAME 0x8001u
#define CFG_VERSION_NEWER 0x8002u

// The EDC settings of an adapter's global NVRAM, as GetAdapterEDCSettings
// fills them (only the four flags are written).
struct AdapterEdcSettings {
    uint8_t Reserved1[8];
    uint8_t ConfiguredEdc1;
    uint8_t ConfiguredEdc2;
    uint16_t Reserved2;
    uint8_t RunningEdc1;
    uint8_t RunningEdc2;
    uint8_t Reserved3[6];
};
static_assert(sizeof(AdapterEdcSettings) == 20, "AdapterEdcSettings");
static_assert(offsetof(AdapterEdcSettings, ConfiguredEdc1) == 8, "AdapterEdcSettings");
static_assert(offsetof(AdapterEdcSettings, RunningEdc1) == 12, "AdapterEdcSettings");

// The PEP board configuration versions of the adapter and of a file.
struct PepVersionPair {
    uint8_t Adapter[4];
    uint8_t File[4];
};
static_assert(sizeof(PepVersionPair) == 8, "PepVersionPair");


#define CFG_PEP_IMAGE_SIZE 0x20000u
#define CFG_BRDCFG_SIZE 4096u

extern "C" {

// NVRAM defaults.
uint32_t RestoreDefaultNVRAM(CoreDevice *dev);
uint32_t RestoreNVRAMDefault(CoreDevice *dev);
uint32_t RestoreNVRAMDefaultFromFlash(CoreDevice *dev);
uint32_t ValidateNvramData(const CoreDevice *dev, const uint8_t *image, uint32_t size);
uint32_t IsNvramRestoreDefaultFromFlashSupport(const CoreDevice *dev);
uint32_t RestoreNVRAMDefaultAllHBAs(void);

// EDC, D-Port, minimum link speed and congestion settings.
uint32_t isValidGlobalNVRAMSignature(const uint8_t *buffer, uint32_t size);
uint32_t DisplayAdapterEDCSettings(const CoreDevice *dev, uint32_t head, uint32_t foot);
uint32_t XML_DisplayEDCSettings(const CoreDevice *dev, const AdapterEdcSettings *edc, uint32_t document,
                                uint32_t element);
uint32_t DisplayAllAdapterEDCSettings(void);
uint32_t ConfigureAdapterDPortSettings(CoreDevice *dev, uint8_t value, uint32_t all_ports);
uint32_t DisplayAdapterDPortCfgInfo(CoreDevice *dev, uint32_t all_ports);
uint32_t GetAdapterNvramMinLinkSpeed(const CoreDevice *dev, uint32_t *speed);
uint32_t IsFixedDataRate(const CoreDevice *dev);
uint32_t ConfigureAdapterSANCongMgmtOption(CoreDevice *dev, uint8_t value, uint32_t all_ports);

// Personality (feature) areas.
uint32_t GetAdapterFeatureMask(const CoreDevice *dev, uint8_t *mask);
uint32_t GetAdapterFeatureConfigArea(const CoreDevice *dev, uint8_t *personality);
uint32_t SetAdapterFeatureConfigArea(const CoreDevice *dev, uint8_t personality);
uint32_t ComputeFeatureConfigAreaChecksum(uint8_t *area, uint32_t length, uint32_t index);
uint32_t GetPometAdapterFeatureExclusivityMask(const CoreDevice *dev, uint8_t *option);
uint32_t CheckPometPersonalityChangeOption(const CoreDevice *dev);
uint32_t DisplayAdapterActiveFeatureConfig(const CoreDevice *dev, uint32_t wrap, uint32_t foot);
uint32_t DisplayAllAdapterActiveFeatureConfig(void);
uint32_t ChangeAdapterActiveFeatureConfig(const CoreDevice *dev, uint8_t personality, uint32_t wrap, uint32_t foot);
uint32_t ChangeAllAdaptersActiveFeatureConfig(uint8_t personality);

// Board configuration area.
uint32_t ComputeBrdConfigChecksum(uint8_t *area, uint32_t length);
uint32_t ValidateBrdConfigChecksum(const uint8_t *area, uint32_t length);
void PreserveBrdConfigData(uint8_t *area, const uint8_t *current);
uint32_t FindBrdCfgTemplateDir(char *path, uint32_t ssdid, uint32_t ssvid, uint32_t kind, uint32_t size);
uint32_t SaveBrdCfgDataToFile(const CoreDevice *dev, const char *path);
uint32_t SaveAdapterBrdCfgToDatFile(const CoreDevice *dev, const char *path);
uint32_t UpdateAdapterBrdCfgFromDatFile(const CoreDevice *dev, const char *path);
uint32_t UpdateV9MAdapterBrdCfgFromDatFile(const CoreDevice *dev, const char *path);

// PEP and FC board configuration updates.
uint32_t FindMatchingPayloadFile(const char *name, char *path, uint32_t size, uint32_t ssdid, uint32_t ssvid);
uint32_t GetAdapterPEPBrdCfgVersion(const uint8_t *image, PepVersionPair *versions, uint32_t unused);
uint32_t GetPEPBrdCfgVersionFromFile(const uint8_t *image, PepVersionPair *versions, uint32_t unused);
uint32_t ReadPEPBoardConfigBufferFromFile(const CoreDevice *dev, const char *path, PepVersionPair *versions,
                                          uint32_t unused);
uint32_t CompareFCBoardConfigVersion(const CoreDevice *dev, const char *path);
uint32_t UpdateAdapterPEPBoardConfigFromFile(const CoreDevice *dev, const char *path, uint32_t option,
                                             uint32_t selector);
uint32_t UpdateAdapterFCBoardConfigFromFile(const CoreDevice *dev, const char *path, uint32_t option,
                                            uint32_t selector);
uint32_t UpdatePEPBoardConfigFromFileToAllHBAs(const char *name, uint32_t selector);
uint32_t UpdateFCBoardConfigFromFileToAllHBAs(const char *name, uint32_t selector);
uint32_t UpdatePEPBoardConfigFromFileCmdLineToAllHBAs(const char *path, uint32_t selector);

// Neighbours of the firmware tables, manufacturing updates and flash
// update engine.
uint32_t ComparePEPBoardConfigVersion(const CoreDevice *dev, const char *path);
// `size` is the image's: a template field past it ends the write with 11.
uint32_t WriteMpiBufferToFile(const uint8_t *buffer, const char *tmpl, const char *path, uint32_t ssdid,
                              uint32_t ssvid, uint32_t size);

} // extern "C"

// Reads a whole flash region into an allocated zero-filled buffer that
// holds at least `need` bytes of the region; a shorter region is refused
// with 36 before anything is read. The caller frees *out with CoreFree.
uint32_t cfg_read_region(const CoreDevice *dev, uint32_t region, uint32_t need, uint8_t **out, uint32_t *size);
uint32_t cfg_le32(const uint8_t *p);
void cfg_put_le32(uint8_t *p, uint32_t v);
