// The two image sets of the newer FC families: the analysis of a combined
// image file against an adapter, the image-status mask and the copies of a
// region, the active-set switch, the boot code repair, the flash layout
// version and the active-region display.
#pragma once

#include <stdint.h>

#include "flashupdate.h"

extern "C" {

// Analysis of a combined image (nothing is written). The table readers
// take the image's length behind the table and read nothing past it.
uint32_t ReadFlashImageILT(const void *table, const SubsysInfoRecord *ids, FlashComponentVersions *record,
                           uint32_t verbose, uint32_t size);
uint32_t ReadImageComponents(const void *table, FlashComponentVersions *record, const SubsysInfoRecord *ids,
                             uint32_t size);

// The image-status mask of a set (1 primary, 2 secondary): 0 and the mask
// (1 active, else 0), or 7, 8, 22, 36, 115.
uint32_t GetAdapterImageStatusMask(CoreDevice *dev, uint32_t set, uint8_t *mask);
// The newest family's copy of a region in an image set, also stored in out.
uint32_t GetActiveRegionNumber(uint32_t region, uint32_t *out, uint32_t set);
// The newest family's memo block update after an online flash: the block
// of the set being written (0x124 while the primary set runs, else 0xDF).
uint32_t UpdateTulpFlashMemoBlockRegion(CoreDevice *dev, const FlashComponentVersions *image);
uint32_t GetActiveRegionNumberFromHBA(CoreDevice *dev, uint32_t region, uint32_t *out);
void resetTulpImageStatusHeader(uint8_t *record, uint32_t set, uint32_t aux);
int32_t DisplayAdapterActiveRegions(CoreDevice *dev);

// Active set and boot code repair (the layout table's version is in
// flashupdate.h).
uint32_t SetAdapterActiveRegion(CoreDevice *dev, uint8_t set, uint8_t aux);
uint32_t FixAdapterOptionRomBootCode(CoreDevice *dev);
uint32_t FixAllAdaptersOptionRomBootCode(void);

} // extern "C"
