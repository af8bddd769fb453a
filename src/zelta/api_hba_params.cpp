// Exported HBA parameter and boot-setting entry points.
#include "zelta.h"

namespace {

// Wrapper rule of the parameter and boot-record calls: any failure is 6.
template <typename Call>
ZeltaStatus params_call(const char *name, const char *fc_name, Call call)
{
    ZeltaProfile p(name);
    ZLOG_D("%s(): calling %s()", name, fc_name);
    uint32_t st = call();
    ZLOG_D("%s(): %s() returned %u", name, fc_name, st);
    if (st == 0)
        return 0;
    ZLOG_E("%s() failed with error code = %d", fc_name, (int)st);
    return ZELTA_ERR_OPERATION_FAILED;
}

} // namespace

ZC_EXPORT ZeltaStatus ZELTA_GetHBAParamsInfo(ZeltaDevice *device, HbaParamsInfo *params, void *unused,
                                             uint32_t selector)
{
    return params_call("ZELTA_GetHBAParamsInfo", "FC_GetHBAParamsInfo",
                       [&] { return FC_GetHBAParamsInfo(device, params, unused, selector); });
}

ZC_EXPORT ZeltaStatus ZELTA_UpdateHBAParameters(ZeltaDevice *device, HbaParamsInfo *params)
{
    return params_call("ZELTA_UpdateHBAParameters", "FC_UpdateHBAParameters",
                       [&] { return FC_UpdateHBAParameters(device, params); });
}

ZC_EXPORT ZeltaStatus ZELTA_GetBootDeviceInfo(ZeltaDevice *device, HbaParamsInfo *params, uint32_t selector)
{
    return params_call("ZELTA_GetBootDeviceInfo", "FC_GetBootDeviceInfo",
                       [&] { return FC_GetBootDeviceInfo(device, params, selector); });
}

ZC_EXPORT ZeltaStatus ZELTA_SetBootDeviceInfo(ZeltaDevice *device, HbaParamsInfo *params)
{
    return params_call("ZELTA_SetBootDeviceInfo", "FC_SetBootDeviceInfo",
                       [&] { return FC_SetBootDeviceInfo(device, params); });
}

ZC_EXPORT ZeltaStatus ZELTA_LoadHBAParametersFromTemplateFile(ZeltaDevice *device, uint32_t number)
{
    return params_call("ZELTA_LoadHBAParametersFromTemplateFile", "FC_LoadHBAParametersFromTemplateFile",
                       [&] { return FC_LoadHBAParametersFromTemplateFile(device, number); });
}

ZC_EXPORT ZeltaStatus ZELTA_PostVerifyHBAParameter(ZeltaDevice *device)
{
    return params_call("ZELTA_PostVerifyHBAParameter", "FC_PostVerifyHBAParameter",
                       [&] { return FC_PostVerifyHBAParameter(device); });
}

ZC_EXPORT ZeltaStatus ZELTA_FCIsConfigureToBootFromSAN(ZeltaDevice *device, uint8_t *bootFromSan)
{
    ZeltaProfile p("ZELTA_FCIsConfigureToBootFromSAN");
    return FC_IsBootFromSANConfigured(device, bootFromSan);
}

ZC_EXPORT uint8_t ZELTA_GetBfsConfigMode(void)
{
    ZeltaProfile p("ZELTA_GetBfsConfigMode");
    return FC_GetBfsConfigMode();
}

ZC_EXPORT ZeltaStatus ZELTA_SetBfsConfigMode(uint8_t mode)
{
    ZeltaProfile p("ZELTA_SetBfsConfigMode");
    return FC_SetBfsConfigMode(mode);
}

ZC_EXPORT ZeltaStatus ZELTA_GetNVMeBootDeviceEntries(ZeltaDevice *device, FcNVMeBootParams *block)
{
    ZeltaProfile p("ZELTA_GetNVMeBootDeviceEntries");
    return FC_GetNVMeBootDeviceEntries(device, block);
}

ZC_EXPORT ZeltaStatus ZELTA_SetNVMeBootDeviceEntries(ZeltaDevice *device, FcNVMeBootParams *block)
{
    ZeltaProfile p("ZELTA_SetNVMeBootDeviceEntries");
    return FC_SetNVMeBootDeviceEntries(device, block);
}

ZC_EXPORT ZeltaStatus ZELTA_SetNVMeBootDeviceEntriesPaced(ZeltaDevice *device, FcNVMeBootParams *block,
                                                          ZeltaStatsPace *pace)
{
    ZeltaProfile p("ZELTA_SetNVMeBootDeviceEntriesPaced");
    return FC_SetNVMeBootDeviceEntriesPaced(device, block, pace);
}
