// Flash update sessions of the online-update chips: the capability test,
// the session token file shared by every process of the host, the new
// firmware's attributes and the online activation of the new firmware.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "fcm/seams.h"
#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

using zastrel::ChipGroup;

extern "C" {
__attribute__((visibility("default"))) uint8_t ofu_enabled = 0;
}

#define XOV_FUT_PREFIX "/tmp/xovfu_"
#define XOV_FUT_LIFETIME 900u
#define XOV_FUT_MAX 128 // more than two numbers' worth of text

namespace {

// The token file's contents, as far as they can be trusted.
struct Fut {
    bool present = false; // something is at the path
    bool trusted = false; // a regular file owned by root (or by us)
    uint64_t expiry = 0;
    int32_t token = 0;
};

// One line of the file, without its newline; false when there is none.
bool next_line(const char **p, const char *end, std::string *line)
{
    if (*p >= end)
        return false;
    const char *nl = static_cast<const char *>(memchr(*p, '\n', (size_t)(end - *p)));
    const char *stop = nl ? nl : end;
    line->assign(*p, (size_t)(stop - *p));
    *p = nl ? nl + 1 : end;
    return true;
}

// A decimal number that fills the line and lies in [lo, hi]; else 0.
long long parse_number(const std::string &line, long long lo, unsigned long long hi, bool is_signed)
{
    if (line.empty())
        return 0;
    const char *s = line.c_str();
    char *stop = nullptr;
    errno = 0;
    if (is_signed) {
        long long v = strtoll(s, &stop, 10);
        if (errno != 0 || *stop != '\0' || v < lo || v > (long long)hi)
            return 0;
        return v;
    }
    if (s[0] == '-')
        return 0;
    unsigned long long v = strtoull(s, &stop, 10);
    if (errno != 0 || *stop != '\0' || v > hi)
        return 0;
    return (long long)v;
}

Fut read_fut(XovPdb *pdb, const char *fn)
{
    Fut f;
    char path[512];
    xovfcapi_fut_path(pdb, path, sizeof(path));
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A link planted at the path is there, but never followed.
        f.present = (errno != ENOENT);
        return f;
    }
    f.present = true;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_uid != 0 && st.st_uid != geteuid())) {
        close(fd);
        return f;
    }
    f.trusted = true;
    char buf[XOV_FUT_MAX];
    ssize_t n;
    do {
        n = read(fd, buf, sizeof(buf));
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n < 0) {
        xov_trace_h(XOV_DBG_ERR, fn, xov_handle_of(pdb), "): fgets failed.");
        n = 0;
    }
    const char *p = buf, *end = buf + n;
    std::string line;
    if (next_line(&p, end, &line))
        f.expiry = (uint64_t)parse_number(line, 0, ~0ull, false);
    else
        xov_trace_h(XOV_DBG_ERR, fn, xov_handle_of(pdb), "): fgets failed for valid time.");
    if (next_line(&p, end, &line))
        f.token = (int32_t)parse_number(line, INT32_MIN, INT32_MAX, true);
    else
        xov_trace_h(XOV_DBG_ERR, fn, xov_handle_of(pdb), "): fgets failed for token.");
    return f;
}

uint64_t now_seconds() { return (uint64_t)time(nullptr); }

uint32_t fut_exist(XovPdb *pdb)
{
    Fut f = read_fut(pdb, "xovfcapi_is_fut_exist");
    return (f.trusted && f.expiry > now_seconds()) ? 0 : 1;
}

uint32_t fut_expired(XovPdb *pdb)
{
    Fut f = read_fut(pdb, "xovfcapi_is_fut_expired");
    return (f.trusted && f.expiry >= now_seconds()) ? 1 : 0;
}

uint32_t get_fut(XovPdb *pdb, int32_t *token)
{
    static const char *fn = "xovfcapi_get_fut";
    char path[512];
    xovfcapi_fut_path(pdb, path, sizeof(path));
    // An old file (expired, or not ours to trust) is replaced; the new one
    // is created afresh so that nobody else's file or link is written.
    if (unlink(path) != 0 && errno != ENOENT) {
        xov_trace_h_num(XOV_DBG_ERR, fn, xov_handle_of(pdb), "): unlink failed. errno=", (uint32_t)errno, 10);
        return 1;
    }
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, xov_handle_of(pdb), "): open failed. errno=", (uint32_t)errno, 10);
        return 1;
    }
    int32_t pid = (int32_t)getpid();
    char text[64];
    int len = snprintf(text, sizeof(text), "%llu\n%d\n", (unsigned long long)(now_seconds() + XOV_FUT_LIFETIME),
                       pid);
    ssize_t done = 0;
    while (done < len) {
        ssize_t w = write(fd, text + done, (size_t)(len - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += w;
    }
    if (close(fd) != 0 || done != len) {
        unlink(path);
        return 1;
    }
    *token = pid;
    return 0;
}

uint32_t clear_fut(XovPdb *pdb, uint32_t token)
{
    Fut f = read_fut(pdb, "xovfcapi_clear_fut");
    if (!f.present)
        return 0;
    if (!f.trusted || (uint32_t)f.token != token)
        return 1;
    char path[512];
    xovfcapi_fut_path(pdb, path, sizeof(path));
    if (unlink(path) != 0 && errno != ENOENT)
        return 1;
    return 0;
}

// Holds the event-database semaphore, which guards the token files of all
// processes; it is created here when the event database has not been.
class FutLock {
public:
    FutLock()
    {
        if (api_dbupdate_sem_id == -1)
            api_dbupdate_sem_id = xovfcapi_sem_create(db_semkey);
        held_ = api_dbupdate_sem_id != -1 && xovfcapi_sem_wait(api_dbupdate_sem_id) == 0;
    }
    ~FutLock()
    {
        if (held_)
            xovfcapi_sem_signal(api_dbupdate_sem_id);
    }
    bool held() const { return held_; }
    FutLock(const FutLock &) = delete;
    FutLock &operator=(const FutLock &) = delete;

private:
    bool held_ = false;
};

bool is_online_update_chip(const XovPdb *pdb)
{
    ChipGroup g = zastrel::chip_group(pdb->hw->device_id);
    return g == ChipGroup::ALate || g == ChipGroup::Tulp;
}

// Handle, chip and port checks shared by every entry point.
XovPdb *session_port(const char *fn, uint32_t handle, SDStatus *rc)
{
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr) {
        *rc = SD_ERR_DEVICE_NOT_FOUND;
        return nullptr;
    }
    if (!is_online_update_chip(pdb)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Card not supported.");
        *rc = SD_ERR_NOT_SUPPORTED;
        return nullptr;
    }
    if (pdb->interface_type != XOV_IF_PHYSICAL) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Not supported for vport.");
        *rc = SD_ERR_NOT_SUPPORTED;
        return nullptr;
    }
    *rc = SD_OK;
    return pdb;
}

} // namespace

// ---------------------------------------------------------------------------
// Token files

XOV_EXPORT void xovfcapi_fut_path(const XovPdb *pdb, char *out, size_t size)
{
    // The serial number comes from the adapter: only name characters
    // reach the path.
    std::string name = XOV_FUT_PREFIX;
    const char *serial = (pdb != nullptr && pdb->hw != nullptr) ? pdb->hw->serial : "";
    for (size_t i = 0; serial[i] != '\0' && i < sizeof(pdb->hw->serial); i++) {
        char c = serial[i];
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
        name += keep ? c : '_';
    }
    snprintf(out, size, "%s", fcm::path(name.c_str()).c_str());
}

XOV_EXPORT uint32_t xovfcapi_is_fut_exist(XovPdb *pdb)
{
    FutLock lock;
    return lock.held() ? fut_exist(pdb) : 1;
}

XOV_EXPORT uint32_t xovfcapi_get_fut(XovPdb *pdb, int32_t *token)
{
    if (token == nullptr)
        return 1;
    FutLock lock;
    return lock.held() ? get_fut(pdb, token) : 1;
}

XOV_EXPORT uint32_t xovfcapi_is_fut_expired(XovPdb *pdb)
{
    FutLock lock;
    return lock.held() ? fut_expired(pdb) : 0;
}

XOV_EXPORT uint32_t xovfcapi_clear_fut(XovPdb *pdb, uint32_t token)
{
    FutLock lock;
    return lock.held() ? clear_fut(pdb, token) : 1;
}

// ---------------------------------------------------------------------------
// Device-management entry points

XOV_EXPORT SDStatus SDGetFlashUpdateCapabilities(uint32_t handle, uint32_t, uint64_t *caps)
{
    static const char *fn = "SDGetFlashUpdateCapabilities";
    XovLibLock lock(false);
    SDStatus rc;
    XovPdb *pdb = session_port(fn, handle, &rc);
    if (pdb == nullptr)
        return rc;
    if (caps == nullptr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    if (pdb->hw->running_fw_attr == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Driver not supported.");
        return SD_ERR_NOT_SUPPORTED;
    }
    *caps |= SD_FLASH_UPDATE_ONLINE_ACTIVATION;
    ofu_enabled = 1;
    return xov_sd_exit(fn, handle, SD_OK);
}

XOV_EXPORT SDStatus SDSendFlashUpdateFWAttributes(uint32_t handle, uint32_t, uint64_t attrs, uint32_t attr_word)
{
    static const char *fn = "SDSendFlashUpdateFWAttributes";
    XovLibLock lock(false);
    SDStatus rc;
    XovPdb *pdb = session_port(fn, handle, &rc);
    if (pdb == nullptr)
        return rc;
    pdb->hw->new_fw_attr = attrs;
    pdb->hw->new_fw_attr_word = attr_word;
    return xov_sd_exit(fn, handle, SD_OK);
}

XOV_EXPORT SDStatus SDStartFlashUpdate(uint32_t handle, uint32_t, int32_t *token)
{
    static const char *fn = "SDStartFlashUpdate";
    XovLibLock lock(false);
    SDStatus rc;
    XovPdb *pdb = session_port(fn, handle, &rc);
    if (pdb == nullptr)
        return rc;
    if (token == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint32_t status = 1;
    {
        // The test and the creation in one hold: two processes cannot both
        // claim the adapter.
        FutLock fut_lock;
        if (fut_lock.held()) {
            if (fut_exist(pdb) == 0) {
                xov_trace_h(XOV_DBG_ERR, fn, handle, "): token exists.");
                return SD_ERR_SESSION_IN_PROGRESS;
            }
            status = get_fut(pdb, token);
        }
    }
    if (status != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): get fut failed. status=", status, 16);
        return xov_sd_exit(fn, handle, SDXlateNLXErr(status, 0));
    }
    xovfcapi_get_active_image_set(pdb);
    return xov_sd_exit(fn, handle, SD_OK);
}

XOV_EXPORT SDStatus SDEndFlashUpdate(uint32_t handle, uint32_t, uint32_t token)
{
    static const char *fn = "SDEndFlashUpdate";
    XovLibLock lock(false);
    SDStatus rc;
    XovPdb *pdb = session_port(fn, handle, &rc);
    if (pdb == nullptr)
        return rc;
    uint32_t status = 1;
    {
        FutLock fut_lock;
        if (!fut_lock.held() || fut_expired(pdb) == 0) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): token expired.");
            return SD_ERR_SESSION_EXPIRED;
        }
        status = clear_fut(pdb, token);
    }
    // Whatever the removal gave: a file with another process's token is
    // that process's session, not this one's.
    ofu_enabled = 0;
    if (status != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): clear fut failed. status=", status, 16);
        return xov_sd_exit(fn, handle, SDXlateNLXErr(status, 0));
    }
    return xov_sd_exit(fn, handle, SD_OK);
}

XOV_EXPORT SDStatus SDOnlineActivateFlashUpdate(uint32_t handle)
{
    static const char *fn = "SDOnlineActivateFlashUpdate";
    XovLibLock lock(false);
    SDStatus rc;
    XovPdb *pdb = session_port(fn, handle, &rc);
    if (pdb == nullptr)
        return rc;
    XovHwInfo *hw = pdb->hw;
    if (hw->new_fw_attr != hw->running_fw_attr) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): FW attributes not matching, reset disallowed.");
        return xov_sd_exit(fn, handle, SD_ERR_NOT_ACTIVATED);
    }
    uint8_t caps[32] = {};
    memcpy(caps, &hw->new_fw_attr, 8);
    memcpy(caps + 8, &hw->new_fw_attr_word, 4);
    uint32_t status = xovfcapi_flash_update_capabilities(pdb, caps, 1);
    if (status != 0) {
        if (xov_dbg_on(XOV_DBG_ERR)) {
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): flash update capabilities failed", 0, 0, 0);
            xovfcapi_dbg_print(nullptr, " status=", status, 16, 1);
        }
        return xov_sd_exit(fn, handle, SD_ERR_NOT_ACTIVATED);
    }
    if (xovfcapi_is_region_reset_needed(pdb, 1) != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Reset not allowed for Region=", 1, 16);
        return xov_sd_exit(fn, handle, SD_ERR_NOT_SUPPORTED);
    }
    status = xovfcapi_reset_region(pdb, 1);
    if (status != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Reset failed for Region=", 1, 16);
        return xov_sd_exit(fn, handle, SDXlateNLXErr(status, 0));
    }
    return xov_sd_exit(fn, handle, SD_OK);
}
