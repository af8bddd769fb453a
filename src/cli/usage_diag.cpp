// Usage screens of the diagnostic, monitoring, converged-adapter, QoS,
// congestion, dump and security-configuration commands. Two screens show
// sections that switches of the preference file turn on.
#include <stdio.h>

#include "../core/core.h"
#include "usage.h"

using cli_usage::lines;
using cli_usage::screen;
using cli_usage::table;

namespace {

constexpr const char *kUsage = "USAGE:";
constexpr const char *kOptions = "   Options:";

void port_lines()
{
    lines({"      <hba instance>          Adapter port instance number",
           "      <hba wwpn>              Adapter port World Wide Port Name"});
}

void param_lines()
{
    lines({"      <param name>            Parameter name", "      <param alias>           Parameter alias",
           "      <param value>           Parameter value"});
}

void poll_table(const char *caption, const char *rate)
{
    char row[96];
    snprintf(row, sizeof(row), "   %-24s %-6s %-14s %s", "SetRate", "SR", rate, "Seconds between polls");
    table("Value", {"   AutoPoll                 AP     0 or 1-256     0 polls until Enter, else iterations", row,
                    "   LogToFile                LF     <CSV File>     Log to a CSV file"},
          caption);
}

void ping_screen(const char *title, std::initializer_list<const char *> syntax)
{
    screen({title, kUsage, "   Sends echo requests to the devices of the fabric."});
    lines(syntax);
    tavpPrint(kOptions);
    port_lines();
    lines({"      -ex|-exclude            Leaves out a device", "      <device wwpn>           Device World Wide Port Name"});
    param_lines();
    table("Value", {"   TestCount                TC     0-10000        Number of pings (0 runs until Enter)",
                    "   TestIncrement            TI     1-10000        Pings per step",
                    "   OnError                  OE     0, 1, 2        0 ignore, 1 stop, 2 loop on error"},
          "   Table 1: Ping Parameters");
}

// The two --setparam forms of an engine parameter section.
void setparam_forms()
{
    lines({"   dorvex -fcoe <hba instance>|<hba wwpn> --setparam --port0",
           "             {<param name>|<param alias> <param value>}\n",
           "   dorvex -fcoe <hba instance>|<hba wwpn> --setparam --port1",
           "             {<param name>|<param alias> <param value>}"});
}

bool pref(const char *key) { return WEXOPreferenceGetKeyValue(key, 0) != 0; }

} // namespace

ZC_EXPORT void DisplayDiagnosticsTestUsage(void)
{
    screen({"Dianostics", kUsage, "   Runs the loopback test.",
            "   dorvex -kl <hba instance>|<hba wwpn> {<param name>|<param alias>", "             <param value>}\n",
            "   Runs the read/write buffer test.",
            "   dorvex -kr <hba instance>|<hba wwpn> [{-ex|-exclude <device wwpn>}",
            "             {<param name>|<param alias> <param value>}]", kOptions});
    port_lines();
    lines({"      -ex|-exclude            Leaves out a device", "      <device wwpn>           Device World Wide Port Name"});
    param_lines();
    table("Value",
          {"   DataPattern              DP     00-FF, CRPAT,  Test data pattern",
           "                                   CSPAT, CJTPAT",
           "   DataSize                 DS     8, 16, 32, 64, Bytes per test",
           "                                   128, 256, 512, 1024, 2048, 4096,",
           "                                   8192, 16384, 32768, 65535",
           "   TestCount                TC     0-65535        Loopback tests (0-10000 read/write buffer)",
           "   TestIncrement            TI     1-65535        Tests per step (1-10000 read/write buffer)",
           "   OnError                  OE     0, 1, 2        0 ignore, 1 stop, 2 loop on error",
           "   LoopbackType             LT     0-4            0 ten-bit internal, 1 one-bit serial internal,",
           "                                                  2 external, 3 special FCoE echo, 4 internal"},
          "   Table 1: Diagnostics Parameters");
    lines({"   Notes:", "   Predefined byte patterns: 00, 55, 5A, A5, AA and FF.",
           "   The loopback test reports CRC, disparity and frame length errors; the read/write",
           "   buffer test reports data miscompares and link errors per target."});
}

ZC_EXPORT void DisplayHBAStatisticsUsage(void)
{
    screen({"HBA Statistics", kUsage, "   Collects the statistics of an adapter port.",
            "   dorvex -gs <hba instance>|<hba wwpn> {<param name>|<param alias>", "             <param value>}",
            "   Resets the statistics.", "   dorvex -gs <hba instance>|<hba wwpn> -reset", kOptions});
    port_lines();
    param_lines();
    poll_table("   Table 1: Statistics Options\n", "1,5-300");
    lines({"   Notes:", "   Press Enter to end the collection; R or r resets the counters."});
}

ZC_EXPORT void DisplayLinkStatusUsage(void)
{
    screen({"Link Status", kUsage, "   Collects the link status of an adapter port and its devices.",
            "   dorvex -ls <hba instance>|<hba wwpn> {<param name>|", "             <param alias>|<param value>}",
            "   Resets the link status.", "   dorvex -ls <hba instance>|<hba wwpn> --reset", kOptions});
    port_lines();
    param_lines();
    lines({"      <file name>             CSV file"});
    poll_table("   Table 1: Link Status Options\n", "1,5-300");
    lines({"   Notes:", "   Enter stops; R or r resets the current counters; C or c shows the counters since",
           "   the last reset; T or t shows the counters since the host was booted."});
}

ZC_EXPORT void DisplayTargetBeaconUsage(void)
{
    screen({"Target Beacon", kUsage, "   Flashes the LED of disk devices.",
            "   dorvex -tb <hba instance>|<hba wwpn> {<disk device wwpn>} <beacon mode>", kOptions});
    port_lines();
    lines({"      <device wwpn>           Disk device World Wide Port Name",
           "      <beacon option>         0|On:     Beacon on", "                              1|Preset: Beacon on, 12 flashes"});
}

ZC_EXPORT void DisplayDMIUsage(void)
{
    screen({"SFP Digital Diagnostic Monitoring Interface", kUsage, "     Displays the general SFP data.",
            "     dorvex -dm <hba instance>|<hba wwpn>|<all> gen|--gen|/gen", "     Displays the SFP details.",
            "     dorvex -dm <hba instance>|<hba wwpn>|<all> det|--det|/det",
            "     Saves the transceiver's EEPROM.", "     dorvex -dm <hba instance>|<hba wwpn> save|--save|/save",
            "               <filename>", kOptions});
    port_lines();
    lines({"      <all>                   All adapter ports",
           "      <filename>              File for the raw contents of the transceiver's EEPROM"});
}

ZC_EXPORT void DisplayCorvoUsage(void)
{
    screen({"FCoE Engine Supported Commands (ZC8402, ZC8404)\n", "USAGE:\n",
            "      1. Displays the engine information.", "         dorvex -fcoe <hba instance>|<hba wwpn> --info\n",
            "      2. Displays the engine parameters.",
            "         dorvex -fcoe <hba instance>|<hba wwpn> --getparam --port0\n",
            "         dorvex -fcoe <hba instance>|<hba wwpn> --getparam --port1\n",
            "      3. Changes the engine parameters.",
            "         dorvex -fcoe <hba instance>|<hba wwpn> --setparam --port0",
            "               ( { <param name> | <param alias> ) <param value> }\n",
            "         dorvex -fcoe <hba instance>|<hba wwpn> --setparam --port1",
            "               { ( <param name> | <param alias> ) <param value> }\n",
            "      4. Loads the engine firmware.",
            "         dorvex -fcoe <hba instance>|<hba wwpn> --loadfw <firmware file>\n",
            "      5. Displays the name server list.",
            "         dorvex -fcoe <hba instance>|<hba wwpn> --mon --nsl --port0\n",
            "         dorvex -fcoe <hba instance>|<hba wwpn> --mon --nsl --port1\n", "      6. Lists the logs.",
            "         dorvex -fcoe <hba instance>|<hba wwpn> --log --list\n", "      7. Displays a log.",
            "         dorvex -fcoe <hba instance>|<hba wwpn> --log --id <logid>\n", kOptions});
    port_lines();
    param_lines();
    lines({"      -port0                  Engine port 0", "      -port1                  Engine port 1",
           "      <logid>                 An available log id (0 to n)"});
    table("Value",
          {"   PortType                 AT     0-1            0 access (default), 1 trunk",
           "   PauseType                PT     1-2            1 standard pause (default), 2 priority flow control",
           "   PriorityPauseMask        PM     0,1,..7        Bit positions to set (priority flow control only)",
           "   FCoEConfig               FC     0,1            0 pre-T11, 1 T11 revision 0 frame format (read only)",
           "   COS                      CS     0-7            Class of service (default 3)"},
          "   Table 1: FCoE Parameter Settings\n");
}

ZC_EXPORT void DisplayCorvoExtendedUsage(void)
{
    // Every switch is read before the first line.
    bool retry = pref("node.corvo.params.retrycount.enable");
    bool fw_timeout = pref("node.corvo.params.updatefwtimeout.enable");
    bool timeout = pref("node.corvo.params.timeout.enable");
    bool fcmap = pref("node.corvo.params.fcmap.enable");
    bool asic = pref("node.corvo.mon.asic.enable");
    bool cpu = pref("node.corvo.mon.cpu.enable");
    bool fc = pref("node.corvo.mon.fc.enable");
    bool memory = pref("node.corvo.diag.memory.enable");
    bool panic = pref("node.corvo.logs.panic.enable");
    bool reset = pref("node.corvo.reset.fcoe.enable");
    screen({});
    if (retry) {
        lines({"   FCoE Retry Count Parameter:\n", "   Sets the engine's retry count.",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --setparam --port0",
               "             {<param name>|<param alias> <param value>}\n",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --setparam --port1",
               "             {param name>|<param alias> <param value>}"});
        table("Value", {"   RetryCount               RC     0-255          Engine retry count"},
              "   Table 2: FCoE Retry Count Parameter\n");
    }
    if (fw_timeout) {
        lines({"   FCoE Firmware Update TimeOut Parameter:\n", "   Sets the engine's firmware update timeout."});
        setparam_forms();
        table("Value", {"   FwUpdateTimeOut          UT     0-65535        Firmware update timeout"},
              "   Table 3: FCoE Firmware Update TimeOut Parameter\n");
    }
    if (timeout) {
        lines({"   FCoE TimeOut:\n", "   Sets the engine's timeout.",
               "   dorvex -fcoe ( <hba instance> | <hba wwpn> ) --setparam --port0",
               "             ( { <param name> | <param alias> ) <param value> }\n",
               "   dorvex -fcoe ( <hba instance> | <hba wwpn> ) --setparam --port1",
               "             { ( <param name> | <param alias> ) <param value> }"});
        table("Value", {"   CorvoTimeOut             MT     0-65535        Engine timeout"},
              "   Table 4: Olvenar/FCoE TimeOut Parameter\n");
    }
    if (fcmap) {
        lines({"FCoE FC Map:\n", "   Sets the engine's FC map."});
        setparam_forms();
        table("Value", {"   FCMap                    FM     XX-XX-XX       FC map, a hexadecimal number"},
              "   Table 4: Olvenar/FCoE FC Map Parameter\n");
    }
    if (asic)
        lines({"   FCoE ASIC Statistics:\n", "   Displays the engine's ASIC statistics.",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --mon --asic\n"});
    if (cpu)
        lines({"   FCoE CPU Statistics:\n", "   Displays the engine's CPU statistics.",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --mon --cpu\n"});
    if (fc)
        lines({"   FCoE FC Statistics:\n", "   Displays the engine's Fibre Channel statistics.",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --mon --fc --port0\n",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --mon --fc --port1\n",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --mon --fc --lif0\n",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --mon --fc --lif1\n"});
    if (memory) {
        lines({"   FCoE Memory Access:\n", "   Reads and writes the engine's memory.",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --diag --read",
               "             [--address <hex value> --size <int value>]\n",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --diag --write",
               "             [--address <hex value> --size <int value>]\n",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --diag --modwrite",
               "             --bytes <hex value> --offset <int value>",
               "             [--address <hex value> --size <int value>]\n", kOptions,
               "      --flag:                 Address (default 0x80000000)",
               "      --size:                 Read or write size up to 32768 (default 2048)",
               "      --bytes:                New data, hexadecimal", "      --offset:               Offset in the buffer, decimal"});
    }
    if (panic)
        lines({"   FCoE Panic Log:\n", "   Displays the engine's panic log.",
               "   dorvex -fcoe <hba instance>|<hba wwpn> --log --panic\n"});
    if (reset)
        lines({"   FCoE Reset:\n", "   Resets the engine.", "   dorvex -fcoe <hba instance>|<hba wwpn> --reset\n"});
}

ZC_EXPORT void DisplayQoSUsage(void)
{
    bool vports = pref("node.hba.virtual.qos.enable");
    bool fabrics = pref("node.hba.virtual.vf.enable");
    screen({"Quality of Service (QoS)", kUsage, "    This feature is not available on current OS platform."});
    if (vports) {
        lines({"NPIV Quality of Service (QoS)", "   Displays the QoS settings of the virtual ports.",
               "   dorvex -qos <hba instance>|<hba wwpn> info --vp <all> [--per|--spd]",
               "   dorvex -qos <hba instance>|<hba wwpn> info --vp <vport wwpn> [--per|--spd]",
               "   Changes the QoS settings of virtual ports.",
               "   dorvex -qos <hba instance>|<hba wwpn> {--vp <vport wwpn>",
               "             --pri <priority>|--bwspd <speed> [Gbps|Mbps]|--bwper <percent>|",
               "             --lock <lock op>|--enable <enable op>}", kOptions});
        port_lines();
        lines({"      --per                   Bandwidth in percent", "      --spd                   Bandwidth as a speed",
               "      <vport wwpn>            Virtual port World Wide Port Name", "      --pri                   Priority follows",
               "      <priority>              low, medium or high", "      --bwspd                 Bandwidth speed follows",
               "      <speed>                 Bandwidth speed", "      Gbps                    Gigabits per second (default)",
               "      Mbps                    Megabits per second", "      --bwper                 Bandwidth percent follows",
               "      <percent>               Bandwidth percent", "      --lock                  Lock operation follows",
               "      <lock op>               1 lock, 0 unlock", "      --enable                Enable operation follows",
               "      <enable op>             1 enable, 0 disable", "   Notes:",
               "   The bandwidths of the virtual ports of a port add up to at most its speed or 100 percent."});
    }
    if (fabrics) {
        lines({"Virtual Fabric Quality of Service (QoS)", "   Displays the QoS settings of the virtual fabrics.",
               "   dorvex -qos <hba instance>|<hba wwpn> info --vf <all>",
               "   dorvex -qos <hba instance>|<hba wwpn> info --vf <vport wwpn>",
               "   Changes the priority of a virtual fabric.",
               "   dorvex -qos <hba instance>|<hba wwpn> {--vf <vf number> --pri <priority>}", kOptions});
        port_lines();
        lines({"      <vf number>             Virtual fabric number", "      --pri                   Priority follows",
               "      <priority>              0 to 7", "   Notes:", "   A higher number is a higher priority."});
    }
}

ZC_EXPORT void DisplaySFPFirmwareUpdateUsage(void)
{
    screen({"EDC Firmware Options", kUsage, "   Loads the EDC firmware.",
            "   dorvex -sfp <hba instance>|<hba wwpn> --load <fw file> [--devaddr <address>]",
            "   Displays the EDC firmware version.",
            "   dorvex -sfp <hba instance>|<hba wwpn> --info version [--devaddr <address>]",
            "   Displays the EDC firmware status.",
            "   dorvex -sfp <hba instance>|<hba wwpn> --info status [--devaddr <address>]",
            "   Displays the EDC configuration.", "   dorvex -sfp <hba instance>|<hba wwpn> --info config", kOptions});
    port_lines();
    lines({"      <fw file>               EDC firmware in Intel Hex format", "      <address>               Device address"});
}

ZC_EXPORT void DisplayCNAUsage(void)
{
    screen({"Converged Network Adapter (CNA)\n", "USAGE:\n", "   Displays the general information.",
            "   dorvex -cna <hba instance>|<hba wwpn> --geninfo", "   Displays the DCB settings.",
            "   dorvex -cna <hba instance>|<hba wwpn> --dcb --info", "   Updates the MPI configuration from a file.",
            "   dorvex -cna <hba instance>|<hba wwpn> | <all> --updatecfg <mpi file>", "   Saves the MPI configuration.",
            "   dorvex -cna <hba instance>|<hba wwpn> --savecfg <mpi file>", kOptions,
            "      <mpi file>              MPI configuration DAT file", "   Displays the DCBX TLVs.",
            "   dorvex -cna <hba instance>|<hba wwpn> --tlv --detail | --raw", kOptions,
            "      --detail                Decoded TLVs", "      --raw                   Raw TLVs",
            "   Collects the DCE statistics.", "   dorvex -cna <hba instance>|<hba wwpn> --mon --dce [ { <param name> |",
            "             <param alias> <param value> } ]", kOptions});
    param_lines();
    table("Value", {"   AutoPoll                 AP     0 or 1-256     0 polls until Enter, else iterations",
                    "   SetRate                  SR     5-300          Seconds between polls",
                    "   Details                  DT     0-2            0 absolute, 1 rate per second, 2 baseline"},
          "   Table 1: DCE Statistics");
    lines({"   Displays the primary FCF VLAN ID.", "   dorvex -cna <hba instance>|<hba wwpn> --fcf --info",
           "   Changes the primary FCF VLAN ID.", "   dorvex -cna <hba instance>|<hba wwpn> --fcf --set [ { <param name> |",
           "             <param alias> <param value> } ]", kOptions});
    param_lines();
    table("Value", {"   SelectionEnable          SE     0-1            Use the primary FCF VLAN ID",
                    "   VLANId                   VI     0-4095         Primary FCF VLAN ID"},
          "   Table 2: Primary FCF VLAN ID");
}

ZC_EXPORT void DisplayHBAReadThermalTempUsage(void)
{
    screen({"Display Adapter ASIC Temperature", kUsage, "   Displays the temperature of the adapter's chip.",
            "   dorvex -tr <hba instance>|<hba wwpn> --info", kOptions});
    port_lines();
}

ZC_EXPORT void DisplayHBAThermalTemperatureMonitoringUsage(void)
{
    screen({"Monitor Adapter ASIC Temperature", kUsage, "   Monitors the temperature of adapter chips.",
            "   dorvex -tm  <hba instance> | <hba wwpn> | <all> ", "             {<param name>|<param alias>",
            "             <param value>}", kOptions});
    port_lines();
    param_lines();
    table("Value", {"   AutoPoll                 AP     0 or 1-256     0 polls until Enter, else iterations",
                    "   SetRate                  SR     5-300          Seconds between polls",
                    "   LogToFile                LF     <CSV File>     Log to a CSV file",
                    "   LoAlarm                  LO     0-5            Low alarm threshold",
                    "   HiAlarm                  HI     1-100          High alarm threshold"},
          "   Table 1: HBA Temperature\n");
    lines({"   Displayed fields: time, model, serial number, temperature (degrees Celsius),",
           "   threshold and status."});
}

ZC_EXPORT void DisplayGetFirmwareDumpUsage(void)
{
    screen({"Adapter Firmware Dump\n", kUsage, "   Saves a firmware dump of an adapter.",
            "   dorvex -fwdump <hba instance>|<hba wwpn> <file name>", kOptions});
    port_lines();
    lines({"      <file name>             Compressed firmware dump file"});
}

ZC_EXPORT void DisplayGetFCTraceUsage(void)
{
    screen({"Fibre Channel Exended Trace\n", kUsage, "   Saves the extended trace of an adapter.",
            "   dorvex -trace <hba instance>|<hba wwpn> <file name>", kOptions});
    port_lines();
    lines({"      <file name>             Raw trace, a text file"});
}

ZC_EXPORT void DisplayDiagnosticsFCPingUsage(void)
{
    ping_screen("FC Ping", {"   dorvex -fcp|-fcping <hba instance>|<hba wwpn> [{-ex|-exclude <device wwpn>}",
                            "             {<param name>|<param alias> <param value>}]"});
}

ZC_EXPORT void DisplayDiagnosticsCTPingUsage(void)
{
    ping_screen("CT Ping", {"   dorvex -ctp|-ctping <hba instance>|<hba wwpn> [{-ex|-exclude <device wwpn>}",
                            "             {<param name>|<param alias> <param value>}]"});
}

ZC_EXPORT void DisplayDiagnosticsCTFabricTracerouteUsage(void)
{
    ping_screen("FC Ping", {"   dorvex -ftr|-ftraceroute <hba instance>|<hba wwpn> ",
                            "             [{-ex|-exclude <device wwpn>} {<param name>|<param alias> <param value>}]"});
}

ZC_EXPORT void DisplayAdapterHostFECSupportsUsage(void)
{
    screen({"Adapter Forward Error Correction (FEC) Configuration\n", kUsage,
            "   Displays or changes forward error correction.",
            "   dorvex -fec <hba instance>|<hba wwpn>|<all> <cmd> [--ports]", kOptions});
    port_lines();
    lines({"      <cmd>                   --info, --enable, --disable, --stats, --clear",
           "      --ports                 All physical ports of the adapter"});
}

ZC_EXPORT void DisplayAdapterBBCreditsUsage(void)
{
    screen({"Adapter Buffer-to-buffer Credits Recovery\n", kUsage, "   Displays or changes credit recovery.",
            "   dorvex -bbcr <hba instance>|<hba wwpn>|<all> <cmd> [<bbcr_val>]", "             [--ports]", kOptions});
    port_lines();
    lines({"      <cmd>                   --info, --enable, --disable, --stats",
           "      <bbcr_val>              Number of credits (0-15)",
           "      --ports                 All physical ports of the adapter"});
}

ZC_EXPORT void DisplayAdapterDPortUsage(void)
{
    screen({"Diagnostics Port Test\n", kUsage, "   Runs or shows the diagnostics port test.",
            "   dorvex -dport <hba instance>|<hba wwpn>> <options> [<port_option>]",
            "      <options>        --info     Displays the D-Port setting",
            "                       --enable   Enables the D-Port",
            "                       --disable  Disables the D-Port",
            "                       --show     Shows the last test results"});
}

ZC_EXPORT void DisplayDiagnosticElsEchoPingUsage(void)
{
    screen({"Diagnostic FC ping (ELS Echo) Test\n", kUsage, "   Sends ELS echo requests to a port.",
            "   dorvex -fcep <hba instance>|<hba wwpn> -wwn <wwpn> ", "             [<options>]", kOptions,
            "      Name                    Value                          Description",
            "      -P (--PayloadPattern)   RPAT,CRPAT,CSPAT,CJTPAT or     Payload pattern",
            "                              00, 55, 5A, A5, AA, FF",
            "      -L (--PayloadSize)      8, 16, 32, 64, 128, 256,       Payload size in bytes",
            "                              512, 1024, 2048",
            "      -C (--Count)            0-10000                        Number of pings",
            "      -I (--Interval)         0-60                           Seconds between pings",
            "      -E (--OnError)          0, 1, 2                        0 ignore, 1 stop, 2 loop on error"});
}

ZC_EXPORT void DisplayAdapterRDPUsage(void)
{
    screen({"Read Diagnostic Parameters (RDP) Test\n", kUsage, "   Reads the diagnostic parameters of the link.",
            "   dorvex -rdp <hba instance>|<hba wwpn>> <cmd>", kOptions});
    port_lines();
    lines({"      <cmd>                   --info"});
}

ZC_EXPORT void DisplayLunQoSUsage(void)
{
    screen({"Lun QoS", kUsage, "   Displays the QoS levels of the LUNs of a target.",
            "   dorvex -lunqos <hba instance>|<hba wwpn> --info <target wwpn>",
            "   dorvex -lunqos <hba instance>|<hba wwpn> --info <target wwpn>",
            "             {<lunid[id]> | lunid[x-y]>}", "   Sets the QoS levels of LUNs.",
            "   dorvex -lunqos <hba instance>|<hba wwpn> --configure <target wwpn>",
            "             { lunid[<id>]=<QoSLevel> | lunid[x-y]=<QoSLevel> }", "   Saves the QoS levels.",
            "   dorvex -lunqos <hba instance>|<hba wwpn> --save", kOptions});
    port_lines();
    lines({"      <target wwpn>           Target World Wide Port Name", "      <id>                    LUN number",
           "      <x-y>                   A range of LUN numbers within 0 to 255",
           "      <QoSLevel>              0 disable, 1 low, 2 medium, 3 high"});
}

ZC_EXPORT void DisplaySwitchPortBeaconUsage(void)
{
    screen({"FC Switch Port Beaconing\n", kUsage, "   Flashes the LEDs of the switch port the adapter port is linked to.",
            "   dorvex -lcb <hba instance>|<hba wwpn> {<options>} ",
            "      <hba instance>   Adapter port instance number",
            "      <hba wwpn>       Adapter port World Wide Port Name",
            "      <options>        <name> <value>", kOptions,
            "      Name                    Value          Description",
            "      -BC (--BeaconCmd)       1 <> on        Beacon on", "                              2 <> off       Beacon off",
            "      -FM (--FlashMode)       1, 2, 3        1 normal (one LED), 2 warning (two LEDs), 3 critical (three)",
            "      -CP (--Capability)      0-3            Frequency and duration support",
            "      -FQ (--Frequency)       0-60           Blinks in a 10-second frame (0: always on)",
            "      -DR (--Duration)        0, 1-120       0 until a beacon-off command, else seconds",
            "   Notes:", "   Frequency and duration do not apply to the beacon-off command."});
}

ZC_EXPORT void DisplayAdapterScmUsage(void)
{
    screen({"Port Link Weight Throttling (PLWT)", kUsage, "   Manages the congestion mitigation of adapter ports.",
            "   dorvex -scm | -plwt <hba instance>|<hba wwpn> <cmd> [--ports]", kOptions});
    port_lines();
    lines({"      --ports                 All physical ports of the adapter",
           "      <cmd>                   --config, --enable, --disable, --hba, --chk, --clear,",
           "                              --stats [<params>], --tgtstats [<params>], --profile {<params>}",
           "      <params>                A parameter name or alias and a value"});
    table("Value", {"   AutoPoll                 AP     0 or 1-256     0 polls until Enter, else iterations",
                    "   SetRate                  SR     5-300          Seconds between polls",
                    "   LogToFile                LF     <CSV File>     Log to a CSV file"},
          "   Table 1: Statistics Parameters");
    table("Value", {"   RevertToDrv              RD     0              Clear the port's profile in NVRAM, use the driver's",
                    "   Activation               AC     0-3            0 monitor only, 1 conservative, 2 moderate,",
                    "                                                  3 aggressive"},
          "   Table 2: Profile Management Parameters");
}

ZC_EXPORT void DisplayEConfigUsage(void)
{
    screen({"Manage strongSwan Plugin for Velmarn Configuration", kUsage,
            "   Lists and changes the security configuration of the IPsec service.",
            "   dorvex -ec <cmd> <section> | <subsection> <parameter> [all]", kOptions,
            "      <cmd>                   --list, --add, --del, --set",
            "      <section>               auth || auth-els", "                              remotes || disabled_remotes",
            "                              rekey || rekey_config",
            "                              shared_secret || shared_secret_config",
            "                              encryption || algorithm_config",
            "      <subsection>            remote_[n], rekey_1, share_secret_1\n",
            "      <parameter>             -load, -vmware, -wwpn, -separator,",
            "                              -reauthtime, -rekeytime,-jittertime, -ikeauth,",
            "                              -secretkey, -esp, -ike\n", "   Notes:",
            "   A key shown with (*) is disabled in the configuration file (its line begins with #).",
            "   Authentication keys: load (yes, the default; no; or the plug-in's priority 1 to n, 1 highest)",
            "   and a read-only key for the ESX environment.", "    dorvex -ec --list auth all\n",
            "    dorvex -ec --list auth -load\n", "    dorvex -ec --set auth -load <yes> | <no>\n",
            "    dorvex -ec --set auth -load [1-n]",
            "   Remote port keys: wwpn (eight colon-separated pairs), wwpn_separator (:, . or -).",
            "    dorvex -ec --list remotes all\n", "    dorvex -ec --list remote_[n] all\n",
            "    dorvex -ec --list remote_[n] -wwpn\n", "    dorvex -ec --list remote_[n] -separator\n",
            "    dorvex -ec --add remotes -wwpn <wwpn>\n", "    dorvex -ec --del remote_[n] -wwpn <remote port wwn>\n",
            "    dorvex -ec --set <remote_[n]> -wwpn <remote port wwn>\n",
            "   Rekey keys: reauth_time (86400), rekey_time (28800), reauth_rekey_jitter (1800),",
            "   ike_auth_direct_child (false).", "    dorvex -ec --list rekey all\n",
            "    dorvex -ec --list rekey_1 -reauthtime\n", "    dorvex -ec --list rekey_1 -rekeytime\n",
            "    dorvex -ec --list rekey_1 -jittertime\n", "    dorvex -ec --list rekey_1 -ikeauth\n",
            "    dorvex -ec --set rekey_1 -reauthtime <n>\n", "    dorvex -ec --set rekey_1 -rekeytime <n>\n",
            "    dorvex -ec --set rekey_1 -jittertime <n>\n", "    dorvex -ec --set rekey_1 -ikeauth true | false\n",
            "   A reauthentication time of 0 switches reauthentication off; its minimum is 86400 seconds",
            "   and it is at least twice the rekey time. A rekey time of 0 keeps the key; its minimum is",
            "   28800 seconds. The jitter's minimum is 1800 seconds.",
            "   Shared secret key: shared_secret, shown as *****.", "    dorvex -ec --list shared_secret_1 -secretkey\n",
            "    dorvex -ec --set shared_secret_1 -secretkey <secret>\n",
            "    dorvex -ec --set shared_secret_1 -secretkey", "   Algorithm keys: esp_proposal and ike_proposal.",
            "    dorvex -ec --list encryption all\n", "    dorvex -ec --list encryption -eps\n",
            "    dorvex -ec --list encryption -ike\n",
            "    dorvex -ec --set encryption -esp <encryption algorithms string>\n",
            "    dorvex -ec --set encryption -ike <encryption algorithms string>",
            "   ESP: aes128gmac, aess256gmac, aes128gcm16, aes256gcm16",
            "   IKE encryption: aes128gcm16, aes256gcm16, aes256", "   IKE integrity: sha256, aes128gmac, aes256gmac",
            "   IKE pseudo-random functions: prfsha256, prfaesxcbc", "   IKE Diffie-Hellman groups: curve25519, modp4096"});
}

ZC_EXPORT void DisplayGetAdapterMpiFwDumpUsage(void)
{
    screen({"Adapter MPI Firmware Dump\n", kUsage, "   Saves an MPI firmware dump of an adapter.",
            "   dorvex -mpidump <hba instance>|<hba wwpn> --save <file>]", kOptions});
    port_lines();
    lines({"      <all>                   All adapter ports"});
}
