// The helpers every command group of the second pass uses.
#include <string.h>

#include <string>

#include "cmd_common.h"

namespace cli_cmd {

bool word(const char *arg, const char *w) { return arg != nullptr && striscmp(arg, w) == 0; }

bool dashed(const char *arg, const char *w)
{
    if (arg == nullptr)
        return false;
    if (arg[0] == '/' && striscmp(arg + 1, w) == 0)
        return true;
    return arg[0] == '-' && arg[1] == '-' && striscmp(arg + 2, w) == 0;
}

bool keyword(const char *arg, const char *w) { return word(arg, w) || dashed(arg, w); }

void set_flag(uint32_t &flag)
{
    if (bOptionEnable == 1)
        flag = 1;
}

uint32_t gate(const char *pref)
{
    bOptionEnable = (uint32_t)WEXOPreferenceGetKeyValue(pref, 0);
    return bOptionEnable;
}

uint32_t unsupported(uint32_t status)
{
    cli_fail("%s", CLI_TXT_UNSUPPORTED);
    return status;
}

uint32_t unsupported_operand(const char *operand, uint32_t status)
{
    cli_fail(CLI_TXT_UNSUPPORTED_OPERAND, operand != nullptr ? operand : "");
    return status;
}

uint32_t missing_operand(void)
{
    cli_fail("%s", CLI_TXT_MISSING_INPUT);
    return CLI_ST_MISSING_INPUT;
}

uint32_t adapter_required(void)
{
    cli_fail("%s", CLI_TXT_ADAPTER_REQUIRED);
    return CLI_ST_ADAPTER_REQUIRED;
}

uint32_t silent_failure(uint32_t status)
{
    bParseErr = 1;
    return status;
}

uint32_t strict_adapter(const char *text)
{
    if (cli_wwn_length(text)) {
        RetrieveAdapterWWN(text);
        return 0;
    }
    if (word(text, "all"))
        return adapter_required();
    RetrieveAdapterNumber(text);
    return 0;
}

uint32_t hba_id_or_fail(const char *text, uint32_t status)
{
    ParseHBAId(text);
    return bParseErr != 0 ? unsupported_operand(text, status) : 0;
}

uint32_t hba_id_or_required(const char *text)
{
    ParseHBAId(text);
    return bParseErr != 0 ? adapter_required() : 0;
}

bool wwpn_or_number(const char *text)
{
    if (cli_wwn_length(text)) {
        RetrieveAdapterWWN(text);
        return true;
    }
    if (word(text, "all"))
        return false;
    RetrieveAdapterNumber(text);
    return true;
}

bool opening(const Opening &o, uint32_t *status)
{
    *status = 0;
    if (o.flag != nullptr)
        set_flag(*o.flag);
    if (bHelp != 0)
        return false;
    if (o.discovery)
        CoreSetTargestLUNDiscoveryOption(1);
    if (N() < o.min_n) {
        *status = o.short_status == CLI_ST_MISSING_INPUT ? missing_operand() : unsupported(o.short_status);
        return false;
    }
    if (o.pending && bParseErr != 0)
        return false;
    return select_adapter(o.sel, o.on_fail, status);
}

bool select_adapter(Sel sel, OnFail on_fail, uint32_t *status)
{
    *status = 0;
    if (sel == Sel::None)
        return true;
    if (sel == Sel::Strict) {
        uint32_t rc = strict_adapter(A(1));
        if (rc != 0 && on_fail == OnFail::Report) {
            *status = rc;
            return false;
        }
    } else {
        ParseHBAId(A(1));
    }
    if (bParseErr == 0)
        return true;
    switch (on_fail) {
    case OnFail::Report:
        break;
    case OnFail::NameA1:
        *status = unsupported_operand(A(1), CLI_ST_TOO_MANY);
        break;
    case OnFail::NameA2:
        *status = unsupported_operand(A(2), CLI_ST_TOO_MANY);
        break;
    case OnFail::Required:
        *status = adapter_required();
        break;
    }
    return false;
}

int32_t lookup(const Keyword *table, size_t rows, const char *arg)
{
    for (size_t i = 0; i < rows; i++)
        if (dashed(arg, table[i].word))
            return table[i].number;
    return -1;
}

uint32_t image_file_measured(const char *file)
{
    if (cli_empty(file))
        return missing_operand();
    uint32_t size = 0;
    uint32_t rc = getFileSize(file, &size);
    if (rc == 1)
        cli_fail("Unable to open boot/multi-boot image file (%s)!", file);
    else if (rc == 13)
        cli_fail("Selected file (%s) appears to be corrupted!", file);
    return rc == 1 || rc == 13 ? rc : 0;
}

void set_file_name(const char *operand) { core_copy(FileName, sizeof(FileName), operand != nullptr ? operand : ""); }

void set_dat_file_name(const char *operand)
{
    std::string name(operand != nullptr ? operand : "");
    if (name.size() > sizeof(FileName) - 1)
        name.resize(sizeof(FileName) - 1);
    // Only the file's own name has an extension: a dot in a directory
    // name is not one.
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name = name.substr(0, dot + 1) + "dat";
    else
        name += ".dat";
    set_file_name(name.c_str());
}

} // namespace cli_cmd
