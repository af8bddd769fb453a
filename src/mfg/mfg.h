// Manufacturing updates: the converged ports' primary FCF VLAN settings.
#pragma once

#include <stdint.h>

#include "../core/core.h"

extern "C" {

uint32_t getFCFPrimVLANConfig(CoreDevice *dev, uint32_t *vlan, uint8_t *flag);
uint32_t SetFCFPrimaryVLanIdSettings(CoreDevice *dev);
uint32_t isVLANIDSelectableEnabled(CoreDevice *dev);
uint32_t setVLANIDSelectableEnable(CoreDevice *dev, uint32_t enable);
uint32_t setFCoEVLANID(CoreDevice *dev, uint32_t vlan);
uint32_t DisplayFCFPrimaryVLanIdSettings(CoreDevice *dev, uint32_t head, uint32_t foot);

} // extern "C"
