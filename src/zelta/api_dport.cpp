// Exported D-Port and link status entry points.
#include "zelta.h"

ZC_EXPORT uint32_t ZELTA_CheckAdapterDPortOption(ZeltaDevice *device)
{
    ZeltaProfile p("ZELTA_CheckAdapterDPortOption");
    return FC_CheckAdapterDPortOption(device);
}

ZC_EXPORT ZeltaStatus ZELTA_ConfigureAdapterDPortSettings(ZeltaDevice *device, uint8_t value, uint8_t allPorts)
{
    ZeltaProfile p("ZELTA_ConfigureAdapterDPortSettings");
    return FC_ConfigureAdapterDPortSettings(device, value, allPorts);
}

ZC_EXPORT DPortTestResult ZELTA_DiagnosticDPortTest(ZeltaDevice *device, DPortTestResult *record)
{
    ZeltaProfile p("ZELTA_DiagnosticDPortTest");
    return FC_DiagnosticDPortTest(device, record);
}

ZC_EXPORT ZeltaStatus ZELTA_DiagnosticDPortTestEX(ZeltaDevice *device, DPortTestResult *record)
{
    ZeltaProfile p("ZELTA_DiagnosticDPortTestEX");
    return FC_DiagnosticDPortTestEX(device, record);
}

ZC_EXPORT ZeltaStatus ZELTA_DiagnosticDPortTestV2(ZeltaDevice *device, DPortTestResult *record)
{
    ZeltaProfile p("ZELTA_DiagnosticDPortTestV2");
    return FC_DiagnosticDPortTestV2(device, record);
}

ZC_EXPORT LinkStatusEntry *ZELTA_GetLinkStatus(ZeltaDevice *device)
{
    ZeltaProfile p("ZELTA_GetLinkStatus");
    return FC_GetLinkStatus(device);
}

ZC_EXPORT void ZELTA_FreeLinkStatusResultList(LinkStatusEntry *list)
{
    ZeltaProfile p("ZELTA_FreeLinkStatusResultList");
    FC_FreeLinkStatusResultList(list);
}

ZC_EXPORT ZeltaStatus ZELTA_DiagnosticDPortTestEXPaced(ZeltaDevice *device, DPortTestResult *record,
                                                       ZeltaStatsPace *pace)
{
    ZeltaProfile p("ZELTA_DiagnosticDPortTestEXPaced");
    return FC_DiagnosticDPortTestEXPaced(device, record, pace);
}

ZC_EXPORT ZeltaStatus ZELTA_DiagnosticDPortTestV2Paced(ZeltaDevice *device, DPortTestResult *record,
                                                       ZeltaStatsPace *pace)
{
    ZeltaProfile p("ZELTA_DiagnosticDPortTestV2Paced");
    return FC_DiagnosticDPortTestV2Paced(device, record, pace);
}
