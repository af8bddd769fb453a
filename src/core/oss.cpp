// The OS layer: start-up of the library's contact with the host (SNIA
// library reload, host identity, root check), the process-wide critical
// section, the polling-loop hooks and the host-information texts.
#include <ctype.h>
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <strings.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <time.h> // hbaapi.h needs struct tm
#include <hbaapi.h>

#include <fcm/seams.h>

#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "core.h"

uint32_t g_bOperateInQuietMode = 0;
char g_hostSystemType[64];
pthread_cond_t g_mainWaitCondition = PTHREAD_COND_INITIALIZER;
static pthread_mutex_t g_mainWaitMutex = PTHREAD_MUTEX_INITIALIZER;

static char g_configPath[256];
static char g_hostName[64];
static char g_hostVersion[64];
static char g_agentDescription[128];
static char g_agentVersion[128];
static pid_t g_ossPid;
// What the last load of the HBA API library answered for this build's
// access library: 0 when it loaded (or was not asked to).
static uint32_t g_hbaLibraryStatus = 0;
static pthread_mutex_t *g_ossCriticalSection;
static uint32_t g_pollingRun = 1;
static char g_hostSystemTypeCopy[128];
static char g_hostVersionCopy[128];

void core_sleep_us(unsigned long long usec) { fcm::sleep_us(usec); }

// Appends src to the 64-character OS type, keeping it within 63.
static void os_type_append(const char *src)
{
    s_strcat(g_hostSystemType, sizeof(g_hostSystemType), src);
}

ZC_EXPORT uint32_t OSSInitialize(int32_t argc, char **argv)
{
    memset(g_hostName, 0, sizeof(g_hostName));
    memset(g_hostSystemType, 0, sizeof(g_hostSystemType));
    memset(g_hostVersion, 0, sizeof(g_hostVersion));
    memset(g_agentDescription, 0, sizeof(g_agentDescription));
    memset(g_agentVersion, 0, sizeof(g_agentVersion));
    memset(g_configPath, 0, sizeof(g_configPath));

    g_bOperateInQuietMode = CoreGetQuietMode();
    CoreLogMessage(CORE_MSG_DEBUG, "g_bOperateInQuietMode=%d", g_bOperateInQuietMode);

    core_copy(g_configPath, sizeof(g_configPath), "/etc/");
    snprintf(g_agentDescription, sizeof(g_agentDescription), "Remote Agent for %s", "Linux");
    snprintf(g_agentVersion, sizeof(g_agentVersion), "%d.%02d.%04d%s", 1, 0, 1280, "-22");

    CorePreInitialize();

    g_bOperateInQuietMode = CoreGetQuietMode();
    CoreLogMessage(CORE_MSG_DEBUG, "g_bOperateInQuietMode=%d", g_bOperateInQuietMode);

    bool reload = true;
    if (argc >= 2 && argv != nullptr) {
        for (int32_t i = 1; i < argc; i++) {
            if (argv[i] == nullptr)
                continue;
            CoreLogMessage(CORE_MSG_DEBUG, "OSSInitialize: Cmd line option: %s\n", argv[i]);
            if (strcasecmp(argv[i], "-z") == 0 || strcasecmp(argv[i], "/z") == 0) {
                CoreLogMessage(CORE_MSG_DEBUG, "OSSInitialize: Not loading HBA library...");
                reload = false;
            }
        }
    }
    CoreLogMessage(CORE_MSG_DEBUG, "OSSInitialize: fabricScanningEnable = %d\n", CoreGetFabricScanning());

    g_hbaLibraryStatus = 0;
    if (reload) {
        if (HBA_FreeLibrary() == 0)
            CoreLogMessage(CORE_MSG_DEBUG, "HBAAPI library was sucessfully unloaded.");
        SDTakeSniaLoadStatus();
        if (HBA_LoadLibrary() != 0)
            CoreLogMessage(CORE_MSG_DEBUG, "Unable to load the HBAAPI library, may already be loaded.");
        // The HBA API library goes on without a vendor library that failed
        // to load; what goes through it then fails until the next load.
        g_hbaLibraryStatus = SDTakeSniaLoadStatus();
        if (g_hbaLibraryStatus != 0)
            CoreLogMessage(CORE_MSG_ERROR, "OSSInitialize: the HBAAPI library failed to load the access library (%u)",
                           g_hbaLibraryStatus);
    }

    CoreLogMessage(CORE_MSG_DEBUG, "Configuration Path (%s)...", g_configPath);
    CoreLogMessage(CORE_MSG_DEBUG, "EDif Configuration Path (%s)...", CoreGetEDiffConfigPath());

    core_copy(g_hostName, sizeof(g_hostName), "<unknown>");
    snprintf(g_hostSystemType, sizeof(g_hostSystemType), "Unknown %s OS", "Linux");
    core_copy(g_hostVersion, sizeof(g_hostVersion), "Unknown Version");

    struct utsname uts;
    if (uname(&uts) == 0) {
        core_copy(g_hostName, sizeof(g_hostName), uts.nodename);
        core_copy(g_hostSystemType, sizeof(g_hostSystemType), uts.sysname);
        core_copy(g_hostVersion, sizeof(g_hostVersion), uts.release);
        GetLinuxDistributionType();
        os_type_append(" ");
        os_type_append(uts.machine);
        CoreLogMessage(CORE_MSG_DEBUG, "OSSInitialize: g_hostSystemType %s \n\n", g_hostSystemType);
    }

    if (getuid() != 0) {
        fputs("Error: You must be root to use this program.\n", stderr);
        // The command-line tool stops here; the library reports the
        // failure to its caller instead of ending the caller's process.
        if (argc >= 1 && argv != nullptr)
            exit(1);
        return CORE_FAIL;
    }

    if (OSSInitCriticalSection() != 0) {
        fputs("*** UNABLE TO INITIALIZE...TERMINATING...\n\n", stderr);
        exit(1);
    }

    g_ossPid = getpid();
    return 0;
}

ZC_EXPORT uint32_t OSSUninitialize(void)
{
    OSSDeleteCriticalSection();
    HBA_FreeLibrary();
    fflush(stdout);
    return 0;
}

ZC_EXPORT const char *OSSGetConfigPath(void) { return g_configPath; }
ZC_EXPORT uint32_t OSSGetHBALibraryStatus(void) { return g_hbaLibraryStatus; }
ZC_EXPORT const char *OSSGetHostName(void) { return g_hostName; }

// The texts of the host information record: host name, system type,
// system version and agent version, 64 bytes each.
static const size_t kHostText = 64;

ZC_EXPORT uint32_t OSSGetHostInformation(void *buf)
{
    char *out = static_cast<char *>(buf);
    if (out == nullptr)
        return CORE_FAIL;
    core_copy(out, kHostText, g_hostName);
    core_copy(out + kHostText, kHostText, g_hostSystemType);
    core_copy(out + 2 * kHostText, kHostText, g_hostVersion);
    core_copy(out + 3 * kHostText, kHostText, g_agentVersion);
    return 0;
}

// Distribution probe.

// Copies up to the first newline or '(' of src behind "Linux - ".
static void os_type_from_line(const char *src)
{
    char name[128] = {0};
    size_t n = strcspn(src, "\n(");
    if (n >= sizeof(name))
        n = sizeof(name) - 1;
    memcpy(name, src, n);
    core_copy(g_hostSystemType, sizeof(g_hostSystemType), "Linux - ");
        s_strcat(g_hostSystemType, sizeof(g_hostSystemType), name);
}

static void os_type_from_pretty_name(FILE *f)
{
    char line[128];
    while (fgets(line, sizeof(line), f) != nullptr) {
        if (strstr(line, "PRETTY_NAME") == nullptr)
            continue;
        const char *v = strchr(line, '=');
        v = v ? v + 1 : line + strlen(line);
        while (*v != '\0' && !isalnum((unsigned char)*v))
            v++;
        if (*v == '\0') {
            core_copy(g_hostSystemType, sizeof(g_hostSystemType), "Linux");
            return;
        }
        char name[128] = {0};
        size_t n = strcspn(v, "\n(");
        memcpy(name, v, n);
        // Drop the closing quote and blanks, never the first character.
        while (n > 1 && !isalnum((unsigned char)name[n - 1]))
            name[--n] = '\0';
        core_copy(g_hostSystemType, sizeof(g_hostSystemType), "Linux - ");
        s_strcat(g_hostSystemType, sizeof(g_hostSystemType), name);
        return;
    }
}

ZC_EXPORT void GetLinuxDistributionType(void)
{
    static const char *const files[] = {"/etc/SuSE-release", "/etc/redhat-release", "/etc/os-release"};
    FILE *f = nullptr;
    size_t which = 0;
    for (; which < 3; which++) {
        f = fopen(fcm::path(files[which]).c_str(), "rt");
        if (f != nullptr)
            break;
    }
    if (f == nullptr)
        return;
    char line[128];
    if (fgets(line, sizeof(line), f) != nullptr) {
        if (which == 2 && strchr(line, '=') != nullptr) {
            rewind(f);
            os_type_from_pretty_name(f);
        } else {
            os_type_from_line(line);
        }
    }
    fclose(f);
}

// Critical section. The mutex is made once and kept across initializes:
// replacing it would let a thread inside the old one run beside a thread
// inside the new one.

ZC_EXPORT uint32_t OSSInitCriticalSection(void)
{
    if (g_ossCriticalSection != nullptr)
        return 0;
    pthread_mutex_t *m = static_cast<pthread_mutex_t *>(CoreZMalloc(sizeof(pthread_mutex_t)));
    if (m == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "OSSInitCriticalSection: Unable to allocate memory for mutex");
        return CORE_FAIL;
    }
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    g_ossCriticalSection = m;
    return 0;
}

ZC_EXPORT uint32_t OSSDeleteCriticalSection(void)
{
    pthread_mutex_t *m = g_ossCriticalSection;
    if (m == nullptr)
        return 0;
    // An error-checking mutex held by any thread refuses a trylock from
    // here; destroying it then would be undefined, so refuse the delete.
    int rc = pthread_mutex_trylock(m);
    if (rc == 0) {
        pthread_mutex_unlock(m);
        rc = pthread_mutex_destroy(m);
    }
    if (rc == 0) {
        CoreFree(m);
        g_ossCriticalSection = nullptr;
        return 0;
    }
    if (rc == EBUSY || rc == EDEADLK)
        CoreLogMessage(CORE_MSG_ERROR, "OSSDeleteCriticalSection: The mutex is currently locked!");
    return CORE_FAIL;
}

ZC_EXPORT int32_t OSSEnterCriticalSection(void)
{
    pthread_mutex_t *m = g_ossCriticalSection;
    if (m == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "OSSEnterCriticalSection: The mutex has not been properly initialized!");
        return -1;
    }
    int rc = pthread_mutex_lock(m);
    if (rc == 0)
        return 0;
    if (rc == EINVAL)
        CoreLogMessage(CORE_MSG_ERROR, "OSSEnterCriticalSection: The mutex has not been properly initialized!");
    else if (rc == EDEADLK)
        CoreLogMessage(CORE_MSG_ERROR, "OSSEnterCriticalSection: The mutex is already locked by the caller!");
    return -1;
}

ZC_EXPORT int32_t OSSLeaveCriticalSection(void)
{
    pthread_mutex_t *m = g_ossCriticalSection;
    if (m == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "OSSLeaveCriticalSection: The mutex has not been properly initialized!");
        return -1;
    }
    int rc = pthread_mutex_unlock(m);
    if (rc == 0)
        return 0;
    if (rc == EINVAL)
        CoreLogMessage(CORE_MSG_ERROR, "OSSLeaveCriticalSection: The mutex has not been properly initialized!");
    else if (rc == EPERM)
        CoreLogMessage(CORE_MSG_ERROR, "OSSLeaveCriticalSection: The caller does not own the mutex!");
    return -1;
}

// Polling-loop hooks.

ZC_EXPORT void OSSInitCorePollingLoop(void) {}
ZC_EXPORT uint32_t OSSContinueCorePollingLoop(void) { return g_pollingRun; }

ZC_EXPORT uint32_t OSSStopCorePollingLoop(void)
{
    g_pollingRun = 0;
    return 0;
}

ZC_EXPORT int32_t OSSPreInitializeDevices(void)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGPIPE);
    int rc = pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (rc == 0)
        return 0;
    if (rc == EFAULT)
        CoreLogMessage(CORE_MSG_ERROR, "pthread_sigmask failed (%d) (mask points to invalid address)", rc);
    else if (rc == EINVAL)
        CoreLogMessage(CORE_MSG_ERROR, "pthread_sigmask failed (%d) (invalid arguments)", rc);
    else
        CoreLogMessage(CORE_MSG_ERROR, "pthread_sigmask failed (%d) (unknown error)", rc);
    return -1;
}

ZC_EXPORT uint32_t OSSPostInitializeDevices(void) { return 0; }
ZC_EXPORT uint32_t OSSPostCorePollingLoop(void) { return 0; }
ZC_EXPORT uint32_t OSSInnerCorePollingLoop(void) { return 0; }
ZC_EXPORT uint32_t OSSOuterCorePollingLoop(void) { return 0; }
ZC_EXPORT uint32_t OSSGenerateHostNotificationAlarm(void) { return 0; }

ZC_EXPORT uint32_t OSSPreCorePollingLoop(void)
{
    g_pollingRun = 1;
    if (GetDeviceList()->DeviceCount == 0) {
        CoreLogMessage(CORE_MSG_ERROR, "**NO** compatible HBAs found during scan - Terminating...");
        kill(g_ossPid, SIGTERM);
    }
    CoreLogMessage(CORE_MSG_DEBUG, "Releasing hold on RPC thread...");
    pthread_mutex_lock(&g_mainWaitMutex);
    pthread_cond_broadcast(&g_mainWaitCondition);
    pthread_mutex_unlock(&g_mainWaitMutex);
    CoreLogMessage(CORE_MSG_DEBUG, "Returning from OSSPreCorePollingLoop...");
    return 0;
}

ZC_EXPORT uint32_t OSSUpdateCoreDevices(void)
{
    OSSCleanupTopo();
    if (CoreGetFabricScanning() == 1)
        OSSUpdateCoreFabricDevices();
    return 0;
}

ZC_EXPORT uint32_t OSSSleep(uint32_t seconds)
{
    if (seconds != 0)
        core_sleep_us((unsigned long long)seconds * 1000000ULL);
    return 0;
}

uint32_t core_run_paced(const std::function<uint32_t(ZeltaStatsPace *)> &call)
{
    ZeltaStatsPace pace;
    memset(&pace, 0, sizeof(pace));
    for (;;) {
        pace.Wait = 0;
        const uint32_t st = call(&pace);
        if (st != 0 || pace.Wait == 0)
            return st;
        OSSSleep(pace.Wait);
        pace.Waited++;
    }
}

ZC_EXPORT uint32_t OSSRebootHost(void) { return CORE_FAIL; }

ZC_EXPORT uint32_t GetAppDataPath(char *buf, int32_t size)
{
    if (buf == nullptr)
        return CORE_FAIL;
    if (size > 0)
        core_copy(buf, (size_t)size, "/var/log");
    return 0;
}

// Host information for the command-line side.

ZC_EXPORT uint32_t getHostSystemType(void)
{
    memset(g_hostSystemTypeCopy, 0, sizeof(g_hostSystemTypeCopy));
    memset(g_hostVersionCopy, 0, sizeof(g_hostVersionCopy));
    char *rec = static_cast<char *>(CreateNewHostInformation());
    if (rec == nullptr)
        return 0;
    OSSGetHostInformation(rec);
    core_copy(g_hostSystemTypeCopy, sizeof(g_hostSystemTypeCopy), rec + kHostText, kHostText);
    core_copy(g_hostVersionCopy, sizeof(g_hostVersionCopy), rec + 2 * kHostText, kHostText);
    DeleteHostInformation(rec);
    return 0;
}

ZC_EXPORT const char *OSSGetHostType(void) { return g_hostSystemTypeCopy; }
ZC_EXPORT const char *OSSGetHostVersion(void) { return g_hostVersionCopy; }

ZC_EXPORT uint32_t isHostSystemType(const char *word)
{
    if (word == nullptr)
        return 0;
    return strstr(g_hostSystemTypeCopy, word) != nullptr ? 1 : 0;
}

ZC_EXPORT uint32_t GetHostInfo(char *host, char *os_type, char *os_version, uint32_t size)
{
    char *rec = static_cast<char *>(CreateNewHostInformation());
    if (rec == nullptr)
        return 115;
    uint32_t rc = GetHostInformation(rec);
    if (rc == 0) {
        if (host != nullptr)
            core_copy(host, size, rec, kHostText);
        if (os_type != nullptr)
            core_copy(os_type, size, rec + kHostText, kHostText);
        if (os_version != nullptr)
            core_copy(os_version, size, rec + 2 * kHostText, kHostText);
    } else {
        tavpPrint("Unable to query host information!");
    }
    DeleteHostInformation(rec);
    return rc;
}

ZC_EXPORT void ShowHostInfo(void)
{
    if (bXmlOutPut == 1) {
        XML_EmitSysGenInfo(1);
        return;
    }
    char *rec = static_cast<char *>(CreateNewHostInformation());
    if (rec == nullptr || GetHostInformation(rec) != 0) {
        tavpPrint("Unable to query host information!");
        if (rec != nullptr)
            DeleteHostInformation(rec);
        return;
    }
    char line[256];
    char dashes[81];
    memset(dashes, '-', 80);
    dashes[80] = '\0';
    tavpPrint(dashes);
    snprintf(line, sizeof(line), "Host Name                      : %s", rec);
    tavpPrint(line);
    snprintf(line, sizeof(line), "OS Type                        : %s", rec + 64);
    tavpPrint(line);
    snprintf(line, sizeof(line), "OS Version                     : %s", rec + 128);
    tavpPrint(line);
    snprintf(line, sizeof(line), "FO API Version                 : %s", rec + 328);
    tavpPrint(line);
    snprintf(line, sizeof(line), "NLX API Version                : %s", rec + 260);
    tavpPrint(line);
    tavpPrint(dashes);
    DeleteHostInformation(rec);
}
