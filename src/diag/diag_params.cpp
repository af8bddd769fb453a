// Diagnostics parameter table: the named option rows of the command-line
// tests, their checks, the translation into the run record, random
// patterns, the excluded-target list, the loopback support matrix and the
// shared display blocks.
#include <ctype.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <termios.h>

#include <random>

#include <fcm/zastrel_ids.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../inventory/inventory.h"
#include "diag.h"
#include "nvram_image.h"

extern "C" {
UserDiagOptionEntry UserDiagnosticsParam[DIAG_TABLE_ROWS];
UserDiagOptionEntry UserDiagnosticsElsEchoParam[DIAG_TABLE_ROWS];
uint32_t g_bGenerateRandom = 0;
int32_t g_iDiagResult = 0;
int32_t g_iDiagTotalErrors = 0;
int32_t g_TotalRun = 0;
int32_t g_bDiagErr = 0;
DisableDiagDevice *g_NLXDisableDiagDeviceList = nullptr;
}

std::recursive_mutex &fcm_diag_mutex()
{
    static std::recursive_mutex m;
    return m;
}

namespace {

// The value cap of the command-line parser, as it stands.
constexpr uint32_t kMaxParamValue = 2097512;

struct RowDefault {
    const char *alias;
    const char *name;
    const char *value;
};

const RowDefault kElsRows[DIAG_TABLE_ROWS] = {
    {"-P", "--PayloadPattern", "RPAT"}, {"-L", "--PayloadSize", "8"}, {"-C", "--Count", "1"},
    {"-I", "--Interval", "1"},          {"-E", "--Error", "0"},       {"-T", "--Type", "6"},
};

struct NameRow {
    const char *name;
    const char *alias;
};
const NameRow kPingNames[] = {{"TestCount", "TC"}, {"TestIncrement", "TI"}, {"OnError", "OE"}};
const NameRow kElsNames[] = {{"--PayloadPattern", "-P"}, {"--PayloadSize", "-L"}, {"--Count", "-C"},
                             {"--Interval", "-I"},       {"--Error", "-E"},       {"--Echo", "-T"}};
const NameRow kOrdinaryNames[] = {{"DataPattern", "DP"}, {"DataSize", "DS"}, {"TestCount", "TC"},
                                  {"TestIncrement", "TI"}, {"OnError", "OE"}, {"LoopbackType", "LT"}};

bool ping_mode() { return bFCPingTest != 0 || bCTPingTest != 0 || bCTFTRTest != 0; }

UserDiagOptionEntry *active_table() { return bEchoPingTest != 0 ? UserDiagnosticsElsEchoParam : UserDiagnosticsParam; }

void set_text(char *field, size_t size, const char *text) { core_copy(field, size, text); }

void set_row(UserDiagOptionEntry &row, const char *alias, const char *name, const char *value)
{
    set_text(row.Alias, sizeof row.Alias, alias);
    set_text(row.Name, sizeof row.Name, name);
    set_text(row.Value, sizeof row.Value, value);
}

// The row index a name resolves to for reading (ping modes address the
// ordinary table two rows further on).
int32_t resolve_row(const char *name)
{
    int32_t i = ValidateDiagnosticsParamName(name);
    if (i < 0)
        return -1;
    if (ping_mode()) {
        i += 2;
        if (i > 5)
            i = 5;
    }
    return i;
}

bool in_list(uint32_t v, const uint32_t *list, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (list[i] == v)
            return true;
    return false;
}

bool pref_on(const char *key) { return WEXOPreferenceGetKeyValue(key, 0) == 1; }

bool compliant_pattern(const char *dp)
{
    return strcasecmp(dp, "CRPAT") == 0 || strcasecmp(dp, "CJTPAT") == 0 || strcasecmp(dp, "CSPAT") == 0;
}

// Private generator: the process-wide rand() is left to its owner.
std::mt19937 &generator()
{
    static std::mt19937 g([] {
        std::random_device rd;
        return rd();
    }());
    return g;
}
std::mutex &generator_mutex()
{
    static std::mutex m;
    return m;
}

const char *mode_name(uint32_t mode, bool settings_block)
{
    switch (mode) {
    case 0: return "Loopback";
    case 1: return "R/W Buffer";
    case 2: return "FC Ping";
    case 3: return "CT Ping";
    case 4: return "CT FTR";
    case 5: return "MaxBiDi";
    case 6: return settings_block ? "FC Ping ELS Echo" : "ELS Echo Ping";
    default: return "Unknown";
    }
}

const char *loopback_text(const CoreDevice *dev, const DiagParam *rec)
{
    uint32_t kind = CoreGetKZPType(dev);
    switch (rec->LoopbackType) {
    case 0: return "10 bit Internal Loopback";
    case 1: return "1 bit Serial Internal Loopback";
    case 2: return rec->ConnectionKind == 1 ? "ELS Echo Loopback" : "External Loopback";
    case 3: return kind >= 15 ? "ELS Echo Loopback" : "External Loopback";
    case 4: return "Internal Loopback";
    case 5: return "Max IO";
    case 6: return "Diagnostic Test ELS Echo Ping";
    default: return "Unknown";
    }
}

const char *on_error_text(uint32_t v)
{
    switch (v) {
    case 0: return "Ignore";
    case 1: return "Stop";
    default: return "Loop";
    }
}

std::string pattern_bytes(const uint8_t *p)
{
    char b[32];
    snprintf(b, sizeof b, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    return b;
}

std::string vformat(const char *fmt, va_list ap)
{
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    std::string s((size_t)n + 1, '\0');
    vsnprintf(&s[0], s.size(), fmt, ap);
    s.resize((size_t)n);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Helpers of the diagnostics files.

void diag_print(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    tavpPrint(s.c_str());
}

std::string diag_format(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

bool diag_abort_key(uint32_t key, bool continuous)
{
    int32_t c = kb_key(continuous ? (int32_t)key : CORE_NO_KEY);
    if (c == CORE_NO_KEY)
        return false;
    tcflush(0, TCIFLUSH);
    return (uint32_t)c == key;
}

DiagParam *diag_target_loop_open(CoreDevice *dev, uint32_t mode, uint32_t *rc)
{
    g_TotalRun = 0;
    g_bDiagErr = 0;
    if (dev == nullptr) {
        diag_report("Adapter not found!");
        *rc = 8;
        return nullptr;
    }
    if (GetDiscTargetCount(dev) == 0) {
        diag_report("No fabric attached devices on selected HBA %u!", dev->DeviceInstance);
        *rc = 119;
        return nullptr;
    }
    DiagParam *rec = static_cast<DiagParam *>(CoreZMalloc(sizeof(DiagParam)));
    if (rec == nullptr) {
        diag_report("Unable to allocate memory!");
        *rc = 115;
        return nullptr;
    }
    PrintUserDiagnosticsData();
    CopyUserDiagnosticsDataToDiagTable(dev, rec, mode);
    PrintUserDiagnosticsData();
    diag_set_state(2);
    return rec;
}

uint32_t diag_targets_check(const CoreDevice *dev, const char *all_disabled)
{
    if (dev == nullptr)
        return 8;
    uint32_t n = GetDiscTargetCount(dev);
    if (n == 0) {
        diag_report("Unable to find any target device. Diagnostics test aborted!");
        return 46;
    }
    if (n <= CountDisableDiagDeviceList()) {
        diag_report("%s", all_disabled);
        return 45;
    }
    return 0;
}

uint32_t diag_passes(const DiagParam *rec)
{
    if (rec->Continuous != 0 || rec->TestIncrement == 0)
        return 0;
    return (rec->TestCount + rec->TestIncrement - 1) / rec->TestIncrement;
}

uint32_t diag_copy_value(const char *value, size_t capacity, char *out)
{
    size_t n = strnlen(value, capacity);
    memcpy(out, value, n);
    out[n] = '\0';
    return (uint32_t)n;
}

void diag_report(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, s.c_str(), 0, 1, 1);
    else
        tavpPrint(s.c_str());
}

void diag_restore_terminal(void)
{
    struct termios t;
    if (tcgetattr(0, &t) == 0) {
        t.c_lflag |= ICANON | ECHO;
        tcsetattr(0, TCSANOW, &t);
    }
}

std::string diag_model(const CoreDevice *dev)
{
    if (dev == nullptr)
        return std::string();
    const char *m = dev->DeviceNodeProperty.Model;
    std::string s(m, strnlen(m, sizeof dev->DeviceNodeProperty.Model));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    if (isSUNHBA(dev) && s.find("-S") == std::string::npos)
        s += "-S";
    return s;
}

bool diag_target_online(const CoreTarget *t)
{
    return t != nullptr && (t->TargetAgentFlags & 0x2) != 0 && (t->TargetFlags & 0x1) != 0;
}

uint64_t diag_now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

uint32_t diag_state(void) { return __atomic_load_n(&g_DiagState, __ATOMIC_SEQ_CST); }

void diag_set_state(uint32_t s) { __atomic_store_n(&g_DiagState, s, __ATOMIC_SEQ_CST); }

// ---------------------------------------------------------------------------
// The table.

ZC_EXPORT UserDiagOptionEntry *InitializeUserDiagnosticsTable(uint32_t arg)
{
    if (arg == 6)
        bEchoPingTest = 1;
    if (bEchoPingTest != 0) {
        for (int i = 0; i < DIAG_TABLE_ROWS; i++)
            set_row(UserDiagnosticsElsEchoParam[i], kElsRows[i].alias, kElsRows[i].name, kElsRows[i].value);
        return UserDiagnosticsElsEchoParam;
    }
    char lt[2] = {(char)(arg <= 5 ? '0' + arg : '2'), '\0'};
    const RowDefault rows[DIAG_TABLE_ROWS] = {
        {"DP", "DataPattern", "Random"}, {"DS", "DataSize", arg == 0 ? "512" : "8"}, {"TC", "TestCount", "10"},
        {"TI", "TestIncrement", "1"},    {"OE", "OnError", "0"},                     {"LT", "LoopbackType", lt},
    };
    for (int i = 0; i < DIAG_TABLE_ROWS; i++)
        set_row(UserDiagnosticsParam[i], rows[i].alias, rows[i].name, rows[i].value);
    return UserDiagnosticsParam;
}

ZC_EXPORT void AddUserDiagnosticsData(const char *name, const char *value)
{
    if (name == nullptr || value == nullptr)
        return;
    UserDiagOptionEntry *t = active_table();
    for (int i = 0; i < DIAG_TABLE_ROWS; i++) {
        if (strcasecmp(t[i].Alias, name) == 0 || strcasecmp(t[i].Name, name) == 0) {
            memset(t[i].Value, 0, sizeof t[i].Value);
            set_text(t[i].Value, sizeof t[i].Value, value);
        }
    }
}

ZC_EXPORT int32_t ValidateDiagnosticsParamName(const char *name)
{
    if (name == nullptr)
        return -1;
    const NameRow *rows = kOrdinaryNames;
    size_t n = sizeof kOrdinaryNames / sizeof kOrdinaryNames[0];
    if (ping_mode()) {
        rows = kPingNames;
        n = sizeof kPingNames / sizeof kPingNames[0];
    } else if (bEchoPingTest != 0) {
        rows = kElsNames;
        n = sizeof kElsNames / sizeof kElsNames[0];
    }
    for (size_t i = 0; i < n; i++)
        if (strcasecmp(rows[i].name, name) == 0 || strcasecmp(rows[i].alias, name) == 0)
            return (int32_t)i;
    return -1;
}

ZC_EXPORT uint32_t GetUserDiagParamValue(const char *name)
{
    int32_t i = resolve_row(name);
    if (i < 0)
        return CORE_FAIL;
    const UserDiagOptionEntry &row = active_table()[i];
    if (strcasecmp(row.Alias, name) != 0 && strcasecmp(row.Name, name) != 0)
        return CORE_FAIL;
    return (uint32_t)strtoul(row.Value, nullptr, 10);
}

ZC_EXPORT int32_t GetUserDiagParamValueStr(const char *alias, char *out)
{
    int32_t i = resolve_row(alias);
    if (i < 0 || out == nullptr)
        return -1;
    const UserDiagOptionEntry &row = active_table()[i];
    if (strcasecmp(row.Alias, alias) != 0)
        return -1;
    size_t n = strnlen(row.Value, sizeof row.Value);
    memcpy(out, row.Value, n);
    out[n] = '\0';
    return (int32_t)n;
}

// The message buffer holds DIAG_TEXT_SIZE bytes.
ZC_EXPORT uint32_t ValidateDiagnosticsParamValue(int32_t index, uint32_t value, char *message, uint32_t mode)
{
    if (message == nullptr)
        return 48;
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateDiagnosticsParamValue: pAlias=%d, pValue=%d, dMode=%d\n", index,
                   (int)value, mode);
    auto fail = [&](uint32_t rc, const char *fmt, const char *text) {
        snprintf(message, DIAG_TEXT_SIZE, fmt, text);
        return rc;
    };
    const char *count_msg = bMenu != 0 ? "Test count value must be from 1 to 10000!"
                                       : "Test count value must be from 0 to 10000!";
    const char *on_error_msg = "Error value must be 0 (Ignore), 1 (Stop) or 2 (Loop)!";
    if (mode >= 2 && mode <= 4) {
        switch (index) {
        case 0: return value <= 10000 ? 0 : fail(48, "%s", count_msg);
        case 1: return value <= 10000 ? 0 : fail(48, "%s", "Test increment value must be from 1 to 10000!");
        case 2: return value <= 2 ? 0 : fail(48, "%s", on_error_msg);
        default: return fail(60, "%s", "Invalid diagnostics option (value)!");
        }
    }
    switch (index) {
    case 0:
        return (value < 256 && isxdigit((int)value)) ? 0 : fail(48, "%s", "Data Pattern value must be in hex!");
    case 1: {
        static const uint32_t base[] = {8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65535, 65536};
        static const uint32_t extended[] = {131072, 262144, 524287, 1048576, 2097512};
        static const uint32_t els[] = {8, 16, 32, 64, 128, 256, 512, 1024, 2048};
        static const uint32_t small[] = {8, 16, 32, 64, 128};
        if (mode == 0) {
            if (in_list(value, base, sizeof base / sizeof base[0]))
                return 0;
            if (WEXOPreferenceGetKeyValue("node.hba.diagnostics.extended.enable", 0) != 0 &&
                in_list(value, extended, sizeof extended / sizeof extended[0]))
                return 0;
            return fail(48, "%s",
                        "Data Size value must be 8,16,32,64,128,256,512,1024,2048,4096,8192,16384,32768 or 65535 bytes!");
        }
        if (mode == 6)
            return in_list(value, els, 9) ? 0 : fail(48, "%s", "Data Size value must be 256,512,1024 or 2048 bytes!");
        if (mode == 1 || mode == 5)
            return in_list(value, small, 5) ? 0 : fail(48, "%s", "Data Size value must be 8,16,32,64 or 128 bytes!");
        return 0;
    }
    case 2:
        if (mode == 0)
            return value <= 65535 ? 0
                                  : fail(48, "%s", bMenu != 0 ? "Test count value must be from 1 to 65535!"
                                                              : "Test Count value must be 0-65535!");
        if (mode == 6)
            return value <= 1000 ? 0
                                 : fail(48, "%s", bMenu != 0 ? "Test count value must be from 1 to 10000!"
                                                             : "Count value must be from 0 to 10000!");
        if (mode == 1 || mode == 5)
            return value <= 10000 ? 0 : fail(48, "%s", count_msg);
        return 0;
    case 3:
        if (mode == 0)
            return value <= 65535 ? 0 : fail(48, "%s", "Test Increment value must be 1-65535!");
        if (mode == 6)
            return value <= 60 ? 0 : fail(48, "%s", "Wait Interval value must be from 1 to 60!");
        if (mode == 1 || mode == 5)
            return value <= 10000 ? 0 : fail(48, "%s", "Test increment value must be from 1 to 10000!");
        return 0;
    case 4:
        return value <= 2 ? 0 : fail(48, "%s", on_error_msg);
    case 5:
        if (value <= 4 || (value == 5 && WEXOPreferenceGetKeyValue("node.hba.diagnostics.maxio.enable", 0) != 0))
            return 0;
        snprintf(message, DIAG_TEXT_SIZE, "Invalid diagnostics loopback type (%d)!", (int)value);
        return 48;
    case 6:
        return 0;
    default:
        return fail(60, "%s", "Invalid diagnostics option (value)!");
    }
}

ZC_EXPORT int32_t CompareUserDiagParamValue(const char *count_name, const char *increment_name)
{
    int32_t ci = ValidateDiagnosticsParamName(count_name);
    int32_t ii = ValidateDiagnosticsParamName(increment_name);
    if (ci < 0)
        ci = 0;
    if (ii < 0)
        ii = 0;
    if (ping_mode()) {
        ci = ci + 2 > 5 ? 5 : ci + 2;
        ii = ii + 2 > 5 ? 5 : ii + 2;
    }
    const UserDiagOptionEntry *t = active_table();
    if (strcmp(t[ci].Alias, "TC") != 0)
        return 1;
    uint32_t count = (uint32_t)strtoul(t[ci].Value, nullptr, 10);
    if (count == 0)
        return 0;
    if (strcmp(t[ii].Alias, "TI") != 0)
        return -1;
    uint32_t inc = (uint32_t)strtoul(t[ii].Value, nullptr, 10);
    if (inc == 0)
        return 1;
    return count < inc ? 2 : 0;
}

ZC_EXPORT void PrintUserDiagnosticsData(void)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "PrintUserDiagnosticsData:");
    const UserDiagOptionEntry *t = active_table();
    for (int i = 0; i < DIAG_TABLE_ROWS; i++)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s (%s): %s", t[i].Name, t[i].Alias, t[i].Value);
    WEXOLogMessage(CORE_MSG_DEBUG, "PrintUserDiagnosticsData: exit");
}

ZC_EXPORT void CopyUserDiagnosticsDataToDiagTable(CoreDevice *dev, DiagParam *rec, uint32_t mode)
{
    if (rec == nullptr)
        return;
    const UserDiagOptionEntry *t = UserDiagnosticsParam;
    WEXOLogMessage(CORE_MSG_DEBUG, "Updating Diagnostics Parameter ***");
    uint32_t kind = dev != nullptr ? CoreGetKZPType(dev) : 12;
    if (dev != nullptr)
        rec->iAdapterNumber = dev->DeviceInstance;
    rec->DataSize = 8;
    uint32_t count = (uint32_t)strtoul(t[2].Value, nullptr, 10);
    WEXOLogMessage(CORE_MSG_DEBUG, "CopyUserDiagnosticsDataToDiagTable: TC==%d", (int)count);

    const char *dp = t[0].Value;
    if (strcasecmp(dp, "Random") == 0) {
        rec->PatternType = 0;
        g_bGenerateRandom = 1;
    } else if (strcasecmp(dp, "CRPAT") == 0) {
        rec->PatternType = 1;
    } else if (strcasecmp(dp, "CJTPAT") == 0) {
        rec->PatternType = 2;
    } else if (strcasecmp(dp, "CSPAT") == 0) {
        rec->PatternType = 3;
    } else if (bCustomPattern != 0) {
        rec->PatternType = 4;
        memcpy(rec->DataPattern, CustomizedDataPattern, 8);
        WEXOLogMessage(CORE_MSG_DEBUG, "Customized Data Pattern:%s", pattern_bytes(rec->DataPattern).c_str());
    } else {
        rec->PatternType = 5;
        char two[3] = {dp[0], dp[0] != '\0' ? dp[1] : '\0', '\0'};
        uint8_t b = (uint8_t)strtoul(two, nullptr, 16);
        memset(rec->DataPattern, b, 8);
        WEXOLogMessage(CORE_MSG_DEBUG, "Data Pattern:%s", pattern_bytes(rec->DataPattern).c_str());
    }

    uint32_t size = (uint32_t)strtoul(t[1].Value, nullptr, 10);
    if (size > kMaxParamValue)
        size = kMaxParamValue;
    if (mode == 1 || mode == 2) {
        if (size > 128)
            size = 128;
    } else {
        bool big = kind == 17 || kind == 26;
        if (size == 65536 && !big) {
            size = 65535;
            WEXOLogMessage(CORE_MSG_DEBUG, "CopyUserDiagnosticsDataToDiagTable: Adjusted data size (FCoE) = %d", (int)size);
        } else if (size == 65535 && big) {
            size = 65536;
            WEXOLogMessage(CORE_MSG_DEBUG, "CopyUserDiagnosticsDataToDiagTable: Adjusted data size (V9M)= %d", (int)size);
        }
    }
    rec->DataSize = (int32_t)size;
    rec->TestCount = count;
    rec->TestIncrement = (uint32_t)strtoul(t[3].Value, nullptr, 10);
    rec->OnError = (uint32_t)strtoul(t[4].Value, nullptr, 10);
    rec->LoopbackType = (uint32_t)strtoul(t[5].Value, nullptr, 10);
    WEXOLogMessage(CORE_MSG_DEBUG, "CopyUserDiagnosticsDataToDiagTable: LT=%d\n", (int)rec->LoopbackType);
    if (rec->LoopbackType == 5) {
        rec->DataIntegrityCheck = 1;
        WEXOLogMessage(CORE_MSG_DEBUG, "Data Integrity Check=%d", rec->DataIntegrityCheck);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "CopyUserDiagnosticsDataToDiagTable: Loopback type=%d", (int)rec->LoopbackType);
    // Set either way: a record used for an earlier run may hold 1.
    rec->Continuous = rec->TestCount == 0 ? 1 : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "End Updating Diagnostics Parameters ***");
}

ZC_EXPORT void GenerateRandomPattern(uint32_t *words)
{
    if (words == nullptr)
        return;
    std::lock_guard<std::mutex> g(generator_mutex());
    for (int i = 0; i < 8; i++)
        words[i] = generator()() & 0xFFu;
}

ZC_EXPORT uint32_t GenerateIndex(void)
{
    std::lock_guard<std::mutex> g(generator_mutex());
    for (;;) {
        uint32_t v = generator()() % 65356u;
        if (v <= 8)
            return v;
    }
}

ZC_EXPORT uint32_t CheckSupportedLoopbackType(CoreDevice *dev)
{
    if (dev == nullptr)
        return 8;
    uint32_t k = CoreGetKZPType(dev);
    const char *dp = UserDiagnosticsParam[0].Value;
    uint32_t lt = (uint32_t)strtoul(UserDiagnosticsParam[5].Value, nullptr, 10);
    bool compliant = compliant_pattern(dp);
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckSupportedLoopbackType: kzpType=%d Data Pattern Type=%d %s", (int)k,
                   compliant ? 1 : 0, dp);
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckSupportedLoopbackType: kzpType=%d Loopback Type=%d", (int)k, (int)lt);
    bool ok = false;
    switch (lt) {
    case 0:
        ok = k <= 12;
        break;
    case 1:
    case 4:
        ok = k == 12 || k == 15 || k == 25 || k == 26 || k == 27 ||
             (k == 17 && pref_on("node.fcoe.v9m.loopback.enable") && pref_on("node.cna.diag.intloopback.enable")) ||
             ((k == 21 || k == 24) && !compliant);
        break;
    case 2:
        ok = (k != 17 && k != 21 && k != 24) || (k == 17 && pref_on("node.fcoe.v9m.loopback.enable")) ||
             ((k == 21 || k == 24) && !compliant);
        break;
    case 3:
        ok = k == 15 || k == 26 || (k == 17 && pref_on("node.fcoe.v9m.loopback.enable")) || (k == 21 && !compliant);
        break;
    case 5:
        ok = k >= 12;
        break;
    case 6:
        ok = true;
        break;
    default:
        ok = false;
        break;
    }
    uint32_t rc = ok ? 0 : 48;
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckSupportedLoopbackType: retVal=%d\n", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t isDellGostraCard(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    uint32_t ssdid = core_nvram_image_value(dev, CoreImage::Current, 128);
    uint32_t ssvid = core_nvram_image_value(dev, CoreImage::Current, 127);
    bool card = ssdid == ZSUBSYS_OEM_GOSTRA_A || ssdid == ZSUBSYS_OEM_GOSTRA_B;
    return card && ssvid == ZASTREL_PCI_VENDOR_ID ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Excluded targets.

ZC_EXPORT uint32_t AddDeviceToDisableList(const uint8_t *wwpn, uint32_t number)
{
    if (wwpn == nullptr)
        return CORE_FAIL;
    DisableDiagDevice *e = static_cast<DisableDiagDevice *>(CoreZMalloc(sizeof(DisableDiagDevice)));
    if (e == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to allocate memory!");
        return 115;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "AddDeviceToDisableList:: Entry %u: %s ", number, pattern_bytes(wwpn).c_str());
    memcpy(e->WWPN, wwpn, 8);
    e->EntryNumber = number;
    DisableDiagDevice **tail = &g_NLXDisableDiagDeviceList;
    while (*tail != nullptr)
        tail = &(*tail)->Next;
    *tail = e;
    return 0;
}

ZC_EXPORT DisableDiagDevice *FindDeviceInDisableDiagList(const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return nullptr;
    for (DisableDiagDevice *e = g_NLXDisableDiagDeviceList; e != nullptr; e = e->Next)
        if (memcmp(e->WWPN, wwpn, 8) == 0)
            return e;
    return nullptr;
}

ZC_EXPORT void DeleteDeviceFromDisableDiagList(const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return;
    for (DisableDiagDevice **p = &g_NLXDisableDiagDeviceList; *p != nullptr; p = &(*p)->Next) {
        if (memcmp((*p)->WWPN, wwpn, 8) == 0) {
            DisableDiagDevice *e = *p;
            *p = e->Next;
            CoreFree(e);
            return;
        }
    }
}

ZC_EXPORT void DeleteAllDeviceFromDisableDiagList(void)
{
    DisableDiagDevice *e = g_NLXDisableDiagDeviceList;
    while (e != nullptr) {
        DisableDiagDevice *next = e->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "DeleteAllDeviceFromDisableDiagList: Removing node %d...", (int)e->EntryNumber);
        CoreFree(e);
        e = next;
    }
    g_NLXDisableDiagDeviceList = nullptr;
}

ZC_EXPORT void PrintDisableDiagDeviceList(void)
{
    for (DisableDiagDevice *e = g_NLXDisableDiagDeviceList; e != nullptr; e = e->Next)
        WEXOLogMessage(CORE_MSG_DEBUG, "PrintDisableDiagDeviceList: Entry %d WWPN=%s", (int)e->EntryNumber,
                       pattern_bytes(e->WWPN).c_str());
}

ZC_EXPORT uint32_t CountDisableDiagDeviceList(void)
{
    uint32_t n = 0;
    for (DisableDiagDevice *e = g_NLXDisableDiagDeviceList; e != nullptr; e = e->Next)
        n++;
    return n;
}

ZC_EXPORT uint32_t CheckExDevicesToRunDiagnostics(CoreDevice *dev)
{
    uint32_t n = GetDiscTargetCount(dev);
    if (n == 0) {
        diag_report("Unable to find any target device. Diagnostics test aborted!");
        return 119;
    }
    if (g_NLXDisableDiagDeviceList == nullptr)
        return 0;
    uint32_t i = 0;
    for (DisableDiagDevice *e = g_NLXDisableDiagDeviceList; e != nullptr; e = e->Next, i++) {
        if (FindTargetInTargetListByWWPN(dev, e->WWPN) != nullptr)
            continue;
        if (i < n) {
            diag_report("Specified target device (%s) is missing!", pattern_bytes(e->WWPN).c_str());
            return 46;
        }
        diag_report("Unable to run R/W buffer test (No fabric attached devices)!");
        return 45;
    }
    if (CountDisableDiagDeviceList() >= n) {
        diag_report("Unable to run R/W buffer test (No fabric attached devices)!");
        return 45;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Display blocks.

static void print_settings(CoreDevice *dev, DiagParam *rec, uint32_t mode, bool current)
{
    if (dev != nullptr && !current)
        PrintHBAHeader(dev);
    const char *frame = "-----------------------------";
    diag_print("%s", frame);
    diag_print("%s", current ? "Diagnostics Test Configuration" : "Diagnostics Settings");
    diag_print("%s", frame);
    diag_print("Diagnostic Mode          : %s", mode_name(mode, true));
    switch (rec->PatternType) {
    case 0:
        if (current)
            diag_print("Data Pattern (Random)    : %s", pattern_bytes(rec->DataPattern).c_str());
        else
            diag_print("Data Pattern             : Random (RPAT)");
        break;
    case 1: diag_print("Data Pattern             : CRPAT (192B)"); break;
    case 2: diag_print("Data Pattern             : CJTPAT (228B)"); break;
    case 3: diag_print("Data Pattern             : CSPAT (2048B)"); break;
    case 4: diag_print("Data Pattern (Custom)    : %s", pattern_bytes(rec->DataPattern).c_str()); break;
    default: diag_print("Data Pattern             : %s", pattern_bytes(rec->DataPattern).c_str()); break;
    }
    if (!current && rec->PatternType == 1) {
        if (rec->LoopbackType == 1 || rec->LoopbackType == 4)
            rec->DataSize = 1512;
        else if (rec->ConnectionKind == 1)
            rec->DataSize = 192;
    } else if (!current && rec->PatternType == 2 && (rec->LoopbackType == 1 || rec->LoopbackType == 4)) {
        rec->DataSize = 228;
    }
    diag_print("Data Size (Bytes)        : %d", rec->DataSize);
    const char *count_line = mode == 0 ? "Number of tests (1-65535): " : mode == 6 ? "Number of Echo Request   : "
                                                                                   : "Number of tests (1-10000): ";
    if (rec->Continuous != 0)
        diag_print("%sN/A", count_line);
    else
        diag_print("%s%d", count_line, (int)rec->TestCount);
    if (mode == 0)
        diag_print("Test Increment(1-65535)  : %d", (int)rec->TestIncrement);
    else if (mode == 6)
        diag_print("Wait Interval (Seconds)  : %d", (int)rec->TestIncrement);
    else
        diag_print("Test Increment(1-10000)  : %d", (int)rec->TestIncrement);
    diag_print("Abort On Error           : %s", on_error_text(rec->OnError));
    if (mode != 6)
        diag_print("Test Continuous          : %s", rec->Continuous != 0 ? "ON" : "OFF");
    if (mode == 0)
        diag_print("Loopback Type            : %s", loopback_text(dev, rec));
    if (mode == 6) {
        static const uint8_t zero[8] = {0};
        if (memcmp(rec->DestinationWWN, zero, 8) == 0)
            CoreGetAttachedSwitchFabricWWN(dev, rec->DestinationWWN, 8);
        diag_print("Destination WWN          : %s", pattern_bytes(rec->DestinationWWN).c_str());
    }
    if (current)
        diag_print("Number of Pass           : %d", g_TotalRun + 1);
}

ZC_EXPORT void PrintDiagnosticsDataParams(CoreDevice *dev, DiagParam *rec, uint32_t mode)
{
    if (rec != nullptr)
        print_settings(dev, rec, mode, false);
}

ZC_EXPORT void PrintCurrDiagnosticsParams(CoreDevice *dev, DiagParam *rec, uint32_t mode)
{
    if (rec != nullptr)
        print_settings(dev, rec, mode, true);
}

// ---------------------------------------------------------------------------
// Command-line test threads.

namespace {

struct ThreadRun {
    uint32_t (*start)(CoreDevice *);
    CoreDevice *dev;
    bool done;
};

void *test_thread(void *arg)
{
    ThreadRun *run = static_cast<ThreadRun *>(arg);
    run->start(run->dev);
    pthread_mutex_lock(&g_mainWaitConditionMutex);
    run->done = true;
    pthread_cond_broadcast(&g_mainWaitCondition);
    pthread_mutex_unlock(&g_mainWaitConditionMutex);
    return nullptr;
}

} // namespace

uint32_t diag_run_test_thread(const char *fn, bool prefixed, uint32_t (*start)(CoreDevice *), CoreDevice *dev,
                              bool teardown_logs)
{
    std::string pre = prefixed ? std::string(fn) + ": " : std::string();
    uint32_t rc = get_terminfo();
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: get_terminfo() returns %d", fn, (int)rc);
    if (rc != 0)
        WEXOLogMessage(CORE_MSG_WARNING, "%sUnable to get terminal attribute!", pre.c_str());
    diag_set_state(0);
    ThreadRun run = {start, dev, false};
    int t = pthread_create(&g_coreLoopThreadHandle, nullptr, test_thread, &run);
    switch (t) {
    case 0: WEXOLogMessage(CORE_MSG_DEBUG, "%spthread_create OK.", pre.c_str()); break;
    case 11: WEXOLogMessage(CORE_MSG_DEBUG, "%spthread_create failed (%d) (insufficient resources)", pre.c_str(), t); break;
    case 22: WEXOLogMessage(CORE_MSG_DEBUG, "%spthread_create failed (%d) (invalid arguments)", pre.c_str(), t); break;
    default: WEXOLogMessage(CORE_MSG_DEBUG, "%spthread_create failed (%d) (unknown error)", pre.c_str(), t); break;
    }
    if (t == 0) {
        pthread_mutex_lock(&g_mainWaitConditionMutex);
        while (!run.done)
            pthread_cond_wait(&g_mainWaitCondition, &g_mainWaitConditionMutex);
        pthread_mutex_unlock(&g_mainWaitConditionMutex);
        pthread_join(g_coreLoopThreadHandle, nullptr);
    }
    if (teardown_logs) {
        WEXOLogMessage(CORE_MSG_DEBUG, "mutex_unlock!");
        WEXOLogMessage(CORE_MSG_DEBUG, "cond_destroy!");
        WEXOLogMessage(CORE_MSG_DEBUG, "mutex destroyed!");
    }
    if (restore_terminfo() != 0) {
        WEXOLogMessage(CORE_MSG_WARNING, "%sUnable to restore terminal attribute!", pre.c_str());
        diag_restore_terminal();
    }
    return 0;
}

ZC_EXPORT uint32_t CreateLoopbackThreadTest(CoreDevice *dev)
{
    diag_run_test_thread("CreateLoopbackThreadTest", false, StartAdapterDiagnosticsLoopbackTest, dev, true);
    WEXOLogMessage(CORE_MSG_DEBUG, "CreateLoopbackThreadTest: exit %d", g_iDiagResult);
    return (uint32_t)g_iDiagResult;
}
