// The converged adapters' update buffer and the flash layout readers. The
// combining loops return the number of entries placed for the adapter, or
// the low byte of the failing region's code (231..239); size is the length
// the image and the update buffer both hold.
#pragma once

#include <stdint.h>

#include "flashupdate.h"

struct ILT_Region_t;

// Statuses of the flash layout readers.
#define FLT_ERR_BOOTCODE_BUFFER 1u
#define FLT_ERR_BOOTCODE_READ 11u
#define FLT_ERR_BOOTCODE_INVALID 12u
#define FLT_ERR_LAYOUT_READ 13u
#define FLT_ERR_INVALID_FLTDS 21u
#define FLT_ERR_INVALID_FLT 22u

extern "C" {

#define CNA_DISPATCHER(name)                                                                                       \
    int32_t name(uint8_t *buffer, const ILT_Region_t *entry, const uint8_t *image, SubsysInfoRecord record,        \
                 uint32_t size)
CNA_DISPATCHER(CombineImage);
CNA_DISPATCHER(CombineV9MImage);
CNA_DISPATCHER(CombinePometImage);
CNA_DISPATCHER(CombineDruneImage);
#undef CNA_DISPATCHER

int32_t CombineImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t expected, int16_t card_type,
                                       SubsysInfoRecord record, uint32_t size);
int32_t CombineV9MImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t expected,
                                          int16_t card_type, SubsysInfoRecord record, uint32_t size);
int32_t CombinePometImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t expected,
                                            int16_t card_type, uint16_t chip_rev, SubsysInfoRecord record,
                                            uint32_t size);
int32_t CombineDruneImageComponentsInBuffer(uint8_t *buffer, const uint8_t *image, uint32_t expected,
                                            int16_t card_type, uint16_t chip_rev, SubsysInfoRecord record,
                                            uint32_t size);

// The adapter's flash layout table through the locator behind its first
// boot code; the caller frees the table.
uint32_t CreateFlashLayout(uint32_t handle, uint64_t unused, uint32_t **table);
uint32_t CreateV9MFlashLayout(uint32_t handle, uint64_t unused, uint32_t **table);

} // extern "C"

// The combining loop the families share: each table entry that fits the
// card type (and, with hw_rev, the chip revision) goes to the family's
// dispatcher; then the time-stamped table is copied to the start. The
// number of entries combined, or the low byte of the failing code.
typedef int32_t (*CnaDispatcher)(uint8_t *, const ILT_Region_t *, const uint8_t *, SubsysInfoRecord, uint32_t);
int32_t cna_combine_loop(const char *fn, uint8_t *buffer, const uint8_t *image, int16_t card_type, bool hw_rev,
                         uint16_t chip_rev, const SubsysInfoRecord &record, uint32_t size, CnaDispatcher dispatch,
                         bool log_entries = false);
