// The EDIF security configuration of the IPsec service ("auth-els.conf"):
// its in-memory list of entries, the reader and writer, the proposal
// tables and the command handlers over the file.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "../cli/edif_params.h"

// Group levels of the entries.
#define EDIF_LEVEL_NONE 0
#define EDIF_LEVEL_AUTH_ELS 1
#define EDIF_LEVEL_REMOTES 2
#define EDIF_LEVEL_REMOTE 3
#define EDIF_LEVEL_REKEY_CONFIG 4
#define EDIF_LEVEL_REKEY 5
#define EDIF_LEVEL_SECRET_CONFIG 6
#define EDIF_LEVEL_SECRET 7
#define EDIF_LEVEL_ALGORITHM_CONFIG 8
#define EDIF_LEVEL_ALGORITHM 9

// Kinds of the entries.
#define EDIF_KIND_GROUP 1
#define EDIF_KIND_INTEGER 2
#define EDIF_KIND_STRING 3
#define EDIF_KIND_TEXT 4
#define EDIF_KIND_COMMENT 5

// Disabled modes.
#define EDIF_ACTIVE 0
#define EDIF_DISABLED 1
#define EDIF_READ_ONLY 2

#define EDIF_OPT_BRACE_FOLLOWS 0x1
// The entry comes from a piece of a long line that held a secret.
#define EDIF_OPT_SECRET_PIECE 0x2

// Reader results.
#define EDIF_READ_OK 1u
#define EDIF_NOT_OPENED 0xFFFFFFFEu
#define EDIF_READ_ERROR 0xFFFFFFFFu
// The braces of the file do not pair (or a brace shares its line with more
// than blanks after it): nothing read, the list left empty.
#define EDIF_MALFORMED 0xFFFFFFFDu
// A line would not come back with the same words once written (blanks and
// the spacing round "=" aside), a line holds a NUL, or a comment follows an
// entry on its line: nothing read, the list left empty.
#define EDIF_UNWRITABLE 0xFFFFFFFCu

// Statuses of the EDIF commands.
#define EDIF_ST_OK 0u
#define EDIF_ST_NOTHING 1u
#define EDIF_ST_RELOAD_FAILED 201u
#define EDIF_ST_INVALID 225u
#define EDIF_ST_FAILED 226u
#define EDIF_ST_UNREADABLE 227u

#define EDIF_CONF_FILE "auth-els.conf"
#define EDIF_PATH_SIZE 260
// The longest line the reader takes before its line end.
#define EDIF_LINE_MAX 127

// The shared secret as every log line and display shows it.
#define EDIF_SECRET_MASK "********"
// The value of "override_lower_limits" that lifts the rekey timers' lower
// limits.
#define EDIF_OVERRIDE_CODE 0x5AFE0C0D

// One item of the file: a group header, a brace, a member with its value,
// or a comment.
struct EDifConfigEntry {
    char *name;
    char *spare;
    int16_t level;
    int16_t remote; // number of a "remote_" name; output of the index searches
    uint16_t kind;
    uint16_t options;
    int16_t index;
    uint16_t count; // remote headers seen by the remote-group search
    int32_t ivalue;
    char *svalue;
    uint8_t mode; // EDIF_ACTIVE, EDIF_DISABLED, EDIF_READ_ONLY
    EDifConfigEntry *next;
};

// One row of the proposal tables.
struct EDifProposalRow {
    char key[16];
    char description[64];
    uint16_t bits;
    uint8_t selected;
};

extern "C" {

extern EDifProposalRow esp_proposal[4];
extern EDifProposalRow ike_proposal[10];

// Reading, writing and the list as a whole.
uint32_t CoreEDifConfigCreateListFromFile(EDifConfigEntry **head, const char *path);
void CoreConfigParseString(EDifConfigEntry **head, char *line);
uint32_t CoreEDifConfigWriteToFile(EDifConfigEntry *head, const char *path);
void CoreEDifConfigDestroyList(EDifConfigEntry **head);
void CoreEDifConfigResyncList(EDifConfigEntry **head);
uint32_t configGetConfigListSize(EDifConfigEntry *head);
void CoreEDifConfigDisplay(EDifConfigEntry *head);

// Searching.
EDifConfigEntry *configSearch(EDifConfigEntry *head, const char *name, int16_t level, int16_t index);
EDifConfigEntry *configSearchGroupEntry(EDifConfigEntry *head, const char *group, const char *member, int16_t level,
                                        int16_t *pos);
EDifConfigEntry *configSearchSectionEntry(EDifConfigEntry *head, const char *section, const char *member,
                                          int16_t level, int16_t *pos);
EDifConfigEntry *configGetGroupIndex(EDifConfigEntry *head, const char *name, const char *member, int16_t level,
                                     int16_t *pos);
EDifConfigEntry *configGetDisabledRemotesGroupIndex(EDifConfigEntry *head, const char *needle, const char *member,
                                                    int16_t level, int16_t *pos);
EDifConfigEntry *configGetRekeyGroupIndex(EDifConfigEntry *head, const char *needle4, const char *needle5,
                                          int16_t level, int16_t *pos);
EDifConfigEntry *configGetSharedSecretGroupIndex(EDifConfigEntry *head, const char *name, const char *needle,
                                                 int16_t level, int16_t *pos);
EDifConfigEntry *configGetEncryptionAlgorithmGroupIndex(EDifConfigEntry *head, const char *name, const char *needle,
                                                        int16_t level, int16_t *pos);
uint32_t configValidateGroupName(EDifConfigEntry *head, const char *name, int16_t level);
uint32_t configFindDuplicateStringValue(EDifConfigEntry *head, const char *value, int16_t level);

// Values and flags.
uint32_t CoreEDifConfigSetInteger(EDifConfigEntry *head, const char *name, int32_t value, int16_t level,
                                  int16_t index, uint8_t mode);
uint32_t CoreEDifConfigSetString(EDifConfigEntry *head, const char *name, const char *text, int16_t level,
                                 int16_t index, uint8_t mode);
uint32_t __CoreConfigSetString(EDifConfigEntry **entry, const char *text, uint8_t mode);
const char *CoreConfigGetString(const EDifConfigEntry *entry);
uint8_t CoreConfigGetDisabledMode(const EDifConfigEntry *entry);
uint32_t CoreConfigSetDisabledMode(EDifConfigEntry *entry, uint8_t mode);
uint32_t configSetComment(EDifConfigEntry *head, const char *name, const char *text, int16_t level);
uint32_t __configSetComment(EDifConfigEntry **entry, const char *text);
uint32_t configGetOption(const EDifConfigEntry *entry, uint16_t mask);
uint16_t configSetOption(EDifConfigEntry *entry, uint16_t mask, uint32_t on);

// Building.
uint32_t configAdd(EDifConfigEntry **head, const char *name, int16_t level, uint16_t kind, int16_t index);
EDifConfigEntry *configInsert(EDifConfigEntry *after, const char *name, int16_t level, uint16_t kind, int16_t index);
EDifConfigEntry *configPush(EDifConfigEntry **head, const char *name, int16_t level, uint16_t kind, int16_t index);
EDifConfigEntry *configDelete(EDifConfigEntry **head, const char *name, const char *unused, int16_t index);

// Character and word tests.
uint32_t CoreIsCommentChar(char c);
uint32_t CoreIsLeftBraceChar(char c);
uint32_t CoreIsRightBraceChar(char c);
uint32_t CoreIsAssignmentChar(char c);
uint32_t CoreIsDelimiterChar(char c);
uint32_t CoreIsOperatorChar(char c);
uint32_t CoreIsEmptyStr(const char *text);
uint32_t CoreIsIntegerStr(const char *text);
uint32_t CoreIsHexaDecimalStr(const char *text);
uint32_t CoreIsCommentStr(const char *text);

// Text routines.
void CoreLTrim(char *text);
void CoreRTrim(char *text);
void CoreTrim(char *text);
char *CoreGetSubString(const char *text, int32_t left, int32_t right);
int32_t CoreGetRemoteNameID(char *text);
int32_t CoreGetRemotePortWWN(char *text);

// Proposal tables.
uint32_t InitESPAlgorithms(int32_t n);
uint32_t InitIKEAlgorithms(int32_t n);
uint32_t GetESPAlgorithmCnt(int32_t n);
uint32_t GetIKEAlgorithmCount(int32_t n);
uint32_t GetESPAlgorithmKeyIndex(const char *key, int32_t n);
uint32_t GetIKEAlgorithmIndex(const char *key, int32_t n);
uint32_t ValidateESPAlgorithmKey(const char *key, int32_t n);
uint32_t ValidateIKEAlgorithmKey(const char *key, int32_t n);
uint32_t SetESPAlgorithmFlag(const char *key, uint8_t flag, int32_t n);
uint32_t SetIKEAlgorithmFlag(const char *key, uint8_t flag, int32_t n);
uint32_t GetESPAlgorithmFlag(const char *key, char *out, uint32_t size, int32_t n);
uint32_t GetIKEAlgorithmFlag(const char *key, char *out, uint32_t size, int32_t n);
uint32_t UpdateESPProposalKeyInfo(void);
uint32_t UpdateIKEProposalKeyInfo(void);
uint32_t BuildESPAlgorithmKey(char *out, uint32_t size, int32_t n);
uint32_t BuildIKEAlgorithmKey(char *out, uint32_t size, int32_t n);

// Displays and queries.
uint32_t DisplayEConfigAllRemoteGroups(void);
uint32_t DisplayHostEDifConfiguration(EDifConfigEntry *head, uint32_t head_flag, uint32_t foot_flag);
uint32_t GetEDifConfigOverrideLowerLimitOption(void);
uint32_t TestEDiffConfig(void);
uint32_t CmdLineDisplayEDifRemoteGroup(void);
uint32_t DisplayEDifConfigAuthElsLoadOption(EConfigParamEntry *rec, int16_t level);
uint32_t DisplayEDifConfigRemotePortOption(EConfigParamEntry *rec, int16_t level);
uint32_t DisplayEDifConfigRekeyOption(EConfigParamEntry *rec, int16_t level);
uint32_t DisplayEDifConfigSharedSecretKeyOption(EConfigParamEntry *rec, int16_t level);
uint32_t DisplayEDifConfigAlgorithmGroup(EConfigParamEntry *rec, int16_t level);
uint32_t GetEDifConfigAlgorithmKeyInfo(const char *name, char *buf, uint32_t size);

// Set commands.
uint32_t CmdLineModifyEDifCfg(void);
uint32_t ModifyEDifCfgString(EConfigParamEntry *rec, int16_t level, const char *name, const char *text);
uint32_t CmdLineEDifConfigSetKeySize(EConfigParamEntry *rec, int16_t level, const char *name, int32_t value);
uint32_t CmdLineEDifConfigSetReauthTime(EConfigParamEntry *rec, int16_t level, const char *name, int32_t value);
uint32_t CmdLineEDifConfigSetRekeyTime(EConfigParamEntry *rec, int16_t level, const char *name, int32_t value);
uint32_t CmdLineEDifConfigSetReauthRekeyJitterTime(EConfigParamEntry *rec, int16_t level, const char *name,
                                                   int32_t value);
uint32_t CmdLineEDifConfigSetKeyValue(EConfigParamEntry *rec, int16_t level, const char *name, int32_t value);
uint32_t CmdLineEDifConfigSetIKEAuthDirectChildKey(EConfigParamEntry *rec, int16_t level, const char *name,
                                                   const char *text);
uint32_t CmdLineEDifConfigSetGMacEncryption(EConfigParamEntry *rec, int16_t level, const char *name,
                                            const char *text);
uint32_t CmdLineEDifConfigSetSharedSecretKey(EConfigParamEntry *rec, int16_t level, const char *name,
                                             const char *secret);

// Group commands.
uint32_t CmdLineAddEDifRemoteGroup(void);
uint32_t AddEDifCfgRemotePort(const char *wwpn);
uint32_t CmdLineDeleteEDifRemoteGroup(void);
uint32_t DeleteEDifCfgRemotePort(const char *name, const char *wwpn);
uint32_t CmdLineAddEDifSharedSecretGroup(void);
uint32_t AddEDifCfgSharedSecretGroup(const char *secret);

} // extern "C"

// A text of the file or a parameter value as a log line may show it:
// the mask for a secret, and everything after a "shared_secret" member
// word masked in a line or word that holds one.
std::string edif_safe(const char *text, bool secret = false);

// The line (from 1) for which the last file read answered EDIF_UNWRITABLE.
uint32_t edif_unwritable_line();

// "%s/auth-els.conf" of the stored directory; false while none is stored.
bool edif_config_file(char *out, size_t size);

// The whole-value checks of what the commands write: a value that would
// change the file's structure on the next read is refused.
bool edif_wwpn_ok(const char *text);
// Keywords of the member's proposal list joined by "," or "-".
bool edif_proposal_ok(const char *name, const char *text);
// Printable, no white space, separator or comment character, and the
// written line of the member at that level within the reader's line.
bool edif_text_ok(const char *name, const char *text, int16_t level);
