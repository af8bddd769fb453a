// Diagnostics: the fabric configuration server queries sent through the
// SNIA HBA API's CT pass-through.
#pragma once

#include <time.h>

#include <hbaapi.h>

#include "../core/core.h"

extern "C" {

// Which HBA API call carries CT requests: 2 the V2 pass-through from the
// adapter's port 0, 1 the original one.
extern uint32_t gHbaApiVersion;

// Resets the port's firmware link statistics counters: 0, 8, 51.
uint32_t ResetLinkStatusCounters(CoreDevice *dev);

// Each answers the accepted response (released by the caller with free)
// or none.
uint8_t *GetInterconnectElementList(HBA_HANDLE handle, uint32_t adapter);
uint8_t *GetInterconnectElementType(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementDomainID(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementManagementAddressList(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementPortType(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementPhyscalPortNumber(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementPortState(HBA_HANDLE handle, const uint8_t *name);
uint8_t *GetInterconnectElementAttachedPorts(HBA_HANDLE handle, const uint8_t *name);

} // extern "C"
