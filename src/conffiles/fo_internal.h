// Internals of the failover configuration store: the access library's
// instance table and older entry points, the driver table, the store
// slots, the option-text tokens and the file steps of a store write.
#pragma once

#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "../core/core.h"
#include "conffiles.h"

// The access library's per-instance table.
#pragma pack(push, 1)
struct ApiPrivEntry {
    uint8_t InUse;
    uint8_t Reserved0[79];
    char DriverName[16];
    uint32_t OsHandle;
    uint32_t AdapterHandle;
    uint8_t Reserved1[4];
    uint16_t HostNumber;
    uint8_t Reserved2[2];
    uint32_t FoCapability; // 0x1 LUN-level failover
    uint8_t Reserved3[8];
    uint8_t PortName[8];
    uint8_t Reserved4[8];
    uint32_t Features;
    uint8_t Reserved5[40];
};
#pragma pack(pop)
static_assert(sizeof(ApiPrivEntry) == 184, "ApiPrivEntry");
static_assert(offsetof(ApiPrivEntry, DriverName) == 80, "ApiPrivEntry");
static_assert(offsetof(ApiPrivEntry, OsHandle) == 96, "ApiPrivEntry");
static_assert(offsetof(ApiPrivEntry, HostNumber) == 108, "ApiPrivEntry");
static_assert(offsetof(ApiPrivEntry, FoCapability) == 112, "ApiPrivEntry");
static_assert(offsetof(ApiPrivEntry, PortName) == 124, "ApiPrivEntry");
static_assert(offsetof(ApiPrivEntry, Features) == 140, "ApiPrivEntry");

#define FO_INSTANCES 32u
#define FO_SLOTS 32u
#define FO_TEXT_MAX 300000u
#define FO_LINE_MAX 65536u
// The most of a module configuration file its readers take whole.
#define FO_MODULE_CONF_MAX (16u << 20)
// The most of a file a backup copies, and its restore reads back.
#define FO_BACKUP_MAX (64u << 20)

// Feature word bits.
#define FO_FEAT_NEW_REQUEST 0x2u
#define FO_FEAT_NEW_STORE 0x8u
#define FO_FEAT_NO_FAILOVER 0x20u
#define FO_FEAT_LARGE 0x40u
#define FO_FEAT_NOT_PREFERRED 0x100u

extern "C" {
extern uint8_t api_priv_data[32][184];
// Older entry points of the access library.
uint32_t check_handle(uint32_t handle, uint16_t *instance);
uint32_t xovapi_init_ext_ioctl_n(uint16_t value, uint32_t zero, void *in, uint32_t in_len, void *out,
                                 uint32_t out_len, uint32_t instance, void *header);
uint32_t xovapi_init_ext_ioctl_o(uint16_t value, uint32_t zero, void *in, uint32_t in_len, void *out,
                                 uint32_t out_len, uint32_t instance, void *header);
uint32_t nlx_ioctl(uint32_t os_handle, uint32_t code, void *header, uint32_t instance);
uint32_t xovapi_get_api_inst_by_handle(uint32_t handle, uint32_t *instance);
}

inline ApiPrivEntry *fo_inst(uint32_t i) { return reinterpret_cast<ApiPrivEntry *>(api_priv_data[i]); }
inline uint32_t fo_lib_features() { return fo_inst(0)->Features; }
inline bool fo_large() { return (fo_lib_features() & FO_FEAT_LARGE) != 0; }

// One adapter slot of the store.
struct FoStoreAdapterRecord {
    uint8_t Reserved[8];
    uint8_t PortName[8];
    FOPortSummaryList *Targets;
    FOLunDataList *Luns;
};
static_assert(sizeof(FoStoreAdapterRecord) == 32, "FoStoreAdapterRecord");

// Slots with their own zeroed lists, freed with the object.
class FoSlots {
  public:
    explicit FoSlots(uint32_t n = FO_SLOTS);
    ~FoSlots();
    FoSlots(const FoSlots &) = delete;
    FoSlots &operator=(const FoSlots &) = delete;
    bool ok() const { return ok_; }
    FoStoreAdapterRecord *get() { return slots_.data(); }
    FoStoreAdapterRecord &operator[](size_t i) { return slots_[i]; }

  private:
    std::vector<FoStoreAdapterRecord> slots_;
    bool ok_ = true;
};

struct FoDriver {
    const char *Name;
    const char *ConfFile;
};
extern const FoDriver FoDriverTable[3];

// The driver name of an instance, accepted only when it is one of the
// driver table's; false otherwise.
bool fo_instance_driver(uint32_t instance, std::string *name);
bool fo_known_driver(const char *name);

inline bool fo_zero(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (p[i] != 0)
            return false;
    return true;
}

// Option-text tokens, split at any of seps.
std::vector<std::string> fo_tokens(const std::string &text, const char *seps);
#define FO_SEPS " \\;\t"

// Reads 2 x n hex digits into out; false for short or bad digits.
bool fo_read_hex(const char *text, uint8_t *out, size_t n);
// "/etc/<driver>.conf" under the root.
std::string fo_conf_path(const std::string &driver);
// The first module configuration file that opens: of the short list
// (conf.modules, modules.conf) or the long one; empty when none opens.
// *unreadable, when given: whether one stands there that cannot be read
// whole (which ends the search), as against none there at all.
std::string fo_module_conf(bool long_list, std::string *content, bool *unreadable = nullptr);
// Where the line's statement "options <driver>" starts (the word options
// at the start of the line, after blanks, then the name followed by a
// blank or the line end), or npos.
size_t fo_options_statement(const std::string &line, const std::string &driver);
// The lines of a module configuration file, each with its end: a line
// feed, a carriage return or the two together (the last line may have
// none).
std::vector<std::string> fo_lines(const std::string &content);
// Where the driver's statement stands in a module configuration file:
// from "options <driver>" (fo_options_statement of its line) to the end
// of that line, the line end not included. The first one is the
// statement: its readers take it and its writers change it alone, every
// other byte of the file kept.
struct FoStatement {
    size_t Begin = std::string::npos;
    size_t End = std::string::npos; // where its line end (if any) starts
    bool found() const { return Begin != std::string::npos; }
    // Whether its line has an end.
    bool ended(const std::string &content) const { return End < content.size(); }
};
FoStatement fo_find_statement(const std::string &content, const std::string &driver);
// content with the statement s made text (line ends at either end of text
// dropped): its line's end and every other byte kept; a statement that
// ended the file without a line end gets a line feed.
std::string fo_with_statement(const std::string &content, const FoStatement &s, const std::string &text);
// The driver's statement from the first module file of the list, without
// its line end; FO_ERR_STORE when no file opens, 0x20000075 when no
// statement is there. The readers take its first FO_LINE_MAX - 1 bytes; a
// writer that rebuilds the statement from what it read takes it whole
// (most npos), so that nothing past them is lost. *unreadable: as
// fo_module_conf.
#define FO_STATEMENT_WHOLE std::string::npos
// The driver's statement in content (of a module file), as
// fo_read_options_line takes it: 0, or 0x20000075 when none is there.
uint32_t fo_statement_text(const std::string &content, const std::string &driver, std::string *line, size_t most);
uint32_t fo_read_options_line(const std::string &driver, bool long_list, std::string *line,
                              size_t most = FO_LINE_MAX - 1, bool *unreadable = nullptr);

// Whole-file read of at most max bytes (false when larger or unreadable;
// errno EINVAL for what is not a regular file, which is not waited on).
bool fo_read_file(const std::string &path, std::string *out, size_t max = FO_TEXT_MAX);
// The same of the file open at fd, from its start.
bool fo_read_fd(int fd, std::string *out, size_t max);
// Writes content to a new file beside target (fcm::create_file_beside,
// fsync) and renames it over target; with backup, the old file is first
// kept under that name, with its owner, group and mode (a regular file at
// target that cannot be read for it fails the write). mode for the new
// file; owner, or else a regular file at target, gives it its owner and
// group (as far as the writer may set them). *backed_up: whether a backup
// was made (on a failure too: the backup may be made and the rename fail).
// held, when given: the new file is locked (flock) before it takes the
// name and *held is its descriptor, left open. Its caller holds the lock of
// target's writers: the copies an earlier writer killed before its rename
// left beside target (fcm::remove_copies_beside) go first.
bool fo_replace_file(const std::string &target, const std::string &content, mode_t mode,
                     const std::string &backup = std::string(), bool *backed_up = nullptr, int *held = nullptr,
                     const struct stat *owner = nullptr);
// What fo_replace_linked_file replaced: the file itself, and whether its
// old content was kept as the backup, with its mode; for a save, the
// backup an earlier save left, to be put back when this one fails.
struct FoReplaced {
    std::string Target;
    bool BackedUp = false;
    mode_t Mode = 0;
    bool EarlierBackup = false;
    std::string EarlierBytes;
    struct stat Earlier {}; // its mode and owner
};
// The mode of the file replaced, 0644 for one not there yet.
#define FO_MODE_KEPT ((mode_t)-1)
// Replaces the file at path as every writer of the configuration files
// does: a link at path stays and the file it resolves to (pref_target)
// is replaced through fo_replace_file, with mode (or FO_MODE_KEPT); a
// link that leads nowhere or loops, or anything but a regular file where
// it ends, is refused, logged, with nothing changed. *done, when given:
// what was replaced (on a failure of the replace itself, whether the
// backup was made). held: as fo_replace_file.
bool fo_replace_linked_file(const std::string &path, const std::string &content, mode_t mode,
                            const std::string &backup = std::string(), FoReplaced *done = nullptr,
                            int *held = nullptr);
// A file held for one writer, so that its read, rebuild and replace are one
// step for every other writer of it: the file's writers' lock (CorePrefLock:
// of the file a link at the name resolves to), and every file the writer
// puts at that name, locked before it takes the name and kept until the
// end, so that a writer who opens the name then waits too.
class FoFileLock {
  public:
    // create: as CorePrefLock's.
    FoFileLock(const std::string &path, bool create);
    ~FoFileLock();
    FoFileLock(const FoFileLock &) = delete;
    FoFileLock &operator=(const FoFileLock &) = delete;
    bool locked() const { return lock_.locked(); }
    // The file locked, open for reading; null when it is not there yet.
    FILE *stream() const { return lock_.stream(); }
    // Keeps fd (a file put at the name, locked) to the end; -1 is no file.
    void keep(int fd);

  private:
    CorePrefLock lock_;
    std::vector<int> kept_;
};
// The new form's files of a driver (its store file, the backup and the
// module image) held for one saver, so that a save, or a caller's read of
// the store and its save, is one step for the others: the store file's
// lock.
class FoStoreLock : public FoFileLock {
  public:
    explicit FoStoreLock(const char *driver);
};
// True when content of `size` bytes is within what the readers of path
// take whole (`most`); else logged, and path is to be left as it is.
bool fo_readers_take_whole(const std::string &path, size_t size, size_t most);
// True while path (a link there followed) still leads to the file was
// describes, unchanged: its inode, size and change time.
bool fo_still_the_file(const std::string &path, const struct stat &was);
// The module configuration file of the short or long list (fo_module_conf)
// held for one writer: found, locked (FoFileLock of the file the name leads
// to) and read under the lock, so that the writer's read, rebuild and
// write are one step for every other writer of that file, and writers of
// other files never wait for it.
class FoModuleConf {
  public:
    explicit FoModuleConf(bool long_list);
    FoModuleConf(const FoModuleConf &) = delete;
    FoModuleConf &operator=(const FoModuleConf &) = delete;
    // Found, locked and read whole; else no file opens, one cannot be read
    // whole (unreadable()) or its lock cannot be taken (logged).
    bool held() const { return lock_ != nullptr; }
    bool unreadable() const { return unreadable_; }
    // The name of the list that opened, and what it held when locked.
    const std::string &path() const { return path_; }
    const std::string &content() const { return content_; }
    // The driver's statement: as fo_read_options_line.
    uint32_t statement(const std::string &driver, std::string *line, size_t most = FO_LINE_MAX - 1) const;
    // Replaces the file with content (its mode, owner and group kept); with
    // backup, the old file is first kept under that name. A link at the
    // name is followed (fo_replace_linked_file). A content its readers
    // could not read whole (over FO_MODULE_CONF_MAX) is refused with
    // FO_ERR_STORE and the file left as it is, as every other failure, and
    // so is a file another program replaced or changed since it was read.
    // The new file stays locked to the end.
    uint32_t write(const std::string &content, const std::string &backup = std::string());

  private:
    std::unique_ptr<FoFileLock> lock_;
    std::string path_;
    std::string content_;
    struct stat file_ {}; // of the file content_ is
    bool unreadable_ = false;
};
// Rewrites the held module configuration file with the driver's statement
// replaced by line, appended when there is none; refuse_number refuses a
// statement whose store option is a number. FO_ERR_STORE when conf is not
// held.
uint32_t fo_replace_options_lines(FoModuleConf &conf, const std::string &driver, const std::string &line,
                                  bool refuse_number);
// The same, the file (of the short or long list) held for the write alone.
uint32_t fo_replace_options_lines(const std::string &driver, bool long_list, const std::string &line,
                                  bool refuse_number);
// Runs the module dependency tool (depmod -a) when it is there.
void fo_run_depmod();

// Parsers and writers of the option text.
uint32_t xovapi_get_data_from_line(const char *text, FoStoreAdapterRecord *slots);
uint32_t xovapi_get_data_from_line_for_wwpn(const char *text, FoStoreAdapterRecord *slot, const uint8_t *wwpn);
uint32_t xovapi_get_data_from_old_line(const char *line, FoStoreAdapterRecord *slots);
// *unreadable, when given: whether the store file stands there but cannot
// be read whole, as against not there at all.
uint32_t xovapi_get_opt_from_file(const char *driver, std::string *text, bool *unreadable = nullptr);
uint32_t xovapi_set_data_to_line(FoStoreAdapterRecord *slots, std::string *text, uint32_t mode);
uint32_t xovapi_set_data_to_old_line(std::string *line, FoStoreAdapterRecord *slots, uint32_t mode);
// most: of the statement, as fo_read_options_line.
uint32_t xovapi_get_old_persist_entries(const char *driver, FoStoreAdapterRecord *slots,
                                        size_t most = FO_LINE_MAX - 1);

// Module option tables.
uint32_t xovapi_get_opt_vals(const char *driver, std::string *text);
// The driver's module image with text in its table's OPTIONS entry, ready
// to be written over it; Changed false when the module has no table of the
// driver (nothing to write). Read: the file the image was read from.
struct FoModuleImage {
    std::string Path;
    std::string Image;
    mode_t Mode = 0;
    bool Changed = false;
    struct stat Read {};
};
// 0 with *m made, or 1 (the module cannot be opened or read, or text does
// not fit), with the message of the step that failed. The tables and the
// image are read from the one file opened.
uint32_t fo_module_with_text(const char *driver, const std::string &text, FoModuleImage *m);
// Writes m over the module (a link there followed), only while the name
// still leads to the file m was read from (its inode, size and change
// time): 0, or 1, with a module replaced meanwhile left as it is.
uint32_t fo_write_module_image(const FoModuleImage &m);

// Store writes.
uint32_t FoGetDataFromPersistentStorage(uint32_t instance, FOLunDataList *luns, FOPortSummaryList *targets,
                                        const FoHbaData *hba);
uint32_t xovapi_get_data_from_old_persist_store(uint32_t instance, FOLunDataList *luns, FOPortSummaryList *targets,
                                                const FoHbaData *hba);
uint32_t FoSetDataToPersistentStorage(uint32_t instance, const FoHbaData *hba, const FOLunDataList *luns,
                                      const FOPortSummaryList *targets);
uint32_t xovapi_set_data_to_old_persist_store(uint32_t instance, const FoHbaData *hba, const FOLunDataList *luns,
                                              const FOPortSummaryList *targets);
// saved, when given: what the save replaced, for the restore. lock: the
// savers' lock held, or null for one taken for this save alone. A failed
// save leaves the backup an earlier one left.
uint32_t xovapi_save_line_to_file(const char *driver, const std::string &text, FoReplaced *saved = nullptr,
                                  FoStoreLock *lock = nullptr);
void update_new_targets_from_user(FOPortSummaryList *stored, const FOPortSummaryList *user);
void update_new_luns_from_user(FOLunDataList *stored, const FOLunDataList *user);
void xovapi_validate_portsummary_data(FoStoreAdapterRecord *slots);
uint32_t xovapi_get_free_conf_inst(FoStoreAdapterRecord *slots, uint32_t *slot);
// *unreadable: as fo_module_conf.
uint32_t xovapi_read_old_conf_file(const char *driver, uint8_t *flag, bool *unreadable = nullptr);
uint32_t xovapi_update_old_conf_file(const char *driver, uint32_t instance);
uint32_t xovapi_set_optline_to_old_file(FoModuleConf &conf, const std::string &driver, const std::string &line);
// Puts back what the save (saved) replaced: the backup into the file it
// was taken from, or, when there was none, takes the saved file away; the
// backup is then the one an earlier save left, or none.
void xovapi_restore_config_file(const char *driver, const FoReplaced &saved, FoStoreLock *lock = nullptr);
// The new form's save of text under the savers' lock: the module is read
// and text fitted into it before anything is written, then the store
// file, then the module; a failed module write puts the file back
// (FO_ERR_STORE). 0 only when text is in both.
uint32_t fo_save_new_form(FoStoreLock &lock, const char *driver, const std::string &text);
// The same, the lock taken for the save alone.
uint32_t fo_save_new_form(const char *driver, const std::string &text);

// Load-balancing keys.
uint32_t xovfoapi_get_lbtype(uint16_t host, FoLbPolicy *list, const std::string &text, uint32_t max);
uint32_t xovfoapi_get_lbtype_key(uint32_t type, uint32_t *key, const std::string &text);
uint32_t xovfoapi_set_lbtype(uint16_t host, const uint8_t *node, uint32_t type, std::string *text);
uint32_t xovfoapi_get_set_lbtype(uint32_t handle, uint32_t instance, FoLbPolicy *policy, bool set);
// The load-balancing list of a store rewrite: up to 8,192 entries.
struct FoLbList {
    uint16_t HostNumber = 0;
    std::vector<FoLbEntry> Entries;
};
void fo_read_lb_tokens(const std::string &text, FoLbList *list);
uint32_t fo_apply_lb_tokens(const FoLbList &list, std::string *text);
