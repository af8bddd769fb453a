// Manufacturing updates: the converged ports' primary FCF VLAN settings.
#pragma once

#include <stdint.h>

#include "../core/core.h"

extern "C" {

uint32_t getFCFPrimVLANConfig(CoreDevice *dev, uint32_t *vlan, uint8_t *flag);
uint32_t SetFCFPrimaryVLanIdSettings(CoreDevice *dev);

} // extern "C"
