// The general help text of the command-line tool in pieces, one topic per
// exported variable; read from the first to the last they form one text.
#include "usage.h"

#define CMD "   "
#define DESC "                     - "

extern "C" {

const char *AppUsage = "Usage: wexo [options]\n\n";
const char *CmdOptionUsage = "Options:\n" CMD "[int]\n" DESC "Interactive (menu-driven) mode\n";
const char *SysInfoUsage = CMD "-g\n" DESC "Displays the host information\n";
const char *HBANVRAMInfoUsage = CMD "-c [<all>]\n" DESC "Displays the HBA parameters of all adapter ports\n" CMD
                                "-c <hba instance>|<hba wwpn>\n" DESC "Displays the HBA parameters of one port\n";
const char *HBAInfoUsage = CMD "-i [<all>] [vpd]\n" DESC "Displays the information of all adapter ports\n" CMD
                           "-i <hba instance>|<hba wwpn> [vpd]\n" DESC "Displays the information of one port\n";
const char *TargetInfoUsage = CMD "-t [<all>]\n" DESC "Displays the targets of all adapter ports\n" CMD
                              "-t <hba instance>|<hba wwpn>\n" DESC "Displays the targets of one port\n" CMD
                              "-t <hba instance>|<hba wwpn> <target wwpn>|<target portid>\n" DESC
                              "Displays one target\n";
const char *LunInfoUsage = CMD "-l <hba instance>|<hba wwpn>\n" DESC "Displays the LUNs of a port\n" CMD
                           "-l <hba instance>|<hba wwpn> <target wwpn>|<target portid>\n" DESC
                           "Displays the LUNs of a target\n" CMD
                           "-l <hba instance>|<hba wwpn> <target wwpn>|<target portid> <lun id>\n" DESC
                           "Displays one LUN\n";
const char *AllInfoUsage = CMD "-z\n" DESC "Generates a report of everything\n";
const char *NVRAMConfigUsage = CMD "-n <hba instance>|<hba wwpn> {<param name>|<param alias> <param value>}\n" DESC
                               "Changes HBA parameters (Table 1)\n" CMD "-n <hba instance>|<hba wwpn> default\n" DESC
                               "Restores the default HBA parameters\n" CMD
                               "-n <hba instance>|<hba wwpn> <OEM name>\n" DESC
                               "Applies the parameters of an OEM template\n";
const char *PersistentBindingUsage = CMD "-p <hba instance>|<hba wwpn> view|info\n" DESC
                                     "Displays the persistent bindings\n" CMD
                                     "-p <hba instance>|<hba wwpn> {<target wwnn> <target wwpn> <target portid> "
                                     "<target id>}\n" DESC "Binds targets\n" CMD
                                     "-p <hba instance>|<hba wwpn> bind all\n" DESC "Binds all targets\n" CMD
                                     "-p <hba instance>|<hba wwpn> remove all|unbind all\n" DESC
                                     "Removes all bindings\n" CMD
                                     "-p <hba instance>|<hba wwpn> remove|unbind <target wwnn>\n" DESC
                                     "Removes one binding\n";
const char *UtilUsage = CMD "-b <all>|<hba instance>|<hba wwpn> [-rg <all>] <image file>\n" DESC
                        "Updates the flash from an image file\n" CMD
                        "-b <all>|<hba instance>|<hba wwpn> -op <update mode> [<-src> <template file>]\n" DESC
                        "Updates the flash as a template file says\n" CMD
                        "-b <hba instance>|<hba wwpn> save <image file>\n" DESC "Saves the flash to a file\n" CMD
                        "-r <hba instance>|<hba wwpn> <nvram file>\n" DESC "Updates the NVRAM from a file\n" CMD
                        "-r <hba instance>|<hba wwpn> save <nvram file>\n" DESC "Saves the NVRAM to a file\n";
const char *DrvUpdateUsage = CMD "-d <file name>\n" DESC "Updates the driver\n";
const char *SelLunUsage = CMD "-m <hba instance>|<hba wwpn> view|info\n" DESC "Displays the selective LUNs\n" CMD
                          "-m <hba instance>|<hba wwpn> {<target wwnn> <target wwpn> <lun id> "
                          "0|1|enable|disable|select|unselect}\n" DESC "Selects or unselects LUNs\n" CMD
                          "-m <hba instance>|<hba wwpn> select|enable <target wwnn> <target wwpn>\n" DESC
                          "Selects all LUNs of a target\n" CMD
                          "-m <hba instance>|<hba wwpn> unselect|disable <target wwnn> <target wwpn>\n" DESC
                          "Unselects all LUNs of a target\n" CMD "-m <hba instance>|<hba wwpn> select all\n" DESC
                          "Selects all LUNs\n" CMD "-m <hba instance>|<hba wwpn> unselect all\n" DESC
                          "Unselects all LUNs\n";
const char *BootDevUsage = CMD "-e <hba instance>|<hba wwpn> view|info\n" DESC "Displays the boot devices\n" CMD
                           "-e <hba instance>|<hba wwpn> <target wwnn> <target wwpn> <lun id> [prim|alt1|"
                           "alt2|alt3]\n" DESC "Sets a boot device\n" CMD "-e <hba instance>|<hba wwpn> 0 0 0\n" DESC
                           "Clears the boot device\n" CMD "-e <hba instance>|<hba wwpn> enable\n" DESC
                           "Enables the adapter BIOS\n" CMD "-e <hba instance>|<hba wwpn> disable\n" DESC
                           "Disables the adapter BIOS\n" CMD
                           "-e <hba instance>|<hba wwpn> disable prim|alt1|alt2|alt3\n" DESC
                           "Disables one boot device\n" CMD "-e <hba instance>|<hba wwpn> disable all\n" DESC
                           "Disables all boot devices\n";
const char *HBABeaconUsage = CMD "-a <hba instance>|<hba wwpn> view|info\n" DESC "Displays the beacon state\n" CMD
                             "-a <hba instance>|<hba wwpn>\n" DESC "Flashes the adapter port's LED\n";
const char *DiagUsage = CMD "-kl <hba instance>|<hba wwpn> {<param name>|<param alias> <param value>}\n" DESC
                        "Runs the loopback test (Table 2)\n" CMD
                        "-kr <hba instance>|<hba wwpn> [-ex -exclude <target wwpn>] {<param name>|<param alias> "
                        "<param value>}\n" DESC "Runs the read/write buffer test (Table 2)\n";
const char *DrvFeatureUsage = CMD "-fg <hba instance>|<hba wwpn>\n" DESC "Displays the driver settings\n" CMD
                              "-fs <hba instance>|<hba wwpn> {<param name>|<param alias> <param value>}\n" DESC
                              "Changes driver settings (Table 3)\n";
const char *StatUsage = CMD "-gs <hba instance>|<hba wwpn> {<param name>|<param alias> <param value>}\n" DESC
                        "Collects statistics (Table 4)\n";
const char *LinkStatUsage = CMD "-ls <hba instance>|<hba wwpn> {<param name>|<param alias> <param value>}\n" DESC
                            "Collects the link status (Table 5)\n";
const char *TargetBeaconUsage = CMD "-tb <hba instance>|<hba wwpn> {<target wwpn>} <beacon mode>\n" DESC
                                "Flashes the LEDs of targets\n";
const char *DMIUsage = CMD "-dm <hba instance>|<hba wwpn> general|gen|details|det\n" DESC
                       "Displays the SFP diagnostic data\n";
const char *TopologyUsage = CMD "-tp|-topology\n" DESC "Displays the host topology\n";
const char *SetHBAAliasUsage = CMD "-ha <hba instance>|<hba wwpn> <alias>\n" DESC "Sets the adapter alias\n" CMD
                               "-ha <hba instance>|<hba wwpn> delete\n" DESC "Deletes the adapter alias\n" CMD
                               "-ha <hba instance>|<hba wwpn> view|info\n" DESC "Displays the adapter alias\n";
const char *SetHBAPortAliasUsage = CMD "-pa <hba instance>|<hba wwpn> <alias>\n" DESC "Sets the port alias\n" CMD
                                   "-pa <hba instance>|<hba wwpn> delete\n" DESC "Deletes the port alias\n" CMD
                                   "-pa <hba instance>|<hba wwpn> view|info\n" DESC "Displays the port alias\n";
const char *TargetLinkSpeedUsage = CMD "-q <hba instance>|<hba wwpn>|<all> [-t|-targets]\n" DESC
                                   "Displays the link speeds\n" CMD "-q <hba instance>|<hba wwpn> <target wwpn>\n" DESC
                                   "Displays the link speed of a target\n" CMD
                                   "-q <hba instance>|<hba wwpn>|<all> -t|-targets <iidma speed>\n" DESC
                                   "Sets the link speed of all targets\n" CMD
                                   "-q <hba instance>|<hba wwpn> {<target wwpn> <iidma speed>}\n" DESC
                                   "Sets the link speed of targets\n";
const char *MiscCmdUsage =
    CMD "-v\n" DESC "Displays the version\n" CMD "-h | -?\n" DESC "Displays all options and their syntax\n" CMD
        "-o <file name>\n" DESC "Writes the output to a file\n" CMD "-f <file name>\n" DESC
        "Reads the command from a file\n" CMD "-x\n" DESC "XML output, format 1\n" CMD "-x2\n" DESC
        "XML output, format 2\n" CMD "-s\n" DESC "No output\n"
        "Notes:\n"
        "   -x, -x2, -s and -o combine with other options but must stand at the beginning or the end\n"
        "   of the command line.\n"
        "   -f combines with nothing; its file holds one command line.\n"
        "   / may replace -.\n"
        "   -h with a command option shows that command's usage.\n";
const char *LegendUsage = "Legends:\n"
                          "   <hba instance>   Adapter port instance number\n"
                          "   <hba wwpn>       Adapter port WWPN, 21-00-00-0a-f5-c1-51-01 or 2100000af5c15101\n"
                          "   <target wwnn>    Target WWNN, 20-00-00-0a-f5-c1-61-01 or 2000000af5c16101\n"
                          "   <target wwpn>    Target WWPN, 21-00-00-0a-f5-c1-61-01 or 2100000af5c16101\n"
                          "   <target portid>  Target port ID, 01-02-03 or 010203\n"
                          "   <target id>      Target ID\n"
                          "   <lun id>         LUN number\n"
                          "   <address>        Device address\n";
const char *TargetLinkSpeedUsage2 = CMD "-targets | -t\n" DESC "All targets\n" CMD "<iidma speed>\n" DESC
                                    "1, 2, 4, 8, 10, 16, 32 or 64 Gbps\n";
const char *NVRAMUsage2 = CMD "<param name>\n" DESC "Parameter name (Table 1)\n" CMD "<param alias>\n" DESC
                          "Parameter alias (Table 1)\n" CMD "<param value>\n" DESC "Parameter value (Table 1)\n";
const char *DiagUsage2 = CMD "-exclude | -ex:\n" DESC "Leaves out a target\n" CMD "<param name>\n" DESC
                         "Parameter name (Table 2)\n" CMD "<param alias>\n" DESC "Parameter alias (Table 2)\n" CMD
                         "<param value>\n" DESC "Parameter value (Table 2)\n";
const char *DrvFeatureUsage2 = CMD "<param name>\n" DESC "Parameter name (Table 3)\n" CMD "<param alias>\n" DESC
                               "Parameter alias (Table 3)\n" CMD "<param value>\n" DESC "Parameter value (Table 3)\n";
const char *TargetBeaconUsage2 = CMD "-tb\n" DESC "Target beacon\n" CMD "<beacon mode>\n" DESC
                                 "0|On:     Beacon on\n" DESC "1|Preset: Beacon on, 12 flashes\n";
const char *NVRAMTable = "Table 1: HBA Parameter Settings\n"
                         "   ConnectionOption        CO  0-3\n"
                         "   DataRate                DR  0-6\n"
                         "   FrameSize               FR  512, 1024, 2048\n"
                         "   HardLoopID              HD  0-125\n"
                         "   ResetDelay              RD  0-255\n"
                         "   EnableBIOS              EB  0,1\n"
                         "   EnableHardLoopID        HL  0,1\n"
                         "   EnableFCTape            EF  0,1\n"
                         "   OperationMode           OM  0,5,6\n"
                         "   InterruptDelayTimer     ID  0-255\n"
                         "   ExecutionThrottle       ET  1-65535\n"
                         "   EnableExtendedLogging   EL  0,1\n"
                         "   LoginReTryCount         LR  0-255\n"
                         "   EnableLipReset          LP  0,1\n"
                         "   PortDownRetryCount      PD  0-255\n"
                         "   EnableLIPFullLogin      FL  0,1\n"
                         "   LinkDownTimeOut         LT  0-240\n"
                         "   EnableTargetReset       TR  0,1\n"
                         "   MaximumLUNsPerTarget    ML  0, 8, 16, 32, 64, 128, 256\n"
                         "   EnableReceiveOutOfOrderFrame EO 0,1\n"
                         "   EnableLR                EE  0,1\n"
                         "Notes:\n"
                         "   ConnectionOption: 0 loop only, 1 point to point only, 2 loop preferred,\n"
                         "   3 point to point preferred.\n";
const char *DiagnosticsTable = "Table 2: Diagnostics Settings\n"
                               "   DataPattern             DP  00-FF, CRPAT, CSPAT, CJTPAT\n"
                               "   DataSize                DS  8-65535 bytes\n"
                               "   TestCount               TC  0-65535\n"
                               "   TestIncrement           TI  1-65535\n"
                               "   OnError                 OE  0 ignore, 1 stop, 2 loop on error\n"
                               "   LoopbackType            LT  0-4\n"
                               "Notes:\n"
                               "   The tests report their errors per adapter port and per target.\n";
const char *DriverFeatureTable = "Table 3: Driver Settings\n"
                                 "   PersistentOnly          PO  0,1\n"
                                 "   PersistentPlusNew       PN  0,1\n"
                                 "   BindWWPN                BW  0,1\n"
                                 "   BindPortID              BP  0,1\n";
const char *StatisticsTable = "Table 4: Statistics Options\n"
                              "   AutoPoll                AP  0 or 1-256\n"
                              "   SetRate                 SR  5-300\n"
                              "   LogToFile               LF  <CSV File>\n"
                              "Table 5: Link Status Options\n"
                              "   AutoPoll                AP  0 or 1-256\n"
                              "   SetRate                 SR  5-300\n"
                              "   LogToFile               LF  <CSV File>\n";
const char *GetExitCodesUsage = CMD "-ei\n" DESC "Lists the return codes\n";
const char *VirtualPortUsage = CMD "-vp <hba instance>|<hba wwpn> list all\n" DESC "Lists the virtual ports\n" CMD
                               "-vp <hba instance>|<hba wwpn> list <vport wwpn>\n" DESC "Lists one virtual port\n";
const char *FirmwarePreloadTableUsage = CMD "-u <hba instance>|<hba wwpn> <file name>\n" DESC
                                        "Updates the firmware preload table\n" CMD
                                        "-u <hba instance>|<hba wwpn> save <file name>\n" DESC "Saves the table\n" CMD
                                        "-u <hba instance>|<hba wwpn> /version\n" DESC "Displays the table version\n";
const char *FirmwareSerdesTableUsage = CMD "-sp <hba instance>|<hba wwpn> <file name>\n" DESC
                                       "Updates the SerDes table\n" CMD
                                       "-sp <hba instance>|<hba wwpn> save <file name>\n" DESC "Saves the table\n" CMD
                                       "-sp <hba instance>|<hba wwpn> /version\n" DESC "Displays the table version\n";
const char *PersistentDeviceNamingUsage = CMD "-pl <hba instance>|<hba wwpn> --info\n" DESC
                                          "Displays the persistent LUN names\n" CMD
                                          "-pl <hba instance>|<hba wwpn> --del {<targetid> <lunid> <lunname>}\n" DESC
                                          "Deletes persistent LUN names\n" CMD
                                          "-pl <hba instance>|<hba wwpn> --set {<targetid> <lunid> <lunname>}\n" DESC
                                          "Sets persistent LUN names\n";
const char *GetThermalTemperatureUsage = CMD "-tm <hba instance>|<hba wwpn>|<all> {<param name>|<param alias> "
                                             "<param value>}\n" DESC "Monitors the chip temperature (Table 6)\n";
const char *GetThermalTemperatureTable = "Table 6: Thermal Temperature Settings\n"
                                         "   AutoPoll                AP  0 or 1-256\n"
                                         "   SetRate                 SR  5-300\n"
                                         "   LogToFile               LF  <CSV File>\n"
                                         "   LoAlarm                 LO  0-70\n"
                                         "   HiAlarm                 HI  70-150\n";
const char *GetPersonalityChangeUsage = CMD "-pc <hba instance>|<hba wwpn> --info\n" DESC
                                        "Displays the adapter personality\n" CMD
                                        "-pc <hba instance>|<hba wwpn> --type <fc | 0>\n" DESC
                                        "Makes the adapter a Fibre Channel adapter\n" CMD
                                        "-pc <hba instance>|<hba wwpn> --type <cna | 1>\n" DESC
                                        "Makes the adapter a converged network adapter\n";
const char *GetFirmwareDumpUsage = CMD "-fwdump <hba instance>|<hba wwpn> <file name>\n" DESC
                                   "Saves a firmware dump\n";

} // extern "C"
