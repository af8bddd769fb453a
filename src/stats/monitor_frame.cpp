// The thread frame, terminal, keyboard and message helpers the
// command-line monitors of the statistics layer share.
#include "monitor_frame.h"

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../diag/diag.h"
#include "../inventory/inventory.h"
#include "monitors.h"
#include "port_stats.h"

namespace {

// Runs a monitor body on a thread of its own between saving and restoring the terminal, and gives
// the monitors their key, text, message and option helpers. The frame and its thread share one
// MonitorRun on the frame's stack; done is written and tested under g_mainWaitConditionMutex, and
// g_mainWaitCondition announces the change. Formatted output passes through vformat, which builds
// the whole text before a print sink gets it.
struct MonitorRun {
    uint32_t (*body)(CoreDevice *);
    CoreDevice *dev;
    bool done;
};

// The body's return value is dropped, so a monitor has to report its result in some other way.
// Setting done under the mutex keeps the wakeup from falling between the waiter's test and its
// wait.
void *monitor_thread(void *arg)
{
    MonitorRun *run = static_cast<MonitorRun *>(arg);
    run->body(run->dev);
    pthread_mutex_lock(&g_mainWaitConditionMutex);
    run->done = true;
    pthread_cond_broadcast(&g_mainWaitCondition);
    pthread_mutex_unlock(&g_mainWaitConditionMutex);
    return nullptr;
}

// Measures first, then writes: "abc" gives n = 3, a 4-byte buffer for the terminator, and a final
// size of 3. A formatting error and an empty result both come back as an empty string.
std::string vformat(const char *fmt, va_list ap)
{
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and ap stays fresh for the
    // second pass.
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    std::string out((size_t)n + 1, '\0');
    vsnprintf(&out[0], out.size(), fmt, ap);
    out.resize((size_t)n);
    return out;
}

} // namespace

void stats_monitor_frame(const MonitorFrameTexts &t, uint32_t (*body)(CoreDevice *), CoreDevice *dev)
{
    // A failed save is only logged; the monitor still runs.
    uint32_t rc = get_terminfo();
    if (t.returns_line)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: get_terminfo() returns %d", t.fn, (int)rc);
    if (rc != 0) {
        if (t.prefixed_get_fail)
            WEXOLogMessage(t.fail_level, "%s: Unable to get terminal attribute!", t.fn);
        else
            WEXOLogMessage(t.fail_level, "Unable to get terminal attribute!");
    }
    // The thread holds a pointer to this local, so the function must not return before the thread
    // has been joined.
    MonitorRun run = {body, dev, false};
    int err = pthread_create(&g_coreLoopThreadHandle, nullptr, monitor_thread, &run);
    switch (err) {
    case 0: WEXOLogMessage(CORE_MSG_DEBUG, "%s: pthread_create OK.", t.fn); break;
    case 11: WEXOLogMessage(CORE_MSG_DEBUG, "%s: pthread_create failed (%d) (insufficient resources)", t.fn, err); break;
    case 22: WEXOLogMessage(CORE_MSG_DEBUG, "%s: pthread_create failed (%d) (invalid arguments)", t.fn, err); break;
    default: WEXOLogMessage(CORE_MSG_DEBUG, "%s: pthread_create failed (%d) (unknown error)", t.fn, err); break;
    }
    // Without a thread the body is not run at all, but the terminal is still restored below.
    if (err == 0) {
        pthread_mutex_lock(&g_mainWaitConditionMutex);
        // The loop tests done again after each wakeup, because a condition wait can return without
        // a matching signal.
        while (!run.done)
            pthread_cond_wait(&g_mainWaitCondition, &g_mainWaitConditionMutex);
        pthread_mutex_unlock(&g_mainWaitConditionMutex);
        pthread_join(g_coreLoopThreadHandle, nullptr);
    }
    if (t.teardown_logs) {
        WEXOLogMessage(CORE_MSG_DEBUG, "mutex_unlock!");
        WEXOLogMessage(CORE_MSG_DEBUG, "cond_destroy!");
        WEXOLogMessage(CORE_MSG_DEBUG, "mutex destroyed!");
    }
    // When the saved settings can't be put back, the direct reset at least turns line mode and
    // echo on again.
    if (restore_terminfo() != 0) {
        WEXOLogMessage(t.fail_level, "%s: Unable to restore terminal attribute!", t.fn);
        stats_monitor_terminal_reset();
    }
}

// Line mode and echo are set on the terminal directly; no shell runs.
void stats_monitor_terminal_reset(void) { diag_restore_terminal(); }

// The sentinel -2 keeps the end of input apart from "no key", since at_end may itself be -1. Other
// negative results become -1.
int32_t stats_monitor_key(const char *log_prefix, int32_t at_end)
{
    // The end of input is no key press: nothing to log or flush.
    const int32_t ended = -2;
    int32_t key = kb_key(ended);
    if (key < 0)
        return key == ended ? at_end : -1;
    if (log_prefix != nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Key press=0x%x (%d)", log_prefix, key, key);
    // Drops typed bytes not yet read, so the rest of a multi-byte key or a repeated press isn't
    // taken as the next key.
    tcflush(0, TCIFLUSH);
    return key;
}

std::string stats_format(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

void stats_print(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    tavpPrint(s.c_str());
}

void stats_diag_print(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    tavpDiagnosticsPrint(s.c_str());
}

// Longer text is cut to 255 characters plus the terminator.
void stats_message(char *buf, const char *text)
{
    if (buf != nullptr)
        snprintf(buf, SCMR_MESSAGE_ROOM, "%s", text);
}

void stats_report(bool failed, const std::string &text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(failed ? 1 : 0, failed ? text.c_str() : nullptr, 0, 1, 1);
    else
        tavpPrint(text.c_str());
}

// The model field may fill all 32 bytes without a terminator, so the length is bounded here.
std::string stats_model(const CoreDevice *dev)
{
    if (dev == nullptr)
        return std::string();
    return std::string(dev->DeviceNodeProperty.Model, strnlen(dev->DeviceNodeProperty.Model, 32));
}

// The second lookup runs only if the first left the buffer empty. The extra 33rd byte ends a
// serial number that fills all 32.
std::string stats_serial(const CoreDevice *dev)
{
    char serial[33] = {0};
    GetAdapterSerialNo(dev, serial);
    if (serial[0] == '\0')
        GetAdapterSerialNoFromAPIs(dev, serial);
    serial[32] = '\0';
    return serial;
}

// For " \tmon.log x" start is 2 and end is 9, which gives "mon.log". A word that runs to the end
// of the value is taken whole; a blank value gives an empty string.
std::string stats_log_option_word(void)
{
    char value[sizeof(UserHBAStatTable[0].Value)] = {0};
    GetStatisticsUserConfig("LF", value);
    value[sizeof(value) - 1] = '\0';
    std::string v(value);
    size_t start = v.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    size_t end = v.find_first_of(" \t\r\n", start);
    return v.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Only the numeric result counts; the option's text is discarded. Zero is returned as it is, not
// replaced.
int32_t stats_option(const char *alias, int32_t when_negative)
{
    char value[sizeof(UserHBAStatTable[0].Value)];
    int32_t v = GetStatisticsUserConfig(alias, value);
    return v < 0 ? when_negative : v;
}

std::string stats_wwn(const uint8_t *w)
{
    return stats_format("%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
