// The per-adapter mutexes of the configuration stores, created on first
// use and kept for the life of the process.
#include <ctype.h>
#include <stdio.h>

#include <map>
#include <memory>
#include <string>

#include "adapter_lock.h"

namespace {

std::string adapter_key(const CoreDevice *dev)
{
    const char *serial = dev->DeviceNodeProperty.SerialNumber;
    std::string key;
    for (size_t i = 0; i < sizeof(dev->DeviceNodeProperty.SerialNumber) && serial[i] != '\0'; i++)
        key += (char)tolower((unsigned char)serial[i]);
    if (!key.empty())
        return "sn:" + key;
    char pci[48];
    snprintf(pci, sizeof(pci), "pci:%04x:%02x:%02x", dev->DeviceChipProperty.PciDomain,
             dev->DeviceChipProperty.PciBus, (dev->DeviceChipProperty.PciDevFn >> 3) & 0x1F);
    return pci;
}

} // namespace

std::recursive_mutex &ConfigAdapterMutex(const CoreDevice *dev)
{
    static std::mutex table_lock;
    static std::map<std::string, std::unique_ptr<std::recursive_mutex>> table;
    std::string key = adapter_key(dev);
    std::lock_guard<std::mutex> g(table_lock);
    std::unique_ptr<std::recursive_mutex> &m = table[key];
    if (!m)
        m.reset(new std::recursive_mutex);
    return *m;
}
