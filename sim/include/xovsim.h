// Entry points of the simulated FC driver, called by the kernel-management
// stand-in (platform/vmkmgmt).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A management handle opens on a signature: 0 when the driver serves it,
// otherwise the failure code the adapter description asks for.
int xovsim_open(const char *signature_name);

// One callback: rec is the caller's request record, answered in place,
// size its length from the signature's callback table. Returns the
// transport result (0, or the mapping failure the description injects,
// which leaves the record untouched).
uint32_t xovsim_invoke(const char *signature_name, uint64_t callback_id, void *rec, uint32_t size);

void xovsim_close(const char *signature_name);

// For tests that follow the flash bytes: each answered flash read, told
// on the caller's thread once the driver has copied its bytes into the
// record.
typedef struct XovsimFlashCopy {
    const char *adapter;     // the adapter's state-file key (its serial number)
    uint64_t host_no;        // as the record names it
    uint64_t address;        // flash address of the chunk
    uint64_t bytes;          // bytes copied into the record
    const void *record_data; // where they went: the record's data
} XovsimFlashCopy;
typedef void (*XovsimFlashCopyObserver)(const XovsimFlashCopy *copy);

// One observer at a time; nullptr ends it.
void xovsim_observe_flash_copies(XovsimFlashCopyObserver observer);

#ifdef __cplusplus
}
#endif
