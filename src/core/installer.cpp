// Exported OS-layer functions that nothing in the library calls: the check
// of a host user and password against the shadow database with a group
// rule, the driver version and installer directory taken from a driver
// installer archive, and the agent update thread.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <shadow.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <fcm/seams.h>

#include "core.h"

extern char **environ;

pthread_cond_t g_scriptWaitCondition = PTHREAD_COND_INITIALIZER;
static pthread_mutex_t g_scriptWaitMutex = PTHREAD_MUTEX_INITIALIZER;

// Host user check. The databases are read from their files so that a
// scratch root can stand in for them.

static bool find_shadow(const char *user, struct spwd *out, std::string *store)
{
    FILE *f = fopen(fcm::path("/etc/shadow").c_str(), "r");
    if (f == nullptr)
        return false;
    bool found = false;
    struct spwd *e;
    while ((e = fgetspent(f)) != nullptr) {
        if (strcmp(e->sp_namp, user) == 0) {
            store[0] = e->sp_namp;
            store[1] = e->sp_pwdp != nullptr ? e->sp_pwdp : "";
            *out = *e;
            out->sp_namp = &store[0][0];
            out->sp_pwdp = &store[1][0];
            found = true;
            break;
        }
    }
    fclose(f);
    return found;
}

ZC_EXPORT uint32_t ValidateSystemUserPassword(const struct spwd *entry, const char *password)
{
    if (entry == nullptr || password == nullptr || entry->sp_pwdp == nullptr)
        return CORE_FAIL;
    const char *stored = entry->sp_pwdp;
    // A locked account or one without a password never matches.
    if (strlen(stored) < 2 || stored[0] == '!' || stored[0] == '*')
        return CORE_FAIL;
    return core_password_matches(password, stored) ? 0 : CORE_FAIL;
}

ZC_EXPORT int32_t ValidateSystemUserGroupType(const struct spwd *entry, const char *group)
{
    if (entry == nullptr || group == nullptr)
        return -1;
    FILE *f = fopen(fcm::path("/etc/group").c_str(), "r");
    struct group *g = nullptr;
    bool exists = false, member = false;
    while (f != nullptr && (g = fgetgrent(f)) != nullptr) {
        if (strcmp(g->gr_name, group) != 0)
            continue;
        exists = true;
        for (char **m = g->gr_mem; m != nullptr && *m != nullptr; m++)
            if (strcmp(*m, entry->sp_namp) == 0)
                member = true;
        break;
    }
    if (f != nullptr)
        fclose(f);
    if (!exists) {
        CoreLogMessage(CORE_MSG_ERROR, "ERROR - %s group  does not exist", group);
        return -1;
    }
    if (!member) {
        CoreLogMessage(CORE_MSG_ERROR, "ERROR - User is not of the %s group", group);
        return -1;
    }
    return 0;
}

ZC_EXPORT uint32_t ValidateSystemUserGroup(const struct spwd *entry)
{
    if (entry == nullptr)
        return CORE_FAIL;
    if (strcmp(entry->sp_namp, "root") == 0)
        return 0;
    if (ValidateSystemUserGroupType(entry, "adm") == 0 || ValidateSystemUserGroupType(entry, "root") == 0)
        return 0;
    CoreLogMessage(CORE_MSG_ERROR, "Invalid User not in adm or root groups");
    return CORE_FAIL;
}

ZC_EXPORT int32_t OSSValidateSystemUser(const char *user, const char *password)
{
    struct spwd entry;
    std::string store[2];
    if (user == nullptr || !find_shadow(user, &entry, store)) {
        CoreLogMessage(CORE_MSG_ERROR, "Invalid User Login");
        return -1;
    }
    int32_t rc = 0;
    if (ValidateSystemUserPassword(&entry, password) != 0) {
        CoreLogMessage(CORE_MSG_ERROR, "Invalid User Password");
        rc = -1;
    } else if (ValidateSystemUserGroup(&entry) != 0) {
        rc = -1;
    }
    explicit_bzero(&store[1][0], store[1].size());
    return rc;
}

// Driver installer archives.

namespace {

const char *tar_program()
{
    static const char *const paths[] = {"/bin/tar", "/usr/bin/tar"};
    for (const char *p : paths)
        if (access(p, X_OK) == 0)
            return p;
    return paths[0];
}

// Exit status of argv[0], or -1 when it could not be started.
int run(const std::vector<std::string> &args, std::string *out)
{
    int status = core_run_program(args, out, false);
    if (status < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Extracts the archive into dir after checking that no member climbs out
// of it. 0, or non-zero when the archive is refused or tar fails.
int extract(const std::string &archive, const std::string &dir)
{
    // A relative name must not read as an option.
    std::string file = archive[0] == '/' ? archive : "./" + archive;
    std::string list;
    if (run({tar_program(), "-tzf", file, "--"}, &list) != 0)
        return -1;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\n', at);
        std::string name = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (name.find("..") != std::string::npos)
            return -1;
        at = end == std::string::npos ? list.size() : end + 1;
    }
    // This tar strips leading slashes by default; it has no option to ask for it.
    return run({tar_program(), "-xzvf", file, "-C", dir, "--"}, nullptr);
}

bool ends_with(const char *s, const char *tail)
{
    size_t n = strlen(s), m = strlen(tail);
    return n >= m && strcmp(s + n - m, tail) == 0;
}

bool has_all(const char *name, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (strstr(name, w) == nullptr)
            return false;
    return true;
}

bool standard_entry(const char *n) { return has_all(n, {"xovafc", "linux", "install"}) && !strstr(n, "tgz"); }
bool inbox_entry(const char *n) { return has_all(n, {"Zastrel", "Inbox", "Driver", "Installer"}) && !strstr(n, "tgz"); }
bool hp_entry(const char *n) { return has_all(n, {"xova", "hp"}); }

// First entry of dir for which pick answers yes; each name looked at is
// written to standard output. -1 when the directory does not open.
int scan(const std::string &dir, const std::function<bool(const char *)> &pick, std::string *found)
{
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        perror("opendir");
        return -1;
    }
    struct dirent *e;
    int rc = 0;
    while ((e = readdir(d)) != nullptr) {
        printf("%s\n", e->d_name);
        if (pick(e->d_name)) {
            *found = e->d_name;
            rc = 1;
            break;
        }
    }
    closedir(d);
    return rc;
}

std::vector<std::string> split_dash(const std::string &s)
{
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        size_t end = s.find('-', at);
        std::string f = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!f.empty())
            out.push_back(f);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out;
}

} // namespace

ZC_EXPORT uint32_t OSSGetDriverVersion(const char *dir, const char *name, char *out)
{
    if (dir == nullptr || name == nullptr || out == nullptr)
        return CORE_FAIL;
    CoreLogMessage(CORE_MSG_DEBUG, "OSSGetDriverVersion: tgzName name passed in: %s", name);
    if (strlen(name) < 5 || !ends_with(name, ".tgz")) {
        CoreLogMessage(CORE_MSG_ERROR, "OSSGetDriverVersion: Driver file extension is INVALID (should be a .tgz file); "
                                       "driver version retrieval failed!");
        return CORE_FAIL;
    }
    std::string ddir = std::string(dir) + "/driver";
    if (extract(ddir + "/" + name, ddir) != 0) {
        CoreLogMessage(CORE_MSG_ERROR,
                       "OSSGetDriverVersion: system command for unzipping failed; driver version retrieval aborted!");
        return CORE_FAIL;
    }
    std::string entry, version;
    int rc = scan(ddir, standard_entry, &entry);
    if (rc < 0)
        return CORE_FAIL;
    if (rc == 1) {
        CoreLogMessage(CORE_MSG_DEBUG, "OSSGetDriverVersion: install directory name found.");
        std::vector<std::string> f = split_dash(entry);
        for (const std::string &x : f)
            CoreLogMessage(CORE_MSG_DEBUG, "OSSGetDriverVersion: buf3: %s", x.c_str());
        if (f.size() >= 3)
            version = f[2];
        if (f.size() >= 4)
            version += "-" + f[3];
    } else {
        CoreLogMessage(CORE_MSG_DEBUG,
                       "OSSGetDriverVersion: Could not find standard driver version, trying to extract inbox driver version");
        rc = scan(ddir, inbox_entry, &entry);
        if (rc < 0)
            return CORE_FAIL;
        if (rc == 0) {
            CoreLogMessage(CORE_MSG_WARNING, "OSSGetDriverVersion: Could not detect the driver installer directory!");
            return CORE_FAIL;
        }
        std::string base = ddir + "/" + entry;
        if (run({base + "/xovinstall", "-gr"}, nullptr) != 0) {
            CoreLogMessage(CORE_MSG_ERROR, "OSSGetDriverVersion: system command for executing finddriverversion script "
                                           "failed; driver version retrieval aborted!");
            return CORE_FAIL;
        }
        FILE *f = fopen((base + "/driver_version").c_str(), "r");
        if (f == nullptr) {
            CoreLogMessage(CORE_MSG_ERROR, "OSSGetDriverVersion: failed to open driver_version (generated file); driver "
                                           "version retrieval aborted!");
            return CORE_FAIL;
        }
        char line[512];
        bool got = false;
        while (!got && fgets(line, sizeof(line), f) != nullptr) {
            const char *colon = strstr(line, "FC") != nullptr ? strchr(line, ':') : nullptr;
            if (colon != nullptr) {
                version.assign(colon + 1, strcspn(colon + 1, "\r\n"));
                got = true;
            }
        }
        fclose(f);
        if (!got) {
            CoreLogMessage(CORE_MSG_ERROR, "OSSGetDriverVersion: Could not find inbox driver version!");
            return CORE_FAIL;
        }
    }
    core_copy(out, 256, version.c_str());
    CoreLogMessage(CORE_MSG_DEBUG, "OSSGetDriverVersion: driverVersion: %s", out);
    return 0;
}

ZC_EXPORT uint32_t OSSGetDriverVersionHP(const char *dir, const char *name, char *out)
{
    if (dir == nullptr || name == nullptr || out == nullptr)
        return CORE_FAIL;
    if (strlen(name) < 8 || !ends_with(name, ".tar.gz")) {
        CoreLogMessage(CORE_MSG_ERROR, "OSSGetDriverVersionHP: Driver file extension is INVALID (should be a .tar.gz "
                                       "file); driver version retrieval failed!");
        return CORE_FAIL;
    }
    std::string ddir = std::string(dir) + "/driver";
    if (extract(ddir + "/" + name, ddir) != 0) {
        CoreLogMessage(CORE_MSG_ERROR,
                       "OSSGetDriverVersionHP: system command for unzipping failed; driver version retrieval aborted!");
        return CORE_FAIL;
    }
    std::string sub = ddir + "/" + std::string(name, strcspn(name, "."));
    const char *os = OSSGetHostVersion();
    std::string entry;
    auto pick = [os](const char *n) {
        if (!hp_entry(n))
            return false;
        std::vector<std::string> f = split_dash(n);
        if (f.size() < 2)
            return false;
        char c = f[1][0];
        if ((c == '7' && os != nullptr && strstr(os, "2.6")) || (c == '8' && os != nullptr && strstr(os, "2.4")))
            return false;
        return true;
    };
    int rc = scan(sub, pick, &entry);
    if (rc < 0)
        return CORE_FAIL;
    if (rc == 0) {
        CoreLogMessage(CORE_MSG_WARNING, "OSSGetDriverVersionHP: Could not detect the driver installer directory!");
        return CORE_FAIL;
    }
    std::vector<std::string> f = split_dash(entry);
    std::string version = f[1];
    if (f.size() >= 3)
        version += "-" + f[2].substr(0, f[2].find('.'));
    core_copy(out, 256, version.c_str());
    return 0;
}

ZC_EXPORT uint32_t OSSGetDriverDirName(const char *dir, const char *name, char *out)
{
    if (dir == nullptr || name == nullptr || out == nullptr)
        return CORE_FAIL;
    bool tgz = strlen(name) >= 5 && ends_with(name, ".tgz");
    bool targz = strlen(name) >= 7 && ends_with(name, ".tar.gz");
    if (!tgz && !targz) {
        CoreLogMessage(CORE_MSG_ERROR, "OSSGetDriverDirName: Driver file extension is INVALID (should be a .tgz or a "
                                       ".tar.gz file); driver version retrieval failed!");
        return CORE_FAIL;
    }
    std::string ddir = std::string(dir) + "/driver";
    if (extract(ddir + "/" + name, ddir) != 0) {
        CoreLogMessage(CORE_MSG_ERROR,
                       "OSSGetDriverDirName: system command for unzipping failed; driver version retrieval aborted!");
        return CORE_FAIL;
    }
    std::string entry;
    int rc = tgz ? scan(ddir, [](const char *n) { return standard_entry(n) || inbox_entry(n); }, &entry)
                 : scan(ddir, hp_entry, &entry);
    if (rc < 0)
        return CORE_FAIL;
    if (rc == 1) {
        std::string result = tgz ? entry : entry.substr(0, entry.find('.'));
        core_copy(out, 256, result.c_str());
        CoreLogMessage(CORE_MSG_DEBUG, "OSSGetDriverDirName: install directory name (%s) found.", out);
    }
    return 0;
}

// Agent update thread: runs the command line it is handed.
ZC_EXPORT void *OSSUpdateAgent(void *request)
{
    CoreLogMessage(CORE_MSG_DEBUG, "OSSUpdateAgent: Copying command...");
    char command[512] = {0};
    if (request != nullptr)
        core_copy(command, sizeof(command), static_cast<const char *>(request) + 4);
    OSSSleep(2);
    pthread_mutex_lock(&g_scriptWaitMutex);
    pthread_cond_broadcast(&g_scriptWaitCondition);
    pthread_mutex_unlock(&g_scriptWaitMutex);
    OSSSleep(5);
    CoreLogMessage(CORE_MSG_DEBUG, "OSSUpdateAgent: Executing the command: %s", command);
    if (command[0] != '\0')
        run({"/bin/sh", "-c", command}, nullptr);
    pthread_exit(nullptr);
}
