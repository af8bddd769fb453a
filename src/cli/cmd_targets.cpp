// The target, LUN and binding commands of the second pass: persistent
// binding, selective LUNs, target link speed, udev names and LUN QoS.
#include <string>

#include "../stats/qos.h"
#include "cmd_common.h"

namespace cli_cmd {

namespace {

bool info_or_view(const char *arg) { return either(arg, "info", "view"); }

// Groups of four operands from A2, each handed to `parse`; the first
// failure ends them with its status.
template <typename Parse>
uint32_t groups_of_four(Parse parse)
{
    for (uint32_t i = 2; i + 3 < N(); i += 4) {
        uint32_t rc = parse(A(i), A(i + 1), A(i + 2), A(i + 3));
        if (rc != 0)
            return rc;
    }
    return 0;
}

uint32_t udev_groups(uint32_t operation)
{
    if (operation == 1) {
        for (uint32_t i = 3; i + 1 < N(); i += 2) {
            WEXOLogMessage(CLI_LOG, "argumentList[index] = %s argumentList[index+1]=%s", A(i), A(i + 1));
            uint32_t rc = ParseUDevParameters(A(i), A(i + 1), "####", operation);
            if (rc != 0)
                return silent_failure(rc);
        }
        return 0;
    }
    for (uint32_t i = 3; i + 2 < N(); i += 3) {
        uint32_t rc = ParseUDevParameters(A(i), A(i + 1), A(i + 2), operation);
        if (rc != 0)
            return silent_failure(rc);
    }
    return 0;
}

const char *kAnyTarget = "00-00-00-00-00-00-00-00";

} // namespace

uint32_t cmd_persistent_binding(void)
{
    uint32_t rc;
    if (!opening({&bPersistentBinding, 3, CLI_ST_MISSING_INPUT, Sel::HbaId, OnFail::Required, true, false}, &rc))
        return rc;
    if (info_or_view(A(2))) {
        bViewPersistentBinding = 1;
        return 0;
    }
    if (either(A(2), "remove", "unbind")) {
        bRemovePersistentBinding = 1;
        if (N() < 4)
            return missing_operand();
        if (word(A(3), "all"))
            bAllTarget = 1;
        else
            RetrieveTargetWWNN(A(3));
        return 0;
    }
    if (word(A(2), "bind")) {
        if (N() < 4)
            return missing_operand();
        if (!word(A(3), "all"))
            return unsupported_operand(A(3), CLI_ST_TOO_MANY);
        bAutoSetPersistentBinding = 1;
        return 0;
    }
    bSetPersistentBinding = 1;
    // A binding names its target on one adapter.
    if (bAllHBA != 0)
        return adapter_required();
    if (N() <= 5 || (N() - 2) % 4 != 0)
        return missing_operand();
    rc = groups_of_four(ParsePBParameters);
    return rc != 0 ? silent_failure(rc) : 0;
}

uint32_t cmd_selective_lun(void)
{
    uint32_t st;
    if (!opening({&bSelectiveLUN, 3, CLI_ST_MISSING_INPUT, Sel::Strict, OnFail::Report, true, false}, &st))
        return st;
    if (info_or_view(A(2))) {
        bViewSelectiveAllLUN = 1;
        return 0;
    }
    bool select = word(A(2), "select");
    bool unselect = word(A(2), "unselect");
    if (N() == 4) {
        if (!select && !unselect)
            return missing_operand();
        if (!word(A(3), "all"))
            return unsupported(CLI_ST_TOO_MANY);
        (select ? bSelectiveAllLUN : bUnSelectiveAllLUN) = 1;
        return 0;
    }
    if (N() == 5) {
        if (!select && !unselect)
            return missing_operand();
        (select ? bSelectiveTargetLUN : bUnSelectiveTargetLUN) = 1;
        return ParseTargetWWN(A(3), A(4));
    }
    if (info_or_view(A(5))) {
        bViewSelectiveOneLUN = 1;
        return ParseTargetWWNAndLunId(A(2), A(3), A(4));
    }
    bSelectiveLUNByList = 1;
    if ((N() - 2) % 4 != 0)
        return missing_operand();
    return groups_of_four(ParseSelectiveLUNParameters) != 0 ? missing_operand() : 0;
}

uint32_t cmd_target_link_speed(void)
{
    uint32_t st;
    if (!opening({&bTargetLinkSpeed, 2, CLI_ST_UNSUPPORTED, Sel::None, OnFail::Report, true, true}, &st))
        return st;
    // A selector failure is reported with the rest of the command.
    ParseHBAId(A(1));
    bool all_targets = either(A(2), "-targets", "-t");
    if (N() == 2 || (N() == 3 && all_targets)) {
        bGetTargetLinkSpeed = 1;
        bAllTarget = 1;
        return 0;
    }
    if (N() == 3) {
        RetrieveTargetWWPN(A(2));
        if (bAllHBA != 0)
            return unsupported_operand(A(2), CLI_ST_TOO_MANY);
        bGetTargetLinkSpeed = 1;
        return 0;
    }
    if (N() % 2 != 0)
        return missing_operand();
    if (N() == 4) {
        if (all_targets) {
            bSetTargetLinkSpeed = 1;
            bAllTarget = 1;
            if (AddTargetToTargetCmdList(kAnyTarget, A(3), 2, 1) != 0)
                return unsupported_operand(A(3), CLI_ST_TOO_MANY);
            return 0;
        }
        RetrieveTargetWWPN(A(2));
        if (bAllHBA != 0)
            return adapter_required();
        if (AddTargetToTargetCmdList(A(2), A(3), 1, 0) != 0)
            return unsupported_operand(A(3), CLI_ST_TOO_MANY);
        bSetTargetLinkSpeed = 1;
        return 0;
    }
    uint32_t pairs = (N() - 2) / 2;
    for (uint32_t k = 0; k < pairs; k++)
        if (AddTargetToTargetCmdList(A(2 + 2 * k), A(3 + 2 * k), pairs, k) != 0)
            return unsupported_operand(A(3 + 2 * k), CLI_ST_TOO_MANY);
    if (bAllHBA != 0)
        return adapter_required();
    bSetTargetLinkSpeed = 1;
    return 0;
}

uint32_t cmd_udev_names(void)
{
    uint32_t st;
    if (!opening({&bUdevDeviceName, 3, CLI_ST_MISSING_INPUT, Sel::Strict, OnFail::Report, false, true}, &st))
        return st;
    if (dashed(A(2), "info")) {
        if (N() == 3) {
            g_CmdOperation = 0;
            return 0;
        }
        if (N() % 2 == 0)
            return unsupported(CLI_ST_UNSUPPORTED);
        g_CmdOperation = 1;
        return udev_groups(1);
    }
    bool set = dashed(A(2), "set");
    if (set || dashed(A(2), "del")) {
        if (N() < 6 || (N() - 3) % 3 != 0)
            return unsupported(CLI_ST_UNSUPPORTED);
        g_CmdOperation = set ? 2 : 3;
        return udev_groups((uint32_t)g_CmdOperation);
    }
    return unsupported_operand(A(2), CLI_ST_UNSUPPORTED);
}

uint32_t cmd_lun_qos(void)
{
    uint32_t st;
    if (!opening({&bSmartSANQoS, 3, CLI_ST_MISSING_INPUT, Sel::Strict, OnFail::Report, true, true}, &st))
        return st;
    InitQoSLunList();
    bool info = dashed(A(2), "info");
    if (dashed(A(2), "save")) {
        g_CmdOperation = 154;
        WEXOLogMessage(CLI_LOG, "Number of argument = %d index=%d", (int32_t)N(), 2);
        return 0;
    }
    if (!info && !dashed(A(2), "configure"))
        return unsupported_operand(A(2), CLI_ST_UNSUPPORTED);
    g_CmdOperation = info ? 152 : 153;
    if (N() < 4)
        return info ? unsupported_operand(A(2), CLI_ST_UNSUPPORTED) : 0;
    RetrieveTargetWWPN(A(3));
    if (bParseErr != 0)
        return 0;
    for (uint32_t i = 4; i < N(); i++) {
        std::string item(A(i));
        uint16_t low = 0, high = 0;
        uint8_t qos = 0;
        if (ParseQoSCommandLineInput(&item[0], &low, &high, &qos) != 0)
            return unsupported_operand(A(i), CLI_ST_TOO_MANY);
        BuildQoSLunList(targetWWPortName, low, high, info ? 0 : qos);
    }
    return bParseErr != 0 ? CLI_ST_TOO_MANY : 0;
}

} // namespace cli_cmd
