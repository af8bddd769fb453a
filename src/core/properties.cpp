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

bool core_read_lines(FILE *stream, std::vector<std::string> *lines)
{
    lines->clear();
    rewind(stream);
    char *buf = nullptr;
    size_t capacity = 0;
    ssize_t n;
    bool ok = true;
    try {
        while ((n = getline(&buf, &capacity, stream)) > 0)
            lines->emplace_back(buf, (size_t)n);
    } catch (const std::exception &) {
        ok = false;
    }
    free(buf);
    // getline stops with -1 at the end and on a failure (ENOMEM sets no
    // error flag): only the end counts as done.
    if (!ok || ferror(stream) || !feof(stream)) {
        clearerr(stream);
        lines->clear();
        return false;
    }
    return true;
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
    static thread_local char buffer[512];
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

// Writes content to a new file beside path and renames it over path, so a
// failure on the way leaves the old file whole. The new file keeps the old
// one's permission bits. 0, 1 when the new file cannot be made, 3 when it
// cannot be written; *fd_out (when given) receives an open descriptor of
// the new file.
uint32_t core_replace_file(const char *path, const std::string &content, int *fd_out)
{
    if (path == nullptr)
        return 1;
    std::string tmpl = std::string(path) + ".XXXXXX";
    int fd = mkstemp(&tmpl[0]);
    if (fd < 0)
        return 1;
    struct stat st;
    mode_t mode = 0644;
    if (stat(path, &st) == 0)
        mode = st.st_mode & 07777;
    bool ok = fchmod(fd, mode) == 0 && fcm::write_all(fd, content);
    ok = ok && fsync(fd) == 0;
    if (!ok || rename(tmpl.c_str(), path) != 0) {
        close(fd);
        unlink(tmpl.c_str());
        return 3;
    }
    if (fd_out != nullptr)
        *fd_out = fd;
    else
        close(fd);
    return 0;
}

// The name of the file behind an open stream, or empty.
static std::string stream_path(FILE *stream)
{
    char link[64];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fileno(stream));
    char target[PATH_MAX];
    ssize_t n = readlink(link, target, sizeof(target) - 1);
    if (n <= 0)
        return std::string();
    target[n] = '\0';
    struct stat st;
    if (target[0] != '/' || stat(target, &st) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    return target;
}

// Replaces the stream's file with content; the stream then refers to the
// new file, positioned at its end.
static uint32_t rewrite_stream(FILE *stream, const std::string &content)
{
    fflush(stream);
    std::string path = stream_path(stream);
    if (!path.empty()) {
        int fd = -1;
        if (core_replace_file(path.c_str(), content, &fd) != 0)
            return CORE_FAIL;
        // Keep the caller's stream and descriptor number on the new file.
        int rc = dup2(fd, fileno(stream));
        close(fd);
        if (rc < 0)
            return CORE_FAIL;
        fseek(stream, 0, SEEK_END);
        return 0;
    }
    // A stream without a file name can only be rewritten in place.
    rewind(stream);
    if (fwrite(content.data(), 1, content.size(), stream) != content.size() || fflush(stream) != 0)
        return CORE_FAIL;
    if (ftruncate(fileno(stream), (off_t)content.size()) != 0)
        return CORE_FAIL;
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
    std::vector<std::string> lines;
    if (key[0] == '\0' || !core_pref_text_ok(key) || !core_pref_text_ok(value)) {
        CoreLogMessage(CORE_MSG_ERROR, "PrefSetProperty: Invalid key or value for (%s)!", key);
    } else if (!core_read_lines(stream, &lines)) {
        CoreLogMessage(CORE_MSG_ERROR, "Failed to read preference file!");
    } else {
        rc = core_guarded(CORE_FAIL, [&] { return rewrite_stream(stream, core_pref_rewrite(lines, key, value, true)); });
        if (rc != 0)
            CoreLogMessage(CORE_MSG_ERROR, "Failed to write to preference file!");
    }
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

static StringNode *new_node(const std::string &text, uint32_t keep)
{
    StringNode *n = static_cast<StringNode *>(CoreZMalloc(sizeof(StringNode)));
    if (n != nullptr) {
        core_copy(n->Line, sizeof(n->Line), text);
        n->Keep = keep;
    }
    return n;
}

// True when a node holds text whole: no NUL, room for its terminator.
static bool node_carries(const std::string &text)
{
    return text.size() < sizeof(StringNode::Line) && text.find('\0') == std::string::npos;
}

// The editor's rewrite of an opened properties file: every entry line is
// kept in order as it stands, the entry's key gets the new value (or is
// dropped for an empty value), comments and broken lines are dropped. A
// line a node cannot hold whole refuses the edit; the file is then, as on
// every failure, left as it is.
static uint32_t properties_edit(FILE *in, const char *path, const char *entry, StringNode *&head)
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
    if (!node_carries(entry_line)) {
        CoreLogMessage(CORE_MSG_ERROR, "CoreSetStringIntoPropertiesFile: entry too long (%s)", key.c_str());
        return CORE_FAIL;
    }

    std::vector<std::string> lines;
    if (!core_read_lines(in, &lines))
        return CORE_FAIL;
    StringNode *tail = nullptr;
    bool found = false;
    bool any = false;
    for (const std::string &line : lines) {
        if (line[0] == '#') {
            CoreLogMessage(CORE_MSG_DEBUG, "Skipping line: %s\n", line.c_str());
            continue;
        }
        any = true;
        size_t leq = line.find('=');
        if (leq == std::string::npos)
            continue;
        const bool has_value = leq + 1 < line.size() && line[leq + 1] != '\r' && line[leq + 1] != '\n';
        std::string text;
        uint32_t keep = 1;
        if (!found && core_is_key_line(line, key.c_str())) {
            found = true;
            if (nv.empty()) {
                text = key + "=";
                keep = 0;
            } else {
                text = entry_line;
                CoreLogMessage(CORE_MSG_DEBUG, "String being written: %s", text.c_str());
            }
        } else if (leq > 0 && has_value) {
            text = line.back() == '\n' ? line : line + "\n";
            if (!node_carries(text)) {
                CoreLogMessage(CORE_MSG_ERROR,
                               "CoreSetStringIntoPropertiesFile: a line of agent.properties is too long or holds a "
                               "NUL, file left as it is");
                return CORE_FAIL;
            }
        } else {
            continue;
        }
        StringNode *n = new_node(text, keep);
        if (n == nullptr) {
            CoreLogMessage(CORE_MSG_ERROR, head == nullptr
                                               ? "CoreSetStringIntoPropertiesFile: Unable to allocate memory for StringNode..."
                                               : "CoreGetStringValueFromPropertiesFile:Unable to allocate memory for StringNode...");
            return CORE_FAIL;
        }
        (tail ? tail->Next : head) = n;
        tail = n;
    }
    // A file of comments only, or none, is left as it is: the call answers
    // a failure.
    if (!any) {
        CoreLogMessage(CORE_MSG_DEBUG, "Using line: %s\n", entry);
        return CORE_FAIL;
    }
    if (!found && !nv.empty()) {
        StringNode *n = new_node(entry_line, 1);
        if (n == nullptr)
            return CORE_FAIL;
        (tail ? tail->Next : head) = n;
        tail = n;
    }
    std::string content;
    for (StringNode *n = head; n != nullptr; n = n->Next)
        if (n->Keep == 1)
            content += n->Line;
    if (core_replace_file(path, content, nullptr) != 0) {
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
    // The list is freed here on every path, also when memory runs short.
    StringNode *head = nullptr;
    uint32_t rc = core_guarded(CORE_FAIL, [&] { return properties_edit(in, path, entry, head); });
    ReclaimLinkedListMemory(head);
    return rc;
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

static bool put_line(FILE *f, const std::string &line)
{
    return fwrite(line.data(), 1, line.size(), f) == line.size();
}

using MergeFile = std::unique_ptr<FILE, int (*)(FILE *)>;

// Only regular files are merged: a FIFO at one of the names is refused at
// once instead of waiting for its other end.
static MergeFile merge_open(const std::string &path, const char *mode)
{
    return MergeFile(fcm::open_regular_stream(path.c_str(), true, mode), fclose);
}

static uint32_t merge_files(const std::string &cur, const std::string &orig, const std::string &temp)
{
    MergeFile fc = merge_open(cur, "r");
    if (!fc) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening /etc/agent.properties, returning!");
        return CORE_FAIL;
    }
    MergeFile fo = merge_open(orig, "r");
    if (!fo) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening /etc/agent.properties.orig, returning!");
        return CORE_FAIL;
    }
    MergeFile ft = merge_open(temp, "w");
    if (!ft) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening /etc/agent.properties.temp, returning!");
        return CORE_FAIL;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "Copying all entries from old properties file to temp file...");
    std::vector<std::string> lines;
    bool ok = core_read_lines(fo.get(), &lines);
    for (size_t i = 0; ok && i < lines.size(); i++)
        ok = put_line(ft.get(), lines[i]);
    // The lines added after it start on a line of their own.
    bool unterminated = !lines.empty() && lines.back().back() != '\n';
    fo.reset();
    ok = fclose(ft.release()) == 0 && ok;
    CoreLogMessage(CORE_MSG_DEBUG, "Files closed (1)...");
    if (ok)
        ft = merge_open(temp, "a");
    if (!ft) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening agent.properties.temp, returning!");
        unlink(temp.c_str());
        return CORE_FAIL;
    }
    ok = core_read_lines(fc.get(), &lines);
    fc.reset();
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
                ok = put_line(ft.get(), "\n");
            unterminated = false;
            ok = ok && put_line(ft.get(), line);
        }
    }
    ok = fflush(ft.get()) == 0 && fsync(fileno(ft.get())) == 0 && ok;
    ok = fclose(ft.release()) == 0 && ok;
    // The merged file replaces the current one in one step; the older
    // copy goes only once that is done.
    if (!ok || rename(temp.c_str(), cur.c_str()) != 0) {
        unlink(temp.c_str());
        return CORE_FAIL;
    }
    unlink(orig.c_str());
    return 0;
}

ZC_EXPORT uint32_t MergePropertiesFiles(void)
{
    try {
        std::string cur = fcm::path("/etc/agent.properties");
        std::string orig = fcm::path("/etc/agent.properties.orig");
        std::string temp = fcm::path("/etc/agent.properties.temp");
        try {
            return merge_files(cur, orig, temp);
        } catch (const std::exception &) {
            // Memory ran short on the way: the current file stays as it is.
            struct stat st;
            if (lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                unlink(temp.c_str());
            return CORE_FAIL;
        }
    } catch (const std::exception &) {
        return CORE_FAIL;
    }
}
