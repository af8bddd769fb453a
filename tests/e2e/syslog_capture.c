/* Preloaded into the daemon by the end-to-end tests: every system-log line
 * the mask lets through is appended to the file named by FCM_SYSLOG_CAPTURE
 * as "<priority>\t<text>\n". */
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

/* The mask as setlogmask leaves it, set and read on any thread. */
static _Atomic int log_mask = LOG_UPTO(LOG_DEBUG);

static void capture(int priority, const char *format, va_list args)
{
    if ((LOG_MASK(LOG_PRI(priority)) & log_mask) == 0)
        return;
    const char *path = getenv("FCM_SYSLOG_CAPTURE");
    if (path == NULL || path[0] == '\0')
        return;
    char text[8192];
    int head = snprintf(text, sizeof text, "%d\t", priority & LOG_PRIMASK);
    vsnprintf(text + head, sizeof text - (size_t)head - 1, format, args);
    size_t len = strlen(text);
    text[len++] = '\n';
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    /* One write per line keeps lines of two threads apart. */
    ssize_t ignored = write(fd, text, len);
    (void)ignored;
    close(fd);
}

void openlog(const char *ident, int option, int facility)
{
    (void)ident;
    (void)option;
    (void)facility;
}

void closelog(void) {}

int setlogmask(int mask)
{
    return mask != 0 ? atomic_exchange(&log_mask, mask) : log_mask;
}

void vsyslog(int priority, const char *format, va_list args)
{
    capture(priority, format, args);
}

void syslog(int priority, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    capture(priority, format, args);
    va_end(args);
}

void __syslog_chk(int priority, int flag, const char *format, ...)
{
    (void)flag;
    va_list args;
    va_start(args, format);
    capture(priority, format, args);
    va_end(args);
}

void __vsyslog_chk(int priority, int flag, const char *format, va_list args)
{
    (void)flag;
    capture(priority, format, args);
}
