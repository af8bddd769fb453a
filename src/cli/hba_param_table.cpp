// The HBA parameters the command line knows: names and aliases, the check
// of a name and of a value per parameter, and the user-value table that
// the HBA parameter update reads back by name.
#include <stdio.h>

#include "cli_parse.h"

namespace {

// One row per parameter, in the order of User_NVRam_Entry. The check lets
// pass the listed values (kind List) or the range lo..hi (kind Range).
enum class Check { Range, List, Never };

struct ParamRow {
    const char *name;
    const char *alias;
    bool words; // "Enable" and "Disable" are read as 1 and 0
    Check check;
    uint32_t lo, hi;
    const uint32_t *list;
    const char *rejection; // null: nothing written
};

constexpr uint32_t kLuns[] = {0, 8, 16, 32, 64, 128, 256, CLI_LIST_END};
constexpr uint32_t kFrames[] = {512, 1024, 2048, 2112, CLI_LIST_END};
constexpr uint32_t kModes[] = {0, 5, 6, CLI_LIST_END};

// The rows: R(name, alias, words, check, lo, hi, list, rejection text).
#define HBA_PARAM_ROWS(R)                                                                                         \
    R("DataRate", "DR", false, Range, 0, 7, nullptr, "Invalid input, data rate must be from 0 to 5!")             \
    R("ConnectionOption", "CO", false, Range, 0, 3, nullptr,                                                      \
      "Invalid input, connection option must be from 0 to 2 (From 0 to 3 for 1Gb HBA)!")                         \
    R("EnableFCTape", "EF", true, Range, 0, 1, nullptr, "Invalid input, FC tape support enable option must be 0 or 1!") \
    R("MaximumLunsPerTarget", "ML", false, List, 0, 0, kLuns,                                                     \
      "Maximum LUNs Per Target value must be 0,8,16,32,64,128 or 256!")                                           \
    R("EnableHardLoopID", "HL", true, Range, 0, 1, nullptr, "Invalid input, hardLoop ID enable option must be 0 or 1!") \
    R("HardLoopID", "HD", false, Range, 0, 125, nullptr, "Invalid input, hard lop ID value must be from 0 to 125!") \
    R("FrameSize", "FR", false, List, 0, 0, kFrames,                                                              \
      "Invalid input, FC frame size value must be 512, 1024,2048 or 2112!")                                       \
    R("EnableLIPFullLogin", "FL", true, Range, 0, 1, nullptr,                                                     \
      "Invalid input, lip full login enable option must be 0 or 1!")                                              \
    R("EnableLIPReset", "LP", true, Range, 0, 1, nullptr, "Invalid input, lip reset enable option must be 0 or 1!") \
    R("EnableTargetReset", "TR", true, Range, 0, 1, nullptr,                                                      \
      "Invalid input, target reset enable option must be 0 or 1!")                                                \
    R("EnableExtendedLogging", "EL", true, Range, 0, 1, nullptr,                                                  \
      "Invalid input, extended error logging enable option must be 0 or 1!")                                      \
    R("ResetDelay", "RD", false, Range, 0, 255, nullptr,                                                          \
      "Invalid input, loop reset delay value must be from 0 to 255!")                                             \
    R("LoginRetryCount", "LR", false, Range, 0, 255, nullptr,                                                     \
      "Invalid input, login retry count value must be from 0 to 255!")                                            \
    R("LinkDownTimeout", "LT", false, Range, 0, 240, nullptr,                                                     \
      "Invalid input, link down time out value must be from 0 to 240!")                                           \
    R("LinkDownError", "LD", true, Never, 0, 0, nullptr, "Invalid HBA parameter name/value!")                     \
    R("PortDownRetryCount", "PD", false, Range, 0, 255, nullptr,                                                  \
      "Invalid input, port down retry value must be from 0 to 255!")                                              \
    R("ExecutionThrottle", "ET", false, Range, 0, 65535, nullptr,                                                 \
      "Invalid input, execution throttle value must be from 1 to 65535!")                                         \
    R("FastErrorReporting", "FE", true, Never, 0, 0, nullptr, "Invalid HBA parameter name/value!")                \
    R("OperationMode", "OM", false, List, 0, 0, kModes, "Invalid input, operation mode value must be 0,5 or 6!")  \
    R("InterruptDelayTimer", "ID", false, Range, 0, 255, nullptr,                                                 \
      "Invalid input, interrupt delay timer value must be from 0 to 255!")                                        \
    R("EnableBIOS", "EB", true, Range, 0, 1, nullptr,                                                             \
      "Invalid input, legacy BIOS support enable option must be 0 or 1!")                                         \
    R("EnableReceiveOutOfOrderFrame", "EO", true, Never, 0, 0, nullptr, nullptr)                                  \
    R("DescendingLoopIDSearch", "DS", true, Range, 0, 1, nullptr,                                                 \
      "Invalid input, descending loop ID search enable option must be 0 or 1!")                                   \
    R("EnableLR", "EE", true, Range, 0, 1, nullptr, "Invalid input, LR support enable option must be 0 or 1!")    \
    R("EnableSelectableBoot", "ES", true, Range, 0, 1, nullptr,                                                   \
      "Invalid input, legacy BIOS selectable boot enable option must be 0 or 1!")                                 \
    R("EnableFabricAssignWWN", "FN", true, Range, 0, 1, nullptr,                                                  \
      "Invalid input, fabric assign WWN enable option must be 0 or 1!")                                           \
    R("EnableFabricAssignBootLun", "FB", true, Range, 0, 1, nullptr,                                              \
      "Invalid input, fabric assign boot LUN enable option must be 0 or 1!")                                      \
    R("EnableDPort", "DP", true, Range, 0, 1, nullptr,                                                            \
      "Invalid input, diagnostics port enable option must be 0 or 1!")                                            \
    R("EnableDistanceSupport", "ED", true, Range, 0, 1, nullptr,                                                  \
      "Invalid input, LR support enable option must be 0 or 1!")                                                  \
    R("EnableMinSpeed", "MS", true, Range, 0, 1, nullptr, "Invalid input, minimum speed enable option must be 0 or 1!") \
    R("PreferFCP", "PF", true, Range, 0, 1, nullptr, "Invalid input, FCP prefer enable option must be 0 or 1!")   \
    R("EnablePLWT", "EC", true, Range, 0, 1, nullptr, "Invalid input, plwt enable option must be 0 or 1!")        \
    R("EnableSelectiveLogin", "SL", true, Range, 0, 1, nullptr,                                                   \
      "Invalid input, selective login enable option must be 0 or 1!")                                             \
    R("EnableSelectiveLUN", "LL", true, Range, 0, 1, nullptr,                                                     \
      "Invalid input, selective LUN login enable option must be 0 or 1!")                                         \
    R("ForceWorldLogin", "WL", true, Range, 0, 1, nullptr, "Invalid input, world login enable option must be 0 or 1!") \
    R("NVMeEnable", "NE", true, Range, 0, 1, nullptr, "Invalid input, FC NVMe enable option must be 0 or 1!")     \
    R("PortDisable", "PS", true, Range, 0, 1, nullptr, "Invalid input, port disable option must be 0 or 1!")      \
    R("FabricPriority", "FP", true, Range, 0, 1, nullptr,                                                         \
      "Invalid input, fabric priority enable option must be 0 or 1!")                                             \
    R("VirtualLane", "VL", true, Range, 0, 1, nullptr, "Invalid input, virtual lane optionn must be 0 or 1!")

#define AS_PARAM(n, a, w, c, lo, hi, l, t) {n, a, w, Check::c, lo, hi, l, t},
constexpr ParamRow kParams[] = {HBA_PARAM_ROWS(AS_PARAM)};
#undef AS_PARAM
static_assert(sizeof(kParams) / sizeof(kParams[0]) == CLI_HBA_PARAMS, "HBA parameter rows");

bool row_named(const char *row_name, const char *row_alias, const char *name)
{
    return striscmp(row_name, name) == 0 || striscmp(row_alias, name) == 0;
}

bool accepted(const ParamRow &r, uint32_t value)
{
    switch (r.check) {
    case Check::Range:
        return value >= r.lo && value <= r.hi;
    case Check::List:
        for (const uint32_t *v = r.list; *v != CLI_LIST_END; v++)
            if (*v == value)
                return true;
        return false;
    case Check::Never:
        return false;
    }
    return false;
}

} // namespace

#define AS_ENTRY(n, a, w, c, lo, hi, l, t) {a, n, -1},
UserNVRamEntry User_NVRam_Entry[CLI_HBA_PARAMS] = {HBA_PARAM_ROWS(AS_ENTRY)};
#undef AS_ENTRY

ZC_EXPORT void InitializeParamTable(void)
{
    for (UserNVRamEntry &e : User_NVRam_Entry)
        e.Value = -1;
}

ZC_EXPORT uint32_t ValidateParamName(const char *name)
{
    if (striscmp(name, "FastErrorReporting") == 0 || striscmp(name, "FE") == 0) {
        cli_set_error("Unsupported HBA parameter '%s' (Driver/OS limitation)!", "Fast Error Reporting");
        return CLI_FAIL;
    }
    if (striscmp(name, "LinkDownError") == 0 || striscmp(name, "LD") == 0) {
        cli_set_error("Unsupported HBA parameter '%s' (Driver/OS limitation)!", "Link Down Error");
        return CLI_FAIL;
    }
    for (uint32_t i = 0; i < CLI_HBA_PARAMS; i++)
        if (row_named(kParams[i].name, kParams[i].alias, name))
            return i;
    cli_set_error("Invalid option '%s'!", name != nullptr ? name : "");
    return CLI_FAIL;
}

ZC_EXPORT uint32_t ValidateParamValue(uint32_t index, uint32_t value)
{
    if (index >= CLI_HBA_PARAMS) {
        cli_set_error("%s", "Invalid HBA parameter name/value!");
        return CLI_FAIL;
    }
    const ParamRow &r = kParams[index];
    if (accepted(r, value))
        return 0;
    if (r.rejection != nullptr)
        cli_set_error("%s", r.rejection);
    return CLI_FAIL;
}

ZC_EXPORT uint32_t ParseNVRAMParameter(const char *name, char *value)
{
    if (name == nullptr || name[0] == '\0' || value == nullptr || value[0] == '\0') {
        bParseErr = 1;
        return CLI_FAIL;
    }
    uint32_t index = ValidateParamName(name);
    WEXOLogMessage(CLI_LOG, "ParseNVRAMParameter: param=%s value=%s paramIndex=%d", name, value, (int32_t)index);
    uint32_t status;
    if (index == CLI_FAIL) {
        bParseErr = 1;
        status = CLI_FAIL;
    } else {
        if (kParams[index].words)
            cli_enable_word_to_digit(value);
        uint32_t n = CheckNumber(value);
        status = n == CORE_FAIL ? CLI_FAIL : ValidateParamValue(index, n);
        if (status != 0)
            bParseErr = 1;
    }
    WEXOLogMessage(CLI_LOG, "ParseNVRAMParameter: status=%d", (int32_t)status);
    return status;
}

ZC_EXPORT void AddUserNVRAMConfig(const char *name, int32_t value)
{
    for (UserNVRamEntry &e : User_NVRam_Entry)
        if (row_named(e.Name, e.Alias, name)) {
            e.Value = value;
            WEXOLogMessage(CLI_LOG, "AddUserNVRAMConfig: Added %s=%d", name, value);
            return;
        }
}

ZC_EXPORT int32_t RetrieveValueFromUserNVRAMConfig(const char *name)
{
    for (const UserNVRamEntry &e : User_NVRam_Entry)
        if (row_named(e.Name, e.Alias, name))
            return e.Value;
    return -1;
}
