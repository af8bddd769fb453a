// The EDIF set commands: one value of the configuration file each,
// checked whole, written back and applied by a service reload.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "../core/core.h"
#include "edif_frame.h"
#include "edif_names.h"

using namespace edif;

namespace {

// These texts are passed as arguments to a "%s" format and never as the format itself.
const char kReadAborted[] = "Unable to read config file. Command aborted!";
const char kUnableUpdate[] = "Unable to update config!";
const char kUnableApply[] = "Unable to apply change to config file!";

// The rekey timer defaults and limits.
constexpr int32_t kReauthDefault = 86400;
// Also stands in for a rekey_time that is absent or unreadable when another timer is checked
// against it.
constexpr int32_t kRekeyDefault = 28800;
constexpr int32_t kJitterMin = 1800;
// reauth_time counted when it is absent while the limits apply.
constexpr int32_t kReauthAbsent = 88600;
// The value CmdLineEDifConfigSetKeyValue assumes for a member that is absent or has no readable
// number.
constexpr int32_t kKeyValueDefault = 60;

// Returns null when the search finds nothing. The position it reports is dropped, as callers take
// the index from the entry itself. The default level suits the members of a rekey group.
EDifConfigEntry *member_of(ConfigFile &f, const char *group, const char *member, int16_t level = EDIF_LEVEL_REKEY)
{
    int16_t pos = 0;
    return configSearchGroupEntry(f.head, group, member, level, &pos);
}

// The entries of the named group: its header through its closing brace.
template <typename Fn>
EDifConfigEntry *in_group(ConfigFile &f, const char *group, int16_t level, Fn match)
{
    // Name and level must both match, since the same name may stand at another level. If no header
    // matches, e is null here and the second loop does not run.
    EDifConfigEntry *e = f.head;
    for (; e != nullptr && !(striscmp(e->name, group) == 0 && e->level == level); e = e->next) {
    }
    int32_t depth = 0;
    for (EDifConfigEntry *first = e; e != nullptr; e = e->next) {
        // The match runs before the brace handling, so a caller can ask for the opening brace
        // itself, as add_rekey_member does. The header is never offered to it.
        if (e != first && match(e))
            return e;
        if (e->kind != EDIF_KIND_GROUP || e == first)
            continue;
        // For "rekey_1", "{", members, "}" the depth goes 0, 1, 0 and the search ends at the
        // closing brace. A nested pair goes 1, 2, 1 and the search continues. A further group
        // entry met at depth 0 means this group has no braces, and ends the search before the next
        // group's members.
        if (e->name[0] == '{')
            depth++;
        else if (e->name[0] == '}' && --depth <= 0)
            break;
        else if (depth == 0 && e->name[0] != '{')
            break;
    }
    return nullptr;
}

// After the group's first level-5 entry whose name holds the member.
EDifConfigEntry *add_after_holder(ConfigFile &f, const char *group, const char *member, int16_t level, uint16_t kind)
{
    // strstr accepts a longer name that contains the member, so a holder need not be the member
    // itself. The search stays inside the group, so another group's entry is not used as the
    // anchor.
    EDifConfigEntry *at = in_group(f, group, EDIF_LEVEL_REKEY, [member](const EDifConfigEntry *e) {
        return e->level == EDIF_LEVEL_REKEY && strstr(e->name, member) != nullptr;
    });
    if (at == nullptr)
        return nullptr;
    // The new entry takes the place after its anchor: an anchor at index 12 gives 13. The list is
    // resynced before the entry is returned, because callers pass its index on when they set the
    // value. A null result covers both a missing holder and a failed insertion.
    EDifConfigEntry *e = configInsert(at, member, level, kind, (int16_t)(at->index + 1));
    CoreEDifConfigResyncList(&f.head);
    return e;
}

// A rekey member missing from the named group, added there and only there.
EDifConfigEntry *add_rekey_member(ConfigFile &f, const char *group, const char *member, uint16_t kind)
{
    EDifConfigEntry *e = add_after_holder(f, group, member, EDIF_LEVEL_REKEY, kind);
    if (e != nullptr)
        return e;
    // With no holder to follow, the group's opening brace becomes the anchor and the member goes
    // in as the first line after it.
    EDifConfigEntry *brace = in_group(f, group, EDIF_LEVEL_REKEY, [](const EDifConfigEntry *x) {
        return x->level == EDIF_LEVEL_REKEY && strchr(x->name, '{') != nullptr;
    });
    if (brace == nullptr)
        return nullptr;
    e = configInsert(brace, member, EDIF_LEVEL_REKEY, EDIF_KIND_INTEGER, (int16_t)(brace->index + 1));
    CoreEDifConfigResyncList(&f.head);
    return e;
}

// Lifting the limits takes an integer or text entry whose value equals EDIF_OVERRIDE_CODE. An
// absent entry, another kind or any other number leaves the minimums in force.
bool limits_lifted(ConfigFile &f, const char *group)
{
    EDifConfigEntry *o = member_of(f, group, "override_lower_limits");
    return o != nullptr && (o->kind == EDIF_KIND_INTEGER || o->kind == EDIF_KIND_TEXT) &&
           current_value(o, 0) == (int32_t)EDIF_OVERRIDE_CODE;
}

// A rekey member's value as the cross-checks count it: absent, of
// another kind, or its integer or text reading.
int32_t counted(ConfigFile &f, const char *group, const char *member, int32_t absent, int32_t other)
{
    EDifConfigEntry *e = member_of(f, group, member);
    return e == nullptr ? absent : current_value(e, other);
}

// The order matters: the values index kMember and kDefault in set_timer, so a new timer needs its
// entry at the same place in both.
enum class Timer { Reauth, Rekey, Jitter };

// Works on the list read into f, in a fixed order: minimum, unchanged value, comparison with the
// other timers, set, apply. Since apply comes last, a refusal on the way returns without applying
// anything, even if the missing member was already added to the list. The record must not be null,
// as its group is read at once.
uint32_t set_timer(Timer which, EConfigParamEntry *rec, int32_t value)
{
    static const char *const kMember[] = {"reauth_time", "rekey_time", "reauth_rekey_jitter"};
    const char *member = kMember[(int)which];
    const char *group = rec->group;
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return fail(EDIF_ST_UNREADABLE, "%s", kReadAborted);
    bool lifted = limits_lifted(f, group);
    if (!lifted) {
        // Zero passes the minimum for the reauth and rekey times but not for the jitter. So 0 and
        // 86400 are accepted here as a reauth time, and 86399 is refused.
        if (which == Timer::Reauth && value != 0 && value < kReauthDefault)
            return fail(EDIF_ST_FAILED, "Reauth time must be greater than or equal 86400!");
        if (which == Timer::Rekey && value != 0 && value < kRekeyDefault)
            return fail(EDIF_ST_FAILED, "Rekey time must be equal 0 or greater or equal 28800 secs!");
        if (which == Timer::Jitter && value < kJitterMin)
            return fail(EDIF_ST_FAILED, "Reauth rekey jitter time must be greater or equal 1800 secs!");
    }
    static const int32_t kDefault[] = {kReauthDefault, kRekeyDefault, kJitterMin};
    EDifConfigEntry *e = member_of(f, group, member);
    if (e != nullptr) {
        // The default replaces a value of a kind that can't be read as a number, so setting
        // rekey_time to 28800 over such an entry counts as no change. A member that is absent
        // skips this comparison and is added instead.
        int32_t now = current_value(e, kDefault[(int)which]);
        if (now == value)
            return fail(EDIF_ST_FAILED, which == Timer::Rekey ? "Config change not detected (%d secs)\n"
                                                              : "Config change not detected (%d secs)",
                        now);
    } else if ((e = add_rekey_member(f, group, member, EDIF_KIND_INTEGER)) == nullptr) {
        return fail(EDIF_ST_FAILED, "%s", which == Timer::Reauth ? "Unable to add reauth time to config!" : kReadAborted);
    }
    switch (which) {
    case Timer::Reauth:
        // Reauth must be at least twice the rekey time, also when the minimums are lifted. With a
        // stored rekey_time of 50000 the least is 100000, so 86400 is refused here although it
        // passed the minimum. The 64-bit product can't overflow.
        if (value != 0 &&
            (int64_t)value < 2 * (int64_t)counted(f, group, "rekey_time", kRekeyDefault, kRekeyDefault))
            return fail(EDIF_ST_FAILED, "Invalid reauth time (%d secs)!", value);
        break;
    case Timer::Rekey:
        // The same relation seen from the other side, but skipped when the limits are lifted. A
        // stored reauth_time of 86400 allows up to 43200; an absent one counts as 88600 and allows
        // up to 44300.
        if (value != 0 && !lifted &&
            value > counted(f, group, "reauth_time", kReauthAbsent, kReauthDefault) / 2)
            return fail(EDIF_ST_FAILED, "Invalid rekey time (%d secs)!", value);
        break;
    case Timer::Jitter: {
        // The jitter must be smaller than the gap between the two timers. With both absent and the
        // limits in force the gap is 88600 - 28800 = 59800, so 59799 passes and 59800 does not.
        // With the limits lifted absent timers count as 0. The subtraction is done in 64 bits so
        // that extreme stored values can't overflow.
        int64_t most = (int64_t)counted(f, group, "reauth_time", lifted ? 0 : kReauthAbsent, 0) -
                       (int64_t)counted(f, group, "rekey_time", lifted ? 0 : kRekeyDefault, 0);
        if ((int64_t)value >= most)
            return fail(EDIF_ST_FAILED, "Invalid reauth rekey jitter time (%d secs)!", value);
        break;
    }
    }
    // The setter reports success as 1, not 0, so its result can't be returned as a status when it
    // succeeds. The entry's index is passed along with the name, because other groups can hold a
    // member of the same name.
    if (CoreEDifConfigSetInteger(f.head, member, value, EDIF_LEVEL_REKEY, e->index, EDIF_ACTIVE) != 1) {
        if (which == Timer::Reauth)
            return fail(EDIF_ST_FAILED, "Unable to update config file!");
        if (which == Timer::Jitter)
            return fail(EDIF_ST_FAILED, "Unable to update config file. Command aborted!");
        return value == 0 ? fail(EDIF_ST_FAILED, "%s", "") : fail(EDIF_ST_FAILED, "%s", kUnableUpdate);
    }
    return apply(f, kUnableApply);
}

// Nine digits at most keep the number within int32_t: 999999999 fits, while ten digits could
// exceed 2147483647. Signs and spaces are refused, so the later strtol reads the whole text.
bool is_digits(const char *t)
{
    if (t == nullptr || t[0] == '\0' || strlen(t) > 9)
        return false;
    for (; *t != '\0'; t++)
        if (*t < '0' || *t > '9')
            return false;
    return true;
}

// Null arguments are replaced by empty text before they reach "%s". For the member "shared_secret"
// edif_safe is told that the text is a secret, so keep that flag when changing the message.
uint32_t invalid_value(const char *name, const char *text)
{
    bool secret = CoreIsSharedSecretGroupMemberStr(name) != 0;
    return fail(EDIF_ST_INVALID, "Invalid value (%s=%s)!", name != nullptr ? name : "",
                edif_safe(text != nullptr ? text : "", secret).c_str());
}

// Sends a record to its setter by value type, then group, then member name. Type 2 carries its
// value in ivalue, the others in svalue. The record's groupid serves as the entry level, which
// some setters ignore in favour of a fixed one.
uint32_t modify_record(EConfigParamEntry *r)
{
    int16_t level = (int16_t)r->groupid;
    if (r->type != 2) {
        // The group is tested before the names, so a text record of a shared secret group goes to
        // the secret setter whatever its member is called, and does not reach the general string
        // path.
        if (CoreIsSharedSecretGroupStr(r->group))
            return CmdLineEDifConfigSetSharedSecretKey(r, level, r->name, r->svalue);
        if (striscmp(r->name, "ike_auth_direct_child") == 0)
            return CmdLineEDifConfigSetIKEAuthDirectChildKey(r, level, r->name, r->svalue);
        if (CoreIsAlgorithmConfigGroupMemberStr(r->name))
            return CmdLineEDifConfigSetGMacEncryption(r, level, r->name, r->svalue);
        return ModifyEDifCfgString(r, level, r->name, r->svalue);
    }
    if (!CoreIsRekeyMemberGroupStr(r->group))
        return EDIF_ST_INVALID;
    if (striscmp(r->name, "key_size") == 0)
        return CmdLineEDifConfigSetKeySize(r, level, r->name, r->ivalue);
    if (striscmp(r->name, "reauth_time") == 0)
        return CmdLineEDifConfigSetReauthTime(r, level, r->name, r->ivalue);
    if (striscmp(r->name, "rekey_time") == 0)
        return CmdLineEDifConfigSetRekeyTime(r, level, r->name, r->ivalue);
    if (striscmp(r->name, "reauth_rekey_jitter") == 0)
        return CmdLineEDifConfigSetReauthRekeyJitterTime(r, level, r->name, r->ivalue);
    // The members with their own limits were taken out above, so this general setter sees just the
    // remaining integer members.
    return CmdLineEDifConfigSetKeyValue(r, level, r->name, r->ivalue);
}

} // namespace

// Each record is handled by a setter that reads and applies the file on its own, so the records
// are not one transaction. The result is that of the last record handled, and stays
// EDIF_ST_INVALID when the list is empty or all records are skipped.
ZC_EXPORT uint32_t CmdLineModifyEDifCfg(void)
{
    PrintEConfigParametersList();
    uint32_t status = EDIF_ST_INVALID;
    for (EConfigParamEntry *r = GetEConfigParameterList(); r != nullptr; r = r->next) {
        // An integer value outside a rekey group is skipped.
        if (r->type == 2 && !CoreIsRekeyMemberGroupStr(r->group))
            continue;
        status = modify_record(r);
    }
    // Freed after the loop, since the setters use the group, name and text held in the records.
    DeleteEConfigParametersList();
    return status;
}

ZC_EXPORT uint32_t ModifyEDifCfgString(EConfigParamEntry *rec, int16_t level, const char *name, const char *text)
{
    if (rec == nullptr || name == nullptr)
        return EDIF_ST_INVALID;
    // Only "wwpn" gets the port name check; "wwpn_separator" belongs to the same group but is
    // checked as ordinary text. Either check comes before the file is read, so a bad value costs
    // no file access.
    bool wwpn = CoreIsDisabledRemoteGroupMemberStr(name) != 0 && striscmp(name, "wwpn") == 0;
    if (wwpn ? !edif_wwpn_ok(text) : !edif_text_ok(name, text, level))
        return invalid_value(name, text);
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return fail(EDIF_ST_UNREADABLE, "Error reading confile file (%s)!", f.path);
    // Resynced before the search, because the index of the entry found is used to address it in
    // the set calls.
    CoreEDifConfigResyncList(&f.head);
    EDifConfigEntry *e = member_of(f, rec->group, name, level);
    if (e == nullptr)
        return fail(EDIF_ST_FAILED, "%s", kUnableUpdate);
    // The stored entry's kind decides how the text is written, so "60" for an integer entry
    // becomes the number 60, and "60s" is refused by is_digits.
    if (e->kind == EDIF_KIND_INTEGER) {
        if (e->mode != EDIF_ACTIVE)
            return fail(EDIF_ST_FAILED, "%s", "");
        if (!is_digits(text))
            return invalid_value(name, text);
        uint32_t rc = CoreEDifConfigSetInteger(f.head, e->name, (int32_t)strtol(text, nullptr, 10), e->level,
                                               e->index, EDIF_ACTIVE);
        if (rc != 1)
            return fail(rc, "%s", "");
    } else {
        // The duplicate search comes before the mode test, so a value already present at the
        // remote level is reported as a duplicate even when the entry is disabled. It also stops a
        // port from being set to the value it already has at that level.
        if (configFindDuplicateStringValue(f.head, text, EDIF_LEVEL_REMOTE) != 0)
            return fail(EDIF_ST_INVALID, "Duplicate remote port (%s %s=%s)!", rec->group, name,
                        edif_safe(text, CoreIsSharedSecretGroupMemberStr(name) != 0).c_str());
        // A disabled member stays as it is: nothing to write.
        if (e->mode != EDIF_ACTIVE)
            return fail(EDIF_ST_FAILED, "%s", "");
        uint32_t rc = CoreEDifConfigSetString(f.head, e->name, text, e->level, e->index, EDIF_ACTIVE);
        if (rc != 1)
            return fail(rc, "%s", "");
    }
    return apply(f, kUnableUpdate);
}

ZC_EXPORT uint32_t CmdLineEDifConfigSetKeySize(EConfigParamEntry *rec, int16_t level, const char *, int32_t value)
{
    if (rec == nullptr)
        return EDIF_ST_INVALID;
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return fail(EDIF_ST_UNREADABLE, "Error reading confile file (%s)!", f.path);
    EDifConfigEntry *e = member_of(f, rec->group, "key_size", level);
    // Unlike the timers, a missing key_size is not added; the member must already be in the group.
    if (e == nullptr)
        return fail(EDIF_ST_FAILED, "%s", "");
    // Only an active integer entry takes the size.
    if (e->kind != EDIF_KIND_INTEGER || e->mode != EDIF_ACTIVE ||
        CoreEDifConfigSetInteger(f.head, e->name, value, e->level, e->index, EDIF_ACTIVE) != 1)
        return fail(EDIF_ST_FAILED, "%s", kUnableUpdate);
    return apply(f, kUnableUpdate);
}

ZC_EXPORT uint32_t CmdLineEDifConfigSetReauthTime(EConfigParamEntry *rec, int16_t, const char *, int32_t value)
{
    // set_timer reads the record's group without a test, so null has to be stopped here. The level
    // argument is ignored, as timers are looked up at EDIF_LEVEL_REKEY.
    return rec != nullptr ? set_timer(Timer::Reauth, rec, value) : EDIF_ST_INVALID;
}

ZC_EXPORT uint32_t CmdLineEDifConfigSetRekeyTime(EConfigParamEntry *rec, int16_t, const char *, int32_t value)
{
    return rec != nullptr ? set_timer(Timer::Rekey, rec, value) : EDIF_ST_INVALID;
}

ZC_EXPORT uint32_t CmdLineEDifConfigSetReauthRekeyJitterTime(EConfigParamEntry *rec, int16_t, const char *,
                                                             int32_t value)
{
    return rec != nullptr ? set_timer(Timer::Jitter, rec, value) : EDIF_ST_INVALID;
}

ZC_EXPORT uint32_t CmdLineEDifConfigSetKeyValue(EConfigParamEntry *rec, int16_t level, const char *name,
                                                int32_t value)
{
    if (rec == nullptr || name == nullptr)
        return EDIF_ST_INVALID;
    if (value < 0)
        return fail(EDIF_ST_INVALID, "Invalid value (%s=%d)!", name, value);
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return fail(EDIF_ST_UNREADABLE, "%s", kReadAborted);
    // An absent member is treated as 60. Asking for 60 then ends as "no change" and the entry
    // added to the list is not applied; asking for 90 sets and applies it. Adding needs an entry
    // in the group whose name contains the member, as there is no fallback to the opening brace
    // here.
    EDifConfigEntry *e = member_of(f, rec->group, name, level);
    int32_t now = kKeyValueDefault;
    if (e != nullptr)
        now = current_value(e, kKeyValueDefault);
    else if ((e = add_after_holder(f, rec->group, name, level, EDIF_KIND_INTEGER)) == nullptr)
        return fail(EDIF_ST_FAILED, "Config data not available. Command aborted!");
    if (now == value)
        return fail(EDIF_ST_FAILED, "Config change not detected (%s=%d)\n", name, now);
    uint32_t rc = CoreEDifConfigSetInteger(f.head, e->name, value, EDIF_LEVEL_REKEY, e->index, EDIF_ACTIVE);
    if (rc != 1)
        return fail(rc, "%s", "");
    return apply(f, kUnableUpdate);
}

// Works on the group "rekey_1", whatever group the record names; the record is tested for null but
// not otherwise used.
ZC_EXPORT uint32_t CmdLineEDifConfigSetIKEAuthDirectChildKey(EConfigParamEntry *rec, int16_t, const char *name,
                                                             const char *text)
{
    const char *member = "ike_auth_direct_child";
    if (rec == nullptr || !edif_text_ok(member, text, EDIF_LEVEL_REKEY))
        return invalid_value(name != nullptr ? name : member, text);
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return fail(EDIF_ST_UNREADABLE, "%s", kReadAborted);
    EDifConfigEntry *e = member_of(f, "rekey_1", member);
    // An absent member, or a text entry without text, counts as "false", so setting "false" then
    // is refused as no change. An integer entry is compared through its decimal text: a stored 1
    // equals "1".
    std::string now = "false";
    if (e != nullptr) {
        if (e->kind == EDIF_KIND_INTEGER)
            now = std::to_string(e->ivalue);
        else if (e->kind == EDIF_KIND_TEXT && e->svalue != nullptr)
            now = e->svalue;
    } else if ((e = add_rekey_member(f, "rekey_1", member, EDIF_KIND_TEXT)) == nullptr) {
        return fail(EDIF_ST_FAILED, "%s", kReadAborted);
    }
    if (striscmp(text, now.c_str()) == 0)
        return fail(EDIF_ST_FAILED, "Config change not detected (%s)", text);
    uint32_t rc = CoreEDifConfigSetString(f.head, member, text, EDIF_LEVEL_REKEY, e->index, EDIF_ACTIVE);
    if (rc != 1)
        return fail(rc, "%s", "");
    return apply(f, kUnableUpdate);
}

ZC_EXPORT uint32_t CmdLineEDifConfigSetGMacEncryption(EConfigParamEntry *rec, int16_t level, const char *name,
                                                      const char *text)
{
    if (text == nullptr || text[0] == '\0')
        return fail(EDIF_ST_INVALID, "Invalid  GMac encryption. Command aborted!");
    // The null tests stand before edif_proposal_ok in the same condition, and invalid_value
    // accepts a null name. The proposal is checked without selecting any table rows.
    if (rec == nullptr || name == nullptr || !edif_proposal_ok(name, text))
        return invalid_value(name, text);
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return fail(EDIF_ST_UNREADABLE, "%s", kReadAborted);
    int16_t pos = 0;
    EDifConfigEntry *e = configSearchSectionEntry(f.head, rec->group, name, level, &pos);
    if (e != nullptr) {
        // Counted as the current value when the entry is neither integer nor text: the four ESP
        // keywords in table order.
        std::string now = "aes128gmac-aes256gmac-aes128gcm16-aes256gcm16";
        if (e->kind == EDIF_KIND_INTEGER)
            now = std::to_string(e->ivalue);
        else if (e->kind == EDIF_KIND_TEXT)
            now = e->svalue != nullptr ? e->svalue : "";
        // The comparison is on text, so the same keywords in another order or with "," for "-"
        // count as a change. An entry that is not active skips the refusal and is set even if its
        // text is equal.
        if (e->mode == EDIF_ACTIVE && striscmp(now.c_str(), text) == 0)
            return fail(EDIF_ST_FAILED, "Config change not detected (%s=%s)", name, text);
    } else {
        EDifConfigEntry *at = configGetEncryptionAlgorithmGroupIndex(f.head, name, name, level, &pos);
        // Without an anchor from the algorithm search, the first opening brace at the
        // algorithm_config level is used, which puts the new member at the top of that group.
        if (at == nullptr)
            for (EDifConfigEntry *x = f.head; x != nullptr && at == nullptr; x = x->next)
                if (x->level == EDIF_LEVEL_ALGORITHM_CONFIG && strchr(x->name, '{') != nullptr)
                    at = x;
        if (at == nullptr || (e = configInsert(at, name, EDIF_LEVEL_ALGORITHM, EDIF_KIND_TEXT,
                                               (int16_t)(at->index + 1))) == nullptr)
            return fail(EDIF_ST_FAILED, "%s", kReadAborted);
        CoreEDifConfigResyncList(&f.head);
    }
    uint32_t rc = CoreEDifConfigSetString(f.head, e->name, text, EDIF_LEVEL_ALGORITHM, e->index, EDIF_ACTIVE);
    if (rc != 1)
        return fail(rc, "%s", "");
    return apply(f, kUnableUpdate);
}

ZC_EXPORT uint32_t CmdLineEDifConfigSetSharedSecretKey(EConfigParamEntry *rec, int16_t, const char *name,
                                                       const char *secret)
{
    // Logs that a secret arrived but not its text; keep it that way when adding detail.
    WEXOLogMessage(CORE_MSG_DEBUG, "CmdLineEDifConfigSetSharedSecretKey: a shared secret was given");
    // The check uses the fixed member name, so the rules for secrets apply whatever name the
    // record carries.
    if (rec == nullptr || !edif_text_ok("shared_secret", secret, EDIF_LEVEL_SECRET))
        return fail(EDIF_ST_INVALID, "Invalid shared secret. Command aborted!");
    ConfigFile f;
    if (f.read() != EDIF_READ_OK)
        return fail(EDIF_ST_UNREADABLE, "%s", kReadAborted);
    const char *member = name != nullptr && name[0] != '\0' ? name : "shared_secret";
    EDifConfigEntry *e = member_of(f, "shared_secret_1", "shared_secret", EDIF_LEVEL_SECRET);
    if (e == nullptr) {
        int16_t pos = 0;
        EDifConfigEntry *at = configGetSharedSecretGroupIndex(f.head, "shared_secret", "=", EDIF_LEVEL_SECRET, &pos);
        bool any_group = false;
        // One pass answers two questions at the secret level: where to insert if the lookup gave
        // no anchor, namely after the first opening brace, and whether any shared secret group
        // exists at all. Entries of other levels are skipped, so a matching name elsewhere doesn't
        // count as a group.
        for (EDifConfigEntry *x = f.head; x != nullptr; x = x->next) {
            if (x->level != EDIF_LEVEL_SECRET)
                continue;
            if (at == nullptr && strchr(x->name, '{') != nullptr)
                at = x;
            if (x->kind == EDIF_KIND_GROUP && CoreIsSharedSecretGroupStr(x->name))
                any_group = true;
        }
        // With no group to insert into, the work passes to AddEDifCfgSharedSecretGroup and its
        // status is returned. The list read here is destroyed first and must not be used after
        // this point.
        if (!any_group) {
            CoreEDifConfigDestroyList(&f.head);
            return AddEDifCfgSharedSecretGroup(secret);
        }
        if (at == nullptr ||
            (e = configInsert(at, "shared_secret", EDIF_LEVEL_SECRET, EDIF_KIND_TEXT, (int16_t)(at->index + 1))) ==
                nullptr)
            return fail(EDIF_ST_FAILED, "%s", kUnableUpdate);
        CoreEDifConfigResyncList(&f.head);
        // The setter is given a name and an index, so the name must be that of the entry just
        // inserted and not the one the caller passed.
        member = "shared_secret";
    }
    uint32_t rc = CoreEDifConfigSetString(f.head, member, secret, EDIF_LEVEL_SECRET, e->index, EDIF_ACTIVE);
    if (rc != 1)
        return fail(rc, "%s", "");
    return apply(f, kUnableUpdate);
}
