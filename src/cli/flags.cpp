// Flags of the command-line front end. Its argument parser sets them; no
// command-line entry point runs in this library, so they keep 0.
#include <string>

#include "../core/core.h"
#include "cli.h"

uint32_t bSilent = 0;
uint32_t bSysLog = 0;
uint32_t bXmlOutPut = 0;
uint32_t bHelp = 0;
uint32_t bParseErr = 0;
uint32_t bGetAppVersion = 0;
uint32_t bLoopBackTest = 0;
uint32_t bReadWriteBufferTest = 0;
uint32_t bCorvoDevice = 0;
uint32_t bXmlOutPut2 = 0;
uint32_t bMenu = 0;
uint32_t bAllHBA = 0;
uint32_t g_ForceUpdate = 0;
uint32_t bUpdateGlobalNVRAM = 0;
uint32_t bCustomPattern = 0;
uint8_t CustomizedDataPattern[8] = {0};
uint32_t bFCPingTest = 0;
uint32_t bCTPingTest = 0;
uint32_t bCTFTRTest = 0;
uint32_t bEchoPingTest = 0;
int32_t g_iFlashMode = 0;

// Host information as XML, through the console sink.
ZC_EXPORT uint32_t XML_EmitSysGenInfo(uint32_t)
{
    char info[256] = {0};
    OSSGetHostInformation(info);
    std::string xml = "<SystemInfo HostName=\"";
    xml += info;
    xml += "\" OSType=\"";
    xml += info + 64;
    xml += "\" OSVersion=\"";
    xml += info + 128;
    xml += "\"/>";
    tavpPrint(xml.c_str());
    return 0;
}
