// The list both generations of congestion statistics build: the port's
// entry first, then one entry per target the port sees, each entry
// appended unless the congestion monitor was stopped meanwhile. A
// generation brings its entry record and how its counters are read.
#pragma once

#include <string.h>

#include <mutex>

#include "../core/core.h"
#include "monitor_frame.h"
#include "port_stats.h"

namespace congestion_list {

template <class Entry>
Entry *new_entry()
{
    return static_cast<Entry *>(CoreZMalloc(sizeof(Entry)));
}

template <class Entry>
void append(Entry **list, Entry *e)
{
    e->Next = nullptr;
    Entry **at = list;
    while (*at != nullptr)
        at = &(*at)->Next;
    *at = e;
}

template <class Entry>
void free_list(const char *fn, Entry *list)
{
    while (list != nullptr) {
        Entry *next = list->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Freeing %s", fn, stats_wwn(list->WWPN).c_str());
        CoreFree(list);
        list = next;
    }
}

template <class Entry>
uint32_t add_entry(const char *fn, Entry **list, Entry *entry)
{
    if (entry == nullptr)
        return CORE_FAIL;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Adding %s", fn, stats_wwn(entry->WWPN).c_str());
    append(list, entry);
    return 0;
}

// Gen gives:
//   fn                 the prefix of the log lines;
//   empty_result       the result when no entry was appended;
//   begin()            called once the poll lock is held;
//   stamp(time, size)  an entry's time text;
//   read_port(dev, e)  the port's counters, or its failure in Status and Message;
//   target_type(t)     a present target's type text;
//   read_target(dev, address, e)  likewise for a present target.
// A failure is told by the result and the entries; stopping is the
// monitors' own decision.
template <class Entry, class Gen>
uint32_t build(Gen &gen, CoreDevice *dev, Entry **list)
{
    if (dev == nullptr || list == nullptr) {
        stats_report(true, "No compatible HBA(s) found in current system !");
        return STATS_ERR_NOT_SUPPORTED;
    }
    std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
    gen.begin();
    Entry *port = new_entry<Entry>();
    if (port == nullptr) {
        stats_report(true, "Unable to allocate memory!");
        return STATS_ERR_NO_MEMORY;
    }
    if (CoreIsPLWTFeatureEnabled(dev) == 0) {
        snprintf(port->Message, sizeof(port->Message), "PLWT feature is currently disabled with HBA %u (%s)!",
                 dev->DeviceInstance, stats_model(dev).c_str());
        port->Status = SCMR_ST_FEATURE_DISABLED;
        append(list, port);
        return 0;
    }
    // The port's identity as the driver answers it now; the record keeps
    // what its last refresh read, for the listings of other threads.
    DevicePortProperty fresh = dev->DevicePortProperty;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: ScmRdfFabricConnection=0x%x", gen.fn,
                   core_fabric_connection_mode(dev, &fresh));
    port->EntryId = SCMR_ENTRY_PORT;
    port->Status = SCMR_ST_PORT_NOT_READ;
    memcpy(port->PortId, fresh.PortId, 3);
    memcpy(port->WWNN, dev->DeviceNodeProperty.WWNN, 8);
    memcpy(port->WWPN, fresh.WWPN, 8);
    snprintf(port->Message, sizeof(port->Message), "Congestion Management not available on connected fabric");
    snprintf(port->Type, sizeof(port->Type), "Port");
    gen.stamp(port->Time, sizeof(port->Time));
    gen.read_port(dev, port);
    if (g_bStopGetSanCongMgmtStat.load() != 0) {
        CoreFree(port);
        return *list == nullptr ? gen.empty_result : 0;
    }
    append(list, port);

    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        Entry *e = new_entry<Entry>();
        if (e == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to allocate memory for return result!", gen.fn);
            return STATS_ERR_NO_MEMORY;
        }
        const DiscTargetProperty &p = t->DiscTargetProperty;
        e->Status = SCMR_ST_OK;
        snprintf(e->Message, sizeof(e->Message), "Failed");
        e->EntryId = p.TargetID;
        memcpy(e->PortId, p.PortId, 3);
        memcpy(e->WWNN, p.WWNN, 8);
        memcpy(e->WWPN, p.WWPN, 8);
        snprintf(e->Type, sizeof(e->Type), "%s", gen.target_type(t));
        gen.stamp(e->Time, sizeof(e->Time));
        bool present = (t->TargetAgentFlags & 0x2) != 0 && (t->TargetFlags & 0x1) != 0;
        if (present) {
            SDScmAddress addr;
            memset(&addr, 0, sizeof(addr));
            addr.AddressType = SD_SCM_ADDRESS_WWPN;
            memcpy(addr.WWPN, p.WWPN, 8);
            gen.read_target(dev, addr, e);
        } else {
            e->Status = SCMR_ST_TARGET_ABSENT;
            snprintf(e->Message, sizeof(e->Message), "Target (%s) not present. Skipping...", stats_wwn(p.WWPN).c_str());
            snprintf(e->Type, sizeof(e->Type), "Device");
        }
        if (g_bStopGetSanCongMgmtStat.load() != 0)
            CoreFree(e);
        else
            append(list, e);
    }
    return *list == nullptr ? gen.empty_result : 0;
}

} // namespace congestion_list
