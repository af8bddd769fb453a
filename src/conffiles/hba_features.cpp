// The legacy driver's binding features: "Bind=" and "ConfigRequired=" of
// the driver's options line, offered as a list of named HBA features.
#include <ctype.h>
#include <stdlib.h>

#include <algorithm>

#include "fo_internal.h"

namespace {

HbaFeatureEntry feature(uint32_t id, const char *name, uint32_t group, uint32_t max, uint32_t def)
{
    HbaFeatureEntry e;
    memset(&e, 0, sizeof(e));
    e.Version = 1;
    e.Size = sizeof(HbaFeatureEntry);
    e.FeatureId = id;
    e.Group = group;
    e.Minimum = 0;
    e.Maximum = max;
    e.Default = def;
    e.Current = def;
    e.Flags = 0x2;
    core_copy(e.Name, sizeof(e.Name), name);
    return e;
}

struct FeatureTable {
    HbaFeatureEntry Slot[32];
    FeatureTable()
    {
        memset(Slot, 0, sizeof(Slot));
        Slot[0] = feature(1, "Persistent Only", 2, 1, 0);
        Slot[1] = feature(2, "Persistent+New", 2, 1, 1);
        Slot[2] = feature(16, "New Only", 2, 2, 2);
        Slot[3] = feature(4, "Bind by WWPN", 1, 1, 1);
        Slot[4] = feature(8, "Bind by PID", 1, 1, 0);
    }
};

const FeatureTable gHbaFeatureTable;

enum { kBind = 0, kConfigRequired = 1 };
const DrvParamOption gDrvParamDefaults[2] = {{0, 0, 0, "Bind="}, {0, 0, 0, "ConfigRequired="}};

bool handled(uint32_t id) { return id == 1 || id == 2 || id == 4 || id == 8 || id == 16; }

const HbaFeatureEntry *table_entry(uint32_t id)
{
    for (const HbaFeatureEntry &e : gHbaFeatureTable.Slot) {
        if (e.FeatureId == 0)
            break;
        if (e.FeatureId == id)
            return &e;
    }
    return nullptr;
}

bool resolve(uint32_t handle, std::string *driver)
{
    uint32_t instance = 0;
    return xovapi_get_api_inst_by_handle(handle, &instance) == 0 && fo_instance_driver(instance, driver);
}

std::vector<std::string> split(const std::string &line) { return fo_tokens(line, " \t\n"); }

bool starts_with(const std::string &s, const char *p) { return s.compare(0, strlen(p), p) == 0; }

// The entry with its current value from the options.
HbaFeatureEntry current(const HbaFeatureEntry &t, const DrvParamOption *o)
{
    HbaFeatureEntry e = t;
    e.Flags |= 0x20 | 0x40;
    const DrvParamOption &cr = o[kConfigRequired], &bind = o[kBind];
    switch (e.FeatureId) {
    case 1:
    case 2:
    case 16:
        if (cr.Set != 0) {
            e.Current = e.FeatureId == 1 ? (uint32_t)cr.Value
                                         : e.FeatureId == 2 ? (cr.Value == 0 ? 1 : 0) : (cr.Value == 2 ? 1 : 0);
            e.Flags |= 0x10;
        }
        break;
    case 4:
    case 8:
        if (bind.Set != 0) {
            bool wwpn = e.FeatureId == 4;
            if (bind.Value == 0)
                e.Current = wwpn ? 1 : 0;
            else if (bind.Value == 1)
                e.Current = wwpn ? 0 : 1;
            e.Flags |= 0x10;
        }
        break;
    }
    return e;
}

uint32_t validate(uint32_t feature, uint32_t flag)
{
    if (flag > 1)
        return SD_ERR_INVALID_PARAMETER;
    if (feature > 16 || !handled(feature) || table_entry(feature) == nullptr)
        return SD_ERR_INVALID_REQUEST;
    return 0;
}

} // namespace

uint32_t xovapi_check_feature_value(uint32_t feature, uint32_t value)
{
    const HbaFeatureEntry *e = table_entry(feature);
    return e != nullptr && e->Minimum <= value && value <= e->Maximum ? 0 : 1;
}

uint32_t xovapi_get_drv_param_optline(const std::string &driver, std::string *line)
{
    uint32_t st = fo_read_options_line(driver, true, line);
    return st == SD_ERR_UNKNOWN ? FO_ERR_STORE : st;
}

// The two options as the statement line sets them, over the defaults.
static void read_params(const std::string &line, DrvParamOption *o)
{
    for (const std::string &tok : split(line))
        for (int i = 0; i < 2; i++) {
            size_t n = strlen(o[i].Name);
            if (starts_with(tok, o[i].Name) && tok.size() > n && isdigit((unsigned char)tok[n])) {
                o[i].Value = atoi(tok.c_str() + n);
                o[i].Set = 1;
            }
        }
}

uint32_t xovapi_get_drv_params(uint32_t handle, DrvParamOption *o)
{
    memcpy(o, gDrvParamDefaults, sizeof(gDrvParamDefaults));
    std::string driver, line;
    if (!resolve(handle, &driver))
        return SD_ERR_INVALID_PARAMETER;
    uint32_t st = xovapi_get_drv_param_optline(driver, &line);
    if (st == FO_ERR_STORE)
        return 0; // no line: the defaults
    if (st != 0)
        return st;
    read_params(line, o);
    return 0;
}

uint32_t xovapi_set_drv_param_optline(FoModuleConf &conf, const std::string &driver, const std::string &line);

// The statement old with the options o written into it: each of its
// tokens that begins with an option's name takes that option's value (or
// goes, with the blanks before it, when the option is removed); options
// it had none of follow its last token. Every other byte is kept.
static std::string with_params(const std::string &old, DrvParamOption *o)
{
    static const char kBlanks[] = " \t\n";
    std::string out;
    size_t at = 0, last = 0; // the end of what is copied, of the last token
    for (int n = 0;; n++) {
        size_t b = old.find_first_not_of(kBlanks, at);
        if (b == std::string::npos)
            break;
        size_t e = std::min(old.find_first_of(kBlanks, b), old.size());
        const std::string tok = old.substr(b, e - b);
        int k = 0;
        while (n >= 2 && k < 2 && !starts_with(tok, o[k].Name))
            k++;
        if (n < 2 || k == 2) {
            out += old.substr(at, e - at);
        } else {
            o[k].Set = 0;
            if (o[k].Remove == 0)
                out += old.substr(at, b - at) + o[k].Name + std::to_string(o[k].Value);
        }
        at = last = e;
    }
    std::string tail = old.substr(last);
    for (int k = 0; k < 2; k++)
        if (o[k].Set != 0)
            out += " " + std::string(o[k].Name) + std::to_string(o[k].Value);
    return out + tail;
}

// Writes o into the driver's statement of the held file.
static uint32_t xovapi_set_drv_params(FoModuleConf &conf, const std::string &driver, DrvParamOption *o)
{
    // The statement is rebuilt from what it holds: it is read whole.
    std::string old;
    bool have = conf.statement(driver, &old, FO_STATEMENT_WHOLE) == 0;
    std::string line = with_params(have ? old : "\noptions " + driver, o) + "\n";
    return xovapi_set_drv_param_optline(conf, driver, line);
}

namespace {

void apply(DrvParamOption *o, const HbaFeatureSetting &s)
{
    DrvParamOption &opt = (s.FeatureId == 4 || s.FeatureId == 8) ? o[kBind] : o[kConfigRequired];
    bool qualifies = xovapi_check_feature_value(s.FeatureId, s.Value) == 0 && s.Value == 1 && s.Flag == 0;
    if (!qualifies) {
        opt.Set = 0;
        return;
    }
    opt.Set = 1;
    switch (s.FeatureId) {
    case 1:
        opt.Value = 1;
        break;
    case 2:
        opt.Value = 0;
        break;
    case 16:
        opt.Value = 2;
        break;
    case 8:
        opt.Value = 1;
        break;
    case 4:
        opt.Remove = 1;
        break;
    }
}

uint32_t set_features(uint32_t handle, const HbaFeatureSetting *s, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++) {
        uint32_t st = validate(s[i].FeatureId, s[i].Flag);
        if (st != 0)
            return st;
    }
    std::string driver;
    if (!resolve(handle, &driver))
        return SD_ERR_INVALID_PARAMETER;
    // The values are read and written back under the file's lock, from the
    // whole statement, so that what is written back is what it holds.
    uint32_t st;
    {
        FoModuleConf conf(true);
        DrvParamOption o[2];
        memcpy(o, gDrvParamDefaults, sizeof(gDrvParamDefaults));
        std::string line;
        if (conf.statement(driver, &line, FO_STATEMENT_WHOLE) == 0)
            read_params(line, o);
        for (uint32_t i = 0; i < n; i++)
            apply(o, s[i]);
        st = xovapi_set_drv_params(conf, driver, o);
    }
    fo_run_depmod(); // the file let go: its writers do not wait for it
    return st;
}

} // namespace

uint32_t xovapi_set_drv_param_optline(FoModuleConf &conf, const std::string &driver, const std::string &line)
{
    return fo_replace_options_lines(conf, driver, line, false);
}

ZC_EXPORT uint32_t SDGetHbaSupportedFeatureList(uint32_t handle, void *list)
{
    if (list == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    DrvParamOption o[2];
    uint32_t st = xovapi_get_drv_params(handle, o);
    if (st != 0)
        return st;
    HbaFeatureList *l = static_cast<HbaFeatureList *>(list);
    uint32_t total = 0;
    for (const HbaFeatureEntry &e : gHbaFeatureTable.Slot) {
        if (e.FeatureId == 0)
            break;
        if (handled(e.FeatureId))
            total++;
    }
    if (l->Count < total) {
        l->Count = total;
        return SD_ERR_BUFFER_TOO_SMALL;
    }
    uint32_t n = 0;
    for (const HbaFeatureEntry &e : gHbaFeatureTable.Slot) {
        if (e.FeatureId == 0)
            break;
        if (handled(e.FeatureId))
            l->Entry[n++] = current(e, o);
    }
    l->Count = n;
    return 0;
}

ZC_EXPORT uint32_t SDGetHbaFeature(uint32_t handle, uint32_t id, HbaFeatureEntry *entry)
{
    if (entry == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    const HbaFeatureEntry *t = id <= 16 && handled(id) ? table_entry(id) : nullptr;
    if (t == nullptr)
        return SD_ERR_INVALID_REQUEST;
    DrvParamOption o[2];
    uint32_t st = xovapi_get_drv_params(handle, o);
    if (st != 0)
        return st;
    *entry = current(*t, o);
    return 0;
}

ZC_EXPORT uint32_t SDSetHbaFeature(uint32_t handle, uint32_t id, uint32_t value, uint32_t flag)
{
    HbaFeatureSetting s = {id, value, flag, 0};
    return set_features(handle, &s, 1);
}

ZC_EXPORT uint32_t SDSetHbaFeatureList(uint32_t handle, void *list)
{
    if (list == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    const HbaFeatureSetList *l = static_cast<const HbaFeatureSetList *>(list);
    return set_features(handle, l->Entry, l->Count);
}
