// The command-line front end's entry points that the rest of the library
// calls: the option state, its getters, the XML report and the parsers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../core/core.h"
#include "boot_records.h"
#include "cna_params.h"
#include "frame/xml_frame.h"
#include "hba_params.h"
#include "state/option_state.h"

extern "C" {

// The force option of the command line.
uint32_t GetForceUpdateOption(void);
// The console's display mode.
void SetDisplayMode(uint32_t mode);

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
