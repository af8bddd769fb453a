// The library log file: one line per open, write and close in append mode,
// so the file may be read, moved or removed while the library runs.
#include <stdio.h>
#include <string.h>

#include <fcm/seams.h>

#include "../core/core.h"
#include "zelta_log.h"

char messagesfile[512];
char oldmessagesfile[512];

ZC_EXPORT const char *TranslateMessageTypeToString(int64_t type)
{
    switch (type) {
    case 1:
        return "Info";
    case 2:
        return "Warning";
    case 3:
        return "Error";
    case 100:
        return "Debug";
    case 200:
        return "Profile";
    default:
        return "Unknown";
    }
}

ZC_EXPORT void InitializeLogMessageFile(void)
{
    snprintf(messagesfile, sizeof(messagesfile), "%s", fcm::path("/var/tmp/zelta.log").c_str());
    snprintf(oldmessagesfile, sizeof(oldmessagesfile), "%s", fcm::path("/var/tmp/zelta_prev.log").c_str());
}

ZC_EXPORT uint32_t OSSLogMessage2(int32_t type, const char *text)
{
    if (messagesfile[0] == '\0')
        return 1;
    FILE *f = fopen(messagesfile, "a");
    if (f == nullptr)
        return 1;
    fprintf(f, "%s: %s\n", TranslateMessageTypeToString(type), text ? text : "");
    fclose(f);
    return 1;
}

ZC_EXPORT uint32_t WEXOOSSLogMessage(int32_t type, const char *text) { return OSSLogMessage2(type, text); }
