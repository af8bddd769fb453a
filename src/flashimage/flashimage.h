// Flash image formats and validation: the 32-bit word checksum of NVRAM
// images and image-status records, the NVRAM validity tests and the NVRAM
// write with its activation.
#pragma once

#include <stdint.h>

#include "../core/core.h"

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

} // extern "C"

// Sum of the little-endian 32-bit words of buf below size.
uint32_t flash_word_sum32(const uint8_t *buf, uint32_t size);
