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
extern uint32_t bMenu;
extern uint32_t bCustomPattern;
extern uint8_t CustomizedDataPattern[8];
extern uint32_t bFCPingTest;
extern uint32_t bCTPingTest;
extern uint32_t bCTFTRTest;
extern uint32_t bEchoPingTest;

uint32_t XML_EmitSysGenInfo(uint32_t emit);

} // extern "C"
