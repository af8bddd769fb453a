// Flags and XML report entry points of the command-line front end that
// the management core reads.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../core/core.h"
#include "boot_records.h"
#include "hba_params.h"

extern "C" {

// Stores a value in the FCF parameter table by name or alias ("SE"
// selection enable, "VI" VLAN id); an unknown name changes nothing.
void AddUserFcFParamConfig(const char *name, uint32_t value);

extern uint32_t bSilent;
extern uint32_t bSysLog;
extern uint32_t bXmlOutPut;
extern uint32_t bHelp;
extern uint32_t bParseErr;
extern uint32_t bGetAppVersion;
extern uint32_t bLoopBackTest;
extern uint32_t bReadWriteBufferTest;
extern uint32_t bCorvoDevice;
extern uint32_t bXmlOutPut2;
extern uint32_t bMenu;
// A command-line operation runs over all adapters; its caller owns the XML
// document.
extern uint32_t bAllHBA;
extern uint32_t g_ForceUpdate;
extern uint32_t bUpdateGlobalNVRAM;
extern uint32_t bCustomPattern;
extern uint8_t CustomizedDataPattern[8];
extern uint32_t bFCPingTest;
extern uint32_t bCTPingTest;
extern uint32_t bCTFTRTest;
extern uint32_t bEchoPingTest;
// Flash mode of the update from a flash control file: 0 standard, 1 force
// write, 2 force rewrite, 3 force downgrade.
extern int32_t g_iFlashMode;

// The force option of the command line.
uint32_t GetForceUpdateOption(void);

uint32_t XML_EmitSysGenInfo(uint32_t emit);
void XML_EmitMainHeader(void);
void XML_EmitHBAHeaderFooter(const CoreDevice *dev, uint32_t open, uint32_t close);
void XML_EmitStatusMessageNoRebootOption(uint32_t status, const char *text, uint32_t head, uint32_t foot);
void XML_PrintBootDeviceInfo(const CoreDevice *dev, const HbaParamsInfo *params, uint32_t flag, uint32_t head,
                             uint32_t foot);
void XML_PrintBootDeviceUnsupport(const CoreDevice *dev, uint32_t head, uint32_t open, const char *text,
                                  uint32_t foot);
uint32_t XML_PrintBootFromSANParametersAndDriveMapping(const CoreDevice *dev, const HbaParamsInfo *params,
                                                       uint32_t head, uint32_t foot);
uint32_t XML_PrintNVMeBootFromSANParametersAndDriveMapping(const CoreDevice *dev, const HbaParamsInfo *params,
                                                           uint32_t head, uint32_t foot);

// The parsed QoS requests of the command line: one per "--vp" group.
struct UservPortQoSParameters {
    uint16_t Reserved;
    uint8_t WWPN[8];
    uint16_t Lock;      // 0xFFFF: not given
    uint16_t Enable;    // 0xFFFF: not given
    uint16_t QoSType;   // 0 priority, 1 bandwidth, 0xFFFF: not given
    uint16_t QoSBwType; // 1 percent, 2 speed, 0xFFFF otherwise
    float Value;
    uint16_t SpeedUnit; // 0 Gbps, 1 Mbps
    UservPortQoSParameters *pNext;
};

// The parsed vSAN priorities of the command line: one per "--vf" group.
struct ParsedVSANNode {
    uint32_t vSANId;
    uint32_t QoS;
    uint32_t Reserved;
    int32_t Slots[63]; // -1
    uint8_t Zero[248];
    ParsedVSANNode *pNext;
};

extern UservPortQoSParameters *g_ParsingQoSvPortList;
extern ParsedVSANNode *g_ParsingVSANList;
UservPortQoSParameters *CreateNewUservPortQoSParameters(void);
void BuildUservPortQoSParameters(UservPortQoSParameters *entry);
UservPortQoSParameters *GetUserQoSvPortList(void);
void FreeParsingvPortList(void);

} // extern "C"

static_assert(sizeof(UservPortQoSParameters) == 40, "UservPortQoSParameters");
static_assert(offsetof(UservPortQoSParameters, Value) == 20, "UservPortQoSParameters");
static_assert(offsetof(UservPortQoSParameters, pNext) == 32, "UservPortQoSParameters");
static_assert(offsetof(ParsedVSANNode, Slots) == 12, "ParsedVSANNode");
static_assert(offsetof(ParsedVSANNode, pNext) == 512, "ParsedVSANNode");
