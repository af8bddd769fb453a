// EDC chip firmware of the SFP+ modules: the hex record parser, the
// download image check, the download and the chip's version and status
// reads, and the all-adapter commands.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <functional>

#include "../core/core.h"

#define EDC_RECORD_SIZE 68u

// Status codes of these operations.
#define EDC_ERR_RECORD 430u        // malformed hex line
#define EDC_ERR_SIZE 431u          // image not a non-zero multiple of 68 below 65,536 bytes
#define EDC_ERR_CHECKSUM 432u      // hex line or download record checksum
#define EDC_ERR_TRANSFER 433u      // a transfer failed or the chip counted errors
#define EDC_ERR_NO_CHIP 434u       // adapter without the EDC chip
#define EDC_ERR_STATUS_COUNT 435u  // status error count stays non-zero
#define EDC_ERR_FIRST_ADDRESS 438u // first hex record at address 0
#define EDC_ERR_VERSION 439u       // version read failed
#define EDC_ERR_STATUS_READ 440u   // status read failed
#define EDC_ERR_OLD_LIBRARY 441u   // access library too old
#define STATS_NO_MEMORY 115u

extern "C" {

uint32_t parseline(const char *line, uint8_t *record, int32_t *filled, int32_t *again);
uint32_t ValidateSFPBuffer(const uint8_t *buf, uint32_t size);
uint32_t checkVitessEdcHexFile(const char *path);
void parsefile(FILE *out, FILE *in);
void display(const uint8_t *record, int32_t length, int32_t closed_early);
void writebin(FILE *out, const uint8_t *record, int32_t length);
uint32_t UpdateAdapterEDCChipset(CoreDevice *dev, uint16_t addr, const char *path, uint32_t file_size);
uint32_t UpdateEDCChipsetAllHBAs(void);
uint32_t DisplayEDCChipsetVersiontAllHBAs(void);
uint32_t DisplayEDCChipsetStatusAllHBAs(void);
uint32_t DisplayAdapterEDCChipsetVersion(CoreDevice *dev, uint16_t addr);
uint32_t DisplayAdapterEDCChipsetStatus(CoreDevice *dev, uint16_t addr);
uint8_t *GetEdcFirmwareBuffer(void);
void FreeEdcFirmwareBuffer(void);

} // extern "C"
