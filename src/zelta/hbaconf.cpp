// Registration of the access library in /etc/hba.conf, so that the SNIA
// common library loads it. The file is only read and appended to: a
// missing line is added in one write, a missing file is created, and what
// is there is never rewritten. A line of the name that leads to another
// library than this one (another build's) is named on the console and in
// the log: the SNIA library then loads that file beside this one, or, when
// the file is gone, no library of the name, and only this one is loaded.
// Under FCM_ROOT the machine's /etc/hba.conf, which the SNIA library reads
// whatever the root, is checked too: one that does not register this
// library is named the same way.
#include <ctype.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include <fcm/files.h>
#include <fcm/seams.h>

#include "zelta.h"

static char g_providerPath[256];

void zelta_AccessLibraryFile(char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    out[0] = '\0';
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&SDGetVersion), &info) != 0 && info.dli_fname != nullptr)
        core_copy(out, size, info.dli_fname);
}

ZC_EXPORT const char *findlibxovnlx_adapter_provider(void)
{
    static const char *const kFallbacks[] = {
        "/usr/lib/cim/libxovnlx_adapter_provider.so",
        "/lib/cim/libxovnlx_adapter_provider.so",
    };
    char own[256];
    zelta_AccessLibraryFile(own, sizeof(own));
    if (own[0] != '\0' && core_file_readable(own)) {
        core_copy(g_providerPath, sizeof(g_providerPath), own);
        return g_providerPath;
    }
    if (core_file_readable(fcm::path(kFallbacks[0])))
        core_copy(g_providerPath, sizeof(g_providerPath), kFallbacks[0]);
    else
        core_copy(g_providerPath, sizeof(g_providerPath), kFallbacks[1]);
    return g_providerPath;
}

// 1 when a line starts, after white space, with the registration name.
ZC_EXPORT uint32_t haslibxovnlxEntry(FILE *f)
{
    if (f == nullptr)
        return 0;
    const char *name = ZELTA_HBA_REGISTRATION_NAME;
    enum { kLineStart, kSkipLine, kMatching } state = kLineStart;
    size_t i = 0;
    int c;
    while ((c = fgetc(f)) != EOF) {
        switch (state) {
        case kLineStart:
            if (isspace(c))
                break;
            if (c != name[0]) {
                state = kSkipLine;
                break;
            }
            i = 1;
            if (name[i] == '\0')
                return 1;
            state = kMatching;
            break;
        case kSkipLine:
            if (c == '\n')
                state = kLineStart;
            break;
        case kMatching:
            if (c == name[i]) {
                if (name[++i] == '\0')
                    return 1;
            } else {
                state = c == '\n' ? kLineStart : kSkipLine;
            }
            break;
        }
    }
    return 0;
}

static void create_hba_conf(const char *libpath, const char *mode)
{
    if (libpath == nullptr || mode == nullptr)
        return;
    const std::string path = fcm::path("/etc/hba.conf");
    std::string line;
    int fd;
    // Only a regular file is written: a FIFO there is refused at once
    // instead of waiting for a reader.
    if (mode[0] == 'a') {
        fd = fcm::open_regular_file(path.c_str(), true, O_WRONLY | O_APPEND);
        line = "\n";
    } else {
        // Created only where there is none; an existing file is not truncated.
        fd = fcm::open_regular_file(path.c_str(), true, O_WRONLY | O_CREAT | O_EXCL, 0644);
    }
    if (fd < 0) {
        if (errno != EEXIST)
            ZLOG_E("createHBAConfFile: cannot open %s: %s", path.c_str(), strerror(errno));
        return;
    }
    line += ZELTA_HBA_REGISTRATION_NAME;
    line += "          ";
    line += libpath;
    line += "\n";
    if (write(fd, line.data(), line.size()) != (ssize_t)line.size())
        ZLOG_E("createHBAConfFile: writing %s failed: %s", path.c_str(), strerror(errno));
    close(fd);
}

ZC_EXPORT void createHBAConfFile(const char *libpath, const char *mode)
{
    try {
        create_hba_conf(libpath, mode);
    } catch (const std::exception &) {
        ZLOG_E("createHBAConfFile: out of memory");
    }
}

// True when both names lead to one file.
static bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return a == b;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The library paths that the lines of the registration name give (the
// lines haslibxovnlxEntry counts), in file order.
static std::vector<std::string> registered_libraries(FILE *f)
{
    const size_t nameLength = strlen(ZELTA_HBA_REGISTRATION_NAME);
    char *line = nullptr;
    size_t capacity = 0;
    std::vector<std::string> named;
    while (getline(&line, &capacity, f) != -1) {
        const char *p = line;
        while (isspace((unsigned char)*p))
            p++;
        if (strncmp(p, ZELTA_HBA_REGISTRATION_NAME, nameLength) != 0)
            continue;
        while (*p != '\0' && !isspace((unsigned char)*p))
            p++;
        while (isspace((unsigned char)*p))
            p++;
        const char *end = p;
        while (*end != '\0' && !isspace((unsigned char)*end))
            end++;
        if (end != p)
            named.emplace_back(p, (size_t)(end - p));
    }
    free(line);
    return named;
}

// The first of them that is not the file own; empty when there is none.
static std::string other_registered_library(FILE *f, const std::string &own)
{
    for (const std::string &named : registered_libraries(f))
        if (!same_file(named, own))
            return named;
    return std::string();
}

// Names a registration of another library than the loaded one: on the
// console once per process, in the log at every check. What is loaded
// depends on whether the file the line names is there: the SNIA library
// cannot load a file that is gone.
static void report_other_library(const std::string &conf, const std::string &other, const std::string &own)
{
    static std::atomic<bool> told{false};
    struct stat st;
    const bool there = stat(other.c_str(), &st) == 0;
    std::string text = conf + " registers " ZELTA_HBA_REGISTRATION_NAME " as " + other + ", but this program loads " +
                       own;
    if (there)
        text += ", so the SNIA library reading that file loads both.";
    else
        text += "; " + other + " is not there, so the SNIA library reading that file loads no library of that "
                "name and only this program's own is loaded.";
    text += " Remove that line (the next start registers " + own + ") or make it name " + own + ".";
    if (!told.exchange(true))
        fprintf(stderr, "Warning: %s\n", text.c_str());
    OSSLogMessage2(ZLOG_WARNING, text.c_str());
}

static void check_own_file(const std::string &path)
{
    const char *lib = findlibxovnlx_adapter_provider();
    FILE *f = fcm::open_regular_stream(path.c_str(), true);
    if (f != nullptr) {
        uint32_t found = haslibxovnlxEntry(f);
        if (found == 0) {
            fclose(f);
            createHBAConfFile(lib, "a");
            return;
        }
        // The line stays as it is; the loaded library is compared with it.
        char own[256];
        zelta_AccessLibraryFile(own, sizeof(own));
        std::string other;
        if (own[0] != '\0') {
            rewind(f);
            other = other_registered_library(f, own);
        }
        fclose(f);
        if (!other.empty())
            report_other_library(path, other, own);
        return;
    }
    // A file that exists but cannot be read, or is no regular file, is left
    // alone.
    if (errno == ENOENT)
        createHBAConfFile(lib, "w");
    else
        ZLOG_E("checkAndInstallHBAConfFile: cannot read %s: %s", path.c_str(), strerror(errno));
}

// Under FCM_ROOT the SNIA library still reads the machine's /etc/hba.conf:
// when that file does not register this program's access library, nothing
// the SNIA library serves reaches it (the CT test fails), so it is said, on
// the console once per process and in the log at every check.
static void check_machine_file(const std::string &ownPath)
{
    static const char kMachine[] = "/etc/hba.conf";
    if (ownPath == kMachine)
        return;
    char own[256];
    zelta_AccessLibraryFile(own, sizeof(own));
    if (own[0] == '\0')
        return;
    std::string why;
    FILE *f = fcm::open_regular_stream(kMachine, true);
    if (f != nullptr) {
        bool registered = false;
        for (const std::string &named : registered_libraries(f))
            registered = registered || same_file(named, own);
        fclose(f);
        if (registered)
            return;
        why = "does not register " + std::string(own) + " as " ZELTA_HBA_REGISTRATION_NAME;
    } else if (errno == ENOENT) {
        why = "is not there";
    } else {
        why = std::string("cannot be read (") + strerror(errno) + ")";
    }
    static std::atomic<bool> told{false};
    const std::string text = std::string(kMachine) + ", which the SNIA library reads (FCM_ROOT does not move it), " +
                             why + ", so the SNIA library does not load this program's access library and what goes "
                                   "through it (the CT test) fails. Add the line \"" ZELTA_HBA_REGISTRATION_NAME " " +
                             own + "\" to " + kMachine + ".";
    if (!told.exchange(true))
        fprintf(stderr, "Warning: %s\n", text.c_str());
    OSSLogMessage2(ZLOG_WARNING, text.c_str());
}

static void check_and_install()
{
    const std::string path = fcm::path("/etc/hba.conf");
    check_own_file(path);
    check_machine_file(path);
}

ZC_EXPORT void checkAndInstallHBAConfFile(void)
{
    try {
        check_and_install();
    } catch (const std::exception &) {
        ZLOG_E("checkAndInstallHBAConfFile: out of memory");
    }
}
