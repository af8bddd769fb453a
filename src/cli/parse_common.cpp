// What every parser of the command line shares: the parse-error text and
// its one report.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "cli_parse.h"
#include "frame/xml_frame.h"

static void set_error(const char *fmt, va_list ap)
{
    char text[CLI_PARSE_MSG_SIZE];
    vsnprintf(text, sizeof(text), fmt, ap);
    memcpy(g_ParseErrMsg, text, sizeof(text));
}

void cli_set_error(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    set_error(fmt, ap);
    va_end(ap);
}

void cli_fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    set_error(fmt, ap);
    va_end(ap);
    bParseErr = 1;
}

void cli_report_parse_error(void)
{
    g_ParseErrMsg[sizeof(g_ParseErrMsg) - 1] = '\0';
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, g_ParseErrMsg, 0, 1, 1);
    else
        tavpPrint(g_ParseErrMsg);
}

void cli_enable_word_to_digit(char *value)
{
    if (striscmp(value, "Enable") == 0)
        strcpy(value, "1");
    else if (striscmp(value, "Disable") == 0)
        strcpy(value, "0");
}

uint32_t cli_target_names(const char *wwnn, const char *wwpn)
{
    if (WWNatoi(wwnn, targetWWNodeName) != 0) {
        cli_fail("%s", "Invalid World Wide Node Name!");
        return CLI_ST_BAD_WWN;
    }
    if (WWNatoi(wwpn, targetWWPortName) != 0) {
        cli_fail("%s", "Invalid World Wide Port Name!");
        return CLI_ST_BAD_WWN;
    }
    return 0;
}

uint32_t cli_target_id(const char *text, uint32_t *id)
{
    uint32_t n = CheckNumber(text);
    if ((n & 0xFFFF) == 0xFFFF) {
        cli_fail("%s", "Invalid number!");
        return CLI_ST_BAD_TARGET_ID;
    }
    // 255 passes, whatever the text says.
    if (n > 255) {
        cli_fail("%s", "Target ID value must be 0-254!");
        return CLI_ST_BAD_TARGET_ID;
    }
    *id = n;
    return 0;
}
