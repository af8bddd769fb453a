// The daemon's adapter to the management library.
#pragma once

#include <pthread.h>
#include <cstdint>

using KrbnFcStatus = uint32_t;

// Loads and initializes the management library; 0 or the failing step's status.
KrbnFcStatus KRBN_FC_PRVDR_LoadZeltaLibrary(bool load);

void KRBN_FC_PRVDR_InitLock(pthread_mutex_t *mutex);
void KRBN_FC_PRVDR_Lock(pthread_mutex_t *mutex);
void KRBN_FC_PRVDR_Unlock(pthread_mutex_t *mutex);
