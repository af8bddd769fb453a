// Read/write buffer test: a data pattern written to and read back from
// every target's SCSI buffer, the link counters each target gained during
// the test, the result list and its functions, the command-line loop and
// the result display.
#include <string.h>
#include <termios.h>

#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "../inventory/inventory.h"
#include "diag.h"

extern "C" {
// Head of the one list that the test, the command loop and the display share.
// DiagnosticsReadWriteBufferTest appends one entry per tested target. The loop empties the list
// before each pass and prints or emits it before emptying it again. Entries come from CoreZMalloc
// and belong to the list once linked, so whoever frees them must also reset this pointer, as
// FreeDiagRWBufferList does.
RWBufferTestResult *gDiagRWBufferTestResultList = nullptr;
}

namespace {

// The status on which test_target looks into the sense bytes. With other failures the sense buffer
// is not consulted.
constexpr SDStatus kCheckCondition = 0x20000040;
constexpr SDStatus kRemoved = 0x2000006F;
// test_target clears this bit when a target rejects a buffer command with sense key 5, so later
// passes skip that target without sending it anything.
constexpr uint32_t kRwCapable = 0x80000000u; // target attribute: answers the buffer commands
// Upper limit for DataSize. It sizes the local pattern and receive buffers, and it keeps the
// length within the single CDB byte that carries it: 128 is 0x80.
constexpr uint32_t kPatternBuffer = 128;

// Goes together with WWN_ARGS, eight conversions for eight arguments. WWN_ARGS evaluates its
// operand eight times, so pass a plain pointer expression without side effects, such as sent + 8 *
// g.
#define WWN_FMT "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define WWN_ARGS(w) (w)[0], (w)[1], (w)[2], (w)[3], (w)[4], (w)[5], (w)[6], (w)[7]

void text(char *field, const char *t) { core_copy(field, DIAG_TEXT_SIZE, t); }

// Reads the 32-bit counter with index i; index 6, for instance, starts at element 24 of Counters.
// The memcpy avoids any demand on the alignment of the storage.
uint32_t counter(const DeviceStatistics &s, int i)
{
    uint32_t v;
    memcpy(&v, s.Counters + 4 * i, 4);
    return v;
}

// Addresses the target by its WWPN rather than its port id. The memset clears the rest of the
// structure, so no stack bytes reach the driver call.
FcAddress address(const CoreTarget *t)
{
    FcAddress a;
    memset(&a, 0, sizeof a);
    a.AddressType = SD_ADDRESS_WWPN;
    memcpy(a.Name, t->DiscTargetProperty.WWPN, 8);
    return a;
}

// In fixed-format sense data the key is the low half of byte 2 and the upper bits are flags, so
// 0x25 gives 5, the key for an illegal request.
uint8_t sense_key(const uint8_t *sense) { return (uint8_t)(sense[2] & 0x0F); }

// The target's statistics read failed: the entry tells why.
void stats_failed(RWBufferTestResult *e, DiagParam *rec, SDStatus st, const uint8_t *wwpn, bool post)
{
    // The display counts -11 as an error, whichever of the two statistics reads failed.
    e->ResultCode = -11;
    WEXOLogMessage(CORE_MSG_DEBUG,
                   "Debug: Unable to query target (" WWN_FMT ") for pre link test status (0x%x) (%s)", WWN_ARGS(wwpn),
                   st, SDGetErrorString(st));
    if (!post)
        e->ResultText[0] = '\0';
    // Type 4 makes the next diag_set_pattern load CustomizedDataPattern instead of new random
    // bytes. The current pass is not affected, because its pattern was expanded before the first
    // target was tested.
    if (rec->OnError == 2 && rec->PatternType == 0)
        rec->PatternType = 4;
    // Only a failed read before the test raises the global error flag here; after the test the
    // flag stays as it was.
    if (!post)
        g_bDiagErr = 1;
    diag_stats_failed_text(e, st, post);
}

void log_groups(const uint8_t *sent, const uint8_t *recv, uint32_t n)
{
    // Logs whole groups of eight bytes only. With n = 20, groups 0 and 1 are logged and the last
    // four bytes are left out, so the reads stay within n.
    for (uint32_t g = 0; g * 8 + 8 <= n; g++) {
        WEXOLogMessage(CORE_MSG_DEBUG, "*** Send Test Pattern %d *** (" WWN_FMT ")", (int)g, WWN_ARGS(sent + 8 * g));
        WEXOLogMessage(CORE_MSG_DEBUG, "*** Recv Test Pattern %d *** (" WWN_FMT ")", (int)g, WWN_ARGS(recv + 8 * g));
    }
}

// Tests one target: link counters, then the write/read cycles, then the counters again, with the
// difference stored in the entry. A failed statistics read or command sets failed, which skips the
// remaining steps. The entry must come from diag_fill_entry, since several paths rely on its
// starting values. The caller keeps n at 128 or less.
void test_target(CoreDevice *dev, CoreTarget *t, RWBufferTestResult *e, DiagParam *rec, const uint8_t *pattern,
                 uint32_t cycles)
{
    const uint8_t *wwpn = t->DiscTargetProperty.WWPN;
    FcAddress addr = address(t);
    DeviceStatistics before, after;
    memset(&before, 0, sizeof before);
    // This snapshot has to precede the first write, because diag_set_link_deltas attributes
    // everything counted after it to the test.
    SDStatus st = SDGetPortStatisticsFC(dev->DeviceHandle, 0, &addr, &before);
    bool failed = false;
    if (st != 0) {
        stats_failed(e, rec, st, wwpn, false);
        failed = true;
    } else {
        e->DataMiscompares = 0;
    }
    const uint32_t n = (uint32_t)rec->DataSize;
    for (uint32_t c = 0; !failed && c < cycles; c++) {
        // State 1 means stop. Leaving the loop this way does not set failed, so the counters are
        // still compared for the cycles that did run.
        if (diag_state() == 1)
            break;
        uint8_t sense[80] = {0};
        // WRITE BUFFER in data mode (0x02), buffer 0, offset 0. The length field is bytes 6 to 8,
        // high byte first; n is at most 128, so only byte 8 is needed.
        uint8_t wcdb[10] = {0x3B, 0x02, 0, 0, 0, 0, 0, 0, (uint8_t)n, 0};
        st = SDSendScsiPassThruFC(dev->DeviceHandle, &addr, wcdb, 10, pattern, n, nullptr, 0, sense, sizeof sense);
        // Copied before the status check, so the entry holds the bytes sent even when the write
        // fails.
        memcpy(e->SentData, pattern, n);
        if (st != 0) {
            text(e->ResultText, "Write buffer failed");
            e->ResultCode = -14;
            snprintf(e->Message, DIAG_TEXT_SIZE, "Unable to send Pass-Thru WRITE_DATA_BUFF on target (0x%x) (%s)", st,
                     SDGetErrorString(st));
            // The general failure is filled in first and narrowed here. An illegal request means
            // the target does not take the command, so the result becomes -1 instead of -14.
            if (st == kCheckCondition && sense_key(sense) == 5) {
                e->ResultCode = -1;
                text(e->ResultText, "R/W Buffer not supported");
                text(e->Message, "SCSI Cmd WRITE_DATA_BUFF is not supported on target");
                t->TargetAbilityFlags &= ~kRwCapable;
            }
            failed = true;
            break;
        }
        // Cleared for each cycle, so bytes received in an earlier cycle cannot be taken for an
        // answer to this one.
        uint8_t data[kPatternBuffer] = {0};
        // READ BUFFER with the same mode, buffer and offset as the write, so it fetches back what
        // was just stored.
        uint8_t rcdb[10] = {0x3C, 0x02, 0, 0, 0, 0, 0, 0, (uint8_t)n, 0};
        // The sense buffer is shared with the write above; clearing it keeps the failure branch
        // from reading old bytes.
        memset(sense, 0, sizeof sense);
        st = SDSendScsiPassThruFC(dev->DeviceHandle, &addr, rcdb, 10, nullptr, 0, data, n, sense, sizeof sense);
        if (st != 0) {
            text(e->ResultText, "Read buffer failed ");
            e->ResultCode = -13;
            snprintf(e->Message, DIAG_TEXT_SIZE,
                     "Unable to send Pass-Thru READ_DATA_BUFF on target (" WWN_FMT ") (0x%x) (%s)", WWN_ARGS(wwpn), st,
                     SDGetErrorString(st));
            if (st == kCheckCondition) {
                // Bytes 12 and 13 of fixed-format sense data hold the additional sense code and
                // its qualifier.
                WEXOLogMessage(CORE_MSG_WARNING, "DiagRWBufferTest: Sense Key:  0x%x, asc:  0x%x, ascq:  0x%x.",
                               sense_key(sense), sense[12], sense[13]);
                if (sense_key(sense) == 5) {
                    e->ResultCode = -1;
                    text(e->ResultText, "R/W Buffer not supported");
                    text(e->Message, "DiagRWBufferTest: SCSI Cmd READ_DATA_BUFF is not supported on target");
                    t->TargetAbilityFlags &= ~kRwCapable;
                }
            }
            failed = true;
            break;
        }
        // A mismatch does not end the loop. DataMiscompares counts each bad cycle, while
        // ReceivedData and MiscompareSize keep the last one.
        if (memcmp(pattern, data, n) != 0) {
            log_groups(pattern, data, n);
            e->DataMiscompares++;
            g_bDiagErr = 1;
            e->MiscompareSize = (int32_t)n;
            memcpy(e->ReceivedData, data, n);
        }
    }
    if (!failed) {
        memset(&after, 0, sizeof after);
        st = SDGetPortStatisticsFC(dev->DeviceHandle, 0, &addr, &after);
        if (st != 0) {
            stats_failed(e, rec, st, wwpn, true);
        } else {
            // This call decides between success and a link error; until then the entry still reads
            // as failed.
            diag_set_link_deltas(e, before, after);
        }
    }
    // Must come last, because it overrides whatever the steps above stored. If cycle 1 miscompares
    // and the read of cycle 2 fails, the entry ends with -7 and status 43, not -13. It also
    // replaces a success set from unchanged link counters.
    if (e->DataMiscompares > 0) {
        e->ResultCode = -7;
        text(e->ResultText, "Data mis-compare");
        text(e->Message, "Data mis-compare occurred");
        e->Status = 43;
    }
}

} // namespace

// Target selection shared with the ping test: the run record's port-id
// list and the user's excluded targets.
bool diag_target_excluded(CoreDevice *dev, const CoreTarget *t, const DiagParam *rec)
{
    // The port-id list of the record counts only when the mark is 'D'; otherwise just the user's
    // list below applies.
    if (rec->ExcludeMark == 'D') {
        static const uint8_t zero[3] = {0};
        for (int i = 0; i < DIAG_EXCLUDED_PORT_IDS; i++) {
            const uint8_t *id = rec->ExcludedPortIds[i];
            // An all-zero id ends the list early, so entries after a gap are not looked at.
            if (memcmp(id, zero, 3) == 0)
                break;
            if (memcmp(id, t->DiscTargetProperty.PortId, 3) == 0)
                return true;
        }
    }
    for (DisableDiagDevice *e = g_NLXDisableDiagDeviceList; e != nullptr; e = e->Next) {
        DiscTargetProperty found = {};
        // Refreshes the node name of the list entry from the inventory before comparing, which
        // changes the shared list. When the port name is not found, the stored node name stays as
        // it was.
        if (inv_find_target_by_wwpn(dev, e->WWPN, &found) != nullptr)
            memcpy(e->WWNN, found.WWNN, 8);
        // Both names must agree; a matching port name with another node name does not exclude the
        // target.
        if (memcmp(e->WWPN, t->DiscTargetProperty.WWPN, 8) == 0 && memcmp(e->WWNN, t->DiscTargetProperty.WWNN, 8) == 0)
            return true;
    }
    return false;
}

// A result entry for a target, as the buffer and ping tests start it.
void diag_fill_entry(RWBufferTestResult *e, const CoreTarget *t)
{
    const DiscTargetProperty &p = t->DiscTargetProperty;
    // Entries start out as failed, with status 42 and the text "Failed", so a path that sets no
    // outcome cannot read as a success. diag_set_link_deltas is what turns the status to 0.
    e->Status = 42;
    // Joins the three bytes with the first one highest: 01:0a:00 becomes 0x010A00.
    uint32_t port_id = (uint32_t)p.PortId[0] << 16 | (uint32_t)p.PortId[1] << 8 | p.PortId[2];
    // Loop id 0xFFFF selects the port id instead; any other value is used as the loop id.
    e->LoopOrPortId = p.LoopID == 0xFFFF ? port_id : p.LoopID;
    memcpy(e->PortId, p.PortId, 3);
    e->ResultCode = 0;
    memcpy(e->TargetWWNN, p.WWNN, 8);
    memcpy(e->TargetWWPN, p.WWPN, 8);
    text(e->ResultText, "Failed");
    e->Next = nullptr;
}

void diag_set_link_deltas(RWBufferTestResult *e, const DeviceStatistics &before, const DeviceStatistics &after)
{
    // The subtraction is done unsigned and so survives a counter that wraps: from 0xFFFFFFFE to 1
    // gives 3.
    e->LinkFailures = (int32_t)(counter(after, 6) - counter(before, 6));
    e->LossOfSync = (int32_t)(counter(after, 7) - counter(before, 7));
    e->LossOfSignal = (int32_t)(counter(after, 8) - counter(before, 8));
    e->InvalidCRC = (int32_t)(counter(after, 11) - counter(before, 11));
    // Success takes all four differences being zero; a single new CRC error is enough for -12.
    if (e->LinkFailures == 0 && e->LossOfSync == 0 && e->LossOfSignal == 0 && e->InvalidCRC == 0) {
        e->Status = 0;
        text(e->ResultText, "Success");
    } else {
        // The status is not set in this branch, so it remains the 42 from diag_fill_entry.
        e->ResultCode = -12;
        text(e->ResultText, "Error ");
        snprintf(e->Message, DIAG_TEXT_SIZE, "\tLnkFailure: %d SyncLoss: %d SignalLoss: %d InvalidCRC: %d\n",
                 e->LinkFailures, e->LossOfSync, e->LossOfSignal, e->InvalidCRC);
    }
}

// The run's pattern: fresh random bytes, or the user's own.
void diag_set_pattern(DiagParam *rec)
{
    if (rec->PatternType == 0) {
        uint32_t words[8];
        GenerateRandomPattern(words);
        // Keeps the low byte of each of the eight words: 0x12345678 contributes 0x78.
        for (int i = 0; i < 8; i++)
            rec->DataPattern[i] = (uint8_t)words[i];
    } else if (rec->PatternType == 4) {
        // Types other than 0 and 4 leave DataPattern alone. The command loop uses that when it
        // sets type 6 to repeat the bytes of the pass that failed.
        memcpy(rec->DataPattern, CustomizedDataPattern, 8);
    }
}

// An entry for a target that is not online.
void diag_entry_absent(RWBufferTestResult *e, const uint8_t *w)
{
    // ResultCode is left at the caller's 0, so the display's error count passes over absent
    // targets, while g_bDiagErr still lets the loop react.
    snprintf(e->Message, DIAG_TEXT_SIZE, "Target (" WWN_FMT ") not present. Skipping...", WWN_ARGS(w));
    text(e->ResultText, "Unknown/Device not present");
    e->Status = 44;
    g_bDiagErr = 1;
}

// Why the target's statistics could not be read, as the entry shows it.
void diag_stats_failed_text(RWBufferTestResult *e, SDStatus st, bool post)
{
    // Tested first because a removed device gets the same text before and after the test; only the
    // other statuses are worded by phase.
    if (st == kRemoved) {
        snprintf(e->Message, DIAG_TEXT_SIZE, "Device has been removed (0x%x) (%s)", st, SDGetErrorString(st));
        text(e->ResultText, "Device has been removed");
    } else if (post) {
        snprintf(e->Message, DIAG_TEXT_SIZE, "Unable to query target for post-test link status (0x%x) (%s)", st,
                 SDGetErrorString(st));
        text(e->ResultText, "Failed");
    } else {
        snprintf(e->Message, DIAG_TEXT_SIZE, "Unable to query target for pre-test link status (0x%x) (%s)", st,
                 SDGetErrorString(st));
        text(e->ResultText, "Get link stats failed");
    }
}

// Appends to the global list; an entry for a target already listed only
// updates that one and is released here.
void diag_append_result(RWBufferTestResult *e)
{
    // The search has to come before the add, since afterwards it could find e itself. The add
    // returns 0 in every case, so this pointer is the only way to learn whether e was linked.
    RWBufferTestResult *had = FindEntryRWBufferTestResultList(e);
    AddEntryToRWBufferTestResultList(e);
    // An existing entry has taken over the numbers, so e is released. Callers must not touch e
    // after this function returns.
    if (had != nullptr && had != e)
        CoreFree(e);
}

// Runs one pass over the device's targets and returns the head of the shared list, not a copy.
// Release it with FreeDiagRWBufferList, which also resets the head. Entries already listed are
// updated rather than doubled. A null device or record gives null.
ZC_EXPORT RWBufferTestResult *DiagnosticsReadWriteBufferTest(CoreDevice *dev, DiagParam *rec)
{
    if (dev == nullptr || rec == nullptr)
        return nullptr;
    // The mutex is recursive because the command loop already holds it when it calls this
    // function.
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    uint64_t start = diag_now_ms();
    if (rec->DataSize > (int32_t)kPatternBuffer) {
        rec->DataSize = kPatternBuffer;
        WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsReadWriteBufferTest: Modified data size to %d (Max)\n", rec->DataSize);
    }
    // A negative size would turn into a huge length once cast to unsigned. With 0 the commands
    // carry no data and the comparison matches.
    if (rec->DataSize < 0)
        rec->DataSize = 0;
    // Must run before the expansion below, which repeats these eight bytes over the whole length.
    // A size of 20 gives two full copies and then the first four bytes.
    diag_set_pattern(rec);
    uint8_t pattern[kPatternBuffer] = {0};
    for (uint32_t i = 0; i < (uint32_t)rec->DataSize; i++)
        pattern[i] = rec->DataPattern[i % 8];
    // Write/read cycles per target in this pass. A continuous run takes 100 here, and the command
    // loop then starts the next pass.
    const uint32_t cycles = rec->Continuous != 0 ? 100 : rec->TestCount;

    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        // Excluded targets get no entry at all, unlike absent or unsupported ones, which are
        // listed with a reason.
        if (diag_target_excluded(dev, t, rec))
            continue;
        RWBufferTestResult *e = static_cast<RWBufferTestResult *>(CoreZMalloc(sizeof(RWBufferTestResult)));
        if (e == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "DiagRWBufferTest: Unable to allocate memory for result statistical information");
            g_bDiagErr = 1;
            // Results gathered so far stay listed and are returned.
            return gDiagRWBufferTestResultList;
        }
        // g_bDiagErr is not reset here, so an error from an earlier target or pass also triggers
        // the switch.
        if (rec->OnError == 2 && g_bDiagErr != 0 && rec->PatternType == 0)
            rec->PatternType = 4;
        diag_fill_entry(e, t);
        const uint8_t *w = t->DiscTargetProperty.WWPN;
        // Checked before the capability bit, so an offline target is reported as not present
        // rather than as unsupported.
        if (!diag_target_online(t)) {
            diag_entry_absent(e, w);
        } else if ((t->TargetAbilityFlags & kRwCapable) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "Debug: Skipping Target (" WWN_FMT ") R/W buffer test not supported.",
                           WWN_ARGS(w));
            e->ResultCode = -1;
            text(e->ResultText, "R/W Buffer not supported");
            text(e->Message, "Cmd READ/WRITE DATA_BUFF is unsupported on target");
        } else {
            test_target(dev, t, e, rec, pattern, cycles);
        }
        diag_append_result(e);
    }
    (void)start;
    return gDiagRWBufferTestResultList;
}

// ---------------------------------------------------------------------------
// Result lists.

ZC_EXPORT RWBufferTestResult *FindEntryRWBufferTestResultList(const RWBufferTestResult *entry)
{
    // Two entries are the same target only if port name, node name and port id all match; a target
    // that comes back under a new port id gets its own entry. No lock is taken here.
    if (entry == nullptr)
        return nullptr;
    for (RWBufferTestResult *e = gDiagRWBufferTestResultList; e != nullptr; e = e->Next)
        if (memcmp(e->TargetWWPN, entry->TargetWWPN, 8) == 0 && memcmp(e->TargetWWNN, entry->TargetWWNN, 8) == 0 &&
            memcmp(e->PortId, entry->PortId, 3) == 0)
            return e;
    return nullptr;
}

// Links the entry at the tail, or copies its numbers into the entry already listed for that
// target. In the second case the caller still owns the entry passed in, which is why
// diag_append_result frees it.
ZC_EXPORT uint32_t AddEntryToRWBufferTestResultList(RWBufferTestResult *entry)
{
    if (entry == nullptr)
        return 0;
    if (gDiagRWBufferTestResultList == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "AddEntryToRWBufferTestResultList: Added (first) " WWN_FMT " ",
                       WWN_ARGS(entry->TargetWWPN));
        entry->Next = nullptr;
        gDiagRWBufferTestResultList = entry;
        return 0;
    }
    RWBufferTestResult *had = FindEntryRWBufferTestResultList(entry);
    if (had != nullptr) {
        // The entry is already linked. Appending it again would make the list point back into
        // itself.
        if (had == entry)
            return 0;
        // Only the result code and the counters are carried over; the texts, the status and the
        // data bytes stay those of the first entry.
        had->ResultCode = entry->ResultCode;
        had->DataMiscompares = entry->DataMiscompares;
        had->LinkFailures = entry->LinkFailures;
        had->LossOfSync = entry->LossOfSync;
        had->LossOfSignal = entry->LossOfSignal;
        had->InvalidCRC = entry->InvalidCRC;
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "AddEntryToRWBufferTestResultList: Updating " WWN_FMT
                       " (%02x:%02x:%02x):\nLinkFailure=%d SyncLoss=%d SignalLoss=%d InvalidCRC=%d",
                       WWN_ARGS(had->TargetWWPN), had->PortId[0], had->PortId[1], had->PortId[2], had->LinkFailures,
                       had->LossOfSync, had->LossOfSignal, had->InvalidCRC);
        return 0;
    }
    RWBufferTestResult *tail = gDiagRWBufferTestResultList;
    while (tail->Next != nullptr)
        tail = tail->Next;
    // Cuts off any chain the entry was part of, so nothing else is pulled into the list.
    entry->Next = nullptr;
    tail->Next = entry;
    WEXOLogMessage(CORE_MSG_DEBUG, "AddEntryToRWBufferTestResultList: Added (Next node) " WWN_FMT " ",
                   WWN_ARGS(entry->TargetWWPN));
    return 0;
}

ZC_EXPORT void DeleteReadWriteBufferTestResultList(void)
{
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    RWBufferTestResult *e = gDiagRWBufferTestResultList;
    while (e != nullptr) {
        // Read before the entry is freed, since the link lives inside it.
        RWBufferTestResult *next = e->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "DeleteReadWriteBufferTestResultList: Deallocating R/W Buffer Test entry %02x:%02x:%02x...",
                       e->PortId[0], e->PortId[1], e->PortId[2]);
        CoreFree(e);
        e = next;
    }
    gDiagRWBufferTestResultList = nullptr;
}

// Frees any chain of entries without touching the global head. For the shared list call
// FreeDiagRWBufferList, or the head would keep pointing at freed memory.
ZC_EXPORT void FreeRWBufferTestResultList(RWBufferTestResult *head)
{
    while (head != nullptr) {
        RWBufferTestResult *next = head->Next;
        CoreFree(head);
        head = next;
    }
}

ZC_EXPORT void FreeDiagRWBufferList(void)
{
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    FreeRWBufferTestResultList(gDiagRWBufferTestResultList);
    gDiagRWBufferTestResultList = nullptr;
}

// ---------------------------------------------------------------------------
// Display.

ZC_EXPORT void PrintDiagnosticsReadWriteBufferHeader(void)
{
    diag_print("*****************************");
    diag_print("* Press <Enter> key to Stop *");
    diag_print("*****************************");
}

ZC_EXPORT void PrintDiagnosticsReadWriteBufferResult(CoreDevice *dev, RWBufferTestResult *list, DiagParam *rec,
                                                     uint32_t mode)
{
    if (list == nullptr || rec == nullptr)
        return;
    PrintCurrDiagnosticsParams(dev, rec, mode);
    diag_print("----------------------------------------------------------------------------------");
    diag_print("Port/Loop  Data         Link       Sync       Signal     Invalid    Diagnostics");
    diag_print("ID         Miscompare   Failure    Loss       Loss       CRC        Status");
    diag_print("----------------------------------------------------------------------------------");
    for (RWBufferTestResult *e = list; e != nullptr; e = e->Next) {
        static const uint8_t zero[3] = {0};
        // An entry with a zero port id gets no table row, but its message is still logged and its
        // result still counted.
        if (memcmp(e->PortId, zero, 3) != 0) {
            diag_print("%02x:%02x:%02x %11d %10d %10d %10d %10d %s\n", e->PortId[0], e->PortId[1], e->PortId[2],
                       e->DataMiscompares, e->LinkFailures, e->LossOfSync, e->LossOfSignal, e->InvalidCRC,
                       e->ResultText);
            // SentData and ReceivedData are filled by the test on a miscompare; only their first
            // eight bytes are shown.
            if (e->ResultCode == -7)
                diag_print("          Expected Data: " WWN_FMT "\n          Received Data: " WWN_FMT "\n",
                           WWN_ARGS(e->SentData), WWN_ARGS(e->ReceivedData));
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "%s", e->Message);
        switch (e->ResultCode) {
        case -1:
        case -7:
        case -11:
        case -12:
        case -13:
        case -14:
        case -16:
            // Adds to a running total that is not reset here, so one error in an earlier pass
            // keeps the final result at 42.
            g_iDiagTotalErrors++;
            break;
        default:
            break;
        }
    }
    g_iDiagResult = g_iDiagTotalErrors < 1 ? 0 : 42;
}

ZC_EXPORT void PrintDiagnosticsReadWriteBufferResult2(CoreDevice *dev, RWBufferTestResult *list, DiagParam *rec)
{
    if (list == nullptr || rec == nullptr)
        return;
    const uint8_t *p = rec->DataPattern;
    for (RWBufferTestResult *e = list; e != nullptr; e = e->Next) {
        char where[32];
        // Topology 1 shows the port id; the other topologies, and a null device, show
        // LoopOrPortId.
        if (dev != nullptr && dev->DevicePortProperty.Topology == 1)
            snprintf(where, sizeof where, "(PID=%02x:%02x:%02x)", e->PortId[0], e->PortId[1], e->PortId[2]);
        else
            snprintf(where, sizeof where, "(LID=0x%02x)", e->LoopOrPortId);
        diag_print("%d " WWN_FMT " %s %s", g_TotalRun - 1, WWN_ARGS(p), e->ResultText, where);
        if (e->ResultCode == -7)
            diag_print("          Expected Data: " WWN_FMT "\n          Received Data: " WWN_FMT "\n",
                       WWN_ARGS(e->SentData), WWN_ARGS(e->ReceivedData));
    }
}

// ---------------------------------------------------------------------------
// Command line.

ZC_EXPORT uint32_t StartAdapterDiagnosticsReadWriteBufferTest(CoreDevice *dev)
{
    // Held for the whole run, so another thread that wants to free the list waits until the run
    // has ended.
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    g_TotalRun = 0;
    g_bDiagErr = 0;
    if (dev == nullptr) {
        diag_report("Adapter not found!");
        g_iDiagResult = 8;
        diag_set_state(1);
        diag_restore_terminal();
        return 8;
    }
    if (GetDiscTargetCount(dev) == 0) {
        diag_report("No fabric attached devices on selected HBA %u!", dev->DeviceInstance);
        diag_set_state(1);
        diag_restore_terminal();
        return 119;
    }
    DiagParam *rec = static_cast<DiagParam *>(CoreZMalloc(sizeof(DiagParam)));
    if (rec == nullptr) {
        diag_report("Unable to allocate memory!");
        g_iDiagResult = 115;
        diag_restore_terminal();
        return 115;
    }
    PrintUserDiagnosticsData();
    CopyUserDiagnosticsDataToDiagTable(dev, rec, 1);
    PrintUserDiagnosticsData();
    // Has to precede the loop, which stops at once when the state is 1.
    diag_set_state(2);
    uint32_t key = GetAsciiAbortConfigKey(nullptr);
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDiagnosticsReadWriteBufferTest: Ascii Abort Key=%d", (int)key);
    uint64_t start = diag_now_ms();

    const bool continuous = rec->Continuous != 0;
    const uint32_t passes = diag_passes(rec);
    RWBufferTestResult *kept = nullptr;
    for (uint32_t pass = 0; continuous || pass < passes; pass++) {
        if (diag_state() == 1)
            break;
        // Empties the list so that it describes this pass only; otherwise repeated targets would
        // be merged into their old entries.
        FreeDiagRWBufferList();
        RWBufferTestResult *list = DiagnosticsReadWriteBufferTest(dev, rec);
        g_TotalRun++;
        bool end = false;
        // Text output is printed after each pass. XML is written once after the loop, from the
        // list of the last pass.
        if (list != nullptr && bXmlOutPut == 0)
            PrintDiagnosticsReadWriteBufferResult(dev, list, rec, 1);
        // Stops on the first error, but only after the pass has been printed.
        if (rec->OnError == 1 && g_bDiagErr != 0) {
            diag_set_state(1);
            end = true;
        }
        // Type 6 matches no branch of diag_set_pattern, so the following passes reuse the random
        // bytes in effect when the error showed up.
        if (rec->OnError == 2 && g_bDiagErr != 0 && rec->PatternType == 0)
            rec->PatternType = 6;
        // The end of input ends a continuous run as the abort key would.
        int32_t c = kb_key(continuous ? (int32_t)key : CORE_NO_KEY);
        if (c != CORE_NO_KEY) {
            WEXOLogMessage(CORE_MSG_DEBUG, "DiagReadWriteBufferTest: Key press=0x%x (%d)", c, c);
            // Drops the rest of the typed input, so it is not taken for another key on a later
            // pass.
            tcflush(0, TCIFLUSH);
            // Other keys are logged and the run goes on.
            if ((uint32_t)c == key) {
                diag_set_state(1);
                end = true;
            }
        }
        if (end)
            break;
    }
    // An alias of the shared list, not a copy: the XML output has to be written before the list is
    // freed below.
    kept = gDiagRWBufferTestResultList;
    double seconds = (double)(diag_now_ms() - start) / 1000.0;
    WEXOLogMessage(CORE_MSG_DEBUG, "\n\nDiagReadWriteBufferTest: Finished %d iterations in %.0f second(s)...",
                   g_TotalRun - 1, seconds);
    CoreFree(rec);
    if (bXmlOutPut != 0)
        XML_EmitHBAReadWriteBufferTestResult(dev, kept, 1, 1, 1);
    FreeDiagRWBufferList();
    diag_set_state(1);
    diag_restore_terminal();
    // Says only that the run took place; what it found about the targets is not in the return
    // value.
    return 0;
}

ZC_EXPORT uint32_t RunDiagnosticsReadWriteBufferTest(CoreDevice *dev)
{
    uint32_t rc = diag_targets_check(dev, "All devices are currently disabled!");
    return rc != 0 ? rc : StartAdapterDiagnosticsReadWriteBufferTest(dev);
}

ZC_EXPORT uint32_t RunDiagnosticsRwBufferTest(CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    uint32_t rc = CheckExDevicesToRunDiagnostics(dev);
    if (rc != 0)
        return rc;
    // The return value is ignored, as it is the diagnostic state; the outcome is taken from
    // g_iDiagResult below.
    CreateReadWriteBufferThreadTest(dev);
    // Clears the user's exclusions after the run, since diag_target_excluded reads that list
    // during it. They therefore hold for one run only.
    DeleteAllDeviceFromDisableDiagList();
    return (uint32_t)g_iDiagResult;
}

ZC_EXPORT uint32_t CreateReadWriteBufferThreadTest(CoreDevice *dev)
{
    diag_run_test_thread("CreateReadWriteBufferThreadTest", false, StartAdapterDiagnosticsReadWriteBufferTest, dev,
                         false);
    return diag_state();
}
