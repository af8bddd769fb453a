// The library log file and the alarm callbacks of the management API that
// the management core writes to and raises.
#pragma once

#include <stdint.h>

typedef void (*ZeltaAlarmCallback)(uint32_t instance, uint32_t word, uint32_t status, void *data);

extern "C" {

extern char messagesfile[512];
extern char oldmessagesfile[512];

const char *TranslateMessageTypeToString(int64_t type);
void InitializeLogMessageFile(void);
uint32_t OSSLogMessage2(int32_t type, const char *text);
uint32_t WEXOOSSLogMessage(int32_t type, const char *text);

uint32_t FC_RegisterAlarmNotificationCallback(ZeltaAlarmCallback cb);
uint32_t FC_UnRegisterAlarmNotificationCallback(ZeltaAlarmCallback cb);
uint32_t FC_GenerateHostNotificationAlarm(uint32_t instance, uint32_t word, uint32_t status, void *data);

} // extern "C"
