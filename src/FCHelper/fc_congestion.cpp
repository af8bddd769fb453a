// Congestion management of the FC_ layer: the port's congestion profile
// (who controls it, which policy) and whether the adapter's
// congestion-mitigation feature is on.
#include "../stats/port_stats.h"
#include "../zelta/zelta.h"

namespace {

// The core's profile codes as the API reports them.
uint32_t profile_status(uint32_t core)
{
    // The core's code arrives unsigned, so the cast is what lets the negative labels match:
    // 0xFFFFFFEF becomes -17 and is reported as ZELTA_ERR_NO_MEMORY. A code without a label
    // becomes ZELTA_ERR_GENERAL, so raw core codes never reach the API's caller.
    switch ((int32_t)core) {
    case 0:
        return 0;
    case -17:
        return ZELTA_ERR_NO_MEMORY;
    case -59:
        return ZELTA_ERR_COMMAND_ABORTED;
    case -58:
        return ZELTA_ERR_DISABLED;
    default:
        return ZELTA_ERR_GENERAL;
    }
}

// The refusals shared by the profile functions; the device, or null with
// the status.
CoreDevice *profile_device(const ZeltaDevice *r, const char *fn, uint32_t *status)
{
    // The order matters: the record is checked before it is looked up, and the device before it is
    // asked whether it is virtual. *status is written only on a refusal.
    if (r == nullptr) {
        ZLOG_D("%s: pDevice is NULL", fn);
        *status = ZELTA_ERR_ADAPTER_NOT_FOUND;
        return nullptr;
    }
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr) {
        ZLOG_D("%s: Device not found", fn);
        *status = ZELTA_ERR_INVALID_ARGUMENT;
        return nullptr;
    }
    if (isVirtualPortHBA(d)) {
        ZLOG_D("%s: Not supported for Virtual Port", fn);
        *status = ZELTA_ERR_INVALID_ARGUMENT;
        return nullptr;
    }
    return d;
}

} // namespace

ZC_EXPORT uint32_t FC_GetSCMRProfile(const ZeltaDevice *r, uint8_t *profile)
{
    ZeltaProfile p("FC_GetSCMRProfile");
    uint32_t status = 0;
    CoreDevice *d = profile_device(r, "FC_GetSCMRProfile", &status);
    // The null device is the sign of a refusal; status then holds the reason.
    if (d == nullptr)
        return status;
    return profile_status(CoreGetSCMRProfile(d, profile));
}

ZC_EXPORT uint32_t FC_SetSCMRProfile(const ZeltaDevice *r, uint8_t *profile)
{
    ZeltaProfile p("FC_SetSCMRProfile");
    uint32_t status = 0;
    CoreDevice *d = profile_device(r, "FC_SetSCMRProfile", &status);
    if (d == nullptr)
        return status;
    return profile_status(CoreSetSCMRProfile(d, profile));
}

// Makes its own checks because it also needs the output pointer. On a refusal *enabled is left
// untouched; otherwise it is strictly 0 or 1, since a core answer other than 1, such as 2, is
// stored as 0.
ZC_EXPORT uint32_t FC_IsPLWTFeatureEnabled(const ZeltaDevice *r, uint8_t *enabled)
{
    ZeltaProfile p("FC_IsPLWTFeatureEnabled");
    if (r == nullptr) {
        ZLOG_D("FC_IsPLWTFeatureEnabled: pDevice is NULL");
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    }
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr || isVirtualPortHBA(d) || enabled == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    *enabled = CoreIsPLWTFeatureEnabled(d) == 1 ? 1 : 0;
    ZLOG_D("FC_IsPLWTFeatureEnabled: Current PLWT state = %u", (uint32_t)*enabled);
    return 0;
}

ZC_EXPORT uint32_t FC_GetSCMRStatisticsList(const ZeltaDevice *r, ScmrStatisticsEntry **head)
{
    ZeltaProfile p("FC_GetSCMRStatisticsList");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr || isVirtualPortHBA(d) || head == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    // The list comes back through head and is released with FC_FreeSCMRStatisticsList. The reason
    // for a failure is not passed on: each nonzero result becomes ZELTA_ERR_GENERAL.
    return GetSCMRStatistics(d, head) == 0 ? 0 : ZELTA_ERR_GENERAL;
}

ZC_EXPORT uint32_t FC_FreeSCMRStatisticsList(ScmrStatisticsEntry *head)
{
    ZeltaProfile p("FC_FreeSCMRStatisticsList");
    if (head == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    FreeScmrStatsList(head);
    return 0;
}

ZC_EXPORT uint32_t FC_SANCongMgmtResetStatistics(const ZeltaDevice *r)
{
    ZeltaProfile p("FC_SANCongMgmtResetStatistics");
    CoreDevice *d = GetNLXDevice(r);
    if (d == nullptr || isVirtualPortHBA(d))
        return ZELTA_ERR_INVALID_ARGUMENT;
    // These are statistics codes, not the profile codes of profile_status, so they need their own
    // mapping. The two unsupported cases stay apart: STATS_ERR_NOT_SUPPORTED gives
    // ZELTA_ERR_ADAPTER_UNSUPPORTED, while SCMR_ST_DRIVER_UNSUPPORTED gives
    // ZELTA_ERR_COMMAND_ABORTED.
    switch (SANCongMgmtResetStatistics(d)) {
    case 0:
        return 0;
    case STATS_ERR_NOT_SUPPORTED:
        return ZELTA_ERR_ADAPTER_UNSUPPORTED;
    case STATS_ERR_NO_MEMORY:
        return ZELTA_ERR_NO_MEMORY;
    case SCMR_ST_DRIVER_UNSUPPORTED:
        return ZELTA_ERR_COMMAND_ABORTED;
    default:
        return ZELTA_ERR_GENERAL;
    }
}
