// The converged adapters' parameter tables of the command line: the FCoE
// engine (Corvo) parameters, the NIC MPI parameters and the primary FCF
// VLAN settings. The code that applies them reads the user values by name
// and skips -1 (not given).
#pragma once

#include <stddef.h>
#include <stdint.h>

#define CLI_CORVO_PARAMS 13
#define CLI_MPI_PARAMS 10
#define CLI_FCF_PARAMS 3

// One user value of the FCoE engine or NIC MPI parameters.
struct UserCorvoParamEntry {
    char Alias[3];
    char Name[41];
    int32_t Value; // -1: not given
};
using UserMpiParamEntry = UserCorvoParamEntry;
static_assert(sizeof(UserCorvoParamEntry) == 48, "UserCorvoParamEntry");
static_assert(offsetof(UserCorvoParamEntry, Name) == 3, "UserCorvoParamEntry");
static_assert(offsetof(UserCorvoParamEntry, Value) == 44, "UserCorvoParamEntry");

// One user value of the FCF VLAN settings.
struct UserFCFParam {
    char Alias[4];
    char Name[28];
    int32_t Value; // -1: not given
};
static_assert(sizeof(UserFCFParam) == 36, "UserFCFParam");
static_assert(offsetof(UserFCFParam, Value) == 32, "UserFCFParam");

// The FCF VLAN option record of the primary VLAN update (owned by the caller).
struct FCFVLANOptions {
    uint32_t SelectionEnable;
    uint32_t Reserved1;
    uint32_t VlanDiscovery;
    uint16_t PrimaryVlanId;
    uint8_t Reserved2[50];
};
static_assert(sizeof(FCFVLANOptions) == 64, "FCFVLANOptions");
static_assert(offsetof(FCFVLANOptions, VlanDiscovery) == 8, "FCFVLANOptions");
static_assert(offsetof(FCFVLANOptions, PrimaryVlanId) == 12, "FCFVLANOptions");

extern "C" {

extern UserCorvoParamEntry User_CorvoParam_Entry[CLI_CORVO_PARAMS];
extern UserMpiParamEntry User_MpiParam_Entry[CLI_MPI_PARAMS];
extern UserFCFParam UserFCFParamEntry[CLI_FCF_PARAMS];
// The FC map given with "FCMap".
extern uint8_t g_CorvoFCMap[3];

// FCoE engine parameters.
void InitializeCorvoParamTable(void);
uint32_t ValidateCorvoParamName(const char *name);
uint32_t ValidateCorvoParamValue(uint32_t index, uint32_t value);
uint32_t ParseCorvoParameterInputs(const char *name, const char *value);
void AddUserCorvoParamConfig(const char *name, int32_t value);
int32_t GetUserInputForCorvoParams(const char *name);

// NIC MPI parameters.
void InitializeNicMpiParamTable(void);
uint32_t ValidateNicMpiParamName(const char *name);
uint32_t ValidateNicMpiParamValue(uint32_t index, uint32_t value);
uint32_t ParseNicMpiParameterInputs(const char *name, const char *value);
void AddUserNicMpiParamConfig(const char *name, int32_t value);

// FCF VLAN settings.
void InitUserFcFParamConfig(void);
uint32_t ValidateFCFVLANParamName(const char *name);
uint32_t ValidateFCFVLANParamValue(uint32_t index, uint32_t value);
uint32_t ParseFCFVLANParameterInputs(const char *name, const char *value);
void AddUserFcFParamConfig(const char *name, uint32_t value);
int32_t RetrieveValueFromUserFcFParamConfig(const char *name);
// Fills the option record from the NVRAM image, user values replacing the
// stored ones: 0 when a user value was applied, -1 otherwise.
int32_t PopulateUserPrimFCFVLANIdConfig(const uint8_t *nvram, FCFVLANOptions *options);

} // extern "C"
