// The library log file, appended line by line so that it may be read, moved
// or removed while the library runs: each line goes to the file that is at
// the log's name when it is written, opened, written and closed; a line is
// formatted once and goes out in one write, so lines never interleave.
// Inside a read scope (one listing: a few hundred lines) a thread keeps the
// file open and checks before each line that the name still leads to it,
// else it opens the name afresh; the file is closed when the scope ends.
// The files live in /var/tmp, where anyone may plant a link, so they are
// never opened through one. /var/tmp is small: past kLogBound bytes the file
// moves to the previous log file and the next line starts it anew.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include <fcm/seams.h>

#include "../cli/cli.h"
#include "../core/read_scope.h"
#include "zelta.h"

char messagesfile[512];
char oldmessagesfile[512];
int32_t gTraceLevel = 8;

static const struct {
    int64_t type;
    const char *word;
} kMessageTypes[] = {
    {ZLOG_INFO, "Info"},       {ZLOG_WARNING, "Warning"}, {ZLOG_ERROR, "Error"},
    {ZLOG_DEBUG, "Debug"},     {ZLOG_PROFILE, "Profile"},
};

ZC_EXPORT const char *TranslateMessageTypeToString(int64_t type)
{
    for (const auto &row : kMessageTypes)
        if (row.type == type)
            return row.word;
    return "Unknown";
}

ZC_EXPORT void InitializeLogMessageFile(void)
{
    core_copy(messagesfile, sizeof(messagesfile), fcm::path("/var/tmp/zelta.log"));
    core_copy(oldmessagesfile, sizeof(oldmessagesfile), fcm::path("/var/tmp/zelta_prev.log"));
}

ZC_EXPORT int32_t RenameLogFile(const char *current, const char *previous)
{
    if (current == nullptr || previous == nullptr)
        return -1;
    unlink(previous);
    if (rename(current, previous) != 0)
        return errno == ENOENT ? 0 : -1;
    return 0;
}

// Opens a log file for writing without following a link at its name
// (a name relative to the folder dir, or to the working directory).
static int open_log(const char *path, int flags, int dir = AT_FDCWD)
{
    return openat(dir, path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0644);
}

ZC_EXPORT void OpenCoreMessagesFile(void)
{
    if (messagesfile[0] == '\0')
        return;
    int fd = open_log(messagesfile, O_TRUNC);
    if (fd >= 0)
        close(fd);
}

ZC_EXPORT uint32_t IsFileSizeWithinLimit(const char *path, int64_t limit)
{
    if (path == nullptr)
        return 1;
    struct stat st;
    if (stat(path, &st) != 0)
        return 1; // nothing there to be too large
    return (int64_t)st.st_size < limit ? 1 : 0;
}

ZC_EXPORT char *zeltaGetTimeStamp(char *buf, size_t size)
{
    if (buf == nullptr || size == 0)
        return nullptr;
    buf[0] = '\0';
    if (size < 13)
        return buf;
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0)
        return buf;
    time_t secs = tv.tv_sec;
    struct tm tm;
    char cal[32];
    if (localtime_r(&secs, &tm) == nullptr || asctime_r(&tm, cal) == nullptr)
        return buf;
    // asctime's text holds the time of day at 11..18.
    snprintf(buf, size, "%8.8s.%3.3lu", cal + 11, (unsigned long)(tv.tv_usec / 1000));
    return buf;
}

// The time and source position in front of a levelled message:
// "%s:%s(%04d):" of time, unit name and line, or "%s:" without a unit.
// Returns the length it needs, as snprintf does.
static int levelled_prefix(char *out, size_t size, const char *file, int32_t line)
{
    char stamp[13];
    zeltaGetTimeStamp(stamp, sizeof(stamp));
    if (file == nullptr)
        return snprintf(out, size, "%s:", stamp);
    const char *slash = strrchr(file, '/');
    return snprintf(out, size, "%s:%s(%04d):", stamp, slash != nullptr ? slash + 1 : file, line);
}

ZC_EXPORT char *MakeLogFormat(const char *file, int32_t line, const char *fmt)
{
    if (fmt == nullptr)
        return nullptr;
    int n = levelled_prefix(nullptr, 0, file, line);
    if (n < 0)
        return nullptr;
    size_t total = (size_t)n + strlen(fmt) + 1;
    char *out = static_cast<char *>(calloc(1, total));
    if (out != nullptr) {
        levelled_prefix(out, (size_t)n + 1, file, line);
        core_copy(out + strlen(out), total - strlen(out), fmt);
    }
    return out;
}

static const off_t kLogBound = 8 * 1024 * 1024;
static std::mutex g_log_move;

// Moves the log that a line made pass the bound, once: the file at the
// name must still be the one written, and past the bound.
static void move_full_log(const struct stat &written)
{
    std::lock_guard<std::mutex> lock(g_log_move);
    struct stat now;
    if (lstat(messagesfile, &now) != 0 || now.st_dev != written.st_dev || now.st_ino != written.st_ino ||
        now.st_size <= kLogBound)
        return;
    RenameLogFile(messagesfile, oldmessagesfile);
}

namespace {

// The log file a thread keeps open inside a read scope, and which file it is.
struct KeptLog {
    int fd = -1;      // the file written last
    int dir = -1;     // the folder the name is looked up in
    std::string path; // the name both were found by
    size_t leaf = 0;  // where the file's own name starts in it
    dev_t dev = 0;
    ino_t ino = 0;
    ~KeptLog() { drop(); }
    void drop()
    {
        if (fd >= 0)
            close(fd);
        if (dir >= 0)
            close(dir);
        fd = dir = -1;
        path.clear();
    }
    // The open file at the log's name: the kept one while the name still
    // leads to it (a regular file, not a link), else the name opened anew.
    // The folder is found once, so a check looks up one name.
    int at(const char *name)
    {
        if (dir < 0 || path != name) {
            drop();
            path = name;
            const size_t slash = path.rfind('/');
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
            leaf = slash == std::string::npos ? 0 : slash + 1;
            dir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0) {
                path.clear();
                return -1;
            }
        }
        const char *file = path.c_str() + leaf;
        struct stat st;
        if (fd >= 0 && fstatat(dir, file, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_dev == dev && st.st_ino == ino)
            return fd;
        if (fd >= 0)
            close(fd);
        fd = open_log(file, O_APPEND, dir);
        if (fd < 0)
            return -1;
        if (fstat(fd, &st) != 0) {
            close(fd);
            fd = -1;
            return -1;
        }
        dev = st.st_dev;
        ino = st.st_ino;
        return fd;
    }
};

thread_local KeptLog t_log;

void release_kept_log() { t_log.drop(); }

const bool g_release_registered = (core_read_scope_on_end(release_kept_log), true);

} // namespace

ZC_EXPORT uint32_t OSSLogMessage2(int32_t type, const char *text)
{
    if (messagesfile[0] == '\0')
        return 1;
    // "%s: %s\n" in one write of its pieces.
    const char *word = TranslateMessageTypeToString(type);
    if (text == nullptr)
        text = "";
    struct iovec parts[] = {
        {const_cast<char *>(word), strlen(word)},
        {const_cast<char *>(": "), 2},
        {const_cast<char *>(text), strlen(text)},
        {const_cast<char *>("\n"), 1},
    };
    const bool keep = core_read_scope_open();
    int fd = keep ? t_log.at(messagesfile) : open_log(messagesfile, O_APPEND);
    if (fd < 0)
        return 1;
    ssize_t w = writev(fd, parts, 4);
    // An appending write leaves the offset at the end of its line.
    struct stat st;
    bool full = w > 0 && lseek(fd, 0, SEEK_CUR) > kLogBound && fstat(fd, &st) == 0;
    if (!keep)
        close(fd);
    else if (full)
        t_log.drop();
    if (full)
        move_full_log(st);
    return 1;
}

ZC_EXPORT uint32_t WEXOOSSLogMessage(int32_t type, const char *text) { return OSSLogMessage2(type, text); }

static void log_text_v(int32_t type, const char *fmt, va_list ap)
{
    char text[512];
    vsnprintf(text, sizeof(text), fmt, ap);
    OSSLogMessage2(type, text);
}

ZC_EXPORT void LogMessage(int32_t type, const char *fmt, ...)
{
    if (fmt == nullptr)
        return;
    va_list ap;
    va_start(ap, fmt);
    log_text_v(type, fmt, ap);
    va_end(ap);
}

// A levelled line: the time and source position, then the message
// formatted once after them, cut as LogMessage cuts a text.
static void log_levelled(int32_t type, const char *file, int32_t line, const char *fmt, va_list ap)
{
    char text[512];
    int n = levelled_prefix(text, sizeof(text), file, line);
    if (n >= 0 && (size_t)n < sizeof(text) - 1) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        vsnprintf(text + n, sizeof(text) - (size_t)n, fmt, ap);
#pragma GCC diagnostic pop
    }
    OSSLogMessage2(type, text);
}

#define LEVELLED(name, type, bit)                                                                            \
    ZC_EXPORT void name(const char *file, int32_t line, const char *fmt, ...)                                \
    {                                                                                                        \
        if (fmt == nullptr || (bit != 0 && ((gTraceLevel & 0xFF) & bit) == 0))                               \
            return;                                                                                          \
        va_list ap;                                                                                          \
        va_start(ap, fmt);                                                                                   \
        log_levelled(type, file, line, fmt, ap);                                                             \
        va_end(ap);                                                                                          \
    }

LEVELLED(LogError, ZLOG_ERROR, ZTRACE_ERROR)
LEVELLED(LogWarning, ZLOG_WARNING, ZTRACE_WARNING)
LEVELLED(LogInfo, ZLOG_INFO, ZTRACE_INFO)
LEVELLED(LogDebug, ZLOG_DEBUG, 0)
#undef LEVELLED

bool zelta_LogCoreLine(int32_t type, const char *text)
{
    if ((gTraceLevel & ZTRACE_CORE_LOG) == 0)
        return false;
    int32_t bit = type == ZLOG_ERROR     ? ZTRACE_ERROR
                  : type == ZLOG_WARNING ? ZTRACE_WARNING
                  : type == ZLOG_INFO    ? ZTRACE_INFO
                                         : 0;
    if (bit == 0 || ((gTraceLevel & 0xFF) & bit) != 0)
        OSSLogMessage2(type, text);
    return true;
}

void zelta_ApplyTraceLevel(int32_t level)
{
    if (level == 0) {
        SetCoreEnableDebugMessage(0);
        CoreSetQuietMode(1);
        SetDisplayMode(1);
        return;
    }
    gTraceLevel = level;
    if (guInRefreshData == 0 && (level & ZTRACE_INFO) != 0) {
        InitializeLogMessageFile();
        RenameLogFile(messagesfile, oldmessagesfile);
        OpenCoreMessagesFile();
    }
    if ((level & ZTRACE_CORE_LOG) != 0) {
        SetLogFileName(messagesfile);
        WEXOInitializeLogFile("a+");
        SetCoreEnableDebugMessage(1);
    }
}
