// Port statistics: one poll of a port's counters with its I/O and byte
// rates since the previous poll, the resets, the process-wide result
// entry and the 12-hour clock text the monitors stamp.
#include <stdlib.h>
#include <string.h>

#include <array>
#include <map>

#include <fcm/seams.h>

#include "../cli/frame/xml_frame.h"
#include "port_stats.h"

// Polls a port's counters, derives per-second rates from the change since the last successful
// read, and clears that baseline on a reset. Polls and resets fill one shared result entry, so a
// returned pointer shows the latest call and is valid only until FreeHBAStatisticList. The entry,
// the baselines and the table of last reads are used under stats_poll_mutex. A poll that comes too
// soon returns early with a wait in its pace record, so the waiting happens outside the lock.
StatDataEntry *gGetStatDataStatNewEntry = nullptr;
uint32_t gHBAStatStatus = 0;
std::atomic<uint32_t> g_bStopGetStat{0};

// Recursive, so a thread that already holds the lock can call the poll and reset functions, which
// take it again.
std::recursive_mutex &stats_poll_mutex()
{
    static std::recursive_mutex m;
    return m;
}

// Hour 15 becomes 03 with PM, and hour 0 becomes 12 with AM. A null when means the current time.
void stats_clock_text(char *out, size_t size, const time_t *when)
{
    if (out == nullptr || size == 0)
        return;
    // Cleared first, so a failed time conversion leaves an empty string instead of old text.
    out[0] = '\0';
    time_t t = when != nullptr ? *when : fcm::now();
    struct tm tmv;
    if (localtime_r(&t, &tmv) == nullptr)
        return;
    const char *suffix = "AM";
    if (tmv.tm_hour > 12) {
        tmv.tm_hour -= 12;
        suffix = "PM";
    } else if (tmv.tm_hour == 0) {
        tmv.tm_hour = 12;
    }
    char text[32];
    if (asctime_r(&tmv, text) == nullptr)
        return;
    // The clock part of asctime's fixed layout starts at offset 11 and is 8 characters long, as in
    // "03:04:05 PM". At most 16 bytes are written, even into a larger buffer.
    snprintf(out, size < 16 ? size : 16, "%.8s %s", text + 11, suffix);
}

std::string stats_xml_text(const std::string &text) { return cli_xml::escape(text); }

namespace {

// Counter i (0-based) of the access library's statistics record.
uint32_t counter(const CoreDevice *dev, int i)
{
    uint32_t v;
    memcpy(&v, dev->DeviceStatistics.Counters + 4 * i, 4);
    return v;
}

enum { kControllerErrors = 0, kDeviceErrors = 1, kIOCount = 2, kMegabytes = 3, kResets = 4, kInterrupts = 5 };

// Allocates the entry on first use and then keeps reusing it. Callers hold the poll lock, so two
// threads can't both allocate it.
bool have_entry(const char *fn)
{
    if (gGetStatDataStatNewEntry == nullptr)
        gGetStatDataStatNewEntry = static_cast<StatDataEntry *>(CoreZMalloc(sizeof(StatDataEntry)));
    if (gGetStatDataStatNewEntry == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to allocate memory for return result!", fn);
        return false;
    }
    return true;
}

// The second of each port's last statistics read, by its port name: a
// refresh makes the device records anew, and the rate holds across it.
// Guarded by stats_poll_mutex.
std::map<std::array<uint8_t, 8>, uint32_t> &last_reads()
{
    static std::map<std::array<uint8_t, 8>, uint32_t> reads;
    return reads;
}

std::array<uint8_t, 8> port_name(const CoreDevice *dev)
{
    std::array<uint8_t, 8> name;
    memcpy(name.data(), dev->DevicePortProperty.WWPN, 8);
    return name;
}

// Forgets the baseline as well as the counters. With the last read erased, the next poll doesn't
// wait, and with a previous time of 0 its duration is the whole time since the epoch, so its rates
// come out near zero.
void clear_block(CoreDevice *dev)
{
    memset(&dev->DeviceStatistics, 0, sizeof(dev->DeviceStatistics));
    dev->StatPrevIOCount = 0;
    dev->StatPrevMBCount = 0;
    dev->StatPrevPollTime = 0;
    last_reads().erase(port_name(dev));
}

} // namespace

// Both places are written because the device record can be replaced by a refresh, while the table
// entry stays under the port name.
void stats_mark_read(CoreDevice *dev, time_t now)
{
    dev->StatPrevPollTime = (uint32_t)now;
    last_reads()[port_name(dev)] = (uint32_t)now;
}

// With SetRate 5, a port last read in second 1000 waits 5 when polled again in that second, and 0
// in second 1001. A SetRate of zero or less means no wait.
uint32_t stats_rate_wait(const CoreDevice *dev, time_t now)
{
    const auto last = last_reads().find(port_name(dev));
    const bool read_now = (int32_t)dev->StatPrevPollTime == (int32_t)now ||
                          (last != last_reads().end() && (int32_t)last->second == (int32_t)now);
    if (!read_now)
        return 0;
    char value[sizeof(UserHBAStatTable[0].Value)];
    int32_t v = GetStatisticsUserConfig("SR", value);
    return v > 0 ? (uint32_t)v : 0;
}

ZC_EXPORT StatDataEntry *GetHBAStatistics(CoreDevice *dev)
{
    uint32_t ignored = 0;
    return PollHBAStatistics(dev, &ignored);
}

ZC_EXPORT StatDataEntry *PollHBAStatistics(CoreDevice *dev, uint32_t *status)
{
    StatDataEntry *e = nullptr;
    // The lambda reports 0 whatever the poll found; the outcome travels through status and e,
    // which keeps the result of the latest pass.
    core_run_paced([&](ZeltaStatsPace *pace) {
        e = PollHBAStatisticsPaced(dev, status, pace);
        return 0u;
    });
    return e;
}

ZC_EXPORT StatDataEntry *PollHBAStatisticsPaced(CoreDevice *dev, uint32_t *status, ZeltaStatsPace *pace)
{
    std::unique_lock<std::recursive_mutex> lock(stats_poll_mutex());
    const bool first = ZeltaPaceStart(pace);
    if (!have_entry("GetHBAStatistics")) {
        gHBAStatStatus = STATS_ERR_NO_MEMORY;
        *status = STATS_ERR_NO_MEMORY;
        return nullptr;
    }
    StatDataEntry *e = gGetStatDataStatNewEntry;
    // Only the status is set here; the other fields still hold the values of an earlier call.
    if (dev == nullptr) {
        e->Status = STATS_ERR_NO_DEVICE;
        gHBAStatStatus = STATS_ERR_NO_DEVICE;
        *status = STATS_ERR_NO_DEVICE;
        return e;
    }
    // A second poll within the same second waits SetRate seconds, which the
    // caller makes without this lock.
    time_t now = fcm::now();
    // The wait is worked out on the first pass only. A later pass must arrive with Wait at zero to
    // get beyond the check below.
    if (first)
        pace->Wait = stats_rate_wait(dev, now);
    pace->Since = (int64_t)now;
    // Nothing has been read at this point, so the entry and *status are unchanged and must not be
    // taken as a new result.
    if (pace->Wait > 0)
        return e;
    e->Status = -1;
    snprintf(e->TimeStamp, sizeof(e->TimeStamp), "%s", CoreGetTimestamp(1));

    SDStatus st = SDGetStatistics(dev->DeviceHandle, 0, &dev->DeviceStatistics);
    // The clock is read again because the library call may take time, and the rates should cover
    // the period up to its end.
    now = fcm::now();
    uint64_t io_rate = 0, byte_rate = 0;
    if (st == 0) {
        int64_t duration = (int64_t)now - (int64_t)dev->StatPrevPollTime;
        // Without elapsed time the rates stay 0 and the baseline is kept, so the next poll
        // measures across the longer span and there is no division by zero.
        if (duration > 0) {
            uint32_t io = counter(dev, kIOCount);
            uint32_t mb = counter(dev, kMegabytes);
            uint32_t io_diff = io - dev->StatPrevIOCount; // a wrapped counter still differs right
            uint32_t mb_diff = mb - dev->StatPrevMBCount;
            io_rate = (uint64_t)io_diff / (uint64_t)duration;
            // Widened to 64 bits before the multiplication, which would overflow 32 bits from 4096
            // megabytes on. A change of 3 over 2 seconds gives 1572864 bytes per second.
            byte_rate = (uint64_t)mb_diff * 1048576ull / (uint64_t)duration;
            dev->StatPrevIOCount = io;
            dev->StatPrevMBCount = mb;
            stats_mark_read(dev, now);
        }
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetHBAStatistics: SDGetStatistics failed (0x%x) (%s)", st,
                       SDGetErrorString(st));
    }
    // Copied after a failed read too, so the entry then shows whatever the device record holds,
    // with both rates 0.
    e->ControllerErrors = counter(dev, kControllerErrors);
    e->DeviceErrors = counter(dev, kDeviceErrors);
    e->Resets = counter(dev, kResets);
    e->Interrupts = counter(dev, kInterrupts);
    e->IOCount = counter(dev, kIOCount);
    e->IOPerSecond = io_rate;
    e->BytesPerSecond = byte_rate;
    // A failed read is reported with the access library's status.
    e->Status = (int32_t)st;
    gHBAStatStatus = st;
    *status = st;
    return e;
}

// The local counters and baseline are cleared before the library is asked, so they are gone even
// when it refuses the reset.
ZC_EXPORT uint32_t ResetHBAStatistics(CoreDevice *dev)
{
    if (dev == nullptr)
        return STATS_ERR_NO_DEVICE;
    std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
    clear_block(dev);
    uint32_t ret = SDResetStatistics(dev->DeviceHandle) != 0 ? STATS_ERR_RESET_REFUSED : 0;
    gHBAStatStatus = ret;
    return ret;
}

// Clears only this process's record and the shared entry; the library's own counters are not reset
// and gHBAStatStatus is left alone.
ZC_EXPORT StatDataEntry *ResetHBAStatisticsCounter(CoreDevice *dev)
{
    std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
    if (!have_entry("ResetHBAStatisticsCounter"))
        return nullptr;
    StatDataEntry *e = gGetStatDataStatNewEntry;
    if (dev == nullptr) {
        e->Status = STATS_ERR_NO_DEVICE;
        return e;
    }
    e->Status = 0;
    stats_clock_text(e->TimeStamp, sizeof(e->TimeStamp), nullptr);
    clear_block(dev);
    e->ControllerErrors = e->DeviceErrors = e->Resets = e->Interrupts = e->IOCount = 0;
    e->IOPerSecond = e->BytesPerSecond = 0;
    return e;
}

ZC_EXPORT void FreeHBAStatisticList(void)
{
    std::lock_guard<std::recursive_mutex> lock(stats_poll_mutex());
    if (gGetStatDataStatNewEntry != nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FreeHBAStatisticList: Deallocating HBA Statistics list.");
        CoreFree(gGetStatDataStatNewEntry);
    }
    // A null pointer makes a repeated call do nothing and lets the next poll allocate a new entry.
    gGetStatDataStatNewEntry = nullptr;
}
