// Flags and XML report entry points of the command-line front end that
// the management core reads.
#pragma once

#include <stdint.h>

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
// Flash mode of the update from a flash control file: 0 standard, 1 force
// write, 2 force rewrite, 3 force downgrade.
extern int32_t g_iFlashMode;

uint32_t XML_EmitSysGenInfo(uint32_t emit);

} // extern "C"
