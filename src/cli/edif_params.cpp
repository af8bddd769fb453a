// The EDIF security configuration parameters: word maps, value checks and
// the parsed parameter list. A parameter's value may be a shared secret:
// values are never logged, and a secret never reaches a message.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "../conffiles/edif_names.h"
#include "cli_parse.h"
#include "edif_params.h"

EConfigParamEntry *g_EConfigParametersList = nullptr;

namespace {

constexpr uint32_t kEdifFailure = 225;

enum Op : uint32_t { List = 0, Add = 1, Delete = 2, Set = 3 };

struct WordMap {
    const char *word;
    const char *result;
};

// The last result of a map: a copy, so it outlives the caller's text.
struct Remembered {
    char text[EDIF_TEXT_SIZE] = {};
    const char *keep(const char *t)
    {
        core_copy(text, sizeof(text), t);
        return text;
    }
};

const char *map_word(const WordMap *rows, size_t n, const char *word, Remembered &last)
{
    if (word == nullptr)
        return last.text;
    for (size_t i = 0; i < n; i++)
        if (striscmp(word, rows[i].word) == 0)
            return last.keep(rows[i].result);
    return last.keep(word);
}

template <size_t N>
const char *map_word(const WordMap (&rows)[N], const char *word, Remembered &last)
{
    return map_word(rows, N, word, last);
}

constexpr WordMap kGroups[] = {{"auth", "auth-els"},
                               {"remotes", "disabled_remotes"},
                               {"rekey", "rekey_config"},
                               {"shared_secret", "shared_secret_config"},
                               {"encryption", "algorithm_config"}};
constexpr WordMap kSubGroups[] = {{"auth", "auth-els"},
                                  {"remotes", "remote_"},
                                  {"rekey", "rekey_1"},
                                  {"sharedsecret", "shared_secret_"},
                                  {"encryption", "algorithm_config"}};
constexpr WordMap kKeys[] = {
    {"-load", "load"},
    {"/load", "load"},
    {"-vmware", "vmware"},
    {"/vmware", "vmware"},
    {"-lchkr", "activate_mutex_checker"},
    {"/lchkr", "activate_mutex_checker"},
    {"-separator", "wwpn_separator"},
    {"/separator", "wwpn_separator"},
    {"-wwpn", "wwpn"},
    {"/wwpn", "wwpn"},
    {"-keysize", "key_size"},
    {"/keysize", "key_size"},
    {"-reauthtime", "reauth_time"},
    {"/reauthtime", "reauth_time"},
    {"-rekeytime", "rekey_time"},
    {"/rekeytime", "rekey_time"},
    {"-secretkey", "shared_secret"},
    {"/secretkey", "shared_secret"},
    {"-reauth_retry_time", "reauth_retry_time"},
    {"/reauth_retry_time", "reauth_retry_time"},
    {"-jittertime", "reauth_rekey_jitter"},
    {"/jittertime", "reauth_rekey_jitter"},
    {"-ikeauth", "ike_auth_direct_child"},
    {"/ikeauth", "ike_auth_direct_child"},
    {"-esp", "esp_proposal"},
    {"/esp", "esp_proposal"},
    {"-ike", "ike_proposal"},
    {"/ike", "ike_proposal"},
    {"-gmac", "disable_encryption"},
    {"/gmac", "disable_encryption"},
};
constexpr WordMap kMembers[] = {
    {"-load", "load"},
    {"/load", "load"},
    {"-vmware", "vmware"},
    {"/vmware", "vmware"},
    {"-separator", "wwpn_separator"},
    {"/separator", "wwpn_separator"},
    {"-wwpn", "wwpn"},
    {"/wwpn", "wwpn"},
    {"-reauthtime", "reauth_time"},
    {"-rekeytime", "rekey_time"},
    {"-secretkey", "shared_secret"},
    {"-jittertime", "reauth_rekey_jitter"},
    {"-ikeauth", "ike_auth_direct_child"},
    {"-esp", "esp_proposal"},
    {"-ike", "ike_proposal"},
};
constexpr WordMap kMemberGroups[] = {
    {"load", "auth-els"},
    {"vmware", "auth-els"},
    {"activate_mutex_checker", "auth-els"},
    {"send_thread_count", "auth-els"},
    {"-wwpn", "remote_"},
    {"wwpn_separator", "remote_"},
    {"key_size", "rekey_1"},
    {"reauth_rekey_jitter", "rekey_1"},
    {"reauth_time", "rekey_1"},
    {"rekey_time", "rekey_1"},
    {"second_keytime", "rekey_1"},
    {"ike_auth_direct_child", "rekey_1"},
    {"disable_encryption", "rekey_1"},
    {"shared_secret", "shared_secret_1"},
    {"esp_proposal", "algorithm_config"},
    {"ike_proposal", "algorithm_config"},
};

Remembered g_last_group, g_last_subgroup, g_last_member, g_last_key, g_last_member_group;

uint32_t fail(char *msg, uint32_t status, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
uint32_t fail(char *msg, uint32_t status, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, CLI_PARSE_MSG_SIZE, fmt, ap);
    va_end(ap);
    bParseErr = 1;
    return status;
}

uint32_t missing(void)
{
    bParseErr = 1;
    return kEdifFailure;
}

// The five groups the configuration has sections for.
bool section_group(const char *g)
{
    return CoreIsAuthElsGroupStr(g) || CoreIsDisabledRemotesGroupStr(g) || CoreIsRekeyConfigGroupStr(g) ||
           CoreIsSharedSecretConfigGroupStr(g) || CoreIsAlgorithmConfigGroupStr(g);
}

bool member_key(const char *k)
{
    return CoreIsAuthElsMemberGroupStr(k) || CoreIsDisabledRemoteGroupMemberStr(k) ||
           CoreIsRekeyConfigGroupMemberStr(k) || CoreIsSharedSecretGroupMemberStr(k) ||
           CoreIsAlgorithmConfigGroupMemberStr(k);
}

bool is_number(const char *v) { return CheckNumber(v) != CORE_FAIL; }
bool one_of(const char *v, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (striscmp(v, w) == 0)
            return true;
    return false;
}

bool param_is(const char *param, const char *bare)
{
    return param != nullptr && (param[0] == '-' || param[0] == '/') && striscmp(param + 1, bare) == 0;
}

// A remote port: a WWPN into the target selector, never all zero.
uint32_t remote_wwpn(const char *value, char *msg, uint32_t op_number)
{
    uint32_t rc = WWNatoi(value, targetWWPortName);
    static const uint8_t kZero[8] = {};
    if (rc != 0 || memcmp(targetWWPortName, kZero, 8) == 0)
        return fail(msg, rc != 0 ? rc : kEdifFailure, "Invalid wwpn (%s)!", value);
    g_CmdOperation = (int32_t)op_number;
    return 0;
}

// The value check of a set; -1 when the parameter has no row.
int64_t check_value(const char *param, const char *value, char *msg, bool refuse_zero_wwpn)
{
    if (param_is(param, "load")) {
        if (one_of(value, {"yes", "no"}) || (is_number(value) && CheckNumber(value) >= 1))
            return 0;
        return fail(msg, kEdifFailure, "Unsupported config load option (%s)!", value);
    }
    if (param_is(param, "wwpn")) {
        if (value[0] == '\0')
            return fail(msg, kEdifFailure, "%s", "Invalid input, wwpn cannot be empty!");
        if (refuse_zero_wwpn)
            return remote_wwpn(value, msg, 212);
        uint32_t rc = WWNatoi(value, targetWWPortName);
        return rc == 0 ? 0 : fail(msg, rc, "Invalid wwpn (%s)!", value);
    }
    if (param_is(param, "separator")) {
        // The separators a world wide name is written with.
        if (one_of(value, {":", ".", "-"}))
            return 0;
        return fail(msg, kEdifFailure, "Invalid wwpn separator (%s)!", value);
    }
    if (param_is(param, "keysize")) {
        if (!is_number(value))
            return fail(msg, CLI_FAIL, "Unsupported key size (%s)!", value);
        if (strcmp(value, "128") == 0 || strcmp(value, "256") == 0)
            return 0;
        return fail(msg, CheckNumber(value), "%s", "Key size must be 128 or 256!");
    }
    static const struct {
        const char *param;
        const char *text;
    } kTimes[] = {{"reauthtime", "Invalid reauth time (%s)!"},
                  {"rekeytime", "Invalid rekey time (%s)!"},
                  {"reauth_retry_time", "Invalid reauth retry time (%s)!"},
                  {"jittertime", "Invalid reauth rekey jitter input (%s)!"}};
    for (const auto &t : kTimes)
        if (param_is(param, t.param)) {
            if (is_number(value))
                return 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            return fail(msg, CLI_FAIL, t.text, value);
#pragma GCC diagnostic pop
        }
    if (param_is(param, "gmac"))
        return one_of(value, {"yes", "no"}) ? 0 : fail(msg, kEdifFailure, "Invalid GMAC mode option (%s)!", value);
    if (param_is(param, "ikeauth")) {
        if (one_of(value, {"true", "false", "yes", "no"}))
            return 0;
        return fail(msg, kEdifFailure, "Unsupported ike auth direct child option (%s)!", value);
    }
    if (param_is(param, "secretkey"))
        return 0;
    bool esp = param_is(param, "esp");
    if (esp || param_is(param, "ike")) {
        g_CmdOperation = 212;
        int32_t rc = esp ? CheckdESPAlgorithmKey(value) : CheckIKEAlgorithmKey(value);
        if (rc == -2)
            return fail(msg, (uint32_t)rc, esp ? "Invalid Esp proposal (%s)!" : "Invalid IKE proposal (%s)!", value);
        if (rc != 0)
            return fail(msg, (uint32_t)rc, "Unsupported esp key (%s)!", value);
        return 0;
    }
    return -1;
}

// A set the group does not take: the parameter is named, and its value
// too unless it is a secret.
uint32_t unsupported_option(const char *param, const char *value, char *msg)
{
    if (CoreIsSharedSecretGroupMemberStr(GetKeyName(param)))
        return fail(msg, kEdifFailure, "Unsupported config option (%s)!", param);
    return fail(msg, kEdifFailure, "Unsupported config option (%s=%s)!", param, value);
}

// The parameters of the value checks.
bool has_row(const char *param)
{
    static const char *const kRows[] = {"load",      "wwpn",       "separator",         "keysize", "reauthtime",
                                        "rekeytime", "reauth_retry_time", "jittertime", "gmac",    "ikeauth",
                                        "secretkey", "esp",        "ike"};
    for (const char *r : kRows)
        if (param_is(param, r))
            return true;
    return false;
}

uint32_t set_value(const char *param, const char *value, char *msg, bool ex)
{
    int64_t rc = check_value(param, value, msg, ex);
    if (rc == -1)
        return unsupported_option(param, value, msg);
    if (rc != 0)
        return (uint32_t)rc;
    g_CmdOperation = 212;
    return 0;
}

// A list: the section's group, then the key asked for in it.
uint32_t parse_list(const char *section, const char *value, char *msg)
{
    if (section[0] == '\0')
        return fail(msg, kEdifFailure, "%s", "Invalid command line input!");
    const char *group = GetGroupName(section);
    if (!section_group(group)) {
        if (CoreIsRemoteMemberGroupStr(section) || CoreIsRekeyMemberGroupStr(section) ||
            CoreIsSharedSecretGroupStr(section)) {
            g_CmdOperation = 211;
            return 0;
        }
        return fail(msg, kEdifFailure, "Unknown parameter name input (%s)!", section);
    }
    bool remotes = CoreIsDisabledRemotesGroupStr(group) != 0;
    const char *key = GetKeyName(value);
    if (striscmp(key, "all") == 0) {
        g_CmdOperation = 210;
        return 0;
    }
    if (remotes)
        return fail(msg, kEdifFailure, "Invalid command line option (%s)!", value);
    if (member_key(key)) {
        g_CmdOperation = 211;
        return 0;
    }
    return fail(msg, kEdifFailure, "Unknown parameter name input (%s)!", value);
}

// What a set in a section's group accepts (the "Ex" form).
bool group_takes(const char *group, const char *param)
{
    auto any = [param](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (param_is(param, w))
                return true;
        return false;
    };
    if (CoreIsRemoteMemberGroupStr(group))
        return any({"wwpn", "separator"});
    if (CoreIsRekeyMemberGroupStr(group))
        return any({"keysize", "reauthtime", "rekeytime", "reauth_retry_time", "jittertime", "ikeauth", "gmac"});
    if (CoreIsSharedSecretGroupStr(group))
        return any({"secretkey"});
    if (CoreIsAlgorithmConfigGroupStr(group))
        return any({"esp", "ike"});
    return false;
}

void copy(char *field, const char *text) { core_copy(field, EDIF_TEXT_SIZE, text != nullptr ? text : ""); }

void append(EConfigParamEntry *e)
{
    EConfigParamEntry **at = &g_EConfigParametersList;
    while (*at != nullptr)
        at = &(*at)->next;
    *at = e;
}

// The groupid and type of a listed section or member group.
bool list_kind(EConfigParamEntry *e)
{
    const char *g = e->group;
    static const struct {
        uint32_t (*test)(const char *);
        uint16_t groupid, type;
    } kKinds[] = {
        {CoreIsAuthElsGroupStr, 1, 4},        {CoreIsDisabledRemotesGroupStr, 2, 6},
        {CoreIsRekeyConfigGroupStr, 4, 6},    {CoreIsSharedSecretConfigGroupStr, 6, 6},
        {CoreIsAlgorithmConfigGroupStr, 8, 6}, {CoreIsRemoteMemberGroupStr, 2, 1},
        {CoreIsRekeyMemberGroupStr, 4, 1},    {CoreIsSharedSecretGroupStr, 6, 1},
    };
    for (const auto &k : kKinds)
        if (k.test(g) != 0) {
            e->groupid = k.groupid;
            e->type = k.type;
            return true;
        }
    return false;
}

// A set's record by the key's group.
bool set_kind(EConfigParamEntry *e, const char *key, const char *group, const char *value, bool ex)
{
    copy(e->name, key);
    copy(e->group, group);
    if (CoreIsAuthElsGroupStr(group)) {
        e->groupid = 1;
        e->type = 4;
        if (ex)
            copy(e->group, key);
        copy(e->svalue, GetKeyName(value));
        return true;
    }
    if (CoreIsRemoteMemberGroupStr(group)) {
        e->groupid = 3;
        e->type = 4;
        if (!ex)
            copy(e->name, "wwpn");
        copy(e->svalue, value);
        return true;
    }
    if (CoreIsRekeyMemberGroupStr(group)) {
        e->groupid = 5;
        if (one_of(key, {"disable_encryption", "ike_auth_direct_child"})) {
            e->type = 4;
            copy(e->svalue, value);
        } else {
            e->type = 2;
            e->ivalue = (int32_t)CheckNumber(value);
        }
        return true;
    }
    if (CoreIsSharedSecretGroupStr(group)) {
        e->groupid = 7;
        e->type = 4;
        copy(e->name, "shared_secret");
        copy(e->svalue, value);
        return true;
    }
    return false;
}

// One record of the list; `section` is null for the short form.
uint32_t add_record(const char *tag, const char *cmd, const char *section, const char *param, const char *value)
{
    EConfigParamEntry *e = static_cast<EConfigParamEntry *>(CoreZMalloc(sizeof(EConfigParamEntry)));
    if (e == nullptr) {
        WEXOLogMessage(CLI_LOG, "%s", CLI_TXT_NO_MEMORY);
        return CLI_ST_NO_MEMORY;
    }
    uint32_t op = GetEDifCmdOption(cmd);
    e->cmd = (uint16_t)op;
    bool ex = section != nullptr;
    bool valid = false;
    if (op == List) {
        copy(e->group, GetGroupName(param));
        copy(e->name, GetKeyName(value));
        copy(e->svalue, e->name);
        valid = list_kind(e);
    } else if (op == Add || op == Delete) {
        char group[EDIF_TEXT_SIZE];
        core_copy(group, sizeof(group), ex ? GetSubGroupName(section) : GetGroupNameFromMember(param));
        bool remote = CoreIsRemoteMemberGroupStr(group) != 0;
        if (remote && ex && !CoreIsDisabledRemoteGroupMemberStr(GetKeyName(param)))
            remote = false;
        copy(e->group, group);
        copy(e->name, group);
        e->type = 4;
        if (remote) {
            e->groupid = 3;
            copy(e->svalue, op == Add ? value : GetKeyName(value));
            valid = true;
        } else if (op == Add && CoreIsSharedSecretGroupStr(group)) {
            e->groupid = 7;
            copy(e->svalue, GetKeyName(value));
            valid = true;
        }
    } else {
        char key[EDIF_TEXT_SIZE], group[EDIF_TEXT_SIZE];
        core_copy(key, sizeof(key), GetKeyName(param));
        core_copy(group, sizeof(group), ex ? GetSubGroupName(section) : GetGroupNameFromMember(key));
        if (ex) {
            WEXOLogMessage(CLI_LOG, "%s: pKeyName=%s", tag, key);
            WEXOLogMessage(CLI_LOG, "%s: pGroupName=%s", tag, group);
        }
        valid = set_kind(e, key, group, value, ex);
    }
    uint32_t rc = 0;
    if (!valid) {
        WEXOLogMessage(CLI_LOG, "%s: Invalid input!", tag);
        CoreFree(e);
        rc = kEdifFailure;
    } else {
        append(e);
    }
    WEXOLogMessage(CLI_LOG, "%s: return %d", tag, (int32_t)rc);
    return rc;
}

} // namespace

ZC_EXPORT const char *GetGroupName(const char *word) { return map_word(kGroups, word, g_last_group); }
ZC_EXPORT const char *GetSubGroupName(const char *word) { return map_word(kSubGroups, word, g_last_subgroup); }
ZC_EXPORT const char *GetGroupMemberName(const char *word) { return map_word(kMembers, word, g_last_member); }
ZC_EXPORT const char *GetKeyName(const char *word) { return map_word(kKeys, word, g_last_key); }

ZC_EXPORT const char *GetGroupNameFromMember(const char *key)
{
    return map_word(kMemberGroups, key, g_last_member_group);
}

ZC_EXPORT uint32_t GetEDifCmdOption(const char *word)
{
    static const struct {
        const char *dash, *slash;
        uint32_t op;
    } kOps[] = {{"--list", "/list", List}, {"--add", "/add", Add}, {"--del", "/del", Delete}, {"--set", "/set", Set}};
    if (word != nullptr)
        for (const auto &o : kOps)
            if (striscmp(word, o.dash) == 0 || striscmp(word, o.slash) == 0)
                return o.op;
    return List;
}

ZC_EXPORT uint32_t CheckRemoteHostName(const char *text) { return text != nullptr && striscmp(text, "remote_") == 0; }

ZC_EXPORT const char *GetKeyValue(const char *text) { return text; }

ZC_EXPORT uint32_t ParseEConfigParameters(const char *cmd, const char *param, const char *value, char *msg)
{
    if (cmd == nullptr || param == nullptr || value == nullptr || msg == nullptr)
        return missing();
    uint32_t op = GetEDifCmdOption(cmd);
    if (op == List)
        return parse_list(param, value, msg);
    if (op == Add) {
        const char *group = GetGroupNameFromMember(param);
        if (CoreIsSharedSecretGroupStr(group)) {
            g_CmdOperation = 215;
            return 0;
        }
        if (CoreIsRemoteMemberGroupStr(group)) {
            if (!CheckRemoteHostName(group))
                return fail(msg, kEdifFailure, "Invald input (%s)!", param);
            return remote_wwpn(value, msg, 213);
        }
        return fail(msg, kEdifFailure, "Invalid input (%s)!", param);
    }
    if (op == Delete) {
        const char *group = GetGroupName(param);
        if (!CoreIsRemoteMemberGroupStr(group))
            return fail(msg, kEdifFailure, "Invalid input (%s)!", group);
        return remote_wwpn(value, msg, 214);
    }
    // A parameter of no row that names a remote group takes a WWPN.
    if (!has_row(param) && CoreIsRemoteMemberGroupStr(param))
        return set_value("-wwpn", value, msg, false);
    return set_value(param, value, msg, false);
}

ZC_EXPORT uint32_t ParseEConfigParametersEx(const char *cmd, const char *section, const char *param, const char *value,
                                            char *msg)
{
    WEXOLogMessage(CLI_LOG, "ParseEConfigParametersEx: Enter...");
    WEXOLogMessage(CLI_LOG, "ParseEConfigParametersEx: pCmd=%s", cmd != nullptr ? cmd : "");
    WEXOLogMessage(CLI_LOG, "ParseEConfigParametersEx: pSectionName=%s", section != nullptr ? section : "");
    WEXOLogMessage(CLI_LOG, "ParseEConfigParametersEx: pName=%s", param != nullptr ? param : "");
    if (cmd == nullptr || param == nullptr || value == nullptr || msg == nullptr)
        return missing();
    uint32_t op = GetEDifCmdOption(cmd);
    if (op == List)
        return parse_list(param, value, msg);
    char group[EDIF_TEXT_SIZE];
    core_copy(group, sizeof(group), GetSubGroupName(section != nullptr ? section : ""));
    if (op == Add || op == Delete) {
        bool remote = CoreIsRemoteMemberGroupStr(group) != 0;
        if (op == Add && !remote) {
            if (CoreIsSharedSecretGroupStr(group)) {
                g_CmdOperation = 215;
                return 0;
            }
            return fail(msg, kEdifFailure, "Invalid input (%s)!", param);
        }
        if (!remote)
            return fail(msg, kEdifFailure, "Invalid input (%s)!", group);
        if (op == Add && !CheckRemoteHostName(group))
            return fail(msg, kEdifFailure, "Invald input (%s)!", group);
        const char *key = GetKeyName(param);
        if (!CoreIsDisabledRemoteGroupMemberStr(key))
            return fail(msg, kEdifFailure, "Invalid input (%s)!", key);
        return remote_wwpn(value, msg, op == Add ? 213 : 214);
    }
    if (CoreIsAuthElsGroupStr(group)) {
        if (!param_is(param, "load"))
            return missing();
        return set_value(param, value, msg, true);
    }
    if (!group_takes(group, param))
        return unsupported_option(param, value, msg);
    return set_value(param, value, msg, true);
}

ZC_EXPORT uint32_t AddEConfigParametersList(const char *cmd, const char *param, const char *value)
{
    WEXOLogMessage(CLI_LOG, "AddEConfigParametersList: Enter");
    if (cmd == nullptr || param == nullptr || value == nullptr)
        return kEdifFailure;
    WEXOLogMessage(CLI_LOG, "AddEConfigParametersList: cmd=%s", cmd);
    WEXOLogMessage(CLI_LOG, "AddEConfigParametersList: name=%s", param);
    return add_record("AddEConfigParametersList", cmd, nullptr, param, value);
}

ZC_EXPORT uint32_t AddEConfigParametersListEx(const char *cmd, const char *section, const char *param,
                                              const char *value)
{
    WEXOLogMessage(CLI_LOG, "AddEConfigParametersListEx: Enter");
    if (cmd == nullptr || section == nullptr || param == nullptr || value == nullptr)
        return kEdifFailure;
    WEXOLogMessage(CLI_LOG, "AddEConfigParametersListEx: cmd=%s", cmd);
    WEXOLogMessage(CLI_LOG, "AddEConfigParametersListEx: section=%s", section);
    WEXOLogMessage(CLI_LOG, "AddEConfigParametersListEx: name=%s", param);
    return add_record("AddEConfigParametersListEx", cmd, section, param, value);
}

ZC_EXPORT EConfigParamEntry *GetEConfigParameterList(void) { return g_EConfigParametersList; }

ZC_EXPORT void DeleteEConfigParametersList(void)
{
    while (g_EConfigParametersList != nullptr) {
        EConfigParamEntry *e = g_EConfigParametersList;
        g_EConfigParametersList = e->next;
        WEXOLogMessage(CLI_LOG, "DeleteEConfigParametersList: Removing node %s...", e->name);
        CoreFree(e);
    }
}

ZC_EXPORT void PrintEConfigParametersList(void)
{
    for (const EConfigParamEntry *e = g_EConfigParametersList; e != nullptr; e = e->next) {
        WEXOLogMessage(CLI_LOG, "PrintEConfigParametersList: Group=%s", e->group);
        WEXOLogMessage(CLI_LOG, "PrintEConfigParametersList: Group ID=%d", e->groupid);
        WEXOLogMessage(CLI_LOG, "PrintEConfigParametersList: Type=%d", e->type);
        WEXOLogMessage(CLI_LOG, "PrintEConfigParametersList: Name=%s", e->name);
        WEXOLogMessage(CLI_LOG, "PrintEConfigParametersList: ivalue=%d", e->ivalue);
        // A shared secret is never logged.
        bool secret = e->groupid == 6 || e->groupid == 7 || CoreIsSharedSecretGroupStr(e->group) ||
                      CoreIsSharedSecretGroupMemberStr(e->name);
        if (!secret)
            WEXOLogMessage(CLI_LOG, "PrintEConfigParametersList: svalue=%s", e->svalue);
    }
}
