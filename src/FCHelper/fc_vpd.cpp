// The FC_ layer's VPD read: a pass-through to the access library.
#include "../zelta/zelta.h"

ZC_EXPORT uint32_t FC_GetVpd(uint32_t handle, uint16_t port, void *buffer, uint32_t *size)
{
    ZeltaProfile p("FC_GetVpd");
    ZLOG_D("FC_GetVpd() : SDGetVpd() Device = %u", handle);
    SDStatus st = SDGetVpd(handle, port, buffer, size);
    if (st != SD_OK)
        ZLOG_D("FC_GetVpd(): SDGetVpd() call returned failure = %u", st);
    return st;
}
