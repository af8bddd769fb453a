// The library lock: a System V semaphore set found by a key made from a
// fixed name, so every process on the host finds the same set. Semaphore 0
// is the lock, semaphore 1 counts the holder's nesting down from 1000.
// Every change is registered for undo, so the kernel frees the lock when
// its holder dies. The set is root's alone: created 0600, and a set that
// someone else made under the key is refused.
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <mutex>

#include "zelta.h"

namespace {

struct LockRecord {
    ZeltaLockInfo info;
    pid_t pid; // a forked child inherits the record but not the lock
    LockRecord *next;
};

const uint64_t kNoOwner = ~0ULL;
const int kNestingBase = 1000;

std::mutex g_tableMutex; // guards the records and the remembered id
LockRecord *g_records = nullptr;
int32_t g_mutexId = -1;
char g_keyName[128] = "ZELTAMutexKey";

uint64_t self_id() { return (uint64_t)pthread_self(); }

// Caller holds g_tableMutex.
LockRecord *find_record(int32_t id)
{
    for (LockRecord *r = g_records; r != nullptr; r = r->next)
        if (r->info.SemId == id)
            return r;
    return nullptr;
}

LockRecord *add_record(int32_t id)
{
    LockRecord *r = static_cast<LockRecord *>(calloc(1, sizeof(LockRecord)));
    if (r == nullptr)
        return nullptr;
    r->info.SemId = id;
    r->info.Held = 0;
    r->info.Owner = kNoOwner;
    r->next = g_records;
    g_records = r;
    return r;
}

int sem_change(int32_t id, unsigned short num, short delta, short flags)
{
    struct sembuf op;
    op.sem_num = num;
    op.sem_op = delta;
    op.sem_flg = flags;
    return semop(id, &op, 1);
}

bool held_by_caller(int32_t id)
{
    std::lock_guard<std::mutex> g(g_tableMutex);
    LockRecord *r = find_record(id);
    return r != nullptr && r->info.Held != 0 && r->info.Owner == self_id() && r->pid == getpid();
}

void mark(int32_t id, bool held)
{
    std::lock_guard<std::mutex> g(g_tableMutex);
    LockRecord *r = find_record(id);
    if (r == nullptr && held)
        r = add_record(id); // without a record the holder could not re-enter
    if (r != nullptr) {
        r->info.Held = held ? 1 : 0;
        r->info.Owner = held ? self_id() : kNoOwner;
        r->pid = getpid();
    }
}

} // namespace

ZC_EXPORT ZeltaLockInfo *zelta_getLockInfo(int32_t id)
{
    std::lock_guard<std::mutex> g(g_tableMutex);
    LockRecord *r = find_record(id);
    return r != nullptr ? &r->info : nullptr;
}

ZC_EXPORT int32_t zelta_InitccessMutex(int32_t id)
{
    union semun {
        int val;
        struct semid_ds *buf;
        unsigned short *array;
    } arg;
    arg.val = 1;
    if (semctl(id, 0, SETVAL, arg) < 0)
        return -1;
    arg.val = kNestingBase;
    if (semctl(id, 1, SETVAL, arg) < 0)
        return -1;
    return id;
}

ZC_EXPORT int32_t zelta_CreateAccessMutex2(uint32_t key)
{
    int32_t id = semget((key_t)key, 2, IPC_CREAT | IPC_EXCL | 0600);
    if (id >= 0) {
        int32_t r = zelta_InitccessMutex(id);
        if (r < 0)
            return r;
    } else {
        if (errno != EEXIST)
            return id;
        id = semget((key_t)key, 0, 0);
        if (id < 0)
            return id;
        // Only a set of root's (or of this very user) may serialise us.
        struct semid_ds ds;
        union {
            int val;
            struct semid_ds *buf;
            unsigned short *array;
        } arg;
        arg.buf = &ds;
        if (semctl(id, 0, IPC_STAT, arg) < 0)
            return -1;
        if (ds.sem_perm.uid != 0 && ds.sem_perm.uid != geteuid()) {
            ZLOG_E("zelta_CreateAccessMutex2: semaphore set 0x%x belongs to uid %u, refused", key,
                   (unsigned)ds.sem_perm.uid);
            return -1;
        }
    }
    std::lock_guard<std::mutex> g(g_tableMutex);
    if (find_record(id) == nullptr)
        add_record(id);
    return id;
}

ZC_EXPORT int32_t zelta_CreateAccessMutex(const char *name, size_t len)
{
    if (name == nullptr)
        return -1;
    int32_t id = zelta_CreateAccessMutex2(zelta_crc(reinterpret_cast<const uint8_t *>(name), len));
    return id < 0 ? -1 : id;
}

// A failure gives -1, never an identifier that another set may have.
ZC_EXPORT int32_t getZELTAMutexID(void)
{
    static std::mutex once;
    std::lock_guard<std::mutex> g(once);
    int32_t id;
    {
        std::lock_guard<std::mutex> t(g_tableMutex);
        id = g_mutexId;
    }
    if (id >= 0)
        return id;
    char name[sizeof(g_keyName)];
    {
        std::lock_guard<std::mutex> t(g_tableMutex);
        core_copy(name, sizeof(name), g_keyName);
    }
    id = zelta_CreateAccessMutex(name, strlen(name));
    std::lock_guard<std::mutex> t(g_tableMutex);
    g_mutexId = id;
    return id;
}

void zelta_SetMutexKeyName(const char *name)
{
    std::lock_guard<std::mutex> t(g_tableMutex);
    core_copy(g_keyName, sizeof(g_keyName), name != nullptr ? name : "ZELTAMutexKey");
    g_mutexId = -1;
}

const char *zelta_GetMutexKeyName(void) { return g_keyName; }

ZC_EXPORT uint32_t zelta_LockAccessMutex(int32_t id, uint32_t timeout)
{
    if (id < 0)
        return 1;
    if (held_by_caller(id))
        return sem_change(id, 1, -1, SEM_UNDO) == 0 ? 0 : 1;

    uint32_t max_tries = timeout / 10;
    for (uint32_t tries = 0;;) {
        if (sem_change(id, 0, -1, IPC_NOWAIT | SEM_UNDO) == 0)
            break;
        // A set that is gone or not ours will not come free by waiting.
        if (errno != EAGAIN && errno != EINTR)
            return 1;
        if (max_tries == 0)
            return 1;
        core_sleep_us(100000);
        if (++tries >= max_tries)
            return 1;
    }
    mark(id, true);

    union {
        int val;
        struct semid_ds *buf;
        unsigned short *array;
    } arg;
    arg.val = kNestingBase;
    if (semctl(id, 1, SETVAL, arg) < 0 || sem_change(id, 1, -1, SEM_UNDO) != 0) {
        // Report failure without keeping the lock the caller will not release.
        mark(id, false);
        sem_change(id, 0, 1, SEM_UNDO);
        return 1;
    }
    return 0;
}

// Only the holding thread releases; any other caller changes nothing.
ZC_EXPORT uint32_t zelta_UnlockAccessMutex(int32_t id)
{
    if (id < 0 || !held_by_caller(id))
        return 1;
    int v = semctl(id, 1, GETVAL);
    if (v < 0)
        return 1;
    if (v != kNestingBase) {
        if (sem_change(id, 1, 1, SEM_UNDO) != 0)
            return 1;
        if (v != kNestingBase - 1)
            return 0;
    }
    // Mark first: once semaphore 0 is up another thread may take the lock.
    mark(id, false);
    if (sem_change(id, 0, 1, SEM_UNDO) != 0) {
        mark(id, true);
        return 1;
    }
    return 0;
}

ZC_EXPORT uint32_t zelta_DestroyAccessMutex(int32_t id)
{
    if (id < 0 || semctl(id, 0, IPC_RMID) < 0)
        return 1;
    std::lock_guard<std::mutex> t(g_tableMutex);
    if (g_mutexId == id)
        g_mutexId = -1;
    return 0;
}

ZC_EXPORT void zelta_freeAccessMutexMemory(void)
{
    std::lock_guard<std::mutex> t(g_tableMutex);
    while (g_records != nullptr) {
        LockRecord *r = g_records;
        g_records = r->next;
        free(r);
    }
}

ZC_EXPORT uint32_t zelta_cnaLockAccessMutex(int32_t id, uint32_t timeout)
{
    ZeltaProfile p("zelta_cnaLockAccessMutex");
    return zelta_LockAccessMutex(id, timeout);
}

ZC_EXPORT uint32_t zelta_cnaUnlockAccessMutex(int32_t id)
{
    ZeltaProfile p("zelta_cnaUnlockAccessMutex");
    return zelta_UnlockAccessMutex(id);
}

ZC_EXPORT uint32_t zelta_cnaDestroyAccessMutex(int32_t id)
{
    ZeltaProfile p("zelta_cnaDestroyAccessMutex");
    return zelta_DestroyAccessMutex(id);
}
