// Reading the failover configuration store: the option text of the new
// form ("/etc/<driver>.conf" and the driver's configuration module) and the
// driver's options line of the old form, parsed into adapter slots.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include "fo_internal.h"

namespace {

std::string slot_key(const char *fmt, uint32_t a)
{
    char k[64];
    snprintf(k, sizeof(k), fmt, a);
    return k;
}

bool has(const std::string &s, const char *what) { return s.find(what) != std::string::npos; }

// The decimal number that starts one character after what.
bool number_after(const std::string &tok, const char *what, unsigned long *v)
{
    size_t at = tok.find(what);
    if (at == std::string::npos)
        return false;
    size_t p = at + strlen(what) + 1;
    if (p >= tok.size() || !isdigit((unsigned char)tok[p]))
        return false;
    *v = strtoul(tok.c_str() + p, nullptr, 10);
    return true;
}

// Sets or clears bit of the block's LUNs from a 32-byte mask whose first
// bit stands for LUN base+255. clear_only: a 1 bit clears, a 0 bit keeps.
void apply_mask(FoLunDataEntry &e, const uint8_t *mask, uint32_t base, uint8_t bit, bool set_on_one)
{
    for (uint32_t k = 0; k < 256; k++) {
        bool one = (mask[k / 8] >> (7 - k % 8)) & 1;
        uint8_t &f = e.Lun[base + 255 - k];
        if (set_on_one)
            f = one ? (uint8_t)(f | bit) : (uint8_t)(f & ~bit);
        else if (one)
            f = (uint8_t)(f & ~bit);
    }
}

// The listed LUNs of an old-form block token: numbers each followed by one
// separator character.
void apply_list(FoLunDataEntry &e, const char *value, uint8_t bit, bool set)
{
    const char *p = value;
    while (isdigit((unsigned char)*p)) {
        char *end = nullptr;
        unsigned long lun = strtoul(p, &end, 10);
        if (lun < FO_MAX_LUNS)
            e.Lun[lun] = set ? (uint8_t)(e.Lun[lun] | bit) : (uint8_t)(e.Lun[lun] & ~bit);
        p = end;
        if (*p == '\0')
            break;
        p++;
    }
}

void bump(uint16_t &count)
{
    if (count < FO_LIST_MAX_ENTRIES)
        count++;
}

// One target token of slot s at entry *index.
uint32_t target_token(FoStoreAdapterRecord &s, const std::string &tok, uint32_t *index, bool old_form)
{
    unsigned long tid = 0, di = 0;
    if (!has(tok, "-tgt") || !has(tok, "-di"))
        return FO_ERR_STORE;
    number_after(tok, "-tgt", &tid);
    number_after(tok, "-di", &di);
    size_t eq = tok.find('=');
    if (eq == std::string::npos)
        return FO_ERR_STORE;
    // A slot holds 256 entries.
    if (*index >= FO_LIST_MAX_ENTRIES)
        return FO_ERR_STORE;
    FoPortSummaryEntry &t = s.Targets->Entry[*index];
    FoLunDataEntry &l = s.Luns->Entry[*index];
    t.TargetId = l.TargetId = (uint8_t)tid;
    t.DeviceIndex = l.DeviceIndex = (uint8_t)di;
    std::string key = tok.substr(0, eq);
    const char *value = tok.c_str() + eq + 1;
    uint8_t mask[32];
    if (has(key, "-node")) {
        if (!fo_read_hex(value, t.NodeName, 8))
            return FO_ERR_STORE;
        memcpy(l.NodeName, t.NodeName, 8);
        bump(s.Targets->EntryCount);
        bump(s.Luns->EntryCount);
    } else if (has(key, "-port")) {
        if (!fo_read_hex(value, t.PortName, 8))
            return FO_ERR_STORE;
        memcpy(l.PortName, t.PortName, 8);
    } else if (has(key, "-pid")) {
        if (!fo_read_hex(value, t.PortId, 3))
            return FO_ERR_STORE;
    } else if (has(key, "-preferred") || has(key, "-lun-disabled")) {
        if (!fo_read_hex(value, mask, 32))
            return FO_ERR_STORE;
        bool preferred = has(key, "-preferred");
        apply_mask(l, mask, 0, preferred ? FO_LUN_PREFERRED : FO_LUN_ENABLED, preferred);
    } else if (has(key, "-lun_preferred") || has(key, "-lun_disabled")) {
        bool preferred = has(key, "-lun_preferred");
        if (old_form) {
            apply_list(l, value, preferred ? FO_LUN_PREFERRED : FO_LUN_ENABLED, preferred);
            return 0;
        }
        unsigned long n = 0;
        number_after(key, preferred ? "_preferred" : "_disabled", &n);
        if (n == 0 || n > FO_MAX_LUNS - 256 || !fo_read_hex(value, mask, 32))
            return FO_ERR_STORE;
        apply_mask(l, mask, (uint32_t)n, preferred ? FO_LUN_PREFERRED : FO_LUN_ENABLED, preferred);
    } else if (has(key, "-control")) {
        if (!fo_read_hex(value, &t.Control, 1))
            return FO_ERR_STORE;
        (*index)++;
    }
    return 0;
}

// The part of a token from its "scsi-xova" on: in the old form the first
// token also carries "xov2xopts=".
std::string from_store_key(const std::string &tok)
{
    size_t at = tok.find("scsi-xova");
    return at == std::string::npos ? tok : tok.substr(at);
}

void init_luns(FoStoreAdapterRecord *slots, uint32_t n, uint8_t value)
{
    for (uint32_t a = 0; a < n; a++)
        for (FoLunDataEntry &e : slots[a].Luns->Entry)
            memset(e.Lun, value, sizeof(e.Lun));
}

uint8_t new_form_lun_start()
{
    return (uint8_t)(FO_LUN_ENABLED | ((fo_lib_features() & FO_FEAT_NOT_PREFERRED) != 0 ? 0 : FO_LUN_PREFERRED));
}

uint32_t check_text(const char *text, FoStoreAdapterRecord *slots, uint32_t n)
{
    if (text == nullptr)
        return FO_ERR_STORE;
    if (isdigit((unsigned char)text[0]))
        return FO_ERR_NUMBER_OPTION;
    if (strstr(text, "scsi-xova") == nullptr)
        return FO_ERR_STORE;
    for (uint32_t a = 0; a < n; a++)
        if (slots[a].Targets == nullptr || slots[a].Luns == nullptr)
            return SD_ERR_INVALID_PARAMETER;
    return 0;
}

// Parses slot a's tokens after its adapter-port token; old_form ends the
// whole parse at a token error.
uint32_t parse_slots(const std::string &text, FoStoreAdapterRecord *slots, bool old_form)
{
    std::vector<std::string> toks = fo_tokens(text, FO_SEPS);
    for (std::string &t : toks)
        t = from_store_key(t);
    uint32_t result = 0;
    for (uint32_t a = 0; a < FO_SLOTS; a++) {
        std::string port_key = slot_key("scsi-xova%u-adapter-port", a);
        std::string tgt_key = slot_key("scsi-xova%u-tgt-", a);
        size_t i = 0;
        while (i < toks.size() && !has(toks[i], port_key.c_str()))
            i++;
        if (i == toks.size())
            continue;
        size_t eq = toks[i].find('=');
        if (eq == std::string::npos)
            return FO_ERR_STORE;
        FoStoreAdapterRecord &s = slots[a];
        if (!fo_read_hex(toks[i].c_str() + eq + 1, s.PortName, 8))
            return FO_ERR_STORE;
        s.Targets->EntryCount = 0;
        s.Luns->EntryCount = 0;
        uint32_t index = 0, st = 0;
        for (i++; i < toks.size() && st == 0; i++)
            if (has(toks[i], tgt_key.c_str()) && has(toks[i], "-di"))
                st = target_token(s, toks[i], &index, old_form);
        if (st != 0 && old_form)
            return FO_ERR_STORE;
        result = st;
    }
    return result;
}

} // namespace

uint32_t xovapi_get_data_from_line(const char *text, FoStoreAdapterRecord *slots)
{
    uint32_t st = check_text(text, slots, FO_SLOTS);
    if (st != 0)
        return st;
    init_luns(slots, FO_SLOTS, new_form_lun_start());
    return parse_slots(text, slots, false);
}

uint32_t xovapi_get_data_from_line_for_wwpn(const char *text, FoStoreAdapterRecord *slot, const uint8_t *wwpn)
{
    uint32_t st = check_text(text, slot, 1);
    if (st != 0)
        return st;
    init_luns(slot, 1, new_form_lun_start());
    std::vector<std::string> toks = fo_tokens(text, FO_SEPS);
    for (uint32_t a = 0; a < FO_SLOTS; a++) {
        std::string port_key = slot_key("scsi-xova%u-adapter-port", a);
        std::string tgt_key = slot_key("scsi-xova%u-tgt-", a);
        for (size_t i = 0; i < toks.size(); i++) {
            if (!has(toks[i], port_key.c_str()))
                continue;
            size_t eq = toks[i].find('=');
            if (eq == std::string::npos)
                return FO_ERR_STORE;
            // Read byte by byte; the first differing byte drops the token.
            const char *v = toks[i].c_str() + eq + 1;
            bool match = true;
            for (int b = 0; b < 8 && match; b++)
                match = fo_read_hex(v + 2 * b, &slot->PortName[b], 1) && slot->PortName[b] == wwpn[b];
            if (!match)
                continue;
            slot->Targets->EntryCount = 0;
            slot->Luns->EntryCount = 0;
            uint32_t index = 0;
            for (size_t j = i + 1; j < toks.size(); j++)
                if (has(toks[j], tgt_key.c_str()) && has(toks[j], "-di")) {
                    st = target_token(*slot, toks[j], &index, false);
                    if (st != 0)
                        return st;
                }
            return 0;
        }
    }
    return 0;
}

uint32_t xovapi_get_data_from_old_line(const char *line, FoStoreAdapterRecord *slots)
{
    if (line == nullptr)
        return FO_ERR_STORE;
    const char *opt = strstr(line, "xov2xopts=");
    if (opt != nullptr && isdigit((unsigned char)opt[10]))
        return FO_ERR_NUMBER_OPTION;
    if (strstr(line, "scsi-xova") == nullptr)
        return FO_ERR_STORE;
    for (uint32_t a = 0; a < FO_SLOTS; a++)
        if (slots[a].Targets == nullptr || slots[a].Luns == nullptr)
            return SD_ERR_INVALID_PARAMETER;
    init_luns(slots, FO_SLOTS, FO_LUN_ENABLED | FO_LUN_PREFERRED);
    return parse_slots(line, slots, true);
}

uint32_t xovapi_get_opt_from_file(const char *driver, std::string *text, bool *unreadable)
{
    if (unreadable != nullptr)
        *unreadable = false;
    if (driver == nullptr)
        return FO_ERR_STORE;
    if (!fo_read_file(fo_conf_path(driver), text)) {
        if (unreadable != nullptr)
            *unreadable = errno != ENOENT;
        return FO_ERR_STORE;
    }
    return 0;
}

// The new-form text of a driver: its module's OPTIONS entry, else its file.
static bool new_form_text(const char *driver, std::string *text)
{
    return xovapi_get_opt_vals(driver, text) == 0 || xovapi_get_opt_from_file(driver, text) == 0;
}

uint32_t FoGetDataFromPersistentStorage(uint32_t instance, FOLunDataList *luns, FOPortSummaryList *targets,
                                        const FoHbaData *hba)
{
    std::string driver;
    if (!fo_instance_driver(instance, &driver))
        return SD_ERR_INVALID_PARAMETER;
    std::string text;
    if (!new_form_text(driver.c_str(), &text))
        return FO_ERR_STORE;
    FoSlots slot(1);
    if (!slot.ok())
        return SD_ERR_OUT_OF_MEMORY;
    xovapi_get_data_from_line_for_wwpn(text.c_str(), slot.get(), hba->PortName);
    if (memcmp(slot[0].PortName, hba->PortName, 8) == 0) {
        if (targets != nullptr)
            memcpy(targets, slot[0].Targets, sizeof(*targets));
        if (luns != nullptr)
            memcpy(luns, slot[0].Luns, sizeof(*luns));
    }
    return 0;
}

uint32_t xovapi_get_data_from_old_persist_store(uint32_t instance, FOLunDataList *luns, FOPortSummaryList *targets,
                                                const FoHbaData *hba)
{
    std::string driver;
    if (!fo_instance_driver(instance, &driver))
        return SD_ERR_INVALID_PARAMETER;
    if (targets != nullptr)
        memset(targets, 0, sizeof(*targets));
    if (luns != nullptr)
        memset(luns, 0, sizeof(*luns));
    FoSlots slots;
    if (!slots.ok())
        return SD_ERR_OUT_OF_MEMORY;
    std::string line;
    fo_read_options_line(driver, false, &line); // no line: an empty one
    if (xovapi_get_data_from_old_line(line.c_str(), slots.get()) != 0)
        return FO_ERR_STORE;
    for (uint32_t a = 0; a < FO_SLOTS; a++)
        if (memcmp(slots[a].PortName, hba->PortName, 8) == 0) {
            if (targets != nullptr)
                memcpy(targets, slots[a].Targets, sizeof(*targets));
            if (luns != nullptr)
                memcpy(luns, slots[a].Luns, sizeof(*luns));
            break;
        }
    return 0;
}

uint32_t xovapi_get_old_persist_entries(const char *driver, FoStoreAdapterRecord *slots, size_t most)
{
    std::string line;
    uint32_t st = fo_read_options_line(driver, false, &line, most);
    if (st != 0)
        return st;
    return xovapi_get_data_from_old_line(line.c_str(), slots);
}

ZC_EXPORT void RemoveLeadingSpaces(const char *text, char *out)
{
    if (text == nullptr || out == nullptr)
        return;
    text += strspn(text, " \t");
    memmove(out, text, strlen(text) + 1);
}

ZC_EXPORT void AddUniqueTargetToPersistentList(const uint8_t *name, uint8_t *list, uint32_t *count)
{
    for (uint32_t i = 0; i < *count; i++)
        if (memcmp(list + 8 * i, name, 8) == 0)
            return;
    if (*count < 32) // the caller's list holds 32 names
        memcpy(list + 8 * (*count)++, name, 8);
}

// Both store-wide lists: adapter port names or distinct target node names.
static uint32_t store_wide_list(uint8_t *names, bool targets)
{
    if (names == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    memset(names, 0, 256);
    FoSlots slots;
    if (!slots.ok())
        return SD_ERR_OUT_OF_MEMORY;
    uint32_t tcount = 0;
    for (const FoDriver &d : FoDriverTable) {
        uint8_t found = 0;
        uint32_t new_form = xovapi_drvr_support_new_cfg_store(d.Name, &found);
        bool read = false;
        std::string text;
        if (new_form != 0) {
            if (new_form_text(d.Name, &text)) {
                xovapi_get_data_from_line(text.c_str(), slots.get());
                read = true;
            }
        } else if (found != 0) {
            uint32_t st = xovapi_get_old_persist_entries(d.Name, slots.get());
            if (st == FO_ERR_NUMBER_OPTION)
                return FO_ERR_STORE;
            read = st == 0;
        }
        if (!read)
            continue;
        uint32_t dcount = 0;
        for (uint32_t a = 0; a < FO_SLOTS; a++) {
            FoStoreAdapterRecord &s = slots[a];
            if (fo_zero(s.PortName, 8))
                continue;
            if (!targets) {
                if (dcount < 32)
                    memcpy(names + 8 * dcount++, s.PortName, 8);
                continue;
            }
            for (uint32_t i = 0; i < s.Targets->EntryCount && i < FO_LIST_MAX_ENTRIES; i++)
                if (!fo_zero(s.Targets->Entry[i].NodeName, 8))
                    AddUniqueTargetToPersistentList(s.Targets->Entry[i].NodeName, names, &tcount);
            for (uint32_t i = 0; i < s.Luns->EntryCount && i < FO_LIST_MAX_ENTRIES; i++)
                if (!fo_zero(s.Luns->Entry[i].NodeName, 8))
                    AddUniqueTargetToPersistentList(s.Luns->Entry[i].NodeName, names, &tcount);
        }
    }
    return 0;
}

ZC_EXPORT uint32_t ISDFoGetPersistentDeviceEntryList(uint8_t *names) { return store_wide_list(names, false); }

ZC_EXPORT uint32_t ISDFoGetPersistentTargetEntryList(uint8_t *names) { return store_wide_list(names, true); }
