// Opening input files and replacing files that hold secrets, shared by the
// management library and the daemon's provider so that both follow one set
// of rules: an input is a regular file reached without following a link,
// opened without waiting on a FIFO or a device; a secret file is a new
// file of mode 0600 in the target's own folder, renamed over the name
// itself (a link standing there is replaced, never followed). The new file
// that replaces a file, and the owner it takes, are made here for every
// writer that replaces a file.
#pragma once

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace fcm {

// A descriptor of the regular file at path, open for reading (or with the
// open flags and creation mode given), or -1 (errno set; EINVAL for
// anything but a regular file). O_NONBLOCK keeps open() from waiting for a
// FIFO's other end; it is cleared again before the read or write.
// A link at path is refused unless follow_links (installed data files and
// the library's own configuration files may be links).
inline int open_regular_file(const char *path, bool follow_links = false, int flags = O_RDONLY, mode_t mode = 0)
{
    if (path == nullptr || path[0] == '\0') {
        errno = EINVAL;
        return -1;
    }
    int fd = open(path, flags | (follow_links ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// The regular file at path as a stream of an fopen mode ("r", "w", "a",
// each with or without '+'; a file made has 0666 less the umask), or null.
inline FILE *open_regular_stream(const char *path, bool follow_links = false, const char *mode = "r")
{
    const bool both = mode[0] != '\0' && mode[1] == '+';
    int flags = both ? O_RDWR : O_RDONLY;
    if (mode[0] == 'w')
        flags = (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else if (mode[0] == 'a')
        flags = (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    int fd = open_regular_file(path, follow_links, flags, 0666);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, mode);
    if (f == nullptr)
        close(fd);
    return f;
}

// A new file of mode 0600 at path, open for writing, or -1: nothing that
// stands at the name (a file, a link) is written over or followed.
inline int create_new_file(const char *path)
{
    if (path == nullptr || path[0] == '\0') {
        errno = EINVAL;
        return -1;
    }
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Writes the whole of content to fd, through short writes and EINTR;
// false when a write fails (errno set).
inline bool write_all(int fd, const std::string &content)
{
    for (size_t done = 0; done < content.size();) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// The folder of path (with its slash; empty for none) and the hidden name
// of create_file_beside's files for path, up to the random suffix; *whole:
// whether path's own name is in it whole, not cut to fit.
inline std::string beside_prefix(const std::string &path, std::string *dir, bool *whole = nullptr)
{
    size_t slash = path.rfind('/');
    *dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t room = NAME_MAX - 1 - 7; // ".XXXXXX"
    if (whole != nullptr)
        *whole = base.size() <= room;
    return "." + base.substr(0, room) + ".";
}

// A new file for content that is to take path's place: in path's own
// folder (a rename within it never crosses filesystems), under a hidden
// name of as much of path's own name as leaves room for a random suffix
// within NAME_MAX, so that a name of any length has one. Made with
// O_CREAT|O_EXCL (nothing standing at a name is followed or written over),
// mode 0600. Its descriptor and *made its path, or -1 (errno set).
inline int create_file_beside(const std::string &path, std::string *made)
{
    std::string dir;
    const std::string prefix = beside_prefix(path, &dir);
    std::string tmpl = dir + prefix + "XXXXXX";
    int fd = mkostemp(&tmpl[0], O_CLOEXEC);
    if (fd >= 0)
        *made = tmpl;
    return fd;
}

// Removes what create_file_beside made for path and no rename took away:
// the copies of a writer killed before its rename. Regular files in path's
// own folder of its hidden name and a six-letter suffix (letters and
// digits), nothing else. Only a writer that holds the lock of path's
// writers (so that no other one is under way) calls it. A name cut to fit
// is shared with longer names: their copies are left alone.
inline void remove_copies_beside(const std::string &path)
{
    std::string dir;
    bool whole = false;
    const std::string prefix = beside_prefix(path, &dir, &whole);
    if (!whole)
        return;
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr)
        return;
    while (const struct dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool suffix = true;
        for (size_t i = prefix.size(); i < name.size(); i++)
            suffix = suffix && isalnum((unsigned char)name[i]) != 0;
        struct stat st;
        if (suffix && fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(dirfd(d), name.c_str(), 0);
    }
    closedir(d);
}

// Gives fd, a new file that takes the place of the file old describes,
// that file's owner and group. Where the writer may not set them (EPERM:
// an owner it may not give a file to, a group it is not in; EINVAL: an id
// its namespace does not map) it keeps what it may (the group alone when
// it can) and the file stays its own, as the writer could only make it;
// any other failure is false (errno set). A change of owner clears the
// set-id bits: the mode is set after it.
inline bool keep_owner(int fd, const struct stat &old)
{
    struct stat now;
    if (fstat(fd, &now) != 0)
        return false;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return true;
    if (fchown(fd, old.st_uid, old.st_gid) == 0)
        return true;
    if (errno != EPERM && errno != EINVAL)
        return false;
    if (now.st_gid == old.st_gid || fchown(fd, (uid_t)-1, old.st_gid) == 0)
        return true;
    return errno == EPERM || errno == EINVAL;
}

// Replaces the file at path with content: a new file beside it
// (create_file_beside, mode 0600), written, checked (a regular file
// of one link, mode 0600, the whole content), synced and renamed over path;
// a regular file at path gives the new one its owner.
// Only a regular file or a link may stand at path; a link is replaced by
// the new file and its target is left alone. On any failure path keeps
// what it had and false is returned (errno set).
inline bool replace_private_file(const char *path, const std::string &content)
{
    if (path == nullptr || path[0] == '\0') {
        errno = EINVAL;
        return false;
    }
    std::string target(path);
    struct stat old;
    const bool exists = lstat(path, &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        errno = EINVAL;
        return false;
    }
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    if (dir.empty())
        dir = "/";
    std::string tmp;
    int fd = create_file_beside(target, &tmp);
    if (fd < 0)
        return false;
    // A regular file at the name keeps its owner (a link's target does not
    // lend its own); without the right to give it away the writer owns it.
    bool ok = !exists || !S_ISREG(old.st_mode) || keep_owner(fd, old);
    // The umask can only narrow the mode; the file is set to 0600 exactly.
    ok = ok && fchmod(fd, 0600) == 0;
    ok = ok && write_all(fd, content);
    struct stat now;
    ok = ok && fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_nlink == 1 && (now.st_mode & 07777) == 0600 &&
         (size_t)now.st_size == content.size();
    ok = ok && fsync(fd) == 0;
    int e = errno;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        e = errno != 0 ? errno : e;
        unlink(tmp.c_str());
        errno = e;
        return false;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

} // namespace fcm
