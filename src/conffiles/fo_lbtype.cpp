// Load-balancing keys of the failover store: one
// "scsi-lbtype-<type>-key<key>-tgtname=<node name>" token per target in
// the new-form text.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include <optional>

#include "fo_internal.h"

namespace {

#define LB_SEPS "\\;\t"
constexpr uint32_t kLbListMax = 8192;

bool is_lb(const std::string &tok) { return tok.find("scsi-lbtype-") != std::string::npos; }

// The node name after the token's first "="; false without one.
bool lb_name(const std::string &tok, uint8_t *name)
{
    size_t eq = tok.find('=');
    return eq != std::string::npos && fo_read_hex(tok.c_str() + eq + 1, name, 8);
}

unsigned long number_at(const std::string &s, size_t at) { return at < s.size() ? strtoul(s.c_str() + at, nullptr, 10) : 0; }

// Reads the tokens into entries (at most max); 0x20000075 at the end.
uint32_t read_tokens(const std::string &text, std::vector<FoLbEntry> *out, size_t max)
{
    for (const std::string &tok : fo_tokens(text, LB_SEPS)) {
        if (!is_lb(tok))
            continue;
        FoLbEntry e;
        memset(&e, 0, sizeof(e));
        if (tok.find('=') == std::string::npos || out->size() >= max)
            return FO_ERR_STORE;
        if (!lb_name(tok, e.NodeName))
            return FO_ERR_STORE;
        e.Type = (uint32_t)number_at(tok, tok.find("scsi-lbtype-") + 12);
        out->push_back(e);
    }
    return SD_ERR_UNKNOWN;
}

std::string lb_token(uint32_t type, uint32_t key, const uint8_t *n)
{
    char buf[128];
    snprintf(buf, sizeof(buf), "scsi-lbtype-%u-key%u-tgtname=%02x%02x%02x%02x%02x%02x%02x%02x\\;", type, key, n[0],
             n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
    return buf;
}

} // namespace

uint32_t xovfoapi_get_lbtype(uint16_t, FoLbPolicy *list, const std::string &text, uint32_t max)
{
    std::vector<FoLbEntry> got;
    uint32_t room = max > FO_LIST_MAX_ENTRIES ? FO_LIST_MAX_ENTRIES : max;
    uint32_t have = list->EntryCount < room ? list->EntryCount : room;
    uint32_t st = read_tokens(text, &got, room - have);
    for (const FoLbEntry &e : got)
        list->Entry[list->EntryCount++] = e;
    return st;
}

uint32_t xovfoapi_get_lbtype_key(uint32_t type, uint32_t *key, const std::string &text)
{
    bool used[256] = {false};
    char prefix[48];
    // "scsi-lbtype-1-" is not a prefix of type 12's tokens.
    snprintf(prefix, sizeof(prefix), "scsi-lbtype-%u-", type);
    for (const std::string &tok : fo_tokens(text, LB_SEPS)) {
        if (tok.find(prefix) == std::string::npos)
            continue;
        size_t k = tok.find("-key");
        if (k == std::string::npos)
            return FO_ERR_STORE;
        unsigned long v = number_at(tok, k + 4);
        if (v < 256)
            used[v] = true;
    }
    for (uint32_t k = 0; k < 256; k++)
        if (!used[k]) {
            *key = k;
            return 0;
        }
    printf("xovfoapi_get_lbtype_key: Exceeded max lb entries\n");
    fflush(stdout);
    *key = 256;
    return 0;
}

uint32_t xovfoapi_set_lbtype(uint16_t, const uint8_t *node, uint32_t type, std::string *text)
{
    const std::string copy = *text;
    std::string out;
    size_t pos = 0;
    bool found = false;
    while (pos < copy.size()) {
        size_t b = copy.find_first_not_of(LB_SEPS, pos);
        if (b == std::string::npos)
            break;
        size_t e = copy.find_first_of(LB_SEPS, b);
        if (e == std::string::npos)
            e = copy.size();
        std::string tok = copy.substr(b, e - b);
        pos = e;
        uint8_t name[8];
        if (is_lb(tok)) {
            size_t lt = tok.find("lbtype"), k = tok.find("-key");
            if (tok.find('=') == std::string::npos || lt == std::string::npos || k == std::string::npos)
                return FO_ERR_STORE;
            if (lb_name(tok, name) && memcmp(name, node, 8) == 0) {
                found = true;
                if (type != 0) {
                    uint32_t old_type = (uint32_t)number_at(tok, lt + 7);
                    uint32_t key = (uint32_t)number_at(tok, k + 4);
                    if (type != old_type) {
                        uint32_t st = xovfoapi_get_lbtype_key(type, &key, copy);
                        if (st != 0)
                            return st;
                    }
                    out += lb_token(type, key, node);
                }
                // The rest goes on unchanged, past this token's backslash
                // and semicolon, less a final line feed.
                std::string rest = e + 2 <= copy.size() ? copy.substr(e + 2) : std::string();
                if (!rest.empty() && rest.back() == '\n')
                    rest.pop_back();
                out += rest;
                break;
            }
        }
        if (tok.find('\n') == std::string::npos)
            out += tok + "\\;";
    }
    if (!found && type != 0) {
        uint32_t key = 0;
        uint32_t st = xovfoapi_get_lbtype_key(type, &key, copy);
        if (st != 0)
            return st;
        out += lb_token(type, key, node);
    }
    *text = out;
    return 0;
}

void fo_read_lb_tokens(const std::string &text, FoLbList *list)
{
    read_tokens(text, &list->Entries, kLbListMax); // its end status is not used
}

uint32_t fo_apply_lb_tokens(const FoLbList &list, std::string *text)
{
    for (const FoLbEntry &e : list.Entries) {
        uint32_t st = xovfoapi_set_lbtype(list.HostNumber, e.NodeName, e.Type, text);
        if (st != 0)
            return st;
    }
    return 0;
}

uint32_t xovfoapi_get_set_lbtype(uint32_t handle, uint32_t, FoLbPolicy *policy, bool set)
{
    uint16_t instance = 0;
    if (check_handle(handle, &instance) != 0 || instance >= FO_INSTANCES)
        return SD_ERR_DEVICE_NOT_FOUND;
    uint16_t host = fo_inst(instance)->HostNumber;
    std::string driver;
    if (!fo_instance_driver(host, &driver))
        return SD_ERR_INVALID_PARAMETER;
    // A change is read and saved as one step for other savers.
    std::optional<FoStoreLock> lock;
    if (set)
        lock.emplace(driver.c_str());
    std::string text;
    bool unreadable = false;
    bool readable = xovapi_get_opt_from_file(driver.c_str(), &text, &unreadable) == 0;
    if (!set) {
        if (!readable)
            return FO_ERR_STORE;
        return xovfoapi_get_lbtype(host, policy, text, FO_LIST_MAX_ENTRIES);
    }
    // Only a store file not there starts a new one: one that cannot be
    // read is left as it is.
    if (unreadable)
        return FO_ERR_STORE;
    if (!readable)
        text.clear();
    uint32_t n = policy->EntryCount < FO_LIST_MAX_ENTRIES ? policy->EntryCount : FO_LIST_MAX_ENTRIES;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t st = xovfoapi_set_lbtype(host, policy->Entry[i].NodeName, policy->Entry[i].Type, &text);
        if (st != 0)
            return st;
    }
    return fo_save_new_form(*lock, driver.c_str(), text);
}
