// The EDIF commands' frame (the configuration directory, the file read
// into a list, the one result message, the write-back and service
// reload), the display commands and the remote-port and shared-secret
// group commands.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../core/core.h"
#include "edif_frame.h"
#include "edif_names.h"

namespace edif {

ConfigFile::ConfigFile()
{
    has_path = edif_config_file(path, sizeof(path));
    if (!has_path)
        snprintf(path, sizeof(path), "/%s", EDIF_CONF_FILE);
}

uint32_t ConfigFile::read()
{
    if (!has_path)
        return EDIF_NOT_OPENED;
    uint32_t rc = CoreEDifConfigCreateListFromFile(&head, path);
    if (rc == EDIF_READ_OK)
        CoreEDifConfigDisplay(head);
    else if (rc == EDIF_UNWRITABLE && bXmlOutPut == 0)
        print("Config file %s holds a line that would not read back the same once written (line %u)!", path,
              edif_unwritable_line());
    return rc;
}

void print(const char *fmt, ...)
{
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof(line), fmt, ap);
    va_end(ap);
    tavpPrint(line);
}

uint32_t fail(uint32_t status, const char *fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text[0] != '\0' ? text : nullptr, 0, 1, 1);
    else if (text[0] != '\0')
        tavpPrint(text);
    return status;
}

uint32_t apply(ConfigFile &f, const char *write_failure)
{
    if (CoreEDifConfigWriteToFile(f.head, f.path) != 1)
        return fail(EDIF_ST_FAILED, "%s", write_failure);
    if (CoreRestartStrongSwanService() == 0) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
        else
            tavpPrint("Configuration updated. System reboot not required.");
        return EDIF_ST_OK;
    }
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 1, 1, 1);
    else
        tavpPrint("Configuration updated. Please reboot the system or restart strongswan service for the change to "
                  "take effect.");
    return EDIF_ST_RELOAD_FAILED;
}

std::string member_line(const EDifConfigEntry *e)
{
    std::string name(e->name);
    name.erase(0, name.find_first_not_of(" \t"));
    if (e->kind == EDIF_KIND_COMMENT)
        return name + ": " + edif_safe(e->svalue != nullptr ? e->svalue : "");
    bool secret = CoreIsSharedSecretGroupMemberStr(name.c_str()) != 0;
    std::string value = e->kind == EDIF_KIND_INTEGER ? std::to_string(e->ivalue)
                                                     : edif_safe(e->svalue != nullptr ? e->svalue : "", secret);
    const char *suffix = e->mode == EDIF_READ_ONLY ? " (RO)" : e->mode != EDIF_ACTIVE ? " (*)" : "";
    return name + ": " + value + suffix;
}

void print_member(const EDifConfigEntry *e)
{
    if (e != nullptr)
        tavpPrint(member_line(e).c_str());
}

void banner(const char *title, size_t width)
{
    std::string line(width, '-');
    tavpPrint(line.c_str());
    tavpPrint(title);
    tavpPrint(line.c_str());
}

int32_t current_value(const EDifConfigEntry *e, int32_t fallback)
{
    if (e == nullptr)
        return fallback;
    if (e->kind == EDIF_KIND_INTEGER)
        return e->ivalue;
    if (e->kind == EDIF_KIND_TEXT && e->svalue != nullptr)
        return (int32_t)strtol(e->svalue, nullptr, 10);
    return fallback;
}

uint32_t for_each_record(uint32_t (*run)(EConfigParamEntry *))
{
    PrintEConfigParametersList();
    uint32_t status = EDIF_ST_INVALID;
    for (EConfigParamEntry *r = GetEConfigParameterList(); r != nullptr; r = r->next)
        status = run(r);
    DeleteEConfigParametersList();
    return status;
}

} // namespace edif

using namespace edif;

bool edif_config_file(char *out, size_t size)
{
    const char *dir = CoreGetEDiffConfigPath();
    if (out == nullptr || size == 0)
        return false;
    out[0] = '\0';
    if (dir == nullptr || dir[0] == '\0')
        return false;
    snprintf(out, size, "%s/%s", dir, EDIF_CONF_FILE);
    return true;
}

// The configuration directory.

ZC_EXPORT uint32_t WEXOSetEDiffConfigPath(void)
{
    const char *prefs = WEXOGetConfigFileName();
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOSetEDiffConfigPath: config file=%s", prefs != nullptr ? prefs : "");
    FILE *f = WEXOOpenPreferenceFile(prefs, 0);
    if (f == nullptr)
        return CORE_FAIL;
    static const char *const kKeys[] = {"node.agent.edif.config.path", "node.agent.edif.source.path"};
    uint32_t rc = CORE_FAIL;
    for (const char *key : kKeys) {
        char value[CORE_PREF_VALUE_SIZE + 4] = {0};
        uint32_t found = WEXOPrefGetProperty(f, key, value);
        size_t n = strlen(value);
        // A value the preference reader may have cut, or longer than the
        // directory buffer holds, is refused, not cut; an empty one names
        // no directory.
        if (found != 0 || n == 0 || n >= CORE_PREF_VALUE_SIZE - 1 || n >= EDIF_PATH_SIZE) {
            rc = found != 0 ? found : CORE_FAIL;
            continue;
        }
        char file[EDIF_PATH_SIZE + 32];
        snprintf(file, sizeof(file), "%s/%s", value, EDIF_CONF_FILE);
        struct stat st;
        if (stat(file, &st) != 0) {
            rc = CORE_FAIL;
            continue;
        }
        rc = S_ISREG(st.st_mode) && CoreSetEDiffConfigPath(value) == 0 ? 0 : CORE_FAIL;
        break;
    }
    PrefClosePreferenceFile(f);
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOSetEDiffConfigPath: EDif config path=%s", CoreGetEDiffConfigPath());
    return rc;
}

ZC_EXPORT uint32_t TestEDiffConfig(void)
{
    ConfigFile f;
    return f.read();
}

// Display commands.

namespace {

const char kUnreadable[] = "Error reading confile file (%s)!";

// The members a display's first record selects: its name, or all of the
// display's members for the word that names them all.
std::vector<const char *> selection(const char *name, const char *all, std::initializer_list<const char *> members)
{
    std::vector<const char *> out;
    for (const char *m : members)
        if (striscmp(name, all) == 0 || striscmp(name, m) == 0)
            out.push_back(m);
    return out;
}

// A display's file and the parameter list's first record, whose name
// selects the members; an unreadable file or no record is reported.
bool open_display(ConfigFile &f, const EConfigParamEntry *rec, EConfigParamEntry **first)
{
    *first = GetEConfigParameterList();
    if (f.read() == EDIF_READ_OK && *first != nullptr && rec != nullptr)
        return true;
    print(kUnreadable, f.path);
    return false;
}

// The first entry of the level with that name: the group a display shows.
EDifConfigEntry *first_named(EDifConfigEntry *head, const char *name, int16_t level)
{
    int16_t pos = 0;
    return configGetGroupIndex(head, name, nullptr, level, &pos);
}

// The remote-port and rekey displays: the members of the first group
// named by the record, each looked up once.
uint32_t group_display(EConfigParamEntry *rec, int16_t level, std::initializer_list<const char *> members,
                       bool remote)
{
    ConfigFile f;
    EConfigParamEntry *first = nullptr;
    if (!open_display(f, rec, &first))
        return EDIF_ST_UNREADABLE;
    banner(rec->group, 28);
    uint32_t status = EDIF_ST_NOTHING;
    std::string tried = first->name;
    if (first_named(f.head, rec->group, level) != nullptr)
        for (const char *m : selection(first->name, "all", members)) {
            tried = m;
            int16_t pos = 0;
            EDifConfigEntry *e = configSearchGroupEntry(f.head, rec->group, m, level, &pos);
            if (e != nullptr) {
                print_member(e);
                status = EDIF_ST_OK;
            }
        }
    if (status != EDIF_ST_OK) {
        if (remote)
            print("Parameters not found (%s %s)!", rec->group, tried.c_str());
        else
            print("Parameter not found (%s)!", tried.c_str());
    }
    return status;
}

} // namespace

ZC_EXPORT uint32_t DisplayEDifConfigAuthElsLoadOption(EConfigParamEntry *rec, int16_t level)
{
    ConfigFile f;
    EConfigParamEntry *first = nullptr;
    if (!open_display(f, rec, &first))
        return EDIF_ST_UNREADABLE;
    banner(rec->group, 28);
    uint32_t status = EDIF_ST_NOTHING;
    for (const char *m : selection(first->name, "auth-els", {"load", "send_thread_count", "vmware"})) {
        int16_t pos = 0;
        EDifConfigEntry *e = configSearchGroupEntry(f.head, m, m, level, &pos);
        if (e == nullptr)
            continue;
        status = EDIF_ST_OK;
        if (strcmp(m, "send_thread_count") == 0 && e->kind != EDIF_KIND_INTEGER)
            print(e->kind == EDIF_KIND_COMMENT ? "Send Thread Count: %s (N/A)" : "Send Thread Count: %s",
                  e->svalue != nullptr ? e->svalue : "");
        else
            print_member(e);
    }
    return status;
}

ZC_EXPORT uint32_t DisplayEDifConfigRemotePortOption(EConfigParamEntry *rec, int16_t level)
{
    return rec != nullptr ? group_display(rec, level, {"wwpn", "wwpn_separator"}, true) : EDIF_ST_INVALID;
}

ZC_EXPORT uint32_t DisplayEDifConfigRekeyOption(EConfigParamEntry *rec, int16_t level)
{
    return rec != nullptr ? group_display(rec, level,
                                          {"reauth_time", "rekey_time", "reauth_rekey_jitter", "ike_auth_direct_child"},
                                          false)
                          : EDIF_ST_INVALID;
}

ZC_EXPORT uint32_t DisplayEDifConfigSharedSecretKeyOption(EConfigParamEntry *rec, int16_t level)
{
    ConfigFile f;
    EConfigParamEntry *first = nullptr;
    if (!open_display(f, rec, &first))
        return EDIF_ST_UNREADABLE;
    if (striscmp(first->name, "all") == 0)
        core_copy(first->name, sizeof(first->name), first->group);
    uint32_t status = EDIF_ST_NOTHING;
    for (EDifConfigEntry *g = f.head; g != nullptr; g = g->next) {
        if (g->level != level || g->kind != EDIF_KIND_GROUP || striscmp(g->name, first->name) != 0)
            continue;
        banner(g->name, 37);
        int16_t pos = 0;
        EDifConfigEntry *e = configSearchGroupEntry(f.head, g->name, "shared_secret", level, &pos);
        if (e == nullptr) {
            tavpPrint("shared_secret: ");
            status = EDIF_ST_INVALID;
        } else {
            print_member(e);
            status = EDIF_ST_OK;
        }
    }
    return status;
}

ZC_EXPORT uint32_t DisplayEDifConfigAlgorithmGroup(EConfigParamEntry *rec, int16_t level)
{
    ConfigFile f;
    EConfigParamEntry *first = nullptr;
    if (!open_display(f, rec, &first))
        return EDIF_ST_UNREADABLE;
    banner(rec->group, 28);
    EDifConfigEntry *e = nullptr;
    if (CoreIsAlgorithmConfigGroupMemberStr(first->name)) {
        EDifConfigEntry *g = first_named(f.head, first->name, level);
        if (g != nullptr)
            e = configSearch(f.head, first->name, level, g->index);
    }
    if (e == nullptr || (e->kind != EDIF_KIND_TEXT && e->kind != EDIF_KIND_INTEGER)) {
        tavpPrint("Parameter key name invalid!");
        return EDIF_ST_NOTHING;
    }
    if (e->kind == EDIF_KIND_TEXT)
        print("%s: %s%s", e->name, e->svalue != nullptr ? e->svalue : "", e->mode != EDIF_ACTIVE ? " (*)" : "");
    else
        print_member(e);
    return EDIF_ST_OK;
}

ZC_EXPORT uint32_t CmdLineDisplayEDifRemoteGroup(void)
{
    PrintEConfigParametersList();
    uint32_t status = EDIF_ST_INVALID;
    for (EConfigParamEntry *r = GetEConfigParameterList(); r != nullptr; r = r->next) {
        switch (r->groupid) {
        case 1:
            status = DisplayEDifConfigAuthElsLoadOption(r, EDIF_LEVEL_AUTH_ELS);
            break;
        case 2:
            status = DisplayEDifConfigRemotePortOption(r, EDIF_LEVEL_REMOTE);
            break;
        case 4:
            status = DisplayEDifConfigRekeyOption(r, EDIF_LEVEL_REKEY);
            break;
        case 6:
            status = DisplayEDifConfigSharedSecretKeyOption(r, EDIF_LEVEL_SECRET);
            break;
        case 8:
            status = DisplayEDifConfigAlgorithmGroup(r, EDIF_LEVEL_ALGORITHM);
            break;
        default:
            break;
        }
    }
    DeleteEConfigParametersList();
    return status;
}

ZC_EXPORT uint32_t GetEDifConfigAlgorithmKeyInfo(const char *name, char *buf, uint32_t size)
{
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return EDIF_ST_UNREADABLE;
    EDifConfigEntry *g = first_named(f.head, name, EDIF_LEVEL_ALGORITHM);
    EDifConfigEntry *e = g != nullptr ? configSearch(f.head, name, EDIF_LEVEL_ALGORITHM, g->index) : nullptr;
    if (e == nullptr)
        return EDIF_ST_NOTHING;
    if (e->kind == EDIF_KIND_INTEGER) {
        snprintf(buf, size, "%d", e->ivalue);
    } else if (e->kind == EDIF_KIND_TEXT || e->kind == EDIF_KIND_COMMENT) {
        core_copy(buf, size, e->svalue != nullptr ? e->svalue : "");
    } else {
        return EDIF_ST_INVALID;
    }
    return EDIF_ST_OK;
}

// Remote-port and shared-secret groups.

ZC_EXPORT uint32_t AddEDifCfgRemotePort(const char *wwpn)
{
    if (!edif_wwpn_ok(wwpn))
        return fail(EDIF_ST_INVALID, "Invalid wwpn (%s)!", edif_safe(wwpn).c_str());
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return fail(EDIF_ST_FAILED, "Unable to update config!");
    if (configFindDuplicateStringValue(f.head, wwpn, EDIF_LEVEL_REMOTE) != 0)
        return fail(EDIF_ST_INVALID, "Duplicate remote port (wwpn=%s)!", wwpn);
    int16_t pos = 0;
    EDifConfigEntry *place = configGetDisabledRemotesGroupIndex(f.head, "remote_", nullptr, EDIF_LEVEL_REMOTE, &pos);
    if (place == nullptr)
        place = configGetDisabledRemotesGroupIndex(f.head, "disabled_remotes", nullptr, EDIF_LEVEL_REMOTES, &pos);
    // A file without a place for remote ports is left as it is.
    if (place == nullptr)
        return fail(EDIF_ST_FAILED, "Unable to update config!");
    char name[32];
    snprintf(name, sizeof(name), "remote_%d", place->remote);
    if (configValidateGroupName(f.head, name, EDIF_LEVEL_REMOTE) == 0)
        return fail(EDIF_ST_INVALID, "Duplicate remote port (%s)!", name);
    static const struct {
        const char *name;
        uint16_t kind;
        const char *value;
    } kGroup[] = {{nullptr, EDIF_KIND_GROUP, nullptr},
                  {"{", EDIF_KIND_GROUP, nullptr},
                  {"# WWPN of remote port", EDIF_KIND_COMMENT, nullptr},
                  {"wwpn", EDIF_KIND_TEXT, nullptr},
                  {"# WWPN separated by: .:-", EDIF_KIND_COMMENT, nullptr},
                  {"wwpn_separator", EDIF_KIND_TEXT, ".:-"},
                  {"}", EDIF_KIND_GROUP, nullptr}};
    EDifConfigEntry *at = place;
    for (const auto &row : kGroup) {
        at = configInsert(at, row.name != nullptr ? row.name : name, EDIF_LEVEL_REMOTE, row.kind,
                          (int16_t)(at->index + 1));
        if (at == nullptr)
            return fail(EDIF_ST_FAILED, "Unable to update config!");
        if (row.kind == EDIF_KIND_TEXT && __CoreConfigSetString(&at, row.value != nullptr ? row.value : wwpn,
                                                                 EDIF_ACTIVE) != 1)
            return fail(EDIF_ST_FAILED, "Unable to update config!");
    }
    CoreEDifConfigResyncList(&f.head);
    CoreEDifConfigDisplay(f.head);
    return apply(f, "Unable to update config!");
}

ZC_EXPORT uint32_t DeleteEDifCfgRemotePort(const char *name, const char *wwpn)
{
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return fail(EDIF_ST_UNREADABLE, "Unable to read config file. Command aborted!");
    if (name == nullptr || configValidateGroupName(f.head, name, EDIF_LEVEL_REMOTE) != 0)
        return fail(EDIF_ST_FAILED, "Remote name %s not found. Command aborted!", name != nullptr ? name : "");
    const char *given = wwpn != nullptr ? wwpn : "";
    int16_t pos = 0;
    EDifConfigEntry *member = configSearchGroupEntry(f.head, name, "wwpn", EDIF_LEVEL_REMOTE, &pos);
    if (member == nullptr)
        return fail(EDIF_ST_FAILED, "Remote wwpn %s not found. Command aborted!", given);
    std::string stored(member->svalue != nullptr ? member->svalue : "");
    stored.erase(0, stored.find_first_not_of(" \t"));
    if (striscmp(stored.c_str(), given) != 0)
        return fail(EDIF_ST_FAILED, "Incorrect wwpn %s. Command aborted!", given);
    CoreEDifConfigResyncList(&f.head);
    EDifConfigEntry *header = configGetGroupIndex(f.head, name, "wwpn", EDIF_LEVEL_REMOTE, &pos);
    // The group runs from its header through its matching closing brace.
    std::vector<int16_t> doomed;
    int32_t depth = 0;
    for (EDifConfigEntry *e = header; e != nullptr; e = e->next) {
        if (e != header && depth == 0 && e->kind == EDIF_KIND_GROUP && e->name[0] != '{')
            break;
        doomed.push_back(e->index);
        if (e->kind == EDIF_KIND_GROUP && e->name[0] == '{')
            depth++;
        else if (e->kind == EDIF_KIND_GROUP && e->name[0] == '}' && --depth <= 0)
            break;
    }
    for (int16_t index : doomed) {
        EDifConfigEntry *e = configDelete(&f.head, name, nullptr, index);
        CoreEDifConfigDestroyList(&e);
    }
    CoreEDifConfigResyncList(&f.head);
    CoreEDifConfigDisplay(f.head);
    return apply(f, "Unable to update config!");
}

ZC_EXPORT uint32_t AddEDifCfgSharedSecretGroup(const char *secret)
{
    if (!edif_text_ok("shared_secret", secret, EDIF_LEVEL_SECRET))
        return fail(EDIF_ST_INVALID, "Invalid shared secret. Command aborted!");
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return fail(EDIF_ST_UNREADABLE, "Unable to read config file. Command aborted!");
    int16_t pos = 0;
    if (configSearchGroupEntry(f.head, "shared_secret_1", "shared_secret", EDIF_LEVEL_SECRET, &pos) != nullptr)
        return fail(EDIF_ST_FAILED, "Shared secret group already exist. Command aborted!");
    if (configValidateGroupName(f.head, "shared_secret_1", EDIF_LEVEL_SECRET) == 0)
        return EDIF_ST_INVALID;
    // The auth-els block's closing brace moves behind the new section.
    EDifConfigEntry *closing = nullptr;
    for (EDifConfigEntry *e = f.head; e != nullptr; e = e->next)
        if (e->kind == EDIF_KIND_GROUP && e->name[0] == '}')
            closing = e;
    if (closing != nullptr) {
        EDifConfigEntry *e = configDelete(&f.head, nullptr, nullptr, closing->index);
        CoreEDifConfigDestroyList(&e);
    }
    static const struct {
        const char *name;
        int16_t level;
        uint16_t kind;
    } kSection[] = {{"shared_secret_config", 6, EDIF_KIND_GROUP},
                    {"{", 6, EDIF_KIND_GROUP},
                    {"shared_secret_1", 7, EDIF_KIND_GROUP},
                    {"{", 7, EDIF_KIND_GROUP},
                    {"# Shared key between initiator and target", 7, EDIF_KIND_COMMENT},
                    {"shared_secret", 7, EDIF_KIND_TEXT},
                    {"}", 7, EDIF_KIND_GROUP},
                    {"}", 6, EDIF_KIND_GROUP},
                    {"}", 1, EDIF_KIND_GROUP}};
    int16_t index = (int16_t)configGetConfigListSize(f.head);
    for (const auto &row : kSection) {
        if (strcmp(row.name, "}") == 0 && row.level == 1 && closing == nullptr)
            break;
        if (configAdd(&f.head, row.name, row.level, row.kind, index) != 1)
            return fail(EDIF_ST_FAILED, "Unable to update config!");
        if (row.kind == EDIF_KIND_TEXT &&
            CoreEDifConfigSetString(f.head, row.name, secret, row.level, index, EDIF_ACTIVE) != 1)
            return fail(EDIF_ST_FAILED, "Unable to update config!");
        index++;
    }
    CoreEDifConfigResyncList(&f.head);
    CoreEDifConfigDisplay(f.head);
    return apply(f, "Unable to update config!");
}

namespace {

uint32_t add_remote(EConfigParamEntry *r)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "CmdLineAddEDifRemoteGroup: name=%s", r->name);
    return AddEDifCfgRemotePort(r->svalue);
}

uint32_t delete_remote(EConfigParamEntry *r) { return DeleteEDifCfgRemotePort(r->name, r->svalue); }

uint32_t add_secret(EConfigParamEntry *r)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "CmdLineAddEDifSharedSecretGroup: a shared secret was given");
    return AddEDifCfgSharedSecretGroup(r->svalue);
}

} // namespace

ZC_EXPORT uint32_t CmdLineAddEDifRemoteGroup(void) { return for_each_record(add_remote); }
ZC_EXPORT uint32_t CmdLineDeleteEDifRemoteGroup(void) { return for_each_record(delete_remote); }
ZC_EXPORT uint32_t CmdLineAddEDifSharedSecretGroup(void) { return for_each_record(add_secret); }
