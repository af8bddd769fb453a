// The command-line core's installation directory, the names of its files,
// its preference file "vgcli.properties" and the option table read from
// "menu.properties".
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <fcm/files.h>
#include <fcm/seams.h>

#include "core.h"

// Size of each stored path, terminator included. It is also the least buffer a caller must supply
// when it passes a length of 0 or one of 260 and above to the directory getters.
#define CORE_PATH_SIZE 260

// The other names are built from this directory by build_file_names and are not refreshed when it
// changes later, so settle it first and build the names afterwards.
static char g_InstallationDir[CORE_PATH_SIZE];
static char g_CurrentDir[CORE_PATH_SIZE];
static char g_WEXOConfigFileName[CORE_PATH_SIZE];
static char g_MenuConfigFileName[CORE_PATH_SIZE];
static char g_WEXOExitCodesFileName[CORE_PATH_SIZE];
// The flash control file; the flash update wizard reads it by this name.
extern "C" {
__attribute__((visibility("default"))) char g_FlashVersionCfgFileName[CORE_PATH_SIZE];
}
static char g_GlobalAliasFileName[CORE_PATH_SIZE];
static char g_AliasFileName[CORE_PATH_SIZE];

// Filled from index 0 by BuildAndParseMenuConfigFile, whose return value readers pass back as
// their count. A shorter second parse leaves the later records as they were, so that count marks
// which ones are current.
ParserConfigRecord ParserConfig[CORE_PARSER_RECORDS];

static const char kDefaultInstallDir[] = "/opt/Pellhaven/LumoraCLI";
static const char kProviderFile[] = "adapters_adapter_provider.properties";

static std::string default_install_dir() { return fcm::path(kDefaultInstallDir); }

// A text, a fixed field or a std::string, each copied within its size.
template <typename T>
static void set_path(char *buf, const T &text)
{
    core_copy(buf, CORE_PATH_SIZE, text);
}

// buf = dir, sep and name, cut to the buffer.
static void join_path(char *buf, const char *dir, const char *sep, const char *name)
{
    set_path(buf, std::string(dir) + sep + name);
}

// A length from 1 to 259 is taken as the room in out; anything else counts as the full 260. A
// length of 64 therefore copies within 64 bytes, while 0 requires a buffer of 260.
static uint32_t get_path(const char *buf, char *out, uint32_t length)
{
    if (out == nullptr)
        return CORE_FAIL;
    size_t room = length > 0 && length < CORE_PATH_SIZE ? length : CORE_PATH_SIZE;
    core_copy(out, room, buf);
    return 0;
}

// A null text fails and leaves the stored path untouched. The setters' length argument is ignored,
// since the copy is bounded by the destination alone.
static uint32_t put_path(char *buf, const char *text)
{
    if (text == nullptr)
        return CORE_FAIL;
    set_path(buf, text);
    return 0;
}

ZC_EXPORT uint32_t WEXOGetInstallationDir(char *dir, uint32_t length) { return get_path(g_InstallationDir, dir, length); }
ZC_EXPORT uint32_t WEXOSetInstallationDir(const char *dir, uint32_t) { return put_path(g_InstallationDir, dir); }
ZC_EXPORT uint32_t WEXOGetCurrentDir(char *dir, uint32_t length) { return get_path(g_CurrentDir, dir, length); }
ZC_EXPORT uint32_t WEXOSetCurrentDir(const char *dir, uint32_t) { return put_path(g_CurrentDir, dir); }

// This getter and the four after it hand out the live static buffer, not a copy. The caller must
// not free it, and the text behind the pointer changes with the next InitPath or path setup.
ZC_EXPORT const char *WEXOGetConfigFileName(void) { return g_WEXOConfigFileName; }
ZC_EXPORT const char *GetMenuConfigFileName(void) { return g_MenuConfigFileName; }
ZC_EXPORT const char *WEXOGetAliasFileName(void) { return g_AliasFileName; }
ZC_EXPORT const char *WEXOGetGlobalAliasFileName(void) { return g_GlobalAliasFileName; }
ZC_EXPORT const char *WEXOGetExitCodesFileName(void) { return g_WEXOExitCodesFileName; }

// No separator is put between the two parts, so the installation directory must already end in a
// slash for the name to lie inside it. build_file_names adds the slash itself.
ZC_EXPORT void WEXOSetReferenceFile(void)
{
    join_path(g_WEXOConfigFileName, g_InstallationDir, "", "vgcli.properties");
}

// Empties all eight buffers, the installation directory included, so a setup function has to call
// this before it stores a directory. Whatever a later step fails to set then reads as an empty
// string instead of a leftover from an earlier setup.
ZC_EXPORT void InitPath(void)
{
    for (char *b : {g_InstallationDir, g_CurrentDir, g_WEXOConfigFileName, g_MenuConfigFileName,
                    g_WEXOExitCodesFileName, g_FlashVersionCfgFileName, g_GlobalAliasFileName, g_AliasFileName})
        memset(b, 0, CORE_PATH_SIZE);
}

// Stores the default directory both in out and in g_InstallationDir. The two copies are cut
// separately, so a small out shortens only the caller's text. On a null out or a size below 1 the
// stored directory is unchanged.
ZC_EXPORT uint32_t SetApplicationPath(char *out, int32_t size)
{
    if (out == nullptr || size < 1)
        return CORE_FAIL;
    std::string dir = default_install_dir();
    core_copy(out, (size_t)size, dir);
    set_path(g_InstallationDir, dir);
    return 0;
}

// Looks for the provider file under the installation directory's data folder, then in /tmp, then
// in the working directory. A hit in the first two keeps g_InstallationDir, a hit in the third
// moves it there, and a miss everywhere resets it to the default and returns 270. Since it can
// change the directory, it must run before the file names are built.
ZC_EXPORT uint32_t CheckApplicationPath(void)
{
    if (core_file_readable(std::string(g_InstallationDir) + "/data/" + kProviderFile))
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckApplicationPath: Trying /tmp directory");
    if (core_file_readable(fcm::path("/tmp") + "/" + kProviderFile))
        return 0;
    char cwd[CORE_PATH_SIZE];
    // Without a working directory there is nothing more to try, and the check ends with 0 and the
    // directory as it was.
    if (getcwd(cwd, sizeof(cwd)) == nullptr)
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckApplicationPath: Trying %s directory", cwd);
    std::string here = std::string(cwd) + "/" + kProviderFile;
    if (core_file_readable(here)) {
        set_path(g_InstallationDir, cwd);
        return 0;
    }
    WEXOLogMessage(CORE_MSG_ERROR, "Unable to open file '%s' for reading!", here.c_str());
    set_path(g_InstallationDir, default_install_dir());
    return 270;
}

// Derives the names from g_InstallationDir as it stands at the call. The global alias file is the
// exception: it has a fixed place under /etc whatever the installation directory is.
static void build_file_names(bool log)
{
    const char *d = g_InstallationDir;
    join_path(g_WEXOConfigFileName, d, "/", "vgcli.properties");
    join_path(g_MenuConfigFileName, d, "/", "menu.properties");
    join_path(g_WEXOExitCodesFileName, d, "/", "fcwexo-exitcodes.txt");
    join_path(g_FlashVersionCfgFileName, d, "/", "flashcfg.properties");
    set_path(g_GlobalAliasFileName, fcm::path("/etc/agent.properties"));
    join_path(g_AliasFileName, d, "/", "agent.properties");
    if (!log)
        return;
    WEXOLogMessage(CORE_MSG_DEBUG, "SetWEXOPath: g_WEXOConfigFileName=%s", g_WEXOConfigFileName);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetWEXOPath: g_MenuConfigFileName=%s", g_MenuConfigFileName);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetWEXOPath: g_WEXOExitCodesFileName=%s", g_WEXOExitCodesFileName);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetWEXOPath: g_FlashVersionCfgFileName=%s", g_FlashVersionCfgFileName);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetWEXOPath: g_GlobalAliasFileName=%s", g_GlobalAliasFileName);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetWEXOPath: g_AliasFileName=%s", g_AliasFileName);
}

// Runs in a fixed order: clear, store dir, let the check correct it, build names, then parse the
// menu. With a null dir the installation directory is still empty at the check, so the first place
// probed is "/data/". The result is that of the check; an unreadable menu file is only logged.
ZC_EXPORT uint32_t SetAppPath(const char *dir)
{
    InitPath();
    if (dir != nullptr)
        set_path(g_InstallationDir, dir);
    uint32_t rc = CheckApplicationPath();
    build_file_names(true);
    if (BuildAndParseMenuConfigFile(g_MenuConfigFileName) == CORE_FAIL)
        WEXOLogMessage(CORE_MSG_ERROR, "Cannot open/read file (%s)!", g_MenuConfigFileName);
    char cwd[CORE_PATH_SIZE] = {0};
    if (getcwd(cwd, sizeof(cwd)) != nullptr)
        set_path(g_CurrentDir, cwd);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetWEXOPath: Current Dir=%s", g_CurrentDir);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetWEXOPath: exit %d", rc);
    return rc;
}

// Uses the default directory without probing for the provider file, because the local buffer
// always satisfies SetApplicationPath. Unlike SetAppPath it leaves g_CurrentDir empty, and it
// returns 0 even when the menu file cannot be opened.
ZC_EXPORT uint32_t SetWEXOPath(void)
{
    InitPath();
    char dir[CORE_PATH_SIZE];
    if (SetApplicationPath(dir, sizeof(dir)) != 0)
        CheckApplicationPath();
    build_file_names(false);
    BuildAndParseMenuConfigFile(g_MenuConfigFileName);
    return 0;
}

// Nothing is written back to the caller: the result lands in g_InstallationDir, and
// g_WEXOConfigFileName is changed along the way. The size only decides whether the working
// directory may be considered, which takes at least 260.
ZC_EXPORT uint32_t GetAppInstallationDirectory(uint32_t reserved, int32_t size)
{
    if (reserved != 0)
        return CORE_FAIL;
    std::string def = default_install_dir();
    join_path(g_WEXOConfigFileName, def.c_str(), "/", "vgcli.properties");
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAppInstallationDirectory: Default Config File=%s", g_WEXOConfigFileName);
    FILE *f = PrefOpenPreferenceFile(g_WEXOConfigFileName);
    char cwd[CORE_PATH_SIZE] = {0};
    bool have_cwd = size >= CORE_PATH_SIZE && getcwd(cwd, sizeof(cwd)) != nullptr;
    if (f != nullptr) {
        const char *v = PrefGetProperty(f, "node.app.installation.local.directory");
        // A configured directory wins, then the working directory if it was obtained, then the
        // default. The value points into PrefGetProperty's per-thread buffer, so it is copied
        // before another lookup can overwrite it.
        set_path(g_InstallationDir, v != nullptr ? v : (have_cwd ? cwd : def.c_str()));
        PrefClosePreferenceFile(f);
    } else if (have_cwd) {
        // The config name moves to the working directory before the test and stays there even if
        // the file is unreadable and the installation directory falls back to the default.
        join_path(g_WEXOConfigFileName, cwd, "/", "vgcli.properties");
        if (core_file_readable(g_WEXOConfigFileName)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetAppInstallationDirectory: ptr=%s", g_WEXOConfigFileName);
            set_path(g_InstallationDir, cwd);
        } else {
            set_path(g_InstallationDir, def);
        }
    } else {
        set_path(g_InstallationDir, def);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAppInstallationDirectory: Installation Directory=%s", g_InstallationDir);
    return 0;
}

ZC_EXPORT uint32_t SetAppPathInPropertyFile(const char *dir)
{
    FILE *f = PrefOpenPreferenceFile(g_WEXOConfigFileName);
    // A null stream has to stop here, because PrefSetProperty takes null as a request to open
    // "agent.properties" itself and would aim at a different file.
    if (f == nullptr)
        return CORE_FAIL;
    uint32_t rc = PrefSetProperty(f, "node.app.installation.local.directory", dir);
    PrefClosePreferenceFile(f);
    return rc;
}

// Preference file.

ZC_EXPORT FILE *WEXOOpenPreferenceFile(const char *path, int32_t mode)
{
    if (path == nullptr)
        return nullptr;
    static const char *const modes[] = {"r", "r+", "w", "w+", "a", "a+"};
    // Mode 0 reads, 2 to 5 pick "w", "w+", "a" and "a+", and 1 or any number outside 0 to 5 gives
    // "r+". The range test comes before the index, so a negative mode never reaches the array.
    const char *m = mode >= 0 && mode <= 5 && mode != 1 ? modes[mode] : "r+";
    // Only a regular file: a FIFO at the name would hold the open or the
    // read for ever.
    FILE *f = fcm::open_regular_stream(path, true, m);
    if (f == nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "Failed to open preference file (%s).", path);
    return f;
}

// Returns 0 for a file that cannot be opened, a missing key, an empty value and text that does not
// start with a number, so callers cannot tell these from a stored 0. Trailing text is ignored:
// "12abc" gives 12.
ZC_EXPORT int32_t WEXOPreferenceGetKeyValue(const char *key, int32_t mode)
{
    FILE *f = WEXOOpenPreferenceFile(g_WEXOConfigFileName, mode);
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_WARNING, "Unable to open preference file (%s).", g_WEXOConfigFileName);
        return 0;
    }
    int32_t value = 0;
    const char *v = key != nullptr ? PrefGetProperty(f, key) : nullptr;
    if (v != nullptr)
        value = (int32_t)strtol(v, nullptr, 10);
    WEXOLogMessage(CORE_MSG_DEBUG, "Config file=%s Key=%s Value=%d", g_WEXOConfigFileName, key ? key : "", value);
    PrefClosePreferenceFile(f);
    return value;
}

ZC_EXPORT uint32_t WEXOPreferenceSetKeyValue(const char *key, int32_t value)
{
    if (key == nullptr)
        return CORE_FAIL;
    // Enough for the longest value, "-2147483648", which takes 11 characters and a terminator.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    FILE *f = PrefOpenPreferenceFile(g_WEXOConfigFileName);
    if (f == nullptr)
        return CORE_FAIL;
    uint32_t rc = PrefSetProperty(f, key, text);
    PrefClosePreferenceFile(f);
    return rc;
}

// When given, out must hold CORE_PREF_VALUE_SIZE bytes. The result is 1 for a null stream and
// CORE_FAIL for a null or absent key or a failed read.
ZC_EXPORT uint32_t WEXOPrefGetProperty(FILE *stream, const char *key, char *out)
{
    if (stream == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOPrefGetProperty: preferenceFile == NULL");
        return 1;
    }
    if (key == nullptr)
        return CORE_FAIL;
    std::string value;
    switch (core_pref_lookup(stream, key, &value)) {
    case CORE_PREF_VALUE:
        if (out != nullptr)
            core_copy(out, CORE_PREF_VALUE_SIZE, value);
        return 0;
    // The key is there but has no value. This also counts as success, yet out is not written, so a
    // caller that must notice it should preset out.
    case CORE_PREF_NO_VALUE:
        return 0;
    case CORE_PREF_READ_ERROR:
        WEXOLogMessage(CORE_MSG_DEBUG, "PrefGetProperty: Failed to read preference file.");
        return CORE_FAIL;
    default:
        return CORE_FAIL;
    }
}

// Returns 1 for a null stream or a non-empty file whose last byte is not a line feed; an empty
// file passes with 0. The caller's position is put back at the end, since the test itself moves
// it.
ZC_EXPORT uint32_t CheckFile(FILE *stream, const char *name, uint32_t)
{
    if (stream == nullptr)
        return 1;
    long pos = ftell(stream);
    uint32_t rc = 0;
    if (fseek(stream, 0, SEEK_END) == 0 && ftell(stream) > 0) {
        if (fseek(stream, -1, SEEK_END) != 0 || fgetc(stream) != '\n') {
            WEXOLogMessage(CORE_MSG_DEBUG, "Missing newline at end of file %s\n", name ? name : "");
            rc = 1;
        }
    }
    if (pos >= 0)
        fseek(stream, pos, SEEK_SET);
    return rc;
}

// The file is read and replaced under the writers' lock; a missing one is
// made by the rewrite.
static uint32_t set_property(const char *path, const char *key, const char *value, bool overwrite)
{
    // The lock lasts until return, so no other writer that uses it can change the file between the
    // read and the replacement. Asking for creation lets a missing file be locked too, in which
    // case stream() is null.
    CorePrefLock lock(path, true);
    if (!lock.locked()) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to open preference file (%s)!", path);
        WEXOLogMessage(CORE_MSG_DEBUG, "Now open the pref file for writing - mode...");
        return 1;
    }
    std::vector<std::string> lines;
    // The result is ignored; the call only leaves a debug line. core_pref_rewrite supplies the
    // missing line feed itself when it appends a new key.
    if (lock.stream() != nullptr)
        CheckFile(lock.stream(), path, 0);
    // With no stream the line list stays empty and the rewrite yields just "key=value". A failed
    // read must return before the replacement, which would otherwise drop the lines that were not
    // read.
    if (lock.stream() != nullptr && !core_read_lines(lock.stream(), &lines)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Failed to read preference file %s!", path);
        return 2;
    }
    // The new content replaces the file in one step.
    uint32_t rc = lock.replace(core_pref_rewrite(lines, key, value, overwrite));
    if (rc == 1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to open preference file (%s).", path);
        return 1;
    }
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Failed to write to preference file!");
        return 3;
    }
    return 0;
}

// A zero overwrite keeps a value that is already there: setting a to 2 on "a=1" leaves "a=1",
// while an absent key is still added. Otherwise each line of that key gets the new value. Returns
// 1 for a null argument or when the file cannot be locked or its replacement created, 2 for a
// failed read, and 3 for a refused text or failed write.
ZC_EXPORT uint32_t WEXOPrefSetProperty(const char *path, const char *key, const char *value, uint32_t overwrite)
{
    if (path == nullptr || key == nullptr || value == nullptr)
        return 1;
    // A value WEXOPrefGetProperty could not give back whole is refused.
    if (key[0] == '\0' || !core_pref_text_ok(key) || !core_pref_text_ok(value) ||
        strlen(value) >= CORE_PREF_VALUE_SIZE) {
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOPrefSetProperty: Invalid key or value for (%s)!", key);
        return 3;
    }
    return core_guarded(3, [&] { return set_property(path, key, value, overwrite != 0); });
}

// Option table of "menu.properties".

ZC_EXPORT uint32_t BuildAndParseMenuConfigFile(const char *path)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "BuildAndParseMenuConfigFile: menufile=%s", path ? path : "");
    FILE *f = path != nullptr ? fopen(path, "r") : nullptr;
    if (f == nullptr)
        return CORE_FAIL;
    uint32_t n = 0;
    char line[512];
    while (fgets(line, sizeof(line), f) != nullptr) {
        size_t i = 0;
        // This scan only decides whether the line is blank or a comment. The name is still cut
        // from the start of the line, so leading spaces remain part of it.
        while (i < 100 && line[i] != '\0' && isspace((unsigned char)line[i]))
            i++;
        if (line[i] == '\0' || line[i] == '#' || line[i] == ';')
            continue;
        if (n == CORE_PARSER_RECORDS) {
            // The count can thus be one more than the table holds, which is why the readers below
            // also test against CORE_PARSER_RECORDS.
            n++; // the 61st line is read and dropped
            break;
        }
        ParserConfigRecord *r = &ParserConfig[n];
        char *save = nullptr;
        char *tok = strtok_r(line, "=\r\n\t", &save);
        // A line made of separators alone, such as "=", has no name and uses up no record.
        if (tok == nullptr)
            continue;
        core_copy(r->Name, sizeof(r->Name), tok);
        // The last field wins, so "opt=1=3" stores 3. A name with no field after it keeps the
        // UserValue the record already had.
        for (tok = strtok_r(nullptr, "=\r\n\t", &save); tok != nullptr; tok = strtok_r(nullptr, "=\r\n\t", &save))
            r->UserValue = (int32_t)strtol(tok, nullptr, 10);
        r->Index = n;
        WEXOLogMessage(CORE_MSG_DEBUG, "BuildAndParseMenuConfigFile: line=%d Name=%s value=%d", n, r->Name, r->UserValue);
        n++;
    }
    fclose(f);
    WEXOLogMessage(CORE_MSG_DEBUG, "BuildAndParseMenuConfigFile: return line count=%d", n);
    return n;
}

// The count is the parser's result. The search begins at record 1, so the first entry is never
// matched and a count below 2 leaves nothing to search. The -1 for an unknown name looks the same
// as a stored -1.
ZC_EXPORT int32_t GetCommandLineOptionStatus(const char *name, uint32_t count)
{
    if (name == nullptr || count < 2)
        return -1;
    for (uint32_t i = 1; i < count && i < CORE_PARSER_RECORDS; i++)
        if (striscmp(ParserConfig[i].Name, name) == 0)
            return ParserConfig[i].UserValue;
    return -1;
}

// Covers the same records as the lookup above, from 1 up to the smaller of count and the table
// size. DefaultValue is printed as it stands in the table, since the parser does not set it.
ZC_EXPORT void PrintCommandLineOptionStatus(uint32_t count)
{
    for (uint32_t i = 1; i < count && i < CORE_PARSER_RECORDS; i++) {
        debugPrint(4, "Index: %d", ParserConfig[i].Index);
        debugPrint(4, "Names: %s", ParserConfig[i].Name);
        debugPrint(4, "Default Value: %d", ParserConfig[i].DefaultValue);
        debugPrint(4, "User Value: %d", ParserConfig[i].UserValue);
    }
}

// Opens the file with mode 0, for reading. A missing file or key gives 0, the same as an explicit
// 0.
ZC_EXPORT int32_t Get_Capability_Mask_Config_Option(void)
{
    return WEXOPreferenceGetKeyValue("node.cna.config.capmask.enable", 0);
}

// Returns 10 unless the property names another key. When given, out must hold CORE_PREF_VALUE_SIZE
// bytes; it receives the raw text, and only if the property has a value.
ZC_EXPORT uint32_t GetAsciiAbortConfigKey(char *out)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAsciiAbortConfigKey: Enter...");
    uint32_t key = 10;
    FILE *f = WEXOOpenPreferenceFile(g_WEXOConfigFileName, 0);
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_WARNING, "Unable to open preference file (%s).", g_WEXOConfigFileName);
    } else {
        const char *v = PrefGetProperty(f, "node.app.diag.ascii.abortkey");
        if (v != nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetAsciiAbortConfigKey: Key=%s", v);
            // "CR" in any letter case keeps the starting 10. Otherwise the first byte below 128 is
            // the key, taken as a character and not as a number: "x" gives 120, and "27" gives 50,
            // the code of '2'.
            if (strcasecmp(v, "CR") != 0) {
                for (const char *p = v; *p != '\0'; p++) {
                    if ((unsigned char)*p < 128) {
                        key = (unsigned char)*p;
                        break;
                    }
                }
            }
            if (out != nullptr)
                core_copy(out, CORE_PREF_VALUE_SIZE, v);
        }
        PrefClosePreferenceFile(f);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAsciiAbortConfigKey: Ascii Key = 0x%x (%d)\n", key, key);
    return key;
}
