// Adapter events: the shared event file that queues every port event for
// up to 8 processes, the event thread that polls the driver, and the SD
// entry points that enable, read and disable events per port.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fcm/seams.h"
#include "xov_internal.h"

extern "C" {
__attribute__((visibility("default"))) uint8_t *api_shared_data = nullptr;
__attribute__((visibility("default"))) uint8_t api_library_instance = 255;
__attribute__((visibility("default"))) pthread_t xovfcapi_ev_thread_id = 0;
__attribute__((visibility("default"))) uint8_t xovfcapi_ev_terminate = 0;
__attribute__((visibility("default"))) char xov_db_fname[] = "/tmp/xovnative_shared.dat";
}

// Queue block of one instance: 1,024 events, the read start, the write
// index, then 16 bytes the layout leaves free. The owner of the slot is
// kept there (process id and its start time) so that only the slots of
// processes that are gone are taken back.
#define EVQ_READ_START 16384u
#define EVQ_WRITE_INDEX 16386u
#define EVQ_OWNER_PID 16388u
#define EVQ_OWNER_START 16392u

static_assert(XOV_EVQ_FIRST + XOV_EVENT_SLOTS * XOV_EVQ_BLOCK_SIZE <= XOV_EVENT_FILE_SIZE, "event file layout");
static_assert(EVQ_OWNER_START + 8 <= XOV_EVQ_BLOCK_SIZE, "queue block layout");

void xov_sleep_us(uint64_t usec) { fcm::sleep_us(usec); }

namespace {

inline bool db_open() { return api_shared_data != nullptr && api_library_instance < XOV_EVENT_SLOTS; }

inline uint8_t *slot_word_at(uint8_t instance) { return api_shared_data + 4u * instance; }

uint32_t slot_word(uint8_t instance)
{
    uint32_t w;
    memcpy(&w, slot_word_at(instance), 4);
    return w;
}

void set_slot_word(uint8_t instance, uint32_t w) { memcpy(slot_word_at(instance), &w, 4); }

inline uint8_t *queue_block(uint8_t instance)
{
    return api_shared_data + XOV_EVQ_FIRST + (size_t)instance * XOV_EVQ_BLOCK_SIZE;
}

inline XovEvent *queue_slot(uint8_t *q, uint32_t i) { return reinterpret_cast<XovEvent *>(q + 16u * i); }

// Start time of a process in clock ticks since boot (field 22 of its stat
// file); 0 when it cannot be read.
uint64_t process_start_time(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/stat", (int)pid);
    FILE *fp = fopen(path, "re");
    if (fp == nullptr)
        return 0;
    char buf[1024];
    size_t n = fread(buf, 1, sizeof(buf) - 1, fp);
    fclose(fp);
    buf[n] = '\0';
    // The command name may hold blanks and parentheses: count from the last ')'.
    char *p = strrchr(buf, ')');
    if (p == nullptr)
        return 0;
    p++;
    for (int field = 3; field < 22 && p != nullptr; field++) {
        p = strchr(p + 1, ' ');
    }
    if (p == nullptr)
        return 0;
    return strtoull(p + 1, nullptr, 10);
}

void record_owner(uint8_t instance)
{
    uint8_t *q = queue_block(instance);
    uint32_t pid = (uint32_t)getpid();
    uint64_t start = process_start_time(getpid());
    memcpy(q + EVQ_OWNER_PID, &pid, 4);
    memcpy(q + EVQ_OWNER_START, &start, 8);
}

// A slot whose owner is recorded and still runs is live. A marked slot
// with no owner comes from an older library that kept none; it is taken
// back like the slot of a process that is gone.
bool slot_owner_alive(uint8_t instance)
{
    const uint8_t *q = queue_block(instance);
    uint32_t pid;
    uint64_t start;
    memcpy(&pid, q + EVQ_OWNER_PID, 4);
    memcpy(&start, q + EVQ_OWNER_START, 8);
    if (pid == 0 || pid > 0x7fffffffu)
        return false;
    if (kill((pid_t)pid, 0) != 0 && errno == ESRCH)
        return false;
    if (start != 0) {
        uint64_t now = process_start_time((pid_t)pid);
        if (now != 0 && now != start)
            return false; // the id went to another process
    }
    return true;
}

void claim_slot(uint8_t instance)
{
    set_slot_word(instance, XOV_SLOT_RECEIVES | XOV_SLOT_TAKEN);
    xovfcapi_clear_evqs(instance);
    record_owner(instance);
    api_library_instance = instance;
}

// Frees every marked slot whose owner is gone and claims the first of
// them; false when all 8 owners still run.
bool reclaim_slot()
{
    static const char *fn = "xovfcapi_open_database";
    int first = -1;
    for (uint8_t i = 0; i < XOV_EVENT_SLOTS; i++) {
        if (slot_owner_alive(i))
            continue;
        set_slot_word(i, 0);
        xovfcapi_clear_evqs(i);
        if (first < 0)
            first = i;
    }
    if (first < 0)
        return false;
    claim_slot((uint8_t)first);
    if (xov_dbg_on(XOV_DBG_TRACE)) {
        xovfcapi_dbg_print(fn, ": INFO - Assigning lib instance number to ", (uint32_t)first, 10, 0);
        xovfcapi_dbg_print(nullptr, ".", 0, 0, 1);
    }
    return true;
}

void trace_errno(const char *fn, const char *text, int err) { xov_trace_num(XOV_DBG_ERR, fn, text, (uint32_t)err, 10); }

// Runs step(done) until len bytes have moved; false with errno set
// otherwise (EIO when the file ends or takes nothing).
template <typename Step>
bool move_all(size_t len, Step step)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Writes the whole buffer; false with errno set otherwise.
bool write_all(int fd, const uint8_t *buf, size_t len)
{
    return move_all(len, [&](size_t done) { return write(fd, buf + done, len - done); });
}

bool read_all(int fd, uint8_t *buf, size_t len)
{
    return move_all(len, [&](size_t done) { return read(fd, buf + done, len - done); });
}

// Failure of one step of the open: releases the semaphore and the file
// and hands back 1 with the step's errno.
struct OpenFailure {
    int fd = -1;
    bool sem_held = false;
    uint32_t fail(int err)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
        if (sem_held)
            xovfcapi_sem_signal(api_dbupdate_sem_id);
        sem_held = false;
        errno = err;
        return 1;
    }
};

// A new file: exclusively created, zero-filled and synced. Removed again
// when it cannot be written whole.
bool fill_new_file(const char *fn, const std::string &path, int fd, int *err)
{
    uint8_t *zeros = static_cast<uint8_t *>(calloc(1, XOV_EVENT_FILE_SIZE));
    if (zeros == nullptr) {
        *err = errno;
        trace_errno(fn, ": malloc tmp mem failed=", *err);
        unlink(path.c_str());
        return false;
    }
    bool ok = write_all(fd, zeros, XOV_EVENT_FILE_SIZE);
    free(zeros);
    const char *text = nullptr;
    if (!ok)
        text = ": Unable to write completely to shared data file. errno=";
    else if (fsync(fd) != 0)
        text = ": fsync failed. errno=";
    if (text == nullptr)
        return true;
    *err = errno;
    trace_errno(fn, text, *err);
    if (unlink(path.c_str()) != 0)
        trace_errno(fn, ": Unable to remove shared data file. errno=", errno);
    return false;
}

// Grows a file of an older version to the full size, its bytes kept.
bool upgrade_file(const char *fn, int fd, size_t old_size, int *err)
{
    const char *text = nullptr;
    uint8_t *old = static_cast<uint8_t *>(malloc(old_size ? old_size : 1));
    uint8_t *grown = nullptr;
    if (old == nullptr)
        text = ": malloc failed=";
    else if (lseek(fd, 0, SEEK_SET) != 0 || !read_all(fd, old, old_size))
        text = ": Unable to read shared data file. errno=";
    else if ((grown = static_cast<uint8_t *>(calloc(1, XOV_EVENT_FILE_SIZE))) == nullptr)
        text = ": Unable to alloc new shared data buf. errno=";
    else if (memcpy(grown, old, old_size), lseek(fd, 0, SEEK_SET) != 0)
        text = ": Unable to seek to beginning of shared data file. errno=";
    else if (!write_all(fd, grown, XOV_EVENT_FILE_SIZE))
        text = ": Unable to upgrade shared data file. errno=";
    else if (fsync(fd) != 0)
        text = ": fsync failed for existing file. errno=";
    *err = errno;
    free(old);
    free(grown);
    if (text != nullptr) {
        trace_errno(fn, text, *err);
        return false;
    }
    xov_trace(XOV_DBG_TRACE, fn, ": done upgrading shared data file.");
    return true;
}

// The file sits in a world-writable directory: only a regular file of
// root (or of this process's own user) is used.
bool file_trusted(const struct stat &st)
{
    return S_ISREG(st.st_mode) && (st.st_uid == 0 || st.st_uid == geteuid());
}

} // namespace

// ---------------------------------------------------------------------------
// Event database

XOV_EXPORT uint32_t xovfcapi_open_database(int32_t *fd_out)
{
    static const char *fn = "xovfcapi_open_database";
    if (api_dbupdate_sem_id != -1 && api_shm_fildes >= 0 && api_shared_data != nullptr) {
        if (fd_out != nullptr)
            *fd_out = api_shm_fildes;
        __atomic_store_n(&xovfcapi_ev_terminate, 0, __ATOMIC_SEQ_CST);
        xov_trace(XOV_DBG_ERR, fn, ": already opened. xovfcapi_ev_terminate FALSE.");
        return 0;
    }

    if (api_dbupdate_sem_id == -1) {
        api_dbupdate_sem_id = xovfcapi_sem_create(db_semkey);
        if (api_dbupdate_sem_id == -1) {
            int err = errno;
            trace_errno(fn,
                        ": WARNING - semget function not supported.\n  Each adapter instance should be opened at "
                        "most one time. errno=",
                        err);
            errno = err;
            return 1;
        }
    }

    OpenFailure of;
    xovfcapi_sem_wait(api_dbupdate_sem_id);
    of.sem_held = true;

    const std::string path = fcm::path(xov_db_fname);
    int err = 0;
    of.fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    bool created = false;
    if (of.fd < 0 && errno == ENOENT) {
        of.fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (of.fd >= 0)
            created = true;
        else if (errno == EEXIST) // another process created it just now
            of.fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    if (of.fd < 0) {
        err = errno;
        trace_errno(fn, ": Unable to create shared data file. errno=", err);
        return of.fail(err);
    }
    if (created) {
        if (fchmod(of.fd, 0644) != 0 || !fill_new_file(fn, path, of.fd, &err)) {
            if (err == 0)
                err = errno;
            return of.fail(err);
        }
    }

    struct stat st;
    if (fstat(of.fd, &st) != 0 || !file_trusted(st) || (uint64_t)st.st_size > XOV_EVENT_FILE_SIZE) {
        xov_trace(XOV_DBG_ERR, fn, ": shared data file not trusted, not used.");
        return of.fail(EPERM);
    }
    if ((uint64_t)st.st_size < XOV_EVENT_FILE_SIZE) {
        if (!upgrade_file(fn, of.fd, (size_t)st.st_size, &err))
            return of.fail(err);
        if (fstat(of.fd, &st) != 0 || (uint64_t)st.st_size != XOV_EVENT_FILE_SIZE) {
            xov_trace(XOV_DBG_ERR, fn, ": shared data file not trusted, not used.");
            return of.fail(EPERM);
        }
    }

    void *map = mmap(nullptr, XOV_EVENT_FILE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, of.fd, 0);
    if (map == MAP_FAILED) {
        err = errno;
        trace_errno(fn, ": mmap on existing xovnlx_native.dat failed=", err);
        return of.fail(err);
    }
    api_shared_data = static_cast<uint8_t *>(map);

    if (xov_dbg_on(XOV_DBG_TRACE)) {
        xovfcapi_dbg_print(fn, ": before accessing shared db.", 0, 0, 1);
        for (uint8_t i = 0; i < XOV_EVENT_SLOTS; i++) {
            xovfcapi_dbg_print(fn, ": libi ", i, 10, 0);
            xovfcapi_dbg_print(nullptr, " libinst_flags=", slot_word(i), 16, 1);
        }
    }

    bool claimed = false;
    for (uint8_t i = 0; i < XOV_EVENT_SLOTS && !claimed; i++) {
        if ((slot_word(i) & XOV_SLOT_TAKEN) == 0) {
            claim_slot(i);
            claimed = true;
            xov_trace_num(XOV_DBG_ERR, fn, ": assigned api_lib_instance=", i, 10);
        }
    }
    if (!claimed && !reclaim_slot()) {
        // Every slot belongs to a running process; sharing one would mix
        // two processes' events.
        xov_trace(XOV_DBG_ERR, fn, ": ERROR - all lib instances in use.");
        munmap(api_shared_data, XOV_EVENT_FILE_SIZE);
        api_shared_data = nullptr;
        return of.fail(EBUSY);
    }

    msync(api_shared_data, XOV_EVENT_FILE_SIZE, MS_SYNC);
    xovfcapi_sem_signal(api_dbupdate_sem_id);
    of.sem_held = false;
    __atomic_store_n(&xovfcapi_ev_terminate, 0, __ATOMIC_SEQ_CST);
    api_shm_fildes = of.fd;
    if (fd_out != nullptr)
        *fd_out = of.fd;
    of.fd = -1;

    if (xovfcapi_start_event_thread() != 0) {
        xov_trace(XOV_DBG_ERR, fn, ", start_event_thread failed.");
        xovfcapi_close_database(api_shm_fildes);
        if (fd_out != nullptr)
            *fd_out = -1;
        errno = EAGAIN;
        return 1;
    }
    xov_trace_num(XOV_DBG_TRACE, fn, ": exiting. inst=", api_library_instance, 10);
    return 0;
}

// Stops the event thread and waits for it; one caller joins it. The
// thread never stops itself this way (an exit run on it).
static void stop_event_thread(const char *fn)
{
    pthread_t tid = __atomic_load_n(&xovfcapi_ev_thread_id, __ATOMIC_SEQ_CST);
    if (tid == 0 || pthread_equal(tid, pthread_self()))
        return;
    if (!__atomic_compare_exchange_n(&xovfcapi_ev_thread_id, &tid, (pthread_t)0, false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST))
        return; // another caller joins it
    xov_trace_num(XOV_DBG_TRACE, fn, ", setting xovfcapi_ev_terminate to TRUE. xovfcapi_ev_thread_id=",
                  (uint64_t)tid, 10);
    __atomic_store_n(&xovfcapi_ev_terminate, 1, __ATOMIC_SEQ_CST);
    int rc = pthread_join(tid, nullptr);
    if (rc != 0)
        xov_trace_num(XOV_DBG_ERR, fn, ", thread not terminated error=", (uint32_t)rc, 10);
}

// The event thread reads the port records and the driver's objects: a
// process that ends (or unloads the library) with the event database
// still open stops it first. Registered once the thread runs, so it runs
// before the objects the loads created are destroyed at exit.
static void stop_event_thread_at_end(void) { stop_event_thread("xovfcapi_event_thread_end"); }

__attribute__((destructor)) static void xov_events_unload(void) { stop_event_thread_at_end(); }

XOV_EXPORT uint32_t xovfcapi_close_database(int32_t)
{
    static const char *fn = "xovfcapi_close_database";
    stop_event_thread(fn);

    bool claimed = api_library_instance < XOV_EVENT_SLOTS;
    if (api_dbupdate_sem_id != -1 && claimed && api_shared_data != nullptr) {
        xovfcapi_sem_wait(api_dbupdate_sem_id);
        msync(api_shared_data, XOV_EVENT_FILE_SIZE, MS_SYNC);
        set_slot_word(api_library_instance, slot_word(api_library_instance) & ~(XOV_SLOT_RECEIVES | XOV_SLOT_TAKEN));
        xovfcapi_clear_evqs(api_library_instance);
        xovfcapi_sem_signal(api_dbupdate_sem_id);
        xov_trace(XOV_DBG_TRACE, fn, ": keeping semaphore.");
        xov_trace(XOV_DBG_TRACE, fn, ": keeping shared db file.");
    }

    if (api_shm_fildes >= 0) {
        if (api_shared_data != nullptr)
            munmap(api_shared_data, XOV_EVENT_FILE_SIZE);
        close(api_shm_fildes);
        api_shm_fildes = -1;
        api_shared_data = nullptr;
        xov_trace(XOV_DBG_ERR, fn, ": close db file.");
    }

    if (api_dbupdate_sem_id == -1 && claimed) {
        xov_trace(XOV_DBG_TRACE, fn, ": deleting shared db file.");
        if (unlink(fcm::path(xov_db_fname).c_str()) != 0)
            trace_errno(fn, ": Unable to remove shared data file. errno=", errno);
    }
    api_library_instance = 255;
    return 0;
}

XOV_EXPORT void xovfcapi_clear_evqs(uint8_t instance)
{
    if (api_shared_data == nullptr || instance >= XOV_EVENT_SLOTS)
        return;
    memset(queue_block(instance), 0, XOV_EVQ_BLOCK_SIZE);
}

XOV_EXPORT void xovfcapi_remove_aen_holes_from_shared_mem(uint8_t instance)
{
    if (api_shared_data == nullptr || instance >= XOV_EVENT_SLOTS)
        return;
    uint8_t *q = queue_block(instance);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < XOV_EVQ_EVENTS; i++) {
        XovEvent *ev = queue_slot(q, i);
        if (ev->code == 0)
            continue;
        if (kept != i) {
            memcpy(queue_slot(q, kept), ev, sizeof(XovEvent));
            memset(ev, 0, sizeof(XovEvent));
        }
        kept++;
    }
    xov_put16(q + EVQ_WRITE_INDEX, (uint16_t)kept);
}

XOV_EXPORT void xovfcapi_add_portev_to_shared_mem(const XovEvent *ev)
{
    static const char *fn = "xovfcapi_add_portev_to_shared_mem";
    if (api_shared_data == nullptr || ev == nullptr)
        return;
    for (uint8_t i = 0; i < XOV_EVENT_SLOTS; i++) {
        if ((slot_word(i) & XOV_SLOT_RECEIVES) == 0)
            continue;
        xov_trace_num(XOV_DBG_EVENT, fn, ", updating queue of instance=", i, 10);
        uint8_t *q = queue_block(i);
        uint32_t wi = xov_get16(q + EVQ_WRITE_INDEX);
        if (wi >= XOV_EVQ_EVENTS) { // full, or an index no writer of ours left
            xovfcapi_remove_aen_holes_from_shared_mem(i);
            wi = xov_get16(q + EVQ_WRITE_INDEX);
        }
        if (wi >= XOV_EVQ_EVENTS)
            wi = 0; // no holes: the oldest slot goes
        memcpy(queue_slot(q, wi), ev, sizeof(XovEvent));
        xov_put16(q + EVQ_WRITE_INDEX, (uint16_t)(wi + 1));
    }
}

XOV_EXPORT void xovfcapi_empty_sh_portevq(uint8_t instance, XovPdb *pdb, uint8_t *out, uint32_t *count)
{
    if (count == nullptr)
        return;
    uint32_t max = *count < XOV_EVENTS_PER_READ ? *count : XOV_EVENTS_PER_READ;
    *count = 0;
    if (api_shared_data == nullptr || instance >= XOV_EVENT_SLOTS || pdb == nullptr || out == nullptr)
        return;
    uint8_t *q = queue_block(instance);
    uint32_t start = xov_get16(q + EVQ_READ_START);
    if (start >= XOV_EVQ_EVENTS)
        start = 0;
    const uint32_t host = (uint32_t)pdb->host_no;
    uint32_t n = 0;
    for (uint32_t i = start; i < XOV_EVQ_EVENTS && n < max; i++) {
        XovEvent *ev = queue_slot(q, i);
        if (ev->code == 0 || ev->host_no != host)
            continue;
        memcpy(out + 16u * n, ev, sizeof(XovEvent));
        ev->code = 0;
        ev->host_no = 0;
        n++;
    }
    xov_put16(q + EVQ_READ_START, 0);
    *count = n;
}

// ---------------------------------------------------------------------------
// Event thread

XOV_EXPORT uint32_t xovfcapi_start_event_thread(void)
{
    static bool at_end_registered = false;
    if (!at_end_registered)
        at_end_registered = atexit(stop_event_thread_at_end) == 0;
    pthread_t tid;
    int rc = pthread_create(&tid, nullptr, xovfcapi_event_thread, nullptr);
    if (rc != 0) {
        xov_trace_num(XOV_DBG_ERR, "xovfcapi_start_event_thread", ", pthread_create event thread failed=",
                      (uint32_t)rc, 10);
        return 1;
    }
    xovfcapi_ev_thread_id = tid;
    return 0;
}

static bool terminating() { return __atomic_load_n(&xovfcapi_ev_terminate, __ATOMIC_SEQ_CST) != 0; }

// One second, in slices, so that the unload does not wait for it. The
// rounds run beside every call: they move no standing clock of the tests.
static void sleep_one_tick()
{
    for (int i = 0; i < 10 && !terminating(); i++)
        fcm::pause_us(100000);
}

XOV_EXPORT void *xovfcapi_event_thread(void *)
{
    static const char *fn = "xovfcapi_event_thread";
    uint32_t counter = 0;
    for (;;) {
        if (xov_list_empty(&xovfcapi_pdb)) {
            xov_trace(XOV_DBG_EVENT, fn, ": api_priv_data not found, exiting");
            break;
        }
        if (((counter % 256) + 1) % 15 == 0) {
            xovfcapi_sem_wait(api_dbupdate_sem_id);
            for (XovList *it = xovfcapi_pdb.next; it != &xovfcapi_pdb; it = it->next) {
                XovPdb *pdb = XOV_CONTAINER(it, XovPdb, link);
                if (__atomic_load_n(&pdb->features, __ATOMIC_SEQ_CST) & XOV_FEATURE_EVENTS)
                    xovfcapi_poll_for_events(pdb);
                else
                    xov_trace_num(XOV_DBG_EVENT, fn, ", events not enabled on handle=", pdb->apihandle, 10);
            }
            xovfcapi_sem_signal(api_dbupdate_sem_id);
        }
        if (terminating())
            break;
        sleep_one_tick();
        counter++;
        if (terminating())
            break;
    }
    return nullptr;
}

XOV_EXPORT void xovfcapi_poll_for_events(XovPdb *pdb)
{
    static const char *fn = "xovfcapi_poll_for_events";
    uint8_t *buf = static_cast<uint8_t *>(calloc(1, XOV_EVENT_BUF_SIZE));
    if (buf == nullptr)
        return;
    uint32_t len = XOV_EVENT_BUF_SIZE;
    uint32_t rc = xovfcapi_async_event_get(pdb, buf, &len);
    if (rc != 0) {
        xov_trace_num(XOV_DBG_EVENT, fn, ", event vmkMgmt failed. status=", rc, 16);
        free(buf);
        return;
    }
    uint32_t n = len / sizeof(XovEvent);
    if (n == 0)
        xov_trace(XOV_DBG_EVENT, fn, ", no new events.");
    for (uint32_t i = 0; i < n; i++)
        xovfcapi_add_portev_to_shared_mem(reinterpret_cast<const XovEvent *>(buf + 16u * i));
    if (xov_dbg_on(XOV_DBG_EVENT)) {
        xovfcapi_dbg_print(fn, ", got ", n, 10, 0);
        xovfcapi_dbg_print(nullptr, " events. exiting.", 0, 0, 1);
    }
    free(buf);
}

// ---------------------------------------------------------------------------
// Transports

XOV_EXPORT uint32_t xovfcapi_async_event_reg(XovPdb *pdb, uint32_t enable, uint32_t *detail)
{
    static const XovRequest rq = {"xovfcapi_async_event_reg", "event_reg_cb", "): event registration failed, status=",
                                  XOV_CB_EVENT_REG, false, true, XOV_DBG_ERR, XOV_DBG_TRACE};
    uint32_t rc = xov_request(
        rq, pdb, [&](uint8_t *rec) { reinterpret_cast<XovEventRegReq *>(rec)->enable = enable; },
        [&](uint8_t *rec) {
            if (detail != nullptr)
                *detail = reinterpret_cast<XovEventRegReq *>(rec)->detail;
        });
    if (rc == 0 && pdb != nullptr) {
        if (enable)
            __atomic_fetch_or(&pdb->features, XOV_FEATURE_EVENTS, __ATOMIC_SEQ_CST);
        else
            __atomic_fetch_and(&pdb->features, ~XOV_FEATURE_EVENTS, __ATOMIC_SEQ_CST);
    }
    return rc;
}

XOV_EXPORT uint32_t xovfcapi_async_event_get(XovPdb *pdb, uint8_t *buf, uint32_t *len)
{
    static const XovRequest rq = {"xovfcapi_async_event_get", "event_cb", "): get events failed, status=",
                                  XOV_CB_EVENT_GET, false, true, XOV_DBG_EVENT, XOV_DBG_EVENT};
    uint32_t cap = (len != nullptr && *len < XOV_EVENT_BUF_SIZE) ? *len : XOV_EVENT_BUF_SIZE;
    uint32_t copied = 0;
    uint32_t rc = xov_request(
        rq, pdb, [&](uint8_t *rec) { reinterpret_cast<XovEventGetReq *>(rec)->length = (uint16_t)cap; },
        [&](uint8_t *rec) {
            const XovEventGetReq *r = reinterpret_cast<const XovEventGetReq *>(rec);
            uint32_t got = r->length < cap ? r->length : cap;
            got -= got % sizeof(XovEvent);
            if (buf == nullptr)
                got = 0;
            const uint32_t host = pdb ? (uint32_t)pdb->host_no : 0;
            for (uint32_t off = 0; off < got; off += sizeof(XovEvent)) {
                memcpy(buf + off, r->events + off, sizeof(XovEvent));
                memcpy(buf + off + offsetof(XovEvent, host_no), &host, 4);
            }
            copied = got;
        });
    if (len != nullptr)
        *len = rc == 0 ? copied : 0;
    return rc;
}

// ---------------------------------------------------------------------------
// Device-management entry points

namespace {

struct EventType {
    uint32_t code;
    uint32_t type;
};

const EventType kEventTypes[] = {
    {0x8010, 1}, {0x8011, 2}, {0x8012, 3}, {0x8013, 4}, {0x8015, 5}, {0x8014, 6}, {0x8060, 7}, {0x8080, 8},
};

bool event_type(uint32_t code, uint32_t *type)
{
    for (const EventType &row : kEventTypes) {
        if (row.code == code) {
            *type = row.type;
            return true;
        }
    }
    return false;
}

} // namespace

XOV_EXPORT SDStatus SDEnableAen(uint32_t handle)
{
    static const char *fn = "SDEnableAen";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_INVALID_HANDLE;
    SDStatus ret = 0;
    uint32_t rc = xovfcapi_async_event_reg(pdb, 1, nullptr);
    if (rc != 0) {
        xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): vmkMgmt callback failed. status=", rc, 16);
        ret = SDXlateNLXErr(rc, 0);
    }
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. ret=", ret, 16);
    return ret;
}

XOV_EXPORT SDStatus SDDisableAen(uint32_t handle)
{
    static const char *fn = "SDDisableAen";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_INVALID_HANDLE;
    // The driver keeps its registration; the port is no longer polled.
    __atomic_fetch_and(&pdb->features, ~XOV_FEATURE_EVENTS, __ATOMIC_SEQ_CST);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. ret=", 0, 16);
    return 0;
}

XOV_EXPORT SDStatus SDGetAen(uint32_t handle, void *records, uint32_t size, uint32_t *count)
{
    static const char *fn = "SDGetAen";
    XovLibLock lock(false);
    xov_trace_h(XOV_DBG_TRACE, fn, handle, "): entered.");
    XovPdb *pdb = xov_find_port(fn, handle);
    if (pdb == nullptr)
        return SD_ERR_INVALID_HANDLE;
    if ((__atomic_load_n(&pdb->features, __ATOMIC_SEQ_CST) & XOV_FEATURE_EVENTS) == 0) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): AENs not enabled.");
        return SD_ERR_INVALID_REQUEST;
    }
    if (count == nullptr || (records == nullptr && size != 0)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
        return SD_ERR_INVALID_PARAMETER;
    }
    *count = 0;
    // Only as many events are taken as the caller can hold; the rest stay
    // queued for the next call.
    uint32_t room = size / SD_AEN_RECORD_SIZE;
    if (!db_open()) {
        // The load went on without the event database: nothing can be queued.
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): event database not open.");
        xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. ret=", 0, 16);
        return 0;
    }
    if (room == 0) {
        xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. ret=", 0, 16);
        return 0;
    }

    xovfcapi_sem_wait(api_dbupdate_sem_id);
    uint8_t *buf = static_cast<uint8_t *>(calloc(1, XOV_EVENT_BUF_SIZE));
    if (buf == nullptr) {
        xovfcapi_sem_signal(api_dbupdate_sem_id);
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): mem alloc failed.");
        return SD_ERR_OUT_OF_MEMORY;
    }
    uint32_t n = room;
    xovfcapi_empty_sh_portevq(api_library_instance, pdb, buf, &n);
    xovfcapi_sem_signal(api_dbupdate_sem_id);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): called empty evq. event ret_cnt=", n, 10);

    uint8_t *out = static_cast<uint8_t *>(records);
    for (uint32_t i = 0; i < n; i++) {
        const XovEvent *ev = reinterpret_cast<const XovEvent *>(buf + 16u * i);
        uint32_t type;
        if (event_type(ev->code, &type))
            memcpy(out + (size_t)SD_AEN_RECORD_SIZE * i, &type, 4);
    }
    free(buf);
    *count = n;
    xov_trace_num(XOV_DBG_TRACE, fn, ": event count=", n, 10);
    xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): exiting. ret=", 0, 16);
    return 0;
}
