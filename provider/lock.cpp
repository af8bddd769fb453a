// Mutex helpers the provider and the daemon log share.
#include "KrbnFcProvider.h"

void KRBN_FC_PRVDR_InitLock(pthread_mutex_t *mutex)
{
    pthread_mutex_init(mutex, nullptr);
}

void KRBN_FC_PRVDR_Lock(pthread_mutex_t *mutex)
{
    pthread_mutex_lock(mutex);
}

void KRBN_FC_PRVDR_Unlock(pthread_mutex_t *mutex)
{
    pthread_mutex_unlock(mutex);
}

void KRBN_FC_PRVDR_DestroyLock(pthread_mutex_t *mutex)
{
    pthread_mutex_destroy(mutex);
}
