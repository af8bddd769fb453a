// PAM bridge over Linux PAM. The password given to Start answers the
// modules' hidden prompts; it is kept only for the session and wiped at End.
// A service's modules stay loaded for the process's life (see
// keep_modules_loaded), so a session's pam_start and pam_end do not map and
// unmap them each time. PAM's failure delay is not slept in the calling
// thread: the session keeps the delay PAM asked for (VmkuserPam_FailDelay)
// for the caller to honour without blocking.
#include "vmkuser_pam.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

struct VmkuserPamHandle {
    pam_handle_t *pamh = nullptr;
    char *user = nullptr;
    char *password = nullptr;
    size_t password_len = 0;
    unsigned int fail_delay_us = 0;
};

namespace {

void wipe_and_free(char *text, size_t len)
{
    if (text == nullptr)
        return;
    volatile char *p = text;
    for (size_t i = 0; i < len; i++)
        p[i] = 0;
    free(text);
}

void release(VmkuserPamHandle *h)
{
    wipe_and_free(h->password, h->password_len);
    free(h->user);
    delete h;
}

int conversation(int count, const struct pam_message **msg, struct pam_response **resp,
                 void *appdata)
{
    auto *h = static_cast<VmkuserPamHandle *>(appdata);
    if (count <= 0 || count > PAM_MAX_NUM_MSG || resp == nullptr)
        return PAM_CONV_ERR;
    auto *replies = static_cast<struct pam_response *>(calloc((size_t)count, sizeof(struct pam_response)));
    if (replies == nullptr)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; i++) {
        const char *answer = nullptr;
        switch (msg[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            answer = h->password;
            break;
        case PAM_PROMPT_ECHO_ON:
            answer = h->user;
            break;
        default: // informational texts need no answer
            break;
        }
        if (answer != nullptr) {
            replies[i].resp = strdup(answer);
            if (replies[i].resp == nullptr) {
                for (int j = 0; j < i; j++)
                    if (replies[j].resp != nullptr)
                        wipe_and_free(replies[j].resp, strlen(replies[j].resp));
                free(replies);
                return PAM_BUF_ERR;
            }
        }
    }
    *resp = replies;
    return PAM_SUCCESS;
}

// PAM_FAIL_DELAY: libpam calls this in place of its own sleep after each
// authentication, with the delay (microseconds) its modules asked for.
void keep_fail_delay(int status, unsigned int usec, void *appdata)
{
    auto *h = static_cast<VmkuserPamHandle *>(appdata);
    if (h != nullptr)
        h->fail_delay_us = status == PAM_SUCCESS ? 0 : usec;
}

int no_conversation(int, const struct pam_message **, struct pam_response **, void *)
{
    return PAM_CONV_ERR;
}

// One handle per service, started once and never used nor ended: libpam
// loads the service's modules at pam_start and unloads them at pam_end, so
// while this handle lives every session's load and unload only counts
// references. It holds no user and no credentials; each session still
// runs its own pam_start, checks and pam_end.
void keep_modules_loaded(const char *service)
{
    struct Kept {
        std::string service;
        pam_handle_t *pamh;
    };
    static std::mutex mutex;
    static auto *kept = new std::vector<Kept>; // for the process's life, like the modules
    std::lock_guard<std::mutex> lock(mutex);
    for (const Kept &k : *kept)
        if (k.service == service)
            return;
    static const struct pam_conv conv = {no_conversation, nullptr};
    pam_handle_t *pamh = nullptr;
    int rc = pam_start(service, nullptr, &conv, &pamh);
    if (rc != PAM_SUCCESS) {
        if (pamh != nullptr)
            pam_end(pamh, rc);
        pamh = nullptr; // the sessions run without it, as before
    }
    kept->push_back({service, pamh});
}

int to_pam_flags(int flags)
{
    int out = 0;
    if (flags & VMKUSER_PAM_DISALLOW_NULL_AUTHTOK)
        out |= PAM_DISALLOW_NULL_AUTHTOK;
    if (flags & VMKUSER_PAM_SILENT)
        out |= PAM_SILENT;
    return out;
}

VmkuserStatus from_pam(int rc)
{
    return rc == PAM_SUCCESS ? VMKUSER_STATUS_OK : VMKUSER_STATUS_PAM_BASE + rc;
}

} // namespace

extern "C" {

VmkuserStatus VmkuserPam_Start(const char *service, const char *user, const char *password,
                               VmkuserPamHandle_t *handle)
{
    if (service == nullptr || user == nullptr || password == nullptr || handle == nullptr)
        return VMKUSER_STATUS_BAD_PARAM;
    *handle = nullptr;
    auto *h = new (std::nothrow) VmkuserPamHandle;
    if (h == nullptr)
        return VMKUSER_STATUS_NO_MEMORY;
    h->user = strdup(user);
    h->password_len = strlen(password);
    h->password = strdup(password);
    if (h->user == nullptr || h->password == nullptr) {
        release(h);
        return VMKUSER_STATUS_NO_MEMORY;
    }
    keep_modules_loaded(service);
    struct pam_conv conv = {conversation, h};
    int rc = pam_start(service, user, &conv, &h->pamh);
    if (rc != PAM_SUCCESS) {
        if (h->pamh != nullptr)
            pam_end(h->pamh, rc);
        release(h);
        return from_pam(rc);
    }
    // Without the hook libpam sleeps the delay itself, as before.
    pam_set_item(h->pamh, PAM_FAIL_DELAY, reinterpret_cast<const void *>(&keep_fail_delay));
    *handle = h;
    return VMKUSER_STATUS_OK;
}

VmkuserStatus VmkuserPam_Authenticate(VmkuserPamHandle_t handle, int flags)
{
    if (handle == nullptr || handle->pamh == nullptr)
        return VMKUSER_STATUS_BAD_PARAM;
    return from_pam(pam_authenticate(handle->pamh, to_pam_flags(flags)));
}

VmkuserStatus VmkuserPam_Acct_Mgmt(VmkuserPamHandle_t handle, int flags)
{
    if (handle == nullptr || handle->pamh == nullptr)
        return VMKUSER_STATUS_BAD_PARAM;
    return from_pam(pam_acct_mgmt(handle->pamh, to_pam_flags(flags)));
}

unsigned int VmkuserPam_FailDelay(VmkuserPamHandle_t handle)
{
    return handle != nullptr ? handle->fail_delay_us : 0;
}

VmkuserStatus VmkuserPam_End(VmkuserPamHandle_t handle)
{
    if (handle == nullptr)
        return VMKUSER_STATUS_BAD_PARAM;
    int rc = handle->pamh != nullptr ? pam_end(handle->pamh, PAM_SUCCESS) : PAM_SUCCESS;
    release(handle);
    return from_pam(rc);
}

int VmkuserStatus_CodeToPamReturnValue(VmkuserStatus status)
{
    if (status == VMKUSER_STATUS_OK)
        return PAM_SUCCESS;
    if (status == VMKUSER_STATUS_NO_MEMORY)
        return PAM_BUF_ERR;
    if (status > VMKUSER_STATUS_PAM_BASE)
        return status - VMKUSER_STATUS_PAM_BASE;
    return PAM_SYSTEM_ERR;
}

} // extern "C"
