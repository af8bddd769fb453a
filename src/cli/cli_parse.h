// The command-line parse: entry, passes, selectors, parameter tables and
// the small option parsers, with the helpers they share.
#pragma once

#include <stdint.h>
#include <string.h>

#include "../core/core.h"
#include "state/option_state.h"

#define CLI_FAIL 0xFFFFFFFFu
#define CLI_LOG CORE_MSG_DEBUG
#define CLI_LIST_END 0xFFFFFFFFu
#define CLI_HBA_PARAMS 39

// Parse statuses.
#define CLI_ST_BAD_TARGET_ID 111u
#define CLI_ST_NO_MEMORY 115u
#define CLI_ST_ADAPTER_REQUIRED 130u
#define CLI_ST_BAD_WWN 130u
#define CLI_ST_BAD_PORT_ID 131u
#define CLI_ST_BAD_TARGET 132u
#define CLI_ST_BAD_LUN 133u
#define CLI_ST_MISSING_INPUT 134u
#define CLI_ST_TOO_MANY 135u
#define CLI_ST_NOT_ALLOWED 136u
#define CLI_ST_UNSUPPORTED 137u

// Shared parse-error texts.
#define CLI_TXT_UNSUPPORTED "Unsupported command line option!"
#define CLI_TXT_UNSUPPORTED_OPERAND "Unsupported command line option '%s'!"
#define CLI_TXT_MISSING_INPUT "Option requires additional input(s)!"
#define CLI_TXT_ADAPTER_REQUIRED "Please specify the HBA instance or WWPN number!"
#define CLI_TXT_NO_MEMORY "Unable to allocate memory!"

extern "C" {

// Entry and passes.
uint32_t RunFCCommandLine(int32_t argc, char **argv);
uint32_t ParseArg(int32_t argc, char **argv);
uint32_t FirstPassParseArg(int32_t argc, char **argv, uint32_t from_file);
uint32_t ParseArgumentsFromFile(void);
void InitializeParameters(void);
void CleanUpArgumentList(void);
uint32_t SecondPassParseArg(void);

// HBA parameter table.
void InitializeParamTable(void);
uint32_t ValidateParamName(const char *name);
uint32_t ValidateParamValue(uint32_t index, uint32_t value);
uint32_t ParseNVRAMParameter(const char *name, char *value);
void AddUserNVRAMConfig(const char *name, int32_t value);
int32_t RetrieveValueFromUserNVRAMConfig(const char *name);

// Selectors.
void ParseHBAId(const char *text);
void RetrieveAdapterWWN(const char *text);
void RetrieveAdapterNumber(const char *text);
void ParseTargetId(const char *text);
void RetrieveTargetWWPN(const char *text);
void RetrieveTargetWWNN(const char *text);
void RetrieveTargetPortId(const char *text);
void ParseLunId(const char *text);
uint32_t ParseTargetWWN(const char *wwnn, const char *wwpn);
uint32_t ParseTargetWWNAndLunId(const char *wwnn, const char *wwpn, const char *lun);
uint32_t ParseSelectiveLUNParameters(const char *wwnn, const char *wwpn, const char *lun, const char *option);
uint32_t ParsePBParameters(const char *wwnn, const char *wwpn, const char *port_id, const char *target_id);
uint32_t AddTargetToTargetCmdList(const char *wwpn, const char *speed, uint32_t count, uint32_t position);

// Boot slots of the boot device command.
uint32_t ParseBootDeviceParameters(const char *wwnn, const char *wwpn, const char *target_id, const char *lun,
                                   const char *slot, uint32_t option);
uint32_t ParseNVMeBootDeviceParameters(const char *wwnn, const char *wwpn, const char *nsid, const char *nqn,
                                       const char *controller_id, const char *flags, const char *slot);

// Pairs of the diagnostics, statistics, temperature and beacon commands.
uint32_t ParseDataPattern(const char *pattern, char *msg);
uint32_t ParseDiagnosticsParameters(const char *name, const char *value, char *msg);
uint32_t ParseDiagnosticsElsEchoPingParameters(const char *name, const char *value, char *msg);
uint32_t AddDiagnosticsElsEchoPingDestination(const char *wwn, const char *port_id, uint32_t size, uint32_t interval,
                                              uint32_t count);
uint32_t ParseHBAStatisticsParameters(const char *name, const char *value, char *msg);
uint32_t ParseCNAStatisticsParameters(const char *name, const char *value, char *msg);
uint32_t ParseHBAGetBoardTempParameters(const char *name, const char *value, char *msg);
uint32_t ParseTargetBeaconParameters(const char *wwpn, const char *value, uint32_t count, uint32_t position,
                                     char *msg, uint32_t length);
uint32_t ParseSwPortBeaconParameters(const char *name, const char *value, char *msg);

// QoS, vSAN, udev, EDC, feature, NOVRAM and buffer-credit options.
uint32_t ParsevPortQoSParameters(uint32_t start);
uint32_t isAnotherQoSTypeAlreadyUsed(uint16_t kind);
uint32_t ParseVSANQoSParameters(const char *option, const char *number, const char *pri_option,
                                const char *priority);
int32_t ValidateUdevLUNNames(const char *name, uint32_t limit);
uint32_t ParseUDevParameters(const char *target_id, const char *lun, const char *name, uint32_t operation);
uint32_t parseUserEdcInputs(const char *option, const char *value);
UserEdcOptions *GetUserEdcInputs(void);
void FreeUserEdcInputs(void);
uint32_t ParseFeatureParameter(const char *name, char *value);
uint32_t validateNOVRAMProgramParam(const char *name);
uint32_t parseNOVRAMProgramOption(const char *name, const char *value);
int32_t CheckBBCRCmdInputs(const char *option, const char *value);
uint8_t GetBBCRSCNSetting(void);
void FreeBBCRUserSettingsData(void);
void FreeLCBUserSettingsData(void);
uint32_t GetDisplayMode(void);
uint32_t GetOEMType(void);
uint8_t GetOEMTypeFromCmdLine(void);

// Banner, version and return codes.
void DisplayVersion(void);
uint32_t GetAppVersion(char *dest, uint32_t length);
uint32_t DisplayAppExitCodes(void);
uint32_t XML_DisplayAppExitCodes(void);
uint32_t XML_EmitAppBuildInfo(uint32_t head);
uint32_t XML_2_EmitAppBuildInfo(uint32_t head);

} // extern "C"

// g_ParseErrMsg = the formatted text, cut to its 256 bytes.
void cli_set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The same, and bParseErr set.
void cli_fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A target id of 0 to 255 from its text, or 111 with the failure set.
uint32_t cli_target_id(const char *text, uint32_t *id);
// The target's node and port names into their selectors: 0, or 130 with
// the failure's text.
uint32_t cli_target_names(const char *wwnn, const char *wwpn);
// Reports g_ParseErrMsg once: the XML status block or one console line.
void cli_report_parse_error(void);
// "Enable" and "Disable" (any case) become "1" and "0" in place.
void cli_enable_word_to_digit(char *value);
// The argument list's entry i; null beyond its end.
inline const char *cli_arg(uint32_t i) { return i < argumentCount ? argumentList[i] : nullptr; }
// A text of the two world wide name lengths (16 digits, or 8 pairs joined).
inline bool cli_wwn_length(const char *text)
{
    size_t n = text != nullptr ? strlen(text) : 0;
    return n == 16 || n == 23;
}
// A text is absent or empty.
inline bool cli_empty(const char *text) { return text == nullptr || text[0] == '\0'; }
