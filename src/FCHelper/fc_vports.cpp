// Virtual ports of the FC_ layer: how many can still be made, creating a
// number of them with generated names, deleting one or all, and the
// translation of the inventory's statuses.
#include <stdio.h>

#include "../inventory/inventory.h"
#include "../zelta/zelta.h"

namespace {

struct StatusMap {
    uint32_t from;
    uint32_t to;
};

const StatusMap kCreateStatus[] = {
    {120, ZELTA_ERR_COMMAND_ABORTED},
    {280, ZELTA_ERR_VPORT_CREATE},
    {7, ZELTA_ERR_DISABLED},
    {115, ZELTA_ERR_NO_MEMORY},
};

const StatusMap kDeleteStatus[] = {
    {120, ZELTA_ERR_COMMAND_ABORTED}, {283, ZELTA_ERR_VPORT_MISSING}, {284, ZELTA_ERR_NO_VPORT},
    {281, ZELTA_ERR_VPORT_DELETE},    {8, ZELTA_ERR_ADAPTER_NOT_FOUND}, {115, ZELTA_ERR_NO_MEMORY},
    {7, ZELTA_ERR_DISABLED},
};

template <size_t N>
uint32_t translate(const StatusMap (&map)[N], uint32_t st)
{
    for (const StatusMap &m : map)
        if (m.from == st)
            return m.to;
    return ZELTA_ERR_GENERAL;
}

void log_names(const char *fn, const char *sep, const ZeltaDevice *r)
{
    ZLOG_D("%s()%sWWNN = %s", fn, sep, ZeltaWwnText(r->DeviceNodeProperty.WWNN).text);
    ZLOG_D("%s()%sWWPN = %s", fn, sep, ZeltaWwnText(r->DevicePortProperty.WWPN).text);
}

} // namespace

ZC_EXPORT uint32_t FC_GetNumberofVirtualPortsSupported(const ZeltaDevice *r, uint32_t *count)
{
    ZeltaProfile p("FC_GetNumberofVirtualPortsSupported");
    if (count == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *count = 0;
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr)
        return 0;
    log_names("FC_GetNumberofVirtualPortsSupported", " : ", r);
    int32_t available = GetNumberOfAvailableVports(d);
    *count = available > 0 ? (uint32_t)available : 0;
    return 0;
}

ZC_EXPORT uint32_t FC_CreateVirtualPort(const ZeltaDevice *r, int32_t n)
{
    ZeltaProfile p("FC_CreateVirtualPort");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr)
        return 0;
    log_names("FC_CreateVirtualPort", " : ", r);
    initVPortWWNArray();
    int32_t available = GetNumberOfAvailableVports(d);
    if (available <= 0 || n < 1)
        return 0;
    if (n > available)
        n = available;
    // The generation array holds one name per port of the call.
    if (n > INV_VPORT_SLOTS)
        n = INV_VPORT_SLOTS;
    ZLOG_D("FC_CreateVirtualPort() : Number of Virtual Ports to be created = %u", (uint32_t)n);
    uint8_t base[8];
    memcpy(base, r->DevicePortProperty.WWPN, sizeof(base));
    uint32_t st = populateVPortWWNArray(base, n, available, 0);
    if (st != 0) {
        // Fewer free names than ports asked for: nothing is created.
        ZLOG_D("FC_CreateVirtualPort(): failure = %u", st);
        return ZELTA_ERR_GENERAL;
    }
    const uint32_t *names = GetVPortWWNArray();
    ZLOG_D("FC_CreateVirtualPort() : NULL != pVPortWWNs");
    st = 0;
    for (int32_t i = 0; i < n && st == 0; i++) {
        ZLOG_D("FC_CreateVirtualPort() : portCount = %d", i);
        char hex[8];
        snprintf(hex, sizeof(hex), "%02X", names[i] & 0xFFu);
        ZLOG_D("FC_CreateVirtualPort() : HexStr = %s", hex);
        st = ParseVportParameters(1, hex);
        if (st != 0)
            break;
        ZLOG_D("FC_CreateVirtualPort() : ParseVportParameters  ret = STATUS_GOOD");
        st = CreateVirtualPortHBA(d);
        ZLOG_D("FC_CreateVirtualPort(): portCount = %u, CreateVirtualPortHBA ret = %u", (uint32_t)i, st);
    }
    if (st == 0)
        return 0;
    ZLOG_D("FC_CreateVirtualPort(): failure = %u", st);
    return translate(kCreateStatus, st);
}

ZC_EXPORT uint32_t FC_DeleteVirtualPort(const ZeltaDevice *r, const char *name)
{
    ZeltaProfile p("FC_DeleteVirtualPort");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr)
        return 0;
    log_names("FC_DeleteVirtualPort", " ", r);
    uint32_t st = ParseVportParameters(2, name);
    if (st == 0) {
        ZLOG_D("FC_DeleteVirtualPort - ParseVportParameters() Successful");
        st = DeleteVirtualPortHBA(d);
        ZLOG_D("FC_DeleteVirtualPort - DeleteVirtualPortHBA(): ret = %u", st);
        if (st == 0)
            return 0;
    }
    ZLOG_D("FC_DeleteVirtualPort(): failure = %u", st);
    return translate(kDeleteStatus, st);
}
