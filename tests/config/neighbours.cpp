// Definitions of the test doubles of neighbours.h: exported by the test
// program, so the library's calls reach them first.
#include "neighbours.h"

ConfigNeighbours &config_neighbours()
{
    static ConfigNeighbours n;
    return n;
}

extern "C" uint32_t UpdateUserNVRAMConfig(CoreDevice *dev, HbaParamsInfo *params, uint32_t)
{
    if (config_neighbours().user_nvram)
        return config_neighbours().user_nvram(dev, params);
    return 0;
}

extern "C" uint32_t GetForceUpdateOption(void) { return config_neighbours().force; }
