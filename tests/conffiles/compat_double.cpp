#include <errno.h>

#include "compat_double.h"

namespace {

struct Pending {
    uint8_t *In = nullptr;
    uint32_t InLen = 0;
    uint8_t *Out = nullptr;
    uint32_t OutLen = 0;
    bool NewFormat = false;
};
Pending g_pending;

uint32_t init(bool new_format, void *in, uint32_t in_len, void *out, uint32_t out_len, void *header)
{
    CompatDouble &c = compat();
    if (!c.Active)
        return 1;
    if (c.InitRc != 0)
        return c.InitRc;
    memset(header, 0, 116);
    g_pending = {static_cast<uint8_t *>(in), in_len, static_cast<uint8_t *>(out), out_len, new_format};
    return 0;
}

} // namespace

CompatDouble &compat()
{
    static CompatDouble c;
    return c;
}

void compat_reset()
{
    compat() = CompatDouble();
    memset(api_priv_data, 0, sizeof(api_priv_data));
}

ApiPrivEntry &inst_entry(uint32_t i) { return *fo_inst(i); }

extern "C" {

uint32_t check_handle(uint32_t, uint16_t *instance)
{
    CompatDouble &c = compat();
    if (!c.Active)
        return 0;
    if (c.CheckRc == 0 && instance != nullptr)
        *instance = c.Instance;
    return c.CheckRc;
}

uint32_t xovapi_init_ext_ioctl_n(uint16_t, uint32_t, void *in, uint32_t in_len, void *out, uint32_t out_len,
                                 uint32_t, void *header)
{
    return init(true, in, in_len, out, out_len, header);
}

uint32_t xovapi_init_ext_ioctl_o(uint16_t, uint32_t, void *in, uint32_t in_len, void *out, uint32_t out_len,
                                 uint32_t, void *header)
{
    return init(false, in, in_len, out, out_len, header);
}

uint32_t nlx_ioctl(uint32_t os_handle, uint32_t code, void *header, uint32_t instance)
{
    CompatDouble &c = compat();
    if (!c.Active)
        return 1;
    DriverRequest r;
    r.Code = code;
    r.Instance = instance;
    r.OsHandle = os_handle;
    r.NewFormat = g_pending.NewFormat;
    if (g_pending.In != nullptr)
        r.In.assign(g_pending.In, g_pending.In + g_pending.InLen);
    r.OutLen = g_pending.OutLen;
    c.Requests.push_back(r);
    if (c.IoctlRc != 0) {
        errno = c.IoctlErrno;
        return c.IoctlRc;
    }
    if (c.Answer && g_pending.Out != nullptr)
        c.Answer(r, g_pending.Out);
    uint8_t *h = static_cast<uint8_t *>(header);
    memcpy(h + 16, &c.DriverStatus, 4);
    memcpy(h + 20, &c.Detail, 4);
    return 0;
}

uint32_t xovapi_get_api_inst_by_handle(uint32_t, uint32_t *instance)
{
    CompatDouble &c = compat();
    if (!c.Active || c.InstRc != 0)
        return 1;
    *instance = c.InstOut;
    return 0;
}

} // extern "C"
