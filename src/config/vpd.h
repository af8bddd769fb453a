// PCI vital product data of a port: reads by keyword, tests, the field
// rewrite with its reseal, displays and dumps. Every function that walks
// a buffer takes its size.
#pragma once

#include <stdint.h>

#include "../core/core.h"

#define VPD_ERR_NO_START_TAG 1u
#define VPD_ERR_NO_END_TAG 2u
#define VPD_ERR_FIELD 160u
#define VPD_ERR_TAGS 161u
#define VPD_ERR_CHECKSUM 162u
#define VPD_ERR_NO_OUTPUT 163u
#define VPD_ERR_NOT_FOUND 164u
#define VPD_ERR_OLD_CHIP 165u
#define VPD_ERR_BLANK 166u

extern "C" {

uint32_t retrieveSpecificVpdField(const CoreDevice *dev, const char *keyword, char *out, uint32_t size);
char *getVpdTagField(const char *keyword, const uint8_t *data, uint32_t length, char *out, uint32_t out_size);
uint32_t getSerialNoFromVPD(const uint8_t *buf, uint32_t size, char *out, uint32_t out_size);
uint32_t verifyVpdStartTag(const uint8_t *buf, uint32_t size);
uint32_t verifyVpdEndTag(const uint8_t *buf, uint32_t size);
uint32_t verifyVpdChecksum(const uint8_t *buf, uint32_t size);
uint32_t checkVpdCheckSum(const CoreDevice *dev);
uint32_t IsBlankVpd(const uint8_t *buf, uint32_t size);
uint32_t UpdateVpdField(uint8_t *buf, uint32_t size, const char *keyword, const uint8_t *value);
uint32_t parseVPD(uint8_t *buf, uint32_t size);
uint32_t StringToArray(const char *text, uint32_t length, uint8_t *out);

uint32_t GetHBAVPDData(const CoreDevice *dev);
uint32_t GetAllHBAsVPDData(void);
void DisplayVpdInfo(const CoreDevice *dev, const uint8_t *buf, uint32_t size);
void printVpdFieldData(const uint8_t *item, const uint8_t *data, uint32_t length, uint32_t hide);
void printVpdField(const uint8_t *item, const uint8_t *data, uint32_t length);
void printVdp(const uint8_t *buf, uint32_t size);
void printVdp2(const uint8_t *buf, uint32_t size);
void printVdp2Item(const uint8_t *item, const uint8_t *data, uint32_t length);
void printTags(const uint8_t *buf, uint32_t size);
void DumpVpd(const uint8_t *buf, uint32_t length);

} // extern "C"
