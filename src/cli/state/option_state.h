// The command-line tool's option state: the process-wide variables that the
// parse fills and the command handlers of the whole library read by name.
// All are defined in option_state.cpp but the HBA parameter table
// (hba_param_table.cpp). The flash control file name is the core's
// (core.h), the persistent binding list heads the configuration files
// layer's (conffiles/binding.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

// One entry of the user's pending HBA parameter values.
struct UserNVRamEntry {
    char Alias[3];
    char Name[41];
    int32_t Value; // -1: not given
};
static_assert(sizeof(UserNVRamEntry) == 48, "UserNVRamEntry");
static_assert(offsetof(UserNVRamEntry, Value) == 44, "UserNVRamEntry");

// The EDC firmware command's options.
struct UserEdcOptions {
    uint16_t DeviceAddress; // 0xA0 or 0xA2
    uint16_t Operation;     // 14 load, 15 save, 16 version, 17 status, 118 configuration
    uint32_t FileSize;
    char FileName[256];
};

#define CLI_MAX_ARGS 256
#define CLI_PARSE_MSG_SIZE 256
#define CLI_FILE_NAME_SIZE 260
#define CLI_UDEV_NAME_SIZE 80

extern "C" {

// Parse control.
extern char *argumentList[CLI_MAX_ARGS];
extern uint16_t argumentCount;
extern uint32_t bParseErr;
extern char g_ParseErrMsg[CLI_PARSE_MSG_SIZE];
extern uint32_t bOptionEnable;
extern uint32_t bHelp;
extern uint32_t bMenu;
extern uint32_t bCmdFile;
extern char FileName[CLI_FILE_NAME_SIZE];
extern int32_t g_CmdOperation;

// Output switches.
extern uint32_t bXmlOutPut;
extern uint32_t bXmlOutPut2;
extern uint32_t bSilent;
extern uint32_t bSysLog;

// Adapter family and model switches of the first pass.
extern uint32_t bEnablePomet;
extern uint32_t bEnableV9M;
extern uint32_t bEnableL8;
extern uint32_t bEnableDrune;
extern uint32_t bEnableFenok;
extern uint32_t bEnableTulp;
extern uint8_t uOEMType;
extern uint32_t bAllPorts;
extern uint32_t g_AdapterFamilyType;
extern uint8_t g_ForceUpdate;

// Selectors.
extern int32_t deviceNumber;
extern uint8_t deviceWWPortName[8];
extern uint32_t bSearchByDevNumber;
extern uint32_t bSearchByDevWWPN;
// A command-line operation runs over all adapters; its caller owns the XML
// document.
extern uint32_t bAllHBA;
extern uint8_t targetWWNodeName[8];
extern uint8_t targetWWPortName[8];
extern uint8_t targetPortID[3];
extern uint16_t targetNumber;
extern uint16_t lunID;
extern uint32_t bSearchByTargetWWNN;
extern uint32_t bSearchByTargetWWPN;
extern uint32_t bSearchByTargetPortID;
extern uint32_t bAllTarget;
extern uint32_t bAllLun;
extern uint32_t bAllvPort;
extern uint32_t bAllVF;

// Command flags and values of the second pass.
extern uint32_t bHostInfo;
extern uint32_t bHBAParams;
extern uint32_t bHBAGenInfo;
extern uint32_t bHBATargetInfo;
extern uint32_t bHBALunInfo;
extern uint32_t bAllInformation;
extern uint32_t bGetAppVersion;
extern uint32_t bGetExitCode;
extern uint32_t bGetTopology;
extern uint32_t bGetDMIGenInfo;
extern uint32_t bSerdesParams;
extern uint32_t bSetHBAAlias;
extern uint32_t bGetHBAAlias;
extern uint32_t bSetHBAPortAlias;
extern uint32_t bGetHBAPortAlias;
extern uint32_t bRDP;
extern uint32_t bUpdateHBAParam;
extern uint32_t bLoadHBAParamDefault;
extern uint32_t bLoadNVRAMTemplate;
extern uint32_t g_OEMType;
extern uint32_t bUpdateRawNVRAM;
extern uint32_t bSaveNVRAMToFile;
extern uint32_t bLoadHBANVRAMForce;
extern uint32_t bUpdateGlobalNVRAM;
extern uint32_t bProgramNVRAM;
extern uint32_t bSetFeatures;
extern uint32_t bGetFeatures;
extern uint32_t bPersonalityChange;
extern uint32_t bBootDeviceSelection;
extern uint32_t bSaveFlashToFile;
extern uint32_t bUpdateOptionROM;
extern uint32_t bUpdateFlashByCfgFile;
// Flash mode of the update from a flash control file: 0 standard, 1 force
// write, 2 force rewrite, 3 force downgrade.
extern int32_t g_iFlashMode;
extern uint32_t g_SubSysDeviceId;
extern uint32_t bOptRomFwPreloadParams;
extern uint32_t bOptRomSerdesParams;
extern uint32_t bPepCfg;
extern uint32_t bFirmwareOptionSFP;
extern uint32_t bGetMBIVesionInfo;
extern uint32_t bGetFwDump;
extern uint32_t bGetFCETrace;
extern uint32_t bMpiFw;
extern uint32_t bPDWKUpdate;
extern uint32_t bLoopBackTest;
extern uint32_t bReadWriteBufferTest;
extern uint32_t bFCPingTest;
extern uint32_t bCTPingTest;
extern uint32_t bCTFTRTest;
extern uint32_t bEchoPingTest;
extern uint32_t bHBAStatistics;
extern uint32_t bViewHBAStatistics;
extern uint32_t bResetHBAStatistics;
extern uint32_t bLinkStatus;
extern uint32_t bViewLinkStatus;
extern uint32_t bResetLinkStatus;
extern uint32_t bAsicTempareature;
extern uint32_t bAdapterLED;
extern uint32_t bSetAdapterLEDState;
extern uint32_t bGetAdapterLEDState;
extern uint32_t bTargetBeacon;
extern uint32_t bLCB;
extern uint32_t bDPort;
extern uint32_t bCfgHostFEC;
extern uint32_t bBBCR;
extern uint32_t bSmartSAN;
extern uint32_t bSCM;
extern uint32_t bPersistentBinding;
extern uint32_t bViewPersistentBinding;
extern uint32_t bSetPersistentBinding;
extern uint32_t bRemovePersistentBinding;
extern uint32_t bAutoSetPersistentBinding;
extern uint32_t bSelectiveLUN;
extern uint32_t bViewSelectiveAllLUN;
extern uint32_t bViewSelectiveOneLUN;
extern uint32_t bSelectiveAllLUN;
extern uint32_t bUnSelectiveAllLUN;
extern uint32_t bSelectiveTargetLUN;
extern uint32_t bUnSelectiveTargetLUN;
extern uint32_t bSelectiveLUNByList;
extern uint32_t bTargetLinkSpeed;
extern uint32_t bGetTargetLinkSpeed;
extern uint32_t bSetTargetLinkSpeed;
extern uint32_t bSmartSANQoS;
extern uint32_t bUdevDeviceName;
extern uint32_t bVirtualPortOption;
extern uint32_t bQoS;
extern uint32_t bListQoSVirtualPort;
extern uint32_t bListQoSVirtualFabric;
extern uint32_t bUpdateQoSVirtualPort;
extern uint32_t bUpdateQoSVirtualFabric;
extern uint16_t g_QoSViewType;
extern uint32_t g_vSANNumber;
extern uint32_t bWandrelCmdOp;
extern uint32_t bCorvoDevice;
extern int32_t g_CorvoPortNo;
extern int32_t g_CorvoLIFNo;
extern int32_t g_CorvoOperation;
extern int32_t g_CorvoLogID;

// Flags that the parse only resets.
extern uint32_t bDiagnosticsTest;
extern uint32_t bCustomPattern;
extern uint32_t bNoRebootReq;
extern uint32_t bNewDrvBindOpt;
extern uint32_t bUpdateDriver;
extern uint32_t bHasCorvoDevice;
extern uint32_t bFoundFcoEDevice;
extern uint32_t bEnableBBCr;
extern uint32_t bNvme;
extern uint32_t bEConf;
extern uint16_t g_QoSUserOptionsType;

// Per-command values.
extern uint8_t CustomizedDataPattern[8];
extern char UdevName[CLI_UDEV_NAME_SIZE];
extern uint8_t g_BBCRSCN;
extern UserEdcOptions *g_ptrUserEdcOptions;
// The buffer-credit recovery and link-cable beacon options of their
// commands, released with FreeBBCRUserSettingsData and FreeLCBUserSettingsData.
extern void *g_BBCRUserParams;
extern void *g_LCBUserOptions;

// The user values of the HBA parameter command.
extern UserNVRamEntry User_NVRam_Entry[39];

} // extern "C"
