// The configuration stores' per-adapter lock: one recursive mutex per
// adapter, shared by the ports that report one serial number. It is held
// around every read-modify-commit of a port's NVRAM and every
// read-change-write of the adapter's flash regions, so two requests on
// ports of one adapter do not mix their changes.
//
// Lock order: this mutex first, then FlashWriteLock() of the flash update
// engine, never the other way round. An engine run that calls into the
// configuration stores takes its adapter's mutex before anything else.
#pragma once

#include <mutex>

#include "../core/core.h"

// The adapter's mutex. Ports without a serial number are told apart by
// their PCI location (domain, bus and device number).
std::recursive_mutex &ConfigAdapterMutex(const CoreDevice *dev);

// Holds the adapter's mutex for one scope; does nothing without a device.
class AdapterConfigLock {
public:
    explicit AdapterConfigLock(const CoreDevice *dev) : mutex_(dev != nullptr ? &ConfigAdapterMutex(dev) : nullptr)
    {
        if (mutex_ != nullptr)
            mutex_->lock();
    }
    ~AdapterConfigLock()
    {
        if (mutex_ != nullptr)
            mutex_->unlock();
    }
    AdapterConfigLock(const AdapterConfigLock &) = delete;
    AdapterConfigLock &operator=(const AdapterConfigLock &) = delete;

private:
    std::recursive_mutex *mutex_;
};
