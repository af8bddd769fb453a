// The flash control file of the command-line flash update: per adapter
// kind (subsystem ids) the component versions of an image file and the
// file to flash, kept as one process-wide list, and the policy that says
// whether an adapter is updated under the command line's flash mode.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../core/core.h"

struct FlashCtrVersionEntry {
    char SubSystemDeviceId[10];
    char SubSystemVendorId[22];
    char Model[32];
    uint8_t BiosVersion[2];     // major, minor
    uint8_t EfiVersion[2];      // major, minor
    uint8_t FCodeVersion[2];    // major, minor
    uint8_t FirmwareVersion[3]; // major, minor, sub-minor
    char ImageFileName[256];
    uint8_t MultiBootVersion[3]; // major, minor, sub-minor
    uint8_t Reserved[4];
    FlashCtrVersionEntry *Next;
};
static_assert(offsetof(FlashCtrVersionEntry, SubSystemVendorId) == 10, "FlashCtrVersionEntry");
static_assert(offsetof(FlashCtrVersionEntry, Model) == 32, "FlashCtrVersionEntry");
static_assert(offsetof(FlashCtrVersionEntry, BiosVersion) == 64, "FlashCtrVersionEntry");
static_assert(offsetof(FlashCtrVersionEntry, FirmwareVersion) == 70, "FlashCtrVersionEntry");
static_assert(offsetof(FlashCtrVersionEntry, ImageFileName) == 73, "FlashCtrVersionEntry");
static_assert(offsetof(FlashCtrVersionEntry, MultiBootVersion) == 329, "FlashCtrVersionEntry");
static_assert(offsetof(FlashCtrVersionEntry, Next) == 336, "FlashCtrVersionEntry");
static_assert(sizeof(FlashCtrVersionEntry) == 344, "FlashCtrVersionEntry");

// Flash modes of the command line (g_iFlashMode).
#define FLASH_MODE_STANDARD 0
#define FLASH_MODE_FORCE_WRITE 1
#define FLASH_MODE_FORCE_REWRITE 2
#define FLASH_MODE_FORCE_DOWNGRADE 3

#define FLASHCTR_ERR_OPEN 330u
#define FLASHCTR_ERR_NO_MEMORY 115u

extern "C" {

extern FlashCtrVersionEntry *g_VersionCtrEntryList;

FlashCtrVersionEntry *CreateNewEntry(void);
FlashCtrVersionEntry *InsertNewEntry(FlashCtrVersionEntry *entry);
void DeleteFlashCtrVersionList(void);
void PrintFlashCtrVersionList(const FlashCtrVersionEntry *first);
// Stores the version text's parts, at most width of them, one byte each.
uint32_t FillVersion(char *text, uint8_t *dest, uint32_t width);
uint32_t BuildFlashCtrListFromFile(const char *path);
FlashCtrVersionEntry *GetVersionFromFlashCtrFile(const CoreDevice *dev, FlashCtrVersionEntry *dest);
FlashCtrVersionEntry *BuildFlashCtrListFromHBA(const CoreDevice *dev, FlashCtrVersionEntry *dest);
uint32_t GetFlashUpdatePolicy(const CoreDevice *dev, const FlashCtrVersionEntry *adapter,
                              const FlashCtrVersionEntry *file);

} // extern "C"
