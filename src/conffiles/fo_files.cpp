// Helpers of the failover store: slots, the driver table, option-text
// tokens, the module configuration files and the file steps of a write.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <fcm/files.h>
#include <fcm/seams.h>

#include "../core/reqfile.h"
#include "fo_internal.h"

const FoDriver FoDriverTable[3] = {
    {"xovafca", "/etc/xovafca.conf"},
    {"xovafcb", "/etc/xovafcb.conf"},
    {"xova2xxx", "/etc/xova2xxx.conf"},
};

FoSlots::FoSlots(uint32_t n) : slots_(n)
{
    for (FoStoreAdapterRecord &s : slots_) {
        memset(&s, 0, sizeof(s));
        s.Targets = static_cast<FOPortSummaryList *>(CoreZMalloc(sizeof(FOPortSummaryList)));
        s.Luns = static_cast<FOLunDataList *>(CoreZMalloc(sizeof(FOLunDataList)));
        if (s.Targets == nullptr || s.Luns == nullptr)
            ok_ = false;
    }
}

FoSlots::~FoSlots()
{
    for (FoStoreAdapterRecord &s : slots_) {
        if (s.Targets != nullptr)
            CoreFree(s.Targets);
        if (s.Luns != nullptr)
            CoreFree(s.Luns);
    }
}

bool fo_known_driver(const char *name)
{
    if (name == nullptr)
        return false;
    for (const FoDriver &d : FoDriverTable)
        if (strcmp(d.Name, name) == 0)
            return true;
    return false;
}

bool fo_instance_driver(uint32_t instance, std::string *name)
{
    if (instance >= FO_INSTANCES)
        return false;
    const ApiPrivEntry *e = fo_inst(instance);
    std::string n(e->DriverName, strnlen(e->DriverName, sizeof(e->DriverName)));
    if (!fo_known_driver(n.c_str()))
        return false;
    *name = n;
    return true;
}

std::vector<std::string> fo_tokens(const std::string &text, const char *seps)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t b = text.find_first_not_of(seps, i);
        if (b == std::string::npos)
            break;
        size_t e = text.find_first_of(seps, b);
        out.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos)
            break;
        i = e;
    }
    return out;
}

bool fo_read_hex(const char *text, uint8_t *out, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        int hi = core_hex_digit(text[2 * i]);
        int lo = hi < 0 ? -1 : core_hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = (uint8_t)(hi << 4 | lo);
    }
    return true;
}

std::string fo_conf_path(const std::string &driver) { return fcm::path(("/etc/" + driver + ".conf").c_str()); }

bool fo_read_fd(int fd, std::string *out, size_t max)
{
    std::string data;
    char buf[8192];
    ssize_t n;
    int error = 0;
    while ((n = pread(fd, buf, sizeof(buf), (off_t)data.size())) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        data.append(buf, (size_t)n);
        if (data.size() > max) {
            error = EFBIG;
            break;
        }
    }
    if (error == 0)
        *out = data;
    errno = error;
    return error == 0;
}

bool fo_read_file(const std::string &path, std::string *out, size_t max)
{
    int fd = fcm::open_regular_file(path.c_str(), true);
    if (fd < 0)
        return false;
    const bool ok = fo_read_fd(fd, out, max);
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

std::string fo_module_conf(bool long_list, std::string *content, bool *unreadable)
{
    if (unreadable != nullptr)
        *unreadable = false;
    static const char *const kShort[] = {"/etc/conf.modules", "/etc/modules.conf"};
    static const char *const kLong[] = {"/etc/conf.modules", "/etc/modprobe.conf.local", "/etc/modprobe.conf",
                                        "/etc/modules.conf"};
    const char *const *list = long_list ? kLong : kShort;
    size_t n = long_list ? 4 : 2;
    for (size_t i = 0; i < n; i++) {
        std::string p = fcm::path(list[i]);
        std::string data;
        if (fo_read_file(p, &data, FO_MODULE_CONF_MAX)) {
            if (content != nullptr)
                *content = data;
            return p;
        }
        // Only a file that is not there is passed over. Anything else at
        // the name (a FIFO, a file that cannot be read whole) ends the
        // search: the writers then change nothing.
        if (errno == ENOENT)
            continue;
        if (unreadable != nullptr)
            *unreadable = true;
        if (errno == EINVAL)
            WEXOLogMessage(CORE_MSG_ERROR, "%s is not a regular file", p.c_str());
        else
            WEXOLogMessage(CORE_MSG_ERROR, "%s cannot be read whole: %s", p.c_str(), strerror(errno));
        return std::string();
    }
    return std::string();
}

size_t fo_options_statement(const std::string &line, const std::string &driver)
{
    // The word starts the line: "nooptions" or a word before it is no
    // statement.
    const std::string key = "options " + driver;
    const size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0)
        return std::string::npos;
    // The name must end there: "xovafc" is not "xovafca". The end of the
    // text (the file's last line without its line feed) ends the name too.
    if (at + key.size() == line.size())
        return at;
    char next = line[at + key.size()];
    return next == ' ' || next == '\t' || next == '\n' || next == '\r' ? at : std::string::npos;
}

std::vector<std::string> fo_lines(const std::string &content)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < content.size()) {
        size_t e = content.find_first_of("\r\n", i);
        if (e == std::string::npos) {
            out.push_back(content.substr(i));
            break;
        }
        e += content.compare(e, 2, "\r\n") == 0 ? 2 : 1;
        out.push_back(content.substr(i, e - i)); // with its line end
        i = e;
    }
    return out;
}

FoStatement fo_find_statement(const std::string &content, const std::string &driver)
{
    FoStatement s;
    size_t offset = 0;
    for (const std::string &l : fo_lines(content)) {
        size_t at = fo_options_statement(l, driver);
        if (at != std::string::npos) {
            size_t end = l.find_first_of("\r\n", at);
            s.Begin = offset + at;
            s.End = offset + (end == std::string::npos ? l.size() : end);
            return s;
        }
        offset += l.size();
    }
    return s;
}

std::string fo_with_statement(const std::string &content, const FoStatement &s, const std::string &text)
{
    size_t b = text.find_first_not_of("\r\n");
    std::string body = b == std::string::npos ? std::string() : text.substr(b, text.find_last_not_of("\r\n") + 1 - b);
    return content.substr(0, s.Begin) + body + (s.ended(content) ? content.substr(s.End) : std::string("\n"));
}

uint32_t fo_statement_text(const std::string &content, const std::string &driver, std::string *line, size_t most)
{
    FoStatement s = fo_find_statement(content, driver);
    if (!s.found())
        return SD_ERR_UNKNOWN;
    *line = content.substr(s.Begin, std::min<size_t>(s.End - s.Begin, most));
    return 0;
}

uint32_t fo_read_options_line(const std::string &driver, bool long_list, std::string *line, size_t most,
                              bool *unreadable)
{
    std::string content;
    if (fo_module_conf(long_list, &content, unreadable).empty())
        return FO_ERR_STORE;
    return fo_statement_text(content, driver, line, most);
}

bool fo_replace_file(const std::string &target, const std::string &content, mode_t mode, const std::string &backup,
                     bool *backed_up, int *held, const struct stat *owner)
{
    if (backed_up != nullptr)
        *backed_up = false;
    fcm::remove_copies_beside(target);
    std::string tmp;
    int fd = fcm::create_file_beside(target, &tmp);
    if (fd < 0)
        return false;
    struct stat old;
    const bool regular = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (owner == nullptr && regular)
        owner = &old;
    bool ok = (owner == nullptr || fcm::keep_owner(fd, *owner)) && fchmod(fd, mode) == 0 &&
              core_write_all(fd, content.data(), content.size()) && fsync(fd) == 0;
    // A file held is locked before it takes the name (no one else has it
    // yet, so this never waits).
    if (held != nullptr)
        ok = ok && flock(fd, LOCK_EX | LOCK_NB) == 0;
    else
        ok = close(fd) == 0 && ok;
    if (ok && regular && !backup.empty()) {
        // The backup is a copy of the old file, made the same way. One that
        // cannot be made fails the write: the old content could not be put
        // back.
        std::string was;
        ok = fo_read_file(target, &was, FO_BACKUP_MAX) &&
             fo_replace_file(backup, was, old.st_mode & 07777, std::string(), nullptr, nullptr, &old);
        if (ok && backed_up != nullptr)
            *backed_up = true;
    }
    if (ok)
        ok = rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(tmp.c_str());
    if (held != nullptr) {
        if (ok)
            *held = fd;
        else
            close(fd);
    }
    return ok;
}

bool fo_replace_linked_file(const std::string &path, const std::string &content, mode_t mode, const std::string &backup,
                            FoReplaced *done, int *held)
{
    // A link at the name stays: the file it leads to is replaced.
    std::string target;
    if (!pref_target(path.c_str(), &target)) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s left as it is: a link that leads to no file", path.c_str());
        return false;
    }
    struct stat st;
    const bool there = lstat(target.c_str(), &st) == 0;
    if (there && !S_ISREG(st.st_mode)) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s left as it is: not a regular file", target.c_str());
        return false;
    }
    if (mode == FO_MODE_KEPT)
        mode = there ? (st.st_mode & 07777) : 0644;
    bool backed_up = false;
    const bool ok = fo_replace_file(target, content, mode, backup, &backed_up, held);
    if (done != nullptr) {
        done->Target = target;
        done->BackedUp = backed_up;
        done->Mode = there ? (st.st_mode & 07777) : 0;
    }
    return ok;
}

FoFileLock::FoFileLock(const std::string &path, bool create) : lock_(path.c_str(), create) {}

FoFileLock::~FoFileLock()
{
    for (int fd : kept_)
        close(fd);
}

void FoFileLock::keep(int fd)
{
    if (fd >= 0)
        kept_.push_back(fd);
}

FoStoreLock::FoStoreLock(const char *driver) : FoFileLock(fo_conf_path(driver), true) {}

bool fo_readers_take_whole(const std::string &path, size_t size, size_t most)
{
    if (size <= most)
        return true;
    WEXOLogMessage(CORE_MSG_ERROR, "%s left as it is: %zu bytes would be more than its readers read whole (%zu)",
                   path.c_str(), size, most);
    return false;
}

bool fo_still_the_file(const std::string &path, const struct stat &was)
{
    struct stat now;
    return stat(path.c_str(), &now) == 0 && now.st_dev == was.st_dev && now.st_ino == was.st_ino &&
           now.st_size == was.st_size && now.st_ctim.tv_sec == was.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
}

FoModuleConf::FoModuleConf(bool long_list)
{
    // The file the list leads to is locked, then found again: the name
    // still leads to the file locked (an earlier one of the list may have
    // come meanwhile, or the locked one been replaced).
    std::string path = fo_module_conf(long_list, nullptr, &unreadable_);
    for (int round = 0; round < 100 && !path.empty(); round++) {
        auto lock = std::make_unique<FoFileLock>(path, false);
        if (!lock->locked()) {
            WEXOLogMessage(CORE_MSG_ERROR, "%s left as it is: its writers' lock cannot be taken", path.c_str());
            return;
        }
        // Its state is taken before the read, so that a change written into
        // it while it is read shows in the check of the write.
        struct stat held;
        if (fstat(fileno(lock->stream()), &held) != 0)
            return;
        std::string content;
        std::string again = fo_module_conf(long_list, &content, &unreadable_);
        if (again == path && fo_still_the_file(path, held)) {
            lock_ = std::move(lock);
            path_ = path;
            content_.swap(content);
            file_ = held;
            return;
        }
        path = again;
    }
}

uint32_t FoModuleConf::statement(const std::string &driver, std::string *line, size_t most) const
{
    return held() ? fo_statement_text(content_, driver, line, most) : FO_ERR_STORE;
}

uint32_t FoModuleConf::write(const std::string &content, const std::string &backup)
{
    if (!held() || !fo_readers_take_whole(path_, content.size(), FO_MODULE_CONF_MAX))
        return FO_ERR_STORE;
    // What another program put there meanwhile (renamed over the file or
    // written into it) is not written over with what was read before.
    if (!fo_still_the_file(path_, file_)) {
        WEXOLogMessage(CORE_MSG_ERROR, "%s left as it is: it changed since it was read", path_.c_str());
        return FO_ERR_STORE;
    }
    int fd = -1;
    const bool ok = fo_replace_linked_file(path_, content, FO_MODE_KEPT, backup, nullptr, &fd);
    lock_->keep(fd);
    if (ok) {
        content_ = content;
        if (fstat(fd, &file_) != 0)
            file_ = {}; // a later write then finds it changed
    }
    return ok ? 0 : FO_ERR_STORE;
}

static bool option_is_number(const std::string &line)
{
    size_t at = line.find("xov2xopts=");
    return at != std::string::npos && at + 10 < line.size() && isdigit((unsigned char)line[at + 10]);
}

// Copies the module configuration file with the driver's statement
// replaced by new_line (appended when there is none).
uint32_t fo_replace_options_lines(FoModuleConf &conf, const std::string &driver, const std::string &new_line,
                                  bool refuse_number)
{
    if (!conf.held())
        return FO_ERR_STORE;
    const std::string &content = conf.content();
    FoStatement s = fo_find_statement(content, driver);
    std::string out;
    if (s.found()) {
        if (refuse_number && option_is_number(content.substr(s.Begin, s.End - s.Begin)))
            return FO_ERR_STORE;
        out = fo_with_statement(content, s, new_line);
    } else {
        // A last line without its end gets one first.
        out = content;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out += '\n';
        out += new_line;
    }
    return conf.write(out);
}

uint32_t fo_replace_options_lines(const std::string &driver, bool long_list, const std::string &new_line,
                                  bool refuse_number)
{
    FoModuleConf conf(long_list);
    return fo_replace_options_lines(conf, driver, new_line, refuse_number);
}

void fo_run_depmod()
{
    std::string tool = fcm::path("/sbin/depmod");
    if (access(tool.c_str(), X_OK) != 0)
        return;
    core_run_program({tool, "-a"}, nullptr, true); // its status is not used
}
