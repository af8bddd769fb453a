// The second pass of the command line: the command word, the rules every
// command follows, and the information commands.
#include <string.h>

#include "cmd_common.h"

using namespace cli_cmd;

namespace {

uint32_t cmd_menu(void)
{
    bMenu = 1;
    return 0;
}

uint32_t cmd_version(void)
{
    set_flag(bGetAppVersion);
    return 0;
}

uint32_t cmd_host_info(void)
{
    set_flag(bHostInfo);
    return argumentCount > 1 ? unsupported(CLI_ST_TOO_MANY) : 0;
}

uint32_t cmd_hba_params(void)
{
    set_flag(bHBAParams);
    if (argumentCount == 1) {
        bAllHBA = 1;
        return 0;
    }
    uint32_t rc = hba_id_or_fail(A(1), CLI_ST_TOO_MANY);
    if (argumentCount > 2)
        return unsupported(CLI_ST_TOO_MANY);
    return rc;
}

// The views of the adapter information command.
int32_t info_view(const char *arg)
{
    static const struct {
        const char *word;
        int32_t op;
    } kViews[] = {{"vpd", 111}, {"pci", 112}, {"flash", 162}, {"sfp", 180}, {"rclock", 189}};
    for (const auto &v : kViews)
        if (keyword(arg, v.word))
            return v.op;
    return -1;
}

uint32_t cmd_adapter_info(void)
{
    set_flag(bHBAGenInfo);
    g_CmdOperation = 110;
    if (bHelp != 0)
        return 0;
    if (argumentCount == 1) {
        bAllHBA = 1;
        return 0;
    }
    int32_t view = info_view(A(1));
    if (view >= 0) {
        bAllHBA = 1;
        g_CmdOperation = view;
        return 0;
    }
    uint32_t rc = hba_id_or_fail(A(1), CLI_ST_TOO_MANY);
    if (rc != 0 || A(2) == nullptr)
        return rc;
    view = info_view(A(2));
    if (view < 0)
        return unsupported_operand(A(2), CLI_ST_TOO_MANY);
    g_CmdOperation = view;
    return 0;
}

uint32_t cmd_target_info(void)
{
    set_flag(bHBATargetInfo);
    if (bHelp != 0)
        return 0;
    CoreSetTargestLUNDiscoveryOption(1);
    if (argumentCount == 1) {
        bAllHBA = 1;
        return 0;
    }
    ParseHBAId(A(1));
    if (bParseErr != 0) {
        bAllHBA = 1;
        return 0;
    }
    if (!word(A(1), "all")) {
        if (A(2) != nullptr)
            ParseTargetId(A(2));
        return 0;
    }
    if (A(2) != nullptr)
        return unsupported_operand(A(1), CLI_ST_TOO_MANY);
    bAllTarget = 1;
    return 0;
}

uint32_t cmd_lun_info(void)
{
    bOptionEnable = 1;
    set_flag(bHBALunInfo);
    if (bHelp != 0)
        return 0;
    CoreSetTargestLUNDiscoveryOption(1);
    if (argumentCount < 2)
        return missing_operand();
    uint32_t rc = strict_adapter(A(1));
    if (rc != 0 || bParseErr != 0)
        return rc;
    if (A(2) == nullptr) {
        bAllTarget = 1;
        return 0;
    }
    ParseTargetId(A(2));
    if (bParseErr != 0)
        return 0;
    if (A(3) != nullptr)
        ParseLunId(A(3));
    else
        bAllLun = 1;
    return 0;
}

uint32_t cmd_all_information(void)
{
    set_flag(bAllInformation);
    if (bHelp != 0)
        return 0;
    CoreSetTargestLUNDiscoveryOption(1);
    if (argumentCount == 1)
        bAllHBA = 1;
    else
        ParseHBAId(A(1));
    return 0;
}

uint32_t cmd_exit_codes(void)
{
    set_flag(bGetExitCode);
    return argumentCount > 2 ? unsupported(CLI_ST_UNSUPPORTED) : 0;
}

uint32_t cmd_topology(void)
{
    bOptionEnable = (uint32_t)WEXOPreferenceGetKeyValue("node.agent.fabric.scanning.enable", 0);
    if (bOptionEnable != 0)
        set_flag(bGetTopology);
    if (argumentCount > 2)
        return unsupported(CLI_ST_UNSUPPORTED);
    CoreSetTargestLUNDiscoveryOption(1);
    return 0;
}

uint32_t cmd_sfp_diagnostics(void)
{
    set_flag(bGetDMIGenInfo);
    if (bHelp != 0)
        return 0;
    if (argumentCount <= 2)
        return unsupported(CLI_ST_UNSUPPORTED);
    ParseHBAId(A(1));
    if (bParseErr != 0)
        return 0;
    const char *op = A(2);
    if (word(op, "gen") || word(op, "--gen") || word(op, "/gen") || word(op, "general")) {
        g_CmdOperation = 36;
    } else if (word(op, "det") || word(op, "--det") || word(op, "/det") || word(op, "details")) {
        g_CmdOperation = 37;
    } else if (keyword(op, "save")) {
        if (A(3) == nullptr)
            return missing_operand();
        g_CmdOperation = 38;
        core_copy(FileName, sizeof(FileName), A(3));
    } else {
        return unsupported_operand(op, CLI_ST_UNSUPPORTED);
    }
    return 0;
}

uint32_t cmd_serdes(void)
{
    set_flag(bSerdesParams);
    g_CmdOperation = 26;
    if (argumentCount == 1) {
        bAllHBA = 1;
        return 0;
    }
    uint32_t rc = hba_id_or_fail(A(1), CLI_ST_TOO_MANY);
    if (argumentCount > 2)
        return unsupported(CLI_ST_TOO_MANY);
    return rc;
}

constexpr size_t kMaxAlias = 100;

// The adapter and port alias commands: view, delete or a new alias.
uint32_t alias_rules(uint32_t &set, uint32_t &view)
{
    set_flag(set);
    if (bHelp != 0)
        return 0;
    if (argumentCount != 3)
        return unsupported(CLI_ST_UNSUPPORTED);
    uint32_t rc = strict_adapter(A(1));
    if (rc != 0 || bParseErr != 0)
        return rc;
    const char *alias = A(2);
    if (word(alias, "info") || word(alias, "view")) {
        set_flag(view);
    } else if (word(alias, "delete")) {
        // A blank alias deletes it.
        core_copy(FileName, sizeof(FileName), " ");
    } else if (strlen(alias) > kMaxAlias) {
        cli_fail("HBA/Port alias name exceeds max length (%d characters)!", (int)kMaxAlias);
        return CLI_ST_TOO_MANY;
    } else {
        core_copy(FileName, sizeof(FileName), alias);
    }
    return 0;
}

uint32_t cmd_hba_alias(void) { return alias_rules(bSetHBAAlias, bGetHBAAlias); }
uint32_t cmd_port_alias(void) { return alias_rules(bSetHBAPortAlias, bGetHBAPortAlias); }

// The command words: each with its dash and slash forms and any long form.
// The rules of the command groups live in the cmd_*.cpp files.
struct Command {
    const char *words[5];
    uint32_t (*rules)(void);
};

const Command kCommands[] = {
    // Information.
    {{"int", "/int"}, cmd_menu},
    {{"-g", "/g"}, cmd_host_info},
    {{"-c", "/c"}, cmd_hba_params},
    {{"-i", "/i"}, cmd_adapter_info},
    {{"-t", "/t"}, cmd_target_info},
    {{"-l", "/l"}, cmd_lun_info},
    {{"-z", "/z"}, cmd_all_information},
    {{"-v", "/v"}, cmd_version},
    {{"-ei", "/ei"}, cmd_exit_codes},
    {{"-tp", "/tp", "-topology"}, cmd_topology},
    {{"-dm", "/dm"}, cmd_sfp_diagnostics},
    {{"-sd", "/sd"}, cmd_serdes},
    {{"-ha", "/ha"}, cmd_hba_alias},
    {{"-pa", "/pa"}, cmd_port_alias},
    // Adapter parameters, NVRAM and driver settings.
    {{"-n", "/n"}, cmd_set_hba_params},
    {{"-r", "/r"}, cmd_raw_nvram},
    {{"-gnvl", "/gnvl"}, cmd_global_nvram},
    {{"-pn", "/pn"}, cmd_program_nvram},
    {{"-fs", "/fs"}, cmd_set_driver_settings},
    {{"-fg", "/fg"}, cmd_get_driver_settings},
    {{"-pc", "/pc"}, cmd_personality},
    // Boot devices.
    {{"-e", "/e"}, cmd_boot_device},
    // Flash images, firmware tables and dumps.
    {{"-b", "/b"}, cmd_flash},
    {{"-u", "/u"}, cmd_fw_preload_table},
    {{"-sp", "/sp"}, cmd_serdes_table},
    {{"-pcl", "/pcl"}, cmd_pep_config},
    {{"-sfp", "/sfp"}, cmd_edc_firmware},
    {{"-mbiv", "/mbiv"}, cmd_multiboot_versions},
    {{"-fwdump", "/fwdump"}, cmd_fw_dump},
    {{"-trace", "/trace", "-fcetrace", "/fcetrace"}, cmd_fce_trace},
    {{"-mpidump", "/mpidump"}, cmd_mpi_dump},
    // Diagnostics, statistics and beacons.
    {{"-kl", "/kl"}, cmd_loopback},
    {{"-kr", "/kr"}, cmd_rw_buffer},
    {{"-fcp", "/fcp", "-fcping", "/fcping"}, cmd_fc_ping},
    {{"-ctp", "/ctp", "-ctping", "/ctping"}, cmd_ct_ping},
    {{"-ftr", "/ftr", "-ftraceroute", "/ftraceroute"}, cmd_trace_route},
    {{"-fcep", "/fcep"}, cmd_echo_ping},
    {{"-gs", "/gs"}, cmd_statistics},
    {{"-ls", "/ls"}, cmd_link_status},
    {{"-tm", "/tm"}, cmd_temperature_monitor},
    {{"-tr", "/tr"}, cmd_temperature},
    {{"-a", "/a"}, cmd_adapter_beacon},
    {{"-tb", "/tb"}, cmd_target_beacon},
    {{"-lcb", "/lcb"}, cmd_link_cable_beacon},
    {{"-rdp", "/rdp"}, cmd_rdp},
    // Port features and congestion management.
    {{"-fec", "/fec"}, cmd_fec},
    {{"-bbcr", "/bbcr"}, cmd_bbcr},
    {{"-ss", "/ss"}, cmd_smart_san},
    {{"-dport", "/dport"}, cmd_dport},
    {{"-scm", "/scm", "-plwt", "/plwt"}, cmd_congestion},
    // Targets, LUNs and bindings.
    {{"-p", "/p"}, cmd_persistent_binding},
    {{"-m", "/m"}, cmd_selective_lun},
    {{"-q", "/q"}, cmd_target_link_speed},
    {{"-pl", "/pl"}, cmd_udev_names},
    {{"-lunqos", "/lunqos"}, cmd_lun_qos},
    // Virtual ports and QoS.
    {{"-vp", "/vp"}, cmd_virtual_port},
    {{"-qos", "/qos"}, cmd_qos},
    // Converged adapters and the FCoE engine.
    {{"-cna", "/cna"}, cmd_cna},
    {{"-fcoe", "/fcoe"}, cmd_fcoe},
    // Manufacturing.
    {{"-pdwkoem", "/pdwkoem"}, cmd_manufacturing},
};

const Command *find_command(const char *arg)
{
    for (const Command &c : kCommands)
        for (const char *w : c.words)
            if (w != nullptr && word(arg, w))
                return &c;
    return nullptr;
}

} // namespace

ZC_EXPORT uint32_t SecondPassParseArg(void)
{
    WEXOLogMessage(CLI_LOG, "SecondPassParseArg: Enter...");
    CoreSetTargestLUNDiscoveryOption(0);
    const Command *c = find_command(A(0));
    uint32_t status = c != nullptr ? c->rules() : unsupported(CLI_ST_UNSUPPORTED);
    if (bParseErr != 0)
        cli_report_parse_error();
    WEXOLogMessage(CLI_LOG, "SecondPassParseArg: exit %d", (int32_t)status);
    return status;
}
