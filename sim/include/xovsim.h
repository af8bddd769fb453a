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

#ifdef __cplusplus
}
#endif
