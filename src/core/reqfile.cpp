// Files named to the library: the name rule, creation and reading.
#include "reqfile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core.h"
#include "fcm/files.h"

// Checks a file name byte by byte before the create and open functions hand it to the fcm helpers,
// so a refused name gives -1 or null without reaching them. Writing works on an open descriptor
// and needs no name.
bool core_request_path_ok(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    // The unsigned comparison lets UTF-8 names through, whose extra bytes are 0x80 and up.
    for (const char *p = path; *p != '\0'; p++)
        if ((unsigned char)*p < 0x20 || *p == 0x7F)
            return false;
    return true;
}

int core_create_request_file(const char *path)
{
    if (!core_request_path_ok(path))
        return -1;
    return fcm::create_new_file(path);
}

int core_open_request_fd(const char *path)
{
    if (!core_request_path_ok(path))
        return -1;
    return fcm::open_regular_file(path);
}

FILE *core_open_request_file(const char *path)
{
    if (!core_request_path_ok(path))
        return nullptr;
    return fcm::open_regular_stream(path);
}

bool core_write_all(int fd, const void *buffer, uint64_t count)
{
    const uint8_t *p = static_cast<const uint8_t *>(buffer);
    while (count > 0) {
        // write may take fewer bytes than asked, so p and count advance by n. One call asks for at
        // most 1 GiB.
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
