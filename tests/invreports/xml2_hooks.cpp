// Definitions of the test doubles of xml2_hooks.h.
#include "xml2_hooks.h"

#include <dlfcn.h>

Xml2Hooks &xml2_hooks()
{
    static Xml2Hooks h;
    return h;
}

extern "C" uint32_t GetAdapterFlashComponentsVersion(CoreDevice *dev, uint8_t *record)
{
    if (xml2_hooks().flash_versions)
        return xml2_hooks().flash_versions(dev, record);
    static auto lib = reinterpret_cast<uint32_t (*)(CoreDevice *, uint8_t *)>(
        dlsym(RTLD_NEXT, "GetAdapterFlashComponentsVersion"));
    return lib(dev, record);
}

extern "C" CorvoCmdStatus *GetCorvoReadFWVersionStatus(void)
{
    if (xml2_hooks().corvo_version)
        return xml2_hooks().corvo_version();
    static auto lib = reinterpret_cast<CorvoCmdStatus *(*)(void)>(dlsym(RTLD_NEXT, "GetCorvoReadFWVersionStatus"));
    return lib();
}

// No test waits for a key.
extern "C" uint32_t TAVP_GetEnterKeystroke(void)
{
    xml2_hooks().enter_waits++;
    return 0;
}

// No test runs a program: the library must not start one.
extern "C" int system(const char *)
{
    xml2_hooks().programs_run++;
    return -1;
}
