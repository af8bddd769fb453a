// The flash write lock: one process-wide recursive mutex held around every
// read-modify-write of an adapter's flash regions.
#include "flashupdate.h"

std::recursive_mutex &FlashWriteLock() {
    static std::recursive_mutex lock;
    return lock;
}
