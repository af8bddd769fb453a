// Definitions of the doubles of table_hooks.h.
#include "table_hooks.h"

#include <dlfcn.h>

TableHooks &table_hooks()
{
    static TableHooks h;
    return h;
}

template <typename Fn>
static Fn next(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

extern "C" uint32_t UpdateAdapterFirmwareTableFromFile(CoreDevice *dev, const char *path)
{
    if (table_hooks().writer)
        return table_hooks().writer("preload", dev, path);
    return next<decltype(&UpdateAdapterFirmwareTableFromFile)>("UpdateAdapterFirmwareTableFromFile")(dev, path);
}

extern "C" uint32_t UpdateFCBoardCfgFromDatFile(const CoreDevice *dev, uint32_t region, const char *path)
{
    if (table_hooks().writer)
        return table_hooks().writer("board", dev, path);
    return next<decltype(&UpdateFCBoardCfgFromDatFile)>("UpdateFCBoardCfgFromDatFile")(dev, region, path);
}

extern "C" uint32_t UpdateAdapterFlashJumpTableFromFile(CoreDevice *dev, const char *path)
{
    if (table_hooks().writer)
        return table_hooks().writer("jump", dev, path);
    return next<decltype(&UpdateAdapterFlashJumpTableFromFile)>("UpdateAdapterFlashJumpTableFromFile")(dev, path);
}

extern "C" uint32_t UpdateAdapterSerdesRegionFromFile(CoreDevice *dev, const char *path)
{
    if (table_hooks().writer)
        return table_hooks().writer("serdes", dev, path);
    return next<decltype(&UpdateAdapterSerdesRegionFromFile)>("UpdateAdapterSerdesRegionFromFile")(dev, path);
}
