// The command-line core's log facility: the debug log that feeds the
// library log file, console messages to the command-line log file or the
// standard streams, the discarded console sinks and the trace file name.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <string.h>

#include "../cli/state/option_state.h"
#include "../zelta/zelta.h"
#include "core.h"

// Formats printf-style messages into fixed-size buffers and routes them by type. The debug log
// passes through g_CoreEnableDebugMessage to WEXOOSSLogMessage, while console messages go to g_fp
// when a log file is open and to a standard stream otherwise, subject to bSilent, bSysLog and
// bXmlOutPut. SetLogFileName has to store a name before WEXOInitializeLogFile opens it; from then
// until WEXOUnInitializeLogFile, PrintMessage and debugPrint write to that file. The trace file
// name is built apart from this, from a preference property and the local time.
uint32_t g_CoreEnableDebugMessage = 0;
FILE *g_fp = nullptr;
char g_LogFileName[256];
char g_AppTraceFileName[256];

ZC_EXPORT const char *WEXOTranslateMessageTypeToString(int32_t type)
{
    switch (type) {
    case 0:
        return "";
    case 1:
        return "Info";
    case 2:
        return "Warning";
    case 3:
        return "Error";
    case 100:
        return "Debug";
    default:
        return "Unknown";
    }
}

// Returns 0 whether the message was passed on or dropped, so the result tells a caller nothing.
// Text beyond 255 characters is cut by vsnprintf.
ZC_EXPORT uint32_t WEXOLogMessage(int32_t type, const char *fmt, ...)
{
    if (g_CoreEnableDebugMessage == 0 || fmt == nullptr)
        return 0;
    char text[256] = {0};
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    WEXOOSSLogMessage(type, text);
    return 0;
}

ZC_EXPORT void PrintMessage(int32_t type, const char *text)
{
    if (text == nullptr)
        return;
    // An open log file takes every type, errors included; the split between stderr and stdout only
    // matters without one.
    FILE *out = g_fp != nullptr ? g_fp : (type == 3 ? stderr : stdout);
    // This test stands before the type tests, so silent mode mutes errors too, unless bSysLog is
    // set.
    if (bSilent != 0 && bSysLog == 0)
        return;
    if (type == 0) {
        fputs(text, out);
        return;
    }
    if (type == 3) {
        fprintf(out, "%s: %s", WEXOTranslateMessageTypeToString(type), text);
        return;
    }
    // Types 0 and 3 have returned above, so XML output holds back information and warnings but not
    // errors. Debug messages stop here whatever g_CoreEnableDebugMessage says.
    if (type == 100 || bXmlOutPut != 0)
        return;
    fprintf(out, "%s: %s", WEXOTranslateMessageTypeToString(type), text);
}

ZC_EXPORT void WexoPrint(int32_t type, const char *fmt, ...)
{
    char text[256] = {0};
    // A null format leaves the text empty but still calls PrintMessage, so type 3 would print just
    // "Error: ".
    if (fmt != nullptr) {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(text, sizeof(text), fmt, ap);
        va_end(ap);
    }
    PrintMessage(type, text);
}

// Writes straight to stdout, past g_fp and the silent and XML switches; only type 100 depends on
// the debug switch. Its buffer holds 511 characters, against 255 in WexoPrint.
ZC_EXPORT void WEXOMenuLogMessage(int32_t type, const char *fmt, ...)
{
    if (fmt == nullptr || (type == 100 && g_CoreEnableDebugMessage == 0))
        return;
    char *text = static_cast<char *>(CoreZMalloc(512));
    if (text == nullptr)
        return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, 512, fmt, ap);
    va_end(ap);
    if (type == 0)
        fputs(text, stdout);
    else
        fprintf(stdout, "%s: %s", WEXOTranslateMessageTypeToString(type), text);
    CoreFree(text);
}

ZC_EXPORT char *GetLogFileName(void) { return g_LogFileName; }

// Returns the length of the name stored after the call, so a null or overlong name yields the
// length of the old one. At most 255 characters fit, because the last byte is kept for the
// terminator that memset supplies.
ZC_EXPORT uint32_t SetLogFileName(const char *name)
{
    // A name that does not fit keeps the stored one.
    if (name != nullptr && strlen(name) < sizeof(g_LogFileName)) {
        memset(g_LogFileName, 0, sizeof(g_LogFileName));
        memcpy(g_LogFileName, name, strlen(name));
    }
    return (uint32_t)strlen(g_LogFileName);
}

ZC_EXPORT uint32_t GetCoreEnableDebugMessage(void) { return g_CoreEnableDebugMessage; }

ZC_EXPORT uint32_t SetCoreEnableDebugMessage(uint32_t value)
{
    g_CoreEnableDebugMessage = value;
    return value;
}

// Returns 0 on success and 1 on failure. The previous file is closed before the new one is tried,
// so a failed open sends messages back to the standard streams; a null mode returns earlier and
// keeps the open file.
ZC_EXPORT uint32_t WEXOInitializeLogFile(const char *mode)
{
    if (mode == nullptr)
        return 1;
    if (g_fp != nullptr) {
        fclose(g_fp);
        g_fp = nullptr;
    }
    // The file is the library log in /var/tmp: never open it through a link.
    int flags = O_NOFOLLOW | O_CLOEXEC;
    // The plus sign is looked for anywhere in the mode, so "a+" and "ab+" both become O_RDWR with
    // O_CREAT and O_APPEND.
    bool plus = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        flags |= plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        return 1;
    }
    int fd = open(g_LogFileName, flags, 0644);
    if (fd < 0)
        return 1;
    // On success the stream owns the descriptor and fclose closes both. On failure nothing else
    // holds it, so it has to be closed here.
    g_fp = fdopen(fd, mode);
    if (g_fp == nullptr)
        close(fd);
    return g_fp != nullptr ? 0 : 1;
}

ZC_EXPORT void WEXOUnInitializeLogFile(void)
{
    if (g_fp != nullptr)
        fclose(g_fp);
    // Clearing the pointer makes a second call do nothing and returns later messages to the
    // standard streams.
    g_fp = nullptr;
}

void core_compose_trace_name(char *out, size_t size, const char *configured, const char *ext, const struct tm *now)
{
    memset(out, 0, size);
    char stamp[64] = {0};
    if (ext != nullptr && ext[0] != '\0') {
        // The extension comes without its dot: "app.log" with "log" gives base 7 - 3 = 4, so
        // "app." is followed by the stamp, which ends in its own dot, and then "log". The
        // subtraction is signed so that an extension as long as the whole name, or longer, returns
        // with out empty.
        long base = (long)strlen(configured) - (long)strlen(ext);
        if (base <= 0)
            return;
        if (now != nullptr)
            strftime(stamp, sizeof(stamp), "%m%d%Y%H%M%S.", now);
        snprintf(out, size, "%.*s%s%s", (int)base, configured, stamp, ext);
    } else {
        // Without an extension the stamp brings both its leading dot and ".log". A null time
        // leaves the stamp empty and the configured name unchanged.
        if (now != nullptr)
            strftime(stamp, sizeof(stamp), ".%m%d%Y%H%M%S.log", now);
        snprintf(out, size, "%s%s", configured, stamp);
    }
}

// On each failure path g_AppTraceFileName keeps its earlier value, because it is written only
// after the property has been read and copied.
ZC_EXPORT uint32_t SetAppTraceFileName(void)
{
    const char *pref = WEXOGetConfigFileName();
    FILE *f = WEXOOpenPreferenceFile(pref, 0);
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_WARNING, "Unable to open preference file (%s).", pref ? pref : "");
        return CORE_FAIL;
    }
    const char *v = PrefGetProperty(f, "node.app.messages.trace.file");
    // One null test covers a missing property and a failed allocation, since both need the
    // preference file closed.
    char *name = v != nullptr ? static_cast<char *>(CoreZMalloc(256)) : nullptr;
    if (name == nullptr) {
        PrefClosePreferenceFile(f);
        return CORE_FAIL;
    }
    snprintf(name, 256, "%s", v);
    time_t t = time(nullptr);
    struct tm tmv;
    const struct tm *now = localtime_r(&t, &tmv);
    char ext[256] = {0}; // as long as the name
    GetFileExtension(name, ext);
    core_compose_trace_name(g_AppTraceFileName, sizeof(g_AppTraceFileName), name, ext, now);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAppTraceFileName: Log File=%s", g_AppTraceFileName);
    CoreFree(name);
    PrefClosePreferenceFile(f);
    return 0;
}

// Drops levels above 2 and, in silent mode, everything; g_CoreEnableDebugMessage plays no part
// here.
ZC_EXPORT void debugPrint(int32_t level, const char *fmt, ...)
{
    if (fmt == nullptr)
        return;
    char stamp[128] = {0};
    time_t t = time(nullptr);
    struct tm tmv;
    if (localtime_r(&t, &tmv) != nullptr)
        strftime(stamp, sizeof(stamp), "%b %d %H:%M:%S %p ", &tmv);
    char text[256] = {0};
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (level > 2 || bSilent != 0)
        return;
    fprintf(g_fp != nullptr ? g_fp : stdout, "%s: %s\n", stamp, text);
}

// The command-line console sinks: this library shows no command-line
// output, so both discard what they are given unless a test listens.
static CorePrintSink g_printSink = nullptr;
static CorePrintSink g_diagnosticsSink = nullptr;

// Passing null turns a sink off again. The pointers have no lock, so set them before starting
// threads that print, such as the polling thread.
void core_set_print_sinks(CorePrintSink print, CorePrintSink diagnostics)
{
    g_printSink = print;
    g_diagnosticsSink = diagnostics;
}

ZC_EXPORT void tavpPrint(const char *line)
{
    if (g_printSink != nullptr && line != nullptr)
        g_printSink(line);
}

ZC_EXPORT void tavpDiagnosticsPrint(const char *text)
{
    if (g_diagnosticsSink != nullptr && text != nullptr)
        g_diagnosticsSink(text);
}

ZC_EXPORT uint32_t XOV_Unicode_DBGPrint(const char *) { return 0; }

// Returns the length the whole text would have had, which can exceed the 511 characters written,
// or a negative value on a format error.
ZC_EXPORT int32_t XOV_Unicode_StdPrint(const char *fmt, ...)
{
    if (fmt == nullptr)
        return 0;
    char text[512] = {0};
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    fputs(text, stdout);
    return n;
}

// Clears the terminal with its escape sequence rather than a program.
ZC_EXPORT int32_t OSD_ClearScreen(void)
{
    fputs("\033[H\033[2J", stdout);
    // The sequence has no newline, so without the flush it could wait in the stdout buffer.
    return fflush(stdout) == 0 ? 0 : -1;
}
