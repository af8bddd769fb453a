// Usage screens of the information, configuration, update and general
// commands, and the help file printer. Each screen is its lines in order.
#include "usage.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "../core/core.h"
#include "../zelta/zelta.h"
#include "cli_parse.h"

namespace cli_usage {

namespace {

constexpr const char *kFrame =
    "   ==========================================================================";

} // namespace

void lines(std::initializer_list<const char *> text)
{
    for (const char *l : text)
        tavpPrint(l);
}

void screen(std::initializer_list<const char *> text)
{
    DisplayVersion();
    lines(text);
}

void table(const char *value_heading, std::initializer_list<const char *> rows, const char *caption)
{
    char heading[128];
    snprintf(heading, sizeof(heading), "   %-24s %-6s %-14s %s", "Parameter Name", "Alias", value_heading,
             "Description");
    tavpPrint(kFrame);
    tavpPrint(heading);
    tavpPrint(kFrame);
    lines(rows);
    tavpPrint(kFrame);
    tavpPrint(caption);
}

} // namespace cli_usage

using cli_usage::lines;
using cli_usage::screen;
using cli_usage::table;

namespace {

constexpr const char *kUsage = "USAGE:";
constexpr const char *kRule =
    "   ==========================================================================";
constexpr const char *kOptions = "   Options:";
constexpr const char *kPortOptions[] = {
    "      <hba instance>          Adapter port instance number",
    "      <hba wwpn>              Adapter port World Wide Port Name",
    "      <all>                   All adapter ports",
};

void port_options()
{
    for (const char *l : kPortOptions)
        tavpPrint(l);
}

void cannot_open(const char *path)
{
    tavpPrint((std::string("Couldn't open file ") + path + " for reading.").c_str());
}

} // namespace

ZC_EXPORT uint32_t DisplayHelpFile(const char *path, uint32_t paging)
{
    DisplayVersion();
    if (path == nullptr)
        return 0;
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        cannot_open(path);
        return 0;
    }
    char line[256];
    uint32_t count = 0;
    while (fgets(line, sizeof(line), f) != nullptr) {
        size_t n = strlen(line);
        if (n > 0 && line[n - 1] == '\n')
            line[n - 1] = '\0';
        tavpPrint(line);
        if (paging != 0 && ++count == 25) {
            tavpDiagnosticsPrint("\n\t\tPress <Enter> to continue: ");
            TAVP_GetEnterKeystroke();
            count = 0;
        }
    }
    fclose(f);
    return 0;
}

ZC_EXPORT void DisplayUsage(uint32_t paging)
{
    char dir[260] = {0};
    WEXOGetInstallationDir(dir, sizeof(dir));
    // A path cut to its 260-byte buffer would name another file: it is not
    // opened, and the line names the whole path.
    char path[260];
    int n = snprintf(path, sizeof(path), "%s/%s", dir, "fc_contents.dat");
    if (n < 0 || (size_t)n >= sizeof(path)) {
        DisplayVersion();
        cannot_open((std::string(dir) + "/fc_contents.dat").c_str());
        return;
    }
    DisplayHelpFile(path, paging);
}

ZC_EXPORT void DisplaySysInfoUsage(void)
{
    screen({"Host Information", kUsage, "   Displays the host name, its operating system and the adapter ports.",
            "   dorvex -g", kOptions, "      None"});
}

ZC_EXPORT void DisplayHBAParameterSettingsInfoUsage(void)
{
    screen({"HBA Parameters", kUsage, "Displays the current HBA parameter settings of the adapter ports.",
            "dorvex -c [<all>|<hba instance>|<hba wwpn>]", kOptions});
    port_options();
}

ZC_EXPORT void DisplayHBAGeneralInfoUsage(void)
{
    screen({"HBA Information.", kUsage, "   Displays the general information of the adapter ports.",
            "   dorvex -i [<all>|<hba instance>|<hba wwpn>]", "   Displays the vital product data (VPD).",
            "   dorvex -i [<all>|<hba instance>|<hba wwpn>] --vpd | /vpd",
            "   Displays the versions of the flash components.",
            "   dorvex -i [<all>|<hba instance>|<hba wwpn>] --flash | /flash", kOptions});
    port_options();
}

ZC_EXPORT void DisplayTargetInfoUsage(void)
{
    screen({"Target Information.", kUsage, "   Displays the targets of all or one adapter port.",
            "   dorvex -t [<all>|<hba instance>|<hba wwpn>] ", "   Displays one target of an adapter port.",
            "   dorvex -t <hba instance>|<hba wwpn> [<target wwpn> |", "             <target portid>]", kOptions});
    port_options();
    lines({"      <target wwpn>           Target World Wide Port Name",
           "      <target portid>         Target port ID"});
}

ZC_EXPORT void DisplayLunListInfoUsage(void)
{
    screen({"LUNs Information.", kUsage, "   Displays the LUNs of the targets of an adapter port.",
            "   dorvex -l <hba instance>|<hba wwpn>", "   Displays the LUNs of one target.",
            "   dorvex -l <hba instance>|<hba wwpn> <target wwpn>|<target portid>", "   Displays one LUN of a target.",
            "   dorvex -l <hba instance>|<hba wwpn> <target wwpn>|<target portid", "             <lun id>", kOptions});
    port_options();
    lines({"      <target wwpn>           Target World Wide Port Name",
           "      <target portid>         Target port ID", "      <lun id>                LUN number"});
}

ZC_EXPORT void DisplaySetHBAParametersUsage(void)
{
    screen({"Adapter NVRAM Configuration", kUsage, "   Changes HBA parameters of an adapter port by name.",
            "   dorvex -n <hba instance>|<hba wwpn> {<param name> <param value>}",
            "   Changes HBA parameters of an adapter port by alias.",
            "   dorvex -n <hba instance>|<hba wwpn> {<param alias> <param value>}",
            "   Restores the default HBA parameters, or those of an OEM template.",
            "   dorvex -n <hba instance>|<hba wwpn>|<all> default.", kOptions});
    port_options();
    lines({"      <param name>            Parameter name (Table 1)", "      <param alias>           Parameter alias (Table 1)",
           "      <param value>           Parameter value (Table 1)", "      <OEM name>              OEM template name (note 10)"});
    table("Value",
          {"   ConnectionOption         CO     0-3            Connection type (note 1)",
           "   DataRate                 DR     0-7            Data rate (note 2)",
           "   FrameSize                FR     512, 1024,     Frame size in bytes",
           "                                   2048, 2112",
           "   HardLoopID               HD     0-125          Hard loop ID",
           "   ResetDelay               RD     0-255          Delay after a reset (seconds)",
           "   EnableBIOS               EB     0,1            Adapter BIOS",
           "   EnableHardLoopID         HL     0,1            Hard loop ID",
           "   EnableFCTape             EF     0,1            FC tape support",
           "   OperationMode            OM     0,5,6          Interrupt operation mode (note 3)",
           "   InterruptDelayTimer      ID     0-255          Interrupt delay (100 microseconds)",
           "   ExecutionThrottle        ET     1-65535        Commands per port",
           "   EnableExtendedLogging    EL     0,1            Extended error logging",
           "   LoginReTryCount          LR     0-255          Login retry count",
           "   EnableLipReset           LP     0,1            LIP reset",
           "   PortDownRetryCount       PD     0-255          Port down retry count",
           "   EnableLIPFullLogin       FL     0,1            LIP full login",
           "   LinkDownTimeOut          LT     0-240          Link down timeout (seconds)",
           "   EnableTargetReset        TR     0,1            Target reset",
           "   MaximumLUNsPerTarget     ML     0, 8, 16, 32,  LUNs per target",
           "                                   64, 128, 256",
           "   EnableLR                 EE     0,1            Long range",
           "   EnableFabricAssignWWN    FN     0,1            Fabric assigned WWN",
           "   EnableDistanceSupport    ED     0,1            Distance support",
           "   PreferFCP                FP     0,1            Prefer FCP over NVMe",
           "   EnablePLWT               EC     0,1            Congestion mitigation",
           "   VirtualLane              VL     0,1            Virtual lanes"},
          "   Table 1: HBA Parameters");
    lines({"   Notes:", "   1. ConnectionOption: 0 loop only, 1 point to point only, 2 loop preferred, 3 point to point preferred.",
           "   2. DataRate: 0 1 Gbps, 1 2 Gbps, 2 auto, 3 4 Gbps, 4 8 Gbps, 5 16 Gbps, 6 32 Gbps, 7 64 Gbps.",
           "   3. OperationMode: 0 interrupt for every I/O, 5 and 6 interrupts delayed by InterruptDelayTimer.",
           "   4. A parameter applies only to the adapter families that support it.",
           "   10. OEM names: EMC, HP, IBM, TSSR, SUN."});
}

ZC_EXPORT void DisplayTargetPersistentBindingUsage(void)
{
    screen({"Target Persistent Binding", kUsage, "   Displays the persistent bindings.",
            "   dorvex -p <hba instance>|<hba wwpn>|<all> view|info", "   Binds targets.",
            "   dorvex -p <hba instance>|<hba wwpn> {<target wwnn> <target wwpn> ",
            "             <target portid> <target id>}", "   Removes the binding of a target.",
            "   dorvex -p <hba instance>|<hba wwpn> remove|unbind <target wwnn>", "   Binds all targets.",
            "   dorvex -p <hba instance>|<hba wwpn>|<all> bind all", "   Removes all bindings.",
            "   dorvex -p <hba instance>|<hba wwpn>|<all> remove|unbind all", kOptions});
    port_options();
    lines({"      <target wwpn>           Target World Wide Port Name",
           "      <target wwnn>           Target World Wide Node Name", "      <target portid>         Target port ID",
           "      <lun id>                LUN number", "      <target id>             Target ID to bind",
           "      view | info             Displays the bindings", "      remove | unbind         Removes one binding",
           "      remove all | unbind all Removes all bindings", "      bind all                Binds all targets"});
}

ZC_EXPORT void DisplayFirmwareUpdateUsage(void)
{
    screen({"Update Adapter Flash", kUsage, "   Updates the flash of adapters from an image file.",
            "   dorvex -b <all>|<hba instance>|<hba wwpn> [-rg <all>] <bin file> ",
            "             [<model type>] [--ports]", "   Updates adapters as a template file says.",
            "   dorvex -b <all>|<hba instance>|<hba wwpn> <-op> <update mode>",
            "             [-src <template file>] [--ports]", "   Saves the flash of an adapter to a file.",
            "   dorvex -b <hba instance>|<hba wwpn> save <bin file>", kOptions});
    port_options();
    lines({"      <bin file>              Flash image file", "      -rg                     Update all regions",
           "      -op                     Update mode:", "                              0 - Override",
           "                              1 - Update adapters at or below a known revision",
           "                              2 - Downgrade adapters that are up revision, update those that are down revision",
           "      <-src>                  Template file follows", "      <template file>         Template file (default flashcfg.properties)",
           "      <Adapter type>          Adapter family: --k1xx, --k2xx, --m6xx, --m7xx, --k3xx,",
           "                              --m8xx, --k3rx, --k4xx, --k5xx",
           "      --ports                 All physical ports of the adapter"});
}

ZC_EXPORT void DisplayNVRAMUpdateUsage(void)
{
    screen({"Update/Save Adapter NVRAM", kUsage, "   Updates the NVRAM of an adapter port from a file.",
            "   dorvex -r <hba instance>|<hba wwpn> <nvram file>", "   Saves the NVRAM of an adapter port to a file.",
            "   dorvex -r <hba instance>|<hba wwpn> save <nvram file>", kOptions});
    port_options();
    lines({"      <nvram file>            NVRAM file (.dat)"});
}

ZC_EXPORT void DisplayDriverUpdateUsage(void)
{
    screen({"Driver Update", "   This option is not available for this OS."});
}

ZC_EXPORT void DisplaySelectiveLunUsage(void)
{
    screen({"Selective LUN Management", kUsage, "   Displays the selective LUN settings.",
            "   dorvex -m <hba instance>|<hba wwpn> view|info", "   Displays the setting of one LUN.",
            "   dorvex -m <hba instance>|<hba wwpn> <target wwnn> <target wwpn> <lun id>", "             info|view",
            "   Selects or unselects LUNs.", "   dorvex -m <hba instance>|<hba wwpn> {<target wwnn> <target wwpn>",
            "             <lun id> <op_type>}", "   Selects or unselects all LUNs of a target.",
            "   dorvex -m <hba instance>|<hba wwpn> select <target wwnn> <target wwpn>",
            "   dorvex -m <hba instance>|<hba wwpn> unselect <target wwnn> <target wwpn>",
            "   Selects or unselects all LUNs.", "   dorvex -m <hba instance>|<hba wwpn> select all",
            "   dorvex -m <hba instance>|<hba wwpn> unselect all", kOptions});
    port_options();
    lines({"      <target wwpn>           Target World Wide Port Name",
           "      <target wwnn>           Target World Wide Node Name", "      <lun id>                LUN number",
           "      view | info             Displays the settings", "      <op_type>               1|select     Select",
           "                              select all   Select all", "                              0|unselect   Unselect",
           "                              unselect all Unselect all"});
}

ZC_EXPORT void DisplayBootDeviceSelectionUsage(void)
{
    screen({"Boot-from-SAN Parameters and Drive Mapping", kUsage, kRule, "   BIOS Boot Mode (FCP Storage Devices)", kRule,
            "   Displays the boot settings.", "   dorvex -e [<hba instance>|<hba wwpn>|<all>] view | info",
            "             [<boot mode>]", "   Enables the adapter BIOS.", "   dorvex -e [<hba instance>|<hba wwpn>all>] enable",
            "   Disables the adapter BIOS.", "   dorvex -e <hba instance>|<hba wwpn> disable",
            "   Enables a boot parameter.", "   dorvex -e [<hba instance>|<hba wwpn>] enable <boot parameter>",
            "             [<boot mode>]", "   Disables a boot device.", "   dorvex -e <hba instance>|<hba wwpn> disable <boot entry>",
            "   Sets a boot device.", "   dorvex -e <hba instance>|<hba wwpn> <target wwnn> <target wwpn> <lun id>",
            "             <boot entry>", "   Disables all boot devices.",
            "   dorvex -e <hba instance>|<hba wwpn> disable all\n", "   Clears the boot devices.",
            "   dorvex -e <hba instance>|<hba wwpn> 0 0 0", kRule, "   UEFI Boot Mode (FCP Storage Devices)", kRule,
            "   Enables or disables a boot parameter (legacy BIOS).",
            "   dorvex -e [<hba instance>|<hba wwpn>] enable | disable <boot parameter>",
            "   Enables or disables a boot parameter (UEFI).",
            "   dorvex -e [<hba instance>|<hba wwpn>] enable | disable <boot parameter>", "             <boot mode>",
            "   Sets a boot device.", "   dorvex -e <hba instance>|<hba wwpn> <target wwnn> <target wwpn> <lun id>",
            "             <boot entry> <boot mode>", kRule, "   UEFI Boot Mode (NVMe Storage Devices)", kRule,
            "   Enables NVMe boot.", "   dorvex -e [<hba instance>|<hba wwpn>all>] enable <boot mode> ",
            "   Disables NVMe boot.", "   dorvex -e <hba instance>|<hba wwpn> disable <boot mode>",
            "   Sets an NVMe boot device.", "   dorvex -e <hba instance>|<hba wwpn>  <storge WWNN> <storage WWPN>",
            "             <storage nsid> <storage flag> <boot entry> <boot mode> ",
            "             [<storage NQN>] [<storage ctrlid>]", "   Disables all NVMe boot devices.",
            "   dorvex -e <hba instance>|<hba wwpn> disable all <boot mode>",
            "   Selectable Boot   Boot Port Name/LUN     Device Boot",
            "   ---------------   --------------------   ------------------------------------",
            "   Disabled          Any                    First disk the BIOS finds",
            "   Enabled           Zero                   First LUN of the named target",
            "   Enabled           Non-zero               The named LUN of the named target",
            kOptions});
    port_options();
    lines({"      <target wwpn>           Target World Wide Port Name",
           "      <target wwnn>           Target World Wide Node Name", "      <lun id>                LUN number",
           "      <boot mode>             --bios or /bios", "                              --uefi or /uefi",
           "                              --nvme or /nvme", "      <boot entry>            prim | drive0",
           "                              alt1 | drive1", "                              alt2 | drive2",
           "                              alt3 | drive3", "                              alt4 | drive4 (UEFI only)",
           "                              alt5 | drive5 (UEFI only)", "                              alt6 | drive6 (UEFI only)",
           "                              alt7 | drive7 (UEFI only)"});
    table("Default", {"   EnableBios               EB     Enabled        Adapter BIOS",
                      "   EnableSelectableboot     ES     Disabled       Selectable boot",
                      "   EnableFabricassignbootLun FB    Enabled        Fabric assigned boot LUN"},
          "   Table 1: Legacy BIOS Boot Parameters");
    table("Default", {"   Adapter Driver           EB     Disabled       Adapter UEFI driver",
                      "   EnableSelectivelogin     SL     Disabled       Selective login",
                      "   EnableSelectivelunlogin  LL     Disabled       Selective LUN login",
                      "   ForceWorldlogin          WL     Disabled       Force world login",
                      "   EnableFabricassignbootLun FB    Enabled        Fabric assigned boot LUN",
                      "   NVMeEnable               NE     Disabled       NVMe boot"},
          "   Table 2: UEFI Boot Parameters");
    lines({"   Notes:", "   Legacy BIOS mode boots from up to four boot devices (prim, alt1 to alt3).",
           "   UEFI mode boots from up to eight boot devices (prim, alt1 to alt7)."});
}

ZC_EXPORT void DisplayFlashAdapterLEDUsage(void)
{
    screen({"HBA Beacon", kUsage, "   Flashes the LED of an adapter port or shows its state.",
            "   dorvex -a <hba instance>|<hba wwpn> [view|info]", kOptions});
    port_options();
    lines({"      view | info             Displays the beacon state"});
}

ZC_EXPORT void DisplayAllInformationUsage(void)
{
    screen({"Generate Report", kUsage, "   Reports everything the tool knows of one or all adapter ports.",
            "   dorvex -z [<hba instance>|<hba wwpn>|<all>]", kOptions});
    port_options();
}

ZC_EXPORT void DisplayFeaturesSettingsUsage(void)
{
    screen({"Driver Settings.", kUsage, "   Displays the driver settings.",
            "   dorvex -fg <hba instance>|<hba wwpn> view|info\n", "   Changes driver settings.",
            "   dorvex -fs <hba instance>|<hba wwpn> {<param name>|<param alias>", "             <param value>}\n",
            kOptions});
    port_options();
    lines({"      <param name>            Parameter name (Table 1)", "      <param alias>           Parameter alias (Table 1)",
           "      <param value>           Parameter value (Table 1)"});
    table("Value", {"   PersistentOnly           PO     0,1            Bind persistent targets only",
                    "   PersistentPlusNew        PN     0,1            Bind persistent and new targets",
                    "   NewOnly                  NO     0,1            Bind new targets only",
                    "   BindWWPN                 BW     0,1            Bind by World Wide Port Name",
                    "   BindPortID               BP     0,1            Bind by port ID"},
          "   Table 1: Driver Settings");
}

ZC_EXPORT void DisplayDriverOpUsage(void)
{
    screen({"Driver Rescan.", kUsage, "   Lets the driver rescan the targets of adapter ports.",
            "   dorvex -do <hba instance>|<hba wwpn>|<all> rescan|rs", kOptions});
    port_options();
}

ZC_EXPORT void DisplayCmdFileUsage(void)
{
    screen({"Command File", kUsage, "   Runs the command held in a file.", "   dorvex -f <cmdfile>", kOptions,
            "      <cmdfile>               A file holding a single command line; the program name is omitted"});
}

ZC_EXPORT void DisplayOutputToFileUsage(void)
{
    screen({"Redirect Output", kUsage, "   Writes the output of a command to a file.",
            "   dorvex <command> -o <file name>", kOptions, "      <command>               Any command of the tool",
            "      <file name>             Output file", "   Notes:",
            "   The file name \"system\" names the operating system's messages file."});
}

ZC_EXPORT void DisplayQuietModeUsage(void)
{
    screen({"Silent Mode", "   Runs a command without any output.", "   Notes:",
            "   The option applies only outside the interactive mode."});
}

ZC_EXPORT void DisplayProgramNVRAMUsage(void)
{
    screen({"Program HBA Paramters (NVRAM).", kUsage, "   Programs manufacturing parameters into the NVRAM.",
            "   dorvex -pn <hba instance>|<hba wwpn> {<param name>|<param alias>", "             <param value>}",
            kOptions});
    port_options();
    lines({"      <param name>            Parameter name (Table 1)", "      <param alias>           Parameter alias (Table 1)",
           "      <param value>           Parameter value (Table 1)"});
    table("Value", {"   SerialNo                 SN     13 characters  Adapter serial number",
                    "   MultiPort                MP     0-1            Multi-port adapter"},
          "   Table 1: Program HBA NVRAM");
}

ZC_EXPORT void DisplayTopologyUsage(void)
{
    screen({"Host Topology.", kUsage, "   Displays the host and switch topology.", "   dorvex -tp|-topology", kOptions,
            "      None"});
}

ZC_EXPORT void DisplaySetHBAAliasUsage(void)
{
    screen({"Viewing/Setting HBA Alias", kUsage, "   Displays the adapter alias.",
            "   dorvex -ha <hba instance>|<hba wwpn> view|info", "   Sets the adapter alias.",
            "   dorvex -ha <hba instance>|<hba wwpn> <alias name>", "   Deletes the adapter alias.",
            "   dorvex -ha <hba instance>|<hba wwpn> delete", kOptions});
    port_options();
    lines({"      <alias name>            Alias text"});
}

ZC_EXPORT void DisplaySetHBAPortAliasUsage(void)
{
    screen({"Port Alias", kUsage, "   Displays the port alias.", "   dorvex -pa <hba instance>|<hba wwpn> view|info",
            "   Sets the port alias.", "   dorvex -pa <hba instance>|<hba wwpn> <alias name>",
            "   Deletes the port alias.", "   dorvex -pa <hba instance>|<hba wwpn> delete", kOptions});
    port_options();
    lines({"      <alias name>            Alias text"});
}

ZC_EXPORT void DisplayTargetLinkSpeedUsage(void)
{
    screen({"iiDMA (Intelligent Interleave Factor) Settings", kUsage, "   Displays the link speeds.",
            "   dorvex -q <hba instance>|<hba wwpn>|<all> [-t|-targets|]\n", "   Displays the link speed of a target.",
            "   dorvex -q <hba no>|<hba wwpn> <target wwpn>\n", "   Sets the link speed of all targets.",
            "   dorvex -q <hba instance>|<hba wwpn>|<all> -t|-targets <iidma speed>\n",
            "   Sets the link speed of targets.", "   dorvex -q <hba instance>|<hba wwpn> {<target wwpn> <iidma speed>}\n",
            kOptions});
    port_options();
    lines({"      <target wwpn>           Target World Wide Port Name",
           "      <iidma speed>           1,2,4,8,10|16|32|64 Gbps.", "      -t|-targets             All targets"});
}

ZC_EXPORT void DisplayGetExitCodeUsage(void)
{
    screen({"Display Return Codes", kUsage, "   Lists the return codes of the tool.", "   dorvex -ei", kOptions,
            "      None"});
}

ZC_EXPORT void DisplayVirtualPortUsage(void)
{
    screen({"N_PortID Virtualization (NPIV)", kUsage, "   Lists the virtual ports.",
            "   dorvex -vp <hba instance>|<hba wwpn> list all", "   Lists one virtual port.",
            "   dorvex -vp <hba instance>|<hba wwpn> list <vport wwpn>", "   Creates virtual ports.",
            "   dorvex -vp <hba instance>|<hba wwpn> create auto [<num_of_vport>]",
            "   Creates a virtual port with a chosen name.", "   dorvex -vp <hba instance>|<hba wwpn> create <hex value>.",
            "   Deletes all virtual ports.", "   dorvex -vp <hba instance>|<hba wwpn> delete all",
            "   Deletes a virtual port.", "   dorvex -vp <hba instance>|<hba wwpn> delete <vport wwpn>", kOptions});
    port_options();
    lines({"      <vport wwpn>            Virtual port World Wide Port Name",
           "      <hex digit>             Second byte of the new port's WWPN",
           "      <num_of_vport>          Number of virtual ports; max for the maximum"});
}

ZC_EXPORT void DisplayFirmwareTableUsage(void)
{
    screen({"Firmware Preload Table Update/Save", kUsage, "   Updates the firmware preload table from a file.",
            "   dorvex -u <hba instance>|<hba wwpn>|<all> <file name>", "   Saves the table to a file.",
            "   dorvex -u <hba instance>|<hba wwpn> save <file name>", "   Displays the table version.",
            "   dorvex -u <hba instance>|<hba wwpn> /version", kOptions});
    port_options();
    lines({"      <file name>             DAT file"});
}

ZC_EXPORT void DisplayPersistentLunUDevUsage(void)
{
    screen({"Provides persistent device names for storage devices\n", "   USAGE:\n",
            "   Displays persistent LUN names.", "   dorvex -pl <hba instance>|<hba wwpn> --info [<targetid> <lunid>]\n",
            "   Deletes persistent LUN names.", "   dorvex -pl <hba instance>|<hba wwpn> --del {<targetid> <lunid>",
            "             <lunname>}\n", "   Sets persistent LUN names.",
            "   dorvex -pl <hba instance>|<hba wwpn> --set {<targetid> <lunid>", "             <lunname>}\n", kOptions});
    port_options();
    lines({"      <targetid>              Target ID", "      <lunid>                 LUN number",
           "      <lunname>               Persistent LUN name", "   Notes:",
           "   A LUN name holds 1 to 80 letters, digits, _, @, #, % or /."});
}

ZC_EXPORT void DisplayFirmwareSerdesTableCmdUsage(void)
{
    screen({"FC Board config/FW Serdes Table Options", kUsage, "   Updates the table from a file.",
            "   dorvex -sp <hba instance>|<hba wwpn> <file name>\n", "   Saves the table to a file.",
            "   dorvex -sp <hba instance>|<hba wwpn> save <file name>\n", "   Displays the table version.",
            "   dorvex -sp <hba instance>|<hba wwpn> /version\n", kOptions});
    port_options();
    lines({"      <file name>             DAT file"});
}

ZC_EXPORT void DisplayDriverExtendedLoggingUsage(void)
{
    screen({"Driver Extended Error Logging Mode", kUsage, "   Switches the driver's extended error logging.",
            "   dorvex -el <xovc ioctl path> <0 | 1>", kOptions,
            "      <xovc ioctl path>       Device path: /devices/<pci path info>:devctl.",
            "      <0>                     Off", "      <1>                     On"});
}

ZC_EXPORT void DisplayPersonalityChangeUsage(void)
{
    screen({"Adapter Personality Configuration\n", kUsage, "   Displays the adapter personality.",
            "   dorvex -pc <hba instance>|<hba wwpn>|<all> --info", "   Changes the adapter personality.",
            "   dorvex -pc <hba instance>|<hba wwpn>|<all> --type <mode>", kOptions});
    port_options();
    lines({"      <mode>                  fc  | 0   Fibre Channel",
           "                              cna | 1   Converged network adapter"});
}

ZC_EXPORT void DisplayPDWKOEMModeUsage(void)
{
    screen({"PDWK command line option\n", kUsage, "   Runs a manufacturing command for one adapter family.",
            "   dorvex -pdwkoem <adapter family> <cmd> <hba instance> |<hba wwpn> | <all>", "             <file name>",
            kOptions});
    port_options();
    lines({"      <adapter family>        -pmt|/pmt, -v9m/v9m, -l8|/l8, -fnk|/fnk, -tulp|/tulp",
           "      <cmd>                   The command-line option to run",
           "      <file name>             Input or output file (optional)"});
}

ZC_EXPORT void DisplayGetAdapterFlashRegionVersionUsage(void)
{
    screen({"Adapter FMB Information\n", kUsage, "   Displays the versions of the flash memo block.",
            "   dorvex -mbiv <hba instance>|<hba wwpn> [<type>]", kOptions});
    port_options();
    lines({"      <type>                  --mbi, --ffv, --info, --rec, --crbinit, --pegtune, --chk"});
}

ZC_EXPORT void DisplayAdapterPEPBrdCfgUsage(void)
{
    screen({"Adapter PEP Board Config\n", kUsage, "   Updates the PEP board configuration from a file.",
            "   dorvex -pcl <hba instance>|<hba wwpn>|<all> <file name>", "   Saves it to a file.",
            "   dorvex -pcl <hba instance>|<hba wwpn> save <file name>", "   Displays its version.",
            "   dorvex -pcl <hba instance>|<hba wwpn> /version", kOptions});
    port_options();
    lines({"      <file name>             DAT file"});
}

ZC_EXPORT void DisplaySmartSANCmdLineUsage(void)
{
    screen({"Adapter Smart SAN Feature\n", kUsage, "   Displays or changes the Smart SAN state.",
            "   dorvex -ss <hba instance>|<hba wwpn>|<all> <cmd>", kOptions});
    port_options();
    lines({"      <cmd>                   --info, --enable, --disable"});
}

ZC_EXPORT void DisplayNvmeUsage(void)
{
    screen({"NVMe Target Inforamtion", kUsage, "   Lists the NVMe targets of all adapter ports.",
            "   dorvex -nvme <all> --list", kOptions, "      <all>                   All adapters"});
}
