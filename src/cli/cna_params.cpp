// The converged adapters' parameter tables: names, aliases, value checks
// and the user values of the FCoE engine, NIC MPI and FCF VLAN commands.
#include <string.h>

#include <string>

#include "../cna/cna.h"
#include "cli_parse.h"
#include "cna_params.h"

namespace {

// A value check: the range lo..hi, with the text of a refusal.
struct ValueRule {
    uint32_t lo, hi;
    const char *rejection;
};

bool named(const char *row_name, const char *row_alias, const char *name)
{
    return name != nullptr && (striscmp(row_name, name) == 0 || striscmp(row_alias, name) == 0);
}

// Rows from `rows` on have no value check.
uint32_t check_value(const ValueRule *rule, uint32_t index, uint32_t rows, uint32_t value)
{
    if (index >= rows) {
        cli_set_error("%s", "Incorrect settings !");
        return CLI_FAIL;
    }
    if (value >= rule->lo && value <= rule->hi)
        return 0;
    cli_set_error("%s", rule->rejection);
    return CLI_FAIL;
}

uint32_t invalid_option(const char *name)
{
    cli_set_error("Invalid option '%s'!", name != nullptr ? name : "");
    return CLI_FAIL;
}

// FCoE engine parameters. How a row's value is read: a number, the pause
// mask's bit positions or an FC map.
enum class CorvoKind { Number, Mask, Map };

struct CorvoRow {
    const char *name;
    const char *alias;
    CorvoKind kind;
    const char *pref; // offered only when this preference is set
    ValueRule rule;
};

constexpr const char *kTimeoutPref = "node.corvo.params.timeout.enable";

#define CORVO_ROWS(R)                                                                                             \
    R("PortSelection", "PS", Number, nullptr, 0, 1, "Port Selection must be 0 or 1!")                             \
    R("PortType", "AT", Number, nullptr, 0, 1, "Port type value must be 0 (Access) or 1 (Trunk)!")                \
    R("PauseType", "PT", Number, nullptr, 1, 2,                                                                   \
      "Pause Type value must be 1 (Standard Pause) or 2 (Priority Flow Control)!")                                \
    R("COS", "CS", Number, nullptr, 0, 7, "FCoE COS value must be 0-7!")                                          \
    R("RetryCount", "RC", Number, "node.corvo.params.retrycount.enable", 0, 255, "Retry Count value must be 0-255!") \
    R("FwUpdateTimeOut", "UT", Number, "node.corvo.params.updatefwtimeout.enable", 0, 65535,                      \
      "Firmware Update Timeout value must be 0-65535!")                                                           \
    R("CorvoTimeOut", "MT", Number, kTimeoutPref, 0, 65535, "FCoE Timeout value must be 0-65535!")               \
    R("PriorityPauseMask", "PM", Mask, nullptr, 0, 255, "Priority Pause Make value must be 0-255!")               \
    R("FCoEConfig", "FC", Number, kTimeoutPref, 0, 1, "FCoE Config value must be 0 or 1!")                        \
    R("FCoEConfigMin", "FN", Number, nullptr, 0, 1, "FCoE Config value must be 0 or 1!")                          \
    R("FCoEConfigMax", "FX", Number, nullptr, 0, 1, "FCoE Config value must be 0 or 1!")                          \
    R("FCoEConfigEnable", "FE", Number, nullptr, 0, 1, "FCoE Config Enable value must be 0 or 1!")                \
    R("FCMap", "FM", Map, nullptr, 0, 0, nullptr)

#define AS_CORVO(n, a, k, p, lo, hi, t) {n, a, CorvoKind::k, p, {lo, hi, t}},
constexpr CorvoRow kCorvo[] = {CORVO_ROWS(AS_CORVO)};
#undef AS_CORVO
static_assert(sizeof(kCorvo) / sizeof(kCorvo[0]) == CLI_CORVO_PARAMS, "Corvo rows");

// The FC map row has no value check.
constexpr uint32_t kCorvoChecked = CLI_CORVO_PARAMS - 1;

// NIC MPI parameters; the last row is not offered on the command line.
struct MpiRow {
    const char *name;
    const char *alias;
    ValueRule rule;
};

constexpr MpiRow kMpi[CLI_MPI_PARAMS] = {
    {"PortAccessNo", "PN", {0, 1, "Port Selection must be 0 or 1!"}},
    {"DCBXEnable", "DE", {0, 1, "DCBX Enable value must be 0-1!"}},
    {"SANPriorityCoS", "SC", {0, 7, "FCoE COS value must be 0-7!"}},
    {"FCPriorityCoS", "FC", {0, 7, "FC Priority CoS value must be 0-7!"}},
    {"PortPauseType", "PT", {0, 2,
                             "Pause Type value must be 0 (Disable Pause), 1 (Standard Pause) or 2 (Per Priority "
                             "Pause)!"}},
    {"PriorityTxtMode", "PM", {0, 1, "Priority Txt Mode value must be 0-1!"}},
    {"SANBandwidthPerc", "SP", {0, 100, "SAN Bandwidth Percentage value must be 0-100!"}},
    {"SANUnusedBwToLAN", "SU", {0, 1, "SAN Unused Bw To LAN value must be 0 or 1!"}},
    {"LANUnusedBwToSAN", "LU", {0, 1, "LAN Unused Bw To SAN value must be 0-1!"}},
    {"Willing", "WI", {0, 0, nullptr}},
};
constexpr uint32_t kMpiOffered = CLI_MPI_PARAMS - 1;

// FCF VLAN settings. The VLAN id is the NVRAM's 16-bit field.
constexpr ValueRule kFcfRules[] = {
    {0, 1, "Discovery enable value must be 0-1!"},
    {0, 0xFFFF, "Invalid VLAN id value!"},
};
constexpr uint32_t kFcfOffered = sizeof(kFcfRules) / sizeof(kFcfRules[0]);

template <typename Entry>
Entry *first_named(Entry *table, size_t rows, const char *name)
{
    for (size_t i = 0; i < rows; i++)
        if (table[i].Name[0] != '\0' && named(table[i].Name, table[i].Alias, name))
            return &table[i];
    return nullptr;
}

// The decimal value of a pair: a number, then the group's check.
template <typename Check>
uint32_t number_pair(const char *value, uint32_t index, Check check, uint32_t *out)
{
    uint32_t n = CheckNumber(value);
    if (n == CORE_FAIL || check(index, n) != 0) {
        bParseErr = 1;
        return CLI_FAIL;
    }
    *out = n;
    return 0;
}

// The log names of a pair parser.
struct PairLabels {
    const char *function, *name, *value;
};

// A name and value pair of the NIC MPI and FCF groups: the name check, a
// decimal value, the value check, then the group's store.
template <typename Store>
uint32_t pair_inputs(const PairLabels &l, const char *name, const char *value, uint32_t (*check_name)(const char *),
                     uint32_t (*check_value)(uint32_t, uint32_t), Store store)
{
    WEXOLogMessage(CLI_LOG, "%s: %s=%s", l.function, l.name, name != nullptr ? name : "");
    uint32_t status = CLI_FAIL;
    if (cli_empty(name) || cli_empty(value)) {
        bParseErr = 1;
    } else {
        uint32_t index = check_name(name);
        WEXOLogMessage(CLI_LOG, "%s: paramIndex=%d", l.function, (int32_t)index);
        WEXOLogMessage(CLI_LOG, "%s: %s=%s", l.function, l.value, value);
        uint32_t n;
        if (index == CLI_FAIL)
            bParseErr = 1;
        else if ((status = number_pair(value, index, check_value, &n)) == 0)
            store(name, n);
    }
    WEXOLogMessage(CLI_LOG, "%s: returns %d", l.function, (int32_t)status);
    return status;
}

} // namespace

#define AS_ENTRY(n, a, k, p, lo, hi, t) {a, n, -1},
UserCorvoParamEntry User_CorvoParam_Entry[CLI_CORVO_PARAMS] = {CORVO_ROWS(AS_ENTRY)};
#undef AS_ENTRY

UserMpiParamEntry User_MpiParam_Entry[CLI_MPI_PARAMS] = {
    {"PN", "PortAccessNo", -1},     {"DE", "DCBXEnable", -1},       {"SC", "SANPriorityCoS", -1},
    {"FC", "FCPriorityCoS", -1},    {"PT", "PortPauseType", -1},    {"PM", "PriorityTxtMode", -1},
    {"SP", "SANBandwidthPerc", -1}, {"SU", "SANUnusedBwToLAN", -1}, {"LU", "LANUnusedBwToSAN", -1},
    {"WI", "Willing", -1},
};

UserFCFParam UserFCFParamEntry[CLI_FCF_PARAMS] = {
    {"SE", "SelectionEnable", -1},
    {"VI", "VlanId", -1},
    {"", "", -1},
};

uint8_t g_CorvoFCMap[3] = {};

// FCoE engine parameters.

ZC_EXPORT void InitializeCorvoParamTable(void)
{
    for (UserCorvoParamEntry &e : User_CorvoParam_Entry)
        e.Value = -1;
}

ZC_EXPORT uint32_t ValidateCorvoParamName(const char *name)
{
    for (uint32_t i = 0; i < CLI_CORVO_PARAMS; i++) {
        if (!named(kCorvo[i].name, kCorvo[i].alias, name))
            continue;
        // The gated rows are read against the preference file at every call.
        if (kCorvo[i].pref != nullptr && WEXOPreferenceGetKeyValue(kCorvo[i].pref, 0) == 0)
            return invalid_option(name);
        return i;
    }
    return invalid_option(name);
}

ZC_EXPORT uint32_t ValidateCorvoParamValue(uint32_t index, uint32_t value)
{
    return check_value(index < kCorvoChecked ? &kCorvo[index].rule : nullptr, index, kCorvoChecked, value);
}

ZC_EXPORT void AddUserCorvoParamConfig(const char *name, int32_t value)
{
    if (name == nullptr)
        return;
    for (UserCorvoParamEntry &e : User_CorvoParam_Entry)
        if (named(e.Name, e.Alias, name)) {
            e.Value = value;
            WEXOLogMessage(CLI_LOG, "AddUserCorvoParamConfig: Added %s=%d (%x)", name, value, (uint32_t)value);
        }
}

ZC_EXPORT int32_t GetUserInputForCorvoParams(const char *name)
{
    UserCorvoParamEntry *e = first_named(User_CorvoParam_Entry, CLI_CORVO_PARAMS, name);
    return e != nullptr ? e->Value : -1;
}

ZC_EXPORT uint32_t ParseCorvoParameterInputs(const char *name, const char *value)
{
    if (cli_empty(name) || cli_empty(value)) {
        bParseErr = 1;
        return CLI_FAIL;
    }
    uint32_t index = ValidateCorvoParamName(name);
    if (index == CLI_FAIL) {
        bParseErr = 1;
        return CLI_FAIL;
    }
    WEXOLogMessage(CLI_LOG, "ParseCorvoParameterInputs: paramValue=%s", value);
    WEXOLogMessage(CLI_LOG, "ParseCorvoParameterInputs: paramIndex=%d", (int32_t)index);
    uint32_t status = 0;
    switch (kCorvo[index].kind) {
    case CorvoKind::Mask: {
        // The bit positions are cut up in place: read a copy.
        std::string copy(value);
        if (GetCorvoPauseBitMask(&copy[0]) != 0) {
            status = CLI_FAIL;
            break;
        }
        int32_t mask = (int32_t)(getBitMask() & 0xFF);
        AddUserCorvoParamConfig(name, mask);
        WEXOLogMessage(CLI_LOG, "ParseCorvoParameterInputs: Priority Pause Mask=%d (%x)", mask, (uint32_t)mask);
        break;
    }
    case CorvoKind::Map: {
        uint8_t map[3];
        if (PortIDatoi(value, map) != 0) {
            WEXOLogMessage(CLI_LOG, "ParseCorvoParameterInputs: Invalid FC map (%s)", value);
            bParseErr = 1;
            status = CLI_FAIL;
            break;
        }
        AddUserCorvoParamConfig(name, 1);
        memcpy(g_CorvoFCMap, map, sizeof(map));
        WEXOLogMessage(CLI_LOG, "ParseCorvoParameterInputs: FC Map=%02x:%02x:%02x", map[0], map[1], map[2]);
        break;
    }
    case CorvoKind::Number: {
        uint32_t n;
        status = number_pair(value, index, ValidateCorvoParamValue, &n);
        if (status == 0)
            AddUserCorvoParamConfig(name, (int32_t)n);
        break;
    }
    }
    WEXOLogMessage(CLI_LOG, "ParseCorvoParameterInputs: returns %d", (int32_t)status);
    return status;
}

// NIC MPI parameters.

ZC_EXPORT void InitializeNicMpiParamTable(void)
{
    for (UserMpiParamEntry &e : User_MpiParam_Entry)
        e.Value = -1;
}

ZC_EXPORT uint32_t ValidateNicMpiParamName(const char *name)
{
    for (uint32_t i = 0; i < kMpiOffered; i++) {
        WEXOLogMessage(CLI_LOG, "ValidateNicMpiParamName: pParamName=%s MpiparamName=%s", name != nullptr ? name : "",
                       kMpi[i].name);
        if (named(kMpi[i].name, kMpi[i].alias, name))
            return i;
    }
    return invalid_option(name);
}

ZC_EXPORT uint32_t ValidateNicMpiParamValue(uint32_t index, uint32_t value)
{
    return check_value(index < kMpiOffered ? &kMpi[index].rule : nullptr, index, kMpiOffered, value);
}

ZC_EXPORT void AddUserNicMpiParamConfig(const char *name, int32_t value)
{
    UserMpiParamEntry *e = first_named(User_MpiParam_Entry, CLI_MPI_PARAMS, name);
    if (e == nullptr)
        return;
    e->Value = value;
    WEXOLogMessage(CLI_LOG, "AddUserNicMpiParamConfig: Added %s=%d (%x)", name, value, (uint32_t)value);
}

ZC_EXPORT uint32_t ParseNicMpiParameterInputs(const char *name, const char *value)
{
    static const PairLabels kLabels = {"ParseNicMpiParameterInputs", "pMpiParamName", "pMpiParamValue"};
    return pair_inputs(kLabels, name, value, ValidateNicMpiParamName, ValidateNicMpiParamValue,
                       [](const char *n, uint32_t v) { AddUserNicMpiParamConfig(n, (int32_t)v); });
}

// FCF VLAN settings.

ZC_EXPORT void InitUserFcFParamConfig(void)
{
    for (UserFCFParam &e : UserFCFParamEntry)
        e.Value = -1;
}

ZC_EXPORT uint32_t ValidateFCFVLANParamName(const char *name)
{
    for (uint32_t i = 0; i < kFcfOffered; i++)
        if (named(UserFCFParamEntry[i].Name, UserFCFParamEntry[i].Alias, name))
            return i;
    return invalid_option(name);
}

ZC_EXPORT uint32_t ValidateFCFVLANParamValue(uint32_t index, uint32_t value)
{
    return check_value(index < kFcfOffered ? &kFcfRules[index] : nullptr, index, kFcfOffered, value);
}

ZC_EXPORT void AddUserFcFParamConfig(const char *name, uint32_t value)
{
    UserFCFParam *e = first_named(UserFCFParamEntry, CLI_FCF_PARAMS, name);
    if (e == nullptr)
        return;
    e->Value = (int32_t)value;
    WEXOLogMessage(CLI_LOG, "AddUserFcFParamConfig: Added %s=%d", name, (int32_t)value);
}

ZC_EXPORT int32_t RetrieveValueFromUserFcFParamConfig(const char *name)
{
    UserFCFParam *e = first_named(UserFCFParamEntry, CLI_FCF_PARAMS, name);
    return e != nullptr ? e->Value : -1;
}

ZC_EXPORT uint32_t ParseFCFVLANParameterInputs(const char *name, const char *value)
{
    static const PairLabels kLabels = {"ParseFCFVLANParameterInputs", "pParamName", "pParamValue"};
    return pair_inputs(kLabels, name, value, ValidateFCFVLANParamName, ValidateFCFVLANParamValue,
                       AddUserFcFParamConfig);
}

ZC_EXPORT int32_t PopulateUserPrimFCFVLANIdConfig(const uint8_t *nvram, FCFVLANOptions *options)
{
    if (nvram == nullptr || options == nullptr)
        return -1;
    int32_t result = -1;
    for (const UserFCFParam &e : UserFCFParamEntry) {
        if (named(e.Name, e.Alias, "SelectionEnable") || named(e.Name, e.Alias, "SE")) {
            options->SelectionEnable = findbit(nvram[130], 0, 0);
            if (e.Value != -1) {
                options->SelectionEnable = (uint32_t)e.Value;
                result = 0;
            }
            WEXOLogMessage(CLI_LOG, "PopulateUserPrimFCFVLANIdConfig: Selection Enable = %d",
                           (int32_t)options->SelectionEnable);
        } else if (named(e.Name, e.Alias, "VlanId") || named(e.Name, e.Alias, "VI")) {
            options->PrimaryVlanId = (uint16_t)(nvram[134] | nvram[135] << 8);
            if (e.Value != -1) {
                options->PrimaryVlanId = (uint16_t)e.Value;
                result = 0;
            }
            WEXOLogMessage(CLI_LOG, "PopulateUserPrimFCFVLANIdConfig: VLAN Id = %d", options->PrimaryVlanId);
        }
    }
    return result;
}
