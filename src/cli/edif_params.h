// The EDIF security configuration parameters of the command line: the
// word maps onto the configuration's groups and keys, the parameter
// checks and the list of parsed parameters the EDIF commands read.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define EDIF_TEXT_SIZE 128

// One parsed parameter.
struct EConfigParamEntry {
    char group[EDIF_TEXT_SIZE];
    uint16_t reserved1;
    uint16_t cmd;     // 0 list, 1 add, 2 delete, 3 set
    uint16_t groupid; // 1 auth-els, 2 remotes, 3 remote port, 4 rekey, 5 rekey member, 6/7 shared secret, 8 algorithms
    uint16_t type;    // 1 member group, 2 number in ivalue, 4 text in svalue, 6 section
    char name[EDIF_TEXT_SIZE];
    char svalue[EDIF_TEXT_SIZE];
    int32_t ivalue;
    uint32_t reserved2;
    EConfigParamEntry *next;
};
static_assert(offsetof(EConfigParamEntry, cmd) == 130, "EConfigParamEntry");
static_assert(offsetof(EConfigParamEntry, type) == 134, "EConfigParamEntry");
static_assert(offsetof(EConfigParamEntry, name) == 136, "EConfigParamEntry");
static_assert(offsetof(EConfigParamEntry, svalue) == 264, "EConfigParamEntry");
static_assert(offsetof(EConfigParamEntry, ivalue) == 392, "EConfigParamEntry");
static_assert(offsetof(EConfigParamEntry, next) == 400, "EConfigParamEntry");
static_assert(sizeof(EConfigParamEntry) == 408, "EConfigParamEntry");

extern "C" {

extern EConfigParamEntry *g_EConfigParametersList;

uint32_t ParseEConfigParameters(const char *cmd, const char *param, const char *value, char *msg);
uint32_t ParseEConfigParametersEx(const char *cmd, const char *section, const char *param, const char *value,
                                  char *msg);
uint32_t AddEConfigParametersList(const char *cmd, const char *param, const char *value);
uint32_t AddEConfigParametersListEx(const char *cmd, const char *section, const char *param, const char *value);
EConfigParamEntry *GetEConfigParameterList(void);
void DeleteEConfigParametersList(void);
void PrintEConfigParametersList(void);

// The word maps: each returns its last result when given no word.
const char *GetGroupName(const char *word);
const char *GetSubGroupName(const char *word);
const char *GetGroupMemberName(const char *word);
const char *GetKeyName(const char *word);
const char *GetGroupNameFromMember(const char *key);
uint32_t GetEDifCmdOption(const char *word);
uint32_t CheckRemoteHostName(const char *text);
const char *GetKeyValue(const char *text);

} // extern "C"
