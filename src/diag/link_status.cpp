// Link status: the link error counters of a port and of every target seen
// through it (FC and FCoE forms), the counter resets, the settings of the
// command-line poll, its CSV log files, displays and poll loop.
#include <ctype.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "../inventory/inventory.h"
#include "../stats/port_stats.h"
#include "diag.h"

extern "C" {
// Shared with code outside through C linkage. While it is not zero, target entries are built but
// thrown away; end_run puts it back to zero.
uint32_t g_bStopLinkStatus = 0;
// Baseline entries of the FC form, one set per baseline poll. The list owns its entries.
LinkStatusEntry *g_pLinkStatusList = nullptr;
// The same for the FCoE form. It is freed separately, because DeleteAllDevicesInLinkStatusList
// handles the FC list alone.
LinkStatusEntry *g_pLinkStatusSavedList = nullptr;
}

namespace {

// Poll state of the command-line run; the daemon's calls never set it.
uint32_t g_iteration = 0;
// Set by keys in StartGetLinkStatus and read by the next poll: a total refresh takes a new
// baseline, while a current refresh or reset shows target counters relative to the stored one. The
// two refresh flags are cleared by the poll; the reset flag stays.
uint32_t g_refreshTotal = 0;
uint32_t g_refreshCurrent = 0;
uint32_t g_resetCurrent = 0;

// One setting kept as text, found by its name or its two-letter alias. Value is larger than the
// 260 bytes that the writer and the reader pass as their limit.
struct LinkStatRow {
    char Name[20];
    char Alias[3];
    char Value[320];
};
// The defaults in force until AddUserDataForLinkStatus replaces them. "N/A" as the log file means
// no logging.
LinkStatRow g_table[3] = {{"AutoPoll", "AP", "10"}, {"SetRate", "SR", "5"}, {"LogToFile", "LF", "N/A"}};

// The one target failure that gets its own message instead of the general query failure.
constexpr SDStatus kRemoved = 0x2000006F;
const char *kNoHba = "No compatible HBA(s) found in current system !";

// Meant to be joined with neighbouring string literals, with WWN_ARGS supplying the eight bytes.
// The argument is evaluated eight times, so it must have no side effects.
#define WWN_FMT "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define WWN_ARGS(w) (w)[0], (w)[1], (w)[2], (w)[3], (w)[4], (w)[5], (w)[6], (w)[7]

// Reads the 32-bit value at byte offset 4 * i. The copy through memcpy makes the read independent
// of alignment and of the type of the Counters array.
uint32_t counter(const DeviceStatistics &s, int i)
{
    uint32_t v;
    memcpy(&v, s.Counters + 4 * i, 4);
    return v;
}

// The poll's time text, made per call (the daemon's threads share nothing).
std::string time_text(bool fcoe)
{
    time_t now = time(nullptr);
    struct tm t;
    if (localtime_r(&now, &t) == nullptr)
        return std::string();
    char buf[64];
    if (!fcoe) {
        strftime(buf, sizeof buf, "%H:%M:%S", &t);
        return buf;
    }
    // Twelve-hour clock: hour 0 gives 12 with AM, 12 gives 12 with PM, and 13 gives 01 with PM.
    int h = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char hms[16];
    snprintf(hms, sizeof hms, "%02d:%02d:%02d", h, t.tm_min, t.tm_sec);
    snprintf(buf, sizeof buf, "%.8s %s", hms, t.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

// Stores the text twice in one reserved field, at offset 0 and at offset 72. short_time reads the
// second copy for the CSV rows, so both places must agree on that offset.
void set_times(LinkStatusEntry *e, const std::string &t)
{
    core_copy(e->acReservedStatus, 64, t.c_str());
    core_copy(e->acReservedStatus + 72, 32, t.c_str());
}

// Fills the six link counters and leaves the other six of the entry alone. The order of the
// indexes follows the statistics record, not the order of the display columns.
void set_link_counters(LinkStatusEntry *e, const DeviceStatistics &s)
{
    e->lLinkFailureCount = counter(s, 6);
    e->lLossOfSyncCount = counter(s, 7);
    e->lLossOfSignalCount = counter(s, 8);
    e->lPrimitiveSeqProtocolErrorCount = counter(s, 9);
    e->lInvalidTranmissionWordCount = counter(s, 10);
    e->lInvalidCRCCount = counter(s, 11);
}

void set_all_counters(LinkStatusEntry *e, const DeviceStatistics &s)
{
    e->lControllerErrorCount = counter(s, 0);
    e->lDeviceErrorCount = counter(s, 1);
    e->lIOCount = counter(s, 2);
    e->lMegabyteCount = counter(s, 3);
    e->lLipResetCount = counter(s, 4);
    e->lInterruptCount = counter(s, 5);
    set_link_counters(e, s);
}

// Treats the twelve counters as one array starting at lControllerErrorCount. This holds only while
// they stay adjacent 32-bit fields in LinkStatusEntry; subtract, zero_counters and the baseline
// copy all depend on it.
uint32_t *counters_of(LinkStatusEntry *e) { return &e->lControllerErrorCount; }

// Unsigned arithmetic keeps the difference right across a counter wrap: a base of 0xFFFFFFFE and a
// new value of 2 give 4.
void subtract(LinkStatusEntry *e, const LinkStatusEntry *base)
{
    uint32_t *c = counters_of(e);
    const uint32_t *b = &base->lControllerErrorCount;
    for (int i = 0; i < 12; i++)
        c[i] -= b[i];
}

void zero_counters(LinkStatusEntry *e) { memset(counters_of(e), 0, 12 * sizeof(uint32_t)); }

// Takes over the entry and puts it at the tail, clearing its Next first. Working on the address of
// the link lets an empty list need no special case.
void append(LinkStatusEntry **head, LinkStatusEntry *e)
{
    e->Next = nullptr;
    while (*head != nullptr)
        head = &(*head)->Next;
    *head = e;
}

// An entry matches on port ID, node name and port name together. The first match wins, so with
// several baselines in a list the oldest would be used.
LinkStatusEntry *find_in(LinkStatusEntry *list, const LinkStatusEntry *e)
{
    for (LinkStatusEntry *x = list; x != nullptr; x = x->Next)
        if (memcmp(x->acPortID, e->acPortID, 3) == 0 && memcmp(x->acNodeWWN, e->acNodeWWN, 8) == 0 &&
            memcmp(x->acPortWWN, e->acPortWWN, 8) == 0)
            return x;
    return nullptr;
}

LinkStatusEntry *new_entry() { return static_cast<LinkStatusEntry *>(CoreZMalloc(sizeof(LinkStatusEntry))); }

// The type text "Port" is what is_port later looks for, to separate adapter rows from target rows.
void fill_port(LinkStatusEntry *e, const CoreDevice *dev)
{
    memcpy(e->acPortID, dev->DevicePortProperty.PortId, 3);
    memcpy(e->acNodeWWN, dev->DeviceNodeProperty.WWNN, 8);
    memcpy(e->acPortWWN, dev->DevicePortProperty.WWPN, 8);
    core_copy(e->acLinkStatusMessage, sizeof e->acLinkStatusMessage, "Unknown");
    core_copy(e->acDevType, sizeof e->acDevType, "Port");
}

// Starts a target off as failed, with iStatus -1. Only a clean read turns it into 0 and "Success",
// so a path that sets nothing further still reports a failure.
void fill_target(LinkStatusEntry *e, const CoreTarget *t)
{
    const DiscTargetProperty &p = t->DiscTargetProperty;
    e->iStatus = -1;
    e->iLoopID = p.LoopID;
    memcpy(e->acPortID, p.PortId, 3);
    memcpy(e->acNodeWWN, p.WWNN, 8);
    memcpy(e->acPortWWN, p.WWPN, 8);
    core_copy(e->acLinkStatusMessage, sizeof e->acLinkStatusMessage, "Failed");
    core_copy(e->acDevType, sizeof e->acDevType, "FCP Disk");
}

// Targets are addressed by their port name; the rest of the structure goes to the library as
// zeros.
FcAddress address(const CoreTarget *t)
{
    FcAddress a;
    memset(&a, 0, sizeof a);
    a.AddressType = SD_ADDRESS_WWPN;
    memcpy(a.Name, t->DiscTargetProperty.WWPN, 8);
    return a;
}

// One poll: the port's entry comes first, followed by an entry for each target, and the caller
// frees the list with FreeLinkStatusResultList. Null means no memory. During a baseline poll a
// second set of entries goes to the shared list, which later polls search for the values to
// subtract.
LinkStatusEntry *read_link_status(CoreDevice *dev, bool fcoe)
{
    const char *fn = fcoe ? "GetFCoELinkStatus" : "GetLinkStatus";
    LinkStatusEntry *port = new_entry();
    if (port == nullptr)
        return nullptr;
    // A missing device still yields one entry, carrying status 8 and the message, so the caller
    // has something to read and to free. Only the FCoE form also prints it.
    if (dev == nullptr) {
        port->iStatus = 8;
        core_copy(port->acStatus, sizeof port->acStatus, kNoHba);
        if (fcoe) {
            if (bXmlOutPut != 0)
                XML_EmitStatusMessage(1, kNoHba, 0, 1, 1);
            else
                tavpPrint(kNoHba);
        }
        return port;
    }
    LinkStatusEntry **baseline = fcoe ? &g_pLinkStatusSavedList : &g_pLinkStatusList;
    // g_iteration is 1 only in the first poll of a command-line run and 0 outside one. Calls from
    // elsewhere therefore leave the shared baseline lists alone.
    const bool take_baseline = g_iteration == 1 || g_refreshTotal != 0;
    const std::string now = time_text(fcoe);
    port->iLoopID = 128;
    fill_port(port, dev);
    set_times(port, now);
    // Without memory for the port's baseline the poll simply goes on, since only target entries
    // are ever looked up for a subtraction.
    LinkStatusEntry *port_base = take_baseline ? new_entry() : nullptr;
    if (port_base != nullptr) {
        fill_port(port_base, dev);
        set_times(port_base, now);
    }
    DeviceStatistics s;
    memset(&s, 0, sizeof s);
    SDStatus st = SDGetStatistics(dev->DeviceHandle, 0, &s);
    if (st != 0) {
        port->iLinkStatus = -1;
        core_copy(port->acLinkStatusMessage, sizeof port->acLinkStatusMessage,
                  "Error: Failed to retrieve adapter statistics!");
        // The entry is still returned after a failed read. Its counters are cleared and two are
        // then set to 1, so the row shows up as an error instead of looking error-free.
        zero_counters(port);
        if (fcoe) {
            port->lLossOfSyncCount = 1; // virtual link failures
            port->lPrimitiveSeqProtocolErrorCount = 1; // frame check errors
        } else {
            port->lLossOfSyncCount = 1;
            port->lLossOfSignalCount = 1;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: SDGetStatistics failed with error %d (%s)!", fn, (int)st,
                       SDGetErrorString(st));
    } else if (fcoe) {
        // Only four counters are filled in this form, and two have other meanings: the sync field
        // shows virtual link failures and the primitive sequence field frame check errors. The
        // displays and CSV rows rely on this.
        port->lLinkFailureCount = counter(s, 6);
        port->lLossOfSyncCount = counter(s, 7);
        port->lPrimitiveSeqProtocolErrorCount = counter(s, 9);
        port->lInvalidCRCCount = counter(s, 11);
        if (port_base != nullptr)
            memcpy(counters_of(port_base), counters_of(port), 12 * sizeof(uint32_t));
    } else {
        // Port counters are reported as read. The subtraction in the target loop does not touch
        // this entry.
        set_link_counters(port, s);
        if (port_base != nullptr)
            set_link_counters(port_base, s);
    }
    if (port_base != nullptr)
        append(baseline, port_base);

    LinkStatusEntry *head = port;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        LinkStatusEntry *e = new_entry();
        LinkStatusEntry *copy = take_baseline && e != nullptr ? new_entry() : nullptr;
        // The FCoE form returns what has been gathered so far, while the FC form drops the whole
        // result and returns null. FC callers must therefore expect null even when the port itself
        // was read.
        if (e == nullptr || (take_baseline && copy == nullptr)) {
            CoreFree(e);
            if (fcoe)
                return head;
            WEXOLogMessage(CORE_MSG_ERROR, "GetLinkStat: Unable to allocate memory for result statistical information");
            FreeLinkStatusResultList(head);
            return nullptr;
        }
        fill_target(e, t);
        set_times(e, now);
        if (copy != nullptr) {
            // The baseline copy is added for absent and unreadable targets as well, with no
            // counters stored in it. Such a target is later found and has nothing subtracted.
            fill_target(copy, t);
            set_times(copy, now);
        }
        const uint8_t *w = t->DiscTargetProperty.WWPN;
        // An absent target is not queried. It still gets an entry, with iLinkStatus -16 and
        // iStatus 50, so every target shows up in the result.
        if (!diag_target_online(t)) {
            e->iLinkStatus = -16;
            snprintf(e->acStatus, sizeof e->acStatus, "Target (" WWN_FMT ") not present. Skipping...", WWN_ARGS(w));
            core_copy(e->acLinkStatusMessage, sizeof e->acLinkStatusMessage, "Unknown/Device not present");
            core_copy(e->acDevType, sizeof e->acDevType, "Device");
            e->iStatus = 50;
        } else {
            FcAddress addr = address(t);
            // The same record served the port and the previous target, so it is cleared to keep
            // their values out of this read.
            memset(&s, 0, sizeof s);
            st = SDGetPortStatisticsFC(dev->DeviceHandle, 0, &addr, &s);
            if (st != 0) {
                e->iLinkStatus = -11;
                e->iStatus = -1;
                if (st == kRemoved) {
                    core_copy(e->acLinkStatusMessage, sizeof e->acLinkStatusMessage, "Device has been removed");
                    snprintf(e->acStatus, sizeof e->acStatus, "Device has been removed (0x%x) (%s)", st,
                             SDGetErrorString(st));
                } else {
                    core_copy(e->acLinkStatusMessage, sizeof e->acLinkStatusMessage, "Get link stats failed");
                    snprintf(e->acStatus, sizeof e->acStatus, "Unable to query target for link status (0x%x) (%s)", st,
                             SDGetErrorString(st));
                }
                // Gives the failed target one nonzero counter, so its row does not look like a
                // healthy one.
                if (fcoe)
                    e->lLinkFailureCount = 1;
                WEXOLogMessage(CORE_MSG_DEBUG,
                               "tGettLinkStat: Unable to query target (" WWN_FMT ") for pre link test status (0x%lx) (%s)",
                               WWN_ARGS(w), (unsigned long)st, SDGetErrorString(st));
            } else {
                // All twelve counters are stored before the modes below run, because subtract
                // works on all twelve.
                set_all_counters(e, s);
                // A total refresh shows the raw values and makes them the new baseline.
                if (g_refreshTotal != 0) {
                    if (copy != nullptr)
                        set_all_counters(copy, s);
                } else if (g_refreshCurrent != 0 || g_resetCurrent != 0) {
                    // With a base value of 3 and a reading of 5 the entry shows 2. A target
                    // without a baseline, such as one that appeared later, shows zeros after a
                    // reset but its raw values after a refresh.
                    LinkStatusEntry *base = find_in(*baseline, e);
                    if (base != nullptr)
                        subtract(e, base);
                    else if (g_resetCurrent != 0)
                        zero_counters(e);
                } else {
                    WEXOLogMessage(CORE_MSG_DEBUG, "\tGetLinkStat: Adding link status of device " WWN_FMT " ", WWN_ARGS(w));
                    if (g_iteration == 1 && copy != nullptr)
                        set_all_counters(copy, s);
                }
                // Tested after any subtraction, so old errors already in the baseline do not
                // count. Primitive sequence and invalid word errors appear in the text but do not
                // by themselves mark the entry as failed; iStatus stays -1 when one of the four
                // tested does.
                if (e->lLinkFailureCount != 0 || e->lLossOfSyncCount != 0 || e->lLossOfSignalCount != 0 ||
                    e->lInvalidCRCCount != 0) {
                    e->iLinkStatus = -12;
                    core_copy(e->acLinkStatusMessage, sizeof e->acLinkStatusMessage, "Error ");
                    if (fcoe)
                        snprintf(e->acStatus, sizeof e->acStatus,
                                 "\tLinkFailure: %u SyncLoss: %u SignalLoss: %u InvalidCRC: %u InvalidTransWordCnt: %u "
                                 "PriSeqProErrCnt: %u\n",
                                 e->lLinkFailureCount, e->lLossOfSyncCount, e->lLossOfSignalCount, e->lInvalidCRCCount,
                                 e->lInvalidTranmissionWordCount, e->lPrimitiveSeqProtocolErrorCount);
                    else
                        snprintf(e->acStatus, sizeof e->acStatus,
                                 "LnkFailCnt=%u, LossOfSyncCnt=%u, LossOfSiglCnt=%u, InvalidCRCCnt=%u, "
                                 "PriSeqProtErrCnt=%u, InvalidTranWordCnt=%u",
                                 e->lLinkFailureCount, e->lLossOfSyncCount, e->lLossOfSignalCount, e->lInvalidCRCCount,
                                 e->lPrimitiveSeqProtocolErrorCount, e->lInvalidTranmissionWordCount);
                } else {
                    e->iLinkStatus = 0;
                    core_copy(e->acLinkStatusMessage, sizeof e->acLinkStatusMessage, "Success");
                    e->iStatus = 0;
                }
            }
        }
        // When a stop is requested the entry is released here, as nobody else holds it. The port's
        // entry at the head is always returned.
        if (g_bStopLinkStatus != 0)
            CoreFree(e);
        else
            append(&head, e);
        if (copy != nullptr)
            append(baseline, copy);
    }
    // The refresh modes act on one poll; the daemon's calls never set them
    // and so write nothing shared.
    if (g_refreshTotal != 0)
        g_refreshTotal = 0;
    // g_resetCurrent is deliberately not cleared with the other two: after a reset, every later
    // poll keeps showing differences to the baseline.
    if (g_refreshCurrent != 0)
        g_refreshCurrent = 0;
    return head;
}

// Keeps only the characters a file name part may carry.
std::string name_part(const char *text, size_t max)
{
    // The length limit serves fixed-size fields that may have no terminator. Dropped characters
    // are not replaced: "AB 12/3" becomes "AB123".
    std::string out;
    for (size_t i = 0; i < max && text[i] != '\0'; i++) {
        char c = text[i];
        if (isalnum((unsigned char)c) || c == '.' || c == '_' || c == '-')
            out += c;
    }
    return out;
}

// Callers must check for null; the message has been printed by then. A null path is shown as empty
// text, since %s must not get a null pointer.
FILE *open_or_say(const char *path, bool append_mode)
{
    FILE *f = core_open_output_file(path, append_mode);
    if (f == nullptr)
        diag_print("Unable to open log file (%s)!", path != nullptr ? path : "");
    return f;
}

const char *short_time(const LinkStatusEntry *e) { return e->acReservedStatus + 72; }

// CRC comes before the primitive sequence count here, unlike in the record. The order has to match
// the column headers written by StartGetLinkStatus and SaveLinkStatusToLogFile.
void fc_row(FILE *f, const LinkStatusEntry *e)
{
    fprintf(f, "%s," WWN_FMT ",%u,%u,%u,%u,%u,%u\n", short_time(e), WWN_ARGS(e->acPortWWN), e->lLinkFailureCount,
            e->lLossOfSyncCount, e->lLossOfSignalCount, e->lInvalidCRCCount, e->lPrimitiveSeqProtocolErrorCount,
            e->lInvalidTranmissionWordCount);
}

bool is_port(const LinkStatusEntry *e) { return strcasecmp(e->acDevType, "Port") == 0; }

// Opens the file anew for each call and writes only the rows of one kind, so the port file and the
// target file can both be fed from the same list. A null list writes no rows.
void export_rows(const LinkStatusEntry *list, const char *path, bool append_mode, bool ports, bool fcoe_port_row)
{
    FILE *f = open_or_say(path, append_mode);
    if (f == nullptr)
        return;
    for (const LinkStatusEntry *e = list; e != nullptr; e = e->Next) {
        if (is_port(e) != ports)
            continue;
        // The FCoE port row has four counters: link failure, virtual link failure, frame check,
        // symbol error. The last two come from the primitive sequence and CRC fields.
        if (fcoe_port_row)
            fprintf(f, "%s," WWN_FMT ",%u,%u,%u,%u\n", short_time(e), WWN_ARGS(e->acPortWWN), e->lLinkFailureCount,
                    e->lLossOfSyncCount, e->lPrimitiveSeqProtocolErrorCount, e->lInvalidCRCCount);
        else
            fc_row(f, e);
    }
    fclose(f);
}

} // namespace

ZC_EXPORT LinkStatusEntry *GetLinkStatus(CoreDevice *dev) { return read_link_status(dev, false); }

ZC_EXPORT LinkStatusEntry *GetFCoELinkStatus(CoreDevice *dev) { return read_link_status(dev, true); }

ZC_EXPORT void FreeLinkStatusResultList(LinkStatusEntry *list)
{
    while (list != nullptr) {
        // The link is saved before the entry is released, as it cannot be read afterwards.
        LinkStatusEntry *next = list->Next;
        CoreFree(list);
        list = next;
    }
}

// The list takes over the entry, which must come from the allocator that CoreFree releases. Its
// Next is overwritten, so pass single entries, not a chain.
ZC_EXPORT uint32_t AddLinkStatusToLinkStatusList(LinkStatusEntry *entry)
{
    if (entry == nullptr)
        return CORE_FAIL;
    append(&g_pLinkStatusList, entry);
    return 0;
}

// Same ownership as AddLinkStatusToLinkStatusList, but for the FCoE baseline.
ZC_EXPORT uint32_t AddLinkStatusToLinkStatusSavedList(LinkStatusEntry *entry)
{
    if (entry == nullptr)
        return CORE_FAIL;
    append(&g_pLinkStatusSavedList, entry);
    return 0;
}

// The result points into the shared list. It must not be freed and is dead once
// DeleteAllDevicesInLinkStatusList has run.
ZC_EXPORT LinkStatusEntry *FindDeviceInLinkStatusList(const LinkStatusEntry *entry)
{
    return entry != nullptr ? find_in(g_pLinkStatusList, entry) : nullptr;
}

ZC_EXPORT void DeleteAllDevicesInLinkStatusList(void)
{
    FreeLinkStatusResultList(g_pLinkStatusList);
    // Without this the next append would walk freed entries.
    g_pLinkStatusList = nullptr;
}

ZC_EXPORT uint32_t ResetLinkStatus(CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    {
        // The record's counters are read and written under the poll lock.
        std::lock_guard<std::recursive_mutex> hold(stats_poll_mutex());
        // Only the cached record needs the lock, so it is released before the library call below,
        // which would otherwise hold up the poll.
        memset(&dev->DeviceStatistics, 0, sizeof dev->DeviceStatistics);
    }
    // The cached copy stays cleared even when the library's reset fails, which is reported as 51.
    return SDResetStatistics(dev->DeviceHandle) == 0 ? 0 : 51;
}

// Returns a list of the port and the targets that answer, with no counters copied into it. Absent
// and failing targets are left out, in contrast to read_link_status. The caller frees the list.
ZC_EXPORT LinkStatusEntry *ResetCurrentLinkStatus(CoreDevice *dev)
{
    if (dev == nullptr)
        return nullptr;
    LinkStatusEntry *head = new_entry();
    if (head == nullptr)
        return nullptr;
    fill_port(head, dev);
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        if (!diag_target_online(t))
            continue;
        FcAddress addr = address(t);
        DeviceStatistics s;
        // The read only checks that the target answers; its values are not used, so the record
        // needs no clearing.
        if (SDGetPortStatisticsFC(dev->DeviceHandle, 0, &addr, &s) != 0)
            continue;
        LinkStatusEntry *e = new_entry();
        // Running out of memory shortens the list but still returns it.
        if (e == nullptr)
            break;
        fill_target(e, t);
        e->acLinkStatusMessage[0] = '\0';
        core_copy(e->acDevType, sizeof e->acDevType, "Disk");
        if (g_bStopLinkStatus != 0)
            CoreFree(e);
        else
            append(&head, e);
    }
    return head;
}

ZC_EXPORT uint32_t ResetLinkStatusCounters(CoreDevice *dev)
{
    if (dev == nullptr) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, "Adapter not found!", 0, 1, 1);
        else
            tavpPrint("Adapter not found!");
        return 8;
    }
    const std::string model = diag_model(dev);
    // Option 1 selects the link counters. Whatever code the request fails with is reported as 51;
    // the cause is in the debug log.
    uint32_t rc = ResetFwPrivStatsCounters(dev, 1) == 0 ? 0 : 51;
    char msg[DIAG_TEXT_SIZE];
    if (rc == 0)
        snprintf(msg, sizeof msg, "FW counters of HBA %u (%s) reset successfully", dev->DeviceInstance, model.c_str());
    else
        snprintf(msg, sizeof msg, "Unable to reset fw counters of HBA %u (%s)!", dev->DeviceInstance, model.c_str());
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(rc == 0 ? 0 : 1, msg, 0, 1, 1);
    else
        tavpPrint(msg);
    return rc;
}

ZC_EXPORT void AddUserDataForLinkStatus(const char *name, const char *value)
{
    if (name == nullptr || value == nullptr)
        return;
    for (LinkStatRow &r : g_table)
        if (strcasecmp(r.Name, name) == 0 || strcasecmp(r.Alias, name) == 0) {
            // Clears the full field first, so nothing of a longer earlier value survives behind
            // the new one. A name that matches no row is ignored without notice.
            memset(r.Value, 0, sizeof r.Value);
            core_copy(r.Value, 260, value);
        }
}

// Gives the setting as a number and, when asked, as text; the text buffer must hold 260 bytes.
// Text without leading digits, such as "N/A", gives 0, while -1 is returned for an unknown name.
ZC_EXPORT int32_t GetLinkStatusUserConfig(const char *name, char *out)
{
    if (name == nullptr)
        return -1;
    const LinkStatRow *hit = nullptr;
    for (const LinkStatRow &r : g_table)
        if (strcasecmp(r.Name, name) == 0 || strcasecmp(r.Alias, name) == 0)
            hit = &r;
    if (hit == nullptr)
        return -1;
    if (out != nullptr)
        core_copy(out, 260, hit->Value);
    return (int32_t)strtol(hit->Value, nullptr, 10);
}

// ---------------------------------------------------------------------------
// CSV files.

ZC_EXPORT void SaveLinkStatusToLogFile(const LinkStatusEntry *list, FILE *f)
{
    // The file belongs to the caller and stays open. An empty list still gets the header line.
    if (f == nullptr)
        return;
    fprintf(f, "Time,fc-WWPN,fc-Link Failure Counts,fc-Loss of Sync,fc-Loss of Signal,fc-Invalid CRC,fc-PrimSeqProtocol "
               "Error,fc-Invalid Trans Word,\n");
    for (const LinkStatusEntry *e = list; e != nullptr; e = e->Next)
        fc_row(f, e);
}

ZC_EXPORT void ExportFcHBALinkStatusResultToCsvFile(const LinkStatusEntry *list, const char *path)
{
    // The flags mean append, port rows, and the eight-column layout rather than the FCoE one.
    export_rows(list, path, true, true, false);
}

ZC_EXPORT void ExportFcTargetLinkStatusResultToCsvFile(const LinkStatusEntry *list, const char *path)
{
    export_rows(list, path, true, false, false);
}

ZC_EXPORT void ExportFcoeHBALinkStatusResultToCsvFile(const LinkStatusEntry *list, const char *path)
{
    // The last flag selects the four-counter row, which only the FCoE port has.
    export_rows(list, path, false, true, true);
}

ZC_EXPORT void ExportFcoeTargetLinkStatusResultToCsvFile(const LinkStatusEntry *list, const char *path)
{
    // Targets behind FCoE have ordinary FC counters, so their rows use the same layout as fc_row
    // gives the FC form.
    export_rows(list, path, false, false, false);
}

// ---------------------------------------------------------------------------
// Display.

ZC_EXPORT void PrintUserDataForLinkStatus(void)
{
    const std::string dashes(35, '-');
    diag_print("%s", dashes.c_str());
    diag_print("Link Status Settings");
    diag_print("%s", dashes.c_str());
    for (const LinkStatRow &r : g_table)
        diag_print("%s (%s): %s", r.Name, r.Alias, r.Value);
}

static void fc_columns()
{
    diag_print("Port Name                Link     Sync     Signal   Invalid  Seq Proto     Invalid Trans");
    diag_print("                         Failure  Loss     Loss     CRC      Error         Word");
    diag_print("------------------------ -------- -------- -------- -------- --------- -------------");
}

ZC_EXPORT void PrintLinkStatHeader(void)
{
    const std::string dashes(43, '-');
    diag_print("Link Status");
    diag_print("%s", dashes.c_str());
    diag_print("General keyboard shortcuts:\n      R     - Reset current\n      C     - Refresh current\n      T     - "
               "Refresh total\n      ENTER - Cancel the current task");
    diag_print("%s", dashes.c_str());
    fc_columns();
}

ZC_EXPORT void PrintLinkStatusResult(CoreDevice *dev, const LinkStatusEntry *list)
{
    PrintHBAHeader(dev);
    fc_columns();
    // The list mixes the port and its targets under one set of columns, as all entries of the FC
    // form share a layout.
    for (const LinkStatusEntry *e = list; e != nullptr; e = e->Next)
        diag_print(WWN_FMT " %8u %8u %8u %8u %9u %13u\n", WWN_ARGS(e->acPortWWN), e->lLinkFailureCount,
                   e->lLossOfSyncCount, e->lLossOfSignalCount, e->lInvalidCRCCount, e->lPrimitiveSeqProtocolErrorCount,
                   e->lInvalidTranmissionWordCount);
}

ZC_EXPORT void PrintFCoELinkStatHeader(void)
{
    diag_print("Port Name                Link     VirtLink Symbol    Frame");
    diag_print("                         Failure  Failure  Error     Check");
    diag_print("------------------------ -------- -------- --------- ---------");
}

ZC_EXPORT void PrintFCoELinkStatusResult(CoreDevice *dev, const LinkStatusEntry *list)
{
    PrintHBAHeader(dev);
    PrintFCoELinkStatHeader();
    bool first_target = true;
    for (const LinkStatusEntry *e = list; e != nullptr; e = e->Next) {
        if (is_port(e)) {
            // Symbol errors from the CRC field come before frame check errors here, while the CSV
            // row has them the other way round. Each follows its own header.
            diag_print(WWN_FMT " %8u %8u %9u %9u\n", WWN_ARGS(e->acPortWWN), e->lLinkFailureCount, e->lLossOfSyncCount,
                       e->lInvalidCRCCount, e->lPrimitiveSeqProtocolErrorCount);
            continue;
        }
        // Target rows have more columns than the port row, so the FC headings are printed once,
        // ahead of the first target.
        if (first_target)
            fc_columns();
        first_target = false;
        diag_print(WWN_FMT " %8u %8u %9u %8u %10u %10u\n", WWN_ARGS(e->acPortWWN), e->lLinkFailureCount,
                   e->lLossOfSyncCount, e->lLossOfSignalCount, e->lInvalidCRCCount, e->lPrimitiveSeqProtocolErrorCount,
                   e->lInvalidTranmissionWordCount);
    }
}

// ---------------------------------------------------------------------------
// Command line.

static void end_run()
{
    // Puts all poll state back, since it is global and would leak into the next run or into calls
    // made outside one. With g_iteration at 0, such calls take no baseline.
    g_refreshTotal = g_refreshCurrent = g_resetCurrent = 0;
    g_bStopLinkStatus = 0;
    DeleteAllDevicesInLinkStatusList();
    FreeLinkStatusResultList(g_pLinkStatusSavedList);
    g_pLinkStatusSavedList = nullptr;
    g_iteration = 0;
}

ZC_EXPORT uint32_t StartGetLinkStatus(CoreDevice *dev)
{
    // Set before the first poll, which thereby records the baseline. It must be set on each start
    // because end_run leaves it at 0.
    g_iteration = 1;
    uint64_t start = diag_now_ms();
    if (dev == nullptr) {
        diag_report("Adapter not found!");
        diag_restore_terminal();
        end_run();
        return 8;
    }
    // One byte longer than the firmware field, so the copy is terminated even when the field is
    // full.
    char fw_raw[sizeof dev->DeviceNodeProperty.FirmwareVersion + 1] = {0};
    char fw[sizeof fw_raw] = {0};
    memcpy(fw_raw, dev->DeviceNodeProperty.FirmwareVersion, sizeof dev->DeviceNodeProperty.FirmwareVersion);
    CleanStr(fw_raw, fw);
    const uint32_t kind = CoreGetKZPType(dev);
    bool fcoe = isFCoECNA(dev) != 0;
    // For these two kinds the firmware decides as well; if it lacks support, the run falls back to
    // the FC form with its polls, columns and files.
    if (fcoe && (kind == 13 || kind == 15))
        fcoe = isFCoELinkStatsSupport(fw) != 0;
    char serial[32] = {0};
    GetAdapterSerialNo(dev, serial);
    // The second source is asked only when the first gives no usable serial number, as the text
    // becomes part of the log file name.
    if (serial[0] == '\0' || strcmp(serial, "N/A") == 0)
        GetAdapterSerialNoFromAPIs(dev, serial);
    const uint32_t port_index = GetPortIndex(dev);
    if (bXmlOutPut == 0) {
        PrintUserDataForLinkStatus();
    } else {
        // With bAllInformation set, neither the main header nor the closing at the end is written
        // here. Both tests must agree to keep the document balanced.
        if (bAllInformation == 0)
            XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    }
    // Zero is kept and means polling until the abort key. Negative values give 10, and anything
    // above 256 is cut to 256, so 1000 becomes 256.
    int32_t polls = GetLinkStatusUserConfig("AP", nullptr);
    if (polls < 0)
        polls = 10;
    if (polls > 256)
        polls = 256;
    int32_t rate = GetLinkStatusUserConfig("SR", nullptr);
    if (rate < 0)
        rate = 5;
    const uint32_t key = GetAsciiAbortConfigKey(nullptr);
    char stamp[64] = {0};
    {
        time_t now = time(nullptr);
        struct tm t;
        if (localtime_r(&now, &t) != nullptr)
            strftime(stamp, sizeof stamp, "%m%d%Y%H%M%S", &t);
    }
    // Log files, named from the user's base name and the adapter's texts.
    std::string port_file, target_file;
    bool logging = false;
    char lf[260] = {0};
    GetLinkStatusUserConfig("LF", lf);
    // The name ends at the first blank or tab: "poll log" gives "poll". An empty name or "N/A"
    // turns logging off.
    std::string base(lf, strcspn(lf, " \t"));
    if (!base.empty() && strcasecmp(base.c_str(), "N/A") != 0) {
        char name[260];
        core_copy(name, sizeof name, base.c_str());
        GetFileNameNoExtension(name, sizeof name);
        const std::string model = name_part(dev->DeviceNodeProperty.Model, sizeof dev->DeviceNodeProperty.Model);
        const std::string sn = name_part(serial, sizeof serial);
        char buf[1024];
        snprintf(buf, sizeof buf, "%s_%s_%s_port_%d_%s.%s", name, model.c_str(), sn.c_str(), (int)port_index, stamp, "csv");
        port_file = buf;
        // The setting now holds the generated name, so GetLinkStatusUserConfig gives that from
        // here on and not the user's text.
        AddUserDataForLinkStatus("LF", port_file.c_str());
        // Without targets target_file stays empty, which is the sign used below to skip both its
        // header and its rows.
        if (dev->TargetHead != nullptr) {
            snprintf(buf, sizeof buf, "%s_%s_%s_%s_%s.%s", port_file.c_str(), model.c_str(), sn.c_str(), "targets", stamp,
                     "csv");
            target_file = buf;
        }
        logging = true;
        const char *port_header = fcoe ? "Time,WWPN,Link Failure,VirtLink Failure,Frame Check,Symbol Error"
                                       : "Time,WWPN,Link Failure,Loss of Sync,Loss of Signal,Invalid CRC,Primity Sequence "
                                         "Protocol Error,Invalid Trans Word";
        const char *target_header = "Time,WWPN,Link Failure,Loss of Sync,Loss of Signal,Invalid CRC,Primity Sequence "
                                    "Protocol Error,Invalid Trans Word";
        for (int i = 0; i < 2; i++) {
            const std::string &path = i == 0 ? port_file : target_file;
            if (path.empty())
                continue;
            FILE *f = open_or_say(path.c_str(), true);
            // A file that cannot be opened does not stop the run; each poll tries again to write
            // its rows.
            if (f == nullptr)
                continue;
            DisplayAdapterHostInfo(dev, f);
            fprintf(f, "%s\n", i == 0 ? port_header : target_header);
            fclose(f);
        }
    }

    int32_t done = 0;
    for (;;) {
        LinkStatusEntry *list = fcoe ? GetFCoELinkStatus(dev) : GetLinkStatus(dev);
        if (logging) {
            if (fcoe) {
                ExportFcoeHBALinkStatusResultToCsvFile(list, port_file.c_str());
                if (!target_file.empty())
                    ExportFcoeTargetLinkStatusResultToCsvFile(list, target_file.c_str());
            } else {
                ExportFcHBALinkStatusResultToCsvFile(list, port_file.c_str());
                if (!target_file.empty())
                    ExportFcTargetLinkStatusResultToCsvFile(list, target_file.c_str());
            }
        }
        if (bXmlOutPut != 0) {
            if (fcoe)
                XML_EmitFCoELinkStatusResult(dev, list, 0, 0);
            else
                XML_EmitLinkStatusResult(dev, list, 0, 0);
        } else if (fcoe) {
            PrintFCoELinkStatusResult(dev, list);
        } else {
            PrintLinkStatusResult(dev, list);
        }
        // Released each round after it has been logged and shown. The baseline entries are
        // separate copies and live on.
        FreeLinkStatusResultList(list);
        // Moves past 1, so the following polls compare with the baseline instead of recording it
        // again.
        g_iteration++;
        done++;
        bool stop = false, keyed = false;
        // Only the abort key ends a run without a poll count: the end of
        // input stands for it there, and is no key in a counted run.
        int32_t c = kb_key(polls == 0 ? (int32_t)key : CORE_NO_KEY);
        if (c != CORE_NO_KEY) {
            keyed = true;
            if ((uint32_t)c == key) {
                // This loop ends through stop; the global flag also makes a poll running elsewhere
                // at that moment drop its target entries.
                g_bStopLinkStatus = 1;
                stop = true;
                if (polls > 1)
                    OSSSleep((uint32_t)rate);
            } else if (c == 'r' || c == 'X') {
                g_resetCurrent = 1;
                g_refreshCurrent = g_refreshTotal = 0;
                ResetLinkStatus(dev);
            } else if (c == 'C' || c == 'c') {
                g_refreshCurrent = 1;
                g_refreshTotal = 0;
                if (polls == 0)
                    g_resetCurrent = 0;
                ResetLinkStatus(dev);
            } else if (c == 'T' || c == 't') {
                g_refreshTotal = 1;
                g_refreshCurrent = 0;
                if (polls == 0)
                    g_resetCurrent = 0;
                // Old baselines must go before the next poll appends new ones at the tail, because
                // find_in would keep returning the older entry.
                DeleteAllDevicesInLinkStatusList();
                FreeLinkStatusResultList(g_pLinkStatusSavedList);
                g_pLinkStatusSavedList = nullptr;
                ResetLinkStatus(dev);
            } else {
                WEXOLogMessage(CORE_MSG_DEBUG, "ASCII Key No: %d\n", c);
                // An unknown key counts as no key, so in a run without a poll count the normal
                // pause still follows.
                keyed = false;
            }
            // Drops input typed ahead, so a held key acts once instead of once per poll.
            tcflush(0, TCIFLUSH);
        }
        if (stop)
            break;
        if (polls > 0) {
            // Checked before the pause, so ten polls have nine pauses between them and none after
            // the last.
            if (done >= polls)
                break;
            OSSSleep((uint32_t)rate);
        } else if (!keyed) {
            OSSSleep((uint32_t)rate);
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "\n\nStartGetLinkStatus: Finished %d iterations in %.0f second(s)...", (int)g_iteration,
                   (double)(diag_now_ms() - start) / 1000.0);
    if (bXmlOutPut != 0 && bAllInformation == 0) {
        XML_EmitHBAHeaderFooter(nullptr, 0, 1);
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    }
    PrintDisableDiagDeviceList();
    diag_restore_terminal();
    // Comes last because the summary line above still needs g_iteration.
    end_run();
    return 0;
}

namespace {
// Passes on the result of the run: 8 without a device, otherwise 0.
uint32_t link_status_thread(CoreDevice *dev) { return StartGetLinkStatus(dev); }
} // namespace

ZC_EXPORT void CreateThreadForLinkStatus(CoreDevice *dev)
{
    diag_run_test_thread("CreateThreadForLinkStatus", false, link_status_thread, dev, false);
}
