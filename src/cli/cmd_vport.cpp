// The virtual port and QoS commands of the second pass: "-vp" and "-qos".
#include "../inventory/inventory.h"
#include "cli.h"
#include "cmd_common.h"

namespace cli_cmd {

namespace {

constexpr uint32_t kBadWwpn = 282;
constexpr uint32_t kReserved = 287;
constexpr uint32_t kMaxQoSGroups = 63;

uint32_t invalid_vport_wwpn(void)
{
    cli_fail("%s", "Invalid virtual port WWPN!");
    return kBadWwpn;
}

uint32_t bad_hex_digit(const char *operand)
{
    cli_fail("Unable to generate WWPN for virtual port. Invalid hex digit (%s)!", operand);
    return kBadWwpn;
}

uint32_t invalid_fabric(void)
{
    cli_fail("%s", "Invalid Virtual Fabric number!");
    return CLI_FAIL;
}

// A result the command has no text for still fails the parse.
uint32_t other_result(uint32_t rc)
{
    if (rc == CLI_ST_NO_MEMORY) {
        cli_fail("%s", CLI_TXT_NO_MEMORY);
        return rc;
    }
    return rc != 0 ? silent_failure(rc) : 0;
}

uint32_t vport_single(void)
{
    if (word(A(2), "list")) {
        g_CmdOperation = 100;
        uint32_t rc = ParseVportParameters(0, A(3));
        return rc == kBadWwpn ? invalid_vport_wwpn() : other_result(rc);
    }
    if (word(A(2), "create")) {
        g_CmdOperation = 101;
        uint32_t rc = ParseVportParameters(1, A(3));
        if (rc == kBadWwpn)
            return bad_hex_digit(A(3));
        if (rc == kReserved) {
            cli_fail("Current hexadecimal value is reserved for the physical HBA (%s)!", A(3));
            return rc;
        }
        return other_result(rc);
    }
    if (word(A(2), "delete")) {
        g_CmdOperation = 102;
        uint32_t rc = ParseVportParameters(2, A(3));
        return rc == kBadWwpn ? invalid_vport_wwpn() : other_result(rc);
    }
    return missing_operand();
}

uint32_t vport_pair(void)
{
    uint32_t rc;
    if (word(A(2), "create")) {
        g_CmdOperation = 101;
        rc = word(A(3), "auto") ? ParseVportParametersEx(1, A(3), A(4)) : 0;
    } else if (word(A(2), "bind") || word(A(2), "unbind")) {
        bool bind = word(A(2), "bind");
        g_CmdOperation = bind ? 103 : 104;
        rc = ParseVportParametersEx(bind ? 4 : 5, A(3), A(4));
        if (rc == kBadWwpn)
            return bad_hex_digit(A(3));
    } else {
        return unsupported(CLI_ST_UNSUPPORTED);
    }
    return rc == CLI_FAIL ? invalid_fabric() : other_result(rc);
}

uint32_t qos_info(void)
{
    if (N() != 5 && N() != 6)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (dashed(A(3), "vp")) {
        bListQoSVirtualPort = 1;
        uint32_t rc = ParseVportParameters(3, A(4));
        if (rc == kBadWwpn)
            return invalid_vport_wwpn();
        if (rc != 0)
            return other_result(rc);
        if (N() == 6) {
            if (dashed(A(5), "spd"))
                g_QoSViewType = 2;
            else if (dashed(A(5), "per"))
                g_QoSViewType = 1;
            else
                return unsupported_operand(A(5), CLI_ST_UNSUPPORTED);
        }
        return 0;
    }
    if (dashed(A(3), "vf")) {
        if (N() != 5)
            return unsupported(CLI_ST_UNSUPPORTED);
        bListQoSVirtualFabric = 1;
        return ParseVSANParameters(3, A(4)) == CLI_FAIL ? invalid_fabric() : 0;
    }
    return unsupported_operand(A(3), CLI_ST_UNSUPPORTED);
}

uint32_t qos_vport_groups(void)
{
    if (N() < 6)
        return missing_operand();
    bUpdateQoSVirtualPort = 1;
    uint32_t groups = 0;
    for (uint32_t i = 2; i < N(); i++) {
        if (!word(A(i), "--vp"))
            continue;
        if (groups++ == kMaxQoSGroups)
            break;
        uint32_t rc = ParsevPortQoSParameters(i);
        if (rc != 0) {
            bParseErr = 1;
            FreeParsingvPortList();
            return rc;
        }
    }
    return 0;
}

uint32_t qos_fabric_groups(void)
{
    if (N() < 6 || (N() - 2) % 4 != 0)
        return missing_operand();
    bUpdateQoSVirtualFabric = 1;
    for (uint32_t i = 2; i + 3 < N(); i += 4) {
        uint32_t rc = ParseVSANQoSParameters(A(i), A(i + 1), A(i + 2), A(i + 3));
        if (rc != 0)
            return silent_failure(rc);
    }
    return 0;
}

} // namespace

uint32_t cmd_virtual_port(void)
{
    set_flag(bVirtualPortOption);
    if (bHelp != 0)
        return 0;
    if (N() < 3)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (!wwpn_or_number(A(1)) || bParseErr != 0)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (N() == 3) {
        missing_operand();
        return CLI_ST_TOO_MANY;
    }
    if (N() > 5)
        return unsupported(CLI_ST_TOO_MANY);
    return N() == 4 ? vport_single() : vport_pair();
}

uint32_t cmd_qos(void)
{
    bQoS = 1;
    if (gate("node.hba.virtual.qos.enable") == 0)
        return CLI_ST_NOT_ALLOWED;
    uint32_t st;
    if (!opening({nullptr, 3, CLI_ST_MISSING_INPUT, Sel::Strict, OnFail::Report, false, true}, &st))
        return st;
    if (word(A(2), "info"))
        return qos_info();
    if (word(A(2), "--vp"))
        return qos_vport_groups();
    if (word(A(2), "--vf"))
        return qos_fabric_groups();
    return unsupported_operand(A(2), CLI_ST_UNSUPPORTED);
}

} // namespace cli_cmd
