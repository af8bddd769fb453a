// Alarm callbacks: the table of 32 slots that the core's host
// notifications fan out to.
#include "../core/core.h"
#include "zelta_log.h"

static ZeltaAlarmCallback gAlarmCallbacks[32];

ZC_EXPORT uint32_t FC_RegisterAlarmNotificationCallback(ZeltaAlarmCallback cb)
{
    if (cb == nullptr)
        return 2;
    for (auto &slot : gAlarmCallbacks) {
        if (slot == cb)
            return 0;
        if (slot == nullptr) {
            slot = cb;
            return 0;
        }
    }
    return CORE_FAIL;
}

ZC_EXPORT uint32_t FC_UnRegisterAlarmNotificationCallback(ZeltaAlarmCallback cb)
{
    if (cb == nullptr)
        return 2;
    for (auto &slot : gAlarmCallbacks)
        if (slot == cb) {
            slot = nullptr;
            return 0;
        }
    return 2;
}

ZC_EXPORT uint32_t FC_GenerateHostNotificationAlarm(uint32_t instance, uint32_t word, uint32_t status, void *data)
{
    for (auto slot : gAlarmCallbacks)
        if (slot != nullptr)
            slot(instance, word, status, data);
    return 0;
}
