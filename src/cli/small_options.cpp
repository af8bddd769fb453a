// The option parsers that build one record or list for a command (udev
// names, EDC firmware, driver features, NOVRAM programming, buffer-credit
// recovery) and the getters through which the library reads the command
// line's state.
#include <stdio.h>
#include <string.h>

#include "../config/nvram_text.h"
#include "../flashimage/edc.h"
#include "../inventory/inventory.h"
#include "cli_parse.h"

namespace {

constexpr uint32_t kUdevLimit = 80;
constexpr uint32_t kUdevNameFailure = 344;
constexpr uint32_t kNovramFailure = 85;
constexpr uint32_t kSerialFailure = 80;
constexpr size_t kNovramTextMax = 32;

// A decimal number within lo..hi.
bool number_in(const char *text, uint32_t lo, uint32_t hi, uint32_t *out)
{
    if (cli_empty(text))
        return false;
    uint32_t n = CheckNumber(text);
    if (n == CORE_FAIL || n < lo || n > hi)
        return false;
    *out = n;
    return true;
}

} // namespace

ZC_EXPORT int32_t ValidateUdevLUNNames(const char *name, uint32_t limit)
{
    if (cli_empty(name))
        return -1;
    if (strlen(name) > limit)
        return -2;
    if (name[0] == '/')
        return -4;
    for (const char *p = name; *p != '\0'; p++) {
        unsigned char c = (unsigned char)*p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
                  c == '%' || c == '@' || c == '_';
        if (!ok)
            return -6;
    }
    return 0;
}

ZC_EXPORT uint32_t ParseUDevParameters(const char *target_id, const char *lun, const char *name, uint32_t operation)
{
    WEXOLogMessage(CLI_LOG, "ParseUDevParameters: iOption=%d", (int32_t)operation);
    if (cli_empty(target_id) || cli_empty(lun)) {
        cli_fail("%s", "Invalid/unsupported input!");
        return CLI_ST_MISSING_INPUT;
    }
    uint32_t tid = 0;
    if (cli_target_id(target_id, &tid) != 0)
        return CLI_ST_BAD_TARGET_ID;
    uint32_t lid = CheckNumber(lun);
    if ((lid & 0xFFFF) == 0xFFFF) {
        cli_fail("%s", "Invalid LUN ID!");
        return CLI_ST_BAD_LUN;
    }
    if (operation == 2 || operation == 3) {
        int32_t rc = ValidateUdevLUNNames(name, kUdevLimit);
        if (rc == -1)
            cli_fail("%s", "The LUN name cannot be empty!\n");
        else if (rc == -2)
            cli_fail("The LUN name can not exceed %d characters!\n", (int)kUdevLimit);
        else if (rc != 0)
            cli_fail("%s", "The LUN name must consist of the alphabetic characters [a-z] and [A-Z], the numeric "
                           "characters [0-9] and special characters. Special characters must conform to existing "
                           "platform udev rules. It must also be non-empty and no more than 80 characters long!");
        if (rc != 0)
            return kUdevNameFailure;
    }
    const char *text = name != nullptr ? name : "";
    WEXOLogMessage(CLI_LOG, "ParseUDevParameters: Adding TID=%d LID=%d UDevLunName=%s Type=%d", (int)(tid & 0xFFFF),
                   (int)(lid & 0xFFFF), text, (int32_t)operation);
    if (CreateUDevTargetLunList((uint16_t)tid, (uint16_t)lid, text) != 0) {
        bParseErr = 1;
        return CLI_ST_TOO_MANY;
    }
    core_copy(UdevName, sizeof(UdevName), text);
    return 0;
}

ZC_EXPORT uint32_t parseUserEdcInputs(const char *option, const char *value)
{
    if (cli_empty(option) || cli_empty(value)) {
        cli_fail("%s", CLI_TXT_MISSING_INPUT);
        return CLI_ST_MISSING_INPUT;
    }
    if (g_ptrUserEdcOptions == nullptr) {
        g_ptrUserEdcOptions = static_cast<UserEdcOptions *>(CoreZMalloc(sizeof(UserEdcOptions)));
        if (g_ptrUserEdcOptions == nullptr) {
            cli_fail("%s", CLI_TXT_NO_MEMORY);
            return CLI_ST_NO_MEMORY;
        }
        g_ptrUserEdcOptions->DeviceAddress = 0xA0;
    }
    UserEdcOptions *edc = g_ptrUserEdcOptions;
    WEXOLogMessage(CLI_LOG, "parseUserEdcInputs: %s %s", option, value);
    bool load = striscmp(option, "--load") == 0;
    if (striscmp(option, "--devaddr") == 0) {
        char digits[9] = {0};
        size_t n = 0;
        for (size_t i = 0; i < 8 && value[i] != '\0'; i++)
            if (value[i] != 'x')
                digits[n++] = value[i];
        uint32_t v = (uint32_t)HexToLong(digits);
        WEXOLogMessage(CLI_LOG, "parseUserEdcInputs: uValue=0x%x", v);
        if ((v & 0xFFFD) != 0xA0) {
            cli_fail("%s", "Device Address must be 0xA0 or 0xA2!");
            return CLI_FAIL;
        }
        edc->DeviceAddress = (uint16_t)v;
    } else if (load || striscmp(option, "--save") == 0) {
        // A name that does not fit the record's field is refused, not cut.
        if (strlen(value) >= sizeof(edc->FileName)) {
            cli_fail("%s", CLI_TXT_UNSUPPORTED);
            return CLI_ST_UNSUPPORTED;
        }
        uint32_t size = 0;
        if (load) {
            uint32_t rc = getFileSize(value, &size);
            if (rc == 1)
                cli_fail("Unable to open file '%s' for reading!", value);
            else if (rc == 13)
                cli_fail("Selected file (%s) appears to be corrupted!", value);
            else if (rc != 0)
                bParseErr = 1;
            if (rc != 0)
                return rc;
            WEXOLogMessage(CLI_LOG, "parseUserEdcInputs: file size=%d", (int32_t)size);
            if (checkVitessEdcHexFile(value) == 438) {
                cli_fail("%s", "Incorrect file, please use non-BAV edc firmware file!");
                return 438;
            }
        }
        edc->FileSize = size;
        core_copy(edc->FileName, sizeof(edc->FileName), value);
        edc->Operation = load ? 14 : 15;
    } else if (striscmp(option, "--info") == 0 && striscmp(value, "version") == 0) {
        edc->Operation = 16;
    } else if (striscmp(option, "--info") == 0 && striscmp(value, "status") == 0) {
        edc->Operation = 17;
    } else if (striscmp(option, "--info") == 0 && striscmp(value, "config") == 0) {
        edc->Operation = 118;
    } else {
        cli_fail("%s", CLI_TXT_UNSUPPORTED);
        return CLI_ST_UNSUPPORTED;
    }
    WEXOLogMessage(CLI_LOG, "addUserEdcInputs: Adding op=%s value=%s", option, value);
    return 0;
}

ZC_EXPORT UserEdcOptions *GetUserEdcInputs(void) { return g_ptrUserEdcOptions; }

ZC_EXPORT void FreeUserEdcInputs(void)
{
    core_free(g_ptrUserEdcOptions);
}

ZC_EXPORT uint32_t ParseFeatureParameter(const char *name, char *value)
{
    if (cli_empty(name) || cli_empty(value)) {
        bParseErr = 1;
        return CLI_FAIL;
    }
    uint32_t index = ValidateFeatureName(name);
    WEXOLogMessage(CLI_LOG, "ParseFeatureParameter: paramIndex=%d value=%s", (int32_t)index, value);
    if (index == CLI_FAIL) {
        cli_fail("Invalid command option (%s=%s)!", name, value);
        return CLI_FAIL;
    }
    if (index > 4)
        return CLI_FAIL;
    cli_enable_word_to_digit(value);
    uint32_t v = CheckNumber(value);
    if (v == CORE_FAIL) {
        cli_fail("Invalid command option (%s=%s)!", name, value);
        return CLI_FAIL;
    }
    // NewOnly is set with the value 2.
    if (index == 4 && v == 1)
        v = 2;
    uint32_t rc = ValidateFeatureValue(index, v);
    if (rc == CLI_FAIL)
        bParseErr = 1;
    return rc;
}

ZC_EXPORT uint32_t validateNOVRAMProgramParam(const char *name)
{
    if (striscmp(name, "SerialNo") == 0 || striscmp(name, "SN") == 0)
        return 0;
    if (striscmp(name, "MultiPort") == 0 || striscmp(name, "MP") == 0)
        return 1;
    return 2;
}

ZC_EXPORT uint32_t parseNOVRAMProgramOption(const char *name, const char *value)
{
    if (cli_empty(name) || cli_empty(value) || strlen(name) > kNovramTextMax || strlen(value) > kNovramTextMax) {
        bParseErr = 1;
        return kNovramFailure;
    }
    WEXOLogMessage(CLI_LOG, "parseNOVRAMProgramOption: %s %s", name, value);
    uint32_t index = validateNOVRAMProgramParam(name);
    WEXOLogMessage(CLI_LOG, "parseNOVRAMProgramOption: returns index (%d)", (int32_t)index);
    uint32_t status;
    if (index == 0) {
        // The check rewrites the serial number text: it gets a copy.
        char serial[kNovramTextMax + 1];
        core_copy(serial, sizeof(serial), value);
        int32_t rc = validateSerialNumber(serial);
        WEXOLogMessage(CLI_LOG, "parseNOVRAMProgramOption: validateSerialNumber returns %d", rc);
        static const char *const kSerialTexts[] = {
            nullptr,
            "Error: Missing digits Serial Number!",
            "Error: Serial Number must be a 13 characters!",
            "Error: Serial Number must be between a00000 - u97151!",
            "Error: The last 5 characters of serial number must be numberic values!",
            "Error: Serial Number must be less then u97152",
        };
        if (rc == 0) {
            status = 0;
        } else {
            cli_fail("%s", rc >= 1 && rc <= 5 ? kSerialTexts[rc] : "Error: Invalid Serial Number!");
            status = kSerialFailure;
        }
    } else if (index == 1) {
        uint32_t v = 0;
        if (number_in(value, 0, 1, &v)) {
            status = addOptionForProgrammingNOVRAM("MP", v);
        } else {
            cli_fail("Invalid command option (%s=%s)!", name, value);
            status = kNovramFailure;
        }
    } else {
        cli_fail("%s", CLI_TXT_UNSUPPORTED);
        status = CLI_ST_NOT_ALLOWED;
    }
    WEXOLogMessage(CLI_LOG, "parseNOVRAMProgramOption: returns %d", (int32_t)status);
    return status;
}

ZC_EXPORT int32_t CheckBBCRCmdInputs(const char *option, const char *value)
{
    uint32_t v = 0;
    if (cli_empty(option) || !number_in(value, 1, 15, &v))
        return -1;
    g_BBCRSCN = (uint8_t)v;
    return 0;
}

ZC_EXPORT uint8_t GetBBCRSCNSetting(void) { return g_BBCRSCN; }

ZC_EXPORT void FreeBBCRUserSettingsData(void)
{
    core_free(g_BBCRUserParams);
}

ZC_EXPORT void FreeLCBUserSettingsData(void)
{
    core_free(g_LCBUserOptions);
}

ZC_EXPORT void SetDisplayMode(uint32_t mode) { bSilent = mode == 1 ? 1 : 0; }

ZC_EXPORT uint32_t GetDisplayMode(void) { return bSilent; }

ZC_EXPORT uint32_t GetOEMType(void) { return g_OEMType; }

ZC_EXPORT uint8_t GetOEMTypeFromCmdLine(void)
{
    WEXOLogMessage(CLI_LOG, "GetOEMTypeFromCmdLine: OEM=%d", uOEMType);
    return uOEMType;
}

ZC_EXPORT uint32_t GetForceUpdateOption(void) { return g_ForceUpdate; }
