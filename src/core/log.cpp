// The core's own sinks: the log line and the console line on the standard
// streams, the hex dump built on the console line, the time stamp and the
// zero-filling allocator the whole library uses.
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include <fcm/seams.h>

#include "../zelta/zelta.h"
#include "core.h"

static const char *core_type_word(int32_t type)
{
    switch (type) {
    case CORE_MSG_INFO:
        return "Info";
    case CORE_MSG_WARNING:
        return "Warning";
    case CORE_MSG_ERROR:
        return "Error";
    case CORE_MSG_DEBUG:
        return "Debug";
    default:
        return "Unknown";
    }
}

ZC_EXPORT uint32_t CoreLogMessage(int32_t type, const char *fmt, ...)
{
    char text[512] = {0};
    if (fmt != nullptr) {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(text, sizeof(text), fmt, ap);
        va_end(ap);
    }
    return OSSLogMessage(type, text);
}

static std::atomic<int> g_commandRuns{0};

void core_command_run(bool begins) { g_commandRuns += begins ? 1 : -1; }

// During a command-line run standard output is the command's output: the
// core's lines go where the trace level sends them (the library log with
// bit 8, else the console), so the output carries only the command's own
// text. A failure stays in sight on standard error either way. Each line is
// out when it is written, also into a pipe or a file (a journal, tee),
// where standard output would hold it back in its buffer.
ZC_EXPORT uint32_t OSSLogMessage(int32_t type, const char *text)
{
    if (g_bOperateInQuietMode != 0)
        return 0;
    if (text == nullptr)
        text = "";
    if (type == CORE_MSG_ERROR)
        fprintf(stderr, "%s: %s\n", core_type_word(type), text);
    if (g_commandRuns.load() > 0 && zelta_LogCoreLine(type, text))
        return 0;
    if (type != CORE_MSG_ERROR) {
        fprintf(stdout, "%s: %s\n", core_type_word(type), text);
        fflush(stdout);
    }
    return 0;
}

ZC_EXPORT uint32_t CorePrint(int32_t type, const char *fmt, ...)
{
    if (CoreGetQuietMode() != 0)
        return 0;
    char text[512] = {0};
    if (fmt != nullptr) {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(text, sizeof(text), fmt, ap);
        va_end(ap);
    }
    fputs(text, type == CORE_MSG_ERROR ? stderr : stdout);
    return 0;
}

ZC_EXPORT void CoreHexDump(const void *buf, int32_t len)
{
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    CorePrint(CORE_MSG_PLAIN, "        \n");
    CorePrint(CORE_MSG_PLAIN, "          ");
    for (int i = 0; i < 16; i++)
        CorePrint(CORE_MSG_PLAIN, "%02x ", i);
    CorePrint(CORE_MSG_PLAIN, "\n");
    if (len < 1 || p == nullptr) {
        CorePrint(CORE_MSG_PLAIN, "%06X  \n", 0);
        return;
    }
    int32_t off = 0;
    while (off < len) {
        int32_t n = len - off < 16 ? len - off : 16;
        CorePrint(CORE_MSG_PLAIN, "%08x  ", off);
        for (int32_t i = 0; i < n; i++)
            CorePrint(CORE_MSG_PLAIN, "%02x ", p[off + i]);
        for (int32_t i = 0; i < 17 - n; i++)
            CorePrint(CORE_MSG_PLAIN, " ");
        for (int32_t i = 0; i < n; i++) {
            uint8_t c = p[off + i];
            CorePrint(CORE_MSG_PLAIN, "%c", (c >= 32 && c <= 127) ? c : '.');
        }
        CorePrint(CORE_MSG_PLAIN, "\n");
        off += 16;
    }
    CorePrint(CORE_MSG_PLAIN, "%06X  \n", off);
}

// One text per thread: the daemon's two worker threads stamp at once.
static thread_local char g_coreTimestamp[32];

ZC_EXPORT char *CoreGetTimestamp(uint32_t form)
{
    memset(g_coreTimestamp, 0, sizeof(g_coreTimestamp));
    const char *fmt;
    switch (form & 0xFFu) {
    case 0:
        fmt = "%m/%d/%Y";
        break;
    case 1:
        fmt = "%H:%M:%S";
        break;
    case 3:
        fmt = "%m%d%Y%H%M%S";
        break;
    default:
        fmt = "%m/%d/%Y %H:%M:%S";
        break;
    }
    struct tm tmv;
    if (fcm::local_now(&tmv))
        strftime(g_coreTimestamp, sizeof(g_coreTimestamp), fmt, &tmv);
    return g_coreTimestamp;
}

ZC_EXPORT void *CoreMalloc(uint64_t size)
{
    if (size == 0) {
        CoreLogMessage(CORE_MSG_WARNING, "CoreMalloc: Attempted to allocate ZERO bytes - returning NULL...");
        return nullptr;
    }
    return malloc((size_t)size);
}

ZC_EXPORT void *CoreZMalloc(uint64_t size)
{
    void *p = CoreMalloc(size);
    if (p != nullptr)
        memset(p, 0, (size_t)size);
    return p;
}

ZC_EXPORT void CoreFree(void *block)
{
    if (block == nullptr) {
        CoreLogMessage(CORE_MSG_WARNING, "CoreFree: Attempted to free NULL pointer...");
        return;
    }
    free(block);
}
