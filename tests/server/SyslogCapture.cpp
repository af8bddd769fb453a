// Syslog entry points of the test program: lines the mask lets through
// are kept in memory.
#include "SyslogCapture.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <syslog.h>

namespace {

std::mutex g_mutex;
std::vector<SyslogLine> g_lines;
std::string g_ident;
int g_mask = LOG_UPTO(LOG_DEBUG);

// The capture stands for the system log here: its socket is taken as there
// (a path that always is) unless a test names another.
const bool g_socketNamed = setenv("FCM_SYSLOG_SOCKET", "/dev/null", 0) == 0;

void record(int priority, const char *format, va_list args)
{
    char buf[4096];
    vsnprintf(buf, sizeof buf, format, args);
    std::lock_guard<std::mutex> lock(g_mutex);
    if ((LOG_MASK(LOG_PRI(priority)) & g_mask) == 0)
        return;
    g_lines.push_back({priority & LOG_PRIMASK, buf});
}

} // namespace

std::vector<SyslogLine> takeSyslog()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<SyslogLine> out;
    out.swap(g_lines);
    return out;
}

std::string syslogIdent()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_ident;
}

extern "C" {

void openlog(const char *ident, int, int)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ident = ident ? ident : "";
}

void closelog() {}

int setlogmask(int mask)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const int old = g_mask;
    if (mask != 0)
        g_mask = mask;
    return old;
}

void vsyslog(int priority, const char *format, va_list args)
{
    record(priority, format, args);
}

void syslog(int priority, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    record(priority, format, args);
    va_end(args);
}

void __syslog_chk(int priority, int, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    record(priority, format, args);
    va_end(args);
}

} // extern "C"
