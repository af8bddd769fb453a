// The monitor options table: the iterations, pause, log file and alarm
// thresholds the command-line monitors run with, the checks the option
// parser applies and the settings prints.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "monitor_frame.h"
#include "port_stats.h"

// The order of the rows matters: the prints show the first 3 or 5, GetStatisticsUserConfig
// searches the first 5, and the temperature option numbers 0 to 4 are row numbers. A new option
// therefore cannot simply be put in the middle.
UserOptionEntry UserHBAStatTable[USER_STAT_OPTIONS] = {
    {"AutoPoll", "AP", "10"}, {"SetRate", "SR", "10"},  {"LogToFile", "LF", "N/A"},
    {"LowAlarm", "LO", "5"},  {"HiAlarm", "HI", "100"}, {"DeviceFilter", "DF", "0"},
};

namespace {

// Option index by name among the first count rows of names (the
// statistics monitor's DeviceFilter is row 5 of the table, index 3 here).
struct NamedIndex {
    const char *name;
    const char *alias;
    uint32_t index;
};

// Taking the rows as an array reference lets the compiler supply their number. The long name and
// the alias both match; a null or unknown name gives CORE_FAIL.
template <size_t N>
uint32_t lookup(const NamedIndex (&rows)[N], const char *name)
{
    if (name == nullptr)
        return CORE_FAIL;
    for (const NamedIndex &r : rows)
        if (striscmp(r.name, name) == 0 || striscmp(r.alias, name) == 0)
            return r.index;
    return CORE_FAIL;
}

struct Range {
    uint32_t index;
    // The limits are 64 bits wide so that signed and unsigned callers share one check: -1 stays
    // below 0, and 4294967295 stays above 256.
    int64_t low, high;       // accepted range
    bool zero_too;           // 0 accepted besides the range
    const char *message;     // null: anything accepted
};

const char kIterations[] = "Polling iteration value must be from 0 to 256. (0 = non-stop polling)!";
const char kInterval[] = "Polling time interval must be 0 or between 5 and 300 seconds!";

template <size_t N>
uint32_t check(const Range (&rows)[N], uint32_t index, int64_t value, char *message, uint32_t fail)
{
    for (const Range &r : rows) {
        if (r.index != index)
            continue;
        // For the interval, 0 passes through zero_too and 5 to 300 through the range, while 4 and
        // 301 are refused. A row without a message accepts any value, and its limits are not
        // looked at.
        if (r.message == nullptr || (value >= r.low && value <= r.high) || (r.zero_too && value == 0))
            return 0;
        stats_message(message, r.message);
        return fail;
    }
    // An index without a row is refused with the same code but writes no message, so the caller
    // cannot count on one.
    return fail;
}

// The caller's row count must not exceed USER_STAT_OPTIONS, as the loop does not check it.
void print_rows(const char *title, uint32_t rows, bool closing_line)
{
    const std::string dashes(35, '-');
    tavpPrint(dashes.c_str());
    tavpPrint(title);
    tavpPrint(dashes.c_str());
    for (uint32_t i = 0; i < rows; i++) {
        // Each text read within its field: the longest line fits.
        const UserOptionEntry &r = UserHBAStatTable[i];
        // The fixed text " (" and "): " takes 5 characters, and the end of the string one more.
        // The extra 8 bytes cover both, so snprintf never has to cut the line.
        char line[sizeof(r.LongName) + sizeof(r.Alias) + sizeof(r.Value) + 8];
        snprintf(line, sizeof(line), "%.*s (%.*s): %.*s", (int)sizeof(r.LongName) - 1, r.LongName,
                 (int)sizeof(r.Alias) - 1, r.Alias, (int)sizeof(r.Value) - 1, r.Value);
        tavpPrint(line);
    }
    if (closing_line)
        tavpPrint(dashes.c_str());
}

} // namespace

ZC_EXPORT uint32_t ValidateHBAStatisticsParamName(const char *name)
{
    static const NamedIndex rows[] = {
        {"AutoPoll", "AP", 0}, {"SetRate", "SR", 1}, {"LogToFile", "LF", 2}, {"DeviceFilter", "DF", 3}};
    return lookup(rows, name);
}

ZC_EXPORT uint32_t ValidateHBAStatisticsParamValue(uint32_t index, uint32_t value, char *message)
{
    static const Range rows[] = {
        {0, 0, 256, false, kIterations},
        {1, 5, 300, true, kInterval},
        {2, 0, 0, false, nullptr},
        {3, 0, 1, false, "Device filter option must be 0 or 1!"},
    };
    // The value is unsigned here and widens without a sign, so a negative number from the caller
    // shows up as a huge one and is refused. 52 is the code for any refusal in the statistics
    // options.
    return check(rows, index, value, message, 52);
}

ZC_EXPORT uint32_t ValidateGetTemperatureParamName(const char *name)
{
    static const NamedIndex rows[] = {{"AutoPoll", "AP", 0}, {"SetRate", "SR", 1}, {"LogToFile", "LF", 2},
                                      {"LowAlarm", "LO", 3}, {"HiAlarm", "HI", 4}};
    return lookup(rows, name);
}

ZC_EXPORT uint32_t ValidateGetTemperatureParamValue(uint32_t index, int32_t value, char *message)
{
    static const Range rows[] = {
        {0, 0, 256, false, kIterations},
        {1, 5, 300, true, kInterval},
        {2, 0, 0, false, nullptr},
        {3, 0, 5, false, "Minimum Threshold must be in the range 0-5!"},
        {4, 1, 100, false, "Maximum Threshold must be in the range 1-100!"},
    };
    // The value is signed here, and a negative one falls below each range that is checked.
    // Refusals use 602 in place of 52.
    return check(rows, index, value, message, 602);
}

// Stores the text as it is, without a range check; the parser has to call the Validate functions
// first. A name outside the first rows entries changes nothing, with no sign to the caller.
ZC_EXPORT void AddUserDataForHBAStatistics(const char *name, const char *value, int32_t rows)
{
    if (value == nullptr)
        return;
    for (int32_t i = 0; i < rows && i < USER_STAT_OPTIONS; i++)
        if (stats_row_named(UserHBAStatTable[i], name))
            core_copy(UserHBAStatTable[i].Value, sizeof(UserHBAStatTable[i].Value), value);
}

ZC_EXPORT int32_t GetStatisticsUserConfig(const char *name, char *value)
{
    // -1 means that no row matched or value was null. It cannot be told from a stored "-1".
    int32_t result = -1;
    // The DeviceFilter row is not searched.
    for (int i = 0; i < 5; i++) {
        if (!stats_row_named(UserHBAStatTable[i], name) || value == nullptr)
            continue;
        // The whole field is copied, whatever the length of its text, so the caller's buffer must
        // be as large as Value. atoi then gives 0 for text such as "N/A".
        memcpy(value, UserHBAStatTable[i].Value, sizeof(UserHBAStatTable[i].Value));
        result = atoi(value);
    }
    return result;
}

ZC_EXPORT void ResetDefaultUserStatSettings(void)
{
    static const char *const defaults[][2] = {{"AP", "10"}, {"SR", "10"},  {"LF", "N/A"},
                                              {"LO", "10"}, {"HI", "120"}, {"DF", "0"}};
    // Goes through the normal setter with the full row count, because DF sits in the last row.
    for (const auto &d : defaults)
        AddUserDataForHBAStatistics(d[0], d[1], USER_STAT_OPTIONS);
}

// Three rows cover polling count, pause and log file; the alarm thresholds do not concern this
// monitor.
ZC_EXPORT void PrintUserDataForHBAStatistics(void) { print_rows("Statistics Settings", 3, false); }

// Five rows add the two thresholds and leave out the device filter.
ZC_EXPORT void PrintUserDataForThermalTempSettings(void) { print_rows("Monitor HBA Temperature", 5, false); }

ZC_EXPORT void PrintCurSettingsForMotitorCongestion(void)
{
    print_rows("PLWT Statistics Monitoring Settings", 3, true);
}
