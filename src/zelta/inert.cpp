// Entry points that exist for callers of other adapter families and do
// nothing here, and the fixed answers for the command-line core's console.
#include <stdlib.h>

#include "zelta.h"

#define INERT(name)                                                                                          \
    ZC_EXPORT ZeltaStatus name(...)                                                                          \
    {                                                                                                        \
        ZeltaProfile p(#name);                                                                               \
        return ZELTA_ERR_NOT_SUPPORTED;                                                                      \
    }

ZC_EXPORT ZeltaStatus ZELTA_UpdateiSCSIFW(...)
{
    ZeltaProfile p("ZELTA_UpdateiSCSIFW");
    gFlashUpdateInProgress = 0;
    return ZELTA_ERR_NOT_SUPPORTED;
}

INERT(ZELTA_GetHbaDevicePortalPropertyiSCSI)
INERT(ZELTA_SDGetCoreDump)
INERT(ZELTA_iSCSIGetVpd)
INERT(ZELTA_GetiSCSIHBAParams)
INERT(ZELTA_SetiSCSIHBAParams)
INERT(ZELTA_GetiSCSIBiosBootParams)
INERT(ZELTA_SetiSCSIBiosBootParams)
INERT(ZELTA_GetiSCSIBootcodeDataFlags)
INERT(ZELTA_GetiSCSITCPOptions)
INERT(ZELTA_IsBootCodeSupported)
INERT(ZELTA_GetiSCSIHBAVersionCheckBootcodeDhcp)
INERT(ZELTA_GetiSCSIPortConfig)
INERT(ZELTA_SetiSCSIPortConfig)
INERT(ZELTA_SetBeaconing)
INERT(ZELTA_PerformLoopBackTest)
INERT(ZELTA_SDGetiDCBXData)
INERT(ZELTA_SDGetiDCBXConfig)
INERT(ZELTA_SDSetiDCBXConfig)
INERT(ZELTA_SDIGetMiniDumpConfig)
INERT(ZELTA_SDISetMiniDumpConfig)
INERT(ZELTA_ConvertIPAddressToString)
INERT(ZELTA_GetiSCSIStatistics)
INERT(ZELTA_SDDiagPing)
#undef INERT

ZC_EXPORT uint32_t DummyUtilFunction(void)
{
    ZeltaProfile p("DummyUtilFunction");
    return 0;
}

// The core has no console in this library: no key wait, no arguments.
ZC_EXPORT uint32_t TAVP_GetEnterKeystroke(void) { return 0; }
ZC_EXPORT uint32_t ProcessArg(...) { return 0; }
ZC_EXPORT uint32_t ProcessHelpArg(...) { return 0; }

ZC_EXPORT void ZELTA_COMInitByAnotherModule(void) {}

ZC_EXPORT void ZELTA_FreeMem(void *p) { free(p); }
