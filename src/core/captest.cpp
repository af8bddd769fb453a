// Driver, firmware, access-library and kernel capability tests: small
// walks over version texts, and the fabric scanning switch.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/utsname.h>

#include <time.h> // hbaapi.h needs struct tm
#include <hbaapi.h>

#include <fcm/zastrel_ids.h>

#include "core.h"

#include <fcm/seams.h>

uint32_t g_RunWithVirtualDriver = 0;

namespace {

enum Verdict { kNo = 0, kYes = 1, kGoOn = -1 };

// One token of a version text: its text and its leading digits as a number.
struct Tok {
    const char *text;
    long n;
};

// rule(position, tokens so far (the last is the current), pending answer)
typedef int (*Rule)(int pos, const Tok *t, int *pending);

int walk(const char *name, const char *version, const char *delims, Rule rule, bool drop_first = false)
{
    if (version == nullptr)
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: version=%s", name, version);
    char *copy = strdup(drop_first && version[0] != '\0' ? version + 1 : version);
    if (copy == nullptr)
        return 0;
    Tok toks[64];
    int pending = 0;
    int result = -1;
    char *save = nullptr;
    int i = 0;
    for (char *tok = strtok_r(copy, delims, &save); tok != nullptr && i < 64; tok = strtok_r(nullptr, delims, &save), i++) {
        toks[i].text = tok;
        toks[i].n = strtol(tok, nullptr, 10);
        if (!isdigit((unsigned char)tok[0]))
            toks[i].n = 0;
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: i=%d token=%s", name, i, tok);
        int v = rule(i, toks, &pending);
        if (v != kGoOn) {
            result = v;
            break;
        }
    }
    if (result < 0)
        result = pending;
    free(copy);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: returns %d", name, result);
    return result;
}

// The answer of a three-way position: above hi yes, below lo no, else
// go on with the given pending answer.
int step(long n, long at, int pending_if_equal, int *pending)
{
    if (n > at)
        return kYes;
    if (n < at)
        return kNo;
    *pending = pending_if_equal;
    return kGoOn;
}

// Below lo no, else go on with the given pending answer.
int at_least(long n, long lo, int pending_then, int *pending)
{
    if (n < lo)
        return kNo;
    *pending = pending_then;
    return kGoOn;
}

const char kDrvDelims[] = "-.k ";
const char kFwDelims[] = ". ";

int esx_speed(int pos, const Tok *t, int *p)
{
    long n = t[pos].n;
    switch (pos) {
    case 0:
        return step(n, 2, 1, p);
    case 1:
        return step(n, 1, 1, p);
    case 2:
        return n > 55 ? kYes : kNo;
    }
    return kGoOn;
}

template <long Last>
int linux_speed(int pos, const Tok *t, int *p)
{
    long n = t[pos].n;
    switch (pos) {
    case 0:
        return step(n, 8, 1, p);
    case 1:
        return step(n, 7, 0, p);
    case 2:
        if (n > 0)
            return kYes;
        *p = 1;
        return kGoOn;
    case 3:
        return n > Last ? kYes : kNo;
    }
    return kGoOn;
}

int fw_fec(int pos, const Tok *t, int *)
{
    if (pos != 0)
        return kGoOn;
    if (t[0].n > 7)
        return kYes;
    WEXOLogMessage(CORE_MSG_DEBUG, "isFirmwareWithFECSupport: Unsupported FEC firmware!");
    return kNo;
}

int fw_bbcr(int pos, const Tok *t, int *)
{
    bool yes = false, last = false;
    if (pos == 0)
        yes = t[0].n > 8;
    else if (pos == 1)
        yes = t[0].n >= 8 && t[1].n >= 4;
    else {
        yes = t[0].n == 8 && t[1].n == 3 && t[2].n > 0;
        last = true;
    }
    if (yes)
        return kYes;
    if (!last)
        return kGoOn;
    WEXOLogMessage(CORE_MSG_DEBUG, "isFirmwareWithBBCRSupport: Unsupported BBCR firmware!");
    return kNo;
}

int fw_dport(int pos, const Tok *t, int *)
{
    if (pos == 0 && t[0].n > 8)
        return kYes;
    if (pos == 0)
        return kGoOn;
    if (t[0].n == 8 && t[1].n >= 5)
        return kYes;
    WEXOLogMessage(CORE_MSG_DEBUG, "isFirmwareWithDPortSupport: Unsupported firmware!");
    return kNo;
}

int fw_temperature(int pos, const Tok *t, int *p)
{
    long n = t[pos].n;
    switch (pos) {
    case 0:
        return step(n, 6, 0, p);
    case 1:
        return at_least(n, 6, n >= 7 ? 1 : 0, p);
    case 2:
        return n >= 0 ? kYes : kNo;
    }
    return kGoOn;
}

int fw_edc(int pos, const Tok *t, int *p)
{
    long n = t[pos].n;
    switch (pos) {
    case 0:
        return step(n, 4, 0, p);
    case 1:
        return step(n, 4, 0, p);
    case 2:
        return n > 8 ? kYes : kNo;
    }
    return kGoOn;
}

int fcoe_link_stats(int pos, const Tok *t, int *p)
{
    long n = t[pos].n;
    switch (pos) {
    case 0:
        return step(n, 5, 0, p);
    case 1:
        return at_least(n, 2, 1, p);
    case 2:
        return n >= 0 ? kYes : kNo;
    }
    return kGoOn;
}

int nlx_api_edc(int pos, const Tok *t, int *p)
{
    long n = t[pos].n;
    switch (pos) {
    case 0:
        return step(n, 4, 1, p);
    case 1:
        return at_least(n, 0, 1, p);
    case 2: {
        const char *s = t[2].text;
        long m = strlen(s) > 5 ? strtol(s + 5, nullptr, 10) : 0;
        return step(m, 25, 0, p);
    }
    case 3:
        return n > 0 ? kYes : kNo;
    }
    return kGoOn;
}

int loopback_fcoe(int pos, const Tok *t, int *p)
{
    long n = t[pos].n;
    switch (pos) {
    case 0:
        return step(n, 8, 1, p);
    case 1:
        return at_least(n, 3, 1, p);
    case 2:
        return step(n, 0, 1, p);
    case 3:
        return step(n, 6, 1, p);
    case 4:
        return step(n, 5, 1, p);
    case 5:
        if (n > 3)
            return kYes;
        *p = 0;
        return kGoOn;
    }
    return kGoOn;
}

template <long P3, long P4, long P5>
int stats_drv(int pos, const Tok *t, int *)
{
    static const long above[6] = {9, 4, 1, P3, P4, P5};
    if (pos < 6 && t[pos].n > above[pos])
        return kYes;
    return kGoOn;
}

int inbox_phase2(int pos, const Tok *t, int *p)
{
    long n = t[pos].n;
    *p = 1;
    switch (pos) {
    case 0:
        return n > 8 ? kYes : (n == 8 ? kGoOn : kNo);
    case 1:
        return n >= 4 ? kYes : (n == 3 ? kGoOn : kNo);
    case 2:
        return n > 0 ? kYes : (n == 0 ? kGoOn : kNo);
    case 3:
        return n >= 6 ? kYes : (n == 5 ? kGoOn : kNo);
    case 4:
        return kGoOn;
    case 5:
        return n > 4 ? kYes : kNo;
    }
    return kGoOn;
}

template <long P3>
int win_reset_disable(int pos, const Tok *t, int *p)
{
    long n = t[pos].n;
    *p = 1;
    switch (pos) {
    case 0:
        return n > 9 ? kYes : (n == 9 ? kGoOn : kNo);
    case 1:
        return n >= 2 ? kYes : (n == 1 ? kGoOn : kNo);
    case 2:
        return n > 9 ? kYes : (n == 9 ? kGoOn : kNo);
    case 3:
        return n > P3 ? kYes : kNo;
    }
    return kGoOn;
}

int bidi_kernel(int pos, const Tok *t, int *p)
{
    long n = t[pos].n;
    *p = 0;
    switch (pos) {
    case 0:
        return n < 2 ? kNo : (n > 2 ? kYes : kGoOn);
    case 1:
        return n < 6 ? kNo : (n > 6 ? kYes : kGoOn);
    case 2:
        return n >= 32 ? kYes : kNo;
    }
    return kGoOn;
}

// The device's driver version text, read within its field (the driver may
// fill it without a terminator).
std::string driver_text(const CoreDevice *dev)
{
    const char *f = dev->DeviceDriverProperty.DriverVersion;
    return std::string(f, strnlen(f, sizeof dev->DeviceDriverProperty.DriverVersion));
}

// A version text as the walks read it: cut to 255 characters and cleaned.
void clean_version(const char *v, char (&clean)[256])
{
    memset(clean, 0, sizeof clean);
    char copy[256];
    core_copy(copy, sizeof(copy), v);
    CleanStr3(copy, clean);
}

} // namespace

ZC_EXPORT uint32_t isEsxDriverWithSupportedSpeed(const char *v)
{
    return walk("isEsxDriverWithSupportedSpeed", v, kDrvDelims, esx_speed);
}
ZC_EXPORT uint32_t isLinuxDriverWithSupportedSpeed(const char *v)
{
    return walk("isLinuxDriverWithSupportedSpeed", v, kDrvDelims, linux_speed<47>);
}
ZC_EXPORT uint32_t isLinuxDriverWithDPortSupport(const char *v)
{
    return walk("isLinuxDriverWithDPortSupport", v, kDrvDelims, linux_speed<54>);
}
ZC_EXPORT uint32_t isFirmwareWithFECSupport(const char *v)
{
    return walk("isFirmwareWithFECSupport", v, kFwDelims, fw_fec);
}
ZC_EXPORT uint32_t isFirmwareWithBBCRSupport(const char *v)
{
    int r = walk("isFirmwareWithBBCRSupport", v, kFwDelims, fw_bbcr);
    return (uint32_t)r;
}
ZC_EXPORT uint32_t isFirmwareWithDPortSupport(const char *v)
{
    return walk("isFirmwareWithDPortSupport", v, kFwDelims, fw_dport);
}
ZC_EXPORT uint32_t isFirmwareWithTemperatureReadSupport(const char *v)
{
    return walk("isFirmwareWithTemperatureReadSupport", v, kFwDelims, fw_temperature);
}
ZC_EXPORT uint32_t isFirmwareWithEdcUpdateSupport(const char *v)
{
    return walk("isFirmwareWithEdcUpdateSupport", v, kFwDelims, fw_edc);
}
ZC_EXPORT uint32_t isFCoELinkStatsSupport(const char *v)
{
    return walk("isFCoELinkStatsSupport", v, kFwDelims, fcoe_link_stats);
}
ZC_EXPORT uint32_t isLinuxNlxApiWithEdcUpdateSupport(const char *v)
{
    return walk("isLinuxNlxApiWithEdcUpdateSupport", v, "-. ", nlx_api_edc, true);
}
ZC_EXPORT uint32_t isLoopbackEnabledLinuxFCoEDriver(const char *v)
{
    return walk("isLoopbackEnabledLinuxFCoEDriver", v, kDrvDelims, loopback_fcoe);
}
ZC_EXPORT uint32_t isSLESDrvWithStatsSupport(const char *v)
{
    return walk("isSLESDrvWithStatsSupport", v, kDrvDelims, stats_drv<10, 10, 2>);
}
ZC_EXPORT uint32_t isRHELDrvWithStatsSupport(const char *v)
{
    return walk("isRHELDrvWithStatsSupport", v, kDrvDelims, stats_drv<11, 5, 3>);
}

ZC_EXPORT uint32_t isImprovedInboxPhase2DriverVersion(const char *v)
{
    if (v == nullptr)
        return 0;
    char clean[256];
    clean_version(v, clean);
    return walk("isImprovedInboxPhase2DriverVersion", clean, kDrvDelims, inbox_phase2);
}

ZC_EXPORT uint32_t isWindowsFCoEDriverWithResetDisableSupport(const char *v, uint32_t flag)
{
    if (v == nullptr)
        return 0;
    char clean[256];
    clean_version(v, clean);
    if (strcmp(clean, "9.1.9.39") == 0 || strcmp(clean, "9.1.9.46") == 0)
        return 1;
    return walk("isWindowsFCoEDriverWithResetDisableSupport", clean, ".,  ",
                flag == 0 ? win_reset_disable<45> : win_reset_disable<38>);
}

ZC_EXPORT uint32_t isMaxBiDiSupportedKernel(const char *v)
{
    uint32_t r = walk("isMaxBiDiSupportedKernel", v, ".", bidi_kernel);
    WEXOLogMessage(CORE_MSG_DEBUG, r ? "isMaxBiDiSupportedKernel: True" : "isMaxBiDiSupportedKernel: False");
    return r;
}

ZC_EXPORT uint32_t isDriverWithSupportedSpeed(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    if (isLinuxDriverWithSupportedSpeed(driver_text(dev).c_str()) != 0)
        return 1;
    return isEsxDriverWithSupportedSpeed(driver_text(dev).c_str());
}

ZC_EXPORT uint32_t isSupportedLinuxNlxApi(void)
{
    char *rec = static_cast<char *>(CreateNewHostInformation());
    if (rec == nullptr)
        return 0;
    char version[65] = {0};
    if (GetHostInformation(rec) == 0)
        memcpy(version, rec + 260, 64);
    DeleteHostInformation(rec);
    return isLinuxNlxApiWithEdcUpdateSupport(version);
}

ZC_EXPORT uint32_t IsLinuxSysfsWithStatsSupportsDriver(void)
{
    bool rhel = isHostSystemType("Red Hat") != 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        const std::string v = driver_text(d);
        uint32_t r = rhel ? isRHELDrvWithStatsSupport(v.c_str()) : isSLESDrvWithStatsSupport(v.c_str());
        if (r != 0)
            return r;
    }
    return 0;
}

ZC_EXPORT uint32_t countTokenDriverVersion(const char *v)
{
    if (v == nullptr)
        return 0;
    char clean[256];
    clean_version(v, clean);
    uint32_t n = 0;
    char *save = nullptr;
    for (char *t = strtok_r(clean, ".-k debug", &save); t != nullptr; t = strtok_r(nullptr, ".-k debug", &save))
        n++;
    WEXOLogMessage(CORE_MSG_DEBUG, "countTokenDriverVersion: Token Count=%d", n);
    return n;
}

ZC_EXPORT uint32_t IsLinuxVPortSupportsDriver(void)
{
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        const std::string v = driver_text(d);
        if (isImprovedInboxPhase2DriverVersion(v.c_str()) != 0 || countTokenDriverVersion(v.c_str()) > 5)
            return (uint32_t)WEXOPreferenceGetKeyValue("node.hba.virtual.vport.enable", 0);
    }
    return 0;
}

ZC_EXPORT uint32_t isLinuxIOCTLModuleOnlyDriverVersion(const char *v)
{
    bool yes = v != nullptr && strstr(v, "ioctl") != nullptr;
    WEXOLogMessage(CORE_MSG_DEBUG, yes ? "isLinuxIOCTLModuleOnlyDriverVersion: return true"
                                       : "isLinuxIOCTLModuleOnlyDriverVersion: return false");
    return yes ? 1 : 0;
}

ZC_EXPORT uint32_t isWindowsLegacyDriver(const char *v)
{
    if (v == nullptr)
        return CORE_FAIL;
    if (strcasecmp(v, "9.1.4.15") == 0)
        return 1;
    char copy[256];
    core_copy(copy, sizeof(copy), v);
    static const char want[3] = {'9', '1', '4'};
    char *save = nullptr;
    int i = 0;
    for (char *t = strtok_r(copy, ".,  ", &save); t != nullptr; t = strtok_r(nullptr, ".,  ", &save), i++) {
        if (i < 3) {
            if (t[0] != want[i])
                return 0;
        } else if (i == 3) {
            if (strlen(t) < 2) {
                WEXOLogMessage(CORE_MSG_DEBUG, "Build version=%c\n", t[0]);
                return 0;
            }
            WEXOLogMessage(CORE_MSG_DEBUG, "Build version=%c%c\n", t[0], t[1]);
        }
    }
    return 1;
}

ZC_EXPORT uint32_t isWindowsServerFECImplDriverVersion(const char *v, int32_t size)
{
    if (v == nullptr || size < 1)
        return 1;
    char clean[256];
    clean_version(v, clean);
    if (strcmp(clean, "9.1.11.24") == 0 || strcmp(clean, "9.1.11.27") == 0 || strcmp(clean, "9.1.11.28") == 0)
        return 1;
    char *save = nullptr;
    int i = 0;
    for (char *t = strtok_r(clean, ".,  ", &save); t != nullptr; t = strtok_r(nullptr, ".,  ", &save), i++) {
        long n = strtol(t, nullptr, 10);
        bool ok = (i == 0 && n == 9) || (i == 1 && n == 1) || (i == 2 && n == 11) ||
                  (i == 3 && (n == 24 || n == 27 || n == 28)) || i > 3;
        if (!ok)
            return 0;
    }
    return 1;
}

ZC_EXPORT uint32_t isLinux24Kernel(void)
{
    const char *v = OSSGetHostVersion();
    const char *dot = v != nullptr ? strchr(v, '.') : nullptr;
    if (dot != nullptr && strtol(dot + 1, nullptr, 10) == 4) {
        WEXOLogMessage(CORE_MSG_DEBUG, "isLinux24Kernel: True");
        return 1;
    }
    return 0;
}

uint32_t core_esx_release_level(const char *release)
{
    if (release == nullptr || release[0] == '\0')
        return 0;
    char *end = nullptr;
    long major = strtol(release, &end, 10);
    long minor = end != nullptr && *end == '.' ? strtol(end + 1, nullptr, 10) : 0;
    if (major > 5)
        return 3;
    if (major < 5)
        return 0;
    return minor > 4 ? 2 : 1;
}

ZC_EXPORT uint32_t _IsESX5OrAbove(void)
{
    struct utsname uts;
    if (uname(&uts) != 0)
        return 0;
    char release[257];
    core_copy(release, sizeof(release), fcm::kernel_release(uts.release).c_str());
    return core_esx_release_level(release);
}

ZC_EXPORT uint32_t isCurrDriverType(const CoreDevice *dev, const char *sub)
{
    if (dev == nullptr || sub == nullptr)
        return 0;
    if (strstr(driver_text(dev).c_str(), sub) != nullptr)
        return 1;
    return strcmp(sub, "vmw") == 0 && _IsESX5OrAbove() > 1 ? 1 : 0;
}

ZC_EXPORT uint32_t isXOVCDriver(const CoreDevice *dev)
{
    uint32_t r = dev != nullptr && strstr(driver_text(dev).c_str(), "xovc") != nullptr ? 1 : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "isXOVCDriver: bXOVCDriver=%d", r);
    return r;
}

ZC_EXPORT uint32_t isXOVADriver(const CoreDevice *dev)
{
    uint32_t r = dev != nullptr && strstr(driver_text(dev).c_str(), "xova") != nullptr ? 1 : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "isXOVADriver: bXOVADriver=%d", r);
    return r;
}

ZC_EXPORT uint32_t getVersion(char *text)
{
    if (text == nullptr)
        return 0;
    char *copy = strdup(text);
    if (copy == nullptr)
        return 0;
    uint32_t sum = 0;
    char *save = nullptr;
    for (char *t = strtok_r(copy, " .\t\n", &save); t != nullptr; t = strtok_r(nullptr, " .\t\n", &save))
        sum += (uint32_t)strtol(t, nullptr, 10);
    free(copy);
    if (sum == 0)
        strcpy(text, text[0] != '\0' && strlen(text) >= 3 ? "N/A" : "");
    return sum;
}

// Chip model texts of the kinds whose option ROM takes a 1 MB update.
static const char *const kOneMegChipTexts[] = {"ZQ231", "ZQ23S", "ZQ234", "ZQ242", "ZQ243", "ZQ244", "ZQ245"};

ZC_EXPORT uint32_t is1MBOptionROMUpdateSupport(const CoreDevice *dev, const char *chip)
{
    if (dev != nullptr) {
        uint32_t k = CoreGetKZPType(dev);
        return k == 1 || k == 2 || k == 3 || k == 4 || k == 6 ? 0 : 1;
    }
    if (chip == nullptr || chip[0] == '\0')
        return 0;
    for (const char *m : kOneMegChipTexts)
        if (strncasecmp(chip, m, 5) == 0)
            return 1;
    return 0;
}

ZC_EXPORT uint32_t GetSpecificKZP4GbType(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    switch (CoreGetKZPType(dev)) {
    case 10:
        return 1;
    case 8:
        return 2;
    case 11:
        return 3;
    case 9:
        return 4;
    case 13:
        return 5;
    }
    return 0;
}

ZC_EXPORT uint32_t FindWhichKZP2GType(const CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    switch (CoreGetKZPType(dev)) {
    case 1:
        return 0;
    case 2:
    case 3:
    case 4:
        return 1;
    case 6:
        return 2;
    case 5:
        return 3;
    case 7:
        return 4;
    }
    return CORE_FAIL;
}

ZC_EXPORT uint32_t Get4GbAnd8GbKZPType(const CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    switch (CoreGetKZPType(dev)) {
    case 12:
        return isIBM8GMezzHBA(dev) == 1 ? 1 : 4;
    case 15:
        return 5;
    case 17:
        return 6;
    case 21:
        return 7;
    case 24:
        return 8;
    case 25:
        return 9;
    case 26:
        return 10;
    case 27:
        return 11;
    }
    uint32_t k4 = CoreGetKZP4GbType(dev);
    if (k4 != 0)
        return k4;
    return dev->DeviceChipProperty.DeviceId == ZDEV_CNA_GEN1 ? 3 : 0;
}

ZC_EXPORT uint32_t isStorPortDriverSpecificHBA(const CoreDevice *) { return CORE_FAIL; }
ZC_EXPORT uint32_t GetHBADriverType(const CoreDevice *) { return CORE_FAIL; }
ZC_EXPORT uint32_t isSolarisXOVADriverWithNPIV(const CoreDevice *) { return 0; }

ZC_EXPORT uint32_t DetectSolarisXOVADriverWithNPIV(void)
{
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (isSolarisXOVADriverWithNPIV(d) != 0)
            return 1;
    return 0;
}

ZC_EXPORT uint32_t WEXOGetVirtualDriverRunStatus(void) { return g_RunWithVirtualDriver; }

ZC_EXPORT uint32_t WEXOGetFabricScanningOption(void)
{
    uint32_t v = (uint32_t)WEXOPreferenceGetKeyValue("node.agent.fabric.scanning.enable", 0);
    g_coreFabricScanningEnable = v;
    if (v != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOGetFabricScanningOption: Fabric Scanning is enable (%d).", v);
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOGetFabricScanningOption: Fabric Scanning is disable (%d).", v);
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOGetFabricScanningOption: updating g_coreFabricScanningEnable=%d.",
                   g_coreFabricScanningEnable);
    return v;
}

ZC_EXPORT uint32_t WEXOSetFabricScanningOption(uint32_t value)
{
    g_coreFabricScanningEnable = value;
    return CORE_FAIL;
}

ZC_EXPORT uint32_t WEXOForceFabricScanningOption(uint32_t value)
{
    if (value != 0) {
        g_RunWithVirtualDriver = 1;
        g_coreFabricScanningEnable = value;
    } else if (g_RunWithVirtualDriver == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOForceFabricScanningOption: Unloading HBA API library...\n");
        HBA_FreeLibrary();
    }
    return 0;
}
