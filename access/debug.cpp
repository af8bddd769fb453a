// Debug output of the access library: trace and error lines gated by the
// debug mask, written to standard error and optionally to a log file, and
// memory dumps as tables of hexadecimal values. The log file is opened,
// written and closed for each line, the line's stamp and text in one write.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "fcm/seams.h"
#include "xov_internal.h"

extern "C" {
__attribute__((visibility("default"))) char xovlog_path[512] = "";
__attribute__((visibility("default"))) FILE *xovdbg_fp = nullptr;
}

#define XOV_LOG_FILE "/var/tmp/libxovnlx.log"
#define XOV_LINE_MAX 250 // a line is written out when the count passes this

static char xov_line_buf[256];
static uint8_t xov_line_cnt;

// The stamp of the line being built, written in front of its next part
// that reaches the log file.
static char xov_line_stamp[64];

// The debug semaphore is absent in many processes and never serialises the
// threads of one process on its own; the mutex guards the line buffer, its
// count, the log path and the file pointer in every case.
static std::mutex xov_dbg_mutex;

// Set while this thread waits for or releases the debug semaphore: a failed
// semaphore operation writes a trace line, which must not take the
// semaphore again.
static thread_local bool xov_in_sem_op;

namespace {

class DbgSem {
public:
    DbgSem() : id_(api_dbg_sem_id)
    {
        if (id_ == -1 || xov_in_sem_op) {
            id_ = -1;
            return;
        }
        xov_in_sem_op = true;
        xovfcapi_sem_wait(id_);
        xov_in_sem_op = false;
    }
    ~DbgSem()
    {
        if (id_ == -1)
            return;
        xov_in_sem_op = true;
        xovfcapi_sem_signal(id_);
        xov_in_sem_op = false;
    }
    DbgSem(const DbgSem &) = delete;
    DbgSem &operator=(const DbgSem &) = delete;

private:
    int32_t id_;
};

// The helpers below run with xov_dbg_mutex held.

// The log file's path, the default one once the mask is set; empty when
// there is none.
const char *log_path_locked()
{
    if (xovlog_path[0] == '\0' && xov_debug != 0) {
        std::string p = fcm::path(XOV_LOG_FILE);
        // A cut path would name another file.
        if (p.size() >= sizeof(xovlog_path))
            return "";
        memcpy(xovlog_path, p.c_str(), p.size() + 1);
    }
    return xovlog_path;
}

// The directory is world-writable and we may run as root: never follow a
// link planted at the path, and keep the file private.
int open_log_locked()
{
    const char *path = log_path_locked();
    if (path[0] == '\0')
        return -1;
    return open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

FILE *get_fptr_locked()
{
    if (xovdbg_fp != nullptr)
        return xovdbg_fp;
    int fd = open_log_locked();
    if (fd < 0)
        return nullptr;
    FILE *fp = fdopen(fd, "a");
    if (fp == nullptr) {
        close(fd);
        return nullptr;
    }
    xovdbg_fp = fp;
    return fp;
}

void close_log_locked()
{
    if (xovdbg_fp != nullptr) {
        fclose(xovdbg_fp);
        xovdbg_fp = nullptr;
    }
}

// Appends a part of a line, with the pending stamp in front, in one write;
// a stamped line is synced to the disk.
void write_log_locked(const char *text, size_t n)
{
    // A file handed out by xovfcapi_dbg_get_fptr goes first.
    if (xovdbg_fp != nullptr)
        fflush(xovdbg_fp);
    char stamp[sizeof(xov_line_stamp)];
    memcpy(stamp, xov_line_stamp, sizeof(stamp));
    xov_line_stamp[0] = '\0';
    int fd = open_log_locked();
    if (fd < 0)
        return;
    struct iovec parts[] = {
        {stamp, strlen(stamp)},
        {const_cast<char *>(text), n},
    };
    ssize_t w = writev(fd, parts, 2);
    close(fd);
    if (w > 0 && parts[0].iov_len != 0)
        sync();
}

void putc_locked(char c)
{
    xov_line_buf[xov_line_cnt++] = c;
    if (c != '\n' && xov_line_cnt <= XOV_LINE_MAX)
        return;
    xov_line_buf[xov_line_cnt] = '\0';
    fwrite(xov_line_buf, 1, xov_line_cnt, stderr);
    if (xov_debug & XOV_DBG_LOGFILE)
        write_log_locked(xov_line_buf, xov_line_cnt);
    xov_line_cnt = 0;
    memset(xov_line_buf, 0, sizeof(xov_line_buf));
}

void puts_locked(const char *s)
{
    for (; *s != '\0'; s++)
        putc_locked(*s);
}

void put_number_locked(uint64_t value, uint32_t base)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (base < 2 || base > 36)
        return;
    char rev[64];
    int n = 0;
    uint64_t v = value;
    do {
        rev[n++] = digits[v % base];
        v /= base;
    } while (v != 0);
    while (n > 0)
        putc_locked(rev[--n]);
    if (base == 16 && value >= 10)
        putc_locked('h');
}

void put_blanks_locked(int n)
{
    while (n-- > 0)
        putc_locked(' ');
}

int hex_digits(uint64_t v)
{
    int n = 1;
    while (v >>= 4)
        n++;
    return n;
}

// Layout of a dump table for one unit width.
struct DumpForm {
    uint32_t bits;
    int per_row;
    int max_digits; // hexadecimal digits of the widest value
    const char *header;
};

const DumpForm dump_forms[] = {
    {8, 16, 2,
     " 0    1    2    3    4    5    6    7   "
     " 8    9    Ah   Bh   Ch   Dh   Eh   Fh"},
    {16, 8, 4,
     "   0      2      4      6      8"
     "      Ah     Ch     Eh"},
    {32, 4, 8,
     "       0          4"
     "          8          Ch"},
    {64, 2, 16,
     "               0"
     "                  4"},
};

const DumpForm *find_dump_form(uint32_t bits)
{
    for (const DumpForm &f : dump_forms)
        if (f.bits == bits)
            return &f;
    return nullptr;
}

// Column width: the digits, the "h" and two blanks.
int dump_col_width(const DumpForm &f) { return f.max_digits + 3; }

void put_dashes_locked(const DumpForm &f)
{
    for (int i = 0; i < f.per_row * dump_col_width(f); i++)
        putc_locked('-');
    putc_locked('\n');
}

uint64_t read_unit(const uint8_t *p, uint32_t bits)
{
    switch (bits) {
    case 8:
        return *p;
    case 16: {
        uint16_t v;
        memcpy(&v, p, sizeof(v));
        return v;
    }
    case 32: {
        uint32_t v;
        memcpy(&v, p, sizeof(v));
        return v;
    }
    default: {
        uint64_t v;
        memcpy(&v, p, sizeof(v));
        return v;
    }
    }
}

} // namespace

XOV_EXPORT void *xovfcapi_dbg_get_fptr(void)
{
    std::lock_guard<std::mutex> lk(xov_dbg_mutex);
    return get_fptr_locked();
}

XOV_EXPORT void xovfcapi_dbg_putc(char c)
{
    if (xov_debug == 0)
        return;
    std::lock_guard<std::mutex> lk(xov_dbg_mutex);
    putc_locked(c);
    close_log_locked();
}

XOV_EXPORT void xovfcapi_dbg_put_number(uint64_t value, uint32_t base)
{
    if (xov_debug == 0)
        return;
    std::lock_guard<std::mutex> lk(xov_dbg_mutex);
    put_number_locked(value, base);
    close_log_locked();
}

XOV_EXPORT void xovfcapi_dbg_print(const char *name, const char *text, uint64_t number, uint32_t base, uint32_t eol)
{
    if (xov_debug == 0)
        return;
    DbgSem sem;
    std::lock_guard<std::mutex> lk(xov_dbg_mutex);

    // The stamp goes to the file before the line it belongs to; standard
    // error gets none.
    if (eol == 1 && (xov_debug & XOV_DBG_LOGFILE)) {
        time_t now = time(nullptr);
        struct tm tm;
        size_t n = 0;
        if (localtime_r(&now, &tm) != nullptr)
            n = strftime(xov_line_stamp, sizeof(xov_line_stamp) - 2, "%b %d %T", &tm);
        memcpy(xov_line_stamp + n, ": ", 3);
    }

    if (name != nullptr)
        puts_locked(name);
    if (text != nullptr)
        puts_locked(text);
    if (base != 0)
        put_number_locked(number, base);
    if (eol == 1)
        putc_locked('\n');

    close_log_locked();
}

XOV_EXPORT void xovfcapi_dbg_dump(const char *title, const void *data, uint32_t unit_bits, uint32_t count)
{
    if (xov_debug == 0)
        return;
    DbgSem sem;
    std::lock_guard<std::mutex> lk(xov_dbg_mutex);

    if (title != nullptr && title[0] != '\0') {
        puts_locked(title);
        putc_locked('\n');
    }
    const DumpForm *f = find_dump_form(unit_bits);
    if (f == nullptr) {
        close_log_locked();
        return;
    }
    puts_locked(f->header);
    putc_locked('\n');
    put_dashes_locked(*f);

    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t n = (p != nullptr) ? count : 0;
    for (uint32_t i = 0; i < n; i++) {
        uint64_t v = read_unit(p + (size_t)i * (unit_bits / 8), unit_bits);
        put_blanks_locked(f->max_digits - hex_digits(v));
        put_number_locked(v, 16);
        put_blanks_locked(v >= 10 ? 2 : 3);
        if ((i + 1) % f->per_row == 0)
            putc_locked('\n');
    }
    if (n % f->per_row != 0)
        putc_locked('\n');
    put_dashes_locked(*f);

    close_log_locked();
}

// Trace helpers: "name" + "text" and "name(handle" + "text".

void xov_trace(uint32_t bit, const char *name, const char *text)
{
    if (xov_debug & bit)
        xovfcapi_dbg_print(name, text, 0, 0, 1);
}

void xov_trace_num(uint32_t bit, const char *name, const char *text, uint64_t number, uint32_t base)
{
    if (xov_debug & bit)
        xovfcapi_dbg_print(name, text, number, base, 1);
}

void xov_trace_h(uint32_t bit, const char *name, uint32_t handle, const char *text)
{
    if (!(xov_debug & bit))
        return;
    xovfcapi_dbg_print(name, "(", handle, 10, 0);
    xovfcapi_dbg_print(nullptr, text, 0, 0, 1);
}

void xov_trace_h_num(uint32_t bit, const char *name, uint32_t handle, const char *text, uint64_t number,
                     uint32_t base)
{
    if (!(xov_debug & bit))
        return;
    xovfcapi_dbg_print(name, "(", handle, 10, 0);
    xovfcapi_dbg_print(nullptr, text, number, base, 1);
}
