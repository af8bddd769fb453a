// The name and value pairs of the diagnostics, statistics, temperature
// and beacon commands: what each pair is, checked against the tables of
// the subsystems that run the tests and monitors.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "../cna/cna.h"
#include "../diag/diag.h"
#include "../inventory/inventory.h"
#include "../stats/port_stats.h"
#include "cli_parse.h"

namespace {

constexpr uint32_t kDiagFailure = 48;
constexpr uint32_t kMonitorFailure = 52;
constexpr uint32_t kSwBeaconFailure = 244;
constexpr uint32_t kNumberLimit = 2097512;
constexpr size_t kPatternBytes = sizeof(CustomizedDataPattern);

void put(char *msg, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void put(char *msg, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, CLI_PARSE_MSG_SIZE, fmt, ap);
    va_end(ap);
}

// A failure: the text into the caller's buffer and the failure flag.
uint32_t fail(char *msg, uint32_t status, const char *text)
{
    put(msg, "%s", text);
    bParseErr = 1;
    return status;
}

uint32_t test_kind(void)
{
    if (bLoopBackTest != 0)
        return 0;
    if (bReadWriteBufferTest != 0)
        return 1;
    if (bFCPingTest != 0)
        return 2;
    if (bCTPingTest != 0)
        return 3;
    if (bCTFTRTest != 0)
        return 4;
    return bEchoPingTest != 0 ? 6 : 0;
}

bool named(const char *name, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (striscmp(name, w) == 0)
            return true;
    return false;
}

// The bytes a user pattern gives: pairs, with one separator after each
// pair when the text holds a "-".
size_t pattern_bytes(const char *text)
{
    size_t len = strlen(text);
    size_t step = strchr(text, '-') != nullptr ? 3 : 2;
    return (len + step - 1) / step;
}

// A number of the pair lists, kept below the tables' largest value.
bool bounded_number(const char *text, uint32_t *out)
{
    uint32_t n = CheckNumber(text);
    if (n == CORE_FAIL)
        return false;
    *out = n > kNumberLimit ? kNumberLimit : n;
    return true;
}

// A world wide name into a selector: success `ok`, or the failure.
uint32_t wwpn_into(const char *value, uint8_t *out, uint32_t ok, char *msg)
{
    if (value[0] == '\0')
        return fail(msg, CLI_ST_BAD_TARGET, "Invalid World Wide Port Name!");
    if (WWNatoi(value, out) != 0)
        return fail(msg, CLI_ST_BAD_WWN, "Invalid World Wide Port Name!");
    return ok;
}

// The target forms shared by the diagnostics and the ELS echo lists;
// false when the name is none of them.
bool target_form(const char *name, const char *value, char *msg, uint32_t *rc)
{
    if (named(name, {"-exclude", "-ex"})) {
        *rc = wwpn_into(value, targetWWPortName, 1, msg);
    } else if (named(name, {"-wwn", "--PortName"})) {
        *rc = wwpn_into(value, targetWWPortName, 2, msg);
    } else if (named(name, {"-fcid", "--FCId"})) {
        *rc = PortIDatoi(value, targetPortID) == 0 ? 2 : fail(msg, CLI_ST_BAD_PORT_ID, "Invalid Port ID!");
    } else {
        return false;
    }
    return true;
}

// One monitor option: the group's name and value checks.
template <typename NameCheck, typename ValueCheck>
uint32_t monitor_option(const char *name, const char *value, char *msg, NameCheck name_check, ValueCheck value_check)
{
    if (cli_empty(name) || cli_empty(value) || msg == nullptr) {
        bParseErr = 1;
        return kMonitorFailure;
    }
    uint32_t index = name_check(name);
    if (index == CORE_FAIL)
        return fail(msg, kMonitorFailure, "Invalid/unsupported option!");
    if (named(name, {"LogToFile", "LF"}))
        return 0;
    uint32_t n = CheckNumber(value);
    uint32_t rc = n == CORE_FAIL ? kMonitorFailure : value_check(index, n, msg);
    if (rc == 0)
        return 0;
    return fail(msg, rc, "Invalid/unsupported input!");
}

} // namespace

ZC_EXPORT uint32_t ParseDataPattern(const char *pattern, char *msg)
{
    if (pattern == nullptr || msg == nullptr)
        return CLI_FAIL;
    size_t len = strlen(pattern);
    WEXOLogMessage(CLI_LOG, "ParseDataPattern: Pattern len = %d", (int32_t)len);
    static const char *const kPredefined[] = {"random", "RPAT", "CRPAT", "CJTPAT", "CSPAT", "00",
                                              "55",     "5A",   "A5",    "AA",     "FF"};
    for (const char *p : kPredefined)
        if (striscmp(pattern, p) == 0) {
            bCustomPattern = 0;
            return 0;
        }
    // The pattern holds eight bytes: a longer one is refused, not written
    // past its end.
    bool whole = len == 16 || len == 23;
    if (pattern_bytes(pattern) > kPatternBytes || FillDataPattern(pattern, CustomizedDataPattern) != 0) {
        if (whole)
            return fail(msg, 3, "Unrecognized data pattern!");
        put(msg, "Invalid hexadecimal number (%s)!", pattern);
        bParseErr = 1;
        return 4;
    }
    bCustomPattern = 1;
    return 0;
}

ZC_EXPORT uint32_t ParseDiagnosticsParameters(const char *name, const char *value, char *msg)
{
    if (name == nullptr || value == nullptr || msg == nullptr) {
        bParseErr = 1;
        return CLI_FAIL;
    }
    uint32_t kind = test_kind();
    uint32_t rc;
    if (target_form(name, value, msg, &rc))
        return rc;
    int32_t index = ValidateDiagnosticsParamName(name);
    if (index < 0)
        return fail(msg, kDiagFailure, "Invalid diagnostics option (flag)!");
    if (named(name, {"DP", "-P", "DataPattern", "--PayloadPattern"})) {
        if (ParseDataPattern(value, msg) != 0)
            return fail(msg, kDiagFailure, "Invalid diagnostics option (value)!");
        return 0;
    }
    uint32_t n;
    if (!bounded_number(value, &n) || ValidateDiagnosticsParamValue(index, n, msg, kind) != 0)
        return fail(msg, kDiagFailure, "Invalid diagnostics option (value)!");
    return 0;
}

ZC_EXPORT uint32_t ParseDiagnosticsElsEchoPingParameters(const char *name, const char *value, char *msg)
{
    if (name == nullptr || value == nullptr || msg == nullptr) {
        bParseErr = 1;
        return CLI_FAIL;
    }
    uint32_t rc;
    if (target_form(name, value, msg, &rc))
        return rc;
    int32_t index = ValidateDiagnosticsElsEchoPingParamName(name);
    if (index < 0)
        return fail(msg, kDiagFailure, "Invalid/unsupported option!");
    if (named(name, {"-P", "--PayloadPattern"})) {
        if (ParseDataPattern(value, msg) != 0)
            return fail(msg, kDiagFailure, "Invalid/unsupported input!");
        return 0;
    }
    uint32_t n;
    if (!bounded_number(value, &n) || ValidateDiagnosticsParamValue(index, n, msg, 6) != 0)
        return fail(msg, kDiagFailure, "Invalid/unsupported input!");
    return 0;
}

ZC_EXPORT uint32_t AddDiagnosticsElsEchoPingDestination(const char *wwn, const char *port_id, uint32_t size,
                                                        uint32_t interval, uint32_t count)
{
    if (cli_empty(wwn) || cli_empty(port_id))
        return fail(g_ParseErrMsg, CLI_ST_BAD_WWN, "Invalid World Wide Port Name!");
    if (WWNatoi(wwn, targetWWNodeName) != 0)
        return fail(g_ParseErrMsg, CLI_ST_BAD_WWN, "Invalid World Wide Node Name!");
    if (PortIDatoi(port_id, targetPortID) != 0)
        return fail(g_ParseErrMsg, CLI_ST_BAD_PORT_ID, "Invalid Port ID!");
    return AddDiagnosticsElsEchoPingDestList(targetWWNodeName, targetPortID, interval & 0xFF, size, count);
}

ZC_EXPORT uint32_t ParseHBAStatisticsParameters(const char *name, const char *value, char *msg)
{
    return monitor_option(name, value, msg, ValidateHBAStatisticsParamName, ValidateHBAStatisticsParamValue);
}

ZC_EXPORT uint32_t ParseCNAStatisticsParameters(const char *name, const char *value, char *msg)
{
    return monitor_option(name, value, msg, ValidateCNAStatisticsParamName,
                          [](uint32_t i, uint32_t v, char *m) {
                              return ValidateCNAStatisticsParamValue(i, v, m, CLI_PARSE_MSG_SIZE);
                          });
}

ZC_EXPORT uint32_t ParseHBAGetBoardTempParameters(const char *name, const char *value, char *msg)
{
    return monitor_option(name, value, msg, ValidateGetTemperatureParamName,
                          [](uint32_t i, uint32_t v, char *m) { return ValidateGetTemperatureParamValue(i, (int32_t)v, m); });
}

ZC_EXPORT uint32_t ParseTargetBeaconParameters(const char *wwpn, const char *value, uint32_t count,
                                               uint32_t position, char *msg, uint32_t length)
{
    if (msg == nullptr) {
        bParseErr = 1;
        return CLI_ST_BAD_TARGET;
    }
    if (cli_empty(wwpn)) {
        snprintf(msg, length, "%s", "Invalid World Wide Port Name!");
        bParseErr = 1;
        return CLI_ST_BAD_TARGET;
    }
    // The last operand is the beacon state, not a target.
    if ((position & 0xFFFF) >= count - 1)
        return CLI_ST_BAD_TARGET;
    uint32_t rc = WWNatoi(wwpn, targetWWPortName);
    if (rc != 0) {
        snprintf(msg, length, "%s", "Invalid World Wide Port Name!");
        bParseErr = 1;
        return rc;
    }
    if (FindTargetInBeaconList(nullptr, targetWWPortName) != nullptr)
        return 0;
    return AddTargetToBeaconTargetList(nullptr, targetWWPortName, value, position, 0);
}

ZC_EXPORT uint32_t ParseSwPortBeaconParameters(const char *name, const char *value, char *msg)
{
    if (name == nullptr || value == nullptr || msg == nullptr) {
        bParseErr = 1;
        return CLI_FAIL;
    }
    uint32_t index = ValidateSwPortBeaconParamName(name);
    if (index == CORE_FAIL)
        return fail(msg, kSwBeaconFailure, "Invalid/unsupported option!");
    uint32_t n;
    if (named(name, {"-BC", "--BeaconCmd"})) {
        if (named(value, {"on", "1"}))
            n = 1;
        else if (named(value, {"off", "2"}))
            n = 2;
        else
            return fail(msg, kSwBeaconFailure, "Invalid/unsupported input!");
    } else {
        n = CheckNumber(value);
    }
    if (ValidateSwPortBeaconParamVal(index, n, msg) != 0)
        return fail(msg, kSwBeaconFailure, "Invalid/unsupported input!");
    return 0;
}
