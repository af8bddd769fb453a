// The lists the command line's QoS options fill, the vPort QoS requests
// and the vSAN priorities, and their parsers. The QoS code reads and
// releases the lists.
#include <stdlib.h>
#include <string.h>

#include "../core/core.h"
#include "cli.h"
#include "cli_parse.h"

UservPortQoSParameters *g_ParsingQoSvPortList = nullptr;
ParsedVSANNode *g_ParsingVSANList = nullptr;

ZC_EXPORT UservPortQoSParameters *CreateNewUservPortQoSParameters(void)
{
    auto *e = static_cast<UservPortQoSParameters *>(CoreZMalloc(sizeof(UservPortQoSParameters)));
    if (e == nullptr)
        return nullptr;
    e->Lock = e->Enable = e->QoSType = e->QoSBwType = 0xFFFF;
    return e;
}

ZC_EXPORT void BuildUservPortQoSParameters(UservPortQoSParameters *entry)
{
    if (entry == nullptr)
        return;
    entry->pNext = nullptr;
    UservPortQoSParameters **at = &g_ParsingQoSvPortList;
    while (*at != nullptr)
        at = &(*at)->pNext;
    *at = entry;
}

ZC_EXPORT UservPortQoSParameters *GetUserQoSvPortList(void) { return g_ParsingQoSvPortList; }

ZC_EXPORT void FreeParsingvPortList(void)
{
    while (g_ParsingQoSvPortList != nullptr) {
        UservPortQoSParameters *next = g_ParsingQoSvPortList->pNext;
        CoreFree(g_ParsingQoSvPortList);
        g_ParsingQoSvPortList = next;
    }
}

ZC_EXPORT uint32_t isAnotherQoSTypeAlreadyUsed(uint16_t kind)
{
    if (g_QoSUserOptionsType != 0xFFFF && g_QoSUserOptionsType != kind)
        return 1;
    g_QoSUserOptionsType = kind;
    return 0;
}

namespace {

constexpr uint32_t kBadVportWwpn = 282;

// One option of a "--vp" group and its value; the index of the last
// argument it used, or a failure status.
uint32_t vport_option(UservPortQoSParameters *e, uint32_t at, uint32_t end, uint32_t *used)
{
    const char *opt = cli_arg(at);
    const char *val = at + 1 < end ? cli_arg(at + 1) : nullptr;
    const char *shown = val != nullptr ? val : "";
    *used = at + 1;
    if (striscmp(opt, "--pri") == 0) {
        static const struct {
            const char *word;
            float level;
        } kLevels[] = {{"low", 1.0f}, {"medium", 3.0f}, {"high", 5.0f}};
        for (const auto &l : kLevels)
            if (striscmp(val, l.word) == 0) {
                if (isAnotherQoSTypeAlreadyUsed(0) != 0)
                    return CLI_ST_TOO_MANY;
                e->Value = l.level;
                e->QoSType = 0;
                return 0;
            }
        cli_fail(CLI_TXT_UNSUPPORTED_OPERAND, shown);
        return CLI_ST_UNSUPPORTED;
    }
    if (striscmp(opt, "--bwper") == 0) {
        uint32_t n = CheckNumber(val);
        if (cli_empty(val) || n == CORE_FAIL || n > 100) {
            cli_fail("Invalid bandwidth percentage value '%s'!", shown);
            return CLI_ST_UNSUPPORTED;
        }
        if (isAnotherQoSTypeAlreadyUsed(1) != 0)
            return CLI_ST_TOO_MANY;
        e->Value = (float)n;
        e->QoSType = 1;
        e->QoSBwType = 1;
        return 0;
    }
    if (striscmp(opt, "--bwspd") == 0) {
        char *stop = nullptr;
        float speed = val != nullptr ? strtof(val, &stop) : 0.0f;
        if (val == nullptr || stop == val || speed == -1.0f) {
            cli_fail("Invalid bandwidth speed value '%s'!", shown);
            return CLI_ST_UNSUPPORTED;
        }
        if (isAnotherQoSTypeAlreadyUsed(2) != 0)
            return CLI_ST_TOO_MANY;
        e->Value = speed;
        e->QoSType = 1;
        e->QoSBwType = 2;
        e->SpeedUnit = 0;
        const char *unit = at + 2 < end ? cli_arg(at + 2) : nullptr;
        if (striscmp(unit, "Gbps") == 0 || striscmp(unit, "Mbps") == 0) {
            e->SpeedUnit = striscmp(unit, "Mbps") == 0 ? 1 : 0;
            *used = at + 2;
        }
        return 0;
    }
    if (striscmp(opt, "--lock") == 0 || striscmp(opt, "--enable") == 0) {
        if (striscmp(val, "0") != 0 && striscmp(val, "1") != 0) {
            cli_fail(CLI_TXT_UNSUPPORTED_OPERAND, shown);
            return CLI_ST_UNSUPPORTED;
        }
        uint16_t v = striscmp(val, "1") == 0 ? 1 : 0;
        if (striscmp(opt, "--lock") == 0)
            e->Lock = v;
        else
            e->Enable = v;
        return 0;
    }
    cli_fail(CLI_TXT_UNSUPPORTED_OPERAND, opt != nullptr ? opt : "");
    return CLI_ST_UNSUPPORTED;
}

} // namespace

ZC_EXPORT uint32_t ParsevPortQoSParameters(uint32_t start)
{
    WEXOLogMessage(CLI_LOG, "ParsevPortQoSParameters: enter... startIndex = %d", (int32_t)start);
    if (start >= argumentCount || argumentCount - start < 4) {
        cli_fail("%s", CLI_TXT_MISSING_INPUT);
        return CLI_ST_MISSING_INPUT;
    }
    if (striscmp(cli_arg(start), "--vp") != 0) {
        cli_fail("%s", "Invalid/unsupported input!");
        return CLI_ST_MISSING_INPUT;
    }
    uint32_t end = start + 1;
    while (end < argumentCount && striscmp(cli_arg(end), "--vp") != 0)
        end++;
    if (end - start < 4) {
        cli_fail("%s", CLI_TXT_MISSING_INPUT);
        return CLI_ST_MISSING_INPUT;
    }
    uint8_t wwpn[8];
    if (WWNatoi(cli_arg(start + 1), wwpn) != 0) {
        cli_fail("%s", "Invalid virtual port WWPN!");
        return kBadVportWwpn;
    }
    UservPortQoSParameters *e = CreateNewUservPortQoSParameters();
    if (e == nullptr) {
        bParseErr = 1;
        return CLI_ST_NO_MEMORY;
    }
    memcpy(e->WWPN, wwpn, sizeof(wwpn));
    for (uint32_t at = start + 2; at < end;) {
        uint32_t used = at;
        uint32_t rc = vport_option(e, at, end, &used);
        if (rc != 0) {
            if (rc == CLI_ST_TOO_MANY)
                cli_fail("%s", "Detected more than one QoS type in the command line!");
            CoreFree(e);
            return rc;
        }
        at = used + 1;
    }
    BuildUservPortQoSParameters(e);
    return 0;
}

ZC_EXPORT uint32_t ParseVSANQoSParameters(const char *option, const char *number, const char *pri_option,
                                          const char *priority)
{
    if (cli_empty(number) || cli_empty(priority)) {
        cli_fail("%s", "Invalid/unsupported input!");
        return CLI_ST_MISSING_INPUT;
    }
    if (striscmp(option, "--vf") != 0) {
        cli_fail(CLI_TXT_UNSUPPORTED_OPERAND, option != nullptr ? option : "");
        return CLI_ST_UNSUPPORTED;
    }
    uint32_t vsan = CheckNumber(number);
    if (vsan == CORE_FAIL || vsan > 127) {
        cli_fail("%s", "Invalid Virtual Fabric number!");
        return CLI_FAIL;
    }
    if (striscmp(pri_option, "--pri") != 0) {
        cli_fail(CLI_TXT_UNSUPPORTED_OPERAND, pri_option != nullptr ? pri_option : "");
        return CLI_ST_UNSUPPORTED;
    }
    uint32_t qos = CheckNumber(priority);
    if (qos == CORE_FAIL || qos > 7) {
        cli_fail("%s", "Invalid QoS priority value!");
        return CLI_FAIL;
    }
    auto *node = static_cast<ParsedVSANNode *>(CoreZMalloc(sizeof(ParsedVSANNode)));
    if (node == nullptr) {
        bParseErr = 1;
        return CLI_ST_NO_MEMORY;
    }
    node->vSANId = vsan;
    node->QoS = qos;
    for (int32_t &s : node->Slots)
        s = -1;
    ParsedVSANNode **at = &g_ParsingVSANList;
    while (*at != nullptr)
        at = &(*at)->pNext;
    *at = node;
    return 0;
}
