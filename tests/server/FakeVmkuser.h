// Test double of the PAM bridge: accepts one account, can fail each step
// on demand and records the calls it gets (never the password).
#pragma once

#include "vmkuser_pam.h"

#include <mutex>
#include <string>
#include <vector>

struct FakePam {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::string user = "demo";
    std::string password = "s3cret";
    VmkuserStatus startStatus = 0;
    VmkuserStatus acctStatus = 0;
    unsigned int failDelayUs = 0; // PAM's failure delay after a wrong password

    void reset();
    std::vector<std::string> takeCalls();
};

FakePam &fakePam();

// The fake's wrong-password status and its PAM value.
constexpr VmkuserStatus kFakeAuthFailure = 0x1007;
