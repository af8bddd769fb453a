// Agent properties file access: key=value lines read and rewritten
// through streams, the single-entry editor that also names the adapter an
// alias entry belongs to, and the merge of an older copy of the file. The
// reading open of this system opens no file, so every core setting keeps
// its built-in default.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <fcm/files.h>
#include <fcm/seams.h>

#include "core.h"

ZC_EXPORT FILE *PrefOpenPreferenceFile(const char *) { return nullptr; }

ZC_EXPORT FILE *PrefOpenPreferenceFileWriteMode(const char *path)
{
    if (path == nullptr)
        return nullptr;
    FILE *f = fopen(path, "w+");
    if (f == nullptr)
        CoreLogMessage(CORE_MSG_WARNING, "PrefOpenPreferenceFile: Failed to open preference file for writing (%s).",
                       path);
    return f;
}

ZC_EXPORT uint32_t PrefClosePreferenceFile(FILE *stream)
{
    if (stream == nullptr)
        return 0;
    return fclose(stream) == 0 ? 0 : CORE_FAIL;
}

bool core_pref_text_ok(const char *text)
{
    return text != nullptr && strpbrk(text, "\r\n=") == nullptr;
}

bool core_for_each_line(FILE *stream, const std::function<bool(std::string &)> &take)
{
    rewind(stream);
    char *buf = nullptr;
    size_t capacity = 0;
    ssize_t n;
    bool ok = true;
    try {
        std::string line;
        while (ok && (n = getline(&buf, &capacity, stream)) > 0) {
            line.assign(buf, (size_t)n);
            ok = take(line);
        }
    } catch (const std::exception &) {
        ok = false;
    }
    free(buf);
    // getline stops with -1 at the end and on a failure (ENOMEM sets no
    // error flag): only the end counts as done.
    if (!ok || ferror(stream) || !feof(stream)) {
        clearerr(stream);
        return false;
    }
    return true;
}

bool core_read_lines(FILE *stream, std::vector<std::string> *lines)
{
    lines->clear();
    bool ok = core_for_each_line(stream, [&](std::string &line) {
        lines->push_back(std::move(line));
        return true;
    });
    if (!ok)
        lines->clear();
    return ok;
}

std::string core_line_key(const std::string &line)
{
    size_t eq = line.find('=');
    return line.substr(0, eq != std::string::npos ? eq : line.find_first_of("\r\n"));
}

bool core_is_key_line(const std::string &line, const char *key)
{
    return key != nullptr && key[0] != '\0' && core_line_key(line) == key;
}

const std::string *core_find_key_line(const std::vector<std::string> &lines, const char *key)
{
    for (const std::string &line : lines)
        if (core_is_key_line(line, key))
            return &line;
    return nullptr;
}

bool core_line_value(const std::string &line, std::string *value)
{
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    size_t end = line.find_first_of("=\r\n", eq + 1);
    *value = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - (eq + 1));
    return !value->empty();
}

// The line end of a line: CR LF stays CR LF, anything else becomes LF.
static const char *line_end(const std::string &line)
{
    size_t n = line.size();
    return n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n' ? "\r\n" : "\n";
}

std::string core_pref_rewrite(const std::vector<std::string> &lines, const char *key, const char *value,
                              bool overwrite)
{
    std::string content;
    bool found = false;
    for (const std::string &line : lines) {
        if (!core_is_key_line(line, key)) {
            content += line;
            continue;
        }
        found = true;
        if (overwrite)
            content += std::string(key) + "=" + value + line_end(line);
        else if (line.find('=') == std::string::npos)
            content += std::string(key) + "=" + line_end(line);
        else
            content += line.back() == '\n' ? line : line + "\n";
    }
    if (!found) {
        // A last line without its line feed gets one first.
        if (!lines.empty() && lines.back().back() != '\n')
            content += "\n";
        content += std::string(key) + "=" + value + "\n";
    }
    return content;
}

uint32_t core_pref_lookup(FILE *stream, const char *key, std::string *value)
{
    return core_guarded(CORE_PREF_READ_ERROR, [&]() -> uint32_t {
        std::vector<std::string> lines;
        if (!core_read_lines(stream, &lines))
            return CORE_PREF_READ_ERROR;
        const std::string *line = core_find_key_line(lines, key);
        if (line == nullptr)
            return CORE_PREF_ABSENT;
        return core_line_value(*line, value) ? CORE_PREF_VALUE : CORE_PREF_NO_VALUE;
    });
}

ZC_EXPORT char *PrefGetProperty(FILE *stream, const char *key)
{
    // The value stays valid until this thread's next call.
    static thread_local char buffer[CORE_PREF_STREAM_VALUE_SIZE];
    if (key == nullptr)
        return nullptr;
    bool opened = false;
    if (stream == nullptr) {
        stream = PrefOpenPreferenceFile("agent.properties");
        if (stream == nullptr) {
            CoreLogMessage(CORE_MSG_ERROR, "PrefGetProperty: Failed to open preference file (%s).", "agent.properties");
            return nullptr;
        }
        opened = true;
    }
    std::string value;
    uint32_t found = core_pref_lookup(stream, key, &value);
    if (found == CORE_PREF_READ_ERROR)
        CoreLogMessage(CORE_MSG_ERROR, "PrefGetProperty: Failed to read preference file.");
    if (opened)
        PrefClosePreferenceFile(stream);
    if (found != CORE_PREF_VALUE)
        return nullptr;
    core_copy(buffer, sizeof(buffer), value);
    return buffer;
}

// Writes content to a new file beside path (fcm::create_file_beside) and
// renames it over path, so a failure or a kill on the way leaves the old
// file whole, or no file where there was none. The new file keeps the old
// one's owner and group (as far as the writer may set them) and its
// permission bits. 0, 1 when the new file cannot be made, 3 when it cannot
// be written; *fd_out (when given) receives an open descriptor of the new
// file.
uint32_t core_replace_file(const char *path, const std::string &content, int *fd_out)
{
    if (path == nullptr)
        return 1;
    std::string tmp;
    int fd = fcm::create_file_beside(path, &tmp);
    if (fd < 0)
        return 1;
    struct stat st;
    const bool exists = stat(path, &st) == 0;
    const mode_t mode = exists ? st.st_mode & 07777 : 0644;
    bool ok = (!exists || fcm::keep_owner(fd, st)) && fchmod(fd, mode) == 0 && fcm::write_all(fd, content);
    ok = ok && fsync(fd) == 0;
    if (!ok || rename(tmp.c_str(), path) != 0) {
        close(fd);
        unlink(tmp.c_str());
        return 3;
    }
    if (fd_out != nullptr)
        *fd_out = fd;
    else
        close(fd);
    return 0;
}

// The name a writer replaces: the one given, or the file a link there
// resolves to; false for a link that leads nowhere.
bool pref_target(const char *path, std::string *target)
{
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) {
        *target = path; // what stands there is judged by the open
        return true;
    }
    char *real = realpath(path, nullptr);
    if (real == nullptr)
        return false;
    *target = real;
    free(real);
    return true;
}

static int lock_exclusive(int fd)
{
    int rc;
    while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return rc;
}

// The lock file of a file that is not there yet: a hidden empty file
// beside it, named after it (cut to fit NAME_MAX).
static std::string missing_lock_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    static const char kSuffix[] = ".lock";
    return dir + "." + base.substr(0, NAME_MAX - 1 - (sizeof(kSuffix) - 1)) + kSuffix;
}

// Each writer locks the file it replaces, so writers of other files never
// wait for it, and the lock asks for no more than the write does. A file
// that is not there yet is never made just to be locked (a writer killed
// then would leave an empty file at the name): its writers lock a file
// beside it instead, which the holder takes away once the file is made.
// Both locks are held only while their name still leads to the file
// locked: one replaced or taken away while the lock was awaited is
// opened and locked anew.
CorePrefLock::CorePrefLock(const char *path, bool create)
{
    if (path == nullptr || path[0] == '\0' || !pref_target(path, &path_))
        return;
    // A bound keeps the loop finite whatever the others do.
    for (int round = 0; round < 100000 && !held_; round++) {
        int fd = fcm::open_regular_file(path_.c_str());
        if (fd < 0 && (errno != ENOENT || !create))
            break;
        if (fd < 0) {
            int taken = lock_missing();
            if (taken < 0)
                break;
            held_ = taken > 0;
            continue;
        }
        struct stat held, now;
        if (lock_exclusive(fd) != 0) {
            close(fd);
            break;
        }
        if (fstat(fd, &held) == 0 && lstat(path_.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino) {
            stream_ = fdopen(fd, "r");
            if (stream_ == nullptr) {
                close(fd);
                break;
            }
            held_ = true;
            continue;
        }
        close(fd); // replaced while the lock was awaited
    }
}

// 1 when the missing file's lock is held, 0 when the round is to be tried
// again (the lock file went, or the file came), -1 on a failure.
int CorePrefLock::lock_missing()
{
    lock_path_ = missing_lock_name(path_);
    int fd = fcm::open_regular_file(lock_path_.c_str(), false, O_RDONLY | O_CREAT, 0644);
    if (fd < 0)
        return -1;
    struct stat held, now;
    // Only an empty file is taken for the lock file, and so taken away.
    if (fstat(fd, &held) != 0 || held.st_size != 0 || lock_exclusive(fd) != 0) {
        close(fd);
        return -1;
    }
    if (lstat(lock_path_.c_str(), &now) != 0 || now.st_dev != held.st_dev || now.st_ino != held.st_ino) {
        close(fd);
        return 0;
    }
    // Writers of other uids open it too, whatever the umask was.
    if (held.st_uid == geteuid())
        fchmod(fd, 0644);
    const bool there = lstat(path_.c_str(), &now) == 0;
    if (there || errno != ENOENT) {
        unlink(lock_path_.c_str());
        close(fd);
        return there ? 0 : -1;
    }
    lock_fd_ = fd;
    return 1;
}

CorePrefLock::~CorePrefLock()
{
    if (stream_ != nullptr)
        fclose(stream_);
    // Taken away before it is let go: a writer that waited for it then
    // finds it gone, and the file made.
    if (lock_fd_ >= 0) {
        unlink(lock_path_.c_str());
        close(lock_fd_);
    }
}

uint32_t CorePrefLock::replace(const std::string &content, int *fd_out)
{
    if (!held_)
        return 1;
    return core_replace_file(path_.c_str(), content, fd_out);
}

// The name of the file behind an open stream, or empty. A file another
// writer renamed its copy over is named by the name it had.
static std::string stream_path(FILE *stream)
{
    char link[64];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fileno(stream));
    char target[PATH_MAX];
    ssize_t n = readlink(link, target, sizeof(target) - 1);
    if (n <= 0)
        return std::string();
    target[n] = '\0';
    std::string name(target);
    static const std::string kGone = " (deleted)";
    struct stat st;
    if (fstat(fileno(stream), &st) == 0 && st.st_nlink == 0 && name.size() > kGone.size() &&
        name.compare(name.size() - kGone.size(), kGone.size(), kGone) == 0)
        name.erase(name.size() - kGone.size());
    if (name[0] != '/' || stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    return name;
}

// Sets key in the stream's file. A named file is read again and replaced
// under the writers' lock, and the stream then refers to the new file,
// positioned at its end; a stream without a file name can only be
// rewritten in place, under a lock of its own descriptor.
static uint32_t set_in_stream(FILE *stream, const char *key, const char *value)
{
    fflush(stream);
    std::string path = stream_path(stream);
    std::vector<std::string> lines;
    if (path.empty()) {
        if (lock_exclusive(fileno(stream)) != 0)
            return CORE_FAIL;
        uint32_t rc = CORE_FAIL;
        if (!core_read_lines(stream, &lines)) {
            CoreLogMessage(CORE_MSG_ERROR, "Failed to read preference file!");
        } else {
            std::string content = core_pref_rewrite(lines, key, value, true);
            rewind(stream);
            if (fwrite(content.data(), 1, content.size(), stream) == content.size() && fflush(stream) == 0 &&
                ftruncate(fileno(stream), (off_t)content.size()) == 0)
                rc = 0;
            else
                CoreLogMessage(CORE_MSG_ERROR, "Failed to write to preference file!");
        }
        flock(fileno(stream), LOCK_UN);
        return rc;
    }
    CorePrefLock lock(path.c_str(), false);
    if (!lock.locked() || !core_read_lines(lock.stream(), &lines)) {
        CoreLogMessage(CORE_MSG_ERROR, "Failed to read preference file!");
        return CORE_FAIL;
    }
    int fd = -1;
    if (lock.replace(core_pref_rewrite(lines, key, value, true), &fd) != 0) {
        CoreLogMessage(CORE_MSG_ERROR, "Failed to write to preference file!");
        return CORE_FAIL;
    }
    // Keep the caller's stream and descriptor number on the new file.
    int rc = dup2(fd, fileno(stream));
    close(fd);
    if (rc < 0)
        return CORE_FAIL;
    fseek(stream, 0, SEEK_END);
    return 0;
}

ZC_EXPORT uint32_t PrefSetProperty(FILE *stream, const char *key, const char *value)
{
    if (key == nullptr || value == nullptr)
        return CORE_FAIL;
    bool opened = false;
    if (stream == nullptr) {
        stream = PrefOpenPreferenceFile("agent.properties");
        if (stream == nullptr) {
            CoreLogMessage(CORE_MSG_ERROR, "Failed to open preference file (%s)", "agent.properties");
            return CORE_FAIL;
        }
        opened = true;
    }
    uint32_t rc = CORE_FAIL;
    // A value PrefGetProperty could not give back whole is refused.
    if (key[0] == '\0' || !core_pref_text_ok(key) || !core_pref_text_ok(value) ||
        strlen(value) >= CORE_PREF_STREAM_VALUE_SIZE)
        CoreLogMessage(CORE_MSG_ERROR, "PrefSetProperty: Invalid key or value for (%s)!", key);
    else
        rc = core_guarded(CORE_FAIL, [&] { return set_in_stream(stream, key, value); });
    if (opened)
        PrefClosePreferenceFile(stream);
    else
        fflush(stream);
    return rc;
}

ZC_EXPORT uint32_t CoreGetStringValueFromPropertiesFile(const char *key, char *out)
{
    FILE *f = PrefOpenPreferenceFile(CoreGetConfigFileName());
    if (f == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR,
                       "CoreGetStringValueFromPropertiesFile:Unable to open agent.properties file, returning...");
        return CORE_FAIL;
    }
    char line[256];
    while (key != nullptr && out != nullptr && fgets(line, sizeof(line), f) != nullptr) {
        char *eq = strchr(line, '=');
        if (eq == nullptr)
            continue;
        *eq = '\0';
        if (strcmp(line, key) == 0) {
            eq[1 + strcspn(eq + 1, "\r\n")] = '\0';
            core_copy(out, 256, eq + 1);
            break;
        }
    }
    PrefClosePreferenceFile(f);
    return 0;
}

// The WWN of an alias entry: the 23 characters that end two before the word
// "name", or those at 104 to 126 when the word is absent.
static bool alias_entry_wwn(const char *entry, char *wwn)
{
    char head[129] = {0};
    core_copy(head, sizeof(head), entry);
    size_t len = strlen(entry);
    const char *name = strstr(head, "name");
    size_t from;
    if (name != nullptr) {
        size_t pos = (size_t)(name - head);
        if (pos < 24)
            return false;
        from = pos - 24;
    } else {
        from = 104;
    }
    if (from + 23 > len)
        return false;
    memcpy(wwn, entry + from, 23);
    wwn[23] = '\0';
    CoreLogMessage(CORE_MSG_DEBUG, "String WWN extracted: %s\n", wwn);
    strtoupper(wwn);
    CoreLogMessage(CORE_MSG_DEBUG, "String WWN converted: %s\n", wwn);
    return true;
}

static uint32_t adapter_number_from_entry(const char *entry, bool port)
{
    char wwn[24];
    if (entry == nullptr || !alias_entry_wwn(entry, wwn))
        return CORE_FAIL;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        const uint8_t *w = port ? d->DevicePortProperty.WWPN : d->DeviceNodeProperty.WWNN;
        char text[32];
        snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5],
                 w[6], w[7]);
        if (strcasecmp(text, wwn) == 0)
            return d->DeviceInstance;
    }
    return CORE_FAIL;
}

ZC_EXPORT uint32_t GetAdapterNumberFromWWNNString(const char *entry) { return adapter_number_from_entry(entry, false); }
ZC_EXPORT uint32_t GetAdapterNumberFromWWPNString(const char *entry) { return adapter_number_from_entry(entry, true); }

ZC_EXPORT void ReclaimLinkedListMemory(StringNode *first)
{
    while (first != nullptr) {
        StringNode *next = first->Next;
        CoreFree(first);
        first = next;
    }
}

// The room of a line in the editor: a node's, its terminator included.
// True when line (its line feed added when it has none) fits whole and
// holds no NUL.
static bool editor_carries(const std::string &line)
{
    size_t n = line.size() + (line.empty() || line.back() != '\n' ? 1 : 0);
    return n < sizeof(StringNode::Line) && line.find('\0') == std::string::npos;
}

// The editor's rewrite of a properties file: every entry line is kept in
// order as it stands, the entry's key gets the new value in its first line
// (an empty value drops every line of the key), comments and broken lines
// are dropped. A line the editor cannot hold whole refuses the edit; the
// file is then, as on every failure, left as it is. The new content is
// made as the file is read, so the memory taken stays near its size.
static uint32_t properties_edit(const char *path, const char *entry)
{
    std::string copy(entry);
    size_t eq = copy.find('=');
    if (copy.size() > 255 || eq == std::string::npos)
        return CORE_FAIL;
    const std::string key = copy.substr(0, eq);
    const std::string nv = copy.substr(eq + 1, copy.find_first_of("\r\n", eq + 1) - (eq + 1));
    if (key.empty() || !core_pref_text_ok(key.c_str()) || !core_pref_text_ok(nv.c_str()))
        return CORE_FAIL;
    const std::string entry_line = key + "=" + nv + "\n";
    if (!editor_carries(entry_line)) {
        CoreLogMessage(CORE_MSG_ERROR, "CoreSetStringIntoPropertiesFile: entry too long (%s)", key.c_str());
        return CORE_FAIL;
    }

    CorePrefLock lock(path, false);
    if (!lock.locked()) {
        CoreLogMessage(CORE_MSG_ERROR,
                       "CoreSetStringIntoPropertiesFile:Unable to open agent.properties file, returning...");
        return CORE_FAIL;
    }
    std::string content;
    struct stat st;
    if (fstat(fileno(lock.stream()), &st) == 0)
        content.reserve((size_t)st.st_size + entry_line.size());
    bool found = false;
    bool any = false;
    bool read_ok = core_for_each_line(lock.stream(), [&](std::string &line) {
        if (line[0] == '#') {
            CoreLogMessage(CORE_MSG_DEBUG, "Skipping line: %s\n", line.c_str());
            return true;
        }
        any = true;
        size_t leq = line.find('=');
        if (leq == std::string::npos)
            return true;
        if (core_is_key_line(line, key.c_str())) {
            if (nv.empty())
                return true;
            if (!found) {
                found = true;
                CoreLogMessage(CORE_MSG_DEBUG, "String being written: %s", entry_line.c_str());
                content += entry_line;
                return true;
            }
        }
        const bool has_value = leq + 1 < line.size() && line[leq + 1] != '\r' && line[leq + 1] != '\n';
        if (leq == 0 || !has_value)
            return true;
        if (!editor_carries(line)) {
            CoreLogMessage(CORE_MSG_ERROR,
                           "CoreSetStringIntoPropertiesFile: a line of agent.properties is too long or holds a "
                           "NUL, file left as it is");
            return false;
        }
        content += line;
        if (line.back() != '\n')
            content += '\n';
        return true;
    });
    if (!read_ok)
        return CORE_FAIL;
    // A file of comments only, or none, is left as it is: the call answers
    // a failure.
    if (!any) {
        CoreLogMessage(CORE_MSG_DEBUG, "Using line: %s\n", entry);
        return CORE_FAIL;
    }
    if (!found && !nv.empty())
        content += entry_line;
    if (lock.replace(content) != 0) {
        CoreLogMessage(CORE_MSG_ERROR,
                       "CoreGetStringValueFromPropertiesFile:Unable to open agent.properties file for writing, returning...");
        return CORE_FAIL;
    }
    return 0;
}

uint32_t core_properties_edit(FILE *in, const char *path, const char *entry)
{
    if (in == nullptr || path == nullptr || entry == nullptr)
        return CORE_FAIL;
    try {
        return properties_edit(path, entry);
    } catch (const std::exception &) {
        CoreLogMessage(CORE_MSG_ERROR, "CoreSetStringIntoPropertiesFile: Unable to allocate memory for StringNode...");
        return CORE_FAIL;
    }
}

ZC_EXPORT uint32_t CoreSetStringIntoPropertiesFile(const char *entry, const char *)
{
    if (entry == nullptr)
        return CORE_FAIL;
    bool port = strstr(entry, "wwpn") != nullptr;
    uint32_t adapter = port ? GetAdapterNumberFromWWPNString(entry) : GetAdapterNumberFromWWNNString(entry);
    if (adapter == CORE_FAIL)
        CoreLogMessage(CORE_MSG_DEBUG, "Unable to locate adapter, other Non-Alias command...");
    CoreLogMessage(CORE_MSG_DEBUG, "The adapter number is: %d\n", (int32_t)adapter);
    const char *path = CoreGetConfigFileName();
    FILE *f = PrefOpenPreferenceFile(path);
    if (f == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR,
                       "CoreSetStringIntoPropertiesFile:Unable to open agent.properties file, returning...");
        return CORE_FAIL;
    }
    uint32_t rc = core_properties_edit(f, path, entry);
    PrefClosePreferenceFile(f);
    const char *eq = strchr(entry, '=');
    char value[256] = {0};
    if (eq != nullptr) {
        core_copy(value, sizeof(value), eq + 1);
        value[strcspn(value, "\r\n")] = '\0';
    }
    CoreGenerateHostNotificationAlarm(adapter, port ? 14 : 13, 0, value[0] != '\0' ? value : nullptr);
    return rc;
}

// The key of a properties line: the text before the first '=' without
// trailing blanks, or the whole line (line end cut) when it has no '='.
static std::string merge_key(const std::string &line)
{
    std::string key = core_line_key(line);
    if (line.find('=') != std::string::npos)
        key.erase(key.find_last_not_of(" \t") + 1);
    return key;
}

using MergeFile = std::unique_ptr<FILE, int (*)(FILE *)>;

// Only regular files are merged: a FIFO at one of the names is refused at
// once instead of waiting for its other end.
static MergeFile merge_open(const std::string &path, const char *mode)
{
    return MergeFile(fcm::open_regular_stream(path.c_str(), true, mode), fclose);
}

static uint32_t merge_files(const std::string &cur, const std::string &orig)
{
    // The current file is read and replaced under the writers' lock, by a
    // new file beside the one the name resolves to, as every writer does.
    CorePrefLock lock(cur.c_str(), false);
    if (!lock.locked()) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening /etc/agent.properties, returning!");
        return CORE_FAIL;
    }
    MergeFile fo = merge_open(orig, "r");
    if (!fo) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening /etc/agent.properties.orig, returning!");
        return CORE_FAIL;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "Copying all entries from old properties file to temp file...");
    std::vector<std::string> lines;
    bool ok = core_read_lines(fo.get(), &lines);
    std::string merged;
    for (size_t i = 0; ok && i < lines.size(); i++)
        merged += lines[i];
    // The lines added after it start on a line of their own.
    bool unterminated = !lines.empty() && lines.back().back() != '\n';
    fo.reset();
    CoreLogMessage(CORE_MSG_DEBUG, "Files closed (1)...");
    ok = ok && core_read_lines(lock.stream(), &lines);
    std::vector<std::string> old;
    for (size_t i = 0; ok && i < lines.size(); i++) {
        const std::string &line = lines[i];
        CoreLogMessage(CORE_MSG_DEBUG, "temp_buf: %s", line.c_str());
        std::string key = merge_key(line);
        CoreLogMessage(CORE_MSG_DEBUG, "prop_string: %s", key.c_str());
        fo = merge_open(orig, "r");
        if (!fo) {
            CoreLogMessage(CORE_MSG_ERROR, "Error opening agent.properties.orig, returning!");
            ok = false;
            break;
        }
        ok = core_read_lines(fo.get(), &old);
        fo.reset();
        bool known = false;
        for (size_t j = 0; ok && !known && j < old.size(); j++)
            known = merge_key(old[j]) == key;
        if (ok && !known) {
            if (unterminated)
                merged += "\n";
            unterminated = false;
            merged += line;
        }
    }
    if (!ok)
        return CORE_FAIL;
    // The merged file replaces the current one in one step; the older
    // copy goes only once that is done.
    if (lock.replace(merged) != 0) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening /etc/agent.properties.temp, returning!");
        return CORE_FAIL;
    }
    unlink(orig.c_str());
    return 0;
}

ZC_EXPORT uint32_t MergePropertiesFiles(void)
{
    // Memory that runs short on the way leaves the current file as it is.
    return core_guarded(CORE_FAIL, [] {
        return merge_files(fcm::path("/etc/agent.properties"), fcm::path("/etc/agent.properties.orig"));
    });
}
