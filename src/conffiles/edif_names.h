// The EDIF configuration's group and member names: which group or member
// a name of the auth-els configuration is.
#pragma once

#include <stdint.h>

extern "C" {

uint32_t CoreIsAuthElsGroupStr(const char *name);
uint32_t CoreIsDisabledRemotesGroupStr(const char *name);
uint32_t CoreIsRemoteMemberGroupStr(const char *name);
uint32_t CoreIsRekeyConfigGroupStr(const char *name);
uint32_t CoreIsRekeyMemberGroupStr(const char *name);
uint32_t CoreIsAuthElsMemberGroupStr(const char *name);
uint32_t CoreIsDisabledRemoteGroupMemberStr(const char *name);
uint32_t CoreIsRekeyConfigGroupMemberStr(const char *name);
uint32_t CoreIsSharedSecretConfigGroupStr(const char *name);
uint32_t CoreIsSharedSecretGroupStr(const char *name);
uint32_t CoreIsSharedSecretGroupMemberStr(const char *name);
uint32_t CoreIsAlgorithmConfigGroupStr(const char *name);
uint32_t CoreIsAlgorithmConfigGroupMemberStr(const char *name);
uint32_t CoreIsAlgorithmConfigGroupMemberEspStr(const char *name);
uint32_t CoreIsAlgorithmConfigGroupMemberIkeStr(const char *name);

// The proposal checks of the algorithm group: 0, -1 for an unknown or
// missing keyword, -2 for too many.
int32_t CheckdESPAlgorithmKey(const char *value);
int32_t CheckIKEAlgorithmKey(const char *value);

} // extern "C"
