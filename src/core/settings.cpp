// Core lifecycle and settings: the agent properties file name and the
// settings read from it, the refresh and single-user flags, the tool
// identity, the EDIF directory, the host-information record and the core
// polling loop.
#include <crypt.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "../conffiles/conffiles.h"
#include "core.h"

// Composes the path of the properties file once at start, and every later settings call opens that
// file anew through it, so an initialize call has to come before the readers and writers. Loaded
// values live in plain globals with getters beside them. A refresh request is also just a global,
// g_singleRefresh: callers raise it, and CorePollingLoop answers it with a rebuild of the device
// list and clears it. While single-user mode is on, the loop notes the rebuild in g_configChange
// instead, and leaving the mode turns that note back into a request.
char g_configurationFileName[260];
// In the same unit as time(), seconds. CoreLoadPollingInterval puts 30 here when the file gives no
// usable value.
int32_t g_corePollingInterval = 0;
uint32_t g_coreFabricScanningEnable = 0;
uint32_t g_coreQuietModeEnable = 0;
uint32_t g_SecuredFlashUpdateEnable = 0;
uint32_t g_inUserMode = 0;
// 1 when the polling loop put off a rebuild because of single-user mode.
uint32_t g_configChange = 0;
uint8_t g_AuxToolId = 0;
char g_ToolVersion[32];

// Nonzero asks the polling loop for a rebuild on its next pass.
static uint32_t g_singleRefresh = 0;
static uint32_t g_skipAen = 0;
static uint8_t g_targetLunDiscovery = 1;
static char g_edifConfigPath[260];
// 1 until the polling loop ends its first pass. In that pass events do not cause a rebuild, as the
// devices have just been initialized.
static uint32_t g_firstRound = 1;

static void compose_config_file_name(void)
{
    snprintf(g_configurationFileName, sizeof(g_configurationFileName), "%s%s", OSSGetConfigPath(),
             "agent.properties");
}

ZC_EXPORT uint32_t CorePreInitialize(void)
{
    // Must come first: both loaders below open the file by this name. Their results are not passed
    // on, since a missing setting leaves a default and does not stop the start.
    compose_config_file_name();
    g_singleRefresh = 0;
    CoreLoadPollingInterval();
    CoreFindEDiffConfigPath();
    return 0;
}

ZC_EXPORT uint32_t CoreInitialize(void)
{
    compose_config_file_name();
    g_singleRefresh = 0;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreInitialize: g_configurationFileName is '%s' \n", g_configurationFileName);
    CoreLoadPollingInterval();
    CoreGetFlashUpdateConfig();
    InitDeviceList();
    return 0;
}

ZC_EXPORT uint32_t CoreUninitialize(void)
{
    CoreLogMessage(CORE_MSG_DEBUG, "Deallocating Core resources...");
    RemoveAllDevicesFromDeviceList();
    return 0;
}

ZC_EXPORT const char *CoreGetConfigFileName(void) { return g_configurationFileName; }

// Single-user mode and refresh requests.

ZC_EXPORT void CoreBeginSingleUserMode(void) { g_inUserMode = 1; }

ZC_EXPORT void CoreEndSingleUserMode(void)
{
    // Cleared before the request is raised, or the polling loop could see the mode still on and
    // put the rebuild off again.
    g_inUserMode = 0;
    if (g_configChange == 1) {
        CoreLogMessage(CORE_MSG_DEBUG,
                       "CoreEndSingleUserMode: Out of single user mode mode - Notifying clients of change");
        CoreForceSingleRefresh();
        g_configChange = 0;
    }
}

ZC_EXPORT uint32_t CoreInSingleUserMode(void) { return g_inUserMode; }

ZC_EXPORT uint32_t CoreDoSingleRefresh(void)
{
    // Waits for a polling round in progress.
    OSSEnterCriticalSection();
    OSSLeaveCriticalSection();
    return g_singleRefresh;
}

// An empty device list counts as a reason to refresh. It raises the request as well as returning
// 1, and the count is taken inside the critical section so that the polling loop cannot rebuild
// the list during the walk.
ZC_EXPORT uint32_t CoreRequiresSingleRefresh(void)
{
    uint32_t need = 0;
    OSSEnterCriticalSection();
    uint32_t n = 0;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        n++;
    if (n == 0) {
        g_singleRefresh = 1;
        CoreLogMessage(CORE_MSG_DEBUG, "No Fibre Channel Adapters found need refresh.");
        need = 1;
    }
    OSSLeaveCriticalSection();
    return need;
}

ZC_EXPORT uint32_t CoreClearSingleRefresh(void)
{
    g_singleRefresh = 0;
    return 0;
}

ZC_EXPORT uint32_t CoreForceSingleRefresh(void)
{
    // CORE_FAIL here means a request is already waiting, not that the refresh is lost.
    if (g_singleRefresh != 0)
        return CORE_FAIL;
    g_singleRefresh = 1;
    return 0;
}

ZC_EXPORT void CoreSetSkipAen(uint32_t flag) { g_skipAen = flag; }
ZC_EXPORT uint32_t CoreGetSkipAen(void) { return g_skipAen; }

// Settings readers. Each opens the properties file for its one key.

// Reads key as a decimal number; 0 when read, 1 when the key is missing,
// CORE_FAIL when the file does not open.
static uint32_t read_decimal(const char *key, long *value)
{
    FILE *f = PrefOpenPreferenceFile(g_configurationFileName);
    if (f == nullptr)
        return CORE_FAIL;
    // strtol stops at the first character that is not a digit, so "45s" reads as 45, and text
    // without a leading number reads as 0 with result 0. Callers check the range themselves.
    const char *v = PrefGetProperty(f, key);
    uint32_t rc = 1;
    if (v != nullptr) {
        *value = strtol(v, nullptr, 10);
        rc = 0;
    }
    PrefClosePreferenceFile(f);
    return rc;
}

static uint32_t write_decimal(const char *key, long value)
{
    FILE *f = PrefOpenPreferenceFile(g_configurationFileName);
    if (f == nullptr)
        return CORE_FAIL;
    char text[32];
    snprintf(text, sizeof(text), "%ld", value);
    uint32_t rc = PrefSetProperty(f, key, text);
    PrefClosePreferenceFile(f);
    return rc;
}

ZC_EXPORT uint32_t CoreLoadPollingInterval(void)
{
    // Set before the read, so a missing file or key, or a value such as 0 or -5, leaves 30 in
    // force and returns CORE_FAIL. The upper bound keeps the cast to int32_t exact.
    g_corePollingInterval = 30;
    long v = 0;
    if (read_decimal("node.agent.polling.interval", &v) != 0 || v <= 0 || v > INT32_MAX)
        return CORE_FAIL;
    g_corePollingInterval = (int32_t)v;
    return 0;
}

ZC_EXPORT int32_t CoreGetPollingInterval(void) { return g_corePollingInterval; }

ZC_EXPORT uint32_t CoreSetPollingInterval(int32_t seconds)
{
    // The file is written first, and the running value follows only on success, so the two do not
    // part when the write fails.
    uint32_t rc = write_decimal("node.agent.polling.interval", seconds);
    if (rc == 0)
        g_corePollingInterval = seconds;
    return rc;
}

// Fabric scanning and quiet mode: a missing key means 0.
static uint32_t load_flag(const char *key, uint32_t *setting)
{
    long v = 0;
    uint32_t rc = read_decimal(key, &v);
    if (rc == CORE_FAIL)
        return CORE_FAIL;
    if (rc == 1) {
        *setting = 0;
        return 0;
    }
    // The cast turns a negative number into a very large one, so this one comparison refuses -1 as
    // well as 2.
    if ((unsigned long)v < 2) {
        *setting = (uint32_t)v;
        return 0;
    }
    return CORE_FAIL;
}

ZC_EXPORT uint32_t CoreLoadFabricScanning(void)
{
    return load_flag("node.agent.fabric.scanning.enable", &g_coreFabricScanningEnable);
}

ZC_EXPORT uint32_t CoreGetFabricScanning(void) { return g_coreFabricScanningEnable; }

ZC_EXPORT uint32_t CoreLoadQuietMode(void) { return load_flag("node.agent.quiet.mode.enable", &g_coreQuietModeEnable); }
ZC_EXPORT uint32_t CoreGetQuietMode(void) { return g_coreQuietModeEnable; }

ZC_EXPORT uint32_t CoreSetQuietMode(uint32_t value)
{
    g_coreQuietModeEnable = value;
    return value;
}

ZC_EXPORT uint32_t CoreGetFlashUpdateConfig(void)
{
    // Off unless the file clearly says 1: a missing file or key, or a value outside 0 and 1,
    // leaves 0 here. Unlike load_flag, a missing key is reported as CORE_FAIL.
    g_SecuredFlashUpdateEnable = 0;
    long v = 0;
    if (read_decimal("node.agent.secured.flash.update.xovremote.enable", &v) != 0)
        return CORE_FAIL;
    CoreLogMessage(CORE_MSG_DEBUG, "CoreGetFlashUpdateConfig: nSecuredEnable = %d", (int)v);
    if ((unsigned long)v >= 2)
        return CORE_FAIL;
    g_SecuredFlashUpdateEnable = (uint32_t)v;
    return 0;
}

// Per-target settings.

ZC_EXPORT uint32_t CoreBuildTargetBeaconKey(char *key, uint32_t device, const uint8_t *wwpn)
{
    if (key == nullptr || wwpn == nullptr)
        return CORE_FAIL;
    // key must have room for 256 bytes and wwpn must hold 8. Device 1 with 21 00 00 24 ff 01 02 03
    // gives "node.agent.target.beacon.1.21000024ff010203".
    snprintf(key, 256, "node.agent.target.beacon.%u.%02x%02x%02x%02x%02x%02x%02x%02x", device, wwpn[0], wwpn[1],
             wwpn[2], wwpn[3], wwpn[4], wwpn[5], wwpn[6], wwpn[7]);
    return 0;
}

ZC_EXPORT uint32_t CoreGetTargetBeaconState(const char *key, uint32_t *state)
{
    long v = 0;
    uint32_t rc = read_decimal(key, &v);
    if (rc == CORE_FAIL)
        return CORE_FAIL;
    // A key that was never written reads as state 0 and still counts as success. state may be
    // null.
    if (state != nullptr)
        *state = rc == 0 ? (uint32_t)v : 0;
    return 0;
}

ZC_EXPORT uint32_t CoreSetTargetBeaconState(const char *key, int32_t state)
{
    write_decimal(key, state);
    return 0;
}

// Joins two 8-byte values as 16 hex digits each, p before t. The order is part of the key, so
// swapping them names a different setting. key must have room for 256 bytes.
ZC_EXPORT uint32_t CoreBuildiiDMAKey(char *key, const uint8_t *p, const uint8_t *t)
{
    if (key == nullptr || p == nullptr || t == nullptr)
        return CORE_FAIL;
    snprintf(key, 256,
             "node.agent.iidma.%02x%02x%02x%02x%02x%02x%02x%02x.%02x%02x%02x%02x%02x%02x%02x%02x", p[0], p[1],
             p[2], p[3], p[4], p[5], p[6], p[7], t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    return 0;
}

ZC_EXPORT uint32_t CoreGetiiDMAValue(const char *key, uint32_t *value)
{
    long v = 0;
    uint32_t rc = read_decimal(key, &v);
    if (rc == CORE_FAIL)
        return CORE_FAIL;
    if (value != nullptr)
        *value = rc == 0 ? (uint32_t)v : 0;
    // A missing key sets *value to 0 but returns CORE_FAIL, so a caller can tell it from a stored
    // 0. The beacon getter makes no such difference.
    return rc == 0 ? 0 : CORE_FAIL;
}

ZC_EXPORT uint32_t CoreSetiiDMAValue(const char *key, uint32_t value)
{
    write_decimal(key, (long)value);
    return 0;
}

// Configuration password: a salted one-way hash in the properties file.

static const char kPasswordKey[] = "node.agent.security.password";

ZC_EXPORT uint32_t CoreUpdateConfigurationPassword(const char *password)
{
    if (password == nullptr)
        return CORE_FAIL;
    FILE *f = PrefOpenPreferenceFile(g_configurationFileName);
    if (f == nullptr)
        return CORE_FAIL;
    // Stays CORE_FAIL unless salt, hash and write all succeed.
    uint32_t rc = CORE_FAIL;
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    struct crypt_data cd;
    // crypt_r needs its work area zeroed before the first call.
    memset(&cd, 0, sizeof(cd));
    // Null prefix, zero count and null random bytes let the crypt library choose its default
    // method, its default cost and its own random salt.
    if (crypt_gensalt_rn(nullptr, 0, nullptr, 0, salt, sizeof(salt)) != nullptr) {
        const char *hash = crypt_r(password, salt, &cd);
        // crypt_r can report failure with a string that starts with '*' instead of null. Storing
        // that would leave a password entry that nothing matches.
        if (hash != nullptr && hash[0] != '*')
            rc = PrefSetProperty(f, kPasswordKey, hash);
    }
    // hash points into cd, so the wipe has to follow the write. explicit_bzero is used because a
    // plain memset of a dying local may be optimized away.
    explicit_bzero(&cd, sizeof(cd));
    PrefClosePreferenceFile(f);
    return rc;
}

ZC_EXPORT uint32_t CoreValidateConfigurationPassword(const char *password)
{
    if (password == nullptr)
        return CORE_FAIL;
    FILE *f = PrefOpenPreferenceFile(g_configurationFileName);
    if (f == nullptr)
        return CORE_FAIL;
    // The hash is copied out so that the file can be closed before the slow password check.
    char stored[CRYPT_OUTPUT_SIZE] = {0};
    const char *v = PrefGetProperty(f, kPasswordKey);
    if (v != nullptr)
        snprintf(stored, sizeof(stored), "%s", v);
    PrefClosePreferenceFile(f);
    // With no password stored, every password is refused, the empty one too.
    if (stored[0] == '\0')
        return CORE_FAIL;
    return core_password_matches(password, stored) ? 0 : CORE_FAIL;
}

bool core_password_matches(const char *password, const char *stored)
{
    struct crypt_data cd;
    memset(&cd, 0, sizeof(cd));
    // The stored hash doubles as the setting: it carries the method and salt, so the right
    // password gives the same string again.
    const char *hash = crypt_r(password, stored, &cd);
    bool match = false;
    if (hash != nullptr && hash[0] != '*') {
        // Same time for every mismatch position.
        size_t hn = strlen(hash);
        size_t sn = strlen(stored);
        unsigned diff = hn != sn;
        // Differences are gathered with OR and the loop does not stop early. 'c' against 'd' adds
        // 0x63 ^ 0x64 = 0x07, and no later match can clear it. Positions past the end of hash
        // compare as 0.
        for (size_t i = 0; i < sn; i++)
            diff |= (unsigned)((i < hn ? hash[i] : 0) ^ stored[i]);
        match = diff == 0;
    }
    explicit_bzero(&cd, sizeof(cd));
    return match;
}

// Host-information record (460 bytes).

#define HOSTINFO_SIZE 460

ZC_EXPORT void *CreateNewHostInformation(void) { return CoreZMalloc(HOSTINFO_SIZE); }

ZC_EXPORT uint32_t DeleteHostInformation(void *record)
{
    if (record == nullptr)
        return CORE_FAIL;
    CoreFree(record);
    return 0;
}

// Fills a record of at least HOSTINFO_SIZE bytes at fixed offsets: valid flag at 256, library
// version at 260, failover capability at 324, API version at 328, driver version from 392 to the
// end. The return value is that of OSSGetHostInformation alone.
ZC_EXPORT uint32_t GetHostInformation(void *record)
{
    uint8_t *rec = static_cast<uint8_t *>(record);
    if (rec == nullptr)
        return CORE_FAIL;
    uint32_t rc = OSSGetHostInformation(rec);
    char version[64] = {0};
    SDGetVersion(version);
    memcpy(rec + 260, version, 64);
    CoreDevice *first = GetDeviceList()->DeviceHead;
    // Capability and driver version need a device handle, so without an adapter this function does
    // not write those two fields.
    if (first != nullptr) {
        uint32_t cap = 0;
        ISDFoGetFoCapability(first->DeviceHandle, &cap);
        memcpy(rec + 324, &cap, 4);
        ISDFoGetFoDriverVersion(first->DeviceHandle, reinterpret_cast<FoDriverVersion *>(rec + 392));
        char api[64] = {0};
        ISDFoGetApiVersion(api, sizeof(api));
        memcpy(rec + 328, api, 64);
    } else {
        char api[254] = {0};
        ISDFoGetApiVersion(api, sizeof(api));
        memcpy(rec + 328, api, 64);
    }
    uint32_t valid = 1;
    // Set last, after the other fields have been filled.
    memcpy(rec + 256, &valid, 4);
    return rc;
}

// Tool identity and discovery option.

ZC_EXPORT void CoreSetToolId(uint32_t id) { g_AuxToolId = (uint8_t)id; }
ZC_EXPORT uint8_t CoreGetToolId(void) { return g_AuxToolId; }

ZC_EXPORT void CoreSetToolVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    memset(g_ToolVersion, 0, sizeof(g_ToolVersion));
    // hhu prints the low 8 bits of each number: 1, 2, 3, 4 gives "01:02:03:04". The longest result
    // has 15 characters and fits.
    snprintf(g_ToolVersion, sizeof(g_ToolVersion), "%02hhu:%02hhu:%02hhu:%02hhu", (unsigned char)a,
             (unsigned char)b, (unsigned char)c, (unsigned char)d);
}

ZC_EXPORT const char *CoreGetToolVersion(void) { return g_ToolVersion; }

// After narrowing to 8 bits, a value other than 0 or 1 is ignored and the earlier option stays.
ZC_EXPORT void CoreSetTargestLUNDiscoveryOption(uint32_t option)
{
    uint8_t v = (uint8_t)option;
    if (v <= 1)
        g_targetLunDiscovery = v;
}

ZC_EXPORT uint8_t CoreGetTargestLUNDiscoveryOption(void) { return g_targetLunDiscovery; }

// EDIF configuration directory.

ZC_EXPORT uint32_t CoreSetEDiffConfigPath(const char *dir)
{
    // The longest directory taken is 259 characters, which leaves the last byte of the zeroed
    // buffer as terminator.
    if (dir == nullptr || strlen(dir) >= sizeof(g_edifConfigPath))
        return CORE_FAIL;
    memset(g_edifConfigPath, 0, sizeof(g_edifConfigPath));
    memcpy(g_edifConfigPath, dir, strlen(dir));
    return 0;
}

static bool holds_auth_els_conf(const char *dir)
{
    if (dir == nullptr || CoreGetFullPathName(dir) == nullptr)
        return false;
    char file[PATH_MAX];
    // A name cut short could point at some other file, so truncation counts as not found.
    if (snprintf(file, sizeof(file), "%s/%s", dir, "auth-els.conf") >= (int)sizeof(file))
        return false;
    struct stat st;
    // stat follows links, so a link to a regular file is accepted.
    return stat(file, &st) == 0 && S_ISREG(st.st_mode);
}

// Tries the two keys in order and takes the first directory that holds auth-els.conf. The path is
// emptied first, so after CORE_FAIL the getter returns an empty string and not an earlier
// directory.
ZC_EXPORT uint32_t CoreFindEDiffConfigPath(void)
{
    memset(g_edifConfigPath, 0, sizeof(g_edifConfigPath));
    FILE *f = PrefOpenPreferenceFile(g_configurationFileName);
    if (f == nullptr)
        return CORE_FAIL;
    uint32_t rc = CORE_FAIL;
    static const char *const keys[] = {"node.agent.edif.config.path", "node.agent.edif.source.path"};
    for (const char *key : keys) {
        const char *v = PrefGetProperty(f, key);
        if (v != nullptr && holds_auth_els_conf(v) && CoreSetEDiffConfigPath(v) == 0) {
            rc = 0;
            break;
        }
    }
    PrefClosePreferenceFile(f);
    return rc;
}

ZC_EXPORT const char *CoreGetEDiffConfigPath(void) { return g_edifConfigPath; }

// Small functions.

ZC_EXPORT int32_t CoreCompareIEPortName(const uint8_t *a, const uint8_t *b)
{
    char ta[17] = {0};
    char tb[17] = {0};
    if (a != nullptr && b != nullptr) {
        GetStringWWN(a, ta, sizeof(ta));
        GetStringWWN(b, tb, sizeof(tb));
    }
    return strcmp(ta, tb);
}

ZC_EXPORT void *CoreNeutralize(void *p) { return p; }

// Returns the caller's own pointer, not the resolved path. realpath only tests that the path
// exists and can be resolved, and its allocated result is freed at once.
ZC_EXPORT const char *CoreGetFullPathName(const char *path)
{
    if (path == nullptr)
        return nullptr;
    char *resolved = realpath(path, nullptr);
    if (resolved == nullptr)
        return nullptr;
    free(resolved);
    return path;
}

// Core polling loop: event handling and rebuilds between rounds.

static void beacon_round(void)
{
    OSSEnterCriticalSection();
    CoreHandleTargetBeacon();
    OSSLeaveCriticalSection();
}

static void end_pass(void)
{
    OSSSleep(1);
    g_firstRound = 0;
}

ZC_EXPORT void CorePollingLoop(void)
{
    CoreLogMessage(CORE_MSG_DEBUG, "CorePollingLoop() starting...");
    OSSEnterCriticalSection();
    OSSPreInitializeDevices();
    CoreInitializeDevices();
    OSSPostInitializeDevices();
    OSSUpdateCoreDevices();
    OSSLeaveCriticalSection();
    OSSPreCorePollingLoop();
    // With last at 0 the first pass is past every time limit, so it does a round without waiting
    // for the interval.
    time_t last = 0;

    while (OSSContinueCorePollingLoop() != 0) {
        time_t now = time(nullptr);
        bool rebuild = false;
        if (CoreDoSingleRefresh() == 0) {
            if (g_firstRound != 0) {
                // beacon_round does not move last, so once the limit is passed beacons are handled
                // on each pass until the next round.
                if (now - last > 5)
                    beacon_round();
            } else {
                uint32_t required = CoreRequiresSingleRefresh();
                if (now - last >= 6)
                    beacon_round();
                rebuild = required != 0;
            }
            // With an interval of 30 and last at 1000, a pass at 1030 only sleeps and one at 1031
            // does the full round. An empty device list skips this wait.
            if (!rebuild && now - last <= g_corePollingInterval) {
                end_pass();
                continue;
            }
            if (!rebuild) {
                OSSEnterCriticalSection();
                OSSInnerCorePollingLoop();
                last = now;
                // Stays 0 when AENs are skipped, so only a port state change can then lead to a
                // rebuild.
                uint32_t aen = 0;
                if (g_skipAen != 0)
                    CoreLogMessage(CORE_MSG_DEBUG, "CorePollingLoop: Skipping AEN");
                else
                    aen = CoreHandleAEN();
                uint32_t port = CoreHandlePortStateChange();
                CoreHandleLunPathChange();
                CoreFOStopStatistics();
                OSSOuterCorePollingLoop();
                if (g_firstRound == 0 && (aen == CORE_NEED_REBUILD || port == CORE_NEED_REBUILD)) {
                    CoreLogMessage(CORE_MSG_INFO, "CorePollingLoop:  Rebuilding CoreDB - Notifying clients of change");
                    CoreReinitializeDevices(1);
                }
                g_singleRefresh = 0;
                OSSLeaveCriticalSection();
                end_pass();
                continue;
            }
        } else if (now - last >= 6) {
            beacon_round();
        }
        // Rebuild.
        OSSEnterCriticalSection();
        OSSInnerCorePollingLoop();
        last = now;
        if (g_inUserMode != 0) {
            // The rebuild is put off, not dropped: CoreEndSingleUserMode sees this flag and asks
            // for it again.
            g_configChange = 1;
        } else {
            CoreLogMessage(CORE_MSG_INFO, "CorePollingLoop: Forcing rebuild of CoreDB - Notifying clients of change");
            CoreReinitializeDevices(1);
        }
        g_singleRefresh = 0;
        OSSLeaveCriticalSection();
        end_pass();
    }
    OSSPostCorePollingLoop();
    CoreLogMessage(CORE_MSG_DEBUG, "CorePollingLoop() ending...");
}
