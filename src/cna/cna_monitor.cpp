// The converged statistics monitor of the command line: its four options,
// the display of one poll, and the monitor thread that polls at a set
// interval and reacts to single keys while the command's thread waits.
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../config/config.h"
#include "../diag/diag.h"
#include "cna.h"
#include "cna_text.h"

// Shows converged-port statistics on a second thread while the command's thread waits on a
// condition. CreateThreadForCnaStatistics takes the terminal attributes, starts the monitor, waits
// for g_ended, joins the thread and puts the terminal back. The options are kept as text in this
// table and are parsed once when the monitor starts, so they must be set before that. Each pass
// then either handles a key or sleeps and polls, and shows the latest sample. Keys act through
// StatDisplayType and StatSortMode, and a sample reaches the printing code through globals that
// are filled under the statistics lock for one display.
CnaStatConfigEntry UserDceStatConfig[4] = {
    {"AutoPoll", "AP", "10"},
    {"SetRate", "SR", "5"},
    {"LogToFile", "LF", "N/A"},
    {"Details", "DT", "0"},
};

// Starts at 1 and grows after each pass of an endless run; a counted run leaves it at 1.
uint64_t g_IterationCount = 0;
// Set once a baseline has been taken, so that leaving the baseline display and coming back keeps
// the same reference. Each start of the monitor clears it.
uint32_t g_AlreadyPreservedBaseLine = 0;
// baseTime and startTime belong to the baseline and previous samples and are set together with
// them; endTime is the moment of the latest pass.
time_t baseTime = 0, startTime = 0, endTime = 0;
double elapseTime = 0;

namespace {

// 1 while PrintCnaStatisticsInfo is at work, for callers of IsPrintingCnaStatistics.
uint32_t g_printing = 0;

// The end of the monitor, told to the waiting command: the flag keeps a
// signal that comes before the wait.
pthread_mutex_t g_endMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_endCondition = PTHREAD_COND_INITIALIZER;
// Read and written under g_endMutex. It is cleared before a thread is created, or the end of an
// earlier run would satisfy the next wait at once.
bool g_ended = false;

// Each way out of StartGetCnaStatisticsData has to come through here, since the waiting command
// has no time limit.
void signal_end()
{
    pthread_mutex_lock(&g_endMutex);
    g_ended = true;
    pthread_cond_signal(&g_endCondition);
    pthread_mutex_unlock(&g_endMutex);
}

const char *const kHelp1 = "General keyboard shortcuts:\n      A     - Change details display to Absolute\n      R "
                           "    - Change details display to Rate Per Second\n      B     - Change details display to "
                           "Baseline\n      C     - Clear Baseline";
const char *const kHelp2 = "      [     - Ascending sort by Names\n      ]     - Descending sort by Names\n      {     - "
                           "Ascending sort by Values\n      }     - Descending sort by Values\n      ENTER     - Cancel "
                           "the current task";

// Case does not matter and the alias is as good as the name: "autopoll" and "ap" both find the
// first entry. A null name matches nothing.
bool named(const CnaStatConfigEntry &e, const char *name)
{
    return name != nullptr && (strcasecmp(e.Name, name) == 0 || strcasecmp(e.Alias, name) == 0);
}

// Reads the stored text as a decimal number: "10" gives 10, and text without leading digits, such
// as "N/A", gives 0.
int32_t option(const char *name)
{
    char value[260] = "";
    GetCNAStatisticsUserConfig(name, value);
    return (int32_t)strtol(value, nullptr, 10);
}

// The text from ctime_r ends with its own newline, which the timing display prints along with it.
std::string when(time_t t)
{
    char text[64] = "";
    ctime_r(&t, text);
    return text;
}

// The monitor's samples and rows, handed to the statistics state for one
// query or display at a time under the statistics lock.
struct Samples {
    // Owned by this struct and freed by its destructor. Pass it by reference: a copy would free
    // the same buffers a second time.
    uint8_t *current = nullptr, *previous = nullptr, *baseline = nullptr;
    Sorted64BitStatEntry *rows = nullptr;
    uint16_t count = 0;

    // Tries all four allocations before checking them; after a partial failure the destructor
    // frees whatever was obtained.
    bool allocate()
    {
        current = static_cast<uint8_t *>(CoreZMalloc(CNA_STAT_BUFFER_SIZE));
        previous = static_cast<uint8_t *>(CoreZMalloc(CNA_STAT_BUFFER_SIZE));
        baseline = static_cast<uint8_t *>(CoreZMalloc(CNA_STAT_BUFFER_SIZE));
        // The row count has to be known first, because it sizes the row table and later bounds the
        // printing loop.
        count = GetCnaStatMaxFieldNum(DCE_64BitStatTable);
        rows = static_cast<Sorted64BitStatEntry *>(CoreZMalloc((uint64_t)count * sizeof(Sorted64BitStatEntry)));
        return current != nullptr && previous != nullptr && baseline != nullptr && rows != nullptr;
    }
    ~Samples()
    {
        for (void *p : {(void *)current, (void *)previous, (void *)baseline, (void *)rows})
            if (p != nullptr)
                CoreFree(p);
    }
};

// Lends the samples to the statistics globals for the lifetime of the object. show() creates one
// around a single display.
class Published {
  public:
    explicit Published(const Samples &s)
    {
        g_pCurrentStatBuffer = s.current;
        g_pPreviousRateStatBuffer = s.previous;
        g_pBaseLineStatBuffer = s.baseline;
        g_pSorted64BitStatTable = s.rows;
        g_MaxStatEntryNum = s.count;
        // Selects the 64-bit branch in PrintCnaStatisticsInfo, matching the type of the rows
        // published here.
        g_IsUsing32BitStatField = 0;
    }
    ~Published()
    {
        // Takes the pointers back before the lock is released, so the globals do not outlive the
        // loan and the table printers find null and print nothing.
        g_pCurrentStatBuffer = g_pPreviousRateStatBuffer = g_pBaseLineStatBuffer = nullptr;
        g_pSorted64BitStatTable = nullptr;
        g_MaxStatEntryNum = 0;
    }

  private:
    // As a member it is built before the constructor's body and destroyed after the destructor's
    // body, so the globals are both set and cleared under the lock.
    CnaStatisticsGuard lock_;
};

// Holds the lock for the query alone; it is released before show() takes it again.
uint32_t query(CoreDevice *dev, const Samples &s)
{
    CnaStatisticsGuard lock;
    return GetCnaStatisticsInfo(dev, s.current, CNA_STAT_BUFFER_SIZE);
}

void show(CoreDevice *dev, const Samples &s)
{
    Published p(s);
    PrintCnaStatisticsInfo(dev, s.current, CNA_STAT_BUFFER_SIZE);
}

// The time and the copy are taken together so that the elapsed time shown fits the counters it is
// compared with.
void take_baseline(const Samples &s)
{
    baseTime = time(nullptr);
    memcpy(s.baseline, s.current, CNA_STAT_BUFFER_SIZE);
    g_AlreadyPreservedBaseLine = 1;
}

// Makes the current sample the start of a new rate interval, with its time.
void take_rate_start(const Samples &s)
{
    startTime = time(nullptr);
    memcpy(s.previous, s.current, CNA_STAT_BUFFER_SIZE);
}

// A key other than Enter.
void on_key(int c, const Samples &s)
{
    switch (c) {
    case 'A':
    case 'a': StatDisplayType = STAT_DISPLAY_ABSOLUTE; break;
    case 'R':
    case 'r':
        StatDisplayType = STAT_DISPLAY_RATE;
        // Restarts the interval at once, so the first rate display does not reach back to an older
        // sample.
        take_rate_start(s);
        break;
    case 'C':
    case 'c':
        // Clearing means taking the current sample as the new baseline. In the other displays the
        // key changes nothing.
        if (StatDisplayType == STAT_DISPLAY_BASELINE)
            take_baseline(s);
        break;
    case 'B':
    case 'b':
        if (StatDisplayType != STAT_DISPLAY_BASELINE) {
            StatDisplayType = STAT_DISPLAY_BASELINE;
            // The first switch takes a baseline. After B, A and B again the first one still
            // serves, and C is the way to renew it.
            if (g_AlreadyPreservedBaseLine == 0)
                take_baseline(s);
        }
        break;
    // The sort keys set the mode only; the rows are sorted anew when the same pass shows them.
    case '[': StatSortMode = STAT_SORT_NAME_UP; break;
    case ']': StatSortMode = STAT_SORT_NAME_DOWN; break;
    case '{': StatSortMode = STAT_SORT_VALUE_UP; break;
    case '}': StatSortMode = STAT_SORT_VALUE_DOWN; break;
    case '|': StatSortMode = STAT_SORT_TABLE; break;
    default: break;
    }
}

// One pass of the poll loop; false when Enter ended the monitor. The end
// of input counts as Enter in a run without a count (nothing else ends
// it) and as no key in a counted one.
bool pass(CoreDevice *dev, const Samples &s, int32_t rate, bool endless, uint32_t *status)
{
    // Done before the poll, while current still holds the last sample. With an interval of 5
    // seconds the next display then compares two samples about 5 seconds apart.
    if (StatDisplayType == STAT_DISPLAY_RATE)
        take_rate_start(s);
    // Covers a run that starts in the baseline display through the Details option, where no key
    // has taken a baseline.
    if (StatDisplayType == STAT_DISPLAY_BASELINE && g_AlreadyPreservedBaseLine == 0)
        take_baseline(s);
    // The argument is what the end of input is to count as.
    int32_t c = kb_key(endless ? '\n' : CORE_NO_KEY);
    if (c != CORE_NO_KEY) {
        if (c == '\n' || c == '\r') {
            g_bStopMonitoring = 1;
            return false;
        }
        on_key(c, s);
        // Drops input typed meanwhile, so a key held down does not queue up a row of passes. A key
        // pass makes no query and shows the sample already held.
        tcflush(0, TCIFLUSH);
    } else {
        // A failed poll waits a second at least: no spin at a rate of 0.
        OSSSleep(rate > 0 ? (uint32_t)rate : (*status != 0 ? 1 : 0));
        *status = query(dev, s);
    }
    endTime = time(nullptr);
    // A failed poll shows nothing and asks for a stop, yet the pass returns true; the loops of
    // StartGetCnaStatisticsData decide what follows.
    if (*status != 0)
        g_bStopMonitoring = 1;
    else
        show(dev, s);
    return true;
}

void *monitor_thread(void *arg)
{
    uint32_t st = StartGetCnaStatisticsData(static_cast<CoreDevice *>(arg));
    return reinterpret_cast<void *>((uintptr_t)st);
}

} // namespace

// The result, 0 to 3, is the index ValidateCNAStatisticsParamValue expects. The value for an
// unknown name lands in that function's default case and gives 52.
ZC_EXPORT uint32_t ValidateCNAStatisticsParamName(const char *name)
{
    for (uint32_t i = 0; i < 4; i++)
        if (named(UserDceStatConfig[i], name))
            return i;
    return 0xFFFFFFFFu;
}

// Returns 0 for a good value and 52 otherwise. The message is written for a value out of range; an
// unknown index leaves it untouched.
ZC_EXPORT uint32_t ValidateCNAStatisticsParamValue(uint32_t index, uint32_t value, char *message, uint32_t size)
{
    if (message == nullptr)
        return 52;
    const char *text = nullptr;
    switch (index) {
    case 0:
        if (value > 256)
            text = "Polling iteration value must be from 0 to 256. (0 = non-stop polling)!";
        break;
    case 1:
        // 0, 5 and 300 pass; 4 and 301 are refused.
        if (value != 0 && (value < 5 || value > 300))
            text = "Polling time interval must be 0 or between 5 and 300 seconds!";
        break;
    case 2: break;
    case 3:
        if (value > 2)
            text = "Incorrect statistics detail type!";
        break;
    default: return 52;
    }
    if (text == nullptr)
        return 0;
    // With a size of 0 nothing is written but the result is still 52; a short buffer gets a cut,
    // terminated text.
    if (size > 0)
        snprintf(message, size, "%s", text);
    return 52;
}

// Stores the text unchecked, cut to the size of the field, so range checks must come before. An
// unknown name changes nothing.
ZC_EXPORT void AddUserDataForCNAStatistics(const char *name, const char *value)
{
    if (value == nullptr)
        return;
    for (CnaStatConfigEntry &e : UserDceStatConfig)
        if (named(e, name))
            snprintf(e.Value, sizeof e.Value, "%s", value);
}

// The caller's buffer must be as large as the entry's Value field, whatever the text's length.
// Returns the length, or -1 for an unknown name or a null buffer.
ZC_EXPORT int32_t GetCNAStatisticsUserConfig(const char *name, char *out)
{
    int32_t n = -1;
    for (const CnaStatConfigEntry &e : UserDceStatConfig)
        if (named(e, name) && out != nullptr) {
            snprintf(out, sizeof e.Value, "%s", e.Value);
            n = (int32_t)strlen(out);
        }
    return n;
}

ZC_EXPORT const char *TranslateStatsDisplayTypeToString(const char *text)
{
    if (text == nullptr)
        return "Absolute";
    long v = strtol(text, nullptr, 10);
    // "1" gives Rate and "2" Baseline; other text, "7" or "N/A" for example, falls back to
    // Absolute.
    return v == 1 ? "Rate" : v == 2 ? "Baseline" : "Absolute";
}

ZC_EXPORT void PrintUserDataForCNAStatistics(void)
{
    cna_dashes(35);
    cna_print("DCE Statistics Settings");
    cna_dashes(35);
    for (int i = 0; i < 4; i++) {
        const CnaStatConfigEntry &e = UserDceStatConfig[i];
        // The fourth entry holds a number that is shown as a word; the others print as stored.
        cna_print(cfg_format("%s (%s): %s", e.Name, e.Alias, i == 3 ? TranslateStatsDisplayTypeToString(e.Value) : e.Value));
    }
}

ZC_EXPORT uint32_t IsPrintingCnaStatistics(void) { return g_printing; }

ZC_EXPORT void PrintCnaStatisticsTiming(void)
{
    // An absolute display has no interval to report.
    if (StatDisplayType != STAT_DISPLAY_RATE && StatDisplayType != STAT_DISPLAY_BASELINE)
        return;
    bool rate = StatDisplayType == STAT_DISPLAY_RATE;
    time_t from = rate ? startTime : baseTime;
    cna_dashes(41);
    cna_print(rate ? "Timing - Rate (per second)" : "Timing - Baseline");
    cna_dashes(41);
    cna_print(cfg_format("Start Time: %s ", when(from).c_str()));
    cna_print(cfg_format("End Time  : %s", when(endTime).c_str()));
    elapseTime = difftime(endTime, from);
    cna_print(cfg_format("Total Time: %.0f second(s)", elapseTime));
    cna_print("-----------------------------------------\n");
}

ZC_EXPORT void PrintCnaSortedStatTable(void)
{
    // Without a published table the loop ends before its first row.
    for (uint16_t i = 0; g_pSorted64BitStatTable != nullptr && i < g_MaxStatEntryNum; i++) {
        const Sorted64BitStatEntry &r = g_pSorted64BitStatTable[i];
        if (bXmlOutPut != 0)
            cna_print(cfg_format("\t<%38s> %llu </%38s>\n", r.Name, (unsigned long long)r.Value, r.Name));
        else
            cna_print(cfg_format("%38s: %llu \n", r.Name, (unsigned long long)r.Value));
    }
}

ZC_EXPORT void PrintCna32BitSortedStatTable(void)
{
    for (uint16_t i = 0; g_pSorted32BitStatTable != nullptr && i < g_MaxStatEntryNum; i++) {
        const Sorted32BitStatEntry &r = g_pSorted32BitStatTable[i];
        if (bXmlOutPut != 0)
            cna_print(cfg_format("\t<%38s> %u </%38s>\n", r.Name, r.Value, r.Name));
        else
            cna_print(cfg_format("%38s: %u\n", r.Name, r.Value));
    }
}

// The row tables and their count must already be in the globals; the monitor sees to that through
// Published.
ZC_EXPORT void PrintCnaStatisticsInfo(CoreDevice *dev, const uint8_t *buffer, uint32_t size)
{
    g_printing = 1;
    // The order matters: the rows are filled from the buffer, then sorted, then printed. Both
    // output forms share it.
    auto table = [&]() {
        if (g_IsUsing32BitStatField != 0) {
            LoadCna32BitStatTableStructure(buffer, size, DCE_32BitStatTable);
            SortCna32BitStatTable();
            PrintCna32BitSortedStatTable();
        } else {
            LoadCnaStatTableStructure(buffer, size, DCE_64BitStatTable);
            SortCnaStatTable();
            PrintCnaSortedStatTable();
        }
    };
    // The XML form leaves out the timing block and the keyboard help.
    if (bXmlOutPut != 0) {
        XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
        table();
        XML_EmitHBAFooter(dev);
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    } else {
        cna_dashes(61);
        cna_print(cfg_format("DCE Statistics Details for CNA %u (%s)", dev != nullptr ? dev->DeviceInstance : 0,
                             cna_label(dev).c_str()));
        cna_dashes(61);
        PrintCnaStatisticsTiming();
        table();
        cna_dashes(61);
        cna_print(kHelp1);
        cna_print(kHelp2);
        cna_dashes(61);
    }
    g_printing = 0;
    cna_print("\n");
}

ZC_EXPORT uint32_t StartGetCnaStatisticsData(CoreDevice *dev)
{
    g_IterationCount = 1;
    g_AlreadyPreservedBaseLine = 0;
    g_bStopMonitoring = 0;
    uint32_t status = 0;
    if (dev == nullptr) {
        // The waiting command must be released here too, or it would wait forever.
        signal_end();
        return 0;
    }
    // Read once per run; from here on the keys change the display type.
    StatDisplayType = (uint32_t)option("Details");
    int32_t polls = option("AutoPoll");
    int32_t rate = option("SetRate");
    {
        // This scope ends before signal_end(), so the buffers are freed before the command goes
        // on.
        Samples s;
        if (!s.allocate()) {
            diag_restore_terminal();
            status = CORVO_ST_NO_MEMORY;
        } else {
            // Gives both intervals a valid start before the first sample arrives.
            baseTime = startTime = time(nullptr);
            status = query(dev, s);
            // A failed first query shows the buffer once and ends the run without entering a poll
            // loop.
            if (status != 0) {
                diag_restore_terminal();
                WEXOLogMessage(CORE_MSG_DEBUG, "StartGetCnaStatisticsData*: GetCnaStatisticsInfo return %d",
                               (int32_t)status);
                show(dev, s);
            } else {
                if (polls == 0) {
                    for (;;) {
                        if (!pass(dev, s, rate, true, &status))
                            break;
                        g_IterationCount++;
                        // A stop request alone does not end an endless run: a key must be waiting
                        // as well. Enter read by pass() ends it directly.
                        if (g_bStopMonitoring != 0 && kbhit() != 0)
                            break; // the key stays unread
                    }
                } else {
                    // Counts passes, not polls: with 10 set, three key presses leave seven passes
                    // that poll.
                    for (int32_t i = 0; i < polls && g_bStopMonitoring == 0; i++)
                        if (!pass(dev, s, rate, false, &status) || status != 0)
                            break;
                }
                cna_print("\n");
            }
        }
    }
    g_bStopMonitoring = 0;
    // Told last: nothing of the monitor runs after the command goes on.
    signal_end();
    return status;
}

ZC_EXPORT uint32_t CreateThreadForCnaStatistics(CoreDevice *dev)
{
    if (get_terminfo() != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to get terminal attribute!");
    pthread_mutex_lock(&g_endMutex);
    // Must precede pthread_create, since a short monitor can end before this thread reaches its
    // wait.
    g_ended = false;
    pthread_mutex_unlock(&g_endMutex);
    pthread_t thread;
    int rc = pthread_create(&thread, nullptr, monitor_thread, dev);
    if (rc == 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "CreateThreadForCnaStatistics: pthread_create OK.");
    else if (rc == EAGAIN)
        WEXOLogMessage(CORE_MSG_DEBUG, "CreateThreadForCnaStatistics: pthread_create failed (%d) (insufficient resources)", rc);
    else if (rc == EINVAL)
        WEXOLogMessage(CORE_MSG_DEBUG, "CreateThreadForCnaStatistics: pthread_create failed (%d) (invalid arguments)", rc);
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "CreateThreadForCnaStatistics: pthread_create failed (%d) (unknown error)", rc);
    // Without a thread nobody would signal, so the wait is skipped.
    if (rc == 0) {
        pthread_mutex_lock(&g_endMutex);
        // The loop covers spurious wakeups, and a monitor that has already ended is not waited
        // for.
        while (!g_ended)
            pthread_cond_wait(&g_endCondition, &g_endMutex);
        pthread_mutex_unlock(&g_endMutex);
        // The signal comes from inside the thread, so the join is what makes sure it has really
        // finished.
        pthread_join(thread, nullptr);
    }
    if (restore_terminfo() != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to restore terminal attribute!");
        // Line mode with echo, set directly rather than through a shell.
        diag_restore_terminal();
        struct termios t;
        // The fallback counts as successful if the terminal now reports both line mode and echo.
        return tcgetattr(0, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) ? 0 : CORE_FAIL;
    }
    return 0;
}
