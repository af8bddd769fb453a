// The provider's reader/writer lock over the library's adapter tree.
#include "prvdr.h"

#include <cstdlib>

namespace {

// How this thread holds the tree lock, and how deep its guards nest.
thread_local int t_mode = 0;
thread_local int t_depth = 0;

} // namespace

KrbnFcTreeLock::KrbnFcTreeLock()
{
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    // A refresh waiting for the lock must not starve behind a stream of readers.
    pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    if (pthread_rwlock_init(&m_lock, &attr) != 0)
        abort();
    pthread_rwlockattr_destroy(&attr);
}

KrbnFcTreeLock &KrbnFcTreeLock::instance()
{
    static KrbnFcTreeLock lock;
    return lock;
}

void KrbnFcTreeLock::lockShared()
{
    if (t_depth++ > 0)
        return;
    pthread_rwlock_rdlock(&m_lock);
    t_mode = 1;
}

void KrbnFcTreeLock::lockExclusive()
{
    if (t_depth > 0) {
        // Upgrading a shared hold would deadlock against the other reader.
        if (t_mode != 2)
            abort();
        t_depth++;
        return;
    }
    pthread_rwlock_wrlock(&m_lock);
    t_mode = 2;
    t_depth = 1;
}

void KrbnFcTreeLock::unlock()
{
    if (t_depth == 0)
        return;
    if (--t_depth > 0)
        return;
    t_mode = 0;
    pthread_rwlock_unlock(&m_lock);
}

int KrbnFcTreeLock::heldByThisThread()
{
    return t_mode;
}
