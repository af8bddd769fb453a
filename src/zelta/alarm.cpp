// Configuration-change polling for API clients, and the table of 32 alarm
// callbacks that the core's host notifications fan out to.
#include "zelta.h"

uint32_t guInRefreshData = 0;
uint32_t guConfigChanged = 0;
uint32_t gFlashUpdateInProgress = 0;

static ZeltaAlarmCallback gAlarmCallbacks[32];

ZC_EXPORT void FC_CorePollForAEN(void)
{
    bool rebuild = false;
    if (CoreHandleAEN() == CORE_NEED_REBUILD) {
        ZLOG_D("FC_CorePollForAEN: CoreHandleAEN() requests a DB rebuild");
        rebuild = true;
    }
    if (CoreHandlePortStateChange() == CORE_NEED_REBUILD) {
        ZLOG_D("FC_CorePollForAEN: CoreHandlePortStateChange() requests a DB rebuild");
        rebuild = true;
    }
    if (rebuild) {
        ZLOG_D("FC_CorePollForAEN: Rebuilding CoreDB - Notifying clients of change");
        guConfigChanged = 1;
    }
}

ZC_EXPORT uint32_t ZELTA_DidConfigChange(void)
{
    if (guInRefreshData != 0 || gFlashUpdateInProgress != 0)
        return 0;
    FC_CorePollForAEN();
    return guConfigChanged;
}

ZC_EXPORT ZeltaStatus ZELTA_ResetConfigChange(void)
{
    ZeltaProfile p("ZELTA_ResetConfigChange");
    guConfigChanged = 0;
    return ZELTA_SUCCESS;
}

ZC_EXPORT uint32_t FC_RegisterAlarmNotificationCallback(ZeltaAlarmCallback cb)
{
    ZeltaProfile p("FC_RegisterAlarmNotificationCallback");
    if (cb == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    for (auto &slot : gAlarmCallbacks) {
        if (slot == cb)
            return ZELTA_SUCCESS;
        if (slot == nullptr) {
            slot = cb;
            return ZELTA_SUCCESS;
        }
    }
    return ZELTA_ERR_GENERAL;
}

ZC_EXPORT uint32_t FC_UnRegisterAlarmNotificationCallback(ZeltaAlarmCallback cb)
{
    ZeltaProfile p("FC_UnRegisterAlarmNotificationCallback");
    if (cb == nullptr)
        return ZELTA_ERR_INVALID_ARGUMENT;
    for (auto &slot : gAlarmCallbacks)
        if (slot == cb) {
            slot = nullptr;
            return ZELTA_SUCCESS;
        }
    return ZELTA_ERR_INVALID_ARGUMENT;
}

ZC_EXPORT uint32_t FC_GenerateHostNotificationAlarm(uint32_t instance, uint32_t word, uint32_t status, void *data)
{
    ZeltaProfile p("FC_GenerateHostNotificationAlarm");
    for (auto slot : gAlarmCallbacks)
        if (slot != nullptr)
            slot(instance, word, status, data);
    return ZELTA_SUCCESS;
}

ZC_EXPORT ZeltaStatus ZELTA_RegisterAlarmNotificationCallback(ZeltaAlarmCallback cb)
{
    ZeltaProfile p("ZELTA_RegisterAlarmNotificationCallback");
    return FC_RegisterAlarmNotificationCallback(cb);
}

ZC_EXPORT ZeltaStatus ZELTA_UnRegisterAlarmNotificationCallback(ZeltaAlarmCallback cb)
{
    ZeltaProfile p("ZELTA_UnRegisterAlarmNotificationCallback");
    return FC_UnRegisterAlarmNotificationCallback(cb);
}
