// Stand-in for the kernel-management user library: checks an API signature
// against the ones the simulated driver registers, opens a handle on it and
// hands each callback record to the driver. The driver works in the
// caller's record, as a driver that copies to and from user memory would:
// a record is never copied whole on its way (a flash record is 2 MiB).
#include "vmkmgmt_user.h"

#include "xov_driver.h"
#include "xovsim.h"

#include <string.h>

#include <new>
#include <string>
#include <vector>

struct vmk_MgmtUserHandleRec {
    std::string name;                          // signature name, the driver's key
    uint64_t cookie = 0;
    vmk_MgmtApiSignature sig{};                // copy; callbacks points into table
    std::vector<vmk_MgmtCallbackInfo> table;   // copy of the caller's callback table
};

namespace {

// One signature as the simulated driver registers it.
struct Registered {
    const char *name;
    uint32_t first_id;
    uint32_t count;
    uint32_t (*size)(uint64_t id);
};

uint32_t fc_size(uint64_t id) { return xov_fc_record_size(id); }
uint32_t cna_size(uint64_t id) { return xov_cna_record_size(id); }

const Registered kRegistered[] = {
    {XOV_FC_SIGNATURE_NAME, XOV_FC_FIRST_CB, XOV_FC_NUM_CB, fc_size},
    {XOV_CNA_SIGNATURE_NAME, XOV_CNA_FIRST_CB, XOV_CNA_NUM_CB, cna_size},
};

bool fixed_text_equals(const char *field, size_t width, const char *want)
{
    size_t n = strnlen(field, width);
    return n < width && n == strlen(want) && memcmp(field, want, n) == 0;
}

const Registered *find_registered(const vmk_MgmtApiSignature *sig)
{
    for (const auto &r : kRegistered)
        if (fixed_text_equals(sig->name, sizeof sig->name, r.name))
            return &r;
    return nullptr;
}

// The caller's signature must be the one the driver registered: version,
// vendor, number of callbacks and, entry by entry, the ids and record sizes.
bool signature_matches(const vmk_MgmtApiSignature *sig, const Registered &r)
{
    if (sig->version != XOV_SIGNATURE_VERSION)
        return false;
    if (!fixed_text_equals(sig->vendor, sizeof sig->vendor, XOV_SIGNATURE_VENDOR))
        return false;
    if (sig->numCallbacks != r.count || sig->callbacks == nullptr)
        return false;
    for (uint32_t i = 0; i < r.count; i++) {
        const vmk_MgmtCallbackInfo &cb = sig->callbacks[i];
        if (cb.callbackId != r.first_id + i || cb.numParms != 1 ||
            cb.parmSizes[0] != r.size(cb.callbackId))
            return false;
    }
    return true;
}

} // namespace

extern "C" int vmk_MgmtUserInit(vmk_MgmtApiSignature *sig, uint64_t cookie,
                                vmk_MgmtUserHandle *handle)
{
    if (sig == nullptr || handle == nullptr)
        return (int)VMK_MGMT_BAD_PARAM;
    const Registered *reg = find_registered(sig);
    if (reg == nullptr)
        return (int)VMK_MGMT_NOT_FOUND;
    if (!signature_matches(sig, *reg))
        return (int)VMK_MGMT_BAD_PARAM;

    auto *h = new (std::nothrow) vmk_MgmtUserHandleRec;
    if (h == nullptr)
        return (int)VMK_MGMT_BAD_PARAM;
    h->name = reg->name;
    h->cookie = cookie;
    h->sig = *sig;
    h->table.assign(sig->callbacks, sig->callbacks + sig->numCallbacks);
    h->sig.callbacks = h->table.data();

    int rc = xovsim_open(h->name.c_str());
    if (rc != 0) {
        delete h;
        return rc;
    }
    *handle = h;
    return 0;
}

extern "C" int vmk_MgmtUserCallbackInvokeInt(vmk_MgmtUserHandle handle, uint64_t instanceId,
                                             uint64_t callbackId, uint32_t numParms, void *parm)
{
    (void)instanceId;
    if (handle == nullptr || parm == nullptr || numParms < 1)
        return (int)VMK_MGMT_BAD_PARAM;
    const vmk_MgmtCallbackInfo *cb = nullptr;
    for (const auto &e : handle->table)
        if (e.callbackId == callbackId) {
            cb = &e;
            break;
        }
    if (cb == nullptr)
        return (int)VMK_MGMT_BAD_PARAM;

    // A transport failure leaves the record as it was: the driver answers
    // it without touching the record.
    return (int)xovsim_invoke(handle->name.c_str(), callbackId, parm, cb->parmSizes[0]);
}

extern "C" void vmk_MgmtUserDestroy(vmk_MgmtUserHandle handle)
{
    if (handle == nullptr)
        return;
    xovsim_close(handle->name.c_str());
    delete handle;
}
