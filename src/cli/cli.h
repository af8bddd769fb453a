// Flags and XML report entry points of the command-line front end that
// the management core reads.
#pragma once

#include <stdint.h>

#include "../core/core.h"
#include "boot_records.h"
#include "hba_params.h"

extern "C" {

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
uint32_t XML_PrintNVMeBootFromSANParametersAndDriveMapping(const CoreDevice *dev, const FcNVMeBootParams *block,
                                                           uint32_t head, uint32_t foot);

} // extern "C"
