// Failover and driver feature queries of the configuration-file layer
// that the management core uses.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define FO_CAP_NONE 0x30000002u
#define FO_CAP_TARGET 0x30000003u
#define FO_CAP_LUN 0x30000004u

extern "C" {

uint32_t ISDFoGetFoCapability(uint32_t handle, uint32_t *capability);
uint32_t ISDFoGetApiVersion(char *buf, size_t size);
uint32_t ISDFoGetFoDriverVersion(uint32_t handle, void *version);
uint32_t SDGetHbaSupportedFeatureList(uint32_t handle, void *list);

} // extern "C"
