// PAM bridge of the platform's user world: one PAM session per call
// sequence Start, Authenticate, Acct_Mgmt, End. Statuses are 0 for
// success; any other status carries the PAM return value that caused it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef int VmkuserStatus;
typedef struct VmkuserPamHandle *VmkuserPamHandle_t;

#define VMKUSER_STATUS_OK 0
#define VMKUSER_STATUS_BAD_PARAM 0x100
#define VMKUSER_STATUS_NO_MEMORY 0x101
// A PAM failure is VMKUSER_STATUS_PAM_BASE plus the PAM return value.
#define VMKUSER_STATUS_PAM_BASE 0x1000

// Flags of Authenticate and Acct_Mgmt.
#define VMKUSER_PAM_DISALLOW_NULL_AUTHTOK 0x1
#define VMKUSER_PAM_SILENT 0x2

VmkuserStatus VmkuserPam_Start(const char *service, const char *user,
                               const char *password, VmkuserPamHandle_t *handle);
VmkuserStatus VmkuserPam_Authenticate(VmkuserPamHandle_t handle, int flags);
VmkuserStatus VmkuserPam_Acct_Mgmt(VmkuserPamHandle_t handle, int flags);
VmkuserStatus VmkuserPam_End(VmkuserPamHandle_t handle);
// The delay in microseconds that PAM asked for after the session's last
// failed authentication (0 after a success or when none was asked). The
// bridge does not sleep it; the caller holds back its refusal that long.
unsigned int VmkuserPam_FailDelay(VmkuserPamHandle_t handle);
int VmkuserStatus_CodeToPamReturnValue(VmkuserStatus status);

#ifdef __cplusplus
}
#endif
