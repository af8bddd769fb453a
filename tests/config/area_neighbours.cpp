// Definitions of the doubles of area_neighbours.h, exported by the test
// program so the library's calls reach them first.
#include "area_neighbours.h"

#include <dlfcn.h>

AreaNeighbours &area_neighbours()
{
    static AreaNeighbours n;
    return n;
}

template <typename Fn>
static Fn next(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

extern "C" uint32_t updateBufferFromHex32File(const CoreDevice *dev, const char *path, uint8_t *buf, uint32_t size,
                                              uint32_t region)
{
    if (area_neighbours().dat_read)
        return area_neighbours().dat_read(path, buf, size, region);
    return next<decltype(&updateBufferFromHex32File)>("updateBufferFromHex32File")(dev, path, buf, size, region);
}

extern "C" uint32_t WriteMpiBufferToFile(const uint8_t *buf, const char *tmpl, const char *path, uint32_t ssdid,
                                         uint32_t ssvid, uint32_t size)
{
    if (area_neighbours().dat_write)
        return area_neighbours().dat_write(buf, tmpl, path);
    return next<decltype(&WriteMpiBufferToFile)>("WriteMpiBufferToFile")(buf, tmpl, path, ssdid, ssvid, size);
}

extern "C" uint32_t isPEPBoardConfigImage(uint32_t signature)
{
    if (area_neighbours().pep_signature)
        return area_neighbours().pep_signature(signature);
    return next<decltype(&isPEPBoardConfigImage)>("isPEPBoardConfigImage")(signature);
}

extern "C" uint32_t GetPEPBoardConfigBufferFromFile(const CoreDevice *dev, const char *path, uint8_t *buf,
                                                    uint32_t size, uint32_t region)
{
    if (area_neighbours().pep_file)
        return area_neighbours().pep_file(path, buf, size);
    return next<decltype(&GetPEPBoardConfigBufferFromFile)>("GetPEPBoardConfigBufferFromFile")(dev, path, buf, size,
                                                                                               region);
}

extern "C" uint32_t ComparePEPBoardConfigVersion(const CoreDevice *dev, const char *path)
{
    if (area_neighbours().pep_compare)
        return area_neighbours().pep_compare(dev, path);
    return next<decltype(&ComparePEPBoardConfigVersion)>("ComparePEPBoardConfigVersion")(dev, path);
}

extern "C" uint32_t PDWKUpdatePEPBoardConfigFromFileToHBAPort(const CoreDevice *dev, const char *path,
                                                              uint32_t selector)
{
    if (area_neighbours().pep_write)
        return area_neighbours().pep_write(dev, path, selector);
    return next<decltype(&PDWKUpdatePEPBoardConfigFromFileToHBAPort)>("PDWKUpdatePEPBoardConfigFromFileToHBAPort")(
        dev, path, selector);
}

extern "C" uint32_t PDWKUpdateFCBoardConfigFromFileToHBAPort(const CoreDevice *dev, const char *path,
                                                             uint32_t selector)
{
    if (area_neighbours().fc_write)
        return area_neighbours().fc_write(dev, path, selector);
    return next<decltype(&PDWKUpdateFCBoardConfigFromFileToHBAPort)>("PDWKUpdateFCBoardConfigFromFileToHBAPort")(
        dev, path, selector);
}

extern "C" uint32_t GetSerdesVersionFromAdapter(const CoreDevice *dev)
{
    if (area_neighbours().serdes)
        return area_neighbours().serdes_adapter_rc;
    return next<decltype(&GetSerdesVersionFromAdapter)>("GetSerdesVersionFromAdapter")(dev);
}

extern "C" uint32_t GetSerdesVersionFromFile(const CoreDevice *dev, const char *path)
{
    if (area_neighbours().serdes)
        return area_neighbours().serdes_file_rc;
    return next<decltype(&GetSerdesVersionFromFile)>("GetSerdesVersionFromFile")(dev, path);
}

extern "C" SerdesVersionPair *GetSerdesVersion(void)
{
    if (area_neighbours().serdes)
        return &area_neighbours().serdes_versions;
    return next<decltype(&GetSerdesVersion)>("GetSerdesVersion")();
}
