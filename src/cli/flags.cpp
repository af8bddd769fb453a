// Host information as one XML element of the command-line report.
#include <string>

#include "../core/core.h"
#include "cli.h"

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
