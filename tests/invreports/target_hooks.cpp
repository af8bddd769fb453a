// Definitions of the test doubles of target_hooks.h.
#include <dlfcn.h>
#include <stdarg.h>
#include <string.h>

#include "conffiles/conffiles.h"
#include "sdapi.h"
#include "target_hooks.h"

TargetHooks &target_hooks()
{
    static TargetHooks h;
    return h;
}

namespace {

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct UdevArgs {
    uint16_t tid, lid;
    void *name;
};

UdevArgs udev_args(va_list ap)
{
    UdevArgs a;
    (void)va_arg(ap, uint32_t);
    a.tid = (uint16_t)va_arg(ap, uint32_t);
    a.lid = (uint16_t)va_arg(ap, uint32_t);
    a.name = va_arg(ap, void *);
    return a;
}

} // namespace

extern "C" SDStatus SDGetLunUdevName(uint32_t handle, ...)
{
    va_list ap;
    va_start(ap, handle);
    UdevArgs a = udev_args(ap);
    va_end(ap);
    auto &h = target_hooks().get_name;
    return h ? h(a.tid, a.lid, static_cast<char *>(a.name)) : SD_ERR_NOT_SUPPORTED;
}

extern "C" SDStatus SDSetLunUdevName(uint32_t handle, ...)
{
    va_list ap;
    va_start(ap, handle);
    UdevArgs a = udev_args(ap);
    va_end(ap);
    auto &h = target_hooks().set_name;
    return h ? h(a.tid, a.lid, static_cast<const char *>(a.name)) : SD_ERR_NOT_SUPPORTED;
}

extern "C" SDStatus SDDeleteLunUdevName(uint32_t handle, ...)
{
    va_list ap;
    va_start(ap, handle);
    UdevArgs a = udev_args(ap);
    va_end(ap);
    auto &h = target_hooks().delete_name;
    return h ? h(a.tid, a.lid, static_cast<const char *>(a.name)) : SD_ERR_NOT_SUPPORTED;
}

// The counted arrays of the driver feature calls.
struct FeatureEntry {
    uint32_t Words[10];
    char Name[40];
    uint8_t Reserved[8];
};

extern "C" uint32_t SDGetHbaSupportedFeatureList(uint32_t handle, void *list)
{
    TargetHooks &h = target_hooks();
    if (!h.features_readable)
        return real<uint32_t (*)(uint32_t, void *)>("SDGetHbaSupportedFeatureList")(handle, list);
    if (list == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint32_t count;
    memcpy(&count, list, 4);
    uint32_t need = (uint32_t)h.features.size();
    if (count < need) {
        memcpy(list, &need, 4);
        return SD_ERR_BUFFER_TOO_SMALL;
    }
    FeatureEntry *e = reinterpret_cast<FeatureEntry *>(static_cast<uint8_t *>(list) + 4);
    for (uint32_t i = 0; i < need; i++) {
        memset(&e[i], 0, sizeof(e[i]));
        e[i].Words[2] = h.features[i][0];
        e[i].Words[6] = h.features[i][1];
        e[i].Words[7] = h.features[i][2];
        e[i].Words[9] = h.features[i][3];
    }
    memcpy(list, &need, 4);
    return 0;
}

extern "C" uint32_t SDSetHbaFeatureList(uint32_t handle, void *list)
{
    TargetHooks &h = target_hooks();
    if (!h.features_readable)
        return real<uint32_t (*)(uint32_t, void *)>("SDSetHbaFeatureList")(handle, list);
    const HbaFeatureSetList *l = static_cast<const HbaFeatureSetList *>(list);
    h.written.clear();
    for (uint32_t i = 0; i < l->Count; i++)
        h.written.push_back({l->Entry[i].FeatureId, l->Entry[i].Value, l->Entry[i].Flag});
    return h.write_status;
}

extern "C" int32_t kbhit(void)
{
    TargetHooks &h = target_hooks();
    if (!h.fake_keys)
        return real<int32_t (*)(void)>("kbhit")();
    if (h.keys.empty())
        return 0;
    // "~" stands for one check that finds no key.
    if (h.keys[0] == '~') {
        h.keys.erase(0, 1);
        return 0;
    }
    return 1;
}

extern "C" int32_t kb_getc(void)
{
    TargetHooks &h = target_hooks();
    if (!h.fake_keys)
        return real<int32_t (*)(void)>("kb_getc")();
    if (h.keys.empty())
        return 0;
    char c = h.keys[0];
    h.keys.erase(0, 1);
    return (unsigned char)c;
}

struct CoreDevice;
extern "C" uint32_t CoreIsPLWTFeatureEnabled(CoreDevice *dev)
{
    int forced = target_hooks().plwt;
    if (forced >= 0)
        return (uint32_t)forced;
    return real<uint32_t (*)(CoreDevice *)>("CoreIsPLWTFeatureEnabled")(dev);
}

extern "C" SDStatus SDGetDiscTargetProperty(uint32_t handle, uint32_t unused, uint16_t index, uint32_t unused2,
                                            DiscTargetProperty *out)
{
    static auto lib = real<SDStatus (*)(uint32_t, uint32_t, uint16_t, uint32_t, DiscTargetProperty *)>(
        "SDGetDiscTargetProperty");
    target_hooks().target_reads.push_back(index);
    return lib(handle, unused, index, unused2, out);
}
