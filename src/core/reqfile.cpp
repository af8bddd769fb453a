// Files named in requests: path rules, creation and reading.
#include "reqfile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core.h"

bool core_request_path_ok(const char *path)
{
    if (path == nullptr || path[0] != '/')
        return false;
    for (const char *p = path; *p != '\0'; p++)
        if ((unsigned char)*p < 0x20 || *p == 0x7F)
            return false;
    const char *part = path;
    while (*part != '\0') {
        while (*part == '/')
            part++;
        const char *end = strchr(part, '/');
        size_t n = end != nullptr ? (size_t)(end - part) : strlen(part);
        if ((n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.'))
            return false;
        part += n;
    }
    return true;
}

int core_create_request_file(const char *path)
{
    if (!core_request_path_ok(path))
        return -1;
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

FILE *core_open_request_file(const char *path)
{
    if (!core_request_path_ok(path))
        return nullptr;
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, "r");
    if (f == nullptr)
        close(fd);
    return f;
}

bool core_write_all(int fd, const void *buffer, uint64_t count)
{
    const uint8_t *p = static_cast<const uint8_t *>(buffer);
    while (count > 0) {
        ssize_t n = write(fd, p, count > (1u << 30) ? (1u << 30) : (size_t)count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        count -= (uint64_t)n;
    }
    return true;
}
