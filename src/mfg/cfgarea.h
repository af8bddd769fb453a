// Manufacturing updates: the configuration-area text files (feature
// configuration, user information, active and default configuration) of
// the converged adapters, their line tokenizer and the area updates.
#pragma once

#include <stdint.h>

#include "../core/core.h"

// Entry kinds of a classified line (strdatatype).
#define CFGA_SKIP 0x0001u
#define CFGA_TEXT 0x0002u
#define CFGA_NUMBER 0x0004u
// Keyword bits.
#define CFGA_KW_PERSONALITY 0x0010u // also "Config Bit Mask"
#define CFGA_KW_CHECKSUM 0x0020u
#define CFGA_KW_SSVID 0x0040u // also "Port Number"
#define CFGA_KW_SSDID 0x0080u // also "NPAR VLAN Tag"
#define CFGA_KW_SIGNATURE 0x0100u
#define CFGA_KW_MINOR 0x0200u // also "Max Bandwidth"
#define CFGA_KW_MAJOR 0x0400u // also "Min Bandwidth"
#define CFGA_KW_SUBMINOR 0x0800u
#define CFGA_KW_UPDATE 0x1000u

// Flash regions of the areas.
#define CFGA_REGION_FEATURE 166u
#define CFGA_REGION_USER_INFO 128u
#define CFGA_REGION_ACTIVE 147u
#define CFGA_REGION_DEFAULT 145u

// Results of the area updates.
#define CFGA_OK 0u
#define CFGA_ERR_OPEN 1u
#define CFGA_ERR_READ 2u
#define CFGA_ERR_NO_DEVICE 8u
#define CFGA_ERR_SUBSYS_ID 11u
#define CFGA_ERR_EMPTY 13u
#define CFGA_ERR_INVALID 15u
#define CFGA_ERR_SIGNATURE 35u
#define CFGA_ERR_NO_MEMORY 115u
#define CFGA_ERR_UNSUPPORTED 121u
#define CFGA_REBOOT 201u
#define CFGA_ERR_VIRTUAL_PORT 286u
#define CFGA_FAIL_FEATURE 1802u
#define CFGA_FAIL_USER_INFO 1600u
#define CFGA_FAIL_ACTIVE 1803u
#define CFGA_FAIL_DEFAULT 1804u

extern "C" {

// The tokenizer's state: the kind of the line last classified and the
// bytes of the number last converted.
extern uint16_t strdatatype;
extern uint8_t fcarearesbuf[512];
extern uint32_t fcareasizeresbuf;
extern int32_t fcareasizebbufused;

int32_t GetFeatureCfgIndex(const char *text, char c, int32_t start);
void IgnoreFeatureCfgWhiteSpace(char *line);
uint16_t parseFeatureCfgDataType(char *line);
uint16_t parseUserInfoDataType(char *line);
uint16_t parseActiveCfgDataType(char *line);
uint16_t getFeatureCfgDataType(void);
uint32_t getFeatureCfgDataCharSize(const char *line, uint16_t index);
void getFeatureCfgDataChar(const char *line, uint32_t size, uint8_t *dest);
uint32_t getFeatureCfgDataNumSize(const char *line, uint16_t index);
int32_t getFeatureCfgDataNumBufSize(const char *line, uint32_t width, uint8_t carry, int32_t carry_bits);
int32_t getFeatureCfgDataNumBufUsed(void);
void getFeatureCfgDataNum(uint8_t *dest);

// Signatures of the areas.
uint32_t isPometFeatureCfgSignature(uint32_t value);
uint32_t isPometUserInfoAreaSignature(uint32_t value);
uint32_t isPometActiveConfigAreaSignature(uint32_t value);

// Image builders: lay the file over the area image of `size` bytes.
uint32_t updateFeatureCfgBuffer(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size,
                                uint32_t region);
uint32_t updateUserInfoBuffer(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size, uint32_t region);
uint32_t updateUserInfoBufferForV9M(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size,
                                    uint32_t region);
uint32_t updateActiveCfgBuffer(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size, uint32_t region);
uint32_t updateActiveCfgBufferForV9M(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size,
                                     uint32_t region);

// Updates of one adapter.
uint32_t UpdatePometAdapterFeatureConfigAreaFromFile(const CoreDevice *dev, const char *path);
uint32_t UpdateDruneAdapterFeatureConfigAreaFromFile(const CoreDevice *dev, const char *path);
uint32_t UpdateAdapterUserInfoAreaFromFile(const CoreDevice *dev, const char *path);
uint32_t UpdateAdapterUserInfoAreaFromFileForV9M(const CoreDevice *dev, const char *path);
uint32_t UpdateAdapterActiveConfigAreaFromFile(const CoreDevice *dev, const char *path, uint32_t region);
uint32_t UpdateAdapterActiveConfigAreaFromFileForV9M(const CoreDevice *dev, const char *path, uint32_t region);

// Drivers: per port and family, per port (dispatch on the family
// selector), all adapters of a family, all adapters (dispatch). The
// family selectors: 2 V9M, 3 Pomet, 6 Drune; filter 0xFFFF selects every
// subsystem device id.
uint32_t PDWKUpdateFeatureConfigAreaFromFileToPometHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateFeatureConfigAreaFromFileToDruneHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateFeatureConfigAreaFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateFeatureConfigAreaFromFileToAllPometHBAPort(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateFeatureConfigAreaFromFileToAllDruneHBAPort(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateFeatureConfigAreaFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateUserInfoRegionFromFileToV9MHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateUserInfoRegionFromFileToPometHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateUserInfoRegionFromFileToDruneHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateUserInfoRegionFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateUserInfoRegionFromFileToAllV9MHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateUserInfoRegionFromFileToAllPometHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateUserInfoRegionFromFileToAllDruneHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateUserInfoRegionFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateActiveCfgFromFileToV9MHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateActiveCfgFromFileToPometHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateActiveCfgFromFileToDruneHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateActiveCfgFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateActiveCfgFromFileToAllV9MHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateActiveCfgFromFileToAllPometHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateActiveCfgFromFileToAllDruneHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateActiveCfgFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateDefaultCfgFromFileToV9MHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateDefaultCfgFromFileToPometHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateDefaultCfgFromFileToDruneHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateDefaultCfgFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t hba_type);
uint32_t PDWKUpdateDefaultCfgFromFileToAllV9MHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateDefaultCfgFromFileToAllPometHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateDefaultCfgFromFileToAllDruneHBAs(const char *path, uint32_t hba_type, uint32_t filter);
uint32_t PDWKUpdateDefaultCfgFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter);

} // extern "C"
