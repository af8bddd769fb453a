// Start-up and shutdown of a command-line run, its signal handling, and the
// polling loop that fetches adapter events and reports configuration
// changes to the interactive user.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "../cli/state/option_state.h"
#include "core.h"

// Brings the adapter stack up and down for a command-line run and polls the adapters for events.
// CmdInit does the start-up on the calling thread, while initialize also starts a thread that
// enters pollingEvents through MenuInit if events are enabled. Each pass of that loop works inside
// the OS layer's critical section and turns the results of handleAEN and the port check into
// g_localConfigChange and a printed notice. Signals travel through a pipe to a watcher thread,
// where termination_handler runs cleanup and exits. g_ResourcesDeallocated keeps cleanup from
// releasing things twice.
uint32_t g_localConfigChange = 0;
uint32_t g_rebuildDBRequest = 0;
uint16_t g_lastAenCode = 0;
// Nonzero until the first loop pass ends. Changes found in that pass count as the starting state
// and are not reported.
uint32_t g_firstPollPass = 1;
uint32_t g_ResourcesDeallocated = 0;
uint32_t g_signalHandlerInProgress = 0;
uint32_t g_bIsIA64Host = 0;
uint32_t g_MacOSXi386 = 0;
pthread_t g_coreLoopThreadHandle;
pthread_mutex_t g_mainWaitConditionMutex = PTHREAD_MUTEX_INITIALIZER;
// Shared with the running diagnostic test: termination_handler waits for 1 and then stores 3.
// Being volatile, it is read afresh on each turn of that wait.
volatile uint32_t g_DiagState = 1;

static uint32_t g_Initialized = 0;
static bool g_aenThreadStarted = false;

// The signal handler only hands the signal to a watcher thread, which
// runs the shutdown outside the signal context.
static int g_signalPipe[2] = {-1, -1};

// Blocks in read until on_signal writes a signal number. A write this small to a pipe is atomic,
// so whole integers arrive. termination_handler ends in exit, so the loop goes on only after an
// interrupted or short read; end of pipe or another error ends the thread.
static void *signal_watcher(void *)
{
    for (;;) {
        int sig = 0;
        ssize_t n = read(g_signalPipe[0], &sig, sizeof(sig));
        if (n == (ssize_t)sizeof(sig))
            termination_handler(sig);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n <= 0)
            return nullptr;
    }
}

// Keeps to write, which may be called in a signal handler, unlike logging or allocation. errno is
// saved because the handler can run between a failing call and the code that inspects its errno.
static void on_signal(int sig)
{
    int saved = errno;
    if (g_signalPipe[1] >= 0)
        (void)!write(g_signalPipe[1], &sig, sizeof(sig));
    errno = saved;
}

static void install_signals(void)
{
    // Pipe and watcher are made once; a later call finds the descriptor set and only installs the
    // handlers again. If the pipe cannot be made, the write end stays -1 and on_signal drops the
    // signal.
    if (g_signalPipe[0] < 0 && pipe2(g_signalPipe, O_CLOEXEC) == 0) {
        pthread_t t;
        if (pthread_create(&t, nullptr, signal_watcher, nullptr) == 0)
            pthread_detach(t);
    }
    for (int sig : {SIGINT, SIGHUP, SIGTERM}) {
        struct sigaction sa, old;
        memset(&sa, 0, sizeof(sa));
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &old);
        // A signal the parent left ignored, as nohup does with SIGHUP, goes back to being ignored,
        // so such a run outlives its terminal.
        if (old.sa_handler == SIG_IGN)
            signal(sig, SIG_IGN);
    }
    // A write to a closed pipe then fails with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
}

// Does the start-up in sequence on the calling thread and does not itself enter the polling loop.
// The order from CoreInitialize through OSSPostInitializeDevices and BuildWEXODevices to
// CoreInitializeTargets matches CreateInitializeStatusThread, so a change to one sequence should
// be weighed for the other.
ZC_EXPORT void CmdInit(int32_t argc, char **argv)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "CmdInit: Starting initialization...");
    install_signals();
    // Only a warning, because standard input may be a file or pipe, which has no terminal
    // attributes, and the run can go on without them.
    if (get_terminfo() != 0)
        WEXOLogMessage(CORE_MSG_WARNING, "CmdInit: Unable to get terminal attribute!");
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOOSSInitialize: Starting initialization...");
    OSSInitialize(argc, argv);
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOOSSInitialize: OSSInitialize completed.");
    CoreInitialize();
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOOSSInitialize: CoreInitialize completed.");
    CoreInitializeDevices();
    WEXOLogMessage(CORE_MSG_DEBUG, "CoreOSSInitializeDevices completed.");
    OSSPostInitializeDevices();
    WEXOLogMessage(CORE_MSG_DEBUG, "OSSPostInitializeDevices completed.");
    OSSUpdateCoreDevices();
    WEXOLogMessage(CORE_MSG_DEBUG, "OSSUpdateCoreDevices completed.");
    WEXOSetEDiffConfigPath();
    getHostSystemType();
    WEXOGetFabricScanningOption();
    BuildWEXODevices();
    WEXOLogMessage(CORE_MSG_DEBUG, "BuildWEXODevices completed.");
    CoreInitializeTargets();
    WEXOLogMessage(CORE_MSG_DEBUG, "CoreInitializeTargets completed.");
    g_bIsIA64Host = isHostSystemType("ia64");
    WEXOLogMessage(CORE_MSG_DEBUG, "CmdInit completed.");
}

// Takes the value pthread_create returned, since that function hands back its error number rather
// than setting errno. It only logs; callers go on.
static void log_create(const char *prefix, int rc)
{
    if (rc == 0)
        return;
    const char *why = rc == EAGAIN ? "insufficient resources" : rc == EINVAL ? "invalid arguments" : "unknown error";
    WEXOLogMessage(CORE_MSG_DEBUG, "%spthread_create failed (%d) (%s)", prefix, rc, why);
}

static void *menu_thread(void *)
{
    MenuInit();
    return nullptr;
}

// The new thread runs MenuInit, which stays in the polling loop while events are enabled, and this
// thread meanwhile builds the devices. If the thread cannot be created, that is logged and the
// device start-up still takes place.
ZC_EXPORT void CreateInitializeStatusThread(void)
{
    int rc = pthread_create(&g_coreLoopThreadHandle, nullptr, menu_thread, nullptr);
    WEXOLogMessage(CORE_MSG_DEBUG, "pthread_create returns %d.", rc);
    log_create("", rc);
    CoreInitialize();
    CoreInitializeDevices();
    OSSPostInitializeDevices();
    getHostSystemType();
    WEXOGetFabricScanningOption();
    BuildWEXODevices();
    CoreInitializeTargets();
    g_Initialized = 1;
    WEXOLogMessage(CORE_MSG_DEBUG, "g_Initialized=%d", g_Initialized);
}

ZC_EXPORT uint32_t initialize(int32_t argc, char **argv)
{
    install_signals();
    if (get_terminfo() != 0)
        WEXOLogMessage(CORE_MSG_WARNING, "Unable to get terminal attribute!");
    // Comes before any thread is started, because the loop asks OSSContinueCorePollingLoop before
    // its first pass.
    OSSInitCorePollingLoop();
    OSSInitialize(argc, argv);
    WEXOSetEDiffConfigPath();
    // Held across the whole device start-up, so a thread that takes this mutex, as aen_thread
    // does, waits until the devices are built.
    int rc = pthread_mutex_lock(&g_mainWaitConditionMutex);
    WEXOLogMessage(CORE_MSG_DEBUG, "initialize: pthread_mutex_lock returns %d", rc);
    CreateInitializeStatusThread();
    rc = pthread_mutex_unlock(&g_mainWaitConditionMutex);
    WEXOLogMessage(CORE_MSG_DEBUG, "initialize: pthread_mutex_unlock returns %d", rc);
    // The condition stays usable: the OS layer's polling start wakes it.
    WEXOLogMessage(CORE_MSG_DEBUG, "initialize: pthread_cond_destroy returns %d", 0);
    WEXOLogMessage(CORE_MSG_DEBUG, "initialize: pthread_mutex_destroy returns %d", 0);
    g_bIsIA64Host = isHostSystemType("ia64");
    return g_bIsIA64Host;
}

ZC_EXPORT void ShowProgressBar(void) {}

// With events enabled this does not return until the polling loop ends, which is why
// CreateInitializeStatusThread gives it a thread of its own.
ZC_EXPORT uint32_t MenuInit(void)
{
    if (CoreGetQuietMode() != 0)
        ShowProgressBar();
    if (WEXOPreferenceGetKeyValue("node.app.core.aen.enable", 0) != 0)
        startGetAenEvents();
    return 0;
}

ZC_EXPORT void WEXOOSSInitialize(void)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOOSSInitialize: Starting initialization...");
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOOSSInitialize: bOperateInQuietMode=%d", CoreGetQuietMode());
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOOSSInitialize: CoreInitialize completed.");
}

// Returns 0 only when this call did the release. A nonzero result means there was nothing to do:
// help, a parse error or the version option was given, or cleanup has already started.
ZC_EXPORT uint32_t cleanup(void)
{
    uint32_t front = bHelp | bParseErr | bGetAppVersion;
    if (front != 0)
        return front;
    if (g_ResourcesDeallocated != 0)
        return g_ResourcesDeallocated;
    // Set before the work, so that a later call, such as one from the signal watcher during a
    // normal shutdown, returns instead of releasing again.
    g_ResourcesDeallocated = 1;
    WEXOLogMessage(CORE_MSG_DEBUG, "Shutting Down...");
    // The loop is stopped first because its passes use the device list and handles that the next
    // steps take away. g_fp is closed last, so console messages can still reach the log file until
    // then.
    OSSStopCorePollingLoop();
    CoreUninitialize();
    WEXOLogMessage(CORE_MSG_DEBUG, "CoreUnintialize done...");
    OSSUninitialize();
    WEXOLogMessage(CORE_MSG_DEBUG, "OSSUninitialize done...");
    FreeMyDeviceList(1);
    WEXOLogMessage(CORE_MSG_DEBUG, "FreeMyDeviceList done...");
    WEXOLogMessage(CORE_MSG_DEBUG, "cleanup: g_ResourcesDeallocated = %d", g_ResourcesDeallocated);
    WEXOUnInitializeLogFile();
    return 0;
}

// What CmdInit opened, released as cleanup releases it, for a front end
// whose caller goes on or ends the process once the command is done: the
// devices closed (the last one unloads the access library, whose event
// thread stops with it), the SNIA library unloaded, the lists freed.
ZC_EXPORT void CmdRelease(void)
{
    // Unlike cleanup, this neither reads nor sets g_ResourcesDeallocated, does not stop the
    // polling loop and leaves the log file open. A cleanup called afterwards therefore still runs
    // its full sequence.
    CoreUninitialize();
    OSSUninitialize();
    FreeMyDeviceList(1);
    WEXOLogMessage(CORE_MSG_DEBUG, "CmdRelease done...");
}

// Runs on the watcher thread when a signal arrives, so it may log, sleep and take locks. It does
// not return: each path ends in exit.
ZC_EXPORT void termination_handler(int32_t sig)
{
    WEXOLogMessage(CORE_MSG_INFO, "Signal (%d) caught...", sig);
    if (g_signalHandlerInProgress != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Already raised signal (%d)...", sig);
    } else {
        g_signalHandlerInProgress = 1;
        // While a loopback or buffer test runs, shutdown waits for g_DiagState to be 1. A state of
        // 2 is moved to 1 here; another value is looked at every 10 ms until some other thread
        // stores 1, with no time limit. Storing 3 afterwards marks that the wait is over.
        if (bLoopBackTest != 0 || bReadWriteBufferTest != 0) {
            if (g_DiagState == 2)
                g_DiagState = 1;
            for (;;) {
                uint32_t s = g_DiagState;
                WEXOLogMessage(CORE_MSG_DEBUG, "Loop: g_DiagState=%d", s);
                if (s == 1)
                    break;
                core_sleep_us(10000);
            }
            g_DiagState = 3;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "Calling cleanup routine");
        if (g_ResourcesDeallocated == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "\nCTRL-C triggered - Cleanup() ...");
            cleanup();
        } else {
            WEXOLogMessage(CORE_MSG_DEBUG, "CtrlHandler: already called cleanup()!");
        }
    }
    for (int s : {SIGINT, SIGHUP, SIGTERM, SIGPIPE})
        signal(s, SIG_DFL);
    // The signal raised again stays pending on this thread until the end.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // raise sends the signal to this thread, so with the default action back in place it would end
    // the process before the terminal is restored; blocking it first prevents that. A further
    // signal from outside can still end the process through another thread.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    raise(sig);
    // The exit code reports the terminal restore, 0 or CORE_FAIL, and not the signal.
    uint32_t rc = restore_terminfo();
    WEXOLogMessage(CORE_MSG_DEBUG, "termination_handler: exit %d.", (int32_t)rc);
    tavpPrint("\n");
    exit((int)rc);
}

ZC_EXPORT uint32_t GetConfigChangeStatus(void) { return g_localConfigChange; }
ZC_EXPORT uint32_t getRebuildDBRequest(void) { return g_rebuildDBRequest; }

// Only leaves a request. The next pass of pollingEvents turns it into g_localConfigChange and
// clears it; ClearSingleRefresh withdraws it if no pass has taken it yet.
ZC_EXPORT uint32_t forceSingleRefresh(void)
{
    g_rebuildDBRequest = 1;
    return 0;
}

ZC_EXPORT uint32_t ClearSingleRefresh(void)
{
    g_rebuildDBRequest = 0;
    return 0;
}

namespace {
// The set bits are added to a device's pending state and the clear bits are then removed from it.
// The change flag marks events that make handleAEN ask for a rebuild.
struct AenRow {
    uint32_t code;
    const char *name;
    uint32_t set;
    uint32_t clear;
    bool change;
};
// Order within a batch matters: Link Down then Link Up gives 0x1, then (0x1 | 0x8) without 0x1, so
// 0x8; the reverse order ends at 0x9. Codes without a row, such as 7, get kUnknownAen.
const AenRow kAenRows[] = {
    {1, "Lip Occurred", 0x4, 0, false},   {2, "Link Up", 0x8, 0x1, false},  {3, "Link Down", 0x1, 0, true},
    {4, "Lip Reset Occurred", 0, 0, false}, {5, "SCR Update", 0x10, 0, true}, {6, "Device Update", 0x10, 0, true},
    {8, "FEC Active", 0x200, 0, false},   {9, "", 0x10000, 0, false},
};
const AenRow kUnknownAen = {0, "**Unknown**", 0, 0, false};

const AenRow &aen_row(uint32_t code)
{
    for (const AenRow &r : kAenRows)
        if (r.code == code)
            return r;
    return kUnknownAen;
}
} // namespace

// Returns true if at least one record calls for a rebuild. The caller provides 16 bytes for each
// record, up to the 64 that are read at most.
bool core_apply_aen_events(CoreDevice *dev, const uint8_t *records, uint32_t count)
{
    // 64 records of 16 bytes are exactly the 1024 bytes of handleAEN's buffer, so a larger count
    // would read past its end.
    if (count > 64) {
        WEXOLogMessage(CORE_MSG_DEBUG, "handleAEN: Device [%d-%s] ajusted count to 64", dev->DeviceInstance,
                       dev->DeviceNodeProperty.Model);
        count = 64;
    }
    bool change = false;
    uint32_t pending = 0;
    if (count > 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "handleAEN: HBA %d [%s] has (%d) events", dev->DeviceInstance,
                       dev->DeviceNodeProperty.Model, count);
        tavpPrint("");
    }
    for (uint32_t i = 0; i < count; i++) {
        uint32_t code;
        // Records are 16 bytes apart and only the first four are used, as the code in host byte
        // order. Copying them avoids an unaligned read.
        memcpy(&code, records + 16 * i, 4);
        const AenRow &r = aen_row(code);
        pending = (pending | r.set) & ~r.clear;
        // Stores the code of the matched row, so an unknown event leaves 0 here and not its raw
        // number.
        g_lastAenCode = (uint16_t)r.code;
        change = change || r.change;
        char line[256];
        snprintf(line, sizeof(line), "HBA %u-%s: Event[%u] (%s)", dev->DeviceInstance, dev->DeviceNodeProperty.Model,
                 i, r.name);
        tavpPrint(line);
    }
    // An empty batch, or one without state bits, leaves the device state alone. Link Down followed
    // by SCR Update gives pending 0x11, which is stored as 0x1011, since bit 0x1 brings 0x1000
    // with it. Bit 0x200 is taken out before storing.
    if (pending != 0 && pending != dev->DeviceState) {
        uint32_t state = pending;
        if (pending & 0x1)
            state |= 0x1000;
        state &= ~0x200u;
        dev->DeviceState = state;
        // The 0x8000 shown when bit 0x1 is clear belongs to this message only and is not stored.
        CoreLogMessage(CORE_MSG_DEBUG, "handleAEN: Notification status Device[%d-%s] = [%04x]", dev->DeviceInstance,
                       dev->DeviceNodeProperty.Model, pending | ((pending & 0x1) ? 0x1000 : 0x8000));
    }
    return change;
}

// Asks each device with the event flag for its records and returns CORE_NEED_REBUILD if one of
// them had a change event. A failed query is printed and the walk goes on, so one adapter cannot
// hide the events of the others.
ZC_EXPORT uint32_t handleAEN(void)
{
    bool change = false;
    uint8_t records[1024];
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if ((d->DeviceCoreFlags & CORE_DEVFLAG_AEN_ENABLED) == 0) {
            CoreLogMessage(CORE_MSG_DEBUG, "handleAEN: Skipping Device [%d-%s] (AEN Unsupported)", d->DeviceInstance,
                           d->DeviceNodeProperty.Model);
            continue;
        }
        // The buffer is shared by all turns of the loop, so it is cleared to keep the previous
        // adapter's records out of this one's.
        memset(records, 0, sizeof(records));
        uint32_t count = 0;
        SDStatus st = SDGetAen(d->DeviceHandle, records, sizeof(records), &count);
        if (st != 0) {
            char line[256];
            snprintf(line, sizeof(line), "HBA %u-%s: Unable to complete query AEN (0x%x) (%s)", d->DeviceInstance,
                     d->DeviceNodeProperty.Model, st, SDGetErrorString(st));
            tavpPrint(line);
            continue;
        }
        if (core_apply_aen_events(d, records, count))
            change = true;
    }
    return change ? CORE_NEED_REBUILD : 0;
}

static void report_change(void)
{
    // Raised before the time is converted, so the flag is set even if no notice can be printed.
    g_localConfigChange = 1;
    time_t t = time(nullptr);
    struct tm tmv;
    if (localtime_r(&t, &tmv) == nullptr)
        return;
    char text[64] = {0};
    // asctime with the hour on a 12-hour clock.
    int hour = tmv.tm_hour % 12 == 0 ? 12 : tmv.tm_hour % 12;
    char stamp[32];
    strftime(stamp, sizeof(stamp), "%a %b %e ", &tmv);
    // Hours 0 and 12 both appear as 12, and 13 appears as 01. tm_year counts from 1900.
    snprintf(text, sizeof(text), "%s%02d:%02d:%02d %d", stamp, hour, tmv.tm_min, tmv.tm_sec, tmv.tm_year + 1900);
    char line[256];
    snprintf(line, sizeof(line), "\n%s: %s", text, "Change detected, please refresh current configuration.");
    tavpPrint(line);
}

// Runs until OSSContinueCorePollingLoop returns 0, then returns the latest event result. It needs
// a thread that has nothing else to do.
ZC_EXPORT uint32_t pollingEvents(void)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "pollingEvents: Enter");
    time_t interval = CoreGetPollingInterval();
    // Zero makes the first pass overdue whatever the usual interval, so the adapters are queried
    // at once.
    time_t last = 0;
    uint32_t aen = 0;
    while (OSSContinueCorePollingLoop() != 0) {
        time_t now = time(nullptr);
        OSSEnterCriticalSection();
        // This measures from the last poll, not the last beacon call. With an interval of 30, the
        // beacon is handled on each pass from 6 to 31 seconds after a poll, and the poll at 31
        // starts the count again.
        if (now - last > 5)
            CoreHandleTargetBeacon();
        // A forced refresh raises the change flag without printing a notice and skips the adapter
        // queries in this pass. It also restarts the interval.
        if (g_rebuildDBRequest != 0) {
            last = now;
            CoreLogMessage(CORE_MSG_DEBUG, "pollingEvents: Forcing rebuild device database...");
            g_localConfigChange = 1;
            g_rebuildDBRequest = 0;
        } else if (now - last > interval) {
            if (CoreGetSkipAen() != 0) {
                WEXOLogMessage(CORE_MSG_DEBUG, "pollingEvents: Skipping AEN");
                // Without this reset, a rebuild result from an earlier poll would be reported
                // again.
                aen = 0;
            } else {
                aen = handleAEN();
            }
            uint32_t port = CoreHandlePortStateChange();
            CoreHandleLunPathChange();
            CoreFOStopStatistics();
            bool change = aen == CORE_NEED_REBUILD || port == CORE_NEED_REBUILD;
            if (change && g_firstPollPass == 0)
                report_change();
            last = now;
        }
        OSSLeaveCriticalSection();
        // The pause lies outside the critical section, so other threads get a chance to enter
        // between passes.
        OSSSleep(1);
        g_firstPollPass = 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "pollingEvents() ending %d...", (int32_t)aen);
    return aen;
}

ZC_EXPORT uint32_t startGetAenEvents(void)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "startGetAenEvents: Enter...");
    uint32_t rc = pollingEvents();
    WEXOLogMessage(CORE_MSG_DEBUG, "startGetAenEvents: exit...");
    return rc;
}

static void *aen_thread(void *)
{
    // Tell the waiting starter that the loop runs.
    pthread_mutex_lock(&g_mainWaitConditionMutex);
    // Flag and broadcast happen under the mutex, so they cannot fall between the starter's test of
    // the flag and its wait.
    g_aenThreadStarted = true;
    pthread_cond_broadcast(&g_mainWaitCondition);
    pthread_mutex_unlock(&g_mainWaitConditionMutex);
    startGetAenEvents();
    return nullptr;
}

// Returns 0 even when no thread could be created; that failure shows only in the log. Once the
// thread exists, the call returns only after aen_thread has announced itself.
ZC_EXPORT uint32_t CreateGetAenThread(void)
{
    if (get_terminfo() != 0)
        WEXOLogMessage(CORE_MSG_WARNING, "CreateGetAenThread: Unable to get terminal attribute!");
    // Reset before the thread exists: a value left from an earlier call would end the wait too
    // soon, and a later reset could wipe out the new thread's mark.
    g_aenThreadStarted = false;
    int rc = pthread_create(&g_coreLoopThreadHandle, nullptr, aen_thread, nullptr);
    if (rc == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "CreateGetAenThread: pthread_create OK.");
        pthread_mutex_lock(&g_mainWaitConditionMutex);
        // The flag decides, not the wake-up, because a condition wait may return spuriously or be
        // woken by the OS layer. If the thread was faster, the wait is skipped.
        while (!g_aenThreadStarted)
            pthread_cond_wait(&g_mainWaitCondition, &g_mainWaitConditionMutex);
        pthread_mutex_unlock(&g_mainWaitConditionMutex);
    } else {
        log_create("CreateGetAenThread: ", rc);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "CreateGetAenThread: mutex_unlock!");
    WEXOLogMessage(CORE_MSG_DEBUG, "CreateGetAenThread: cond_destroy!");
    WEXOLogMessage(CORE_MSG_DEBUG, "CreateGetAenThread: mutex destroyed!");
    if (restore_terminfo() != 0) {
        WEXOLogMessage(CORE_MSG_WARNING, "CreateGetAenThread: Unable to restore terminal attribute!");
        // When the saved settings cannot be put back, line input and echo are switched on in the
        // current ones, so the user is not left with a terminal that hides typing.
        struct termios t;
        if (tcgetattr(0, &t) == 0) {
            t.c_lflag |= ICANON | ECHO;
            tcsetattr(0, TCSANOW, &t);
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "CreateGetAenThread: exit");
    return 0;
}
