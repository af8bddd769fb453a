// Kernel-management user library: the channel between a user-space library
// and a kernel driver's management callbacks. This is the project's own
// stand-in for the host platform's library; the layouts are the ones the
// access library relies on.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vmk_MgmtCallbackInfo {
    uint32_t location;        // 1: the callback runs in the kernel
    uint32_t pad0;
    void *callback;           // unused on the user side
    uint8_t synchronous;
    uint8_t numParms;
    uint8_t pad1[2];
    uint32_t parmSizes[4];
    uint32_t parmTypes[4];    // 1 in, 2 in and out
    uint32_t pad2;
    uint64_t callbackId;
} vmk_MgmtCallbackInfo;

typedef struct vmk_MgmtApiSignature {
    uint32_t version;
    char name[32];
    char vendor[32];
    uint32_t numCallbacks;
    vmk_MgmtCallbackInfo *callbacks;
} vmk_MgmtApiSignature;

#ifdef __cplusplus
static_assert(sizeof(vmk_MgmtCallbackInfo) == 64, "callback info layout");
static_assert(offsetof(vmk_MgmtCallbackInfo, callback) == 8, "callback info layout");
static_assert(offsetof(vmk_MgmtCallbackInfo, synchronous) == 16, "callback info layout");
static_assert(offsetof(vmk_MgmtCallbackInfo, parmSizes) == 20, "callback info layout");
static_assert(offsetof(vmk_MgmtCallbackInfo, parmTypes) == 36, "callback info layout");
static_assert(offsetof(vmk_MgmtCallbackInfo, callbackId) == 56, "callback info layout");
static_assert(sizeof(vmk_MgmtApiSignature) == 80, "signature layout");
static_assert(offsetof(vmk_MgmtApiSignature, numCallbacks) == 68, "signature layout");
static_assert(offsetof(vmk_MgmtApiSignature, callbacks) == 72, "signature layout");
#endif

typedef struct vmk_MgmtUserHandleRec *vmk_MgmtUserHandle;

#define VMK_MGMT_PARM_IN 1
#define VMK_MGMT_PARM_INOUT 2
#define VMK_MGMT_BAD_MAPPING 0xbad0013u // record could not be mapped to the kernel
#define VMK_MGMT_NOT_FOUND 0xbad0001u   // no driver registered that signature
#define VMK_MGMT_BAD_PARAM 0xbad0004u

// Opens a handle to the driver that registered the signature.
int vmk_MgmtUserInit(vmk_MgmtApiSignature *sig, uint64_t cookie, vmk_MgmtUserHandle *handle);
// Sends one synchronous callback; the record goes to the driver and back.
int vmk_MgmtUserCallbackInvokeInt(vmk_MgmtUserHandle handle, uint64_t instanceId,
                                  uint64_t callbackId, uint32_t numParms, void *parm);
void vmk_MgmtUserDestroy(vmk_MgmtUserHandle handle);

#ifdef __cplusplus
}
#endif
