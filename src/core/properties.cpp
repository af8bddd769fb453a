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
    while ((n = getline(&buf, &capacity, stream)) > 0)
        lines->emplace_back(buf, (size_t)n);
    free(buf);
    if (ferror(stream)) {
        clearerr(stream);
        return false;
    }
    return true;
}

std::string core_line_key(const std::string &line)
{
    size_t eq = line.find('=');
    return line.substr(0, eq != std::string::npos ? eq : line.find_first_of("\r\n"));
}

// True when one of the line's pieces (cut at '=' and line ends) is key;
// *next then points at the piece after it, or is null.
static bool line_has_key(char *line, const char *key, char **next)
{
    char *save = nullptr;
    for (char *tok = strtok_r(line, "=\n", &save); tok != nullptr; tok = strtok_r(nullptr, "=\n", &save)) {
        if (strcmp(tok, key) == 0) {
            if (next != nullptr)
                *next = strtok_r(nullptr, "=\n", &save);
            return true;
        }
    }
    return false;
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
    char *value = nullptr;
    rewind(stream);
    while (fgets(buffer, sizeof(buffer), stream) != nullptr) {
        char *next = nullptr;
        if (line_has_key(buffer, key, &next)) {
            value = next;
            break;
        }
    }
    if (value == nullptr && ferror(stream)) {
        CoreLogMessage(CORE_MSG_ERROR, "PrefGetProperty: Failed to read preference file.");
        clearerr(stream);
    }
    if (opened)
        PrefClosePreferenceFile(stream);
    return value;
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
    if (!core_pref_text_ok(key) || !core_pref_text_ok(value)) {
        CoreLogMessage(CORE_MSG_ERROR, "PrefSetProperty: Invalid key or value for (%s)!", key);
    } else {
        std::string content;
        std::string entry = std::string(key) + "=" + value + "\n";
        bool found = false;
        char line[512];
        char work[512];
        rewind(stream);
        while (fgets(line, sizeof(line), stream) != nullptr) {
            memcpy(work, line, sizeof(work));
            if (line_has_key(work, key, nullptr)) {
                content += entry;
                found = true;
            } else {
                content += line;
            }
        }
        if (ferror(stream)) {
            CoreLogMessage(CORE_MSG_ERROR, "Failed to read preference file!");
            clearerr(stream);
        } else {
            if (!found)
                content += entry;
            rc = rewrite_stream(stream, content);
            if (rc != 0)
                CoreLogMessage(CORE_MSG_ERROR, "Failed to write to preference file!");
        }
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
uint32_t core_properties_edit(FILE *in, const char *path, const char *entry)
{
    if (in == nullptr || path == nullptr || entry == nullptr)
        return CORE_FAIL;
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
    StringNode *head = nullptr, *tail = nullptr;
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
        if (!found && core_line_key(line) == key) {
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
                ReclaimLinkedListMemory(head);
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
            ReclaimLinkedListMemory(head);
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
        if (n == nullptr) {
            ReclaimLinkedListMemory(head);
            return CORE_FAIL;
        }
        (tail ? tail->Next : head) = n;
        tail = n;
    }
    std::string content;
    for (StringNode *n = head; n != nullptr; n = n->Next)
        if (n->Keep == 1)
            content += n->Line;
    ReclaimLinkedListMemory(head);
    if (core_replace_file(path, content, nullptr) != 0) {
        CoreLogMessage(CORE_MSG_ERROR,
                       "CoreGetStringValueFromPropertiesFile:Unable to open agent.properties file for writing, returning...");
        return CORE_FAIL;
    }
    return 0;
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

ZC_EXPORT uint32_t MergePropertiesFiles(void)
{
    std::string cur = fcm::path("/etc/agent.properties");
    std::string orig = fcm::path("/etc/agent.properties.orig");
    std::string temp = fcm::path("/etc/agent.properties.temp");
    FILE *fc = fopen(cur.c_str(), "r");
    if (fc == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening /etc/agent.properties, returning!");
        return CORE_FAIL;
    }
    FILE *fo = fopen(orig.c_str(), "r");
    if (fo == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening /etc/agent.properties.orig, returning!");
        fclose(fc);
        return CORE_FAIL;
    }
    FILE *ft = fopen(temp.c_str(), "w");
    if (ft == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening /etc/agent.properties.temp, returning!");
        fclose(fo);
        fclose(fc);
        return CORE_FAIL;
    }
    CoreLogMessage(CORE_MSG_DEBUG, "Copying all entries from old properties file to temp file...");
    std::vector<std::string> lines;
    bool ok = core_read_lines(fo, &lines);
    for (size_t i = 0; ok && i < lines.size(); i++)
        ok = put_line(ft, lines[i]);
    // The lines added after it start on a line of their own.
    bool unterminated = !lines.empty() && lines.back().back() != '\n';
    fclose(fo);
    ok = fclose(ft) == 0 && ok;
    CoreLogMessage(CORE_MSG_DEBUG, "Files closed (1)...");
    ft = ok ? fopen(temp.c_str(), "a") : nullptr;
    if (ft == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "Error opening agent.properties.temp, returning!");
        fclose(fc);
        unlink(temp.c_str());
        return CORE_FAIL;
    }
    ok = core_read_lines(fc, &lines);
    fclose(fc);
    std::vector<std::string> old;
    for (size_t i = 0; ok && i < lines.size(); i++) {
        const std::string &line = lines[i];
        CoreLogMessage(CORE_MSG_DEBUG, "temp_buf: %s", line.c_str());
        std::string key = merge_key(line);
        CoreLogMessage(CORE_MSG_DEBUG, "prop_string: %s", key.c_str());
        fo = fopen(orig.c_str(), "r");
        if (fo == nullptr) {
            CoreLogMessage(CORE_MSG_ERROR, "Error opening agent.properties.orig, returning!");
            ok = false;
            break;
        }
        ok = core_read_lines(fo, &old);
        fclose(fo);
        bool known = false;
        for (size_t j = 0; ok && !known && j < old.size(); j++)
            known = merge_key(old[j]) == key;
        if (ok && !known) {
            if (unterminated)
                ok = put_line(ft, "\n");
            unterminated = false;
            ok = ok && put_line(ft, line);
        }
    }
    ok = fflush(ft) == 0 && fsync(fileno(ft)) == 0 && ok;
    ok = fclose(ft) == 0 && ok;
    // The merged file replaces the current one in one step; the older
    // copy goes only once that is done.
    if (!ok || rename(temp.c_str(), cur.c_str()) != 0) {
        unlink(temp.c_str());
        return CORE_FAIL;
    }
    unlink(orig.c_str());
    return 0;
}
