// Files the command-line handlers write for the user (monitor logs and
// CSV exports, dump targets): names built from adapter texts are reduced
// to plain file-name characters, and every such file is opened without
// following a link, as a regular file only, created with mode 0600.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core.h"
#include "reqfile.h"

std::string core_file_name_part(const char *text)
{
    std::string out;
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; p++) {
        unsigned char c = (unsigned char)*p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        out += plain ? (char)c : '_';
    }
    // No hidden name and no "." or ".." of its own.
    if (!out.empty() && out[0] == '.')
        out[0] = '_';
    return out;
}

FILE *core_open_output_file(const char *path, bool append)
{
    if (!core_request_path_ok(path))
        return nullptr;
    // O_NONBLOCK: a FIFO put in the file's place must not hang the open.
    int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0), 0600);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (!append && ftruncate(fd, 0) != 0)) {
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *f = fdopen(fd, append ? "a" : "w");
    if (f == nullptr)
        close(fd);
    return f;
}

bool core_close_output_file(FILE *f)
{
    if (f == nullptr)
        return false;
    bool ok = fflush(f) == 0 && ferror(f) == 0;
    return fclose(f) == 0 && ok;
}
