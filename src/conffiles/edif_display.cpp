// The EDIF configuration displays over the whole file and the groups the
// command line names, in console text or XML, and the lower-limits
// override query.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../core/core.h"
#include "edif_frame.h"
#include "edif_names.h"

using namespace edif;

namespace {

// The group word of each level's headers.
bool header_of_level(const EDifConfigEntry *e)
{
    static uint32_t (*const kTests[])(const char *) = {
        nullptr,
        CoreIsAuthElsGroupStr,
        CoreIsDisabledRemotesGroupStr,
        CoreIsRemoteMemberGroupStr,
        CoreIsRekeyConfigGroupStr,
        CoreIsRekeyMemberGroupStr,
        CoreIsSharedSecretConfigGroupStr,
        CoreIsSharedSecretGroupStr,
        CoreIsAlgorithmConfigGroupStr,
        CoreIsAlgorithmConfigGroupMemberStr,
    };
    return e->kind == EDIF_KIND_GROUP && e->level >= 1 && e->level <= 9 && kTests[e->level](e->name) != 0;
}

// The XML value element of an entry: tabs, suffix forms by level.
struct XmlForm {
    int int_tabs, text_tabs;
    const char *int_ro, *int_dis; // null: no suffix
    const char *text_ro, *text_dis;
};

const XmlForm &xml_form(int16_t level)
{
    static const XmlForm kNone = {2, 2, nullptr, nullptr, nullptr, nullptr};
    static const XmlForm kForms[] = {
        kNone,
        {2, 2, " (RO)", " (*)", " (RO)", " (*)"},
        kNone,
        {4, 4, nullptr, nullptr, "(RO)", "(*)"},
        kNone,
        {4, 4, " (RO)", " (*)", "(RO)", " (*)"},
        {3, 3, nullptr, nullptr, nullptr, nullptr},
        {5, 4, nullptr, nullptr, nullptr, nullptr},
        {3, 3, nullptr, nullptr, nullptr, nullptr},
        {5, 4, nullptr, nullptr, nullptr, nullptr},
    };
    return level >= 0 && level <= 9 ? kForms[level] : kNone;
}

void xml_value(const EDifConfigEntry *e)
{
    const XmlForm &f = xml_form(e->level);
    bool integer = e->kind == EDIF_KIND_INTEGER;
    const char *ro = integer ? f.int_ro : f.text_ro;
    const char *dis = integer ? f.int_dis : f.text_dis;
    const char *suffix = "";
    if (e->mode == EDIF_READ_ONLY && ro != nullptr)
        suffix = ro;
    else if (e->mode != EDIF_ACTIVE && e->mode != EDIF_READ_ONLY && dis != nullptr)
        suffix = dis;
    bool secret = CoreIsSharedSecretGroupMemberStr(e->name) != 0;
    std::string value = integer ? std::to_string(e->ivalue) : edif_safe(e->svalue != nullptr ? e->svalue : "", secret);
    std::string tag = cli_xml::escape(e->name);
    std::string line(integer ? f.int_tabs : f.text_tabs, '\t');
    line += "<" + tag + ">" + cli_xml::escape(value.c_str()) + suffix + "</" + tag + ">";
    tavpPrint(line.c_str());
}

// A brace as an opening or closing element of its level's tag.
void xml_brace(const EDifConfigEntry *e, const std::string &outer, const std::string &inner)
{
    int tabs = 0;
    const std::string *tag = &outer;
    switch (e->level) {
    case 2:
    case 4:
    case 6:
    case 8:
        tabs = 2;
        break;
    case 3:
    case 5:
        tabs = 3;
        tag = &inner;
        break;
    case 7:
        tabs = 4;
        tag = &inner;
        break;
    case 9:
        tabs = 4;
        break;
    default:
        return;
    }
    if (tag->empty())
        return;
    std::string line((size_t)tabs, '\t');
    line += (e->name[0] == '{' ? "<" : "</") + cli_xml::escape(tag->c_str()) + ">";
    tavpPrint(line.c_str());
}

// The members shown for a group, each looked up in that group.
bool show_members(EDifConfigEntry *head, const char *group, int16_t level, std::initializer_list<const char *> members)
{
    bool found = false;
    for (const char *m : members) {
        int16_t pos = 0;
        EDifConfigEntry *e = configSearchGroupEntry(head, group, m, level, &pos);
        if (e != nullptr) {
            print_member(e);
            found = true;
        }
    }
    return found;
}

EDifConfigEntry *first_at(EDifConfigEntry *head, const char *name, int16_t level)
{
    for (EDifConfigEntry *e = head; e != nullptr; e = e->next)
        if (e->level == level && striscmp(e->name, name) == 0)
            return e;
    return nullptr;
}

} // namespace

ZC_EXPORT uint32_t DisplayHostEDifConfiguration(EDifConfigEntry *head, uint32_t head_flag, uint32_t foot_flag)
{
    bool xml = bXmlOutPut != 0;
    if (xml && head_flag != 0)
        XML_EmitMainHeader();
    if (head == nullptr) {
        if (xml)
            XML_EmitStatusMessage(1, "Velmarn config file not found!", 0, 0, 1);
        else
            tavpPrint("Velmarn config file not found!");
        return EDIF_ST_UNREADABLE;
    }
    if (xml)
        tavpPrint("\t<auth-els>");
    std::string outer, inner;
    for (EDifConfigEntry *e = head; e != nullptr; e = e->next) {
        CoreLogMessage(CORE_MSG_DEBUG, "DisplayHostEDifConfiguration: name=%s group=%d cfgmode=%d",
                       edif_safe(e->name).c_str(), e->level, e->mode);
        bool value = (e->kind == EDIF_KIND_INTEGER || e->kind == EDIF_KIND_TEXT) && e->level >= 1 && e->level <= 9;
        if (!xml) {
            if (header_of_level(e))
                banner(e->name, 35);
            else if (value && !(e->kind == EDIF_KIND_TEXT && (e->level == 2 || e->level == 4)))
                print_member(e);
            continue;
        }
        if (header_of_level(e)) {
            if (e->level % 2 == 0)
                outer = e->name;
            else if (e->level != 1)
                inner = e->name;
        } else if (e->kind == EDIF_KIND_GROUP && (e->name[0] == '{' || e->name[0] == '}')) {
            xml_brace(e, outer, inner);
        } else if (value) {
            xml_value(e);
        }
    }
    if (xml) {
        tavpPrint("\t</auth-els>");
        XML_EmitStatusMessage(0, nullptr, 0, 0, foot_flag);
    }
    return EDIF_ST_OK;
}

ZC_EXPORT uint32_t DisplayEConfigAllRemoteGroups(void)
{
    PrintEConfigParametersList();
    ConfigFile f;
    if (!f.has_path) {
        DeleteEConfigParametersList();
        return EDIF_ST_INVALID;
    }
    if (f.read() != EDIF_READ_OK) {
        print("Error reading confile file (%s)!", f.path);
        DeleteEConfigParametersList();
        return EDIF_ST_UNREADABLE;
    }
    uint32_t status = EDIF_ST_NOTHING;
    bool remote_shown = false, secret_shown = false;
    for (EConfigParamEntry *r = GetEConfigParameterList(); r != nullptr; r = r->next) {
        switch (r->groupid) {
        case 1:
            status = DisplayHostEDifConfiguration(f.head, 1, 1);
            break;
        case 2:
            if (r->type == 6)
                for (EDifConfigEntry *e = f.head; e != nullptr; e = e->next) {
                    const char *at = strstr(e->name, "remote_");
                    if (at == nullptr)
                        continue;
                    banner(at, 28);
                    show_members(f.head, e->name, EDIF_LEVEL_REMOTE, {"wwpn", "wwpn_separator"});
                    remote_shown = true;
                    status = EDIF_ST_OK;
                }
            if (!remote_shown && !secret_shown) {
                tavpPrint("Remote port not found.");
                status = EDIF_ST_OK;
            }
            break;
        case 4:
            for (EDifConfigEntry *e = f.head; e != nullptr; e = e->next) {
                const char *at = nullptr;
                for (const char *g : {"rekey_1", "rekey_2", "rekey_3"})
                    if (at == nullptr)
                        at = strstr(e->name, g);
                if (at == nullptr)
                    continue;
                banner(at, 28);
                if (show_members(f.head, e->name, EDIF_LEVEL_REKEY,
                                 {"reauth_time", "rekey_time", "reauth_rekey_jitter", "ike_auth_direct_child"}))
                    status = EDIF_ST_OK;
            }
            break;
        case 6:
            if (r->type == 6)
                for (EDifConfigEntry *e = f.head; e != nullptr; e = e->next) {
                    const char *at = strstr(e->name, "shared_secret_");
                    if (at == nullptr)
                        continue;
                    banner(edif_safe(at).c_str(), 28);
                    secret_shown = true;
                }
            break;
        case 8:
            banner(r->group, 28);
            print_member(first_at(f.head, "esp_proposal", EDIF_LEVEL_ALGORITHM));
            print_member(first_at(f.head, "ike_proposal", EDIF_LEVEL_ALGORITHM));
            status = EDIF_ST_OK;
            break;
        default:
            break;
        }
    }
    DeleteEConfigParametersList();
    return status;
}

ZC_EXPORT uint32_t GetEDifConfigOverrideLowerLimitOption(void)
{
    ConfigFile f;
    if (!f.has_path)
        return EDIF_ST_UNREADABLE;
    uint32_t rc = f.read();
    if (rc != EDIF_READ_OK) {
        CoreLogMessage(CORE_MSG_DEBUG, "GetEDifConfigOverrideLowerLimitOption: Error reading confile file (%s)!",
                       f.path);
        return rc;
    }
    uint32_t answer = 0;
    for (EDifConfigEntry *e = f.head; e != nullptr; e = e->next) {
        if (e->level != EDIF_LEVEL_REKEY || striscmp(e->name, "override_lower_limits") != 0)
            continue;
        int16_t pos = 0;
        EDifConfigEntry *m =
            configSearchGroupEntry(f.head, "override_lower_limits", "override_lower_limits", EDIF_LEVEL_REKEY, &pos);
        answer = m != nullptr && current_value(m, 0) == (int32_t)EDIF_OVERRIDE_CODE &&
                         (m->kind == EDIF_KIND_INTEGER || m->kind == EDIF_KIND_TEXT)
                     ? 1
                     : 0;
    }
    return answer;
}
