// The converged adapters' update sequences and region steps. A step copies
// one layout-table entry's region from the image into the update buffer
// at the same offset (both hold size bytes) and returns 1, or 0 when the
// entry reaches beyond them or its boot code cannot be patched or checked.
#pragma once

#include <stdint.h>

#include "flashupdate.h"

struct ILT_Region_t;

extern "C" {

void InitCNAFlashUpdateSequence(uint32_t *sequence);
void InitV9MFlashUpdateSequence(uint32_t *sequence, uint32_t count, uint32_t chip_rev);
void InitPometPFlashUpdateSequence(uint32_t *sequence, uint32_t count, uint32_t unused);
void InitDruneFlashUpdateSequence(uint32_t *sequence, uint32_t count, uint32_t unused);

#define CNA_PLAIN_STEP(name) uint32_t name(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry, uint32_t size)
CNA_PLAIN_STEP(UpdateFirmware);
CNA_PLAIN_STEP(UpdateMPIConfigParams);
CNA_PLAIN_STEP(UpdateCNAFirmware);
CNA_PLAIN_STEP(UpdateV9MNICPartition);
CNA_PLAIN_STEP(UpdateCNACRBInitRegion);
CNA_PLAIN_STEP(UpdateV9MBoardConfigRegion);
CNA_PLAIN_STEP(UpdateCNABootLoaderRegion);
CNA_PLAIN_STEP(UpdateCNAPegTuneRegion);
CNA_PLAIN_STEP(UpdateResetSequence);
CNA_PLAIN_STEP(UpdateMiniDumpTemplates);
// These two also check the layout table locator behind the boot code.
CNA_PLAIN_STEP(UpdateNICBootCode);
CNA_PLAIN_STEP(UpdateV9MNICBootCode);
#undef CNA_PLAIN_STEP

// Boot-code steps: the images' PCI headers stamped with the record's
// subsystem ids, model text and the device id (UpdateCNANICBootCode
// stamps nothing); the V9M and first-family ones check the locator too.
#define CNA_BOOT_STEP(name)                                                                                        \
    uint32_t name(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry, uint16_t device_id,           \
                  SubsysInfoRecord record, uint32_t size)
CNA_BOOT_STEP(UpdateFCoEBootCode);
CNA_BOOT_STEP(UpdateV9MFCoEBootCode);
CNA_BOOT_STEP(UpdateCNAFCoEBootCode);
CNA_BOOT_STEP(UpdateCNANICBootCode);
CNA_BOOT_STEP(UpdateV9MiSCSIBootCode);
CNA_BOOT_STEP(UpdateCNAiSCSIBootCode);
#undef CNA_BOOT_STEP

// The last VPD update result, process-wide.
void UpdateVpdRetCode(uint32_t value);
uint32_t GetVpdUpdateRetCode(void);

} // extern "C"

// The entry's region copied from the image into the update buffer at its
// offset: its place there and its length, or null when the entry reaches
// beyond the size bytes both hold.
uint8_t *cna_copy_region(uint8_t *buffer, const uint8_t *image, const ILT_Region_t *entry, uint32_t size,
                         uint32_t *length);
