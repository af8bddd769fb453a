// Interposes the access library requests of sd_fake.h: the test program
// exports these, so the management library calls them first.
#include "sd_fake.h"

#include <dlfcn.h>

SdFake &sd_fake()
{
    static SdFake f;
    return f;
}

void sd_fake_reset() { sd_fake() = SdFake(); }

template <typename Fn>
static Fn next(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

extern "C" SDStatus SDSendCTPassThru(uint32_t handle, const void *req, uint32_t req_len, void *resp, uint32_t resp_len)
{
    if (sd_fake().ct)
        return sd_fake().ct(static_cast<const uint8_t *>(req), req_len, static_cast<uint8_t *>(resp), resp_len);
    auto real = next<SDStatus (*)(uint32_t, const void *, uint32_t, void *, uint32_t)>("SDSendCTPassThru");
    return real(handle, req, req_len, resp, resp_len);
}

extern "C" SDStatus SDSendElsPassThru(uint32_t handle, uint32_t unused, const FcAddress *dest, const void *data,
                                      uint32_t len, void *resp, uint32_t *resp_len, uint32_t code)
{
    if (sd_fake().els)
        return sd_fake().els(dest, static_cast<const uint8_t *>(data), len, static_cast<uint8_t *>(resp), resp_len,
                             (uint8_t)code);
    auto real = next<SDStatus (*)(uint32_t, uint32_t, const FcAddress *, const void *, uint32_t, void *, uint32_t *,
                                  uint32_t)>("SDSendElsPassThru");
    return real(handle, unused, dest, data, len, resp, resp_len, code);
}

extern "C" SDStatus SDGetOptionRomOffset(uint32_t handle, uint32_t unused, void *buf, uint32_t offset, uint32_t size)
{
    if (sd_fake().rom_read)
        return sd_fake().rom_read(static_cast<uint8_t *>(buf), offset, size);
    auto real = next<SDStatus (*)(uint32_t, uint32_t, void *, uint32_t, uint32_t)>("SDGetOptionRomOffset");
    return real(handle, unused, buf, offset, size);
}

extern "C" SDStatus SDUpdateOptionRomOffset(uint32_t handle, uint32_t unused, const void *buf, uint32_t offset,
                                            uint32_t size)
{
    if (sd_fake().rom_write)
        return sd_fake().rom_write(static_cast<const uint8_t *>(buf), offset, size);
    auto real = next<SDStatus (*)(uint32_t, uint32_t, const void *, uint32_t, uint32_t)>("SDUpdateOptionRomOffset");
    return real(handle, unused, buf, offset, size);
}

SDStatus sd_real_get_nvram(uint32_t handle, void *buf, uint32_t size)
{
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, uint32_t, void *, uint32_t)>("SDGetNVRam");
    return real(handle, 0, 1, buf, size);
}

SDStatus sd_real_update_nvram(uint32_t handle, uint32_t options, void *buf, uint32_t size)
{
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, uint32_t, void *, uint32_t)>("SDUpdateNVRam");
    return real(handle, options, 3, buf, size);
}

SDStatus sd_real_reload_nvram(uint32_t handle)
{
    static auto real = next<SDStatus (*)(uint32_t, uint32_t)>("SDReloadNvramAndInitFw");
    return real(handle, 0);
}

SDStatus sd_real_update_region(uint32_t handle, uint32_t options, void *buf, uint32_t size, uint32_t region)
{
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, void *, uint32_t, uint32_t)>("SDUpdateOptionRomEx2");
    return real(handle, options, buf, size, region);
}

extern "C" SDStatus SDGetNVRam(uint32_t handle, uint32_t r1, uint32_t r2, void *buf, uint32_t size)
{
    if (sd_fake().nvram_read)
        return sd_fake().nvram_read(handle, buf, size);
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, uint32_t, void *, uint32_t)>("SDGetNVRam");
    return real(handle, r1, r2, buf, size);
}

extern "C" SDStatus SDUpdateNVRam(uint32_t handle, uint32_t options, uint32_t reserved, void *buf, uint32_t size)
{
    if (sd_fake().nvram_update)
        return sd_fake().nvram_update(handle, options, buf, size);
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, uint32_t, void *, uint32_t)>("SDUpdateNVRam");
    return real(handle, options, reserved, buf, size);
}

extern "C" SDStatus SDReloadNvramAndInitFw(uint32_t handle, uint32_t reserved)
{
    if (sd_fake().nvram_reload)
        return sd_fake().nvram_reload(handle);
    static auto real = next<SDStatus (*)(uint32_t, uint32_t)>("SDReloadNvramAndInitFw");
    return real(handle, reserved);
}

extern "C" SDStatus SDUpdateOptionRomEx2(uint32_t handle, uint32_t options, void *buf, uint32_t size, uint32_t region)
{
    if (sd_fake().region_write)
        return sd_fake().region_write(handle, options, buf, size, region);
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, void *, uint32_t, uint32_t)>("SDUpdateOptionRomEx2");
    return real(handle, options, buf, size, region);
}

extern "C" SDStatus SDGetNVMeHostInfo(uint32_t handle, uint32_t unused, NvmeHostInfo *info)
{
    if (sd_fake().nvme_host)
        return sd_fake().nvme_host(handle, info);
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, NvmeHostInfo *)>("SDGetNVMeHostInfo");
    return real(handle, unused, info);
}

SDStatus sd_real_update_region_ex(uint32_t handle, uint32_t options, void *buf, uint32_t size, uint32_t region)
{
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, void *, uint32_t, uint32_t)>("SDUpdateOptionRomEx");
    return real(handle, options, buf, size, region);
}

extern "C" SDStatus SDUpdateOptionRomEx(uint32_t handle, uint32_t options, void *buf, uint32_t size, uint32_t region)
{
    if (sd_fake().region_write_ex)
        return sd_fake().region_write_ex(handle, options, buf, size, region);
    return sd_real_update_region_ex(handle, options, buf, size, region);
}

extern "C" SDStatus SDGetOptionRom(uint32_t handle, uint32_t unused, void *buf, uint32_t size)
{
    if (sd_fake().bios_read)
        return sd_fake().bios_read(handle, buf, size);
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, void *, uint32_t)>("SDGetOptionRom");
    return real(handle, unused, buf, size);
}

extern "C" SDStatus SDUpdateOptionRom(uint32_t handle, uint32_t unused, void *buf, uint32_t size)
{
    if (sd_fake().bios_write)
        return sd_fake().bios_write(handle, buf, size);
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, void *, uint32_t)>("SDUpdateOptionRom");
    return real(handle, unused, buf, size);
}

SDStatus sd_real_active_regions(uint32_t handle, ActiveRegionsInfo *regions)
{
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, ActiveRegionsInfo *)>("SDGetActiveRegions");
    return real(handle, 0, regions);
}

extern "C" SDStatus SDGetActiveRegions(uint32_t handle, uint32_t unused, ActiveRegionsInfo *regions)
{
    (void)unused;
    if (sd_fake().active_regions)
        return sd_fake().active_regions(handle, regions);
    return sd_real_active_regions(handle, regions);
}

SDStatus sd_real_read_region(uint32_t handle, void *buf, uint32_t size, uint32_t region)
{
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, void *, uint32_t, uint32_t)>("SDGetOptionRomEx");
    return real(handle, 0, buf, size, region);
}

extern "C" SDStatus SDGetOptionRomEx(uint32_t handle, uint32_t, void *buf, uint32_t size, uint32_t region)
{
    if (sd_fake().region_read)
        return sd_fake().region_read(handle, buf, size, region);
    return sd_real_read_region(handle, buf, size, region);
}

SDStatus sd_real_get_layout(uint32_t handle, uint32_t *layout)
{
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, uint32_t *)>("SDGetOptionRomLayout");
    return real(handle, 0, layout);
}

extern "C" SDStatus SDGetOptionRomLayout(uint32_t handle, uint32_t unused, uint32_t *layout)
{
    (void)unused;
    if (sd_fake().rom_layout)
        return sd_fake().rom_layout(handle, layout);
    return sd_real_get_layout(handle, layout);
}

extern "C" SDStatus SDGetFwDump(uint32_t handle, uint16_t option, void *buf, uint32_t *len)
{
    if (sd_fake().fw_dump)
        return sd_fake().fw_dump(handle, buf, len);
    static auto real = next<SDStatus (*)(uint32_t, uint16_t, void *, uint32_t *)>("SDGetFwDump");
    return real(handle, option, buf, len);
}

extern "C" SDStatus SDOnlineActivateFlashUpdate(uint32_t handle)
{
    if (sd_fake().online_activate)
        return sd_fake().online_activate(handle);
    static auto real = next<SDStatus (*)(uint32_t)>("SDOnlineActivateFlashUpdate");
    return real(handle);
}

extern "C" SDStatus SDSendFlashUpdateFWAttributes(uint32_t handle, uint32_t unused, uint64_t attributes,
                                                  uint32_t word)
{
    if (sd_fake().fw_attributes)
        return sd_fake().fw_attributes(handle, attributes, word);
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, uint64_t, uint32_t)>("SDSendFlashUpdateFWAttributes");
    return real(handle, unused, attributes, word);
}

extern "C" SDStatus SDGetFlashUpdateCapabilities(uint32_t handle, uint32_t reserved, uint64_t *caps)
{
    if (sd_fake().flash_caps)
        return sd_fake().flash_caps(handle, caps);
    static auto real = next<SDStatus (*)(uint32_t, uint32_t, uint64_t *)>("SDGetFlashUpdateCapabilities");
    return real(handle, reserved, caps);
}

void sd_record_region_writes(std::vector<uint32_t> &regions)
{
    sd_fake().region_write = [&regions](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) {
        regions.push_back(r);
        return sd_real_update_region(h, o, b, s, r);
    };
}
