// Exported congestion management entry points: profile and feature switch.
#include "zelta.h"

ZC_EXPORT ZeltaStatus ZELTA_GetSCMRProfile(ZeltaDevice *device, uint8_t *profile)
{
    ZeltaProfile p("ZELTA_GetSCMRProfile");
    return FC_GetSCMRProfile(device, profile);
}

ZC_EXPORT ZeltaStatus ZELTA_SetSCMRProfile(ZeltaDevice *device, uint8_t *profile)
{
    ZeltaProfile p("ZELTA_SetSCMRProfile");
    return FC_SetSCMRProfile(device, profile);
}

ZC_EXPORT ZeltaStatus ZELTA_IsPLWTFeatureEnabled(ZeltaDevice *device, uint8_t *enabled)
{
    ZeltaProfile p("ZELTA_IsPLWTFeatureEnabled");
    return FC_IsPLWTFeatureEnabled(device, enabled) & 0xFFu;
}

ZC_EXPORT ZeltaStatus ZELTA_GetSCMRStatisticsList(ZeltaDevice *device, ScmrStatisticsEntry **head)
{
    ZeltaProfile p("ZELTA_GetSCMRStatisticsList");
    return FC_GetSCMRStatisticsList(device, head);
}

ZC_EXPORT ZeltaStatus ZELTA_FreeSCMRStatisticsList(ScmrStatisticsEntry *head)
{
    ZeltaProfile p("ZELTA_FreeSCMRStatisticsList");
    return FC_FreeSCMRStatisticsList(head);
}

ZC_EXPORT ZeltaStatus ZELTA_SANCongMgmtResetStatistics(ZeltaDevice *device)
{
    ZeltaProfile p("ZELTA_SANCongMgmtResetStatistics");
    return FC_SANCongMgmtResetStatistics(device);
}
