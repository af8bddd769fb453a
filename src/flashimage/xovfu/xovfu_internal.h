// What the parts of the flash utility library share: the table lookup
// with the sink selection, the route that runs the image routines for
// the library, and the region read through an entry's callbacks.
#pragma once

#include <stdint.h>

#include "../fi_log.h"
#include "xovfu.h"

// The log callback of the entry selected last, or none.
extern XovfuLogFn g_xovfuLogMsg;

// The entry of a device id, its sink selected; null when none (nothing
// is selected then).
XovfuDeviceUpdateFunctions *xovfu_select(uint32_t device_id);
// The entry of a device id, or null; selects nothing.
XovfuDeviceUpdateFunctions *xovfu_entry(uint32_t device_id);
// The position of an entry in the table, or -1.
int32_t xovfu_position(uint32_t device_id);

// The route of the image routines while they run for the library, and
// its form whose error lines go out at the debug level.
const FiRoute *xovfu_route();
const FiRoute *xovfu_route_quiet_errors();
#define XOVFU_TWIN FiRouteScope xovfu_twin_scope_(xovfu_route())

// Reads a region into a new buffer of its size (the caller frees it with
// free()); the status of the sizing or of the read callback.
uint32_t xovfu_read_region(XovfuDeviceUpdateFunctions *e, void *device, uint32_t device_id, uint32_t region,
                           uint8_t **buffer, uint32_t *size);

// A text of at most 23 characters into a version field.
void xovfu_text(char *field, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The family's region validator for a device id; *family false (and 2)
// for an id of no family.
uint32_t xovfu_validate_region(uint32_t device_id, const ILT_Region_t *region, const void *image,
                               FlashImageVersionInfo *record, uint32_t size, bool *family);
