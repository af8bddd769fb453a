// Test double of the PAM bridge.
#include "FakeVmkuser.h"

#include <string>

struct VmkuserPamHandle {
    std::string user;
    std::string password;
    unsigned int failDelayUs = 0;
};

FakePam &fakePam()
{
    static FakePam pam;
    return pam;
}

void FakePam::reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
    user = "demo";
    password = "s3cret";
    startStatus = 0;
    acctStatus = 0;
    failDelayUs = 0;
}

std::vector<std::string> FakePam::takeCalls()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    out.swap(calls);
    return out;
}

extern "C" {

VmkuserStatus VmkuserPam_Start(const char *service, const char *user, const char *password,
                               VmkuserPamHandle_t *handle)
{
    FakePam &pam = fakePam();
    std::lock_guard<std::mutex> lock(pam.mutex);
    pam.calls.push_back(std::string("Start ") + service + " " + user);
    if (pam.startStatus != 0)
        return pam.startStatus;
    *handle = new VmkuserPamHandle{user, password};
    return 0;
}

VmkuserStatus VmkuserPam_Authenticate(VmkuserPamHandle_t handle, int flags)
{
    FakePam &pam = fakePam();
    std::lock_guard<std::mutex> lock(pam.mutex);
    pam.calls.push_back("Authenticate " + std::to_string(flags));
    const bool good = handle->user == pam.user && handle->password == pam.password;
    handle->failDelayUs = good ? 0 : pam.failDelayUs;
    return good ? 0 : kFakeAuthFailure;
}

unsigned int VmkuserPam_FailDelay(VmkuserPamHandle_t handle)
{
    return handle->failDelayUs;
}

VmkuserStatus VmkuserPam_Acct_Mgmt(VmkuserPamHandle_t, int flags)
{
    FakePam &pam = fakePam();
    std::lock_guard<std::mutex> lock(pam.mutex);
    pam.calls.push_back("Acct_Mgmt " + std::to_string(flags));
    return pam.acctStatus;
}

VmkuserStatus VmkuserPam_End(VmkuserPamHandle_t handle)
{
    FakePam &pam = fakePam();
    std::lock_guard<std::mutex> lock(pam.mutex);
    pam.calls.push_back("End");
    delete handle;
    return 0;
}

int VmkuserStatus_CodeToPamReturnValue(VmkuserStatus status)
{
    return status >= 0x1000 ? status - 0x1000 : 99;
}

} // extern "C"
