// The daemon log: on from DEBUG_LEVEL_OMIPROVIDER or from the last
// "LOG=%d" entry of /var/tmp/krbnfclog.conf; lines go to syslog while
// /var/log/KrbnFcArbolite.log can be opened for appending.
#include "KrbnFcLog.h"

#include "KrbnFcProvider.h"
#include "fcm/seams.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <paths.h>
#include <string>
#include <syslog.h>
#include <unistd.h>

namespace {

// Written only while LogInit runs, before any worker thread exists.
std::atomic<bool> g_logEnabled{false};
bool g_logDecided = false;
pthread_mutex_t g_logMutex;
pthread_once_t g_logMutexOnce = PTHREAD_ONCE_INIT;

void initLogMutex()
{
    KRBN_FC_PRVDR_InitLock(&g_logMutex);
}

size_t countNewlines(FILE *fp)
{
    size_t count = 0;
    int c;
    while ((c = fgetc(fp)) != EOF)
        if (c == '\n')
            count++;
    return count;
}

void readSwitchFile()
{
    const std::string path = fcm::path("/var/tmp/krbnfclog.conf");
    FILE *fp = fopen(path.c_str(), "r");
    if (fp == nullptr)
        return;
    size_t entries = countNewlines(fp);
    fclose(fp);
    fp = fopen(path.c_str(), "r");
    if (fp == nullptr)
        return;
    for (size_t i = 0; i < entries; i++) {
        int value = 0;
        if (fscanf(fp, "LOG=%d\n", &value) != 1)
            break; // the first text that is no entry ends the reading
        g_logEnabled = value > 0;
        if (value > 0)
            LogWrite(KRBN_LOG_INFO, "%s() <%d>: Logging Enabled", "LogInit", __LINE__);
    }
    fclose(fp);
}

// The system log's socket is looked for again from this on (steady clock,
// nanoseconds); the mask set, -1 before the first.
std::atomic<int64_t> g_nextLook{0};
std::mutex g_maskMutex;
int g_mask = -1;

// Where the system log's socket is looked for: FCM_SYSLOG_SOCKET (tests),
// else the C library's path.
const char *systemLogSocket()
{
    const char *path = getenv("FCM_SYSLOG_SOCKET");
    return path != nullptr && path[0] != '\0' ? path : _PATH_LOG;
}

} // namespace

void FollowSystemLog()
{
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (now < g_nextLook.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(g_maskMutex);
    if (now < g_nextLook.load(std::memory_order_relaxed))
        return; // another thread has just looked
    g_nextLook.store(now + 1000000000, std::memory_order_relaxed);
    const int saved = errno;
    const bool there = access(systemLogSocket(), F_OK) == 0 || errno != ENOENT;
    errno = saved;
    // setlogmask(0) changes nothing: an emergency, which the daemon never
    // logs, is what is left through.
    const int mask = there ? LOG_UPTO(LOG_DEBUG) : LOG_MASK(LOG_EMERG);
    if (mask != g_mask) {
        setlogmask(mask);
        g_mask = mask;
    }
}

void LogInit()
{
    pthread_once(&g_logMutexOnce, initLogMutex);
    KRBN_FC_PRVDR_Lock(&g_logMutex);
    if (!g_logDecided) {
        const char *env = getenv("DEBUG_LEVEL_OMIPROVIDER");
        if (env != nullptr && env[0] != '\0')
            g_logEnabled = true;
        else
            readSwitchFile();
        g_logDecided = true;
    }
    KRBN_FC_PRVDR_Unlock(&g_logMutex);
}

bool IsLogEnabled()
{
    return g_logEnabled;
}

void LogWrite(int level, const char *format, ...)
{
    if (!g_logEnabled)
        return;
    const std::string gate = fcm::path("/var/log/KrbnFcArbolite.log");
    FILE *fp = fopen(gate.c_str(), "a");
    if (fp == nullptr)
        return;
    fclose(fp);

    const char *prefix;
    switch (level) {
    case KRBN_LOG_INFO:
        prefix = "[INFO]  ";
        break;
    case KRBN_LOG_ERROR:
        prefix = "[ERROR]  ";
        break;
    case KRBN_LOG_DEBUG:
        prefix = "[DEBUG]  ";
        break;
    default:
        return;
    }

    char message[1000];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0)
        return;

    std::string line(prefix);
    line += message;
    // Error lines go out at the debug priority too.
    syslog(level == KRBN_LOG_INFO ? LOG_INFO : LOG_DEBUG, "%s", line.c_str());
}
