// Exported virtual-port entry points: count, create, delete.
#include "zelta.h"

ZC_EXPORT ZeltaStatus ZELTA_GetNumberofVirtualPortsSupported(ZeltaDevice *device, uint32_t *count)
{
    ZeltaProfile p("ZELTA_GetNumberofVirtualPortsSupported");
    return FC_GetNumberofVirtualPortsSupported(device, count);
}

ZC_EXPORT ZeltaStatus ZELTA_CreateVirtualPort(ZeltaDevice *device, int32_t count)
{
    ZeltaProfile p("ZELTA_CreateVirtualPort");
    uint32_t ret = FC_CreateVirtualPort(device, count);
    ZLOG_D("ZELTA_CreateVirtualPort(): After calling FC_CreateVirtualPort(), ret = %u", ret);
    return ret;
}

ZC_EXPORT ZeltaStatus ZELTA_DeleteVirtualPort(ZeltaDevice *device, const char *name)
{
    ZeltaProfile p("ZELTA_DeleteVirtualPort");
    return FC_DeleteVirtualPort(device, name);
}
