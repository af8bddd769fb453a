// Writing the failover configuration store: merging a caller's list into
// an adapter's slot, renumbering shared paths, writing the option text in
// both forms, keeping the module options line, and deletes.
#include <ctype.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <fcm/seams.h>

#include "fo_internal.h"

namespace {

void appendf(std::string *out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string *out, const char *fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    *out += buf;
}

void append_name(std::string *out, const uint8_t *n)
{
    appendf(out, "%02x%02x%02x%02x%02x%02x%02x%02x\\;", n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
}

// 64 hex digits for LUNs highest down to highest - 255: a 1 bit where
// has_bit says so. The number of 1 bits.
uint32_t put_mask(std::string *out, const uint8_t *luns, uint32_t highest, bool preferred)
{
    uint32_t ones = 0;
    for (uint32_t byte = 0; byte < 32; byte++) {
        uint8_t v = 0;
        for (uint32_t b = 0; b < 8; b++) {
            uint8_t f = luns[highest - (byte * 8 + b)];
            bool one = preferred ? (f & FO_LUN_PREFERRED) != 0 : (f & FO_LUN_ENABLED) == 0;
            if (one) {
                v = (uint8_t)(v | (0x80 >> b));
                ones++;
            }
        }
        appendf(out, "%02x", v);
    }
    return ones;
}

// The tokens of one slot; preferred: the slot writes preferred masks.
// The LUNs of block k as the old form's list: each number and a comma.
uint32_t put_list(std::string *out, const uint8_t *luns, uint32_t k, bool preferred)
{
    uint32_t n = 0;
    for (uint32_t lun = 256 * k; lun < 256 * k + 256; lun++) {
        uint8_t f = luns[lun];
        if (preferred ? (f & FO_LUN_PREFERRED) != 0 : (f & FO_LUN_ENABLED) == 0) {
            appendf(out, "%u,", lun);
            n++;
        }
    }
    return n;
}

// One LUN block's value: a mask, or in the old form above block 0 the
// list its reader takes.
uint32_t put_block(std::string *out, const uint8_t *luns, uint32_t k, bool preferred, bool old_form)
{
    return old_form && k > 0 ? put_list(out, luns, k, preferred) : put_mask(out, luns, 256 * k + 255, preferred);
}

void write_slot(std::string *out, uint32_t a, FoStoreAdapterRecord &s, uint32_t mode, bool preferred, bool old_form)
{
    appendf(out, "scsi-xova%u-adapter-port=", a);
    append_name(out, s.PortName);
    if (mode == 0)
        return;
    bool skip_empty_preferred = (fo_lib_features() & FO_FEAT_NOT_PREFERRED) != 0;
    for (uint32_t i = 0; i < FO_LIST_MAX_ENTRIES; i++) {
        const FoPortSummaryEntry &t = s.Targets->Entry[i];
        const FoLunDataEntry &l = s.Luns->Entry[i];
        const uint8_t *node = mode == 1 ? t.NodeName : l.NodeName;
        const uint8_t *port = mode == 1 ? t.PortName : l.PortName;
        unsigned tid = mode == 1 ? t.TargetId : l.TargetId;
        unsigned di = mode == 1 ? t.DeviceIndex : l.DeviceIndex;
        if (fo_zero(port, 8))
            continue;
        appendf(out, "scsi-xova%u-tgt-%u-di-%u-node=", a, tid, di);
        append_name(out, node);
        appendf(out, "scsi-xova%u-tgt-%u-di-%u-port=", a, tid, di);
        append_name(out, port);
        if (!fo_zero(t.PortId, 3))
            appendf(out, "scsi-xova%u-tgt-%u-di-%u-pid=%02x%02x%02x\\;", a, tid, di, t.PortId[0], t.PortId[1],
                    t.PortId[2]);
        if (preferred && (t.Control & 0x40) == 0)
            for (uint32_t k = 0; k < 16; k++) {
                std::string tok;
                if (k == 0)
                    appendf(&tok, "scsi-xova%u-tgt-%u-di-%u-preferred=", a, tid, di);
                else
                    appendf(&tok, "scsi-xova%u-tgt-%u-di-%u-lun_preferred-%u=", a, tid, di, 256 * k);
                uint32_t ones = put_block(&tok, l.Lun, k, true, old_form);
                if (ones == 0 && skip_empty_preferred)
                    continue;
                *out += tok + "\\;";
            }
        for (uint32_t k = 0; k < 16; k++) {
            std::string tok;
            if (k == 0)
                appendf(&tok, "scsi-xova%u-tgt-%u-di-%u-lun-disabled=", a, tid, di);
            else
                appendf(&tok, "scsi-xova%u-tgt-%u-di-%u-lun_disabled-%u=", a, tid, di, 256 * k);
            if (put_block(&tok, l.Lun, k, false, old_form) != 0)
                *out += tok + "\\;";
        }
        appendf(out, "scsi-xova%u-tgt-%u-di-%u-control=%02x\\;", a, tid, di, t.Control);
    }
}

// The slot tokens of all slots with an adapter port name.
std::string slot_text(FoStoreAdapterRecord *slots, uint32_t mode, bool old_form)
{
    std::string out;
    for (uint32_t a = 0; a < FO_SLOTS; a++) {
        if (fo_zero(slots[a].PortName, 8))
            continue;
        const ApiPrivEntry *e = fo_inst(a);
        bool preferred = e->InUse != 0 && (old_form ? e->FoCapability != 0 : (e->FoCapability & 0x1) != 0);
        write_slot(&out, a, slots[a], mode, preferred, old_form);
    }
    return out;
}

// A slot whose store was never parsed starts its LUN bytes as the parser
// does.
void init_write_luns(FoSlots &slots, uint8_t value)
{
    for (uint32_t a = 0; a < FO_SLOTS; a++)
        for (FoLunDataEntry &e : slots[a].Luns->Entry)
            memset(e.Lun, value, sizeof(e.Lun));
}

uint8_t lun_start()
{
    return (uint8_t)(FO_LUN_ENABLED | ((fo_lib_features() & FO_FEAT_NOT_PREFERRED) != 0 ? 0 : FO_LUN_PREFERRED));
}

bool same_group(const FoPortSummaryEntry &first, const FoPortSummaryEntry &e)
{
    if ((e.Control & 0x10) != 0)
        return memcmp(first.PortName, e.PortName, 8) == 0;
    return memcmp(first.NodeName, e.NodeName, 8) == 0;
}

} // namespace

uint32_t xovapi_set_data_to_line(FoStoreAdapterRecord *slots, std::string *text, uint32_t mode)
{
    std::string out = slot_text(slots, mode, false) + "\n";
    if (out.size() >= FO_TEXT_MAX)
        return SD_ERR_OUT_OF_MEMORY;
    *text = out;
    return 0;
}

uint32_t xovapi_set_data_to_old_line(std::string *line, FoStoreAdapterRecord *slots, uint32_t mode)
{
    std::string keep;
    size_t at = line->find("scsi-xova");
    if (at != std::string::npos) {
        keep = line->substr(0, at); // "xov2xopts=" stays
    } else {
        keep = *line;
        if (!keep.empty() && keep.back() == '\n')
            keep.pop_back();
        keep += ' ';
    }
    *line = keep + slot_text(slots, mode, true) + "\n";
    return 0;
}

// Merges the caller's entries into the stored ones by target port name:
// a stored entry the caller lacks is dropped, a new one takes the first
// free entry; take(stored, caller's, new entry) copies the fields.
template <typename Entry, typename List, typename Take>
static void merge_by_port(List *stored, const List *user, Take take)
{
    auto find = [](const List *l, const uint8_t *port) -> const Entry * {
        for (const Entry &e : l->Entry)
            if (!fo_zero(e.PortName, 8) && memcmp(e.PortName, port, 8) == 0)
                return &e;
        return nullptr;
    };
    for (Entry &e : stored->Entry) {
        if (fo_zero(e.PortName, 8))
            continue;
        const Entry *u = find(user, e.PortName);
        if (u != nullptr)
            take(e, *u, false);
        else
            memset(e.PortName, 0, 8);
    }
    for (const Entry &u : user->Entry) {
        if (fo_zero(u.PortName, 8) || find(stored, u.PortName) != nullptr)
            continue;
        for (Entry &e : stored->Entry)
            if (fo_zero(e.PortName, 8)) {
                take(e, u, true);
                break;
            }
    }
}

void update_new_targets_from_user(FOPortSummaryList *stored, const FOPortSummaryList *user)
{
    merge_by_port<FoPortSummaryEntry>(stored, user,
                                      [](FoPortSummaryEntry &e, const FoPortSummaryEntry &u, bool) { e = u; });
}

void update_new_luns_from_user(FOLunDataList *stored, const FOLunDataList *user)
{
    // The device index of a stored entry is kept.
    merge_by_port<FoLunDataEntry>(stored, user, [](FoLunDataEntry &e, const FoLunDataEntry &u, bool fresh) {
        memcpy(e.NodeName, u.NodeName, 8);
        memcpy(e.PortName, u.PortName, 8);
        e.TargetId = u.TargetId;
        if (fresh)
            e.DeviceIndex = u.DeviceIndex;
        memcpy(e.Lun, u.Lun, sizeof(e.Lun));
    });
}

void xovapi_validate_portsummary_data(FoStoreAdapterRecord *slots)
{
    std::vector<std::vector<FoPortSummaryEntry *>> groups;
    for (uint32_t a = 0; a < FO_SLOTS; a++) {
        FOPortSummaryList *l = slots[a].Targets;
        if (l == nullptr)
            continue;
        for (uint32_t i = 0; i < l->EntryCount && i < FO_LIST_MAX_ENTRIES; i++) {
            FoPortSummaryEntry *e = &l->Entry[i];
            bool joined = false;
            for (auto &g : groups)
                if (same_group(*g[0], *e)) {
                    g.push_back(e);
                    joined = true;
                    break;
                }
            if (!joined && groups.size() < 8192)
                groups.push_back({e});
        }
    }
    for (auto &g : groups) {
        uint32_t zero_controls = 0;
        for (FoPortSummaryEntry *e : g)
            if (e->Control == 0)
                zero_controls++;
        if (zero_controls >= 2) {
            for (FoPortSummaryEntry *e : g)
                e->DeviceIndex = 0;
            continue;
        }
        bool seen[256] = {false};
        bool correct = true, has_zero = false;
        for (FoPortSummaryEntry *e : g) {
            if (seen[e->DeviceIndex] || e->DeviceIndex >= g.size())
                correct = false;
            seen[e->DeviceIndex] = true;
            has_zero = has_zero || e->DeviceIndex == 0;
        }
        if (correct && has_zero)
            continue;
        for (size_t m = 0; m < g.size(); m++)
            g[m]->DeviceIndex = (uint8_t)(m < 16 ? m : 15);
    }
}

uint32_t xovapi_get_free_conf_inst(FoStoreAdapterRecord *slots, uint32_t *slot)
{
    for (uint32_t a = 0; a < FO_SLOTS; a++)
        if (fo_zero(slots[a].PortName, 8)) {
            *slot = a;
            return 0;
        }
    return 1;
}

namespace {

// The backup an earlier save left, kept in r to be put back should this
// save fail; false when one stands there that cannot be read (the save
// is then refused).
bool keep_earlier_backup(const std::string &bak, FoReplaced *r)
{
    struct stat st;
    if (lstat(bak.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    if (!fo_read_file(bak, &r->EarlierBytes, FO_BACKUP_MAX) || stat(bak.c_str(), &st) != 0) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s cannot be kept for a failed save to put back", bak.c_str());
        return false;
    }
    r->EarlierBackup = true;
    r->Earlier = st;
    return true;
}

// Puts back the backup an earlier save left (or none) in place of the one
// a failed save made.
void put_back_earlier_backup(const std::string &bak, const FoReplaced &r)
{
    if (!r.BackedUp)
        return;
    if (r.EarlierBackup)
        fo_replace_file(bak, r.EarlierBytes, r.Earlier.st_mode & 07777, std::string(), nullptr, nullptr, &r.Earlier);
    else
        unlink(bak.c_str());
}

} // namespace

uint32_t xovapi_save_line_to_file(const char *driver, const std::string &text, FoReplaced *saved, FoStoreLock *lock)
{
    std::string conf = fo_conf_path(driver), bak = conf + ".bak";
    // A text its reader (xovapi_get_opt_from_file) could not take whole is
    // not written.
    if (!fo_readers_take_whole(conf, text.size(), FO_TEXT_MAX))
        return FO_ERR_STORE;
    std::unique_ptr<FoStoreLock> own;
    if (lock == nullptr) {
        own = std::make_unique<FoStoreLock>(driver);
        lock = own.get();
    }
    FoReplaced r;
    if (!keep_earlier_backup(bak, &r))
        return FO_ERR_STORE;
    int held = -1;
    const bool ok = fo_replace_linked_file(conf, text, FO_MODE_KEPT, bak, &r, &held);
    lock->keep(held);
    if (!ok) {
        put_back_earlier_backup(bak, r);
        return FO_ERR_STORE;
    }
    if (saved != nullptr)
        *saved = r;
    return 0;
}

void xovapi_restore_config_file(const char *driver, const FoReplaced &saved, FoStoreLock *lock)
{
    if (saved.Target.empty())
        return;
    if (!saved.BackedUp) {
        // The save made the file: it goes again.
        unlink(saved.Target.c_str());
        return;
    }
    // The backup goes back into the file it was taken from, which a link
    // at the name may lead to; the link stays.
    std::string bak = fo_conf_path(driver) + ".bak";
    std::string was;
    int held = -1;
    if (!fo_read_file(bak, &was, FO_BACKUP_MAX) ||
        !fo_replace_file(saved.Target, was, saved.Mode, std::string(), nullptr, lock != nullptr ? &held : nullptr))
        return; // the backup stays, with what the save replaced
    if (lock != nullptr)
        lock->keep(held);
    put_back_earlier_backup(bak, saved);
}

// 0 and flag 1 when the driver's options line carries an "xov2xopts="
// store after the driver name. Its caller moves that store to the new
// form, so a store past the readers' part of the statement counts too.
uint32_t xovapi_read_old_conf_file(const char *driver, uint8_t *flag, bool *unreadable)
{
    *flag = 0;
    std::string line;
    uint32_t st = fo_read_options_line(driver, true, &line, FO_STATEMENT_WHOLE, unreadable);
    if (st == FO_ERR_STORE)
        return st;
    size_t name = fo_options_statement(line, driver);
    size_t opt = line.find("xov2xopts=");
    if (st == 0 && name != std::string::npos && opt != std::string::npos && opt > name &&
        line.size() > opt + 10 && line[opt + 10] != '\n')
        *flag = 1;
    return 0;
}

uint32_t xovapi_update_old_conf_file(const char *driver, uint32_t)
{
    FoModuleConf conf(true);
    if (!conf.held())
        return FO_ERR_STORE;
    std::string content = conf.content();
    const std::string &path = conf.path();
    bool modprobe = path == fcm::path("/etc/modprobe.conf.local") || path == fcm::path("/etc/modprobe.conf");
    std::string key = std::string("options ") + driver;
    FoStatement s = fo_find_statement(content, driver);
    if (!s.found()) {
        content += modprobe ? "\n" + key + " ConfigRequired=1\n" : "\n" + key + " ConfigRequired=1 xov2xuseextopts=1\n";
        return conf.write(content);
    }
    // The options go into the statement the readers take, after its
    // driver name (not into an earlier, longer name).
    std::string l = content.substr(s.Begin, s.End - s.Begin);
    bool cut = false;
    if (l.find("ConfigRequired=") == std::string::npos)
        l.insert(key.size(), " ConfigRequired=1");
    if (!modprobe && l.find("xov2xuseextopts=") == std::string::npos) {
        size_t opt = l.find(" xov2xopts=");
        if (opt != std::string::npos) {
            l.erase(opt);
            cut = true;
        }
        l += " xov2xuseextopts=1";
    }
    return conf.write(fo_with_statement(content, s, l), cut ? path + ".zbak" : std::string());
}

uint32_t xovapi_set_optline_to_old_file(FoModuleConf &conf, const std::string &driver, const std::string &line)
{
    return fo_replace_options_lines(conf, driver, line, true);
}

uint32_t fo_save_new_form(FoStoreLock &lock, const char *driver, const std::string &text)
{
    if (!lock.locked()) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s left as it is: its savers' lock cannot be taken",
                       fo_conf_path(driver).c_str());
        return FO_ERR_STORE;
    }
    // What the module cannot take is refused before anything is written.
    FoModuleImage module;
    if (fo_module_with_text(driver, text, &module) != 0)
        return FO_ERR_STORE;
    FoReplaced saved;
    if (xovapi_save_line_to_file(driver, text, &saved, &lock) != 0)
        return FO_ERR_STORE;
    if (fo_write_module_image(module) != 0) {
        xovapi_restore_config_file(driver, saved, &lock);
        return FO_ERR_STORE;
    }
    return 0;
}

uint32_t fo_save_new_form(const char *driver, const std::string &text)
{
    FoStoreLock lock(driver);
    return fo_save_new_form(lock, driver, text);
}

// Applies the load-balancing list to the saved text and saves it again.
static uint32_t reapply_lb(FoStoreLock &lock, const char *driver, const FoLbList &lb)
{
    std::string text;
    xovapi_get_opt_from_file(driver, &text);
    uint32_t st = fo_apply_lb_tokens(lb, &text);
    return st != 0 ? st : fo_save_new_form(lock, driver, text);
}

uint32_t FoSetDataToPersistentStorage(uint32_t instance, const FoHbaData *hba, const FOLunDataList *luns,
                                      const FOPortSummaryList *targets)
{
    std::string driver;
    if (!fo_instance_driver(instance, &driver))
        return SD_ERR_INVALID_PARAMETER;
    const char *drv = driver.c_str();
    FoSlots slots;
    if (!slots.ok())
        return SD_ERR_OUT_OF_MEMORY;
    init_write_luns(slots, lun_start());
    FoLbList lb;
    lb.HostNumber = (uint16_t)instance;
    // The store is read and saved as one step for other savers: no
    // adapter another saver adds meanwhile is lost.
    std::optional<FoStoreLock> held;
    FoStoreLock &lock = held.emplace(drv);
    std::string text;
    bool have_text = xovapi_get_opt_vals(drv, &text) == 0;
    if (!have_text) {
        uint8_t old_store = 0;
        bool unreadable = false;
        uint32_t st = xovapi_read_old_conf_file(drv, &old_store, &unreadable);
        // An old store that cannot be read is not "no old store": the
        // other adapters in it would be left out.
        if (unreadable)
            return FO_ERR_STORE;
        if (st == 0 && old_store != 0)
            xovapi_get_old_persist_entries(drv, slots.get(), FO_STATEMENT_WHOLE); // carried into the new form
        else if (st == 0)
            have_text = xovapi_get_opt_from_file(drv, &text, &unreadable) == 0;
        // Nor is a store file that cannot be read "no store".
        if (unreadable)
            return FO_ERR_STORE;
    }
    if (have_text) {
        xovapi_get_data_from_line(text.c_str(), slots.get());
        fo_read_lb_tokens(text, &lb);
    }
    uint32_t a = FO_SLOTS;
    for (uint32_t i = 0; i < FO_SLOTS && a == FO_SLOTS; i++)
        if (!fo_zero(slots[i].PortName, 8) && memcmp(slots[i].PortName, fo_inst(instance)->PortName, 8) == 0)
            a = i;
    if (a == FO_SLOTS && xovapi_get_free_conf_inst(slots.get(), &a) != 0)
        return SD_ERR_OUT_OF_MEMORY;
    memcpy(slots[a].PortName, hba->PortName, 8);
    uint32_t mode = 0;
    if (targets != nullptr) {
        update_new_targets_from_user(slots[a].Targets, targets);
        xovapi_validate_portsummary_data(slots.get());
        mode = 1;
    } else if (luns != nullptr) {
        update_new_luns_from_user(slots[a].Luns, luns);
        mode = 2;
    }
    uint32_t st = xovapi_set_data_to_line(slots.get(), &text, mode);
    if (st == 0)
        st = fo_save_new_form(lock, drv, text);
    if (st == 0) {
        xovapi_update_old_conf_file(drv, instance);
        if (!lb.Entries.empty())
            st = reapply_lb(lock, drv, lb);
    }
    held.reset(); // its savers do not wait for the tool
    fo_run_depmod();
    return st;
}

uint32_t xovapi_set_data_to_old_persist_store(uint32_t instance, const FoHbaData *hba, const FOLunDataList *luns,
                                              const FOPortSummaryList *targets)
{
    std::string driver;
    if (!fo_instance_driver(instance, &driver))
        return SD_ERR_INVALID_PARAMETER;
    uint32_t a = fo_inst(instance)->HostNumber;
    if (a >= FO_SLOTS)
        return SD_ERR_INVALID_PARAMETER;
    FoSlots slots;
    if (!slots.ok())
        return SD_ERR_OUT_OF_MEMORY;
    init_write_luns(slots, FO_LUN_ENABLED | FO_LUN_PREFERRED);
    // The statement is rebuilt from what is read: it is read whole, and
    // read and written under the file's lock.
    std::optional<FoModuleConf> conf;
    conf.emplace(false);
    std::string line;
    bool have_line = conf->statement(driver, &line, FO_STATEMENT_WHOLE) == 0;
    bool parsed = false;
    if (have_line) {
        uint32_t st = xovapi_get_data_from_old_line(line.c_str(), slots.get());
        if (st == FO_ERR_NUMBER_OPTION)
            return FO_ERR_STORE;
        parsed = st == 0;
    }
    memcpy(slots[a].PortName, hba->PortName, 8);
    uint32_t mode = 0;
    if (targets != nullptr) {
        memcpy(slots[a].Targets, targets, sizeof(*targets));
        xovapi_validate_portsummary_data(slots.get());
        mode = 1;
    } else if (luns != nullptr) {
        memcpy(slots[a].Luns, luns, sizeof(*luns));
        mode = 2;
    }
    if (!(have_line && parsed))
        line = "\noptions " + driver + " ConfigRequired=1 xov2xopts=scsi-xova";
    xovapi_set_data_to_old_line(&line, slots.get(), mode);
    uint32_t st = xovapi_set_optline_to_old_file(*conf, driver, line);
    conf.reset(); // its writers do not wait for the tool
    fo_run_depmod();
    return st;
}

// Old-form delete of an adapter (port name) or a target (node name) from
// the driver's statement.
static uint32_t delete_old_entry(const char *driver, FoStoreAdapterRecord *slots, uint8_t *deleted,
                                 const uint8_t *name, bool target)
{
    *deleted = 0;
    FoModuleConf conf(false);
    if (!conf.held())
        return FO_ERR_STORE;
    const std::string &content = conf.content();
    FoStatement s = fo_find_statement(content, driver);
    if (!s.found())
        return SD_ERR_INVALID_PARAMETER;
    std::string l = content.substr(s.Begin, s.End - s.Begin);
    uint32_t st = xovapi_get_data_from_old_line(l.c_str(), slots);
    if (st == FO_ERR_NUMBER_OPTION)
        return st;
    if (st != 0)
        return SD_ERR_INVALID_PARAMETER;
    for (uint32_t a = 0; a < FO_SLOTS; a++) {
        FoStoreAdapterRecord &r = slots[a];
        if (!target) {
            if (!fo_zero(r.PortName, 8) && memcmp(r.PortName, name, 8) == 0) {
                memset(r.PortName, 0, 8);
                *deleted = 1;
            }
            continue;
        }
        for (FoPortSummaryEntry &e : r.Targets->Entry)
            if (memcmp(e.NodeName, name, 8) == 0) {
                memset(e.NodeName, 0, 8);
                memset(e.PortName, 0, 8);
                *deleted = 1;
            }
        for (FoLunDataEntry &e : r.Luns->Entry)
            if (memcmp(e.NodeName, name, 8) == 0) {
                memset(e.NodeName, 0, 8);
                memset(e.PortName, 0, 8);
                *deleted = 1;
            }
    }
    if (*deleted == 0)
        return SD_ERR_INVALID_PARAMETER;
    xovapi_set_data_to_old_line(&l, slots, 1);
    return conf.write(fo_with_statement(content, s, l));
}

uint32_t xovapi_del_old_persist_dev_entry(const char *driver, FoStoreAdapterRecord *slots, uint8_t *deleted,
                                          const uint8_t *port_name)
{
    return delete_old_entry(driver, slots, deleted, port_name, false);
}

uint32_t xovapi_del_old_persist_tgt_entry(const char *driver, FoStoreAdapterRecord *slots, uint8_t *deleted,
                                          const uint8_t *node_name)
{
    return delete_old_entry(driver, slots, deleted, node_name, true);
}

// Clears the target (node name) from the new-form slots; the last slot it
// was found in, or -1.
static int clear_target(FoStoreAdapterRecord *slots, const uint8_t *node)
{
    int found = -1;
    for (uint32_t a = 0; a < FO_SLOTS; a++) {
        FoStoreAdapterRecord &s = slots[a];
        for (uint32_t i = 0; i < s.Targets->EntryCount && i < FO_LIST_MAX_ENTRIES; i++)
            if (memcmp(s.Targets->Entry[i].NodeName, node, 8) == 0) {
                memset(s.Targets->Entry[i].NodeName, 0, 8);
                memset(s.Targets->Entry[i].PortName, 0, 8);
                found = (int)a;
            }
        for (uint32_t i = 0; i < s.Luns->EntryCount && i < FO_LIST_MAX_ENTRIES; i++)
            if (memcmp(s.Luns->Entry[i].NodeName, node, 8) == 0) {
                memset(s.Luns->Entry[i].NodeName, 0, 8);
                memset(s.Luns->Entry[i].PortName, 0, 8);
                found = (int)a;
            }
    }
    return found;
}

static int clear_adapter(FoStoreAdapterRecord *slots, const uint8_t *port)
{
    for (uint32_t a = 0; a < FO_SLOTS; a++)
        if (!fo_zero(slots[a].PortName, 8) && memcmp(slots[a].PortName, port, 8) == 0) {
            memset(slots[a].PortName, 0, 8);
            return (int)a;
        }
    return -1;
}

// The store-wide delete walk over the driver table.
static uint32_t delete_entry(const uint8_t *name, bool target)
{
    if (name == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    FoSlots slots;
    if (!slots.ok())
        return SD_ERR_OUT_OF_MEMORY;
    bool any = false;
    int lb_slot = -1;
    FoLbList lb;
    // The load-balancing list is read from the stores and written back into
    // one of them at the end: every store is held from the first read to
    // the last write, each taken in the table's order.
    constexpr size_t kDrivers = sizeof(FoDriverTable) / sizeof(FoDriverTable[0]);
    std::unique_ptr<FoStoreLock> locks[kDrivers];
    for (size_t i = 0; i < kDrivers; i++)
        locks[i] = std::make_unique<FoStoreLock>(FoDriverTable[i].Name);
    for (size_t i = 0; i < kDrivers; i++) {
        const FoDriver &d = FoDriverTable[i];
        uint8_t found = 0;
        uint32_t new_form = xovapi_drvr_support_new_cfg_store(d.Name, &found);
        if (new_form != 0) {
            FoStoreLock &lock = *locks[i];
            std::string text;
            if (xovapi_get_opt_vals(d.Name, &text) != 0 && xovapi_get_opt_from_file(d.Name, &text) != 0)
                continue;
            xovapi_get_data_from_line(text.c_str(), slots.get());
            fo_read_lb_tokens(text, &lb);
            int slot = target ? clear_target(slots.get(), name) : clear_adapter(slots.get(), name);
            if (slot < 0)
                continue;
            any = true;
            lb_slot = slot;
            // A failed save ends the walk; it is not reported as a delete.
            if (xovapi_set_data_to_line(slots.get(), &text, 1) != 0 || fo_save_new_form(lock, d.Name, text) != 0)
                return FO_ERR_STORE;
        } else if (found != 0) {
            uint8_t deleted = 0;
            uint32_t st = target ? xovapi_del_old_persist_tgt_entry(d.Name, slots.get(), &deleted, name)
                                 : xovapi_del_old_persist_dev_entry(d.Name, slots.get(), &deleted, name);
            // A delete found but not written ends the walk, as a failed save does.
            if (st == FO_ERR_NUMBER_OPTION || (deleted != 0 && st != 0))
                return FO_ERR_STORE;
            if (deleted != 0)
                any = true;
        }
    }
    if (!any)
        return SD_ERR_INVALID_PARAMETER;
    std::string driver;
    if (lb_slot >= 0 && !lb.Entries.empty() && fo_instance_driver((uint32_t)lb_slot, &driver)) {
        size_t i = 0;
        while (strcmp(FoDriverTable[i].Name, driver.c_str()) != 0)
            i++; // a known driver: one of the table's
        if (reapply_lb(*locks[i], driver.c_str(), lb) != 0)
            return FO_ERR_STORE;
    }
    for (std::unique_ptr<FoStoreLock> &l : locks)
        l.reset(); // the savers do not wait for the tool
    fo_run_depmod();
    return 0;
}

ZC_EXPORT uint32_t ISDFoDeletePersistentTargetEntry(const uint8_t *node_name)
{
    return core_guarded(SD_ERR_OUT_OF_MEMORY, [&] { return delete_entry(node_name, true); });
}

ZC_EXPORT uint32_t ISDFoDeletePersistentDeviceEntry(const uint8_t *port_name)
{
    return core_guarded(SD_ERR_OUT_OF_MEMORY, [&] { return delete_entry(port_name, false); });
}
