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

// A node line of key, '=', value and a line end, cut to the node's room.
static void node_text(char *out, const char *key, const char *value, bool end)
{
    std::string t = std::string(key) + "=" + value + (end ? "\n" : "");
    core_copy(out, 256, t.c_str());
}

static StringNode *new_node(const char *text, uint32_t keep)
{
    StringNode *n = static_cast<StringNode *>(CoreZMalloc(sizeof(StringNode)));
    if (n != nullptr) {
        core_copy(n->Line, sizeof(n->Line), text);
        n->Keep = keep;
    }
    return n;
}

// The editor's rewrite of an opened properties file: every entry line is
// kept in order, the entry's key gets the new value (or is dropped for an
// empty value), comments and broken lines are dropped.
uint32_t core_properties_edit(FILE *in, const char *path, const char *entry)
{
    if (in == nullptr || path == nullptr || entry == nullptr)
        return CORE_FAIL;
    char copy[256];
    core_copy(copy, sizeof(copy), entry);
    char *eq = strchr(copy, '=');
    if (eq == nullptr)
        return CORE_FAIL;
    *eq = '\0';
    const char *key = copy;
    char *nv = eq + 1;
    nv[strcspn(nv, "\r\n")] = '\0';
    if (key[0] == '\0' || !core_pref_text_ok(key) || !core_pref_text_ok(nv))
        return CORE_FAIL;

    StringNode *head = nullptr, *tail = nullptr;
    bool found = false;
    bool any = false;
    char line[256];
    rewind(in);
    while (fgets(line, sizeof(line), in) != nullptr) {
        if (line[0] == '#') {
            CoreLogMessage(CORE_MSG_DEBUG, "Skipping line: %s\n", line);
            continue;
        }
        any = true;
        char *leq = strchr(line, '=');
        if (leq == nullptr)
            continue;
        *leq = '\0';
        char *val = leq + 1;
        val[strcspn(val, "\r\n")] = '\0';
        char text[256];
        uint32_t keep = 1;
        if (!found && strcmp(line, key) == 0) {
            found = true;
            if (nv[0] == '\0') {
                node_text(text, key, "", false);
                keep = 0;
            } else {
                node_text(text, key, nv, true);
                CoreLogMessage(CORE_MSG_DEBUG, "String being written: %s", text);
            }
        } else if (line[0] != '\0' && val[0] != '\0') {
            node_text(text, line, val, true);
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
    std::string content;
    if (!any) {
        CoreLogMessage(CORE_MSG_DEBUG, "Using line: %s\n", entry);
        content = std::string(key) + "=" + nv + "\n";
    } else {
        if (!found && nv[0] != '\0') {
            char text[256];
            node_text(text, key, nv, true);
            StringNode *n = new_node(text, 1);
            if (n == nullptr) {
                ReclaimLinkedListMemory(head);
                return CORE_FAIL;
            }
            (tail ? tail->Next : head) = n;
            tail = n;
        }
        for (StringNode *n = head; n != nullptr; n = n->Next)
            if (n->Keep == 1)
                content += n->Line;
    }
    ReclaimLinkedListMemory(head);
    if (core_replace_file(path, content, nullptr) != 0) {
        CoreLogMessage(CORE_MSG_ERROR,
                       "CoreGetStringValueFromPropertiesFile:Unable to open agent.properties file for writing, returning...");
        return CORE_FAIL;
    }
    return any ? 0 : CORE_FAIL;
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
static std::string merge_key(const char *line)
{
    const char *eq = strchr(line, '=');
    size_t n = eq != nullptr ? (size_t)(eq - line) : strcspn(line, "\r\n");
    while (eq != nullptr && n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t'))
        n--;
    return std::string(line, n);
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
    char line[512];
    bool ok = true;
    while (fgets(line, sizeof(line), fo) != nullptr)
        ok = ok && fputs(line, ft) >= 0;
    ok = ok && !ferror(fo);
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
    while (ok && fgets(line, sizeof(line), fc) != nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "temp_buf: %s", line);
        std::string key = merge_key(line);
        CoreLogMessage(CORE_MSG_DEBUG, "prop_string: %s", key.c_str());
        fo = fopen(orig.c_str(), "r");
        if (fo == nullptr) {
            CoreLogMessage(CORE_MSG_ERROR, "Error opening agent.properties.orig, returning!");
            ok = false;
            break;
        }
        bool known = false;
        char old[512];
        while (!known && fgets(old, sizeof(old), fo) != nullptr)
            known = merge_key(old) == key;
        fclose(fo);
        if (!known)
            ok = fputs(line, ft) >= 0;
    }
    ok = ok && !ferror(fc);
    fclose(fc);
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
