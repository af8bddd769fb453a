// The command-line tool's usage screens, the help file printer and the
// general help texts. Every screen begins with the version banner; each
// line goes to the console as text.
#pragma once

#include <stdint.h>

#include <initializer_list>

extern "C" {

uint32_t DisplayHelpFile(const char *path, uint32_t paging);
void DisplayUsage(uint32_t paging);

void DisplaySysInfoUsage(void);
void DisplayHBAParameterSettingsInfoUsage(void);
void DisplayHBAGeneralInfoUsage(void);
void DisplayTargetInfoUsage(void);
void DisplayLunListInfoUsage(void);
void DisplaySetHBAParametersUsage(void);
void DisplayTargetPersistentBindingUsage(void);
void DisplayFirmwareUpdateUsage(void);
void DisplayNVRAMUpdateUsage(void);
void DisplayDriverUpdateUsage(void);
void DisplaySelectiveLunUsage(void);
void DisplayBootDeviceSelectionUsage(void);
void DisplayFlashAdapterLEDUsage(void);
void DisplayAllInformationUsage(void);
void DisplayFeaturesSettingsUsage(void);
void DisplayDriverOpUsage(void);
void DisplayCmdFileUsage(void);
void DisplayOutputToFileUsage(void);
void DisplayQuietModeUsage(void);
void DisplayProgramNVRAMUsage(void);
void DisplayTopologyUsage(void);
void DisplaySetHBAAliasUsage(void);
void DisplaySetHBAPortAliasUsage(void);
void DisplayTargetLinkSpeedUsage(void);
void DisplayGetExitCodeUsage(void);
void DisplayVirtualPortUsage(void);
void DisplayFirmwareTableUsage(void);
void DisplayPersistentLunUDevUsage(void);
void DisplayFirmwareSerdesTableCmdUsage(void);
void DisplayDriverExtendedLoggingUsage(void);
void DisplayPersonalityChangeUsage(void);
void DisplayPDWKOEMModeUsage(void);
void DisplayGetAdapterFlashRegionVersionUsage(void);
void DisplayAdapterPEPBrdCfgUsage(void);
void DisplaySmartSANCmdLineUsage(void);
void DisplayNvmeUsage(void);

void DisplayDiagnosticsTestUsage(void);
void DisplayHBAStatisticsUsage(void);
void DisplayLinkStatusUsage(void);
void DisplayTargetBeaconUsage(void);
void DisplayDMIUsage(void);
void DisplayCorvoUsage(void);
void DisplayCorvoExtendedUsage(void);
void DisplayQoSUsage(void);
void DisplaySFPFirmwareUpdateUsage(void);
void DisplayCNAUsage(void);
void DisplayHBAReadThermalTempUsage(void);
void DisplayHBAThermalTemperatureMonitoringUsage(void);
void DisplayGetFirmwareDumpUsage(void);
void DisplayGetFCTraceUsage(void);
void DisplayDiagnosticsFCPingUsage(void);
void DisplayDiagnosticsCTPingUsage(void);
void DisplayDiagnosticsCTFabricTracerouteUsage(void);
void DisplayAdapterHostFECSupportsUsage(void);
void DisplayAdapterBBCreditsUsage(void);
void DisplayAdapterDPortUsage(void);
void DisplayDiagnosticElsEchoPingUsage(void);
void DisplayAdapterRDPUsage(void);
void DisplayLunQoSUsage(void);
void DisplaySwitchPortBeaconUsage(void);
void DisplayAdapterScmUsage(void);
void DisplayEConfigUsage(void);
void DisplayGetAdapterMpiFwDumpUsage(void);

extern const char *AppUsage;
extern const char *CmdOptionUsage;
extern const char *SysInfoUsage;
extern const char *HBANVRAMInfoUsage;
extern const char *HBAInfoUsage;
extern const char *TargetInfoUsage;
extern const char *LunInfoUsage;
extern const char *AllInfoUsage;
extern const char *NVRAMConfigUsage;
extern const char *PersistentBindingUsage;
extern const char *UtilUsage;
extern const char *DrvUpdateUsage;
extern const char *SelLunUsage;
extern const char *BootDevUsage;
extern const char *HBABeaconUsage;
extern const char *DiagUsage;
extern const char *DrvFeatureUsage;
extern const char *StatUsage;
extern const char *LinkStatUsage;
extern const char *TargetBeaconUsage;
extern const char *DMIUsage;
extern const char *TopologyUsage;
extern const char *SetHBAAliasUsage;
extern const char *SetHBAPortAliasUsage;
extern const char *TargetLinkSpeedUsage;
extern const char *MiscCmdUsage;
extern const char *LegendUsage;
extern const char *TargetLinkSpeedUsage2;
extern const char *NVRAMUsage2;
extern const char *DiagUsage2;
extern const char *DrvFeatureUsage2;
extern const char *TargetBeaconUsage2;
extern const char *NVRAMTable;
extern const char *DiagnosticsTable;
extern const char *DriverFeatureTable;
extern const char *StatisticsTable;
extern const char *GetExitCodesUsage;
extern const char *VirtualPortUsage;
extern const char *FirmwarePreloadTableUsage;
extern const char *FirmwareSerdesTableUsage;
extern const char *PersistentDeviceNamingUsage;
extern const char *GetThermalTemperatureUsage;
extern const char *GetThermalTemperatureTable;
extern const char *GetPersonalityChangeUsage;
extern const char *GetFirmwareDumpUsage;

} // extern "C"

namespace cli_usage {

// The banner, then each line as it stands.
void screen(std::initializer_list<const char *> lines);
// Lines without the banner.
void lines(std::initializer_list<const char *> lines);
// A parameter table: frame, heading, frame, rows, frame, caption.
void table(const char *value_heading, std::initializer_list<const char *> rows, const char *caption);

} // namespace cli_usage
