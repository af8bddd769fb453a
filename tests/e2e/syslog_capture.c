/* Preloaded into the daemon by the end-to-end tests: every system-log line
 * is appended to the file named by FCM_SYSLOG_CAPTURE as
 * "<priority>\t<text>\n". */
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

static void capture(int priority, const char *format, va_list args)
{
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
    return mask;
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
