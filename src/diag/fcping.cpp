// FC ping: SCSI INQUIRY to LUN 0 of a target, by its port name, a given
// number of times; the daemon's one-target form with its status and
// message, and the command-line passes over every target with their link
// counters.
#include <stdarg.h>
#include <string.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "../inventory/inventory.h"
#include "diag.h"

namespace {

constexpr SDStatus kCheckCondition = 0x20000040;

#define WWN_FMT "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define WWN_ARGS(w) (w)[0], (w)[1], (w)[2], (w)[3], (w)[4], (w)[5], (w)[6], (w)[7]

const uint8_t kInquiry[10] = {0x12, 0, 0, 0, 74, 0, 0, 0, 0, 0};

FcAddress address(const uint8_t *wwpn)
{
    FcAddress a;
    memset(&a, 0, sizeof a);
    a.AddressType = SD_ADDRESS_WWPN;
    memcpy(a.Name, wwpn, 8);
    return a;
}

uint32_t counter(const DeviceStatistics &s, int i)
{
    uint32_t v;
    memcpy(&v, s.Counters + 4 * i, 4);
    return v;
}

void text(char *field, const char *t) { core_copy(field, DIAG_TEXT_SIZE, t); }

// The caller's message: cleared over its whole size, then the text cut to fit.
void say(char *message, uint32_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void say(char *message, uint32_t size, const char *fmt, ...)
{
    if (message == nullptr || size == 0)
        return;
    memset(message, 0, size);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, size, fmt, ap);
    va_end(ap);
}

uint32_t done(uint32_t rc)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsFCPing: return %d", (int)rc);
    return rc;
}

} // namespace

ZC_EXPORT uint32_t DiagnosticsFCPing(CoreDevice *dev, const char *wwpn_text, int32_t count, uint32_t stop_on_error,
                                     uint32_t *elapsed_ms, char *message, uint32_t message_size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsFCPing: Enter...");
    if (dev == nullptr) {
        say(message, message_size, "Unable to find matching adapter port.");
        return done(8);
    }
    if (GetDiscTargetCount(dev) == 0) {
        say(message, message_size, "Unable to find any target device.");
        return done(46);
    }
    if (wwpn_text == nullptr) {
        say(message, message_size, "Invalid target WWPN!");
        return done(132);
    }
    uint8_t wwpn[8] = {0};
    if (WWNatoi(wwpn_text, wwpn) != 0) {
        say(message, message_size, "Invalid World Wide Port Name!");
        return done(132);
    }
    const char *no_lun = "Unable to send Pass-Thru Inquiry on selected target device (LUN 0 not available).";
    if (dev->TargetHead == nullptr) {
        say(message, message_size, "%s", no_lun);
        return done(118);
    }
    CoreTarget *cand = nullptr;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        if (memcmp(t->DiscTargetProperty.WWPN, wwpn, 8) == 0 && t->LunHead != nullptr)
            cand = t;
    if (cand == nullptr) {
        say(message, message_size, "%s", no_lun);
        return done(118);
    }
    FcAddress addr = address(cand->DiscTargetProperty.WWPN);
    if (!diag_target_online(cand)) {
        // Nothing was sent: the ping failed.
        say(message, message_size, "Target " WWN_FMT " is offline.", WWN_ARGS(cand->DiscTargetProperty.WWPN));
        return done(192);
    }
    uint8_t data[128] = {0};
    uint8_t sense[80] = {0};
    uint64_t start = diag_now_ms();
    int32_t n = count < 0 ? 100 : count;
    SDStatus st = 0;
    if (n == 0) {
        st = SD_ERR_UNKNOWN;
    } else {
        for (int32_t i = 0; i < n; i++) {
            if (diag_state() == 1)
                break;
            st = SDSendScsiPassThruFC(dev->DeviceHandle, &addr, kInquiry, 10, nullptr, 0, data, 74, sense, 80);
            if (st != 0 && stop_on_error != 0)
                break;
        }
    }
    uint64_t elapsed = diag_now_ms() - start;
    if (st == 0) {
        if (message != nullptr && message_size > 0) {
            if (elapsed_ms != nullptr)
                *elapsed_ms = (uint32_t)elapsed;
            say(message, message_size, "%d replies in %ld ms", n, (long)elapsed);
        }
        return done(0);
    }
    if (st == kCheckCondition)
        WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsFCPing: Sense Key:  0x%x, asc:  0x%x, ascq:  0x%x.", sense[2],
                       sense[12], sense[13]);
    WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsFCPing: Unable to send Pass-Thru Inquiry on target (" WWN_FMT ") (0x%x) (%s)",
                   WWN_ARGS(cand->DiscTargetProperty.WWPN), st, SDGetErrorString(st));
    say(message, message_size, "Failed");
    return done(192);
}

// ---------------------------------------------------------------------------
// Command line.

namespace {

void stats_failed(RWBufferTestResult *e, DiagParam *rec, SDStatus st, bool post)
{
    e->ResultCode = -11;
    if (rec->OnError == 2 && rec->PatternType == 0)
        rec->PatternType = 4;
    diag_stats_failed_text(e, st, post);
}

void set_counters(RWBufferTestResult *e, const DeviceStatistics &s)
{
    e->LinkFailures = (int32_t)counter(s, 6);
    e->LossOfSync = (int32_t)counter(s, 7);
    e->LossOfSignal = (int32_t)counter(s, 8);
    e->InvalidCRC = (int32_t)counter(s, 11);
}

} // namespace

ZC_EXPORT RWBufferTestResult *DiagnosticsFCPingTest(CoreDevice *dev, DiagParam *rec)
{
    if (dev == nullptr || rec == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    if (rec->DataSize > 128) {
        rec->DataSize = 128;
        WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsFCPingTest: Modified data size to %d (Max)\n", rec->DataSize);
    }
    diag_set_pattern(rec);
    const uint32_t cmds = rec->Continuous != 0 ? 100 : rec->TestCount;
    RWBufferTestResult *head = nullptr, *tail = nullptr;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        if (diag_target_excluded(dev, t, rec))
            continue;
        RWBufferTestResult *e = static_cast<RWBufferTestResult *>(CoreZMalloc(sizeof(RWBufferTestResult)));
        if (e == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "DiagnosticsFCPingTest: Unable to allocate memory for result statistical information");
            g_bDiagErr = 1;
            return head;
        }
        if (rec->OnError == 2 && g_bDiagErr != 0 && rec->PatternType == 0)
            rec->PatternType = 4;
        diag_fill_entry(e, t);
        RWBufferTestResult *base = FindEntryRWBufferTestResultList(e);
        RWBufferTestResult *fresh = nullptr;
        if (base == nullptr) {
            fresh = static_cast<RWBufferTestResult *>(CoreZMalloc(sizeof(RWBufferTestResult)));
            if (fresh == nullptr) {
                CoreFree(e);
                g_bDiagErr = 1;
                return head;
            }
            diag_fill_entry(fresh, t);
            base = fresh;
        }
        const uint8_t *w = t->DiscTargetProperty.WWPN;
        FcAddress addr = address(w);
        if (!diag_target_online(t)) {
            e->ResultCode = -16;
            diag_entry_absent(e, w);
        } else {
            DeviceStatistics s;
            memset(&s, 0, sizeof s);
            SDStatus st = SDGetPortStatisticsFC(dev->DeviceHandle, 0, &addr, &s);
            if (st != 0) {
                WEXOLogMessage(CORE_MSG_DEBUG,
                               "DiagnosticsFCPingTest: Unable to query target (" WWN_FMT
                               ") for pre link test status (0x%x) (%s)",
                               WWN_ARGS(w), st, SDGetErrorString(st));
                stats_failed(e, rec, st, false);
                g_bDiagErr = 1;
            } else {
                set_counters(e, s);
                if (fresh != nullptr)
                    set_counters(fresh, s);
                uint8_t data[128], sense[80];
                uint64_t start = diag_now_ms();
                bool failed = false;
                uint32_t sent = 0;
                for (uint32_t i = 0; i < cmds; i++) {
                    if (diag_state() == 1)
                        break;
                    memset(data, 0, sizeof data);
                    memset(sense, 0, sizeof sense);
                    st = SDSendScsiPassThruFC(dev->DeviceHandle, &addr, kInquiry, 10, nullptr, 0, data, 74, sense, 80);
                    sent++;
                    if (st == 0) {
                        e->ResultCode = 0;
                        continue;
                    }
                    WEXOLogMessage(CORE_MSG_DEBUG,
                                   "DiagnosticsFCPingTest: Unable to send Pass-Thru Inquiry on target (" WWN_FMT
                                   ") (0x%x) (%s)",
                                   WWN_ARGS(w), st, SDGetErrorString(st));
                    if (st == kCheckCondition)
                        WEXOLogMessage(CORE_MSG_DEBUG,
                                       "DiagnosticsFCPingTest: Sense Key:  0x%x, asc:  0x%x, ascq:  0x%x.", sense[2],
                                       sense[12], sense[13]);
                    WEXOLogMessage(CORE_MSG_DEBUG,
                                   "DiagnosticsFCPingTest: FCping failed on target (" WWN_FMT ") Error=0x%lx (%s)\n",
                                   WWN_ARGS(w), (unsigned long)st, SDGetErrorString(st));
                    e->ResultCode = -11;
                    snprintf(e->Message, DIAG_TEXT_SIZE, "FCping failed on target (" WWN_FMT ") Error=0x%x (%s)",
                             WWN_ARGS(w), st, SDGetErrorString(st));
                    text(e->ResultText, "Failed");
                    failed = true;
                    break;
                }
                uint64_t elapsed = diag_now_ms() - start;
                if (!failed) {
                    memset(&s, 0, sizeof s);
                    st = SDGetPortStatisticsFC(dev->DeviceHandle, 0, &addr, &s);
                    if (st != 0) {
                        stats_failed(e, rec, st, true);
                    } else {
                        CoreLogMessage(CORE_MSG_DEBUG, "DiagnosticsFCPingTest: LinkFailure=%u SyncLoss=%u SignalLoss=%u InvalidCRC=%u",
                                       counter(s, 6), counter(s, 7), counter(s, 8), counter(s, 11));
                        e->LinkFailures = (int32_t)counter(s, 6) - base->LinkFailures;
                        e->LossOfSync = (int32_t)counter(s, 7) - base->LossOfSync;
                        e->LossOfSignal = (int32_t)counter(s, 8) - base->LossOfSignal;
                        e->InvalidCRC = (int32_t)counter(s, 11) - base->InvalidCRC;
                        CoreLogMessage(CORE_MSG_DEBUG, "DiagnosticsFCPingTest: LinkFailure=%d SyncLoss=%d SignalLoss=%d InvalidCRC=%d",
                                       e->LinkFailures, e->LossOfSync, e->LossOfSignal, e->InvalidCRC);
                        snprintf(e->ResultText, DIAG_TEXT_SIZE, "%d replies in %ld ms", (int)sent, (long)elapsed);
                        e->Status = 0;
                    }
                }
            }
        }
        if (diag_state() == 1) {
            CoreFree(e);
        } else if (tail == nullptr) {
            head = tail = e;
        } else {
            tail->Next = e;
            tail = e;
        }
        if (fresh != nullptr)
            AddEntryToRWBufferTestResultList(fresh);
    }
    return head;
}

ZC_EXPORT uint32_t StartAdapterDiagnosticsFCPingTest(CoreDevice *dev)
{
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    uint32_t rc = 0;
    DiagParam *rec = diag_target_loop_open(dev, 2, &rc);
    if (rec == nullptr)
        return rc;
    uint32_t key = GetAsciiAbortConfigKey(nullptr);
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDiagnosticsFCPingTest: Ascii Abort Key=%d", (int)key);
    uint64_t start = diag_now_ms();
    const bool continuous = rec->Continuous != 0;
    const uint32_t passes = diag_passes(rec);
    for (uint32_t pass = 0; continuous || pass < passes; pass++) {
        if (diag_state() == 1)
            break;
        RWBufferTestResult *list = DiagnosticsFCPingTest(dev, rec);
        bool aborted = false;
        if (list != nullptr) {
            if (bXmlOutPut == 0)
                PrintDiagnosticsReadWriteBufferResult(dev, list, rec, 2);
            if (rec->OnError == 1 && g_bDiagErr != 0)
                diag_set_state(1);
            if (rec->OnError == 2 && g_bDiagErr != 0 && rec->PatternType == 0)
                rec->PatternType = 6;
        }
        g_TotalRun++;
        if (diag_abort_key(key, continuous)) {
            diag_set_state(1);
            aborted = true;
        }
        if (aborted && bXmlOutPut != 0)
            XML_EmitHBAReadWriteBufferTestResult(dev, list, 2, 1, 1);
        FreeRWBufferTestResultList(list);
        if (aborted)
            break;
    }
    if (!continuous)
        DeleteReadWriteBufferTestResultList();
    WEXOLogMessage(CORE_MSG_DEBUG, "\nStartAdapterDiagnosticsFCPingTest: Finished %d iterations in %.0f second(s)...",
                   g_TotalRun - 1, (double)(diag_now_ms() - start) / 1000.0);
    CoreFree(rec);
    diag_print("%s", "");
    diag_set_state(1);
    DeleteReadWriteBufferTestResultList();
    diag_restore_terminal();
    return 0;
}

ZC_EXPORT uint32_t RunFCPingTest(CoreDevice *dev)
{
    uint32_t rc = diag_targets_check(dev, "No destination target selected!");
    return rc != 0 ? rc : StartAdapterDiagnosticsFCPingTest(dev);
}

ZC_EXPORT uint32_t CompareUserFCPingParamValue(const char *count_name, const char *increment_name)
{
    return (uint32_t)CompareUserDiagParamValue(count_name, increment_name);
}

ZC_EXPORT uint32_t CreateFCPingThreadTest(CoreDevice *dev)
{
    diag_run_test_thread("CreateFCPingThreadTest", true, StartAdapterDiagnosticsFCPingTest, dev, false);
    return diag_state();
}
