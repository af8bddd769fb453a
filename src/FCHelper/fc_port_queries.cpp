// Read-only port queries of the FC_ layer: the adapter description, the
// access library's VPD, port statistics and port property, the flash memo
// block, and the refresh and reset of a port's statistics.
#include <stdio.h>
#include <string.h>

#include <limits>

#include "../diag/diag.h"
#include "../flashupdate/flashupdate.h"
#include "../inventory/inventory.h"
#include "../stats/port_stats.h"
#include "../zelta/zelta.h"

ZeltaWwnText::ZeltaWwnText(const uint8_t *w)
{
    snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X", w[0], w[1], w[2], w[3], w[4], w[5], w[6],
             w[7]);
}

namespace {

void log_names(const char *fn, const char *sep, const ZeltaDevice *r)
{
    ZLOG_D("%s()%sWWNN = %s", fn, sep, ZeltaWwnText(r->DeviceNodeProperty.WWNN).text);
    ZLOG_D("%s()%sWWPN = %s", fn, sep, ZeltaWwnText(r->DevicePortProperty.WWPN).text);
}

} // namespace

ZC_EXPORT uint32_t FC_GetAdapterDecription(const ZeltaDevice *r, char *text, uint32_t size)
{
    ZeltaProfile p("FC_GetAdapterDecription");
    if (r == nullptr)
        return 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        ZLOG_D("FC_GetAdapterDecription() - DeviceNodeProperty.WWNN = %s", ZeltaWwnText(d->DeviceNodeProperty.WWNN).text);
        if (d->DeviceHandle != r->DeviceHandle)
            continue;
        ZLOG_D("FC_GetAdapterDecription() - DeviceNodeProperty.WWNN = %s, matched with input Adapter",
               ZeltaWwnText(d->DeviceNodeProperty.WWNN).text);
        // The description is at most 128 bytes whatever room the caller gives.
        int32_t room = size > (uint32_t)std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                            : (int32_t)size;
        GetAdapterDescription(d, text, room);
        if (text != nullptr)
            ZLOG_D("FC_GetAdapterDecription() - Description = %.128s", text);
        break;
    }
    return 0;
}

ZC_EXPORT uint32_t FC_GetVpd(uint32_t handle, uint16_t port, void *buffer, uint32_t *size)
{
    ZeltaProfile p("FC_GetVpd");
    ZLOG_D("FC_GetVpd() : SDGetVpd() Device = %u", handle);
    SDStatus st = SDGetVpd(handle, port, buffer, size);
    if (st != SD_OK)
        ZLOG_D("FC_GetVpd(): SDGetVpd() call returned failure = %u", st);
    return st;
}

ZC_EXPORT uint32_t FC_GetPortStatisticsFC(uint32_t handle, uint16_t port, const void *address,
                                          DeviceStatistics *stats)
{
    ZeltaProfile p("FC_GetPortStatisticsFC");
    ZLOG_D("FC_GetPortStatisticsFC() : SDGetPortStatisticsFC() Device = %u", handle);
    SDStatus st = SDGetPortStatisticsFC(handle, port, address, stats);
    if (st != SD_OK)
        ZLOG_D("FC_GetPortStatisticsFC(): SDGetPortStatisticsFC() call returned failure = %u", st);
    return st;
}

ZC_EXPORT uint32_t FC_GetHbaDevicePortProperty(uint32_t handle, uint16_t port, DevicePortProperty *prop)
{
    return SDGetHbaDevicePortProperty(handle, port, prop);
}

ZC_EXPORT uint32_t FC_GetAdapterFlashMemoBlock(const ZeltaDevice *r, uint8_t *block)
{
    ZeltaProfile p("FC_GetAdapterFlashMemoBlock");
    return fc_EachSameNames(r, [&](CoreDevice *d) {
        log_names("FC_GetAdapterFlashMemoBlock", " ", r);
        uint32_t result = GetAdapterFlashMemoBlock(d, block);
        if (result != 0)
            ZLOG_D("FC_GetAdapterFlashMemoBlock(): GetAdapterFlashMemoBlock() call returned failure = %u", result);
        return result;
    });
}

ZC_EXPORT uint32_t FC_ResetDeviceStats(const ZeltaDevice *r)
{
    ZeltaProfile p("FC_ResetDeviceStats");
    return fc_EachSameNames(r, [&](CoreDevice *d) {
        log_names("FC_ResetDeviceStats", " ", r);
        uint32_t result = ResetLinkStatusCounters(d);
        ZLOG_D("ResetLinkStatusCounters return %u", result);
        return result;
    });
}

ZC_EXPORT uint32_t FC_RefreshDeviceStats(ZeltaDevice *r)
{
    return core_run_paced([&](ZeltaStatsPace *pace) { return FC_RefreshDeviceStatsPaced(r, pace); });
}

ZC_EXPORT uint32_t FC_RefreshDeviceStatsPaced(ZeltaDevice *r, ZeltaStatsPace *pace)
{
    ZeltaProfile p("FC_RefreshDeviceStats");
    // A statistics read that failed is reported: the copied counters are
    // then not the adapter's answer.
    uint32_t failure = 0;
    bool waits = false;
    const uint32_t walked = fc_EachSameNames(r, [&](CoreDevice *d) {
        // A wait answered stops the walk: the caller calls again after it.
        if (waits)
            return 0u;
        log_names("FC_RefreshDeviceStats", " ", r);
        uint32_t read = 0;
        PollHBAStatisticsPaced(d, &read, pace);
        waits = pace->Wait != 0;
        if (waits)
            return 0u;
        if (read != 0 && failure == 0)
            failure = read;
        // The record keeps its own target list and MPI cache: a fresh copy
        // of the targets would leak the old list or orphan a tree's copy.
        std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
        std::lock_guard<std::mutex> cache(fc_MpiCacheMutex());
        const ZeltaTargetList targets = r->TargetList;
        const uint32_t mpi_cached = r->MpiConfigCached;
        uint8_t mpi_cache[sizeof(r->MpiConfigCache)];
        memcpy(mpi_cache, r->MpiConfigCache, sizeof(mpi_cache));
        zelta_CopyDeviceFields(d, r);
        r->TargetList = targets;
        r->MpiConfigCached = mpi_cached;
        memcpy(r->MpiConfigCache, mpi_cache, sizeof(mpi_cache));
        return 0u;
    });
    return walked != 0 ? walked : failure;
}
